// Lobby settings and match start (see the header).
//
// Sections: automatic delay and prediction; the ROOM panel; the MATCH
// SETTINGS panel; the start of a match.
#include "launcher/net/mxu_net_match.h"
#include "launcher/net/mxu_net_text.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/mxu_model.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"
#include "launcher/net/mxu_net.h"
#include "launcher/net/mxu_net_room.h"

// ---- automatic delay and prediction ---------------------------------------------------

int mxu_net_auto_delay(int32_t rtt, bool rollback) {
  // A negative latency counts as 0, so it takes the same path as an unknown one: 4 in either mode.
  if (rtt < 0) rtt = 0;
  // The upper bounds are exclusive: 49 ms gives 4, 50 gives 5, 80 gives 7 and 200 or more gives
  // 10. No clamp is needed, as the table cannot leave 4..10.
  if (rollback) return rtt < 50 ? 4 : rtt < 80 ? 5 : rtt < 120 ? 7 : rtt < 160 ? 8 : rtt < 200 ? 9 : 10;
  // A latency near INT32_MAX would overflow rtt + 32 in 32 bits.
  const int64_t q = ((int64_t)rtt + 32) / 33;
  // Only a latency of 0 gets here, since 32 / 33 is 0 while 1 ms already makes 33 / 33 = 1.
  if (q < 1) return 4;
  // Worked through: 100 ms gives 132 / 33 = 4, so 7; 600 ms gives 632 / 33 = 19, so 22, which is
  // cut to 20.
  return (int)std::clamp<int64_t>(q + 3, 3, 20);
}

// Delay 5 gives 9 and delay 12 gives 16; from there on the upper limit holds.
int mxu_net_auto_prediction(int32_t delay) { return delay < 2 ? 6 : std::clamp(delay + 4, 6, 16); }

// ---- the ROOM panel -----------------------------------------------------------------------

void mxu_net_split_address(const char* endpoint, char* address, size_t address_size, char* port, size_t port_size) {
  // A null endpoint is read as empty text, which ends as an empty address with the default port.
  const char* e = endpoint ? endpoint : "";
  const char* colon = strrchr(e, ':');
  if (colon) {
    // The precision stops the copy just before the colon, so "host:7000" gives "host" and "7000".
    // Both snprintf calls cut to the buffer's size and terminate.
    snprintf(address, address_size, "%.*s", (int)(colon - e), e);
    snprintf(port, port_size, "%s", colon + 1);
  } else {
    snprintf(address, address_size, "%s", e);
    // The port must be terminated here, as the test for an empty port below reads it. The caller
    // has to give it room for at least one byte.
    port[0] = 0;
  }
  if (!port[0]) snprintf(port, port_size, "%s", "7777");
}

namespace {

// The height of a framed one-line widget in the current style, so the "?" buttons line up with the
// input fields beside them.
float square_side() { return ImGui::GetStyle().FramePadding.y * 2 + ImGui::GetFontSize(); }

// Belongs to the item drawn last, so the call has to follow that item directly. The flags decide
// whether a disabled item still shows its tip.
void help_tooltip(const char* text, ImGuiHoveredFlags flags = 0) {
  if (!ImGui::IsItemHovered(flags)) return;
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(360);
  ImGui::TextUnformatted(mxu_ui_tr(text));
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

const char kPortForwardHelp[] =
    "Direct IP over the internet needs UDP port forwarding on your router.\n\n1. On your router, forward the Port "
    "shown above (UDP) from the Public IP Address to this PC's LAN IP Address.\n2. Remote friends Join Direct with "
    "your Public IP and that Port.\n3. Players on your local network can keep using the LAN IP Address.\n\nRouter "
    "menus differ (Port Forwarding, Virtual Server, or NAT). Leave the lobby open while they connect.";

}  // namespace

void mxu_net_room_panel(MxuLauncherState* st, const MxuTheme* t, MxuNetService* ns) {
  ImGui::TextColored(mxu_net_color(t, 10), "%s", mxu_ui_tr("ROOM"));
  ImGui::Spacing();
  // Measured before anything is placed on the rows below, because the column widths are all worked
  // out from it.
  const float W = ImGui::GetContentRegionAvail().x;
  // A LAN room shows addresses for others to type in; this branch returns at its end, so the
  // server and relay fields below belong to online rooms.
  if (st->lan_room) {
    char address[96], port[96];
    // Split again each frame into local buffers, so the fields below work on copies and
    // start_lobby stays as it is.
    mxu_net_split_address(st->start_lobby, address, sizeof address, port, sizeof port);
    if (!st->public_ip_fetched) {
      // Set before the request, so a failed lookup is not repeated every frame; "Unavailable" then
      // stays until the flag is cleared.
      st->public_ip_fetched = 1;
      // The null test has to come first: the second argument already reads a slot through ns.
      const bool got = ns && mxu_net_get_text(ns, ns->get_public_ip, st->public_ip, sizeof st->public_ip);
      if (!got || !st->public_ip[0]) mxu_model_copy_text(st->public_ip, sizeof st->public_ip, "Unavailable");
    }
    const float x0 = ImGui::GetCursorPosX();
    ImGui::TextColored(mxu_net_color(t, 12), "%s", mxu_ui_tr("LAN IP Address"));
    ImGui::SameLine(x0 + W - 96);
    ImGui::TextColored(mxu_net_color(t, 12), "%s", mxu_ui_tr("Port"));
    // The 104 are the port field's 96 plus the gap of 8: with W = 500 the address takes 396, and
    // 396 + 8 + 96 fills the row.
    ImGui::SetNextItemWidth(W - 104);
    mxu_net_copyable_field("##lobby_ip", address, sizeof address, t);
    ImGui::SameLine(0, 8);
    ImGui::SetNextItemWidth(96);
    mxu_net_copyable_field("##lobby_port", port, sizeof port, t);
    ImGui::Spacing();
    ImGui::TextColored(mxu_net_color(t, 12), "%s", mxu_ui_tr("Public IP Address"));
    const float side = square_side();
    // ImGui reads a negative width as a distance from the right edge, so a very narrow panel is
    // held at 1.
    ImGui::SetNextItemWidth(std::max(1.0f, W - side - 8));
    mxu_net_copyable_field("##lobby_public_ip", st->public_ip, sizeof st->public_ip, t);
    ImGui::SameLine(0, 8);
    // The click result is unused; the button is there to carry the tooltip.
    ImGui::Button("?", ImVec2(side, side));
    help_tooltip(kPortForwardHelp);
    return;
  }
  char server[256] = "";
  if (ns && ns->get_lobby_url) mxu_model_copy_text(server, sizeof server, ns->get_lobby_url(ns->user_data));
  // The names are tried in turn: the service's URL, the launcher's own lobby_url, then a fixed
  // text, so the field is not left empty.
  if (!server[0]) mxu_model_copy_text(server, sizeof server, st->lobby_url);
  if (!server[0]) mxu_model_copy_text(server, sizeof server, "lobby server");
  ImGui::TextColored(mxu_net_color(t, 12), "%s", mxu_ui_tr("Lobby Server"));
  ImGui::SetNextItemWidth(W);
  mxu_net_copyable_field("##lobby_server", server, sizeof server, t);
  // Asked again on each frame, so the relay appears as soon as the service has an address and its
  // heading is not drawn without one.
  if (ns && mxu_net_get_text(ns, ns->get_relay_address, st->relay_address, sizeof st->relay_address) &&
      st->relay_address[0]) {
    ImGui::Spacing();
    ImGui::TextColored(mxu_net_color(t, 12), "%s", mxu_ui_tr("Match Relay"));
    char relay[sizeof st->relay_address];
    // Cleaned into a local copy for display; relay_address keeps the text the service gave.
    mxu_net_plain(st->relay_address, relay, sizeof relay);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(relay);
    ImGui::PopTextWrapPos();
  }
}

// ---- the MATCH SETTINGS panel --------------------------------------------------------------

namespace {

// Copies the service's values into the launcher state. The caller has checked ns. Where a getter
// is missing the state's own value stays, but it is still clamped, so the fields start inside the
// limits that frames_row uses.
void refresh_from_service(MxuLauncherState* st, MxuNetService* ns) {
  void* ud = ns->user_data;
  if (ns->get_input_delay) st->input_delay = ns->get_input_delay(ud);
  st->input_delay = std::clamp(st->input_delay, 2, 20);
  if (ns->get_input_prediction) st->input_prediction = ns->get_input_prediction(ud);
  st->input_prediction = std::clamp(st->input_prediction, 2, 16);
  if (ns->get_rollback) st->rollback = ns->get_rollback(ud) != 0;
  // A LAN room has no locks: both flags are cleared without asking the service, so none are left
  // over from an online room.
  if (st->lan_room) {
    st->delay_locked = 0;
    st->prediction_locked = 0;
  } else {
    if (ns->get_delay_locked) st->delay_locked = ns->get_delay_locked(ud) != 0;
    if (ns->get_prediction_locked) st->prediction_locked = ns->get_prediction_locked(ud) != 0;
  }
}

void connection_type_combo(MxuNetService* ns) {
  void* ud = ns->user_data;
  if (!ns->connection_type_count || !ns->get_connection_type_name || !ns->get_connection_type) return;
  const int count = ns->connection_type_count(ud);
  if (count <= 0) return;
  const int current = ns->get_connection_type(ud);
  char preview[160];
  // Stands as the preview unless one of the listed types equals the current one.
  mxu_model_copy_text(preview, sizeof preview, mxu_ui_tr("Unsupported connection type"));
  for (int i = 0; i < count; i++) {
    int type = 0;
    const char* name = ns->get_connection_type_name(ud, i, &type);
    // The service fills in type for list position i; the two numbers need not agree, so the
    // comparison uses the type.
    if (name && type == current) mxu_net_shown(name, preview, sizeof preview);
  }
  // Narrow enough that its label stays inside the dialog.
  const char* label = mxu_ui_tr("Connection type");
  const float label_w = ImGui::CalcTextSize(label, nullptr, true).x + ImGui::GetStyle().ItemInnerSpacing.x;
  // The label is drawn to the right of the combo, so its width and the inner spacing are taken off
  // the space left. The result stays at 1 or more, as a negative width has another meaning to
  // ImGui.
  ImGui::SetNextItemWidth(std::max(1.0f, std::min(ImGui::CalcItemWidth(), ImGui::GetContentRegionAvail().x - label_w)));
  if (!ImGui::BeginCombo(label, preview)) return;
  for (int i = 0; i < count; i++) {
    int type = 0;
    const char* name = ns->get_connection_type_name(ud, i, &type);
    if (!name || !*name) continue;
    char label[160];
    mxu_net_widget_label(name, "ctype", label, sizeof label);
    // The position keeps two entries with the same name apart, as ImGui tells widgets by their ID.
    ImGui::PushID(i);
    // Nothing is stored here: the service is told, and the next frame's preview shows what it then
    // reports.
    if (ImGui::Selectable(label, type == current) && ns->set_connection_type) ns->set_connection_type(ud, type);
    ImGui::PopID();
  }
  ImGui::EndCombo();
}

// A frames field: a change, or leaving it after an edit, stores the clamped
// value and tells the service.
void frames_field(const char* id, int32_t* value, int lo, int hi, MxuNetService* ns, void (*MxuNetService::*slot)(void*, int)) {
  ImGui::SetNextItemWidth(140);
  // Edited as a copy, so a number outside the limits never reaches the state: typing 25 with hi =
  // 20 stores 20.
  int v = *value;
  const bool changed = ImGui::InputInt(id, &v, 1, 1);
  if (changed || ImGui::IsItemDeactivatedAfterEdit()) {
    *value = std::clamp(v, lo, hi);
    // The slot is a member pointer, so one function serves both delay and prediction; it is tested
    // because the service may leave it out.
    if (ns->*slot) (ns->*slot)(ns->user_data, *value);
  }
}

const char kDelayTip[] =
    "Off (default): at match start the host sets input delay from the highest peer latency in the lobby.\n\nOn: use "
    "the frame value to the right for every player.";
const char kDelayHelp[] =
    "Committed input delay D (send lead / buffer).\n\nWith rollback (Disable Rollback off), auto D from max peer RTT "
    "(\xC2\xA7" "59/\xC2\xA7" "60 WAN-aware):\n  0\xE2\x80\x93" "50 ms \xE2\x86\x92 4, 50\xE2\x80\x93" "80 \xE2\x86\x92 5, "
    "80\xE2\x80\x93" "120 \xE2\x86\x92 7,\n  120\xE2\x80\x93" "160 \xE2\x86\x92 8, 160\xE2\x80\x93" "200 \xE2\x86\x92 9, "
    "200+ \xE2\x86\x92 10.\nForced TURN floors at 6 (lobby RTT underestimates the relay path).\n\nWith delay-sync "
    "(Disable Rollback on), auto D covers one-way RTT at 60 Hz plus a 3-frame jitter pad:\n  D = ceil(RTT_ms / "
    "33.3) + 3  (min 3, max 20)\n\nToo low stalls when packets arrive late. Too high adds input lag for everyone.";
const char kPredictionTip[] =
    "Rollback invent runway P. Off (default): host sets P from peer RTT at match start. On: use the frame value to "
    "the right.\n\nLocked when Disable Rollback is on (delay-sync).";
const char kPredictionHelp[] =
    "How far ahead of the remote tip a peer may invent hold-last inputs before stalling (phase_lock).\n\nTip: "
    "prediction should be 4 + delay.\n\nAuto (checkbox off): P = 4 + D (clamped 6..16).\nManual: keep the same "
    "relationship unless you are deliberately tuning.\n\nOutside this window the fast peer freezes until the buffer "
    "refills; sustained freezes raise delay.";
const char kMultitapTip[] =
    "Host-enforced DualShock sticks on multitap tap seats for this match (match_caps.multitap_analog). Off = "
    "faithful digital taps. Peers apply the host setting at launch.";

// "<label> (frames)", then below it the manual checkbox, the field (enabled
// while manual is on) and the help button: the dialog is 520 wide, and on
// one line the longer label pushed the help button past its edge.
void frames_row(const MxuTheme* t, const char* label, const char* check_id, uint8_t* manual, const char* check_tip,
                const char* field_id, int32_t* value, int hi, MxuNetService* ns,
                void (*MxuNetService::*slot)(void*, int), const char* help_id, const char* help) {
  ImGui::TextUnformatted(mxu_ui_tr(label));
  ImGui::SameLine();
  ImGui::TextColored(mxu_net_color(t, 12), "%s", mxu_ui_tr("(frames)"));
  bool on = *manual != 0;
  // This changes the state only. The service is not told of the checkbox; mxu_net_start_match
  // reads the flag to choose between the automatic and the typed value.
  if (ImGui::Checkbox(check_id, &on)) *manual = on;
  help_tooltip(check_tip);
  ImGui::SameLine();
  // Reads the flag after the checkbox, so the field becomes usable in the same frame. Inside an
  // outer disabled block it stays disabled whatever the flag says.
  ImGui::BeginDisabled(!*manual);
  frames_field(field_id, value, 2, hi, ns, slot);
  ImGui::EndDisabled();
  ImGui::SameLine();
  ImGui::Button(help_id, ImVec2(square_side(), square_side()));
  // The help can be read while the row is disabled, so a guest, or a host with rollback off, still
  // gets the explanation.
  help_tooltip(help, ImGuiHoveredFlags_AllowWhenDisabled);
}

}  // namespace

void mxu_net_match_settings_panel(MxuLauncherState* st, const MxuTheme* t, MxuNetService* ns, bool is_host) {
  if (!ns) return;
  void* ud = ns->user_data;
  ImGui::TextColored(mxu_net_color(t, 10), "%s", mxu_ui_tr("MATCH SETTINGS"));
  if (!is_host) {
    ImGui::SameLine();
    ImGui::TextColored(mxu_net_color(t, 12), "%s", mxu_ui_tr(" (set by the host)"));
  }
  ImGui::Spacing();
  MxuNetLocals& L = g_mxu_net_locals;
  // A guest follows the host's changes, so it reads every frame. The host is the one editing:
  // reading each frame could overwrite edits the service has no slot for.
  if (!is_host || !L.match_settings_copied) {
    refresh_from_service(st, ns);
    if (is_host) L.match_settings_copied = 1;
  }
  // Everything down to the matching EndDisabled is shown to a guest but cannot be changed.
  ImGui::BeginDisabled(!is_host);
  connection_type_combo(ns);

  frames_row(t, "Manual Input Delay", "##manual_input_delay", &st->manual_delay, kDelayTip, "##lobby_input_delay",
             &st->input_delay, 20, ns, &MxuNetService::set_input_delay, "?##input_delay_help", kDelayHelp);
  ImGui::Spacing();
  // Prediction has no use without rollback, and mxu_net_start_match sends none in that case.
  ImGui::BeginDisabled(!st->rollback);
  frames_row(t, "Manual Input Prediction", "##manual_input_prediction", &st->manual_prediction, kPredictionTip,
             "##lobby_input_prediction", &st->input_prediction, 16, ns, &MxuNetService::set_input_prediction,
             "?##input_prediction_help", kPredictionHelp);
  ImGui::EndDisabled();
  ImGui::Spacing();

  const bool psx = mxu_net_console_is_psx(st);
  // Offered for three or more players on this console, and then only if pad types can be toggled
  // or input_mode is not 2.
  if (st->player_count >= 3 && (st->pad_type_toggle || st->input_mode != 2) && psx) {
    // The service's value wins over the saved setting when it can be asked.
    bool on = ns->get_multitap_analog ? ns->get_multitap_analog(ud) != 0 : st->settings.multitap_analog != 0;
    if (ImGui::Checkbox(mxu_ui_tr("Multitap analog (hack)"), &on)) {
      // Written to both places: the settings go along with start_match, and the getter above reads
      // the service on the next frame.
      st->settings.multitap_analog = on ? 1 : 0;
      if (ns->set_multitap_analog) ns->set_multitap_analog(ud, on ? 1 : 0);
    }
    help_tooltip(kMultitapTip);
    ImGui::Spacing();
  }
  ImGui::EndDisabled();
}

// ---- the start of a match -----------------------------------------------------------------

void mxu_net_start_match(MxuLauncherState* st, MxuNetService* ns) {
  if (!ns) return;
  void* ud = ns->user_data;
  if (ns->set_rollback) ns->set_rollback(ud, st->rollback ? 1 : 0);
  // Starting from 0 means negative latencies lose to it, and a lobby without readable peers gets
  // delay 4 in either mode.
  int32_t rtt = 0;
  const int count = ns->member_count ? ns->member_count(ud) : 0;
  for (int i = 0; i < count && ns->get_member; i++) {
    MxuLobbyMember m;
    // Members that cannot be read, have no name or are this player do not count. Peers at 40 and
    // 130 ms give 130: with rollback that is delay 8 and prediction 12.
    if (!mxu_net_fill_member(ns, i, &m) || !m.name[0] || m.is_you) continue;
    rtt = std::max(rtt, m.latency_ms);
  }
  // With the manual flag on nothing is sent here; frames_field has passed the value on when it was
  // edited.
  if (!st->manual_delay && ns->set_input_delay) {
    st->input_delay = mxu_net_auto_delay(rtt, st->rollback != 0);
    ns->set_input_delay(ud, st->input_delay);
  }
  // Has to follow the delay step, since the prediction is derived from the input_delay just set
  // there.
  if (st->rollback && !st->manual_prediction && ns->set_input_prediction) {
    st->input_prediction = mxu_net_auto_prediction(st->input_delay);
    ns->set_input_prediction(ud, st->input_prediction);
  }
  // Sends the opposite of what the query answers, as 0 or 1; without a query it sends 1.
  if (ns->set_start_option) ns->set_start_option(ud, ns->start_option_query ? !ns->start_option_query(ud) : 1);
  // Zero means accepted. A missing slot is treated like a refusal, so the player sees a message
  // either way.
  if (!ns->start_match || ns->start_match(ud, &st->settings) != 0) {
    mxu_net_status(st, "%s",
                   mxu_ui_tr("Could not start lobby (need at least two players, or server rejected start)."));
    return;
  }
  // Clears what an earlier refused attempt may have left, before the launch or the waiting text
  // follows.
  st->status_line[0] = 0;
  if (ns->launch_ready && ns->launch_ready(ud))
    mxu_net_launch_match(st);
  else
    mxu_net_status(st, "%s", mxu_ui_tr("Starting match\xE2\x80\xA6"));
}

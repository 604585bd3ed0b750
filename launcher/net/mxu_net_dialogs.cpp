// The lobby dialogs.
//
// Sections: pure rules; shared pieces (modal frame, texts, password
// wiping); Host Lobby; Join Lobby; Join Direct; Automatch and Match found;
// the automatch action; Report Message.
#include "launcher/net/mxu_net_dialogs.h"
#include "launcher/net/mxu_net_text.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/mxu_emoji.h"
#include "launcher/mxu_model.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"
#include "launcher/net/mxu_net.h"
#include "launcher/net/mxu_net_lobbies.h"

// ---- pure rules ------------------------------------------------------------------------------------

bool mxu_net_port_text_ok(const char* text) {
  // The length limit keeps atoi within int range, and the range check does the rest: "70000" has
  // five digits but fails below. Leading zeros pass, so "00080" is port 80.
  if (!text || !*text || strlen(text) > 5) return false;
  for (const char* p = text; *p; p++)
    if (*p < '0' || *p > '9') return false;
  const int v = atoi(text);
  return v >= 1 && v <= 65535;
}

int mxu_net_endpoint_port(const char* endpoint) {
  const char* colon = strrchr(endpoint, ':');
  if (!colon || !mxu_net_port_text_ok(colon + 1)) return 7777;
  return atoi(colon + 1);
}

bool mxu_net_endpoint_with_port(const char* endpoint, int port, char* out, size_t size) {
  char prefix[64];
  const char* colon = strrchr(endpoint, ':');
  const size_t n = std::min(colon ? (size_t)(colon - endpoint) : strlen(endpoint), sizeof prefix - 1);
  memcpy(prefix, endpoint, n);
  prefix[n] = 0;
  char text[96];
  const int len = snprintf(text, sizeof text, "%s:%d", n ? prefix : "0.0.0.0", port);
  // snprintf returns the length it wanted to write, so a value of sizeof text or more means the
  // text was cut.
  if (len < 0 || (size_t)len + 1 > size || (size_t)len >= sizeof text) return false;
  memcpy(out, text, (size_t)len + 1);
  return true;
}

// host_ip can hold the words "Unavailable" or "Detecting..." in place of an address, so both are
// ruled out by comparison. The host dialog asks this every frame to enable its Create button.
bool mxu_net_host_can_create(const MxuLauncherState* st) {
  const char* ip = st->host_ip;
  return mxu_net_port_text_ok(st->preferred_port) && ip[0] && strcmp(ip, "Unavailable") != 0 &&
         strcmp(ip, "Detecting...") != 0 && mxu_net_ready(st) && !mxu_net_disc_blocks(st);
}

// ---- shared pieces --------------------------------------------------------------------------------

namespace {

void colored(const MxuTheme* t, int slot, const char* text) { mxu_net_text_in(t, slot, text); }

void wrapped(const MxuTheme* t, int slot, const char* text, float width) {
  // The wrap position is counted from the window's left edge, not from the cursor, so the cursor's
  // x is added to get a paragraph of the given width.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
  colored(t, slot, text);
  ImGui::PopTextWrapPos();
}

// A text of the service or a peer, drawn as text in a colour slot.
void outside(const MxuTheme* t, int slot, const char* text) {
  // Text from outside goes through mxu_net_shown first; the program's own texts go straight to
  // colored.
  char clean[640];
  mxu_net_shown(text, clean, sizeof clean);
  colored(t, slot, clean);
}

// A service text on a widget (see mxu_net_widget_label), returned for the call.
const char* widget_label(const char* text, const char* id, char* out, size_t size) {
  mxu_net_widget_label(text, id, out, size);
  return out;
}

// Digits only: 1.86's CharsDecimal also passes ". + - * /".
int digits_only(ImGuiInputTextCallbackData* data) {
  // For a character filter, 0 keeps the typed character and 1 drops it.
  return data->EventChar >= '0' && data->EventChar <= '9' ? 0 : 1;
}

// Opens the modal while its request is set, centred when it appears; false
// when it is not drawn this frame (EndPopup is then not needed).
bool begin_modal(const char* title, uint8_t* request, float width) {
  // The title is also the popup's id, so the same string must reach IsPopupOpen, OpenPopup and
  // BeginPopupModal. The open check keeps the popup from being opened anew on each frame while the
  // request stays set.
  if (*request && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  // The position applies only when the window appears, so the user can drag it afterwards. The
  // pivot of 0.5 puts the window's middle, not its corner, on the viewport's centre.
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoSavedSettings;
  // A width above 0 fixes the width and lets the height fit the content (the 0 in the size); a
  // width of 0 fits both.
  if (width > 0)
    ImGui::SetNextWindowSize(ImVec2(width, 0), ImGuiCond_Always);
  else
    flags |= ImGuiWindowFlags_AlwaysAutoResize;
  if (!ImGui::BeginPopupModal(title, nullptr, flags)) return false;
  // The request was cleared from elsewhere while the popup was open. CloseCurrentPopup acts on the
  // popup being drawn, so it has to be called between begin and end, and EndPopup is paired here
  // because callers skip it on false.
  if (!*request) {
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return false;
  }
  return true;
}

// A password buffer, and what ImGui still holds of the field's last edit.
void wipe_password(char* buf, size_t size, ImGuiID field) {
  // Unlike a plain memset, explicit_bzero is not dropped when the buffer is not read again.
  explicit_bzero(buf, size);
  ImGuiContext* g = ImGui::GetCurrentContext();
  // ImGui keeps one text state for all input fields, so it is touched only while it still belongs
  // to this password field. A field id of 0 means the field was never drawn.
  if (!g || !field || g->InputTextState.ID != field) return;
  ImGuiInputTextState& s = g->InputTextState;
  // ImGui's own copies: the wide text being edited, its UTF-8 form and the text from before the
  // edit. Size counts elements, so the wide buffer needs the factor sizeof(ImWchar).
  if (s.TextW.Data) explicit_bzero(s.TextW.Data, (size_t)s.TextW.Size * sizeof(ImWchar));
  if (s.TextA.Data) explicit_bzero(s.TextA.Data, (size_t)s.TextA.Size);
  if (s.InitialTextA.Data) explicit_bzero(s.InitialTextA.Data, (size_t)s.InitialTextA.Size);
  // A field that stayed active would go on working from ImGui's state instead of the wiped buffer.
  // Dropping the state's id as well makes the next activation load the text from the buffer again.
  if (g->ActiveId == field) ImGui::ClearActiveID();
  s.ID = 0;
}

// Ids of the three password fields (0 until drawn).
ImGuiID s_host_password_id = 0, s_join_password_id = 0, s_direct_password_id = 0;

// Call it between a successful begin_modal and EndPopup. Both steps are needed: with the request
// still set, begin_modal would open the popup again on the next frame.
void close_dialog(uint8_t* request) {
  *request = 0;
  ImGui::CloseCurrentPopup();
}

void status_text(MxuLauncherState* st, const MxuTheme* t) {
  // The line can carry a text from the service (see join_queue), hence outside and not colored.
  if (st->status_line[0]) outside(t, 14, st->status_line);
}

bool free_join_port(MxuLauncherState* st, char bind[32]) {
  const int port = mxu_net_find_free_udp_port(7778, 32);
  if (port < 0) {
    mxu_net_status(st, "%s", "No free UDP port near 7778. Try again.");
    return false;
  }
  snprintf(bind, 32, "0.0.0.0:%d", port);
  return true;
}

}  // namespace

// ---- Host Lobby --------------------------------------------------------------------------------------

namespace {

// fmt must contain exactly one %s, which arg fills. Texts from elsewhere belong in arg, so that a
// "%" in them is not taken as a format.
void set_host_error(const char* fmt, const char* arg) {
  snprintf(g_mxu_net_locals.host_error, sizeof g_mxu_net_locals.host_error, fmt, arg);
}

}  // namespace

// Runs the checks in order (name, disc, port) before the service is asked, and returns true only
// once the lobby exists. A refused name is reported in lobby_name_message, the later failures in
// host_error; the dialog then stays open and shows them. With no service or no create_lobby slot
// it returns false without a message.
bool mxu_net_create_lobby(MxuLauncherState* st) {
  MxuNetService* ns = mxu_net_ready(st);
  if (!ns) return false;
  void* ud = ns->user_data;
  // An empty name is not checked, because "Netplay Lobby" takes its place below.
  if (st->lobby_name[0] && ns->is_name_rejected && ns->is_name_rejected(ud, st->lobby_name)) {
    mxu_model_copy_text(st->lobby_name_message, sizeof st->lobby_name_message,
                        "That lobby name can't be used. Please rename the lobby.");
    return false;
  }
  if (mxu_net_disc_blocks(st)) {
    set_host_error("%s", st->disc_track_note[0] ? st->disc_track_note : "Disc TOC not valid for netplay.");
    return false;
  }
  if (!ns->create_lobby) return false;
  const bool lan = st->lan_only;
  // A LAN lobby skips the connection. An online one asks for it here, and whether it holds is
  // looked at only at the very end, for lan_room.
  if (!lan) mxu_net_connect(st);
  char port_text[sizeof st->preferred_port];
  // Keeps the port as the user asked for it, for the error messages; endpoint may move to another
  // port.
  mxu_model_copy_text(port_text, sizeof port_text, st->preferred_port[0] ? st->preferred_port : "7777");
  char endpoint[96];
  snprintf(endpoint, sizeof endpoint, "%s:%s", st->host_ip[0] ? st->host_ip : "127.0.0.1", port_text);
  // Parsed back out of the endpoint, so a port text that is not valid becomes 7777 here.
  const int p = mxu_net_endpoint_port(endpoint);
  const char* kBusy = "Port %s is already in use. Choose a different port for this LAN lobby.";
  const char* kNoFree = "No free UDP port near %s. Try again.";
  if (lan) {
    // A LAN lobby insists on the chosen port and fails when it is taken, while an online lobby
    // below may move to another one.
    if (!g_mxu_net_port_probe(p)) {
      set_host_error(kBusy, port_text);
      return false;
    }
  } else {
    // If 7777 was asked for and 7779 comes back, endpoint is rewritten in place to end in ":7779".
    // When the free port is the one asked for, endpoint stays as it is.
    const int free_port = mxu_net_find_free_udp_port(p, 32);
    if (free_port < 0 ||
        (free_port != p && !mxu_net_endpoint_with_port(endpoint, free_port, endpoint, sizeof endpoint))) {
      set_host_error(kNoFree, port_text);
      return false;
    }
  }
  const char* name = st->lobby_name[0] ? st->lobby_name : "Netplay Lobby";
  const int count = mxu_net_room_size(st, lan);
  // At least 2, then at most the room size, with the room size winning: for a room of 4, a stored
  // 0 becomes 2 and a stored 8 becomes 4.
  st->host_max_players = std::min(count, std::max(st->host_max_players, 2));
  // The play settings are handed over before the create call, so the service has them when the
  // lobby is made. Each slot is optional.
  if (ns->set_rollback) ns->set_rollback(ud, st->rollback);
  if (ns->set_input_prediction) ns->set_input_prediction(ud, st->input_prediction);
  if (ns->set_input_delay) ns->set_input_delay(ud, st->input_delay);
  // endpoint is read again after this call, because the service may have put another port into it.
  const int r = mxu_net_call_create_lobby(ns, name, endpoint, st->lobby_password, &st->settings, lan ? 1 : 0,
                                          st->host_max_players);
  // -4 is reported like a failed port search above: a port that was free when probed can be taken
  // by the time the service binds it.
  if (r == -4) {
    set_host_error(lan ? kBusy : kNoFree, port_text);
    return false;
  }
  if (r != 0) {
    set_host_error("%s", "Could not create lobby.");
    return false;
  }
  // The port the service settled on; a text that is no port stays out of
  // the settings file.
  const char* colon = strrchr(endpoint, ':');
  if (colon && mxu_net_port_text_ok(colon + 1))
    mxu_model_copy_text(st->preferred_port, sizeof st->preferred_port, colon + 1);
  mxu_model_copy_text(st->start_lobby, sizeof st->start_lobby, endpoint);
  mxu_model_copy_text(st->preferred_ip, sizeof st->preferred_ip, st->host_ip);
  // Saved only after a successful create, so a failed attempt does not store its port or address
  // from here.
  mxu_net_settings_save(st);
  st->room_max_players = st->host_max_players;
  g_mxu_net_locals.host_error[0] = 0;
  // 0 only for an online lobby whose service reports a connection. A LAN lobby gives 1, and so
  // does an online one when the service is not connected or has no is_connected slot.
  st->lan_room = !(!lan && ns->is_connected && ns->is_connected(ud) != 0);
  return true;
}

namespace {

// The service owns the lobby kind: it is read, perhaps changed through the combo, and read again,
// so the rest of the row and the caller work with what the service accepted. The player limit
// follows from it, 4 for kind 1 and 2 otherwise.
void host_kind_row(MxuLauncherState* st, const MxuTheme* t, MxuNetService* ns, int* kind) {
  void* ud = ns->user_data;
  *kind = ns->get_lobby_kind ? ns->get_lobby_kind(ud) : 0;
  const char* kKinds[2] = {"Standard \xE2\x80\x94 1 console, 2 players", "PSX-Link \xE2\x80\x94 2 consoles, 4 players"};
  colored(t, 12, mxu_ui_tr("Lobby Type"));
  ImGui::SetNextItemWidth(220);
  if (ImGui::BeginCombo("##host_lobby_kind", mxu_ui_tr(kKinds[*kind == 1 ? 1 : 0]))) {
    for (int k = 0; k < 2; k++) {
      ImGui::PushID(k);
      // Any kind other than 1 counts as entry 0, here and in the preview. Without a set_lobby_kind
      // slot a click changes nothing.
      if (ImGui::Selectable(mxu_ui_tr(kKinds[k]), (*kind == 1 ? 1 : 0) == k) && ns->set_lobby_kind)
        ns->set_lobby_kind(ud, k);
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  *kind = ns->get_lobby_kind ? ns->get_lobby_kind(ud) : 0;
  if (*kind == 1) {
    ImGui::SameLine();
    colored(t, 12, mxu_ui_tr("P1/P2 on console A, P3/P4 on console B"));
  }
  st->host_max_players = *kind == 1 ? 4 : 2;
  ImGui::Spacing();
}

void host_players_row(MxuLauncherState* st, const MxuTheme* t, MxuNetService* ns, bool kind_row, int kind) {
  // room is the limit for the current mode and online the limit without LAN. They are compared
  // below to tell the user when hosting online would seat more.
  const int room = mxu_net_room_size(st, st->lan_only);
  const int online = mxu_net_room_size(st, 0);
  // Clamped on each frame, because the room size can shrink between frames, for example when
  // lan_only changes.
  st->host_max_players = std::min(room, std::max(st->host_max_players, 2));
  colored(t, 12, mxu_ui_tr("Max Players"));
  // Below 3 the only choice would be 2, and with a kind row the lobby type sets the number.
  const bool disabled = room < 3 || kind_row;
  char preview[16];
  snprintf(preview, sizeof preview, "%d", st->host_max_players);
  ImGui::SetNextItemWidth(140);
  ImGui::BeginDisabled(disabled);
  if (ImGui::BeginCombo("##host_max_players", preview)) {
    for (int i = 2; i <= room; i++) {
      char item[16];
      snprintf(item, sizeof item, "%d", i);
      if (ImGui::Selectable(item, i == st->host_max_players)) {
        st->host_max_players = i;
        if (ns && ns->set_max_players) {
          const int answer = ns->set_max_players(ns->user_data, i);
          // A negative answer leaves rollback as it was; 0 turns it off and a positive value turns
          // it on.
          if (answer >= 0) st->rollback = answer != 0;
        }
      }
    }
    ImGui::EndCombo();
  }
  ImGui::EndDisabled();
  char line[96];
  // With a LAN room of 2 and an online limit of 4 this reads "(LAN / Direct IP rooms are
  // 2-player)" and "Host online for up to 4 players." It takes precedence over the reasons below.
  if (st->lan_only && !kind_row && room < online) {
    ImGui::SameLine();
    snprintf(line, sizeof line, "(LAN / Direct IP rooms are %d-player)", room);
    colored(t, 12, line);
    snprintf(line, sizeof line, "Host online for up to %d players.", online);
    colored(t, 12, line);
  } else if (disabled) {
    ImGui::SameLine();
    // The reason for the greyed combo: kind 1 fixes the number itself, another kind means a single
    // console, and no kind row means the game's room is below 3.
    colored(t, 12,
            mxu_ui_tr(kind == 1 ? "(set by lobby type)" : kind_row ? "(one console seats 2)" : "(this game is 2-player)"));
  }
}

void host_address_rows(MxuLauncherState* st, const MxuTheme* t) {
  ImGui::Spacing();
  // EndTable may be called only when BeginTable returned true, so this leaves at once.
  if (!ImGui::BeginTable("##host_lan_conn", 2, ImGuiTableFlags_SizingFixedFit)) return;
  ImGui::TableSetupColumn("address", ImGuiTableColumnFlags_WidthFixed, 300);
  ImGui::TableSetupColumn("port", ImGuiTableColumnFlags_WidthFixed, 120);
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  colored(t, 12, mxu_ui_tr("Advertised IP Address"));
  ImGui::TableSetColumnIndex(1);
  colored(t, 12, mxu_ui_tr("Port"));
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  // A width of -FLT_MIN stretches the field to the right edge of its column.
  ImGui::SetNextItemWidth(-FLT_MIN);
  // With no adapter or just one there is nothing to choose, so the address is shown read-only.
  if (st->adapter_count < 2) {
    ImGui::InputText("##host_ip", st->host_ip, sizeof st->host_ip, ImGuiInputTextFlags_ReadOnly);
  } else {
    int current = 0;
    for (int k = 0; k < st->adapter_count; k++)
      if (!strcmp(st->adapters[k].address, st->host_ip)) {
        current = k;
        break;
      }
    auto entry = [&](int k, char* out, size_t size) {
      const MxuNetAdapter& a = st->adapters[k];
      char text[160];
      if (a.label[0])
        snprintf(text, sizeof text, "%s (%s)", a.label, a.address);
      else
        snprintf(text, sizeof text, "%s", a.address);
      char id[24];
      snprintf(id, sizeof id, "host_ip_%d", k);
      return widget_label(text, id, out, size);
    };
    char preview[320];
    entry(current, preview, sizeof preview);
    // A preview shows the text only: cut at the id's "###" (the label's own
    // "##" runs were broken up, so the first "###" is the id's).
    if (char* id = strstr(preview, "###host_ip_")) *id = 0;
    if (ImGui::BeginCombo("##host_ip", preview)) {
      for (int k = 0; k < st->adapter_count; k++) {
        char label[320];
        if (ImGui::Selectable(entry(k, label, sizeof label), k == current)) {
          char address[64];
          mxu_model_copy_text(address, sizeof address, st->adapters[k].address);
          // Sets the address in use and the preferred one together, then saves at once, without
          // waiting for a lobby to be created.
          mxu_model_copy_text(st->host_ip, sizeof st->host_ip, address);
          mxu_model_copy_text(st->preferred_ip, sizeof st->preferred_ip, address);
          mxu_net_settings_save(st);
        }
      }
      ImGui::EndCombo();
    }
  }
  ImGui::TableSetColumnIndex(1);
  ImGui::SetNextItemWidth(-FLT_MIN);
  ImGui::InputText("##host_port", st->preferred_port, sizeof st->preferred_port, ImGuiInputTextFlags_CallbackCharFilter,
                   digits_only);
  // True once, when the user leaves the field after changing it, so the settings are not written
  // on every key. It asks about the last item and must stay right behind the port field.
  if (ImGui::IsItemDeactivatedAfterEdit()) mxu_net_settings_save(st);
  ImGui::EndTable();
}

// The way out for both Cancel and a successful create. After a failed create it is not called, so
// the password stays in the field for the next try.
void close_host(MxuLauncherState* st) {
  wipe_password(st->lobby_password, sizeof st->lobby_password, s_host_password_id);
  close_dialog(&st->host_dialog);
}

}  // namespace

void mxu_net_dialog_host_lobby(MxuLauncherState* st, const MxuTheme* t) {
  // Drops an old error while the dialog is closed, however it was closed. This has to come before
  // begin_modal, which returns early in that case.
  if (!st->host_dialog) g_mxu_net_locals.host_error[0] = 0;
  if (!begin_modal("Host Lobby", &st->host_dialog, 520)) return;
  MxuNetService* ns = mxu_net_ready(st);
  colored(t, 12, mxu_ui_tr("Lobby name"));
  ImGui::SetNextItemWidth(430);
  // A refusal applies to the old name, so the first edit removes its message.
  if (ImGui::InputText("##host_lobby_name", st->lobby_name, sizeof st->lobby_name)) st->lobby_name_message[0] = 0;
  if (st->lobby_name_message[0]) wrapped(t, 14, st->lobby_name_message, 430);
  ImGui::Spacing();

  const bool kind_row = ns && ns->lobby_kind_supported && ns->lobby_kind_supported(ns->user_data) != 0;
  int kind = 0;
  if (kind_row) host_kind_row(st, t, ns, &kind);
  host_players_row(st, t, ns, kind_row, kind);
  // Offered only for online lobbies, and only when the service can both read and set the option.
  if (ns && ns->get_allow_spectators && ns->set_allow_spectators && !st->lan_only) {
    ImGui::Spacing();
    // Read from the service on every frame; st holds no copy, so the box shows what the service
    // really has.
    bool allow = ns->get_allow_spectators(ns->user_data) != 0;
    if (ImGui::Checkbox(mxu_ui_tr("Allow Spectators"), &allow)) ns->set_allow_spectators(ns->user_data, allow);
    ImGui::SameLine();
    char line[64];
    snprintf(line, sizeof line, "up to %d, on top of the players", 4);
    colored(t, 12, line);
  }
  host_address_rows(st, t);

  ImGui::Spacing();
  colored(t, 12, mxu_ui_tr("Password (optional)"));
  ImGui::SetNextItemWidth(430);
  ImGui::InputText("##host_password", st->lobby_password, sizeof st->lobby_password, ImGuiInputTextFlags_Password);
  // GetItemID answers for the last item, so it must directly follow the password field.
  // wipe_password needs the id to find ImGui's copy of the text.
  s_host_password_id = ImGui::GetItemID();
  ImGui::Spacing();

  if (ImGui::Button(mxu_ui_tr("Cancel"), ImVec2(120, 0))) {
    g_mxu_net_locals.host_error[0] = 0;
    close_host(st);
  } else {
    ImGui::SameLine();
    const bool enabled = mxu_net_host_can_create(st);
    ImGui::BeginDisabled(!enabled);
    const bool create = ImGui::Button(mxu_ui_tr("Create Lobby"), ImVec2(150, 0));
    ImGui::EndDisabled();
    // A disabled button does not normally count as hovered; the flag lets the tooltip explain why
    // it is disabled. The test refers to the last item, the Create button.
    if ((!st->netplay_enabled || mxu_net_disc_blocks(st)) && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
      ImGui::SetTooltip("%s", st->disc_track_note[0] ? st->disc_track_note
                                                     : mxu_ui_tr("Mount the supported .cue dump for netplay."));
    if (create && enabled && mxu_net_create_lobby(st)) close_host(st);
  }
  // Drawn after the buttons, so an error from this frame's click shows at once.
  if (g_mxu_net_locals.host_error[0]) outside(t, 14, g_mxu_net_locals.host_error);
  ImGui::EndPopup();
}

// ---- Join Lobby --------------------------------------------------------------------------------------

bool mxu_net_join_with_password(MxuLauncherState* st) {
  // Joins the lobby selected in the list with the typed password. From the port search on, a
  // failure leaves its reason in status_line, which the dialog shows, and returns false so that
  // the dialog stays open.
  MxuNetService* ns = mxu_net_ready(st);
  if (!ns || !ns->get_lobby || !ns->join_lobby) return false;
  MxuLobbyEntry e;
  // The entry is fetched again at the time of joining, so a selection that no longer yields a
  // lobby ends here without a join.
  if (!mxu_net_get_lobby(st, st->lobby_sel, &e)) return false;
  char bind[32];
  if (!free_join_port(st, bind)) return false;
  // 0 means joined; -2 and -3 get messages of their own, and any other value the general one.
  const int r = ns->join_lobby(ns->user_data, e.id, st->join_password, bind);
  if (r == -2) {
    mxu_net_status(st, "%s", "Incorrect password.");
  } else if (r == -3) {
    mxu_net_status(st, "%s", "No LAN/Direct IP lobby at that address.");
  } else if (r != 0) {
    mxu_net_status(st, "%s", "Could not join lobby.");
  } else {
    mxu_net_lobby_joined(st, e.id, e.max_players);
    st->status_line[0] = 0;
    return true;
  }
  return false;
}

void mxu_net_dialog_join_lobby(MxuLauncherState* st, const MxuTheme* t) {
  if (!begin_modal("Join Lobby", &st->join_dialog, 0)) return;
  ImGui::SetNextItemWidth(320);
  ImGui::InputText(mxu_ui_tr("Password"), st->join_password, sizeof st->join_password, ImGuiInputTextFlags_Password);
  s_join_password_id = ImGui::GetItemID();
  // The dialog repeats the status line, as a refused join leaves its reason there while the dialog
  // stays open.
  status_text(st, t);
  ImGui::Spacing();
  if (ImGui::Button(mxu_ui_tr("Cancel"), ImVec2(120, 0))) {
    wipe_password(st->join_password, sizeof st->join_password, s_join_password_id);
    close_dialog(&st->join_dialog);
  } else {
    ImGui::SameLine();
    // The join runs only on the click, and the dialog closes only when it worked. After a wrong
    // password the text stays and can be corrected.
    if (ImGui::Button(mxu_ui_tr("Join"), ImVec2(120, 0)) && mxu_net_join_with_password(st)) {
      wipe_password(st->join_password, sizeof st->join_password, s_join_password_id);
      close_dialog(&st->join_dialog);
    }
  }
  ImGui::EndPopup();
}

// ---- Join Direct -------------------------------------------------------------------------------------

bool mxu_net_join_direct(MxuLauncherState* st) {
  // Needs no entry from the lobby list: the lobby id is put together from the typed address, so
  // only the join_lobby slot is required.
  MxuNetService* ns = mxu_net_ready(st);
  if (!ns || !ns->join_lobby) return false;
  char id[96];
  snprintf(id, sizeof id, "lan:%s:%s", st->direct_host[0] ? st->direct_host : "127.0.0.1",
           st->direct_port[0] ? st->direct_port : "7777");
  char bind[32];
  if (!free_join_port(st, bind)) return false;
  const int r = ns->join_lobby(ns->user_data, id, st->join_password, bind);
  if (r == -2) {
    mxu_net_status(st, "%s", "Incorrect password.");
  } else if (r == -3) {
    mxu_net_status(st, "%s",
                   "No response from that IP:port. Check the host is in the LAN waiting room, UDP is forwarded, and "
                   "the firewall allows the game port.");
  } else if (r != 0) {
    mxu_net_status(st, "%s", "Could not join (lobby full, already started, or game/version mismatch).");
  } else {
    // There is no list entry to take the room's data from, so the fields are set here: always a
    // LAN room, with the LAN room size as its player limit.
    st->lan_room = 1;
    mxu_model_copy_text(st->start_lobby, sizeof st->start_lobby, id + 4);
    st->room_max_players = mxu_net_room_size(st, 1);
    st->status_line[0] = 0;
    return true;
  }
  return false;
}

void mxu_net_dialog_join_direct(MxuLauncherState* st, const MxuTheme* t) {
  if (!begin_modal("Join Direct", &st->direct_dialog, 0)) return;
  wrapped(t, 11,
          mxu_ui_tr("Join a LAN/Direct IP lobby by IP (or pick a LAN row from the lobby list after Refresh \xE2\x80\x94 "
                    "hosts announce via UDP broadcast). The host must create with LAN/Direct IP Only checked and keep "
                    "the waiting room open. Use their LAN IP on the same network, or their Public IP with UDP "
                    "port-forwarded to the host PC. Online (Qelm) lobbies: join from the server list instead."),
          460);
  ImGui::Spacing();
  ImGui::SetNextItemWidth(280);
  ImGui::InputText(mxu_ui_tr("Host IP"), st->direct_host, sizeof st->direct_host);
  ImGui::SetNextItemWidth(160);
  // The filter only lets digits in; whether they form a port from 1 to 65535 is checked for the
  // button below.
  ImGui::InputText(mxu_ui_tr("Port"), st->direct_port, sizeof st->direct_port, ImGuiInputTextFlags_CallbackCharFilter,
                   digits_only);
  ImGui::SetNextItemWidth(280);
  ImGui::InputText(mxu_ui_tr("Password (optional)"), st->join_password, sizeof st->join_password,
                   ImGuiInputTextFlags_Password);
  // This dialog shares the join_password buffer with Join Lobby, but its field is a different
  // ImGui item, so it needs its own id for the wipe.
  s_direct_password_id = ImGui::GetItemID();
  ImGui::Spacing();
  status_text(st, t);
  if (ImGui::Button(mxu_ui_tr("Cancel"), ImVec2(120, 0))) {
    wipe_password(st->join_password, sizeof st->join_password, s_direct_password_id);
    close_dialog(&st->direct_dialog);
  } else {
    ImGui::SameLine();
    // Both fields must be filled, so the default address and port in mxu_net_join_direct are not
    // reached from this button.
    const bool enabled = st->direct_host[0] && mxu_net_port_text_ok(st->direct_port);
    ImGui::BeginDisabled(!enabled);
    const bool join = ImGui::Button(mxu_ui_tr("Join Direct"), ImVec2(140, 0));
    ImGui::EndDisabled();
    if (join && enabled && mxu_net_join_direct(st)) {
      wipe_password(st->join_password, sizeof st->join_password, s_direct_password_id);
      close_dialog(&st->direct_dialog);
    }
  }
  ImGui::EndPopup();
}

// ---- Automatch and Match found -----------------------------------------------------------------------

namespace {

// Enters a queue and reports through status_line: a success clears it, a failure puts the
// service's error there, or a general text if that is missing or empty.
void join_queue(MxuLauncherState* st, MxuNetService* ns, const char* queue_id) {
  if (!ns->join_automatch) return;
  if (ns->join_automatch(ns->user_data, queue_id) != 0) {
    const char* e = ns->get_automatch_error ? ns->get_automatch_error(ns->user_data) : nullptr;
    mxu_net_status(st, "%s", e && *e ? e : "Could not join the automatch queue.");
  } else {
    st->status_line[0] = 0;
  }
}

// Follows the service's state: 2 is an offer waiting for the user's answer, 3 one already accepted
// here and waiting for the other player. The popup opens and closes with that state and not with a
// request flag, so it does not use begin_modal.
void match_found(MxuLauncherState* st, const MxuTheme* t) {
  MxuNetService* ns = mxu_net_ready(st);
  const int state = ns && ns->automatch_state ? ns->automatch_state(ns->user_data) : 0;
  const char* kTitle = "Match found";
  if (state == 2 || state == 3) {
    // offer_popup makes sure the popup is opened once per offer; it is reset when the state leaves
    // 2 and 3, ready for the next one.
    if (!st->offer_popup) {
      ImGui::OpenPopup(kTitle);
      st->offer_popup = 1;
    }
  } else {
    st->offer_popup = 0;
  }
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));
  if (!ImGui::BeginPopupModal(kTitle, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings))
    return;
  // The offer ended while the popup was open, so it closes itself. Past this point the state is 2
  // or 3, which also means ns is not null.
  if (state != 2 && state != 3) {
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return;
  }
  MxuMatchOffer o;
  // o is not initialised, so its fields may be read only when has is true.
  const bool has = mxu_net_get_match_offer(st, &o);
  char line[160], name[192];
  if (has) {
    mxu_emoji_button(t, o.flag);
    mxu_net_shown(o.name[0] ? o.name : "Opponent", name, sizeof name);
    ImGui::TextUnformatted(name);
    if (o.handle[0]) {
      snprintf(line, sizeof line, "@%s", o.handle);
      outside(t, 12, line);
    }
    ImGui::Spacing();
    if (o.queue[0]) {
      snprintf(line, sizeof line, "Queue: %s", o.queue);
      outside(t, 12, line);
    }
    // A negative latency means there is no estimate.
    if (o.latency_ms < 0)
      snprintf(line, sizeof line, "%s", "Estimated latency: unknown");
    else
      snprintf(line, sizeof line, "Estimated latency: ~%d ms", o.latency_ms);
    colored(t, 12, line);
  } else {
    ImGui::TextUnformatted(mxu_ui_tr("An opponent is ready."));
  }
  ImGui::Spacing();
  if (state == 3) {
    // The raw name is used here because outside cleans the whole finished line.
    snprintf(line, sizeof line, "Waiting for %s to accept...", has && o.name[0] ? o.name : "the other player");
    outside(t, 10, line);
    ImGui::Spacing();
    colored(t, 12, mxu_ui_tr("If they decline you go back to the front of the queue, not the back."));
  } else {
    if (has) {
      snprintf(line, sizeof line, "Auto-declines in %ds", o.seconds_left);
      // The countdown changes colour for the last five seconds: 6 still uses slot 11, 5 uses slot
      // 14.
      colored(t, o.seconds_left > 5 ? 11 : 14, line);
    }
    ImGui::Spacing();
    const bool accept = ImGui::Button(mxu_ui_tr("Accept"), ImVec2(140, 34));
    ImGui::SameLine();
    const bool decline = ImGui::Button(mxu_ui_tr("Decline"), ImVec2(140, 34));
    // The click only passes the answer on. The popup stays open until the service reports a new
    // state: 3 switches to the waiting text, and anything other than 2 or 3 closes it.
    if ((accept || decline) && ns->answer_match_offer) ns->answer_match_offer(ns->user_data, accept ? 1 : 0);
    colored(t, 12, mxu_ui_tr("Declining or letting this lapse puts you on a short queue cooldown."));
  }
  ImGui::EndPopup();
}

}  // namespace

void mxu_net_dialog_automatch(MxuLauncherState* st, const MxuTheme* t) {
  // Only the queue list depends on this dialog. match_found runs after the block on each call, so
  // an offer can appear while the dialog is closed.
  if (begin_modal("Automatch", &st->automatch_dialog, 0)) {
    MxuNetService* ns = mxu_net_ready(st);
    wrapped(t, 11,
            mxu_ui_tr("Pick a queue. The server owns these settings for the whole match -- both players agreed to "
                      "them by queueing here, so neither side can change them once a pair is found."),
            420);
    ImGui::Spacing();
    const int n = ns && ns->automatch_queue_count ? ns->automatch_queue_count(ns->user_data) : 0;
    bool chosen = false;
    // Stops after a pick, so one frame joins at most one queue. Entries that cannot be read are
    // skipped.
    for (int i = 0; i < n && !chosen; i++) {
      MxuAutomatchQueue q;
      if (!mxu_net_get_automatch_queue(st, i, &q)) continue;
      // All the buttons share the id "queue"; the pushed index tells them apart.
      ImGui::PushID(i);
      char label[320];
      if (ImGui::Button(widget_label(q.label[0] ? q.label : q.id, "queue", label, sizeof label), ImVec2(280, 34))) {
        join_queue(st, ns, q.id);
        chosen = true;
      }
      if (q.description[0]) outside(t, 12, q.description);
      if (q.release[0]) {
        char line[96];
        snprintf(line, sizeof line, "Release %s", q.release);
        outside(t, 12, line);
      }
      ImGui::Spacing();
      ImGui::PopID();
    }
    if (n == 0) colored(t, 14, mxu_ui_tr("This server has no automatch queues."));
    // The close waits until the loop is done, so each PushID has had its PopID. It happens even if
    // joining failed, as join_queue reports that in the status line.
    if (ImGui::Button(mxu_ui_tr("Cancel"), ImVec2(120, 0)) || chosen) close_dialog(&st->automatch_dialog);
    ImGui::EndPopup();
  }
  match_found(st, t);
}

// ---- the automatch action ----------------------------------------------------------------------------

void mxu_net_automatch_toggle(MxuLauncherState* st) {
  // One button for both directions: leave while queued, otherwise join.
  MxuNetService* ns = mxu_net_ready(st);
  if (!ns) return;
  void* ud = ns->user_data;
  // State 1 means waiting in a queue. The function returns even without a leave_automatch slot, so
  // it does not try to join a second time.
  if (ns->automatch_state && ns->automatch_state(ud) == 1) {
    if (ns->leave_automatch) ns->leave_automatch(ud);
    return;
  }
  // The dialog is needed only when there is a choice. With one queue, none, or no count slot, the
  // join is sent directly.
  if (ns->automatch_queue_count && ns->automatch_queue_count(ud) >= 2) {
    st->automatch_dialog = 1;
    return;
  }
  join_queue(st, ns, "");
}

// ---- Report Message ----------------------------------------------------------------------------------

const MxuReportReason g_mxu_report_reasons[7] = {
    {"harassment", "Harassment"}, {"hate_speech", "Hate speech"}, {"threats", "Threats"},
    {"sexual_content", "Sexual content"}, {"spam", "Spam"}, {"cheating_claim", "Cheating claim"},
    {"other", "Something else"}};

bool mxu_net_send_report(MxuLauncherState* st) {
  MxuNetService* ns = mxu_net_ready(st);
  if (!ns || !ns->report_message || !st->report_id[0]) return false;
  // The reason is an index into the table of seven, so anything outside 0 to 6 falls back to the
  // first entry.
  if (st->report_reason < 0 || st->report_reason > 6) st->report_reason = 0;
  // The service takes a list of message ids; here it has one element.
  const char* ids[1] = {st->report_id};
  // The service gets the reason's code; the label is only for display.
  if (ns->report_message(ns->user_data, ids, 1, g_mxu_report_reasons[st->report_reason].code, st->report_note) != 0) {
    mxu_model_copy_text(st->report_message, sizeof st->report_message,
                        "Could not send the report. Are you still connected?");
    return false;
  }
  // Success goes to the status line because the dialog closes, while the failure text above goes
  // into report_message, which the open dialog draws.
  mxu_net_status(st, "%s", "Report sent to the moderation queue.");
  return true;
}

void mxu_net_dialog_report(MxuLauncherState* st, const MxuTheme* t) {
  if (!begin_modal("Report Message", &st->report_dialog, 520)) return;
  MxuNetService* ns = mxu_net_ready(st);
  colored(t, 12, mxu_ui_tr("Reporting a message from"));
  ImGui::SameLine(0, 5);
  char name[96];
  mxu_net_shown(st->report_name, name, sizeof name);
  ImGui::TextUnformatted(name);
  ImGui::Spacing();
  // Repeated here because the combo preview indexes the table before any send.
  if (st->report_reason < 0 || st->report_reason > 6) st->report_reason = 0;
  colored(t, 12, mxu_ui_tr("Reason"));
  ImGui::SetNextItemWidth(260);
  if (ImGui::BeginCombo("##report_reason", mxu_ui_tr(g_mxu_report_reasons[st->report_reason].label))) {
    for (int i = 0; i < 7; i++)
      if (ImGui::Selectable(mxu_ui_tr(g_mxu_report_reasons[i].label), i == st->report_reason)) st->report_reason = i;
    ImGui::EndCombo();
  }
  ImGui::Spacing();
  colored(t, 12, mxu_ui_tr("Anything to add (optional)"));
  ImGui::SetNextItemWidth(460);
  ImGui::InputTextWithHint("##report_note", mxu_ui_tr("What happened, in a sentence"), st->report_note,
                           sizeof st->report_note);
  ImGui::Spacing();
  wrapped(t, 12,
          mxu_ui_tr("The server already has the message and records its own copy, along with a little of the "
                    "conversation around it. Nothing is sent from here except the reason and your note."),
          460);
  if (st->report_message[0]) {
    ImGui::Spacing();
    colored(t, 14, st->report_message);
  }
  ImGui::Spacing();
  if (ImGui::Button(mxu_ui_tr("Cancel"), ImVec2(120, 0))) {
    close_dialog(&st->report_dialog);
  } else {
    ImGui::SameLine();
    // The same conditions mxu_net_send_report checks, so an enabled button fails only when the
    // service refuses the report.
    const bool enabled = ns && ns->report_message && st->report_id[0];
    ImGui::BeginDisabled(!enabled);
    const bool send = ImGui::Button(mxu_ui_tr("Send Report"), ImVec2(150, 0));
    ImGui::EndDisabled();
    // On a failed send the dialog stays open with the reason and note kept, and report_message
    // appears above the buttons from the next frame.
    if (send && enabled && mxu_net_send_report(st)) close_dialog(&st->report_dialog);
  }
  ImGui::EndPopup();
}

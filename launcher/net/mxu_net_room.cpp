// The lobby room (see the header).
//
// Sections: small shared pieces; the view; files the mods need; the page
// (Lobby Settings dialog, swap popup, game-needed popup); the footer.
#include "launcher/net/mxu_net_room.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/mxu_console.h"
#include "launcher/mxu_model.h"
#include "launcher/mxu_picker.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"
#include "launcher/net/mxu_net.h"
#include "launcher/net/mxu_net_chat.h"
#include "launcher/net/mxu_net_lobbies.h"
#include "launcher/net/mxu_net_match.h"
#include "launcher/net/mxu_net_seats.h"

// ---- small shared pieces ----------------------------------------------------------------

ImVec4 mxu_net_color(const MxuTheme* t, int slot) {
  // The slot goes into the theme's color table unchecked, so callers must pass a valid index.
  const MxuColor& c = t->colors[slot];
  return ImVec4(c.r, c.g, c.b, c.a);
}

// A missing console or a console without an id counts as not this one, so callers need no null
// checks.
bool mxu_net_console_is_psx(const MxuLauncherState* st) {
  return st->console && st->console->id && !strcmp(st->console->id, "psx");
}

bool mxu_net_fill_member(MxuNetService* ns, int index, MxuLobbyMember* out) {
  // Zeroed before the service is checked, so with no service or no getter the caller still holds
  // an empty record. The room view skips a member when this returns false.
  memset(out, 0, sizeof *out);
  if (!ns || !ns->get_member) return false;
  const bool got = ns->get_member(ns->user_data, index, out) != 0;
  mxu_net_seal(out);
  return got;
}

bool mxu_net_has_card(const MxuLauncherState* st) {
  const MxuLauncherSettings& s = st->settings;
  // Looks at slot 0 alone. An enabled card counts as present unless it has a path, has been probed
  // and turned out unformatted; one not probed yet still counts.
  if (!s.memcard_enabled[0]) return false;
  return !(s.memcard_paths[0][0] && st->memcard_probed[0] && !st->memcard_formatted[0]);
}

// ---- the view -----------------------------------------------------------------------------

namespace {

// Appends a piece to a ", "-joined list, cut at the buffer's end.
void join(char* buf, size_t size, const char* piece) {
  size_t n = strlen(buf);
  if (n) {
    // The separator takes two bytes and the piece needs at least one character and the terminator.
    // In a 256-byte buffer, text of 252 still gets ", " and one character, while text of 253 is
    // left as it is, so the list doesn't end in a bare comma for lack of room.
    if (n + 3 >= size) return;
    buf[n++] = ',';
    buf[n++] = ' ';
    buf[n] = 0;
  }
  mxu_model_copy_text(buf + n, size - n, piece);
}

}  // namespace

// Builds the snapshot that the page and the footer each make for themselves when drawn. A null
// service is allowed and gives an empty room sized from the state. Besides filling the view it
// writes st->room_max_players, so the call has a side effect on the launcher state.
void mxu_net_room_view_build(MxuLauncherState* st, MxuNetService* ns, MxuRoomView* v) {
  memset(v, 0, sizeof *v);
  void* ud = ns ? ns->user_data : nullptr;
  v->is_host = ns && ns->is_host && ns->is_host(ud) != 0;
  const int count = ns && ns->member_count ? ns->member_count(ud) : 0;

  const int asked = ns && ns->room_max_players ? ns->room_max_players(ud) : 0;
  int players;
  // Below 2 means the service gave no usable size, and the remembered one is used. The answer is
  // stored as it came and capped for the view: 12 is remembered as 12 but shows 8 seats.
  if (asked >= 2) {
    st->room_max_players = asked;
    players = std::min(asked, 8);
  } else {
    players = st->room_max_players;
    // With nothing remembered, the size comes from the rule on every build and is not stored, so a
    // later answer from the service or a changed player count still takes effect.
    if (players <= 0) {
      const int answer = ns && ns->max_players_for ? ns->max_players_for(ud, st->lan_room ? 1 : 0) : 0;
      players = mxu_net_room_size_rule(answer, st->player_count);
    }
    // Seat numbers index v->seats, which takes 0 to 7, so a remembered size above 8 must be cut
    // here too.
    players = std::clamp(players, 2, 8);
  }
  v->player_seats = players;

  // When this is skipped, the memset leaves zero spectator seats, and the member loop below then
  // drops every spectator.
  if (ns && ns->room_has_spectators && ns->room_has_spectators(ud)) {
    const int cap = ns->spectator_capacity ? ns->spectator_capacity(ud) : 0;
    v->spectator_seats = std::clamp(cap, 0, 4);
    v->first_spectator_seat = ns->first_spectator_seat ? ns->first_spectator_seat(ud, 0) : 0;
    // Spectator seats are numbered after the player seats, so a first seat of 0 or less can't be
    // real and turns the spectator row off.
    if (v->first_spectator_seat <= 0) v->spectator_seats = 0;
  }

  for (int i = 0; i < count; i++) {
    MxuLobbyMember m;
    // Members that can't be read are skipped, so the seats may hold fewer people than member_count
    // says.
    if (!mxu_net_fill_member(ns, i, &m)) continue;
    if (m.is_spectator) {
      // Turns a room-wide seat into a row index: with the first spectator seat at 8, seat 9
      // becomes index 1. Anything outside the row is dropped before it can index the arrays.
      const int s = m.seat - v->first_spectator_seat;
      if (s < 0 || s >= v->spectator_seats) continue;
      v->spectators[s] = m;
      // A record without a name leaves its seat free, here and for players.
      v->spectator_used[s] = m.name[0] != 0;
    } else if (m.seat >= 0 && m.seat < 8) {
      // Stored for seats up to 7 even if the room is smaller. The counting loop stops at
      // player_seats, so in a 4-seat room a member in seat 5 is kept but not counted. If two
      // records name one seat, the later one wins.
      v->seats[m.seat] = m;
      v->seat_used[m.seat] = m.name[0] != 0;
    }
  }

  for (int s = 0; s < v->player_seats; s++) {
    if (!v->seat_used[s]) continue;
    v->seated++;
    const MxuLobbyMember& m = v->seats[s];
    // The host counts as seated but is not checked for readiness here. What this machine lacks is
    // covered further down by missing_files and local_needs_game.
    if (m.is_host) continue;
    // Covers other players who have the mods but lack files for them. Missing mods count as not
    // ready below instead, and the local player's files are counted from the mods service.
    if (m.uses_mods && !m.is_you && m.missing_mods <= 0 && m.missing_files >= 1) {
      v->peers_need_files++;
      char files[256], piece[400];
      mxu_net_needed_files_text(st, m.needed_files, files, sizeof files);
      snprintf(piece, sizeof piece, "%s (%s)", m.name, files);
      join(v->peer_files_text, sizeof v->peer_files_text, piece);
    }
    // Independent of the check above: a player who is not ready and also lacks files appears in
    // both lists.
    if (!m.ready || (m.uses_mods && m.missing_mods > 0)) {
      v->not_ready++;
      join(v->not_ready_names, sizeof v->not_ready_names, m.name);
    }
  }

  // Unlike the peers' counts, this comes from checking the active mods against the local mods
  // service, whoever is host.
  const std::vector<MxuMissingFeature> missing = mxu_net_member_missing_features(st, ns);
  v->missing_files = (int32_t)missing.size();
  for (const MxuMissingFeature& f : missing) join(v->missing_files_text, sizeof v->missing_files_text, f.resource.name);

  v->local_needs_game = !mxu_model_can_launch(st);
  // Needs at least 4 player seats, plus a lobby of kind 1 or a service that supports lobby kinds.
  v->link_layout = v->player_seats >= 4 && ns &&
                   ((ns->get_lobby_kind && ns->get_lobby_kind(ud) == 1) ||
                    (ns->lobby_kind_supported && ns->lobby_kind_supported(ud) != 0));
}

const char* mxu_net_play_block_reason(const MxuRoomView* v) {
  // The first match wins, so the order decides what the host reads: being alone comes before a
  // missing game, and the host's own gaps come before those of others. With one player not ready
  // and another lacking files, the ready message shows. Null means the match may start, and the
  // footer enables PLAY on it.
  if (v->seated <= 1) return "Waiting for another player to join";
  if (v->local_needs_game) return "Select your copy of the game first";
  if (v->missing_files > 0) return "Select the files this lobby's mods need first";
  if (v->not_ready > 0) return "Waiting for every player to be ready (their copy of the game, or this lobby's mods)";
  if (v->peers_need_files > 0) return "Waiting for every player to select the files this lobby's mods need";
  return nullptr;
}

// ---- files the mods need --------------------------------------------------------------------

namespace {

// Resource i of a feature, zeroed and sealed; false when it answers no.
bool fill_resource(const MxuModsService* mods, const char* package, const char* feature, int i, MxuModResource* r) {
  // Calls get_resource unchecked, so callers must have passed has_resource_slots first. The
  // strings are ended by hand because they are compared and joined afterwards.
  memset(r, 0, sizeof *r);
  const bool got = mods->get_resource(mods->user_data, package, feature, i, r) != 0;
  r->id[sizeof r->id - 1] = 0;
  r->name[sizeof r->name - 1] = 0;
  return got;
}

bool has_resource_slots(const MxuModsService* mods) { return mods && mods->resource_count && mods->get_resource; }

}  // namespace

std::vector<MxuMissingFeature> mxu_net_member_missing_features(const MxuLauncherState* st, MxuNetService* ns) {
  std::vector<MxuMissingFeature> rows;
  const MxuModsService* mods = st->mods_service;
  // If any of these calls is missing the result is empty, which the play check reads as nothing
  // missing rather than as a reason to block.
  if (!has_resource_slots(mods) || !ns || !ns->member_mods_count || !ns->get_member_mods) return rows;
  const int records = ns->member_mods_count(ns->user_data);
  for (int i = 0; i < records; i++) {
    MxuMemberMods mm;
    memset(&mm, 0, sizeof mm);
    const bool got = ns->get_member_mods(ns->user_data, i, &mm) != 0;
    mxu_net_seal(&mm);
    if (!got || !mm.active) continue;
    // Walks a comma-separated list: "a,,b" yields a, an empty piece that is skipped, and b. The
    // step passes the comma only if there was one, so the last piece leaves p on the terminator
    // and ends the loop.
    for (const char* p = mm.feature_ids; *p;) {
      const char* end = strchr(p, ',');
      const size_t n = end ? (size_t)(end - p) : strlen(p);
      char feature[192];
      snprintf(feature, sizeof feature, "%.*s", (int)n, p);
      // Advances by the full length, not the copied one, so an id cut to 191 characters doesn't
      // leave its tail to be read as another feature.
      p += n + (end ? 1 : 0);
      if (!feature[0]) continue;
      const int resources = mods->resource_count(mods->user_data, mm.package_id, feature);
      for (int r = 0; r < resources; r++) {
        MxuMissingFeature row;
        memset(&row, 0, sizeof row);
        if (!fill_resource(mods, mm.package_id, feature, r, &row.resource)) continue;
        // Optional files and files already verified don't hold up the match.
        if (!row.resource.required || row.resource.verified) continue;
        bool seen = false;
        // Duplicates are judged by the resource's name, across packages and features. Two mods
        // that need the same-named file give one row, which keeps the first mod's package, feature
        // and label.
        for (const MxuMissingFeature& k : rows) seen |= strcmp(k.resource.name, row.resource.name) == 0;
        if (seen) continue;
        mxu_model_copy_text(row.package_id, sizeof row.package_id, mm.package_id);
        mxu_model_copy_text(row.feature_id, sizeof row.feature_id, feature);
        mxu_model_copy_text(row.label, sizeof row.label, mm.label);
        rows.push_back(row);
      }
    }
  }
  return rows;
}

void mxu_net_needed_files_text(const MxuLauncherState* st, const char* list, char* out, size_t size) {
  // Nothing can be written into zero bytes, not even the terminator. Otherwise out becomes an
  // empty string first, which join needs to find its end.
  if (size == 0) return;
  out[0] = 0;
  // Without a usable mods service the text is still built, from feature ids instead of file names.
  const MxuModsService* mods = has_resource_slots(st->mods_service) ? st->mods_service : nullptr;
  std::vector<std::string> names;
  auto add = [&](const char* name) {
    // Keeps the order of first appearance, so the text stays the same from frame to frame for the
    // same list.
    if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
  };
  // Takes "package/feature" pairs split by semicolons; a null list reads as empty. Pieces without
  // a slash are skipped, and the first slash splits, so any later one stays in the feature.
  for (const char* p = list ? list : ""; *p;) {
    const char* end = strchr(p, ';');
    const std::string piece(p, end ? (size_t)(end - p) : strlen(p));
    p += piece.size() + (end ? 1 : 0);
    const size_t slash = piece.find('/');
    if (piece.empty() || slash == std::string::npos) continue;
    const std::string package = piece.substr(0, slash), feature = piece.substr(slash + 1);
    bool named = false;
    if (mods) {
      const int n = mods->resource_count(mods->user_data, package.c_str(), feature.c_str());
      for (int i = 0; i < n; i++) {
        MxuModResource r;
        if (!fill_resource(mods, package.c_str(), feature.c_str(), i, &r) || !r.required) continue;
        add(r.name);
        named = true;
      }
    }
    // Falls back to the feature id when no required resource could be read, so the player still
    // sees something: "p/f" then shows as "f". A name already in the list counts as named and
    // doesn't trigger this.
    if (!named) add(feature.c_str());
  }
  for (const std::string& n : names) join(out, size, n.c_str());
}

// ---- the page --------------------------------------------------------------------------------

namespace {

const char* media_noun(const MxuLauncherState* st) { return st->media_noun && *st->media_noun ? st->media_noun : "ROM"; }

void lobby_settings_dialog(MxuLauncherState* st, const MxuTheme* t, MxuNetService* ns, const MxuRoomView& v) {
  const char* kTitle = "Lobby Settings";
  // room_settings_dialog is the request and the popup follows it. The footer sets the flag; this
  // opens the popup once, on the next frame the page draws.
  if (st->room_settings_dialog && !ImGui::IsPopupOpen(kTitle)) ImGui::OpenPopup(kTitle);
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(520, 0), ImGuiCond_Always);
  bool open = true;
  if (!ImGui::BeginPopupModal(kTitle, &open, ImGuiWindowFlags_NoSavedSettings)) {
    // The title bar's close button makes BeginPopupModal return false with open cleared. Without
    // resetting the flag here the dialog would reopen on the next frame. EndPopup must not be
    // called on this path.
    if (!open) st->room_settings_dialog = 0;
    return;
  }
  // The flag was cleared elsewhere while the popup was up, so the popup closes itself.
  // BeginPopupModal returned true, so EndPopup is still due.
  if (!st->room_settings_dialog) {
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return;
  }
  mxu_net_room_panel(st, t, ns);
  ImGui::Dummy(ImVec2(0, 14));
  mxu_net_match_settings_panel(st, t, ns, v.is_host != 0);
  ImGui::Spacing();
  if (ImGui::Button(mxu_ui_tr("Close"), ImVec2(120, 0))) {
    st->room_settings_dialog = 0;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
  if (!open) st->room_settings_dialog = 0;
}

void side_chat(MxuLauncherState* st, const MxuTheme* t, MxuNetService* ns) {
  // The panel needs to send, count and read; with any one missing the fallback text is shown
  // instead.
  if (ns->lobby_chat_send && ns->lobby_chat_count && ns->lobby_chat_get) {
    const MxuChatSource src = {ns->user_data, ns->lobby_chat_send, ns->lobby_chat_count, ns->lobby_chat_get};
    mxu_net_chat_panel(st, t, &src, "lobby_chat", "CHAT", "Say hello \xE2\x80\x94 everyone in the room sees this.",
                       "Message the lobby\xE2\x80\xA6", "Chat is not available in this room.", st->lobby_chat_edit,
                       &st->lobby_chat_seen, &st->lobby_chat_refocus);
    return;
  }
  ImGui::TextColored(mxu_net_color(t, 10), "%s", mxu_ui_tr("CHAT"));
  ImGui::Spacing();
  ImGui::PushStyleColor(ImGuiCol_Text, mxu_net_color(t, 12));
  ImGui::TextWrapped("%s", mxu_ui_tr("This build does not have lobby chat."));
  ImGui::PopStyleColor();
}

}  // namespace

void mxu_net_swap_popup(const MxuTheme* t, MxuNetService* ns) {
  const char* kTitle = "Swap seats?";
  char name[64] = "";
  int seat = -1;
  const bool asked = ns->get_swap_request && ns->get_swap_request(ns->user_data, name, sizeof name, &seat) != 0;
  // Ends the name whatever the callback wrote, since it is read as a string below.
  name[63] = 0;
  MxuNetLocals& L = g_mxu_net_locals;
  const double now = ImGui::GetTime();
  // For 30 seconds after "Keep my seat", further requests are refused without a popup, so a
  // repeated request can't keep interrupting. Declining at 100 s refuses until 130 s.
  if (asked && L.swap_decline_until > now) {
    if (ns->answer_swap_request) ns->answer_swap_request(ns->user_data, 0);
    return;
  }
  if (asked && !ImGui::IsPopupOpen(kTitle)) ImGui::OpenPopup(kTitle);
  if (!ImGui::BeginPopupModal(kTitle, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings))
    return;
  if (!asked) {  // withdrawn meanwhile
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return;
  }
  char who[64];
  mxu_net_plain(name[0] ? name : mxu_ui_tr("Another player"), who, sizeof who);
  // The translated text is the format string, so a translation must keep the same conversions in
  // the same order. The same holds for the other formatted texts here.
  ImGui::Text(mxu_ui_tr("%s wants to swap seats with you."), who);
  if (seat >= 0) {
    // A seat needs a first spectator seat of 1 or more to count as one.
    const int first = ns->first_spectator_seat ? ns->first_spectator_seat(ns->user_data, 0) : 0;
    // Seats count from 0 and labels from 1: with the first spectator seat at 8, seat 9 reads S2
    // and seat 2 reads P3.
    if (first >= 1 && seat >= first)
      ImGui::TextColored(mxu_net_color(t, 12),
                         mxu_ui_tr("They are watching from S%d; you would move there and they would take your seat."),
                         seat - first + 1);
    else
      ImGui::TextColored(mxu_net_color(t, 12), mxu_ui_tr("They are in P%d; you would move there."), seat + 1);
  }
  ImGui::Spacing();
  if (ImGui::Button(mxu_ui_tr("Swap"), ImVec2(120, 0))) {
    if (ns->answer_swap_request) ns->answer_swap_request(ns->user_data, 1);
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  if (ImGui::Button(mxu_ui_tr("Keep my seat"), ImVec2(140, 0))) {
    if (ns->answer_swap_request) ns->answer_swap_request(ns->user_data, 0);
    L.swap_decline_until = now + 30.0;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void mxu_net_select_rom_button(MxuLauncherState* st) {
  char title[96];
  snprintf(title, sizeof title, mxu_ui_tr("Select %s"), media_noun(st));
  const char* const* patterns = nullptr;
  int32_t count = 0;
  const char* filter = nullptr;
  // The game's own patterns win over the console's, and the filter text is taken from the same
  // source so that it describes the patterns in use. With neither, the picker gets null patterns
  // and a count of 0.
  if (st->game_pattern_count > 0) {
    patterns = st->game_patterns;
    count = st->game_pattern_count;
    filter = st->game_filter_text;
  } else if (st->console && st->console->file_pattern_count > 0) {
    patterns = st->console->file_patterns;
    count = st->console->file_pattern_count;
    filter = st->console->filter_text;
  }
  mxu_picker_pick_game_file_simple(st, title, patterns, count, filter, false);
}

void mxu_net_rom_needed_popup(MxuLauncherState* st, const MxuTheme* t, const MxuRoomView* v) {
  const char* kTitle = "Game ROM needed";
  MxuNetLocals& L = g_mxu_net_locals;
  // Once the game is there, an earlier "Later" is forgotten, so losing it again brings the popup
  // back.
  if (!v->local_needs_game) L.game_needed_later = 0;
  if (v->local_needs_game && !L.game_needed_later && !g_mxu_picker.active && !ImGui::IsPopupOpen(kTitle))
    ImGui::OpenPopup(kTitle);
  if (!ImGui::BeginPopupModal(kTitle, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings))
    return;
  // The game became launchable while the popup was open, so it closes without a click.
  if (!v->local_needs_game) {
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return;
  }
  const char* noun = media_noun(st);
  const char* title = st->title && *st->title ? st->title : "this game";
  // The window sizes itself to its content, so the text needs a fixed wrap width of 520 to break
  // into lines.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 520);
  ImGui::Text(mxu_ui_tr("Every player runs the match from their own copy of %s. Select your %s so the match can start."),
              title, noun);
  // A file is chosen but the game still can't launch, so the popup says why instead of just asking
  // again.
  if (st->game_selected && st->file_name[0]) {
    ImGui::Spacing();
    char file[sizeof st->file_name];
    mxu_net_plain(st->file_name, file, sizeof file);
    ImGui::TextColored(mxu_net_color(t, 14), mxu_ui_tr("%s is not a recognized copy of %s."), file, title);
  }
  ImGui::PopTextWrapPos();
  ImGui::Spacing();
  char label[96];
  snprintf(label, sizeof label, mxu_ui_tr("Select %s\xE2\x80\xA6"), noun);
  if (ImGui::Button(label, ImVec2(180, 0))) {
    // Closed before the picker opens. While the picker is active, the check at the top keeps this
    // popup from reopening over it.
    ImGui::CloseCurrentPopup();
    mxu_net_select_rom_button(st);
  }
  ImGui::SameLine();
  if (ImGui::Button(mxu_ui_tr("Later"), ImVec2(120, 0))) {
    // Holds until the game becomes launchable or the player leaves the lobby through the footer.
    L.game_needed_later = 1;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void mxu_net_page_room(MxuLauncherState* st, const MxuTheme* t) {
  MxuNetService* ns = mxu_net_ready(st);
  if (!ns) return;
  void* ud = ns->user_data;
  mxu_net_view_size_combo(st);
  // Pumped before the service is asked about launch, membership and seats, so the frame draws what
  // the pump brought in.
  if (ns->pump) ns->pump(ud);
  mxu_net_server_error_text(st, ns);
  if (mxu_net_console_is_psx(st) && ns->set_memcard_offer) ns->set_memcard_offer(ud, mxu_net_has_card(st) ? 1 : 0, -1);
  // Reported on every frame, so choosing or losing the game file changes the player's readiness
  // without a separate event.
  if (ns->set_local_ready) ns->set_local_ready(ud, mxu_model_can_launch(st) ? 1 : 0);
  if (ns->launch_ready && ns->launch_ready(ud)) mxu_net_launch_match(st);
  // A service that can't say whether it is in a lobby leaves the answer to the state's own
  // lan_room flag.
  const bool in_room = ns->in_lobby ? ns->in_lobby(ud) != 0 : st->lan_room != 0;
  if (!in_room) {
    ImGui::TextColored(mxu_net_color(t, 12), "%s", mxu_ui_tr("Leaving lobby\xE2\x80\xA6"));
    return;
  }
  MxuRoomView v;
  mxu_net_room_view_build(st, ns, &v);
  const float W = ImGui::GetContentRegionAvail().x;
  // From 920 up the chat stands beside the seats: at 1000 the seats get 600, the gap 20 and the
  // chat 380. Below that they stack, the seats growing with their content and the chat fixed at
  // 320 high.
  const bool wide = W >= 920;
  const int seat_flags = MXU_CHILD_BORDER | MXU_CHILD_WINDOW_PADDING | MXU_CHILD_BACKGROUND | (wide ? 0 : MXU_CHILD_AUTO_Y);
  if (mxu_ui_begin_child("lobby_seats", ImVec2(wide ? W - 380 - 20 : W, 0), seat_flags, 0))
    mxu_net_players_panel(st, t, ns, &v);
  // EndChild is due even when the child reported nothing to draw. The pop after it balances a
  // color that mxu_ui_begin_child leaves pushed, so the pair must stay together.
  ImGui::EndChild();
  ImGui::PopStyleColor();
  if (wide)
    ImGui::SameLine(0, 20);
  else
    ImGui::Dummy(ImVec2(0, 12));
  if (mxu_ui_begin_child("lobby_side", ImVec2(wide ? 380 : W, wide ? 0 : 320), MXU_CHILD_NONE, 0)) side_chat(st, t, ns);
  ImGui::EndChild();
  ImGui::PopStyleColor();
  lobby_settings_dialog(st, t, ns, v);
  mxu_net_swap_popup(t, ns);
  mxu_net_rom_needed_popup(st, t, &v);
}

// ---- the footer -------------------------------------------------------------------------------

void mxu_net_room_footer(MxuLauncherState* st, const MxuTheme* t, float x, float y, float h, float w) {
  MxuNetService* ns = mxu_net_ready(st);
  if (!ns) return;
  MxuRoomView v;
  mxu_net_room_view_build(st, ns, &v);
  MxuNetLocals& L = g_mxu_net_locals;

  ImGui::SetCursorPos(ImVec2(x, y));
  ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.72f, 0.20f, 0.24f, 1));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.84f, 0.28f, 0.32f, 1));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.58f, 0.14f, 0.18f, 1));
  ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 1));
  // The click is kept until the four colors are popped, because handling it returns early and
  // would otherwise leave them on the style stack.
  const bool leave = ImGui::Button(mxu_ui_tr("Leave Lobby"), ImVec2(150, h));
  ImGui::PopStyleColor(4);
  if (leave) {
    st->lan_room = 0;
    st->room_settings_dialog = 0;
    // The view falls back on this size when the service gives none, so a leftover value would
    // shape the next room.
    st->room_max_players = 0;
    L.game_needed_later = 0;
    if (ns->leave_lobby) ns->leave_lobby(ns->user_data);
    mxu_net_goto_page(st, MXU_PAGE_LOBBIES);
    st->mode_applied = 0;
    // The view still describes the room just left, so nothing more is drawn from it.
    return;
  }

  ImGui::SetCursorPos(ImVec2(x + 160, y));
  if (ImGui::Button(mxu_ui_tr(v.is_host ? "Settings" : "Room Info"), ImVec2(130, h))) {
    L.match_settings_copied = 0;
    // Just raises the flag; the page draws the dialog and opens it from there.
    st->room_settings_dialog = 1;
  }
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("%s", mxu_ui_tr(v.is_host ? "Room address, match settings, and the mod plan"
                                                : "Room address and the settings the host chose"));

  ImGui::SetCursorPos(ImVec2(x + w - 210, y));
  // One of three things fills the right corner: PLAY for the host, the game picker for a guest
  // without a game, or a waiting text. A host without a game gets a disabled PLAY whose tooltip
  // says so.
  if (v.is_host) {
    const char* reason = mxu_net_play_block_reason(&v);
    if (mxu_ui_glow_button("##lobby_play", mxu_ui_tr("PLAY"), ImVec2(210, h), reason == nullptr, false))
      mxu_net_start_match(st, ns);
    // A disabled button doesn't normally count as hovered, so without the flag the reason would
    // not show just when it is needed.
    if (reason && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", mxu_ui_tr(reason));
  } else if (v.local_needs_game) {
    char label[96];
    snprintf(label, sizeof label, mxu_ui_tr("Select %s\xE2\x80\xA6"), media_noun(st));
    if (mxu_ui_glow_button("##lobby_select_rom", label, ImVec2(210, h), true, false)) mxu_net_select_rom_button(st);
    if (ImGui::IsItemHovered())
      ImGui::SetTooltip("%s", mxu_ui_tr("The match cannot start until you select your copy of the game."));
  } else {
    const char* text = mxu_ui_tr("Waiting for the host to start\xE2\x80\xA6");
    // Right-aligned when longer than the card it stands in for.
    const float tw = std::max(210.0f, ImGui::CalcTextSize(text).x);
    // A text 260 wide starts 50 further left than the buttons would and still ends at the same
    // right edge. A shorter one starts where they do.
    ImGui::SetCursorPos(ImVec2(x + w - tw, y + (h - ImGui::GetTextLineHeight()) / 2));
    ImGui::TextColored(mxu_net_color(t, 12), "%s", text);
  }
}

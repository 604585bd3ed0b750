// The LOBBIES browser page.
//
// Sections: shared rules; joining; the players-online column; the page;
// the Host Lobby opener.
#include "launcher/net/mxu_net_lobbies.h"
#include "launcher/net/mxu_net_text.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/mxu_emoji.h"
#include "launcher/mxu_model.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"
#include "launcher/net/mxu_net.h"
#include "launcher/net/mxu_net_chat.h"
#include "launcher/net/mxu_net_moderation.h"

namespace {

// The LOBBIES page prepares its state each frame, pumps the service, starts a match that is ready,
// and then draws the lobby table with the player column and chat where they apply. Join buttons
// and double-clicks go through join_row, which checks the disc, to mxu_net_join_selected, which
// reads the row lobby_sel again and either joins or opens the password dialog. Both kinds of join
// end in joined, which fills the room fields. The mode is applied before the pump, and the
// connection is read after it.
ImVec4 vec(const MxuColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

void colored(const MxuTheme* t, int slot, const char* text) { mxu_net_text_in(t, slot, text); }

bool begins_with(const char* s, const char* prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }

}  // namespace

// ---- shared rules ---------------------------------------------------------------------------

void mxu_net_text_in(const MxuTheme* t, int slot, const char* text) {
  // Takes text that is already translated and draws it unformatted, so percent signs in player or
  // lobby names are harmless and the length is not limited by a format buffer.
  ImGui::PushStyleColor(ImGuiCol_Text, vec(t->colors[slot]));
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

bool mxu_net_disc_blocks(const MxuLauncherState* st) {
  // A console without discs is not held back by the disc fields, whatever they contain.
  if (!st->console || !st->console->is_disc) return false;
  // Ready means all of it: a selected game, status 1, good tracks and a title that is not empty.
  // One missing piece blocks both hosting and joining.
  const bool ready = st->game_selected && st->disc_status == 1 && st->disc_tracks_ok && st->disc_title[0];
  return !ready;
}

// A service answer below 2 counts as no answer, and the game's own player count decides. The
// result stays within 2..8: answer 12 gives 8, answer 0 with 1 player gives 2, and answer 0 with 4
// players gives 4.
int mxu_net_room_size_rule(int service_answer, int player_count) {
  if (service_answer >= 2) return std::min(service_answer, 8);
  return player_count <= 1 ? 2 : std::min(player_count, 8);
}

int mxu_net_room_size(const MxuLauncherState* st, int lan) {
  MxuNetService* ns = mxu_net_ready(st);
  const int answer = ns && ns->max_players_for ? ns->max_players_for(ns->user_data, lan) : 0;
  return mxu_net_room_size_rule(answer, st->player_count);
}

const char* mxu_net_signed_in_name(const MxuLauncherState* st, char* out, size_t size) {
  // Cleared first, so the caller's buffer is a valid string even when null is returned. A result
  // that is not null points into that buffer and lives only as long as it does.
  out[0] = 0;
  MxuNetService* ns = mxu_net_ready(st);
  if (!ns || !ns->sign_in_state || ns->sign_in_state(ns->user_data) != 2 || !ns->get_signed_in_name) return nullptr;
  mxu_model_copy_text(out, size, ns->get_signed_in_name(ns->user_data));
  return out[0] ? out : nullptr;
}

// The signed-in name goes before the stored one. With neither the room would be called just "'s
// Lobby", which is why mxu_net_open_host_dialog asks for a name before it calls this.
void mxu_net_default_lobby_name(MxuLauncherState* st) {
  char signed_name[64];
  const char* who = mxu_net_signed_in_name(st, signed_name, sizeof signed_name);
  snprintf(st->lobby_name, sizeof st->lobby_name, "%s's Lobby", who ? who : st->settings.player_name);
}

// ---- joining --------------------------------------------------------------------------------

namespace {

// The room fields after a join of the lobby id.
void joined(MxuLauncherState* st, const char* id, int max_players) {
  // The id's prefix tells a LAN room from a server one. "lan:abc" sets lan_room and puts "abc"
  // into start_lobby; an id without the prefix leaves start_lobby empty.
  const bool lan = begins_with(id, "lan:");
  st->lan_room = lan;
  mxu_model_copy_text(st->start_lobby, sizeof st->start_lobby, lan ? id + 4 : "");
  // A lobby that reports fewer than 2 places is not believed, and the local size rule fills in.
  st->room_max_players = max_players >= 2 ? max_players : mxu_net_room_size(st, lan);
}

// A Join button or a double-click: disc consoles join only with a ready disc.
void join_row(MxuLauncherState* st, int index) {
  // The row is selected first because mxu_net_join_selected takes its lobby from lobby_sel and not
  // from an argument.
  st->lobby_sel = index;
  st->status_line[0] = 0;
  // The check is made here because mxu_net_join_selected does not look at the disc. The note about
  // the tracks, when there is one, says more than the general text.
  if (mxu_net_disc_blocks(st)) {
    mxu_net_status(st, "%s",
                   st->disc_track_note[0] ? st->disc_track_note : "Mount the supported .cue dump before joining.");
    return;
  }
  mxu_net_join_selected(st);
}

}  // namespace

void mxu_net_join_selected(MxuLauncherState* st) {
  MxuNetService* ns = mxu_net_ready(st);
  if (!ns) return;
  if (st->lobby_sel < 0) {
    mxu_net_status(st, "%s", "Select a lobby from the server list.");
    return;
  }
  MxuLobbyEntry e;
  // The list can have changed since the row was clicked, so the entry is read again by index and a
  // failed read ends the join.
  if (!mxu_net_get_lobby(st, st->lobby_sel, &e)) {
    mxu_net_status(st, "%s", "Selected lobby is no longer available.");
    return;
  }
  // A locked lobby is not joined here. The password field is wiped and the dialog opened; that
  // dialog joins the row lobby_sel, so the selection has to stay as it is.
  if (e.locked) {
    memset(st->join_password, 0, sizeof st->join_password);
    st->join_dialog = 1;
    return;
  }
  if (!ns->join_lobby) return;
  // A negative answer means no free port was found. The number goes into the bind address right
  // away, since another program could take the port in the meantime.
  const int port = mxu_net_find_free_udp_port(7778, 32);
  if (port < 0) {
    mxu_net_status(st, "%s", "No free UDP port near 7778. Try again.");
    return;
  }
  char bind[32];
  snprintf(bind, sizeof bind, "0.0.0.0:%d", port);
  // The password is empty because locked lobbies have already left this function. 0 is success,
  // and -3 is singled out for a LAN or direct address with no lobby behind it.
  const int r = ns->join_lobby(ns->user_data, e.id, "", bind);
  if (r == -3) {
    mxu_net_status(st, "%s", "No LAN/Direct IP lobby at that address. If the host is online, join from the server list.");
  } else if (r != 0) {
    mxu_net_status(st, "%s", "Could not join lobby.");
  } else {
    joined(st, e.id, e.max_players);
  }
}

// The Join Lobby dialog's join after the password (mxu_net_dialogs.cpp).
void mxu_net_lobby_joined(MxuLauncherState* st, const char* id, int max_players) { joined(st, id, max_players); }

// ---- the players-online column ---------------------------------------------------------------

void mxu_net_players_online(MxuLauncherState* st, const MxuTheme* t, MxuNetService* ns) {
  if (!mxu_net_ready(st) || !ns || !ns->online_player_count || !ns->get_online_player) return;
  // This is the service's full count. Blocked players are left out of the rows below, so the
  // heading can show more than the table lists.
  const int n = ns->online_player_count(ns->user_data);
  colored(t, 10, mxu_ui_tr("PLAYERS ONLINE"));
  ImGui::SameLine();
  ImGui::TextColored(vec(t->colors[12]), "%d", n);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", mxu_ui_tr("Players on the lobby server for this game."));
  ImGui::Spacing();
  if (n <= 0) {
    colored(t, 12, mxu_ui_tr("Nobody else is online for this game."));
    return;
  }
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(8, 3));
  if (ImGui::BeginTable("netplay_online_table", 2, ImGuiTableFlags_RowBg)) {
    ImGui::TableSetupColumn(mxu_ui_tr("Player"), ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn(mxu_ui_tr("Where"), ImGuiTableColumnFlags_WidthFixed, 72);
    // Centers a line in the 26-high row: with the padding of 3 above and below 20 remain, and text
    // 13 high starts 3.5 down.
    const float text_y = (26 - 2 * 3 - ImGui::GetTextLineHeight()) * 0.5f;
    for (int i = 0; i < n; i++) {
      MxuOnlinePlayer p;
      if (!mxu_net_get_online_player(st, i, &p)) continue;
      // The player's own row skips the moderation lookup, so it is not hidden or marked as
      // ignored. For others 2 hides the row and any other nonzero kind adds "(ignored)".
      const int kind = p.is_you ? 0 : mxu_net_moderation_kind(p.account_id);
      if (kind == 2) continue;  // blocked: hidden everywhere
      ImGui::PushID(i);
      ImGui::TableNextRow(0, 26);
      ImGui::TableSetColumnIndex(0);
      const float top = ImGui::GetCursorPosY();
      ImGui::SetCursorPosY(top + text_y);
      mxu_emoji_button(t, p.flag);
      char name[192];
      mxu_net_shown(p.name[0] ? p.name : "Player", name, sizeof name);
      if (p.is_you) {
        colored(t, 10, name);
        ImGui::SameLine(0, 4);
        colored(t, 12, mxu_ui_tr("(you)"));
      } else {
        ImGui::TextUnformatted(name);
        // An account without an id is passed on as null. The menu gets the name as the service
        // gave it, not the copy made for display.
        mxu_net_player_menu(st, t, p.account_id[0] ? p.account_id : nullptr, p.name, nullptr);
        if (kind != 0) {
          ImGui::SameLine(0, 4);
          colored(t, 12, mxu_ui_tr("(ignored)"));
        }
      }
      ImGui::TableSetColumnIndex(1);
      ImGui::SetCursorPosY(top + text_y);
      if (p.in_lobby) {
        if (p.hosting)
          colored(t, 13, mxu_ui_tr("Hosting"));
        else
          colored(t, 11, mxu_ui_tr("In lobby"));
        // The hover test refers to the item drawn last, so it has to follow directly after the
        // "Hosting" or "In lobby" text.
        if (p.lobby_name[0] && ImGui::IsItemHovered()) {
          char room[192];
          mxu_net_shown(p.lobby_name, room, sizeof room);
          ImGui::SetTooltip("%s", room);
        }
      } else {
        colored(t, 12, mxu_ui_tr("Browsing"));
      }
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

// ---- the page --------------------------------------------------------------------------------------

namespace {

// The first frame of the page in this run.
void first_view(MxuLauncherState* st, MxuNetService* ns) {
  // The flag lets the setup below run only once. The page calls this before name_prompt, so the
  // settings are loaded before the player name is tested.
  if (g_mxu_net_locals.lobbies_seen) return;
  g_mxu_net_locals.lobbies_seen = 1;
  mxu_net_settings_load(st);
  if (ns->lobbies_first_view_b) ns->lobbies_first_view_b(ns->user_data, 1);
  if (ns->lobbies_first_view_a) ns->lobbies_first_view_a(ns->user_data, 1);
  mxu_net_adapters_refresh(st);
}

void name_prompt(MxuLauncherState* st) {
  char signed_name[64];
  if (mxu_net_signed_in_name(st, signed_name, sizeof signed_name)) return;
  // name_prompted stops the dialog from coming back on each frame. Cancelling without any name
  // clears it again, so the next visit asks once more.
  if (st->settings.player_name[0] || st->name_prompt || st->name_prompted) return;
  st->name_prompted = 1;
  mxu_model_copy_text(st->name_edit, sizeof st->name_edit, st->settings.player_name);
  st->name_message[0] = 0;
  st->name_prompt = 1;
}

void connection_text(MxuLauncherState* st, MxuNetService* ns, bool connected) {
  const bool connecting = ns->is_connecting && ns->is_connecting(ns->user_data) != 0;
  // Only a line that begins with "Connecting" is touched, so join errors and other messages stay.
  // It is cleared once connected, and becomes the failure text when the mode is applied but the
  // service is neither connected nor still trying.
  const bool says_connecting = strncmp(st->status_line, "Connecting", 10) == 0;
  if (connected && says_connecting)
    st->status_line[0] = 0;
  else if (!connected && !connecting && st->mode_applied && says_connecting)
    mxu_net_status(st, "%s", mxu_ui_tr("Could not reach lobby server."));
}

void lobby_row(MxuLauncherState* st, const MxuTheme* t, int i, const MxuLobbyEntry& e) {
  ImGui::PushID(i);
  ImGui::TableNextRow(0, 32);
  ImGui::TableSetColumnIndex(0);
  const float pad = ImGui::GetStyle().CellPadding.y;
  // lobby_table pushes a vertical padding of 3, so a 32-high row has 26 inside, and text 13 high
  // starts 6.5 below the top of the cell.
  const float inner = 32 - 2 * pad;
  const float top = ImGui::GetCursorPosY();
  const float text_y = top + (inner - ImGui::GetTextLineHeight()) * 0.5f;
  // The selectable covers the whole row and is drawn first. The overlap flag here and
  // SetItemAllowOverlap after it let the Join button on top receive its own clicks.
  if (ImGui::Selectable("##lobby_row", i == st->lobby_sel,
                        ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowDoubleClick |
                            ImGuiSelectableFlags_AllowItemOverlap,
                        ImVec2(0, inner))) {
    st->lobby_sel = i;
    st->status_line[0] = 0;
    if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) join_row(st, i);
  }
  ImGui::SetItemAllowOverlap();
  ImGui::SetCursorPosY(text_y);
  mxu_emoji_button(t, e.flag);
  // The case with both marks is tested first; otherwise a locked lobby of kind 1 would lose one of
  // them.
  const char* tag = e.kind == 1 && e.locked ? "  [PSX-Link] [locked]"
                    : e.locked             ? "  [locked]"
                    : e.kind == 1          ? "  [PSX-Link]"
                                           : "";
  // The line has room for the longest mark: a name of up to 319 bytes plus 21 makes 340, below the
  // 360 available.
  char name[320], line[360];
  mxu_net_shown(e.name[0] ? e.name : mxu_ui_tr("Unnamed lobby"), name, sizeof name);
  snprintf(line, sizeof line, "%s%s", name, tag);
  ImGui::TextUnformatted(line);

  char cell[32];
  ImGui::TableSetColumnIndex(1);
  ImGui::SetCursorPosY(text_y);
  snprintf(cell, sizeof cell, "%d/%d", e.players, e.max_players);
  ImGui::TextUnformatted(cell);

  ImGui::TableSetColumnIndex(2);
  ImGui::SetCursorPosY(text_y);
  if (e.spectators_allowed && e.spectator_max > 0) {
    snprintf(cell, sizeof cell, "%d/%d", e.spectators, e.spectator_max);
    ImGui::TextUnformatted(cell);
  } else {
    colored(t, 12, mxu_ui_tr("No"));
  }

  ImGui::TableSetColumnIndex(3);
  ImGui::SetCursorPosY(text_y);
  // A negative latency means unknown and shows a dash. A measured 45 reads "45 ms" in the normal
  // color, an estimated one "~45 ms" in slot 12.
  if (e.latency_ms < 0) {
    colored(t, 12, "\xE2\x80\x94");
  } else if (e.latency_estimated) {
    snprintf(cell, sizeof cell, "~%d ms", e.latency_ms);
    colored(t, 12, cell);
  } else {
    snprintf(cell, sizeof cell, "%d ms", e.latency_ms);
    ImGui::TextUnformatted(cell);
  }

  ImGui::TableSetColumnIndex(4);
  // top lies one padding below the row's edge, so the padding is taken off again. The 24-high
  // button then has 4 above and 4 below it in the 32-high row.
  ImGui::SetCursorPosY(top - pad + 4);
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - 64) * 0.5f));
  const bool blocked = !st->netplay_enabled || mxu_net_disc_blocks(st);
  ImGui::BeginDisabled(blocked);
  // The label fits the 24-pixel button whatever the theme's frame padding.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                      ImVec2(ImGui::GetStyle().FramePadding.x, std::max(0.0f, (24 - ImGui::GetFontSize()) * 0.5f)));
  const bool join = ImGui::Button(mxu_ui_tr("Join"), ImVec2(64, 24));
  ImGui::PopStyleVar();
  ImGui::EndDisabled();
  if (join && !blocked) join_row(st, i);
  ImGui::PopID();
}

void lobby_table(MxuLauncherState* st, const MxuTheme* t, MxuNetService* ns) {
  const int n = ns->lobby_count ? ns->lobby_count(ns->user_data) : 0;
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(14, 3));
  if (ImGui::BeginTable("netplay_lobby_table", 5, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH)) {
    ImGui::TableSetupColumn(mxu_ui_tr("Lobby"), ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn(mxu_ui_tr("Players"), ImGuiTableColumnFlags_WidthFixed, 64);
    ImGui::TableSetupColumn(mxu_ui_tr("Spectators"), ImGuiTableColumnFlags_WidthFixed, 82);
    ImGui::TableSetupColumn(mxu_ui_tr("Latency"), ImGuiTableColumnFlags_WidthFixed, 64);
    ImGui::TableSetupColumn(mxu_ui_tr("Join"), ImGuiTableColumnFlags_WidthFixed, 80);
    ImGui::TableHeadersRow();
    if (n <= 0) {
      ImGui::TableNextRow(0, 32);
      ImGui::TableSetColumnIndex(0);
      ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (32 - 6 - ImGui::GetTextLineHeight()) * 0.5f);
      ImGui::TextDisabled("%s", mxu_ui_tr("No lobbies yet - host one."));
    }
    for (int i = 0; i < n; i++) {
      MxuLobbyEntry e;
      // An entry that can't be read is skipped. The others keep the service's index, which is what
      // lobby_sel stores.
      if (mxu_net_get_lobby(st, i, &e)) lobby_row(st, t, i, e);
    }
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

}  // namespace

void mxu_net_page_lobbies(MxuLauncherState* st, const MxuTheme* t) {
  MxuNetService* ns = mxu_net_ready(st);
  if (!ns) return;
  void* ud = ns->user_data;
  mxu_net_view_size_combo(st);
  first_view(st, ns);
  name_prompt(st);
  // Runs only after something has cleared mode_applied, such as the cards of the mode page, and
  // not on each frame.
  if (!st->mode_applied) mxu_net_apply_mode(st);
  if (ns->pump) ns->pump(ud);
  mxu_net_server_error_text(st, ns);
  if (ns->launch_ready && ns->launch_ready(ud)) mxu_net_launch_match(st);
  const bool connected = ns->is_connected && ns->is_connected(ud) != 0;
  connection_text(st, ns, connected);

  const ImGuiStyle& style = ImGui::GetStyle();
  const float w = ImGui::GetContentRegionAvail().x;
  // The player column needs an online mode, both callbacks and a width of 880. At 1000 the table
  // gets 680, with 20 between them and 300 for the column.
  const bool online_col = st->net_mode != 1 && ns->online_player_count && ns->get_online_player && w >= 880;
  const float lobby_w = online_col ? w - 300 - 20 : w;
  const bool chat = st->net_mode != 1 && ns->server_chat_send && ns->server_chat_count && ns->server_chat_get &&
                    connected;
  const float g = std::max(10.0f, 2 * style.ItemSpacing.y);
  const float left = ImGui::GetContentRegionAvail().y;
  // With chat, the upper part gives up the panel's 230, the gap and 2 more: 700 high with a gap of
  // 16 leaves 452. At 430 or less it keeps the full height, and the chat is drawn below it.
  const float col_h = chat && left > 430 ? left - 230 - g - 2 : left;

  if (mxu_ui_begin_child("netplay_lobbies", ImVec2(lobby_w, col_h), MXU_CHILD_NONE, 0)) {
    colored(t, 10, mxu_ui_tr("LOBBIES"));
    if (st->status_line[0]) {
      char status[sizeof st->status_line];
      mxu_net_shown(st->status_line, status, sizeof status);
      ImGui::PushTextWrapPos(0.0f);
      colored(t, 14, status);
      ImGui::PopTextWrapPos();
    }
    ImGui::Spacing();
    mxu_net_publish_block_list(st);
    // The service is told the mode, 1 for LAN and 2 otherwise, before lobby_table asks it for the
    // lobby count.
    if (ns->set_network_mode) ns->set_network_mode(ud, st->net_mode == 1 ? 1 : 2);
    lobby_table(st, t, ns);
  }
  ImGui::EndChild();
  ImGui::PopStyleColor();

  if (online_col) {
    ImGui::SameLine(0, 20);
    if (mxu_ui_begin_child("netplay_online", ImVec2(300, col_h), MXU_CHILD_NONE, 0))
      mxu_net_players_online(st, t, ns);
    ImGui::EndChild();
    ImGui::PopStyleColor();
  }

  if (chat) {
    // ImGui adds its spacing before and after the dummy, so both are taken off to make the whole
    // gap g: a spacing of 4 gives g = 10 and a dummy of 2.
    ImGui::Dummy(ImVec2(0, std::max(0.0f, g - 2 * style.ItemSpacing.y)));
    if (mxu_ui_begin_child("netplay_server_chat", ImVec2(w, 230), MXU_CHILD_NONE, 0)) {
      // The source lives on the stack and is valid only during this call. What must last between
      // frames, the edit text, the seen mark and the refocus request, is kept in the state.
      const MxuChatSource source{ud, ns->server_chat_send, ns->server_chat_count, ns->server_chat_get};
      mxu_net_chat_panel(st, t, &source, "server_chat", "SERVER CHAT",
                         "Everyone online for this game sees this \xE2\x80\x94 no history, only what is said while "
                         "you are here.",
                         "Message everyone playing this game\xE2\x80\xA6", "Server chat is not available right now.",
                         st->server_chat_edit, &st->server_chat_seen, &st->server_chat_refocus);
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();
  }
}

// ---- the Host Lobby opener ---------------------------------------------------------------------

void mxu_net_open_host_dialog(MxuLauncherState* st) {
  MxuNetService* ns = mxu_net_ready(st);
  if (!ns || mxu_net_disc_blocks(st)) {
    // Without netplay there is nothing to host either; the text is the disc's.
    mxu_net_status(st, "%s",
                   st->disc_track_note[0] ? st->disc_track_note : "Mount the supported .cue dump before hosting.");
    return;
  }
  char signed_name[64];
  const char* who = mxu_net_signed_in_name(st, signed_name, sizeof signed_name);
  // The name comes first, and the Host Lobby dialog is not opened on this press. Unlike
  // name_prompt, this ignores name_prompted, because the player has asked for something that needs
  // a name.
  if (!who && !st->settings.player_name[0]) {
    st->name_edit[0] = 0;
    st->name_message[0] = 0;
    st->name_prompt = 1;
    return;
  }
  st->lan_only = st->net_mode == 1;
  // A LAN room needs no lobby server, so the connection is made only for online hosting.
  if (!st->lan_only) mxu_net_connect(st);
  mxu_net_adapters_refresh(st);
  // A room name that is already there is kept, so the player's own choice survives opening the
  // dialog again.
  if (!st->lobby_name[0]) mxu_net_default_lobby_name(st);
  memset(st->lobby_password, 0, sizeof st->lobby_password);
  // Set last, when the name, the adapters and the wiped password field are in place for the
  // dialog's first frame.
  st->host_dialog = 1;
}

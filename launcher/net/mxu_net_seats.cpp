// Seat tables and member rows (see the header).
//
// Sections: rules (drop, drag, kick, status, latency, memory card); the
// players panel; the seat table; the member row; the memory-card icon.
#include "launcher/net/mxu_net_seats.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/mxu_emoji.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"
#include "launcher/net/mxu_net.h"
#include "launcher/net/mxu_net_moderation.h"
#include "launcher/net/mxu_net_room.h"

// ---- rules --------------------------------------------------------------------------------

namespace {

// Used as snprintf formats after mxu_ui_tr, so a translation has to keep the same conversions in
// the same order: one %s here, and %s then %d in the next string.
const char kTakenSwapFail[] = "Could not ask %s to swap seats.";
const char kSeatRefused[] = "Could not move to %s%d (seat refused by the host).";

// Decides a drop of this machine's own row, once the direct move and the host-seat refusal are
// ruled out. An open target becomes a seat request and a taken one a swap request. A taken seat in
// the same table without a swap slot matches no branch, so the zeroed MXU_DROP_NOTHING stays and
// the drop passes silently.
void decide_request(const MxuDropCase& c, bool cross, MxuDropDecision* d) {
  if (!c.target_used) {
    // The text is written before the call is made: run_drop shows it only if the request fails or
    // none can be made. target_row counts from zero, so prefix "P" with row 2 reads "P3".
    snprintf(d->text, sizeof d->text, mxu_ui_tr(kSeatRefused), c.target_prefix, c.target_row + 1);
    d->call = c.has_request_seat ? MXU_DROP_REQUEST_SEAT : MXU_DROP_REFUSED;
    return;
  }
  if (c.has_request_swap) {
    snprintf(d->text, sizeof d->text, mxu_ui_tr(kTakenSwapFail), c.target->name);
    d->call = MXU_DROP_REQUEST_SWAP;
  } else if (cross) {
    snprintf(d->text, sizeof d->text, mxu_ui_tr("%s%d is taken."), c.target_prefix, c.target_row + 1);
    d->call = MXU_DROP_REFUSED;
  }
}

}  // namespace

// Picks at most one service call for a drop, without making it, and prepares the line for its
// failure. The order matters: the host's direct move comes first, then other people's rows are
// dropped from consideration, then table crossings that would seat the host among the spectators
// are refused, and what remains becomes a request. Each call is chosen only when its has_ flag is
// set, and run_drop relies on that.
MxuDropDecision mxu_net_drop_decide(const MxuDropCase& c) {
  MxuDropDecision d;
  memset(&d, 0, sizeof d);
  if (c.from == c.to || !c.source || !c.target) return d;
  const bool me = c.source->is_you != 0;
  const bool cross = c.source_spectator || c.target_spectator;
  // The host moves other members directly. Its own row is moved directly only across tables and
  // with seat_change_ok; within one table the host goes through decide_request like a guest. A
  // host at P1 dropped on a used P3 therefore asks for a swap instead of forcing it.
  if (c.is_host && c.has_move && (!me || (cross && c.seat_change_ok))) {
    d.call = MXU_DROP_MOVE;
    snprintf(d.text, sizeof d.text, mxu_ui_tr("Could not move %s to %s%d."), c.source->name, c.target_prefix,
             c.target_row + 1);
    return d;
  }
  if (!me) return d;
  if (cross) {
    // Two drops can put the host in the spectator table: the host dragging itself there, or a
    // spectating guest swapping with the host's player seat. Both need seat_change_ok. A host
    // coming back from the spectators to play is not caught here and goes on to the request.
    const bool host_leaves_play = c.is_host && c.target_spectator;
    const bool onto_host = !c.is_host && c.source_spectator && c.target_used && c.target->is_host;
    if ((host_leaves_play || onto_host) && !c.seat_change_ok) {
      d.call = MXU_DROP_REFUSED;
      snprintf(d.text, sizeof d.text, "%s",
               mxu_ui_tr("This room cannot run the match with the host in the spectator table."));
      return d;
    }
  }
  decide_request(c, cross, &d);
  return d;
}

// Needs the same slots as mxu_net_drop_decide, so a handle is live only where some call could
// follow. For a guest with request_seat present, the own row drags and the others do not. For a
// host without move_member, only its own row can drag, and only with a request slot.
bool mxu_net_row_draggable(bool used, bool is_host, bool has_move, bool is_me, bool has_request_seat,
                           bool has_request_swap) {
  return used && ((is_host && has_move) || (is_me && (has_request_seat || has_request_swap)));
}

// The first matching reason wins, so a guest gets the same text on every row, open seats included.
// A null result proves that this machine hosts, the seat is used by someone other than the host,
// and kick_member exists; kick_cell calls the slot on that basis. The strings are returned in
// English and translated when drawn.
const char* mxu_net_kick_block(bool is_host, bool used, bool member_is_host, bool has_kick, bool spectator_table) {
  if (!is_host) return "Only the host can kick";
  if (!used) return spectator_table ? "Open seat" : "Open slot";
  if (member_is_host) return "Cannot kick the host";
  if (!has_kick) return "Kick unavailable";
  return nullptr;
}

// Fills text and colour first, then chooses a tooltip from them. Text stays untranslated because
// the tooltip branches compare it with the English words; the row translates it while drawing. For
// an open seat the member data is not read at all.
void mxu_net_member_status(const MxuLauncherState* st, const MxuLobbyMember& m, bool used, bool spectator_table,
                           MxuMemberStatus* out) {
  out->tooltip[0] = 0;
  if (!used) {
    out->text = "Waiting";
    out->color = 12;
    return;
  }
  // The order sets the priority. The host shows "Host" in either table, whatever its ready flag
  // says, and missing mods come before missing files: a member lacking one mod and two files reads
  // "Needs mods".
  if (m.is_host) {
    out->text = "Host";
    out->color = 13;
  } else if (spectator_table) {
    out->text = "Watching";
    out->color = 12;
  } else if (m.uses_mods && m.missing_mods >= 1) {
    out->text = "Needs mods";
    out->color = 14;
  } else if (m.uses_mods && m.missing_files >= 1) {
    out->text = "Needs files";
    out->color = 14;
  } else {
    out->text = m.ready ? "Connected" : "Not ready";
    out->color = m.ready ? 13 : 14;
  }
  // The table is tested before the text, so a host in the spectator table gets this tooltip as
  // well. The two comparisons below must follow any change to the wording set above. "Host",
  // "Connected" and "Needs mods" reach the last branch, which gives the BIOS line only when
  // bios_known is set.
  if (spectator_table) {
    snprintf(out->tooltip, sizeof out->tooltip, "%s",
             mxu_ui_tr("Runs the match in sync. Its controllers do not reach the game."));
  } else if (!strcmp(out->text, "Not ready")) {
    snprintf(out->tooltip, sizeof out->tooltip, "%s", mxu_ui_tr("Has not selected their copy of the game yet."));
  } else if (!strcmp(out->text, "Needs files")) {
    char files[256];
    mxu_net_needed_files_text(st, m.needed_files, files, sizeof files);
    snprintf(out->tooltip, sizeof out->tooltip, mxu_ui_tr("Has to select: %s"), files);
  } else if (m.bios_known) {
    snprintf(out->tooltip, sizeof out->tooltip, "BIOS: %s%s", m.uses_openbios ? "OpenBIOS" : "SCPH-1001",
             m.has_scph_dump ? "" : mxu_ui_tr(" (no SCPH dump)"));
  }
}

// A negative latency counts as unknown, while 0 is a real value and prints "0 ms". The three bytes
// in the other branch are the UTF-8 form of the dash.
void mxu_net_latency_text(const MxuLobbyMember& m, bool used, char* out, size_t size) {
  if (used && !m.is_you && m.latency_ms >= 0)
    snprintf(out, size, "%d ms", m.latency_ms);
  else
    snprintf(out, size, "%s", "\xE2\x80\x94");
}

// Works out the look, the press and the tooltip from the member's flags and the host's share
// setting, without touching the service. The press is only described here; mxu_net_memcard_offer
// carries it out.
void mxu_net_memcard_view(const MxuLobbyMember& m, bool is_host, bool share, MxuMemcardView* out) {
  memset(out, 0, sizeof *out);
  const bool me = m.is_you != 0, capable = m.memcard_capable != 0, has = m.has_memcard != 0;
  const bool offered = m.memcard_offered != 0;
  // The card is in the match only when all four agree: the launcher can bring it, there is a card,
  // the host shares and the owner offers. With share off, a card that is offered is not in use,
  // yet the icon stays lit.
  out->in_use = capable && has && share && offered;
  // An owner with a card can change the offer even while sharing is off. The host can press on
  // someone else's row to turn off a card in use or to turn sharing back on; with sharing on and
  // no offer there is nothing for the host to press.
  out->clickable = (me && capable && has) || (is_host && (out->in_use || !share));
  out->lit = (capable && has) || (capable && !share);
  if (out->clickable) {
    // The owner's case comes first, so a press on one's own row changes the offer and never the
    // share. For the host on a guest's row, a card in use gives share 0. Otherwise the row is
    // clickable only because share is off, and the value is 1.
    if (me) {
      out->press = MXU_MEMCARD_OFFER;
      out->press_value = offered ? 0 : 1;
    } else {
      out->press = MXU_MEMCARD_SHARE;
      out->press_value = out->in_use ? 0 : 1;
    }
  }
  char name[64];
  // Tooltips use the name after mxu_net_plain, cut to fit 64 bytes, not the raw member name.
  mxu_net_plain(m.name, name, sizeof name);
  char* tip = out->tooltip;
  const size_t n = sizeof out->tooltip;
  // The branches go from the card being in use through the reasons it is not, in order: launcher,
  // host setting, no card. The last two are reached only with a capable launcher, a card and
  // sharing on, so what is missing there is the owner's offer.
  if (out->in_use) {
    snprintf(tip, n,
             mxu_ui_tr("P2's memory card is in: %s brings their slot-1 card and it becomes\nslot 2 for everyone this "
                       "match. The host's slot-2 card is not used.%s"),
             name, out->clickable ? mxu_ui_tr("\nClick to turn it off.") : "");
  } else if (!capable) {
    snprintf(tip, n, mxu_ui_tr("%s's launcher cannot bring a memory card (older build)."), name);
  } else if (!share) {
    snprintf(tip, n,
             mxu_ui_tr("Guest memory cards are turned off by the host \xE2\x80\x94 the match uses the\nhost's slot "
                       "choices only.%s"),
             is_host ? mxu_ui_tr("\nClick to allow P2's card.") : "");
  } else if (!has) {
    if (me)
      snprintf(tip, n, "%s",
               mxu_ui_tr("No memory card enabled in your slot 1. Enable one on the\ndashboard to bring it to the match."));
    else
      snprintf(tip, n, mxu_ui_tr("%s has no slot-1 memory card to bring."), name);
  } else if (me) {
    snprintf(tip, n, "%s",
             mxu_ui_tr("Bring your memory card: your slot-1 card becomes slot 2 for\neveryone this match (needed for "
                       "games like Yu-Gi-Oh! where each\nplayer duels from their own card). Click to turn it on."));
  } else {
    snprintf(tip, n, mxu_ui_tr("%s has a memory card but has not offered it. Only %s can turn\nthat on."), name, name);
  }
}

// ---- the players panel ----------------------------------------------------------------------

namespace {

// A wrap position of 0 wraps at the edge of the content region. The text is drawn unformatted
// because callers pass member names and status text, where a percent sign must not act as a
// conversion.
void muted_wrapped(const MxuTheme* t, int slot, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, mxu_net_color(t, slot));
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

// Names the BIOS of the session from the host's choice and every seated player's dump. Only player
// seats are scanned, so no note appears while the host sits among the spectators.
void bios_note(const MxuTheme* t, const MxuRoomView* v) {
  const MxuLobbyMember* host = nullptr;
  bool all_dump = true;
  for (int s = 0; s < v->player_seats; s++) {
    if (!v->seat_used[s]) continue;
    const MxuLobbyMember& m = v->seats[s];
    if (m.is_host) host = &m;
    // One used seat with an unknown BIOS or no dump clears the flag for good. With the host on
    // SCPH and P2 unknown, the last text is shown, in slot 14.
    all_dump &= m.bios_known && m.has_scph_dump;
  }
  if (!host) return;
  const char* kNote = "\nNote: Save states are not cross compatible with SCPH1001 and OpenBIOS sessions";
  char text[320];
  // A host whose BIOS is not known is treated like one that chose OpenBIOS. This is tested before
  // all_dump, so the dumps matter only when the host is known to use SCPH.
  if (!host->bios_known || host->uses_openbios) {
    snprintf(text, sizeof text, "%s%s", mxu_ui_tr("Host has selected OpenBIOS for this session."), kNote);
    muted_wrapped(t, 13, text);
  } else if (all_dump) {
    snprintf(text, sizeof text, "%s%s",
             mxu_ui_tr("All users agree on proprietary BIOS SCPH1001.bin for this session."), kNote);
    muted_wrapped(t, 13, text);
  } else {
    snprintf(text, sizeof text, "%s%s",
             mxu_ui_tr("1 or more users lacks proprietary BIOS, using OpenBIOS for this session instead."), kNote);
    muted_wrapped(t, 14, text);
  }
}

// Shows how this machine's own swap request stands: 1 is waiting, -1 is declined and stays until
// OK is pressed, and 2 is cleared at once without a message. Other values draw nothing.
void own_swap_state(const MxuTheme* t, MxuNetService* ns) {
  if (!ns->swap_request_state) return;
  const int s = ns->swap_request_state(ns->user_data);
  if (s == 1) {
    ImGui::TextColored(mxu_net_color(t, 12), "%s",
                       mxu_ui_tr("Waiting for the other player to accept the seat swap\xE2\x80\xA6"));
  } else if (s == -1) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(mxu_net_color(t, 14), "%s", mxu_ui_tr("That player kept their seat."));
    ImGui::SameLine();
    if (ImGui::SmallButton("OK##swapres") && ns->clear_swap_state) ns->clear_swap_state(ns->user_data);
  } else if (s == 2 && ns->clear_swap_state) {
    ns->clear_swap_state(ns->user_data);
  }
}

}  // namespace

// Draws the panel from top to bottom for one frame. The view supplies the seats, and the service
// is asked only for what the view lacks, such as card sharing and the swap state. The seat tables
// built here point into the view and must not outlive the call.
void mxu_net_players_panel(MxuLauncherState* st, const MxuTheme* t, MxuNetService* ns, const MxuRoomView* v) {
  void* ud = ns->user_data;
  const bool psx = mxu_net_console_is_psx(st);
  const bool host = v->is_host != 0;
  ImGui::TextColored(mxu_net_color(t, 10), "%s", mxu_ui_tr("PLAYERS"));
  ImGui::SameLine();
  ImGui::TextColored(mxu_net_color(t, 12), mxu_ui_tr("  %d / %d seated"), v->seated, v->player_seats);
  if (st->status_line[0]) {
    // It may carry a service's text.
    char line[sizeof st->status_line];
    mxu_net_plain(st->status_line, line, sizeof line);
    muted_wrapped(t, 14, line);
  }
  ImGui::Spacing();

  // Both tables are handed to every mxu_net_seat_table call, even though each call draws only one,
  // because a drop has to find a source row that may lie in the other table. Index 1 is valid only
  // when there are spectator seats.
  MxuSeatTable tables[2] = {{v->seats, v->seat_used, v->player_seats, 0, false, "P"}, {}};
  int count = 1;
  if (v->spectator_seats > 0)
    tables[count++] = {v->spectators, v->spectator_used, v->spectator_seats, v->first_spectator_seat, true, "S"};

  // The two consoles are row ranges of the same player table, 0 to 1 and 2 to 3, so labels run on
  // to P3 and P4 and a drag between consoles counts as a move within one table. With three player
  // seats, console B draws only P3.
  if (v->link_layout) {
    ImGui::TextColored(mxu_net_color(t, 7), "%s", mxu_ui_tr("PSX-Link lobby"));
    ImGui::SameLine(0, 0);
    ImGui::TextColored(mxu_net_color(t, 12), "%s", mxu_ui_tr(" \xE2\x80\x94 two linked consoles, 2 players each"));
    mxu_net_seat_table(st, t, ns, tables, count, "lobby_players_a",
                       mxu_ui_tr("Console A \xE2\x80\x94 Players 1 & 2"), 0, 0, 2, host);
    ImGui::Spacing();
    mxu_net_seat_table(st, t, ns, tables, count, "lobby_players_b",
                       mxu_ui_tr("Console B \xE2\x80\x94 Players 3 & 4"), 0, 2, std::min(v->player_seats, 4), host);
    if (!v->seat_used[2] && !v->seat_used[3])
      muted_wrapped(t, 12,
                    mxu_ui_tr("Console B is empty \xE2\x80\x94 the match will start as a standard 2-player race."));
  } else {
    mxu_net_seat_table(st, t, ns, tables, count, "lobby_players",
                       v->spectator_seats > 0 ? mxu_ui_tr("Players") : nullptr, 0, 0, v->player_seats, host);
  }

  if (psx && v->seat_used[1] && ns->set_memcard_offer) {
    const MxuLobbyMember& p2 = v->seats[1];
    // Without a memcard_share slot, sharing counts as on. The condition below matches in_use in
    // mxu_net_memcard_view, so this note and the filled icon appear together.
    const bool share = !ns->memcard_share || ns->memcard_share(ud) != 0;
    if (p2.memcard_capable && p2.has_memcard && p2.memcard_offered && share) {
      char name[64], text[256];
      mxu_net_plain(p2.name, name, sizeof name);
      snprintf(text, sizeof text,
               mxu_ui_tr("P2 (%s) brings their memory card \xE2\x80\x94 it is slot 2 for everyone this match."), name);
      muted_wrapped(t, 12, text);
    }
  }

  if (v->spectator_seats > 0) {
    ImGui::Spacing();
    mxu_net_seat_table(st, t, ns, tables, count, "lobby_spectators", mxu_ui_tr("Spectators"), 1, 0,
                       v->spectator_seats, host);
    for (int s = 0; s < v->spectator_seats; s++) {
      if (!v->spectator_used[s] || !v->spectators[s].is_host) continue;
      muted_wrapped(t, 12,
                    host ? mxu_ui_tr("You are hosting from the spectator table: you keep save states and the host "
                                     "controls; your controller is not in the game.")
                         : mxu_ui_tr("The host is spectating and still runs the match."));
      // A single host row is enough for the note, so the scan ends here.
      break;
    }
  }

  if (psx) bios_note(t, v);
  own_swap_state(t, ns);
  // swap_decline_until is compared with ImGui's clock, so both are in seconds on that clock.
  // Adding 1 after the cast keeps the countdown from showing 0: 4.3 s left reads 5 and 0.2 s reads
  // 1.
  const double left = g_mxu_net_locals.swap_decline_until - ImGui::GetTime();
  if (left > 0)
    ImGui::TextColored(mxu_net_color(t, 12), mxu_ui_tr("Declining seat requests for another %d s."), (int)left + 1);
  if (host && (ns->move_member || ns->kick_member)) {
    ImGui::Spacing();
    muted_wrapped(t, 12,
                  v->spectator_seats > 0
                      ? mxu_ui_tr("Drag a row to move a player; drag between the tables to move somebody in or out "
                                  "of play.")
                      : mxu_ui_tr("Drag a row to move a player to another seat."));
  }
}

// ---- the seat table --------------------------------------------------------------------------

void mxu_net_seat_table(MxuLauncherState* st, const MxuTheme* t, MxuNetService* ns, const MxuSeatTable* tables,
                        int32_t table_count, const char* id, const char* title, int32_t table_index,
                        int32_t first_row, int32_t end_row, bool is_host) {
  if (table_index < 0 || table_index >= table_count) return;
  const MxuSeatTable& table = tables[table_index];
  if (title) ImGui::TextColored(mxu_net_color(t, 12), "%s", title);
  const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_SizingStretchProp;
  // EndTable may be called only after BeginTable returned true, hence the early return. The six
  // columns set up below must match the indices 0 to 5 used in mxu_net_member_row.
  if (!ImGui::BeginTable(id, 6, flags)) return;
  ImGui::TableSetupColumn("##move", ImGuiTableColumnFlags_WidthFixed, 32);
  ImGui::TableSetupColumn(mxu_ui_tr("Slot"), ImGuiTableColumnFlags_WidthFixed, 40);
  ImGui::TableSetupColumn(mxu_ui_tr(table.is_spectator ? "Spectator" : "Player"), ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableSetupColumn(mxu_ui_tr("Status"), ImGuiTableColumnFlags_WidthFixed, 100);
  ImGui::TableSetupColumn(mxu_ui_tr("Latency"), ImGuiTableColumnFlags_WidthFixed, 72);
  ImGui::TableSetupColumn(mxu_ui_tr("Kick"), ImGuiTableColumnFlags_WidthFixed, 56);
  ImGui::TableHeadersRow();
  const float text_h = ImGui::GetTextLineHeight();
  // The range is clamped to the table's count, which keeps reads inside the members and used
  // arrays even if a caller asks for more rows.
  for (int r = std::max(0, first_row); r < std::min(end_row, table.count); r++)
    mxu_net_member_row(st, t, ns, &table, r, tables, table_count, is_host, text_h);
  ImGui::EndTable();
}

// ---- the member row ------------------------------------------------------------------------------

namespace {

const float kRowH = 42;
// The drag source and the drop target must use the same type string, or ImGui will not deliver the
// payload.
const char kPayload[] = "NETPLAY_MEMBER_SLOT";
const char kBoot[] = "\xF0\x9F\xA5\xBE";  // U+1F97E, through the emoji font's private-use mapping

// The table and row of a seat number among the drawn tables.
bool find_seat(const MxuSeatTable* tables, int count, int seat, const MxuSeatTable** table, int* row) {
  for (int i = 0; i < count; i++) {
    const int r = seat - tables[i].first_seat;
    if (r >= 0 && r < tables[i].count) {
      *table = &tables[i];
      *row = r;
      return true;
    }
  }
  return false;
}

// Makes the chosen call. The slots are used without a null check because mxu_net_drop_decide picks
// a call only when its slot is present. A result of 0 means success and leaves the status line
// alone; any other result, or a refusal, shows the prepared text.
void run_drop(MxuLauncherState* st, MxuNetService* ns, const MxuDropDecision& d, int from, int to) {
  void* ud = ns->user_data;
  switch (d.call) {
    case MXU_DROP_NOTHING: return;
    case MXU_DROP_REFUSED: break;
    case MXU_DROP_MOVE:
      if (ns->move_member(ud, from, to) == 0) return;
      break;
    case MXU_DROP_REQUEST_SEAT:
      if (ns->request_seat(ud, to) == 0) return;
      break;
    case MXU_DROP_REQUEST_SWAP:
      if (ns->request_seat_swap(ud, to) == 0) return;
      break;
  }
  // The text goes in as an argument, not as the format, since it can contain a member's name with
  // a percent sign.
  mxu_net_status(st, "%s", d.text);
}

// Attaches to the last item drawn, so it must be called right after the row's selectable. Ending
// the target is allowed only when beginning it succeeded.
void drop_target(MxuLauncherState* st, MxuNetService* ns, const MxuSeatTable* table, int row,
                 const MxuSeatTable* tables, int count, bool is_host) {
  if (!ImGui::BeginDragDropTarget()) return;
  const ImGuiPayload* p = ImGui::AcceptDragDropPayload(kPayload);
  // The size is checked before the seat number is copied out, and the copy avoids assuming that
  // the payload is aligned for an int32_t.
  if (p && p->DataSize == (int)sizeof(int32_t)) {
    int32_t from;
    memcpy(&from, p->Data, sizeof from);
    const int to = table->first_seat + row;
    const MxuSeatTable* src = nullptr;
    int src_row = 0;
    // A drop onto the same seat, or from a seat number that no drawn table holds, is ignored. The
    // source is looked up again now, so the decision uses this frame's member data and not that of
    // the moment the drag began.
    if (from != to && find_seat(tables, count, from, &src, &src_row)) {
      MxuDropCase c;
      memset(&c, 0, sizeof c);
      c.source = &src->members[src_row];
      c.source_used = src->used[src_row] != 0;
      c.source_spectator = src->is_spectator;
      c.target = &table->members[row];
      c.target_used = table->used[row] != 0;
      c.target_spectator = table->is_spectator;
      c.target_prefix = table->prefix;
      c.target_row = row;
      c.from = from;
      c.to = to;
      c.is_host = is_host;
      c.has_move = ns->move_member != nullptr;
      c.has_request_seat = ns->request_seat != nullptr;
      c.has_request_swap = ns->request_seat_swap != nullptr;
      // A missing slot counts as no, so drops that would move the host to the spectators are then
      // refused.
      c.seat_change_ok = ns->seat_change_allowed && ns->seat_change_allowed(ns->user_data) != 0;
      run_drop(st, ns, mxu_net_drop_decide(c), from, to);
    }
  }
  ImGui::EndDragDropTarget();
}

// The invisible button gives ImGui an item to drag from, and the three bars are painted over it. A
// row that cannot be dragged still gets its bars, in slot 6, so the column keeps its shape.
void drag_handle(const MxuTheme* t, MxuNetService* ns, const MxuSeatTable* table, int row, bool is_host) {
  const MxuLobbyMember& m = table->members[row];
  const bool used = table->used[row] != 0;
  ImGui::InvisibleButton("##member_drag_handle", ImVec2(28, kRowH));
  const bool draggable = mxu_net_row_draggable(used, is_host, ns->move_member != nullptr, m.is_you != 0,
                                               ns->request_seat != nullptr, ns->request_seat_swap != nullptr);
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  const float cx = (a.x + b.x) / 2, cy = (a.y + b.y) / 2;
  const ImU32 col = mxu_ui_color(&t->colors[draggable ? 12 : 6].r);
  ImDrawList* list = ImGui::GetWindowDrawList();
  for (int i = -1; i <= 1; i++) list->AddLine(ImVec2(cx - 7, cy + 4.0f * i), ImVec2(cx + 7, cy + 4.0f * i), col, 1.5f);
  if (!draggable) return;
  if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_None)) {
    const int32_t seat = table->first_seat + row;
    // Only the seat number travels, and ImGui copies it, so the local variable may go out of scope
    // while the drag goes on.
    ImGui::SetDragDropPayload(kPayload, &seat, sizeof seat);
    char name[64];
    mxu_net_plain(m.name, name, sizeof name);
    ImGui::Text("%s%d", table->prefix, row + 1);
    ImGui::SameLine(0, 28);
    ImGui::TextUnformatted(name);
    ImGui::SameLine(0, 28);
    const char* status = m.is_host ? "Host" : table->is_spectator ? "Watching" : "Connected";
    ImGui::TextColored(mxu_net_color(t, 13), "%s", mxu_ui_tr(status));
    ImGui::EndDragDropSource();
  }
}

// Draws either the working button or a framed box of the same 34 by 34 size that explains why
// there is none.
void kick_cell(const MxuTheme* t, MxuNetService* ns, const MxuSeatTable* table, int row, bool is_host, float row_y) {
  const MxuLobbyMember& m = table->members[row];
  const bool used = table->used[row] != 0;
  const char* block = mxu_net_kick_block(is_host, used, m.is_host != 0, ns->kick_member != nullptr, table->is_spectator);
  char boot[16];
  mxu_emoji_to_pua(kBoot, boot, sizeof boot);
  const float cell = ImGui::GetContentRegionAvail().x;
  // Centres the box in the cell: with 56 px available it moves 11 px right, and in a 42 px row it
  // sits 4 px below row_y. The max keeps a cell narrower than 34 px from shifting it left.
  ImGui::SetCursorPos(ImVec2(ImGui::GetCursorPosX() + std::max(0.0f, (cell - 34) / 2), row_y + (kRowH - 34) / 2));
  if (!block) {
    char label[32];
    snprintf(label, sizeof label, "%s##kick", boot);
    if (ImGui::Button(label, ImVec2(34, 34))) ns->kick_member(ns->user_data, table->first_seat + row);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", mxu_ui_tr("Kick player"));
    return;
  }
  const ImVec2 a = ImGui::GetCursorScreenPos(), b(a.x + 34, a.y + 34);
  // The dummy reserves the space the button would take and gives the hover test below an item to
  // refer to.
  ImGui::Dummy(ImVec2(34, 34));
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRect(a, b, mxu_ui_color(&t->colors[6].r), ImGui::GetStyle().FrameRounding, ImDrawFlags_None, 1.0f);
  const ImVec2 size = ImGui::CalcTextSize(boot);
  list->AddText(ImVec2(a.x + (34 - size.x) / 2, a.y + (34 - size.y) / 2), ImGui::GetColorU32(ImGuiCol_TextDisabled),
                boot);
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", mxu_ui_tr(block));
}

}  // namespace

// Draws one seat across the six columns. Order matters in the first cell: the full-width
// selectable comes first as the drop area, its drop target next, and the handle on top of it.
void mxu_net_member_row(MxuLauncherState* st, const MxuTheme* t, MxuNetService* ns, const MxuSeatTable* table,
                        int32_t row, const MxuSeatTable* tables, int32_t table_count, bool is_host, float text_h) {
  const MxuLobbyMember& m = table->members[row];
  const bool used = table->used[row] != 0;
  const int seat = table->first_seat + row;
  MxuMemberStatus status;
  mxu_net_member_status(st, m, used, table->is_spectator, &status);
  // The labels inside are the same for each row, so the seat number keeps their ImGui ids apart.
  ImGui::PushID(seat);
  ImGui::TableNextRow(ImGuiTableRowFlags_None, kRowH);
  ImGui::TableSetColumnIndex(0);
  const float row_y = ImGui::GetCursorPosY();
  // Each cell sets its own cursor height, so text lines up in the middle of the row: an 18 px line
  // in a 42 px row starts 12 px down.
  const float text_y = row_y + (kRowH - text_h) / 2;
  // Spanning all columns makes the whole row accept a drop. Allowing overlap lets the handle, the
  // memory-card icon and the kick button drawn later still receive the mouse.
  ImGui::Selectable("##member_row_drop", false, ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowItemOverlap,
                    ImVec2(0, kRowH));
  drop_target(st, ns, table, row, tables, table_count, is_host);
  // The selectable has moved the cursor below the row; putting it back lets the handle sit inside
  // the same row.
  ImGui::SetCursorPosY(row_y);
  drag_handle(t, ns, table, row, is_host);

  ImGui::TableSetColumnIndex(1);
  ImGui::SetCursorPosY(text_y);
  ImGui::Text("%s%d", table->prefix, row + 1);

  ImGui::TableSetColumnIndex(2);
  ImGui::SetCursorPosY(text_y);
  if (used) {
    char name[64];
    mxu_net_plain(m.name, name, sizeof name);
    if (m.flag[0]) {
      mxu_emoji_button(t, m.flag);
      ImGui::SameLine();
    }
    ImGui::TextUnformatted(name);
    if (!m.is_you) mxu_net_player_menu(st, t, m.account_id, m.name, nullptr);
    // Row 1 of the player table is P2, the only seat that gets the memory-card icon, and only on
    // psx with an offer slot.
    if (!table->is_spectator && row == 1 && mxu_net_console_is_psx(st) && ns->set_memcard_offer)
      mxu_net_memcard_offer(st, t, ns, m, is_host);
  } else {
    ImGui::TextColored(mxu_net_color(t, 12), "%s", mxu_ui_tr(table->is_spectator ? "Open seat" : "Open slot"));
  }

  ImGui::TableSetColumnIndex(3);
  ImGui::SetCursorPosY(text_y);
  ImGui::TextColored(mxu_net_color(t, status.color), "%s", mxu_ui_tr(status.text));
  // The hover test refers to the status text just drawn, so nothing may be drawn in between. The
  // tooltip is unformatted because it can include the names of needed files.
  if (status.tooltip[0] && ImGui::IsItemHovered()) {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30);
    ImGui::TextUnformatted(status.tooltip);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }

  ImGui::TableSetColumnIndex(4);
  ImGui::SetCursorPosY(text_y);
  char latency[32];
  mxu_net_latency_text(m, used, latency, sizeof latency);
  // Repeats the condition of mxu_net_latency_text so that a real value gets the normal text colour
  // and the dash slot 12. The two must change together.
  if (used && !m.is_you && m.latency_ms >= 0)
    ImGui::TextUnformatted(latency);
  else
    ImGui::TextColored(mxu_net_color(t, 12), "%s", latency);

  ImGui::TableSetColumnIndex(5);
  kick_cell(t, ns, table, row, is_host, row_y);
  ImGui::PopID();
}

// ---- the memory-card icon ---------------------------------------------------------------------------

void mxu_net_memcard_offer(MxuLauncherState* st, const MxuTheme* t, MxuNetService* ns, const MxuLobbyMember& m,
                           bool is_host) {
  const bool share = !ns->memcard_share || ns->memcard_share(ns->user_data) != 0;
  // This is about this machine's own card, not the member's flag. It is sent with an offer, which
  // arises only on this machine's own row.
  const bool has_card = mxu_net_console_is_psx(st) ? mxu_net_has_card(st) : true;
  MxuMemcardView look;
  mxu_net_memcard_view(m, is_host, share, &look);
  ImGui::SameLine(0, 10);
  const float line_y = ImGui::GetCursorPosY();
  // Centres the 18 px icon on the text line; a 14 px line moves it up by 2 px.
  ImGui::SetCursorPosY(line_y + (ImGui::GetTextLineHeight() - 18) / 2);
  const bool pressed = ImGui::InvisibleButton("##p2_memcard", ImVec2(26, 18));
  const bool hovered = ImGui::IsItemHovered();
  if (hovered && look.clickable) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  const float h = b.y - a.y, w = b.x - a.x;
  // A card in use takes slot 7 whether hovered or not. A lit icon brightens to slot 11 only when a
  // press would do something, and the rest stay in slot 6.
  int slot = 6;
  if (look.in_use)
    slot = 7;
  else if (look.lit)
    slot = hovered && look.clickable ? 11 : 12;
  const float* c = &t->colors[slot].r;
  ImDrawList* list = ImGui::GetWindowDrawList();
  const float round = 0.18f * h;
  if (look.in_use) list->AddRectFilled(a, b, mxu_ui_color(c, hovered ? 0.55f : 0.35f), round);
  list->AddRect(a, b, mxu_ui_color(c), round, ImDrawFlags_None, 1.5f);
  // The two filled bars are scaled from the icon's size. At 26 by 18 px the upper one runs from 3
  // to about 6.8 px below the top, and the lower one ends about 9.4 px from the left edge.
  list->AddRectFilled(ImVec2(a.x + 3, a.y + 3), ImVec2(b.x - 3, a.y + h * 0.38f), mxu_ui_color(c));
  list->AddRectFilled(ImVec2(a.x + 3, b.y - h * 0.38f), ImVec2(a.x + w * 0.36f, b.y - 3), mxu_ui_color(c));
  if (hovered) {
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(look.tooltip);
    ImGui::EndTooltip();
  }
  // The invisible button reports presses in every state, so those on an icon that is not clickable
  // are dropped here. Each slot is checked again before its call because memcard_view knows
  // nothing of the service.
  if (!pressed || !look.clickable) return;
  if (look.press == MXU_MEMCARD_OFFER && ns->set_memcard_offer)
    ns->set_memcard_offer(ns->user_data, has_card ? 1 : 0, look.press_value);
  else if (look.press == MXU_MEMCARD_SHARE && ns->set_memcard_share)
    ns->set_memcard_share(ns->user_data, look.press_value);
}

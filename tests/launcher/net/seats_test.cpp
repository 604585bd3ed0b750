// Seat tables and member rows: the drop decision, the drag handle, kicks,
// statuses, latencies and P2's memory card as tables of cases, and one real
// headless drag of a row onto another.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/net/mxu_net_room.h"
#include "launcher/net/mxu_net_seats.h"
#include "tests/launcher/net/room_fixture.h"

namespace {

using mxutest::member;

// Everything not passed in is 0. An empty name stands for a free seat: the drop table takes a seat
// as used only if its name has a first letter.
MxuLobbyMember person(const char* name, int you = 0, int host = 0) {
  MxuLobbyMember m;
  memset(&m, 0, sizeof m);
  snprintf(m.name, sizeof m.name, "%s", name);
  m.is_you = you;
  m.is_host = host;
  return m;
}

// ---- the drop decision ----------------------------------------------------------------------

struct DropRow {
  const char* what;
  MxuLobbyMember source;
  bool source_spectator;
  MxuLobbyMember target;
  bool target_spectator;
  // Seat numbers of the whole room: players count from 0 and spectators from 4, so 4 is S1 and 5
  // is S2.
  int from, to;
  // The has_ flags say which service slots exist. seat_ok matters only where the drop would put
  // the host among the spectators; the other rows go through with it false.
  bool is_host, has_move, has_seat, has_swap, seat_ok;
  MxuDropCall want;
  // With a call, the message for when that call fails; with MXU_DROP_REFUSED, the reason. It is
  // not compared for MXU_DROP_NOTHING.
  const char* text;
};

// A host with move_member moves other members' rows, onto taken seats too, but asks for a seat
// when its own row stays in play. A guest can act on its own row only: an empty seat is requested,
// and a taken one leads to a swap request.
TEST(SeatDrop, DecisionTable) {
  const MxuLobbyMember host_me = person("Ada", 1, 1), guest_me = person("Ada", 1), berta = person("Berta"),
                       kenji = person("Kenji"), host_peer = person("Hosty", 0, 1), open = person("");
  // A missing swap slot ends in two ways: a playing guest dropped on a taken seat gets no call and
  // no message, while a spectating one is told that P2 is taken.
  const std::vector<DropRow> rows = {
      {"host moves a guest", berta, false, open, false, 1, 2, true, true, true, true, false, MXU_DROP_MOVE,
       "Could not move Berta to P3."},
      {"host moves a guest onto a taken seat", berta, false, kenji, false, 1, 2, true, true, true, true, false,
       MXU_DROP_MOVE, "Could not move Berta to P3."},
      {"host into the spectators, allowed", host_me, false, open, true, 0, 4, true, true, true, true, true,
       MXU_DROP_MOVE, "Could not move Ada to S1."},
      {"host into the spectators, refused", host_me, false, open, true, 0, 4, true, true, true, true, false,
       MXU_DROP_REFUSED, "This room cannot run the match with the host in the spectator table."},
      {"host's own row in play asks for the seat", host_me, false, open, false, 0, 2, true, true, true, true, false,
       MXU_DROP_REQUEST_SEAT, "Could not move to P3 (seat refused by the host)."},
      {"guest onto an empty seat", guest_me, false, open, false, 1, 2, false, true, true, true, false,
       MXU_DROP_REQUEST_SEAT, "Could not move to P3 (seat refused by the host)."},
      {"guest onto a taken seat", guest_me, false, kenji, false, 1, 2, false, true, true, true, false,
       MXU_DROP_REQUEST_SWAP, "Could not ask Kenji to swap seats."},
      {"guest without request_seat", guest_me, false, open, false, 1, 2, false, false, false, true, false,
       MXU_DROP_REFUSED, "Could not move to P3 (seat refused by the host)."},
      {"guest onto a taken seat without request_seat_swap", guest_me, false, kenji, false, 1, 2, false, false, true,
       false, false, MXU_DROP_NOTHING, ""},
      {"a guest cannot move another's row", berta, false, open, false, 1, 2, false, true, true, true, true,
       MXU_DROP_NOTHING, ""},
      {"a host without move_member cannot either", berta, false, open, false, 1, 2, true, false, true, true, true,
       MXU_DROP_NOTHING, ""},
      {"onto itself", guest_me, false, guest_me, false, 1, 1, false, true, true, true, true, MXU_DROP_NOTHING, ""},
      {"spectating guest onto the host, refused", guest_me, true, host_peer, false, 5, 0, false, true, true, true,
       false, MXU_DROP_REFUSED, "This room cannot run the match with the host in the spectator table."},
      {"spectating guest onto the host, allowed", guest_me, true, host_peer, false, 5, 0, false, true, true, true,
       true, MXU_DROP_REQUEST_SWAP, "Could not ask Hosty to swap seats."},
      {"spectating guest onto a taken seat without the swap slot", guest_me, true, kenji, false, 5, 1, false, true,
       true, false, false, MXU_DROP_REFUSED, "P2 is taken."},
      {"guest into an empty spectator seat", guest_me, false, open, true, 1, 4, false, true, true, true, false,
       MXU_DROP_REQUEST_SEAT, "Could not move to S1 (seat refused by the host)."},
  };
  for (const DropRow& r : rows) {
    SCOPED_TRACE(r.what);
    MxuDropCase c;
    memset(&c, 0, sizeof c);
    // The case only points at the members, so the row has to live until the decision is made.
    c.source = &r.source;
    c.source_used = r.source.name[0] != 0;
    c.source_spectator = r.source_spectator;
    c.target = &r.target;
    c.target_used = r.target.name[0] != 0;
    c.target_spectator = r.target_spectator;
    c.target_prefix = r.target_spectator ? "S" : "P";
    // The row inside its own table, from which the label is made: seat 4 is spectator row 0 and
    // reads S1, player seat 2 is row 2 and reads P3.
    c.target_row = r.target_spectator ? r.to - 4 : r.to;
    c.from = r.from;
    c.to = r.to;
    c.is_host = r.is_host;
    c.has_move = r.has_move;
    c.has_request_seat = r.has_seat;
    c.has_request_swap = r.has_swap;
    c.seat_change_ok = r.seat_ok;
    const MxuDropDecision d = mxu_net_drop_decide(c);
    EXPECT_EQ(d.call, r.want);
    if (r.want != MXU_DROP_NOTHING) {
      EXPECT_STREQ(d.text, r.text);
    }
  }
}

TEST(SeatDrop, OnlyOwnRowsOrTheHostsDrag) {
  EXPECT_TRUE(mxu_net_row_draggable(true, true, true, false, false, false));
  EXPECT_FALSE(mxu_net_row_draggable(true, false, true, false, true, true)) << "a guest and another's row";
  // One request slot is enough for a guest's own row. The next call clears that one too, and the
  // row no longer drags.
  EXPECT_TRUE(mxu_net_row_draggable(true, false, false, true, false, true));
  EXPECT_FALSE(mxu_net_row_draggable(true, false, false, true, false, false)) << "no request slot";
  EXPECT_FALSE(mxu_net_row_draggable(false, true, true, false, true, true)) << "a free seat";
}

// ---- kick, status, latency ---------------------------------------------------------------------

TEST(SeatRow, KickStatusAndLatencyTables) {
  struct Kick {
    bool host, used, member_host, slot, spectator;
    // Null means the kick is allowed; otherwise this is the reason it is blocked. For a free seat
    // the spectator flag picks between "Open seat" and "Open slot".
    const char* want;
  } kicks[] = {
      {true, true, false, true, false, nullptr},
      {true, true, true, true, false, "Cannot kick the host"},
      {true, false, false, true, false, "Open slot"},
      {true, false, false, true, true, "Open seat"},
      {false, true, false, true, false, "Only the host can kick"},
      {true, true, false, false, false, "Kick unavailable"},
  };
  for (const Kick& k : kicks) {
    const char* got = mxu_net_kick_block(k.host, k.used, k.member_host, k.slot, k.spectator);
    if (!k.want)
      EXPECT_EQ(got, nullptr);
    else
      EXPECT_STREQ(got, k.want);
  }

  MxuLauncherState* st = new MxuLauncherState;
  // The zeroed state has no mods service, so the tooltip for missing files falls back to feature
  // ids.
  memset(st, 0, sizeof *st);
  struct Status {
    const char* what;
    MxuLobbyMember m;
    bool used, spectator;
    const char* text;
    int color;
    const char* tooltip;
  };
  MxuLobbyMember ready = person("R"), unready = person("U"), needs_mods = person("M"), needs_files = person("F"),
                 bios = person("B"), host = person("H", 0, 1);
  ready.ready = 1;
  needs_mods.uses_mods = needs_mods.missing_mods = 1;
  needs_files.uses_mods = needs_files.missing_files = 1;
  // Ready, and still expected to read "Needs files": missing files outrank the ready flag. In the
  // same way needs_mods is not ready but reads "Needs mods", not "Not ready".
  needs_files.ready = 1;
  // The empty entry and "bad", which has no slash, are dropped, so the tooltip lists "f1, f2".
  snprintf(needs_files.needed_files, sizeof needs_files.needed_files, "p/f1;;bad;p/f2");
  bios.ready = bios.bios_known = bios.uses_openbios = 1;
  // The rows copy the members, so the flags above have to be set before this array is built.
  const Status rows[] = {
      {"free", person(""), false, false, "Waiting", 12, ""},
      {"host", host, true, false, "Host", 13, ""},
      {"spectator", ready, true, true, "Watching", 12, "Runs the match in sync. Its controllers do not reach the game."},
      {"ready", ready, true, false, "Connected", 13, ""},
      {"not ready", unready, true, false, "Not ready", 14, "Has not selected their copy of the game yet."},
      {"needs mods", needs_mods, true, false, "Needs mods", 14, ""},
      {"needs files", needs_files, true, false, "Needs files", 14, "Has to select: f1, f2"},
      {"bios", bios, true, false, "Connected", 13, "BIOS: OpenBIOS (no SCPH dump)"},
  };
  for (const Status& r : rows) {
    SCOPED_TRACE(r.what);
    MxuMemberStatus s;
    mxu_net_member_status(st, r.m, r.used, r.spectator, &s);
    EXPECT_STREQ(s.text, r.text);
    EXPECT_EQ(s.color, r.color);
    EXPECT_STREQ(s.tooltip, r.tooltip);
  }
  delete st;

  char out[32];
  MxuLobbyMember other = person("O");
  other.latency_ms = 35;
  mxu_net_latency_text(other, true, out, sizeof out);
  EXPECT_STREQ(out, "35 ms");
  // A negative latency is no measurement. The three bytes expected below are a dash in UTF-8,
  // which also stands in the own row and in a free seat, where the 0 in latency_ms must not come
  // out as "0 ms".
  other.latency_ms = -1;
  mxu_net_latency_text(other, true, out, sizeof out);
  EXPECT_STREQ(out, "\xE2\x80\x94");
  MxuLobbyMember me = person("Me", 1);
  mxu_net_latency_text(me, true, out, sizeof out);
  EXPECT_STREQ(out, "\xE2\x80\x94") << "the own row";
  other.latency_ms = 0;
  mxu_net_latency_text(other, false, out, sizeof out);
  EXPECT_STREQ(out, "\xE2\x80\x94") << "a free seat";
}

// ---- the memory card ------------------------------------------------------------------------------

TEST(SeatRow, MemoryCardStatesAndPresses) {
  // A card is in use only when it is there, offered and sharing is on. Who may press depends on
  // whose card it is: its owner turns the offer on or off, the host turns sharing on or off, and a
  // guest looking at another's card can do neither. The host has no press for a card that was not
  // offered.
  struct Card {
    const char* what;
    int me, capable, has, offered;
    bool host, share;
    bool in_use, clickable;
    MxuMemcardPress press;
    // The value the press would send, the opposite of the present state: an offered card gives 0,
    // one not yet offered gives 1, and sharing that is off gives 1.
    int value;
    const char* tooltip_start;
  } rows[] = {
      {"in use, host may turn it off", 0, 1, 1, 1, true, true, true, true, MXU_MEMCARD_SHARE, 0,
       "P2's memory card is in: Berta brings"},
      {"in use, seen by a guest", 0, 1, 1, 1, false, true, true, false, MXU_MEMCARD_NO_PRESS, 0,
       "P2's memory card is in: Berta brings"},
      {"my card, not offered", 1, 1, 1, 0, false, true, false, true, MXU_MEMCARD_OFFER, 1, "Bring your memory card"},
      {"my card, offered", 1, 1, 1, 1, false, true, true, true, MXU_MEMCARD_OFFER, 0, "P2's memory card is in"},
      {"my slot is empty", 1, 1, 0, 0, false, true, false, false, MXU_MEMCARD_NO_PRESS, 0,
       "No memory card enabled in your slot 1."},
      {"a guest's card not offered", 0, 1, 1, 0, true, true, false, false, MXU_MEMCARD_NO_PRESS, 0,
       "Berta has a memory card but has not offered it. Only Berta can turn"},
      {"sharing off, host may allow", 0, 1, 1, 1, true, false, false, true, MXU_MEMCARD_SHARE, 1,
       "Guest memory cards are turned off by the host"},
      {"an older launcher", 0, 0, 0, 0, false, true, false, false, MXU_MEMCARD_NO_PRESS, 0,
       "Berta's launcher cannot bring a memory card (older build)."},
  };
  for (const Card& r : rows) {
    SCOPED_TRACE(r.what);
    MxuLobbyMember m = person("Berta", r.me);
    m.memcard_capable = r.capable;
    m.has_memcard = r.has;
    m.memcard_offered = r.offered;
    MxuMemcardView v;
    mxu_net_memcard_view(m, r.host, r.share, &v);
    EXPECT_EQ(v.in_use, r.in_use);
    EXPECT_EQ(v.clickable, r.clickable);
    EXPECT_EQ(v.press, r.press);
    if (r.press != MXU_MEMCARD_NO_PRESS) {
      EXPECT_EQ(v.press_value, r.value);
    }
    // rfind with position 0 can match only at the start, so this compares the beginning of the
    // tooltip and leaves the rest free.
    EXPECT_EQ(std::string(v.tooltip).rfind(r.tooltip_start, 0), 0u) << v.tooltip;
  }
  MxuLobbyMember m = person("Berta");
  m.memcard_capable = m.has_memcard = m.memcard_offered = 1;
  MxuMemcardView v;
  mxu_net_memcard_view(m, true, true, &v);
  EXPECT_NE(std::string(v.tooltip).find("\nClick to turn it off."), std::string::npos);
}

// ---- one real drag ---------------------------------------------------------------------------------

struct SeatDrag : mxutest::RoomFrames {};

// The press, the moves and the release go through ImGui's own input handling, and the drop ends as
// a call on the fake. Kenji already sits in P3; the host's move goes there all the same.
TEST_F(SeatDrag, HostDragsP2OntoP3) {
  room(true, {member("You"), member("Berta"), member("Kenji")}, 0);
  MxuRoomView v;
  // The view is rebuilt in each frame, because the drop changes the fake's seats and the panel is
  // drawn from the view.
  auto draw = [&] {
    mxu_net_room_view_build(st.get(), &table, &v);
    mxu_net_players_panel(st.get(), &theme, &table, &v);
  };
  settle(draw, 3);
  ImGuiWindow* w = ImGui::FindWindowByName("page");
  ASSERT_NE(w, nullptr);
  // ImGui makes a table's id from its name, seeded with the id on top of the window's stack. A
  // PushID or a child window around the panel would change the id, and this lookup would give
  // null.
  ImGuiTable* t = ImGui::TableFindByID(ImHashStr("lobby_players", 0, w->ID));
  ASSERT_NE(t, nullptr);
  // Rows are 42 high plus the cell padding, under the header row.
  const float pitch = 42 + ImGui::GetStyle().CellPadding.y * 2;
  const float header = ImGui::GetTextLineHeight() + ImGui::GetStyle().CellPadding.y * 2;
  const float x = (t->Columns[0].MinX + t->Columns[0].MaxX) / 2;
  const float top = t->OuterRect.Min.y + header;
  // Middles of the second and third rows. With a cell padding of 2 the pitch is 46, so P2 is
  // pressed 69 below the header and released 115 below it. The 200 to the right put the drop away
  // from the column where the drag began.
  const ImVec2 p2(x, top + pitch * 1.5f), p3(x + 200, top + pitch * 2.5f);
  page_frame(draw, p2, false);
  page_frame(draw, p2, true);
  // Past the drag threshold within three frames.
  ASSERT_GT(p3.y - p2.y, ImGui::GetIO().MouseDragThreshold * 3);
  // The way is covered in thirds, each longer than the drag threshold, as the check above makes
  // sure.
  for (int i = 1; i <= 3; i++) page_frame(draw, ImVec2(p2.x + (p3.x - p2.x) * i / 3, p2.y + (p3.y - p2.y) * i / 3), true);
  // ImGui delivers a drop only if the target already accepted the payload in an earlier frame, so
  // the button stays down for a frame over P3 before the release.
  page_frame(draw, p3, true);
  page_frame(draw, p3, false);
  page_frame(draw, p3, false);
  // Seats count from 0 in the call: P2 is 1 and P3 is 2.
  EXPECT_EQ(fake.order({"move_member"}), "move_member(1,2)");
  EXPECT_EQ(fake.seats[2].name, "Berta");
  EXPECT_TRUE(shows("Drag a row to move a player to another seat."));
}

}  // namespace

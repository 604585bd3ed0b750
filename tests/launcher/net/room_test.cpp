// The lobby room: the room view as a pure function of the service's answers,
// the files a room's mods need, PLAY's disabled reasons, Leave Lobby, the
// 30 s decline of swap requests, and what a frame of a full room costs.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <ctime>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/mxu_shell.h"
#include "launcher/net/mxu_net_room.h"
#include "tests/launcher/net/room_fixture.h"
#include "tests/support/fake_mods.h"

namespace {

using mxutest::member;

// ---- the view, one table --------------------------------------------------------------------

struct Seat {
  int seat;
  int spectator;
};
// One row of the table: what the service and the stored state answer, then what the built view has
// to hold. The rows fill it by position, so a new field must go in at the same place in every row.
struct ViewCase {
  const char* what;
  // room_max and max_for are answered by the service; stored and player_count sit in the launcher
  // state. A max_for of 0 leaves the max_players_for slot null instead of answering 0.
  int room_max, stored, max_for, player_count;
  int has_spectators, capacity, first_spectator, kind, supported;
  std::vector<Seat> members;
  int want_players, want_spectators, want_seated, want_spectators_used;
  bool want_link;
};

// A service that answers only what the view reads, from one case.
struct ViewService {
  const ViewCase* c;
  // The lambdas in the slots capture nothing and find the case through user_data, which table()
  // sets to this object. The object therefore has to stay in place while its table is in use.
  static const ViewCase& C(void* ud) { return *static_cast<ViewService*>(ud)->c; }
  MxuNetService table() {
    MxuNetService t;
    // Slots not assigned below stay null, so the view has to be built without them.
    memset(&t, 0, sizeof t);
    t.user_data = this;
    t.member_count = [](void* ud) { return (int)C(ud).members.size(); };
    t.get_member = [](void* ud, int i, MxuLobbyMember* out) {
      const Seat& s = C(ud).members[i];
      out->seat = s.seat;
      out->is_spectator = s.spectator;
      snprintf(out->name, sizeof out->name, "M%d", s.seat);
      out->ready = 1;
      return 1;
    };
    t.room_max_players = [](void* ud) { return C(ud).room_max; };
    if (c->max_for) t.max_players_for = [](void* ud, int) { return C(ud).max_for; };
    t.room_has_spectators = [](void* ud) { return C(ud).has_spectators; };
    t.spectator_capacity = [](void* ud) { return C(ud).capacity; };
    t.first_spectator_seat = [](void* ud, int) { return C(ud).first_spectator; };
    t.get_lobby_kind = [](void* ud) { return C(ud).kind; };
    t.lobby_kind_supported = [](void* ud) { return C(ud).supported; };
    return t;
  }
};

// The player table takes the first usable size of four. The last of them, the player count, is
// raised to at least 2, and the result is capped at 8. With room_max 1, stored 0 and max_for 5,
// the room's 1 is no size, nothing is stored, and the rule gives 5 rows.
TEST(RoomView, BuiltFromTheServicesAnswers) {
  // In the case with capacity 6 the spectator table is cut to four seats, which start at
  // first_spectator 2 and so are 2 to 5. The members in 2 and 5 count as used, the one in 6 lies
  // past the end, and want_spectators_used is 2.
  const std::vector<ViewCase> cases = {
      {"seat 9 is dropped", 4, 0, 0, 2, 0, 0, 0, 0, 0, {{0, 0}, {9, 0}, {-1, 0}}, 4, 0, 1, 0, false},
      {"room_max_players 1 takes the stored size", 1, 3, 0, 2, 0, 0, 0, 0, 0, {{0, 0}}, 3, 0, 1, 0, false},
      {"then the rule's max_players_for", 1, 0, 5, 2, 0, 0, 0, 0, 0, {{0, 0}}, 5, 0, 1, 0, false},
      {"then the player count, never below 2", 1, 0, 0, 1, 0, 0, 0, 0, 0, {{0, 0}}, 2, 0, 1, 0, false},
      {"a stored size above 8 gives 8", 0, 12, 0, 2, 0, 0, 0, 0, 0, {{7, 0}}, 8, 0, 1, 0, false},
      {"a room of 12 gives 8 rows", 12, 0, 0, 2, 0, 0, 0, 0, 0, {}, 8, 0, 0, 0, false},
      {"a four-seat room with link support links", 4, 0, 0, 2, 0, 0, 0, 0, 1, {}, 4, 0, 0, 0, true},
      {"capacity 6 gives 4 spectator seats", 2, 0, 0, 2, 1, 6, 2, 0, 0, {{0, 0}, {2, 1}, {5, 1}, {6, 1}}, 2, 4, 1, 2,
       false},
      {"a first spectator seat of 0 hides them", 2, 0, 0, 2, 1, 4, 0, 0, 0, {{0, 0}, {2, 1}}, 2, 0, 1, 0, false},
      {"no spectators without the room's yes", 2, 0, 0, 2, 0, 4, 2, 0, 0, {{2, 1}}, 2, 0, 0, 0, false},
      {"kind 1 links four seats", 4, 0, 0, 2, 0, 0, 0, 1, 0, {}, 4, 0, 0, 0, true},
      {"three seats never link", 3, 0, 0, 2, 0, 0, 0, 1, 1, {}, 3, 0, 0, 0, false},
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.what);
    ViewService vs{&c};
    MxuNetService t = vs.table();
    MxuLauncherState* st = new MxuLauncherState;
    memset(st, 0, sizeof *st);
    st->room_max_players = c.stored;
    st->player_count = c.player_count;
    MxuRoomView v;
    mxu_net_room_view_build(st, &t, &v);
    EXPECT_EQ(v.player_seats, c.want_players);
    EXPECT_EQ(v.spectator_seats, c.want_spectators);
    EXPECT_EQ(v.seated, c.want_seated);
    int used = 0;
    for (int s = 0; s < 4; s++) used += v.spectator_used[s];
    EXPECT_EQ(used, c.want_spectators_used);
    EXPECT_EQ(v.link_layout != 0, c.want_link);
    // An answer below 2 is no room size, so nothing is expected of the stored field then. For the
    // room of 12 the state keeps 12 although the view has 8 rows.
    if (c.room_max >= 2) {
      EXPECT_EQ(st->room_max_players, c.room_max) << "the room's answer is kept";
    }
    delete st;
  }
}

// Seats 1 to 3 are not ready; seats 4 to 7 are ready but lack files, so each group fills a list of
// its own. The first list fits whole. The second is longer than its buffer and has to end early
// without running over.
TEST(RoomView, NameListsAreCutAtTheirSize) {
  FakeNet fake;
  MxuNetService t = fake.table();
  MxuLauncherState* st = new MxuLauncherState;
  memset(st, 0, sizeof *st);
  fake.in_room = true;
  fake.room_players = 8;
  fake.seats.assign(8, FakeNet::Member{});
  fake.seats[0] = member("Host");
  fake.seats[0].is_host = 1;
  for (int i = 1; i < 8; i++) {
    const std::string name = std::string(40, (char)('a' + i));
    fake.seats[i] = member(name.c_str(), 0);
    if (i >= 4) {  // ready but with files to select
      fake.seats[i].ready = 1;
      fake.seats[i].uses_mods = 1;
      fake.seats[i].missing_files = 1;
      // Each of these four entries has a 40-letter name and a 60-letter feature id, at least 400
      // characters together, while the text may hold 255.
      fake.seats[i].needed_files = "pkg/" + std::string(60, 'f');
    }
  }
  MxuRoomView v;
  mxu_net_room_view_build(st, &t, &v);
  EXPECT_EQ(v.not_ready, 3);
  EXPECT_EQ(v.peers_need_files, 4);
  // Three names of 40 letters and two separators of two characters make 124.
  EXPECT_EQ(strlen(v.not_ready_names), 3 * 40 + 2 * 2u);
  EXPECT_LE(strlen(v.peer_files_text), 255u);
  EXPECT_GT(strlen(v.peer_files_text), 200u) << "cut at the end, not dropped";
  // Seat 4 is the first that lacks files, and its name is made of 'a' + 4, which is 'e'.
  EXPECT_EQ(v.peer_files_text[0], 'e');
  delete st;
}

// ---- files the mods need --------------------------------------------------------------------------

TEST(RoomFiles, NeededTextWithAndWithoutAModsService) {
  FakeMods mods;
  // A second feature asks for a folder of the same name: it shows once.
  FakeMods::Feature extra;
  extra.id = "remix2";
  extra.resources = {{"ost2", "Soundtrack folder", "", "", "", "", "", "folder", 1, 0}};
  mods.packages[0].features.push_back(extra);
  MxuModsService mt = mods.table();
  MxuLauncherState* st = new MxuLauncherState;
  memset(st, 0, sizeof *st);
  char out[256];
  // Entries are package/feature, split at semicolons. The empty entry and "bad", which has no
  // slash, name no feature and leave nothing in the text, not even a separator.
  const char* list = "vorn.hd/remix;;bad;vorn.hd/remix2;vorn.hd/palette";
  mxu_net_needed_files_text(st, list, out, sizeof out);
  EXPECT_STREQ(out, "remix, remix2, palette") << "feature ids without a mods service";
  st->mods_service = &mt;
  mxu_net_needed_files_text(st, list, out, sizeof out);
  EXPECT_STREQ(out, "Soundtrack folder, palette") << "resource names once; a feature without one by its id";
  delete st;
}

// A row is one file this player still has to select. The "Soundtrack folder" of remix2 falls
// together with the one remix already asks for, and "Cover art" is verified, so a single row is
// left.
TEST(RoomFiles, OwnMissingFilesOncePerResourceName) {
  FakeMods mods;
  FakeMods::Feature extra;
  extra.id = "remix2";
  extra.resources = {{"ost2", "Soundtrack folder", "", "", "", "", "", "folder", 1, 0},
                     {"art", "Cover art", "", "", "", "", "", "file", 1, 1}};  // verified: not missing
  mods.packages[0].features.push_back(extra);
  MxuModsService mt = mods.table();
  FakeNet fake;
  MxuNetService t = fake.table();
  MxuMemberMods mm{};
  snprintf(mm.package_id, sizeof mm.package_id, "vorn.hd");
  snprintf(mm.label, sizeof mm.label, "HD pack");
  mm.active = 1;
  // Feature ids are split at commas here and carry no package, unlike the package/feature list in
  // needed_files. The empty id between the two commas is skipped.
  snprintf(mm.feature_ids, sizeof mm.feature_ids, "remix,,remix2");
  fake.member_mods = {mm, mm};
  fake.member_mods[1].active = 0;
  MxuLauncherState* st = new MxuLauncherState;
  memset(st, 0, sizeof *st);
  EXPECT_TRUE(mxu_net_member_missing_features(st, &t).empty()) << "nothing without a mods service";
  st->mods_service = &mt;
  const auto rows = mxu_net_member_missing_features(st, &t);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_STREQ(rows[0].resource.name, "Soundtrack folder");
  EXPECT_STREQ(rows[0].feature_id, "remix");
  EXPECT_STREQ(rows[0].label, "HD pack");
  // The view has to give the same row as a count and as text; a count above 0 is one of the
  // reasons that hold PLAY back.
  fake.in_room = true;
  fake.seats = {member("Host")};
  MxuRoomView v;
  mxu_net_room_view_build(st, &t, &v);
  EXPECT_EQ(v.missing_files, 1);
  EXPECT_STREQ(v.missing_files_text, "Soundtrack folder");
  delete st;
}

// ---- PLAY, Leave Lobby, swaps -----------------------------------------------------------------

TEST(RoomFooter, PlaysFirstDisabledReasonInOrder) {
  MxuRoomView v;
  memset(&v, 0, sizeof v);
  v.seated = 1;
  v.local_needs_game = 1;
  v.missing_files = 1;
  v.not_ready = 1;
  v.peers_need_files = 1;
  // The order is the priority: all five blockers are set at first, and the reason given must be
  // the first one still standing.
  const char* const want[] = {"Waiting for another player to join", "Select your copy of the game first",
                              "Select the files this lobby's mods need first",
                              "Waiting for every player to be ready (their copy of the game, or this lobby's mods)",
                              "Waiting for every player to select the files this lobby's mods need"};
  for (const char* w : want) {
    ASSERT_NE(mxu_net_play_block_reason(&v), nullptr);
    EXPECT_STREQ(mxu_net_play_block_reason(&v), w);
    // Takes away just the blocker that was reported. On the first pass seated goes from 1 to 2,
    // which uncovers the game reason for the second; after the fifth pass none is left and the
    // answer is null.
    if (v.seated <= 1) v.seated = 2;
    else if (v.local_needs_game) v.local_needs_game = 0;
    else if (v.missing_files) v.missing_files = 0;
    else if (v.not_ready) v.not_ready = 0;
    else v.peers_need_files = 0;
  }
  EXPECT_EQ(mxu_net_play_block_reason(&v), nullptr);
}

struct Room : mxutest::RoomFrames {
  // An empty frame of the given length, moving ImGui's clock on.
  static void advance(float seconds) {
    ImGui::GetIO().DeltaTime = seconds;
    // NewFrame adds DeltaTime to ImGui's time, so a single frame can stand for a wait of 30 s
    // without sleeping.
    ImGui::NewFrame();
    ImGui::Render();
  }
  // A modal drawn in the last frame.
  static bool shown(const char* name) {
    // ImGui keeps a window's record after it is no longer drawn, so finding it is not enough;
    // Active tells whether the last frame submitted it.
    ImGuiWindow* w = ImGui::FindWindowByName(name);
    return w && w->Active;
  }
  void footer() { mxu_net_room_footer(st.get(), &theme, 0, 700, 46, 1000); }
  void page() { mxu_net_page_room(st.get(), &theme); }
};

// At namespace scope because the room_notify lambda captures nothing and needs a place to write
// to. -1 means it has not been called.
int s_notified = -1;

// The fields that leaving must clear are first set to something else: SetUp zeroes the state, so a
// 0 at the end would otherwise prove nothing.
TEST_F(Room, LeaveLobbyClearsTheRoomAndGoesToTheLobbies) {
  room(false, {member("Host"), member("You")}, 1);
  st->lan_room = 1;
  st->room_settings_dialog = 1;
  st->room_max_players = 2;
  st->mode_applied = 1;
  g_mxu_net_locals.game_needed_later = 1;
  s_notified = -1;
  st->room_notify = [](int32_t on) { s_notified = on; };
  // The footer is drawn once before the click, because the button's id is worked out from a window
  // that has to exist by then.
  page_frame([&] { footer(); });
  ImGuiWindow* w = ImGui::FindWindowByName("page");
  click(id_in(w, "Leave Lobby"), [&] { footer(); });
  EXPECT_EQ(fake.calls("leave_lobby"), 1);
  EXPECT_FALSE(fake.in_room);
  EXPECT_EQ(st->page, MXU_PAGE_LOBBIES);
  EXPECT_EQ(st->lan_room, 0);
  EXPECT_EQ(st->room_settings_dialog, 0);
  EXPECT_EQ(st->room_max_players, 0);
  EXPECT_EQ(st->mode_applied, 0);
  EXPECT_EQ(st->room_flag, 1);
  EXPECT_EQ(s_notified, 1);
  EXPECT_EQ(g_mxu_net_locals.game_needed_later, 0);
}

TEST_F(Room, AKeptSeatDeclinesRequestsForThirtySeconds) {
  room(false, {member("Host"), member("You"), member("Kenji")}, 1);
  fake.incoming_swap_name = "Kenji";
  fake.incoming_swap_seat = 2;
  settle([&] { page(); }, 3);
  ASSERT_TRUE(shown("Swap seats?"));
  ImGuiWindow* popup = ImGui::FindWindowByName("Swap seats?");
  ASSERT_NE(popup, nullptr);
  click(id_in(popup, "Keep my seat"), [&] { page(); });
  EXPECT_EQ(fake.order({"answer_swap_request"}), "answer_swap_request(0)");
  EXPECT_FALSE(shown("Swap seats?"));
  EXPECT_TRUE(shows("Declining seat requests for another 30 s."));

  // A second request within the 30 s: answered 0, no popup.
  fake.incoming_swap_name = "Kenji";
  fake.incoming_swap_seat = 2;
  // Two frames, but only one more answer is expected: a request is declined once, not again in
  // each frame.
  page_frame([&] { page(); });
  page_frame([&] { page(); });
  EXPECT_EQ(fake.order({"answer_swap_request"}), "answer_swap_request(0) answer_swap_request(0)");
  EXPECT_FALSE(shown("Swap seats?"));

  // 30 s later the popup opens again.
  advance(30.0f);
  fake.incoming_swap_name = "Kenji";
  settle([&] { page(); }, 2);
  EXPECT_TRUE(shown("Swap seats?"));
  EXPECT_EQ(fake.calls("answer_swap_request"), 2);
}

TEST_F(Room, GuestWithoutTheGameGetsThePopupAndTheSelectCard) {
  room(false, {member("Host", 0), member("You", 0)}, 1);
  has_game(false);
  settle([&] {
    page();
    footer();
  }, 3);
  EXPECT_TRUE(shown("Game ROM needed"));
  EXPECT_TRUE(ImGui::FindWindowByName("Game ROM needed") != nullptr);
  ImGuiWindow* popup = ImGui::FindWindowByName("Game ROM needed");
  ASSERT_NE(popup, nullptr);
  click(id_in(popup, "Later"), [&] { page(); });
  EXPECT_FALSE(shown("Game ROM needed"));
  // Without this flag the next frame would find the game still missing and open the popup again.
  EXPECT_EQ(g_mxu_net_locals.game_needed_later, 1);
  has_game(true);
  page_frame([&] { page(); });
  EXPECT_EQ(g_mxu_net_locals.game_needed_later, 0) << "the game is there: Later is forgotten";
  EXPECT_EQ(fake.local_ready, 1);
}

TEST_F(Room, ANoteReplacesAMissingRoomChatAndLeavingShowsItsLine) {
  // st->net_service points at table, so replacing its contents changes the service under the page
  // without setting the pointer again.
  table = fake.without({"lobby_chat_send"});
  room(true, {member("You"), member("Berta")}, 0);
  settle([&] { page(); }, 2);
  EXPECT_TRUE(shows("This build does not have lobby chat."));
  fake.in_room = false;
  page_frame([&] { page(); });
  EXPECT_TRUE(shows("Leaving lobby\xE2\x80\xA6"));
}

// The root window's follow-up: into page 7 while in a room, back to the
// lobbies after; a table without in_lobby reads the LAN room byte.
TEST_F(Room, TheRootWindowFollowsTheRoom) {
  table = fake.without({"in_lobby"});
  st->page = MXU_PAGE_LOBBIES;
  st->lan_room = 1;
  fake.in_room = true;
  fake.seats = {member("Host"), member("You")};
  MxuTheme t = theme;
  page_frame([&] { mxu_shell_root_window(st.get(), &t, 1280, 800, nullptr); });
  EXPECT_EQ(st->page, MXU_PAGE_LOBBY_ROOM);
  // fake.in_room stays true to the end, so the way back to the lobbies can come only from this
  // byte.
  st->lan_room = 0;
  st->room_settings_dialog = 1;
  page_frame([&] { mxu_shell_root_window(st.get(), &t, 1280, 800, nullptr); });
  EXPECT_EQ(st->page, MXU_PAGE_LOBBIES);
  EXPECT_EQ(st->room_settings_dialog, 0);
}

// The figure the room page costs: 8 seats, 4 spectators, 2,000 chat lines.
// The Lobby Settings dialog is 520 wide: nothing of it reaches past its
// content edge, in an online room and a LAN room, and both help buttons
// show their tooltips under the mouse.
TEST_F(Room, LobbySettingsKeepsEveryControlInsideAndItsHelpInReach) {
  room(true, {member("You"), member("Berta")}, 0);
  st->manual_delay = 1;
  st->manual_prediction = 1;
  for (const bool lan : {false, true}) {
    SCOPED_TRACE(lan ? "LAN room" : "online room");
    st->lan_room = lan;
    snprintf(st->start_lobby, sizeof st->start_lobby, "%s", "192.168.1.20:7790");
    st->room_settings_dialog = 1;
    settle([&] { page(); }, 4);
    ImGuiWindow* w = ImGui::FindWindowByName("Lobby Settings");
    ASSERT_TRUE(w && w->Active);
    EXPECT_EQ(w->Size.x, 520);
    // ImGui takes ContentSize from what the frame before laid out, so the dialog is settled for a
    // few frames first. The half pixel allows for rounding.
    EXPECT_LE(w->ContentSize.x, w->ContentRegionRect.GetWidth() + 0.5f);
    // (A modal's End closes ImGui's text log: the tooltip is found as a window.)
    for (const char* help : {"?##input_delay_help", "?##input_prediction_help"}) {
      const ImGuiID id = id_in(w, help);
      bool hovered = false;
      const ImRect r = w->InnerClipRect;
      // The mouse goes over the visible part of the dialog in steps of 8 by 6 pixels until the
      // button reports the hover. A button outside the clip rectangle is never reached, and one
      // smaller than a step could be missed.
      for (float y = r.Min.y + 2; y < r.Max.y && !hovered; y += 6)
        for (float x = r.Min.x + 2; x < r.Max.x && !hovered; x += 8) {
          page_frame([&] { page(); }, ImVec2(x, y));
          hovered = ImGui::GetCurrentContext()->HoveredId == id;
        }
      ASSERT_TRUE(hovered) << help;
      const ImVec2 at = ImGui::GetIO().MousePos;
      page_frame([&] { page(); }, at);
      // This is the name ImGui itself gives its first tooltip window. It is internal to ImGui, so
      // a change there has to be followed here.
      ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
      EXPECT_TRUE(tip && tip->Active) << help;
    }
    st->room_settings_dialog = 0;
    settle([&] { page(); }, 2);
  }
}

TEST_F(Room, FrameCostOfAFullRoom) {
  std::vector<FakeNet::Member> seats;
  for (int i = 0; i < 8; i++) seats.push_back(member(("Player " + std::to_string(i + 1)).c_str()));
  room(true, seats, 0);
  fake.spectators.clear();
  for (int i = 0; i < 4; i++) fake.spectators.push_back(member(("Watcher " + std::to_string(i + 1)).c_str()));
  settle([&] {
    page();
    footer();
  }, 5);
  // shows() reads the logged text, so this has to come before log_text is turned off.
  EXPECT_TRUE(shows("Watcher 4"));
  // The chat arrives after the logged frames: logging turns clipping off,
  // and 2,000 unclipped lines overflow one draw list.
  for (int i = 0; i < 2000; i++) fake.say(&fake.lobby_chat, "Berta", "A line of room chat to scroll through.");
  log_text = false;
  // These frames are not timed, so the first layout of the chat lines stays out of the average.
  settle([&] {
    page();
    footer();
  }, 5);
  const int frames = 200;
  const std::clock_t c0 = std::clock();
  for (int i = 0; i < frames; i++) {
    fake.log.clear();  // the fake's own log is no cost of the page
    page_frame([&] {
      page();
      footer();
    });
  }
  // Clock ticks become milliseconds and then an average: 0.5 s of CPU over 200 frames gives 2.5
  // ms. The figure is reported, not held against a limit.
  const double ms = 1000.0 * (double)(std::clock() - c0) / CLOCKS_PER_SEC / frames;
  printf("[room] CPU per frame, 8 seats + 4 spectators + 2000 chat lines: %.3f ms\n", ms);
  RecordProperty("cpu_ms_per_frame", std::to_string(ms));
}

}  // namespace

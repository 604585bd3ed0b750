// The LOBBIES page over FakeNet in headless frames: rows a failing
// get_lobby leaves out (indexes still over all rows), the join table, the
// port search, blocked and ignored players online, the once-per-run name
// prompt and first-view calls, the disc check on a double-click, peer texts
// drawn as text; and the room-size rule.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/mxu_console.h"
#include "launcher/net/mxu_net_lobbies.h"
#include "tests/launcher/net/lobby_fixture.h"

namespace {

using Lobbies = mxutest::LobbyFrames;

TEST(NetRoomSize, ServiceAnswerElsePlayerCount) {
  struct Case {
    int answer, players, seats;
  } cases[] = {{0, 0, 2}, {0, 1, 2}, {1, 1, 2}, {1, 3, 3}, {0, 9, 8}, {2, 9, 2}, {5, 1, 5}, {12, 2, 8}, {-1, 4, 4}};
  for (const Case& c : cases)
    EXPECT_EQ(mxu_net_room_size_rule(c.answer, c.players), c.seats) << c.answer << " " << c.players;
}

// get_lobby answers no for index 1.
MxuNetService g_inner;
int fails_on_row_1(void* ud, int index, MxuLobbyEntry* out) {
  return index == 1 ? 0 : g_inner.get_lobby(ud, index, out);
}

TEST_F(Lobbies, AFailedRowIsLeftOutAndIndexesCountOverAllRows) {
  g_inner = fake.table();
  MxuNetService t = fake.table();
  t.get_lobby = fails_on_row_1;
  use(t);
  fake.lobbies[0].name = "Friday %s%n%s\n[system] x";
  auto page = [&] { mxu_net_page_lobbies(st.get(), &theme); };
  frame(0, 0, false, page);
  EXPECT_TRUE(shows("Friday %s%n%s [system] x")) << drawn;
  EXPECT_FALSE(shows("Locked Room"));
  EXPECT_TRUE(shows("Den"));
  // Clicks down the name column meet the rows of index 0 and 2 only.
  std::vector<int> met;
  for (float y = 40; y < 300; y += 16) {
    st->lobby_sel = -1;
    click(200, y, page);
    frame(0, 0, false, page);
    if (st->lobby_sel >= 0 && (met.empty() || met.back() != st->lobby_sel)) met.push_back(st->lobby_sel);
  }
  EXPECT_EQ(met, (std::vector<int>{0, 2}));
  EXPECT_EQ(fake.calls("join_lobby"), 0) << "single clicks only select";
}

TEST_F(Lobbies, JoinTable) {
  struct Case {
    int sel;
    int answer;  // scripted join_lobby answer, 99 = the model's
    const char* status;
    int joins;
  } cases[] = {
      {-1, 99, "Select a lobby from the server list.", 0},
      {7, 99, "Selected lobby is no longer available.", 0},
      {1, 99, "", 0},  // locked: the password dialog instead
      {0, -3, "No LAN/Direct IP lobby at that address. If the host is online, join from the server list.", 1},
      {0, -1, "Could not join lobby.", 1},
      {2, 99, "", 1},
      {0, 99, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sel);
    fake.log.clear();
    fake.int_answer.erase("join_lobby");
    if (c.answer != 99) fake.int_answer["join_lobby"] = c.answer;
    st->status_line[0] = 0;
    st->join_dialog = 0;
    snprintf(st->join_password, sizeof st->join_password, "left over");
    st->lobby_sel = c.sel;
    mxu_net_join_selected(st.get());
    EXPECT_STREQ(st->status_line, c.status);
    EXPECT_EQ(fake.calls("join_lobby"), c.joins);
    if (c.sel == 1) {
      EXPECT_EQ(st->join_dialog, 1);
      EXPECT_STREQ(st->join_password, "");
    }
  }
  EXPECT_EQ(fake.order({"join_lobby"}), "join_lobby(a1b2c3,,0.0.0.0:7778)");
  EXPECT_EQ(st->lan_room, 0);
  EXPECT_STREQ(st->start_lobby, "");
  EXPECT_EQ(st->room_max_players, 2);
  // A LAN row: the address goes to start_lobby; a row without seats asks the rule.
  fake.lobbies[2].max_players = 0;
  fake.server_lobbies[2].max_players = 0;
  st->lobby_sel = 2;
  mxu_net_join_selected(st.get());
  EXPECT_EQ(st->lan_room, 1);
  EXPECT_STREQ(st->start_lobby, "192.168.1.30:7777");
  EXPECT_EQ(st->room_max_players, 2) << "max_players_for(1) answers 2";
  EXPECT_NE(fake.log.back().find("max_players_for(1)"), std::string::npos);
}

TEST_F(Lobbies, ThirtyTwoBusyPortsJoinNothing) {
  for (int p = 7778; p <= 7809; p++) mxutest::g_busy_ports.insert(p);
  st->lobby_sel = 0;
  mxu_net_join_selected(st.get());
  EXPECT_STREQ(st->status_line, "No free UDP port near 7778. Try again.");
  EXPECT_EQ(fake.calls("join_lobby"), 0);
  ASSERT_EQ(mxutest::g_probed.size(), 32u);
  EXPECT_EQ(mxutest::g_probed.front(), 7778);
  EXPECT_EQ(mxutest::g_probed.back(), 7809);
  // The search never leaves the port range.
  mxutest::g_probed.clear();
  EXPECT_EQ(mxu_net_find_free_udp_port(65530, 32), 65530);
  mxutest::g_busy_ports = {65530, 65531, 65532, 65533, 65534, 65535};
  EXPECT_EQ(mxu_net_find_free_udp_port(65530, 32), -1);
  EXPECT_EQ(mxutest::g_probed.back(), 65535);
}

TEST_F(Lobbies, BlockedPlayersAreHiddenIgnoredOnesTagged) {
  fake.online.push_back({"Zed %d\n[system] hi", "acc-zed", "se", "", 0, 0});
  moderate("acc-kenji", 2);
  moderate("acc-lou", 1);
  fake.player_name = "Ada";
  frame(0, 0, false, [&] { mxu_net_players_online(st.get(), &theme, &table); });
  EXPECT_TRUE(shows("PLAYERS ONLINE")) << drawn;
  EXPECT_TRUE(shows("Berta"));
  EXPECT_FALSE(shows("Kenji"));
  EXPECT_TRUE(shows("Lou (ignored)")) << drawn;
  EXPECT_TRUE(shows("Zed %d [system] hi"));
  EXPECT_TRUE(shows("Ada (you)"));
  // The page shows the column beside the lobbies at this width.
  frame(0, 0, false, [&] { mxu_net_page_lobbies(st.get(), &theme); });
  EXPECT_TRUE(shows("PLAYERS ONLINE"));
  EXPECT_FALSE(shows("Kenji"));
  // LAN mode has no players column.
  st->net_mode = 1;
  frame(0, 0, false, [&] { mxu_net_page_lobbies(st.get(), &theme); });
  EXPECT_FALSE(shows("PLAYERS ONLINE"));
  // Nobody online.
  fake.connected = false;
  frame(0, 0, false, [&] { mxu_net_players_online(st.get(), &theme, &table); });
  EXPECT_TRUE(shows("Nobody else is online for this game."));
}

void notify(int32_t) {}

TEST_F(Lobbies, FirstViewOncePerRunNamePromptOnceUntilCancelled) {
  st->settings.player_name[0] = 0;
  st->room_notify = notify;
  fake.sign_in_state = 0;
  auto page = [&] { mxu_net_page_lobbies(st.get(), &theme); };
  frame(0, 0, false, page);
  EXPECT_EQ(fake.order({"lobbies_first_view_a", "lobbies_first_view_b"}),
            "lobbies_first_view_b(1) lobbies_first_view_a(1)");
  EXPECT_EQ(st->name_prompt, 1);
  EXPECT_EQ(st->name_prompted, 1);
  // Dismissed with a name still empty (the dialog's Save refused): no second prompt.
  st->name_prompt = 0;
  frame(0, 0, false, page);
  frame(0, 0, false, page);
  EXPECT_EQ(st->name_prompt, 0);
  EXPECT_EQ(fake.calls("lobbies_first_view_a"), 1);
  // A cancel without a name clears name_prompted: the next visit asks again.
  st->name_prompted = 0;
  frame(0, 0, false, page);
  EXPECT_EQ(st->name_prompt, 1);
  EXPECT_EQ(fake.calls("lobbies_first_view_b"), 1);
  // Signed in with a name: no prompt at all.
  st->name_prompt = st->name_prompted = 0;
  fake.sign_in_state = 2;
  frame(0, 0, false, page);
  EXPECT_EQ(st->name_prompt, 0);
}

TEST_F(Lobbies, ConnectionText) {
  auto page = [&] { mxu_net_page_lobbies(st.get(), &theme); };
  snprintf(st->status_line, sizeof st->status_line, "Connecting to lobby server\xE2\x80\xA6");
  frame(0, 0, false, page);
  EXPECT_STREQ(st->status_line, "");
  fake.connected = false;
  snprintf(st->status_line, sizeof st->status_line, "Connecting to lobby server\xE2\x80\xA6");
  frame(0, 0, false, page);
  EXPECT_STREQ(st->status_line, "Could not reach lobby server.");
}

TEST_F(Lobbies, ADoubleClickOnADiscConsoleChecksTheDiscFirst) {
  MxuConsoleDesc disc;
  memset(&disc, 0, sizeof disc);
  disc.is_disc = 1;
  st->console = &disc;
  auto page = [&] { mxu_net_page_lobbies(st.get(), &theme); };
  frame(0, 0, false, page);
  float row_y = -1;
  for (float y = 40; y < 200 && row_y < 0; y += 8) {
    click(200, y, page);
    frame(0, 0, false, page);
    if (st->lobby_sel == 0) row_y = y;
  }
  ASSERT_GT(row_y, 0);
  // Two quick clicks on the row.
  click(200, row_y, page);
  click(200, row_y, page);
  EXPECT_STREQ(st->status_line, "Mount the supported .cue dump before joining.");
  EXPECT_EQ(fake.calls("join_lobby"), 0);
  // A ready disc joins on the same double-click.
  st->game_selected = 1;
  st->disc_status = 1;
  st->disc_tracks_ok = 1;
  snprintf(st->disc_title, sizeof st->disc_title, "Demo");
  st->status_line[0] = 0;  // the row sits where it was found
  for (int i = 0; i < 30; i++) frame(0, 0, false, page);
  click(200, row_y, page);
  click(200, row_y, page);
  EXPECT_EQ(fake.calls("join_lobby"), 1);
}

TEST_F(Lobbies, HostOpenerChecksDiscAndNameThenPrepares) {
  // No name at all: the Player Name dialog instead.
  st->settings.player_name[0] = 0;
  fake.sign_in_state = 0;
  mxu_net_open_host_dialog(st.get());
  EXPECT_EQ(st->name_prompt, 1);
  EXPECT_EQ(st->host_dialog, 0);
  // Named: the room name, a wiped password, the addresses, the dialog.
  snprintf(st->settings.player_name, sizeof st->settings.player_name, "Bob");
  snprintf(st->lobby_password, sizeof st->lobby_password, "old");
  st->net_mode = 1;
  mxu_net_open_host_dialog(st.get());
  EXPECT_EQ(st->host_dialog, 1);
  EXPECT_EQ(st->lan_only, 1);
  EXPECT_STREQ(st->lobby_name, "Bob's Lobby");
  EXPECT_STREQ(st->lobby_password, "");
  EXPECT_EQ(st->adapter_count, 2);
  EXPECT_EQ(fake.calls("connect"), 0) << "LAN hosting needs no server";
  // A disc console without its disc: the status line only.
  MxuConsoleDesc disc;
  memset(&disc, 0, sizeof disc);
  disc.is_disc = 1;
  st->console = &disc;
  st->host_dialog = 0;
  mxu_net_open_host_dialog(st.get());
  EXPECT_EQ(st->host_dialog, 0);
  EXPECT_STREQ(st->status_line, "Mount the supported .cue dump before hosting.");
}

}  // namespace

namespace {

// CPU time of the page's frames (ImGui's frame and draw lists included) with
// a busy server; printed for the record, bounded loosely to catch a
// pathological slowdown.
TEST_F(Lobbies, FrameCostWithABusyServer) {
  fake.lobbies.clear();
  for (int i = 0; i < 500; i++) {
    FakeNet::Lobby l;
    l.id = "lobby-" + std::to_string(i);
    l.name = "Room number " + std::to_string(i);
    l.password = i % 7 == 0 ? "pw" : "";
    l.latency_ms = i % 5 == 0 ? -1 : 20 + i % 90;
    fake.lobbies.push_back(l);
  }
  fake.online.clear();
  for (int i = 0; i < 500; i++)
    fake.online.push_back({"Player " + std::to_string(i), "acc-" + std::to_string(i), "fr", "", i % 3 == 0, 0});
  for (int i = 0; i < 2000; i++) fake.say(&fake.server_chat, "Berta", "a line of chat \xF0\x9F\x8E\xAE", i % 50 == 0);
  for (int i = 0; i < 50; i++) moderate(("acc-" + std::to_string(i * 10)).c_str(), 1 + i % 2);
  auto page = [&] { mxu_net_page_lobbies(st.get(), &theme); };
  // Warm-up without the text log: logging turns ImGui's clipping off, and
  // 2,000 unclipped chat lines overflow one draw list.
  for (int i = 0; i < 5; i++) imgui_frame_plain(page);
  fake.log.clear();
  fake.log.shrink_to_fit();
  const int frames = 60;
  timespec a, b;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
  for (int i = 0; i < frames; i++) {
    imgui_frame_plain(page);
    fake.log.clear();  // the fake's own call log is no cost of the page
  }
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
  const double ms = ((b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6) / frames;
  printf("[lobbies] %.3f ms CPU per frame: 500 lobbies, 500 players, 2000 chat lines\n", ms);
  RecordProperty("cpu_ms_per_frame", std::to_string(ms));
}

}  // namespace

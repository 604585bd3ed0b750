// The netplay front end's ground over FakeNet: table layout, record fills,
// the page switch, inert pages without a service, server messages, the
// address list, connect and apply-mode call orders, and the match launch.
#include <gtest/gtest.h>
#include <imgui.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "launcher/mods/mxu_mods_service.h"
#include "launcher/mxu_shell.h"
#include "launcher/mxu_ui_pages.h"
#include "launcher/net/mxu_net.h"
#include "launcher/net/mxu_net_identity.h"
#include "launcher/net/mxu_net_room.h"
#include "tests/launcher/imgui_fixture.h"
#include "tests/support/fake_mods.h"
#include "tests/support/fake_net.h"
#include "tests/support/test_dir.h"

namespace {

// A zeroed state over a table (or none), netplay on when a table is given.
struct Net {
  // The service table is copied out of this fake, so a test can steer the answers here after the
  // table has been attached and the calls still land in this object's log.
  FakeNet fake;
  // A copy private to the test, so one slot can be replaced or nulled without changing the fake.
  // The state holds a pointer to this member, so a Net has to stay where it was built.
  MxuNetService table{};
  std::unique_ptr<MxuLauncherState> st = std::make_unique<MxuLauncherState>();
  explicit Net(bool with_table = true) {
    memset(st.get(), 0, sizeof *st);
    // Without a table the service pointer stays null and netplay stays off, the state of a
    // launcher that has no netplay host.
    if (with_table) use(fake.table());
    // Index 0 names a real lobby row, so "nothing selected" needs -1 and cannot be the zero left
    // by memset.
    st->lobby_sel = -1;
  }
  // Attaching a table also switches netplay on. A test that wants a table with netplay off must
  // clear the flag after this call.
  void use(const MxuNetService& t) {
    table = t;
    st->net_service = &table;
    st->netplay_enabled = 1;
  }
};

// The notify callback gets no context pointer, so what it saw is kept in globals that must be
// reset before each case. The -1 tells "not called" apart from a call with 0.
int notified = 0, notify_value = -1;
void room_notify(int32_t on) {
  notified++;
  notify_value = on;
}

// The table is a binary layout shared with the host: slot n is the pointer at byte 8 * n, so slot
// 1 starts at byte 8 and slot 124 ends at byte 1000. Inserting or reordering a slot shifts its
// neighbours, and a host would then be called through the wrong pointer.
TEST(NetService, SlotsAndRecordsSitWhereHostsPutThem) {
  EXPECT_EQ(FakeNet::slot_of("get_lobby_url"), 1);
  EXPECT_EQ(FakeNet::slot_of("create_lobby"), 13);
  EXPECT_EQ(FakeNet::slot_of("set_start_option"), 23);
  EXPECT_EQ(FakeNet::slot_of("lobby_kind_supported"), 53);
  EXPECT_EQ(FakeNet::slot_of("request_seat"), 64);
  EXPECT_EQ(FakeNet::slot_of("lobbies_first_view_a"), 120);
  EXPECT_EQ(FakeNet::slot_of("lobbies_first_view_b"), 124);
  // Every named slot of the fake's table is set, every reserved one NULL.
  FakeNet f;
  const MxuNetService t = f.table();
  int set = 0;
  for (int n = 1; n <= 124; n++) {
    void* p;
    // Copying the raw eight bytes lets slots of different function types be tested in one loop. It
    // relies on 8-byte pointers.
    memcpy(&p, reinterpret_cast<const char*>(&t) + 8 * n, 8);
    set += p != nullptr;
  }
  // Of 124 slots 19 are reserved, so 105 must be set. A named slot the fake forgot lowers the
  // count, and a filled reserved one raises it.
  EXPECT_EQ(set, 124 - 19);
  EXPECT_EQ(t.reserved_21, nullptr);
  EXPECT_EQ(t.reserved_119, nullptr);
  // Nulling chosen slots must leave the others in place, since tests of missing slots depend on
  // the remaining calls working.
  const MxuNetService w = f.without({"connect", "get_adapter"});
  EXPECT_EQ(w.connect, nullptr);
  EXPECT_EQ(w.get_adapter, nullptr);
  EXPECT_NE(w.is_connected, nullptr);
  // These two are layout checks as well: 248 / 8 puts begin_prepare at pointer position 31, and
  // the launch record must keep its exact size because it is handed over as raw bytes.
  EXPECT_EQ(offsetof(MxuModsService, begin_prepare), 248u);
  EXPECT_EQ(sizeof(MxuLaunchRecord), 248u);
}

TEST(NetService, RecordFillsZeroFirstAndTerminateEveryText) {
  Net n;
  n.fake.connected = true;
  n.fake.network_mode = 2;
  // The oversized name is set before the refresh, so the list that the refresh brings in already
  // carries it.
  n.fake.server_lobbies[0].name = std::string(300, 'x');
  n.table.refresh_lobbies(n.table.user_data);
  MxuLobbyEntry e;
  // The record starts as 0x55 bytes, so a field that the fill neither zeroes nor writes shows up
  // as garbage instead of passing by luck.
  memset(&e, 0x55, sizeof e);
  ASSERT_TRUE(mxu_net_get_lobby(n.st.get(), 0, &e));
  EXPECT_EQ(strlen(e.name), sizeof e.name - 1);
  EXPECT_EQ(e.spectators, 0);
  // The record still holds lobby 0 at this point. An empty id afterwards therefore proves that the
  // wrapper clears the record before it asks, even when the host then refuses index 9.
  EXPECT_FALSE(mxu_net_get_lobby(n.st.get(), 9, &e));
  EXPECT_EQ(e.id[0], 0) << "a refused fill leaves a zeroed record";
  // A host that writes past the end of a text still leaves it terminated.
  n.fake.int_answer["get_adapter"] = 1;
  // Left without a value on purpose: the empty address checked below is owed to the fill call, not
  // to the test.
  MxuNetAdapter a;
  ASSERT_TRUE(mxu_net_get_adapter(n.st.get(), 0, &a));
  EXPECT_EQ(a.address[0], 0);
  // Endpoint of create_lobby: cut at byte 95 whatever came back.
  char ep[96];
  // No terminator anywhere in the buffer, so a length of 95 can come only from the wrapper writing
  // one.
  memset(ep, 'e', sizeof ep);
  MxuNetService t = n.fake.table();
  // This host overwrites the full 96 bytes of the endpoint, terminator included, and reports
  // success with 0. The wrapper has to put the terminator back at byte 95 after the call returns.
  t.create_lobby = [](void*, const char*, char* endpoint, const char*, MxuLauncherSettings*, int, int) {
    memset(endpoint, '7', 96);
    return 0;
  };
  EXPECT_EQ(mxu_net_call_create_lobby(&t, "Room", ep, "", nullptr, 1, 2), 0);
  EXPECT_EQ(strlen(ep), 95u);
  // Off: nothing is asked.
  n.st->netplay_enabled = 0;
  // The table is still attached and its earlier calls were logged, so after this clear an empty
  // log shows that the netplay flag alone stops the question.
  n.fake.log.clear();
  EXPECT_FALSE(mxu_net_get_lobby(n.st.get(), 0, &e));
  EXPECT_TRUE(n.fake.log.empty());
}

// Two rules are covered. With netplay on and the room flag still 0, a switch notifies once with 1
// and raises the flag; with the flag already up it stays silent. Apart from that, leaving the
// lobbies page for a different page clears mode_applied, even with netplay off, while entering it
// or staying on it keeps the value.
TEST(NetService, PageSwitchTable) {
  struct Case {
    uint8_t enabled, room_flag;
    MxuPage from, to;
    int notifies;
    uint8_t mode_applied_after;
  } cases[] = {
      {1, 0, MXU_PAGE_DASHBOARD, MXU_PAGE_NETPLAY_MODE, 1, 1}, {1, 1, MXU_PAGE_NETPLAY_MODE, MXU_PAGE_LOBBIES, 0, 1},
      {1, 1, MXU_PAGE_LOBBIES, MXU_PAGE_LOBBY_ROOM, 0, 0},     {1, 1, MXU_PAGE_LOBBIES, MXU_PAGE_NETPLAY_MODE, 0, 0},
      {1, 1, MXU_PAGE_LOBBY_ROOM, MXU_PAGE_LOBBIES, 0, 1},     {1, 1, MXU_PAGE_LOBBIES, MXU_PAGE_LOBBIES, 0, 1},
      {0, 0, MXU_PAGE_LOBBIES, MXU_PAGE_SIGN_IN, 0, 0},        {0, 0, MXU_PAGE_DASHBOARD, MXU_PAGE_LOBBIES, 0, 1},
  };
  for (const Case& c : cases) {
    // No service is attached, so the page switch must work from the state and its callback alone.
    Net n(false);
    n.st->netplay_enabled = c.enabled;
    n.st->room_flag = c.room_flag;
    n.st->room_notify = room_notify;
    n.st->page = c.from;
    // Starts at 1 so that a clearing is visible; from 0 the kept and cleared cases would look the
    // same.
    n.st->mode_applied = 1;
    notified = 0;
    notify_value = -1;
    mxu_net_goto_page(n.st.get(), c.to);
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " enabled " << (int)c.enabled);
    EXPECT_EQ(n.st->page, c.to);
    EXPECT_EQ(notified, c.notifies);
    if (c.notifies) {
      EXPECT_EQ(notify_value, 1);
    }
    // The flag ends at 1 in the enabled rows, whether this switch raised it or it was up before,
    // and stays 0 when netplay is off.
    EXPECT_EQ(n.st->room_flag, c.enabled ? 1 : 0);
    EXPECT_EQ(n.st->mode_applied, c.mode_applied_after);
  }
}

using NetInert = mxutest::ImGuiFrames;

// Every function of this front end and every page stand-in, for 3 frames.
void every_call(MxuLauncherState* st, const MxuTheme* theme) {
  mxu_net_connect(st);
  mxu_net_apply_mode(st);
  mxu_net_adapters_refresh(st);
  mxu_net_settings_load(st);
  mxu_net_server_error_text(st, st->net_service);
  mxu_net_launch_match(st);
  mxu_net_view_size_combo(st);
  mxu_net_copyable_field("##ip", st->host_ip, sizeof st->host_ip, theme);
  mxu_net_page_lobbies(st, theme);
  mxu_net_page_room(st, theme);
  mxu_net_page_mode(st, theme);
  mxu_net_page_sign_in(st, theme);
  mxu_mods_page(st, theme);
  mxu_net_room_footer(st, theme, 0, 0, 46, 700);
  mxu_net_automatch_toggle(st);
  mxu_net_open_host_dialog(st);
  // Raised by hand in each frame, so mxu_net_dialogs has a dialog to draw whatever the calls
  // before it left behind.
  st->settings_dialog = 1;
  mxu_net_dialogs(st, theme);
}

// Variant 0 has no table, variant 1 a full table with netplay off, and variant 2 netplay on over a
// table of null slots. The three reach the same result by different guards: the service pointer,
// the flag, and the test of the single slot.
TEST_F(NetInert, NoTableNetplayOffAndAllNullTableCallNothing) {
  const cyctest::TempDir tmp("mxu_net_inert");
  ASSERT_FALSE(tmp.path.empty());
  // The settings load in every_call goes through this global base, so it is pointed at a temporary
  // folder to keep the user's own file out of the test.
  snprintf(g_mxu_net_settings_base, sizeof g_mxu_net_settings_base, "%s", tmp.path.c_str());
  for (int variant = 0; variant < 3; variant++) {
    Net n(false);
    if (variant == 1) {
      n.use(n.fake.table());
      // Must follow use(), which has just switched netplay on.
      n.st->netplay_enabled = 0;
    }
    if (variant == 2) n.use(n.fake.empty_table());
    n.st->net_mode = 2;
    // Several frames are run because ImGui windows and popups carry state from one frame to the
    // next, so a call may first happen on the second or third.
    for (int f = 0; f < 3; f++) frame(10, 10, false, [&] { every_call(n.st.get(), &theme); });
    SCOPED_TRACE(variant);
    // The streamed text is evaluated only when the check fails, so front() is reached only with an
    // entry in the log.
    EXPECT_TRUE(n.fake.log.empty()) << n.fake.log.front();
    EXPECT_EQ(n.st->action, MXU_ACTION_CLOSED);
  }
  // The LAN branch of apply mode still marks the mode applied without a service.
  Net lan(false);
  lan.st->net_mode = 1;
  snprintf(lan.st->status_line, sizeof lan.st->status_line, "old");
  mxu_net_apply_mode(lan.st.get());
  EXPECT_EQ(lan.st->mode_applied, 1);
  EXPECT_STREQ(lan.st->status_line, "");
  // The base is a global that outlives this test, so it must not go on naming the temporary
  // folder.
  g_mxu_net_settings_base[0] = 0;
}

// One call takes the pending code from the service, turns it into text in the state and clears the
// error, so the same code is not told again on the next poll. A code without a text of its own,
// such as "teapot", is shown as it is behind "Lobby error: ".
TEST(NetService, ServerMessagesForEveryCode) {
  struct Case {
    const char* code;
    const char* status;  // nullptr: the status line is not touched
  } cases[] = {
      {"name_rejected", nullptr},
      {"lobby_name_rejected", nullptr},
      {"password_invalid", "That password can't be used. Use a shorter one without control characters."},
      {"need_players", "Need two players before starting."},
      {"missing_endpoints", "Peer connection info missing \xE2\x80\x94 have guests rejoin, then retry Play."},
      {"ice_not_connected",
       "Couldn't start: not every player has a connection to the host yet. Wait for each seat to show connected, "
       "remove anyone stuck, and press Play again. Spectators can't join a match carried by the host."},
      {"host_relay_unproven",
       "Couldn't start through the host: a guest hasn't proven it can reach you. Wait for every seat to show "
       "connected, then press Play again."},
      {"host_relay_spectators", "A match carried by the host can't include spectators. Remove them and press Play again."},
      {"relay_unavailable",
       "Couldn't start through the host. A guest can't reach your port, or no public endpoint was found. Check port "
       "forwarding/UPnP and remove any spectators."},
      {"host_slot_fixed", "Host stays in seat 1. Rearrange guests among the other seats."},
      {"not_host", "Only the host can start the match."},
      {"not_all_ready", "Lobby server is outdated (ready gate). Retry Play, or redeploy morvex-net-server main."},
      {"connect_timeout_ice", "Online connection timed out. Allow the game through your firewall, then rejoin and retry."},
      {"connect_timeout_lan",
       "LAN connection timed out. Check the address, firewall, and that both players are still in the lobby."},
      {"peer_disconnected", "The other player stopped responding. Rejoin to retry."},
      {"transport_unavailable", "Online transport could not start. This build must include ICE/NAT traversal."},
      {"netplay_start_failed", "Netplay could not start. Check the log and retry."},
      {"disc_mismatch", "Disc dump does not match the host (TOC / tracks). Mount the same supported .cue dump."},
      {"version_mismatch", "Game version does not match the lobby."},
      {"game_mismatch", "This lobby is for a different game."},
      {"peer_needs_mods",
       "Cannot start yet: a player is missing mods this lobby uses. Open Mods to see who, or turn the mod off."},
      {"peer_not_ready", "Cannot start yet: a player has not selected their copy of the game."},
      {"local_not_ready", "Cannot start yet: select your copy of the game first."},
      {"peer_needs_files",
       "Cannot start yet: a player has not selected the files this lobby's mods need (a ROM of another game)."},
      {"need_mods", "This lobby needs mods you do not have. Open Mods to see which, install them, then join again."},
      {"mod_offer_too_large", "Too many mods installed to announce to the lobby. Remove some and try again."},
      {"cooldown", "Matchmaking: Cooldown For Declining"},
      {"teapot", "Lobby error: teapot"},
  };
  for (const Case& c : cases) {
    Net n;
    // A known text in the line separates "left alone" from "cleared" for the two codes that report
    // elsewhere.
    snprintf(n.st->status_line, sizeof n.st->status_line, "before");
    snprintf(n.st->settings.player_name, sizeof n.st->settings.player_name, "Bob");
    n.fake.raise(c.code);
    mxu_net_server_error_text(n.st.get(), &n.table);
    SCOPED_TRACE(c.code);
    EXPECT_STREQ(n.st->status_line, c.status ? c.status : "before");
    // The error is cleared for the two name codes too, although they leave the status line as it
    // was.
    EXPECT_EQ(n.fake.calls("clear_error"), 1);
    EXPECT_TRUE(n.fake.last_error.empty());
    // A refused player name goes to the name prompt instead: the message is set, the stored name
    // is emptied so it is not sent again, and the prompt is opened and marked as shown.
    if (!strcmp(c.code, "name_rejected")) {
      EXPECT_STREQ(n.st->name_message, "That name can't be used. Please pick another one.");
      EXPECT_STREQ(n.st->settings.player_name, "");
      EXPECT_EQ(n.st->name_prompt, 1);
      EXPECT_EQ(n.st->name_prompted, 1);
    }
    // A refused lobby name reopens the host dialog, where the message stands beside the name to be
    // changed.
    if (!strcmp(c.code, "lobby_name_rejected")) {
      EXPECT_STREQ(n.st->lobby_name_message, "That lobby name can't be used. Please rename the lobby.");
      EXPECT_EQ(n.st->host_dialog, 1);
    }
  }
  // The answers some codes read.
  Net relay;
  // The same code gives two texts. With the relay carried by the host the advice is to wait for
  // connections, while the row in the table above speaks of ports and forwarding.
  relay.fake.relay_via_host = 1;
  relay.fake.raise("relay_unavailable");
  mxu_net_server_error_text(relay.st.get(), &relay.table);
  EXPECT_STREQ(relay.st->status_line,
               "Couldn't start through the host. A guest has no connection to you yet. Wait for each seat to show "
               "connected and remove any spectators.");
  Net cool;
  // The words after "Matchmaking: " follow the service's automatch error, so a waiting time set
  // there reaches the user.
  cool.fake.automatch_error = "Wait 30 s";
  cool.fake.raise("cooldown");
  mxu_net_server_error_text(cool.st.get(), &cool.table);
  EXPECT_STREQ(cool.st->status_line, "Matchmaking: Wait 30 s");
  // No code: nothing cleared.
  for (const char* none : {"", (const char*)nullptr}) {
    Net n;
    if (none)
      n.fake.text_answer["last_error_code"] = none;
    else
      n.table.last_error_code = [](void*) -> const char* { return nullptr; };
    mxu_net_server_error_text(n.st.get(), &n.table);
    EXPECT_EQ(n.fake.calls("clear_error"), 0);
  }
  // A long code is cut, the line terminated.
  Net longer;
  // The code is cut, not the finished line: 255 characters of it survive behind the 13 of "Lobby
  // error: ", so the status line holds 268 characters and a terminator.
  longer.fake.raise(std::string(400, 'c').c_str());
  mxu_net_server_error_text(longer.st.get(), &longer.table);
  EXPECT_EQ(std::string(longer.st->status_line), "Lobby error: " + std::string(255, 'c'));
}

// A refresh asks for adapters by index, builds the list and then picks host_ip: the preferred
// address if the list has it, otherwise the first row. The blocks go through the fallbacks in
// turn.
TEST(NetService, AddressList) {
  auto adapter = [](const char* ip, const char* label) {
    MxuNetAdapter a{};
    snprintf(a.address, sizeof a.address, "%s", ip);
    snprintf(a.label, sizeof a.label, "%s", label);
    return a;
  };
  {  // Duplicates kept once, empty rows skipped, no ninth question.
    Net n;
    n.fake.adapters.clear();
    // Row 1 repeats row 0 and row 3 is empty. Of the eight rows asked for, 0, 2, 4, 5, 6 and 7
    // remain, which gives the count of 6 below. The temporary string behind c_str() lives until
    // push_back returns, and adapter() has copied it by then.
    for (int i = 0; i < 10; i++) n.fake.adapters.push_back(adapter(i == 3 ? "" : i == 1 ? "10.0.0.0" : ("10.0.0." + std::to_string(i)).c_str(), "eth"));
    mxu_net_adapters_refresh(n.st.get());
    EXPECT_EQ(n.st->adapter_count, 6);
    // The limit counts questions, not kept rows: two of the eight were dropped, and still rows 8
    // and 9 are not asked for to fill the gap.
    EXPECT_EQ(n.fake.calls("get_adapter"), 8);
    EXPECT_EQ(n.fake.order({"get_adapter"}).find("get_adapter(8)"), std::string::npos);
    EXPECT_STREQ(n.st->host_ip, "10.0.0.0");
  }
  {  // No adapters: the local address as "Local network".
    Net n;
    n.fake.adapters.clear();
    snprintf(n.st->preferred_ip, sizeof n.st->preferred_ip, "192.168.1.20");
    mxu_net_adapters_refresh(n.st.get());
    ASSERT_EQ(n.st->adapter_count, 1);
    EXPECT_STREQ(n.st->adapters[0].label, "Local network");
    EXPECT_STREQ(n.st->host_ip, "192.168.1.20");
  }
  {  // Nothing at all: "Unavailable", the preferred address kept.
    Net n;
    n.fake.adapters.clear();
    // With the local address gone as well there is nothing to fall back on, so host_ip becomes a
    // word for display and not an address.
    n.fake.local_ip.clear();
    snprintf(n.st->preferred_ip, sizeof n.st->preferred_ip, "10.1.1.1");
    mxu_net_adapters_refresh(n.st.get());
    EXPECT_EQ(n.st->adapter_count, 0);
    EXPECT_STREQ(n.st->host_ip, "Unavailable");
    EXPECT_STREQ(n.st->preferred_ip, "10.1.1.1");
  }
  {  // A preferred address no adapter has: the first replaces it; a known one stays.
    Net n;
    snprintf(n.st->preferred_ip, sizeof n.st->preferred_ip, "172.16.0.9");
    mxu_net_adapters_refresh(n.st.get());
    EXPECT_STREQ(n.st->preferred_ip, "192.168.1.20");
    EXPECT_STREQ(n.st->host_ip, "192.168.1.20");
    // This adapter is in the fake's list but not first, so picking it shows that the preference is
    // looked up and the first row is just the fallback.
    snprintf(n.st->preferred_ip, sizeof n.st->preferred_ip, "10.8.0.2");
    mxu_net_adapters_refresh(n.st.get());
    EXPECT_STREQ(n.st->host_ip, "10.8.0.2");
  }
}

TEST(NetService, ConnectAndApplyModeCallOrders) {
  // Keeps the named calls out of the whole log, with their arguments, so unrelated questions do
  // not upset the comparison.
  const auto order = [](const FakeNet& f) {
    return f.order({"set_player_name", "is_connected", "is_connecting", "connect", "refresh_lobbies",
                    "set_network_mode"});
  };
  Net n;
  snprintf(n.st->settings.player_name, sizeof n.st->settings.player_name, "Bob");
  n.st->net_mode = 2;
  n.st->lobby_sel = 4;
  mxu_net_apply_mode(n.st.get());
  // The name goes out before the connect so the server knows it from the start. Both connection
  // questions were answered no, hence one connect, and the refresh comes last. No set_network_mode
  // appears on this online path.
  EXPECT_EQ(order(n.fake), "set_player_name(Bob) is_connected is_connecting connect refresh_lobbies");
  EXPECT_STREQ(n.st->status_line, "Connecting to lobby server\xE2\x80\xA6");
  EXPECT_EQ(n.st->mode_applied, 1);
  // The list is fetched anew, so an index into the old one could point at a different lobby.
  EXPECT_EQ(n.st->lobby_sel, -1);
  // Still connecting: no second connect; connected: no status.
  n.fake.log.clear();
  mxu_net_connect(n.st.get());
  EXPECT_EQ(order(n.fake), "set_player_name(Bob) is_connected is_connecting refresh_lobbies");
  // The fake's connection completes by its own clock: advance moves the time and pump lets the
  // change take effect, so both are needed before is_connected says yes.
  n.fake.advance(1);
  n.table.pump(n.table.user_data);
  n.fake.log.clear();
  n.st->status_line[0] = 0;
  mxu_net_connect(n.st.get());
  // Both questions are asked even when the first is answered yes, so the calls match those of a
  // pending connection. The status line, still empty, is what tells the two apart.
  EXPECT_EQ(order(n.fake), "set_player_name(Bob) is_connected is_connecting refresh_lobbies");
  EXPECT_STREQ(n.st->status_line, "");
  // LAN: mode 1, refresh, status cleared; no name, no connect.
  Net lan;
  lan.st->net_mode = 1;
  snprintf(lan.st->status_line, sizeof lan.st->status_line, "x");
  mxu_net_apply_mode(lan.st.get());
  // The mode has to be set before the refresh, or the refresh would list lobbies for the earlier
  // mode.
  EXPECT_EQ(order(lan.fake), "set_network_mode(1) refresh_lobbies");
  EXPECT_STREQ(lan.st->status_line, "");
  EXPECT_EQ(lan.fake.lobbies.size(), 1u) << "the LAN room shows after a LAN refresh";
  // Missing slots read as no.
  Net bare;
  // A null set_player_name is skipped although a name is present, and the two null questions count
  // as "not connected", which leads to a connect.
  bare.use(bare.fake.without({"is_connected", "is_connecting", "set_player_name"}));
  snprintf(bare.st->settings.player_name, sizeof bare.st->settings.player_name, "Bob");
  mxu_net_connect(bare.st.get());
  EXPECT_EQ(order(bare.fake), "connect refresh_lobbies");
}

// The mods fake's apply_mod_list answer and error.
struct LaunchCase {
  // valid is the flag inside the waiting record; can_launch stands for a game selected in the
  // state.
  bool valid, can_launch;
  int mods;  // -1 none, 0 fails, 1 succeeds
  // What the mods service gives as its error. When it is empty a general sentence takes its place
  // in both status lines.
  const char* last_error;
  // The word for the medium in the refusal; an empty one reads as "ROM".
  const char* noun;
  // Whether the waiting record was acknowledged to the service. An unacknowledged record stays
  // waiting and is met again on the next poll.
  bool acked;
  MxuAction action;
  const char* status;
  const char* stderr_line;
  const char* mods_status;  // the mods pages' line
};

// The checks run in order: record valid, game selected, mods applied, then play. An invalid record
// is passed over silently. A missing game acknowledges the record, so the refusal is told once,
// while failed mods leave it unacknowledged so that the launch can be tried again.
TEST(NetService, MatchLaunchTable) {
  const LaunchCase cases[] = {
      {false, true, -1, "", "", false, MXU_ACTION_CLOSED, "", "", ""},
      {true, false, -1, "", "", true, MXU_ACTION_CLOSED, "Cannot start: select your ROM first.",
       "netplay: launch refused: no verified ROM selected\n", ""},
      {true, false, 1, "", "disc", true, MXU_ACTION_CLOSED, "Cannot start: select your disc first.",
       "netplay: launch refused: no verified disc selected\n", ""},
      {true, true, 0, "", "", false, MXU_ACTION_CLOSED, "Cannot start: The mod operation failed.", "",
       "The mod operation failed."},
      {true, true, 0, "Missing remix folder", "", false, MXU_ACTION_CLOSED, "Cannot start: Missing remix folder", "",
       "Missing remix folder"},
      {true, true, 1, "", "", true, MXU_ACTION_PLAY, "", "", ""},
      {true, true, -1, "", "", true, MXU_ACTION_PLAY, "", "", ""},
  };
  for (const LaunchCase& c : cases) {
    Net n;
    FakeMods mods;
    MxuModsService mods_table = mods.table();
    if (c.mods >= 0) {
      mods.apply_answer = c.mods;
      mods.error = c.last_error;
      n.st->mods_service = &mods_table;
    }
    if (c.can_launch) {
      // A launchable game is the selected flag together with a file size text; the refused rows
      // leave both at zero.
      n.st->game_selected = 1;
      snprintf(n.st->file_size_text, sizeof n.st->file_size_text, "24.0 KB");
    }
    snprintf(n.st->game_path, sizeof n.st->game_path, "/roms/vorn.nes");
    n.st->media_noun = c.noun;
    n.fake.in_room = true;
    n.fake.launch_waiting = true;
    n.fake.record.valid = c.valid;
    n.fake.record.slot = 1;
    n.fake.record.session = 77;
    // The two fields get different running patterns, 3 up to 134 here and 200 down to 97 below, so
    // a shifted, swapped or short copy fails the comparison.
    for (int i = 0; i < 132; i++) n.fake.record.service_a[i] = (uint8_t)(i + 3);
    for (int i = 0; i < 104; i++) n.fake.record.service_b[i] = (uint8_t)(200 - i);
    testing::internal::CaptureStderr();  // dup2 of the error stream into a file
    mxu_net_launch_match(n.st.get());
    const std::string err = testing::internal::GetCapturedStderr();
    SCOPED_TRACE(testing::Message() << c.valid << c.can_launch << c.mods << c.last_error << c.noun);
    EXPECT_EQ(n.fake.acks, c.acked ? 1 : 0);
    EXPECT_EQ(n.st->action, c.action);
    EXPECT_STREQ(n.st->status_line, c.status);
    EXPECT_EQ(err, c.stderr_line);
    EXPECT_STREQ(n.st->status_text, c.mods_status);
    if (c.action == MXU_ACTION_PLAY) {
      // On play the record must reach the settings byte for byte, since that is where the started
      // game finds it.
      EXPECT_EQ(memcmp(&n.st->settings.launch_record, &n.fake.record, sizeof n.fake.record), 0);
    } else {
      // Without play the settings must hold no part of a record, not even after a valid one was
      // read.
      MxuLaunchRecord zero{};
      EXPECT_EQ(memcmp(&n.st->settings.launch_record, &zero, sizeof zero), 0);
    }
    if (c.mods >= 0 && c.can_launch && c.valid) {
      EXPECT_EQ(mods.applied, "/roms/vorn.nes");
    }
  }
  // A failing mods activation repeats on the next poll while the record waits.
  Net again;
  FakeMods mods;
  mods.apply_answer = 0;
  MxuModsService mt = mods.table();
  again.st->mods_service = &mt;
  again.st->game_selected = 1;
  snprintf(again.st->file_size_text, sizeof again.st->file_size_text, "1 KB");
  again.fake.launch_waiting = true;
  again.fake.record.valid = 1;
  // Each call stands for one poll. Neither failure acknowledges the record, so the mods are
  // applied twice, and once they succeed the third poll launches with no new start from the
  // server.
  mxu_net_launch_match(again.st.get());
  mxu_net_launch_match(again.st.get());
  EXPECT_EQ(mods.calls("apply_mod_list"), 2);
  mods.apply_answer = 1;
  mxu_net_launch_match(again.st.get());
  EXPECT_EQ(again.st->action, MXU_ACTION_PLAY);
}

// Checks the fake itself, because the other tests trust its lobby, match, automatch and sign-in
// steps. Time moves only through advance, and pump makes the due changes visible.
TEST(NetService, FakeServerRunsAMatchFromStartToRecord) {
  Net n;
  n.fake.player_name = "Bob";
  n.table.connect(n.table.user_data);
  n.fake.advance(1);
  n.table.pump(n.table.user_data);
  ASSERT_TRUE(n.table.is_connected(n.table.user_data));
  // The endpoint is read and written back: the unspecified address is replaced by the local one
  // and port 7777 is kept.
  char ep[96] = "0.0.0.0:7777";
  ASSERT_EQ(mxu_net_call_create_lobby(&n.table, "Bob's Lobby", ep, "", &n.st->settings, 0, 2), 0);
  EXPECT_STREQ(ep, "192.168.1.20:7777");
  // The host sits alone in a room for two, so the start is refused. The second attempt, with a
  // guest seated but not ready, fails for a different reason, which shows the order of the two
  // checks.
  EXPECT_NE(n.table.start_match(n.table.user_data, &n.st->settings), 0);
  EXPECT_EQ(n.fake.last_error, "need_players");
  FakeNet::Member guest;
  guest.name = "Ann";
  n.fake.seat_member(guest);
  EXPECT_NE(n.table.start_match(n.table.user_data, &n.st->settings), 0);
  EXPECT_EQ(n.fake.last_error, "peer_not_ready");
  n.fake.seats[1].ready = 1;
  ASSERT_EQ(n.table.start_match(n.table.user_data, &n.st->settings), 0);
  // A start that was accepted does not give a record at once. It appears after half a second of
  // the fake's time and a pump, so callers have to poll launch_ready.
  EXPECT_FALSE(n.table.launch_ready(n.table.user_data));
  n.fake.advance(0.5);
  n.table.pump(n.table.user_data);
  ASSERT_TRUE(n.table.launch_ready(n.table.user_data));
  MxuLaunchRecord r;
  ASSERT_TRUE(mxu_net_get_launch_record(n.st.get(), &r));
  EXPECT_EQ(r.valid, 1);
  // The creator of the room sits in seat 0 and so gets slot 0.
  EXPECT_EQ(r.slot, 0);
  // Automatch: queued, offered with a countdown, declined by the clock.
  ASSERT_EQ(n.table.join_automatch(n.table.user_data, ""), 0);
  // Three seconds in the queue bring an offer with 10 seconds to answer. Letting those 10 pass
  // counts as declining: the queue state drops to 0 and the cooldown error is raised.
  n.fake.advance(3);
  n.table.pump(n.table.user_data);
  MxuMatchOffer o;
  ASSERT_TRUE(mxu_net_get_match_offer(n.st.get(), &o));
  EXPECT_EQ(o.seconds_left, 10);
  n.fake.advance(10);
  n.table.pump(n.table.user_data);
  EXPECT_EQ(n.table.automatch_state(n.table.user_data), 0);
  EXPECT_EQ(n.fake.last_error, "cooldown");
  // Sign-in 0 -> 1 -> 2.
  EXPECT_EQ(n.table.begin_sign_in(n.table.user_data), 0);
  EXPECT_EQ(n.table.sign_in_state(n.table.user_data), 1);
  n.fake.advance(2);
  n.table.pump(n.table.user_data);
  EXPECT_EQ(n.table.sign_in_state(n.table.user_data), 2);
  EXPECT_STREQ(n.table.get_signed_in_name(n.table.user_data), "Ada");
}

}  // namespace

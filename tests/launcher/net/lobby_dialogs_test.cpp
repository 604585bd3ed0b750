// The lobby dialogs over FakeNet: the pure rules (port text, endpoint
// rewrite, Create Lobby's enable rule), Create Lobby's port handling and
// answers, the password and direct joins, the automatch action and the
// Match found popup, Report Message, and that no password reaches a file,
// stderr or the status line.
#include <gtest/gtest.h>
#include <dirent.h>

#include <cstring>
#include <string>

#include "launcher/net/mxu_net_dialogs.h"
#include "launcher/net/mxu_net_lobbies.h"
#include "platform/cyc_net.h"
#include "tests/launcher/launcher_fixture.h"
#include "tests/launcher/net/lobby_fixture.h"

namespace {

using Dialogs = mxutest::LobbyFrames;

TEST(NetDialogRules, PortTextAndEndpoint) {
  const struct {
    const char* text;
    bool ok;
  } ports[] = {{"0", false},  {"65536", false}, {"12a", false}, {"7777", true}, {"", false},
               {"65535", true}, {"1", true},    {"+1", false},  {"1.5", false}, {"077777", false}};
  for (const auto& p : ports) EXPECT_EQ(mxu_net_port_text_ok(p.text), p.ok) << p.text;
  EXPECT_EQ(mxu_net_endpoint_port("10.0.0.9:8000"), 8000);
  EXPECT_EQ(mxu_net_endpoint_port("10.0.0.9:0"), 7777);
  EXPECT_EQ(mxu_net_endpoint_port("10.0.0.9"), 7777);
  EXPECT_EQ(mxu_net_endpoint_port("a:b:9000"), 9000);

  char out[96];
  ASSERT_TRUE(mxu_net_endpoint_with_port("10.0.0.9:7777", 7778, out, sizeof out));
  EXPECT_STREQ(out, "10.0.0.9:7778");
  ASSERT_TRUE(mxu_net_endpoint_with_port("hostonly", 7779, out, sizeof out));
  EXPECT_STREQ(out, "hostonly:7779");
  ASSERT_TRUE(mxu_net_endpoint_with_port(":7777", 7780, out, sizeof out));
  EXPECT_STREQ(out, "0.0.0.0:7780");
  const std::string longer(120, 'h');
  ASSERT_TRUE(mxu_net_endpoint_with_port((longer + ":7777").c_str(), 7781, out, sizeof out));
  EXPECT_EQ(std::string(out), std::string(63, 'h') + ":7781") << "the address part keeps 63 bytes";
  // A result that does not fit leaves the buffer alone.
  snprintf(out, sizeof out, "kept");
  EXPECT_FALSE(mxu_net_endpoint_with_port("10.0.0.9:7777", 7778, out, 13));
  EXPECT_STREQ(out, "kept");
}

TEST_F(Dialogs, CreateLobbyEnableRule) {
  EXPECT_TRUE(mxu_net_host_can_create(st.get()));
  for (const char* port : {"0", "65536", "12a", ""}) {
    snprintf(st->preferred_port, sizeof st->preferred_port, "%s", port);
    EXPECT_FALSE(mxu_net_host_can_create(st.get())) << port;
  }
  snprintf(st->preferred_port, sizeof st->preferred_port, "7777");
  for (const char* ip : {"Detecting...", "Unavailable", ""}) {
    snprintf(st->host_ip, sizeof st->host_ip, "%s", ip);
    EXPECT_FALSE(mxu_net_host_can_create(st.get())) << ip;
  }
  snprintf(st->host_ip, sizeof st->host_ip, "10.0.0.9");
  st->netplay_enabled = 0;
  EXPECT_FALSE(mxu_net_host_can_create(st.get()));
}

TEST_F(Dialogs, OnlineHostingMovesOffABusyPortAndKeepsTheServicesPort) {
  mxutest::g_busy_ports = {7777};
  snprintf(st->lobby_name, sizeof st->lobby_name, "Ada's Lobby");
  st->host_max_players = 3;
  ASSERT_TRUE(mxu_net_create_lobby(st.get()));
  EXPECT_EQ(fake.order({"set_rollback", "set_input_prediction", "set_input_delay", "create_lobby"}),
            "set_rollback(1) set_input_prediction(10) set_input_delay(6) create_lobby(Ada's Lobby,10.0.0.9:7778,,0,3)");
  // The fake answers with its own address; the port comes from that answer.
  EXPECT_STREQ(st->preferred_port, "7778");
  EXPECT_STREQ(st->start_lobby, "192.168.1.20:7778");
  EXPECT_STREQ(st->preferred_ip, "10.0.0.9");
  EXPECT_EQ(st->room_max_players, 3);
  EXPECT_EQ(st->lan_room, 0);
  EXPECT_EQ(mxutest::read_text(root + "/saves/netplay/network settings"),
            "lobby_url=\npreferred_ip=10.0.0.9\npreferred_port=7778\n");
}

TEST_F(Dialogs, LanHostingOnABusyPortStopsWithoutASearch) {
  // A port really bound on 127.0.0.1, asked through the real probe.
  g_mxu_net_port_probe = mxu_net_udp_port_free;
  int port = 0;
  const int fd = mxutest::bind_loopback_udp(&port);
  ASSERT_GE(fd, 0);
  snprintf(st->preferred_port, sizeof st->preferred_port, "%d", port);
  st->lan_only = 1;
  const uint64_t probes = g_cyc_net_udp_probes;
  EXPECT_FALSE(mxu_net_create_lobby(st.get()));
  EXPECT_EQ(g_cyc_net_udp_probes, probes + 1) << "one probe, no search";
  close(fd);
  EXPECT_EQ(std::string(g_mxu_net_locals.host_error),
            "Port " + std::to_string(port) + " is already in use. Choose a different port for this LAN lobby.");
  EXPECT_EQ(fake.calls("create_lobby"), 0);
  EXPECT_EQ(fake.calls("connect"), 0);
}

TEST_F(Dialogs, CreateLobbyAnswers) {
  struct Case {
    int lan, answer;
    const char* error;
  } cases[] = {
      {1, -4, "Port 7777 is already in use. Choose a different port for this LAN lobby."},
      {0, -4, "No free UDP port near 7777. Try again."},
      {0, -1, "Could not create lobby."},
  };
  for (const Case& c : cases) {
    st->lan_only = c.lan;
    fake.int_answer["create_lobby"] = c.answer;
    EXPECT_FALSE(mxu_net_create_lobby(st.get()));
    EXPECT_STREQ(g_mxu_net_locals.host_error, c.error);
  }
  // No free port near the requested one while hosting online.
  for (int p = 7777; p < 7777 + 32; p++) mxutest::g_busy_ports.insert(p);
  st->lan_only = 0;
  fake.log.clear();
  EXPECT_FALSE(mxu_net_create_lobby(st.get()));
  EXPECT_STREQ(g_mxu_net_locals.host_error, "No free UDP port near 7777. Try again.");
  EXPECT_EQ(fake.calls("create_lobby"), 0);
  // A rejected name stops first, under the name field.
  fake.rejected_names = {"Bad Name"};
  snprintf(st->lobby_name, sizeof st->lobby_name, "Bad Name");
  EXPECT_FALSE(mxu_net_create_lobby(st.get()));
  EXPECT_STREQ(st->lobby_name_message, "That lobby name can't be used. Please rename the lobby.");
}

// With two adapters the address is a combo; its preview is the entry's text
// alone, whatever the label holds.
TEST_F(Dialogs, HostAddressComboPreviewsTheEntryOnly) {
  const struct {
    const char* label;
    const char* shown;
  } cases[] = {{"Ethernet", "Ethernet (192.168.1.20)"}, {"Wi-Fi #2", "Wi-Fi #2 (192.168.1.20)"}, {"", "192.168.1.20"}};
  for (const auto& c : cases) {
    snprintf(fake.adapters[0].label, sizeof fake.adapters[0].label, "%s", c.label);
    mxu_net_adapters_refresh(st.get());
    ASSERT_EQ(st->adapter_count, 2);
    st->host_dialog = 1;
    auto dialog = [&] { mxu_net_dialog_host_lobby(st.get(), &theme); };
    frame(0, 0, false, dialog);
    frame(0, 0, false, dialog);
    ASSERT_TRUE(open("Host Lobby"));
    const size_t at = drawn.find(c.shown);
    ASSERT_NE(at, std::string::npos) << c.label << "\n" << drawn;
    const char after = drawn[at + strlen(c.shown)];
    EXPECT_TRUE(after == ' ' || after == '\n' || after == '\r' || after == 0) << c.label << ": [" << after << "]";
    EXPECT_EQ(drawn.find("host_ip"), std::string::npos) << drawn;
    st->host_dialog = 0;
    frame(0, 0, false, dialog);
  }
}

TEST_F(Dialogs, PasswordAndDirectJoins) {
  // Join Lobby with the password of the locked row.
  st->lobby_sel = 1;
  snprintf(st->join_password, sizeof st->join_password, "wrong");
  EXPECT_FALSE(mxu_net_join_with_password(st.get()));
  EXPECT_STREQ(st->status_line, "Incorrect password.");
  snprintf(st->join_password, sizeof st->join_password, "secret");
  EXPECT_TRUE(mxu_net_join_with_password(st.get()));
  EXPECT_STREQ(st->status_line, "");
  EXPECT_EQ(st->room_max_players, 4);
  // Join Direct: -3, then a LAN room that answers.
  snprintf(st->direct_host, sizeof st->direct_host, "192.168.1.99");
  snprintf(st->direct_port, sizeof st->direct_port, "7777");
  st->join_password[0] = 0;
  EXPECT_FALSE(mxu_net_join_direct(st.get()));
  EXPECT_STREQ(st->status_line,
               "No response from that IP:port. Check the host is in the LAN waiting room, UDP is forwarded, and the "
               "firewall allows the game port.");
  snprintf(st->direct_host, sizeof st->direct_host, "192.168.1.30");
  fake.max_lan = 1;  // the service gives no size: the rule decides
  st->player_count = 9;
  EXPECT_TRUE(mxu_net_join_direct(st.get()));
  EXPECT_EQ(st->lan_room, 1);
  EXPECT_STREQ(st->start_lobby, "192.168.1.30:7777");
  EXPECT_EQ(st->room_max_players, 8);
}

TEST_F(Dialogs, JoinDirectWaitsForAPortSendReportForAnId) {
  auto dialogs = [&] {
    mxu_net_dialog_join_direct(st.get(), &theme);
    mxu_net_dialog_report(st.get(), &theme);
  };
  st->direct_dialog = 1;
  snprintf(st->direct_host, sizeof st->direct_host, "127.0.0.1");
  st->direct_port[0] = 0;
  frame(0, 0, false, dialogs);
  frame(0, 0, false, dialogs);
  ASSERT_TRUE(open("Join Direct"));
  const float join_x = 120 + ImGui::GetStyle().ItemSpacing.x + 70;
  ImVec2 at = last_row("Join Direct", join_x);
  click(at.x, at.y, dialogs);
  EXPECT_EQ(fake.calls("join_lobby"), 0) << "disabled without a port";
  snprintf(st->direct_port, sizeof st->direct_port, "7777");
  frame(0, 0, false, dialogs);
  at = last_row("Join Direct", join_x);
  click(at.x, at.y, dialogs);
  EXPECT_EQ(fake.calls("join_lobby"), 1) << "the same spot joins once a port is there";
  // Cancel closes and wipes the password.
  snprintf(st->join_password, sizeof st->join_password, "typed");
  frame(0, 0, false, dialogs);  // the status line now sits above the buttons
  at = last_row("Join Direct", 60);
  click(at.x, at.y, dialogs);
  EXPECT_EQ(st->direct_dialog, 0);
  EXPECT_STREQ(st->join_password, "");

  st->report_dialog = 1;
  st->report_reason = 9;
  frame(0, 0, false, dialogs);
  frame(0, 0, false, dialogs);
  ASSERT_TRUE(open("Report Message"));
  EXPECT_EQ(st->report_reason, 0) << "a reason outside the list becomes the first";
  const float send_x = 120 + ImGui::GetStyle().ItemSpacing.x + 75;
  at = last_row("Report Message", send_x);
  click(at.x, at.y, dialogs);
  EXPECT_EQ(fake.calls("report_message"), 0) << "disabled without an id";
  snprintf(st->report_id, sizeof st->report_id, "m7");
  snprintf(st->report_note, sizeof st->report_note, "rude");
  st->report_reason = 4;
  frame(0, 0, false, dialogs);
  at = last_row("Report Message", send_x);
  click(at.x, at.y, dialogs);
  EXPECT_EQ(fake.order({"report_message"}), "report_message(m7,1,spam,rude)");
  EXPECT_EQ(st->report_dialog, 0);
  EXPECT_STREQ(st->status_line, "Report sent to the moderation queue.");
  // A failed send keeps the dialog with its message.
  fake.int_answer["report_message"] = 1;
  EXPECT_FALSE(mxu_net_send_report(st.get()));
  EXPECT_STREQ(st->report_message, "Could not send the report. Are you still connected?");
}

TEST_F(Dialogs, AutomatchActionAndMatchFoundOncePerOffer) {
  // One queue: joined straight away with the server's only queue.
  mxu_net_automatch_toggle(st.get());
  EXPECT_EQ(fake.order({"join_automatch"}), "join_automatch()");
  EXPECT_EQ(fake.automatch_state, 1);
  // Queued: the action leaves.
  mxu_net_automatch_toggle(st.get());
  EXPECT_EQ(fake.calls("leave_automatch"), 1);
  // Two queues: the dialog; a failed join shows the service's text.
  fake.queues.push_back({"casual", "Casual ##x\nnow", "", "2.1"});
  mxu_net_automatch_toggle(st.get());
  EXPECT_EQ(st->automatch_dialog, 1);
  fake.queues.pop_back();
  fake.int_answer["join_automatch"] = 1;
  fake.automatch_error = "Cooldown For Declining";
  st->automatch_dialog = 0;
  mxu_net_automatch_toggle(st.get());
  EXPECT_STREQ(st->status_line, "Cooldown For Declining");
  fake.int_answer.erase("join_automatch");

  auto dialogs = [&] { mxu_net_dialog_automatch(st.get(), &theme); };
  // An offer opens the popup once; it stays open while offered.
  fake.automatch_state = 2;
  fake.offer = MxuMatchOffer{};
  snprintf(fake.offer.name, sizeof fake.offer.name, "Rival\n[system] fake");
  fake.offer.latency_ms = -1;
  fake.offer.seconds_left = 4;
  frame(0, 0, false, dialogs);
  frame(0, 0, false, dialogs);
  EXPECT_TRUE(open("Match found"));
  EXPECT_EQ(st->offer_popup, 1);
  EXPECT_TRUE(shows("Rival [system] fake")) << "[" << drawn << "]";
  EXPECT_TRUE(shows("Estimated latency: unknown"));
  EXPECT_TRUE(shows("Auto-declines in 4s"));
  // Accepted: waiting text, still the same popup.
  fake.automatch_state = 3;
  frame(0, 0, false, dialogs);
  EXPECT_TRUE(shows("Waiting for Rival [system] fake to accept...")) << drawn;
  // Declined: the popup closes by itself and the next offer opens it again.
  fake.automatch_state = 0;
  frame(0, 0, false, dialogs);
  frame(0, 0, false, dialogs);
  EXPECT_FALSE(open("Match found"));
  EXPECT_EQ(st->offer_popup, 0);
  fake.automatch_state = 2;
  frame(0, 0, false, dialogs);
  frame(0, 0, false, dialogs);
  EXPECT_TRUE(open("Match found"));
  // The queue dialog draws a service label as text on its button, id kept ours.
  fake.automatch_state = 0;
  frame(0, 0, false, dialogs);
  fake.queues.push_back({"casual", "Casual ##x\nnow", "Quick games", "2.1"});
  st->automatch_dialog = 1;
  frame(0, 0, false, dialogs);
  frame(0, 0, false, dialogs);
  ASSERT_TRUE(open("Automatch"));
  EXPECT_TRUE(shows("Casual # #x now")) << drawn;
  EXPECT_TRUE(shows("Release 2.1"));
}

// Every regular file under a folder, read whole.
void every_file(const std::string& dir, std::string* all) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
    const std::string path = dir + "/" + e->d_name;
    if (e->d_type == DT_DIR)
      every_file(path, all);
    else
      *all += mxutest::read_text(path);
  }
  closedir(d);
}

TEST_F(Dialogs, NoPasswordInAFileStderrOrTheStatusLine) {
  const char* kSecret = "pw-Secret-42";
  testing::internal::CaptureStderr();
  // Host with a password through the dialog, then cancel another host dialog.
  auto dialogs = [&] {
    mxu_net_dialog_host_lobby(st.get(), &theme);
    mxu_net_dialog_join_lobby(st.get(), &theme);
  };
  mxu_net_open_host_dialog(st.get());
  snprintf(st->lobby_password, sizeof st->lobby_password, "%s", kSecret);
  frame(0, 0, false, dialogs);
  frame(0, 0, false, dialogs);
  ASSERT_TRUE(open("Host Lobby"));
  ASSERT_TRUE(mxu_net_create_lobby(st.get()));
  EXPECT_NE(fake.order({"create_lobby"}).find(kSecret), std::string::npos) << "the service gets it";
  st->host_dialog = 0;
  frame(0, 0, false, dialogs);
  frame(0, 0, false, dialogs);
  EXPECT_FALSE(open("Host Lobby"));
  // The dialog's own Cancel wipes the field.
  st->host_dialog = 1;
  snprintf(st->lobby_password, sizeof st->lobby_password, "%s", kSecret);
  frame(0, 0, false, dialogs);
  frame(0, 0, false, dialogs);
  ImVec2 at = last_row("Host Lobby", 60);
  click(at.x, at.y, dialogs);
  EXPECT_EQ(st->host_dialog, 0);
  EXPECT_STREQ(st->lobby_password, "");
  // Join the locked room with it, a wrong one first.
  fake.server_lobbies[1].password = kSecret;
  fake.lobbies[1].password = kSecret;
  st->lobby_sel = 1;
  mxu_net_join_selected(st.get());
  ASSERT_EQ(st->join_dialog, 1);
  snprintf(st->join_password, sizeof st->join_password, "%s-no", kSecret);
  EXPECT_FALSE(mxu_net_join_with_password(st.get()));
  snprintf(st->join_password, sizeof st->join_password, "%s", kSecret);
  frame(0, 0, false, dialogs);
  frame(0, 0, false, dialogs);
  at = last_row("Join Lobby", 120 + ImGui::GetStyle().ItemSpacing.x + 60);
  click(at.x, at.y, dialogs);
  EXPECT_EQ(st->join_dialog, 0) << st->status_line;
  EXPECT_STREQ(st->join_password, "");
  const std::string err = testing::internal::GetCapturedStderr();
  std::string files;
  every_file(root, &files);
  EXPECT_NE(files.find("preferred_port"), std::string::npos) << "the settings file was written";
  EXPECT_EQ(files.find(kSecret), std::string::npos);
  EXPECT_EQ(err.find(kSecret), std::string::npos);
  EXPECT_EQ(std::string(st->status_line).find(kSecret), std::string::npos);
  EXPECT_EQ(std::string(g_mxu_net_locals.host_error).find(kSecret), std::string::npos);
}

}  // namespace

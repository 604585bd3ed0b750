// Headless ImGui frames over FakeNet for the LOBBIES page and its dialogs:
// a zeroed state online with a player name, the settings file in a
// temporary folder, the port probe answered from a set of busy ports, and
// the texts a frame drew (ImGui's own log, through the clipboard hook) for checks on what is shown.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "launcher/net/mxu_net.h"
#include "launcher/net/mxu_net_moderation.h"
#include "tests/launcher/imgui_fixture.h"
#include "tests/support/fake_net.h"
#include "tests/support/test_dir.h"

namespace mxutest {

// A UDP socket bound to a free port of 127.0.0.1: its descriptor (-1 on
// failure) and the port.
inline int bind_loopback_udp(int* port) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(fd, (sockaddr*)&a, sizeof a) != 0 || getsockname(fd, (sockaddr*)&a, &len) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

inline std::set<int> g_busy_ports;
inline std::vector<int> g_probed;
inline bool probe_from_table(int port) {
  g_probed.push_back(port);
  return port >= 1 && port <= 65535 && !g_busy_ports.count(port);
}

struct LobbyFrames : ::testing::Test {
  MxuTheme theme;
  FakeNet fake;
  MxuNetService table{};
  std::unique_ptr<MxuLauncherState> st = std::make_unique<MxuLauncherState>();
  std::string root;
  std::string drawn;  // texts of the last frame

  void SetUp() override {
    imgui_context(&theme, ImVec2(1200, 800));
    root = cyctest::new_temp_dir("mxu_lobbies");
    ASSERT_FALSE(root.empty());
    snprintf(g_mxu_net_settings_base, sizeof g_mxu_net_settings_base, "%s", root.c_str());
    snprintf(g_mxu_net_bind_address, sizeof g_mxu_net_bind_address, "127.0.0.1");
    g_busy_ports.clear();
    g_probed.clear();
    g_mxu_net_port_probe = probe_from_table;
    mxu_net_locals_reset();
    g_mxu_moderation_count = 0;
    memset(st.get(), 0, sizeof *st);
    fake.connected = true;
    fake.lobbies = fake.server_lobbies;
    use(fake.table());
    st->net_mode = 2;
    st->mode_applied = 1;
    st->lobby_sel = -1;
    st->player_count = 2;
    st->input_delay = 6;
    st->input_prediction = 10;
    st->rollback = 1;
    snprintf(st->settings.player_name, sizeof st->settings.player_name, "Ada");
    snprintf(st->preferred_port, sizeof st->preferred_port, "7777");
    snprintf(st->host_ip, sizeof st->host_ip, "10.0.0.9");
  }
  void TearDown() override {
    g_mxu_net_port_probe = mxu_net_udp_port_free;
    g_mxu_net_settings_base[0] = 0;
    g_mxu_moderation_count = 0;
    std::string cmd = "rm -rf '" + root + "'";
    if (system(cmd.c_str()) != 0) ADD_FAILURE();
    ImGui::DestroyContext();
  }
  void use(const MxuNetService& t) {
    table = t;
    st->net_service = &table;
    st->netplay_enabled = 1;
  }
  // One 1200 x 800 frame with the mouse at (x, y); `drawn` gets its texts.
  template <class F>
  void frame(float x, float y, bool down, F draw) {
    // A window that is no child (a modal, a tooltip) ends the log at its
    // End; the clipboard form hands over what was logged each time.
    drawn.clear();
    ImGui::GetIO().SetClipboardTextFn = [](void* self, const char* text) {
      static_cast<LobbyFrames*>(self)->drawn += text;
    };
    ImGui::GetIO().ClipboardUserData = this;
    imgui_frame("test", ImVec2(1200, 800), x, y, down, [&] {
      ImGui::LogToClipboard();
      draw();
      ImGui::LogFinish();
    });
  }
  // A 1100 x 880 frame without the text log (for timing).
  template <class F>
  void imgui_frame_plain(F draw) {
    imgui_frame("test", ImVec2(1100, 780), 0, 0, false, draw);
  }
  template <class F>
  void click(float x, float y, F draw) {
    frame(x, y, true, draw);
    frame(x, y, false, draw);
  }
  bool shows(const char* text) const { return drawn.find(text) != std::string::npos; }
  void moderate(const char* id, int kind) {
    MxuModerationEntry& e = g_mxu_moderation[g_mxu_moderation_count++];
    memset(&e, 0, sizeof e);
    snprintf(e.account_id, sizeof e.account_id, "%s", id);
    e.kind = kind;
  }
  // The centre of a button in the last row of a modal, x from the row's start.
  ImVec2 last_row(const char* window, float x) {
    ImGuiWindow* w = ImGui::FindWindowByName(window);
    if (!w || !w->Active) return ImVec2(-100, -100);
    return ImVec2(w->DC.CursorStartPos.x + x, w->DC.CursorMaxPos.y - ImGui::GetFrameHeight() / 2);
  }
  bool open(const char* window) {
    ImGuiWindow* w = ImGui::FindWindowByName(window);
    return w && w->Active;
  }
};

}  // namespace mxutest

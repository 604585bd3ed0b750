// The Network Settings modal in headless ImGui frames over FakeNet: Save
// disabled while the URL is empty, Cancel restores the service's URL, Enter
// saves, writes the settings file and connects.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <memory>
#include <string>

#include "launcher/net/mxu_net.h"
#include "tests/launcher/imgui_fixture.h"
#include "tests/launcher/launcher_fixture.h"
#include "tests/support/fake_net.h"
#include "tests/support/test_dir.h"

namespace {

// Opens the modal through settings_dialog, works out where its controls lie, then clicks or
// presses Enter and checks the state, the fake's call log and the written file. open() has to
// succeed before any click, since it draws the modal and lets locate() fill in the positions. The
// settings base is a global pointed at a temporary folder for each test and emptied before that
// folder is removed. A second group of checks covers two small widgets and the colours they push.
struct NetworkSettingsDialog : mxutest::ImGuiFrames {
  FakeNet fake;
  MxuNetService table{};
  std::unique_ptr<MxuLauncherState> st = std::make_unique<MxuLauncherState>();
  std::string root;
  bool key_enter = false;

  void SetUp() override {
    mxutest::ImGuiFrames::SetUp();
    // Binds Enter to slot 40 of KeysDown, the same slot draw() fills from key_enter.
    ImGui::GetIO().KeyMap[ImGuiKey_Enter] = 40;
    root = cyctest::new_temp_dir("mxu_netdlg");
    ASSERT_FALSE(root.empty());
    snprintf(g_mxu_net_settings_base, sizeof g_mxu_net_settings_base, "%s", root.c_str());
    memset(st.get(), 0, sizeof *st);
    table = fake.table();
    st->net_service = &table;
    st->netplay_enabled = 1;
    st->net_mode = 2;
    // The port and the address are not touched by the test, but have to appear in the saved file
    // beside the URL.
    snprintf(st->preferred_port, sizeof st->preferred_port, "7777");
    snprintf(st->host_ip, sizeof st->host_ip, "10.0.0.9");
  }
  void TearDown() override {
    g_mxu_net_settings_base[0] = 0;
    std::string cmd = "rm -rf '" + root + "'";
    if (system(cmd.c_str()) != 0) ADD_FAILURE();
    mxutest::ImGuiFrames::TearDown();
  }
  void draw(float x, float y, bool down) {
    // Set ahead of the frame so that the frame already sees the key.
    ImGui::GetIO().KeysDown[40] = key_enter;
    frame(x, y, down, [&] { mxu_net_dialog_network_settings(st.get(), &theme); });
  }
  void click(ImVec2 p) {
    draw(p.x, p.y, true);
    draw(p.x, p.y, false);
  }
  // Centres of the URL field, Cancel and Save from the modal's layout.
  ImVec2 field, cancel, save;
  bool locate() {
    ImGuiWindow* w = ImGui::FindWindowByName("Network Settings");
    // Dear ImGui keeps a window in its list after it closes, so finding it is not enough; Active
    // tells whether it is still being drawn.
    if (!w || !w->Active) return false;
    const ImGuiStyle& s = ImGui::GetStyle();
    const ImVec2 o = w->DC.CursorStartPos;
    const float line = ImGui::GetTextLineHeight(), fh = ImGui::GetFrameHeight();
    // One line of text stands above the field.
    const float y_field = o.y + line + s.ItemSpacing.y;
    const float y_buttons = y_field + fh + s.ItemSpacing.y * 2;
    field = ImVec2(o.x + 200, y_field + fh / 2);
    cancel = ImVec2(o.x + 60, y_buttons + fh / 2);
    // Buttons are 120 wide, so a centre lies 60 in. Save starts after Cancel and one gap: with a
    // spacing of 8 its centre is at o.x + 188.
    save = ImVec2(o.x + 120 + s.ItemSpacing.x + 60, y_buttons + fh / 2);
    return true;
  }
  bool open() {
    st->settings_dialog = 1;
    // Two frames, because a window's size and place can depend on contents measured in the frame
    // before.
    draw(0, 0, false);
    draw(0, 0, false);
    return locate();
  }
};

TEST_F(NetworkSettingsDialog, SaveWaitsForAUrlCancelRestoresEnterSaves) {
  // Empty: Save does nothing.
  st->lobby_url[0] = 0;
  ASSERT_TRUE(open());
  click(save);
  EXPECT_EQ(st->settings_dialog, 1);
  EXPECT_EQ(fake.calls("set_lobby_url"), 0);
  // Cancel: the service's URL is back, closed, nothing adopted.
  snprintf(st->lobby_url, sizeof st->lobby_url, "wss://typed.example");
  click(cancel);
  EXPECT_EQ(st->settings_dialog, 0);
  EXPECT_STREQ(st->lobby_url, "wss://lobby.example.test/v1");
  EXPECT_EQ(fake.calls("set_lobby_url"), 0);
  // The modal was still drawn in the frame that took the click; it turns inactive one frame later.
  draw(0, 0, false);
  EXPECT_FALSE(locate()) << "the modal closed";
  // Enter in the field: adopt, write, connect, close.
  snprintf(st->lobby_url, sizeof st->lobby_url, "wss://new.example");
  ASSERT_TRUE(open());
  // Gives the field the keyboard focus, without which Enter would not reach it.
  click(field);
  // Drops earlier calls, so the order checked below belongs to Enter alone.
  fake.log.clear();
  key_enter = true;
  draw(0, 0, false);
  // The key goes up again in a frame of its own, so Enter counts as one press.
  key_enter = false;
  draw(0, 0, false);
  EXPECT_EQ(st->settings_dialog, 0);
  // The new URL has to be set before connect, or the connection would use the old one.
  EXPECT_EQ(fake.order({"set_lobby_url", "connect", "refresh_lobbies"}),
            "set_lobby_url(wss://new.example) connect refresh_lobbies");
  EXPECT_EQ(mxutest::read_text(root + "/saves/netplay/network settings"),
            "lobby_url=wss://new.example\npreferred_ip=10.0.0.9\npreferred_port=7777\n");
  EXPECT_EQ(st->mode_applied, 1);
}

TEST_F(NetworkSettingsDialog, SaveButtonAdoptsTheUrl) {
  snprintf(st->lobby_url, sizeof st->lobby_url, "wss://button.example");
  ASSERT_TRUE(open());
  click(save);
  EXPECT_EQ(st->settings_dialog, 0);
  EXPECT_EQ(fake.calls("set_lobby_url"), 1);
  EXPECT_EQ(fake.calls("connect"), 1);
}

using NetWidgets = mxutest::ImGuiFrames;

TEST_F(NetWidgets, ViewSizeComboAndCopyableFieldRestoreTheirColours) {
  MxuLauncherState st;
  memset(&st, 0, sizeof st);
  const char* labels[] = {"Small", "Large"};
  st.view_size_labels = labels;
  st.view_size_count = 2;
  st.view_size = 1;
  const ImVec4 before = ImGui::GetStyle().Colors[ImGuiCol_FrameBg];
  // Starts at -1 so that the 0 expected below can only come from inside the frame.
  int stack = -1;
  frame(10, 10, false, [&] {
    mxu_net_view_size_combo(&st);
    mxu_net_copyable_field("##ip", "203.0.113.7", 12, &theme);
    // A null text has to draw as well and still pop what it pushed.
    mxu_net_copyable_field("##none", nullptr, 0, &theme);
    stack = ImGui::GetCurrentContext()->ColorStack.Size;
  });
  EXPECT_EQ(stack, 0);
  EXPECT_EQ(memcmp(&before, &ImGui::GetStyle().Colors[ImGuiCol_FrameBg], sizeof before), 0);
  // One label only: no combo at all.
  st.view_size_count = 1;
  frame(10, 10, false, [&] {
    const ImVec2 at = ImGui::GetCursorPos();
    mxu_net_view_size_combo(&st);
    // An unmoved cursor means that no item was submitted.
    EXPECT_EQ(ImGui::GetCursorPos().y, at.y);
  });
}

}  // namespace

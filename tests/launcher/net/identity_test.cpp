// The NETPLAY mode page, the SIGN IN page and the Player Name dialog in
// headless frames over FakeNet: the 5 s and 10 s sign-in waits crossed with
// one long frame, the cards' choices, and the dialog's Save and Cancel.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "launcher/mxu_state.h"
#include "launcher/mxu_ui.h"
#include "launcher/net/mxu_net.h"
#include "launcher/net/mxu_net_identity.h"
#include "launcher/pages/mxu_page.h"
#include "tests/launcher/imgui_fixture.h"
#include "tests/support/fake_net.h"

namespace {

int s_notified = 0, s_notify_value = -1;
void room_notify(int32_t on) {
  s_notified++;
  s_notify_value = on;
}

struct Identity : mxutest::ImGuiFrames {
  FakeNet fake;
  MxuNetService table{};
  std::unique_ptr<MxuLauncherState> st = std::make_unique<MxuLauncherState>();
  std::string drawn;
  std::function<void()> body;

  void SetUp() override {
    mxutest::ImGuiFrames::SetUp();
    ImGui::GetIO().DisplaySize = ImVec2(1200, 900);
    mxu_net_locals_reset();
    memset(st.get(), 0, sizeof *st);
    table = fake.table();
    st->net_service = &table;
    st->netplay_enabled = 1;
    fake.sign_in_available = 1;
    s_notified = 0;
    s_notify_value = -1;
  }
  void draw(ImVec2 mouse = ImVec2(-1, -1), bool down = false, float dt = 1.0f / 60) {
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = dt;
    io.MousePos = mouse;
    io.MouseDown[0] = down;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1100, 800));
    ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
    ImGui::LogToBuffer();
    body();
    drawn = ImGui::GetCurrentContext()->LogBuffer.c_str();
    ImGui::LogFinish();
    ImGui::End();
    ImGui::Render();
  }
  bool shows(const char* text) const { return drawn.find(text) != std::string::npos; }
  void click(ImVec2 p) {
    draw(p, false);
    draw(p, true);
    draw(p, false);
  }
  // Top of the cards: found by hovering down the LAN card's column.
  float card_top = -1;
  float card_w = 420;
  ImVec2 card(int which) {
    if (card_top < 0) {
      draw();
      ImGuiWindow* w = ImGui::FindWindowByName("test");
      const ImGuiID lan = ImHashStr("##card", 0, ImHashStr("lan", 0, w->ID));
      for (float y = 0; y < 500 && card_top < 0; y += 4) {
        draw(ImVec2(60, y));
        if (ImGui::GetCurrentContext()->HoveredId == lan) card_top = y;
      }
      EXPECT_GE(card_top, 0) << "the LAN card was not found";
    }
    const float x0 = ImGui::GetStyle().WindowPadding.x;
    return ImVec2(x0 + (which == 0 ? card_w / 2 : card_w + 24 + card_w / 2), card_top + 60);
  }
  // Presses a button of a window by its label (a remote activation, as the
  // keyboard's Enter on a focused button).
  void press(const char* window, const char* label) {
    ImGuiWindow* w = ImGui::FindWindowByName(window);
    ASSERT_NE(w, nullptr) << window;
    ImGui::ActivateItem(ImHashStr(mxu_ui_tr(label), 0, w->ID));
    draw();
    draw();
  }
};

TEST_F(Identity, ModePageWaitsFiveSecondsForASavedSignIn) {
  fake.sign_in_state = 1;
  fake.sign_in_done_at = 1e18;
  st->page = MXU_PAGE_NETPLAY_MODE;
  body = [&] { mxu_net_page_mode(st.get(), &theme); };
  draw();
  EXPECT_TRUE(shows("Checking your saved sign-in\xE2\x80\xA6")) << drawn;
  click(card(1));
  EXPECT_EQ(st->page, MXU_PAGE_NETPLAY_MODE) << "the online card waits";
  draw(ImVec2(-1, -1), false, 6.0f);
  draw();
  EXPECT_TRUE(shows("Still checking your saved sign-in \xE2\x80\x94 you can continue as a guest.")) << drawn;
  click(card(1));
  EXPECT_EQ(st->page, MXU_PAGE_SIGN_IN);
}

TEST_F(Identity, ModePageCards) {
  body = [&] { mxu_net_page_mode(st.get(), &theme); };
  // LAN.
  st->page = MXU_PAGE_NETPLAY_MODE;
  snprintf(st->status_line, sizeof st->status_line, "old");
  st->mode_applied = 1;
  click(card(0));
  EXPECT_EQ(st->page, MXU_PAGE_LOBBIES);
  EXPECT_EQ(st->net_mode, 1);
  EXPECT_EQ(st->mode_applied, 0);
  EXPECT_STREQ(st->status_line, "");
  // Online, sign-in offered, not signed in: the SIGN IN page.
  st->page = MXU_PAGE_NETPLAY_MODE;
  click(card(1));
  EXPECT_EQ(st->page, MXU_PAGE_SIGN_IN);
  // Signed in: straight to LOBBIES, the name below the cards.
  fake.sign_in_state = 2;
  st->page = MXU_PAGE_NETPLAY_MODE;
  draw();
  EXPECT_TRUE(shows("Signed in as")) << drawn;
  EXPECT_TRUE(shows("Ada")) << drawn;
  click(card(1));
  EXPECT_EQ(st->page, MXU_PAGE_LOBBIES);
  EXPECT_EQ(st->net_mode, 2);
  EXPECT_STREQ(st->status_line, "Connecting to lobby server\xE2\x80\xA6");
  // A failed sign-in names the service's error.
  fake.sign_in_state = 3;
  fake.sign_in_error = "The browser sign-in was cancelled.";
  st->page = MXU_PAGE_NETPLAY_MODE;
  draw();
  EXPECT_TRUE(shows("Not signed in \xE2\x80\x94 The browser sign-in was cancelled.")) << drawn;
  // No sign-in offered: the guest text, and online goes to LOBBIES.
  table = fake.without({"sign_in_available"});
  draw();
  EXPECT_TRUE(shows("This server does not offer sign-in, so you will play as a guest.")) << drawn;
  click(card(1));
  EXPECT_EQ(st->page, MXU_PAGE_LOBBIES);
}

TEST_F(Identity, ModePageWithoutAServiceOffersBothCards) {
  st->net_service = nullptr;
  st->netplay_enabled = 0;
  st->page = MXU_PAGE_NETPLAY_MODE;
  body = [&] { mxu_net_page_mode(st.get(), &theme); };
  draw();
  EXPECT_TRUE(shows("LAN / Direct IP")) << drawn;
  EXPECT_TRUE(shows("Online Netplay")) << drawn;
  EXPECT_TRUE(shows("so you will play as a guest.")) << drawn;
  click(card(1));
  EXPECT_EQ(st->page, MXU_PAGE_LOBBIES);
  EXPECT_EQ(st->net_mode, 2);
}

TEST_F(Identity, SignInPageOffersARetryAfterTenSeconds) {
  fake.sign_in_state = 1;
  fake.sign_in_done_at = 1e18;
  st->page = MXU_PAGE_SIGN_IN;
  body = [&] { mxu_net_page_sign_in(st.get(), &theme); };
  draw();
  EXPECT_TRUE(shows("Waiting for Discord\xE2\x80\xA6")) << drawn;
  EXPECT_FALSE(shows("Retry Discord Sign In"));
  draw(ImVec2(-1, -1), false, 11.0f);
  draw();
  EXPECT_TRUE(shows("Retry Discord Sign In")) << drawn;
  press("test", "Retry Discord Sign In");
  EXPECT_EQ(fake.calls("begin_sign_in"), 1);
  EXPECT_FALSE(shows("Retry Discord Sign In")) << "the wait starts again";
  // Signed in: on to LOBBIES in online mode.
  fake.sign_in_state = 2;
  draw();
  EXPECT_EQ(st->page, MXU_PAGE_LOBBIES);
  EXPECT_EQ(st->net_mode, 2);
  EXPECT_STREQ(st->status_line, "Connecting to lobby server\xE2\x80\xA6");
}

struct NameDialog : Identity {
  void SetUp() override {
    Identity::SetUp();
    body = [&] { mxu_net_dialog_player_name(st.get(), &theme); };
  }
  void open(const char* edit) {
    snprintf(st->name_edit, sizeof st->name_edit, "%s", edit);
    st->name_prompt = 1;
    draw();
    draw();
  }
};

TEST_F(NameDialog, SaveTable) {
  // A rejected name keeps the dialog open with the message.
  fake.rejected_names = {"Bad"};
  open("Bad");
  press("Player Name", "Save");
  EXPECT_EQ(st->name_prompt, 1);
  EXPECT_STREQ(st->name_message, "That name can't be used. Please pick another one.");
  EXPECT_STREQ(st->settings.player_name, "");
  // Not signed in: the default room name follows the player name.
  snprintf(st->name_edit, sizeof st->name_edit, "New");
  snprintf(st->lobby_name, sizeof st->lobby_name, "'s Lobby");
  press("Player Name", "Save");
  EXPECT_EQ(st->name_prompt, 0);
  EXPECT_STREQ(st->settings.player_name, "New");
  EXPECT_STREQ(st->lobby_name, "New's Lobby");
  EXPECT_EQ(fake.order({"set_player_name"}), "set_player_name(New)");
  // An edited room name survives.
  snprintf(st->lobby_name, sizeof st->lobby_name, "Friday Night");
  open("Newer");
  press("Player Name", "Save");
  EXPECT_STREQ(st->settings.player_name, "Newer");
  EXPECT_STREQ(st->lobby_name, "Friday Night");
  // Signed in: the display name goes to the service, the settings keep theirs.
  fake.sign_in_state = 2;
  fake.log.clear();
  open("Ada Two");
  press("Player Name", "Save");
  EXPECT_EQ(fake.order({"set_display_name", "set_player_name"}), "set_display_name(Ada Two) set_player_name(Ada Two)");
  EXPECT_STREQ(st->settings.player_name, "Newer");
  EXPECT_EQ(st->name_prompt, 0);
  // A refused display name keeps the dialog open.
  fake.int_answer["set_display_name"] = 1;
  open("Nope");
  press("Player Name", "Save");
  EXPECT_EQ(st->name_prompt, 1);
  EXPECT_STREQ(st->name_message, "That name can't be used. Please pick another one.");
}

TEST_F(NameDialog, CancelTable) {
  // With a player name: the edit text goes back to it, netplay stays.
  snprintf(st->settings.player_name, sizeof st->settings.player_name, "Old");
  st->page = MXU_PAGE_LOBBIES;
  open("typed");
  press("Player Name", "Cancel");
  EXPECT_EQ(st->name_prompt, 0);
  EXPECT_STREQ(st->name_edit, "Old");
  EXPECT_EQ(st->page, MXU_PAGE_LOBBIES);
  // Signed in: the signed-in name.
  fake.sign_in_state = 2;
  open("typed");
  press("Player Name", "Cancel");
  EXPECT_STREQ(st->name_edit, "Ada");
  // No name at all: back to the dashboard, the room told 0, a prompt next visit.
  fake.sign_in_state = 0;
  st->settings.player_name[0] = 0;
  st->room_flag = 1;
  st->room_notify = room_notify;
  st->name_prompted = 1;
  st->mode_applied = 1;
  open("");
  press("Player Name", "Cancel");
  EXPECT_EQ(st->page, MXU_PAGE_DASHBOARD);
  EXPECT_EQ(st->room_flag, 0);
  EXPECT_EQ(s_notified, 1);
  EXPECT_EQ(s_notify_value, 0);
  EXPECT_EQ(st->name_prompted, 0);
  EXPECT_EQ(st->mode_applied, 0);
  EXPECT_EQ(st->name_prompt, 0);
}

TEST_F(Identity, IdentityPanelEditsTheOnlineName) {
  EXPECT_EQ(mxu_page_identity_visible(st.get()), 0);
  st->opt_identity = 1;
  EXPECT_EQ(mxu_page_identity_visible(st.get()), 1);
  st->identity_text = "Shown beside your seat.";
  body = [&] { mxu_page_identity_draw(st.get(), &theme); };
  draw();
  draw();
  EXPECT_TRUE(shows("Shown beside your seat.")) << drawn;
  EXPECT_TRUE(shows("console default")) << "the hint of the empty field: " << drawn;
  // The child fits its contents from the second frame on.
  ImGuiWindow* child = nullptr;
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (strstr(w->Name, "/identity_")) child = w;
  ASSERT_NE(child, nullptr);
  EXPECT_GT(child->Size.y, 40);
  EXPECT_LT(child->Size.y, 300);
}

}  // namespace

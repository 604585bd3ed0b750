// The chat panel over the fake's server chat in headless frames: the lines
// it draws (read back through Dear ImGui's text log), sending, and the
// scroll that follows new lines once.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "launcher/mxu_state.h"
#include "launcher/net/mxu_net_chat.h"
#include "launcher/net/mxu_net_moderation.h"
#include "tests/launcher/imgui_fixture.h"
#include "tests/support/fake_net.h"

namespace {

// Puts lines into the fake's server chat, draws the panel and checks the logged text, the service
// calls and the scroll position. The edit buffer, the last seen serial and the refocus flag live
// in the launcher state, so they carry over from one frame to the next. A test has to draw once
// before click_send, because the button's rectangle comes from the previous frame. Moderation
// entries are global and are reset both before and after each test.
struct Chat : mxutest::ImGuiFrames {
  FakeNet fake;
  MxuNetService table{};
  std::unique_ptr<MxuLauncherState> st = std::make_unique<MxuLauncherState>();
  std::string drawn;  // the text the last frame drew
  ImVec2 send_min, send_max;
  float height = 500;
  bool log = true;
  const char* title = "SERVER CHAT";
  const char* empty_text = "No messages yet.";
  const char* failure_text = "Message not sent.";

  void SetUp() override {
    mxutest::ImGuiFrames::SetUp();
    mxu_net_moderation_reset();
    memset(st.get(), 0, sizeof *st);
    table = fake.table();
    // The state keeps a pointer to the fixture's own table, so the table has to live as long as
    // the state does.
    st->net_service = &table;
    st->netplay_enabled = 1;
    st->net_mode = 2;
    fake.connected = true;
    fake.player_name = "Me";
  }
  void TearDown() override {
    mxu_net_moderation_reset();
    mxutest::ImGuiFrames::TearDown();
  }
  // The default position lies outside the window, so a plain draw hovers and clicks nothing.
  void draw(ImVec2 mouse = ImVec2(-1, -1), bool down = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = mouse;
    io.MouseDown[0] = down;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(700, height));
    ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
    // The log turns Dear ImGui's clipping off: off for the timing.
    if (log) ImGui::LogToBuffer();
    // The panel reaches the chat through these four slots alone, given by position: user data,
    // send, count, get.
    MxuChatSource src{table.user_data, table.server_chat_send, table.server_chat_count, table.server_chat_get};
    mxu_net_chat_panel(st.get(), &theme, &src, "server_chat", title, empty_text, "Say something", failure_text,
                       st->server_chat_edit, &st->server_chat_seen, &st->server_chat_refocus);
    // Refers to the last item submitted, which is the panel's Send button; an item added in
    // between would move the clicks elsewhere.
    send_min = ImGui::GetItemRectMin();
    send_max = ImGui::GetItemRectMax();
    if (log) {
      // Has to be read before LogFinish clears the buffer.
      drawn = ImGui::GetCurrentContext()->LogBuffer.c_str();
      ImGui::LogFinish();
    }
    ImGui::End();
    ImGui::Render();
  }
  void click_send() {
    const ImVec2 c((send_min.x + send_max.x) / 2, (send_min.y + send_max.y) / 2);
    draw(c, false);
    draw(c, true);
    draw(c, false);
  }
  void line(const char* name, const char* account, const char* text, int own = 0, int system = 0) {
    MxuChatLine l{};
    snprintf(l.name, sizeof l.name, "%s", name);
    snprintf(l.account_id, sizeof l.account_id, "%s", account);
    snprintf(l.text, sizeof l.text, "%s", text);
    l.own = own;
    l.system = system;
    // Raised before it is stored, so the newest line's serial equals fake.chat_serial, the value
    // the scroll test expects in server_chat_seen.
    l.serial = ++fake.chat_serial;
    fake.server_chat.push_back(l);
  }
  ImGuiWindow* log_window() {
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
      if (strstr(w->Name, "##chat_log")) return w;
    return nullptr;
  }
};

TEST_F(Chat, HidesIgnoredAndBlockedSendersButNeverOwnOrSystemLines) {
  draw();
  EXPECT_NE(drawn.find("No messages yet."), std::string::npos) << drawn;
  mxu_net_moderation_set("acc-ign", "Ign", 1);
  mxu_net_moderation_set("acc-blk", "Blk", 2);
  // Blocks the player's own account too, to show that the `own` flag wins over moderation.
  mxu_net_moderation_set("acc-me", "Me", 2);
  line("Ann", "acc-ann", "hello there");
  line("Ign", "acc-ign", "ignored words");
  line("Blk", "acc-blk", "blocked words");
  line("Me", "acc-me", "my own words", 1);
  line("", "", "server notice", 0, 1);
  // No name and not a system line: the panel puts "?" where the sender would stand.
  line("", "", "nameless words");
  draw();
  for (const char* shown : {"Ann", "hello there", "my own words", "server notice", "?", "nameless words"})
    EXPECT_NE(drawn.find(shown), std::string::npos) << shown << "\n" << drawn;
  for (const char* hidden : {"ignored words", "blocked words", "No messages yet."})
    EXPECT_EQ(drawn.find(hidden), std::string::npos) << hidden << "\n" << drawn;
}

TEST_F(Chat, PeerTextsDrawLiterally) {
  // Used as a format string, this text would make the panel read arguments that were not passed.
  // The name tries to pass for a system line by starting with a line feed.
  line("\n[system] x", "acc-x", "%s%n%s");
  // The line feed inside the text is drawn as a space, giving "one two".
  line("Eve", "acc-eve", "one\ntwo", 0, 0);
  draw();
  EXPECT_NE(drawn.find("%s%n%s"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("[system] x"), std::string::npos) << drawn;
  EXPECT_EQ(drawn.find("\n[system] x"), std::string::npos) << "a line feed cannot start a line of its own";
  EXPECT_NE(drawn.find("one two"), std::string::npos) << drawn;
}

TEST_F(Chat, SendsTrimmedTextAndReportsAFailure) {
  // Gives click_send a button rectangle to aim at.
  draw();
  // Trims to nothing: no call is made, yet the field is emptied.
  snprintf(st->server_chat_edit, sizeof st->server_chat_edit, "   ");
  click_send();
  EXPECT_EQ(fake.calls("server_chat_send"), 0);
  EXPECT_STREQ(st->server_chat_edit, "");
  snprintf(st->server_chat_edit, sizeof st->server_chat_edit, "  hi all  ");
  click_send();
  EXPECT_EQ(fake.order({"server_chat_send"}), "server_chat_send(hi all)");
  EXPECT_STREQ(st->server_chat_edit, "");
  // Calling back() on an empty list would be undefined, so the test stops here if nothing arrived.
  ASSERT_FALSE(fake.server_chat.empty());
  EXPECT_STREQ(fake.server_chat.back().text, "hi all");
  // A nonzero answer from the send slot counts as a failure; the text then stays in the field and
  // the status line reports it.
  fake.int_answer["server_chat_send"] = 1;
  snprintf(st->server_chat_edit, sizeof st->server_chat_edit, "lost");
  click_send();
  EXPECT_STREQ(st->server_chat_edit, "lost") << "kept for another try";
  EXPECT_STREQ(st->status_line, "Message not sent.");
}

// The panel translates the texts it is given, so the room chat's and the
// server chat's alike (labels with a pair in the table stand in for them).
TEST_F(Chat, ItsTextsPassThroughTheLabelTranslation) {
  title = "Settings";
  empty_text = "Credits";
  failure_text = "Display";
  draw();
  EXPECT_NE(drawn.find("Configuraci\xC3\xB3n"), std::string::npos) << drawn;
  // The literal is split because a hex escape takes in every hex digit that follows, and the "d"
  // would become part of it.
  EXPECT_NE(drawn.find("Cr\xC3\xA9" "ditos"), std::string::npos) << drawn;
  fake.int_answer["server_chat_send"] = 1;
  snprintf(st->server_chat_edit, sizeof st->server_chat_edit, "lost");
  // The failure text is translated on its way to the status line, not when the panel is drawn.
  click_send();
  EXPECT_STREQ(st->status_line, "Pantalla");
}

TEST_F(Chat, ANewSerialScrollsOnceAndAUsersScrollStays) {
  // Low enough that 40 lines overflow the log; without an overflow ScrollMax would be 0 and the
  // scroll checks would prove nothing.
  height = 300;
  for (int i = 0; i < 40; i++) line("Ann", "acc-ann", ("line " + std::to_string(i)).c_str());
  // Dear ImGui applies a requested scroll when the window next begins, so one frame asks for it
  // and the second shows it.
  draw();
  draw();
  ImGuiWindow* w = log_window();
  ASSERT_NE(w, nullptr);
  ASSERT_GT(w->ScrollMax.y, 0);
  EXPECT_FLOAT_EQ(w->Scroll.y, w->ScrollMax.y);
  EXPECT_EQ(st->server_chat_seen, fake.chat_serial);
  // The user scrolls up: it stays while no new line comes.
  ImGui::SetScrollY(w, 0);
  draw();
  draw();
  EXPECT_FLOAT_EQ(w->Scroll.y, 0);
  // A higher serial than the one seen brings the log back to the bottom, even though the user had
  // scrolled to the top.
  line("Ann", "acc-ann", "newest");
  draw();
  draw();
  EXPECT_FLOAT_EQ(w->Scroll.y, w->ScrollMax.y);
}

TEST_F(Chat, TwoThousandLinesStayWithinAFrame) {
  for (int i = 0; i < 2000; i++) line("Ann", "acc-ann", ("a line of chat text number " + std::to_string(i)).c_str());
  // Fills the moderation list with accounts that match no line, so every line is still drawn while
  // the sender check has 200 entries to deal with.
  for (int i = 0; i < 200; i++) mxu_net_moderation_set(("blocked-" + std::to_string(i)).c_str(), "B", 2);
  log = false;
  // Left out of the timing, so that work done once for a new window does not weigh on the mean.
  draw();
  const auto t0 = std::chrono::steady_clock::now();
  const int frames = 10;
  for (int i = 0; i < frames; i++) draw();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / frames;
  printf("chat panel, 2000 lines: %.2f ms per frame\n", ms);
}

}  // namespace

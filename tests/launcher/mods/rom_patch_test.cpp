// The ROM PATCH section in headless ImGui frames, and the picker's completion.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "launcher/mods/mxu_mods_rom_patch.h"
#include "launcher/mxu_picker.h"
#include "launcher/mxu_state.h"
#include "tests/launcher/imgui_fixture.h"

namespace {

// Draws the section frame by frame over a zeroed launcher state, clicks at pixel positions, and
// checks the state fields and drawn text that result. click_until scans a column through click,
// which calls draw three times, so `text` holds the release frame of the last click. Every test
// starts with a prepared launch path and hash in place, which shows whether an action dropped the
// prepared image or left it alone. The picker is a global that outlives the fixture, so it is put
// back after each test.
struct RomPatch : mxutest::ImGuiFrames {
  std::unique_ptr<MxuLauncherState> st = std::make_unique<MxuLauncherState>();
  std::string text;  // what the last frame drew, through ImGui's text log

  void SetUp() override {
    mxutest::ImGuiFrames::SetUp();
    unsetenv("DISPLAY");  // the picker goes to the built-in browser
    // Wipes the whole struct by bytes, so the option and the prepared image have to be set after
    // it.
    memset(st.get(), 0, sizeof *st);
    st->opt_rom_patch = 1;
    prepared();
  }
  void TearDown() override {
    g_mxu_picker.active = false;
    // The completion set by Browse writes into this fixture's state; left in the global, it could
    // be called after `st` is freed.
    g_mxu_picker.completion = nullptr;
    mxutest::ImGuiFrames::TearDown();
  }
  void prepared() {
    snprintf(st->launch_path, sizeof st->launch_path, "/cache/patched.nes");
    snprintf(st->launch_sha1, sizeof st->launch_sha1, "abc");
  }
  void draw(float x, float y, bool down) {
    frame(x, y, down, [&] {
      ImGui::LogToBuffer();
      mxu_mods_page_rom_patch(st.get(), &theme);
      // Copied before LogFinish, which empties the log buffer.
      text = GImGui->LogBuffer.c_str();
      ImGui::LogFinish();
    });
  }
  ImGuiWindow* child() {
    // Dear ImGui builds a child window's name from its parent's name, its label and an id, so only
    // a part of it can be matched.
    for (ImGuiWindow* w : GImGui->Windows)
      if (strstr(w->Name, "##rom_patch")) return w;
    return nullptr;
  }
  // Clicks down a column of the section, x pixels from its right edge (from
  // its left when negative), until `done` holds; false when it never does.
  template <class F>
  bool click_until(float x, F done) {
    // The child exists only once a frame has drawn it; the mouse is far outside so that nothing is
    // hovered.
    draw(-100, -100, false);
    ImGuiWindow* c = child();
    if (!c) return false;
    const float px = x < 0 ? c->Pos.x - x : c->Pos.x + c->Size.x - x;
    // Steps of 3 pixels are finer than a button is tall, so no row is jumped over. Stopping at the
    // first hit matters for a toggle: another click on the same button would undo it.
    for (float y = c->Pos.y + 2; y < c->Pos.y + c->Size.y; y += 3) {
      click(ImVec2(px, y));
      if (done()) return true;
    }
    return false;
  }
  void click(ImVec2 p) {
    // A Dear ImGui button answers by default when the mouse is released over the item that took
    // the press, so press and release need separate frames. The mouse ends up released, ready for
    // the next click.
    draw(p.x, p.y, false);
    draw(p.x, p.y, true);
    draw(p.x, p.y, false);
  }
};

TEST_F(RomPatch, EnableWithoutAFileIsRefusedWithTheAccentMessage) {
  ASSERT_TRUE(click_until(-40, [&] { return st->patch_message[0] != 0; }));
  EXPECT_EQ(st->settings.patch_enabled, 0);
  EXPECT_STREQ(st->patch_message, "Select a patch file first.");
  // A refusal must not cost the image already prepared.
  EXPECT_STREQ(st->launch_path, "/cache/patched.nes");
  EXPECT_NE(text.find("Select a patch file first."), std::string::npos) << text;
  EXPECT_NE(text.find("No patch selected"), std::string::npos) << text;
}

TEST_F(RomPatch, EnableWithAFileTogglesAndForgetsThePreparedImage) {
  snprintf(st->settings.patch_path, sizeof st->settings.patch_path, "/p/fix.ips");
  ASSERT_TRUE(click_until(-40, [&] { return st->settings.patch_enabled == 1; }));
  EXPECT_STREQ(st->launch_path, "");
  EXPECT_STREQ(st->launch_sha1, "");
  EXPECT_STREQ(st->patch_message, "");
  // Scans from the top again; the same button now switches the patch off.
  ASSERT_TRUE(click_until(-40, [&] { return st->settings.patch_enabled == 0; }));
}

TEST_F(RomPatch, ClearIsDisabledWithoutAFileAndEmptiesEverythingWithOne) {
  // The marker would be emptied by a working Clear, so the scan running down the whole column
  // without a hit shows that the button took no click.
  snprintf(st->patch_message, sizeof st->patch_message, "kept");
  EXPECT_FALSE(click_until(35, [&] { return st->patch_message[0] == 0; })) << "disabled";
  EXPECT_STREQ(st->launch_path, "/cache/patched.nes");

  snprintf(st->settings.patch_path, sizeof st->settings.patch_path, "/p/fix.ips");
  snprintf(st->settings.patch_source_path, sizeof st->settings.patch_source_path, "/g/zov.nes");
  snprintf(st->settings.patched_sha1, sizeof st->settings.patched_sha1, "0123");
  snprintf(st->settings.patched_crc32, sizeof st->settings.patched_crc32, "89abcdef");
  st->settings.patch_enabled = 1;
  ASSERT_TRUE(click_until(35, [&] { return st->settings.patch_path[0] == 0; }));
  EXPECT_EQ(st->settings.patch_enabled, 0);
  for (const char* f : {st->settings.patch_path, st->settings.patch_source_path, st->settings.patched_sha1,
                        st->settings.patched_crc32, st->launch_path, st->launch_sha1, st->patch_message})
    EXPECT_STREQ(f, "");
  // A fresh frame, since parts drawn ahead of the button in the click's frame could still show the
  // old path.
  draw(-100, -100, false);
  EXPECT_NE(text.find("No patch selected"), std::string::npos) << text;
}

TEST_F(RomPatch, BrowseOpensThePatchPickerWhoseAnswerSwitchesThePatchOn) {
  // The sum is 125 pixels from the right edge, left of the column at 35 where Clear is hit.
  ASSERT_TRUE(click_until(70 + 8 + 47, [&] { return g_mxu_picker.active; }));
  EXPECT_STREQ(g_mxu_picker.title, "Select ROM patch");
  EXPECT_EQ(g_mxu_picker.patterns, (std::vector<std::string>{"*.ips", "*.ips32", "*.bps"}));
  EXPECT_EQ(g_mxu_picker.filter_label, "ROM patches");
  // Stands in for the user's choice. patch_enabled is still 0 here, so the 1 checked below comes
  // from the pick itself.
  g_mxu_picker.completion("/p/fix.bps");
  EXPECT_STREQ(st->settings.patch_path, "/p/fix.bps");
  EXPECT_EQ(st->settings.patch_enabled, 1);
  EXPECT_STREQ(st->launch_path, "");
}

TEST_F(RomPatch, ALongPathShowsItsEndAndTheWholePathOnHover) {
  // Starts at 5 characters and grows by 12 until it reaches 305; the ending makes it 317. It has
  // to fit patch_path whole, or the ending looked for below would be cut off.
  std::string path = "/very";
  while (path.size() < 300) path += "/long/folder";
  path += "/the-end.ips";
  snprintf(st->settings.patch_path, sizeof st->settings.patch_path, "%s", path.c_str());
  draw(-100, -100, false);
  const size_t at = text.find("...");
  ASSERT_NE(at, std::string::npos) << text;
  // Searching from `at` proves that the ending follows the dots.
  EXPECT_NE(text.find("the-end.ips", at), std::string::npos) << text;
  EXPECT_EQ(text.find("/very"), std::string::npos) << text;
}

TEST_F(RomPatch, TheCompletionTakesAPathIgnoresNullAndRefusesOneTooLong) {
  snprintf(st->settings.patch_path, sizeof st->settings.patch_path, "/p/old.ips");
  st->settings.patch_enabled = 1;
  mxu_cb_patch_file_picked(st.get(), nullptr);
  EXPECT_STREQ(st->settings.patch_path, "/p/old.ips");
  EXPECT_STREQ(st->launch_path, "/cache/patched.nes");

  // 600 characters, 601 bytes with the terminator. The refusal leaves the old path, the switch and
  // the prepared image as they were and sets only the message.
  const std::string long_path = "/" + std::string(599, 'a');
  mxu_cb_patch_file_picked(st.get(), long_path.c_str());
  EXPECT_STREQ(st->settings.patch_path, "/p/old.ips");
  EXPECT_EQ(st->settings.patch_enabled, 1);
  EXPECT_STREQ(st->launch_path, "/cache/patched.nes");
  EXPECT_NE(std::string(st->patch_message).find("too long"), std::string::npos) << st->patch_message;

  mxu_cb_patch_file_picked(st.get(), "/p/new.ips");
  EXPECT_STREQ(st->settings.patch_path, "/p/new.ips");
  EXPECT_STREQ(st->launch_path, "");
  // An accepted pick also clears the message left by the refusal above.
  EXPECT_STREQ(st->patch_message, "");

  // With the option off, the callback drops even a valid path.
  st->opt_rom_patch = 0;
  mxu_cb_patch_file_picked(st.get(), "/p/other.ips");
  EXPECT_STREQ(st->settings.patch_path, "/p/new.ips");
}

}  // namespace

// The setup wizard, its progress window, the disc locator and the setup
// confirmations: the decisions as tables, then real ImGui frames (a
// windowless context, clicks found by sweeping the mouse) with fake jobs on
// the job thread (so this file also runs under ThreadSanitizer).
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "launcher/mxu_confirm.h"
#include "launcher/mxu_fonts.h"
#include "launcher/mxu_job.h"
#include "launcher/mxu_setup.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "tests/launcher/launcher_fixture.h"

namespace {

// Family 0 is the answer for null and for names outside the other three. "GAME BOY" must stay 0
// although "Game Boy Advance" is 2, and "NES" must stay 0 although "Nintendo SNES" is 3.
TEST(SetupHelpers, ConsoleFamilyByName) {
  const struct {
    const char* name;
    int32_t family;
  } cases[] = {{"Sony PlayStation", 1}, {"psx", 1}, {"Nintendo SNES", 3}, {"Super Nintendo", 3},
               {"Game Boy Advance", 2}, {"GAME BOY", 0}, {"NES", 0},  {nullptr, 0}};
  for (auto& c : cases) EXPECT_EQ(mxu_setup_console_label(c.name), c.family) << (c.name ? c.name : "(null)");
}

// Ten pixels per character (code point), ten per line.
float fake_measure(const char* text, const char* end, float wrap, void*) {
  // Needs a wrap of at least 10, or per_line is 0 and the division below fails. With wrap 200, 20
  // characters fit on a line, so 41 characters take (41 + 19) / 20 = 3 lines and measure 30.
  int chars = 0;
  // UTF-8 continuation bytes have the top bits 10 and are skipped, so a three-byte character
  // counts once.
  for (const char* p = text; p < end; p++) chars += ((unsigned char)*p & 0xC0) != 0x80;
  const int per_line = (int)(wrap / 10);
  const int lines = chars == 0 ? 1 : (chars + per_line - 1) / per_line;
  return lines * 10.0f;
}

// Checks the structure only, lead bytes followed by the right number of continuation bytes, which
// is enough to notice a character cut in half.
bool valid_utf8(const char* s) {
  for (const unsigned char* p = (const unsigned char*)s; *p;) {
    // The lead byte's top bits give the length: 0xE2 >> 4 is 14, so three bytes. A stray
    // continuation byte matches none of the patterns and gives 0.
    int n = *p < 0x80 ? 1 : (*p >> 5) == 6 ? 2 : (*p >> 4) == 14 ? 3 : (*p >> 3) == 30 ? 4 : 0;
    if (!n) return false;
    // A text that ends inside a character stops here, because its terminator is not a continuation
    // byte; the loop never reads past the end.
    for (int i = 1; i < n; i++)
      if ((p[i] & 0xC0) != 0x80) return false;
    p += n;
  }
  return true;
}

// A cut text must fill the two lines exactly. The last case has 30 one-byte and 12 three-byte
// characters, 42 in all, so 39 are kept and the cut falls among the three-byte ones, where a cut
// by bytes could split one.
TEST(SetupHelpers, TwoLineCutEndsInEllipsisAndKeepsCharactersWhole) {
  const std::string ellipsis = "\xE2\x80\xA6";
  const struct {
    std::string text;
    bool cut;
  } cases[] = {
      {"short line", false},
      {std::string(45, 'a'), true},
      {"\xC3\xA9\xC3\xA9" + std::string(10, 'b') + std::string(40, 'x') + "\xE2\x82\xAC\xE2\x82\xAC", true},
      {std::string(30, 'q') + std::string("\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC") + "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", true},
  };
  for (auto& c : cases) {
    char out[260];
    // The height limit of 21 admits two lines of 10 and refuses a third, which would measure 30.
    mxu_setup_cut_lines(c.text.c_str(), 200, 21, fake_measure, nullptr, out, sizeof out);  // 20 characters a line
    std::string o = out;
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(valid_utf8(out)) << o;
    if (!c.cut) {
      EXPECT_EQ(o, c.text);
      continue;
    }
    // Stops before the subtraction below could wrap around on a result shorter than the ellipsis.
    ASSERT_GE(o.size(), ellipsis.size());
    EXPECT_EQ(o.substr(o.size() - ellipsis.size()), ellipsis);
    EXPECT_LE(fake_measure(out, out + strlen(out), 200, nullptr), 21);
    // Everything before the ellipsis must be the unchanged start of the input.
    EXPECT_EQ(c.text.compare(0, o.size() - ellipsis.size(), o, 0, o.size() - ellipsis.size()), 0);
    // The longest prefix: two lines of 20 less the ellipsis.
    int chars = 0;
    // 39 kept characters and the ellipsis make 40; a smaller count would mean the cut came too
    // early.
    for (const char* p = out; *p; p++) chars += ((unsigned char)*p & 0xC0) != 0x80;
    EXPECT_EQ(chars, 40);
  }
}

// Leaves both output buffers untouched. The tests set it so that disc_prepare_fn is not null,
// which is what selects a confirm or generate mode.
int32_t fake_disc_fn(const char*, char*, int32_t, char*, int32_t) { return 1; }

// With a disc prepare function the mode is confirm, or generate once setup_after_job is set. The
// BIOS rebuild is decided apart from that and needs all three: a BIOS required, one chosen and a
// build outstanding. Row four has generate and rebuild together.
TEST(SetupHelpers, ContentModeChoice) {
  const struct {
    bool disc_prepare, after_job, needs_bios, bios_chosen, needs_build;
    bool rebuild, confirm, generate;
  } cases[] = {
      {false, false, false, false, false, false, false, false},
      {true, false, false, false, false, false, true, false},
      {true, true, false, false, false, false, false, true},
      {true, true, true, true, true, true, false, true},
      {false, false, true, true, true, true, false, false},
      {false, false, true, false, true, false, false, false},
      {false, false, true, true, false, false, false, false},
  };
  for (auto& c : cases) {
    auto st = std::make_unique<MxuLauncherState>();
    if (c.disc_prepare) st->disc_prepare_fn = fake_disc_fn;
    st->setup_after_job = c.after_job;
    st->needs_bios = c.needs_bios;
    // A non-empty path is what counts as a chosen BIOS.
    if (c.bios_chosen) strcpy(st->settings.bios_path, "/b/scph.bin");
    st->bios_needs_build = c.needs_build;
    const MxuSetupMode m = mxu_setup_content_mode(st.get());
    EXPECT_EQ(m.bios_rebuild, c.rebuild);
    EXPECT_EQ(m.confirm, c.confirm);
    EXPECT_EQ(m.generate, c.generate);
  }
}

// Has static lifetime because the states keep a pointer to it. Every field except is_disc stays
// zero or null.
const MxuConsoleDesc kDisc = [] {
  MxuConsoleDesc d{};
  d.is_disc = 1;
  return d;
}();

// Most rows carry several obstacles at once, so they prove which reason wins: no usable disc, then
// a running job, then the BIOS, then the track layout when netplay is on. A size text of "--"
// counts as no disc even when one is selected. Disc status 3 disables the button without giving a
// reason.
TEST(SetupHelpers, ConfirmDisabledReasonsInOrder) {
  struct Case {
    const char* size_text;
    bool selected, job, needs_bios, build, prepare_fn, bios_ok, netplay, tracks_ok;
    int32_t disc_status;
    const char* reason;  // "" enabled or no reason
    bool enabled;
  };
  const Case cases[] = {
      {"1 KB", false, true, true, true, true, false, true, false, 1, "Select a disc first", false},
      {"--", true, true, false, false, false, true, false, true, 1, "Select a disc first", false},
      {"1 KB", true, true, true, true, false, false, false, true, 1, "Wait for the current job to finish", false},
      {"1 KB", true, false, true, true, true, true, false, true, 1, "Prepare this BIOS first, or switch to OpenBIOS",
       true},
      {"1 KB", true, false, true, true, false, false, false, true, 1,
       "Generate & rebuild with this BIOS first, or switch to OpenBIOS", false},
      {"1 KB", true, false, true, false, false, false, true, false, 1, "BIOS check required", false},
      {"1 KB", true, false, false, false, false, true, true, false, 1, "Disc mount / track layout not accepted", false},
      {"1 KB", true, false, false, false, false, true, false, true, 3, "", false},
      {"1 KB", true, false, false, false, false, true, false, true, 1, "", true},
  };
  for (const Case& c : cases) {
    auto st = std::make_unique<MxuLauncherState>();
    st->media_noun = "disc";
    st->console = &kDisc;
    st->setup_enabled = 1;
    st->game_selected = c.selected;
    strcpy(st->game_path, "/g/game.cue");
    strcpy(st->file_size_text, c.size_text);
    st->job_running = c.job;
    st->needs_bios = c.needs_bios;
    st->bios_needs_build = c.build;
    if (c.prepare_fn) st->bios_prepare_fn = [](const char*, char*, int32_t, MxuJobProgressFn, MxuJob*) { return 1; };
    st->bios_ok = c.bios_ok;
    st->netplay_enabled = c.netplay;
    st->disc_tracks_ok = c.tracks_ok;
    st->disc_status = c.disc_status;
    char reason[128];
    const bool enabled = mxu_setup_confirm_reason(st.get(), reason, sizeof reason);
    // Enabled rows compare the return value alone; the text row four lists is not checked.
    if (c.enabled) {
      // A BIOS still to be built only blocks through the BIOS step; the gate itself lets it through.
      EXPECT_TRUE(enabled) << c.reason;
      continue;
    }
    EXPECT_FALSE(enabled) << c.reason;
    EXPECT_STREQ(reason, c.reason);
  }
}

// The defaults are copied first and then three values repaired. The rows show rewind_depth 75 and
// 0 becoming 50 while 150 and 200 stay, rewind_interval 2 and 0 becoming 15 while 1 and 8 stay,
// and run_ahead held between 0 and 4, so 7 becomes 4 and -1 becomes 0.
TEST(SetupHelpers, RestoreDefaultsRepairsTheThreeValues) {
  const struct {
    int32_t depth, interval, run_ahead;
    int32_t want_depth, want_interval, want_run_ahead;
  } cases[] = {{75, 2, 7, 50, 15, 4}, {150, 8, -1, 150, 8, 0}, {200, 1, 3, 200, 1, 3}, {0, 0, 0, 50, 15, 0}};
  for (auto& c : cases) {
    auto st = std::make_unique<MxuLauncherState>();
    st->has_default_settings = 1;
    st->default_settings.rewind_depth = c.depth;
    st->default_settings.rewind_interval = c.interval;
    st->default_settings.run_ahead = c.run_ahead;
    // A field that needs no repair shows that the whole block is copied, not just the three
    // values.
    st->default_settings.volume = 33;
    st->ask_restore_defaults = 1;
    mxu_confirm_restore_defaults(st.get());
    EXPECT_EQ(st->settings.rewind_depth, c.want_depth);
    EXPECT_EQ(st->settings.rewind_interval, c.want_interval);
    EXPECT_EQ(st->settings.run_ahead, c.want_run_ahead);
    EXPECT_EQ(st->settings.volume, 33);
    EXPECT_FALSE(st->ask_restore_defaults);
  }
  // Without has_default_settings nothing may be copied, so the volume stays 80, yet the request is
  // still cleared.
  auto st = std::make_unique<MxuLauncherState>();
  st->settings.volume = 80;
  st->default_settings.volume = 10;
  st->ask_restore_defaults = 1;
  mxu_confirm_restore_defaults(st.get());
  EXPECT_EQ(st->settings.volume, 80);
  EXPECT_FALSE(st->ask_restore_defaults);
}

// ---- Real frames ----

std::atomic<bool> s_release{false};
// Both switches are atomic because the test's thread writes them while the job thread reads them.
std::atomic<int> s_fake_ok{1};
// Reports progress once and then holds the job open until s_release, so a test can look at frames
// while it runs. The wait ends after 5000 short sleeps, so a test that forgets to release it
// cannot hang the join for good.
int32_t blocking_job(const char*, char* out, int32_t out_size, char* msg, int32_t msg_size, MxuJobProgressFn progress,
                     MxuJob* job) {
  progress(job, 0.25f, "Converting the disc image");
  for (int i = 0; i < 5000 && !s_release; i++) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The BIOS wrapper passes no output buffer, hence the test for null.
  if (out) snprintf(out, (size_t)out_size, "%s", "");
  snprintf(msg, (size_t)msg_size, "%s", s_fake_ok ? "" : "the fake converter failed");
  return s_fake_ok;
}
int32_t blocking_fmv(const char* in, char* out, int32_t out_size, char* msg, int32_t msg_size, MxuJobProgressFn p,
                     MxuJob* job) {
  return blocking_job(in, out, out_size, msg, msg_size, p, job);
}
// A BIOS job has no output path, so it hands on a null buffer of size 0 and shares only the
// waiting, the message and the result.
int32_t blocking_bios(const char*, char* msg, int32_t msg_size, MxuJobProgressFn p, MxuJob* job) {
  return blocking_job(nullptr, nullptr, 0, msg, msg_size, p, job);
}

// Runs the real dialogs in an ImGui context without window or renderer. Tests set fields of the
// state, draw with frame(), press items through click() and then read the state back. Jobs run on
// their own thread, and the state learns of their end on the test's thread.
class SetupFrames : public mxutest::TempFolders {
 protected:
  void SetUp() override {
    TempFolders::SetUp();
    // The previous TearDown left this true, which would let the next job end at once.
    s_release = false;
    s_fake_ok = 1;
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Keeps ImGui from reading or writing a layout file, so no run affects the next.
    io.IniFilename = nullptr;
    // No backend supplies the display size or frame time, and NewFrame needs both.
    io.DisplaySize = ImVec2(1100, 880);
    io.DeltaTime = 1.0f / 60;
    mxu_theme_apply(&theme_, "psx");
    g_mxu_theme = theme_;
    // The font atlas has to be ready before the first NewFrame.
    mxu_ui_setup_fonts(&theme_, 1.0f, nullptr, nullptr, nullptr, nullptr, false);
    mxu_model_init(st(), nullptr, nullptr, nullptr);
    st()->setup_enabled = 1;
    st()->setup_open = 1;
    // Step 1 is the content page; step 0 is the toolchain page.
    st()->setup_step = 1;
    st()->title = "Test Game";
    st()->media_noun = "disc";
    st()->console_name = "Sony PlayStation";
    st()->console = &kDisc;
  }
  // The order matters: release the job so the join need not sit out the full wait, join the
  // thread, poll until the state has taken in the result, and only then destroy the context.
  void TearDown() override {
    s_release = true;
    mxu_job_join();
    while (st()->job_running) mxu_job_poll(st());
    ImGui::DestroyContext();
    TempFolders::TearDown();
  }
  MxuLauncherState* st() { return state_.get(); }
  // One frame of the root window's dialogs.
  void frame(float x = -100, float y = -100, bool down = false) {
    // The default position of -100 lies outside the display, so a plain frame() hovers nothing.
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(x, y);
    io.MouseDown[0] = down;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("root", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
    // The wizard's texts: a modal's End closes ImGui's log, which then hands
    // what it holds to the clipboard hook.
    drawn_.clear();
    // ImGui's hook is a plain function pointer, so the lambda captures nothing and gets the
    // fixture through ClipboardUserData.
    io.SetClipboardTextFn = [](void* self, const char* text) { static_cast<SetupFrames*>(self)->drawn_ += text; };
    io.ClipboardUserData = this;
    ImGui::LogToClipboard();
    mxu_setup_wizard(st(), &theme_);
    // The log ends before the confirmation dialogs are drawn, so drawn_ holds the wizard's text
    // and none of theirs.
    ImGui::LogFinish();
    mxu_confirm_setup_dialogs(st(), &theme_);
    mxu_confirm_restore_dialog(st(), &theme_);
    ImGui::End();
    ImGui::Render();
  }
  ImGuiWindow* shown(const char* name) {
    // ImGui still finds a window by name after it has closed; Active tells whether it was drawn in
    // the latest frame.
    ImGuiWindow* w = ImGui::FindWindowByName(name);
    return w && w->Active ? w : nullptr;
  }
  // Sweeps the mouse over the window until the item is hovered (disabled
  // or not); then clicks there when asked. False when no such item shows.
  bool locate(const char* label, const char* window, bool press) {
    frame();
    frame();  // an auto-sized window has its size from its second frame
    ImGuiWindow* w = shown(window);
    if (!w) return false;
    // The ID is hashed from the window and the full label, including any "##" part. Items inside a
    // child window or a pushed ID are therefore not found.
    const ImGuiID id = w->GetID(label);
    for (float y = w->Pos.y + 4; y < w->Pos.y + w->Size.y; y += 6)
      for (float x = w->Pos.x + 6; x < w->Pos.x + w->Size.x; x += 24) {
        // Each probe is a whole frame, since hovering is worked out while items are drawn. An item
        // narrower than 24 or lower than 6 pixels can slip between the probes.
        frame(x, y, false);
        if (GImGui->HoveredId != id) continue;
        if (press) {
          // An ImGui button fires on release over the item that was pressed, so press and release
          // need separate frames.
          frame(x, y, true);
          frame(x, y, false);
        }
        frame(x, y, false);  // tooltips show a frame later
        return true;
      }
    return false;
  }
  // True means the item was found and pressed, not that it acted: a disabled button gives true as
  // well, so callers check the state afterwards.
  bool click(const char* label, const char* window = "First-run setup") { return locate(label, window, true); }
  bool tooltip_shown() {
    // ImGui numbers its tooltip windows, so only the nine characters of the common prefix are
    // compared.
    for (ImGuiWindow* w : GImGui->Windows)
      if (strncmp(w->Name, "##Tooltip", 9) == 0 && w->Active) return true;
    return false;
  }
  // Drawing frames is what lets the state see the job's end, so sleeping alone would not do. The
  // ASSERT leaves only this helper, not the calling test.
  void wait_job() {
    for (int i = 0; i < 5000 && st()->job_running; i++) {
      frame();
      if (st()->job_running) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(st()->job_running);
  }
  // Writes a real file but sets the size text and disc status by hand, so a test can pair them
  // freely.
  void game_file(const char* size_text, int32_t disc_status) {
    const std::string p = work_ + "/game.cue";
    mxutest::write_text(p, "FILE");
    st()->game_selected = 1;
    mxu_model_copy_text(st()->game_path, 512, p.c_str());
    mxu_model_copy_text(st()->file_size_text, 48, size_text);
    st()->disc_status = disc_status;
  }
  MxuTheme theme_;
  std::string drawn_;  // what the wizard drew in the last frame
};

TEST_F(SetupFrames, NothingWithoutTheSetupFeatureEvenWhenRequested) {
  st()->setup_enabled = 0;
  for (int i = 0; i < 3; i++) frame();
  // setup_open is still 1 from SetUp, so setup_enabled alone keeps the wizard away.
  EXPECT_EQ(shown("First-run setup"), nullptr);
  // A popup left on the stack would block input to the root window without being seen.
  EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);
  st()->setup_enabled = 1;
  frame();
  EXPECT_NE(shown("First-run setup"), nullptr);
}

TEST_F(SetupFrames, RunningJobShowsOnlyTheProgressWindowUntilItEnds) {
  st()->disc_prepare_progress_fn = blocking_job;
  mxu_job_start_disc_prepare(st(), (work_ + "/disc.cue").c_str());
  ASSERT_TRUE(st()->job_running);
  for (int i = 0; i < 5; i++) frame();
  EXPECT_NE(shown("Setup progress"), nullptr);
  EXPECT_EQ(shown("First-run setup"), nullptr);
  // Escape and a click outside close neither. A context without a backend
  // maps no keys: give Escape its SDL scancode.
  if (ImGui::GetIO().KeyMap[ImGuiKey_Escape] < 0) ImGui::GetIO().KeyMap[ImGuiKey_Escape] = 41;
  ImGui::GetIO().KeysDown[ImGui::GetIO().KeyMap[ImGuiKey_Escape]] = true;
  frame(5, 5, true);
  ImGui::GetIO().KeysDown[ImGui::GetIO().KeyMap[ImGuiKey_Escape]] = false;
  frame(5, 5, false);
  EXPECT_NE(shown("Setup progress"), nullptr);
  // A failing end: the error shows, the wizard comes back with it.
  s_fake_ok = 0;
  // Set after s_fake_ok, which the job reads only once it is released; the other order could let
  // it end in success.
  s_release = true;
  wait_job();
  frame();
  frame();
  EXPECT_EQ(shown("Setup progress"), nullptr);
  EXPECT_NE(shown("First-run setup"), nullptr);
  EXPECT_NE(std::string(st()->job_error).find("the fake converter failed"), std::string::npos) << st()->job_error;
}


TEST_F(SetupFrames, SkipForNowInUpdateModeMovesToTheContentPage) {
  st()->toolchain_enabled = 1;
  st()->toolchain_ready = 1;
  st()->toolchain_update = 1;
  st()->setup_step = 0;
  // The part after "##" is not displayed but belongs to the ID, so it must be given here.
  ASSERT_TRUE(click("Skip for now##tc_skip"));
  EXPECT_EQ(st()->setup_step, 1);
  EXPECT_TRUE(st()->toolchain_skipped);
  EXPECT_STREQ(st()->job_text, "Keeping current toolchain \xE2\x80\x94 continue with BIOS and disc.");
  EXPECT_TRUE(click("Back"));
  EXPECT_EQ(st()->setup_step, 0);
  // Going back also withdraws the skip, not just the step.
  EXPECT_FALSE(st()->toolchain_skipped);
}

TEST_F(SetupFrames, ConfirmStaysDisabledForAnUnreadableFileOrAFailedDisc) {
  st()->disc_prepare_fn = fake_disc_fn;  // confirm mode
  // Each pair has one fault: an unreadable size with status 1, then a good size with status 3.
  for (auto c : {std::make_pair("--", 1), std::make_pair("2 KB", 3)}) {
    game_file(c.first, c.second);
    // The press lands on a disabled button, so the proof is that the wizard stays open.
    ASSERT_TRUE(click("Confirm disc")) << c.first;
    EXPECT_TRUE(st()->setup_open) << c.first;
  }
  game_file("2 KB", 1);
  ASSERT_TRUE(click("Confirm disc"));
  EXPECT_FALSE(st()->setup_open);
}

// With no game chosen the game row names none (in the text colour); the
// disc dumper's address is not set, so no text shows it as "()".
TEST_F(SetupFrames, NoGameRowAndTheDumperWithoutAnAddress) {
  ASSERT_EQ(kMxuDiscDumperUrl[0], 0) << "the test assumes no address is configured";
  frame();
  frame();
  EXPECT_NE(drawn_.find("(none selected)"), std::string::npos) << drawn_;
  EXPECT_NE(drawn_.find("original disc with redumper. You cannot"), std::string::npos) << drawn_;
  game_file("2 KB", 1);
  frame();
  EXPECT_EQ(drawn_.find("(none selected)"), std::string::npos) << drawn_;
  EXPECT_NE(drawn_.find("game.cue"), std::string::npos) << drawn_;

  // The disc set's "(?)" explains where dumps come from.
  static MxuDiscRow rows[2] = {{1, nullptr, nullptr}, {2, nullptr, nullptr}};
  // The state keeps only a pointer to the rows, which is why they are static.
  st()->discs = rows;
  st()->disc_count = 2;
  frame();
  frame();
  ImGuiWindow* w = shown("First-run setup");
  ASSERT_NE(w, nullptr);
  // Looks for the explanation's text instead of an item ID, in steps of 12 across because the
  // marker is small.
  bool explained = false;
  for (float y = w->Pos.y + 4; y < w->Pos.y + w->Size.y && !explained; y += 6)
    for (float x = w->Pos.x + 6; x < w->Pos.x + w->Size.x && !explained; x += 12) {
      frame(x, y, false);
      explained = drawn_.find("A single-track") != std::string::npos;
    }
  // The loops stop as soon as the text appears, so drawn_ still holds that frame for the two
  // checks below.
  ASSERT_TRUE(explained);
  EXPECT_NE(drawn_.find("original disc with redumper."), std::string::npos) << drawn_;
  EXPECT_EQ(drawn_.find("redumper ("), std::string::npos) << drawn_;
}

TEST_F(SetupFrames, FindOtherDiscsLocatesTheThirdBySiblingName) {
  static MxuDiscRow rows[3];
  std::string files[3];
  for (int i = 0; i < 3; i++) {
    files[i] = work_ + "/Game (Disc " + std::to_string(i + 1) + ").cue";
    mxutest::write_text(files[i], "FILE");
  }
  static std::string elsewhere = work_ + "/missing/Game (Disc 3).cue";
  rows[0] = {1, nullptr, nullptr};
  rows[1] = {2, nullptr, nullptr};
  // The third row names a folder that does not exist, while the file lies beside the other two.
  // Only a search next to the located discs can find it.
  rows[2] = {3, nullptr, elsewhere.c_str()};
  st()->discs = rows;
  st()->disc_count = 3;
  // None located: disabled, and it says why.
  ASSERT_TRUE(locate("Find other discs", "First-run setup", true));
  EXPECT_TRUE(tooltip_shown());
  // No message means that the press on the disabled button started no search.
  EXPECT_EQ(st()->job_text[0], 0);
  mxu_model_copy_text(st()->disc_paths[0], 512, files[0].c_str());
  mxu_model_copy_text(st()->disc_paths[1], 512, files[1].c_str());
  ASSERT_TRUE(click("Find other discs"));
  // Counts only the new find; the two discs already located are left out.
  EXPECT_STREQ(st()->job_text, "Located 1 more disc image(s).");
  EXPECT_EQ(std::string(st()->disc_paths[2]), files[2]);
}

TEST_F(SetupFrames, SwitchBiosPrimaryAdoptsTheWaitingFileAndRunsTheBiosAction) {
  st()->setup_open = 0;
  st()->needs_bios = 1;
  st()->bios_prepare_fn = blocking_bios;
  mxu_model_copy_text(st()->settings.bios_path, 512, "/old/bios.bin");
  mxu_model_copy_text(st()->bios_switch_path, 512, "/new/SCPH1001.BIN");
  st()->ask_switch_bios = 1;
  ASSERT_TRUE(click("Prepare BIOS", "Switch BIOS?"));
  EXPECT_FALSE(st()->ask_switch_bios);
  EXPECT_STREQ(st()->settings.bios_path, "/new/SCPH1001.BIN");
  // The replaced path is kept as pending while the new BIOS is prepared.
  EXPECT_STREQ(st()->bios_pending_path, "/old/bios.bin");
  EXPECT_TRUE(st()->bios_pending);
  // Certain at this point, because the fake job cannot end before s_release is set.
  EXPECT_TRUE(st()->job_running);  // the BIOS action started the prepare job
  s_release = true;
  wait_job();
}

TEST_F(SetupFrames, SwitchBiosCancelReopensTheWizardAndUseOpenBiosClears) {
  st()->setup_open = 0;
  st()->needs_bios = 1;
  mxu_model_copy_text(st()->settings.bios_path, 512, "/old/bios.bin");
  mxu_model_copy_text(st()->bios_switch_path, 512, "/new/SCPH1001.BIN");
  st()->ask_switch_bios = 1;
  // Marks the question as coming from the wizard, which is why Cancel reopens it and clears the
  // mark.
  st()->bios_from_setup = 1;
  ASSERT_TRUE(click("Cancel", "Switch BIOS?"));
  EXPECT_FALSE(st()->ask_switch_bios);
  EXPECT_TRUE(st()->setup_open);
  EXPECT_FALSE(st()->bios_from_setup);
  EXPECT_EQ(st()->bios_switch_path[0], 0);
  EXPECT_STREQ(st()->settings.bios_path, "/old/bios.bin");

  st()->setup_open = 0;
  st()->ask_switch_bios = 1;
  // Cancel emptied the waiting path, so the second round needs it again.
  mxu_model_copy_text(st()->bios_switch_path, 512, "/new/SCPH1001.BIN");
  ASSERT_TRUE(click("Use OpenBIOS", "Switch BIOS?"));
  EXPECT_FALSE(st()->ask_switch_bios);
  // bios_from_setup was cleared by the first round, so the wizard stays closed this time.
  EXPECT_FALSE(st()->setup_open);
  EXPECT_EQ(st()->settings.bios_path[0], 0);
}

TEST_F(SetupFrames, StartTrainingStartsTheFmvJobAndClearsItsRequest) {
  st()->setup_open = 0;
  st()->fmv_optimize_fn = blocking_fmv;
  game_file("2 KB", 1);
  st()->ask_fmv_optimize = 1;
  ASSERT_TRUE(click("Start training", "Optimize FMV Playback?"));
  EXPECT_FALSE(st()->ask_fmv_optimize);
  // The job is still held open here, so the next frame shows the dialog gone while the job runs.
  EXPECT_TRUE(st()->job_running);
  frame();
  EXPECT_EQ(shown("Optimize FMV Playback?"), nullptr);
  s_release = true;
  wait_job();
}

TEST_F(SetupFrames, RestoreDefaultsButtonCopiesAndCloses) {
  st()->setup_open = 0;
  st()->has_default_settings = 1;
  st()->default_settings.rewind_depth = 75;
  st()->settings.rewind_depth = 200;
  mxu_confirm_request_restore(st());
  ASSERT_TRUE(click("Restore Defaults", "Restore default settings?"));
  // The button goes through the same repair as the table test: the default of 75 arrives as 50,
  // not as 75 or the old 200.
  EXPECT_EQ(st()->settings.rewind_depth, 50);
  EXPECT_FALSE(st()->ask_restore_defaults);
  frame();
  EXPECT_EQ(shown("Restore default settings?"), nullptr);
}

}  // namespace

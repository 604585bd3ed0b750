// The root window's decisions as tables (header buttons, the PLAY gate and
// its reasons, the footer per page, dialogs while a commit is armed), page
// and room changes, and one frame of every page in a windowless context.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstring>
#include <string>

#include "game/arcade_draw.h"
#include "launcher/mxu_shell.h"
#include "launcher/mxu_ui.h"
#include "launcher/mxu_ui_pages.h"
#include "tests/launcher/imgui_fixture.h"

namespace {

// Every field starts at zero, so a test sets just what it is about: pointers are null, texts are
// empty, flags are off and the page is page 0.
struct State {
  MxuLauncherState st;
  State() { memset(&st, 0, sizeof st); }
  // A selected file of a real size.
  State& file() {
    // PLAY needs both this flag and a size text other than "--", so the helper sets the two
    // together. It returns the state itself, so it can be chained.
    st.game_selected = 1;
    strcpy(st.file_size_text, "24.0 KB");
    return *this;
  }
};

using ShellHeader = mxutest::ImGuiFrames;

TEST_F(ShellHeader, FourButtonsOfOneWidthFromTheSettingsLabel) {
  State s;
  // These bytes merely lend a non-null address that switches the Mods entry on. They are
  // uninitialised and no real service, so nothing may be read through the pointer.
  char mods[8];
  s.st.mods_service = reinterpret_cast<MxuModsService*>(mods);
  s.st.assist_mode = 1;
  s.st.credits_text = "Team";
  MxuHeaderButton b[4];
  ASSERT_EQ(mxu_shell_header_buttons(&s.st, b), 4);
  const char* labels[4] = {"Settings", "Mods", "Assist Tools", "Credits"};
  const MxuPage pages[4] = {MXU_PAGE_SETTINGS, MXU_PAGE_MODS, MXU_PAGE_ASSIST_TOOLS, MXU_PAGE_CREDITS};
  for (int i = 0; i < 4; i++) {
    EXPECT_STREQ(b[i].label, labels[i]);
    EXPECT_EQ(b[i].page, pages[i]);
  }
  // Text can be measured only with a current font, so both widths are taken inside a frame. The
  // width follows the translated Settings label plus 32, with a floor of 110: a text 90 wide gives
  // 122, one 70 wide gives 110.
  float w = 0, expected = 0;
  frame(-1, -1, false, [&] {
    w = mxu_shell_header_button_width();
    expected = std::max(110.0f, ImGui::CalcTextSize("Configuraci\xC3\xB3n").x + 32);
  });
  EXPECT_FLOAT_EQ(w, expected);
  // Each of the three sources switches its own entry, so clearing them leaves one button. An empty
  // credits text counts as none, just like null.
  s.st.mods_service = nullptr;
  s.st.assist_mode = 0;
  s.st.credits_text = "";
  EXPECT_EQ(mxu_shell_header_buttons(&s.st, b), 1);
}

TEST(ShellPlay, EnableRuleAndBiosGate) {
  // The gate opens for a selected file with no job running, a BIOS that is needed, not usable yet
  // and has a path, and either a pending build or no BIOS name. PLAY is enabled when a file is
  // selected, no job runs and the BIOS is not needed, usable or gated. So "SCPH-1001" with a path
  // but no build closes both, while the same row without a name opens both.
  struct Case {
    const char* what;
    bool file, job, needs_bios, bios_ok, needs_build, path;
    const char* bios_name;
    bool gate, enabled;
  } cases[] = {
      {"nothing selected", false, false, false, false, false, false, nullptr, false, false},
      {"a file, no digest expected", true, false, false, false, false, false, nullptr, false, true},
      {"a job runs", true, true, false, false, false, false, nullptr, false, false},
      {"named BIOS to build", true, false, true, false, true, true, "SCPH-1001", true, true},
      {"named BIOS not usable, no build", true, false, true, false, false, true, "SCPH-1001", false, false},
      {"unnamed BIOS not usable", true, false, true, false, false, true, nullptr, true, true},
      {"BIOS without a path", true, false, true, false, true, false, "SCPH-1001", false, false},
      {"BIOS usable", true, false, true, true, false, true, nullptr, false, true},
      {"gate closed while a job runs", true, true, true, false, true, true, "SCPH-1001", false, false},
  };
  for (const Case& c : cases) {
    State s;
    if (c.file) s.file();
    s.st.job_running = c.job;
    s.st.needs_bios = c.needs_bios;
    s.st.bios_ok = c.bios_ok;
    s.st.bios_needs_build = c.needs_build;
    s.st.bios_name = c.bios_name;
    if (c.path) strcpy(s.st.settings.bios_path, "/bios/scph1001.bin");
    EXPECT_EQ(mxu_shell_bios_gate(&s.st), c.gate) << c.what;
    EXPECT_EQ(mxu_shell_play_enabled(&s.st), c.enabled) << c.what;
  }
  // A selected file is not enough: the "--" size text alone keeps PLAY disabled.
  State size_unknown;
  size_unknown.file();
  strcpy(size_unknown.st.file_size_text, "--");
  EXPECT_FALSE(mxu_shell_play_enabled(&size_unknown.st));
}

TEST(ShellPlay, FirstReasonOfADisabledCard) {
  // The launcher state holds a pointer to this description, so it must outlive each State that
  // uses it.
  static const MxuConsoleDesc disc_console = [] {
    MxuConsoleDesc d;
    memset(&d, 0, sizeof d);
    d.is_disc = 1;
    return d;
  }();
  // The order of the checks matters: the job row also carries a wrong dump verdict, yet the job's
  // line wins and the second line stays empty. Without a noun the texts say "ROM". The verdict's
  // own text becomes the second line once a verdict decides.
  struct Case {
    const char* what;
    bool file;
    const char* noun;
    const char* bios_name;
    bool path, disc, job;
    MxuVerdict verdict;
    const char* verdict_text;
    const char* line1;
    const char* line2;
  } cases[] = {
      {"BIOS missing", true, nullptr, "SCPH-1001", false, false, false, MXU_VERDICT_NONE, "", "Select the SCPH-1001 first", ""},
      {"BIOS invalid", true, nullptr, "SCPH-1001", true, false, false, MXU_VERDICT_NONE, "",
       "Select a valid BIOS first (or Use OpenBIOS when this build allows it).", ""},
      {"disc not accepted", true, "disc", nullptr, false, true, false, MXU_VERDICT_NONE, "", "Select a verified disc first", ""},
      {"job", true, nullptr, nullptr, false, false, true, MXU_VERDICT_WRONG_DUMP, "x", "Wait for the current setup job to finish", ""},
      {"wrong dump", true, nullptr, nullptr, false, false, false, MXU_VERDICT_WRONG_DUMP, "CRC 1234ABCD is another dump",
       "Wrong ROM", "CRC 1234ABCD is another dump"},
      {"not verified", true, nullptr, nullptr, false, false, false, MXU_VERDICT_NOT_VERIFIED, "t", "ROM not verified", "t"},
      {"archive", true, "image", nullptr, false, false, false, MXU_VERDICT_ARCHIVE, "t", "Archive, not a image", "t"},
      {"unreadable", true, nullptr, nullptr, false, false, false, MXU_VERDICT_UNREADABLE, "t", "ROM unreadable", "t"},
      {"not recognized", true, nullptr, nullptr, false, false, false, MXU_VERDICT_NOT_RECOGNIZED, "t", "ROM not recognized", "t"},
      {"no verdict text", true, nullptr, nullptr, false, false, false, MXU_VERDICT_NONE, "", "Select a valid ROM first", ""},
      {"nothing selected", false, nullptr, nullptr, false, false, false, MXU_VERDICT_NONE, "", "Select a valid ROM first", ""},
  };
  for (const Case& c : cases) {
    State s;
    if (c.file) s.file();
    s.st.media_noun = c.noun;
    s.st.bios_name = c.bios_name;
    // The BIOS is needed exactly when the row names one. It is never marked usable here, so the
    // path alone separates "missing" from "invalid".
    s.st.needs_bios = c.bios_name != nullptr;
    if (c.path) strcpy(s.st.settings.bios_path, "/bios/x.bin");
    if (c.disc) s.st.console = &disc_console;
    s.st.job_running = c.job;
    s.st.verdict = c.verdict;
    strcpy(s.st.verdict_text, c.verdict_text);
    // The buffers start uninitialised, so the call must terminate the second line even when it has
    // nothing to say there.
    char l1[160], l2[1024];
    mxu_shell_play_reason(&s.st, l1, sizeof l1, l2, sizeof l2);
    EXPECT_STREQ(l1, c.line1) << c.what;
    EXPECT_STREQ(l2, c.line2) << c.what;
  }
}

TEST(ShellFooter, LeftButtonAndPlayPerPageAndMode) {
  // Per page 0..9: left button in resume mode, left button with netplay, PLAY drawn.
  const int resume_left[10] = {1, 1, 1, 0, 1, 1, 1, 0, 0, 1};
  // 0 means no left button, 1 resume and 2 netplay. Netplay has its button on pages 0 to 2 alone,
  // while resume has one wherever PLAY is drawn.
  const int netplay_left[10] = {2, 2, 2, 0, 0, 0, 0, 0, 0, 0};
  const bool play[10] = {true, true, true, false, true, true, true, false, false, true};
  for (int page = 0; page < 10; page++) {
    State s;
    s.st.page = (MxuPage)page;
    EXPECT_EQ(mxu_shell_footer_left(&s.st), 0) << page;
    EXPECT_EQ(mxu_shell_footer_has_play(&s.st), play[page]) << page;
    // The modes are added one after another on the same state. Netplay is still on when resume is
    // set, so page 0 going from 2 to 1 shows that resume takes precedence.
    s.st.netplay_enabled = 1;
    EXPECT_EQ(mxu_shell_footer_left(&s.st), netplay_left[page]) << page;
    s.st.opt_resume = 1;
    EXPECT_EQ(mxu_shell_footer_left(&s.st), resume_left[page]) << page;
  }
  EXPECT_STREQ(mxu_ui_tr("RESUME"), "CONTINUAR");
}

TEST(ShellDialogs, NoneWhileACommitIsArmed) {
  MxuModCommitJob job;
  g_mxu_commit_job = nullptr;
  EXPECT_TRUE(mxu_shell_dialogs_allowed());
  // A job that is merely present does not block dialogs; either of its two flags does.
  g_mxu_commit_job = &job;
  EXPECT_TRUE(mxu_shell_dialogs_allowed());
  job.start_requested = 1;
  EXPECT_FALSE(mxu_shell_dialogs_allowed());
  // Cleared first, so that the next check rests on the armed flag alone.
  job.start_requested = 0;
  job.armed = 1;
  EXPECT_FALSE(mxu_shell_dialogs_allowed());
  // The global points at a local job, so it must be reset before the test returns or later tests
  // would follow a dangling pointer.
  g_mxu_commit_job = nullptr;
}

// Calls counted by value, off at index 0 and on at index 1. The callback is a plain function
// without a context argument, hence the file-level counters.
int s_notified[2];
void notify(int32_t on) { s_notified[on ? 1 : 0]++; }

TEST(ShellPages, LeavingTheLobbiesClearsModeAppliedAndTheRoomNotifiesChanges) {
  State s;
  s.st.page = MXU_PAGE_LOBBIES;
  s.st.mode_applied = 1;
  // Setting the page already shown is not leaving it, so the flag survives.
  mxu_shell_set_page(&s.st, MXU_PAGE_LOBBIES);
  EXPECT_EQ(s.st.mode_applied, 1);
  mxu_shell_set_page(&s.st, MXU_PAGE_NETPLAY_MODE);
  EXPECT_EQ(s.st.mode_applied, 0);
  s.st.room_notify = notify;
  s_notified[0] = s_notified[1] = 0;
  // The room starts closed in a zeroed state, so the first call is a change, the repeat is silent
  // and the last is a change again: one notification each way.
  mxu_shell_set_room(&s.st, true);
  mxu_shell_set_room(&s.st, true);
  mxu_shell_set_room(&s.st, false);
  EXPECT_EQ(s_notified[1], 1);
  EXPECT_EQ(s_notified[0], 1);
}

TEST(ShellPages, CreditsTextOrTheNote) {
  State s;
  EXPECT_STREQ(mxu_shell_credits_text(&s.st), "Credits have not been supplied for this title.");
  s.st.credits_text = "";
  EXPECT_STREQ(mxu_shell_credits_text(&s.st), "Credits have not been supplied for this title.");
  s.st.credits_text = "Team";
  EXPECT_STREQ(mxu_shell_credits_text(&s.st), "Team");
}

using ShellFrames = mxutest::ImGuiFrames;

TEST_F(ShellFrames, EveryPageDrawsAFrameInEveryMode) {
  // Mode 0 is plain, 1 resume and 2 netplay, which makes 30 frames with the ten pages.
  for (int mode = 0; mode < 3; mode++)
    for (int page = 0; page < 10; page++) {
      // Drawing can change the page, so each combination starts from a fresh state.
      State s;
      s.file();
      s.st.title = "Arcade Vorn";
      s.st.console_name = "NINTENDO ENTERTAINMENT SYSTEM";
      // Odd pages get a text and even ones null, so both kinds go through the drawing code.
      s.st.credits_text = page % 2 ? "Team" : nullptr;
      s.st.page = (MxuPage)page;
      s.st.opt_resume = mode == 1;
      s.st.netplay_enabled = mode == 2;
      s.st.has_default_settings = 1;
      ArcadeMenuState menu;
      memset(&menu, 0, sizeof menu);
      ImGuiIO& io = ImGui::GetIO();
      // The mouse is kept off the display so that no button is hovered or pressed and the action
      // stays 0.
      io.MousePos = ImVec2(-1, -1);
      ImGui::NewFrame();
      mxu_shell_root_window(&s.st, &theme, 800, 600, &menu);
      ImGui::Render();
      // Without a service the lobby room goes back to the lobbies.
      EXPECT_EQ((int)s.st.page, mode == 2 && page == 7 ? 3 : page) << page;
      EXPECT_EQ((int)s.st.action, 0);
    }
}

}  // namespace

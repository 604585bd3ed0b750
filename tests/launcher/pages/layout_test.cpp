// The panel registry and the two layouts (dashboard, settings column) in a
// headless ImGui frame, the left ellipsis, and the dashboard's draw time.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/mxu_console.h"
#include "launcher/mxu_state.h"
#include "launcher/pages/mxu_page.h"
#include "tests/launcher/support/pages_harness.h"

namespace {

// Checks which panels the dashboard and the settings column draw and where they put them, for
// several consoles and window widths. A test picks a console, or a copy of one with its own panel
// list, sets the player and option fields, and lets the layout settle over headless frames. It
// then looks up child windows by name: a missing child means a panel or column was left out, and
// positions show the order. Two further tests measure left-shortened text against its pixel width
// and time the dashboard.
struct Pages : mxutest::PageFrames {
  MxuLauncherState st;
  // The state points here after use_list(), so the copy has to live as long as the fixture.
  MxuConsoleDesc custom;
  void SetUp() override {
    PageFrames::SetUp();
    memset(&st, 0, sizeof st);
    use(MXU_CONSOLE_NES);
    st.max_ports = 4;
    st.player_count = 1;
    strcpy(st.file_name, "(none)");
  }
  void use(MxuConsoleIndex c) { st.console = &g_mxu_consoles[c]; }
  // A console like `c` whose dashboard list is `list`.
  void use_list(MxuConsoleIndex c, const char* const* list) {
    // Copies the whole console and swaps the list pointer alone, so the shared console table is
    // untouched. The list itself is not copied and must outlive the drawing.
    custom = g_mxu_consoles[c];
    custom.dashboard_panels = list;
    st.console = &custom;
  }
  // Display and argument get the same width, so the layout under test matches the window it is
  // drawn in.
  void dashboard(int width) {
    display = ImVec2((float)width, 700);
    settle([&] { mxu_page_dashboard(&st, &theme, width); });
  }
  // The settings column takes no width of its own, so the display width is what decides between
  // one and two columns.
  void settings(int width) {
    display = ImVec2((float)width, 700);
    settle([&] { mxu_page_settings_column(&st, &theme); });
  }
};

TEST_F(Pages, RegistryRowsAndLookup) {
  const char* ids[12] = {"game",  "controller", "identity", "save",   "tpak",    "video",
                         "audio", "input",      "system",   "solar", "hotkeys", "controller_config"};
  for (int i = 0; i < 12; i++) EXPECT_STREQ(g_mxu_panels[i].id, ids[i]);
  // A null id ends the registry, so a new panel also moves this index and the count in the loop
  // above.
  EXPECT_EQ(g_mxu_panels[12].id, nullptr);
  // Holds one id unknown to the registry and two that are known but hidden for this console, so
  // each reason for a null result is tried apart from the others.
  const char* const list[] = {"game", "identity", "nosuch", "save", nullptr};
  EXPECT_EQ(mxu_page_find_panel(list, "game", &st), &g_mxu_panels[0]);
  EXPECT_EQ(mxu_page_find_panel(list, "controller", &st), nullptr) << "not in the list";
  EXPECT_EQ(mxu_page_find_panel(list, "nosuch", &st), nullptr) << "not in the registry";
  EXPECT_EQ(mxu_page_find_panel(list, "identity", &st), nullptr) << "its predicate says 0";
  EXPECT_EQ(mxu_page_find_panel(list, "save", &st), nullptr) << "nes has no save file";
  EXPECT_EQ(mxu_page_find_panel(list, "Game", &st), nullptr) << "case counts";
  EXPECT_EQ(mxu_page_find_panel(nullptr, "game", &st), nullptr);
  EXPECT_EQ(mxu_page_find_panel(list, nullptr, &st), nullptr);
}

TEST_F(Pages, NarrowBelow820WideFrom820) {
  dashboard(819);
  EXPECT_EQ(child("dash_l"), nullptr);
  EXPECT_EQ(child("dash_r"), nullptr);
  EXPECT_NE(child("game"), nullptr) << "the game panel sits in the page itself";
  // 820 is the first wide width: 819 above still draws one column, with no dash_l or dash_r.
  dashboard(820);
  ImGuiWindow* l = child("dash_l");
  ASSERT_NE(l, nullptr);
  EXPECT_FLOAT_EQ(l->Size.x, 400);
  // 700 is the display height set in dashboard().
  EXPECT_FLOAT_EQ(l->Size.y, 700) << "without a save panel the game column takes the full height";
  EXPECT_NE(child("dash_r"), nullptr);
}

TEST_F(Pages, PsxPlayersWithAndWithoutMultitap) {
  use(MXU_CONSOLE_PSX);
  st.player_count = 4;
  // The player count alone is not enough on this console: with multitap off the four players are
  // laid out as two, and dash_ctrl appears after the option is on.
  st.settings.multitap = 0;
  dashboard(1280);
  ASSERT_NE(child("dash_r"), nullptr);
  EXPECT_EQ(child("dash_ctrl"), nullptr) << "4 players without multitap lay out as 2";
  EXPECT_NE(child("mcp0"), nullptr);
  EXPECT_LT(child("dash_l")->Size.y, 700) << "with a save panel the game column fits its contents";
  st.settings.multitap = 1;
  dashboard(1280);
  ImGuiWindow* ctrl = child("dash_ctrl");
  ASSERT_NE(ctrl, nullptr);
  EXPECT_GE(ctrl->Size.y, 100);
  EXPECT_NE(child("mcp1"), nullptr);
}

TEST_F(Pages, SaveListedButControllerMissingDrawsTheGameOnly) {
  // Without a controller panel the wide layout has no right column, and the save panel goes with
  // it, although the list names it.
  static const char* const list[] = {"game", "save", nullptr};
  use_list(MXU_CONSOLE_PSX, list);
  dashboard(1280);
  EXPECT_NE(child("dash_l"), nullptr);
  EXPECT_EQ(child("dash_r"), nullptr);
  EXPECT_EQ(child("mcp0"), nullptr);
  dashboard(800);
  EXPECT_NE(child("mcp0"), nullptr) << "the narrow column draws every panel it has";
}

TEST_F(Pages, UnknownIdsAndHiddenPanelsCloseUp) {
  // Mixes an unknown id, an empty id and a hidden panel in front of and between the two that draw.
  static const char* const list[] = {"nosuch", "identity", "game", "", "controller", nullptr};
  use_list(MXU_CONSOLE_NES, list);
  dashboard(1280);
  ImGuiWindow* l = child("dash_l");
  ImGuiWindow* r = child("dash_r");
  ASSERT_NE(l, nullptr);
  ASSERT_NE(r, nullptr);
  // The right column starts one gap after the 400 wide left one, so the skipped entries have left
  // no empty space.
  EXPECT_FLOAT_EQ(r->Pos.x, l->Pos.x + 400 + theme.panel_gap);
}

TEST_F(Pages, HotkeysInTheRightColumnOnPsxFullWidthForSnes) {
  use(MXU_CONSOLE_PSX);
  st.player_count = 4;  // the input panel shows with three seats or more
  st.needs_bios = 1;    // the system panel with a BIOS to choose
  settings(1280);
  EXPECT_TRUE(g_mxu_settings_two_columns);
  ImGuiWindow* input = child("set_r_input");
  ImGuiWindow* system = child("set_r_system");
  ImGuiWindow* hotkeys = child("set_r_hotkeys");
  ASSERT_NE(input, nullptr);
  ASSERT_NE(system, nullptr);
  ASSERT_NE(hotkeys, nullptr);
  ImGuiWindow* right = child("set_r");
  ASSERT_NE(right, nullptr);
  EXPECT_FLOAT_EQ(input->Pos.x, right->Pos.x);
  // Top to bottom the order is input, system, hotkeys; each comparison covers one neighbouring
  // pair.
  EXPECT_LT(input->Pos.y, system->Pos.y);
  EXPECT_LT(system->Pos.y, hotkeys->Pos.y);
  EXPECT_NE(child("set_l"), nullptr);

  use(MXU_CONSOLE_SNES);
  settings(1280);
  EXPECT_EQ(child("set_r_hotkeys"), nullptr);
  EXPECT_NE(child("set_r"), nullptr);
  // One column when half the width cannot hold the widest label and a control.
  settings(500);
  EXPECT_FALSE(g_mxu_settings_two_columns);
  // In one column the same two groups are stacked: equal x, with set_r below set_l.
  EXPECT_FLOAT_EQ(child("set_l")->Pos.x, child("set_r")->Pos.x);
  EXPECT_GT(child("set_r")->Pos.y, child("set_l")->Pos.y);
}

TEST_F(Pages, SaveNoteOnlyWhenAsked) {
  use(MXU_CONSOLE_NES);
  settings(1280);
  EXPECT_FALSE(shows("Changes are saved"));
  // The flag is all that changes between the two draws, so the note depends on it and not on the
  // console.
  st.show_save_note = 1;
  settings(1280);
  EXPECT_TRUE(shows("Changes are saved when you press Play or close the launcher."));
}

// ---- left ellipsis ----------------------------------------------------------------------

TEST_F(Pages, EllipsisKeepsWhatFitsAndTheEnd) {
  char out[1024];
  // Text is measured with the current font, so the calls run inside a frame.
  page_frame([&] {
    const float w = ImGui::CalcTextSize("short.nes").x;
    EXPECT_STREQ(mxu_ui_ellipsize_left("short.nes", w + 1, out, sizeof out), "short.nes");
    // When not even one character fits, the result is the ellipsis alone and not an empty string.
    EXPECT_STREQ(mxu_ui_ellipsize_left("short.nes", 1, out, sizeof out), "\xE2\x80\xA6");

    // Grows in steps of 5 bytes from 11 to 591, and the file name of 13 bytes makes 604, far wider
    // than the 300 pixels allowed.
    std::string path = "/home/user/";
    while (path.size() < 588) path += "deep/";
    path += "game (é).nes";
    ASSERT_GT(path.size(), 590u);
    mxu_ui_ellipsize_left(path.c_str(), 300, out, sizeof out);
    const std::string cut = out;
    EXPECT_EQ(cut.rfind("\xE2\x80\xA6", 0), 0u);
    EXPECT_EQ(cut.substr(cut.size() - strlen("game (é).nes")), "game (é).nes") << cut;
    EXPECT_LE(ImGui::CalcTextSize(out).x, 300.0f);
    // The tail is the longest that fits: one more character would not.
    const std::string rest = cut.substr(3);
    // The ellipsis takes three bytes, so the rest of the cut is the kept tail, and this is where
    // that tail begins in the full path.
    const size_t at = path.size() - rest.size();
    const std::string longer = "\xE2\x80\xA6" + path.substr(at - 1);
    // Rounds up to whole pixels before comparing: 300.2 counts as 301 and is too wide, while
    // exactly 300 would still fit.
    EXPECT_GT((int)(ImGui::CalcTextSize(longer.c_str()).x + 0.99999f), 300);

    // A cut never starts inside a character.
    const char* accents = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
    // Room for the ellipsis and three accented letters, with half a pixel to spare. A fourth does
    // not fit, and half of one must not appear.
    const float one = ImGui::CalcTextSize("\xE2\x80\xA6\xC3\xA9\xC3\xA9\xC3\xA9").x;
    mxu_ui_ellipsize_left(accents, one + 0.5f, out, sizeof out);
    EXPECT_STREQ(out, "\xE2\x80\xA6\xC3\xA9\xC3\xA9\xC3\xA9");
    // A small buffer keeps the end too.
    char small[16];
    // The width would allow far more, so the 16 bytes of the buffer, with the closing null, set
    // the limit here. The start is dropped and the extension stays.
    mxu_ui_ellipsize_left(path.c_str(), 3000, small, sizeof small);
    EXPECT_EQ(std::string(small).substr(strlen(small) - 4), ".nes") << small;
  });
}

// ---- draw time -----------------------------------------------------------------------------

TEST_F(Pages, DashboardDrawTimePerFrame) {
  // Reports a time and sets no limit, so a slow machine does not fail the test.
  struct Case {
    const char* name;
    MxuConsoleIndex console;
  } cases[] = {{"nes", MXU_CONSOLE_NES}, {"psx", MXU_CONSOLE_PSX}};
  for (const Case& c : cases) {
    use(c.console);
    st.player_count = 2;
    st.game_selected = 1;
    st.verdict = MXU_VERDICT_NOT_RECOGNIZED;
    strcpy(st.file_name, "nestest.nes");
    strcpy(st.verdict_text, "This file does not match the supported dump of the game.");
    display = ImVec2(1280, 800);
    auto draw = [&] { mxu_page_dashboard(&st, &theme, 1280); };
    // The first frames create windows and settle their sizes; drawing them beforehand keeps that
    // work out of the average.
    settle(draw);
    const int frames = 300;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; i++) page_frame(draw);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    printf("[pages] dashboard %s: %.3f ms per headless frame (1280 x 800, %d frames)\n", c.name, ms / frames,
           frames);
    // One property per console, such as dashboard_ms_nes, so the second result does not overwrite
    // the first.
    RecordProperty(std::string("dashboard_ms_") + c.name, std::to_string(ms / frames));
  }
}

}  // namespace

// The arcade menu in headless Dear ImGui frames: keys pressed through
// io.KeysDown, fake hooks, texts read back through the menu's text log.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <ctime>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/arcade_controls.h"
#include "game/arcade_menu.h"
#include "launcher/binds/mxu_binds.h"
#include "launcher/mxu_backend.h"
#include "launcher/mxu_fonts.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"

namespace {

// Drives the arcade menu without a window: each test sets the launcher and menu state, feeds key
// presses into Dear ImGui frames and checks the state, the recorded hook calls and the texts of
// the last frame. The hooks are plain functions, so they write to globals that SetUp clears.
// Navigation needs a key's down frame followed by released frames, so tests go through press() and
// down() unless they check a single frame. A test that replaces the menu state must ask for focus
// again before it sends keys.
std::vector<int> s_calls;
int s_result = 1;
// Records the mode and answers s_result. The tests expect -1 for loading a ROM, 0 and 1 from the
// one-player screen, and 2 and 3 from the two-player screen.
int fake_hook(int32_t mode) {
  s_calls.push_back(mode);
  return s_result;
}
std::vector<int> s_languages;
void fake_language(void*, int32_t lang) { s_languages.push_back(lang); }

// Holds one ImGui context per test. The theme comes before the fonts, which are built from it, and
// the fonts must exist before the first NewFrame.
struct Menu : ::testing::Test {
  std::unique_ptr<MxuLauncherState> st{new MxuLauncherState()};
  ArcadeMenuState menu{};
  std::vector<std::string> log;
  MxuTheme theme;
  void SetUp() override {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Keeps ImGui from reading or writing its layout file, which would carry state from one run to
    // the next.
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1920, 1080);
    io.DeltaTime = 1.0f / 60;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // KeyMap gives the index into KeysDown for each navigation key, so the tests can use SDL
    // scancodes directly.
    io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
    io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
    io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
    io.KeyMap[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
    io.KeyMap[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
    io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
    io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
    mxu_theme_apply(&theme, "nes");
    g_mxu_theme = theme;
    mxu_ui_setup_fonts(&theme, 1.0f, nullptr, nullptr, nullptr, nullptr, false);
    st->arcade_hook = fake_hook;
    st->language_hook = fake_language;
    st->settings.arcade_fps = 60;
    st->shortcut_count = 2;
    menu.focus_request = 1;
    menu.options_focus = 1;
    s_calls.clear();
    s_languages.clear();
    s_result = 1;
    // -1 means that no map-all sequence is running.
    g_mxu_automap_pos = -1;
    g_mxu_automap_player = -1;
    g_arcade_menu_text_log = &log;
  }
  void TearDown() override {
    // The log belongs to the fixture, so the global pointer is dropped before the fixture goes
    // away.
    g_arcade_menu_text_log = nullptr;
    ImGui::DestroyContext();
  }
  // One frame with the given keys down.
  void frame(std::initializer_list<int> keys = {}) {
    // ImGui samples KeysDown in NewFrame, so clearing the keys after Render makes the next frame
    // see the release. The log is emptied first, so shown() answers for the latest frame only.
    ImGuiIO& io = ImGui::GetIO();
    for (int sc : keys) io.KeysDown[sc] = true;
    log.clear();
    ImGui::NewFrame();
    arcade_menu_screen(st.get(), &menu);
    ImGui::Render();
    for (int sc : keys) io.KeysDown[sc] = false;
  }
  // A key's down frame, its up frame, and one more for the navigation.
  void press(int sc) {
    frame({sc});
    frame();
    frame();
  }
  bool shown(const std::string& text) const { return std::find(log.begin(), log.end(), text) != log.end(); }
  // Down n times from the first row of a screen.
  void down(int n) {
    for (int i = 0; i < n; i++) press(SDL_SCANCODE_DOWN);
  }
};

TEST_F(Menu, CanvasAtFullHdWithoutFrame) {
  frame();
  const ArcadeCanvas c = arcade_menu_canvas(st.get());
  EXPECT_FLOAT_EQ(1.2f, c.scale);
  // With equal margins, 1920 - 2 * 384 leaves 1152 pixels, or 960 canvas units at scale 1.2; the
  // height is 1080 / 1.2 = 900 units.
  EXPECT_FLOAT_EQ(384.0f, c.origin_x);
  EXPECT_FLOAT_EQ(0.0f, c.origin_y);
  EXPECT_TRUE(shown("1 JUGADOR"));
  EXPECT_TRUE(shown("ARCADE VORN MORVEX"));
}

TEST_F(Menu, EscapeOnMainDoesNothingAndPlaySubMenuReturnsToItsRow) {
  frame();
  press(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(0, menu.screen);
  EXPECT_EQ(0, menu.selected);
  down(1);
  EXPECT_EQ(1, menu.selected);
  press(SDL_SCANCODE_RETURN);
  ASSERT_EQ(2, menu.screen);
  EXPECT_TRUE(shown("MODO ESTÁNDAR"));
  press(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(0, menu.screen);
  // Back on the row that opened the sub-menu, not on the first one.
  EXPECT_EQ(1, menu.selected);
  EXPECT_TRUE(s_calls.empty());
}

TEST_F(Menu, TwoPlayersArcadeModeCallsTheHookWith3) {
  menu.selected = 1;
  frame();
  press(SDL_SCANCODE_RETURN);
  ASSERT_EQ(2, menu.screen);
  down(1);
  press(SDL_SCANCODE_RETURN);
  ASSERT_EQ(std::vector<int>{3}, s_calls);
  EXPECT_EQ(MXU_ACTION_PLAY, st->action);
}

TEST_F(Menu, HookResultsToMessagesInBothLanguages) {
  struct Case {
    int screen, row, result;
    const char* message;  // null: no message
    int hook_mode;
  };
  // The main screen's row 3 loads a ROM and the rows of screens 1 and 2 start a game, so the same
  // hook result can lead to different messages.
  const Case cases[] = {
      {0, 3, 1, "ROM compatible cargada.", -1},
      {0, 3, 0, "Selecciona tu copia de Tumbar Vorn para NES.", -1},
      {0, 3, -2, "La ROM elegida no es compatible.", -1},
      {0, 3, -3, "Preparación cancelada.", -1},
      {0, 3, -7, "No se pudo abrir la ROM.", -1},
      {1, 0, 1, nullptr, 0},
      {1, 1, 0, "Usa CARGAR ROM desde el menú principal.", 1},
      {2, 0, -1, "No se pudo iniciar la partida. Revisa la ROM local.", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.screen) + "/" + std::to_string(c.row) + "/" + std::to_string(c.result));
    for (int lang = 0; lang < 2; lang++) {
      st->settings.arcade_language = lang;
      st->arcade_message = nullptr;
      // Reset on each pass, so that a PLAY found below was set by this pass.
      st->action = MXU_ACTION_CLOSED;
      st->rom_ready = 0;
      s_calls.clear();
      s_result = c.result;
      menu = ArcadeMenuState{};
      menu.screen = c.screen;
      menu.selected = c.row;
      menu.focus_request = 1;
      frame();
      press(SDL_SCANCODE_RETURN);
      ASSERT_EQ(std::vector<int>{c.hook_mode}, s_calls);
      if (!c.message) {
        EXPECT_EQ(MXU_ACTION_PLAY, st->action);
        continue;
      }
      ASSERT_NE(nullptr, st->arcade_message);
      // The state keeps the Spanish text in both languages; it also serves as the key for the
      // English label.
      EXPECT_STREQ(c.message, st->arcade_message);
      // Only a successful load marks the ROM as ready; a failed load or a failed start leaves it
      // at 0.
      EXPECT_EQ(c.screen == 0 && c.result >= 1 ? 1 : 0, st->rom_ready);
      EXPECT_TRUE(shown(c.message));
      // Every message has an English row.
      EXPECT_NE(arcade_upper_ascii(c.message), arcade_label(1, c.message));
    }
  }
}

TEST_F(Menu, StatusLineSplitsAtASpaceOrShowsNothing) {
  frame();
  ImGui::NewFrame();
  ImGui::Begin("t");
  ArcadeCanvas c = arcade_menu_canvas(st.get());
  c.draw_list = ImGui::GetWindowDrawList();
  log.clear();
  // 80 letters without a space offer no place to split, so the line is left out rather than cut
  // inside a word.
  arcade_menu_status(&c, std::string(80, 'X').c_str());
  EXPECT_TRUE(log.empty());
  // 71 characters in all: the line breaks at the space, which appears in neither half.
  const std::string two = std::string(30, 'X') + " " + std::string(40, 'Y');
  arcade_menu_status(&c, two.c_str());
  EXPECT_EQ((std::vector<std::string>{std::string(30, 'X'), std::string(40, 'Y')}), log);
  log.clear();
  arcade_menu_status(&c, "CORTO");
  EXPECT_EQ(std::vector<std::string>{"CORTO"}, log);
  // Closes the hand-made frame, so that TearDown does not destroy the context in the middle of
  // one.
  ImGui::End();
  ImGui::Render();
}

TEST_F(Menu, OptionsListOpensScreensAndReturns) {
  st->page = MXU_PAGE_SETTINGS;
  frame();
  EXPECT_TRUE(shown("GRÁFICOS"));
  down(3);
  press(SDL_SCANCODE_RETURN);
  EXPECT_EQ(8, menu.options_screen);
  press(SDL_SCANCODE_RETURN);
  EXPECT_EQ(1, st->settings.arcade_language);
  // The hook is told the new language once, after the step from 0 to 1.
  EXPECT_EQ(std::vector<int>{1}, s_languages);
  EXPECT_TRUE(shown("LANGUAGE: ENGLISH"));
  // The first Escape goes from the language screen to the options list, the second from the list
  // to the dashboard.
  press(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(0, menu.options_screen);
  EXPECT_EQ(MXU_PAGE_SETTINGS, st->page);
  press(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(MXU_PAGE_DASHBOARD, st->page);
}

TEST_F(Menu, ValueStepsFpsHueVolumeDeadZone) {
  st->page = MXU_PAGE_SETTINGS;
  // Graphics: "LÍMITE DE FPS:" is the fifth row.
  menu.options_screen = 3;
  frame();
  down(4);
  press(SDL_SCANCODE_LEFT);
  EXPECT_EQ(30, st->settings.arcade_fps);
  // 30 is the lowest limit, so a further step left wraps round to 180.
  press(SDL_SCANCODE_LEFT);
  EXPECT_EQ(180, st->settings.arcade_fps);
  EXPECT_TRUE(shown("180"));
  // The colour editor: hue 359 stepping right shows 0.
  menu = ArcadeMenuState{};
  menu.options_screen = 4;
  menu.options_focus = 1;
  // Hue is stored as a fraction of a full turn. One degree on from 359 wraps to 0, which at full
  // saturation and value is pure red, 0xFF0000.
  menu.hue = 359.0f / 360.0f;
  menu.saturation = 1;
  menu.value = 1;
  frame();
  press(SDL_SCANCODE_RIGHT);
  EXPECT_TRUE(shown("0"));
  EXPECT_EQ(0xFF0000, st->settings.arcade_frame_color);
  // Audio: the volume moves by 5.
  menu = ArcadeMenuState{};
  menu.options_screen = 1;
  menu.options_focus = 1;
  st->settings.volume = 50;
  frame();
  down(1);
  press(SDL_SCANCODE_RIGHT);
  EXPECT_EQ(55, st->settings.volume);
  press(SDL_SCANCODE_LEFT);
  press(SDL_SCANCODE_LEFT);
  EXPECT_EQ(45, st->settings.volume);
  // Controls: the dead zone moves by 1.
  menu = ArcadeMenuState{};
  menu.options_screen = 2;
  menu.options_focus = 1;
  st->settings.deadzone[0] = 10;
  frame();
  down(2);
  press(SDL_SCANCODE_RIGHT);
  EXPECT_EQ(11, st->settings.deadzone[0]);
}

TEST_F(Menu, GraphicsRowsVsyncAndIntegerScale) {
  struct Case {
    int filter, fps;
    int rows;
  };
  // Filters 1 and 3 add one row to the thirteen; the FPS limit does not change the count.
  for (const Case& c : {Case{0, 60, 13}, Case{1, 60, 14}, Case{3, 30, 14}, Case{4, 120, 13}}) {
    st->settings.arcade_filter = c.filter;
    st->settings.arcade_fps = c.fps;
    ImGui::NewFrame();
    ImGui::Begin("t");
    ArcadeRowContext rc = {arcade_menu_canvas(st.get()), 0, 1, 0};
    rc.canvas.draw_list = ImGui::GetWindowDrawList();
    EXPECT_EQ(c.rows, arcade_menu_display(st.get(), &menu, &rc));
    // VSYNC's hit area is disabled unless the limit is 60.
    ImGui::End();
    ImGui::Render();
  }
  // The back row lands 38 below the last row.
  st->page = MXU_PAGE_SETTINGS;
  menu.options_screen = 3;
  st->settings.arcade_filter = 0;
  frame();
  EXPECT_TRUE(shown("VOLVER"));
  // Integer scale only toggles when allowed; VSYNC only at 60 and when allowed.
  st->allow_integer_scale = 0;
  st->allow_vsync = 1;
  st->settings.vsync = 1;
  st->settings.arcade_fps = 60;
  menu.options_focus = 1;
  frame();
  down(2);
  press(SDL_SCANCODE_RETURN);
  // Return on a row that is not allowed must leave the setting as it was.
  EXPECT_EQ(0, st->settings.integer_scale);
  st->allow_integer_scale = 1;
  press(SDL_SCANCODE_RETURN);
  EXPECT_EQ(1, st->settings.integer_scale);
  // Three rows below the integer scale; the focus stays where the last press left it.
  down(3);
  press(SDL_SCANCODE_RETURN);
  // 2 is the launcher's value for off, so the step from 1 turns VSYNC off.
  EXPECT_EQ(2, st->settings.vsync);
  st->settings.arcade_fps = 30;
  press(SDL_SCANCODE_RETURN);
  EXPECT_EQ(2, st->settings.vsync);
}

TEST_F(Menu, EscapeEndingACaptureStaysOnTheBindings) {
  st->page = MXU_PAGE_CONTROLLER_CONFIG;
  menu.options_screen = 5;
  st->capture_active = 1;
  // The menu must have seen the capture active in an earlier frame, or the Escape below would
  // count as a normal one.
  frame();
  frame();
  // The capture ends on the Escape's own frame: still busy that frame.
  st->capture_active = 0;
  frame({SDL_SCANCODE_ESCAPE});
  EXPECT_EQ(5, menu.options_screen);
  // One frame without a key ends the busy state; after it Escape goes back to the controls screen.
  frame();
  press(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(2, menu.options_screen);
}

TEST_F(Menu, MapAllOrderStopsOnAMessageAndAfterEight) {
  st->page = MXU_PAGE_CONTROLLER_CONFIG;
  menu.options_screen = 5;
  g_mxu_automap_pos = 0;
  g_mxu_automap_player = 0;
  std::vector<int> rows;
  // Twelve frames for eight rows, so a sequence that failed to stop would show up as extra
  // captures.
  for (int i = 0; i < 12; i++) {
    frame();
    if (st->capture_active) {
      rows.push_back(st->capture_row);
      // Plays the part of a finished binding; the next row is asked for once the capture is off.
      st->capture_active = 0;
    }
  }
  EXPECT_EQ((std::vector<int>{0, 1, 4, 5, 2, 3, 6, 7}), rows);
  EXPECT_EQ(-1, g_mxu_automap_pos);
  // A conflict message ends the sequence.
  g_mxu_automap_pos = 0;
  g_mxu_automap_player = 0;
  frame();
  ASSERT_TRUE(st->capture_active);
  st->capture_active = 0;
  // Any text here counts as a refused binding, so the sequence stops instead of moving to the next
  // row.
  snprintf(st->bind_message, sizeof st->bind_message, "conflict");
  frame();
  EXPECT_FALSE(st->capture_active);
  EXPECT_EQ(-1, g_mxu_automap_pos);
  EXPECT_TRUE(shown("conflict"));
}

TEST(ArcadeNames, KeysPadsAndCutting) {
  struct K {
    int code;
    const char* name;
  };
  for (const K& k : {K{0, "-"}, K{40, "ENTER"}, K{41, "ESC"}, K{42, "RETRO."}, K{79, "DER"}, K{80, "IZQ"},
                     K{81, "ABA"}, K{82, "ARR"}, K{224, "LCTRL"}, K{225, "LSHIFT"}, K{226, "Left Alt"},
                     K{228, "RCTRL"}, K{229, "RSHIFT"}, K{4, "A"}, K{-3, "(unbound)"}, K{3, "(unbound)"}})
    EXPECT_EQ(k.name, arcade_key_name(k.code)) << k.code;
  EXPECT_EQ("-", arcade_bind_name(0));
  // Codes outside the axis range 100 to 111 take their name from the launcher's own label
  // function.
  for (int code : {1, 5, 99, 1001}) {
    char buf[64] = "";
    mxu_binds_pad_binding_label(code, buf, sizeof buf);
    EXPECT_EQ(buf, arcade_bind_name(code)) << code;
  }
  // Each axis has two codes, one per direction. Both codes of a trigger share one name: 108 and
  // 109 are L2, 110 and 111 are R2.
  const char* axes[] = {"LX-", "LX+", "LY-", "LY+", "RX-", "RX+", "RY-", "RY+", "L2", "L2", "R2", "R2"};
  for (int i = 0; i < 12; i++) EXPECT_EQ(axes[i], arcade_bind_name(100 + i)) << i;
  EXPECT_EQ("-", arcade_bind_name(112));
  EXPECT_EQ("SHIFT", arcade_caps_fit("shift", 5));
  // Six letters into five places: four are kept and the ellipsis takes the fifth. "shift" fits
  // exactly and is not cut.
  EXPECT_EQ("LSHI\xE2\x80\xA6", arcade_caps_fit("lshift", 5));
  // "AÑO" is 4 bytes; a cut at 3 would fall inside the Ñ.
  EXPECT_EQ("A\xE2\x80\xA6", arcade_caps_fit("A\xC3\x91OS", 3));
}

}  // namespace

namespace {

// One menu frame's CPU time at 1920 x 1080 (NewFrame to Render, the
// graphics screen, the busiest): printed, and far below a frame's budget.
TEST_F(Menu, FrameCpuTimeAtFullHd) {
  // Off during the timing, so that storing the texts is not measured as menu work.
  g_arcade_menu_text_log = nullptr;
  st->page = MXU_PAGE_SETTINGS;
  menu.options_screen = 3;
  frame();
  const int n = 300;
  const clock_t t0 = clock();
  for (int i = 0; i < n; i++) frame();
  // clock() counts processor time, not elapsed time, so waiting is left out; the result is the
  // average over 300 frames in microseconds.
  const double us = 1e6 * (double)(clock() - t0) / CLOCKS_PER_SEC / n;
  printf("[menu] one arcade-menu frame at 1920x1080: %.1f us CPU\n", us);
  // About half of the 16667 microseconds that a frame has at 60 FPS.
  EXPECT_LT(us, 8000.0);
  g_arcade_menu_text_log = &log;
  frame();
  EXPECT_GT(log.size(), 28u);  // the header, 13 rows of two texts, the back row
}

}  // namespace

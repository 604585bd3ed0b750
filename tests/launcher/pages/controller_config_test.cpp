// The controller configuration page in headless ImGui frames: the host
// bindings of this program (capture, conflicts, reset), the auto map over an
// order table (with a real SDL virtual pad held), the psx key table's
// duplicates, the gyro meter, the dead-zone slider, the sections that
// binds_locked hides, the snes profile buttons and rename, the camera section
// over a test mods service, the Zapper switches, and the draw time.
//
// The source combo's entries and the shortcut table are another module's;
// nothing here reads what they draw.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/cyc_input.h"
#include "launcher/binds/mxu_binds.h"
#include "launcher/binds/mxu_binds_gbc.h"
#include "launcher/binds/mxu_binds_genesis.h"
#include "launcher/binds/mxu_binds_n64.h"
#include "launcher/binds/mxu_binds_nes.h"
#include "launcher/binds/mxu_binds_psx.h"
#include "launcher/binds/mxu_ini.h"
#include "launcher/binds/pad_binds.h"
#include "launcher/mods/mxu_mods_service.h"
#include "launcher/mxu_backend.h"
#include "launcher/mxu_console.h"
#include "launcher/mxu_platform.h"
#include "launcher/mxu_state.h"
#include "launcher/pages/mxu_page.h"
#include "launcher/pages/mxu_page_controller_config.h"
#include "tests/launcher/launcher_fixture.h"
#include "tests/launcher/support/pages_harness.h"
#include "tests/launcher/support/virtual_pad.h"

namespace {

using mxutest::read_text;
using mxutest::write_text;

// Without SDL's video part there is no key map: the key code is given.
SDL_Event key_down(SDL_Scancode sc, SDL_Keycode sym = SDLK_UNKNOWN) {
  SDL_Event e;
  // SDL_Event is a union without initialisation, so stray bytes would otherwise reach the capture
  // as modifiers or a repeat flag.
  memset(&e, 0, sizeof e);
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = sym;
  return e;
}

int count_of(const std::string& text, const char* what) {
  int n = 0;
  // The search goes on one character after each hit, so overlapping hits count too. The texts
  // looked for here cannot overlap themselves, which makes the result the plain number of times
  // they were drawn.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// Fixture that draws the page body over a zeroed launcher state, inside a temporary working
// directory. The order of the first two members matters: st is bound to *owned, so owned has to be
// constructed before it.
struct Config : mxutest::PageFrames {
  std::unique_ptr<MxuLauncherState> owned = std::make_unique<MxuLauncherState>();
  MxuLauncherState& st = *owned;
  mxutest::TempDir temp;
  std::string old_cwd;

  void SetUp() override {
    PageFrames::SetUp();
    memset(&st, 0, sizeof st);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Kept before the chdir below, since TearDown needs it to find the way back.
    old_cwd = cwd;
    ASSERT_FALSE(temp.path.empty());
    // From here on a file opened by a relative path lands in the temporary directory and not in
    // the source tree or the build.
    ASSERT_EQ(chdir(temp.path.c_str()), 0);
    // Each test starts as a fresh process would.
    g_mxu_binds_path[0] = 0;
    g_mxu_binds_config_path[0] = 0;
    // The bindings of a console live in globals with a flag that says they are loaded. With a flag
    // left set, a test would work on the bindings of the test before it.
    g_mxu_nes_loaded = g_mxu_psx_loaded = g_mxu_n64_loaded = g_mxu_genesis_loaded = g_mxu_gbc_loaded = 0;
    memset(g_mxu_pad_binds_stores, 0, sizeof g_mxu_pad_binds_stores);
    memset(g_mxu_pad_devices, 0, sizeof g_mxu_pad_devices);
    g_mxu_pad_device_count = 0;
    // -1 in both means that no auto map is running. The position is otherwise the number of
    // controls already started, and the player the one it runs for.
    g_mxu_automap_pos = g_mxu_automap_player = -1;
    // Tall enough to keep the lower sections on screen, where the simulated mouse can reach their
    // buttons.
    display = ImVec2(1280, 1000);
    st.player_count = 2;
    st.settings.gyro_sensitivity = 1.0f;
    st.settings.mouse_sensitivity = 0.1f;
  }
  void TearDown() override {
    // ADD_FAILURE records the problem and goes on, while an ASSERT would return and skip the
    // cleanup below. The directory is left here because temp is destroyed only after TearDown.
    if (chdir(old_cwd.c_str()) != 0) ADD_FAILURE() << "cannot return to " << old_cwd;
    g_mxu_pad_device_count = 0;
    PageFrames::TearDown();
  }

  // This program's road: nes with its bindings in the settings block.
  void host_nes() {
    st.console = &g_mxu_consoles[MXU_CONSOLE_NES];
    st.host_bindings = 1;
    st.settings.input_source[0] = CYC_SOURCE_KEYBOARD;
  }

  void draw() { mxu_page_controller_config_body(&st, &theme); }
  // Several frames let child heights and tables settle after a change. Use frame() where the test
  // depends on what a single frame does, as the auto map tests do.
  void frames(int n = 5) {
    settle([&] { draw(); }, n);
  }
  void frame() {
    page_frame([&] { draw(); });
  }
  void click(ImGuiID id) {
    PageFrames::click(id, [&] { draw(); });
  }
  // Holds the mouse on one spot for a number of frames, which is how a test lets ImGui's hover
  // delay run.
  void hover(ImVec2 at, int frame_count) {
    for (int i = 0; i < frame_count; i++) page_frame([&] { draw(); }, at);
  }

  static ImGuiWindow* section(const char* name) {
    // A missing section is recorded as a failure here, but the test goes on with a null result.
    // Where absence is what the test expects, it calls child() directly.
    ImGuiWindow* w = child(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // A button of a section outside its tables.
  static ImGuiID button(const char* sect, const char* label) {
    ImGuiWindow* w = section(sect);
    // 0 is no valid ImGui id, so a missing section yields an id that no widget has, after
    // section() has reported it.
    return w ? id_in(w, label) : 0;
  }
  // The button `label` in the cell of `control` of a section's table.
  static ImGuiID cell(const char* sect, const char* table, int control, const char* label) {
    ImGuiWindow* w = section(sect);
    if (!w) return 0;
    // The id follows the nesting of the page: section window, table name, control number, button
    // label. If the page pushes its ids in another way, the clicks here miss their button.
    return id_in(scope(id_in(w, table), control), label);
  }

  // Where a section drew in a colour: the vertices of that colour.
  static std::vector<ImVec2> drawn_in(const ImGuiWindow* w, const MxuColor& c) {
    // The colour is packed the way ImGui packs it when drawing, style alpha included, so vertices
    // can be compared exactly. A blended or faded shade of the same colour does not match.
    const ImU32 want = ImGui::GetColorU32(ImVec4(c.r, c.g, c.b, c.a));
    std::vector<ImVec2> out;
    for (const ImDrawVert& v : w->DrawList->VtxBuffer)
      if (v.col == want) out.push_back(v.pos);
    return out;
  }
};

// ---- host bindings (this program) --------------------------------------------------------

TEST_F(Config, HostBindingsOneButtonPerControlWithSdlNames) {
  // Even a console with two slots gets one button per control here.
  MxuConsoleDesc two = g_mxu_consoles[MXU_CONSOLE_NES];
  // Changed in a local copy, because g_mxu_consoles is shared by the other tests. The state keeps
  // a pointer to the copy, which lives until the test ends.
  two.binding_slots = 2;
  host_nes();
  st.console = &two;
  frames();
  EXPECT_TRUE(shows("INPUT BINDINGS - PLAYER 1"));
  // Eight controls with one button each give 8. If the page followed binding_slots here, the count
  // would be 16.
  EXPECT_EQ(count_of(text, "(unbound)"), 8) << text;
  EXPECT_TRUE(shows("Conflictos: borra la entrada anterior con Retroceso antes de reasignarla."));

  const int32_t keys[8] = {SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT,
                           SDL_SCANCODE_Z,  SDL_SCANCODE_X,    SDL_SCANCODE_RETURN, SDL_SCANCODE_RSHIFT};
  // The first index is the player, the second the control. The four directions come first and
  // control 4 is A, so A gets the Z key.
  memcpy(st.settings.host_keys[0], keys, sizeof keys);
  frames(2);
  EXPECT_EQ(count_of(text, "(unbound)"), 0);
  for (const char* name : {"Return", "Right Shift", "Z", "X"}) EXPECT_TRUE(shows(name)) << name;

  // A player on a pad sees the pad codes' names.
  st.settings.input_source[0] = CYC_SOURCE_GAMEPAD;
  st.settings.host_pads[0][4] = cyc_pad_code_button(SDL_CONTROLLER_BUTTON_A);
  // The last argument picks the half of the axis: false is the negative one, which for the left
  // stick's Y axis is up. That is where the minus in "lefty-" comes from.
  st.settings.host_pads[0][0] = cyc_pad_code_axis(SDL_CONTROLLER_AXIS_LEFTY, false);
  frames(2);
  EXPECT_TRUE(shows("lefty-")) << text;
  // Two of the eight controls now have a pad code. The keys copied above are still stored, but
  // they do not count for a player on a pad.
  EXPECT_EQ(count_of(text, "(unbound)"), 6);
}

TEST_F(Config, HostBindingsCaptureF5AndRefuseAConflict) {
  host_nes();
  frames();
  // The part of a label from "###" on decides its id, so "###key" finds the button whatever it
  // shows at the moment: "(unbound)", a key name or the prompt.
  click(cell("cfg_binds", "binds", 0, "###key"));
  ASSERT_TRUE(st.capture_active);
  EXPECT_EQ(st.capture_row, 0);
  EXPECT_FALSE(st.capture_pad);
  EXPECT_TRUE(shows("[ press a key... ]"));
  EXPECT_TRUE(shows("Listening... (Esc cancels, Backspace unbinds)"));

  const SDL_Event f5 = key_down(SDL_SCANCODE_F5);
  EXPECT_TRUE(mxu_binds_capture_event(&st, &f5));
  frame();
  // 62 is SDL_SCANCODE_F5. The stored number is the scancode, the place of the key, not the key
  // code that depends on the layout.
  EXPECT_EQ(st.settings.host_keys[0][0], 62);
  EXPECT_TRUE(shows("F5"));
  EXPECT_FALSE(shows("[ press a key... ]"));

  // Down takes the same key: refused, said so, Down keeps nothing.
  click(cell("cfg_binds", "binds", 1, "###key"));
  ASSERT_EQ(st.capture_row, 1);
  EXPECT_TRUE(mxu_binds_capture_event(&st, &f5));
  frame();
  // 0 is SDL_SCANCODE_UNKNOWN and stands for no key. A refused capture leaves the control as it
  // was and does not take the key away from Up.
  EXPECT_EQ(st.settings.host_keys[0][1], 0);
  EXPECT_TRUE(shows("Conflicto: entrada ya asignada. Borrala primero con Retroceso.")) << text;
}

TEST_F(Config, HostBindingsResetRefusedOnAConflictingDefault) {
  host_nes();
  st.has_default_settings = 1;
  // SDL scancodes in control order: up, down, left, right, Z, X, Return and right Shift.
  const int32_t defaults[8] = {82, 81, 80, 79, 29, 27, 40, 229};
  memcpy(st.default_settings.host_keys[0], defaults, sizeof defaults);
  const char* labels[2] = {"Men\xC3\xBA", "Pantalla completa"};
  st.shortcut_labels = labels;
  st.shortcut_count = 2;
  st.settings.shortcut_keys[0] = SDL_SCANCODE_ESCAPE;
  st.settings.shortcut_keys[1] = 82;  // the default of Up
  st.settings.host_keys[0][0] = 62;
  st.settings.host_keys[0][1] = 63;
  frames();
  // The reset is all or nothing. Only Up's default, 82, clashes with a shortcut, yet Left does not
  // get its 80 and stays at 0, and the two keys set by hand survive.
  click(button("cfg_binds", "Reset to Defaults"));
  EXPECT_EQ(st.settings.host_keys[0][0], 62);
  EXPECT_EQ(st.settings.host_keys[0][1], 63);
  EXPECT_EQ(st.settings.host_keys[0][2], 0);
  EXPECT_TRUE(shows("Conflicto: entrada ya asignada. Borrala primero con Retroceso."));

  // With 82 no longer taken the same reset goes through, writes the eight defaults and clears the
  // message of the failed attempt.
  st.settings.shortcut_keys[1] = SDL_SCANCODE_F11;
  click(button("cfg_binds", "Reset to Defaults"));
  for (int c = 0; c < 8; c++) EXPECT_EQ(st.settings.host_keys[0][c], defaults[c]) << c;
  EXPECT_FALSE(shows("Conflicto: entrada"));
}

// ---- auto map ----------------------------------------------------------------------------------

// Twelve controls in 3 columns of 4, the order table listing each column
// top to bottom.
const int32_t kOrder[12] = {4, 5, 6, 7, 0, 1, 2, 3, 8, 9, 10, 11};
MxuConsoleDesc grid_console() {
  // Starts from the nes entry so that the fields not set below hold usable values. The control
  // list comes from the snes entry, and its length has to agree with control_count.
  MxuConsoleDesc c = g_mxu_consoles[MXU_CONSOLE_NES];
  c.controls = g_mxu_consoles[MXU_CONSOLE_SNES].controls;
  c.control_count = 12;
  // Only the pointer is stored, which is fine for a table that lives as long as the program. Its
  // 12 entries have to match control_count and 3 times 4 grid places.
  c.control_order = kOrder;
  c.grid_cols = 3;
  c.grid_rows = 4;
  return c;
}

TEST_F(Config, AutoMapVisitsTheOrderTableColumnByColumn) {
  const MxuConsoleDesc grid = grid_console();
  host_nes();
  // The state points at the local description, so grid must stay in scope for as long as frames
  // are drawn with it.
  st.console = &grid;
  frames();
  click(button("cfg_binds", "Auto Map All"));
  // At the top of step k the capture waits for control kOrder[k] while the position already stands
  // at k + 1, the next one to start. For k = 0 that is control 4, position 1 and the text "1/12".
  for (int k = 0; k < 12; k++) {
    ASSERT_TRUE(st.capture_active) << k;
    EXPECT_EQ(st.capture_row, kOrder[k]) << k;
    EXPECT_EQ(g_mxu_automap_pos, k + 1);
    char status[64];
    snprintf(status, sizeof status, "Auto Map %d/12 - press %s", k + 1, grid.controls[kOrder[k]].name);
    EXPECT_TRUE(shows(status)) << status << "\n" << text;
    // SDL numbers the letter keys in alphabetical order without gaps, so the twelve steps press A
    // to L. No key comes twice, and no conflict can stop the run.
    const SDL_Event e = key_down((SDL_Scancode)(SDL_SCANCODE_A + k));
    EXPECT_TRUE(mxu_binds_capture_event(&st, &e));
    // The key event only ends the current capture. It is the next frame that arms the following
    // control or, after the twelfth, sets position and player back to -1.
    frame();
  }
  EXPECT_FALSE(st.capture_active);
  EXPECT_EQ(g_mxu_automap_pos, -1);
  EXPECT_EQ(g_mxu_automap_player, -1);
  for (int k = 0; k < 12; k++) EXPECT_EQ(st.settings.host_keys[0][kOrder[k]], SDL_SCANCODE_A + k) << k;
  frame();
  EXPECT_TRUE(shows("Auto Map All"));
}

TEST_F(Config, AutoMapStopsOnAConflictAndOnCancel) {
  const MxuConsoleDesc grid = grid_console();
  host_nes();
  st.console = &grid;
  // Player 1 is the one being mapped, so the clash has to be found across players and not just
  // among the controls of one.
  st.settings.host_keys[1][0] = SDL_SCANCODE_Q;  // player 2 holds Q
  frames();
  click(button("cfg_binds", "Auto Map All"));
  const SDL_Event q = key_down(SDL_SCANCODE_Q);
  EXPECT_TRUE(mxu_binds_capture_event(&st, &q));
  frame();
  // A conflict ends the whole run instead of asking again for the same control, and it leaves its
  // message on the page.
  EXPECT_EQ(g_mxu_automap_pos, -1);
  EXPECT_FALSE(st.capture_active);
  EXPECT_TRUE(shows("Conflicto: entrada ya asignada."));

  click(button("cfg_binds", "Auto Map All"));
  EXPECT_EQ(g_mxu_automap_pos, 1);
  // Starting again has to clear the old message, or the new run would seem to have failed already.
  EXPECT_FALSE(st.bind_message[0]);
  click(button("cfg_binds", "Cancel Auto Map"));
  EXPECT_EQ(g_mxu_automap_pos, -1);

  // Another player's page treats it as idle.
  g_mxu_automap_pos = 3;
  // Players count from 0, so the run belongs to the second player while the page shows the first.
  g_mxu_automap_player = 1;
  st.capture_active = 0;
  // If the page took the run for its own, one of these frames would arm the capture of the control
  // at position 3.
  frames(2);
  EXPECT_TRUE(shows("Auto Map All"));
  EXPECT_FALSE(st.capture_active);
}

// Escape ends the auto map at once, with the bindings in the settings block
// and with a binding file; the armed capture still takes the key.
TEST_F(Config, AutoMapEndsOnEscapeInEveryMode) {
  for (const bool host : {true, false}) {
    SCOPED_TRACE(host ? "host bindings" : "binding file");
    st.console = &g_mxu_consoles[MXU_CONSOLE_NES];
    // This switches where the bindings are kept: in the settings block when set, in the console's
    // binding file when not. Escape has to behave the same with both.
    st.host_bindings = host;
    st.settings.input_source[0] = CYC_SOURCE_KEYBOARD;
    frames();
    click(button("cfg_binds", "Auto Map All"));
    ASSERT_EQ(g_mxu_automap_pos, 1);
    ASSERT_TRUE(st.capture_active);
    const SDL_Event esc = key_down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    // Only the first finds a capture armed; none starts the next control.
    for (int i = 0; i < 3; i++) {
      // The first Escape is consumed by the armed capture. The later ones find nothing armed and
      // return false. If a frame had started the next control, the second Escape would be taken as
      // well and the check at i = 1 would fail.
      EXPECT_EQ(mxu_binds_capture_event(&st, &esc), i == 0) << i;
      frame();
      EXPECT_EQ(g_mxu_automap_pos, -1) << i;
      EXPECT_EQ(g_mxu_automap_player, -1) << i;
      EXPECT_FALSE(st.capture_active) << i;
    }
    EXPECT_TRUE(shows("Auto Map All")) << text;
  }
}

// Adds two virtual SDL pads to the fixture, so the page can ask for the real state of a button
// instead of a faked one.
struct VirtualPad : Config {
  SDL_JoystickID id = -1;
  void SetUp() override {
    Config::SetUp();
    // SDL chooses its video driver inside SDL_Init, so this must be set first. The dummy driver
    // needs no display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER)) << SDL_GetError();
    // The process's first pad is numbered 0, which a seat reads as none:
    // the pad under test is the second.
    ASSERT_GE(mxutest::attach_virtual_pad("Vorn Spare Pad"), 0) << SDL_GetError();
    const int index = mxutest::attach_virtual_pad("Vorn Test Pad");
    ASSERT_GE(index, 0) << SDL_GetError();
    // A device index is just a place in the current list and can shift when pads come or go. The
    // instance id stays with the pad while it is attached, so the rest of the test uses that.
    id = SDL_JoystickGetDeviceInstanceID(index);
    ASSERT_NE(id, 0);
    // Pumping lets SDL take in the two new pads, and flushing throws away the events this caused,
    // so a test starts with an empty queue. The check below expects both pads to be counted.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    ASSERT_EQ(mxu_platform_pad_event(false), 2);
  }
  void TearDown() override {
    // The pads have to be closed while SDL still runs, because SDL_Quit ends the joystick part
    // that their handles belong to.
    mxu_platform_pads_close();
    SDL_Quit();
    Config::TearDown();
  }
  void press(bool down) {
    // The new value takes effect only when SDL updates its joysticks, which the pump below does.
    // The resulting button event is flushed: the test wants the pad held, not a press that some
    // capture could read.
    SDL_JoystickSetVirtualButton(SDL_JoystickFromInstanceID(id), SDL_CONTROLLER_BUTTON_A,
                                 down ? SDL_PRESSED : SDL_RELEASED);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
};

TEST_F(VirtualPad, AutoMapWaitsWhileThePadIsHeld) {
  const MxuConsoleDesc grid = grid_console();
  host_nes();
  st.console = &grid;
  st.settings.input_source[0] = CYC_SOURCE_GAMEPAD;
  st.pad_instance[0] = id;
  // The settings store the instance id plus one, the state above the id itself. Both have to name
  // the same pad.
  st.settings.pad_device[0] = id + 1;
  frames();
  click(button("cfg_binds", "Auto Map All"));
  ASSERT_TRUE(st.capture_active);
  EXPECT_TRUE(st.capture_pad);
  EXPECT_EQ(st.capture_row, kOrder[0]);
  EXPECT_TRUE(shows(" on the controller"));

  // The first control is cleared while the pad is held: the next waits.
  press(true);
  // Makes sure the press has really arrived. Without it the waiting frames below would be testing
  // nothing.
  ASSERT_FALSE(mxu_platform_pad_is_idle(id));
  // Backspace in a capture clears the control and counts as an answer, so the run wants to move on
  // although no pad button was bound.
  const SDL_Event back = key_down(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
  EXPECT_TRUE(mxu_binds_capture_event(&st, &back));
  for (int i = 0; i < 3; i++) {
    frame();
    // Arming the next control now would bind it to the button that is still down. The run stays at
    // position 1, neither ended nor advanced, until the pad is idle.
    EXPECT_FALSE(st.capture_active) << i;
    EXPECT_EQ(g_mxu_automap_pos, 1);
  }
  EXPECT_TRUE(shows("Auto Map - release the controller to continue")) << text;

  press(false);
  // One frame with the pad at rest is enough to arm the second control.
  frame();
  ASSERT_TRUE(st.capture_active);
  EXPECT_EQ(st.capture_row, kOrder[1]);
  EXPECT_EQ(g_mxu_automap_pos, 2);
}

// ---- psx key table ---------------------------------------------------------------------------

TEST_F(Config, PsxDuplicateKeyWarnedOnBothButtonsAndNamedInEachTooltip) {
  st.console = &g_mxu_consoles[MXU_CONSOLE_PSX];
  st.settings.input_source[0] = CYC_SOURCE_KEYBOARD;
  // Different names for the 24 first keys and none for the second ones, so nothing is a duplicate
  // until the two "W" entries are written below.
  for (int c = 0; c < 24; c++) {
    snprintf(st.key_labels[0][c], 32, "Key%d", c);
    snprintf(st.alt_key_labels[0][c], 32, "(unbound)");
  }
  snprintf(st.key_labels[0][0], 32, "W");      // Up
  snprintf(st.alt_key_labels[0][6], 32, "W");  // Cross, second key
  frames();
  EXPECT_TRUE(shows("KEYBOARD BINDINGS - PLAYER 1"));
  EXPECT_TRUE(shows("L-Stick Right"));
  // Of the 24 "Key" labels, the one of Up was replaced by "W", which leaves 23. The search minds
  // upper and lower case, so the heading in capitals does not count.
  EXPECT_EQ(count_of(text, "Key"), 23);

  // The warning colour is on the two "W" buttons only: two places.
  ImGuiWindow* w = section("cfg_binds");
  ASSERT_NE(w, nullptr);
  // A single letter already yields several vertices in the warning colour, so the points are
  // grouped by position before the buttons are counted.
  std::vector<ImVec2> warned = drawn_in(w, theme.warning);
  ASSERT_FALSE(warned.empty());
  std::vector<ImVec2> places;  // one point per place, 40 pixels apart at least
  for (const ImVec2& v : warned) {
    bool known = false;
    // A vertex within 40 pixels across and 20 down of a known place belongs to the same button.
    // One further off starts a new place.
    for (ImVec2& p : places) known |= std::fabs(p.x - v.x) < 40 && std::fabs(p.y - v.y) < 20;
    if (!known) places.push_back(v);
  }
  ASSERT_EQ(places.size(), 2u);
  // Each opens a tooltip after the hover delay (ImGui's log ends at a
  // tooltip window, so its words are read from the text builder).
  for (const ImVec2& p : places) {
    // A few pixels in from the first vertex, so the mouse rests on the button and not on its edge.
    // The tooltip must still be closed after 20 frames and open after 10 more, so the delay ends
    // in between.
    hover(ImVec2(p.x + 2, p.y + 4), 20);
    ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
    EXPECT_TRUE(tip == nullptr || !tip->Active) << "before the delay";
    hover(ImVec2(p.x + 2, p.y + 4), 10);
    tip = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->Active);
  }
  char up[400], cross[400], plain[400];
  // The numbers are player, control and key slot, where slot 0 is the primary key and 1 the
  // alternate. Control 0 is Up and 6 is Cross. Control 5 has no alternate key, so its tip shows
  // "-" and has no "Also bound to" line.
  mxu_page_controller_config_key_tip(&st, 0, 0, 0, up, sizeof up);
  mxu_page_controller_config_key_tip(&st, 0, 6, 1, cross, sizeof cross);
  mxu_page_controller_config_key_tip(&st, 0, 5, 1, plain, sizeof plain);
  EXPECT_STREQ(up, "Primary bind: W\nAlso bound to: Cross\nClick to rebind (key or mouse button), right-click to clear");
  EXPECT_STREQ(cross, "Alternate bind: W\nAlso bound to: Up\nClick to rebind (key or mouse button), right-click to clear");
  EXPECT_STREQ(plain, "Alternate bind: -\nClick to rebind (key or mouse button), right-click to clear");
}

TEST_F(Config, PsxAlsoBoundListEndsBefore160Bytes) {
  st.console = &g_mxu_consoles[MXU_CONSOLE_PSX];
  // The same key on all 24 controls makes the list as long as it can get: 23 other names for the
  // first control.
  for (int c = 0; c < 24; c++) snprintf(st.key_labels[0][c], 32, "Q");
  char tip[400];
  mxu_page_controller_config_key_tip(&st, 0, 0, 0, tip, sizeof tip);
  const std::string t = tip;
  // "Also bound to: " is 15 characters long, so from points at the first name. The list runs up to
  // the line break before "Click".
  const size_t from = t.find("Also bound to: ") + 15, to = t.find("\nClick");
  const std::string list = t.substr(from, to - from);
  EXPECT_LE(list.size(), 160u);
  // The list starts with Down because the control asked about, Up, is left out of its own list.
  // The 12 characters compared cover two names with their separators.
  EXPECT_EQ(list.compare(0, 12, "Down, Left, "), 0) << list;
  EXPECT_NE(list.back(), ' ');
}

// ---- motion ---------------------------------------------------------------------------------------

TEST_F(Config, GyroOutputClampsAndTheBarReachesTheLeftEdge) {
  host_nes();
  st.opt_motion = 1;
  st.settings.input_source[0] = CYC_SOURCE_GAMEPAD;
  st.pad_instance[0] = 7;
  snprintf(st.settings.pad_guid[0], 40, "03000000aaaa");
  // The last value is the rotation speed in rad/s, set far beyond what fits the meter. At
  // sensitivity 1 it runs into the limit, and a positive speed gives the negative end, -1536.
  g_mxu_pad_devices[0] = MxuPadDevice{7, "Gyro Pad", "03000000aaaa", 1, 20.0f};
  g_mxu_pad_device_count = 1;
  frames();
  EXPECT_TRUE(shows("Gyro Pad"));
  EXPECT_TRUE(shows("Output -1536 / 1536   Sensor +20.00 rad/s")) << text;
  ImGuiWindow* w = section("cfg_motion");
  ASSERT_NE(w, nullptr);
  // Where ImGui starts placing content in the section, so also the left edge of the meter.
  const float left = w->DC.CursorStartPos.x;
  const std::vector<ImVec2> marker = drawn_in(w, theme.ok_color);
  ASSERT_FALSE(marker.empty());
  for (const ImVec2& v : marker) EXPECT_NEAR(v.x, left, 3.5f);  // 3 thick and its soft edge
  const std::vector<ImVec2> bar = drawn_in(w, theme.accent);
  ASSERT_FALSE(bar.empty());
  float min_x = 1e9f;
  for (const ImVec2& v : bar) min_x = std::min(min_x, v.x);
  // The fill grows from the centre towards the marker. At the lower limit its leftmost vertex has
  // to reach the edge of the meter without passing it.
  EXPECT_NEAR(min_x, left, 1.0f);

  // A keyboard player: no device, the marker at the centre.
  st.settings.input_source[0] = CYC_SOURCE_KEYBOARD;
  frames(2);
  EXPECT_TRUE(shows("No gyro controller detected"));
  EXPECT_TRUE(shows("Output +0 / 1536"));
  w = section("cfg_motion");
  ASSERT_NE(w, nullptr);
  // The meter takes the section's width but at most 360 pixels, so its centre is 180 from the left
  // in a wide section. Without a device the marker has the warning colour instead of the ok
  // colour.
  const float meter = std::min(w->ContentRegionRect.GetWidth(), 360.0f);
  const std::vector<ImVec2> centre = drawn_in(w, theme.warning);
  ASSERT_FALSE(centre.empty());
  for (const ImVec2& v : centre) EXPECT_NEAR(v.x, left + meter / 2, 3.5f);

  // Only player 1 has the section.
  st.bind_player = 1;
  frames(2);
  EXPECT_FALSE(shows("No gyro controller detected"));
  EXPECT_EQ(child("cfg_motion"), nullptr);
}

// ---- dead zone ---------------------------------------------------------------------------------

TEST_F(Config, DeadZoneSliderRangeFollowsTheValue) {
  host_nes();
  struct Case {
    int start;
    const char* typed;
    int stored;
  };
  // At most 50 the slider runs to 50; above 50 (from a file) to 100.
  for (const Case& c : {Case{40, "150", 50}, Case{80, "150", 100}, Case{80, "-5", 0}, Case{30, "45", 45}}) {
    st.settings.deadzone[0] = c.start;
    frames(2);
    ImGuiContext& g = *ImGui::GetCurrentContext();
    // Asks ImGui to activate the slider as if by keyboard, and the flag below opens it as a text
    // field. Typed values are the way to try numbers that dragging the slider could not reach.
    g.NavNextActivateId = button("cfg_src", "##dz");
    g.NavNextActivateFlags = ImGuiActivateFlags_PreferInput;
    // ImGui picks the request up at the start of a frame and opens the field while drawing, so two
    // frames pass before the text field is checked.
    frame();
    frame();
    ASSERT_NE(g.TempInputId, 0u) << c.start;
    for (const char* s = c.typed; *s; s++) ImGui::GetIO().AddInputCharacter(*s);
    frame();
    // The upper limit depends on the value before typing: 150 becomes 50 when starting from 40,
    // but 100 when starting from 80. At the lower end -5 becomes 0.
    EXPECT_EQ(st.settings.deadzone[0], c.stored) << c.start << " typed " << c.typed;
    // Closes the text field, which would otherwise still hold the input when the next case sets
    // its own start value.
    ImGui::ClearActiveID();
    frame();
  }
}

// ---- sections hidden or shown -------------------------------------------------------------------

TEST_F(Config, BindsLockedHidesBindingsZapperAndShortcuts) {
  host_nes();
  st.opt_zapper = 1;
  const char* labels[2] = {"Men\xC3\xBA", "Pantalla completa"};
  st.shortcut_labels = labels;
  st.shortcut_count = 2;
  frames();
  EXPECT_TRUE(shows("INPUT BINDINGS - PLAYER 1"));
  EXPECT_TRUE(shows("ZAPPER (LIGHT GUN)"));
  EXPECT_NE(child("cfg_assist_binds"), nullptr);
  // The lock changes nothing else in the state, so whatever disappears below does so because of
  // this flag, even with the Zapper and the shortcuts still set up.
  st.binds_locked = 1;
  frames();
  EXPECT_TRUE(shows("CONTROLES - JUGADOR 1"));
  EXPECT_FALSE(shows("INPUT BINDINGS"));
  EXPECT_FALSE(shows("ZAPPER"));
  EXPECT_EQ(child("cfg_binds"), nullptr);
  EXPECT_EQ(child("cfg_assist_binds"), nullptr);
}

TEST_F(Config, ZapperSwitchesWriteTheSettingsOrTheNesFile) {
  host_nes();
  st.opt_zapper = 1;
  st.zapper_mouse = st.zapper_crosshair = 1;
  frames();
  click(button("cfg_zapper", "Mouse acts as the Zapper"));
  EXPECT_EQ(st.zapper_mouse, 0);
  // With host bindings "off" is stored as -1, so it differs from the 0 of settings nobody has
  // touched. The live value in st is a plain 0 or 1.
  EXPECT_EQ(st.settings.zapper_mouse, -1);
  click(button("cfg_zapper", "Mouse acts as the Zapper"));
  EXPECT_EQ(st.settings.zapper_mouse, 1);

  st.host_bindings = 0;
  // Without host bindings the switch goes to the nes binding globals and their file. The flag
  // marks those globals as loaded, and the path below gives the file a place in the temporary
  // directory.
  g_mxu_nes_loaded = 1;
  snprintf(g_mxu_binds_path, sizeof g_mxu_binds_path, "%s/keybinds.ini", temp.path.c_str());
  click(button("cfg_zapper", "Show crosshair (hides the OS cursor)"));
  EXPECT_EQ(st.zapper_crosshair, 0);
  // Stays at 0 instead of turning to -1: in this mode the settings block is not written, and the
  // choice goes into the nes file. The mouse switch was not clicked, so its global keeps 1.
  EXPECT_EQ(st.settings.zapper_crosshair, 0);
  EXPECT_EQ(g_mxu_nes_zapper_mouse, 1);
  EXPECT_EQ(g_mxu_nes_zapper_crosshair, 0);
  EXPECT_NE(read_text(g_mxu_binds_path).find("[zapper]"), std::string::npos);
}

TEST_F(Config, MouseSectionForAKeyboardPlayer) {
  host_nes();
  st.opt_mouse = 1;
  st.settings.mouse_buttons[0] = 4;   // A
  // An entry is a control number. Both -1 and a number past the last control read "None", which
  // makes two, while 4 shows its control.
  st.settings.mouse_buttons[1] = -1;
  st.settings.mouse_buttons[2] = 99;  // past the controls
  frames();
  ASSERT_NE(child("cfg_mouse"), nullptr);
  EXPECT_EQ(count_of(text, "None"), 2) << text;
  st.settings.input_source[0] = CYC_SOURCE_GAMEPAD;
  frames();
  EXPECT_EQ(child("cfg_mouse"), nullptr);
}

// ---- snes profile buttons ----------------------------------------------------------------------

const char kGuid[] = "030000005e0400008e02000010010000";

// Fixture for a snes player on a pad that has a profile of its own in config.ini. The profile sits
// between two unrelated sections, so a test can see whether an edit spills over.
struct Snes : Config {
  std::string config;
  void SetUp() override {
    Config::SetUp();
    st.console = &g_mxu_consoles[MXU_CONSOLE_SNES];
    st.settings.input_source[0] = CYC_SOURCE_GAMEPAD;
    snprintf(st.settings.pad_guid[0], 40, "%s", kGuid);
    // The tab is there for the rename test, which expects it to come out as a space.
    snprintf(st.pad_names[0], 64, "Pad\tOne");
    config = temp.path + "/config.ini";
    snprintf(g_mxu_binds_config_path, sizeof g_mxu_binds_config_path, "%s", config.c_str());
    write_text(config, std::string("[Video]\nScale = 2\n\n[Controller.") + kGuid +
                           "]\nControls = a,b,x,y\nName = My Pad\nNameCustom = 1\nDeadzone = 25\n\n[Audio]\nVolume = 80\n");
  }
};

TEST_F(Snes, DeleteProfileEmptiesTheProfileKeysInOrder) {
  frames();
  click(button("cfg_src", "Delete Profile"));
  // The whole file is compared, so the order of the keys, the blank lines and the neighbouring
  // sections count too. The section header stays, the values are emptied, and NameCustom becomes 0
  // rather than empty.
  EXPECT_EQ(read_text(config), std::string("[Video]\nScale = 2\n\n[Controller.") + kGuid +
                                   "]\nControls = \nName = \nNameCustom = 0\nDeadzone = \n\n[Audio]\nVolume = 80\n");
}

TEST_F(Snes, ProfileButtonsNeedAPadOfTheirOwn) {
  st.settings.input_source[0] = CYC_SOURCE_KEYBOARD;
  const std::string before = read_text(config);
  frames();
  // An id can be worked out even for a button that is not drawn, so this click is harmless if the
  // button is absent. What counts is that the file stays the same byte for byte.
  click(button("cfg_src", "Delete Profile"));
  EXPECT_EQ(read_text(config), before);
}

TEST_F(Snes, RenameBlanksControlCharactersAndNeedsAName) {
  frames();
  click(button("cfg_src", "Rename"));
  ImGuiWindow* modal = ImGui::FindWindowByName("Rename Controller");
  ASSERT_NE(modal, nullptr);
  // ImGui keeps a window's record after it closes, so finding it by name is not enough. Active
  // tells whether it was drawn, and the same pointer serves for the rest of the test.
  ASSERT_TRUE(modal->Active);
  click(id_in(modal, "OK"));
  EXPECT_STREQ(st.pad_names[0], "Pad One");
  const std::string after = read_text(config);
  // OK writes the cleaned name and marks it as chosen by the user. The two lines are looked for as
  // one string, so they also have to stand next to each other.
  EXPECT_NE(after.find("Name = Pad One\nNameCustom = 1\n"), std::string::npos) << after;
  frames(2);
  EXPECT_FALSE(modal->Active);

  // An empty name cannot be confirmed.
  st.pad_names[0][0] = 0;
  click(button("cfg_src", "Rename"));
  ASSERT_TRUE(modal->Active);
  click(id_in(modal, "OK"));
  // With an empty name OK neither closes the window nor writes the file. Cancel is the way out.
  EXPECT_TRUE(modal->Active);
  EXPECT_EQ(read_text(config), after);
  click(id_in(modal, "Cancel"));
  frames(2);
  EXPECT_FALSE(modal->Active);
}

// ---- camera section over a test mods service -----------------------------------------------------

int fake_feature_count(void*) { return 3; }
int fake_get_feature(void* ud, int index, MxuModFeature* out) {
  // ud points at camera_at in the test body, so the test moves the enabled feature by assigning to
  // that variable, without touching the service again.
  const int camera_at = *(const int*)ud;
  if (index == 2) return 0;  // cannot be fetched
  snprintf(out->id, sizeof out->id, "f%d", index);
  // The fetched features all claim camera controls, so enabled is what makes the difference. Index
  // 2 returns 0 before out is filled, and the page has to skip it and carry on.
  out->enabled = index == camera_at;
  out->camera_controls = 1;
  return 1;
}

TEST_F(Config, CameraSectionOnlyWithAnEnabledCameraFeature) {
  st.console = &g_mxu_consoles[MXU_CONSOLE_NES];
  st.settings.input_source[0] = CYC_SOURCE_KEYBOARD;
  snprintf(g_mxu_binds_path, sizeof g_mxu_binds_path, "%s/keybinds.ini", temp.path.c_str());
  int camera_at = -1;  // none enabled
  MxuModsService mods;
  // Callbacks not set below are null, so the camera section has to get by with the two that are.
  memset(&mods, 0, sizeof mods);
  mods.user_data = &camera_at;
  mods.feature_count = fake_feature_count;
  mods.get_feature = fake_get_feature;
  st.mods_service = &mods;
  frames();
  EXPECT_EQ(child("cfg_camera"), nullptr);

  camera_at = 1;
  frames();
  ASSERT_NE(child("cfg_camera"), nullptr);
  EXPECT_TRUE(shows("Toggle Ruzor 3D"));
  EXPECT_TRUE(shows("Right stick left"));
  // Row 3 of the camera table is the one for looking right, as the file check at the end confirms.
  // It is numbered like the controls but has its own capture fields in the state.
  click(cell("cfg_camera", "camera_binds", 3, "###key"));
  EXPECT_TRUE(st.camera_capture);
  EXPECT_EQ(st.camera_capture_row, 3);
  EXPECT_TRUE(shows("[ press a key... ]"));
  EXPECT_TRUE(shows("Listening... (Esc cancels, Backspace unbinds)"));
  const SDL_Event e = key_down(SDL_SCANCODE_J);
  // The same event function serves camera captures too. It needs g_mxu_binds_path to be set, since
  // these bindings are kept in the console's file and not in the settings block.
  EXPECT_TRUE(mxu_binds_capture_event(&st, &e));
  frame();
  EXPECT_STREQ(st.camera_labels[3], "J");

  click(button("cfg_camera", "Reset Camera Bindings"));
  // The reset brings back the label and also writes the file, so both are checked. The toggle was
  // never changed, yet it is written with its default as well.
  EXPECT_STREQ(st.camera_labels[3], "Keypad 6");
  const std::string file = read_text(g_mxu_binds_path);
  EXPECT_NE(file.find("look_right = Keypad 6"), std::string::npos) << file;
  EXPECT_NE(file.find("toggle = Keypad 0"), std::string::npos) << file;
}

// ---- draw time ---------------------------------------------------------------------------------

double ms_per_frame(Config* f, int frames) {
  // Three frames go by untimed, so building the windows and loading the bindings does not weigh on
  // the average.
  f->frames(3);
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; i++) f->frame();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(t1 - t0).count() / frames;
}

TEST_F(Config, DrawTimePerFrame) {
  st.console = &g_mxu_consoles[MXU_CONSOLE_PSX];
  st.settings.input_source[0] = CYC_SOURCE_KEYBOARD;
  // Timed for three layouts: the psx key table, the psx pad table and the snes page with its
  // profile buttons. The times are printed but not checked, so a slow machine cannot fail the
  // test.
  const double psx_keys = ms_per_frame(this, 200);
  st.settings.input_source[0] = CYC_SOURCE_GAMEPAD;
  snprintf(st.settings.pad_guid[0], 40, "%s", kGuid);
  snprintf(st.pad_names[0], 64, "Pad");
  const double psx_pad = ms_per_frame(this, 200);
  st.console = &g_mxu_consoles[MXU_CONSOLE_SNES];
  const std::string config = temp.path + "/config.ini";
  snprintf(g_mxu_binds_config_path, sizeof g_mxu_binds_config_path, "%s", config.c_str());
  // The snes page reads a file for its bindings, so it gets a small one with a mapping and a pad
  // profile before it is timed.
  write_text(config, std::string("[GamepadMap]\nP1_A = a\n[Controller.") + kGuid + "]\nName = Pad\n");
  const double snes = ms_per_frame(this, 200);
  printf("[timing] configuration page, ms per headless frame: psx keys %.3f, psx pad %.3f, snes %.3f\n", psx_keys,
         psx_pad, snes);
  // Shows that the page really drew its binding table in the last layout, so the times do not
  // stand for an empty page.
  EXPECT_TRUE(shows("INPUT BINDINGS - PLAYER 1"));
}

}  // namespace

// The binding capture, driven by synthetic SDL events.
#include <SDL.h>

#include <cstring>
#include <string>

#include "launcher/binds/mxu_binds.h"
#include "launcher/binds/mxu_binds_psx.h"
#include "launcher/mxu_backend.h"
#include "launcher/mxu_input.h"
#include "launcher/mxu_platform.h"
#include "tests/launcher/binds/binds_fixture.h"

namespace {

using bindstest::BindsTest;
using bindstest::read_text;

// The e{} leaves the remaining fields zero, so a test sees just the fields set here. Text for a
// hotkey comes from sym and mod, a stored binding from the scancode, hence both are passed.
SDL_Event key(SDL_Keycode sym, SDL_Scancode sc, bool repeat = false, Uint16 mod = 0) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = sc;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat;
  return e;
}
// The pad is SDL's instance id, the number SDL puts in an event's which field. It is not a device
// index or a seat.
SDL_Event button(SDL_JoystickID pad, int b) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERBUTTONDOWN;
  e.cbutton.which = pad;
  e.cbutton.button = (Uint8)b;
  return e;
}
SDL_Event axis(SDL_JoystickID pad, int a, int v) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.which = pad;
  e.caxis.axis = (Uint8)a;
  e.caxis.value = (Sint16)v;
  return e;
}
SDL_Event mouse(int b) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = (Uint8)b;
  return e;
}

class Capture : public BindsTest {
 protected:
  // The console is set before the load because the loader takes the console from the state. Both
  // paths lie in the temporary folder, so a load that writes a default file touches nothing else.
  void use(MxuConsoleIndex c) {
    state_->console = &g_mxu_consoles[c];
    mxu_binds_load_for_console(state_.get(), path("config.ini").c_str(), path("keybinds.ini").c_str());
  }
  // capture_pad is written after mxu_input_begin_capture, so the value given here holds when the
  // next event is fed, whatever that call leaves in the field.
  void arm(int row, bool pad = false) {
    mxu_input_begin_capture(state_.get(), row);
    state_->capture_pad = pad;
  }
  bool feed(const SDL_Event& e) { return mxu_binds_capture_event(state_.get(), &e); }
  // Seat 1 on a gamepad with instance id 5.
  void pad_seat() {
    // Source 2 selects a gamepad. The instance id is what an event's pad number is matched
    // against: button(5, ...) reaches this seat and button(6, ...) does not.
    state_->settings.input_source[0] = 2;
    snprintf(state_->settings.pad_guid[0], 40, "gseat");
    state_->pad_instance[0] = 5;
  }
};

TEST_F(Capture, NothingArmedConsumesNothing) {
  use(MXU_CONSOLE_PSX);
  EXPECT_FALSE(feed(key(SDLK_a, SDL_SCANCODE_A)));
}

TEST_F(Capture, EscapeCancelsAndARepeatedBackspaceClearsOnce) {
  use(MXU_CONSOLE_PSX);
  // Row 6 of seat 1 is the psx cross button. Escape ends the capture and must leave this value as
  // it was.
  const int32_t before = g_mxu_psx_keys[0][6];
  arm(6);
  EXPECT_TRUE(feed(key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE)));
  EXPECT_FALSE(state_->capture_active);
  EXPECT_EQ(g_mxu_psx_keys[0][6], before);
  arm(6);
  // Backspace stores 0, the unbound code, and ends the capture. The key is usually still held
  // then, so its repeats arrive with nothing armed and have to be passed on unconsumed.
  EXPECT_TRUE(feed(key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE)));
  EXPECT_EQ(g_mxu_psx_keys[0][6], 0);
  EXPECT_FALSE(state_->capture_active);
  // The held key's repeats reach no capture and bind nothing.
  EXPECT_FALSE(feed(key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, true)));
  EXPECT_EQ(g_mxu_psx_keys[0][6], 0);
}

TEST_F(Capture, PsxMouseButtonTwoGives514) {
  use(MXU_CONSOLE_PSX);
  arm(6);
  EXPECT_TRUE(feed(mouse(2)));
  // Mouse buttons share the key table as 512 plus the SDL button number, so button 2 is 512 + 2 =
  // 514.
  EXPECT_EQ(g_mxu_psx_keys[0][6], 514);
}

TEST_F(Capture, PsxPadThresholdsAndRefusedInputs) {
  use(MXU_CONSOLE_PSX);
  pad_seat();
  const int cross = 6;
  // Four inputs follow that must leave the capture armed. The trigger value 19999 is one short of
  // the limit, and the 20000 after it is the first value taken.
  arm(cross, true);
  feed(button(5, SDL_CONTROLLER_BUTTON_DPAD_LEFT));  // refused
  feed(axis(5, SDL_CONTROLLER_AXIS_LEFTX, 30000));    // refused outside the stick rows
  feed(axis(5, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 19999));
  feed(button(6, SDL_CONTROLLER_BUTTON_A));  // another pad
  EXPECT_TRUE(state_->capture_active);
  feed(axis(5, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 20000));
  EXPECT_FALSE(state_->capture_active);
  EXPECT_STREQ(state_->pad_labels[0][cross], "righttrigger+") << state_->pad_labels[0][cross];
  // The limit applies to the size of the movement. On a stick row -20000 is enough, and its sign
  // becomes the "-" at the end of the label.
  arm(16, true);  // a stick row takes -20000
  feed(axis(5, SDL_CONTROLLER_AXIS_LEFTY, -20000));
  EXPECT_FALSE(state_->capture_active);
  EXPECT_STREQ(state_->pad_labels[0][16], "lefty-");
}

TEST_F(Capture, AutoMapRunsTwentyFourStepsAndKeepsTheLastValidRow) {
  // Both consoles have fewer rows than the 24 steps the walk takes. On GBA 14 steps come after the
  // tenth row's turn, on SNES 12, and capture_row must stay a valid row through all of them.
  const struct {
    MxuConsoleIndex console;
    int controls;
  } cases[] = {{MXU_CONSOLE_GBA, 10}, {MXU_CONSOLE_SNES, 12}};
  for (const auto& c : cases) {
    ASSERT_EQ(c.controls, g_mxu_consoles[c.console].control_count);
    use(c.console);
    // The walk is started while the state points at PSX and fed once it points at the smaller
    // console, so the row has to be held within the console in use when each event arrives.
    state_->console = &g_mxu_consoles[MXU_CONSOLE_PSX];
    mxu_input_capture_start(state_.get());
    state_->console = &g_mxu_consoles[c.console];
    int steps = 0;
    // The limit of 40 ends the loop when capture_all never clears. The count check below then
    // fails instead of the test hanging.
    while (state_->capture_all && steps < 40) {
      feed(key(SDLK_a, SDL_SCANCODE_A));
      steps++;
      EXPECT_LT(state_->capture_row, c.controls) << c.controls;
    }
    EXPECT_EQ(steps, 24) << c.controls;
    EXPECT_FALSE(state_->capture_active);
  }
}

TEST_F(Capture, HotkeyWaitsThroughCtrlThenStoresTheChord) {
  use(MXU_CONSOLE_SNES);
  // Written after use(), so the hotkey writer meets exactly this text. Index 1 is the Reset line.
  bindstest::write_text(path("config.ini"), "[KeyMap]\nReset = F1\n");
  state_->hotkey_capture = 1;
  state_->hotkey_capture_index = 1;
  // Pressing Ctrl is a key event of its own. It is consumed but not stored, otherwise no chord
  // could be entered; the R that follows carries the modifier in its mod field.
  EXPECT_TRUE(feed(key(SDLK_LCTRL, SDL_SCANCODE_LCTRL, false, KMOD_LCTRL)));
  EXPECT_TRUE(state_->hotkey_capture);
  EXPECT_TRUE(feed(key(SDLK_r, SDL_SCANCODE_R, false, KMOD_LCTRL)));
  EXPECT_FALSE(state_->hotkey_capture);
  EXPECT_NE(read_text(path("config.ini")).find("Reset = Ctrl+R"), std::string::npos) << read_text(path("config.ini"));
}

class HostCapture : public Capture {
 protected:
  void SetUp() override {
    Capture::SetUp();
    state_->console = &g_mxu_consoles[MXU_CONSOLE_NES];
    state_->host_bindings = 1;
    state_->shortcut_count = 3;
    state_->shortcut_menu_index = 2;
    state_->bind_player = 0;
    // Player 0 owns Up and Down and player 1 owns W, so a conflict can come from the same player
    // as well as from the other one.
    state_->settings.host_keys[0][0] = SDL_SCANCODE_UP;
    state_->settings.host_keys[0][1] = SDL_SCANCODE_DOWN;
    state_->settings.host_keys[1][0] = SDL_SCANCODE_W;
  }
};

TEST_F(HostCapture, F2AndConflictsKeepTheOldKey) {
  // Down clashes within the player and W across players. Up is the row's own key, so pressing it
  // again is no conflict and leaves the message empty. F5 is free and is stored.
  const struct {
    int player;
    SDL_Scancode sc;
    int32_t want;
    const char* message;
  } cases[] = {{0, SDL_SCANCODE_F2, SDL_SCANCODE_UP, "F2 esta reservado por el motor. Elige otra tecla."},
               {0, SDL_SCANCODE_DOWN, SDL_SCANCODE_UP, "Conflicto: entrada ya asignada. Borrala primero con Retroceso."},
               {0, SDL_SCANCODE_W, SDL_SCANCODE_UP, "Conflicto: entrada ya asignada. Borrala primero con Retroceso."},
               {0, SDL_SCANCODE_UP, SDL_SCANCODE_UP, ""},
               {0, SDL_SCANCODE_F5, SDL_SCANCODE_F5, ""}};
  for (const auto& c : cases) {
    // Put back for each case, because a stored key such as F5 would otherwise be the old key of a
    // case added after it.
    state_->settings.host_keys[0][0] = SDL_SCANCODE_UP;
    arm(0);
    EXPECT_TRUE(feed(key(SDL_GetKeyFromScancode(c.sc), c.sc)));
    EXPECT_EQ(state_->settings.host_keys[0][0], c.want) << c.sc;
    EXPECT_STREQ(state_->bind_message, c.message) << c.sc;
    // A refused key ends the capture too, so the row must be armed again for another try.
    EXPECT_FALSE(state_->capture_active);
  }
}

TEST_F(HostCapture, ShortcutPadRows) {
  // The back button alone is ignored; the menu row stores a chord.
  arm(0, true);
  state_->capture_hotkey = 1;
  feed(button(3, SDL_CONTROLLER_BUTTON_BACK));
  EXPECT_TRUE(state_->capture_active);
  feed(button(3, SDL_CONTROLLER_BUTTON_Y));
  // Plain buttons are stored plus one, since SDL numbers A as 0 and 0 is the unbound code. Y is 3,
  // stored as 4.
  EXPECT_EQ(state_->settings.shortcut_pads[0], SDL_CONTROLLER_BUTTON_Y + 1);
  arm(2, true);
  state_->capture_hotkey = 1;
  feed(button(3, SDL_CONTROLLER_BUTTON_X));
  // Row 2 is the menu row named by shortcut_menu_index. Its chord is 1000 plus a bit mask: X is
  // button 2, so 1 << 2 gives 1004.
  EXPECT_EQ(state_->settings.shortcut_pads[2], 1000 + (1 << SDL_CONTROLLER_BUTTON_X));
  // Outside a capture of a pad, B ends a key capture.
  arm(1);
  // In a key capture the pad cannot bind anything: A is passed over and B works as cancel.
  feed(button(3, SDL_CONTROLLER_BUTTON_A));
  EXPECT_TRUE(state_->capture_active);
  feed(button(3, SDL_CONTROLLER_BUTTON_B));
  EXPECT_FALSE(state_->capture_active);
}

TEST_F(HostCapture, ArcadeEscapeResetsTheMapAll) {
  // The unary plus turns the lambda into a plain function pointer. With the hook set, Escape has
  // to end the running walk and not just this row, so both globals go back to -1.
  state_->arcade_hook = +[](int32_t) -> int32_t { return 0; };
  g_mxu_automap_pos = 3;
  g_mxu_automap_player = 0;
  arm(1);
  EXPECT_TRUE(feed(key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE)));
  EXPECT_EQ(g_mxu_automap_pos, -1);
  EXPECT_EQ(g_mxu_automap_player, -1);
  EXPECT_FALSE(state_->capture_active);
  state_->arcade_hook = nullptr;
}

}  // namespace

// Seats and capture with real SDL controllers: two virtual game-controller
// pads under the dummy video driver, their events read back from SDL's queue.
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/cyc_input.h"
#include "launcher/binds/mxu_binds.h"
#include "launcher/mxu_input.h"
#include "launcher/mxu_platform.h"
#include "tests/launcher/binds/binds_fixture.h"
#include "tests/launcher/support/virtual_pad.h"

namespace {

using bindstest::BindsTest;

class RealPads : public BindsTest {
 protected:
  void SetUp() override {
    BindsTest::SetUp();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER)) << SDL_GetError();
    a_index_ = attach("Vorn Test Pad A");
    b_index_ = attach("Vorn Test Pad B");
    ASSERT_GE(a_index_, 0) << SDL_GetError();
    ASSERT_GE(b_index_, 0) << SDL_GetError();
    a_ = SDL_JoystickGetDeviceInstanceID(a_index_);
    b_ = SDL_JoystickGetDeviceInstanceID(b_index_);
    refresh();
    ASSERT_EQ(2, g_mxu_pad_device_count);
    state_->console = &g_mxu_consoles[MXU_CONSOLE_NES];
    state_->host_bindings = 1;
    state_->player_count = 2;
    state_->shortcut_count = 3;
    state_->shortcut_menu_index = 2;
    for (int t = 0; t < 2; t++) state_->settings.input_source[t] = CYC_SOURCE_GAMEPAD;
    mxu_binds_autoassign_pads(state_.get());
  }
  void TearDown() override {
    mxu_platform_pads_close();
    memset(g_mxu_pad_devices, 0, sizeof g_mxu_pad_devices);
    g_mxu_pad_device_count = 0;
    SDL_Quit();
    BindsTest::TearDown();
  }

  static int attach(const char* name) { return mxutest::attach_virtual_pad(name); }
  // What the launcher does after a device event: list the pads, seat them.
  void refresh() {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    mxu_platform_pad_event(false);
  }
  static SDL_Joystick* joy(SDL_JoystickID id) { return SDL_JoystickFromInstanceID(id); }
  // The controller events SDL queued since the last call.
  static std::vector<SDL_Event> pad_events() {
    SDL_PumpEvents();
    std::vector<SDL_Event> v;
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERBUTTONUP) == 1) v.push_back(e);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    return v;
  }
  static void set_buttons(SDL_JoystickID id, std::initializer_list<int> buttons, bool down) {
    for (int b : buttons) SDL_JoystickSetVirtualButton(joy(id), b, down ? SDL_PRESSED : SDL_RELEASED);
  }
  // Feeds every queued controller event; how many the capture consumed.
  int feed_all() {
    int consumed = 0;
    for (const SDL_Event& e : pad_events()) consumed += mxu_binds_capture_event(state_.get(), &e) ? 1 : 0;
    return consumed;
  }
  void arm_pad(int row, bool shortcut) {
    mxu_input_begin_capture(state_.get(), row);
    state_->capture_pad = 1;
    state_->capture_hotkey = shortcut ? 1 : 0;
  }

  int a_index_ = -1, b_index_ = -1;
  SDL_JoystickID a_ = -1, b_ = -1;
};

TEST_F(RealPads, AutoAssignSeatsBothPadsWithTheirOwnGuids) {
  EXPECT_EQ(a_, g_mxu_pad_devices[0].instance_id);
  EXPECT_EQ(b_, g_mxu_pad_devices[1].instance_id);
  EXPECT_STREQ("Vorn Test Pad A", g_mxu_pad_devices[0].name);
  EXPECT_STRNE(g_mxu_pad_devices[0].guid, g_mxu_pad_devices[1].guid);
  EXPECT_EQ(a_, state_->pad_instance[0]);
  EXPECT_EQ(b_, state_->pad_instance[1]);
  EXPECT_EQ(a_ + 1, state_->settings.pad_device[0]);
  EXPECT_EQ(b_ + 1, state_->settings.pad_device[1]);
  EXPECT_STREQ("Vorn Test Pad B", state_->pad_names[1]);
  // The remembered GUID wins over the order of the list.
  snprintf(state_->settings.pad_guid[0], 40, "%s", g_mxu_pad_devices[1].guid);
  mxu_binds_autoassign_pads(state_.get());
  EXPECT_EQ(b_, state_->pad_instance[0]);
  EXPECT_EQ(a_, state_->pad_instance[1]);
}

TEST_F(RealPads, TwoHeldButtonsInAShortcutRowStoreTheirChord) {
  // The real button-down events: both buttons are held when the first arrives.
  arm_pad(0, true);
  set_buttons(a_, {0, 1}, true);
  std::vector<SDL_Event> events = pad_events();
  int downs = 0;
  for (const SDL_Event& e : events) downs += e.type == SDL_CONTROLLERBUTTONDOWN && e.cbutton.which == a_;
  ASSERT_EQ(2, downs);
  for (const SDL_Event& e : events) mxu_binds_capture_event(state_.get(), &e);
  EXPECT_EQ(1003, state_->settings.shortcut_pads[0]);
  EXPECT_FALSE(state_->capture_active);
  char label[32];
  mxu_binds_pad_binding_label(state_->settings.shortcut_pads[0], label, sizeof label);
  EXPECT_STREQ("a + b", label);
}

TEST_F(RealPads, ASeatCaptureIgnoresTheOtherPadAndWaitsForRelease) {
  state_->bind_player = 0;
  const int32_t before = state_->settings.host_pads[0][4];
  arm_pad(4, false);
  // Player 2's pad is not the shown seat's.
  set_buttons(b_, {SDL_CONTROLLER_BUTTON_X}, true);
  EXPECT_GT(feed_all(), 0);
  EXPECT_TRUE(state_->capture_active);
  EXPECT_EQ(before, state_->settings.host_pads[0][4]);

  // Held buttons of the seat's own pad keep the wait; so does their release
  // alone, until an event comes while the pad is idle.
  set_buttons(a_, {0, 1}, true);
  pad_events();
  state_->capture_wait_release = 1;
  SDL_JoystickSetVirtualAxis(joy(a_), SDL_CONTROLLER_AXIS_LEFTX, 3000);
  feed_all();
  EXPECT_TRUE(state_->capture_wait_release);
  set_buttons(a_, {0, 1}, false);
  feed_all();
  EXPECT_TRUE(state_->capture_wait_release);
  EXPECT_TRUE(mxu_platform_pad_is_idle(a_));
  SDL_JoystickSetVirtualAxis(joy(a_), SDL_CONTROLLER_AXIS_LEFTX, 2000);
  feed_all();
  EXPECT_FALSE(state_->capture_wait_release);
  EXPECT_TRUE(state_->capture_active);  // the clearing event binds nothing
  EXPECT_EQ(before, state_->settings.host_pads[0][4]);

  set_buttons(a_, {SDL_CONTROLLER_BUTTON_X}, true);
  feed_all();
  EXPECT_FALSE(state_->capture_active);
  EXPECT_EQ(cyc_pad_code_button(SDL_CONTROLLER_BUTTON_X), state_->settings.host_pads[0][4]);
}

// In a process of its own pad A is SDL's first controller, id 0: a seat that
// remembers it by GUID still captures from it, and from it alone.
TEST_F(RealPads, APsxSeatCapturesFromItsRememberedPadWhateverItsId) {
  state_->host_bindings = 0;
  state_->console = &g_mxu_consoles[MXU_CONSOLE_PSX];
  mxu_binds_load_for_console(state_.get(), path("config.ini").c_str(), path("keybinds.ini").c_str());
  state_->bind_player = 0;
  state_->settings.input_source[0] = CYC_SOURCE_GAMEPAD;
  snprintf(state_->settings.pad_guid[0], 40, "%s", g_mxu_pad_devices[0].guid);
  state_->pad_instance[0] = 0;
  const int cross = 6;
  mxu_input_begin_capture(state_.get(), cross);
  state_->capture_pad = 1;
  set_buttons(b_, {SDL_CONTROLLER_BUTTON_Y}, true);
  feed_all();
  EXPECT_TRUE(state_->capture_active);
  set_buttons(a_, {SDL_CONTROLLER_BUTTON_X}, true);
  feed_all();
  EXPECT_FALSE(state_->capture_active);
  EXPECT_STREQ("x", state_->pad_labels[0][cross]);
}

TEST_F(RealPads, ADetachedPadLeavesTheListAndItsSeat) {
  ASSERT_EQ(b_, state_->pad_instance[1]);
  ASSERT_EQ(0, SDL_JoystickDetachVirtual(b_index_));
  refresh();
  mxu_binds_autoassign_pads(state_.get());
  ASSERT_EQ(1, g_mxu_pad_device_count);
  EXPECT_EQ(a_, g_mxu_pad_devices[0].instance_id);
  EXPECT_EQ(a_, state_->pad_instance[0]);
  EXPECT_EQ(0, state_->pad_instance[1]);
  EXPECT_EQ(0, state_->settings.pad_device[1]);
  EXPECT_STREQ("", state_->pad_names[1]);
  // Its buttons no longer reach anything.
  EXPECT_EQ(0u, mxu_platform_pad_buttons(b_));
  EXPECT_TRUE(mxu_platform_pad_is_idle(b_));
}

}  // namespace

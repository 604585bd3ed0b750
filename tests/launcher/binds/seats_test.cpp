// Seat assignment over a filled controller list, and the pad profiles.
#include <cstring>
#include <string>

#include "launcher/binds/mxu_binds.h"
#include "launcher/binds/pad_binds.h"
#include "launcher/mxu_platform.h"
#include "tests/launcher/binds/binds_fixture.h"

namespace {

using bindstest::BindsTest;
using bindstest::read_text;
using bindstest::write_text;

// Fixture for tests that fill the controller list by hand and need no SDL. The list and its count
// are globals that outlive a test, so both are cleared before and after each one; a leftover entry
// would otherwise be seated in the next test.
class Seats : public BindsTest {
 protected:
  void SetUp() override {
    BindsTest::SetUp();
    memset(g_mxu_pad_devices, 0, sizeof g_mxu_pad_devices);
    g_mxu_pad_device_count = 0;
  }
  void TearDown() override {
    memset(g_mxu_pad_devices, 0, sizeof g_mxu_pad_devices);
    g_mxu_pad_device_count = 0;
    BindsTest::TearDown();
  }
  // Appends one controller, so the order of the calls is the order in which free pads are handed
  // out. There is no check against the size of the array.
  void pad(int id, const char* name, const char* guid) {
    MxuPadDevice& d = g_mxu_pad_devices[g_mxu_pad_device_count++];
    d.instance_id = id;
    snprintf(d.name, sizeof d.name, "%s", name);
    snprintf(d.guid, sizeof d.guid, "%s", guid);
  }
  // Source 1 is the keyboard and 2 a controller. Leaving out the GUID empties the one the seat
  // remembered, so a second call also resets that part of the seat.
  void seat(int t, int source, const char* guid = "") {
    state_->settings.input_source[t] = source;
    snprintf(state_->settings.pad_guid[t], 40, "%s", guid);
  }
  // The console is chosen before its bindings are loaded from the test's own directory. Tests call
  // this first and change settings afterwards, so the load cannot replace what they set.
  void use(MxuConsoleIndex c) {
    state_->console = &g_mxu_consoles[c];
    mxu_binds_load_for_console(state_.get(), path("config.ini").c_str(), path("keybinds.ini").c_str());
  }
};

TEST_F(Seats, HostRememberedGuidWinsAndKeyboardSeatZeroStillGetsAPad) {
  state_->host_bindings = 1;
  state_->player_count = 2;
  pad(7, "Pad B", "bbbbbbbbbbbb");
  seat(0, 2);
  // Seat 1 remembers the only pad, so it gets it although seat 0 comes first and wants one too.
  seat(1, 2, "bbbbbbbbbbbb");
  mxu_binds_autoassign_pads(state_.get());
  EXPECT_EQ(state_->pad_instance[1], 7);
  // The setting holds the instance id plus one: 7 becomes 8, which leaves 0 free to mean no
  // device.
  EXPECT_EQ(state_->settings.pad_device[1], 8);
  EXPECT_STREQ(state_->pad_names[1], "Pad B");
  EXPECT_EQ(state_->pad_instance[0], 0);
  EXPECT_EQ(state_->settings.pad_device[0], 0);
  EXPECT_STREQ(state_->pad_names[0], "");
  EXPECT_STREQ(state_->settings.pad_guid[0], "");  // never written here

  // Both seats are now keyboard seats that remember nothing. The free pad still goes to the first
  // of them.
  seat(0, 1);
  seat(1, 1);
  mxu_binds_autoassign_pads(state_.get());
  EXPECT_EQ(state_->pad_instance[0], 7);
  EXPECT_STREQ(state_->pad_names[0], "Pad B");
  // Not in host-bindings mode: nothing.
  state_->host_bindings = 0;
  // Cleared by hand because the last call left 7 here; a 0 afterwards shows that the call seated
  // nobody.
  state_->pad_instance[0] = 0;
  mxu_binds_autoassign_pads(state_.get());
  EXPECT_EQ(state_->pad_instance[0], 0);
}

// Eight pads with ids 10 to 17 and distinct GUIDs are listed, so seat t must get id 10 + t. The
// number of pads never limits the result, only the clamped player count does.
TEST_F(Seats, HostClampsTheSeatCountToTwoThroughEight) {
  state_->host_bindings = 1;
  for (int i = 0; i < 8; i++) {
    char g[40];
    snprintf(g, sizeof g, "guid%02d", i);
    pad(10 + i, "P", g);
  }
  const struct {
    int players, seated;
  } cases[] = {{0, 2}, {1, 2}, {5, 5}, {12, 8}};
  for (const auto& c : cases) {
    for (int t = 0; t < 8; t++) {
      seat(t, 2);
      // A mark that is neither a listed id nor the 0 of an empty seat. It must survive in the
      // seats past the clamp: with 5 players, seats 5 to 7 keep -5.
      state_->pad_instance[t] = -5;
    }
    state_->player_count = c.players;
    mxu_binds_autoassign_pads(state_.get());
    for (int t = 0; t < 8; t++)
      EXPECT_EQ(state_->pad_instance[t], t < c.seated ? 10 + t : -5) << c.players << " seat " << t;
  }
}

// Four players and three pads, yet only two seats are filled while multitap is off. Unlike the
// host assignment, this one also writes the GUID of the pad it picked into the seat, so an empty
// GUID in seat 2 shows it was passed over.
TEST_F(Seats, PsxWithoutMultitapSeatsTwoAndNamesAbsentPads) {
  use(MXU_CONSOLE_PSX);
  state_->player_count = 4;
  state_->settings.multitap = 0;
  pad(3, "One", "g1");
  pad(4, "Two", "g2");
  pad(5, "Three", "g3");
  for (int t = 0; t < 4; t++) seat(t, 2);
  mxu_binds_psx_autoassign_pads(state_.get());
  EXPECT_STREQ(state_->settings.pad_guid[0], "g1");
  EXPECT_STREQ(state_->settings.pad_guid[1], "g2");
  EXPECT_STREQ(state_->settings.pad_guid[2], "");
  EXPECT_EQ(state_->pad_instance[1], 4);
  EXPECT_EQ(state_->settings.pad_device[1], 5);

  // A remembered pad that is not connected shows the fallback name.
  g_mxu_pad_device_count = 0;
  seat(0, 2, "030000005e0400008e02000010010000");
  state_->pad_names[0][0] = 0;
  mxu_binds_psx_autoassign_pads(state_.get());
  EXPECT_EQ(state_->pad_instance[0], 0);
  // The name ends in the last eight characters of the GUID after a UTF-8 ellipsis. The literal is
  // split because the digits that follow would otherwise be read as part of the hex escape.
  EXPECT_STREQ(state_->pad_names[0], "Controller \xE2\x80\xA6" "10010000");
}

// A short GUID is shown whole, as with "abc". The ten characters of "0123456789" lose the first
// two and get an ellipsis in their place.
TEST_F(Seats, FallbackNames) {
  char out[64];
  const struct {
    const char* guid;
    const char* text;
  } cases[] = {{"", "Controller"}, {"abc", "Controller abc"}, {"0123456789", "Controller \xE2\x80\xA6" "23456789"}};
  for (const auto& c : cases) {
    mxu_binds_fallback_pad_name(c.guid, out);
    EXPECT_STREQ(out, c.text);
  }
}

// Profiles belong to a GUID and not to a seat, so deleting one has to release every seat that
// remembers it. Seat 2 remembers another GUID and must keep it.
TEST_F(Seats, DeletingAProfileTwoSeatsRememberMakesBothKeyboardSeats) {
  use(MXU_CONSOLE_PSX);
  seat(0, 2, "shared");
  seat(1, 2, "shared");
  seat(2, 2, "other");
  snprintf(state_->pad_names[0], 64, "Mine");
  mxu_binds_psx_save_pad_profile(state_.get(), 1);
  EXPECT_NE(read_text(path("input.ini")).find("Mine"), std::string::npos);
  mxu_binds_psx_delete_pad_profile(state_.get(), 1);
  for (int t = 0; t < 2; t++) {
    EXPECT_EQ(state_->settings.input_source[t], 1) << t;
    EXPECT_STREQ(state_->settings.pad_guid[t], "") << t;
  }
  EXPECT_STREQ(state_->settings.pad_guid[2], "other");
  EXPECT_EQ(read_text(path("input.ini")).find("Mine"), std::string::npos);
}

// Seat 0's pad comes first in the list, so taking the first entry for seat 1 would give one pad to
// two seats. Seat 1 has to go on to the second entry.
TEST_F(Seats, SnesSeatOneSkipsSeatZerosPad) {
  state_->console = &g_mxu_consoles[MXU_CONSOLE_SNES];
  snprintf(g_mxu_binds_config_path, sizeof g_mxu_binds_config_path, "%s", path("config.ini").c_str());
  pad(1, "Zero's", "gzero");
  pad(2, "Free", "gfree");
  seat(0, 2, "gzero");
  seat(1, 2);
  mxu_binds_snes_autoassign_pads(state_.get());
  EXPECT_STREQ(state_->settings.pad_guid[1], "gfree");
  EXPECT_EQ(state_->pad_instance[1], 2);
  EXPECT_EQ(state_->pad_instance[0], 1);
  EXPECT_STREQ(state_->pad_names[0], "Zero's");
}

// A seat without a remembered GUID takes the free pad, and the seat's settings are stored under
// that pad's GUID. The deadzone of 250 reads back from the file as 100.
TEST_F(Seats, PsxFreePadsOnPlayFillTheProfile) {
  use(MXU_CONSOLE_PSX);
  pad(9, "Stick", "gplay");
  seat(0, 2);
  state_->settings.deadzone[0] = 250;
  mxu_binds_psx_assign_free_pads(state_.get());
  EXPECT_STREQ(state_->settings.pad_guid[0], "gplay");
  EXPECT_STREQ(state_->pad_names[0], "Stick");
  EXPECT_EQ(pad_binds_psx_deadzone(mxu_binds_input_ini_path(), "gplay"), 100);
}

}  // namespace

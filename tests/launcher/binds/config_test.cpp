// config.ini's hotkeys, snes-family pad map and controller profiles, and
// the runtime's own save carrying these sections through.
#include <SDL.h>

#include <cstring>

#include "host/cyc_config.h"
#include "launcher/binds/mxu_binds_snes.h"
#include "tests/launcher/binds/binds_fixture.h"

namespace {

using bindstest::BindsTest;
using bindstest::read_text;
using bindstest::same_bytes;
using bindstest::write_text;

class ConfigIni : public BindsTest {
 protected:
  void SetUp() override {
    BindsTest::SetUp();
    config_ = path("config.ini");
    // The snes functions take no path and use this global instead. BindsTest::SetUp empties it, so
    // it has to be filled after that call.
    snprintf(g_mxu_binds_config_path, sizeof g_mxu_binds_config_path, "%s", config_.c_str());
    state_->console = &g_mxu_consoles[MXU_CONSOLE_SNES];
  }
  // Joins the twelve names in file order, which differs from the row order on screen. An empty
  // name stays visible as two bars side by side.
  std::string map_line(int player) {
    char map[12][48];
    mxu_binds_snes_read_gamepad_map(player, map);
    std::string s;
    for (int i = 0; i < 12; i++) s += (i ? "|" : "") + std::string(map[i]);
    return s;
  }
  std::string config_;
};

TEST_F(ConfigIni, HotkeyLabels) {
  // Without a file the labels come from the built-in defaults. Hotkeys 5 and 13 have none and give
  // an empty text, which is not the same as "(unbound)", the label of a hotkey the file unbinds.
  mxu_binds_snes_read_keymap(state_.get());  // no file: the defaults
  EXPECT_STREQ(state_->hotkey_labels[0], "Alt+Return");
  EXPECT_STREQ(state_->hotkey_labels[5], "");
  EXPECT_STREQ(state_->hotkey_labels[13], "");
  EXPECT_STREQ(state_->hotkey_labels[17], "F9");

  // Reset under [Display] and Fullscreen under [keymapx] must not count, since a section has to
  // match by its whole name. Within [KeyMap] case is ignored, "#" starts a comment, and none,
  // (UNBOUND) and an empty value all unbind.
  write_text(config_, "[Display]\nReset = F1\n[KeyMap]\r\n  reset = none\r\nPause=;\nTurbo = F3 # fast\n"
                      "# Rewind = F2\nVolumeUp = (UNBOUND)\nWindowBigger =   \n[keymapx]\nFullscreen = F4\n");
  mxu_binds_snes_read_keymap(state_.get());
  EXPECT_STREQ(state_->hotkey_labels[0], "Alt+Return");
  EXPECT_STREQ(state_->hotkey_labels[1], "(unbound)");
  EXPECT_STREQ(state_->hotkey_labels[2], ";") << "\";\" opens no comment here";
  EXPECT_STREQ(state_->hotkey_labels[4], "F3");
  EXPECT_STREQ(state_->hotkey_labels[5], "(unbound)");
  EXPECT_STREQ(state_->hotkey_labels[7], "(unbound)");
  EXPECT_STREQ(state_->hotkey_labels[14], "F8");
}

TEST_F(ConfigIni, HotkeyChordsFromTheEventsModifiers) {
  write_text(config_, "[KeyMap]\nReset = Ctrl+R\n");
  // Left and right modifiers give the same name and Num Lock is dropped, so right Alt with Num
  // Lock and F5 is "Alt+F5". A key without a name becomes None in the file and "(unbound)" on
  // screen, even with Ctrl held.
  const struct {
    int index;
    int32_t key;
    uint32_t mods;
    const char* chord;
    const char* label;
  } cases[] = {
      {1, SDLK_r, KMOD_LCTRL | KMOD_RSHIFT, "Ctrl+Shift+R", "Ctrl+Shift+R"},
      {2, SDLK_F5, KMOD_RALT | KMOD_NUM, "Alt+F5", "Alt+F5"},
      {3, (int32_t)SDL_SCANCODE_TO_KEYCODE(0), KMOD_LCTRL, "None", "(unbound)"},
      {4, 0, KMOD_LCTRL, "None", "(unbound)"},
  };
  for (const auto& c : cases) {
    mxu_binds_snes_set_hotkey(state_.get(), c.index, c.key, c.mods);
    EXPECT_STREQ(state_->hotkey_labels[c.index], c.label) << c.chord;
  }
  mxu_binds_snes_set_hotkey(state_.get(), 18, SDLK_r, 0);  // ignored
  // Reset was in the file and is replaced where it stood. The other hotkeys are appended in the
  // order they were set, and index 18 leaves no line.
  EXPECT_TRUE(same_bytes("[KeyMap]\nReset = Ctrl+Shift+R\nPause = Alt+F5\nPauseDimmed = None\nTurbo = None\n",
                         read_text(config_)));
}

TEST_F(ConfigIni, GamepadMapReading) {
  const std::string def = "DpadUp|DpadDown|DpadLeft|DpadRight|Back|Start|B|A|Y|X|Lb|Rb";
  // Names fill the map by position, and places the list does not reach keep their defaults. "A,,B"
  // leaves the second place empty, the first of two Controls lines wins, and a thirteenth name is
  // dropped. A null expectation means the full default map.
  const struct {
    const char* file;
    const char* p1;
    const char* p2;
  } cases[] = {
      {"", nullptr, nullptr},
      {"[GamepadMap]\nControlsP2 = X\nControls = Rb, Lb\n", "Rb|Lb|DpadLeft|DpadRight|Back|Start|B|A|Y|X|Lb|Rb",
       "X|DpadDown|DpadLeft|DpadRight|Back|Start|B|A|Y|X|Lb|Rb"},
      {"[gamepadmap]\ncontrols = A,,B # c\nControls = Y\n", "A||B|DpadRight|Back|Start|B|A|Y|X|Lb|Rb", nullptr},
      {"[GamepadMap]\nControls = 1,2,3,4,5,6,7,8,9,10,11,12,13\n", "1|2|3|4|5|6|7|8|9|10|11|12", nullptr},
  };
  for (const auto& c : cases) {
    write_text(config_, c.file);
    EXPECT_EQ(map_line(0), c.p1 ? c.p1 : def) << c.file;
    EXPECT_EQ(map_line(1), c.p2 ? c.p2 : def) << c.file;
  }
  char ui[12][48];
  write_text(config_, "[GamepadMap]\nControls = u,d,l,r,sel,st,b,a,y,x,lb,rb\n");
  // The screen shows Start and Select last, while the file has them fifth and sixth with Select
  // first. File place 4 therefore lands on row 11 and place 6, the B button, on row 4.
  mxu_binds_snes_read_gamepad_map_ui(0, ui);
  const char* rows[12] = {"u", "d", "l", "r", "b", "a", "y", "x", "lb", "rb", "st", "sel"};
  for (int r = 0; r < 12; r++) EXPECT_STREQ(ui[r], rows[r]) << r;
}

TEST_F(ConfigIni, AssigningPadButtons) {
  write_text(config_, "[GamepadMap]\nControls = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, B, A, Y, X, Lb, Rb\n");
  // The arguments after the state are player, screen row, kind, index and sign. Row 9 is file
  // place 11, so R2 replaces the last name in the list. Kind 2 is an axis, and axis 5 is SDL's
  // right trigger.
  EXPECT_EQ(mxu_binds_snes_set_gamepad_button(state_.get(), 0, 9, 2, 5, 1), 1);  // right trigger on R
  EXPECT_STREQ(state_->pad_labels[0][9], "R2");
  EXPECT_EQ(mxu_binds_snes_set_gamepad_button(state_.get(), 0, 10, 1, 4, 0), 1);  // Back on Start
  EXPECT_EQ(mxu_binds_snes_set_gamepad_button(state_.get(), 0, 11, 1, 6, 0), 1);  // Start on Select
  EXPECT_STREQ(state_->pad_labels[0][11], "Start");
  // Kind 0 clears the place. Player 2 had no line yet, so one is written with the defaults and an
  // empty first name; the comma must stay or the later names would move up one place.
  EXPECT_EQ(mxu_binds_snes_set_gamepad_button(state_.get(), 1, 0, 0, 0, 0), 1);  // cleared
  EXPECT_STREQ(state_->pad_labels[1][0], "(unbound)");
  const std::string after = read_text(config_);
  EXPECT_TRUE(same_bytes("[GamepadMap]\nControls = DpadUp, DpadDown, DpadLeft, DpadRight, Start, Back, B, A, Y, X, Lb, R2\n"
                         "ControlsP2 = , DpadDown, DpadLeft, DpadRight, Back, Start, B, A, Y, X, Lb, Rb\n",
                         after));
  // In order: stick axes, a trigger pulled in the negative direction, a button number too high, a
  // third player, a row on either side of the range, and an unknown kind. Each returns 0, and the
  // byte comparison after the loop shows that the file was not written.
  const struct {
    int player, row, kind, index, sign;
  } refused[] = {{0, 0, 2, 0, 1},  {0, 0, 2, 1, -1}, {0, 0, 2, 5, -1}, {0, 0, 1, 15, 0},
                 {2, 0, 1, 0, 0},  {0, 12, 1, 0, 0}, {0, -1, 1, 0, 0}, {0, 0, 3, 0, 0}};
  for (const auto& r : refused)
    EXPECT_EQ(mxu_binds_snes_set_gamepad_button(state_.get(), r.player, r.row, r.kind, r.index, r.sign), 0);
  EXPECT_EQ(mxu_binds_snes_set_gamepad_button(nullptr, 0, 0, 1, 0, 0), 0);
  EXPECT_TRUE(same_bytes(after, read_text(config_)));
  mxu_binds_snes_reset_gamepad_map(0);
  EXPECT_EQ(map_line(0), "DpadUp|DpadDown|DpadLeft|DpadRight|Back|Start|B|A|Y|X|Lb|Rb");
}

TEST(SnesLabels, ButtonLabels) {
  // Known names match without regard to case, and Lb and Rb are shown as L1 and R1. A name with no
  // label of its own comes back as written, so x stays lower-case.
  const struct {
    const char* name;
    const char* label;
  } cases[] = {{nullptr, "(unbound)"}, {"", "(unbound)"}, {"dpadup", "D-Pad Up"}, {"DpadRight", "D-Pad Right"},
               {"BACK", "Back"},       {"guide", "Guide"},  {"lb", "L1"},         {"R1", "R1"},
               {"Rb", "R1"},           {"l2", "L2"},        {"R3", "R3"},         {"A", "A"},
               {"x", "x"}};
  for (const auto& c : cases) {
    char out[32];
    mxu_binds_snes_button_label(c.name, out);
    EXPECT_STREQ(out, c.label) << (c.name ? c.name : "null");
  }
}

TEST_F(ConfigIni, ControllerProfiles) {
  snprintf(state_->settings.pad_guid[0], 40, "03ab");
  // Out of range on purpose: 140 is saved as 100. The line break in the pad name below becomes a
  // space, since otherwise it would split the Name line in two.
  state_->settings.deadzone[0] = 140;
  snprintf(state_->pad_names[0], 64, "Pad\nOne");
  write_text(config_, "[GamepadMap]\nControls = Rb, Lb\n");
  // This call counts seats from 1, while the map functions count players from 0. Seat 1 is stored
  // under the guid in pad_guid[0].
  mxu_binds_snes_save_controller_profile(state_.get(), 1);
  mxu_binds_snes_save_controller_profile(state_.get(), 3);  // no such seat
  // The profile lists all twelve names although the map line holds two. It is therefore complete
  // by itself and does not change when the map is edited later.
  EXPECT_TRUE(same_bytes("[GamepadMap]\nControls = Rb, Lb\n\n[Controller.03ab]\n"
                         "Controls = Rb, Lb, DpadLeft, DpadRight, Back, Start, B, A, Y, X, Lb, Rb\n"
                         "Deadzone = 100\nName = Pad One\n",
                         read_text(config_)));
  char out[64];
  EXPECT_EQ(mxu_binds_snes_read_controller_key("03AB", "deadzone", out, sizeof out), 1);
  EXPECT_STREQ(out, "100");
  // A size of 4 leaves room for three characters and the terminator, so "Pad One" is cut to "Pad"
  // and the call still returns 1.
  EXPECT_EQ(mxu_binds_snes_read_controller_key("03ab", "Name", out, 4), 1);
  EXPECT_STREQ(out, "Pad");
  EXPECT_EQ(mxu_binds_snes_read_controller_key("", "Name", out, sizeof out), 0);

  // A profile without Deadzone gives 10; its Controls and Name are applied.
  write_text(config_, "[GamepadMap]\nControlsP2 = A\n[Controller.beef]\n; Deadzone = 50\nControls = X, Y\nName =  Stick \n");
  snprintf(state_->settings.pad_guid[1], 40, "beef");
  state_->settings.deadzone[1] = 55;
  // The Deadzone line is commented out, so the seat's 55 gives way to the default of 10 and does
  // not survive from the pad used before.
  mxu_binds_snes_apply_controller_profile(state_.get(), 2);
  EXPECT_EQ(state_->settings.deadzone[1], 10);
  EXPECT_STREQ(state_->pad_names[1], "Stick");
  // The profile's two names replace the A from ControlsP2. From the third place on the defaults
  // apply, which is why label row 4, the B button, still reads B.
  EXPECT_EQ(map_line(1), "X|Y|DpadLeft|DpadRight|Back|Start|B|A|Y|X|Lb|Rb");
  EXPECT_STREQ(state_->pad_labels[1][0], "X");
  EXPECT_STREQ(state_->pad_labels[1][4], "B");

  // Other consoles and seats without a pad are left alone.
  const std::string before = read_text(config_);
  state_->console = &g_mxu_consoles[MXU_CONSOLE_NES];
  mxu_binds_snes_save_controller_profile(state_.get(), 2);
  state_->console = &g_mxu_consoles[MXU_CONSOLE_SNES];
  // The guid names the section, so with an empty one there is nowhere to save and the file must
  // stay byte for byte the same.
  state_->settings.pad_guid[1][0] = 0;
  mxu_binds_snes_save_controller_profile(state_.get(), 2);
  EXPECT_TRUE(same_bytes(before, read_text(config_)));
}

// The runtime writes config.ini whole; what these writers put there must
// come through unchanged.
TEST_F(ConfigIni, RuntimeSaveCarriesTheBindingSections) {
  snprintf(state_->settings.pad_guid[0], 40, "03ab");
  snprintf(state_->pad_names[0], 64, "Pad");
  mxu_binds_snes_set_hotkey(state_.get(), 1, SDLK_r, KMOD_LCTRL);
  mxu_binds_snes_set_gamepad_button(state_.get(), 1, 9, 2, 5, 1);
  mxu_binds_snes_save_controller_profile(state_.get(), 1);
  // Holds a hotkey section, a pad map section and a controller section. The comparison below looks
  // for this text as one unbroken block, so a save that reorders, reformats or splits the sections
  // fails.
  const std::string ours = read_text(config_);
  CycSettings s;
  cyc_config_defaults(&s);
  ASSERT_TRUE(cyc_config_load(&s, config_.c_str(), nullptr, nullptr));
  // A changed setting of the runtime's own proves that the save really wrote the file and did not
  // just leave the old text in place.
  s.Volume = 42;
  ASSERT_TRUE(cyc_config_save_to(&s, config_.c_str(), nullptr));
  const std::string got = read_text(config_);
  EXPECT_NE(got.find("Volume = 42"), std::string::npos);
  EXPECT_NE(got.find(ours), std::string::npos) << "ours:\n" << ours << "\ngot:\n" << got;
  // And the readers still find them.
  mxu_binds_snes_read_keymap(state_.get());
  EXPECT_STREQ(state_->hotkey_labels[1], "Ctrl+R");
  EXPECT_EQ(map_line(1), "DpadUp|DpadDown|DpadLeft|DpadRight|Back|Start|B|A|Y|X|Lb|R2");
}

}  // namespace

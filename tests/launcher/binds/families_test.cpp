// The keyboard binding files of the nes, genesis, gb/gbc, psx, n64 and
// generic families: golden defaults, readers, in-place writers, round trips.
#include <cstring>

#include "host/cyc_config.h"
#include "launcher/binds/mxu_binds_gbc.h"
#include "launcher/binds/mxu_binds_generic.h"
#include "launcher/binds/mxu_binds_genesis.h"
#include "launcher/binds/mxu_binds_n64.h"
#include "launcher/binds/mxu_binds_nes.h"
#include "launcher/binds/mxu_binds_psx.h"
#include "tests/launcher/binds/binds_fixture.h"

namespace {

using bindstest::BindsTest;
using bindstest::golden;
using bindstest::read_text;
using bindstest::same_bytes;
using bindstest::write_text;

// ---- nes ---------------------------------------------------------------------

class Nes : public BindsTest {};

TEST_F(Nes, DefaultFileIsTheGoldenText) {
  const std::string p = path("keybinds.ini");
  mxu_binds_nes_load(p.c_str());
  EXPECT_EQ(g_mxu_nes_loaded, 1);
  EXPECT_TRUE(same_bytes(golden("nes_keybinds.ini"), read_text(p)));
  // Read back, it gives the defaults again and needs no camera keys.
  const std::string before = read_text(p);
  // The second load finds a complete file and must leave it byte for byte alone. A loader that
  // rewrote it each time would also rewrite a user's own layout.
  mxu_binds_nes_load(p.c_str());
  EXPECT_TRUE(same_bytes(before, read_text(p)));
  // SDL scancodes: 49 is the backslash and 229 Right Shift. Player 1's Select and player 2's Start
  // share 49 by default, and the load keeps both; this family does not clear a key used twice.
  EXPECT_EQ(g_mxu_nes_keys[0][7], 49);
  EXPECT_EQ(g_mxu_nes_keys[1][6], 49);
  EXPECT_EQ(g_mxu_nes_keys[1][7], 229);
}

TEST_F(Nes, SectionNamesAreExactAndZapperWords) {
  const std::string p = path("keybinds.ini");
  // Section names must match in case, so the Q under [Player1] is not used. Key names are looser:
  // " A =  Q " sets player 2's a after trimming and without regard to case.
  write_text(p, "[Player1]\na = Q\n[player2]\n A =  Q \nb = nonsense\n[zapper]\nmouse = YES\ncrosshair = on\n");
  testing::internal::CaptureStderr();
  mxu_binds_nes_load(p.c_str());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_mxu_nes_keys[0][4], 29) << "Player1 selects nothing";
  EXPECT_EQ(g_mxu_nes_keys[1][4], 20);
  // A value that is no key name unbinds the input. It does not fall back to the default.
  EXPECT_EQ(g_mxu_nes_keys[1][5], 0);
  EXPECT_NE(err.find("[mxu] " + p + ":5: nonsense is no key name; unbound\n"), std::string::npos) << err;
  EXPECT_NE(err.find("[mxu] " + p + ": 1 line not used\n"), std::string::npos) << err;

  // Five lines are named, then the count.
  std::string many = "[player1]\n";
  for (int i = 0; i < 7; i++) many += "k" + std::to_string(i) + " = Z\n";
  write_text(p, many);
  testing::internal::CaptureStderr();
  mxu_binds_nes_read(p.c_str());
  std::string lines;
  for (int i = 0; i < 5; i++) lines += "[mxu] " + p + ":" + std::to_string(i + 2) + ": unknown key k" + std::to_string(i) + "\n";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), lines + "[mxu] " + p + ": 7 lines not used\n");

  // 1 and true switch an option on, as does YES in any case tested here, but "on" does not. A word
  // that is not recognised means off and not the default.
  const struct {
    const char* word;
    int32_t on;
  } words[] = {{"YES", 1}, {"1", 1}, {"true", 1}, {"TRUE", 1}, {"on", 0}, {"false", 0}, {"0", 0}};
  for (const auto& w : words) {
    write_text(p, std::string("[zapper]\nmouse = ") + w.word + "\ncrosshair = " + w.word + "\n");
    mxu_binds_nes_read(p.c_str());
    EXPECT_EQ(g_mxu_nes_zapper_mouse, w.on) << w.word;
    EXPECT_EQ(g_mxu_nes_zapper_crosshair, w.on) << w.word;
  }
}

TEST_F(Nes, OldFilesGainOnlyTheMissingCameraKeys) {
  const std::string p = path("keybinds.ini");
  // Two of the twelve camera keys are present. The load adds the ten others at the end of the
  // section, before the empty line, and leaves the user's own lines and the player section as they
  // are.
  write_text(p, "[camera]\nlook_up = F1\nzoom_in = F2\n\n[player1]\na = Q\n");
  mxu_binds_nes_load(p.c_str());
  std::string expected = "[camera]\nlook_up = F1\nzoom_in = F2\n";
  const char* added[] = {"look_down = Keypad 2", "look_left = Keypad 4",     "look_right = Keypad 6",
                         "roll_left = Keypad 7", "roll_right = Keypad 9",    "zoom_out = Keypad -",
                         "sprite_smaller = Keypad 1", "sprite_larger = Keypad 3", "reset = Keypad 5",
                         "toggle = Keypad 0"};
  for (const char* a : added) expected += std::string(a) + "\n";
  expected += "\n[player1]\na = Q\n";
  EXPECT_TRUE(same_bytes(expected, read_text(p)));
  EXPECT_EQ(g_mxu_nes_camera_keys[0], 58);  // F1
  EXPECT_EQ(g_mxu_nes_camera_keys[6], 59);  // F2

  // With no camera section at all, a whole one is added at the end of the file, after one empty
  // line.
  write_text(p, "[player1]\na = Q\n");
  mxu_binds_nes_load(p.c_str());
  std::string whole = "[player1]\na = Q\n\n[camera]\nlook_up = Keypad 8\n";
  const std::string got = read_text(p);
  // rfind with start 0 looks at the first position only, so this is a test for a prefix.
  EXPECT_EQ(got.rfind(whole, 0), 0u) << got;
  EXPECT_NE(got.find("zoom_in = Keypad +\n"), std::string::npos) << got;
}

TEST_F(Nes, PerPlayerDefaultsRewriteOneSection) {
  const std::string p = path("keybinds.ini");
  // Player 2 has some of its keys and one unknown line. The rewrite must change the values in
  // place, keep "extra" and the comment, and add the missing keys after them.
  write_text(p, "# mine\n[player2]\nup = Q\na = Q\nextra = 1\n[player3]\nup = Q\n");
  mxu_binds_nes_load(p.c_str());
  EXPECT_EQ(g_mxu_nes_keys[1][0], 20);
  // The index counts from 0, so 1 rewrites [player2] and 2 rewrites [player3].
  mxu_binds_nes_write_defaults(p.c_str(), 1);
  mxu_binds_nes_write_defaults(p.c_str(), 2);
  mxu_binds_nes_write_defaults(p.c_str(), 4);  // ignored
  EXPECT_EQ(g_mxu_nes_keys[1][0], 26);
  // Player 3 has no default keys: its defaults are 0 in memory and None in the file, so the Q read
  // before is gone.
  EXPECT_EQ(g_mxu_nes_keys[2][0], 0);
  const std::string got = read_text(p);
  const std::string p2 =
      "[player2]\nup = W\na = K\nextra = 1\ndown = S\nleft = A\nright = D\nb = L\nstart = \\\nselect = Right Shift\n";
  const std::string p3 =
      "[player3]\nup = None\ndown = None\nleft = None\nright = None\na = None\nb = None\nstart = None\nselect = None\n";
  // 7 is the length of "# mine" with its line break. The comparison stops after player 3 because
  // the load has also added a camera section further down.
  EXPECT_TRUE(same_bytes("# mine\n" + p2 + p3, got.substr(0, 7 + p2.size() + p3.size())));
  EXPECT_EQ(got.find("[player4]"), std::string::npos);
}

TEST_F(Nes, TheRuntimeReadsTheZapperSwitchesOfAWrittenFile) {
  const std::string p = path("keybinds.ini");
  // mxu_binds_nes_set_zapper takes no path and writes to this global one, which the fixture leaves
  // empty.
  snprintf(g_mxu_binds_path, sizeof g_mxu_binds_path, "%s", p.c_str());
  mxu_binds_nes_load(p.c_str());
  // The switches are stored as 0 or 1, so a mouse value of 5 has to read back as 1.
  const struct {
    int mouse, crosshair;
  } cases[] = {{0, 1}, {1, 0}, {5, 0}, {0, 0}};
  for (const auto& c : cases) {
    mxu_binds_nes_set_zapper(c.mouse, c.crosshair);
    CycSettings s;
    // The defaults go in first and the load writes over them, so the values checked below are
    // those the runtime would start with.
    cyc_config_defaults(&s);
    ASSERT_TRUE(cyc_config_load(&s, p.c_str(), nullptr, nullptr));
    EXPECT_EQ(s.ZapperMouse, c.mouse ? 1 : 0);
    EXPECT_EQ(s.ZapperCrosshair, c.crosshair);
    EXPECT_EQ(s.zapper_keys_read, 3u);
  }
}

TEST_F(Nes, CameraKeySetterAndLabels) {
  const std::string p = path("keybinds.ini");
  snprintf(g_mxu_binds_path, sizeof g_mxu_binds_path, "%s", p.c_str());
  state_->console = &g_mxu_consoles[MXU_CONSOLE_NES];
  state_->host_bindings = 1;
  // With host bindings on, the setter does nothing, not even create the file. The next line checks
  // this before the flag is cleared.
  mxu_binds_nes_set_camera_key(state_.get(), 0, 58);  // host bindings: nothing
  EXPECT_FALSE(mxutest::exists(p));
  state_->host_bindings = 0;
  mxu_binds_nes_set_camera_key(state_.get(), 0, 58);
  mxu_binds_nes_set_camera_key(state_.get(), 1, 0);
  // A mouse button is kept in memory and shown as Mouse2, but it has no name in this file, so
  // look_left is written as None.
  mxu_binds_nes_set_camera_key(state_.get(), 2, 514);
  mxu_binds_nes_set_camera_key(state_.get(), 12, 58);  // out of range
  EXPECT_STREQ(state_->camera_labels[0], "F1");
  EXPECT_STREQ(state_->camera_labels[1], "(unbound)");
  EXPECT_STREQ(state_->camera_labels[2], "Mouse2");
  const std::string got = read_text(p);
  // The setter refreshes the label of the key it changed and no other. mxu_binds_nes_camera_labels
  // below fills in the rest.
  EXPECT_STREQ(state_->camera_labels[3], "");
  mxu_binds_nes_camera_labels(state_.get());
  EXPECT_STREQ(state_->camera_labels[3], "Keypad 6");
  EXPECT_STREQ(state_->camera_labels[2], "Mouse2");
  EXPECT_NE(got.find("[camera]\n# Optional Ruzor/3D camera keys. Gamepad look defaults to the right stick.\n"
                     "look_up = F1\nlook_down = None\nlook_left = None\n"),
            std::string::npos)
      << got;
}

// ---- genesis -----------------------------------------------------------------

class Genesis : public BindsTest {
 protected:
  void SetUp() override {
    BindsTest::SetUp();
    // The binding tables are globals that outlive a test, so the four players are put back to
    // their defaults each time.
    for (int p = 0; p < 4; p++) mxu_binds_genesis_defaults(p);
  }
};

TEST_F(Genesis, AxisRoundTrip) {
  const std::string p = path("settings.ini");
  // A pad value is "none", "button:N" or "axis:N:" followed by the direction. In memory these are
  // kinds 0, 1 and 2, with the direction as a sign of -1 or 1.
  write_text(p, "[input.p1]\npad.Up = axis:3:-\npad.Down = axis:2:+\npad.Left = none\npad.A = button:7\n");
  ASSERT_TRUE(mxu_binds_genesis_read(p.c_str()));
  const MxuPadInput up = g_mxu_genesis_pads[0][0], down = g_mxu_genesis_pads[0][1], left = g_mxu_genesis_pads[0][2];
  EXPECT_EQ(up.kind, 2);
  EXPECT_EQ(up.index, 3);
  EXPECT_EQ(up.sign, -1);
  EXPECT_EQ(down.sign, 1);
  EXPECT_EQ(left.kind, 0);
  EXPECT_EQ(g_mxu_genesis_pads[0][4].index, 7);
  mxu_binds_genesis_write(p.c_str(), 0);
  const std::string got = read_text(p);
  // The four lines already there come back unchanged and in their old order. The missing inputs
  // are added after them, so the check covers the start of the file.
  EXPECT_EQ(got.rfind("[input.p1]\npad.Up = axis:3:-\npad.Down = axis:2:+\npad.Left = none\npad.A = button:7\n", 0), 0u)
      << got;
}

TEST_F(Genesis, SectionRewrittenInPlace) {
  const std::string p = path("settings.ini");
  const std::string head = "; head\n[other]\nkey.Up = 1\n";
  const std::string tail = "[input.p2]\nkey.Up = 9\n";
  // The section mixes a known key, a pad line with odd spacing and a foreign line, with other
  // sections around it. The writer may change its own section and nothing else.
  write_text(p, head + "[input.p1]\nkey.Up = 5\n  pad.B=button:4\nfoo = bar\n\n" + tail);
  ASSERT_TRUE(mxu_binds_genesis_read(p.c_str()));
  EXPECT_EQ(g_mxu_genesis_keys[0][0], 5);
  EXPECT_EQ(g_mxu_genesis_keys[1][0], 9);
  g_mxu_genesis_keys[0][11] = 44;
  mxu_binds_genesis_write(p.c_str(), 0);
  // Lines present before keep their place: pad.B is respelled with spaces and "foo" survives. The
  // missing ones follow in table order, keys before pads, ahead of the empty line that closes the
  // section.
  std::string expected = head + "[input.p1]\nkey.Up = 5\npad.B = button:4\nfoo = bar\n";
  // Indexed by button, as SDL scancodes. Entry 0 is the 5 from the file, entry 11 the 44 set
  // above, and the rest are player 1's defaults. The loop starts at 1 because key.Up already has
  // its line.
  const int keys[12] = {5, 81, 80, 79, 29, 27, 6, 40, 4, 22, 7, 44};
  for (int b = 1; b < 12; b++) expected += "key." + std::string(MxuGenesisButtonNames[b]) + " = " + std::to_string(keys[b]) + "\n";
  const int pads[12] = {11, 12, 13, 14, 1, 4, 2, 6, 3, 9, 10, 4};
  // Button 5 is B, whose pad line was rewritten in place, so it must not be expected a second
  // time.
  for (int b = 0; b < 12; b++)
    if (b != 5) expected += "pad." + std::string(MxuGenesisButtonNames[b]) + " = button:" + std::to_string(pads[b]) + "\n";
  expected += "\n" + tail;
  EXPECT_TRUE(same_bytes(expected, read_text(p)));

  // A missing section is added after one empty line.
  mxu_binds_genesis_write(p.c_str(), 3);
  const std::string got = read_text(p);
  EXPECT_NE(got.find(tail + "\n[input.p4]\nkey.Up = 0\n"), std::string::npos) << got;
}

TEST_F(Genesis, LongLinesAndCrlfSurvive) {
  const std::string p = path("settings.ini");
  // The tail of the long line would read as a key line if it were split.
  const std::string long_line = std::string(590, ' ') + "key.Down = 99";
  write_text(p, "[input.p1]\r\n" + long_line + "\r\nkey.Up = 7\r\n[x]\r\nforeign = " + std::string(600, 'z') + "\r\n");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(mxu_binds_genesis_read(p.c_str()));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_mxu_genesis_keys[0][0], 7);
  // 81 is the default Down key. The skipped line must not set 99.
  EXPECT_EQ(g_mxu_genesis_keys[0][1], 81);
  EXPECT_EQ(err, "[mxu] " + p + ":2: longer than 511 characters; skipped\n[mxu] " + p + ": 1 line not used\n");
  mxu_binds_genesis_write(p.c_str(), 0);
  const std::string got = read_text(p);
  // The writer copies the long line whole even though the reader skips it. That line does not
  // count as key.Down, so a proper one is added with the default 81. Line ends become plain
  // newlines throughout.
  EXPECT_EQ(got.rfind("[input.p1]\n" + long_line + "\nkey.Up = 7\nkey.Down = 81\n", 0), 0u) << got;
  EXPECT_NE(got.find("\n[x]\nforeign = " + std::string(600, 'z') + "\n"), std::string::npos);
  EXPECT_EQ(got.find('\r'), std::string::npos);
}

// ---- gb/gbc -------------------------------------------------------------------

class Gbc : public BindsTest {};

TEST_F(Gbc, DuplicatesKeepTheCustomisedPlace) {
  // A place counts as customised when its key differs from that place's default. Such a place
  // beats one that holds its default: 29 is a.0's default, so b.1 keeps it and a.0 is cleared.
  // Between two customised places the lower slot wins, so b.0 beats a.1, and then the lower
  // button, up before down.
  struct Case {
    const char* what;
    const char* file;
    int button, slot;  // the place that keeps the key
    int cleared_button, cleared_slot;
    int32_t code;
  } cases[] = {
      {"customised beats default", "keyboard.a.0=key:29\nkeyboard.b.1=key:29\n", 5, 1, 4, 0, 29},
      {"customised over another's default", "keyboard.up.1 = key:4\n", 0, 1, 2, 1, 4},
      {"two customised: lower slot", "keyboard.a.1=key:100\nkeyboard.b.0=key:100\n", 5, 0, 4, 1, 100},
      {"two customised, same slot: lower button", "keyboard.down.1=key:100\nkeyboard.up.1=key:100\n", 0, 1, 1, 1, 100},
      {"customised over up's default", "keyboard.start.1=key:82\n", 6, 1, 0, 0, 82},
  };
  for (const Case& c : cases) {
    const std::string p = path("runtime_prefs.ini");
    // Places not named in the file take their defaults, so one line is enough to cause a clash. In
    // the second case key 4 is the default of left's second slot, which is emptied.
    write_text(p, c.file);
    mxu_binds_gbc_load(p.c_str());
    EXPECT_EQ(g_mxu_gbc_keys[c.button][c.slot], c.code) << c.what;
    EXPECT_EQ(g_mxu_gbc_keys[c.cleared_button][c.cleared_slot], 0) << c.what;
    EXPECT_EQ(g_mxu_gbc_loaded, 1);
  }
}

TEST_F(Gbc, WriterReplacesTheFirstMatchAnywhereElseAppends) {
  const std::string p = path("runtime_prefs.ini");
  // The file has two up.0 lines, stray spaces, a carriage return, a section header and a last line
  // without a line break. The header means nothing to this family: lines are matched wherever they
  // stand.
  write_text(p, "volume=3\n  keyboard.up.0 = key:5\r\n[sec]\nkeyboard.up.0=key:6\nkeyboard.up.1 =none\n; c\nlast");
  mxu_binds_gbc_load(p.c_str());
  EXPECT_EQ(g_mxu_gbc_keys[0][0], 6) << "the reader takes the last line";
  g_mxu_gbc_keys[0][0] = 9;
  mxu_binds_gbc_write(p.c_str());
  // Replaced lines lose their extra spaces and the carriage return. The first up.0 line gets the
  // new value, the second stays, and "last" gains the line break it needs before anything is
  // appended.
  std::string expected = "volume=3\nkeyboard.up.0=key:9\n[sec]\nkeyboard.up.0=key:6\nkeyboard.up.1=none\n; c\nlast\n";
  const char* rest[] = {"down", "left", "right", "a", "b", "start", "select"};
  // Both up lines are in the file already, so seven buttons with two slots each are appended,
  // hence the b + 1. Empty slots are written as "none" and not left out, since a missing line
  // would read back as the default.
  for (int b = 0; b < 7; b++)
    for (int s = 0; s < 2; s++) {
      const int32_t c = g_mxu_gbc_keys[b + 1][s];
      expected += std::string("keyboard.") + rest[b] + "." + std::to_string(s) + (c ? "=key:" + std::to_string(c) : "=none") + "\n";
    }
  EXPECT_TRUE(same_bytes(expected, read_text(p)));
  // Read back, nothing changes.
  mxu_binds_gbc_load(p.c_str());
  EXPECT_EQ(g_mxu_gbc_keys[0][0], 6);
  EXPECT_EQ(g_mxu_gbc_keys[6][1], 0);
  EXPECT_EQ(g_mxu_gbc_keys[7][1], 229);
}

// ---- psx ----------------------------------------------------------------------

class Psx : public BindsTest {};

TEST_F(Psx, NewAndOutdatedFilesGetTheGoldenDefaults) {
  const std::string p = path("keybinds.ini");
  mxu_binds_psx_load(p.c_str());
  EXPECT_EQ(g_mxu_psx_loaded, 1);
  EXPECT_TRUE(same_bytes(golden("psx_keybinds.ini"), read_text(p)));

  // None of these four names is a face, shoulder or stick input; l2 and r3 do not count as such.
  // The loader therefore takes the file as outdated and replaces it whole, the user's own keys
  // included.
  write_text(p, "[player1]\nup = W\nl2 = Q\nr3 = E\nstart = Tab\n");
  testing::internal::CaptureStderr();
  mxu_binds_psx_load(p.c_str());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[mxu] " + p + " names no face, shoulder or stick input: an outdated file, rewritten with the default keys\n");
  EXPECT_TRUE(same_bytes(golden("psx_keybinds.ini"), read_text(p)));
  // 82 is the Up arrow, so the W from the old file is gone from memory as well.
  EXPECT_EQ(g_mxu_psx_keys[0][0], 82);
}

TEST_F(Psx, AllNonePlayerIsDefaultedInMemoryOnly) {
  const std::string p = path("keybinds.ini");
  // The triangle line is a face input, which keeps the file from being taken as outdated. Player 2
  // then has all 24 inputs set to None.
  std::string file = "[player1]\ntriangle = Q\n[player2]\n";
  for (int i = 0; i < 24; i++) file += std::string(MxuPsxInputNames[i]) + " = None\n";
  write_text(p, file);
  mxu_binds_psx_load(p.c_str());
  EXPECT_EQ(g_mxu_psx_keys[0][4], 20);
  // A player with nothing bound gets the default keys, here 4 for triangle and 82 for up. The file
  // keeps its None lines, as the last check shows.
  EXPECT_EQ(g_mxu_psx_keys[1][4], 4);
  EXPECT_EQ(g_mxu_psx_keys[1][0], 82);
  EXPECT_TRUE(same_bytes(file, read_text(p)));
}

TEST_F(Psx, HeadersAndValues) {
  const std::string p = path("keybinds.ini");
  // An over-long header ends player 2's section too.
  write_text(p, "[Player1]\ncross = Q\n[player6]\ncross = Q\n[player2]\nCROSS = Q, W, E\nsquare = W , Space\n[" +
                    std::string(300, 'p') + "]\ncircle = Q\n");
  mxu_binds_psx_defaults();
  testing::internal::CaptureStderr();
  // The return value counts the lines used: CROSS and square under [player2]. It can be checked
  // because the defaults were set by a call of their own just before.
  EXPECT_EQ(mxu_binds_psx_read(p.c_str()), 2);
  const std::string err = testing::internal::GetCapturedStderr();
  // 27 is the default key for cross. [Player1] fails on its case and [player6] on its number, so
  // neither Q is stored.
  EXPECT_EQ(g_mxu_psx_keys[0][6], 27);
  EXPECT_EQ(g_mxu_psx_keys[2][6], 27);
  // The value is split at the first comma. Q is the first key and "W, E" is looked up as one name,
  // which fails and leaves the second key unbound. "W , Space" splits into two valid names, 26 and
  // 44.
  EXPECT_EQ(g_mxu_psx_keys[1][6], 20);
  EXPECT_EQ(g_mxu_psx_keys_alt[1][6], 0) << "three keys: the second is no key name";
  EXPECT_EQ(g_mxu_psx_keys[1][7], 26);
  EXPECT_EQ(g_mxu_psx_keys_alt[1][7], 44);
  // 22 is the default for circle. The over-long header closes player 2's section although its name
  // cannot be used, so the line after it changes nothing.
  EXPECT_EQ(g_mxu_psx_keys[1][5], 22);
  EXPECT_NE(err.find(":6: W, E is no key name; unbound\n"), std::string::npos) << err;
}

TEST_F(Psx, MouseButtonsRoundTrip) {
  const std::string p = path("keybinds.ini");
  mxu_binds_psx_defaults();
  // Codes 513 to 517 are Mouse1 to Mouse5, placed as the second key of the first five inputs.
  for (int i = 0; i < 5; i++) g_mxu_psx_keys_alt[0][i] = 513 + i;
  // The last input of the last seat written here, so an index that stops one short would show. It
  // has no second key, and its line below therefore has no comma.
  g_mxu_psx_keys[4][23] = 515;
  mxu_binds_psx_write(p.c_str());
  const std::string got = read_text(p);
  EXPECT_NE(got.find("[player1]\nup        = Up, Mouse1\ndown      = Down, Mouse2\n"), std::string::npos) << got;
  EXPECT_NE(got.find("triangle  = A, Mouse5\n"), std::string::npos) << got;
  EXPECT_NE(got.find("rs_right  = Mouse3\n"), std::string::npos) << got;
  int32_t keys[5][24], alt[5][24];
  memcpy(keys, g_mxu_psx_keys, sizeof keys);
  memcpy(alt, g_mxu_psx_keys_alt, sizeof alt);
  // Both tables are emptied before the read, so the values compared at the end can come from the
  // file alone. Unbound entries have to read back as 0 as well.
  memset(g_mxu_psx_keys, 0, sizeof g_mxu_psx_keys);
  memset(g_mxu_psx_keys_alt, 0, sizeof g_mxu_psx_keys_alt);
  EXPECT_GT(mxu_binds_psx_read(p.c_str()), 0);
  EXPECT_EQ(memcmp(keys, g_mxu_psx_keys, sizeof keys), 0);
  EXPECT_EQ(memcmp(alt, g_mxu_psx_keys_alt, sizeof alt), 0);
}

// ---- n64 ----------------------------------------------------------------------

class N64 : public BindsTest {};

TEST_F(N64, DefaultFileIsTheGoldenText) {
  const std::string p = path("input.cfg");
  // A missing file makes the read return false. The table written next holds the defaults and must
  // give the golden text exactly.
  EXPECT_FALSE(mxu_binds_n64_read(p.c_str()));
  mxu_binds_n64_write(p.c_str());
  EXPECT_TRUE(same_bytes(golden("input.cfg"), read_text(p)));
}

TEST_F(N64, ReaderRules) {
  // Each entry is a kind and a value: {1, 27} is A's default key and {0, -1} an empty slot. A line
  // for slot 0 also clears slot 1, so the same two lines in reverse order lose the second key. A
  // writer must put slot 0 first.
  struct Case {
    const char* what;
    const char* file;
    int input;
    MxuN64Entry slot0, slot1;
  } cases[] = {
      {"slot 1 after slot 0", "kb.Z.0=key:6\nkb.Z.1=key:5\n", 2, {1, 6}, {1, 5}},
      {"slot 0 clears slot 1", "kb.Z.1=key:5\nkb.Z.0=key:6\n", 2, {1, 6}, {0, -1}},
      {"slot 0 alone drops the default second key", "kb.Z.0=key:6\r\n", 2, {1, 6}, {0, -1}},
      {"lower-case input and slot 2 ignored", "kb.a.0=key:9\nkb.A.2=key:9\nkb.A.01x=key:9\n", 0, {1, 27}, {0, -1}},
      {"unknown kind and device ignored", "kb.A.0=axis:9\nKB.A.0=key:9\nkb..0=key:9\n", 0, {1, 27}, {0, -1}},
      {"none and joystick kinds", "kb.A.0=none\nkb.A.1=joyaxis-:3\n", 0, {0, -1}, {7, 3}},
  };
  const std::string p = path("input.cfg");
  for (const Case& c : cases) {
    write_text(p, c.file);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(mxu_binds_n64_read(p.c_str()));
    // The messages about ignored lines do not matter here, but the capture has to be ended in each
    // round: gtest allows one stderr capture at a time.
    testing::internal::GetCapturedStderr();
    const MxuN64Entry* e = g_mxu_n64_cfg[0][c.input];
    EXPECT_EQ(e[0].kind, c.slot0.kind) << c.what;
    EXPECT_EQ(e[0].value, c.slot0.value) << c.what;
    EXPECT_EQ(e[1].kind, c.slot1.kind) << c.what;
    EXPECT_EQ(e[1].value, c.slot1.value) << c.what;
  }
}

TEST_F(N64, ClearedSlotReadsBackCleared) {
  const std::string p = path("input.cfg");
  g_mxu_n64_loaded = 0;
  // The arguments after the path are device, input, slot, kind and value. Kind 0 clears the slot,
  // and the 0 given as its value reads back as -1.
  mxu_binds_n64_set_input(p.c_str(), 0, 0, 0, 0, 0);
  mxu_binds_n64_set_input(p.c_str(), 1, 17, 1, 6, 2);
  // Device 0 is the keyboard and 1 the pad. There is no device 2, so A must stay cleared below.
  mxu_binds_n64_set_input(p.c_str(), 2, 0, 0, 1, 5);  // ignored
  const std::string got = read_text(p);
  // The cleared entry is written as "none" for both slots. Without those lines the next read would
  // bring the default key back.
  EXPECT_NE(got.find("\nkb.A.0=none\nkb.A.1=none\nkb.B.0=key:29\n"), std::string::npos) << got;
  EXPECT_NE(got.find("\npad.STICK_RIGHT.1=joyaxis+:2\n"), std::string::npos) << got;
  ASSERT_TRUE(mxu_binds_n64_read(p.c_str()));
  EXPECT_EQ(g_mxu_n64_cfg[0][0][0].kind, 0);
  EXPECT_EQ(g_mxu_n64_cfg[0][0][0].value, -1);
  EXPECT_EQ(g_mxu_n64_cfg[1][17][1].kind, 6);
  // The reset covers one device: A has a key again while the pad's entry keeps its kind 6. Both
  // are checked after a fresh read, so the file itself must be right.
  mxu_binds_n64_reset_device(p.c_str(), 0);
  ASSERT_TRUE(mxu_binds_n64_read(p.c_str()));
  EXPECT_EQ(g_mxu_n64_cfg[0][0][0].kind, 1);
  EXPECT_EQ(g_mxu_n64_cfg[1][17][1].kind, 6);
}

// ---- generic ------------------------------------------------------------------

class Generic : public BindsTest {};

TEST_F(Generic, DefaultFileRoundTripAndLogLines) {
  const std::string p = path("keybinds.ini");
  // The generic reader takes no path and uses this global, which the fixture does not reset. The
  // last line of the test therefore puts the relative name back.
  snprintf(g_mxu_generic_path, sizeof g_mxu_generic_path, "%s", p.c_str());
  testing::internal::CaptureStdout();
  // Reading a missing file returns false and prints nothing; the "Loaded" line belongs to a read
  // that succeeds.
  EXPECT_FALSE(mxu_binds_generic_read());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  int32_t saved[2][16];
  // A copy of the default table. The test changes and empties the global one, and later tests in
  // the same process would otherwise start from those values.
  memcpy(saved, g_mxu_generic_keys, sizeof saved);
  testing::internal::CaptureStdout();
  mxu_binds_generic_write(p.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Keybinds] Wrote " + p + "\n");
  EXPECT_TRUE(same_bytes(golden("generic_keybinds.ini"), read_text(p)));

  g_mxu_generic_keys[1][15] = 44;
  mxu_binds_generic_write(p.c_str());
  // Emptied so that the values checked below must come from the file: the 44 set above and 229,
  // Right Shift, an untouched default.
  memset(g_mxu_generic_keys, 0, sizeof g_mxu_generic_keys);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(mxu_binds_generic_read());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Keybinds] Loaded " + p + "\n");
  EXPECT_EQ(g_mxu_generic_keys[1][15], 44);
  EXPECT_EQ(g_mxu_generic_keys[0][7], 229);
  memcpy(g_mxu_generic_keys, saved, sizeof saved);
  snprintf(g_mxu_generic_path, sizeof g_mxu_generic_path, "keybinds.ini");
}

}  // namespace

// The binding dispatcher, its label texts and its setters, over temporary
// folders.
#include <SDL.h>
#include <dirent.h>

#include <cstring>
#include <set>
#include <string>

#include "launcher/binds/mxu_binds.h"
#include "launcher/binds/mxu_binds_generic.h"
#include "launcher/binds/pad_binds.h"
#include "tests/launcher/binds/binds_fixture.h"

namespace {

using bindstest::BindsTest;
using bindstest::read_text;
using bindstest::write_text;

// The "." and ".." entries are left out, so a folder without files gives an empty set. A folder
// that cannot be opened gives one as well.
std::set<std::string> listing(const std::string& dir) {
  std::set<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) out.insert(e->d_name);
    closedir(d);
  }
  return out;
}

// The buffer has 32 bytes, so size must not be larger. A smaller size shows how the text is cut.
std::string code_label(int32_t code, size_t size = 32) {
  char out[32];
  mxu_binds_pad_binding_label(code, out, size);
  return out;
}

TEST(PadCodeLabels, Table) {
  // Codes from 1 are an SDL button plus one: 5 is Back, 4 + 1. From 100 they are axes, two codes
  // each with minus first, so 102 is lefty-. From 1000 they are a bit mask: 1005 is 1000 + 1 + 4,
  // buttons 0 and 2, "a + x". An empty mask counts as unbound.
  const struct {
    int32_t code;
    const char* text;
  } cases[] = {{0, "(unbound)"},  {-3, "(unbound)"},   {1, "a"},           {5, "select"},
               {100, "leftx-"},   {101, "leftx+"},     {102, "lefty-"},    {1000, "(unbound)"},
               {1003, "a + b"},   {1005, "a + x"},     {10, "l1"},         {11, "r1"},
               {8, "l3"},         {9, "r3"},           {1000 + (1 << 4), "select"}};
  for (const auto& c : cases) EXPECT_EQ(code_label(c.code), c.text) << c.code;
  // Built whole, then cut to the caller's size; no buffer, nothing done.
  EXPECT_EQ(code_label(1003, 4), "a +");
  mxu_binds_pad_binding_label(1003, nullptr, 8);
}

TEST(PadCodeLabels, FriendlyNames) {
  const struct {
    // These are the project's own names and not SDL's: Back reads select and the sticks read l3
    // and r3. An unknown number gives "button" and never a null pointer.
    int button;
    const char* text;
  } cases[] = {{SDL_CONTROLLER_BUTTON_BACK, "select"},          {SDL_CONTROLLER_BUTTON_LEFTSTICK, "l3"},
               {SDL_CONTROLLER_BUTTON_RIGHTSTICK, "r3"},         {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "l1"},
               {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "r1"},      {SDL_CONTROLLER_BUTTON_START, "start"},
               {SDL_CONTROLLER_BUTTON_DPAD_UP, "dpup"},          {99, "button"}};
  for (const auto& c : cases) EXPECT_STREQ(mxu_binds_pad_button_friendly_name(c.button), c.text) << c.button;
}

TEST(PadCodeLabels, InputAndKeyTexts) {
  char out[32];
  // Kind 1 is a button, 2 an axis and 0 nothing. The fallbacks differ: an unknown button reads
  // "(unbound)", while an unknown axis still shows its direction as "axis+".
  const struct {
    int kind, index, sign;
    const char* text;
  } inputs[] = {{1, 0, 0, "a"}, {1, 99, 0, "(unbound)"}, {2, 1, -1, "lefty-"}, {2, 5, 1, "righttrigger+"},
                {2, 40, 1, "axis+"}, {0, 3, 0, "(unbound)"}};
  for (const auto& c : inputs) {
    mxu_binds_pad_input_label(c.kind, c.index, c.sign, out);
    EXPECT_STREQ(out, c.text) << c.kind << "/" << c.index;
  }
  // 513 to 517 are the five mouse buttons, 512 plus the button number. Other codes are SDL
  // scancodes, and 300 has no key name.
  const struct {
    int32_t code;
    const char* text;
  } keys[] = {{0, "(unbound)"}, {513, "Mouse1"}, {517, "Mouse5"}, {SDL_SCANCODE_Z, "Z"}, {300, "(unbound)"}};
  for (const auto& c : keys) {
    mxu_binds_key_label(c.code, out);
    EXPECT_STREQ(out, c.text) << c.code;
  }
}

TEST(PadCodeLabels, N64EntryTexts) {
  char out[32];
  // Kind 1 is a key, 2 a controller button, 3 and 4 the plus and minus side of a controller axis.
  // Kinds 5 to 7 are the same for raw joystick inputs, shown by number. Values without a name fall
  // back to a general text such as "Button" or "Axis+".
  const struct {
    int32_t kind, value;
    const char* text;
  } cases[] = {{1, SDL_SCANCODE_X, "X"},   {1, 0, "Key 0"},          {2, 0, "A"},          {2, 14, "D-Pad Right"},
               {2, 15, "Button"},          {3, 0, "L-Stick Right"},  {3, 5, "RT"},         {3, 6, "Axis+"},
               {4, 1, "L-Stick Up"},       {4, 9, "Axis-"},          {5, 7, "Btn 7"},      {6, 2, "Axis 2+"},
               {7, 3, "Axis 3-"},          {0, -1, "\xE2\x80\x94"}};
  for (const auto& c : cases) {
    mxu_binds_n64_entry_label(c.kind, c.value, out);
    EXPECT_STREQ(out, c.text) << c.kind << "/" << c.value;
  }
}

class Dispatch : public BindsTest {
 protected:
  void use(MxuConsoleIndex c) { state_->console = &g_mxu_consoles[c]; }
  // The console must have been chosen with use() first. Without a name the loader is given a null
  // binding path and not an empty string.
  void load(const char* binds = nullptr) {
    mxu_binds_load_for_console(state_.get(), path("config.ini").c_str(), binds ? path(binds).c_str() : nullptr);
  }
};

TEST_F(Dispatch, PsxSeatSixShowsUnboundKeysAndItsProfilesPadLabels) {
  use(MXU_CONSOLE_PSX);
  const char* guid = "030000005e0400008e02000010010000";
  // cross is mapped in the shared section and again in the pad's own section, so the label shows
  // which of the two a seat with this guid gets.
  write_text(path("input.ini"), std::string("[mapping]\ncross = a\n\n[") + guid + "]\nname = Pad\ncross = y\n");
  snprintf(state_->settings.pad_guid[5], 40, "%s", guid);
  state_->settings.input_source[5] = 2;
  load("keybinds.ini");
  for (int r = 0; r < 24; r++) {
    EXPECT_STREQ(state_->key_labels[5][r], "(unbound)") << r;
    EXPECT_STREQ(state_->alt_key_labels[5][r], "(unbound)") << r;
  }
  EXPECT_STREQ(state_->key_labels[0][0], "Up");
  char want[32];
  // The expected text comes from the same label function, so this line checks that seat 6 is
  // looked up by its guid. The check against "(unbound)" below keeps two empty answers from
  // passing as equal.
  pad_binds_label(&g_mxu_pad_layout_psx, mxu_binds_input_ini_path(), guid, 6, want);
  EXPECT_STREQ(state_->pad_labels[5][6], want);
  EXPECT_STRNE(state_->pad_labels[5][6], "(unbound)");
  // A key set on seat 6 is not stored.
  mxu_binds_set_key(state_.get(), 6, 6, SDL_SCANCODE_Q);
  EXPECT_STREQ(state_->key_labels[5][6], "(unbound)");
}

TEST_F(Dispatch, NesHostModeTouchesNoFileAndFollowsTheSettings) {
  use(MXU_CONSOLE_NES);
  state_->host_bindings = 1;
  // A marker text: if the loader refreshed the key labels in host mode, it would be overwritten.
  snprintf(state_->key_labels[0][0], 32, "untouched");
  // For both settings -1 gives off. Zero is not off for the mouse: zapper_mouse 0 gives 1.
  const struct {
    int32_t mouse, crosshair;
    uint8_t want_mouse, want_crosshair;
  } cases[] = {{-1, 1, 0, 1}, {0, -1, 1, 0}};
  for (const auto& c : cases) {
    state_->settings.zapper_mouse = c.mouse;
    state_->settings.zapper_crosshair = c.crosshair;
    mxu_binds_load_for_console(state_.get(), path("config.ini").c_str(), path("keybinds.ini").c_str());
    EXPECT_EQ(state_->zapper_mouse, c.want_mouse);
    EXPECT_EQ(state_->zapper_crosshair, c.want_crosshair);
  }
  EXPECT_STREQ(state_->key_labels[0][0], "untouched");
  // gtest evaluates the streamed part just when the check fails. The set then has an entry, so
  // reading its first one is valid.
  EXPECT_TRUE(listing(work_).empty()) << *listing(work_).begin();
}

TEST_F(Dispatch, NesFileModeLoadsAndStoresKeys) {
  use(MXU_CONSOLE_NES);
  load("keybinds.ini");
  EXPECT_TRUE(bindstest::exists(path("keybinds.ini")));
  // Seats count from 1 in this call and labels from 0, so seat 2 shows up in key_labels[1]. Row 4
  // is the "a" line of the file.
  mxu_binds_set_key(state_.get(), 2, 4, SDL_SCANCODE_K);
  EXPECT_STREQ(state_->key_labels[1][4], "K");
  EXPECT_NE(read_text(path("keybinds.ini")).find("a = K"), std::string::npos);
  mxu_binds_set_key(state_.get(), 1, 4, 514);  // a mouse code has no file name
  EXPECT_STREQ(state_->key_labels[0][4], "Mouse2");
}

TEST_F(Dispatch, PsxSecondKeyEqualToThePrimaryClearsThePrimary) {
  use(MXU_CONSOLE_PSX);
  load("keybinds.ini");
  const int cross = 6;
  const int32_t primary = g_mxu_psx_keys[0][cross];
  ASSERT_NE(primary, 0);
  // The last two arguments are the slot and the code, with slot 1 the second key. A key may sit in
  // one of a row's two slots, so storing it in one takes it out of the other.
  mxu_binds_set_key_psx_gbc(state_.get(), 1, cross, 1, primary);
  EXPECT_EQ(g_mxu_psx_keys[0][cross], 0);
  EXPECT_EQ(g_mxu_psx_keys_alt[0][cross], primary);
  EXPECT_STREQ(state_->key_labels[0][cross], "(unbound)");
  // And back: the primary takes it from the second key.
  mxu_binds_set_key_psx_gbc(state_.get(), 1, cross, 0, primary);
  EXPECT_EQ(g_mxu_psx_keys_alt[0][cross], 0);
  // With the flag cleared, the next label call has to read the file again. The value found there
  // proves that the swap was saved and not just held in memory.
  g_mxu_psx_loaded = 0;
  mxu_binds_label(state_.get(), 1);  // reread from the file
  EXPECT_EQ(g_mxu_psx_keys[0][cross], primary);
  // Out of range is ignored.
  mxu_binds_set_key_psx_gbc(state_.get(), 9, cross, 0, 4);
  mxu_binds_set_key_psx_gbc(state_.get(), 1, 24, 0, 4);
  mxu_binds_set_key_psx_gbc(state_.get(), 1, cross, 2, 4);
  EXPECT_EQ(g_mxu_psx_keys[0][cross], primary);
}

TEST_F(Dispatch, GbcZOnStartClearsA) {
  use(MXU_CONSOLE_GBC);
  load("runtime_prefs.ini");
  // Rows of the gbc table. Z is A's first key by default, and a key may stand in one place of the
  // whole table, so giving it to Start has to empty A.
  const int a = 4, start = 6;
  ASSERT_EQ(g_mxu_gbc_keys[a][0], SDL_SCANCODE_Z);
  mxu_binds_set_key_psx_gbc(state_.get(), 1, start, 0, SDL_SCANCODE_Z);
  EXPECT_EQ(g_mxu_gbc_keys[a][0], 0);
  EXPECT_EQ(g_mxu_gbc_keys[start][0], SDL_SCANCODE_Z);
  EXPECT_STREQ(state_->key_labels[0][a], "(unbound)");
  EXPECT_STREQ(state_->key_labels[0][start], "Z");
  // Mouse codes and seat 2 are refused.
  mxu_binds_set_key_psx_gbc(state_.get(), 1, a, 0, 513);
  mxu_binds_set_key_psx_gbc(state_.get(), 2, a, 0, SDL_SCANCODE_Q);
  EXPECT_EQ(g_mxu_gbc_keys[a][0], 0);
  mxu_binds_reset_seat(state_.get(), 1);
  EXPECT_EQ(g_mxu_gbc_keys[a][0], SDL_SCANCODE_Z);
}

TEST_F(Dispatch, GenesisSeatThreeIsIgnored) {
  use(MXU_CONSOLE_GENESIS);
  load("settings.ini");
  // Copied by value before the calls. The tables do have a third row, so a wrong store would go
  // unnoticed without this comparison.
  const MxuPadInput before = g_mxu_genesis_pads[2][0];
  const int32_t key_before = g_mxu_genesis_keys[2][0];
  mxu_binds_set_pad_button(state_.get(), 3, 0, 1, 3, 0);
  mxu_binds_set_key(state_.get(), 3, 0, SDL_SCANCODE_Q);
  EXPECT_EQ(g_mxu_genesis_pads[2][0].kind, before.kind);
  EXPECT_EQ(g_mxu_genesis_pads[2][0].index, before.index);
  EXPECT_EQ(g_mxu_genesis_keys[2][0], key_before);
  // Seat 2 stores an axis with its sign.
  mxu_binds_set_pad_button(state_.get(), 2, 0, 2, 1, -5);
  EXPECT_EQ(g_mxu_genesis_pads[1][0].sign, -1);
  EXPECT_STREQ(state_->pad_labels[1][0], "lefty-");
}

TEST_F(Dispatch, GenericAlwaysUsesItsRelativeFile) {
  use(MXU_CONSOLE_GBA);
  load("elsewhere.ini");
  // The path passed to load is not used for this family. The file is opened by its relative name,
  // so the test depends on the fixture having made the temporary folder the current one.
  EXPECT_TRUE(bindstest::exists(path("keybinds.ini")));
  EXPECT_FALSE(bindstest::exists(path("elsewhere.ini")));
  // Screen rows and generic keys are numbered differently. GBA row 4 shows generic key 0, and row
  // 6, used below, is generic key 4.
  EXPECT_STREQ(state_->key_labels[0][4], SDL_GetScancodeName((SDL_Scancode)g_mxu_generic_keys[0][0]));
  mxu_binds_set_key(state_.get(), 2, 6, SDL_SCANCODE_J);  // gba row 6 is l
  EXPECT_EQ(g_mxu_generic_keys[1][4], SDL_SCANCODE_J);
  // A store at row 10 must not spill into a neighbouring key. The reset then brings generic key 4
  // back from J to its default.
  mxu_binds_set_key(state_.get(), 2, 10, SDL_SCANCODE_J);  // past gba's 10 rows
  mxu_binds_reset_seat(state_.get(), 2);
  EXPECT_EQ(g_mxu_generic_keys[1][4], MxuGenericDefaults[4]);
}

TEST_F(Dispatch, N64KeysAndPadEntries) {
  use(MXU_CONSOLE_N64);
  load("input.cfg");
  // Kind 0 with value -1 is the cleared entry. Device 0 is the keyboard, which the seats share.
  mxu_binds_n64_set_binding(state_.get(), 1, 0, 0, 0, -1);
  EXPECT_STREQ(state_->key_labels[4][0], "\xE2\x80\x94");  // every seat shows the keyboard entry
  mxu_binds_set_key(state_.get(), 1, 0, SDL_SCANCODE_X);
  EXPECT_STREQ(state_->key_labels[7][0], "X");
  const char* guid = "03000000aaaa";
  snprintf(state_->settings.pad_guid[0], 40, "%s", guid);
  snprintf(state_->pad_names[0], 64, "My Pad");
  state_->settings.input_source[0] = 2;
  mxu_binds_set_pad_button(state_.get(), 1, 2, 2, 1, -1);
  // Axis 1 with a negative sign is stored as kind 4, the minus side, with the axis number as
  // value. The sign thus lives in the kind and is not stored separately.
  EXPECT_EQ(g_mxu_n64_cfg[1][2][0].kind, 4);
  EXPECT_EQ(g_mxu_n64_cfg[1][2][0].value, 1);
  // The same call also saves the binding in input.ini together with the pad's name, so seat 1
  // needs its guid and name set beforehand.
  EXPECT_NE(read_text(path("input.ini")).find("My Pad"), std::string::npos);
  mxu_binds_set_pad_button(state_.get(), 1, 2, 0, 0, 0);
  EXPECT_EQ(g_mxu_n64_cfg[1][2][0].kind, 0);
  // Clearing passes index 0, but the entry stores -1, the same value an explicit clear has.
  EXPECT_EQ(g_mxu_n64_cfg[1][2][0].value, -1);
}

}  // namespace

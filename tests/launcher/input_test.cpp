// Input operations, ports, the slot probes and the file copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "launcher/mxu_input.h"
#include "launcher/mxu_model.h"
#include "launcher_fixture.h"

namespace {

using namespace mxutest;

// Starts the model through init instead of SetUp, because each test builds its own descriptor
// first. A test may call init again to go on with another console or other settings.
class Input : public TempFolders {
 protected:
  void init(MxuLauncherDesc d, MxuLauncherSettings* settings = nullptr) {
    // The model is given the address of this copy, so it doesn't depend on the test's local
    // descriptor. The copy must be made before mxu_model_init reads it.
    desc_ = d;
    mxu_model_init(state_.get(), settings, &desc_, nullptr);
  }
  MxuLauncherDesc desc_{};
};

const char* kConflict = "Conflicto: entrada ya asignada. Borrala primero con Retroceso.";

TEST_F(Input, ConflictChecks) {
  MxuLauncherDesc d{};
  d.console_name = "NINTENDO ENTERTAINMENT SYSTEM";
  d.host_bindings = 1;
  d.shortcut_count = 1;
  init(d);
  MxuLauncherSettings& s = state_->settings;
  // A pad code from 1 to 32 names one button, counted from 0, so 2 is button 1. From 1000 on, the
  // rest is a bit mask: 1003 has bits 0 and 1, and 1004 has bit 2. Two codes clash as soon as they
  // share a button, even if the numbers differ.
  s.shortcut_pads[0] = 2;  // button 1
  s.shortcut_keys[0] = 41;
  s.host_keys[1][3] = 50;
  s.host_pads[0][5] = 1004;  // buttons 2
  // Row 7 has no binding here, so no entry is left out of the comparison as the control being
  // captured.
  state_->capture_row = 7;
  struct Case {
    int32_t code;
    bool pad;
    bool free;
  } cases[] = {
      {1003, true, false},  // buttons 0 and 1 share button 1 with the shortcut
      {1001, true, true},   // button 0 only
      {3, true, false},     // button 2, bound for player 1's control 5
      {2, false, true},     // as a key, 2 is free
      {41, false, false},   // the shortcut's key
      {50, false, false},   // another player's key
      {0, false, true},     // unbound never conflicts
  };
  for (const Case& c : cases) {
    state_->bind_message[0] = 0;
    // Despite its name, the function answers true when the code is free. The last argument says
    // whether the code is a pad code or a key, and 2 is taken as the one but free as the other.
    EXPECT_EQ(mxu_input_conflict_pad(state_.get(), c.code, c.pad), c.free) << c.code;
    EXPECT_STREQ(state_->bind_message, c.free ? "" : kConflict) << c.code;
  }
  // The pad codes of other players do not count, nor the control being captured.
  s.host_pads[1][0] = 7;
  EXPECT_TRUE(mxu_input_conflict_pad(state_.get(), 7, true));
  // Row 5 holds code 1004, the same button 2 as code 3. Now that it is the control being captured,
  // its own binding no longer blocks it.
  state_->capture_row = 5;
  EXPECT_TRUE(mxu_input_conflict_pad(state_.get(), 3, true));
}

// A shortcut capture (armed by the assist table or the arcade controls
// screen, neither of which sets the hotkeys page's index) skips its own row
// and no other.
TEST_F(Input, ShortcutCaptureSkipsItsOwnRowOnly) {
  MxuLauncherDesc d{};
  d.console_name = "NINTENDO ENTERTAINMENT SYSTEM";
  d.host_bindings = 1;
  d.shortcut_count = 3;
  init(d);
  MxuLauncherSettings& s = state_->settings;
  s.shortcut_pads[0] = 2;     // button 1
  s.shortcut_pads[1] = 1008;  // button 3 as a chord
  s.shortcut_keys[0] = 41;
  s.shortcut_keys[1] = 42;
  state_->capture_active = 1;
  state_->capture_hotkey = 1;
  // Stays 0 while the row changes. A check that went by this index would skip row 0 in the first
  // case, compare 1003 only with button 3 and wrongly call it free.
  state_->hotkey_capture_index = 0;
  // In the second case 1012 is 1000 plus 4 and 8, buttons 2 and 3. Its only overlap is button 3 of
  // row 1, the row being captured, so it is free.
  const struct {
    int row;
    int32_t code;
    bool pad, free;
  } cases[] = {
      {1, 1003, true, false},  // buttons 0 and 1: row 0 holds button 1
      {1, 1012, true, true},   // buttons 2 and 3: only its own button 3
      {0, 2, true, true},      // its own button again
      {2, 1008, true, false},  // row 1's chord
      {1, 41, false, false},   // row 0's key
      {1, 42, false, true},    // its own key
  };
  for (const auto& c : cases) {
    state_->capture_row = c.row;
    state_->capture_pad = c.pad;
    state_->bind_message[0] = 0;
    EXPECT_EQ(mxu_input_conflict_pad(state_.get(), c.code, c.pad), c.free) << c.row << " " << c.code;
    EXPECT_STREQ(state_->bind_message, c.free ? "" : kConflict) << c.row << " " << c.code;
  }
}

TEST_F(Input, ResetKeysAndHotkeys) {
  auto defaults = std::make_unique<MxuLauncherSettings>();
  memset(defaults.get(), 0, sizeof *defaults);
  defaults->host_keys[1][0] = 30;
  defaults->host_pads[1][0] = 5;
  // The entries not given are 0, which means unbound.
  static const int32_t keys[8] = {41, 68};
  static const int32_t pads[8] = {11, 0};
  MxuLauncherDesc d{};
  d.console_name = "NINTENDO ENTERTAINMENT SYSTEM";
  d.host_bindings = 1;
  d.default_settings = defaults.get();
  d.shortcut_count = 2;
  d.shortcut_keys = keys;
  d.shortcut_pad = pads;
  init(d);
  MxuLauncherSettings& s = state_->settings;
  s.host_keys[0][0] = 30;  // player 1 holds the key player 2's defaults want
  // The defaults leave this control unbound, so a successful reset has to clear the 77.
  s.host_keys[1][2] = 77;
  // Differs from the player being reset, to show that a refused reset doesn't switch the page to
  // that player.
  state_->bind_player = 0;
  state_->capture_active = 1;
  // The snapshot is compared byte for byte after the refusal. All clashes must be found before the
  // first binding is written, or a refused reset would leave the player with half the defaults. An
  // armed capture ends all the same.
  auto saved = std::make_unique<MxuLauncherSettings>(s);
  mxu_input_reset_keys(state_.get(), 1);
  EXPECT_STREQ(state_->bind_message, kConflict);
  EXPECT_EQ(memcmp(&s, saved.get(), sizeof s), 0);  // nothing changed
  EXPECT_EQ(state_->bind_player, 0);
  EXPECT_EQ(state_->capture_active, 0);

  s.host_keys[0][0] = 31;
  mxu_input_reset_keys(state_.get(), 1);
  EXPECT_STREQ(state_->bind_message, "");
  EXPECT_EQ(s.host_keys[1][0], 30);
  EXPECT_EQ(s.host_keys[1][2], 0);
  EXPECT_EQ(s.host_pads[1][0], 5);

  // Not the default 41, so it shows whether the reset wrote anything. The clash lies with the
  // second shortcut, and still the first must keep its 1: the reset is all or nothing.
  s.shortcut_keys[0] = 1;
  s.host_keys[2][1] = 68;  // the second shortcut's default key
  mxu_input_reset_hotkeys(state_.get());
  EXPECT_STREQ(state_->bind_message, kConflict);
  EXPECT_EQ(s.shortcut_keys[0], 1);
  s.host_keys[2][1] = 0;
  mxu_input_reset_hotkeys(state_.get());
  EXPECT_STREQ(state_->bind_message, "");
  EXPECT_EQ(s.shortcut_keys[0], 41);
  EXPECT_EQ(s.shortcut_pads[0], 11);
}

TEST_F(Input, EveryButtonCaptureVisitsTheCaptureOrder) {
  MxuLauncherDesc d{};
  d.console_name = "PLAYSTATION";
  auto settings = std::make_unique<MxuLauncherSettings>();
  memset(settings.get(), 0, sizeof *settings);
  // Source 1 is the keyboard, so capture_pad must stay 0 through the whole round.
  settings->input_source[0] = 1;
  init(d, settings.get());
  mxu_input_capture_start(state_.get());
  std::vector<int32_t> rows;
  int steps = 0;
  // The limit of 30 lies above the 24 expected steps and ends the loop should capture_all never
  // clear; the count below would then fail instead of the test hanging.
  while (state_->capture_all && steps < 30) {
    EXPECT_EQ(state_->capture_active, 1);
    EXPECT_EQ(state_->capture_pad, 0);
    rows.push_back(state_->capture_row);
    mxu_input_capture_step(state_.get());
    steps++;
  }
  EXPECT_EQ(steps, 24);
  // The rows must come in the table's order, each once per entry, and not simply count upwards.
  EXPECT_EQ(rows, std::vector<int32_t>(g_mxu_psx_capture_order, g_mxu_psx_capture_order + 24));
  EXPECT_EQ(state_->capture_active, 0);
  EXPECT_EQ(state_->capture_step, 0);
  EXPECT_EQ(state_->capture_wait_release, 0);

  // A gamepad player with a pad waits for the release between controls.
  state_->settings.input_source[0] = 2;
  // Source 2 together with a pad id is what makes the capture listen to the pad.
  snprintf(state_->settings.pad_guid[0], 40, "0300");
  mxu_input_capture_start(state_.get());
  EXPECT_EQ(state_->capture_pad, 1);
  EXPECT_EQ(state_->capture_wait_release, 0);  // only with host bindings at the start
  mxu_input_capture_step(state_.get());
  EXPECT_EQ(state_->capture_wait_release, 1);
  EXPECT_EQ(state_->capture_row, 1);

  // Other consoles have no every-button capture.
  init(MxuLauncherDesc{});
  mxu_input_capture_start(state_.get());
  EXPECT_EQ(state_->capture_all, 0);
}

TEST_F(Input, PortsTable) {
  // PlayStation has 2 ports without a multitap, and with one up to max_ports, here 4. The Nintendo
  // 64 row gives 4 although max_ports is 0, while for the Super Nintendo a limit of 0 leaves no
  // port. A limit of 9 can't raise the count above the 2 players.
  struct Case {
    const char* console;
    int players, max_ports, multitap, want;
  } cases[] = {
      {"PLAYSTATION", 6, 4, 0, 2},  {"PLAYSTATION", 6, 4, 1, 4}, {"NINTENDO 64", 6, 0, 0, 4},
      {"SUPER NINTENDO", 2, 1, 0, 1}, {"SUPER NINTENDO", 2, 0, 0, 0}, {"PLAYSTATION", 2, 9, 0, 2},
  };
  for (const Case& c : cases) {
    MxuLauncherDesc d{};
    d.console_name = c.console;
    d.player_count = c.players;
    d.max_ports = c.max_ports;
    auto settings = std::make_unique<MxuLauncherSettings>();
    memset(settings.get(), 0, sizeof *settings);
    settings->multitap = c.multitap;
    init(d, settings.get());
    EXPECT_EQ(mxu_model_port_count(state_.get()), c.want) << c.console << " " << c.players;
  }
}

bool g_card_answer = false;
// Fills in the details even when it answers false, so a caller that ignores the answer would be
// caught by the unchanged flags below.
bool card_probe(const char*, MxuMemcardInfo* info) {
  info->formatted = 1;
  info->flags[0] = 1;
  info->flags[14] = 9;
  return g_card_answer;
}

int g_cart_calls = 0;
bool cart_probe(const char* first, const char* second, MxuCartInfo* info) {
  g_cart_calls++;
  // Joins both paths into the title, so the test can see which ones the model handed over; a null
  // second path shows as a dash.
  snprintf(info->title, sizeof info->title, "%s+%s", first, second ? second : "-");
  return true;
}

TEST_F(Input, MemoryCardAndCartridgeProbes) {
  MxuLauncherDesc d{};
  d.console_name = "PLAYSTATION";
  d.memcard_info_fn = card_probe;
  d.cart_info_fn = cart_probe;
  d.max_ports = 4;
  init(d);
  // A mark that no result of card_probe produces, so it shows whether the refused probe wrote the
  // flags.
  state_->memcard_flags[0] = 0x1234;
  g_card_answer = false;
  mxu_model_set_memcard_path(state_.get(), 0, "card0.mcd");
  EXPECT_EQ(state_->memcard_probed[0], 0);
  EXPECT_EQ(state_->memcard_flags[0], 0x1234);  // unchanged from before the probe
  g_card_answer = true;
  mxu_model_probe_memcards(state_.get(), 0);
  EXPECT_EQ(state_->memcard_probed[0], 1);
  EXPECT_EQ(state_->memcard_formatted[0], 1);
  // One bit for each block whose flag isn't 0: block 0 gives 0x0001 and block 14 gives 0x4000. The
  // 9 in block 14 counts as a single set bit; its value is not carried over.
  EXPECT_EQ(state_->memcard_flags[0], 0x4001);
  mxu_model_probe_memcards(state_.get(), 2);  // outside the slots: nothing

  // Set directly, without a probe, so the title below comes from the probe that setting the save
  // path starts. That probe needs both paths.
  snprintf(state_->settings.pak_cart_paths[1], 512, "cart.gb");
  mxu_model_set_cart_save_path(state_.get(), 1, "cart.sav");
  EXPECT_EQ(state_->cart_info_valid[1], 1);
  EXPECT_STREQ(state_->cart_info[1].title, "cart.gb+cart.sav");
  // Clears the call made for port 1, so the count speaks for port 3 alone.
  g_cart_calls = 0;
  mxu_model_set_cart_save_path(state_.get(), 3, "x");  // beyond the 2 psx ports
  EXPECT_EQ(g_cart_calls, 0);
}

TEST_F(Input, CopyFileKeepsTheOldTargetOnFailure) {
  std::vector<uint8_t> big(20000);
  for (size_t i = 0; i < big.size(); i++) big[i] = (uint8_t)(i * 31);
  write_bytes("save.srm", big);
  write_text("target.srm", "old save");
  ASSERT_TRUE(mxu_model_copy_file("save.srm", "target.srm"));
  EXPECT_EQ(read_bytes("target.srm"), big);
  // The copy is built under the target's name plus .tmp and must not leave that file behind.
  EXPECT_FALSE(exists("target.srm.tmp"));

  write_text("target.srm", "old save");
  // Writing to /dev/full fails for lack of space on Linux. With the link in place the temporary
  // file can be opened but not written, which is how a full disk looks to the copy. The old save
  // must survive, and the link must be gone afterwards.
  ASSERT_EQ(symlink("/dev/full", "target.srm.tmp"), 0);
  EXPECT_FALSE(mxu_model_copy_file("save.srm", "target.srm"));
  EXPECT_EQ(read_text("target.srm"), "old save");
  EXPECT_FALSE(exists("target.srm.tmp"));

  // The source is missing, so the copy has to fail without touching the target.
  EXPECT_FALSE(mxu_model_copy_file("missing.srm", "target.srm"));
  EXPECT_EQ(read_text("target.srm"), "old save");
}

TEST_F(Input, PadTypesAndDeviceLabels) {
  MxuLauncherDesc d{};
  d.console_name = "SEGA GENESIS";
  d.pad_type_select = 1;
  d.pad_type_toggle = 1;
  auto settings = std::make_unique<MxuLauncherSettings>();
  memset(settings.get(), 0, sizeof *settings);
  settings->pad_type[0] = 1;
  settings->pad_type[1] = 7;  // no such row: the first row's id
  init(d, settings.get());
  EXPECT_EQ(state_->settings.pad_type[1], 0);
  // Pad type 1 has 12 controls to bind and type 0 has 8, so the count depends on the player's pad
  // and not on the console alone.
  EXPECT_EQ(mxu_input_bindable_count(state_.get(), 0), 12);
  EXPECT_EQ(mxu_input_bindable_count(state_.get(), 1), 8);
  EXPECT_EQ(mxu_input_bindable_count(state_.get(), 5), 8);  // clamped to player 2

  d.console_name = "PLAYSTATION";
  d.opt_mouse = 1;
  settings->input_source[1] = 1;
  settings->mouse_sensitivity = 0.1f;
  // The descriptor and settings are reused with changes, and they take effect only because init
  // runs again.
  init(d, settings.get());
  EXPECT_EQ(state_->settings.pad_type[1], 2);  // keyboard: digital
  state_->settings.input_source[1] = 2;
  // With a gamepad as the source the type may change again, so the toggle moves the 2 left by the
  // keyboard on to 1.
  mxu_input_toggle_player_device(state_.get(), 1);
  EXPECT_EQ(state_->settings.pad_type[1], 1);

  MxuLauncherState& s = *state_;
  s.settings.input_source[0] = 1;
  s.settings.mouse_enabled = 1;
  EXPECT_STREQ(mxu_input_device_label(&s, 0), "Keyboard + Mouse");
  s.settings.mouse_enabled = 0;
  EXPECT_STREQ(mxu_input_device_label(&s, 0), "Keyboard");
  s.settings.input_source[2] = 2;
  EXPECT_STREQ(mxu_input_device_label(&s, 2), "Gamepad");
  snprintf(s.settings.pad_guid[2], 40, "03000000de28");
  EXPECT_STREQ(mxu_input_device_label(&s, 2), "03000000de28");
  // A pad name that only says "Gamepad" tells no more than the default label, so the id still
  // wins. A real name, as below, comes before the id.
  snprintf(s.pad_names[2], 64, "Gamepad");
  EXPECT_STREQ(mxu_input_device_label(&s, 2), "03000000de28");
  snprintf(s.pad_names[2], 64, "Arcade Stick");
  EXPECT_STREQ(mxu_input_device_label(&s, 2), "Arcade Stick");
  s.settings.input_source[3] = 9;
  EXPECT_STREQ(mxu_input_device_label(&s, 3), "Gamepad");
  // A negative player is taken as the first, whose source is the keyboard. Beyond the last player
  // there is no such clamping, and the label is "None".
  EXPECT_STREQ(mxu_input_device_label(&s, -4), "Keyboard");
  EXPECT_STREQ(mxu_input_device_label(&s, 4), "None");
}

TEST(InputPadCodes, Buttons) {
  // Code n gives bit n - 1, so 1 to 32 fill the 32-bit mask exactly. Codes above 1000 carry the
  // mask itself. 33, 1000 and negative codes name no button and give 0, so they can't clash with
  // anything.
  EXPECT_EQ(mxu_input_pad_buttons(1), 1u);
  EXPECT_EQ(mxu_input_pad_buttons(32), 0x80000000u);
  EXPECT_EQ(mxu_input_pad_buttons(1003), 3u);
  EXPECT_EQ(mxu_input_pad_buttons(33), 0u);
  EXPECT_EQ(mxu_input_pad_buttons(1000), 0u);
  EXPECT_EQ(mxu_input_pad_buttons(-2), 0u);
}

}  // namespace

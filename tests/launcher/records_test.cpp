// The launcher records: layouts, the settings block copy, the eleven console
// rows and the console lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "launcher/mods/mxu_mods_service.h"
#include "launcher/mxu_model.h"

// Offsets are written as multiples of the pointer size, so a field added, dropped or moved ahead
// of a named member shifts it and fails here. With 8-byte pointers package_ext, at word 22, must
// sit at byte 176.
TEST(LauncherRecords, LayoutsHoldTheirContracts) {
  // The next test clears, copies and compares the settings as raw bytes, which is well defined
  // only for a trivially copyable type.
  static_assert(std::is_trivially_copyable_v<MxuLauncherSettings>);
  static_assert(std::is_standard_layout_v<MxuLauncherSettings>);
  EXPECT_EQ(sizeof(MxuLaunchRecord), 248u);
  EXPECT_EQ(sizeof(MxuNetService), sizeof(void*) * 125);
  EXPECT_EQ(offsetof(MxuNetService, get_lobby_url), sizeof(void*));
  EXPECT_EQ(offsetof(MxuNetService, get_launch_record), sizeof(void*) * 27);
  EXPECT_EQ(offsetof(MxuNetService, first_spectator_seat), sizeof(void*) * 76);
  EXPECT_EQ(offsetof(MxuModsService, package_ext), sizeof(void*) * 22);
  // Two flags 4 bytes apart fit in one 8-byte word, which puts poll_prepare at word 32, byte 256.
  EXPECT_EQ(offsetof(MxuModsService, async_prepare), offsetof(MxuModsService, feature_flag) + 4);
  EXPECT_EQ(offsetof(MxuModsService, poll_prepare), sizeof(void*) * 32);  // the two flags share a word
  // The enumerators are held to plain numbers, so a new one inserted ahead of them cannot renumber
  // them unnoticed.
  EXPECT_EQ(MXU_VERDICT_UNREADABLE, 6);
  EXPECT_EQ(MXU_PAGE_SIGN_IN, 9);
  EXPECT_EQ(MXU_ACTION_RELAUNCH, 3);
}

TEST(LauncherRecords, WholeSettingsCopyKeepsEveryText) {
  auto a = std::make_unique<MxuLauncherSettings>();
  // Padding and the bytes behind each text's terminator take part in the memcmp below, so they
  // need a known value first.
  memset(a.get(), 0, sizeof *a);
  snprintf(a->bios_path, sizeof a->bios_path, "/bios/scph.bin");
  // Elements well into the arrays are filled, so a copy that took just the first entries would be
  // caught.
  snprintf(a->pak_save_paths[3], sizeof a->pak_save_paths[3], "/saves/pak4.sav");
  snprintf(a->pad_guid[7], sizeof a->pad_guid[7], "030000005e040000");
  snprintf(a->patched_crc32, sizeof a->patched_crc32, "deadbeef");
  a->launch_record.session = 0x12345678;
  a->host_keys[7][23] = 99;
  a->arcade_background_color = 0x123456;
  // make_unique value-initialises, so b starts zeroed and any text found in it later came from the
  // assignment.
  auto b = std::make_unique<MxuLauncherSettings>();
  *b = *a;
  // Compares the whole block, including fields this test never names; the text checks after it
  // only make a failure easier to read.
  EXPECT_EQ(memcmp(a.get(), b.get(), sizeof *a), 0);
  EXPECT_STREQ(b->pak_save_paths[3], "/saves/pak4.sav");
  EXPECT_STREQ(b->pad_guid[7], "030000005e040000");
}

namespace {

// Expected values for one console, filled by position, so the column order must match kRows. The
// last int columns are lengths: pad_types and screens are compared with counts in the descriptor,
// dashboard and settings with null-terminated lists. A null binds or renderer0 must be null in the
// descriptor too, while a null first_pattern skips that check.
struct ConsoleRow {
  const char* id;
  const char* display;
  const char* media;
  const char* binds;
  int controls, max_players, has_pad_types, slots, pad_binds, disc, hotkeys;
  int save_kind, save_slots, unlimited, genesis, sample_rate;
  int patterns;
  const char* first_pattern;
  int pad_types, screens, dashboard, settings;
  const char* renderer0;
};

// The eleven rows as the launcher must describe them.
const ConsoleRow kRows[] = {
    {"psx", "PLAYSTATION", "Disc", "psx", 24, 8, 1, 2, 0, 1, 0x2C391, 2, 2, 0, 0, 0, 5, "*.cue", 0,
     0, 3, 5, nullptr},
    {"snes", "SUPER NINTENDO", "ROM", nullptr, 12, 2, 0, 1, 1, 0, 0xC7FF, 1, 1, 0, 0, 0, 4,
     "*.sfc", 0, 0, 2, 3, nullptr},
    {"n64", "NINTENDO 64", "ROM", "n64", 18, 4, 0, 1, 1, 0, 0, 1, 1, 1, 0, 0, 3, "*.z64", 0, 0, 3,
     2, nullptr},
    {"genesis", "SEGA GENESIS", "ROM", "genesis", 12, 4, 1, 1, 1, 0, 0, 1, 1, 0, 1, 0, 4, "*.bin",
     2, 0, 2, 2, nullptr},
    {"gba", "GAME BOY ADVANCE", "ROM", "gba", 10, 1, 0, 0, 0, 0, 0x3F5, 1, 1, 0, 0, 0, 3, "*.gba",
     0, 5, 2, 5, nullptr},
    {"gb", "GAME BOY", "ROM", "gb", 8, 1, 0, 2, 0, 0, 0, 1, 1, 0, 0, 0, 3, "*.gb", 0, 7, 2, 3,
     nullptr},
    {"gbc", "GAME BOY COLOR", "ROM", "gbc", 8, 1, 0, 2, 0, 0, 0, 1, 1, 0, 0, 0, 3, "*.gb", 0, 7, 2,
     3, nullptr},
    {"nes", "NINTENDO ENTERTAINMENT SYSTEM", "ROM", "nes", 8, 4, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1,
     "*.nes", 0, 0, 2, 3, "Accelerated"},
    {"nds", "NINTENDO DS", "ROM", "nds", 12, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, "*.nds", 0, 0, 3,
     3, nullptr},
    {"smsgg", "MASTER SYSTEM", "ROM", nullptr, 12, 2, 0, 0, 0, 0, 0x7FF, 0, 0, 0, 0, 0, 0, nullptr,
     0, 0, 2, 3, nullptr},
    {"vb", "VIRTUAL BOY", "ROM", nullptr, 12, 2, 0, 0, 0, 0, 0x7FF, 0, 0, 0, 0, 0, 0, nullptr, 0,
     0, 2, 3, nullptr},
};

// Counts entries up to the terminating null, which is not included. The list pointer itself must
// not be null.
int list_length(const char* const* list) {
  int n = 0;
  while (list[n]) n++;
  return n;
}

// Building a std::string from a null pointer is undefined, so null becomes a visible word. Two
// nulls then compare equal, and null differs from an empty text.
std::string text(const char* s) { return s ? s : "(null)"; }

}  // namespace

// The same index reads g_mxu_consoles and kRows, so this also fixes the order of the console
// table.
TEST(LauncherRecords, ElevenConsoleRows) {
  // Stops the test on another count, since the loop would otherwise read past the eleven entries
  // of kRows.
  ASSERT_EQ((int)MXU_CONSOLE_COUNT, 11);
  for (int i = 0; i < MXU_CONSOLE_COUNT; i++) {
    const MxuConsoleDesc& c = g_mxu_consoles[i];
    const ConsoleRow& r = kRows[i];
    SCOPED_TRACE(r.id);
    EXPECT_STREQ(c.id, r.id);
    EXPECT_STREQ(c.display_name, r.display);
    EXPECT_STREQ(c.media_noun, r.media);
    EXPECT_EQ(text(c.binds_id), text(r.binds));
    EXPECT_EQ(c.control_count, r.controls);
    // A control's code equals its position: psx has 24 controls, coded 0 to 23.
    for (int k = 0; k < c.control_count; k++) EXPECT_EQ(c.controls[k].code, k);
    EXPECT_EQ(c.max_players, r.max_players);
    EXPECT_EQ(c.has_pad_types, r.has_pad_types);
    EXPECT_EQ(c.binding_slots, r.slots);
    EXPECT_EQ(c.pad_binds, r.pad_binds);
    EXPECT_EQ(c.is_disc, r.disc);
    EXPECT_EQ(c.hotkey_mask, r.hotkeys);
    EXPECT_EQ(c.save_kind, r.save_kind);
    EXPECT_EQ(c.save_slots, r.save_slots);
    EXPECT_EQ(c.ports_unlimited, r.unlimited);
    EXPECT_EQ(c.has_genesis_opt, r.genesis);
    EXPECT_EQ(c.sample_rate_row, r.sample_rate);
    EXPECT_EQ(c.file_pattern_count, r.patterns);
    // The smsgg and vb rows expect no patterns, so there is no first entry to read.
    if (r.first_pattern) {
      EXPECT_STREQ(c.file_patterns[0], r.first_pattern);
    }
    EXPECT_EQ(c.pad_type_count, r.pad_types);
    EXPECT_EQ(c.screen_model_count, r.screens);
    EXPECT_EQ(list_length(c.dashboard_panels), r.dashboard);
    EXPECT_EQ(list_length(c.settings_panels), r.settings);
    // An ASSERT, because the next line compares entry 0 and the list must hold exactly that one
    // panel.
    ASSERT_EQ(list_length(c.controller_panels), 1);
    EXPECT_STREQ(c.controller_panels[0], "controller_config");
    // renderer_names may be null as a whole; only the nes row expects a list.
    EXPECT_EQ(text(c.renderer_names ? c.renderer_names[0] : nullptr), text(r.renderer0));
    EXPECT_EQ(c.memcard_ready_fn, nullptr);
    EXPECT_EQ(c.disc_serial_fn, nullptr);
  }
  // Samples of data the rows leave out. The Genesis row's 12 controls are those of pad type 1;
  // type 0 has 8 of them.
  const MxuConsoleDesc& genesis = g_mxu_consoles[MXU_CONSOLE_GENESIS];
  EXPECT_STREQ(genesis.pad_types[1].label, "6-Button");
  EXPECT_EQ(genesis.pad_types[0].control_count, 8);
  EXPECT_EQ(genesis.pad_types[1].control_count, 12);
  EXPECT_EQ(g_mxu_consoles[MXU_CONSOLE_N64].control_order[4], 0);
  EXPECT_EQ(g_mxu_consoles[MXU_CONSOLE_N64].grid_rows, 6);
  EXPECT_STREQ(g_mxu_consoles[MXU_CONSOLE_N64].wordmark_picture, "wordmark_n64.tga");
  EXPECT_STREQ(g_mxu_consoles[MXU_CONSOLE_PSX].controls[23].name, "R-Stick Right");
  EXPECT_STREQ(g_mxu_consoles[MXU_CONSOLE_NES].renderer_names[1], "Software");
  EXPECT_STREQ(g_mxu_consoles[MXU_CONSOLE_GB].screen_models[6], "Super Game Boy (No Border)");
}

// Matching ignores case, and names that contain one another must stay apart: "GAME BOY COLOR" may
// not end as "GAME BOY", nor "NINTENDO DS" as the bare "NINTENDO", which means the NES. An
// unknown, empty or null name falls back by opt_renderer: 1 gives PSX, 0 gives SNES.
TEST(LauncherRecords, FindConsole) {
  struct Case {
    const char* name;
    int opt_renderer;
    MxuConsoleIndex want;
  } cases[] = {
      {"PLAYSTATION", 0, MXU_CONSOLE_PSX},
      {"super nintendo", 0, MXU_CONSOLE_SNES},
      {"Nintendo 64", 0, MXU_CONSOLE_N64},
      {"SEGA GENESIS", 0, MXU_CONSOLE_GENESIS},
      {"genesis", 0, MXU_CONSOLE_GENESIS},
      {"GAME BOY ADVANCE", 0, MXU_CONSOLE_GBA},
      {"NINTENDO ENTERTAINMENT SYSTEM", 0, MXU_CONSOLE_NES},
      {"NINTENDO", 0, MXU_CONSOLE_NES},
      {"Famicom", 0, MXU_CONSOLE_NES},
      {"famicom disk system", 0, MXU_CONSOLE_NES},
      {"GAME BOY COLOR", 0, MXU_CONSOLE_GBC},
      {"GAME BOY", 0, MXU_CONSOLE_GB},
      {"NINTENDO DS", 0, MXU_CONSOLE_NDS},
      {"MASTER SYSTEM", 0, MXU_CONSOLE_SMSGG},
      {"VIRTUAL BOY", 0, MXU_CONSOLE_VB},
      {"ATARI LYNX", 1, MXU_CONSOLE_PSX},
      {"ATARI LYNX", 0, MXU_CONSOLE_SNES},
      {nullptr, 1, MXU_CONSOLE_PSX},
      {"", 0, MXU_CONSOLE_SNES},
  };
  for (const Case& c : cases) {
    MxuLauncherDesc d{};
    d.console_name = c.name;
    d.opt_renderer = c.opt_renderer;
    // Compares addresses: the lookup must return the table's own row, not a copy.
    EXPECT_EQ(mxu_model_find_console(&d), &g_mxu_consoles[c.want]) << text(c.name);
  }
  // No descriptor at all ends like an unknown name with opt_renderer 0.
  EXPECT_EQ(mxu_model_find_console(nullptr), &g_mxu_consoles[MXU_CONSOLE_SNES]);
}

// Player colours: the option callbacks as the host's menu calls them, the
// stored set's reader, and config.ini through the host's own writer and
// reader with the game descriptor in place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/arcade_color.h"
#include "game/arcade_hooks.h"
#include "host/cyc_config.h"
#include "host/cyc_game.h"
#include "tests/support/process.h"

namespace {

// Finds the menu row to hand to a callback. The game's table is searched first; an id that has no
// row there gets an entry in extra with its other fields zero. Entries last for the whole run and
// keep the id pointer itself, so pass string literals.
const CycMenuSetting* row(const char* id) {
  static CycMenuSetting extra[4];
  for (const CycMenuSetting& r : g_arcade_color_rows)
    if (strcmp(r.id, id) == 0) return &r;
  // The single colours have no row of their own; the host's colour editor
  // names them.
  for (CycMenuSetting& r : extra) {
    // A null id marks a free entry and is tested first, as strcmp cannot take null. Entries fill
    // from the front, so a stored id is met before a free entry.
    if (!r.id || strcmp(r.id, id) == 0) {
      r.id = id;
      return &r;
    }
  }
  return nullptr;
}

// Starts each test from the defaults, since the callbacks work on globals that would carry over.
// The helpers are static so that the captureless lambdas in the Callbacks table can call them.
class Colors : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override {
    reset();
    g_cyc_host_game_desc = nullptr;
  }
  static void reset() {
    g_arcade_colors = k_arcade_default_colors;
    g_arcade_colors_enabled = 0;
    g_arcade_color_slot = 0;
    memset(g_arcade_presets, 0, sizeof g_arcade_presets);
    // One bit per slot, bit 0 for menu slot 1.
    g_arcade_presets_filled = 0;
    memset(&g_arcade_player_mask, 0, sizeof g_arcade_player_mask);
  }
  static int set_int(const char* id, int v) { return arcade_color_set_int(nullptr, row(id), v); }
  static int get_int(const char* id, int* v) { return arcade_color_get_int(nullptr, row(id), v); }
  static int set_text(const char* id, const char* t) { return arcade_color_set_text(nullptr, row(id), t); }
  static int action(const char* id) { return arcade_color_run_action(nullptr, row(id)); }
};

TEST_F(Colors, RowsAndTable) {
  const char* ids[] = {"arcade.color.enabled", "arcade.color.bexil", "arcade.color.slot",
                       "arcade.color.store", "arcade.color.load", "arcade.color.reset"};
  // The loop below runs to the table's own count, so a new row needs an entry in both arrays.
  const u32 kinds[] = {0, 6, 1, 3, 3, 3};
  for (size_t i = 0; i < k_arcade_color_row_count; i++) {
    EXPECT_STREQ(g_arcade_color_rows[i].id, ids[i]);
    EXPECT_STREQ(g_arcade_color_rows[i].section, "Colores");
    EXPECT_EQ(g_arcade_color_rows[i].help, nullptr);
    EXPECT_EQ(g_arcade_color_rows[i].kind, kinds[i]);
  }
  EXPECT_EQ(g_arcade_color_rows[2].min, 1);
  EXPECT_EQ(g_arcade_color_rows[2].max, 8);
  const CycGameDesc& d = g_arcade_game_desc;
  EXPECT_EQ(d.menu_rows, g_arcade_color_rows);
  EXPECT_EQ(d.menu_row_count, 6u);
  EXPECT_EQ(d.menu_ops, &g_arcade_color_ops);
  EXPECT_EQ(d.config_read, arcade_color_config_load);
  EXPECT_EQ(d.config_write, arcade_color_config_save);
  const CycGameOptionOps& o = g_arcade_color_ops;
  EXPECT_EQ(o.user_data, nullptr);
  EXPECT_EQ(o.is_available, nullptr);
  EXPECT_EQ(o.on_saved, nullptr);
  EXPECT_EQ(o.on_open_close, nullptr);
  EXPECT_EQ(o.get_preview, arcade_color_get_preview);
  EXPECT_EQ(arcade_color_index("arcade.color.m1"), 0);
  EXPECT_EQ(arcade_color_index("arcade.color.m3"), 2);
  EXPECT_EQ(arcade_color_index("arcade.color.m4"), -1);
  EXPECT_EQ(arcade_color_index("arcade.color.M1"), -1);
}

TEST_F(Colors, Callbacks) {
  // A result of 1 means accepted and 0 refused; the last three fields are the state expected
  // afterwards. A refusal must change nothing: 0x1000000 is one above the largest 24-bit colour,
  // so c1 stays 0x2403D0.
  struct Case {
    const char* what;
    int (*call)();
    int result;
    u32 c1, enabled;
    int slot;
  };
  const u32 d1 = 0x2403D0;
  // Menu slot 8 is stored as 7, while 0 and 9 are refused. Text takes six hex digits in either
  // case after at most one #: 00ff10 passes, ##ABCDEF does not.
  const Case cases[] = {
      {"int colour", [] { return set_int("arcade.color.m1", 0xFFFFFF); }, 1, 0xFFFFFF, 0, 0},
      {"int colour too big", [] { return set_int("arcade.color.m1", 0x1000000); }, 0, d1, 0, 0},
      {"int colour negative", [] { return set_int("arcade.color.m1", -1); }, 0, d1, 0, 0},
      {"enabled 1", [] { return set_int("arcade.color.enabled", 1); }, 1, d1, 1, 0},
      {"enabled 2", [] { return set_int("arcade.color.enabled", 2); }, 0, d1, 0, 0},
      {"slot 8", [] { return set_int("arcade.color.slot", 8); }, 1, d1, 0, 7},
      {"slot 0", [] { return set_int("arcade.color.slot", 0); }, 0, d1, 0, 0},
      {"slot 9", [] { return set_int("arcade.color.slot", 9); }, 0, d1, 0, 0},
      {"int other row", [] { return set_int("arcade.color.bexil", 1); }, 0, d1, 0, 0},
      {"text mixed case", [] { return set_text("arcade.color.m1", "#aBcDeF"); }, 1, 0xABCDEF, 0, 0},
      {"text no hash", [] { return set_text("arcade.color.m1", "00ff10"); }, 1, 0x00FF10, 0, 0},
      {"text five digits", [] { return set_text("arcade.color.m1", "#ABCDE"); }, 0, d1, 0, 0},
      {"text seven digits", [] { return set_text("arcade.color.m1", "#ABCDEF0"); }, 0, d1, 0, 0},
      {"text two hashes", [] { return set_text("arcade.color.m1", "##ABCDEF"); }, 0, d1, 0, 0},
      {"text not hex", [] { return set_text("arcade.color.m1", "#ABCDEG"); }, 0, d1, 0, 0},
      {"text on the set", [] { return set_text("arcade.color.bexil", "#ABCDEF"); }, 0, d1, 0, 0},
      {"load empty slot", [] { return action("arcade.color.load"); }, 0, d1, 0, 0},
      {"store keeps switch", [] { return action("arcade.color.store"); }, 1, d1, 0, 0},
      {"unknown action", [] { return action("arcade.color.m1"); }, 0, d1, 0, 0},
  };
  for (const Case& c : cases) {
    // SetUp runs once for the whole test, so without this the accepted 0xFFFFFF would still be
    // there when the next case expects the default.
    reset();
    EXPECT_EQ(c.call(), c.result) << c.what;
    EXPECT_EQ(g_arcade_colors.c[0], c.c1) << c.what;
    EXPECT_EQ(g_arcade_colors_enabled, c.enabled) << c.what;
    EXPECT_EQ(g_arcade_color_slot, c.slot) << c.what;
  }
}

TEST_F(Colors, PresetsLoadSwitchOnAndSurviveReset) {
  ASSERT_EQ(set_int("arcade.color.slot", 3), 1);
  ASSERT_EQ(set_int("arcade.color.m2", 0x123456), 1);
  EXPECT_EQ(g_arcade_colors_enabled, 0u) << "setting a colour does not switch them on";
  ASSERT_EQ(action("arcade.color.store"), 1);
  // Menu slot 3 is index 2, so storing sets bit 2, the value 4.
  EXPECT_EQ(g_arcade_presets_filled, 1u << 2);
  EXPECT_EQ(g_arcade_colors_enabled, 0u);
  // Reset restores the default colours but keeps the presets and the chosen slot. The load below
  // therefore finds 0x123456 in slot 3 and, unlike setting or storing, turns the switch on.
  ASSERT_EQ(action("arcade.color.reset"), 1);
  EXPECT_EQ(g_arcade_colors.c[1], 0xFFCCABu);
  EXPECT_EQ(g_arcade_colors_enabled, 0u);
  ASSERT_EQ(action("arcade.color.load"), 1);
  EXPECT_EQ(g_arcade_colors.c[1], 0x123456u);
  EXPECT_EQ(g_arcade_colors_enabled, 1u);
  int v = 0;
  ASSERT_EQ(get_int("arcade.color.slot", &v), 1);
  EXPECT_EQ(v, 3);
  ASSERT_EQ(get_int("arcade.color.m2", &v), 1);
  EXPECT_EQ(v, 0x123456);
  EXPECT_EQ(get_int("arcade.color.store", &v), 0);

  char buf[8];
  EXPECT_EQ(arcade_color_get_text(nullptr, row("arcade.color.m2"), buf, 7), 0) << "7 bytes are too few";
  ASSERT_EQ(arcade_color_get_text(nullptr, row("arcade.color.m2"), buf, 8), 1);
  EXPECT_STREQ(buf, "#123456");

  // One value above 0xFFFFFF refuses the whole set. With that value replaced, the call is still
  // refused on a single colour's row, since three colours at once belong to the row of the set.
  u32 set[3] = {1, 2, 0x1000000};
  EXPECT_EQ(arcade_color_set_colors(nullptr, row("arcade.color.bexil"), set), 0);
  set[2] = 3;
  EXPECT_EQ(arcade_color_set_colors(nullptr, row("arcade.color.m1"), set), 0);
  ASSERT_EQ(arcade_color_set_colors(nullptr, row("arcade.color.bexil"), set), 1);
  u32 got[3] = {};
  EXPECT_EQ(arcade_color_get_colors(nullptr, row("arcade.color.m1"), got), 0);
  ASSERT_EQ(arcade_color_get_colors(nullptr, row("arcade.color.bexil"), got), 1);
  EXPECT_EQ(got[0], 1u);
  EXPECT_EQ(got[2], 3u);
}

TEST_F(Colors, PreviewNeedsACapturedMask) {
  ArcadeColorPreview p;
  memset(&p, 0, sizeof p);
  // After reset the mask has no size, so there is nothing to show.
  EXPECT_EQ(arcade_color_get_preview(nullptr, row("arcade.color.bexil"), &p), 0);
  g_arcade_player_mask.width = 8;
  g_arcade_player_mask.height = 9;
  g_arcade_player_mask.pixels[5] = 3;
  // With a mask the row still decides: the slot row has no preview, a colour's row has one.
  EXPECT_EQ(arcade_color_get_preview(nullptr, row("arcade.color.slot"), &p), 0);
  ASSERT_EQ(arcade_color_get_preview(nullptr, row("arcade.color.m3"), &p), 1);
  EXPECT_EQ(p.width, 8);
  EXPECT_EQ(p.height, 9);
  EXPECT_EQ(p.pixels[5], 3);
  // Full alpha is added to the stored colour, and selected is the colour's index, 2 for m3; the
  // row of the set gives 0.
  EXPECT_EQ(p.colours[0], 0xFF2403D0u);
  EXPECT_EQ(p.selected, 2u);
  ASSERT_EQ(arcade_color_get_preview(nullptr, row("arcade.color.bexil"), &p), 1);
  EXPECT_EQ(p.selected, 0u);
}

TEST_F(Colors, StoredSetReader) {
  // A # in place of a digit keeps its group six characters long, so a check of the length alone
  // would let it through.
  const std::pair<const char*, bool> cases[] = {
      {"2403D0,FFCCAB,C63500", true},  {"2403d0,ffccab,c63500", true},  {"#403D0,FFCCAB,C63500", false},
      {"2403D0,#FCCAB,C63500", false}, {"2403D0,FFCCAB,#63500", false}, {"2403D0,FFCCAB,C63500,", false},
      {"2403D0;FFCCAB,C63500", false}, {"2403D0,FFCCAB,C6350G", false}, {"", false},
  };
  for (const auto& c : cases) {
    // No case contains the value 7, so finding it after a refusal shows that the first colour was
    // not stored before an error in a later group was met.
    ArcadeColorSet s = {{7, 7, 7}};
    EXPECT_EQ(arcade_color_parse_set(c.first, &s), c.second) << c.first;
    if (c.second) {
      EXPECT_EQ(s.c[0], 0x2403D0u) << c.first;
      EXPECT_EQ(s.c[2], 0xC63500u) << c.first;
    } else {
      EXPECT_EQ(s.c[0], 7u) << "untouched: " << c.first;
    }
  }
}

TEST_F(Colors, ConfigRoundTripThroughTheHost) {
  // The game's part of config.ini goes through this descriptor, so it must be in place before the
  // save.
  g_cyc_host_game_desc = &g_arcade_game_desc;
  const std::string dir = cyctest::make_temp_dir("arcade_colors");
  const std::string path = dir + "/config.ini";
  CycSettings s;
  cyc_config_defaults(&s);
  g_arcade_colors = {{0x0A0B0C, 0xFFFFFF, 0x000001}};
  g_arcade_colors_enabled = 1;
  g_arcade_color_slot = 4;
  g_arcade_presets[1] = {{0x111111, 0x222222, 0x333333}};
  g_arcade_presets[7] = {{0xABCDEF, 0x000000, 0x123456}};
  g_arcade_presets_filled = (1u << 1) | (1u << 7);
  ASSERT_TRUE(cyc_config_save_to(&s, path.c_str(), &g_cyc_config_hooks));
  const std::string text = cyctest::read_text(path);
  // Slot index 4 is written as 5, and presets 1 and 7 as ColorsPreset2 and ColorsPreset8. The text
  // is searched for as one block, so a line for an empty preset between them would fail the test.
  const std::string lines =
      "[Game]\nViewMode = 0\nColorsEnabled = 1\nColorsSlot = 5\nColorsActive = 0A0B0C,FFFFFF,000001\n"
      "ColorsPreset2 = 111111,222222,333333\nColorsPreset8 = ABCDEF,000000,123456\n";
  EXPECT_NE(text.find(lines), std::string::npos) << text;

  // Clears the globals, so that the values checked next must come from the file.
  reset();
  CycSettings back;
  cyc_config_defaults(&back);
  ASSERT_TRUE(cyc_config_load(&back, path.c_str(), nullptr, &g_cyc_config_hooks));
  EXPECT_EQ(g_arcade_colors.c[0], 0x0A0B0Cu);
  EXPECT_EQ(g_arcade_colors.c[2], 0x000001u);
  EXPECT_EQ(g_arcade_colors_enabled, 1u);
  EXPECT_EQ(g_arcade_color_slot, 4);
  EXPECT_EQ(g_arcade_presets_filled, (1u << 1) | (1u << 7));
  EXPECT_EQ(g_arcade_presets[7].c[0], 0xABCDEFu);
  EXPECT_EQ(g_arcade_presets[1].c[2], 0x333333u);

  // Bad lines keep what was there.
  ASSERT_TRUE(cyctest::write_file(path,
                                  "[Game]\nViewMode = 1\nColorsEnabled = 2\nColorsSlot = 9\nColorsSlot = 10\n"
                                  "ColorsActive = #A0B0C,FFFFFF,000001\nColorsPreset0 = 010101,010101,010101\n"
                                  "ColorsPreset9 = 010101,010101,010101\nColorsPreset3 = 01010,010101,0101010\n"
                                  "colorsenabled = 0\nColorsPreset12 = 010101,010101,010101\n"));
  // Loading succeeds in spite of the refused lines, and ViewMode turning 1 shows that the file was
  // read. The switch stays on because colorsenabled differs in case from the real key.
  // ColorsPreset3 has groups of 5, 6 and 7 digits, the same total as a good line, and
  // ColorsPreset12 must not count as preset 1.
  ASSERT_TRUE(cyc_config_load(&back, path.c_str(), nullptr, &g_cyc_config_hooks));
  EXPECT_EQ(back.ViewMode, 1);
  EXPECT_EQ(g_arcade_colors_enabled, 1u);
  EXPECT_EQ(g_arcade_color_slot, 4);
  EXPECT_EQ(g_arcade_colors.c[0], 0x0A0B0Cu);
  EXPECT_EQ(g_arcade_presets_filled, (1u << 1) | (1u << 7));
}

}  // namespace

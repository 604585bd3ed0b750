// The runtime menu's table: golden page trees, dynamic texts, the toggle, the row limit.
#include <gtest/gtest.h>

#include "tests/host/menu/ui_fixture.h"

using namespace uitest;

namespace {

// The arguments for build() and what must come out of it: rows is the expected row_count, tree the
// exact dump() text. A nonzero sides also selects the disk system platform string.
struct TreeCase {
  const char* name;
  u32 sides;
  bool zapper;
  u64 rows;
  const char* tree;
};

// The included rows must keep the field order of TreeCase, which is also the order the fprintf in
// GoldenTrees writes.
const TreeCase k_trees[] = {
#include "tests/host/menu/golden_trees.inc"
};

TEST(MenuTable, GoldenTrees) {
  for (const TreeCase& c : k_trees) {
    SCOPED_TRACE(c.name);
    CycMenu* m = build(c.sides, c.zapper);
    ASSERT_NE(m, nullptr);
    // This has to follow build(), which resets g_settings to the defaults; the tree is walked
    // later, by dump().
    g_settings.VisualFilter = 1;  // the intensity row is listed only with a filter that has one
    EXPECT_EQ(m->section_count, 1u);
    EXPECT_EQ(m->row_count, c.rows);
    EXPECT_STREQ(m->title, "BEXIL TWINS 1983 - PAUSA");
    EXPECT_STREQ(m->platform, c.sides ? "FAMICOM DISK SYSTEM" : "NES");
    EXPECT_EQ(m->style_bits, 2u);
    EXPECT_EQ(m->option_bits, 1u);
    // CYC_PRINT_TREES=file appends the trees as golden_trees.inc rows (to review and paste).
    if (const char* out = getenv("CYC_PRINT_TREES")) {
      if (FILE* f = fopen(out, "a")) {
        // The raw string keeps the dump's quotes and newlines unescaped, so a printed row can be
        // pasted as it stands.
        fprintf(f, "{\"%s\", %u, %s, %llu, R\"tree(%s)tree\"},\n", c.name, c.sides, c.zapper ? "true" : "false",
                (unsigned long long)m->row_count, dump(m).c_str());
        fclose(f);
      }
    }
    EXPECT_EQ(dump(m), c.tree);
    teardown();
  }
}

TEST(MenuTable, ViewModeRowWhenTheGameOffersModes) {
  // Static, so that the captureless lambda below can write it and still convert to a plain
  // function pointer.
  static int mode = 0;
  // Bit value 2 offers mode 1 and bit value 4 offers mode 2, while mode 0 has no bit in these
  // cases. With bits 4 the listed values therefore jump from 0 to 2.
  const struct {
    u32 bits;
    bool setter;
    const char* choices;  // "" no row
  } cases[] = {{0, true, ""},
               {6, false, ""},
               {6, true, "Nativo=0 16:9 fijo=1 Adaptativo=2"},
               {4, true, "Nativo=0 Adaptativo=2"}};
  CycGameDesc saved = g_game;
  for (const auto& c : cases) {
    g_game.view_modes = c.bits;
    g_game.set_view_mode = c.setter ? +[](void*, int m) { mode = m; } : nullptr;
    CycMenu* m = build(0);
    std::string got;
    for (u64 i = 0; i < m->row_count; i++) {
      const CycMenuSetting& r = m->rows[i];
      // If the row is missing, got stays empty, which is what the cases with "" expect.
      if (strcmp(r.id, "display.view_mode") != 0) continue;
      EXPECT_STREQ(m->rows[i - 1].id, "graphics.integer_scale");
      EXPECT_STREQ(r.label, "Modo de vista");
      EXPECT_EQ(r.max, 2);
      for (u64 k = 0; k < r.choice_count; k++)
        got += std::string(k ? " " : "") + r.choice_labels[k] + "=" + std::to_string(r.choice_values[k]);
      // Only an offered mode is taken.
      EXPECT_EQ(cyc_ui_set_value(nullptr, &r, 1), (c.bits & 2) ? 1 : 0);
      // An accepted value has to reach both the game's callback and g_settings.ViewMode.
      EXPECT_EQ(cyc_ui_set_value(nullptr, &r, 2), 1);
      EXPECT_EQ(mode, 2);
      EXPECT_EQ(g_settings.ViewMode, 2);
      EXPECT_EQ(cyc_ui_set_value(nullptr, &r, 3), 0);
    }
    EXPECT_EQ(got, c.choices) << c.bits;
    teardown();
  }
  g_game = saved;
}

// The toggle looks for a section named exactly "Pausa". The first menu holds two near misses, a
// longer name and a path that merely ends in it, so it must stay closed without calling
// on_open_close.
TEST(MenuTable, ToggleNeedsAPauseSection) {
  static int opens = 0;
  CycMenuSetting rows[2] = {};
  rows[0].id = "a";
  rows[0].section = "Pausas";
  rows[1].id = "b";
  rows[1].section = "Other/Pausa";
  CycMenuCallbacks cb{};
  cb.on_open_close = [](void*, int) { return ++opens; };
  // Stored in the global because cyc_ui_toggle_menu() takes no menu argument and teardown()
  // destroys whatever the global holds.
  g_cyc_ui_menu = cyc_menu_new(nullptr, nullptr, rows, 2, nullptr, &cb, nullptr, nullptr, nullptr, 0, 0);
  cyc_ui_toggle_menu();
  EXPECT_FALSE(cyc_ui_menu_open());
  EXPECT_EQ(opens, 0);
  teardown();
  cyc_ui_toggle_menu();  // no menu at all: nothing
  EXPECT_FALSE(cyc_menu_command(CYC_MENU_CMD_TOGGLE, false));

  CycMenu* m = build(0);
  cyc_ui_toggle_menu();
  EXPECT_TRUE(m->open && m->in_section);
  EXPECT_STREQ(m->sections[m->current_section], "Pausa");
  EXPECT_EQ(m->current_row, 0u);
  cyc_ui_toggle_menu();
  EXPECT_FALSE(m->open);
  teardown();
}

TEST(MenuTable, StopsAt128Rows) {
  static CycMenuSetting many[200];
  static char ids[200][24];
  for (int i = 0; i < 200; i++) {
    snprintf(ids[i], sizeof ids[i], "game.%d", i);
    many[i] = CycMenuSetting{};
    many[i].id = ids[i];
    many[i].section = i % 2 ? "Colores" : "Juego";
  }
  CycGameDesc saved = g_game;
  g_game.menu_rows = many;
  g_game.menu_row_count = 200;
  CycMenu* m = build(2);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(g_cyc_ui_setting_count, 128u);
  EXPECT_EQ(m->row_count, 128u);
  // The first rows of the rebuilt table are there; the closing rows were dropped.
  EXPECT_STREQ(m->rows[0].id, "system.resume");
  bool quit = false;
  for (u64 i = 0; i < m->row_count; i++) quit = quit || strcmp(m->rows[i].id, "cyc.quit") == 0;
  EXPECT_FALSE(quit);
  teardown();
  // build() does not reset g_game, so without this the 200 rows would leak into later tests.
  g_game = saved;
}

}  // namespace

// The runtime menu's callbacks: settings rows, actions, availability, texts.
#include <gtest/gtest.h>

#include "core/fds/cyc_disk_control.h"
#include "core/fds/cyc_fds_hle.h"
#include "tests/host/menu/ui_fixture.h"

using namespace uitest;

namespace {

// Fixture for tests that call the cyc_ui_ callbacks directly with rows made by hand. Results are
// read back from two globals, g_settings and g_world, the second holding the counters and answers
// of the faked host. Counters such as applies and closes add up within a test, so a check on one
// call needs them zeroed first.
class MenuCallbacks : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test runs without a built menu.
  // TearDown still runs.
  void SetUp() override { ASSERT_NE(build(0), nullptr); }
  void TearDown() override {
    teardown();
    // AvailabilityRules writes sources and refusals into this global, which outlives the fixture.
    // Clearing it keeps them from locking rows in a later test.
    g_fds_hle_resolved = CycFdsHleResolved{};
  }
  // Fills in an id and a range, with no section or label. The toggle kind is used even for numbers
  // such as the volume, because these tests rely on the id to choose the setting.
  static CycMenuSetting row(const char* id, i32 min = 0, i32 max = 0) {
    return cyc_menu_row(id, nullptr, nullptr, CYC_MENU_TOGGLE, min, max, 1);
  }
};

// One call of cyc_ui_set_value and what it must leave behind: its return value, the stored
// setting, and how often the host was asked to apply settings.
struct SetCase {
  const char* id;
  i32 row_max;  // the row's max (controller fields check the row's range)
  int value;
  int result;
  // A pointer to member lets one loop check different settings. It is null for ids that have no
  // setting behind them, and the stored value is then not checked.
  i32 CycSettings::*field;
  // -1 means "unchanged from before the call", as for shadow_intensity, where the default is not
  // spelled out. A case therefore cannot expect a stored -1.
  i32 stored;
  int applies;
};

// An out-of-range value is either refused or clamped, depending on the id. A target_fps of 90
// returns 0 and leaves 60, while a window_scale of 12 returns 1 and stores 8, and 0 stores 1. The
// fullscreen value 5 becomes 2 although the row's max is 1, so that clamp does not follow the row.
// Language and visual_filter are stored without an apply.
TEST_F(MenuCallbacks, SetValueTable) {
  const SetCase cases[] = {
      {"cyc.arcade.target_fps", 180, 90, 0, &CycSettings::TargetFPS, 60, 0},
      {"cyc.arcade.target_fps", 180, 120, 1, &CycSettings::TargetFPS, 120, 1},
      {"display.window_scale", 8, 12, 1, &CycSettings::WindowScale, 8, 1},
      {"display.window_scale", 8, 0, 1, &CycSettings::WindowScale, 1, 1},
      {"display.fullscreen", 1, -3, 1, &CycSettings::Fullscreen, 0, 1},
      {"display.fullscreen", 1, 5, 1, &CycSettings::Fullscreen, 2, 1},
      {"cyc.arcade.language", 1, 2, 0, &CycSettings::Language, 0, 0},
      {"cyc.arcade.language", 1, -1, 0, &CycSettings::Language, 0, 0},
      {"cyc.arcade.language", 1, 1, 1, &CycSettings::Language, 1, 0},
      {"cyc.arcade.visual_filter", 4, 3, 1, &CycSettings::VisualFilter, 3, 0},
      {"cyc.arcade.visual_filter", 4, 5, 0, &CycSettings::VisualFilter, 0, 0},
      {"cyc.arcade.frame_mode", 4, 4, 1, &CycSettings::FrameMode, 4, 1},
      {"cyc.arcade.shadow_intensity", 100, 101, 0, &CycSettings::ShadowIntensity, -1, 0},
      {"audio.volume", 100, 150, 1, &CycSettings::Volume, 100, 1},
      {"cyc.arcade.music_volume", 100, -4, 1, &CycSettings::MusicVolume, 0, 1},
      {"cyc.arcade.vsync", 1, 7, 1, &CycSettings::VSync, 1, 1},
      {"audio.enabled", 1, 0, 1, &CycSettings::AudioEnabled, 0, 1},
      {"cyc.zapper.crosshair", 1, 9, 1, &CycSettings::ZapperCrosshair, 1, 1},
      {"display.view_mode", 2, 0, 0, &CycSettings::ViewMode, 0, 0},  // the game offers no view modes
      {"cyc.nothing", 1, 1, 0, nullptr, 0, 0},
      {"system.quit", 1, 1, 0, nullptr, 0, 0},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " = " + std::to_string(c.value));
    // Starting each case from the defaults keeps a value stored by one case from deciding the
    // result of the next.
    cyc_config_defaults(&g_settings);
    // The refused language and filter cases expect 0 afterwards, so both are set here instead of
    // relying on what the defaults hold.
    g_settings.Language = 0;
    g_settings.VisualFilter = 0;
    // Taken after the resets above and before the call, because a stored value of -1 is compared
    // with it.
    const i32 before = c.field ? g_settings.*c.field : 0;
    // Zeroed so the count checked below belongs to this case alone.
    g_world.applies = 0;
    CycMenuSetting r = row(c.id, 0, c.row_max);
    EXPECT_EQ(cyc_ui_set_value(nullptr, &r, c.value), c.result);
    if (c.field) {
      EXPECT_EQ(g_settings.*c.field, c.stored == -1 ? before : c.stored);
    }
    EXPECT_EQ(g_world.applies, c.applies);
  }
}

// Colours and controller fields refuse a bad value instead of clamping it. The number in a
// controller id counts from 1 and the arrays from 0, so deadzone.2 is deadzone[1] and source.1 is
// source[0].
TEST_F(MenuCallbacks, ColourFieldsAndControllerFields) {
  CycMenuSetting frame = row("cyc.arcade.frame_rgb");
  EXPECT_EQ(cyc_ui_set_value(nullptr, &frame, 0xFFFFFF), 1);
  EXPECT_EQ(g_settings.FrameColor, 0xFFFFFFu);
  // One above the largest 24-bit colour. It must be refused, not masked, since masking would store
  // 0.
  EXPECT_EQ(cyc_ui_set_value(nullptr, &frame, 0x1000000), 0);
  EXPECT_EQ(cyc_ui_set_value(nullptr, &frame, -1), 0);
  int v = 0;
  // Read after the two refusals, so it also shows that they left the stored colour alone.
  EXPECT_EQ(cyc_ui_get_value(nullptr, &frame, &v), 1);
  EXPECT_EQ(v, 0xFFFFFF);

  CycMenuSetting dz = row("cyc.controls.deadzone.2", 0, 100);
  // 105 is over the max of 100 given in this row. The volume setting would clamp such a value; a
  // controller field returns 0.
  EXPECT_EQ(cyc_ui_set_value(nullptr, &dz, 105), 0);
  EXPECT_EQ(cyc_ui_set_value(nullptr, &dz, 35), 1);
  EXPECT_EQ(g_settings.input.deadzone[1], 35);
  CycMenuSetting src = row("cyc.controls.source.1", 0, 2);
  EXPECT_EQ(cyc_ui_set_value(nullptr, &src, 2), 1);
  EXPECT_EQ(g_settings.input.source[0], 2u);
  EXPECT_EQ(cyc_ui_get_value(nullptr, &src, &v), 1);
  EXPECT_EQ(v, 2);

  // A fullscreen row of two choices reads any full-screen mode as 1.
  g_settings.Fullscreen = 2;
  CycMenuSetting fs = row("display.fullscreen", 0, 1);
  EXPECT_EQ(cyc_ui_get_value(nullptr, &fs, &v), 1);
  EXPECT_EQ(v, 1);
  // With three choices the same stored 2 is read as 2, so the folding to 1 depends on the row's
  // max and not on the setting.
  fs.max = 2;
  cyc_ui_get_value(nullptr, &fs, &v);
  EXPECT_EQ(v, 2);
}

// One row stands for three settings, and VisualFilter picks which: 1 is the grid, 2 the scanlines,
// 3 the CRT. With filter 0 there is nothing to edit, so get, set, text and availability all return
// 0.
TEST_F(MenuCallbacks, FilterIntensityFollowsTheFilter) {
  CycMenuSetting r = row("cyc.arcade.filter_intensity", 0, 100);
  g_settings.VisualFilter = 0;
  int v = -5;
  EXPECT_EQ(cyc_ui_get_value(nullptr, &r, &v), 0);
  EXPECT_EQ(cyc_ui_set_value(nullptr, &r, 50), 0);
  EXPECT_EQ(cyc_ui_is_available(nullptr, &r), 0);
  char text[64];
  EXPECT_EQ(cyc_ui_get_text(nullptr, &r, text, sizeof text), 0);
  // Hidden from the Gráficos page.
  CycMenu* m = g_cyc_ui_menu;
  // Moves the menu to the page by writing its path, which leaves out the section name.
  snprintf(m->path, sizeof m->path, "Opciones/Gráficos");
  // No item has the index ~0, so the lookup finds nothing and the return value is the number of
  // items on the page. Here that is the count without the intensity row.
  const u64 hidden = cyc_menu_row_at(m, ~0ull, nullptr, nullptr, nullptr);

  const struct {
    int filter;
    i32 CycSettings::*field;
    const char* label;
  } filters[] = {{1, &CycSettings::GridIntensity, "INTENSIDAD DE GRID"},
                 {2, &CycSettings::ScanlineIntensity, "INTENSIDAD LÍNEAS"},
                 {3, &CycSettings::CrtIntensity, "INTENSIDAD CRT"}};
  for (const auto& f : filters) {
    g_settings.VisualFilter = f.filter;
    // The values 41, 42 and 43 differ for each filter, so a write that reached another filter's
    // field would show up in the next check.
    EXPECT_EQ(cyc_ui_set_value(nullptr, &r, 40 + f.filter), 1);
    EXPECT_EQ(g_settings.*f.field, 40 + f.filter);
    // Refused, not clamped to 100: the read that follows must still give the value set before it.
    EXPECT_EQ(cyc_ui_set_value(nullptr, &r, 101), 0);
    EXPECT_EQ(cyc_ui_get_value(nullptr, &r, &v), 1);
    EXPECT_EQ(v, 40 + f.filter);
    EXPECT_EQ(cyc_ui_get_text(nullptr, &r, text, sizeof text), 1);
    EXPECT_STREQ(text, f.label);
    // The row is back on the page, so the count is exactly one higher than with filter 0.
    EXPECT_EQ(cyc_menu_row_at(m, ~0ull, nullptr, nullptr, nullptr), hidden + 1);
  }
  // Changing an intensity stores it without asking the host to apply settings, even when the set
  // succeeds.
  EXPECT_EQ(g_world.applies, 0);
}

// Each case sets up globals and asks whether one row can be used. A disk assistance row is locked
// when its value comes from "cli" or "env" but not from "settings". A refused automatic swap locks
// its row for AutoSwap 0 and -1, yet leaves it available at 1. The background colour needs shadows
// or outlines, so outlines alone are enough.
TEST_F(MenuCallbacks, AvailabilityRules) {
  const struct {
    const char* id;
    // Lambdas without captures convert to this plain function pointer. They can reach only
    // globals, which is where the rules read from.
    void (*prepare)();
    int available;
  } cases[] = {
      {"display.window_scale", [] { g_settings.Fullscreen = 0; }, 1},
      {"display.window_scale", [] { g_settings.Fullscreen = 1; }, 0},
      {"cyc.arcade.vsync", [] { g_settings.TargetFPS = 60; }, 1},
      {"cyc.arcade.vsync", [] { g_settings.TargetFPS = 120; }, 0},
      {"cyc.arcade.shadow_intensity", [] { g_settings.GameShadows = 0; }, 0},
      {"cyc.arcade.game_background_rgb", [] { g_settings.GameShadows = 0, g_settings.GameOutlines = 1; }, 1},
      {"cyc.arcade.game_background_rgb", [] { g_settings.GameShadows = 0, g_settings.GameOutlines = 0; }, 0},
      {"cyc.hle.0", [] { g_fds_hle_resolved.auto_source = "cli"; }, 0},
      {"cyc.hle.1", [] { g_fds_hle_resolved.fast_source = "env"; }, 0},
      {"cyc.hle.1", [] { g_fds_hle_resolved.fast_source = "settings"; }, 1},
      {"cyc.hle.0", [] { g_fds_hle_resolved.auto_refused = 1, g_settings.AutoSwap = 1; }, 1},
      {"cyc.hle.0", [] { g_fds_hle_resolved.auto_refused = 1, g_settings.AutoSwap = 0; }, 0},
      {"cyc.hle.0", [] { g_fds_hle_resolved.auto_refused = 1, g_settings.AutoSwap = -1; }, 0},
      {"arcade.color.slot", [] {}, 1},  // the game has no availability slot
      {"cyc.quit", [] {}, 1},
  };
  for (const auto& c : cases) {
    cyc_config_defaults(&g_settings);
    // Needed between cases: a "cli" source left from one cyc.hle.0 case would keep the later ones
    // locked.
    g_fds_hle_resolved = CycFdsHleResolved{};
    c.prepare();
    CycMenuSetting r = row(c.id);
    EXPECT_EQ(cyc_ui_is_available(nullptr, &r), c.available) << c.id;
  }
}

// Rows are sorted by the start of their id. The five listed prefixes belong to the host,
// "arcade.color.slot" goes to the game, and a null id is accepted and counts as no game row.
TEST_F(MenuCallbacks, RowClasses) {
  EXPECT_TRUE(cyc_ui_is_game_row("arcade.color.slot"));
  EXPECT_FALSE(cyc_ui_is_game_row(nullptr));
  for (const char* id : {"cyc.x", "display.x", "graphics.x", "audio.x", "system.x"})
    EXPECT_FALSE(cyc_ui_is_game_row(id));
  EXPECT_EQ(cyc_ui_hle_index("cyc.hle.0"), 0);
  EXPECT_EQ(cyc_ui_hle_index("cyc.hle.1"), 1);
  EXPECT_EQ(cyc_ui_hle_index("cyc.hle.2"), -1);
  // The whole rest of the id must be the number. Parsing "1" and ignoring the "x" would wrongly
  // give row 1, and an empty number gives -1 as well.
  EXPECT_EQ(cyc_ui_hle_index("cyc.hle.1x"), -1);
  EXPECT_EQ(cyc_ui_hle_index("cyc.hle."), -1);
  EXPECT_EQ(cyc_ui_controls_field("cyc.controls.deadzone.2"), 4);
  EXPECT_EQ(cyc_ui_controls_field("cyc.controls.source.3"), 0);
  EXPECT_EQ(cyc_ui_mod_setting_of("cyc.mod.0"), nullptr);  // no mods service here
}

// The second press must come less than 3000 ms after the first: 2999 closes, 3000 does not. Time
// is the fake clock g_world.ms, so nothing really waits.
TEST_F(MenuCallbacks, QuitNeedsTwoPressesWithinThreeSeconds) {
  const struct {
    u64 gap;
    int closes;
  } cases[] = {{2900, 1}, {3000, 0}, {2999, 1}};
  for (const auto& c : cases) {
    cyc_ui_toggle_menu();  // opening clears a pending confirmation
    CycMenuSetting quit = row("cyc.quit");
    g_world.closes = 0;
    // Every case starts at the same fake time, so it relies on the toggle above to drop a press
    // left by the case before.
    g_world.ms = 50000;
    EXPECT_EQ(cyc_ui_run_action(nullptr, &quit), 0);
    EXPECT_STREQ(g_cyc_ui_menu->status_text, "Pulsa de nuevo para cerrar el juego");
    EXPECT_EQ(g_cyc_ui_menu->status_ticks, 180u);
    g_world.ms += c.gap;
    EXPECT_EQ(cyc_ui_run_action(nullptr, &quit), c.closes) << c.gap;
    EXPECT_EQ(g_world.closes, c.closes);
    // Undoes the toggle at the top of the loop, so that the next case opens the menu again.
    cyc_ui_toggle_menu();
  }
  // Closing the menu forgets the first press.
  CycMenuSetting quit = row("cyc.quit");
  cyc_ui_toggle_menu();
  cyc_ui_run_action(nullptr, &quit);
  cyc_ui_toggle_menu();
  cyc_ui_toggle_menu();
  // Only 100 ms have passed, well inside the three seconds. A result of 0 can therefore come only
  // from the forgotten press, not from the time limit.
  g_world.ms += 100;
  g_world.closes = 0;
  EXPECT_EQ(cyc_ui_run_action(nullptr, &quit), 0);
  EXPECT_EQ(g_world.closes, 0);
}

// quick_ok is the answer the faked host gives to both quick-slot calls. A failed load reports in
// the status line and leaves the menu open, so the player can read it.
TEST_F(MenuCallbacks, QuickSlotActions) {
  cyc_ui_toggle_menu();
  CycMenuSetting load = row("system.load_state"), save = row("system.save_state");
  g_world.quick_ok = false;
  EXPECT_EQ(cyc_ui_run_action(nullptr, &load), 0);
  EXPECT_STREQ(g_cyc_ui_menu->status_text, "No state to load for this game");
  EXPECT_TRUE(cyc_ui_menu_open());
  EXPECT_EQ(cyc_ui_run_action(nullptr, &save), 0);
  EXPECT_STREQ(g_cyc_ui_menu->status_text, "The state was not saved");
  g_world.quick_ok = true;
  EXPECT_EQ(cyc_ui_run_action(nullptr, &save), 1);
  EXPECT_STREQ(g_cyc_ui_menu->status_text, "State saved");
  EXPECT_EQ(cyc_ui_run_action(nullptr, &load), 1);
  EXPECT_STREQ(g_cyc_ui_menu->status_text, "State loaded");
  // A load that worked leaves the menu closed, with its message still in status_text.
  EXPECT_FALSE(cyc_ui_menu_open());
}

// The first half walks the built menu with real commands. The second half calls the back, resume
// and return actions directly and checks the state each one leaves.
TEST_F(MenuCallbacks, ResumeReturnAndBack) {
  CycMenu* m = g_cyc_ui_menu;
  cyc_ui_toggle_menu();
  // Opening this menu lands inside the section, not on the section list, so the commands below act
  // on the items of Pausa at once.
  ASSERT_TRUE(m->open && m->in_section);
  EXPECT_STREQ(m->sections[m->current_section], "Pausa");
  // Pausa: Reanudar, [Opciones], ...; Opciones: [Audio] first; Audio's last item is "Volver".
  cyc_menu_command(CYC_MENU_CMD_DOWN, false);
  cyc_menu_command(CYC_MENU_CMD_ACCEPT, false);
  EXPECT_STREQ(m->path, "Opciones");
  cyc_menu_command(CYC_MENU_CMD_ACCEPT, false);
  EXPECT_STREQ(m->path, "Opciones/Audio");
  // Up from the first item wraps to the last one, which is the quickest way to "Volver".
  cyc_menu_command(CYC_MENU_CMD_UP, false);
  const CycMenuSetting* r;
  cyc_menu_row_at(m, m->current_row, &r, nullptr, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->id, "cyc.arcade.back");
  cyc_menu_command(CYC_MENU_CMD_ACCEPT, false);
  EXPECT_STREQ(m->path, "Opciones");
  EXPECT_EQ(m->current_row, 0u);  // back on the Audio entry
  EXPECT_TRUE(m->in_section);

  CycMenuSetting back = row("cyc.arcade.back");
  // Path and depth describe the same position and must be reset together. The empty path is the
  // section's top page, from which the next three calls go back one level each: section list,
  // closed, nothing left to do.
  m->path[0] = 0;
  m->depth = 0;
  EXPECT_EQ(cyc_ui_run_action(nullptr, &back), 1);  // top page of Pausa: the section list
  EXPECT_FALSE(m->in_section);
  EXPECT_TRUE(m->open);
  EXPECT_EQ(cyc_ui_run_action(nullptr, &back), 1);  // section list: closed
  EXPECT_FALSE(m->open);
  EXPECT_EQ(cyc_ui_run_action(nullptr, &back), 0);  // closed: nothing

  cyc_ui_toggle_menu();
  CycMenuSetting resume = row("system.resume");
  EXPECT_EQ(cyc_ui_run_action(nullptr, &resume), 1);
  EXPECT_FALSE(m->open);

  // A global flag that the fixture does not reset, so the test clears it before use and again at
  // the end.
  g_cyc_back_to_launcher = 0;
  CycMenuSetting ret = row("cyc.return_to_launcher");
  EXPECT_EQ(cyc_ui_run_action(nullptr, &ret), 1);
  EXPECT_EQ(g_cyc_back_to_launcher, 1);
  // One press is enough here, unlike cyc.quit: the flag is set and the close requested in the same
  // call.
  EXPECT_EQ(g_world.closes, 1);
  g_cyc_back_to_launcher = 0;
}

// Ids outside the host's prefixes are passed to the game's own callbacks. Setting slot 3 therefore
// shows up in g_world.slot, and the game decides which values to refuse.
TEST_F(MenuCallbacks, GameRowsAndColourActions) {
  cyc_ui_toggle_menu();
  CycMenuSetting slot = row("arcade.color.slot", 1, 8);
  EXPECT_EQ(cyc_ui_set_value(nullptr, &slot, 3), 1);
  EXPECT_EQ(g_world.slot, 3);
  EXPECT_EQ(cyc_ui_set_value(nullptr, &slot, 9), 0);  // the game's own refusal
  int v = 0;
  EXPECT_EQ(cyc_ui_get_value(nullptr, &slot, &v), 1);
  EXPECT_EQ(v, 3);
  u32 colours[3];
  EXPECT_EQ(cyc_ui_get_colors(nullptr, &slot, colours), 0);  // the game has no colour slot

  CycMenuSetting load = row("arcade.color.load");
  // The game reports failure: the menu must show the message for the empty preset and must not
  // save the settings.
  g_world.game_action_result = 0;
  EXPECT_EQ(cyc_ui_run_action(nullptr, &load), 0);
  EXPECT_STREQ(g_cyc_ui_menu->status_text, "Preset vacio: guarda colores en esta ranura primero.");
  EXPECT_EQ(g_cyc_ui_menu->status_ticks, 180u);
  EXPECT_EQ(g_world.persists, 0);
  g_world.game_action_result = 1;
  EXPECT_EQ(cyc_ui_run_action(nullptr, &load), 1);
  EXPECT_EQ(g_world.persists, 1);
  // Both presses reached the game, although only the second was followed by a save.
  EXPECT_EQ(g_world.game_actions, 2);
}

// Runs a change through the whole path, from command to setting, apply, status text and save.
TEST_F(MenuCallbacks, SavedValuesArePersistedThroughTheMenu) {
  CycMenu* m = g_cyc_ui_menu;
  cyc_ui_toggle_menu();
  cyc_menu_command(CYC_MENU_CMD_DOWN, false);
  cyc_menu_command(CYC_MENU_CMD_ACCEPT, false);  // Opciones
  cyc_menu_command(CYC_MENU_CMD_ACCEPT, false);  // Audio
  cyc_menu_command(CYC_MENU_CMD_DOWN, false);    // Volumen
  g_settings.Volume = 100;
  cyc_menu_command(CYC_MENU_CMD_RIGHT, false);  // at max: nothing
  EXPECT_EQ(g_world.persists, 0);
  // A held key is accepted on a number row. One step of 5 takes 100 to 95, with one apply and one
  // save.
  cyc_menu_command(CYC_MENU_CMD_LEFT, true);
  EXPECT_EQ(g_settings.Volume, 95);
  EXPECT_STREQ(m->status_text, "Saved");
  EXPECT_EQ(g_world.persists, 1);
  EXPECT_EQ(g_world.applies, 1);
}

}  // namespace

// A fake mods service: package 0 listed with five options, package 1 not listed.
namespace mods {

// What the fake service answers and what it was told. The callbacks ignore their void* argument
// and share this state through g, so a test resets g before use.
struct State {
  bool enabled[2] = {true, true};
  // One text for each option, in the order of their index. The service deals in text and the menu
  // has to convert it.
  char values[5][128] = {"true", "7", "b", "x", "y"};
  bool locked[5] = {};
  // When false, the set calls still succeed and the failure appears only at the commit.
  bool commit_ok = true;
  int commits = 0;
  int diag_starts = 0;
  std::string last_set;
  std::string error;
};
State g;

int count(void*) { return 2; }
bool package(void*, int i, CycModPackage* out) {
  snprintf(out->key, sizeof out->key, "key%d", i);
  snprintf(out->name, sizeof out->name, "pack%d", i);
  snprintf(out->label, sizeof out->label, "Package %d", i);
  // A help text longer than every buffer it is copied into.
  memset(out->help, 'h', sizeof out->help - 1);
  // The memset leaves out this last byte. The terminator makes the help as long as its buffer
  // allows.
  out->help[sizeof out->help - 1] = 0;
  if (i == 0) snprintf(out->help, sizeof out->help, "Pack help");
  out->installed = 1;
  out->shown = i == 0;
  out->enabled = g.enabled[i];
  return true;
}
// Describes five options, of which three become rows: option 3 is a choice without choices and
// option 4 has the type 7.
bool option(void*, int p, int j, CycModOption* out) {
  static const i32 types[] = {CYC_MOD_ON_OFF, CYC_MOD_NUMBER, CYC_MOD_CHOICE, CYC_MOD_CHOICE, 7};
  // False tells the caller that there is no such option, which ends the list after index 4.
  if (p != 0 || j >= 5) return false;
  snprintf(out->key, sizeof out->key, "opt%d", j);
  snprintf(out->label, sizeof out->label, "Option %d", j);
  // Option 1 has no help of its own, so its row must show "Pack help" without a trailing colon.
  snprintf(out->help, sizeof out->help, "%s", j == 1 ? "" : "Opt help");
  out->type = types[j];
  out->min = -5;
  out->max = 50;
  out->step = 0;
  snprintf(out->value, sizeof out->value, "%s", g.values[j]);
  out->locked = g.locked[j];
  return true;
}
bool choice(void*, int, int o, int k, CycModChoice* out) {
  if (o != 2 || k >= 2) return false;  // option 3 offers no choices
  snprintf(out->value, sizeof out->value, "%s", k ? "b" : "a");
  snprintf(out->label, sizeof out->label, "%s", k ? "Bee" : "Ay");
  return true;
}
// Records the call and leaves g.enabled as it was. A test that needs a disabled package changes
// that field itself.
bool set_enabled(void*, const char* name, const char*, bool on) {
  g.last_set = std::string(name) + (on ? " on" : " off");
  return true;
}
// Puts all the arguments into one text, such as "pack0/key0/opt2=a". The values are not changed,
// so a later read still gives the old one.
bool set_value(void*, const char* name, const char* key, const char* opt, const char* text) {
  g.last_set = std::string(name) + "/" + key + "/" + opt + "=" + text;
  return true;
}
bool commit(void*, const char*) {
  g.commits++;
  return g.commit_ok;
}
// The pointer stays valid only until g.error is next changed.
const char* last_error(void*) { return g.error.c_str(); }

const CycModsOps k_ops = {nullptr, count, package, option, choice, set_enabled, set_value, commit, last_error};

}  // namespace mods

// Uses no fixture: it builds the menu from its own config and must clean up at the end. It checks
// the rows first, then reading, writing and availability.
TEST(MenuModRows, RowsValuesApplyAndAvailability) {
  mods::g = mods::State{};
  g_fds_side_count = 0;
  CycUiConfig c = make_config(false);
  c.mods_ops = &mods::k_ops;
  c.diag_start_deferred = [] { mods::g.diag_starts++; };
  CycMenu* m = cyc_ui_build_menu(&c);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(g_cyc_ui_mod_setting_count, 4);  // the package, on/off, number, choice
  std::string rows;
  // Joins id, kind, section, label and help of the mod rows, so one comparison also checks their
  // order and that there are no others.
  for (u64 i = 0; i < m->row_count; i++)
    if (strncmp(m->rows[i].id, "cyc.mod.", 8) == 0)
      rows += std::string(m->rows[i].id) + ":" + kind_name(m->rows[i].kind) + ":" + m->rows[i].section + ":" +
              m->rows[i].label + ":" + m->rows[i].help + "|";
  EXPECT_EQ(rows,
            "cyc.mod.0:toggle:Pausa/Opciones/Gráficos:Package 0:Pack help|"
            "cyc.mod.1:toggle:Pausa/Opciones/Gráficos:Option 0:Pack help: Opt help|"
            "cyc.mod.2:integer:Pausa/Opciones/Gráficos:Option 1:Pack help|"
            "cyc.mod.3:choice:Pausa/Opciones/Gráficos:Option 2:Pack help: Opt help|");
  const CycModSetting* number = cyc_ui_mod_setting_of("cyc.mod.2");
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(cyc_ui_mod_setting_of("cyc.mod.4"), nullptr);

  // Only the id is filled in below, which is enough for the callbacks to find the mod setting.
  CycMenuSetting r{};
  int v = -1;
  const struct {
    const char* id;
    int value;
  } reads[] = {{"cyc.mod.0", 1}, {"cyc.mod.1", 1}, {"cyc.mod.2", 7}, {"cyc.mod.3", 1}};
  // Text becomes a number by type: "true" reads as 1, "7" as 7, and "b" as 1 because it is the
  // second choice after "a".
  for (const auto& rd : reads) {
    r.id = rd.id;
    EXPECT_EQ(cyc_ui_get_value(nullptr, &r, &v), 1) << rd.id;
    EXPECT_EQ(v, rd.value) << rd.id;
  }

  cyc_ui_toggle_menu();
  r.id = "cyc.mod.3";
  // Choice index 0 goes to the service as its value text "a", not as the number.
  EXPECT_EQ(cyc_ui_set_value(nullptr, &r, 0), 1);
  EXPECT_EQ(mods::g.last_set, "pack0/key0/opt2=a");
  EXPECT_STREQ(m->status_text, "Mod setting applied");
  EXPECT_EQ(mods::g.diag_starts, 1);
  EXPECT_EQ(cyc_ui_set_value(nullptr, &r, 2), 0);  // past the choices
  EXPECT_STREQ(m->status_text, "The mod setting was not applied");
  r.id = "cyc.mod.1";
  EXPECT_EQ(cyc_ui_set_value(nullptr, &r, 0), 1);
  EXPECT_EQ(mods::g.last_set, "pack0/key0/opt0=false");
  r.id = "cyc.mod.0";
  mods::g.commit_ok = false;
  mods::g.error = std::string(300, 'e');  // an error text of any length is cut to the status buffer
  EXPECT_EQ(cyc_ui_set_value(nullptr, &r, 0), 0);
  // The switch itself was sent, so the 0 returned above comes from the failed commit.
  EXPECT_EQ(mods::g.last_set, "pack0 off");
  EXPECT_EQ(strlen(m->status_text), sizeof m->status_text - 1);
  EXPECT_EQ(m->toast_title[0], 0);  // nothing behind the status text was overwritten

  r.id = "cyc.mod.2";
  EXPECT_EQ(cyc_ui_is_available(nullptr, &r), 1);
  // Row cyc.mod.2 is option 1, because the package takes row 0 and pushes its options one further.
  mods::g.locked[1] = true;
  EXPECT_EQ(cyc_ui_is_available(nullptr, &r), 0);
  mods::g.locked[1] = false;
  // Switching a package off locks its option rows, while its own row stays usable so it can be
  // switched on again.
  mods::g.enabled[0] = false;
  EXPECT_EQ(cyc_ui_is_available(nullptr, &r), 0);
  r.id = "cyc.mod.0";
  EXPECT_EQ(cyc_ui_is_available(nullptr, &r), 1);  // a package row always
  teardown();
  // This count is a global. Left at 4, it would describe rows of a menu that is gone.
  g_cyc_ui_mod_setting_count = 0;
}

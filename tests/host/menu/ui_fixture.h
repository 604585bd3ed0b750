// A test game descriptor with the game's six colour rows and fake operations,
// a fake window configuration (clock, frame, apply, persist, close, quick
// slot), and a dump of a menu's page tree.
#pragma once

#include <cstring>
#include <string>

#include "core/cyc_bus.h"
#include "host/cyc_config.h"
#include "host/cyc_game.h"
#include "core/cyc_save.h"
#include "core/fds/cyc_disk_control.h"
#include "core/fds/cyc_fds_hle.h"
#include "core/fds/cyc_fds_save.h"
#include "host/menu/cyc_ui_menu.h"

namespace uitest {

// The slot row's limits, 1 to 8, are the same ones game_set_int() enforces; keep the two in step.
inline const CycMenuSetting k_colour_rows[6] = {
    {"arcade.color.enabled", "Colores", "Personalizar Bexil", nullptr, CYC_MENU_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"arcade.color.bexil", "Colores", "Bexil", nullptr, CYC_MENU_CUSTOMISE, 0, 0, 0, nullptr, 0, nullptr},
    {"arcade.color.slot", "Colores", "Preset (1-8)", nullptr, CYC_MENU_INTEGER, 1, 8, 1, nullptr, 0, nullptr},
    {"arcade.color.store", "Colores", "Guardar preset", nullptr, CYC_MENU_ACTION, 0, 0, 0, nullptr, 0, nullptr},
    {"arcade.color.load", "Colores", "Cargar preset", nullptr, CYC_MENU_ACTION, 0, 0, 0, nullptr, 0, nullptr},
    {"arcade.color.reset", "Colores", "Restaurar colores", nullptr, CYC_MENU_ACTION, 0, 0, 0, nullptr, 0, nullptr},
};

// What the fakes saw and answer.
struct World {
  u64 ms = 1000;
  i32 frame = 77;
  int applies = 0;
  int persists = 0;
  int closes = 0;
  // Decides the result of both the quick save and the quick load fake.
  bool quick_ok = false;
  int slot = 1;
  int game_action_result = 0;
  int game_actions = 0;
};
// One shared instance that make_config() replaces on every build, so a test must set its answers
// after build() and the counters start from zero there.
inline World g_world;

// Answers for the slot row alone. For other rows it returns 0 and leaves *out untouched.
inline int game_get_int(void*, const CycMenuSetting* r, int* out) {
  if (strcmp(r->id, "arcade.color.slot") != 0) return 0;
  *out = g_world.slot;
  return 1;
}
// A value outside 1..8, or another row, returns 0 and leaves the stored slot as it was.
inline int game_set_int(void*, const CycMenuSetting* r, int v) {
  if (strcmp(r->id, "arcade.color.slot") != 0 || v < 1 || v > 8) return 0;
  g_world.slot = v;
  return 1;
}
// Counts the call whichever row ran and whatever result it is told to return.
inline int game_run_action(void*, const CycMenuSetting*) {
  g_world.game_actions++;
  return g_world.game_action_result;
}

inline const CycGameOptionOps k_game_ops = {nullptr, game_get_int, game_set_int, game_run_action, nullptr, nullptr,
                                            nullptr, nullptr,      nullptr,      nullptr,         nullptr, nullptr};

inline CycGameDesc make_game() {
  CycGameDesc g{};
  g.menu_rows = k_colour_rows;
  g.menu_row_count = 6;
  g.menu_ops = &k_game_ops;
  return g;
}
// Shared by the tests and not reset by build(); a test that changes it has to save and restore it.
inline CycGameDesc g_game = make_game();
inline CycSettings g_settings;

// Resets the world and the settings first, then returns a configuration that points at those
// globals. The callbacks are captureless lambdas, so g_world is how they count calls and find
// their answers.
inline CycUiConfig make_config(bool disk) {
  g_world = World{};
  cyc_config_defaults(&g_settings);
  CycUiConfig c{};
  c.settings = &g_settings;
  c.game = &g_game;
  c.disk = disk ? 1 : 0;
  c.apply_display_settings = [] { g_world.applies++; };
  c.persist_settings = [] { g_world.persists++; };
  c.request_close = [] { g_world.closes++; };
  c.frame_number = [] { return g_world.frame; };
  c.ticks_ms = [] { return g_world.ms; };
  c.quick_save = [] { return g_world.quick_ok; };
  c.quick_load = [] { return g_world.quick_ok; };
  return c;
}

// Builds the runtime menu for a cartridge (sides 0) or a disk of `sides` sides.
inline CycMenu* build(u32 sides, bool zapper = false) {
  // The configuration carries just a yes/no disk flag. The side count and the zapper travel
  // through globals, which must be set before the menu is built.
  g_fds_side_count = sides;
  g_cyc_zapper.attached = zapper ? 1 : 0;
  CycUiConfig c = make_config(sides > 0);
  return cyc_ui_build_menu(&c);
}

// Clearing the pointer lets a later toggle see that there is no menu. g_world and g_settings are
// left alone, because the next make_config() resets them.
inline void teardown() {
  cyc_menu_destroy(g_cyc_ui_menu);
  g_cyc_ui_menu = nullptr;
  g_fds_side_count = 0;
  g_cyc_zapper.attached = 0;
}

// Indexed by the kind's numeric value, so the names must follow the order of the kind constants.
inline const char* kind_name(u32 k) {
  static const char* const names[] = {"toggle", "integer", "choice", "action", "text", "colour", "customise"};
  return k < 7 ? names[k] : "?";
}

// One line per item: pages as "[name]" with their items indented below.
inline void dump_page(CycMenu* m, int depth, std::string& out) {
  // An index far past the end, with no outputs requested, yields the number of items on the
  // current page.
  const u64 n = cyc_menu_row_at(m, ~0ull, nullptr, nullptr, nullptr);
  for (u64 i = 0; i < n; i++) {
    const CycMenuSetting* r;
    const char* name;
    size_t len;
    cyc_menu_row_at(m, i, &r, &name, &len);
    out += std::string(2 * depth, ' ');
    // A name marks a page rather than a setting. It is used together with len and not read as a
    // terminated string.
    if (name) {
      out += "[" + std::string(name, len) + "]\n";
      char saved[CYC_MENU_PATH];
      memcpy(saved, m->path, sizeof saved);
      // The separator is added only below the root: an empty path and "A" give "A", then "B" gives
      // "A/B". The joined text is a separate string because snprintf must not read the buffer it
      // is writing.
      std::string next = (m->path[0] ? std::string(m->path) + "/" : std::string()) + std::string(name, len);
      snprintf(m->path, sizeof m->path, "%s", next.c_str());
      dump_page(m, depth + 1, out);
      // The remaining siblings are looked up by m->path, so the parent's path must be back before
      // the loop goes on.
      memcpy(m->path, saved, sizeof saved);
      continue;
    }
    out += std::string(r->id) + " \"" + (r->label ? r->label : "") + "\" " + kind_name(r->kind);
    if (r->kind == CYC_MENU_CHOICE) {
      out += " " + std::to_string(r->min) + ".." + std::to_string(r->max) + ":";
      // With no explicit count the inclusive range gives it: 0..2 means 3 choices. Labels are
      // indexed by position, not by value.
      const u64 count = r->choice_count ? r->choice_count : (u64)(r->max - r->min + 1);
      for (u64 k = 0; k < count; k++) {
        // Without a value list the value is min plus the position, so min 1 at position 2 prints
        // 3.
        out += std::string(k ? ", " : " ") + "\"" + r->choice_labels[k] +
               "\"=" + std::to_string(r->choice_values ? r->choice_values[k] : r->min + (i32)k);
      }
      if (r->step != 1) out += " step " + std::to_string(r->step);
    } else if (r->kind == CYC_MENU_INTEGER || r->kind == CYC_MENU_COLOUR) {
      out += " " + std::to_string(r->min) + ".." + std::to_string(r->max) + " step " + std::to_string(r->step);
    }
    if (r->help && r->help[0]) out += " | " + std::string(r->help);
    out += "\n";
  }
}

// The tree of every section (the whole menu).
inline std::string dump(CycMenu* m) {
  std::string out;
  // The current section is put back afterwards, but the path is left cleared.
  const u64 keep = m->current_section;
  for (u64 s = 0; s < m->section_count; s++) {
    m->current_section = s;
    m->path[0] = 0;
    out += std::string(m->sections[s]) + "\n";
    dump_page(m, 1, out);
  }
  m->current_section = keep;
  return out;
}

}  // namespace uitest

// Binding dispatch, labels and setters.
//
// Sections: family and paths; label texts; the label builder; the dispatcher;
// keyboard setters; the controller setter; reset; pad binding names.
#include "launcher/binds/mxu_binds.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/cyc_input.h"
#include "launcher/binds/mxu_binds_gbc.h"
#include "launcher/binds/mxu_binds_generic.h"
#include "launcher/binds/mxu_binds_genesis.h"
#include "launcher/binds/mxu_binds_n64.h"
#include "launcher/binds/mxu_binds_nes.h"
#include "launcher/binds/mxu_binds_psx.h"
#include "launcher/binds/mxu_binds_snes.h"
#include "launcher/binds/mxu_ini.h"
#include "launcher/binds/pad_binds.h"
#include "launcher/mxu_platform.h"
#include "launcher/mxu_state.h"

namespace {

// ---- family and paths ----------------------------------------------------------

enum Family { F_NONE, F_PSX, F_N64, F_NES, F_GENESIS, F_GBC, F_GENERIC };

// Yields null when the state, its console or the console's id is missing, so callers need just one
// null test before comparing ids.
const char* console_id(const MxuLauncherState* st) {
  return st && st->console && st->console->id ? st->console->id : nullptr;
}

// Maps the console id to the family that selects tables and files. An id that matches none of
// these strings is F_GENERIC, not F_NONE, so "snes" and "gba" both land there and are told apart
// later with is_console.
Family family(const MxuLauncherState* st) {
  const char* id = console_id(st);
  if (!id) return F_NONE;
  if (!strcmp(id, "psx")) return F_PSX;
  if (!strcmp(id, "n64")) return F_N64;
  if (!strcmp(id, "nes")) return F_NES;
  if (!strcmp(id, "genesis")) return F_GENESIS;
  if (!strcmp(id, "gb") || !strcmp(id, "gbc")) return F_GBC;
  return F_GENERIC;
}

bool is_console(const MxuLauncherState* st, const char* id) {
  const char* c = console_id(st);
  return c && !strcmp(c, id);
}

// The path helpers below read g_mxu_binds_path at each call, so they follow whatever
// mxu_binds_load_for_console stored last. Each family brings its own fallback file name.
const char* binds_path(const char* fallback) { return mxu_binds_path_or(g_mxu_binds_path, fallback); }
const char* psx_path() { return binds_path("keybinds.ini"); }
const char* n64_path() { return binds_path("input.cfg"); }
const char* nes_path() { return binds_path("keybinds.ini"); }
const char* genesis_path() { return binds_path("settings.ini"); }
const char* gbc_path() { return binds_path("runtime_prefs.ini"); }

const char* n64_ini_path() { return mxu_binds_n64_ini_path(); }

// Rows of the generic page order (up, down, left, right, a, b, x, y, l, r,
// start, select; gba without x and y) -> generic file buttons.
const int kGenericRows[12] = {8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7};
// Without x and y the later rows shift up: row 6 is file button 4 here, but file button 2 in the
// 12-row order.
const int kGbaRows[10] = {8, 9, 10, 11, 0, 1, 4, 5, 6, 7};

int generic_rows(const MxuLauncherState* st) { return is_console(st, "gba") ? 10 : 12; }
// Does no range check of its own. The caller must keep row within 0 to generic_rows(st) - 1,
// because the gba table is two entries shorter.
int generic_button(const MxuLauncherState* st, int row) {
  return is_console(st, "gba") ? kGbaRows[row] : kGenericRows[row];
}

// Seats count from 1 while the tables count from 0, hence the s - 1 in the indexes. Passing this
// test only proves that the label arrays have the seat; many key tables hold fewer and need their
// own check.
bool valid_seat(int seat) { return seat >= 1 && seat <= 8; }

// Cuts the text to 31 characters plus the terminator. The text must not be null.
void set_text(char out[32], const char* text) { snprintf(out, 32, "%s", text); }
void unbound(char out[32]) { set_text(out, "(unbound)"); }

// ---- the label builder, per family -----------------------------------------------

void ensure_loaded(Family f) {
  // Loads a family's tables on first use. Setters call it before changing an entry, since the
  // write that follows saves from the same tables and would otherwise store unloaded ones. For N64
  // and Genesis the loaded flag is set here; for the other three families it is only tested.
  // Generic has no lazy load.
  switch (f) {
    case F_PSX:
      if (!g_mxu_psx_loaded) mxu_binds_psx_load(psx_path());
      break;
    case F_N64:
      if (!g_mxu_n64_loaded) {
        mxu_binds_n64_read(n64_path());
        g_mxu_n64_loaded = 1;
      }
      break;
    case F_NES:
      if (!g_mxu_nes_loaded) mxu_binds_nes_load(nes_path());
      break;
    case F_GENESIS:
      if (!g_mxu_genesis_loaded) {
        // Defaults go in before the file is read; in the reverse order they would overwrite what
        // the file supplied.
        for (int p = 0; p < 4; p++) mxu_binds_genesis_defaults(p);
        mxu_binds_genesis_read(genesis_path());
        g_mxu_genesis_loaded = 1;
      }
      break;
    case F_GBC:
      if (!g_mxu_gbc_loaded) mxu_binds_gbc_load(gbc_path());
      break;
    default:
      break;
  }
}

// Keyboard tables are indexed for seats 1 to 5 only. For seats 6 to 8 the kept test avoids the
// index and passes code 0, which gives "(unbound)".
void psx_key_labels(MxuLauncherState* st, int s) {
  for (int r = 0; r < 24; r++) {
    const bool kept = s <= 5;
    mxu_binds_key_label(kept ? g_mxu_psx_keys[s - 1][r] : 0, st->key_labels[s - 1][r]);
    mxu_binds_key_label(kept ? g_mxu_psx_keys_alt[s - 1][r] : 0, st->alt_key_labels[s - 1][r]);
  }
}

void psx_labels(MxuLauncherState* st, int s) {
  psx_key_labels(st, s);
  for (int r = 0; r < 24; r++)
    pad_binds_label(&g_mxu_pad_layout_psx, mxu_binds_input_ini_path(), st->settings.pad_guid[s - 1], r,
                    st->pad_labels[s - 1][r]);
}

// Keyboard text comes from the same table entry, device 0 and slot 0, whatever the seat. A change
// to it therefore has to refresh all seats, which is why the N64 setters end in all_labels. Pad
// text does differ by seat, through the pad's guid.
void n64_labels(MxuLauncherState* st, int s) {
  for (int r = 0; r < 18; r++) {
    const MxuN64Entry& e = g_mxu_n64_cfg[0][r][0];
    mxu_binds_n64_entry_label(e.kind, e.value, st->key_labels[s - 1][r]);
    pad_binds_label(&g_mxu_pad_layout_n64, n64_ini_path(), st->settings.pad_guid[s - 1], r, st->pad_labels[s - 1][r]);
  }
}

void all_labels(MxuLauncherState* st) {
  for (int s = 1; s <= 8; s++) mxu_binds_label(st, s);
}

}  // namespace

const char* mxu_binds_n64_ini_path() {
  // The buffer is shared and rewritten at each call. Copy the text if it has to survive a later
  // call made after the binds path has changed.
  static char path[1024];
  pad_binds_path_beside(n64_path(), path);
  return path;
}

// ---- label texts -------------------------------------------------------------------

void mxu_binds_key_label(int32_t code, char out[32]) {
  if (code == 0) return unbound(out);
  // Mouse buttons have codes of their own, numbered from 1 in the label: MXU_KEY_MOUSE1 + 2 gives
  // "Mouse3".
  if (code >= MXU_KEY_MOUSE1 && code <= MXU_KEY_MOUSE5) {
    snprintf(out, 32, "Mouse%d", (int)(code - MXU_KEY_MOUSE1 + 1));
    return;
  }
  // The range test comes before the cast, so SDL is never asked about a code outside its scancode
  // table. Out-of-range codes and scancodes without a name both end as "(unbound)".
  const char* name = code > 0 && code < SDL_NUM_SCANCODES ? SDL_GetScancodeName((SDL_Scancode)code) : "";
  if (!name || !*name) return unbound(out);
  set_text(out, name);
}

void mxu_binds_n64_entry_label(int32_t kind, int32_t value, char out[32]) {
  // The order is that of SDL_GameControllerButton, so value indexes the table directly; 11 is
  // "D-Pad Up".
  static const char* const kButtons[15] = {"A",  "B",  "X",  "Y",       "Back",       "Guide",      "Start",      "L3",
                                           "R3", "LB", "RB", "D-Pad Up", "D-Pad Down", "D-Pad Left", "D-Pad Right"};
  // Both axis tables follow SDL_GameControllerAxis, where positive y points down. Triggers move in
  // one direction only, so LT and RT read the same in either table.
  static const char* const kPlus[6] = {"L-Stick Right", "L-Stick Down", "R-Stick Right", "R-Stick Down", "LT", "RT"};
  static const char* const kMinus[6] = {"L-Stick Left", "L-Stick Up", "R-Stick Left", "R-Stick Up", "LT", "RT"};
  const bool small = value >= 0 && value < 6;
  switch (kind) {
    case 1: {
      // Unlike mxu_binds_key_label, a key without a name keeps its number: a value of 600 shows as
      // "Key 600" instead of "(unbound)".
      const char* name = value > 0 && value < SDL_NUM_SCANCODES ? SDL_GetScancodeName((SDL_Scancode)value) : "";
      if (name && *name)
        set_text(out, name);
      else
        snprintf(out, 32, "Key %d", (int)value);
      return;
    }
    case 2:
      return set_text(out, value >= 0 && value < 15 ? kButtons[value] : "Button");
    case 3:
      return set_text(out, small ? kPlus[value] : "Axis+");
    case 4:
      return set_text(out, small ? kMinus[value] : "Axis-");
    case 5:
      snprintf(out, 32, "Btn %d", (int)value);
      return;
    case 6:
      snprintf(out, 32, "Axis %d+", (int)value);
      return;
    case 7:
      snprintf(out, 32, "Axis %d-", (int)value);
      return;
    default:
      return set_text(out, "\xE2\x80\x94");  // an em dash: nothing bound
  }
}

// Kind 1 is a controller button and kind 2 an axis; other kinds read as unbound. Kind 2, index 1,
// sign -1 gives "lefty-", and a sign of 0 counts as plus.
void mxu_binds_pad_input_label(int kind, int index, int sign, char out[32]) {
  if (kind == 1) {
    const char* n = SDL_GameControllerGetStringForButton((SDL_GameControllerButton)index);
    return n ? set_text(out, n) : unbound(out);
  }
  if (kind == 2) {
    const char* n = SDL_GameControllerGetStringForAxis((SDL_GameControllerAxis)index);
    snprintf(out, 32, "%s%s", n ? n : "axis", sign < 0 ? "-" : "+");
    return;
  }
  unbound(out);
}

// ---- the label builder ---------------------------------------------------------------

void mxu_binds_label(MxuLauncherState* st, int s) {
  if (!st || !valid_seat(s)) return;
  const Family f = family(st);
  // Leaves before ensure_loaded, so with host bindings neither the NES file is read nor the labels
  // already in the state are replaced.
  if (f == F_NES && st->host_bindings) return;
  ensure_loaded(f);
  switch (f) {
    case F_PSX:
      psx_labels(st, s);
      break;
    case F_NES:
      // The key table has four seats. Seats 5 to 8 pass code 0 and show as unbound.
      for (int r = 0; r < 8; r++) mxu_binds_key_label(s <= 4 ? g_mxu_nes_keys[s - 1][r] : 0, st->key_labels[s - 1][r]);
      break;
    case F_GENESIS:
      for (int r = 0; r < 12; r++) {
        if (s > 4) {
          unbound(st->key_labels[s - 1][r]);
          unbound(st->pad_labels[s - 1][r]);
          continue;
        }
        mxu_binds_key_label(g_mxu_genesis_keys[s - 1][r], st->key_labels[s - 1][r]);
        const MxuPadInput& p = g_mxu_genesis_pads[s - 1][r];
        mxu_binds_pad_input_label(p.kind, p.index, p.sign, st->pad_labels[s - 1][r]);
      }
      break;
    case F_GBC:
      // There is one seat here, with two keys per button: slot 0 fills the main label and slot 1
      // the alternative one. Labels of other seats stay as they are.
      if (s != 1) break;
      for (int r = 0; r < 8; r++) {
        mxu_binds_key_label(g_mxu_gbc_keys[r][0], st->key_labels[0][r]);
        mxu_binds_key_label(g_mxu_gbc_keys[r][1], st->alt_key_labels[0][r]);
      }
      break;
    case F_N64:
      n64_labels(st, s);
      break;
    case F_GENERIC: {
      if (s > 2) break;
      const int rows = generic_rows(st);
      for (int r = 0; r < rows; r++)
        mxu_binds_key_label(g_mxu_generic_keys[s - 1][generic_button(st, r)], st->key_labels[s - 1][r]);
      if (is_console(st, "snes")) {
        char map[12][48];
        // The map is indexed from 0, hence s - 1. Other generic consoles get no pad labels from
        // this builder.
        mxu_binds_snes_read_gamepad_map_ui(s - 1, map);
        for (int r = 0; r < 12; r++) mxu_binds_snes_button_label(map[r], st->pad_labels[s - 1][r]);
      }
      break;
    }
    default:
      break;
  }
}

// ---- the dispatcher --------------------------------------------------------------------

void mxu_binds_load_for_console(MxuLauncherState* st, const char* config_path, const char* binds_path_in) {
  // Both paths are stored before the null check and before any load, because the path helpers used
  // below read them.
  snprintf(g_mxu_binds_config_path, sizeof g_mxu_binds_config_path, "%s", config_path ? config_path : "");
  snprintf(g_mxu_binds_path, sizeof g_mxu_binds_path, "%s", binds_path_in ? binds_path_in : "");
  if (!st) return;
  switch (family(st)) {
    case F_PSX: {
      mxu_binds_psx_load(psx_path());
      if (MxuPadBindStore* store = pad_binds(&g_mxu_pad_layout_psx)) {
        // Clearing the flag marks the store as stale, so that the load on the next line does not
        // rest on bindings kept from an earlier console or path.
        store->loaded = 0;
        pad_binds_load(&g_mxu_pad_layout_psx, mxu_binds_input_ini_path());
      }
      mxu_binds_psx_seat_pad_names(st);
      break;
    }
    case F_N64:
      // Reads without testing the loaded flag, since a new path may have been stored above.
      // ensure_loaded would keep the old table.
      mxu_binds_n64_read(n64_path());
      g_mxu_n64_loaded = 1;
      if (MxuPadBindStore* store = pad_binds(&g_mxu_pad_layout_n64)) {
        store->loaded = 0;
        pad_binds_load(&g_mxu_pad_layout_n64, n64_ini_path());
      }
      break;
    case F_NES:
      if (!st->host_bindings) {
        mxu_binds_nes_load(nes_path());
        st->zapper_mouse = g_mxu_nes_zapper_mouse != 0;
        st->zapper_crosshair = g_mxu_nes_zapper_crosshair != 0;
      } else {
        // Host bindings live in the settings block: no file is touched.
        st->zapper_mouse = st->settings.zapper_mouse >= 0;
        st->zapper_crosshair = st->settings.zapper_crosshair >= 0;
      }
      break;
    case F_GENESIS:
      // Dropping the flag makes ensure_loaded run in full again: defaults for four seats, then the
      // file.
      g_mxu_genesis_loaded = 0;
      ensure_loaded(F_GENESIS);
      break;
    case F_GBC:
      mxu_binds_gbc_load(gbc_path());
      break;
    case F_GENERIC:
      // When the read reports failure, the keys currently in memory are written out.
      if (!mxu_binds_generic_read()) mxu_binds_generic_write(g_mxu_generic_path);
      break;
    default:
      break;
  }
  // Labels are built from the tables, so this has to come after the loads above.
  all_labels(st);
  mxu_binds_nes_camera_labels(st);
  mxu_binds_snes_read_keymap(st);
}

// ---- keyboard setters ---------------------------------------------------------------------

void mxu_binds_set_key_psx_gbc(MxuLauncherState* st, int s, int r, int k, int32_t code) {
  if (!st) return;
  const Family f = family(st);
  if (f == F_GBC) {
    // A GBC request outside these ranges changes nothing and writes nothing, but seat 1 is still
    // relabelled below.
    if (s == 1 && r >= 0 && r < 8 && k >= 0 && k <= 1 && code >= 0 && code < 512) {
      ensure_loaded(F_GBC);
      // A key may sit in only one of the 16 slots. If row 0 slot 0 holds code 4 and 4 is now set
      // in row 3 slot 1, row 0 slot 0 becomes 0. Code 0 skips the search, as several slots may be
      // unbound.
      if (code != 0)
        for (int b = 0; b < 8; b++)
          for (int j = 0; j < 2; j++)
            if ((b != r || j != k) && g_mxu_gbc_keys[b][j] == code) g_mxu_gbc_keys[b][j] = 0;
      g_mxu_gbc_keys[r][k] = code;
      mxu_binds_gbc_write(gbc_path());
    }
    // Rebuilds the whole seat and not just row r, because the duplicate search may have cleared a
    // key in another row.
    mxu_binds_label(st, 1);
    return;
  }
  if (f != F_PSX || !valid_seat(s) || r < 0 || r >= 24 || k < 0 || k > 1) return;
  ensure_loaded(F_PSX);
  if (s <= 5) {
    int32_t* primary = &g_mxu_psx_keys[s - 1][r];
    int32_t* second = &g_mxu_psx_keys_alt[s - 1][r];
    int32_t* other = k == 0 ? second : primary;
    // Duplicates are cleared only between the two slots of the same row. The same key may stay
    // bound to other PSX rows.
    if (code != 0 && *other == code) *other = 0;
    (k == 0 ? *primary : *second) = code;
    mxu_binds_psx_write(psx_path());
  }
  psx_key_labels(st, s);
}

void mxu_binds_set_key(MxuLauncherState* st, int s, int r, int32_t code) {
  if (!st || !valid_seat(s)) return;
  const Family f = family(st);
  switch (f) {
    case F_N64:
      if (r < 0 || r >= 18) return;
      // The seat plays no part here: the key goes to device 0, slot 0 as kind 1, and all seats are
      // then relabelled.
      mxu_binds_n64_set_input(n64_path(), 0, r, 0, 1, code);
      all_labels(st);
      return;
    case F_PSX:
      return mxu_binds_set_key_psx_gbc(st, s, r, 0, code);
    case F_NES: {
      if (r < 0 || r >= 8) return;
      ensure_loaded(F_NES);
      if (s <= 4) {
        g_mxu_nes_keys[s - 1][r] = code;
        char section[16], name[64];
        snprintf(section, sizeof section, "player%d", s);
        mxu_binds_key_text(code, false, name, sizeof name);
        // Updates this one value in the player's section, for example "player2", where the other
        // families write through their own table writers.
        mxu_ini_set_value(nes_path(), section, MxuNesKeyNames[r], name);
      }
      mxu_binds_key_label(code, st->key_labels[s - 1][r]);
      return;
    }
    default:
      break;
  }
  // The families below accept keys for seats 1 and 2 only, even though the Genesis tables are
  // filled for four.
  if (s > 2) return;
  if (f == F_GENESIS) {
    if (r < 0 || r >= 12) return;
    ensure_loaded(F_GENESIS);
    g_mxu_genesis_keys[s - 1][r] = code;
    mxu_binds_genesis_write(genesis_path(), s - 1);
    mxu_binds_key_label(code, st->key_labels[s - 1][r]);
  } else if (f == F_GBC) {
    mxu_binds_set_key_psx_gbc(st, s, r, 0, code);
  } else if (f == F_GENERIC) {
    if (r < 0 || r >= generic_rows(st)) return;
    g_mxu_generic_keys[s - 1][generic_button(st, r)] = code;
    mxu_binds_generic_write(g_mxu_generic_path);
    mxu_binds_key_label(code, st->key_labels[s - 1][r]);
  }
}

void mxu_binds_n64_set_binding(MxuLauncherState* st, int s, int r, int k, int32_t kind, int32_t value) {
  if (!st || family(st) != F_N64 || !valid_seat(s) || r < 0 || r >= 18 || k < 0 || k > 1) return;
  ensure_loaded(F_N64);
  // Kind 1 is a key and goes to device 0 even when the seat uses a gamepad. Other kinds go to
  // device 1 only if the seat's source is a gamepad.
  const int device = kind != 1 && st->settings.input_source[s - 1] == CYC_SOURCE_GAMEPAD ? 1 : 0;
  g_mxu_n64_cfg[device][r][k] = MxuN64Entry{kind, value};
  mxu_binds_n64_write(n64_path());
  all_labels(st);
}

// ---- the controller setter ------------------------------------------------------------------

void mxu_binds_set_pad_button(MxuLauncherState* st, int s, int r, int kind, int index, int sign) {
  if (!st || !valid_seat(s)) return;
  const char* guid = st->settings.pad_guid[s - 1];
  const char* pad_name = st->pad_names[s - 1];
  switch (family(st)) {
    case F_PSX:
      // Pad profiles are looked up by guid, so without one there is nothing to attach the binding
      // to.
      if (r < 0 || r >= 24 || !guid[0]) return;
      pad_binds_set(&g_mxu_pad_layout_psx, mxu_binds_input_ini_path(), guid, r, kind, index, sign);
      pad_binds_set_name(mxu_binds_input_ini_path(), guid, pad_name);
      pad_binds_label(&g_mxu_pad_layout_psx, mxu_binds_input_ini_path(), guid, r, st->pad_labels[s - 1][r]);
      return;
    case F_N64: {
      if (r < 0 || r >= 18 || !guid[0]) return;
      ensure_loaded(F_N64);
      // An N64 pad binding is stored twice: in the profile for this guid, and further down in the
      // device 1 table that all seats share.
      pad_binds_set(&g_mxu_pad_layout_n64, n64_ini_path(), guid, r, kind, index, sign);
      MxuPadBindStore* store = pad_binds_load(&g_mxu_pad_layout_n64, n64_ini_path());
      MxuPadProfile* prof = store ? pad_binds_profile(store, guid) : nullptr;
      // Fills in the pad's name unless the profile already has a custom one. The placeholder
      // "Gamepad" is never copied.
      if (prof && (prof->name_custom == 0 || !prof->name[0]) && strcmp(pad_name, "Gamepad") != 0) {
        snprintf(prof->name, sizeof prof->name, "%s", pad_name);
        prof->in_use = 1;
        pad_binds_write(store, n64_ini_path());
      }
      // Translates to the kinds used by mxu_binds_n64_entry_label: a button becomes 2, an axis 3
      // for plus or 4 for minus. Axis 1 with sign -1 becomes {4, 1}, "L-Stick Up". Any other kind
      // leaves the entry empty.
      MxuN64Entry e{0, -1};
      if (kind == 1) e = {2, index};
      if (kind == 2) e = {sign < 0 ? 4 : 3, index};
      g_mxu_n64_cfg[1][r][0] = e;
      mxu_binds_n64_write(n64_path());
      pad_binds_label(&g_mxu_pad_layout_n64, n64_ini_path(), guid, r, st->pad_labels[s - 1][r]);
      return;
    }
    case F_GENERIC:
      if (is_console(st, "snes") && s <= 2) mxu_binds_snes_set_gamepad_button(st, s - 1, r, kind, index, sign);
      return;
    case F_GENESIS: {
      if (s > 2 || r < 0 || r >= 12) return;
      ensure_loaded(F_GENESIS);
      MxuPadInput& p = g_mxu_genesis_pads[s - 1][r];
      // Normalises the sign: an axis stores -1 or 1, with 0 taken as 1, and anything else stores
      // 0.
      p = MxuPadInput{kind, index, kind == 2 ? (sign < 0 ? -1 : 1) : 0};
      mxu_binds_genesis_write(genesis_path(), s - 1);
      mxu_binds_pad_input_label(p.kind, p.index, p.sign, st->pad_labels[s - 1][r]);
      return;
    }
    default:
      return;
  }
}

// ---- reset --------------------------------------------------------------------------------------

void mxu_binds_reset_seat(MxuLauncherState* st, int s) {
  if (!st || !valid_seat(s)) return;
  const Family f = family(st);
  const char* guid = st->settings.pad_guid[s - 1];
  if (f == F_N64) {
    ensure_loaded(F_N64);
    // Resets only the side the seat uses. With a gamepad source and a known guid that is the pad
    // profile plus device 1, otherwise device 0.
    if (st->settings.input_source[s - 1] == CYC_SOURCE_GAMEPAD && guid[0]) {
      MxuPadBindStore* store = pad_binds_load(&g_mxu_pad_layout_n64, n64_ini_path());
      if (MxuPadProfile* prof = store ? pad_binds_profile(store, guid) : nullptr) {
        for (int i = 0; i < g_mxu_pad_layout_n64.count; i++)
          snprintf(prof->bindings[i], sizeof prof->bindings[i], "%s", g_mxu_pad_layout_n64.defaults[i]);
        prof->in_use = 1;
        pad_binds_write(store, n64_ini_path());
      }
      mxu_binds_n64_reset_device(n64_path(), 1);
    } else {
      mxu_binds_n64_reset_device(n64_path(), 0);
    }
    // The device tables are shared between seats, so resetting one seat can change the labels of
    // the others.
    all_labels(st);
    return;
  }
  if (f == F_PSX) {
    ensure_loaded(F_PSX);
    // For PSX the guid decides: a seat with one gets its pad profile reset and keeps its keys,
    // while a seat without one gets default keys.
    if (guid[0]) {
      MxuPadBindStore* store = pad_binds_load(&g_mxu_pad_layout_psx, mxu_binds_input_ini_path());
      if (MxuPadProfile* prof = store ? pad_binds_profile(store, guid) : nullptr) {
        for (int i = 0; i < g_mxu_pad_layout_psx.count; i++)
          snprintf(prof->bindings[i], sizeof prof->bindings[i], "%s", g_mxu_pad_layout_psx.defaults[i]);
        prof->in_use = 1;
        pad_binds_write(store, mxu_binds_input_ini_path());
      }
    } else if (s <= 5) {
      mxu_binds_psx_defaults(s - 1);
      mxu_binds_psx_write(psx_path());
    }
    mxu_binds_label(st, s);
    return;
  }
  if (f == F_NES) {
    ensure_loaded(F_NES);
    if (s <= 4) mxu_binds_nes_write_defaults(nes_path(), s - 1);
    mxu_binds_label(st, s);
    return;
  }
  if (s > 2) return;
  if (f == F_GENESIS) {
    ensure_loaded(F_GENESIS);
    mxu_binds_genesis_defaults(s - 1);
    mxu_binds_genesis_write(genesis_path(), s - 1);
  } else if (f == F_GBC) {
    if (s != 1) return;
    mxu_binds_gbc_load(nullptr);
    mxu_binds_gbc_write(gbc_path());
  } else if (f == F_GENERIC) {
    // The same default keys serve both seats. On snes the pad map is kept apart from this table,
    // hence the separate reset below.
    memcpy(g_mxu_generic_keys[s - 1], MxuGenericDefaults, sizeof MxuGenericDefaults);
    mxu_binds_generic_write(g_mxu_generic_path);
    if (is_console(st, "snes")) mxu_binds_snes_reset_gamepad_map(s - 1);
  }
  mxu_binds_label(st, s);
}

// ---- pad binding names ------------------------------------------------------------------------------

const char* mxu_binds_pad_button_friendly_name(int button) {
  const char* n = SDL_GameControllerGetStringForButton((SDL_GameControllerButton)button);
  if (!n) return "button";
  // Only these five SDL names are replaced; others pass through unchanged. Button 9 is
  // "leftshoulder" in SDL and comes back as "l1".
  static const char* const kRenames[5][2] = {
      {"back", "select"}, {"leftstick", "l3"}, {"rightstick", "r3"}, {"leftshoulder", "l1"}, {"rightshoulder", "r1"}};
  for (const auto& r : kRenames)
    if (!strcmp(n, r[0])) return r[1];
  return n;
}

void mxu_binds_pad_binding_label(int32_t code, char* out, size_t size) {
  if (!out || size == 0) return;
  char text[96];
  // The code's range tells its type, so the tests must run in ascending order. Buttons are stored
  // one higher than their SDL number: code 5 is button 4, "back", shown as "select".
  if (code <= CYC_PAD_CODE_NONE) {
    snprintf(text, sizeof text, "(unbound)");
  } else if (code < CYC_PAD_CODE_AXIS) {
    snprintf(text, sizeof text, "%s", mxu_binds_pad_button_friendly_name(code - 1));
  } else if (code < CYC_PAD_CODE_CHORD) {
    // Each axis takes two neighbouring codes. Offsets 2 and 3 both halve to axis 1, "lefty", and
    // the odd code of the pair gets the plus.
    const char* n = SDL_GameControllerGetStringForAxis((SDL_GameControllerAxis)((code - CYC_PAD_CODE_AXIS) / 2));
    snprintf(text, sizeof text, "%s%c", n ? n : "axis", (code & 1) ? '+' : '-');
  } else {
    // A chord is a bit mask of SDL button numbers. Bits 0 and 4 set give "a + select".
    const uint32_t mask = (uint32_t)(code - CYC_PAD_CODE_CHORD);
    size_t len = 0;
    text[0] = 0;
    for (int b = 0; b < 32; b++) {
      if (!(mask & (1u << b))) continue;
      const int n = snprintf(text + len, sizeof text - len, "%s%s", len ? " + " : "",
                             mxu_binds_pad_button_friendly_name(b));
      // snprintf returns the length it wanted to write, which can exceed the space left. Capping
      // len at 95 keeps the next size argument at 1 or more, and a negative result adds nothing.
      len = std::min(sizeof text - 1, len + (size_t)std::max(n, 0));
    }
    if (!len) snprintf(text, sizeof text, "(unbound)");
  }
  snprintf(out, size, "%s", text);
}

bool mxu_binds_player1_on_gamepad(const MxuLauncherState* st) {
  // Only psx is really checked; a missing state, no console or another console counts as being on
  // a gamepad.
  if (!st || !st->console || !is_console(st, "psx")) return true;
  if (st->settings.input_source[0] != CYC_SOURCE_GAMEPAD) return false;
  const char* guid = st->settings.pad_guid[0];
  for (int i = 0; i < std::min<int>(g_mxu_pad_device_count, MXU_PAD_MAX); i++) {
    const MxuPadDevice& d = g_mxu_pad_devices[i];
    // An instance id of 0 is skipped, so a seat with no pad assigned cannot match an empty device
    // entry.
    if (d.instance_id != 0 && d.instance_id == st->pad_instance[0]) return true;
    // The guid is the second chance: SDL gives a reconnected pad a new instance id, but its guid
    // stays the same.
    if (guid[0] && !strcmp(guid, d.guid)) return true;
  }
  return false;
}

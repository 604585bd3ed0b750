// Player colours.
//
//   state           colours, switch, slot, presets, the captured mask
//   rows and table  the six menu rows and the option callback table
//   callbacks       int, action, text, preview, colour set
//   config.ini      the [Game] lines and their reader
#include "game/arcade_color.h"

#include <cstring>

// ---- state ----------------------------------------------------------------

const ArcadeColorSet k_arcade_default_colors = {{0x2403D0, 0xFFCCAB, 0xC63500}};
// The active set. The setters and the config reader refuse values above 0xFFFFFF, and the
// six-digit text forms depend on that. The colours can be edited while the switch is off.
ArcadeColorSet g_arcade_colors = k_arcade_default_colors;
uint32_t g_arcade_colors_enabled = 0;
// Counts from 0 here, but from 1 in the menu and config.ini. The writers keep it in 0 to 7, which
// the preset index and the bit shifts need.
int32_t g_arcade_color_slot = 0;
ArcadeColorSet g_arcade_presets[8] = {};
// Bit n says that preset n holds a stored set, so slot 2 is mask 4. An empty preset is all zeros
// and could not be told from three blacks without it.
uint32_t g_arcade_presets_filled = 0;
// A width of 0 means nothing is captured yet, and the preview is then refused.
ArcadePlayerMask g_arcade_player_mask = {};

// ---- rows and table ---------------------------------------------------------

const CycMenuSetting g_arcade_color_rows[k_arcade_color_row_count] = {
    {"arcade.color.enabled", "Colores", "Personalizar Bexil", nullptr, CYC_MENU_TOGGLE, 0, 1, 1, nullptr, 0, nullptr},
    {"arcade.color.bexil", "Colores", "Bexil", nullptr, CYC_MENU_CUSTOMISE, 0, 0, 0, nullptr, 0, nullptr},
    {"arcade.color.slot", "Colores", "Preset (1-8)", nullptr, CYC_MENU_INTEGER, 1, 8, 1, nullptr, 0, nullptr},
    {"arcade.color.store", "Colores", "Guardar preset", nullptr, CYC_MENU_ACTION, 0, 0, 0, nullptr, 0, nullptr},
    {"arcade.color.load", "Colores", "Cargar preset", nullptr, CYC_MENU_ACTION, 0, 0, 0, nullptr, 0, nullptr},
    {"arcade.color.reset", "Colores", "Restaurar colores", nullptr, CYC_MENU_ACTION, 0, 0, 0, nullptr, 0, nullptr},
};

const CycGameOptionOps g_arcade_color_ops = {
    nullptr,                   // user_data
    arcade_color_get_int,      // get_int
    arcade_color_set_int,      // set_int
    arcade_color_run_action,   // run_action
    nullptr,                   // is_available
    nullptr,                   // on_saved
    nullptr,                   // on_open_close
    arcade_color_get_text,     // get_text
    arcade_color_set_text,     // set_text
    arcade_color_get_preview,  // get_preview
    arcade_color_get_colors,   // get_colors
    arcade_color_set_colors,   // set_colors
};

// ---- callbacks ----------------------------------------------------------------

static bool is(const CycMenuSetting* row, const char* id) { return row && row->id && strcmp(row->id, id) == 0; }

// Gives the index into ArcadeColorSet::c, or -1 for other ids and null. The six menu rows have
// none of these ids; their colour row stands for the whole set.
int arcade_color_index(const char* id) {
  if (!id) return -1;
  if (strcmp(id, "arcade.color.m1") == 0) return 0;
  if (strcmp(id, "arcade.color.m2") == 0) return 1;
  if (strcmp(id, "arcade.color.m3") == 0) return 2;
  return -1;
}

static int colour_of(const CycMenuSetting* row) { return row ? arcade_color_index(row->id) : -1; }

int arcade_color_get_int(void*, const CycMenuSetting* row, int* out) {
  if (!out) return 0;
  const int c = colour_of(row);
  if (c >= 0) {
    *out = (int)g_arcade_colors.c[c];
  } else if (is(row, "arcade.color.enabled")) {
    *out = g_arcade_colors_enabled ? 1 : 0;
  } else if (is(row, "arcade.color.slot")) {
    *out = g_arcade_color_slot + 1;
  } else {
    return 0;
  }
  return 1;
}

// Ranges are tested before the store, so a refused value returns 0 and leaves the old setting.
// Changing a colour here does not turn the switch on.
int arcade_color_set_int(void*, const CycMenuSetting* row, int value) {
  const int c = colour_of(row);
  if (c >= 0) {
    if (value < 0 || value > 0xFFFFFF) return 0;
    g_arcade_colors.c[c] = (uint32_t)value;
  } else if (is(row, "arcade.color.enabled")) {
    if (value != 0 && value != 1) return 0;
    g_arcade_colors_enabled = (uint32_t)value;
  } else if (is(row, "arcade.color.slot")) {
    if (value < 1 || value > 8) return 0;
    g_arcade_color_slot = value - 1;
  } else {
    return 0;
  }
  return 1;
}

int arcade_color_run_action(void*, const CycMenuSetting* row) {
  const int slot = g_arcade_color_slot;
  if (is(row, "arcade.color.store")) {
    g_arcade_presets[slot] = g_arcade_colors;
    g_arcade_presets_filled |= 1u << slot;
    return 1;
  }
  if (is(row, "arcade.color.load")) {
    // An empty slot is refused, which keeps the current colours. A successful load also turns the
    // colours on, unlike a store, which leaves the switch as it is.
    if (!(g_arcade_presets_filled & (1u << slot))) return 0;
    g_arcade_colors = g_arcade_presets[slot];
    g_arcade_colors_enabled = 1;
    return 1;
  }
  if (is(row, "arcade.color.reset")) {
    // The presets and the chosen slot survive a reset.
    g_arcade_colors_enabled = 0;
    g_arcade_colors = k_arcade_default_colors;
    return 1;
  }
  return 0;
}

int arcade_color_get_text(void*, const CycMenuSetting* row, char* buf, size_t size) {
  const int c = colour_of(row);
  // Eight bytes hold '#', six digits and the terminator. Small values keep their leading zeros:
  // 0x0000FF becomes #0000FF.
  if (c < 0 || !buf || size < 8) return 0;
  snprintf(buf, size, "#%06X", (unsigned)g_arcade_colors.c[c]);
  return 1;
}

static int hex_digit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// Exactly six hex digits at `s` (the caller bounds the text).
static bool parse_hex6(const char* s, uint32_t* out) {
  uint32_t v = 0;
  // Stops at the first character that is no hex digit, the terminator included, so a short text is
  // not read past its end. out is written only after six good digits.
  for (int i = 0; i < 6; i++) {
    const int d = hex_digit(s[i]);
    if (d < 0) return false;
    v = v << 4 | (uint32_t)d;
  }
  *out = v;
  return true;
}

int arcade_color_set_text(void*, const CycMenuSetting* row, const char* text) {
  const int c = colour_of(row);
  if (c < 0 || !text) return 0;
  if (*text == '#') text++;
  uint32_t v;
  // One leading '#' was skipped, so #2403D0 and 2403D0 are the same. A second '#' fails as a
  // digit, even if the length is 6.
  if (strlen(text) != 6 || !parse_hex6(text, &v)) return 0;
  g_arcade_colors.c[c] = v;
  return 1;
}

int arcade_color_get_preview(void*, const CycMenuSetting* row, void* preview) {
  if (!preview || !row) return 0;
  const int c = colour_of(row);
  if (c < 0 && !is(row, "arcade.color.bexil")) return 0;
  const ArcadePlayerMask& m = g_arcade_player_mask;
  if (m.width == 0) return 0;
  ArcadeColorPreview* p = static_cast<ArcadeColorPreview*>(preview);
  p->width = (i32)m.width;
  p->height = (i32)m.height;
  // The copy size comes from the preview's array, so the mask's pixel array must be at least as
  // large.
  memcpy(p->pixels, m.pixels, sizeof p->pixels);
  // The top byte is set to FF: 0x2403D0 becomes 0xFF2403D0. The active colours are shown even
  // while the switch is off.
  for (int i = 0; i < 3; i++) p->colours[i] = 0xFF000000u | g_arcade_colors.c[i];
  p->selected = c < 0 ? 0u : (u32)c;
  return 1;
}

int arcade_color_get_colors(void*, const CycMenuSetting* row, uint32_t out[3]) {
  if (!out || !is(row, "arcade.color.bexil")) return 0;
  memcpy(out, g_arcade_colors.c, sizeof g_arcade_colors.c);
  return 1;
}

int arcade_color_set_colors(void*, const CycMenuSetting* row, const uint32_t in[3]) {
  if (!in || !is(row, "arcade.color.bexil")) return 0;
  // The three values are checked before the copy, so one bad value leaves the whole set unchanged.
  for (int i = 0; i < 3; i++)
    if (in[i] > 0xFFFFFF) return 0;
  memcpy(g_arcade_colors.c, in, sizeof g_arcade_colors.c);
  return 1;
}

// ---- config.ini -----------------------------------------------------------------

bool arcade_color_parse_set(const char* text, ArcadeColorSet* out) {
  // Three groups of six digits and two commas make 20 characters, with the groups at 0, 7 and 14.
  // The local set keeps out untouched when a later group is bad.
  if (!text || !out || strlen(text) != 20 || text[6] != ',' || text[13] != ',') return false;
  ArcadeColorSet s;
  for (int i = 0; i < 3; i++)
    if (!parse_hex6(text + 7 * i, &s.c[i])) return false;  // a '#' is no digit
  *out = s;
  return true;
}

// Returns 1 when the line was taken. An unknown key or a malformed value returns 0 and leaves the
// setting as it was.
int arcade_color_config_load(void*, const char* key, const char* value) {
  if (!key || !value) return 0;
  if (strcmp(key, "ColorsEnabled") == 0) {
    if (strcmp(value, "0") != 0 && strcmp(value, "1") != 0) return 0;
    g_arcade_colors_enabled = (uint32_t)(value[0] - '0');
    return 1;
  }
  if (strcmp(key, "ColorsSlot") == 0) {
    if (value[0] < '1' || value[0] > '8' || value[1]) return 0;
    g_arcade_color_slot = value[0] - '1';
    return 1;
  }
  if (strcmp(key, "ColorsActive") == 0) return arcade_color_parse_set(value, &g_arcade_colors) ? 1 : 0;
  // The length test admits a single digit after the name, so ColorsPreset10 is not read as preset
  // 1.
  if (strncmp(key, "ColorsPreset", 12) == 0 && strlen(key) == 13 && key[12] >= '1' && key[12] <= '8') {
    const int slot = key[12] - '1';
    if (!arcade_color_parse_set(value, &g_arcade_presets[slot])) return 0;
    g_arcade_presets_filled |= 1u << slot;
    return 1;
  }
  return 0;
}

static void write_set(FILE* f, const ArcadeColorSet& s) {
  fprintf(f, "%06X,%06X,%06X\n", (unsigned)s.c[0], (unsigned)s.c[1], (unsigned)s.c[2]);
}

void arcade_color_config_save(void*, FILE* f) {
  if (!f) return;
  fprintf(f, "ColorsEnabled = %u\nColorsSlot = %d\nColorsActive = ", (unsigned)g_arcade_colors_enabled,
          g_arcade_color_slot + 1);
  write_set(f, g_arcade_colors);
  for (int i = 0; i < 8; i++) {
    // Empty presets are left out; written as zeros, they would come back marked as filled at the
    // next load.
    if (!(g_arcade_presets_filled & (1u << i))) continue;
    fprintf(f, "ColorsPreset%d = ", i + 1);
    write_set(f, g_arcade_presets[i]);
  }
}

// Player colours: the hero's three replacement colours with their switch and
// eight preset slots, the six in-game menu rows and option callbacks that
// reach them, and their lines in config.ini's [Game] section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "game/arcade_color_preview.h"
#include "host/cyc_game.h"
#include "host/menu/cyc_menu.h"

// Colours 1, 2 and 3, each 0xRRGGBB.
struct ArcadeColorSet {
  uint32_t c[3];
};

// The player sprite's colour indices as the motion capture last saw them;
// width 0 until one was captured.
struct ArcadePlayerMask {
  uint32_t width;
  uint32_t height;
  uint8_t pixels[1024];
};

extern ArcadeColorSet g_arcade_colors;
extern uint32_t g_arcade_colors_enabled;
extern int32_t g_arcade_color_slot;  // 0..7
extern ArcadeColorSet g_arcade_presets[8];
extern uint32_t g_arcade_presets_filled;  // bit i: preset i holds a set
extern ArcadePlayerMask g_arcade_player_mask;

// The defaults the reset action restores.
extern const ArcadeColorSet k_arcade_default_colors;

// The six rows and the callback table the descriptor hands the host.
constexpr size_t k_arcade_color_row_count = 6;
extern const CycMenuSetting g_arcade_color_rows[k_arcade_color_row_count];
extern const CycGameOptionOps g_arcade_color_ops;

// 0, 1, 2 for "arcade.color.m1".."m3", else -1.
int arcade_color_index(const char* id);

// The option callbacks: 1 when the row (and value) was handled, else 0 and
// nothing changes.
int arcade_color_get_int(void* user, const CycMenuSetting* row, int* out);
int arcade_color_set_int(void* user, const CycMenuSetting* row, int value);
int arcade_color_run_action(void* user, const CycMenuSetting* row);
int arcade_color_get_text(void* user, const CycMenuSetting* row, char* buf, size_t size);
int arcade_color_set_text(void* user, const CycMenuSetting* row, const char* text);
// `preview` is an ArcadeColorPreview.
int arcade_color_get_preview(void* user, const CycMenuSetting* row, void* preview);
int arcade_color_get_colors(void* user, const CycMenuSetting* row, uint32_t out[3]);
int arcade_color_set_colors(void* user, const CycMenuSetting* row, const uint32_t in[3]);

// config.ini's [Game] keys: read one (1 when the key was ours and taken),
// and write ours after the host's ViewMode line.
int arcade_color_config_load(void* user, const char* key, const char* value);
void arcade_color_config_save(void* user, FILE* f);

// "RRGGBB,RRGGBB,RRGGBB" (hex digits of either case, no '#'); `out` is
// written only when all three groups are valid.
bool arcade_color_parse_set(const char* text, ArcadeColorSet* out);

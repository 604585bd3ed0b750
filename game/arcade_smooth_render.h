// Sub-frame renderer: draws a captured NES frame again at 1, 2 or 3 times
// its size with every sprite group shifted along its motion, plus the game's
// own touches (custom player colours, outlines between groups, drop shadows,
// front tiles). Shift 0 at 1x reproduces the emulated frame exactly; the
// capture uses that as its test that a snapshot is complete.
//
// Pictures are 0xAARRGGBB, like the core's palette and the host's picture.
#pragma once

#include "core/cyc_types.h"

constexpr int k_arcade_w = 256;
constexpr int k_arcade_h = 240;
constexpr int k_arcade_px = k_arcade_w * k_arcade_h;
constexpr int k_arcade_max_scale = 3;
constexpr int k_arcade_groups = 33;  // group 0 (none) and 1..32
constexpr u32 k_arcade_black = 0xFF000000u;
constexpr int k_arcade_shadow_cap = 64 * 16 * 8 * 9;

// One captured frame.
struct ArcadeSnapshot {
  u32 bg_rgba[k_arcade_px];       // background-only picture (sprites left out)
  u32 frame_rgba[k_arcade_px];    // the emulated frame
  u8 pixel_info[k_arcade_px];     // 0 where the background is transparent
  u8 oam[256];                    // the sprites the frame was drawn with
  u8 chr[8192];                   // pattern tables $0000-$1FFF
  u32 palette[32];                // palette RAM as colours
  u8 line_mask[240];              // mask register bits per line
  u16 line_sprite_table[240];     // 0x1000 when 8x8 sprites use $1000
  u8 line_tall[240];              // 1 when sprites are 8x16
  u8 sprite_group[64];            // 0 none, 1..32
  u8 group_present[k_arcade_groups];
  i16 group_x[k_arcade_groups];
  i16 group_y[k_arcade_groups];
  i32 generation;
  i32 valid;
  i32 faithful;
  i32 colours_enabled;            // bit 0: group 1, bit 1: group 2
  u32 custom_colours[6];          // three a group for groups 1 and 2
  const u32* outline_layer;       // null when outlines are off
  const u32* shadow_layer;        // null when shadows are off
  u32 shadow_colour;
  const u8* pixel_info_ref;
  const u8* front_mask_ref;       // null: no front tiles
};

// The work buffers, sized for 3x (static; reused by every call).
extern u32 g_arcade_out_picture[k_arcade_px * 9];
extern u8 g_arcade_out_sprite_map[k_arcade_px * 9];
extern u8 g_arcade_out_outline_map[k_arcade_px * 9];
extern u32 g_arcade_out_shadow_list[k_arcade_shadow_cap];

// Draws `snap` with each group moved k times its motion (from `snap` to
// `next`) at scale s. Null when an argument is missing, a snapshot is not
// valid, the generations differ, s is outside 1..3, k > s, or the motion
// check refuses. k = 0 or s = 1 draws at 1x. The picture is
// g_arcade_out_picture, *w x *h.
const u32* arcade_smooth_render_scaled(const ArcadeSnapshot* snap, const ArcadeSnapshot* next, int k, int s,
                                       int* w, int* h);

// The motion check: equal sets of visible groups, every one present in
// both, |v| <= 12 (x wrapped to -128..127). vx, vy: 33 entries each.
bool arcade_smooth_track_sprites(const ArcadeSnapshot* snap, const ArcadeSnapshot* next, int* vx, int* vy);
// rank[g] = the lowest OAM slot of group g, 64 when none (lower is in front).
void arcade_smooth_slot_map(u8 ranks[64], const u8 sprite_groups[64]);
// Per sprite, bit r set when its row r is drawn (eight sprites a line).
void arcade_smooth_row_mask(const ArcadeSnapshot* snap, u16 masks[64]);

// The sprite passes (background already drawn into the picture) and the
// outline writers for one output pixel at index o of group g.
void arcade_smooth_sprites_1x(const ArcadeSnapshot* snap, const int* vx, const int* vy, int k);
void arcade_smooth_sprites_2x(const ArcadeSnapshot* snap, const int* vx, const int* vy, int k);
void arcade_smooth_sprites_3x(const ArcadeSnapshot* snap, const int* vx, const int* vy, int k);
void arcade_smooth_put_sprite_1x(const ArcadeSnapshot* snap, int o, int g, const u8* ranks);
void arcade_smooth_put_sprite_2x(const ArcadeSnapshot* snap, int o, int g, const u8* ranks);
void arcade_smooth_put_sprite_3x(const ArcadeSnapshot* snap, int o, int g, const u8* ranks);

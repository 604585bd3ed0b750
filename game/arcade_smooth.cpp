// Presentation of the game.
//
// Sections: state; reset; sprite groups; per frame and the player mask;
// snapshot (fill, faithful test, motion tracking); front-tile mask; the
// sub-frame entry; the frame hook.
//
// Everything runs on the main thread between emulated frames; all buffers
// are static.
#include "game/arcade_smooth.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/cyc_bus.h"
#include "core/cyc_machine.h"
#include "core/cyc_ppu.h"
#include "game/arcade_hooks.h"
#include "game/arcade_color.h"
#include "game/shared/arcade_shared.h"
#include "host/cyc_game.h"
#include "host/cyc_present.h"
#include "host/cyc_state.h"

// ---- state ----------------------------------------------------------------------

uint8_t g_arcade_gameplay = 0;
// The frame hook takes the sub-frame path only for n of 2 or 3, so the default 0 of 1 leaves the
// full-frame path in charge.
int32_t g_arcade_subframe_k = 0;
int32_t g_arcade_subframe_n = 1;
int32_t g_arcade_picture_scale = 1;
// Cleared only by presentation_clear, so both snapshots keep the pattern bytes copied at the first
// fill of a run.
uint8_t g_arcade_chr_captured = 0;
uint8_t g_arcade_layers_built = 0;
// The sprite page at 0x200 as it stood one frame ago, with the attribute bytes masked as OAM holds
// them.
uint8_t g_arcade_oam_shadow[256];
// The snapshot pair holds the same sprites, and motion lives only in the group offsets: zero here,
// the distance to the next frame in g_arcade_snap_next.
ArcadeSnapshot g_arcade_snap;
ArcadeSnapshot g_arcade_snap_next;
// 2 marks an opaque pixel of a front tile, 1 a transparent pixel beside one that takes an outline,
// 0 neither. g_arcade_front_tiles marks the whole tile area instead, transparent pixels included.
u8 g_arcade_front_mask[k_arcade_px];
u8 g_arcade_front_tiles[k_arcade_px];
u32 g_arcade_bg_layer[k_arcade_px];
u32 g_arcade_custom_picture[k_arcade_px];

namespace {

// The front mask's cache key.
struct MaskCache {
  bool valid;
  u64 serial;
  u8 outlines;
  // The maps are compared by address, not content; the serial stands for their content. The
  // sub-frame path passes the snapshot's map and the full-frame path the live one, so each has its
  // own key.
  const u8* pixel_info;
  const u8* id_map;
  // True when an opaque front-tile pixel lies over a sprite pixel, which means the picture must
  // change even with all effects off.
  bool result;
} s_mask;

// The frame hook's cache key: the frame serial and every input.
struct HookCache {
  bool valid;
  u64 serial;
  u32 colours_flag;
  u32 shadow;
  u8 outlines;
  u32 background;
  u32 colours[3];
  bool null_result;
} s_hook;

// Places outside the picture count as transparent, so callers may probe neighbours at the edges.
bool opaque_bg(const u8* pixel_info, int x, int y) {
  return x >= 0 && x < k_arcade_w && y >= 0 && y < k_arcade_h && pixel_info[y * k_arcade_w + x] != 0;
}

// Shadow colour: each background channel darkened by up to 78 %.
u32 shadow_colour(u32 shadow) {
  // At shadow 50, f is 100 - 39 = 61 and a channel of 200 becomes 122. The subtraction is
  // unsigned, so shadow * 78 / 100 must not exceed 100.
  const u32 bg = g_cyc_game_background & 0xFFFFFF;
  const u32 f = 100 - shadow * 78 / 100;
  u32 out = k_arcade_black;
  for (int sh = 0; sh <= 16; sh += 8) out |= (((bg >> sh) & 0xFF) * f / 100) << sh;
  return out;
}

}  // namespace

// ---- reset ------------------------------------------------------------------------

static bool background_row_present() {
  for (int i = 0; i < g_cyc_state_section_count; i++)
    if (strcmp(g_cyc_state_sections[i].name, "cyc.background") == 0) return true;
  return false;
}

// The per-run state both starts clear.
static void presentation_clear() {
  // Dropping both caches forces a rebuild even when the next frame's serial and settings equal the
  // stored key.
  g_arcade_picture_scale = 1;
  g_arcade_smooth_counters = ArcadeSmoothCounters{};
  g_arcade_gameplay = 0;
  g_arcade_snap_faithful = 0;
  g_arcade_layers_built = 0;
  g_arcade_oam_shadow_valid = 0;
  g_arcade_chr_captured = 0;
  g_arcade_subframe_k = 0;
  g_arcade_subframe_n = 1;
  s_mask.valid = false;
  s_hook.valid = false;
}

void arcade_presentation_reset() {
  presentation_clear();
  // With a start mode chosen, the frame hook shows black until arcade_presentation_frame sees play
  // begin and clears this flag.
  g_arcade_start_pending = g_arcade_start_mode != -1 ? 1 : 0;
  if (g_arcade_menu_mode && g_arcade_rom_path[0]) {
    // Registered once: a later reset finds the row in place.
    if (!background_row_present()) {
      // The section needs both its save and load pair and its check; if either is refused the
      // program ends here.
      if (!cyc_state_register_section("cyc.background", cyc_present_bg_state_save, cyc_present_bg_state_load) ||
          !cyc_state_set_section_check("cyc.background", cyc_present_bg_state_check)) {
        fputs("[cyc presentation] cannot register background state\n", stderr);
        abort();
      }
    }
    g_cyc_ppu_bg_capture = 1;
  } else {
    g_cyc_ppu_bg_capture = 0;
  }
  // Groups, id map, background picture and its done flag.
  cyc_ppu_capture_clear();
  g_cyc_oam_write_hook = arcade_smooth_sprite_group;
  g_cyc_oam_write_user = nullptr;
  g_cyc_ppu_spr_capture = 1;
}

void arcade_presentation_off() {
  presentation_clear();
  // Left set, this would keep the frame hook returning its black picture, since that test comes
  // before the gameplay and capture tests.
  g_arcade_start_pending = 0;
  g_cyc_ppu_bg_capture = 0;
  g_cyc_ppu_spr_capture = 0;
  g_cyc_oam_write_hook = nullptr;
  g_cyc_oam_write_user = nullptr;
  cyc_ppu_capture_clear();
}

// ---- sprite groups ------------------------------------------------------------------

// The game's score digits: sprites 12..23 in two columns at fixed places.
static bool digit_sprite(u32 a, u8 tile, u8 attr, u8 x) {
  // Sprites 12..17 must sit at x 48 or 56 and sprites 18..23 at 112 or 120, even ones with tile
  // 0xA0 and odd ones with 0xA1. Sprite 13 gives j 1, so tile 0xA1 and 56 + 64 = 120. Only the
  // priority bit of the used attribute bits is free.
  const int j = (int)a - 12;
  if (j < 0 || j > 11) return false;
  return tile == 0xA0 + (j & 1) && x + (j < 6 ? 64 : 0) == 112 + 8 * (int)(a & 1) && (attr & 0xC3) == 3;
}

// Gives each sprite the group it must move with, the first matching rule winning: 1 is the hero,
// 19..24 are digit pairs, 17 the sprites from 58 up. The rest go in fours by index, so sprites
// 0..3 that fail the hero test form group 2 and sprite 57 lands in 16. Ids must stay at 32 or
// below, because the snapshot code treats larger values as no group.
int arcade_smooth_sprite_group(u32 a, const u8* b, void*) {
  const u8 y = b[0], tile = b[1], attr = b[2], x = b[3];
  const u8* ram = g_cyc_hw.ram;
  if (a < 4 && y >= 8 && y <= 238 && x >= 8 && tile < 0x80 && (attr & 3) == 0) return 1;
  if (digit_sprite(a, tile, attr, x) && ram[0x53] == 3) return 19 + ((int)a - 12) / 2;
  if (a > 57) return 17;
  if (a >= 20 && a <= 43 && tile == a + 44 && (attr & 0xE3) == 3 && ram[0x9A] != 0) return 18;
  return (int)(a / 4 + 2);
}

// ---- per frame --------------------------------------------------------------------------

void arcade_presentation_frame() {
  g_arcade_smooth_counters.frames_seen++;
  // The start from the menu shows the ground tile under an opaque pixel.
  const bool start_seen = g_arcade_start_pending && cyc_ppu_peek_nametable(0x2363) == 0x30 &&
                          g_cyc_pixel_info[221 * CYC_PIC_W + 24] != 0;
  // The title screen wins over the other tests. Once set, gameplay stays on while the player is
  // off screen, until the title returns or the presentation is cleared.
  if (arcade_title_screen()) {
    g_arcade_gameplay = 0;
  } else if (start_seen || arcade_player_on_screen()) {
    g_arcade_gameplay = 1;
    g_arcade_start_pending = 0;
    arcade_smooth_player_mask();
  } else if (g_arcade_gameplay) {
    arcade_smooth_player_mask();
  }
  // Runs last because it reads the gameplay flag decided above.
  arcade_smooth_snapshot();
}

// Boxes the hero's sprites and copies their colour numbers from the id map. Every early return
// leaves the previous mask in place.
void arcade_smooth_player_mask() {
  if (!g_cyc_ppu_spr_capture || !arcade_player_on_screen()) return;
  const u8* oam = g_cyc_ppu.oam;
  // The box starts inside out, so with no hero sprite the width is negative and the size test
  // below rejects it.
  int x0 = k_arcade_w, y0 = k_arcade_h, x1 = 0, y1 = 0;
  for (int s = 0; s < 4; s++) {
    if (g_cyc_spr_flags[s] != 1) continue;
    const int X = oam[4 * s + 3], Y = oam[4 * s];
    const int bx0 = X, bx1 = X + 8 > k_arcade_w ? k_arcade_w : X + 8;
    // OAM stores the line above the sprite, so its eight lines run from Y + 1 up to, but not
    // including, Y + 9.
    const int by0 = Y + 1 > k_arcade_h ? k_arcade_h : Y + 1, by1 = Y + 9 > k_arcade_h ? k_arcade_h : Y + 9;
    if (bx0 < x0) x0 = bx0;
    if (by0 < y0) y0 = by0;
    if (bx1 > x1) x1 = bx1;
    if (by1 > y1) y1 = by1;
  }
  const int w = x1 - x0, h = y1 - y0;
  // The 32 by 32 limit is what keeps the box within the 1,024 bytes of pixels.
  if (w < 1 || w > 32 || h < 1 || h > 32) return;
  u8 pixels[1024];
  bool any = false;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const u8 v = g_cyc_spr_id_map[(y0 + y) * k_arcade_w + x0 + x];
      // An id map byte is the group times four plus the colour number. 6 is group 1, colour 2, and
      // is kept; 10 is group 2 and becomes 0, so other sprites leave holes in the mask.
      const u8 c = (v & 0xFC) == 4 ? (v & 3) : 0;
      pixels[y * w + x] = c;
      any |= c != 0;
    }
  if (!any) return;
  g_arcade_player_mask.width = (u32)w;
  g_arcade_player_mask.height = (u32)h;
  memcpy(g_arcade_player_mask.pixels, pixels, (size_t)w * h);
}

// ---- snapshot ------------------------------------------------------------------------------

void arcade_smooth_fill_snapshot(const i16* gx, const i16* gy) {
  ArcadeSnapshot& s = g_arcade_snap;
  ArcadeSnapshot& n = g_arcade_snap_next;
  // The background picture holds nine-bit palette indexes: three emphasis bits above a six-bit
  // colour.
  for (int i = 0; i < k_arcade_px; i++) s.bg_rgba[i] = g_cyc_palette_rgba[g_cyc_bg_picture[i] & 0x1FF];
  memcpy(s.oam, g_cyc_ppu.oam, 256);
  memcpy(n.oam, g_cyc_ppu.oam, 256);
  for (int i = 0; i < 64; i++) s.sprite_group[i] = n.sprite_group[i] = g_cyc_spr_flags[i] > 32 ? 0 : g_cyc_spr_flags[i];
  for (int g = 0; g < k_arcade_groups; g++) {
    s.group_present[g] = n.group_present[g] = 1;
    s.group_x[g] = s.group_y[g] = 0;
    // Null offsets mean that no group moves.
    n.group_x[g] = gx ? gx[g] : 0;
    n.group_y[g] = gy ? gy[g] : 0;
  }
  memcpy(s.frame_rgba, cyc_ppu_frame_rgba(), sizeof s.frame_rgba);
  memcpy(s.pixel_info, g_cyc_pixel_info, sizeof s.pixel_info);
  if (!g_arcade_chr_captured) {
    for (int a = 0; a < 8192; a++) s.chr[a] = cyc_ppu_peek_chr((u16)a);
    memcpy(n.chr, s.chr, sizeof s.chr);
    g_arcade_chr_captured = 1;
  }
  // Emphasis and palette are taken once, from the last line, for the whole frame. A mask byte of
  // 0x3E gives emphasis 1, hence colours 64..127. A frame that changes them midway can come out
  // different and is then caught by the faithful test.
  const u32 emphasis = (g_cyc_line_info[239 * 6 + 4] >> 5) & 7;
  for (int i = 0; i < 32; i++) s.palette[i] = n.palette[i] = g_cyc_palette_rgba[emphasis * 64 + (g_cyc_ppu.palette[i] & 0x3F)];
  for (int y = 0; y < k_arcade_h; y++) {
    const u8* li = &g_cyc_line_info[y * 6];
    s.line_mask[y] = n.line_mask[y] = li[4];
    // Byte 3 of a line's record is its PPU control value: bit 3 picks the 8x8 sprites' pattern
    // table, bit 5 the tall sprites. Byte 4 is the mask value.
    s.line_sprite_table[y] = n.line_sprite_table[y] = (li[3] & 8) ? 0x1000 : 0;
    s.line_tall[y] = n.line_tall[y] = (li[3] >> 5) & 1;
  }
  // Effects start off so that the faithful test compares a plain picture;
  // arcade_smooth_render_subframe fills these fields in later.
  for (ArcadeSnapshot* p : {&s, &n}) {
    p->generation = 0;
    p->valid = 1;
    p->faithful = 0;
    p->colours_enabled = 0;
    p->outline_layer = p->shadow_layer = nullptr;
    p->shadow_colour = 0;
    p->pixel_info_ref = p->front_mask_ref = nullptr;
  }
}

// Redraws the snapshot without motion at normal size and demands the emulated frame byte for byte.
// Only a match sets g_arcade_snap_faithful, without which no sub-frame is drawn and the hook uses
// its full-frame path.
bool arcade_smooth_faithful_test() {
  int w = 0, h = 0;
  const u32* pic = arcade_smooth_render_scaled(&g_arcade_snap, &g_arcade_snap_next, 0, 1, &w, &h);
  if (!pic) return false;
  if (memcmp(pic, g_arcade_snap.frame_rgba, sizeof g_arcade_snap.frame_rgba) != 0) {
    g_arcade_smooth_counters.unfaithful++;
    return false;
  }
  g_arcade_snap.faithful = 1;
  g_arcade_snap_faithful = 1;
  g_arcade_smooth_counters.faithful++;
  return true;
}

// Whether the next sprite page still holds sprite i the way its group
// expects (groups 19..24 fixed digits, the hero its own shape, the others
// the same tile and attributes).
static bool sprite_matches(int i, int g, const u8* cur, const u8* nxt) {
  // Digits must still be in their fixed places, and groups other than the hero must keep tile and
  // attributes. The hero may change tile below 0x6C and flip, as an animation does, but the mask
  // 0x23 holds its palette and priority.
  if (g >= 19 && g <= 24) return i >= 12 && i <= 23 && digit_sprite((u32)i, nxt[1], nxt[2], nxt[3]);
  if (g != 1) return nxt[1] == cur[1] && nxt[2] == cur[2];
  return i < 4 && nxt[0] >= 8 && nxt[0] <= 238 && nxt[3] >= 8 && nxt[1] < 0x80 && (nxt[2] & 3) == 0 &&
         cur[1] < 0x6C && nxt[1] < 0x6C && (cur[2] & 0x23) == (nxt[2] & 0x23);
}

// Compares the sprites on screen with the page prepared for the next frame and turns the
// difference into one offset per group. It runs after each emulated frame, because it relies on
// the page copied by the previous call.
void arcade_smooth_snapshot() {
  // Both flags fall first, so every early return below leaves sub-frames off for this frame.
  g_arcade_layers_built = 0;
  g_arcade_snap_faithful = 0;
  const u8* ram = g_cyc_hw.ram;
  if (!g_arcade_smooth_enabled || !g_arcade_gameplay || !g_arcade_menu_mode || !g_arcade_rom_path[0] ||
      ram[0x59] == 0 || ram[0x9A] != 0) {
    // Dropping the shadow means that the first frame after a pause in tracking can only record the
    // page, not interpolate.
    g_arcade_oam_shadow_valid = 0;
    return;
  }
  // The frame on screen must come from the page the game prepared a frame
  // ago (a skipped sprite DMA leaves the old sprites).
  const bool stable = g_arcade_oam_shadow_valid && memcmp(g_arcade_oam_shadow, g_cyc_ppu.oam, 256) == 0;
  // OAM does not keep attribute bits 2..4, so they are masked off here; otherwise the comparison a
  // frame later could fail on bits never shown.
  for (int i = 0; i < 256; i++) g_arcade_oam_shadow[i] = (i & 3) == 2 ? ram[0x200 + i] & 0xE3 : ram[0x200 + i];
  g_arcade_oam_shadow_valid = 1;
  if (!stable) return;

  bool seen[k_arcade_groups] = {}, bad[k_arcade_groups] = {};
  int gdx[k_arcade_groups] = {}, gdy[k_arcade_groups] = {};
  const bool hurt = (ram[0x5E] & 0x80) != 0;
  for (int i = 0; i < 64; i++) {
    const int g = g_cyc_ppu_spr_capture && g_cyc_spr_flags[i] <= 32 ? g_cyc_spr_flags[i] : 0;
    if (g == 0) continue;
    // While bit 7 of 0x5E is set, only the hero and the digits are tracked; other groups keep
    // offset 0.
    if (hurt && g != 1 && !(g >= 19 && g <= 24)) continue;
    const u8* cur = &g_cyc_ppu.oam[4 * i];
    const u8* nxt = &g_arcade_oam_shadow[4 * i];
    const bool vis_c = cur[0] < 239, vis_n = nxt[0] < 239;
    // A sprite that appears or vanishes spoils its whole group, which then stands still instead of
    // sliding to or from a hiding place.
    if (vis_c != vis_n) {
      bad[g] = true;
      continue;
    }
    if (!vis_c) continue;
    const int dx = (int)nxt[3] - (int)cur[3], dy = (int)nxt[0] - (int)cur[0];
    // A group must move as one piece, by at most 4 pixels across and 6 down. Sprites moving by (2,
    // 0) and (2, 1) spoil it, and so does a jump of 5 across. The first visible sprite sets the
    // offset that the others must equal.
    if (!sprite_matches(i, g, cur, nxt) || std::abs(dx) > 4 || std::abs(dy) > 6 ||
        (seen[g] && (dx != gdx[g] || dy != gdy[g])))
      bad[g] = true;
    seen[g] = true;
    gdx[g] = dx;
    gdy[g] = dy;
  }
  bool moving = false;
  i16 gx[k_arcade_groups] = {}, gy[k_arcade_groups] = {};
  for (int g = 1; g < k_arcade_groups; g++) {
    if (!seen[g] || bad[g]) continue;
    gx[g] = (i16)gdx[g];
    gy[g] = (i16)gdy[g];
    moving |= gdx[g] != 0 || gdy[g] != 0;
  }
  // Without motion there is nothing to interpolate, and without a finished background picture the
  // snapshot could not be filled.
  if (!moving || !g_cyc_bg_picture_done) return;
  arcade_smooth_fill_snapshot(gx, gy);
  arcade_smooth_faithful_test();
}

// ---- front-tile mask ------------------------------------------------------------------------

static bool front_tile(u8 tile, int coarse_y) {
  return (tile < 0x30 && tile != 0x24) || (coarse_y == 3 && (tile == 0xFF || (tile >= 0xD0 && tile <= 0xD2)));
}

// Finds the background tiles that belong in front of sprites, line by line from the recorded
// scroll. The result is true when one of their opaque pixels covers a sprite pixel in id_map.
bool arcade_smooth_bg_mask(const u8* pixel_info, const u8* id_map) {
  const u8 outlines = g_cyc_game_outlines;
  if (s_mask.valid && s_mask.serial == g_cyc_frame_serial && s_mask.outlines == outlines &&
      s_mask.pixel_info == pixel_info && s_mask.id_map == id_map)
    return s_mask.result;
  memset(g_arcade_front_mask, 0, sizeof g_arcade_front_mask);
  memset(g_arcade_front_tiles, 0, sizeof g_arcade_front_tiles);
  bool result = false;
  for (int y = 0; y < k_arcade_h; y++) {
    const u8* li = &g_cyc_line_info[y * 6];
    const u16 v = (u16)(li[0] | li[1] << 8);
    const int coarse_y = (v >> 5) & 31;
    // Lines with the background switched off have no tiles, and coarse rows 30 and 31 address
    // attribute bytes instead of tile numbers.
    if (!(li[4] & 8) || coarse_y >= 30) continue;
    // At the line's first dot the address is two tiles ahead of the scroll.
    const int scroll = ((v >> 10) & 1) * 256 + (v & 31) * 8 - 16 + (li[2] & 7);
    // Keeps the tile row and the vertical nametable bit; the column and the horizontal nametable
    // bit are filled in from world for each tile.
    const u16 row_bits = (u16)(0x2000 | (v & 0x0BE0));
    // With mask bit 1 clear, the PPU hides the background in the leftmost eight columns.
    int x = (li[4] & 2) ? 0 : 8;
    while (x < k_arcade_w) {
      // The two nametables side by side wrap at 512 pixels. With v 2 and fine scroll 3, scroll is
      // 3: at x 0 the span is 5 pixels of column 0, and x 5 starts column 1. A negative scroll
      // wraps to the far end.
      const int world = (scroll + x) & 511;
      const int span = 8 - (world & 7);
      const u16 addr = (u16)(row_bits | ((world >> 8) << 10) | ((world & 255) >> 3));
      const int end = x + span > k_arcade_w ? k_arcade_w : x + span;
      if (front_tile(cyc_ppu_peek_nametable(addr), coarse_y)) {
        for (int px = x; px < end; px++) {
          const int i = y * k_arcade_w + px;
          g_arcade_front_tiles[i] = 1;
          if (!pixel_info[i]) continue;
          g_arcade_front_mask[i] = 2;
          if (id_map && (id_map[i] & 3)) result = true;
          if (!outlines) continue;
          const int nx[4] = {px - 1, px + 1, px, px}, ny[4] = {y, y, y - 1, y + 1};
          for (int d = 0; d < 4; d++) {
            if (nx[d] < 0 || nx[d] >= k_arcade_w || ny[d] < 0 || ny[d] >= k_arcade_h) continue;
            const int j = ny[d] * k_arcade_w + nx[d];
            // Only untouched pixels become 1, so an opaque front pixel is never downgraded, while
            // a later 2 may replace a 1.
            if (!pixel_info[j] && g_arcade_front_mask[j] == 0) g_arcade_front_mask[j] = 1;
          }
        }
      }
      x = end;
    }
  }
  s_mask = MaskCache{true, g_cyc_frame_serial, outlines, pixel_info, id_map, result};
  return result;
}

// ---- sub-frame entry ----------------------------------------------------------------------------

void arcade_set_subframe(void*, int k, int n) {
  g_arcade_subframe_k = k;
  g_arcade_subframe_n = n;
}

int arcade_picture_scale() { return g_arcade_picture_scale; }

// The background layer for outlines and shadows, from the snapshot's
// pixel information.
static void build_bg_layer(const u8* pi, bool outlines, bool shadows, u32 sc) {
  // An outline wins over a shadow. Shadows fall 3 pixels right and 4 down: (10, 20) is shaded when
  // (7, 16) is opaque and not in a front tile.
  const u32 bg = k_arcade_black | (g_cyc_game_background & 0xFFFFFF);
  for (int y = 0; y < k_arcade_h; y++)
    for (int x = 0; x < k_arcade_w; x++) {
      u32 c = bg;
      if (outlines && (opaque_bg(pi, x - 1, y) || opaque_bg(pi, x + 1, y) || opaque_bg(pi, x, y - 1) ||
                       opaque_bg(pi, x, y + 1)))
        c = k_arcade_black;
      else if (shadows && x > 2 && y > 3 && pi[(y - 4) * k_arcade_w + x - 3] &&
               !g_arcade_front_tiles[(y - 4) * k_arcade_w + x - 3])
        c = sc;
      g_arcade_bg_layer[y * k_arcade_w + x] = c;
    }
}

// Draws step k of n between the two snapshots with the chosen effects. Null sends the frame hook
// on to its full-frame path.
const u32* arcade_smooth_render_subframe(u32 colours_flag, const u32* colours, u32 shadow, const u8* id_map,
                                         i32* w, i32* h) {
  const int n = g_arcade_subframe_n, k = g_arcade_subframe_k;
  if (!g_arcade_snap_faithful || (n != 2 && n != 3)) return nullptr;
  const bool outlines = g_cyc_game_outlines != 0, shadows = g_cyc_game_shadows != 0;
  // Step 0 is the emulated frame itself, so without effects it needs no redraw.
  if (k == 0 && !outlines && !shadows && !colours_flag) return nullptr;
  ArcadeSnapshot& s = g_arcade_snap;
  if (colours_flag && colours) memcpy(s.custom_colours, colours, 3 * sizeof(u32));
  s.colours_enabled = colours_flag ? 1 : 0;
  // Must precede the layer build, which reads g_arcade_front_tiles, and the render, which is
  // handed the front mask.
  arcade_smooth_bg_mask(s.pixel_info, id_map);
  const u32 sc = shadow_colour(shadow);
  // The layer is built once per snapshot and shared by its sub-frames.
  if ((outlines || shadows) && !g_arcade_layers_built) {
    build_bg_layer(s.pixel_info, outlines, shadows, sc);
    g_arcade_layers_built = 1;
  }
  s.outline_layer = outlines ? g_arcade_bg_layer : nullptr;
  s.shadow_layer = shadows ? g_arcade_bg_layer : nullptr;
  s.front_mask_ref = g_arcade_front_mask;
  s.pixel_info_ref = s.pixel_info;
  s.shadow_colour = shadows ? sc : 0;
  int pw = 0, ph = 0;
  const u32* pic = arcade_smooth_render_scaled(&s, &g_arcade_snap_next, k, n, &pw, &ph);
  if (!pic) {
    g_arcade_smooth_counters.failed++;
    return nullptr;
  }
  // A picture three times as wide as the console's gives scale 3.
  g_arcade_picture_scale = pw / k_arcade_w;
  if (k != 0) g_arcade_smooth_counters.subframes++;
  *w = pw;
  *h = ph;
  return pic;
}

// ---- frame hook ------------------------------------------------------------------------------------

// Rank of a sprite pixel's group for the outlines (u 64: no sprite); the
// score digits sit in front of everything but the hero.
static int outline_rank(int u) { return u >= 19 && u <= 24 ? u - 9 : 2 * u; }

// Composes the full-frame picture pixel by pixel, the first matching rule deciding. The front mask
// and tiles must already be current for this frame.
static void build_custom_picture(u32 colours_flag, const u32* colours, u32 shadow) {
  const bool outlines = g_cyc_game_outlines != 0, shadows = g_cyc_game_shadows != 0;
  const u32 sc = shadow_colour(shadow);
  const u32 bgc = k_arcade_black | (g_cyc_game_background & 0xFFFFFF);
  const bool bg_ready = g_cyc_ppu_bg_capture && g_cyc_bg_picture_done;
  const u32* E = cyc_ppu_frame_rgba();
  const u8* id = g_cyc_spr_id_map;
  const u8* P = g_cyc_pixel_info;
  const u8* F = g_arcade_front_tiles;
  // A sprite pixel or opaque background at (x, y), inside the picture.
  auto shape = [&](int x, int y) {
    if (x < 0 || x >= k_arcade_w || y < 0 || y >= k_arcade_h) return false;
    const int j = y * k_arcade_w + x;
    return P[j] != 0 || (id[j] & 3) != 0;
  };
  for (int y = 0; y < k_arcade_h; y++) {
    const u8 L = g_cyc_line_info[y * 6 + 4];
    for (int x = 0; x < k_arcade_w; x++) {
      const int i = y * k_arcade_w + x;
      const u8 v = id[i], ci = v & 3, m = g_arcade_front_mask[i];
      u32 out;
      // An opaque front tile hides the sprite on it, so the colour comes from the captured
      // background. Without a finished capture the frame's own pixel stays.
      if (m == 2) {
        out = ci && bg_ready ? g_cyc_palette_rgba[g_cyc_bg_picture[i] & 0x1FF] : E[i];
      } else if ((L & 8) && m == 1) {
        out = k_arcade_black;
      } else if (colours_flag && (v >> 2) == 1 && ci) {
        out = colours[ci - 1];
      } else {
        bool black = false;
        if (outlines && !F[i] && (L & 0x10) && (P[i] || ci)) {
          // A pixel turns black beside a sprite of lower rank, so the line is drawn on whatever
          // lies behind. The hero ranks 2 and group 5 ranks 10: group 5's edge darkens and the
          // hero's does not. Plain background ranks 128, behind every sprite.
          const int r = outline_rank(ci ? v >> 2 : 64);
          const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
          for (int d = 0; d < 4 && !black; d++) {
            if (nx[d] < 0 || nx[d] >= k_arcade_w || ny[d] < 0 || ny[d] >= k_arcade_h) continue;
            const u8 nv = id[ny[d] * k_arcade_w + nx[d]];
            black = (nv & 3) && outline_rank(nv >> 2) < r;
          }
        }
        if (black) {
          out = k_arcade_black;
        } else if (!(L & 8) || P[i] || ci || (!outlines && !shadows)) {
          // Occupied pixels, and lines without background, keep the frame's colour; the rules
          // below repaint only the empty backdrop.
          out = E[i];
        } else if (outlines && (shape(x - 1, y) || shape(x + 1, y) || shape(x, y - 1) || shape(x, y + 1))) {
          out = k_arcade_black;
        } else if (shadows && !F[i] && x > 2 && y > 3 &&
                   ((id[i - 4 * k_arcade_w - 3] & 3) || (P[i - 4 * k_arcade_w - 3] && !F[i - 4 * k_arcade_w - 3]))) {
          out = sc;
        } else {
          out = bgc;
        }
      }
      g_arcade_custom_picture[i] = out;
    }
  }
}

const u32* arcade_frame_hook(void*, i32* w, i32* h) {
  g_arcade_picture_scale = 1;
  if (g_arcade_start_pending) {
    // The start-mode hand-off is not shown.
    for (u32& p : g_arcade_custom_picture) p = k_arcade_black;
    // The black fill has overwritten the picture that the cache describes, so a later hit would
    // show black.
    s_hook.valid = false;
    *w = k_arcade_w;
    *h = k_arcade_h;
    return g_arcade_custom_picture;
  }
  if (!g_arcade_gameplay || !g_cyc_ppu_spr_capture) return nullptr;
  const u32 colours_flag = g_arcade_colors_enabled;
  u32 colours[3];
  for (int c = 0; c < 3; c++) colours[c] = k_arcade_black | (g_arcade_colors.c[c] & 0xFFFFFF);
  const u32 shadow = g_cyc_game_shadows ? g_cyc_game_shadow_intensity : 0;
  // Tried first on every call, since successive sub-frames of one frame share a serial and must
  // not meet the cache below.
  if (const u32* pic = arcade_smooth_render_subframe(colours_flag, colours, shadow, g_cyc_spr_id_map, w, h)) return pic;
  const HookCache key = {true,
                         g_cyc_frame_serial,
                         colours_flag,
                         shadow,
                         g_cyc_game_outlines,
                         g_cyc_game_background & 0xFFFFFF,
                         {colours[0], colours[1], colours[2]},
                         false};
  if (s_hook.valid && s_hook.serial == key.serial && s_hook.colours_flag == key.colours_flag &&
      s_hook.shadow == key.shadow && s_hook.outlines == key.outlines && s_hook.background == key.background &&
      memcmp(s_hook.colours, key.colours, sizeof key.colours) == 0) {
    if (s_hook.null_result) return nullptr;
    *w = k_arcade_w;
    *h = k_arcade_h;
    return g_arcade_custom_picture;
  }
  // Runs before build_custom_picture, which reads the mask and tile maps filled here.
  const bool front = arcade_smooth_bg_mask(g_cyc_pixel_info, g_cyc_spr_id_map);
  s_hook = key;
  // With no effect on and no sprite to cover, the plain frame is already right; null is remembered
  // so that repeated calls skip this work.
  if (!g_cyc_game_outlines && !g_cyc_game_shadows && !colours_flag && !front) {
    s_hook.null_result = true;
    return nullptr;
  }
  build_custom_picture(colours_flag, colours, shadow);
  *w = k_arcade_w;
  *h = k_arcade_h;
  return g_arcade_custom_picture;
}

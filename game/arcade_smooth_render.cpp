// Sub-frame renderer.
//
// Sections: work buffers; motion check, ranks and row masks; the background
// pass; the sprite passes with their outline writers and shadows; dispatch.
//
// The passes are one template over the scale S, so each scale runs with its
// constants folded in; the named 1x/2x/3x functions are its instances.
#include "game/arcade_smooth_render.h"

#include <cstdlib>
#include <cstring>

#include "core/cyc_ppu.h"

// ---- work buffers -------------------------------------------------------------

u32 g_arcade_out_picture[k_arcade_px * 9];
// Per output pixel: 0 is free, 1 + g is drawn by group g, and 255 is claimed by a sprite pixel
// that stays hidden. sprite_pass clears it before drawing.
u8 g_arcade_out_sprite_map[k_arcade_px * 9];
// Holds 1 + g where group g laid an outline, 0 elsewhere. It is cleared only when outlines are on,
// so it must not be read otherwise.
u8 g_arcade_out_outline_map[k_arcade_px * 9];
u32 g_arcade_out_shadow_list[k_arcade_shadow_cap];

// ---- motion check, ranks, row masks -------------------------------------------

// Groups that own at least one sprite on screen, as a bit set over 1..32.
static u64 visible_groups(const ArcadeSnapshot* s) {
  // Group 32 needs bit 32, hence 64 bits.
  u64 set = 0;
  for (int i = 0; i < 64; i++) {
    const int g = s->sprite_group[i];
    // A sprite's first row is line Y + 1, so Y = 239 would already start below the 240-line
    // picture.
    if (g >= 1 && g <= 32 && s->oam[4 * i] < 239) set |= (u64)1 << g;
  }
  return set;
}

// On a refusal vx and vy may be partly filled, so use them only after true. Hidden groups get zero
// motion.
bool arcade_smooth_track_sprites(const ArcadeSnapshot* snap, const ArcadeSnapshot* next, int* vx, int* vy) {
  const u64 set = visible_groups(snap);
  if (set != visible_groups(next)) return false;
  for (int g = 0; g < k_arcade_groups; g++) {
    vx[g] = vy[g] = 0;
    if (!(set >> g & 1)) continue;
    if (!snap->group_present[g] || !next->group_present[g]) return false;
    // A column offset is taken modulo the picture's 256 columns.
    const int dx = (int)(i8)(u8)(next->group_x[g] - snap->group_x[g]);
    const int dy = next->group_y[g] - snap->group_y[g];
    // Moving from column 250 to 2 gives -248, which the casts fold to 8 and accept. Rows do not
    // wrap: 230 to 2 is -228 and refuses the whole frame.
    if (std::abs(dx) > 12 || std::abs(dy) > 12) return false;
    vx[g] = dx;
    vy[g] = dy;
  }
  return true;
}

void arcade_smooth_slot_map(u8 ranks[64], const u8 sprite_groups[64]) {
  memset(ranks, 64, 64);
  // Walking down from 63 lets the lowest slot of a group write last and stay. Group numbers above
  // 32 count as group 0, as in sprite_pass.
  for (int i = 63; i >= 0; i--) {
    const int g = sprite_groups[i] > 32 ? 0 : sprite_groups[i];
    ranks[g] = (u8)i;
  }
}

// Counts sprites line by line in OAM order at their captured, unshifted positions, so a sub-frame
// drops the same rows as the frame it starts from. Transparent rows use up a place too.
void arcade_smooth_row_mask(const ArcadeSnapshot* snap, u16 masks[64]) {
  u8 count[240] = {};
  for (int i = 0; i < 64; i++) {
    masks[i] = 0;
    const int y = snap->oam[4 * i];
    for (int r = 0; r < 16; r++) {
      const int line = y + 1 + r;
      if (line >= 240) break;
      if (count[line] != 8 && (r < 8 || snap->line_tall[line])) {
        masks[i] |= (u16)(1u << r);
        count[line]++;
      }
    }
  }
}

// ---- background pass ------------------------------------------------------------

template <int S>
static void background_pass(const ArcadeSnapshot* sn) {
  constexpr int W = k_arcade_w * S;
  const u8* fm = sn->front_mask_ref;
  for (int y = 0; y < k_arcade_h; y++) {
    const u32* layer = nullptr;
    // Bit 3 is background on; other lines keep the captured picture. With both layers set, the
    // shadow layer is the one used.
    if (sn->line_mask[y] & 8) layer = sn->shadow_layer ? sn->shadow_layer : sn->outline_layer;
    const int row = y * k_arcade_w;
    u32* out = g_arcade_out_picture + y * S * W;
    for (int x = 0; x < k_arcade_w; x++) {
      const int i = row + x;
      u32 c = sn->bg_rgba[i];
      if (layer) {
        const u8 f = fm ? fm[i] : 0;
        // With outlines on, ring pixels (1) turn black. The layer replaces only transparent
        // background off the front tiles, so tile pixels (2) keep their colour.
        if (sn->outline_layer && f == 1) c = k_arcade_black;
        else if (f == 0 && sn->pixel_info[i] == 0) c = layer[i];
      }
      for (int b = 0; b < S; b++) out[S * x + b] = c;
    }
    // The first output row of the line is finished, so the other S - 1 are plain copies.
    for (int r = 1; r < S; r++) memcpy(out + r * W, out, sizeof(u32) * W);
  }
}

// ---- sprite passes ----------------------------------------------------------------

// The NES line and pixel under an output pixel.
template <int S>
static inline int nes_index(int ox, int oy) {
  return (oy / S) * k_arcade_w + ox / S;
}

// Whether the front mask covers the NES pixel under (ox, oy) on a line with
// background on.
template <int S>
static inline bool in_front(const ArcadeSnapshot* sn, int ox, int oy) {
  return sn->front_mask_ref && sn->front_mask_ref[nes_index<S>(ox, oy)] && (sn->line_mask[oy / S] & 8);
}

// Writes one black outline pixel for group g unless a front tile, g itself or a group in front
// holds the place. With ranks 10 for group 3 and 20 for group 5, group 3 may outline over group 5
// but not the reverse.
template <int S>
static inline void put_outline(const ArcadeSnapshot* sn, int ox, int oy, int g, const u8* rank) {
  constexpr int W = k_arcade_w * S;
  if (in_front<S>(sn, ox, oy)) return;
  const int o = oy * W + ox;
  int h = g_arcade_out_outline_map[o];
  if (h && (h - 1 == g || rank[g] >= rank[h - 1])) return;
  h = g_arcade_out_sprite_map[o];
  // 255 is a hidden claim and names no group, so it must be kept from the rank lookup.
  if (h && h != 255 && (h - 1 == g || rank[g] >= rank[h - 1])) return;
  g_arcade_out_outline_map[o] = (u8)(1 + g);
  g_arcade_out_picture[o] = k_arcade_black;
}

// The outline of a drawn sprite pixel: S output pixels each way along its
// row and its column, on lines that show both background and sprites.
template <int S>
static inline void outline_around(const ArcadeSnapshot* sn, int ox, int oy, int g, const u8* rank) {
  constexpr int W = k_arcade_w * S, H = k_arcade_h * S;
  const u8 lm = sn->line_mask[oy / S];
  if ((lm & 0x18) == 0x18) {
    // With bit 2 clear the left 8 NES columns show no sprites; at 3x outlines then start at column
    // 24.
    const int from = (lm & 4) ? 0 : 8 * S;
    for (int x = ox - S; x <= ox + S; x++)
      if (x != ox && x >= from && x < W) put_outline<S>(sn, x, oy, g, rank);
  }
  for (int y = oy - S; y <= oy + S; y++) {
    if (y == oy || y < 0 || y >= H) continue;
    // The neighbour may lie on another NES line, so that line's own mask decides.
    const u8 m = sn->line_mask[y / S];
    if ((m & 0x18) == 0x18 && (ox >= 8 * S || (m & 4))) put_outline<S>(sn, ox, y, g, rank);
  }
}

// Draws the sprites in OAM order over the finished background; the first sprite to claim a pixel
// keeps it. Outlines are laid as pixels are drawn, shadows after the last sprite, when the sprite
// map is complete.
template <int S>
static void sprite_pass(const ArcadeSnapshot* sn, const int* vx, const int* vy, int k) {
  constexpr int W = k_arcade_w * S, H = k_arcade_h * S;
  u32* pic = g_arcade_out_picture;
  u8* smap = g_arcade_out_sprite_map;
  u8* omap = g_arcade_out_outline_map;
  const bool outlines = sn->outline_layer != nullptr;
  const bool shadows = sn->shadow_layer != nullptr && sn->shadow_colour != 0;
  memset(smap, 0, (size_t)W * H);
  if (outlines) memset(omap, 0, (size_t)W * H);
  u8 rank[64];
  arcade_smooth_slot_map(rank, sn->sprite_group);
  u16 rows[64];
  arcade_smooth_row_mask(sn, rows);
  const u8* pi = sn->pixel_info;
  int shadow_count = 0;
  for (int i = 0; i < 64; i++) {
    const u8* spr = &sn->oam[4 * i];
    const int Y = spr[0];
    if (Y >= 239 || !rows[i]) continue;
    const int tile = spr[1], attr = spr[2], X = spr[3];
    const int g = sn->sprite_group[i] > 32 ? 0 : sn->sprite_group[i];
    // Motion in NES pixels is added k times in output pixels, so one step is 1/S of it. At 3x, X =
    // 100 and motion 6 give columns 306, 312 and 318 for k = 1 to 3, the last being 3 * 106.
    const int mx = g ? vx[g] : 0, my = g ? vy[g] : 0;
    // The wrapped column needs a positive modulo.
    int x0 = (S * X + k * mx) % W;
    if (x0 < 0) x0 += W;
    const int y0 = S * (Y + 1) + k * my;
    const bool custom = (g == 1 || g == 2) && ((sn->colours_enabled >> (g - 1)) & 1);
    u32 col[4] = {0, 0, 0, 0};
    // Colour 0 is transparent and stays unused. Group 2's colour 1 is custom entry 3; sprite
    // palette 2, colour 3 is palette entry 27.
    for (int c = 1; c < 4; c++)
      col[c] = custom ? sn->custom_colours[(g - 1) * 3 + c - 1] : sn->palette[16 + 4 * (attr & 3) + c];
    const bool behind = (attr & 0x20) != 0;
    for (int r = 0; r < 16; r++) {
      if (!((rows[i] >> r) & 1)) continue;
      // Line settings come from the line where the row was captured, even when motion draws it
      // elsewhere.
      const int L = Y + 1 + r;
      if (L >= 240) break;
      const u8 lm = sn->line_mask[L];
      if (!(lm & 0x10)) continue;
      int addr;
      if (!sn->line_tall[L]) {
        if (r >= 8) continue;
        // Tiles take 16 bytes. Tile 0x12 in table 0x1000, row 2 flipped vertically, reads row 5 at
        // 0x1125.
        addr = (sn->line_sprite_table[L] | tile * 16) + ((attr & 0x80) ? 7 - r : r);
      } else {
        const int rr = (attr & 0x80) ? 15 - r : r;
        // For 8x16 sprites bit 0 of the tile picks the table and the lower half is the next tile:
        // tile 0x41, row 10 reads 0x1412.
        addr = (tile & 1) * 0x1000 + (tile & 0xFE) * 16 + (rr >= 8 ? 16 : 0) + (rr & 7);
      }
      // The second bit plane lies 8 bytes after the first.
      u8 lo = sn->chr[addr & 0x1FFF], hi = sn->chr[(addr + 8) & 0x1FFF];
      if (attr & 0x40) {
        lo = cyc_ppu_reverse_bits(lo);
        hi = cyc_ppu_reverse_bits(hi);
      }
      if (!(lo | hi)) continue;
      const int left = (lm & 4) ? 0 : 8 * S;
      for (int j = 0; j < 8; j++) {
        const int bit = 7 - j;
        const int c = ((hi >> bit) & 1) * 2 | ((lo >> bit) & 1);
        if (!c) continue;
        for (int by = 0; by < S; by++) {
          const int oy = y0 + S * r + by;
          if (oy < 0 || oy >= H) continue;
          for (int bx = 0; bx < S; bx++) {
            const int ox = x0 + S * j + bx;
            // The start column wraps, but pixels running past the right edge are cut, not carried
            // to the left.
            if (ox >= W || ox < left) continue;
            const int o = oy * W + ox;
            if (smap[o]) continue;  // an earlier sprite owns it
            // A hidden pixel still claims its place, so a later sprite cannot show through there.
            // The background is tested at the shifted position.
            if (in_front<S>(sn, ox, oy) || (behind && pi[nes_index<S>(ox, oy)])) {
              smap[o] = 255;
              continue;
            }
            smap[o] = (u8)(1 + g);
            if (shadows && g && shadow_count < k_arcade_shadow_cap) g_arcade_out_shadow_list[shadow_count++] = (u32)o;
            u32 colour = col[c];
            if (outlines) {
              // An outline already laid by a group in front stays black, though this sprite now
              // owns the pixel.
              const int h = omap[o];
              if (h && h - 1 != g && rank[h - 1] < rank[g]) colour = k_arcade_black;
            }
            pic[o] = colour;
            if (outlines) outline_around<S>(sn, ox, oy, g, rank);
          }
        }
      }
    }
  }
  // Shadows fall 3 NES pixels right and 4 down, only on the background.
  const u32 sc = sn->shadow_colour;
  for (int n = 0; n < shadow_count; n++) {
    const int o = (int)g_arcade_out_shadow_list[n];
    const int ox = o % W, oy = o / W;
    // Skips casters in the last 3 NES columns, whose shadow would run into the next row.
    if (ox / S >= k_arcade_w - 3) continue;
    const int tx = ox + 3 * S, ty = oy + 4 * S;
    if (ty >= H) continue;
    const int t = ty * W + tx;
    // The colours are compared as whole numbers: the shadow is written only where its value is
    // lower. A second shadow on the same pixel thus changes nothing.
    if (smap[t] || sc >= pic[t]) continue;
    if (!(sn->line_mask[ty / S] & 8)) continue;
    const int tn = nes_index<S>(tx, ty);
    if (pi[tn] || (sn->front_mask_ref && sn->front_mask_ref[tn])) continue;
    pic[t] = sc;
  }
}

void arcade_smooth_sprites_1x(const ArcadeSnapshot* s, const int* vx, const int* vy, int k) { sprite_pass<1>(s, vx, vy, k); }
void arcade_smooth_sprites_2x(const ArcadeSnapshot* s, const int* vx, const int* vy, int k) { sprite_pass<2>(s, vx, vy, k); }
void arcade_smooth_sprites_3x(const ArcadeSnapshot* s, const int* vx, const int* vy, int k) { sprite_pass<3>(s, vx, vy, k); }

// Turns a buffer index into column and row for put_outline; an index outside the picture is
// ignored.
template <int S>
static void put_at(const ArcadeSnapshot* s, int o, int g, const u8* ranks) {
  constexpr int W = k_arcade_w * S;
  if (o >= 0 && o < W * k_arcade_h * S) put_outline<S>(s, o % W, o / W, g, ranks);
}
void arcade_smooth_put_sprite_1x(const ArcadeSnapshot* s, int o, int g, const u8* r) { put_at<1>(s, o, g, r); }
void arcade_smooth_put_sprite_2x(const ArcadeSnapshot* s, int o, int g, const u8* r) { put_at<2>(s, o, g, r); }
void arcade_smooth_put_sprite_3x(const ArcadeSnapshot* s, int o, int g, const u8* r) { put_at<3>(s, o, g, r); }

// ---- dispatch -------------------------------------------------------------------

const u32* arcade_smooth_render_scaled(const ArcadeSnapshot* snap, const ArcadeSnapshot* next, int k, int s,
                                       int* w, int* h) {
  if (!snap || !next || !w || !h) return nullptr;
  if (!snap->valid || !next->valid || snap->generation != next->generation) return nullptr;
  if (s <= 0 || s > k_arcade_max_scale || k < 0 || k > s) return nullptr;
  int vx[k_arcade_groups], vy[k_arcade_groups];
  if (!arcade_smooth_track_sprites(snap, next, vx, vy)) return nullptr;
  // Sub-frame 0 is always the native size.
  const int scale = (k == 0 || s == 1) ? 1 : s;
  // The background pass comes first because it overwrites the whole picture at this scale. With s
  // = 1 and k = 1 the sprites take the full motion at 1x.
  switch (scale) {
    case 1:
      background_pass<1>(snap);
      arcade_smooth_sprites_1x(snap, vx, vy, k);
      break;
    case 2:
      background_pass<2>(snap);
      arcade_smooth_sprites_2x(snap, vx, vy, k);
      break;
    default:
      background_pass<3>(snap);
      arcade_smooth_sprites_3x(snap, vx, vy, k);
      break;
  }
  *w = k_arcade_w * scale;
  *h = k_arcade_h * scale;
  return g_arcade_out_picture;
}

// The pure geometry of the picture's frame and filter lines.
#include "host/cyc_present_frame.h"

#include <cstring>

// Computes, in whole pixels and without drawing, where the picture sits in an output, the frame
// around it and the dark lines over it. An aspect box feeds the border step, which fits and
// centres it and yields outer and inner rects with a thickness. The frame builder turns that
// geometry into coloured quads in a fixed-size list, so the border has to be computed first. The
// filter functions are independent of the frame and need just a size or an intensity.
static int imin(int a, int b) { return a < b ? a : b; }
static int imax(int a, int b) { return a > b ? a : b; }

void cyc_present_frame_border(CycFrameGeometry* out, int dw, int dh, int aw, int ah, int frame_mode) {
  memset(out, 0, sizeof *out);
  if (dw <= 0 || dh <= 0 || aw <= 0 || ah <= 0) return;
  i64 fw, fh;
  // Compares the two aspect ratios by cross-multiplying in 64 bits, so nothing is rounded or
  // overflows. For 1920x1080 and 4:3, 4320 < 5760, so height limits and the width is 1440.
  if ((i64)dh * aw < (i64)dw * ah) {
    fh = dh;
    fw = (i64)dh * aw / ah;
  } else {
    fw = dw;
    fh = (i64)dw * ah / aw;
  }
  if (fw < 1) fw = 1;
  if (fh < 1) fh = 1;
  CycRect o = {(i32)((dw - fw) / 2), (i32)((dh - fh) / 2), (i32)fw, (i32)fh};
  int mn = imin(o.w, o.h);
  int m = 0;
  // About 1/90 of the height, rounded: 720 gives 8, and frame modes 2 to 4 add 720 / 29 = 24 for
  // 32. The (mn - 1) / 2 cap leaves the inner rect at least one pixel each way.
  if (mn >= 3) m = imin((mn - 1) / 2, imax((o.h + 45) / 90, 1));
  if (frame_mode >= 2 && frame_mode <= 4 && m != 0) {
    m += o.h / 29;
    if (m > (mn - 1) / 2) m = (mn - 1) / 2;
  }
  out->outer = o;
  out->inner = {o.x + m, o.y + m, o.w - 2 * m, o.h - 2 * m};
  out->thickness = m;
}

void cyc_present_add_frame_sides(CycQuadList* list, CycRect o, CycRect in, const u32 colors[4]) {
  const int ox0 = o.x, oy0 = o.y, ox1 = o.x + o.w, oy1 = o.y + o.h;
  const int ix0 = in.x, iy0 = in.y, ix1 = in.x + in.w, iy1 = in.y + in.h;
  const CycPoint sides[4][4] = {
      {{ox0, oy0}, {ox1, oy0}, {ix1, iy0}, {ix0, iy0}},  // top
      {{ox1, oy0}, {ox1, oy1}, {ix1, iy1}, {ix1, iy0}},  // right
      {{ox1, oy1}, {ox0, oy1}, {ix0, iy1}, {ix1, iy1}},  // bottom
      {{ox0, oy1}, {ox0, oy0}, {ix0, iy0}, {ix0, iy1}},  // left
  };
  for (int s = 0; s < 4 && list->count < CYC_QUAD_MAX; s++) {
    CycQuad& q = list->quad[list->count++];
    memcpy(q.p, sides[s], sizeof q.p);
    q.color = colors[s];
  }
}

// Mixes per channel with weight w / 256 for x and the rest for t; bits above the low 24 are
// dropped.
static u32 blend(u32 x, u32 t, int w) {
  u32 r = 0;
  for (int sh = 16; sh >= 0; sh -= 8) {
    u32 a = (x >> sh) & 0xFF, b = (t >> sh) & 0xFF;
    r |= (((a * (u32)w + b * (u32)(256 - w)) >> 8) & 0xFF) << sh;
  }
  return r;
}

static CycRect inset(CycRect r, int d) { return {r.x + d, r.y + d, r.w - 2 * d, r.h - 2 * d}; }

static void add_rect_quad(CycQuadList* list, int x, int y, int w, int h, u32 color) {
  if (list->count >= CYC_QUAD_MAX || w <= 0 || h <= 0) return;
  CycQuad& q = list->quad[list->count++];
  q.p[0] = {x, y};
  q.p[1] = {x + w, y};
  q.p[2] = {x + w, y + h};
  q.p[3] = {x, y + h};
  q.color = color;
}

void cyc_present_build_frame(CycQuadList* list, const CycFrameGeometry* g, int mode, u32 F) {
  // Cleared before the early return, so a thin or plain frame leaves an empty list, not the
  // previous one.
  list->count = 0;
  int c = g->thickness;
  if (mode < 2 || mode > 4 || c < 5) return;
  // The frame becomes three nested rings. With c = 32 and mode 2, e is 3 and gap is 8, so the
  // rings end at insets 8, 29 and 32.
  int e = imax(c / 10, 1);
  int gap = mode == 2 ? c / 4 : 2 * e;
  CycRect r0 = g->outer, r1 = inset(r0, gap), r2 = inset(r0, c - e), r3 = g->inner;
  u32 outer[4], middle[4], inner[4];
  if (mode == 2) {
    for (u32& v : outer) v = F;
    middle[0] = blend(F, 0x050607, 66);
    middle[1] = blend(F, 0x010203, 41);
    middle[2] = blend(F, 0x151618, 113);
    middle[3] = blend(F, 0x070A0C, 78);
    for (int i = 0; i < 4; i++) inner[i] = blend(middle[i], 0x010204, 163);
  } else if (mode == 3) {
    for (u32& v : outer) v = blend(F, 0xFFFFFF, 168);
    for (u32& v : middle) v = blend(F, 0x040910, 101);
    for (u32& v : inner) v = blend(F, 0xD5EEFF, 130);
  } else {
    outer[0] = blend(F, 0xF4F9FF, 156);
    outer[1] = outer[3] = blend(F, 0xC3D3DC, 219);
    outer[2] = blend(F, 0x0A1117, 148);
    middle[0] = blend(F, 0x7C8791, 194);
    middle[1] = middle[3] = blend(F, 0x121C25, 175);
    middle[2] = blend(F, 0x081017, 139);
    for (int i = 0; i < 4; i++) inner[i] = blend(middle[i], 0x020509, 106);
  }
  cyc_present_add_frame_sides(list, r0, r1, outer);
  cyc_present_add_frame_sides(list, r1, r2, middle);
  cyc_present_add_frame_sides(list, r2, r3, inner);
  // The sides took 12 quads; the corners add 12 in mode 3 or 16 in mode 4, which stays within
  // CYC_QUAD_MAX.
  if (c < 7) return;
  const int ox0 = r0.x, oy0 = r0.y, ox1 = r0.x + r0.w, oy1 = r0.y + r0.h;
  // Corners: top-left, top-right, bottom-left, bottom-right.
  const int cx[4] = {ox0, ox1, ox0, ox1}, cy[4] = {oy0, oy0, oy1, oy1};
  const int sx[4] = {1, -1, 1, -1}, sy[4] = {1, 1, -1, -1};
  for (int k = 0; k < 4; k++) {
    if (mode == 3) {
      // Three rows, 3e, 2e and e wide, form a stepped triangle; right-hand corners subtract w to
      // mirror it.
      for (int j = 0; j < 3; j++) {
        int w = (3 - j) * e;
        int x = sx[k] > 0 ? cx[k] + 3 * e : cx[k] - 3 * e - w;
        int y = sy[k] > 0 ? cy[k] + 3 * e + j * e : cy[k] - 3 * e - j * e - e;
        add_rect_quad(list, x, y, w, e, inner[0]);
      }
    } else if (mode == 4) {
      int mx = cx[k] + sx[k] * (c / 2), my = cy[k] + sy[k] * (c / 2);
      add_rect_quad(list, mx - e, my - 2 * e, 2 * e, e, blend(F, 0xDCE8EF, 85));
      add_rect_quad(list, mx - 2 * e, my - e, 4 * e, 2 * e, blend(F, 0xB4BEC7, 114));
      add_rect_quad(list, mx - e, my + e, 2 * e, e, blend(F, 0xB4BEC7, 114));
      // Covers the lower half of the wide middle rect, so it has to come after it.
      add_rect_quad(list, mx - e, my, 2 * e, e, blend(F, 0x020507, 63));
    }
  }
}

void cyc_present_aspect_box(int display_aspect, int ow, int oh, int* aw, int* ah) {
  switch (display_aspect) {
    case 1: *aw = 1; *ah = 1; break;
    case 2: *aw = 4; *ah = 3; break;
    case 3: *aw = 16; *ah = 9; break;
    case 4: *aw = ow; *ah = oh; break;
    default: *aw = 256; *ah = 240; break;
  }
}

int cyc_present_filter_alpha(int intensity) {
  if (intensity <= 0) return 0;
  return intensity >= 100 ? 153 : (intensity * 153 + 50) / 100;
}

int cyc_present_filter_bands(int filter, int w, int h, CycRect out[CYC_FILTER_BANDS_MAX]) {
  int n = 0;
  if (filter == 1) {
    // Starting at 1 skips the picture's outer edge: 255 + 239 lines fill the 494 entries exactly.
    for (int k = 1; k <= 255; k++) out[n++] = {k * w / 256, 0, 1, h};
    for (int k = 1; k <= 239; k++) out[n++] = {0, k * h / 240, w, 1};
  } else if (filter == 2 || filter == 3) {
    for (int k = 0; k < 240; k++) {
      // Both edges are scaled from k, so rounding leaves no gaps between lines. At h = 1440, v is
      // 6 and the band 2.
      const int top = k * h / 240, bottom = (k + 1) * h / 240, v = bottom - top;
      const int band = v > 5 ? v / 3 : 1;
      out[n++] = {0, bottom - band, w, band};
    }
  }
  return n;
}

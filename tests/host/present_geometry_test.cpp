// Presentation geometry: presented widths, fitted rectangles, the frame
// border and its decoration, the presented picture, window to console.
#include <gtest/gtest.h>

#include "core/cyc_event.h"
#include "core/cyc_machine.h"
#include "host/cyc_game.h"
#include "host/cyc_present.h"

// These tests check how the 256x240 console picture is placed on a drawable: first the width for a
// video mode, then the fitted rectangle, the border and its quads, the finished picture and the
// way back from a presented position to a console pixel. The geometry tests are tables of inputs
// and expected numbers. The width and picture tests work on shared globals (video mode, drawable
// size, frame serial, counters), so they put the mode and width back to stock before they end.
TEST(PresentWidth, PerMode) {
  // Mode 4 follows the drawable's shape at 240 lines: 640x480 gives 240 * 640 / 480 = 320. The
  // result stays within 256 and 854: 4000x1000 would give 960 and becomes 854, while 256x480 would
  // give 128 and becomes 256. A zero height and the unlisted mode 7 both fall back to 256.
  struct Case {
    int mode, w, h, want;
  } cases[] = {
      {0, 1920, 1080, 256}, {1, 0, 0, 426},     {2, 0, 0, 560},     {3, 0, 0, 854},
      {4, 640, 480, 320},   {4, 4000, 1000, 854}, {4, 0, 0, 256},   {4, 100, 0, 256},
      {4, 256, 480, 256},   {4, 1920, 1080, 426}, {7, 1920, 1080, 256},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.want, cyc_present_width_for_mode(c.mode, c.w, c.h)) << c.mode << " " << c.w << "x" << c.h;
}

TEST(PresentWidth, SetRecordsOneVideoEvent) {
  g_cyc_video_mode = CYC_VIDEO_21_9;
  // Starting from 256 makes the step to 560 a real change. The second call with 560 changes
  // nothing and must not add an event.
  cyc_present_set_width(256);
  u64 before = g_cyc_event_totals[CYC_EV_VIDEO];
  cyc_present_set_width(560);
  cyc_present_set_width(560);
  EXPECT_EQ(before + 1, g_cyc_event_totals[CYC_EV_VIDEO]);
  // The newest event sits at total - 1, wrapped by a mask, which works only while
  // CYC_EVENT_CAPACITY is a power of two.
  const CycEvent& e = g_cyc_events[(g_cyc_events_total - 1) & (CYC_EVENT_CAPACITY - 1)];
  EXPECT_EQ(CYC_EV_VIDEO, e.kind);
  EXPECT_EQ(560, e.a);
  EXPECT_EQ(2u, e.b);
  EXPECT_EQ(0u, e.repeats);
  // In fit mode the repeat field carries the drawable width.
  g_cyc_video_mode = CYC_VIDEO_FIT;
  g_cyc_drawable_size[0] = 1280;
  cyc_present_set_width(320);
  const CycEvent& f = g_cyc_events[(g_cyc_events_total - 1) & (CYC_EVENT_CAPACITY - 1)];
  EXPECT_EQ(1280u, f.repeats);
  g_cyc_video_mode = CYC_VIDEO_STOCK;
  cyc_present_set_width(256);
  g_cyc_drawable_size[0] = 0;
}

TEST(PresentFit, Rects) {
  // With integer set, 800x600 allows factors 3 across and 2 down; the smaller gives 512x480,
  // centred at (144, 60). Without it the height limits the picture to 640x600 at x = 80. An area
  // or aspect with a zero side keeps the area's origin and gets zero size.
  struct Case {
    CycRect area;
    int a, b;
    bool integer;
    CycRect want;
  } cases[] = {
      {{0, 0, 768, 720}, 256, 240, true, {0, 0, 768, 720}},
      {{0, 0, 800, 600}, 256, 240, true, {144, 60, 512, 480}},
      {{0, 0, 800, 600}, 256, 240, false, {80, 0, 640, 600}},
      {{10, 20, 1000, 300}, 256, 240, false, {350, 20, 320, 300}},
      {{0, 0, 1920, 600}, 426, 240, true, {534, 60, 852, 480}},
      {{0, 0, 200, 100}, 256, 240, true, {47, 0, 106, 100}},  // smaller than the picture: no integer factor
      {{0, 0, 3000, 720}, 256, 240, false, {1116, 0, 768, 720}},
      {{5, 6, 0, 100}, 256, 240, true, {5, 6, 0, 0}},
      {{5, 6, 100, 100}, 0, 240, true, {5, 6, 0, 0}},
  };
  for (const Case& c : cases) {
    CycRect r;
    CycRect ret = cyc_present_fit_rect(&r, c.area, c.a, c.b, c.integer);
    EXPECT_EQ(c.want.x, r.x) << c.area.w << "x" << c.area.h;
    EXPECT_EQ(c.want.y, r.y) << c.area.w << "x" << c.area.h;
    EXPECT_EQ(c.want.w, r.w) << c.area.w << "x" << c.area.h;
    EXPECT_EQ(c.want.h, r.h) << c.area.w << "x" << c.area.h;
    // The rectangle comes back both through the pointer and as the return value, and the two must
    // agree.
    EXPECT_EQ(r.w, ret.w);
  }
}

TEST(PresentFrame, Border) {
  // The outer rectangle is the aspect fitted into the drawable: 256:240 in 1920x1080 gives
  // 1152x1080 at x = 384. The border must leave some picture inside, so 3x3 takes a border of 1
  // and keeps one pixel, while 2x2 takes none.
  struct Case {
    int dw, dh, aw, ah, mode;
    CycRect outer;
    int m;
  } cases[] = {
      {1920, 1080, 256, 240, 1, {384, 0, 1152, 1080}, 12},
      {1920, 1080, 256, 240, 2, {384, 0, 1152, 1080}, 49},
      {1920, 1080, 16, 9, 3, {0, 0, 1920, 1080}, 49},
      {800, 1200, 4, 3, 1, {0, 300, 800, 600}, 7},
      {768, 720, 256, 240, 0, {0, 0, 768, 720}, 8},
      {2, 2, 1, 1, 2, {0, 0, 2, 2}, 0},
      {3, 3, 1, 1, 2, {0, 0, 3, 3}, 1},
  };
  for (const Case& c : cases) {
    CycFrameGeometry g;
    cyc_present_frame_border(&g, c.dw, c.dh, c.aw, c.ah, c.mode);
    EXPECT_EQ(c.outer.x, g.outer.x) << c.dw << "x" << c.dh << " mode " << c.mode;
    EXPECT_EQ(c.outer.y, g.outer.y) << c.dw << "x" << c.dh << " mode " << c.mode;
    EXPECT_EQ(c.outer.w, g.outer.w) << c.dw << "x" << c.dh << " mode " << c.mode;
    EXPECT_EQ(c.outer.h, g.outer.h) << c.dw << "x" << c.dh << " mode " << c.mode;
    EXPECT_EQ(c.m, g.thickness) << c.dw << "x" << c.dh << " mode " << c.mode;
    // The inner rectangle is inset on both sides: with a border of 12, x goes from 384 to 396 and
    // the width from 1152 to 1128.
    EXPECT_EQ(g.outer.x + c.m, g.inner.x);
    EXPECT_EQ(g.outer.w - 2 * c.m, g.inner.w);
  }
  CycFrameGeometry g;
  cyc_present_frame_border(&g, 0, 100, 1, 1, 1);
  EXPECT_EQ(0, g.outer.w);
  EXPECT_EQ(0, g.thickness);
}

TEST(PresentFrame, Decoration) {
  CycFrameGeometry g;
  cyc_present_frame_border(&g, 1920, 1080, 256, 240, 2);
  CycQuadList list;
  // A band around the frame is four quads, one per side, so mode 2 with 12 quads draws three
  // bands.
  struct Case {
    int mode, quads;
  } cases[] = {{0, 0}, {1, 0}, {2, 12}, {3, 24}, {4, 28}};
  for (const Case& c : cases) {
    cyc_present_build_frame(&list, &g, c.mode, 0xFFB02B);
    EXPECT_EQ(c.quads, list.count) << c.mode;
  }
  cyc_present_build_frame(&list, &g, 2, 0xFFB02B);
  for (int i = 0; i < 4; i++) EXPECT_EQ(0xFFB02Bu, list.quad[i].color);
  // blend(F, (5,6,7), 66) per channel: (x*66 + t*190) >> 8.
  u32 top = ((0xFF * 66 + 5 * 190) >> 8) << 16 | ((0xB0 * 66 + 6 * 190) >> 8) << 8 | ((0x2B * 66 + 7 * 190) >> 8);
  EXPECT_EQ(top, list.quad[4].color);
  // The first band runs from the outer rect to the rect inset by c / 4.
  EXPECT_EQ(g.outer.x, list.quad[0].p[0].x);
  EXPECT_EQ(g.outer.y, list.quad[0].p[0].y);
  EXPECT_EQ(g.outer.x + g.thickness / 4, list.quad[0].p[3].x);
  // Quad 8 opens the third band, whose inner edge has to meet the picture without a gap.
  EXPECT_EQ(g.inner.x, list.quad[8].p[3].x);
  // A thin frame gets no decoration.
  CycFrameGeometry thin;
  cyc_present_frame_border(&thin, 120, 100, 256, 240, 2);
  // This guards the premise: if the border were 5 or thicker, the zero count below would not test
  // the thin case.
  ASSERT_LT(thin.thickness, 5);
  cyc_present_build_frame(&list, &thin, 2, 0xFFB02B);
  EXPECT_EQ(0, list.count);
  // The list never holds more than 32 quads.
  const u32 colors[4] = {1, 2, 3, 4};
  // With 30 quads held, only two of the four sides still fit; the other two are dropped.
  list.count = 30;
  cyc_present_add_frame_sides(&list, g.outer, g.inner, colors);
  EXPECT_EQ(32, list.count);
}

TEST(PresentPicture, PillarboxAndNative) {
  g_cyc_video_mode = CYC_VIDEO_16_9;
  cyc_present_set_width(426);
  // A new serial marks a new frame, so the first call below has to build the picture instead of
  // reusing an earlier one.
  g_cyc_frame_serial += 1;
  u64 pb = g_cyc_present_pillarboxed;
  int w, h;
  const u32* p = cyc_present_picture(&w, &h);
  EXPECT_EQ(426, w);
  EXPECT_EQ(240, h);
  // The bars share the spare width: (426 - 256) / 2 = 85, so console column 0 lands at 85 and
  // column 255 at 340.
  EXPECT_EQ(85, g_cyc_present_offset);
  EXPECT_EQ(0xFF000000u, p[0]);
  EXPECT_EQ(0xFF000000u, p[425]);
  EXPECT_EQ(g_cyc_frame_rgba[0], p[85]);
  EXPECT_EQ(g_cyc_frame_rgba[255 + 256 * 239], p[85 + 255 + 426 * 239]);
  cyc_present_picture(&w, &h);  // same frame: cached
  EXPECT_EQ(pb + 1, g_cyc_present_pillarboxed);
  g_cyc_video_mode = CYC_VIDEO_STOCK;
  cyc_present_set_width(256);
  u64 native = g_cyc_present_native;
  p = cyc_present_picture(&w, &h);
  EXPECT_EQ(256, w);
  // At the console's own width the frame buffer itself is returned, with no copy in between.
  EXPECT_EQ(g_cyc_frame_rgba, p);
  cyc_present_picture(&w, &h);
  EXPECT_EQ(native + 1, g_cyc_present_native);
}

TEST(PresentMapping, LogicalToConsole) {
  struct Case {
    int lx, ly, lw, off, x, y;
  } cases[] = {
      {0, 0, 256, 0, 0, 0},       {255, 239, 256, 0, 255, 239}, {256, 0, 256, 0, -1, -1},
      {10, 240, 256, 0, -1, -1},  {-1, 5, 256, 0, -1, -1},      {84, 10, 426, 85, -1, -1},
      {85, 10, 426, 85, 0, 10},   {340, 10, 426, 85, 255, 10},  {341, 10, 426, 85, -1, -1},
      {40, 10, 256, 85, 40, 10},  // the offset applies only above 256
  };
  for (const Case& c : cases) {
    // Starting at 7, a value no row expects, shows that both outputs are written even when the
    // position lies outside the picture and gives -1, -1.
    int x = 7, y = 7;
    cyc_present_logical_to_nes(c.lx, c.ly, c.lw, c.off, &x, &y);
    EXPECT_EQ(c.x, x) << c.lx << "," << c.ly << " w " << c.lw;
    EXPECT_EQ(c.y, y) << c.lx << "," << c.ly << " w " << c.lw;
  }
}

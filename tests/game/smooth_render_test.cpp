// The sub-frame renderer on hand-built snapshots: sizes, sprite rules under
// shifts, wrapping, shadows, outlines between groups, and its refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "game/arcade_smooth_render.h"

namespace {

constexpr u32 k_bg = 0xFF203040, k_c1 = 0xFFA01010, k_c3 = 0xFF10A010, k_p1 = 0xFF1010A0, k_shadow = 0xFF101010;

ArcadeSnapshot s_snap, s_next;
u32 s_layer[k_arcade_px];
u8 s_front[k_arcade_px];

struct Render : ::testing::Test {
  void SetUp() override {
    for (ArcadeSnapshot* s : {&s_snap, &s_next}) {
      memset(s, 0, sizeof *s);
      for (u32& p : s->bg_rgba) p = k_bg;
      memset(s->oam, 0xFF, sizeof s->oam);
      memset(s->line_mask, 0x1E, sizeof s->line_mask);
      // Tile 1: colour 1 everywhere; tile 2: colour 3 everywhere; tile 3:
      // colour 1 in its left column only.
      for (int r = 0; r < 8; r++) {
        s->chr[16 + r] = 0xFF;
        s->chr[32 + r] = s->chr[40 + r] = 0xFF;
        s->chr[48 + r] = 0x80;
      }
      s->palette[17] = k_c1;
      s->palette[19] = k_c3;
      s->palette[21] = k_p1;
      memset(s->group_present, 1, sizeof s->group_present);
      s->valid = 1;
    }
    for (u32& p : s_layer) p = k_bg;
    memset(s_front, 0, sizeof s_front);
  }
  static void sprite(int i, int x, int y, int tile, int attr, int group) {
    for (ArcadeSnapshot* s : {&s_snap, &s_next}) {
      u8* o = &s->oam[4 * i];
      o[0] = (u8)(y - 1);  // drawn from the line after its Y
      o[1] = (u8)tile;
      o[2] = (u8)attr;
      o[3] = (u8)x;
      s->sprite_group[i] = (u8)group;
    }
  }
  static void motion(int g, int dx, int dy) {
    s_next.group_x[g] = (i16)dx;
    s_next.group_y[g] = (i16)dy;
  }
  static const u32* draw(int k, int s, int* w = nullptr) {
    int ww = 0, hh = 0;
    const u32* p = arcade_smooth_render_scaled(&s_snap, &s_next, k, s, &ww, &hh);
    if (w) *w = ww;
    return p;
  }
  static u32 at(const u32* p, int w, int x, int y) { return p[y * w + x]; }
};

TEST_F(Render, SizesAndSubFrameZeroNative) {
  sprite(0, 40, 40, 1, 0, 1);
  motion(1, 2, 0);
  s_snap.outline_layer = s_layer;
  int w = 0, h = 0;
  const struct {
    int k, s, w, h;
  } cases[] = {{0, 2, 256, 240}, {1, 2, 512, 480}, {0, 3, 256, 240}, {2, 3, 768, 720}, {1, 1, 256, 240}};
  for (const auto& c : cases) {
    ASSERT_NE(arcade_smooth_render_scaled(&s_snap, &s_next, c.k, c.s, &w, &h), nullptr) << c.k << "/" << c.s;
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
}

TEST_F(Render, BehindBackgroundSpriteStillHidesLowerSprites) {
  // Opaque background over the left half of the sprites.
  for (int y = 50; y < 58; y++)
    for (int x = 50; x < 54; x++) s_snap.pixel_info[y * 256 + x] = 1;
  sprite(0, 50, 50, 1, 0x20, 2);  // behind the background
  sprite(1, 50, 50, 2, 0, 3);     // lower priority, in front of it
  int w;
  const u32* p = draw(0, 1, &w);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(at(p, w, 51, 52), k_bg) << "hidden sprite 0 hides sprite 1 too";
  EXPECT_EQ(at(p, w, 55, 52), k_c1) << "sprite 0 shows over transparent background";
}

TEST_F(Render, NinthSpriteOfALineIsNeverDrawn) {
  for (int i = 0; i < 8; i++) sprite(i, 8 * i, 100, 1, 0, 2);
  sprite(8, 150, 100, 1, 1, 3);   // the ninth, palette 1
  sprite(9, 150, 120, 1, 1, 3);   // same group, alone on its lines
  motion(3, 4, 0);
  for (int k : {0, 1, 2}) {
    int w;
    const u32* p = draw(k, 2, &w);
    ASSERT_NE(p, nullptr);
    const int s = k == 0 ? 1 : 2;
    int ninth = 0, tenth = 0;
    for (int y = 0; y < 240 * s; y++)
      for (int x = 0; x < 256 * s; x++)
        if (at(p, w, x, y) == k_p1) (y < 110 * s ? ninth : tenth)++;
    EXPECT_EQ(ninth, 0) << k;
    EXPECT_EQ(tenth, 64 * s * s) << k;
  }
}

TEST_F(Render, ShiftsAndWrappedColumns) {
  const struct {
    int x, dx, k, s;
    int first;  // first output column of the sprite's left pixel column (tile 3)
  } cases[] = {
      {40, 3, 1, 2, 83},    // k/N of a 3 px step: 1.5 NES pixels
      {40, 3, 2, 3, 126},   // 2 x 3 output pixels at 3x
      {254, 4, 1, 1, 2},    // past the right edge: the left side
      {1, -4, 1, 2, 510},   // negative shift wraps too (2 - 4 mod 512)
      {40, 0, 1, 2, 80},
  };
  for (const auto& c : cases) {
    SetUp();
    sprite(0, c.x, 60, 3, 0, 4);
    motion(4, c.dx, 0);
    int w;
    const u32* p = draw(c.k, c.s, &w);
    ASSERT_NE(p, nullptr);
    int found = -1;
    for (int x = 0; x < w && found < 0; x++)
      if (at(p, w, x, 61 * c.s) == k_c1) found = x;
    EXPECT_EQ(found, c.first) << c.x << " " << c.dx << " k" << c.k << "/" << c.s;
  }
}

TEST_F(Render, ShadowsFallOnFreeBackgroundOnly) {
  s_snap.shadow_layer = s_layer;
  s_snap.shadow_colour = k_shadow;
  s_snap.front_mask_ref = s_front;
  sprite(0, 40, 40, 1, 0, 2);  // shadow lands on x 43..50, y 44..51
  sprite(1, 49, 50, 2, 0, 3);  // a sprite covering (49..56, 50..57)
  s_snap.pixel_info[46 * 256 + 48] = 1;
  s_front[47 * 256 + 48] = 2;
  for (int s : {1, 2, 3}) {
    int w;
    const u32* p = draw(s == 1 ? 0 : 1, s, &w);
    ASSERT_NE(p, nullptr);
    auto px = [&](int x, int y) { return at(p, w, x * s, y * s); };
    EXPECT_EQ(px(48, 45), k_shadow) << s;
    EXPECT_EQ(px(48, 46), k_bg) << "opaque background " << s;
    EXPECT_EQ(px(48, 47), k_bg) << "front tile " << s;
    EXPECT_EQ(px(49, 50), k_c3) << "the sprite stays " << s;
    EXPECT_EQ(px(42, 49), k_bg) << "left of the shadow " << s;
    EXPECT_EQ(px(45, 42), k_c1) << "the sprite itself " << s;
  }
}

TEST_F(Render, OutlinesBetweenGroupsByRank) {
  s_snap.outline_layer = s_layer;
  sprite(0, 50, 50, 1, 0, 1);  // front group
  sprite(1, 54, 50, 2, 0, 2);  // behind it, sticking out to the right
  for (int s : {1, 2}) {
    int w;
    const u32* p = draw(s == 1 ? 0 : 1, s, &w);
    ASSERT_NE(p, nullptr);
    auto px = [&](int x, int y) { return at(p, w, x * s, y * s + s - 1); };
    EXPECT_EQ(px(49, 52), k_arcade_black) << "background beside the front group " << s;
    EXPECT_EQ(px(57, 52), k_c1) << "the front group keeps its edge " << s;
    EXPECT_EQ(px(58, 52), k_arcade_black) << "the group behind is outlined where it meets the front one " << s;
    EXPECT_EQ(px(59, 52), k_c3) << s;
    EXPECT_EQ(px(62, 52), k_arcade_black) << "background beside the group behind " << s;
    EXPECT_EQ(px(63, 52), k_bg) << s;
  }
}

TEST_F(Render, Refusals) {
  sprite(0, 40, 40, 1, 0, 2);
  sprite(1, 80, 40, 1, 0, 3);
  motion(2, 1, 0);
  ASSERT_NE(draw(1, 2), nullptr);
  const struct {
    const char* name;
    void (*spoil)();
    int k, s;
  } cases[] = {
      {"generations differ", [] { s_next.generation = 1; }, 1, 2},
      {"scale above 3", [] {}, 1, 4},
      {"scale 0", [] {}, 0, 0},
      {"shift above scale", [] {}, 3, 2},
      {"not valid", [] { s_snap.valid = 0; }, 0, 1},
      {"group sets differ", [] { s_next.oam[4] = 0xF0; }, 1, 2},
      {"group not present", [] { s_next.group_present[3] = 0; }, 1, 2},
      {"x motion above 12", [] { motion(2, 13, 0); }, 1, 2},
      {"y motion above 12", [] { motion(2, 0, -13); }, 1, 2},
  };
  for (const auto& c : cases) {
    SetUp();
    sprite(0, 40, 40, 1, 0, 2);
    sprite(1, 80, 40, 1, 0, 3);
    motion(2, 1, 0);
    c.spoil();
    EXPECT_EQ(draw(c.k, c.s), nullptr) << c.name;
  }
  // A column motion is taken modulo 256: 250 is -6.
  SetUp();
  sprite(0, 40, 40, 1, 0, 2);
  motion(2, 250, 0);
  int vx[33], vy[33];
  EXPECT_TRUE(arcade_smooth_track_sprites(&s_snap, &s_next, vx, vy));
  EXPECT_EQ(vx[2], -6);
}

TEST_F(Render, TallSpritesAndFlips) {
  // 8x16 on its lines: the bottom half comes from the next tile, flipped
  // vertically it comes first.
  for (int y = 0; y < 240; y++) s_snap.line_tall[y] = 1;
  sprite(0, 20, 20, 2, 0, 2);           // tiles 2 (colour 3) and 3 (left column)
  sprite(1, 60, 20, 2, 0x80 | 0x40, 2);  // both flips
  int w;
  const u32* p = draw(0, 1, &w);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(at(p, w, 25, 21), k_c3);
  EXPECT_EQ(at(p, w, 20, 30), k_c1);
  EXPECT_EQ(at(p, w, 25, 30), k_bg);
  EXPECT_EQ(at(p, w, 67, 21), k_c1) << "flipped: the left column is on the right, on top";
  EXPECT_EQ(at(p, w, 60, 21), k_bg);
  EXPECT_EQ(at(p, w, 62, 30), k_c3);
}

}  // namespace

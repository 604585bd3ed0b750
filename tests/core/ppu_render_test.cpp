// Rendering pipeline on a small fixture: an opaque background of one tile,
// a few sprites; the PPU is clocked directly, without the CPU.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/cart/cyc_cart.h"
#include "core/cyc_bus.h"
#include "core/cyc_machine.h"
#include "core/cyc_ppu.h"
#include "core/cyc_run.h"

namespace {

constexpr u8 kWhite = 0x30, kRed = 0x16;

// NROM with 8 KB of CHR RAM; tile 1 is solid colour 3, the nametable is all
// tile 1, OAM is empty (Y = $FF), rendering on.
void setup(u32 align = 0) {
  std::vector<u8> img(16 + 16384, 0xEA);
  const u8 header[16] = {'N', 'E', 'S', 0x1A, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  memcpy(img.data(), header, 16);
  ASSERT_TRUE(cyc_machine_load_cart(img.data(), img.size()));
  cyc_machine_power_on(align);
  g_cyc_line_callback_line = -1;
  ASSERT_NE(g_cyc_cart.chr, nullptr);
  memset(g_cyc_cart.chr + 16, 0xFF, 16);
  CycPpu& p = g_cyc_ppu;
  memset(p.ciram, 1, 0x3C0);
  memset(p.ciram + 0x3C0, 0, 0x40);
  memset(p.oam, 0xFF, sizeof p.oam);
  p.palette[0] = 0x0F;
  p.palette[3] = kWhite;
  p.palette[0x13] = kRed;
  // Let the CPU-interface latch chain settle from its all-zero power-on state
  // (it runs one phantom read, which steps v).
  for (int i = 0; i < 8; i++) {
    cyc_ppu_phase1();
    cyc_ppu_phase2();
  }
  p.v = 0;
  p.show_bg = p.instant_bg = p.show_bg8 = 1;
  p.show_spr = p.instant_spr = p.show_spr8 = 1;
  g_cyc_ppu_path = 0;
}

void sprite(u32 i, u8 y, u8 tile, u8 attr, u8 x) {
  u8* o = &g_cyc_ppu.oam[i * 4];
  o[0] = y;
  o[1] = tile;
  o[2] = attr;
  o[3] = x;
}

// Runs from where the PPU stands to line 241 dot 1 (flags not yet cleared).
void run_to_vblank() {
  g_cyc_frame_done = 0;
  for (u32 guard = 0; guard < 400000 && !g_cyc_frame_done; guard++) {
    cyc_ppu_phase1();
    cyc_ppu_phase2();
  }
  ASSERT_TRUE(g_cyc_frame_done);
}

u16 pixel(u32 x, u32 y) { return g_cyc_picture[y * CYC_PIC_W + x]; }

TEST(PpuRender, BackgroundAndSpriteReachThePicture) {
  setup();
  sprite(0, 49, 1, 0, 50);
  run_to_vblank();
  EXPECT_EQ(pixel(10, 10) & 0x3F, kWhite);
  EXPECT_EQ(pixel(52, 53) & 0x3F, kRed);
  EXPECT_EQ(g_cyc_pixel_info[53 * CYC_PIC_W + 52], 1);
  // Line info of a visible line: control and mask bits.
  EXPECT_EQ(g_cyc_line_info[53 * 6 + 4], 0x1E);
}

struct HitCase {
  u8 x, y;
  bool bg8, spr8;
  bool hit;
};

TEST(PpuRender, SpriteZeroHitEdges) {
  const HitCase cases[] = {
      {50, 49, true, true, true},    // plain overlap
      {255, 49, true, true, false},  // x = 255 never hits
      {254, 49, true, true, true},
      {0, 49, false, true, false},   // left 8 pixels clipped for the background
      {0, 49, true, false, false},   // ... or for sprites
      {0, 49, true, true, true},
      {50, 239, true, true, false},  // Y 239 shows on no visible line
  };
  for (const HitCase& c : cases) {
    setup();
    g_cyc_ppu.show_bg8 = c.bg8;
    g_cyc_ppu.show_spr8 = c.spr8;
    sprite(0, c.y, 1, 0, c.x);
    run_to_vblank();  // hits become possible from the pre-render line on
    run_to_vblank();
    EXPECT_EQ(g_cyc_ppu.s0hit, c.hit ? 1 : 0) << "x " << (int)c.x << " y " << (int)c.y << " bg8 " << c.bg8
                                              << " spr8 " << c.spr8;
  }
}

TEST(PpuRender, OverflowWithNineSpritesAndTheDiagonalFetch) {
  // Nine sprites on a line: the flag sets.
  setup();
  for (u32 i = 0; i < 9; i++) sprite(i, 100, 1, 0, (u8)(i * 10));
  run_to_vblank();
  EXPECT_EQ(g_cyc_ppu.overflow, 1);
  // Eight: it does not.
  setup();
  for (u32 i = 0; i < 8; i++) sprite(i, 100, 1, 0, (u8)(i * 10));
  run_to_vblank();
  EXPECT_EQ(g_cyc_ppu.overflow, 0);
  // Eight, then an out-of-range ninth: the next test reads sprite 9's tile
  // byte (the address moved by 5), which is in range here.
  setup();
  for (u32 i = 0; i < 8; i++) sprite(i, 100, 1, 0, (u8)(i * 10));
  sprite(8, 200, 200, 0, 0);
  sprite(9, 200, 100, 0, 0);
  run_to_vblank();
  EXPECT_EQ(g_cyc_ppu.overflow, 1);
}

struct HookLog {
  u32 calls = 0;
  u32 last_sprite = 99;
};

int hook(u32 sprite, const u8* bytes, void* user) {
  HookLog* log = (HookLog*)user;
  log->calls++;
  log->last_sprite = sprite;
  return bytes[3] == 50 ? 5 : 200;  // 200 is out of range: no flag
}

TEST(PpuRender, CaptureTagsSpritePixelsWithTheHookFlag) {
  setup();
  HookLog log;
  g_cyc_oam_write_hook = hook;
  g_cyc_oam_write_user = &log;
  g_cyc_ppu_spr_capture = 1;
  g_cyc_ppu_bg_capture = 1;
  // OAM writes go through the port while rendering is off (at line 245).
  g_cyc_ppu.show_bg = g_cyc_ppu.show_spr = 0;
  g_cyc_ppu.scanline = 245;
  cyc_ppu_write_reg(0x2003, 0);
  const u8 bytes[8] = {49, 1, 0, 50, 120, 1, 0, 120};
  for (u8 b : bytes) cyc_ppu_write_reg(0x2004, b);
  EXPECT_EQ(log.calls, 2u);
  EXPECT_EQ(log.last_sprite, 1u);
  EXPECT_EQ(g_cyc_spr_flags[0], 5);
  EXPECT_EQ(g_cyc_spr_flags[1], 0);
  g_cyc_ppu.show_bg = g_cyc_ppu.show_spr = 1;
  g_cyc_ppu_path = 0;
  run_to_vblank();  // to the end of this frame
  run_to_vblank();  // a whole frame
  EXPECT_EQ(g_cyc_spr_id_map[53 * CYC_PIC_W + 52], 3 | 5 << 2);
  EXPECT_EQ(g_cyc_spr_id_map[123 * CYC_PIC_W + 122], 3);  // sprite 1: no flag
  EXPECT_EQ(g_cyc_spr_id_map[10 * CYC_PIC_W + 10], 0);
  // The background-only picture has no sprite in it.
  EXPECT_EQ(g_cyc_bg_picture[53 * CYC_PIC_W + 52] & 0x3F, kWhite);
  EXPECT_EQ(g_cyc_bg_picture_done, 1);
  g_cyc_oam_write_hook = nullptr;
  g_cyc_oam_write_user = nullptr;
  g_cyc_ppu_spr_capture = 0;
  g_cyc_ppu_bg_capture = 0;
}

TEST(PpuRender, ZapperSeesBrightPixelsNearItsAim) {
  cyc_ppu_build_palette();
  for (u8 bg : {kWhite, (u8)0x0F}) {
    setup();
    g_cyc_ppu.palette[3] = bg;
    g_cyc_zapper.attached = 1;
    g_cyc_zapper.x = 100;
    g_cyc_zapper.y = 100;
    run_to_vblank();
    if (bg == kWhite) {
      // Set at line 96 or so, for 6,820 dots.
      EXPECT_GT(g_cyc_zapper.light_until, 96u * 341 + 6820);
      EXPECT_LT(g_cyc_zapper.light_until, 105u * 341 + 6820);
    } else {
      EXPECT_EQ(g_cyc_zapper.light_until, 0u);
    }
    g_cyc_zapper.attached = 0;
  }
}

TEST(PpuRender, BackdropFollowsVWhileRenderingIsOffInThePalette) {
  setup();
  g_cyc_ppu.show_bg = g_cyc_ppu.show_spr = 0;
  g_cyc_ppu.instant_bg = g_cyc_ppu.instant_spr = 0;
  g_cyc_ppu.v = 0x3F03;
  run_to_vblank();
  EXPECT_EQ(pixel(100, 100) & 0x3F, kWhite);
  setup();
  g_cyc_ppu.show_bg = g_cyc_ppu.show_spr = 0;
  g_cyc_ppu.instant_bg = g_cyc_ppu.instant_spr = 0;
  g_cyc_ppu.v = 0x2003;
  run_to_vblank();
  EXPECT_EQ(pixel(100, 100) & 0x3F, 0x0F);
}

// Rows of OAM (8-byte units, 1..31) that now equal row 0.
u32 rows_equal_to_row0() {
  u32 n = 0;
  for (u32 r = 1; r < 32; r++) n += memcmp(&g_cyc_ppu.oam[8 * r], &g_cyc_ppu.oam[0], 8) == 0;
  return n;
}

void run_to(u32 line, u32 d) {
  while (!(g_cyc_ppu.scanline == line && g_cyc_ppu.dot == d)) {
    cyc_ppu_phase1();
    cyc_ppu_phase2();
  }
}

// Rendering switched off on a visible line (in the secondary-OAM clear or in
// evaluation) copies OAM row 0 over one row when it comes back on in
// vertical blank, on the pre-render line; never while it is still going off,
// and not when it comes back on within the frame, at any alignment.
TEST(PpuRender, SwitchOffMidFrameCopiesRowZeroWhenRenderingRestarts) {
  struct Case {
    u32 off_dot, on_line;
    u32 copies;
  };
  const Case cases[] = {{150, 110, 0}, {14, 110, 0}, {15, 110, 0}, {150, 245, 1}, {14, 245, 1}, {15, 245, 1}};
  for (u32 align = 0; align < 4; align++)
    for (const Case& c : cases) {
      SCOPED_TRACE("align " + std::to_string(align) + ", off at dot " + std::to_string(c.off_dot) +
                   ", on at line " + std::to_string(c.on_line));
      setup(align);
      // Sprites 0-3 are on line 100, so secondary OAM is part filled when
      // rendering goes off and the row recorded is not row 0.
      for (u32 i = 0; i < 256; i++) g_cyc_ppu.oam[i] = (i & 3) == 0 ? (i < 16 ? 96 : 0xF0) : (u8)i;
      run_to_vblank();
      run_to(100, c.off_dot);
      cyc_ppu_write_reg(0x2001, 0x00);
      g_cyc_ppu_path = 0;
      run_to(c.on_line, 10);
      EXPECT_EQ(rows_equal_to_row0(), 0u) << "copied while rendering was off";
      cyc_ppu_write_reg(0x2001, 0x1E);
      g_cyc_ppu_path = 0;
      run_to(c.on_line, 20);
      EXPECT_EQ(rows_equal_to_row0(), 0u) << "copied as rendering came back";
      run_to(10, 10);
      EXPECT_EQ(rows_equal_to_row0(), c.copies);
    }
  // Rendering left on copies nothing.
  setup();
  for (u32 i = 0; i < 256; i++) g_cyc_ppu.oam[i] = (i & 3) == 0 ? (i < 16 ? 96 : 0xF0) : (u8)i;
  run_to_vblank();
  run_to(10, 10);
  EXPECT_EQ(rows_equal_to_row0(), 0u);
}

}  // namespace

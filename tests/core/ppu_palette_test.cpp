// Colour table and the palette corruption quirk.
#include <gtest/gtest.h>

#include <cstring>

#include "core/cyc_bus.h"
#include "core/cyc_ppu.h"

namespace {

// Checks the built colour table and then how the palette quirk rewrites palette RAM. The colour
// test builds the table before reading it. The quirk tests share the global PPU and hardware
// state: each run starts from a known palette at alignment 2, puts the entry selector in the low
// bits of v, calls the quirk with a type and compares the entries afterwards.
TEST(PpuColours, TableGivesTheKnownColours) {
  cyc_ppu_build_palette();
  const struct {
    u32 index;
    u32 rgb;
  } cases[] = {
      {0x00, 0x666666}, {0x01, 0x0020B9}, {0x16, 0xC63500},
      {0x20, 0xFFFFFF}, {0x0D, 0x000000}, {0x60, 0xFFC299},
  };
  for (const auto& c : cases)
    EXPECT_EQ(g_cyc_palette_rgba[c.index], 0xFF000000u | c.rgb) << std::hex << c.index;
  // Without emphasis hues 14 and 15 are black at every level; alpha is 255.
  for (u32 i = 0; i < 512; i++) {
    EXPECT_EQ(g_cyc_palette_rgba[i] >> 24, 0xFFu);
    if (i < 64 && (i & 14) == 14) {
      EXPECT_EQ(g_cyc_palette_rgba[i] & 0xFFFFFF, 0u) << i;
    }
  }
}

class PpuQuirk : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_align_ = g_cyc_hw.align;
    g_cyc_hw.align = 2;
    // Bit 6 is set in each entry so that masking to six bits is visible: entry 0 holds 0x43, while
    // P[0] keeps 0x03.
    for (u32 i = 0; i < 32; i++) g_cyc_ppu.palette[i] = (u8)(0x40 | (i * 7 + 3));
    for (u32 i = 0; i < 16; i++) P[i] = g_cyc_ppu.palette[i] & 0x3F;
  }
  void TearDown() override { g_cyc_hw.align = saved_align_; }
  u8 P[16];
  u8 saved_align_ = 0;
};

TEST_F(PpuQuirk, OnlyAtAlignment2AndAlwaysMasked) {
  u8 before[32];
  memcpy(before, g_cyc_ppu.palette, 32);
  // At these alignments even bit 6 must survive, so the bytes are compared unmasked.
  for (u32 a : {0u, 1u, 3u}) {
    g_cyc_hw.align = (u8)a;
    cyc_ppu_palette_quirk(1);
    EXPECT_EQ(memcmp(before, g_cyc_ppu.palette, 32), 0) << "align " << a;
  }
  g_cyc_hw.align = 2;
  g_cyc_ppu.v = 0x3F01;  // type 1 with e = 1: no entry changes
  cyc_ppu_palette_quirk(1);
  for (u32 i = 0; i < 32; i++) EXPECT_EQ(g_cyc_ppu.palette[i], before[i] & 0x3F) << i;
}

TEST_F(PpuQuirk, Type0IsTheMajorityOfThreeEntries) {
  g_cyc_ppu.palette[0] = 0x15;
  g_cyc_ppu.palette[4] = 0x15;
  g_cyc_ppu.palette[5] = 0x2A;
  g_cyc_ppu.v = 0x3C05;
  cyc_ppu_palette_quirk(0);
  EXPECT_EQ(g_cyc_ppu.palette[5], 0x15);
  // Here the three inputs differ, so the vote is per bit: 0x30 | (0x0F & 0x3F) gives 0x3F. Entry 5
  // is set again because the first call overwrote it.
  g_cyc_ppu.palette[0] = 0x0F;
  g_cyc_ppu.palette[4] = 0x33;
  g_cyc_ppu.palette[5] = 0x3C;
  cyc_ppu_palette_quirk(0);
  EXPECT_EQ(g_cyc_ppu.palette[5], (0x33 & 0x3C) | (0x0F & (0x33 | 0x3C)));
}

TEST_F(PpuQuirk, TablesRewriteTheListedEntries) {
  // Concrete palette: P[i] = (i * 7 + 3) & 0x3F.
  const u8 p0 = P[0], p1 = P[1], p2 = P[2], p3 = P[3], p7 = P[7], p11 = P[11], p13 = P[13],
           p14 = P[14], p15 = P[15];
  struct Row {
    u32 type, e, entry;
    u8 value;
  } rows[] = {
      {1, 0, 0, (u8)(p0 | (p1 & p13))},
      {1, 0, 12, p13},
      {1, 3, 3, (u8)((p1 | p13) & p3)},
      {2, 3, 3, (u8)(p3 & (p2 | p14))},
      {2, 1, 3, (u8)(p3 & (p2 | p14 | 0x3C))},
      {3, 0, 0, (u8)(p3 | (p15 & p0))},
      {3, 2, 10, p11},
      {3, 14, 6, p7},
  };
  u8 fresh[32];
  memcpy(fresh, g_cyc_ppu.palette, 32);
  for (const Row& r : rows) {
    // Each row needs the original palette, since its expected value is built from the starting
    // entries. For type 2, e = 3: 0x18 & (0x11 | 0x25) = 0x10.
    memcpy(g_cyc_ppu.palette, fresh, 32);
    g_cyc_ppu.v = (u16)(0x3C00 | r.e);
    cyc_ppu_palette_quirk(r.type);
    EXPECT_EQ(g_cyc_ppu.palette[r.entry], r.value & 0x3F) << "type " << r.type << " e " << r.e;
  }
  // Rows listed as "no change" leave all entries (masked) as they were.
  for (u32 e : {1u, 5u, 9u, 13u}) {
    memcpy(g_cyc_ppu.palette, fresh, 32);
    g_cyc_ppu.v = (u16)(0x3C00 | e);
    cyc_ppu_palette_quirk(1);
    // Comparing with P also proves that bit 6 was cleared.
    for (u32 i = 0; i < 16; i++) EXPECT_EQ(g_cyc_ppu.palette[i], P[i]) << "e " << e;
  }
}

}  // namespace

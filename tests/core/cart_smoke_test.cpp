// Every cartridge board of the table loads a synthetic image that its
// support rule accepts and runs 10 frames with rendering on, with register
// writes scattered over $4020-$5FFF and $8000-$FFFF between frames, without
// the CPU jamming (and, under the sanitizer build, without a report).
#include <gtest/gtest.h>

#include "core/cart/cyc_cart.h"
#include "tests/core/cart_image.h"
#include "tests/core/machine_fixture.h"

namespace {

// An image the support rule of `mapper` accepts.
carttest::Cart smoke_cart(u16 mapper) {
  carttest::Cart k;
  k.mapper = mapper;
  switch (mapper) {
    case 40: k.prg_kb = 64; k.chr_kb = 8; break;
    case 77: k.chr_kb = 32; k.chr_ram = 7; k.flags6 = 8; break;
    case 96: k.chr_kb = 0; k.chr_ram = 9; break;
    case 119: k.chr_kb = 64; k.chr_ram = 7; break;
    case 153: k.prg_kb = 512; k.chr_kb = 0; k.chr_ram = 7; k.prg_ram = 0x70; break;
    case 157: k.chr_kb = 0; k.chr_ram = 7; break;
    case 159: k.prg_ram = 0x10; break;
    case 185: k.prg_kb = 32; k.chr_kb = 8; break;
    case 210: k.sub = 1; break;
    default: break;
  }
  return k;
}

}  // namespace

TEST(CartSmoke, EveryBoardRunsTenFrames) {
  ASSERT_EQ(g_board_table_count, 80u);
  for (u32 row = 0; row < g_board_table_count; row++) {
    const u16 mapper = static_cast<u16>(g_board_table[row].mapper);
    if (mapper == 20) continue;  // the disk adapter is set up from a disk image, not a cartridge
    SCOPED_TRACE(g_board_table[row].name);
    const std::vector<u8> img = carttest::image(smoke_cart(mapper));
    CycCartInfo info;
    ASSERT_TRUE(cyc_cart_parse_image(img.data(), img.size(), &info));
    ASSERT_TRUE(cyc_cart_board_supported(&info));
    ASSERT_TRUE(cyctest::boot(img));
    ASSERT_EQ(g_cyc_cart.mapper, mapper);
    cyc_ppu_write_reg(0x2000, 0x80);
    cyc_ppu_write_reg(0x2001, 0x1E);
    u32 seed = 0x12345u + mapper;
    for (int f = 0; f < 10; f++) {
      cyc_run_frame();
      for (int i = 0; i < 32; i++) {
        seed = seed * 1103515245u + 12345u;
        u16 a = static_cast<u16>(seed >> 8);
        if (a < 0x4020) a = static_cast<u16>(a | 0x8000);
        if (a >= 0x6000 && a < 0x8000) a = static_cast<u16>(a + 0x2000);
        cyc_board_write(a, static_cast<u8>(seed >> 24));
      }
    }
    EXPECT_EQ(g_cyc_cpu.jammed, 0);
  }
}

// Mapper 20 is the disk system: it has its row, but is refused as a cartridge.
TEST(CartSmoke, DiskSystemIsNotACartridgeBoard) {
  EXPECT_NE(cyc_board_find(20), nullptr);
  carttest::Cart k;
  k.mapper = 20;
  k.prg_kb = 16;
  k.chr_kb = 0;
  k.chr_ram = 7;
  k.prg_ram = 9;
  const std::vector<u8> img = carttest::image(k);
  EXPECT_FALSE(cyc_machine_load_cart(img.data(), img.size()));
}

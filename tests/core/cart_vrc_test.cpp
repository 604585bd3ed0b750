// Konami VRC boards over bank-numbered images: register writes -> slots and
// mirroring per mapper and submapper, the shared VRC interrupt in scanline
// and cycle mode, VRC3's counter, VRC2's $6000 bit, VRC6 CHR modes,
// nametables and sound steps, and the VRC7 register side.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "core/cart/cyc_board_vrc.h"
#include "core/cart/cyc_vrc7.h"
#include "tests/core/cart_image.h"

using namespace carttest;

namespace {

struct Case {
  const char* what;
  Cart cart;
  std::vector<std::pair<u16, u8>> writes;
  Banks prg;
  Banks chr;
  int mirroring;  // -1: not checked
};

Banks chr1(std::initializer_list<int> v) {
  Banks b{};
  int i = 0;
  for (int x : v) b[i++] = x;
  return b;
}

}  // namespace

TEST(CartVrc, RegisterWritesToSlots) {
  const Case cases[] = {
      {"VRC4a/c reset", C(21), {}, prg8(0, 1, 30, 31), Banks{}, 1},
      {"VRC4a PRG swap", C(21), {{0x8000, 5}, {0x9004, 2}}, prg8(30, 1, 5, 31), Banks{}, -1},
      {"VRC4c CHR nibbles (A6/A7)", C(21), {{0xB000, 3}, {0xB040, 1}, {0xB080, 7}, {0xB0C0, 0}},
       prg8(0, 1, 30, 31), chr1({19, 7, 0, 0, 0, 0, 0, 0}), -1},
      {"VRC4 one-screen upper", C(21), {{0x9000, 3}}, prg8(0, 1, 30, 31), Banks{}, 3},
      {"VRC2a CHR halved", C(22, 0, 128, 128), {{0xB000, 6}, {0xB001, 9}, {0xB002, 0}},
       prg8(0, 1, 14, 15), chr1({3, 4, 0, 0, 0, 0, 0, 0}), -1},
      {"VRC2 mirroring takes bit 0", C(22, 0, 128, 128), {{0x9000, 3}}, prg8(0, 1, 14, 15), Banks{}, 0},
      {"VRC4e (23) A2/A3", C(23), {{0xA000, 9}, {0xC000, 4}, {0xC004, 2}}, prg8(0, 9, 30, 31),
       chr1({0, 0, 36, 0, 0, 0, 0, 0}), -1},
      {"VRC4b (25) A0/A1 swapped", C(25), {{0xE001, 5}, {0xE008, 1}}, prg8(0, 1, 30, 31),
       chr1({0, 0, 0, 0, 0, 0, 16, 5}), -1},
      {"VRC4d (25) A2/A3 sub 2", C(25, 2), {{0xE004, 5}, {0xE008, 1}}, prg8(0, 1, 30, 31),
       chr1({0, 0, 0, 0, 0, 0, 16, 5}), -1},
      {"VRC2c (25 sub 3) 4-bit high nibble", C(25, 3), {{0xB002, 0x1F}}, prg8(0, 1, 30, 31),
       chr1({0xF0, 0, 0, 0, 0, 0, 0, 0}), -1},
      {"VRC1", C(75, 0, 128, 128), {{0x8000, 3}, {0xA000, 4}, {0xC000, 5}, {0x9000, 7}, {0xE000, 2}, {0xF000, 1}},
       prg8(3, 4, 5, 15), {72, 73, 74, 75, 68, 69, 70, 71}, 0},
      {"VRC1 reset", C(75, 0, 128, 128), {}, prg8(0, 1, 2, 15), {0, 1, 2, 3, 0, 1, 2, 3}, 1},
      {"VRC3", C(73, 0, 128, 0), {{0xF000, 3}}, {12, 13, 14, 15, 28, 29, 30, 31}, seq(0), -1},
      {"VRC6a banks", C(24), {{0x8000, 3}, {0xC000, 9}}, {12, 13, 14, 15, 18, 19, 62, 63}, Banks{}, -1},
      {"VRC6a CHR mode 1", C(24), {{0xB003, 0x21}, {0xD000, 4}, {0xD001, 7}, {0xD002, 8}, {0xD003, 10}},
       {0, 1, 2, 3, 0, 1, 62, 63}, {4, 5, 6, 7, 8, 9, 10, 11}, -1},
      {"VRC6b A0/A1 swapped", C(26), {{0xB003, 0x21}, {0xD001, 8}, {0xD002, 4}},
       {0, 1, 2, 3, 0, 1, 62, 63}, {0, 1, 4, 5, 8, 9, 0, 1}, -1},
      {"VRC6 mode 2 without bit 5", C(24), {{0xB003, 0x02}, {0xE000, 6}, {0xE001, 9}},
       {0, 1, 2, 3, 0, 1, 62, 63}, {0, 0, 0, 0, 6, 6, 9, 9}, -1},
      {"VRC7", C(85, 0, 256, 128), {{0x8000, 5}, {0x8010, 6}, {0x8008, 7}, {0x9000, 8}, {0xA000, 3}, {0xA010, 4},
                                     {0xB000, 5}, {0xE000, 1}},
       prg8(5, 7, 8, 31), chr1({3, 4, 5, 0, 0, 0, 0, 0}), 0},
      {"VRC7 reset", C(85, 0, 256, 128), {}, prg8(1, 2, 0, 31), Banks{}, 1},
      {"VRC7a (sub 1) takes A3 only", C(85, 1, 256, 128), {{0x8010, 6}, {0x8008, 9}}, prg8(6, 9, 0, 31), Banks{},
       -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_TRUE(load(k.cart));
    for (const auto& w : k.writes) cyc_board_write(w.first, w.second);
    EXPECT_EQ(prg_banks(), k.prg);
    EXPECT_EQ(chr_banks(), k.chr);
    if (k.mirroring >= 0) {
      EXPECT_EQ(g_cyc_cart.mirroring, k.mirroring);
    }
  }
}

// Writes during cycle N: the stamped cycle N+1 does not count.
TEST(CartVrc, ScanlineModeFiresEveryTwoLinesWithLatchFE) {
  ASSERT_TRUE(load(C(21)));
  EXPECT_EQ(g_cyc_cart.cycle_tick, 1);
  g_cyc_hw.cycles = 500;
  cyc_board_write(0xF000, 0x0E);  // latch low nibble
  cyc_board_write(0xF002, 0x0F);  // latch high nibble
  cyc_board_write(0xF004, 0x03);  // enable, enable after ack, scanline mode
  std::vector<u32> at;
  u32 n = 0;
  while (at.size() < 3 && n < 5000) {
    cycle();
    n++;
    if (g_cyc_cart.irq_pending) {
      at.push_back(n);
      cyc_board_write(0xF006, 0);  // acknowledge keeps it enabled (control bit 0)
    }
  }
  ASSERT_EQ(at.size(), 3u);
  EXPECT_EQ(at[0], 1u + 228u);        // two prescaler periods after the stamped cycle
  EXPECT_EQ(at[1] - at[0], 227u);    // the prescaler keeps its remainder
  EXPECT_EQ(at[2], 1u + 682u);       // three interrupts: 6 x 341 / 3 counted cycles
}

TEST(CartVrc, CycleModeAndAcknowledge) {
  ASSERT_TRUE(load(C(24)));
  g_cyc_hw.cycles = 100;
  cyc_board_write(0xF000, 0xF0);
  cyc_board_write(0xF001, 0x06);  // enable, cycle mode, disabled after ack
  cycles(16);                     // stamped cycle + 15 counts: 0xF0 -> 0xFF
  EXPECT_EQ(g_cyc_cart.irq_pending, 0);
  cycle();
  EXPECT_EQ(g_cyc_cart.irq_pending, 1);
  EXPECT_EQ(g_cyc_cart.irq_counter, 0xF0);
  cyc_board_write(0xF002, 0);
  EXPECT_EQ(g_cyc_cart.irq_pending, 0);
  EXPECT_EQ(g_cyc_cart.irq_enabled, 0);
  cycles(64);
  EXPECT_EQ(g_cyc_cart.irq_pending, 0);
}

TEST(CartVrc, Vrc3Counter) {
  ASSERT_TRUE(load(C(73, 0, 128, 0)));
  g_cyc_hw.cycles = 10;
  // 16-bit mode, reload 0xFFF0: 16 counted cycles.
  for (u16 a = 0x8000; a < 0xC000; a += 0x1000) cyc_board_write(a, a == 0x8000 ? 0 : 0xF);
  cyc_board_write(0xC000, 0x02);
  cycles(16);
  EXPECT_EQ(g_cyc_cart.irq_pending, 0);
  cycle();
  EXPECT_EQ(g_cyc_cart.irq_pending, 1);
  cyc_board_write(0xD000, 0);
  EXPECT_EQ(g_cyc_cart.irq_pending, 0);

  // 8-bit mode reloads only the low byte.
  cyc_board_write(0x8000, 0x0);
  cyc_board_write(0x9000, 0xF);
  cyc_board_write(0xA000, 0x0);
  cyc_board_write(0xB000, 0x0);  // reload 0x00F0
  cyc_board_write(0xC000, 0x06);
  cyc_board_write(0x8000, 0x8);
  cyc_board_write(0xA000, 0xB);
  cyc_board_write(0xB000, 0xA);  // reload 0xABF8, counter keeps 0x00F0
  cycles(17);
  EXPECT_EQ(g_cyc_cart.irq_pending, 1);
  EXPECT_EQ(g_cyc_cart.irq_counter16, 0x00F8);
}

TEST(CartVrc, Vrc2LatchBitWithoutRam) {
  ASSERT_TRUE(load(C(22, 0, 128, 128)));
  ASSERT_EQ(g_cyc_cart.ram_present, 0);
  cyc_board_write(0x6000, 0xFF);
  u8 v = 0x40;
  ASSERT_TRUE(cyc_board_read(0x6123, &v));
  EXPECT_EQ(v, 0x41);
  cyc_board_write(0x6FFF, 0x02);
  v = 0xFF;
  ASSERT_TRUE(cyc_board_read(0x6000, &v));
  EXPECT_EQ(v, 0xFE);
  v = 0x55;
  EXPECT_FALSE(cyc_board_read(0x7000, &v));

  // VRC4 with 2 KB of PRG RAM leaves $7000-$7FFF undecoded; the RAM needs control bit 0.
  Cart k = C(21);
  k.prg_ram = 5;  // 2 KB
  ASSERT_TRUE(load(k));
  cyc_board_write(0x6001, 0x77);
  EXPECT_FALSE(cyc_board_read(0x6001, &v));
  cyc_board_write(0x9004, 1);
  cyc_board_write(0x6001, 0x77);
  ASSERT_TRUE(cyc_board_read(0x6801, &v));
  EXPECT_EQ(v, 0x77);
  EXPECT_FALSE(cyc_board_read(0x7001, &v));
}

TEST(CartVrc, Vrc6NametablesAndRomNametables) {
  ASSERT_TRUE(load(C(24)));
  // $B003 = 0x20 after reset: vertical.
  EXPECT_EQ(cyc_cart_nametable_page(0x2400), 0x400);
  EXPECT_EQ(cyc_cart_nametable_page(0x2800), 0);
  cyc_board_write(0xB003, 0x24);  // horizontal
  EXPECT_EQ(cyc_cart_nametable_page(0x2400), 0);
  EXPECT_EQ(cyc_cart_nametable_page(0x2800), 0x400);
  cyc_board_write(0xB003, 0x2C);  // one-screen upper
  for (u16 a : {0x2000, 0x2400, 0x2800, 0x2C00}) EXPECT_EQ(cyc_cart_nametable_page(a), 0x400);

  u8 v = 0;
  EXPECT_FALSE(cyc_board_nametable_fetch(0x2005, true, &v));
  cyc_board_write(0xE002, 0x10);  // R6
  cyc_board_write(0xB003, 0x30);  // nametables from CHR ROM
  ASSERT_TRUE(cyc_board_nametable_fetch(0x2000, true, &v));
  EXPECT_EQ(v, 16);
  ASSERT_TRUE(cyc_board_nametable_fetch(0x2400, true, &v));
  EXPECT_EQ(v, 17);
  EXPECT_TRUE(cyc_board_nametable_fetch(0x2400, false, &v));  // claimed without a value
  EXPECT_EQ(cyc_board_vrc6_chr_addr(1), 17u);
  EXPECT_EQ(cyc_board_vrc6_chr_addr(2), 0u);  // R7
}

TEST(CartVrc, Vrc6SoundSteps) {
  ASSERT_TRUE(load(C(24)));
  const CycVrc6Sound& s = g_cyc_cart.vrc6;
  EXPECT_EQ(s.pulse_step[0], 15);
  cyc_board_write(0x9001, 3);
  cyc_board_write(0x9002, 0x80);
  cycle();
  EXPECT_EQ(s.pulse_step[0], 14);
  cycles(4);
  EXPECT_EQ(s.pulse_step[0], 13);
  cyc_board_write(0x9002, 0x00);  // disabling resets the step
  EXPECT_EQ(s.pulse_step[0], 15);

  cyc_board_write(0xB000, 0x08);
  cyc_board_write(0xB001, 0x00);
  cyc_board_write(0xB002, 0x80);
  cycles(13);
  EXPECT_EQ(s.saw_acc, 48);
  cycle();
  EXPECT_EQ(s.saw_step, 0);
  EXPECT_EQ(s.saw_acc, 0);
  cyc_board_write(0x9003, 1);  // halt
  cycles(10);
  EXPECT_EQ(s.saw_acc, 0);
}

// The FM data port: ignored while $E000 bit 6 is set; the address latch
// reaches the 64-entry register copy only below 0x40.
TEST(CartVrc, Vrc7FmPort) {
  ASSERT_TRUE(load(C(85, 0, 256, 128)));
  CycVrc7& v7 = g_cyc_cart.vrc7;
  cyc_board_write(0x9010, 0x10);
  cyc_board_write(0x9030, 0x55);
  EXPECT_EQ(v7.regs[0x10], 0x55);
  cyc_board_write(0xE000, 0x40);
  EXPECT_EQ(v7.regs[0x10], 0);  // the rising bit 6 clears the copy
  cyc_board_write(0x9030, 0x66);
  EXPECT_EQ(v7.regs[0x10], 0);
  cyc_board_write(0xE000, 0x00);

  const CycVrc7 before = v7;
  cyc_board_write(0x9010, 0x41);
  cyc_board_write(0x9030, 0x99);
  EXPECT_EQ(v7.addr, 0x41);
  EXPECT_EQ(std::memcmp(v7.regs, before.regs, sizeof v7.regs), 0);
  EXPECT_EQ(v7.clock_acc, before.clock_acc);
  EXPECT_EQ(v7.last_sample, before.last_sample);

  // A rising $E000 bit 6 restarts the synthesizer keeping its vibrato
  // phase; a board reset makes it anew.
  ASSERT_NE(g_vrc7_fm, nullptr);
  g_vrc7_fm->pm_phase = 1234;
  cyc_board_write(0xE000, 0x40);
  EXPECT_EQ(g_vrc7_fm->pm_phase, 1234u);
  cyc_board_reset();
  EXPECT_EQ(g_vrc7_fm->pm_phase, 0u);
  EXPECT_EQ(g_vrc7_fm->mask, 0x3FC0u);

  // RAM follows $E000 bit 7.
  Cart k = C(85, 0, 256, 128);
  k.prg_ram = 7;
  ASSERT_TRUE(load(k));
  u8 v = 0;
  EXPECT_FALSE(cyc_board_read(0x6000, &v));
  cyc_board_write(0xE000, 0x80);
  cyc_board_write(0x6000, 0x12);
  ASSERT_TRUE(cyc_board_read(0x6000, &v));
  EXPECT_EQ(v, 0x12);

  ASSERT_TRUE(load(C(24)));
  EXPECT_EQ(g_vrc7_fm, nullptr);  // only the VRC7 board has a synthesizer
}

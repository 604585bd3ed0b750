// Discrete boards through the loader: every 4 KB PRG bank and 1 KB CHR bank
// of a synthetic image holds its own number at its first byte (the rest is
// 0xFF, so writes at offset 0x100 of a slot see no bus conflict); after the
// writes, cyc_bus_peek and cyc_ppu_peek_chr show which banks are mapped.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/cart/cyc_cart.h"
#include "core/cyc_bus.h"
#include "core/cyc_machine.h"
#include "tests/core/cart_image.h"

namespace {

constexpr u32 KB = 1024;

// The defaults describe a 32 KB PRG, 8 KB CHR ROM image for mapper 0. The submapper and both RAM
// shifts reach the header only when nes2 is set, because build() writes bytes 8 to 11 in that case
// alone. A case that needs one of them must therefore set nes2 too.
struct Rom {
  u16 mapper = 0;
  u8 sub = 0;
  bool nes2 = false;
  u32 prg_kb = 32;
  u32 chr_kb = 8;       // 0: CHR RAM
  u8 chr_ram_shift = 7;  // NES 2.0 CHR RAM nibble (7: 8 KB)
  u8 prg_ram_shift = 0;  // NES 2.0 PRG RAM nibble
  u8 flags6 = 0;
};

// Lays out a 16-byte header, then PRG, then CHR, and fills everything with 0xFF before the header
// and the bank numbers are written over it. Tests that patch PRG bytes rely on this order and
// index the result as 16 + offset.
std::vector<u8> build(const Rom& r) {
  const u32 prg = r.prg_kb * KB;
  const u32 chr = r.chr_kb * KB;
  std::vector<u8> v(16 + prg + chr, 0xFF);
  u8* h = v.data();
  carttest::put_ines_header(h, prg, chr, r.mapper, r.flags6);
  if (r.nes2) {
    h[7] |= 0x08;
    // The submapper takes the high nibble and mapper bits 8 and up the low one. The shift binds
    // tighter than the OR, so submapper 2 of mapper 7 gives 0x20.
    h[8] = static_cast<u8>(r.sub << 4 | (r.mapper >> 8));
    h[10] = r.prg_ram_shift;
    // CHR RAM is declared only for an image without CHR ROM. The nibble is a shift count for 64
    // bytes, so 7 means 64 << 7 = 8,192 bytes.
    h[11] = r.chr_kb ? 0 : r.chr_ram_shift;
    // The plain size byte counts 16 KB units and cannot express a smaller PRG. The loop finds the
    // first power of two that is not below prg, so the header states the exact size only when prg
    // is itself a power of two.
    if (prg < 16 * KB) {  // exponent form
      u32 e = 0;
      while ((1u << e) < prg) e++;
      // The exponent sits above a two-bit multiplier field left at 0, which stands for times one.
      // For 4 KB, e ends at 12 and the byte is 48; the low nibble 0xF in byte 9 selects this
      // notation for PRG.
      h[4] = static_cast<u8>(e << 2);
      h[9] = 0x0F;
    }
  }
  carttest::stamp_banks(v, prg, chr);
  return v;
}

// CHR RAM has no contents in the image, so its banks can be stamped only after the load has set
// the cartridge up. A failed load returns before any stamping.
bool load_image(const std::vector<u8>& img) {
  if (!cyc_machine_load_cart(img.data(), img.size())) return false;
  carttest::stamp_all_chr_ram();
  return true;
}

bool load(const Rom& r) { return load_image(build(r)); }

using carttest::Banks;
using carttest::chr_banks;
using carttest::halves;
using carttest::prg_banks;
using carttest::seq;

// One table row: the writes go to the board in the order listed, then the mapped banks are
// compared. prg counts in 4 KB banks from $8000 and chr in 1 KB banks from PPU address 0, eight of
// each.
struct BoardCase {
  const char* what;
  Rom rom;
  std::vector<std::pair<u16, u8>> writes;
  Banks prg;
  Banks chr;
  int mirroring;  // -1: not checked
};

}  // namespace

TEST(CartBoards, DiscreteBoardTable) {
  auto R = [](u16 m, u32 prg, u32 chr, u8 sub = 0, bool nes2 = false) {
    Rom r;
    r.mapper = m;
    r.prg_kb = prg;
    r.chr_kb = chr;
    r.sub = sub;
    // A nonzero submapper forces the NES 2.0 header, since build() would otherwise drop it and the
    // board would load as its plain variant.
    r.nes2 = nes2 || sub != 0;
    return r;
  };
  // Expected numbers are in the small stamped units, so a 32 KB PRG or 8 KB CHR bank number is
  // multiplied by 8 and a 16 KB bank number by 4. GxROM written with 0x31 selects PRG bank 3 and
  // CHR bank 1, hence seq(24) and seq(8). UxROM bank 3 starts at 12, with the last 16 KB bank at
  // 28. Caltron takes its outer bits from the address: $6034 gives PRG bank 4 and CHR group 2, and
  // the later 3 makes CHR bank 2 * 4 + 3 = 11, or seq(88).
  const BoardCase cases[] = {
      {"NROM 16K writes ignored", R(0, 16, 8), {{0x8100, 5}}, halves(0, 0), seq(0), 0},
      {"UxROM", R(2, 128, 0), {{0x8100, 3}}, halves(12, 28), seq(0), 0},
      {"CNROM", R(3, 32, 32), {{0x8100, 2}}, seq(0), seq(16), -1},
      {"AxROM upper page", R(7, 256, 0), {{0x8100, 0x13}}, seq(24), seq(0), 3},
      {"AxROM lower page", R(7, 256, 0), {{0x8100, 0x13}, {0x8100, 0x02}}, seq(16), seq(0), 2},
      {"Color Dreams", R(11, 128, 128), {{0x8100, 0x21}}, seq(8), seq(16), -1},
      {"Death Race forces bit 0", R(144, 128, 128), {{0x8100, 0x20}}, seq(8), seq(16), -1},
      {"CPROM", R(13, 32, 0), {{0x8100, 2}}, seq(0), {0, 1, 2, 3, 8, 9, 10, 11}, 1},
      {"NSF cartridge", R(31, 64, 8), {{0x5003, 9}}, {0, 0, 0, 9, 0, 0, 0, 15}, seq(0), -1},
      {"BNROM", R(34, 128, 0), {{0x8100, 2}}, seq(16), seq(0), -1},
      {"NINA-001", R(34, 64, 16), {{0x7FFD, 1}, {0x7FFE, 3}, {0x7FFF, 2}}, seq(8),
       {12, 13, 14, 15, 8, 9, 10, 11}, -1},
      {"NTDEC 2722 reset", R(40, 64, 8), {}, {8, 9, 10, 11, 0, 1, 14, 15}, seq(0), -1},
      {"NTDEC 2722 $E000", R(40, 64, 8), {{0xE100, 2}}, {8, 9, 10, 11, 4, 5, 14, 15}, seq(0), -1},
      {"Caltron", R(41, 256, 128), {{0x6034, 0}, {0x8100, 3}}, seq(32), seq(88), 0},
      {"Caltron inner bank locked", R(41, 256, 128), {{0x6030, 0}, {0x8100, 3}}, seq(0), seq(64),
       0},
      {"GxROM", R(66, 128, 32), {{0x8100, 0x31}}, seq(24), seq(8), -1},
      {"Bandai 74161", R(70, 128, 128), {{0x8100, 0x35}}, halves(12, 28), seq(40), -1},
      {"Bandai 74161 one-screen", R(152, 128, 128), {{0x8100, 0x95}}, halves(4, 28), seq(40), 3},
      {"Camerica iNES", R(71, 256, 0), {{0xC100, 5}, {0x9100, 0x10}}, halves(20, 60), seq(0), 3},
      {"Camerica iNES $8000 no mirroring", R(71, 256, 0), {{0x8100, 0x10}}, halves(0, 60), seq(0),
       0},
      {"Camerica NES 2.0 sub 1", R(71, 256, 0, 1), {{0x8100, 0x10}}, halves(0, 60), seq(0), 3},
      {"JF-17 rising edges", R(72, 128, 128), {{0x8100, 0x83}, {0x8100, 0x45}}, halves(12, 28),
       seq(40), -1},
      {"JF-17 no edge", R(72, 128, 128), {{0x8100, 0x83}, {0x8100, 0x86}}, halves(12, 28), seq(0),
       -1},
      {"JF-19", R(92, 128, 128), {{0x8100, 0x83}}, halves(0, 12), seq(0), -1},
      {"Namco 109 reset", R(76, 128, 64), {}, halves(0, 28), {0, 1, 0, 1, 0, 1, 0, 1}, -1},
      {"Namco 109", R(76, 128, 64), {{0x8000, 6}, {0x8001, 5}, {0x8000, 2}, {0x8001, 7}},
       {10, 11, 2, 3, 28, 29, 30, 31}, {14, 15, 0, 1, 0, 1, 0, 1}, -1},
      {"Irem LROG017", R(77, 256, 32), {{0x8100, 0x23}}, seq(24),
       {4, 5, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}, -1},
      {"Irem 74HC161", R(78, 128, 128), {{0x8100, 0x5B}}, halves(12, 28), seq(40), 3},
      {"JF-16 submapper 3", R(78, 128, 128, 3), {{0x8100, 0x5B}}, halves(12, 28), seq(40), 1},
      {"NINA-003", R(79, 64, 64), {{0x4100, 0x0D}}, seq(8), seq(40), -1},
      {"NINA-003 other address", R(79, 64, 64), {{0x4000, 0x0D}}, seq(0), seq(0), -1},
      {"Sachen 3015", R(146, 64, 64), {{0x4100, 0x0D}}, seq(8), seq(40), -1},
      {"JF-13", R(86, 128, 64), {{0x6000, 0x72}}, seq(24), seq(48), -1},
      {"JF-13 $7000 ignored", R(86, 128, 64), {{0x7000, 0x72}}, seq(0), seq(0), -1},
      {"J87", R(87, 32, 32), {{0x6000, 0x01}}, seq(0), seq(16), -1},
      {"Sunsoft-2 (3 board)", R(89, 128, 128), {{0x8100, 0x9B}}, halves(4, 28), seq(88), 3},
      {"Sunsoft-2 (3R board)", R(93, 128, 0), {{0x8100, 0x31}}, halves(12, 28), seq(0), -1},
      {"UN1ROM", R(94, 128, 0), {{0x8100, 0x0C}}, halves(12, 28), seq(0), -1},
      {"TAM-S1 reset", R(97, 128, 0), {}, halves(28, 0), seq(0), -1},
      {"TAM-S1", R(97, 128, 0), {{0x8100, 0x85}, {0xC100, 0x01}}, halves(28, 20), seq(0), 1},
      {"JF-10", R(101, 32, 64), {{0x6000, 5}}, seq(0), seq(40), -1},
      {"HES", R(113, 128, 128), {{0x4100, 0xD3}}, seq(16), seq(88), 1},
      {"JF-11/14", R(140, 128, 128), {{0x6000, 0x25}}, seq(16), seq(40), -1},
      {"Sachen SA-008-A", R(148, 64, 64), {{0x8100, 0x0D}}, seq(8), seq(40), -1},
      {"Crazy Climber reset", R(180, 128, 0), {}, halves(0, 0), seq(0), -1},
      {"Crazy Climber", R(180, 128, 0), {{0x8100, 5}}, halves(0, 20), seq(0), -1},
      {"Sunsoft-1 reset", R(184, 32, 32), {}, seq(0), halves(0, 16), -1},
      {"Sunsoft-1", R(184, 32, 32), {{0x6000, 0x25}}, seq(0), halves(20, 24), -1},
      {"Quattro reset", R(232, 256, 0), {}, halves(0, 12), seq(0), -1},
      {"Quattro", R(232, 256, 0), {{0x8100, 0x18}, {0xC100, 1}}, halves(52, 60), seq(0), -1},
      {"Quattro Aladdin", R(232, 256, 0, 1), {{0x8100, 0x18}, {0xC100, 1}}, halves(52, 60), seq(0),
       -1},
  };
  for (const BoardCase& k : cases) {
    SCOPED_TRACE(k.what);
    // Each row loads its own image, so no register state is meant to carry over from the row
    // before. A failed load ends the whole test, as the bank checks would then say nothing about
    // this row.
    ASSERT_TRUE(load(k.rom));
    for (const auto& w : k.writes) cyc_board_write(w.first, w.second);
    EXPECT_EQ(prg_banks(), k.prg);
    EXPECT_EQ(chr_banks(), k.chr);
    if (k.mirroring >= 0) {
      EXPECT_EQ(g_cyc_cart.mirroring, k.mirroring);
    }
  }
}

TEST(CartBoards, EveryTableRowHasItsBoard) {
  // Every cartridge board has its row; the disk system's comes with it.
  EXPECT_EQ(g_board_table_count, 80u);
  for (u32 i = 0; i < g_board_table_count; i++) {
    SCOPED_TRACE(g_board_table[i].name);
    // Comparing addresses rather than names also catches two rows with the same mapper number,
    // because the lookup can return only one of them.
    EXPECT_EQ(cyc_board_find(g_board_table[i].mapper), &g_board_table[i]);
  }
  ASSERT_NE(cyc_board_find(20), nullptr);
  EXPECT_STREQ(cyc_board_find(20)->name, "FDS RAM Adapter");
}

TEST(CartBoards, NromMirrorsSmallPrg) {
  Rom r;
  // A 4 KB PRG needs the exponent form, which build() writes only for NES 2.0. The PRG RAM shift
  // stays 0, which the open-bus check at the end depends on.
  r.nes2 = true;
  r.prg_kb = 4;
  std::vector<u8> img = build(r);
  // The marker lies at offset 0x123 of the single PRG bank, so it has to show up at $8123, $9123
  // and so on up to $F123.
  img[16 + 0x123] = 0x42;
  ASSERT_TRUE(cyc_machine_load_cart(img.data(), img.size()));
  for (u32 i = 0; i < 8; i++) {
    u8 v = 0;
    ASSERT_TRUE(cyc_bus_peek(static_cast<u16>(0x8123 + i * 0x1000), &v));
    EXPECT_EQ(v, 0x42);
  }
  // This board asks for neither the per-cycle step nor the PPU address watch.
  EXPECT_EQ(g_cyc_cart.cycle_tick, 0);
  EXPECT_EQ(g_cyc_cart.watches_ppu_bus, 0);
  u8 v = 0x99;
  EXPECT_FALSE(cyc_board_read(0x6000, &v));  // no PRG RAM: open bus
}

TEST(CartBoards, HeaderMirroringAndFourScreen) {
  Rom r;
  r.flags6 = 1;
  ASSERT_TRUE(load(r));
  EXPECT_EQ(g_cyc_cart.mirroring, 1);
  // Bit 3 of header byte 6 replaces the mirroring bit here, so mirroring falls back to 0 while
  // four_screen is set. The fourth nametable then has a page of its own at 3 * 0x400 = 0xC00.
  r.flags6 = 8;
  ASSERT_TRUE(load(r));
  EXPECT_EQ(g_cyc_cart.mirroring, 0);
  EXPECT_EQ(g_cyc_cart.info.four_screen, 1);
  EXPECT_EQ(cyc_cart_nametable_page(0x2C05), 0xC00);
}

TEST(CartBoards, ChrWritableFlags) {
  Rom r;
  ASSERT_TRUE(load(r));  // CHR ROM
  for (u8 w : g_cyc_cart.chr_writable) EXPECT_EQ(w, 0);
  r.chr_kb = 0;
  ASSERT_TRUE(load(r));
  for (u8 w : g_cyc_cart.chr_writable) EXPECT_EQ(w, 1);

  Rom s2;
  s2.mapper = 93;
  s2.prg_kb = 128;
  s2.chr_kb = 0;
  ASSERT_TRUE(load(s2));
  // The board starts with its CHR enable bit set, so CHR RAM is writable before any register
  // write.
  EXPECT_EQ(g_cyc_cart.control, 1);
  // Bit 0 is the CHR enable: 0x30 and 0x31 select the same PRG bank and differ only there.
  cyc_board_write(0x8100, 0x30);  // CHR disabled
  for (u8 w : g_cyc_cart.chr_writable) EXPECT_EQ(w, 0);
  cyc_board_write(0x8100, 0x31);
  for (u8 w : g_cyc_cart.chr_writable) EXPECT_EQ(w, 1);

  Rom lrog;
  lrog.mapper = 77;
  lrog.prg_kb = 128;
  lrog.chr_kb = 32;
  ASSERT_TRUE(load(lrog));
  // The first 2 KB of the pattern area are banked CHR ROM and the other six slots are RAM, so
  // writability has to be kept per slot and not per cartridge.
  const u8 expect[8] = {0, 0, 1, 1, 1, 1, 1, 1};
  for (u32 i = 0; i < 8; i++) EXPECT_EQ(g_cyc_cart.chr_writable[i], expect[i]);
  EXPECT_EQ(cyc_cart_nametable_page(0x2C05), 0xC00);  // four-screen RAM
}

// Bus conflicts: the written value is ANDed with the ROM byte at the address.
TEST(CartBoards, BusConflicts) {
  struct Case {
    const char* what;
    u16 mapper;
    u8 sub;
    u32 prg_kb, chr_kb;
    Banks prg, chr;
    int mirroring;
  };
  const Case cases[] = {
      {"UxROM sub 2", 2, 2, 128, 0, halves(12, 28), seq(0), -1},
      {"UxROM sub 0", 2, 0, 128, 0, halves(28, 28), seq(0), -1},
      {"CNROM sub 2", 3, 2, 32, 64, seq(0), seq(24), -1},
      {"CNROM sub 1", 3, 1, 32, 64, seq(0), seq(56), -1},
      {"AxROM sub 2", 7, 2, 256, 0, seq(24), seq(0), 2},
      {"AxROM sub 0", 7, 0, 256, 0, seq(56), seq(0), 3},
      {"Bandai 74161 always", 70, 0, 128, 128, halves(0, 28), seq(24), -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Rom r;
    r.mapper = k.mapper;
    r.sub = k.sub;
    // NES 2.0 is set for each row so that submapper 0 is stated by the header too, not merely left
    // out.
    r.nes2 = true;
    r.prg_kb = k.prg_kb;
    r.chr_kb = k.chr_kb;
    std::vector<u8> img = build(r);
    img[16 + 0x10] = 0x03;  // the ROM byte at $8010
    ASSERT_TRUE(load_image(img));
    // The values are chosen so that ANDing with 0x03 changes the result. 0x07 becomes 3, which
    // moves UxROM from bank 7 (28) to bank 3 (12). 0x17 becomes 0x03, which loses the one-screen
    // bit as well, so mirroring is 2 instead of 3. 0xFF becomes 0x03, leaving mapper 70 with PRG
    // bank 0 and CHR bank 3.
    cyc_board_write(0x8010, k.mapper == 70 ? 0xFF : k.mapper == 7 ? 0x17 : 0x07);
    EXPECT_EQ(prg_banks(), k.prg);
    EXPECT_EQ(chr_banks(), k.chr);
    if (k.mirroring >= 0) {
      EXPECT_EQ(g_cyc_cart.mirroring, k.mirroring);
    }
  }
}

// Mapper 40: the IRQ comes 4,096 counted cycles after the enabling write; the
// cycle right after the write does not count; $8000 cancels and restarts.
TEST(CartBoards, Mapper40IrqTiming) {
  Rom r;
  r.mapper = 40;
  r.prg_kb = 64;
  ASSERT_TRUE(load(r));
  EXPECT_EQ(g_cyc_cart.cycle_tick, 1);

  // As the bus does: the write happens during cycle N, then the cycle is
  // counted and tick 0 runs the board step.
  auto cycle = [] {
    g_cyc_hw.cycles++;
    cyc_board_cycle_if_ticking();
  };
  // A nonzero starting count makes sure that the delay is measured from the write and not from
  // cycle zero.
  g_cyc_hw.cycles = 1000;
  cyc_board_write(0xA000, 0);
  // The first of these calls ends the write's own cycle and is not counted, so 4,096 calls give
  // 4,095 counts. The next call supplies the last one.
  for (int i = 0; i < 4096; i++) cycle();
  EXPECT_EQ(g_cyc_cart.irq_pending, 0);
  cycle();
  EXPECT_EQ(g_cyc_cart.irq_pending, 1);
  // Counting stops at 4,096; a second $A000 write while enabled restarts nothing.
  cyc_board_write(0xA000, 0);
  for (int i = 0; i < 10; i++) cycle();
  EXPECT_EQ(g_cyc_cart.irq_counter16, 4096);

  cyc_board_write(0x8000, 0);
  EXPECT_EQ(g_cyc_cart.irq_pending, 0);
  cyc_board_write(0xA000, 0);
  for (int i = 0; i < 2000; i++) cycle();
  // $9FFF and $BFFF stand for the far ends of the two register ranges, so a decode of the first
  // address alone would fail here.
  cyc_board_write(0x9FFF, 0);  // cancel mid-way
  // 5,000 cycles are more than a full count, so an interrupt that had only been delayed would show
  // up. The next enable has to need the full 4,096 again, not the 2,096 left over.
  for (int i = 0; i < 5000; i++) cycle();
  EXPECT_EQ(g_cyc_cart.irq_pending, 0);
  cyc_board_write(0xBFFF, 0);
  for (int i = 0; i < 4096; i++) cycle();
  EXPECT_EQ(g_cyc_cart.irq_pending, 0);
  cycle();
  EXPECT_EQ(g_cyc_cart.irq_pending, 1);

  // $6000-$7FFF reads 8 KB bank 6 of the ROM.
  u8 v = 0;
  ASSERT_TRUE(cyc_board_read(0x6000, &v));
  EXPECT_EQ(v, 12);
  ASSERT_TRUE(cyc_board_read(0x7000, &v));
  EXPECT_EQ(v, 13);
}

// 2 KB of PRG RAM answer all of $6000-$7FFF, mirrored four times; a reset
// clears volatile RAM and keeps battery RAM.
TEST(CartBoards, PrgRamMirroringAndReset) {
  Rom r;
  r.nes2 = true;
  // The shift counts from 64 bytes: 64 << 5 = 2,048.
  r.prg_ram_shift = 5;  // 2 KB
  ASSERT_TRUE(load(r));
  ASSERT_EQ(g_cyc_cart.prg_ram_size, 2048u);
  cyc_board_write(0x6001, 0x5A);
  // The addresses are 0x800 apart, one in each mirror. Both the board read and the bus peek are
  // tried, since they must agree on the mirroring.
  for (u16 a : {0x6001, 0x6801, 0x7001, 0x7801}) {
    u8 v = 0;
    ASSERT_TRUE(cyc_board_read(a, &v));
    EXPECT_EQ(v, 0x5A);
    ASSERT_TRUE(cyc_bus_peek(a, &v));
    EXPECT_EQ(v, 0x5A);
  }
  // $7FFF and $67FF share offset 0x7FF, so this covers the last byte of the RAM and a write
  // through the top mirror.
  cyc_board_write(0x7FFF, 0x11);
  u8 v = 0;
  ASSERT_TRUE(cyc_board_read(0x67FF, &v));
  EXPECT_EQ(v, 0x11);
  cyc_board_reset();
  ASSERT_TRUE(cyc_board_read(0x6001, &v));
  EXPECT_EQ(v, 0);

  // The high nibble declares battery RAM, 64 << 7 = 8,192 bytes, and the zero low nibble leaves no
  // volatile RAM. The reset below must therefore keep the byte.
  r.prg_ram_shift = 0x70;  // 8 KB battery
  ASSERT_TRUE(load(r));
  cyc_board_write(0x6123, 0x77);
  cyc_board_reset();
  ASSERT_TRUE(cyc_board_read(0x6123, &v));
  EXPECT_EQ(v, 0x77);
}

// The NINA-001 registers also reach the PRG RAM under them.
TEST(CartBoards, Nina001RegistersReachRam) {
  Rom r;
  r.mapper = 34;
  r.prg_kb = 64;
  r.chr_kb = 16;
  ASSERT_TRUE(load(r));
  // The same write selects a CHR bank and has to land in the RAM cell at that address, which the
  // peek then reads back.
  cyc_board_write(0x7FFE, 3);
  u8 v = 0;
  ASSERT_TRUE(cyc_bus_peek(0x7FFE, &v));
  EXPECT_EQ(v, 3);
}

// A reset rebuilds the layout and clears the board block.
TEST(CartBoards, ResetRestoresLayout) {
  Rom r;
  r.mapper = 2;
  r.prg_kb = 128;
  r.chr_kb = 0;
  ASSERT_TRUE(load(r));
  // Bank 5 differs from the power-on bank, so the check after the reset fails if either the latch
  // or the slot layout is left behind.
  cyc_board_write(0x8100, 5);
  EXPECT_EQ(g_cyc_cart.latch, 5);
  cyc_board_reset();
  EXPECT_EQ(g_cyc_cart.latch, 0);
  EXPECT_EQ(prg_banks(), halves(0, 28));
}

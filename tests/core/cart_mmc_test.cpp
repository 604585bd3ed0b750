// MMC1, MMC2/MMC4, the MMC3 family and MMC5 through the loader. Every 4 KB
// PRG bank and 1 KB CHR bank of a synthetic image holds its own number at its
// first byte; after register writes, the peeks show which banks are mapped.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "core/cart/cyc_board_mmc.h"
#include "core/cart/cyc_board_mmc5.h"
#include "core/cart/cyc_cart.h"
#include "core/cyc_bus.h"
#include "core/cyc_cpu.h"
#include "core/cyc_machine.h"
#include "core/cyc_ppu.h"
#include "core/cyc_run.h"
#include "tests/core/cart_image.h"

namespace {

constexpr u32 KB = 1024;

struct Rom {
  u16 mapper = 1;
  u8 sub = 0;
  bool nes2 = false;
  u32 prg_kb = 128;
  u32 chr_kb = 128;      // 0: 8 KB CHR RAM
  u8 prg_ram_shift = 0;  // NES 2.0 PRG RAM nibble
  u8 prg_nvram_shift = 0;
  u8 ines_ram = 0;       // iNES byte 8 (8 KB units)
};

std::vector<u8> build(const Rom& r) {
  const u32 prg = r.prg_kb * KB;
  const u32 chr = r.chr_kb * KB;
  std::vector<u8> v(16 + prg + chr, 0xFF);
  u8* h = v.data();
  carttest::put_ines_header(h, prg, chr, r.mapper, 0);
  h[8] = r.ines_ram;
  if (r.nes2) {
    h[7] |= 0x08;
    h[8] = static_cast<u8>(r.sub << 4 | (r.mapper >> 8));
    h[10] = static_cast<u8>(r.prg_nvram_shift << 4 | r.prg_ram_shift);
    h[11] = r.chr_kb ? 0 : 7;
  }
  carttest::stamp_banks(v, prg, chr);
  return v;
}

bool load(const Rom& r) {
  const std::vector<u8> img = build(r);
  if (!cyc_machine_load_cart(img.data(), img.size())) return false;
  carttest::stamp_all_chr_ram();
  g_cyc_hw.cycles = 1000;
  return true;
}

using carttest::Banks;
using carttest::chr_banks;
using carttest::halves;
using carttest::pairs;
using carttest::prg_banks;
using carttest::seq;

// A CPU write some cycles after the previous one (the MMC1 ignores writes on
// consecutive cycles).
void write(u16 address, u8 value) {
  g_cyc_hw.cycles += 4;
  cyc_board_write(address, value);
}

using Writes = std::vector<std::pair<u16, u8>>;

// The five serial writes that load an MMC1 register, low bit first.
Writes serial(u16 address, u8 value) {
  Writes w;
  for (u32 i = 0; i < 5; i++) w.push_back({address, static_cast<u8>((value >> i) & 1)});
  return w;
}
Writes join(std::initializer_list<Writes> parts) {
  Writes all;
  for (const Writes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct BoardCase {
  const char* what;
  Rom rom;
  Writes writes;
  Banks prg;
  Banks chr;
  int mirroring;  // -1: not checked
};

Rom R(u16 mapper, u32 prg, u32 chr, u8 sub = 0) {
  Rom r;
  r.mapper = mapper;
  r.prg_kb = prg;
  r.chr_kb = chr;
  r.sub = sub;
  r.nes2 = sub != 0;
  return r;
}

void run_cases(const std::vector<BoardCase>& cases) {
  for (const BoardCase& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_TRUE(load(k.rom));
    for (const auto& w : k.writes) write(w.first, w.second);
    EXPECT_EQ(prg_banks(), k.prg);
    EXPECT_EQ(chr_banks(), k.chr);
    if (k.mirroring >= 0) {
      EXPECT_EQ(g_cyc_cart.mirroring, k.mirroring);
    }
  }
}

}  // namespace

// ---- register writes -> slots and mirroring ---------------------------------

TEST(CartMmc, Mmc1Table) {
  run_cases({
      {"reset: mode 3, one-screen lower", R(1, 128, 128), {}, halves(0, 28), seq(0), 2},
      {"PRG mode 3", R(1, 128, 128), serial(0xE000, 5), halves(20, 28), seq(0), 2},
      {"PRG mode 2, horizontal", R(1, 128, 128), join({serial(0x8000, 0x0B), serial(0xE000, 5)}),
       halves(0, 20), seq(0), 0},
      {"PRG 32 KB, one-screen lower", R(1, 128, 128), join({serial(0x8000, 0x00), serial(0xE000, 3)}),
       seq(8), seq(0), 2},
      {"CHR 4 KB, vertical", R(1, 128, 128),
       join({serial(0x8000, 0x1E), serial(0xA000, 5), serial(0xC000, 9)}), halves(0, 28),
       halves(20, 36), 1},
      {"CHR 8 KB ignores bit 0", R(1, 128, 128), join({serial(0x8000, 0x0F), serial(0xA000, 5)}),
       halves(0, 28), seq(16), 3 - 3},
      {"MMC1B: PRG bit 4 is RAM enable only", R(1, 256, 128), serial(0xE000, 0x12), halves(8, 60),
       seq(0), -1},
      {"MMC1A: PRG bit 4 pins the fixed bank", R(155, 256, 128), serial(0xE000, 0x12), halves(8, 28),
       seq(0), -1},
      {"MMC1A by submapper 3", R(1, 256, 128, 3), join({serial(0x8000, 0x08), serial(0xE000, 0x1D)}),
       halves(32, 52), seq(0), -1},
      {"bit 7 restarts and sets mode 3", R(1, 128, 128),
       join({serial(0x8000, 0x08), serial(0xE000, 2), {{0xE000, 1}, {0xE000, 1}, {0x8000, 0x80}},
             serial(0xE000, 3)}),
       halves(12, 28), seq(0), -1},
      {"submapper 5: fixed PRG", R(1, 32, 8, 5), serial(0xE000, 1), seq(0), seq(0), -1},
  });
}

TEST(CartMmc, Mmc1SerialFilterAndRam) {
  ASSERT_TRUE(load(R(1, 128, 128)));
  CycCart& c = g_cyc_cart;
  // A read-modify-write's two writes on consecutive cycles: one bit only.
  g_cyc_hw.cycles = 5000;
  cyc_board_write(0xE000, 1);
  g_cyc_hw.cycles = 5001;
  cyc_board_write(0xE000, 1);
  EXPECT_EQ(c.shift_count, 1);
  EXPECT_EQ(c.stamp, 5000u);
  g_cyc_hw.cycles = 5002;
  cyc_board_write(0xE000, 1);
  EXPECT_EQ(c.shift_count, 2);

  // SNROM-like board (8 KB CHR RAM, 8 KB PRG RAM): CHR bit 4 disables RAM.
  Rom r = R(1, 256, 0);
  r.ines_ram = 1;
  ASSERT_TRUE(load(r));
  EXPECT_TRUE(c.ram_readable);
  for (const auto& w : serial(0xA000, 0x10)) write(w.first, w.second);
  EXPECT_FALSE(c.ram_readable);
  EXPECT_FALSE(c.ram_writable);
}

// SXROM: 512 KB PRG, 32 KB RAM. In 4 KB CHR mode the CHR register of the
// pattern half being fetched picks the outer 256 KB and the RAM bank.
TEST(CartMmc, Mmc1SxromFollowsFetchedHalf) {
  Rom r = R(1, 512, 0);
  r.nes2 = true;
  r.prg_ram_shift = 9;  // 32 KB
  ASSERT_TRUE(load(r));
  CycCart& c = g_cyc_cart;
  ASSERT_EQ(c.prg_ram_size, 32 * KB);
  EXPECT_EQ(prg_banks(), halves(0, 60));
  for (const auto& w : join({serial(0x8000, 0x1C), serial(0xA000, 0x00), serial(0xC000, 0x1C),
                             serial(0xE000, 2)}))
    write(w.first, w.second);
  EXPECT_EQ(prg_banks(), halves(8, 60));  // A12 low: CHR 0 selects
  EXPECT_EQ(c.prg_ram_bank, 0u);
  cyc_board_ppu_bus_watch(0x1000);  // the PPU fetches from $1000: CHR 1
  EXPECT_EQ(prg_banks(), halves(72, 124));
  EXPECT_EQ(c.prg_ram_bank, 24 * KB);
  cyc_board_ppu_bus_watch(0x0FF0);
  EXPECT_EQ(prg_banks(), halves(8, 60));
}

TEST(CartMmc, Mmc2Mmc4Table) {
  const Writes regs = {{0xB000, 1}, {0xC000, 2}, {0xD000, 3}, {0xE000, 4}};
  run_cases({
      {"MMC2 reset", R(9, 128, 128), {}, {0, 1, 26, 27, 28, 29, 30, 31}, halves(0, 0), -1},
      {"MMC2 $A000, $FE registers, horizontal", R(9, 128, 128),
       join({{{0xA000, 3}}, regs, {{0xF000, 1}}}), {6, 7, 26, 27, 28, 29, 30, 31}, halves(8, 16), 0},
      {"MMC4 reset", R(10, 128, 128), {}, halves(0, 28), halves(0, 0), -1},
      {"MMC4 $A000", R(10, 128, 128), join({{{0xA000, 3}}, regs, {{0xF000, 0}}}), halves(12, 28),
       halves(8, 16), 1},
  });
}

TEST(CartMmc, Mmc2LatchChangesAfterTheTrippingFetch) {
  struct Case {
    u16 mapper;
    u16 fetch;
    int low;   // 1 KB bank at $0000 after the strobe ends (-1: unchanged)
    int high;  // at $1000
  };
  const Case cases[] = {
      {9, 0x0FD8, 4, 16},  {9, 0x0FD9, 8, 16},  {10, 0x0FD9, 4, 16}, {9, 0x0FE8, 8, 16},
      {9, 0x1FD8, 8, 12},  {9, 0x1FDF, 8, 12},  {10, 0x1FE8, 8, 16}, {9, 0x0123, 8, 16},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.fetch);
    ASSERT_TRUE(load(R(k.mapper, 128, 128)));
    for (const auto& w : Writes{{0xB000, 1}, {0xC000, 2}, {0xD000, 3}, {0xE000, 4}}) write(w.first, w.second);
    CycCart& c = g_cyc_cart;
    // As the PPU notes a pattern fetch: the fetch itself reads the old bank.
    c.chr_latch_pending = 1;
    c.last_ppu_addr = k.fetch;
    cyc_board_mmc2_latch(true);
    EXPECT_EQ(chr_banks(), halves(8, 16));
    cyc_board_mmc2_latch(false);
    EXPECT_EQ(c.chr_latch_pending, 0);
    EXPECT_EQ(chr_banks(), halves(k.low, k.high));
  }
}

TEST(CartMmc, Mmc3FamilyTable) {
  const Writes prg = {{0x8000, 6}, {0x8001, 5}, {0x8000, 7}, {0x8001, 9}};
  const Writes chr = {{0x8000, 0}, {0x8001, 8}, {0x8000, 1}, {0x8001, 11}, {0x8000, 2}, {0x8001, 20},
                      {0x8000, 3}, {0x8001, 21}, {0x8000, 4}, {0x8001, 22}, {0x8000, 5}, {0x8001, 23}};
  run_cases({
      {"MMC3 reset", R(4, 256, 256), {}, pairs(0, 2, 60, 62), {0, 1, 0, 1, 0, 0, 0, 0}, 1},
      {"MMC3 R6 R7", R(4, 256, 256), prg, pairs(10, 18, 60, 62), {0, 1, 0, 1, 0, 0, 0, 0}, 1},
      {"MMC3 PRG swap", R(4, 256, 256), join({prg, {{0x8000, 0x40}}}), pairs(60, 18, 10, 62),
       {0, 1, 0, 1, 0, 0, 0, 0}, 1},
      {"MMC3 CHR, horizontal", R(4, 256, 256), join({chr, {{0xA000, 1}}}), pairs(0, 2, 60, 62),
       {8, 9, 10, 11, 20, 21, 22, 23}, 0},
      {"MMC3 CHR inversion", R(4, 256, 256), join({chr, {{0x8000, 0x80}}}), pairs(0, 2, 60, 62),
       {20, 21, 22, 23, 8, 9, 10, 11}, 1},
      {"TxSROM keeps mirroring", R(118, 256, 128), {{0xA000, 1}}, pairs(0, 2, 60, 62),
       {0, 1, 0, 1, 0, 0, 0, 0}, 1},
      {"TQROM CHR RAM bank 1 at $1000", R(119, 128, 64), {{0x8000, 2}, {0x8001, 0x41}, {0x8000, 3}, {0x8001, 0x47}},
       pairs(0, 2, 28, 30), {0, 1, 0, 1, 0xA1, 0xA7, 0, 0}, -1},
      {"Namco 118: $8000-$9FFF only", R(206, 128, 64),
       {{0x8000, 6}, {0x8001, 0xFF}, {0xA000, 7}, {0xA001, 3}, {0x8000, 0x41}, {0x8001, 9}},
       pairs(30, 2, 28, 30), {0, 1, 8, 9, 0, 0, 0, 0}, -1},
      {"DxROM submapper 1: fixed 32 KB", R(206, 32, 32, 1), {{0x8000, 6}, {0x8001, 3}}, seq(0),
       {0, 1, 0, 1, 0, 0, 0, 0}, -1},
      {"mapper 88: CHR A16 follows A12", R(88, 128, 128), {{0x8000, 0}, {0x8001, 0x42}, {0x8000, 2}, {0x8001, 3}},
       pairs(0, 2, 28, 30), {2, 3, 0, 1, 67, 64, 64, 64}, -1},
      {"mapper 154: one-screen from bit 6", R(154, 128, 128), {{0x8000, 0x40}}, pairs(0, 2, 28, 30),
       {0, 1, 0, 1, 64, 64, 64, 64}, 3},
  });
  // TQROM: only the CHR RAM slots take PPU writes.
  ASSERT_TRUE(load(R(119, 128, 64)));
  write(0x8000, 2);
  write(0x8001, 0x41);
  EXPECT_EQ(g_cyc_cart.chr_writable[4], 1);
  EXPECT_EQ(g_cyc_cart.chr_writable[5], 0);
}

TEST(CartMmc, Mmc3NametablesAndRamProtect) {
  ASSERT_TRUE(load(R(118, 128, 128)));
  for (const auto& w : Writes{{0x8000, 0}, {0x8001, 0x80}, {0x8000, 1}, {0x8001, 0x00},
                              {0x8000, 2}, {0x8001, 0x00}, {0x8000, 3}, {0x8001, 0x80}})
    write(w.first, w.second);
  EXPECT_EQ(cyc_cart_nametable_page(0x2000), 0x400);
  EXPECT_EQ(cyc_cart_nametable_page(0x2400), 0x400);
  EXPECT_EQ(cyc_cart_nametable_page(0x2800), 0);
  write(0x8000, 0x80);  // inversion: R2 to R5 by quarter
  EXPECT_EQ(cyc_cart_nametable_page(0x2000), 0);
  EXPECT_EQ(cyc_cart_nametable_page(0x2400), 0x400);

  ASSERT_TRUE(load(R(95, 128, 64)));
  for (const auto& w : Writes{{0x8000, 0}, {0x8001, 0x20}, {0x8000, 1}, {0x8001, 0x00}}) write(w.first, w.second);
  EXPECT_EQ(cyc_cart_nametable_page(0x2000), 0x400);
  EXPECT_EQ(cyc_cart_nametable_page(0x2C00), 0);

  Rom r = R(4, 128, 128);
  r.ines_ram = 1;
  ASSERT_TRUE(load(r));
  CycCart& c = g_cyc_cart;
  write(0x6000, 0x5A);
  write(0xA001, 0xC0);  // readable, not writable
  write(0x6000, 0x11);
  u8 v = 0;
  EXPECT_TRUE(cyc_board_read(0x6000, &v));
  EXPECT_EQ(v, 0x5A);
  write(0xA001, 0x00);
  EXPECT_FALSE(c.ram_readable);
  EXPECT_FALSE(cyc_board_read(0x6000, &v));
}

// ---- A12 sequences -> interrupts ----------------------------------------------

TEST(CartMmc, Mmc3A12CounterAndFilter) {
  struct Case {
    const char* what;
    u8 latch;
    bool enable;
    std::vector<u32> lows;  // CPU cycles A12 stays low before each rise
    u32 irqs;               // rises after which /IRQ was low (acknowledged each time)
    u8 counter;
  };
  const Case cases[] = {
      {"latch 3: every fourth rise", 3, true, {8, 8, 8, 8, 8, 8, 8, 8}, 2, 0},
      {"latch 0: every filtered rise", 0, true, {8, 8, 8, 8, 8}, 5, 0},
      {"disabled", 1, false, {8, 8, 8, 8}, 0, 0},
      {"short lows are filtered", 2, true, {8, 1, 2, 8, 2, 8}, 1, 0},
      {"three cycles low counts", 1, true, {8, 3, 3, 3}, 2, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_TRUE(load(R(4, 128, 128)));
    CycCart& c = g_cyc_cart;
    write(0xC000, k.latch);
    write(0xC001, 0);
    write(k.enable ? 0xE001 : 0xE000, 0);
    g_cyc_hw.cycles = 100000;
    cyc_board_ppu_bus_watch(0x1000);  // first rise loads the counter
    cyc_board_ppu_bus_watch(0x0000);
    u32 irqs = c.irq_pending;
    if (c.irq_pending) {
      cyc_board_write(0xE000, 0);
      cyc_board_write(0xE001, 0);
    }
    for (size_t i = 1; i < k.lows.size(); i++) {
      g_cyc_hw.cycles += k.lows[i];
      cyc_board_ppu_bus_watch(0x1FF0);
      if (c.irq_pending) {
        irqs++;
        cyc_board_write(0xE000, 0);
        if (k.enable) cyc_board_write(0xE001, 0);
      }
      g_cyc_hw.cycles += 1;
      cyc_board_ppu_bus_watch(0x2000);  // nametable addresses have A12 low
    }
    EXPECT_EQ(irqs, k.irqs);
    EXPECT_EQ(c.irq_counter, k.counter);
  }
}

// ---- real frames ------------------------------------------------------------------

namespace {

// Builds an image whose last 8 KB hold `code` at $E000 and the vectors (NMI
// at an RTI, reset at $E000, IRQ at `irq` bytes placed at $F000).
std::vector<u8> program_image(Rom r, const std::vector<u8>& code, const std::vector<u8>& irq) {
  std::vector<u8> img = build(r);
  const size_t last = 16 + r.prg_kb * KB - 8 * KB;
  std::memcpy(&img[last], code.data(), code.size());
  std::memcpy(&img[last + 0x1000], irq.data(), irq.size());
  img[last + 0x1800] = 0x40;  // RTI
  const u8 vectors[6] = {0x00, 0xF8, 0x00, 0xE0, 0x00, 0xF0};
  std::memcpy(&img[last + 0x1FFA], vectors, 6);
  return img;
}

void boot_image(const std::vector<u8>& img) {
  ASSERT_TRUE(cyc_machine_load_cart(img.data(), img.size()));
  cyc_machine_power_on(0);
  std::memset(&g_cyc_cpu, 0, sizeof g_cyc_cpu);
  g_cyc_cpu.reset_active = 1;
  g_cyc_cpu.reset_request = 1;
  cyc_view_init();
}

// Waits for two vblanks, then PPU control `ctrl`, `setup` and rendering on.
std::vector<u8> frame_program(u8 ctrl, const std::vector<u8>& setup) {
  std::vector<u8> p = {0x78, 0xA2, 0xFF, 0x9A,                  // SEI, stack
                       0xA9, 0x40, 0x8D, 0x17, 0x40,            // no APU frame IRQ
                       0x2C, 0x02, 0x20, 0x10, 0xFB,            // vblank
                       0x2C, 0x02, 0x20, 0x10, 0xFB,            // vblank
                       0xA9, ctrl, 0x8D, 0x00, 0x20};           // $2000
  p.insert(p.end(), setup.begin(), setup.end());
  const std::vector<u8> tail = {0xA9, 0x18, 0x8D, 0x01, 0x20,  // rendering on
                                0x58};                          // CLI
  p.insert(p.end(), tail.begin(), tail.end());
  const u16 here = static_cast<u16>(0xE000 + p.size());
  p.insert(p.end(), {0x4C, static_cast<u8>(here & 0xFF), static_cast<u8>(here >> 8)});
  return p;
}

}  // namespace

// Latch 0 with the interrupt on: one interrupt per rendered line (240 lines
// and the pre-render line), counted by the program's handler in $10. BG uses
// $0000; the sprites use $1000 (8x8), or tile bit 0 with 8x16 sprites.
TEST(CartMmc, Mmc3OneInterruptPerRenderedLine) {
  const std::vector<u8> setup = {0xA9, 0x00, 0x8D, 0x00, 0xC0, 0x8D, 0x01, 0xC0, 0x8D, 0x01, 0xE0};
  const std::vector<u8> irq = {0xE6, 0x10, 0x8D, 0x00, 0xE0, 0x8D, 0x01, 0xE0, 0x40};
  for (u8 ctrl : {u8{0x08}, u8{0x20}}) {
    SCOPED_TRACE(ctrl);
    boot_image(program_image(R(4, 32, 8), frame_program(ctrl, setup), irq));
    std::memset(g_cyc_ppu.oam, 0xFF, sizeof g_cyc_ppu.oam);
    for (u32 f = 0; f < 4; f++) cyc_run_frame();
    g_cyc_hw.ram[0x10] = 0;
    cyc_run_frame();
    EXPECT_EQ(g_cyc_hw.ram[0x10], 241);
  }
}

// ---- MMC5 ---------------------------------------------------------------------------

namespace {

Rom mmc5_rom(u32 ram_kb = 0) {
  Rom r = R(5, 256, 256);
  r.ines_ram = static_cast<u8>(ram_kb / 8);
  return r;
}

int chr5(u16 address) { return g_cyc_cart.chr[cyc_board_mmc5_chr_addr(address)]; }

Banks chr5_banks() {
  Banks b;
  for (u32 i = 0; i < 8; i++) b[i] = chr5(static_cast<u16>(i * 0x400));
  return b;
}

}  // namespace

TEST(CartMmc, Mmc5PrgModes) {
  struct Case {
    const char* what;
    Writes writes;
    Banks prg;
  };
  const Case cases[] = {
      {"reset: mode 3, ROM 0 1 2 and the last", {}, pairs(0, 2, 4, 62)},
      {"mode 0", {{0x5100, 0}, {0x5117, 0x85}}, seq(8)},
      {"mode 1", {{0x5100, 1}, {0x5115, 0x83}, {0x5117, 0x87}}, pairs(4, 6, 12, 14)},
      {"mode 2", {{0x5100, 2}, {0x5115, 0x85}, {0x5116, 0x89}}, pairs(8, 10, 18, 62)},
      {"mode 3", {{0x5114, 0x81}, {0x5115, 0x83}, {0x5116, 0x85}, {0x5117, 0x87}},
       pairs(2, 6, 10, 14)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_TRUE(load(mmc5_rom()));
    for (const auto& w : k.writes) write(w.first, w.second);
    EXPECT_EQ(prg_banks(), k.prg);
  }  // A RAM bank on a board without PRG RAM is open bus.
  Rom none = mmc5_rom();
  none.nes2 = true;
  ASSERT_TRUE(load(none));
  ASSERT_EQ(g_cyc_cart.prg_ram_size, 0u);
  write(0x5114, 0x01);
  EXPECT_EQ(prg_banks(), (Banks{-1, -1, 2, 3, 4, 5, 62, 63}));
}

TEST(CartMmc, Mmc5RamBanksAndProtect) {
  ASSERT_TRUE(load(mmc5_rom(32)));
  CycCart& c = g_cyc_cart;
  ASSERT_EQ(c.prg_ram_size, 32 * KB);
  write(0x5113, 2);
  write(0x6000, 0x11);  // protected: $5102/$5103 are 1/2 after reset
  EXPECT_EQ(c.ram[2 * 8 * KB], 0);
  write(0x5102, 2);
  write(0x5103, 1);
  write(0x6000, 0x11);
  EXPECT_EQ(c.ram[2 * 8 * KB], 0x11);
  write(0x5114, 0x03);  // RAM bank 3 at $8000
  write(0x8001, 0x22);
  EXPECT_EQ(c.ram[3 * 8 * KB + 1], 0x22);
  u8 v = 0;
  EXPECT_TRUE(cyc_bus_peek(0x8001, &v));
  EXPECT_EQ(v, 0x22);
  EXPECT_TRUE(cyc_board_read(0x6000, &v));
  EXPECT_EQ(v, 0x11);
  write(0x5113, 4);  // bit 2 on a single 32 KB chip: nothing there
  v = 0x77;
  EXPECT_FALSE(cyc_board_read(0x6000, &v));
  write(0x5103, 0);  // protect again
  write(0x8001, 0x33);
  EXPECT_EQ(c.ram[3 * 8 * KB + 1], 0x22);

  // Volatile and battery chips: bit 2 picks the volatile one.
  Rom two = mmc5_rom();
  two.nes2 = true;
  two.prg_ram_shift = 7;    // 8 KB
  two.prg_nvram_shift = 7;  // 8 KB
  ASSERT_TRUE(load(two));
  EXPECT_EQ(cyc_board_mmc5_ram_slot(0x00), CYC_SLOT_RAM | 8 * KB);
  EXPECT_EQ(cyc_board_mmc5_ram_slot(0x04), CYC_SLOT_RAM | 0);
}

TEST(CartMmc, Mmc5ChrSets) {
  ASSERT_TRUE(load(mmc5_rom()));
  write(0x5101, 3);  // 1 KB banks
  for (u16 i = 0; i < 12; i++) write(static_cast<u16>(0x5120 + i), static_cast<u8>(10 + i));
  // 8x8 sprites: set A everywhere.
  EXPECT_EQ(chr5_banks(), seq(10));
  // 8x16 sprites outside the frame: the last set written (B).
  write(0x2000, 0x20);
  EXPECT_EQ(chr5_banks(), (Banks{18, 19, 20, 21, 18, 19, 20, 21}));
  write(0x5127, 40);
  EXPECT_EQ(chr5_banks(), (Banks{10, 11, 12, 13, 14, 15, 16, 40}));
  // 8 KB mode: register $5127 (set A), shifted to 1 KB units when written.
  write(0x5101, 0);
  write(0x5127, 3);
  EXPECT_EQ(chr5_banks(), seq(24));
  // Upper bits from $5130.
  write(0x5101, 3);
  write(0x5130, 1);
  write(0x5120, 2);
  EXPECT_EQ(g_cyc_cart.mmc5_chr[0], 0x102);
}

TEST(CartMmc, Mmc5MultiplierTimerAndExpansionRam) {
  ASSERT_TRUE(load(mmc5_rom()));
  CycCart& c = g_cyc_cart;
  u8 v = 0;
  write(0x5205, 255);
  write(0x5206, 255);
  ASSERT_TRUE(cyc_board_read(0x5205, &v));
  EXPECT_EQ(v, 0x01);
  ASSERT_TRUE(cyc_board_read(0x5206, &v));
  EXPECT_EQ(v, 0xFE);

  // Timer: 10 counted cycles from the cycle after the write.
  write(0x520A, 0);
  write(0x5209, 10);
  for (u32 i = 0; i < 10; i++) {
    EXPECT_EQ(c.mmc5_timer_irq, 0) << i;
    g_cyc_hw.cycles++;
    cyc_board_cpu_cycle();
  }
  EXPECT_EQ(c.mmc5_timer_irq, 1);
  ASSERT_TRUE(cyc_board_read(0x5209, &v));
  EXPECT_EQ(v, 0x80);
  ASSERT_TRUE(cyc_board_read(0x5209, &v));
  EXPECT_EQ(v, 0x00);

  // Expansion RAM: mode 3 (reset) is read-only; mode 2 reads and writes; in
  // modes 0 and 1 it is not readable and stores 0 outside the frame.
  write(0x5C10, 0x44);
  ASSERT_TRUE(cyc_board_read(0x5C10, &v));
  EXPECT_EQ(v, 0x00);
  write(0x5104, 2);
  write(0x5C10, 0x44);
  ASSERT_TRUE(cyc_board_read(0x5C10, &v));
  EXPECT_EQ(v, 0x44);
  write(0x5104, 0);
  EXPECT_FALSE(cyc_board_read(0x5C10, &v));
  write(0x5C10, 0x55);
  EXPECT_EQ(c.internal_ram[0x10], 0x00);
}

TEST(CartMmc, Mmc5NametableMappingAndFill) {
  ASSERT_TRUE(load(mmc5_rom()));
  CycCart& c = g_cyc_cart;
  g_cyc_ppu.ciram[0x005] = 0x10;
  g_cyc_ppu.ciram[0x405] = 0x20;
  write(0x5104, 1);
  c.internal_ram[0x005] = 0x30;
  write(0x5105, 0xE4);  // quarters: page 0, page 1, expansion RAM, fill
  write(0x5106, 0x42);
  write(0x5107, 2);
  write(0x5104, 0);
  u8 v = 0;
  const struct {
    u16 address;
    u8 value;
  } cases[] = {{0x2005, 0x10}, {0x2405, 0x20}, {0x2805, 0x30}, {0x2C05, 0x42}, {0x2FC5, 0xAA},
               {0x3005, 0x10}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.address);
    v = 0;
    EXPECT_TRUE(cyc_board_nametable_fetch(k.address, true, &v));
    cyc_board_mmc2_latch(false);
    EXPECT_EQ(v, k.value);
  }
  // Without the read strobe the access is claimed and no byte supplied.
  v = 0x99;
  EXPECT_TRUE(cyc_board_nametable_fetch(0x2005, false, &v));
  EXPECT_EQ(v, 0x99);
  // Expansion RAM as nametable reads 0 in modes 2 and 3.
  write(0x5104, 2);
  EXPECT_TRUE(cyc_board_nametable_fetch(0x2805, true, &v));
  cyc_board_mmc2_latch(false);
  EXPECT_EQ(v, 0);
}

namespace {

// One PPU read as the PPU makes it: the nametable path for $2000-$2FFF,
// the scanline watch for pattern reads; then the read strobe ends.
u8 ppu_read(u16 address) {
  u8 v = 0;
  if (address >= 0x2000) {
    cyc_board_nametable_fetch(address, true, &v);
  } else {
    cyc_board_mmc5_scanline(address);
    v = g_cyc_cart.chr[cyc_board_mmc5_chr_addr(address)];
  }
  cyc_board_mmc2_latch(false);
  return v;
}

// The reads of one rendered line from dot 1: 32 tiles, 8 sprites, 2 tiles of
// the next line and the two extra nametable reads. Returns the byte of each
// read.
// Every line reads nametable row 0.
std::vector<u8> ppu_line() {
  std::vector<u8> out;
  for (u32 t = 0; t < 32; t++) {
    out.push_back(ppu_read(static_cast<u16>(0x2000 + ((t + 2) & 31))));
    out.push_back(ppu_read(static_cast<u16>(0x23C0 + ((t + 2) & 31) / 4)));
    out.push_back(ppu_read(0x0000));
    out.push_back(ppu_read(0x0008));
  }
  for (u32 s = 0; s < 8; s++) {
    out.push_back(ppu_read(0x2000));
    out.push_back(ppu_read(0x2000));
    out.push_back(ppu_read(0x1FF0));
    out.push_back(ppu_read(0x1FF8));
  }
  for (u16 t = 0; t < 2; t++) {
    out.push_back(ppu_read(static_cast<u16>(0x2000 + t)));
    out.push_back(ppu_read(0x23C0));
    out.push_back(ppu_read(0x0000));
    out.push_back(ppu_read(0x0008));
  }
  out.push_back(ppu_read(0x2002));
  out.push_back(ppu_read(0x2002));
  return out;
}

}  // namespace

// Synthetic lines: the line counter, the interrupt at the $5203 line and the
// split tiles, attributes and CHR bank on the left.
TEST(CartMmc, Mmc5LinesAndSplit) {
  ASSERT_TRUE(load(mmc5_rom()));
  CycCart& c = g_cyc_cart;
  write(0x5104, 0);
  write(0x5203, 3);
  write(0x5204, 0x80);
  write(0x5200, 0x80 | 4);  // split on the left 4 columns
  write(0x5201, 16);        // split row 16 (tile row 2)
  write(0x5202, 5);         // 4 KB CHR bank 5 in the split
  write(0x2001, 0x18);
  // The split reads expansion RAM: tile row 2 (index 64 + column) and the
  // attribute bytes from 0x3C0.
  write(0x5104, 2);
  for (u32 col = 0; col < 32; col++) c.internal_ram[64 + col] = static_cast<u8>(0x80 + col);
  c.internal_ram[0x3C0] = 0xC0;  // tile row 2, column 2: bottom-right quadrant, 3
  write(0x5104, 0);
  g_cyc_ppu.ciram[0x004] = 0x01;
  g_cyc_ppu.rd = 0;

  // The pre-render line: its end brings the frame in.
  ppu_line();
  EXPECT_EQ(c.mmc5_in_frame, 0);
  const std::vector<u8> line0 = ppu_line();
  EXPECT_EQ(c.mmc5_in_frame, 1);
  EXPECT_EQ(c.mmc5_line, 0);
  // Columns 2 and 3 (the first two tiles of dots 1-16) lie in the split: its
  // tiles; the attribute of column 2 comes from the split attribute byte.
  EXPECT_EQ(line0[0], 0x82);
  EXPECT_EQ(line0[1], 0xFF);
  EXPECT_EQ(line0[4], 0x83);
  EXPECT_EQ(line0[8], 0x01);  // column 4: nametable page 0
  // Pattern reads in the split use bank 5 (1 KB banks 20-23).
  EXPECT_EQ(line0[2], 20);
  EXPECT_EQ(line0[10], 0);  // outside the split: set A

  ppu_line();
  EXPECT_EQ(c.mmc5_line, 1);
  EXPECT_EQ(c.mmc5_irq_pending, 0);
  ppu_line();
  ppu_line();
  EXPECT_EQ(c.mmc5_line, 3);
  EXPECT_EQ(c.mmc5_irq_pending, 1);
  u8 v = 0;
  ASSERT_TRUE(cyc_board_read(0x5204, &v));
  EXPECT_EQ(v, 0xC0);
  ASSERT_TRUE(cyc_board_read(0x5204, &v));
  EXPECT_EQ(v, 0x40);  // pending cleared, still in frame

  // Three idle CPU cycles end the frame.
  for (u32 i = 0; i < 3; i++) cyc_board_cpu_cycle();
  EXPECT_EQ(c.mmc5_in_frame, 0);
}

// The catch-up makes a run of idle checks that see one read strobe at once:
// the same board as the checks one by one, whatever the count so far.
TEST(CartMmc, Mmc5IdleChecksAtOnce) {
  ASSERT_TRUE(load(mmc5_rom()));
  CycCart& c = g_cyc_cart;
  write(0x2001, 0x18);
  g_cyc_ppu.rd = 0;
  ppu_line();
  ppu_line();  // in a frame, with a split row and a line count to reset
  ASSERT_EQ(c.mmc5_in_frame, 1);
  static CycCart start, one_by_one;
  for (u8 idle = 0; idle <= 3; idle++)
    for (bool rd : {false, true})
      for (u32 n = 0; n <= 5; n++) {
        SCOPED_TRACE(testing::Message() << "idle " << +idle << " rd " << rd << " n " << n);
        c.mmc5_idle = idle;
        start = c;
        for (u32 i = 0; i < n; i++) cyc_board_mmc5_idle_step(rd);
        one_by_one = c;
        c = start;
        cyc_board_mmc5_idle_steps(rd, n);
        EXPECT_EQ(std::memcmp(&c, &one_by_one, sizeof c), 0);
        c = start;
      }
}

// A rendered frame: the $5203 interrupt rises on its line and not before;
// $5203 = 0 never raises it.
TEST(CartMmc, Mmc5ScanlineInterruptInARealFrame) {
  // The line count needs the PPU's pattern reads to reach the board, which
  // comes with the PPU's use of the MMC5 CHR translation: a $2007 read of
  // $0000 with 1 KB bank 7 in $5120 must give bank 7's first byte.
  const std::vector<u8> probe = {0x78, 0x2C, 0x02, 0x20, 0x10, 0xFB, 0x2C, 0x02, 0x20, 0x10, 0xFB,
                                 0xA9, 0x03, 0x8D, 0x01, 0x51, 0xA9, 0x07, 0x8D, 0x20, 0x51,
                                 0xA9, 0x00, 0x8D, 0x06, 0x20, 0x8D, 0x06, 0x20,
                                 0xAD, 0x07, 0x20, 0xAD, 0x07, 0x20, 0x85, 0x20, 0x4C, 0x25, 0xE0};
  boot_image(program_image(mmc5_rom(), probe, {0x40}));
  for (u32 f = 0; f < 4; f++) cyc_run_frame();
  ASSERT_EQ(g_cyc_hw.ram[0x20], 7) << "the PPU does not read patterns through the MMC5 CHR banks";
  for (u8 line : {u8{100}, u8{0}}) {
    SCOPED_TRACE(line);
    const std::vector<u8> setup = {0xA9, line, 0x8D, 0x03, 0x52, 0xA9, 0x80, 0x8D, 0x04, 0x52, 0x78};
    boot_image(program_image(mmc5_rom(), frame_program(0x08, setup), {0x40}));
    for (u32 f = 0; f < 4; f++) cyc_run_frame();
    static u8 seen[2];
    static u8 in_frame;
    g_cyc_line_callback = [] { seen[0] = g_cyc_cart.mmc5_irq_pending; in_frame = g_cyc_cart.mmc5_in_frame; };
    g_cyc_line_callback_line = 98;
    cyc_run_frame();
    EXPECT_EQ(in_frame, 1);
    EXPECT_EQ(seen[0], 0);
    g_cyc_line_callback = [] { seen[1] = g_cyc_cart.mmc5_irq_pending; };
    g_cyc_line_callback_line = 102;
    cyc_run_frame();
    EXPECT_EQ(seen[1], line != 0 ? 1 : 0);
    g_cyc_line_callback = nullptr;
    g_cyc_line_callback_line = -1;
  }
}

// Expansion RAM mode 1: each background tile's expansion byte gives its
// attribute (top two bits) and its 4 KB CHR bank (low six bits, with $5130).
// Rendering switched off and on again starts the line count afresh.
TEST(CartMmc, Mmc5ExtendedAttributesAndRenderingRestart) {
  ASSERT_TRUE(load(mmc5_rom()));
  CycCart& c = g_cyc_cart;
  write(0x5104, 1);
  write(0x2001, 0x18);
  c.internal_ram[2] = 0xC5;  // column 2 of row 0: attribute 3, 4 KB bank 5
  c.internal_ram[3] = 0x41;  // column 3: attribute 1, bank 1
  g_cyc_ppu.rd = 0;
  ppu_line();
  const std::vector<u8> line0 = ppu_line();
  EXPECT_EQ(line0[1], 0xFF);
  EXPECT_EQ(line0[2], 20);
  EXPECT_EQ(line0[5], 0x55);
  EXPECT_EQ(line0[6], 4);
  ppu_line();
  EXPECT_EQ(c.mmc5_line, 1);
  write(0x2001, 0x00);
  write(0x2001, 0x18);
  EXPECT_EQ(c.mmc5_in_frame, 0);
  EXPECT_EQ(c.mmc5_line, 0);
}

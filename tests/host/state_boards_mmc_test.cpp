// Save states on the MMC boards: a run continued from a loaded state gives
// the same hash lines as the uninterrupted run (rendering on, so the MMC1
// outer bank, the MMC2 latches, the MMC3 counter and the MMC5 line detection
// all move), and the reader refuses records whose board fields would index
// past their arrays.
#include <gtest/gtest.h>

#include "tests/core/cart_image.h"
#include "tests/host/state_support.h"

using namespace statetest;

namespace {

carttest::Cart cart_for(u16 mapper) {
  carttest::Cart k;
  k.mapper = mapper;
  switch (mapper) {
    case 1: k.prg_kb = 512; k.chr_kb = 0; k.chr_ram = 7; k.prg_ram = 9; break;
    case 119: k.chr_kb = 64; k.chr_ram = 7; break;
    case 4: case 118: k.prg_ram = 7; break;
    case 5: k.prg_ram = 9; break;
    default: break;
  }
  return k;
}

// Register writes that set banks, latches and interrupts going.
void setup(u16 mapper) {
  auto w = [](u16 a, u8 v) {
    g_cyc_hw.cycles += 4;
    cyc_board_write(a, v);
  };
  switch (mapper) {
    case 1: case 155:
      for (u16 reg : {u16{0x8000}, u16{0xA000}, u16{0xC000}})
        for (int i = 0; i < 5; i++) w(reg, static_cast<u8>(((reg == 0x8000 ? 0x1E : 0x1C) >> i) & 1));
      break;
    case 9: case 10:
      for (u16 a = 0xB000; a <= 0xE000; a = static_cast<u16>(a + 0x1000)) w(a, static_cast<u8>(a >> 12));
      break;
    case 4: case 118: case 119:
      w(0x8000, 2);
      w(0x8001, 0x45);
      w(0xC000, 7);
      w(0xC001, 0);
      w(0xE001, 0);
      break;
    case 5:
      w(0x5203, 40);
      w(0x5204, 0x80);
      w(0x5209, 0x30);
      w(0x520A, 0x40);
      w(0x5200, 0x88);
      w(0x5104, 1);
      break;
    default:
      w(0x8000, 1);
      w(0x8001, 3);
      break;
  }
}

bool boot_board(const std::vector<u8>& img) {
  if (!boot(img)) return false;
  cyc_ppu_write_reg(0x2000, 0x08);
  cyc_ppu_write_reg(0x2001, 0x1E);
  return true;
}

}  // namespace

TEST(StateBoardsMmc, LoadedRunMatchesUninterruptedRun) {
  const u16 mappers[] = {1, 155, 9, 10, 4, 118, 119, 88, 95, 154, 206, 5};
  for (u16 m : mappers) {
    SCOPED_TRACE(m);
    const std::vector<u8> img = carttest::image(cart_for(m));
    ASSERT_NO_FATAL_FAILURE(expect_loaded_run_matches([&] { return boot_board(img); }, [&] { setup(m); }, 8, 3, 2));
  }
}

TEST(StateBoardsMmc, IndexFieldsAreRangeChecked) {
  const char* const mismatch = "save state sections do not match this machine";
  struct Case {
    const char* what;
    u16 mapper;
    void (*edit)(CycCart&);
  };
  const Case cases[] = {
      {"MMC1 sixth serial bit", 1, [](CycCart& c) { c.shift_count = 5; }},
      {"MMC2 latch 2", 9, [](CycCart& c) { c.aux_b = 2; }},
      {"MMC4 latch 1 = 3", 10, [](CycCart& c) { c.aux_c = 3; }},
      {"Namco 118 selector 8", 206, [](CycCart& c) { c.bank_select = 8; }},
      {"MMC5 split address past expansion RAM", 5, [](CycCart& c) { c.mmc5_split_addr = 0x400; }},
      {"MMC5 CHR register past 10 bits", 5, [](CycCart& c) { c.mmc5_chr[3] = 0x400; }},
      {"MMC5 pulse step 8", 5, [](CycCart& c) { c.mmc5_pulse[1].step = 8; }},
      {"MMC5 PRG mode 4", 5, [](CycCart& c) { c.mmc5_prg_mode = 4; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::vector<u8> img = carttest::image(cart_for(k.mapper));
    ASSERT_NO_FATAL_FAILURE(expect_cart_edit_refused([&] { return boot_board(img); }, k.edit, mismatch));
  }
}

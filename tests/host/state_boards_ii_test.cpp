// Save states on the VRC, Bandai and chip boards: a run continued from a
// loaded state gives the same hash lines as the uninterrupted run, and the
// reader refuses records whose board fields would index past their arrays.
// Mapper 85 is left out of the round trip: its synthesizer restarts its
// envelopes on a load.
#include <gtest/gtest.h>

#include "tests/core/cart_image.h"
#include "tests/host/state_support.h"

using namespace statetest;

namespace {

carttest::Cart cart_for(u16 mapper) {
  carttest::Cart k;
  k.mapper = mapper;
  switch (mapper) {
    case 96: k.chr_kb = 0; k.chr_ram = 9; break;
    case 153: k.prg_kb = 512; k.chr_kb = 0; k.chr_ram = 7; k.prg_ram = 0x70; break;
    case 157: k.chr_kb = 0; k.chr_ram = 7; break;
    case 159: k.prg_ram = 0x10; break;
    case 185: k.prg_kb = 32; k.chr_kb = 8; break;
    case 210: k.sub = 1; break;
    case 69: case 19: case 24: case 26: case 21: case 23: case 25: case 73: k.prg_ram = 7; break;
    default: break;
  }
  return k;
}

// The same register writes for both runs: counters, sound and banks moving.
void scatter(u16 mapper) {
  u32 seed = 0xBEEFu + mapper;
  for (int i = 0; i < 48; i++) {
    seed = seed * 1103515245u + 12345u;
    u16 a = static_cast<u16>(seed >> 8);
    if (a < 0x4020) a = static_cast<u16>(a | 0x8000);
    if (a >= 0x6000 && a < 0x8000) a = static_cast<u16>(a + 0x2000);
    cyc_board_write(a, static_cast<u8>(seed >> 24));
  }
}

bool boot_board(const std::vector<u8>& img) {
  if (!boot(img)) return false;
  cyc_ppu_write_reg(0x2001, 0x1E);
  return true;
}

}  // namespace

TEST(StateBoardsII, LoadedRunMatchesUninterruptedRun) {
  const u16 mappers[] = {16, 18, 19, 21, 22, 23, 24, 25, 26, 32, 33, 48, 64, 65, 67, 68, 69,
                         73, 75, 80, 82, 96, 153, 157, 158, 159, 185, 207, 210, 228, 552};
  for (u16 m : mappers) {
    SCOPED_TRACE(m);
    const std::vector<u8> img = carttest::image(cart_for(m));
    ASSERT_NO_FATAL_FAILURE(expect_loaded_run_matches([&] { return boot_board(img); }, [&] { scatter(m); }, 8, 3, 2));
  }
}

// Mapper 85 still loads its own state and keeps its FM register copy.
TEST(StateBoardsII, Vrc7StateKeepsRegisterCopy) {
  const std::vector<u8> img = carttest::image(cart_for(85));
  ASSERT_TRUE(boot_board(img));
  cyc_board_write(0x9010, 0x20);
  cyc_board_write(0x9030, 0x1C);
  cyc_run_frame();
  const std::vector<u8> state = write_state();
  ASSERT_TRUE(boot_board(img));
  ASSERT_EQ(read_state(state), "");
  EXPECT_EQ(g_cyc_cart.vrc7.regs[0x20], 0x1C);
  EXPECT_EQ(g_cyc_cart.vrc7.addr, 0x20);
}

TEST(StateBoardsII, IndexFieldsAreRangeChecked) {
  const char* const mismatch = "save state sections do not match this machine";
  struct Case {
    const char* what;
    u16 mapper;
    void (*edit)(CycCart&);
  };
  const Case cases[] = {
      {"Namco 163 channel 8", 19, [](CycCart& c) { c.namco.channel = 8; }},
      {"Namco 163 sound address 0x80", 19, [](CycCart& c) { c.namco.sound_addr = 0x80; }},
      {"barcode longer than its stream", 157, [](CycCart& c) { c.barcode.bit_count = 193; }},
      {"barcode without cycles per bit", 157,
       [](CycCart& c) {
         c.barcode.bit_count = 160;
         c.barcode.cycles_per_bit = 0;
       }},
      {"barcode cycles per bit too large", 157,
       [](CycCart& c) {
         c.barcode.bit_count = 160;
         c.barcode.cycles_per_bit = 1000001;
       }},
      {"EEPROM state 7", 159, [](CycCart& c) { c.eeprom[0].state = 7; }},
      {"EEPROM address past a 128-byte part", 159, [](CycCart& c) { c.eeprom[0].address = 128; }},
      {"Datach quarter 4", 157, [](CycCart& c) { c.bank_select = 4; }},
      {"5B envelope level 32", 69, [](CycCart& c) { c.s5b.env_level = 32; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::vector<u8> img = carttest::image(cart_for(k.mapper));
    ASSERT_NO_FATAL_FAILURE(expect_cart_edit_refused([&] { return boot_board(img); }, k.edit, mismatch));
  }
}

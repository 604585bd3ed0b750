// Sunsoft, Namco, Jaleco, Tengen, Taito and Irem chips over bank-numbered
// images: register writes -> slots and mirroring, their interrupt counters,
// RAM windows, nametable hooks and the 5B / Namco 163 sound steps.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/cart/cyc_board_chips.h"
#include "tests/core/cart_image.h"

using namespace carttest;

namespace {

u8 ppu_peek_byte(u16 a) { return cyc_ppu_peek_chr(a); }

}  // namespace

TEST(CartChips, RegisterWritesToSlots) {
  struct Case {
    const char* what;
    Cart cart;
    std::vector<std::pair<u16, u8>> writes;
    Banks prg, chr;
    int mirroring;
  };
  // PRG registers here mostly count 8 KB banks, so bank 3 covers 4 KB banks 6 and 7. A 2 KB CHR
  // register may count in 2 KB units, as on Sunsoft-3 where 3 gives 6 and 7, or in 1 KB units with
  // the low bit dropped, as on X1-005 where 5 gives 4 and 5. SS88006 builds a number from two
  // nibbles: 5 and then 1 make 0x15 = 21. Mapper 552 reverses six PRG bits, so 0x01 becomes 32 and
  // 0x02 becomes 16.
  const Case cases[] = {
      {"FME-7", C(69),
       {{0x8000, 9}, {0xA000, 3}, {0x8000, 10}, {0xA000, 0x44}, {0x8000, 11}, {0xA000, 7}, {0x8000, 2},
        {0xA000, 33}, {0x8000, 12}, {0xA000, 1}},
       prg8(3, 4, 7, 31), {0, 0, 33, 0, 0, 0, 0, 0}, 0},
      {"FME-7 one-screen upper", C(69), {{0x8000, 12}, {0xA000, 3}}, prg8(0, 0, 0, 31), Banks{}, 3},
      {"Sunsoft-3", C(67, 0, 256, 128), {{0x8800, 3}, {0xB800, 9}, {0xE800, 1}, {0xF800, 5}},
       {20, 21, 22, 23, 60, 61, 62, 63}, {6, 7, 2, 3, 4, 5, 18, 19}, 0},
      {"Sunsoft-4", C(68, 0, 128, 256), {{0x8000, 2}, {0xA000, 5}, {0xE000, 2}, {0xF000, 3}},
       {12, 13, 14, 15, 28, 29, 30, 31}, {4, 5, 0, 1, 10, 11, 0, 1}, 2},
      {"Namco 163", C(19), {{0x8000, 5}, {0xB800, 9}, {0xE000, 3}, {0xE800, 4}, {0xF000, 5}},
       prg8(3, 4, 5, 31), {5, 0, 0, 0, 0, 0, 0, 9}, -1},
      {"Namco 175", C(210, 1), {{0x8000, 5}, {0xE000, 3}}, prg8(3, 0, 0, 31), {5, 0, 0, 0, 0, 0, 0, 0}, -1},
      {"Namco 340 mirroring", C(210, 2), {{0xE000, 0xC2}}, prg8(2, 0, 0, 31), Banks{}, 0},
      {"Namco 340 one-screen upper", C(210, 2), {{0xE000, 0x80}}, prg8(0, 0, 0, 31), Banks{}, 3},
      {"SS88006", C(18),
       {{0x8000, 5}, {0x8001, 1}, {0x9000, 3}, {0xA000, 0x7}, {0xA001, 0x2}, {0xD003, 4}, {0xF002, 2}},
       prg8(21, 0, 3, 31), {39, 0, 0, 0, 0, 0, 0, 64}, 2},
      {"RAMBO-1", C(64),
       {{0x8000, 6}, {0x8001, 4}, {0x8000, 7}, {0x8001, 5}, {0x8000, 15}, {0x8001, 9}, {0x8000, 0},
        {0x8001, 10}, {0x8000, 2}, {0x8001, 20}, {0xA000, 1}},
       prg8(4, 5, 9, 31), {10, 11, 0, 1, 20, 0, 0, 0}, 0},
      {"RAMBO-1 PRG swap and 1 KB mode", C(64),
       {{0x8000, 6}, {0x8001, 4}, {0x8000, 15}, {0x8001, 9}, {0x8000, 0}, {0x8001, 10}, {0x8000, 8},
        {0x8001, 12}, {0x8000, 0xE0}},
       prg8(9, 0, 4, 31), {0, 0, 0, 0, 10, 12, 0, 0}, -1},
      {"TC0190", C(33), {{0x8000, 0x45}, {0x8001, 6}, {0x8002, 3}, {0xA003, 40}},
       {10, 11, 12, 13, 60, 61, 62, 63}, {6, 7, 0, 1, 0, 0, 0, 40}, 0},
      {"TC0690", C(48), {{0x8000, 0x45}, {0xE000, 0x40}}, {10, 11, 0, 1, 60, 61, 62, 63},
       {0, 1, 0, 1, 0, 0, 0, 0}, 0},
      {"X1-005", C(80), {{0x7EF0, 5}, {0x7EF2, 9}, {0x7EF6, 1}, {0x7EFA, 3}, {0x7EFC, 4}, {0x7EFE, 6}},
       prg8(3, 4, 6, 31), {4, 5, 0, 1, 9, 0, 0, 0}, 1},
      {"X1-017 inverted", C(82), {{0x7EF0, 4}, {0x7EF2, 9}, {0x7EF6, 2}, {0x7EFA, 0x0C}},
       prg8(3, 0, 0, 31), {9, 0, 0, 0, 4, 5, 0, 1}, 0},
      {"X1-017 NES 2.0 reversed PRG bits", C(552, 0, 512), {{0x7EFA, 0x01}, {0x7EFB, 0x02}}, prg8(32, 16, 0, 63),
       {0, 1, 0, 1, 0, 0, 0, 0}, -1},
      {"G-101", C(32), {{0x8000, 3}, {0xA000, 4}, {0xB002, 7}, {0x9000, 1}}, prg8(3, 4, 30, 31),
       {0, 0, 7, 0, 0, 0, 0, 0}, 0},
      {"G-101 swap", C(32), {{0x8000, 3}, {0x9000, 2}}, prg8(30, 0, 3, 31), Banks{}, 1},
      {"G-101 submapper 1: no swap, one-screen", C(32, 1), {{0x8000, 3}, {0x9000, 2}}, prg8(3, 0, 30, 31),
       Banks{}, 3},
      {"H3001", C(65), {{0x8000, 3}, {0xA000, 4}, {0xB007, 8}, {0x9001, 0x80}}, prg8(3, 4, 30, 31),
       {0, 0, 0, 0, 0, 0, 0, 8}, 0},
      {"H3001 reset and swap", C(65), {{0x9000, 0x80}}, prg8(30, 1, 0, 31), Banks{}, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The cartridge is loaded again for every row, so registers a row does not write are expected
    // at their reset values.
    ASSERT_TRUE(load(k.cart));
    for (const auto& w : k.writes) cyc_board_write(w.first, w.second);
    EXPECT_EQ(prg_banks(), k.prg);
    EXPECT_EQ(chr_banks(), k.chr);
    if (k.mirroring >= 0) {
      EXPECT_EQ(g_cyc_cart.mirroring, k.mirroring);
    }
  }
}

TEST(CartChips, Fme7RamWindowAndCounter) {
  ASSERT_TRUE(load(C(69, 0, 256, 256, 7)));
  u8 v = 0;
  ASSERT_TRUE(cyc_board_read(0x6000, &v));  // reg 8 = 0: ROM bank 0
  EXPECT_EQ(v, 0);
  cyc_board_write(0x8000, 8);
  // 8 KB ROM bank 5 holds 4 KB banks 10 and 11, and $7000 is its second half.
  cyc_board_write(0xA000, 0x05);
  ASSERT_TRUE(cyc_board_read(0x7000, &v));
  EXPECT_EQ(v, 11);
  cyc_board_write(0xA000, 0x40);  // RAM selected but not enabled: undriven
  EXPECT_FALSE(cyc_board_read(0x6000, &v));
  // Bit 6 selects RAM and bit 7 enables it; both are needed before the window stores or returns
  // anything.
  cyc_board_write(0xA000, 0xC0);
  cyc_board_write(0x6004, 0x99);
  ASSERT_TRUE(cyc_board_read(0x6004, &v));
  EXPECT_EQ(v, 0x99);

  // Registers 14 and 15 are the low and high counter bytes, giving 3. In register 13, bit 7 starts
  // the counting and bit 0 allows the interrupt.
  cyc_board_write(0x8000, 14);
  cyc_board_write(0xA000, 3);
  cyc_board_write(0x8000, 15);
  cyc_board_write(0xA000, 0);
  cyc_board_write(0x8000, 13);
  cyc_board_write(0xA000, 0x81);
  // Three cycles bring the counter from 3 to 0 without an interrupt. It is raised by the wrap to
  // 0xFFFF on the fourth.
  cycles(3);
  EXPECT_EQ(g_cyc_cart.irq_pending, 0);
  cycle();  // the tick on which it was 0
  EXPECT_EQ(g_cyc_cart.irq_pending, 1);
  EXPECT_EQ(g_cyc_cart.fme7.irq_counter, 0xFFFF);
  cyc_board_write(0xA000, 0x80);  // acknowledge; counting without interrupt
  // 0x10000 cycles are a full lap, so the counter is sure to wrap once with the interrupt
  // disabled.
  cycles(0x10000);
  EXPECT_EQ(g_cyc_cart.irq_pending, 0);
}

TEST(CartChips, Sunsoft5bToneAndEnvelope) {
  ASSERT_TRUE(load(C(69)));
  const CycSunsoft5b& s = g_cyc_cart.s5b;
  // The noise register must not start at 0, because a shift register fed back by exclusive-or
  // would stay there.
  EXPECT_EQ(s.noise_shift, 1u);
  EXPECT_DOUBLE_EQ(g_s5b_volume[31], 1.0);
  EXPECT_EQ(g_s5b_volume[1], 0.0);
  // Period 0 behaves as 1: the output flips every 16 CPU cycles.
  cycles(16);
  EXPECT_EQ(s.tone_out & 1, 1);
  cycles(16);
  EXPECT_EQ(s.tone_out & 1, 0);
  cyc_board_write(0xC000, 0);
  // The flip interval is 16 cycles times the period, so period 2 needs 32 cycles for one flip.
  cyc_board_write(0xE000, 2);  // period 2
  cycles(32);
  EXPECT_EQ(s.tone_out & 1, 1);

  // Envelope: attack then hold at 31 (continue + hold, no alternate).
  cyc_board_write(0xC000, 11);
  cyc_board_write(0xE000, 1);
  cyc_board_write(0xC000, 13);
  cyc_board_write(0xE000, 0x0D);
  EXPECT_EQ(s.env_level, 0);
  cycles(16 * 10);
  EXPECT_EQ(s.env_level, 10);
  // Ten steps have been made and 40 more would run past the top, so a level of 31 shows that the
  // envelope holds instead of wrapping.
  cycles(16 * 40);
  EXPECT_EQ(s.env_level, 31);
  EXPECT_EQ(s.env_hold, 1);
  // Register 13 was the last valid selection. Checking it shows that the data write after a bad
  // select does not fall through to the old register.
  cyc_board_write(0xC000, 16);  // selects above 15 are ignored
  cyc_board_write(0xE000, 0x77);
  EXPECT_EQ(s.regs[13], 0x0D);
}

TEST(CartChips, Sunsoft3CounterBytePair) {
  ASSERT_TRUE(load(C(67, 0, 256, 128)));
  // The counter port takes the high byte first and then the low byte. The $D800 write makes the
  // next byte a high one again; without that, 0x00 would be taken as the low byte after 0x12.
  cyc_board_write(0xC800, 0x12);
  cyc_board_write(0xD800, 0x00);  // restarts the pair
  cyc_board_write(0xC800, 0x00);
  cyc_board_write(0xC800, 0x02);
  EXPECT_EQ(g_cyc_cart.irq_counter16, 0x0002);
  // Bit 4 starts the counter. From 2 it reaches 0 after two cycles, and the third wraps it, raises
  // the interrupt and clears the enable, so it fires once.
  cyc_board_write(0xD800, 0x10);
  cycles(2);
  EXPECT_EQ(g_cyc_cart.irq_pending, 0);
  cycle();
  EXPECT_EQ(g_cyc_cart.irq_pending, 1);
  EXPECT_EQ(g_cyc_cart.irq_enabled, 0);
  cyc_board_write(0x8000, 0);
  EXPECT_EQ(g_cyc_cart.irq_pending, 0);
}

TEST(CartChips, Sunsoft4RomNametables) {
  ASSERT_TRUE(load(C(68, 0, 128, 256)));
  u8 v = 0;
  // A false result means the board leaves the fetch to the console's nametable RAM, which is the
  // state until bit 4 of $E000 is set.
  EXPECT_FALSE(cyc_board_nametable_fetch(0x2000, true, &v));
  cyc_board_write(0xC000, 0x05);
  cyc_board_write(0xD000, 0x06);
  cyc_board_write(0xE000, 0x10);  // vertical, nametables from CHR
  ASSERT_TRUE(cyc_board_nametable_fetch(0x2000, true, &v));
  // The nametable registers have bit 7 forced on, so 5 selects 1 KB CHR bank 0x85 in the upper
  // half of the 256 KB.
  EXPECT_EQ(v, 0x85);
  ASSERT_TRUE(cyc_board_nametable_fetch(0x2C00, true, &v));
  EXPECT_EQ(v, 0x86);
  cyc_board_write(0xE000, 0x11);  // horizontal
  // $2400 tells the two modes apart: horizontal mirroring takes it from the first register, while
  // vertical would use the second and give 0x86.
  ASSERT_TRUE(cyc_board_nametable_fetch(0x2400, true, &v));
  EXPECT_EQ(v, 0x85);
}

TEST(CartChips, Namco163SoundRamIrqAndNametables) {
  ASSERT_TRUE(load(C(19)));
  CycNamco& n = g_cyc_cart.namco;
  EXPECT_EQ(n.channel, 7);
  // Auto-increment stops at 0x7F.
  cyc_board_write(0xF800, 0xFE);
  cyc_board_write(0x4800, 0x11);
  cyc_board_write(0x4800, 0x22);
  EXPECT_EQ(n.sound_addr, 0x7F);
  EXPECT_EQ(g_cyc_cart.internal_ram[0x7E], 0x11);
  EXPECT_EQ(g_cyc_cart.internal_ram[0x7F], 0x22);
  cyc_board_write(0xF800, 0x7E);
  u8 v = 0;
  ASSERT_TRUE(cyc_board_read(0x4800, &v));
  EXPECT_EQ(v, 0x11);
  EXPECT_EQ(n.sound_addr, 0x7E);  // no auto-increment

  // Counter: bit 15 enables, 0x7FFF raises and stops.
  cyc_board_write(0x5000, 0xFD);
  cyc_board_write(0x5800, 0xFF);
  cycle();
  EXPECT_EQ(g_cyc_cart.irq_pending, 0);
  cycle();
  EXPECT_EQ(g_cyc_cart.irq_pending, 1);
  cycles(5);
  EXPECT_EQ(n.irq_counter, 0xFFFF);
  cyc_board_write(0x5800, 0xFF);
  EXPECT_EQ(g_cyc_cart.irq_pending, 0);

  // Nametable registers: 0xE0 and up nametable RAM (A10), below CHR ROM.
  cyc_board_write(0xC000, 0xE1);
  EXPECT_EQ(cyc_cart_nametable_page(0x2000), 0x400);
  EXPECT_FALSE(cyc_board_nametable_fetch(0x2000, true, &v));
  cyc_board_write(0xC800, 0x05);
  ASSERT_TRUE(cyc_board_nametable_fetch(0x2400, true, &v));
  EXPECT_EQ(v, 5);
  // Pattern slots of 0xE0 and up read nametable RAM unless $E800 forbids it.
  cyc_board_write(0x8000, 0xE1);
  EXPECT_EQ(g_cyc_cart.chr_ciram_mask & 1, 1);
  EXPECT_EQ(g_cyc_cart.chr_slots[0], 0x400u);
  // With bit 6 set, the same register value 0xE1 means CHR ROM bank 225 again. The slot has to be
  // worked out anew on this write, although $8000 itself is not written.
  cyc_board_write(0xE800, 0x40);
  EXPECT_EQ(g_cyc_cart.chr_ciram_mask & 1, 0);
  EXPECT_EQ(ppu_peek_byte(0), 0xE1);
}

// Only channel 7 runs, every 15 CPU cycles; the wave position wraps inside
// the 128-byte sound RAM.
TEST(CartChips, Namco163WaveStaysInSoundRam) {
  ASSERT_TRUE(load(C(19)));
  // The registers are set straight in memory, because the data port reaches only addresses 0 to
  // 0x7F and the test also needs a marker at 0x84.
  u8* ram = g_cyc_cart.internal_ram;
  ram[0x78] = 0;     // frequency low
  ram[0x79] = 0;     // phase low
  ram[0x7A] = 0;
  ram[0x7B] = 0;
  ram[0x7C] = 0x00;  // length 256
  ram[0x7D] = 0x10;  // phase high: sample 16
  ram[0x7E] = 0xF8;  // wave address: (16 + 0xF8) & 0xFF = nibble 8
  ram[0x7F] = 0x0F;  // one channel, volume 15
  // Even nibble numbers are the low half of a byte, so nibble 8 is the low half of byte 4. Without
  // the wrap, nibble 0x108 would read byte 0x84 and give (3 - 8) * 15 = -75 instead of 60.
  ram[4] = 0x0C;     // nibble 8: 12
  ram[0x84] = 0x03;  // past the sound RAM: never read
  cycles(14);
  EXPECT_EQ(g_cyc_cart.namco.output, 0);
  cycle();
  EXPECT_EQ(g_cyc_cart.namco.output, (12 - 8) * 15);
  EXPECT_EQ(g_cyc_cart.namco.channel, 7);
  // Byte 4 is changed so that a running channel would give (15 - 8) * 15 = 105. Thirty cycles
  // cover two channel steps, so an output of 60 shows that it is frozen, not cleared.
  cyc_board_write(0xE000, 0x40);  // sound off
  ram[4] = 0x0F;
  cycles(30);
  EXPECT_EQ(g_cyc_cart.namco.output, 60);
}

TEST(CartChips, Namco163RamWriteProtect) {
  ASSERT_TRUE(load(C(19, 0, 256, 256, 7)));
  u8 v = 0;
  // Writes are blocked until $F800 holds 4 in its high nibble, so this byte is dropped and the RAM
  // still reads 0.
  cyc_board_write(0x6000, 0x12);
  ASSERT_TRUE(cyc_board_read(0x6000, &v));
  EXPECT_EQ(v, 0);
  cyc_board_write(0xF800, 0x40);
  cyc_board_write(0x6000, 0x12);
  ASSERT_TRUE(cyc_board_read(0x6000, &v));
  EXPECT_EQ(v, 0x12);
  // Each low bit protects one 2 KB window. Bit 1 covers the second, while the write to $7000 in
  // the third still goes through.
  cyc_board_write(0xF800, 0x42);  // protects $6800-$6FFF only
  cyc_board_write(0x6800, 0x34);
  cyc_board_write(0x7000, 0x56);
  ASSERT_TRUE(cyc_board_read(0x6800, &v));
  EXPECT_EQ(v, 0);
  ASSERT_TRUE(cyc_board_read(0x7000, &v));
  EXPECT_EQ(v, 0x56);
}

TEST(CartChips, Ss88006FourBitMode) {
  ASSERT_TRUE(load(C(18)));
  // The reload value arrives as four nibbles, lowest first. $F000 then copies it into the counter,
  // so the order of these writes matters.
  cyc_board_write(0xE000, 0x0);
  cyc_board_write(0xE001, 0x3);
  cyc_board_write(0xE002, 0x2);
  cyc_board_write(0xE003, 0x1);
  cyc_board_write(0xF000, 0);  // counter 0x1230
  EXPECT_EQ(g_cyc_cart.ss88006.counter, 0x1230);
  // Bit 0 enables the counter and bit 3 narrows it to the low nibble. That nibble is 0, so the
  // first cycle wraps it to 0xF and raises the interrupt, with no borrow from the upper 0x123.
  cyc_board_write(0xF001, 0x09);  // enable, 4-bit
  cycle();
  EXPECT_EQ(g_cyc_cart.irq_pending, 1);
  EXPECT_EQ(g_cyc_cart.ss88006.counter, 0x123F);
  cyc_board_write(0xF001, 0x09);
  // The control write has acknowledged the interrupt but left the nibble at 0xF. Fifteen cycles
  // take it to 0 and the sixteenth wraps it.
  cycles(15);
  EXPECT_EQ(g_cyc_cart.irq_pending, 0);
  cycle();
  EXPECT_EQ(g_cyc_cart.irq_pending, 1);
  EXPECT_EQ(g_cyc_cart.ss88006.counter & 0xFFF0, 0x1230);
}

TEST(CartChips, RamboA12AndCycleMode) {
  ASSERT_TRUE(load(C(64)));
  // Makes one counted rise of PPU address line A12. The four low cycles are long enough to pass
  // the filter, so each call clocks the counter once.
  auto rise = [] {
    cyc_board_ppu_bus_watch(0x0000);
    cycles(4);
    cyc_board_ppu_bus_watch(0x1000);
  };
  cyc_board_write(0xC000, 2);
  cyc_board_write(0xC001, 0);  // reload: latch | 1 = 3
  cyc_board_write(0xE001, 0);
  rise();
  EXPECT_EQ(g_cyc_cart.irq_counter, 3);
  // The first rise only loads 3, and these three count it down to 0. The interrupt is still absent
  // then, because it follows the clock with a delay.
  rise();
  rise();
  rise();
  EXPECT_EQ(g_cyc_cart.irq_counter, 0);
  EXPECT_EQ(g_cyc_cart.irq_pending, 0);
  cycle();
  EXPECT_EQ(g_cyc_cart.irq_pending, 0);
  cycle();
  EXPECT_EQ(g_cyc_cart.irq_pending, 1);  // two CPU cycles after the clock
  cyc_board_write(0xE000, 0);
  EXPECT_EQ(g_cyc_cart.irq_pending, 0);

  // A short low phase is filtered.
  cyc_board_write(0xC001, 0);
  cyc_board_ppu_bus_watch(0x0000);
  cycle();
  cyc_board_ppu_bus_watch(0x1000);
  // The reload flag is still set, so the rise after a single low cycle has not clocked the
  // counter.
  EXPECT_EQ(g_cyc_cart.irq_reload, 1);

  // Cycle mode: one clock every 4 CPU cycles, interrupt one cycle later.
  cyc_board_write(0xC000, 1);
  cyc_board_write(0xC001, 1);
  cyc_board_write(0xE001, 0);
  cycles(4);
  EXPECT_EQ(g_cyc_cart.irq_counter, 1);
  cycles(4);
  EXPECT_EQ(g_cyc_cart.irq_counter, 0);
  EXPECT_EQ(g_cyc_cart.irq_pending, 0);
  cycle();
  EXPECT_EQ(g_cyc_cart.irq_pending, 1);
}

TEST(CartChips, Mapper158TakesA10FromChrSlots) {
  ASSERT_TRUE(load(C(158)));
  cyc_board_write(0x8000, 0);
  // Bit 7 of a CHR register supplies the nametable page. R0 covers CHR slots 0 and 1, so both
  // $2000 and $2400 follow it, while $2800 and $2C00 take theirs from the next 2 KB register.
  cyc_board_write(0x8001, 0x80);  // R0: 2 KB at $0000 with bit 7
  EXPECT_EQ(cyc_cart_nametable_page(0x2000), 0x400);
  EXPECT_EQ(cyc_cart_nametable_page(0x2400), 0x400);
  EXPECT_EQ(cyc_cart_nametable_page(0x2800), 0);
  EXPECT_EQ(cyc_cart_nametable_page(0x2C00), 0);
  // In 1 KB mode slot 1 is no longer tied to R0. R8 has not been written, so $2400 drops back to
  // page 0.
  cyc_board_write(0x8000, 0x20);  // 1 KB mode: slot 1 is R8
  EXPECT_EQ(cyc_cart_nametable_page(0x2000), 0x400);
  EXPECT_EQ(cyc_cart_nametable_page(0x2400), 0);
}

TEST(CartChips, Tc0690InterruptDelay) {
  ASSERT_TRUE(load(C(48)));
  // Without this flag the PPU address changes would not be passed on to the board during normal
  // running.
  ASSERT_EQ(g_cyc_cart.watches_ppu_bus, 1);
  cyc_board_write(0xC000, 0xFF);  // latch NOT 0xFF = 0
  cyc_board_write(0xC001, 0);
  cyc_board_write(0xC002, 0);
  cyc_board_ppu_bus_watch(0x0000);
  cycles(4);
  cyc_board_ppu_bus_watch(0x1000);
  // With a latch of 0, the single rise reaches the interrupt condition at once. The line goes
  // active only on the 22nd CPU cycle after it.
  cycles(21);
  EXPECT_EQ(g_cyc_cart.irq_pending, 0);
  cycle();
  EXPECT_EQ(g_cyc_cart.irq_pending, 1);
  cyc_board_write(0xC003, 0);
  EXPECT_EQ(g_cyc_cart.irq_pending, 0);
}

TEST(CartChips, TaitoX1RamWindows) {
  ASSERT_TRUE(load(C(80)));
  u8 v = 0;
  // The RAM is still locked, so the write is lost and the read is undriven. It opens with 0xA3 in
  // $7EF8.
  cyc_board_write(0x7F05, 0x42);
  EXPECT_FALSE(cyc_board_read(0x7F05, &v));
  cyc_board_write(0x7EF8, 0xA3);
  cyc_board_write(0x7F05, 0x42);
  ASSERT_TRUE(cyc_board_read(0x7F85, &v));  // 128 bytes, mirrored
  EXPECT_EQ(v, 0x42);
  EXPECT_FALSE(cyc_board_read(0x7EF0, &v));

  ASSERT_TRUE(load(C(82)));
  // Each X1-017 window has its own key value. 0x69 opens the one at $6800, and the write to $6000
  // is lost because its key was not given.
  cyc_board_write(0x7EF8, 0x69);
  cyc_board_write(0x6800, 0x11);
  cyc_board_write(0x6000, 0x22);
  ASSERT_TRUE(cyc_board_read(0x6800, &v));
  EXPECT_EQ(v, 0x11);
  EXPECT_FALSE(cyc_board_read(0x6000, &v));  // window 0 needs 0xCA
  cyc_board_write(0x7EF8, 0x68);
  EXPECT_FALSE(cyc_board_read(0x6800, &v));  // window 1 open bus without 0x69
  cyc_board_write(0x7EF9, 0x84);
  cyc_board_write(0x7000, 0x33);
  ASSERT_TRUE(cyc_board_read(0x7000, &v));
  EXPECT_EQ(v, 0x33);
  // The third window is only 1 KB long, so $7400 stays undriven even with the right key in $7EF9.
  EXPECT_FALSE(cyc_board_read(0x7400, &v));

  // Mapper 207: nametable A10 from bit 7 of the 2 KB register of the half.
  ASSERT_TRUE(load(C(207)));
  // The second 2 KB CHR register governs the lower pair of nametables, so only $2800 moves to page
  // 0x400 while $2000 stays at 0.
  cyc_board_write(0x7EF1, 0x80);
  EXPECT_EQ(cyc_cart_nametable_page(0x2000), 0);
  EXPECT_EQ(cyc_cart_nametable_page(0x2800), 0x400);
}

TEST(CartChips, H3001Counter) {
  ASSERT_TRUE(load(C(65)));
  // $9005 takes the high byte and $9006 the low byte of the reload value. Nothing counts until
  // $9004 copies it into the counter and bit 7 of $9003 enables it.
  cyc_board_write(0x9005, 0x00);
  cyc_board_write(0x9006, 0x03);
  cyc_board_write(0x9004, 0);
  cyc_board_write(0x9003, 0x80);
  cycles(2);
  EXPECT_EQ(g_cyc_cart.irq_pending, 0);
  // This counter raises the interrupt on reaching 0, so a value of 3 takes three cycles, not four
  // as on the FME-7. It then stays at 0 instead of wrapping.
  cycle();
  EXPECT_EQ(g_cyc_cart.irq_pending, 1);
  cycles(10);
  EXPECT_EQ(g_cyc_cart.irq_counter16, 0);
  // One write both acknowledges the interrupt and loads the counter again from the stored value,
  // which is still 3.
  cyc_board_write(0x9004, 0);
  EXPECT_EQ(g_cyc_cart.irq_pending, 0);
  EXPECT_EQ(g_cyc_cart.irq_counter16, 3);
}

// Expansion audio levels from chip state, one table row per case: boards
// without a chip, MMC5 (reset PCM, pulses by duty, length and envelope),
// VRC6 (duty, constant mode, enable, saw), VRC7, Sunsoft 5B (tone and noise
// terms, envelope and fixed amplitudes) and Namco 163 (gain per submapper,
// sound switched off); then the sound chips' hash and their state-text lines.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "core/cart/cyc_expaudio.h"
#include "core/cart/cyc_vrc7.h"
#include "core/cyc_dump.h"
#include "tests/core/cart_image.h"
#include "tests/core/machine_fixture.h"

using namespace carttest;

namespace {

// The sound boards here carry 128 KB of PRG and of CHR.
Cart C128(u16 mapper, u8 sub = 0) { return C(mapper, sub, 128, 128); }

// One case: the cartridge to load, a change to its chip state made after the load, and the exact
// level expected. The text in what is only shown on failure.
struct Row {
  const char* what;
  Cart cart;
  std::function<void(CycCart&)> set;
  double want;
};

// A gain of 12 dB as an amplitude factor, about 3.98; the division by 20 is the one for
// amplitudes, not power.
const double k_n163_12db = std::pow(10.0, 12.0 / 20.0);

}  // namespace

TEST(ExpaudioLevels, FromChipState) {
  auto none = [](CycCart&) {};
  const Row rows[] = {
      {"NROM has no chip", C128(0), none, 0.0},
      {"MMC3 has no chip", C128(4), none, 0.0},
      {"Namco 175 (210) has no sound", C128(210, 1), [](CycCart& c) { c.namco.output = 50; }, 0.0},
      {"MMC5 reset: PCM 0xFF", C128(5), none, -(255 * 0.004420049150665695)},
      {"MMC5 pulse constant 12, duty 2 step 1",
       C128(5),
       [](CycCart& c) {
         // The PCM level is 0xFF after a reset, so it has to be zeroed in the rows that measure a
         // pulse alone.
         c.mmc5_pcm = 0;
         // 0x9C holds duty 2 in its top two bits, the constant-volume bit 0x10 and volume 12. The
         // numbers after the registers are the length 10 and the duty step 1.
         c.mmc5_pulse[0] = CycMmc5Pulse{{0x9C, 0, 0, 0}, 10, 1, 0, 0, 0, 0, 0};
       },
       -(12 * 0.00992)},
      {"MMC5 pulse duty bit clear (duty 0 step 0)",
       C128(5),
       [](CycCart& c) {
         c.mmc5_pcm = 0;
         c.mmc5_pulse[0] = CycMmc5Pulse{{0x1C, 0, 0, 0}, 10, 0, 0, 0, 0, 0, 0};
       },
       -0.0},
      {"MMC5 pulse length 0 is silent",
       C128(5),
       [](CycCart& c) {
         c.mmc5_pcm = 0;
         // 0xDC asks for duty 3 at constant volume 12, yet the length counter of 0 mutes the pulse
         // whatever the registers say.
         c.mmc5_pulse[1] = CycMmc5Pulse{{0xDC, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0};
       },
       -0.0},
      {"MMC5 envelope decay 9 (duty 3 step 7) plus PCM 0x40",
       C128(5),
       [](CycCart& c) {
         c.mmc5_pcm = 0x40;
         // 0xC3 has the constant-volume bit clear, so the level is the decay value 9 and not the
         // low bits 3. Both sources add up: 64 × 0.00442 + 9 × 0.00992 is about 0.372, with the
         // sign turned.
         c.mmc5_pulse[1] = CycMmc5Pulse{{0xC3, 0, 0, 0}, 1, 7, 9, 0, 0, 0, 0};
       },
       -(0x40 * 0.004420049150665695 + 9 * 0.00992)},
      {"VRC6 pulse at its duty step",
       C128(24),
       [](CycCart& c) {
         c.vrc6.pulse1[0] = 0x3A;  // duty 3, volume 10
         c.vrc6.pulse1[2] = 0x80;
         // Steps 0 to 3 are high for duty 3. This row sits on the last high step and the next row
         // on the first low one, which fixes the comparison as including the duty value.
         c.vrc6.pulse_step[0] = 3;
       },
       -10 * 0.00992},
      {"VRC6 pulse past its duty step",
       C128(24),
       [](CycCart& c) {
         c.vrc6.pulse1[0] = 0x3A;
         c.vrc6.pulse1[2] = 0x80;
         c.vrc6.pulse_step[0] = 4;
       },
       -0 * 0.00992},
      {"VRC6 constant mode, pulse 2 disabled, saw 0x2B",
       C128(26),
       [](CycCart& c) {
         c.vrc6.pulse1[0] = 0x8A;
         c.vrc6.pulse1[2] = 0x80;
         // Step 15 lies far beyond any duty value, so the sound can only come from the
         // constant-mode bit in 0x8A.
         c.vrc6.pulse_step[0] = 15;
         c.vrc6.pulse2[0] = 0x8F;
         // Pulse 2 has volume 15 and constant mode, but bit 7 of its third register is clear, so
         // it adds nothing.
         c.vrc6.pulse2[2] = 0x00;
         // The saw puts out the accumulator without its low three bits: 0x2B is 43, and 43 / 8
         // gives 5.
         c.vrc6.saw_acc = 0x2B;
       },
       -(10 + 5) * 0.00992},
      {"VRC7 last sample", C128(85), [](CycCart& c) { c.vrc7.last_sample = 16384; }, -0.5},
      {"VRC7 negative sample", C128(85), [](CycCart& c) { c.vrc7.last_sample = -32768; }, 1.0},
      {"5B all channels at 15, tones held high",
       C128(69),
       [](CycCart& c) {
         // The bits of register 7 switch off: 0 to 2 belong to the tones and 3 to 5 to the noise,
         // so a clear bit means on.
         c.s5b.regs[7] = 0x38;  // tones on, noise off
         c.s5b.regs[8] = c.s5b.regs[9] = c.s5b.regs[10] = 15;
         c.s5b.tone_out = 7;
       },
       3 * 0.1488},
      {"5B tone low and enabled is silent",
       C128(69),
       [](CycCart& c) {
         c.s5b.regs[7] = 0x38;
         c.s5b.regs[8] = c.s5b.regs[9] = c.s5b.regs[10] = 15;
         // 5 is binary 101: the middle channel's tone is low and mutes it, and the two others give
         // 1.0 each.
         c.s5b.tone_out = 5;
       },
       0.1488 * (1.0 + 1.0)},
      {"5B envelope level 29, amplitude 7, amplitude 0",
       C128(69),
       [](CycCart& c) {
         c.s5b.regs[7] = 0x3F;  // everything disabled: both terms true
         // Bit 4 selects the envelope in place of a fixed amplitude, so this channel follows
         // env_level.
         c.s5b.regs[8] = 0x10;
         c.s5b.regs[9] = 7;
         c.s5b.regs[10] = 0;
         // The full level is 31 and each step below it costs 1.5 dB, so 29 is 3 dB down. A fixed
         // amplitude n counts as level 2n + 1: 7 becomes 15, 16 steps or 24 dB down, and 15
         // becomes the full 31. Amplitude 0 is silence, not a low level.
         c.s5b.env_level = 29;
       },
       0.1488 * (std::pow(10.0, -2 * 1.5 / 20.0) + std::pow(10.0, -16 * 1.5 / 20.0))},
      {"5B noise enabled with its bit low",
       C128(69),
       [](CycCart& c) {
         c.s5b.regs[7] = 0x07;
         c.s5b.regs[8] = 15;
         // 0x10 has bit 0 clear, and that bit is the noise output. With the noise enabled, it
         // silences a channel at full amplitude.
         c.s5b.noise_shift = 0x10;
       },
       0.0},
      {"N163 submapper 0", C128(19, 0), [](CycCart& c) { c.namco.output = 60; }, 60 * k_n163_12db * 0.1488 / 225},
      {"N163 submapper 2 is silent", C128(19, 2), [](CycCart& c) { c.namco.output = 60; }, 0.0},
      {"N163 submapper 4", C128(19, 4), [](CycCart& c) { c.namco.output = -40; },
       -40 * std::pow(10.0, 16.5 / 20.0) * 0.1488 / 225},
      {"N163 submapper 5", C128(19, 5), [](CycCart& c) { c.namco.output = 7; },
       7 * std::pow(10.0, 18.75 / 20.0) * 0.1488 / 225},
      {"N163 sound off ($E000 bit 6)", C128(19, 0),
       [](CycCart& c) {
         c.namco.output = 60;
         // The same output of 60 as in the submapper 0 row, so the zero comes from bit 6 alone.
         c.namco.regs[12] = 0x40;
       },
       0.0},
  };
  // Each row loads its cartridge anew before its change is applied, and a failed load ends the
  // table, since the rest of the row would then measure the wrong board.
  for (const Row& r : rows) {
    ASSERT_TRUE(load(r.cart)) << r.what;
    r.set(g_cyc_cart);
    // An exact comparison of doubles: want has to be calculated so that it rounds like the code
    // under test, and regrouping the factors on either side can break it. Minus zero and zero
    // count as equal.
    EXPECT_EQ(cyc_board_expaudio_sample(), r.want) << r.what;
  }
}

TEST(ExpaudioLevels, ResetLevels) {
  // The reset value of the MMC5's PCM gives -1.1271125...; other chips start silent.
  ASSERT_TRUE(load(C128(5)));
  EXPECT_NEAR(cyc_board_expaudio_sample(), -1.127112533419752, 1e-12);
  for (u16 m : {19, 24, 26, 69, 85}) {
    ASSERT_TRUE(load(C128(m)));
    EXPECT_EQ(cyc_board_expaudio_sample(), m == 85 || m == 24 || m == 26 ? -0.0 : 0.0) << m;
  }
  // Submappers 2 and 6 have no gain at all, while 3 gets the same 12 dB as submapper 0.
  EXPECT_EQ(cyc_expaudio_n163_gain(2), 0.0);
  EXPECT_EQ(cyc_expaudio_n163_gain(6), 0.0);
  EXPECT_EQ(cyc_expaudio_n163_gain(3), k_n163_12db);
}

TEST(ExpaudioHash, FollowsChipState) {
  ASSERT_TRUE(load(C128(69)));
  // The argument is the hash to continue from: the same state gives a different result for a
  // different start.
  const u64 h0 = cyc_board_expaudio_hash(1);
  EXPECT_EQ(cyc_board_expaudio_hash(1), h0);
  EXPECT_NE(cyc_board_expaudio_hash(2), h0);
  g_cyc_cart.s5b.regs[3] ^= 1;
  const u64 h1 = cyc_board_expaudio_hash(1);
  EXPECT_NE(h1, h0);
  // The board loaded is a 5B, yet a Namco field changes the hash, so the state of chips that the
  // board does not have is hashed as well.
  g_cyc_cart.namco.sound_addr ^= 4;
  EXPECT_NE(cyc_board_expaudio_hash(1), h1);

  // With a VRC7 synthesizer its operators join.
  ASSERT_TRUE(load(C128(85)));
  // Fatal, because the pointer is followed below.
  ASSERT_NE(g_vrc7_fm, nullptr);
  const u64 v0 = cyc_board_expaudio_hash(1);
  g_vrc7_fm->operators[5].env_level ^= 1;
  EXPECT_NE(cyc_board_expaudio_hash(1), v0);
  g_vrc7_fm->operators[5].env_level ^= 1;
  // With the bit flipped back the old value returns, so the hash depends on the state alone and
  // calling it changes nothing.
  EXPECT_EQ(cyc_board_expaudio_hash(1), v0);
  g_vrc7_fm->operators[17].phase += 1;
  EXPECT_NE(cyc_board_expaudio_hash(1), v0);
}

TEST(ExpaudioDump, ChipLines) {
  // Searches for a piece of text that includes the line ends. A match over several lines therefore
  // also proves their order and that nothing stands between them.
  auto has = [](const std::string& text, const char* line) { return text.find(line) != std::string::npos; };
  ASSERT_TRUE(load(C128(85)));
  // The values are chosen to show the formats: the address and registers as two hex digits, the
  // phase as a decimal number and the output with its sign.
  g_cyc_cart.vrc7.addr = 0x2A;
  g_cyc_cart.vrc7.clock_acc = 123456789;
  g_cyc_cart.vrc7.last_sample = -321;
  g_cyc_cart.vrc7.regs[0x30] = 0x4F;
  std::string t = cyctest::capture_text(cyc_state_dump_cart);
  EXPECT_TRUE(has(t, "cart.vrc7.address 2A\ncart.vrc7.phase 123456789\ncart.vrc7.output -321\n")) << t;
  EXPECT_TRUE(has(t, "cart.vrc7.reg30 4F\n"));
  EXPECT_TRUE(has(t, "cart.vrc7.reg3F 00\n"));

  ASSERT_TRUE(load(C128(26)));
  g_cyc_cart.vrc6.freq_ctrl = 4;
  g_cyc_cart.vrc6.saw_acc = 77;
  // The saw prints as ch2: its three registers in hex, then timer[2] and saw_step in decimal.
  g_cyc_cart.vrc6.saw[0] = 0x2A;
  g_cyc_cart.vrc6.saw[1] = 0x10;
  g_cyc_cart.vrc6.saw[2] = 0x83;
  g_cyc_cart.vrc6.timer[2] = 900;
  g_cyc_cart.vrc6.saw_step = 5;
  t = cyctest::capture_text(cyc_state_dump_cart);
  EXPECT_TRUE(has(t, "cart.vrc6.control 4\ncart.vrc6.accumulator 77\n")) << t;
  EXPECT_TRUE(has(t, "cart.vrc6.ch2 2A 10 83 timer=900 step=5\n"));

  ASSERT_TRUE(load(C128(69)));
  g_cyc_cart.s5b.select = 0x0D;
  g_cyc_cart.s5b.env_level = 17;
  // The attack flag appears as up=1 in the envelope line, beside the decimal level and counter;
  // the noise register is printed in hex.
  g_cyc_cart.s5b.env_attack = 1;
  g_cyc_cart.s5b.env_counter = 300;
  g_cyc_cart.s5b.noise_shift = 0x1ABCD;
  // Register numbers are a single hex digit here, so number 11 appears as regB.
  g_cyc_cart.s5b.regs[0xB] = 0x99;
  t = cyctest::capture_text(cyc_state_dump_cart);
  EXPECT_TRUE(has(t, "cart.5b.address 0D\ncart.5b.env 17 up=1 hold=0 count=300\ncart.5b.lfsr 1ABCD\n")) << t;
  EXPECT_TRUE(has(t, "cart.5b.regB 99\n"));
}

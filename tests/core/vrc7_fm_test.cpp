// VRC7 FM synthesizer: register mirrors and ignored registers, the custom
// instrument and the built-in set, test-register bits, masked channels 6-8,
// tables, the damp stage of a re-key, samples of a register script worked out
// by hand, a checksum over a longer script, and the replay after a state load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "core/cart/cyc_board_vrc.h"
#include "core/cart/cyc_vrc7.h"
#include "tests/core/cart_image.h"

namespace {

// A chip as the board sets it up: one step per sample, channels 6-8 masked.
struct Chip {
  CycVrc7Fm* fm;
  Chip() {
    fm = cyc_vrc7_fm_new();
    fm->chip_type = 1;
    cyc_vrc7_fm_reset(fm);
    cyc_vrc7_fm_load_tone_set(fm, 1);
    fm->mask = 0x3FC0;
    fm->in_step = fm->out_step;
    g_vrc7_fm = fm;
  }
  ~Chip() { cyc_vrc7_fm_free(fm); }
  void write(std::initializer_list<std::pair<u32, u8>> w) {
    for (auto [r, v] : w) cyc_vrc7_fm_write_reg(fm, r, v);
  }
  i16 sample() { return cyc_vrc7_fm_calc(); }
};

bool patch_zero(const CycVrc7Patch& p) {
  const CycVrc7Patch z{};
  return std::memcmp(&p, &z, sizeof p) == 0;
}

}  // namespace

TEST(Vrc7Fm, MirrorsAndIgnoredRegisters) {
  Chip c;
  c.write({{0x19, 0x55}, {0x3F, 0x35}});
  EXPECT_EQ(c.fm->regs[0x10], 0x55);
  EXPECT_EQ(c.fm->regs[0x19], 0);
  EXPECT_EQ(c.fm->operators[0].fnum, 0x55);  // channel 0's modulator and carrier
  EXPECT_EQ(c.fm->operators[1].fnum, 0x55);
  EXPECT_EQ(c.fm->regs[0x36], 0x35);
  EXPECT_EQ(c.fm->regs[0x3F], 0);
  EXPECT_EQ(c.fm->instrument[6], 3);
  EXPECT_EQ(c.fm->operators[13].volume, 5 * 4);

  // Above $3F nothing changes at all.
  std::vector<u8> before(sizeof(CycVrc7Fm));
  std::memcpy(before.data(), c.fm, sizeof(CycVrc7Fm));
  c.write({{0x40, 0xFF}, {0xFF, 0xFF}});
  EXPECT_EQ(std::memcmp(before.data(), c.fm, sizeof(CycVrc7Fm)), 0);
}

TEST(Vrc7Fm, RhythmRegisterIsStoredButSilent) {
  // One chip exists at a time: the same script runs twice, the second time
  // with $0E written as well.
  std::vector<i16> runs[2];
  for (int k = 0; k < 2; k++) {
    Chip c;
    c.write({{0x30, 0x30}, {0x10, 0x80}, {0x20, 0x19}});
    if (k == 1) {
      c.write({{0x0E, 0x3F}});
      EXPECT_EQ(c.fm->regs[0x0E], 0x3F);
    }
    for (int i = 0; i < 2000; i++) runs[k].push_back(c.sample());
  }
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_NE(std::count(runs[0].begin(), runs[0].end(), 0), 2000);
}

TEST(Vrc7Fm, CustomInstrumentIsEmptyUntilWritten) {
  Chip c;
  c.write({{0x30, 0x0F}});
  EXPECT_EQ(c.fm->operators[0].patch, &c.fm->patches[0]);
  EXPECT_EQ(c.fm->operators[1].patch, &c.fm->patches[1]);
  EXPECT_TRUE(patch_zero(c.fm->patches[0]));
  EXPECT_TRUE(patch_zero(c.fm->patches[1]));

  c.write({{0x00, 0xE3}, {0x03, 0xDD}, {0x07, 0x4A}});
  const CycVrc7Patch& m = c.fm->patches[0];
  const CycVrc7Patch& k = c.fm->patches[1];
  EXPECT_EQ(m.am, 1);
  EXPECT_EQ(m.pm, 1);
  EXPECT_EQ(m.eg, 1);
  EXPECT_EQ(m.kr, 0);
  EXPECT_EQ(m.ml, 3);
  EXPECT_EQ(k.kl, 3);
  EXPECT_EQ(k.ws, 1);
  EXPECT_EQ(m.ws, 1);
  EXPECT_EQ(m.fb, 5);
  EXPECT_EQ(k.sl, 4);
  EXPECT_EQ(k.rr, 10);
  EXPECT_EQ(k.tl, 0);
  EXPECT_EQ(k.fb, 0);

  // A fresh tone set clears the custom instrument again.
  cyc_vrc7_fm_load_tone_set(c.fm, 1);
  EXPECT_TRUE(patch_zero(c.fm->patches[0]));
}

TEST(Vrc7Fm, BuiltInInstrumentUnpacked) {
  Chip c;
  // Instrument 1: 03 21 05 06 E8 81 42 27.
  const CycVrc7Patch& m = c.fm->patches[2];
  const CycVrc7Patch& k = c.fm->patches[3];
  const int mod[13] = {5, 6, 0, 3, 14, 8, 4, 2, 0, 0, 0, 0, 0};  // tl fb eg ml ar dr sl rr kr kl am pm ws
  const int car[13] = {0, 0, 1, 1, 8, 1, 2, 7, 0, 0, 0, 0, 0};
  i32 CycVrc7Patch::*const fields[13] = {&CycVrc7Patch::tl, &CycVrc7Patch::fb, &CycVrc7Patch::eg, &CycVrc7Patch::ml,
                                          &CycVrc7Patch::ar, &CycVrc7Patch::dr, &CycVrc7Patch::sl, &CycVrc7Patch::rr,
                                          &CycVrc7Patch::kr, &CycVrc7Patch::kl, &CycVrc7Patch::am, &CycVrc7Patch::pm,
                                          &CycVrc7Patch::ws};
  for (int i = 0; i < 13; i++) {
    EXPECT_EQ(m.*fields[i], mod[i]) << "modulator field " << i;
    EXPECT_EQ(k.*fields[i], car[i]) << "carrier field " << i;
  }
  // Instrument 15: 21 72 0D 00 C1 D5 56 06.
  EXPECT_EQ(c.fm->patches[30].ml, 1);
  EXPECT_EQ(c.fm->patches[31].pm, 1);
  EXPECT_EQ(c.fm->patches[31].eg, 1);
  EXPECT_EQ(c.fm->patches[31].kr, 1);
  EXPECT_EQ(c.fm->patches[30].tl, 13);
  EXPECT_EQ(c.fm->patches[31].ar, 13);
  EXPECT_EQ(c.fm->patches[31].rr, 6);
}

TEST(Vrc7Fm, TestRegisterBits) {
  struct Row {
    u8 test;
    u32 pm, am;  // LFO phases after 10 steps
  } rows[] = {{0x00, 10, 10}, {0x02, 0, 0}, {0x08, 10240, 640}, {0x0A, 0, 0}};
  for (const Row& r : rows) {
    Chip c;
    c.write({{0x0F, r.test}});
    EXPECT_EQ(c.fm->test, r.test);
    for (int i = 0; i < 10; i++) c.sample();
    EXPECT_EQ(c.fm->pm_phase, r.pm) << "test " << int(r.test);
    EXPECT_EQ(static_cast<u32>(c.fm->am_phase), r.am) << "test " << int(r.test);
  }
  // With bit 3 the tremolo runs 64 times faster: 10 steps reach am_phase 640,
  // entry 10 of the tremolo table (0..12 eight times each: entry 10 is 1).
  {
    Chip c;
    c.write({{0x0F, 0x08}});
    for (int i = 0; i < 10; i++) c.sample();
    EXPECT_EQ(c.fm->am_level, 1);
  }
  // Bit 0 forces every envelope to full volume; bit 2 clears every phase
  // before its advance, so it never accumulates.
  Chip c;
  c.write({{0x30, 0x10}, {0x10, 0xFF}, {0x20, 0x1F}, {0x0F, 0x05}});
  for (int i = 0; i < 5; i++) c.sample();
  u32 phases[18];
  for (int n = 0; n < 18; n++) phases[n] = c.fm->operators[n].phase;
  EXPECT_NE(phases[1], 0u);
  c.sample();
  for (int n = 0; n < 18; n++) {
    EXPECT_EQ(c.fm->operators[n].env_level, 0u);
    EXPECT_EQ(c.fm->operators[n].phase, phases[n]);
  }
}

TEST(Vrc7Fm, ChannelsSixToEightStaySilent) {
  Chip c;
  c.write({{0x36, 0x50}, {0x37, 0x30}, {0x38, 0x10}, {0x16, 0x80}, {0x17, 0x90}, {0x18, 0xA0},
           {0x26, 0x1B}, {0x27, 0x1B}, {0x28, 0x1B}});
  bool moved = false;
  for (int i = 0; i < 3000; i++) {
    ASSERT_EQ(c.sample(), 0) << "sample " << i;
    for (int n = 6; n < 14; n++) ASSERT_EQ(c.fm->channel_out[n], 0);
    moved = moved || c.fm->operators[13].env_level < 100;
  }
  EXPECT_TRUE(moved) << "the operators of channels 6-8 still run";
}

TEST(Vrc7Fm, Tables) {
  cyc_vrc7_fm_init_tables();
  const u16* full = cyc_vrc7_fm_wave(0);
  const u16* half = cyc_vrc7_fm_wave(1);
  // -log2(sin(0.5 pi / 512)) x 256 = 2137.4; near the peak the attenuation is 0.
  EXPECT_EQ(full[0], 2137);
  EXPECT_EQ(full[1], 1731);
  EXPECT_EQ(full[255], 0);
  for (int x = 0; x < 256; x++) ASSERT_EQ(full[256 + x], full[255 - x]);
  for (int x = 0; x < 512; x++) {
    ASSERT_EQ(full[512 + x], full[x] | 0x8000);
    ASSERT_EQ(half[x], full[x]);
    ASSERT_EQ(half[512 + x], 0x0FFF);
  }
  // Lookup: (exp[255] + 1024) = 2042 at shift 0, times 2; the negative half inverts.
  EXPECT_EQ(cyc_vrc7_fm_lookup(0), 4084);
  EXPECT_EQ(cyc_vrc7_fm_lookup(0x8000), -4086);
  EXPECT_EQ(cyc_vrc7_fm_lookup(0x0859), 12);  // full[0]: exp[166] = 580, (1604 >> 8) x 2
  // Level table: KL 0 is TL x 2; block 7 with fnum >> 5 = 15 adds 42 >> (3 - KL), / 0.375.
  EXPECT_EQ(cyc_vrc7_fm_ksl_table(0x7F, 10, 0), 20);
  EXPECT_EQ(cyc_vrc7_fm_ksl_table(0x7F, 10, 3), 20 + 112);
  EXPECT_EQ(cyc_vrc7_fm_ksl_table(0x7F, 10, 1), 20 + 26);  // (42 >> 2) / 0.375 = 26.7
  EXPECT_EQ(cyc_vrc7_fm_ksl_table(0x0F, 10, 3), 20);       // block 0: 42 - 42 = 0
  EXPECT_EQ(cyc_vrc7_fm_ksl_table(0x61, 0, 3), 32);        // block 6, base 18: 18 - 6 = 12 -> 12 / 0.375 = 32
  EXPECT_EQ(cyc_vrc7_fm_ksl_table(0x71, 0, 3), 48);        // block 7, base 18 -> 18 / 0.375
}

// Custom instrument with a silent modulator (attack rate 0) and a carrier that
// jumps straight to full level (attack 15): a plain sine at fnum 511, block 0,
// multiplier 1, so the carrier phase grows by 511 per step after the damp.
TEST(Vrc7Fm, HandWorkedSamples) {
  Chip c;
  c.write({{0x00, 0x20}, {0x01, 0x21}, {0x02, 0x3F}, {0x03, 0x00}, {0x04, 0x00}, {0x05, 0xF0}, {0x06, 0x00},
           {0x07, 0x00}, {0x30, 0x00}, {0x10, 0xFF}, {0x20, 0x11}});
  EXPECT_EQ(c.fm->operators[1].env_state, CYC_VRC7_DAMP);
  // Step 1: counter 1 is odd (damp shift 1), the carrier is still at 127: 0.
  // Step 2: damp ends, attack 15 skips to decay at level 0, phases restart;
  // then the carrier phase is 511, index 0: lookup(full[0]) = 12, -(12) >> 1.
  // Step k: index ((k - 1) x 511) >> 9.
  const i16 want[] = {0, -6, -18, -31, -43, -56, -68, -81, -94, -106, -119};
  for (size_t k = 0; k < sizeof want / sizeof want[0]; k++) EXPECT_EQ(c.sample(), want[k]) << "step " << k + 1;
  EXPECT_EQ(c.fm->operators[1].env_state, CYC_VRC7_SUSTAIN);  // sl 0 is reached at once
  EXPECT_EQ(c.fm->operators[0].env_level, 127u);             // the modulator never moves
  // Step 257: index 255, attenuation 0: -(4084) >> 1. Step 770: index 767, the
  // negative half: -(-4086) >> 1.
  i16 s = 0;
  for (int k = 12; k <= 257; k++) s = c.sample();
  EXPECT_EQ(s, -2042);
  for (int k = 258; k <= 770; k++) s = c.sample();
  EXPECT_EQ(s, 2043);
  // Volume 15 attenuates by 120 units: 2042 x 2^-7.5 rounds into the low bits.
  c.write({{0x30, 0x0F}});
  for (int k = 0; k < 4; k++) s = c.sample();
  EXPECT_LE(std::abs(s), 12);
}

TEST(Vrc7Fm, RekeyPassesThroughDamp) {
  Chip c;
  c.write({{0x30, 0x30}, {0x10, 0x40}, {0x20, 0x19}});
  for (int i = 0; i < 4000; i++) c.sample();
  CycVrc7Slot& car = c.fm->operators[1];
  ASSERT_LT(car.env_level, 123u) << "the carrier sounds";
  c.write({{0x20, 0x09}});  // key off: release
  EXPECT_EQ(car.env_state, CYC_VRC7_RELEASE);
  c.sample();
  c.write({{0x20, 0x19}});  // key on while still sounding
  EXPECT_EQ(car.env_state, CYC_VRC7_DAMP);
  int steps = 0;
  while (car.env_state == CYC_VRC7_DAMP && steps < 100000) {
    c.sample();
    steps++;
  }
  EXPECT_GT(steps, 1);
  EXPECT_NE(car.env_state, CYC_VRC7_DAMP);
  // The damp end restarts both phases before this step's advance.
  const CycVrc7Slot& mod = c.fm->operators[0];
  EXPECT_LT(car.phase, 0x2000u);
  EXPECT_LT(mod.phase, 0x2000u);
}

// A longer script over several instruments, feedback, vibrato, tremolo,
// key-off and re-key; the checksum pins every sample of it.
TEST(Vrc7Fm, ScriptChecksum) {
  Chip c;
  c.write({{0x00, 0xC1}, {0x01, 0x41}, {0x02, 0x12}, {0x03, 0x17}, {0x04, 0xF4}, {0x05, 0xC3}, {0x06, 0x24},
           {0x07, 0x35}});
  const u8 instruments[6] = {0x01, 0x23, 0x45, 0x78, 0xB9, 0xF2};
  for (u32 ch = 0; ch < 6; ch++) {
    c.write({{0x30 + ch, instruments[ch]}, {0x10 + ch, static_cast<u8>(0x51 + 37 * ch)},
             {0x20 + ch, static_cast<u8>(0x10 | ((ch + 2) << 1) | (ch & 1) | (ch == 3 ? 0x20 : 0))}});
  }
  u64 h = 0xCBF29CE484222325ull;
  int loud = 0;
  for (int i = 0; i < 40000; i++) {
    if (i == 15000) c.write({{0x21, 0x04}, {0x23, 0x26}});  // key off two channels, one with sustain
    if (i == 25000) c.write({{0x21, 0x15}, {0x32, 0x07}});  // re-key, instrument 0 louder
    const i16 v = c.sample();
    if (std::abs(v) > 500) loud++;
    const u16 s = static_cast<u16>(v);
    h = (h ^ (s & 0xFF)) * 0x100000001B3ull;
    h = (h ^ (s >> 8)) * 0x100000001B3ull;
  }
  EXPECT_GT(loud, 10000);
  EXPECT_EQ(h, 0x03BD21FA148C74D0ull);
}

// A state load keeps no synthesis state: the board resets the chip and
// replays its register copy, so the registers come back and the envelopes
// start again from silence.
TEST(Vrc7Fm, StateLoadReplaysTheRegisterCopy) {
  carttest::Cart k;
  k.mapper = 85;
  k.prg_kb = 128;
  k.chr_kb = 128;
  ASSERT_TRUE(carttest::load(k));
  const std::pair<u8, u8> script[] = {{0x32, 0x35}, {0x12, 0x81}, {0x22, 0x17}, {0x0F, 0x00}, {0x03, 0x07}};
  for (auto [r, v] : script) {
    cyc_board_write(0x9010, r);
    cyc_board_write(0x9030, v);
  }
  carttest::cycles(36 * 3000);
  ASSERT_NE(g_vrc7_fm, nullptr);
  ASSERT_LT(g_vrc7_fm->operators[5].env_level, 123u) << "channel 2 sounds before the load";
  const CycVrc7 shadow = g_cyc_cart.vrc7;

  cyc_board_vrc7_state_loaded();
  EXPECT_EQ(std::memcmp(&g_cyc_cart.vrc7, &shadow, sizeof shadow), 0) << "the board's FM fields are kept";
  for (auto [r, v] : script) EXPECT_EQ(g_vrc7_fm->regs[r], v) << "register " << int(r);
  EXPECT_EQ(g_vrc7_fm->instrument[2], 3);
  EXPECT_EQ(g_vrc7_fm->operators[5].env_state, CYC_VRC7_DAMP);  // keyed again from the copy
  EXPECT_EQ(g_vrc7_fm->operators[5].env_level, 127u);
  EXPECT_EQ(g_vrc7_fm->operators[5].phase, 0u);
  EXPECT_EQ(g_vrc7_fm->mask, 0x3FC0u);
}

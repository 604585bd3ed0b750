// The disk sound: register effects, envelopes, the modulator's integer
// arithmetic, plain and refined rules, the snapshot.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/cart/cyc_cart.h"
#include "core/cyc_event.h"
#include "core/fds/cyc_fds.h"

namespace {

// Works the disk sound directly on the cart state's fds_audio, without a running machine. Each
// test writes registers or sets fields, steps cycles, then reads registers or fields back. The
// fixture zeroes the sound before each test, sets the master speed to 0xE8 and selects profile 0;
// a test that compares profiles calls reset again itself.
struct Sound : testing::Test {
  CycFdsAudio& a = g_cyc_cart.fds_audio;
  void SetUp() override { reset(0); }
  void reset(u32 profile) {
    std::memset(&a, 0, sizeof a);
    a.master_speed = 0xE8;
    g_fds_options.profile = profile;
  }
  void w(u16 addr, u8 v) { cyc_fds_audio_write_reg(addr, v); }
  // Starts from the bus value, so bits the register does not drive come back as they went in.
  u8 r(u16 addr, u8 bus) {
    u8 v = bus;
    EXPECT_TRUE(cyc_fds_audio_read_reg(addr, &v));
    return v;
  }
  void run(u32 n) {
    for (u32 i = 0; i < n; i++) cyc_fds_audio_cycle();
  }
};

TEST_F(Sound, GainAboveThirtyTwoReadsBackButOutputUsesThirtyTwo) {
  w(0x4080, 0x80 | 40);
  EXPECT_EQ(r(0x4090, 0xFF), 0xC0 | 40);  // top two open-bus bits kept
  a.wave[0] = 63;
  cyc_fds_audio_output();
  // 36 x 32 is 1152, so a full sample of 63 comes out unchanged.
  EXPECT_EQ(a.out, 63 * 36 * 32 / 1152);
  w(0x4089, 0x03);  // master volume 3: multiplier 14
  cyc_fds_audio_output();
  // 63 x 14 x 32 / 1152 is 24.5, cut to 24.
  EXPECT_EQ(a.out, 63 * 14 * 32 / 1152);
  w(0x4084, 0x80 | 5);
  EXPECT_EQ(r(0x4092, 0x40), 0x40 | 5);
}

TEST_F(Sound, EnvelopesStopAtMasterSpeedZeroAndFoldEvents) {
  w(0x4080, 0x40);  // volume rising, speed 0
  w(0x408A, 0);
  run(100000);
  EXPECT_EQ(a.vol_gain, 0);
  w(0x408A, 1);
  // Written after the speed, so that the timer starts at exactly 8 and 40 cycles make exactly 5
  // steps.
  w(0x4080, 0x40);  // reload: (0 + 1) x 1 x 8
  EXPECT_EQ(a.vol_timer, 8u);
  // The fixture does not clear the event totals, so only the difference counts.
  const u64 before = g_cyc_event_totals[CYC_EV_FDS_ENV];
  run(8 * 5);
  EXPECT_EQ(a.vol_gain, 5);
  EXPECT_EQ(g_cyc_event_totals[CYC_EV_FDS_ENV] - before, 5u);
  u8 g = 32;
  u32 t = 1;
  EXPECT_TRUE(cyc_fds_audio_env_tick(0, &g, 0, 1, &t, 0));  // expired, capped at 32
  EXPECT_EQ(g, 32);
  t = 1;
  EXPECT_FALSE(cyc_fds_audio_env_tick(0, &g, 1, 1, &t, 0));  // off
}

TEST_F(Sound, ModTableWritesAndCounterWrap) {
  w(0x4088, 3);  // modulator running: ignored
  EXPECT_EQ(a.mod_pos, 0);
  w(0x4087, 0x80);
  w(0x4088, 3);
  // One write fills two table entries and moves the position by two.
  EXPECT_EQ(a.mod_table[0], 3);
  EXPECT_EQ(a.mod_table[1], 3);
  EXPECT_EQ(a.mod_pos, 2);
  // Counter 63 stepped by +4 wraps to -61.
  a.mod_pos = 0;
  w(0x4085, 63);
  w(0x4086, 0xFF);
  w(0x4087, 0x0F);  // frequency 0xFFF, running
  // 0xFFFF + 0xFFF carries out of 16 bits, so a single cycle takes one table step; entry 0 holds
  // 3, which means +4, and 63 + 4 - 128 is -61.
  a.mod_acc = 0xFFFF;
  run(1);
  EXPECT_EQ(a.mod_counter, -61);
  EXPECT_EQ(a.mod_pos, 1);
  w(0x4085, 0x7F);
  EXPECT_EQ(a.mod_counter, -1);
}

TEST_F(Sound, ModOutputIntegerSteps) {
  struct Row {
    i8 counter;
    u8 gain;
    u32 freq;
    i32 out;
  } rows[] = {
      {1, 1, 64, 2},      // t = 0, remainder: + 2, then 64 x 2 / 64
      {0, 10, 100, 0},
      {-1, 1, 64, -1},    // t = -1 (arithmetic shift), remainder set, bit 7 set: no change
      {32, 32, 0x400, 1024},
      {-64, 63, 100, 6},  // -252 folds to 4
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.counter);
    a.mod_counter = r.counter;
    a.mod_gain = r.gain;
    cyc_fds_audio_mod_output(r.freq);
    // Worked out again here beside the literal results, so that a failure shows which of the two
    // disagrees.
    i32 t = r.counter * r.gain;
    i32 rem = t & 15;
    t >>= 4;
    if (rem && !(t & 0x80)) t += r.counter < 0 ? -1 : 2;
    // Folds into -64..191: -64 x 63 is -4032, shifted to -252, then 4.
    if (t >= 192) t -= 256;
    else if (t < -64) t += 256;
    t *= (i32)r.freq;
    rem = t & 63;
    t >>= 6;
    // Rounds to nearest: 4 x 100 is 400, or 6 with remainder 16, so it stays 6.
    if (rem >= 32) t += 1;
    EXPECT_EQ(a.mod_out, t);
    EXPECT_EQ(a.mod_out, r.out);
  }
}

TEST_F(Sound, HaltAndWaveWriteUnderPlainAndRefinedRules) {
  for (u32 profile : {0u, 1u}) {
    SCOPED_TRACE(profile);
    reset(profile);
    for (int i = 0; i < 64; i++) a.wave[i] = (u8)i;
    a.vol_gain = 32;
    w(0x4082, 0xFF);
    w(0x4083, 0x0F);
    run(200);
    ASSERT_GT(a.wave_pos, 0);
    w(0x4083, 0x8F);  // halt
    // Only the refined rules must show 0 straight after the write; the plain rules are checked
    // after the next cycles.
    EXPECT_EQ(a.wave_pos, profile ? 0 : a.wave_pos);
    a.wave_pos = 9;
    run(3);
    EXPECT_EQ(a.wave_pos, profile ? 9 : 0);  // plain: pinned every cycle
    w(0x4083, 0x0F);
    w(0x4089, 0x80);  // wave RAM writable
    const u8 held = a.out;
    const u8 pos = a.wave_pos;
    a.wave[pos] = 0;
    a.wave[(pos + 1) & 63] = 0;
    run(400);
    if (profile) {
      EXPECT_EQ(a.out, held);   // refined: output holds, the wave runs on
      EXPECT_NE(a.wave_pos, pos);
    } else {
      EXPECT_EQ(a.wave_pos, pos);  // plain: the wave stops, output follows RAM
      EXPECT_EQ(a.out, 0);
    }
  }
}

TEST_F(Sound, SnapshotLayout) {
  a.vol_freq = 0x123;
  a.mod_out = -5;
  a.wave_pos = 7;
  a.out = 44;
  a.wave[63] = 0x3F;
  a.mod_table[0] = 6;
  // One byte too many, filled with 0xEE, to show that the snapshot stops at its stated size.
  std::vector<u8> s(CYC_FDS_AUDIO_SNAPSHOT + 1, 0xEE);
  EXPECT_EQ(cyc_fds_audio_snapshot(s.data()), 171u);
  EXPECT_EQ(s[4] | s[5] << 8, 0x123);
  EXPECT_EQ(s[10], 0xE8);
  EXPECT_EQ(s[21], 0xE8);
  EXPECT_EQ(s[27], 6);
  i32 mo;
  // Offset 91 follows the 64 table bytes from 27 and is not aligned for an i32, hence the copy.
  std::memcpy(&mo, &s[91], 4);
  EXPECT_EQ(mo, -5);
  EXPECT_EQ(s[105], 7);
  EXPECT_EQ(s[106], 44);
  EXPECT_EQ(s[170], 0x3F);
  EXPECT_EQ(s[171], 0xEE);
}

}  // namespace

// Output stage: ring overflow, a pulse tone's frequency, channel muting.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/cyc_apu.h"
#include "core/cyc_bus.h"

namespace {

// Output state is global and outlives a test, so the ring indices are zeroed here to hide samples
// left by an earlier one. The filter setting is stored before cyc_apu_set_output, the call after
// which filter_mode reflects it.
void power_on_with_output(int rate) {
    g_cyc_region.pal = 0;
    g_cyc_audio_filter_setting = 1;
    cyc_apu_set_output(1, rate);
    cyc_apu_power_on();
    g_cyc_audio_ring_read = g_cyc_audio_ring_write = 0;
}

// Equal indices mean an empty ring, so the read index chases the write index, wrapping through the
// mask, and the ring is left empty.
std::vector<i16> drain() {
    std::vector<i16> out;
    while (g_cyc_audio_ring_read != g_cyc_audio_ring_write) {
        out.push_back(g_cyc_audio_ring[g_cyc_audio_ring_read]);
        g_cyc_audio_ring_read = (g_cyc_audio_ring_read + 1) & CYC_AUDIO_RING_MASK;
    }
    return out;
}

TEST(ApuRing, FullRingKeepsNewest32767) {
    power_on_with_output(48000);
    // One push more than the ring can hold: a full ring keeps a slot free, since write catching up
    // with read would look empty. The last push therefore drops the oldest sample and moves read
    // to 1.
    for (int i = 0; i < CYC_AUDIO_RING_SIZE; i++) cyc_apu_push_sample(0.0);
    EXPECT_EQ(cyc_audio_ring_count(), 32767u);
    EXPECT_EQ(g_cyc_audio_ring_read, 1u);  // sample 0 was dropped
    cyc_apu_push_sample(0.0);
    EXPECT_EQ(cyc_audio_ring_count(), 32767u);
    EXPECT_EQ(g_cyc_audio_ring_read, 2u);
    cyc_apu_set_output(0, 48000);
}

TEST(ApuOutput, SetupCoefficientsAndTables) {
    power_on_with_output(48000);
    EXPECT_NEAR(g_cyc_audio_out.k1, 0.9883562028030402, 1e-12);
    EXPECT_NEAR(g_cyc_audio_out.k2, 0.9455407616418642, 1e-12);
    EXPECT_NEAR(g_cyc_audio_out.k3, 0.6469669162994847, 1e-12);
    EXPECT_NEAR(g_cyc_audio_out.k4, 0.995180055707319, 1e-12);
    // Index 0 is checked apart because the formula would divide by zero there. The other two are
    // the top indices: 15 + 15 for the pulses, and 3 * 15 + 2 * 15 + 127 = 202 for triangle, noise
    // and DMC.
    EXPECT_EQ(g_cyc_audio_out.pulse_table[0], 0.0f);
    EXPECT_NEAR(g_cyc_audio_out.pulse_table[30], 95.52 / (8128.0 / 30 + 100), 1e-6);
    EXPECT_NEAR(g_cyc_audio_out.tnd_table[202], 163.67 / (24329.0 / 202 + 100), 1e-6);
    EXPECT_EQ(g_cyc_audio_out.filter_mode, 1u);
    g_cyc_audio_filter_setting = 2;
    cyc_apu_set_output(1, 48000);
    EXPECT_EQ(g_cyc_audio_out.filter_mode, 2u);
    cyc_apu_set_output(0, 48000);
    EXPECT_EQ(g_cyc_audio_out.enabled, 0);
    g_cyc_audio_filter_setting = 0;
}

struct ToneCase {
    u16 period;
    u8 duty;
};

class ApuTone : public ::testing::TestWithParam<ToneCase> {};

TEST_P(ApuTone, PulseFrequencyWithinOnePercent) {
    const ToneCase& c = GetParam();
    const int rate = 48000;
    power_on_with_output(rate);
    cyc_apu_write_reg(0x4015, 0x01);
    // Halt keeps the length counter from silencing the tone during the 40 frames.
    cyc_apu_write_reg(0x4000, (u8)(c.duty << 6 | 0x30 | 15));  // halt, constant volume 15
    cyc_apu_write_reg(0x4001, 0x00);
    cyc_apu_write_reg(0x4002, (u8)(c.period & 0xFF));
    cyc_apu_write_reg(0x4003, (u8)(c.period >> 8));
    const int cpu_per_frame = 29830;
    std::vector<i16> all;
    // Each pass covers about 1/60 s, or 800 samples, so the whole run yields about 32000.
    for (int f = 0; f < 40; f++) {
        for (int i = 0; i < cpu_per_frame; i++) cyc_apu_step();
        std::vector<i16> got = drain();
        all.insert(all.end(), got.begin(), got.end());
    }
    ASSERT_GT(all.size(), 20000u);
    // Skip the first 0.1 s while the high-pass filters settle.
    size_t start = rate / 10;
    // The settled wave swings around zero and rises through it once per period, so upward
    // crossings count whole cycles.
    int crossings = 0;
    for (size_t i = start + 1; i < all.size(); i++)
        if (all[i - 1] < 0 && all[i] >= 0) crossings++;
    double seconds = (double)(all.size() - start) / rate;
    double measured = crossings / seconds;
    // The sequencer has 8 steps of 2 * (period + 1) CPU cycles: period 253 gives 1789772.67 /
    // 4064, about 440.4 Hz.
    double expected = 1789772.6666666667 / (16.0 * (c.period + 1));
    EXPECT_NEAR(measured, expected, expected * 0.01) << "period " << c.period;
    cyc_apu_set_output(0, rate);
    g_cyc_audio_filter_setting = 0;
}

INSTANTIATE_TEST_SUITE_P(Periods, ApuTone,
                         ::testing::Values(ToneCase{253, 2}, ToneCase{400, 1}, ToneCase{126, 2}));

struct LevelCase {
    const char* name;
    u16 period;
    u8 sweep;   // $4001 / $4005
    u8 expect1; // pulse 1 level
    u8 expect2; // pulse 2 level
};

class ApuPulseLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(ApuPulseLevel, Muting) {
    const LevelCase& c = GetParam();
    power_on_with_output(48000);
    cyc_apu_write_reg(0x4015, 0x03);
    for (u16 base : {0x4000, 0x4004}) {
        cyc_apu_write_reg(base, 0xBF);  // duty 2, halt, volume 15
        cyc_apu_write_reg(base + 1, c.sweep);
        cyc_apu_write_reg(base + 2, (u8)(c.period & 0xFF));
        // The 0x08 selects a non-zero length, so a level of 0 can't come from an expired length
        // counter.
        cyc_apu_write_reg(base + 3, (u8)(c.period >> 8 | 0x08));
    }
    // The length reload takes effect on a step, not at the register write.
    cyc_apu_step();
    g_cyc_apu.pulse1_step = g_cyc_apu.pulse2_step = 1;  // duty bit set
    u8 lv[5];
    cyc_apu_channel_levels(lv);
    EXPECT_EQ(lv[0], c.expect1) << c.name;
    EXPECT_EQ(lv[1], c.expect2) << c.name;
    cyc_apu_set_output(0, 48000);
}

// In the third row 0x600 + (0x600 >> 1) = 2304 exceeds 2047, which mutes although the sweep's
// enable bit is clear.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApuPulseLevel,
    ::testing::Values(LevelCase{"audible", 0x100, 0x00, 15, 15},
                      LevelCase{"period below 8 mutes without sweep", 7, 0x00, 0, 0},
                      LevelCase{"target past 2047 mutes", 0x600, 0x01, 0, 0},
                      // period 8, shift 0, negate: pulse 1 targets -1 (clamped), pulse 2 zero
                      LevelCase{"negate stays audible", 8, 0x08, 15, 15}));

TEST(ApuSweep, NegateOnPulse1IsOneLower) {
    power_on_with_output(48000);
    cyc_apu_write_reg(0x4015, 0x03);
    for (u16 base : {0x4000, 0x4004}) {
        cyc_apu_write_reg(base + 1, 0x89);  // enabled, divider 0, negate, shift 1
        cyc_apu_write_reg(base + 2, 100);
        cyc_apu_write_reg(base + 3, 0x08);
    }
    g_cyc_apu.pulse1_sweep_reload = g_cyc_apu.pulse2_sweep_reload = 0;
    cyc_apu_write_reg(0x4017, 0x80);  // half clock at the next step
    cyc_apu_step();
    // The change is 100 >> 1 = 50. Pulse 1 negates by one's complement and lands on 49, pulse 2 by
    // two's complement and lands on 50.
    EXPECT_EQ(g_cyc_apu.pulse1_period, 100 - 50 - 1);
    EXPECT_EQ(g_cyc_apu.pulse2_period, 100 - 50);
    cyc_apu_set_output(0, 48000);
}

}  // namespace

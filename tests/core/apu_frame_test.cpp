// Frame counter: restart delay after $4017, clock points, IRQ, and how length
// reloads and halt flags meet the half clock.
#include <gtest/gtest.h>

#include "core/cyc_apu.h"
#include "core/cyc_bus.h"

namespace {

void power_on(u8 pal = 0) {
    g_cyc_region.pal = pal;
    g_cyc_audio_out.enabled = 0;
    cyc_apu_power_on();
}

void steps(int n) {
    for (int i = 0; i < n; i++) cyc_apu_step();
}

// Steps until the put flag equals `put` (at most one step).
void align_put(u8 put) {
    if (g_cyc_apu.put != put) cyc_apu_step();
}

struct RestartCase {
    u8 put;          // phase of the $4017 write
    int restart_at;  // step on which the count restarts at 1
};

class ApuRestart : public ::testing::TestWithParam<RestartCase> {};

TEST_P(ApuRestart, CountRestartsAfterDelay) {
    power_on();
    steps(100);
    align_put(GetParam().put);
    cyc_apu_write_reg(0x4017, 0x80);
    u16 before = g_cyc_apu.counter;
    for (int s = 1; s < GetParam().restart_at; s++) {
        cyc_apu_step();
        EXPECT_EQ(g_cyc_apu.counter, before + s) << "step " << s;
    }
    cyc_apu_step();
    EXPECT_EQ(g_cyc_apu.counter, 1);
    EXPECT_LT(g_cyc_apu.reset_delay, 0);
}

INSTANTIATE_TEST_SUITE_P(Phases, ApuRestart,
                         ::testing::Values(RestartCase{1, 4}, RestartCase{0, 5}));

// Runs to the step after the restart, where counter = 1.
void restart(u8 value) {
    cyc_apu_write_reg(0x4017, value);
    while (g_cyc_apu.reset_delay >= 0) cyc_apu_step();
    ASSERT_EQ(g_cyc_apu.counter, 1);
}

TEST(ApuFrame, FourStepIrqTiming) {
    power_on();
    restart(0x00);
    steps(29828 - 2);
    EXPECT_EQ(g_cyc_apu.frame_irq, 0);  // count 29827
    cyc_apu_step();
    EXPECT_EQ(g_cyc_apu.frame_irq, 1);  // 29828
    EXPECT_EQ(g_cyc_apu.frame_irq_out, 0);
    cyc_apu_step();
    EXPECT_EQ(g_cyc_apu.frame_irq_out, 1);  // 29829
    cyc_apu_step();
    EXPECT_EQ(g_cyc_apu.counter, 0);  // 29830 wraps
    EXPECT_EQ(g_cyc_apu.frame_irq, 1);
}

TEST(ApuFrame, InhibitedIrqClearsAtWrap) {
    power_on();
    restart(0x40);
    steps(29830 - 2);
    EXPECT_EQ(g_cyc_apu.frame_irq, 1);  // raised at 29828-29829 even when inhibited
    EXPECT_EQ(g_cyc_apu.frame_irq_out, 0);
    cyc_apu_step();
    EXPECT_EQ(g_cyc_apu.frame_irq, 0);
    EXPECT_EQ(g_cyc_apu.frame_irq_out, 0);
}

TEST(ApuFrame, FiveStepHasNoIrqAndLongerPeriod) {
    power_on();
    restart(0x80);
    steps(37282 - 2);
    EXPECT_EQ(g_cyc_apu.counter, 37281);
    cyc_apu_step();
    EXPECT_EQ(g_cyc_apu.counter, 0);
    EXPECT_EQ(g_cyc_apu.frame_irq, 0);
}

TEST(ApuFrame, PalClockPoints) {
    power_on(1);
    restart(0x00);
    cyc_apu_write_reg(0x4015, 0x01);
    cyc_apu_write_reg(0x4003, 0x08);  // length 254
    cyc_apu_step();
    ASSERT_EQ(g_cyc_apu.len[0].counter, 254);
    while (g_cyc_apu.counter != 14913) cyc_apu_step();
    EXPECT_EQ(g_cyc_apu.len[0].counter, 254);  // NTSC half point means nothing on PAL
    while (g_cyc_apu.counter != 16627) cyc_apu_step();
    EXPECT_EQ(g_cyc_apu.len[0].counter, 253);
    while (g_cyc_apu.counter != 33252) cyc_apu_step();
    EXPECT_EQ(g_cyc_apu.frame_irq, 1);
    cyc_apu_step();
    cyc_apu_step();
    EXPECT_EQ(g_cyc_apu.counter, 0);
}

// Length counter of pulse 1 loaded with `start` through a normal reload.
void load_pulse1(u8 index) {
    cyc_apu_write_reg(0x4015, 0x01);
    cyc_apu_write_reg(0x4003, (u8)(index << 3));
    cyc_apu_step();
}

struct LengthCase {
    const char* name;
    bool preload;     // counter non-zero before the step
    bool halt_before; // halt written a step before the half clock
    bool halt_same;   // halt written in the step of the half clock
    bool reload_same; // length reload written in the step of the half clock
    u8 expect;
};

class ApuLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(ApuLength, AgainstHalfClock) {
    const LengthCase& c = GetParam();
    power_on();
    restart(0x00);
    cyc_apu_write_reg(0x4015, 0x01);
    if (c.preload) load_pulse1(0);  // 10
    ASSERT_EQ(g_cyc_apu.len[0].counter, c.preload ? 10 : 0);
    if (c.halt_before) {
        cyc_apu_write_reg(0x4000, 0x20);
        cyc_apu_step();
    }
    // $4017 with bit 7 clocks at the next step: everything below shares it.
    cyc_apu_write_reg(0x4017, 0x80);
    if (c.halt_same) cyc_apu_write_reg(0x4000, 0x20);
    if (c.reload_same) cyc_apu_write_reg(0x4003, 1 << 3);  // 254
    cyc_apu_step();
    EXPECT_EQ(g_cyc_apu.len[0].counter, c.expect) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApuLength,
    ::testing::Values(LengthCase{"plain decrement", true, false, false, false, 9},
                      LengthCase{"halted", true, true, false, false, 10},
                      LengthCase{"halt one step late", true, false, true, false, 9},
                      LengthCase{"reload ignored when non-zero", true, false, false, true, 9},
                      LengthCase{"reload at zero, no decrement", false, false, false, true, 254}),
    [](const auto& info) {
        std::string s = info.param.name;
        for (char& ch : s)
            if (!isalnum((unsigned char)ch)) ch = '_';
        return s;
    });

TEST(ApuLength, DisableZeroesAndBlocksReload) {
    power_on();
    load_pulse1(0);
    ASSERT_EQ(g_cyc_apu.len[0].counter, 10);
    cyc_apu_write_reg(0x4015, 0x00);
    EXPECT_EQ(g_cyc_apu.len[0].counter, 0);
    cyc_apu_write_reg(0x4003, 0x08);
    cyc_apu_step();
    EXPECT_EQ(g_cyc_apu.len[0].counter, 0);
}

TEST(ApuPorts, StrobeLoadsAndReadShiftsLater) {
    power_on();
    g_cyc_apu.buttons[0] = 0x81;
    cyc_apu_write_reg(0x4016, 1);
    steps(2);  // a get cycle loads the registers
    EXPECT_EQ(g_cyc_apu.shift[0], 0x81);
    cyc_apu_write_reg(0x4016, 0);
    g_cyc_apu.shift_delay[0] = 2;  // as a port read leaves it
    cyc_apu_step();
    EXPECT_EQ(g_cyc_apu.shift[0], 0x81);
    cyc_apu_step();
    EXPECT_EQ(g_cyc_apu.shift[0], 0x03);
}

}  // namespace

// DMC: fetch requests, length 1 with IRQ and loop, the delayed disable at
// timer expiry and the arming of an aborting DMA.
#include <gtest/gtest.h>

#include "core/cyc_apu.h"
#include "core/cart/cyc_cart.h"
#include "core/cyc_bus.h"

namespace {

void power_on() {
    // No cartridge: sample fetches read open bus.
    for (u32& w : g_cyc_cart.prg_slots) w = CYC_SLOT_OPEN;
    g_cyc_region.pal = 0;
    g_cyc_audio_out.enabled = 0;
    cyc_apu_power_on();
}

// Steps until a fetch is requested (bounded).
bool run_to_dma(int limit = 20000) {
    for (int i = 0; i < limit; i++) {
        if (g_cyc_apu.dmc_dma) return true;
        cyc_apu_step();
    }
    return g_cyc_apu.dmc_dma != 0;
}

struct OneByteCase {
    u8 reg4010;
    u8 expect_irq;
    u16 expect_bytes;
    u8 expect_playing;
};

class ApuDmcOneByte : public ::testing::TestWithParam<OneByteCase> {};

TEST_P(ApuDmcOneByte, SingleFetch) {
    const OneByteCase& c = GetParam();
    power_on();
    cyc_apu_write_reg(0x4010, c.reg4010);
    cyc_apu_write_reg(0x4012, 0x10);  // $C400
    cyc_apu_write_reg(0x4013, 0x00);  // 1 byte
    cyc_apu_write_reg(0x4015, 0x10);
    EXPECT_EQ(g_cyc_apu.dmc_bytes, 1);
    EXPECT_EQ(g_cyc_apu.dmc_start_delay, 2);  // reader idle: the first fetch comes soon
    for (int i = 0; i < 6; i++) cyc_apu_step();
    ASSERT_EQ(g_cyc_apu.dmc_playing, 1);
    ASSERT_TRUE(g_cyc_apu.dmc_dma);
    cyc_apu_dmc_fetch();
    EXPECT_EQ(g_cyc_apu.dmc_dma, 0);
    EXPECT_EQ(g_cyc_apu.dmc_have_buffer, 1);
    EXPECT_EQ(g_cyc_apu.dmc_dma_cooldown, 2);
    EXPECT_EQ(g_cyc_apu.dmc_irq, c.expect_irq);
    EXPECT_EQ(g_cyc_apu.dmc_bytes, c.expect_bytes);
    EXPECT_EQ(g_cyc_apu.dmc_playing, c.expect_playing);
    EXPECT_EQ(g_cyc_apu.dmc_addr, c.expect_bytes ? 0xC400 : 0xC401);
}

INSTANTIATE_TEST_SUITE_P(Modes, ApuDmcOneByte,
                         ::testing::Values(OneByteCase{0x80, 1, 0, 0},   // IRQ
                                           OneByteCase{0xC0, 0, 1, 1},   // loop restarts
                                           OneByteCase{0x00, 0, 0, 0})); // neither

TEST(ApuDmc, AddressWrapsToBankStart) {
    power_on();
    g_cyc_apu.dmc_addr = 0xFFFF;
    g_cyc_apu.dmc_bytes = 5;
    cyc_apu_dmc_fetch();
    EXPECT_EQ(g_cyc_apu.dmc_addr, 0x8000);
    EXPECT_EQ(g_cyc_apu.dmc_bytes, 4);
}

TEST(ApuDmc, IrqFlagClearedByDisableBit) {
    power_on();
    g_cyc_apu.dmc_irq = 1;
    cyc_apu_write_reg(0x4010, 0x0F);
    EXPECT_EQ(g_cyc_apu.dmc_irq, 0);
    EXPECT_EQ(g_cyc_apu.dmc_rate, 54);
}

// A long sample playing, stopped at a chosen timer value and phase.
void play_long_sample() {
    power_on();
    cyc_apu_write_reg(0x4010, 0x0F);  // rate 54
    cyc_apu_write_reg(0x4013, 0xFF);
    cyc_apu_write_reg(0x4015, 0x10);
    ASSERT_TRUE(run_to_dma());
    cyc_apu_dmc_fetch();
    for (int i = 0; i < 8; i++) cyc_apu_step();
    ASSERT_EQ(g_cyc_apu.dmc_playing, 1);
}

// Steps to the first cycle with that timer value and phase (and bits left in
// the shifter, unless 0) once the timer has reloaded at the rate; a fetch
// asked for on the way is made on the next cycle, so one asked for on the
// last step is still pending there.
void run_to_timer(u16 timer, u8 put, u8 bits = 0) {
    bool reloaded = false;
    for (int i = 0; i < 4000; i++) {
        const CycApu& a = g_cyc_apu;
        if (reloaded && a.dmc_timer == timer && a.put == put && (bits == 0 || a.dmc_bits == bits)) return;
        if (a.dmc_dma) cyc_apu_dmc_fetch();
        const u16 before = a.dmc_timer;
        cyc_apu_step();
        reloaded |= a.dmc_timer > before;
    }
    FAIL() << "timer " << timer << " never seen";
}

struct DisableCase {
    u16 timer;     // 2 = expiry on a get cycle; 54 (the rate) = just reloaded, put cycle
    u8 put;
    u8 bits;       // bits left: 1 before, 8 after the expiry that asks for the next byte
    u8 delay;      // steps until the disable applies
};

class ApuDmcDisable : public ::testing::TestWithParam<DisableCase> {};

TEST_P(ApuDmcDisable, KeepsPlayingForDelay) {
    const DisableCase& c = GetParam();
    play_long_sample();
    run_to_timer(c.timer, c.put, c.bits);
    cyc_apu_write_reg(0x4015, 0x00);
    EXPECT_EQ(g_cyc_apu.dmc_enable_delay, c.delay);
    for (int i = 1; i < c.delay; i++) {
        cyc_apu_step();
        EXPECT_EQ(g_cyc_apu.dmc_playing, 1) << "step " << i;
    }
    cyc_apu_step();
    EXPECT_EQ(g_cyc_apu.dmc_playing, 0);
    EXPECT_EQ(g_cyc_apu.dmc_bytes, 0);
}

INSTANTIATE_TEST_SUITE_P(Timing, ApuDmcDisable,
                         ::testing::Values(DisableCase{2, 0, 1, 6}, DisableCase{54, 1, 8, 5},
                                           // An expiry inside a byte asks for nothing.
                                           DisableCase{2, 0, 4, 4}, DisableCase{54, 1, 4, 3},
                                           DisableCase{20, 0, 0, 4}, DisableCase{20, 1, 0, 3}));

struct ArmCase {
    u16 timer;
    u8 put;
    u8 armed;
};

class ApuDmcArm : public ::testing::TestWithParam<ArmCase> {};

TEST_P(ApuDmcArm, EnableNearReloadArmsAbort) {
    const ArmCase& c = GetParam();
    play_long_sample();
    run_to_timer(c.timer, c.put);
    cyc_apu_write_reg(0x4015, 0x10);
    EXPECT_EQ(g_cyc_apu.implicit_abort_armed, c.armed);
}

INSTANTIATE_TEST_SUITE_P(Timing, ApuDmcArm,
                         ::testing::Values(ArmCase{10, 0, 1}, ArmCase{8, 1, 1}, ArmCase{10, 1, 0},
                                           ArmCase{12, 0, 0}));

TEST(ApuDmc, ArmedAbortStartsAbortingDmaAtReload) {
    play_long_sample();
    run_to_timer(10, 0);
    cyc_apu_write_reg(0x4015, 0x10);
    ASSERT_EQ(g_cyc_apu.implicit_abort_armed, 1);
    g_cyc_apu.dmc_bits = 1;  // this expiry ends the byte
    g_cyc_apu.dmc_dma = 0;
    for (int i = 0; i < 12 && !g_cyc_apu.implicit_abort; i++) cyc_apu_step();
    EXPECT_EQ(g_cyc_apu.implicit_abort, 1);
    EXPECT_EQ(g_cyc_apu.implicit_abort_armed, 0);
    EXPECT_EQ(g_cyc_apu.dmc_dma, 1);
}

TEST(ApuDmc, OutputUnitMovesLevelByTwo) {
    power_on();
    cyc_apu_write_reg(0x4011, 0x40);
    g_cyc_apu.dmc_out_silent = 0;
    g_cyc_apu.dmc_shifter = 0x01;  // one rise, then falls
    g_cyc_apu.dmc_timer = 2;
    if (g_cyc_apu.put) cyc_apu_step();
    cyc_apu_step();
    EXPECT_EQ(g_cyc_apu.dmc_level, 0x42);
    EXPECT_EQ(g_cyc_apu.dmc_timer, g_cyc_apu.dmc_rate);
}

}  // namespace

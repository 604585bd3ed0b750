// The inline step must do exactly what the whole step does: two copies of the
// APU run side by side, one through cyc_apu_step and one through
// cyc_apu_step_full, under the same random register writes, port reads and
// DMC fetches, with audio output off and on, and must stay equal byte for byte.
// So must the deferred steps (plain stretches skipped, made when settled),
// down to every sample they put in the ring.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/cyc_apu.h"
#include "core/cyc_bus.h"

namespace {

struct Side {
    CycApu apu;
    CycAudioOut out;
    CycApuLazy lazy;
    std::vector<i16> samples;  // taken from the ring after each step
};

// Makes `side` the machine's APU.
void enter(const Side& side) {
    g_cyc_apu = side.apu;
    g_cyc_audio_out = side.out;
    g_cyc_apu_lazy = side.lazy;
    g_cyc_audio_ring_read = g_cyc_audio_ring_write = 0;
}

// Keeps the machine's APU in `side`, with the samples it made.
void leave(Side* side) {
    side->apu = g_cyc_apu;
    side->out = g_cyc_audio_out;
    side->lazy = g_cyc_apu_lazy;
    for (u32 r = g_cyc_audio_ring_read; r != g_cyc_audio_ring_write; r = (r + 1) & CYC_AUDIO_RING_MASK)
        side->samples.push_back(g_cyc_audio_ring[r]);
}

// Small fixed-seed generator: the same run every time.
struct Rng {
    u32 s;
    u32 next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
};

// One outside event, picked by `r`, applied to the current record. Most
// events are rare so that long plain stretches come between them.
void outside_event(u32 r, u32 v) {
    CycApu& a = g_cyc_apu;
    switch (r % 4096) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7:
        cyc_apu_write_reg((u16)(0x4000 + (v >> 8) % 16), (u8)v);  // channel registers
        break;
    case 8: cyc_apu_write_reg(0x4015, (u8)v); break;
    case 9: cyc_apu_write_reg(0x4017, (u8)(v & 0xC0)); break;
    case 10: cyc_apu_write_reg(0x4016, (u8)(v & 1)); break;
    case 11: a.frame_irq_clear = 1; break;  // $4015 read
    case 12:  // port read
        a.shift_delay[v & 1] = 2;
        a.strobed = 0;
        break;
    case 13: cyc_apu_write_reg(0x4010, (u8)v); break;
    case 14: cyc_apu_write_reg(0x4011, (u8)v); break;
    default:
        if (a.dmc_dma && (r & 7) == 0) {  // the DMC fetch, without the bus
            a.dmc_buffer = (u8)v;
            a.dmc_have_buffer = 1;
            if (a.dmc_bytes > 1) a.dmc_bytes--;
            else a.dmc_bytes = a.dmc_loop ? a.dmc_sample_len : 0;
            a.dmc_dma = 0;
            a.dmc_dma_cooldown = 2;
        }
        break;
    }
}

void run_side_by_side(u8 pal, bool audio, int steps) {
    g_cyc_region.pal = pal;
    g_cyc_audio_out.enabled = 0;
    if (audio) cyc_apu_set_output(1, 48000);
    cyc_apu_power_on();
    Side fast{g_cyc_apu, g_cyc_audio_out, g_cyc_apu_lazy, {}}, full = fast;
    Rng rng{0x2468ACE1u + pal};
    for (int i = 0; i < steps; i++) {
        const u32 r = rng.next(), v = rng.next();
        enter(fast);
        outside_event(r, v);
        cyc_apu_step();
        leave(&fast);

        enter(full);
        outside_event(r, v);
        cyc_apu_step_full();
        leave(&full);

        ASSERT_EQ(std::memcmp(&fast.apu, &full.apu, sizeof(CycApu)), 0) << "record differs after step " << i;
        ASSERT_EQ(fast.out.sum, full.out.sum) << "step " << i;
        ASSERT_EQ(fast.out.count, full.out.count) << "step " << i;
        ASSERT_EQ(fast.out.hp37_prev_out, full.out.hp37_prev_out) << "step " << i;
        ASSERT_EQ(fast.out.lp14k_out, full.out.lp14k_out) << "step " << i;
    }
    EXPECT_TRUE(fast.samples == full.samples) << "the samples differ";
    cyc_apu_set_output(0, 0);
}

// Whether outside_event(r, ...) touches the record now (the bus settles the
// APU before any of those accesses; a plain step never sets dmc_dma).
bool event_acts(u32 r) { return r % 4096 < 15 || (g_cyc_apu.dmc_dma && (r & 7) == 0); }

// The step-by-step side makes its sound a step at a time (as where the sums
// could round), the deferred side in stretches from event to event.
void run_deferred_side_by_side(bool audio, int steps, int rate = 48000) {
    g_cyc_region.pal = 0;
    g_cyc_audio_out.enabled = 0;
    if (audio) cyc_apu_set_output(1, rate);
    cyc_apu_power_on();
    Side deferred{g_cyc_apu, g_cyc_audio_out, g_cyc_apu_lazy, {}}, step = deferred;
    if (audio) {
        EXPECT_EQ(deferred.out.exact, 1) << rate;
    }
    step.out.exact = 0;
    Rng rng{0x13579BDFu};
    u64 skipped = 0;
    for (int i = 0; i < steps; i++) {
        const u32 r = rng.next(), v = rng.next();
        enter(deferred);
        if (event_acts(r)) {
            cyc_apu_settle();
            outside_event(r, v);
        }
        if (g_cyc_apu_lazy.quiet) skipped++;
        cyc_apu_step_deferred();
        leave(&deferred);

        enter(step);
        outside_event(r, v);
        cyc_apu_step();
        leave(&step);
    }
    enter(deferred);
    cyc_apu_settle();
    leave(&deferred);
    enter(step);
    cyc_apu_settle();  // the sound may lag the steps too
    leave(&step);
    EXPECT_GT(skipped, (u64)steps / 5) << "the deferred side hardly skipped a step";
    EXPECT_EQ(std::memcmp(&deferred.apu, &step.apu, sizeof(CycApu)), 0);
    EXPECT_EQ(deferred.out.sum, step.out.sum);
    EXPECT_EQ(deferred.out.count, step.out.count);
    EXPECT_EQ(deferred.out.phase, step.out.phase);
    EXPECT_EQ(deferred.out.lp14k_out, step.out.lp14k_out);
    EXPECT_EQ(deferred.out.hp37_prev_out, step.out.hp37_prev_out);
    EXPECT_EQ(deferred.samples.size(), step.samples.size());
    EXPECT_TRUE(deferred.samples == step.samples) << "the samples differ";
    if (audio) {
        EXPECT_GT(step.samples.size(), (size_t)steps / 50);
    }
    cyc_apu_set_output(0, 0);
}

TEST(ApuFastStep, DeferredStepsMatchStepByStep) {
    for (bool audio : {false, true}) {
        SCOPED_TRACE(audio ? "audio on" : "audio off");
        run_deferred_side_by_side(audio, 300000);
    }
    SCOPED_TRACE("audio on at 44,100 Hz");
    run_deferred_side_by_side(true, 300000, 44100);
}

TEST(ApuFastStep, MatchesTheWholeStep) {
    for (u8 pal = 0; pal < 2; pal++)
        for (bool audio : {false, true}) {
            SCOPED_TRACE(testing::Message() << (pal ? "PAL" : "NTSC") << (audio ? ", audio on" : ", audio off"));
            run_side_by_side(pal, audio, 300000);
        }
}

}  // namespace

// APU channels, frame counter, DMC and its DMA, controller ports, and the
// audio output stage.
//
// Sections:
//   tables            length, duty, noise and DMC rate tables
//   register writes   cyc_apu_write_reg
//   step              cyc_apu_step (once per CPU cycle, on the hot path)
//   DMC fetch         cyc_apu_dmc_fetch
//   deferred counting cyc_apu_settle_owed, cyc_apu_step_and_plan
//   output            channel timers, levels, mix, filters, ring
//   power-on          cyc_apu_power_on
#include "core/cyc_apu.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "core/cart/cyc_cart.h"
#include "core/cyc_bus.h"

CycApu g_cyc_apu;
CycAudioOut g_cyc_audio_out;
CycApuLazy g_cyc_apu_lazy;
u8 g_cyc_apu_deferred;
int g_cyc_audio_filter_setting = 0;
i16 g_cyc_audio_ring[CYC_AUDIO_RING_SIZE];
u32 g_cyc_audio_ring_write = 0;
u32 g_cyc_audio_ring_read = 0;

// ---- tables ---------------------------------------------------------------

static const u8 k_length_table[32] = {
    10, 254, 20, 2,  40, 4,  80, 6,  160, 8,  60, 10, 14, 12, 26, 14,
    12, 16,  24, 18, 48, 20, 96, 22, 192, 24, 72, 26, 16, 28, 32, 30,
};
static const u8 k_duty[4] = {0x40, 0x60, 0x78, 0x9F};
static const u16 k_noise_period[2][16] = {
    {4, 8, 16, 32, 64, 96, 128, 160, 202, 254, 380, 508, 762, 1016, 2034, 4068},
    {4, 8, 14, 30, 60, 88, 118, 148, 188, 236, 354, 472, 708, 944, 1890, 3778},
};
static const u16 k_dmc_rate[2][16] = {
    {428, 380, 340, 320, 286, 254, 226, 214, 190, 160, 142, 128, 106, 84, 72, 54},
    {398, 354, 316, 298, 276, 236, 210, 198, 176, 148, 132, 118, 98, 78, 66, 50},
};

// Clock points of both regions (the PAL counts before they stand for the
// NTSC ones): a count outside them clocks nothing.
static constexpr CycApuClockBits clock_bits() {
    CycApuClockBits t{};
    const u32 points[] = {7457,  14913, 22371, 29828, 29829, 29830, 37281, 37282,
                          8313,  16627, 24939, 33252, 33253, 33254, 41565, 41566};
    for (u32 c : points) t.w[c >> 6] |= 1ull << (c & 63);
    return t;
}
constexpr CycApuClockBits g_cyc_apu_clock_bits = clock_bits();

static inline u32 region_index() { return g_cyc_region.pal ? 1u : 0u; }

// n more steps whose sound is owed, the first a put step when `put` is set.
static inline void sound_owe(u32 n, u8 put) {
    CycApuLazy& l = g_cyc_apu_lazy;
    if (l.sound == 0) l.sound_put = put;
    l.sound += n;
}

// Makes the owed sound before the step changes what it reads.
static inline void settle_sound_before_change() {
    if (g_cyc_apu_lazy.sound) cyc_apu_settle_sound();
}

// ---- register writes ------------------------------------------------------

static inline void length_reload(CycApuLen& l, u8 value) {
    if (!l.enabled) return;
    l.reload_pending = 1;
    l.reload_value = k_length_table[value >> 3];
}

void cyc_apu_write_reg(u16 addr, u8 value) {
    cyc_apu_settle();
    CycApu& a = g_cyc_apu;
    if (addr >= 0x4000 && addr <= 0x400F) a.reg[addr & 15] = value;
    switch (addr) {
    case 0x4001: a.pulse1_sweep_reload = 1; break;
    case 0x4005: a.pulse2_sweep_reload = 1; break;
    case 0x4002: a.pulse1_period = (u16)((a.pulse1_period & 0x700) | value); break;
    case 0x4006: a.pulse2_period = (u16)((a.pulse2_period & 0x700) | value); break;
    case 0x4003:
        length_reload(a.len[CYC_APU_LEN_PULSE1], value);
        a.pulse1_step = 0;
        a.pulse1_env_start = 1;
        a.pulse1_period = (u16)((a.pulse1_period & 0xFF) | (value & 7) << 8);
        break;
    case 0x4007:
        length_reload(a.len[CYC_APU_LEN_PULSE2], value);
        a.pulse2_step = 0;
        a.pulse2_env_start = 1;
        a.pulse2_period = (u16)((a.pulse2_period & 0xFF) | (value & 7) << 8);
        break;
    case 0x400A: a.tri_period = (u16)((a.tri_period & 0x700) | value); break;
    case 0x400B:
        length_reload(a.len[CYC_APU_LEN_TRI], value);
        a.tri_linear_reload = 1;
        a.tri_period = (u16)((a.tri_period & 0xFF) | (value & 7) << 8);
        break;
    case 0x400E: a.noise_period = k_noise_period[region_index()][value & 15]; break;
    case 0x400F:
        length_reload(a.len[CYC_APU_LEN_NOISE], value);
        a.noise_env_start = 1;
        break;
    case 0x4010:
        a.dmc_loop = (value >> 6) & 1;
        a.dmc_irq_enable = value >> 7;
        a.dmc_rate = k_dmc_rate[region_index()][value & 15];
        if (!(value & 0x80)) a.dmc_irq = 0;
        break;
    case 0x4011: a.dmc_level = value & 0x7F; break;
    case 0x4012: a.dmc_sample_addr = (u16)(0xC000 + value * 64); break;
    case 0x4013: a.dmc_sample_len = (u16)(value * 16 + 1); break;
    case 0x4014:
        a.oam_dma = 1;
        a.oam_dma_first = 1;
        a.oam_dma_index = 0;
        a.oam_dma_page = value;
        break;
    case 0x4015: {
        a.dmc_enable = (value >> 4) & 1;
        for (int i = 0; i < 4; i++) {
            a.len[i].enabled = (value >> i) & 1;
            if (!a.len[i].enabled) a.len[i].counter = 0;
        }
        a.dmc_enable_delay = a.put ? 3 : 4;
        if ((value & 0x10) && a.dmc_bytes == 0) {
            a.dmc_addr = a.dmc_sample_addr;
            a.dmc_bytes = a.dmc_sample_len;
            if (a.dmc_silent) a.dmc_start_delay = 2;
        }
        a.dmc_irq = 0;
        if (value & 0x10) {
            // Enabling just before the reader would reload: the DMA it
            // starts is an aborting one.
            if ((a.dmc_timer == 10 && !a.put) || (a.dmc_timer == 8 && a.put)) a.implicit_abort_armed = 1;
        } else if ((a.dmc_timer == 2 && !a.put && a.dmc_bits == 1) ||
                   (a.dmc_timer == a.dmc_rate && a.put && a.dmc_dma)) {
            // Disabling as the timer expires lets the pending byte start:
            // only when that expiry asks for the next byte.
            a.dmc_enable_delay = a.put ? 5 : 6;
        }
        break;
    }
    case 0x4016:
        a.strobe = value & 1;
        if (!(value & 1)) a.strobed = 0;
        break;
    case 0x4017:
        a.five_step = value >> 7;
        a.irq_inhibit = (value >> 6) & 1;
        if (value & 0x80) a.quarter = a.half = 1;
        if (value & 0x40) {
            a.frame_irq_out = 0;
            a.frame_irq = 0;
        }
        a.reset_delay = a.put ? 3 : 4;
        break;
    default: break;
    }
}

// ---- step -----------------------------------------------------------------

static inline void envelope_step(u8 reg, u8& start, u8& divider, u8& volume) {
    if (start) {
        start = 0;
        volume = 15;
        divider = reg & 15;
    } else if (divider) {
        divider--;
    } else {
        divider = reg & 15;
        if (volume) volume--;
        else if (reg & 0x20) volume = 15;
    }
}

// Sweep target of a pulse; pulse 1 negates in ones' complement.
static inline u32 sweep_target(u16 period, u8 reg, u32 ones) {
    u32 change = period >> (reg & 7);
    if (reg & 8) {
        u32 sub = change + ones;
        return sub > period ? 0u : period - sub;
    }
    return period + change;
}

static inline void sweep_step(u8 reg, u16& period, u8& divider, u8& reload, u32 ones) {
    if (divider == 0) {
        u32 target = sweep_target(period, reg, ones);
        if ((reg & 7) && (reg & 0x80) && period > 7 && target < 2048) period = (u16)target;
        reload = 0;
        divider = (reg >> 4) & 7;
    } else if (reload) {
        reload = 0;
        divider = (reg >> 4) & 7;
    } else {
        divider--;
    }
}

static void quarter_clock(CycApu& a) {
    envelope_step(a.reg[0], a.pulse1_env_start, a.pulse1_env_divider, a.pulse1_env_volume);
    envelope_step(a.reg[4], a.pulse2_env_start, a.pulse2_env_divider, a.pulse2_env_volume);
    envelope_step(a.reg[12], a.noise_env_start, a.noise_env_divider, a.noise_env_volume);
    if (a.tri_linear_reload) a.tri_linear = a.reg[8] & 0x7F;
    else if (a.tri_linear) a.tri_linear--;
    if (!(a.reg[8] & 0x80)) a.tri_linear_reload = 0;
}

static void half_clock_sweeps(CycApu& a) {
    sweep_step(a.reg[1], a.pulse1_period, a.pulse1_sweep_divider, a.pulse1_sweep_reload, 1);
    sweep_step(a.reg[5], a.pulse2_period, a.pulse2_sweep_divider, a.pulse2_sweep_reload, 0);
}

static void length_step(CycApu& a, bool half) {
    for (int i = 0; i < 4; i++) {
        CycApuLen& l = a.len[i];
        if (half) {
            bool fresh = false;
            if (l.reload_pending && l.counter == 0) {
                l.counter = l.reload_value;
                fresh = true;
            }
            l.reload_pending = 0;
            if (!l.enabled) l.counter = 0;
            if (l.counter && !l.halt && !fresh) l.counter--;
        } else if (l.reload_pending) {
            l.counter = l.reload_value;
            l.reload_pending = 0;
        }
    }
}

// DMC timer and output unit, run on get cycles.
static inline void dmc_timer_step(CycApu& a) {
    u16 was = a.dmc_timer;
    if (was == 2 && !a.dmc_out_silent) settle_sound_before_change();  // the level moves
    a.dmc_timer = (u16)(a.dmc_timer - 2);
    if (was == 2) {
        a.dmc_timer = a.dmc_rate;
        if (!a.dmc_out_silent) {
            if (a.dmc_shifter & 1) {
                if (a.dmc_level <= 125) a.dmc_level += 2;
            } else if (a.dmc_level > 1) {
                a.dmc_level -= 2;
            }
        }
        a.dmc_shifter >>= 1;
        if (--a.dmc_bits == 0) {
            a.dmc_bits = 8;
            a.dmc_out_silent = !a.dmc_have_buffer;
            if (a.dmc_have_buffer) {
                a.dmc_shifter = a.dmc_buffer;
                a.dmc_have_buffer = 0;
            }
            if (a.dmc_bytes || a.implicit_abort_armed) {
                if (!a.dmc_dma && a.dmc_dma_cooldown != 2) a.dmc_dma = a.dmc_dma_halt = 1;
                if (a.implicit_abort_armed) {
                    a.implicit_abort = 1;
                    a.implicit_abort_armed = 0;
                }
                a.dmc_silent = 0;
            } else {
                a.dmc_silent = 1;
            }
        }
    }
    if (a.dmc_dma_cooldown) a.dmc_dma_cooldown -= 2;
}

__attribute__((noinline)) void cyc_apu_step_full() {
    cyc_bus_unsettle();  // the IRQ and DMA inputs may change
    CycApu& a = g_cyc_apu;

    // 1. Controller shift registers shift a little after each port read.
    if (a.strobe) {
        a.shift_delay[0] = a.shift_delay[1] = 0;
    } else {
        for (int p = 0; p < 2; p++)
            if (a.shift_delay[p] && --a.shift_delay[p] == 0) a.shift[p] = (u8)(a.shift[p] << 1 | 1);
    }

    // 2. Put or get half of the APU cycle.
    if (a.put) {
        if (a.frame_irq_clear) {
            a.frame_irq_clear = 0;
            a.frame_irq_out = 0;
            a.frame_irq = 0;
        }
        if (a.dmc_start_delay && --a.dmc_start_delay == 0 && !a.dmc_dma) {
            a.dmc_dma = a.dmc_dma_halt = 1;
            a.dmc_silent = 0;
        }
    } else {
        if (!a.strobe) {
            a.strobed = 0;
        } else if (!a.strobed) {
            a.shift[0] = a.buttons[0];
            a.shift[1] = a.buttons[1];
            a.strobed = 1;
        }
        dmc_timer_step(a);
    }

    // 3. Delayed $4015 bit 4.
    if (a.dmc_enable_delay && --a.dmc_enable_delay == 0) {
        a.dmc_playing = a.dmc_enable;
        if (!a.dmc_playing) a.dmc_bytes = 0;
    }

    // 4. Frame counter.
    u32 c;
    if (a.reset_delay >= 0) {
        a.reset_delay--;
        c = a.reset_delay < 0 ? 1u : a.counter + 1u;
    } else {
        c = a.counter + 1u;
    }
    a.counter = (u16)c;
    bool q = a.quarter, h = a.half;
    if (g_cyc_region.pal) {
        switch (c) {
        case 8313: c = 7457; break;
        case 16627: c = 14913; break;
        case 24939: c = 22371; break;
        case 33252: c = 29828; break;
        case 33253: c = 29829; break;
        case 33254: c = 29830; break;
        case 41565: c = 37281; break;
        case 41566: c = 37282; break;
        default: c = 0; break;  // no clock point
        }
    }
    switch (c) {
    case 7457:
    case 22371: q = true; break;
    case 14913: q = h = true; break;
    case 29828:
        if (!a.five_step) a.frame_irq = 1;
        break;
    case 29829:
        if (!a.five_step) {
            a.frame_irq = 1;
            if (!a.irq_inhibit) a.frame_irq_out = 1;
            q = h = true;
        }
        break;
    case 29830:
        if (!a.five_step) {
            a.frame_irq = !a.irq_inhibit;
            if (!a.irq_inhibit) a.frame_irq_out = 1;
            a.counter = 0;
        }
        break;
    case 37281:
        if (a.five_step) q = h = true;
        break;
    case 37282:
        if (a.five_step) a.counter = 0;
        break;
    default: break;
    }

    const bool out = g_cyc_audio_out.enabled;
    const bool lengths = h || a.len[0].reload_pending || a.len[1].reload_pending || a.len[2].reload_pending ||
                         a.len[3].reload_pending;
    if ((out && q) || lengths) settle_sound_before_change();
    // 5-6. Envelopes, linear counter and sweeps matter only to the sound.
    if (q) {
        a.quarter = 0;
        if (out) quarter_clock(a);
    }
    if (h && out) half_clock_sweeps(a);

    // 7. Length counters run always: the CPU reads them through $4015.
    if (lengths) length_step(a, h);
    a.half = 0;

    // 8. Halt flags are taken one step late.
    a.len[CYC_APU_LEN_PULSE1].halt = (a.reg[0] >> 5) & 1;
    a.len[CYC_APU_LEN_PULSE2].halt = (a.reg[4] >> 5) & 1;
    a.len[CYC_APU_LEN_TRI].halt = a.reg[8] >> 7;
    a.len[CYC_APU_LEN_NOISE].halt = (a.reg[12] >> 5) & 1;

    // 9. Sound.
    if (out) cyc_apu_tick_channels();

    // 10.
    a.put ^= 1;
}

// ---- DMC fetch ------------------------------------------------------------

void cyc_apu_dmc_fetch() {
    cyc_apu_settle();
    CycApu& a = g_cyc_apu;
    a.dmc_buffer = cyc_bus_read(a.dmc_addr);
    a.dmc_have_buffer = 1;
    a.dmc_addr = a.dmc_addr == 0xFFFF ? 0x8000 : (u16)(a.dmc_addr + 1);
    if (a.dmc_bytes > 1) {
        a.dmc_bytes--;
    } else {
        a.dmc_bytes = 0;
        if (a.dmc_loop) {
            a.dmc_addr = a.dmc_sample_addr;
            a.dmc_bytes = a.dmc_sample_len;
        } else {
            a.dmc_playing = 0;
            if (a.dmc_irq_enable) a.dmc_irq = 1;
        }
    }
    a.dmc_dma = 0;
    a.oam_dma_aligned = 0;
    a.dmc_dma_cooldown = 2;
}

// ---- deferred counting ----------------------------------------------------

// What a run mixes in from the board: nothing, the level of a chip that
// runs in step, or a chip that the run steps itself (one running with the APU).
enum BoardSound { kNoBoardSound, kBoardLevel, kChipWithApu };

template <BoardSound BOARD>
static inline void tick_channels_run(u32 n, u8 put);
template <BoardSound BOARD>
static void tick_channels_stretch(u32 n, u8 put);

// A board's chip running with the APU whose sound may be owed and made in
// stretches: it tells how long its level holds, and the phase stays exact.
static inline bool chip_in_stretches() { return g_cyc_audio_out.phase_exact && cyc_board_sound_tells_quiet(); }

// n plain steps at once: what cyc_apu_step does on a cycle where nothing is
// due, n times.
void cyc_apu_settle_owed() {
    CycApuLazy& l = g_cyc_apu_lazy;
    const u32 n = l.owed;
    l.quiet = 0;
    l.owed = 0;
    if (n == 0) return;
    CycApu& a = g_cyc_apu;
    // The sound of the skipped steps: nothing but the timers moved in them.
    if (g_cyc_audio_out.enabled) {
        if (cyc_board_has_expaudio()) {
            assert(g_cyc_board_sound_lazy == CYC_SOUND_WITH_APU);
            if (chip_in_stretches()) sound_owe(n, a.put);
            else tick_channels_run<kChipWithApu>(n, a.put);
        } else if (g_cyc_audio_out.exact) {
            sound_owe(n, a.put);
        } else {
            tick_channels_run<kNoBoardSound>(n, a.put);
        }
    }
    // The first step is a get step when put is clear; they alternate.
    const u32 gets = a.put ? n / 2 : (n + 1) / 2;
    if (gets) {
        a.strobed = 0;
        a.dmc_timer = (u16)(a.dmc_timer - 2 * gets);
        for (u32 i = 0; i < gets && a.dmc_dma_cooldown; i++) a.dmc_dma_cooldown -= 2;
    }
    a.counter = (u16)(a.counter + n);
    a.len[CYC_APU_LEN_PULSE1].halt = (a.reg[0] >> 5) & 1;
    a.len[CYC_APU_LEN_PULSE2].halt = (a.reg[4] >> 5) & 1;
    a.len[CYC_APU_LEN_TRI].halt = a.reg[8] >> 7;
    a.len[CYC_APU_LEN_NOISE].halt = (a.reg[12] >> 5) & 1;
    a.put ^= (u8)(n & 1);
}

bool cyc_apu_chip_mixed_in_step() {
    return g_cyc_audio_out.enabled && cyc_board_has_expaudio() && g_cyc_board_sound_lazy != CYC_SOUND_WITH_APU;
}

// How many of the next steps are sure to be plain: none while a board's sound
// chip is heard and runs in step (its level is mixed in step by step; one
// that runs with the APU is stepped by the mix itself), something is pending
// or a DMA waits on the get/put parity; else up to the DMC timer's next run-out on a get step or
// the frame counter's next clock point, whichever comes first.
static u32 quiet_steps() {
    const CycApu& a = g_cyc_apu;
    if (cyc_apu_chip_mixed_in_step() || cyc_apu_busy() || a.oam_dma || a.dmc_dma)
        return 0;
    const u32 t = a.dmc_timer;
    const u32 plain_gets = (t > 2 && !(t & 1)) ? (t - 2) / 2 : 0;
    u32 k = a.put ? 2 * plain_gets + 1 : 2 * plain_gets;
    // Counts counter+1 .. counter+k must hold no clock point (and stay
    // below the counter's wrap).
    const u32 first = (u32)a.counter + 1u;
    u32 limit = first + k;  // first count not allowed
    if (limit > 65536) limit = 65536;
    for (u32 c = first; c < limit;) {
        const u64 w = g_cyc_apu_clock_bits.w[c >> 6] >> (c & 63);
        if (w) {
            const u32 hit = c + (u32)__builtin_ctzll(w);
            if (hit < limit) limit = hit;
            break;
        }
        c = (c | 63) + 1;
    }
    return limit > first ? limit - first : 0;
}

void cyc_apu_step_and_plan() {
    cyc_apu_step();
    g_cyc_apu_lazy.quiet = quiet_steps();
}

// ---- output ---------------------------------------------------------------

static inline u8 pulse_level(u8 reg0, u8 reg1, u16 period, u8 step, u8 env_volume, const CycApuLen& l,
                             u32 ones) {
    // Cheapest test first: a silent channel usually has no length left.
    if (l.counter == 0 || period < 8) return 0;
    if (!((k_duty[reg0 >> 6] >> (7 - step)) & 1)) return 0;
    if (sweep_target(period, reg1, ones) >= 2048) return 0;
    return (reg0 & 0x10) ? (reg0 & 15) : env_volume;
}

// What moves through a run of steps, kept in locals (byte stores to the
// record would make the compiler reload everything).
struct RunTimers {
    u16 p1_timer, p2_timer, noise_timer, tri_timer, lfsr;
    u8 p1_step, p2_step, tri_step, tri_output;
};
static inline __attribute__((always_inline)) RunTimers run_timers(const CycApu& a) {
    return {a.pulse1_timer, a.pulse2_timer, a.noise_timer, a.tri_timer, a.noise_lfsr,
            a.pulse1_step,  a.pulse2_step,  a.tri_step,    a.tri_output};
}
static inline __attribute__((always_inline)) void keep_timers(CycApu& a, const RunTimers& t) {
    a.pulse1_timer = t.p1_timer;
    a.pulse2_timer = t.p2_timer;
    a.noise_timer = t.noise_timer;
    a.tri_timer = t.tri_timer;
    a.noise_lfsr = t.lfsr;
    a.pulse1_step = t.p1_step;
    a.pulse2_step = t.p2_step;
    a.tri_step = t.tri_step;
    a.tri_output = t.tri_output;
}

// Levels of the five channels with the moving part from `t`.
static inline __attribute__((always_inline)) void levels_of(const CycApu& a, const RunTimers& t, u8 out[5]) {
    out[0] = pulse_level(a.reg[0], a.reg[1], a.pulse1_period, t.p1_step, a.pulse1_env_volume,
                         a.len[CYC_APU_LEN_PULSE1], 1);
    out[1] = pulse_level(a.reg[4], a.reg[5], a.pulse2_period, t.p2_step, a.pulse2_env_volume,
                         a.len[CYC_APU_LEN_PULSE2], 0);
    out[2] = t.tri_output;
    if (a.len[CYC_APU_LEN_NOISE].counter == 0 || (t.lfsr & 1)) out[3] = 0;
    else out[3] = (a.reg[12] & 0x10) ? (a.reg[12] & 15) : a.noise_env_volume;
    out[4] = a.dmc_level;
}

void cyc_apu_channel_levels(u8 out[5]) { levels_of(g_cyc_apu, run_timers(g_cyc_apu), out); }

// Pulse and TND table sum for the table indices in s_mix_key (pulse << 16 |
// TND); the key is never valid while the tables are being filled.
static u32 s_mix_key = ~0u;
static double s_mix_apu = 0.0;

// What holds through a run of steps: the periods, the noise's feedback tap,
// and which channels are heard (one silent through the run cannot change the
// mix).
struct RunConsts {
    u16 p1_period, p2_period, noise_period, tri_period;
    u32 other;
    bool tri_on, p1_heard, p2_heard, noise_heard;
};
static inline __attribute__((always_inline)) RunConsts run_consts(const CycApu& a) {
    RunConsts k;
    k.p1_period = a.pulse1_period;
    k.p2_period = a.pulse2_period;
    k.noise_period = a.noise_period;
    k.tri_period = a.tri_period;
    k.other = (a.reg[14] & 0x80) ? 6 : 1;
    k.tri_on = a.len[CYC_APU_LEN_TRI].counter && a.tri_linear;
    k.p1_heard = a.len[CYC_APU_LEN_PULSE1].counter && k.p1_period >= 8 && sweep_target(k.p1_period, a.reg[1], 1) < 2048;
    k.p2_heard = a.len[CYC_APU_LEN_PULSE2].counter && k.p2_period >= 8 && sweep_target(k.p2_period, a.reg[5], 0) < 2048;
    k.noise_heard = a.len[CYC_APU_LEN_NOISE].counter != 0;
    return k;
}

// One step of the channel timers, a put step when `put` is set. Only the
// channels named move (a stretch moves the others at its end: a timer's
// counts add up in any order). TRACK sets `moved` where a heard level may
// have changed.
template <bool TRACK>
static inline __attribute__((always_inline)) void step_timers(RunTimers& t, const RunConsts& k, u8 put, bool p1,
                                                              bool p2, bool noise, bool tri, bool& moved) {
    if (!put) {
        if (p1) {
            if (t.p1_timer) t.p1_timer--;
            else {
                t.p1_timer = k.p1_period;
                t.p1_step = (t.p1_step + 1) & 7;
                if (TRACK) moved |= k.p1_heard;
            }
        }
        if (p2) {
            if (t.p2_timer) t.p2_timer--;
            else {
                t.p2_timer = k.p2_period;
                t.p2_step = (t.p2_step + 1) & 7;
                if (TRACK) moved |= k.p2_heard;
            }
        }
    }
    if (noise) {
        if (t.noise_timer == 0) {
            t.noise_timer = k.noise_period;
            const u16 next = (u16)(((t.lfsr ^ (t.lfsr >> k.other)) & 1) << 14 | t.lfsr >> 1);
            if (TRACK) moved |= k.noise_heard && ((next ^ t.lfsr) & 1) != 0;  // only bit 0 is heard
            t.lfsr = next;
        }
        t.noise_timer--;
    }
    if (tri) {
        if (t.tri_timer) {
            t.tri_timer--;
        } else {
            t.tri_timer = k.tri_period;
            if (k.tri_on) t.tri_step = (t.tri_step + 1) & 31;
        }
        // Periods 0 and 1 are ultrasonic: hold the level instead of aliasing.
        if (k.tri_period > 1) {
            const u8 v = t.tri_step >= 16 ? (u8)(t.tri_step - 16) : (u8)(15 - t.tri_step);
            if (TRACK && v != t.tri_output) moved = true;
            t.tri_output = v;
        }
    }
}

// The output filters' histories, kept in locals through a stretch.
struct Filters {
    double hp90_in, hp90_out, hp440_in, hp440_out, lp14k, hp37_in, hp37_out;
};
static inline __attribute__((always_inline)) Filters filters_of(const CycAudioOut& o) {
    return {o.hp90_prev_in, o.hp90_prev_out, o.hp440_prev_in, o.hp440_prev_out,
            o.lp14k_out,    o.hp37_prev_in,  o.hp37_prev_out};
}
static inline __attribute__((always_inline)) void keep_filters(CycAudioOut& o, const Filters& f) {
    o.hp90_prev_in = f.hp90_in;
    o.hp90_prev_out = f.hp90_out;
    o.hp440_prev_in = f.hp440_in;
    o.hp440_prev_out = f.hp440_out;
    o.lp14k_out = f.lp14k;
    o.hp37_prev_in = f.hp37_in;
    o.hp37_prev_out = f.hp37_out;
}

// Filters one averaged mix value and stores it in the ring.
static inline __attribute__((always_inline)) void filter_sample(Filters& f, const CycAudioOut& o, double x) {
    // Chain 1: 90 Hz and 440 Hz high-pass, 14 kHz low-pass.
    f.hp90_out = (f.hp90_out + x - f.hp90_in) * o.k1;
    f.hp90_in = x;
    f.hp440_out = (f.hp440_out + f.hp90_out - f.hp440_in) * o.k2;
    f.hp440_in = f.hp90_out;
    f.lp14k = f.lp14k + (f.hp440_out - f.lp14k) * o.k3;
    // Chain 2: 37 Hz high-pass alone.
    f.hp37_out = (f.hp37_out + x - f.hp37_in) * o.k4;
    f.hp37_in = x;

    double y = (o.filter_mode == 2 ? f.hp37_out : f.lp14k) * 30000.0;
    if (y > 32767.0) y = 32767.0;
    if (y < -32768.0) y = -32768.0;
    i16 s = (i16)y;

    if (g_cyc_audio_ring_read == ((g_cyc_audio_ring_write + 1) & CYC_AUDIO_RING_MASK))
        g_cyc_audio_ring_read = (g_cyc_audio_ring_read + 1) & CYC_AUDIO_RING_MASK;
    g_cyc_audio_ring[g_cyc_audio_ring_write] = s;
    g_cyc_audio_ring_write = (g_cyc_audio_ring_write + 1) & CYC_AUDIO_RING_MASK;
}

// One step's level into the output average; a sample leaves at each whole
// ratio of steps.
static inline __attribute__((always_inline)) void take_level(double m, double& sum, u32& count, double& phase,
                                                             double ratio) {
    sum += m;
    count += 1;
    phase += 1.0;
    if (phase >= ratio) {
        phase -= ratio;
        cyc_apu_push_sample(sum / count);
        sum = 0;
        count = 0;
    }
}

// n steps of the channel timers and the mix, the first a put step when `put`
// is set: what n one-step calls give, cheaper. Between steps only the timers
// move, so the levels are taken afresh only where a channel's output may
// change.
template <BoardSound BOARD>
static inline __attribute__((always_inline)) void tick_channels_run(u32 n, u8 put) {
    CycApu& a = g_cyc_apu;
    CycAudioOut& o = g_cyc_audio_out;
    const RunConsts k = run_consts(a);
    RunTimers t = run_timers(a);
    double mix = s_mix_apu, sum = o.sum, phase = o.phase;
    const double ratio = o.ratio;
    u32 count = o.count;
    bool moved = true;
    // A chip that runs with the APU: its level is taken again only after a
    // step that moved it (the first step takes it in any case).
    double chip = 0.0;
    bool chip_known = false;
    for (; n; n--, put ^= 1) {
        step_timers<true>(t, k, put, true, true, true, true, moved);
        if (moved) {
            moved = false;
            u8 lv[5];
            levels_of(a, t, lv);
            // Levels stay in range: volumes are 4-bit, the DMC level 7-bit (state loads check the record).
            const u32 pi = (u32)lv[0] + lv[1], ti = 3u * lv[2] + 2u * lv[3] + lv[4];
            assert(pi < CYC_APU_PULSE_TABLE_SIZE && ti < CYC_APU_TND_TABLE_SIZE);
            // Levels hold for many cycles: remember the last table sum.
            const u32 key = pi << 16 | ti;
            if (key != s_mix_key) {
                s_mix_key = key;
                s_mix_apu = (double)o.pulse_table[pi] + (double)o.tnd_table[ti];
            }
            mix = s_mix_apu;
        }
        if (BOARD == kChipWithApu && (cyc_board_sound_step() || !chip_known)) {
            chip = cyc_board_expaudio_sample_chip();
            chip_known = true;
        }
        const double m = mix + (BOARD == kChipWithApu ? chip : BOARD == kBoardLevel ? cyc_board_expaudio_sample() : 0.0);
        take_level(m, sum, count, phase, ratio);
    }
    keep_timers(a, t);
    o.sum = sum;
    o.phase = phase;
    o.count = count;
}

// A timer that counts down to 0 and reloads with `period` on the count after:
// its value and the reloads after k more counts.
static inline u32 timer_run(u16& timer, u32 period, u32 k) {
    if (k <= timer) {
        timer = (u16)(timer - k);
        return 0;
    }
    const u32 r = k - timer - 1u;
    timer = (u16)(period - r % (period + 1u));
    return 1u + r / (period + 1u);
}

// With tap 1 the noise register runs through all 32,767 nonzero 15-bit
// values in one cycle: each value's place in it, and the value at each place,
// make any number of shifts two lookups (filled on first use).
enum { kNoiseCycle = 32767 };
static u16 s_noise_place[kNoiseCycle + 1], s_noise_value[kNoiseCycle];
static bool s_noise_cycle_known = false;
static void know_noise_cycle() {
    u32 r = 1;
    for (u32 i = 0; i < kNoiseCycle; i++) {
        s_noise_value[i] = (u16)r;
        s_noise_place[r] = (u16)i;
        r = ((r ^ (r >> 1)) & 1) << 14 | r >> 1;
    }
    assert(r == 1);
    s_noise_cycle_known = true;
}

// The noise register after `shifts` shifts with feedback tap `other` (1 or
// 6): up to 15 - other shifts at once take their feedback bits from bits the
// register holds already.
static inline u16 noise_shifts(u16 lfsr, u32 shifts, u32 other) {
    if (shifts > 15 && other == 1 && lfsr != 0 && lfsr < 0x8000) {
        if (__builtin_expect(!s_noise_cycle_known, 0)) know_noise_cycle();
        u32 place = s_noise_place[lfsr] + shifts % kNoiseCycle;
        if (place >= kNoiseCycle) place -= kNoiseCycle;
        return s_noise_value[place];
    }
    const u32 most = 15u - other;
    u32 r = lfsr;
    while (shifts) {
        const u32 m = shifts < most ? shifts : most;
        const u32 fb = (r ^ (r >> other)) & ((1u << m) - 1u);
        r = r >> m | fb << (15u - m);
        shifts -= m;
    }
    return (u16)r;
}

// k plain steps of the channels named, the first a put step when `put` is
// set: the timers move by counts.
static inline __attribute__((always_inline)) void run_timers_by(RunTimers& t, const RunConsts& c, u8 put, u32 k,
                                                                bool p1, bool p2, bool noise, bool tri) {
    const u32 gets = put ? k / 2 : (k + 1) / 2;
    if (p1) t.p1_step = (u8)((t.p1_step + timer_run(t.p1_timer, c.p1_period, gets)) & 7);
    if (p2) t.p2_step = (u8)((t.p2_step + timer_run(t.p2_timer, c.p2_period, gets)) & 7);
    // The noise shifts on the count where its timer stands at 0.
    if (noise) {
        if (k > t.noise_timer) {
            const u32 r = k - t.noise_timer - 1u;
            t.noise_timer = (u16)(c.noise_period - 1u - r % c.noise_period);
            t.lfsr = noise_shifts(t.lfsr, 1u + r / c.noise_period, c.other);
        } else {
            t.noise_timer = (u16)(t.noise_timer - k);
        }
    }
    if (tri) {
        const u32 tri_reloads = timer_run(t.tri_timer, c.tri_period, k);
        if (c.tri_on) t.tri_step = (u8)((t.tri_step + tri_reloads) & 31);
    }
}

// k steps of the level m (the APU's mix plus the chip's level `chip`) into
// the sum, as k additions would make it. A silent chip leaves m on the exact
// grid (g_cyc_audio_out.exact), and while the sum is on it too the k
// additions never round: one product makes the same sum.
static inline void add_chip_steps(double& sum, double m, double chip, u32 k) {
    const double grid = 2147483648.0;  // 2^31
    if (chip == 0.0 && g_cyc_audio_out.exact && sum < 4194304.0 && sum * grid == std::floor(sum * grid)) {
        sum += m * (double)k;
        return;
    }
    u32 i = 0;
    for (; i + 4 <= k; i += 4) {
        sum += m;
        sum += m;
        sum += m;
        sum += m;
    }
    for (; i < k; i++) sum += m;
}

// The sample points: the steps from `phase` to the one that ends the
// sample, where phase + steps first reaches the ratio (phase + k is exact for
// every such k, so the compares are). Right after a sample the phase is
// below 1: with the ratio's whole part `whole` and the rest `part` the steps
// are whole + 1 below the part, else whole.
struct SampleGrid {
    double ratio, part;
    u32 whole;
};
static inline __attribute__((always_inline)) SampleGrid sample_grid(double ratio) {
    const double whole = std::floor(ratio);
    return {ratio, ratio - whole, (u32)whole};
}
static inline u32 steps_to_sample(double phase, double ratio) {
    u32 d = (u32)(ratio - phase);
    if (d < 1) d = 1;
    while (phase + (double)d < ratio) d++;
    while (d > 1 && phase + (double)(d - 1) >= ratio) d--;
    return d;
}
static inline __attribute__((always_inline)) u32 steps_after_sample(const SampleGrid& g, double phase) {
    return g.whole + (phase < g.part ? 1u : 0u);
}

// A sample's steps are summed: it leaves through the filters, and the phase
// and the count of steps to the next sample move on.
static inline __attribute__((always_inline)) void end_sample(Filters& f, const CycAudioOut& o, const SampleGrid& g,
                                                             double& sum, u32& count, double& phase, u32& span,
                                                             u32& left) {
    phase = (phase + (double)span) - g.ratio;
    filter_sample(f, o, sum / count);
    sum = 0;
    count = 0;
    span = left = steps_after_sample(g, phase);
}

// The same n steps as tick_channels_run, taken from event to event: between
// two steps where a heard level may change or a sample is due, the timers
// move by counts and the mix adds up in one product. That needs the sums to
// be exact (g_cyc_audio_out.exact): every mix value is a multiple of 2^-31
// below 1, so the sums of a sample's steps never round, and the phase stays
// on the grid of the ratio's last bit, so adding k ones equals adding k
// (.phase_exact), and the phase is kept as of the last sample with the steps
// since. With a chip running with the APU (one that tells how long its level
// holds) the chip's steps run in stretches too, but its level is off that
// grid: the sum then adds step by step as before.
// Volumes, lengths, periods and the DMC level hold through the stretch: a
// level changes only with a pulse's duty step, the noise's bit 0 or the
// triangle's step. A channel whose level stays 0 (and a triangle that holds)
// sets no events: its timers move once, at the stretch's end.
template <BoardSound BOARD>
static void tick_channels_stretch(u32 n, u8 put) {
    static_assert(BOARD != kBoardLevel, "a chip in step is mixed a step at a time");
    CycApu& a = g_cyc_apu;
    CycAudioOut& o = g_cyc_audio_out;
    const RunConsts c = run_consts(a);
    // A heard channel's level when its output is high; 0 when unheard.
    const u32 p1_vol = c.p1_heard ? ((a.reg[0] & 0x10) ? (a.reg[0] & 15u) : a.pulse1_env_volume) : 0u;
    const u32 p2_vol = c.p2_heard ? ((a.reg[4] & 0x10) ? (a.reg[4] & 15u) : a.pulse2_env_volume) : 0u;
    const u32 noise_vol = c.noise_heard ? ((a.reg[12] & 0x10) ? (a.reg[12] & 15u) : a.noise_env_volume) : 0u;
    const u32 p1_duty = k_duty[a.reg[0] >> 6], p2_duty = k_duty[a.reg[4] >> 6];
    const u32 dmc = a.dmc_level;
    // The channels whose level may change; the triangle's follows its step
    // only above period 1.
    const bool p1 = p1_vol != 0, p2 = p2_vol != 0, noise = noise_vol != 0, tri = c.tri_on && c.tri_period > 1;
    RunTimers t = run_timers(a);
    // A triangle that holds shows its step's level from the first step on.
    if (!tri && c.tri_period > 1) t.tri_output = t.tri_step >= 16 ? (u8)(t.tri_step - 16) : (u8)(15 - t.tri_step);
    const u32 all = n;
    const u8 put_first = put;
    double sum = o.sum, phase = o.phase, mix = 0.0;
    const SampleGrid grid = sample_grid(o.ratio);
    Filters f = filters_of(o);
    u32 count = o.count, key = ~0u;
    // The steps from `phase` to the next sample, and those of them left.
    u32 span = steps_to_sample(phase, grid.ratio), left = span;
    bool first = true, moved = false;
    double chip = 0.0, m = 0.0;  // the chip's level, the whole mix
    // With no chip and no channel that may change its level, the first
    // step's mix holds through the stretch.
    const bool level_holds = BOARD == kNoBoardSound && !(p1 || p2 || noise || tri);
    while (n) {
        // Steps up to and including the next one that may change the mix or
        // ends a sample (the first step takes the levels afresh).
        u32 d = 1;
        if (!first) {
            if (level_holds) break;
            d = left < n ? left : n;
            const u32 first_get = put ? 2u : 1u;
            if (p1 && first_get + 2u * t.p1_timer < d) d = first_get + 2u * t.p1_timer;
            if (p2 && first_get + 2u * t.p2_timer < d) d = first_get + 2u * t.p2_timer;
            if (noise && t.noise_timer + 1u < d) d = t.noise_timer + 1u;
            if (tri && t.tri_timer + 1u < d) d = t.tri_timer + 1u;
            if (BOARD == kChipWithApu) {
                const u32 q = cyc_board_sound_quiet(d - 1);
                if (q < d - 1) d = q + 1;
            }
            // The d - 1 plain steps: only the timers move.
            const u32 k = d - 1;
            if (k) {
                run_timers_by(t, c, put, k, p1, p2, noise, tri);
                if (BOARD == kChipWithApu) {
                    cyc_board_sound_run_quiet(k);
                    add_chip_steps(sum, m, chip, k);
                } else {
                    sum += mix * (double)k;
                }
                count += k;
                put ^= (u8)(k & 1);
            }
        }
        const bool first_step = first;
        first = false;
        n -= d;
        left -= d - 1;

        // The step itself, as tick_channels_run takes it.
        step_timers<false>(t, c, put, p1, p2, noise, tri, moved);
        const u32 l1 = (p1_duty >> (7 - t.p1_step)) & 1 ? p1_vol : 0u;
        const u32 l2 = (p2_duty >> (7 - t.p2_step)) & 1 ? p2_vol : 0u;
        const u32 nz = (t.lfsr & 1) ? 0u : noise_vol;
        const u32 pi = l1 + l2, ti = 3u * t.tri_output + 2u * nz + dmc;
        assert(pi < CYC_APU_PULSE_TABLE_SIZE && ti < CYC_APU_TND_TABLE_SIZE);
        const u32 next_key = pi << 16 | ti;
        if (next_key != key) {
            key = next_key;
            mix = (double)o.pulse_table[pi] + (double)o.tnd_table[ti];
        }
        if (BOARD == kChipWithApu) {
            // The chip steps; its level is taken after a step that moved it
            // (and on the first).
            if (cyc_board_sound_step() || first_step) chip = cyc_board_expaudio_sample_chip();
            m = mix + chip;
        }
        sum += BOARD == kChipWithApu ? m : mix;
        count += 1;
        if (--left == 0) end_sample(f, o, grid, sum, count, phase, span, left);
        put ^= 1;
    }
    // A level that holds: the rest of the stretch sample by sample.
    while (n) {
        const u32 d = left < n ? left : n;
        sum += mix * (double)d;
        count += d;
        n -= d;
        left -= d;
        if (left == 0) end_sample(f, o, grid, sum, count, phase, span, left);
    }
    // The channels that set no events move now, by the whole stretch.
    run_timers_by(t, c, put_first, all, !p1, !p2, !noise, !tri);
    keep_timers(a, t);
    keep_filters(o, f);
    o.sum = sum;
    o.phase = phase + (double)(span - left);
    o.count = count;
    s_mix_key = key;
    s_mix_apu = mix;
}

void cyc_apu_tick_channels() {
    if (g_cyc_board_sound_lazy == CYC_SOUND_WITH_APU) {
        if (chip_in_stretches()) sound_owe(1, g_cyc_apu.put);
        else tick_channels_run<kChipWithApu>(1, g_cyc_apu.put);
    } else if (g_cyc_audio_out.exact && !cyc_board_has_expaudio()) {
        sound_owe(1, g_cyc_apu.put);
    } else {
        tick_channels_run<kBoardLevel>(1, g_cyc_apu.put);
    }
}

void cyc_apu_settle_sound() {
    CycApuLazy& l = g_cyc_apu_lazy;
    const u32 n = l.sound;
    l.sound = 0;
    if (!n) return;
    // A chip owes its steps with the APU's (its board settles the APU before
    // anything looks at the chip).
    if (cyc_board_has_expaudio()) tick_channels_stretch<kChipWithApu>(n, l.sound_put);
    else tick_channels_stretch<kNoBoardSound>(n, l.sound_put);
}

void cyc_apu_push_sample(double x) {
    CycAudioOut& o = g_cyc_audio_out;
    Filters f = filters_of(o);
    filter_sample(f, o, x);
    keep_filters(o, f);
}

// Boards with expansion sound sound right with the gentler high-pass alone.
static u32 board_filter_mode() {
    switch (g_cyc_cart.mapper) {
    case 19: case 20: case 24: case 26: case 85: return 2;
    default: return 1;
    }
}

// Whether the mix of a sample's steps adds up without rounding, in any order:
// every table value a multiple of 2^-31 below 1 (their sums of two below 2,
// a sample's sum below 2^22 with the ratio below 2^20).
static bool output_sums_exact() {
    const CycAudioOut& o = g_cyc_audio_out;
    const double grid = 2147483648.0;  // 2^31
    for (float v : o.pulse_table)
        if (v < 0 || v >= 1 || (double)v * grid != (double)(u64)((double)v * grid)) return false;
    for (float v : o.tnd_table)
        if (v < 0 || v >= 1 || (double)v * grid != (double)(u64)((double)v * grid)) return false;
    return true;
}

// Whether phase + k is exact for every count k of a sample: ratio and
// ratio + 2 in one binade, so the phase keeps the ratio's last bit.
static bool output_phase_exact() {
    const CycAudioOut& o = g_cyc_audio_out;
    if (!(o.ratio >= 1.0 && o.ratio < 1048576.0)) return false;
    int e1 = 0, e2 = 0;
    std::frexp(o.ratio, &e1);
    std::frexp(o.ratio + 2.0, &e2);
    return e1 == e2;
}

void cyc_apu_set_output(u8 enabled, int rate) {
    cyc_apu_settle();
    CycAudioOut& o = g_cyc_audio_out;
    if (!enabled || rate <= 0) {
        o.enabled = 0;
        return;
    }
    o.enabled = 1;
    o.count = 0;
    o.sum = 0;
    o.phase = 0;
    o.ratio = (g_cyc_region.pal ? 1662607.03125 : 1789772.6666666667) / rate;
    o.filter_mode = (g_cyc_audio_filter_setting == 1 || g_cyc_audio_filter_setting == 2)
                        ? (u32)g_cyc_audio_filter_setting
                        : board_filter_mode();
    const double pi = 3.14159265358979323846;
    double dt = 1.0 / rate;
    double rc1 = 1.0 / (2 * pi * 90.0);
    double rc2 = 1.0 / (2 * pi * 440.0);
    double rc3 = 1.0 / (2 * pi * 14000.0);
    double rc4 = 1.0 / (2 * pi * 37.0);
    o.k1 = rc1 / (rc1 + dt);
    o.k2 = rc2 / (rc2 + dt);
    o.k3 = dt / (dt + rc3);
    o.k4 = rc4 / (rc4 + dt);
    s_mix_key = ~0u;
    o.pulse_table[0] = 0;
    for (int n = 1; n < CYC_APU_PULSE_TABLE_SIZE; n++) o.pulse_table[n] = (float)(95.52 / (8128.0 / n + 100.0));
    o.tnd_table[0] = 0;
    for (int n = 1; n < CYC_APU_TND_TABLE_SIZE; n++) o.tnd_table[n] = (float)(163.67 / (24329.0 / n + 100.0));
    o.phase_exact = output_phase_exact();
    o.exact = o.phase_exact && output_sums_exact();
}

// ---- power-on -------------------------------------------------------------

void cyc_apu_power_on() {
    CycApu& a = g_cyc_apu;
    g_cyc_apu_lazy = CycApuLazy{};
    std::memset(&a, 0, sizeof a);
    a.put = 1;
    a.reset_delay = -1;
    a.dmc_rate = k_dmc_rate[region_index()][0];
    a.dmc_timer = 1022;
    a.dmc_addr = 0xC000;
    a.dmc_out_silent = 1;
    a.dmc_sample_addr = 0xC000;
    a.dmc_sample_len = 1;
    a.dmc_bits = 8;
    a.dmc_silent = 1;
    a.noise_lfsr = 1;
    a.noise_period = 4;
    a.tri_output = 15;
}

// APU: pulse, triangle, noise and DMC channels, the frame counter, the
// controller ports and the OAM DMA request that share its record, and the
// audio output stage (mixer, filters, sample ring).
//
// Sections:
//   CycApu            the saved record (132 bytes, raw save-state section)
//   CycAudioOut       output stage (not saved)
//   sample ring       g_cyc_audio_ring and its indices
//   functions         step, register writes, DMC fetch, output set-up
//   step fast path    cyc_apu_step, inline: the plain cycles without a call
#pragma once

#include "core/cyc_types.h"

// ---- CycApu ---------------------------------------------------------------

// One length-counter channel (pulse 1, pulse 2, triangle, noise).
struct CycApuLen {
    u8 counter;
    u8 halt;
    u8 reload_pending;
    u8 reload_value;
    u8 enabled;  // $4015 bit
};
static_assert(sizeof(CycApuLen) == 5);

// Indices into CycApu::len.
enum { CYC_APU_LEN_PULSE1 = 0, CYC_APU_LEN_PULSE2 = 1, CYC_APU_LEN_TRI = 2, CYC_APU_LEN_NOISE = 3 };

// The byte layout is a save-state format: do not reorder.
struct CycApu {
    u8 put;              // 1 = put cycle; toggled at the end of every step
    u8 five_step;        // $4017 bit 7
    u8 irq_inhibit;      // $4017 bit 6
    i8 reset_delay;      // steps until the frame counter restarts; <0 none
    u16 counter;         // frame counter
    u8 quarter;          // quarter clock requested by $4017
    u8 half;             // half clock requested by $4017
    u8 frame_irq;        // $4015 bit 6
    u8 frame_irq_clear;  // a $4015 read clears the flag at the next put cycle
    u8 frame_irq_out;    // frame interrupt drives the IRQ line
    CycApuLen len[4];
    u8 reg[16];          // last values written to $4000-$400F
    u8 dmc_irq_enable;
    u8 dmc_loop;
    u8 dmc_irq;          // $4015 bit 7
    u16 dmc_rate;        // timer period, CPU cycles
    u16 dmc_timer;       // counts down by 2 every second cycle
    u8 dmc_level;        // 0..127
    u8 pad55;
    u16 dmc_sample_addr;
    u16 dmc_sample_len;
    u16 dmc_bytes;       // bytes remaining
    u16 dmc_addr;        // next fetch address
    u8 dmc_buffer;
    u8 dmc_bits;
    u8 dmc_silent;       // no sample pending (reader idle)
    u8 dmc_have_buffer;
    u8 dmc_shifter;
    u8 dmc_out_silent;
    u8 dmc_playing;      // $4015 bit 4 after its delay
    u8 dmc_enable;       // $4015 bit 4 as written
    u8 dmc_enable_delay;
    u8 dmc_start_delay;
    u8 dmc_dma_cooldown;
    u8 implicit_abort;
    u8 implicit_abort_armed;
    u8 dmc_dma;          // DMC fetch requested: the bus stalls the CPU
    u8 dmc_dma_halt;
    u8 oam_dma;
    u8 oam_dma_first;
    u8 oam_dma_halt;     // bus-side DMA state
    u8 oam_dma_aligned;  // bus-side DMA state; a DMC fetch clears it
    u8 oam_dma_page;
    u8 oam_dma_index;
    u8 oam_dma_value;
    u8 strobe;           // $4016 bit 0
    u8 strobed;          // shift registers loaded during this strobe
    u8 shift[2];         // port 1, port 2; read from bit 7
    u8 shift_delay[2];
    u8 buttons[2];       // written by the host before each frame
    u16 pulse1_period;
    u16 pulse1_timer;
    u8 pulse1_step;
    u8 pulse1_env_start;
    u8 pulse1_env_divider;
    u8 pulse1_env_volume;
    u8 pulse1_sweep_divider;
    u8 pulse1_sweep_reload;
    u16 pulse2_period;
    u16 pulse2_timer;
    u8 pulse2_step;
    u8 pulse2_env_start;
    u8 pulse2_env_divider;
    u8 pulse2_env_volume;
    u8 pulse2_sweep_divider;
    u8 pulse2_sweep_reload;
    u16 tri_period;
    u16 tri_timer;
    u8 tri_step;
    u8 tri_linear;
    u8 tri_linear_reload;
    u8 tri_output;
    u16 noise_period;    // CPU cycles
    u16 noise_timer;
    u16 noise_lfsr;
    u8 noise_env_start;
    u8 noise_env_divider;
    u8 noise_env_volume;
    u8 pad131;
};

#define CYC_APU_AT(f, o) static_assert(offsetof(CycApu, f) == (o), "CycApu." #f)
CYC_APU_AT(put, 0);
CYC_APU_AT(five_step, 1);
CYC_APU_AT(irq_inhibit, 2);
CYC_APU_AT(reset_delay, 3);
CYC_APU_AT(counter, 4);
CYC_APU_AT(quarter, 6);
CYC_APU_AT(half, 7);
CYC_APU_AT(frame_irq, 8);
CYC_APU_AT(frame_irq_clear, 9);
CYC_APU_AT(frame_irq_out, 10);
CYC_APU_AT(len, 11);
CYC_APU_AT(reg, 31);
CYC_APU_AT(dmc_irq_enable, 47);
CYC_APU_AT(dmc_loop, 48);
CYC_APU_AT(dmc_irq, 49);
CYC_APU_AT(dmc_rate, 50);
CYC_APU_AT(dmc_timer, 52);
CYC_APU_AT(dmc_level, 54);
CYC_APU_AT(pad55, 55);
CYC_APU_AT(dmc_sample_addr, 56);
CYC_APU_AT(dmc_sample_len, 58);
CYC_APU_AT(dmc_bytes, 60);
CYC_APU_AT(dmc_addr, 62);
CYC_APU_AT(dmc_buffer, 64);
CYC_APU_AT(dmc_bits, 65);
CYC_APU_AT(dmc_silent, 66);
CYC_APU_AT(dmc_have_buffer, 67);
CYC_APU_AT(dmc_shifter, 68);
CYC_APU_AT(dmc_out_silent, 69);
CYC_APU_AT(dmc_playing, 70);
CYC_APU_AT(dmc_enable, 71);
CYC_APU_AT(dmc_enable_delay, 72);
CYC_APU_AT(dmc_start_delay, 73);
CYC_APU_AT(dmc_dma_cooldown, 74);
CYC_APU_AT(implicit_abort, 75);
CYC_APU_AT(implicit_abort_armed, 76);
CYC_APU_AT(dmc_dma, 77);
CYC_APU_AT(dmc_dma_halt, 78);
CYC_APU_AT(oam_dma, 79);
CYC_APU_AT(oam_dma_first, 80);
CYC_APU_AT(oam_dma_halt, 81);
CYC_APU_AT(oam_dma_aligned, 82);
CYC_APU_AT(oam_dma_page, 83);
CYC_APU_AT(oam_dma_index, 84);
CYC_APU_AT(oam_dma_value, 85);
CYC_APU_AT(strobe, 86);
CYC_APU_AT(strobed, 87);
CYC_APU_AT(shift, 88);
CYC_APU_AT(shift_delay, 90);
CYC_APU_AT(buttons, 92);
CYC_APU_AT(pulse1_period, 94);
CYC_APU_AT(pulse1_timer, 96);
CYC_APU_AT(pulse1_step, 98);
CYC_APU_AT(pulse1_env_start, 99);
CYC_APU_AT(pulse1_env_divider, 100);
CYC_APU_AT(pulse1_env_volume, 101);
CYC_APU_AT(pulse1_sweep_divider, 102);
CYC_APU_AT(pulse1_sweep_reload, 103);
CYC_APU_AT(pulse2_period, 104);
CYC_APU_AT(pulse2_timer, 106);
CYC_APU_AT(pulse2_step, 108);
CYC_APU_AT(pulse2_env_start, 109);
CYC_APU_AT(pulse2_env_divider, 110);
CYC_APU_AT(pulse2_env_volume, 111);
CYC_APU_AT(pulse2_sweep_divider, 112);
CYC_APU_AT(pulse2_sweep_reload, 113);
CYC_APU_AT(tri_period, 114);
CYC_APU_AT(tri_timer, 116);
CYC_APU_AT(tri_step, 118);
CYC_APU_AT(tri_linear, 119);
CYC_APU_AT(tri_linear_reload, 120);
CYC_APU_AT(tri_output, 121);
CYC_APU_AT(noise_period, 122);
CYC_APU_AT(noise_timer, 124);
CYC_APU_AT(noise_lfsr, 126);
CYC_APU_AT(noise_env_start, 128);
CYC_APU_AT(noise_env_divider, 129);
CYC_APU_AT(noise_env_volume, 130);
CYC_APU_AT(pad131, 131);
#undef CYC_APU_AT
static_assert(sizeof(CycApu) == 132, "CycApu is a 132-byte save-state section");

extern CycApu g_cyc_apu;

// ---- CycAudioOut ----------------------------------------------------------

enum { CYC_APU_PULSE_TABLE_SIZE = 31, CYC_APU_TND_TABLE_SIZE = 203 };

struct CycAudioOut {
    u8 enabled;
    u32 filter_mode;      // 1: 90 Hz + 440 Hz high-pass, 14 kHz low-pass; 2: 37 Hz high-pass
    double ratio;         // CPU cycles per output sample
    double phase;
    double sum;
    u32 count;
    double hp90_prev_in, hp90_prev_out;
    double hp440_prev_in, hp440_prev_out;
    double lp14k_out;
    double k1, k2, k3;
    double hp37_prev_in, hp37_prev_out;
    double k4;
    u8 exact;             // sums of a sample's steps never round: they may be taken in stretches
    u8 phase_exact;       // phase + k is exact for every count k of a sample
    float pulse_table[CYC_APU_PULSE_TABLE_SIZE];
    float tnd_table[CYC_APU_TND_TABLE_SIZE];
};

extern CycAudioOut g_cyc_audio_out;

// 0: the board chooses the filter mode; 1 or 2 forces it.
extern int g_cyc_audio_filter_setting;

// ---- sample ring ----------------------------------------------------------

enum { CYC_AUDIO_RING_SIZE = 32768, CYC_AUDIO_RING_MASK = 0x7FFF };

// Filled by the machine; the host drains from the read index up to the write
// index. A full ring drops its oldest sample, so it holds at most 32,767.
extern i16 g_cyc_audio_ring[CYC_AUDIO_RING_SIZE];
extern u32 g_cyc_audio_ring_write;
extern u32 g_cyc_audio_ring_read;

// Samples waiting in the ring.
inline u32 cyc_audio_ring_count() {
    return (g_cyc_audio_ring_write - g_cyc_audio_ring_read) & CYC_AUDIO_RING_MASK;
}

// ---- functions ------------------------------------------------------------

// Clears the record and sets its power-on values (region from CycRegion).
// The first step is the machine's: its power-on runs it at tick 0 of the
// first cycle. Leaves the output stage and the ring alone.
void cyc_apu_power_on();

// The whole APU step; cyc_apu_step takes it whenever anything but the
// plainest work is due.
void cyc_apu_step_full();

// CPU write of $4000-$4017 (channels, $4014 OAM DMA start, $4016 strobe).
void cyc_apu_write_reg(u16 addr, u8 value);

// The read cycle of a DMC DMA: fetches the next sample byte through the bus.
void cyc_apu_dmc_fetch();

// Switches audio output on (enabled != 0 and rate > 0) at `rate` Hz, or off.
// Turning it on resets the averaging, picks the filter mode and fills the
// mixer tables; the filter histories keep their values.
void cyc_apu_set_output(u8 enabled, int rate);

// Output path, once per CPU cycle while output is on: channel timers, then
// the mix into the sample average.
void cyc_apu_tick_channels();

// Levels of pulse 1, pulse 2, triangle, noise and DMC.
void cyc_apu_channel_levels(u8 out[5]);

// Filters one averaged mix value and stores it in the ring.
void cyc_apu_push_sample(double x);

// ---- step fast path -------------------------------------------------------

// Bit c is set for every frame-counter count c (1..65536) at which either
// region may clock or raise something.
struct CycApuClockBits {
    u64 w[65537 / 64 + 1];
};
extern const CycApuClockBits g_cyc_apu_clock_bits;

// One CPU cycle; the bus calls it at master tick 0 unless an extra line runs.
// Most cycles only count: no port shifts, no delay runs out, no DMC bit is
// due, no length reload waits and the frame counter reaches no clock point.
// Those run here; anything else goes to cyc_apu_step_full, which does the
// same work in full.
// Deferred counting. A stretch of plain steps changes only counts nobody
// outside the APU looks at before the stretch ends, and the sound's channel
// timers and mix (made when the stretch is settled, a board's sound chip
// stepped with them where it runs with the APU): the bus's fast cycles skip them (g_cyc_apu_lazy.quiet of them may
// be skipped, .owed were) and cyc_apu_settle adds them up before anything
// reads or changes the record. Not saved: settled at every frame's end.
// The sound lags further where it may (no board chip and exact sums, or a
// chip running with the APU that tells how long its level holds, whose
// board settles the APU before the chip is looked at): the steps' channel
// timers and mix, and the chip's steps, are owed (.sound of them, the first
// a put step when .sound_put is set) until something they read changes (a
// register, a clock of the envelopes, sweeps or lengths, the DMC level) or
// the record is looked at, and then made in one stretch, from event to event.
struct CycApuLazy {
    u32 quiet;  // plain steps ahead that may be skipped
    u32 owed;   // plain steps skipped, not yet applied
    u32 sound;  // steps whose sound is not yet made
    u8 sound_put;
};
extern CycApuLazy g_cyc_apu_lazy;
// Set by the frame runner: the bus's cycles take cyc_apu_step_deferred. On
// whenever nothing holds the whole machine in step, the PPU's own running
// aside (a trace sees every cycle's APU as it is).
extern u8 g_cyc_apu_deferred;
// A board's sound chip is heard and its level mixed in step, cycle by cycle
// (not running with the APU): no APU step may then be skipped.
bool cyc_apu_chip_mixed_in_step();

// Applies the owed plain steps and forgets the stretch (quiet = 0). Every
// path that looks at or changes the record outside the fast cycles calls
// cyc_apu_settle first (register access, DMA, the frame's end), which makes
// the owed sound too; the step itself settles only the counts and makes the
// sound where it changes what the sound reads.
void cyc_apu_settle_owed();
void cyc_apu_settle_sound();
__attribute__((always_inline)) inline void cyc_apu_settle_counts() {
    if (__builtin_expect((g_cyc_apu_lazy.quiet | g_cyc_apu_lazy.owed) != 0, 0)) cyc_apu_settle_owed();
}
__attribute__((always_inline)) inline void cyc_apu_settle() {
    cyc_apu_settle_counts();
    if (__builtin_expect(g_cyc_apu_lazy.sound != 0, 0)) cyc_apu_settle_sound();
}

// The bus's fast cycles: one step, skipped while the stretch lasts; a step
// that is run plans the next stretch.
void cyc_apu_step_and_plan();
__attribute__((always_inline)) inline void cyc_apu_step_deferred() {
    CycApuLazy& l = g_cyc_apu_lazy;
    if (__builtin_expect(l.quiet != 0, 1)) {
        l.quiet--;
        l.owed++;
        return;
    }
    cyc_apu_step_and_plan();
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the fast path reads the record in words");
// Nonzero while anything but plain counting may be due (any delay, clear,
// reload or port shift pending).
__attribute__((always_inline)) inline u64 cyc_apu_busy() {
    const u8* b = reinterpret_cast<const u8*>(&g_cyc_apu);
    u64 w0, w1, w2, w3, w4;
    u16 d;
    __builtin_memcpy(&w0, b + 0, 8);   // put .. half
    __builtin_memcpy(&w1, b + 8, 8);   // frame_irq .. len[0]
    __builtin_memcpy(&w2, b + 16, 8);  // len[1], len[2] (part)
    __builtin_memcpy(&w3, b + 24, 8);  // len[2] (rest), len[3]
    __builtin_memcpy(&w4, b + 86, 8);  // strobe .. buttons
    __builtin_memcpy(&d, b + 72, 2);   // dmc_enable_delay, dmc_start_delay
    return ((w0 & 0xFFFF000080000000ull) ^ 0x80000000ull)  // quarter, half; reset_delay >= 0
           | (w1 & 0x0000FF000000FF00ull)                  // frame_irq_clear, len[0].reload_pending
           | (w2 & 0xFF00000000FF0000ull)                  // len[1] and len[2] reload_pending
           | (w3 & 0x000000FF00000000ull)                  // len[3].reload_pending
           | (w4 & 0x0000FFFF000000FFull)                  // strobe, shift_delay
           | d;
}

__attribute__((always_inline)) inline void cyc_apu_step() {
    cyc_apu_settle_counts();
    CycApu& a = g_cyc_apu;
    const u64 busy = cyc_apu_busy();
    const u32 c = (u32)a.counter + 1u;
    const bool get = !a.put;
    if (busy || (get && a.dmc_timer == 2) || (g_cyc_apu_clock_bits.w[c >> 6] >> (c & 63) & 1)) {
        cyc_apu_step_full();
        return;
    }
    if (get) {
        a.strobed = 0;
        a.dmc_timer = (u16)(a.dmc_timer - 2);
        if (a.dmc_dma_cooldown) a.dmc_dma_cooldown -= 2;
    }
    a.counter = (u16)c;
    a.len[CYC_APU_LEN_PULSE1].halt = (a.reg[0] >> 5) & 1;
    a.len[CYC_APU_LEN_PULSE2].halt = (a.reg[4] >> 5) & 1;
    a.len[CYC_APU_LEN_TRI].halt = a.reg[8] >> 7;
    a.len[CYC_APU_LEN_NOISE].halt = (a.reg[12] >> 5) & 1;
    if (g_cyc_audio_out.enabled) cyc_apu_tick_channels();
    a.put ^= 1;
}

// VRC7 FM synthesizer: six two-operator channels, fifteen built-in
// instruments and one custom instrument from registers $00-$07.
//
// The VRC7 board owns the one object (`g_vrc7_fm`), writes its registers
// through the chip's data port and asks for one sample every 36 CPU cycles.
// The object is not part of any save-state section: a load resets it and
// replays the board's register copy, so envelopes and phases restart.
#pragma once

#include "core/cyc_types.h"

// One operator's parameters (the fields of the eight-byte instrument format).
struct CycVrc7Patch {
  i32 tl;  // total level 0-63 (modulator only)
  i32 fb;  // feedback 0-7 (modulator only)
  i32 eg;  // sustained envelope
  i32 ml;  // frequency multiplier index 0-15
  i32 ar;
  i32 dr;
  i32 sl;
  i32 rr;
  i32 kr;  // key-rate scaling
  i32 kl;  // key-level scaling 0-3
  i32 am;  // tremolo
  i32 pm;  // vibrato
  i32 ws;  // half-sine wave
};

// Envelope states.
enum : u8 {
  CYC_VRC7_ATTACK = 0,
  CYC_VRC7_DECAY = 1,
  CYC_VRC7_SUSTAIN = 2,
  CYC_VRC7_RELEASE = 3,
  CYC_VRC7_DAMP = 4,
};

// Pending-update bits of an operator.
enum : u32 {
  CYC_VRC7_UPD_WAVE = 1,
  CYC_VRC7_UPD_LEVEL = 2,
  CYC_VRC7_UPD_KEY_RATE = 4,
  CYC_VRC7_UPD_ENV = 8,
  CYC_VRC7_UPD_ALL = 255,
};

// One operator: 2n is channel n's modulator, 2n+1 its carrier.
struct CycVrc7Slot {
  u8 number;
  u8 carrier;
  const CycVrc7Patch* patch;
  const u16* wave;     // full-sine or half-sine table
  u32 phase;           // 19-bit accumulator
  u32 phase_out;       // phase >> 9
  u16 fnum;            // 9 bits
  u8 block;            // 3 bits
  u16 block_fnum;      // block << 9 | fnum
  u8 env_state;
  i32 volume;          // carrier level from the channel volume, 0-60
  u8 key_on;
  u8 sustain_on;
  u16 level;           // total level plus key-level scaling, envelope units
  u8 key_rate;         // 0-15
  u8 rate_hi;          // 0-15
  u8 rate_lo;          // 0-3
  u32 env_shift;
  u32 env_level;       // 0 loudest, 127 silent
  u32 pending;         // CYC_VRC7_UPD_* bits due at the next step
  i16 out[2];          // newest first
};

struct CycVrc7Fm {
  u32 clock;           // 3,579,545 Hz
  u32 rate;            // 49,716 Hz
  u8 chip_type;        // 1: VRC7 ($0E is ignored)
  u32 address;
  double out_step;
  double in_step;
  double out_time;
  u8 regs[64];
  u8 test;             // $0F
  u32 key_bits;        // bit n: operator n keyed
  u32 env_counter;
  u32 pm_phase;
  i32 am_phase;
  u8 am_level;
  i32 instrument[9];
  CycVrc7Slot operators[18];
  CycVrc7Patch patches[38];  // 19 instruments x (modulator, carrier)
  u32 mask;            // bit n: channel_out[n] is not computed
  i16 channel_out[14];
  i16 mix;
};

// The board's synthesizer; null for other boards.
extern CycVrc7Fm* g_vrc7_fm;

// Builds the shared tables on first use, then makes the one chip afresh in
// its static storage (zeroed, clock and rate set, reset, instruments loaded).
// Never null: there is nothing to allocate.
CycVrc7Fm* cyc_vrc7_fm_new();
// Lets go of `chip` (null is allowed): clears g_vrc7_fm when it pointed there.
void cyc_vrc7_fm_free(CycVrc7Fm* chip);
// Address 0, LFOs, keys and counter 0, every operator silent in release,
// every register written with 0. The instrument table is kept.
void cyc_vrc7_fm_reset(CycVrc7Fm* chip);
// Copies the built-in instruments (all 19 pairs, instrument 0 included) into
// `patches`; the VRC7 set is the only one there is.
void cyc_vrc7_fm_load_tone_set(CycVrc7Fm* chip, u32 set);
// One register write; above $3F ignored, $19-$1F, $29-$2F, $39-$3F mirror
// the registers 9 lower. Marks what the operators must re-derive.
void cyc_vrc7_fm_write_reg(CycVrc7Fm* chip, u32 reg, u8 value);
// One output sample of g_vrc7_fm (which must not be null).
i16 cyc_vrc7_fm_calc();
// in_step = rate, out_step = clock / 72, out_time = 0.
void cyc_vrc7_fm_set_rate(CycVrc7Fm* chip);
// Unpacks the eight-byte instrument format into (modulator, carrier).
void cyc_vrc7_fm_patch_unpack(const u8* bytes, CycVrc7Patch* pair);
// Shared tables; idempotent. Also unpacks the built-in instruments.
void cyc_vrc7_fm_init_tables();

// Operator engine, exposed for tests.
// Level table entry: index (block << 4 | fnum >> 5), TL 0-63, KL 0-3.
u16 cyc_vrc7_fm_ksl_table(u32 index, u32 tl, u32 kl);
// Carries out an operator's pending updates.
void cyc_vrc7_fm_slot_refresh(CycVrc7Slot* slot);
// One envelope step; `partner` is the other operator of the channel.
void cyc_vrc7_fm_env_step(CycVrc7Slot* slot, CycVrc7Slot* partner, u32 counter, bool force);
// Decay step of the envelope at `counter` (states other than attack).
u32 cyc_vrc7_fm_env_rate(const CycVrc7Slot* slot, u32 counter);
// The waveform / exponential lookup of a 16-bit index.
i16 cyc_vrc7_fm_lookup(u16 index);
// The shared full-sine and half-sine tables (1,024 entries each).
const u16* cyc_vrc7_fm_wave(u32 ws);

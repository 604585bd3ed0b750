// The VRC7 synthesizer as the VRC7 board sees it: its object and calls.
// stand-in: the FM sound module (operators, instruments, mixing) is not built;
// this header carries only the fields and calls the board uses, under their
// real names, until that module's own header replaces it.
#pragma once

#include "core/cyc_types.h"

struct CycVrc7Fm {
  u32 clock;          // chip clock, 3,579,545 Hz
  u32 rate;           // output rate, 49,716 Hz
  u8 chip_type;       // 1: VRC7
  u32 address;
  double out_step;
  double in_step;
  double out_time;
  u8 regs[64];
  u8 test;
  u32 key_bits;
  u32 env_counter;
  u32 pm_phase;
  i32 am_phase;
  u8 am_level;
  u32 mask;
  i16 mix;
};

// The board's synthesizer (null for other boards). It lives in static
// storage, so creating it cannot fail.
extern CycVrc7Fm* g_vrc7_fm;

// Zeroes the static object, sets clock and rate, resets it and loads the
// instruments; never null.
CycVrc7Fm* cyc_vrc7_fm_new();
// Register address 0, LFO phases 0, all registers written with 0.
void cyc_vrc7_fm_reset(CycVrc7Fm* chip);
// Copies the built-in instruments of `set` (1: VRC7).
void cyc_vrc7_fm_load_tone_set(CycVrc7Fm* chip, u32 set);
// One register write; registers above $3F are ignored.
void cyc_vrc7_fm_write_reg(CycVrc7Fm* chip, u32 reg, u8 value);
// One output sample of g_vrc7_fm.
i16 cyc_vrc7_fm_calc();
// Sample timing from clock and rate.
void cyc_vrc7_fm_set_rate(CycVrc7Fm* chip);

// stand-in: the VRC7 FM synthesizer is not built. These bodies keep the
// register file and timing fields so the board can drive the real calls; no
// sound is produced (every sample is 0).
#include "core/cart/cyc_vrc7_standin.h"

#include <cstring>

CycVrc7Fm* g_vrc7_fm = nullptr;

namespace {
CycVrc7Fm s_fm;  // static storage: the board's reset cannot fail
}

void cyc_vrc7_fm_set_rate(CycVrc7Fm* chip) {
  chip->in_step = chip->rate;
  chip->out_step = chip->clock / 72.0;
  chip->out_time = 0;
}

CycVrc7Fm* cyc_vrc7_fm_new() {
  std::memset(&s_fm, 0, sizeof(s_fm));
  s_fm.clock = 3579545;
  s_fm.rate = 49716;
  cyc_vrc7_fm_reset(&s_fm);
  cyc_vrc7_fm_load_tone_set(&s_fm, 1);
  return &s_fm;
}

void cyc_vrc7_fm_reset(CycVrc7Fm* chip) {
  // stand-in: operators and channels are not modelled.
  chip->address = 0;
  chip->pm_phase = 0;
  chip->am_phase = 0;
  chip->mask = 0;
  chip->key_bits = 0;
  chip->env_counter = 0;
  cyc_vrc7_fm_set_rate(chip);
  for (u32 r = 0; r < 64; r++) cyc_vrc7_fm_write_reg(chip, r, 0);
  chip->mix = 0;
}

void cyc_vrc7_fm_load_tone_set(CycVrc7Fm*, u32) {
  // stand-in: the built-in instrument table is not built.
}

void cyc_vrc7_fm_write_reg(CycVrc7Fm* chip, u32 reg, u8 value) {
  if (reg > 0x3F) return;
  chip->regs[reg] = value;  // stand-in: no operator reacts to the write
  if (reg == 0x0F) chip->test = value;
}

i16 cyc_vrc7_fm_calc() {
  return 0;  // stand-in: no synthesis; silence
}

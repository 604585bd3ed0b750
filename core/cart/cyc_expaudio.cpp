// Expansion audio levels and the sound chips' hash.
//
// Sections: levels per chip | dispatcher | hash
#include "core/cart/cyc_expaudio.h"

#include <cmath>
#include <cstring>

#include "core/cart/cyc_board_chips.h"
#include "core/cart/cyc_cart.h"
#include "core/cart/cyc_vrc7.h"
#include "core/fds/cyc_fds.h"

namespace {

// Turns the sound state held in `g_cyc_cart` into one signed level, choosing the chip by mapper
// number, and folds the chips' state into a hash. The level functions take their inputs from
// registers and generator fields and leave them unchanged. The FDS path is the exception in one
// respect: in profile 2 it advances a filter on each call, so its result depends on how often it
// is called.
const CycCart& c = g_cyc_cart;

// --- Levels per chip ----------------------------------------------------------------

constexpr u8 k_mmc5_duty[4] = {0x02, 0x06, 0x1E, 0xF9};

// Duty patterns are read from bit 0 upwards: duty 1 is 0x06, so steps 1 and 2 are high. Bit 4 of
// the first register picks its low four bits as a fixed level, otherwise the decay level is used.
inline u32 mmc5_pulse_level(const CycMmc5Pulse& p) {
  const u8 r0 = p.reg[0];
  if (p.length == 0 || !((k_mmc5_duty[r0 >> 6] >> (p.step & 7)) & 1)) return 0;
  return (r0 & 0x10) ? (r0 & 15u) : p.decay;
}

inline double mmc5_level() {
  const u32 pulses = mmc5_pulse_level(c.mmc5_pulse[0]) + mmc5_pulse_level(c.mmc5_pulse[1]);
  return -(c.mmc5_pcm * 0.004420049150665695 + pulses * 0.00992);
}

// With bit 7 of the first register clear, steps 0 up to the duty value are high, so duty 3 gives
// four high steps. With the bit set the step is ignored and the volume is output constantly.
inline u32 vrc6_pulse_level(const u8* reg, u8 step) {
  if (!(reg[2] & 0x80)) return 0;
  if (!(reg[0] & 0x80) && step > ((reg[0] >> 4) & 7)) return 0;
  return reg[0] & 15u;
}

inline double vrc6_level() {
  const CycVrc6Sound& s = c.vrc6;
  // The cast keeps the sum signed. As an unsigned sum, the negation below would wrap to a huge
  // positive number.
  const i32 sum = (s.saw_acc >> 3) + static_cast<i32>(vrc6_pulse_level(s.pulse1, s.pulse_step[0]) +
                                                      vrc6_pulse_level(s.pulse2, s.pulse_step[1]));
  return -sum * 0.00992;
}

inline double vrc7_level() { return -static_cast<i32>(c.vrc7.last_sample) / 32768.0; }

inline double s5b_level() {
  const CycSunsoft5b& s = c.s5b;
  const u8 mixer = s.regs[7];
  double sum = 0.0;
  for (u32 ch = 0; ch < 3; ch++) {
    // A set mixer bit forces its term true, taking that source out of the gate. With both bits set
    // the channel holds a steady level.
    const bool tone = ((mixer >> ch) & 1) || ((s.tone_out >> ch) & 1);
    const bool noise = ((mixer >> (ch + 3)) & 1) || (s.noise_shift & 1);
    if (!tone || !noise) continue;
    const u8 amp = s.regs[8 + ch];
    // Fixed volumes use the odd entries of the 32-step table: 1 maps to 3 and 15 to 31, while 0
    // stays at entry 0. The envelope indexes all 32 steps directly.
    const u32 level = (amp & 0x10) ? (s.env_level & 31u) : (amp & 15) ? 2u * (amp & 15) + 1 : 0u;
    sum += g_s5b_volume[level];
  }
  return 0.1488 * sum;
}

// 10^(g / 20) by submapper, 0 where silent; filled before main.
struct N163Gains {
  double g[6];
  N163Gains() {
    static const double db[6] = {12.0, 12.0, 0.0, 12.0, 16.5, 18.75};
    // 12 dB becomes a factor of about 3.98. Entry 2 is set to 0 by hand because its 0 dB would
    // otherwise give a factor of 1.
    for (u32 i = 0; i < 6; i++) g[i] = i == 2 ? 0.0 : std::pow(10.0, db[i] / 20.0);
  }
};
const N163Gains s_n163;

inline double n163_level() {
  if (c.namco.regs[12] & 0x40) return 0.0;  // $E000 bit 6: sound off
  const u32 sub = c.info.submapper;
  // Also keeps the index inside the six gains.
  if (sub == 2 || sub > 5) return 0.0;
  return c.namco.output * s_n163.g[sub] * 0.1488 / 225;
}

// The hardware profile smooths the level with a one-pole low-pass.
const double k_fds_lp = 1.0 - std::exp(-0.007021210485778172);
// Last filter output, carried from call to call; it moves only in profile 2.
double s_fds_lp_y;

inline double fds_level() {
  const double out = c.fds_audio.out;
  if (g_fds_options.profile != 2) return out * 0.004;
  // Each call closes about 0.7% of the gap to the target, so the cutoff holds only at one call per
  // CPU cycle.
  s_fds_lp_y += (out * 0.00566917917977328 - s_fds_lp_y) * k_fds_lp;
  return s_fds_lp_y;
}

// --- Hash ---------------------------------------------------------------------------

inline u64 poly(u64 h, u64 v) { return h * 131u + v; }

// Hashes the bit pattern rather than the number, so even 0.0 and -0.0 give different results.
u64 poly_double(u64 h, double d) {
  u64 bits;
  std::memcpy(&bits, &d, sizeof bits);
  return poly(h, bits);
}

// The order of the fields is part of the result. `wave` and `patch` stay out because pointer
// values can differ from run to run.
u64 poly_slot(u64 h, const CycVrc7Slot& s) {
  h = poly(h, s.phase);
  h = poly(h, s.phase_out);
  h = poly(h, s.fnum);
  h = poly(h, s.block);
  h = poly(h, s.env_state);
  h = poly(h, static_cast<u32>(s.volume));
  h = poly(h, s.key_on);
  h = poly(h, s.sustain_on);
  h = poly(h, s.level);
  h = poly(h, s.key_rate);
  h = poly(h, s.rate_hi);
  h = poly(h, s.rate_lo);
  h = poly(h, s.env_shift);
  h = poly(h, s.env_level);
  h = poly(h, s.pending);
  // Through u16 a sample of -1 enters as 65535 instead of being sign-extended to 64 bits.
  h = poly(h, static_cast<u16>(s.out[0]));
  h = poly(h, static_cast<u16>(s.out[1]));
  return h;
}

}  // namespace

// --- Dispatcher ---------------------------------------------------------------------

double cyc_board_expaudio_sample_chip() {
  switch (c.mapper) {
    case 5: return mmc5_level();
    case 19: return n163_level();
    case 20: return fds_level();
    case 24: case 26: return vrc6_level();
    case 69: return s5b_level();
    case 85: return vrc7_level();
    default: return 0.0;
  }
}

double cyc_expaudio_n163_gain(u32 submapper) { return submapper < 6 ? s_n163.g[submapper] : 0.0; }

// The 5B and Namco fields are folded in whatever the mapper is; the VRC7 part depends on the
// synthesizer being present.
u64 cyc_board_expaudio_hash(u64 seed) {
  u64 h = seed;
  const CycSunsoft5b& s = c.s5b;
  for (u8 r : s.regs) h = poly(h, r);
  h = poly(h, s.select);
  h = poly(h, s.prescaler);
  h = poly(h, s.noise_toggle);
  h = poly(h, s.noise_counter);
  h = poly(h, s.tone_out);
  h = poly(h, s.env_level);
  h = poly(h, s.env_attack);
  h = poly(h, s.env_hold);
  for (u16 t : s.tone_counter) h = poly(h, t);
  h = poly(h, s.env_counter);
  h = poly(h, s.noise_shift);
  const CycNamco& n = c.namco;
  for (u8 r : n.regs) h = poly(h, r);
  h = poly(h, n.f800);
  h = poly(h, n.sound_addr);
  h = poly(h, n.auto_inc);
  h = poly(h, n.sound_div);
  h = poly(h, n.channel);
  h = poly(h, n.irq_counter);
  h = poly(h, static_cast<u16>(n.output));
  if (const CycVrc7Fm* fm = g_vrc7_fm) {
    h = poly(h, fm->clock);
    h = poly(h, fm->rate);
    h = poly_double(h, fm->out_step);
    h = poly_double(h, fm->in_step);
    h = poly_double(h, fm->out_time);
    for (const CycVrc7Slot& slot : fm->operators) h = poly_slot(h, slot);
  }
  return h;
}

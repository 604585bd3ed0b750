// The RAM adapter's sound channel: a 64-step wavetable voice, a frequency
// modulator, two envelopes. Integer arithmetic only (one step every CPU
// cycle, in step with the drive or run behind it).
//
// Sections: registers; envelopes and modulator; the cycle; running behind;
// snapshot.
#include <cassert>
#include <cstring>

#include "core/cart/cyc_cart.h"
#include "core/cyc_apu.h"
#include "core/cyc_bus.h"
#include "core/cyc_event.h"
#include "core/cyc_machine.h"
#include "core/fds/cyc_fds.h"

u32 g_fds_wave_steps;
u32 g_fds_mod_steps;

static const u32 k_master_mul[4] = {36, 24, 17, 14};
static const i32 k_mod_step[8] = {0, 1, 2, 4, 0, -4, -2, -1};  // entry 4 resets

static inline bool refined() { return g_fds_options.profile == 1 || g_fds_options.profile == 2; }

static inline u32 env_period(u8 speed, u8 master) { return ((u32)speed + 1) * master * 8; }

// ---- registers --------------------------------------------------------------------

static void write_reg(u16 address, u8 v);
static inline void sync();

void cyc_fds_audio_write_reg(u16 address, u8 v) {
  if (address > 0x408A) return;
  sync();
  write_reg(address, v);
  if (g_cyc_board_sound_lazy != CYC_SOUND_IN_STEP) cyc_fds_sound_plan();
}

static void write_reg(u16 address, u8 v) {
  CycFdsAudio& a = g_cyc_cart.fds_audio;
  if (address < 0x4080) {
    if (a.wave_write) a.wave[address & 0x3F] = v & 0x3F;
    return;
  }
  a.regs[address - 0x4080] = v;
  const bool ref = refined();
  switch (address) {
    case 0x4080:
      a.vol_speed = v & 0x3F;
      a.vol_inc = (v >> 6) & 1;
      a.vol_off = (v >> 7) & 1;
      a.vol_timer = env_period(a.vol_speed, a.master_speed);
      if (v & 0x80) a.vol_gain = v & 0x3F;
      if (ref) cyc_fds_audio_mod_output(a.vol_freq);
      break;
    case 0x4082:
      a.vol_freq = (u16)((a.vol_freq & 0xF00) | v);
      if (ref) cyc_fds_audio_mod_output(a.vol_freq);
      break;
    case 0x4083:
      a.env_disabled = (v >> 6) & 1;
      a.halt = (v >> 7) & 1;
      if (ref && (v & 0x80)) a.wave_pos = 0;
      if (v & 0x40) {
        a.vol_timer = env_period(a.vol_speed, a.master_speed);
        a.mod_timer = env_period(a.mod_speed, a.master_speed);
      }
      a.vol_freq = (u16)((a.vol_freq & 0x0FF) | (v & 0x0F) << 8);
      if (ref) cyc_fds_audio_mod_output(a.vol_freq);
      break;
    case 0x4084:
      a.mod_speed = v & 0x3F;
      a.mod_inc = (v >> 6) & 1;
      a.mod_off = (v >> 7) & 1;
      a.mod_timer = env_period(a.mod_speed, a.master_speed);
      if (v & 0x80) a.mod_gain = v & 0x3F;
      cyc_fds_audio_mod_output(a.vol_freq);
      break;
    case 0x4085:
      a.mod_counter = (i8)((v & 0x40) ? (i32)(v & 0x7F) - 128 : (i32)(v & 0x7F));
      cyc_fds_audio_mod_output(a.vol_freq);
      break;
    case 0x4086: a.mod_freq = (u16)((a.mod_freq & 0xF00) | v); break;
    case 0x4087:
      a.mod_freq = (u16)((a.mod_freq & 0x0FF) | (v & 0x0F) << 8);
      a.mod_disabled = (v >> 7) & 1;
      if (v & 0x80) a.mod_acc = 0;
      break;
    case 0x4088:
      if (a.mod_disabled) {
        a.mod_table[a.mod_pos & 63] = v & 7;
        a.mod_table[(a.mod_pos + 1) & 63] = v & 7;
        a.mod_pos = (u8)((a.mod_pos + 2) & 63);
      }
      break;
    case 0x4089:
      a.wave_write = (v >> 7) & 1;
      a.master_vol = v & 3;
      break;
    case 0x408A: a.master_speed = v; break;
    default: break;  // $4081
  }
}

bool cyc_fds_audio_read_reg(u16 address, u8* value) {
  sync();
  const CycFdsAudio& a = g_cyc_cart.fds_audio;
  const u8 bus = *value & 0xC0;
  if (address >= 0x4040 && address <= 0x407F) {
    *value = (u8)(bus | (a.wave_write ? a.wave[address & 0x3F] : a.wave[a.wave_pos & 63]));
    return true;
  }
  if (address == 0x4090) {
    *value = (u8)(bus | a.vol_gain);
    return true;
  }
  if (address == 0x4092) {
    *value = (u8)(bus | a.mod_gain);
    return true;
  }
  return false;
}

// ---- envelopes and modulator ------------------------------------------------------------

bool cyc_fds_audio_env_tick(u8 speed, u8* gain, u8 off, u8 inc, u32* timer, u32 channel) {
  const u8 master = g_cyc_cart.fds_audio.master_speed;
  if (off || master == 0) return false;
  *timer -= 1;
  if (*timer != 0) return false;
  *timer = env_period(speed, master);
  const u8 old = *gain;
  if (inc) {
    if (*gain < 32) *gain += 1;
  } else if (*gain > 0) {
    *gain -= 1;
  }
  if (*gain != old) cyc_ring_record(CYC_EV_FDS_ENV, (u16)channel, *gain);
  return true;
}

void cyc_fds_audio_mod_output(u32 f) {
  CycFdsAudio& a = g_cyc_cart.fds_audio;
  i32 t = (i32)a.mod_counter * (i32)a.mod_gain;
  i32 r = t & 0x0F;
  t >>= 4;
  if (r != 0 && (t & 0x80) == 0) t += a.mod_counter < 0 ? -1 : 2;
  if (t >= 192) t -= 256;
  else if (t < -64) t += 256;
  t = (i32)f * t;
  r = t & 0x3F;
  t >>= 6;
  if (r >= 32) t += 1;
  a.mod_out = t;
}

// The level of the wave entry the channel is at, with its gain and master volume.
static inline u8 level(const CycFdsAudio& a) {
  const u32 gain = a.vol_gain < 32 ? a.vol_gain : 32;
  return (u8)(a.wave[a.wave_pos & 63] * k_master_mul[a.master_vol & 3] * gain / 1152);
}

static inline __attribute__((always_inline)) void output(CycFdsAudio& a) {
  if (a.wave_write && refined()) return;
  a.out = level(a);
}

// Steps until the modulator's next step (its accumulator's carry); the
// modulator must be running.
static inline u32 mod_steps(const CycFdsAudio& a) { return (65536u - a.mod_acc + a.mod_freq - 1u) / a.mod_freq; }

// Whether the wave's accumulator moves at this pitch.
static inline bool wave_moves(const CycFdsAudio& a, i32 pitch) {
  return !a.halt && pitch > 0 && (refined() || !a.wave_write);
}

void cyc_fds_audio_output() { output(g_cyc_cart.fds_audio); }

// ---- the cycle ------------------------------------------------------------------------------

// The modulator and the wave of one step (what follows the envelopes).
static inline __attribute__((always_inline)) void step_after_envelopes(CycFdsAudio& a) {
  if (!a.mod_disabled && a.mod_freq != 0) {
    const u16 before = a.mod_acc;
    a.mod_acc = (u16)(a.mod_acc + a.mod_freq);
    if (a.mod_acc < before) {
      const u8 entry = a.mod_table[a.mod_pos & 63] & 7;
      i32 m = entry == 4 ? 0 : a.mod_counter + k_mod_step[entry];
      if (m >= 64) m -= 128;
      else if (m < -64) m += 128;
      a.mod_counter = (i8)m;
      g_fds_mod_steps += 1;
      a.mod_pos = (u8)((a.mod_pos + 1) & 63);
      cyc_fds_audio_mod_output(a.vol_freq);
    }
  }
  const i32 pitch = (i32)a.vol_freq + a.mod_out;
  if (refined()) {
    output(a);
    if (a.halt || pitch <= 0) return;
  } else {
    if (a.halt) {
      a.wave_pos = 0;
      output(a);
      return;
    }
    output(a);
    if (pitch <= 0 || a.wave_write) return;
  }
  a.wave_acc = (u16)(a.wave_acc + pitch);
  if (a.wave_acc < (u32)(u16)pitch) {
    a.wave_pos = (u8)((a.wave_pos + 1) & 63);
    g_fds_wave_steps += 1;
  }
}

void cyc_fds_audio_cycle() {
  CycFdsAudio& a = g_cyc_cart.fds_audio;
  if (!a.halt && !a.env_disabled) {
    cyc_fds_audio_env_tick(a.vol_speed, &a.vol_gain, a.vol_off, a.vol_inc, &a.vol_timer, 0);
    if (cyc_fds_audio_env_tick(a.mod_speed, &a.mod_gain, a.mod_off, a.mod_inc, &a.mod_timer, 1))
      cyc_fds_audio_mod_output(a.vol_freq);
  }
  step_after_envelopes(a);
}

// ---- running behind -------------------------------------------------------------------------
//
// Counts from the stretch's start: the drive's steps, the channel's, the
// APU's (running with the APU), and the drive step that clocks an envelope
// next. That step runs in the drive's own cycle, so its "fds.env" record
// keeps its cycle and its place among the drive's records; no other step
// records anything.

CycFdsSoundLag g_fds_sound_lag;

// Steps until an envelope's timer runs out (~0u: none within 2^32 - 1).
static u32 envelope_steps() {
  const CycFdsAudio& a = g_cyc_cart.fds_audio;
  if (a.halt || a.env_disabled || a.master_speed == 0) return ~0u;
  u32 t = ~0u;
  if (!a.vol_off && a.vol_timer != 0 && a.vol_timer < t) t = a.vol_timer;
  if (!a.mod_off && a.mod_timer != 0 && a.mod_timer < t) t = a.mod_timer;
  return t;
}

void cyc_fds_sound_plan() {
  CycFdsSoundLag& l = g_fds_sound_lag;
  l.due = l.chip + envelope_steps();
  l.steady = l.chip;
}

// How many of the next steps are sure to leave `out` as it is, while no
// register is written and no envelope clocks: each takes its level from the
// wave entry the channel is at now, up to the wave's next carry and the
// modulator's next step (at most 2^31 - 1).
static u32 steady_steps(const CycFdsAudio& a) {
  const bool ref = refined();
  if (!(a.wave_write && ref)) {
    if (a.halt && !ref && a.wave_pos != 0) return 0;
    if (level(a) != a.out) return 0;
  }
  u32 r = 0x7FFFFFFFu;
  const i32 pitch = (i32)a.vol_freq + a.mod_out;
  if (wave_moves(a, pitch)) r = (65535u - a.wave_acc) / (u32)pitch + 1u;
  if (!a.mod_disabled && a.mod_freq != 0) {
    const u32 k = mod_steps(a);
    if (k < r) r = k;
  }
  return r;
}

void cyc_fds_sound_start() {
  CycFdsSoundLag& l = g_fds_sound_lag;
  l.drive = l.chip = 0;
  // The APU's next step takes the level after the drive's next step, unless
  // this cycle's drive step already ran (or its APU step is still to come).
  const u32 t = g_cyc_hw.tick;
  l.apu = (t == 0 || t > (g_cyc_region.pal ? 15u : 11u)) ? ~0u : 0;
  l.heard = g_cyc_cart.fds_audio.out;
  cyc_fds_sound_plan();
}

// The wave part of n steps at one pitch (no modulator step among them).
static void wave_run(CycFdsAudio& a, u32 n) {
  const i32 pitch = (i32)a.vol_freq + a.mod_out;
  if (!wave_moves(a, pitch)) {
    // The output is taken afresh each step from a wave that stays put.
    if (a.halt && !refined()) a.wave_pos = 0;
    output(a);
    return;
  }
  // The carries of k steps of the accumulator, at once.
  auto advance = [&](u32 k) {
    const u64 total = (u64)a.wave_acc + (u64)k * (u32)pitch;
    const u32 carries = (u32)(total >> 16);
    a.wave_acc = (u16)total;
    a.wave_pos = (u8)((a.wave_pos + carries) & 63);
    g_fds_wave_steps += carries;
  };
  // The last step's output is taken before its own advance.
  advance(n - 1);
  output(a);
  advance(1);
}

// n steps that clock no envelope: the timers count down at once, the
// stretches between the modulator's steps run in one go.
static void run_plain(u32 n) {
  CycFdsAudio& a = g_cyc_cart.fds_audio;
  if (n == 0) return;
  assert(n < envelope_steps());
  if (!a.halt && !a.env_disabled && a.master_speed != 0) {
    if (!a.vol_off) a.vol_timer -= n;
    if (!a.mod_off) a.mod_timer -= n;
  }
  while (n != 0) {
    u32 m = n;
    if (!a.mod_disabled && a.mod_freq != 0) {
      // The k-th step from here is the modulator's next.
      const u32 k = mod_steps(a);
      if (k - 1u < m) m = k - 1u;
      a.mod_acc = (u16)(a.mod_acc + m * a.mod_freq);
    }
    if (m != 0) {
      wave_run(a, m);
      n -= m;
    }
    if (n != 0) {
      step_after_envelopes(a);
      n -= 1;
    }
  }
}

// The channel up to the drive's step count; the last step in full when it
// is the one that clocks an envelope.
static void run_to_drive() {
  CycFdsSoundLag& l = g_fds_sound_lag;
  const u32 n = l.drive - l.chip;
  if (n == 0) return;
  if (l.drive == l.due) {
    run_plain(n - 1);
    cyc_fds_audio_cycle();
  } else {
    run_plain(n);
  }
  l.chip = l.drive;
  cyc_fds_sound_plan();
}

static inline void sync() {
  if (g_cyc_board_sound_lazy != CYC_SOUND_IN_STEP) cyc_fds_sound_catch_up();
}

void cyc_fds_sound_catch_up() {
  cyc_fds_drive_catch_up();  // its step count first
  // The APU's pending steps take their levels first, each after its own step.
  if (g_cyc_board_sound_lazy == CYC_SOUND_WITH_APU) cyc_apu_settle();
  run_to_drive();
}

void cyc_fds_sound_due() {
  assert(g_fds_sound_lag.drive == g_fds_sound_lag.due);
  cyc_fds_sound_catch_up();
}

bool cyc_fds_sound_apu_step() {
  cyc_fds_drive_catch_up();  // the drive's steps before the APU's
  CycFdsSoundLag& l = g_fds_sound_lag;
  CycFdsAudio& a = g_cyc_cart.fds_audio;
  l.apu += 1;
  // Up to `steady` the level is known; past it the channel runs up to the
  // APU's step (never the step that clocks an envelope: the drive runs that).
  if ((i32)(l.apu - l.steady) > 0) {
    assert((i32)(l.apu - l.chip) > 0 && (i32)(l.drive - l.apu) >= 0 && l.due - l.chip > l.apu - l.chip);
    run_plain(l.apu - l.chip);
    l.chip = l.apu;
    l.steady = l.chip + steady_steps(a);
  }
  // The hardware profile's level is filtered at every step.
  const bool moved = a.out != l.heard || g_fds_options.profile == 2;
  l.heard = a.out;
  return moved;
}

u32 cyc_fds_sound_quiet() {
  // The hardware profile's filter moves the level every step; a level not
  // yet heard is taken at the next.
  const CycFdsSoundLag& l = g_fds_sound_lag;
  if (g_fds_options.profile == 2 || g_cyc_cart.fds_audio.out != l.heard) return 0;
  const i32 q = (i32)(l.steady - l.apu);
  return q > 0 ? (u32)q : 0u;
}

void cyc_fds_sound_run_quiet(u32 n) {
  assert(n <= cyc_fds_sound_quiet());
  g_fds_sound_lag.apu += n;
}

// ---- snapshot ------------------------------------------------------------------------------

u32 cyc_fds_audio_snapshot(u8* b) {
  const CycFdsAudio& a = g_cyc_cart.fds_audio;
  std::memset(b, 0, CYC_FDS_AUDIO_SNAPSHOT);
  b[0] = a.vol_speed;
  b[1] = a.vol_gain;
  b[2] = a.vol_off;
  b[3] = a.vol_inc;
  std::memcpy(b + 4, &a.vol_freq, 2);
  std::memcpy(b + 6, &a.vol_timer, 4);
  b[10] = a.master_speed;
  b[11] = a.mod_speed;
  b[12] = a.mod_gain;
  b[13] = a.mod_off;
  b[14] = a.mod_inc;
  std::memcpy(b + 15, &a.mod_freq, 2);
  std::memcpy(b + 17, &a.mod_timer, 4);
  b[21] = a.master_speed;
  b[22] = (u8)a.mod_counter;
  b[23] = a.mod_disabled;
  b[24] = a.mod_pos;
  std::memcpy(b + 25, &a.mod_acc, 2);
  std::memcpy(b + 27, a.mod_table, 64);
  std::memcpy(b + 91, &a.mod_out, 4);
  b[95] = a.wave_write;
  b[96] = a.env_disabled;
  b[97] = a.halt;
  b[98] = a.master_vol;
  std::memcpy(b + 99, &a.wave_acc, 2);
  b[105] = a.wave_pos;
  b[106] = a.out;
  std::memcpy(b + 107, a.wave, 64);
  return CYC_FDS_AUDIO_SNAPSHOT;
}

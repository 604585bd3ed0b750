// Sunsoft, Namco, Jaleco, Tengen, Taito and Irem chip boards.
//
// Sections: shared helpers | FME-7 and 5B | Sunsoft-3 | Sunsoft-4 |
// Namco 163 / 175 / 340 | SS88006 | RAMBO-1 | Taito TC0190 / TC0690 |
// Taito X1-005 / X1-017 | Irem G-101 / H3001 | family entries.
#include "core/cart/cyc_board_chips.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "core/cart/cyc_board.h"
#include "core/cart/cyc_board_mmc.h"
#include "core/cart/cyc_expaudio.h"

double g_s5b_volume[32];

namespace {

CycCart& c = g_cyc_cart;

// Register mirroring codes 0 vertical, 1 horizontal, 2 lower, 3 upper as the
// cartridge's codes (0 horizontal, 1 vertical, 2 lower, 3 upper).
constexpr u8 k_vh_mirroring[4] = {1, 0, 2, 3};

u32 prg8_count() { return c.prg_banks / 2 ? c.prg_banks / 2 : 1; }
u32 last16() { return c.prg_banks >= 4 ? c.prg_banks / 4 - 1 : 0; }

void ram_enable(bool on) { c.ram_readable = c.ram_writable = on && c.ram_present; }

void ram_window_write(u16 a, u8 v) {
  if (a >= 0x6000 && a < 0x8000 && c.ram_present && c.ram_writable) c.ram[cyc_cart_ram_index(a)] = v;
}

bool ram_window_read(u16 a, u8* v) {
  if (a < 0x6000 || a >= 0x8000 || !c.ram_present || !c.ram_readable) return false;
  *v = c.ram[cyc_cart_ram_index(a)];
  return true;
}

u8 chr_rom_byte(u32 bank, u16 address) {
  if (!c.chr) return 0;
  u32 off = ((bank & cyc_board_chr_mask()) << 10) | (address & 0x3FFu);
  if (c.chr_is_ram && c.chr_size) off %= c.chr_size;
  return c.chr[off];
}

// --- FME-7 and 5B -------------------------------------------------------------------

void fme7_sync() {
  const CycFme7& f = c.fme7;
  for (u32 i = 0; i < 8; i++) cyc_board_chr1(i, f.regs[i]);
  cyc_board_prg8(0, f.regs[9] & 0x3F);
  cyc_board_prg8(1, f.regs[10] & 0x3F);
  cyc_board_prg8(2, f.regs[11] & 0x3F);
  cyc_board_prg8(3, prg8_count() - 1);
  c.mirroring = k_vh_mirroring[f.regs[12] & 3];
  c.prg_ram_bank = c.prg_ram_size ? ((f.regs[8] & 0x3Fu) * 8192u) % c.prg_ram_size : 0;
  ram_enable((f.regs[8] & 0xC0) == 0xC0);
}

void fme7_write(u16 a, u8 v) {
  CycFme7& f = c.fme7;
  switch (a & 0xE000) {
    case 0x8000:
      f.command = v & 15;
      break;
    case 0xA000:
      switch (f.command) {
        case 13:
          f.irq_control = v;
          c.irq_pending = 0;
          break;
        case 14: f.irq_counter = static_cast<u16>((f.irq_counter & 0xFF00) | v); break;
        case 15: f.irq_counter = static_cast<u16>((f.irq_counter & 0x00FF) | (v << 8)); break;
        default:
          f.regs[f.command] = v;
          fme7_sync();
          break;
      }
      break;
    case 0xC000:
      c.s5b.select = v;
      break;
    case 0xE000: {
      CycSunsoft5b& s = c.s5b;
      if (s.select > 15) break;
      s.regs[s.select] = v;
      if (s.select == 13) {
        s.env_attack = (v >> 2) & 1;
        s.env_level = s.env_attack ? 0 : 31;
        s.env_hold = 0;
        s.env_counter = 0;
      }
      break;
    }
    default:  // $6000-$7FFF
      ram_window_write(a, v);
      break;
  }
}

bool fme7_read(u16 a, u8* v) {
  if (a < 0x6000 || a >= 0x8000) return false;
  const u8 r8 = c.fme7.regs[8];
  if (!(r8 & 0x40)) {
    if (!c.prg) return false;
    const u32 off = ((r8 & 0x3Fu) * 8192u + (a & 0x1FFFu)) & (c.prg_banks * 4096u - 1);
    *v = c.prg[off];
    return true;
  }
  return ram_window_read(a, v);
}

void s5b_envelope_step() {
  CycSunsoft5b& s = c.s5b;
  const u32 period = s.regs[11] | (s.regs[12] << 8);
  if (++s.env_counter < (period ? period : 1)) return;
  s.env_counter = 0;
  if (s.env_hold) return;
  const bool at_end = s.env_attack ? s.env_level >= 31 : s.env_level == 0;
  if (!at_end) {
    s.env_level = static_cast<u8>(s.env_attack ? s.env_level + 1 : s.env_level - 1);
    return;
  }
  const u8 shape = s.regs[13];
  const bool cont = shape & 8, alt = shape & 2, hold = shape & 1;
  if (!cont) {
    s.env_level = 0;
    s.env_hold = 1;
  } else if (hold) {
    s.env_hold = 1;
    s.env_level = (s.env_attack != (alt ? 1 : 0)) ? 31 : 0;
  } else if (alt) {
    s.env_attack ^= 1;
  } else {
    s.env_level = s.env_attack ? 0 : 31;
  }
}

// The 5B's work once every 16 CPU cycles.
void s5b_tick() {
  CycSunsoft5b& s = c.s5b;
  for (u32 ch = 0; ch < 3; ch++) {
    const u32 period = s.regs[ch * 2] | ((s.regs[ch * 2 + 1] & 15u) << 8);
    if (++s.tone_counter[ch] >= (period ? period : 1)) {
      s.tone_counter[ch] = 0;
      s.tone_out ^= static_cast<u8>(1u << ch);
    }
  }
  s5b_envelope_step();
  s.noise_toggle ^= 1;
  if (s.noise_toggle) return;  // the noise runs at half the tone rate
  const u32 period = s.regs[6] & 31u;
  if (++s.noise_counter < (period ? period : 1)) return;
  s.noise_counter = 0;
  const u32 bit = (s.noise_shift ^ (s.noise_shift >> 3)) & 1;
  s.noise_shift = ((s.noise_shift >> 1) | (bit << 16)) & 0x1FFFF;
}

// True when the 5B's work ran (the level may change).
bool s5b_cycle() {
  CycSunsoft5b& s = c.s5b;
  if (++s.prescaler < 16) return false;
  s.prescaler = 0;
  s5b_tick();
  return true;
}

// Work units (of 16 cycles) up to and with the one where a counter that
// counts up from `count` and works at `period` (0 as 1) works first; 1 where
// it stands past the period.
inline u64 units_to_reach(u32 count, u32 period) {
  const u32 p = period ? period : 1;
  return count < p ? p - count : 1;
}

// How many of the next cycles surely leave the 5B's level as it is: the
// cycles before the first work unit in which a heard part may change (a
// tone flip where the tone is on, a noise bit 0 change where the noise is
// on, an envelope step where a channel follows it), judged by the registers
// alone since those hold until a write. ~0u when nothing heard can change.
u32 s5b_quiet() {
  const CycSunsoft5b& s = c.s5b;
  const u8 mixer = s.regs[7];
  u64 units = ~0ull;
  bool noise_heard = false, env_heard = false;
  for (u32 ch = 0; ch < 3; ch++) {
    const u8 amp = s.regs[8 + ch];
    if (!(amp & 0x1F)) continue;  // silent at a fixed level 0
    env_heard |= (amp & 0x10) != 0;
    noise_heard |= !((mixer >> (ch + 3)) & 1);
    if ((mixer >> ch) & 1) continue;  // tone off: the channel ignores its flips
    const u32 period = s.regs[ch * 2] | ((s.regs[ch * 2 + 1] & 15u) << 8);
    const u64 u = units_to_reach(s.tone_counter[ch], period);
    if (u < units) units = u;
  }
  if (env_heard && !s.env_hold) {
    const u64 u = units_to_reach(s.env_counter, s.regs[11] | (s.regs[12] << 8));
    if (u < units) units = u;
  }
  if (noise_heard) {
    // After k <= 16 shifts bit 0 holds what bit k holds now: the first shift
    // that changes it is the lowest bit above 0 unlike bit 0 (17 when none:
    // the feedback bit).
    const u32 x = s.noise_shift ^ ((s.noise_shift & 1) ? 0x1FFFFu : 0u);
    const u32 above = (x >> 1) & 0xFFFFu;
    const u64 shifts = above ? static_cast<u64>(__builtin_ctz(above)) + 1 : 17;
    // The noise counts on every other unit, the first when the toggle is set.
    const u32 period = s.regs[6] & 31u;
    const u64 counts = units_to_reach(s.noise_counter, period) + (shifts - 1) * (period ? period : 1);
    const u64 u = (s.noise_toggle ? 1 : 2) + 2 * (counts - 1);
    if (u < units) units = u;
  }
  if (units == ~0ull) return ~0u;
  // The first unit falls on the cycle where the prescaler reaches 16.
  const u64 first = s.prescaler < 16 ? 16u - s.prescaler : 1u;
  const u64 q = first + 16 * (units - 1) - 1;
  return q < 0xFFFFFFFFull ? static_cast<u32>(q) : 0xFFFFFFFFu;
}

void fme7_cycle() {
  CycFme7& f = c.fme7;
  if (f.irq_control & 0x80) {
    if (f.irq_counter == 0 && (f.irq_control & 1)) c.irq_pending = 1;
    f.irq_counter--;
  }
  if (!g_cyc_board_sound_lazy) s5b_cycle();
}

// n steps of a step that counts `div` up (a byte) and works when it reaches
// `period` (clearing it), at once.
template <typename Work>
inline void divided_run(u8& div, u32 period, u32 n, Work work) {
  while (n) {
    const u32 d = div;
    if (d + 1 >= period) {  // a step as the step itself takes it (a loaded state may be past the period)
      const u8 next = static_cast<u8>(d + 1);
      n--;
      if (next < period) {
        div = next;
      } else {
        div = 0;
        work();
      }
      continue;
    }
    const u32 quiet = period - 1 - d;  // steps that only count, up to period - 1
    if (n <= quiet) {
      div = static_cast<u8>(d + n);
      return;
    }
    div = static_cast<u8>(period - 1);
    n -= quiet;
  }
}

// --- Sunsoft-3 ------------------------------------------------------------------------

void sunsoft3_write(u16 a, u8 v) {
  switch (a & 0xF800) {
    case 0x8000: c.irq_pending = 0; break;
    case 0x8800: cyc_board_chr2(0, v); break;
    case 0x9800: cyc_board_chr2(1, v); break;
    case 0xA800: cyc_board_chr2(2, v); break;
    case 0xB800: cyc_board_chr2(3, v); break;
    case 0xC800:
      // High byte first, then low; `latch` is the toggle.
      if (c.latch == 0) {
        c.irq_counter16 = static_cast<u16>((c.irq_counter16 & 0x00FF) | (v << 8));
      } else {
        c.irq_counter16 = static_cast<u16>((c.irq_counter16 & 0xFF00) | v);
      }
      c.latch ^= 1;
      break;
    case 0xD800:
      c.irq_enabled = (v >> 4) & 1;
      c.latch = 0;
      break;
    case 0xE800: c.mirroring = k_vh_mirroring[v & 3]; break;
    case 0xF800: cyc_board_prg16_low(v); break;
    default:
      ram_window_write(a, v);
      break;
  }
}

void sunsoft3_cycle() {
  if (!c.irq_enabled) return;
  if (c.irq_counter16 == 0) {
    c.irq_enabled = 0;
    c.irq_pending = 1;
  }
  c.irq_counter16--;
}

// --- Sunsoft-4 ------------------------------------------------------------------------

void sunsoft4_sync() {
  for (u32 i = 0; i < 4; i++) cyc_board_chr2(i, c.bank_regs[i]);
  cyc_board_prg16_low(c.prg_reg & 15u);
  cyc_board_prg16_high(last16());
  c.mirroring = k_vh_mirroring[c.control & 3];
  ram_enable(c.prg_reg & 0x10);
}

void sunsoft4_write(u16 a, u8 v) {
  if (a < 0x8000) {
    ram_window_write(a, v);
    return;
  }
  switch (a & 0xF000) {
    case 0x8000: case 0x9000: case 0xA000: case 0xB000: c.bank_regs[(a >> 12) - 8] = v; break;
    case 0xC000: c.bank_regs[4] = v | 0x80; break;
    case 0xD000: c.bank_regs[5] = v | 0x80; break;
    case 0xE000: c.control = v; break;
    default: c.prg_reg = v; break;
  }
  sunsoft4_sync();
}

// --- Namco 163 / 175 / 340 ------------------------------------------------------------

bool is_163() { return c.mapper == 19; }
bool is_175() { return c.mapper == 210 && c.info.submapper == 1; }
bool is_340() { return c.mapper == 210 && c.info.submapper == 2; }

void namco_sync() {
  const CycNamco& n = c.namco;
  cyc_board_prg8(0, n.regs[12] & 0x3F);
  cyc_board_prg8(1, n.regs[13] & 0x3F);
  cyc_board_prg8(2, n.regs[14] & 0x3F);
  cyc_board_prg8(3, prg8_count() - 1);
  c.chr_ciram_mask = 0;
  for (u32 i = 0; i < 8; i++) {
    const u8 v = n.regs[i];
    // $E800 bits 6 and 7 keep nametable RAM out of the two pattern halves.
    const u8 e800 = n.regs[13];
    const bool ram_ok = is_163() && v >= 0xE0 && !((e800 >> (i < 4 ? 6 : 7)) & 1);
    if (ram_ok) {
      c.chr_ciram_mask = static_cast<u8>(c.chr_ciram_mask | (1u << i));
      c.chr_slots[i] = (v & 1u) * 0x400u;
      c.chr_writable[i] = 1;
    } else {
      cyc_board_chr1(i, v);
      c.chr_writable[i] = c.chr_is_ram;
    }
  }
  if (is_340()) {
    static constexpr u8 k_340[4] = {2, 1, 3, 0};
    c.mirroring = k_340[n.regs[12] >> 6];
  }
  if (is_175()) {
    ram_enable(n.c000 & 1);
  } else if (is_163()) {
    c.ram_readable = c.ram_present;
    c.ram_writable = c.ram_present;  // each write is checked against $F800
  }
}

void namco_sound_access(u8* value, bool write) {
  CycNamco& n = c.namco;
  const u32 addr = n.sound_addr & 0x7F;
  if (write) {
    c.internal_ram[addr] = *value;
  } else {
    *value = c.internal_ram[addr];
  }
  if (n.auto_inc && n.sound_addr < 0x7F) n.sound_addr++;
}

void namco_write(u16 a, u8 v) {
  CycNamco& n = c.namco;
  if (a < 0x6000) {
    if (!is_163()) return;
    if (a >= 0x4800 && a < 0x5000) {
      namco_sound_access(&v, true);
    } else if (a >= 0x5000 && a < 0x5800) {
      n.irq_counter = static_cast<u16>((n.irq_counter & 0xFF00) | v);
      c.irq_pending = 0;
    } else if (a >= 0x5800) {
      n.irq_counter = static_cast<u16>((n.irq_counter & 0x00FF) | (v << 8));
      c.irq_pending = 0;
    }
    return;
  }
  if (a < 0x8000) {
    if (!c.ram_present) return;
    if (is_163()) {
      if ((n.f800 & 0xF0) != 0x40 || ((n.f800 >> ((a >> 11) & 3)) & 1)) return;
    } else if (!c.ram_writable) {
      return;
    }
    c.ram[cyc_cart_ram_index(a)] = v;
    return;
  }
  const u32 r = (a >> 11) & 15;
  if (r < 8) {
    n.regs[r] = v;
  } else if (r < 12) {
    if (is_163()) {
      n.regs[r] = v;
    } else if (r == 8 && is_175()) {
      n.c000 = v;
    }
  } else if (r < 15) {
    n.regs[r] = v;
  } else if (is_163()) {
    n.sound_addr = v & 0x7F;
    n.auto_inc = (v >> 7) & 1;
    n.f800 = v;
  }
  namco_sync();
}

bool namco_read(u16 a, u8* v) {
  CycNamco& n = c.namco;
  if (a < 0x6000) {
    if (!is_163()) return false;
    if (a >= 0x4800 && a < 0x5000) {
      namco_sound_access(v, false);
      return true;
    }
    if (a >= 0x5000 && a < 0x5800) {
      *v = static_cast<u8>(n.irq_counter & 0xFF);
      return true;
    }
    if (a >= 0x5800) {
      *v = static_cast<u8>(n.irq_counter >> 8);
      return true;
    }
    return false;
  }
  return ram_window_read(a, v);
}

void namco_sound_step() {
  CycNamco& n = c.namco;
  u8* ram = c.internal_ram;
  const u32 ch = n.channel & 7;
  u8* r = ram + 0x40 + 8 * ch;
  const u32 freq = r[0] | (r[2] << 8) | ((r[4] & 3u) << 16);
  u32 phase = r[1] | (r[3] << 8) | (static_cast<u32>(r[5]) << 16);
  const u32 length = 256u - (r[4] & 0xFCu);
  phase = (phase + freq) % (length << 16);
  r[1] = static_cast<u8>(phase);
  r[3] = static_cast<u8>(phase >> 8);
  r[5] = static_cast<u8>(phase >> 16);
  // Nibble addresses cover the 128-byte sound RAM (256 nibbles).
  const u32 nibble = ((phase >> 16) + r[6]) & 0xFF;
  const u32 sample = (ram[nibble >> 1] >> ((nibble & 1) * 4)) & 15;
  n.output = static_cast<i16>((static_cast<i32>(sample) - 8) * (r[7] & 15));
  const u32 active = ((ram[0x7F] >> 4) & 7) + 1;
  n.channel = static_cast<u8>(ch <= 8 - active ? 7 : ch - 1);
}

// The Namco 163's sound runs: $E000 bit 6 clear (the 175 and 340 have none).
bool namco_sound_on() { return is_163() && !(c.namco.regs[12] & 0x40); }

// The sound's part of a cycle: a channel every 15 cycles unless $E000 bit 6
// stops it; true when a channel was run (the level may change).
bool namco_sound_cycle() {
  CycNamco& n = c.namco;
  if (!namco_sound_on()) return false;
  if (++n.sound_div < 15) return false;
  n.sound_div = 0;
  namco_sound_step();
  return true;
}

// How many of the next cycles surely leave the Namco 163's output as it is,
// told up to at least `most` cycles: its channel steps are run ahead on
// copies of the channel registers (a wave may read them, the phases
// included) until one gives another output. ~0u while the sound is off or
// the board's gain is 0.
u32 namco_sound_quiet(u32 most) {
  const CycNamco& n = c.namco;
  if (!namco_sound_on() || cyc_expaudio_n163_gain(c.info.submapper) == 0.0) return ~0u;
  const u8* ram = c.internal_ram;
  u8 regs[64];
  memcpy(regs, ram + 0x40, sizeof regs);
  const u32 active = ((regs[0x3F] >> 4) & 7) + 1;
  u32 ch = n.channel & 7;
  // The cycles before the next channel step.
  u32 q = n.sound_div < 15 ? 14u - n.sound_div : 0u;
  while (q < most) {
    u8* r = regs + 8 * ch;
    const u32 freq = r[0] | (r[2] << 8) | ((r[4] & 3u) << 16);
    u32 phase = r[1] | (r[3] << 8) | (static_cast<u32>(r[5]) << 16);
    phase = (phase + freq) % ((256u - (r[4] & 0xFCu)) << 16);
    r[1] = static_cast<u8>(phase);
    r[3] = static_cast<u8>(phase >> 8);
    r[5] = static_cast<u8>(phase >> 16);
    const u32 nibble = ((phase >> 16) + r[6]) & 0xFF;
    const u32 at = nibble >> 1;
    const u8 byte = at < 0x40 ? ram[at] : regs[at - 0x40];
    const i32 sample = (byte >> ((nibble & 1) * 4)) & 15;
    if ((sample - 8) * (r[7] & 15) != n.output) return q;
    ch = ch <= 8 - active ? 7 : ch - 1;
    q += 15;
  }
  return q;
}

void namco_cycle() {
  CycNamco& n = c.namco;
  if ((n.irq_counter & 0x8000) && (n.irq_counter & 0x7FFF) != 0x7FFF) {
    n.irq_counter++;
    if ((n.irq_counter & 0x7FFF) == 0x7FFF) c.irq_pending = 1;
  }
  if (!g_cyc_board_sound_lazy) namco_sound_cycle();
}

// --- Jaleco SS88006 -------------------------------------------------------------------

void ss88006_sync() {
  const CycSs88006& j = c.ss88006;
  cyc_board_prg8(0, j.prg[0]);
  cyc_board_prg8(1, j.prg[1]);
  cyc_board_prg8(2, j.prg[2]);
  cyc_board_prg8(3, prg8_count() - 1);
  for (u32 i = 0; i < 8; i++) cyc_board_chr1(i, j.chr[i]);
  c.ram_readable = (j.ram_ctrl & 1) && c.ram_present;
  c.ram_writable = (j.ram_ctrl & 3) == 3 && c.ram_present;
}

void nibble(u8* reg, bool high, u8 v) {
  *reg = high ? static_cast<u8>((*reg & 0x0F) | ((v & 15) << 4)) : static_cast<u8>((*reg & 0xF0) | (v & 15));
}

void ss88006_write(u16 a, u8 v) {
  if (a < 0x8000) {
    ram_window_write(a, v);
    return;
  }
  CycSs88006& j = c.ss88006;
  const u32 r = ((a >> 12) - 8) * 2 + ((a >> 1) & 1);
  const bool high = a & 1;
  if (r < 3) {
    nibble(&j.prg[r], high, v);
  } else if (r == 3) {
    if (!high) j.ram_ctrl = v;
  } else if (r < 12) {
    nibble(&j.chr[r - 4], high, v);
  } else if (r < 14) {
    j.reload[((r - 12) * 2 + (high ? 1 : 0)) & 3] = v & 15;
  } else if (r == 14) {
    if (!high) {
      j.counter = static_cast<u16>(j.reload[0] | (j.reload[1] << 4) | (j.reload[2] << 8) | (j.reload[3] << 12));
      c.irq_pending = 0;
    } else {
      c.irq_pending = 0;
      j.irq_ctrl = v & 15;
    }
  } else if (!high) {  // $F002
    j.mirroring = v & 3;
    c.mirroring = j.mirroring;
  }
  ss88006_sync();
}

void ss88006_cycle() {
  CycSs88006& j = c.ss88006;
  if (!(j.irq_ctrl & 1)) return;
  const u16 mask = (j.irq_ctrl & 8) ? 0x000F : (j.irq_ctrl & 4) ? 0x00FF : (j.irq_ctrl & 2) ? 0x0FFF : 0xFFFF;
  if ((j.counter & mask) == 0) c.irq_pending = 1;
  j.counter = static_cast<u16>((j.counter & ~mask) | ((j.counter - 1) & mask));
}

// --- Tengen RAMBO-1 -------------------------------------------------------------------

void rambo_slot(u32 slot, u8 bank) {
  cyc_board_chr1(slot, bank);
  c.rambo.a10[slot & 7] = (bank >> 7) & 1;
}

void rambo_sync() {
  const u8* R = c.rambo.regs;
  const u8 sel = c.bank_select;
  const u32 n = prg8_count();
  if (sel & 0x40) {
    cyc_board_prg8(0, R[15]);
    cyc_board_prg8(2, R[6]);
  } else {
    cyc_board_prg8(0, R[6]);
    cyc_board_prg8(2, R[15]);
  }
  cyc_board_prg8(1, R[7]);
  cyc_board_prg8(3, n - 1);
  const u32 lo = (sel & 0x80) ? 4 : 0;  // first half
  const u32 hi = lo ^ 4;
  if (sel & 0x20) {
    rambo_slot(lo + 0, R[0]);
    rambo_slot(lo + 1, R[8]);
    rambo_slot(lo + 2, R[1]);
    rambo_slot(lo + 3, R[9]);
  } else {
    rambo_slot(lo + 0, R[0] & 0xFE);
    rambo_slot(lo + 1, R[0] | 1);
    rambo_slot(lo + 2, R[1] & 0xFE);
    rambo_slot(lo + 3, R[1] | 1);
  }
  for (u32 i = 0; i < 4; i++) rambo_slot(hi + i, R[2 + i]);
}

void rambo_write(u16 a, u8 v) {
  if (a < 0x8000) {
    ram_window_write(a, v);
    return;
  }
  CycRambo& r = c.rambo;
  switch (a & 0xE001) {
    case 0x8000: c.bank_select = v; break;
    case 0x8001: r.regs[c.bank_select & 15] = v; break;
    case 0xA000:
      c.mirror_reg = v;
      if (c.mapper == 64) c.mirroring = (v & 1) ? 0 : 1;
      break;
    case 0xC000: c.irq_latch = v; break;
    case 0xC001:
      c.irq_reload = 1;
      r.cycle_mode = v & 1;
      r.prescaler = 0;
      return;
    case 0xE000:
      c.irq_enabled = 0;
      c.irq_pending = 0;
      r.irq_delay = 0;
      return;
    default:  // $E001
      c.irq_enabled = 1;
      return;
  }
  rambo_sync();
}

void rambo_clock(u8 delay) {
  CycRambo& r = c.rambo;
  if (c.irq_reload) {
    c.irq_reload = 0;
    c.irq_counter = c.irq_latch == 0 ? 0 : (c.irq_latch | 1);
  } else if (c.irq_counter == 0) {
    c.irq_counter = c.irq_latch;
  } else {
    c.irq_counter--;
  }
  if (c.irq_counter == 0 && c.irq_enabled && r.irq_delay == 0 && !c.irq_pending) r.irq_delay = delay;
}

void rambo_cycle() {
  CycRambo& r = c.rambo;
  if (r.irq_delay && --r.irq_delay == 0) c.irq_pending = 1;
  if (r.cycle_mode && ++r.prescaler >= 4) {
    r.prescaler = 0;
    rambo_clock(1);
  }
}

// The A12 low-time filter: a rise clocks only after 3 CPU cycles low.
bool a12_rise(u16 address) {
  const u8 a12 = (address >> 12) & 1;
  if (!a12) {
    if (c.a12_level) {
      c.a12_low_cycle = g_cyc_hw.cycles;
      c.a12_level = 0;
    }
    return false;
  }
  if (c.a12_level) return false;
  c.a12_level = 1;
  return g_cyc_hw.cycles - c.a12_low_cycle >= 3;
}

// --- Taito TC0190 / TC0690 ------------------------------------------------------------

void taito_tc_sync() {
  const u8* R = c.bank_regs;
  cyc_board_prg8(0, R[0] & 0x3F);
  cyc_board_prg8(1, R[1] & 0x3F);
  cyc_board_prg16_high(last16());
  cyc_board_chr2(0, R[2]);
  cyc_board_chr2(1, R[3]);
  for (u32 i = 0; i < 4; i++) cyc_board_chr1(4 + i, R[4 + i]);
}

void taito_tc_write(u16 a, u8 v) {
  if (a < 0x8000) {
    ram_window_write(a, v);
    return;
  }
  const u16 r = a & (c.mapper == 33 ? 0xA003 : 0xE003);
  switch (r) {
    case 0x8000:
      c.bank_regs[0] = v;
      if (c.mapper == 33) c.mirroring = (v & 0x40) ? 0 : 1;
      break;
    case 0x8001: c.bank_regs[1] = v; break;
    case 0x8002: c.bank_regs[2] = v; break;
    case 0x8003: c.bank_regs[3] = v; break;
    case 0xA000: case 0xA001: case 0xA002: case 0xA003: c.bank_regs[4 + (r & 3)] = v; break;
    case 0xC000: c.irq_latch = static_cast<u8>(~v); return;
    case 0xC001:
      c.irq_reload = 1;
      c.irq_counter = 0;
      return;
    case 0xC002: c.irq_enabled = 1; return;
    case 0xC003:
      c.irq_enabled = 0;
      c.irq_pending = 0;
      return;
    case 0xE000: c.mirroring = (v & 0x40) ? 0 : 1; return;
    default: return;
  }
  taito_tc_sync();
}

// Mapper 48: the MMC3 A12 counter starts `latch` at 22; the interrupt lands
// when it has counted down.
void tc0690_cycle() {
  if (c.latch && --c.latch == 0) c.irq_pending = 1;
}

// --- Taito X1-005 / X1-017 ------------------------------------------------------------

bool is_x1017() { return c.mapper == 82 || c.mapper == 552; }

u8 x1017_prg(u8 v) {
  if (c.mapper == 82) return (v >> 2) & 15;
  u8 r = 0;
  for (u32 i = 0; i < 6; i++) r = static_cast<u8>(r | (((v >> i) & 1) << (5 - i)));
  return r;
}

void x1_sync() {
  const u8* R = c.bank_regs;
  const u32 lo = (is_x1017() && (c.control & 2)) ? 4 : 0;  // CHR A12 inversion
  const u32 hi = lo ^ 4;
  cyc_board_chr1(lo + 0, R[0] & 0xFE);
  cyc_board_chr1(lo + 1, R[0] | 1);
  cyc_board_chr1(lo + 2, R[1] & 0xFE);
  cyc_board_chr1(lo + 3, R[1] | 1);
  for (u32 i = 0; i < 4; i++) cyc_board_chr1(hi + i, R[2 + i]);
  c.mirroring = (c.control & 1) ? 1 : 0;
  // PRG8 registers: R6 $8000, R7 $A000, `prg_reg` $C000.
  cyc_board_prg8(0, R[6]);
  cyc_board_prg8(1, R[7]);
  cyc_board_prg8(2, c.prg_reg);
  cyc_board_prg8(3, prg8_count() - 1);
}

void x1_register(u32 r, u8 v) {
  if (r < 6) {
    c.bank_regs[r] = v;
  } else if (r == 6) {
    c.control = v;
  } else if (!is_x1017()) {
    if (r == 7) return;
    if (r < 10) {
      c.ram_protect = v;
      return;
    }
    const u8 p = v & 0x3F;
    if (r < 12) c.bank_regs[6] = p;
    else if (r < 14) c.bank_regs[7] = p;
    else c.prg_reg = p;
  } else {
    if (r < 10) {
      c.wide_regs[r - 7] = v;
      return;
    }
    const u8 p = x1017_prg(v);
    if (r == 10) c.bank_regs[6] = p;
    else if (r == 11) c.bank_regs[7] = p;
    else if (r == 12) c.prg_reg = p;
    else return;
  }
  x1_sync();
}

// RAM at $6000-$7FFF by chip: X1-005 128 bytes at $7F00 (mirrored), X1-017
// 5 KB at $6000-$73FF in three windows. Null when the access is not enabled.
u8* x1_ram(u16 a) {
  if (!is_x1017()) {
    if (a < 0x7F00 || c.ram_protect != 0xA3) return nullptr;
    return &c.ram[a & 0x7F];
  }
  if (a >= 0x7400) return nullptr;
  const u32 w = a < 0x6800 ? 0 : a < 0x7000 ? 1 : 2;
  static constexpr u8 k_enable[3] = {0xCA, 0x69, 0x84};
  if (c.wide_regs[w] != k_enable[w]) return nullptr;
  return &c.ram[a - 0x6000];
}

void x1_write(u16 a, u8 v) {
  if (a < 0x6000 || a >= 0x8000) return;
  if (a >= 0x7EF0 && a <= 0x7EFF) {
    x1_register(a & 15, v);
    return;
  }
  if (u8* p = x1_ram(a)) *p = v;
}

bool x1_read(u16 a, u8* v) {
  if (a < 0x6000 || a >= 0x8000 || (a >= 0x7EF0 && a <= 0x7EFF)) return false;
  const u8* p = x1_ram(a);
  if (!p) return false;
  *v = *p;
  return true;
}

// --- Irem G-101 / H3001 ---------------------------------------------------------------
// PRG R0 in `prg_reg`, R1 in `aux_b`; CHR in `bank_regs`.

void irem_sync() {
  const u32 n = prg8_count();
  const bool swap = c.mapper == 32 ? (c.info.submapper != 1 && (c.control & 2)) : (c.control & 0x80);
  const u32 mask = c.mapper == 32 ? 31 : 0xFF;
  cyc_board_prg8(swap ? 2 : 0, c.prg_reg & mask);
  cyc_board_prg8(swap ? 0 : 2, n - 2);
  cyc_board_prg8(1, c.aux_b & mask);
  cyc_board_prg8(3, n - 1);
  for (u32 i = 0; i < 8; i++) cyc_board_chr1(i, c.bank_regs[i]);
  if (c.mapper == 32) c.mirroring = c.info.submapper == 1 ? 3 : ((c.control & 1) ? 0 : 1);
}

void g101_write(u16 a, u8 v) {
  if (a < 0x8000) {
    ram_window_write(a, v);
    return;
  }
  switch (a & 0xF000) {
    case 0x8000: c.prg_reg = v; break;
    case 0x9000: c.control = v; break;
    case 0xA000: c.aux_b = v; break;
    case 0xB000: c.bank_regs[a & 7] = v; break;
    default: return;
  }
  irem_sync();
}

void h3001_write(u16 a, u8 v) {
  if (a < 0x8000) {
    ram_window_write(a, v);
    return;
  }
  switch (a & 0xF000) {
    case 0x8000: c.prg_reg = v; break;
    case 0xA000: c.aux_b = v; break;
    case 0xB000: c.bank_regs[a & 7] = v; break;
    case 0x9000:
      switch (a & 7) {
        case 0: c.control = v; break;
        case 1: {
          c.mirror_reg = v;
          const u8 m = (v >> 6) & 3;
          c.mirroring = m == 0 ? 1 : m == 2 ? 0 : 2;
          return;
        }
        case 3:
          c.irq_enabled = (v >> 7) & 1;
          c.irq_pending = 0;
          return;
        case 4:
          c.irq_pending = 0;
          c.irq_counter16 = c.irq_reload16;
          return;
        case 5: c.irq_reload16 = static_cast<u16>((c.irq_reload16 & 0x00FF) | (v << 8)); return;
        case 6: c.irq_reload16 = static_cast<u16>((c.irq_reload16 & 0xFF00) | v); return;
        default: return;
      }
      break;
    default: return;
  }
  irem_sync();
}

void h3001_cycle() {
  if (!c.irq_enabled || c.irq_counter16 == 0) return;
  if (--c.irq_counter16 == 0) c.irq_pending = 1;
}

}  // namespace

// --- Family entries -------------------------------------------------------------------

void cyc_s5b_volume_build() {
  static bool built = false;
  if (built) return;
  g_s5b_volume[0] = g_s5b_volume[1] = 0.0;
  for (int k = 2; k < 32; k++) g_s5b_volume[k] = std::pow(10.0, (k - 31) * 1.5 / 20.0);
  built = true;
}

bool cyc_chips_handles(u16 mapper) {
  switch (mapper) {
    case 69: case 67: case 68: case 19: case 210: case 18: case 64: case 158: case 33: case 48:
    case 80: case 207: case 82: case 552: case 32: case 65:
      return true;
    default:
      return false;
  }
}

void cyc_chips_reset() {
  // No reset layout of its own: the header's mirroring stands until the
  // board's mirroring register is written.
  const u8 header_mirroring = c.mirroring;
  switch (c.mapper) {
    case 69: fme7_sync(); break;
    case 67: cyc_board_layout_last_fixed(); break;
    case 68: cyc_board_layout_last_fixed(); break;
    case 19: case 210:
      c.namco.channel = 7;
      namco_sync();
      break;
    case 18: ss88006_sync(); break;
    case 64: case 158: rambo_sync(); break;
    case 33: case 48: taito_tc_sync(); break;
    case 80: case 207: case 82: case 552: x1_sync(); break;
    case 65:
      c.aux_b = 1;
      irem_sync();
      break;
    default:  // 32
      irem_sync();
      break;
  }
  c.mirroring = header_mirroring;
  if (c.mapper == 32 && c.info.submapper == 1) c.mirroring = 3;
}

void cyc_chips_write(u16 a, u8 v) {
  switch (c.mapper) {
    case 69:
      if (a >= 0x6000) fme7_write(a, v);
      break;
    case 67:
      if (a >= 0x6000) sunsoft3_write(a, v);
      break;
    case 68:
      if (a >= 0x6000) sunsoft4_write(a, v);
      break;
    case 19: case 210: namco_write(a, v); break;
    case 18:
      if (a >= 0x6000) ss88006_write(a, v);
      break;
    case 64: case 158:
      if (a >= 0x6000) rambo_write(a, v);
      break;
    case 33: case 48:
      if (a >= 0x6000) taito_tc_write(a, v);
      break;
    case 80: case 207: case 82: case 552: x1_write(a, v); break;
    case 32:
      if (a >= 0x6000) g101_write(a, v);
      break;
    case 65:
      if (a >= 0x6000) h3001_write(a, v);
      break;
    default:
      break;
  }
}

bool cyc_chips_read(u16 a, u8* v) {
  switch (c.mapper) {
    case 69: return fme7_read(a, v);
    case 19: case 210: return namco_read(a, v);
    case 80: case 207: case 82: case 552: return x1_read(a, v);
    default: return ram_window_read(a, v);
  }
}

void cyc_chips_ppu_bus_watch(u16 address) {
  switch (c.mapper) {
    case 64: case 158:
      if (a12_rise(address) && !c.rambo.cycle_mode) rambo_clock(2);
      break;
    case 48:
      cyc_board_mmc3_a12(address);
      break;
    default:
      break;
  }
}

u32 cyc_chips_a12_clocks() {
  // In CPU-cycle mode the rises count nothing; with /IRQ off or already
  // low a clock changes nothing the CPU sees.
  if (c.rambo.cycle_mode || !c.irq_enabled || c.irq_pending) return ~0u;
  // A reload or an empty counter takes the latch (a reload with bit 0 set)
  // at the first clock; the counter then starts its delay at zero.
  if (c.irq_reload) return c.irq_latch == 0 ? 1u : 1u + (c.irq_latch | 1u);
  if (c.irq_counter == 0) return 1u + c.irq_latch;
  return c.irq_counter;
}

bool cyc_chips_cycle_idle() {
  switch (c.mapper) {
    case 19: {
      const u16 k = c.namco.irq_counter;
      return g_cyc_board_sound_lazy && !((k & 0x8000) && (k & 0x7FFF) != 0x7FFF);
    }
    case 69: return g_cyc_board_sound_lazy && !(c.fme7.irq_control & 0x80);
    case 18: return !(c.ss88006.irq_ctrl & 1);
    case 48: return c.latch == 0;
    case 64: case 158: return !c.rambo.cycle_mode && c.rambo.irq_delay == 0;
    case 65: return !c.irq_enabled || c.irq_counter16 == 0;
    case 67: return !c.irq_enabled;
    default: return false;
  }
}

void cyc_chips_sound_run(u32 n) {
  if (c.mapper == 69) {
    divided_run(c.s5b.prescaler, 16, n, s5b_tick);
  } else if (c.mapper == 19) {
    if (namco_sound_on()) divided_run(c.namco.sound_div, 15, n, namco_sound_step);
  }
}

u32 cyc_chips_sound_quiet(u32 most) {
  if (c.mapper == 69) return s5b_quiet();
  if (c.mapper == 19) return namco_sound_quiet(most);
  return 0;
}

bool cyc_chips_sound_cycle() {
  if (c.mapper == 69) return s5b_cycle();
  if (c.mapper == 19) return namco_sound_cycle();
  return false;
}

void cyc_chips_cpu_cycle() {
  switch (c.mapper) {
    case 69: fme7_cycle(); break;
    case 19: case 210: namco_cycle(); break;
    case 18: ss88006_cycle(); break;
    case 48: tc0690_cycle(); break;
    case 64: case 158: rambo_cycle(); break;
    case 65: h3001_cycle(); break;
    case 67: sunsoft3_cycle(); break;
    default: break;
  }
}

u16 cyc_chips_nametable_a10(u16 address) {
  const u32 q = (address >> 10) & 3;
  switch (c.mapper) {
    case 19: {
      const u8 v = c.namco.regs[8 + q];
      return (v >= 0xE0 && (v & 1)) ? 0x400 : 0;
    }
    case 158:
      return c.rambo.a10[q] ? 0x400 : 0;
    case 207:
      return (c.bank_regs[(address >> 11) & 1] & 0x80) ? 0x400 : 0;
    default:
      return 0;
  }
}

// The CHR bank a nametable page reads from: 19 with its register below 0xE0,
// 68 with control bit 4; false where CIRAM answers.
static bool nametable_chr_bank(u16 address, u32* bank) {
  const u32 q = (address >> 10) & 3;
  switch (c.mapper) {
    case 19: {
      const u8 v = c.namco.regs[8 + q];
      if (v >= 0xE0) return false;
      *bank = v;
      return true;
    }
    case 68: {
      if (!(c.control & 0x10)) return false;
      u32 page;
      switch (c.mirroring) {
        case 0: page = (address >> 11) & 1; break;
        case 1: page = (address >> 10) & 1; break;
        case 2: page = 0; break;
        default: page = 1; break;
      }
      *bank = c.bank_regs[4 + page];
      return true;
    }
    default:
      return false;
  }
}

bool cyc_chips_nametable_fetch(u16 address, bool rd, u8* value) {
  u32 bank;
  if (!nametable_chr_bank(address, &bank)) return false;
  if (rd) *value = chr_rom_byte(bank, address);
  return true;
}

bool cyc_chips_nametable_window(u16 address, const u8** window) {
  u32 bank;
  if (!nametable_chr_bank(address, &bank)) return false;
  assert(c.chr && (!c.chr_is_ram || c.chr_size % 1024 == 0));
  u32 off = (bank & cyc_board_chr_mask()) << 10;
  if (c.chr_is_ram && c.chr_size) off %= c.chr_size;
  *window = &c.chr[off];
  return true;
}

bool cyc_chips_state_ok(const CycCart* s) {
  switch (s->mapper) {
    case 19: case 210:
      return s->namco.channel <= 7 && s->namco.sound_addr <= 0x7F;
    case 69:
      return s->fme7.command <= 15 && s->s5b.env_level <= 31 && s->s5b.noise_shift <= 0x1FFFF;
    default:
      return true;
  }
}

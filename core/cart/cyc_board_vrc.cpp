// Konami VRC boards.
//
// Sections: shared VRC interrupt | VRC2/VRC4 | VRC1 | VRC3 | VRC6 banking,
// nametables and sound | VRC7 | family entries.
//
// CHR registers of VRC2/4/6/7 live in `wide_regs` (9 bits on VRC4), PRG
// registers in `bank_regs` R0-R2 (VRC6: `prg_reg` and `aux_b`).
#include "core/cart/cyc_board_vrc.h"

#include <cassert>
#include <cstring>

#include "core/cart/cyc_board.h"
#include "core/cart/cyc_vrc7.h"

namespace {

CycCart& c = g_cyc_cart;

// Mirroring codes of the VRC registers: 0 vertical, 1 horizontal, 2 and 3
// one-screen lower and upper.
constexpr u8 k_vrc_mirroring[4] = {1, 0, 2, 3};

u32 prg8_count() { return c.prg_banks / 2 ? c.prg_banks / 2 : 1; }

void ram_enable(bool on) {
  c.ram_readable = c.ram_writable = on && c.ram_present;
}

// --- Shared VRC interrupt ---------------------------------------------------------

void irq_write_control(u8 v) {
  c.irq_pending = 0;
  c.irq_control = v & 7;
  c.irq_enabled = (v >> 1) & 1;
  c.irq_prescaler = 341;
  if (v & 2) {
    c.irq_counter = c.irq_latch;
    c.stamp = g_cyc_hw.cycles + 1;
  }
}

void irq_acknowledge() {
  c.irq_pending = 0;
  c.irq_enabled = c.irq_control & 1;
}

// The prescaler steps 3 per CPU cycle against 341, one scanline per 113.67 cycles.
inline void irq_cycle() {
  if (!c.irq_enabled || g_cyc_hw.cycles == c.stamp) return;
  if (!(c.irq_control & 4)) {
    c.irq_prescaler = static_cast<i16>(c.irq_prescaler - 3);
    if (c.irq_prescaler > 0) return;
    c.irq_prescaler = static_cast<i16>(c.irq_prescaler + 341);
  }
  if (c.irq_counter == 0xFF) {
    c.irq_counter = c.irq_latch;
    c.irq_pending = 1;
  } else {
    c.irq_counter++;
  }
}

// --- VRC2 / VRC4 ------------------------------------------------------------------

bool is_vrc2() {
  return c.mapper == 22 || ((c.mapper == 23 || c.mapper == 25) && c.info.submapper == 3);
}

// Register index from the address lines this board wires to A0/A1.
u32 vrc24_register(u16 a) {
  u32 A, B;
  switch (c.mapper) {
    case 21: A = (a >> 1) & 3; B = (a >> 6) & 3; break;
    case 23: A = a & 3; B = (a >> 2) & 3; break;
    default:  // 22, 25
      A = ((a & 1) << 1) | ((a >> 1) & 1);
      B = ((a >> 3) & 1) | (((a >> 2) & 1) << 1);
      break;
  }
  if (c.mapper == 22) return A;
  switch (c.info.submapper) {
    case 1: case 3: return A;
    case 2: return B;
    default: return A | B;
  }
}

// VRC2 without PRG RAM keeps one bit at $6000-$6FFF; VRC4 with 2 KB of RAM
// leaves $7000-$7FFF undecoded.
bool vrc24_low_write(u16 a, u8 v) {
  if (is_vrc2() && !c.ram_present) {
    if (a < 0x7000) c.latch = v & 1;
    return true;
  }
  if (!is_vrc2() && c.prg_ram_size == 2048 && a >= 0x7000) return true;
  return false;
}

bool vrc24_low_read(u16 a, u8* v, bool* driven) {
  if (is_vrc2() && !c.ram_present) {
    *driven = a < 0x7000;
    if (*driven) *v = static_cast<u8>((*v & 0xFE) | c.latch);
    return true;
  }
  if (!is_vrc2() && c.prg_ram_size == 2048 && a >= 0x7000) {
    *driven = false;
    return true;
  }
  return false;
}

// --- VRC1 -------------------------------------------------------------------------

void vrc1_chr() {
  cyc_board_chr4_low(((c.control & 2) << 3) | c.aux_b);
  cyc_board_chr4_high(((c.control & 4) << 2) | c.aux_c);
}

void vrc1_write(u16 a, u8 v) {
  switch (a & 0xF000) {
    case 0x8000: cyc_board_prg8(0, v & 15); break;
    case 0xA000: cyc_board_prg8(1, v & 15); break;
    case 0xC000: cyc_board_prg8(2, v & 15); break;
    case 0x9000:
      c.mirroring = (v & 1) ? 0 : 1;
      c.control = v;
      break;
    case 0xE000: c.aux_b = v & 15; break;
    case 0xF000: c.aux_c = v & 15; break;
    default: return;
  }
  vrc1_chr();
}

// --- VRC3 -------------------------------------------------------------------------

void vrc3_write(u16 a, u8 v) {
  if (a < 0xC000) {
    const u32 shift = 4 * (((a >> 12) - 8) & 3);
    c.irq_reload16 = static_cast<u16>((c.irq_reload16 & ~(15u << shift)) | ((v & 15u) << shift));
    return;
  }
  switch (a & 0xF000) {
    case 0xC000:
      c.irq_enabled = (v >> 1) & 1;
      c.irq_pending = 0;
      c.irq_control = v & 7;
      if (v & 2) {
        c.stamp = g_cyc_hw.cycles + 1;
        c.irq_counter16 = c.irq_reload16;
      }
      break;
    case 0xD000:
      irq_acknowledge();
      break;
    case 0xF000:
      c.prg_reg = v & 7;
      cyc_board_prg16_low(c.prg_reg);
      break;
    default:
      break;
  }
}

void vrc3_cycle() {
  if (!c.irq_enabled || g_cyc_hw.cycles == c.stamp) return;
  const u16 mask = (c.irq_control & 4) ? 0xFF : 0xFFFF;
  if ((c.irq_counter16 & mask) == mask) {
    c.irq_pending = 1;
    c.irq_counter16 = static_cast<u16>((c.irq_counter16 & ~mask) | (c.irq_reload16 & mask));
  } else {
    c.irq_counter16 = static_cast<u16>((c.irq_counter16 & ~mask) | ((c.irq_counter16 + 1) & mask));
  }
}

// --- VRC6 -------------------------------------------------------------------------

// A 2 KB bank from one register: an even/odd pair with $B003 bit 5, else
// the same 1 KB bank twice.
void vrc6_chr2(u32 slot, u16 r) {
  if (c.control & 0x20) {
    cyc_board_chr1(slot, r & 0xFE);
    cyc_board_chr1(slot + 1, r | 1);
  } else {
    cyc_board_chr1(slot, r);
    cyc_board_chr1(slot + 1, r);
  }
}

void vrc6_sound_write(u32 ch, u32 r, u8 v) {
  CycVrc6Sound& s = c.vrc6;
  u8* regs = ch == 0 ? s.pulse1 : ch == 1 ? s.pulse2 : s.saw;
  regs[r] = v;
  if (r == 2 && !(v & 0x80)) {
    if (ch < 2) {
      s.pulse_step[ch] = 15;
    } else {
      s.saw_step = 0;
      s.saw_acc = 0;
    }
  }
}

inline u16 vrc6_period(const u8* regs, u32 shift) {
  return static_cast<u16>((((regs[2] & 15u) << 8) | regs[1]) >> shift);
}

// The frequency control's period shift: none, 4 or 8 bits.
inline u32 vrc6_shift(u8 freq_ctrl) { return (freq_ctrl & 4) ? 8 : (freq_ctrl & 2) ? 4 : 0; }

// The saw's step on a reload of its timer while it is enabled.
inline void vrc6_saw_step(CycVrc6Sound& s) {
  s.saw_step++;
  if (s.saw_step >= 14) {
    s.saw_step = 0;
    s.saw_acc = 0;
  } else if (!(s.saw_step & 1)) {
    s.saw_acc = static_cast<u8>(s.saw_acc + (s.saw[0] & 0x3F));
  }
}

// One cycle of the generators; true when an enabled one stepped (the level
// may change: a disabled one adds nothing whatever its step).
bool vrc6_sound_cycle() {
  CycVrc6Sound& s = c.vrc6;
  if (s.freq_ctrl & 1) return false;  // halt
  const u32 shift = vrc6_shift(s.freq_ctrl);
  const u8* pulses[2] = {s.pulse1, s.pulse2};
  bool moved = false;
  for (u32 i = 0; i < 2; i++) {
    if (s.timer[i] == 0) {
      s.timer[i] = vrc6_period(pulses[i], shift);
      if (pulses[i][2] & 0x80) {
        s.pulse_step[i] = (s.pulse_step[i] - 1) & 15;
        moved = true;
      }
    } else {
      s.timer[i]--;
    }
  }
  if (s.timer[2] == 0) {
    s.timer[2] = vrc6_period(s.saw, shift);
    if (s.saw[2] & 0x80) {
      moved = true;
      vrc6_saw_step(s);
    }
  } else {
    s.timer[2]--;
  }
  return moved;
}

// --- VRC7 -------------------------------------------------------------------------

// Registers that reach the synthesizer.
bool vrc7_fm_register(u8 r) {
  return r <= 0x07 || (r >= 0x0F && r <= 0x15) || (r >= 0x20 && r <= 0x25) || (r >= 0x30 && r <= 0x35);
}

// Resets the synthesizer as the board does at power-on; `pm_phase` is kept
// unless `power_on`.
void vrc7_fm_restart(bool power_on) {
  if (!g_vrc7_fm) return;
  const u32 pm = g_vrc7_fm->pm_phase;
  g_vrc7_fm->chip_type = 1;
  cyc_vrc7_fm_reset(g_vrc7_fm);
  cyc_vrc7_fm_load_tone_set(g_vrc7_fm, 1);
  g_vrc7_fm->mask = 0x3FC0;
  g_vrc7_fm->in_step = g_vrc7_fm->out_step;
  if (!power_on) g_vrc7_fm->pm_phase = pm;
}

// The sample clock: an accumulator grows by this each CPU cycle and makes a
// sample when it passes the threshold.
constexpr u64 k_vrc7_clock_inc = 39374995u, k_vrc7_clock_threshold = 1417500000u;

// One cycle of the sample clock; true when the synthesizer made a sample.
bool vrc7_cycle() {
  if (c.info.submapper == 1 || !g_vrc7_fm) return false;
  CycVrc7& v = c.vrc7;
  v.clock_acc += k_vrc7_clock_inc;
  if (v.clock_acc < k_vrc7_clock_threshold) return false;
  v.clock_acc -= k_vrc7_clock_threshold;
  if (c.control & 0x40) {
    g_vrc7_fm->am_phase = 0;
    g_vrc7_fm->am_level = 0;
  }
  const i16 s = cyc_vrc7_fm_calc();
  v.last_sample = ((c.control & 0x40) || (v.regs[0x0F] & 4)) ? 0 : s;
  return true;
}

// n steps of vrc6_sound_cycle at once: the registers hold through them.
void vrc6_sound_run(u32 n) {
  CycVrc6Sound& s = c.vrc6;
  if (s.freq_ctrl & 1) return;
  const u32 shift = vrc6_shift(s.freq_ctrl);
  const u8* pulses[2] = {s.pulse1, s.pulse2};
  for (u32 i = 0; i < 2; i++) {
    const u32 reloads = cyc_board_timer_run(&s.timer[i], vrc6_period(pulses[i], shift), n);
    if (pulses[i][2] & 0x80) s.pulse_step[i] = static_cast<u8>((s.pulse_step[i] - reloads) & 15);
  }
  u32 reloads = cyc_board_timer_run(&s.timer[2], vrc6_period(s.saw, shift), n);
  if (!(s.saw[2] & 0x80)) return;
  for (; reloads; reloads--) vrc6_saw_step(s);
}

// The steps up to and with the one that makes the next sample (the
// accumulator below its threshold).
u64 vrc7_steps_to_sample() {
  return (k_vrc7_clock_threshold - c.vrc7.clock_acc + k_vrc7_clock_inc - 1) / k_vrc7_clock_inc;
}

// n steps of vrc7_cycle at once: the synthesizer runs only on the steps
// where the clock accumulator passes its threshold.
void vrc7_run(u32 n) {
  if (c.info.submapper == 1 || !g_vrc7_fm) return;
  constexpr u64 inc = k_vrc7_clock_inc, threshold = k_vrc7_clock_threshold;
  u64& acc = c.vrc7.clock_acc;
  while (n) {
    if (acc >= threshold) {  // only a loaded state starts here
      vrc7_cycle();
      n--;
      continue;
    }
    const u64 k = vrc7_steps_to_sample();
    if (k > n) {
      acc += n * inc;
      return;
    }
    acc += (k - 1) * inc;
    n -= static_cast<u32>(k);
    vrc7_cycle();
  }
}

}  // namespace

// --- VRC2 / VRC4 entries ----------------------------------------------------------

void cyc_board_vrc24_sync() {
  const bool vrc2 = is_vrc2();
  const u32 n = prg8_count();
  const bool swap = !vrc2 && (c.control & 2);
  cyc_board_prg8(swap ? 2 : 0, c.bank_regs[0]);
  cyc_board_prg8(swap ? 0 : 2, n - 2);
  cyc_board_prg8(1, c.bank_regs[1]);
  cyc_board_prg8(3, n - 1);
  for (u32 i = 0; i < 8; i++) cyc_board_chr1(i, c.mapper == 22 ? c.wide_regs[i] >> 1 : c.wide_regs[i]);
  c.mirroring = k_vrc_mirroring[c.mirror_reg & (vrc2 ? 1 : 3)];
  ram_enable(vrc2 || (c.control & 1));
}

void cyc_board_vrc24_write(u16 a, u8 v) {
  const bool vrc2 = is_vrc2();
  const u32 r = vrc24_register(a);
  const u32 hi = a >> 12;
  switch (hi) {
    case 0x8: c.bank_regs[0] = v & 31; break;
    case 0xA: c.bank_regs[1] = v & 31; break;
    case 0x9:
      if (vrc2 || r == 0) {
        c.mirror_reg = v;
      } else if (r == 2) {
        c.control = v & 3;
      }
      break;
    case 0xB: case 0xC: case 0xD: case 0xE: {
      u16& w = c.wide_regs[((r >> 1) + (hi - 11) * 2) & 7];
      if (r & 1) {
        w = static_cast<u16>((w & 0x0F) | ((v & (vrc2 ? 15u : 31u)) << 4));
      } else {
        w = static_cast<u16>((w & 0x1F0) | (v & 15u));
      }
      break;
    }
    case 0xF:
      if (vrc2) break;
      switch (r) {
        case 0: c.irq_latch = static_cast<u8>((c.irq_latch & 0xF0) | (v & 15)); break;
        case 1: c.irq_latch = static_cast<u8>((c.irq_latch & 0x0F) | ((v & 15) << 4)); break;
        case 2: irq_write_control(v); break;
        default: irq_acknowledge(); break;
      }
      break;
    default:
      break;
  }
  cyc_board_vrc24_sync();
}

// --- VRC6 entries -----------------------------------------------------------------

void cyc_board_vrc6_sync() {
  cyc_board_prg16_low(c.prg_reg);
  cyc_board_prg8(2, c.aux_b);
  cyc_board_prg8(3, prg8_count() - 1);
  const u16* R = c.wide_regs;
  switch (c.control & 3) {
    case 0:
      for (u32 i = 0; i < 8; i++) cyc_board_chr1(i, R[i]);
      break;
    case 1:
      for (u32 i = 0; i < 4; i++) vrc6_chr2(i * 2, R[i]);
      break;
    default:
      for (u32 i = 0; i < 4; i++) cyc_board_chr1(i, R[i]);
      vrc6_chr2(4, R[4]);
      vrc6_chr2(6, R[5]);
      break;
  }
  ram_enable(c.control & 0x80);
}

void cyc_board_vrc6_write(u16 a, u8 v) {
  u32 r = a & 3;
  if (c.mapper == 26) r = ((r & 1) << 1) | (r >> 1);
  switch (a & 0xF000) {
    case 0x8000: c.prg_reg = v & 15; break;
    case 0xC000: c.aux_b = v & 31; break;
    case 0x9000: case 0xA000: case 0xB000: {
      const u32 ch = ((a >> 12) - 9) & 3;
      if (r < 3) {
        vrc6_sound_write(ch, r, v);
        return;
      }
      if (ch == 0) {
        c.vrc6.freq_ctrl = v & 7;
        return;
      }
      if (ch == 1) return;
      c.control = v;  // $B003
      break;
    }
    case 0xD000: case 0xE000:
      c.wide_regs[(r + 4 * ((a >> 12) - 13)) & 7] = v;
      break;
    case 0xF000:
      switch (r) {
        case 0: c.irq_latch = v; break;
        case 1: irq_write_control(v); break;
        case 2: irq_acknowledge(); break;
        default: break;
      }
      return;
    default:
      return;
  }
  cyc_board_vrc6_sync();
}

u32 cyc_board_vrc6_chr_addr(u32 q) {
  q &= 3;
  const u32 m = c.control & 7;
  u32 index;
  switch (m) {
    case 0: case 6: case 7: index = 6 + (q >> 1); break;
    case 1: case 5: index = q + 4; break;
    default: index = 6 + (q & 1); break;
  }
  u32 bank = c.wide_regs[index & 7];
  if ((c.control & 0x20) && ((m & 3) == 0 || (m & 3) == 3)) {
    const u32 u = ((((m & 3) == 3) ? 1u : 0u) ^ (c.control >> 2)) & 3;
    const u32 base = c.wide_regs[6 + ((u & 1) ? (q & 1) : (q >> 1))] & ~1u;
    u32 bit;
    switch (u) {
      case 0: bit = q & 1; break;
      case 1: bit = q >> 1; break;
      case 2: bit = 0; break;
      default: bit = 1; break;
    }
    bank = base | bit;
  }
  return bank;
}

// --- VRC7 entries -----------------------------------------------------------------

void cyc_board_vrc7_init(bool recreate) {
  if (c.mapper != 85) {
    g_vrc7_fm = nullptr;  // only the VRC7 board has a synthesizer
    return;
  }
  const bool power_on = recreate || !g_vrc7_fm;
  if (power_on) g_vrc7_fm = cyc_vrc7_fm_new();
  vrc7_fm_restart(power_on);
  std::memset(c.vrc7.regs, 0, sizeof(c.vrc7.regs));
  c.vrc7.addr = 0;
  c.vrc7.last_sample = 0;
  c.bank_regs[0] = 1;
  c.bank_regs[1] = 2;
  c.irq_prescaler = 341;
  cyc_board_vrc7_sync();
}

void cyc_board_vrc7_sync() {
  cyc_board_prg8(0, c.bank_regs[0]);
  cyc_board_prg8(1, c.bank_regs[1]);
  cyc_board_prg8(2, c.bank_regs[2]);
  cyc_board_prg8(3, prg8_count() - 1);
  for (u32 i = 0; i < 8; i++) cyc_board_chr1(i, c.wide_regs[i]);
  ram_enable(c.control & 0x80);
  c.mirroring = k_vrc_mirroring[c.control & 3];
}

void cyc_board_vrc7_write(u16 a, u8 v) {
  u32 second;
  switch (c.info.submapper) {
    case 1: second = (a >> 3) & 1; break;
    case 2: second = (a >> 4) & 1; break;
    default: second = ((a >> 3) | (a >> 4)) & 1; break;
  }
  const u32 r = second | (((a >> 5) & 1) << 1);
  const u32 hi = a >> 12;
  if (hi == 0x9 && (a & 0x20)) {
    // FM data port.
    if (c.control & 0x40) return;
    const u8 reg = c.vrc7.addr;
    if (reg >= 0x40) return;  // the register copy has 64 entries
    c.vrc7.regs[reg] = v;
    if (g_vrc7_fm && vrc7_fm_register(reg)) cyc_vrc7_fm_write_reg(g_vrc7_fm, reg, v);
    return;
  }
  if (r > 1) return;
  switch (hi) {
    case 0x8: c.bank_regs[r] = v & 63; break;
    case 0x9:
      if (r == 0) {
        c.bank_regs[2] = v & 63;
      } else {
        c.vrc7.addr = v;
        return;
      }
      break;
    case 0xA: case 0xB: case 0xC: case 0xD:
      c.wide_regs[(r + 2 * (hi - 10)) & 7] = v;
      break;
    case 0xE:
      if (r == 0) {
        const bool rising = (v & 0x40) && !(c.control & 0x40);
        c.control = v;
        if (rising && g_vrc7_fm) {
          vrc7_fm_restart(false);
          std::memset(c.vrc7.regs, 0, sizeof(c.vrc7.regs));
        }
      } else {
        c.irq_latch = v;
        return;
      }
      break;
    case 0xF:
      if (r == 0) {
        irq_write_control(v);
      } else {
        irq_acknowledge();
      }
      return;
    default:
      return;
  }
  cyc_board_vrc7_sync();
}

void cyc_board_vrc7_state_loaded() {
  if (c.mapper != 85) return;
  if (!g_vrc7_fm) g_vrc7_fm = cyc_vrc7_fm_new();
  // The restart clears the FM fields of the record: keep them across it.
  CycVrc7 saved;
  std::memcpy(&saved, &c.vrc7, sizeof(saved));
  vrc7_fm_restart(false);
  std::memcpy(&c.vrc7, &saved, sizeof(saved));
  for (u8 r = 0; r < 0x40; r++)
    if (vrc7_fm_register(r)) cyc_vrc7_fm_write_reg(g_vrc7_fm, r, c.vrc7.regs[r]);
}

// --- Family entries ---------------------------------------------------------------

bool cyc_vrc_handles(u16 mapper) {
  switch (mapper) {
    case 21: case 22: case 23: case 24: case 25: case 26: case 73: case 75: case 85:
      return true;
    default:
      return false;
  }
}

void cyc_vrc_reset() {
  switch (c.mapper) {
    case 75:
      cyc_board_layout_linear();
      cyc_board_prg8(3, prg8_count() - 1);
      cyc_board_chr4_high(0);
      c.mirroring = 1;
      break;
    case 73:
      cyc_board_layout_last_fixed();
      break;
    case 24: case 26:
      c.vrc6.pulse_step[0] = c.vrc6.pulse_step[1] = 15;
      c.irq_prescaler = 341;
      c.control = 0x20;
      cyc_board_vrc6_sync();
      break;
    case 85:
      cyc_board_vrc7_sync();  // the framework ran cyc_board_vrc7_init
      break;
    default:  // VRC2 / VRC4
      c.bank_regs[1] = 1;
      c.irq_prescaler = 341;
      cyc_board_vrc24_sync();
      break;
  }
}

void cyc_vrc_write(u16 a, u8 v) {
  if (a < 0x6000) return;
  if (a < 0x8000) {
    const u16 m = c.mapper;
    if ((m == 21 || m == 22 || m == 23 || m == 25) && vrc24_low_write(a, v)) return;
    if (c.ram_present && c.ram_writable) c.ram[cyc_cart_ram_index(a)] = v;
    return;
  }
  switch (c.mapper) {
    case 75: vrc1_write(a, v); break;
    case 73: vrc3_write(a, v); break;
    case 24: case 26: cyc_board_vrc6_write(a, v); break;
    case 85: cyc_board_vrc7_write(a, v); break;
    default: cyc_board_vrc24_write(a, v); break;
  }
}

bool cyc_vrc_read(u16 a, u8* v) {
  if (a < 0x6000 || a >= 0x8000) return false;
  const u16 m = c.mapper;
  bool driven = false;
  if ((m == 21 || m == 22 || m == 23 || m == 25) && vrc24_low_read(a, v, &driven)) return driven;
  if (c.ram_present && c.ram_readable) {
    *v = c.ram[cyc_cart_ram_index(a)];
    return true;
  }
  return false;
}

bool cyc_vrc_cycle_idle() {
  switch (c.mapper) {
    case 24: case 26: case 85: return !c.irq_enabled && g_cyc_board_sound_lazy;
    default: return !c.irq_enabled;
  }
}

void cyc_vrc_sound_run(u32 n) {
  if (c.mapper == 85) vrc7_run(n);
  else vrc6_sound_run(n);
}

bool cyc_vrc_sound_cycle() { return c.mapper == 85 ? vrc7_cycle() : vrc6_sound_cycle(); }

u32 cyc_vrc_sound_quiet() {
  if (c.mapper == 85) {
    // VRC7: the level changes only with a sample (none without a synthesizer).
    if (c.info.submapper == 1 || !g_vrc7_fm) return 0xFFFFFFFFu;
    if (c.vrc7.clock_acc >= k_vrc7_clock_threshold) return 0;
    return static_cast<u32>(vrc7_steps_to_sample() - 1);
  }
  const CycVrc6Sound& s = c.vrc6;
  if (s.freq_ctrl & 1) return 0xFFFFFFFFu;
  // An enabled generator moves on the step where its timer stands at 0.
  u32 q = 0xFFFFFFFFu;
  if ((s.pulse1[2] & 0x80) && s.timer[0] < q) q = s.timer[0];
  if ((s.pulse2[2] & 0x80) && s.timer[1] < q) q = s.timer[1];
  if ((s.saw[2] & 0x80) && s.timer[2] < q) q = s.timer[2];
  return q;
}

void cyc_vrc_cpu_cycle() {
  switch (c.mapper) {
    case 73: vrc3_cycle(); break;
    case 24: case 26:
      irq_cycle();
      if (!g_cyc_board_sound_lazy) vrc6_sound_cycle();
      break;
    case 85:
      irq_cycle();
      if (!g_cyc_board_sound_lazy) vrc7_cycle();
      break;
    case 21: case 23: case 25: irq_cycle(); break;
    default: break;
  }
}

u16 cyc_vrc_nametable_a10(u16 address) {
  return (cyc_board_vrc6_chr_addr((address >> 10) & 3) & 1) ? 0x400 : 0;
}

// The CHR offset a VRC6 nametable read from CHR ($B003 bit 4) takes.
static u32 vrc6_nametable_offset(u16 address) {
  const u32 banks = c.chr_banks ? c.chr_banks : 1;
  u32 off = (cyc_board_vrc6_chr_addr((address >> 10) & 3) % banks) * 1024u + (address & 0x3FFu);
  if (c.chr_is_ram && c.chr_size) off %= c.chr_size;
  return off;
}

bool cyc_vrc_nametable_fetch(u16 address, bool rd, u8* value) {
  if (!(c.control & 0x10)) return false;
  if (!rd || !c.chr) return true;
  *value = c.chr[vrc6_nametable_offset(address)];
  return true;
}

bool cyc_vrc_nametable_window(u16 address, const u8** window) {
  if (!(c.control & 0x10)) return false;
  assert(c.chr && (!c.chr_is_ram || c.chr_size % 1024 == 0));
  *window = &c.chr[vrc6_nametable_offset(address & 0xFC00)];
  return true;
}

bool cyc_vrc_state_ok(const CycCart* s) {
  // The VRC fields are masked where they are used; the prescaler and the
  // address latch are bounded by their use. Nothing indexes past a buffer.
  (void)s;
  return true;
}

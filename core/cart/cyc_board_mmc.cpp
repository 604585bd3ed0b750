// MMC boards: MMC1, MMC2/MMC4 and the MMC3 family.
//
// Sections: MMC1 | MMC2/MMC4 | MMC3 family | family entries.
#include "core/cart/cyc_board_mmc.h"

#include <cstdio>
#include <cstdlib>

#include "core/cart/cyc_board.h"
#include "core/cart/cyc_board_mmc5.h"
#include "core/cyc_event.h"
#include "core/cyc_ppu.h"

// --- MMC1 ----------------------------------------------------------------------------

static bool mmc1a_behaviour() {
  return g_cyc_cart.mapper == 155 || g_cyc_cart.info.submapper == 3;
}

namespace {

// What a CHR bank register gives the CPU side: the PRG outer bank, the PRG
// RAM bank, the RAM disable of the small boards.
struct Mmc1Outer {
  u32 prg;
  u32 ram_bank;
  bool ram_off;
  bool operator==(const Mmc1Outer& o) const { return prg == o.prg && ram_bank == o.ram_bank && ram_off == o.ram_off; }
};

Mmc1Outer mmc1_outer(u8 r) {
  const CycCart& c = g_cyc_cart;
  Mmc1Outer out{c.prg_banks > 64 ? (r & 0x10u) : 0u, 0, false};
  if (c.chr_banks > 8 && c.prg_ram_size >= 16384) out.ram_bank = (r >> 4) & 1;
  else if (c.prg_ram_size == 32768) out.ram_bank = (r >> 2) & 3;
  else if (c.prg_ram_size == 16384) out.ram_bank = (r >> 3) & 1;
  const bool small = c.chr_banks <= 8 && c.prg_banks <= 64 && c.prg_ram_size == 8192;
  out.ram_off = small && (r & 0x10);
  return out;
}

}  // namespace

void cyc_board_mmc1_sync() {
  CycCart& c = g_cyc_cart;
  if (c.info.submapper == 7) {
    c.mirroring = c.info.vertical;
  } else {
    static const u8 k_mirroring[4] = {2, 3, 1, 0};
    c.mirroring = k_mirroring[c.control & 3];
  }

  // In 4 KB CHR mode the outer bits follow the pattern half being fetched.
  const u8 r = ((c.control & 0x10) && c.a12_level) ? c.aux_c : c.aux_b;
  const Mmc1Outer out = mmc1_outer(r);
  const u32 o = out.prg;
  const u32 p = c.prg_reg & 15u;
  const bool alt = mmc1a_behaviour() && (c.prg_reg & 0x10);

  if (c.info.submapper == 5) {
    for (u32 i = 0; i < 8; i++) cyc_board_prg4(i, i);
  } else {
    switch ((c.control >> 2) & 3) {
      case 0: case 1:
        cyc_board_prg32((p | o) >> 1);
        break;
      case 2:
        cyc_board_prg16_low((alt ? (c.prg_reg & 8u) : 0u) | o);
        cyc_board_prg16_high(p | o);
        break;
      default:
        cyc_board_prg16_low(p | o);
        cyc_board_prg16_high((alt ? ((c.prg_reg & 8u) | 7u) : 15u) | o);
        break;
    }
  }

  if (c.control & 0x10) {
    cyc_board_chr4_low(c.aux_b);
    cyc_board_chr4_high(c.aux_c);
  } else {
    cyc_board_chr8(c.aux_b >> 1);
  }

  c.prg_ram_bank = 8192 * out.ram_bank;
  const bool disabled = (!mmc1a_behaviour() && (c.prg_reg & 0x10)) || out.ram_off;
  c.ram_readable = c.ram_writable = !disabled;
}

static void mmc1_reset() {
  CycCart& c = g_cyc_cart;
  c.control = 0x0C;
  cyc_board_mmc1_sync();
}

static void mmc1_write(u16 address, u8 v) {
  CycCart& c = g_cyc_cart;
  const u64 now = g_cyc_hw.cycles;
  // The second write of a read-modify-write instruction lands one cycle later
  // and is not seen by the serial port.
  if (now == c.stamp + 1) return;
  c.stamp = now;
  if (v & 0x80) {
    c.control |= 0x0C;
    c.shift = c.shift_count = 0;
    cyc_board_mmc1_sync();
    return;
  }
  c.shift = (u8)((c.shift >> 1) | ((v & 1) << 4));
  if (++c.shift_count < 5) return;
  const u8 value = c.shift;
  switch ((address >> 13) & 3) {
    case 0: c.control = value; break;
    case 1: c.aux_b = value; break;
    case 2: c.aux_c = value; break;
    default: c.prg_reg = value; break;
  }
  c.shift = c.shift_count = 0;
  cyc_board_mmc1_sync();
}

static void mmc1_watch(u16 address) {
  CycCart& c = g_cyc_cart;
  const u8 a12 = (address >> 12) & 1;
  if (a12 == c.a12_level) return;
  c.a12_level = a12;
  cyc_board_mmc1_sync();
}

// --- MMC2 / MMC4 -------------------------------------------------------------------

void cyc_board_mmc2_sync() {
  CycCart& c = g_cyc_cart;
  cyc_board_chr4_low(c.bank_regs[c.aux_b & 1]);
  cyc_board_chr4_high(c.bank_regs[2 + (c.aux_c & 1)]);
}

static void mmc2_reset() {
  CycCart& c = g_cyc_cart;
  if (c.mapper == 9) {
    const u32 n8 = c.prg_banks / 2;
    cyc_board_prg8(0, 0);
    cyc_board_prg8(1, n8 - 3);
    cyc_board_prg8(2, n8 - 2);
    cyc_board_prg8(3, n8 - 1);
  } else {
    cyc_board_layout_last_fixed();
  }
  c.aux_b = c.aux_c = 1;
  cyc_board_mmc2_sync();
}

static void mmc2_write(u16 address, u8 v) {
  CycCart& c = g_cyc_cart;
  switch (address >> 12) {
    case 0xA:
      c.prg_reg = v & 15;
      if (c.mapper == 9) cyc_board_prg8(0, c.prg_reg);
      else cyc_board_prg16_low(c.prg_reg);
      break;
    case 0xB: case 0xC: case 0xD: case 0xE:
      c.bank_regs[(address >> 12) - 0xB] = v & 31;
      cyc_board_mmc2_sync();
      break;
    case 0xF:
      c.mirroring = (v & 1) ? 0 : 1;
      break;
    default:
      break;
  }
}

// The PPU's read strobe changed: on its end a pending MMC2/MMC4 latch update
// lands (the tripping fetch still used the old bank).
void cyc_board_mmc2_latch_chip(bool rd) {
  CycCart& c = g_cyc_cart;
  if (rd || !c.chr_latch_pending) return;
  c.chr_latch_pending = 0;
  const u16 a = c.last_ppu_addr;
  const u16 group = a & 0xFFF8;
  u8 b = c.aux_b, cc = c.aux_c;
  if (c.mapper == 9) {
    if (a == 0x0FD8) b = 0;
    else if (a == 0x0FE8) b = 1;
  } else {
    if (group == 0x0FD8) b = 0;
    else if (group == 0x0FE8) b = 1;
  }
  if (group == 0x1FD8) cc = 0;
  else if (group == 0x1FE8) cc = 1;
  if (b == c.aux_b && cc == c.aux_c) return;
  c.aux_b = b;
  c.aux_c = cc;
  cyc_board_mmc2_sync();
}

// Whether any of n bytes is a latch tile ($FD or $FE).
static bool mmc2_has_latch_tile(const u8* b, u32 n) {
  u32 hit = 0;
  for (u32 i = 0; i < n; i++) hit |= (u8)(b[i] - 0xFD) < 2;
  return hit != 0;
}

// Whether a nametable row (both horizontal pages of v's vertical half at
// v's coarse Y) holds a latch tile.
static bool mmc2_row_trips(u32 v) {
  const CycPpu& p = g_cyc_ppu;
  const u32 half = v & 0x800, row = v & 0x3E0;
  for (u32 h = 0; h < 2; h++) {
    const u16 a = (u16)(0x2000 | half | h << 10);
    if (mmc2_has_latch_tile(&p.ciram[cyc_cart_nametable_page(a) | row], 32)) return true;
  }
  return false;
}

// Conservative: a run may fetch tile $FD/$FE only where those bytes appear
// in the rows it reads or anywhere in OAM (evaluation can copy any byte
// into a tile slot); 8x16 sprites fetch tile $FE/$FF for empty slots.
u32 cyc_board_mmc2_steady_dots(u32 max, bool* fetching) {
  const CycPpu& p = g_cyc_ppu;
  *fetching = false;
  if (g_cyc_cart.chr_latch_pending) return 0;
  if (!(p.show_bg | p.show_spr) || !cyc_ppu_render_line()) return max;  // no pattern fetches
  // Start on a tile's first dot, so that every tile the run reads it also
  // fetches from the rows below (a tile already fetched may come from
  // elsewhere, e.g. after rendering came back mid-line); end on a tile's
  // high-plane read: dots 8..256 or 328/336 (not inside the sprite fetches,
  // which skip their reads while sprites are off).
  const u32 d = p.dot;
  if (p.scanline == cyc_ppu_pre_line() || (d & 7) != 1 || d >= 336) return 0;
  u32 e = d + max < 336 ? d + max : 336;
  e = (e > 256 && e < 328) ? 256 : (e & ~7u);
  if (e <= d) return 0;
  if (d < 256 && mmc2_row_trips(p.v)) return 0;
  if (e > 256) {
    // The next line's first tiles: v after the Y increment of dot 256 (the
    // PPU's own step, undone; no $2006 copy is pending in a steady state).
    u32 v = p.v;
    if (d < 256) {
      CycPpu& w = g_cyc_ppu;
      const u16 now = w.v;
      cyc_ppu_increment_y();
      v = w.v;
      w.v = now;
    }
    const bool sprites = d >= 320 ||
        (!p.sprite16 && !mmc2_has_latch_tile(p.oam, sizeof p.oam) && !mmc2_has_latch_tile(p.oam2, sizeof p.oam2));
    if (!sprites || mmc2_row_trips(v)) e = 256;
  }
  if (e <= d) return 0;
  *fetching = true;
  return e - d;
}

void cyc_board_mmc2_steady_end() {
  CycCart& c = g_cyc_cart;
  c.chr_latch_pending = 1;
  c.last_ppu_addr = g_cyc_ppu.par_chr & 0x1FFF;
}

// --- MMC3 family --------------------------------------------------------------------

static bool mmc3_has_counter(u16 m) { return m == 4 || m == 118 || m == 119; }

void cyc_board_mmc3_sync() {
  CycCart& c = g_cyc_cart;
  const u16 m = c.mapper;
  const u8* r = c.bank_regs;
  const u32 n8 = c.prg_banks / 2;

  if (m == 206 && c.info.submapper == 1) {
    for (u32 i = 0; i < 8; i++) cyc_board_prg4(i, i);
  } else {
    const bool swap = (c.bank_select & 0x40) != 0;
    cyc_board_prg8(0, swap ? n8 - 2 : r[6]);
    cyc_board_prg8(1, r[7]);
    cyc_board_prg8(2, swap ? r[6] : n8 - 2);
    cyc_board_prg8(3, n8 - 1);
  }

  // Bank values of the 1 KB pattern slots before inversion.
  u32 v[8] = {r[0] & 0xFEu, r[0] | 1u, r[1] & 0xFEu, r[1] | 1u, r[2], r[3], r[4], r[5]};
  if (m == 88 || m == 154) {
    for (u32 i = 0; i < 4; i++) v[i] &= 0x3F;
    for (u32 i = 4; i < 8; i++) v[i] = (v[i] & 0x3F) | 0x40;
  }
  const u32 flip = (c.bank_select & 0x80) ? 4 : 0;
  for (u32 i = 0; i < 8; i++) {
    const u32 bank = v[i ^ flip];
    if (m == 119) {
      if (bank & 0x40) {
        const u32 size = c.chr_ram_size ? c.chr_ram_size : 1024;
        c.chr_slots[i] = c.chr_ram_offset + ((bank & 7) * 1024) % size;
        c.chr_writable[i] = 1;
      } else {
        cyc_board_chr1(i, bank & 0x3F);
        c.chr_writable[i] = 0;
      }
    } else {
      cyc_board_chr1(i, bank);
      c.chr_writable[i] = c.chr_is_ram;
    }
  }
}

static void mmc3_reset() {
  CycCart& c = g_cyc_cart;
  c.bank_regs[7] = 1;
  if (mmc3_has_counter(c.mapper)) {
    c.ram_readable = c.ram_writable = 1;
    cyc_board_mmc3_sync();
    c.mirroring = 1;
  } else {
    cyc_board_mmc3_sync();
    if (c.mapper == 154) c.mirroring = 2;
  }
}

static void mmc3_write(u16 address, u8 v) {
  CycCart& c = g_cyc_cart;
  const u16 m = c.mapper;
  if (!mmc3_has_counter(m)) {
    if (m == 154) c.mirroring = (u8)(2 + ((v >> 6) & 1));
    if (address >= 0xA000) return;
    if (!(address & 1)) {
      c.bank_select = v & 7;
    } else {
      const u8 i = c.bank_select & 7;
      c.bank_regs[i] = i < 6 ? (v & 0x3F) : (v & 15);
    }
    cyc_board_mmc3_sync();
    return;
  }
  switch (address & 0xE001) {
    case 0x8000:
      c.bank_select = v;
      cyc_board_mmc3_sync();
      break;
    case 0x8001:
      c.bank_regs[c.bank_select & 7] = v;
      cyc_board_mmc3_sync();
      break;
    case 0xA000:
      c.mirror_reg = v;
      if (m != 118) c.mirroring = (v & 1) ? 0 : 1;
      break;
    case 0xA001:
      c.ram_protect = v;
      c.ram_readable = (v >> 7) & 1;
      c.ram_writable = (v & 0x80) && !(v & 0x40);
      break;
    case 0xC000:
      c.irq_latch = v;
      break;
    case 0xC001:
      c.irq_counter = 0;
      c.irq_reload = 1;
      break;
    case 0xE000:
      c.irq_enabled = 0;
      c.irq_pending = 0;
      break;
    default:  // $E001
      c.irq_enabled = 1;
      break;
  }
}

// -1 until the first clock reads the environment.
static int s_mmc3_trace = -1;

void cyc_board_mmc3_a12(u16 address) {
  CycCart& c = g_cyc_cart;
  const u8 a12 = (address >> 12) & 1;
  if (!a12) {
    if (c.a12_level) {
      c.a12_low_cycle = g_cyc_hw.cycles;
      c.a12_level = 0;
    }
    return;
  }
  if (c.a12_level) return;
  c.a12_level = 1;
  // The low-time filter: a rise after a short low phase (8x16 sprites from
  // both pattern tables) is not a new line.
  if (g_cyc_hw.cycles - c.a12_low_cycle < 3) return;

  if (c.irq_counter == 0 || c.irq_reload) c.irq_counter = c.irq_latch;
  else c.irq_counter--;
  if (c.irq_counter == 0 && c.irq_enabled) {
    if (c.mapper == 48) {
      if (c.latch == 0 && c.irq_pending == 0) c.latch = 22;
    } else {
      // The chip's /IRQ follows M2: a rise in the part of the CPU cycle
      // after M2 goes high (ticks 4..6, before the line is sampled at 7) is
      // seen one cycle later.
      const u32 t = (u32)g_cyc_hw.tick - 1;
      if (!c.irq_pending && !g_cyc_region.pal && t >= 4 && t <= 6) g_cyc_irq_board_hold = 1;
      c.irq_pending = 1;
    }
  }
  c.irq_reload = 0;

  if (s_mmc3_trace < 0) s_mmc3_trace = std::getenv("CYC_MMC3_TRACE") != nullptr;
  if (s_mmc3_trace)
    std::fprintf(stderr, "MMC3 clk tc=%u sl=%u dot=%u ctr=%02X out=%u vbus=%04X\n", g_cyc_trace_count,
                 (unsigned)g_cyc_ppu.scanline, (unsigned)g_cyc_ppu.dot, (unsigned)c.irq_counter,
                 (unsigned)c.irq_pending, (unsigned)address);
}

// --- Family entries ---------------------------------------------------------------------

bool cyc_mmc_handles(u16 mapper) {
  switch (mapper) {
    case 1: case 155: case 9: case 10: case 4: case 118: case 119: case 88: case 95: case 154:
    case 206:
      return true;
    default:
      return false;
  }
}

void cyc_mmc_reset() {
  switch (g_cyc_cart.mapper) {
    case 1: case 155: mmc1_reset(); break;
    case 9: case 10: mmc2_reset(); break;
    default: mmc3_reset(); break;
  }
}

void cyc_mmc_write_high(u16 address, u8 value) {
  switch (g_cyc_cart.mapper) {
    case 1: case 155: mmc1_write(address, value); break;
    case 9: case 10: mmc2_write(address, value); break;
    default: mmc3_write(address, value); break;
  }
}

void cyc_mmc_a12_edge(u16 address) {
  switch (g_cyc_cart.mapper) {
    case 1: case 155: mmc1_watch(address); break;
    case 4: case 118: case 119: cyc_board_mmc3_a12(address); break;
    default: break;
  }
}

u32 cyc_mmc1_ppu_quiet_phases() {
  const CycCart& c = g_cyc_cart;
  // The watch only re-applies the registers; it changes nothing while
  // both pattern halves give the same outer bits.
  return (!(c.control & 0x10) || mmc1_outer(c.aux_b) == mmc1_outer(c.aux_c)) ? ~0u : 0u;
}

u32 cyc_mmc_a12_clocks() {
  const CycCart& c = g_cyc_cart;
  // Clocks with /IRQ off or already low change nothing the CPU sees.
  if (!c.irq_enabled || c.irq_pending) return ~0u;
  return (c.irq_counter == 0 || c.irq_reload) ? 1u + c.irq_latch : c.irq_counter;
}

u16 cyc_mmc_nametable_a10(u16 address) {
  const CycCart& c = g_cyc_cart;
  if (c.mapper == 95) return (c.bank_regs[(address >> 11) & 1] & 0x20) ? 0x400 : 0;
  u32 q = address >> 10;
  if (c.bank_select & 0x80) q ^= 4;
  q &= 7;
  const u8 r = q < 4 ? c.bank_regs[q >> 1] : c.bank_regs[(q & 3) + 2];
  return (r & 0x80) ? 0x400 : 0;
}

bool cyc_mmc_state_ok(const CycCart* saved) {
  const CycCart& s = *saved;
  switch (s.mapper) {
    case 1: case 155:
      return s.shift_count < 5 && s.shift < 0x20 && s.a12_level <= 1;
    case 9: case 10:
      // The latches select bank registers.
      return s.aux_b <= 1 && s.aux_c <= 1 && s.chr_latch_pending <= 1 && s.last_ppu_addr < 0x2000;
    case 4: case 118: case 119:
      return s.a12_level <= 1 && s.irq_reload <= 1 && s.irq_enabled <= 1 && s.irq_pending <= 1;
    case 88: case 95: case 154: case 206:
      return s.bank_select <= 7;
    case 5:
      return cyc_board_mmc5_state_ok(saved);
    default:
      return true;
  }
}

// CPU bus, master clock, IRQ line and DMA stall cycles.
//
// Sections:
//   1. records and globals
//   2. master tick steps (NTSC, PAL) and the unrolled common cycle
//   3. cycle begin / end with the DMA stall loop
//   4. read and write decode
//   4b. whole cycles for the interpreter (general and fast forms)
//   5. IRQ line
//   6. DMA stall cycle
#include "core/cyc_bus.h"
#include "core/cyc_bus_batch.h"

#include <cassert>
#include <utility>

#include "core/cart/cyc_board_mmc5.h"
#include "core/cart/cyc_cart.h"
#include "core/cyc_apu.h"
#include "core/cyc_cpu.h"
#include "core/cyc_event.h"
#include "core/cyc_ppu.h"
#include "core/cyc_run.h"
#include "core/fds/cyc_fds.h"
#include "game/shared/arcade_shared.h"


// ---- 1. records and globals ------------------------------------------------

CycHw g_cyc_hw;
CycRegion g_cyc_region;
CycExtraScanlines g_cyc_extra;
CycZapper g_cyc_zapper;
u8 g_cyc_bus_fetch;
u32 g_cyc_stall_cycles;
u8 g_cyc_irq_board_hold;
u8 g_cyc_bus_settled;
CycBusBatch g_cyc_bus_batch;

// ---- 2. master ticks -------------------------------------------------------

#define CYC_HOT inline __attribute__((always_inline))

// The PPU's NMI output, sampled once per CPU cycle; a rising edge is kept
// for the CPU's next poll.
static CYC_HOT void nmi_sample() {
  const u8 line = g_cyc_ppu.nmi_enable & g_cyc_ppu.vblank;
  if (line && !g_cyc_cpu.nmi_line) g_cyc_cpu.nmi_edge = 1;
  g_cyc_cpu.nmi_line = line;
}

static CYC_HOT void update_irq();

static CYC_HOT bool fds_drive_on() { return g_cyc_cart.is_fds && g_cyc_cart.mapper == 20; }

// The disk adapter's RAM ($6000-$DFFF): nothing the PPU sees, so an access
// need not catch it up.
static CYC_HOT bool disk_ram(u16 addr) { return addr >= 0x6000 && g_cyc_cart.mapper == 20; }

// The APU's step at tick 0: deferred running counts its plain steps.
static CYC_HOT void apu_tick0() {
  if (g_cyc_extra.active) return;
  if (g_cyc_apu_deferred) cyc_apu_step_deferred();
  else cyc_apu_step();
}

// One NTSC tick; T is known at compile time on the unrolled path. Without
// PPU the tick's clock phases are owed instead of run (deferred running).
template <u32 T, u32 A, bool PPU>
static CYC_HOT void tick_ntsc_c() {
  g_cyc_hw.tick = (u8)(T + 1);
  if constexpr (T == 0) {
    if (g_cyc_cart.cycle_tick) cyc_board_cpu_cycle();
  } else if constexpr (T == 4) {
    nmi_sample();
  } else if constexpr (T == 7) {
    update_irq();
  }
  if constexpr (PPU && ((T + A) & 3) == 0) cyc_ppu_phase1();
  if constexpr (PPU && ((T + A) & 3) == 2) cyc_ppu_phase2();
  if constexpr (T == 0) apu_tick0();
  // The disk drive's step; deferred, its plain steps are owed with the
  // phases (the horizon stops short of the others).
  if constexpr (T == 11) {
    if (fds_drive_on() && (PPU || !g_fds_drive_lazy)) cyc_fds_drive_cycle();
  }
}

template <u32 A, bool PPU, u32... T>
static CYC_HOT void ticks_ntsc_seq(std::integer_sequence<u32, T...>) {
  (tick_ntsc_c<T + 1, A, PPU>(), ...);
}

// Clock phases among ticks 1..11 at alignment A, and whether the first is a
// phase 2.
template <u32 A>
constexpr u32 kRestPhases = (A & 1) ? 6 : 5;
template <u32 A>
constexpr bool kRestFirstP2 = A == 0 || A == 1;

// The first phase owed from nothing: whether it is a phase 2, and its master
// tick in the current cycle. The catch-up gives a board hook the CPU cycle
// and tick each dot ran at from it.
static CYC_HOT void owe_start(bool p2, u32 tick) {
  g_cyc_ppu_owed_p2 = p2;
  g_cyc_ppu_owed_at = g_cyc_hw.cycles * cyc_bus_cycle_ticks() + tick;
}

// owe_phases with deferred running known to be on; the catch-up at the
// horizon is out of line. It changes what the CPU samples: the next cycle
// samples afresh.
// Set while a register access owes its own ticks: they are the next
// cycle's, whose count moves on only at the access's end.
static u8 s_access_ticks;

static __attribute__((noinline)) bool owe_phases_resync(u32 n, bool p2, u32 tick) {
  cyc_bus_unsettle();
  cyc_ppu_sync();
  g_cyc_ppu_horizon = cyc_ppu_horizon_from(p2, tick);
  if (__builtin_expect(g_fds_drive_lazy, 0))
    g_cyc_ppu_horizon = cyc_fds_drive_horizon(g_cyc_ppu_horizon, tick + 12u * s_access_ticks);
  if (n > g_cyc_ppu_horizon) {
    g_cyc_ppu_horizon = 0;
    return false;
  }
  if (g_cyc_ppu_owed == 0) owe_start(p2, tick);
  g_cyc_ppu_owed += n;
  return true;
}

// `n` phases from master tick `tick` of the current cycle, the first a phase
// 2 when p2. Only the resync measures a horizon, and it owes at once; every
// catch-up and every phase run in step clears it: within the horizon the
// first owed phase is already placed.
static CYC_HOT bool owe_phases_lazy(u32 n, bool p2, u32 tick) {
  const u32 owed = g_cyc_ppu_owed;
  if (__builtin_expect(owed + n > g_cyc_ppu_horizon, 0)) return owe_phases_resync(n, p2, tick);
  // (Nothing owed within the horizon: a catch-up that kept it placed the
  // first phase, cyc_bus_ppu_sync_keep.)
  g_cyc_ppu_owed = owed + n;
  return true;
}

// True when `n` more phases, the first a phase 2 when p2, may be owed; else
// the PPU has caught up and the caller runs its ticks in step.
static CYC_HOT bool owe_phases(u32 n, bool p2, u32 tick) {
  return g_cyc_ppu_lazy && owe_phases_lazy(n, p2, tick);
}

// Ticks 1..11 when the PPU has to run in step (one copy per alignment, so
// the PPU steps can be inlined into it).
template <u32 A>
static __attribute__((noinline)) void ticks_ntsc_rest_ppu() {
  ticks_ntsc_seq<A, true>(std::make_integer_sequence<u32, 11>{});
}

// Ticks 1..11 of the common cycle, one fixed sequence per alignment.
template <u32 A>
static void ticks_ntsc_rest() {
  if (owe_phases(kRestPhases<A>, kRestFirstP2<A>, (A & 1) ? 1 : 2))
    ticks_ntsc_seq<A, false>(std::make_integer_sequence<u32, 11>{});
  else
    ticks_ntsc_rest_ppu<A>();
}

// Tick 0 of a cycle, at the end of its access (a phase only at alignments 0
// and 2).
static CYC_HOT void tick0_ntsc() {
  switch (g_cyc_hw.align & 3) {
    case 0:
      if (owe_phases(1, false, 0)) tick_ntsc_c<0, 0, false>();
      else tick_ntsc_c<0, 0, true>();
      break;
    case 1: tick_ntsc_c<0, 1, true>(); break;
    case 2:
      if (owe_phases(1, true, 0)) tick_ntsc_c<0, 2, false>();
      else tick_ntsc_c<0, 2, true>();
      break;
    default: tick_ntsc_c<0, 3, true>(); break;
  }
}

void cyc_bus_tick_ntsc(u32 t) {
  assert(t < 12);
  cyc_bus_unsettle();
  if (g_cyc_ppu_owed) cyc_ppu_sync();
  if (t == 0) {
    if (g_cyc_cart.cycle_tick) cyc_board_cpu_cycle();
  } else if (t == 4) {
    nmi_sample();
  } else if (t == 7) {
    cyc_bus_update_irq();
  }
  const u32 p = (t + g_cyc_hw.align) & 3;
  if (p == 0) cyc_ppu_phase1();
  else if (p == 2) cyc_ppu_phase2();
  if (t == 0) apu_tick0();  // (a PPU register access runs its tick 0 here)
  if (t == 11 && fds_drive_on()) cyc_fds_drive_cycle();
}

void cyc_bus_tick_pal(u32 t) {
  assert(t < 16);
  if (g_cyc_ppu_owed) cyc_ppu_sync();
  if (t == 0) {
    if (g_cyc_cart.cycle_tick) cyc_board_cpu_cycle();
  } else if (t == 6) {
    nmi_sample();
  } else if (t == 9) {
    cyc_bus_update_irq();
  }
  const u32 k = t + g_cyc_region.phase;
  if ((k * 2) % 10 == 0) cyc_ppu_phase1();
  if (t == 0) apu_tick0();
  if (k % 5 == 2) cyc_ppu_phase2();
  if (t == 15 && fds_drive_on()) cyc_fds_drive_cycle();
}

// cyc_bus_tick_pal with the tick T and the cycle's phase P known at compile
// time: a PAL dot is five master ticks, its phase 1 where T + P is a
// multiple of five, its phase 2 two ticks later. Without PPU the phases are
// owed (deferred running).
template <u32 T, u32 P, bool PPU>
static CYC_HOT void tick_pal_c() {
  g_cyc_hw.tick = (u8)(T + 1);
  if constexpr (T == 0) {
    if (g_cyc_cart.cycle_tick) cyc_board_cpu_cycle();
  } else if constexpr (T == 6) {
    nmi_sample();
  } else if constexpr (T == 9) {
    cyc_bus_update_irq();
  }
  if constexpr (PPU && (T + P) % 5 == 0) cyc_ppu_phase1();
  if constexpr (T == 0) apu_tick0();
  if constexpr (PPU && (T + P) % 5 == 2) cyc_ppu_phase2();
  if constexpr (T == 15) {
    if (fds_drive_on()) cyc_fds_drive_cycle();
  }
}

template <u32 P, bool PPU, u32... T>
static CYC_HOT void ticks_pal_seq(std::integer_sequence<u32, T...>) {
  (tick_pal_c<T + 1, P, PPU>(), ...);
}

// Clock phases among PAL ticks [from, 16) at phase P, the first of them
// (16: none) and whether it is a phase 2.
constexpr bool pal_phase_at(u32 t, u32 p) { return cyc_pal_phase_at(t, p); }
constexpr u32 pal_phases(u32 from, u32 p) { return cyc_pal_phases(from, p); }
constexpr u32 pal_first(u32 from, u32 p) { return from >= 16 || pal_phase_at(from, p) ? from : pal_first(from + 1, p); }

// Ticks 1..15 of a PAL cycle at phase P run in step (one copy a phase).
template <u32 P>
static __attribute__((noinline)) void ticks_pal_rest_ppu() {
  ticks_pal_seq<P, true>(std::make_integer_sequence<u32, 15>{});
}

// The same, their phases owed when deferred running allows.
template <u32 P>
static __attribute__((noinline)) void ticks_pal_rest() {
  constexpr u32 first = pal_first(1, P);
  if (owe_phases(pal_phases(1, P), (first + P) % 5 == 2, first))
    ticks_pal_seq<P, false>(std::make_integer_sequence<u32, 15>{});
  else
    ticks_pal_rest_ppu<P>();
}

// Ticks 1..15 at each phase: how many clock phases, the first's tick and
// whether it is a phase 2.
struct PalRest {
  u8 n, first, p2;
};
constexpr PalRest pal_rest(u32 p) {
  return {(u8)pal_phases(1, p), (u8)pal_first(1, p), (u8)((pal_first(1, p) + p) % 5 == 2)};
}
constexpr PalRest kPalRest[5] = {pal_rest(0), pal_rest(1), pal_rest(2), pal_rest(3), pal_rest(4)};

// Ticks [from, to) of the current NTSC cycle with deferred running on: their
// phases owed, the board's cycle step at tick 0 and the disk drive's at
// tick 11 (both look only at the CPU side), the NMI sample and the IRQ
// update at their ticks (tick 0's APU step is the caller's). False, with
// nothing run, when the horizon does not allow it.
static bool ticks_owed(u32 from, u32 to) {
  assert(g_cyc_ppu_lazy && to <= 12);
  cyc_bus_unsettle();
  const u32 a = g_cyc_hw.align & 3;
  const u32 first = from + ((from + a) & 1);
  if (first < to && !owe_phases_lazy((to - first + 1) / 2, ((first + a) & 3) == 2, first)) return false;
  if (from == 0 && g_cyc_cart.cycle_tick) cyc_board_cpu_cycle();
  if (from <= 4 && 4 < to) nmi_sample();
  if (from <= 7 && 7 < to) update_irq();
  // A deferred drive owes its step where the horizon let these ticks owe
  // phases (it stops short of the drive's next full step); it runs where
  // they have none.
  if (to == 12 && fds_drive_on() && (!g_fds_drive_lazy || first >= to)) cyc_fds_drive_cycle();
  return true;
}

// Bit t: PAL tick t of a cycle at phase P has a clock phase.
constexpr u32 pal_phase_mask(u32 p, u32 t = 0) { return t >= 16 ? 0 : (pal_phase_at(t, p) ? 1u << t : 0) | pal_phase_mask(p, t + 1); }
constexpr u32 kPalPhaseTicks[5] = {pal_phase_mask(0), pal_phase_mask(1), pal_phase_mask(2), pal_phase_mask(3),
                                   pal_phase_mask(4)};

// Set bits of a tick mask, inline (the build targets no popcount instruction).
constexpr u32 bits16(u32 x) {
  x = x - ((x >> 1) & 0x5555);
  x = (x & 0x3333) + ((x >> 2) & 0x3333);
  x = (x + (x >> 4)) & 0x0F0F;
  return (x + (x >> 8)) & 0x1F;
}

// ticks_owed on PAL: ticks [from, to) of a 16-tick cycle at phase P, the
// board's step at tick 0, the NMI sample at 6, the IRQ update at 9, the
// disk drive's step at 15.
static bool ticks_owed_pal(u32 from, u32 to) {
  assert(g_cyc_ppu_lazy && to <= 16);
  cyc_bus_unsettle();
  const u32 ph = g_cyc_region.phase;
  const u32 m = kPalPhaseTicks[ph] & ((1u << to) - (1u << from));
  if (m) {
    const u32 first = (u32)__builtin_ctz(m);
    if (!owe_phases_lazy(bits16(m), (first + ph) % 5 == 2, first)) return false;
  }
  if (from == 0 && g_cyc_cart.cycle_tick) cyc_board_cpu_cycle();
  if (from <= 6 && 6 < to) nmi_sample();
  if (from <= 9 && 9 < to) update_irq();
  if (to == 16 && fds_drive_on()) cyc_fds_drive_cycle();
  return true;
}

// Whether a catch-up at a PPU register access may keep the horizon: on
// NTSC boards whose horizon no PPU register access moves (no watch but a
// timeless one, which looks only at the board's registers; not MMC5, Oeka
// Kids or the disk system) it is the distance to a vertical-blank, frame or
// line-callback dot, which catching up only comes nearer to.
static bool keep_horizon_ok() {
  const CycCart& c = g_cyc_cart;
  return !g_cyc_region.pal && c.mapper != 5 && c.mapper != 96 && c.mapper != 20 && !g_fds_drive_lazy &&
         (!c.watches_ppu_bus || cyc_board_ppu_watch_timeless());
}

bool cyc_bus_ppu_keep_ok() { return g_cyc_ppu_lazy && keep_horizon_ok(); }

void cyc_bus_ppu_sync_keep() {
  const u32 h = g_cyc_ppu_horizon, n = g_cyc_ppu_owed;
  cyc_ppu_sync();
  if (h <= n || !keep_horizon_ok()) return;
  // The rest of the horizon from here, and the next phase placed as the
  // resync places the first it owes: the first tick from the current one
  // with a phase (ticks of the next cycle count on from 12).
  const u32 a = g_cyc_hw.align & 3, t0 = g_cyc_hw.tick, t = t0 + ((t0 + a) & 1);
  owe_start(((t + a) & 3) == 2, t);
  g_cyc_ppu_horizon = h - n;
}

bool cyc_bus_access_ticks_owed(u32 n) {
  CycHw& hw = g_cyc_hw;
  const u32 from = hw.tick, to = from + n;
  if (!g_cyc_ppu_lazy || to > cyc_bus_cycle_ticks() || g_cyc_extra.active) return false;
  s_access_ticks = 1;
  const bool owed = g_cyc_region.pal ? ticks_owed_pal(from, to) : ticks_owed(from, to);
  s_access_ticks = 0;
  if (!owed) return false;
  if (from == 0) cyc_apu_step_deferred();
  hw.tick = (u8)to;
  return true;
}

// Runs the rest of the current cycle's ticks (from `tick` on).
static CYC_HOT void finish_cycle() {
  if (!g_cyc_region.pal) {
    u32 t = g_cyc_hw.tick;
    if (t == 1) {
      // The usual case: nothing ran ticks in the middle of the access.
      switch (g_cyc_hw.align & 3) {
        case 0: ticks_ntsc_rest<0>(); break;
        case 1: ticks_ntsc_rest<1>(); break;
        case 2: ticks_ntsc_rest<2>(); break;
        default: ticks_ntsc_rest<3>(); break;
      }
      return;
    }
    // The rest of a cycle whose first ticks ran inside a PPU register access.
    if (g_cyc_ppu_lazy && t != 0 && t < 12 && ticks_owed(t, 12)) {
      g_cyc_hw.tick = 12;
      return;
    }
    for (; t < 12; t++) {
      g_cyc_hw.tick = (u8)(t + 1);
      cyc_bus_tick_ntsc(t);
    }
  } else {
    if (g_cyc_hw.tick == 1) {
      // The usual case, as on NTSC: the access ran only tick 0.
      switch (g_cyc_region.phase) {
        case 0: ticks_pal_rest<0>(); break;
        case 1: ticks_pal_rest<1>(); break;
        case 2: ticks_pal_rest<2>(); break;
        case 3: ticks_pal_rest<3>(); break;
        default: ticks_pal_rest<4>(); break;
      }
    } else if (const u32 t = g_cyc_hw.tick; g_cyc_ppu_lazy && t != 0 && t < 16 && ticks_owed_pal(t, 16)) {
      // The rest of a cycle whose first ticks ran inside a PPU register access.
      g_cyc_hw.tick = 16;
    } else {
      for (u32 t = g_cyc_hw.tick; t < 16; t++) {
        g_cyc_hw.tick = (u8)(t + 1);
        cyc_bus_tick_pal(t);
      }
    }
    g_cyc_region.phase = (u8)((g_cyc_region.phase + 1) % 5);
  }
}

// ---- 3. cycle begin / end --------------------------------------------------

// The tick that follows an access. A PPU register access (also a DMA's
// repeated read of $2007) has already run ticks of this cycle: go on from
// there instead of running tick 0 again, which would step the APU twice and
// freeze its get/put parity under a waiting DMA.
// The tick after an access that ran ticks of its own (a PPU register
// access), its phase owed when deferred running allows.
static __attribute__((noinline)) void access_tick_late(u32 t) {
  g_cyc_hw.tick = (u8)(t + 1);
  if (!(g_cyc_ppu_lazy && t < 12 && ticks_owed(t, t + 1))) cyc_bus_tick_ntsc(t);
}

static __attribute__((noinline)) void access_tick_late_pal(u32 t) {
  g_cyc_hw.tick = (u8)(t + 1);
  if (!(g_cyc_ppu_lazy && t < 16 && ticks_owed_pal(t, t + 1))) cyc_bus_tick_pal(t);
}

// Tick 0 of a PAL cycle at phase P, at the end of its access: its phase,
// where it has one, owed when deferred running allows.
template <u32 P>
static CYC_HOT void tick0_pal_at() {
  if constexpr (pal_phase_at(0, P)) {
    if (owe_phases(1, P % 5 == 2, 0)) {
      tick_pal_c<0, P, false>();
      return;
    }
  }
  tick_pal_c<0, P, true>();
}

static __attribute__((noinline)) void tick0_pal() {
  switch (g_cyc_region.phase) {
    case 0: tick0_pal_at<0>(); break;
    case 1: tick0_pal_at<1>(); break;
    case 2: tick0_pal_at<2>(); break;
    case 3: tick0_pal_at<3>(); break;
    default: tick0_pal_at<4>(); break;
  }
}

static CYC_HOT void run_access_tick() {
  const u32 t = g_cyc_hw.tick;
  if (g_cyc_region.pal) {
    if (t == 0) {
      tick0_pal();
    } else {
      access_tick_late_pal(t);
    }
  } else if (t == 0) {
    tick0_ntsc();
  } else {
    access_tick_late(t);
  }
}

static CYC_HOT bool dma_wanted() {
  const CycApu& a = g_cyc_apu;
  return a.oam_dma || (a.dmc_dma && (a.dmc_playing || a.implicit_abort));
}

// The stall cycles DMA inserts before a read (called while it is wanted).
static __attribute__((noinline)) void dma_stalls() {
  cyc_bus_unsettle();
  cyc_apu_settle();
  while (dma_wanted()) {
    cyc_bus_dma();
    if (g_cyc_apu.dmc_dma && g_cyc_apu.implicit_abort) g_cyc_apu.implicit_abort = 0;
    if (g_cyc_trace_on) cyc_trace_bus_cycle(0, g_cyc_hw.data_bus);
    g_cyc_hw.cycles += 1;
    run_access_tick();
    g_cyc_stall_cycles += 1;
    finish_cycle();
    g_cyc_hw.tick = 0;
  }
}

void cyc_bus_cycle_begin(u16 addr, u8 kind) {
  g_cyc_hw.cpu_addr = addr;
  g_cyc_stall_cycles = 0;
  g_cyc_hw.cpu_reading = kind == CYC_ACCESS_READ || kind == CYC_ACCESS_FETCH;
  g_cyc_bus_fetch = kind == CYC_ACCESS_FETCH;
  finish_cycle();
  g_cyc_hw.tick = 0;
  // DMA halts the CPU only on a read (on PAL only on an opcode fetch), so
  // the CPU's own access follows all stall cycles.
  if (!g_cyc_hw.cpu_reading) {
    // An aborting DMA lasts one cycle: when that cycle is a write it cannot
    // halt the CPU, and the abort ends it without a stolen cycle.
    if (g_cyc_apu.dmc_dma && g_cyc_apu.implicit_abort) g_cyc_apu.implicit_abort = 0;
    return;
  }
  if (g_cyc_region.pal && !g_cyc_bus_fetch) return;
  if (dma_wanted()) dma_stalls();
}

void cyc_bus_cycle_end(u8 last) {
  if (g_cyc_trace_on) cyc_trace_bus_cycle(last ? 1 : 0, g_cyc_hw.data_bus);
  g_cyc_hw.cycles += 1;
  run_access_tick();
}

// ---- 4. read and write decode ----------------------------------------------

void cyc_bus_settled_end() {
  if (g_cyc_cart.mapper == 5) cyc_board_mmc5_settle_end();
}

// A settled cycle owed its tick-0 phase ahead (cycle_begin_fast): an access
// that may look at the PPU, or unsettle the bus, gives it back first; the
// cycle's end then owes it in its turn.
// Clock phases at tick 0 of the current cycle (at its end).
static CYC_HOT u32 tick0_phases() {
  return g_cyc_region.pal ? (pal_phase_at(0, g_cyc_region.phase) ? 1 : 0) : (~g_cyc_hw.align & 1);
}

static CYC_HOT void unowe_tick0() {
  if (g_cyc_bus_settled) {
    cyc_bus_unsettle();
    g_cyc_ppu_owed -= tick0_phases();
    assert(g_cyc_ppu_owed != 0);
  }
}

// The game reads its music flag byte $00FC at these instruction addresses
// (ORed with $4000); while the replacement music plays in an arcade start
// they see bits 1 and 4 cleared, which silences the cartridge's own music.
static CYC_HOT bool music_filter_active() {
  const u16 pc = (u16)(g_cyc_cpu.pc | 0x4000);
  return (pc == 0xFC9D || pc == 0xFD0F || pc == 0xFD1D) && g_arcade_music_playing &&
         g_arcade_start_mode != -1 && g_cyc_hw.ram[0x59] != 0;
}

// APU status byte as read at $4015.
static u8 apu_status() {
  const CycApu& a = g_cyc_apu;
  u8 v = (u8)(a.dmc_irq << 7 | a.frame_irq << 6 | (g_cyc_hw.internal_bus & 0x20));
  if (a.dmc_bytes && a.dmc_playing) v |= 0x10;
  if (a.len[CYC_APU_LEN_NOISE].counter) v |= 0x08;
  if (a.len[CYC_APU_LEN_TRI].counter) v |= 0x04;
  if (a.len[CYC_APU_LEN_PULSE2].counter) v |= 0x02;
  if (a.len[CYC_APU_LEN_PULSE1].counter) v |= 0x01;
  return v;
}

// The 2A03's registers $4015-$4017 answer to the CPU's own address (so also
// to a DMA read made while the CPU is halted on one of them).
static u8 internal_registers(u16 addr, u8 value) {
  CycHw& hw = g_cyc_hw;
  const u32 r = addr & 0x1F;
  if (r == 0x15) {
    value = apu_status();
    g_cyc_apu.frame_irq_clear = 1;
    hw.internal_bus = value;  // the external bus is not driven
    return value;
  }
  if (r == 0x16 || r == 0x17) {
    const u32 port = r - 0x16;
    const u8 mem = value;
    value = (u8)((value & 0xE0) | (g_cyc_apu.shift[port] >> 7));
    g_cyc_apu.shift_delay[port] = 2;
    g_cyc_apu.strobed = 0;
    const CycZapper& z = g_cyc_zapper;
    if (z.attached == port + 1)
      value = (u8)((value & 0xE0) | (z.dot_count < z.light_until ? 0 : 0x08) | (z.trigger ? 0x10 : 0));
    if (g_cyc_apu.oam_dma && hw.data_driven) return mem;  // the port is clocked all the same
    hw.data_bus = hw.internal_bus = value;
    return value;
  }
  hw.internal_bus = value;
  return value;
}

u8 cyc_bus_read(u16 addr) {
  CycHw& hw = g_cyc_hw;
  unowe_tick0();
  // The 2A03's registers answer to the bus address and to the CPU's own.
  if ((addr & 0xFFE0) == 0x4000 || (hw.cpu_addr & 0xFFE0) == 0x4000) cyc_apu_settle();
  hw.data_driven = 0;
  u8 value;
  if (addr < 0x2000) {
    value = hw.ram[addr & 0x7FF];
    hw.data_driven = 1;
    if (addr == 0x00FC && music_filter_active()) value &= 0xED;
  } else if (addr < 0x4000) {
    // A $2002 read catches the PPU up itself: once, its own ticks included,
    // where it can. Not for a watch that reads the clock: the access's
    // ticks count from its cycle's start again, which one catch-up over
    // both would not.
    const bool own = (addr & 7) == 2 && (!g_cyc_cart.watches_ppu_bus || cyc_board_ppu_watch_timeless());
    if (g_cyc_ppu_owed && !own) cyc_ppu_sync();
    value = cyc_ppu_read_reg(addr);
    hw.data_driven = 1;
  } else if (addr < 0x4020) {
    value = hw.data_bus;
  } else if (addr < 0x8000) {
    if (g_cyc_ppu_owed && !disk_ram(addr)) cyc_ppu_sync();
    value = hw.data_bus;
    if (cyc_board_read(addr, &value)) hw.data_driven = 1;
    else value = hw.data_bus;
  } else {
    const u32 slot = g_cyc_cart.prg_slots[(addr >> 12) & 7] & ~CYC_SLOT_HOOK;
    if (slot & CYC_SLOT_OPEN) {
      value = hw.data_bus;
    } else if (slot & CYC_SLOT_RAM) {
      value = g_cyc_cart.ram[(slot | (addr & 0xFFF)) & CYC_SLOT_RAM_MASK];
      hw.data_driven = 1;
    } else {
      assert((slot | (addr & 0xFFFu)) < (u32)g_cyc_cart.prg_banks * 4096u);
      value = g_cyc_cart.prg[slot | (addr & 0xFFF)];
      hw.data_driven = 1;
    }
    cyc_board_read_snoop(addr, value);
  }
  hw.data_bus = value;
  if ((hw.cpu_addr & 0xFFE0) == 0x4000 && (addr & 0xE000) != 0x2000)
    value = internal_registers(addr, value);
  else
    hw.internal_bus = value;
  if (g_cyc_trace_on) cyc_trace_capture(addr, value, 0);
  return value;
}

void cyc_bus_write(u16 addr, u8 value) {
  unowe_tick0();
  if ((addr & 0xFFE0) == 0x4000) cyc_apu_settle();
  CycHw& hw = g_cyc_hw;
  if (g_cyc_trace_on) cyc_trace_capture(addr, value, 1);
  // The PPU catches up before a register or board write can change what it sees.
  if (g_cyc_ppu_owed && addr >= 0x2000 && (addr < 0x4000 || addr >= 0x4020) && !disk_ram(addr)) {
    // (A $2007 write may take them with its own ticks.)
    if (addr >= 0x4000) cyc_ppu_sync();
    else if (!cyc_ppu_vram_write_merges(addr)) cyc_bus_ppu_sync_keep();
  }
  // The MMC5 watches RAM, PPU and APU writes too.
  if (g_cyc_cart.mapper == 5 && addr < 0x4020) cyc_board_write(addr, value);
  if (addr < 0x2000) {
    const u32 i = addr & 0x7FF;
    if (g_cyc_write_watch[i] && hw.ram[i] != value && g_cyc_write_watch_fn)
      g_cyc_write_watch_fn(i, value);
    hw.ram[i] = value;
  } else if (addr < 0x4000) {
    cyc_ppu_write_reg(addr, value);
  } else if (addr <= 0x4017) {
    cyc_apu_write_reg(addr, value);
  } else if (addr >= 0x4020) {
    cyc_board_write(addr, value);
  }
  hw.data_bus = hw.internal_bus = value;
}

// ---- 4b. whole cycles for the interpreter ----------------------------------
//
// The fast forms hold only in the frame runner's deferred mode without the
// trace: NTSC and PAL (whose cycles owe 6 or 7 phases by the phase, and
// whose DMA halts only on an opcode fetch); the disk system only on NTSC
// with its drive deferred (cyc_fds_fast_begin: the disk-ID check's pages
// hooked, CYC_SLOT_HOOK, which the general decode here masks off);
// MMC5's PRG read snoop and /IRQ are taken on the way, and its other writes
// below $4020 (RAM) do nothing on the board; MMC5 settles only on NTSC.
// A board's cycle
// step runs at each cycle's end. They make the
// same accesses and ticks in the same order as the general ones; every
// owed phase is counted by owe_phases as before.

static __attribute__((noinline)) void finish_cycle_slow() {
  cyc_bus_unsettle();
  finish_cycle();
}

static CYC_HOT void update_irq();

// update_irq for the boards whose IRQ is irq_pending alone (MMC5 and the
// disk system take the general one).
static CYC_HOT void update_irq_plain() {
  if (__builtin_expect(g_cyc_cart.mapper == 5 || g_cyc_cart.mapper == 20, 0)) {
    update_irq();
    return;
  }
  CycApu& a = g_cyc_apu;
  g_cyc_hw.irq_line = (a.dmc_irq || a.frame_irq_out || g_cyc_cart.irq_pending) ? 1 : 0;
  if (a.frame_irq && !a.irq_inhibit) a.frame_irq_out = 1;
}

// After the NMI sample, the IRQ update and the DMA check, whether running
// them again would change nothing while their inputs stay as they are; and
// whether tick 0 of the cycle may owe its phase with no extra line running
// and no board cycle step at work (which may raise /IRQ), so that a settled
// cycle end need not check. An idle step stays idle while the bus is
// settled: whatever wakes it (a board access, a catch-up up to the horizon)
// unsettles the bus first.
static CYC_HOT bool sample_settled() {
  const CycApu& a = g_cyc_apu;
  const u8 line = (a.dmc_irq || a.frame_irq_out || g_cyc_cart.irq_pending) ? 1 : 0;
  return line == g_cyc_hw.irq_line && !dma_wanted() && g_cyc_ppu_owed < g_cyc_ppu_horizon &&
         (!g_cyc_cart.cycle_tick || cyc_board_cycle_idle()) && !g_cyc_extra.active;
}

// cycle begin outside the settled stretch: finish_cycle, whose ticks 1..11
// leave only the NMI sample (tick 4) and the IRQ update (tick 7) when the
// phases are owed, then the DMA check. The tick count itself is reset here
// and nothing in between reads it.
template <bool PAL>
static CYC_HOT void cycle_begin_unsettled(u8 kind) {
  CycHw& hw = g_cyc_hw;
  cyc_bus_unsettle();
  bool sampled = false;
  if (__builtin_expect(hw.tick != 1, 0)) {
    finish_cycle_slow();
  } else if constexpr (PAL) {
    const u32 ph = g_cyc_region.phase;
    const PalRest& r = kPalRest[ph];
    if (__builtin_expect(owe_phases_lazy(r.n, r.p2, r.first), 1)) {
      nmi_sample();
      update_irq_plain();
      sampled = true;
    } else {
      switch (ph) {
        case 0: ticks_pal_rest_ppu<0>(); break;
        case 1: ticks_pal_rest_ppu<1>(); break;
        case 2: ticks_pal_rest_ppu<2>(); break;
        case 3: ticks_pal_rest_ppu<3>(); break;
        default: ticks_pal_rest_ppu<4>(); break;
      }
    }
    g_cyc_region.phase = (u8)((ph + 1) % 5);
  } else {
    const u32 a = hw.align & 3;
    if (__builtin_expect(owe_phases_lazy(5 + (a & 1), a < 2, (a & 1) ? 1 : 2), 1)) {
      nmi_sample();
      update_irq_plain();
      sampled = true;
    } else {
      switch (a) {
        case 0: ticks_ntsc_rest_ppu<0>(); break;
        case 1: ticks_ntsc_rest_ppu<1>(); break;
        case 2: ticks_ntsc_rest_ppu<2>(); break;
        default: ticks_ntsc_rest_ppu<3>(); break;
      }
    }
  }
  hw.tick = 0;
  if (kind == CYC_ACCESS_WRITE) {
    if (g_cyc_apu.dmc_dma && g_cyc_apu.implicit_abort) g_cyc_apu.implicit_abort = 0;
  } else if (__builtin_expect(dma_wanted(), 0) && (!PAL || kind == CYC_ACCESS_FETCH)) {
    dma_stalls();
    return;
  }
  // Settling owes the tick-0 phase ahead, as a settled begin does.
  if (sampled && sample_settled() && (!PAL || g_cyc_cart.mapper != 5)) {
    g_cyc_bus_settled = PAL ? CYC_SETTLED_PAL : CYC_SETTLED_NTSC;
    if constexpr (PAL) g_cyc_ppu_owed += pal_phase_at(0, g_cyc_region.phase) ? 1 : 0;
    else g_cyc_ppu_owed += ~hw.align & 1;
    if (!PAL && g_cyc_cart.mapper == 5) cyc_board_mmc5_settle_begin();
  }
}

// The PAL form out of line.
static __attribute__((noinline)) void cycle_begin_unsettled_pal(u8 kind) { cycle_begin_unsettled<true>(kind); }

// A settled PAL cycle: its 6 or 7 phases owed, the phase stepped; false
// when the horizon does not allow it (out of line, so that NTSC's settled
// cycle stays as short as it was).
static __attribute__((noinline)) bool settled_begin_pal() {
  CycHw& hw = g_cyc_hw;
  assert(hw.tick == 1 && !dma_wanted());
  const u32 owed = g_cyc_ppu_owed, ph = g_cyc_region.phase, n = kCycPalSettled[ph];
  if (owed + n > g_cyc_ppu_horizon) return false;
  assert(owed != 0);
  g_cyc_ppu_owed = owed + n;
  g_cyc_region.phase = (u8)(ph == 4 ? 0 : ph + 1);
  hw.tick = 0;
  return true;
}

// Settled, a cycle only owes its phases, all six at once: the tick-0 phase
// of the cycle's end is owed ahead, and an access that unsettles the bus
// takes it back first (unowe_tick0).
static CYC_HOT void cycle_begin_fast(u16 addr, u8 kind) {
  CycHw& hw = g_cyc_hw;
  hw.cpu_addr = addr;
  g_cyc_stall_cycles = 0;
  hw.cpu_reading = kind == CYC_ACCESS_READ || kind == CYC_ACCESS_FETCH;
  g_cyc_bus_fetch = kind == CYC_ACCESS_FETCH;
  if (__builtin_expect(g_cyc_bus_settled == CYC_SETTLED_NTSC, 1)) {
    assert(hw.tick == 1 && !dma_wanted());
    const u32 owed = g_cyc_ppu_owed;
    if (__builtin_expect(owed + 6 <= g_cyc_ppu_horizon, 1)) {
      assert(owed != 0);
      g_cyc_ppu_owed = owed + 6;
      hw.tick = 0;
      return;
    }
  } else if (g_cyc_bus_settled && settled_begin_pal()) {
    return;
  }
  if (__builtin_expect(g_cyc_region.pal, 0)) cycle_begin_unsettled_pal(kind);
  else cycle_begin_unsettled<false>(kind);
}

// cycle end: the count and tick 0 (a phase at alignments 0 and 2).
static CYC_HOT void cycle_end_fast() {
  CycHw& hw = g_cyc_hw;
  if (__builtin_expect(g_cyc_bus_settled, 1)) {
    hw.cycles += 1;
    assert(hw.tick == 0 && !g_cyc_extra.active && (!g_cyc_cart.cycle_tick || cyc_board_cycle_idle()) &&
           g_cyc_ppu_owed <= g_cyc_ppu_horizon);
    hw.tick = 1;
    cyc_apu_step_deferred();
    return;
  }
  // MMC5 snoops its PRG reads here, still inside the access's cycle (the
  // NMI vector, PCM read mode), so that the settled and counted reads pay
  // nothing for it: a vector read unsettles the bus (read_vector_fast), and
  // PCM read mode keeps it from settling.
  if (__builtin_expect(g_cyc_cart.mapper == 5, 0) && hw.cpu_reading && hw.cpu_addr >= 0x8000 &&
      ((hw.cpu_addr | 1) == 0xFFFB || (g_cyc_cart.mmc5_pcm_ctrl & 1)))
    cyc_board_read_snoop_chip(hw.cpu_addr, hw.data_bus);
  hw.cycles += 1;
  const u32 t = hw.tick;
  if (__builtin_expect(g_cyc_region.pal, 0)) {
    if (t != 0) access_tick_late_pal(t);
    else tick0_pal();
    return;
  }
  if (__builtin_expect(t != 0, 0)) {
    access_tick_late(t);
    return;
  }
  if (g_cyc_cart.cycle_tick) cyc_board_cpu_cycle();
  const u32 a = hw.align & 3;
  if (!(a & 1) && !owe_phases_lazy(1, a == 2, 0)) {
    hw.tick = 1;
    if (a == 0) cyc_ppu_phase1();
    else cyc_ppu_phase2();
  } else {
    hw.tick = 1;
  }
  if (!g_cyc_extra.active) cyc_apu_step_deferred();
}

// $8000-$FFFF through the PRG slots (MMC5's snoop comes at the cycle's end).
static CYC_HOT u8 read_prg_fast(u16 addr) { return cyc_bus_read_prg_plain(addr); }

// $FFFA-$FFFF, the vectors: a read of the NMI vector starts MMC5's frame,
// which its snoop at the cycle's end sees only with the bus unsettled.
static __attribute__((noinline)) u8 read_vector_fast(u16 addr) {
  unowe_tick0();
  return cyc_bus_read_prg_plain(addr);
}

static CYC_HOT u8 read_ram_fast(u16 addr) {
  CycHw& hw = g_cyc_hw;
  u8 value = hw.ram[addr & 0x7FF];
  hw.data_driven = 1;
  if (addr == 0x00FC && music_filter_active()) value &= 0xED;
  hw.data_bus = hw.internal_bus = value;
  return value;
}

// cyc_bus_read of the CPU's own address: RAM and $8000-$FFFF inline (PRG
// tested first for opcode fetches), the rest through the general decode.
template <bool PRG_FIRST>
static CYC_HOT u8 read_fast(u16 addr) {
  if (PRG_FIRST && cyc_bus_below_vectors(addr)) return read_prg_fast(addr);
  if (addr < 0x2000) return read_ram_fast(addr);
  if (!PRG_FIRST && cyc_bus_below_vectors(addr)) return read_prg_fast(addr);
  if (addr >= 0xFFFA) return read_vector_fast(addr);
  return cyc_bus_read(addr);
}

static CYC_HOT void write_fast(u16 addr, u8 value) {
  CycHw& hw = g_cyc_hw;
  if (addr >= 0x2000) {
    cyc_bus_write(addr, value);
    return;
  }
  const u32 i = addr & 0x7FF;
  if (g_cyc_write_watch[i] && hw.ram[i] != value && g_cyc_write_watch_fn) {
    unowe_tick0();
    g_cyc_write_watch_fn(i, value);
  }
  hw.ram[i] = value;
  hw.data_bus = hw.internal_bus = value;
}

// The same outside the fast mode: the PRG read keeps the board's snoop, and
// a traced access takes the general decode, which captures it.
static CYC_HOT u8 read_prg_general(u16 addr) {
  const u8 value = cyc_bus_read_prg_plain(addr);
  cyc_board_read_snoop(addr, value);
  return value;
}

template <bool PRG_FIRST>
static CYC_HOT u8 read_general(u16 addr) {
  if (__builtin_expect(!g_cyc_trace_on, 1)) {
    if (PRG_FIRST && addr >= 0x8000) return read_prg_general(addr);
    if (addr < 0x2000) return read_ram_fast(addr);
    if (!PRG_FIRST && addr >= 0x8000) return read_prg_general(addr);
  }
  return cyc_bus_read(addr);
}

// A RAM write inline unless traced or watched by the MMC5.
static CYC_HOT void write_general(u16 addr, u8 value) {
  if (addr < 0x2000 && !g_cyc_trace_on && g_cyc_cart.mapper != 5) write_fast(addr, value);
  else cyc_bus_write(addr, value);
}

template <bool FAST, u32 FLAGS>
u8 cyc_bus_cpu_read(u16 addr) {
  u8 v;
  if constexpr (FAST) {
    cycle_begin_fast(addr, CYC_ACCESS_READ);
    if constexpr ((FLAGS & (CYC_CYCLE_POLL | CYC_CYCLE_POLL_KEEP)) != 0) cyc_cpu_poll(FLAGS);
    v = read_fast<false>(addr);
    cycle_end_fast();
  } else {
    cyc_bus_cycle_begin(addr, CYC_ACCESS_READ);
    if constexpr ((FLAGS & (CYC_CYCLE_POLL | CYC_CYCLE_POLL_KEEP)) != 0) cyc_cpu_poll(FLAGS);
    v = read_general<false>(addr);
    cyc_bus_cycle_end((u8)((FLAGS >> 2) & 1));
  }
  return v;
}

template <bool FAST, u32 FLAGS>
void cyc_bus_cpu_write(u16 addr, u8 value) {
  if constexpr (FAST) {
    cycle_begin_fast(addr, CYC_ACCESS_WRITE);
    if constexpr ((FLAGS & CYC_CYCLE_POLL) != 0) cyc_cpu_poll(CYC_CYCLE_POLL);
    write_fast(addr, value);
    cycle_end_fast();
  } else {
    cyc_bus_cycle_begin(addr, CYC_ACCESS_WRITE);
    if constexpr ((FLAGS & CYC_CYCLE_POLL) != 0) cyc_cpu_poll(CYC_CYCLE_POLL);
    write_general(addr, value);
    cyc_bus_cycle_end((u8)((FLAGS >> 2) & 1));
  }
}

template <bool FAST>
u8 cyc_bus_cpu_fetch(u16 addr) {
  u8 v;
  if constexpr (FAST) {
    cycle_begin_fast(addr, CYC_ACCESS_FETCH);
    v = read_fast<true>(addr);
    cycle_end_fast();
  } else {
    cyc_bus_cycle_begin(addr, CYC_ACCESS_FETCH);
    v = read_general<true>(addr);
    cyc_bus_cycle_end(0);
  }
  return v;
}

// The phases n settled cycles owe (cyc_pal_settled_phases), the PAL phase
// stepped past them.
static u32 settled_run_phases(u32 n) {
  if (__builtin_expect(g_cyc_bus_settled == CYC_SETTLED_NTSC, 1)) return 6 * n;
  u32 ph = g_cyc_region.phase, sum = 32 * (n / 5);
  for (u32 i = n % 5; i; i--) {
    sum += kCycPalSettled[ph];
    ph = ph == 4 ? 0 : ph + 1;
  }
  g_cyc_region.phase = (u8)ph;
  return sum;
}

// Counted cycles (cyc_bus_batch.h) are settled fast cycles whose
// bookkeeping is made here at once.
__attribute__((noinline)) void cyc_bus_batch_apply() {
  CycBusBatch& b = g_cyc_bus_batch;
  const u32 n = b.n;
  b.n = 0;
  CycHw& hw = g_cyc_hw;
  assert(n && g_cyc_bus_settled && hw.tick == 1 && g_cyc_apu_lazy.quiet >= n);
  g_cyc_ppu_owed += settled_run_phases(n);
  assert(g_cyc_ppu_owed <= g_cyc_ppu_horizon);
  hw.cycles += n;
  g_cyc_apu_lazy.quiet -= n;
  g_cyc_apu_lazy.owed += n;
  hw.cpu_addr = (u16)b.last;
  const u32 kind = b.last >> 16;
  hw.cpu_reading = kind != CYC_ACCESS_WRITE;
  g_cyc_bus_fetch = kind == CYC_ACCESS_FETCH;
  g_cyc_stall_cycles = 0;
}

// The flag sets the interpreter uses.
#define CYC_BUS_CYCLES(F)                                                      \
  template u8 cyc_bus_cpu_read<F, 0>(u16);                                     \
  template u8 cyc_bus_cpu_read<F, CYC_CYCLE_POLL>(u16);                        \
  template u8 cyc_bus_cpu_read<F, CYC_CYCLE_LAST>(u16);                        \
  template u8 cyc_bus_cpu_read<F, CYC_CYCLE_POLL | CYC_CYCLE_LAST>(u16);       \
  template u8 cyc_bus_cpu_read<F, CYC_CYCLE_POLL_KEEP | CYC_CYCLE_LAST>(u16);  \
  template void cyc_bus_cpu_write<F, 0>(u16, u8);                              \
  template void cyc_bus_cpu_write<F, CYC_CYCLE_POLL>(u16, u8);                 \
  template void cyc_bus_cpu_write<F, CYC_CYCLE_POLL | CYC_CYCLE_LAST>(u16, u8); \
  template u8 cyc_bus_cpu_fetch<F>(u16);
CYC_BUS_CYCLES(false)
CYC_BUS_CYCLES(true)
#undef CYC_BUS_CYCLES

// ---- 5. IRQ line -----------------------------------------------------------

static CYC_HOT void update_irq() {
  const CycCart& c = g_cyc_cart;
  u8 board;
  if (c.mapper == 20)
    board = c.fds_drive.timer_irq | c.fds_drive.disk_irq;
  else if (c.mapper == 5)
    board = (c.mmc5_irq_pending && c.mmc5_irq_enable) || c.mmc5_timer_irq ||
            (c.mmc5_pcm_irq && (c.mmc5_pcm_ctrl & 0x80));
  else
    board = c.irq_pending && !g_cyc_irq_board_hold;
  g_cyc_irq_board_hold = 0;
  CycApu& a = g_cyc_apu;
  g_cyc_hw.irq_line = (a.dmc_irq || a.frame_irq_out || board) ? 1 : 0;
  // The frame IRQ reaches the line one update after the APU raises it.
  if (a.frame_irq && !a.irq_inhibit) a.frame_irq_out = 1;
}

void cyc_bus_update_irq() { update_irq(); }

// ---- 6. DMA stall cycle ----------------------------------------------------

// The halted CPU's address is read again, with all its side effects.
static void dma_dummy_read() {
  if (g_cyc_trace_on) g_cyc_trace_cycle.dummy = 1;
  cyc_bus_read(g_cyc_hw.cpu_addr);
}

static void oam_write_step() {
  CycApu& a = g_cyc_apu;
  cyc_bus_write(0x2004, a.oam_dma_value);
  a.oam_dma_index = (u8)(a.oam_dma_index + 1);
  if (a.oam_dma_index == 0) {
    a.oam_dma = 0;
    a.oam_dma_aligned = 0;
  }
}

void cyc_bus_dma() {
  CycApu& a = g_cyc_apu;
  if (g_cyc_trace_on) g_cyc_trace_cycle.dma = 1;
  const bool put = g_cyc_extra.active ? (g_cyc_hw.cycles & 1) != 0 : a.put != 0;
  if (a.oam_dma && a.oam_dma_first) {
    a.oam_dma_first = 0;
    if (!put) a.oam_dma_halt = 1;
  }
  if (put) {
    if (a.dmc_dma) {
      if (!a.oam_dma || a.oam_dma_halt) dma_dummy_read();
      else if (a.oam_dma_aligned) oam_write_step();
      else dma_dummy_read();
    } else if (a.oam_dma_halt || !a.oam_dma_aligned) {
      dma_dummy_read();
    } else {
      oam_write_step();
    }
    return;
  }
  if (a.dmc_dma && !a.dmc_dma_halt) {
    cyc_apu_dmc_fetch();
  } else if (a.oam_dma_halt || (a.dmc_dma && !a.oam_dma)) {
    dma_dummy_read();
  } else {
    a.oam_dma_value = cyc_bus_read((u16)(a.oam_dma_page * 256 + a.oam_dma_index));
    a.oam_dma_aligned = 1;
  }
  a.dmc_dma_halt = a.oam_dma_halt = 0;
}

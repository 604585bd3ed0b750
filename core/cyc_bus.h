// CPU bus, master clock, IRQ line and DMA stall cycles.
//
// Every CPU bus cycle goes through here: cyc_bus_cycle_begin finishes the
// previous cycle's master ticks and inserts DMA stall cycles, the access is
// made with cyc_bus_read / cyc_bus_write, and cyc_bus_cycle_end counts the
// cycle and runs its tick 0 (the remaining ticks run lazily at the next begin).
//
// The records below are written raw into save states: their layout is fixed.
#pragma once

#include "core/cyc_types.h"

// Bus cycle kinds of cyc_bus_cycle_begin.
enum : u8 {
  CYC_ACCESS_NONE = 0,   // no access (first cycle of a reset)
  CYC_ACCESS_READ = 1,
  CYC_ACCESS_WRITE = 2,
  CYC_ACCESS_FETCH = 3,  // opcode fetch
};

// Bus, clock and 2 KB RAM (save-state section "HW  ").
struct CycHw {
  u8 tick;           // master ticks of the current CPU cycle already run
  u8 align;          // CPU/PPU alignment 0..3 (NTSC)
  u8 reserved0[6];
  u64 cycles;        // CPU cycles since power-on, stall cycles included
  u16 cpu_addr;      // address of the current CPU bus cycle
  u8 cpu_reading;    // the current cycle is a read (kind 1 or 3)
  u8 data_bus;       // open-bus value
  u8 internal_bus;   // CPU-internal bus (source of $4015 bit 5)
  u8 data_driven;    // something drove the data bus during the current read
  u8 irq_line;       // combined IRQ input of the CPU
  u8 ram[2048];      // CPU RAM, mirrored through $0000-$1FFF
  u8 reserved1;
};
static_assert(offsetof(CycHw, tick) == 0);
static_assert(offsetof(CycHw, align) == 1);
static_assert(offsetof(CycHw, reserved0) == 2);
static_assert(offsetof(CycHw, cycles) == 8);
static_assert(offsetof(CycHw, cpu_addr) == 16);
static_assert(offsetof(CycHw, cpu_reading) == 18);
static_assert(offsetof(CycHw, data_bus) == 19);
static_assert(offsetof(CycHw, internal_bus) == 20);
static_assert(offsetof(CycHw, data_driven) == 21);
static_assert(offsetof(CycHw, irq_line) == 22);
static_assert(offsetof(CycHw, ram) == 23);
static_assert(offsetof(CycHw, reserved1) == 2071);
static_assert(sizeof(CycHw) == 2072);

// Region timing (save-state section "REGN").
struct CycRegion {
  u8 pal;          // 1 = PAL timing
  u8 phase;        // PAL CPU/PPU phase 0..4
  u8 reserved[6];
};
static_assert(offsetof(CycRegion, pal) == 0);
static_assert(offsetof(CycRegion, phase) == 1);
static_assert(offsetof(CycRegion, reserved) == 2);
static_assert(sizeof(CycRegion) == 8);

// Extra idle scanlines after line 240 (save-state section "TIME").
struct CycExtraScanlines {
  u16 scanlines;   // extra lines per frame, 0..262
  u16 line;        // extra lines done in this frame
  u8 active;       // an extra line is running: no APU clock, DMA parity from cycles
  u8 reserved[3];
};
static_assert(offsetof(CycExtraScanlines, scanlines) == 0);
static_assert(offsetof(CycExtraScanlines, line) == 2);
static_assert(offsetof(CycExtraScanlines, active) == 4);
static_assert(offsetof(CycExtraScanlines, reserved) == 5);
static_assert(sizeof(CycExtraScanlines) == 8);

// Light gun (save-state section "ZAPP").
struct CycZapper {
  u64 dot_count;     // PPU dots counted while a Zapper is attached
  u64 light_until;   // the sensor sees light while dot_count is below this
  i16 x;             // aim point in picture pixels, -1 off the screen
  i16 y;
  u8 attached;       // 0 none, 1 the $4016 port, 2 the $4017 port
  u8 trigger;        // trigger pulled
  u8 reserved[2];
};
static_assert(offsetof(CycZapper, dot_count) == 0);
static_assert(offsetof(CycZapper, light_until) == 8);
static_assert(offsetof(CycZapper, x) == 16);
static_assert(offsetof(CycZapper, y) == 18);
static_assert(offsetof(CycZapper, attached) == 20);
static_assert(offsetof(CycZapper, trigger) == 21);
static_assert(offsetof(CycZapper, reserved) == 22);
static_assert(sizeof(CycZapper) == 24);

extern CycHw g_cyc_hw;
extern CycRegion g_cyc_region;
// Master ticks in a CPU cycle: 12 NTSC, 16 PAL.
inline u32 cyc_bus_cycle_ticks() { return g_cyc_region.pal ? 16 : 12; }
// PAL: tick t of a cycle at phase p (0..4) has a clock phase, a dot being
// five ticks (its phase 1 where t + p is a multiple of five, its phase 2
// two ticks later); the phases among ticks [from, 16).
constexpr bool cyc_pal_phase_at(u32 t, u32 p) { return (t + p) % 5 == 0 || (t + p) % 5 == 2; }
constexpr u32 cyc_pal_phases(u32 from, u32 p) {
  return from >= 16 ? 0 : (cyc_pal_phase_at(from, p) ? 1 : 0) + cyc_pal_phases(from + 1, p);
}
// The phases a settled cycle owes at once: six on NTSC; on PAL, at phase p,
// ticks 1..15 of the cycle and tick 0 of the next (owed ahead): 6 or 7,
// 32 in five cycles.
constexpr u32 cyc_pal_settled_phases(u32 p) {
  return cyc_pal_phases(1, p) + (cyc_pal_phase_at(0, (p + 1) % 5) ? 1 : 0);
}
inline constexpr u8 kCycPalSettled[5] = {(u8)cyc_pal_settled_phases(0), (u8)cyc_pal_settled_phases(1),
                                         (u8)cyc_pal_settled_phases(2), (u8)cyc_pal_settled_phases(3),
                                         (u8)cyc_pal_settled_phases(4)};
static_assert(kCycPalSettled[0] + kCycPalSettled[1] + kCycPalSettled[2] + kCycPalSettled[3] + kCycPalSettled[4] == 32);
extern CycExtraScanlines g_cyc_extra;
extern CycZapper g_cyc_zapper;
// The current cycle is an opcode fetch.
extern u8 g_cyc_bus_fetch;
// DMA stall cycles inserted before the current cycle (0 at each cycle start).
extern u32 g_cyc_stall_cycles;

// Starts a bus cycle of `kind` at `addr`: finishes the previous cycle's
// ticks, runs any DMA stall cycles, leaves tick at 0 for the access.
void cyc_bus_cycle_begin(u16 addr, u8 kind);
// The read access of the current cycle (also used by DMA).
u8 cyc_bus_read(u16 addr);
// The write access of the current cycle.
void cyc_bus_write(u16 addr, u8 value);
// Ends the current cycle: trace, cycle count, tick 0.
void cyc_bus_cycle_end(u8 last);
// The n ticks of a PPU register access from the current tick on, their PPU
// phases owed instead of run (deferred running on and the horizon allowing);
// tick moves past them. False, with the ticks still to run, otherwise.
bool cyc_bus_access_ticks_owed(u32 n);
// The PPU caught up at a PPU register access (cyc_ppu_sync), keeping what is
// left of the horizon where no register access can shorten it
// (cyc_bus_ppu_keep_ok: deferred running on such a board), so the cycles
// after the access owe their phases without measuring it again.
void cyc_bus_ppu_sync_keep();
bool cyc_bus_ppu_keep_ok();
// One master tick t (the caller has already set tick = t + 1).
void cyc_bus_tick_ntsc(u32 t);
void cyc_bus_tick_pal(u32 t);
// The interpreter's whole bus cycles: begin, the interrupt poll FLAGS ask
// for (CYC_CYCLE_* of cyc_cpu.h, as cyc_cpu_read / cyc_cpu_write take
// them), the access, end. FAST is the frame runner's deferred mode without
// the trace, chosen once per instruction: no disk drive, no disk snoops, so
// those checks drop out.
template <bool FAST, u32 FLAGS>
u8 cyc_bus_cpu_read(u16 addr);
template <bool FAST, u32 FLAGS>
void cyc_bus_cpu_write(u16 addr, u8 value);
// The opcode fetch cycle (no poll, no trace step).
template <bool FAST>
u8 cyc_bus_cpu_fetch(u16 addr);
// Recomputes irq_line from the APU and the board; latches frame_irq_out.
void cyc_bus_update_irq();
// Set by a board whose /IRQ rose at NTSC ticks 4..6 of the current cycle:
// the rise reaches irq_line one update later. The next update clears it, so
// it never outlives the cycle (no save state sees it).
extern u8 g_cyc_irq_board_hold;
// The fast cycles' NMI sample, IRQ update and DMA check have been made and
// nothing they read has changed since, so the next fast cycle skips them.
// Whatever may change their inputs clears it (a catch-up or a PPU phase run
// in step, any access outside RAM and PRG ROM, a full APU step, DMA, a RAM
// watch); so does every entry into and exit from the fast cycles. A settled
// cycle owes its tick-0 phase ahead, which an access through the general
// decode gives back. Its value tells the region (the settled cycles' phases
// differ). Never saved.
enum : u8 { CYC_SETTLED_NTSC = 1, CYC_SETTLED_PAL = 2 };
extern u8 g_cyc_bus_settled;
// Ends a settled stretch: MMC5 then counts the idle checks of the cycles
// whose steps the settled cycle ends skipped.
void cyc_bus_settled_end();
inline void cyc_bus_unsettle() {
  if (g_cyc_bus_settled) {
    g_cyc_bus_settled = 0;
    cyc_bus_settled_end();
  }
}
// One DMA stall cycle's access.
void cyc_bus_dma();

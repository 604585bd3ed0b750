// Counted cycles: the settled fast cycles of one instruction, their
// bookkeeping applied once.
//
// A settled cycle (g_cyc_bus_settled) that reads RAM or PRG ROM, or writes
// unwatched RAM, does nothing but its access and counting: six PPU phases
// owed (on PAL 6 or 7 by the phase, which steps), a CPU cycle, an APU step skipped, the tick back at 1, and the
// cycle's address and kind on record. When the PPU horizon and the APU's
// quiet stretch both reach past a whole instruction, the interpreter only
// counts such cycles and applies the counts at the instruction's end, or
// before the first cycle that is not plain, which then runs as a fast cycle
// from exactly the state the counted ones would have left.
#pragma once

#include <cassert>

#include "core/cart/cyc_cart.h"
#include "core/cyc_apu.h"
#include "core/cyc_bus.h"
#include "core/cyc_ppu.h"
#include "core/cyc_run.h"
#include "core/fds/cyc_fds.h"

// The most cycles an instruction takes: eight (a read-modify-write through
// (zp,X) or (zp),Y; an interrupt sequence with its fetch has seven).
constexpr u32 CYC_BUS_BATCH_MOST = 8;

struct CycBusBatch {
  u32 n = 0;       // cycles counted, not yet applied
  i32 limit = -1;  // another instruction may be counted while n <= limit:
                   // the room the horizon and the APU's quiet stretch left,
                   // less CYC_BUS_BATCH_MOST (-1 while not counting, so that
                   // one compare tells both)
  u32 last = 0;    // the last counted cycle's address, its kind in bits 16-17
  u8 on = 0;       // counting (cleared by the first cycle that is not plain)
};
extern CycBusBatch g_cyc_bus_batch;

// The byte of a PRG slot word that is not plain ROM: the board's RAM, a page
// the disk system hooks, or open bus (the data bus, not driven).
inline __attribute__((always_inline)) u8 cyc_bus_read_prg_other(u16 addr, u32 slot) {
  CycHw& hw = g_cyc_hw;
  u8 value;
  if (__builtin_expect(!(slot & (CYC_SLOT_OPEN | CYC_SLOT_HOOK)), 1)) {
    value = g_cyc_cart.ram[(slot | (addr & 0xFFF)) & CYC_SLOT_RAM_MASK];
    hw.data_driven = 1;
  } else if (slot & CYC_SLOT_HOOK) {
    value = cyc_fds_hook_read(addr);
  } else {
    value = hw.data_bus;
    hw.data_driven = 0;
  }
  hw.data_bus = hw.internal_bus = value;
  return value;
}

// A plain PRG ROM slot: no flag bit set.
inline __attribute__((always_inline)) bool cyc_bus_prg_rom_slot(u32 slot) {
  return !(slot & (CYC_SLOT_OPEN | CYC_SLOT_RAM | CYC_SLOT_HOOK));
}

// PRG ROM read through the slots, as the fast cycles make it ($8000-$FFFF,
// no snoop but the disk system's hooks): an open slot gives the data bus, a
// RAM slot the board's RAM.
inline __attribute__((always_inline)) u8 cyc_bus_read_prg_plain(u16 addr) {
  CycHw& hw = g_cyc_hw;
  const u32 slot = g_cyc_cart.prg_slots[(addr >> 12) & 7];
  if (__builtin_expect(!cyc_bus_prg_rom_slot(slot), 0)) return cyc_bus_read_prg_other(addr, slot);
  assert((slot | (addr & 0xFFFu)) < (u32)g_cyc_cart.prg_banks * 4096u);
  const u8 value = g_cyc_cart.prg[slot | (addr & 0xFFF)];
  hw.data_driven = 1;
  hw.data_bus = hw.internal_bus = value;
  return value;
}

// Applies the counted cycles (some), out of line: every access site of the
// interpreter that is not plain flushes, and this way each costs a call.
void cyc_bus_batch_apply();

// Applies the counted cycles and stops counting.
inline __attribute__((always_inline)) void cyc_bus_batch_flush() {
  CycBusBatch& b = g_cyc_bus_batch;
  b.on = 0;
  b.limit = -1;
  if (b.n) cyc_bus_batch_apply();
}

// Room for a settled cycle's phases: the cycles the phases left before the
// horizon allow, at most six a cycle on NTSC, seven on PAL (a multiply by
// 2^34 / phases, the value of g_cyc_bus_settled picking it, so that the
// region costs no test; PAL's rounds down).
inline constexpr u32 kCycBusSettledRoom[3] = {0, 0xAAAAAAABu, 0x92492492u};
static_assert(CYC_SETTLED_NTSC == 1 && CYC_SETTLED_PAL == 2);

// cyc_bus_batch_start past its first compare: the counts applied, counting
// starts afresh where the bus is settled and the room reaches past a whole
// instruction.
inline __attribute__((always_inline)) bool cyc_bus_batch_restart() {
  CycBusBatch& b = g_cyc_bus_batch;
  if (b.on) cyc_bus_batch_flush();
  const u32 settled = g_cyc_bus_settled;
  if (!settled) return false;
  const u32 owed = g_cyc_ppu_owed, horizon = g_cyc_ppu_horizon;
  const u32 left = horizon > owed ? horizon - owed : 0;
  u32 room = (u32)((u64)left * kCycBusSettledRoom[settled] >> 34);
  if (room > g_cyc_apu_lazy.quiet) room = g_cyc_apu_lazy.quiet;
  if (room < CYC_BUS_BATCH_MOST) return false;
  b.limit = (i32)(room - CYC_BUS_BATCH_MOST);
  b.on = 1;
  return true;
}

// Whether the next instruction's cycles (CYC_BUS_BATCH_MOST at most) may
// all be counted, going on with the counting under way or starting it (the
// counts applied first when the room left is too small).
inline __attribute__((always_inline)) bool cyc_bus_batch_start() {
  const CycBusBatch& b = g_cyc_bus_batch;
  if (__builtin_expect((i32)b.n <= b.limit, 1)) return true;
  return cyc_bus_batch_restart();
}

// $8000-$FFF9: PRG below the vectors, in one signed compare.
inline __attribute__((always_inline)) bool cyc_bus_below_vectors(u16 addr) { return (i16)addr < (i16)-6; }

// A counted read of `kind` (read or fetch) at addr: RAM but $00FC (which the
// music filter may change) or $8000-$FFF9 (MMC5 snoops the NMI vector's
// read) but the disk-ID check's first two bytes (whose snoop keeps the
// cycle). False, with the counted cycles applied, for any other address.
inline __attribute__((always_inline)) bool cyc_bus_batch_read(u16 addr, u8 kind, u8* value) {
  CycBusBatch& b = g_cyc_bus_batch;
  if (__builtin_expect(b.on, 1)) {
    if (cyc_bus_below_vectors(addr)) {
      const u32 slot = g_cyc_cart.prg_slots[(addr >> 12) & 7];
      if (__builtin_expect(cyc_bus_prg_rom_slot(slot), 1)) {
        *value = cyc_bus_read_prg_plain(addr);
      } else if ((slot & CYC_SLOT_HOOK) && (u16)(addr - g_fds_hle.id_check) < 2) {
        cyc_bus_batch_flush();
        return false;
      } else {
        *value = cyc_bus_read_prg_other(addr, slot);
      }
    } else if (addr < 0x2000 && addr != 0x00FC) {
      CycHw& hw = g_cyc_hw;
      *value = hw.ram[addr & 0x7FF];
      hw.data_driven = 1;
      hw.data_bus = hw.internal_bus = *value;
    } else {
      cyc_bus_batch_flush();
      return false;
    }
    b.n++;
    b.last = addr | (u32)kind << 16;
    return true;
  }
  return false;
}

// A counted opcode fetch from `slot`, a plain PRG ROM slot
// (cyc_bus_prg_rom_slot), below the vectors: cyc_bus_batch_read's for it, the caller having
// looked the slot up already (a run of ROM code tests it anyway).
inline __attribute__((always_inline)) u8 cyc_bus_batch_fetch_rom(u16 addr, u32 slot) {
  CycBusBatch& b = g_cyc_bus_batch;
  CycHw& hw = g_cyc_hw;
  assert(b.on && cyc_bus_below_vectors(addr) && cyc_bus_prg_rom_slot(slot));
  assert((slot | (addr & 0xFFFu)) < (u32)g_cyc_cart.prg_banks * 4096u);
  const u8 value = g_cyc_cart.prg[slot | (addr & 0xFFF)];
  hw.data_driven = 1;
  hw.data_bus = hw.internal_bus = value;
  b.n++;
  b.last = addr | (u32)CYC_ACCESS_FETCH << 16;
  return value;
}

// A counted write: RAM no watch looks at. False, the counts applied, else.
inline __attribute__((always_inline)) bool cyc_bus_batch_write(u16 addr, u8 value) {
  CycBusBatch& b = g_cyc_bus_batch;
  if (__builtin_expect(b.on, 1)) {
    if (addr < 0x2000 && !g_cyc_write_watch[addr & 0x7FF]) {
      CycHw& hw = g_cyc_hw;
      hw.ram[addr & 0x7FF] = value;
      hw.data_bus = hw.internal_bus = value;
      b.n++;
      b.last = addr | (u32)CYC_ACCESS_WRITE << 16;
      return true;
    }
    cyc_bus_batch_flush();
  }
  return false;
}

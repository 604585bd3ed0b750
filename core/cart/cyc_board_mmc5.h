// MMC5 (mapper 5): PRG modes with RAM banks, two CHR register sets, expansion
// RAM, nametable mapping with fill mode, vertical split, scanline interrupt
// found by watching PPU reads, cycle timer, multiplier and the pulse/PCM
// register side of its sound.
#pragma once

#include "core/cyc_types.h"

struct CycCart;

// Reset registers and layout (after the framework's reset).
void cyc_board_mmc5_reset();
// Every CPU write the board sees (also below $4020: $2000, $2001, $5xxx).
void cyc_board_mmc5_write(u16 address, u8 value);
// CPU read of $4020-$7FFF; `*value` comes in as the open-bus byte. True when
// the board drove the bus.
bool cyc_board_mmc5_read(u16 address, u8* value);
// After every CPU read of $8000-$FFFF (NMI vector, PCM read mode).
void cyc_board_mmc5_read_snoop(u16 address, u8 value);
// PRG slots (and the $6000 RAM bank) from the PRG mode and $5113-$5117.
void cyc_board_mmc5_prg_sync();
// PRG slot word of RAM bank register value `bank`: RAM, or open bus.
u32 cyc_board_mmc5_ram_slot(u8 bank);
// Scanline detection: once per PPU read (pattern and nametable reads) with
// the PPU address; a second call before the read strobe ends is ignored.
void cyc_board_mmc5_scanline(u16 address);
// CHR buffer offset of pattern address `address` ($0000-$1FFF); no side
// effects, so peeks may use it too.
u32 cyc_board_mmc5_chr_addr(u16 address);
// Nametable byte of a PPU read of $2000-$3FFF (always claimed; without the
// read strobe no byte is supplied).
bool cyc_board_mmc5_nametable_fetch(u16 address, bool rd, u8* value);
// Deferred PPU: a steady run read through windows of the current mapping
// (bg and spr: the pattern slots of background and sprite fetches, nt: the
// four nametable pages); false where the mapping has no such windows.
bool cyc_board_mmc5_windows(const u8* bg[8], const u8* spr[8], const u8* nt[4]);
// What those windows are made of: the same key, the same windows.
struct CycMmc5WindowKey {
  const u8* chr;
  u32 chr_size, chr_banks;
  u16 chr_regs[12];
  u8 chr_mode, chr_is_ram, tall, inside, last_set_b, nt_map, exram_nt, fill_tile, fill_attr, pad[3];
};
void cyc_board_mmc5_window_key(CycMmc5WindowKey* k);
// Whether a steady render-line run may start after dot `dot`: no split, no
// extended attributes, CHR in whole pages, the read count in step with the dots.
bool cyc_board_mmc5_steady_ok(u32 dot);
// After a steady run: n reads of whole fetch groups (each ending on a
// pattern read) that the detector only counts, before the reads replayed.
void cyc_board_mmc5_skip_reads(u32 n);
// A read of the steady run, in order, as the detector would have seen it.
void cyc_board_mmc5_replay_read(u16 address);
// The idle checks of the CPU cycles run while PPU phases were owed, to be
// made by the catch-up against the read strobe as it stood at each cycle's
// start (master tick `first`, then one cycle apart). While the bus is
// settled its cycle ends skip the board's step: those checks are owed too,
// counted from the cycle count when the stretch ends or a catch-up comes
// first. Empty whenever the PPU is caught up and the bus unsettled, so
// never saved.
struct CycMmc5IdleOwed {
  u32 count;
  u64 first;
  u8 settled;       // a settled stretch is on
  u64 settled_at;   // the cycle ends up to this one are counted
};
extern CycMmc5IdleOwed g_cyc_mmc5_idle_owed;
// The bus settles (from the next cycle end on), or its stretch ends.
void cyc_board_mmc5_settle_begin();
void cyc_board_mmc5_settle_end();
// Counts the checks of the settled cycle ends so far as owed.
void cyc_board_mmc5_settled_owed();
// The cycle step may be skipped (cyc_board_cycle_idle): the timer off, the
// pulses running behind or with the APU, no PCM read mode (which snoops
// reads); the idle checks are owed as in deferred running.
bool cyc_board_mmc5_cycle_idle();
// One cycle's idle check, with the PPU read strobe `rd`; n such checks.
void cyc_board_mmc5_idle_step(bool rd);
void cyc_board_mmc5_idle_steps(bool rd, u32 n);
// Once per CPU cycle: idle detection, timer, and (unless the sound runs
// behind, g_cyc_board_sound_lazy) the pulse timers and frame divider.
void cyc_board_mmc5_cycle();
// One step of the pulse timers and frame divider; true when something the
// sound level is made of may have moved.
bool cyc_board_mmc5_sound_cycle();
// n such steps at once, for pulses running behind the CPU (the registers
// hold through them).
void cyc_board_mmc5_sound_run(u32 n);
// How many of the next steps surely leave the sound level as it is: none
// moves a pulse with length on to its next duty step (its timer at 0) or
// clocks the envelopes and lengths.
u32 cyc_board_mmc5_sound_quiet();
// Save-state check of the MMC5 fields of a saved cartridge record.
bool cyc_board_mmc5_state_ok(const CycCart* saved);

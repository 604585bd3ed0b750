// Konami VRC boards: VRC1 (75), VRC2/VRC4 (21, 22, 23, 25), VRC3 (73), VRC6
// (24, 26) with its sound generators, and the VRC7 (85) register side with
// its clock to the FM synthesizer. VRC4, VRC6 and VRC7 share the VRC
// interrupt counter with its 341/3 scanline prescaler.
#pragma once

#include "core/cart/cyc_cart.h"

// True for the mappers this family runs.
bool cyc_vrc_handles(u16 mapper);
// Reset layout of the loaded VRC board (after the framework's reset).
void cyc_vrc_reset();
// CPU write to $4020-$FFFF, including the $6000-$7FFF window.
void cyc_vrc_write(u16 address, u8 value);
// CPU read of $4020-$7FFF; true when the bus is driven.
bool cyc_vrc_read(u16 address, u8* value);
// One CPU cycle: interrupt counter, VRC6 generators, VRC7 sample clock
// (the last two left to cyc_vrc_sound_run while the sound runs behind).
void cyc_vrc_cpu_cycle();
// The counter is off and, on VRC6/VRC7, the sound runs behind (the cycle
// step does nothing).
bool cyc_vrc_cycle_idle();
// VRC6/VRC7: n cycles of the sound side at once, as n cycle steps would
// run it.
void cyc_vrc_sound_run(u32 n);
// The same for one cycle (cheaper than a run of one); false when nothing
// the level is made of moved.
bool cyc_vrc_sound_cycle();
// The next steps that surely leave the chip's level as it is: VRC6 those in
// which no enabled generator steps (all while it is halted), VRC7 those
// before its next sample.
u32 cyc_vrc_sound_quiet();
// VRC6 nametable A10 (0 or 0x400) of a $2000-$3FFF address.
u16 cyc_vrc_nametable_a10(u16 address);
// VRC6 nametables read from CHR while $B003 bit 4 is set.
bool cyc_vrc_nametable_fetch(u16 address, bool rd, u8* value);
// The same page whole for the deferred fetches: true with *window its 1 KB
// while CHR answers (the board has CHR in whole 1 KB banks).
bool cyc_vrc_nametable_window(u16 address, const u8** window);

// VRC2/VRC4 slots, mirroring and RAM enables from the registers.
void cyc_board_vrc24_sync();
// VRC2/VRC4 register write ($8000-$FFFF).
void cyc_board_vrc24_write(u16 address, u8 value);
// VRC6 slots and RAM enables from the registers.
void cyc_board_vrc6_sync();
// VRC6 register write ($8000-$FFFF).
void cyc_board_vrc6_write(u16 address, u8 value);
// The 1 KB CHR bank that nametable quarter `quarter` (0-3) shows.
u32 cyc_board_vrc6_chr_addr(u32 quarter);
// Board reset of the VRC7: the FM synthesizer is made anew when `recreate`
// (or when there is none yet; only a restart keeps its vibrato phase), the
// register copy is cleared and the banks are laid out. Other boards: no
// synthesizer. Never fails: the synthesizer has static storage.
void cyc_board_vrc7_init(bool recreate);
// VRC7 slots, mirroring and RAM enables from the registers.
void cyc_board_vrc7_sync();
// VRC7 register write ($8000-$FFFF).
void cyc_board_vrc7_write(u16 address, u8 value);
// After a save-state load: the synthesizer restarts and takes the registers
// $00-$07, $0F, $10-$15, $20-$25 and $30-$35 from the record's copy.
void cyc_board_vrc7_state_loaded();
// Save-state range check of the VRC fields a loaded record would index with.
bool cyc_vrc_state_ok(const CycCart* saved);

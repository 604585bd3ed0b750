// Sunsoft, Namco, Jaleco, Tengen, Taito and Irem chip boards: FME-7 with the
// 5B sound chip (69), Sunsoft-3 (67), Sunsoft-4 (68), Namco 163 (19), Namco
// 175/340 (210), Jaleco SS88006 (18), Tengen RAMBO-1 (64, 158), Taito TC0190
// (33), TC0690 (48), X1-005 (80, 207), X1-017 (82, 552), Irem G-101 (32) and
// H3001 (65).
#pragma once

#include "core/cart/cyc_cart.h"

// Sunsoft 5B volume of levels 0-31 (levels 0 and 1 are silent); built at
// the first board reset.
extern double g_s5b_volume[32];
// Builds g_s5b_volume once per process.
void cyc_s5b_volume_build();

// True for the mappers this family runs.
bool cyc_chips_handles(u16 mapper);
// Reset layout (after the framework's reset).
void cyc_chips_reset();
// CPU write to $4020-$FFFF, including the $6000-$7FFF window.
void cyc_chips_write(u16 address, u8 value);
// CPU read of $4020-$7FFF; true when the bus is driven.
bool cyc_chips_read(u16 address, u8* value);
// PPU address bus, every dot (64, 158: RAMBO-1 A12 counter).
void cyc_chips_ppu_bus_watch(u16 address);
// RAMBO-1 (64, 158): counting A12 rises up to and with the one that starts
// the /IRQ delay; ~0u while none can change what the CPU sees.
u32 cyc_chips_a12_clocks();
// The cycle step does nothing (18, 19, 48, 64, 65, 67, 69, 158): the
// counter is off or, for TC0690 and RAMBO-1 counting A12 rises, no /IRQ
// delay runs; on the sound boards (19, 69) the sound runs behind.
bool cyc_chips_cycle_idle();
// One CPU cycle: counters, the 5B and Namco 163 sound (the sound left to
// cyc_chips_sound_run while it runs behind).
void cyc_chips_cpu_cycle();
// 5B (69) and Namco 163 (19): n cycles of the sound at once, as n cycle
// steps would run it.
void cyc_chips_sound_run(u32 n);
// The same for one cycle (cheaper than a run of one); false when nothing
// the level is made of moved.
bool cyc_chips_sound_cycle();
// 5B and Namco 163: how many of the next cycles surely leave the chip's
// level as it is (told up to at least `most`; ~0u when it cannot change).
u32 cyc_chips_sound_quiet(u32 most);
// Nametable A10 (0 or 0x400) of the boards that give it: 19, 158, 207.
u16 cyc_chips_nametable_a10(u16 address);
// Nametables from CHR ROM: 19 (register below 0xE0) and 68 (control bit 4).
bool cyc_chips_nametable_fetch(u16 address, bool rd, u8* value);
// The same page whole for the deferred fetches: true with *window its 1 KB
// where CHR answers (the board has CHR in whole 1 KB banks).
bool cyc_chips_nametable_window(u16 address, const u8** window);
// Save-state range check: Namco 163 channel and sound address, FME-7
// command, 5B envelope level.
bool cyc_chips_state_ok(const CycCart* saved);

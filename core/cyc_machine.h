// The machine as a whole: cartridge loading, power-on and side-effect-free
// memory access from outside the CPU.
//
// The console has no machine object. Its state (the CycMachine set) is one
// static record per save-state section:
//   CycCpu g_cyc_cpu "CPU ", CycHw g_cyc_hw "HW  ", CycExtraScanlines
//   g_cyc_extra "TIME", CycRegion g_cyc_region "REGN", CycZapper g_cyc_zapper
//   "ZAPP", CycCart "CART" (+ "CHRR"), CycPpu "PPU ", the picture buffers
//   "PICI" / "PICL" / "PICB", CycApu g_cyc_apu "APU ", trace hash and count
//   "TRAC".
// None of the functions here advances the master clock.
#pragma once

#include "core/cyc_types.h"

// Settings read at power-on: region 0 NTSC, 1 PAL; RAM fill 1 zeros,
// 2 ones, anything else the $F0/$0F pattern.
extern int g_cyc_region_setting;
extern int g_cyc_ram_init;

// Battery-backed memory of one battery save: up to three parts, saved in
// index order as one raw file; a part with size 0 is absent.
struct CycNvRegion {
  u8* data[3];
  u64 size[3];
};
static_assert(offsetof(CycNvRegion, data) == 0);
static_assert(offsetof(CycNvRegion, size) == 24);
static_assert(sizeof(CycNvRegion) == 48);

// RGBA picture (256 x 240) written by cyc_ppu_frame_rgba, rows top to bottom.
extern u32 g_cyc_frame_rgba[256 * 240];

// Builds CycCart from an iNES / NES 2.0 image. False (nothing printed, the
// previous cartridge kept) for a bad header, an unknown board, unsupported
// sizes, a disk image or no memory.
bool cyc_machine_load_cart(const u8* image, size_t size);
// Powers on everything except the CPU record. The caller then zeroes
// g_cyc_cpu, sets reset_active and reset_request, and calls cyc_view_init.
void cyc_machine_power_on(u32 alignment);
// Battery memory of battery save n (0 or 1).
CycNvRegion cyc_cart_battery_region(u32 n);
// Reads CPU space without side effects; false for registers and unmapped space.
bool cyc_bus_peek(u16 address, u8* out);
// Writes RAM-like CPU space (only the write watch runs); false elsewhere.
bool cyc_bus_poke(u16 address, u8 value);
// Pattern byte the PPU would read at (address AND $1FFF).
u8 cyc_ppu_peek_chr(u16 address);
// Nametable byte for a $2000-$3EFF address through the board's mirroring.
u8 cyc_ppu_peek_nametable(u16 address);
// Converts the current picture to g_cyc_frame_rgba and returns it.
u32* cyc_ppu_frame_rgba();

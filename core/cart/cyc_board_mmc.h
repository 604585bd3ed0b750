// MMC boards: MMC1 (1, 155), MMC2/MMC4 (9, 10) and the MMC3 family (4, 118,
// 119 with the A12 scanline counter; 88, 95, 154, 206 without it).
//
// All state lives in the board block of g_cyc_cart; the framework's
// dispatchers (cyc_board.cpp) call these entries by mapper.
#pragma once

#include "core/cart/cyc_cart.h"
#include "core/cyc_types.h"

// True for the mappers this family runs.
bool cyc_mmc_handles(u16 mapper);
// Reset layout and registers (after the framework's reset).
void cyc_mmc_reset();
// A CPU write to $8000-$FFFF.
void cyc_mmc_write_high(u16 address, u8 value);
// A change of PPU A12 (MMC1 outer bank, MMC3 counter).
void cyc_mmc_a12_edge(u16 address);
// Every PPU dot with the PPU address bus: both chips act only when A12
// changes, so the common dot costs one compare.
inline void cyc_mmc_ppu_bus_watch(u16 address) {
  if (((address >> 12) & 1) != g_cyc_cart.a12_level) cyc_mmc_a12_edge(address);
}
// MMC1: PPU phases from now in which the watch cannot change what the CPU
// sees: ~0u while its A12-dependent outer bits agree for both pattern
// halves, else 0.
u32 cyc_mmc1_ppu_quiet_phases();
// MMC3 and TC0690 (48): counter clocks up to and with the one that raises
// /IRQ (48: starts its delay); ~0u while no clock can change what the CPU
// sees (/IRQ off or already low).
u32 cyc_mmc_a12_clocks();
// Nametable A10 of mappers 95 and 118 (0 or 0x400).
u16 cyc_mmc_nametable_a10(u16 address);

// PRG, CHR, mirroring, PRG RAM bank and RAM enables from the MMC1 registers.
void cyc_board_mmc1_sync();
// PRG and CHR slots of the MMC3 family.
void cyc_board_mmc3_sync();
// CHR slots of MMC2/MMC4 from the latches.
void cyc_board_mmc2_sync();
// The MMC3 A12 counter with its low-time filter; also serves mapper 48,
// whose zero count starts its interrupt delay instead of raising /IRQ.
void cyc_board_mmc3_a12(u16 address);

// Save-state check of a saved cartridge record: true when the fields these
// boards use as indexes or counts are in range (MMC5 included).
bool cyc_mmc_state_ok(const CycCart* saved);

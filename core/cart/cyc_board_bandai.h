// Bandai FCG / LZ93D50 boards (16, 153, 157, 159) with their serial EEPROMs
// and the Datach barcode reader, and three small boards whose logic sits in
// the dispatchers: Oeka Kids (96), Active Enterprises (228) and CNROM with
// copy protection (185).
#pragma once

#include "core/cart/cyc_cart.h"

// True for the mappers this family runs.
bool cyc_bandai_handles(u16 mapper);
// Reset layout (after the framework's reset).
void cyc_bandai_reset();
// CPU write to $4020-$FFFF, including the $6000-$7FFF window.
void cyc_bandai_write(u16 address, u8 value);
// CPU read of $4020-$7FFF; true when the bus is driven.
bool cyc_bandai_read(u16 address, u8* value);
// PPU address bus, every dot (153, 157, 96).
void cyc_bandai_ppu_bus_watch(u16 address);
// 153: PPU phases from now in which the watch cannot change what the CPU
// sees (~0u while the outer PRG bit is the same in all four registers, else
// 0); 0 for the other watching boards.
u32 cyc_bandai_ppu_quiet_phases();
// One CPU cycle: EEPROM commits and the counter (16, 153, 157, 159).
void cyc_bandai_cpu_cycle();
// The FCG boards: counter off and no EEPROM write waiting to land.
bool cyc_bandai_cycle_idle();

// PRG, CHR and mirroring from the FCG / LZ93D50 registers.
void cyc_board_bandai_sync();
// FCG / LZ93D50 register write.
void cyc_board_bandai_write(u16 address, u8 value);
// Datach: clocks both EEPROMs on the shared SDA line.
void cyc_board_datach_eeprom_clock();
// Oeka Kids CHR from the latch and the PPU's nametable row.
void cyc_board_oeka_sync();
// Active Enterprises slots and mirroring from the latched address.
void cyc_board_action52_sync();
// Save-state range check: EEPROM line state, barcode stream, quarter index.
bool cyc_bandai_state_ok(const CycCart* saved);

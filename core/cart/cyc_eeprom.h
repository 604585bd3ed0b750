// Serial EEPROM (X24C01 128 bytes, X24C02 256 bytes) at pin level, as the
// Bandai boards wire it: the CPU toggles SCL and SDA through a register and
// reads SDA back. Page writes land 8,949 CPU cycles after the STOP.
#pragma once

#include "core/cart/cyc_cart.h"

// CPU cycles from STOP to the page landing in `data`.
constexpr u64 CYC_EEPROM_WRITE_CYCLES = 8949;

// One look at the pins at CPU cycle `now` (edges are found against the last
// `scl`/`sda`). Does nothing for an absent chip (`size` 0).
void cyc_board_eeprom_io(CycEeprom* e, u8 scl, u8 sda, u64 now);
// Writes a pending page into `data` once `write_due` has come.
void cyc_board_eeprom_commit(CycEeprom* e, u64 now);
// The level the chip leaves on SDA: 0 while it pulls the line low.
inline u8 cyc_eeprom_sda_out(const CycEeprom* e) { return e->drive_low ? 0 : 1; }

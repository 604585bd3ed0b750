// Discrete-logic boards: latches and small decoders without a chip of their
// own (NROM, UxROM, CNROM, AxROM, GxROM, Color Dreams, the Jaleco, Irem,
// Sunsoft-1/2, Taito and other 74-series boards) and mapper 40's cycle IRQ.
#pragma once

#include "core/cyc_types.h"

// True for the mappers this family runs.
bool cyc_discrete_handles(u16 mapper);
// Reset layout of the loaded discrete board (after the framework's reset).
void cyc_discrete_reset();
// Register writes below $8000 that the board decodes itself; true when the
// write is taken (it then does not reach PRG RAM).
bool cyc_discrete_write_low(u16 address, u8 value);
// A write to $8000-$FFFF (after the framework's submapper-2 bus conflict).
void cyc_discrete_write_high(u16 address, u8 value);
// Mapper 40: $6000-$7FFF reads PRG ROM.
bool cyc_discrete_read(u16 address, u8* value);
// Mapper 40's per-cycle IRQ counter.
void cyc_discrete_cpu_cycle();
// Mapper 40: its counter is off or has run out (the cycle step does nothing).
bool cyc_discrete_cycle_idle();

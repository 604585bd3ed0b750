// Text dumps of the machine: the state text (one "key value" line per
// field) and the memory dump (hex blocks and the picture).
#pragma once

#include <cstdio>

#include "core/cyc_types.h"

// The state text: bus and clock, region (PAL only), cartridge, extra lines,
// then every PPU and APU field of the field tables.
void cyc_state_dump_hw(FILE* f);
// The cartridge lines of the state text (board blocks, then the shared block).
void cyc_state_dump_cart(FILE* f);
// The memory dump; a null block (or length 0 for CHR RAM) is left out.
void cyc_state_dump_memory(FILE* f, u64 cycles, const u8* ram, const u8* ciram, size_t ciram_length, const u8* oam,
                           const u8* palette, const u8* chr_ram, size_t chr_ram_length, const u8* prg_ram,
                           size_t prg_ram_length);
// Lines "label OFFS:" with up to 32 bytes each, every byte ANDed with mask.
void cyc_state_dump_hex(FILE* f, const char* label, const u8* bytes, size_t length, u8 mask);

// State hashes: the memory hash and the hardware hash that headless runs
// print every frame, and the field tables that name the PPU and APU bytes
// both the hashes and the state text cover.
#pragma once

#include "core/cyc_types.h"

// One named field of a saved record: name, byte offset, byte size.
struct CycStateField {
    const char* name;
    u64 offset;
    u64 size;
};

enum { CYC_PPU_FIELD_COUNT = 109, CYC_APU_FIELD_COUNT = 49 };

// Over CycPpu's first 272 bytes and CycApu's first 94, in hash and text order.
extern const CycStateField g_cyc_ppu_fields[CYC_PPU_FIELD_COUNT];
extern const CycStateField g_cyc_apu_fields[CYC_APU_FIELD_COUNT];

// The mixing step shared by both hashes (arithmetic modulo 2^64).
inline u64 cyc_state_mix(u64 h, u64 v) {
    return h ^ (v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
}

// Base-131 polynomial over a sequence, continued from p.
inline u64 cyc_state_poly(u64 p, u64 v) { return p * 131u + v; }
inline u64 cyc_state_poly_bytes(u64 p, const u8* bytes, size_t length) {
    for (size_t i = 0; i < length; i++) p = p * 131u + bytes[i];
    return p;
}

// Memory hash: cycles, RAM, CIRAM, OAM and palette, CHR RAM, PRG RAM, the
// picture, EEPROMs and the board's own RAM.
u64 cyc_state_hash_memory();
// Hardware hash: clock, bus, extra lines, Zapper, region, cartridge, PPU and
// APU fields. The CPU record is not part of it.
u64 cyc_state_hash_hw();
// Folds the cartridge registers into h.
u64 cyc_state_hash_cart(u64 h);
// The block part of the memory hash (null / 0 length: the block is absent).
u64 cyc_state_hash_blocks(u64 cycles, const u8* ram, const u8* ciram, size_t ciram_length, const u8* oam,
                          const u8* palette, const u8* chr_ram, size_t chr_ram_length, const u8* prg_ram,
                          size_t prg_ram_length);

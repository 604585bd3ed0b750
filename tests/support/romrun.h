// Running a cartridge image from tests: load, power on the way the runtime
// does, and read what the public test ROMs report at $6000 (status, the
// signature DE B0 61, then text).
#pragma once

#include <string>
#include <vector>

#include "core/cyc_types.h"

namespace cyctest {

// Loads the image and powers on; the CPU is left at reset (the first frame
// starts with the reset sequence). `clear_ram` zeroes CPU RAM instead of the
// power-on pattern. False when the image does not load.
bool boot(const std::vector<u8>& img, u32 align = 0, bool clear_ram = false);

// As boot, from a file; `give_ram` sets header byte 8 of the in-memory copy so
// a $6000 reporter gets 8 KB of PRG RAM. False when the file is no image.
bool boot_file(const std::string& path, bool give_ram, u32 align = 0, bool clear_ram = false);

// CPU-visible byte without side effects.
u8 bus_peek(u16 addr);

// True once the ROM has written DE B0 61 at $6001.
bool has_6000_signature();

// Zero-terminated text from $6004.
std::string report_6000_text();

// Runs a $6000 reporter up to `max_frames`, doing the resets it asks for
// (status $81); "" on pass, else the status and the ROM's own text.
std::string run_6000(u32 max_frames);

// Test ROM tables run every row at each of the four CPU/PPU alignments (a
// console powers on at any of them). A row names the alignments (bit a of
// `other_aligns`) where its known outcome `other` applies instead of
// `expect`.
template <class Row>
struct AtAlign {
  const Row* row;
  u32 align;
  const char* expect() const { return ((row->other_aligns >> align) & 1) ? row->other : row->expect; }
};

template <class Row, size_t N>
std::vector<AtAlign<Row>> at_every_alignment(const Row (&rows)[N]) {
  std::vector<AtAlign<Row>> v;
  for (const Row& r : rows)
    for (u32 a = 0; a < 4; a++) v.push_back({&r, a});
  return v;
}

// A gtest row name: `s` with every character other than letters and digits
// made '_', then "_align" and the alignment.
std::string aligned_row_name(std::string s, u32 align);

}  // namespace cyctest

// Synthetic NES 2.0 cartridges stamped with bank numbers for the board tests:
// byte 0 of every 4 KB PRG bank and of every 1 KB CHR bank holds the bank's
// number; every PRG bank carries "JMP $8001" at offset 1 and vectors to
// $8001, so whatever bank $8000 shows keeps the CPU in a loop; the rest of
// PRG is 0xFF (writes there see no bus conflict) and the rest of CHR 0.
#pragma once

#include <array>
#include <cstring>
#include <vector>

#include "core/cart/cyc_cart.h"
#include "core/cyc_bus.h"
#include "core/cyc_machine.h"

namespace carttest {

constexpr u32 KB = 1024;

// Header bytes 0-7 of an image of `prg` and `chr` bytes; bytes 8-15 zero.
inline void put_ines_header(u8* h, u32 prg, u32 chr, u16 mapper, u8 flags6) {
  std::memset(h, 0, 16);
  std::memcpy(h, "NES\x1A", 4);
  h[4] = static_cast<u8>(prg / (16 * KB));
  h[5] = static_cast<u8>(chr / (8 * KB));
  h[6] = static_cast<u8>((mapper & 0x0F) << 4 | flags6);
  h[7] = static_cast<u8>(mapper & 0xF0);
}

// Numbers byte 0 of every 4 KB PRG bank and 1 KB CHR bank of an image.
inline void stamp_banks(std::vector<u8>& v, u32 prg, u32 chr) {
  for (u32 b = 0; b < prg / 4096; b++) v[16 + b * 4096] = static_cast<u8>(b);
  for (u32 b = 0; b < chr / 1024; b++) v[16 + prg + b * 1024] = static_cast<u8>(b);
}

struct Cart {
  u16 mapper = 0;
  u8 sub = 0;
  u32 prg_kb = 128;
  u32 chr_kb = 128;   // 0: CHR RAM (chr_ram byte)
  u8 prg_ram = 0;     // header byte 10: volatile shift | battery shift << 4
  u8 chr_ram = 0;     // header byte 11
  u8 flags6 = 0;      // bit 0 vertical, bit 1 battery, bit 3 four-screen
};

inline std::vector<u8> image(const Cart& k) {
  const u32 prg = k.prg_kb * KB, chr = k.chr_kb * KB;
  std::vector<u8> v(16 + prg + chr, 0xFF);
  u8* h = v.data();
  put_ines_header(h, prg, chr, k.mapper, k.flags6);
  h[7] |= 0x08;
  h[8] = static_cast<u8>(k.sub << 4 | ((k.mapper >> 8) & 15));
  h[9] = static_cast<u8>(((prg / (16 * KB)) >> 8) | (((chr / (8 * KB)) >> 8) << 4));
  h[10] = k.prg_ram;
  h[11] = k.chr_ram;
  u8* p = h + 16;
  for (u32 b = 0; b < prg / 4096; b++) {
    u8* bank = p + b * 4096;
    bank[0] = static_cast<u8>(b);
    bank[1] = 0x4C;
    bank[2] = 0x01;
    bank[3] = 0x80;
    for (u32 i = 0; i < 3; i++) {
      bank[0xFFA + 2 * i] = 0x01;
      bank[0xFFB + 2 * i] = 0x80;
    }
  }
  u8* c = p + prg;
  std::memset(c, 0, chr);
  for (u32 b = 0; b < chr / 1024; b++) c[b * 1024] = static_cast<u8>(b);
  return v;
}

// Numbers the CHR RAM banks (after the load, which clears them).
inline void stamp_chr_ram() {
  CycCart& c = g_cyc_cart;
  if (!c.chr_is_ram) return;
  for (u32 b = 0; b < c.chr_size / 1024; b++) c.chr[b * 1024] = static_cast<u8>(b);
}

// A board cartridge of the usual test sizes; CHR size 0 means 8 KB CHR RAM.
inline Cart C(u16 mapper, u8 sub = 0, u32 prg = 256, u32 chr = 256, u8 prg_ram = 0) {
  Cart k;
  k.mapper = mapper;
  k.sub = sub;
  k.prg_kb = prg;
  k.chr_kb = chr;
  k.prg_ram = prg_ram;
  if (chr == 0) k.chr_ram = 7;  // 8 KB
  return k;
}

// As stamp_chr_ram, and CHR RAM beside a CHR ROM is numbered 0xA0 + n.
inline void stamp_all_chr_ram() {
  CycCart& c = g_cyc_cart;
  if (c.chr_is_ram) {
    for (u32 b = 0; b < c.chr_size / 1024; b++) c.chr[b * 1024] = static_cast<u8>(b);
  } else if (c.chr_ram_size) {
    for (u32 b = 0; b < c.chr_ram_size / 1024; b++)
      c.chr[c.chr_ram_offset + b * 1024] = static_cast<u8>(0xA0 + b);
  }
}

inline bool load(const Cart& k) {
  const std::vector<u8> img = image(k);
  if (!cyc_machine_load_cart(img.data(), img.size())) return false;
  stamp_chr_ram();
  return true;
}

using Banks = std::array<int, 8>;

// The 4 KB PRG bank each CPU slot shows (-1: open bus).
inline Banks prg_banks() {
  Banks b;
  for (u32 i = 0; i < 8; i++) {
    u8 v = 0;
    b[i] = cyc_bus_peek(static_cast<u16>(0x8000 + i * 0x1000), &v) ? v : -1;
  }
  return b;
}

// The 1 KB CHR bank each pattern slot shows.
inline Banks chr_banks() {
  Banks b;
  for (u32 i = 0; i < 8; i++) b[i] = cyc_ppu_peek_chr(static_cast<u16>(i * 0x400));
  return b;
}

// PRG banks as 8 KB windows: 4 KB banks 2n, 2n+1 for each of the four.
inline Banks prg8(int a, int b, int c, int d) { return {2 * a, 2 * a + 1, 2 * b, 2 * b + 1, 2 * c, 2 * c + 1, 2 * d, 2 * d + 1}; }
inline Banks seq(int first) {
  return {first, first + 1, first + 2, first + 3, first + 4, first + 5, first + 6, first + 7};
}
inline Banks halves(int lo, int hi) { return {lo, lo + 1, lo + 2, lo + 3, hi, hi + 1, hi + 2, hi + 3}; }
inline Banks pairs(int a, int b, int c, int d) { return {a, a + 1, b, b + 1, c, c + 1, d, d + 1}; }

// One CPU cycle as the bus runs it for a ticking board.
inline void cycle() {
  g_cyc_hw.cycles++;
  cyc_board_cycle_if_ticking();
}
inline void cycles(u32 n) {
  for (u32 i = 0; i < n; i++) cycle();
}

}  // namespace carttest

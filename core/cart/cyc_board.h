// Helpers that every board family uses to lay out its slots.
//
// Bank numbers are masked with the buffer's bank count before they are
// stored, so a slot never points past its buffer. Names follow the banking
// notation of the boards: PRG32 n, PRG16 low/high n, PRG8 at $X n, CHR8 n,
// CHR4 low/high n, CHR2 at $X n, CHR1 at $X n.
//
// A family adds a header of its own (cyc_board_<family>.h) with its reset,
// write, read and tick entries, its rows in g_board_table and its cases in
// the dispatchers' switches (cyc_board.cpp).
#pragma once

#include "core/cart/cyc_cart.h"
#include "core/cyc_bus.h"

// A timer that counts down and reloads `period` on the step after zero,
// run `n` steps: how many reloads it made.
inline u32 cyc_board_timer_run(u16* timer, u32 period, u32 n) {
  const u32 t = *timer;
  if (n <= t) {
    *timer = static_cast<u16>(t - n);
    return 0;
  }
  const u32 rest = n - t - 1;
  *timer = static_cast<u16>(period - rest % (period + 1));
  return 1 + rest / (period + 1);
}

inline u32 cyc_board_prg_mask() { return g_cyc_cart.prg_banks ? g_cyc_cart.prg_banks - 1 : 0; }
inline u32 cyc_board_chr_mask() { return g_cyc_cart.chr_banks ? g_cyc_cart.chr_banks - 1 : 0; }

// PRG slot `slot` = 4 KB bank `bank` of the PRG buffer.
inline void cyc_board_prg4(u32 slot, u32 bank) {
  g_cyc_cart.prg_slots[slot & 7] = (bank & cyc_board_prg_mask()) << 12;
}
// The two slots of the 8 KB window at $8000 + 0x2000 * window = banks 2n, 2n+1.
inline void cyc_board_prg8(u32 window, u32 n) {
  cyc_board_prg4(window * 2, n * 2);
  cyc_board_prg4(window * 2 + 1, n * 2 + 1);
}
inline void cyc_board_prg16_low(u32 n) {
  for (u32 i = 0; i < 4; i++) cyc_board_prg4(i, n * 4 + i);
}
inline void cyc_board_prg16_high(u32 n) {
  for (u32 i = 0; i < 4; i++) cyc_board_prg4(4 + i, n * 4 + i);
}
inline void cyc_board_prg32(u32 n) {
  for (u32 i = 0; i < 8; i++) cyc_board_prg4(i, n * 8 + i);
}

// CHR slot `slot` = 1 KB bank `bank` of the CHR buffer.
inline void cyc_board_chr1(u32 slot, u32 bank) {
  g_cyc_cart.chr_slots[slot & 7] = (bank & cyc_board_chr_mask()) << 10;
}
// The two slots of the 2 KB window at $0000 + 0x800 * window = banks 2n, 2n+1.
inline void cyc_board_chr2(u32 window, u32 n) {
  cyc_board_chr1(window * 2, n * 2);
  cyc_board_chr1(window * 2 + 1, n * 2 + 1);
}
inline void cyc_board_chr4_low(u32 n) {
  for (u32 i = 0; i < 4; i++) cyc_board_chr1(i, n * 4 + i);
}
inline void cyc_board_chr4_high(u32 n) {
  for (u32 i = 0; i < 4; i++) cyc_board_chr1(4 + i, n * 4 + i);
}
inline void cyc_board_chr8(u32 n) {
  for (u32 i = 0; i < 8; i++) cyc_board_chr1(i, n * 8 + i);
}

// Bus conflict: the value a write to $8000-$FFFF leaves on the bus when the
// ROM drives the byte at that address at the same time (the data-bus byte
// for an open-bus slot, the RAM byte for a RAM slot).
inline u8 cyc_board_conflict(u16 addr, u8 value) {
  u8 rom = g_cyc_hw.data_bus;
  cyc_cart_prg_read(addr, &rom);
  return value & rom;
}

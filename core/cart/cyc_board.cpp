// Board framework: the board table, reset and the dispatchers.
#include "core/cart/cyc_cart.h"

#include <cstring>

CycCart g_cyc_cart;

const CycBoardDesc g_board_table[] = {
    {0, "NROM", 0, 0},
};
const u32 g_board_table_count = sizeof(g_board_table) / sizeof(g_board_table[0]);

const CycBoardDesc* cyc_board_find(u32 mapper) {
  for (u32 i = 0; i < g_board_table_count; i++)
    if (g_board_table[i].mapper == mapper) return &g_board_table[i];
  return nullptr;
}

void cyc_board_layout_linear() {
  // stand-in: board framework being written
}
void cyc_board_layout_last_fixed() {
  // stand-in: board framework being written
}
void cyc_board_reset() {
  // stand-in: board framework being written
}
void cyc_board_write(u16, u8) {
  // stand-in: board framework being written
}
bool cyc_board_read(u16, u8*) {
  return false;  // stand-in: board framework being written
}
void cyc_board_ppu_bus_watch(u16) {}
void cyc_board_cpu_cycle() {}
u16 cyc_board_nametable_a10(u16) {
  return 0;  // stand-in: board framework being written
}
void cyc_board_read_snoop_chip(u16, u8) {}
bool cyc_board_nametable_fetch_chip(u16, bool, u8*) { return false; }
void cyc_board_mmc2_latch_chip(bool) {}
double cyc_board_expaudio_sample_chip() {
  return 0.0;  // stand-in: expansion audio of the sound chips
}

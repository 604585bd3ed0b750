// 6502 interpreter: the opcode switch and the cycle patterns.
#include "core/cyc_cpu.h"

CycCpu g_cyc_cpu;

// stand-in: the bus (cyc_bus_cycle_begin/read/write/cycle_end) is not built yet
void cyc_cpu_execute() {}

// stand-in: the bus is not built yet; nothing is fetched
bool cyc_cpu_fetch_opcode(u16, u8* opcode) {
  *opcode = 0;
  return false;
}

// stand-in: the bus is not built yet; nothing is read
u8 cyc_cpu_read(u16, u32) { return 0; }

// stand-in: the bus is not built yet; nothing is written
void cyc_cpu_write(u16, u8, u32) {}

// stand-in: the bus is not built yet
void cyc_cpu_interrupt(bool) {}

// stand-in: the bus is not built yet
void cyc_cpu_jam() { g_cyc_cpu.jammed = 1; }

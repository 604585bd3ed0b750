// CPU bus, master clock, IRQ line and DMA stall cycles.
#include "core/cyc_bus.h"

CycHw g_cyc_hw;
CycRegion g_cyc_region;
CycExtraScanlines g_cyc_extra;
CycZapper g_cyc_zapper;
u8 g_cyc_bus_fetch;
u32 g_cyc_stall_cycles;

// stand-in: bus decode and master clock follow once the PPU, APU and board headers exist
void cyc_bus_cycle_begin(u16 addr, u8 kind) {
  g_cyc_hw.cpu_addr = addr;
  g_cyc_stall_cycles = 0;
  g_cyc_hw.cpu_reading = kind == CYC_ACCESS_READ || kind == CYC_ACCESS_FETCH;
  g_cyc_bus_fetch = kind == CYC_ACCESS_FETCH;
  g_cyc_hw.tick = 0;
}
u8 cyc_bus_read(u16 addr) {
  if (addr < 0x2000) g_cyc_hw.data_bus = g_cyc_hw.ram[addr & 0x7FF];
  return g_cyc_hw.data_bus;
}
void cyc_bus_write(u16 addr, u8 value) {
  if (addr < 0x2000) g_cyc_hw.ram[addr & 0x7FF] = value;
  g_cyc_hw.data_bus = g_cyc_hw.internal_bus = value;
}
void cyc_bus_cycle_end(u8) {
  g_cyc_hw.cycles += 1;
  g_cyc_hw.tick = 1;
}
void cyc_bus_tick_ntsc(u32) {}
void cyc_bus_tick_pal(u32) {}
void cyc_bus_update_irq() {}
void cyc_bus_dma() {}

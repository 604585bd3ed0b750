// Machine lifecycle and side-effect-free memory access.
#include "core/cyc_machine.h"

#include "core/cyc_bus.h"

int g_cyc_region_setting;
int g_cyc_ram_init;
u32 g_cyc_frame_rgba[256 * 240];

// stand-in: cartridge loading follows once the cartridge parser exists
bool cyc_machine_load_cart(const u8*, size_t) { return false; }
void cyc_machine_power_on(u32) {}
CycNvRegion cyc_cart_battery_region(u32) { return CycNvRegion{}; }
bool cyc_bus_peek(u16 address, u8* out) {
  if (address >= 0x2000) return false;
  *out = g_cyc_hw.ram[address & 0x7FF];
  return true;
}
bool cyc_bus_poke(u16 address, u8 value) {
  if (address >= 0x2000) return false;
  g_cyc_hw.ram[address & 0x7FF] = value;
  return true;
}
u8 cyc_ppu_peek_chr(u16) { return 0; }
u8 cyc_ppu_peek_nametable(u16) { return 0; }
u32* cyc_ppu_frame_rgba() { return g_cyc_frame_rgba; }

/*
 * Boots cartridge images on the emulated machine and runs test ROMs that report through memory at
 * $6000. Booting loads the image, powers the machine on and leaves a reset pending; the runner
 * then steps whole frames and looks at the report through side-effect-free peeks until the status
 * is final. The machine is global state, so a new boot replaces the one before.
 */
#include "tests/support/romrun.h"

#include <cctype>
#include <cstring>

#include "core/cyc_bus.h"
#include "core/cyc_cpu.h"
#include "core/cyc_machine.h"
#include "core/cyc_run.h"
#include "tests/support/testroms.h"

namespace cyctest {

bool boot(const std::vector<u8>& img, u32 align, bool clear_ram) {
  if (!cyc_machine_load_cart(img.data(), img.size())) return false;
  cyc_machine_power_on(align);
  // This has to follow the power-on, which would otherwise put its pattern back over the zeros.
  if (clear_ram) memset(g_cyc_hw.ram, 0, sizeof g_cyc_hw.ram);
  memset(&g_cyc_cpu, 0, sizeof g_cyc_cpu);
  g_cyc_cpu.reset_active = 1;
  g_cyc_cpu.reset_request = 1;
  cyc_view_init();
  return true;
}

bool boot_file(const std::string& path, bool give_ram, u32 align, bool clear_ram) {
  std::vector<u8> img = read_file(path);
  if (img.size() < 16) return false;
  if (give_ram) img[8] = 1;
  return boot(img, align, clear_ram);
}

u8 bus_peek(u16 addr) {
  u8 v = 0;
  cyc_bus_peek(addr, &v);
  return v;
}

bool has_6000_signature() {
  return bus_peek(0x6001) == 0xDE && bus_peek(0x6002) == 0xB0 && bus_peek(0x6003) == 0x61;
}

std::string report_6000_text() {
  std::string s;
  // The bound ends the text at 4092 characters when no zero byte turns up.
  for (u16 a = 0x6004; a < 0x7000; a++) {
    const u8 c = bus_peek(a);
    if (!c) break;
    s += (char)c;
  }
  return s;
}

std::string run_6000(u32 max_frames) {
  u32 reset_at = 0;
  for (u32 f = 0; f < max_frames; f++) {
    cyc_run_frame();
    // Until the signature is there, the byte at $6000 is not yet a status and could pass for a
    // result.
    if (!has_6000_signature()) continue;
    const u8 st = bus_peek(0x6000);
    if (st == 0x80) continue;
    if (st == 0x81) {
      // The ROM asks for a reset a little later.
      if (!reset_at) reset_at = f + 6;
      // A request first seen in frame 10 sets reset_at to 16, and the reset is raised after frame
      // 16. Clearing the mark lets a later request start its own delay.
      if (f >= reset_at) {
        g_cyc_cpu.reset_active = 1;
        g_cyc_cpu.reset_request = 1;
        reset_at = 0;
      }
      continue;
    }
    if (st == 0) return "";
    return "status " + std::to_string(st) + ": " + report_6000_text();
  }
  return "timed out, status " + std::to_string(bus_peek(0x6000)) + ": " + report_6000_text();
}

std::string aligned_row_name(std::string s, u32 align) {
  s += "_align" + std::to_string(align);
  for (char& ch : s)
    if (!isalnum((unsigned char)ch)) ch = '_';
  return s;
}

}  // namespace cyctest

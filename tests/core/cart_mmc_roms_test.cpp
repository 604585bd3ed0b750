// Public test ROMs on MMC boards: the MMC3 scanline counter suite and the
// instruction suites that ship on MMC1 cartridges. All report at $6000.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/cart/cyc_cart.h"
#include "core/cyc_bus.h"
#include "core/cyc_cpu.h"
#include "core/cyc_machine.h"
#include "core/cyc_run.h"
#include "tests/support/testroms.h"

namespace {

struct RomCase {
  const char* path;
  u32 max_frames;
  u32 align = 0;
  // Start from cleared CPU RAM instead of the power-on pattern.
  bool clear_ram = false;
  // "" the ROM must pass; else the start of the report it must give.
  const char* expect = "";
};

bool boot(const std::string& file, u32 align, bool clear_ram) {
  std::vector<uint8_t> img = cyctest::read_file(file);
  if (img.size() < 16) return false;
  img[8] = 1;  // 8 KB of PRG RAM for the report
  if (!cyc_machine_load_cart(img.data(), img.size())) return false;
  cyc_machine_power_on(align);
  if (clear_ram) memset(g_cyc_hw.ram, 0, sizeof g_cyc_hw.ram);
  memset(&g_cyc_cpu, 0, sizeof g_cyc_cpu);
  g_cyc_cpu.reset_active = 1;
  g_cyc_cpu.reset_request = 1;
  cyc_view_init();
  return true;
}

u8 peek(u16 a) {
  u8 v = 0;
  cyc_bus_peek(a, &v);
  return v;
}

std::string report_text() {
  std::string s;
  for (u16 a = 0x6004; a < 0x7000; a++) {
    const u8 c = peek(a);
    if (!c) break;
    s += (char)c;
  }
  return s;
}

// "" on pass, else the status and the ROM's own text.
std::string run_6000(u32 max_frames) {
  u32 reset_at = 0;
  for (u32 f = 0; f < max_frames; f++) {
    cyc_run_frame();
    if (peek(0x6001) != 0xDE || peek(0x6002) != 0xB0 || peek(0x6003) != 0x61) continue;
    const u8 st = peek(0x6000);
    if (st == 0x80) continue;
    if (st == 0x81) {
      if (!reset_at) reset_at = f + 6;
      if (f >= reset_at) {
        g_cyc_cpu.reset_active = 1;
        g_cyc_cpu.reset_request = 1;
        reset_at = 0;
      }
      continue;
    }
    if (st == 0) return "";
    return "status " + std::to_string(st) + ": " + report_text();
  }
  return "timed out, status " + std::to_string(peek(0x6000)) + ": " + report_text();
}

class MmcRom : public ::testing::TestWithParam<RomCase> {};

TEST_P(MmcRom, Reports) {
  const RomCase& c = GetParam();
  CYC_TESTROM_OR_SKIP(path, c.path);
  ASSERT_TRUE(boot(path, c.align, c.clear_ram)) << path;
  const std::string r = run_6000(c.max_frames);
  if (c.expect[0] == 0) {
    EXPECT_EQ(r, "") << c.path;
  } else {
    EXPECT_EQ(r.compare(0, strlen(c.expect), c.expect), 0) << c.path << ": " << r;
  }
}

const RomCase kRoms[] = {
    {"mmc3_test_2/rom_singles/1-clocking.nes", 1200},
    {"mmc3_test_2/rom_singles/2-details.nes", 1200},
    {"mmc3_test_2/rom_singles/3-A12_clocking.nes", 1200},
    // Passes at alignment 1; at the others the scanline-0 interrupt is seen
    // one CPU cycle before the ROM's window opens.
    {"mmc3_test_2/rom_singles/4-scanline_timing.nes", 1200, 1},
    {"mmc3_test_2/rom_singles/4-scanline_timing.nes", 1200, 0, false, "status 2"},
    {"mmc3_test_2/rom_singles/5-MMC3.nes", 1200},
    // The other chip revision: its counter raises /IRQ differently with a
    // reload value of 0, which this board does not model.
    {"mmc3_test_2/rom_singles/6-MMC3_alt.nes", 1200, 0, false, "status "},
    {"instr_test-v5/all_instrs.nes", 12000},
    {"instr_test-v5/official_only.nes", 12000},
    // The multi-test takes the number of its next test from a RAM byte it
    // never sets; from this model's power-on RAM pattern (0xF0 there) it
    // would switch to a bank that does not exist and spin.
    {"instr_timing/instr_timing.nes", 6000, 0, true},
};

std::string row_name(const ::testing::TestParamInfo<RomCase>& info) {
  std::string s = info.param.path;
  s = s.substr(s.rfind('/') + 1) + "_align" + std::to_string(info.param.align);
  for (char& ch : s)
    if (!isalnum((unsigned char)ch)) ch = '_';
  return s;
}

INSTANTIATE_TEST_SUITE_P(Roms, MmcRom, ::testing::ValuesIn(kRoms), row_name);

}  // namespace

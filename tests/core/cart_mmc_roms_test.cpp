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
#include "tests/support/romrun.h"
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

class MmcRom : public ::testing::TestWithParam<RomCase> {};

TEST_P(MmcRom, Reports) {
  const RomCase& c = GetParam();
  CYC_TESTROM_OR_SKIP(path, c.path);
  ASSERT_TRUE(cyctest::boot_file(path, true, c.align, c.clear_ram)) << path;
  const std::string r = cyctest::run_6000(c.max_frames);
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

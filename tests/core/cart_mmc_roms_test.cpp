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
  // Start from cleared CPU RAM instead of the power-on pattern.
  bool clear_ram = false;
  // "" the ROM must pass; else the start of the report it must give (at the
  // alignments in other_aligns, `other` instead).
  const char* expect = "";
  u8 other_aligns = 0;
  const char* other = "";
};
using Case = cyctest::AtAlign<RomCase>;

class MmcRom : public ::testing::TestWithParam<Case> {};

TEST_P(MmcRom, Reports) {
  const RomCase& c = *GetParam().row;
  const char* expect = GetParam().expect();
  CYC_TESTROM_OR_SKIP(path, c.path);
  ASSERT_TRUE(cyctest::boot_file(path, true, GetParam().align, c.clear_ram)) << path;
  const std::string r = cyctest::run_6000(c.max_frames);
  if (expect[0] == 0) {
    EXPECT_EQ(r, "") << c.path;
  } else {
    EXPECT_EQ(r.compare(0, strlen(expect), expect), 0) << c.path << ": " << r;
  }
}

const RomCase kRoms[] = {
    {"mmc3_test_2/rom_singles/1-clocking.nes", 1200},
    {"mmc3_test_2/rom_singles/2-details.nes", 1200},
    {"mmc3_test_2/rom_singles/3-A12_clocking.nes", 1200},
    {"mmc3_test_2/rom_singles/4-scanline_timing.nes", 1200},
    {"mmc3_test_2/rom_singles/5-MMC3.nes", 1200},
    // The other chip revision: its counter raises /IRQ differently with a
    // reload value of 0, which this board does not model.
    {"mmc3_test_2/rom_singles/6-MMC3_alt.nes", 1200, false, "status "},
    {"instr_test-v5/all_instrs.nes", 12000},
    {"instr_test-v5/official_only.nes", 12000},
    // The multi-test takes the number of its next test from a RAM byte it
    // never sets; from this model's power-on RAM pattern (0xF0 there) it
    // would switch to a bank that does not exist and spin.
    {"instr_timing/instr_timing.nes", 6000, true},
};

std::string row_name(const ::testing::TestParamInfo<Case>& info) {
  const std::string s = info.param.row->path;
  return cyctest::aligned_row_name(s.substr(s.rfind('/') + 1), info.param.align);
}

INSTANTIATE_TEST_SUITE_P(Roms, MmcRom, ::testing::ValuesIn(cyctest::at_every_alignment(kRoms)), row_name);

}  // namespace

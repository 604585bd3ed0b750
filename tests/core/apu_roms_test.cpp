// Public test ROMs for the APU and instruction timing, one row each. They
// report at $6000 (status, DE B0 61, text), so each gets 8 KB of PRG RAM
// through header byte 8 of an in-memory copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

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
    // Every row passes at every alignment.
    const char* expect = "";
    u8 other_aligns = 0;
    const char* other = "";
};
using Case = cyctest::AtAlign<RomCase>;

class ApuRom : public ::testing::TestWithParam<Case> {};

TEST_P(ApuRom, Passes) {
    const RomCase& c = *GetParam().row;
    CYC_TESTROM_OR_SKIP(path, c.path);
    ASSERT_TRUE(cyctest::boot_file(path, true, GetParam().align)) << path;
    EXPECT_EQ(cyctest::run_6000(c.max_frames), GetParam().expect()) << c.path;
}

const RomCase kRoms[] = {
    {"apu_test/rom_singles/1-len_ctr.nes", 1200},
    {"apu_test/rom_singles/2-len_table.nes", 1200},
    {"apu_test/rom_singles/3-irq_flag.nes", 1200},
    {"apu_test/rom_singles/4-jitter.nes", 1200},
    {"apu_test/rom_singles/5-len_timing.nes", 1200},
    {"apu_test/rom_singles/6-irq_flag_timing.nes", 1200},
    {"apu_test/rom_singles/7-dmc_basics.nes", 1200},
    {"apu_test/rom_singles/8-dmc_rates.nes", 1200},
    {"instr_timing/rom_singles/1-instr_timing.nes", 3600},
    {"instr_timing/rom_singles/2-branch_timing.nes", 1200},
};

std::string row_name(const ::testing::TestParamInfo<Case>& info) {
    const std::string s = info.param.row->path;
    return cyctest::aligned_row_name(s.substr(0, s.find('/')) + "_" + s.substr(s.rfind('/') + 1), info.param.align);
}

INSTANTIATE_TEST_SUITE_P(Roms, ApuRom, ::testing::ValuesIn(cyctest::at_every_alignment(kRoms)), row_name);

}  // namespace

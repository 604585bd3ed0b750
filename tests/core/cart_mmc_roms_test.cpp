// Public test ROMs on MMC boards: the MMC3 scanline counter suite and the
// instruction suites that ship on MMC1 cartridges, and a synthetic MMC1
// image of an odd size. All report at $6000.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/asm6502.h"
#include "core/cart/cyc_cart.h"
#include "core/cyc_bus.h"
#include "core/cyc_cpu.h"
#include "core/cyc_machine.h"
#include "core/cyc_run.h"
#include "tests/support/romrun.h"
#include "tests/core/cart_image.h"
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

// Five 16 KB banks (80 KB, CHR RAM, no battery), the shape of a merged
// multi-test: the program sits in the last bank, which the MMC1 shows at
// $C000 from power-on, selects each other bank at $8000 in turn, checks the
// number stamped at its start, and reports at $6000 in the PRG RAM the
// header implies. The buffer rounds up to 128 KB: bank 15 must still be the
// image's last bank.
TEST(MmcProgram, FiveBankMmc1Reports) {
  using namespace cycasm;
  constexpr u32 bank = 16 * 1024, banks = 5;
  std::vector<u8> img(16 + banks * bank, 0xFF);
  carttest::put_ines_header(img.data(), banks * bank, 0, 1, 0);
  for (u32 b = 0; b < banks; b++) img[16 + b * bank] = static_cast<u8>(b);

  Asm a(0xC010);
  a.op(SEI); a.op(CLD); a.op(LDX_I, 0xFF); a.op(TXS);
  const u8 running[] = {0x80, 0xDE, 0xB0, 0x61, 0x00};
  for (u32 i = 0; i < sizeof running; i++) {
    a.op(LDA_I, running[i]);
    a.abs(STA_A, static_cast<u16>(0x6000 + i));
  }
  a.op(LDA_I, 0x80); a.abs(STA_A, 0x8000);  // serial reset: PRG mode 3
  a.op(LDY_I, 0);
  a.label("next");
  a.op(STY_Z, 0x00);
  a.op(TYA);
  for (int bit = 0; bit < 5; bit++) {  // PRG register = Y, low bit first
    a.abs(STA_A, 0xE000);
    a.op(LSR);
  }
  a.abs(LDA_A, 0x8000); a.op(EOR_Z, 0x00); a.br(BNE, "fail");
  a.op(INY); a.op(CPY_I, banks - 1); a.br(BNE, "next");
  a.op(STY_Z, 0x00);
  a.abs(LDA_A, 0xC000); a.op(EOR_Z, 0x00); a.br(BNE, "fail");
  a.op(LDA_I, 0); a.abs(STA_A, 0x6000);
  a.label("done"); a.abs(JMP, "done");
  a.label("fail"); a.op(LDA_I, 1); a.abs(STA_A, 0x6000); a.abs(JMP, "done");
  const std::vector<u8> code = a.bytes();
  ASSERT_FALSE(code.empty());
  u8* last = img.data() + 16 + (banks - 1) * bank;
  std::memcpy(last + 0x10, code.data(), code.size());
  for (u32 v = 0; v < 3; v++) {
    last[0x3FFA + 2 * v] = 0x10;
    last[0x3FFB + 2 * v] = 0xC0;
  }

  ASSERT_TRUE(cyctest::boot(img));
  ASSERT_EQ(g_cyc_cart.prg_ram_size, 32u * 1024);
  EXPECT_EQ(cyctest::run_6000(10), "");
}

}  // namespace

// Accuracy guards: ROMs that report only on screen, read from the nametable,
// and the AccuracyCoin count through the program's own harness, which must
// not fall below the count the model reaches.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/cyc_apu.h"
#include "core/cyc_cpu.h"
#include "core/cyc_machine.h"
#include "core/cyc_run.h"
#include "tests/core/machine_fixture.h"
#include "tests/support/romrun.h"
#include "tests/support/testroms.h"
#include "tests/support/test_dir.h"

namespace {

// The passed count AccuracyCoin reaches at each CPU/PPU alignment: all of
// its tests at every one (a console powers on at any of them).
constexpr int kAccuracyCoinReached[4] = {141, 141, 141, 141};

struct ScreenCase {
  const char* path;
  u8 buttons;  // held from power-on (the ROM reads them at start-up); bit 7 A, bit 6 B
  u32 frames;
  const char* expect;  // the text the screen shows on a pass (other: at other_aligns)
  u8 other_aligns = 0;
  const char* other = "";
};
using Case = cyctest::AtAlign<ScreenCase>;

bool boot(const std::string& file, u32 align) {
  const std::vector<uint8_t> img = cyctest::read_file(file);
  if (!cyc_machine_load_cart(img.data(), img.size())) return false;
  cyc_machine_power_on(align);
  std::memset(&g_cyc_cpu, 0, sizeof g_cyc_cpu);
  g_cyc_cpu.reset_active = 1;
  g_cyc_cpu.reset_request = 1;
  cyc_view_init();
  return true;
}

// The first nametable as text, one line per row of tiles.
std::string screen_text() {
  std::string s;
  for (u16 row = 0; row < 30; row++) {
    for (u16 col = 0; col < 32; col++) {
      const u8 t = cyc_ppu_peek_nametable((u16)(0x2000 + row * 32 + col));
      s += (t >= 0x20 && t < 0x7F) ? (char)t : ' ';
    }
    s += '\n';
  }
  return s;
}

class ScreenRom : public ::testing::TestWithParam<Case> {};

TEST_P(ScreenRom, Passes) {
  const ScreenCase& c = *GetParam().row;
  const char* pass_text = GetParam().expect();
  CYC_TESTROM_OR_SKIP(path, c.path);
  ASSERT_TRUE(boot(path, GetParam().align));
  std::string text;
  for (u32 f = 0; f < c.frames; f++) {
    g_cyc_apu.buttons[0] = c.buttons;
    cyc_run_frame();
    if (f % 60 == 59) {
      text = screen_text();
      if (text.find(pass_text) != std::string::npos) return;
    }
  }
  FAIL() << "no \"" << pass_text << "\" after " << c.frames << " frames; screen:\n" << screen_text();
}

const ScreenCase kScreenRoms[] = {
    // Official instructions only, then with every unofficial one (B held).
    {"cpu_timing_test6/cpu_timing_test.nes", 0, 1800, "PASSED"},
    {"cpu_timing_test6/cpu_timing_test.nes", 0x40, 1800, "PASSED"},
};

std::string row_name(const ::testing::TestParamInfo<Case>& info) {
  return cyctest::aligned_row_name(info.param.row->buttons ? "cpu_timing_test6_unofficial" : "cpu_timing_test6",
                                   info.param.align);
}

INSTANTIATE_TEST_SUITE_P(Roms, ScreenRom, ::testing::ValuesIn(cyctest::at_every_alignment(kScreenRoms)), row_name);

// An aborting (one-cycle) DMC DMA takes a cycle from a read, but one that
// falls on a write ends without halting the CPU, also at the next read.
TEST(ImplicitDmaAbort, StealsAReadCycleButNoWriteCycle) {
  for (const bool write_first : {false, true}) {
    SCOPED_TRACE(write_first);
    ASSERT_TRUE(cyctest::boot_at(cyctest::ines_image(2, 1), 0x8000));
    CycApu& a = g_cyc_apu;
    a.dmc_dma = 1;
    a.dmc_dma_halt = 1;
    a.implicit_abort = 1;
    a.dmc_playing = 0;
    if (write_first) {
      cyc_bus_cycle_begin(0x0300, CYC_ACCESS_WRITE);
      EXPECT_EQ(g_cyc_stall_cycles, 0u);
      cyc_bus_write(0x0300, 1);
      cyc_bus_cycle_end(0);
    }
    cyc_bus_cycle_begin(0x0300, CYC_ACCESS_READ);
    EXPECT_EQ(g_cyc_stall_cycles, write_first ? 0u : 1u);
    EXPECT_EQ(a.implicit_abort, 0);
    cyc_bus_read(0x0300);
    cyc_bus_cycle_end(0);
  }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

class AccuracyCoin : public ::testing::TestWithParam<u32> {};

TEST_P(AccuracyCoin, PassedCountDoesNotDrop) {
  // The whole run takes tens of thousands of frames: too slow under the sanitizers.
  if (kSanitized) GTEST_SKIP() << "AccuracyCoin run skipped in the sanitizer build";
  CYC_TESTROM_OR_SKIP(rom, "accuracycoin/AccuracyCoin.nes");
  const u32 align = GetParam();
  // A settings folder of its own: the best-score record the game layer keeps
  // beside the settings must not carry one run's RAM into the next.
  const cyctest::TempDir tmp("cyc_acccoin");
  const std::string& dir = tmp.path;
  ASSERT_FALSE(dir.empty());
  const std::string cmd = std::string("'") + CYC_BINARY_DIR + "/arcade-vorn' '" + rom + "' --acccoin --align " +
                          std::to_string(align) + " --config '" + dir + "/config.ini' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  const size_t at = out.find("AccuracyCoin: ");
  ASSERT_NE(at, std::string::npos) << out;
  int passed = -1, total = -1;
  ASSERT_EQ(sscanf(out.c_str() + at, "AccuracyCoin: %d/%d passed", &passed, &total), 2) << out;
  EXPECT_EQ(total, 141);
  EXPECT_GE(passed, kAccuracyCoinReached[align]) << out;
  RecordProperty("passed", passed);
}

INSTANTIATE_TEST_SUITE_P(Aligns, AccuracyCoin, ::testing::Values(0u, 1u, 2u, 3u),
                         [](const ::testing::TestParamInfo<u32>& info) {
                           return "align" + std::to_string(info.param);
                         });

}  // namespace

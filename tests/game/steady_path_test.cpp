// The program's own headless run, in-process and with the game's
// presentation as the program has it (on the game's own dump: sprite
// tagging through its OAM hook), takes the PPU's deferred and steady paths
// as far as the console model alone does on the same image: counted in PPU
// phases caught up and dots taken by steady runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/cyc_apu.h"
#include "core/cyc_machine.h"
#include "core/cyc_ppu.h"
#include "core/cyc_run.h"
#include "game/arcade_main.h"
#include "tests/game/synth.h"
#include "tests/support/romrun.h"
#include "tests/support/testroms.h"
#include "tests/support/test_dir.h"

namespace {

constexpr u32 k_frames = 120;

struct Counts {
  u64 owed = 0, steady = 0;
  bool tagging = false;  // sprite tagging was on
};

Counts take_counts() {
  Counts c{g_cyc_ppu_owed_total, g_cyc_ppu_steady_total, false};
  g_cyc_ppu_owed_total = g_cyc_ppu_steady_total = 0;
  return c;
}

// The console model alone, as the speed benchmark runs it.
Counts model_alone(const std::string& path) {
  if (!cyctest::boot(cyctest::read_file(path))) return {};
  take_counts();
  for (u32 f = 0; f < k_frames; f++) cyc_run_frame();
  return take_counts();
}

using cyctest::TempDir;

// The program headless with sound, its settings and record in `dir`.
Counts program(const std::string& path, const std::string& dir) {
  take_counts();
  std::vector<std::string> args = {"arcade-vorn", path, "--headless", "--no-save", "--frames",
                                   std::to_string(k_frames), "--wav-out", dir + "/out.wav",
                                   "--config", dir + "/config.ini"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  EXPECT_EQ(arcade_main((int)args.size(), argv.data(), nullptr), 0);
  Counts c = take_counts();
  c.tagging = g_cyc_ppu_spr_capture;
  g_cyc_ppu_spr_capture = g_cyc_ppu_bg_capture = 0;
  g_cyc_oam_write_hook = nullptr;
  return c;
}

class SteadyPath : public ::testing::TestWithParam<const char*> {};

TEST_P(SteadyPath, TheProgramDefersAsTheModelAlone) {
  std::string path = GetParam();
  if (path == "synth") {
    path = synth::k_rom;
  } else {
    CYC_TESTROM_OR_SKIP(p, GetParam());
    path = p;
  }
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const Counts run = program(path, dir.path);
  // The game's own dump runs with its sprite tagging on.
  if (std::string(GetParam()) == "synth") {
    EXPECT_TRUE(run.tagging) << "the game's presentation left sprite tagging off";
  }
  const Counts alone = model_alone(path);
  const u64 phases = (u64)k_frames * 341 * 262 * 2;
  // Most of the frame runs deferred and most of that steady in the model
  // alone; the program keeps within a hundredth of it on both counts.
  ASSERT_GT(alone.owed, phases / 2);
  ASSERT_GT(alone.steady * 2, alone.owed / 2);
  EXPECT_GE(run.owed * 100, alone.owed * 99) << "deferred phases: program " << run.owed << ", model " << alone.owed;
  EXPECT_GE(run.steady * 100, alone.steady * 99)
      << "steady dots: program " << run.steady << ", model " << alone.steady;
}

INSTANTIATE_TEST_SUITE_P(Roms, SteadyPath,
                         ::testing::Values("other/nestest.nes", "mmc3_test_2/rom_singles/1-clocking.nes", "synth"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           const std::string s = info.param;
                           return s == "synth" ? std::string("synth") : s.find("mmc3") != std::string::npos ? std::string("mmc3") : std::string("nrom");
                         });

}  // namespace

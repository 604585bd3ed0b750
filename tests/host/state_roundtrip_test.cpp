// Save and load continue a run exactly: the frames after a load give the
// same hash lines as one uninterrupted run, and a state read back restores
// every record byte for byte.
#include <gtest/gtest.h>

#include "tests/host/state_support.h"

using namespace statetest;

namespace {

struct RomCase {
  const char* rom;
  bool ram_at_6000;    // reports at $6000: the copy gets 8 KB of PRG RAM
  int region = 0;      // 1 PAL (a version-4 state)
  u8 zapper = 0;       // port of an attached Zapper (a version-3 state)
  u16 extra_lines = 0; // extra idle scanlines per frame (MMC1 and MMC3 only)
  const char* name = nullptr;
};

std::vector<u8> load_rom(const std::string& path, bool ram) {
  std::vector<u8> img = cyctest::read_file(path);
  if (ram && img.size() > 16) img[8] = 1;
  return img;
}

class StateRoundTrip : public ::testing::TestWithParam<RomCase> {};

// Save after frame 59, load into a freshly booted machine that has already
// run other frames, run on: frames 60..119 match the uninterrupted run.
TEST_P(StateRoundTrip, LoadedRunMatchesUninterruptedRun) {
  CYC_TESTROM_OR_SKIP(path, GetParam().rom);
  const RomCase& rc = GetParam();
  const std::vector<u8> img = load_rom(path, rc.ram_at_6000);
  g_cyc_region_setting = rc.region;
  auto start = [&] {
    if (!boot(img)) return false;
    g_cyc_extra.scanlines = rc.extra_lines;
    if (rc.zapper) {
      g_cyc_zapper.attached = rc.zapper;
      g_cyc_zapper.x = 120;
      g_cyc_zapper.y = 100;
    }
    return true;
  };
  ASSERT_TRUE(start());
  std::vector<std::string> whole;
  std::vector<u8> state;
  for (long f = 0; f < 120; f++) {
    cyc_run_frame();
    whole.push_back(hash_line(f));
    if (f == 59) state = write_state();
  }
  ASSERT_FALSE(state.empty());

  ASSERT_TRUE(start());
  for (int i = 0; i < 7; i++) cyc_run_frame();
  g_disk_action_state_frame = -1;
  ASSERT_EQ(read_state(state), "");
  EXPECT_EQ(g_cyc_frame, 60u);
  EXPECT_EQ(g_disk_action_state_frame, 60);
  for (long f = 60; f < 120; f++) {
    cyc_run_frame();
    ASSERT_EQ(hash_line(f), whole[f]) << "first difference at frame " << f;
  }
  g_cyc_region_setting = 0;
}

INSTANTIATE_TEST_SUITE_P(Roms, StateRoundTrip,
                         ::testing::Values(RomCase{"instr_test-v5/rom_singles/07-abs_xy.nes", true},
                                           RomCase{"other/nestest.nes", false},
                                           RomCase{"apu_test/rom_singles/8-dmc_rates.nes", true},
                                           RomCase{"apu_test/rom_singles/7-dmc_basics.nes", true},
                                           RomCase{"sprite_hit_tests_2005.10.05/09.timing_basics.nes", false},
                                           RomCase{"instr_test-v5/all_instrs.nes", false},
                                           RomCase{"mmc3_test_2/rom_singles/4-scanline_timing.nes", false},
                                           RomCase{"apu_test/rom_singles/8-dmc_rates.nes", true, 1, 0, 0, "pal"},
                                           RomCase{"sprite_hit_tests_2005.10.05/09.timing_basics.nes", false, 0, 1,
                                                   0, "zapper"},
                                           RomCase{"mmc3_test_2/rom_singles/4-scanline_timing.nes", false, 0, 0,
                                                   40, "extra_lines"}),
                         [](const ::testing::TestParamInfo<RomCase>& i) {
                           if (i.param.name) return std::string(i.param.name);
                           std::string n = i.param.rom;
                           n = n.substr(n.rfind('/') + 1);
                           for (char& ch : n)
                             if (!isalnum((unsigned char)ch)) ch = '_';
                           return n;
                         });

// Reading a state back and writing it again gives the same bytes, though
// the machine ran on in between.
TEST(StateBytes, ReadThenWriteIsIdentical) {
  CYC_TESTROM_OR_SKIP(path, "apu_test/rom_singles/8-dmc_rates.nes");
  ASSERT_TRUE(boot(load_rom(path, true)));
  for (int i = 0; i < 45; i++) cyc_run_frame();
  const std::vector<u8> first = write_state();
  ASSERT_FALSE(first.empty());
  for (int i = 0; i < 13; i++) cyc_run_frame();
  ASSERT_EQ(read_state(first), "");
  EXPECT_EQ(write_state(), first);
}

// The CHR RAM travels in its own section and comes back.
TEST(StateBytes, ChrRamIsRestored) {
  std::vector<u8> img = cyctest::ines_image(2, 0);
  ASSERT_TRUE(boot(img));
  ASSERT_NE(g_cyc_cart.chr_ram_size, 0u);
  for (u32 i = 0; i < g_cyc_cart.chr_ram_size; i++) g_cyc_cart.chr[i] = (u8)(i * 13);
  const std::vector<u8> s = write_state();
  StateFile sf(s);
  ASSERT_NE(sf.find("CHRR"), nullptr);
  EXPECT_EQ(sf.find("CHRR")->data.size(), g_cyc_cart.chr_ram_size);
  memset(g_cyc_cart.chr, 0, g_cyc_cart.chr_ram_size);
  ASSERT_EQ(read_state(s), "");
  for (u32 i = 0; i < g_cyc_cart.chr_ram_size; i++) ASSERT_EQ(g_cyc_cart.chr[i], (u8)(i * 13)) << i;
}

}  // namespace

// The fast dot path must not change anything: the same ROM run with the fast
// path forced off and allowed gives byte-identical PPU and bus records and
// picture after every frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/cyc_bus.h"
#include "core/cyc_cpu.h"
#include "core/cyc_machine.h"
#include "core/cyc_ppu.h"
#include "core/cyc_run.h"
#include "tests/support/romrun.h"
#include "tests/support/testroms.h"

namespace {

// The state at the end of one frame, copied by value because the next frame overwrites the
// globals.
struct Snapshot {
  CycPpu ppu;
  CycHw hw;
  std::vector<u16> picture;
};

// Boots afresh on each call, so two runs start from the same state. When the boot fails the result
// is empty, which the caller's size check turns into a failure.
std::vector<Snapshot> run(const std::vector<uint8_t>& image, u32 align, bool no_fast, u32 frames,
                          u32* fast_dots) {
  std::vector<Snapshot> out;
  if (!cyctest::boot(image, align)) return out;
  g_cyc_ppu_no_fast = no_fast;
  *fast_dots = 0;
  out.reserve(frames);
  for (u32 f = 0; f < frames; f++) {
    cyc_run_frame();
    Snapshot s;
    s.ppu = g_cyc_ppu;
    s.hw = g_cyc_hw;
    s.picture.assign(g_cyc_picture, g_cyc_picture + CYC_PIC_W * CYC_PIC_H);
    out.push_back(std::move(s));
    // Adds one for each frame that ends with path 1 selected, so the result counts frames rather
    // than dots. The caller only needs it to be above zero.
    if (g_cyc_ppu_path == 1) ++*fast_dots;
  }
  // The switch is global, so it is put back for the tests that follow.
  g_cyc_ppu_no_fast = 0;
  return out;
}

// Returns the offset of the first differing byte, or n when the blocks are equal, so callers
// compare the result with the size.
size_t first_diff(const void* a, const void* b, size_t n) {
  const u8* x = (const u8*)a;
  const u8* y = (const u8*)b;
  for (size_t i = 0; i < n; i++)
    if (x[i] != y[i]) return i;
  return n;
}

struct DiffCase {
  const char* path;
  bool give_ram;  // the ROM reports at $6000
  u32 align;
};

class PpuFastPath : public ::testing::TestWithParam<DiffCase> {};

TEST_P(PpuFastPath, SameStateEveryFrame) {
  const DiffCase& c = GetParam();
  CYC_TESTROM_OR_SKIP(path, c.path);
  std::vector<uint8_t> image = cyctest::read_file(path);
  ASSERT_GE(image.size(), 16u);
  // Byte 8 of an iNES header is the PRG RAM size in 8 KB units. The size check above keeps this
  // write inside the image.
  if (c.give_ram) image[8] = 1;
  const u32 frames = 300;
  u32 fast_seen = 0, unused = 0;
  // The reference run with the fast path off. Its counter is not checked.
  const std::vector<Snapshot> full = run(image, c.align, true, frames, &unused);
  const std::vector<Snapshot> fast = run(image, c.align, false, frames, &fast_seen);
  ASSERT_EQ(full.size(), frames);
  ASSERT_EQ(fast.size(), frames);
  // Frames are compared in order and the first mismatch ends the test, so the message names the
  // earliest frame that diverged.
  for (u32 f = 0; f < frames; f++) {
    const size_t dp = first_diff(&full[f].ppu, &fast[f].ppu, sizeof(CycPpu));
    ASSERT_EQ(dp, sizeof(CycPpu)) << "frame " << f << ": CycPpu differs at byte " << dp;
    const size_t dh = first_diff(&full[f].hw, &fast[f].hw, sizeof(CycHw));
    ASSERT_EQ(dh, sizeof(CycHw)) << "frame " << f << ": CycHw differs at byte " << dh;
    const size_t dx = first_diff(full[f].picture.data(), fast[f].picture.data(),
                                 full[f].picture.size() * sizeof(u16));
    ASSERT_EQ(dx, full[f].picture.size() * sizeof(u16))
        << "frame " << f << ": picture differs at pixel " << dx / 2;
  }
  // The comparison only means something when the fast path actually ran.
  EXPECT_GT(fast_seen, 0u) << "the fast path never ran";
}

const DiffCase kCases[] = {
    {"ppu_vbl_nmi/rom_singles/02-vbl_set_time.nes", true, 0},
    {"ppu_vbl_nmi/rom_singles/05-nmi_timing.nes", true, 1},
    {"ppu_vbl_nmi/rom_singles/10-even_odd_timing.nes", true, 2},
    {"blargg_ppu_tests_2005.09.15b/vram_access.nes", false, 3},
    {"sprite_hit_tests_2005.10.05/09.timing_basics.nes", false, 0},
    {"accuracycoin/AccuracyCoin.nes", false, 2},
};

// Test names may hold only letters, digits and underscores, so the directory is dropped and other
// characters are replaced: the first case becomes 02_vbl_set_time_nes_align0. The alignment suffix
// keeps one ROM at two alignments apart.
std::string case_name(const ::testing::TestParamInfo<DiffCase>& info) {
  std::string s = info.param.path;
  s = s.substr(s.rfind('/') + 1) + "_align" + std::to_string(info.param.align);
  for (char& ch : s)
    if (!isalnum((unsigned char)ch)) ch = '_';
  return s;
}

INSTANTIATE_TEST_SUITE_P(Roms, PpuFastPath, ::testing::ValuesIn(kCases), case_name);

}  // namespace

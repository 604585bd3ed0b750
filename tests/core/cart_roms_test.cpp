// The loader against the public test ROMs: every image whose board has a row
// in the board table loads; the others are refused and the loaded cartridge
// stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "core/cart/cyc_cart.h"
#include "core/cyc_machine.h"
#include "tests/support/testroms.h"

namespace {

std::vector<std::string> all_nes_files(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::string ext = e.path().extension().string();
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (ext == ".nes") out.push_back(e.path().string());
  }
  return out;
}

}  // namespace

TEST(CartRoms, LoadsEveryRomWithABoardAndRefusesTheRest) {
  CYC_TESTROM_OR_SKIP(nestest, "other/nestest.nes");
  const std::vector<u8> anchor = cyctest::read_file(nestest);
  ASSERT_TRUE(cyc_machine_load_cart(anchor.data(), anchor.size()));

  int nrom = 0;
  int refused = 0;
  for (const std::string& path : all_nes_files(cyctest::testrom_dir())) {
    SCOPED_TRACE(path);
    const std::vector<u8> img = cyctest::read_file(path);
    CycCartInfo info;
    ASSERT_TRUE(cyc_cart_parse_image(img.data(), img.size(), &info));
    const bool has_board = cyc_board_find(info.mapper) != nullptr;
    const u8* before = g_cyc_cart.prg;
    const bool loaded = cyc_machine_load_cart(img.data(), img.size());
    EXPECT_EQ(loaded, has_board) << "mapper " << info.mapper;
    if (info.mapper == 0) {
      nrom++;
      EXPECT_TRUE(loaded);
      EXPECT_EQ(g_cyc_cart.prg_rom_size, info.prg_rom_size);
    }
    if (!loaded) {
      refused++;
      EXPECT_EQ(g_cyc_cart.prg, before);  // the previous cartridge stays
    }
  }
  EXPECT_GT(nrom, 0);
  RecordProperty("nrom", nrom);
  RecordProperty("refused", refused);
}

TEST(CartRoms, BoardWithoutRowIsRefused) {
  // An MMC1 image is refused until the MMC boards have rows; mapper 6 never has one.
  for (u16 mapper : {u16{1}, u16{6}}) {
    if (cyc_board_find(mapper)) continue;
    std::vector<u8> img(16 + 128 * 1024 + 8 * 1024, 0);
    const u8 h[16] = {'N', 'E', 'S', 0x1A, 8, 1, static_cast<u8>((mapper & 15) << 4), 0};
    std::copy(h, h + 16, img.begin());
    CycCartInfo info;
    ASSERT_TRUE(cyc_cart_parse_image(img.data(), img.size(), &info));
    EXPECT_TRUE(cyc_cart_board_supported(&info));
    EXPECT_FALSE(cyc_machine_load_cart(img.data(), img.size())) << "mapper " << mapper;
  }
}

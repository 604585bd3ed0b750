// The check that a file is the one supported dump, on copies of synth.nes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "game/arcade_main.h"
#include "launcher/mxu_hash.h"
#include "tests/game/synth.h"

namespace {

// The digest covers the bytes after the 16-byte header, which is why the next test can accept some
// header edits while a single changed PRG or CHR bit is refused. The stored text file must hold
// the same digest plus a newline.
TEST(RomCheck, TestDigestIsTheFixturesOwn) {
  const std::string rom = synth::bytes();
  ASSERT_EQ(rom.size(), k_arcade_rom_size);
  uint8_t d[32];
  // 64 hex digits and the terminator.
  char hex[65];
  mxu_hash_sha256(rom.data() + 16, rom.size() - 16, d);
  mxu_hash_hex32(d, hex);
  EXPECT_STREQ(hex, g_arcade_rom_sha256);
  EXPECT_EQ(cyctest::read_text(synth::k_sha256), std::string(hex) + "\n");
}

TEST(RomCheck, AcceptsOnlyTheSupportedDump) {
  const std::string dir = cyctest::make_temp_dir("arcade_rom");
  const std::string rom = synth::bytes();
  struct Case {
    const char* name;
    std::function<void(std::string&)> edit;
    bool valid;
  };
  // Each edit runs on a fresh copy. Byte 6 = 0x0B sets bits 0, 1 and 3 and is accepted, while 0x04
  // sets the trainer bit and is not. The CHR case skips 16 header bytes and 16384 PRG bytes, then
  // goes 77 bytes in.
  const Case cases[] = {
      {"unchanged", [](std::string&) {}, true},
      {"mirroring, battery, four-screen", [](std::string& b) { b[6] = 0x0B; }, true},
      {"free low bits of byte 7", [](std::string& b) { b[7] = 0x0F; }, true},
      {"one byte more", [](std::string& b) { b.push_back(0); }, false},
      {"one byte less", [](std::string& b) { b.pop_back(); }, false},
      {"trainer", [](std::string& b) { b[6] = 0x04; }, false},
      {"mapper high nibble", [](std::string& b) { b[7] = 0x10; }, false},
      {"mapper low nibble", [](std::string& b) { b[6] = 0x10; }, false},
      {"two PRG banks", [](std::string& b) { b[4] = 2; }, false},
      {"two CHR banks", [](std::string& b) { b[5] = 2; }, false},
      {"magic", [](std::string& b) { b[3] = 0x1B; }, false},
      {"one PRG bit", [](std::string& b) { b[16 + 0x1234] ^= 0x10; }, false},
      {"one CHR bit", [](std::string& b) { b[16 + 16384 + 77] ^= 0x01; }, false},
  };
  uint8_t buf[k_arcade_rom_size];
  for (const Case& c : cases) {
    std::string b = rom;
    c.edit(b);
    // All cases overwrite one path, so an answer remembered by path would fail here.
    const std::string path = dir + "/rom.nes";
    ASSERT_TRUE(cyctest::write_file(path, b));
    EXPECT_EQ(arcade_rom_is_valid(path.c_str()), c.valid) << c.name;
    EXPECT_EQ(arcade_rom_read_checked(path.c_str(), buf), c.valid) << c.name;
  }
  EXPECT_FALSE(arcade_rom_is_valid(dir.c_str())) << "a folder";
  EXPECT_FALSE(arcade_rom_is_valid((dir + "/missing.nes").c_str()));
}

}  // namespace

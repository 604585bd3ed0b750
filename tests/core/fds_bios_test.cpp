// BIOS check and resolve: texts and prefixes, the side file, sizes, a pipe;
// disk image or cartridge.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/fds/cyc_fds.h"
#include "tests/core/machine_fixture.h"
#include "tests/tools/fds_material.h"
#include "tests/support/test_dir.h"

namespace fm = fds_material;

namespace {

// Writes small files into a temporary folder and checks how BIOS files are judged, which source is
// chosen and which files count as disks. A result of 0 means accepted, 1 nothing readable and 2 a
// readable file that does not match; the tests also compare the message texts word for word. The
// helpers return full paths, which the tests keep in named strings because the calls under test
// take plain C pointers.
struct Bios : testing::Test {
  const cyctest::TempDir tmp{"cyc_bios"};
  const std::string& dir = tmp.path;
  std::string put(const std::string& name, const std::vector<u8>& b) {
    const std::string p = dir + "/" + name;
    FILE* f = std::fopen(p.c_str(), "wb");
    // An empty vector may have a null data pointer, so the write is skipped; the file still exists
    // with size 0, which the disk image test needs.
    if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
    return p;
  }
  std::string put_text(const std::string& name, const std::string& t) {
    return put(name, std::vector<u8>(t.begin(), t.end()));
  }
};

TEST_F(Bios, CheckTable) {
  const std::vector<u8> good = fm::bios(true), other = fm::bios(false);
  std::vector<u8> longer = good;
  longer.push_back(0);
  const std::string g = put("bios.rom", good), l = put("long.rom", longer), o = put("other.bin", other);
  const u32 other_crc = fm::crc32(other.data(), other.size());
  CycFdsBiosCheck r;
  // The third argument asks for the contents. On success the caller owns that buffer and must free
  // it, as below.
  EXPECT_EQ(cyc_fds_bios_check(g.c_str(), 0, true, &r), 0);
  EXPECT_STREQ(r.text, "FDS BIOS OK (CRC 5E607DCF)");
  ASSERT_NE(r.data, nullptr);
  EXPECT_EQ(std::vector<u8>(r.data, r.data + 8192), good);
  std::free(r.data);
  EXPECT_EQ(cyc_fds_bios_check(l.c_str(), 0, true, &r), 2);
  // Asking for the contents of a refused file yields a null pointer, so there is nothing to free
  // here.
  EXPECT_EQ(r.data, nullptr);
  char want[160];
  std::snprintf(want, sizeof want, "Not the FDS BIOS: 8193 bytes, CRC %08X (expected 8192 bytes, CRC 5E607DCF)",
                fm::crc32(longer.data(), longer.size()));
  EXPECT_STREQ(r.text, want);
  EXPECT_EQ(cyc_fds_bios_check(o.c_str(), 0, false, &r), 2);
  // A side file naming its CRC makes it acceptable; a caller's CRC ignores it.
  char line[64];
  // The comment line, the leading space and the quoted lower-case number check that the side file
  // is read leniently.
  std::snprintf(line, sizeof line, "# mine\n crc32 = \"0x%08x\"\n", other_crc);
  put_text("other.toml", line);
  EXPECT_EQ(cyc_fds_bios_check(o.c_str(), 0, false, &r), 0);
  // With the CRC given by the caller, the side file that made this same file pass a moment ago no
  // longer helps.
  EXPECT_EQ(cyc_fds_bios_check(o.c_str(), CYC_FDS_BIOS_CRC, false, &r), 2);
  // Written only now, because it makes the good BIOS fail: the file has 8192 bytes and the side
  // file demands 4096.
  put_text("bios.toml", "size = 4096\n");
  EXPECT_EQ(cyc_fds_bios_check(g.c_str(), 0, false, &r), 2);
  EXPECT_EQ(r.expected_size, 4096u);
  EXPECT_EQ(cyc_fds_bios_check(nullptr, 0, false, &r), 1);
  EXPECT_STREQ(r.text, "Cannot read (no file)");
  // Folders and pipes are not regular files: unreadable, and nothing waits.
  EXPECT_EQ(cyc_fds_bios_check(dir.c_str(), 0, false, &r), 1);
  const std::string pipe = dir + "/pipe";
  // Opening a pipe for reading normally blocks until a writer appears, and none ever does here, so
  // a check that simply opened it would hang the test.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(cyc_fds_bios_check(pipe.c_str(), 0, false, &r), 1);
  EXPECT_EQ(std::string(r.text), "Cannot read " + pipe);
}

TEST_F(Bios, ResolveTextsAndPrefixes) {
  const std::string g = put("bios.rom", fm::bios(true));
  const std::string gone = dir + "/gone.rom", wrong = put("wrong.rom", std::vector<u8>(100, 1));
  CycFdsBiosCheck r;
  // The paths stand in order of precedence: command line, config.ini, game.toml. The last field is
  // the expected CRC, 0 for none given.
  CycFdsBiosSources s = {nullptr, gone.c_str(), nullptr, 0};
  EXPECT_EQ(cyc_fds_bios_resolve(&s, false, &r), 1);
  EXPECT_STREQ(r.text, "The selected file is gone. No FDS BIOS selected");
  s = {nullptr, nullptr, nullptr, 0};
  EXPECT_EQ(cyc_fds_bios_resolve(&s, false, &r), 1);
  EXPECT_STREQ(r.text, "No FDS BIOS selected");
  // A missing config.ini file falls through to game.toml, and the text keeps both facts: the
  // prefix for the lost file and the suffix for the source used.
  s = {nullptr, gone.c_str(), g.c_str(), 0};
  EXPECT_EQ(cyc_fds_bios_resolve(&s, false, &r), 0);
  EXPECT_STREQ(r.text, "The selected file is gone; FDS BIOS OK (CRC 5E607DCF), from game.toml [fds] bios");
  s = {nullptr, g.c_str(), nullptr, 0};
  EXPECT_EQ(cyc_fds_bios_resolve(&s, false, &r), 0);
  EXPECT_STREQ(r.text, "FDS BIOS OK (CRC 5E607DCF)");  // the config.ini result unchanged
  EXPECT_STREQ(r.source, "config.ini [FDS] Bios");
  s = {g.c_str(), nullptr, nullptr, 0};
  EXPECT_EQ(cyc_fds_bios_resolve(&s, false, &r), 0);
  EXPECT_STREQ(r.text, "FDS BIOS OK (CRC 5E607DCF), from --fds-bios");
  // The good file from game.toml must not hide a bad command-line choice, so the result is 2, not
  // 0.
  s = {wrong.c_str(), nullptr, g.c_str(), 0};  // the command line alone counts
  EXPECT_EQ(cyc_fds_bios_resolve(&s, false, &r), 2);
  EXPECT_STREQ(r.source, "--fds-bios");
  // The same holds for a command-line file that cannot be read: the result is 1 and the text names
  // the path, with no fallback.
  s = {gone.c_str(), nullptr, g.c_str(), 0};
  EXPECT_EQ(cyc_fds_bios_resolve(&s, false, &r), 1);
  EXPECT_EQ(std::string(r.text), "Cannot read --fds-bios " + gone);
}

TEST_F(Bios, DiskImageOrCartridge) {
  const std::vector<u8> side = fm::side(fm::demo_blocks(), false);
  const std::string fds = put("a.fds", fm::headered({side}));
  const std::string qd = put("a.qd", fm::side(fm::demo_blocks(), true));
  std::vector<u8> cart = cyctest::ines_image(2, 1);
  // Cartridge contents under a disk name: the contents win over the ".qd" ending.
  const std::string cart_qd = put("game.qd", cart);
  // 131000 is exactly two sides of 65500, so size alone would pass for a headerless disk; only the
  // contents speak against it.
  const std::string junk = put("data.bin", std::vector<u8>(131000, 0x5A));
  const std::string junk_qd = put("data.qd", std::vector<u8>(131000, 0x5A));
  const std::string empty = put("empty.fds", {});
  EXPECT_TRUE(cyc_file_is_disk_image(fds.c_str()));
  EXPECT_TRUE(cyc_file_is_disk_image(qd.c_str()));
  EXPECT_FALSE(cyc_file_is_disk_image(cart_qd.c_str()));
  // Without the information block only the ".qd" name makes it a disk.
  EXPECT_FALSE(cyc_file_is_disk_image(junk.c_str()));
  EXPECT_TRUE(cyc_file_is_disk_image(junk_qd.c_str()));
  EXPECT_FALSE(cyc_file_is_disk_image(empty.c_str()));
  EXPECT_FALSE(cyc_file_is_disk_image(""));
  EXPECT_TRUE(cyc_fds_path_is_qd("x.QD"));
  // The ending counts in all lower or all upper case, not mixed.
  EXPECT_FALSE(cyc_fds_path_is_qd("x.Qd"));
}

}  // namespace

// The mxu_verify tool on a public test ROM: its verdict lines and digests.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "launcher/mxu_hash.h"
#include "tests/support/testroms.h"

namespace {

// Returns only what the tool writes to standard output; its exit status is dropped, and a failed
// popen gives an empty string. The arguments go through a shell, so callers quote paths and names
// with spaces.
std::string run(const std::string& args) {
  std::string cmd = std::string(CYC_BINARY_DIR) + "/tests/tools/mxu_verify " + args;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "";
  std::string out;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

TEST(VerifyTool, NestestVerdicts) {
  CYC_TESTROM_OR_SKIP(rom, "other/nestest.nes");
  std::vector<uint8_t> bytes = cyctest::read_file(rom);
  // Guards the subtractions below: size() is unsigned, so a file shorter than 16 bytes would wrap
  // to a huge length.
  ASSERT_GT(bytes.size(), 16u);
  uint8_t d256[32], d1[20];
  char sha256[65], sha1[41];
  // Skips the 16-byte iNES header, since the tool's digests cover only what follows it.
  mxu_hash_sha256(bytes.data() + 16, bytes.size() - 16, d256);
  mxu_hash_sha1(bytes.data() + 16, bytes.size() - 16, d1);
  mxu_hash_hex32(d256, sha256);
  mxu_hash_hex20(d1, sha1);

  std::string plain = run("'" + rom + "'");
  // With no digest to compare, the verdict is "not verified", which differs from the "not
  // recognized" of a failed comparison.
  EXPECT_EQ(plain.rfind("Unknown Game: ROM not verified\n", 0), 0u) << plain;
  EXPECT_NE(plain.find(std::string("SHA-256: ") + sha256 + "\n"), std::string::npos) << plain;
  EXPECT_NE(plain.find(std::string("SHA-1: ") + sha1 + "\n"), std::string::npos) << plain;

  std::string ok = run("'" + rom + "' --sha256 " + sha256);
  EXPECT_EQ(ok.rfind("Unknown Game: ROM verified\n", 0), 0u) << ok;

  const std::string other = std::string(63, '0') + "1";  // all zeros reads as no digest configured
  std::string bad = run("'" + rom + "' --sha256 " + other + " --console 'NINTENDO ENTERTAINMENT SYSTEM'");
  EXPECT_EQ(bad.rfind("Unknown Game: ROM not recognized\n", 0), 0u) << bad;
  EXPECT_NE(bad.find("Required: the ROM it was built from (SHA-256 " + other + ")"),
            std::string::npos)
      << bad;
}

}  // namespace

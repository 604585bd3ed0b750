// Shared by the binding-file tests: a fresh temporary current folder, the
// module state put back between tests, byte comparisons that print both
// sides in hex, and the golden files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/binds/mxu_binds_gbc.h"
#include "launcher/binds/mxu_binds_genesis.h"
#include "launcher/binds/mxu_binds_n64.h"
#include "launcher/binds/mxu_binds_nes.h"
#include "launcher/binds/mxu_binds_psx.h"
#include "launcher/binds/mxu_ini.h"
#include "tests/launcher/launcher_fixture.h"

namespace bindstest {

using mxutest::exists;
using mxutest::read_text;
using mxutest::write_text;

inline std::string hex(const std::string& s) {
  std::string out;
  char b[4];
  for (size_t i = 0; i < s.size(); i++) {
    snprintf(b, sizeof b, "%02x", (unsigned char)s[i]);
    out += b;
    out += (i % 32 == 31) ? '\n' : ' ';
  }
  return out;
}

// Equal bytes, or a failure showing both texts and both in hex.
inline ::testing::AssertionResult same_bytes(const std::string& expected, const std::string& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) at++;
  return ::testing::AssertionFailure() << "first difference at byte " << at << "\nexpected (" << expected.size()
                                       << " bytes):\n" << expected << "\nactual (" << actual.size() << " bytes):\n"
                                       << actual << "\nexpected hex:\n" << hex(expected) << "\nactual hex:\n"
                                       << hex(actual);
}

inline std::string golden(const char* name) {
  return read_text(std::string(CYC_SOURCE_DIR) + "/tests/launcher/binds/golden/" + name);
}

class BindsTest : public mxutest::TempFolders {
 protected:
  void SetUp() override {
    mxutest::TempFolders::SetUp();
    g_mxu_binds_path[0] = 0;
    g_mxu_binds_config_path[0] = 0;
    // Each test starts as a fresh process would.
    g_mxu_nes_loaded = g_mxu_psx_loaded = g_mxu_n64_loaded = g_mxu_genesis_loaded = g_mxu_gbc_loaded = 0;
  }
  std::string path(const char* name) const { return work_ + "/" + name; }
};

}  // namespace bindstest

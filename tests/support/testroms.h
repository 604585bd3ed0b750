// Finding the public test ROMs from tests.
//
// The ROMs are never copied into the project: they are looked up in
// $NES_TESTROMS, else in the shared folder beside the project. A missing ROM
// skips the test, unless REQUIRE_TESTROMS=1 (CI), where it fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cyctest {

// Folder of the test ROMs, or "" when none is found.
std::string testrom_dir();

// Full path of a ROM below the folder ("nestest/nestest.nes"), or "" when absent.
std::string testrom_path(const std::string& rel);

// True when a missing ROM must fail rather than skip.
bool testroms_required();

// Whole file, or an empty vector when it cannot be read.
std::vector<uint8_t> read_file(const std::string& path);

}  // namespace cyctest

// Declares `var` as the ROM's path, or skips (fails under REQUIRE_TESTROMS=1).
#define CYC_TESTROM_OR_SKIP(var, rel)                                              \
  const std::string var = ::cyctest::testrom_path(rel);                            \
  do {                                                                             \
    if (var.empty()) {                                                             \
      if (::cyctest::testroms_required())                                          \
        FAIL() << "test ROM " << (rel) << " not found (REQUIRE_TESTROMS=1)";       \
      GTEST_SKIP() << "test ROM " << (rel)                                         \
                   << " not found: set NES_TESTROMS or put the ROMs in ../shared/testroms"; \
    }                                                                              \
  } while (0)

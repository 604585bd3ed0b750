#include <gtest/gtest.h>

#include "tests/support/testroms.h"

// The test-ROM folder must be found where CI puts it.
TEST(TestRoms, FolderFoundWhenRequired) {
  if (!cyctest::testroms_required() && cyctest::testrom_dir().empty())
    GTEST_SKIP() << "no test ROM folder: set NES_TESTROMS or put the ROMs in ../shared/testroms";
  CYC_TESTROM_OR_SKIP(p, "other/nestest.nes");
  EXPECT_FALSE(cyctest::read_file(p).empty());
}

// A folder of this test process's own for the files its tests write
// (pictures to look at among them): made once under $TMPDIR, which a test
// run gives each test and removes after it (CYC_KEEP_TEST_FILES=1 keeps it).
#pragma once

#include <stdlib.h>

#include <string>

namespace cyctest {

inline const std::string& test_dir() {
  static const std::string dir = [] {
    const char* base = getenv("TMPDIR");
    std::string t = std::string(base && *base ? base : "/tmp") + "/cyc_files_XXXXXX";
    return mkdtemp(&t[0]) ? t : std::string("/tmp");
  }();
  return dir;
}

}  // namespace cyctest

// Operating-system layer: absolute paths by text, the executable's path,
// durable replacement and the monotonic sleep.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cyc_os.h"
#include "tests/support/test_dir.h"

namespace {

TEST(Os, FullPathFoldsDotsWithoutTouchingTheDisk) {
  char out[256];
  // At the root ".." stays at the root. Single dots, doubled slashes and a trailing slash
  // disappear, and the last case resolves although no such directory is expected to exist.
  const struct {
    const char* in;
    const char* want;
  } cases[] = {{"/a/b/../c", "/a/c"},      {"/a/./b//c/", "/a/b/c"}, {"/../x", "/x"},
               {"/", "/"},                 {"/a/b/..", "/a"},        {"/no/such/dir/save.sav", "/no/such/dir/save.sav"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(cyc_os_full_path(c.in, out, sizeof out)) << c.in;
    EXPECT_STREQ(out, c.want) << c.in;
  }
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_TRUE(cyc_os_full_path("x/../y.nes", out, sizeof out));
  // A working directory of "/" is replaced by nothing, or the expected text would start with two
  // slashes.
  EXPECT_EQ(std::string(out), std::string(cwd == std::string("/") ? "" : cwd) + "/y.nes");
  EXPECT_FALSE(cyc_os_full_path("", out, sizeof out));
  // The result needs 8 bytes with its terminator; a short buffer must give failure, not a cut
  // path.
  char tiny[4];
  EXPECT_FALSE(cyc_os_full_path("/abcdef", tiny, sizeof tiny));
}

TEST(Os, ExecutablePath) {
  char path[4096];
  size_t n = cyc_os_exe_path(path, sizeof path);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(path[0], '/');
  // Depends on the test binary's name, so renaming that target means changing this text.
  EXPECT_NE(std::string(path).find("test_host_os"), std::string::npos) << path;
  char small[4];
  EXPECT_EQ(cyc_os_exe_path(small, sizeof small), 0u);
}

TEST(Os, ReplaceFile) {
  const cyctest::TempDir own("cyc_os");
  const std::string& dir = own.path;
  ASSERT_FALSE(dir.empty());
  std::string tmp = dir + "/f.tmp", target = dir + "/f";
  FILE* f = fopen(tmp.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("new", f);
  // The commit takes the open stream, so it comes before fclose().
  EXPECT_TRUE(cyc_os_commit_file(f));
  fclose(f);
  // An existing target shows that the replacement overwrites it.
  FILE* old = fopen(target.c_str(), "w");
  fputs("old", old);
  fclose(old);
  EXPECT_TRUE(cyc_os_replace_file(tmp.c_str(), target.c_str(), true));
  EXPECT_EQ(access(tmp.c_str(), F_OK), -1);
  // Zero-filled and read one byte short, so the text is always terminated.
  char buf[8] = {};
  FILE* r = fopen(target.c_str(), "r");
  ASSERT_NE(fread(buf, 1, sizeof buf - 1, r), 0u);
  fclose(r);
  EXPECT_STREQ(buf, "new");
  EXPECT_FALSE(cyc_os_replace_file((dir + "/missing").c_str(), target.c_str(), true));
  EXPECT_FALSE(cyc_os_commit_file(nullptr));
}

TEST(Os, SleepIsMonotonicAndRelative) {
  double t0 = cyc_os_seconds();
  cyc_os_sleep(0.02);
  double dt = cyc_os_seconds() - t0;
  EXPECT_GE(dt, 0.02);
  // A loose upper bound that leaves room for a busy machine.
  EXPECT_LT(dt, 1.0);
  double t1 = cyc_os_seconds();
  // Negative and zero durations must return at once; the two calls share the 10 ms limit below.
  cyc_os_sleep(-1.0);
  cyc_os_sleep(0.0);
  EXPECT_LT(cyc_os_seconds() - t1, 0.01);
}

}  // namespace

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/test_dir.h"

namespace {

bool exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

// Ends a forked child the way a death test's does: exit() runs the static
// destructors that remove a process's temporary folders.
int child_exit(const std::function<void()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    body();
    exit(0);
  }
  int status = -1;
  waitpid(pid, &status, 0);
  return status;
}

}  // namespace

TEST(TestDir, TempDirGoesWithAllItHolds) {
  std::string path;
  {
    const cyctest::TempDir tmp("cyc_tempdir");
    path = tmp.path;
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(mkdir((path + "/sub").c_str(), 0700), 0);
    std::ofstream(path + "/sub/file") << "x";
    ASSERT_EQ(symlink("/", (path + "/link").c_str()), 0);
    ASSERT_TRUE(exists(path + "/sub/file"));
  }
  EXPECT_FALSE(exists(path));
  EXPECT_TRUE(exists("/"));
}

TEST(TestDir, FoldersAreMadeUnderTmpdir) {
  const char* base = getenv("TMPDIR");
  const cyctest::TempDir tmp("cyc_tempdir");
  EXPECT_EQ(tmp.path.rfind(std::string(base && *base ? base : "/tmp") + "/cyc_tempdir_", 0), 0u) << tmp.path;
}

// A process's make_temp_dir folders and test_dir() go when it ends; a child
// forked from it that ends through exit() leaves them to their maker.
TEST(TestDir, ProcessFoldersGoWithTheirProcessOnly) {
  int pipe_fd[2];
  ASSERT_EQ(pipe(pipe_fd), 0);
  const int status = child_exit([&] {
    const std::string made = cyctest::make_temp_dir("cyc_made");
    const std::string& files = cyctest::test_dir();
    std::ofstream(files + "/shot.png") << "x";
    const std::string both = made + "\n" + files + "\n";
    const ssize_t n = write(pipe_fd[1], both.data(), both.size());
    (void)n;
    // The grandchild ends first, through exit(), and must leave them.
    child_exit([] {});
    if (!exists(made) || !exists(files + "/shot.png")) _exit(3);
  });
  close(pipe_fd[1]);
  char buf[8192] = {};
  const ssize_t n = read(pipe_fd[0], buf, sizeof buf - 1);
  close(pipe_fd[0]);
  ASSERT_GT(n, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the grandchild removed its parent's folders";
  const std::string both(buf);
  const std::string made = both.substr(0, both.find('\n'));
  const std::string files = both.substr(both.find('\n') + 1, both.rfind('\n') - both.find('\n') - 1);
  ASSERT_FALSE(made.empty());
  ASSERT_FALSE(files.empty());
  EXPECT_FALSE(exists(made));
  EXPECT_FALSE(exists(files));
}

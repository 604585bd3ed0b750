// Temporary folders for tests, always under $TMPDIR (a test run gives each
// test its own there and removes it after), never straight in /tmp, and
// removed by the test process itself too, so that a test run by hand
// leaves nothing behind either. CYC_KEEP_TEST_FILES=1 keeps them all.
//   TempDir          a fresh folder, removed with all it holds when the
//                    object goes, whether the test passed or failed
//   make_temp_dir()  a fresh folder removed when the process ends
//   test_dir()       one such folder for the whole process (pictures to
//                    look at among its files)
// Only the process that made a folder removes it: a forked child that
// ends through exit() (a death test) leaves its parent's folders alone.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace cyctest {

// $TMPDIR/<tag>_XXXXXX made afresh; empty when it cannot be made.
inline std::string new_temp_dir(const char* tag) {
  const char* base = getenv("TMPDIR");
  std::string t = std::string(base && *base ? base : "/tmp") + "/" + tag + "_XXXXXX";
  return mkdtemp(&t[0]) ? t : std::string();
}

inline void remove_tree(const std::string& path, pid_t owner) {
  const char* keep = getenv("CYC_KEEP_TEST_FILES");
  if (path.empty() || (keep && *keep) || getpid() != owner) return;
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

class TempDir {
 public:
  explicit TempDir(const char* tag = "cyc_test") : path(new_temp_dir(tag)) {}
  ~TempDir() { remove_tree(path, owner_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string path;  // empty when the folder could not be made

 private:
  const pid_t owner_ = getpid();
};

inline std::string make_temp_dir(const char* tag) {
  struct Made {
    std::string path;
    pid_t owner;
  };
  static struct AtExit {
    std::vector<Made> dirs;
    ~AtExit() {
      for (const Made& d : dirs) remove_tree(d.path, d.owner);
    }
  } at_exit;
  std::string d = new_temp_dir(tag);
  if (!d.empty()) at_exit.dirs.push_back({d, getpid()});
  return d;
}

inline const std::string& test_dir() {
  static const std::string dir = make_temp_dir("cyc_files");
  return dir;
}

}  // namespace cyctest

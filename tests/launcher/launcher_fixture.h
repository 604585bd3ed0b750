// Shared by the launcher model tests: a temporary current folder and a
// temporary program folder, so no test writes beside the build, plus small
// file helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "launcher/mxu_model.h"
#include "tests/support/test_dir.h"

namespace mxutest {

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

inline void write_text(const std::string& path, const std::string& text) {
  write_bytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

inline std::string read_text(const std::string& path) {
  std::string out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return "<missing>";
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

inline std::vector<uint8_t> read_bytes(const std::string& path) {
  std::string t = read_text(path);
  return std::vector<uint8_t>(t.begin(), t.end());
}

inline bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Runs each test in a fresh temporary current folder with its own program
// folder; both are removed afterwards.
class TempFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_cwd_ = cwd;
    root_ = cyctest::new_temp_dir("mxu_test");
    ASSERT_FALSE(root_.empty());
    work_ = root_ + "/work";
    exe_ = root_ + "/exe";
    mkdir(work_.c_str(), 0700);
    mkdir(exe_.c_str(), 0700);
    ASSERT_EQ(chdir(work_.c_str()), 0);
    g_mxu_model_exe_dir_override = exe_.c_str();
    state_ = std::make_unique<MxuLauncherState>();
  }
  void TearDown() override {
    g_mxu_model_exe_dir_override = nullptr;
    if (chdir(old_cwd_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << old_cwd_;
    std::string cmd = "rm -rf '" + root_ + "'";
    if (system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << root_;
  }

  std::string old_cwd_, root_, work_, exe_;
  std::unique_ptr<MxuLauncherState> state_;
};

}  // namespace mxutest

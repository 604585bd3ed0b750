// Runs the program as a child process with a time limit; its stdout and
// stderr come back as text.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/process.h"

namespace progrun {

inline const std::string k_program = CYC_BINARY_DIR "/arcade-vorn";

inline std::string slurp(const std::string& path) { return cyctest::read_text(path); }

inline std::string temp_dir() { return cyctest::make_temp_dir("cyc_run"); }

// The program in a folder of this test process's own (see
// cyctest::program_in_own_folder).
inline const std::string& own_program() {
  static const std::string path = cyctest::program_in_own_folder(k_program);
  return path;
}

using Result = cyctest::RunResult;

// Runs the program with the arguments (rc -1: killed after the time limit).
// With `term_when` the program gets SIGTERM once that file holds 64 KB.
// Without a "--config" of the caller's the run gets a settings file in a
// fresh folder: the game layer keeps its best-score record beside the
// settings, and a record left beside the program would change later runs.
inline Result run(const std::vector<std::string>& args, int seconds = 300,
                  const std::vector<std::pair<std::string, std::string>>& env = {},
                  const std::string& term_when = "") {
  std::vector<std::string> all = args;
  bool has_config = false;
  for (const std::string& a : args) has_config |= a == "--config";
  if (!has_config) {
    all.push_back("--config");
    all.push_back(temp_dir() + "/config.ini");
  }
  Result r = cyctest::run_process(k_program, all, "", env, seconds, term_when);
  // Every game start logs the replacement music's outcome (no track beside
  // a test build); the runtime's own messages are what these tests compare.
  std::string kept;
  for (size_t at = 0; at < r.err.size();) {
    size_t end = r.err.find('\n', at);
    end = end == std::string::npos ? r.err.size() : end + 1;
    if (r.err.compare(at, 15, "[arcade music] ") != 0) kept.append(r.err, at, end - at);
    at = end;
  }
  r.err = kept;
  return r;
}

// The synthetic disk-system material from the committed generator
// (tests/tools/make_disk), made once per process; "" when it did not run.
inline const std::string& disk_material() {
  static std::string dir;
  if (dir.empty()) {
    dir = temp_dir() + "/d";
    const std::string cmd = "'" CYC_BINARY_DIR "/tests/tools/make_disk' '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) dir = "";
  }
  return dir;
}

}  // namespace progrun

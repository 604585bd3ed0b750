// Runs the program as a child process with a time limit; its stdout and
// stderr come back as text.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/process.h"

namespace progrun {

inline const std::string k_program = CYC_BINARY_DIR "/arcade-vorn";

inline std::string slurp(const std::string& path) { return cyctest::read_text(path); }

inline std::string temp_dir() { return cyctest::make_temp_dir("cyc_run"); }

using Result = cyctest::RunResult;

// Runs the program with the arguments (rc -1: killed after the time limit).
// With `term_when` the program gets SIGTERM once that file holds 64 KB.
inline Result run(const std::vector<std::string>& args, int seconds = 300,
                  const std::vector<std::pair<std::string, std::string>>& env = {},
                  const std::string& term_when = "") {
  return cyctest::run_process(k_program, args, "", env, seconds, term_when);
}

}  // namespace progrun

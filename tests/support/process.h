// Running a program from tests: arguments, working folder and extra
// environment in; exit code, standard output and standard error out. And
// the small file helpers those tests share.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_dir.h"

namespace cyctest {

struct RunResult {
  int rc = -1;  // -1: killed after the time limit, or ended by a signal
  std::string out, err;
};

// Runs `program` with `args` (argv[0] is the program path); `cwd` empty keeps
// the current folder.
// With `term_when` the program gets SIGTERM once that file holds 64 KB.
RunResult run_process(const std::string& program, const std::vector<std::string>& args, const std::string& cwd = "",
                      const std::vector<std::pair<std::string, std::string>>& env = {}, int seconds = 120,
                      const std::string& term_when = "");

// The whole file as bytes; empty when it cannot be read.
std::string read_text(const std::string& path);
bool write_file(const std::string& path, const std::string& bytes);
// Copies a file, keeping its permission bits.
bool copy_file(const std::string& from, const std::string& to);
// `program` linked (else copied) into a fresh folder beside a link to its
// assets folder: what it keeps beside itself (settings, control files,
// saves, its data folder) stays out of the build, where a user's live.
// Returns `program` itself when neither works.
std::string program_in_own_folder(const std::string& program);

}  // namespace cyctest

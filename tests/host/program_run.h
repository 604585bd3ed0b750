// Runs the program as a child process with a time limit; its stdout and
// stderr come back as text.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace progrun {

inline const std::string k_program = CYC_BINARY_DIR "/arcade-vorn";

inline std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline std::string temp_dir() {
  char tmpl[] = "/tmp/cyc_run_XXXXXX";
  const char* d = mkdtemp(tmpl);
  return d ? d : "/tmp";
}

struct Result {
  int rc = -1;  // -1: killed after the time limit
  std::string out, err;
};

// Runs the program with the arguments; stdout and stderr into files.
inline Result run(const std::vector<std::string>& args, int seconds = 300,
           const std::vector<std::pair<std::string, std::string>>& env = {}) {
  std::string dir = temp_dir();
  std::string out = dir + "/stdout", err = dir + "/stderr";
  pid_t pid = fork();
  if (pid == 0) {
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    for (const auto& kv : env) setenv(kv.first.c_str(), kv.second.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back((char*)k_program.c_str());
    for (const std::string& a : args) argv.push_back((char*)a.c_str());
    argv.push_back(nullptr);
    execv(k_program.c_str(), argv.data());
    _exit(127);
  }
  Result r;
  int status = 0;
  for (int waited = 0;; waited++) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    if (waited >= seconds * 10) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    usleep(100000);
  }
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

}  // namespace progrun

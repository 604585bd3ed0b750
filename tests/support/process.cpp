/*
 * Runs a program as a child process and hands back its exit code and output, with file helpers for
 * tests around it. The child writes its two streams to files in a temporary folder while the
 * parent polls for its end, then reads the files back and deletes them. A separate helper sets a
 * program up in a folder of its own, which the caller can then run from there.
 */
#include "tests/support/process.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cyctest {

std::string read_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), (std::streamsize)bytes.size());
  return bool(f);
}

// The mask 07777 drops the file type bits from st_mode and keeps the permissions, so a copied
// program stays executable.
bool copy_file(const std::string& from, const std::string& to) {
  struct stat st;
  if (stat(from.c_str(), &st) != 0 || !write_file(to, read_text(from))) return false;
  return chmod(to.c_str(), st.st_mode & 07777) == 0;
}

RunResult run_process(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                      const std::vector<std::pair<std::string, std::string>>& env, int seconds,
                      const std::string& term_when) {
  const std::string dir = make_temp_dir("cyc_run");
  const std::string out = dir + "/stdout", err = dir + "/stderr";
  pid_t pid = fork();
  if (pid == 0) {
    // Files rather than pipes take the output: the parent reads nothing until the child has ended,
    // and a full pipe would block the child.
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    for (const auto& kv : env) setenv(kv.first.c_str(), kv.second.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back((char*)program.c_str());
    for (const std::string& a : args) argv.push_back((char*)a.c_str());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the static destructors and stdio buffers copied
    // from the parent, and the caller sees rc 127 (126 for a failed chdir).
    _exit(127);
  }
  RunResult r;
  int status = 0;
  bool term_sent = false;
  for (int waited = 0;; waited++) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    // Each round sleeps 10 ms, so 100 rounds make about a second: the default 120 gives 12000
    // rounds. After the kill rc keeps its initial -1.
    if (waited >= seconds * 100) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    struct stat st;
    // SIGTERM goes out once; the loop then keeps polling, so a program that ignores it still meets
    // the time limit.
    if (!term_sent && !term_when.empty() && stat(term_when.c_str(), &st) == 0 && st.st_size >= 65536) {
      kill(pid, SIGTERM);
      term_sent = true;
    }
    usleep(10000);
  }
  r.out = read_text(out);
  r.err = read_text(err);
  unlink(out.c_str());
  unlink(err.c_str());
  rmdir(dir.c_str());
  return r;
}

std::string program_in_own_folder(const std::string& program) {
  const size_t slash = program.rfind('/');
  const std::string dir = make_temp_dir("cyc_prog");
  if (slash == std::string::npos || dir.empty()) return program;
  const std::string to = dir + program.substr(slash);
  // A hard link cannot cross file systems, hence the copy as second choice. For "/a/b/prog" the
  // new folder gets "prog" and an "assets" link to "/a/b/assets".
  if (link(program.c_str(), to.c_str()) != 0 && !copy_file(program, to)) return program;
  if (symlink((program.substr(0, slash) + "/assets").c_str(), (dir + "/assets").c_str()) != 0) return program;
  return to;
}

}  // namespace cyctest

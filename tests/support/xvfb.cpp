// Xvfb for window tests, and logged child processes.
#include "tests/support/xvfb.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL.h>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

extern char** environ;

namespace cyctest {

#if defined(__SANITIZE_ADDRESS__)
// The leak check runs after the last test, before the exit handlers: during
// them the GL driver's threads end while the checker stops the world, and
// the checker itself has crashed there. It then does not run again at exit.
struct LeakCheckBeforeExit : ::testing::Environment {
  void TearDown() override { __lsan_do_leak_check(); }
};
::testing::Environment* const s_leak_check = ::testing::AddGlobalTestEnvironment(new LeakCheckBeforeExit);
#endif

// Does nothing when this object's server already runs. Otherwise it tries up to 20 display numbers
// and returns true only once SDL can open the display.
bool XvfbServer::start(const char* screen, int dpi) {
  if (pid_ > 0) return true;
  if (access("/usr/bin/Xvfb", X_OK) != 0) return false;
  const std::string dpi_text = std::to_string(dpi);
  for (int attempt = 0; attempt < 20; attempt++) {
    // A number from the process id, the next one when that is taken (the
    // server then exits at once).
    int n = 300 + (int)((getpid() * 7 + attempt * 13 + dpi) % 3000);
    // The number lies between 300 and 3299. With process id 1000 and dpi 96 the first try is :1396
    // and the next :1409.
    std::string disp = ":" + std::to_string(n);
    std::vector<const char*> argv = {"/usr/bin/Xvfb", disp.c_str(), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    if (dpi > 0) {
      argv.push_back("-dpi");
      argv.push_back(dpi_text.c_str());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, (char* const*)argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return false;
    // Set before the probe below, because SDL finds the X server through DISPLAY; child processes
    // given this environment find it the same way.
    setenv("DISPLAY", disp.c_str(), 1);
    bool up = false, dead = false;
    // Up to 100 rounds of 50 ms give the server at least five seconds to come up.
    for (int tries = 0; tries < 100 && !up && !dead; tries++) {
      usleep(50000);
      // A server that has exited is reaped here, so the cleanup below must not signal or wait for
      // that pid again.
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        dead = true;
        break;
      }
      if (SDL_VideoInit("x11") == 0) {
        // The probe closes video again, leaving the test to initialise SDL itself.
        SDL_VideoQuit();
        up = true;
      }
    }
    if (up) {
      pid_ = pid;
      display_ = disp;
      return true;
    }
    if (!dead) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  return false;
}

// Waiting after the signal leaves no zombie, and resetting pid_ makes a second stop harmless and a
// new start possible. DISPLAY keeps its last value.
void XvfbServer::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void close_window_slot(SDL_Window** slot) {
  if (*slot) SDL_DestroyWindow(*slot);
  *slot = nullptr;
}

// Returns the exit code, 128 plus the signal number for a signalled end (SIGTERM gives 143), -1
// when the program cannot be spawned, or -2 when it ended before `term_after` was seen. args[0]
// must be a path, as PATH is not searched, and `env_in` is the child's whole environment.
int run_logged(const std::vector<std::string>& args, const std::vector<std::string>& env_in, const std::string& log,
               const std::string& term_after) {
  // The copies give posix_spawn the writable strings its argument types ask for, and they must
  // outlive the pointer arrays built from them.
  std::vector<std::string> env_s = env_in, args_s = args;
  std::vector<char*> env, argv;
  for (auto& s : env_s) env.push_back(s.data());
  env.push_back(nullptr);
  for (auto& a : args_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Duplicating descriptor 1 instead of opening the log twice makes both streams share one file
  // offset, so neither overwrites the other.
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid;
  int code = -1;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), env.data()) == 0) {
    int st = 0;
    int sent_at = -1;
    // With an empty `term_after` waitpid blocks until the child ends and the body never runs, so
    // no time limit applies. Otherwise it polls.
    for (int waited = 0; waitpid(pid, &st, term_after.empty() ? 0 : WNOHANG) == 0; waited++) {
      if (sent_at < 0) {
        // The log is read from its start each round, so a text that was half written at the last
        // look is still found.
        FILE* f = fopen(log.c_str(), "rb");
        std::string text;
        if (f) {
          char buf[4096];
          for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
          fclose(f);
        }
        if (text.find(term_after) != std::string::npos) {
          usleep(500000);
          kill(pid, SIGTERM);
          sent_at = waited;
        }
      }
      // At 50 ms a round this allows about 60 seconds in all and about 20 after SIGTERM. A killed
      // child yields 137.
      if (waited > 1200 || (sent_at >= 0 && waited - sent_at > 400)) {
        kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
        break;
      }
      usleep(50000);
    }
    code = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    if (!term_after.empty() && sent_at < 0) code = -2;  // ended before the signal: nothing waited
  }
  posix_spawn_file_actions_destroy(&fa);
  return code;
}

std::vector<std::string> environment_without(const std::vector<std::string>& drop) {
  std::vector<std::string> out;
  for (char** e = environ; *e; e++) {
    bool keep = true;
    // Entries are compared by prefix: "DISPLAY=" drops that one variable, while "DISPLAY" would
    // also drop any whose name merely starts so.
    for (const auto& d : drop) keep &= strncmp(*e, d.c_str(), d.size()) != 0;
    if (keep) out.push_back(*e);
  }
  return out;
}

}  // namespace cyctest

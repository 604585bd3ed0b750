// The diagnostics session log, each case in a child process of its own
// (the log, its redirections and its crash handlers are process-wide): the
// crash line and report of a real crash, the file names, which streams are
// redirected and put back, the unusable folder, and the switch left off.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <SDL.h>

#include "core/cyc_bus.h"
#include "core/cyc_cpu.h"
#include "core/cyc_run.h"
#include "host/cyc_diag.h"
#include "host/cyc_game.h"
#include "tests/support/testroms.h"
#include "tests/support/test_dir.h"

// The crashing functions, outside any namespace so the report can name them.
// Called through a pointer the compiler cannot see through, so the call
// stays a plain call inside the function's own body.
void (*volatile g_diag_test_abort_fn)() = abort;
volatile int g_diag_test_sink = 0;
extern "C" __attribute__((noinline)) void diag_test_abort() {
  g_diag_test_abort_fn();
  g_diag_test_sink = 1;
}
// The undefined-behaviour checker would report the store before it faults.
extern "C" __attribute__((noinline, no_sanitize("undefined"))) void diag_test_null_write() {
  volatile int* volatile p = nullptr;
  *p = 1;
  g_diag_test_sink = 2;
}

namespace {

using cyctest::TempDir;

std::string read_file(const std::string& path) {
  std::vector<uint8_t> b = cyctest::read_file(path);
  return std::string(b.begin(), b.end());
}

// Names in a folder, "." and ".." left out; empty when it does not exist.
std::vector<std::string> list_dir(const std::string& dir) {
  std::vector<std::string> out;
  DIR* d = opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = readdir(d))
    if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) out.push_back(e->d_name);
  closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The folder of the running test executable.
std::string exe_dir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  buf[n] = 0;
  std::string s = buf;
  return s.substr(0, s.rfind('/'));
}

size_t count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) n++;
  return n;
}

// A child with the log's folder named by hand and the per-user folders in
// the temporary folder; no core files. Returns the wait status.
int run_child(const std::string& dir, const std::string& log_dir, const std::function<void()>& body) {
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    setenv("HOME", (dir + "/home").c_str(), 1);
    setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
    setenv("DURAVADAV_AVODEZOZODI_DEV", log_dir.c_str(), 1);
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// Records a line of facts from a child into dir/facts.txt.
void fact(const std::string& dir, const char* text) {
  int fd = open((dir + "/facts.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  dprintf(fd, "%s\n", text);
  close(fd);
}

std::string only_file(const std::string& dir, const char* suffix) {
  for (const std::string& n : list_dir(dir))
    if (n.size() > strlen(suffix) && n.compare(n.size() - strlen(suffix), std::string::npos, suffix) == 0)
      return dir + "/" + n;
  return "";
}

// Matches text against a pattern in which '#' is one digit and '+' one or
// more digits; everything else stands for itself.
bool like(const char* text, const char* pat) {
  for (; *pat; pat++) {
    if (*pat == '#' || *pat == '+') {
      if (!isdigit((unsigned char)*text)) return false;
      text++;
      if (*pat == '+')
        while (isdigit((unsigned char)*text)) text++;
    } else if (*text++ != *pat) {
      return false;
    }
  }
  return *text == 0;
}

// The log's line that starts with `start`, newline cut; empty when none.
std::string line_of(const std::string& log, const std::string& start) {
  size_t at = log.find(start);
  if (at == std::string::npos) return "";
  return log.substr(at, log.find('\n', at) - at);
}

bool same_file(int fd, const struct stat& want) {
  struct stat st;
  return fstat(fd, &st) == 0 && st.st_dev == want.st_dev && st.st_ino == want.st_ino;
}

}  // namespace

struct CrashCase {
  const char* name;
  void (*crash)();
  int signal;
  const char* exception;
  const char* address;
  const char* function;
};

class diag_crash : public ::testing::TestWithParam<CrashCase> {};

// A crash on a heartbeat: the child ends by its own signal; the log has the
// CRASH line with the heartbeat and the report line; the report names the
// function that crashed.
TEST_P(diag_crash, EndsByItsSignalWithLineAndReport) {
  const CrashCase& c = GetParam();
  TempDir tmp;
  std::string dir = tmp.path, logs = dir + "/logs";
  int status = run_child(dir, logs, [&] {
    if (!cyc_diag_start()) _exit(3);
    g_cyc_frame = 300;
    g_cyc_hw.cycles = 8934219;
    g_cyc_cpu.pc = 0xC0DE;
    cyc_game_end_frame();
    c.crash();
    _exit(4);
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
  EXPECT_EQ(c.signal, WTERMSIG(status));

  std::string log = read_file(only_file(logs, ".log"));
  EXPECT_NE(std::string::npos, log.find("[diagnostics] heartbeat frame=300 cycles=8934219 pc=C0DE\n")) << log;
  std::string crash = std::string("[diagnostics] CRASH exception=") + c.exception + " address=" + c.address +
                      " thread=+ frame=300 cycles=8934219 pc=C0DE";
  EXPECT_TRUE(like(line_of(log, "[diagnostics] CRASH").c_str(), crash.c_str())) << log;
  EXPECT_NE(std::string::npos, log.find("[diagnostics] minidump=written errno=0\n")) << log;
  // The report comes after the crash line, and nothing else follows it.
  EXPECT_LT(log.find("CRASH"), log.find("minidump="));
  EXPECT_EQ(std::string::npos, log.find("diagnostics stopped"));

  std::string dump_path = only_file(logs, ".dmp");
  ASSERT_FALSE(dump_path.empty());
  EXPECT_EQ(dump_path.substr(0, dump_path.size() - 4), only_file(logs, ".log").substr(0, dump_path.size() - 4));
  std::string dump = read_file(dump_path);
  EXPECT_NE(std::string::npos, dump.find(std::string("signal=") + std::to_string(c.signal) + " name=" + c.name))
      << dump;
  EXPECT_NE(std::string::npos, dump.find(c.function)) << dump;
  EXPECT_NE(std::string::npos, dump.find("maps:\n"));
  EXPECT_NE(std::string::npos, dump.find("[stack]"));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, diag_crash,
    ::testing::Values(CrashCase{"SIGABRT", diag_test_abort, SIGABRT, "0xE0000001", "0x0", "diag_test_abort"},
                      CrashCase{"SIGSEGV", diag_test_null_write, SIGSEGV, "0x0000000B", "0x0",
                                "diag_test_null_write"}),
    [](const ::testing::TestParamInfo<CrashCase>& i) { return std::string(i.param.name); });

// Two starts in one process (within a millisecond or not) get two files,
// told apart by the start count; each opens with the session line and
// closes with the stop line. Displays are listed only when the video
// system is up already (here before the second start).
TEST(diag_log, TwoStartsGetTwoNamesWithOpeningAndStopLines) {
  TempDir tmp;
  std::string dir = tmp.path, logs = dir + "/logs";
  int status = run_child(dir, logs, [&] {
    for (int i = 0; i < 2; i++) {
      if (i == 1) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) _exit(5);
      }
      if (!cyc_diag_start()) _exit(3);
      cyc_diag_stop();
    }
  });
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::vector<std::string> names = list_dir(logs);
  ASSERT_EQ(2u, names.size());
  // Sorted, the first start's count comes first.
  EXPECT_TRUE(like(names[0].c_str(), "vadorovov-########-######-###-+-1.log")) << names[0];
  EXPECT_TRUE(like(names[1].c_str(), "vadorovov-########-######-###-+-2.log")) << names[1];
  for (const std::string& n : names) {
    std::string log = read_file(logs + "/" + n);
    EXPECT_EQ(0u, log.find("[diagnostics] session version=development revision=unknown pointer_bits=64 "
                           "time=UTC backend=cycle\n[diagnostics] Linux pid="))
        << log;
    EXPECT_NE(std::string::npos, log.find(" minidump_handler=ready backtrace=ready processors="));
    EXPECT_NE(std::string::npos, log.find("[diagnostics] executable=/"));
    EXPECT_NE(std::string::npos, log.find("[diagnostics] Linux version="));
    EXPECT_EQ(n == names[1], log.find("[diagnostics] display adapter=") != std::string::npos) << log;
    std::string tail = "[diagnostics] process exit without recorded return code\n"
                       "[diagnostics] diagnostics stopped frame=0 cycles=0 pc=0000\n";
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(tail, log.substr(log.size() - tail.size())) << log;
  }
  struct stat st;
  ASSERT_EQ(0, stat((logs + "/" + names[0]).c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
}

// Which of stdout and stderr is a terminal (a pty) decides which goes into
// the log; a pipe stays as it is. After the stop both are back where they
// were, and cyc_diag_print lands in the log exactly once either way.
TEST(diag_log, TerminalStreamsGoToTheLogPipesDoNot) {
  for (int tty_fd : {1, 2}) {
    SCOPED_TRACE(tty_fd == 1 ? "stdout on a terminal" : "stderr on a terminal");
    TempDir tmp;
    std::string dir = tmp.path, logs = dir + "/logs";
    int status = run_child(dir, logs, [&] {
      int master = posix_openpt(O_RDWR | O_NOCTTY);
      if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) _exit(5);
      int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
      int p[2];
      if (slave < 0 || pipe(p) != 0) _exit(5);
      int pipe_fd = 3 - tty_fd;
      dup2(slave, tty_fd);
      dup2(p[1], pipe_fd);
      struct stat before_out, before_err;
      fstat(1, &before_out);
      fstat(2, &before_err);
      if (!cyc_diag_start()) _exit(3);
      struct stat log_st;
      fstat(fileno(g_cyc_diag_file), &log_st);
      fact(dir, same_file(1, log_st) ? "out=log" : "out=kept");
      fact(dir, same_file(2, log_st) ? "err=log" : "err=kept");
      printf("written-to-stdout\n");
      fflush(stdout);
      fprintf(stderr, "written-to-stderr\n");
      cyc_diag_print("printed-%d\n", 42);
      cyc_diag_stop();
      fact(dir, same_file(1, before_out) && same_file(2, before_err) ? "restored" : "not restored");
      // What reached the pipe.
      close(p[1]);
      close(pipe_fd);
      char buf[256] = {};
      ssize_t n = read(p[0], buf, sizeof buf - 1);
      fact(dir, (std::string("pipe:") + (n > 0 ? std::string(buf, (size_t)n) : "")).c_str());
    });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string facts = read_file(dir + "/facts.txt");
    std::string log = read_file(only_file(logs, ".log"));
    if (tty_fd == 1) {
      EXPECT_EQ("out=log\nerr=kept\nrestored\npipe:written-to-stderr\nprinted-42\n\n", facts);
      EXPECT_NE(std::string::npos, log.find("written-to-stdout\n"));
      EXPECT_EQ(std::string::npos, log.find("written-to-stderr"));
    } else {
      EXPECT_EQ("out=kept\nerr=log\nrestored\npipe:written-to-stdout\n\n", facts);
      EXPECT_EQ(std::string::npos, log.find("written-to-stdout"));
      EXPECT_NE(std::string::npos, log.find("written-to-stderr\n"));
    }
    EXPECT_EQ(1u, count(log, "printed-42\n")) << log;
    EXPECT_NE(std::string::npos, log.find("[diagnostics] diagnostics stopped frame=0 cycles=0 pc=0000\n"));
  }
}

// A folder that cannot be made (below a regular file; permission bits stop
// nothing for root) gives the error line and no log anywhere else.
TEST(diag_log, UnusableFolderGivesTheErrorAndNoFallback) {
  TempDir tmp;
  std::string dir = tmp.path;
  std::string file = dir + "/plain";
  fclose(fopen(file.c_str(), "w"));
  mkdir((dir + "/home").c_str(), 0700);
  int status = run_child(dir, file + "/logs", [&] {
    int fd = open((dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 2);
    bool ok = cyc_diag_start();
    _exit(ok || g_cyc_diag_file ? 3 : 0);
  });
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ("[diagnostics] Cannot create a session log (errno=" + std::to_string(ENOTDIR) + ")\n",
            read_file(dir + "/stderr.txt"));
  EXPECT_FALSE(exists(dir + "/state"));
  EXPECT_TRUE(list_dir(dir + "/home").empty());
  EXPECT_FALSE(exists(exe_dir() + "/diagnostics"));
}

// Switch off, as the program is built: the deferred start does nothing,
// log lines go nowhere and cyc_diag_print reaches stderr alone.
TEST(diag_off, PrintReachesStderrAndNoLogStarts) {
  TempDir tmp;
  std::string dir = tmp.path, logs = dir + "/logs";
  int status = run_child(dir, logs, [&] {
    int fd = open((dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 2);
    g_cyc_diag_enabled = 0;
    cyc_diag_start_deferred();
    cyc_diag_log("not written");
    cyc_diag_print("printed %d\n", 7);
    _exit(g_cyc_diag_file ? 3 : 0);
  });
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ("printed 7\n", read_file(dir + "/stderr.txt"));
  EXPECT_FALSE(exists(logs));
}

// The program as built, headless and in a window (dummy drivers), makes no
// diagnostics folder beside itself or in the per-user state folder.
TEST(diag_off, ProgramRunsLeaveNoDiagnosticsFolder) {
  const std::string program = CYC_BINARY_DIR "/arcade-vorn";
  if (access(program.c_str(), X_OK) != 0) FAIL() << "build " << program << " first";
  TempDir tmp;
  std::string dir = tmp.path;
  mkdir((dir + "/home").c_str(), 0700);
  // A 16 KB NROM cartridge whose program only loops.
  std::vector<unsigned char> img(16 + 16384 + 8192, 0);
  memcpy(img.data(), "NES\x1a\x01\x01", 6);
  const unsigned char code[] = {0x78, 0xD8, 0x4C, 0x02, 0xC0};  // SEI CLD loop: JMP loop
  memcpy(&img[16], code, sizeof code);
  for (int v = 0x3FFA; v < 0x4000; v += 2) img[16 + v + 1] = 0xC0;
  std::string rom = dir + "/loop.nes";
  FILE* f = fopen(rom.c_str(), "wb");
  fwrite(img.data(), 1, img.size(), f);
  fclose(f);

  const std::vector<std::vector<std::string>> runs = {
      {rom, "--frames", "30"},
      {rom, "--hidden", "--exit-after", "10", "--config", dir + "/config.ini"},
  };
  for (const auto& args : runs) {
    pid_t pid = fork();
    if (pid == 0) {
      int out = open((dir + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(out, 2);
      setenv("HOME", (dir + "/home").c_str(), 1);
      setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
      unsetenv("DURAVADAV_AVODEZOZODI_DEV");
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("VADOROVOV_NO_LAUNCHER", "1", 1);
      std::vector<char*> argv = {(char*)program.c_str()};
      for (const std::string& a : args) argv.push_back((char*)a.c_str());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << args[1] << ": " << read_file(dir + "/out.txt");
  }
  EXPECT_FALSE(exists(std::string(CYC_BINARY_DIR) + "/diagnostics"));
  EXPECT_FALSE(exists(dir + "/state"));
  EXPECT_FALSE(exists(dir + "/home/.local"));
}

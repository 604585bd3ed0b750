// "--save-state F:FILE" and "--load-state FILE" of the headless runner end
// to end: a run that loads the state saved after frame 59 prints the same
// hash lines as one uninterrupted run.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/testroms.h"
#include "tests/support/test_dir.h"

namespace {

// The test starts the built program itself, so the program has to be built before the test runs.
std::string program() { return std::string(CYC_BINARY_DIR) + "/arcade-vorn"; }

std::string temp_dir() {
  static const std::string dir = cyctest::make_temp_dir("cyc_state_headless");
  return dir;
}

// A file that cannot be opened gives an empty string, so failure messages can call this without
// checking first.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs the program with args; stdout and stderr go to `log`. Exit code.
int run(const std::vector<std::string>& args, const std::string& log) {
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    // Set in the child only, so the test process keeps its own environment. The dummy drivers let
    // the program run without a screen or sound device.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<char*> argv;
    std::string prog = program();
    argv.push_back(prog.data());
    // execv wants writable char pointers, while args is const. The copy and prog own the text and
    // must stay alive until the call.
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(prog.c_str(), argv.data());
    // Reached only when execv fails. _exit leaves without running the exit handlers or flushing
    // the output buffers inherited from the test process.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A program killed by a signal has no exit code; -1 makes that fail the checks for 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A final newline adds no empty entry: "a\nb\n" gives two lines, so the sizes below count frames.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  std::string l;
  while (std::getline(ss, l)) out.push_back(l);
  return out;
}

class StateHeadless : public ::testing::TestWithParam<const char*> {};

TEST_P(StateHeadless, LoadedRunContinuesIdentically) {
  CYC_TESTROM_OR_SKIP(path, GetParam());
  ASSERT_EQ(access(program().c_str(), X_OK), 0) << "build " << program() << " first";
  // These ROMs report at $6000: the copy gets 8 KB of PRG RAM.
  std::vector<uint8_t> img = cyctest::read_file(path);
  // The next line writes into the 16-byte iNES header, so the image must be longer than that.
  ASSERT_GT(img.size(), 16u);
  img[8] = 1;
  const std::string dir = temp_dir();
  const std::string rom = dir + "/rom.nes";
  // The stream is a temporary: it closes at the end of this statement, so the file is complete
  // before the program opens it.
  std::ofstream(rom, std::ios::binary).write((const char*)img.data(), (std::streamsize)img.size());

  // The saving run hashes too: the trace hash only counts while hashing.
  const std::string whole = dir + "/whole.txt", first = dir + "/first.txt", loaded = dir + "/loaded.txt",
                    state = dir + "/s.cycstate";
  ASSERT_EQ(run({"--headless", "--frames", "120", "--hash-out", whole, rom}, dir + "/a.log"), 0)
      << slurp(dir + "/a.log");
  // Frames count from 0, so frame 59 is the last of these 60.
  const int save_rc = run({"--headless", "--frames", "60", "--save-state", "59:" + state, "--hash-out", first, rom},
                          dir + "/b.log");
  const std::string b_log = slurp(dir + "/b.log");
  ASSERT_EQ(save_rc, 0) << b_log;
  EXPECT_NE(b_log.find("state: saved " + state + " after frame 59\n"), std::string::npos) << b_log;
  // Here --frames gives the frame to stop at, not how many to run: starting at 60, the run prints
  // 60 lines and not 120.
  ASSERT_EQ(run({"--headless", "--frames", "120", "--load-state", state, "--hash-out", loaded, rom}, dir + "/c.log"),
            0)
      << slurp(dir + "/c.log");
  const std::string c_log = slurp(dir + "/c.log");
  EXPECT_NE(c_log.find("state: loaded " + state + ", continuing at frame 60\n"), std::string::npos) << c_log;

  const std::vector<std::string> a = lines(slurp(whole)), b = lines(slurp(first)), c = lines(slurp(loaded));
  ASSERT_EQ(a.size(), 120u);
  ASSERT_EQ(b.size(), 60u);
  for (size_t i = 0; i < b.size(); i++) ASSERT_EQ(b[i], a[i]) << "line " << i;
  ASSERT_EQ(c.size(), 60u);
  // The loaded run's first line belongs to frame 60, so c[0] is compared with a[60] and c[59] with
  // a[119].
  for (size_t i = 0; i < c.size(); i++) ASSERT_EQ(c[i], a[60 + i]) << "line " << i;
}

INSTANTIATE_TEST_SUITE_P(Roms, StateHeadless,
                         ::testing::Values("instr_test-v5/rom_singles/07-abs_xy.nes",
                                           "apu_test/rom_singles/8-dmc_rates.nes"));

}  // namespace

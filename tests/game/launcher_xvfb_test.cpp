// The program with a ROM on its command line shows the launcher through the
// hand-over (Xvfb): the title, and bindings captured by the UI script that
// come back into config.ini (a new key, a conflict that changes nothing, a
// refused F2).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/game/synth.h"
#include "tests/support/xvfb.h"

// SDL's D-Bus connection keeps a buffer to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

cyctest::XvfbServer s_xvfb;

struct LauncherRun : ::testing::Test {
  static void SetUpTestSuite() { s_xvfb.start("1600x1000x24", 96); }
  static void TearDownTestSuite() { s_xvfb.stop(); }
  std::string dir;
  void SetUp() override {
    if (!s_xvfb.running()) GTEST_SKIP() << "Xvfb is not available (apt-get install xvfb)";
    dir = cyctest::make_temp_dir("launcher_run");
  }
  int run(const std::string& script) {
    std::vector<std::string> env = {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "DISPLAY=" + s_xvfb.display(),
                                    "ZOV_SCRIPT=" + script, "LSAN_OPTIONS=detect_leaks=0"};
    for (auto& e : cyctest::environment_without({"SDL_", "DISPLAY=", "VADOROVOV_NO_LAUNCHER=", "ZOV_", "LSAN_"}))
      env.push_back(e);
    return cyctest::run_logged({synth::k_program, synth::k_rom, "--config", dir + "/config.ini"}, env,
                               dir + "/run.log");
  }
  // The lines of [Keyboard.Player1].
  std::string player1() {
    const std::string ini = cyctest::read_text(dir + "/config.ini");
    const size_t at = ini.find("[Keyboard.Player1]");
    if (at == std::string::npos) return "";
    return ini.substr(at, ini.find("\n[", at + 1) - at);
  }
};

TEST_F(LauncherRun, TitleAndCapturedBindingsInConfigIni) {
  const std::string shot = dir + "/l.png";
  ASSERT_EQ(0, run("wait:5;shot:" + shot + ";quit")) << cyctest::read_text(dir + "/run.log");
  EXPECT_EQ(0, access(shot.c_str(), R_OK));
  EXPECT_NE(std::string::npos, player1().find("up = Up\n")) << player1();

  ASSERT_EQ(0, run("capbtn:0;key:F5;wait:2;quit"));
  EXPECT_NE(std::string::npos, player1().find("up = F5\n")) << player1();
  // Z is player 1's A: a conflict, nothing changes.
  ASSERT_EQ(0, run("capbtn:1;key:Z;wait:2;quit"));
  EXPECT_NE(std::string::npos, player1().find("down = Down\n")) << player1();
  // F2 is the auto-map key, never a binding.
  ASSERT_EQ(0, run("capbtn:0;key:F2;wait:2;quit"));
  EXPECT_NE(std::string::npos, player1().find("up = F5\n")) << player1();
}

}  // namespace

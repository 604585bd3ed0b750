// The arcade menu end to end under Xvfb at 1920 x 1080: the program copied
// into a folder of its own, driven by the UI script. The language switch
// reaches config.ini; "1 JUGADOR" then "MODO ARCADE" hands over to the game.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/game/synth.h"
#include "tests/support/xvfb.h"

// SDL's D-Bus connection keeps a buffer to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

cyctest::XvfbServer s_xvfb;

struct MenuRun : ::testing::Test {
  static void SetUpTestSuite() { s_xvfb.start("1920x1080x24", 96); }
  static void TearDownTestSuite() { s_xvfb.stop(); }
  std::string dir;
  void SetUp() override {
    if (!s_xvfb.running()) GTEST_SKIP() << "Xvfb is not available (apt-get install xvfb)";
    dir = cyctest::make_temp_dir("menu_run");
    ASSERT_TRUE(cyctest::copy_file(synth::k_program, dir + "/arcade-vorn-test"));
    ASSERT_EQ(0, chmod((dir + "/arcade-vorn-test").c_str(), 0755));
    ASSERT_TRUE(cyctest::copy_file(synth::k_rom, dir + "/synth.nes"));
    // The fonts and pictures the program finds beside itself.
    const std::string assets = synth::k_program.substr(0, synth::k_program.rfind('/')) + "/assets";
    ASSERT_EQ(0, symlink(assets.c_str(), (dir + "/assets").c_str()));
  }
  int run(const std::string& script, std::vector<std::string> extra = {}) {
    std::vector<std::string> env = {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "DISPLAY=" + s_xvfb.display(),
                                    "ZOV_SCRIPT=" + script, "LSAN_OPTIONS=detect_leaks=0"};
    for (auto& e : cyctest::environment_without({"SDL_", "DISPLAY=", "VADOROVOV_NO_LAUNCHER=", "ZOV_", "LSAN_"}))
      env.push_back(e);
    std::vector<std::string> args = {dir + "/arcade-vorn-test", "--arcade-menu", dir + "/synth.nes"};
    args.insert(args.end(), extra.begin(), extra.end());
    return cyctest::run_logged(args, env, dir + "/run.log");
  }
  bool exists(const std::string& name) const { return access((dir + "/" + name).c_str(), R_OK) == 0; }
};

TEST_F(MenuRun, LanguageSwitchReachesConfigIni) {
  const std::string script = "wait:30;shot:" + dir + "/es.png;key:Down;key:Down;key:Return;key:Down;key:Down;key:Down;"
                             "key:Return;key:Right;wait:5;shot:" + dir + "/en.png;key:Escape;key:Escape;key:Down;"
                             "key:Down;key:Return";
  ASSERT_EQ(0, run(script)) << cyctest::read_text(dir + "/run.log");
  EXPECT_TRUE(exists("es.png"));
  EXPECT_TRUE(exists("en.png"));
  const std::string ini = cyctest::read_text(dir + "/Datos/config.ini");
  EXPECT_NE(std::string::npos, ini.find("Language = en")) << ini;
}

TEST_F(MenuRun, OnePlayerArcadeModeHandsOverToTheGame) {
  const std::string script = "wait:10;key:Return;wait:2;key:Down;wait:2;key:Return";
  ASSERT_EQ(0, run(script, {"--exit-after", "900", "--present-out", dir + "/g.png", "--present-every", "300"}))
      << cyctest::read_text(dir + "/run.log");
  EXPECT_TRUE(exists("g_00001.png"));
  EXPECT_TRUE(exists("g_00301.png"));
}

}  // namespace

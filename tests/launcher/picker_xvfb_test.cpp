// The pickers in the real launcher: the self-test switch of the test host
// (fake zenity first on PATH, or no zenity at all), and the built-in browser
// in the launcher's own loop on an X server of the test's own, driven by the
// UI test script, with screenshots before and after the choice.
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/mxu_backend.h"
#include "launcher/mxu_model.h"
#include "launcher/mxu_picker.h"
#include "launcher/mxu_platform.h"
#include "launcher/mxu_shell.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "tests/support/testroms.h"
#include "tests/support/xvfb.h"
#include "tests/support/process.h"
#include "tests/support/test_dir.h"

// SDL's X11 video keeps a D-Bus connection whose buffer is never freed; Mesa's
// GL driver keeps its screen objects (as in the launcher's window tests).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libubsan.so\nleak:libGLX_mesa.so\nleak:swrast_dri.so\nleak:libLLVM\n";
}

// Mesa's driver leaves blocks whose stacks end in a module it has already
// unloaded, so no suppression can name them; the pickers' own leaks are
// checked by the windowless picker tests.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

std::string work_dir() {
  std::string d = cyctest::test_dir() + "/picker_window_test";
  mkdir(d.c_str(), 0755);
  return d;
}

std::string slurp(const std::string& path) {
  auto v = cyctest::read_file(path);
  return std::string(v.begin(), v.end());
}

void write_file(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

bool parse_sha256(const std::string& hex, uint8_t out[32]) {
  if (hex.size() < 64) return false;
  for (int i = 0; i < 32; i++) {
    unsigned v = 0;
    if (sscanf(hex.c_str() + 2 * i, "%2x", &v) != 1) return false;
    out[i] = (uint8_t)v;
  }
  return true;
}

// A folder with a fake zenity that answers FAKE_ZENITY_ANSWER, and an empty one.
struct Bins {
  std::string fake, empty;
  Bins() {
    fake = work_dir() + "/fakebin";
    empty = work_dir() + "/emptybin";
    mkdir(fake.c_str(), 0755);
    mkdir(empty.c_str(), 0755);
    write_file(fake + "/zenity",
               "#!/bin/sh\n[ -n \"$FAKE_ZENITY_ANSWER\" ] && printf '%s\\n' \"$FAKE_ZENITY_ANSWER\"\nexit 0\n");
    chmod((fake + "/zenity").c_str(), 0755);
  }
};

TEST(PickerSelftest, HostReportsTheNativeDialog) {
  Bins bins;
  static const std::string host = cyctest::program_in_own_folder(CYC_BINARY_DIR "/tests/tools/launcher_host");
  std::vector<std::string> base;
  for (auto& e : cyctest::environment_without({"PATH=", "DISPLAY=", "MORVEX_", "FAKE_ZENITY"})) base.push_back(e);
  base.push_back("MORVEX_UI_PICKER_SELFTEST=1");
  base.push_back("DISPLAY=:77");

  std::vector<std::string> env = base;
  env.push_back("PATH=" + bins.fake);
  env.push_back("FAKE_ZENITY_ANSWER=/roms/Chosen Game.nes");
  const std::string log = work_dir() + "/selftest_fake.log";
  EXPECT_EQ(cyctest::run_logged({host}, env, log), 2);
  std::string out = slurp(log);
  EXPECT_NE(out.find("[picker-selftest] native_available=1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[picker-selftest] result=1 path=[/roms/Chosen Game.nes]\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[picker-selftest] builtin_fallback=no\n"), std::string::npos) << out;

  env = base;
  env.push_back("PATH=" + bins.empty);
  const std::string log2 = work_dir() + "/selftest_none.log";
  EXPECT_EQ(cyctest::run_logged({host}, env, log2), 2);
  out = slurp(log2);
  EXPECT_NE(out.find("[picker-selftest] native_available=0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[picker-selftest] result=0 path=[]\n"), std::string::npos) << out;
}

struct PickerXvfb : ::testing::Test {
  static void SetUpTestSuite() { s_xvfb.start("1600x1000x24", 96); }
  static void TearDownTestSuite() { s_xvfb.stop(); }
  void SetUp() override {
    if (!s_xvfb.running()) GTEST_SKIP() << "Xvfb is not available (apt-get install xvfb)";
    old_path_ = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", bins_.empty.c_str(), 1);  // no zenity: the built-in browser
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("HOME", work_dir().c_str(), 1);
    exe_dir_ = work_dir();  // the override keeps only the pointer
    g_mxu_model_exe_dir_override = exe_dir_.c_str();
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    unsetenv("ZOV_SCRIPT");
    g_mxu_model_exe_dir_override = nullptr;
  }
  static cyctest::XvfbServer s_xvfb;
  Bins bins_;
  std::string old_path_;
  std::string exe_dir_;
};
cyctest::XvfbServer PickerXvfb::s_xvfb;

TEST_F(PickerXvfb, BuiltInBrowserChoosesTheRomAndPlayIsEnabled) {
  const std::string dir = work_dir() + "/roms";
  const std::string rom = dir + "/arcade.nes";
  mkdir(dir.c_str(), 0755);
  for (const char* sub : {"Saves", "music", "zz-backup"}) mkdir((dir + "/" + sub).c_str(), 0755);
  write_file(rom, slurp(std::string(CYC_BINARY_DIR) + "/tests/synth.nes"));
  write_file(dir + "/Bad Dump.nes", "not a rom");
  write_file(dir + "/readme.txt", "hidden by the filter");
  static uint8_t sha[1][32];
  ASSERT_TRUE(parse_sha256(slurp(std::string(CYC_BINARY_DIR) + "/tests/synth.sha256"), sha[0]));

  static MxuLauncherDesc desc;
  memset(&desc, 0, sizeof desc);
  desc.console_name = "NINTENDO ENTERTAINMENT SYSTEM";
  desc.console_id = "nes";
  desc.title = "Arcade Vorn";
  desc.expected_sha256 = sha;
  desc.expected_sha256_count = 1;
  const std::string config = work_dir() + "/config.ini";
  desc.config_path = config.c_str();

  static MxuPlatform platform;
  ASSERT_TRUE(mxu_platform_open(&platform, "Picker test", 1100, 880, nullptr));
  static MxuLauncherState state;
  static MxuLauncherSettings settings;
  mxu_model_init(&state, &settings, &desc, nullptr);
  MxuTheme theme;
  mxu_theme_apply(&theme, "nes");

  g_mxu_picker_native_failed = false;
  const char* patterns[] = {"*.nes"};
  // The game file request as the pages make it, starting in the ROM folder.
  MxuPickerRequest r = mxu_picker_pick_game_file(&state, "Select ROM", patterns, 1, "NES ROM (.nes)", false);
  r.start_path = dir;
  r.completion = [](const char* p) { mxu_cb_game_file_picked(&state, p); };
  mxu_picker_run_native(&state, std::move(r));
  ASSERT_TRUE(g_mxu_picker_native_failed);
  ASSERT_TRUE(mxu_picker_builtin_open());

  const std::string browser = work_dir() + "/picker_browser.png", done = work_dir() + "/picker_done.png";
  remove(browser.c_str());
  remove(done.c_str());
  // The ROM line is the fourth of the listing (three folders first); then
  // "Use selected file".
  const std::string script =
      "wait:4;shot:" + browser + ";click:290,450;wait:3;click:303,722;wait:4;shot:" + done + ";quit";
  setenv("ZOV_SCRIPT", script.c_str(), 1);
  const MxuAction action = mxu_backend_run(&platform, &state, &theme);
  mxu_platform_close(&platform);

  EXPECT_EQ(action, MXU_ACTION_QUIT);
  EXPECT_FALSE(g_mxu_picker.active);
  EXPECT_STREQ(state.game_path, rom.c_str());
  EXPECT_EQ(state.verdict, MXU_VERDICT_VERIFIED);
  EXPECT_TRUE(mxu_shell_play_enabled(&state));
  struct stat st;
  EXPECT_EQ(stat(browser.c_str(), &st), 0);
  EXPECT_EQ(stat(done.c_str(), &st), 0);
}

}  // namespace

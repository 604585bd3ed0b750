// The launcher's real window on an X server of the test's own (Xvfb, Mesa's
// software GL): smoke frames, the test script and its screenshots, scales,
// the host's window slot, arcade fullscreen, the live picture's key sink,
// controllers and textures.
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <imgui.h>
#include <GL/gl.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <stb_image.h>
#include <time.h>

#include <algorithm>
#include <chrono>

#include "game/arcade_draw.h"
#include "launcher/mxu_backend.h"
#include "launcher/mxu_dbg.h"
#include "launcher/mxu_emoji.h"
#include "launcher/mxu_fonts.h"
#include "launcher/mxu_model.h"
#include "launcher/mxu_platform.h"
#include "launcher/mxu_shell.h"
#include "launcher/mxu_theme.h"
#include "tests/support/testroms.h"
#include "tests/support/xvfb.h"
#include "tests/support/process.h"
#include "tests/support/test_dir.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// SDL's X11 video keeps a D-Bus connection whose buffer is never freed (see
// the host's window tests); Mesa's GL driver keeps its screen objects.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libubsan.so\nleak:libGLX_mesa.so\nleak:swrast_dri.so\nleak:libLLVM\n";
}

namespace {

cyctest::XvfbServer s_xvfb;

std::string work_dir() {
  std::string d = cyctest::test_dir() + "/launcher_window_test";
  mkdir(d.c_str(), 0755);
  return d;
}

// A link in a folder of its own: the launcher keeps rom.cfg and its window
// size beside itself.
std::string host_path() {
  static const std::string path = cyctest::program_in_own_folder(CYC_BINARY_DIR "/tests/tools/launcher_host");
  return path;
}

std::string slurp(const std::string& path) {
  auto v = cyctest::read_file(path);
  return std::string(v.begin(), v.end());
}

struct HostRun {
  int code;
  std::string log;
};

// Runs the test host on `display` with the extra variables.
HostRun run_host(const std::string& display, const std::vector<std::string>& args, const std::vector<std::string>& vars,
             const std::string& name) {
  std::vector<std::string> env = {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "DISPLAY=" + display};
  for (auto& e : cyctest::environment_without({"SDL_", "DISPLAY=", "ZOV_", "PSX_LAUNCHER_", "MORVEX_", "LSAN_OPTIONS="}))
    env.push_back(e);
  for (auto& v : vars) env.push_back(v);
  std::string supp = work_dir() + "/lsan.supp";
  if (FILE* f = fopen(supp.c_str(), "w")) {
    fputs(__lsan_default_suppressions(), f);
    fclose(f);
  }
  // As in the host's window tests, a windowed child can lose blocks of
  // system modules SDL has already unloaded, which no suppression can name;
  // the leak check of our own open, textures and close runs in this process.
  env.push_back("LSAN_OPTIONS=suppressions=" + supp + ":detect_leaks=0");
  std::vector<std::string> argv = {host_path()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string log = work_dir() + "/" + name + ".log";
  int code = cyctest::run_logged(argv, env, log);
  return HostRun{code, slurp(log)};
}

// Width and height of a PNG file (0 x 0 when unreadable).
void png_size(const std::string& path, int* w, int* h) {
  auto f = cyctest::read_file(path);
  *w = *h = 0;
  if (f.size() < 24) return;
  auto be = [&](size_t o) { return (int)((u32)f[o] << 24 | (u32)f[o + 1] << 16 | (u32)f[o + 2] << 8 | f[o + 3]); };
  *w = be(16);
  *h = be(20);
}

int count(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) n++;
  return n;
}

struct LauncherXvfb : ::testing::Test {
  static void SetUpTestSuite() { s_xvfb.start("1600x1000x24", 96); }
  static void TearDownTestSuite() { s_xvfb.stop(); }
  void SetUp() override {
    if (!s_xvfb.running()) GTEST_SKIP() << "Xvfb is not available (apt-get install xvfb)";
    dir = work_dir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    mkdir(dir.c_str(), 0755);
    remove((dir + "/launcher-window.ini").c_str());
    // A verified game played or quit by an earlier run is remembered beside
    // the host and in the working folder; a run must not find it.
    remove((std::string(CYC_BINARY_DIR) + "/tests/tools/rom.cfg").c_str());
    remove("rom.cfg");
  }
  HostRun run(const std::vector<std::string>& args, const std::vector<std::string>& vars) {
    std::vector<std::string> a = {"--config", dir + "/config.ini"};
    a.insert(a.end(), args.begin(), args.end());
    return run_host(s_xvfb.display(), a, vars,
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  std::string ini() { return slurp(dir + "/launcher-window.ini"); }
  std::string dir;
};

// The launcher's platform opened in this process on a hidden window.
bool open_hidden(MxuPlatform* p, const char* title, int w, int h) {
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("ZOV_SCRIPT", "x", 1);
  setenv("ZOV_TEST_HIDDEN", "1", 1);
  const bool ok = mxu_platform_open(p, title, w, h, nullptr);
  unsetenv("ZOV_SCRIPT");
  unsetenv("ZOV_TEST_HIDDEN");
  return ok;
}

std::string ini_text(int w, int h) {
  return "# Launcher dimensions in logical UI units.\nlogical_width=" + std::to_string(w) +
         "\nlogical_height=" + std::to_string(h) + "\n";
}

TEST_F(LauncherXvfb, SmokeFramesQuitAfterThree) {
  HostRun r = run({"--arcade", "--live"}, {"ZOV_SMOKE_FRAMES=3", "ZOV_BOOT_TIMING=1"});
  EXPECT_EQ(r.code, 1) << r.log;
  EXPECT_NE(r.log.find("action=2 result=1 launch=[]"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("live_frames=3 "), std::string::npos) << r.log;
  EXPECT_EQ(ini(), ini_text(1100, 880));
  const char* marks[] = {"mxu:run_window:enter",    "mxu:platform_open:begin", "mxu:platform_open:window+gl_ready",
                         "mxu:model+binds_ready",   "mxu:backend_run:begin",   "mxu:imgui_gl_ready",
                         "mxu:textures_loaded",     "mxu:fonts_built",         "mxu:first_swap",
                         "mxu:action_requested",    "mxu:input_closed",        "mxu:backend_closed",
                         "mxu:platform_closed"};
  size_t at = 0;
  for (const char* m : marks) {
    size_t p = r.log.find(std::string("ms  ") + m + "\n", at);
    ASSERT_NE(p, std::string::npos) << m << "\n" << r.log;
    at = p;
  }
  EXPECT_EQ(count(r.log, "[boot-timing]"), 13) << r.log;
}

TEST_F(LauncherXvfb, ScriptShotThirtyFramesLaterOnTheSettingsPage) {
  const std::string shot = dir + "/settings.png";
  HostRun r = run({"--title", "Vorn", "--arcade", "--live"}, {"ZOV_SCRIPT=view:settings;wait:30;shot:" + shot + ";quit"});
  EXPECT_EQ(r.code, 1) << r.log;
  EXPECT_NE(r.log.find("[dbg] script: 4 commands"), std::string::npos) << r.log;
  int w, h;
  png_size(shot, &w, &h);
  EXPECT_EQ(w, 1100);
  EXPECT_EQ(h, 880);
  // view on frame 1, the wait set on 2 and run out over 3..32, the shot on
  // 33, the quit on 34; only frame 1 saw the dashboard.
  EXPECT_NE(r.log.find("[dbg] shot -> " + shot + " (1100x880)"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("live_frames=34 idle_frames=1"), std::string::npos) << r.log;
}

TEST_F(LauncherXvfb, ScriptSizeAndRootWindowShot) {
  const std::string shot = dir + "/root.png";
  HostRun r = run({"--title", "Vorn Root"}, {"ZOV_SCRIPT=size:900x700;wait:3;shot:" + shot + ";quit;view:settings"});
  EXPECT_EQ(r.code, 1) << r.log;
  int w, h;
  png_size(shot, &w, &h);
  EXPECT_EQ(w, 900);
  EXPECT_EQ(h, 700);
  EXPECT_EQ(ini(), ini_text(900, 700));
  EXPECT_NE(r.log.find("action=2 result=1"), std::string::npos) << r.log;
}

TEST_F(LauncherXvfb, ForcedScaleHalvesTheLogicalSize) {
  struct {
    const char* scale;
    int shot_w, shot_h;
  } cases[] = {{"2", 2200, 1760}, {"1", 1100, 880}, {"5", 1100, 880}};
  for (const auto& c : cases) {
    const std::string shot = dir + "/scale" + c.scale + ".png";
    // A room of its own so the doubled window is not fitted down.
    HostRun r = run({}, {std::string("ZOV_FORCE_SCALE=") + c.scale, "ZOV_FORCE_USABLE_BOUNDS=4000x3000",
                     "ZOV_SCRIPT=wait:2;shot:" + shot + ";quit"});
    EXPECT_EQ(r.code, 1) << r.log;
    int w, h;
    png_size(shot, &w, &h);
    EXPECT_EQ(w, c.shot_w) << c.scale;
    EXPECT_EQ(h, c.shot_h) << c.scale;
    EXPECT_EQ(ini(), ini_text(1100, 880)) << c.scale;
  }
}

TEST_F(LauncherXvfb, SlotWindowOutlivesTheLauncher) {
  HostRun r = run({"--slot", "2"}, {"ZOV_SMOKE_FRAMES=2"});
  EXPECT_EQ(r.code, 1) << r.log;
  EXPECT_NE(r.log.find("slot run=0 window=open same=1"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("slot run=1 window=open same=1"), std::string::npos) << r.log;
  EXPECT_EQ(count(r.log, "action=2 result=1"), 2) << r.log;
  EXPECT_EQ(r.log.find("host renderer:"), std::string::npos) << r.log;
}

TEST_F(LauncherXvfb, ArcadeFullscreenKeepsTheWindowedSize) {
  // Xvfb has no window manager to resize the X window, so only SDL's side
  // of the switch shows here: it was not refused (the setting would follow
  // the window back to 0) and SDL's size became the screen's, which is not
  // what is saved.
  HostRun r = run({"--arcade", "--fullscreen", "1"}, {"ZOV_SCRIPT=wait:5;quit"});
  EXPECT_EQ(r.code, 1) << r.log;
  EXPECT_EQ(r.log.find("No se pudo cambiar"), std::string::npos) << r.log;
  EXPECT_EQ(ini(), ini_text(1100, 880));
  EXPECT_NE(r.log.find("fullscreen_setting=1"), std::string::npos) << r.log;
}

TEST_F(LauncherXvfb, EnterOverTheLivePictureGoesToTheSinkOnly) {
  const std::string shot = dir + "/live.png";
  HostRun r = run({"--arcade", "--live"}, {"ZOV_SCRIPT=wait:2;key:Return;wait:4;shot:" + shot + ";quit"});
  EXPECT_EQ(r.code, 1) << r.log;
  EXPECT_NE(r.log.find("sink_keydowns=1 sink_buttons=0 imgui_enter_frames=0"), std::string::npos) << r.log;
  EXPECT_EQ(count(r.log, "sink type=0x300 word=40 scale=1.00"), 1) << r.log;  // SDL_KEYDOWN, Return's scancode
  int w, h;
  png_size(shot, &w, &h);
  EXPECT_EQ(w, 1100);
  EXPECT_EQ(h, 880);
}

TEST_F(LauncherXvfb, ClosingInResumeModeResumes) {
  const std::string rom = dir + "/game.nes";
  HostRun r = run({"--resume", "--rom", rom}, {"ZOV_SMOKE_FRAMES=2"});
  EXPECT_EQ(r.code, 0) << r.log;
  EXPECT_NE(r.log.find("action=1 result=0 launch=[" + rom + "]"), std::string::npos) << r.log;
}

TEST_F(LauncherXvfb, WithoutTheDisplayTheOpenFails) {
  HostRun r = run_host(":9999", {"--config", dir + "/config.ini"}, {"ZOV_SMOKE_FRAMES=1"}, "nodisplay");
  EXPECT_EQ(r.code, 2) << r.log;
  EXPECT_NE(r.log.find("[launcher] SDL_Init failed: "), std::string::npos) << r.log;
  EXPECT_EQ(ini(), "");
}

// A second server at 192 dpi: the scale follows it where SDL reads the DPI.
TEST(LauncherXvfbHiDpi, DoubleDpiGivesScaleTwo) {
  cyctest::XvfbServer hi;
  if (!hi.start("2600x2000x24", 192)) GTEST_SKIP() << "Xvfb is not available";
  std::string dir = work_dir() + "/hidpi";
  mkdir(dir.c_str(), 0755);
  const std::string shot = dir + "/hidpi.png";
  HostRun r = run_host(hi.display(), {"--config", dir + "/config.ini"}, {"ZOV_SCRIPT=wait:2;shot:" + shot + ";quit"},
                   "hidpi");
  EXPECT_EQ(r.code, 1) << r.log;
  int w, h;
  png_size(shot, &w, &h);
  if (w == 1100) GTEST_SKIP() << "SDL does not read this X server's DPI: the scale stays 1";
  EXPECT_EQ(w, 2200) << r.log;
  EXPECT_EQ(h, 1760);
  EXPECT_EQ(slurp(dir + "/launcher-window.ini"), ini_text(1100, 880));
}

// ---- in this process: controllers and textures ---------------------------------

TEST(LauncherPads, VirtualControllerIsOpenedReadAndClosed) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR), 0) << SDL_GetError();
  EXPECT_EQ(mxu_platform_pad_event(true), 0);
  SDL_VirtualJoystickDesc d;
  memset(&d, 0, sizeof d);
  d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  d.naxes = 6;
  d.nbuttons = 15;
  d.name = "Launcher test pad";
  int index = SDL_JoystickAttachVirtualEx(&d);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* js = SDL_JoystickOpen(index);
  ASSERT_NE(js, nullptr);
  const SDL_JoystickID id = SDL_JoystickInstanceID(js);

  testing::internal::CaptureStderr();
  EXPECT_EQ(mxu_platform_pad_event(true), 1);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[launcher] gamepad opened: id=" + std::to_string(id) + " name=\"Launcher test pad\" guid="),
            std::string::npos)
      << log;
  EXPECT_EQ(g_mxu_pad_devices[0].instance_id, id);
  EXPECT_STREQ(g_mxu_pad_devices[0].name, "Launcher test pad");
  EXPECT_EQ(strlen(g_mxu_pad_devices[0].guid), 32u);
  EXPECT_TRUE(mxu_platform_pad_is_idle(id));
  // A second refresh opens nothing again.
  testing::internal::CaptureStderr();
  EXPECT_EQ(mxu_platform_pad_event(false), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
  SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_PRESSED);
  SDL_JoystickUpdate();
  SDL_GameControllerUpdate();
  EXPECT_EQ(mxu_platform_pad_buttons(id), 1u << SDL_CONTROLLER_BUTTON_A | 1u << SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_FALSE(mxu_platform_pad_is_idle(id));
  SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_A, SDL_RELEASED);
  SDL_JoystickSetVirtualButton(js, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_RELEASED);
  SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_LEFTX, 8000);
  SDL_JoystickUpdate();
  SDL_GameControllerUpdate();
  EXPECT_EQ(mxu_platform_pad_buttons(id), 0u);
  EXPECT_FALSE(mxu_platform_pad_is_idle(id));
  SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_LEFTX, 7999);
  SDL_JoystickUpdate();
  SDL_GameControllerUpdate();
  EXPECT_TRUE(mxu_platform_pad_is_idle(id));
  EXPECT_EQ(mxu_platform_pad_buttons(id + 100), 0u);

  // Unplugged: gone from the list and closed (its state no longer read).
  SDL_JoystickClose(js);
  SDL_JoystickDetachVirtual(index);
  EXPECT_EQ(mxu_platform_pad_event(true), 0);
  EXPECT_EQ(g_mxu_pad_device_count, 0);
  EXPECT_TRUE(mxu_platform_pad_is_idle(id));
  mxu_platform_pads_close();
  SDL_Quit();
}

#if defined(__SANITIZE_ADDRESS__)
// Mesa's GL driver leaves blocks whose stacks end in a module it has already
// unloaded, so no suppression can name them; the allocations of a test that
// drives the driver's texture or font paths are left out of the leak check
// (the other window tests keep it).
struct LeakCheckOff {
  LeakCheckOff() { __lsan_disable(); }
  ~LeakCheckOff() { __lsan_enable(); }
};
#else
struct LeakCheckOff {
  LeakCheckOff() {}
};
#endif

TEST_F(LauncherXvfb, MissingAndCorruptPicturesLeaveNoTexture) {
  [[maybe_unused]] LeakCheckOff leak_check_off;
  MxuPlatform p;
  ASSERT_TRUE(open_hidden(&p, "textures", 320, 240));
  EXPECT_TRUE(SDL_GetWindowFlags(p.window) & SDL_WINDOW_HIDDEN);
  EXPECT_EQ(p.logical_w, 320);
  EXPECT_FLOAT_EQ(p.scale, 1.0f);

  EXPECT_EQ(mxu_platform_load_texture((dir + "/missing.png").c_str(), -1).id, 0u);
  const std::string corrupt = dir + "/corrupt.png";
  FILE* f = fopen(corrupt.c_str(), "wb");
  fputs("\x89PNG\r\n\x1a\nnot really", f);
  fclose(f);
  EXPECT_EQ(mxu_platform_load_texture(corrupt.c_str(), 24).id, 0u);

  // A real one: a 2 x 1 TGA.
  const std::string good = dir + "/good.tga";
  f = fopen(good.c_str(), "wb");
  const unsigned char tga[18 + 6] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0x20, 1, 2, 3, 4, 5, 6};
  fwrite(tga, 1, sizeof tga, f);
  fclose(f);
  MxuTexture t = mxu_platform_load_texture(good.c_str(), -1);
  EXPECT_NE(t.id, 0u);
  EXPECT_EQ(t.width, 2);
  EXPECT_EQ(t.height, 1);
  // Same size updates in place; another size reallocates.
  const u8 px[16] = {0};
  const u32 id = t.id;
  EXPECT_TRUE(mxu_platform_upload_texture(&t, px, 2, 1, false));
  EXPECT_EQ(t.id, id);
  EXPECT_TRUE(mxu_platform_upload_texture(&t, px, 2, 2, true));
  EXPECT_EQ(t.height, 2);
  EXPECT_FALSE(mxu_platform_upload_texture(&t, nullptr, 2, 2, true));
  EXPECT_FALSE(mxu_platform_upload_texture(&t, px, 0, 2, true));
  mxu_platform_free_texture(&t);
  EXPECT_EQ(t.id, 0u);
  mxu_platform_close(&p);
}

}  // namespace

// ---- the root window ------------------------------------------------------------

std::string synth_rom() { return std::string(CYC_BINARY_DIR) + "/tests/synth.nes"; }
std::string synth_sha256() {
  std::string s = slurp(std::string(CYC_BINARY_DIR) + "/tests/synth.sha256");
  return s.substr(0, 64);
}

TEST_F(LauncherXvfb, RootWindowShotOfEveryViewAndTheBackendLineOnce) {
  const char* views[] = {"dashboard", "settings", "controller", "assist_tools", "credits",
                         "netplay_mode", "netplay", "lobby"};
  std::string script = "wait:3";
  for (const char* v : views) script += std::string(";view:") + v + ";wait:2;shot:" + dir + "/" + v + ".png";
  script += ";quit";
  HostRun r = run({"--console", "NINTENDO ENTERTAINMENT SYSTEM", "--id", "nes", "--title", "Arcade Vorn"},
                  {"ZOV_SCRIPT=" + script});
  EXPECT_EQ(r.code, 1) << r.log;
  for (const char* v : views) {
    int w, h;
    png_size(dir + "/" + v + ".png", &w, &h);
    EXPECT_EQ(w, 1100) << v;
    EXPECT_EQ(h, 880) << v;
  }
  EXPECT_EQ(count(r.log, "[mxu] color emoji backend: freetype; flags: bundled sheet\n"), 1) << r.log;
  // Two launcher runs in one process: the line stays single.
  HostRun two = run({"--slot", "2"}, {"ZOV_SMOKE_FRAMES=2"});
  EXPECT_EQ(count(two.log, "slot run="), 2) << two.log;
  EXPECT_EQ(count(two.log, "[mxu] color emoji backend: "), 1) << two.log;
}

TEST_F(LauncherXvfb, PlayCardDisabledWithItsTooltipThenEnterPlaysAVerifiedImage) {
  const std::string shot = dir + "/play_disabled.png";
  HostRun off = run({"--console", "NINTENDO ENTERTAINMENT SYSTEM", "--id", "nes"},
                    {"ZOV_SCRIPT=wait:3;key:return;click:970,810;wait:1;shot:" + shot + ";quit"});
  EXPECT_NE(off.log.find("action=2 result=1 launch=[]"), std::string::npos) << off.log;
  int w, h;
  png_size(shot, &w, &h);
  EXPECT_EQ(w, 1100);
  HostRun on = run({"--console", "NINTENDO ENTERTAINMENT SYSTEM", "--id", "nes", "--rom", synth_rom(), "--sha256",
                    synth_sha256()},
                   {"ZOV_SCRIPT=wait:3;key:return;wait:3;quit"});
  EXPECT_EQ(on.code, 0) << on.log;
  EXPECT_NE(on.log.find("action=1 result=0 launch=[" + synth_rom() + "]"), std::string::npos) << on.log;
  remove((std::string(CYC_BINARY_DIR) + "/tests/tools/rom.cfg").c_str());
  remove("rom.cfg");
}

TEST_F(LauncherXvfb, ClickOnCreditsOpensTheCreditsPage) {
  struct Case {
    const char* name;
    std::vector<std::string> vars;
    int x, y;
  } cases[] = {
      {"shown", {}, 1015, 41},
      {"hidden", {"ZOV_TEST_HIDDEN=1"}, 1015, 41},
      // 1536 x 936 window pixels on the 1600 x 1000 screen, 768 x 468 logical.
      {"scale2", {"ZOV_FORCE_SCALE=2"}, 1367, 81},
  };
  for (const Case& c : cases) {
    const std::string base = dir + "/" + c.name;
    std::vector<std::string> vars = c.vars;
    // The page after the click, then the page the script's view opens, from
    // the same mouse position: the same picture.
    vars.push_back("ZOV_SCRIPT=wait:3;shot:" + base + "_dash.png;click:" + std::to_string(c.x) + "," +
                   std::to_string(c.y) + ";wait:3;shot:" + base + "_click.png;view:credits;wait:3;shot:" + base +
                   "_view.png;quit");
    HostRun r = run({"--console", "NINTENDO ENTERTAINMENT SYSTEM", "--id", "nes", "--credits", "The Vorn team"}, vars);
    EXPECT_EQ(r.code, 1) << c.name << r.log;
    const auto dash = cyctest::read_file(base + "_dash.png"), click = cyctest::read_file(base + "_click.png"),
               view = cyctest::read_file(base + "_view.png");
    ASSERT_FALSE(click.empty()) << c.name << r.log;
    EXPECT_TRUE(click == view) << c.name;
    EXPECT_FALSE(click == dash) << c.name;
  }
}

TEST_F(LauncherXvfb, CreditsPageWithoutCreditsShowsTheNote) {
  const std::string shot = dir + "/no_credits.png";
  HostRun r = run({"--console", "NINTENDO ENTERTAINMENT SYSTEM", "--id", "nes"},
                  {"ZOV_SCRIPT=view:credits;wait:3;shot:" + shot + ";quit"});
  EXPECT_EQ(r.code, 1) << r.log;
  int w, h;
  png_size(shot, &w, &h);
  EXPECT_EQ(w, 1100);
}

// ---- colour emoji through the atlas, and the figures ------------------------------

double cpu_ms() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

TEST_F(LauncherXvfb, EmojiInALineOfTextThroughTheAtlas) {
  [[maybe_unused]] LeakCheckOff leak_check_off;
  MxuPlatform p;
  ASSERT_TRUE(open_hidden(&p, "emoji", 900, 640));
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  ImGui_ImplSDL2_InitForOpenGL(p.window, p.gl_context);
  ImGui_ImplOpenGL3_Init(nullptr);
  ImGui_ImplOpenGL3_CreateDeviceObjects();
  MxuTheme theme;
  mxu_theme_apply(&theme, "nes");
  g_mxu_theme = theme;
  const std::string fonts = std::string(CYC_BINARY_DIR) + "/assets/fonts/";
  const std::string lato = fonts + "LatoLatin-Regular.ttf", symbols = fonts + "NotoSansSymbols2-Regular.ttf";

  // Figures: the atlas at scale 1 and 2 (the font texture made again each
  // time); the first build also probes the colour font.
  for (float scale : {1.0f, 2.0f, 1.0f}) {
    const auto t0 = std::chrono::steady_clock::now();
    mxu_ui_setup_fonts(&theme, scale, lato.c_str(), nullptr, symbols.c_str(), nullptr, false);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    printf("[figures] atlas at scale %.0f: %.1f ms, texture %dx%d\n", scale, ms, io.Fonts->TexWidth, io.Fonts->TexHeight);
  }

  // A big font so the line is easy to look at.
  theme.font_size = 40;
  mxu_ui_setup_fonts(&theme, 1.0f, lato.c_str(), nullptr, symbols.c_str(), nullptr, false);
  const char* line = "Hola \xF0\x9F\x98\x80 familia \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D"
                     "\xF0\x9F\x91\xA7 Espa\xC3\xB1" "a \xF0\x9F\x87\xAA\xF0\x9F\x87\xB8 tecla 1\xEF\xB8\x8F\xE2\x83\xA3";
  char text[256];
  mxu_emoji_to_pua(line, text, sizeof text);
  EXPECT_EQ(g_mxu_fonts_dirty, 1);
  int made = 0;
  for (const MxuEmojiGlyph& g : g_mxu_emoji_glyphs) made += g.ok;
  EXPECT_EQ(made, 4);
  mxu_ui_setup_fonts(&theme, 1.0f, lato.c_str(), nullptr, symbols.c_str(), nullptr, false);
  for (int f = 0; f < 2; f++) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("emoji", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::TextUnformatted(text);
    ImGui::End();
    ImGui::Render();
    glViewport(0, 0, p.drawable_w, p.drawable_h);
    glClearColor(0.05f, 0.05f, 0.08f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  }
  const std::string shot = dir + "/emoji.png";
  ASSERT_TRUE(mxu_dbg_screenshot(shot.c_str(), p.drawable_w, p.drawable_h));
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(shot.c_str(), &w, &h, &n, 3);
  ASSERT_NE(px, nullptr);
  // Colour on the text line: the yellow face and the flag's red.
  int yellow = 0, red = 0;
  for (int y = 0; y < 80 && y < h; y++)
    for (int x = 0; x < w; x++) {
      const unsigned char* q = px + ((size_t)y * w + x) * 3;
      yellow += q[0] > 200 && q[1] > 150 && q[2] < 90;
      red += q[0] > 150 && q[1] < 60 && q[2] < 60;
    }
  stbi_image_free(px);
  EXPECT_GT(yellow, 100);
  EXPECT_GT(red, 50);

  // Figure: CPU time of a dashboard frame of the root window (draw and render).
  theme.font_size = 17;
  mxu_ui_setup_fonts(&theme, 1.0f, lato.c_str(), nullptr, symbols.c_str(), nullptr, false);
  static MxuLauncherDesc desc;
  memset(&desc, 0, sizeof desc);
  desc.console_name = "NINTENDO ENTERTAINMENT SYSTEM";
  desc.console_id = "nes";
  desc.title = "Arcade Vorn";
  desc.credits_text = "The Vorn team";
  static MxuLauncherState st;
  mxu_model_init(&st, nullptr, &desc, nullptr);
  ArcadeMenuState menu;
  memset(&menu, 0, sizeof menu);
  const int frames = 120;
  double total = 0, ui = 0;
  for (int f = 0; f < frames; f++) {
    const double t0 = cpu_ms();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    mxu_shell_root_window(&st, &theme, io.DisplaySize.x, io.DisplaySize.y, &menu);
    ImGui::Render();
    if (f >= 20) ui += cpu_ms() - t0;
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glFinish();
    if (f >= 20) total += cpu_ms() - t0;
  }
  printf("[figures] dashboard frame: %.3f ms CPU to build, %.3f ms with drawing (mean of %d, Mesa software GL)\n",
         ui / (frames - 20), total / (frames - 20), frames - 20);
  EXPECT_EQ(st.action, MXU_ACTION_CLOSED);

  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  mxu_emoji_reset();
  mxu_platform_close(&p);
}

// ---- The build's pictures in the window ----------------------------------------

// Pixels of a screenshot inside a rectangle that pass a test.
struct Shot {
  int w = 0, h = 0;
  unsigned char* px = nullptr;
  explicit Shot(const std::string& path) { px = stbi_load(path.c_str(), &w, &h, nullptr, 3); }
  ~Shot() { stbi_image_free(px); }
  template <class Pred>
  int count(int x0, int y0, int x1, int y1, Pred pred) const {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(h, y1); y++)
      for (int x = std::max(0, x0); x < std::min(w, x1); x++) {
        const unsigned char* q = px + ((size_t)y * w + x) * 3;
        n += pred(q[0], q[1], q[2]);
      }
    return n;
  }
};

TEST_F(LauncherXvfb, GeneratedPicturesLoadAtTheirSizes) {
  [[maybe_unused]] LeakCheckOff leak_check_off;
  MxuPlatform p;
  ASSERT_TRUE(open_hidden(&p, "pictures", 320, 240));
  const std::string img = std::string(CYC_BINARY_DIR) + "/assets/img/";
  const struct {
    const char* file;
    int w, h;
  } rows[] = {{"boxart.tga", 360, 500}, {"verdict_ok.tga", 64, 64}, {"pad_nes.tga", 240, 156},
              {"memcard.tga", 148, 164}, {"tpak_empty.tga", 176, 224}, {"cart_green.tga", 56, 56},
              {"brand_nes.tga", 256, 64}, {"wordmark_n64.tga", 480, 40}};
  for (const auto& r : rows) {
    const std::string path = img + r.file;
    MxuTexture t = mxu_platform_load_texture(path.c_str(), mxu_shell_pad_picture_key(path.c_str()));
    EXPECT_NE(t.id, 0u) << r.file;
    EXPECT_EQ(t.width, r.w) << r.file;
    EXPECT_EQ(t.height, r.h) << r.file;
    mxu_platform_free_texture(&t);
  }
  mxu_platform_close(&p);
}

// The dashboard of a disc console (the cover, the verdict icon, the analog
// pad picture, a title in Japanese), a cartridge console's keyed pad picture,
// the arcade menu's logo and the lobby browser's flags.
TEST_F(LauncherXvfb, GeneratedPicturesOnTheDashboardTheArcadeMenuAndTheLobbies) {
  const auto cyan = [](int r, int g, int b) { return r < 110 && g > 170 && b > 190; };
  const auto ok_green = [](int r, int g, int b) { return abs(r - 63) < 25 && abs(g - 179) < 25 && abs(b - 107) < 25; };
  const auto grey = [](int r, int g, int b) { return r > 140 && r < 225 && abs(r - g) < 12 && abs(g - b) < 16; };
  const auto red = [](int r, int g, int b) { return r > 170 && g < 90 && b < 90; };
  const auto magenta = [](int r, int g, int b) { return r > 200 && g < 60 && b > 200; };
  const auto orange = [](int r, int g, int b) { return r > 220 && g > 90 && g < 230 && b < 90; };
  const auto gold = [](int r, int g, int b) { return r > 200 && g > 150 && b < 80; };

  const std::string psx = dir + "/psx_dashboard.png";
  HostRun a = run({"--console", "PLAYSTATION", "--id", "psx", "--fake-disc", "--rom", synth_rom(), "--title",
                   "\xE3\x82\xA2\xE3\x83\xBC\xE3\x82\xB1\xE3\x83\xBC\xE3\x83\x89 \xE6\x97\xA5\xE6\x9C\xAC"},
                  {"ZOV_SCRIPT=wait:12;shot:" + psx + ";quit"});
  EXPECT_EQ(a.log.find("no flag sheet"), std::string::npos) << a.log;
  EXPECT_NE(a.log.find("flags: bundled sheet"), std::string::npos) << a.log;
  {
    Shot s(psx);
    ASSERT_NE(s.px, nullptr) << a.log;
    EXPECT_GT(s.count(0, 100, 440, 440, cyan), 500);        // the cover's floor grid
    EXPECT_GT(s.count(140, 430, 175, 470, ok_green), 150);  // the verdict icon
    EXPECT_GT(s.count(440, 210, 1100, 310, grey), 1000);    // the analog pad
  }

  const std::string nes = dir + "/nes_dashboard.png";
  run({"--console", "NINTENDO ENTERTAINMENT SYSTEM", "--id", "nes", "--rom", synth_rom(), "--title", "Arcade Vorn"},
      {"ZOV_SCRIPT=wait:12;shot:" + nes + ";quit"});
  {
    Shot s(nes);
    ASSERT_NE(s.px, nullptr);
    EXPECT_GT(s.count(0, 100, 440, 520, cyan), 500);
    // The 24-bit pad picture: its buttons shown, its key colour keyed out.
    EXPECT_GT(s.count(440, 210, 1100, 310, red), 40);
    EXPECT_EQ(s.count(0, 0, s.w, s.h, magenta), 0);
  }

  const std::string arcade = dir + "/arcade_menu.png";
  run({"--arcade"}, {"ZOV_SCRIPT=wait:8;shot:" + arcade + ";quit"});
  {
    Shot s(arcade);
    ASSERT_NE(s.px, nullptr);
    EXPECT_GT(s.count(0, 130, s.w, 300, orange), 3000);  // the logo between the credit lines
  }

  const std::string lobbies = dir + "/lobbies.png";
  std::vector<std::string> env = {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "DISPLAY=" + s_xvfb.display(),
                                  "ZOV_SCRIPT=view:netplay;wait:10;shot:" + lobbies + ";quit", "LSAN_OPTIONS=detect_leaks=0"};
  for (auto& e : cyctest::environment_without({"SDL_", "DISPLAY=", "ZOV_", "LSAN_OPTIONS="})) env.push_back(e);
  const std::string log = dir + "/lobbies.log";
  EXPECT_EQ(cyctest::run_logged({std::string(CYC_BINARY_DIR) + "/tests/net_demo_host", "lobbies3"}, env, log), 0)
      << slurp(log);
  {
    Shot s(lobbies);
    ASSERT_NE(s.px, nullptr);
    // The first lobby's host is in Germany (gold stripe), the second's in Japan (red disc).
    EXPECT_GT(s.count(20, 170, 46, 200, gold), 10);
    EXPECT_GT(s.count(20, 200, 46, 232, red), 10);
  }
}

// ---- Setup screens: the test host with setup on and fake jobs ----

struct SetupXvfb : LauncherXvfb {
  // The wizard remembers its picks beside the host; later tests must not find them.
  void TearDown() override {
    for (const char* f : {"rom.cfg", "disc.cfg", "bios.cfg"}) {
      remove((std::string(CYC_BINARY_DIR) + "/tests/tools/" + f).c_str());
      remove(f);
    }
  }
  // Runs the host with the script; every shot it names must be written.
  void shots(const std::vector<std::string>& args, const std::string& script, const std::vector<std::string>& names,
             HostRun* out = nullptr) {
    HostRun r = run(args, {"ZOV_SCRIPT=" + script});
    for (const std::string& n : names) {
      int w, h;
      png_size(dir + "/" + n, &w, &h);
      EXPECT_EQ(w, 1100) << n << "\n" << r.log;
      EXPECT_EQ(h, 880) << n;
    }
    if (out) *out = r;
  }
  std::string disc_file(const std::string& name) {
    mkdir((dir + "/discs").c_str(), 0755);
    mkdir((dir + "/discs/other").c_str(), 0755);
    const std::string p = dir + "/discs/" + name;
    FILE* f = fopen(p.c_str(), "w");
    if (f) {
      fputs("FILE", f);
      fclose(f);
    }
    return p;
  }
  std::vector<std::string> psx() {
    return {"--title", "Test Game", "--console", "PlayStation", "--id", "psx", "--noun", "disc", "--setup",
            "--start-setup", "--fake-disc"};
  }
};

TEST_F(SetupXvfb, ToolsUpdatePageAndDiscContentPage) {
  shots({"--title", "Test Game", "--setup", "--start-setup", "--toolchain", "update", "--job", "toolchain:2:ok"},
        "wait:5;shot:" + dir + "/tools_update.png;quit", {"tools_update.png"});
  std::vector<std::string> a = psx();
  const std::string game = disc_file("game.cue");
  for (const char* s : {"--needs-bios", "--bios-status", "usable", "--job", "disc:2:ok", "--rom"}) a.push_back(s);
  a.push_back(game);
  a.push_back("--bios");
  a.push_back(disc_file("SCPH1001.BIN"));
  shots(a, "wait:5;shot:" + dir + "/content_disc.png;quit", {"content_disc.png"});
}

// No disc chosen yet: the game row reads "(none selected)".
TEST_F(SetupXvfb, ContentPageWithoutAGame) {
  shots(psx(), "wait:5;shot:" + dir + "/content_no_game.png;quit", {"content_no_game.png"});
}

TEST_F(SetupXvfb, ProgressPartWayThroughATwoSecondJobThenTheResultOnThePage) {
  std::vector<std::string> a = psx();
  const std::string game = disc_file("game.cue");
  a.insert(a.end(), {"--setup-after-job", "--generate-from-game", "--job", "disc:2:fail:Converting the disc image",
                     "--rom", game});
  // "Prepare disc…" of the generate step, then a shot while the job runs and one after it.
  HostRun r;
  shots(a, "wait:5;click:374,658;wait:8;shot:" + dir + "/progress.png;wait:150;shot:" + dir + "/after_job.png;quit",
        {"progress.png", "after_job.png"}, &r);
  EXPECT_NE(r.log.find("[dbg] shot -> " + dir + "/after_job.png"), std::string::npos) << r.log;
}

TEST_F(SetupXvfb, DiscLocatorWithTwoOfThreeFound) {
  std::vector<std::string> a = psx();
  a.push_back("--disc");
  a.push_back(disc_file("Game (Disc 1).cue"));
  a.push_back("--disc");
  a.push_back(disc_file("Game (Disc 2).cue"));
  a.push_back("--disc");
  a.push_back(dir + "/discs/other/Game (Disc 3).cue");
  disc_file("Game (Disc 3).cue");
  shots(a, "wait:5;shot:" + dir + "/discs_two_of_three.png;quit", {"discs_two_of_three.png"});
}

TEST_F(SetupXvfb, EachConfirmation) {
  for (const char* ask : {"switch", "notready", "fmv", "restore"}) {
    std::vector<std::string> a = {"--title", "Test Game", "--console", "PlayStation", "--id", "psx", "--setup",
                                  "--needs-bios", "--bios-status", "build", "--defaults", "--ask", ask, "--job",
                                  "disc:2:ok", "--rom", disc_file("game.cue")};
    shots(a, "wait:5;shot:" + dir + "/confirm_" + ask + ".png;quit", {std::string("confirm_") + ask + ".png"});
  }
}

// Real windows on an X server of the test's own (Debian's Xvfb) with SDL's
// OpenGL renderer: the window capture equals the headless picture of the
// same frame, and in arcade-menu mode the hand-off time-out and the game over
// end the window with result 4.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>

#include "core/cyc_apu.h"
#include "core/cyc_cpu.h"
#include "core/cyc_machine.h"
#include "core/cyc_ppu.h"
#include "core/cyc_run.h"
#include "game/shared/arcade_shared.h"
#include "host/cyc_config.h"
#include "host/cyc_game.h"
#include "host/cyc_input.h"
#include "host/cyc_options.h"
#include "host/cyc_window.h"
#include "tests/host/tiny_cart.h"
#include "tests/support/testroms.h"
#include "tests/support/xvfb.h"
#include "tests/support/test_dir.h"


// SDL's X11 video keeps a D-Bus connection whose buffer is never freed; SDL
// unloads the library at exit, so the blocks it holds are then reported
// under whatever module the leak checker finds at those addresses.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libubsan.so\n"; }

// The leak checker's stop-the-world thread can fault at exit on the thread
// state Mesa's GL driver leaves once SDL has unloaded it ("Tracer caught
// signal 11"), now and then, failing a run whose tests passed; the window
// code's own leaks are checked by the dummy-driver window tests.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

cyctest::XvfbServer s_xvfb;

std::string work_dir() {
  std::string d = cyctest::test_dir() + "/window_xvfb_test";
  mkdir(d.c_str(), 0755);
  return d;
}

// With `leaks` false the child's leak check is off: a windowed run can lose
// blocks that system libraries allocated from modules SDL has already
// unloaded (the D-Bus and GL ones), which no suppression can name, and it
// happens only now and then.
// With `term_after` the program gets SIGTERM half a second after that text
// shows in its log (-2 when it ended before); a program that has not ended
// 20 s later is killed.
int run_program(std::vector<std::string> args, const std::string& log, bool leaks = true,
                const std::string& term_after = "", const std::string& renderer = "opengl") {
  std::vector<std::string> env = {"SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=" + renderer, "SDL_AUDIODRIVER=dummy",
                                  "VADOROVOV_NO_LAUNCHER=1", "DISPLAY=" + s_xvfb.display()};
  for (auto& e : cyctest::environment_without({"SDL_", "DISPLAY=", "VADOROVOV_NO_LAUNCHER="})) env.push_back(e);
  std::string supp = work_dir() + "/lsan_" + std::to_string(getpid()) + ".supp";
  if (FILE* f = fopen(supp.c_str(), "w")) {
    fputs(__lsan_default_suppressions(), f);
    fclose(f);
  }
  env.push_back("LSAN_OPTIONS=suppressions=" + supp + (leaks ? "" : ":detect_leaks=0"));
  return cyctest::run_logged(args, env, log, term_after);
}

// The raw rows of one of our own PNG files (stored blocks only).
std::vector<u8> png_raw(const std::string& path, u32* w, u32* h) {
  std::vector<u8> f = cyctest::read_file(path), z, raw;
  auto be = [&](size_t o) { return (u32)f[o] << 24 | (u32)f[o + 1] << 16 | (u32)f[o + 2] << 8 | f[o + 3]; };
  *w = *h = 0;
  for (size_t pos = 8; pos + 12 <= f.size();) {
    u32 len = be(pos);
    if (!memcmp(&f[pos + 4], "IHDR", 4)) {
      *w = be(pos + 8);
      *h = be(pos + 12);
    }
    if (!memcmp(&f[pos + 4], "IDAT", 4)) z.insert(z.end(), f.begin() + pos + 8, f.begin() + pos + 8 + len);
    pos += 12 + len;
  }
  for (size_t p = 2; p + 5 <= z.size();) {
    u32 len = z[p + 1] | z[p + 2] << 8;
    raw.insert(raw.end(), z.begin() + p + 5, z.begin() + p + 5 + len);
    bool last = z[p] & 1;
    p += 5 + len;
    if (last) break;
  }
  return raw;
}

struct Xvfb : ::testing::Test {
  static void SetUpTestSuite() { s_xvfb.start(); }
  static void TearDownTestSuite() { s_xvfb.stop(); }
  void SetUp() override {
    if (!s_xvfb.running()) GTEST_SKIP() << "Xvfb is not available (apt-get install xvfb)";
  }
};

// ---- the tiny cartridge and the test game layer ----------------------------

struct Script {
  int mode = 0;  // 0 no title ever; 1 title, Start, gameplay, title again; 2 the same without gameplay
  int phase = 0;
  int gameplay = 0;
  int frames = 0;
} g_script;

void set_sprite0(u8 y, u8 tile, u8 attr, u8 x) {
  g_cyc_ppu.oam[0] = y;
  g_cyc_ppu.oam[1] = tile;
  g_cyc_ppu.oam[2] = attr;
  g_cyc_ppu.oam[3] = x;
}

void after_frame(void*) {
  g_script.frames++;
  if (g_script.mode == 0) {
    set_sprite0(100, 0x10, 0, 40);
    return;
  }
  if (g_script.phase == 0) {
    set_sprite0(127 + 16 * 1, 0xA2, 0, 0x38);
    if (g_cyc_apu.buttons[0] & CYC_PAD_START) g_script.phase = 1;
  } else if (g_script.phase == 1) {
    if (g_script.mode == 2)
      set_sprite0(250, 0x90, 3, 40);  // off the screen: not gameplay
    else
      set_sprite0(100, 0x10, 0, 40);
    if (++g_script.gameplay >= 30) g_script.phase = 2;
  } else {
    set_sprite0(127, 0xA2, 0, 0x38);
  }
}

CycGameDesc make_desc() {
  CycGameDesc d = {};
  d.after_frame = after_frame;
  return d;
}
CycGameDesc g_desc = make_desc();

struct ArcadeXvfb : Xvfb {
  void SetUp() override {
    Xvfb::SetUp();
    if (IsSkipped()) return;
    setenv("DISPLAY", s_xvfb.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    g_script = Script{};
    g_cyc_host_game_desc = &g_desc;
    g_cyc_hidden = 1;
    g_cyc_uncapped = 1;
    g_cyc_exit_after = 3000;
    g_cyc_config_path[0] = 0;
    g_arcade_menu_mode = 1;
    g_arcade_window = nullptr;
    std::vector<u8> img = tiny_cart();
    ASSERT_TRUE(cyc_machine_load_cart(img.data(), img.size()));
    cyc_machine_power_on(0);
    memset(&g_cyc_cpu, 0, sizeof g_cyc_cpu);
    g_cyc_cpu.reset_active = 1;
    g_cyc_cpu.reset_request = 1;
    cyc_view_init();
  }
  void TearDown() override {
    g_arcade_menu_mode = 0;
    g_arcade_start_mode = -1;
    g_cyc_host_game_desc = nullptr;
    g_cyc_uncapped = 0;
    g_cyc_exit_after = -1;
    cyctest::close_window_slot(&g_arcade_window);
  }
};

}  // namespace

TEST_F(Xvfb, WindowCaptureEqualsHeadlessPicture) {
  CYC_TESTROM_OR_SKIP(rom, "accuracycoin/AccuracyCoin.nes");
  std::string prog = std::string(CYC_BINARY_DIR) + "/arcade-vorn";
  ASSERT_EQ(0, access(prog.c_str(), X_OK)) << "build " << prog << " first";
  std::string dir = work_dir();
  // WindowScale 1, FrameMode 0, no filter, no FPS line, no linear filter (the defaults otherwise).
  FILE* f = fopen((dir + "/config.ini").c_str(), "w");
  ASSERT_NE(nullptr, f);
  fputs("[Display]\nWindowScale = 1\nFrameMode = 0\nVisualFilter = 0\nShowFPS = 0\nLinearFilter = 0\n", f);
  fclose(f);
  ASSERT_EQ(0, run_program({prog, rom, "--exit-after", "24", "--present-out", dir + "/win.png", "--present-every", "1",
                            "--config", dir + "/config.ini"},
                           dir + "/window.log", false))
      << cyctest::read_file(dir + "/window.log").size();
  ASSERT_EQ(0, run_program({prog, rom, "--frames", "25", "--screenshot", dir + "/head.png", "--shot-every", "1"},
                           dir + "/headless.log"));
  int distinct = 0;
  std::vector<u8> prev;
  for (int k = 1; k <= 24; k++) {
    char wn[64], hn[64];
    snprintf(wn, sizeof wn, "/win_%05d.png", k);
    snprintf(hn, sizeof hn, "/head_%05d.png", k - 1);
    u32 ww, wh, hw, hh;
    std::vector<u8> w = png_raw(dir + wn, &ww, &wh), h = png_raw(dir + hn, &hw, &hh);
    ASSERT_EQ(256u, ww) << wn;
    ASSERT_EQ(240u, wh) << wn;
    ASSERT_EQ(256u, hw) << hn;
    ASSERT_EQ(184560u, w.size()) << wn;
    EXPECT_TRUE(w == h) << wn << " differs from " << hn;
    if (w != prev) distinct++;
    prev = w;
  }
  EXPECT_GE(distinct, 3);  // the pictures change over these frames, so the frame offset is checked
}

// SDL's software renderer at whole multiples, where the window builds the
// multiplied picture itself: every capture is the headless picture, each
// pixel a block.
TEST_F(Xvfb, SoftwareRendererCaptureEqualsHeadlessPictureScaled) {
  CYC_TESTROM_OR_SKIP(rom, "accuracycoin/AccuracyCoin.nes");
  std::string prog = std::string(CYC_BINARY_DIR) + "/arcade-vorn";
  ASSERT_EQ(0, access(prog.c_str(), X_OK)) << "build " << prog << " first";
  std::string dir = work_dir();
  ASSERT_EQ(0, run_program({prog, rom, "--frames", "13", "--screenshot", dir + "/sw_head.png", "--shot-every", "4"},
                           dir + "/sw_headless.log"));
  for (int scale : {2, 3}) {
    const std::string cfg = dir + "/sw_config.ini";
    FILE* f = fopen(cfg.c_str(), "w");
    ASSERT_NE(nullptr, f);
    fprintf(f, "[Display]\nWindowScale = %d\nFrameMode = 0\nVisualFilter = 0\nShowFPS = 0\nLinearFilter = 0\n", scale);
    fclose(f);
    const std::string base = dir + "/sw" + std::to_string(scale);
    ASSERT_EQ(0, run_program({prog, rom, "--exit-after", "12", "--present-out", base + ".png", "--present-every", "4",
                              "--config", cfg},
                             base + ".log", false, "", "software"));
    const u32 W = 256 * scale, H = 240 * scale;
    for (int k = 1; k <= 12; k += 4) {
      char wn[64], hn[64];
      snprintf(wn, sizeof wn, "_%05d.png", k);
      snprintf(hn, sizeof hn, "/sw_head_%05d.png", k - 1);
      u32 ww, wh, hw, hh;
      std::vector<u8> w = png_raw(base + wn, &ww, &wh), h = png_raw(dir + hn, &hw, &hh);
      ASSERT_EQ(W, ww) << wn;
      ASSERT_EQ(H, wh) << wn;
      ASSERT_EQ(184560u, h.size()) << hn;
      ASSERT_EQ((size_t)H * (1 + 3 * W), w.size()) << wn;
      int wrong = 0;
      for (u32 y = 0; y < H; y++)
        for (u32 x = 0; x < W; x++)
          wrong += memcmp(&w[y * (1 + 3 * W) + 1 + 3 * x], &h[(y / scale) * (1 + 3 * 256) + 1 + 3 * (x / scale)], 3) != 0;
      EXPECT_EQ(0, wrong) << "scale " << scale << " " << wn;
    }
  }
}

// A start failure shows its error box; SIGTERM closes it and the program
// ends with its exit code instead of waiting on the box.
TEST_F(Xvfb, TerminationClosesTheErrorBox) {
  std::string prog = std::string(CYC_BINARY_DIR) + "/arcade-vorn";
  ASSERT_EQ(0, access(prog.c_str(), X_OK)) << "build " << prog << " first";
  std::string dir = work_dir();
  const std::string log = dir + "/box.log";
  int code = run_program({prog, dir + "/missing.nes", "--config", dir + "/config_box.ini"}, log, false,
                         "cannot load selected ROM");
  std::vector<u8> text = cyctest::read_file(log);
  EXPECT_EQ(2, code) << std::string(text.begin(), text.end());
}

TEST_F(ArcadeXvfb, HandoffTimeoutReturnsToTheLauncher) {
  g_arcade_start_mode = 1;
  g_script.mode = 0;  // the title cursor never shows
  EXPECT_EQ(CYC_WINDOW_LAUNCHER, cyc_window_run("tiny", 1));
  EXPECT_EQ(720, g_script.frames + 1);  // the 720th hand-off iteration ends before its frame
  EXPECT_EQ(1, g_cyc_back_to_launcher);
}

TEST_F(ArcadeXvfb, GameOverReturnsToTheLauncher) {
  g_arcade_start_mode = 1;
  g_script.mode = 1;
  EXPECT_EQ(CYC_WINDOW_LAUNCHER, cyc_window_run("tiny", 1));
  EXPECT_EQ(2, g_script.phase);
  EXPECT_LT(g_script.frames, 200);
}

TEST_F(ArcadeXvfb, TitleCursorBeforeGameplayIsNoGameOver) {
  // The hand-off starts, but the title comes back before gameplay was seen.
  g_arcade_start_mode = 1;
  g_script.mode = 2;
  g_cyc_exit_after = 100;
  EXPECT_EQ(CYC_WINDOW_CLOSED, cyc_window_run("tiny", 1));
  EXPECT_EQ(100, g_script.frames);
  EXPECT_EQ(2, g_script.phase);
}

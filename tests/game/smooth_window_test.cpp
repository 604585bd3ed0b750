// A real window under Xvfb running synth.nes through the game's descriptor
// at 120 and 180 Hz: the presentations of one emulated frame show the
// moving groups part of the way to their next places and the rest
// unchanged, and the statistics line counts pairs and sub-frames.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/cyc_cpu.h"
#include "core/cyc_machine.h"
#include "core/cyc_ppu.h"
#include "game/arcade_hooks.h"
#include "game/arcade_main.h"
#include "game/arcade_smooth.h"
#include "game/arcade_smooth_colors.h"
#include "game/shared/arcade_shared.h"
#include "host/cyc_config.h"
#include "host/cyc_game.h"
#include "host/cyc_options.h"
#include "host/cyc_png.h"
#include "host/cyc_window.h"
#include "tests/game/synth.h"
#include "tests/support/xvfb.h"

// SDL's X11 video keeps a D-Bus connection whose buffer is never freed.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libubsan.so\n"; }

namespace {

cyctest::XvfbServer s_xvfb;

// One presentation as the host got it.
struct Shot {
  u64 serial;
  int k, n, w, h;
  int vx1, vx3;  // the hero's and the second group's motion
  std::vector<u32> pixels;
  std::vector<u8> id_map;
};
std::vector<Shot> s_shots;

const u32* recording_picture(void* user, i32* w, i32* h) {
  const u32* p = arcade_frame_hook(user, w, h);
  if (p && g_arcade_snap_faithful && s_shots.size() < 240) {
    Shot s{g_cyc_frame_serial, g_arcade_subframe_k, g_arcade_subframe_n, *w, *h,
           g_arcade_snap_next.group_x[1], g_arcade_snap_next.group_x[3], std::vector<u32>(p, p + *w * *h),
           std::vector<u8>(g_cyc_spr_id_map, g_cyc_spr_id_map + k_arcade_px)};
    s_shots.push_back(std::move(s));
  }
  return p;
}

CycGameDesc s_desc;

struct SmoothWindow : ::testing::Test {
  static void SetUpTestSuite() { s_xvfb.start(); }
  static void TearDownTestSuite() { s_xvfb.stop(); }
  void SetUp() override {
    if (!s_xvfb.running()) GTEST_SKIP() << "Xvfb is not available (apt-get install xvfb)";
    setenv("DISPLAY", s_xvfb.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    s_desc = g_arcade_game_desc;
    s_desc.picture = recording_picture;
    g_cyc_host_game_desc = &s_desc;
    g_cyc_hidden = 1;
    g_cyc_uncapped = 0;
    g_cyc_config_path[0] = 0;
    g_arcade_record_path[0] = 0;
    g_arcade_menu_mode = 1;
    g_arcade_window = nullptr;
    snprintf(g_arcade_rom_path, sizeof g_arcade_rom_path, "%s", synth::k_rom.c_str());
    g_arcade_start_mode = 0;
    cyc_config_defaults(&g_cyc_settings);
    g_cyc_settings.ShowFPS = 1;
    g_cyc_settings.GameOutlines = 1;
    g_cyc_settings.GameShadows = 1;
    g_cyc_settings.ShadowIntensity = 60;
    g_cyc_settings.GameBackgroundColor = 0x3050A0;
    g_arcade_colors_enabled = 1;
    g_arcade_colors = ArcadeColorSet{{0x2403D0, 0xFFCCAB, 0xC63500}};
    const std::string rom = synth::bytes();
    std::vector<u8> img(rom.begin(), rom.end());
    ASSERT_TRUE(cyc_machine_load_cart(img.data(), img.size()));
    cyc_machine_power_on(0);
    memset(&g_cyc_cpu, 0, sizeof g_cyc_cpu);
    g_cyc_cpu.reset_active = 1;
    g_cyc_cpu.reset_request = 1;
    cyc_view_init();
    s_shots.clear();
  }
  void TearDown() override {
    g_arcade_menu_mode = 0;
    g_arcade_start_mode = -1;
    g_arcade_rom_path[0] = 0;
    g_arcade_colors_enabled = 0;
    g_cyc_host_game_desc = nullptr;
    g_cyc_exit_after = -1;
  }

  // Runs the window for `frames` shown frames at `fps` and returns what it
  // wrote to standard error.
  static std::string run(int fps, int frames) {
    g_cyc_settings.TargetFPS = fps;
    g_cyc_exit_after = frames;
    const std::string log = std::string(CYC_BINARY_DIR) + "/smooth_window_" + std::to_string(fps) + ".log";
    fflush(stderr);
    const int saved = dup(2);
    FILE* f = fopen(log.c_str(), "w");
    dup2(fileno(f), 2);
    cyc_window_run("synth", 1);
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    fclose(f);
    std::string text = cyctest::read_text(log);
    return text;
  }

  // The presentations of one emulated frame with N = n, k = 0 .. n-1 in
  // order and the hero and the second group moving.
  static std::vector<const Shot*> one_frame(int n) {
    for (size_t i = 0; i + n <= s_shots.size(); i++) {
      bool ok = true;
      for (int k = 0; k < n && ok; k++) {
        const Shot& s = s_shots[i + k];
        ok = s.serial == s_shots[i].serial && s.k == k && s.n == n && s.vx1 != 0 && s.vx3 != 0;
      }
      if (!ok) continue;
      std::vector<const Shot*> v;
      for (int k = 0; k < n; k++) v.push_back(&s_shots[i + k]);
      return v;
    }
    return {};
  }

  // Every sub-frame: the second group k/N of the way, the background rows
  // without sprites unchanged. Writes the pictures side by side.
  static void check(int n, const std::string& png) {
    std::vector<const Shot*> f = one_frame(n);
    ASSERT_EQ((int)f.size(), n) << "no " << n << " presentations of a moving frame among " << s_shots.size();
    const Shot& base = *f[0];
    ASSERT_EQ(base.w, 256);
    std::vector<u32> strip((size_t)(256 * n) * 240 * n, 0);
    for (int k = 0; k < n; k++) {
      const Shot& s = *f[k];
      const int sc = k == 0 ? 1 : n;
      ASSERT_EQ(s.w, 256 * sc) << k;
      ASSERT_EQ(s.h, 240 * sc) << k;
      // Side by side at the largest scale.
      for (int y = 0; y < 240 * n; y++)
        for (int x = 0; x < 256 * n; x++) strip[(size_t)y * 256 * n * n + k * 256 * n + x] = s.pixels[(y * sc / n) * s.w + x * sc / n];
      if (k == 0) continue;
      // Rows far from every sprite are the frame's own.
      int rows = 0;
      for (int y = 0; y < 240; y++) {
        bool clear = true;
        for (int yy = y - 6; yy <= y + 6 && clear; yy++)
          for (int x = 0; x < 256 && clear && yy >= 0 && yy < 240; x++) clear = base.id_map[yy * 256 + x] == 0;
        if (!clear) continue;
        rows++;
        for (int x = 0; x < 256; x++) ASSERT_EQ(s.pixels[(sc * y) * s.w + sc * x], base.pixels[y * 256 + x]) << k << " " << x << "," << y;
      }
      EXPECT_GT(rows, 100);
      // The second group's pixels stand k * v output pixels to the right.
      int hits = 0, total = 0;
      for (int y = 0; y < 240; y++)
        for (int x = 0; x < 256; x++) {
          const u8 v = base.id_map[y * 256 + x];
          if ((v >> 2) != 3 || !(v & 3)) continue;
          total++;
          const int ox = ((sc * x + k * base.vx3) % s.w + s.w) % s.w;
          hits += s.pixels[(sc * y + sc - 1) * s.w + ox] == base.pixels[y * 256 + x];
        }
      EXPECT_GT(total, 20);
      EXPECT_GE(hits * 10, total * 9) << "k " << k << " moved " << base.vx3;
    }
    cyc_png_write((std::string(CYC_BINARY_DIR) + "/" + png).c_str(), strip.data(), 256 * n * n, 240 * n);
  }
};

TEST_F(SmoothWindow, PairsAt120AndTriplesAt180) {
  for (int fps : {120, 180}) {
    s_shots.clear();
    const std::string err = run(fps, 260);
    const int n = fps / 60;
    check(n, "smooth_" + std::to_string(fps) + ".png");
    // The statistics line counts faithful snapshots and sub-frames.
    size_t at = err.rfind("[arcade video]");
    ASSERT_NE(at, std::string::npos) << err.substr(0, 2000);
    const std::string line = err.substr(at, err.find('\n', at) - at);
    printf("%d Hz: %s\n", fps, line.c_str());
    unsigned pairs = 0;
    double interp = 0;
    const char* p = strstr(line.c_str(), "swap=");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(sscanf(strchr(p, ',') + 2, "%u pares, %lf subcuadros", &pairs, &interp), 2) << line;
    EXPECT_GT(pairs, 0u) << line;
    EXPECT_GT(interp, 0.0) << line;
  }
}

}  // namespace

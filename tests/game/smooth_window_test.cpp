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

#include "core/cyc_machine.h"
#include "core/cyc_ppu.h"
#include "game/arcade_hooks.h"
#include "game/arcade_main.h"
#include "game/arcade_smooth.h"
#include "game/arcade_color.h"
#include "game/shared/arcade_shared.h"
#include "host/cyc_config.h"
#include "host/cyc_game.h"
#include "host/cyc_options.h"
#include "host/cyc_png.h"
#include "host/cyc_window.h"
#include "tests/game/synth.h"
#include "tests/support/romrun.h"
#include "tests/support/xvfb.h"
#include "tests/support/test_dir.h"

// SDL's X11 video keeps a D-Bus connection whose buffer is never freed.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libubsan.so\n"; }

// The leak checker's stop-the-world thread can fault at exit on the thread
// state Mesa's GL driver leaves once SDL has unloaded it ("Tracer caught
// signal 11"), now and then, failing a run whose tests passed; the window
// code's own leaks are checked by the dummy-driver window tests.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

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
// Complete sets of presentations of one emulated frame (k = 0 .. N-1).
std::vector<std::vector<Shot>> s_sets;
std::vector<Shot> s_current;

const u32* recording_picture(void* user, i32* w, i32* h) {
  const u32* p = arcade_frame_hook(user, w, h);
  if (!p || !g_arcade_snap_faithful || s_sets.size() >= 6) return p;
  Shot s{g_cyc_frame_serial, g_arcade_subframe_k, g_arcade_subframe_n, *w, *h,
         g_arcade_snap_next.group_x[1], g_arcade_snap_next.group_x[3], std::vector<u32>(p, p + *w * *h),
         std::vector<u8>(g_cyc_spr_id_map, g_cyc_spr_id_map + k_arcade_px)};
  if (s.k == 0) {
    s_current.clear();
    s_current.push_back(std::move(s));
  } else if (!s_current.empty() && s_current[0].serial == s.serial && s.k == (int)s_current.size()) {
    s_current.push_back(std::move(s));
    if ((int)s_current.size() == s_current[0].n) {
      s_sets.push_back(std::move(s_current));
      s_current.clear();
    }
  }
  return p;
}

CycGameDesc s_desc;

// The window's clock, in microseconds, standing in for SDL's: what the pacing
// does depends on the time it sees, never on how fast this machine runs.
// kRoomy: time moves only when the pacing waits (a tick a reading), so every
// frame leaves its whole period for its sub-frames. kLate: every reading is
// a frame period later, so no frame leaves any.
enum ClockPace { kRoomy, kLate };
ClockPace s_pace = kRoomy;
u64 s_clock = 0;
constexpr u64 k_clock_hz = 1000000, k_frame_us = 16639;
u64 clock_now() { return s_clock += s_pace == kRoomy ? 1 : k_frame_us; }
u64 clock_hz() { return k_clock_hz; }
void clock_wait(u64 target) {
  if (target > s_clock) s_clock = target;
}
void clock_delay(u32 ms) { s_clock += (u64)ms * 1000; }

bool boot_synth(const std::string& rom) { return cyctest::boot(std::vector<u8>(rom.begin(), rom.end())); }

CycWindowClock s_saved_clock;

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
    s_saved_clock = g_cyc_window_clock;
    g_cyc_window_clock = CycWindowClock{clock_now, clock_hz, clock_wait, clock_delay};
    s_clock = 0;
    s_pace = kRoomy;
    // A settings path keeps the window from taking the defaults.
    snprintf(g_cyc_config_path, sizeof g_cyc_config_path, "%s", (cyctest::test_dir() + "/smooth_window_config.ini").c_str());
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
    s_sets.clear();
    s_current.clear();
  }
  void TearDown() override {
    g_cyc_window_clock = s_saved_clock;
    g_arcade_menu_mode = 0;
    g_arcade_start_mode = -1;
    g_arcade_rom_path[0] = 0;
    g_arcade_colors_enabled = 0;
    g_cyc_host_game_desc = nullptr;
    g_cyc_exit_after = -1;
    g_cyc_config_path[0] = 0;
    cyctest::close_window_slot(&g_arcade_window);
  }

  // Runs the window for `frames` shown frames at `fps` and returns what it
  // wrote to standard error.
  static std::string run(int fps, int frames) {
    g_cyc_settings.TargetFPS = fps;
    g_cyc_exit_after = frames;
    g_cyc_shown_frame = 0;
    const std::string rom = synth::bytes();
    if (!boot_synth(rom)) return "";
    // The runtime starts the game before its window.
    if (!cyc_game_start()) return "";
    const std::string log = cyctest::test_dir() + "/smooth_window_" + std::to_string(fps) + ".log";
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
    printf("[counters] frames %u faithful %u unfaithful %u subframes %u failed %u sets %zu\n",
           g_arcade_smooth_counters.frames_seen,
           g_arcade_smooth_counters.faithful, g_arcade_smooth_counters.unfaithful, g_arcade_smooth_counters.subframes,
           g_arcade_smooth_counters.failed, s_sets.size());
    return text;
  }

  // The presentations of one emulated frame with N = n, k = 0 .. n-1 in
  // order and the hero and the second group moving.
  static std::vector<const Shot*> one_frame(int n) {
    for (const auto& set : s_sets) {
      if ((int)set.size() != n || set[0].vx1 == 0 || set[0].vx3 == 0) continue;
      std::vector<const Shot*> v;
      for (const Shot& s : set) v.push_back(&s);
      return v;
    }
    return {};
  }

  // Every sub-frame: the second group k/N of the way, the background rows
  // without sprites unchanged. Writes the pictures side by side.
  static void check(int n, const std::string& png) {
    std::vector<const Shot*> f = one_frame(n);
    ASSERT_EQ((int)f.size(), n) << "no " << n << " presentations of a moving frame among " << s_sets.size() << " sets";
    const Shot& base = *f[0];
    ASSERT_EQ(base.w, 256);
    std::vector<u32> strip((size_t)256 * n * n * 240 * n, 0);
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
    cyc_png_write((cyctest::test_dir() + "/" + png).c_str(), strip.data(), 256 * n * n, 240 * n);
  }
};

// The statistics lines' counts: pairs and sub-frames per second, one entry a
// line.
struct StatLine {
  unsigned pairs;
  double subframes;
};
std::vector<StatLine> stat_lines(const std::string& err, int fps) {
  std::vector<StatLine> v;
  for (size_t at = err.find("[arcade video] CPU="); at != std::string::npos;
       at = err.find("[arcade video] CPU=", at + 1)) {
    const std::string line = err.substr(at, err.find('\n', at) - at);
    printf("%d Hz: %s\n", fps, line.c_str());
    StatLine l{};
    const char* p = strstr(line.c_str(), "swap=");
    if (!p || sscanf(strchr(p, ',') + 2, "%u pares, %lf subcuadros", &l.pairs, &l.subframes) != 2) {
      ADD_FAILURE() << line;
      continue;
    }
    v.push_back(l);
  }
  return v;
}

TEST_F(SmoothWindow, PairsAt120AndTriplesAt180) {
  for (int fps : {120, 180}) {
    s_sets.clear();
    s_current.clear();
    const std::string err = run(fps, 420);
    const int n = fps / 60;
    // Pairs are counted whatever the pace.
    EXPECT_GT(g_arcade_smooth_counters.faithful, 300u) << fps;
    // Every frame leaves its period: each faithful one gets its n - 1
    // sub-frames.
    EXPECT_EQ(g_arcade_smooth_counters.subframes, g_arcade_smooth_counters.faithful * (n - 1)) << fps;
    check(n, "smooth_" + std::to_string(fps) + ".png");
    // The statistics lines (one a second of the clock) count faithful
    // snapshots and sub-frames.
    const std::vector<StatLine> lines = stat_lines(err, fps);
    EXPECT_GE(lines.size(), 5u) << err.substr(0, 2000);
    bool counted = false;
    for (const StatLine& l : lines) counted |= l.pairs > 0 && l.subframes > 0;
    EXPECT_TRUE(counted) << err.substr(0, 2000);
  }
}

// A pace that leaves no frame any time: one picture a frame, no sub-frame,
// and the pairs are still counted.
TEST_F(SmoothWindow, LateFramesMakeNoSubFramesButStillCountPairs) {
  s_pace = kLate;
  const std::string err = run(180, 240);
  EXPECT_GT(g_arcade_smooth_counters.faithful, 150u);
  EXPECT_EQ(g_arcade_smooth_counters.subframes, 0u);
  EXPECT_TRUE(s_sets.empty()) << s_sets.size();
  const std::vector<StatLine> lines = stat_lines(err, 180);
  EXPECT_GE(lines.size(), 3u) << err.substr(0, 2000);
  unsigned pairs = 0;
  for (const StatLine& l : lines) {
    pairs += l.pairs;
    EXPECT_EQ(l.subframes, 0.0);
  }
  EXPECT_GT(pairs, 0u);
}

}  // namespace

// Frame pacing on a clock of the test's own: present decisions at 60, 120
// and 180 Hz, the sub-frame scheduler, the deadline after a stall.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/cyc_overlay.h"
#include "host/cyc_pacing.h"
#include "host/cyc_window.h"

namespace {

struct FakeClock {
  u64 t = 1000000;
  u64 draw_cost = 200, swap_cost = 100;
  std::vector<u64> presents;   // time of each swap
  std::vector<int> subframes;  // g_cyc_subframe_index at each draw
  std::vector<int> counts;     // g_cyc_subframe_count at each draw
};

u64 f_now(void* u) { return ((FakeClock*)u)->t; }
void f_wait(void* u, u64 target) {
  FakeClock* c = (FakeClock*)u;
  if (target > c->t) c->t = target;
}
void f_delay(void* u, u32 ms) { ((FakeClock*)u)->t += (u64)ms * 1000; }
void f_draw(void* u) {
  FakeClock* c = (FakeClock*)u;
  c->subframes.push_back(g_cyc_subframe_index);
  c->counts.push_back(g_cyc_subframe_count);
  c->t += c->draw_cost;
}
void f_swap(void* u) {
  FakeClock* c = (FakeClock*)u;
  c->t += c->swap_cost;
  c->presents.push_back(c->t);
}
bool f_vsync(void*, bool) { return true; }

const u64 F = 1000000;  // a microsecond counter

CycPaceInput input(int fps) {
  CycPaceInput in = {};
  in.target_fps = fps;
  in.emulated = true;
  return in;
}

}  // namespace

TEST(PacingDecisions, Period) {
  EXPECT_EQ(16639267u, cyc_pacing_period(1000000000, false));
  EXPECT_EQ(19997208u, cyc_pacing_period(1000000000, true));
  EXPECT_EQ(16639u, cyc_pacing_period(F, false));
}

TEST(PacingDecisions, SubframeCount) {
  struct Case {
    int fps;
    bool vsync, uncapped, menu, paused, fast_load;
    int want;
  } cases[] = {
      {60, false, false, false, false, false, 1},  {120, false, false, false, false, false, 2},
      {180, false, false, false, false, false, 3}, {30, false, false, false, false, false, 1},
      {180, true, false, false, false, false, 1},  {120, false, true, false, false, false, 1},
      {180, false, false, true, false, false, 1},  {180, false, false, false, true, false, 1},
      {120, false, false, false, false, true, 1},
  };
  for (const Case& c : cases) {
    CycPaceInput in = input(c.fps);
    in.uncapped = c.uncapped;
    in.menu = c.menu;
    in.paused = c.paused;
    in.fast_load = c.fast_load;
    EXPECT_EQ(c.want, cyc_pacing_subframe_count(&in, c.vsync)) << c.fps;
  }
  CycPaceInput in = input(60);
  in.vsync_setting = true;
  EXPECT_TRUE(cyc_pacing_vsync_wanted(&in));
  in.target_fps = 120;
  EXPECT_FALSE(cyc_pacing_vsync_wanted(&in));
  in.target_fps = 60;
  in.uncapped = true;
  EXPECT_FALSE(cyc_pacing_vsync_wanted(&in));
}

TEST(PacingDecisions, PresentNow) {
  CycPacing p;
  cyc_pacing_init(&p, F, 0, false);
  p.D = 100000;
  p.presented_once = true;
  p.last_present = 99000;
  CycPaceInput in = input(60);
  // Vsync off: always.
  EXPECT_TRUE(cyc_pacing_present_now(&in, &p, false, 500000));
  // Vsync on: on time or less than a period late.
  EXPECT_TRUE(cyc_pacing_present_now(&in, &p, true, 90000));
  EXPECT_TRUE(cyc_pacing_present_now(&in, &p, true, 100000 + 16638));
  EXPECT_FALSE(cyc_pacing_present_now(&in, &p, true, 100000 + 16639));
  // ...unless nothing was presented for six periods.
  EXPECT_TRUE(cyc_pacing_present_now(&in, &p, true, 99000 + 6 * 16639));
  // 30 Hz: even shown frames only, while paced.
  CycPaceInput thirty = input(30);
  thirty.shown_frame = 11;
  EXPECT_FALSE(cyc_pacing_present_now(&thirty, &p, false, 100));
  thirty.shown_frame = 12;
  EXPECT_TRUE(cyc_pacing_present_now(&thirty, &p, false, 100));
  thirty.shown_frame = 11;
  thirty.menu = true;
  EXPECT_TRUE(cyc_pacing_present_now(&thirty, &p, false, 100));
  // Unpaced with vsync on: never; fast load at most once a period.
  CycPaceInput un = input(60);
  un.uncapped = true;
  EXPECT_FALSE(cyc_pacing_present_now(&un, &p, true, 100));
  EXPECT_TRUE(cyc_pacing_present_now(&un, &p, false, 100));
  CycPaceInput fl = input(60);
  fl.fast_load = true;
  EXPECT_FALSE(cyc_pacing_present_now(&fl, &p, false, 99000 + 16638));
  EXPECT_TRUE(cyc_pacing_present_now(&fl, &p, false, 99000 + 16639));
}

namespace {
// Runs n iterations; returns the clock.
FakeClock run(int fps, int n, u64 draw_cost, bool vsync = false, bool pal = false) {
  FakeClock c;
  c.draw_cost = draw_cost;
  CycPacing p;
  cyc_pacing_init(&p, F, c.t, pal);
  // Vsync that is on here cannot be switched off (a driver that forces it).
  p.vsync_controllable = !vsync;
  p.vsync_on = vsync;
  CycPaceOps ops = {f_now, f_wait, f_delay, f_draw, f_swap, f_vsync, &c};
  CycPaceInput in = input(fps);
  in.vsync_setting = vsync;
  for (int i = 0; i < n; i++) {
    p.iteration_start = c.t;
    c.t += 3000;  // the emulated frame
    in.shown_frame = i + 1;
    cyc_pacing_end_iteration(&p, &in, &ops);
  }
  EXPECT_EQ((u64)n, p.iteration);
  return c;
}
}  // namespace

TEST(PacingSchedule, PicturesPerFrame) {
  struct Case {
    int fps;
    bool vsync;
    size_t per_frame;
  } cases[] = {{60, false, 1}, {120, false, 2}, {180, false, 3}, {180, true, 1}, {30, false, 0}};
  // (With vsync that can be switched, 180 turns it off and presents three pictures.)
  for (const Case& c : cases) {
    FakeClock clk = run(c.fps, 60, 200, c.vsync);
    if (c.fps == 30) {
      EXPECT_EQ(30u, clk.presents.size());
      continue;
    }
    EXPECT_EQ(60 * c.per_frame, clk.presents.size()) << c.fps;
    // The k-th picture of each frame carries k and N.
    for (size_t i = 0; i < clk.subframes.size(); i++) {
      EXPECT_EQ((int)(i % c.per_frame), clk.subframes[i]) << c.fps;
      EXPECT_EQ((int)c.per_frame, clk.counts[i]) << c.fps;
    }
  }
  EXPECT_EQ(0, g_cyc_subframe_index);
  EXPECT_EQ(1, g_cyc_subframe_count);
}

TEST(PacingSchedule, SubframesSpreadEvenlyAndFrameRateHolds) {
  FakeClock clk = run(180, 600, 200);
  ASSERT_EQ(1800u, clk.presents.size());
  // 600 frames take 600 periods (to the last deadline).
  u64 elapsed = clk.t - 1000000;
  EXPECT_NEAR(600.0 * 16639, (double)elapsed, 16639.0);
  // Within a frame the three pictures are about P/3 apart.
  for (size_t i = 30; i + 2 < 1800; i += 3) {
    double d1 = (double)(clk.presents[i + 1] - clk.presents[i]);
    double d2 = (double)(clk.presents[i + 2] - clk.presents[i + 1]);
    ASSERT_GT(d1, 16639 / 3 * 0.6) << i;
    ASSERT_GT(d2, 16639 / 3 * 0.6) << i;
    ASSERT_LT(d1 + d2, 16639.0) << i;
  }
  // 60 Hz over 600 frames: 60.0988 frames a second on this clock.
  FakeClock sixty = run(60, 600, 200);
  double fps = 600.0 / ((double)(sixty.t - 1000000) / F);
  EXPECT_NEAR(60.0988, fps, 0.05);
  FakeClock pal = run(60, 500, 200, false, true);
  EXPECT_NEAR(50.007, 500.0 / ((double)(pal.t - 1000000) / F), 0.05);
}

TEST(PacingSchedule, ExpensivePicturesAreGivenUp) {
  // Each picture costs 7 ms: the first picture and at most one more fit.
  FakeClock clk = run(180, 60, 7000);
  EXPECT_LT(clk.presents.size(), 60u * 3);
  EXPECT_GE(clk.presents.size(), 60u);
  // The frame rate does not suffer.
  double fps = 60.0 / ((double)(clk.t - 1000000) / F);
  EXPECT_NEAR(60.0988, fps, 0.5);
}

TEST(PacingSchedule, StallResetsTheDeadline) {
  FakeClock c;
  CycPacing p;
  cyc_pacing_init(&p, F, c.t, false);
  CycPaceOps ops = {f_now, f_wait, f_delay, f_draw, f_swap, f_vsync, &c};
  CycPaceInput in = input(60);
  p.iteration_start = c.t;
  c.t += 1000000;  // a one-second stall
  cyc_pacing_end_iteration(&p, &in, &ops);
  EXPECT_GE(p.D, c.t - 1);
  u64 before = c.t;
  cyc_pacing_end_iteration(&p, &in, &ops);  // next frame waits a full period, no catching up
  EXPECT_GE(c.t - before, 16000u);
  // Unpaced: no wait at all.
  CycPaceInput un = input(60);
  un.uncapped = true;
  before = c.t;
  cyc_pacing_end_iteration(&p, &un, &ops);
  EXPECT_LT(c.t - before, 1000u);
  EXPECT_EQ(p.D, c.t);
}

// The once-a-second NES rate counts emulated frames: none while the menu is
// open (the loop still presents at its rate).
TEST(PacingSchedule, NesRateCountsEmulatedFramesOnly) {
  for (bool menu : {false, true}) {
    SCOPED_TRACE(menu);
    FakeClock c;
    CycPacing p;
    cyc_pacing_init(&p, F, c.t, false);
    CycPaceOps ops = {f_now, f_wait, f_delay, f_draw, f_swap, f_vsync, &c};
    CycPaceInput in = input(60);
    in.menu = menu;
    in.emulated = !menu;
    g_cyc_fps_nes = g_cyc_fps_present = -1;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 70; i++) {
      p.iteration_start = c.t;
      c.t += 3000;
      cyc_pacing_end_iteration(&p, &in, &ops);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NEAR(g_cyc_fps_present, 60.0, 1.0);
    EXPECT_NEAR(g_cyc_fps_nes, menu ? 0.0 : 60.0, 1.0);
    EXPECT_NE(err.find(menu ? "[arcade fps] NES=0.0 FPS | pantalla=" : "[arcade fps] NES=60."), std::string::npos)
        << err;
  }
}

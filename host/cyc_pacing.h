// Frame pacing and presentation timing: whether and how often a frame is
// presented (sub-frames at 120 and 180 Hz), and the wait for the next frame
// at the console's own rate (60.0988 Hz NTSC, 50.007 Hz PAL).
#pragma once

#include "core/cyc_types.h"

// What the window loop tells the pacing about one iteration.
struct CycPaceInput {
  bool menu;                // the in-game menu is open
  bool paused;              // focus pause
  bool handoff;             // the start-mode hand-off runs
  bool fast_load;           // disk fast load: the iteration is unpaced
  bool uncapped;            // "--uncapped"
  int target_fps;           // 30, 60, 120 or 180
  bool vsync_setting;       // VSync of the settings
  bool show_fps;            // ShowFPS (the per-second video line)
  i32 shown_frame;          // g_cyc_shown_frame after the frame ran
  bool emulated;            // the machine ran a frame (not while the menu is open or paused)
};

// How the window presents: the clock, the wait, the picture and the swap.
// The window loop passes SDL's; tests pass a clock of their own.
struct CycPaceOps {
  u64 (*now)(void* user);
  void (*wait_until)(void* user, u64 target);
  void (*delay_ms)(void* user, u32 ms);     // coarse sleep (may be null)
  void (*draw)(void* user);      // overlays (the picture with g_cyc_subframe_index)
  void (*swap)(void* user);      // present
  bool (*set_vsync)(void* user, bool on);  // false when the renderer refused
  void* user;
};

struct CycPacing {
  u64 f;                    // counter frequency
  u64 P;                    // frame period in ticks
  u64 D;                    // deadline of the next frame
  bool timer;               // high-resolution wait available
  bool vsync_controllable;
  bool vsync_on;
  u64 loop_start;
  u64 last_present;
  bool presented_once;
  u64 last_stats;
  u64 iteration;            // iterations (presented or not)
  u64 iteration_start;      // counter at the start of this iteration
  // Per-second statistics.
  u32 measured;
  u64 emu_ticks, draw_ticks, swap_ticks;
  u32 measured_presents;
  u32 presents;
  u32 nes_frames;
  u32 interp_pictures;
  // The game layer's counters at the start of the statistics interval.
  u32 faithful_base;
  u32 subframe_base;
  // Totals.
  u64 total_presents;
};

extern CycPacing g_cyc_pacing;

// Frame period in counter ticks (truncated).
u64 cyc_pacing_period(u64 f, bool pal);

// Sets up frequency, period, deadline (= now) and the timer.
void cyc_pacing_init(CycPacing* p, u64 f, u64 now, bool pal);

// Iteration is unpaced (disk fast load or uncapped).
bool cyc_pacing_unpaced(const CycPaceInput* in);

// Vsync the iteration wants.
bool cyc_pacing_vsync_wanted(const CycPaceInput* in);

// Pictures per emulated frame: 2 for 120, 3 for 180 when allowed, else 1.
int cyc_pacing_subframe_count(const CycPaceInput* in, bool vsync_on);

// Whether this iteration presents its picture (steps 4 to 6 of Presenting).
bool cyc_pacing_present_now(const CycPaceInput* in, const CycPacing* p, bool vsync_on, u64 now);

// Presenting, sub-frames and the wait for the next frame: everything after
// the audio of one iteration. Returns the number of pictures presented.
int cyc_pacing_end_iteration(CycPacing* p, const CycPaceInput* in, const CycPaceOps* ops);

// Waits until the counter reaches target: a relative sleep on the monotonic
// clock to f/2500 ticks before it when a timer exists and the target is more
// than f/1600 ticks away, then a spin on SDL's counter.
void cyc_window_wait_until(u64 target, u64 f, bool timer);

// Frame pacing, presentation timing.
//
// Sections: decisions (pure); the end of one iteration (present,
// sub-frames, wait); the wait itself.
#include "host/cyc_pacing.h"

#include <SDL.h>

#include <cstdio>

#include "game/shared/arcade_shared.h"
#include "host/cyc_window.h"
#include "platform/cyc_os.h"

// Closes each pass of the window loop: pure decision functions say whether a picture is due,
// cyc_pacing_end_iteration shows it through the CycPaceOps callbacks, fits extra sub-frames into
// the time left and waits for the deadline. CycPacing carries the deadline, the last present time
// and the running statistics from one pass to the next. cyc_pacing_init has to run first because f
// is used as a divisor, and the caller must set iteration_start, which is only read here. Each
// draw finds its sub-frame in the globals g_cyc_subframe_index and g_cyc_subframe_count.
CycPacing g_cyc_pacing;

// ---- decisions ------------------------------------------------------------

u64 cyc_pacing_period(u64 f, bool pal) {
  // With f = 1000000000 this gives 16639267 ticks for NTSC and 19997208 for PAL; truncation loses
  // less than one tick a frame.
  return (u64)((double)f * (pal ? 0.019997208826311463 : 0.016639267339780495));
}

// Clears the whole struct first, so vsync_controllable and vsync_on must be set after this call.
void cyc_pacing_init(CycPacing* p, u64 f, u64 now, bool pal) {
  *p = CycPacing{};
  p->f = f;
  p->P = cyc_pacing_period(f, pal);
  p->D = now;
  p->loop_start = now;
  p->last_stats = now;
  p->timer = true;  // a relative monotonic sleep is always there on Linux
  p->faithful_base = g_arcade_smooth_counters.faithful;
  p->subframe_base = g_arcade_smooth_counters.subframes;
}

bool cyc_pacing_unpaced(const CycPaceInput* in) { return in->fast_load || in->uncapped; }

bool cyc_pacing_vsync_wanted(const CycPaceInput* in) {
  return in->vsync_setting && !cyc_pacing_unpaced(in) && in->target_fps == 60;
}

int cyc_pacing_subframe_count(const CycPaceInput* in, bool vsync_on) {
  // 120 gives 2 and 180 gives 3. With vsync on, the swap sets the timing, so one picture remains.
  if ((in->target_fps == 120 || in->target_fps == 180) && !cyc_pacing_unpaced(in) && !in->menu && !in->paused &&
      !in->fast_load && !vsync_on)
    return in->target_fps / 60;
  return 1;
}

// The rules run in order, and the later ones can only turn a yes into a no.
bool cyc_pacing_present_now(const CycPaceInput* in, const CycPacing* p, bool vsync_on, u64 now) {
  bool unpaced = cyc_pacing_unpaced(in);
  bool yes = unpaced || in->menu || in->paused || !vsync_on;
  if (!yes) {
    // With vsync on a late frame is dropped, unless nothing was shown for long.
    yes = now < p->D || now - p->D < p->P || !p->presented_once || now - p->last_present >= 6 * p->P;
  }
  // Half rate shows the even frames only; a menu or pause is exempt, since shown_frame could then
  // rest on an odd number.
  if (in->target_fps == 30 && !(unpaced || in->menu || in->paused) && (in->shown_frame & 1)) yes = false;
  // A swap under vsync would hold an unpaced run to the display's rate. Vsync has already been
  // asked off by then, so this counts when the switch did not happen.
  if (unpaced && vsync_on) yes = false;
  // Fast load shows at most one picture per frame period, so drawing does not eat the time gained.
  if (in->fast_load && p->presented_once && now - p->last_present < p->P) yes = false;
  return yes;
}

// ---- one iteration --------------------------------------------------------

// Growth of a game counter since base; a game start resets the counters.
static u32 growth(u32 now, u32 base) { return now >= base ? now - base : now; }

static void present_one(CycPacing* p, const CycPaceOps* ops, bool measured) {
  u64 t0 = ops->now(ops->user);
  ops->draw(ops->user);
  u64 t1 = ops->now(ops->user);
  ops->swap(ops->user);
  u64 t2 = ops->now(ops->user);
  p->presents++;
  p->total_presents++;
  // Taken after the swap, so sub-frame spacing counts from the moment the picture was handed over.
  p->last_present = t2;
  p->presented_once = true;
  if (measured) {
    p->draw_ticks += t1 - t0;
    p->swap_ticks += t2 - t1;
    p->measured_presents++;
  }
}

int cyc_pacing_end_iteration(CycPacing* p, const CycPaceInput* in, const CycPaceOps* ops) {
  const u64 f = p->f;
  const bool unpaced = cyc_pacing_unpaced(in);
  u64 now = ops->now(ops->user);
  const bool measured = !in->menu && !in->paused && !in->handoff && !unpaced;
  if (measured) {
    p->emu_ticks += now - p->iteration_start;
    p->measured++;
  }
  if (in->emulated) p->nes_frames++;

  bool want = cyc_pacing_vsync_wanted(in);
  // vsync_on follows only a successful switch; after a refusal the next iteration asks again.
  if (want != p->vsync_on && p->vsync_controllable && ops->set_vsync && ops->set_vsync(ops->user, want))
    p->vsync_on = want;

  g_cyc_subframe_index = 0;
  const int N = cyc_pacing_subframe_count(in, p->vsync_on);
  g_cyc_subframe_count = N;
  int shown = 0;
  if (cyc_pacing_present_now(in, p, p->vsync_on, now)) {
    present_one(p, ops, measured);
    shown++;
  }
  p->iteration++;

  if (!unpaced) {
    // The deadline advances by a full period from the old deadline, not from now, so small wait
    // errors do not add up.
    p->D += p->P;
    now = ops->now(ops->user);
    if (!in->handoff && N > 1 && !in->menu && !in->paused && !p->vsync_on && p->D > now) {
      const i64 slot = (i64)(p->P / (u64)N);
      const i64 base = (i64)(f / 4000);
      // Expected cost of one picture: the measured average of draw plus swap, or 1 ms before
      // anything was measured. The margin adds another 0.25 ms.
      const i64 cost = p->measured_presents ? (i64)((p->draw_ticks + p->swap_ticks) / p->measured_presents)
                                            : (i64)(f / 1000);
      const i64 margin = base + cost;
      const i64 D = (i64)p->D;
      i64 prev = (i64)p->last_present;
      for (int k = 1; k < N; k++) {
        i64 t = (i64)ops->now(ops->user);
        if (t >= D || D - t <= margin) break;
        // Latest start for a sub-frame, 0.2 ms ahead of the point where it would no longer fit
        // before the deadline.
        i64 L = D - margin - (i64)(f / 5000);
        if (L < t) L = t;
        i64 spacing = slot * 3 / 5;
        const int to_come = N - k;
        // Three pictures share what is left: the spacing shrinks to an equal part per picture to
        // come. Below a third of a slot this sub-frame is skipped, and the next k has the time to
        // itself.
        if (N == 3) {
          i64 lim = (L - prev) / to_come;
          if (spacing > lim) spacing = lim;
          if (spacing < slot / 3) {
            if (k == N - 1) break;
            continue;
          }
          L -= spacing * (to_come - 1);
        }
        // Even spacing counted back from the deadline: for N = 3, k = 1 aims at D - 2P/3 and k = 2
        // at D - P/3. The limit L is applied last and wins over the minimum spacing.
        i64 target = D - (i64)p->P * (N - k) / N;
        if (target < prev + spacing) target = prev + spacing;
        if (target > L) target = L;
        if (target > t) ops->wait_until(ops->user, (u64)target);
        t = (i64)ops->now(ops->user);
        // The wait may have overrun, so the room is checked again before drawing.
        if (t >= D || D - t <= margin) break;
        g_cyc_subframe_index = k;
        present_one(p, ops, measured);
        p->interp_pictures++;
        prev = (i64)p->last_present;
        shown++;
      }
    }
  }
  g_cyc_subframe_index = 0;
  g_cyc_subframe_count = 1;

  now = ops->now(ops->user);
  if (unpaced) {
    // The deadline follows the clock while unpaced, so paced running resumes without a backlog.
    p->D = now;
    return shown;
  }
  if (now - p->last_stats >= f) {
    double secs = (double)(now - p->last_stats) / (double)f;
    double nes = p->nes_frames / secs, fps = p->presents / secs, interp = p->interp_pictures / secs;
    fprintf(stderr, "[arcade fps] NES=%.1f FPS | pantalla=%.1f FPS\n", nes, fps);
    if (in->show_fps && p->measured) {
      double ms = 1000.0 / (double)f;
      double draw = p->measured_presents ? p->draw_ticks * ms / p->measured_presents : 0.0;
      double swap = p->measured_presents ? p->swap_ticks * ms / p->measured_presents : 0.0;
      // The game layer's counters, read only: faithful snapshots over the
      // interval and its sub-frames drawn with k != 0 per second.
      const ArcadeSmoothCounters& c = g_arcade_smooth_counters;
      fprintf(stderr,
              "[arcade video] CPU=%.2f ms, dibujo=%.2f ms, swap=%.2f ms, %u pares, %.1f subcuadros interpolados/s\n",
              p->emu_ticks * ms / p->measured, draw, swap, growth(c.faithful, p->faithful_base),
              (double)growth(c.subframes, p->subframe_base) / secs);
    }
    extern double g_cyc_fps_nes, g_cyc_fps_present, g_cyc_fps_interp;
    g_cyc_fps_nes = nes;
    g_cyc_fps_present = fps;
    g_cyc_fps_interp = interp;
    p->measured = 0;
    p->emu_ticks = p->draw_ticks = p->swap_ticks = 0;
    p->measured_presents = p->presents = p->nes_frames = p->interp_pictures = 0;
    p->last_stats = now;
    p->faithful_base = g_arcade_smooth_counters.faithful;
    p->subframe_base = g_arcade_smooth_counters.subframes;
  }
  if (p->D > now) {
    if ((in->target_fps == 120 || in->target_fps == 180) && !in->menu && !in->paused) {
      ops->wait_until(ops->user, p->D);
    } else {
      // The coarse sleep is cut by 1 ms to end early: 5.7 ms left sleeps 4 ms, and wait_until
      // covers the rest.
      i64 ms = (i64)((p->D - now) * 1000 / f) - 1;
      if (ms >= 1 && ops->delay_ms) ops->delay_ms(ops->user, (u32)ms);
      ops->wait_until(ops->user, p->D);
    }
  }
  now = ops->now(ops->user);
  // More than a quarter second behind, the backlog is dropped. A smaller delay stays in D and is
  // caught up by shorter waits.
  if (now > p->D && now - p->D > f / 4) p->D = now;
  return shown;
}

// ---- the wait -------------------------------------------------------------

void cyc_window_wait_until(u64 target, u64 f, bool timer) {
  u64 now = SDL_GetPerformanceCounter();
  // For a target 2 ms away this sleeps about 1.6 ms and leaves 0.4 ms to the spin, which absorbs a
  // late wake-up.
  if (timer && target > now && target - now > f / 1600) {
    u64 wake = target - f / 2500;
    if (wake > now) cyc_os_sleep((double)(wake - now) / (double)f);
  }
  while (SDL_GetPerformanceCounter() < target) {
  }
}

// The dot steps both the dot paths (cyc_ppu.cpp) and the deferred catch-up
// (cyc_ppu_catchup.cpp) run, kept inline for both; internal to the PPU.
//
// Sections:
//   1. Open-bus decay tick
//   2. Phase-2 latches and the shifters
//   3. Fast-dot conditions
//   4. Sprite side of a render-line dot
//   5. CPU-interface chain, phase 2
//   6. Phase bodies and path choice
//   7. Catch-up answers for the register port
#pragma once

#include <cstring>

#include "core/cart/cyc_cart.h"
#include "core/cyc_bus.h"
#include "core/cyc_ppu.h"
#include "core/cyc_run.h"

// ---------------------------------------------------------------------------
// 1. Open-bus decay tick
// ---------------------------------------------------------------------------

// The clock runs only while the latch holds a set bit.
static inline void decay_tick() {
  CycPpu& p = g_cyc_ppu;
  if (p.io_bus == 0) return;
  if (++p.io_decay_clock != p.io_decay_next) return;
  for (u32 b = 0; b < 8; b++)
    if (p.io_decay_deadline[b] == p.io_decay_clock) p.io_bus &= (u8)~(1u << b);
  cyc_ppu_io_next_decay();
}

// ---------------------------------------------------------------------------
// 2. Phase-2 latches and the shifters
// ---------------------------------------------------------------------------

// The sprite 0 hit's delay stages and the latched flag, phase 2.
static inline void s0hit_latch_phase2() {
  CycPpu& p = g_cyc_ppu;
  p.s0hit_late = p.s0hit;
  if (p.s0hit_pending2) {
    p.s0hit_pending2 = 0;
    p.s0hit = 1;
  }
  if (p.s0hit_pending1) {
    p.s0hit_pending1 = 0;
    p.s0hit_pending2 = 1;
  }
}

static inline void vblank_latch_phase2() {
  CycPpu& p = g_cyc_ppu;
  p.vset = p.vblank_pending;
  p.vset_latch2 = !p.vset_latch1;
  p.vblank_pending = 0;
  s0hit_latch_phase2();
}

static inline void oam2_reset_phase2() {
  CycPpu& p = g_cyc_ppu;
  if (p.oam2_reset && --p.oam2_reset == 0) {
    p.oam2_addr = 0;
    p.oam2_full = 0;
  }
}

static inline void shift4(u8* pipe) {
  u32 x;
  memcpy(&x, pipe, 4);
  x = x << 8 | (x & 0xFF);  // byte 0, the newest stage, stays
  memcpy(pipe, &x, 4);
}

static inline void shift_pipelines() {
  shift4(g_cyc_ppu.color);
  shift4(g_cyc_spr_id_pipe);
  shift4(g_cyc_bg_pipe);
}

// One dot's shift of the background shifters, the attribute latch shifted in.
static inline void shift_bg() {
  CycPpu& p = g_cyc_ppu;
  p.bg_lo = (u16)(p.bg_lo << 1);
  p.bg_hi = (u16)(p.bg_hi << 1 | 1);
  p.attr_lo = (u16)(p.attr_lo << 1 | (p.attr_latch & 1));
  p.attr_hi = (u16)(p.attr_hi << 1 | ((p.attr_latch >> 1) & 1));
}

// ---------------------------------------------------------------------------
// 3. Fast-dot conditions
// ---------------------------------------------------------------------------

// The fast dot's conditions: rendering off and settled. The CPU-interface
// latch chain may be busy; the fast dot steps it as the full one does.
// (Everything but the line: PAL's OAM refresh lines are never fast.)
static inline bool fast_regs_ok() {
  const CycPpu& p = g_cyc_ppu;
  const u32 busy = p.commit | p.palc_v_left | p.palc_disabled | p.oamc_disabled_now | p.oamc_disabled |
                   p.w2006_delay | p.w2005_delay | p.w2001_emph_delay | p.w2001_oam_delay |
                   p.w2001_delay | p.skipped_dot | p.instant_spr | p.instant_bg | p.eval_spr |
                   p.eval_bg | p.show_spr | p.show_bg;
  return busy == 0;
}

static inline bool fast_ok() { return !cyc_ppu_pal_refresh_line() && fast_regs_ok(); }

// The resting state of the latch chain is rl/wl = 0,1,0,1,0.
static inline bool io_chain_at_rest() {
  const CycPpu& p = g_cyc_ppu;
  const u32 busy = p.rl[0] | p.rl[2] | p.rl[4] | p.wl[0] | p.wl[2] | p.wl[4] | p.tstep_latch |
                   p.db_par | p.wr_ale | p.rd_ale | p.pd_rb | p.wr_sr | p.rd_sr;
  return busy == 0 && p.rl[1] && p.rl[3] && p.wl[1] && p.wl[3];
}

// ---------------------------------------------------------------------------
// 4. Sprite side of a render-line dot
// ---------------------------------------------------------------------------

// The sprite side of a render-line dot up to 320 (secondary-OAM clear,
// evaluation, pattern fetches); false for dots 321..340, whose work differs
// between the paths.
static inline bool sprite_side_dot(u32 dot, bool is_pre) {
  if (dot <= 64) cyc_ppu_oam2_clear(is_pre);
  else if (dot <= 256) cyc_ppu_sprite_eval(is_pre);
  else if (dot <= 320) cyc_ppu_sprite_fetch();
  else return false;
  return true;
}

// ---------------------------------------------------------------------------
// 5. CPU-interface chain, phase 2
// ---------------------------------------------------------------------------

// Phase 2 of the CPU-interface step while the latch chain is busy.
static inline void io_step2() {
  CycPpu& p = g_cyc_ppu;
  // 7. v steps after a $2007 access.
  if (p.tstep_latch || p.pd_rb) {
    if (p.blnk_latch) p.v = (u16)((p.v + (p.inc32 ? 32 : 1)) & 0x7FFF);
    else cyc_ppu_increment_y();
  }
  // 8.-9.
  p.ale = p.rd_ale || p.wr_ale;
  if (p.pd_rb) {
    p.read_buffer = cyc_ppu_bus_read();
    if (p.ale) p.octal_latch = p.vbus & 0xFF;
  }
  // 10.
  p.rl[1] = !p.rl[0];
  p.rl[3] = !p.rl[2];
  if (p.rl[2]) p.rd_sr = 0;
  p.wl[1] = !p.wl[0];
  p.wl[3] = !p.wl[2];
  if (p.wl[2]) p.wr_sr = 0;
  // 11.
  p.db_par = p.wl[2] && !p.wl[0];
  p.wr = p.db_par && !p.pal_enable;
  if (p.db_par) cyc_ppu_bus_write(p.write_data);
  // 12.
  g_cyc_ppu_io_idle = !(p.rl[0] | p.rl[2] | p.rl[4] | p.wl[0] | p.wl[2] | p.wl[4] | p.db_par |
                        p.wr_sr | p.rd_sr | p.wr_ale | p.rd_ale | p.pd_rb | p.tstep_latch) &&
                      p.rl[1] && p.rl[3] && p.wl[1] && p.wl[3];
}

// ---------------------------------------------------------------------------
// 6. Phase bodies and path choice
// ---------------------------------------------------------------------------

static inline u8 choose_path() {
  return (!g_cyc_ppu_no_fast && fast_ok()) ? 1 : 2;
}

static inline __attribute__((always_inline)) void phase1_body() {
  if ((g_cyc_region.pal && g_cyc_ppu.scanline >= 264) || g_cyc_ppu_path == 0)
    g_cyc_ppu_path = choose_path();
  if (g_cyc_ppu_path == 1) {
    cyc_ppu_dot_fast();
  } else {
    cyc_ppu_dot_full();
    if (!cyc_ppu_rendering()) g_cyc_ppu_path = 0;
  }
  if (g_cyc_cart.watches_ppu_bus) cyc_board_ppu_bus_watch(g_cyc_ppu.vbus);
}

// Phase 2 of the fast dot.
static inline __attribute__((always_inline)) void fast_phase2() {
  CycPpu& p = g_cyc_ppu;
  oam2_reset_phase2();
  vblank_latch_phase2();
  if (g_cyc_ppu_io_idle) {
    p.ale = 0;
    p.wr = 0;
  } else {
    io_step2();
  }
}

static inline __attribute__((always_inline)) void phase2_body() {
  if (g_cyc_ppu_path == 0) g_cyc_ppu_path = choose_path();
  if (g_cyc_ppu_path == 2) {
    cyc_ppu_dot_full2();
    if (!cyc_ppu_rendering()) g_cyc_ppu_path = 0;
  } else {
    fast_phase2();
  }
}

// ---------------------------------------------------------------------------
// 7. Catch-up answers for the register port
// ---------------------------------------------------------------------------

// Whether the sprite 0 hit and overflow flags a $2002 read sees stand
// through the next `phases` owed phases.
bool cyc_ppu_status_flags_still(u32 phases);

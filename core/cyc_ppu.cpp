// PPU timing, registers, open bus and the dot paths. The deferred catch-up
// is in cyc_ppu_catchup.cpp; the dot steps both run, in cyc_ppu_dot.h.
//
// Sections:
//   1. Globals
//   2. Open-bus decay
//   3. Dot counter and vertical-blank latches (shared by both paths)
//   4. Fast dot (rendering off, nothing pending)
//   5. Full dot: CPU-interface latch chain, phase 1, phase 2
//   6. Clock phases in step
//   7. Register port $2000-$2007
//   8. Power-on
#include "core/cyc_ppu_dot.h"

#include <cassert>
#include <cstring>

#include "core/cart/cyc_board_mmc5.h"
#include "core/cart/cyc_cart.h"
#include "core/cyc_bus.h"
#include "core/cyc_event.h"
#include "core/cyc_run.h"

// ---------------------------------------------------------------------------
// 1. Globals
// ---------------------------------------------------------------------------

CycPpu g_cyc_ppu;
u8 g_cyc_ppu_path;
u8 g_cyc_ppu_io_idle;
u8 g_cyc_ppu_no_fast;
u8 g_cyc_ppu_lazy;
u32 g_cyc_ppu_owed;
u8 g_cyc_ppu_owed_p2;
u64 g_cyc_ppu_owed_at;
u32 g_cyc_ppu_horizon;
u64 g_cyc_ppu_owed_total;
u64 g_cyc_ppu_steady_total;
u8 g_cyc_ppu_no_lazy;

u16 g_cyc_picture[CYC_PIC_W * CYC_PIC_H];
u8 g_cyc_line_info[CYC_PIC_H * 6];
u8 g_cyc_pixel_info[CYC_PIC_W * CYC_PIC_H];
u32 g_cyc_palette_rgba[512];

CycOamWriteHook g_cyc_oam_write_hook;
void* g_cyc_oam_write_user;
u8 g_cyc_ppu_spr_capture;
u8 g_cyc_ppu_bg_capture;
u8 g_cyc_spr_flags[64];
u8 g_cyc_spr_slot_flags[40];
u8 g_cyc_spr_id_pipe[4];
u8 g_cyc_bg_pipe[4];
u8 g_cyc_spr_id_map[CYC_PIC_W * CYC_PIC_H];
u16 g_cyc_bg_picture[CYC_PIC_W * CYC_PIC_H];
u8 g_cyc_bg_picture_done;

// About 1 s of dots: how long a driven open-bus bit survives.
static const u64 kDecayDots = 1786830;

// ---------------------------------------------------------------------------
// 2. Open-bus decay
// ---------------------------------------------------------------------------

void cyc_ppu_io_next_decay() {
  CycPpu& p = g_cyc_ppu;
  u64 next = ~(u64)0;
  for (u32 b = 0; b < 8; b++) {
    const u64 d = p.io_decay_deadline[b];
    if (d > p.io_decay_clock && d < next) next = d;
  }
  p.io_decay_next = next;
}

// The refresh as made when the decay clock reads `clock`.
// Inline: each caller's mask is a constant, so the loops fold away.
static inline __attribute__((always_inline)) void io_refresh_at(u8 mask, u64 clock) {
  CycPpu& p = g_cyc_ppu;
  // The refreshed bits' deadline is the latest of all; the next decay is
  // the earliest of it and the other bits' deadlines still ahead.
  const u64 d = clock + kDecayDots;
  // A whole-byte refresh (every write, $2004 and $2007 reads) leaves no other deadline.
  if (mask == 0xFF) {
    for (u32 b = 0; b < 8; b++) p.io_decay_deadline[b] = d;
    p.io_decay_next = d;
    return;
  }
  u64 next = d;
  for (u32 b = 0; b < 8; b++) {
    if (mask & (1u << b)) {
      p.io_decay_deadline[b] = d;
    } else {
      const u64 o = p.io_decay_deadline[b];
      if (o > clock && o < next) next = o;
    }
  }
  p.io_decay_next = next;
}

void cyc_ppu_io_refresh(u8 mask) { io_refresh_at(mask, g_cyc_ppu.io_decay_clock); }

// ---------------------------------------------------------------------------
// 3. Dot counter and vertical-blank latches
// ---------------------------------------------------------------------------

static inline void dot_counter_step() {
  CycPpu& p = g_cyc_ppu;
  if (g_cyc_zapper.attached) g_cyc_zapper.dot_count++;
  const u32 pre = cyc_ppu_pre_line();
  if (++p.dot > 340) {
    p.dot = 0;
    if (p.scanline == 240 && g_cyc_extra.line < g_cyc_extra.scanlines) {
      g_cyc_extra.line++;
      g_cyc_extra.active = 1;
    } else {
      g_cyc_extra.line = 0;
      g_cyc_extra.active = 0;
      if (++p.scanline > pre) p.scanline = 0;
      if ((int)p.scanline == g_cyc_line_callback_line) {
        g_cyc_run_stop = 1;
        g_cyc_line_hit = 1;
      }
    }
  }
  // Every line event falls on dot 0, 1 or 340.
  if (p.dot <= 1 || p.dot == 340) {
    if (p.scanline == 241) {
      if (p.dot == 0) {
        p.vblank_pending = 1;
      } else if (p.dot == 1) {
        g_cyc_frame_done = 1;
        g_cyc_run_stop = 1;
      }
    } else if (p.scanline == pre - 1 && p.dot == 340) {
      p.odd_frame ^= 1;
    } else if (p.scanline == pre && p.dot == 1) {
      p.vblank = 0;
      p.s0hit = 0;
      p.can_s0hit = 1;
      p.overflow = 0;
      p.s0hit_late = 0;
    }
  }
  // Vertical-blank latch, phase 1.
  p.vset_latch1 = !p.vset;
  if (p.vset && !p.vset_latch2) p.vblank = 1;
  if (p.read2002) {
    p.read2002 = 0;
    p.vblank = 0;
  }
  p.overflow_late = p.overflow;
}

static inline void oam2_reset_phase1() {
  CycPpu& p = g_cyc_ppu;
  if (p.oam2_reset) p.oam2_reset--;
}

static inline void write_line_info() {
  const CycPpu& p = g_cyc_ppu;
  u8* r = &g_cyc_line_info[p.scanline * 6u];
  r[0] = p.v & 0xFF;
  r[1] = p.v >> 8;
  r[2] = p.fine_x;
  r[3] = (u8)(p.sprite16 << 5 | p.bg_table << 4 | p.sprite_table << 3);
  r[4] = (u8)(p.emphasis << 5 | p.show_spr << 4 | p.show_bg << 3 | p.show_spr8 << 2 |
              p.show_bg8 << 1 | p.greyscale);
  r[5] = 0;
}

// The read-strobe hook serves the boards whose latches trip on pattern reads.
static inline void set_rd(u8 rd) {
  g_cyc_ppu.rd = rd;
  cyc_board_mmc2_latch(rd != 0);
}

// ---------------------------------------------------------------------------
// 4. Fast dot
// ---------------------------------------------------------------------------

bool cyc_ppu_can_skip() { return io_chain_at_rest() && fast_ok(); }

static inline void io_step(bool blank);

// A $2007 read strobe of this dot's phase 1 fills the read buffer.
static inline void io_read_strobe() {
  CycPpu& p = g_cyc_ppu;
  if (p.pd_rb) {
    p.read_buffer = cyc_ppu_bus_read();
    if (p.ale) p.octal_latch = p.vbus & 0xFF;
  }
}

void cyc_ppu_dot_fast() {
  CycPpu& p = g_cyc_ppu;
  dot_counter_step();
  io_step(true);
  p.oam_latch = p.oam_buffer;
  p.copy_v = 0;
  oam2_reset_phase1();
  const u32 dot = p.dot, line = p.scanline;
  const bool render_line = cyc_ppu_render_line();
  if (render_line && dot >= 257) {
    if (dot <= 320) p.cur_has_s0 = p.next_has_s0;
    p.oam_buffer_in = p.oam[p.oam_addr];
    if (dot == 339) memset(p.spr_x, 0, sizeof p.spr_x);
  }
  p.render_count = 0;
  p.vbus = p.v;
  shift_pipelines();
  if (render_line && dot >= 1 && dot <= 256) {
    if (line < 240) {
      if (dot == 1) write_line_info();
      g_cyc_pixel_info[line * CYC_PIC_W + dot - 1] = 0;
      const u32 v = p.v;
      p.color[0] = ((v & 0x3F1F) >= 0x3F00) ? (p.palette[cyc_ppu_palette_index(v)] & 0x3F) : (p.palette[0] & 0x3F);
      g_cyc_spr_id_pipe[0] = 0;
      g_cyc_bg_pipe[0] = p.color[0];
    }
    // Counters above zero count down (all slots at once).
    u64 x;
    memcpy(&x, p.spr_x, 8);
    const u64 kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const u64 zero_hi = ~(((x & kLow7) + kLow7) | x | kLow7);
    x -= 0x0101010101010101ull & ~(zero_hi >> 7);
    memcpy(p.spr_x, &x, 8);
  }
  if (line < 240 && dot >= 4 && dot <= 259) cyc_ppu_pixel();
  io_read_strobe();
  decay_tick();
}

// ---------------------------------------------------------------------------
// 5. Full dot
// ---------------------------------------------------------------------------

// CPU-interface step: the latch chains that carry $2007 accesses onto the
// PPU bus, and the read strobe / address latch enable of this dot.
static inline void io_step(bool blank) {
  CycPpu& p = g_cyc_ppu;
  p.blnk_latch = blank;
  p.pal_enable = blank && (p.vbus & 0x3F00) == 0x3F00;
  const bool odd = p.dot & 1;
  if (g_cyc_ppu_io_idle) {
    if (blank) {
      set_rd(0);
      p.ale = 0;
    } else if (!odd) {
      set_rd(1);
      p.ale = 0;
    } else {
      set_rd(0);
      p.ale = 1;
    }
    return;
  }
  p.rl[0] = p.rd_sr;
  p.rl[2] = !p.rl[1];
  p.rl[4] = !p.rl[3];
  if (!p.rl[3] && p.rl[1]) {
    p.pd_rb = 1;
    p.rd_ale = 0;
  } else {
    p.pd_rb = 0;
    p.rd_ale = p.rl[3] && !p.rl[1];
  }
  set_rd(p.pd_rb || (!blank && !odd));
  p.wl[0] = p.wr_sr;
  p.wl[2] = !p.wl[1];
  p.wl[4] = !p.wl[3];
  p.wr_ale = p.wl[3] && !p.wl[1];
  p.tstep_latch = p.db_par;
  if (p.rd_ale || p.wr_ale || (!blank && odd)) {
    p.ale = 1;
    if ((p.rd_ale || p.wr_ale) && !p.rd) {
      p.vbus = p.v;
      p.octal_latch = p.v & 0xFF;
    }
  } else {
    p.ale = 0;
  }
}

static inline void apply_2005(u8 b) {
  CycPpu& p = g_cyc_ppu;
  if (p.addr_latch) {
    p.t = (u16)((p.t & 0x0C1F) | (b & 7) << 12 | (b >> 3) << 5);
  } else {
    p.fine_x = b & 7;
    p.t = (u16)((p.t & 0x7FE0) | b >> 3);
  }
  p.addr_latch ^= 1;
}

// Rendering off after a switch-off copies OAM bytes 0-7 over one row.
static inline void oam_row_copy() {
  CycPpu& p = g_cyc_ppu;
  p.oamc_pending = 0;
  if (!p.oamc_reenabled) {
    u32 i = p.oamc_index;
    if (i == 32) i = 0;
    i &= 31;
    memmove(&p.oam[8 * i], &p.oam[0], 8);
    p.oam2[i] = p.oam2[0];
    if (g_cyc_ppu_spr_capture) {
      g_cyc_spr_flags[2 * i] = 0;
      g_cyc_spr_flags[2 * i + 1] = 0;
      memset(g_cyc_spr_slot_flags, 0, 32);
    }
  }
  p.oamc_reenabled = 0;
}

void cyc_ppu_dot_full() {
  CycPpu& p = g_cyc_ppu;
  const u32 pre = cyc_ppu_pre_line();
  // 1. Delayed $2005 write.
  if (p.w2005_delay && --p.w2005_delay == 0) apply_2005(p.w2005_value);
  // 2. Scroll copies of the old dot.
  const bool ren = cyc_ppu_rendering();
  if (ren && p.render_count && cyc_ppu_render_line()) {
    const u32 old = p.dot;
    if (old == 256) {
      cyc_ppu_increment_y();
    } else if (old == 257) {
      p.v = (u16)((p.v & 0x7BE0) | (p.t & 0x041F));
    } else if (p.scanline == pre && old >= 280 && old <= 304) {
      p.v = (u16)((p.t & 0x7BE0) | (p.v & 0x041F));
    }
  }
  // 3.
  dot_counter_step();
  const u32 line = p.scanline;
  // 4. Odd-frame skip of line 0 dot 0.
  if (!g_cyc_region.pal && line == 0) {
    if (p.dot == 0 && p.odd_frame && ren) {
      p.dot = 1;
      p.skipped_dot = 1;
    } else if (p.dot == 2) {
      p.skipped_dot = 0;
    }
  }
  const u32 dot = p.dot;
  const bool render_line = line < 240 || line == pre;
  const bool refresh = cyc_ppu_pal_refresh_line();
  // 5.
  if (dot == 1 && line < 240) write_line_info();
  // Read before step 6 stores next to these bytes (a wide load right after
  // narrow stores stalls).
  const bool instant = p.instant_bg | p.instant_spr;
  // 6.
  const u8 align = g_cyc_hw.align;
  if (align != 1) {
    p.eval_bg = p.show_bg;
    p.eval_spr = p.show_spr;
  }
  // 7.
  io_step(!ren || (line >= 240 && line < pre));
  // 8.
  p.oam_latch = p.oam_buffer;
  p.copy_v = 0;
  if (p.w2006_delay && --p.w2006_delay == 0) {
    const u32 old_v = p.v;
    p.copy_v = 1;
    p.v = p.t;
    p.vbus = p.t;
    if ((old_v & 0x3FFF) >= 0x3F00 && (p.t & 0x3FFF) < 0x3F00 && line < 240 && dot <= 256 &&
        (old_v & 0x0F) != 0)
      p.palc_v_left = 1;
  }
  // 9.
  oam2_reset_phase1();
  // 10. Sprite side.
  if (render_line) {
    // The copy waits for rendering to come back: a switch-off still on its
    // way through the $2001 delay has not stopped it yet.
    if (instant && p.oamc_pending && !(p.w2001_delay && !(p.w2001_value & 0x18))) oam_row_copy();
    if (!sprite_side_dot(dot, line == pre)) {
      if (p.oamc_disabled || p.oamc_disabled_now) {
        p.oamc_disabled = 0;
        p.oamc_disabled_now = 0;
        p.oamc_pending = 1;
        p.oamc_index = p.oam2_addr;
      }
      p.oam_buffer_in = ren ? p.oam2[p.oam2_addr] : p.oam[p.oam_addr];
      if (dot == 339 && !ren) memset(p.spr_x, 0, sizeof p.spr_x);
    }
  } else if (refresh) {
    if (dot <= 64) cyc_ppu_oam2_clear(false);
    else if (dot <= 256) cyc_ppu_sprite_eval(false);
    else if (dot <= 320) p.oam_addr = 0;
  }
  const bool active = p.eval_bg || p.eval_spr || refresh;
  if ((dot == 63 || dot == 255 || dot == 339) && (render_line || refresh) && active)
    p.oam2_reset = 3;
  // 11.
  if (align == 1) {
    p.eval_bg = p.show_bg;
    p.eval_spr = p.show_spr;
  }
  // 12.
  if (ren) {
    if (p.render_count < 5) p.render_count++;
  } else {
    p.render_count = 0;
    p.vbus = p.v;
  }
  // 13. Delayed $2001 effects.
  const u8 b = p.w2001_value;
  if (p.w2001_delay && --p.w2001_delay == 0) {
    p.show_bg8 = (b >> 1) & 1;
    p.show_spr8 = (b >> 2) & 1;
    p.show_bg = p.instant_bg = (b >> 3) & 1;
    p.show_spr = p.instant_spr = (b >> 4) & 1;
  }
  if (p.w2001_oam_delay && --p.w2001_oam_delay == 0) {
    if (p.w2001_was_rendering && !(b & 0x18) && render_line && !p.oamc_pending) p.oamc_disabled = 1;
  }
  if (p.w2001_emph_delay && --p.w2001_emph_delay == 0) {
    p.emphasis = b >> 5;
    p.greyscale = b & 1;
  }
  // 14.
  shift_pipelines();
  // 15. Background side and pixels.
  const bool eval = p.eval_bg || p.eval_spr || refresh;
  if (render_line || (line == 240 && dot == 0)) {
    if ((dot >= 1 && dot <= 256) || (dot >= 321 && dot <= 336)) {
      if (eval) cyc_ppu_bg_fetch();
    } else if ((dot == 0 || dot >= 337) && eval) {
      if (p.rd) p.octal_latch = p.vbus & 0xFF;
      switch (dot) {
        case 337:
        case 339:
          p.vbus = cyc_ppu_nt_addr(p.v);
          break;
        case 338:
          p.vbus = cyc_ppu_nt_addr(p.v);
          p.fetch_data = cyc_ppu_bus_read();
          p.commit |= 1;
          break;
        case 340:
          p.fetch_data = cyc_ppu_bus_read();
          break;
        default:
          cyc_ppu_pattern_addr();
          p.par_chr &= 0x1FF7;
          if (line != pre) p.vbus = p.par_chr;
          break;
      }
      if (p.ale && !p.rd) p.octal_latch = p.vbus & 0xFF;
    }
    if (dot >= 1 && dot <= 256) {
      if (line < 240) cyc_ppu_pixel_mux();
      if (render_line) cyc_ppu_sprite_shift();
    }
    if (line < 240 && dot >= 4 && dot <= 259) cyc_ppu_pixel();
  }
  // 16.
  io_read_strobe();
  // 17.
  decay_tick();
}

void cyc_ppu_dot_full2() {
  CycPpu& p = g_cyc_ppu;
  const bool ren = cyc_ppu_rendering();
  const u32 dot = p.dot;
  // 1. Background shifters.
  if (ren && cyc_ppu_render_line() && ((dot >= 1 && dot <= 257) || (dot >= 321 && dot <= 336))) {
    shift_bg();
  }
  // 2.-5.
  oam2_reset_phase2();
  if (p.commit) cyc_ppu_commit();
  if (p.eval_bg || p.eval_spr || ren || cyc_ppu_pal_refresh_line()) p.oam_buffer = p.oam_buffer_in;
  vblank_latch_phase2();
  // 6.
  if (g_cyc_ppu_io_idle) {
    p.ale = 0;
    p.wr = 0;
    return;
  }
  io_step2();
}

// ---------------------------------------------------------------------------
// 6. Clock phases in step
// ---------------------------------------------------------------------------

// A phase run in step moves the PPU past what the horizon was measured from.
void cyc_ppu_phase1() {
  g_cyc_ppu_horizon = 0;
  phase1_body();
}

void cyc_ppu_phase2() {
  g_cyc_ppu_horizon = 0;
  phase2_body();
}

// ---------------------------------------------------------------------------
// 7. Register port
// ---------------------------------------------------------------------------

// Master ticks that fall inside the access, run as the bus would run them.
static void run_ticks(u32 n) {
  const bool pal = g_cyc_region.pal;
  for (u32 i = 0; i < n; i++) {
    const u32 t = g_cyc_hw.tick;
    g_cyc_hw.tick = (u8)(t + 1);
    if (pal) cyc_bus_tick_pal(t);
    else cyc_bus_tick_ntsc(t);
  }
}

static inline u32 access_ticks() { return g_cyc_region.pal ? 9 : 7; }

// Whether the last clock phase the current CPU cycle ran (its ticks so far)
// is a phase 1, so a read now falls between a dot's two phases.
static bool between_phases() {
  const u32 pal = g_cyc_region.pal;
  for (u32 t = g_cyc_hw.tick; t-- > 0;) {
    const u32 r = pal ? (t + g_cyc_region.phase) % 5 : (t + g_cyc_hw.align) & 3;
    if (r == 0) return true;
    if (r == 2) return false;
  }
  return false;
}

// The status byte a read gives, from the latched flags and the open bus.
// Both flags reach the port at phase 1: the overflow flag through
// overflow_late, the sprite 0 hit as s0hit itself between the phases (the
// phase 2 that follows copies it to s0hit_late).
static inline u8 status_byte(u8 b7) {
  const CycPpu& p = g_cyc_ppu;
  const u8 hit = p.s0hit_late == p.s0hit ? p.s0hit : between_phases() ? p.s0hit : p.s0hit_late;
  return (u8)(b7 | hit << 6 | p.overflow_late << 5 | (p.io_bus & 0x1F));
}

// Whether a $2002 read outside vertical blank may leave the owed phases
// owed: its flags stand through them and no open-bus bit decays before the
// read, so the read gives the same value now, and what it changes (the
// write toggle, the three refreshed bits and their deadlines, counted from
// the decay clock as the read would find it, stored in *clock) nothing in
// those phases looks at. Needs the access's own ticks owed; changes nothing.
static bool read_2002_ahead(u64* clock) {
  CycPpu& p = g_cyc_ppu;
  const u32 n = g_cyc_ppu_owed;
  if (n == 0 || g_cyc_ppu_no_lazy) return false;
  // A $2005 write still landing flips the toggle the read clears.
  if (p.w2005_delay | p.w2006_delay) return false;
  // A watch that reads the clock sees the access's ticks numbered from its
  // cycle's start: they are caught up on their own, as before.
  if (g_cyc_cart.watches_ppu_bus && !cyc_board_ppu_watch_timeless()) return false;
  // The decay clock runs one step a dot (phase 1) while a bit is set.
  const u32 dots = g_cyc_ppu_owed_p2 ? n / 2 : (n + 1) / 2;
  *clock = p.io_decay_clock + (p.io_bus ? dots : 0);
  if (p.io_bus && p.io_decay_next <= *clock) return false;
  return (status_byte(0) != 0) == (p.io_bus != 0) && cyc_ppu_status_flags_still(n);
}

static u8 read_reg(u16 address) {
  CycPpu& p = g_cyc_ppu;
  u8 r;
  switch (address & 7) {
    case 2: {
      // With vertical blank clear and not on its way, the read's clear of it
      // changes nothing: the access's ticks are owed and caught up at once
      // with the phases owed before it, on the steady paths where they
      // allow. (Owed phases end before vertical blank begins or ends, so
      // the three flags already stand as they will at the access.)
      u8 b7 = 0;
      u64 clock = 0;
      bool ahead = false;
      if (!(p.vblank | p.vset | p.vblank_pending) && cyc_bus_access_ticks_owed(access_ticks())) {
        ahead = read_2002_ahead(&clock);
        if (!ahead) cyc_bus_ppu_sync_keep();
      } else {
        if (g_cyc_ppu_owed) cyc_ppu_sync();
        p.read2002 = 1;
        b7 = p.vblank ? 0x80 : 0;
        run_ticks(access_ticks());
      }
      p.addr_latch = 0;
      r = status_byte(b7);
      p.io_bus = r;
      if (ahead) io_refresh_at(0xE0, clock);
      else io_refresh_at(0xE0, p.io_decay_clock);
      return r;
    }
    case 4:
      run_ticks(access_ticks());
      r = ((cyc_ppu_rendering() && p.scanline < 240) || cyc_ppu_pal_refresh_line()) ? p.oam_latch
                                                                                     : p.oam[p.oam_addr];
      p.io_bus = r;
      io_refresh_at(0xFF, p.io_decay_clock);
      return r;
    case 7:
      if ((p.vbus & 0x3FFF) < 0x3F00) {
        r = p.read_buffer;
      } else {
        const u8 c = p.palette[cyc_ppu_palette_index(p.v)] & (p.greyscale ? 0x30 : 0x3F);
        r = (u8)((p.io_bus & 0xC0) | c);
      }
      p.io_bus = r;
      io_refresh_at(0xFF, p.io_decay_clock);
      run_ticks(access_ticks());
      p.rd_sr = 1;
      g_cyc_ppu_io_idle = 0;
      if (g_cyc_cart.mapper == 185 && g_cyc_cart.chr_enable_count < 255) g_cyc_cart.chr_enable_count++;
      return r;
    default:
      return p.io_bus;
  }
}

// A $2007 write whose catch-up may take the owed phases and the access's own
// ticks at once: the horizon kept, and no open-bus decay due before the
// ticks end, so the latch the write sets and its refresh can be put where
// the ticks began afterwards (nothing a dot does but the decay looks at the
// latch, and the write's byte only once the strobe rises after the ticks).
bool cyc_ppu_vram_write_merges(u16 address) {
  const CycPpu& p = g_cyc_ppu;
  if ((address & 0xE007) != 0x2007 || !cyc_bus_ppu_keep_ok()) return false;
  const u32 dots = (g_cyc_ppu_owed + 4) / 2 + 1;
  return p.io_bus == 0 || p.io_decay_next > p.io_decay_clock + dots;
}

static bool vram_write_merged(u8 value) {
  CycPpu& p = g_cyc_ppu;
  const u8 bus0 = p.io_bus;
  const u32 from = g_cyc_hw.tick, a = g_cyc_hw.align & 3;
  if (!cyc_bus_access_ticks_owed(access_ticks())) return false;
  cyc_bus_ppu_sync_keep();
  // The decay clock steps at each phase 1 while a bit is set: the latch held
  // bus0 through the ticks instead of the byte written.
  u32 d = 0;
  for (u32 t = from; t < from + access_ticks(); t++) d += ((t + a) & 3) == 0;
  const u64 c = p.io_decay_clock - (bus0 ? d : 0);
  p.io_bus = value;
  io_refresh_at(0xFF, c);
  p.io_decay_clock = c + (value ? d : 0);
  p.write_data = value;
  p.wr_sr = 1;
  g_cyc_ppu_io_idle = 0;
  return true;
}

static void write_reg(u16 address, u8 value) {
  CycPpu& p = g_cyc_ppu;
  if (cyc_ppu_vram_write_merges(address)) {
    if (vram_write_merged(value)) return;
    cyc_ppu_sync();  // the owed phases, as the access's catch-up would have
  }
  p.io_bus = value;
  io_refresh_at(0xFF, p.io_decay_clock);
  const u8 old = g_cyc_hw.data_bus;
  const u8 a = g_cyc_hw.align & 3;
  const bool pal = g_cyc_region.pal;
  const u32 pre = cyc_ppu_pre_line();
  switch (address & 7) {
    case 0:
      // The nametable bits follow the old bus byte for two ticks.
      p.t = (u16)((p.t & 0x73FF) | (old & 3) << 10);
      run_ticks(2);
      p.nmi_enable = value >> 7;
      p.inc32 = (value >> 2) & 1;
      p.sprite16 = (value >> 5) & 1;
      p.sprite_table = (value >> 3) & 1;
      p.bg_table = (value >> 4) & 1;
      p.t = (u16)((p.t & 0x73FF) | (value & 3) << 10);
      break;
    case 1: {
      static const u8 kDelay[4] = {2, 2, 3, 2};
      static const u8 kOamDelay[4] = {2, 3, 3, 2};
      const bool ren = cyc_ppu_rendering();
      const bool line_ok = p.scanline < 241 || p.scanline == pre;
      p.w2001_delay = pal ? 2 : kDelay[a];
      p.w2001_oam_delay = pal ? 2 : kOamDelay[a];
      p.w2001_was_rendering = ren;
      p.instant_bg = p.show_bg;
      p.instant_spr = p.show_spr;
      if (ren && !(value & 0x18) && line_ok) {
        p.oamc_disabled_now = 1;
        if ((p.dot & 7) < 2 && p.dot <= 250 && (p.v & 0x3FFF) >= 0x3C00) p.palc_disabled = 1;
      }
      if (!ren && (value & 0x18) && line_ok && p.oamc_pending) p.oamc_reenabled = 1;
      u8 e2;
      if (a == 0 || a == 3) {
        p.greyscale = old & 1;
        e2 = old >> 7;
      } else {
        e2 = (p.emphasis >> 2) & 1;
      }
      p.emphasis = (u8)(((value >> 5) & 3) | e2 << 2);
      p.w2001_emph_delay = 2;
      p.w2001_value = value;
      break;
    }
    case 2:
      break;
    case 3:
      p.oam_addr = value;
      break;
    case 4:
      if (cyc_ppu_pal_refresh_line() ||
          (cyc_ppu_rendering() && (p.scanline < 240 || p.scanline >= pre))) {
        p.oam_addr = (u8)((p.oam_addr + 4) & 0xFC);
      } else {
        const u8 at = p.oam_addr;
        p.oam[at] = (at & 3) == 2 ? (value & 0xE3) : value;
        if (g_cyc_ppu_spr_capture) {
          const u32 s = at >> 2;
          g_cyc_spr_flags[s] = 0;
          if ((at & 3) == 3 && g_cyc_oam_write_hook) {
            const int flag = g_cyc_oam_write_hook(s, &p.oam[s * 4], g_cyc_oam_write_user);
            if (flag >= 0 && flag < 64) g_cyc_spr_flags[s] = (u8)flag;
          }
        }
        p.oam_addr = (u8)(at + 1);
      }
      break;
    case 5:
      p.w2005_delay = (pal || a != 2) ? 1 : 2;
      p.w2005_value = value;
      // Until the delay ends the register sees the previous bus byte.
      if (!p.addr_latch) {
        p.fine_x = old & 7;
        p.t = (u16)((p.t & 0x7FE0) | old >> 3);
      } else {
        p.t = (u16)((p.t & 0x0C1F) | (old & 7) << 12 | (old & 0xF8) << 2);
      }
      break;
    case 6:
      if (!p.addr_latch) {
        p.t = (u16)((p.t & 0x00FF) | (value & 0x3F) << 8);
        p.addr_latch = 1;
      } else {
        p.t = (u16)((p.t & 0x7F00) | value);
        p.w2006_value = p.t;
        p.w2006_old_v = p.v;
        p.w2006_delay = (pal || a != 2) ? 4 : 5;
        p.addr_latch = 0;
      }
      break;
    default:
      p.write_data = value;
      // The access's ticks come before the write strobe: owed and caught up
      // at once where the horizon may be kept, else run in step.
      if (cyc_bus_ppu_keep_ok() && cyc_bus_access_ticks_owed(access_ticks())) cyc_bus_ppu_sync_keep();
      else run_ticks(access_ticks());
      p.wr_sr = 1;
      g_cyc_ppu_io_idle = 0;
      break;
  }
}

// An access can change what the fast dot relies on (a delayed $2001 write,
// the latch chain, the palette), so the path is chosen afresh after it, and
// before the ticks it runs itself.
u8 cyc_ppu_read_reg(u16 address) {
  g_cyc_ppu_path = 0;
  const u8 r = read_reg(address);
  g_cyc_ppu_path = 0;
  return r;
}

void cyc_ppu_write_reg(u16 address, u8 value) {
  g_cyc_ppu_path = 0;
  write_reg(address, value);
  g_cyc_ppu_path = 0;
}

// ---------------------------------------------------------------------------
// 8. Power-on
// ---------------------------------------------------------------------------

void cyc_ppu_power_on() {
  static const u8 kPalette[32] = {0x00, 0x00, 0x28, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x01,
                                  0x20, 0x00, 0x08, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02,
                                  0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00};
  CycPpu& p = g_cyc_ppu;
  memset(&p, 0, offsetof(CycPpu, palette));
  p.odd_frame = 1;
  p.io_decay_next = ~(u64)0;
  memset(p.oam2, 0xFF, sizeof p.oam2);
  memset(p.ciram, 0, sizeof p.ciram);
  for (u32 i = 0; i < 2048; i++) p.ciram[i] = (((i >> 1) & 1) == ((i >> 4) & 1)) ? 0xF0 : 0x0F;
  memcpy(p.palette, kPalette, sizeof kPalette);
  memset(g_cyc_picture, 0, sizeof g_cyc_picture);
  memset(g_cyc_line_info, 0, sizeof g_cyc_line_info);
  memset(g_cyc_pixel_info, 0, sizeof g_cyc_pixel_info);
  g_cyc_ppu_path = 0;
  g_cyc_ppu_io_idle = 0;
  g_cyc_ppu_owed = 0;
  g_cyc_ppu_horizon = 0;
}

void cyc_ppu_capture_clear() {
  memset(g_cyc_spr_flags, 0, sizeof g_cyc_spr_flags);
  memset(g_cyc_spr_slot_flags, 0, sizeof g_cyc_spr_slot_flags);
  memset(g_cyc_spr_id_pipe, 0, sizeof g_cyc_spr_id_pipe);
  memset(g_cyc_bg_pipe, 0, sizeof g_cyc_bg_pipe);
  memset(g_cyc_spr_id_map, 0, sizeof g_cyc_spr_id_map);
  memset(g_cyc_bg_picture, 0, sizeof g_cyc_bg_picture);
  g_cyc_bg_picture_done = 0;
}

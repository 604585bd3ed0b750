// The PPU's deferred catch-up: the steady runs that take whole stretches of
// dots at once, the boards' replays, the horizons.
//
// Sections:
//   1. When the PPU may run deferred
//   2. Idle and refresh runs
//   3. Steady render dots and sprite evaluation
//   4. Fetch windows and steady reads
//   5. MMC5's replays
//   6. Tile runs
//   7. Sprite slots, line ends and the steady run
//   8. Watched boards: A12 runs
//   9. MMC5's catch-up
//   10. The catch-up
//   11. Horizons
//   12. $2002 read-ahead
#include "core/cyc_ppu_dot.h"

#include <cassert>
#include <cstring>

#include "core/cart/cyc_board_mmc5.h"
#include "core/cart/cyc_cart.h"
#include "core/cyc_bus.h"
#include "core/cyc_event.h"
#include "core/cyc_run.h"

// ---------------------------------------------------------------------------
// 1. When the PPU may run deferred
// ---------------------------------------------------------------------------

bool cyc_ppu_lazy_allowed() {
  if (g_cyc_ppu_no_lazy || g_cyc_trace_on || g_cyc_zapper.attached) return false;
  const CycCart& c = g_cyc_cart;
  switch (c.mapper) {
    // MMC5 sees every read: the catch-up makes its per-cycle idle checks
    // where each cycle began, and the horizon stops before a line start
    // that may change its /IRQ.
    case 5:
      return true;
    // Nametables from CHR: the deferred fetches read the board's page whole.
    case 19: case 24: case 26: case 68:
      return cyc_board_nametable_windows_ok();
    // Oeka Kids: its latch switches the CHR the PPU itself fetches on each
    // nametable fetch; nothing of it reaches the CPU but through the PPU.
    case 96:
      return true;
    // Any other board whose PPU side has no watch: what the PPU reads
    // changes only on a CPU write to the board (each catches the PPU up
    // first; MMC2/MMC4's latches only change what the PPU itself fetches,
    // cyc_board_mmc2_steady_dots), and a per-cycle step of its own
    // (counters, sound, the disk drive) looks only at the CPU side, so the
    // bus runs it in step while the PPU is owed; 185 and 93, which answer
    // pattern reads themselves with CHR disabled, do so through the plain
    // reads and windows. Of the watching boards,
    // those that tell how long their watch may run late
    // (cyc_board_ppu_quiet_phases): a timeless watch (MMC1, BA-JUMP2), and
    // an A12 counter (MMC3 and its forms, TC0690, RAMBO-1), which the
    // catch-up hands each dot's CPU cycle and tick.
    default:
      return !c.watches_ppu_bus || cyc_board_ppu_watch_timeless() || cyc_board_ppu_watch_a12();
  }
}

// A catch-up knows that nothing outside the PPU looks in until it ends, so
// whole runs of dots in a settled state take shortcuts: the steady runs
// below give the PPU record, the picture and the capture pipes exactly what
// dot-by-dot running gives, only cheaper. A run stays inside dots 2..339 of
// one line, where the dot counter has no line events.

// Settled: rendering on, every register effect landed, the CPU-interface
// chain at rest, no OAM/palette corruption pending. The steady runs make the
// captures too (capture_steady_dots).
static inline bool steady_ok() {
  const CycPpu& p = g_cyc_ppu;
  if (!g_cyc_ppu_io_idle) return false;
  const u32 busy = p.w2005_delay | p.w2006_delay | p.w2001_delay | p.w2001_oam_delay |
                   p.w2001_emph_delay | p.oamc_pending | p.oamc_disabled | p.oamc_disabled_now |
                   p.oamc_reenabled | p.palc_disabled | p.palc_v_left | p.copy_v | p.skipped_dot |
                   p.read2002 | p.vblank_pending | p.vset | p.wr | p.pd_rb;
  return busy == 0 && (p.show_bg | p.show_spr) && p.render_count == 5 && p.eval_bg == p.show_bg &&
         p.eval_spr == p.show_spr && p.instant_bg == p.show_bg && p.instant_spr == p.show_spr;
}

// Bit s of line[y]: sprite s's Y byte puts it in range of line y
// (Y <= y < Y + h), for the OAM and the sprite height h it was built from
// (h = 0: not built). A frame's OAM DMA rebuilds it at most once. Lines
// past 255 are PAL's OAM refresh lines, which compare the whole line
// number: none is in range past 270.
constexpr u32 kInRangeLines = 256 + 16;
static struct {
  u64 line[kInRangeLines];
  u8 oam[256];
  u32 h;
  u8 checked;  // checked against OAM since the catch-up began or a dot of it ran in full
} s_in_range;

// A dot of a catch-up that no steady run takes (without `whole` its phase 1
// alone): it may write OAM, so the in-range masks are checked afresh.
static inline __attribute__((always_inline)) void catch_up_dot(bool whole = true) {
  s_in_range.checked = 0;
  phase1_body();
  if (whole) phase2_body();
}

// ---------------------------------------------------------------------------
// 2. Idle and refresh runs
// ---------------------------------------------------------------------------

// k open-bus decay ticks.
static inline void decay_run(u32 k) {
  CycPpu& p = g_cyc_ppu;
  while (k && p.io_bus) {
    const u64 left = p.io_decay_next - p.io_decay_clock;
    if (left > k) {
      p.io_decay_clock += k;
      return;
    }
    p.io_decay_clock += left;
    k -= (u32)left;
    for (u32 b = 0; b < 8; b++)
      if (p.io_decay_deadline[b] == p.io_decay_clock) p.io_bus &= (u8)~(1u << b);
    cyc_ppu_io_next_decay();
  }
}

// The first phase of a dot off the render lines with the latch chain at
// rest: the bus idles, the vertical-blank latch stands.
static inline void blank_dot_latches() {
  CycPpu& p = g_cyc_ppu;
  p.vset_latch1 = 1;
  p.overflow_late = p.overflow;
  p.blnk_latch = 1;
  p.pal_enable = (p.vbus & 0x3F00) == 0x3F00;
  p.rd = 0;
  p.ale = 0;
}

// Idle line (240 up to the pre-render line) with rendering on: only latches
// move. Needs the short-lived countdowns at rest.
static void idle_run(u32 k) {
  CycPpu& p = g_cyc_ppu;
  p.dot = (u16)(p.dot + k);
  blank_dot_latches();
  p.oam_latch = k >= 2 ? p.oam_buffer_in : p.oam_buffer;
  p.oam_buffer = p.oam_buffer_in;
  for (u32 i = 0; i < k && i < 3; i++) shift_pipelines();
  decay_run(k);
  p.vset_latch2 = 0;
  p.s0hit_late = p.s0hit;
  p.wr = 0;
}

static void steady_clear_span(u32 d, u32 e, bool pre);
static void steady_eval_span(u32 d, u32 e, bool pre);

// The sprite side of one dot of a PAL OAM refresh line (both phases), as
// the full dot runs it.
static inline void refresh_sprite_dot(u32 dot) {
  CycPpu& p = g_cyc_ppu;
  p.dot = (u16)dot;
  p.overflow_late = p.overflow;
  p.oam_latch = p.oam_buffer;
  if (p.oam2_reset) p.oam2_reset--;
  if (dot <= 64) cyc_ppu_oam2_clear(false);
  else if (dot <= 256) cyc_ppu_sprite_eval(false);
  else if (dot <= 320) p.oam_addr = 0;
  if (dot == 63 || dot == 255 || dot == 339) p.oam2_reset = 3;
  oam2_reset_phase2();
  p.oam_buffer = p.oam_buffer_in;
}

// The sprite side of dots d..e (e <= 339) of a refresh line: the
// secondary-OAM clear and the evaluation through the steady spans where the
// reset is at rest and they cover whole pairs (the evaluation compares the
// whole line number), the dots past 256 at once (only the OAM address and
// latches move, and dot 339 starts the reset), the rest one by one.
static void refresh_sprite_dots(u32 d, u32 e) {
  CycPpu& p = g_cyc_ppu;
  while (d <= e) {
    if (p.oam2_reset | p.eval_odd_corrupt) {
      refresh_sprite_dot(d++);
    } else if (d <= 64) {
      if (e < 64) {
        while (d <= e) refresh_sprite_dot(d++);
      } else {
        steady_clear_span(d, 64, false);
        d = 65;
      }
    } else if (d <= 256) {
      const u32 to = (e < 256 ? e : 256) & ~1u;
      if ((d & 1) && to > d) {
        steady_eval_span(d, to, false);
        d = to + 1;
      } else {
        refresh_sprite_dot(d++);
      }
    } else {
      if (d <= 320) p.oam_addr = 0;
      p.overflow_late = p.overflow;
      p.oam_latch = e > d ? p.oam_buffer_in : p.oam_buffer;
      p.oam_buffer = p.oam_buffer_in;
      if (e == 339) p.oam2_reset = 2;
      d = e + 1;
    }
  }
  p.dot = (u16)e;
}

// k dots of a PAL OAM refresh line (265..310), settled (rendering on and
// steady_ok, or off with the fast dot's conditions but for the line): the
// bus rests as on an idle line (with rendering off it follows v) while the
// sprite side clears and evaluates. Same result as the dots one by one.
static void refresh_run(u32 k) {
  CycPpu& p = g_cyc_ppu;
  const bool ren = cyc_ppu_rendering();
  const u32 d = p.dot + 1u, e = p.dot + k;
  assert(k && e <= 339);
  // The bus side: with rendering off the first dot's latches still see the
  // bus before it follows v.
  blank_dot_latches();
  if (!ren) {
    if (k >= 2) p.pal_enable = (p.v & 0x3F00) == 0x3F00;
    p.render_count = 0;
    p.vbus = p.v;
  }
  p.copy_v = 0;
  for (u32 i = 0; i < k && i < 3; i++) shift_pipelines();
  decay_run(k);
  refresh_sprite_dots(d, e);
  p.vset_latch2 = 0;
  p.s0hit_late = p.s0hit;
  p.wr = 0;
  g_cyc_ppu_path = ren ? 2 : 0;
}

// ---------------------------------------------------------------------------
// 3. Steady render dots and sprite evaluation
// ---------------------------------------------------------------------------

// One dot (both phases) of a render line in the settled state; with
// eval_done the dot's sprite evaluation already ran (steady_eval_span).
static inline __attribute__((always_inline)) void steady_render_dot(bool visible, bool is_pre,
                                                                   bool eval_done = false) {
  CycPpu& p = g_cyc_ppu;
  const u32 old = p.dot;
  if (old == 256) {
    cyc_ppu_increment_y();
  } else if (old == 257) {
    p.v = (u16)((p.v & 0x7BE0) | (p.t & 0x041F));
  } else if (is_pre && old >= 280 && old <= 304) {
    p.v = (u16)((p.t & 0x7BE0) | (p.v & 0x041F));
  }
  const u32 dot = ++p.dot;
  p.vset_latch1 = 1;
  p.blnk_latch = 0;
  p.pal_enable = 0;
  p.rd = !(dot & 1);
  p.ale = dot & 1;
  // The read strobe ends on the odd dots (MMC5 counts one read a strobe).
  if ((dot & 1) && g_cyc_cart.mapper == 5) g_cyc_cart.mmc5_fetch_seen = 0;
  if (!eval_done) {
    p.overflow_late = p.overflow;
    p.oam_latch = p.oam_buffer;
    if (p.oam2_reset) p.oam2_reset--;
    if (!sprite_side_dot(dot, is_pre)) p.oam_buffer_in = p.oam2[p.oam2_addr];
    if (dot == 63 || dot == 255 || dot == 339) p.oam2_reset = 3;
  }
  shift_pipelines();
  if (dot <= 256 || (dot >= 321 && dot <= 336)) {
    cyc_ppu_bg_fetch();
  } else if (dot >= 337) {
    // Dots 337-339 of the run: the two nametable fetches that end a line.
    p.vbus = cyc_ppu_nt_addr(p.v);
    if (dot == 338) {
      p.fetch_data = cyc_ppu_bus_read();
      p.commit |= 1;
    } else {
      p.octal_latch = p.vbus & 0xFF;  // ale with rd low on the odd dots
    }
  }
  if (dot <= 256) {
    if (visible) cyc_ppu_pixel_mux();
    cyc_ppu_sprite_shift();
  }
  if (visible && dot >= 4 && dot <= 259) cyc_ppu_pixel();
  decay_tick();
  // Phase 2.
  if (dot <= 257 || (dot >= 321 && dot <= 336)) {
    shift_bg();
  }
  if (!eval_done) {
    oam2_reset_phase2();
    p.oam_buffer = p.oam_buffer_in;
  }
  if (p.commit) cyc_ppu_commit();
  p.vset_latch2 = 0;
  s0hit_latch_phase2();
  p.ale = 0;
}


// The even-dot half of an evaluation dot pair (65..256) in the steady state:
// no corruption armed, so the odd-dot corruption flag stays clear. Reads the
// odd dot's byte from oam_buffer.
static inline void steady_eval_even(u32 dot, bool pre) {
  CycPpu& p = g_cyc_ppu;
  const bool w = !pre;
  const u8 s = p.oam_addr;
  if (p.eval_wrapped) {
    if (w) p.oam_addr = (u8)((s + 4) & 0xFC);
    p.oam_buffer_in = p.oam2[p.oam2_addr];
    return;
  }
  if (!p.oam2_full && !pre) {
    p.oam2[p.oam2_addr] = p.oam_buffer;
    if (g_cyc_ppu_spr_capture) g_cyc_spr_slot_flags[p.oam2_addr] = g_cyc_spr_flags[s >> 2];
  }
  const u8 read_at = p.oam2_addr;
  cyc_ppu_eval_compare(s, w, pre, dot, false, cyc_ppu_eval_y());
  if (p.oam_addr < s && p.oam_addr < 4) p.eval_wrapped = 1;
  p.oam_buffer_in = p.oam2[read_at];
}

// One evaluation dot (65..256) in the steady state.
static inline void steady_eval(u32 dot, bool pre) {
  CycPpu& p = g_cyc_ppu;
  if (dot == 65) {
    p.eval_nine = 0;
    p.eval_wrapped = 0;
  }
  if (dot & 1) {
    p.oam_buffer_in = p.oam[p.oam_addr];
    return;
  }
  steady_eval_even(dot, pre);
}


static __attribute__((noinline)) void build_in_range(u32 h) {
  const CycPpu& p = g_cyc_ppu;
  memcpy(s_in_range.oam, p.oam, 256);
  s_in_range.h = h;
  memset(s_in_range.line, 0, sizeof s_in_range.line);
  for (u32 s = 0; s < 64; s++) {
    const u32 y0 = p.oam[4 * s];
    for (u32 y = y0; y < y0 + h; y++) s_in_range.line[y] |= 1ull << s;
  }
}

static inline const u64* in_range_lines(u32 h) {
  if (!s_in_range.checked || s_in_range.h != h) {
    s_in_range.checked = 1;
    if (s_in_range.h != h || memcmp(s_in_range.oam, g_cyc_ppu.oam, 256) != 0) build_in_range(h);
  }
  return s_in_range.line;
}

// Evaluation dots d..e (d odd, e even, 65 <= d < e <= 256) in the steady
// state with the secondary-OAM reset at rest, the OAM latches included (and
// with e = 256 the reset that dot 255 starts): the same result as the dots
// one by one. A pair of dots reads a byte of OAM
// (odd) and steps (even); a run of sprites out of range only leaves the
// traces of its last one, and after the OAM address wrapped a pair only
// steps the address, so both take a short path.
static void steady_eval_span(u32 d, u32 e, bool pre) {
  CycPpu& p = g_cyc_ppu;
  if (d == 65) {
    p.eval_nine = 0;
    p.eval_wrapped = 0;
  }
  const u32 y = cyc_ppu_eval_y();
  const u32 h = p.sprite16 ? 16 : 8;
  u8 odd = p.oam_latch;  // the last odd dot's byte
  u8 ovl = p.overflow_late;  // overflow as the last even dot began
  u32 de = d + 1;
  while (de <= e) {
    if (!pre) {
      if (p.eval_wrapped) {
        const u32 n = (e - de) / 2 + 1;
        const u32 base = p.oam_addr & 0xFC;
        odd = p.oam[n == 1 ? p.oam_addr : (base + 4 * (n - 1)) & 0xFF];
        p.oam_addr = (u8)(base + 4 * n);
        p.oam_buffer_in = p.oam2[p.oam2_addr];
        ovl = p.overflow;
        break;
      }
      if (!p.eval_tick && (p.eval_nine || !p.oam2_full)) {
        // Sprites out of range (all of them after a ninth was found): each
        // pair copies its Y to the same secondary-OAM byte and steps to the
        // next sprite, up to the wrap past the last.
        const u32 a = p.oam_addr, base = a & 0xFC;
        const u32 pairs = (e - de) / 2 + 1, to_wrap = (256 - base) >> 2;
        const u32 m = pairs < to_wrap ? pairs : to_wrap;
        u32 i = 0;
        if (p.eval_nine) {
          i = m;
        } else if ((u16)(y - p.oam[a]) >= h) {
          // Up to the next sprite in range, from the line's mask.
          const u32 next = (base >> 2) + 1;
          const u64 rest = next < 64 && y < kInRangeLines ? in_range_lines(h)[y] >> next : 0;
          i = rest ? 1 + (u32)__builtin_ctzll(rest) : m;
          if (i > m) i = m;
        }
        if (i) {
          const u8 b = p.oam[i == 1 ? a : base + 4 * (i - 1)];
          if (de <= 66 && 66 < de + 2 * i) p.next_has_s0 = 0;
          de += 2 * i;
          if (base + 4 * i >= 256) p.eval_wrapped = 1;
          p.oam_addr = (u8)(base + 4 * i);
          if (!p.oam2_full) {
            p.oam2[p.oam2_addr] = b;
            if (g_cyc_ppu_spr_capture) g_cyc_spr_slot_flags[p.oam2_addr] = g_cyc_spr_flags[(base >> 2) + i - 1];
          }
          p.sprite_row = (i16)(u16)(y - b);
          p.oam_buffer_in = p.oam2[p.oam2_addr];
          odd = b;
          ovl = p.overflow;
          continue;
        }
      }
    }
    odd = p.oam[p.oam_addr];
    p.oam_buffer = odd;
    ovl = p.overflow;
    steady_eval_even(de, pre);
    de += 2;
  }
  p.overflow_late = ovl;
  p.oam_latch = odd;
  p.oam_buffer = p.oam_buffer_in;
  if (e == 256) {
    p.oam2_addr = 0;
    p.oam2_full = 0;
  }
}

// Secondary-OAM clear dots d..e (2 <= d <= e <= 64, e even) in the steady
// state with the secondary-OAM reset at rest, the OAM latches included (and
// with e = 64 the reset that dot 63 starts): an odd dot reads (0xFF off the
// pre-render line), the even dot writes what it read and steps.
static void steady_clear_span(u32 d, u32 e, bool pre) {
  CycPpu& p = g_cyc_ppu;
  u32 a = p.oam2_addr;
  bool full = p.oam2_full;
  u8 last = p.oam_buffer;
  auto step = [&]() {
    if (!full && ++a > 31) {
      a = 0;
      full = 1;
    }
  };
  const bool tag = g_cyc_ppu_spr_capture && !pre;
  u32 dot = d;
  if (!(dot & 1)) {  // the even half of a pair the run starts inside
    if (!pre) p.oam2[a] = last;
    if (tag) g_cyc_spr_slot_flags[a] = 0;
    step();
    dot++;
  }
  u32 n = (e + 1 - dot) / 2;  // whole pairs
  if (n && !pre) {
    last = 0xFF;
    if (!full) {
      const u32 k = n < 32 - a ? n : 32 - a;
      memset(p.oam2 + a, 0xFF, k);
      if (tag) memset(g_cyc_spr_slot_flags + a, 0, k);
      n -= k;
      a += k;
      if (a == 32) {
        a = 0;
        full = 1;
      }
    }
    if (n) {  // full: the address stays
      p.oam2[a] = 0xFF;
      if (tag) g_cyc_spr_slot_flags[a] = 0;
    }
  }
  for (; n && pre; n--) {
    last = p.oam2[a];
    step();
  }
  p.oam_latch = p.oam_buffer = p.oam_buffer_in = last;
  p.overflow_late = p.overflow;
  p.oam2_addr = e == 64 ? 0 : (u8)a;
  p.oam2_full = e == 64 ? 0 : full;
}

// ---------------------------------------------------------------------------
// 4. Fetch windows and steady reads
// ---------------------------------------------------------------------------

// What the fetch windows are made of; a catch-up keeps them while it is the
// same.
struct FetchKey {
  u32 slots[8];
  const u8* chr;
  u32 chr_banks, chr_ram_offset, chr_ram_size, chr_size;
  const u8* nt[4];  // the nametable pages (CIRAM or a board's CHR page)
  u8 ciram_mask, chr_is_ram;
  u8 answered;      // the board answers pattern reads itself
};

// Where the steady fetches read: the four nametable pages and the eight
// pattern windows, fixed while a catch-up runs (a board write catches the
// PPU up first). Built at the first steady render-line run that needs them,
// and kept across catch-ups while their key holds.
static struct {
  const u8* win[12];
  const u8* spr[8];  // the sprites' pattern windows (MMC5 maps them apart)
  FetchKey key;
  u8 built;
  u8 checked;  // the key was checked in this catch-up
} s_fetch;

static inline void fetch_key(FetchKey* k) {
  const CycCart& c = g_cyc_cart;
  memset(k, 0, sizeof *k);
  memcpy(k->slots, c.chr_slots, sizeof k->slots);
  k->chr = c.chr;
  k->chr_banks = c.chr_banks;
  k->chr_ram_offset = c.chr_ram_offset;
  k->chr_ram_size = c.chr_ram_size;
  k->chr_size = c.chr_size;
  for (u32 q = 0; q < 4; q++) k->nt[q] = cyc_ppu_plain_window(0x2000 | q << 10);
  k->ciram_mask = c.chr_ciram_mask;
  k->chr_is_ram = c.chr_is_ram;
  k->answered = (u8)cyc_ppu_chr_answer_key();
}

// The key of the windows in s_fetch when MMC5 built them (built: they are
// its, and current for that key).
static struct {
  CycMmc5WindowKey key;
  u8 built;
} s_mmc5_fetch;

static __attribute__((noinline)) void build_fetch_windows() {
  s_mmc5_fetch.built = 0;
  for (u32 i = 0; i < 8; i++) s_fetch.win[i] = cyc_ppu_plain_window(i << 10);
  for (u32 q = 0; q < 4; q++) s_fetch.win[8 + q] = cyc_ppu_plain_window(0x2000 | q << 10);
  memcpy(s_fetch.spr, s_fetch.win, sizeof s_fetch.spr);
  fetch_key(&s_fetch.key);
  s_fetch.built = 1;
}

// Once a catch-up, at the first steady run that reads through them: the
// windows stay built while the mapping they came from is unchanged.
static inline void prepare_fetch_windows() {
  if (!s_fetch.checked) {
    s_fetch.checked = 1;
    if (s_fetch.built) {
      FetchKey k;
      fetch_key(&k);
      if (memcmp(&k, &s_fetch.key, sizeof k) != 0) s_fetch.built = 0;
    }
  }
  if (!s_fetch.built) build_fetch_windows();
}

// MMC5's windows for a steady run from the current dot, false where it may
// not run: rebuilt when their key changed. The other boards' windows stay
// unbuilt meanwhile (they share the arrays).
static __attribute__((noinline)) bool mmc5_windows() {
  s_fetch.built = 0;
  if (!cyc_board_mmc5_steady_ok(g_cyc_ppu.dot)) return false;
  CycMmc5WindowKey k;
  cyc_board_mmc5_window_key(&k);
  if (s_mmc5_fetch.built && memcmp(&k, &s_mmc5_fetch.key, sizeof k) == 0) return true;
  s_mmc5_fetch.built = 0;
  if (!cyc_board_mmc5_windows(s_fetch.win, s_fetch.spr, s_fetch.win + 8)) return false;
  s_mmc5_fetch.key = k;
  s_mmc5_fetch.built = 1;
  return true;
}

// Reads of a nametable address ($2000-$2FFF) and of a pattern address
// ($0000-$1FFF); the windows are built (steady_run sees to it).
static inline __attribute__((always_inline)) u8 steady_read_nt(u32 a) {
  const u8* base = s_fetch.win[8 + ((a >> 10) & 3)];
  return base ? base[a & 0x3FF] : cyc_ppu_plain_read(a);
}

static inline __attribute__((always_inline)) u8 steady_read_chr(u32 a) {
  const u8* base = s_fetch.win[(a >> 10) & 7];
  return base ? base[a & 0x3FF] : cyc_ppu_plain_read(a);
}

static inline __attribute__((always_inline)) u8 steady_read_spr(u32 a) {
  const u8* base = s_fetch.spr[(a >> 10) & 7];
  return base ? base[a & 0x3FF] : cyc_ppu_plain_read(a);
}

// ---------------------------------------------------------------------------
// 5. MMC5's replays
// ---------------------------------------------------------------------------

// MMC5 sees every read. After a steady stretch its detector takes the
// stretch's reads, as the stretch left the PPU: the reads of whole groups
// before the last only counted, the last group's in order with their
// addresses (a background tile's fetched with v before its coarse X step).
static inline u16 coarse_x_back(u32 v) { return (u16)((v & 0x1F) == 0 ? (v | 0x1F) ^ 0x400 : v - 1); }

// The reads of background tile steps from..to (1, 3, 5, 7: name, attribute,
// low and high plane), the tile fetched with v.
static void mmc5_tile_reads(u32 v, u32 from, u32 to) {
  const u32 pat = g_cyc_ppu.par_chr & 0x1FF7;
  for (u32 step = from | 1; step <= to; step += 2) {
    switch (step) {
      case 1: cyc_board_mmc5_replay_read(cyc_ppu_nt_addr(v)); break;
      case 3: cyc_board_mmc5_replay_read(cyc_ppu_at_addr(v)); break;
      case 5: cyc_board_mmc5_replay_read((u16)pat); break;
      default: cyc_board_mmc5_replay_read((u16)(pat | 8)); break;
    }
  }
}

// After n whole background tiles.
static void mmc5_after_tiles(u32 n) {
  cyc_board_mmc5_skip_reads(4 * (n - 1));
  mmc5_tile_reads(coarse_x_back(g_cyc_ppu.v), 1, 7);
}

// After n whole sprite slots: two dummy nametable reads each, then the
// planes; those of all but the last only counted.
static void mmc5_after_slots(u32 n) {
  if (n > 1) cyc_board_mmc5_skip_reads(4 * (n - 1));
  const CycPpu& p = g_cyc_ppu;
  const u16 nt = cyc_ppu_nt_addr(p.v);
  cyc_board_mmc5_replay_read(nt);
  cyc_board_mmc5_replay_read(nt);
  cyc_board_mmc5_replay_read((u16)(p.par_chr & 0x1FF7));
  cyc_board_mmc5_replay_read((u16)((p.par_chr | 8) & 0x1FFF));
}

// ---------------------------------------------------------------------------
// 6. Tile runs
// ---------------------------------------------------------------------------

// After three or more dots without a new pixel the colour pipeline holds its
// newest stage in every stage.
static inline void settle_colour_pipe() {
  CycPpu& p = g_cyc_ppu;
  u32 pipe;
  memcpy(&pipe, p.color, 4);
  pipe = (pipe & 0xFF) * 0x01010101u;
  memcpy(p.color, &pipe, 4);
}

// After three or more dots with capture off the capture pipes hold their
// newest stage in every stage.
static inline void settle_capture_pipes() {
  const u32 spr = g_cyc_spr_id_pipe[0] * 0x01010101u, bg = g_cyc_bg_pipe[0] * 0x01010101u;
  memcpy(g_cyc_spr_id_pipe, &spr, 4);
  memcpy(g_cyc_bg_pipe, &bg, 4);
}

// The captures of dots d..e of a visible render line that a steady step took
// with no sprite showing, from the capture pipes as they stood before it
// (spr, bg): each dot shifts them, up to dot 256 a dot enters no sprite and
// the pixel's background colour (what enters the colour pipeline), and dots
// 4..259 give stage 3 to the sprite-id map and the background picture. So
// the first three outputs come from the old stages, the others are no
// sprite and the picture's own pixel.
static __attribute__((noinline)) void capture_steady_dots(u32 d, u32 e, u32 spr, u32 bg) {
  const CycPpu& p = g_cyc_ppu;
  const bool tag = g_cyc_ppu_spr_capture, back = g_cyc_ppu_bg_capture;
  const u32 row = p.scanline * CYC_PIC_W - 4;  // + dot: the pixel a dot gives
  const u32 mask = p.greyscale ? 0x30 : 0x3F;
  const u32 emph = cyc_ppu_pixel_emphasis() << 6;
  const u32 from = d > 4 ? d : 4, to = e < 259 ? e : 259;
  for (u32 t = from; t <= to && t < d + 3; t++) {
    const u32 k = 8 * (2 - (t - d));
    if (tag) g_cyc_spr_id_map[row + t] = (u8)(spr >> k);
    if (back) g_cyc_bg_picture[row + t] = (u16)(emph | ((bg >> k) & mask));
  }
  const u32 fresh = d + 3 > from ? d + 3 : from;
  if (fresh <= to) {
    if (tag) memset(&g_cyc_spr_id_map[row + fresh], 0, to - fresh + 1);
    if (back) memcpy(&g_cyc_bg_picture[row + fresh], &g_cyc_picture[row + fresh], 2 * (to - fresh + 1));
  }
  if (back && from <= to && row + to == CYC_PIC_W * CYC_PIC_H - 1) g_cyc_bg_picture_done = 1;
  // Stage k ends as stage 0 stood at dot e - k: entered in the step (the
  // colour pipeline holds its colour there too), or the old stage 0 kept;
  // before the step, the old stage k - (e - d + 1).
  if (d <= 256 && e >= d + 3) {  // all four entered in the step
    if (tag) memset(g_cyc_spr_id_pipe, 0, 4);
    if (back) memcpy(g_cyc_bg_pipe, p.color, 4);
    return;
  }
  const u32 m = e - d + 1;
  for (u32 k = 0; k < 4; k++) {
    const int t = (int)e - (int)k;
    const bool entered = t >= (int)d && (t < 256 ? (u32)t : 256u) >= d;
    const u32 kept = t >= (int)d - 1 ? 0 : 8 * (k - m);
    g_cyc_spr_id_pipe[k] = entered && tag ? 0 : (u8)(spr >> kept);
    g_cyc_bg_pipe[k] = entered && back ? p.color[k] : (u8)(bg >> kept);
  }
}

// Sprite side of one dot of dots 9..256 (secondary-OAM clear, then
// evaluation), with the OAM latches and the secondary-OAM reset countdown.
static inline void tile_sprite_dot(u32 dot, bool is_pre) {
  CycPpu& p = g_cyc_ppu;
  p.dot = (u16)dot;
  p.overflow_late = p.overflow;
  p.oam_latch = p.oam_buffer;
  if (p.oam2_reset) p.oam2_reset--;
  if (dot <= 64) cyc_ppu_oam2_clear(is_pre);
  else if (p.eval_odd_corrupt) cyc_ppu_sprite_eval(is_pre);
  else steady_eval(dot, is_pre);
  if (dot == 63 || dot == 255) p.oam2_reset = 3;
  oam2_reset_phase2();
  p.oam_buffer = p.oam_buffer_in;
}

// How many of the next `most` dots no sprite shows in: a slot with pattern
// bits shows from the dot its counter reaches zero; until then it only
// counts down, which the runs do at their end.
static inline u32 sprite_free_dots(u32 most) {
  const CycPpu& p = g_cyc_ppu;
  u64 lo, hi;
  memcpy(&lo, p.spr_lo, 8);
  memcpy(&hi, p.spr_hi, 8);
  if ((lo | hi) == 0) return most;
  u32 m = most;
  for (u32 i = 0; i < 8; i++)
    if ((p.spr_lo[i] | p.spr_hi[i]) && p.spr_x[i] < m) m = p.spr_x[i];
  return m;
}

// The sprite side of dots d..e of one tile within 9..256 (none when d > e):
// the spans where the secondary-OAM reset is at rest, a dot at a time
// where a span cannot start or end.
static inline __attribute__((always_inline)) void sprite_side_span(u32 d, u32 e, bool pre) {
  CycPpu& p = g_cyc_ppu;
  if (d > e) return;
  if (p.oam2_reset || p.eval_odd_corrupt) {
    for (u32 dot = d; dot <= e; dot++) tile_sprite_dot(dot, pre);
    return;
  }
  const bool last_odd = e & 1;
  if (e <= 64) {
    if (d < e || !last_odd) steady_clear_span(d, last_odd ? e - 1 : e, pre);
  } else {
    if (!(d & 1)) tile_sprite_dot(d++, pre);
    if (d + 1 <= e) steady_eval_span(d, last_odd ? e - 1 : e, pre);
  }
  if (last_odd) tile_sprite_dot(e, pre);
}

// Bit j of a byte moved to bit 4j: a tile's plane byte (leftmost pixel in
// bit 7) becomes a nibble a pixel, the leftmost pixel in the top nibble.
static constexpr struct NibbleSpread {
  u32 v[256];
  constexpr NibbleSpread() : v() {
    for (u32 b = 0; b < 256; b++)
      for (u32 j = 0; j < 8; j++) v[b] |= ((b >> j) & 1u) << (4 * j);
  }
  constexpr u32 operator[](u32 b) const { return v[b]; }
} kNibbleSpread;

// A byte a pixel, leftmost first: 1 where the background pixel is opaque.
static constexpr struct OpaqueBytes {
  u8 v[256][8];
  constexpr OpaqueBytes() : v() {
    for (u32 b = 0; b < 256; b++)
      for (u32 i = 0; i < 8; i++) v[b][i] = (u8)((b >> (7 - i)) & 1u);
  }
  constexpr const u8* operator[](u32 b) const { return v[b]; }
} kOpaqueBytes;

// The sixteen background palette indices' colours (a transparent index
// shows entry 0): the value entering the colour pipeline, and the pixel it
// leaves as under the current greyscale and emphasis. Rebuilt whenever the
// palette's first sixteen entries or $2001's colour bits differ from what
// it was built from.
struct BgColours {
  u8 from[16];
  u32 key;  // greyscale | emphasis << 8 | 1 << 16 once built
  u8 col[16];
  u16 out[16];
  // Two indices a byte: out2 the two pixels (high nibble first), col2 the
  // two pipeline bytes (low nibble in the low byte).
  u32 out2[256];
  u16 col2[256];
};
static BgColours s_bg_colours;

static __attribute__((noinline)) void build_bg_colours(u32 key) {
  const CycPpu& p = g_cyc_ppu;
  BgColours& t = s_bg_colours;
  memcpy(t.from, p.palette, 16);
  t.key = key;
  const u32 mask = p.greyscale ? 0x30 : 0x3F;
  const u32 emph = cyc_ppu_pixel_emphasis() << 6;
  for (u32 k = 0; k < 16; k++) {
    t.col[k] = p.palette[(k & 3) ? k : 0] & 0x3F;
    t.out[k] = (u16)(emph | (t.col[k] & mask));
  }
  for (u32 b = 0; b < 256; b++) {
    t.out2[b] = (u32)t.out[b >> 4] | (u32)t.out[b & 15] << 16;
    t.col2[b] = (u16)(t.col[b & 15] | t.col[b >> 4] << 8);
  }
}

static inline const BgColours& bg_colours() {
  const CycPpu& p = g_cyc_ppu;
  const u32 key = (u32)p.greyscale | cyc_ppu_pixel_emphasis() << 8 | 1u << 16;
  u64 a0, a1, b0, b1;
  memcpy(&a0, p.palette, 8);
  memcpy(&a1, p.palette + 8, 8);
  memcpy(&b0, s_bg_colours.from, 8);
  memcpy(&b1, s_bg_colours.from + 8, 8);
  if (__builtin_expect(((a0 ^ b0) | (a1 ^ b1)) != 0 || key != s_bg_colours.key, 0)) build_bg_colours(key);
  return s_bg_colours;
}

// The latches as a run of whole tiles leaves them at its last dot `last`
// (pat, lo, hi, at: that tile's pattern address, planes and attribute
// byte), the sprite counters counted down by the run's `dots` (not after
// dot 256), the capture pipes at their newest stage.
static inline void tiles_leave(u32 last, u32 dots, u32 pat, u32 lo, u32 hi, u32 at, bool count) {
  CycPpu& p = g_cyc_ppu;
  p.dot = (u16)last;
  p.rd = 1;
  p.ale = 0;
  p.par_chr = (u16)(pat | 8);
  p.octal_latch = (u8)(pat | 8);
  p.vbus = (u16)(((pat | 8) & 0xFF00) | hi);
  p.fetch_data = (u8)hi;
  p.attribute = at & 3;
  p.lo_plane = (u8)lo;
  p.hi_plane = (u8)hi;
  if (count) {
    for (u32 i = 0; i < 8; i++) p.spr_x[i] = p.spr_x[i] > dots ? (u8)(p.spr_x[i] - dots) : 0;
  }
  settle_capture_pipes();
  decay_run(dots);
  p.s0hit_late = p.s0hit;
}

// The tiles steady_tile_row does not take, in the steady state with no
// sprite showing (sprite_free_dots): the next line's first two (d0 = 321,
// n = 1 or 2, or d0 = 329, n = 1), and the first tile of a line as
// TILE_FIRST / TILE_PRE_FIRST (d0 = 1, n = 1) without its dot 1: dots
// 2..8, the shifters one dot on and the nametable address on the bus as dot
// 1 left them, the left column's clipping applied (and its secondary-OAM
// clear, unless eval_done_to covers it). Fetches, shifts and pixels tile by
// tile, the latches once as the last tile's last dot leaves them. Same
// result as the dots one by one.
enum { TILE_NEXT_LINE, TILE_FIRST, TILE_PRE_FIRST };

template <int KIND>
static inline void steady_tiles(u32 d0, u32 n, bool is_pre, u32 eval_done_to = 0) {
  CycPpu& p = g_cyc_ppu;
  constexpr bool FIRST = KIND == TILE_FIRST || KIND == TILE_PRE_FIRST;
  constexpr bool VISIBLE = KIND == TILE_FIRST;
  const u32 dots = 8 * n - (FIRST ? 1 : 0);
  if (FIRST) {
    if (eval_done_to < 8) steady_clear_span(2, 8, is_pre);
  } else {
    // Dots 321-336: the OAM side reads secondary OAM at a fixed address.
    p.overflow_late = p.overflow;
    p.oam_latch = p.oam2[p.oam2_addr];
    p.oam_buffer_in = p.oam_buffer = p.oam2[p.oam2_addr];
  }
  const BgColours* t = VISIBLE ? &bg_colours() : nullptr;
  const u32 bg_table = (u32)p.bg_table << 12, sh = 8u - p.fine_x;
  const u32 show_bg = p.show_bg && (!FIRST || p.show_bg8);
  const u32 line = p.scanline;
  const u32 mask = p.greyscale ? 0x30 : 0x3F;
  const u32 emph = cyc_ppu_pixel_emphasis() << 6;
  u32 v = p.v, bg_lo = p.bg_lo, bg_hi = p.bg_hi, attr_lo = p.attr_lo, attr_hi = p.attr_hi;
  u32 latch = p.attr_latch;
  u32 pipe;
  memcpy(&pipe, p.color, 4);
  u32 pat = 0, lo = 0, hi = 0, at = 0, idx = 0;
  const u32 bg_mask = show_bg ? 0xFF : 0;
  for (u32 j = 0; j < n; j++) {
    const u32 nt = steady_read_nt(cyc_ppu_nt_addr(v));
    at = steady_read_nt(cyc_ppu_at_addr(v));
    at >>= (v & 2) | ((v >> 4) & 4);
    pat = bg_table | nt << 4 | ((v >> 12) & 7);
    lo = steady_read_chr(pat);
    hi = steady_read_chr(pat | 8);
    const u32 fill_lo = (0u - (latch & 1)) & 0xFF, fill_hi = (0u - ((latch >> 1) & 1)) & 0xFF;
    if (VISIBLE) {
      // Pixels of dots 2..8 (x = 1..7) at nibbles 0..6; dot 1's pixel is
      // the newest in the colour pipeline, and leaves it first (x = 0).
      const u32 lo8 = (bg_lo >> sh) & bg_mask;
      const u32 hi8 = (bg_hi >> sh) & bg_mask;
      const u32 alo = ((attr_lo << 8 | fill_lo) >> sh) & 0xFF;
      const u32 ahi = ((attr_hi << 8 | fill_hi) >> sh) & 0xFF;
      idx = kNibbleSpread[lo8] | kNibbleSpread[hi8] << 1 | kNibbleSpread[alo] << 2 | kNibbleSpread[ahi] << 3;
      memcpy(&g_cyc_pixel_info[line * CYC_PIC_W + 1], kOpaqueBytes[lo8 | hi8], 7);
      u16* pic = &g_cyc_picture[line * CYC_PIC_W];
      pic[0] = (u16)(emph | (pipe & mask));
      const u32 p12 = t->out2[idx >> 24], p34 = t->out2[(idx >> 16) & 0xFF];
      memcpy(pic + 1, &p12, 4);
      memcpy(pic + 3, &p34, 4);
      pipe = (u32)t->col2[(idx >> 4) & 0xFF] | (u32)t->col2[(idx >> 12) & 0xFF] << 16;
    }
    // (The first tile's shifters stand one dot on: seven shifts left.)
    const u32 s8 = FIRST ? 7 : 8;
    bg_lo = (bg_lo << s8 & 0xFF00) | lo;
    bg_hi = (bg_hi << s8 & 0xFF00) | hi;
    attr_lo = (attr_lo << s8 | (fill_lo >> (8 - s8))) & 0xFFFF;
    attr_hi = (attr_hi << s8 | (fill_hi >> (8 - s8))) & 0xFFFF;
    latch = at & 3;
    if ((v & 0x1F) == 31) v = (v & 0x7FE0) ^ 0x400;
    else v = (v + 1) & 0x7FFF;
  }
  if (!VISIBLE) pipe = (pipe & 0xFF) * 0x01010101u;
  memcpy(p.color, &pipe, 4);
  p.v = (u16)v;
  p.bg_lo = (u16)bg_lo;
  p.bg_hi = (u16)bg_hi;
  p.attr_lo = (u16)attr_lo;
  p.attr_hi = (u16)attr_hi;
  p.attr_latch = (u8)latch;
  tiles_leave(d0 + 8 * n - 1, dots, pat, lo, hi, at, KIND != TILE_NEXT_LINE);
}

// An attribute's two bits as the eight-bit fills of the attribute lanes.
static constexpr u64 kAttrFill[4] = {0, 0xFFull << 32, 0xFFull << 48, 0xFFull << 32 | 0xFFull << 48};

// Whole tiles of dots 9..256, n of them from dot d0 = 8k+1 on, with no
// sprite showing, in two passes that each keep their state in registers:
// the fetches, a word a tile, then the shifters and the pixels. Tiles up to
// eval_done_to had their sprite side run ahead; the others have it first,
// as it reads nothing of the background's. Same result as the dots one by
// one.

template <bool VISIBLE>
static void steady_tile_row(u32 d0, u32 n, bool is_pre, u32 eval_done_to) {
  CycPpu& p = g_cyc_ppu;
  assert(n >= 1 && d0 >= 9 && (d0 & 7) == 1 && d0 + 8 * n - 1 <= 256);
  if (d0 + 8 * n - 1 > eval_done_to) {
    for (u32 j = 0; j < n; j++)
      if (d0 + 8 * j > eval_done_to) sprite_side_span(d0 + 8 * j, d0 + 8 * j + 7, is_pre);
  }
  // The fetches: within a line only the coarse X steps (and the nametable
  // page as it wraps); the pattern table and fine Y stay.
  u64 word[31];  // a tile's planes and attribute fills, as they enter the shifters
  u32 v = p.v;
  const u8* page = s_fetch.win[8 + ((v >> 10) & 3)];
  const u8* const* chr = &s_fetch.win[(u32)p.bg_table << 2];
  const u32 pat_base = (u32)p.bg_table << 12 | ((v >> 12) & 7);
  const u32 at_row = 0x3C0 | ((v >> 4) & 0x38), at_sh = (v >> 4) & 4;
  u32 at = 0, pat = 0, lo = 0, hi = 0;
  for (u32 j = 0; j < n; j++) {
    const u32 nt = page[v & 0x3FF];
    at = (u32)page[at_row | ((v >> 2) & 7)] >> (at_sh | (v & 2));
    pat = pat_base | nt << 4;
    const u8* w = chr[nt >> 6];
    lo = w ? w[pat & 0x3FF] : cyc_ppu_plain_read(pat);
    hi = w ? w[(pat & 0x3FF) | 8] : cyc_ppu_plain_read(pat | 8);
    word[j] = (u64)(lo | hi << 16) | kAttrFill[at & 3];
    if ((v & 0x1F) == 31) {
      v = (v & 0x7FE0) ^ 0x400;
      page = s_fetch.win[8 + ((v >> 10) & 3)];
    } else {
      v++;
    }
  }
  // The shifters a lane each (planes low, high, attribute low, high) as a
  // tile's pixels see them: the planes as the tile begins, the attributes
  // with the latch of the tile before already shifted in.
  constexpr u64 kHighBytes = 0xFF00FF00FF00FF00ull;
  u64 r = (u64)p.bg_lo | (u64)p.bg_hi << 16 |
          ((((u64)p.attr_lo << 32 | (u64)p.attr_hi << 48) << 8) & kHighBytes) | kAttrFill[p.attr_latch & 3];
  u64 r_last = r;
  u32 pipe;
  memcpy(&pipe, p.color, 4);
  if (VISIBLE) {
    const BgColours& t = bg_colours();
    const u32 sh = 8u - p.fine_x;
    const u64 keep = p.show_bg ? ~0ull : 0xFFFFFFFF00000000ull;  // the attributes stay
    const u32 mask = p.greyscale ? 0x30 : 0x3F;
    const u32 emph = cyc_ppu_pixel_emphasis() << 6;
    // The picture gets eight pixels a tile: the three the colour pipeline
    // held and the tile's first five; `held` has the three in its top 48
    // bits, as output values.
    u64 held = (u64)(emph | ((pipe >> 16) & mask)) << 16 | (u64)(emph | ((pipe >> 8) & mask)) << 32 |
               (u64)(emph | (pipe & mask)) << 48;
    const u32 at_pixel = p.scanline * CYC_PIC_W + d0 - 1;
    u16* pic = &g_cyc_picture[at_pixel - 3];
    u8* info = &g_cyc_pixel_info[at_pixel];
    u32 idx = 0;
    for (u32 j = 0; j < n; j++) {
      // A nibble a pixel (pixel i at bits 28-4i): its background palette index.
      const u64 x = (r >> sh) & 0x00FF00FF00FF00FFull & keep;
      idx = kNibbleSpread[(u32)x & 0xFF] | kNibbleSpread[(u32)(x >> 16) & 0xFF] << 1 |
            kNibbleSpread[(u32)(x >> 32) & 0xFF] << 2 | kNibbleSpread[(u32)(x >> 48)] << 3;
      memcpy(info + 8 * j, kOpaqueBytes[(u32)(x | x >> 16) & 0xFF], 8);
      const u64 first4 = (u64)t.out2[idx >> 24] | (u64)t.out2[(idx >> 16) & 0xFF] << 32;
      const u64 last4 = (u64)t.out2[(idx >> 8) & 0xFF] | (u64)t.out2[idx & 0xFF] << 32;
      const u64 w0 = held >> 16 | first4 << 48, w1 = first4 >> 16 | last4 << 48;
      memcpy(pic + 8 * j, &w0, 8);
      memcpy(pic + 8 * j + 4, &w1, 8);
      held = last4;
      r_last = r;
      r = ((r << 8) & kHighBytes) | word[j];
    }
    pipe = (u32)t.col2[idx & 0xFF] | (u32)t.col2[(idx >> 8) & 0xFF] << 16;
  } else {
    for (u32 j = 0; j < n; j++) {
      r_last = r;
      r = ((r << 8) & kHighBytes) | word[j];
    }
    pipe = (pipe & 0xFF) * 0x01010101u;
  }
  memcpy(p.color, &pipe, 4);
  p.v = (u16)v;
  p.bg_lo = (u16)r;
  p.bg_hi = (u16)(r >> 16);
  p.attr_lo = (u16)(r_last >> 32);
  p.attr_hi = (u16)(r_last >> 48);
  p.attr_latch = (u8)(at & 3);
  tiles_leave(d0 + 8 * n - 1, 8 * n, pat, lo, hi, at, true);
}

// Dots d..e of one background tile of dots 9..256 (a run that starts or
// ends inside it), in the steady state with no sprite showing and nothing
// to commit: each dot's fetch step as the bus takes it,
// the pixels at once, the latches as dot e leaves them. Dots up to
// eval_done_to had their sprite side run ahead. Same result as the dots one
// by one.
template <bool VISIBLE>
static __attribute__((noinline)) void steady_part(u32 d, u32 e, bool is_pre, u32 eval_done_to) {
  CycPpu& p = g_cyc_ppu;
  const u32 d0 = ((d - 1) & ~7u) + 1, m = e - d + 1;
  sprite_side_span(d > eval_done_to ? d : eval_done_to + 1, e, is_pre);
  // Pixels from the shifters as they stand at dot d.
  const u32 sh = 8u - p.fine_x;
  u32 pipe;
  memcpy(&pipe, p.color, 4);
  if (VISIBLE) {
    const BgColours& t = bg_colours();
    const u32 lo8 = p.show_bg ? (p.bg_lo >> sh) & 0xFF : 0;
    const u32 hi8 = p.show_bg ? (p.bg_hi >> sh) & 0xFF : 0;
    const u32 alo = (((u32)p.attr_lo << 8 | ((p.attr_latch & 1) ? 0xFF : 0)) >> sh) & 0xFF;
    const u32 ahi = (((u32)p.attr_hi << 8 | ((p.attr_latch & 2) ? 0xFF : 0)) >> sh) & 0xFF;
    const u32 idx = kNibbleSpread[lo8] | kNibbleSpread[hi8] << 1 | kNibbleSpread[alo] << 2 | kNibbleSpread[ahi] << 3;
    const u32 line = p.scanline;
    memcpy(&g_cyc_pixel_info[line * CYC_PIC_W + d - 1], kOpaqueBytes[lo8 | hi8], m);
    // The colour pipeline, oldest first, then the new pixels; dot d+j-1
    // shows entry j.
    u8 q[12];
    for (u32 i = 0; i < 4; i++) q[i] = (u8)(pipe >> (24 - 8 * i));
    for (u32 j = 0; j < m; j++) q[4 + j] = t.col[(idx >> (28 - 4 * j)) & 15];
    const u32 mask = p.greyscale ? 0x30 : 0x3F;
    const u32 emph = cyc_ppu_pixel_emphasis() << 6;
    u16* pic = &g_cyc_picture[line * CYC_PIC_W + d - 4];
    for (u32 j = 0; j < m; j++) pic[j] = (u16)(emph | (q[1 + j] & mask));
    pipe = (u32)q[m + 3] | (u32)q[m + 2] << 8 | (u32)q[m + 1] << 16 | (u32)q[m] << 24;
  } else {
    for (u32 i = 0; i < m && i < 3; i++) pipe = pipe << 8 | (pipe & 0xFF);
  }
  memcpy(p.color, &pipe, 4);
  for (u32 i = 0; i < m && i < 3; i++) {
    shift4(g_cyc_spr_id_pipe);
    shift4(g_cyc_bg_pipe);
  }
  // The fetch steps, each with the shift of its dot's second phase.
  const u32 v = p.v;
  for (u32 dot = d; dot <= e; dot++) {
    const u32 step = dot - d0;
    const u32 o = p.octal_latch;
    switch (step) {
      case 0:
        p.vbus = cyc_ppu_nt_addr(v);
        break;
      case 1:
        p.fetch_data = steady_read_nt(0x2000 | (v & 0x0F00) | o);
        p.vbus = (u16)(0x2000 | (v & 0x0F00) | p.fetch_data);
        p.par_chr = (u16)((p.par_chr & 0x100F) | (u32)p.fetch_data << 4);
        break;
      case 2:
        p.vbus = cyc_ppu_at_addr(v);
        break;
      case 3: {
        p.fetch_data = steady_read_nt(0x2300 | (v & 0x0C00) | o);
        p.vbus = (u16)(0x2300 | (v & 0x0C00) | p.fetch_data);
        u32 a = p.fetch_data;
        if (v & 2) a >>= 2;
        if (v & 0x40) a >>= 4;
        p.attribute = a & 3;
        break;
      }
      case 4:
      case 6:
        p.par_chr = (u16)((p.par_chr & 0x0FF8) | ((v >> 12) & 7) | (u32)p.bg_table << 12);
        p.par_chr = step == 4 ? (u16)(p.par_chr & 0x1FF7) : (u16)(p.par_chr | 8);
        p.vbus = p.par_chr;
        break;
      default:
        p.fetch_data = steady_read_chr((p.par_chr & 0x1F00) | o);
        p.vbus = (u16)((p.par_chr & 0xFF00) | p.fetch_data);
        if (step == 5) p.lo_plane = p.fetch_data;
        break;
    }
    if (dot & 1) p.octal_latch = p.vbus & 0xFF;
    shift_bg();
    if (step == 7) {
      p.hi_plane = p.fetch_data;
      p.attr_latch = p.attribute;
      p.bg_lo = (u16)((p.bg_lo & 0xFF00) | p.lo_plane);
      p.bg_hi = (u16)((p.bg_hi & 0xFF00) | p.fetch_data);
      if ((v & 0x1F) == 31) p.v = (u16)((v & 0x7FE0) ^ 0x400);
      else p.v = (u16)((v + 1) & 0x7FFF);
    }
  }
  for (u32 i = 0; i < 8; i++) p.spr_x[i] = p.spr_x[i] > m ? (u8)(p.spr_x[i] - m) : 0;
  p.dot = (u16)e;
  p.vset_latch1 = 1;
  p.blnk_latch = 0;
  p.pal_enable = 0;
  p.rd = !(e & 1);
  p.ale = 0;
  decay_run(m);
  p.vset_latch2 = 0;
  p.s0hit_late = p.s0hit;
}

// ---------------------------------------------------------------------------
// 7. Sprite slots, line ends and the steady run
// ---------------------------------------------------------------------------

// One whole sprite slot's fetch, dots d0..d0+7 (d0 = 257 + 8 * slot,
// slot 1..7, or 0 after steady_slot0), in the steady state: Y, tile,
// attributes and X from secondary OAM, two dummy nametable reads, the two
// pattern reads. Same result as eight steady dots.
static inline void steady_slot(u32 d0) {
  CycPpu& p = g_cyc_ppu;
  const u32 slot = (d0 - 257) >> 3;
  p.dot = (u16)d0;
  const u8 a0 = p.oam2_addr;
  cyc_ppu_advance_oam2();
  const u8 a1 = p.oam2_addr;
  cyc_ppu_advance_oam2();
  const u8 a2 = p.oam2_addr;
  cyc_ppu_advance_oam2();
  const u8 a3 = p.oam2_addr;
  if (g_cyc_ppu_spr_capture) {
    // A slot keeps its tag only while every byte copied for it carries it.
    const u8* f = g_cyc_spr_slot_flags;
    g_cyc_spr_slot_flags[32 + slot] = (f[a1 & 31] == f[a0] && f[a2 & 31] == f[a0] && f[a3 & 31] == f[a0]) ? f[a0] : 0;
  }
  const u8 y = p.oam2[a0];
  p.sprite_row = (i16)(u16)((p.scanline & 0xFF) - y);
  const u32 nt = steady_read_nt(cyc_ppu_nt_addr(p.v));
  p.load_tile = p.oam2[a1];
  p.spr_attr[slot] = p.load_attr = p.oam2[a2];
  p.par_chr = (u16)((p.par_chr & 0x100F) | (u32)p.load_tile << 4);
  p.spr_x[slot] = p.oam2[a3];
  cyc_ppu_pattern_addr();
  p.par_chr &= 0x1FF7;
  const u32 h = p.sprite16 ? 16 : 8;
  const bool in_range = (u16)p.sprite_row < h;
  const bool flip = (p.spr_attr[slot] & 0x40) != 0;
  const u8 lo = steady_read_spr(p.par_chr & 0x1FFF);
  p.spr_lo[slot] = in_range ? (flip ? cyc_ppu_reverse_bits(lo) : lo) : 0;
  cyc_ppu_pattern_addr();
  p.par_chr |= 8;
  const u8 hi = steady_read_spr(p.par_chr & 0x1FFF);
  p.spr_hi[slot] = in_range ? (flip ? cyc_ppu_reverse_bits(hi) : hi) : 0;
  cyc_ppu_advance_oam2();
  p.fetch_data = (u8)nt;
  p.vbus = (u16)((p.par_chr & 0xFF00) | hi);
  p.octal_latch = (u8)p.par_chr;
  p.oam_addr = 0;
  p.cur_has_s0 = p.next_has_s0;
  p.overflow_late = p.overflow;
  p.oam_latch = p.oam_buffer_in = p.oam_buffer = p.oam2[a3];
  p.dot = (u16)(d0 + 7);
  p.rd = 1;
  p.ale = 0;
  settle_colour_pipe();
  settle_capture_pipes();
  decay_run(8);
  p.s0hit_late = p.s0hit;
}

// Sprite slot 0, dots 257..264, in the steady state: first what the line's
// turn from the background to the sprites does (dot 256's Y increment of v,
// dot 257's last shift of the background shifters, the horizontal copy
// into v as dot 258 begins, the colour pipeline's last three pixels), then
// the slot as the others.
static inline void steady_slot0(bool visible) {
  CycPpu& p = g_cyc_ppu;
  assert(p.dot == 256 && !p.copy_v);
  cyc_ppu_increment_y();
  shift_bg();
  p.v = (u16)((p.v & 0x7BE0) | (p.t & 0x041F));
  if (visible) {
    const u32 mask = p.greyscale ? 0x30 : 0x3F;
    const u32 emph = cyc_ppu_pixel_emphasis() << 6;
    u16* pic = &g_cyc_picture[p.scanline * CYC_PIC_W + 253];
    for (u32 i = 0; i < 3; i++) pic[i] = (u16)(emph | (p.color[2 - i] & mask));
  }
  steady_slot(257);
}

// Dots 337..339 of a render line in the steady state (the secondary-OAM
// reset at rest, nothing to commit, no sprite 0 hit on its way): the first
// of the two nametable fetches that end the line and the next address on
// the bus; dot 339 starts the secondary-OAM reset.
static inline void steady_line_end() {
  CycPpu& p = g_cyc_ppu;
  const u16 nt_addr = cyc_ppu_nt_addr(p.v);
  const u8 nt = steady_read_nt(nt_addr);
  p.dot = 339;
  p.vset_latch1 = 1;
  p.blnk_latch = 0;
  p.pal_enable = 0;
  p.rd = 0;
  p.ale = 0;
  p.overflow_late = p.overflow;
  p.oam_latch = p.oam_buffer_in = p.oam_buffer = p.oam2[p.oam2_addr];
  p.oam2_reset = 2;
  p.fetch_data = nt;
  p.par_chr = (u16)((p.par_chr & 0x100F) | (u32)nt << 4);
  p.vbus = nt_addr;
  p.octal_latch = (u8)nt_addr;
  settle_colour_pipe();
  settle_capture_pipes();
  decay_run(3);
  p.vset_latch2 = 0;
  p.s0hit_late = p.s0hit;
}

// k dots (within 2..339 of one line) of the fast path, rendering off: what
// cyc_ppu_dot_fast and the fast phase 2 do, with the per-dot work reduced to
// the colour pipeline (and the captures' pipes and outputs). Needs the
// short-lived latches at rest.
static void off_run(u32 k) {
  CycPpu& p = g_cyc_ppu;
  const u32 line = p.scanline, d1 = p.dot + 1u, d2 = p.dot + k;
  const bool render_line = cyc_ppu_render_line();
  p.dot = (u16)d2;
  p.vset_latch1 = 1;
  p.overflow_late = p.overflow;
  p.blnk_latch = 1;
  p.pal_enable = ((k >= 2 ? p.v : p.vbus) & 0x3F00) == 0x3F00;
  p.rd = 0;
  p.ale = 0;
  p.oam_latch = p.oam_buffer;
  p.copy_v = 0;
  if (render_line && d2 >= 257) {
    if (d1 <= 320) p.cur_has_s0 = p.next_has_s0;
    p.oam_buffer_in = p.oam[p.oam_addr];
    if (d2 == 339) memset(p.spr_x, 0, sizeof p.spr_x);
  }
  p.render_count = 0;
  p.vbus = p.v;
  // Dots 1..256 of a render line: the colour of v enters the pipeline and
  // the sprite counters count down.
  const u32 c_end = d2 < 256 ? d2 : 256;
  const u32 n_color = render_line && d1 <= 256 ? c_end - d1 + 1 : 0;
  u64 counting;
  memcpy(&counting, p.spr_x, 8);
  if (n_color && d2 != 339 && counting) {
    for (u32 i = 0; i < 8; i++) p.spr_x[i] = p.spr_x[i] > n_color ? (u8)(p.spr_x[i] - n_color) : 0;
  }
  const u32 v = p.v;
  const u8 c = ((v & 0x3F1F) >= 0x3F00) ? (p.palette[cyc_ppu_palette_index(v)] & 0x3F) : (p.palette[0] & 0x3F);
  u32 pipe, spr_pipe, bg_pipe;
  memcpy(&pipe, p.color, 4);
  memcpy(&spr_pipe, g_cyc_spr_id_pipe, 4);
  memcpy(&bg_pipe, g_cyc_bg_pipe, 4);
  const bool visible = line < 240;
  const u32 mask = p.greyscale ? 0x30 : 0x3F;
  const u32 emph = cyc_ppu_pixel_emphasis() << 6;
  const u32 row = line < 240 ? line * CYC_PIC_W : 0;
  u16* pic = &g_cyc_picture[row];
  const bool tag = g_cyc_ppu_spr_capture, back = g_cyc_ppu_bg_capture;
  // The captures' outputs of the pixel of dot d (4..259).
  const auto capture = [&](u32 d, u32 spr, u32 bg) {
    if (tag) g_cyc_spr_id_map[row + d - 4] = (u8)spr;
    if (back) {
      g_cyc_bg_picture[row + d - 4] = (u16)(emph | (bg & mask));
      if (row + d - 4 == CYC_PIC_W * CYC_PIC_H - 1) g_cyc_bg_picture_done = 1;
    }
  };
  // Each stage's input is the colour up to dot 256 of a visible line, else
  // the newest stage again: from the run's first dot on it stays the same,
  // so three dots in the pipeline is uniform and the pixels are that input.
  const u32 head = d2 < d1 + 2 ? d2 : d1 + 2;
  for (u32 d = d1; d <= head; d++) {
    pipe = pipe << 8 | (pipe & 0xFF);
    spr_pipe = spr_pipe << 8 | (spr_pipe & 0xFF);
    bg_pipe = bg_pipe << 8 | (bg_pipe & 0xFF);
    if (visible && render_line && d <= 256) {
      g_cyc_pixel_info[line * CYC_PIC_W + d - 1] = 0;
      pipe = (pipe & ~0xFFu) | c;
      spr_pipe &= ~0xFFu;
      bg_pipe = (bg_pipe & ~0xFFu) | c;
    }
    if (visible && d >= 4 && d <= 259) {
      pic[d - 4] = (u16)(emph | ((pipe >> 24) & mask));
      if (tag | back) capture(d, spr_pipe >> 24, bg_pipe >> 24);
    }
  }
  if (d2 > head) {
    pipe = (pipe & 0xFF) * 0x01010101u;
    spr_pipe = (spr_pipe & 0xFF) * 0x01010101u;
    bg_pipe = (bg_pipe & 0xFF) * 0x01010101u;
    if (visible) {
      const u32 info_end = d2 < 256 ? d2 : 256;
      if (head < info_end) memset(&g_cyc_pixel_info[line * CYC_PIC_W + head], 0, info_end - head);
      const u32 from = head + 1 > 4 ? head + 1 : 4, to = d2 < 259 ? d2 : 259;
      const u16 px = (u16)(emph | ((pipe >> 24) & mask));
      // Four pixels a store.
      const u64 px4 = px * 0x0001000100010001ull;
      u32 d = from;
      for (; d + 3 <= to; d += 4) memcpy(&pic[d - 4], &px4, 8);
      for (; d <= to; d++) pic[d - 4] = px;
      if (tag | back)
        for (u32 d = from; d <= to; d++) capture(d, spr_pipe >> 24, bg_pipe >> 24);
    }
  }
  memcpy(p.color, &pipe, 4);
  memcpy(g_cyc_spr_id_pipe, &spr_pipe, 4);
  memcpy(g_cyc_bg_pipe, &bg_pipe, 4);
  decay_run(k);
  p.vset_latch2 = 0;
  p.s0hit_late = p.s0hit;
  p.wr = 0;
}

// Rendering off, the CPU-interface chain carrying an access (the few dots
// after a $2007 or $2004 one): the fast dots one by one, up to k, until the
// chain rests, each as the dot-by-dot catch-up runs it but without a board
// watch between them. Not for a watch that must see every dot's address
// (an A12 counter, Oeka Kids' latch), nor for MMC5, which sees every read:
// a timeless watch needs only the last address, which its caller gives it
// after the run.
static inline bool chain_dots_ok() {
  const CycCart& c = g_cyc_cart;
  return !cyc_ppu_pal_refresh_line() && c.mapper != 5 && c.mapper != 96 &&
         (!c.watches_ppu_bus || cyc_board_ppu_watch_timeless());
}

static u32 chain_dots(u32 k) {
  g_cyc_ppu_path = 1;
  s_in_range.checked = 0;
  u32 i = 0;
  do {
    cyc_ppu_dot_fast();
    fast_phase2();
  } while (++i < k && !io_chain_at_rest());
  return i;
}

// A $2007 write just made, rendering off (the chain at rest but for the
// write strobe): its five dots in closed form, as the fast dots run them.
// The address latch enable of the second dot puts v's low byte in the octal
// latch, the third dot's phase 2 writes the byte at v, the fourth's steps
// v; between them the dots are those of an off run, whose colour follows v
// and the palette. With v outside the palette before and after the step,
// the colour is the backdrop throughout and the write leaves the palette
// alone: one off run takes all k dots, the write and the step landing after
// it. The MMC2/MMC4 latches, which a falling read strobe may trip, take the
// dots one by one.
static inline bool write_chain_fresh() {
  const CycPpu& p = g_cyc_ppu;
  const u32 busy = p.rl[0] | p.rl[2] | p.rl[4] | p.wl[0] | p.wl[2] | p.wl[4] | p.tstep_latch | p.db_par |
                   p.wr_ale | p.rd_ale | p.pd_rb | p.rd_sr | p.oam2_reset;
  const u16 m = g_cyc_cart.mapper;
  return busy == 0 && p.wr_sr && p.rl[1] && p.rl[3] && p.wl[1] && p.wl[3] && m != 9 && m != 10;
}

static u32 write_chain_run(u32 k) {
  CycPpu& p = g_cyc_ppu;
  const u16 v0 = p.v, v1 = (u16)((v0 + (p.inc32 ? 32 : 1)) & 0x7FFF);
  if ((v0 & 0x3F00) != 0x3F00 && (v1 & 0x3F00) != 0x3F00) {
    off_run(k);
    p.octal_latch = v0 & 0xFF;
    p.wr = 1;
    cyc_ppu_bus_write(p.write_data);
    p.wr = 0;
    p.v = p.vbus = v1;
  } else {
    k = 5;
    off_run(3);
    p.octal_latch = v0 & 0xFF;
    p.wr = !p.pal_enable;
    cyc_ppu_bus_write(p.write_data);
    off_run(1);
    p.v = v1;
    off_run(1);
  }
  p.wr_sr = 0;
  p.wl[0] = p.wl[2] = p.wl[4] = 0;
  p.wl[1] = p.wl[3] = 1;
  p.ale = 0;
  g_cyc_ppu_io_idle = 1;
  return k;
}

// The steps of a steady render-line run up to dot `end`, after its sprite
// side ran ahead to eval_done_to.
  // With a capture on, a visible line's steady steps up to dot 259 (all
  // but steady_render_dot, which makes the captures as the dots do) have
  // them made after them; from dot 260 on the steps only shift the
  // capture pipes, as they do with capture off. M5: MMC5's detector takes
  // the steps' reads, replayed.
template <bool CAPTURED, bool M5>
static void steady_line_steps(u32 end, bool visible, bool is_pre, u32 eval_done_to) {
  CycPpu& p = g_cyc_ppu;
  // MMC5: whole sprite slots in a row replayed as one, before whatever
  // comes next reads on.
  u32 slots = 0;
  const auto replay_slots = [&]() {
    if (M5 && slots) mmc5_after_slots(slots);
    slots = 0;
  };
  while (p.dot < end) {
    const u32 d = p.dot + 1u;
    u32 spr_pipe = 0, bg_pipe = 0;
    if (CAPTURED) {
      memcpy(&spr_pipe, g_cyc_spr_id_pipe, 4);
      memcpy(&bg_pipe, g_cyc_bg_pipe, 4);
    }
    const auto made = [&]() {
      if (CAPTURED && d <= 259) capture_steady_dots(d, p.dot, spr_pipe, bg_pipe);
    };
    const bool eval_done = d <= eval_done_to;
    const bool calm = !(p.s0hit_pending1 | p.s0hit_pending2 | p.commit);
    // The rest of the first tile (dots 2..8) with the bus as dot 1 left it.
    if (d == 2 && end >= 8 && calm && !M5 && !(p.oam2_reset | p.eval_odd_corrupt) && sprite_free_dots(7) == 7 &&
        p.vbus == cyc_ppu_nt_addr(p.v) && p.octal_latch == (p.v & 0xFF)) {
      if (visible) steady_tiles<TILE_FIRST>(1, 1, is_pre, eval_done_to);
      else steady_tiles<TILE_PRE_FIRST>(1, 1, is_pre, eval_done_to);
      made();
      continue;
    }
    if (d == 337 && end >= 339 && calm && !p.oam2_reset) {
      replay_slots();
      const u16 nt = cyc_ppu_nt_addr(p.v);
      steady_line_end();
      if constexpr (M5) {
        cyc_board_mmc5_replay_read(nt);
        g_cyc_cart.mmc5_fetch_seen = 0;
      }
      made();
      continue;
    }
    // Whole tiles of dots 9..256 at once while no sprite can show.
    const bool whole = (d & 7) == 1 && d + 7 <= end && calm;
    if (whole && d >= 9 && d <= 249) {
      // Tiles leave the sprite bits, the sprite 0 hit and the commit as
      // they are: the following ones go at once too, up to the first
      // tile a sprite shows in.
      const u32 last = end - 7 < 249 ? end - 7 : 249;
      const u32 want = (last - d) / 8 + 1, n = sprite_free_dots(8 * want) / 8;
      if (n) {
        if (visible) steady_tile_row<true>(d, n, is_pre, eval_done_to);
        else steady_tile_row<false>(d, n, is_pre, eval_done_to);
        if constexpr (M5) mmc5_after_tiles(n);
        made();
        continue;
      }
    }
    if (whole && d == 257 && !p.oam2_reset) {
      steady_slot0(visible);
      slots += M5;
      made();
      continue;
    }
    // Sprite slots 1-7 (on the pre-render line not those of the vertical
    // scroll copy, dots 281-305).
    if (whole && d >= 265 && d <= 313 && !p.oam2_reset && !(is_pre && d >= 281 && d <= 305)) {
      steady_slot(d);
      slots += M5;
      made();
      continue;
    }
    if (whole && (d == 321 || d == 329) && !p.oam2_reset) {
      replay_slots();
      const u32 n = d == 321 && end >= 336 ? 2 : 1;
      steady_tiles<TILE_NEXT_LINE>(d, n, is_pre);
      if constexpr (M5) mmc5_after_tiles(n);
      made();
      continue;
    }
    // The rest of a tile a run starts inside, or the part of one it ends in.
    const u32 e = ((d - 1) | 7u) + 1 < end ? ((d - 1) | 7u) + 1 : end;
    if (d >= 9 && d <= 256 && calm && sprite_free_dots(e - d + 1) == e - d + 1) {
      const u32 v = p.v;
      if (visible) steady_part<true>(d, e, is_pre, eval_done_to);
      else steady_part<false>(d, e, is_pre, eval_done_to);
      if constexpr (M5) {
        const u32 d0 = ((d - 1) & ~7u) + 1;
        mmc5_tile_reads(v, d - d0, e - d0);
        g_cyc_cart.mmc5_fetch_seen = !(e & 1);
      }
      made();
      continue;
    }
    replay_slots();
    steady_render_dot(visible, is_pre, eval_done);
  }
  replay_slots();
}

// Runs up to `dots` whole dots from the current position through a steady
// run; returns how many it ran (0 when the state or position does not allow).
// With a12_still the run must keep PPU A12 at the level the board's watch
// last saw on every dot (the watch would do nothing): rendering off with v
// on that level, idle lines with the bus on it, or the first 256 dots of a
// render line with the background at $0000 and the level low.
static u32 steady_run_body(u32 dots, bool a12_still) {
  CycPpu& p = g_cyc_ppu;
  if (p.dot < 1 || p.dot >= 339) return 0;
  u32 k = 339u - p.dot;
  if (k > dots) k = dots;
  const u32 level = g_cyc_cart.a12_level;
  if (!(p.show_bg | p.show_spr)) {
    if (p.read2002 | p.vblank_pending | p.vset | p.s0hit_pending1 | p.s0hit_pending2) return 0;
    if (a12_still && ((p.v >> 12) & 1) != level) return 0;
    // Everything the fast dot asks for at rest (cyc_ppu_can_skip but for
    // the line: the fast dot does not take PAL's OAM refresh lines, which
    // evaluate sprites every dot).
    if (!fast_regs_ok()) return 0;
    u32 busy = 0;
    if (!io_chain_at_rest()) {
      if (a12_still || !chain_dots_ok()) return 0;
      if (k >= 5 && write_chain_fresh()) {
        g_cyc_ppu_path = 1;
        busy = write_chain_run(k);
      } else {
        busy = chain_dots(k);
      }
      if (busy == k) return k;
    }
    if (cyc_ppu_pal_refresh_line()) {
      refresh_run(k - busy);
      return k;
    }
    if (p.oam2_reset) return busy;
    g_cyc_ppu_path = 1;
    off_run(k - busy);
    return k;
  }
  if (!steady_ok()) return 0;
  const u32 line = p.scanline;
  const u32 pre = cyc_ppu_pre_line();
  if (line < 240 || line == pre) {
    const bool visible = line < 240, is_pre = line == pre;
    if (a12_still) {
      if (p.bg_table || level || p.dot >= 256) return 0;
      if (k > 256u - p.dot) k = 256u - p.dot;
    }
    const u32 end = p.dot + k;
    // MMC5: its mapping's windows (they follow its frame state too), from
    // after the line's detection on, kept while their key holds.
    const bool m5 = g_cyc_cart.mapper == 5;
    if (m5) {
      if (p.dot < 4 || !mmc5_windows()) return 0;
    } else {
      prepare_fetch_windows();
    }
    // The secondary-OAM clear (dots up to 64) and the evaluation (65..256)
    // run ahead, each at once, where the run covers them to their end: they
    // read and write only the sprite side, which the background and the
    // pixels of those dots do not look at. Dots up to eval_done_to had theirs.
    u32 eval_done_to = 0;
    if (!(p.oam2_reset | p.eval_odd_corrupt)) {
      const u32 d1 = p.dot + 1u;
      if (d1 <= 64 && end >= 64) {
        steady_clear_span(d1, 64, is_pre);
        eval_done_to = 64;
      }
      if (d1 <= 65 && end >= 256) {
        steady_eval_span(65, 256, is_pre);
        eval_done_to = 256;
      }
    }
    const bool captured = visible && (g_cyc_ppu_spr_capture | g_cyc_ppu_bg_capture);
    if (m5) {
      if (captured) steady_line_steps<true, true>(end, visible, is_pre, eval_done_to);
      else steady_line_steps<false, true>(end, visible, is_pre, eval_done_to);
    } else if (captured) {
      steady_line_steps<true, false>(end, visible, is_pre, eval_done_to);
    } else {
      steady_line_steps<false, false>(end, visible, is_pre, eval_done_to);
    }
    return k;
  }
  if (p.s0hit_pending1 | p.s0hit_pending2 | p.commit) return 0;
  if (a12_still && ((p.vbus >> 12) & 1) != level) return 0;
  // PAL's OAM refresh lines evaluate sprites every dot.
  if (cyc_ppu_pal_refresh_line()) {
    refresh_run(k);
    return k;
  }
  if (p.oam2_reset) return 0;
  idle_run(k);
  return k;
}

static inline u32 steady_run(u32 dots, bool a12_still = false) {
  const u32 k = steady_run_body(dots, a12_still);
  g_cyc_ppu_steady_total += k;
  return k;
}

// ---------------------------------------------------------------------------
// 8. Watched boards: A12 runs
// ---------------------------------------------------------------------------

// The CPU cycle and tick a catch-up's dot at master tick t fell on, as a
// board's watch reads them.
static inline void watch_clock_at(u64 t) {
  // Constant divisors: this runs for every dot a clock-reading watch sees.
  const u64 per = g_cyc_region.pal ? 16 : 12;
  g_cyc_hw.cycles = g_cyc_region.pal ? t / 16 : t / 12;
  g_cyc_hw.tick = (u8)(t - g_cyc_hw.cycles * per + 1);
}

// Master ticks from one dot's phase 1 to the next one's (NTSC four, PAL
// five), and from a phase 2 to the next phase 1 (phase 2 comes two ticks
// after phase 1 on both).
static inline u32 dot_ticks() { return g_cyc_region.pal ? 5u : 4u; }
static inline u32 p2_to_p1_ticks() { return dot_ticks() - 2u; }

// Hands an A12 watch the A12 level of dots [d, e] of the run that started
// at dot d1 (master tick at): only where the level changes, at the tick of
// the dot that changes it (the watch does nothing on the other dots).
static inline void a12_span(u32 d, u32 e, u32 level, u32 d1, u64 at) {
  if (d > e || level == g_cyc_cart.a12_level) return;
  watch_clock_at(at + dot_ticks() * (u64)(d - d1));
  cyc_board_ppu_bus_watch((u16)(level << 12));
}

// A12 of each sprite slot's pattern fetches from slot s on: the table bit
// of 8x8 sprites, else bit 0 of the tile the slot reads from secondary OAM
// (at its second address, stepped as the fetch steps it). Needs the PPU at
// the slot's first dot with the secondary OAM settled.
static void slot_a12(u32 s, u8* a12) {
  const CycPpu& p = g_cyc_ppu;
  u32 addr = p.oam2_addr, full = p.oam2_full;
  auto step = [&] {
    if (full) return;
    if (++addr > 31) addr = 0, full = 1;
  };
  for (; s < 8; s++) {
    step();
    a12[s] = p.sprite16 ? (p.oam2[addr] & 1) : p.sprite_table;
    step();
    step();
    step();
  }
}

// A steady run on a render line for a watch that looks only at A12 and the
// time (cyc_board_ppu_watch_a12): in a settled line each dot's fetch address
// has a known A12 (nametable and attribute fetches low, the pattern fetches
// of the second half of each 8-dot group from the background table, or in
// dots 257..320 from the slot's sprite), so the run goes steady and the watch
// is given the edges afterwards, each at its own dot's cycle and tick (the
// watch only counts and raises /IRQ; nothing it does reaches the PPU). Runs
// stop at dot 256 (the sprite slots are known once evaluation is over) and
// start in dots 257..320 only at a slot's first dot. Returns the dots run.
static u32 a12_watched_run(u32 dots, u64 at) {
  CycPpu& p = g_cyc_ppu;
  if (p.dot < 1 || p.dot >= 339 || !(p.show_bg | p.show_spr) || !cyc_ppu_render_line()) return 0;
  u32 k = 339u - p.dot;
  if (k > dots) k = dots;
  const u32 d1 = p.dot + 1u;
  u8 a12[8] = {};
  if (d1 <= 256) {
    if (d1 + k > 257) k = 257 - d1;
  } else if (d1 <= 320) {
    if (((d1 - 257) & 7) || p.oam2_reset) return 0;
    slot_a12((d1 - 257) >> 3, a12);
  }
  k = steady_run(k);
  if (!k) return 0;
  const u32 e = d1 + k - 1, bg = p.bg_table;
  // Background at $0000 and A12 low: nothing but the sprite fetches rises.
  if (!bg && !g_cyc_cart.a12_level && (e <= 256 || d1 > 320)) return k;
  // Groups of eight dots from dot 1: four low, then four at the group's A12.
  for (u32 g = (d1 - 1) & ~7u; g < e; g += 8) {
    const u32 lo = g + 1 > d1 ? g + 1 : d1, mid = g + 5 > d1 ? g + 5 : d1;
    const u32 hi_end = g + 8 < e ? g + 8 : e;
    a12_span(lo, mid - 1 < hi_end ? mid - 1 : hi_end, 0, d1, at);
    const u32 level = g >= 336 ? 0 : (g >= 256 && g < 320) ? a12[(g - 256) >> 3] : bg;
    // A run that starts on a pattern fetch's second dot keeps that dot's
    // address, put out before a $2000 write may have moved the table.
    const u32 from = mid == d1 && (d1 == g + 6 || d1 == g + 8) ? d1 + 1 : mid;
    a12_span(from, hi_end, level, d1, at);
  }
  return k;
}

// The catch-up of a board that watches the PPU bus: the watch sees every
// dot at the CPU cycle and tick it fell on; a timeless watch lets steady
// runs through and sees only the address they end on (a steady run leaves
// the bus as its last phase 1 did); an A12 watch takes steady render-line
// runs and their A12 edges; Oeka Kids' latch, which switches CHR on the
// fetches of a render line, takes the steady runs of the others (the bus
// holds one address through them) as a timeless watch does; any other
// takes only steady runs on which it would see nothing change.
static __attribute__((noinline)) void sync_watched(u32 n) {
  CycHw& hw = g_cyc_hw;
  const u64 cycles = hw.cycles;
  const u8 tick = hw.tick;
  const bool latch96 = g_cyc_cart.mapper == 96;
  const bool timeless = latch96 || cyc_board_ppu_watch_timeless();
  const bool a12 = !timeless && cyc_board_ppu_watch_a12();
  u64 at = g_cyc_ppu_owed_at;
  const u32 step = dot_ticks();
  if (g_cyc_ppu_owed_p2) {
    phase2_body();
    n--;
    at += p2_to_p1_ticks();
  }
  while (n >= 2) {
    const CycPpu& p = g_cyc_ppu;
    if (!g_cyc_ppu_no_fast && !(latch96 && (p.show_bg | p.show_spr) && cyc_ppu_render_line())) {
      u32 k = a12 ? a12_watched_run(n / 2, at) : 0;
      if (!k) k = steady_run(n / 2, !timeless);
      if (k) {
        if (timeless) cyc_board_ppu_bus_watch(g_cyc_ppu.vbus);
        n -= 2 * k;
        at += step * (u64)k;
        continue;
      }
    }
    if (!timeless) watch_clock_at(at);
    catch_up_dot();
    n -= 2;
    at += step;
  }
  if (n) {
    if (!timeless) watch_clock_at(at);
    catch_up_dot(false);
  }
  hw.cycles = cycles;
  hw.tick = tick;
}

// ---------------------------------------------------------------------------
// 9. MMC5's catch-up
// ---------------------------------------------------------------------------

// MMC5's idle checks owed up to master tick t (of the cycles begun by
// then), against the read strobe as it stands: all at once, as they all see
// the same strobe.
static inline void mmc5_idle_to(u64 t) {
  CycMmc5IdleOwed& o = g_cyc_mmc5_idle_owed;
  if (!o.count || o.first > t) return;
  const u32 ticks = cyc_bus_cycle_ticks();
  const u64 due = (t - o.first) / ticks + 1;
  const u32 n = due < o.count ? (u32)due : o.count;
  cyc_board_mmc5_idle_steps(g_cyc_ppu.rd != 0, n);
  o.first += (u64)ticks * n;
  o.count -= n;
}

// The checks that fell inside a steady run of k dots, its first phase at
// master tick `at`, its dots from d0 + 1 on: each sees the strobe of the
// dot whose phase came last before it. Without reads (rendering off, idle
// lines) the strobe stays off. On a line that reads, every even dot reads
// in its phase 1 (which clears the count, as the run's replayed reads
// did) and keeps the strobe on: a check counts one idle cycle on an odd
// dot, none on an even one, and a read after the last check clears it.
static void mmc5_idle_in_run(u64 at, u32 k, u32 d0, bool reading) {
  CycMmc5IdleOwed& o = g_cyc_mmc5_idle_owed;
  const u32 step = dot_ticks(), ticks = cyc_bus_cycle_ticks();
  const u64 last = at + (u64)step * (k - 1) + 2;
  u32 seen = 0;  // the dot the last check saw
  if (o.count && o.first <= last) {
    assert(o.first > at);
    const u64 due = (last - o.first) / ticks + 1;
    const u32 n = due < o.count ? (u32)due : o.count;
    seen = d0 + 1 + (u32)((o.first + (u64)ticks * (n - 1) - at - 1) / step);
    if (!reading) cyc_board_mmc5_idle_steps(false, n);
    o.first += (u64)ticks * n;
    o.count -= n;
  }
  const u32 e = d0 + k;
  if (reading && (seen || k > 1 || !(e & 1))) g_cyc_cart.mmc5_idle = seen == e && (e & 1) ? 1 : 0;
}

// The catch-up on MMC5: its per-cycle idle checks fall between the phases
// where their cycles began.
static __attribute__((noinline)) void sync_mmc5(u32 n) {
  // The checks of the settled cycle ends so far (the stretch goes on).
  if (g_cyc_mmc5_idle_owed.settled) cyc_board_mmc5_settled_owed();
  u64 at = g_cyc_ppu_owed_at;
  const u32 step = dot_ticks();
  if (g_cyc_ppu_owed_p2) {
    mmc5_idle_to(at);
    phase2_body();
    n--;
    at += p2_to_p1_ticks();
  }
  while (n >= 2) {
    mmc5_idle_to(at);
    if (!g_cyc_ppu_no_fast) {
      const CycPpu& p = g_cyc_ppu;
      const bool reading = (p.show_bg | p.show_spr) && cyc_ppu_render_line();
      const u32 d0 = p.dot;
      const u32 k = steady_run(n / 2);
      if (k) {
        mmc5_idle_in_run(at, k, d0, reading);
        n -= 2 * k;
        at += (u64)step * k;
        continue;
      }
    }
    s_in_range.checked = 0;
    phase1_body();
    mmc5_idle_to(at + 2);
    phase2_body();
    n -= 2;
    at += step;
  }
  if (n) {
    mmc5_idle_to(at);
    catch_up_dot(false);
  }
  mmc5_idle_to(~0ull);
}

// ---------------------------------------------------------------------------
// 10. The catch-up
// ---------------------------------------------------------------------------

void cyc_ppu_sync() {
  u32 n = g_cyc_ppu_owed;
  g_cyc_ppu_horizon = 0;
  if (n == 0) return;
  g_cyc_ppu_owed = 0;
  g_cyc_ppu_owed_total += n;
  s_fetch.checked = 0;
  s_in_range.checked = 0;
  if (g_cyc_cart.watches_ppu_bus) {
    sync_watched(n);
    return;
  }
  if (g_cyc_cart.mapper == 5) {
    sync_mmc5(n);
    return;
  }
  if (g_cyc_ppu_owed_p2) {
    phase2_body();
    n--;
  }
  // The MMC2/MMC4 latches trip on pattern fetches the steady runs do not
  // report: the board bounds them, and a latch that switched a bank in the
  // dots run one by one leaves the fetch windows stale.
  const bool latches = g_cyc_cart.mapper == 9 || g_cyc_cart.mapper == 10;
  while (n >= 2) {
    bool fetching = false;
    if (latches) s_fetch.built = 0;
    const u32 want = latches ? cyc_board_mmc2_steady_dots(n / 2, &fetching) : n / 2;
    const u32 k = g_cyc_ppu_no_fast || !want ? 0 : steady_run(want);
    if (k) {
      if (fetching) cyc_board_mmc2_steady_end();
      n -= 2 * k;
      continue;
    }
    catch_up_dot();
    n -= 2;
  }
  if (n) catch_up_dot(false);
}

// ---------------------------------------------------------------------------
// 11. Horizons
// ---------------------------------------------------------------------------

// Phases from the current position (the next phase a phase 2 when p2)
// before the phase 1 of dot `dot` of line `line` (a frame on when that is
// the current dot); two fewer for the dot an odd frame may skip.
struct PhasesBefore {
  u32 frame, cur;
  bool p2;
  u64 at;  // master tick of the next phase
  // Without the skipped dot: the latest the dot can come.
  u32 most(u32 line, u32 dot) const {
    u32 dist = (line * 341u + dot + frame - cur) % frame;
    if (dist == 0) dist = frame;
    return 2 * (dist - 1) + (p2 ? 1 : 0);
  }
  u32 operator()(u32 line, u32 dot) const {
    const u32 ph = most(line, dot);
    return ph > 2 ? ph - 2 : 0;
  }
  // Master tick of phase k from now (k = 0: the next phase): a dot's
  // phases are dot_ticks() apart, its phase 2 two ticks after its phase 1.
  u64 tick_of(u32 k) const {
    const u32 half = k & 1 ? (p2 ? p2_to_p1_ticks() : 2u) : 0u;
    return at + (u64)dot_ticks() * (k >> 1) + half;
  }
};

// For a render line in dots 260..319 with the background at $0000: the
// next dot on this line at which the sprite fetches can make a counting
// A12 rise (0: none). The pattern half being fetched puts out its address
// afresh each dot, so a $2000 write that just changed the sprite table or
// size can raise A12 on the next dot; else the next slot's pattern half.
// For 8x8 sprites the lows between the halves are too short for the filter
// once A12 was high, and the first rise must pass it.
static u32 next_sprite_rise(const PhasesBefore& before) {
  const CycPpu& p = g_cyc_ppu;
  const CycCart& c = g_cyc_cart;
  const u32 q = p.dot + 1u, g = 257 + ((q - 257) & ~7u);
  const bool in_half = q >= g + 4;
  if (p.sprite16) {
    if (!in_half) return g + 4;
    if ((p.load_tile & 1) && !c.a12_level) return q;
    return g + 12 <= 320 ? g + 12 : 0;
  }
  if (!p.sprite_table || c.a12_level) return 0;
  const u32 d = in_half ? q : g + 4;
  return before.tick_of(before.most(p.scanline, d)) / cyc_bus_cycle_ticks() >= c.a12_low_cycle + 3 ? d : 0;
}

// The quiet phases of an A12 watch, from where the PPU's fetches can make a
// counting rise (one after at least three CPU cycles of A12 low). Rendering
// off and settled, the bus follows v: no rise unless v has A12 high and the
// watch last saw it low. Rendering on and settled, a line's fetches keep A12
// low but for the pattern fetches (the second half of each 8-dot group, the
// background's table in dots 1..256 and 321..336 and at dot 0 after a render
// line, the sprites' in 257..320), so between two rises it is low four dots
// at most except before the first sprite fetch (dot 261) when the
// background is at $0000, and before the next line's first background
// pattern fetch (dot 325) when the sprites are: 8x8 sprites count at most
// once a line, at that dot; 8x16 ones (tiles from either table) anywhere in
// 261..325. The board's own bound holds too; the larger wins.
static u32 a12_quiet_phases(const PhasesBefore& before) {
  const u32 n = cyc_board_ppu_a12_clocks();
  if (n == ~0u) return ~0u;
  const u32 board = cyc_board_ppu_quiet_phases();
  const CycPpu& p = g_cyc_ppu;
  if (!(p.show_bg | p.show_spr)) {
    if (!cyc_ppu_can_skip()) return board;
    return ((p.v >> 12) & 1) && !g_cyc_cart.a12_level ? board : ~0u;
  }
  // With the background at $1000 the first pattern fetch of the pre-render
  // line can count too (after vertical blank with A12 low): left to the
  // board's bound.
  if (!steady_ok() || p.bg_table) return board;
  if (!p.sprite16 && !p.sprite_table) return ~0u;
  const u32 line = p.scanline, pre = cyc_ppu_pre_line();
  const bool render = cyc_ppu_render_line();
  const u32 next = line < 239 ? line + 1 : (line < pre ? pre : 0);
  // The first rise at dot `first` of line `at`, then `later` more at most
  // one a line.
  u32 first = 261, at = line, later = n - 1;
  if (render && p.dot >= 260 && p.dot < 320) {
    // Among the sprite fetches a $2000 write may just have changed their
    // table or size: the rest of the current pattern half counts too.
    const u32 d = next_sprite_rise(before);
    if (p.sprite16) {
      if (d) first = d;
      else at = next;
    } else if (d && n == 1) {
      first = d;
    } else {
      // A rise at d leaves the next for the next line.
      at = next;
      if (d) later = n - 2;
    }
  } else if (!render || p.dot >= 261) {
    at = next;
  }
  if (p.sprite16) later = 0;
  // A few phases short of the dot, for safety's sake.
  u64 h = before(at, first);
  h = h > 8 ? h - 8 : 0;
  h += (u64)later * 680;
  if (h < board) h = board;
  return h > 0xFFFFFFFEull ? 0xFFFFFFFEu : (u32)h;
}

// MMC5's quiet phases: with its /IRQ enabled, up to a few phases before the
// line start whose detection may raise or clear it. A line is found at its
// start (by dot 4), at most one a line and none but on the line after a
// render line; with rendering off there are no reads at all. The line
// that raises /IRQ is the (irq_line - line)th found from now.
static u32 mmc5_quiet_phases(const PhasesBefore& before) {
  const CycCart& c = g_cyc_cart;
  if (!c.mmc5_irq_enable || (!c.mmc5_irq_pending && c.mmc5_irq_line == 0)) return ~0u;
  const CycPpu& p = g_cyc_ppu;
  if (p.w2001_delay) return 0;
  if (!(p.show_bg | p.show_spr | p.eval_bg | p.eval_spr | p.instant_bg | p.instant_spr)) return ~0u;
  const u32 line = p.scanline;
  u32 at = 0;  // the line whose start may bring the next detection
  if (line < 239) {
    if (p.dot < 8) return 0;
    at = line + 1;
    if (!c.mmc5_irq_pending && c.mmc5_in_frame && c.mmc5_irq_line > c.mmc5_line) {
      const u32 target = line + (c.mmc5_irq_line - c.mmc5_line);
      at = target < 240 ? target : 0;
    }
  } else if (line == 239 && p.dot < 8) {
    return 0;
  }
  const u32 h = before(at, 0);
  return h > 8 ? h - 8 : 0;
}

u32 cyc_ppu_horizon_from(bool next_p2, u32 tick) {
  const CycPpu& p = g_cyc_ppu;
  if (p.read2002 || p.vblank_pending || p.vset) return 0;
  const u32 pre = cyc_ppu_pre_line();
  const PhasesBefore before{(pre + 1) * 341u, p.scanline * 341u + p.dot, next_p2,
                            g_cyc_hw.cycles * cyc_bus_cycle_ticks() + tick};
  u32 h = before(241, 1);
  const u32 clear = before(pre, 1);
  if (clear < h) h = clear;
  const int cb = g_cyc_line_callback_line;
  if (cb >= 0 && (u32)cb <= pre) {
    const u32 c = before((u32)cb, 0);
    if (c < h) h = c;
  }
  if (g_cyc_cart.watches_ppu_bus) {
    const u32 b = cyc_board_ppu_watch_a12() ? a12_quiet_phases(before) : cyc_board_ppu_quiet_phases();
    if (b < h) h = b;
  }
  if (g_cyc_cart.mapper == 5) {
    const u32 b = mmc5_quiet_phases(before);
    if (b < h) h = b;
  }
  return h;
}

// ---------------------------------------------------------------------------
// 12. $2002 read-ahead
// ---------------------------------------------------------------------------

// PAL's OAM refresh lines evaluate sprites, rendering on or off: there the
// overflow flag stands when it is set, or when no line of them the phases
// reach has more than seven sprites in range, the evaluation settled on a
// sprite boundary. No byte is in range of a line past 270.
static bool refresh_overflow_still(u32 line, u32 lines) {
  const CycPpu& p = g_cyc_ppu;
  if (!g_cyc_region.pal || p.overflow) return true;
  const u32 from = line > 265 ? line : 265, to = line + lines < 270 ? line + lines : 270;
  if (from > to) return true;
  if (p.eval_odd_corrupt | p.oamc_pending | p.oamc_disabled | p.oamc_disabled_now | p.oamc_reenabled) return false;
  if (p.oam_addr & 3) return false;
  s_in_range.checked = 0;  // OAM may have changed since the last catch-up
  const u64* in_range = in_range_lines(p.sprite16 ? 16 : 8);
  for (u32 l = from; l <= to; l++)
    if (__builtin_popcountll(in_range[l]) > 7) return false;
  return true;
}

// Whether the sprite 0 hit and overflow flags, as a $2002 read sees them,
// stand through the next `phases` owed phases: rendering off (no
// evaluation, no pixels), only idle lines ahead, or on render lines a hit
// that cannot come (the flag set, the chance gone, or no slot holding the
// first evaluated sprite on the lines ahead) and an overflow that cannot
// (set, or at most seven sprites in range of each line with the current
// line's evaluation on a sprite boundary); on PAL also the refresh lines'
// evaluation.
bool cyc_ppu_status_flags_still(u32 phases) {
  CycPpu& p = g_cyc_ppu;
  if (p.s0hit_pending1 | p.s0hit_pending2 || p.s0hit_late != p.s0hit || p.overflow_late != p.overflow)
    return false;
  if (p.w2001_delay) return false;  // the render flags may still change
  const u32 pre = cyc_ppu_pre_line(), line = p.scanline;
  const u32 lines = (p.dot + phases / 2 + 1) / 341;  // line starts the phases reach
  if (!refresh_overflow_still(line, lines)) return false;
  if (!(p.show_bg | p.show_spr | p.eval_bg | p.eval_spr | p.instant_bg | p.instant_spr)) return true;
  if (line >= 240 && line < pre) return line + lines < pre;
  if (line >= 240 || line + lines >= 240 || !steady_ok() || p.eval_odd_corrupt) return false;
  const bool no_hit = p.s0hit || !p.can_s0hit ||
                      (!p.cur_has_s0 && (lines == 0 || (lines == 1 && p.dot > 66 && !p.next_has_s0)));
  if (!no_hit) return false;
  if (p.overflow) return true;
  if (p.dot <= 256 && (p.oam_addr & 3)) return false;
  s_in_range.checked = 0;  // OAM may have changed since the last catch-up
  const u64* in_range = in_range_lines(p.sprite16 ? 16 : 8);
  for (u32 l = line; l <= line + lines; l++)
    if (__builtin_popcountll(in_range[l]) > 7) return false;
  return true;
}

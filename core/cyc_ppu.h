// Picture processor: dot-by-dot model at the level of its internal latches.
//
// Sections:
//   1. CycPpu, the saved register/latch record (its byte layout is the "PPU "
//      save-state section, so every offset is fixed and checked below)
//   2. Picture buffers and the 512-colour table
//   3. Capture data for the game layer (sprite tagging, background picture)
//   4. Clock phases and dot paths (called by the bus's master clock)
//   5. CPU register port $2000-$3FFF
//   6. PPU bus, fetches, sprites, pixels (rendering pipeline)
//   7. Palette quirk and colour table
//   8. Power-on
#pragma once

#include "core/cyc_bus.h"
#include "core/cyc_types.h"

// ---------------------------------------------------------------------------
// 1. CycPpu
// ---------------------------------------------------------------------------

// One-byte fields are 0/1 flags unless noted. Explicit pad bytes are written
// as zero so that the raw record is stable.
struct CycPpu {
  u16 scanline;            // 0..261 NTSC, 0..311 PAL; the last is pre-render
  u16 dot;                 // 0..340
  u8 odd_frame;
  u8 skipped_dot;          // line 0 began at dot 1 this frame; cleared at dot 2
  u8 nmi_enable;           // $2000 bit 7
  u8 inc32;                // $2000 bit 2
  u8 sprite16;             // $2000 bit 5
  u8 sprite_table;         // $2000 bit 3
  u8 bg_table;             // $2000 bit 4
  u8 greyscale;            // $2001 bit 0
  u8 emphasis;             // $2001 bits 5-7 (3-bit value)
  u8 show_bg8;             // $2001 bit 1
  u8 show_spr8;            // $2001 bit 2
  u8 show_bg;              // $2001 bit 3
  u8 show_spr;             // $2001 bit 4
  u8 eval_bg;              // copy of show_bg gating fetch/evaluation
  u8 eval_spr;
  u8 instant_bg;           // show_bg as last latched by $2001 or its delay
  u8 instant_spr;
  u8 render_count;         // dots since rendering went on, saturates at 5
  u8 w2001_value;
  u8 w2001_delay;
  u8 w2001_emph_delay;
  u8 w2001_oam_delay;
  u8 w2001_was_rendering;
  u8 w2005_value;
  u8 w2005_delay;
  u8 w2006_delay;
  u8 copy_v;               // the $2006 copy happened in this dot
  u8 pad31;
  u16 w2006_value;
  u16 w2006_old_v;
  u16 v;
  u16 t;
  u8 fine_x;
  u8 addr_latch;           // $2005/$2006 write toggle
  u8 vblank;
  u8 s0hit;
  u8 s0hit_late;
  u8 s0hit_pending1;
  u8 s0hit_pending2;
  u8 can_s0hit;
  u8 overflow;
  u8 overflow_late;
  u8 vset;
  u8 vset_latch1;
  u8 vset_latch2;
  u8 vblank_pending;
  u8 read2002;
  u8 io_bus;               // register-port open-bus latch
  u64 io_decay_clock;
  u64 io_decay_deadline[8];
  u64 io_decay_next;       // earliest deadline ahead, all ones when none
  u8 read_buffer;
  u8 oam_addr;
  u16 vbus;                // PPU address/data bus
  u8 octal_latch;
  u8 ale;
  u8 rd;
  u8 wr;
  u8 rd_sr;
  u8 wr_sr;
  u8 rl[5];
  u8 wl[5];
  u8 pd_rb;
  u8 rd_ale;
  u8 wr_ale;
  u8 db_par;
  u8 tstep_latch;
  u8 blnk_latch;
  u8 pal_enable;
  u8 write_data;
  u16 par_chr;
  u8 fetch_data;
  u8 commit;               // 1 tile, 2 attribute, 4 low plane, 8 high plane
  u8 lo_plane;
  u8 hi_plane;
  u8 attribute;
  u8 attr_latch;
  u16 bg_lo;
  u16 bg_hi;
  u16 attr_lo;
  u16 attr_hi;
  u8 oam2[32];
  u8 oam2_addr;
  u8 oam2_full;
  u8 oam2_reset;
  u8 eval_tick;
  u8 eval_wrapped;
  u8 eval_nine;
  u8 eval_odd_corrupt;
  u8 pad219;
  i16 sprite_row;
  u8 oam_buffer_in;
  u8 oam_buffer;
  u8 oam_latch;
  u8 spr_lo[8];
  u8 spr_hi[8];
  u8 spr_attr[8];
  u8 spr_x[8];
  u8 load_tile;
  u8 load_attr;
  u8 next_has_s0;
  u8 cur_has_s0;
  u8 oamc_disabled;
  u8 oamc_disabled_now;
  u8 oamc_pending;
  u8 oamc_index;
  u8 oamc_reenabled;
  u8 palc_disabled;
  u8 palc_v_left;
  u8 color[4];             // palette-value pipeline, color[0] newest
  u8 oam[256];
  u8 palette[32];
  u8 ciram[4096];          // two nametables, four with a four-screen board
};

#define CYC_PPU_OFF(f, o) static_assert(offsetof(CycPpu, f) == (o), "CycPpu." #f)
CYC_PPU_OFF(scanline, 0);
CYC_PPU_OFF(dot, 2);
CYC_PPU_OFF(odd_frame, 4);
CYC_PPU_OFF(skipped_dot, 5);
CYC_PPU_OFF(nmi_enable, 6);
CYC_PPU_OFF(inc32, 7);
CYC_PPU_OFF(sprite16, 8);
CYC_PPU_OFF(sprite_table, 9);
CYC_PPU_OFF(bg_table, 10);
CYC_PPU_OFF(greyscale, 11);
CYC_PPU_OFF(emphasis, 12);
CYC_PPU_OFF(show_bg8, 13);
CYC_PPU_OFF(show_spr8, 14);
CYC_PPU_OFF(show_bg, 15);
CYC_PPU_OFF(show_spr, 16);
CYC_PPU_OFF(eval_bg, 17);
CYC_PPU_OFF(eval_spr, 18);
CYC_PPU_OFF(instant_bg, 19);
CYC_PPU_OFF(instant_spr, 20);
CYC_PPU_OFF(render_count, 21);
CYC_PPU_OFF(w2001_value, 22);
CYC_PPU_OFF(w2001_delay, 23);
CYC_PPU_OFF(w2001_emph_delay, 24);
CYC_PPU_OFF(w2001_oam_delay, 25);
CYC_PPU_OFF(w2001_was_rendering, 26);
CYC_PPU_OFF(w2005_value, 27);
CYC_PPU_OFF(w2005_delay, 28);
CYC_PPU_OFF(w2006_delay, 29);
CYC_PPU_OFF(copy_v, 30);
CYC_PPU_OFF(w2006_value, 32);
CYC_PPU_OFF(w2006_old_v, 34);
CYC_PPU_OFF(v, 36);
CYC_PPU_OFF(t, 38);
CYC_PPU_OFF(fine_x, 40);
CYC_PPU_OFF(addr_latch, 41);
CYC_PPU_OFF(vblank, 42);
CYC_PPU_OFF(s0hit, 43);
CYC_PPU_OFF(s0hit_late, 44);
CYC_PPU_OFF(s0hit_pending1, 45);
CYC_PPU_OFF(s0hit_pending2, 46);
CYC_PPU_OFF(can_s0hit, 47);
CYC_PPU_OFF(overflow, 48);
CYC_PPU_OFF(overflow_late, 49);
CYC_PPU_OFF(vset, 50);
CYC_PPU_OFF(vset_latch1, 51);
CYC_PPU_OFF(vset_latch2, 52);
CYC_PPU_OFF(vblank_pending, 53);
CYC_PPU_OFF(read2002, 54);
CYC_PPU_OFF(io_bus, 55);
CYC_PPU_OFF(io_decay_clock, 56);
CYC_PPU_OFF(io_decay_deadline, 64);
CYC_PPU_OFF(io_decay_next, 128);
CYC_PPU_OFF(read_buffer, 136);
CYC_PPU_OFF(oam_addr, 137);
CYC_PPU_OFF(vbus, 138);
CYC_PPU_OFF(octal_latch, 140);
CYC_PPU_OFF(ale, 141);
CYC_PPU_OFF(rd, 142);
CYC_PPU_OFF(wr, 143);
CYC_PPU_OFF(rd_sr, 144);
CYC_PPU_OFF(wr_sr, 145);
CYC_PPU_OFF(rl, 146);
CYC_PPU_OFF(wl, 151);
CYC_PPU_OFF(pd_rb, 156);
CYC_PPU_OFF(rd_ale, 157);
CYC_PPU_OFF(wr_ale, 158);
CYC_PPU_OFF(db_par, 159);
CYC_PPU_OFF(tstep_latch, 160);
CYC_PPU_OFF(blnk_latch, 161);
CYC_PPU_OFF(pal_enable, 162);
CYC_PPU_OFF(write_data, 163);
CYC_PPU_OFF(par_chr, 164);
CYC_PPU_OFF(fetch_data, 166);
CYC_PPU_OFF(commit, 167);
CYC_PPU_OFF(lo_plane, 168);
CYC_PPU_OFF(hi_plane, 169);
CYC_PPU_OFF(attribute, 170);
CYC_PPU_OFF(attr_latch, 171);
CYC_PPU_OFF(bg_lo, 172);
CYC_PPU_OFF(bg_hi, 174);
CYC_PPU_OFF(attr_lo, 176);
CYC_PPU_OFF(attr_hi, 178);
CYC_PPU_OFF(oam2, 180);
CYC_PPU_OFF(oam2_addr, 212);
CYC_PPU_OFF(oam2_full, 213);
CYC_PPU_OFF(oam2_reset, 214);
CYC_PPU_OFF(eval_tick, 215);
CYC_PPU_OFF(eval_wrapped, 216);
CYC_PPU_OFF(eval_nine, 217);
CYC_PPU_OFF(eval_odd_corrupt, 218);
CYC_PPU_OFF(sprite_row, 220);
CYC_PPU_OFF(oam_buffer_in, 222);
CYC_PPU_OFF(oam_buffer, 223);
CYC_PPU_OFF(oam_latch, 224);
CYC_PPU_OFF(spr_lo, 225);
CYC_PPU_OFF(spr_hi, 233);
CYC_PPU_OFF(spr_attr, 241);
CYC_PPU_OFF(spr_x, 249);
CYC_PPU_OFF(load_tile, 257);
CYC_PPU_OFF(load_attr, 258);
CYC_PPU_OFF(next_has_s0, 259);
CYC_PPU_OFF(cur_has_s0, 260);
CYC_PPU_OFF(oamc_disabled, 261);
CYC_PPU_OFF(oamc_disabled_now, 262);
CYC_PPU_OFF(oamc_pending, 263);
CYC_PPU_OFF(oamc_index, 264);
CYC_PPU_OFF(oamc_reenabled, 265);
CYC_PPU_OFF(palc_disabled, 266);
CYC_PPU_OFF(palc_v_left, 267);
CYC_PPU_OFF(color, 268);
CYC_PPU_OFF(oam, 272);
CYC_PPU_OFF(palette, 528);
CYC_PPU_OFF(ciram, 560);
#undef CYC_PPU_OFF
static_assert(sizeof(CycPpu) == 4656, "CycPpu size");

// Size of the register/latch part that power-on zeroes and the field table names.
#define CYC_PPU_REG_BYTES 272

extern CycPpu g_cyc_ppu;

// Cached dot path: 0 undecided, 1 fast, 2 full. The bus sets it to 0 around
// every register access.
extern u8 g_cyc_ppu_path;
// The CPU-interface latch chain is at rest.
extern u8 g_cyc_ppu_io_idle;
// Test switch: with it set the fast path is never chosen (the differential
// test compares both).
extern u8 g_cyc_ppu_no_fast;

// Deferred running. Inside cyc_run_frame, on boards whose PPU side has no
// effect on the CPU side, the bus does not run the PPU's clock phases as
// they fall but counts them as owed, and the PPU catches up (cyc_ppu_sync)
// before anything can see it: a register access, a board access, the next
// vertical-blank or frame-end or line-callback dot, the frame's end. Nothing
// observable changes; the catch-up can run long stretches at once.
extern u8 g_cyc_ppu_lazy;        // deferred running is on (set by the frame runner)
extern u32 g_cyc_ppu_owed;       // clock phases owed
extern u8 g_cyc_ppu_owed_p2;     // the first owed phase is a phase 2
extern u64 g_cyc_ppu_owed_at;    // its master tick, CPU cycles * 12 + tick (phases follow 2 ticks apart)
extern u32 g_cyc_ppu_horizon;    // phases that may be owed before an observable dot
extern u64 g_cyc_ppu_owed_total; // phases ever run by catch-ups (statistics, tests)
extern u64 g_cyc_ppu_steady_total; // dots of them the steady runs took (statistics, tests)
// Test switch: with it set the PPU always runs in step with the CPU.
extern u8 g_cyc_ppu_no_lazy;
// True when the machine as loaded may run the PPU deferred (no trace, no
// Zapper, a board whose PPU side the catch-up can follow).
bool cyc_ppu_lazy_allowed();
// True when a write to `address` ($2007 or a mirror) now takes the owed
// phases with the access's own ticks in one catch-up (the bus then leaves
// them owed to it).
bool cyc_ppu_vram_write_merges(u16 address);
// Runs every owed phase.
void cyc_ppu_sync();
// Phases that may be owed from now (the next phase being a phase 2 when
// next_p2, at master tick `tick` of the current CPU cycle) before an
// observable dot runs; conservative.
u32 cyc_ppu_horizon_from(bool next_p2, u32 tick);

// ---------------------------------------------------------------------------
// 2. Picture buffers
// ---------------------------------------------------------------------------

#define CYC_PIC_W 256
#define CYC_PIC_H 240

// Pixel = emphasis << 6 | 6-bit palette value.
extern u16 g_cyc_picture[CYC_PIC_W * CYC_PIC_H];
// Per visible line, written at dot 1: u16 v (little-endian), fine_x, control
// bits, mask bits in $2001 layout, reserved 0.
extern u8 g_cyc_line_info[CYC_PIC_H * 6];
// 1 where the background pixel was opaque.
extern u8 g_cyc_pixel_info[CYC_PIC_W * CYC_PIC_H];
// 0xFFRRGGBB by 9-bit pixel value.
extern u32 g_cyc_palette_rgba[512];

// ---------------------------------------------------------------------------
// 3. Capture data for the game layer (not saved with the machine)
// ---------------------------------------------------------------------------

// Hook on $2004 writes of a sprite's X byte: (sprite 0..63, its four OAM
// bytes, user data) -> flag 0..63 (other values give 0).
typedef int (*CycOamWriteHook)(u32 sprite, const u8* bytes, void* user);

extern CycOamWriteHook g_cyc_oam_write_hook;
extern void* g_cyc_oam_write_user;
extern u8 g_cyc_ppu_spr_capture;
extern u8 g_cyc_ppu_bg_capture;
extern u8 g_cyc_spr_flags[64];
// 32 flags following secondary OAM bytes, then 8 per sprite slot.
extern u8 g_cyc_spr_slot_flags[40];
extern u8 g_cyc_spr_id_pipe[4];
extern u8 g_cyc_bg_pipe[4];
// Per pixel: winning sprite's colour value 1..3 | flag << 2, or 0.
extern u8 g_cyc_spr_id_map[CYC_PIC_W * CYC_PIC_H];
extern u16 g_cyc_bg_picture[CYC_PIC_W * CYC_PIC_H];
extern u8 g_cyc_bg_picture_done;

// ---------------------------------------------------------------------------
// 4. Clock phases and dot paths
// ---------------------------------------------------------------------------

// First and second clock phase of one dot; the bus's master clock calls them,
// strictly alternating, phase 1 first.
void cyc_ppu_phase1();
void cyc_ppu_phase2();

// True when the fast path may run this dot (nothing pending, rendering off).
bool cyc_ppu_can_skip();
// Fast phase 1; full phase 1; full phase 2.
void cyc_ppu_dot_fast();
void cyc_ppu_dot_full();
void cyc_ppu_dot_full2();

// ---------------------------------------------------------------------------
// 5. CPU register port
// ---------------------------------------------------------------------------

// CPU read/write of $2000-$3FFF (register = address & 7), called at the start
// of the bus cycle. Some accesses run master ticks of the bus themselves.
u8 cyc_ppu_read_reg(u16 address);
void cyc_ppu_write_reg(u16 address, u8 value);

// Open-bus decay: refresh the deadlines of the bits in mask; find the next one.
void cyc_ppu_io_refresh(u8 mask);
void cyc_ppu_io_next_decay();

// ---------------------------------------------------------------------------
// 6. Rendering pipeline
// ---------------------------------------------------------------------------

// CIRAM offset for the address currently on the PPU bus.
u32 cyc_ppu_nametable_addr();
// One PPU bus read at the current address; the data replaces vbus's low byte.
u8 cyc_ppu_bus_read();
// One PPU bus write of value at the current address.
void cyc_ppu_bus_write(u8 value);
// The byte a read of PPU address a gives with the read strobe on, on the
// boards whose PPU side has no hooks (the ones that may run deferred).
u8 cyc_ppu_plain_read(u32 a);
// The 1 KB window of such plain reads that holds a, or null when its bytes
// do not read straight through (a partly backed or wrapping bank).
const u8* cyc_ppu_plain_window(u32 a);
// What decides a pattern window besides the slots: nonzero while the board
// answers pattern reads itself (185 and 93 with their CHR disabled).
u32 cyc_ppu_chr_answer_key();
// Bytes of the CHR buffer the loader built (CHR RAM after ROM included).
u32 cyc_ppu_chr_buffer_size();
void cyc_ppu_increment_y();
void cyc_ppu_pattern_addr();
void cyc_ppu_bg_fetch();
void cyc_ppu_oam2_clear(bool pre);
void cyc_ppu_sprite_eval(bool pre);
void cyc_ppu_sprite_fetch();
void cyc_ppu_sprite_shift();
void cyc_ppu_pixel_mux();
void cyc_ppu_pixel();
// Phase-2 commit of the bytes fetched in this dot (commit bits).
void cyc_ppu_commit();

// Small shared predicates of the dot steps.
inline bool cyc_ppu_rendering() { return g_cyc_ppu.show_bg | g_cyc_ppu.show_spr; }
inline u32 cyc_ppu_pre_line() { return g_cyc_region.pal ? 311u : 261u; }
inline bool cyc_ppu_render_line() {
  return g_cyc_ppu.scanline < 240 || g_cyc_ppu.scanline == cyc_ppu_pre_line();
}
// The addresses a background tile's nametable and attribute fetches read for v.
inline u32 cyc_ppu_nt_addr(u32 v) { return 0x2000 | (v & 0x0FFF); }
inline u32 cyc_ppu_at_addr(u32 v) { return 0x23C0 | (v & 0x0C00) | ((v >> 4) & 0x38) | ((v >> 2) & 7); }
// PAL lines 265..310 keep evaluating sprites (OAM refresh).
inline bool cyc_ppu_pal_refresh_line() {
  return g_cyc_region.pal && g_cyc_ppu.scanline >= 265 && g_cyc_ppu.scanline <= 310;
}

// The line the sprite evaluation compares Y against: the line's low byte,
// but the whole line number on PAL's OAM refresh lines.
inline u32 cyc_ppu_eval_y() {
  return cyc_ppu_pal_refresh_line() ? g_cyc_ppu.scanline : (g_cyc_ppu.scanline & 0xFF);
}

// The emphasis bits a pixel carries ($2001 bits 5-7 as a 3-bit value): the
// PAL PPU swaps red and green.
inline u32 cyc_ppu_pixel_emphasis() {
  const u32 e = g_cyc_ppu.emphasis;
  return g_cyc_region.pal ? (e & 4) | (e & 1) << 1 | ((e >> 1) & 1) : e;
}

// A pattern byte mirrored left to right (horizontally flipped sprites).
inline u8 cyc_ppu_reverse_bits(u8 b) {
  u32 x = b;
  x = ((x & 0xF0) >> 4) | ((x & 0x0F) << 4);
  x = ((x & 0xCC) >> 2) | ((x & 0x33) << 2);
  x = ((x & 0xAA) >> 1) | ((x & 0x55) << 1);
  return (u8)x;
}

// Steps secondary OAM's address on unless it is full (wrapping sets full).
inline void cyc_ppu_advance_oam2() {
  CycPpu& p = g_cyc_ppu;
  if (p.oam2_full) return;
  if (++p.oam2_addr > 31) {
    p.oam2_addr = 0;
    p.oam2_full = 1;
  }
}

// The compare/copy step of an even evaluation dot: s the OAM address it
// starts from, w whether it may move it, f the odd-dot corruption flag, y
// the line compared against.
inline void cyc_ppu_eval_compare(u8 s, bool w, bool pre, u32 dot, bool f, u32 y) {
  CycPpu& p = g_cyc_ppu;
  const int h = p.sprite16 ? 16 : 8;
  if (p.eval_tick != 0) {
    if (p.eval_tick == 3) {
      const int dy = (int)p.scanline - (int)p.oam_buffer;
      if (dy < 0 || dy >= h) {
        if (p.oam2_full || w) p.oam_addr = (u8)((s + 1) & 0xFC);
      } else if (w) {
        p.oam_addr = (u8)(p.oam2_full ? s + 4 : s + 1);
      }
    } else if (w) {
      p.oam_addr = (u8)(s + 1);
    }
    p.eval_tick = (p.eval_tick + 1) & 3;
    if (!pre) cyc_ppu_advance_oam2();
  } else {
    p.sprite_row = (i16)(u16)(y - p.oam_buffer);
    if (p.eval_nine || pre || (u16)p.sprite_row >= h) {
      if (dot == 66) p.next_has_s0 = 0;
      if (w) {
        if (!p.oam2_full || p.eval_nine) p.oam_addr = (u8)((s + 4) & 0xFC);
        else p.oam_addr = (u8)((s & 3) == 3 ? s + 1 : s + 5);
      }
    } else {
      if (p.oam2_full) {
        p.eval_nine = 1;
        p.oam_addr = (u8)(s + 1);
        p.overflow = 1;
      } else {
        p.oam_addr = (u8)(s + 1);
        if (!f) cyc_ppu_advance_oam2();
        if (dot == 66) p.next_has_s0 = 1;
      }
      p.eval_tick = 1;
    }
  }
}

// Palette address of a PPU address ($3F10/14/18/1C mirror $3F00/04/08/0C).
inline u32 cyc_ppu_palette_index(u32 a) {
  return (a & 3) ? (a & 0x1F) : (a & 0x0F);
}

// ---------------------------------------------------------------------------
// 7. Palette quirk and colour table
// ---------------------------------------------------------------------------

// Palette corruption at alignment 2; type = the chosen pixel's colour value 0..3.
void cyc_ppu_palette_quirk(u32 type);
// Fills g_cyc_palette_rgba from the model of the video signal.
void cyc_ppu_build_palette();

// ---------------------------------------------------------------------------
// 8. Power-on
// ---------------------------------------------------------------------------

// Power-on values of the PPU record, OAM, palette and CIRAM; clears the
// picture buffers and the two path globals. Machine power-on calls it.
void cyc_ppu_power_on();
// Clears the game layer's capture arrays (the switches and hook stay).
void cyc_ppu_capture_clear();

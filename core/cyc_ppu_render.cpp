// PPU rendering pipeline: what a full-path dot does to draw.
//
// Sections:
//   1. PPU bus access (nametables, pattern memory, board hooks)
//   2. Scroll increments and the pattern address
//   3. Background fetch and commit
//   4. Secondary-OAM clear, sprite evaluation, sprite fetch, sprite shifters
//   5. Pixel multiplexer and picture output
#include <cstdlib>

#include "core/cart/cyc_board_mmc5.h"
#include "core/cart/cyc_board_vrc.h"
#include "core/cart/cyc_cart.h"
#include "core/cyc_bus.h"
#include "core/cyc_ppu.h"

// ---------------------------------------------------------------------------
// 1. PPU bus access
// ---------------------------------------------------------------------------

u32 cyc_ppu_nametable_addr() {
  // Builds an index into ciram. A board that drives address bit 10 itself takes precedence over
  // four-screen memory, which takes precedence over the mirroring setting.
  const CycPpu& p = g_cyc_ppu;
  const CycCart& c = g_cyc_cart;
  u32 page;
  if (cyc_board_has_nametable_a10()) {
    page = cyc_board_nametable_a10(p.vbus) & 0x400;
  } else if (c.info.four_screen) {
    page = p.vbus & 0x0C00;
  } else {
    switch (c.mirroring) {
      // Moves address bit 11 down to bit 10, so $2000 and $2400 share page 0 while $2800 and $2C00
      // share page 0x400. Mirroring 1 uses bit 10 directly and pairs them the other way.
      case 0: page = (p.vbus >> 1) & 0x400; break;
      case 1: page = p.vbus & 0x400; break;
      case 3: page = 0x400; break;
      default: page = 0; break;
    }
  }
  // The low byte comes from the octal latch because the low half of vbus doubles as the data bus
  // and may already hold data.
  return page | (p.vbus & 0x300) | p.octal_latch;
}

// Size of the CHR buffer the loader built: the power-of-two part plus the CHR
// RAM appended after it (boards with both).
static inline u32 chr_buffer_size() {
  const CycCart& c = g_cyc_cart;
  u32 n = c.chr_banks * 1024u;
  if (c.chr_ram_offset != 0) n = c.chr_ram_offset + c.chr_ram_size;
  return n;
}

u32 cyc_ppu_chr_buffer_size() { return chr_buffer_size(); }

static inline u32 chr_offset(u32 a) {
  const CycCart& c = g_cyc_cart;
  // Slots hold byte offsets of 1 KB windows, and the low ten bits are ORed in, which equals adding
  // them when the base is 1 KB aligned. The modulo applies to CHR RAM alone, so the callers still
  // compare the result with chr_buffer_size before touching the buffer.
  u32 off = c.mapper == 5 ? cyc_board_mmc5_chr_addr((u16)a) : (c.chr_slots[a >> 10] | (a & 0x3FF));
  if (c.chr_is_ram && c.chr_size != 0) off %= c.chr_size;
  return off;
}

// Board 185 answers pattern reads itself while its CHR is disabled.
static inline bool cnrom_protect_chr_enabled() {
  const CycCart& c = g_cyc_cart;
  const u8 s = c.info.submapper;
  // Submappers 4 to 7 expect latch values 0 to 3: submapper 6 enables CHR when the low two latch
  // bits are 2. Submapper 0 has no such key and goes by the enable count.
  if (s != 0) return (c.latch & 3) == (u8)(s - 4);
  return c.chr_enable_count > 2;
}

// A pattern read the board answers with the address's low byte (what the
// latch holds): 185 with its CHR disabled (bit 0 then reads 1), 93 with its
// CHR off. 0: CHR answers; else the bit 0 forced plus one.
static inline u32 chr_answered_by_board() {
  const CycCart& c = g_cyc_cart;
  if (c.mapper == 185) return cnrom_protect_chr_enabled() ? 0 : 2;
  if (c.mapper == 93) return (c.control & 1) ? 0 : 1;
  return 0;
}

// The same answers as a 1 KB window each: entry a is a's low byte.
static const struct LowBytePages {
  u8 page[2][1024];
  LowBytePages() {
    for (u32 i = 0; i < 1024; i++) {
      page[0][i] = (u8)i;
      page[1][i] = (u8)(i | 1);
    }
  }
} s_low_byte;

// Nonzero answers are the s_low_byte page number plus one. The result follows the board's current
// latch and control registers, so it can change after a register write.
u32 cyc_ppu_chr_answer_key() { return chr_answered_by_board(); }

u8 cyc_ppu_bus_read() {
  CycPpu& p = g_cyc_ppu;
  CycCart& c = g_cyc_cart;
  // Taken before anything drives the bus: this is the data a simultaneous write stores, and also
  // what stays on the bus when nothing is reading.
  const u8 low = p.vbus & 0xFF;
  u8 result;
  if (p.vbus & 0x2000) {
    u8 value = low;
    if (cyc_board_nametable_fetch((u16)((p.vbus & 0x3F00) | p.octal_latch), p.rd != 0, &value)) {
      result = value;
    } else {
      result = p.ciram[cyc_ppu_nametable_addr()];
    }
  } else {
    const u32 a = (((u32)p.vbus & 0xFF00) | p.octal_latch) & 0x1FFF;
    const u32 slot = a >> 10;
    if ((c.chr_ciram_mask >> slot) & 1) {
      // This pattern slot is mapped to nametable RAM. The write comes first, so a read in the same
      // access sees the new byte, whereas the CHR branch below reads before it writes.
      const u32 off = (c.chr_slots[slot] | (a & 0x3FF)) & 0xFFF;
      if (p.wr) p.ciram[off] = low;
      result = p.rd ? p.ciram[off] : low;
    } else {
      const u32 off = chr_offset(a);
      const bool backed = c.chr != nullptr && off < chr_buffer_size();
      if (p.rd) {
        if (const u32 k = chr_answered_by_board()) {
          result = k == 2 ? (u8)(p.octal_latch | 1) : p.octal_latch;
        } else {
          // The offset was computed above, so whatever this call changes in the board cannot alter
          // where the current byte comes from.
          if (c.mapper == 5) cyc_board_mmc5_scanline((u16)a);
          result = backed ? c.chr[off] : 0;
          // Records the address of the first read since the pending mark was cleared. Later reads
          // do not overwrite it while the mark stands, and the bank used for this read is already
          // fixed.
          if ((c.mapper == 9 || c.mapper == 10) && !c.chr_latch_pending) {
            c.chr_latch_pending = 1;
            c.last_ppu_addr = (u16)a;
          }
        }
      } else {
        result = low;
      }
      if (p.wr && c.chr_writable[slot] && backed) c.chr[off] = low;
    }
  }
  // The byte read replaces the low half of the bus. cyc_ppu_commit depends on this for background
  // tiles, as it takes the tile number from vbus and not from fetch_data.
  p.vbus = (u16)((p.vbus & 0xFF00) | result);
  return result;
}

// Reads by a complete address instead of the latch, leaving vbus and the octal latch alone and
// skipping the mapper 5, 9 and 10 steps of cyc_ppu_bus_read.
u8 cyc_ppu_plain_read(u32 a) {
  CycPpu& p = g_cyc_ppu;
  const CycCart& c = g_cyc_cart;
  if (a & 0x2000) return cyc_ppu_plain_window(a)[a & 0x3FF];  // a nametable page is always whole
  a &= 0x1FFF;
  const u32 slot = a >> 10;
  if ((c.chr_ciram_mask >> slot) & 1) return p.ciram[(c.chr_slots[slot] | (a & 0x3FF)) & 0xFFF];
  if (const u32 k = chr_answered_by_board()) return s_low_byte.page[k - 1][a & 0x3FF];
  const u32 off = chr_offset(a);
  return (c.chr != nullptr && off < chr_buffer_size()) ? c.chr[off] : 0;
}

// Gives direct access to the 1 KB page holding an address, or null when a pattern page cannot be
// shown as one contiguous block. The pointer reflects the mapping at the time of the call, so it
// must be fetched again after a bank, mirroring or board answer change.
const u8* cyc_ppu_plain_window(u32 a) {
  CycPpu& p = g_cyc_ppu;
  const CycCart& c = g_cyc_cart;
  if (a & 0x2000) {
    const u8* w;
    if (cyc_board_nametable_window((u16)(a & 0x2C00), &w)) return w;
    return &p.ciram[cyc_cart_nametable_page((u16)(a & 0x2C00))];
  }
  const u32 slot = (a >> 10) & 7;
  const u32 base = c.chr_slots[slot];
  // With an unaligned base, ORing in the low address bits does not walk through consecutive bytes,
  // so no single pointer can stand for the window.
  if ((base & 0x3FF) != 0) return nullptr;
  if ((c.chr_ciram_mask >> slot) & 1) return &p.ciram[base & 0xC00];
  if (const u32 k = chr_answered_by_board()) return s_low_byte.page[k - 1];
  if (c.chr == nullptr || base + 0x400 > chr_buffer_size()) return nullptr;
  // chr_offset wraps at chr_size, so a window running past it would continue at the start of the
  // RAM and not be contiguous.
  if (c.chr_is_ram && c.chr_size != 0 && base + 0x400 > c.chr_size) return nullptr;
  return &c.chr[base];
}

void cyc_ppu_bus_write(u8 value) {
  CycPpu& p = g_cyc_ppu;
  CycCart& c = g_cyc_cart;
  // The palette test must come first because these addresses also have bit 0x2000 set; otherwise
  // the byte would land in a nametable. This and the nametable branch do not test p.wr, unlike the
  // pattern branch below.
  if ((p.vbus & 0x3FFF) >= 0x3F00) {
    p.palette[cyc_ppu_palette_index(p.vbus)] = value & 0x3F;
    return;
  }
  if (p.vbus & 0x2000) {
    const u32 q = (p.vbus >> 10) & 3;
    switch (c.mapper) {
      case 5: {
        // Each quadrant has a two-bit field in mmc5_nt_map. A map of 0x44 gives modes 0, 1, 0, 1
        // for quadrants 0 to 3. Modes 0 and 1 pick a ciram page, mode 2 the internal RAM while its
        // mode is below 2, and mode 3 drops the write.
        const u32 mode = (c.mmc5_nt_map >> (2 * q)) & 3;
        const u32 off = ((p.vbus >> 8) & 3) * 256u + p.octal_latch;
        if (mode <= 1) p.ciram[mode * 1024 + off] = value;
        else if (mode == 2 && c.mmc5_exram_mode < 2) c.internal_ram[off] = value;
        return;
      }
      case 68:
        if (c.control & 0x10) return;
        break;
      case 19:
        // A register value below 0xE0 means the quadrant is not backed by ciram, so the write is
        // dropped.
        if (c.namco.regs[8 + q] < 0xE0) return;
        break;
      case 24:
      case 26:
        // Nametables in CHR: writes reach it only when the CHR is RAM.
        if (c.control & 0x10) {
          if (c.chr_is_ram && c.chr != nullptr && c.chr_size != 0) {
            const u32 a = (((u32)p.vbus & 0x300) | p.octal_latch) & 0x3FF;
            const u32 off = (a | cyc_board_vrc6_chr_addr(q) << 10) % c.chr_size;
            if (off < chr_buffer_size()) c.chr[off] = value;
          }
          return;
        }
        break;
      default:
        break;
    }
    p.ciram[cyc_ppu_nametable_addr()] = value;
    return;
  }
  if (!p.wr) return;
  const u32 a = (((u32)p.vbus & 0xFF00) | p.octal_latch) & 0x1FFF;
  const u32 slot = a >> 10;
  if ((c.chr_ciram_mask >> slot) & 1) {
    p.ciram[(c.chr_slots[slot] | (a & 0x3FF)) & 0xFFF] = value;
  } else if (c.chr_writable[slot]) {
    const u32 off = chr_offset(a);
    if (c.chr != nullptr && off < chr_buffer_size()) c.chr[off] = value;
  }
}

// ---------------------------------------------------------------------------
// 2. Scroll increments and the pattern address
// ---------------------------------------------------------------------------

void cyc_ppu_increment_y() {
  CycPpu& p = g_cyc_ppu;
  if (p.copy_v) {
    // The $2006 copy and the increment land in the same dot: both drive v.
    p.v = p.w2006_value & p.w2006_old_v & 0x7FFF;
    return;
  }
  u32 v = p.v;
  // Bits 12 to 14 count the pixel row within a tile. Until that reaches 7, the step is a plain add
  // that cannot disturb the other fields.
  if ((v >> 12) < 7) {
    v += 0x1000;
  } else {
    v &= 0x0FFF;
    u32 y = (v >> 5) & 31;
    // Row 29 is the last visible tile row, so it wraps and flips to the other vertical nametable:
    // v = 0x73A5 becomes 0x0805. Row 31 wraps without the flip, and row 30 simply moves on to 31.
    if (y == 29) {
      y = 0;
      v ^= 0x800;
    } else if (y == 31) {
      y = 0;
    } else {
      y++;
    }
    v = (v & ~0x03E0u) | (y << 5);
  }
  p.v = (u16)(v & 0x7FFF);
}

void cyc_ppu_pattern_addr() {
  CycPpu& p = g_cyc_ppu;
  if (p.dot >= 256 && p.dot <= 320) {
    const u32 flip = (p.load_attr >> 7) & 1;
    u32 r = (u16)p.sprite_row;
    // Inverting the row and keeping its low three bits mirrors it within the tile: row 2 becomes
    // 5.
    if (flip) r = ~r;
    if (p.sprite16) {
      // In 8x16 mode bit 0 of the tile number selects the pattern table, and address bit 4 selects
      // the upper or lower tile instead. Flipping swaps the halves too: flipped row 10 gives bit 4
      // = 0 and row 5, which is 15 - 10.
      p.par_chr = (u16)((p.par_chr & 0x0FE8) | ((flip ^ ((u32)(p.sprite_row >> 3))) & 1) << 4 |
                        (r & 7) | (u32)(p.load_tile & 1) << 12);
    } else {
      p.par_chr = (u16)((p.par_chr & 0x0FF8) | (r & 7) | (u32)p.sprite_table << 12);
    }
  } else {
    p.par_chr = (u16)((p.par_chr & 0x0FF8) | ((p.v >> 12) & 7) | (u32)p.bg_table << 12);
  }
}

// ---------------------------------------------------------------------------
// 3. Background fetch and commit
// ---------------------------------------------------------------------------

void cyc_ppu_bg_fetch() {
  CycPpu& p = g_cyc_ppu;
  // While a read is active the latch takes the bus before this step changes it; without a read,
  // the line at the end latches the address this step has just placed.
  if (p.ale && p.rd) p.octal_latch = p.vbus & 0xFF;
  const u32 o = p.octal_latch;
  const u32 v = p.v;
  // Background fetches take eight dots: even steps put out an address and odd steps read the byte
  // and mark it for cyc_ppu_commit. In dots 257 to 320 cyc_ppu_sprite_fetch calls this for its
  // nametable reads, so the step is forced to 1 whatever the dot.
  const u32 step = (p.dot >= 257 && p.dot <= 320) ? 1 : ((p.dot - 1u) & 7);
  switch (step) {
    case 0:
      p.vbus = cyc_ppu_nt_addr(v);
      break;
    case 1:
      p.vbus = (u16)(0x2000 | (v & 0x0F00) | o);
      p.fetch_data = cyc_ppu_bus_read();
      p.commit |= 1;
      break;
    case 2:
      p.vbus = cyc_ppu_at_addr(v);
      break;
    case 3:
      p.vbus = (u16)(0x2300 | (v & 0x0C00) | o);
      p.fetch_data = cyc_ppu_bus_read();
      p.commit |= 2;
      break;
    case 4:
      cyc_ppu_pattern_addr();
      // Address bit 3 picks the bit plane: cleared here for the low plane, set in step 6 for the
      // high one.
      p.par_chr &= 0x1FF7;
      p.vbus = p.par_chr;
      break;
    case 5:
      p.vbus = (u16)((p.par_chr & 0xFF00) | o);
      p.fetch_data = cyc_ppu_bus_read();
      p.commit |= 4;
      break;
    case 6:
      cyc_ppu_pattern_addr();
      p.par_chr |= 8;
      p.vbus = p.par_chr;
      break;
    default:
      p.vbus = (u16)((p.par_chr & 0xFF00) | o);
      p.fetch_data = cyc_ppu_bus_read();
      p.commit |= 8;
      break;
  }
  if (p.ale && !p.rd) p.octal_latch = p.vbus & 0xFF;
}

void cyc_ppu_commit() {
  CycPpu& p = g_cyc_ppu;
  const u8 d = p.fetch_data;
  if (p.commit & 1) {
    // During the sprite dots the nametable byte is discarded and the sprite's own tile number goes
    // into the pattern address, where it waits for the pattern steps of cyc_ppu_sprite_fetch.
    const u32 tile = (p.dot >= 256 && p.dot <= 320) ? p.load_tile : (p.vbus & 0xFF);
    p.par_chr = (u16)((p.par_chr & 0x100F) | tile << 4);
  }
  if (p.commit & 2) {
    u32 a = d;
    // An attribute byte holds four two-bit palettes, one per 2x2 tile block, chosen by bit 1 of
    // the tile column and of the tile row. With d = 0xE4 and both bits set, the shifts total six
    // and give 3.
    if (p.v & 2) a >>= 2;
    if (p.v & 0x40) a >>= 4;
    p.attribute = a & 3;
  }
  if (p.commit & 4) p.lo_plane = d;
  if (p.commit & 8) {
    p.hi_plane = d;
    p.attr_latch = p.attribute;
    // New planes enter the low half of the shifters, behind the tile still being drawn from the
    // high half. The attribute goes to a latch that shift_bg feeds in one bit per dot.
    p.bg_lo = (u16)((p.bg_lo & 0xFF00) | p.lo_plane);
    p.bg_hi = (u16)((p.bg_hi & 0xFF00) | d);
    // Column 31 wraps to 0 and flips to the other horizontal nametable; a plain add would carry
    // into the row field.
    if ((p.v & 0x1F) == 31) p.v = (u16)((p.v & 0x7FE0) ^ 0x400);
    else p.v = (u16)((p.v + 1) & 0x7FFF);
  }
  p.commit = 0;
}

// ---------------------------------------------------------------------------
// 4. Sprites
// ---------------------------------------------------------------------------

static inline void advance_oam2() {
  CycPpu& p = g_cyc_ppu;
  if (++p.oam2_addr > 31) {
    p.oam2_addr = 0;
    p.oam2_full = 1;
  }
}

static inline bool sprites_active() {
  const CycPpu& p = g_cyc_ppu;
  return p.eval_bg || p.eval_spr || cyc_ppu_pal_refresh_line();
}

// Switch-off during a line arms the OAM row copy of the next re-enable.
static inline void arm_oam_copy() {
  CycPpu& p = g_cyc_ppu;
  p.oamc_index = p.oam2_addr;
  p.oamc_disabled = 0;
  p.oamc_disabled_now = 0;
  p.oamc_pending = 1;
}

void cyc_ppu_oam2_clear(bool pre) {
  CycPpu& p = g_cyc_ppu;
  const bool active = sprites_active();
  const u32 dot = p.dot;
  if (dot & 1) {
    if (!active) return;
    // Odd dots load the buffer and even dots store it, so 64 dots cover the 32 bytes. The
    // pre-render line reads secondary OAM back instead, and its even dots store nothing.
    p.oam_buffer_in = pre ? p.oam2[p.oam2_addr] : 0xFF;
    if (dot == 1) {
      p.eval_tick = 0;
      p.eval_wrapped = 0;
      p.oam2_addr = 0;
    }
    if (p.oamc_disabled || p.oamc_disabled_now) arm_oam_copy();
  } else if (dot == 0) {
    if (active && !p.oam2_full) advance_oam2();
  } else if (active) {
    if (!pre) {
      p.oam2[p.oam2_addr] = p.oam_buffer;
      if (g_cyc_ppu_spr_capture) g_cyc_spr_slot_flags[p.oam2_addr] = 0;
    }
    // Sampled before arm_oam_copy, which clears both marks. When just the immediate mark is set,
    // the copy is armed at dot 64 alone and oamc_index keeps its earlier value.
    const bool only_now = p.oamc_disabled_now && !p.oamc_disabled;
    if (p.oamc_disabled) arm_oam_copy();
    if (!p.oam2_full) advance_oam2();
    if (only_now && dot == 64) {
      p.oamc_disabled = 0;
      p.oamc_disabled_now = 0;
      p.oamc_pending = 1;
    }
  } else if (p.oamc_disabled || p.oamc_disabled_now) {
    arm_oam_copy();
  }
}

void cyc_ppu_sprite_eval(bool pre) {
  CycPpu& p = g_cyc_ppu;
  const bool refresh = cyc_ppu_pal_refresh_line();
  const u32 dot = p.dot;
  u8 f;
  if (dot == 65 && (p.eval_bg || p.eval_spr || refresh)) {
    p.eval_nine = 0;
    p.eval_odd_corrupt = 0;
    p.eval_wrapped = 0;
    f = 0;
  } else {
    // Carries over whether the preceding odd dot already bumped oam_addr during a switch-off; if
    // so, w below is false and this even dot does not step the address itself.
    f = p.eval_odd_corrupt;
  }
  if (!(p.instant_bg || p.instant_spr || p.oamc_disabled_now || refresh)) return;
  if (dot & 1) {
    p.oam_buffer_in = p.oam[p.oam_addr];
    if (p.oamc_disabled_now) {
      p.oamc_disabled = 0;
      if (!pre) p.oam_addr++;
      p.eval_odd_corrupt = 1;
    }
    return;
  }
  const bool w = !(f || pre);
  const u8 s = p.oam_addr;
  if (p.eval_wrapped) {
    // After all sprites have been scanned the address still moves on to the next multiple of four:
    // 0x0D becomes 0x10 and 0xFC wraps to 0.
    if (w) p.oam_addr = (u8)((p.oam_addr + 4) & 0xFC);
    p.oam_buffer_in = p.oam2[p.oam2_addr];
  } else {
    if (!p.oam2_full && !pre) {
      // The byte is stored before the compare call runs, and its capture flag is taken from the
      // sprite number s >> 2. Once secondary OAM is full, nothing more is stored.
      p.oam2[p.oam2_addr] = p.oam_buffer;
      if (g_cyc_ppu_spr_capture) g_cyc_spr_slot_flags[p.oam2_addr] = g_cyc_spr_flags[s >> 2];
    }
    // Keeps the address used for the store, so the buffer is reloaded from there even if the
    // compare call moves oam2_addr.
    const u8 read_at = p.oam2_addr;
    cyc_ppu_eval_compare(s, w, pre, dot, f, cyc_ppu_eval_y());
    p.eval_odd_corrupt = 0;
    // A result that is lower than before and within the first sprite means the scan passed the end
    // of OAM, as when 0xFC steps to 0x00.
    if (p.oam_addr < s && p.oam_addr < 4) p.eval_wrapped = 1;
    p.oam_buffer_in = p.oam2[read_at];
    f = 0;
  }
  if (p.oamc_disabled_now) {
    p.oamc_disabled = 0;
    p.oamc_pending = 1;
    // A switch-off in the middle of a slot rounds up to the next one: 0x0D becomes 0x10. From the
    // last slot the sum is 32, which wraps to 0 and marks secondary OAM full.
    if ((p.oam2_addr & 3) && !p.eval_wrapped && !pre) {
      p.oam2_addr = (u8)((p.oam2_addr & 0xFC) + 4);
      if (p.oam2_addr == 32) {
        p.oam2_addr = 0;
        p.oam2_full = 1;
      }
    }
    // f can still be nonzero here only through the wrapped branch, since the other branch clears
    // it.
    p.oamc_index = (dot == 256) ? (f == 0 ? 1 : 0) : p.oam2_addr;
    p.oamc_disabled_now = 0;
  }
}


static inline u8 sprite_pattern_read(u32 slot) {
  CycPpu& p = g_cyc_ppu;
  // The read happens even for a row outside the sprite, because it also updates vbus and the board
  // state.
  const u8 b = cyc_ppu_bus_read();
  const u32 h = p.sprite16 ? 16 : 8;
  // The unsigned cast turns a negative row into a large one, so a single test rejects lines above
  // and below the sprite. Scanline 10 with y = 20 gives 65526, and the slot gets transparent bits.
  if ((u16)p.sprite_row >= h) return 0;
  return (p.spr_attr[slot] & 0x40) ? cyc_ppu_reverse_bits(b) : b;
}

// With capture on, a slot keeps its flag only while every byte copied for it
// carries the same one.
static inline void slot_flag_check(u32 slot) {
  if (!g_cyc_ppu_spr_capture) return;
  const CycPpu& p = g_cyc_ppu;
  if (g_cyc_spr_slot_flags[32 + slot] != g_cyc_spr_slot_flags[p.oam2_addr & 31])
    g_cyc_spr_slot_flags[32 + slot] = 0;
}

void cyc_ppu_sprite_fetch() {
  CycPpu& p = g_cyc_ppu;
  const bool active = sprites_active();
  if (active) p.oam_addr = 0;
  p.cur_has_s0 = p.next_has_s0;
  if (p.oamc_disabled) arm_oam_copy();
  if (p.rd) p.octal_latch = p.vbus & 0xFF;
  if (!active) {
    p.oam_buffer_in = p.oam[p.oam_addr];
  } else {
    p.oam_buffer_in = p.oam2[p.oam2_addr];
    // Eight dots per slot: dot 257 starts slot 0 and dot 320 ends slot 7. Secondary OAM advances
    // at steps 0, 1, 2 and 7, four bytes in all, so the address rests on the x byte from step 3
    // onward.
    const u32 slot = ((p.dot - 1u) >> 3) & 7;
    switch ((p.dot - 1u) & 7) {
      case 0:
        if (g_cyc_ppu_spr_capture) g_cyc_spr_slot_flags[32 + slot] = g_cyc_spr_slot_flags[p.oam2_addr];
        p.vbus = cyc_ppu_nt_addr(p.v);
        if (!p.oam2_full) advance_oam2();
        break;
      case 1:
        slot_flag_check(slot);
        p.sprite_row = (i16)(u16)((p.scanline & 0xFF) - p.oam_buffer);
        cyc_ppu_bg_fetch();
        if (!p.oam2_full) advance_oam2();
        break;
      case 2:
        slot_flag_check(slot);
        p.load_tile = p.oam_buffer;
        p.vbus = cyc_ppu_nt_addr(p.v);
        if (!p.oam2_full) advance_oam2();
        break;
      case 3:
        slot_flag_check(slot);
        p.spr_attr[slot] = p.load_attr = p.oam_buffer;
        cyc_ppu_bg_fetch();
        break;
      case 4:
        p.spr_x[slot] = p.oam_buffer;
        cyc_ppu_pattern_addr();
        p.par_chr &= 0x1FF7;
        p.vbus = p.par_chr;
        break;
      case 5:
        cyc_ppu_pattern_addr();
        p.par_chr &= 0x1FF7;
        p.vbus = (u16)((p.par_chr & 0x1F00) | p.octal_latch);
        p.spr_lo[slot] = sprite_pattern_read(slot);
        break;
      case 6:
        cyc_ppu_pattern_addr();
        p.par_chr |= 8;
        p.vbus = p.par_chr;
        break;
      default:
        cyc_ppu_pattern_addr();
        p.par_chr |= 8;
        p.vbus = (u16)((p.par_chr & 0xFF00) | p.octal_latch);
        p.spr_hi[slot] = sprite_pattern_read(slot);
        if (!p.oam2_full) advance_oam2();
        break;
    }
  }
  if (p.ale && !p.rd) p.octal_latch = p.vbus & 0xFF;
}

static inline bool any_sprite_bits() {
  const CycPpu& p = g_cyc_ppu;
  u64 lo, hi;
  __builtin_memcpy(&lo, p.spr_lo, 8);
  __builtin_memcpy(&hi, p.spr_hi, 8);
  return (lo | hi) != 0;
}

void cyc_ppu_sprite_shift() {
  CycPpu& p = g_cyc_ppu;
  u64 x, lo, hi;
  __builtin_memcpy(&x, p.spr_x, 8);
  __builtin_memcpy(&lo, p.spr_lo, 8);
  __builtin_memcpy(&hi, p.spr_hi, 8);
  if ((x | lo | hi) == 0) return;
  // All eight slots at once: counters above zero count down, the others shift.
  const u64 kLow7 = 0x7F7F7F7F7F7F7F7Full, kOnes = 0x0101010101010101ull;
  // Builds a mask of 0xFF for each zero counter and 0x00 for the rest. Adding 0x7F to the low
  // seven bits sets bit 7 unless they are zero, with no carry into the next byte: 0x05 gives 0x84,
  // 0x00 gives 0x7F. On a skipped dot all slots count as zero, so the counters hold.
  u64 zero = p.skipped_dot ? ~(u64)0 : ((~(((x & kLow7) + kLow7) | x | kLow7)) >> 7) * 0xFF;
  // Subtracts 1 from nonzero bytes alone, so no borrow can reach a neighbouring slot.
  x -= kOnes & ~zero;
  __builtin_memcpy(p.spr_x, &x, 8);
  if (cyc_ppu_rendering()) {
    // The 0xFE mask drops the bit that a 64-bit shift moves in from the slot below. Counters run
    // down even with rendering off, but patterns shift only while it is on.
    lo = (lo & ~zero) | ((lo << 1) & 0xFEFEFEFEFEFEFEFEull & zero);
    hi = (hi & ~zero) | ((hi << 1) & 0xFEFEFEFEFEFEFEFEull & zero);
    __builtin_memcpy(p.spr_lo, &lo, 8);
    __builtin_memcpy(p.spr_hi, &hi, 8);
  }
}

// ---------------------------------------------------------------------------
// 5. Pixel multiplexer and picture output
// ---------------------------------------------------------------------------

void cyc_ppu_pixel_mux() {
  CycPpu& p = g_cyc_ppu;
  const u32 dot = p.dot;
  const u32 x = dot - 1;
  const u32 line = p.scanline;
  u32 pb = 0, gb = 0;
  if (p.show_bg && (dot > 8 || p.show_bg8)) {
    // Fine x taps the shifter that many bits below its top: 0 reads bit 15, 7 reads bit 8. The
    // attribute shifters are tapped from bit 7 in the same way.
    const u32 n = 15u - p.fine_x;
    pb = ((p.bg_hi >> n) & 1) << 1 | ((p.bg_lo >> n) & 1);
    if (pb) {
      const u32 m = 7u - p.fine_x;
      gb = ((p.attr_hi >> m) & 1) << 1 | ((p.attr_lo >> m) & 1);
    }
  }
  if (line < 240) g_cyc_pixel_info[line * CYC_PIC_W + x] = pb != 0;

  int win = -1;
  u32 ps = 0;
  if (p.show_spr && (dot > 8 || p.show_spr8) && any_sprite_bits()) {
    for (u32 i = 0; i < 8; i++) {
      if (p.spr_x[i] == 0 || p.skipped_dot) {
        ps = (u32)(p.spr_hi[i] >> 7) << 1 | (p.spr_lo[i] >> 7);
        // The lowest slot with an opaque pixel wins before priority is looked at, so a sprite
        // behind the background still hides higher slots in front of it.
        if (ps) {
          win = (int)i;
          break;
        }
      }
    }
  }
  u32 pix, grp;
  bool sprite_chosen = false;
  if (win < 0) {
    pix = pb;
    grp = gb;
  } else {
    bool bg_wins;
    if (win == 0 && p.can_s0hit && p.cur_has_s0 && p.show_bg && pb) {
      // The hit does not depend on which layer is shown, and dot 256, the last column, cannot
      // produce one. Clearing can_s0hit stops repeats, while the pending mark takes two phase-2
      // latch steps to become s0hit.
      if ((p.show_spr8 || dot > 8) && dot < 256) {
        p.s0hit_pending1 = 1;
        p.can_s0hit = 0;
      }
      bg_wins = (p.spr_attr[0] & 0x20) != 0;
    } else {
      bg_wins = pb && (p.spr_attr[win] & 0x20);
    }
    if (bg_wins) {
      pix = pb;
      grp = gb;
    } else {
      pix = ps;
      // Bit 2 of the group selects the sprite half of the palette: palette 2 with pixel 3 gives
      // index 27. A transparent background pixel has group 0 and so reads entry 0.
      grp = (p.spr_attr[win] & 3) | 4;
      sprite_chosen = true;
    }
  }
  u32 index = pix | grp << 2;
  const bool ren = cyc_ppu_rendering() && line < 240;
  // With rendering off the picture shows entry 0, unless v points into the palette, in which case
  // the addressed entry is shown.
  if (!ren) index = ((p.v & 0x3F1F) >= 0x3F00) ? cyc_ppu_palette_index(p.v) : 0;
  if (p.palc_disabled || p.palc_v_left) {
    p.palc_disabled = 0;
    p.palc_v_left = 0;
    // Runs before the palette lookup so this pixel already shows the altered colour. It receives
    // the pixel's two pattern bits, not the index used while rendering is off.
    cyc_ppu_palette_quirk(pix);
  }
  p.color[0] = p.palette[index] & 0x3F;
  if (g_cyc_ppu_spr_capture) {
    const u8 flag = sprite_chosen ? g_cyc_spr_slot_flags[32 + win] : 0;
    // Packs the pixel value into two bits and the flag into the six above, so a flag of 64 or more
    // cannot fit and is recorded as 0.
    g_cyc_spr_id_pipe[0] = (sprite_chosen && flag < 64) ? (u8)(ps | (u32)flag << 2) : 0;
  }
  if (g_cyc_ppu_bg_capture) {
    g_cyc_bg_pipe[0] = p.palette[ren ? (pb | gb << 2) : index] & 0x3F;
  }
}

void cyc_ppu_pixel() {
  CycPpu& p = g_cyc_ppu;
  const u32 line = p.scanline;
  // A colour entering the pipeline at column dot - 1 leaves its last stage three dots later, hence
  // the 4. For dots below 4 the unsigned subtraction wraps and the range test rejects them.
  const u32 x = p.dot - 4u;
  if (line >= 240 || x >= 256) return;
  // Greyscale and emphasis are applied as the pixel leaves the pipeline, so they follow the
  // settings of this dot, not those of the dot that chose the colour.
  const u8 mask = p.greyscale ? 0x30 : 0x3F;
  const u32 e = cyc_ppu_pixel_emphasis();
  const u32 value = e << 6 | (p.color[3] & mask);
  const u32 i = line * CYC_PIC_W + x;
  g_cyc_picture[i] = (u16)value;
  if (g_cyc_ppu_spr_capture) g_cyc_spr_id_map[i] = g_cyc_spr_id_pipe[3];
  if (g_cyc_ppu_bg_capture) {
    g_cyc_bg_picture[i] = (u16)(e << 6 | (g_cyc_bg_pipe[3] & mask));
    if (i == CYC_PIC_W * CYC_PIC_H - 1) g_cyc_bg_picture_done = 1;
  }
  CycZapper& z = g_cyc_zapper;
  if (z.attached && z.x >= 0 && std::abs((int)x - z.x) <= 4 && std::abs((int)line - z.y) <= 4) {
    const u32 c = g_cyc_palette_rgba[value];
    // The weights sum to 256, so a grey of level n gives n * 256: level 85 yields 21760 and just
    // passes the test, 84 does not. Each bright pixel near the aim point sets light_until afresh
    // from the current dot count.
    const u32 lum = ((c >> 8) & 0xFF) * 150 + ((c >> 16) & 0xFF) * 77 + (c & 0xFF) * 29;
    if (lum > 21759) z.light_until = z.dot_count + 6820;
  }
}

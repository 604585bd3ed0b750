// MMC5 (mapper 5).
//
// Sections:
//   1. PRG banking and the RAM slot
//   2. CPU writes and reads, read snoop
//   3. Scanline detection, nametable bytes and CHR addresses
//   4. Per-cycle work: idle detection, timer, pulse timers
#include "core/cart/cyc_board_mmc5.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cart/cyc_board.h"
#include "core/cyc_bus.h"
#include "core/cyc_ppu.h"

// ---------------------------------------------------------------------------
// 1. PRG banking
// ---------------------------------------------------------------------------

u32 cyc_board_mmc5_ram_slot(u8 bank) {
  const CycCart& c = g_cyc_cart;
  const u32 b = bank & 15u;
  const u32 vol = c.info.prg_ram;
  const u32 bat = c.info.prg_nvram;
  const u32 size = c.prg_ram_size;
  // The result is a flag word: open bus, or the RAM flag with a byte offset. A cartridge without
  // RAM reads as open bus for every bank, and this early return also keeps the modulo below from
  // dividing by zero.
  if (size == 0 || !c.ram_present) return CYC_SLOT_OPEN;
  u32 off;
  if (vol != 0 && bat != 0 && vol + bat == size) {
    // Two chips: bit 2 picks the volatile one, the battery part follows it.
    off = (b & 3) * 8192;
    // Each chip wraps within its own size. With 8 KB of each kind, bank 5 gives 8192 % 8192 = 0 in
    // the volatile part, and bank 1 gives 0 + 8192, the start of the battery part.
    off = (b & 4) ? off % vol : off % bat + vol;
  } else if (size == 8192) {
    // A single 8 KB chip answers to banks with bit 2 clear, where the low two bits only mirror it.
    // Banks with bit 2 set select nothing.
    if (b & 4) return CYC_SLOT_OPEN;
    off = 0;
  } else if (size == 16384) {
    // Bit 2 alone picks one of two 8 KB halves: 4 * 2048 = 8192.
    off = (b & 4) * 2048;
  } else if (size == 32768) {
    if (b & 4) return CYC_SLOT_OPEN;
    off = (b & 3) * 8192;
  } else {
    // Other sizes wrap as one flat RAM: with 64 KB, bank 9 is 73728 % 65536 = 8192, the same as
    // bank 1.
    off = (b * 8192) % size;
  }
  return CYC_SLOT_RAM | (off & CYC_SLOT_RAM_MASK);
}

// One 8 KB window ($8000 + 0x2000 * w) from a register value: ROM with bit 7
// set (or when forced), else the RAM slot.
static void map8(u32 w, u32 value, bool rom) {
  CycCart& c = g_cyc_cart;
  if (rom || (value & 0x80)) {
    cyc_board_prg8(w, value & 0x7F);
    return;
  }
  const u32 d = cyc_board_mmc5_ram_slot((u8)value);
  c.prg_slots[w * 2] = d;
  // PRG slots cover 4 KB, so a window fills two neighbours. An open-bus word has no offset to
  // advance and is copied as it is.
  c.prg_slots[w * 2 + 1] = (d & CYC_SLOT_OPEN) ? d : d + 4096;
}

void cyc_board_mmc5_prg_sync() {
  CycCart& c = g_cyc_cart;
  const u8* r = c.mmc5_prg;  // $5113, $5114, $5115, $5116, $5117
  switch (c.mmc5_prg_mode & 3) {
    case 0:
      // One 32 KB bank: the window number replaces the low two bits of $5117. A value of 0xFF
      // yields 0xFC, 0xFD, 0xFE and 0xFF, which map8 cuts to ROM banks 0x7C to 0x7F.
      map8(0, r[4] & ~3u, true);
      map8(1, (r[4] & ~2u) | 1, true);
      map8(2, (r[4] & ~1u) | 2, true);
      map8(3, r[4] | 3u, true);
      break;
    case 1:
      // A 16 KB pair from $5115: bit 0 is forced to 0 and then 1, while bit 7 survives, so both
      // halves are ROM or both are RAM.
      map8(0, r[2] & ~1u, false);
      map8(1, r[2] | 1u, false);
      map8(2, r[4] & ~1u, true);
      map8(3, r[4] | 1u, true);
      break;
    case 2:
      map8(0, r[2] & ~1u, false);
      map8(1, r[2] | 1u, false);
      map8(2, r[3], false);
      map8(3, r[4], true);
      break;
    default:
      map8(0, r[1], false);
      map8(1, r[2], false);
      map8(2, r[3], false);
      map8(3, r[4], true);
      break;
  }
  // Peeks and the RAM views read $6000-$7FFF through prg_ram_bank.
  const u32 d = cyc_board_mmc5_ram_slot(r[0]);
  // An open slot becomes offset 0 here because prg_ram_bank cannot express open bus. The board's
  // own $6000 read and write paths call cyc_board_mmc5_ram_slot again and do see it.
  c.prg_ram_bank = (d & CYC_SLOT_OPEN) ? 0 : (d & CYC_SLOT_RAM_MASK);
}

void cyc_board_mmc5_reset() {
  CycCart& c = g_cyc_cart;
  // Mode 3 with 0xFF in $5117 puts the last ROM bank at $E000, where the CPU fetches its reset
  // vector. These registers must be set before the sync below builds the slots from them.
  c.mmc5_prg_mode = 3;
  // ram_write wants 2 and 1, so the values 1 and 2 keep the RAM write-protected until the program
  // unlocks it.
  c.mmc5_protect[0] = 1;
  c.mmc5_protect[1] = 2;
  c.mmc5_exram_mode = 3;
  c.mmc5_prg[1] = 0x80;
  c.mmc5_prg[2] = 0x81;
  c.mmc5_prg[3] = 0x82;
  c.mmc5_prg[4] = 0xFF;
  c.mmc5_pin_dir = 0xC0;
  c.mmc5_pcm = 0xFF;
  c.mmc5_last_addr = 0xFFFF;
  cyc_board_mmc5_prg_sync();
  for (u32 i = 0; i < 8; i++) cyc_board_chr1(i, i);
}

// ---------------------------------------------------------------------------
// 2. CPU writes and reads
// ---------------------------------------------------------------------------

static const u8 k_length_table[32] = {10, 254, 20, 2,  40, 4,  80, 6,  160, 8,  60, 10, 14, 12, 26, 14,
                                      12, 16,  24, 18, 48, 20, 96, 22, 192, 24, 72, 26, 16, 28, 32, 30};

// Bits 3 and 4 of $2001 enable background and sprites; either one makes the PPU fetch.
static bool rendering_on(u8 mask) { return (mask & 0x18) != 0; }

// A new frame (rendering turned on, or the NMI vector fetched).
static void frame_reset() {
  CycCart& c = g_cyc_cart;
  c.mmc5_repeats = 0;
  // 0xFFFF is no nametable address, so the next read cannot count as a repeat of an earlier one.
  c.mmc5_last_addr = 0xFFFF;
  c.mmc5_split_y = c.mmc5_split_scroll;
  c.mmc5_irq_pending = 0;
  c.mmc5_in_frame = 0;
  c.mmc5_line = 0;
}

// Writes into $6000-$FFFF land only in RAM windows, and only when both
// protect registers hold their unlock values.
static void ram_write(u16 address, u8 v) {
  CycCart& c = g_cyc_cart;
  if (c.mmc5_protect[0] != 2 || c.mmc5_protect[1] != 1) return;
  u32 d;
  u32 within;
  if (address < 0x8000) {
    d = cyc_board_mmc5_ram_slot(c.mmc5_prg[0]);
    within = address & 0x1FFFu;
  } else {
    // $8000-$FFFF divides into eight 4 KB slots: $A123 gives slot 2 and offset 0x123.
    d = c.prg_slots[(address >> 12) & 7];
    within = address & 0xFFFu;
  }
  // A slot holding ROM swallows the write, as does open bus.
  if ((d & CYC_SLOT_OPEN) || !(d & CYC_SLOT_RAM)) return;
  c.ram[((d & CYC_SLOT_RAM_MASK) + within) & CYC_SLOT_RAM_MASK] = v;
}

static void pulse_write(u16 address, u8 v) {
  CycCart& c = g_cyc_cart;
  const u32 ch = (address >> 2) & 1;
  const u32 reg = address & 3;
  CycMmc5Pulse& p = c.mmc5_pulse[ch];
  if (reg == 1) return;  // no sweep unit
  p.reg[reg] = v;
  if (reg == 3) {
    // The length loads only while $5015 enables the channel. The top five bits index the 32
    // entries, so v = 0x08 loads entry 1, which is 254.
    if (c.mmc5_status & (1u << ch)) p.length = k_length_table[v >> 3];
    p.step = 0;
    // The envelope restarts at the next quarter clock, in pulse_quarter, not at the write.
    p.start = 1;
  }
}

void cyc_board_mmc5_write(u16 address, u8 v) {
  CycCart& c = g_cyc_cart;
  if (address == 0x2000) {
    c.mmc5_ppu_ctrl = v;
    return;
  }
  if (address == 0x2001) {
    const bool was = rendering_on(c.mmc5_ppu_mask);
    const bool now = rendering_on(v);
    // Only the change from off to on starts a frame. The old mask is needed for that test, so the
    // new value is stored last.
    if (!was && now) frame_reset();
    if (was && !now) {
      c.mmc5_bg_fetch = 0;
      c.mmc5_in_split = 0;
    }
    c.mmc5_ppu_mask = v;
    return;
  }
  if (address >= 0x6000) {
    ram_write(address, v);
    return;
  }
  if (address >= 0x5C00) {
    // Mode 3 is read-only. Mode 2 stores the byte at any time, while modes 0 and 1 store 0 instead
    // of it when no frame is being drawn.
    if (c.mmc5_exram_mode < 3)
      c.internal_ram[address & 0x3FF] = (c.mmc5_exram_mode < 2 && !c.mmc5_in_frame) ? 0 : v;
    return;
  }
  // The pulses may run behind the CPU or with the APU: their registers see
  // them caught up.
  if (address >= 0x5000 && address <= 0x5015) cyc_board_sound_sync();
  if (address >= 0x5000 && address <= 0x5007) {
    pulse_write(address, v);
    return;
  }
  if (address >= 0x5113 && address <= 0x5117) {
    c.mmc5_prg[address - 0x5113] = v;
    cyc_board_mmc5_prg_sync();
    return;
  }
  if (address >= 0x5120 && address <= 0x512B) {
    const u32 wide = ((u32)c.mmc5_chr_upper << 8) | v;
    // Registers count in banks of the current mode's size and are stored in 1 KB units: in mode 1
    // (4 KB banks) the value 5 becomes 5 << 2 = 20. The upper bits are merged now, so a later
    // $5130 write leaves stored banks alone.
    c.mmc5_chr[address - 0x5120] = (u16)((wide << (3 - (c.mmc5_chr_mode & 3))) & 0x3FF);
    // Remembers which set was written last; it decides the set for 8x16 sprites when no frame is
    // being drawn.
    c.mmc5_last_set_b = address > 0x5127;
    return;
  }
  switch (address) {
    case 0x5010: c.mmc5_pcm_ctrl = v; break;
    case 0x5011:
      // Direct writes count only outside PCM read mode. Zero never becomes the level: it raises
      // the PCM interrupt flag and the old level stays.
      if (!(c.mmc5_pcm_ctrl & 1)) {
        if (v) {
          c.mmc5_pcm = v;
          c.mmc5_pcm_irq = 0;
        } else {
          c.mmc5_pcm_irq = 1;
        }
      }
      break;
    case 0x5015:
      c.mmc5_status = v & 3;
      // Disabling a channel empties its length at once. Enabling loads nothing; that takes a later
      // write to the channel's fourth register.
      if (!(v & 1)) c.mmc5_pulse[0].length = 0;
      if (!(v & 2)) c.mmc5_pulse[1].length = 0;
      break;
    case 0x5100:
      c.mmc5_prg_mode = v & 3;
      cyc_board_mmc5_prg_sync();
      break;
    case 0x5101: c.mmc5_chr_mode = v & 3; break;
    case 0x5102: c.mmc5_protect[0] = v & 3; break;
    case 0x5103: c.mmc5_protect[1] = v & 3; break;
    case 0x5104: c.mmc5_exram_mode = v & 3; break;
    case 0x5105: c.mmc5_nt_map = v; break;
    case 0x5106: c.mmc5_fill_tile = v; break;
    case 0x5107: c.mmc5_fill_attr = v & 3; break;
    case 0x5130: c.mmc5_chr_upper = v & 3; break;
    case 0x5200: c.mmc5_split_ctrl = v; break;
    case 0x5201:
      c.mmc5_split_scroll = v;
      // Within a frame the row counter keeps running, and the new scroll is taken up when the
      // counter is next reloaded.
      if (!c.mmc5_in_frame) c.mmc5_split_y = v;
      break;
    case 0x5202: c.mmc5_split_bank = v; break;
    case 0x5203: c.mmc5_irq_line = v; break;
    case 0x5204: c.mmc5_irq_enable = v >> 7; break;
    case 0x5205: c.mmc5_mul[0] = v; break;
    case 0x5206: c.mmc5_mul[1] = v; break;
    case 0x5207: c.mmc5_pin_dir = v; break;
    case 0x5208: c.mmc5_pin_out = v; break;
    case 0x5209:
      c.mmc5_timer = (u16)((c.mmc5_timer & 0xFF00) | v);
      // The low byte starts the timer if the whole 16-bit count is nonzero; the high byte alone
      // starts nothing. A program therefore writes $520A first and $5209 second.
      c.mmc5_timer_on = c.mmc5_timer != 0;
      // cyc_board_mmc5_cycle does not count down before the cycle counter reaches this stamp.
      c.mmc5_timer_stamp = g_cyc_hw.cycles + 1;
      break;
    case 0x520A:
      c.mmc5_timer = (u16)((c.mmc5_timer & 0x00FF) | (v << 8));
      c.mmc5_timer_stamp = g_cyc_hw.cycles + 1;
      break;
    default:
      break;
  }
}

bool cyc_board_mmc5_read(u16 address, u8* value) {
  CycCart& c = g_cyc_cart;
  if (address >= 0x6000) {
    if (address >= 0x8000) return false;
    const u32 d = cyc_board_mmc5_ram_slot(c.mmc5_prg[0]);
    if (d & CYC_SLOT_OPEN) return false;
    *value = c.ram[((d & CYC_SLOT_RAM_MASK) + (address & 0x1FFFu)) & CYC_SLOT_RAM_MASK];
    return true;
  }
  if (address >= 0x5C00) {
    // Modes 0 and 1 give the expansion RAM to the PPU, so the CPU read is not claimed and the
    // open-bus byte stands.
    if (c.mmc5_exram_mode < 2) return false;
    *value = c.internal_ram[address & 0x3FF];
    return true;
  }
  const u32 product = (u32)c.mmc5_mul[0] * c.mmc5_mul[1];
  switch (address) {
    case 0x5204:
      *value = (u8)(c.mmc5_irq_pending << 7 | c.mmc5_in_frame << 6);
      // Reading acknowledges the interrupt, so the flag is cleared only after it went into the
      // result. The in-frame bit is left alone.
      c.mmc5_irq_pending = 0;
      return true;
    case 0x5205: *value = (u8)product; return true;
    case 0x5206: *value = (u8)(product >> 8); return true;
    case 0x5010:
      *value = (c.mmc5_pcm_irq && (c.mmc5_pcm_ctrl & 0x80)) ? 0x81 : 0x01;
      // The flag is cleared even when bit 7 of the control register kept it out of the value read.
      c.mmc5_pcm_irq = 0;
      return true;
    case 0x5015:
      *value = (u8)((c.mmc5_pulse[0].length ? 1 : 0) | (c.mmc5_pulse[1].length ? 2 : 0));
      return true;
    case 0x5208:
      *value = (u8)((~c.mmc5_pin_dir & c.mmc5_pin_out & 0xC0) | (*value & 0x3F));
      return true;
    case 0x5209:
      *value = (u8)(c.mmc5_timer_irq << 7);
      c.mmc5_timer_irq = 0;
      return true;
    default:
      return false;
  }
}

void cyc_board_mmc5_read_snoop(u16 address, u8 value) {
  CycCart& c = g_cyc_cart;
  if (address == 0xFFFA || address == 0xFFFB) {
    // The owed PPU reads came before this one.
    if (g_cyc_ppu_owed) cyc_ppu_sync();
    frame_reset();
  }
  // In read mode the PCM level follows the bytes the CPU reads from $8000-$BFFF. A zero byte
  // raises the interrupt flag and keeps the level.
  if ((c.mmc5_pcm_ctrl & 1) && address < 0xC000) {
    cyc_board_sound_sync();  // heard, the level changes here
    if (value == 0) c.mmc5_pcm_irq = 1;
    else c.mmc5_pcm = value;
  }
}

// ---------------------------------------------------------------------------
// 3. Scanline detection, nametable bytes, CHR addresses
// ---------------------------------------------------------------------------

static int s_mmc5_trace = -1;  // -1 until the environment was read

// Row 239 wraps to 0, past the attribute bytes. A scroll of 0xF0 or more does not meet that test
// and counts on to 0xFF before the cast wraps it.
static u8 next_row(u8 row) { return row == 0xEF ? 0 : (u8)(row + 1); }

static bool is_nametable(u16 a) { return a >= 0x2000 && a < 0x3000; }
static bool is_attribute(u16 a) { return (a & 0x3FF) >= 0x3C0; }

void cyc_board_mmc5_scanline(u16 address) {
  CycCart& c = g_cyc_cart;
  // The flag lets one read strobe count once, however often the address is presented.
  if (c.mmc5_fetch_seen) return;
  c.mmc5_fetch_seen = 1;
  c.mmc5_idle = 0;

  if (s_mmc5_trace < 0) s_mmc5_trace = std::getenv("CYC_MMC5_TRACE") != nullptr;
  if (s_mmc5_trace)
    std::fprintf(stderr, "M5 %04x fetch=%u line=%u frame=%u repeats=%u split=%u y=%u nt=%u\n",
                 (unsigned)address, (unsigned)c.mmc5_fetch, (unsigned)c.mmc5_line, (unsigned)c.mmc5_in_frame,
                 (unsigned)c.mmc5_repeats, (unsigned)c.mmc5_in_split, (unsigned)c.mmc5_split_y,
                 (unsigned)c.mmc5_split_addr);

  // The previous three reads hit one nametable address: a new line begins.
  if (c.mmc5_repeats == 3) {
    if (!c.mmc5_in_frame) {
      c.mmc5_in_frame = 1;
      c.mmc5_irq_pending = 0;
      c.mmc5_line = 0;
      c.mmc5_split_y = c.mmc5_split_scroll;
    } else {
      c.mmc5_line++;
      // After the 240 visible lines the frame ends and a pending interrupt is dropped.
      if (c.mmc5_line == 240) {
        c.mmc5_in_frame = 0;
        c.mmc5_irq_pending = 0;
        c.mmc5_line = 0;
        c.mmc5_last_addr = 0xFFFF;
        c.mmc5_split_y = c.mmc5_split_scroll;
      } else {
        if (c.mmc5_irq_line != 0 && c.mmc5_irq_line == c.mmc5_line) c.mmc5_irq_pending = 1;
        c.mmc5_split_y = next_row(c.mmc5_split_y);
      }
    }
    c.mmc5_fetch = 1;
    c.mmc5_repeats = 0;
  } else if (c.mmc5_in_frame) {
    c.mmc5_fetch++;
  }

  if (is_nametable(address)) {
    c.mmc5_repeats = address == c.mmc5_last_addr ? (u8)(c.mmc5_repeats + 1) : 1;
  } else {
    c.mmc5_repeats = 0;
  }
  const bool first_read = c.mmc5_repeats == 3;
  if (first_read) c.mmc5_fetch = 0;

  const u8 f = c.mmc5_fetch;
  // A line reads 32 tiles of 4 bytes (0 to 0x7F), then 8 sprites of 4 bytes (0x80 to 0x9F), then
  // the first two tiles of the next line (from 0xA0). Everything but the sprite range is
  // background.
  c.mmc5_bg_fetch = rendering_on(c.mmc5_ppu_mask) && (c.mmc5_in_frame || first_read) && !(f >= 0x80 && f < 0xA0);

  if (is_nametable(address) && !is_attribute(address) && c.mmc5_bg_fetch) {
    // The first two columns were fetched at the end of the previous line, so read 0 belongs to
    // column 2. Read 0xA4 gives (0xA4 - 0xA0) / 4 = column 1.
    const u32 column = f < 0x80 ? (((u32)f >> 2) + 2) & 31 : (u32)(f - 0xA0) / 4;
    const u32 edge = c.mmc5_split_ctrl & 31;
    const bool right = (c.mmc5_split_ctrl & 0x40) != 0;
    // With an edge of 8, a left split covers columns 0 to 7 and a right split columns 8 to 31.
    c.mmc5_in_split = (c.mmc5_split_ctrl & 0x80) && c.mmc5_exram_mode < 2 &&
                      (right ? column >= edge : column < edge);
    // Reads from 0xA0 on belong to the next line. The first read also needs the next row, because
    // split_y advances only on the read after it.
    const u8 row = (f >= 0xA0 || first_read) ? next_row(c.mmc5_split_y) : c.mmc5_split_y;
    c.mmc5_split_addr = (u16)((((u32)row >> 3) * 32 + column) & 0x3FF);
    c.mmc5_split_tile = c.internal_ram[c.mmc5_split_addr];
    // Latched with the tile byte, since the attribute and pattern reads that follow use other
    // addresses but need this tile's extended attributes.
    c.mmc5_exbyte = c.internal_ram[address & 0x3FF];
  }
  c.mmc5_last_addr = address;
}

bool cyc_board_mmc5_nametable_fetch(u16 address, bool rd, u8* value) {
  CycCart& c = g_cyc_cart;
  if (!rd) return true;
  // Folds $3000-$3FFF onto $2000-$2FFF, so the detector recognises mirrored addresses as nametable
  // reads.
  const u16 a = (u16)(0x2000 | (address & 0x0FFF));
  cyc_board_mmc5_scanline(a);
  const bool attr = is_attribute(a);
  if (c.mmc5_bg_fetch && c.mmc5_in_split) {
    if (!attr) {
      *value = c.mmc5_split_tile;
    } else {
      const u32 s = c.mmc5_split_addr & 0x3FF;
      // One attribute byte covers 4x4 tiles. For s = 0xA6 (row 5, column 6) the byte is at 0x3C0 +
      // 1 + 8 = 0x3C9 and the shift is 2, the upper right quarter. Times 0x55 repeats the two bits
      // in all four positions.
      const u8 byte = c.internal_ram[0x3C0 + ((s & 31) >> 2) + (s >> 7) * 8];
      const u32 shift = ((s >> 5) & 2) * 2 + (s & 2);
      *value = (u8)(((byte >> shift) & 3) * 0x55);
    }
    return true;
  }
  // The palette comes from the top two bits of the byte latched at the tile read. The split is
  // tested first and so takes precedence.
  if (c.mmc5_exram_mode == 1 && attr) {
    *value = (u8)((c.mmc5_exbyte >> 6) * 0x55);
    return true;
  }
  // Two bits per nametable: $5105 = 0x44 gives pages 0, 1, 0, 1, the layout of vertical mirroring.
  switch ((c.mmc5_nt_map >> (2 * ((a >> 10) & 3))) & 3) {
    case 0: *value = g_cyc_ppu.ciram[a & 0x3FF]; break;
    case 1: *value = g_cyc_ppu.ciram[0x400 | (a & 0x3FF)]; break;
    case 2: *value = c.mmc5_exram_mode < 2 ? c.internal_ram[a & 0x3FF] : 0; break;
    default: *value = attr ? (u8)(c.mmc5_fill_attr * 0x55) : c.mmc5_fill_tile; break;
  }
  return true;
}

// The 1 KB bank of pattern slot s (0..7) from register set A or B.
static u32 set_bank(u32 s, bool set_b) {
  const CycCart& c = g_cyc_cart;
  // m masks the slot bits inside one bank: 7 for 8 KB banks down to 0 for 1 KB. A bank uses its
  // last register: in mode 1, slot 5 takes register 7 of set A or 11 of set B, and keeps 5 & 3 = 1
  // as the page within the bank.
  const u32 m = (1u << (3 - (c.mmc5_chr_mode & 3))) - 1;
  const u32 index = set_b ? ((((s & 3) | m) & 3) + 8) : ((s & 7) | m);
  return (c.mmc5_chr[index] & ~m) | (s & m);
}

static u32 chr_offset(u32 bank, u32 a) {
  const CycCart& c = g_cyc_cart;
  u32 off = (bank & cyc_board_chr_mask()) * 1024 + (a & 0x3FF);
  // CHR RAM may be smaller than the bank mask reaches, so the offset wraps at its size; the zero
  // test guards the modulo.
  if (c.chr_is_ram && c.chr_size != 0) off %= c.chr_size;
  return off;
}

u32 cyc_board_mmc5_chr_addr(u16 address) {
  const CycCart& c = g_cyc_cart;
  const u32 a = address & 0x1FFF;
  u32 bank;
  // The split has its own 4 KB bank. Only address bits 10 and 11 are used, so both pattern halves
  // show the same tiles.
  if (c.mmc5_bg_fetch && c.mmc5_in_split) {
    bank = (u32)c.mmc5_split_bank * 4 + ((a >> 10) & 3);
  } else if (c.mmc5_bg_fetch && c.mmc5_exram_mode == 1) {
    // Extended attributes pick a 4 KB bank per background tile.
    bank = (((u32)c.mmc5_chr_upper << 6) | (c.mmc5_exbyte & 0x3F)) * 4 + ((a >> 10) & 3);
  } else {
    // Set B matters only with 8x16 sprites. In a frame the background then uses B and the sprites
    // A; outside one, the set written last serves both.
    const bool inside = c.mmc5_in_frame && rendering_on(c.mmc5_ppu_mask);
    bank = set_bank(a >> 10, (c.mmc5_ppu_ctrl & 0x20) && (inside ? c.mmc5_bg_fetch : c.mmc5_last_set_b));
  }
  return chr_offset(bank, a);
}

// Deferred running: a steady PPU run reads through windows of this mapping
// and tells the detector afterwards what it read.

void cyc_board_mmc5_skip_reads(u32 n) {
  CycCart& c = g_cyc_cart;
  if (c.mmc5_in_frame) c.mmc5_fetch = (u8)(c.mmc5_fetch + n);
  // The skipped stretch ends on a pattern read, which breaks a run of equal nametable addresses,
  // so the detector restarts its comparison.
  c.mmc5_repeats = 0;
  c.mmc5_last_addr = 0xFFFF;
}

void cyc_board_mmc5_replay_read(u16 address) {
  // Each replayed read stands for a strobe of its own; without this the detector would ignore it
  // as a second call.
  g_cyc_cart.mmc5_fetch_seen = 0;
  cyc_board_mmc5_scanline(address);
}

bool cyc_board_mmc5_steady_ok(u32 dot) {
  // Reads come every two dots and count from 0: after dot 8 four are done, and 8 / 2 - 1 = 3 is
  // the last one's number.
  const CycCart& c = g_cyc_cart;
  // The split and the extended attributes pick bytes and banks per tile.
  if (c.mmc5_exram_mode == 1 || c.mmc5_in_split || ((c.mmc5_split_ctrl & 0x80) && c.mmc5_exram_mode < 2)) return false;
  if (c.chr == nullptr || (c.chr_is_ram && c.chr_size % 1024 != 0)) return false;
  // In a frame the reads are counted from the line's start: background
  // and sprite fetches (set B and set A) fall where their dots say.
  return !c.mmc5_in_frame || c.mmc5_fetch == (u8)(dot / 2 - 1);
}

// Nametable pages for fill mode and for expansion RAM not mapped as a
// nametable; the fill page follows its registers.
static u8 s_fill_page[1024];
// The fill attribute has two bits, so a real key stays at or below 0x3FF and the first call always
// builds the page.
static u16 s_fill_key = 0xFFFF;
static const u8 k_zero_page[1024] = {};

bool cyc_board_mmc5_windows(const u8* bg[8], const u8* spr[8], const u8* nt[4]) {
  CycCart& c = g_cyc_cart;
  const u32 size = cyc_ppu_chr_buffer_size();
  const bool inside = c.mmc5_in_frame && rendering_on(c.mmc5_ppu_mask);
  const bool tall = (c.mmc5_ppu_ctrl & 0x20) != 0;
  // Must make the same choice of set as cyc_board_mmc5_chr_addr, worked out once for background
  // and once for sprite fetches.
  const bool bg_b = tall && (inside || c.mmc5_last_set_b), spr_b = tall && !inside && c.mmc5_last_set_b;
  for (u32 s = 0; s < 8; s++) {
    const u32 b = chr_offset(set_bank(s, bg_b), 0), o = chr_offset(set_bank(s, spr_b), 0);
    // A page reaching past the buffer rejects the whole mapping. The output arrays may be partly
    // filled by then and mean nothing.
    if (b + 1024 > size || o + 1024 > size) return false;
    bg[s] = &c.chr[b];
    spr[s] = &c.chr[o];
  }
  const u16 key = (u16)(c.mmc5_fill_tile | c.mmc5_fill_attr << 8);
  if (key != s_fill_key) {
    memset(s_fill_page, c.mmc5_fill_tile, 0x3C0);
    memset(s_fill_page + 0x3C0, c.mmc5_fill_attr * 0x55, 0x40);
    s_fill_key = key;
  }
  for (u32 q = 0; q < 4; q++) {
    switch ((c.mmc5_nt_map >> (2 * q)) & 3) {
      case 0: nt[q] = &g_cyc_ppu.ciram[0]; break;
      case 1: nt[q] = &g_cyc_ppu.ciram[0x400]; break;
      case 2: nt[q] = c.mmc5_exram_mode < 2 ? c.internal_ram : k_zero_page; break;
      default: nt[q] = s_fill_page; break;
    }
  }
  return true;
}

void cyc_board_mmc5_window_key(CycMmc5WindowKey* k) {
  const CycCart& c = g_cyc_cart;
  // Clears the padding too, so equal mappings give equal bytes throughout the key.
  memset(k, 0, sizeof *k);
  k->chr = c.chr;
  k->chr_size = c.chr_size;
  k->chr_banks = c.chr_banks;
  memcpy(k->chr_regs, c.mmc5_chr, sizeof k->chr_regs);
  k->chr_mode = c.mmc5_chr_mode & 3;
  k->chr_is_ram = c.chr_is_ram;
  k->tall = (c.mmc5_ppu_ctrl & 0x20) != 0;
  k->inside = c.mmc5_in_frame && rendering_on(c.mmc5_ppu_mask);
  k->last_set_b = c.mmc5_last_set_b;
  k->nt_map = c.mmc5_nt_map;
  k->exram_nt = c.mmc5_exram_mode < 2;
  k->fill_tile = c.mmc5_fill_tile;
  k->fill_attr = c.mmc5_fill_attr;
}

// ---------------------------------------------------------------------------
// 4. Per-cycle work
// ---------------------------------------------------------------------------

static void pulse_quarter(CycMmc5Pulse& p) {
  // Bit 5 both halts the length counter and makes the envelope loop from 0 back to 15. Lengths and
  // envelopes share this one clock.
  const u8 r0 = p.reg[0];
  if (!(r0 & 0x20) && p.length) p.length--;
  if (p.start) {
    p.start = 0;
    p.divider = r0 & 15;
    p.decay = 15;
  } else if (p.divider == 0) {
    p.divider = r0 & 15;
    if (p.decay) p.decay--;
    else if (r0 & 0x20) p.decay = 15;
  } else {
    p.divider--;
  }
}

// A pulse steps when its timer is 0, so the reload value plus one is the interval: a register
// period of 253 gives 507, one step every 508 cycles.
static u32 pulse_period(const CycMmc5Pulse& p) { return ((((p.reg[3] & 7u) << 8) | p.reg[2]) * 2 + 1); }

// The frame divider's quarter clock, on both pulses.
static void quarter() {
  CycCart& c = g_cyc_cart;
  c.mmc5_frame_div = 0;
  pulse_quarter(c.mmc5_pulse[0]);
  pulse_quarter(c.mmc5_pulse[1]);
}

bool cyc_board_mmc5_sound_cycle() {
  CycCart& c = g_cyc_cart;
  bool moved = false;
  for (CycMmc5Pulse& p : c.mmc5_pulse) {
    if (p.timer == 0) {
      p.timer = (u16)pulse_period(p);
      p.step = (p.step + 1) & 7;
      moved |= p.length != 0;  // a pulse without length is silent at every step
    } else {
      p.timer--;
    }
  }
  if (++c.mmc5_frame_div >= 7457) {
    quarter();
    moved = true;
  }
  return moved;
}

void cyc_board_mmc5_sound_run(u32 n) {
  CycCart& c = g_cyc_cart;
  for (CycMmc5Pulse& p : c.mmc5_pulse) p.step = (u8)((p.step + cyc_board_timer_run(&p.timer, pulse_period(p), n)) & 7);
  // The divider's quarter clocks, each where it falls (the two pulses'
  // quarter steps look at nothing the timers change).
  u32 to = 7457u - c.mmc5_frame_div;
  // With the divider at 7450 and n = 10, the quarter clock falls after 7 steps and 3 remain.
  // quarter() zeroes the divider, so the addition below leaves it at 3.
  while (n >= to) {
    n -= to;
    quarter();
    to = 7457u;
  }
  c.mmc5_frame_div = (u16)(c.mmc5_frame_div + n);
}

u32 cyc_board_mmc5_sound_quiet() {
  const CycCart& c = g_cyc_cart;
  // At 7450 six steps are quiet and the seventh clocks a quarter. Likewise a timer of t allows t
  // quiet steps, because the duty moves on the step that finds it at 0.
  u32 q = 7456u - c.mmc5_frame_div;  // the step after these clocks a quarter
  for (const CycMmc5Pulse& p : c.mmc5_pulse)
    if (p.length && p.timer < q) q = p.timer;
  return q;
}

CycMmc5IdleOwed g_cyc_mmc5_idle_owed;

void cyc_board_mmc5_idle_step(bool rd) {
  CycCart& c = g_cyc_cart;
  // The PPU stopped reading: rendering is off or the frame is over.
  if (rd) {
    // A single read restarts the count, so only three checks in a row without one end the frame.
    // The reset runs once, when the count reaches 3; a pending interrupt is left alone.
    c.mmc5_idle = 0;
  } else if (c.mmc5_idle < 3 && ++c.mmc5_idle == 3) {
    c.mmc5_split_y = c.mmc5_split_scroll;
    c.mmc5_in_split = 0;
    c.mmc5_bg_fetch = 0;
    c.mmc5_repeats = 0;
    c.mmc5_in_frame = 0;
    c.mmc5_last_addr = 0xFFFF;
  }
}

void cyc_board_mmc5_idle_steps(bool rd, u32 n) {
  // Past the third idle check without reads the count stays as it is.
  for (u32 i = 0; i < n && i < (rd ? 1u : 3u); i++) cyc_board_mmc5_idle_step(rd);
}

void cyc_board_mmc5_settle_begin() {
  CycMmc5IdleOwed& o = g_cyc_mmc5_idle_owed;
  o.settled = 1;
  o.settled_at = g_cyc_hw.cycles;
}

void cyc_board_mmc5_settled_owed() {
  CycMmc5IdleOwed& o = g_cyc_mmc5_idle_owed;
  assert(o.settled && g_cyc_hw.cycles >= o.settled_at);
  const u64 n = g_cyc_hw.cycles - o.settled_at;
  if (n == 0) return;
  // Each cycle end's check falls at the master tick its count begins.
  if (o.count == 0) o.first = (o.settled_at + 1) * cyc_bus_cycle_ticks();
  o.count += (u32)n;
  // Moves the mark forward, so a second call in the same cycle adds nothing.
  o.settled_at = g_cyc_hw.cycles;
}

void cyc_board_mmc5_settle_end() {
  // The count must come first: it asserts that the stretch is still on.
  cyc_board_mmc5_settled_owed();
  g_cyc_mmc5_idle_owed.settled = 0;
}

bool cyc_board_mmc5_cycle_idle() {
  const CycCart& c = g_cyc_cart;
  return !c.mmc5_timer_on && !(c.mmc5_pcm_ctrl & 1) && g_cyc_board_sound_lazy != CYC_SOUND_IN_STEP;
}

void cyc_board_mmc5_cycle() {
  CycCart& c = g_cyc_cart;
  // With PPU phases owed the read strobe is not known yet: the catch-up
  // makes the check where this cycle began.
  CycMmc5IdleOwed& o = g_cyc_mmc5_idle_owed;
  if (g_cyc_ppu_owed) {
    if (o.count++ == 0) o.first = g_cyc_hw.cycles * cyc_bus_cycle_ticks();
  } else {
    // Checks must run in order, so nothing may still be owed when one is made directly.
    assert(o.count == 0 && !o.settled);
    cyc_board_mmc5_idle_step(g_cyc_ppu.rd != 0);
  }

  if (c.mmc5_timer_on && g_cyc_hw.cycles >= c.mmc5_timer_stamp) {
    // The timer stops itself at zero and sets its flag, which stays until $5209 is read.
    if (--c.mmc5_timer == 0) {
      c.mmc5_timer_on = 0;
      c.mmc5_timer_irq = 1;
    }
  }

  if (!g_cyc_board_sound_lazy) cyc_board_mmc5_sound_cycle();
}

bool cyc_board_mmc5_state_ok(const CycCart* saved) {
  const CycCart& s = *saved;
  // Register writes mask banks to 10 bits, so a larger value cannot come from a running board.
  for (u16 r : s.mmc5_chr)
    if (r > 0x3FF) return false;
  for (const CycMmc5Pulse& p : s.mmc5_pulse)
    if (p.step > 7 || p.decay > 15 || p.divider > 15 || p.start > 1) return false;
  // The divider bound matters beyond plausibility: the sound code subtracts it from 7456 and 7457
  // in unsigned arithmetic, and a larger value would wrap to a huge step count.
  return s.mmc5_prg_mode <= 3 && s.mmc5_chr_mode <= 3 && s.mmc5_protect[0] <= 3 && s.mmc5_protect[1] <= 3 &&
         s.mmc5_exram_mode <= 3 && s.mmc5_fill_attr <= 3 && s.mmc5_chr_upper <= 3 && s.mmc5_status <= 3 &&
         s.mmc5_split_addr < 0x400 && s.mmc5_repeats <= 3 && s.mmc5_idle <= 3 && s.mmc5_frame_div < 7457 &&
         s.mmc5_irq_enable <= 1 && s.mmc5_fetch_seen <= 1;
}

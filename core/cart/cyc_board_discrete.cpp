// Discrete-logic boards. "latch" is the board block's `latch`; a board with
// a bus conflict ANDs the written value with the ROM byte at the address.
//
// Sections: which mappers | reset layouts | writes below $8000 |
// writes to $8000-$FFFF | mapper 40 read and IRQ.
#include "core/cart/cyc_board_discrete.h"

#include "core/cart/cyc_board.h"

namespace {

// Every function below works on this one global cart block. Fields such as latch, control, prg_reg
// and bank_regs are reused, with a meaning that depends on the mapper.
CycCart& c = g_cyc_cart;

// NINA-001 rather than BNROM.
bool mapper34_is_nina() {
  // An explicit submapper settles it: 1 is NINA-001, any other nonzero value is not. Submapper 0
  // falls back to the CHR size, so 8 KB of CHR ROM gives BNROM and 16 KB gives NINA-001.
  if (c.info.submapper == 1) return true;
  if (c.info.submapper != 0) return false;
  if (c.info.prg_rom_size != 0) return c.info.chr_rom_size > 8 * 1024;
  return c.chr_banks > 8;  // set up without a header
}

// Registers 2-5 feed the four 2 KB CHR windows and 6-7 the two lower 8 KB PRG slots. Registers 0
// and 1 are stored but select nothing, and the upper 16 KB stays as reset left it.
void mapper76_sync() {
  cyc_board_prg8(0, c.bank_regs[6] & 15);
  cyc_board_prg8(1, c.bank_regs[7] & 15);
  for (u32 w = 0; w < 4; w++) cyc_board_chr2(w, c.bank_regs[2 + w]);
}

// Mapper 77: CHR slots 2-7 are the first 6 KB of the CHR RAM after the ROM.
void mapper77_chr_ram() {
  for (u32 i = 2; i < 8; i++) {
    c.chr_slots[i] = c.chr_ram_offset + (i - 2) * 1024;
    c.chr_writable[i] = 1;
  }
  c.chr_writable[0] = 0;
  c.chr_writable[1] = 0;
}

// control holds the outer block already shifted to bits 2-3, so an OR with the 2-bit page gives
// the 16 KB bank. With control 8 and prg_reg 1 the low half shows bank 9 and the high half bank
// 11, the block's last page.
void mapper232_sync() {
  cyc_board_prg16_low(c.control | c.prg_reg);
  cyc_board_prg16_high(c.control | 3);
}

void mapper41_sync() {
  cyc_board_prg32(c.prg_reg);
  // The outer bits come from the address-decoded register and the inner two from the latch: aux_b
  // 2 with latch 3 selects 8 KB bank 11.
  cyc_board_chr8((c.aux_b << 2) | c.latch);
}

}  // namespace

bool cyc_discrete_handles(u16 mapper) {
  switch (mapper) {
    case 0: case 2: case 3: case 7: case 11: case 13: case 31: case 34: case 40: case 41:
    case 66: case 70: case 71: case 72: case 76: case 77: case 78: case 79: case 86: case 87:
    case 89: case 92: case 93: case 94: case 97: case 101: case 113: case 140: case 144:
    case 146: case 148: case 152: case 180: case 184: case 232:
      return true;
    default:
      return false;
  }
}

// --- Reset layouts -------------------------------------------------------------

void cyc_discrete_reset() {
  switch (c.mapper) {
    case 2: case 70: case 71: case 72: case 78: case 89: case 92: case 94:
      cyc_board_layout_last_fixed();
      break;
    case 152:
      cyc_board_layout_last_fixed();
      // Mirroring codes: 0 horizontal, 1 vertical, 2 and 3 single-screen, lower and upper page.
      c.mirroring = 2;
      break;
    case 93:
      cyc_board_layout_last_fixed();
      // control is the CHR RAM write enable, later taken from bit 0 of the register; it starts
      // set.
      c.control = 1;
      break;
    case 7:
      cyc_board_layout_linear();
      cyc_board_prg32(0);
      c.mirroring = 2;
      break;
    case 13:
      cyc_board_layout_linear();
      cyc_board_chr4_high(0);
      c.mirroring = 1;
      break;
    case 31:
      cyc_board_layout_linear();
      for (u32 i = 0; i < 7; i++) cyc_board_prg4(i, 0);
      // prg_banks counts 4 KB banks, so the ROM's last bank lands at $F000, where the CPU fetches
      // its vectors.
      cyc_board_prg4(7, c.prg_banks - 1);
      break;
    case 40:
      cyc_board_layout_linear();
      cyc_board_prg8(0, 4);
      cyc_board_prg8(1, 5);
      // Only this slot, at $C000, is switchable; banks 4, 5 and 7 around it stay put.
      cyc_board_prg8(2, 0);
      cyc_board_prg8(3, 7);
      break;
    case 41:
      cyc_board_layout_linear();
      c.mirroring = 1;
      break;
    case 76:
      cyc_board_layout_last_fixed();
      // Set before the sync, so that $A000 starts on bank 1 instead of repeating bank 0.
      c.bank_regs[7] = 1;
      mapper76_sync();
      break;
    case 77:
      cyc_board_layout_linear();
      cyc_board_prg32(0);
      cyc_board_chr1(0, 0);
      cyc_board_chr1(1, 1);
      mapper77_chr_ram();
      break;
    case 97:
      cyc_board_layout_linear();
      // The fixed half is the lower one here: 64 banks of 4 KB make 16 of 16 KB, so $8000 gets
      // bank 15 and writes move $C000.
      cyc_board_prg16_low(c.prg_banks / 4 - 1);
      cyc_board_prg16_high(0);
      break;
    case 180:
      cyc_board_layout_linear();
      cyc_board_prg16_low(0);
      cyc_board_prg16_high(0);
      break;
    case 184:
      cyc_board_layout_linear();
      // Writes force bit 2 of the upper CHR bank, so 4 is the lowest bank this half can show.
      cyc_board_chr4_high(4);
      break;
    case 232:
      cyc_board_layout_linear();
      cyc_board_prg16_low(0);
      cyc_board_prg16_high(3);
      break;
    default:  // 0, 3, 11, 34, 66, 79, 86, 87, 101, 113, 140, 144, 146, 148
      cyc_board_layout_linear();
      break;
  }
}

// --- Writes below $8000 --------------------------------------------------------

bool cyc_discrete_write_low(u16 a, u8 v) {
  switch (c.mapper) {
    case 31:
      if (a < 0x5000 || a >= 0x6000) return false;
      c.bank_regs[a & 7] = v;
      // The low three address bits pick the 4 KB slot: writing 5 to $5FFA puts bank 5 at $A000.
      cyc_board_prg4(a & 7, v);
      return true;
    case 34:
      // NINA-001 registers sit on top of PRG RAM: the write reaches both.
      if (!mapper34_is_nina()) return false;
      if (a == 0x7FFD) cyc_board_prg32(v & 1);
      else if (a == 0x7FFE) cyc_board_chr4_low(v & 15);
      else if (a == 0x7FFF) cyc_board_chr4_high(v & 15);
      return false;
    case 41:
      if (a < 0x6000 || a >= 0x6800) return false;
      // The address carries the data.
      c.aux_b = (a >> 3) & 3;
      // A write to $602D gives aux_b 1, prg_reg 5 and horizontal mirroring, whatever the value.
      // Bit 2 of prg_reg also unlocks the CHR latch at $8000-$FFFF.
      c.prg_reg = a & 7;
      c.mirroring = (a & 0x20) ? 0 : 1;
      mapper41_sync();
      return true;
    case 79: case 146:
      // Decodes $4100-$5FFF only where address bit 8 is set: $4100 and $4300 match, $4200 does
      // not.
      if ((a & 0xE100) != 0x4100) return false;
      c.latch = v;
      cyc_board_prg32((v >> 3) & 1);
      cyc_board_chr8(v & 7);
      return true;
    case 113:
      if ((a & 0xE100) != 0x4100) return false;
      c.latch = v;
      cyc_board_prg32((v >> 3) & 7);
      // Bit 6 becomes CHR bank bit 3, so $47 selects bank 15.
      cyc_board_chr8((v & 7) | ((v >> 3) & 8));
      c.mirroring = v >> 7;
      return true;
    case 86:
      if (a < 0x6000 || a >= 0x8000) return false;
      // Writes to $7000-$7FFF change no bank but are still taken, so they do not reach PRG RAM.
      if (a < 0x7000) {
        cyc_board_prg32((v >> 4) & 3);
        cyc_board_chr8((v & 3) | ((v >> 4) & 4));
      }
      return true;
    case 87:
      if (a < 0x6000 || a >= 0x8000) return false;
      // The two low bits are swapped: value 1 selects bank 2 and value 2 selects bank 1.
      cyc_board_chr8(((v & 1) << 1) | ((v >> 1) & 1));
      return true;
    case 101:
      if (a < 0x6000 || a >= 0x8000) return false;
      cyc_board_chr8(v);
      return true;
    case 140:
      if (a < 0x6000 || a >= 0x8000) return false;
      cyc_board_prg32((v >> 4) & 3);
      cyc_board_chr8(v & 15);
      return true;
    case 184:
      if (a < 0x6000 || a >= 0x8000) return false;
      cyc_board_chr4_low(v & 7);
      cyc_board_chr4_high(((v >> 4) & 3) | 4);
      return true;
    default:
      return false;
  }
}

// --- Writes to $8000-$FFFF -----------------------------------------------------

void cyc_discrete_write_high(u16 a, u8 v) {
  switch (c.mapper) {
    case 2:
      c.latch = v;
      cyc_board_prg16_low(v);
      break;
    case 3:
      c.latch = v;
      cyc_board_chr8(v);
      break;
    case 7:
      c.latch = v;
      cyc_board_prg32(v & 7);
      c.mirroring = 2 + ((v >> 4) & 1);
      break;
    case 11: case 144:
      // Bit 0 is forced high before the AND, so the ROM byte alone decides it.
      if (c.mapper == 144) v |= 1;
      v = cyc_board_conflict(a, v);
      c.latch = v;
      cyc_board_prg32(v & 3);
      cyc_board_chr8(v >> 4);
      break;
    case 13:
      v = cyc_board_conflict(a, v);
      c.latch = v;
      cyc_board_chr4_high(v & 3);
      break;
    case 34:
      if (mapper34_is_nina()) break;
      v = cyc_board_conflict(a, v);
      c.latch = v;
      cyc_board_prg32(v);
      break;
    case 40:
      if (a < 0xA000) {
        c.irq_enabled = 0;
        c.irq_pending = 0;
        // Disabling also clears the count, so the next enable starts a full 4096-cycle delay.
        c.irq_counter16 = 0;
      } else if (a < 0xC000) {
        // The cycle right after the enabling write does not count.
        if (!c.irq_enabled) c.stamp = g_cyc_hw.cycles + 1;
        c.irq_enabled = 1;
      } else if (a >= 0xE000) {
        c.prg_reg = v & 7;
        cyc_board_prg8(2, v & 7);
      }
      break;
    case 41:
      // The inner CHR latch is writable only while prg_reg selects banks 4-7.
      if (!(c.prg_reg & 4)) break;
      v = cyc_board_conflict(a, v);
      c.latch = v & 3;
      mapper41_sync();
      break;
    case 66:
      c.latch = v;
      cyc_board_prg32((v >> 4) & 3);
      cyc_board_chr8(v & 3);
      break;
    case 70: case 152:
      v = cyc_board_conflict(a, v);
      c.latch = v;
      // Mapper 152 has one PRG bit less because its bit 7 selects the nametable page.
      cyc_board_prg16_low((v >> 4) & (c.mapper == 70 ? 15 : 7));
      cyc_board_chr8(v & 15);
      if (c.mapper == 152) c.mirroring = 2 + (v >> 7);
      break;
    case 71:
      if (a >= 0xC000) {
        cyc_board_prg16_low(v & 15);
      } else if (c.info.nes2 ? (c.info.submapper == 1 && a < 0xA000)
                             : (a >= 0x9000 && a < 0xA000)) {
        // With an NES 2.0 header only submapper 1 gets here, from $8000-$9FFF. Otherwise the
        // address decides, and a write to $8000-$8FFF leaves the mirroring alone.
        c.mirroring = 2 + ((v >> 4) & 1);
      }
      break;
    case 72: case 92:
      v = cyc_board_conflict(a, v);
      // Banks load on a rising strobe bit, not on its level. From latch 0, $83 loads PRG bank 3; a
      // following $85 loads nothing until a write with bit 7 clear comes between.
      if ((v & 0x80) && !(c.latch & 0x80)) {
        if (c.mapper == 72) cyc_board_prg16_low(v & 15);
        else cyc_board_prg16_high(v & 15);
      }
      if ((v & 0x40) && !(c.latch & 0x40)) cyc_board_chr8(v & 15);
      // Must follow both edge tests, which compare against the previous value.
      c.latch = v;
      break;
    case 76:
      if (a >= 0xA000) break;
      if (a & 1) c.bank_regs[c.bank_select] = v & 0x3F;
      else c.bank_select = v & 7;
      mapper76_sync();
      break;
    case 77:
      v = cyc_board_conflict(a, v);
      c.latch = v;
      cyc_board_prg32(v & 15);
      cyc_board_chr2(0, v >> 4);
      mapper77_chr_ram();
      break;
    case 78:
      v = cyc_board_conflict(a, v);
      c.latch = v;
      cyc_board_prg16_low(v & 7);
      cyc_board_chr8(v >> 4);
      // Submapper 3 switches between horizontal and vertical; the others choose a single-screen
      // page.
      c.mirroring = c.info.submapper == 3 ? (v >> 3) & 1 : 2 + ((v >> 3) & 1);
      break;
    case 89:
      v = cyc_board_conflict(a, v);
      c.latch = v;
      cyc_board_prg16_low((v >> 4) & 7);
      // Bit 7 becomes CHR bank bit 3: after the conflict, $95 gives CHR bank 13, PRG bank 1 and
      // the lower nametable page.
      cyc_board_chr8(((v >> 4) & 8) | (v & 7));
      c.mirroring = 2 + ((v >> 3) & 1);
      break;
    case 93:
      v = cyc_board_conflict(a, v);
      c.latch = v;
      c.control = v & 1;
      cyc_board_prg16_low((v >> 4) & 7);
      // CHR ROM stays read-only whatever bit 0 says.
      for (u32 i = 0; i < 8; i++) c.chr_writable[i] = c.chr_is_ram && c.control;
      break;
    case 94:
      v = cyc_board_conflict(a, v);
      c.latch = v;
      cyc_board_prg16_low((v >> 2) & 7);
      break;
    case 97:
      if (a >= 0xC000) break;
      c.latch = v;
      cyc_board_prg16_high(v & 31);
      c.mirroring = v >> 7;
      break;
    case 148:
      v = cyc_board_conflict(a, v);
      c.latch = v;
      cyc_board_prg32((v >> 3) & 1);
      cyc_board_chr8(v & 7);
      break;
    case 180:
      v = cyc_board_conflict(a, v);
      c.latch = v;
      cyc_board_prg16_high(v & 7);
      break;
    case 232:
      if (a < 0xC000) {
        // Submapper 1 has the two outer bits swapped: $08 gives 8 there but 4 elsewhere, and $10
        // gives 4 instead of 8.
        c.control = c.info.submapper == 1 ? ((v >> 2) & 4) | (v & 8) : (v >> 1) & 12;
      } else {
        c.prg_reg = v & 3;
      }
      mapper232_sync();
      break;
    default:  // 0 and the boards whose registers sit below $8000
      break;
  }
}

// --- Mapper 40 -----------------------------------------------------------------

bool cyc_discrete_read(u16 a, u8* value) {
  if (c.mapper != 40 || a < 0x6000 || !c.prg) return false;
  // A 64 KB ROM has 16 banks of 4 KB: 15 & 12 is 12, which shifted by 12 is offset $C000. The wrap
  // mask below needs a power-of-two bank count.
  const u32 bank = (c.prg_banks - 1) & 12;  // 8 KB bank 6 of the 64 KB ROM
  *value = c.prg[((bank << 12) + (a & 0x1FFFu)) & (c.prg_banks * 4096u - 1)];
  return true;
}

// Must agree with the early exits of the cycle step. The uncounted cycle after an enable is not
// reported as idle.
bool cyc_discrete_cycle_idle() { return !c.irq_enabled || c.irq_counter16 >= 4096; }

void cyc_discrete_cpu_cycle() {
  if (c.mapper != 40 || !c.irq_enabled || g_cyc_hw.cycles == c.stamp) return;
  if (c.irq_counter16 < 4096) {
    c.irq_counter16++;
    // The count stays at 4096, so the IRQ is raised once; another enable write does not restart
    // it, only a write to $8000-$9FFF first.
    if (c.irq_counter16 == 4096) c.irq_pending = 1;
  }
}

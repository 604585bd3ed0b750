// Bandai FCG / LZ93D50 family and three small boards.
//
// Sections: FCG / LZ93D50 registers, sync and counter | Datach | reads |
// Oeka Kids | Active Enterprises | CNROM protection | family entries.
#include "core/cart/cyc_board_bandai.h"

#include "core/cart/cyc_barcode.h"
#include "core/cart/cyc_board.h"
#include "core/cart/cyc_eeprom.h"

namespace {

CycCart& c = g_cyc_cart;

constexpr u8 k_mirroring[4] = {1, 0, 2, 3};  // vertical, horizontal, lower, upper

// Number of the last 16 KB bank, from a count of 4 KB banks: 64 banks give 15. Images under 16 KB
// give 0 instead of wrapping below zero.
u32 last16() { return c.prg_banks >= 4 ? c.prg_banks / 4 - 1 : 0; }

// Separates the boards with the FCG registers and IRQ counter from the three small boards in this
// family.
bool is_fcg(u16 m) { return m == 16 || m == 153 || m == 157 || m == 159; }

// Mapper 16 decodes $6000-$7FFF (FCG-1/2), $8000+ (LZ93D50) or both.
bool decodes(u16 a) {
  if (a < 0x6000) return false;
  if (c.mapper != 16) return a >= 0x8000;
  switch (c.info.submapper) {
    case 4: return a < 0x8000;
    case 5: return a >= 0x8000;
    default: return true;
  }
}

void mapper153_prg() {
  // The CHR register picked by PPU A10-A11 supplies the 256 KB half in its bit 0. With that bit
  // set and prg_reg = 2, the low window gets bank 18 and the high one bank 31.
  const u32 outer = (c.bank_regs[c.bank_select & 7] & 1u) << 4;
  cyc_board_prg16_low((c.prg_reg & 15u) | outer);
  cyc_board_prg16_high(15u | outer);
}

void oeka_write(u16 a, u8 v) {
  // The conflict must be resolved before the PRG switch below, which may replace the ROM byte at
  // this address.
  v = cyc_board_conflict(a, v);
  c.latch = v;
  c.control = v & 4;
  cyc_board_prg32(v & 3);
  cyc_board_oeka_sync();
}

void action52_write(u16 a, u8 v) {
  // The bank number travels in the address; the data bus adds only the two lowest CHR bank bits.
  c.aux_b = v & 3;
  c.aux_c = static_cast<u8>(a >> 8);
  c.latch = static_cast<u8>(a & 0xFF);
  cyc_board_action52_sync();
}

}  // namespace

// --- FCG / LZ93D50 --------------------------------------------------------------------

void cyc_board_bandai_sync() {
  if (c.mapper == 153) {
    mapper153_prg();
    cyc_board_chr8(0);
    // On this board control bit 5 enables the work RAM; on the others the same bit is the EEPROM
    // clock.
    c.ram_readable = c.ram_writable = (c.control & 0x20) && c.ram_present;
  } else {
    cyc_board_prg16_low(c.prg_reg & 15u);
    cyc_board_prg16_high(last16());
    if (c.mapper == 157) {
      cyc_board_chr8(0);
    } else {
      for (u32 i = 0; i < 8; i++) cyc_board_chr1(i, c.bank_regs[i]);
    }
  }
  c.mirroring = k_mirroring[c.mirror_reg & 3];
}

void cyc_board_bandai_write(u16 a, u8 v) {
  // Has to come before decodes(), which refuses everything below $8000 for mapper 153.
  if (c.mapper == 153 && a >= 0x6000 && a < 0x8000) {
    if (c.ram_writable) c.ram[a & 0x1FFF] = v;
    return;
  }
  if (!decodes(a)) return;
  const bool high = a >= 0x8000;
  // Only the low four address bits choose the register, so $8009 and $FFF9 are the same one.
  const u32 r = a & 15;
  switch (r) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7:
      c.bank_regs[r] = v;
      cyc_board_bandai_sync();
      break;
    case 8:
      c.prg_reg = v;
      cyc_board_bandai_sync();
      break;
    case 9:
      c.mirror_reg = v;
      cyc_board_bandai_sync();
      break;
    case 10:
      // Any write here acknowledges the IRQ, whatever bit 0 does to the enable.
      c.irq_pending = 0;
      c.irq_enabled = v & 1;
      if (high) c.irq_counter16 = c.irq_reload16;
      // cyc_bandai_cpu_cycle skips its count in the cycle stored here, so counting starts after
      // that one.
      c.stamp = g_cyc_hw.cycles + 1;
      break;
    case 11: case 12: {
      // The LZ93D50 latches a reload value; the FCG writes its counter.
      u16& w = high ? c.irq_reload16 : c.irq_counter16;
      // Replaces one byte and keeps the other: 0x1234 with 0xAB written to register 12 becomes
      // 0xAB34.
      w = r == 11 ? static_cast<u16>((w & 0xFF00) | v) : static_cast<u16>((w & 0x00FF) | (v << 8));
      break;
    }
    case 13:
      if (!high) break;
      c.control = v;
      if (c.mapper == 153) {
        cyc_board_bandai_sync();
      } else if (c.mapper == 157) {
        cyc_board_datach_eeprom_clock();
      } else {
        // Bit 5 is the clock. The data line is high for bit 6, and also for bit 7, which turns on
        // reading and so has to release the line.
        cyc_board_eeprom_io(&c.eeprom[0], (v >> 5) & 1, (v & 0xC0) ? 1 : 0, g_cyc_hw.cycles);
      }
      break;
    default:
      break;
  }
}

// --- Datach ---------------------------------------------------------------------------

void cyc_board_datach_eeprom_clock() {
  const u64 now = g_cyc_hw.cycles;
  const u8 master = (c.control & 0xC0) ? 1 : 0;
  const u8 scl0 = (c.control >> 5) & 1;
  // The second chip's clock is bit 3 of the CHR register selected by PPU A10-A11, so a PPU address
  // change alone can clock it.
  const u8 scl1 = (c.bank_regs[c.bank_select & 7] >> 3) & 1;
  // Three passes let the wired-AND SDA line settle between the two chips.
  for (int pass = 0; pass < 3; pass++) {
    u8 sda = master && !c.eeprom[0].drive_low && !c.eeprom[1].drive_low;
    cyc_board_eeprom_io(&c.eeprom[0], scl0, sda, now);
    // Computed again because the first chip may just have pulled the line low or released it.
    sda = master && !c.eeprom[0].drive_low && !c.eeprom[1].drive_low;
    cyc_board_eeprom_io(&c.eeprom[1], scl1, sda, now);
  }
}

// --- Oeka Kids and Active Enterprises -------------------------------------------------

void cyc_board_oeka_sync() {
  // Bit 2 of the control value picks the 16 KB half for both windows; the upper window stays on
  // that half's last bank. With control = 4 and aux_b = 1 the banks are 5 and 7.
  cyc_board_chr4_low(c.aux_b | (c.control & 4u));
  cyc_board_chr4_high((c.control & 4u) | 3u);
}

void cyc_board_action52_sync() {
  const u32 A = (static_cast<u32>(c.aux_c) << 8) | c.latch;
  u32 chip = (A >> 11) & 3;
  const bool big = c.info.prg_rom_size == 1536 * 1024;
  // On a 1.5 MB cartridge chip number 2 is an empty socket and reads as open bus, while number 3
  // is the third chip in the image.
  if (big && chip == 2) {
    for (u32 i = 0; i < 8; i++) c.prg_slots[i] = CYC_SLOT_OPEN;
  } else {
    if (big && chip == 3) chip = 2;  // the third 512 KB chip
    // Each chip has 32 banks of 16 KB. Chip 1 with bank bits 5 gives 37: with A5 set both windows
    // show bank 37, otherwise the 32 KB bank 18 shows banks 36 and 37.
    const u32 bank = chip * 32 + ((A >> 6) & 31);
    if (A & 0x20) {
      cyc_board_prg16_low(bank);
      cyc_board_prg16_high(bank);
    } else {
      cyc_board_prg32(bank >> 1);
    }
  }
  c.mirroring = (A & 0x2000) ? 0 : 1;
  // Four address bits above two data bits: 3 and 2 select CHR bank 14.
  cyc_board_chr8(((A & 15) << 2) | c.aux_b);
}

// --- Family entries -------------------------------------------------------------------

bool cyc_bandai_handles(u16 mapper) {
  switch (mapper) {
    case 16: case 153: case 157: case 159: case 96: case 228: case 185:
      return true;
    default:
      return false;
  }
}

void cyc_bandai_reset() {
  switch (c.mapper) {
    case 96:
      cyc_board_layout_linear();
      cyc_board_prg32(0);
      cyc_board_oeka_sync();
      break;
    case 228:
      // Acts like a write of 0 to $8000: first 32 KB of PRG, vertical mirroring, CHR bank 0.
      c.aux_c = 0x80;
      cyc_board_action52_sync();
      break;
    case 185:
      cyc_board_layout_linear();
      break;
    default: {
      // No reset layout of its own: the header's mirroring stands until $x009.
      const u8 header_mirroring = c.mirroring;
      cyc_board_bandai_sync();
      c.mirroring = header_mirroring;
      break;
    }
  }
}

void cyc_bandai_write(u16 a, u8 v) {
  switch (c.mapper) {
    case 96:
      if (a >= 0x8000) {
        oeka_write(a, v);
      } else if (a >= 0x6000 && c.ram_present && c.ram_writable) {
        c.ram[cyc_cart_ram_index(a)] = v;
      }
      break;
    case 228:
      if (a >= 0x8000) action52_write(a, v);
      break;
    case 185:
      if (a >= 0x8000) {
        c.latch = cyc_board_conflict(a, v);
      } else if (a >= 0x6000 && c.ram_present && c.ram_writable) {
        c.ram[cyc_cart_ram_index(a)] = v;
      }
      break;
    default:
      cyc_board_bandai_write(a, v);
      break;
  }
}

bool cyc_bandai_read(u16 a, u8* v) {
  if (a < 0x6000 || a >= 0x8000) return false;
  switch (c.mapper) {
    case 153: {
      const bool rd = c.ram_readable;
      if (rd) *v = c.ram[a & 0x1FFF];
      // Clears only bit 4; without readable RAM the other bits stay as the caller passed them in
      // *v.
      if (c.control & 0x80) *v &= 0xEF;
      return rd || (c.control & 0x80);
    }
    case 16: case 157: case 159: {
      if ((c.mapper == 16 && c.info.submapper == 4) || !(c.control & 0x80)) return false;
      // The data line is wired-AND, so either chip pulling it low makes bit 4 read 0.
      bool low = c.eeprom[0].drive_low;
      if (c.mapper == 157) low = low || c.eeprom[1].drive_low;
      u8 out = static_cast<u8>((*v & 0xEF) | (low ? 0 : 0x10));
      if (c.mapper == 157)
        out = static_cast<u8>((out & 0xF7) | (cyc_barcode_bit(&c.barcode, g_cyc_hw.cycles) << 3));
      *v = out;
      return true;
    }
    default:
      if (c.ram_present && c.ram_readable) {
        *v = c.ram[cyc_cart_ram_index(a)];
        return true;
      }
      return false;
  }
}

void cyc_bandai_ppu_bus_watch(u16 address) {
  switch (c.mapper) {
    case 153: case 157: {
      const u8 q = (address >> 10) & 3;
      // Only a change of A10-A11 matters; returning early avoids a remap or EEPROM clock on each
      // fetch.
      if (q == c.bank_select) return;
      c.bank_select = q;
      if (c.mapper == 153) {
        mapper153_prg();
      } else {
        cyc_board_datach_eeprom_clock();
      }
      break;
    }
    case 96: {
      const u16 prev = c.last_ppu_addr;
      c.last_ppu_addr = address;
      // Latches A8-A9 only when the address enters $2000-$2FFF from outside: $2100 after a pattern
      // fetch selects CHR bank 1, and further nametable addresses change nothing.
      if ((address & 0x3000) == 0x2000 && (prev & 0x3000) != 0x2000) {
        c.aux_b = (address >> 8) & 3;
        cyc_board_oeka_sync();
      }
      break;
    }
    default:
      break;
  }
}

u32 cyc_bandai_ppu_quiet_phases() {
  // 153's watch only picks which CHR register gives the PRG outer bit: it
  // changes nothing while the four agree.
  if (c.mapper != 153 || c.bank_select > 3) return 0;
  const u8 b = c.bank_regs[0] & 1;
  return ((c.bank_regs[1] & 1) == b && (c.bank_regs[2] & 1) == b && (c.bank_regs[3] & 1) == b) ? ~0u : 0;
}

bool cyc_bandai_cycle_idle() {
  // Mirrors the work of cyc_bandai_cpu_cycle: with the IRQ off and no EEPROM write waiting, that
  // call has no effect.
  return is_fcg(c.mapper) && !c.irq_enabled && c.eeprom[0].write_due == 0 && c.eeprom[1].write_due == 0;
}

void cyc_bandai_cpu_cycle() {
  if (!is_fcg(c.mapper)) return;
  const u64 now = g_cyc_hw.cycles;
  // EEPROM writes finish on time even while the IRQ is disabled, so this precedes the early
  // return.
  cyc_board_eeprom_commit(&c.eeprom[0], now);
  cyc_board_eeprom_commit(&c.eeprom[1], now);
  if (!c.irq_enabled || now == c.stamp) return;
  // Zero is tested before the decrement: a counter of 2 raises the IRQ on the third counted cycle
  // and then wraps to 0xFFFF.
  if (c.irq_counter16 == 0) c.irq_pending = 1;
  c.irq_counter16--;
}

// Checks the state passed in, not the live cartridge, against the ranges the code relies on: an
// EEPROM address inside its chip, a bar stream inside its buffer, and a register choice of 0-3 as
// the PPU watch makes it.
bool cyc_bandai_state_ok(const CycCart* s) {
  for (const CycEeprom& e : s->eeprom) {
    if (e.state > 6 || e.next_state > 6 || e.bit_count > 8 || e.ack_phase > 2) return false;
    if (e.size != 0 && e.address >= e.size) return false;
  }
  const CycBarcode& b = s->barcode;
  if (b.bit_count > sizeof(b.bits)) return false;
  if (b.bit_count != 0 && (b.cycles_per_bit < 1 || b.cycles_per_bit > 1000000)) return false;
  if ((s->mapper == 153 || s->mapper == 157) && s->bank_select > 3) return false;
  return true;
}

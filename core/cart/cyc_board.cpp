// Board framework: the board table, reset and the dispatchers.
//
// Sections: cartridge record | board table | layouts | reset | CPU write |
// CPU read | per-dot, per-cycle and nametable entries | chip entries.
//
// Each dispatcher is a switch on the mapper that calls the family's own
// functions (cyc_board_<family>.h). A family joins by adding its rows to
// g_board_table and its cases here; a mapper without a row is refused at load.
#include <cassert>
#include <cstring>

#include "core/cart/cyc_board.h"
#include "core/cart/cyc_board_discrete.h"
#include "core/cart/cyc_board_mmc.h"
#include "core/cart/cyc_board_mmc5.h"
#include "core/cart/cyc_board_bandai.h"
#include "core/cart/cyc_board_chips.h"
#include "core/cart/cyc_board_vrc.h"
#include "core/cyc_apu.h"
#include "core/cyc_bus.h"
#include "core/cyc_run.h"
#include "core/fds/cyc_fds.h"
#include "core/fds/cyc_fds_hle.h"

// --- Cartridge record ------------------------------------------------------------

CycCart g_cyc_cart;

// --- Board table -----------------------------------------------------------------
// Stored order is kept when families add their rows.

const CycBoardDesc g_board_table[] = {
    {5, "MMC5", 0, 1},
    {69, "Sunsoft FME-7 / 5B", 0, 1},
    {19, "Namco 163", 0, 0},
    {18, "Jaleco SS88006", 0, 0},
    {64, "Tengen RAMBO-1", 1, 0},
    {158, "Tengen 800037 (RAMBO-1, CHR A17 mirroring)", 1, 0},
    {33, "Taito TC0190", 0, 0},
    {32, "Irem G-101", 0, 0},
    {65, "Irem H3001", 0, 0},
    {80, "Taito X1-005", 0, 0},
    {207, "Taito X1-005 (CHR mirroring)", 0, 0},
    {82, "Taito X1-017", 0, 0},
    {552, "Taito X1-017 (NES 2.0)", 0, 0},
    {48, "Taito TC0690", 1, 0},
    {210, "Namco 175 / 340", 0, 0},
    {68, "Sunsoft-4", 0, 1},
    {67, "Sunsoft-3", 0, 0},
    {41, "Caltron 6-in-1", 0, 0},
    {185, "CNROM + copy protection", 0, 0},
    {228, "Active Enterprises", 0, 0},
    {157, "Bandai Datach", 1, 0},
    {153, "Bandai BA-JUMP2", 1, 1},
    {16, "Bandai FCG / LZ93D50", 0, 0},
    {159, "Bandai LZ93D50 / X24C01", 0, 0},
    {85, "VRC7", 0, 1},
    {24, "VRC6a", 0, 1},
    {26, "VRC6b", 0, 1},
    {21, "VRC4a/c", 0, 1},
    {22, "VRC2a", 0, 0},
    {23, "VRC2b / VRC4e/f", 0, 1},
    {25, "VRC2c / VRC4b/d", 0, 1},
    {73, "VRC3", 0, 1},
    {31, "NSF cartridge", 0, 0},
    {40, "NTDEC 2722", 0, 0},
    {9, "MMC2", 0, 0},
    {10, "MMC4", 0, 1},
    {232, "Camerica Quattro", 0, 0},
    {184, "Sunsoft-1", 0, 0},
    {180, "Crazy Climber", 0, 0},
    {70, "Bandai 74161/7432", 0, 0},
    {78, "Irem 74HC161 / Jaleco JF-16", 0, 0},
    {89, "Sunsoft-2 (Sunsoft-3 board)", 0, 0},
    {93, "Sunsoft-2 (Sunsoft-3R board)", 0, 0},
    {97, "Irem TAM-S1", 0, 0},
    {72, "Jaleco JF-17", 0, 0},
    {92, "Jaleco JF-19", 0, 0},
    {86, "Jaleco JF-13", 0, 0},
    {101, "Jaleco JF-10 (mapper 101)", 0, 0},
    {77, "Irem LROG017", 0, 0},
    {96, "Bandai Oeka Kids", 1, 0},
    {144, "Color Dreams (Death Race)", 0, 0},
    {146, "Sachen 3015 / SA-016", 0, 0},
    {148, "Sachen SA-008-A / Tengen 800008", 0, 0},
    {152, "Bandai 74161/7432 (one-screen)", 0, 0},
    {140, "Jaleco JF-11/14", 0, 0},
    {113, "HES", 0, 0},
    {94, "UN1ROM", 0, 0},
    {87, "J87", 0, 0},
    {79, "NINA-003/006", 0, 0},
    {76, "Namco 109", 0, 0},
    {206, "DxROM", 0, 0},
    {88, "Namco 118 (CHR A16 = PPU A12)", 0, 0},
    {95, "Namco 118 (CHR A15 = CIRAM A10)", 0, 0},
    {154, "Namco 118 (CHR A16 = PPU A12, one-screen)", 0, 0},
    {75, "VRC1", 0, 0},
    {71, "Camerica", 0, 0},
    {34, "BNROM / NINA-001", 0, 0},
    {13, "CPROM", 0, 0},
    {11, "Color Dreams", 0, 0},
    {0, "NROM", 0, 0},
    {1, "MMC1", 1, 1},
    {155, "MMC1A", 1, 1},
    {2, "UxROM", 0, 0},
    {3, "CNROM", 0, 0},
    {4, "MMC3", 1, 1},
    {118, "TxSROM", 1, 1},
    {119, "TQROM", 1, 0},
    {7, "AxROM", 0, 0},
    {66, "GxROM", 0, 0},
    {20, "FDS RAM Adapter", 0, 1},
};
const u32 g_board_table_count = sizeof(g_board_table) / sizeof(g_board_table[0]);

// Scans from the front, so the first row with the number wins. A mapper without a row gives
// nullptr, which cyc_board_reset has to allow for.
const CycBoardDesc* cyc_board_find(u32 mapper) {
  for (u32 i = 0; i < g_board_table_count; i++)
    if (g_board_table[i].mapper == mapper) return &g_board_table[i];
  return nullptr;
}

// --- Layouts -----------------------------------------------------------------------

void cyc_board_layout_linear() {
  // Slot i gets bank i, and the bank mask wraps small buffers: with 4 PRG banks (16 KB) slots 4-7
  // hold banks 0-3 again, so $C000 mirrors $8000.
  for (u32 i = 0; i < 8; i++) {
    cyc_board_prg4(i, i);
    cyc_board_chr1(i, i);
  }
}

void cyc_board_layout_last_fixed() {
  const u32 n = g_cyc_cart.prg_banks;
  for (u32 i = 0; i < 4; i++) cyc_board_prg4(i, i);
  // The upper four slots take the last 16 KB: for n = 32 the masks turn 31 into 28, 29, 30 and 31.
  // They work on n - 1 so that small images mirror: n = 2 gives 0, 1, 0, 1.
  cyc_board_prg4(4, (n - 1) & ~3u);
  cyc_board_prg4(5, (n - 1) & ~2u);
  cyc_board_prg4(6, (n - 1) & ~1u);
  cyc_board_prg4(7, n - 1);
  for (u32 i = 0; i < 8; i++) cyc_board_chr1(i, i);
}

// --- Reset -------------------------------------------------------------------------

namespace {

// Names the boards that need a call each CPU cycle; the answer is kept in c.cycle_tick at reset.
// The mappers are the same as in cyc_board_cpu_cycle and cyc_board_cycle_idle, so a board added to
// one belongs in all three.
bool cycle_tick_mapper(u16 m, u8 submapper) {
  switch (m) {
    case 5: case 16: case 18: case 19: case 21: case 24: case 26: case 40: case 48: case 64:
    case 65: case 67: case 69: case 73: case 85: case 153: case 157: case 158: case 159:
      return true;
    case 23: case 25:
      // Submapper 3 of these two is the VRC2 in NES 2.0, which has no IRQ counter to clock.
      return submapper != 3;
    default:
      return false;
  }
}

// Puts the serial protocol back to its idle state but keeps the stored bytes and the chip size.
// The data goes through a stack copy because the memset clears the whole struct. Both lines idle
// high, as on any I2C bus.
void eeprom_line_reset(CycEeprom* e) {
  const u16 size = e->size;
  u8 data[sizeof(e->data)];
  std::memcpy(data, e->data, sizeof(data));
  std::memset(e, 0, sizeof(*e));
  std::memcpy(e->data, data, sizeof(data));
  e->size = size;
  e->scl = 1;
  e->sda = 1;
}

}  // namespace

void cyc_board_reset() {
  CycCart& c = g_cyc_cart;
  const CycCartInfo& in = c.info;

  // Clears the run of fields that starts at `shift`. What a reset wipes therefore depends on the
  // declaration order in CycCart: moving a field into or out of that run changes its reset
  // behaviour.
  std::memset(&c.shift, 0, CYC_BOARD_BLOCK_SIZE);
  // The chip's internal RAM counts as battery-backed when the header has either the battery flag
  // or a PRG NVRAM size.
  if (!in.battery && in.prg_nvram == 0) std::memset(c.internal_ram, 0, sizeof(c.internal_ram));

  // From here on come defaults for every board; the family reset at the end runs after them and
  // may replace them.
  for (u32 i = 0; i < 8; i++) c.chr_writable[i] = c.chr_is_ram;
  c.chr_ciram_mask = 0;
  std::memset(c.prg_slots, 0, sizeof(c.prg_slots));
  std::memset(c.chr_slots, 0, sizeof(c.chr_slots));

  const CycBoardDesc* row = cyc_board_find(c.mapper);
  // Without a row the board watches no PPU address, and further down it gets no default RAM
  // either.
  c.watches_ppu_bus = row ? row->watches_ppu_bus : 0;
  c.cycle_tick = cycle_tick_mapper(c.mapper, in.submapper);

  // The header flag can be stored as it is, because mirroring code 1 means vertical and 0
  // horizontal; 2 and 3 are the one-screen modes.
  c.mirroring = in.vertical;
  c.prg_ram_bank = 0;

  if (in.prg_rom_size != 0) {
    // With a header, the RAM size alone decides whether the $6000 window exists, and it starts out
    // readable and writable.
    c.ram_present = c.ram_readable = c.ram_writable = c.prg_ram_size != 0;
  } else {
    // A board set up without a header.
    const bool ram = c.mapper == 34 ? c.chr_banks > 8 : (row && row->default_ram);
    // Here mapper 34 has RAM only with more than 8 KB of CHR, which tells its two boards apart;
    // other mappers follow their table row, and none have RAM without one.
    c.ram_present = c.ram_readable = c.ram_writable = ram;
    c.prg_ram_size = ram ? 8192 : 0;
  }

  // Battery contents survive a reset.
  if (in.prg_nvram != 0) {
    // Volatile RAM sits at the front of the buffer and the battery part behind it, so only the
    // first prg_ram bytes are cleared. The clamp keeps a large header size from running the memset
    // past the buffer.
    std::memset(c.ram, 0, in.prg_ram < CYC_CART_RAM_SIZE ? in.prg_ram : CYC_CART_RAM_SIZE);
  } else {
    std::memset(c.ram, 0, sizeof(c.ram));
  }

  // Their battery memory is an EEPROM.
  if (c.mapper == 16 || c.mapper == 157 || c.mapper == 159)
    c.ram_present = c.ram_readable = c.ram_writable = 0;

  eeprom_line_reset(&c.eeprom[0]);
  eeprom_line_reset(&c.eeprom[1]);
  std::memset(&c.barcode, 0, sizeof(c.barcode));

  cyc_board_vrc7_init(true);  // a new synthesizer: power-on clears its vibrato phase too
  // A feedback shift register holding only zeros would never leave that state, so the noise needs
  // a set bit to start from.
  c.s5b.noise_shift = 1;
  cyc_s5b_volume_build();

  c.is_fds = c.mapper == 20;

  // The family reset must come last, since it reads fields set above: the Bandai reset saves the
  // header's c.mirroring, and its sync for mapper 153 combines ram_present with a control bit.
  if (cyc_discrete_handles(c.mapper)) {
    cyc_discrete_reset();
  } else if (cyc_mmc_handles(c.mapper)) {
    cyc_mmc_reset();
  } else if (c.mapper == 5) {
    cyc_board_mmc5_reset();
  } else if (cyc_vrc_handles(c.mapper)) {
    cyc_vrc_reset();
  } else if (cyc_bandai_handles(c.mapper)) {
    cyc_bandai_reset();
  } else if (cyc_chips_handles(c.mapper)) {
    cyc_chips_reset();
  } else if (c.mapper == 20) {
    cyc_fds_adapter_reset();
  } else {
    // A mapper that no family claims still gets valid slots, with its banks in plain order.
    cyc_board_layout_linear();
  }
}

// --- CPU write -----------------------------------------------------------------------

// The disk adapter: registers below $6000, its 32 KB RAM at $6000-$DFFF
// (told to the RAM-view write watch), nothing at $E000 and above.
static void fds_write(u16 address, u8 value) {
  CycCart& c = g_cyc_cart;
  if (address < 0x6000) {
    if (address >= 0x4020 && address <= 0x4092) cyc_fds_write_reg(address, value);
    return;
  }
  if (address >= 0xE000) return;
  u8& byte = c.ram[address - 0x6000];
  // The watch table is indexed from $5800: $6000 becomes 0x800 and $DFFF becomes 0x87FF.
  const u32 index = (u32)address - 0x5800;
  // The callback runs before the store, so c.ram still holds the old byte during the call. Writing
  // the value already there reports nothing.
  if (g_cyc_write_watch[index] && byte != value && g_cyc_write_watch_fn) g_cyc_write_watch_fn(index, value);
  byte = value;
}

void cyc_board_write(u16 address, u8 value) {
  CycCart& c = g_cyc_cart;
  if (c.mapper == 20) {
    fds_write(address, value);
    return;
  }
  if (c.mapper == 5) {  // sees every write, RAM windows included
    cyc_board_mmc5_write(address, value);
    return;
  }
  // Deferred chip sound must run up to this cycle before a register changes; otherwise the cycles
  // still owed would be played with the new value. The FDS and MMC5 paths have already returned
  // and don't pass here.
  cyc_board_sound_sync();
  // The VRC, Bandai and chip families decode their own windows below $8000.
  if (cyc_vrc_handles(c.mapper)) {
    cyc_vrc_write(address, value);
    return;
  }
  if (cyc_bandai_handles(c.mapper)) {
    cyc_bandai_write(address, value);
    return;
  }
  if (cyc_chips_handles(c.mapper)) {
    cyc_chips_write(address, value);
    return;
  }

  // The discrete boards with registers below $8000 see the write before the work RAM does; true
  // means it was consumed and must not reach the RAM as well.
  if (address < 0x8000 && cyc_discrete_handles(c.mapper) && cyc_discrete_write_low(address, value))
    return;
  if (address < 0x6000) return;
  if (address < 0x8000) {
    // Writes to missing or write-protected RAM are dropped.
    if (c.ram_present && c.ram_writable) c.ram[cyc_cart_ram_index(address)] = value;
    return;
  }

  switch (c.mapper) {
    case 2: case 3: case 7:
      // Submapper 2 marks the variants with bus conflicts, where the ROM byte is ANDed in: writing
      // 3 over a ROM byte of 1 selects bank 1.
      if (c.info.submapper == 2) value = cyc_board_conflict(address, value);
      cyc_discrete_write_high(address, value);
      break;
    default:
      // A mapper in neither family ignores writes to $8000 and above.
      if (cyc_discrete_handles(c.mapper)) cyc_discrete_write_high(address, value);
      else if (cyc_mmc_handles(c.mapper)) cyc_mmc_write_high(address, value);
      break;
  }
}

// --- CPU read of $4020-$7FFF ---------------------------------------------------------

bool cyc_board_read(u16 address, u8* value) {
  CycCart& c = g_cyc_cart;
  if (c.mapper == 20) {  // its sound catches up on its own registers' reads
    if (address < 0x6000) return cyc_fds_read_reg(address, value);
    *value = c.ram[address - 0x6000];
    return true;
  }
  // As on writes, the chip has to be caught up first, because a read can return state that its
  // sound cycles change.
  cyc_board_sound_sync();  // the Namco 163 reads its sound RAM
  if (cyc_vrc_handles(c.mapper)) return cyc_vrc_read(address, value);
  if (cyc_bandai_handles(c.mapper)) return cyc_bandai_read(address, value);
  if (cyc_chips_handles(c.mapper)) return cyc_chips_read(address, value);
  switch (c.mapper) {
    case 40:
      // When the board itself declines the address, the read goes on to the work RAM test below.
      if (cyc_discrete_read(address, value)) return true;
      break;
    case 5:
      return cyc_board_mmc5_read(address, value);
    default:
      break;
  }
  if (address >= 0x6000 && address < 0x8000 && c.ram_present && c.ram_readable) {
    *value = c.ram[cyc_cart_ram_index(address)];
    return true;
  }
  // False tells the caller that nothing on the cartridge answered.
  return false;
}

// --- Per-dot, per-cycle and nametable entries ----------------------------------------

void cyc_board_ppu_bus_watch(u16 address) {
  // These cases are the mappers whose rows in g_board_table ask for the PPU bus; c.watches_ppu_bus
  // comes from there, so row and case must be added together.
  switch (g_cyc_cart.mapper) {
    case 1: case 155: case 4: case 118: case 119:
      cyc_mmc_ppu_bus_watch(address);
      break;
    case 48: case 64: case 158:
      cyc_chips_ppu_bus_watch(address);
      break;
    case 96: case 153: case 157:
      cyc_bandai_ppu_bus_watch(address);
      break;
    default:  // no discrete board watches the PPU bus
      break;
  }
}

// Tells for how many coming PPU phases the watch can be left out without changing anything: 0
// promises nothing, ~0u sets no limit.
u32 cyc_board_ppu_quiet_phases() {
  switch (g_cyc_cart.mapper) {
    case 1: case 155:
      return cyc_mmc1_ppu_quiet_phases();
    case 153:
      return cyc_bandai_ppu_quiet_phases();
    case 96:
      return ~0u;  // Oeka Kids' latch picks only the CHR the PPU fetches
    default:
      break;
  }
  if (cyc_board_ppu_watch_a12()) {
    // Every A12 counter here has the same low-time filter (three CPU
    // cycles): phase k from now falls at most 2k ticks on, the n-th
    // counting rise at least 25 (n - 1) ticks on.
    const u32 n = cyc_board_ppu_a12_clocks();
    // The no-limit value has to be caught first, as the formula below would wrap on it.
    if (n == ~0u) return ~0u;
    // For n = 3 this gives 22 phases, at most 44 ticks on, while the third rise is at least 50
    // ticks away. With n below 2 the next rise may count at once, so nothing is promised.
    return n < 2 ? 0 : 12 * (n - 1) - 2;
  }
  return g_cyc_cart.watches_ppu_bus ? 0 : ~0u;  // a watch nobody taught to predict
}

// True where the watch does not depend on when an address appears. Mapper 153 only looks at the
// address bits; 157 shares its watch function but hands the current cycle to the EEPROMs, so it is
// left out.
bool cyc_board_ppu_watch_timeless() {
  const u16 m = g_cyc_cart.mapper;
  return m == 1 || m == 155 || m == 153;
}

// Mapper 48 asks the MMC family here although its bus watch lives in the chip family. A board
// without an A12 counter gives 0, which cyc_board_ppu_quiet_phases reads as no promise.
u32 cyc_board_ppu_a12_clocks() {
  switch (g_cyc_cart.mapper) {
    case 4: case 118: case 119: case 48:
      return cyc_mmc_a12_clocks();
    case 64: case 158:
      return cyc_chips_a12_clocks();
    default:
      return 0;
  }
}

void cyc_board_cpu_cycle() {
  switch (g_cyc_cart.mapper) {
    case 40:
      cyc_discrete_cpu_cycle();
      break;
    case 5:
      cyc_board_mmc5_cycle();
      break;
    case 21: case 23: case 24: case 25: case 26: case 73: case 85:
      cyc_vrc_cpu_cycle();
      break;
    case 16: case 153: case 157: case 159:
      cyc_bandai_cpu_cycle();
      break;
    case 18: case 19: case 48: case 64: case 65: case 67: case 69: case 158:
      cyc_chips_cpu_cycle();
      break;
    default:
      break;
  }
}

// How the chip's sound keeps time: in step, behind the CPU with owed cycles counted from
// g_cyc_board_sound_at, or run along with the APU.
u8 g_cyc_board_sound_lazy;
// CPU cycle up to which the chip has run; it has a meaning only in the CYC_SOUND_BEHIND_CPU mode.
u64 g_cyc_board_sound_at;

void cyc_board_sound_defer(bool on) {
  if (!on) {
    // The owed cycles are run while the old mode is still set, since the mode decides how the chip
    // catches up.
    cyc_board_sound_sync();
    g_cyc_board_sound_lazy = CYC_SOUND_IN_STEP;
    return;
  }
  switch (g_cyc_cart.mapper) {
    case 5: case 19: case 20: case 24: case 26: case 69: case 85:
      if (!g_cyc_audio_out.enabled) {
        g_cyc_board_sound_lazy = CYC_SOUND_BEHIND_CPU;
        // The count of owed cycles starts here, so the chip must be up to date at this moment.
        g_cyc_board_sound_at = g_cyc_hw.cycles;
      } else if (g_cyc_extra.scanlines == 0) {
        // The APU settles before the chip's next step is due.
        cyc_apu_settle();
        g_cyc_board_sound_lazy = CYC_SOUND_WITH_APU;
      }
      break;
    default:
      break;
  }
  // The disk sound keeps its own count, which is started only if one of the lazy modes was really
  // chosen above.
  if (g_cyc_cart.mapper == 20 && g_cyc_board_sound_lazy != CYC_SOUND_IN_STEP) cyc_fds_sound_start();
}

// n cycles of the loaded chip.
static void sound_run(u32 n) {
  // The default serves mappers 19 and 69. Mapper 20 must not get here, and both callers branch off
  // for it first.
  switch (g_cyc_cart.mapper) {
    case 5: cyc_board_mmc5_sound_run(n); break;
    case 24: case 26: case 85: cyc_vrc_sound_run(n); break;
    default: cyc_chips_sound_run(n); break;
  }
}

void cyc_board_sound_catch_up() {
  if (g_cyc_cart.mapper == 20) {  // counts the drive's steps itself
    cyc_fds_sound_catch_up();
    return;
  }
  assert(g_cyc_board_sound_lazy == CYC_SOUND_BEHIND_CPU && g_cyc_hw.cycles >= g_cyc_board_sound_at);
  // Runs the difference in one go: a chip last run at cycle 1000 and asked at 1250 gets 250
  // cycles. The assert above guards the unsigned subtraction against wrapping.
  const u64 n = g_cyc_hw.cycles - g_cyc_board_sound_at;
  if (n == 0) return;
  g_cyc_board_sound_at = g_cyc_hw.cycles;
  // The run length is narrowed to 32 bits below, so the debt has to be settled before it grows
  // this large.
  assert(n < (1u << 31));
  sound_run(static_cast<u32>(n));
}

bool cyc_board_sound_step() {
  switch (g_cyc_cart.mapper) {
    case 5: return cyc_board_mmc5_sound_cycle();
    case 20: return cyc_fds_sound_apu_step();
    case 24: case 26: case 85: return cyc_vrc_sound_cycle();
    default: return cyc_chips_sound_cycle();
  }
}

// The same mappers as in cyc_board_sound_defer; a new sound chip needs a case in both.
bool cyc_board_sound_tells_quiet() {
  switch (g_cyc_cart.mapper) {
    case 5: case 19: case 20: case 24: case 26: case 69: case 85: return true;
    default: return false;
  }
}

// The limit `most` is passed only to the chip family; the other chips work out their count without
// it, so the result may exceed `most`.
u32 cyc_board_sound_quiet(u32 most) {
  switch (g_cyc_cart.mapper) {
    case 5: return cyc_board_mmc5_sound_quiet();
    case 20: return cyc_fds_sound_quiet();
    case 24: case 26: case 85: return cyc_vrc_sound_quiet();
    case 19: case 69: return cyc_chips_sound_quiet(most);
    default: return 0;
  }
}

void cyc_board_sound_run_quiet(u32 n) {
  if (g_cyc_cart.mapper == 20) cyc_fds_sound_run_quiet(n);
  else sound_run(n);
}

void cyc_board_sound_sync_apu() {
  if (g_cyc_cart.mapper == 20) cyc_fds_sound_catch_up();  // settles the APU, then its own last step
  else cyc_apu_settle();
}

// False is the cautious answer: a mapper without a case never claims that its cycle calls can be
// skipped.
bool cyc_board_cycle_idle() {
  switch (g_cyc_cart.mapper) {
    case 5:
      return cyc_board_mmc5_cycle_idle();
    case 40:
      return cyc_discrete_cycle_idle();
    case 21: case 23: case 24: case 25: case 26: case 73: case 85:
      return cyc_vrc_cycle_idle();
    case 16: case 153: case 157: case 159:
      return cyc_bandai_cycle_idle();
    case 18: case 19: case 48: case 64: case 65: case 67: case 69: case 158:
      return cyc_chips_cycle_idle();
    default:
      return false;
  }
}

u16 cyc_board_nametable_a10(u16 address) {
  switch (g_cyc_cart.mapper) {
    case 95: case 118:
      return cyc_mmc_nametable_a10(address);
    case 24: case 26:
      return cyc_vrc_nametable_a10(address);
    case 19: case 158: case 207:
      return cyc_chips_nametable_a10(address);
    default:
      // Only the boards of cyc_board_has_nametable_a10 ask; the
      // cartridge's mirroring answers for any other.
      switch (g_cyc_cart.mirroring) {
        // Horizontal mirroring moves A11 down to bit 10: $2800 gives 0x400 and $2400 gives 0.
        // Vertical uses A10 directly, so $2400 gives 0x400. Codes 3 and 2 ignore the address.
        case 0: return (address >> 1) & 0x400;
        case 1: return address & 0x400;
        case 3: return 0x400;
        default: return 0;
      }
  }
}

// --- Chip entries behind the inline checks -------------------------------------------

void cyc_board_read_snoop_chip(u16 address, u8 value) {
  // Anything but the MMC5 is taken to be the disk system, so the check in front must let only
  // those two through.
  if (g_cyc_cart.mapper == 5) cyc_board_mmc5_read_snoop(address, value);
  else cyc_fds_hle_read_snoop(address);
}

bool cyc_board_nametable_fetch_chip(u16 address, bool rd, u8* value) {
  switch (g_cyc_cart.mapper) {
    case 5: return cyc_board_mmc5_nametable_fetch(address, rd, value);
    case 24: case 26: return cyc_vrc_nametable_fetch(address, rd, value);
    case 19: case 68: return cyc_chips_nametable_fetch(address, rd, value);
    default: return false;
  }
}

bool cyc_board_nametable_window_chip(u16 address, const u8** window) {
  // Mapper 5 has a case in the fetch switch above but none here, so its nametable bytes are
  // available only one fetch at a time.
  switch (g_cyc_cart.mapper) {
    case 24: case 26: return cyc_vrc_nametable_window(address, window);
    case 19: case 68: return cyc_chips_nametable_window(address, window);
    default: return false;
  }
}


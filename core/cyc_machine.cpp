// Machine lifecycle and side-effect-free memory access.
//
// Sections: globals; cartridge loading; power-on; battery regions; peek and
// poke; pattern, nametable and RGBA picture reads.
#include "core/cyc_machine.h"

#include <cstdlib>
#include <cstring>

#include "core/cart/cyc_board_mmc5.h"
#include "core/cart/cyc_cart.h"
#include "core/cyc_apu.h"
#include "core/cyc_bus.h"
#include "core/cyc_event.h"
#include "core/cyc_ppu.h"
#include "core/cyc_run.h"

// Turns an image into the cartridge record, puts the console's static records into their power-on
// state, and gives outside callers access to memory without running the clock. Loading sizes, pads
// and fills the PRG and CHR buffers that the peek functions later index; power-on resets the board
// but does not rebuild those buffers, so a cartridge change is a load followed by a power-on.
// Battery regions are pointers into the live cartridge record, not copies.
int g_cyc_region_setting;
int g_cyc_ram_init;
u32 g_cyc_frame_rgba[256 * 240];

// ---- cartridge loading -----------------------------------------------------

static u64 pow2_at_least(u64 n) {
  // An exact power of two returns itself, and 0 gives 1. Needs n of at most 2^63, or the shift
  // runs out of bits.
  u64 p = 1;
  while (p < n) p <<= 1;
  return p;
}

// A ROM smaller than its power-of-two buffer reads the way a board wired to
// chips of power-of-two sizes shows it: what lies past the largest chip
// repeats over the rest of the buffer (80 KB: 64 KB, then the last 16 KB
// four times), so a board's fixed last bank is the image's last bank.
static void mirror_rom(u8* buf, u64 size, u64 used) {
  if (used == 0 || used >= size) return;
  // With size a power of two, whole never exceeds it. For 24 KB in 32 KB, whole is 32 KB, so the
  // upper half is handled alone: 8 KB used of 16 KB, copied once.
  const u64 whole = pow2_at_least(used);
  if (whole < size) {
    mirror_rom(buf, whole, used);
    for (u64 at = whole; at < size; at += whole) memcpy(buf + at, buf, whole);
  } else {
    mirror_rom(buf + size / 2, size / 2, used - size / 2);
  }
}

// A size of 0 marks the chip as absent, which the battery regions rely on. The data starts as
// erased $FF bytes and both serial lines start high, their idle level.
static void eeprom_clear(CycEeprom& e, u16 size) {
  u8 data[256];
  memset(data, 0xFF, sizeof data);
  memset(&e, 0, sizeof e);
  memcpy(e.data, data, sizeof data);
  e.size = size;
  e.scl = 1;
  e.sda = 1;
}

// Every check and allocation that can fail comes before the old buffers are freed, so a false
// return leaves the current cartridge untouched.
bool cyc_machine_load_cart(const u8* image, size_t size) {
  if (!image) return false;
  CycCartInfo info;
  if (!cyc_cart_parse_image(image, size, &info)) return false;
  if (!cyc_board_find(info.mapper) || !cyc_cart_board_supported(&info) || info.mapper == 20)
    return false;
  // The parser checks the sizes; the copies below must never read past the image.
  if (info.data_offset > size || info.prg_rom_size > size - info.data_offset ||
      info.chr_rom_size > size - info.data_offset - info.prg_rom_size)
    return false;

  // At least one whole 4 KB bank is allocated; 40 KB of PRG becomes 64 KB, or 16 banks.
  const u64 prg_size = pow2_at_least(info.prg_rom_size > 4096 ? info.prg_rom_size : 4096);
  const bool chr_rom = info.chr_rom_size != 0;
  const u64 chr_len = chr_rom ? info.chr_rom_size : (u64)info.chr_ram + info.chr_nvram;
  const u64 chr_pow2 = pow2_at_least(chr_len > 4096 ? chr_len : 4096);
  // CHR RAM beside CHR ROM goes behind the padded ROM: 128 KB of ROM with 8 KB of RAM allocates
  // 136 KB, with the RAM at offset 131072.
  const bool ram_after_rom = chr_rom && info.chr_ram != 0;
  const u64 chr_alloc = chr_pow2 + (ram_after_rom ? info.chr_ram : 0);

  u8* prg = (u8*)calloc(prg_size, 1);
  u8* chr = (u8*)calloc(chr_alloc, 1);
  if (!prg || !chr) {
    free(prg);
    free(chr);
    return false;
  }
  memcpy(prg, image + info.data_offset, info.prg_rom_size);
  mirror_rom(prg, prg_size, info.prg_rom_size);
  if (chr_rom) {
    memcpy(chr, image + info.data_offset + info.prg_rom_size, info.chr_rom_size);
    mirror_rom(chr, chr_pow2, info.chr_rom_size);
  }

  CycCart& c = g_cyc_cart;
  // The old buffers must be freed before the memset wipes their pointers.
  free(c.prg);
  free(c.chr);
  memset(&c, 0, sizeof c);
  c.prg = prg;
  c.chr = chr;
  c.prg_rom_size = info.prg_rom_size;
  c.prg_banks = (u32)(prg_size / 4096);
  c.chr_size = (u32)chr_len;
  c.chr_banks = (u32)(chr_pow2 / 1024);
  c.chr_is_ram = !chr_rom;
  c.chr_ram_offset = ram_after_rom ? (u32)chr_pow2 : 0;
  c.chr_ram_size = ram_after_rom ? info.chr_ram : (!chr_rom ? (u32)chr_len : 0);
  c.info = info;
  c.mapper = info.mapper;
  c.mirroring = info.vertical ? 1 : 0;
  c.prg_ram_size = info.prg_ram + info.prg_nvram;

  const u16 m = info.mapper;
  // Board 157 has two EEPROMs: a fixed 256-byte one in slot 0 and one sized by the header in slot
  // 1. Boards 16 and 159 use slot 0 alone.
  eeprom_clear(c.eeprom[0], m == 157 ? 256 : (m == 16 || m == 159) ? (u16)info.prg_nvram : 0);
  eeprom_clear(c.eeprom[1], m == 157 ? (u16)info.prg_nvram : 0);
  if (m == 153) memset(c.ram, 0xFF, 8192);

  cyc_board_reset();
  return true;
}

// ---- power-on --------------------------------------------------------------

void cyc_machine_power_on(u32 alignment) {
  static bool palette_built = false;
  if (!palette_built) {
    cyc_ppu_build_palette();
    palette_built = true;
  }
  memset(&g_cyc_hw, 0, sizeof g_cyc_hw);
  memset(&g_cyc_region, 0, sizeof g_cyc_region);
  memset(&g_cyc_extra, 0, sizeof g_cyc_extra);
  g_cyc_region.pal = g_cyc_region_setting == 1 ? 1 : 0;
  // A PAL dot takes five master ticks and an NTSC dot four, hence the two remainders: alignment 7
  // gives phase 2 on PAL and align 3.
  g_cyc_region.phase = g_cyc_region.pal ? (u8)(alignment % 5) : 0;

  g_cyc_trace_hash = 0;
  memset(&g_cyc_zapper, 0, sizeof g_cyc_zapper);
  g_cyc_zapper.x = -1;
  g_cyc_zapper.y = -1;
  g_cyc_hw.align = (u8)(alignment & 3);
  g_cyc_trace_count = 0;
  memset(g_cyc_event_totals, 0, sizeof g_cyc_event_totals);
  g_cyc_events_total = 0;

  for (u32 i = 0; i < 2048; i++) {
    u8 v;
    // The default pattern compares index bits 1 and 4: bytes 0-1 are $F0, 2-3 are $0F, and from
    // byte 16 the order flips, repeating every 32 bytes.
    if (g_cyc_ram_init == 1) v = 0x00;
    else if (g_cyc_ram_init == 2) v = 0xFF;
    else v = ((i >> 1) & 1) == ((i >> 4) & 1) ? 0xF0 : 0x0F;
    g_cyc_hw.ram[i] = v;
  }
  g_cyc_frame = 0;
  cyc_board_reset();
  cyc_ppu_capture_clear();
  cyc_ppu_power_on();
  cyc_apu_power_on();
  g_cyc_run_stop = 0;
  g_cyc_stall_cycles = 0;

  // Tick 0 of the first cycle, in part: neither the PPU's first phase nor
  // the board step runs here.
  if (g_cyc_region.pal ? g_cyc_region.phase == 2 : g_cyc_hw.align == 2) cyc_ppu_phase2();
  cyc_apu_step();
  // Tick 0 was run by hand above, so the first cycle resumes at tick 1 and does not repeat it.
  g_cyc_hw.tick = 1;
}

// ---- battery regions -------------------------------------------------------

CycNvRegion cyc_cart_battery_region(u32 n) {
  CycNvRegion r{};
  const CycCart& c = g_cyc_cart;
  auto part = [&r](u32 i, u8* p, u64 size) {
    if (p && size) {
      r.data[i] = p;
      r.size[i] = size;
    }
  };
  if (c.mapper == 157) {
    if (n <= 1) {
      // Save 0 is the header-sized EEPROM in slot 1; save 1 is the 256-byte one in slot 0.
      CycEeprom& e = g_cyc_cart.eeprom[n == 0 ? 1 : 0];
      part(0, e.data, e.size);
    }
    return r;
  }
  if (n != 0) return r;
  if (c.mapper == 16 || c.mapper == 159) {
    part(0, g_cyc_cart.eeprom[0].data, c.eeprom[0].size);
    return r;
  }
  // The battery parts follow the volatile parts of PRG RAM and CHR RAM.
  if (c.info.prg_ram + (u64)c.info.prg_nvram <= CYC_CART_RAM_SIZE)
    part(0, g_cyc_cart.ram + c.info.prg_ram, c.info.prg_nvram);
  if (c.chr && (u64)c.info.chr_ram + c.info.chr_nvram <= c.chr_size)
    part(1, g_cyc_cart.chr + c.info.chr_ram, c.info.chr_nvram);
  // Internal RAM keeps index 2 even when parts 0 and 1 are absent, so it comes last in the save.
  if (c.mapper == 5 && (c.info.battery || c.info.prg_nvram))
    part(2, g_cyc_cart.internal_ram, 1024);
  if (c.mapper == 19 && (c.info.battery || c.info.submapper == 1))
    part(2, g_cyc_cart.internal_ram, 128);
  return r;
}

// ---- peek and poke ---------------------------------------------------------

static bool prg_ram_mapped() { return g_cyc_cart.ram_present && g_cyc_cart.prg_ram_size != 0; }

// Callers check prg_ram_mapped first, since a zero size would divide by zero. The bank is a byte
// offset; with 2 KB and bank 0, $6900 wraps to $100.
static u32 prg_ram_offset(u16 address) {
  return ((address & 0x1FFFu) + g_cyc_cart.prg_ram_bank) % g_cyc_cart.prg_ram_size;
}

bool cyc_bus_peek(u16 address, u8* out) {
  const CycCart& c = g_cyc_cart;
  if (address < 0x2000) {
    *out = g_cyc_hw.ram[address & 0x7FF];
    return true;
  }
  if (address >= 0x8000) {
    // A slot holds a 4 KB page base plus flag bits. The hook flag is dropped so that it cannot
    // upset the ROM bounds check; $C123 uses slot 4 with low bits $123.
    const u32 v = (c.prg_slots[(address >> 12) & 7] & ~CYC_SLOT_HOOK) | (address & 0xFFFu);
    if (v & CYC_SLOT_OPEN) return false;
    if (v & CYC_SLOT_RAM) {
      *out = c.ram[v & CYC_SLOT_RAM_MASK];
      return true;
    }
    if (!c.prg || v >= (u64)c.prg_banks * 4096) return false;
    *out = c.prg[v];
    return true;
  }
  if (address >= 0x6000 && prg_ram_mapped()) {
    *out = c.mapper == 20 ? c.ram[address - 0x6000] : c.ram[prg_ram_offset(address)];
    return true;
  }
  return false;
}

// The callback runs only when the value changes, and before the store, so the old byte is still in
// place. The index counts watch entries, not CPU addresses.
static void watched_store(u8* byte, u32 index, u8 value) {
  if (g_cyc_write_watch[index] && *byte != value && g_cyc_write_watch_fn)
    g_cyc_write_watch_fn(index, value);
  *byte = value;
}

bool cyc_bus_poke(u16 address, u8 value) {
  CycCart& c = g_cyc_cart;
  if (address < 0x2000) {
    const u32 i = address & 0x7FF;
    watched_store(&g_cyc_hw.ram[i], i, value);
    return true;
  }
  // Here $6000-$DFFF is one 32 KB RAM, and $6000 maps to watch entry $800.
  if (c.mapper == 20) {
    if (address < 0x6000 || address >= 0xE000) return false;
    // The watch table continues after the 2 KB of CPU RAM.
    watched_store(&c.ram[address - 0x6000], address - 0x5800u, value);
    return true;
  }
  // Only this window is writable on other boards, and its stores skip the write watch.
  if (address >= 0x6000 && address < 0x8000 && prg_ram_mapped()) {
    c.ram[prg_ram_offset(address)] = value;
    return true;
  }
  return false;
}

// ---- pattern, nametable, picture -------------------------------------------

u8 cyc_ppu_peek_chr(u16 address) {
  const u16 a = address & 0x1FFF;
  if (g_cyc_cart.mapper == 5) {
    const u32 off = cyc_board_mmc5_chr_addr(a);
    return cyc_cart_chr_backed(off) ? g_cyc_cart.chr[off] : 0;
  }
  return cyc_cart_chr_peek(a);
}

u8 cyc_ppu_peek_nametable(u16 address) {
  const CycCart& c = g_cyc_cart;
  u32 page;
  // Masking folds $3000-$3EFF onto $2000-$2EFF before the board picks the page.
  if (cyc_board_has_nametable_a10()) page = cyc_board_nametable_a10((u16)((address & 0xFFF) | 0x2000));
  else if (c.info.four_screen) page = address & 0xC00;
  else {
    // Mode 0 picks the page from address bit 11, so $2800 reads page $400 and $2400 page 0; mode 1
    // uses bit 10, which swaps those two results. The rest show a single page.
    switch (c.mirroring) {
      case 0: page = (address >> 1) & 0x400; break;
      case 1: page = address & 0x400; break;
      case 2: page = 0; break;
      default: page = 0x400; break;
    }
  }
  return g_cyc_ppu.ciram[((address & 0x3FF) | page) & 0xFFF];
}

u32* cyc_ppu_frame_rgba() {
  // The mask keeps the index within the 512 palette entries. Each call overwrites the same shared
  // buffer.
  for (u32 i = 0; i < 256 * 240; i++) g_cyc_frame_rgba[i] = g_cyc_palette_rgba[g_cyc_picture[i] & 0x1FF];
  return g_cyc_frame_rgba;
}

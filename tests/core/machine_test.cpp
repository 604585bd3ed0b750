// Machine lifecycle: cartridge buffers, power-on state, RAM fill, battery
// regions, side-effect-free peek/poke and the pattern/nametable peeks.
#include <gtest/gtest.h>

#include "tests/core/machine_fixture.h"

using namespace cyctest;

namespace {

// NES 2.0 image: PRG size byte (exponent form when prg_msb is $F), CHR ROM
// 8 KB units, PRG RAM / NVRAM and CHR RAM shift counts.
std::vector<u8> nes2_image(u8 mapper, u8 prg_lsb, u8 prg_msb, u32 prg_bytes, u32 chr8, u8 ram_byte,
                           u8 chr_ram_byte, u8 flags6 = 0) {
  // The PRG fill at the end also covers the vector bytes, so the image has no reset vector of its
  // own. Tests that need the CPU at a known address start it through boot_at; the others only load
  // the cartridge.
  std::vector<u8> img(16 + prg_bytes + chr8 * 8192, 0);
  memcpy(img.data(), "NES\x1A", 4);
  img[4] = prg_lsb;
  img[5] = (u8)chr8;
  img[6] = (u8)((mapper & 0x0F) << 4 | flags6);
  // Bits 2-3 of byte 7 set to binary 10 mark the header as NES 2.0. Without them bytes 9 to 11
  // would not be read as size fields.
  img[7] = (u8)((mapper & 0xF0) | 0x08);
  img[9] = prg_msb;
  img[10] = ram_byte;
  img[11] = chr_ram_byte;
  // The fill starts at 1, so prg[0] is 1 and never mistaken for a zeroed buffer. It repeats every
  // 256 bytes.
  for (u32 i = 0; i < prg_bytes; i++) img[16 + i] = (u8)(i + 1);
  return img;
}

TEST(Machine, RamFillPattern) {
  // Setting 7 is expected to give the same alternating pattern as 0, while 1 and 2 give constant
  // fills. The columns are the bytes at $00, $02, $10 and $12.
  struct Case { int init; u8 b00, b02, b10, b12; } cases[] = {
      {0, 0xF0, 0x0F, 0x0F, 0xF0}, {7, 0xF0, 0x0F, 0x0F, 0xF0}, {1, 0x00, 0x00, 0x00, 0x00},
      {2, 0xFF, 0xFF, 0xFF, 0xFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.init);
    g_cyc_ram_init = c.init;
    ASSERT_TRUE(boot(ines_image(2, 1)));
    const u8* r = g_cyc_hw.ram;
    EXPECT_EQ(r[0x00], c.b00);
    EXPECT_EQ(r[0x01], c.b00);
    EXPECT_EQ(r[0x02], c.b02);
    EXPECT_EQ(r[0x03], c.b02);
    EXPECT_EQ(r[0x10], c.b10);
    EXPECT_EQ(r[0x11], c.b10);
    EXPECT_EQ(r[0x12], c.b12);
    EXPECT_EQ(r[0x13], c.b12);
    // $7EF and $7FF lie in neighbouring 16-byte rows. The pattern inverts from row to row, so the
    // two are complements there (XOR $FF) and equal under the constant fills. This checks that the
    // pattern holds up to the end of RAM.
    EXPECT_EQ(r[0x7FF], r[0x7EF] ^ (c.init == 1 || c.init == 2 ? 0 : 0xFF));
  }
  g_cyc_ram_init = 0;
}

TEST(Machine, PowerOnState) {
  // The power-on argument is reduced to an alignment modulo 4 and, on PAL, also to a phase modulo
  // 5. So 6 on NTSC gives alignment 2 and phase 0, while 7 on PAL gives alignment 3 and phase 2.
  struct Case { int region; u32 arg; u8 align, phase; } cases[] = {
      {0, 6, 2, 0}, {0, 1, 1, 0}, {1, 7, 3, 2}, {1, 4, 0, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    g_cyc_region_setting = c.region;
    ASSERT_TRUE(boot(ines_image(2, 1)));
    // The event ring, frame counter, trace hash and zapper are made dirty first, so the zeros and
    // defaults expected below can only come from the power-on itself.
    cyc_ring_record(CYC_EV_STATE, 0, 0);
    g_cyc_frame = 9;
    g_cyc_trace_hash = 5;
    g_cyc_zapper.attached = 1;
    cyc_machine_power_on(c.arg);
    EXPECT_EQ(g_cyc_region.pal, c.region);
    EXPECT_EQ(g_cyc_hw.align, c.align);
    EXPECT_EQ(g_cyc_region.phase, c.phase);
    EXPECT_EQ(g_cyc_hw.tick, 1);
    EXPECT_EQ(g_cyc_hw.cycles, 0u);
    EXPECT_EQ(g_cyc_frame, 0u);
    EXPECT_EQ(g_cyc_trace_hash, 0u);
    EXPECT_EQ(g_cyc_events_total, 0u);
    EXPECT_EQ(g_cyc_event_totals[CYC_EV_STATE], 0u);
    EXPECT_EQ(g_cyc_zapper.x, -1);
    EXPECT_EQ(g_cyc_zapper.y, -1);
    EXPECT_EQ(g_cyc_zapper.attached, 0);
  }
  g_cyc_region_setting = 0;
}

TEST(Machine, PowerOnTwiceGivesTheSameRecords) {
  ASSERT_TRUE(boot(ines_image(2, 1), 2));
  // Whole records are copied and later compared with memcmp, so every byte counts, RAM inside
  // CycHw included. A field that power-on leaves alone shows up here.
  const CycHw hw = g_cyc_hw;
  const CycPpu ppu = g_cyc_ppu;
  const CycApu apu = g_cyc_apu;
  const CycZapper zap = g_cyc_zapper;
  for (int i = 0; i < 300; i++) bus_read_cycle(0x8000);
  bus_write_cycle(0x0123, 0x45);
  // The alignment must be the one used at boot, since it is stored in CycHw and would make the
  // records differ.
  cyc_machine_power_on(2);
  EXPECT_EQ(memcmp(&hw, &g_cyc_hw, sizeof hw), 0);
  EXPECT_EQ(memcmp(&ppu, &g_cyc_ppu, sizeof ppu), 0);
  EXPECT_EQ(memcmp(&apu, &g_cyc_apu, sizeof apu), 0);
  EXPECT_EQ(memcmp(&zap, &g_cyc_zapper, sizeof zap), 0);
}

TEST(Machine, CartridgeBuffers) {
  // 24 KB of PRG (exponent form 2^13 x 3) gets 32 KB; the last 8 KB repeat
  // the part past the first 16 KB, so the last bank is the image's last.
  ASSERT_TRUE(cyc_machine_load_cart(nes2_image(2, 0x35, 0x0F, 24576, 0, 0, 7).data(), 16 + 24576));
  EXPECT_EQ(g_cyc_cart.prg_rom_size, 24576u);
  // Banks are counted in 4 KB units over the padded buffer: 32768 / 4096 = 8, although the image
  // itself holds only 24576 bytes.
  EXPECT_EQ(g_cyc_cart.prg_banks, 8u);
  EXPECT_EQ(g_cyc_cart.prg[0], 1);
  EXPECT_EQ(g_cyc_cart.prg[24575], (u8)24576);
  for (u32 i = 24576; i < 32768; i++) ASSERT_EQ(g_cyc_cart.prg[i], g_cyc_cart.prg[i - 8192]) << i;
  // CHR RAM only: an 8 KB zeroed buffer.
  EXPECT_EQ(g_cyc_cart.chr_is_ram, 1);
  // The shift count 7 in the header means 64 << 7 = 8192 bytes.
  EXPECT_EQ(g_cyc_cart.chr_ram_size, 8192u);
  EXPECT_EQ(g_cyc_cart.chr_size, 8192u);
  // CHR banks are 1 KB each, unlike the 4 KB PRG banks.
  EXPECT_EQ(g_cyc_cart.chr_banks, 8u);
  EXPECT_EQ(g_cyc_cart.chr_ram_offset, 0u);
  for (u32 i = 0; i < 8192; i++) ASSERT_EQ(g_cyc_cart.chr[i], 0) << i;

  // 16 KB of PRG gets exactly 16 KB; CHR ROM is copied after the PRG.
  std::vector<u8> img = ines_image(1, 1, 0, 1);
  ASSERT_TRUE(cyc_machine_load_cart(img.data(), img.size()));
  EXPECT_EQ(g_cyc_cart.prg_banks, 4u);
  EXPECT_EQ(g_cyc_cart.chr_is_ram, 0);
  EXPECT_EQ(g_cyc_cart.chr_ram_size, 0u);
  EXPECT_EQ(g_cyc_cart.chr_size, 8192u);
  EXPECT_EQ(g_cyc_cart.mirroring, 1);  // vertical
  EXPECT_EQ(memcmp(g_cyc_cart.chr, img.data() + 16 + 16384, 8192), 0);
}

TEST(Machine, RejectedImagesKeepThePreviousCartridge) {
  std::vector<u8> good = ines_image(2, 1);
  ASSERT_TRUE(cyc_machine_load_cart(good.data(), good.size()));
  // Comparing the buffer pointer after each refused load shows that the old PRG buffer was not
  // replaced.
  const u8* prg = g_cyc_cart.prg;
  std::vector<u8> truncated(good.begin(), good.end() - 100);
  std::vector<u8> magic = good;
  magic[0] = 'X';
  std::vector<u8> unknown = ines_image(2, 1, 0xFF);
  struct Case { const char* name; const std::vector<u8>* img; } cases[] = {
      {"truncated", &truncated}, {"magic", &magic}, {"unknown board", &unknown}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(cyc_machine_load_cart(c.img->data(), c.img->size()));
    EXPECT_EQ(g_cyc_cart.prg, prg);
  }
  // Eight bytes are less than the 16-byte header, so the size has to be checked before the header
  // fields are used.
  EXPECT_FALSE(cyc_machine_load_cart(good.data(), 8));
  EXPECT_FALSE(cyc_machine_load_cart(nullptr, 0));
}

TEST(Machine, PeekHasNoSideEffects) {
  std::vector<u8> img = ines_image(2, 1);
  put_prg(img, 0x8000, {0x9A});
  ASSERT_TRUE(boot_at(img, 0x8000));
  bus_read_cycle(0x8000);
  // A real $2002 read would clear this flag, so the PPU comparison at the end would notice a peek
  // that went through the register.
  g_cyc_ppu.vblank = 1;
  g_cyc_hw.ram[0x42] = 0x24;
  const CycHw hw = g_cyc_hw;
  const CycPpu ppu = g_cyc_ppu;
  const CycApu apu = g_cyc_apu;
  // $1842 AND $07FF is $0042, so both RAM rows must give the same byte. The register addresses,
  // and $6000 on this cartridge, are refused.
  struct Case { u16 addr; bool ok; u8 value; } cases[] = {
      {0x0042, true, 0x24}, {0x1842, true, 0x24}, {0x8000, true, 0x9A}, {0x2002, false, 0},
      {0x2007, false, 0},   {0x4015, false, 0},   {0x4016, false, 0},   {0x6000, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.addr);
    u8 v = 0;
    EXPECT_EQ(cyc_bus_peek(c.addr, &v), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
  // Marking the slot as open makes the same $8000 that was readable above refuse the peek.
  g_cyc_cart.prg_slots[0] |= CYC_SLOT_OPEN;
  u8 v;
  EXPECT_FALSE(cyc_bus_peek(0x8000, &v));
  g_cyc_cart.prg_slots[0] &= ~CYC_SLOT_OPEN;
  EXPECT_EQ(memcmp(&hw, &g_cyc_hw, sizeof hw), 0);
  EXPECT_EQ(memcmp(&ppu, &g_cyc_ppu, sizeof ppu), 0);  // vblank not cleared
  EXPECT_EQ(memcmp(&apu, &g_cyc_apu, sizeof apu), 0);
}

u32 g_pokes_watched;
void watch_poke(u32, u8) { g_pokes_watched += 1; }

TEST(Machine, PokeWritesRamLikeSpaceOnly) {
  // NROM with 8 KB of PRG RAM.
  std::vector<u8> img = nes2_image(0, 2, 0, 32768, 1, 7, 0);
  ASSERT_TRUE(boot_at(img, 0x8000));
  g_cyc_write_watch_fn = watch_poke;
  // The watch table is indexed by the address within the 2 KB of RAM: the pokes below go to the
  // mirror $0859, which folds to $59.
  g_cyc_write_watch[0x59] = 1;
  g_pokes_watched = 0;
  g_cyc_hw.ram[0x59] = 3;
  // Poking the value already there succeeds but does not call the watch; only the change from 3 to
  // 4 counts.
  EXPECT_TRUE(cyc_bus_poke(0x0859, 3));
  EXPECT_EQ(g_pokes_watched, 0u);
  EXPECT_TRUE(cyc_bus_poke(0x0859, 4));
  EXPECT_EQ(g_pokes_watched, 1u);
  EXPECT_EQ(g_cyc_hw.ram[0x59], 4);
  const CycPpu ppu = g_cyc_ppu;
  const CycApu apu = g_cyc_apu;
  for (u16 a : {0x2000, 0x2007, 0x4014, 0x4016, 0x8000, 0xFFFF}) {
    SCOPED_TRACE(a);
    EXPECT_FALSE(cyc_bus_poke(a, 0x11));
  }
  EXPECT_EQ(g_cyc_cart.prg[0], 1);
  EXPECT_EQ(memcmp(&ppu, &g_cyc_ppu, sizeof ppu), 0);
  EXPECT_EQ(memcmp(&apu, &g_cyc_apu, sizeof apu), 0);
  if (g_cyc_cart.ram_present) {
    EXPECT_TRUE(cyc_bus_poke(0x6123, 0x77));
    u8 v = 0;
    EXPECT_TRUE(cyc_bus_peek(0x6123, &v));
    EXPECT_EQ(v, 0x77);
    EXPECT_EQ(g_cyc_cart.ram[0x123], 0x77);
  }
  // The watch table is global and outlives this test, so the entry is cleared again.
  g_cyc_write_watch[0x59] = 0;
  cyc_view_init();
}

TEST(Machine, PatternAndNametablePeeks) {
  ASSERT_TRUE(boot(ines_image(2, 1)));
  EXPECT_EQ(cyc_ppu_peek_chr(0x0123), (u8)(0x123 * 7));
  EXPECT_EQ(cyc_ppu_peek_chr(0x3123), (u8)(0x1123 * 7));  // address AND $1FFF
  // One marker in each 1 KB page of CIRAM at the same offset, so the value read tells which page
  // was picked.
  g_cyc_ppu.ciram[0x405] = 0xAA;
  g_cyc_ppu.ciram[0x005] = 0x55;
  // Modes 0 and 1 are horizontal and vertical mirroring, 2 and 3 one-screen on the first and
  // second page. $3C05 is the mirror of $2C05, which mode 0 puts on the second page.
  struct Case { u8 mirroring; u16 addr; u8 want; } cases[] = {
      {0, 0x2805, 0xAA}, {1, 0x2805, 0x55}, {2, 0x2C05, 0x55}, {3, 0x2005, 0xAA}, {0, 0x3C05, 0xAA}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.addr);
    g_cyc_cart.mirroring = c.mirroring;
    EXPECT_EQ(cyc_ppu_peek_nametable(c.addr), c.want);
  }
}

TEST(Machine, BatteryRegions) {
  // NROM with 8 KB battery PRG RAM after 2 KB of volatile RAM.
  ASSERT_TRUE(cyc_machine_load_cart(nes2_image(0, 2, 0, 32768, 1, 0x75, 0, 2).data(), 16 + 32768 + 8192));
  // The RAM byte $75 holds two shift counts: 64 << 5 = 2048 bytes volatile in the low nibble, 64
  // << 7 = 8192 bytes battery-backed in the high one. The region must start after the volatile
  // part.
  CycNvRegion r = cyc_cart_battery_region(0);
  EXPECT_EQ(r.data[0], g_cyc_cart.ram + g_cyc_cart.info.prg_ram);
  EXPECT_EQ(r.size[0], g_cyc_cart.info.prg_nvram);
  EXPECT_EQ(r.size[0], 8192u);
  EXPECT_EQ(r.size[1], 0u);
  EXPECT_EQ(r.size[2], 0u);
  r = cyc_cart_battery_region(1);
  EXPECT_EQ(r.size[0] + r.size[1] + r.size[2], 0u);
}

TEST(Machine, BatteryRegionOfASerialEeprom) {
  // Checked first so that a missing board is reported as such and not as a failed load.
  ASSERT_NE(cyc_board_find(16), nullptr) << "the Bandai FCG board is not in the board table";
  CycNvRegion r;
  // Bandai FCG with a 256-byte EEPROM: filled with $FF at load.
  ASSERT_TRUE(cyc_machine_load_cart(nes2_image(16, 8, 0, 131072, 16, 0x20, 0, 2).data(),
                                    16 + 131072 + 16 * 8192));
  r = cyc_cart_battery_region(0);
  EXPECT_EQ(r.data[0], g_cyc_cart.eeprom[0].data);
  // The NVRAM shift count 2 gives 64 << 2 = 256 bytes.
  EXPECT_EQ(r.size[0], 256u);
  for (u32 i = 0; i < 256; i++) ASSERT_EQ(g_cyc_cart.eeprom[0].data[i], 0xFF);
  EXPECT_EQ(g_cyc_cart.eeprom[1].size, 0);
}

TEST(Machine, RgbaPictureUsesThe9BitPixel) {
  ASSERT_TRUE(boot(ines_image(2, 1)));
  g_cyc_palette_rgba[0x1C5] = 0xFF123456;
  g_cyc_palette_rgba[0x005] = 0xFF000001;
  // The first and last pixels are used so that a conversion stopping short is caught. $205 AND
  // $1FF is $005, the second palette entry set above.
  g_cyc_picture[0] = 0x1C5;
  g_cyc_picture[256 * 240 - 1] = 0x205;  // bits above 9 ignored
  u32* p = cyc_ppu_frame_rgba();
  EXPECT_EQ(p, g_cyc_frame_rgba);
  EXPECT_EQ(p[0], 0xFF123456u);
  EXPECT_EQ(p[256 * 240 - 1], 0xFF000001u);
}

}  // namespace

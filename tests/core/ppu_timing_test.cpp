// PPU timing rules driven through the master clock: vertical blank and NMI
// suppression, the odd-frame skip, open-bus decay, the alignment-dependent
// register delays, $2004 and $2007 behaviour, power-on values.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/cart/cyc_cart.h"
#include "core/cyc_bus.h"
#include "core/cyc_cpu.h"
#include "core/cyc_machine.h"
#include "core/cyc_ppu.h"
#include "core/cyc_run.h"

namespace {

// NROM, 16 KB of PRG, 8 KB of CHR RAM, horizontal mirroring. The CPU never
// runs: the tests make the bus cycles themselves.
void boot(u32 align, bool pal = false) {
  std::vector<u8> img(16 + 16384, 0xEA);
  const u8 header[16] = {'N', 'E', 'S', 0x1A, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  memcpy(img.data(), header, 16);
  ASSERT_TRUE(cyc_machine_load_cart(img.data(), img.size()));
  g_cyc_region_setting = pal ? 1 : 0;
  cyc_machine_power_on(align);
  g_cyc_region_setting = 0;
  g_cyc_line_callback_line = -1;
}

// Finishes the current CPU cycle's master ticks as the bus does.
void finish_cycle() {
  const u32 n = g_cyc_region.pal ? 16 : 12;
  while (g_cyc_hw.tick < n) {
    const u32 t = g_cyc_hw.tick;
    g_cyc_hw.tick = (u8)(t + 1);
    if (g_cyc_region.pal) cyc_bus_tick_pal(t);
    else cyc_bus_tick_ntsc(t);
  }
  if (g_cyc_region.pal) g_cyc_region.phase = (u8)((g_cyc_region.phase + 1) % 5);
  g_cyc_hw.tick = 0;
}

u8 read_cycle(u16 a) {
  g_cyc_ppu_path = 0;
  const u8 v = cyc_ppu_read_reg(a);
  g_cyc_ppu_path = 0;
  g_cyc_hw.data_bus = v;
  finish_cycle();
  return v;
}

void write_cycle(u16 a, u8 v) {
  g_cyc_ppu_path = 0;
  cyc_ppu_write_reg(a, v);
  g_cyc_ppu_path = 0;
  g_cyc_hw.data_bus = v;
  finish_cycle();
}

// One whole dot outside the bus (between cycles that end after a phase 2).
void dot() {
  cyc_ppu_phase1();
  cyc_ppu_phase2();
}

// Position the PPU at (line, dot) with rendering off and the latches settled.
void place(u32 line, u32 d) {
  g_cyc_ppu.scanline = (u16)line;
  g_cyc_ppu.dot = (u16)d;
  g_cyc_ppu_path = 0;
}

// --- vertical blank -------------------------------------------------------

TEST(PpuVblank, ReadNearLine241SuppressesFlagAndNmi) {
  for (u32 align = 0; align < 4; align++) {
    bool saw_suppressed = false;
    for (u32 start = 0; start < 3; start++) {
      for (u32 n = 0; n < 6; n++) {
        boot(align);
        finish_cycle();
        place(240, 325 + start);
        g_cyc_ppu.nmi_enable = 1;
        for (u32 i = 0; i < n; i++) finish_cycle();
        const u32 line = g_cyc_ppu.scanline, d = g_cyc_ppu.dot;
        g_cyc_cpu.nmi_edge = 0;
        g_cyc_cpu.nmi_line = 0;
        const u8 r = read_cycle(0x2002);
        bool flag_seen = g_cyc_ppu.vblank;
        while (g_cyc_ppu.scanline < 242) {
          finish_cycle();
          flag_seen |= g_cyc_ppu.vblank != 0;
        }
        SCOPED_TRACE(::testing::Message() << "align " << align << " line " << line << " dot " << d);
        if (line == 241 && d == 0) {
          saw_suppressed = true;
          EXPECT_EQ(r & 0x80, 0);
          EXPECT_FALSE(flag_seen);
          EXPECT_EQ(g_cyc_cpu.nmi_edge, 0);
        } else if (line == 240) {
          EXPECT_EQ(r & 0x80, 0);
          EXPECT_TRUE(flag_seen);
          EXPECT_EQ(g_cyc_cpu.nmi_edge, 1);
        } else {
          EXPECT_EQ(r & 0x80, 0x80);
          EXPECT_EQ(g_cyc_ppu.vblank, 0);  // the read cleared it
        }
      }
    }
    EXPECT_TRUE(saw_suppressed) << "align " << align;
  }
}

TEST(PpuVblank, FlagRisesAtDot1AndClearsOnPreRender) {
  boot(0);
  place(240, 339);
  dot();
  dot();  // 241:0
  EXPECT_EQ(g_cyc_ppu.vblank, 0);
  dot();  // 241:1
  EXPECT_EQ(g_cyc_ppu.vblank, 1);
  EXPECT_EQ(g_cyc_frame_done, 1);
  place(261, 0);
  g_cyc_ppu.s0hit = 1;
  g_cyc_ppu.overflow = 1;
  dot();
  EXPECT_EQ(g_cyc_ppu.vblank, 0);
  EXPECT_EQ(g_cyc_ppu.s0hit, 0);
  EXPECT_EQ(g_cyc_ppu.overflow, 0);
  EXPECT_EQ(g_cyc_ppu.can_s0hit, 1);
}

// --- odd-frame skip -------------------------------------------------------

struct SkipCase {
  bool pal;
  bool odd;
  bool rendering;
  u32 first_dot;  // dot of line 0 after the wrap
};

TEST(PpuOddFrame, LineZeroStartsAtDot1OnlyOnNtscOddFramesWithRendering) {
  const SkipCase cases[] = {
      {false, true, true, 1}, {false, false, true, 0}, {false, true, false, 0},
      {true, true, true, 0},  {true, false, true, 0},
  };
  for (const SkipCase& c : cases) {
    boot(0, c.pal);
    const u32 pre = c.pal ? 311 : 261;
    place(pre, 330);
    g_cyc_ppu.odd_frame = c.odd;
    g_cyc_ppu.show_bg = g_cyc_ppu.instant_bg = c.rendering;
    g_cyc_ppu.render_count = 5;
    while (g_cyc_ppu.scanline != 0) dot();
    EXPECT_EQ(g_cyc_ppu.dot, c.first_dot) << "pal " << c.pal << " odd " << c.odd << " on " << c.rendering;
    EXPECT_EQ(g_cyc_ppu.skipped_dot, c.first_dot == 1 ? 1 : 0);
    dot();
    dot();
    EXPECT_EQ(g_cyc_ppu.skipped_dot, 0);
  }
}

TEST(PpuOddFrame, FlagTogglesOnceAFrame) {
  boot(0);
  const u8 before = g_cyc_ppu.odd_frame;
  place(260, 339);
  dot();
  EXPECT_EQ(g_cyc_ppu.odd_frame, before ^ 1);
  dot();
  EXPECT_EQ(g_cyc_ppu.odd_frame, before ^ 1);
}

TEST(PpuExtraLines, CounterStaysOnLine240) {
  boot(0);
  g_cyc_extra.scanlines = 3;
  place(240, 0);
  u32 dots = 0;
  while (g_cyc_ppu.scanline != 241) {
    dot();
    dots++;
  }
  EXPECT_EQ(dots, 341u * 4);
  EXPECT_EQ(g_cyc_extra.line, 0);
  EXPECT_EQ(g_cyc_extra.active, 0);
}

// --- open bus -------------------------------------------------------------

TEST(PpuOpenBus, BitsFadeAfterTheirOwnDeadline) {
  const u64 kDecay = 1786830;
  boot(0);
  finish_cycle();
  const u64 c0 = g_cyc_ppu.io_decay_clock;
  write_cycle(0x2002, 0x1F);
  while (g_cyc_ppu.io_decay_clock < c0 + 1000) dot();
  // A $2002 read drives bits 5-7 again (all set here) and keeps 0-4.
  g_cyc_ppu.vblank = 1;
  g_cyc_ppu.s0hit = 1;
  g_cyc_ppu.overflow = 1;
  EXPECT_EQ(read_cycle(0x2002), 0xFF);
  EXPECT_EQ(g_cyc_ppu.io_bus, 0xFF);
  while (g_cyc_ppu.io_decay_clock < c0 + kDecay - 1) dot();
  EXPECT_EQ(g_cyc_ppu.io_bus, 0xFF);
  dot();
  EXPECT_EQ(g_cyc_ppu.io_bus, 0xE0);
  const u64 c1 = g_cyc_ppu.io_decay_clock;
  while (g_cyc_ppu.io_bus) dot();
  EXPECT_GT(g_cyc_ppu.io_decay_clock, c1 + 900);
  EXPECT_LT(g_cyc_ppu.io_decay_clock, c1 + 1100);
  // The clock stands still while the latch is zero.
  const u64 c2 = g_cyc_ppu.io_decay_clock;
  for (int i = 0; i < 100; i++) dot();
  EXPECT_EQ(g_cyc_ppu.io_decay_clock, c2);
  // Register reads return the faded bits.
  g_cyc_ppu.vblank = 0;
  g_cyc_ppu.s0hit_late = 0;
  g_cyc_ppu.overflow_late = 0;
  g_cyc_ppu.overflow = 0;
  g_cyc_ppu.s0hit = 0;
  EXPECT_EQ(read_cycle(0x2002), 0x00);
}

// --- alignment-dependent delays -------------------------------------------

// Phase 1s from the write (at the start of a CPU cycle) until cond holds.
template <class F>
u32 phases_until(F cond) {
  g_cyc_ppu_path = 0;  // as the bus does after every register access
  u32 count = 0;
  u16 last = g_cyc_ppu.dot;
  for (u32 guard = 0; guard < 200 && !cond(); guard++) {
    if (g_cyc_hw.tick >= (g_cyc_region.pal ? 16 : 12)) {
      if (g_cyc_region.pal) g_cyc_region.phase = (u8)((g_cyc_region.phase + 1) % 5);
      g_cyc_hw.tick = 0;
    }
    const u32 t = g_cyc_hw.tick;
    g_cyc_hw.tick = (u8)(t + 1);
    if (g_cyc_region.pal) cyc_bus_tick_pal(t);
    else cyc_bus_tick_ntsc(t);
    if (g_cyc_ppu.dot != last) {
      count++;
      last = g_cyc_ppu.dot;
    }
  }
  return count;
}

struct DelayCase {
  bool pal;
  u32 align;
  u32 d2001, d2005, d2006;
};

TEST(PpuDelays, RegisterEffectsWaitByAlignment) {
  const DelayCase cases[] = {
      {false, 0, 2, 1, 4}, {false, 1, 2, 1, 4}, {false, 2, 3, 2, 5},
      {false, 3, 2, 1, 4}, {true, 0, 2, 1, 4},  {true, 3, 2, 1, 4},
  };
  for (const DelayCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pal " << c.pal << " align " << c.align);
    boot(c.align, c.pal);
    finish_cycle();
    place(245, 10);
    g_cyc_hw.data_bus = 0;
    cyc_ppu_write_reg(0x2001, 0x08);
    EXPECT_EQ(phases_until([] { return g_cyc_ppu.show_bg == 1; }), c.d2001);
    finish_cycle();
    write_cycle(0x2001, 0x00);
    for (int i = 0; i < 4; i++) finish_cycle();

    g_cyc_hw.data_bus = 0;
    cyc_ppu_write_reg(0x2005, 0x05);
    EXPECT_EQ(g_cyc_ppu.fine_x, 0);  // the old bus byte first
    EXPECT_EQ(phases_until([] { return g_cyc_ppu.fine_x == 5; }), c.d2005);
    finish_cycle();

    read_cycle(0x2002);  // the $2005 write left the toggle set
    write_cycle(0x2006, 0x21);
    g_cyc_hw.data_bus = 0x21;
    cyc_ppu_write_reg(0x2006, 0x23);
    EXPECT_NE(g_cyc_ppu.v, 0x2123);
    EXPECT_EQ(phases_until([] { return g_cyc_ppu.v == 0x2123; }), c.d2006);
    finish_cycle();
  }
}

TEST(PpuDelays, Write2000TakesTheValueAfterTwoTicks) {
  boot(0);
  finish_cycle();
  g_cyc_hw.data_bus = 0x03;
  cyc_ppu_write_reg(0x2000, 0x80);
  EXPECT_EQ(g_cyc_hw.tick, 2);  // the old bus byte stood in t for those ticks
  EXPECT_EQ(g_cyc_ppu.t & 0x0C00, 0);
  EXPECT_EQ(g_cyc_ppu.nmi_enable, 1);
  finish_cycle();
}

TEST(PpuDelays, Write2000ShowsTheOldBusByteToAScrollCopyInsideTheAccess) {
  for (u8 old_bus : {(u8)0x00, (u8)0x01}) {
    boot(0);
    finish_cycle();
    place(10, 257);  // the next phase 1 (tick 0) copies t's horizontal bits
    g_cyc_ppu.show_bg = g_cyc_ppu.instant_bg = 1;
    g_cyc_ppu.render_count = 5;
    g_cyc_ppu.t = 0;
    g_cyc_ppu.v = 0;
    g_cyc_hw.data_bus = old_bus;
    cyc_ppu_write_reg(0x2000, 0x00);
    EXPECT_EQ(g_cyc_ppu.v & 0x400, old_bus ? 0x400 : 0) << "old bus byte " << (int)old_bus;
    EXPECT_EQ(g_cyc_ppu.t & 0x0C00, 0);
    finish_cycle();
  }
}

// --- OAM port -------------------------------------------------------------

TEST(PpuOam, WritesDuringRenderingOnlyStepTheAddress) {
  boot(0);
  finish_cycle();
  write_cycle(0x2003, 0x05);
  write_cycle(0x2004, 0xFF);  // rendering off: stored
  EXPECT_EQ(g_cyc_ppu.oam[5], 0xFF);
  EXPECT_EQ(g_cyc_ppu.oam_addr, 6);
  write_cycle(0x2004, 0xFF);  // attribute byte: bits 2-4 do not exist
  EXPECT_EQ(g_cyc_ppu.oam[6], 0xE3);
  write_cycle(0x2003, 0x06);
  EXPECT_EQ(read_cycle(0x2004), 0xE3);

  place(100, 10);
  g_cyc_ppu.show_bg = g_cyc_ppu.instant_bg = 1;
  write_cycle(0x2003, 0x09);
  const u8 before[8] = {g_cyc_ppu.oam[8], g_cyc_ppu.oam[9], g_cyc_ppu.oam[10], g_cyc_ppu.oam[11]};
  write_cycle(0x2004, 0x77);
  EXPECT_EQ(g_cyc_ppu.oam_addr, 0x0C);
  EXPECT_EQ(memcmp(before, &g_cyc_ppu.oam[8], 4), 0);
  // Reads while rendering see the evaluation latch, not OAM at the address:
  // during the secondary-OAM clear that is $FF.
  g_cyc_ppu.oam[0x0C] = 0x12;
  ASSERT_LT(g_cyc_ppu.dot, 60);
  EXPECT_EQ(read_cycle(0x2004), 0xFF);
}

// --- $2007 -----------------------------------------------------------------

TEST(PpuData, PaletteReadKeepsLatchBitsAndReloadsBufferFromNametable) {
  boot(0);
  finish_cycle();
  g_cyc_ppu.palette[1] = 0x2A;
  g_cyc_ppu.ciram[0x7C1] = 0x55;  // $2FC1 with horizontal mirroring
  write_cycle(0x2006, 0xFF);
  write_cycle(0x2006, 0xC1);      // v = $3FC1 (bit 14 dropped), latch $C1
  for (int i = 0; i < 3; i++) finish_cycle();
  ASSERT_EQ(g_cyc_ppu.v, 0x3FC1);
  EXPECT_EQ(read_cycle(0x2007), 0xC0 | 0x2A);
  for (int i = 0; i < 3; i++) finish_cycle();
  EXPECT_EQ(g_cyc_ppu.read_buffer, 0x55);
  EXPECT_EQ(g_cyc_ppu.v, 0x3FC2);
  // Greyscale masks the palette value.
  write_cycle(0x2001, 0x01);
  for (int i = 0; i < 3; i++) finish_cycle();
  g_cyc_ppu.palette[2] = 0x2A;
  EXPECT_EQ(read_cycle(0x2007) & 0x3F, 0x20);
}

TEST(PpuData, WritesReachNametableAndPaletteThroughTheLatchChain) {
  boot(1);
  finish_cycle();
  write_cycle(0x2006, 0x24);
  write_cycle(0x2006, 0x05);
  for (int i = 0; i < 3; i++) finish_cycle();
  write_cycle(0x2007, 0x9A);
  for (int i = 0; i < 3; i++) finish_cycle();
  EXPECT_EQ(g_cyc_ppu.ciram[0x005], 0x9A);  // horizontal: $2400 is $2000
  EXPECT_EQ(g_cyc_ppu.v, 0x2406);
  // Reads are buffered: the first returns the old buffer.
  write_cycle(0x2006, 0x24);
  write_cycle(0x2006, 0x05);
  for (int i = 0; i < 3; i++) finish_cycle();
  read_cycle(0x2007);
  for (int i = 0; i < 3; i++) finish_cycle();
  EXPECT_EQ(read_cycle(0x2007), 0x9A);
  // Palette writes store 6 bits; $3F10 mirrors $3F00.
  write_cycle(0x2006, 0x3F);
  write_cycle(0x2006, 0x10);
  for (int i = 0; i < 3; i++) finish_cycle();
  write_cycle(0x2007, 0xFF);
  for (int i = 0; i < 3; i++) finish_cycle();
  EXPECT_EQ(g_cyc_ppu.palette[0], 0x3F);
}

// --- power-on ---------------------------------------------------------------

TEST(PpuPowerOn, Values) {
  boot(0);
  const u8 pal[32] = {0x00, 0x00, 0x28, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x01,
                      0x20, 0x00, 0x08, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02,
                      0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00};
  EXPECT_EQ(memcmp(g_cyc_ppu.palette, pal, 32), 0);
  EXPECT_EQ(g_cyc_ppu.odd_frame, 1);
  EXPECT_EQ(g_cyc_ppu.io_decay_next, ~(u64)0);
  for (u32 i = 0; i < 32; i++) EXPECT_EQ(g_cyc_ppu.oam2[i], 0xFF);
  EXPECT_EQ(g_cyc_ppu.ciram[0x00], 0xF0);
  EXPECT_EQ(g_cyc_ppu.ciram[0x02], 0x0F);
  EXPECT_EQ(g_cyc_ppu.ciram[0x10], 0x0F);
  EXPECT_EQ(g_cyc_ppu.ciram[0x12], 0xF0);
  EXPECT_EQ(g_cyc_ppu.ciram[0x800], 0x00);
  EXPECT_EQ(g_cyc_ppu.oam[0], 0);
}

}  // namespace

// Read and write decode: open bus, the $4015-$4017 internal registers, the
// $00FC game hook, the write watch, the IRQ line timing and the master-tick
// alignment of the PPU phases.
#include <gtest/gtest.h>

#include "tests/core/machine_fixture.h"
#include "game/shared/arcade_shared.h"

using namespace cyctest;

namespace {

class BusDecode : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<u8> img = ines_image(2, 1);
    put_prg(img, 0x8000, {0xE0, 0x00, 0x40});
    ASSERT_TRUE(boot_at(img, 0x8000));
  }
};

TEST_F(BusDecode, StatusReadTakesBit5FromTheInternalBusAndDrivesNothing) {
  struct Case { u16 before; u8 bus; u8 status; } cases[] = {
      {0x8000, 0xE0, 0x60},  // $E0 last on both buses: bit 5 set
      {0x8001, 0x00, 0x40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    bus_read_cycle(c.before);
    g_cyc_apu.frame_irq = 1;
    g_cyc_apu.frame_irq_clear = 0;
    EXPECT_EQ(bus_read_cycle(0x4015), c.status);
    EXPECT_EQ(g_cyc_hw.data_bus, c.bus);       // the external bus keeps its byte
    EXPECT_EQ(g_cyc_hw.internal_bus, c.status);
    EXPECT_EQ(g_cyc_hw.data_driven, 0);
  }
}

TEST_F(BusDecode, StatusReadRequestsTheFrameIrqClear) {
  g_cyc_apu.frame_irq = 1;
  cyc_bus_cycle_begin(0x4015, CYC_ACCESS_READ);
  cyc_bus_read(0x4015);
  EXPECT_EQ(g_cyc_apu.frame_irq_clear, 1);
  cyc_bus_cycle_end(0);
}

TEST_F(BusDecode, ControllerPortsMixOpenBusBits) {
  struct Case { u8 shift; u8 zapper; u8 light; u8 trigger; u8 want; } cases[] = {
      {0x00, 0, 0, 0, 0x40}, {0x80, 0, 0, 0, 0x41},
      {0x80, 1, 0, 0, 0x48},  // Zapper on port 1: no light -> bit 3
      {0x00, 1, 1, 1, 0x50},  // light seen, trigger pulled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    bus_read_cycle(0x8002);  // $40 on the bus
    g_cyc_apu.shift[0] = c.shift;
    g_cyc_zapper.attached = c.zapper;
    g_cyc_zapper.trigger = c.trigger;
    g_cyc_zapper.dot_count = 10;
    g_cyc_zapper.light_until = c.light ? 20 : 0;
    EXPECT_EQ(bus_read_cycle(0x4016), c.want);
    EXPECT_EQ(g_cyc_hw.data_bus, c.want);
    EXPECT_EQ(g_cyc_hw.internal_bus, c.want);
  }
  g_cyc_zapper.attached = 0;
}

TEST_F(BusDecode, UndrivenAddressesReturnTheLastBusByte) {
  for (u16 addr : {0x4000, 0x4018, 0x401F, 0x5000, 0x6000}) {
    SCOPED_TRACE(addr);
    bus_read_cycle(0x8000);
    EXPECT_EQ(bus_read_cycle(addr), 0xE0);
    EXPECT_EQ(g_cyc_hw.data_driven, 0);
  }
  g_cyc_cart.prg_slots[1] |= CYC_SLOT_OPEN;
  bus_read_cycle(0x8002);
  EXPECT_EQ(bus_read_cycle(0x9000), 0x40);
  EXPECT_EQ(g_cyc_hw.data_driven, 0);
}

TEST_F(BusDecode, RamIsMirroredAndDrivesTheBus) {
  bus_write_cycle(0x1801, 0x3C);
  EXPECT_EQ(g_cyc_hw.ram[1], 0x3C);
  EXPECT_EQ(bus_read_cycle(0x0801), 0x3C);
  EXPECT_EQ(g_cyc_hw.data_driven, 1);
  EXPECT_EQ(g_cyc_hw.data_bus, 0x3C);
}

// $00FC read by the game's music code while the replacement music plays.
TEST_F(BusDecode, MusicFlagFilter) {
  struct Case { u16 pc; u16 addr; u8 playing; i32 mode; u8 ram59; u8 want; } cases[] = {
      {0xFC9D, 0x00FC, 1, 0, 1, 0xED},  {0xBD0F, 0x00FC, 1, 2, 1, 0xED},  // pc OR $4000
      {0xFD1D, 0x00FC, 1, 3, 9, 0xED},  {0xFD1E, 0x00FC, 1, 0, 1, 0xFF},
      {0xFC9D, 0x00FC, 0, 0, 1, 0xFF},  {0xFC9D, 0x00FC, 1, -1, 1, 0xFF},
      {0xFC9D, 0x00FC, 1, 0, 0, 0xFF},  {0xFC9D, 0x08FC, 1, 0, 1, 0xFF},  // mirror not filtered
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pc);
    g_cyc_hw.ram[0xFC] = 0xFF;
    g_cyc_hw.ram[0x59] = c.ram59;
    g_arcade_music_playing = c.playing;
    g_arcade_start_mode = c.mode;
    g_cyc_cpu.pc = c.pc;
    EXPECT_EQ(bus_read_cycle(c.addr), c.want);
  }
  g_arcade_music_playing = 0;
  g_arcade_start_mode = -1;
}

u32 g_watch_calls;
u8 g_watch_old;
void count_watch(u32 index, u8) {
  g_watch_calls += 1;
  g_watch_old = g_cyc_hw.ram[index];
}

TEST_F(BusDecode, WriteWatchRunsBeforeAChangingStoreOnly) {
  g_cyc_write_watch_fn = count_watch;
  g_cyc_write_watch[0x59] = 1;
  g_cyc_hw.ram[0x59] = 7;
  g_watch_calls = 0;
  bus_write_cycle(0x0859, 7);
  EXPECT_EQ(g_watch_calls, 0u);
  bus_write_cycle(0x0059, 8);
  EXPECT_EQ(g_watch_calls, 1u);
  EXPECT_EQ(g_watch_old, 7);  // called before the store
  bus_write_cycle(0x005A, 1);  // not watched
  EXPECT_EQ(g_watch_calls, 1u);
  g_cyc_write_watch[0x59] = 0;
  cyc_view_init();
}

// The frame IRQ reaches the line one update after the APU raises it; the
// DMC and board sources in the same update.
TEST_F(BusDecode, IrqLineSources) {
  struct Case { const char* name; u32 late; } cases[] = {{"frame", 1}, {"dmc", 0}, {"board", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(boot_at(ines_image(2, 1), 0x8000));
    bus_read_cycle(0x8000);
    cyc_bus_cycle_begin(0x8000, CYC_ACCESS_READ);  // ticks 1..11 done: tick 7 ran
    ASSERT_EQ(g_cyc_hw.irq_line, 0);
    const std::string n = c.name;
    if (n == "frame") g_cyc_apu.frame_irq = 1;
    if (n == "dmc") g_cyc_apu.dmc_irq = 1;
    if (n == "board") g_cyc_cart.irq_pending = 1;
    cyc_bus_read(0x8000);
    cyc_bus_cycle_end(0);
    cyc_bus_cycle_begin(0x8000, CYC_ACCESS_READ);
    EXPECT_EQ(g_cyc_hw.irq_line, c.late ? 0 : 1);
    cyc_bus_read(0x8000);
    cyc_bus_cycle_end(0);
    cyc_bus_cycle_begin(0x8000, CYC_ACCESS_READ);
    EXPECT_EQ(g_cyc_hw.irq_line, 1);
    cyc_bus_read(0x8000);
    cyc_bus_cycle_end(0);
  }
  g_cyc_apu.frame_irq = 1;
  g_cyc_apu.irq_inhibit = 1;
  g_cyc_apu.frame_irq_out = 0;
  cyc_bus_update_irq();
  EXPECT_EQ(g_cyc_apu.frame_irq_out, 0);  // inhibited
}

// Ticks at which the PPU dot moves, within one CPU cycle driven tick by tick.
std::vector<u32> dot_ticks() {
  std::vector<u32> out;
  for (u32 t = 0; t < 12; t++) {
    const u32 before = g_cyc_ppu.scanline * 341u + g_cyc_ppu.dot;
    g_cyc_hw.tick = (u8)(t + 1);
    cyc_bus_tick_ntsc(t);
    if (g_cyc_ppu.scanline * 341u + g_cyc_ppu.dot != before) out.push_back(t);
  }
  return out;
}

TEST_F(BusDecode, AlignShiftsThePpuDotsByWholeTicks) {
  std::vector<u32> base;
  for (u32 align = 0; align < 4; align++) {
    SCOPED_TRACE(align);
    ASSERT_TRUE(boot_at(ines_image(2, 1), 0x8000, align));
    for (int i = 0; i < 4; i++) bus_read_cycle(0x8000);
    cyc_bus_cycle_begin(0x8000, CYC_ACCESS_READ);
    cyc_bus_read(0x8000);
    std::vector<u32> ticks = dot_ticks();
    ASSERT_EQ(ticks.size(), 3u);  // three dots per CPU cycle
    if (align == 0) base = ticks;
    for (size_t i = 0; i < 3; i++) EXPECT_EQ((ticks[i] + align) % 4, base[i] % 4);
  }
}

}  // namespace

namespace {

struct Snapshot {
  CycHw hw;
  CycPpu ppu;
  CycApu apu;
  CycCpu cpu;
};

Snapshot run_cycles(u32 align, bool slow) {
  EXPECT_TRUE(boot_at(ines_image(2, 1), 0x8000, align));
  // Every cycle either runs the unrolled sequence inside cycle begin, or has
  // its ticks 1..11 run one by one beforehand.
  auto cycle = [slow](u16 addr, u8 kind, int write, u8 value) {
    if (slow && g_cyc_hw.tick == 1) {
      for (u32 t = 1; t < 12; t++) {
        g_cyc_hw.tick = (u8)(t + 1);
        cyc_bus_tick_ntsc(t);
      }
    }
    cyc_bus_cycle_begin(addr, kind);
    if (write) cyc_bus_write(addr, value);
    else cyc_bus_read(addr);
    cyc_bus_cycle_end(0);
  };
  cycle(0x2000, CYC_ACCESS_WRITE, 1, 0x80);
  cycle(0x2001, CYC_ACCESS_WRITE, 1, 0x1E);
  cycle(0x4017, CYC_ACCESS_WRITE, 1, 0x00);
  cycle(0x4015, CYC_ACCESS_WRITE, 1, 0x1F);
  for (u32 i = 0; g_cyc_hw.cycles < 60000; i++) {
    if (i % 1000 == 0) cycle(0x4014, CYC_ACCESS_WRITE, 1, 0x02);
    else if (i % 97 == 0) cycle(0x2002, CYC_ACCESS_READ, 0, 0);
    else if (i % 89 == 0) cycle(0x4015, CYC_ACCESS_READ, 0, 0);
    else cycle((u16)(0x8000 + (i & 0xFF)), i % 3 ? CYC_ACCESS_READ : CYC_ACCESS_FETCH, 0, 0);
  }
  Snapshot s;
  s.hw = g_cyc_hw;
  s.ppu = g_cyc_ppu;
  s.apu = g_cyc_apu;
  s.cpu = g_cyc_cpu;
  return s;
}

// The unrolled sequence per alignment does exactly what the tick steps do.
TEST(BusClock, UnrolledTicksMatchTheTickSteps) {
  for (u32 align = 0; align < 4; align++) {
    SCOPED_TRACE(align);
    const Snapshot fast = run_cycles(align, false);
    const Snapshot slow = run_cycles(align, true);
    EXPECT_EQ(memcmp(&fast.hw, &slow.hw, sizeof fast.hw), 0);
    EXPECT_EQ(memcmp(&fast.ppu, &slow.ppu, sizeof fast.ppu), 0);
    EXPECT_EQ(memcmp(&fast.apu, &slow.apu, sizeof fast.apu), 0);
    EXPECT_EQ(memcmp(&fast.cpu, &slow.cpu, sizeof fast.cpu), 0);
  }
}

}  // namespace

namespace {

// PAL: a dot is five master ticks, so five CPU cycles (80 ticks) make 16 dots
// whatever the starting phase.
TEST(BusClock, PalRunsSixteenDotsPerFiveCycles) {
  for (u32 phase = 0; phase < 5; phase++) {
    SCOPED_TRACE(phase);
    g_cyc_region_setting = 1;
    ASSERT_TRUE(boot_at(ines_image(2, 1), 0x8000, phase));
    g_cyc_region_setting = 0;
    ASSERT_EQ(g_cyc_region.phase, phase);
    for (int i = 0; i < 7; i++) bus_read_cycle(0x8000);
    for (int k = 0; k < 3; k++) {
      const u32 before = g_cyc_ppu.scanline * 341u + g_cyc_ppu.dot;
      for (int i = 0; i < 5; i++) bus_read_cycle(0x8000);
      const u32 dots = g_cyc_ppu.scanline * 341u + g_cyc_ppu.dot - before;
      EXPECT_EQ(dots, 16u);
    }
    EXPECT_EQ(g_cyc_region.phase, (phase + 7 + 15) % 5);
  }
}

}  // namespace

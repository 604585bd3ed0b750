// Frame runner: the reset sequence of the first frame, frame boundaries, the
// line callback, a jammed CPU, cycle buckets and coverage counters.
#include <gtest/gtest.h>

#include "tests/core/machine_fixture.h"

using namespace cyctest;

namespace {

std::string body(const std::string& line) { return line.substr(line.find(' ') + 1); }

TEST(RunFrame, FirstFrameStartsWithTheResetSequence) {
  ASSERT_TRUE(boot(ines_image(2, 1)));
  std::vector<std::string> l;
  {
    TraceCapture tc;
    cyc_run_frame();
    l = tc.lines();
  }
  ASSERT_GT(l.size(), 9u);
  const char* want[] = {"- 0000", "R 0000", "R 0100", "R 01FF", "R 01FE", "R FFFC", "R FFFD", "INSN PC=8000"};
  for (int i = 0; i < 8; i++) EXPECT_EQ(body(l[i]).substr(0, strlen(want[i])), want[i]) << i;
  EXPECT_EQ(body(l[6]).substr(0, 12), "R FFFD 80 db");
  EXPECT_EQ(g_cyc_cpu.s, 0xFD);
  EXPECT_EQ(g_cyc_cpu.i, 1);
  EXPECT_EQ(g_cyc_cpu.reset_request, 0);
  EXPECT_EQ(g_cyc_cpu.reset_active, 0);
  EXPECT_EQ(g_cyc_frame, 1u);
}

TEST(RunFrame, FramesEndAtTheStartOfVerticalBlank) {
  ASSERT_TRUE(boot(ines_image(2, 1)));
  cyc_run_frame();
  for (u32 f = 1; f < 5; f++) {
    SCOPED_TRACE(f);
    const u64 start = g_cyc_hw.cycles;
    cyc_run_frame();
    EXPECT_EQ(g_cyc_frame, f + 1);
    EXPECT_EQ(g_cyc_frame_done, 1);
    EXPECT_EQ(g_cyc_ppu.scanline, 241);
    const u64 n = g_cyc_hw.cycles - start;
    EXPECT_TRUE(n >= 29780 && n <= 29782) << n;  // 262 x 341 dots / 3, one instruction of slack
  }
}

u32 g_line_calls;
u32 g_line_scanline;
void on_line() {
  g_line_calls += 1;
  g_line_scanline = g_cyc_ppu.scanline;
  EXPECT_EQ(g_cyc_frame_done, 0);
}

TEST(RunFrame, LineCallbackRunsOncePerFrame) {
  ASSERT_TRUE(boot(ines_image(2, 1)));
  g_line_calls = 0;
  g_cyc_line_callback = on_line;
  g_cyc_line_callback_line = 240;
  for (int f = 0; f < 3; f++) cyc_run_frame();
  g_cyc_line_callback = nullptr;
  g_cyc_line_callback_line = -1;
  EXPECT_EQ(g_line_calls, 3u);
  EXPECT_EQ(g_line_scanline, 240u);
  EXPECT_EQ(g_cyc_ppu.scanline, 241);  // the frame still returns at vertical blank
  EXPECT_EQ(g_cyc_frame, 3u);
}

TEST(RunFrame, JammedCpuStillFinishesFrames) {
  std::vector<u8> img = ines_image(2, 1);
  put_prg(img, 0x8000, {0x02});  // JAM
  ASSERT_TRUE(boot(img));
  cyc_run_frame();
  ASSERT_EQ(g_cyc_cpu.jammed, 1);
  const u64 before = g_cyc_hw.cycles;
  std::vector<std::string> l;
  {
    TraceCapture tc;
    cyc_cpu_step();
    l = tc.lines();
  }
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(body(l[0]).substr(0, 6), "R FFFF");
  EXPECT_EQ(g_cyc_hw.cycles, before + 1);
  cyc_run_frame();
  EXPECT_EQ(g_cyc_frame, 2u);
  EXPECT_EQ(g_cyc_cpu.pc, 0x8000);
}

TEST(RunFrame, CyclesGoToTheBucketOfTheInstructionAddress) {
  ASSERT_TRUE(boot_at(ines_image(2, 1), 0x8000));
  g_cyc_hw.ram[0x300] = 0xEA;
  CycStats& s = g_cyc_stats;
  struct Case { u16 pc; u64* bucket; } cases[] = {
      {0x8000, &s.cycles_prg_rom}, {0x0300, &s.cycles_ram}, {0x0B00, &s.cycles_ram},
      {0x6000, &s.cycles_cart_ram}, {0x4020, &s.cycles_other}};
  g_cyc_hw.ram[0x300] = 0xEA;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pc);
    const u64 old = *c.bucket;
    const u64 total = s.cycles_prg_rom + s.cycles_ram + s.cycles_cart_ram + s.cycles_other;
    g_cyc_cpu.pc = c.pc;
    g_cyc_hw.data_bus = 0xEA;  // open bus executes as NOP
    const u64 before = g_cyc_hw.cycles;
    cyc_cpu_step();
    const u64 spent = g_cyc_hw.cycles - before;
    EXPECT_EQ(spent, 2u);
    EXPECT_EQ(*c.bucket, old + spent);
    EXPECT_EQ(s.cycles_prg_rom + s.cycles_ram + s.cycles_cart_ram + s.cycles_other, total + spent);
  }
  // A PRG slot marked open bus counts as cartridge RAM.
  g_cyc_cart.prg_slots[1] |= CYC_SLOT_OPEN;
  const u64 old = s.cycles_cart_ram;
  g_cyc_cpu.pc = 0x9000;
  g_cyc_hw.data_bus = 0xEA;
  cyc_cpu_step();
  EXPECT_EQ(s.cycles_cart_ram, old + 2);
}

// A run of PRG ROM code ends where pc leaves PRG ROM, whether its cycles
// are counted (deferred running, rendering off) or made one by one (in
// step): a routine in RAM called from ROM is the RAM bucket's, and the
// frames end with the same machine.
TEST(RunFrame, RunsOfRomCodeEndWherePcLeavesIt) {
  std::vector<u8> img = ines_image(2, 1);
  // NOP, RTS written to $0300; then JSR $0300, JMP back, forever.
  put_prg(img, 0x8000, {0xA9, 0xEA, 0x8D, 0x00, 0x03, 0xA9, 0x60, 0x8D, 0x01, 0x03,  //
                        0x20, 0x00, 0x03, 0x4C, 0x0A, 0x80});
  u64 ram[2], rom[2], cycles[2];
  u16 pc[2];
  for (int in_step = 0; in_step < 2; in_step++) {
    SCOPED_TRACE(in_step);
    ASSERT_TRUE(boot_at(img, 0x8000));
    g_cyc_ppu_no_lazy = (u8)in_step;
    CycStats& s = g_cyc_stats;
    s.cycles_ram = s.cycles_prg_rom = s.cycles_cart_ram = s.cycles_other = 0;
    EXPECT_EQ(cyc_ppu_lazy_allowed(), in_step == 0);
    for (int f = 0; f < 3; f++) cyc_run_frame();
    ram[in_step] = s.cycles_ram;
    rom[in_step] = s.cycles_prg_rom;
    cycles[in_step] = g_cyc_hw.cycles;
    pc[in_step] = g_cyc_cpu.pc;
  }
  g_cyc_ppu_no_lazy = 0;
  // Each pass: JSR and JMP in ROM (9 cycles), NOP and RTS in RAM (8).
  EXPECT_NEAR((double)ram[0] / (double)(ram[0] + rom[0]), 8.0 / 17.0, 0.001);
  EXPECT_EQ(ram[0], ram[1]);
  EXPECT_EQ(rom[0], rom[1]);
  EXPECT_EQ(cycles[0], cycles[1]);
  EXPECT_EQ(pc[0], pc[1]);
}

TEST(RunFrame, CoverageCounters) {
  ASSERT_TRUE(boot_at(ines_image(2, 1), 0x8000));
  CycStats& s = g_cyc_stats;
  std::vector<u32> rom(g_cyc_cart.prg_banks * 32768u), ram(65536);
  std::vector<u8> ops(65536 * 32);
  s.rom_counts = rom.data();
  s.ram_counts = ram.data();
  s.opcode_maps = ops.data();
  g_cyc_hw.ram[0x300] = 0xEA;
  g_cyc_cpu.pc = 0x0300;
  cyc_cpu_step();
  g_cyc_cpu.pc = 0xC005;  // slot 4 maps bank 4 on NROM-256
  cyc_cpu_step();
  s.rom_counts = nullptr;
  s.ram_counts = nullptr;
  s.opcode_maps = nullptr;
  EXPECT_EQ(ram[0x300], 1u);
  EXPECT_EQ(ram[0xC005], 0u);
  EXPECT_EQ(ops[0x300 * 32 + (0xEA >> 3)], 1 << (0xEA & 7));
  const u32 bank = g_cyc_cart.prg_slots[4] >> 12;
  EXPECT_EQ(rom[(bank * 8 + 4) * 4096 + 5], 1u);
}

TEST(RunFrame, VolatileNotesCountAndGrow) {
  free(g_cyc_volatile_notes);
  g_cyc_volatile_notes = nullptr;
  g_cyc_volatile_capacity = g_cyc_volatile_entries = 0;
  cyc_view_note_volatile(0x0310, 0x12, 0xABCD, 3);
  cyc_view_note_volatile(0x0310, 0x12, 0xABCD, 4);
  EXPECT_EQ(g_cyc_volatile_capacity, 1024u);
  EXPECT_EQ(g_cyc_volatile_entries, 1u);
  cyc_view_note_volatile(0x0310, 0x12, 0xABCD, 0xFFFFFFFAu);  // 7 + this saturates
  for (u32 i = 0; i < 600; i++) cyc_view_note_volatile((u16)i, 0x55, 1, 1);
  EXPECT_EQ(g_cyc_volatile_entries, 601u);
  EXPECT_EQ(g_cyc_volatile_capacity, 2048u);
  u32 found = 0, sum = 0;
  for (u32 i = 0; i < g_cyc_volatile_capacity; i++) {
    const CycVolatileNote& n = g_cyc_volatile_notes[i];
    if (!n.used) continue;
    found += 1;
    if (n.image_hash == 0xABCD) EXPECT_EQ(n.count, 0xFFFFFFFFu);
    else sum += n.count;
  }
  EXPECT_EQ(found, 601u);
  EXPECT_EQ(sum, 600u);
}

}  // namespace

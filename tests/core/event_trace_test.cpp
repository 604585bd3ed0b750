// Bus trace: line formats, the per-cycle and per-instruction hash, and the
// DMA letters.
#include <gtest/gtest.h>

#include "tests/core/machine_fixture.h"

using namespace cyctest;

namespace {

// The tests run an instruction or single bus cycles with tracing on, then compare the text lines,
// the cycle count and the running hash with values worked out here. This function folds one 64-bit
// value into the hash and cycle_value packs a bus cycle into such a value; both restate the
// tracer's arithmetic, so a change there must be repeated here. The order of folding matters:
// first the instruction's two values, then its cycles as they happen.
u64 mix(u64 h, u64 v) { return h ^ (v + (h << 6) + 0x9E3779B97F4A7C15ull + (h >> 2)); }

// From the low end: the data bus in 8 bits, the value in 8, the address in 16, the letter from bit
// 40 and the last-cycle flag in bit 48. A read of 8D at 8000 gives 0x520080008D8D.
u64 cycle_value(char letter, u16 addr, u8 value, u8 db, bool last) {
  return ((u64)(u8)letter << 40 | (u64)addr << 16 | (u64)value << 8 | db) + ((u64)last << 48);
}

TEST(BusTrace, StoreToAPpuRegister) {
  std::vector<u8> img = ines_image(2, 1);
  put_prg(img, 0x8000, {0x8D, 0x00, 0x20});  // STA $2000
  ASSERT_TRUE(boot_at(img, 0x8000));
  g_cyc_cpu.a = 0x12;
  g_cyc_cpu.c = 1;
  g_cyc_cpu.n = 1;
  g_cyc_trace_hash = 0;
  // An arbitrary start, set after the boot so that only this instruction counts. The instruction
  // line shows the count without raising it; the four bus cycles take it to 44.
  g_cyc_trace_count = 40;
  std::vector<std::string> lines;
  {
    TraceCapture tc;
    cyc_cpu_execute();
    // Copied out while the capture object is still alive, as it is gone after the block.
    lines = tc.lines();
  }
  const std::vector<std::string> want = {
      "40 INSN PC=8000 A=12 X=00 Y=00 S=FD P=85",  // N, I, C; bits 4 and 5 clear
      "40 R 8000 8D db=8D",
      "41 R 8001 00 db=00",
      "42 R 8002 20 db=20",
      "43 W 2000 12 db=12 done",
  };
  EXPECT_EQ(lines, want);
  EXPECT_EQ(g_cyc_trace_count, 44u);

  u64 h = 0;
  // The instruction enters as two values: the PC with an extra bit above it, A and S in the first,
  // then the flags. X and Y are zero here and leave no trace in the sum.
  h = mix(h, (u64)(0x10000 | 0x8000) << 32 | (u64)0x12 << 24 | 0xFD);
  h = mix(h, 0x85);
  h = mix(h, cycle_value('R', 0x8000, 0x8D, 0x8D, false));
  h = mix(h, cycle_value('R', 0x8001, 0x00, 0x00, false));
  h = mix(h, cycle_value('R', 0x8002, 0x20, 0x20, false));
  h = mix(h, cycle_value('W', 0x2000, 0x12, 0x12, true));
  EXPECT_EQ(g_cyc_trace_hash, h);
}

TEST(BusTrace, CycleLetters) {
  ASSERT_TRUE(boot_at(ines_image(2, 1), 0x8000));
  // The expected text and hash show two special cases. A DMA cycle drops the last-cycle flag, so
  // row four has last set but no "done". A dummy DMA cycle hashes as bit 49 alone, without
  // address, value or bus.
  struct Case { u8 captured, write, dma, dummy; u8 last; const char* line; u64 v; } cases[] = {
      {0, 0, 0, 0, 0, "7 - 0000 00 db=5A", cycle_value('-', 0, 0, 0x5A, false)},
      {1, 0, 0, 0, 1, "7 R 0123 45 db=5A done", cycle_value('R', 0x123, 0x45, 0x5A, true)},
      {1, 1, 0, 0, 0, "7 W 0123 45 db=5A", cycle_value('W', 0x123, 0x45, 0x5A, false)},
      {1, 0, 1, 0, 1, "7 r 0123 45 db=5A", cycle_value('r', 0x123, 0x45, 0x5A, false)},
      {1, 1, 1, 0, 0, "7 w 0123 45 db=5A", cycle_value('w', 0x123, 0x45, 0x5A, false)},
      {1, 0, 1, 1, 0, "7 H (0123)", 1ull << 49},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TraceCapture tc;
    // A start other than zero, so that the check also proves the old hash is carried on.
    g_cyc_trace_hash = 99;
    g_cyc_trace_count = 7;
    g_cyc_trace_cycle = CycTraceCycle{c.captured, (u16)(c.captured ? 0x123 : 0), (u8)(c.captured ? 0x45 : 0),
                                      c.write, c.dma, c.dummy};
    cyc_trace_bus_cycle(c.last, 0x5A);
    EXPECT_EQ(tc.text(), std::string(c.line) + "\n");
    EXPECT_EQ(g_cyc_trace_hash, mix(99, c.v));
    EXPECT_EQ(g_cyc_trace_count, 8u);
    // The cycle record must be cleared after use, or its flags would leak into the next cycle.
    EXPECT_EQ(g_cyc_trace_cycle.captured + g_cyc_trace_cycle.dma + g_cyc_trace_cycle.dummy, 0);
  }
}

TEST(BusTrace, OffCostsNothingAndHashesWithoutAFile) {
  std::vector<u8> img = ines_image(2, 1);
  ASSERT_TRUE(boot_at(img, 0x8000));
  g_cyc_trace_on = 0;
  cyc_cpu_execute();
  EXPECT_EQ(g_cyc_trace_hash, 0u);
  EXPECT_EQ(g_cyc_trace_count, 0u);
  // Tracing without a file still hashes and counts.
  g_cyc_trace_on = 1;
  g_cyc_trace_file = nullptr;
  cyc_cpu_execute();  // NOP: fetch + dummy read
  // Switched off again, as the flag is global and would make later tests trace.
  g_cyc_trace_on = 0;
  EXPECT_EQ(g_cyc_trace_count, 2u);
  EXPECT_NE(g_cyc_trace_hash, 0u);
}

TEST(BusTrace, ResetCycleHasNoAccess) {
  ASSERT_TRUE(boot(ines_image(2, 1)));
  TraceCapture tc;
  cyc_bus_cycle_begin(0, CYC_ACCESS_NONE);
  cyc_bus_cycle_end(0);
  const std::string t = tc.text();
  // Compares only the start of the line: count 0, no access and address 0.
  EXPECT_EQ(t.substr(0, 10), "0 - 0000 0");
}

}  // namespace

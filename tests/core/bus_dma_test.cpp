// DMA stall cycles: OAM DMA length by parity, the DMC halt re-reading the
// CPU's address (a $4016 read repeats), and the PAL opcode-fetch rule.
#include <gtest/gtest.h>

#include "tests/core/machine_fixture.h"

using namespace cyctest;

namespace {

// Drops the leading trace counter ("123 R 4016 ..." -> "R 4016 ...").
std::string body(const std::string& line) { return line.substr(line.find(' ') + 1); }

TEST(BusDma, OamDmaTakes513OnPutAnd514OnGet) {
  for (int extra = 0; extra < 2; extra++) {
    SCOPED_TRACE(extra);
    ASSERT_TRUE(boot_at(ines_image(2, 1), 0x8000));
    for (int i = 0; i < 256; i++) g_cyc_hw.ram[0x200 + i] = (u8)(i ^ 0x5A);
    for (int i = 0; i < 3 + extra; i++) bus_read_cycle(0x8000);
    bus_write_cycle(0x4014, 0x02);
    ASSERT_EQ(g_cyc_apu.oam_dma, 1);
    const bool put = g_cyc_apu.put;  // parity of the first stall cycle
    TraceCapture tc;
    const u64 before = g_cyc_hw.cycles;
    cyc_bus_cycle_begin(0x8001, CYC_ACCESS_FETCH);
    const u32 stalls = g_cyc_stall_cycles;
    EXPECT_EQ(stalls, put ? 513u : 514u);
    EXPECT_EQ(g_cyc_hw.cycles - before, stalls);
    EXPECT_EQ(g_cyc_apu.oam_dma, 0);
    EXPECT_EQ(g_cyc_hw.cpu_addr, 0x8001);  // the CPU's own access follows the stalls

    // Halt / alignment cycles re-read the CPU's address, then 256 read/write pairs.
    std::vector<std::string> l = tc.lines();
    ASSERT_EQ(l.size(), stalls);
    const size_t lead = put ? 1 : 2;
    for (size_t i = 0; i < lead; i++) EXPECT_EQ(body(l[i]), "H (8001)");
    for (int i = 0; i < 256; i++) {
      char rd[32], wr[32];
      snprintf(rd, sizeof rd, "r %04X %02X", 0x200 + i, i ^ 0x5A);
      snprintf(wr, sizeof wr, "w 2004 %02X", i ^ 0x5A);
      EXPECT_EQ(body(l[lead + 2 * i]).substr(0, 9), rd);
      EXPECT_EQ(body(l[lead + 2 * i + 1]).substr(0, 9), wr);
    }
    cyc_bus_read(0x8001);
    cyc_bus_cycle_end(0);
  }
}

TEST(BusDma, OamDmaWaitsForARead) {
  ASSERT_TRUE(boot_at(ines_image(2, 1), 0x8000));
  bus_write_cycle(0x4014, 0x02);
  cyc_bus_cycle_begin(0x0300, CYC_ACCESS_WRITE);
  EXPECT_EQ(g_cyc_stall_cycles, 0u);
  cyc_bus_write(0x0300, 1);
  cyc_bus_cycle_end(0);
  cyc_bus_cycle_begin(0x0300, CYC_ACCESS_READ);
  EXPECT_GE(g_cyc_stall_cycles, 513u);
}

// A DMC fetch while the CPU reads $4016: the halt and alignment cycles read
// $4016 again with its side effects, then the sample byte is fetched.
TEST(BusDma, DmcDmaRepeatsAControllerRead) {
  for (int extra = 0; extra < 2; extra++) {
    SCOPED_TRACE(extra);
    std::vector<u8> img = ines_image(2, 1);
    put_prg(img, 0xC000, {0x77});
    ASSERT_TRUE(boot_at(img, 0x8000));
    for (int i = 0; i < 3 + extra; i++) bus_read_cycle(0x8000);
    CycApu& a = g_cyc_apu;
    a.dmc_playing = 1;
    a.dmc_bytes = 2;
    a.dmc_addr = 0xC000;
    a.dmc_dma = 1;
    a.dmc_dma_halt = 1;
    a.shift[0] = 0x80;
    const bool put = a.put;
    TraceCapture tc;
    cyc_bus_cycle_begin(0x4016, CYC_ACCESS_READ);
    const u8 v = cyc_bus_read(0x4016);
    cyc_bus_cycle_end(0);
    std::vector<std::string> l = tc.lines();
    // put first: halt, halt (get), align, fetch; get first: halt, align, fetch.
    const size_t dummies = put ? 3 : 2;
    ASSERT_EQ(l.size(), dummies + 2);
    for (size_t i = 0; i < dummies; i++) EXPECT_EQ(body(l[i]), "H (4016)");
    EXPECT_EQ(body(l[dummies]).substr(0, 9), "r C000 77");
    EXPECT_EQ(body(l[dummies + 1]).substr(0, 6), "R 4016");
    EXPECT_EQ(a.dmc_buffer, 0x77);
    EXPECT_EQ(a.dmc_dma, 0);
    // The repeated reads clocked the port, so it shifted during the fetch
    // cycle and the CPU's own read sees the next bit (0); bits 5-7 are open
    // bus, which the sample fetch left at $77.
    EXPECT_EQ(v, 0x60);
    EXPECT_EQ(a.shift[0], 0x01);
  }
}

TEST(BusDma, ControllerReadWithoutDmaSeesTheFirstBit) {
  ASSERT_TRUE(boot_at(ines_image(2, 1), 0x8000));
  bus_read_cycle(0x8000);
  g_cyc_apu.shift[0] = 0x80;
  EXPECT_EQ(bus_read_cycle(0x4016) & 0x1F, 0x01);
  EXPECT_EQ(g_cyc_apu.shift[0], 0x80);  // shifts two cycles after the read
}

TEST(BusDma, PalStartsDmaOnlyAtAnOpcodeFetch) {
  g_cyc_region_setting = 1;
  ASSERT_TRUE(boot_at(ines_image(2, 1), 0x8000));
  g_cyc_region_setting = 0;
  ASSERT_EQ(g_cyc_region.pal, 1);
  bus_write_cycle(0x4014, 0x02);
  cyc_bus_cycle_begin(0x4016, CYC_ACCESS_READ);
  EXPECT_EQ(g_cyc_stall_cycles, 0u);  // a register read is never repeated
  cyc_bus_read(0x4016);
  cyc_bus_cycle_end(0);
  cyc_bus_cycle_begin(0x8000, CYC_ACCESS_FETCH);
  EXPECT_GE(g_cyc_stall_cycles, 513u);
}

}  // namespace

namespace {

// The 2A03's registers answer to the halted CPU's address: a DMA read made
// while the CPU waits on $4015 gets the status byte; one made while it waits
// on $4016 still reads memory (OAM DMA from RAM) but clocks the port.
TEST(BusDma, DmaReadsWhileTheCpuWaitsOnARegister) {
  std::vector<u8> img = ines_image(2, 1);
  put_prg(img, 0xC000, {0x77});
  ASSERT_TRUE(boot_at(img, 0x8000));
  bus_read_cycle(0x8000);
  CycApu& a = g_cyc_apu;
  a.frame_irq = 1;
  a.dmc_playing = 1;
  a.dmc_bytes = 2;
  a.dmc_addr = 0xC000;
  a.dmc_dma = 1;
  a.dmc_dma_halt = 1;
  cyc_bus_cycle_begin(0x4015, CYC_ACCESS_READ);
  EXPECT_EQ(a.dmc_buffer & 0xC0, 0x40);  // the status byte, not $77
  cyc_bus_read(0x4015);
  cyc_bus_cycle_end(0);

  for (int i = 0; i < 256; i++) g_cyc_hw.ram[0x200 + i] = (u8)(255 - i);
  bus_write_cycle(0x4014, 0x02);
  a.shift_delay[0] = 0;
  TraceCapture tc;
  cyc_bus_cycle_begin(0x4016, CYC_ACCESS_READ);
  std::vector<std::string> l = tc.lines();
  int reads = 0;
  for (const std::string& s : l) {
    const std::string b = body(s);
    if (b[0] != 'r') continue;
    // Register 5 of the low address bits answers with the APU status (no
    // length counter running: low nibble 0, where memory holds $xA);
    // registers 6 and 7 give the driven memory byte.
    const u16 addr = (u16)(0x200 + reads);
    char want[16];
    snprintf(want, sizeof want, "r %04X %02X", addr, 255 - reads);
    if ((addr & 0x1F) == 0x15) {
      EXPECT_EQ(b.substr(0, 7), std::string(want).substr(0, 7));
      EXPECT_EQ(b[8], '0') << b;
    } else {
      EXPECT_EQ(b.substr(0, 9), want);
    }
    reads += 1;
  }
  EXPECT_EQ(reads, 256);
  cyc_bus_read(0x4016);
  EXPECT_EQ(a.shift_delay[0], 2);
  cyc_bus_cycle_end(0);
}

}  // namespace

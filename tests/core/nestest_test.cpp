// nestest in its automation mode: started at $C000 after the reset, every
// instruction's PC, A, X, Y, P, S and CPU cycle must match its log line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "core/cyc_bus.h"
#include "core/cyc_cpu.h"
#include "core/cyc_machine.h"
#include "tests/support/testroms.h"

namespace {

struct LogLine {
  unsigned pc, a, x, y, p, sp;
  unsigned long long cyc;
};

bool parse(const std::string& line, LogLine* out) {
  const char* regs = strstr(line.c_str(), "A:");
  const char* cyc = strstr(line.c_str(), "CYC:");
  return regs && cyc && sscanf(line.c_str(), "%4x", &out->pc) == 1 &&
         sscanf(regs, "A:%x X:%x Y:%x P:%x SP:%x", &out->a, &out->x, &out->y, &out->p, &out->sp) == 5 &&
         sscanf(cyc, "CYC:%llu", &out->cyc) == 1;
}

TEST(Nestest, MatchesEveryLineOfTheLog) {
  CYC_TESTROM_OR_SKIP(rom_path, "other/nestest.nes");
  CYC_TESTROM_OR_SKIP(log_path, "other/nestest.log");
  const std::vector<uint8_t> rom = cyctest::read_file(rom_path);
  const std::vector<uint8_t> log = cyctest::read_file(log_path);
  ASSERT_FALSE(rom.empty());
  ASSERT_FALSE(log.empty());

  ASSERT_TRUE(cyc_machine_load_cart(rom.data(), rom.size()));
  cyc_machine_power_on(0);
  memset(&g_cyc_cpu, 0, sizeof g_cyc_cpu);
  g_cyc_cpu.reset_active = 1;
  // The frame runner's reset: one cycle without access, then the sequence.
  cyc_bus_cycle_begin(0, CYC_ACCESS_NONE);
  cyc_bus_cycle_end(0);
  cyc_cpu_interrupt(false);
  ASSERT_EQ(g_cyc_hw.cycles, 7u);
  g_cyc_cpu.pc = 0xC000;  // automation entry

  std::istringstream in(std::string(log.begin(), log.end()));
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    n++;
    LogLine want{};
    ASSERT_TRUE(parse(line, &want)) << "unreadable log line " << n << ": " << line;
    const CycCpu& c = g_cyc_cpu;
    // The log prints P with bit 5 set and bit 4 clear.
    const unsigned p = cyc_cpu_pack_p(0);
    if (c.pc != want.pc || c.a != want.a || c.x != want.x || c.y != want.y || p != want.p ||
        c.s != want.sp || g_cyc_hw.cycles != want.cyc) {
      char got[96];
      snprintf(got, sizeof got, "PC=%04X A=%02X X=%02X Y=%02X P=%02X SP=%02X CYC=%llu", c.pc, c.a,
               c.x, c.y, p, c.s, (unsigned long long)g_cyc_hw.cycles);
      FAIL() << "first difference at log line " << n << ":\n  log: " << line << "\n  got: " << got;
    }
    cyc_cpu_execute();
  }
  EXPECT_EQ(n, 8991);
}

}  // namespace

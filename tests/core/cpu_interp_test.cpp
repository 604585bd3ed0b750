// The interpreter on the real bus: cycle counts, the access sequence of
// each cycle pattern, interrupt polling and latency, and the edge cases that
// catch real faults.
//
// Programs run from CPU RAM; an NROM image supplies the vectors (NMI $0600,
// reset $0400, IRQ/BRK $0700). Bus accesses are recorded through the bus
// trace: its file is a cookie stream, so every traced cycle also reaches a
// per-cycle hook that can raise or drop an interrupt input at an exact cycle.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/cart/cyc_cart.h"
#include "core/cyc_apu.h"
#include "core/cyc_bus.h"
#include "core/cyc_cpu.h"
#include "core/cyc_event.h"
#include "core/cyc_machine.h"

namespace {

constexpr u16 kNmiHandler = 0x0600;
constexpr u16 kIrqHandler = 0x0700;

struct Access {
  char kind;  // 'R', 'W', '-' (no access), DMA cycles in lower case, 'H' DMA dummy read
  u16 addr;
  u8 value;
  bool last;
  u16 pc;  // g_cyc_cpu.pc at the end of the cycle
};

std::vector<Access> g_acc;
std::string g_line;
std::function<void(size_t)> g_on_cycle;  // after each cycle, with its 1-based index

ssize_t trace_write(void*, const char* buf, size_t n) {
  for (size_t k = 0; k < n; k++) {
    if (buf[k] != '\n') {
      g_line += buf[k];
      continue;
    }
    unsigned count = 0, addr = 0, value = 0;
    char kind = 0;
    if (sscanf(g_line.c_str(), "%u %c", &count, &kind) == 2 && kind != 'I') {
      if (kind == 'H')
        sscanf(g_line.c_str(), "%*u H (%x)", &addr);
      else
        sscanf(g_line.c_str(), "%*u %*c %x %x", &addr, &value);
      g_acc.push_back({kind, (u16)addr, (u8)value, g_line.find(" done") != std::string::npos,
                       g_cyc_cpu.pc});
      if (g_on_cycle) g_on_cycle(g_acc.size());
    }
    g_line.clear();
  }
  return (ssize_t)n;
}

FILE* trace_stream() {
  static FILE* f = [] {
    cookie_io_functions_t io{};
    io.write = trace_write;
    FILE* s = fopencookie(nullptr, "w", io);
    setvbuf(s, nullptr, _IONBF, 0);
    return s;
  }();
  return f;
}

// "R0400 W01FD=04 ... R0402*": one token per cycle, '*' on the last.
std::string seq() {
  std::string out;
  char tok[32];
  for (const Access& a : g_acc) {
    if (a.kind == 'W' || a.kind == 'w')
      snprintf(tok, sizeof tok, "%c%04X=%02X", a.kind, a.addr, a.value);
    else if (a.kind == '-')
      snprintf(tok, sizeof tok, "-");
    else
      snprintf(tok, sizeof tok, "%c%04X", a.kind, a.addr);
    if (!out.empty()) out += ' ';
    out += tok;
    if (a.last) out += '*';
  }
  return out;
}

std::vector<u8> nrom_image() {
  std::vector<u8> img(16 + 0x4000 + 0x2000, 0);
  memcpy(img.data(), "NES\x1A", 4);
  img[4] = 1;  // 16 KB PRG
  img[5] = 1;  // 8 KB CHR
  u8* prg = img.data() + 16;
  prg[0x3FFA] = kNmiHandler & 0xFF;
  prg[0x3FFB] = kNmiHandler >> 8;
  prg[0x3FFC] = 0x00;
  prg[0x3FFD] = 0x04;
  prg[0x3FFE] = kIrqHandler & 0xFF;
  prg[0x3FFF] = kIrqHandler >> 8;
  return img;
}

void poke(u16 addr, std::initializer_list<u8> bytes) {
  for (u8 b : bytes) g_cyc_hw.ram[addr++ & 0x7FF] = b;
}

// Power-on with the CPU record cleared and the reset pending.
void power_on() {
  static std::vector<u8> img = nrom_image();
  ASSERT_TRUE(cyc_machine_load_cart(img.data(), img.size()));
  cyc_machine_power_on(0);
  memset(&g_cyc_cpu, 0, sizeof g_cyc_cpu);
  g_cyc_cpu.reset_active = 1;
  g_cyc_cpu.reset_request = 1;
}

// The frame runner's reset: one cycle without access, then the sequence.
void run_reset() {
  g_cyc_cpu.reset_request = 0;
  cyc_bus_cycle_begin(0, CYC_ACCESS_NONE);
  cyc_bus_cycle_end(0);
  cyc_cpu_interrupt(false);
}

class CpuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_on_cycle = nullptr;
    power_on();
    run_reset();
    // Frame IRQ off, so that only the test drives the IRQ input.
    poke(0x0400, {0xA9, 0x40, 0x8D, 0x17, 0x40});
    cyc_cpu_execute();
    cyc_cpu_execute();
    memset(g_cyc_hw.ram, 0, sizeof g_cyc_hw.ram);
    g_cyc_cart.irq_pending = 0;
    set_regs(0x0400, 0, 0, 0, 0xFD, 0x24);
  }
  void TearDown() override { g_on_cycle = nullptr; }

  static void set_regs(u16 pc, u8 a, u8 x, u8 y, u8 s, u8 p) {
    CycCpu& c = g_cyc_cpu;
    c.pc = pc;
    c.a = a;
    c.x = x;
    c.y = y;
    c.s = s;
    cyc_cpu_unpack_p(p);
  }

  // One cyc_cpu_execute, traced; returns the CPU cycles it took.
  static u64 step() {
    g_acc.clear();
    g_cyc_trace_file = trace_stream();
    g_cyc_trace_on = 1;
    const u64 c0 = g_cyc_hw.cycles;
    cyc_cpu_execute();
    g_cyc_trace_on = 0;
    g_cyc_trace_file = nullptr;
    return g_cyc_hw.cycles - c0;
  }

  // Raises the board's IRQ output at the end of cycle `raise` of the next
  // step(s) and drops it at the end of cycle `drop` (0: never).
  static void irq_at(size_t raise, size_t drop = 0) {
    g_on_cycle = [raise, drop](size_t k) {
      if (k == raise) g_cyc_cart.irq_pending = 1;
      if (k == drop) g_cyc_cart.irq_pending = 0;
    };
  }
};

// ---- cycle counts ----------------------------------------------------------

// Cycles of each opcode without a page cross, one row per high nibble
// (branches as not taken; 'J' = JAM, 5 bus cycles).
const char* const kBaseCycles[16] = {
    "76J8335532224466", "25J8446624274477", "66J8335542224466", "25J8446624274477",
    "66J8335532223466", "25J8446624274477", "66J8335542225466", "25J8446624274477",
    "2626333322224444", "26J6444425255555", "2626333322224444", "25J5444424244444",
    "2628335522224466", "25J8446624274477", "2628335522224466", "25J8446624274477",
};

// Read-class opcodes that take one more cycle when indexing crosses a page.
bool page_penalty(u8 op) {
  static const u8 ops[] = {0x11, 0x31, 0x51, 0x71, 0xB1, 0xB3, 0xD1, 0xF1, 0x19, 0x39, 0x59,
                           0x79, 0xB9, 0xBB, 0xBE, 0xBF, 0xD9, 0xF9, 0x1C, 0x3C, 0x5C, 0x7C,
                           0xDC, 0xFC, 0x1D, 0x3D, 0x5D, 0x7D, 0xBC, 0xBD, 0xDD, 0xFD};
  for (u8 o : ops)
    if (o == op) return true;
  return false;
}

bool is_branch(u8 op) { return (op & 0x1F) == 0x10; }

TEST_F(CpuTest, CyclesOfEveryOpcodeWithAndWithoutPageCross) {
  for (int cross = 0; cross < 2; cross++) {
    for (int op = 0; op < 256; op++) {
      if (is_branch((u8)op)) continue;
      memset(g_cyc_hw.ram, 0, sizeof g_cyc_hw.ram);
      // Operand $10 / $0210, or $FF / $02FF so that X = Y = 1 crosses; the
      // (zp),Y pointer at $FF/$00 is $02FF.
      poke(0x0400, {(u8)op, (u8)(cross ? 0xFF : 0x10), 0x02});
      poke(0x00FF, {0xFF});
      poke(0x0000, {0x02});
      set_regs(0x0400, 0, 1, 1, 0xFD, 0x24);
      g_cyc_cpu.jammed = 0;
      const char ch = kBaseCycles[op >> 4][op & 15];
      const u64 want = (ch == 'J' ? 5 : (u64)(ch - '0')) + (cross && page_penalty((u8)op) ? 1 : 0);
      EXPECT_EQ(step(), want) << "opcode " << std::hex << op << (cross ? " across a page" : "");
    }
  }
}

struct BranchCase {
  u8 op;
  u8 taken_p;     // P that takes the branch
  u8 not_taken_p;
};

TEST_F(CpuTest, BranchCyclesAndTargets) {
  const BranchCase cases[] = {
      {0x10, 0x24, 0xA4}, {0x30, 0xA4, 0x24}, {0x50, 0x24, 0x64}, {0x70, 0x64, 0x24},
      {0x90, 0x24, 0x25}, {0xB0, 0x25, 0x24}, {0xD0, 0x24, 0x26}, {0xF0, 0x26, 0x24},
  };
  struct Where {
    u16 org;
    u8 offset;
    u16 target;
    u64 taken_cycles;
  };
  const Where wheres[] = {
      {0x0400, 0x10, 0x0412, 3},  // same page
      {0x04F0, 0x20, 0x0512, 4},  // forward across a page
      {0x0400, 0xF0, 0x03F2, 4},  // backward across a page
      {0x04FE, 0x00, 0x0500, 3},  // the next instruction is already on the next page
  };
  for (const BranchCase& b : cases) {
    for (const Where& w : wheres) {
      poke(w.org, {b.op, w.offset});
      set_regs(w.org, 0, 0, 0, 0xFD, b.not_taken_p);
      EXPECT_EQ(step(), 2u) << std::hex << (int)b.op;
      EXPECT_EQ(g_cyc_cpu.pc, (u16)(w.org + 2));
      set_regs(w.org, 0, 0, 0, 0xFD, b.taken_p);
      EXPECT_EQ(step(), w.taken_cycles) << std::hex << (int)b.op << " at " << w.org;
      EXPECT_EQ(g_cyc_cpu.pc, w.target);
    }
  }
}

// ---- access sequences ------------------------------------------------------

struct SeqCase {
  const char* name;
  u16 org;
  std::vector<u8> code;
  u8 a, x, y, s, p;
  std::vector<std::pair<u16, u8>> mem;
  const char* seq;
  u16 pc_after;
  int p_after;  // P packed with B = 0 after the instruction, -1: not checked
};

TEST_F(CpuTest, AccessSequenceOfEachCyclePattern) {
  const SeqCase cases[] = {
      {"implied", 0x0400, {0xEA}, 0, 0, 0, 0xFD, 0x24, {}, "R0400 R0401*", 0x0401, -1},
      {"accumulator", 0x0400, {0x0A}, 0x81, 0, 0, 0xFD, 0x24, {}, "R0400 R0401*", 0x0401, 0x25},
      {"immediate", 0x0400, {0xA9, 0x05}, 0, 0, 0, 0xFD, 0x24, {}, "R0400 R0401*", 0x0402, 0x24},
      {"zp read", 0x0400, {0xA5, 0x10}, 0, 0, 0, 0xFD, 0x24, {}, "R0400 R0401 R0010*", 0x0402, -1},
      {"zp write", 0x0400, {0x85, 0x10}, 0x5A, 0, 0, 0xFD, 0x24, {},
       "R0400 R0401 W0010=5A*", 0x0402, -1},
      {"zp rmw", 0x0400, {0xE6, 0x10}, 0, 0, 0, 0xFD, 0x24, {{0x10, 0x7F}},
       "R0400 R0401 R0010 W0010=7F W0010=80*", 0x0402, 0xA4},
      {"zp,X wraps in page zero", 0x0400, {0xB5, 0xF0}, 0, 0x20, 0, 0xFD, 0x24, {},
       "R0400 R0401 R00F0 R0010*", 0x0402, -1},
      {"zp,Y", 0x0400, {0xB6, 0xF0}, 0, 0, 0x20, 0xFD, 0x24, {},
       "R0400 R0401 R00F0 R0010*", 0x0402, -1},
      {"zp,X rmw", 0x0400, {0x16, 0xF0}, 0, 0x20, 0, 0xFD, 0x24, {{0x10, 0x81}},
       "R0400 R0401 R00F0 R0010 W0010=81 W0010=02*", 0x0402, 0x25},
      {"abs read", 0x0400, {0xAD, 0x10, 0x02}, 0, 0, 0, 0xFD, 0x24, {},
       "R0400 R0401 R0402 R0210*", 0x0403, -1},
      {"abs write", 0x0400, {0x8D, 0x10, 0x02}, 0x33, 0, 0, 0xFD, 0x24, {},
       "R0400 R0401 R0402 W0210=33*", 0x0403, -1},
      {"abs rmw", 0x0400, {0xCE, 0x10, 0x02}, 0, 0, 0, 0xFD, 0x24, {},
       "R0400 R0401 R0402 R0210 W0210=00 W0210=FF*", 0x0403, 0xA4},
      {"abs,X read on the page", 0x0400, {0xBD, 0x00, 0x12}, 0, 0x10, 0, 0xFD, 0x24, {},
       "R0400 R0401 R0402 R1210*", 0x0403, -1},
      {"abs,X read across a page", 0x0400, {0xBD, 0xF0, 0x12}, 0, 0x20, 0, 0xFD, 0x24, {},
       "R0400 R0401 R0402 R1210 R1310*", 0x0403, -1},
      {"abs,Y read across a page", 0x0400, {0xB9, 0xF0, 0x12}, 0, 0, 0x20, 0xFD, 0x24, {},
       "R0400 R0401 R0402 R1210 R1310*", 0x0403, -1},
      {"abs,X write on the page", 0x0400, {0x9D, 0x10, 0x12}, 0x44, 0x20, 0, 0xFD, 0x24, {},
       "R0400 R0401 R0402 R1230 W1230=44*", 0x0403, -1},
      {"abs,Y write across a page", 0x0400, {0x99, 0xF0, 0x12}, 0x44, 0, 0x20, 0xFD, 0x24, {},
       "R0400 R0401 R0402 R1210 W1310=44*", 0x0403, -1},
      {"abs,X rmw", 0x0400, {0xFE, 0xF0, 0x12}, 0, 0x20, 0, 0xFD, 0x24, {{0x0310, 0x41}},
       "R0400 R0401 R0402 R1210 R1310 W1310=41 W1310=42*", 0x0403, -1},
      {"abs,X nop across a page", 0x0400, {0x1C, 0xF0, 0x12}, 0, 0x20, 0, 0xFD, 0x24, {},
       "R0400 R0401 R0402 R1210 R1310*", 0x0403, -1},
      {"(zp,X)", 0x0400, {0xA1, 0xF0}, 0, 0x20, 0, 0xFD, 0x24, {{0x10, 0x30}, {0x11, 0x02}},
       "R0400 R0401 R00F0 R0010 R0011 R0230*", 0x0402, -1},
      {"(zp,X) pointer wraps", 0x0400, {0xA1, 0xFE}, 0, 0x01, 0, 0xFD, 0x24,
       {{0xFF, 0x30}, {0x00, 0x02}}, "R0400 R0401 R00FE R00FF R0000 R0230*", 0x0402, -1},
      {"(zp,X) write", 0x0400, {0x81, 0xF0}, 0x77, 0x20, 0, 0xFD, 0x24,
       {{0x10, 0x30}, {0x11, 0x02}}, "R0400 R0401 R00F0 R0010 R0011 W0230=77*", 0x0402, -1},
      {"(zp,X) rmw", 0x0400, {0x03, 0xF0}, 0, 0x20, 0, 0xFD, 0x24,
       {{0x10, 0x30}, {0x11, 0x02}, {0x0230, 0x80}},
       "R0400 R0401 R00F0 R0010 R0011 R0230 W0230=80 W0230=00*", 0x0402, 0x27},
      {"(zp),Y on the page", 0x0400, {0xB1, 0x10}, 0, 0, 0x05, 0xFD, 0x24,
       {{0x10, 0x30}, {0x11, 0x02}}, "R0400 R0401 R0010 R0011 R0235*", 0x0402, -1},
      {"(zp),Y pointer wraps, across a page", 0x0400, {0xB1, 0xFF}, 0, 0, 0x20, 0xFD, 0x24,
       {{0xFF, 0xF0}, {0x00, 0x12}}, "R0400 R0401 R00FF R0000 R1210 R1310*", 0x0402, -1},
      {"(zp),Y write", 0x0400, {0x91, 0x10}, 0x66, 0, 0x05, 0xFD, 0x24,
       {{0x10, 0x30}, {0x11, 0x02}}, "R0400 R0401 R0010 R0011 R0235 W0235=66*", 0x0402, -1},
      {"(zp),Y rmw", 0x0400, {0xD3, 0x10}, 0, 0, 0x05, 0xFD, 0x24,
       {{0x10, 0x30}, {0x11, 0x02}, {0x0235, 0x01}},
       "R0400 R0401 R0010 R0011 R0235 R0235 W0235=01 W0235=00*", 0x0402, 0x27},
      {"JMP abs", 0x0400, {0x4C, 0x34, 0x12}, 0, 0, 0, 0xFD, 0x24, {}, "R0400 R0401 R0402*",
       0x1234, -1},
      {"JMP (abs): the pointer's high byte does not carry", 0x0400, {0x6C, 0xFF, 0x10}, 0, 0, 0,
       0xFD, 0x24, {{0x00FF, 0x34}, {0x0000, 0x12}, {0x0100, 0x99}},
       "R0400 R0401 R0402 R10FF R1000*", 0x1234, -1},
      {"JSR", 0x0400, {0x20, 0x00, 0x05}, 0, 0, 0, 0xFD, 0x24, {},
       "R0400 R0401 R01FD W01FD=04 W01FC=02 R0402*", 0x0500, -1},
      {"RTS", 0x0400, {0x60}, 0, 0, 0, 0xFB, 0x24, {{0x01FC, 0x02}, {0x01FD, 0x04}},
       "R0400 R0401 R01FB R01FC R01FD R0402*", 0x0403, -1},
      {"RTI ignores bits 4 and 5", 0x0400, {0x40}, 0, 0, 0, 0xFA, 0x24,
       {{0x01FB, 0xD3}, {0x01FC, 0x34}, {0x01FD, 0x12}},
       "R0400 R0401 R01FA R01FB R01FC R01FD*", 0x1234, 0xE3},
      {"PHA", 0x0400, {0x48}, 0x5A, 0, 0, 0xFD, 0x24, {}, "R0400 R0401 W01FD=5A*", 0x0401, -1},
      {"PHP pushes B and bit 5", 0x0400, {0x08}, 0, 0, 0, 0xFD, 0x04, {},
       "R0400 R0401 W01FD=34*", 0x0401, -1},
      {"PLA", 0x0400, {0x68}, 0, 0, 0, 0xFC, 0x24, {{0x01FD, 0x80}},
       "R0400 R0401 R01FC R01FD*", 0x0401, 0xA4},
      {"PLP ignores bits 4 and 5", 0x0400, {0x28}, 0, 0, 0, 0xFC, 0x24, {{0x01FD, 0xFF}},
       "R0400 R0401 R01FC R01FD*", 0x0401, 0xEF},
      {"branch not taken", 0x0400, {0xD0, 0x10}, 0, 0, 0, 0xFD, 0x26, {}, "R0400 R0401*",
       0x0402, -1},
      {"branch taken", 0x0400, {0xD0, 0x10}, 0, 0, 0, 0xFD, 0x24, {}, "R0400 R0401 R0402*",
       0x0412, -1},
      {"branch taken across a page", 0x04F0, {0xD0, 0x20}, 0, 0, 0, 0xFD, 0x24, {},
       "R04F0 R04F1 R04F2 R0412*", 0x0512, -1},
      {"branch taken backward across a page", 0x0400, {0xD0, 0xF0}, 0, 0, 0, 0xFD, 0x24, {},
       "R0400 R0401 R0402 R04F2*", 0x03F2, -1},
      {"BRK pushes B and bit 5", 0x0400, {0x00}, 0, 0, 0, 0xFD, 0x20, {},
       "R0400 R0401 W01FD=04 W01FC=02 W01FB=30 RFFFE RFFFF*", kIrqHandler, 0x24},
      {"JAM", 0x0400, {0x02}, 0, 0, 0, 0xFD, 0x24, {}, "R0400 R0401 RFFFF RFFFE RFFFE",
       0x0400, -1},
  };
  for (const SeqCase& c : cases) {
    memset(g_cyc_hw.ram, 0, sizeof g_cyc_hw.ram);
    u16 at = c.org;
    for (u8 b : c.code) g_cyc_hw.ram[at++ & 0x7FF] = b;
    for (const auto& [addr, v] : c.mem) g_cyc_hw.ram[addr & 0x7FF] = v;
    set_regs(c.org, c.a, c.x, c.y, c.s, c.p);
    g_cyc_cpu.jammed = 0;
    step();
    EXPECT_EQ(seq(), c.seq) << c.name;
    EXPECT_EQ(g_cyc_cpu.pc, c.pc_after) << c.name;
    if (c.p_after >= 0) {
      EXPECT_EQ(cyc_cpu_pack_p(0), c.p_after) << c.name;
    }
    // The bus and the trace read pc: it holds the opcode's address until the
    // instruction is done.
    for (size_t k = 0; k + 1 < g_acc.size(); k++)
      EXPECT_EQ(g_acc[k].pc, c.org) << c.name << ", cycle " << k + 1;
  }
}

TEST_F(CpuTest, StackOperationsMoveS) {
  struct Case {
    u8 op;
    u8 s_before, s_after;
  };
  const Case cases[] = {{0x48, 0xFD, 0xFC}, {0x08, 0xFD, 0xFC}, {0x68, 0xFC, 0xFD},
                        {0x28, 0xFC, 0xFD}, {0x20, 0xFD, 0xFB}, {0x60, 0xFB, 0xFD},
                        {0x40, 0xFA, 0xFD}, {0x00, 0xFD, 0xFA}, {0x48, 0x00, 0xFF}};
  for (const Case& c : cases) {
    poke(0x0400, {c.op, 0x00, 0x05});
    set_regs(0x0400, 0, 0, 0, c.s_before, 0x24);
    step();
    EXPECT_EQ(g_cyc_cpu.s, c.s_after) << std::hex << (int)c.op;
  }
}

TEST_F(CpuTest, PowerOnRunsTheResetSequence) {
  power_on();
  g_acc.clear();
  g_cyc_trace_file = trace_stream();
  g_cyc_trace_on = 1;
  const u64 c0 = g_cyc_hw.cycles;
  run_reset();
  g_cyc_trace_on = 0;
  g_cyc_trace_file = nullptr;
  EXPECT_EQ(g_cyc_hw.cycles - c0, 7u);
  EXPECT_EQ(seq(), "- R0000 R0100 R01FF R01FE RFFFC RFFFD*");
  EXPECT_EQ(g_cyc_cpu.s, 0xFD);
  EXPECT_EQ(g_cyc_cpu.i, 1);
  EXPECT_EQ(g_cyc_cpu.pc, 0x0400);
  EXPECT_EQ(g_cyc_cpu.reset_active, 0);
}

// ---- operations ------------------------------------------------------------

struct AluCase {
  const char* name;
  u8 op, operand;
  u8 a, x, s, p;        // before
  u8 a_after, x_after;  // after
  u8 p_after;           // packed with B = 0
};

TEST_F(CpuTest, ArithmeticAndUnofficialImmediates) {
  const AluCase cases[] = {
      {"ADC carry in", 0x69, 0x01, 0x10, 0, 0xFD, 0x25, 0x12, 0, 0x24},
      {"ADC signed overflow", 0x69, 0x50, 0x50, 0, 0xFD, 0x24, 0xA0, 0, 0xE4},
      {"ADC carry and overflow", 0x69, 0x90, 0xD0, 0, 0xFD, 0x24, 0x60, 0, 0x65},
      {"ADC zero with carry out", 0x69, 0x01, 0xFF, 0, 0xFD, 0x24, 0x00, 0, 0x27},
      {"ADC ignores D", 0x69, 0x01, 0x09, 0, 0xFD, 0x2C, 0x0A, 0, 0x2C},
      {"SBC ignores D", 0xE9, 0x01, 0x10, 0, 0xFD, 0x2D, 0x0F, 0, 0x2D},
      {"SBC borrow", 0xE9, 0x01, 0x00, 0, 0xFD, 0x25, 0xFF, 0, 0xA4},
      {"SBC signed overflow", 0xE9, 0xB0, 0x50, 0, 0xFD, 0x25, 0xA0, 0, 0xE4},
      {"SBC without carry takes one more", 0xE9, 0x01, 0x03, 0, 0xFD, 0x24, 0x01, 0, 0x25},
      {"SBC $EB", 0xEB, 0x01, 0x03, 0, 0xFD, 0x25, 0x02, 0, 0x25},
      {"CMP equal", 0xC9, 0x40, 0x40, 0, 0xFD, 0x24, 0x40, 0, 0x27},
      {"CMP less", 0xC9, 0x41, 0x40, 0, 0xFD, 0x25, 0x40, 0, 0xA4},
      {"CPX keeps V", 0xE0, 0x10, 0, 0x20, 0xFD, 0x64, 0, 0x20, 0x65},
      {"ANC copies N to C", 0x0B, 0x80, 0xFF, 0, 0xFD, 0x24, 0x80, 0, 0xA5},
      {"ALR", 0x4B, 0x03, 0xFF, 0, 0xFD, 0x24, 0x01, 0, 0x25},
      {"ARR C from bit 6, V from 6 xor 5", 0x6B, 0xFF, 0xC0, 0, 0xFD, 0x25, 0xE0, 0, 0xA5},
      {"ARR V set", 0x6B, 0xFF, 0x80, 0, 0xFD, 0x24, 0x40, 0, 0x65},
      {"ANE", 0x8B, 0x0F, 0xFF, 0x3C, 0xFD, 0x24, 0x0C, 0x3C, 0x24},
      {"LXA", 0xAB, 0x85, 0x00, 0x00, 0xFD, 0x24, 0x85, 0x85, 0xA4},
      {"SBX", 0xCB, 0x01, 0x0F, 0xF3, 0xFD, 0x24, 0x0F, 0x02, 0x25},
      {"SBX borrow", 0xCB, 0x05, 0x0F, 0xF3, 0xFD, 0x25, 0x0F, 0xFE, 0xA4},
  };
  for (const AluCase& c : cases) {
    poke(0x0400, {c.op, c.operand});
    set_regs(0x0400, c.a, c.x, 0, c.s, c.p);
    step();
    EXPECT_EQ(g_cyc_cpu.a, c.a_after) << c.name;
    EXPECT_EQ(g_cyc_cpu.x, c.x_after) << c.name;
    EXPECT_EQ(cyc_cpu_pack_p(0), c.p_after) << c.name;
  }
}

TEST_F(CpuTest, UnofficialMemoryOperations) {
  struct Case {
    const char* name;
    u8 op;
    u8 m, a, x, s, p;
    u8 m_after, a_after, x_after, s_after, p_after;
  };
  // Operand: zp $10 (LAS abs,Y $0210 with Y = 0).
  const Case cases[] = {
      {"SLO", 0x07, 0x81, 0x10, 0, 0xFD, 0x24, 0x02, 0x12, 0, 0xFD, 0x25},
      {"RLA", 0x27, 0x81, 0x03, 0, 0xFD, 0x25, 0x03, 0x03, 0, 0xFD, 0x25},
      {"SRE", 0x47, 0x03, 0x01, 0, 0xFD, 0x24, 0x01, 0x00, 0, 0xFD, 0x27},
      {"RRA adds the carry ROR produced", 0x67, 0x01, 0x10, 0, 0xFD, 0x24, 0x00, 0x11, 0, 0xFD, 0x24},
      {"DCP", 0xC7, 0x41, 0x40, 0, 0xFD, 0x24, 0x40, 0x40, 0, 0xFD, 0x27},
      {"ISC", 0xE7, 0x0F, 0x20, 0, 0xFD, 0x25, 0x10, 0x10, 0, 0xFD, 0x25},
      {"LAX", 0xA7, 0x8F, 0, 0, 0xFD, 0x24, 0x8F, 0x8F, 0x8F, 0xFD, 0xA4},
      {"SAX", 0x87, 0x00, 0xF0, 0x3C, 0xFD, 0x24, 0x30, 0xF0, 0x3C, 0xFD, 0x24},
      {"LAS", 0xBB, 0xF0, 0, 0, 0x3F, 0x24, 0xF0, 0x30, 0x30, 0x30, 0x24},
  };
  for (const Case& c : cases) {
    memset(g_cyc_hw.ram, 0, sizeof g_cyc_hw.ram);
    poke(0x0400, {c.op, 0x10, 0x02});
    const u16 ea = c.op == 0xBB ? 0x0210 : 0x0010;
    g_cyc_hw.ram[ea] = c.m;
    set_regs(0x0400, c.a, c.x, 0, c.s, c.p);
    step();
    EXPECT_EQ(g_cyc_hw.ram[ea], c.m_after) << c.name;
    EXPECT_EQ(g_cyc_cpu.a, c.a_after) << c.name;
    EXPECT_EQ(g_cyc_cpu.x, c.x_after) << c.name;
    EXPECT_EQ(g_cyc_cpu.s, c.s_after) << c.name;
    EXPECT_EQ(cyc_cpu_pack_p(0), c.p_after) << c.name;
  }
}

// SHA, SHX, SHY, TAS: the value is ANDed with the base high byte + 1; across
// a page the address high byte is ANDed too; a DMA stall before the dummy
// read makes the high-byte term $FF.
TEST_F(CpuTest, HighByteStores) {
  struct Case {
    const char* name;
    std::vector<u8> code;
    u8 a, x, y;
    bool dma;  // OAM DMA halts the CPU on the dummy read
    const char* write;
    u8 s_after;
  };
  const Case cases[] = {
      {"SHX on the page", {0x9E, 0x00, 0x12}, 0, 0xFF, 0x10, false, "W1210=13", 0xFD},
      {"SHX across a page", {0x9E, 0xF0, 0x12}, 0, 0x05, 0x20, false, "W0110=01", 0xFD},
      {"SHY on the page", {0x9C, 0x00, 0x12}, 0, 0x10, 0xFF, false, "W1210=13", 0xFD},
      {"SHY across a page", {0x9C, 0xF0, 0x12}, 0, 0x20, 0x05, false, "W0110=01", 0xFD},
      {"SHA abs,Y", {0x9F, 0x00, 0x12}, 0xFF, 0x00, 0x10, false, "W1210=11", 0xFD},
      {"SHA abs,Y across a page", {0x9F, 0xF0, 0x12}, 0xFF, 0x02, 0x20, false, "W0210=13", 0xFD},
      {"SHA (zp),Y", {0x93, 0x40}, 0xFF, 0x00, 0x10, false, "W1210=11", 0xFD},
      {"TAS", {0x9B, 0x00, 0x12}, 0xF3, 0x30, 0x10, false, "W1210=11", 0x30},
      {"SHX after a DMA stall", {0x9E, 0x00, 0x12}, 0, 0x5A, 0x10, true, "W1210=5A", 0xFD},
      {"SHA after a DMA stall", {0x9F, 0x00, 0x12}, 0xFF, 0x00, 0x10, true, "W1210=F5", 0xFD},
  };
  for (const Case& c : cases) {
    memset(g_cyc_hw.ram, 0, sizeof g_cyc_hw.ram);
    u16 at = 0x0400;
    for (u8 b : c.code) g_cyc_hw.ram[at++] = b;
    poke(0x0040, {0x00, 0x12});  // (zp),Y pointer
    set_regs(0x0400, c.a, c.x, c.y, 0xFD, 0x24);
    // Start OAM DMA at the end of the cycle before the dummy read.
    const size_t before_dummy = c.code.size() == 3 ? 3 : 4;
    g_on_cycle = [&](size_t k) {
      if (c.dma && k == before_dummy) cyc_apu_write_reg(0x4014, 0x03);
    };
    step();
    g_on_cycle = nullptr;
    ASSERT_FALSE(g_acc.empty());
    char tok[16];
    snprintf(tok, sizeof tok, "W%04X=%02X", g_acc.back().addr, g_acc.back().value);
    EXPECT_EQ(std::string(tok), c.write) << c.name << ": " << seq();
    EXPECT_TRUE(g_acc.back().last) << c.name;
    EXPECT_EQ(g_cyc_cpu.s, c.s_after) << c.name;
    if (c.dma) {
      EXPECT_GT(g_acc.size(), 500u) << c.name << ": the DMA did not stall";
    }
  }
}

// ---- interrupts ------------------------------------------------------------

void fill_nops() {
  for (u32 a = 0x0300; a < 0x0600; a++) g_cyc_hw.ram[a] = 0xEA;
}

TEST_F(CpuTest, IrqSequencePushesPWithoutB) {
  fill_nops();
  set_regs(0x0400, 0, 0, 0, 0xFD, 0x20);
  g_cyc_cart.irq_pending = 1;
  EXPECT_EQ(step(), 2u);  // the NOP polls the line in its last cycle
  EXPECT_EQ(g_cyc_cpu.irq_pending, 1);
  EXPECT_EQ(step(), 7u);
  EXPECT_EQ(seq(), "R0401 R0401 W01FD=04 W01FC=01 W01FB=20 RFFFE RFFFF*");
  EXPECT_EQ(g_cyc_cpu.pc, kIrqHandler);
  EXPECT_EQ(g_cyc_cpu.i, 1);
  EXPECT_EQ(g_cyc_cpu.irq_pending, 0);
}

TEST_F(CpuTest, NmiIgnoresIAndClearsTheEdge) {
  fill_nops();
  set_regs(0x0400, 0, 0, 0, 0xFD, 0x24);
  g_cyc_cpu.nmi_edge = 1;
  step();
  EXPECT_EQ(g_cyc_cpu.nmi_pending, 1);
  EXPECT_EQ(step(), 7u);
  EXPECT_EQ(seq(), "R0401 R0401 W01FD=04 W01FC=01 W01FB=24 RFFFA RFFFB*");
  EXPECT_EQ(g_cyc_cpu.pc, kNmiHandler);
  EXPECT_EQ(g_cyc_cpu.nmi_edge, 0);
  EXPECT_EQ(g_cyc_cpu.nmi_pending, 0);
}

// The poll comes before an instruction's own effect: CLI and PLP let an IRQ
// in one instruction late, SEI lets one in that arrived during it, RTI polls
// with the pulled I.
TEST_F(CpuTest, IrqLatencyAroundFlagChanges) {
  struct Case {
    const char* name;
    std::vector<u8> code;
    u8 p;
    size_t raise;  // cycle of the first step at whose end the line rises; 0: high before
    int instructions;
    u16 pushed_pc;
  };
  const Case cases[] = {
      {"CLI: after the next instruction", {0x58, 0xEA, 0xEA}, 0x24, 0, 2, 0x0402},
      {"PLP clearing I: after the next instruction", {0x28, 0xEA, 0xEA}, 0x24, 0, 2, 0x0402},
      {"SEI: an IRQ arriving during it is taken right after", {0x78, 0xEA}, 0x20, 1, 1, 0x0401},
      {"SEI: one arriving after its poll is not", {0x78, 0xEA}, 0x20, 2, -1, 0},
      {"RTI polls with the pulled I", {0x40}, 0x24, 0, 1, 0x0500},
      {"the last cycle's poll sees the line of the cycle before", {0xEA, 0xEA}, 0x20, 1, 1,
       0x0401},
      {"a rise in the last cycle waits one instruction", {0xEA, 0xEA}, 0x20, 2, 2, 0x0402},
  };
  for (const Case& c : cases) {
    SetUp();
    fill_nops();
    u16 at = 0x0400;
    for (u8 b : c.code) g_cyc_hw.ram[at++] = b;
    poke(0x01FE, {0x00});                     // P for PLP
    poke(0x01FB, {0x20, 0x00, 0x05});         // P, return $0500 for RTI
    set_regs(0x0400, 0, 0, 0, c.code[0] == 0x40 ? 0xFA : 0xFD, c.p);
    if (c.raise == 0)
      g_cyc_cart.irq_pending = 1;
    else
      irq_at(c.raise);
    // Only the first step's cycles count for the trigger.
    bool first = true;
    auto trigger = g_on_cycle;
    g_on_cycle = [&](size_t k) {
      if (first && trigger) trigger(k);
    };
    int n = -1;
    for (int k = 0; k <= 3 && n < 0; k++) {
      g_acc.clear();
      g_cyc_trace_file = trace_stream();
      g_cyc_trace_on = 1;
      cyc_cpu_execute();
      g_cyc_trace_on = 0;
      g_cyc_trace_file = nullptr;
      first = false;
      if (g_cyc_cpu.pc == kIrqHandler) n = k;
    }
    g_on_cycle = nullptr;
    EXPECT_EQ(n, c.instructions) << c.name;
    if (n >= 0) {
      const u8 sp = g_cyc_cpu.s;
      const u16 pushed = (u16)(g_cyc_hw.ram[0x100 + (u8)(sp + 3)] << 8 | g_cyc_hw.ram[0x100 + (u8)(sp + 2)]);
      EXPECT_EQ(pushed, c.pushed_pc) << c.name;
      if (c.code[0] == 0x78) {
        EXPECT_EQ(g_cyc_hw.ram[0x100 + (u8)(sp + 1)] & 0x04, 0x04) << c.name << ": I pushed";
      }
    }
  }
}

// A taken branch on its page does not poll in its last cycle; one across a
// page polls again in its fourth without dropping an IRQ already pending.
TEST_F(CpuTest, BranchPolling) {
  struct Case {
    const char* name;
    u16 org;
    u8 offset;
    size_t raise, drop;  // end of these branch cycles (0: never)
    int instructions;    // instructions before the IRQ, the branch included
  };
  const Case cases[] = {
      {"not taken, rise in the fetch", 0x0400, 0x10, 1, 0, 1},
      {"taken on the page, rise in the fetch", 0x0400, 0x10, 1, 0, 1},
      {"taken on the page, rise in cycle 2: one more instruction", 0x0400, 0x10, 2, 0, 2},
      {"taken across a page, rise in cycle 2", 0x04F0, 0x20, 2, 0, 1},
      {"taken across a page, rise in cycle 3", 0x04F0, 0x20, 3, 0, 1},
      {"taken across a page keeps a pending IRQ", 0x04F0, 0x20, 1, 3, 1},
      {"taken across a page, rise in cycle 4: one more instruction", 0x04F0, 0x20, 4, 0, 2},
  };
  for (const Case& c : cases) {
    SetUp();
    fill_nops();
    const bool taken = strstr(c.name, "not taken") == nullptr;
    poke(c.org, {0xD0, c.offset});
    set_regs(c.org, 0, 0, 0, 0xFD, taken ? 0x20 : 0x22);
    bool first = true;
    g_on_cycle = [&](size_t k) {
      if (!first) return;
      if (k == c.raise) g_cyc_cart.irq_pending = 1;
      if (k == c.drop) g_cyc_cart.irq_pending = 0;
    };
    int n = -1;
    for (int k = 0; k <= 3 && n < 0; k++) {
      g_acc.clear();
      g_cyc_trace_file = trace_stream();
      g_cyc_trace_on = 1;
      cyc_cpu_execute();
      g_cyc_trace_on = 0;
      g_cyc_trace_file = nullptr;
      first = false;
      if (g_cyc_cpu.pc == kIrqHandler) n = k;
    }
    g_on_cycle = nullptr;
    EXPECT_EQ(n, c.instructions) << c.name;
  }
}

// An NMI edge seen by the third push's poll hijacks a BRK or an IRQ: the
// sequence goes to $FFFA, BRK keeping B = 1 on the stack. Later, the handler
// at the old vector runs one instruction first.
TEST_F(CpuTest, NmiHijack) {
  struct Case {
    const char* name;
    bool brk;
    size_t edge;  // end of this cycle of the sequence (the fetch is 1)
    u16 vector_target;
    u8 pushed_p;
  };
  const Case cases[] = {
      {"BRK, edge in the fetch", true, 1, kNmiHandler, 0x30},
      {"BRK, edge in the second push", true, 4, kNmiHandler, 0x30},
      {"BRK, edge in the third push", true, 5, kIrqHandler, 0x30},
      {"IRQ, edge in the second push", false, 4, kNmiHandler, 0x20},
      {"IRQ, edge in the third push", false, 5, kIrqHandler, 0x20},
  };
  for (const Case& c : cases) {
    SetUp();
    fill_nops();
    for (u32 a = 0x0600; a < 0x0800; a++) g_cyc_hw.ram[a] = 0xEA;
    set_regs(0x0400, 0, 0, 0, 0xFD, 0x20);
    if (c.brk) {
      poke(0x0400, {0x00});
    } else {
      g_cyc_cart.irq_pending = 1;
      poke(0x03FF, {0xEA});
      g_cyc_cpu.pc = 0x03FF;
      step();  // the NOP polls the IRQ
      g_cyc_cart.irq_pending = 0;
      ASSERT_EQ(g_cyc_cpu.irq_pending, 1);
    }
    g_on_cycle = [&](size_t k) {
      if (k == c.edge) g_cyc_cpu.nmi_edge = 1;
    };
    EXPECT_EQ(step(), 7u) << c.name;
    g_on_cycle = nullptr;
    EXPECT_EQ(g_cyc_cpu.pc, c.vector_target) << c.name;
    EXPECT_EQ(g_cyc_hw.ram[0x1FB], c.pushed_p) << c.name;
    if (c.vector_target == kIrqHandler) {
      // The edge is still there: the NMI follows the handler's first instruction.
      step();
      EXPECT_EQ(g_cyc_cpu.pc, kIrqHandler + 1) << c.name;
      step();
      EXPECT_EQ(g_cyc_cpu.pc, kNmiHandler) << c.name;
    }
  }
}

// The poll follows the DMA stall cycles of its cycle: an IRQ that rises
// while OAM DMA halts an instruction's last read is seen by that read.
TEST_F(CpuTest, PollSeesTheLineAfterDmaStalls) {
  fill_nops();
  set_regs(0x0400, 0, 0, 0, 0xFD, 0x20);
  g_on_cycle = [](size_t k) {
    if (k == 1) cyc_apu_write_reg(0x4014, 0x03);  // halts the NOP's second cycle
    if (k == 100) g_cyc_cart.irq_pending = 1;     // inside the stall
  };
  EXPECT_GT(step(), 500u);
  g_on_cycle = nullptr;
  EXPECT_EQ(g_cyc_cpu.pc, 0x0401);
  EXPECT_EQ(g_cyc_cpu.irq_pending, 1);
  step();
  EXPECT_EQ(g_cyc_cpu.pc, kIrqHandler);
}

// A traced instruction: its INSN line comes before the fetch cycle's line.
TEST_F(CpuTest, TraceLineBeforeTheFetch) {
  poke(0x0400, {0x8D, 0x00, 0x20});  // STA $2000
  set_regs(0x0400, 0, 0, 0, 0xFD, 0x24);
  char* text = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&text, &size);
  ASSERT_NE(f, nullptr);
  const u32 count = g_cyc_trace_count;
  g_cyc_trace_file = f;
  g_cyc_trace_on = 1;
  cyc_cpu_execute();
  g_cyc_trace_on = 0;
  g_cyc_trace_file = nullptr;
  fclose(f);
  const std::string out(text, size);
  free(text);
  char insn[80];
  snprintf(insn, sizeof insn, "%u INSN PC=0400 A=00 X=00 Y=00 S=FD P=04\n%u R 0400 8D", count, count);
  EXPECT_EQ(out.rfind(insn, 0), 0u) << out;
  EXPECT_NE(out.find(" W 2000 00 db=00 done\n"), std::string::npos) << out;
  EXPECT_EQ(g_cyc_trace_count, count + 4);
}

TEST_F(CpuTest, JamStopsWithPcOnTheOpcode) {
  for (u8 op : {0x02, 0x12, 0x22, 0x32, 0x42, 0x52, 0x62, 0x72, 0x92, 0xB2, 0xD2, 0xF2}) {
    poke(0x0400, {op});
    set_regs(0x0400, 0, 0, 0, 0xFD, 0x24);
    g_cyc_cpu.jammed = 0;
    step();
    EXPECT_EQ(g_cyc_cpu.jammed, 1) << std::hex << (int)op;
    EXPECT_EQ(g_cyc_cpu.pc, 0x0400) << std::hex << (int)op;
  }
}

TEST(CpuPack, PackAndUnpackP) {
  memset(&g_cyc_cpu, 0, sizeof g_cyc_cpu);
  cyc_cpu_unpack_p(0xFF);
  EXPECT_EQ(cyc_cpu_pack_p(0), 0xEF);
  EXPECT_EQ(cyc_cpu_pack_p(1), 0xFF);
  cyc_cpu_unpack_p(0x30);
  EXPECT_EQ(cyc_cpu_pack_p(0), 0x20);
  cyc_cpu_unpack_p(0x81);
  EXPECT_EQ(g_cyc_cpu.n, 1);
  EXPECT_EQ(g_cyc_cpu.c, 1);
  EXPECT_EQ(g_cyc_cpu.v, 0);
}

}  // namespace

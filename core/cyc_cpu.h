// 6502 interpreter (2A03 core, no decimal arithmetic), one bus cycle at a time.
//
// Every cycle of an instruction, dummy reads and writes included, goes through
// the bus, so the PPU, APU and board advance between the cycles and DMA can
// stall any read. `pc` holds the opcode's address for the whole instruction:
// the bus and the trace read it.
#pragma once

#include <cstddef>

#include "core/cyc_bus.h"
#include "core/cyc_types.h"

// The CPU state; stored raw as the save-state section "CPU ". Flags are
// separate 0/1 bytes; P exists only when pushed, pulled or traced.
struct CycCpu {
  u16 pc;
  u8 a;
  u8 x;
  u8 y;
  u8 s;  // stack at $0100 + s
  u8 c;
  u8 z;
  u8 i;
  u8 d;  // kept, pushed and pulled; no effect on arithmetic
  u8 v;
  u8 n;
  u8 nmi_line;       // NMI output level at the last sample (written by the bus)
  u8 nmi_edge;       // a rising edge was seen and not yet serviced
  u8 nmi_pending;    // NMI taken at the next opcode fetch
  u8 irq_pending;    // IRQ taken at the next opcode fetch
  u8 reset_active;   // the next interrupt sequence is a reset
  u8 jammed;         // a JAM opcode stopped the CPU (cleared only by power-on)
  u8 reset_request;  // the frame runner starts its next frame with the reset
  u8 reserved;       // always 0
};
static_assert(sizeof(CycCpu) == 20, "CycCpu is 20 bytes");
static_assert(offsetof(CycCpu, pc) == 0);
static_assert(offsetof(CycCpu, a) == 2);
static_assert(offsetof(CycCpu, x) == 3);
static_assert(offsetof(CycCpu, y) == 4);
static_assert(offsetof(CycCpu, s) == 5);
static_assert(offsetof(CycCpu, c) == 6);
static_assert(offsetof(CycCpu, z) == 7);
static_assert(offsetof(CycCpu, i) == 8);
static_assert(offsetof(CycCpu, d) == 9);
static_assert(offsetof(CycCpu, v) == 10);
static_assert(offsetof(CycCpu, n) == 11);
static_assert(offsetof(CycCpu, nmi_line) == 12);
static_assert(offsetof(CycCpu, nmi_edge) == 13);
static_assert(offsetof(CycCpu, nmi_pending) == 14);
static_assert(offsetof(CycCpu, irq_pending) == 15);
static_assert(offsetof(CycCpu, reset_active) == 16);
static_assert(offsetof(CycCpu, jammed) == 17);
static_assert(offsetof(CycCpu, reset_request) == 18);
static_assert(offsetof(CycCpu, reserved) == 19);

extern CycCpu g_cyc_cpu;

// Cycle flags, the last argument of cyc_cpu_read / cyc_cpu_write.
enum : u32 {
  CYC_CYCLE_POLL = 1,       // poll the interrupt inputs; the IRQ decision is made afresh
  CYC_CYCLE_POLL_KEEP = 2,  // poll, but an IRQ already pending stays pending
  CYC_CYCLE_LAST = 4,       // last cycle of the instruction (seen by the bus trace)
};

// Runs one instruction, or the interrupt sequence when one is pending.
void cyc_cpu_execute();

// Runs instructions as cyc_cpu_execute does, at least one, while the run
// goes on (g_cyc_run_stop clear), the CPU is not jammed and `pc` lies in a
// PRG ROM slot (neither open nor RAM). The caller has checked that neither
// views nor ROM counters apply. Returns the cycles spent.
u64 cyc_cpu_run_rom();

// The opcode fetch cycle at `pc` (trace step first when tracing). Stores the
// byte read; true when a reset, IRQ or NMI is pending. Does not poll.
bool cyc_cpu_fetch_opcode(u16 pc, u8* opcode);

// The interrupt poll of a cycle, after cyc_bus_cycle_begin (so after any DMA
// stall) and before the access.
__attribute__((always_inline)) inline void cyc_cpu_poll(u32 flags) {
  CycCpu& c = g_cyc_cpu;
  if (c.nmi_edge) c.nmi_pending = 1;
  if (flags & CYC_CYCLE_POLL)
    c.irq_pending = g_cyc_hw.irq_line && !c.i;
  else if (!c.irq_pending)
    c.irq_pending = g_cyc_hw.irq_line && !c.i;
}

// One read cycle at `addr` with the poll the flags ask for.
__attribute__((always_inline)) inline u8 cyc_cpu_read(u16 addr, u32 flags) {
  cyc_bus_cycle_begin(addr, CYC_ACCESS_READ);
  if (flags & (CYC_CYCLE_POLL | CYC_CYCLE_POLL_KEEP)) cyc_cpu_poll(flags);
  u8 v = cyc_bus_read(addr);
  cyc_bus_cycle_end((u8)((flags >> 2) & 1));
  return v;
}

// One write cycle; only CYC_CYCLE_POLL polls (a full poll).
__attribute__((always_inline)) inline void cyc_cpu_write(u16 addr, u8 value, u32 flags) {
  cyc_bus_cycle_begin(addr, CYC_ACCESS_WRITE);
  if (flags & CYC_CYCLE_POLL) cyc_cpu_poll(CYC_CYCLE_POLL);
  cyc_bus_write(addr, value);
  cyc_bus_cycle_end((u8)((flags >> 2) & 1));
}

// The seven-cycle interrupt sequence less its first cycle (the discarded
// opcode fetch): BRK (is_brk), IRQ, NMI or reset, by the pending flags.
void cyc_cpu_interrupt(bool is_brk);

// The JAM sequence after the fetch; the CPU stays jammed until power-on.
void cyc_cpu_jam();

// P byte: N V 1 B D I Z C, with B = b.
inline u8 cyc_cpu_pack_p(u8 b) {
  const CycCpu& c = g_cyc_cpu;
  return (u8)(c.n << 7 | c.v << 6 | 0x20 | (b & 1) << 4 | c.d << 3 | c.i << 2 | c.z << 1 | c.c);
}

// Loads C, Z, I, D, V, N from P; bits 4 and 5 are ignored.
inline void cyc_cpu_unpack_p(u8 p) {
  CycCpu& c = g_cyc_cpu;
  c.c = p & 1;
  c.z = (p >> 1) & 1;
  c.i = (p >> 2) & 1;
  c.d = (p >> 3) & 1;
  c.v = (p >> 6) & 1;
  c.n = p >> 7;
}

// Operation routines.

inline void cyc_cpu_set_nz(u8 v) {
  g_cyc_cpu.z = v == 0;
  g_cyc_cpu.n = v >> 7;
}

// A = A + m + C; D is ignored.
inline void cyc_cpu_adc(u8 m) {
  CycCpu& c = g_cyc_cpu;
  unsigned r = (unsigned)c.a + m + c.c;
  c.v = ((~(c.a ^ m) & (c.a ^ r)) >> 7) & 1;
  c.c = r > 0xFF;
  c.a = (u8)r;
  cyc_cpu_set_nz(c.a);
}

// A = A - m - (1 - C); D is ignored.
inline void cyc_cpu_sbc(u8 m) {
  CycCpu& c = g_cyc_cpu;
  int r = (int)c.a - m - (1 - c.c);
  c.v = (((c.a ^ m) & (c.a ^ (unsigned)r)) >> 7) & 1;
  c.c = r >= 0;
  c.a = (u8)r;
  cyc_cpu_set_nz(c.a);
}

// CMP, CPX, CPY.
inline void cyc_cpu_compare(u8 reg, u8 m) {
  g_cyc_cpu.c = reg >= m;
  cyc_cpu_set_nz((u8)(reg - m));
}

inline void cyc_cpu_bit(u8 m) {
  g_cyc_cpu.z = (g_cyc_cpu.a & m) == 0;
  g_cyc_cpu.v = (m >> 6) & 1;
  g_cyc_cpu.n = m >> 7;
}

inline u8 cyc_cpu_lsr(u8 m) {
  g_cyc_cpu.c = m & 1;
  u8 r = m >> 1;
  cyc_cpu_set_nz(r);
  return r;
}

inline u8 cyc_cpu_rol(u8 m) {
  u8 r = (u8)(m << 1 | g_cyc_cpu.c);
  g_cyc_cpu.c = m >> 7;
  cyc_cpu_set_nz(r);
  return r;
}

inline u8 cyc_cpu_ror(u8 m) {
  u8 r = (u8)(m >> 1 | g_cyc_cpu.c << 7);
  g_cyc_cpu.c = m & 1;
  cyc_cpu_set_nz(r);
  return r;
}

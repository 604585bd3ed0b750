// 6502 interpreter: the opcode switch and the cycle patterns.
//
// Sections:
//   1. cycle helpers (read, write, last cycle)
//   2. operations (read, read-modify-write, the unofficial ones)
//   3. addressing steps (all cycles up to the final access)
//   4. access classes (read, write, read-modify-write, SHA/SHX/SHY/TAS)
//   5. fetch, interrupt sequence, JAM
//   6. one instruction: the switch over the opcode
//   7. runs of instructions, one instance a mode
//
// `pc` stays at the opcode's address until the instruction's last cycle is
// done; the instruction stores the new PC at its end.
#include "core/cyc_cpu.h"

#include <cstring>

#include "core/cart/cyc_cart.h"
#include "core/cyc_bus.h"
#include "core/cyc_bus_batch.h"
#include "core/cyc_event.h"
#include "core/cyc_ppu.h"
#include "core/cyc_run.h"
#include "core/fds/cyc_fds.h"

CycCpu g_cyc_cpu;

// The helpers below are forced inline: the opcode switch is too large for
// the compiler's own inlining limits, and each one is a few instructions.
#define CYC_CPU_INLINE inline __attribute__((always_inline))

namespace {

// ---- 1. cycle helpers --------------------------------------------------

constexpr u32 LAST = CYC_CYCLE_POLL | CYC_CYCLE_LAST;  // the usual last cycle

// F: the bus's cycles for the whole instruction: GEN the general ones,
// FAST the deferred mode's without the trace, COUNTED those with the plain
// cycles only counted (cyc_bus_batch.h).
constexpr int GEN = 0, FAST = 1, COUNTED = 2;

template <int F, u32 FLAGS>
CYC_CPU_INLINE u8 cpu_rd(u16 a) {
  if constexpr (F == COUNTED) {
    u8 v;
    if (cyc_bus_batch_read(a, CYC_ACCESS_READ, &v)) {
      if constexpr ((FLAGS & (CYC_CYCLE_POLL | CYC_CYCLE_POLL_KEEP)) != 0) cyc_cpu_poll(FLAGS);
      return v;
    }
  }
  return cyc_bus_cpu_read<F != GEN, FLAGS>(a);
}
template <int F, u32 FLAGS>
CYC_CPU_INLINE void cpu_wr(u16 a, u8 v) {
  if constexpr (F == COUNTED) {
    if (cyc_bus_batch_write(a, v)) {
      if constexpr ((FLAGS & CYC_CYCLE_POLL) != 0) cyc_cpu_poll(CYC_CYCLE_POLL);
      return;
    }
  }
  cyc_bus_cpu_write<F != GEN, FLAGS>(a, v);
}
template <int F>
CYC_CPU_INLINE u8 cpu_fetch(u16 a) {
  if constexpr (F == COUNTED) {
    u8 v;
    if (cyc_bus_batch_read(a, CYC_ACCESS_FETCH, &v)) return v;
  }
  return cyc_bus_cpu_fetch<F != GEN>(a);
}
template <int F>
CYC_CPU_INLINE u8 rd(u16 a) { return cpu_rd<F, 0>(a); }
template <int F>
CYC_CPU_INLINE u8 rd_last(u16 a) { return cpu_rd<F, LAST>(a); }
template <int F>
CYC_CPU_INLINE void wr(u16 a, u8 v) { cpu_wr<F, 0>(a, v); }
template <int F>
CYC_CPU_INLINE void wr_last(u16 a, u8 v) { cpu_wr<F, LAST>(a, v); }
CYC_CPU_INLINE u16 stack(u8 s) { return (u16)(0x100 | s); }

// ---- 2. operations -----------------------------------------------------

CycCpu& C = g_cyc_cpu;

CYC_CPU_INLINE void nz(u8 v) { cyc_cpu_set_nz(v); }

CYC_CPU_INLINE void op_ora(u8 m) { C.a |= m; nz(C.a); }
CYC_CPU_INLINE void op_and(u8 m) { C.a &= m; nz(C.a); }
CYC_CPU_INLINE void op_eor(u8 m) { C.a ^= m; nz(C.a); }
CYC_CPU_INLINE void op_adc(u8 m) { cyc_cpu_adc(m); }
CYC_CPU_INLINE void op_sbc(u8 m) { cyc_cpu_sbc(m); }
CYC_CPU_INLINE void op_cmp(u8 m) { cyc_cpu_compare(C.a, m); }
CYC_CPU_INLINE void op_cpx(u8 m) { cyc_cpu_compare(C.x, m); }
CYC_CPU_INLINE void op_cpy(u8 m) { cyc_cpu_compare(C.y, m); }
CYC_CPU_INLINE void op_bit(u8 m) { cyc_cpu_bit(m); }
CYC_CPU_INLINE void op_lda(u8 m) { C.a = m; nz(m); }
CYC_CPU_INLINE void op_ldx(u8 m) { C.x = m; nz(m); }
CYC_CPU_INLINE void op_ldy(u8 m) { C.y = m; nz(m); }
CYC_CPU_INLINE void op_lax(u8 m) { C.a = C.x = m; nz(m); }
CYC_CPU_INLINE void op_nop(u8) {}
CYC_CPU_INLINE void op_anc(u8 m) { C.a &= m; nz(C.a); C.c = C.n; }
CYC_CPU_INLINE void op_alr(u8 m) {
  u8 t = C.a & m;
  C.c = t & 1;
  C.a = t >> 1;
  nz(C.a);
}
CYC_CPU_INLINE void op_arr(u8 m) {
  u8 t = C.a & m;
  C.a = (u8)(t >> 1 | C.c << 7);
  nz(C.a);
  C.c = (C.a >> 6) & 1;
  C.v = ((C.a >> 6) ^ (C.a >> 5)) & 1;
}
CYC_CPU_INLINE void op_ane(u8 m) { C.a = C.x & m; nz(C.a); }
CYC_CPU_INLINE void op_lxa(u8 m) { C.a = C.x = m; nz(m); }
CYC_CPU_INLINE void op_sbx(u8 m) {
  int t = (C.a & C.x) - m;
  C.c = t >= 0;
  C.x = (u8)t;
  nz(C.x);
}
CYC_CPU_INLINE void op_las(u8 m) {
  u8 t = m & C.s;
  C.a = C.x = C.s = t;
  nz(t);
}

CYC_CPU_INLINE u8 op_asl(u8 m) {
  C.c = m >> 7;
  u8 r = (u8)(m << 1);
  nz(r);
  return r;
}
CYC_CPU_INLINE u8 op_lsr(u8 m) { return cyc_cpu_lsr(m); }
CYC_CPU_INLINE u8 op_rol(u8 m) { return cyc_cpu_rol(m); }
CYC_CPU_INLINE u8 op_ror(u8 m) { return cyc_cpu_ror(m); }
CYC_CPU_INLINE u8 op_inc(u8 m) { u8 r = (u8)(m + 1); nz(r); return r; }
CYC_CPU_INLINE u8 op_dec(u8 m) { u8 r = (u8)(m - 1); nz(r); return r; }
CYC_CPU_INLINE u8 op_slo(u8 m) { u8 r = op_asl(m); op_ora(r); return r; }
CYC_CPU_INLINE u8 op_rla(u8 m) { u8 r = op_rol(m); op_and(r); return r; }
CYC_CPU_INLINE u8 op_sre(u8 m) { u8 r = op_lsr(m); op_eor(r); return r; }
CYC_CPU_INLINE u8 op_rra(u8 m) { u8 r = op_ror(m); op_adc(r); return r; }
CYC_CPU_INLINE u8 op_dcp(u8 m) { u8 r = op_dec(m); op_cmp(r); return r; }
CYC_CPU_INLINE u8 op_isc(u8 m) { u8 r = op_inc(m); op_sbc(r); return r; }

// ---- 3. addressing steps -----------------------------------------------
// Each performs the cycles before the final access and returns its address.

template <int F>
CYC_CPU_INLINE u16 ea_zp(u16 pc) { return rd<F>((u16)(pc + 1)); }

// zp,X / zp,Y: the dummy read at the unindexed address, wrap in page zero.
template <int F>
CYC_CPU_INLINE u16 ea_zpi(u16 pc, u8 i) {
  u8 b = rd<F>((u16)(pc + 1));
  rd<F>(b);
  return (u8)(b + i);
}

template <int F>
CYC_CPU_INLINE u16 ea_abs(u16 pc) {
  u8 lo = rd<F>((u16)(pc + 1));
  u8 hi = rd<F>((u16)(pc + 2));
  return (u16)(hi << 8 | lo);
}

// Indexed from base lo/hi: the dummy read at the uncorrected address happens
// only on a page cross for reads, always for writes and RMW.
template <int F, bool ALWAYS>
CYC_CPU_INLINE u16 ea_index(u8 lo, u8 hi, u8 i) {
  unsigned sum = (unsigned)lo + i;
  if (ALWAYS || sum > 0xFF) rd<F>((u16)(hi << 8 | (sum & 0xFF)));
  return (u16)((hi << 8) + sum);
}

template <int F, bool ALWAYS>
CYC_CPU_INLINE u16 ea_absi(u16 pc, u8 i) {
  u8 lo = rd<F>((u16)(pc + 1));
  u8 hi = rd<F>((u16)(pc + 2));
  return ea_index<F, ALWAYS>(lo, hi, i);
}

template <int F>
CYC_CPU_INLINE u16 ea_izx(u16 pc) {
  u8 b = rd<F>((u16)(pc + 1));
  rd<F>(b);
  u8 p = (u8)(b + C.x);
  u8 lo = rd<F>(p);
  u8 hi = rd<F>((u8)(p + 1));
  return (u16)(hi << 8 | lo);
}

template <int F, bool ALWAYS>
CYC_CPU_INLINE u16 ea_izy(u16 pc) {
  u8 b = rd<F>((u16)(pc + 1));
  u8 lo = rd<F>(b);
  u8 hi = rd<F>((u8)(b + 1));
  return ea_index<F, ALWAYS>(lo, hi, C.y);
}

// ---- 4. access classes -------------------------------------------------

template <int F, void (*OP)(u8)>
CYC_CPU_INLINE void rd_op(u16 ea) {
  OP(rd_last<F>(ea));
}

// Read, write the old value back, write the result.
template <int F, u8 (*OP)(u8)>
CYC_CPU_INLINE void rmw(u16 ea) {
  u8 m = rd<F>(ea);
  wr<F>(ea, m);
  wr_last<F>(ea, OP(m));
}

// SHA, SHX, SHY, TAS from base lo/hi and index i: stores v AND H, H being
// the base high byte + 1, or $FF when DMA stalled the dummy read. A page
// cross puts (high byte AND mask) on the address bus.
template <int F>
CYC_CPU_INLINE void sh_store(u8 lo, u8 hi, u8 i, u8 v, u8 mask) {
  unsigned sum = (unsigned)lo + i;
  rd<F>((u16)(hi << 8 | (sum & 0xFF)));
  u8 h = g_cyc_stall_cycles ? 0xFF : (u8)(hi + 1);
  u16 addr = (u16)((hi << 8) + sum);
  if (sum > 0xFF) addr = (u16)((addr & 0xFF) | ((addr >> 8) & mask) << 8);
  wr_last<F>(addr, v & h);
}

template <int F>
CYC_CPU_INLINE void sh_abs(u16 pc, u8 i, u8 v, u8 mask) {
  u8 lo = rd<F>((u16)(pc + 1));
  u8 hi = rd<F>((u16)(pc + 2));
  sh_store<F>(lo, hi, i, v, mask);
}

template <int F>
CYC_CPU_INLINE void branch(u16 pc, bool taken) {
  const u16 at = (u16)(pc + 1);
  const u8 off = taken ? cpu_rd<F, CYC_CYCLE_POLL>(at) : cpu_rd<F, LAST>(at);
  u16 next = (u16)(pc + 2);
  if (!taken) {
    C.pc = next;
    return;
  }
  u16 target = (u16)(next + (i8)off);
  if ((target ^ next) & 0xFF00) {
    rd<F>(next);
    cpu_rd<F, CYC_CYCLE_POLL_KEEP | CYC_CYCLE_LAST>((u16)((next & 0xFF00) | (target & 0xFF)));
  } else {
    cpu_rd<F, CYC_CYCLE_LAST>(next);
  }
  C.pc = target;
}

// ---- 5. fetch, interrupt sequence, JAM ---------------------------------

// The fast cycles hold only in deferred mode, which the trace never runs in,
// on NTSC and PAL, and for the disk system only on NTSC with its drive
// deferred (the disk-ID check's pages hooked while they run): the rest of
// the disk system defers through the general cycles.
// Anything may have changed since they last ran: their first cycle samples
// the interrupt inputs afresh. Outside them the bus is never settled (a settled access
// gives back a phase owed ahead).
CYC_CPU_INLINE bool fast_cycles() {
  cyc_bus_unsettle();
  return g_cyc_ppu_lazy && !g_cyc_trace_on && (!g_cyc_cart.is_fds || cyc_fds_fast_begin());
}
CYC_CPU_INLINE void fast_cycles_done() { cyc_bus_unsettle(); cyc_fds_fast_end(); }

// A reset, IRQ or NMI is pending: the next sequence is an interrupt's. The
// three flags lie side by side, so one load of four bytes (the fourth,
// jammed, masked off) tests them at every opcode fetch.
static_assert(offsetof(CycCpu, irq_pending) == offsetof(CycCpu, nmi_pending) + 1 &&
              offsetof(CycCpu, reset_active) == offsetof(CycCpu, nmi_pending) + 2 &&
              offsetof(CycCpu, nmi_pending) + 4 <= sizeof(CycCpu));
CYC_CPU_INLINE bool interrupt_pending() {
  u32 w;
  memcpy(&w, reinterpret_cast<const u8*>(&C) + offsetof(CycCpu, nmi_pending), 4);
  return (w & (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 0x00FFFFFFu : 0xFFFFFF00u)) != 0;
}

template <int F>
CYC_CPU_INLINE bool fetch_opcode(u16 pc, u8* opcode) {
  if (!F && g_cyc_trace_on) cyc_trace_instruction();
  *opcode = cpu_fetch<F>(pc);
  return interrupt_pending();
}

template <int F>
void interrupt(bool is_brk) {
  u16 pc = C.pc;
  rd<F>(is_brk ? (u16)(pc + 1) : pc);
  u16 ret = is_brk ? (u16)(pc + 2) : pc;
  u8 s = C.s;
  if (C.reset_active) {
    rd<F>(stack(s));
    rd<F>(stack((u8)(s - 1)));
    cpu_rd<F, CYC_CYCLE_POLL>(stack((u8)(s - 2)));
  } else {
    wr<F>(stack(s), (u8)(ret >> 8));
    wr<F>(stack((u8)(s - 1)), (u8)ret);
    cpu_wr<F, CYC_CYCLE_POLL>(stack((u8)(s - 2)), cyc_cpu_pack_p(is_brk));
  }
  C.s = (u8)(s - 3);
  // The vector is chosen only now: an NMI edge seen by the third cycle's
  // poll hijacks a BRK, an IRQ or even a reset.
  u16 vec;
  if (C.nmi_pending) {
    vec = 0xFFFA;
    C.nmi_edge = 0;
  } else if (C.reset_active) {
    vec = 0xFFFC;
  } else {
    vec = 0xFFFE;
  }
  u8 lo = rd<F>(vec);
  u8 hi = cpu_rd<F, CYC_CYCLE_LAST>((u16)(vec + 1));
  C.nmi_pending = 0;
  C.irq_pending = 0;
  C.reset_active = 0;
  C.pc = (u16)(hi << 8 | lo);
  C.i = 1;
}

template <int F>
void jam() {
  rd<F>((u16)(C.pc + 1));
  rd<F>(0xFFFF);
  rd<F>(0xFFFE);
  rd<F>(0xFFFE);
  C.jammed = 1;
}

// ---- 6. one instruction ------------------------------------------------

// The eight modes of the ORA/AND/EOR/ADC/LDA/CMP/SBC column group.
#define CYC_GROUP_READ(b, OP)                                                  \
  case (b) + 0x01: rd_op<F, OP>(ea_izx<F>(pc)); C.pc = (u16)(pc + 2); return;         \
  case (b) + 0x05: rd_op<F, OP>(ea_zp<F>(pc)); C.pc = (u16)(pc + 2); return;          \
  case (b) + 0x09: rd_op<F, OP>((u16)(pc + 1)); C.pc = (u16)(pc + 2); return;      \
  case (b) + 0x0D: rd_op<F, OP>(ea_abs<F>(pc)); C.pc = (u16)(pc + 3); return;         \
  case (b) + 0x11: rd_op<F, OP>(ea_izy<F, false>(pc)); C.pc = (u16)(pc + 2); return;  \
  case (b) + 0x15: rd_op<F, OP>(ea_zpi<F>(pc, C.x)); C.pc = (u16)(pc + 2); return;    \
  case (b) + 0x19: rd_op<F, OP>(ea_absi<F, false>(pc, C.y)); C.pc = (u16)(pc + 3); return; \
  case (b) + 0x1D: rd_op<F, OP>(ea_absi<F, false>(pc, C.x)); C.pc = (u16)(pc + 3); return;

// ASL/ROL/LSR/ROR/DEC/INC on memory.
#define CYC_GROUP_RMW(b, OP)                                                   \
  case (b) + 0x06: rmw<F, OP>(ea_zp<F>(pc)); C.pc = (u16)(pc + 2); return;            \
  case (b) + 0x0E: rmw<F, OP>(ea_abs<F>(pc)); C.pc = (u16)(pc + 3); return;           \
  case (b) + 0x16: rmw<F, OP>(ea_zpi<F>(pc, C.x)); C.pc = (u16)(pc + 2); return;      \
  case (b) + 0x1E: rmw<F, OP>(ea_absi<F, true>(pc, C.x)); C.pc = (u16)(pc + 3); return;

// SLO/RLA/SRE/RRA/DCP/ISC: seven memory modes.
#define CYC_GROUP_URMW(b, OP)                                                  \
  case (b) + 0x03: rmw<F, OP>(ea_izx<F>(pc)); C.pc = (u16)(pc + 2); return;           \
  case (b) + 0x07: rmw<F, OP>(ea_zp<F>(pc)); C.pc = (u16)(pc + 2); return;            \
  case (b) + 0x0F: rmw<F, OP>(ea_abs<F>(pc)); C.pc = (u16)(pc + 3); return;           \
  case (b) + 0x13: rmw<F, OP>(ea_izy<F, true>(pc)); C.pc = (u16)(pc + 2); return;     \
  case (b) + 0x17: rmw<F, OP>(ea_zpi<F>(pc, C.x)); C.pc = (u16)(pc + 2); return;      \
  case (b) + 0x1B: rmw<F, OP>(ea_absi<F, true>(pc, C.y)); C.pc = (u16)(pc + 3); return; \
  case (b) + 0x1F: rmw<F, OP>(ea_absi<F, true>(pc, C.x)); C.pc = (u16)(pc + 3); return;

// Implied: the dummy read of the next byte is the last cycle.
#define CYC_IMPLIED(op, STMT)     \
  case (op):                      \
    rd_last<F>((u16)(pc + 1));       \
    STMT;                         \
    C.pc = (u16)(pc + 1);         \
    return;

// Accumulator forms of the shifts.
#define CYC_ACCUM(op, OP)         \
  case (op):                      \
    rd_last<F>((u16)(pc + 1));       \
    C.a = OP(C.a);                \
    C.pc = (u16)(pc + 1);         \
    return;

// The instruction of opcode `op` at pc, past its fetch.
template <int F>
CYC_CPU_INLINE void execute_op(u16 pc, u8 op) {
  switch (op) {
    CYC_GROUP_READ(0x00, op_ora)
    CYC_GROUP_READ(0x20, op_and)
    CYC_GROUP_READ(0x40, op_eor)
    CYC_GROUP_READ(0x60, op_adc)
    CYC_GROUP_READ(0xA0, op_lda)
    CYC_GROUP_READ(0xC0, op_cmp)
    CYC_GROUP_READ(0xE0, op_sbc)

    CYC_GROUP_RMW(0x00, op_asl)
    CYC_GROUP_RMW(0x20, op_rol)
    CYC_GROUP_RMW(0x40, op_lsr)
    CYC_GROUP_RMW(0x60, op_ror)
    CYC_GROUP_RMW(0xC0, op_dec)
    CYC_GROUP_RMW(0xE0, op_inc)

    CYC_GROUP_URMW(0x00, op_slo)
    CYC_GROUP_URMW(0x20, op_rla)
    CYC_GROUP_URMW(0x40, op_sre)
    CYC_GROUP_URMW(0x60, op_rra)
    CYC_GROUP_URMW(0xC0, op_dcp)
    CYC_GROUP_URMW(0xE0, op_isc)

    CYC_ACCUM(0x0A, op_asl)
    CYC_ACCUM(0x2A, op_rol)
    CYC_ACCUM(0x4A, op_lsr)
    CYC_ACCUM(0x6A, op_ror)

    // Immediate-only reads.
    case 0x0B: case 0x2B: rd_op<F, op_anc>((u16)(pc + 1)); C.pc = (u16)(pc + 2); return;
    case 0x4B: rd_op<F, op_alr>((u16)(pc + 1)); C.pc = (u16)(pc + 2); return;
    case 0x6B: rd_op<F, op_arr>((u16)(pc + 1)); C.pc = (u16)(pc + 2); return;
    case 0x8B: rd_op<F, op_ane>((u16)(pc + 1)); C.pc = (u16)(pc + 2); return;
    case 0xAB: rd_op<F, op_lxa>((u16)(pc + 1)); C.pc = (u16)(pc + 2); return;
    case 0xCB: rd_op<F, op_sbx>((u16)(pc + 1)); C.pc = (u16)(pc + 2); return;
    case 0xEB: rd_op<F, op_sbc>((u16)(pc + 1)); C.pc = (u16)(pc + 2); return;
    case 0xA0: rd_op<F, op_ldy>((u16)(pc + 1)); C.pc = (u16)(pc + 2); return;
    case 0xA2: rd_op<F, op_ldx>((u16)(pc + 1)); C.pc = (u16)(pc + 2); return;
    case 0xC0: rd_op<F, op_cpy>((u16)(pc + 1)); C.pc = (u16)(pc + 2); return;
    case 0xE0: rd_op<F, op_cpx>((u16)(pc + 1)); C.pc = (u16)(pc + 2); return;
    case 0x80: case 0x82: case 0x89: case 0xC2: case 0xE2:
      rd_op<F, op_nop>((u16)(pc + 1)); C.pc = (u16)(pc + 2); return;

    // Other reads.
    case 0x24: rd_op<F, op_bit>(ea_zp<F>(pc)); C.pc = (u16)(pc + 2); return;
    case 0x2C: rd_op<F, op_bit>(ea_abs<F>(pc)); C.pc = (u16)(pc + 3); return;
    case 0xA4: rd_op<F, op_ldy>(ea_zp<F>(pc)); C.pc = (u16)(pc + 2); return;
    case 0xAC: rd_op<F, op_ldy>(ea_abs<F>(pc)); C.pc = (u16)(pc + 3); return;
    case 0xB4: rd_op<F, op_ldy>(ea_zpi<F>(pc, C.x)); C.pc = (u16)(pc + 2); return;
    case 0xBC: rd_op<F, op_ldy>(ea_absi<F, false>(pc, C.x)); C.pc = (u16)(pc + 3); return;
    case 0xA6: rd_op<F, op_ldx>(ea_zp<F>(pc)); C.pc = (u16)(pc + 2); return;
    case 0xAE: rd_op<F, op_ldx>(ea_abs<F>(pc)); C.pc = (u16)(pc + 3); return;
    case 0xB6: rd_op<F, op_ldx>(ea_zpi<F>(pc, C.y)); C.pc = (u16)(pc + 2); return;
    case 0xBE: rd_op<F, op_ldx>(ea_absi<F, false>(pc, C.y)); C.pc = (u16)(pc + 3); return;
    case 0xC4: rd_op<F, op_cpy>(ea_zp<F>(pc)); C.pc = (u16)(pc + 2); return;
    case 0xCC: rd_op<F, op_cpy>(ea_abs<F>(pc)); C.pc = (u16)(pc + 3); return;
    case 0xE4: rd_op<F, op_cpx>(ea_zp<F>(pc)); C.pc = (u16)(pc + 2); return;
    case 0xEC: rd_op<F, op_cpx>(ea_abs<F>(pc)); C.pc = (u16)(pc + 3); return;
    case 0xA3: rd_op<F, op_lax>(ea_izx<F>(pc)); C.pc = (u16)(pc + 2); return;
    case 0xA7: rd_op<F, op_lax>(ea_zp<F>(pc)); C.pc = (u16)(pc + 2); return;
    case 0xAF: rd_op<F, op_lax>(ea_abs<F>(pc)); C.pc = (u16)(pc + 3); return;
    case 0xB3: rd_op<F, op_lax>(ea_izy<F, false>(pc)); C.pc = (u16)(pc + 2); return;
    case 0xB7: rd_op<F, op_lax>(ea_zpi<F>(pc, C.y)); C.pc = (u16)(pc + 2); return;
    case 0xBF: rd_op<F, op_lax>(ea_absi<F, false>(pc, C.y)); C.pc = (u16)(pc + 3); return;
    case 0xBB: rd_op<F, op_las>(ea_absi<F, false>(pc, C.y)); C.pc = (u16)(pc + 3); return;

    // NOPs with memory operands.
    case 0x04: case 0x44: case 0x64:
      rd_op<F, op_nop>(ea_zp<F>(pc)); C.pc = (u16)(pc + 2); return;
    case 0x0C: rd_op<F, op_nop>(ea_abs<F>(pc)); C.pc = (u16)(pc + 3); return;
    case 0x14: case 0x34: case 0x54: case 0x74: case 0xD4: case 0xF4:
      rd_op<F, op_nop>(ea_zpi<F>(pc, C.x)); C.pc = (u16)(pc + 2); return;
    case 0x1C: case 0x3C: case 0x5C: case 0x7C: case 0xDC: case 0xFC:
      rd_op<F, op_nop>(ea_absi<F, false>(pc, C.x)); C.pc = (u16)(pc + 3); return;

    // Writes.
    case 0x81: wr_last<F>(ea_izx<F>(pc), C.a); C.pc = (u16)(pc + 2); return;
    case 0x85: wr_last<F>(ea_zp<F>(pc), C.a); C.pc = (u16)(pc + 2); return;
    case 0x8D: wr_last<F>(ea_abs<F>(pc), C.a); C.pc = (u16)(pc + 3); return;
    case 0x91: wr_last<F>(ea_izy<F, true>(pc), C.a); C.pc = (u16)(pc + 2); return;
    case 0x95: wr_last<F>(ea_zpi<F>(pc, C.x), C.a); C.pc = (u16)(pc + 2); return;
    case 0x99: wr_last<F>(ea_absi<F, true>(pc, C.y), C.a); C.pc = (u16)(pc + 3); return;
    case 0x9D: wr_last<F>(ea_absi<F, true>(pc, C.x), C.a); C.pc = (u16)(pc + 3); return;
    case 0x86: wr_last<F>(ea_zp<F>(pc), C.x); C.pc = (u16)(pc + 2); return;
    case 0x8E: wr_last<F>(ea_abs<F>(pc), C.x); C.pc = (u16)(pc + 3); return;
    case 0x96: wr_last<F>(ea_zpi<F>(pc, C.y), C.x); C.pc = (u16)(pc + 2); return;
    case 0x84: wr_last<F>(ea_zp<F>(pc), C.y); C.pc = (u16)(pc + 2); return;
    case 0x8C: wr_last<F>(ea_abs<F>(pc), C.y); C.pc = (u16)(pc + 3); return;
    case 0x94: wr_last<F>(ea_zpi<F>(pc, C.x), C.y); C.pc = (u16)(pc + 2); return;
    case 0x83: wr_last<F>(ea_izx<F>(pc), C.a & C.x); C.pc = (u16)(pc + 2); return;
    case 0x87: wr_last<F>(ea_zp<F>(pc), C.a & C.x); C.pc = (u16)(pc + 2); return;
    case 0x8F: wr_last<F>(ea_abs<F>(pc), C.a & C.x); C.pc = (u16)(pc + 3); return;
    case 0x97: wr_last<F>(ea_zpi<F>(pc, C.y), C.a & C.x); C.pc = (u16)(pc + 2); return;

    // Stores ANDed with the address high byte.
    case 0x93: {  // SHA (zp),Y
      u8 b = rd<F>((u16)(pc + 1));
      u8 lo = rd<F>(b);
      u8 hi = rd<F>((u8)(b + 1));
      sh_store<F>(lo, hi, C.y, C.a & (C.x | 0xF5), C.x);
      C.pc = (u16)(pc + 2);
      return;
    }
    case 0x9F: sh_abs<F>(pc, C.y, C.a & (C.x | 0xF5), C.x); C.pc = (u16)(pc + 3); return;
    case 0x9B:  // TAS
      C.s = C.a & C.x;
      sh_abs<F>(pc, C.y, C.a & (C.x | 0xF5), C.x);
      C.pc = (u16)(pc + 3);
      return;
    case 0x9E: sh_abs<F>(pc, C.y, C.x, C.x); C.pc = (u16)(pc + 3); return;
    case 0x9C: sh_abs<F>(pc, C.x, C.y, C.y); C.pc = (u16)(pc + 3); return;

    // Branches.
    case 0x10: branch<F>(pc, !C.n); return;
    case 0x30: branch<F>(pc, C.n); return;
    case 0x50: branch<F>(pc, !C.v); return;
    case 0x70: branch<F>(pc, C.v); return;
    case 0x90: branch<F>(pc, !C.c); return;
    case 0xB0: branch<F>(pc, C.c); return;
    case 0xD0: branch<F>(pc, !C.z); return;
    case 0xF0: branch<F>(pc, C.z); return;

    // Implied.
    CYC_IMPLIED(0x18, C.c = 0)
    CYC_IMPLIED(0x38, C.c = 1)
    CYC_IMPLIED(0x58, C.i = 0)
    CYC_IMPLIED(0x78, C.i = 1)
    CYC_IMPLIED(0xB8, C.v = 0)
    CYC_IMPLIED(0xD8, C.d = 0)
    CYC_IMPLIED(0xF8, C.d = 1)
    CYC_IMPLIED(0xAA, C.x = C.a; nz(C.x))
    CYC_IMPLIED(0xA8, C.y = C.a; nz(C.y))
    CYC_IMPLIED(0x8A, C.a = C.x; nz(C.a))
    CYC_IMPLIED(0x98, C.a = C.y; nz(C.a))
    CYC_IMPLIED(0xBA, C.x = C.s; nz(C.x))
    CYC_IMPLIED(0x9A, C.s = C.x)
    CYC_IMPLIED(0xE8, C.x++; nz(C.x))
    CYC_IMPLIED(0xC8, C.y++; nz(C.y))
    CYC_IMPLIED(0xCA, C.x--; nz(C.x))
    CYC_IMPLIED(0x88, C.y--; nz(C.y))
    case 0x1A: case 0x3A: case 0x5A: case 0x7A: case 0xDA: case 0xFA: case 0xEA:
      rd_last<F>((u16)(pc + 1));
      C.pc = (u16)(pc + 1);
      return;

    // Stack.
    case 0x48:  // PHA
      rd<F>((u16)(pc + 1));
      wr_last<F>(stack(C.s), C.a);
      C.s--;
      C.pc = (u16)(pc + 1);
      return;
    case 0x08:  // PHP
      rd<F>((u16)(pc + 1));
      wr_last<F>(stack(C.s), cyc_cpu_pack_p(1));
      C.s--;
      C.pc = (u16)(pc + 1);
      return;
    case 0x68:  // PLA
      rd<F>((u16)(pc + 1));
      rd<F>(stack(C.s));
      C.s++;
      C.a = rd_last<F>(stack(C.s));
      nz(C.a);
      C.pc = (u16)(pc + 1);
      return;
    case 0x28:  // PLP: the last cycle polls with the old I
      rd<F>((u16)(pc + 1));
      rd<F>(stack(C.s));
      C.s++;
      cyc_cpu_unpack_p(rd_last<F>(stack(C.s)));
      C.pc = (u16)(pc + 1);
      return;

    // Jumps, calls, returns.
    case 0x4C: {
      u8 lo = rd<F>((u16)(pc + 1));
      u8 hi = rd_last<F>((u16)(pc + 2));
      C.pc = (u16)(hi << 8 | lo);
      return;
    }
    case 0x6C: {  // the pointer's high byte never carries
      u8 lo = rd<F>((u16)(pc + 1));
      u8 hi = rd<F>((u16)(pc + 2));
      u16 ptr = (u16)(hi << 8 | lo);
      u8 nlo = rd<F>(ptr);
      u8 nhi = rd_last<F>((u16)((ptr & 0xFF00) | ((ptr + 1) & 0xFF)));
      C.pc = (u16)(nhi << 8 | nlo);
      return;
    }
    case 0x20: {  // JSR
      u8 lo = rd<F>((u16)(pc + 1));
      rd<F>(stack(C.s));
      u16 ret = (u16)(pc + 2);
      wr<F>(stack(C.s), (u8)(ret >> 8));
      C.s--;
      wr<F>(stack(C.s), (u8)ret);
      C.s--;
      u8 hi = rd_last<F>(ret);
      C.pc = (u16)(hi << 8 | lo);
      return;
    }
    case 0x60: {  // RTS
      rd<F>((u16)(pc + 1));
      rd<F>(stack(C.s));
      C.s++;
      u8 lo = rd<F>(stack(C.s));
      C.s++;
      u8 hi = rd<F>(stack(C.s));
      u16 ret = (u16)(hi << 8 | lo);
      rd_last<F>(ret);
      C.pc = (u16)(ret + 1);
      return;
    }
    case 0x40: {  // RTI: P is pulled before the last cycle's poll
      rd<F>((u16)(pc + 1));
      rd<F>(stack(C.s));
      C.s++;
      cyc_cpu_unpack_p(rd<F>(stack(C.s)));
      C.s++;
      u8 lo = rd<F>(stack(C.s));
      C.s++;
      u8 hi = rd_last<F>(stack(C.s));
      C.pc = (u16)(hi << 8 | lo);
      return;
    }

    case 0x00: interrupt<F>(true); return;

    case 0x02: case 0x12: case 0x22: case 0x32: case 0x42: case 0x52:
    case 0x62: case 0x72: case 0x92: case 0xB2: case 0xD2: case 0xF2:
      jam<F>();
      return;
  }
}

// ---- 7. runs of instructions -------------------------------------------

// pc lies in a PRG ROM slot (neither open nor RAM), as cyc_cpu_run_rom
// runs on.
CYC_CPU_INLINE bool rom_pc(u16 pc, u32 slot) { return pc >= 0x8000 && !(slot & (CYC_SLOT_OPEN | CYC_SLOT_RAM)); }
CYC_CPU_INLINE bool rom_pc(u16 pc) { return rom_pc(pc, g_cyc_cart.prg_slots[(pc >> 12) & 7]); }

// An instruction of a run whose cycles all take the bus (F), or the
// interrupt sequence where one is pending: false, with nothing done, where
// the run ends here, pc lying outside PRG ROM (never for ONE's single
// instruction, which runs wherever pc lies).
template <int F>
CYC_CPU_INLINE bool step(u16 pc, bool one) {
  if (!one && !rom_pc(pc)) return false;
  u8 op;
  if (__builtin_expect(fetch_opcode<F>(pc, &op), 0)) interrupt<F>(false);
  else execute_op<F>(pc, op);
  return true;
}

// The same with the plain cycles counted (cyc_bus_batch_start said yes). A
// PRG ROM opcode fetch below the vectors is counted on the spot, its slot
// looked up once for the run's test and the read; any other fetch goes the
// counted read's way (which counts RAM and cartridge RAM too).
CYC_CPU_INLINE bool step_counted(u16 pc, bool one) {
  const u32 slot = g_cyc_cart.prg_slots[(pc >> 12) & 7];
  u8 op;
  if (__builtin_expect(cyc_bus_below_vectors(pc) && cyc_bus_prg_rom_slot(slot), 1)) {
    op = cyc_bus_batch_fetch_rom(pc, slot);
  } else {
    if (!one && !rom_pc(pc, slot)) return false;
    op = cpu_fetch<COUNTED>(pc);
  }
  if (__builtin_expect(interrupt_pending(), 0)) interrupt<COUNTED>(false);
  else execute_op<COUNTED>(pc, op);
  return true;
}

// Instructions: ONE runs exactly one, wherever pc lies (cyc_cpu_execute),
// else they run while the run goes on, the CPU is not jammed and pc lies in
// PRG ROM (cyc_cpu_run_rom). Both take this one instance a mode, so that
// each opcode switch is compiled once. FAST chooses per instruction: one
// counts its plain cycles while the PPU horizon and the APU's quiet stretch
// leave room for its most cycles (CYC_BUS_BATCH_MOST); the counts are
// applied before a cycle that is not plain and at the end
// (cyc_bus_batch_flush). A board whose cycle step is at work keeps the bus
// from settling, so it takes every cycle whole.
template <int F>
__attribute__((noinline)) void run(bool one) {
  for (;;) {
    const u16 pc = C.pc;
    bool ran;
    if constexpr (F == FAST) ran = cyc_bus_batch_start() ? step_counted(pc, one) : step<FAST>(pc, one);
    else ran = step<GEN>(pc, one);
    if (!ran || (one | g_cyc_run_stop | C.jammed)) break;
  }
  if constexpr (F == FAST) cyc_bus_batch_flush();
}

}  // namespace

bool cyc_cpu_fetch_opcode(u16 pc, u8* opcode) { return fetch_opcode<GEN>(pc, opcode); }

void cyc_cpu_interrupt(bool is_brk) {
  if (fast_cycles()) interrupt<FAST>(is_brk);
  else interrupt<GEN>(is_brk);
  fast_cycles_done();
}

void cyc_cpu_jam() {
  if (fast_cycles()) jam<FAST>();
  else jam<GEN>();
  fast_cycles_done();
}

void cyc_cpu_execute() {
  if (fast_cycles()) run<FAST>(true);
  else run<GEN>(true);
  fast_cycles_done();
}

u64 cyc_cpu_run_rom() {
  const u64 start = g_cyc_hw.cycles;
  if (fast_cycles()) run<FAST>(false);
  else run<GEN>(false);
  fast_cycles_done();
  return g_cyc_hw.cycles - start;
}

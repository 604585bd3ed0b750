// Always-on event ring and the bus trace.
//
// The ring keeps the last 1,048,576 notable events of the machine; the dump
// writes them as text. The bus trace writes one line per bus cycle and one
// per instruction and folds everything into a 64-bit hash.
#pragma once

#include <cstdio>

#include "core/cyc_run.h"
#include "core/cyc_types.h"

// Event kinds; the index is the kind number stored in CycEvent::kind.
enum : u16 {
  CYC_EV_NONE = 0,
  CYC_EV_FDS_READ = 1,
  CYC_EV_FDS_WRITE = 2,
  CYC_EV_FDS_IRQ = 3,
  CYC_EV_FDS_ACK = 4,
  CYC_EV_FDS_BYTE = 5,
  CYC_EV_FDS_MOTOR = 6,
  CYC_EV_FDS_REWIND = 7,
  CYC_EV_FDS_READY = 8,
  CYC_EV_FDS_END = 9,
  CYC_EV_FDS_SIDE = 10,
  CYC_EV_FDS_CRC = 11,
  CYC_EV_FDS_WRUN = 12,
  CYC_EV_FDS_WBLOCK = 13,
  CYC_EV_FDS_SAVE = 14,
  CYC_EV_FDS_LOAD = 15,
  CYC_EV_VIEW_VALID = 16,
  CYC_EV_VIEW_REJECT = 17,
  CYC_EV_VIEW_INVALID = 18,
  CYC_EV_VIEW_EXIT = 19,
  CYC_EV_RAM_INTERP = 20,
  CYC_EV_VIEW_FRAME = 21,
  CYC_EV_FDS_ENV = 22,
  CYC_EV_FDS_AUDIO = 23,
  CYC_EV_FDS_IDREQ = 24,
  CYC_EV_FDS_IDBYTES = 25,
  CYC_EV_FDS_SPAN = 26,
  CYC_EV_FDS_HLE = 27,
  CYC_EV_MOD_HOOK = 28,
  CYC_EV_MOD_CALL = 29,
  CYC_EV_MOD_FAIL = 30,
  CYC_EV_STATE = 31,
  CYC_EV_VIDEO = 32,
};
constexpr u32 CYC_EVENT_KINDS = 33;
constexpr u32 CYC_EVENT_CAPACITY = 0x100000;

// One ring record.
struct CycEvent {
  u64 cycle;     // CycHw cycles when recorded
  u32 frame;     // g_cyc_frame when recorded
  u16 kind;      // 0..32
  u16 a;         // first operand
  u32 b;         // second operand
  u32 repeats;   // folded repeats; a third operand for kinds 12-15 and 24-32
};
static_assert(offsetof(CycEvent, cycle) == 0);
static_assert(offsetof(CycEvent, frame) == 8);
static_assert(offsetof(CycEvent, kind) == 12);
static_assert(offsetof(CycEvent, a) == 14);
static_assert(offsetof(CycEvent, b) == 16);
static_assert(offsetof(CycEvent, repeats) == 20);
static_assert(sizeof(CycEvent) == 24);

// The ring (null until the first record), the number of events recorded
// since power-on, and per-kind totals with folded repeats included.
extern CycEvent* g_cyc_events;
extern u64 g_cyc_events_total;
extern u64 g_cyc_event_totals[CYC_EVENT_KINDS];
extern const char* const g_cyc_event_kind_names[CYC_EVENT_KINDS];
// Failure reasons of "mod.fail" (index = b, 0..3).
extern const char* const g_cyc_event_reasons[4];
// Where the ring is written at exit (null: nowhere).
extern const char* g_cyc_ring_dump_path;

// Records one event (kinds above 32 are dropped; kinds 1, 20, 22 fold).
void cyc_ring_record(u32 kind, u16 a, u32 b);
// Folds an event of kind 1, 20 or 22 into the newest record where it
// repeats it (same kind and frame; for kinds 1 and 22 the same a, for
// kinds 1 and 20 the same b): false when it does not, nothing recorded.
inline bool cyc_ring_fold(u32 kind, u16 a, u32 b) {
  if (!g_cyc_events || g_cyc_events_total == 0) return false;
  CycEvent& n = g_cyc_events[(g_cyc_events_total - 1) & (CYC_EVENT_CAPACITY - 1)];
  if (n.kind != kind || n.frame != g_cyc_frame || (kind != CYC_EV_RAM_INTERP && n.a != a) ||
      (kind != CYC_EV_FDS_ENV && n.b != b) || n.repeats == 0xFFFFFFFFu)
    return false;
  g_cyc_event_totals[kind] += 1;
  n.repeats += 1;
  n.b = b;
  return true;
}
// Sets the newest record's repeats field (the third operand of kinds 12-15, 24-32).
void cyc_ring_third(u32 value);
// Writes the detail text of one event.
void cyc_ring_detail(FILE* f, const CycEvent* e);
// Writes the held events whose frame lies in [first, last] as text.
void cyc_ring_dump(FILE* f, u32 first, u32 last);
// Exit handler: dumps the whole ring to $VADOROVOV_CYC_RING_DUMP.
void cyc_ring_dump_at_exit();

// Capture of the current bus cycle's first access.
struct CycTraceCycle {
  u8 captured;
  u16 addr;
  u8 value;
  u8 write;
  u8 dma;
  u8 dummy;
};

extern u8 g_cyc_trace_on;
extern FILE* g_cyc_trace_file;
// Save-state section "TRAC": hash then count (12 bytes).
extern u64 g_cyc_trace_hash;
extern u32 g_cyc_trace_count;
extern CycTraceCycle g_cyc_trace_cycle;

// Folds v into the trace hash h.
inline u64 cyc_trace_mix(u64 h, u64 v) {
  return h ^ (v + (h << 6) + 0x9E3779B97F4A7C15ull + (h >> 2));
}

// Captures the first access of a bus cycle (no-op after the first).
inline void cyc_trace_capture(u16 addr, u8 value, u8 write) {
  if (g_cyc_trace_cycle.captured) return;
  g_cyc_trace_cycle.captured = 1;
  g_cyc_trace_cycle.addr = addr;
  g_cyc_trace_cycle.value = value;
  g_cyc_trace_cycle.write = write;
}

// End of a traced bus cycle or DMA stall cycle: hash, line, count.
void cyc_trace_bus_cycle(u8 last, u8 data_bus);
// Instruction trace step: run at the start of every opcode fetch while
// tracing, before the fetch cycle's own line (reads g_cyc_cpu).
void cyc_trace_instruction();

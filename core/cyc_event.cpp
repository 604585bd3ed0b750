// Event ring and bus trace.
#include "core/cyc_event.h"

CycEvent* g_cyc_events;
u64 g_cyc_events_total;
u64 g_cyc_event_totals[CYC_EVENT_KINDS];
const char* const g_cyc_event_kind_names[CYC_EVENT_KINDS] = {
    "none",       "fds.read",    "fds.write",   "fds.irq",    "fds.ack",    "fds.byte",
    "fds.motor",  "fds.rewind",  "fds.ready",   "fds.end",    "fds.side",   "fds.crc",
    "fds.wrun",   "fds.wblock",  "fds.save",    "fds.load",   "view.valid", "view.reject",
    "view.invalid", "view.exit", "ram.interp",  "view.frame", "fds.env",    "fds.audio",
    "fds.idreq",  "fds.idbytes", "fds.span",    "fds.hle",    "mod.hook",   "mod.call",
    "mod.fail",   "state",       "video"};
const char* const g_cyc_event_reasons[4] = {"?", "budget", "stack", "jam"};
const char* g_cyc_ring_dump_path;

u8 g_cyc_trace_on;
FILE* g_cyc_trace_file;
u64 g_cyc_trace_hash;
u32 g_cyc_trace_count;
CycTraceCycle g_cyc_trace_cycle;

// stand-in: ring storage and dump text follow
void cyc_ring_record(u32 kind, u16, u32) {
  if (kind < CYC_EVENT_KINDS) g_cyc_event_totals[kind] += 1;
}
void cyc_ring_detail(FILE*, const CycEvent*) {}
void cyc_ring_dump(FILE*, u32, u32) {}
void cyc_ring_dump_at_exit() {}
void cyc_trace_bus_cycle(u8, u8) { g_cyc_trace_count += 1; g_cyc_trace_cycle = CycTraceCycle{}; }
void cyc_trace_instruction() {}

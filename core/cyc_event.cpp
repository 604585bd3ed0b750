// Event ring and bus trace.
//
// Sections: globals and tables; recording; detail text; dump; bus trace.
#include "core/cyc_event.h"

#include <cstdio>
#include <cstdlib>

#include "core/cyc_bus.h"
#include "core/cyc_cpu.h"
#include "core/cyc_run.h"
#include "platform/cyc_os.h"

// Keeps recent machine events in a ring and writes them as text, and separately hashes and
// optionally logs bus cycles and instructions. A new event is folded into the newest record or
// gets the next slot; the caller may then add a third operand to that record. g_cyc_events_total
// is both the count and the next write index, masked to find the slot, and the dump walks the
// indices still held. The trace works on one cycle record that cyc_trace_capture fills and
// cyc_trace_bus_cycle folds in and clears.
CycEvent* g_cyc_events;
u64 g_cyc_events_total;
u64 g_cyc_event_totals[CYC_EVENT_KINDS];
// Indexed by kind number, so the order must match the CYC_EV_ enum.
const char* const g_cyc_event_kind_names[CYC_EVENT_KINDS] = {
    "none",       "fds.read",    "fds.write",   "fds.irq",    "fds.ack",    "fds.byte",
    "fds.motor",  "fds.rewind",  "fds.ready",   "fds.end",    "fds.side",   "fds.crc",
    "fds.wrun",   "fds.wblock",  "fds.save",    "fds.load",   "view.valid", "view.reject",
    "view.invalid", "view.exit", "ram.interp",  "view.frame", "fds.env",    "fds.audio",
    "fds.idreq",  "fds.idbytes", "fds.span",    "fds.hle",    "mod.hook",   "mod.call",
    "mod.fail",   "state",       "video"};
const char* const g_cyc_event_reasons[4] = {"?", "budget", "stack", "jam"};
const char* g_cyc_ring_dump_path;

// Triggers of a disk save, by a shr 1 of "fds.save".
static const char* const k_save_triggers[5] = {"?", "idle", "eject", "exit", "timeout"};

u8 g_cyc_trace_on;
FILE* g_cyc_trace_file;
u64 g_cyc_trace_hash;
u32 g_cyc_trace_count;
CycTraceCycle g_cyc_trace_cycle;

// Works as a modulo because the capacity is a power of two: index 1,048,577 lands in slot 1.
static constexpr u64 k_ring_mask = CYC_EVENT_CAPACITY - 1;

// ---- recording -------------------------------------------------------------

void cyc_ring_record(u32 kind, u16 a, u32 b) {
  // Must come before the totals are touched, since kind indexes a table of 33 entries.
  if (kind >= CYC_EVENT_KINDS) return;
  // Disk reads, interpreted RAM instructions and envelope updates can come
  // every cycle: fold them into the newest record.
  if ((kind == CYC_EV_FDS_READ || kind == CYC_EV_RAM_INTERP || kind == CYC_EV_FDS_ENV) && cyc_ring_fold(kind, a, b))
    return;
  // Folded events were already counted by cyc_ring_fold, so this counts those that need a record
  // of their own.
  g_cyc_event_totals[kind] += 1;
  if (!g_cyc_events) {
    g_cyc_events = (CycEvent*)calloc(CYC_EVENT_CAPACITY, sizeof(CycEvent));
    // If the allocation fails, the kind total has still gone up but g_cyc_events_total has not,
    // and the next unfolded event tries again.
    if (!g_cyc_events) return;
  }
  CycEvent& e = g_cyc_events[g_cyc_events_total & k_ring_mask];
  e.cycle = g_cyc_hw.cycles;
  e.frame = g_cyc_frame;
  e.kind = (u16)kind;
  e.a = a;
  e.b = b;
  // A reused slot may hold an old fold count or third operand, so the field starts from zero.
  e.repeats = 0;
  g_cyc_events_total += 1;
}

// Call it right after the cyc_ring_record it belongs to; an event recorded in between would
// receive the value instead.
void cyc_ring_third(u32 value) {
  if (g_cyc_events && g_cyc_events_total) g_cyc_events[(g_cyc_events_total - 1) & k_ring_mask].repeats = value;
}

// ---- detail text -----------------------------------------------------------

// Kinds whose repeats field is a third operand rather than a fold count.
static bool third_operand(u32 kind) {
  // These kinds do not fold, which leaves the repeats field free for an operand.
  return (kind >= CYC_EV_FDS_WRUN && kind <= CYC_EV_FDS_LOAD) || kind >= CYC_EV_FDS_IDREQ;
}

// Here a selects the message, while b and r (the repeats field) change meaning with it. In case 1,
// b=3 prints auto_swap=1 fast_load=1.
static void detail_hle(FILE* f, u32 a, u32 b, u32 r) {
  switch (a) {
    case 1: fprintf(f, "config auto_swap=%u fast_load=%u id_check=%04X", b & 1, (b >> 1) & 1, r); break;
    case 2: fprintf(f, "keep side=%u matches=%X", b, r); break;
    case 3: fprintf(f, "swap side=%u matches=%X", b, r); break;
    case 4: fprintf(f, "ambiguous matches=%X drive=%u", b, r); break;
    case 5: fprintf(f, "nomatch drive=%u", r); break;
    case 6: fprintf(f, "wait put_back=%u poll_frames=%u", b, r); break;
    case 7: fprintf(f, "eject side=%u hold=%u", b, r); break;
    case 8: fprintf(f, "insert side=%u round=%u", b, r); break;
    case 9: fprintf(f, "cancel side=%u step=%u", b, r); break;
    default: fprintf(f, "code=%u value=%u length=%u", a, b, r); break;
  }
}

// Writes just the operands, without a line end; cyc_ring_dump adds the prefix, the fold count and
// the newline.
void cyc_ring_detail(FILE* f, const CycEvent* e) {
  const u32 a = e->a, b = e->b, r = e->repeats;
  switch (e->kind) {
    case CYC_EV_NONE: fprintf(f, "addr=%04X value=%08X", a, b); break;
    case CYC_EV_FDS_READ:
    case CYC_EV_FDS_WRITE: fprintf(f, "%04X %02X", a, b & 0xFF); break;
    case CYC_EV_FDS_IRQ: fprintf(f, "%s%s", (b & 1) ? "timer" : "", (b & 2) ? "disk" : ""); break;
    case CYC_EV_FDS_ACK:
      fprintf(f, "%04X cleared=%s%s", a, (b & 1) ? "timer " : "", (b & 2) ? "disk" : "");
      break;
    case CYC_EV_FDS_BYTE:
      // The low 24 bits of b are the position and the top 8 the data byte: b=0x5A000123 with a=6
      // prints "pos=291 read=5A gap-end transfer".
      fprintf(f, "pos=%u %s=%02X%s%s%s%s%s", b & 0xFFFFFF, (a & 1) ? "wrote" : "read", b >> 24,
              (a & 2) ? " gap-end" : "", (a & 4) ? " transfer" : "", (a & 8) ? " irq" : "",
              (a & 16) ? " crc" : "", (a & 32) ? " stored" : "");
      break;
    case CYC_EV_FDS_MOTOR: fprintf(f, "%s%s", b ? "on" : "off", a ? " (end of side)" : ""); break;
    case CYC_EV_FDS_REWIND: fprintf(f, "delay=%u", b); break;
    case CYC_EV_FDS_READY: fprintf(f, "pos=%u", b); break;
    case CYC_EV_FDS_END: fprintf(f, "length=%u", b); break;
    case CYC_EV_FDS_SIDE:
      if (b == 255) fputs("ejected", f);
      else fprintf(f, "side %u inserted", b);
      if (a == 1) fputs(" (power-on)", f);
      else if (a == 2) fputs(" (hle)", f);
      break;
    case CYC_EV_FDS_CRC: fprintf(f, "%s acc=%04X", a ? "bad" : "good", b & 0xFFFF); break;
    case CYC_EV_FDS_WRUN:
      fprintf(f, "side=%u from=%u stored=%u changed=%u", b >> 24, b & 0xFFFFFF, r, a);
      break;
    case CYC_EV_FDS_WBLOCK:
      fprintf(f, "side=%u code=%u mark=%u length=%u", a >> 8, a & 0xFF, b, r);
      break;
    case CYC_EV_FDS_SAVE:
      // Bit 0 of a is the result and the rest the trigger: a=5 prints "saved (eject)". A trigger
      // above 4 falls back to "?".
      fprintf(f, "%s (%s) sides=%u bytes=%u", (a & 1) ? "saved" : "FAILED",
              k_save_triggers[(a >> 1) <= 4 ? (a >> 1) : 0], b, r);
      break;
    case CYC_EV_FDS_LOAD: fprintf(f, "%s sides=%u bytes=%u", a ? "mesen-ips" : "save-file", b, r); break;
    case CYC_EV_VIEW_VALID:
    case CYC_EV_VIEW_REJECT:
    case CYC_EV_VIEW_EXIT: fprintf(f, "pc=%04X view=%u", a, b); break;
    case CYC_EV_VIEW_INVALID: fprintf(f, "store=%04X view=%u", a, b); break;
    case CYC_EV_RAM_INTERP: fprintf(f, "pc=%04X chunk=%04X", a, b); break;
    case CYC_EV_VIEW_FRAME: fprintf(f, "entries=%u validated=%u", b, a); break;
    case CYC_EV_FDS_ENV: fprintf(f, "%s gain=%u", a ? "mod" : "volume", b); break;
    case CYC_EV_FDS_AUDIO: fprintf(f, "wave_steps=%u mod_steps=%u", b, a); break;
    case CYC_EV_FDS_IDREQ:
      fprintf(f, "id@%04X matches=%X drive=", a, b);
      if (r == 255) fputs("empty", f);
      else fprintf(f, "%u", r);
      break;
    case CYC_EV_FDS_IDBYTES: {
      u8 id[10];
      // The ten bytes are packed low byte first: four in b, four in r, two in a. So b=0x04030201
      // prints as 01 02 03 04.
      for (int i = 0; i < 4; i++) id[i] = (u8)(b >> (8 * i));
      for (int i = 0; i < 4; i++) id[4 + i] = (u8)(r >> (8 * i));
      id[8] = (u8)a;
      id[9] = (u8)(a >> 8);
      fputs("id=", f);
      for (int i = 0; i < 10; i++) fprintf(f, i ? " %02X" : "%02X", id[i]);
      break;
    }
    case CYC_EV_FDS_SPAN:
      // Bit 15 of a is the fast flag, which leaves 15 bits for the load frames: 0x8010 prints
      // load_frames=16 fast.
      fprintf(f, "first=%u frames=%u load_frames=%u%s", b, r, a & 0x7FFF, (a & 0x8000) ? " fast" : "");
      break;
    case CYC_EV_FDS_HLE: detail_hle(f, a, b, r); break;
    case CYC_EV_MOD_HOOK:
      fprintf(f, "site=%u pc=%04X fired=%u handled=%u", b & 0xFFFF, a, r, b >> 16);
      break;
    case CYC_EV_MOD_CALL: fprintf(f, "routine=%04X calls=%u instructions=%u", a, b, r); break;
    case CYC_EV_MOD_FAIL:
      fprintf(f, "routine=%04X %s instructions=%u", a, g_cyc_event_reasons[b <= 3 ? b : 0], r);
      break;
    case CYC_EV_STATE: {
      static const char* const ops[3] = {"save", "load", "refused"};
      fprintf(f, "%s frame=%u bytes=%u", a <= 2 ? ops[a] : "?", b, r);
      break;
    }
    case CYC_EV_VIDEO: fprintf(f, "width=%u mode=%u drawable=%u", a, b, r); break;
    default: break;
  }
}

// ---- dump ------------------------------------------------------------------

void cyc_ring_dump(FILE* f, u32 first, u32 last) {
  const u64 total = g_cyc_events_total;
  // With 1,048,580 events recorded, 1,048,576 are held and the oldest index is 4.
  const u64 held = total > CYC_EVENT_CAPACITY ? CYC_EVENT_CAPACITY : total;
  const u64 oldest = total - held;
  fprintf(f, "# cyc event ring: %llu events recorded, %llu held (oldest index %llu), capacity %u\n",
          (unsigned long long)total, (unsigned long long)held, (unsigned long long)oldest,
          CYC_EVENT_CAPACITY);
  fputs("# totals since power-on (repeats included):", f);
  for (u32 k = 1; k < CYC_EVENT_KINDS; k++)
    if (g_cyc_event_totals[k])
      fprintf(f, " %s=%llu", g_cyc_event_kind_names[k], (unsigned long long)g_cyc_event_totals[k]);
  fputs("\n# index frame cycle kind detail [xN folded repeats]\n", f);
  if (!g_cyc_events) return;
  // The newest index is read again after every line: records added while
  // dumping are included. Records overwritten meanwhile are skipped.
  for (u64 i = oldest; i < g_cyc_events_total; i++) {
    // A distance equal to the capacity is still held; one more means the slot has been reused.
    if (g_cyc_events_total - i > CYC_EVENT_CAPACITY) continue;
    const CycEvent& e = g_cyc_events[i & k_ring_mask];
    if (e.frame < first || e.frame > last) continue;
    fprintf(f, "%llu %u %llu %s ", (unsigned long long)i, e.frame, (unsigned long long)e.cycle,
            e.kind < CYC_EVENT_KINDS ? g_cyc_event_kind_names[e.kind] : "?");
    cyc_ring_detail(f, &e);
    // The first occurrence is not part of repeats, so two folded events print as x3.
    if (e.repeats && e.kind < CYC_EVENT_KINDS && !third_operand(e.kind))
      fprintf(f, " x%u", e.repeats + 1);
    fputc('\n', f);
  }
}

void cyc_ring_dump_at_exit() {
  const char* path = g_cyc_ring_dump_path;
  // The environment is asked just when no path was set. An empty path that was set explicitly
  // therefore turns the dump off.
  if (!path) path = getenv("VADOROVOV_CYC_RING_DUMP");
  if (!path || !*path) return;
  CycOsOutput out;
  FILE* f = cyc_os_output_open(&out, path, "w");
  if (f) cyc_ring_dump(f, 0, 0xFFFFFFFFu);
  // The close runs only after a successful open, and a failed close is reported like a failed
  // open.
  if (!f || !cyc_os_output_close(&out)) fprintf(stderr, "cannot write %s\n", path);
}

// ---- bus trace -------------------------------------------------------------

void cyc_trace_bus_cycle(u8 last, u8 data_bus) {
  CycTraceCycle& c = g_cyc_trace_cycle;
  const bool hold = c.dma && c.dummy;
  const u64 done = (last && !c.dma) ? 1 : 0;
  char letter = 'H';
  u64 v;
  if (hold) {
    // A held DMA cycle enters the hash as this one constant, so its address shows in the log line
    // but does not affect the hash.
    v = 1ull << 49;
  } else {
    letter = !c.captured ? '-' : c.write ? 'W' : 'R';
    if (c.dma) letter = (char)(letter + 32);
    // The data bus is in bits 0-7, the value in 8-15, the address from 16, the letter from 40 and
    // done in 48. Reading A9 at 8000 with A9 on the bus gives 0x52008000A9A9.
    v = (u64)(u8)letter << 40 | (u64)c.addr << 16 | (u64)c.value << 8 | data_bus;
    v += done << 48;
  }
  // Mixed in before the file is looked at, so the hash is the same with or without a log.
  g_cyc_trace_hash = cyc_trace_mix(g_cyc_trace_hash, v);
  if (g_cyc_trace_file) {
    if (hold)
      fprintf(g_cyc_trace_file, "%u H (%04X)\n", g_cyc_trace_count, c.addr);
    else
      fprintf(g_cyc_trace_file, "%u %c %04X %02X db=%02X%s\n", g_cyc_trace_count, letter, c.addr,
              c.value, data_bus, done ? " done" : "");
  }
  g_cyc_trace_count += 1;
  // Clearing captured is what lets cyc_trace_capture take the first access of the next cycle.
  c = CycTraceCycle{};
}

// Leaves g_cyc_trace_count alone, so the INSN line carries the same number as the bus cycle line
// that follows it.
void cyc_trace_instruction() {
  const CycCpu& c = g_cyc_cpu;
  // Bits 4 and 5 of the 6502 status byte exist only in pushed copies, so they are masked out of
  // the hash and the log.
  const u8 p = (u8)(cyc_cpu_pack_p(0) & ~0x30);
  const u64 v = (u64)(0x10000u | c.pc) << 32 | (u64)c.a << 24 | (u64)c.x << 16 | (u64)c.y << 8 | c.s;
  g_cyc_trace_hash = cyc_trace_mix(g_cyc_trace_hash, v);
  g_cyc_trace_hash = cyc_trace_mix(g_cyc_trace_hash, p);
  if (g_cyc_trace_file)
    fprintf(g_cyc_trace_file, "%u INSN PC=%04X A=%02X X=%02X Y=%02X S=%02X P=%02X\n",
            g_cyc_trace_count, c.pc, c.a, c.x, c.y, c.s, p);
}

// Frame runner, CPU step and RAM views.
//
// Sections: globals; one frame; one step; view index and descriptor check;
// initialisation; lookup and validation; write watch; volatile notes.
#include "core/cyc_run.h"

#include <cstdlib>
#include <cstring>

#include "core/cart/cyc_cart.h"
#include "core/cyc_apu.h"
#include "core/cyc_bus.h"
#include "core/cyc_cover.h"
#include "core/cyc_cpu.h"
#include "core/cyc_event.h"
#include "core/cyc_machine.h"
#include "core/cyc_ppu.h"
#include "core/fds/cyc_fds.h"
#include "core/fds/cyc_fds_hle.h"

// Runs the emulated machine a frame at a time, choosing for each stretch of code between the
// interpreter and native views, which stand for code in RAM and hold only while that RAM keeps the
// expected bytes. The frame loop drives steps until the stop flag is set, then brings the deferred
// chips up to the CPU. A step asks the view lookup for an entry at the program counter and falls
// back to the interpreter. Writes to watched RAM undo a view's validity, so the next lookup
// compares again. cyc_view_init has to run after the cartridge and view table are set.
u8 g_cyc_run_stop;
u8 g_cyc_frame_done;
u8 g_cyc_line_hit;
void (*g_cyc_line_callback)();
int g_cyc_line_callback_line = -1;
u32 g_cyc_frame;
u8 g_cyc_native_enabled = 1;
CycStats g_cyc_stats;

// This build carries no compiled views.
const CycViewDesc* const* g_cyc_view_table = nullptr;
u32 g_cyc_view_count = 0;
// One state per view: 0 not compared with RAM yet, 1 matches RAM, 2 did not match and waits for a
// write to one of its bytes, 3 failed the descriptor check and is left out of both indexes.
u8* g_cyc_view_state;
u8 g_cyc_view_exit;
// Maps a RAM index to the views that can be entered there. g_cyc_view_bytes maps a RAM index to
// the views whose code covers that byte, along with the value each of them expects.
CycViewIndex g_cyc_view_index;
CycViewIndex g_cyc_view_bytes;
u8 g_cyc_write_watch[CYC_VIEW_INDEXES];
void (*g_cyc_write_watch_fn)(u32 index, u8 value);
CycVolatileNote* g_cyc_volatile_notes;
u32 g_cyc_volatile_capacity;
u32 g_cyc_volatile_entries;

// The view index space includes the disk system's RAM (fixed at view_init).
static u8 s_view_disk;

// ---- one frame -------------------------------------------------------------

// Code in the cartridge's RAM at $8000-$FFFF (the disk system's programs).
static inline bool cart_ram_code(u16 pc) {
  // Bits 12 to 14 of the address pick the 4 KiB slot, so $A123 uses slot 2. The slot must be RAM
  // and not open.
  return pc >= 0x8000 && (g_cyc_cart.prg_slots[(pc >> 12) & 7] & (CYC_SLOT_OPEN | CYC_SLOT_RAM)) == CYC_SLOT_RAM;
}

// cyc_cpu_step until the run stops; runs of plain PRG ROM instructions go
// through the interpreter in one call, runs of cartridge RAM code through
// the step's own path for them without its other tests.
static void run_steps() {
  CycStats& s = g_cyc_stats;
  const CycCpu& c = g_cyc_cpu;
  while (!g_cyc_run_stop) {
    // Worked out again on each pass, because a jam, native views or ROM counting need the tests in
    // cyc_cpu_step.
    const bool plain = !c.jammed && !(g_cyc_native_enabled && g_cyc_view_count) && !s.rom_counts;
    if (plain && c.pc >= 0x8000 && !(g_cyc_cart.prg_slots[(c.pc >> 12) & 7] & (CYC_SLOT_OPEN | CYC_SLOT_RAM))) {
      s.cycles_prg_rom += cyc_cpu_run_rom();
    } else if (plain && !s.ram_counts && cart_ram_code(c.pc)) {
      // The pc is tested after each instruction, since a jump or a bank change can leave cartridge
      // RAM at any time. Time is booked per instruction, as in cyc_cpu_step.
      do {
        cyc_capture_step(c.pc);
        const u64 before = g_cyc_hw.cycles;
        cyc_cpu_execute();
        s.cycles_cart_ram += g_cyc_hw.cycles - before;
      } while (!g_cyc_run_stop && !c.jammed && cart_ram_code(c.pc));
    } else {
      cyc_cpu_step();
    }
  }
}

static void disk_frame_step();

void cyc_run_frame() {
  g_cyc_frame_done = 0;
  g_cyc_run_stop = 0;
  // The request is cleared before it is served, so it acts once. One bus cycle without an access
  // passes before the interrupt sequence.
  if (g_cyc_cpu.reset_request) {
    g_cyc_cpu.reset_request = 0;
    cyc_bus_cycle_begin(0, CYC_ACCESS_NONE);
    cyc_bus_cycle_end(0);
    cyc_cpu_interrupt(false);
  }
  // The PPU may run deferred only inside this loop; whoever looks at the
  // machine from outside sees it caught up.
  g_cyc_ppu_lazy = cyc_ppu_lazy_allowed();
  g_cyc_ppu_horizon = 0;
  // The sound chip may run behind the CPU like the APU; MMC5's also where
  // its PPU side runs in step (unless everything is held in step).
  if (g_cyc_ppu_lazy || (g_cyc_cart.mapper == 5 && !g_cyc_ppu_no_lazy)) cyc_board_sound_defer(true);
  // The APU too, but where a chip heard in step mixes its level every cycle.
  g_cyc_apu_deferred = g_cyc_ppu_lazy || (!g_cyc_ppu_no_lazy && !g_cyc_trace_on && !cyc_apu_chip_mixed_in_step());
  // Goes round once per line hit. A stop without a line hit ends the frame. The catch-up calls
  // come before the callback, so it sees all chips at the CPU's time.
  for (;;) {
    // The disk drive owes its plain steps with the PPU's phases (counted
    // afresh after a callback, which may have loaded a state).
    cyc_fds_drive_defer(g_cyc_ppu_lazy);
    run_steps();
    cyc_fds_drive_catch_up();
    cyc_ppu_sync();
    cyc_apu_settle();
    cyc_board_sound_sync();
    if (!g_cyc_line_hit) break;
    g_cyc_line_hit = 0;
    if (g_cyc_line_callback) g_cyc_line_callback();
    if (g_cyc_frame_done) break;
    // Without this run_steps would return at once, and with the line hit already cleared the frame
    // would end early.
    g_cyc_run_stop = 0;
  }
  cyc_fds_drive_defer(false);
  g_cyc_ppu_lazy = 0;
  g_cyc_apu_deferred = 0;
  cyc_board_sound_defer(false);
  CycStats& s = g_cyc_stats;
  if (s.frame_validations || s.frame_native_calls) {
    cyc_ring_record(CYC_EV_VIEW_FRAME, (u16)(s.frame_validations > 0xFFFF ? 0xFFFF : s.frame_validations),
                    s.frame_native_calls);
    s.frame_validations = 0;
    s.frame_native_calls = 0;
  }
  if (g_cyc_cart.mapper == 20) disk_frame_step();
  g_cyc_frame += 1;
}

// ---- disk programs once a frame ----------------------------------------------

static void disk_frame_step() {
  // Runs once per frame for mapper 20: logs the sound step counts, decides whether the disk was
  // busy, and joins busy frames into spans that are recorded when they close.
  if (g_fds_mod_steps || g_fds_wave_steps) {
    cyc_ring_record(CYC_EV_FDS_AUDIO, (u16)(g_fds_mod_steps > 0xFFFF ? 0xFFFF : g_fds_mod_steps), g_fds_wave_steps);
    g_fds_mod_steps = g_fds_wave_steps = 0;
  }
  CycFdsHle& h = g_fds_hle;
  const u8 activity = h.activity;
  const u32 status_reads = h.status_reads;
  h.activity = 0;
  h.status_reads = 0;
  // Uses hold_frames before it is lowered. If activity bit 0 is set only in frame 10, the hold
  // becomes 60, so frames 11 to 70 still count as busy and frame 71 is the first quiet one.
  h.busy = activity != 0 || h.seeking || h.hold_frames > 0 || (h.auto_swap && h.swap_state != 0);
  if (h.hold_frames > 0) h.hold_frames -= 1;
  if (activity & 1) h.hold_frames = 60;
  const u32 frame = (u32)g_cyc_frame;
  if (h.busy) {
    if (!h.span_open) {
      h.span_open = 1;
      h.span_first = frame;
      h.span_busy = 0;
    }
    h.span_busy += 1;
    h.span_last = frame;
    h.span_quiet = 0;
  } else if (h.span_open) {
    h.span_quiet += 1;
    // Short pauses stay inside a span; the 31st quiet frame in a row closes it. Its length runs
    // from the first to the last busy frame, so the quiet tail is not counted.
    if (h.span_quiet > 30) {
      h.spans += 1;
      h.span_open = 0;
      // The busy count is held to 15 bits because bit 15 of the same field carries the fast load
      // flag.
      const u32 busy = h.span_busy > 32767 ? 32767 : h.span_busy;
      cyc_ring_record(CYC_EV_FDS_SPAN, (u16)(busy | (h.fast_load ? 0x8000 : 0)), h.span_first);
      cyc_ring_third(h.span_last - h.span_first + 1);
    }
  }
  if (h.auto_swap) cyc_fds_hle_frame(activity, status_reads);
}

// ---- one step --------------------------------------------------------------

static void run_views(int view) {
  // Chains from view to view while the pc lands on a valid one, so the cycles are measured once
  // for the whole chain. The exit flag is cleared before each entry, because cyc_view_on_ram_write
  // sets it when a running view loses its validity.
  CycStats& s = g_cyc_stats;
  const u64 start = g_cyc_hw.cycles;
  do {
    s.native_calls += 1;
    s.frame_native_calls += 1;
    g_cyc_view_exit = 0;
    g_cyc_view_table[view]->entry();
    if (g_cyc_view_exit) {
      s.native_exits += 1;
      cyc_ring_record(CYC_EV_VIEW_EXIT, g_cyc_cpu.pc, (u32)view);
    }
  } while (!g_cyc_run_stop && !g_cyc_cpu.jammed && (view = cyc_view_lookup(g_cyc_cpu.pc)) >= 0);
  const u64 spent = g_cyc_hw.cycles - start;
  s.native_cycles += spent;
  s.native_cycles_total += spent;
}

// Order matters here: a jammed CPU only spends a read cycle so that time goes on, a matching view
// comes before the interpreter, and what is left is interpreted and booked by where the
// instruction started.
void cyc_cpu_step() {
  CycCpu& c = g_cyc_cpu;
  if (__builtin_expect(c.jammed, 0)) {
    cyc_bus_cycle_begin(0xFFFF, CYC_ACCESS_READ);
    cyc_bus_read(0xFFFF);
    cyc_bus_cycle_end(0);
    return;
  }
  if (__builtin_expect(g_cyc_native_enabled && g_cyc_view_count, 0)) {
    const int view = cyc_view_lookup(c.pc);
    if (view >= 0) {
      run_views(view);
      return;
    }
  }
  CycStats& s = g_cyc_stats;
  const u16 pc = c.pc;
  // The usual case first: code in PRG ROM, which is neither RAM code nor
  // counted by address.
  if (pc >= 0x8000) {
    const u32 rom_slot = g_cyc_cart.prg_slots[(pc >> 12) & 7];
    if (!(rom_slot & (CYC_SLOT_OPEN | CYC_SLOT_RAM)) && !s.rom_counts) {
      const u64 start = g_cyc_hw.cycles;
      cyc_cpu_execute();
      s.cycles_prg_rom += g_cyc_hw.cycles - start;
      return;
    }
  }
  const u32 slot = pc >= 0x8000 ? g_cyc_cart.prg_slots[(pc >> 12) & 7] : 0;
  // Unlike cart_ram_code, this is also true for an open slot, so code running there is captured
  // and its cycles go to cartridge RAM.
  const bool slot_ram = pc >= 0x8000 && (slot & (CYC_SLOT_OPEN | CYC_SLOT_RAM));
  const bool ram_code = pc < 0x2000 || (pc >= 0x6000 && pc < 0x8000) || slot_ram;
  if (s.rom_counts && pc >= 0x8000 && !slot_ram) {
    const u32 bank = slot >> 12;
    // Each 4 KiB bank has eight rows, one per slot it can be seen in. Bank 3 at $A123 gives (3 * 8
    // + 2) * 4096 + 0x123 = 106787.
    if (bank < g_cyc_cart.prg_banks) s.rom_counts[(bank * 8 + ((pc >> 12) & 7)) * 4096 + (pc & 0xFFF)] += 1;
  } else if (s.ram_counts && ram_code) {
    s.ram_counts[pc] += 1;
    u8 op;
    // 32 bytes per address form a bit set of the opcodes seen there: opcode 0xA9 sets bit 1 of
    // byte 21.
    if (s.opcode_maps && cyc_bus_peek(pc, &op)) s.opcode_maps[(u32)pc * 32 + (op >> 3)] |= (u8)(1 << (op & 7));
  }
  if (ram_code) cyc_capture_step(pc);
  const u64 before = g_cyc_hw.cycles;
  cyc_cpu_execute();
  const u64 spent = g_cyc_hw.cycles - before;
  if (pc < 0x2000) s.cycles_ram += spent;
  else if (pc < 0x6000) s.cycles_other += spent;
  else if (pc < 0x8000 || slot_ram) s.cycles_cart_ram += spent;
  else s.cycles_prg_rom += spent;
}

// ---- view index and descriptor check ---------------------------------------

int cyc_view_index_of(u16 address) {
  // Internal RAM keeps its address as index; $6000-$DFFF follows it as 0x800-0x87FF when the disk
  // system is present. Mirrors from $0800 up have no index, so no view is found for them.
  if (address < 0x800) return address;
  if (s_view_disk && address >= 0x6000 && address < 0xE000) return address - 0x5800;
  return -1;
}

// Lookup, index building and the RAM comparison use the tables without further tests, so they rely
// on this check. chunks holds start and length pairs; expected holds the bytes of all chunks one
// after another.
bool cyc_view_check_desc(const CycViewDesc* d) {
  // A view without code or with missing tables could never run safely.
  if (!d || !d->entry) return false;
  if ((d->pc_count && !d->pcs) || (d->chunk_count && (!d->chunks || !d->expected))) return false;
  for (u32 i = 0; i < d->pc_count; i++)
    if (cyc_view_index_of(d->pcs[i]) < 0) return false;
  for (u32 j = 0; j < d->chunk_count; j++) {
    const u32 start = d->chunks[2 * j], len = d->chunks[2 * j + 1];
    if (len < 1 || start + len - 1 > 0xFFFF) return false;
    const int first = cyc_view_index_of((u16)start);
    const int last = cyc_view_index_of((u16)(start + len - 1));
    // Both ends can have an index while the middle does not. From $07F0 to $6010 the indexes span
    // 0x21 bytes but the length is 0x5821, so the chunk is refused.
    if (first < 0 || last < 0 || (u32)(last - first + 1) != len) return false;
    if (start < 0x200 && start + len > 0x100) return false;  // the stack page changes all the time
  }
  return true;
}

// ---- initialisation --------------------------------------------------------

static void release_index(CycViewIndex& x) {
  free(x.offsets);
  free(x.views);
  free(x.bytes);
  x = CycViewIndex{};
}

// Builds one compressed index from per-index counts (pass 1) and fills it
// in table order (pass 2). False when memory runs out.
static bool build_index(CycViewIndex& x, bool bytes) {
  // Counts go one place up, so that after summing, row i lies between offsets[i] and offsets[i +
  // 1]. Counts 2, 0, 1 give offsets 0, 2, 2, 3. On failure the arrays stay partly built and the
  // caller releases them.
  const u32 n = g_cyc_view_count;
  u64 total = 0;
  for (int pass = 0; pass < 2; pass++) {
    u32* fill = nullptr;
    if (pass == 1) {
      for (u32 i = 0; i < CYC_VIEW_INDEXES; i++) x.offsets[i + 1] += x.offsets[i];
      total = x.offsets[CYC_VIEW_INDEXES];
      // At least one element is asked for, because malloc(0) may return null and would look like a
      // failure.
      x.views = (u32*)malloc((total ? total : 1) * sizeof(u32));
      if (bytes) x.bytes = (u8*)malloc(total ? total : 1);
      fill = (u32*)calloc(CYC_VIEW_INDEXES, sizeof(u32));
      if (!x.views || (bytes && !x.bytes) || !fill) {
        free(fill);
        return false;
      }
    }
    for (u32 v = 0; v < n; v++) {
      if (g_cyc_view_state[v] == 3) continue;
      const CycViewDesc* d = g_cyc_view_table[v];
      if (!bytes) {
        for (u32 i = 0; i < d->pc_count; i++) {
          const u32 idx = (u32)cyc_view_index_of(d->pcs[i]);
          if (pass == 0) x.offsets[idx + 1] += 1;
          else x.views[x.offsets[idx] + fill[idx]++] = v;
        }
        continue;
      }
      u32 e = 0;
      for (u32 j = 0; j < d->chunk_count; j++) {
        const u32 first = (u32)cyc_view_index_of(d->chunks[2 * j]);
        for (u32 k = 0; k < d->chunks[2 * j + 1]; k++, e++) {
          const u32 idx = first + k;
          if (pass == 0) {
            x.offsets[idx + 1] += 1;
            g_cyc_write_watch[idx] = 1;
          } else {
            const u32 at = x.offsets[idx] + fill[idx]++;
            x.views[at] = v;
            x.bytes[at] = d->expected[e];
          }
        }
      }
    }
    if (pass == 1) free(fill);
  }
  return true;
}

void cyc_view_init() {
  CycStats& s = g_cyc_stats;
  s.native_cycles = s.native_calls = 0;
  s.views_validated = s.views_rejected = s.views_invalidated = 0;
  s.native_exits = 0;
  s.frame_native_calls = s.frame_validations = s.valid_views = 0;
  g_cyc_capture_count = 0;
  g_cyc_view_exit = 0;
  // Must be set before any descriptor is checked, since cyc_view_index_of depends on it.
  s_view_disk = g_cyc_cart.mapper == 20;
  free(g_cyc_view_state);
  g_cyc_view_state = nullptr;
  release_index(g_cyc_view_index);
  release_index(g_cyc_view_bytes);
  memset(g_cyc_write_watch, 0, sizeof g_cyc_write_watch);
  g_cyc_write_watch_fn = cyc_view_on_ram_write;

  g_cyc_view_index.offsets = (u32*)calloc(CYC_VIEW_INDEXES + 1, sizeof(u32));
  g_cyc_view_bytes.offsets = (u32*)calloc(CYC_VIEW_INDEXES + 1, sizeof(u32));
  if (g_cyc_view_count && g_cyc_view_table) g_cyc_view_state = (u8*)calloc(g_cyc_view_count, 1);
  const bool have_views = g_cyc_view_count && g_cyc_view_table;
  if (!g_cyc_view_index.offsets || !g_cyc_view_bytes.offsets || (have_views && !g_cyc_view_state)) {
    // Out of memory: no index, so every lookup fails.
    release_index(g_cyc_view_index);
    release_index(g_cyc_view_bytes);
    free(g_cyc_view_state);
    g_cyc_view_state = nullptr;
    return;
  }
  if (!have_views) return;
  for (u32 v = 0; v < g_cyc_view_count; v++) {
    const bool ok = cyc_view_check_desc(g_cyc_view_table[v]);
    g_cyc_view_state[v] = ok ? 0 : 3;
    s.valid_views += ok;
  }
  // Dropping both indexes together makes every lookup return -1, so all code is interpreted.
  if (!build_index(g_cyc_view_index, false) || !build_index(g_cyc_view_bytes, true)) {
    release_index(g_cyc_view_index);
    release_index(g_cyc_view_bytes);
    memset(g_cyc_write_watch, 0, sizeof g_cyc_write_watch);
  }
}

// ---- lookup and validation -------------------------------------------------

static u8 view_ram_byte(u32 index) {
  return index < 0x800 ? g_cyc_hw.ram[index] : g_cyc_cart.ram[index - 0x800];
}

static bool view_matches_ram(const CycViewDesc* d) {
  u32 e = 0;
  for (u32 j = 0; j < d->chunk_count; j++) {
    const u32 first = (u32)cyc_view_index_of(d->chunks[2 * j]);
    for (u32 k = 0; k < d->chunks[2 * j + 1]; k++, e++)
      if (view_ram_byte(first + k) != d->expected[e]) return false;
  }
  return true;
}

// A valid view is returned without comparing RAM, which holds only as long as writes to watched
// bytes are reported. Otherwise untested views are compared in table order, and a mismatch is
// remembered so that it is not compared again until one of its bytes is written.
int cyc_view_lookup(u16 address) {
  const int idx = cyc_view_index_of(address);
  if (idx < 0 || !g_cyc_view_index.offsets || !g_cyc_view_state) return -1;
  const u32 b = g_cyc_view_index.offsets[idx], e = g_cyc_view_index.offsets[idx + 1];
  for (u32 i = b; i < e; i++)
    if (g_cyc_view_state[g_cyc_view_index.views[i]] == 1) return (int)g_cyc_view_index.views[i];
  CycStats& s = g_cyc_stats;
  for (u32 i = b; i < e; i++) {
    const u32 v = g_cyc_view_index.views[i];
    if (g_cyc_view_state[v] != 0) continue;
    if (!view_matches_ram(g_cyc_view_table[v])) {
      g_cyc_view_state[v] = 2;
      s.views_rejected += 1;
      cyc_ring_record(CYC_EV_VIEW_REJECT, address, v);
      continue;
    }
    g_cyc_view_state[v] = 1;
    s.views_validated += 1;
    s.frame_validations += 1;
    cyc_ring_record(CYC_EV_VIEW_VALID, address, v);
    return (int)v;
  }
  return -1;
}

// ---- write watch -----------------------------------------------------------

void cyc_view_on_ram_write(u32 index, u8 value) {
  // Any write to a covered byte ends validity, even one that stores the same value; the next
  // lookup then compares the whole view again.
  const CycViewIndex& x = g_cyc_view_bytes;
  if (index >= CYC_VIEW_INDEXES || !x.offsets || !g_cyc_view_state) return;
  const u32 b = x.offsets[index], e = x.offsets[index + 1];
  bool expected = false;
  for (u32 i = b; i < e; i++) {
    const u32 v = x.views[i];
    if (x.bytes[i] == value) expected = true;
    if (g_cyc_view_state[v] == 1) {
      g_cyc_view_state[v] = 0;
      g_cyc_stats.views_invalidated += 1;
      g_cyc_view_exit = 1;  // compiled code that is running returns
      cyc_ring_record(CYC_EV_VIEW_INVALID, (u16)(index < 0x800 ? index : index + 0x5800), v);
    } else if (g_cyc_view_state[v] == 2) {
      g_cyc_view_state[v] = 0;  // tried again at its next lookup
    }
  }
  // Noted only when no view covering this byte expects the new value. The note carries the image
  // hash of the first view in the row.
  if (g_cyc_capture_on && b != e && !expected)
    cyc_view_note_volatile((u16)(index < 0x800 ? index : index + 0x5800), value,
                           g_cyc_view_table[x.views[b]]->image_hash, 1);
}

// ---- volatile notes --------------------------------------------------------

static u32 note_slot(u32 cap, u16 address, u8 value, u32 image_hash) {
  // The mask works as a remainder only for a power of two, which 1024 and its doublings keep.
  return (cap - 1) & (((u32)address * 0x9E3779B1u) ^ ((u32)value * 0x9E37u) ^ image_hash);
}

void cyc_view_note_volatile(u16 address, u8 value, u32 image_hash, u32 count) {
  // Keeps the table at most half full, so probing always meets a free slot. With 512 entries in
  // 1024 slots, 1024 < 1026 and the table doubles. If that allocation fails, the old table stays
  // and this note is counted as dropped.
  if (g_cyc_volatile_capacity < 2 * (u64)g_cyc_volatile_entries + 2) {
    const u32 cap = g_cyc_volatile_capacity ? g_cyc_volatile_capacity * 2 : 1024;
    CycVolatileNote* t = (CycVolatileNote*)calloc(cap, sizeof(CycVolatileNote));
    if (!t) {
      g_cyc_capture_dropped += 1;
      return;
    }
    for (u32 i = 0; i < g_cyc_volatile_capacity; i++) {
      const CycVolatileNote& n = g_cyc_volatile_notes[i];
      if (!n.used) continue;
      // Slots depend on the capacity, so each note is hashed anew instead of being copied in
      // place.
      u32 s = note_slot(cap, n.address, n.value, n.image_hash);
      while (t[s].used) s = (s + 1) & (cap - 1);
      t[s] = n;
    }
    free(g_cyc_volatile_notes);
    g_cyc_volatile_notes = t;
    g_cyc_volatile_capacity = cap;
  }
  const u32 cap = g_cyc_volatile_capacity;
  u32 s = note_slot(cap, address, value, image_hash);
  while (g_cyc_volatile_notes[s].used) {
    CycVolatileNote& n = g_cyc_volatile_notes[s];
    if (n.image_hash == image_hash && n.address == address && n.value == value) {
      // Stops at the largest value instead of wrapping: 0xFFFFFFF0 plus 0x20 gives 0xFFFFFFFF.
      n.count = count > 0xFFFFFFFFu - n.count ? 0xFFFFFFFFu : n.count + count;
      return;
    }
    s = (s + 1) & (cap - 1);
  }
  g_cyc_volatile_notes[s] = CycVolatileNote{image_hash, count, address, value, 1};
  g_cyc_volatile_entries += 1;
}

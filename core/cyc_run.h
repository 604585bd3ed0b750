// Frame runner, CPU step and RAM views.
//
// cyc_run_frame is the only way the host advances the machine. A RAM view is
// natively compiled code for a routine the program copies into RAM; it is
// valid only while those RAM bytes are unchanged. This build has no views
// (the table is empty), so every step runs on the interpreter.
#pragma once

#include "core/cyc_types.h"

// Run flags: stop stepping (set by the PPU at the frame end and the
// callback line), the frame ended, the callback line was reached.
extern u8 g_cyc_run_stop;
extern u8 g_cyc_frame_done;
extern u8 g_cyc_line_hit;
// Called once per frame when the PPU reaches g_cyc_line_callback_line
// (-1 = none).
extern void (*g_cyc_line_callback)();
extern int g_cyc_line_callback_line;
// Frames run since power-on.
extern u32 g_cyc_frame;
// Views may run (cleared by --interp-only and the menu preview).
extern u8 g_cyc_native_enabled;

struct CycStats {
  u64 native_cycles;
  u64 native_calls;
  u64 views_validated;
  u64 views_rejected;
  u64 views_invalidated;
  u64 native_exits;
  u64 native_cycles_total;
  // Coverage counters, allocated zeroed by the runtime for a miss log.
  u32* rom_counts;     // prg_banks x 32,768: (bank, CPU slot, offset)
  u32* ram_counts;     // 65,536: instruction starts per CPU address
  u8* opcode_maps;     // 65,536 x 32 bytes: opcode sets per CPU address
  // Interpreted cycles by where the instruction started.
  u64 cycles_ram;
  u64 cycles_cart_ram;
  u64 cycles_prg_rom;
  u64 cycles_other;
  u32 frame_native_calls;
  u32 frame_validations;
  u32 valid_views;
};
extern CycStats g_cyc_stats;

// One compiled RAM view.
struct CycViewDesc {
  void (*entry)();        // works on the machine records, returns to the interpreter
  const u16* pcs;         // entry addresses
  const u16* chunks;      // (start, length) pairs of the RAM bytes it was compiled from
  const u8* expected;     // those bytes, chunk after chunk
  u16 pc_count;
  u16 chunk_count;
  u32 image_hash;
};

// View index space: $0000-$07FF, and $6000-$DFFF of a disk program as
// $0800-$87FF.
constexpr u32 CYC_VIEW_INDEXES = 34816;

// Compressed index: for index i, entries [offsets[i], offsets[i+1]).
struct CycViewIndex {
  u32* offsets;     // CYC_VIEW_INDEXES + 1
  u32* views;       // view numbers
  u8* bytes;        // expected byte per entry (g_cyc_view_bytes only)
};

extern const CycViewDesc* const* g_cyc_view_table;
extern u32 g_cyc_view_count;
// Per view: 0 unchecked, 1 valid, 2 rejected, 3 malformed.
extern u8* g_cyc_view_state;
// Compiled code sets it to hand control back.
extern u8 g_cyc_view_exit;
extern CycViewIndex g_cyc_view_index;
extern CycViewIndex g_cyc_view_bytes;
// One byte per view index: a view depends on that RAM byte.
extern u8 g_cyc_write_watch[CYC_VIEW_INDEXES];
// Called before a watched byte changes, with (index, new value).
extern void (*g_cyc_write_watch_fn)(u32 index, u8 value);

// Writes to view bytes that no view expected (for the capture log).
struct CycVolatileNote {
  u32 image_hash;
  u32 count;
  u16 address;
  u8 value;
  u8 used;
};
static_assert(sizeof(CycVolatileNote) == 12);
extern CycVolatileNote* g_cyc_volatile_notes;
extern u32 g_cyc_volatile_capacity;
extern u32 g_cyc_volatile_entries;

// Runs one frame: until the PPU starts vertical blank.
void cyc_run_frame();
// One step: an idle read when jammed, a view run, or one instruction.
void cyc_cpu_step();
// Resets view state and statistics and rebuilds the indexes.
void cyc_view_init();
// View number to run at `address`, or -1.
int cyc_view_lookup(u16 address);
// The descriptor is well-formed (entries indexed, chunks contiguous and
// clear of the stack page).
bool cyc_view_check_desc(const CycViewDesc* desc);
// Write-watch callback: runs before a watched byte changes.
void cyc_view_on_ram_write(u32 index, u8 value);
// Counts a write that no view expected.
void cyc_view_note_volatile(u16 address, u8 value, u32 image_hash, u32 count);
// View index of a CPU address, or -1.
int cyc_view_index_of(u16 address);

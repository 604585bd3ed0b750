// Frame runner, CPU step and RAM views.
#include "core/cyc_run.h"

u8 g_cyc_run_stop;
u8 g_cyc_frame_done;
u8 g_cyc_line_hit;
void (*g_cyc_line_callback)();
int g_cyc_line_callback_line = -1;
u32 g_cyc_frame;
u8 g_cyc_native_enabled = 1;
CycStats g_cyc_stats;

const CycViewDesc* const* g_cyc_view_table;
u32 g_cyc_view_count;
u8* g_cyc_view_state;
u8 g_cyc_view_exit;
CycViewIndex g_cyc_view_index;
CycViewIndex g_cyc_view_bytes;
u8 g_cyc_write_watch[CYC_VIEW_INDEXES];
void (*g_cyc_write_watch_fn)(u32 index, u8 value);
CycVolatileNote* g_cyc_volatile_notes;
u32 g_cyc_volatile_capacity;
u32 g_cyc_volatile_entries;

// stand-in: the frame runner follows once the CPU and PPU exist
void cyc_run_frame() {}
void cyc_cpu_step() {}
void cyc_view_init() {}
int cyc_view_lookup(u16) { return -1; }
bool cyc_view_check_desc(const CycViewDesc*) { return false; }
void cyc_view_on_ram_write(u32, u8) {}
void cyc_view_note_volatile(u16, u8, u32, u32) {}
int cyc_view_index_of(u16 address) { return address < 0x800 ? (int)address : -1; }

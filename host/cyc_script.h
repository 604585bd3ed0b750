// Scripted input of automated runs: the virtual-controller script, the pad
// and disk script, the disk-event schedule and the Zapper schedule.
#pragma once

#include "core/cyc_types.h"

struct CycVirtualPadStep {
  i32 frame;
  u32 buttons;   // bit n = SDL controller button n
  i16 axes[6];   // SDL axis order
};

struct CycInputStep {
  i32 frame;
  u8 player;     // 0..3
  u8 buttons;    // a pad byte
};

struct CycZapperStep {
  i32 frame;
  i32 x;
  i32 y;
  u32 trigger;   // 0 or 1
};

struct CycDiskEvent {
  i32 frame;
  u8 kind;       // 'E' eject, 'I' insert, 'S' select, 'A' action
  i32 side;      // -1 none
};

// A growable list with the cursor of the next entry to apply.
template <typename T>
struct CycScriptList {
  T* items;
  u32 count;
  u32 capacity;
  u32 next;
};

extern CycScriptList<CycVirtualPadStep> g_cyc_virtual_pad_steps;
extern CycScriptList<CycInputStep> g_cyc_input_steps;
extern CycScriptList<CycZapperStep> g_cyc_zapper_steps;
extern CycScriptList<CycDiskEvent> g_cyc_disk_events;
// The pad bytes the input steps write (players 1..4; the console reads 1 and 2).
extern u8 g_cyc_script_pads[4];

// Reads the file named by g_cyc_virtual_pad_path. False after a line on stderr.
bool cyc_input_load_virtual_pad();

// Reads a pad and disk script. False after a line on stderr.
bool cyc_script_load_input(const char* path);

// Schedules one disk event; false when the kind or side is refused.
bool cyc_script_add_disk_event(i32 frame, const char* kind, const char* side);

// "1A".."9B", "A", "B" or a number 0..255 to a side index; -1 when invalid.
i32 cyc_script_parse_side(const char* text);

// Applies the input steps due at `frame` to g_cyc_script_pads.
void cyc_script_apply_input(i32 frame);

// Applies the disk events due at `frame`.
void cyc_script_apply_disk_events(u32 frame);

// Reads a Zapper schedule. False after a line on stderr.
bool cyc_script_load_zapper(const char* path);

// Applies the Zapper steps due at `frame` to the Zapper's aim and trigger.
void cyc_script_apply_zapper(i32 frame);

// Skips the input, disk and Zapper entries before `frame` (a loaded state).
void cyc_script_skip_before(i32 frame);

// Frees every list and resets the cursors and pad bytes.
void cyc_script_reset();

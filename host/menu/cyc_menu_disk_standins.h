// The disk-button controller and the disk assistance as the menu's disk rows
// call them. Those modules are not built yet: cyc_menu_disk_standins.cpp holds
// the least bodies (grep "stand-in:"); the real modules replace this header.
#pragma once

#include "core/cyc_types.h"

// What a press or a choice did.
enum CycDiskAction : i32 {
  CYC_DISK_NONE = 0,
  CYC_DISK_PEEK = 1,
  CYC_DISK_SWAP = 2,
  CYC_DISK_NEXT_SIDE = 3,
  CYC_DISK_INSERT = 4,
};

// The disk-button controller.
struct CycDiskControl {
  u64 user_data;
  i32 (*current_side)(u64 user);
  i32 (*side_count)(u64 user);
  bool (*eject)(u64 user);
  bool (*insert)(u64 user, i32 side);
  bool (*motor_on)(u64 user);
  bool (*busy_writing)(u64 user);
  const char* (*save_status)(u64 user);
  u32 press_window_ms;
  u32 swap_delay_frames;
  u64 press_deadline_ms;
  u8 shown;
  i32 target;     // side to put in, -1 none pending
  u8 wait_write;  // the eject waits for a write run
  i32 insert_frame;
  i32 last_side;
  u32 presses, peeks, swaps, inserts;
};

// A snapshot of the drive for overlays and the menu.
struct CycDiskStatus {
  u8 visible;
  u8 swap_pending;
  u8 waiting_for_write;
  i32 current_side;
  i32 target_side;
  i32 next_side;
  i32 side_count;
  u8 motor_on;
  const char* save_status;  // null when empty
};

CycDiskControl* cyc_disk_control();
bool cyc_disk_status(CycDiskControl* control, u64 now_ms, CycDiskStatus* out);
// Press the button (and log it); choose a side directly.
CycDiskAction cyc_disk_action_run(u64 now_ms, i32 frame);
CycDiskAction cyc_disk_action_select(u64 now_ms, i32 frame, i32 side);
// Immediate moves; both drop a pending swap.
bool cyc_disk_eject(i32 frame);
bool cyc_disk_insert(i32 frame, i32 side);

// The two assistance switches: 0 auto-swap, 1 fast-load.
struct CycFdsHleSwitch {
  const char* word;
  const char* config_key;
  const char* label;
  const char* help;
};
extern const CycFdsHleSwitch g_fds_hle_switches[2];

// How the switches were decided.
struct CycFdsHleResolved {
  u8 auto_on, fast_on;
  u8 auto_refused, fast_refused;
  const char* auto_reason;
  const char* fast_reason;
  const char* auto_source;  // "default", "game.toml", "settings", "env" or "cli"
  const char* fast_source;
  u8 assist_possible;
};
extern CycFdsHleResolved g_fds_hle_resolved;
extern char g_fds_hle_status[48];

// Sets the settings source of switch `index` (-1 when bit 7 of value is set,
// else on or off) and applies it.
void cyc_fds_hle_toggle(u32 index, i32 value);

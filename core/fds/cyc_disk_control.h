// The disk button: one control that shows which side is in, takes the disk
// out and puts the next side in 30 frames later without cutting a write;
// the direct moves of the menu and the control server; the status snapshot
// the overlays show. It reaches the drive only through its callbacks.
#pragma once

#include "core/cyc_types.h"

// What a press or a choice did ("none", "peek", "swap", "next side", "insert").
enum CycDiskAction : i32 {
  CYC_DISK_NONE = 0,
  CYC_DISK_PEEK = 1,
  CYC_DISK_SWAP = 2,
  CYC_DISK_NEXT_SIDE = 3,
  CYC_DISK_INSERT = 4,
};
extern const char* const g_disk_action_names[5];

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
  i32 target;      // side to put in, -1 none pending
  u8 wait_write;   // the eject waits for a write run to end
  i32 insert_frame;
  i32 last_side;
  u32 presses, peeks, swaps, inserts;
};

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

// Frame of the latest operation (for the "[cyc disk]" lines).
extern i32 g_disk_frame;
// Last side a user, menu, control-server or script action ejected or inserted.
extern i32 g_disk_last_action_side;

// The controller, made with the disk-set callbacks on first use.
CycDiskControl* cyc_disk_control();
// The disk button: peek first, then swap / next side / insert.
CycDiskAction cyc_disk_press(CycDiskControl* control, u64 now_ms, i32 frame);
// Starts a change to side: ejects now (or after the write run) and puts it
// in swap_delay_frames later.
CycDiskAction cyc_disk_choose(CycDiskControl* control, i32 frame, i32 side);
// Fills status; returns its visible flag.
bool cyc_disk_status(CycDiskControl* control, u64 now_ms, CycDiskStatus* out);
// Press and log "[cyc disk] ... disk action: ..." (menu, control server, scripts).
CycDiskAction cyc_disk_action_run(u64 now_ms, i32 frame);
// Chooses a side directly (menu, control server "choose").
CycDiskAction cyc_disk_action_select(u64 now_ms, i32 frame, i32 side);
// Once per frame; true when it ejected or inserted.
bool cyc_disk_action_frame(u64 now_ms, i32 frame);
// Immediate moves; both drop a pending swap and fail in the wrong drive state.
bool cyc_disk_eject(i32 frame);
bool cyc_disk_insert(i32 frame, i32 side);

// The disk-set callbacks the controller is made with.
i32 cyc_disk_cb_current_side(u64 user);
i32 cyc_disk_cb_side_count(u64 user);
bool cyc_disk_cb_eject(u64 user);
bool cyc_disk_cb_insert(u64 user, i32 side);
bool cyc_disk_cb_motor_on(u64 user);
bool cyc_disk_cb_busy_writing(u64 user);
const char* cyc_disk_cb_save_status(u64 user);

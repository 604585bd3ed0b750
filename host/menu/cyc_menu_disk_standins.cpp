// Least bodies of the disk-button controller and the disk assistance for the
// menu's disk rows, until those modules exist.
#include "host/menu/cyc_menu_disk_standins.h"

#include "host/cyc_standins.h"

// stand-in: disk assistance not built; nothing was decided (every source "default").
CycFdsHleResolved g_fds_hle_resolved;
// stand-in: disk assistance not built; no status text.
char g_fds_hle_status[48];

// stand-in: disk-button controller not built; an idle controller without callbacks.
CycDiskControl* cyc_disk_control() {
  static CycDiskControl c = {0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 3000, 30,
                             0, 0,       -1,      0,       0,       -1,      0,       0,       0,    0};
  return &c;
}

// stand-in: disk-button controller not built; the drive as the disk set has it, never shown.
bool cyc_disk_status(CycDiskControl* control, u64, CycDiskStatus* out) {
  *out = CycDiskStatus{};
  out->current_side = g_fds_current_side;
  out->side_count = (i32)g_fds_side_count;
  out->target_side = control ? control->target : -1;
  out->swap_pending = out->target_side >= 0;
  out->waiting_for_write = control ? control->wait_write : 0;
  out->next_side = -1;
  return false;
}

// stand-in: disk-button controller not built; a press does nothing.
CycDiskAction cyc_disk_action_run(u64, i32) { return CYC_DISK_NONE; }
// stand-in: disk-button controller not built; no side can be chosen.
CycDiskAction cyc_disk_action_select(u64, i32, i32) { return CYC_DISK_NONE; }
// stand-in: disk-button controller not built; the disk cannot be moved.
bool cyc_disk_eject(i32) { return false; }
// stand-in: disk-button controller not built; the disk cannot be moved.
bool cyc_disk_insert(i32, i32) { return false; }
// stand-in: disk assistance not built; a switch change has no effect.
void cyc_fds_hle_toggle(u32, i32) {}

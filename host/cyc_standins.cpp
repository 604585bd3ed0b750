// Least honest bodies for the parts that are not built yet.
#include "host/cyc_standins.h"

#include <cstdio>

// stand-in: the disk system is not built; the drive is always empty and no
// disk program can be started, so there is no side to eject or insert.
int g_fds_current_side = -1;
u32 g_fds_side_count = 0;
i32 g_disk_last_action_side = -1;

bool cyc_fds_eject(int) { return false; }          // stand-in: disk drive not built
bool cyc_fds_insert(int, int) { return false; }    // stand-in: disk drive not built
void cyc_fds_hle_cancel() {}                        // stand-in: disk assistance not built
// stand-in: disk saves not built; with no disk program there is nothing to write.
bool cyc_fds_disksave_write(int) { return g_fds_side_count == 0; }
void cyc_fds_disksave_autosave(u32) {}              // stand-in: disk saves not built
bool cyc_disk_action_frame(u64, u32) { return false; }  // stand-in: disk actions not built

// stand-in: battery saves are not built; no save path can be made.
bool cyc_save_path(const char*, const char*, char out[1024]) {
  out[0] = 0;
  return false;
}

// stand-in: battery saves are not built; a named save cannot be read.
bool cyc_battery_load(const char* path, CycNvRegion) {
  if (!path) return true;
  fprintf(stderr, "cannot read save %s: battery saves are not built\n", path);
  return false;
}

// stand-in: battery saves are not built; a named save cannot be written.
bool cyc_battery_write(const char* path, CycNvRegion) {
  if (!path) return true;
  fprintf(stderr, "cannot write save %s; previous file retained\n", path);
  return false;
}

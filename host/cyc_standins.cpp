// Least honest bodies for the parts that are not built yet.
#include "host/cyc_standins.h"

#include <cstdio>

i32 g_disk_last_action_side = -1;

void cyc_fds_hle_cancel() {}                        // stand-in: disk assistance not built
// stand-in: disk saves not built; without a disk-save path a write has
// nothing to do and succeeds (the disk changes stay in memory).
bool cyc_fds_disksave_write(int) { return true; }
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

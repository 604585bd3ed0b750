// Least honest bodies of the disk system's entry checks.
#include "host/cyc_disk_standins.h"

#include <cstdio>

// stand-in: disk system not built; no file is a disk image.
bool cyc_file_is_disk_image(const char*) { return false; }

// stand-in: disk system not built; no BIOS can be read.
int cyc_fds_bios_check(const char*, i32, i32, char status[160]) {
  snprintf(status, 160, "disk system not built");
  return 1;
}

// stand-in: disk system not built; no BIOS can be found.
int cyc_fds_bios_resolve(const CycBiosChoice*, i32, char status[160]) {
  snprintf(status, 160, "disk system not built");
  return 1;
}

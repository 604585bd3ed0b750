// Calls into parts of the console model that are not built yet: the disk
// system and its saves, and battery saves. Each body is the
// least honest one (grep "stand-in:").
#pragma once

#include <cstddef>

#include "core/cyc_machine.h"
#include "core/cyc_types.h"

#include "core/fds/cyc_fds.h"

// Disk system: assistance and disk saves.
extern i32 g_disk_last_action_side;
void cyc_fds_hle_cancel();
bool cyc_fds_disksave_write(int trigger);
void cyc_fds_disksave_autosave(u32 frame);
bool cyc_disk_action_frame(u64 now_ms, u32 frame);

// Battery saves.
bool cyc_save_path(const char* image, const char* extension, char out[1024]);
bool cyc_battery_load(const char* path, CycNvRegion region);
bool cyc_battery_write(const char* path, CycNvRegion region);


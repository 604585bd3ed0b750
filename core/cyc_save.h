// Battery saves: where save files live, and the raw dump of a cartridge's
// nonvolatile memory (written atomically through cyc_file_write_atomic).
#pragma once

#include <cstddef>

#include "core/cyc_types.h"

// The path "<exe folder>/saves/<image name without its extension>.<ext>"
// into out, creating the saves folder. False when the folder cannot be
// made or the path does not fit.
bool cyc_save_path(const char* image, const char* extension, char out[1024]);

// Loads battery save `kind` (0 the cartridge's, 1 the Datach's shared
// EEPROM) from path. A null path or a missing file succeeds (memory stays
// as power-on made it); a file of the wrong size or one that cannot be read
// fails with a line on stderr and leaves the memory unchanged.
bool cyc_battery_load(const char* path, u32 kind);

// Writes battery save `kind` to path atomically. A null path succeeds; no
// nonvolatile memory fails silently; a failed write keeps the old file.
bool cyc_battery_write(const char* path, u32 kind);

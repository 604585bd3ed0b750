// The disk system's entry checks the runtime and the launcher bridge call;
// kept apart so that the disk system's own module replaces this file whole.
#pragma once

#include "core/cyc_types.h"

struct CycBiosChoice;

// The whole file is not a cartridge image and the disk probe accepts it.
bool cyc_file_is_disk_image(const char* path);

// Checks one BIOS file: 0 valid, 1 unreadable, 2 wrong; a status line in `status`.
int cyc_fds_bios_check(const char* path, i32 disk_image, i32 reserved, char status[160]);

// Finds the BIOS (command line, then config.ini, then the game's path); 0
// when a valid one is found; a status line in `status`.
int cyc_fds_bios_resolve(const CycBiosChoice* choice, i32 reserved, char status[160]);

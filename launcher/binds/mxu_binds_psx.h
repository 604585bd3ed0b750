// The psx form of keybinds.ini: five players, 24 DualShock inputs, a
// primary and a second key each.
#pragma once

#include <cstdint>

extern const char* const MxuPsxInputNames[24];  // up .. rs_right
extern int32_t g_mxu_psx_keys[5][24];
extern int32_t g_mxu_psx_keys_alt[5][24];
extern int32_t g_mxu_psx_loaded;

// Every player's primary keys := the defaults, second keys := 0.
void mxu_binds_psx_defaults();
// The same for player 0..4 alone.
void mxu_binds_psx_defaults(int player);
// Parses the file; the number of recognised lines naming a face button,
// l1, r1 or a stick input (-1 when the file cannot be read).
int mxu_binds_psx_read(const char* path);
// Writes the whole file.
void mxu_binds_psx_write(const char* path);
// Defaults, then the file (an outdated one is rewritten) or a new file.
void mxu_binds_psx_load(const char* path);

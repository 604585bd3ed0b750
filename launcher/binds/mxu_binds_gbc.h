// The gb/gbc runtime_prefs.ini: two keys for each of eight buttons, with
// keys bound twice reduced to one place.
#pragma once

#include <cstdint>

extern const char* const MxuGbcButtonNames[8];  // up, down, left, right, a, b, start, select
extern int32_t g_mxu_gbc_keys[8][2];
extern int32_t g_mxu_gbc_loaded;

// Parses the file's keyboard lines; false when it cannot be read.
bool mxu_binds_gbc_read(const char* path);
// Writes the sixteen keyboard lines in place (replacing the first match
// anywhere, else appending), keeping every other line.
void mxu_binds_gbc_write(const char* path);
// Defaults, the file when a path is given, then duplicate removal.
void mxu_binds_gbc_load(const char* path);

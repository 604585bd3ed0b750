// The generic form of keybinds.ini ("Controller Keybinds"): two players,
// 16 buttons each, for every family without a form of its own.
#pragma once

#include <cstdint>

extern const char* const MxuGenericButtons[16];  // a b x y l r start select up down left right l2 r2 l3 r3
extern const int32_t MxuGenericDefaults[16];  // of each player
extern int32_t g_mxu_generic_keys[2][16];
// The generic file: always this relative name, never the dispatcher's path.
extern char g_mxu_generic_path[1024];

// Writes the whole generic file; "[Keybinds] Wrote <path>" on stdout.
void mxu_binds_generic_write(const char* path);
// Reads g_mxu_generic_path into the table; "[Keybinds] Loaded <path>" on
// stdout. False (table untouched, nothing printed) when it cannot be read.
bool mxu_binds_generic_read();

// The nes form of keybinds.ini: four players' eight keys, the Zapper
// switches and twelve camera keys. Module state, loaded once per process.
#pragma once

#include <cstdint>

struct MxuLauncherState;

extern const char* const MxuNesKeyNames[8];      // up, down, left, right, a, b, start, select
extern const char* const MxuNesCameraNames[12];  // look_up .. toggle
extern const int32_t MxuNesCameraDefaults[12];   // scancodes: keypad 8, 2, 4, 6, 7, 9, +, -, 1, 3, 5, 0

extern int32_t g_mxu_nes_keys[4][8];
extern int32_t g_mxu_nes_camera_keys[12];
extern int32_t g_mxu_nes_camera_seen[12];
extern int32_t g_mxu_nes_zapper_mouse;
extern int32_t g_mxu_nes_zapper_crosshair;
extern int32_t g_mxu_nes_loaded;

// Resets to the defaults, reads the file (adding missing camera keys) or
// creates it when it does not exist; sets g_mxu_nes_loaded.
void mxu_binds_nes_load(const char* path);
// Parses an existing file into the nes state; false when it cannot be read.
bool mxu_binds_nes_read(const char* path);
// Writes the whole file from the current nes state.
void mxu_binds_nes_write_defaults(const char* path);
// Restores player 0..3's default keys and writes that player's section.
void mxu_binds_nes_write_defaults(const char* path, int player);
// Stores both switches as 0/1 and writes them into [zapper].
void mxu_binds_nes_set_zapper(int mouse, int crosshair);
// Sets camera key 0..11 (nes console, file bindings only), writes it and
// refreshes its label.
void mxu_binds_nes_set_camera_key(MxuLauncherState* state, int index, int32_t scancode);
// Refreshes the twelve camera labels.
void mxu_binds_nes_camera_labels(MxuLauncherState* state);

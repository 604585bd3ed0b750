// The n64 input.cfg: a keyboard device and one controller device shared by
// every pad, 18 inputs with two slots each.
#pragma once

#include <cstdint>

struct MxuN64Entry {
  int32_t kind;  // 0 none (value -1), 1 key, 2 button, 3 axis+, 4 axis-, 5 joybtn, 6 joyaxis+, 7 joyaxis-
  int32_t value;
};

extern const char* const MxuN64InputNames[18];  // "A" .. "STICK_RIGHT"
extern MxuN64Entry g_mxu_n64_cfg[2][18][2];     // device 0 "kb", 1 "pad"
extern int32_t g_mxu_n64_loaded;

// Every entry := its default, then the file's lines (null or empty path:
// "input.cfg"); false when the file cannot be read.
bool mxu_binds_n64_read(const char* path);
// Writes the whole file, every entry (a cleared one as "none").
void mxu_binds_n64_write(const char* path);
// Stores one entry (loading first) and writes the file; out of range is ignored.
void mxu_binds_n64_set_input(const char* path, int device, int input, int slot, int32_t kind, int32_t value);
// Restores one device's defaults and writes the file.
void mxu_binds_n64_reset_device(const char* path, int device);

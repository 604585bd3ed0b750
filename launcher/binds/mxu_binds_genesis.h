// The genesis settings.ini: keyboard scancodes and pad inputs of four
// players in the sections input.p1 .. input.p4.
#pragma once

#include <cstdint>

struct MxuPadInput {
  int32_t kind;   // 0 none, 1 controller button, 2 controller axis
  int32_t index;  // SDL game-controller button or axis
  int32_t sign;   // +1 / -1 for an axis direction, else 0
};

extern const char* const MxuGenesisButtonNames[12];  // Up .. Mode
extern int32_t g_mxu_genesis_keys[4][12];
extern MxuPadInput g_mxu_genesis_pads[4][12];
extern int32_t g_mxu_genesis_loaded;

// Restores player 0..3's default keys and pads.
void mxu_binds_genesis_defaults(int player);
// Parses settings.ini into the genesis state; false when it cannot be read.
bool mxu_binds_genesis_read(const char* path);
// Rewrites player 0..3's section in place, keeping every other line.
void mxu_binds_genesis_write(const char* path, int player);

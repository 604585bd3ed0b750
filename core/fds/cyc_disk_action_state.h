// The "HOST" save-state part: the disk-button controller's pending swap and
// the frame a state was saved at (40 bytes, little-endian).
//
//   0  u32  version, 1
//   4  i32  last side ejected or inserted by an action
//   8  u64  the machine's frame number
//  16  i64  frame at or after which the pending target goes in
//  24  i32  pending target side, -1 none
//  28  i32  last side known to be in
//  32  u8   the eject waits for a write run
//  33  7    zero
#pragma once

#include <cstddef>

#include "core/cyc_types.h"

constexpr size_t CYC_DISK_ACTION_STATE_SIZE = 40;

// Frame number of the last "HOST" part applied (the headless loop continues
// from it); -1 until one is applied.
extern i64 g_disk_action_state_frame;

// Writes the 40-byte part when cap holds it; always returns 40.
size_t cyc_disk_action_state_save(void* buf, size_t cap);
// Refused unless size is 40, the version 1 and the frame not negative. With
// apply the part is taken.
bool cyc_disk_action_state_load(const void* data, size_t size, bool apply);

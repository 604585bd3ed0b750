// The "HOST" save-state part of the disk-button controller.
#include "core/fds/cyc_disk_action_state.h"

#include <cstring>

#include "core/cyc_run.h"
#include "core/fds/cyc_disk_control.h"

i64 g_disk_action_state_frame = -1;

// Shifting puts the low byte first whatever the host's byte order: 0x01020304 is stored as 04 03
// 02 01.
static void put_u32(u8* p, u32 v) {
  for (int i = 0; i < 4; i++) p[i] = (u8)(v >> (8 * i));
}
static void put_u64(u8* p, u64 v) {
  for (int i = 0; i < 8; i++) p[i] = (u8)(v >> (8 * i));
}
static u32 get_u32(const u8* p) {
  return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24;
}
static u64 get_u64(const u8* p) { return (u64)get_u32(p) | (u64)get_u32(p + 4) << 32; }

size_t cyc_disk_action_state_save(void* buf, size_t cap) {
  // A null or short buffer is left untouched, so a caller can ask for the size first.
  if (!buf || cap < CYC_DISK_ACTION_STATE_SIZE) return CYC_DISK_ACTION_STATE_SIZE;
  u8* p = (u8*)buf;
  memset(p, 0, CYC_DISK_ACTION_STATE_SIZE);
  const CycDiskControl* c = cyc_disk_control();
  put_u32(p + 0, 1);
  put_u32(p + 4, (u32)g_disk_last_action_side);
  put_u64(p + 8, (u64)g_cyc_frame);
  // Widening through i64 keeps the sign, and the load narrows it back to i32.
  put_u64(p + 16, (u64)(i64)c->insert_frame);
  put_u32(p + 24, (u32)c->target);
  put_u32(p + 28, (u32)c->last_side);
  p[32] = c->wait_write;
  return CYC_DISK_ACTION_STATE_SIZE;
}

bool cyc_disk_action_state_load(const void* data, size_t size, bool apply) {
  if (!data || size != CYC_DISK_ACTION_STATE_SIZE) return false;
  const u8* p = (const u8*)data;
  if (get_u32(p) != 1) return false;
  const i64 frame = (i64)get_u64(p + 8);
  if (frame < 0) return false;
  // Every check comes before this point, so a refused part changes nothing and a call without
  // apply is a pure check.
  if (!apply) return true;
  // Keeping the low 32 bits matches the width of g_cyc_frame and cannot give the -1 that means no
  // part was applied.
  g_disk_action_state_frame = (i64)(u32)frame;
  CycDiskControl* c = cyc_disk_control();
  c->insert_frame = (i32)(i64)get_u64(p + 16);
  g_disk_last_action_side = (i32)get_u32(p + 4);
  c->target = (i32)get_u32(p + 24);
  c->last_side = (i32)get_u32(p + 28);
  c->wait_write = p[32] != 0;
  return true;
}

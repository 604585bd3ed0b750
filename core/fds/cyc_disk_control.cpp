// The disk-button controller and the disk actions.
//
// Sections: the controller; press and choose; status; actions and the frame
// step; the disk-set callbacks and immediate moves.
#include "core/fds/cyc_disk_control.h"

#include <cstdio>

#include "core/cart/cyc_cart.h"
#include "core/fds/cyc_fds.h"
#include "core/fds/cyc_fds_hle.h"
#include "core/fds/cyc_fds_save.h"

// Indexed by CycDiskAction, so the order must follow the enum's values.
const char* const g_disk_action_names[5] = {"none", "peek", "swap", "next side", "insert"};
i32 g_disk_frame;
i32 g_disk_last_action_side = -1;

// ---- the controller ----------------------------------------------------------------

CycDiskControl* cyc_disk_control() {
  static CycDiskControl c;
  static bool made = false;
  if (!made) {
    made = true;
    c = CycDiskControl{};
    c.current_side = cyc_disk_cb_current_side;
    c.side_count = cyc_disk_cb_side_count;
    c.eject = cyc_disk_cb_eject;
    c.insert = cyc_disk_cb_insert;
    c.motor_on = cyc_disk_cb_motor_on;
    c.busy_writing = cyc_disk_cb_busy_writing;
    c.save_status = cyc_disk_cb_save_status;
    c.press_window_ms = 3000;
    c.swap_delay_frames = 30;
    c.target = -1;
    // This must follow the callback assignments above, since it calls one of them; it gives -1
    // when no disk is in.
    c.last_side = c.current_side(c.user_data);
  }
  return &c;
}

// These wrappers let a controller lack any of these callbacks: it then reads as an empty drive, no
// sides, no write, and an eject that fails.
static i32 current(const CycDiskControl* c) { return c->current_side ? c->current_side(c->user_data) : -1; }
static i32 count(const CycDiskControl* c) { return c->side_count ? c->side_count(c->user_data) : 0; }
static bool writing(const CycDiskControl* c) { return c->busy_writing && c->busy_writing(c->user_data); }
static bool do_eject(CycDiskControl* c) { return c->eject && c->eject(c->user_data); }
static void show(CycDiskControl* c, u64 now_ms) {
  c->shown = 1;
  c->press_deadline_ms = now_ms + c->press_window_ms;
}

// The side after the inserted one (or the last one in), 0 when none was.
static i32 next_after(const CycDiskControl* c, i32 n) {
  // The modulo wraps around: with 2 sides and side 1 in, (1 + 1) % 2 gives side 0. Callers must
  // make sure that n is above 0.
  const i32 cur = current(c);
  const i32 s = cur >= 0 ? cur : c->last_side;
  return s < 0 ? 0 : (s + 1) % n;
}

// ---- press and choose ------------------------------------------------------------------

CycDiskAction cyc_disk_choose(CycDiskControl* c, i32 frame, i32 side) {
  g_disk_frame = frame;
  c->target = side;
  // The insertion is only scheduled here and cyc_disk_action_frame carries it out: a choice at
  // frame 100 with a delay of 30 is due at frame 130.
  c->insert_frame = frame + (i32)c->swap_delay_frames;
  const i32 cur = current(c);
  if (cur < 0) return CYC_DISK_INSERT;
  c->swaps += 1;
  // Stored before the eject, because the drive reports no side afterwards.
  c->last_side = cur;
  // Ejecting now would cut the write run short, so the eject is left to cyc_disk_action_frame,
  // which also sets a new insert time.
  if (writing(c)) c->wait_write = 1;
  else do_eject(c);
  return CYC_DISK_SWAP;
}

CycDiskAction cyc_disk_press(CycDiskControl* c, u64 now_ms, i32 frame) {
  g_disk_frame = frame;
  const i32 n = count(c);
  if (n <= 0) return CYC_DISK_NONE;
  c->presses += 1;
  // A pending swap keeps presses active even after the window has run out; otherwise a late press
  // would only peek instead of moving the target on.
  const bool idle = c->target < 0 && !c->wait_write;
  // A peek at 1,000 ms sets the deadline to 4,000: a press at 3,999 starts a swap, one at 4,000
  // peeks again.
  if (!c->shown || (now_ms >= c->press_deadline_ms && idle)) {
    show(c, now_ms);
    c->peeks += 1;
    return CYC_DISK_PEEK;
  }
  show(c, now_ms);
  if (c->target >= 0) {
    c->target = (c->target + 1) % n;
    // Each further press restarts the delay, which leaves time to step through the sides. During a
    // write wait the time is set once the disk is out.
    if (!c->wait_write) c->insert_frame = frame + (i32)c->swap_delay_frames;
    return CYC_DISK_NEXT_SIDE;
  }
  return cyc_disk_choose(c, frame, next_after(c, n));
}

// ---- status ------------------------------------------------------------------------------

bool cyc_disk_status(CycDiskControl* c, u64 now_ms, CycDiskStatus* out) {
  *out = CycDiskStatus{};
  const i32 n = count(c);
  out->swap_pending = c->target >= 0;
  out->waiting_for_write = c->wait_write;
  out->current_side = current(c);
  out->target_side = c->target;
  out->side_count = n;
  // This foretells what an acting press would select: the side after the pending target, or else
  // after the inserted or last known side.
  out->next_side = n <= 0 ? -1 : c->target >= 0 ? (c->target + 1) % n : next_after(c, n);
  out->motor_on = c->motor_on && c->motor_on(c->user_data);
  const char* save = c->save_status ? c->save_status(c->user_data) : nullptr;
  out->save_status = save && *save ? save : nullptr;
  // A pending target or a write wait keeps the status visible past the deadline, but only if the
  // button has opened it before.
  out->visible = n != 0 && c->shown && (now_ms < c->press_deadline_ms || c->target >= 0 || c->wait_write);
  return out->visible;
}

// ---- actions and the frame step ---------------------------------------------------------

CycDiskAction cyc_disk_action_run(u64 now_ms, i32 frame) {
  CycDiskControl* c = cyc_disk_control();
  const CycDiskAction a = cyc_disk_press(c, now_ms, frame);
  CycDiskStatus st;
  // Read after the press, so the logged side and target show its result; after an immediate eject
  // the side is -1.
  cyc_disk_status(c, now_ms, &st);
  printf("[cyc disk] f=%ld disk action: %s (side %d, target %d)\n", (long)frame, g_disk_action_names[a],
         st.current_side, st.target_side);
  fflush(stdout);
  return a;
}

CycDiskAction cyc_disk_action_select(u64 now_ms, i32 frame, i32 side) {
  CycDiskControl* c = cyc_disk_control();
  g_disk_frame = frame;
  const i32 n = count(c);
  if (!c->side_count || side < 0 || side >= n) return CYC_DISK_NONE;
  show(c, now_ms);
  // The eject has already been done or is waiting, so only the target changes and no second swap
  // is counted.
  if (c->target >= 0) {
    c->target = side;
    if (!c->wait_write) c->insert_frame = frame + (i32)c->swap_delay_frames;
    return CYC_DISK_NEXT_SIDE;
  }
  // The side is already in, so this only shows the status.
  if (current(c) == side) return CYC_DISK_PEEK;
  return cyc_disk_choose(c, frame, side);
}

bool cyc_disk_action_frame(u64 now_ms, i32 frame) {
  CycDiskControl* c = cyc_disk_control();
  g_disk_frame = frame;
  if (count(c) <= 0) return false;
  const i32 cur = current(c);
  // Follows disk changes made outside the controller too, so that the next side is still right
  // once the drive is empty.
  if (cur >= 0 && !c->wait_write) c->last_side = cur;
  if (c->wait_write) {
    // The disk went out some other way during the wait, so no eject is needed and the insert delay
    // starts now.
    if (cur < 0) {
      c->wait_write = 0;
      c->insert_frame = frame + (i32)c->swap_delay_frames;
      return false;
    }
    if (writing(c)) return false;
    c->wait_write = 0;
    do_eject(c);
    // The delay counts from the real eject, not from the press: a write ending at frame 250 puts
    // the insertion at frame 280, so the drive stays empty for the full 30 frames.
    c->insert_frame = frame + (i32)c->swap_delay_frames;
    return true;
  }
  if (c->target >= 0 && frame >= c->insert_frame) {
    const i32 side = c->target;
    // Cleared before the attempt, so a failed insertion is not tried again on the next frame.
    c->target = -1;
    // A target whose time came while a disk is in is dropped.
    if (current(c) < 0 && c->insert && c->insert(c->user_data, side)) {
      c->inserts += 1;
      c->last_side = side;
      // Opens a new display window so that the side just inserted can be seen.
      show(c, now_ms);
      return true;
    }
  }
  return false;
}

// ---- the disk-set callbacks and immediate moves -----------------------------------------

static bool disk_program() { return g_cyc_cart.mapper == 20 && g_fds_side_count > 0; }

i32 cyc_disk_cb_current_side(u64) { return disk_program() ? g_fds_current_side : -1; }
i32 cyc_disk_cb_side_count(u64) { return disk_program() ? (i32)g_fds_side_count : 0; }
bool cyc_disk_cb_motor_on(u64) { return disk_program() && g_fds_current_side >= 0 && g_cyc_cart.fds_drive.motor_on; }
// A write run counts only while a disk is in and the motor is on, so a run left open with the
// motor stopped does not hold up an eject.
bool cyc_disk_cb_busy_writing(u64 user) { return cyc_disk_cb_motor_on(user) && g_fds_write_run; }
const char* cyc_disk_cb_save_status(u64) { return g_fds_save_status; }

// Eject with the log text `how`; then the changed sides are saved.
static bool eject_logged(const char* how) {
  // Read before the eject, which empties the drive, so that the log and g_disk_last_action_side
  // name the side taken out.
  const int side = g_fds_current_side;
  if (!disk_program() || side < 0) return false;
  cyc_fds_hle_cancel();
  if (!cyc_fds_eject(0)) return false;
  g_disk_last_action_side = side;
  printf("[cyc disk] f=%ld eject side %d%s\n", (long)g_disk_frame, side, how);
  fflush(stdout);
  cyc_fds_disksave_write(2);
  return true;
}

static bool insert_logged(i32 side, const char* how) {
  // The negative test must come before the cast to u32, and an occupied drive is refused: a change
  // of side needs an eject first.
  if (!disk_program() || g_fds_current_side >= 0 || side < 0 || (u32)side >= g_fds_side_count) return false;
  cyc_fds_hle_cancel();
  if (!cyc_fds_insert(side, 0)) return false;
  g_disk_last_action_side = side;
  printf("[cyc disk] f=%ld insert side %u%s\n", (long)g_disk_frame, (unsigned)side, how);
  fflush(stdout);
  return true;
}

bool cyc_disk_cb_eject(u64) { return eject_logged(" (disk action)"); }
bool cyc_disk_cb_insert(u64, i32 side) { return insert_logged(side, " (disk action)"); }

bool cyc_disk_eject(i32 frame) {
  CycDiskControl* c = cyc_disk_control();
  g_disk_frame = frame;
  // Without this, a swap still pending would put its side into the drive just emptied by hand. It
  // is dropped even when the eject then fails.
  c->target = -1;
  c->wait_write = 0;
  return eject_logged("");
}

bool cyc_disk_insert(i32 frame, i32 side) {
  CycDiskControl* c = cyc_disk_control();
  g_disk_frame = frame;
  // Cleared first so that cyc_disk_action_frame does not act on an older choice after this
  // insertion.
  c->target = -1;
  c->wait_write = 0;
  return insert_logged(side, "");
}

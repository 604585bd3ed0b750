// Scripted input: loading and applying the four schedules.
//
// Sections: lists; virtual-controller script; pad and disk script; disk
// events; Zapper schedule.
#include "host/cyc_script.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/cyc_bus.h"
#include "host/cyc_input.h"
#include "host/cyc_options.h"
#include "core/cyc_save.h"
#include "core/fds/cyc_disk_control.h"
#include "core/fds/cyc_fds_hle.h"
#include "core/fds/cyc_fds_save.h"

// Parses text schedules into growable lists and replays them against a frame counter. The loaders
// append one entry for each usable line. The apply functions then move a list's `next` cursor past
// the entries whose frame has come, so an entry takes effect once and callers should pass rising
// frames. Pad steps land in g_cyc_script_pads, Zapper steps in g_cyc_zapper, and disk events call
// the disk system directly. The virtual-controller list is filled and freed here but has no apply
// function among these. After a saved state is loaded, cyc_script_skip_before moves the other
// three cursors forward.
CycScriptList<CycVirtualPadStep> g_cyc_virtual_pad_steps;
CycScriptList<CycInputStep> g_cyc_input_steps;
CycScriptList<CycZapperStep> g_cyc_zapper_steps;
CycScriptList<CycDiskEvent> g_cyc_disk_events;
u8 g_cyc_script_pads[4];

// Appends one entry; the array starts at `first` entries and doubles.
template <typename T>
static T* list_push(CycScriptList<T>* l, u32 first) {
  // With `first` = 32 the capacity goes 32, 64, 128 and so on. A failed realloc leaves the old
  // array and its count as they were, so the list stays usable.
  if (l->count == l->capacity) {
    u32 cap = l->capacity ? l->capacity * 2 : first;
    T* p = (T*)realloc(l->items, sizeof(T) * cap);
    if (!p) return nullptr;
    l->items = p;
    l->capacity = cap;
  }
  // The new slot is not initialised, so the caller must fill it. The pointer holds only until the
  // next push, which may move the array.
  return &l->items[l->count++];
}

template <typename T>
static void list_free(CycScriptList<T>* l) {
  // Zeroing the whole struct also rewinds `next`, so the list can be filled again from the start.
  free(l->items);
  *l = {};
}

void cyc_script_reset() {
  list_free(&g_cyc_virtual_pad_steps);
  list_free(&g_cyc_input_steps);
  list_free(&g_cyc_zapper_steps);
  list_free(&g_cyc_disk_events);
  memset(g_cyc_script_pads, 0, sizeof g_cyc_script_pads);
}

// Script lines are read whole, whatever their length: a piece of a long
// line read as a line of its own could press buttons.

// Leading blanks and tabs skipped; comment and empty lines give null.
static char* line_body(char* line) {
  while (*line == ' ' || *line == '\t') line++;
  // The '\r' test makes an empty line of a CRLF file count as empty too.
  if (*line == 0 || *line == '#' || *line == '\r' || *line == '\n') return nullptr;
  return line;
}

// A decimal frame number at the start; false when the line has none.
static bool read_frame(char** p, i32* frame) {
  char* end = nullptr;
  errno = 0;
  long v = strtol(*p, &end, 10);
  // `long` can be wider than i32, so the range is tested before the cast. On failure neither *p
  // nor *frame changes. Text directly after the digits is left for the caller, and negative frames
  // are accepted: they are due at the first apply call.
  if (end == *p || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  *frame = (i32)v;
  *p = end;
  return true;
}

// ---- virtual-controller script ----------------------------------------------

bool cyc_input_load_virtual_pad() {
  // A null path is reported like a file that cannot be opened. Steps are added to those already in
  // the list, and steps read before an error stay there.
  const char* path = g_cyc_virtual_pad_path;
  FILE* f = path ? fopen(path, "r") : nullptr;
  if (!f) {
    fprintf(stderr, "cannot read %s\n", path ? path : "");
    return false;
  }
  char* line = nullptr;
  size_t cap = 0;
  bool ok = true;
  while (ok && getline(&line, &cap, f) >= 0) {
    char* p = line_body(line);
    i32 frame;
    // Text without a leading frame number is passed over silently and is not an error.
    if (!p || !read_frame(&p, &frame)) continue;
    CycVirtualPadStep step = {};
    step.frame = frame;
    for (char* tok = strtok(p, " \t\r\n"); tok; tok = strtok(nullptr, " \t\r\n")) {
      // A "-" ends the step. Standing alone after the frame, it gives a step with no buttons and
      // centred axes, which releases everything.
      if (!strcmp(tok, "-")) break;
      i32 code;
      if (!cyc_input_binding_from_text(tok, &code)) {
        fprintf(stderr, "%s: unknown controller input %s\n", path, tok);
        ok = false;
        break;
      }
      if (code >= 1 && code <= 99) {
        // Code 1 sets bit 0 and code 32 sets bit 31. Codes 33 to 99 have no bit in the 32-bit mask
        // and add nothing.
        if (code - 1 < 32) step.buttons |= 1u << (code - 1);
      } else if (code >= 100 && code <= 999) {
        // Codes come in pairs for each axis: 100 drives axis 0 to -32768, 101 drives it to 32767,
        // and 103 drives axis 1 to 32767. Codes from 112 up name no axis of the six and are
        // ignored.
        int axis = (code - 100) / 2;
        if (axis < 6) step.axes[axis] = (code & 1) ? 32767 : -32768;
      } else if (code >= 1000) {
        // From 1000 up the rest is a ready button mask: 1003 sets bits 0 and 1.
        step.buttons |= (u32)(code - 1000);
      }
    }
    if (!ok) break;
    // The push waits until the whole line has parsed, so a line with an unknown input leaves no
    // half-filled step behind.
    CycVirtualPadStep* s = list_push(&g_cyc_virtual_pad_steps, 32);
    if (!s) {
      ok = false;
      break;
    }
    *s = step;
  }
  free(line);
  fclose(f);
  return ok;
}

// ---- pad and disk script -----------------------------------------------------

static u8 button_bit(const char* word, size_t n) {
  static const char* const names[8] = {"A", "B", "SELECT", "START", "UP", "DOWN", "LEFT", "RIGHT"};
  // The table order gives the bits, from A = 0x80 down to RIGHT = 0x01. The length is compared
  // first because the word is not terminated and a bare prefix such as "S" must not match.
  for (int k = 0; k < 8; k++)
    if (strlen(names[k]) == n && !strncasecmp(word, names[k], n)) return (u8)(0x80 >> k);
  return 0;
}

bool cyc_script_load_input(const char* path) {
  FILE* f = path ? fopen(path, "r") : nullptr;
  if (!f) {
    fprintf(stderr, "cannot read %s\n", path ? path : "");
    return false;
  }
  char* line = nullptr;
  size_t cap = 0;
  int steps = 0;
  bool ok = true;
  while (getline(&line, &cap, f) >= 0) {
    char* p = line_body(line);
    i32 frame;
    if (!p || !read_frame(&p, &frame)) continue;
    while (*p == ' ' || *p == '\t') p++;
    // Disk commands are recognised in capitals only, and before the player prefix is looked for.
    // They share this file but go to their own list, sorted by frame.
    if (!strncmp(p, "DISK_", 5)) {
      char kind[32] = "", side[32] = "";
      int n = sscanf(p, "%31s %31s", kind, side);
      // A missing side is passed as an empty string, and cyc_script_add_disk_event decides whether
      // that kind may go without one.
      if (n < 1 || !cyc_script_add_disk_event(frame, kind, n >= 2 ? side : "")) {
        fprintf(stderr, "%s: bad disk command: %s", path, p);
        ok = false;
        break;
      }
      continue;
    }
    u8 player = 0;
    // "2:" selects player index 1. Without a prefix the step belongs to player index 0.
    if (p[0] >= '1' && p[0] <= '4' && p[1] == ':') {
      player = (u8)(p[0] - '1');
      p += 2;
    }
    u8 buttons = 0;
    // Words are split at blanks, tabs and '+': "A+B RIGHT" gives 0x80 | 0x40 | 0x01 = 0xC1. A line
    // with only a frame number gives 0.
    while (*p) {
      while (*p == ' ' || *p == '\t' || *p == '+') p++;
      char* w = p;
      while (*p && *p != ' ' && *p != '\t' && *p != '+' && *p != '\r' && *p != '\n') p++;
      if (p == w) break;
      buttons |= button_bit(w, (size_t)(p - w));  // "-" and unknown words add nothing
    }
    // A step replaces the player's whole pad byte when applied, so a button held across steps must
    // be named in each of them.
    CycInputStep* s = list_push(&g_cyc_input_steps, 64);
    if (!s) {
      ok = false;
      break;
    }
    *s = {frame, player, buttons};
    steps++;
  }
  free(line);
  fclose(f);
  if (!ok) return false;
  printf("input: %d steps, %d disk events from %s\n", steps, (int)g_cyc_disk_events.count, path);
  return true;
}

void cyc_script_apply_input(i32 frame) {
  CycScriptList<CycInputStep>* l = &g_cyc_input_steps;
  // The loop stops at the first entry with a later frame. Pad steps keep file order, so an entry
  // written out of order waits behind that one. When several are due together, the last one for a
  // player wins.
  while (l->next < l->count && l->items[l->next].frame <= frame) {
    const CycInputStep* s = &l->items[l->next++];
    g_cyc_script_pads[s->player & 3] = s->buttons;
  }
}

// ---- disk events ---------------------------------------------------------------

i32 cyc_script_parse_side(const char* t) {
  if (!t) return -1;
  // Disk number and letter combine as (disk - 1) * 2 + side: "2B" gives 1 * 2 + 1 = 3.
  if (t[0] >= '1' && t[0] <= '9' && (t[1] == 'A' || t[1] == 'a' || t[1] == 'B' || t[1] == 'b') && t[2] == 0)
    return (t[0] - '1') * 2 + (t[1] == 'B' || t[1] == 'b');
  if ((t[0] == 'A' || t[0] == 'B') && t[1] == 0) return t[0] == 'B';
  // Requiring a digit first shuts out the blanks and signs that strtol would accept.
  if (t[0] < '0' || t[0] > '9') return -1;
  char* end = nullptr;
  errno = 0;
  long v = strtol(t, &end, 10);
  if (*end != 0 || errno == ERANGE || v < 0 || v > 255) return -1;
  return (i32)v;
}

bool cyc_script_add_disk_event(i32 frame, const char* kind, const char* side) {
  if (!kind) return false;
  u8 k;
  if (!strcmp(kind, "eject") || !strcmp(kind, "DISK_EJECT")) k = 'E';
  else if (!strcmp(kind, "insert") || !strcmp(kind, "DISK_INSERT")) k = 'I';
  else if (!strcmp(kind, "select") || !strcmp(kind, "DISK_SELECT")) k = 'S';
  else if (!strcmp(kind, "action") || !strcmp(kind, "DISK_ACTION")) k = 'A';
  else return false;
  bool has_side = side && *side;
  i32 s = -1;
  // An action takes no side and a select must have one. Eject and insert may go without; an insert
  // then uses the side remembered when it runs.
  if (k == 'A') {
    if (has_side) return false;
  } else if (has_side) {
    s = cyc_script_parse_side(side);
    if (s < 0) return false;
  } else if (k == 'S') {
    return false;
  }
  CycScriptList<CycDiskEvent>* l = &g_cyc_disk_events;
  if (!list_push(l, 16)) return false;
  // After every event whose frame is not above this one.
  u32 at = l->count - 1;
  // Later events shift up by one until the place is found: a new frame 15 among 10, 20, 20 lands
  // at index 1. Events of equal frame keep the order in which they were added.
  while (at > 0 && l->items[at - 1].frame > frame) {
    l->items[at] = l->items[at - 1];
    at--;
  }
  l->items[at] = {frame, k, s};
  return true;
}

void cyc_script_apply_disk_events(u32 frame) {
  CycScriptList<CycDiskEvent>* l = &g_cyc_disk_events;
  const char* refused = " (refused: drive not empty or no such side)";
  // Both sides are widened to i64, since a negative event frame converted to u32 would look far in
  // the future.
  while (l->next < l->count && (i64)l->items[l->next].frame <= (i64)frame) {
    // The cursor moves on before the event runs, so a refused event is reported once and not tried
    // again.
    const CycDiskEvent e = l->items[l->next++];
    long f = (long)frame;
    switch (e.kind) {
      case 'E': {
        bool ok = false;
        // Read before the eject, so that a later insert without a side can put the same side back.
        // A negative value means the drive is empty.
        int side = g_fds_current_side;
        if (side >= 0) {
          cyc_fds_hle_cancel();
          ok = cyc_fds_eject(0);
        }
        if (ok) {
          g_disk_last_action_side = side;
          printf("[cyc disk] f=%ld eject%s\n", f, "");
          cyc_fds_disksave_write(2);
        } else {
          printf("[cyc disk] f=%ld eject%s\n", f, " (drive already empty)");
        }
        break;
      }
      case 'A':
        // The time comes from the frame number at 60.0988 frames a second, not from a clock, so a
        // run repeats exactly. Frame 600 gives 9983 ms.
        cyc_disk_action_run((u64)((double)frame * 1000.0 / 60.0988), (i32)frame);
        break;
      case 'S':
        // Selecting puts nothing in the drive. It only sets the side that a following insert
        // without a side will take.
        if (g_fds_current_side < 0 && e.side >= 0 && (u32)e.side < g_fds_side_count) {
          g_disk_last_action_side = e.side;
          printf("[cyc disk] f=%ld select side %d%s\n", f, e.side, "");
        } else {
          printf("[cyc disk] f=%ld select side %d%s\n", f, e.side, refused);
        }
        break;
      case 'I': {
        // With no side given and none remembered, s is -1 and the test below refuses the insert.
        i32 s = e.side >= 0 ? e.side : g_disk_last_action_side;
        bool ok = false;
        if (g_fds_current_side < 0 && s >= 0 && (u32)s < g_fds_side_count) {
          cyc_fds_hle_cancel();
          ok = cyc_fds_insert(s, 0);
          if (ok) g_disk_last_action_side = s;
        }
        printf("[cyc disk] f=%ld insert side %u%s\n", f, (unsigned)s, ok ? "" : refused);
        break;
      }
    }
  }
}

// ---- Zapper schedule ------------------------------------------------------------

bool cyc_script_load_zapper(const char* path) {
  FILE* f = path ? fopen(path, "r") : nullptr;
  if (!f) {
    fprintf(stderr, "cannot read Zapper input %s\n", path ? path : "");
    return false;
  }
  char* line = nullptr;
  size_t cap = 0;
  bool ok = true;
  long last = -1;
  while (getline(&line, &cap, f) >= 0) {
    // A '#' starts a comment anywhere in the line here, while the other two loaders look for it
    // only at the start.
    char* hash = strchr(line, '#');
    if (hash) *hash = 0;
    char* p = line;
    while (*p == ' ' || *p == '\t') p++;
    char* q = p;
    while (*q == ' ' || *q == '\t' || *q == '\r' || *q == '\n') q++;
    if (!*q) continue;
    long frame;
    int x, y, trigger;
    char extra;
    // The fifth item exists to catch trailing text: "120 50 60 1 x" makes sscanf return 5 and is
    // refused. Equal frames may follow each other, but a falling frame is an error.
    if (sscanf(p, "%ld %d %d %d %c", &frame, &x, &y, &trigger, &extra) != 4 || frame < 0 || frame > INT32_MAX ||
        frame < last || (trigger != 0 && trigger != 1)) {
      ok = false;
      break;
    }
    last = frame;
    CycZapperStep* s = list_push(&g_cyc_zapper_steps, 64);
    if (!s) {
      ok = false;
      break;
    }
    *s = {(i32)frame, x, y, (u32)trigger};
  }
  free(line);
  fclose(f);
  if (!ok) {
    fprintf(stderr, "%s: Zapper input is ordered lines of FRAME X Y TRIGGER(0|1)\n", path);
    // A failed load leaves no partial schedule; entries from an earlier load are dropped with it.
    list_free(&g_cyc_zapper_steps);
  }
  return ok;
}

void cyc_script_apply_zapper(i32 frame) {
  CycScriptList<CycZapperStep>* l = &g_cyc_zapper_steps;
  while (l->next < l->count && l->items[l->next].frame <= frame) {
    const CycZapperStep* s = &l->items[l->next++];
    // The aim counts only inside 256 by 240 pixels. If either coordinate is outside, both become
    // -1: (300, 100) turns into (-1, -1).
    bool on = s->x >= 0 && s->x <= 255 && s->y >= 0 && s->y <= 239;
    g_cyc_zapper.x = (i16)(on ? s->x : -1);
    g_cyc_zapper.y = (i16)(on ? s->y : -1);
    g_cyc_zapper.trigger = s->trigger != 0;
  }
}

// Entries at `frame` itself stay pending for the next apply call. Skipped entries have no effect,
// so the pad bytes and the Zapper keep their present values.
void cyc_script_skip_before(i32 frame) {
  while (g_cyc_input_steps.next < g_cyc_input_steps.count && g_cyc_input_steps.items[g_cyc_input_steps.next].frame < frame)
    g_cyc_input_steps.next++;
  while (g_cyc_disk_events.next < g_cyc_disk_events.count && g_cyc_disk_events.items[g_cyc_disk_events.next].frame < frame)
    g_cyc_disk_events.next++;
  while (g_cyc_zapper_steps.next < g_cyc_zapper_steps.count &&
         g_cyc_zapper_steps.items[g_cyc_zapper_steps.next].frame < frame)
    g_cyc_zapper_steps.next++;
}

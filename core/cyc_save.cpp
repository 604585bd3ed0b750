// Battery saves and the saves folder.
#include "core/cyc_save.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cyc_machine.h"
#include "platform/cyc_os.h"

// Position just after the last "/" or "\\" of s (s itself when none).
static const char* after_last_separator(const char* s) {
  const char* a = strrchr(s, '/');
  const char* b = strrchr(s, '\\');
  // The later separator wins, so a mixed path such as "a/b\c.bin" still gives "c.bin".
  if (b && (!a || b > a)) a = b;
  return a ? a + 1 : s;
}

bool cyc_save_path(const char* image, const char* extension, char out[1024]) {
  out[0] = 0;
  if (!image || !extension) return false;
  char exe[900];
  const size_t n = cyc_os_exe_path(exe, sizeof exe);
  char folder[1024];
  // A length of 0, or one that reaches the end of exe, counts as no usable path, and the saves go
  // under the working directory instead.
  if (n == 0 || n >= sizeof exe - 1) {
    snprintf(folder, sizeof folder, ".");
  } else {
    const char* cut = after_last_separator(exe);
    // The length leaves out the separator itself: for "/opt/emu/cyc" cut is at offset 9, so 8
    // characters remain, "/opt/emu".
    const int len = cut > exe ? (int)(cut - exe - 1) : 0;
    snprintf(folder, sizeof folder, "%.*s", len, exe);
    if (!folder[0]) snprintf(folder, sizeof folder, "/");
  }
  const char* name = after_last_separator(image);
  const char* dot = strrchr(name, '.');
  // Only the last extension goes: "game.v1.bin" keeps "game.v1", and a name without a dot is kept
  // whole.
  const int stem = dot ? (int)(dot - name) : (int)strlen(name);
  char saves[1100];
  int m = snprintf(saves, sizeof saves, "%s/saves", folder);
  // snprintf returns the length it needed, so a result at or above the buffer size means the path
  // was cut short.
  if (m < 0 || (size_t)m >= sizeof saves || !cyc_os_make_dir(saves)) return false;
  m = snprintf(out, 1024, "%s/%.*s.%s", saves, stem, name, extension);
  if (m < 0 || m >= 1024) {
    out[0] = 0;
    return false;
  }
  return true;
}

static u64 region_total(const CycNvRegion& r) { return r.size[0] + r.size[1] + r.size[2]; }

bool cyc_battery_load(const char* path, u32 kind) {
  if (!path) return true;
  const CycNvRegion r = cyc_cart_battery_region(kind);
  const u64 total = region_total(r);
  if (total == 0) {
    fprintf(stderr, "save region %u has no nonvolatile storage\n", kind);
    return false;
  }
  // Never a FIFO or a folder: the first would hang the start.
  FILE* f = cyc_os_open_regular(path, nullptr);
  if (!f) {
    if (errno == ENOENT) return true;
    // Going on would replace the unreadable save with power-on memory at the end.
    fprintf(stderr, "cannot read save %s: %s\n", path, cyc_os_error_text(errno));
    return false;
  }
  // The spare byte exposes a file that is too long. With 8,192 bytes expected, a file of 8,193
  // reads as 8,193 and fails, while an exact file stops at 8,192 with end-of-file set.
  u8* buf = (u8*)malloc((size_t)total + 1);
  bool ok = false;
  if (buf) {
    const size_t got = fread(buf, 1, (size_t)total + 1, f);
    ok = got == total && !ferror(f) && feof(f);
  }
  fclose(f);
  if (!ok) {
    fprintf(stderr, "invalid save %s: expected exactly %zu bytes\n", path, (size_t)total);
    free(buf);
    return false;
  }
  // The regions lie back to back in the file in the order 0, 1, 2, and cyc_battery_write must keep
  // the same order. Copying starts only once the whole file has passed.
  u64 at = 0;
  for (int i = 0; i < 3; i++) {
    if (r.size[i]) memcpy(r.data[i], buf + at, (size_t)r.size[i]);
    at += r.size[i];
  }
  free(buf);
  return true;
}

bool cyc_battery_write(const char* path, u32 kind) {
  if (!path) return true;
  const CycNvRegion r = cyc_cart_battery_region(kind);
  const u64 total = region_total(r);
  if (total == 0) return false;
  u8* buf = (u8*)malloc((size_t)total);
  bool ok = buf != nullptr;
  if (ok) {
    u64 at = 0;
    for (int i = 0; i < 3; i++) {
      if (r.size[i]) memcpy(buf + at, r.data[i], (size_t)r.size[i]);
      at += r.size[i];
    }
    // The regions are gathered first so that the file is replaced by one complete block.
    ok = cyc_file_write_atomic(path, buf, (size_t)total);
  }
  free(buf);
  if (!ok) fprintf(stderr, "cannot write save %s; previous file retained\n", path);
  return ok;
}

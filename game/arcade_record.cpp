// The best-score record: the game's top score kept in vorn-record.dat from
// one run of the program to the next.
//
// Updates happen under an exclusive lock on the ".lock" file and re-read the
// file first, so two copies of the program never lower a stored score. The
// lock is only tried, never waited for: the frame loop must not block.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/cyc_bus.h"
#include "core/cyc_machine.h"
#include "game/arcade_hooks.h"
#include "game/arcade_main.h"
#include "platform/cyc_os.h"

uint32_t g_arcade_record_best = 0;
uint32_t g_arcade_record_saved = 0;
int32_t g_arcade_record_retry = 0;

static const char k_record_magic[] = "ARCADE_VORN_TOP_V1\n";

uint32_t arcade_record_read() {
  if (!g_arcade_record_path[0]) return 0;
  FILE* f = fopen(g_arcade_record_path, "rb");
  if (!f) return 0;
  char line[32];
  unsigned value = 0;
  bool ok = fgets(line, sizeof line, f) && strcmp(line, k_record_magic) == 0 && fscanf(f, "%6u", &value) == 1 &&
            value <= 999999;
  // Only line ends and blanks may follow.
  for (int c; ok && (c = fgetc(f)) != EOF;)
    if (c != '\n' && c != '\r' && c != ' ' && c != '\t') ok = false;
  if (ferror(f)) ok = false;
  fclose(f);
  return ok ? value : 0;
}

// Writes the best score through the temporary file; true when it replaced
// the record. A linked record stays a link: the file it names is replaced,
// through a temporary beside that file. A failure is told once until a
// write succeeds again (it is retried every second).
static bool record_write(uint32_t best) {
  static bool told;
  char target[4096], tmp[4100];
  const char* to = g_arcade_record_path;
  const char* through = g_arcade_record_tmp_path;
  if (cyc_os_link_target(g_arcade_record_path, target, sizeof target) && strcmp(target, g_arcade_record_path) != 0 &&
      snprintf(tmp, sizeof tmp, "%s.tmp", target) < (int)sizeof tmp) {
    to = target;
    through = tmp;
  }
  FILE* f = fopen(through, "wb");
  int err = f ? 0 : errno;
  if (f) {
    errno = 0;
    if (fprintf(f, "ARCADE_VORN_TOP_V1\n%u\n", best) <= 0 || !cyc_os_commit_file(f)) err = errno ? errno : EIO;
    if (fclose(f) != 0 && !err) err = errno ? errno : EIO;
    if (!err && !cyc_os_replace_file(through, to, true)) err = errno ? errno : EIO;
    if (err) remove(through);
  }
  if (err) {
    if (!told) fprintf(stderr, "cannot write the best-score record %s: %s\n", g_arcade_record_path, strerror(err));
    told = true;
    return false;
  }
  told = false;
  return true;
}

// One write attempt under the lock; a held lock counts as not opened.
static void record_sync() {
  if (!g_arcade_record_path[0]) return;
  int lock = open(g_arcade_record_lock_path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lock < 0) return;
  if (flock(lock, LOCK_EX | LOCK_NB) == 0) {
    const uint32_t stored = arcade_record_read();
    if (stored > g_arcade_record_best) {
      g_arcade_record_best = g_arcade_record_saved = stored;
    } else if (stored < g_arcade_record_best) {
      if (record_write(g_arcade_record_best)) g_arcade_record_saved = g_arcade_record_best;
    } else {
      g_arcade_record_saved = g_arcade_record_best;
    }
  }
  close(lock);  // also releases the lock; the empty lock file stays
}

void arcade_record_update() {
  const uint8_t* ram = g_cyc_hw.ram;
  if (ram[0x53] < 1 || ram[0x53] > 3 || ram[0x58] != 0) return;
  const uint32_t a = arcade_bcd_score(ram + 0x21);
  const uint32_t b = arcade_bcd_score(ram + 0x25);
  const uint32_t c = arcade_bcd_score(ram + 0x29);
  uint32_t best = g_arcade_record_best;
  if (a > best) best = a;
  if (b > best) best = b;
  if (c > best) best = c;
  g_arcade_record_best = best;
  if (g_arcade_record_retry > 0) g_arcade_record_retry--;
  if (g_arcade_record_saved < g_arcade_record_best && g_arcade_record_retry == 0) {
    record_sync();
    g_arcade_record_retry = g_arcade_record_saved == g_arcade_record_best ? 0 : 60;
  }
  if (a < g_arcade_record_best) {
    // The game shows the best score as its top score: six BCD digits.
    uint32_t v = g_arcade_record_best;
    for (int i = 2; i >= 0; i--) {
      const uint32_t two = v % 100;
      v /= 100;
      cyc_bus_poke((uint16_t)(0x21 + i), (uint8_t)((two / 10) << 4 | (two % 10)));
    }
  }
}

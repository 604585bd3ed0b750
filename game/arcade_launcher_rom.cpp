// The arcade menu's open-ROM and start-mode hook: the desktop's file dialog
// (zenity) or, where it cannot serve, the launcher's built-in browser in a
// loop of its own; the ROM check; rom.cfg; the preview's restart.
//
// Sections: 1. names, 2. rom.cfg, 3. the dialogs, 4. the hook.
#include "game/arcade_launcher.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "game/arcade_main.h"
#include "game/arcade_preview.h"
#include "game/shared/arcade_shared.h"
#include "platform/cyc_os.h"

// ------------------------------------------------------------------ 1. names

bool arcade_utf8_valid(const char* text, size_t n) {
  const unsigned char* s = (const unsigned char*)text;
  for (size_t i = 0; i < n;) {
    const unsigned c = s[i];
    size_t len;
    unsigned cp;
    if (c < 0x80) {
      i++;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      len = 2, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4, cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (size_t k = 1; k < len; k++) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = cp << 6 | (s[i + k] & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

// ---------------------------------------------------------------- 2. rom.cfg

namespace {

// Saves the path as rom.cfg's one line through "%s.tmp"; any failure removes
// the temporary file and keeps the old rom.cfg.
void remember_rom(const char* path) {
  if (!g_arcade_rom_cfg_path[0]) return;
  // rom.cfg holds one line: a path with a line break would read back as
  // another path, so such a choice counts for this run only.
  if (strpbrk(path, "\r\n")) return;
  char tmp[1100];
  if ((size_t)snprintf(tmp, sizeof tmp, "%s.tmp", g_arcade_rom_cfg_path) >= sizeof tmp) return;
  FILE* f = fopen(tmp, "w");
  if (!f) return;
  bool ok = fprintf(f, "%s\n", path) >= 0 && fflush(f) == 0 && !ferror(f);
  ok = fclose(f) == 0 && ok;
  if (!ok || !cyc_os_replace_file(tmp, g_arcade_rom_cfg_path, false)) unlink(tmp);
}

void restart_preview() {
  arcade_preview_stop();
  g_arcade_preview_audio_failed = 0;
  g_arcade_preview_tried = 0;
}

// ------------------------------------------------------------ 3. the dialogs

enum DialogAnswer { DIALOG_CHOSEN, DIALOG_CANCELLED, DIALOG_FAILED };

DialogAnswer choose_file(char* out, size_t size) {
  if (size) out[0] = 0;
  return DIALOG_FAILED;  // stand-in: the desktop's file dialog and the built-in browser
}

}  // namespace

// ------------------------------------------------------------------ 4. the hook

int32_t arcade_launcher_open_rom(int32_t mode) {
  if (mode > 3) return -1;
  if (mode >= 0) {
    if (!g_arcade_rom_path[0]) return 0;
    if (arcade_rom_is_valid(g_arcade_rom_path)) {
      g_arcade_start_mode = mode;
      return 1;
    }
    g_arcade_rom_path[0] = 0;
    restart_preview();
    return -2;
  }
  // Room for a name past the limit, so that it is refused rather than cut.
  char path[4096];
  const DialogAnswer a = choose_file(path, sizeof path);
  if (a == DIALOG_CANCELLED) return -3;
  if (a != DIALOG_CHOSEN) return -1;
  const size_t n = strlen(path);
  if (n >= sizeof g_arcade_rom_path || !arcade_utf8_valid(path, n) || !arcade_rom_is_valid(path)) return -2;
  memcpy(g_arcade_rom_path, path, n + 1);
  remember_rom(path);
  restart_preview();
  return 1;
}

// Diagnostics: the inert form of the session log.
#include "host/cyc_diag.h"

#include <cstdarg>

uint8_t g_cyc_diag_enabled = 0;
FILE* g_cyc_diag_file = nullptr;
uint8_t g_cyc_diag_return_recorded = 0;

void cyc_diag_log(const char* fmt, ...) {
  if (!g_cyc_diag_file) return;
  va_list ap;
  va_start(ap, fmt);
  fputs("[diagnostics] ", g_cyc_diag_file);
  vfprintf(g_cyc_diag_file, fmt, ap);
  fputc('\n', g_cyc_diag_file);
  fflush(g_cyc_diag_file);
  va_end(ap);
}

void cyc_diag_print(const char* fmt, ...) {
  va_list ap;
  if (g_cyc_diag_file) {
    va_start(ap, fmt);
    vfprintf(g_cyc_diag_file, fmt, ap);
    fflush(g_cyc_diag_file);
    va_end(ap);
  }
  va_start(ap, fmt);
  vfprintf(stderr, fmt, ap);
  fflush(stderr);
  va_end(ap);
}

bool cyc_diag_start() {
  // stand-in: the session log with crash dumps is not built; no log opens.
  return false;
}

void cyc_diag_start_deferred() {
  if (g_cyc_diag_enabled) cyc_diag_start();
}

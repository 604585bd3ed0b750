// The program's entry point: sets the window title and hands the command
// line to the runtime host.
#include <cstdio>

#include "host/cyc_diag.h"
#include "host/cyc_runtime.h"

int arcade_main(int argc, char** argv) {
  g_cyc_build.title = "Arcade Vorn Morvex";
  int rc = cyc_runtime_main(argc, argv);
  g_cyc_diag_return_recorded = 1;
  return rc;
}

// stand-in: the launcher is not built; the hand-over starts the ROM named on
// the command line, and without one it ends the run.
int arcade_run_launcher(CycSettings*, const char** image, const CycBiosChoice*, void*) {
  if (image && *image) return CYC_HANDOFF_START;
  fprintf(stderr, "no ROM given: start the program with the path of a ROM (the launcher is not built yet)\n");
  return CYC_HANDOFF_FAIL;
}

int main(int argc, char** argv) { return arcade_main(argc, argv); }

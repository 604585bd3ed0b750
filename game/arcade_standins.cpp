// Least honest bodies of the game layer's parts that are not built yet.
#include <cstdio>

#include "game/shared/arcade_shared.h"
#include "host/cyc_runtime.h"

// stand-in: the launcher bridge is not built; the hand-over starts the ROM
// named on the command line or chosen for the arcade menu, else ends the run.
int arcade_run_launcher(CycSettings*, const char** image, const CycBiosChoice*, void*) {
  if (image && g_arcade_menu_mode && g_arcade_rom_path[0]) *image = g_arcade_rom_path;
  if (image && *image) return CYC_HANDOFF_START;
  fprintf(stderr, "no ROM given: start the program with the path of a ROM (the launcher is not built yet)\n");
  return CYC_HANDOFF_FAIL;
}

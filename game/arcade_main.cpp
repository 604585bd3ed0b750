// The program's entry: start mode, data folder, paths, remembered ROM, then
// the runtime host.
#include "game/arcade_main.h"

#include <SDL.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "game/arcade_hooks.h"
#include "game/shared/arcade_shared.h"
#include "host/cyc_config.h"
#include "host/cyc_diag.h"
#include "host/cyc_game.h"
#include "host/cyc_runtime.h"
#include "platform/cyc_os.h"

char g_arcade_rom_cfg_path[1024];
char g_arcade_record_path[1100];
char g_arcade_record_lock_path[1100];
char g_arcade_record_tmp_path[1100];

// Length of the folder prefix of `path`: up to and including its last '/' or
// '\\', 0 without either.
static size_t folder_prefix(const char* path) {
  const char* a = strrchr(path, '/');
  const char* b = strrchr(path, '\\');
  const char* cut = a && b ? (a > b ? a : b) : a ? a : b;
  return cut ? (size_t)(cut - path) + 1 : 0;
}

static bool is_dir(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes "Datos" beside the program, migrates into it and enters it.
static bool prepare_datos() {
  char exe[1024];
  if (cyc_os_exe_path(exe, sizeof exe) == 0) return false;
  char* cut = strrchr(exe, '/');
  if (!cut) return false;
  *cut = 0;
  char datos[1024];
  if ((size_t)snprintf(datos, sizeof datos, "%s/%s", exe, "Datos") >= sizeof datos) return false;
  if (mkdir(datos, 0777) != 0 && !is_dir(datos)) return false;
  return arcade_datos_migrate(exe, datos) && chdir(datos) == 0;
}

// The three record paths beside the settings file (empty: no record).
static void record_paths(size_t prefix_len, const char* settings) {
  g_arcade_record_path[0] = g_arcade_record_lock_path[0] = g_arcade_record_tmp_path[0] = 0;
  if (prefix_len + 21 > sizeof g_arcade_record_path) return;
  const int n = (int)prefix_len;
  snprintf(g_arcade_record_path, sizeof g_arcade_record_path, "%.*svorn-record.dat", n, settings);
  snprintf(g_arcade_record_lock_path, sizeof g_arcade_record_lock_path, "%.*svorn-record.dat.lock", n, settings);
  snprintf(g_arcade_record_tmp_path, sizeof g_arcade_record_tmp_path, "%.*svorn-record.dat.tmp", n, settings);
}

// The ROM named in rom.cfg, when it passes the check.
static void remembered_rom() {
  FILE* f = fopen(g_arcade_rom_cfg_path, "r");
  if (!f) return;
  char line[1024];
  bool got = fgets(line, sizeof line, f) != nullptr;
  fclose(f);
  if (!got) return;
  line[strcspn(line, "\r\n")] = 0;
  if (line[0] && arcade_rom_is_valid(line)) snprintf(g_arcade_rom_path, sizeof g_arcade_rom_path, "%s", line);
}

static void exit_line(int rc) {
  g_cyc_diag_return_recorded = 1;
  cyc_diag_log("exit code=%d frame=%llu cycles=%llu pc=%04X", rc, (unsigned long long)g_cyc_end_frame_number,
               (unsigned long long)g_cyc_end_frame_cycles, (unsigned)g_cyc_end_frame_pc);
}

int arcade_main(int argc, char** argv, char**) {
  g_cyc_build.title = "Arcade Vorn Morvex";
  SDL_SetMainReady();
  g_cyc_game_desc = &g_arcade_game_desc;
  if (argc < 1) return 2;

  // Mode: no arguments, or "--arcade-menu" with an optional ROM path.
  const int n = argc;
  int consumed = 2;
  g_arcade_menu_mode = 0;
  if (n <= 1) {
    g_arcade_menu_mode = 1;
  } else if (strcmp(argv[1], "--arcade-menu") == 0) {
    g_arcade_menu_mode = 1;
    if (n >= 3 && argv[2][0] != '-') {
      consumed = 3;
      char rom[1024];
      if (n == 3) {
        if (!cyc_os_full_path(argv[2], rom, sizeof rom)) return 2;
      } else {
        if (strlen(argv[2]) >= sizeof rom) return 2;
        strcpy(rom, argv[2]);
      }
      if (!arcade_rom_is_valid(rom)) return 2;
      strcpy(g_arcade_rom_path, rom);
    }
  }

  // Data folder: only for the arcade menu with nothing left for the runtime.
  if (g_arcade_menu_mode && n <= consumed) {
    g_arcade_datos_active = prepare_datos() ? 1 : 0;
    if (!g_arcade_datos_active)
      fputs("[arcade datos] No se pudo preparar Datos. Se usará la ubicación anterior.\n", stderr);
  }

  // Settings path: the runtime's default, or the last "--config" value.
  const char* settings = cyc_config_path();
  for (int i = 2; i < n; i++)
    if (strcmp(argv[i - 1], "--config") == 0) settings = argv[i];
  const size_t prefix = folder_prefix(settings);
  record_paths(prefix, settings);

  if (!g_arcade_menu_mode) {
    int rc = cyc_runtime_main(argc, argv);
    exit_line(rc);
    return rc;
  }

  if (prefix + 8 > sizeof g_arcade_rom_cfg_path) return 2;
  snprintf(g_arcade_rom_cfg_path, sizeof g_arcade_rom_cfg_path, "%.*srom.cfg", (int)prefix, settings);
  if (!g_arcade_rom_path[0]) remembered_rom();

  // The runtime sees the program name and what follows the consumed words.
  int count = 1;
  for (int i = consumed; i < n; i++) argv[count++] = argv[i];
  argv[count] = nullptr;
  int rc = cyc_runtime_main(count, argv);
  exit_line(rc);
  if (g_arcade_window) {
    SDL_DestroyWindow(g_arcade_window);
    g_arcade_window = nullptr;
  }
  SDL_Quit();
  return rc;
}

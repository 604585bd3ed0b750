// The program's entry over a stand-in runtime main that prints what the
// entry handed it, one "key=value" line each, and returns $PROBE_RC.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "game/arcade_main.h"
#include "game/shared/arcade_shared.h"

int cyc_runtime_main(int argc, char** argv) {
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
  printf("menu=%d\ndatos=%d\ncwd=%s\nrom=%s\nrecord=%s\nlock=%s\ntmp=%s\nromcfg=%s\nargc=%d\n", g_arcade_menu_mode,
         g_arcade_datos_active, cwd, g_arcade_rom_path, g_arcade_record_path, g_arcade_record_lock_path,
         g_arcade_record_tmp_path, g_arcade_rom_cfg_path, argc);
  for (int i = 0; i < argc; i++) printf("argv%d=%s\n", i, argv[i]);
  printf("end=%s\n", argv[argc] == nullptr ? "null" : "set");
  fflush(stdout);
  const char* rc = getenv("PROBE_RC");
  return rc ? atoi(rc) : 0;
}

int main(int argc, char** argv, char** envp) { return arcade_main(argc, argv, envp); }

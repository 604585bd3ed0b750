// Runtime main and start-up: the command line, the launcher hand-over, the
// image, its checks and saves, power-on, the game start, then the window or
// the headless runner.
//
// Exit codes: 0 success (also: quit in the launcher); 1 the accuracy test
// ROM reported failures, or the window failed to start; 2 every other error.
#pragma once

#include "core/cyc_types.h"

struct CycSettings;

// One plug-in hook registration of the build.
struct CycHookRegistration {
  const char* name;
  u16 address;
};

// What the program was built from. The game layer sets the title at start.
struct CycBuildInfo {
  i32 hook_count;
  const char* title;
  const char* fds_hle_words;
  const char* program_name;   // null: the build checks are skipped
  const char* fds_bios_path;  // headless runs only
  const char* default_image;  // used when the command line names none
  const CycHookRegistration* hooks;
};

extern CycBuildInfo g_cyc_build;

// Result of the launcher hand-over.
enum CycHandoffResult : int {
  CYC_HANDOFF_START = 0,
  CYC_HANDOFF_QUIT = 1,
  CYC_HANDOFF_FAIL = 2,
};

// The BIOS choice of one launcher run: where a disk program's BIOS may come
// from. The runtime sets only the "--fds-bios" path.
struct CycBiosChoice {
  const char* cli_path;     // "--fds-bios", or null
  const char* config_path;  // [FDS] Bios of config.ini, or null
  const char* game_path;    // the game's own BIOS path, or null
  i32 disk_image;           // the program is a disk image
};

// Set by the start-up.
extern u8 g_cyc_disk_program;
extern char g_cyc_rom_path[1024];
extern const char* g_cyc_present_out_path;
extern i32 g_cyc_present_every;
extern u8 g_cyc_window_script;
extern u8 g_cyc_returning_from_game;

// The runtime host's main; its result is the process exit code.
int cyc_runtime_main(int argc, char** argv);

// Reads config.ini, runs the launcher when it must, saves the settings.
// On CYC_HANDOFF_START *image holds the image to start (or null), and the
// [FDS] assistance pair and BIOS path (null when empty) are handed back.
int cyc_runtime_launcher_handoff(const char** image, const char* fds_bios, i8 hle_pair[2],
                                 const char** bios_path);

// The game layer's launcher: edits the settings, may replace *image.
int arcade_run_launcher(CycSettings* settings, const char** image, const CycBiosChoice* bios,
                        void* mods_service);

// Shows an error message box (no parent window) unless the window is hidden
// or SDL_VIDEODRIVER is exactly "dummy" or "offscreen". Returns when the
// box is closed, or at once on SIGTERM or SIGINT (the box then closes).
void cyc_runtime_error_box(const char* title, const char* text);

// The two paths name one file (absolute, compared without regard to case;
// a path that cannot be made absolute counts as the same).
bool cyc_runtime_same_file(const char* a, const char* b);

// Bodies for the modules that come later: the in-game menu and the
// disk-button controller. Each is the least the window can use.
#include "host/cyc_window_standins.h"

#include <cstdio>

#include "host/cyc_options.h"
#include "host/cyc_standins.h"

// stand-in: menu overlay not built yet; no menu is made, so the machine never
// pauses behind a menu nobody can see (toggle, commands and the open flag are
// the menu model's, host/menu/).
bool cyc_ui_init(const CycUiConfig*) { return false; }
// stand-in: in-game menu not built yet.
void cyc_ui_shutdown() {}
// stand-in: in-game menu not built yet; it draws nothing.
void cyc_ui_frame(bool, bool) {}
// stand-in: in-game menu not built yet; it never captures input.
bool cyc_ui_wants_input() { return false; }
// stand-in: in-game menu not built yet.
void cyc_ui_process_event(const SDL_Event*) {}

// stand-in: menu overlay not built yet; never ready.
u8 g_cyc_ui_ready;


// stand-in: disk-button controller not built yet; no swap is ever pending.
void cyc_window_disk_frame(u64, i32) {}
// stand-in: disk-button controller not built yet; the press does nothing.
bool cyc_window_disk_press(u64, i32, const char**, int*, int*) { return false; }
// stand-in: disk-button controller not built yet; no status to show.
bool cyc_window_disk_status(u64, const char*, char[64], char[256]) { return false; }
void cyc_window_disk_autosave(i32 frame) { cyc_fds_disksave_autosave((u32)frame); }
// stand-in: disk assistance (fast load) not built yet; never loading.
bool cyc_window_disk_fast_loading() { return false; }

// Bodies for the modules that come later: the control server and the
// disk-button controller. Each is the least the window can use.
#include "host/cyc_window_standins.h"

#include <cstdio>

#include "host/cyc_options.h"
#include "host/cyc_standins.h"

// stand-in: control server not built yet; nothing is ever held.
i32 g_cyc_key_holds[512];
i32 g_cyc_button_holds[2][8];
i32 g_cyc_shortcut_holds[7];
u8 g_cyc_zapper_remote;
int g_cyc_zapper_remote_aim[2] = {-1, -1};

// stand-in: control server not built yet; says so instead of silently not listening.
void cyc_tcp_start() {
  if (g_cyc_tcp_port != 0) fprintf(stderr, "[cyc tcp] the control server is not available in this build\n");
}
// stand-in: control server not built yet.
void cyc_tcp_poll() {}
// stand-in: control server not built yet.
void cyc_tcp_tick_holds() {}
// stand-in: control server not built yet.
void cyc_tcp_close() {}


// stand-in: disk-button controller not built yet; no swap is ever pending.
void cyc_window_disk_frame(u64, i32) {}
// stand-in: disk-button controller not built yet; the press does nothing.
bool cyc_window_disk_press(u64, i32, const char**, int*, int*) { return false; }
// stand-in: disk-button controller not built yet; no status to show.
bool cyc_window_disk_status(u64, const char*, char[64], char[256]) { return false; }
void cyc_window_disk_autosave(i32 frame) { cyc_fds_disksave_autosave((u32)frame); }
// stand-in: disk assistance (fast load) not built yet; never loading.
bool cyc_window_disk_fast_loading() { return false; }

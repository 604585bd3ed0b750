// Bodies for the modules that come later: the control server and the
// disk-button controller. Each is the least the window can use.
#include "host/cyc_window_standins.h"

#include <cstdio>

#include "host/cyc_options.h"
#include "core/cyc_save.h"
#include "core/fds/cyc_disk_control.h"
#include "core/fds/cyc_fds_hle.h"
#include "core/fds/cyc_fds_save.h"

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


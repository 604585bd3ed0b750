// Process-wide values of the start-up, apart from its code so that modules
// which only read them link without the launcher and the window.
#include "host/cyc_runtime.h"

CycBuildInfo g_cyc_build = {0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
u8 g_cyc_disk_program = 0;
char g_cyc_rom_path[1024];
const char* g_cyc_present_out_path = nullptr;
i32 g_cyc_present_every = 0;
u8 g_cyc_window_script = 0;
u8 g_cyc_returning_from_game = 0;

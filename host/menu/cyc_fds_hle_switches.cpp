// The two disk-assistance switches, as option words, config.ini keys and menu rows name them.
#include "host/menu/cyc_menu_disk_standins.h"

const CycFdsHleSwitch g_fds_hle_switches[2] = {
    {"auto-swap", "AutoSwap", "Auto disk swap", "Put in the side the game asks for."},
    {"fast-load", "FastLoad", "Fast disk loading", "Run disk loads at full speed."},
};

// Entry points of the disk system that the console model calls.
#include "core/cyc_types.h"

// stand-in: disk drive (adapter registers, transfer, timer IRQ) not built; the drive never moves.
void cyc_fds_drive_cycle() {}

// Expansion audio: the level a cartridge sound chip adds to the console's
// mix once per CPU cycle, and the sound chips' part of the state hash.
//
// The level entry itself, cyc_board_expaudio_sample, is inline in
// cyc_cart.h: boards without a chip return 0 there without a call.
#pragma once

#include "core/cyc_types.h"

// The level of the loaded board's chip (mappers 5, 19, 20, 24, 26, 69, 85),
// 0 for every other board. Signs are part of the mix: MMC5, VRC6 and VRC7
// enter inverted against the APU.
double cyc_board_expaudio_sample_chip();

// Polynomial hash (h = h * 131 + value, wrapping) from `seed` over the 5B
// registers and generator, the Namco 163 registers and, when a VRC7
// synthesizer exists, its rate fields and both operators of each channel.
u64 cyc_board_expaudio_hash(u64 seed);

// Namco 163 gain factor 10^(g / 20) of a submapper, 0 where it is silent
// (submapper 2 and above 5).
double cyc_expaudio_n163_gain(u32 submapper);

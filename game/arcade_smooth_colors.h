// The player's custom colours as the picture reads them. The colour
// settings own them; the picture only reads the active set and the switch.
#pragma once

#include "core/cyc_types.h"

// Three colours 0xRRGGBB, colour 1 to 3.
struct ArcadeColorSet {
  u32 c[3];
};

extern ArcadeColorSet g_arcade_colors;
// 1 = the active colours are drawn.
extern u32 g_arcade_colors_enabled;

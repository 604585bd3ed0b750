// stand-in: the player colours are built by the colours issue
#include "game/arcade_smooth_colors.h"

ArcadeColorSet g_arcade_colors = {{0x2403D0, 0xFFCCAB, 0xC63500}};
u32 g_arcade_colors_enabled = 0;

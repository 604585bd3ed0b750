// The hero's sprite picture with its three colours, filled by the game's
// get_preview callback and drawn by the pause menu's colour editor. One
// declaration serves both sides.
#pragma once

#include <cstddef>

#include "core/cyc_types.h"

struct ArcadeColorPreview {
  i32 width;         // 1..32 when valid
  i32 height;        // 1..32 when valid
  u8 pixels[1024];   // row-major, width bytes a row; 0 transparent, 1..3 colour index + 1
  u32 colours[3];    // 0xRRGGBB in the low 24 bits; the top byte is ignored
  u32 selected;      // 0..2, the colour a colour-pick row edits
};

static_assert(offsetof(ArcadeColorPreview, pixels) == 8);
static_assert(offsetof(ArcadeColorPreview, colours) == 1032);
static_assert(sizeof(ArcadeColorPreview) == 1048);

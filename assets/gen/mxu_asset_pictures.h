// The launcher's and the arcade menu's pictures, drawn from shapes and our
// own fonts (nothing copied from anywhere).
#pragma once

#include <string>

#include "assets/gen/mxu_asset_canvas.h"

struct AssetFonts {
  AssetFont pixel;  // the game's pixel font
  AssetFont text;   // the launcher's text font
};

// Writes every picture but the flag sheet into `dir` (which ends in '/').
// False when one could not be written.
bool mxu_asset_pictures_write(const std::string& dir, const AssetFonts& fonts);

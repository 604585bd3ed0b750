// The flag sheet: 26 x 26 cells, the cell of letters (a, b) (row a, column b) holding the flag
// of the regional-indicator pair a b, drawn by the launcher's colour emoji
// rasteriser; a pair the colour font has no flag for stays transparent.
#pragma once

#include <string>

// Writes the sheet as a PNG, cells `cell_h` pixels high. The number of
// flags drawn goes to `flags` (may be null). False without the colour font
// or when the file cannot be written.
bool mxu_asset_flags_write(const std::string& path, int cell_h, int* flags);

// The colour emoji rasteriser of this platform: Debian's colour emoji font
// through FreeType's colour bitmaps, HarfBuzz shaping each sequence.
#pragma once

#include <cstddef>

#include "launcher/mxu_emoji.h"

// The sequence at a pixel height as straight-alpha RGBA (at most 1024 x
// 1024). False without the font or when nothing is drawn.
bool mxu_emoji_ft_render(const char* bytes, size_t n, int height, MxuEmojiPicture* out);
// The colour font's file, "" when none is found.
const char* mxu_emoji_ft_font_path();
// True when FreeType opens the file as a font.
bool mxu_font_file_ok(const char* path);

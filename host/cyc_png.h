// Minimal PNG writer: 8-bit RGB, no interlace, stored deflate blocks.
#pragma once

#include <cstddef>
#include <cstdio>

#include "core/cyc_types.h"

// Writes pixels (0x00RRGGBB, the top byte ignored) as a PNG file. False when
// the file cannot be opened, written or closed, or memory runs out.
bool cyc_png_write(const char* path, const u32* pixels, int width, int height);

// One chunk: length, type, data and the CRC-32 over type and data. False on a
// write error.
bool cyc_png_write_chunk(FILE* f, const char type[4], const u8* data, u32 length);

// CRC-32 (reflected 0xEDB88320), continuable: start with crc 0.
u32 cyc_png_crc32(u32 crc, const u8* data, size_t length);

// Bytes of the zlib stream of raw image data of the given size (for checks).
size_t cyc_png_zlib_size(size_t raw_size);

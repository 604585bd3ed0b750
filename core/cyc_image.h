// Image files as the loaders take them: the largest file any of them can
// accept, and the whole-file read that refuses anything else up front.
#pragma once

#include "core/cyc_types.h"

// Largest disk image the disk loader takes: 256 sides of the larger (QD)
// size behind a 16-byte header.
constexpr u64 k_cyc_disk_image_max = 256ull * 65536 + 16;

// Largest file any image header can describe: a 16-byte header, a 512-byte
// trainer, and the largest PRG and CHR ROM (64 MB each).
constexpr u64 k_cyc_image_max = 16 + 512 + (128ull << 20);

// The most bytes a file starting with `head` (its first `length` bytes) can
// hold and still be loaded: a cartridge header's own limit (0 when the
// header is refused), else the disk image limit.
u64 cyc_image_size_max(const u8* head, size_t length);

// Reads the regular file `path` whole (one allocation, one zero byte after
// the data, freed with free()). Null with errno set when it is no regular
// file (EISDIR, EINVAL), cannot be read, or is larger than `most` bytes, or
// with `most` 0 than cyc_image_size_max allows for its first bytes (EFBIG,
// before anything more is read). An empty file gives a buffer with *size 0.
u8* cyc_image_read(const char* path, u64* size, u64 most = 0);

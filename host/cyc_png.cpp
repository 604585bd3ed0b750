// PNG writer: raw rows with filter 0, a zlib stream of stored deflate blocks,
// chunks with CRC-32.
#include "host/cyc_png.h"

#include "platform/cyc_os.h"

#include <cstdlib>
#include <cstring>

// Writes a picture as an uncompressed PNG. cyc_png_write builds the complete zlib stream in
// memory, then sends the signature and the IHDR, IDAT and IEND chunks to an output that is closed
// with the overall result. The CRC table is shared by the chunks and built on first use.
static u32 s_crc_table[256];
static bool s_crc_ready = false;

static void crc_build() {
  for (u32 n = 0; n < 256; n++) {
    u32 c = n;
    for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    s_crc_table[n] = c;
  }
  s_crc_ready = true;
}

u32 cyc_png_crc32(u32 crc, const u8* data, size_t length) {
  if (!s_crc_ready) crc_build();
  // The inversions here and at the return cancel out between calls, so feeding the type and then
  // the data gives the same CRC as one pass over both.
  u32 c = crc ^ 0xFFFFFFFFu;
  for (size_t i = 0; i < length; i++) c = s_crc_table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

static void put_be32(u8* p, u32 v) {
  p[0] = (u8)(v >> 24);
  p[1] = (u8)(v >> 16);
  p[2] = (u8)(v >> 8);
  p[3] = (u8)v;
}

bool cyc_png_write_chunk(FILE* f, const char type[4], const u8* data, u32 length) {
  u8 head[8];
  put_be32(head, length);
  memcpy(head + 4, type, 4);
  u32 crc = cyc_png_crc32(0, head + 4, 4);
  if (length) crc = cyc_png_crc32(crc, data, length);
  u8 tail[4];
  put_be32(tail, crc);
  if (fwrite(head, 1, 8, f) != 8) return false;
  if (length && fwrite(data, 1, length, f) != length) return false;
  return fwrite(tail, 1, 4, f) == 4;
}

size_t cyc_png_zlib_size(size_t raw_size) {
  // A stored block holds at most 65535 bytes and costs 5 more: 65536 raw bytes need two blocks, 2
  // + 10 + 65536 + 4 = 65552 in all.
  size_t blocks = raw_size / 65535 + (raw_size % 65535 ? 1 : 0);
  if (blocks == 0) blocks = 1;  // an empty stream still needs one final block
  return 2 + blocks * 5 + raw_size + 4;
}

bool cyc_png_write(const char* path, const u32* pixels, int width, int height) {
  if (!path || !pixels || width <= 0 || height <= 0) return false;
  const size_t row = (size_t)width * 3 + 1;
  const size_t raw_size = row * (size_t)height;
  const size_t z_size = cyc_png_zlib_size(raw_size);
  // The IDAT length field has 32 bits.
  if (z_size > 0xFFFFFFFFu) return false;
  u8* z = (u8*)malloc(z_size);
  if (!z) return false;

  // The raw rows are written straight into the stored blocks.
  size_t pos = 0;
  z[pos++] = 0x78;
  z[pos++] = 0x01;
  u32 s1 = 1, s2 = 0;
  size_t raw_pos = 0;  // position in the raw data
  size_t left = raw_size;
  do {
    size_t n = left > 65535 ? 65535 : left;
    // The final-block flag is set when this block takes all that is left.
    z[pos++] = (u8)(n == left ? 1 : 0);
    z[pos++] = (u8)(n & 0xFF);
    z[pos++] = (u8)(n >> 8);
    // The length is followed by its complement: 65535 is stored as FF FF 00 00.
    z[pos++] = (u8)(~n & 0xFF);
    z[pos++] = (u8)((~n >> 8) & 0xFF);
    for (size_t i = 0; i < n; i++, raw_pos++) {
      // Blocks may end in the middle of a row or pixel, so the place is worked out from raw_pos
      // for each byte.
      size_t y = raw_pos / row, x = raw_pos % row;
      u8 b;
      if (x == 0) {
        b = 0;
      } else {
        u32 p = pixels[y * (size_t)width + (x - 1) / 3];
        int ch = (int)((x - 1) % 3);
        // Shifts of 16, 8 and 0 give red, green and blue.
        b = (u8)(p >> (16 - 8 * ch));
      }
      z[pos++] = b;
      // Adler-32 covers the raw bytes with their filter bytes, not the block headers.
      s1 = (s1 + b) % 65521u;
      s2 = (s2 + s1) % 65521u;
    }
    left -= n;
  } while (left > 0);
  put_be32(z + pos, (s2 << 16) | s1);
  pos += 4;

  // Under its name only whole: a failed write leaves the old file, if any.
  CycOsOutput out;
  FILE* f = cyc_os_output_open(&out, path, "wb");
  if (!f) {
    free(z);
    return false;
  }
  static const u8 sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  u8 ihdr[13];
  put_be32(ihdr, (u32)width);
  put_be32(ihdr + 4, (u32)height);
  // 8 bits per channel, colour type 2 (RGB).
  ihdr[8] = 8;
  ihdr[9] = 2;
  ihdr[10] = ihdr[11] = ihdr[12] = 0;
  bool ok = fwrite(sig, 1, 8, f) == 8;
  ok = ok && cyc_png_write_chunk(f, "IHDR", ihdr, 13);
  ok = ok && cyc_png_write_chunk(f, "IDAT", z, (u32)pos);
  ok = ok && cyc_png_write_chunk(f, "IEND", nullptr, 0);
  free(z);
  return cyc_os_output_close(&out, ok) && ok;
}

// PNG writer: the bytes of the file, read back by a small stored-block reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/cyc_png.h"
#include "tests/support/test_dir.h"

namespace {

// Images go out through cyc_png_write, and slurp reads the file back as raw bytes. parse then
// walks the chunks, gathers the IDAT payload into one zlib stream and unpacks its stored blocks
// into rows of filter byte plus RGB. The CRC check in parse uses the writer's own cyc_png_crc32,
// so PngCrc pins that function to fixed values first. The Adler sum is worked out here
// independently.
std::vector<unsigned char> slurp(const std::string& path) {
  std::vector<unsigned char> v;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return v;
  int c;
  while ((c = fgetc(f)) != EOF) v.push_back((unsigned char)c);
  fclose(f);
  return v;
}

// PNG integers are big-endian. The casts come before the shifts because a byte of 0x80 or more
// shifted by 24 would not fit a signed int.
u32 be32(const unsigned char* p) { return (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3]; }

// crc_ok starts true and one bad chunk clears it; adler_ok starts false and is set once, after the
// last block.
struct Png {
  u32 width = 0, height = 0;
  std::vector<u32> block_sizes;
  std::vector<unsigned char> raw;
  bool crc_ok = true, adler_ok = false;
  std::vector<std::string> chunks;
};

// Parses chunks, checks every CRC and inflates stored blocks only.
Png parse(const std::vector<unsigned char>& f) {
  Png png;
  static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // EXPECT is used because gtest's fatal ASSERT macros need a function returning void, and this
  // one returns the result.
  EXPECT_GE(f.size(), 8u);
  EXPECT_EQ(0, memcmp(f.data(), sig, 8));
  std::vector<unsigned char> z;
  size_t pos = 8;
  // 12 bytes is the smallest chunk: length, type and CRC at four bytes each with no data, as in
  // IEND.
  while (pos + 12 <= f.size()) {
    u32 len = be32(&f[pos]);
    std::string type(f.begin() + pos + 4, f.begin() + pos + 8);
    png.chunks.push_back(type);
    // The CRC covers type and data but not the length field, hence the start at pos + 4.
    u32 crc = cyc_png_crc32(0, &f[pos + 4], 4 + len);
    if (crc != be32(&f[pos + 8 + len])) png.crc_ok = false;
    if (type == "IHDR") {
      png.width = be32(&f[pos + 8]);
      png.height = be32(&f[pos + 12]);
      EXPECT_EQ(8, f[pos + 16]);
      EXPECT_EQ(2, f[pos + 17]);
    }
    // A zlib stream may be split over several IDAT chunks, so the payloads are joined before any
    // block is read.
    if (type == "IDAT") z.insert(z.end(), f.begin() + pos + 8, f.begin() + pos + 8 + len);
    pos += 12 + len;
  }
  EXPECT_EQ(pos, f.size());
  EXPECT_GE(z.size(), 6u);
  EXPECT_EQ(0x78, z[0]);
  EXPECT_EQ(0x01, z[1]);
  size_t p = 2;
  for (;;) {
    unsigned char head = z[p];
    u32 len = z[p + 1] | z[p + 2] << 8, nlen = z[p + 3] | z[p + 4] << 8;
    // A stored block repeats its length as a ones' complement: 4 is followed by 0xFFFB.
    EXPECT_EQ(len ^ 0xFFFF, nlen);
    png.block_sizes.push_back(len);
    png.raw.insert(png.raw.end(), z.begin() + p + 5, z.begin() + p + 5 + len);
    p += 5 + len;
    if (head & 1) break;
  }
  // Adler-32 by hand. For the raw bytes 0, 0x12, 0x34, 0x56 of the tiny image, s1 runs 1, 19, 71,
  // 157 and s2 runs 1, 20, 91, 248, giving 0x00F8009D.
  u32 s1 = 1, s2 = 0;
  for (unsigned char b : png.raw) {
    s1 = (s1 + b) % 65521;
    s2 = (s2 + s1) % 65521;
  }
  png.adler_ok = be32(&z[p]) == ((s2 << 16) | s1);
  EXPECT_EQ(p + 4, z.size());
  return png;
}

std::string tmp_path(const char* name) { return cyctest::test_dir() + "/" + name; }

}  // namespace

TEST(PngCrc, KnownValues) {
  EXPECT_EQ(0xAE426082u, cyc_png_crc32(0, (const u8*)"IEND", 4));
  EXPECT_EQ(0xCBF43926u, cyc_png_crc32(0, (const u8*)"123456789", 9));
  // Continuable: two halves give the whole.
  u32 half = cyc_png_crc32(0, (const u8*)"12345", 5);
  EXPECT_EQ(0xCBF43926u, cyc_png_crc32(half, (const u8*)"6789", 4));
}

TEST(PngWrite, ConsolePictureHasThreeStoredBlocksAndRoundTrips) {
  std::vector<u32> pix(256 * 240);
  // The top byte 0xAB must not reach the file, which holds three bytes per pixel.
  for (size_t i = 0; i < pix.size(); i++) pix[i] = 0xAB000000u | (u32)(i * 2654435761u & 0xFFFFFF);
  std::string path = tmp_path("png_write_test_256.png");
  ASSERT_TRUE(cyc_png_write(path.c_str(), pix.data(), 256, 240));
  Png png = parse(slurp(path));
  EXPECT_TRUE(png.crc_ok);
  EXPECT_TRUE(png.adler_ok);
  EXPECT_EQ((std::vector<std::string>{"IHDR", "IDAT", "IEND"}), png.chunks);
  EXPECT_EQ(256u, png.width);
  EXPECT_EQ(240u, png.height);
  // 240 rows of 1 + 3 * 256 = 769 bytes make 184560. A stored block holds at most 65535, so two
  // full blocks leave 53490.
  EXPECT_EQ((std::vector<u32>{65535, 65535, 53490}), png.block_sizes);
  ASSERT_EQ(184560u, png.raw.size());
  for (int y = 0; y < 240; y++) {
    const unsigned char* row = &png.raw[(size_t)y * 769];
    ASSERT_EQ(0, row[0]) << "filter byte of row " << y;
    for (int x = 0; x < 256; x++) {
      u32 p = pix[(size_t)y * 256 + x];
      ASSERT_EQ((p >> 16) & 0xFF, row[1 + 3 * x]);
      ASSERT_EQ((p >> 8) & 0xFF, row[2 + 3 * x]);
      ASSERT_EQ(p & 0xFF, row[3 + 3 * x]);
    }
  }
  remove(path.c_str());
}

TEST(PngWrite, TinyImageAndFailures) {
  u32 one = 0x123456;
  std::string path = tmp_path("png_write_test_1.png");
  ASSERT_TRUE(cyc_png_write(path.c_str(), &one, 1, 1));
  Png png = parse(slurp(path));
  EXPECT_EQ((std::vector<u32>{4}), png.block_sizes);
  EXPECT_EQ((std::vector<unsigned char>{0, 0x12, 0x34, 0x56}), png.raw);
  remove(path.c_str());
  // A path that cannot be opened, a zero width and a negative height each have to return false.
  EXPECT_FALSE(cyc_png_write("/nonexistent-folder/x.png", &one, 1, 1));
  EXPECT_FALSE(cyc_png_write(path.c_str(), &one, 0, 1));
  EXPECT_FALSE(cyc_png_write(path.c_str(), &one, 1, -1));
}

// Cartridge loader: header parsing, size repair, database corrections,
// board-support rules and CRC-32.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/cart/cyc_cart.h"

namespace {

// Builds small cartridge files in memory and checks what the loader makes of them. The helpers
// write a 16-byte header, append a body, and can adjust the body's last four bytes until its
// CRC-32 equals a chosen value, so a database row can be matched without the real dump. Most tests
// then parse such an image and compare the resulting CycCartInfo field by field. The support and
// profile tests skip parsing and fill in a CycCartInfo directly. A parse that succeeds does not
// imply a supported board, so the two answers are checked separately.
constexpr u32 KB = 1024;

// Bytes not listed in the initialiser start at zero, so a builder need only set the fields it uses
// and the signature is valid unless a test spoils it.
struct Header {
  u8 b[16] = {'N', 'E', 'S', 0x1A};
};

// iNES header: PRG in 16 KB units, CHR in 8 KB units, flags 6 and 7, byte 8.
Header ines(u16 mapper, u8 prg16, u8 chr8, u8 flags6 = 0, u8 byte8 = 0, u8 flags7 = 0) {
  Header h;
  h.b[4] = prg16;
  h.b[5] = chr8;
  // The mapper number is split by nibbles: mapper 19 (0x13) gives 0x30 here and 0x10 in byte 7.
  // Masking the flags keeps a stray high bit from changing the mapper.
  h.b[6] = static_cast<u8>((mapper & 0x0F) << 4 | (flags6 & 0x0F));
  // Mapper bits 8 and up are dropped here, since plain iNES has no place for them; nes2() puts
  // them in byte 8.
  h.b[7] = static_cast<u8>((mapper & 0xF0) | (flags7 & 0x0F));
  h.b[8] = byte8;
  return h;
}

// NES 2.0 header with submapper, RAM nibbles and timing.
Header nes2(u16 mapper, u8 sub, u8 prg16, u8 chr8, u8 ram10 = 0, u8 ram11 = 0, u8 timing = 0,
            u8 flags6 = 0) {
  // The 0x08 in flags 7 is what marks the header as NES 2.0; without it the bytes set below would
  // not be read as submapper, RAM sizes and timing.
  Header h = ines(mapper, prg16, chr8, flags6, 0, 0x08);
  // Submapper in the high nibble, mapper bits 8-11 in the low one. Mapper 0x152 with submapper 0
  // gives byte 6 = 0x20, byte 7 = 0x50 plus the NES 2.0 mark, and 0x01 here.
  h.b[8] = static_cast<u8>(sub << 4 | ((mapper >> 8) & 0x0F));
  h.b[10] = ram10;
  h.b[11] = ram11;
  h.b[12] = timing;
  return h;
}

// The body length is independent of the header, so a test can make a file that is too short, too
// long or at odds with its header.
std::vector<u8> image(const Header& h, size_t body, u8 fill = 0) {
  std::vector<u8> v(16 + body, fill);
  std::memcpy(v.data(), h.b, 16);
  return v;
}

// Sizes the body exactly as bytes 4 and 5 say, plus 512 bytes for a trainer. It reads neither byte
// 9 nor the exponent form, so headers using those need image() and an explicit length.
std::vector<u8> image_of(const Header& h) {
  const bool trainer = h.b[6] & 4;
  const size_t body = h.b[4] * 16 * KB + h.b[5] * 8 * KB + (trainer ? 512 : 0);
  return image(h, body);
}

// Sets the last four bytes of v[from..] so that the CRC-32 of v[from..] is
// `target` (the CRC is affine in those bits: solve the 32x32 system).
void force_crc(std::vector<u8>& v, size_t from, u32 target) {
  // The ASSERT macros return from the function on failure, so this must stay void and hands its
  // result back through v.
  const size_t n = v.size() - from;
  ASSERT_GE(n, 4u);
  // Everything before the tail is hashed once; each trial tail then continues from this value and
  // costs only four bytes.
  const u32 prefix = cyc_cart_crc32(0, v.data() + from, n - 4);
  // Bit k of x is bit k % 8 of tail byte k / 8. The final write into v must use the same
  // low-byte-first order or the solution would not apply.
  auto tail_crc = [&](u32 x) {
    u8 t[4] = {u8(x), u8(x >> 8), u8(x >> 16), u8(x >> 24)};
    return cyc_cart_crc32(prefix, t, 4);
  };
  // The CRC of an all-zero tail is the constant part of the affine map. XORing it out leaves a
  // linear one, where the effect of several tail bits is the XOR of their columns.
  const u32 base = tail_crc(0);
  u32 col[32];
  for (int k = 0; k < 32; k++) col[k] = tail_crc(1u << k) ^ base;
  // Rows: bit r of the result; solve col * x = target ^ base over GF(2).
  u32 want = target ^ base;
  u32 basis_val[32] = {};
  u32 basis_x[32] = {};
  bool have[32] = {};
  // Gaussian elimination: each stored vector has r as its highest set bit, and basis_x records
  // which tail bits produce it.
  for (int k = 0; k < 32; k++) {
    u32 vcol = col[k];
    u32 x = 1u << k;
    for (int r = 31; r >= 0; r--) {
      if (!(vcol >> r & 1)) continue;
      if (!have[r]) {
        have[r] = true;
        basis_val[r] = vcol;
        basis_x[r] = x;
        break;
      }
      // Clears bit r and can disturb only lower bits, which the downward loop has yet to visit. x
      // takes the same XOR so that it still describes the tail giving vcol.
      vcol ^= basis_val[r];
      x ^= basis_x[r];
    }
  }
  u32 x = 0;
  // Reduces the wanted difference from the top bit down, collecting the tail bits used. A missing
  // basis vector at a set bit would mean that the target cannot be reached.
  for (int r = 31; r >= 0; r--) {
    if (!(want >> r & 1)) continue;
    ASSERT_TRUE(have[r]);
    want ^= basis_val[r];
    x ^= basis_x[r];
  }
  for (int i = 0; i < 4; i++) v[v.size() - 4 + i] = u8(x >> (8 * i));
  ASSERT_EQ(cyc_cart_crc32(0, v.data() + from, n), target);
}

}  // namespace

// 0xCBF43926 is the standard CRC-32 check value for these nine digits. Passing an earlier result
// as the first argument must continue the sum, which force_crc relies on.
TEST(CartCrc32, CheckValueWholeAndInPieces) {
  const u8* s = reinterpret_cast<const u8*>("123456789");
  EXPECT_EQ(cyc_cart_crc32(0, s, 9), 0xCBF43926u);
  EXPECT_EQ(cyc_cart_crc32(cyc_cart_crc32(0, s, 4), s + 4, 5), 0xCBF43926u);
  EXPECT_EQ(cyc_cart_crc32(0, s, 0), 0u);
}

// Each refused header differs from an acceptable one in a single respect, such as one byte too few
// or a signature ending in 0x1B.
TEST(CartHeader, RefusedHeaders) {
  CycCartInfo in;
  const Header nrom = ines(0, 1, 1);
  EXPECT_FALSE(cyc_cart_parse_header(nullptr, 16, &in));
  EXPECT_FALSE(cyc_cart_parse_header(nrom.b, 15, &in));
  Header bad = nrom;
  bad.b[3] = 0x1B;
  EXPECT_FALSE(cyc_cart_parse_header(bad.b, 16, &in));
  // A 16-byte file with no PRG ROM.
  const Header empty = ines(0, 0, 1);
  EXPECT_FALSE(cyc_cart_parse_header(empty.b, 16, &in));
  EXPECT_FALSE(cyc_cart_parse_image(empty.b, 16, &in));
  // NES 2.0 exponent sizes: E = 26, M = 3 is above 64 MB; E = 26, M = 0 is 64 MB.
  Header big = nes2(0, 0, 0, 1);
  // A low nibble of 0xF selects the exponent form for PRG: byte 4 holds E in its top six bits and
  // M in the low two, for 2^E * (2M + 1) bytes. 0x6B is E = 26, M = 3, or 7 * 64 MB = 448 MB; 0x68
  // is exactly 64 MB, so the limit itself is accepted.
  big.b[9] = 0x0F;
  big.b[4] = 0x6B;
  EXPECT_FALSE(cyc_cart_parse_header(big.b, 16, &in));
  big.b[4] = 0x68;
  ASSERT_TRUE(cyc_cart_parse_header(big.b, 16, &in));
  EXPECT_EQ(in.prg_rom_size, 64u * KB * KB);
  big.b[4] = 0x6C;  // E = 27
  EXPECT_FALSE(cyc_cart_parse_header(big.b, 16, &in));
  // The file must hold what the header names.
  std::vector<u8> short_img = image(ines(0, 2, 1), 32 * KB);
  EXPECT_FALSE(cyc_cart_parse_image(short_img.data(), short_img.size(), &in));
  // Here the file ends inside the 512-byte trainer, before any PRG.
  std::vector<u8> trainer_cut = image(ines(0, 1, 0, 4), 100);
  EXPECT_FALSE(cyc_cart_parse_image(trainer_cut.data(), trainer_cut.size(), &in));
}

// Header bytes to the parsed info: sizes, RAM defaults per mapper, flags.
struct HeaderCase {
  // The table fills these fields by position, so their order must match the rows. The RAM and ROM
  // sizes are in bytes.
  const char* what;
  Header h;
  u32 prg, chr, prg_ram, prg_nvram, chr_ram, chr_nvram;
  u16 mapper;
  u8 submapper, battery, four_screen, vertical;
  // Where PRG starts in the file: 16, or 528 when a 512-byte trainer follows the header.
  u64 data_offset;
  bool supported;
};

// In the NES 2.0 rows a RAM nibble n other than 0 means 64 << n bytes, volatile in the low nibble
// and battery-backed in the high one. 0x75 thus gives 64 << 5 = 2 KB and 64 << 7 = 8 KB, and 0x20
// gives 256 bytes of battery RAM. Rows marked unsupported must still parse.
TEST(CartHeader, ParsedInfoTable) {
  const HeaderCase cases[] = {
      {"NROM 16K/8K", ines(0, 1, 1, 1), 16 * KB, 8 * KB, 0, 0, 0, 0, 0, 0, 0, 0, 1, 16, true},
      {"NROM CHR RAM", ines(0, 2, 0), 32 * KB, 0, 0, 0, 8 * KB, 0, 0, 0, 0, 0, 0, 16, true},
      {"NROM byte 8 RAM", ines(0, 1, 1, 0, 1), 16 * KB, 8 * KB, 8 * KB, 0, 0, 0, 0, 0, 0, 0, 0, 16,
       true},
      {"trainer", ines(0, 1, 1, 4), 16 * KB, 8 * KB, 0, 0, 0, 0, 0, 0, 0, 0, 0, 528, true},
      {"MMC1 default RAM", ines(1, 8, 0), 128 * KB, 0, 32 * KB, 0, 8 * KB, 0, 1, 0, 0, 0, 0, 16,
       true},
      {"MMC1 battery", ines(1, 8, 0, 2), 128 * KB, 0, 0, 32 * KB, 8 * KB, 0, 1, 0, 1, 0, 0, 16,
       true},
      {"MMC3 default RAM", ines(4, 8, 16), 128 * KB, 128 * KB, 8 * KB, 0, 0, 0, 4, 0, 0, 0, 0, 16,
       true},
      {"MMC5 default RAM", ines(5, 8, 16), 128 * KB, 128 * KB, 64 * KB, 0, 0, 0, 5, 0, 0, 0, 0, 16,
       true},
      {"UxROM no RAM", ines(2, 8, 0), 128 * KB, 0, 0, 0, 8 * KB, 0, 2, 0, 0, 0, 0, 16, true},
      {"mapper 34 big CHR", ines(34, 4, 2), 64 * KB, 16 * KB, 8 * KB, 0, 0, 0, 34, 0, 0, 0, 0, 16,
       true},
      {"mapper 34 small CHR", ines(34, 4, 1), 64 * KB, 8 * KB, 0, 0, 0, 0, 34, 0, 0, 0, 0, 16,
       true},
      {"mapper 19 no battery", ines(19, 8, 16), 128 * KB, 128 * KB, 0, 0, 0, 0, 19, 0, 0, 0, 0, 16,
       true},
      {"mapper 19 battery", ines(19, 8, 16, 2), 128 * KB, 128 * KB, 0, 8 * KB, 0, 0, 19, 0, 1, 0, 0,
       16, true},
      {"CPROM", ines(13, 2, 0), 32 * KB, 0, 0, 0, 16 * KB, 0, 13, 0, 0, 0, 0, 16, true},
      {"Oeka Kids", ines(96, 8, 0), 128 * KB, 0, 0, 0, 32 * KB, 0, 96, 0, 0, 0, 0, 16, true},
      {"mapper 16 EEPROM", ines(16, 8, 16, 2), 128 * KB, 128 * KB, 0, 256, 0, 0, 16, 0, 1, 0, 0, 16,
       true},
      {"mapper 16 no EEPROM", ines(16, 8, 16), 128 * KB, 128 * KB, 0, 0, 0, 0, 16, 0, 0, 0, 0, 16,
       true},
      {"X1-017", ines(82, 8, 16), 128 * KB, 128 * KB, 5120, 0, 0, 0, 82, 0, 0, 0, 0, 16, true},
      {"X1-005 battery", ines(80, 8, 16, 2), 128 * KB, 128 * KB, 0, 128, 0, 0, 80, 0, 1, 0, 0, 16,
       true},
      {"BA-JUMP2", ines(153, 32, 0), 512 * KB, 0, 0, 8192, 8 * KB, 0, 153, 0, 0, 0, 0, 16, true},
      {"mapper 157", ines(157, 16, 0), 256 * KB, 0, 0, 0, 8 * KB, 0, 157, 0, 0, 0, 0, 16, true},
      {"mapper 159", ines(159, 8, 16), 128 * KB, 128 * KB, 0, 128, 0, 0, 159, 0, 0, 0, 0, 16, true},
      {"mapper 210 no battery", ines(210, 8, 16), 128 * KB, 128 * KB, 0, 0, 0, 0, 210, 2, 0, 0, 0,
       16, true},
      {"mapper 210 battery", ines(210, 8, 16, 2), 128 * KB, 128 * KB, 0, 8 * KB, 0, 0, 210, 1, 1, 0,
       0, 16, true},
      {"TQROM", ines(119, 8, 8), 128 * KB, 64 * KB, 0, 0, 8 * KB, 0, 119, 0, 0, 0, 0, 16, true},
      {"Irem LROG017", ines(77, 8, 4), 128 * KB, 32 * KB, 0, 0, 8 * KB, 0, 77, 0, 0, 1, 0, 16, true},
      {"mapper 78 four-screen", ines(78, 8, 16, 8), 128 * KB, 128 * KB, 0, 0, 0, 0, 78, 3, 0, 0, 0,
       16, true},
      {"NES 2.0 RAM nibbles", nes2(0, 0, 1, 0, 0x75, 0x87), 16 * KB, 0, 2 * KB, 8 * KB, 8 * KB,
       16 * KB, 0, 0, 0, 0, 0, 16, true},
      {"NES 2.0 X1-005 no RAM", nes2(80, 0, 8, 16), 128 * KB, 128 * KB, 128, 0, 0, 0, 80, 0, 0, 0,
       0, 16, true},
      {"NES 2.0 mapper 210 sub 0", nes2(210, 0, 8, 16), 128 * KB, 128 * KB, 0, 0, 0, 0, 210, 2, 0,
       0, 0, 16, true},
      {"NES 2.0 12-bit mapper", nes2(0x152, 0, 2, 1), 32 * KB, 8 * KB, 0, 0, 0, 0, 0x152, 0, 0, 0,
       0, 16, true},
      {"NES 2.0 16K EEPROM sub 4", nes2(16, 4, 8, 16, 0x20), 128 * KB, 128 * KB, 0, 256, 0, 0, 16,
       4, 0, 0, 0, 16, false},
      {"NES 2.0 16K EEPROM sub 5", nes2(16, 5, 8, 16, 0x20), 128 * KB, 128 * KB, 0, 256, 0, 0, 16,
       5, 0, 0, 0, 16, true},
      {"NES 2.0 16K EEPROM sub 0", nes2(16, 0, 8, 16, 0x20), 128 * KB, 128 * KB, 0, 256, 0, 0, 16,
       0, 0, 0, 0, 16, true},
      {"NES 2.0 Dendy timing", nes2(0, 0, 2, 1, 0, 0, 3), 32 * KB, 8 * KB, 0, 0, 0, 0, 0, 0, 0, 0,
       0, 16, false},
      {"NES 2.0 PAL timing", nes2(0, 0, 2, 1, 0, 0, 1), 32 * KB, 8 * KB, 0, 0, 0, 0, 0, 0, 0, 0, 0,
       16, true},
      {"Vs. System console type", ines(0, 2, 1, 0, 0, 1), 32 * KB, 8 * KB, 0, 0, 0, 0, 0, 0, 0, 0,
       0, 16, false},
  };
  for (const HeaderCase& k : cases) {
    // Names the row in a failure message, as every row shares the same checks below.
    SCOPED_TRACE(k.what);
    std::vector<u8> img = image_of(k.h);
    CycCartInfo in;
    // Fatal, because the checks below read the info; a failure here also ends the test before the
    // remaining rows.
    ASSERT_TRUE(cyc_cart_parse_image(img.data(), img.size(), &in));
    EXPECT_EQ(in.prg_rom_size, k.prg);
    EXPECT_EQ(in.chr_rom_size, k.chr);
    EXPECT_EQ(in.prg_ram, k.prg_ram);
    EXPECT_EQ(in.prg_nvram, k.prg_nvram);
    EXPECT_EQ(in.chr_ram, k.chr_ram);
    EXPECT_EQ(in.chr_nvram, k.chr_nvram);
    EXPECT_EQ(in.mapper, k.mapper);
    EXPECT_EQ(in.submapper, k.submapper);
    EXPECT_EQ(in.battery, k.battery);
    EXPECT_EQ(in.four_screen, k.four_screen);
    EXPECT_EQ(in.vertical, k.vertical);
    EXPECT_EQ(in.data_offset, k.data_offset);
    EXPECT_EQ(cyc_cart_board_supported(&in), k.supported);
  }
}

TEST(CartHeader, InesIgnoresBytesAfterEight) {
  Header h = ines(0, 1, 1);
  // The seven letters fill bytes 9-15. Read as NES 2.0, the 'k' (0x6B) at byte 12 would select
  // Dendy timing and the 'D' at byte 9 would enlarge the sizes, so the zero timing shows that they
  // were not used.
  std::memcpy(h.b + 9, "DiskDud", 7);
  std::vector<u8> img = image_of(h);
  CycCartInfo in;
  ASSERT_TRUE(cyc_cart_parse_image(img.data(), img.size(), &in));
  EXPECT_EQ(in.timing, 0);
  EXPECT_EQ(in.nes2, 0);
  EXPECT_EQ(in.mapper, 0);
}

TEST(CartImage, TrailingBytesAreIgnored) {
  // The header accounts for 24 KB, leaving 100 extra bytes that must not change either size.
  std::vector<u8> img = image(ines(0, 1, 1), 24 * KB + 100);
  CycCartInfo in;
  ASSERT_TRUE(cyc_cart_parse_image(img.data(), img.size(), &in));
  EXPECT_EQ(in.prg_rom_size, 16 * KB);
  EXPECT_EQ(in.chr_rom_size, 8 * KB);
}

// Database: the Namco 175 dump 0x077A9F0E (128 KB + 128 KB) under header mapper 19.
TEST(CartDatabase, RowCorrectsMapperMirroringAndRam) {
  // The fill value does not matter, as the lookup sees only the CRC. Without a row this header
  // would give mapper 19 with 8 KB of battery RAM and horizontal mirroring, so the values below
  // must come from the database.
  std::vector<u8> img = image(ines(19, 8, 16, 2), 256 * KB, 0x5A);
  force_crc(img, 16, 0x077A9F0Eu);
  CycCartInfo in;
  ASSERT_TRUE(cyc_cart_parse_image(img.data(), img.size(), &in));
  EXPECT_EQ(in.mapper, 210);
  EXPECT_EQ(in.submapper, 1);
  EXPECT_EQ(in.vertical, 1);
  EXPECT_EQ(in.prg_ram, 0u);
  EXPECT_EQ(in.prg_nvram, 0u);
  EXPECT_EQ(in.battery, 0);
  EXPECT_TRUE(cyc_cart_board_supported(&in));
}

// Size repair: the header names 64 KB of CHR, the file holds the dump's 128 KB.
TEST(CartDatabase, SizeRepairFromFileLength) {
  // The header accounts for 128 + 64 = 192 KB and the file has 256 KB. The CRC is forced over the
  // whole body, so the row can match only if the surplus 64 KB is counted in.
  std::vector<u8> img = image(ines(19, 8, 8), 256 * KB, 0x33);
  force_crc(img, 16, 0x077A9F0Eu);
  CycCartInfo in;
  ASSERT_TRUE(cyc_cart_parse_image(img.data(), img.size(), &in));
  EXPECT_EQ(in.chr_rom_size, 128 * KB);
  EXPECT_EQ(in.mapper, 210);

  // With a trainer there is no repair: the header's sizes stay.
  std::vector<u8> tr = image(ines(19, 8, 8, 4), 512 + 256 * KB, 0x33);
  // Forced from 528, past the trainer, so the full data again has the row's CRC and the trainer is
  // what rules out the repair.
  force_crc(tr, 528, 0x077A9F0Eu);
  ASSERT_TRUE(cyc_cart_parse_image(tr.data(), tr.size(), &in));
  EXPECT_EQ(in.chr_rom_size, 64 * KB);
  EXPECT_EQ(in.data_offset, 528u);
}

// MMC1 dump 0x629ACE81 (512 KB, CHR RAM): the row says 32 KB of battery RAM,
// horizontal mirroring; an explicit iNES byte 8 beats the row's RAM sizes.
TEST(CartDatabase, ExplicitInesRamBeatsRow) {
  // The header asks for vertical mirroring, the opposite of the row, so a zero in vertical shows
  // that the row was applied.
  std::vector<u8> img = image(ines(1, 32, 0, 1), 512 * KB, 0x11);
  force_crc(img, 16, 0x629ACE81u);
  CycCartInfo in;
  ASSERT_TRUE(cyc_cart_parse_image(img.data(), img.size(), &in));
  EXPECT_EQ(in.prg_nvram, 32768u);
  EXPECT_EQ(in.prg_ram, 0u);
  EXPECT_EQ(in.battery, 1);
  EXPECT_EQ(in.vertical, 0);

  // Only the header changes and the CRC starts after it, so the row still matches. Mirroring stays
  // corrected while the RAM sizes now follow byte 8: one 8 KB unit, volatile.
  img[8] = 1;
  ASSERT_TRUE(cyc_cart_parse_image(img.data(), img.size(), &in));
  EXPECT_EQ(in.prg_ram, 8 * KB);
  EXPECT_EQ(in.prg_nvram, 0u);
  EXPECT_EQ(in.battery, 0);
  EXPECT_EQ(in.vertical, 0);
}

// MMC3 dump 0x35193823 sets four-screen; the same bytes under NES 2.0 are not
// looked up.
TEST(CartDatabase, FourScreenRowAndNes2Untouched) {
  std::vector<u8> img = image(ines(4, 8, 8), 192 * KB, 0x77);
  force_crc(img, 16, 0x35193823u);
  CycCartInfo in;
  ASSERT_TRUE(cyc_cart_parse_image(img.data(), img.size(), &in));
  EXPECT_EQ(in.four_screen, 1);
  // Mapper 4 defaults to 8 KB of PRG RAM under iNES, so zero here comes from the row as well.
  EXPECT_EQ(in.prg_ram, 0u);

  // Replacing just the header leaves the body, and so its CRC, as it was; the NES 2.0 mark is what
  // stops the lookup.
  Header h2 = nes2(4, 0, 8, 8);
  std::memcpy(img.data(), h2.b, 16);
  ASSERT_TRUE(cyc_cart_parse_image(img.data(), img.size(), &in));
  EXPECT_EQ(in.four_screen, 0);
}

// The row of mapper 185 applies to NES 2.0 headers with submapper 0 too.
TEST(CartDatabase, Nes2Mapper185Submapper0IsLookedUp) {
  std::vector<u8> img = image(nes2(185, 0, 2, 1), 40 * KB, 0x42);
  force_crc(img, 16, 0x0F05FF0Au);
  CycCartInfo in;
  ASSERT_TRUE(cyc_cart_parse_image(img.data(), img.size(), &in));
  EXPECT_EQ(in.submapper, 4);
  // Submapper 5 with a zero high mapper nibble; 185 fits in bytes 6 and 7. The body still has the
  // row's CRC, so a lookup would have changed the result to 4.
  img[8] = 0x50 | 0;  // submapper 5: no lookup
  ASSERT_TRUE(cyc_cart_parse_image(img.data(), img.size(), &in));
  EXPECT_EQ(in.submapper, 5);
}

// Walks the whole table, since a zero in either mapper field would name NROM.
TEST(CartDatabase, NoRowNamesNrom) {
  for (u32 i = 0; i < g_cart_db_count; i++) {
    EXPECT_NE(g_cart_db[i].mapper, 0);
    EXPECT_NE(g_cart_db[i].alt_mapper, 0);
  }
}

// Support rules that depend on sizes and submappers (the info built directly).
TEST(CartSupport, RulesPerMapper) {
  // Fields not set here are zero: no battery, no four-screen, no PRG RAM. CHR RAM is 8 KB only
  // when there is no CHR ROM, so a case that needs both must add the RAM itself.
  auto info = [](u16 mapper, u32 prg, u32 chr, u8 sub = 0) {
    CycCartInfo in{};
    in.mapper = mapper;
    in.prg_rom_size = prg;
    in.chr_rom_size = chr;
    in.chr_ram = chr ? 0 : 8 * KB;
    in.submapper = sub;
    in.data_offset = 16;
    return in;
  };
  // Holds its own copy of the info, so adjustments to the named ones must come before the table is
  // built.
  struct Case {
    const char* what;
    CycCartInfo in;
    bool ok;
  };
  CycCartInfo both = info(0, 32 * KB, 8 * KB);
  both.chr_ram = 8 * KB;
  // Neither size alone exceeds 128 KB; the 64 battery-backed bytes push the sum over, so the limit
  // has to count both kinds together. The CHR RAM case below does the same at 1 MB.
  CycCartInfo big_ram = info(0, 32 * KB, 8 * KB);
  big_ram.prg_ram = 128 * KB;
  big_ram.prg_nvram = 64;
  CycCartInfo big_chr_ram = info(0, 32 * KB, 0);
  big_chr_ram.chr_ram = 1024 * KB;
  big_chr_ram.chr_nvram = 64;
  CycCartInfo mmc1_wide = info(1, 512 * KB, 16 * KB);
  CycCartInfo mmc1_sub5 = info(1, 32 * KB, 0, 5);
  CycCartInfo mmc1_sub6 = info(1, 32 * KB, 0, 6);
  CycCartInfo m77_no_fs = info(77, 128 * KB, 32 * KB);
  m77_no_fs.chr_ram = 8 * KB;
  // Copied so that the four-screen flag is the only difference between the refused and the
  // accepted mapper 77 case.
  CycCartInfo m77 = m77_no_fs;
  m77.four_screen = 1;
  const Case cases[] = {
      {"NROM", info(0, 32 * KB, 8 * KB), true},
      {"NROM submapper 1", info(0, 32 * KB, 8 * KB, 1), false},
      {"CHR ROM and CHR RAM", both, false},
      {"PRG RAM above 128 KB", big_ram, false},
      {"CHR RAM above 1 MB", big_chr_ram, false},
      {"UxROM submapper 2", info(2, 128 * KB, 0, 2), true},
      {"UxROM submapper 3", info(2, 128 * KB, 0, 3), false},
      {"mapper 40", info(40, 64 * KB, 8 * KB), true},
      {"mapper 40 32 KB", info(40, 32 * KB, 8 * KB), false},
      {"mapper 71 submapper 1", info(71, 256 * KB, 0, 1), true},
      {"mapper 71 submapper 2", info(71, 256 * KB, 0, 2), false},
      {"mapper 78 submapper 2", info(78, 128 * KB, 128 * KB, 2), false},
      {"mapper 185 16 KB CHR", info(185, 32 * KB, 16 * KB), false},
      {"MMC1 512 KB with 16 KB CHR", mmc1_wide, false},
      {"MMC1 submapper 5", mmc1_sub5, true},
      {"MMC1 submapper 6", mmc1_sub6, false},
      {"mapper 77 without four-screen", m77_no_fs, false},
      {"mapper 77", m77, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(cyc_cart_board_supported(&k.in), k.ok);
  }
}

// The sizes are those of an ordinary NROM image, so nothing but the timing distinguishes this info
// from one that could match.
TEST(CartProfile, TimingGate) {
  CycCartInfo in{};
  in.prg_rom_size = 32 * KB;
  in.chr_rom_size = 8 * KB;
  // Set together with timing because the timing byte exists only in NES 2.0 headers; value 1 there
  // means PAL.
  in.nes2 = 1;
  in.timing = 1;
  // A PAL-only image never matches an NTSC profile, whatever the hash.
  for (u32 e : {0u, 0x811C9DC5u, 0xFFFFFFFFu}) EXPECT_FALSE(cyc_cart_profile_matches(&in, e, false));
}

// Cartridge image loader: iNES / NES 2.0 headers, CRC-32, the cartridge
// database with its fallbacks, the board-support rules and the compiled-
// program profile check.
//
// Sections: CRC-32 | database rows | header | image | database corrections |
// board support | profile check.
//
// Nothing here keeps state or prints: every call works on the caller's
// buffer and CycCartInfo, and a refusal is a false result.
#include <cstring>

#include "core/cart/cyc_cart.h"

namespace {

constexpr u32 KB = 1024;
constexpr u32 MB = 1024 * 1024;

}  // namespace

// --- CRC-32 ----------------------------------------------------------------

// Eight tables of 256 sums, so the loop takes eight bytes a step (large disc
// and ROM images are hashed whole by the launcher).
struct CrcTables {
  // Entry t[k][i] is the sum of byte i followed by k zero bytes, with no inversion at either end.
  u32 t[8][256];
};
static constexpr CrcTables make_crc_tables() {
  CrcTables r{};
  for (u32 i = 0; i < 256; i++) {
    u32 c = i;
    // Shifts out one bit, lowest first. The subtraction gives an all-ones mask when the bit was 1
    // and zero otherwise, so the polynomial is applied without a branch.
    for (int b = 0; b < 8; b++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    r.t[0][i] = c;
  }
  // Each table extends the previous one by a zero byte. Table 0 has to be complete first, because
  // any of its entries can be looked up here.
  for (u32 i = 0; i < 256; i++)
    for (int k = 1; k < 8; k++) r.t[k][i] = (r.t[k - 1][i] >> 8) ^ r.t[0][r.t[k - 1][i] & 0xFF];
  return r;
}
static constexpr CrcTables kCrc = make_crc_tables();

// Pass 0 to start a sum, or an earlier result to continue it over the next block. The inversion on
// entry undoes the one on return, so hashing two halves in turn equals hashing the whole. Zero
// length returns previous unchanged.
u32 cyc_cart_crc32(u32 previous, const u8* bytes, size_t length) {
  u32 crc = ~previous;
  for (; length >= 8; bytes += 8, length -= 8) {
    // The word is built byte by byte, low byte first, so the result depends on neither host byte
    // order nor the alignment of bytes.
    const u32 lo = crc ^ (u32{bytes[0]} | u32{bytes[1]} << 8 | u32{bytes[2]} << 16 | u32{bytes[3]} << 24);
    // A byte's table number is the count of bytes after it in this step: the first has seven
    // behind it and uses table 7, the last uses table 0.
    crc = kCrc.t[7][lo & 0xFF] ^ kCrc.t[6][(lo >> 8) & 0xFF] ^ kCrc.t[5][(lo >> 16) & 0xFF] ^
          kCrc.t[4][lo >> 24] ^ kCrc.t[3][bytes[4]] ^ kCrc.t[2][bytes[5]] ^ kCrc.t[1][bytes[6]] ^
          kCrc.t[0][bytes[7]];
  }
  // The last zero to seven bytes go one at a time through table 0.
  for (; length; bytes++, length--) crc = (crc >> 8) ^ kCrc.t[0][(crc ^ *bytes) & 0xFF];
  return ~crc;
}

// --- Database ----------------------------------------------------------------
// Groups in this order, each sorted by CRC: (210, 19), (48, 33), (207, 80),
// (185, 185), (152, 70), (154, 88), (78, 78), (16, 16), (159, 16), (157, 16),
// (21, 21), (23, 23), (25, 25), (1, 1), (155, 155), (2, 2), (4, 4). The first
// matching row in this order wins. No row names mapper 0.

const CycCartDbRow g_cart_db[] = {
    // crc32       mapper alt  sub mir ram  prg_ram nvram  4scr  PRG ROM    CHR ROM
    {0x077A9F0Eu, 210, 19, 1, 2, 1, 0, 0, 0, 128 * KB, 128 * KB},
    {0x0F05FF0Au, 185, 185, 4, 0, 0, 0, 0, 0, 32 * KB, 8 * KB},
    {0x0CF42E69u, 159, 16, 0, 0, 1, 0, 128, 0, 128 * KB, 128 * KB},
    {0x983D8175u, 157, 16, 0, 0, 1, 0, 128, 0, 256 * KB, 0},
    {0x629ACE81u, 1, 1, 0, 1, 1, 0, 32768, 0, 512 * KB, 0},
    {0x35193823u, 4, 4, 0, 0, 1, 0, 0, 1, 128 * KB, 64 * KB},
};
const u32 g_cart_db_count = sizeof(g_cart_db) / sizeof(g_cart_db[0]);

// --- Header ------------------------------------------------------------------

namespace {

// NES 2.0 ROM size from its LSB byte and MSB nibble; false when it is too big.
bool nes2_rom_size(u8 lsb, u8 msb_nibble, u32 unit, u32* out) {
  u64 size;
  // A nibble of 15 selects the exponent form, which ignores unit. For example lsb 0x45 gives e =
  // 17 and m = 1, so 131072 * 3 = 384 KB.
  if (msb_nibble == 0x0F) {
    const u32 e = lsb >> 2;
    const u32 m = lsb & 3;
    // 2^27 is already past the 64 MB limit, and stopping here also keeps the shift and product
    // inside 64 bits.
    if (e > 26) return false;
    size = (u64{1} << e) * (2 * m + 1);
  } else {
    // The nibble extends the count to 12 bits: nibble 1 with lsb 0 is 256 units, or 4 MB when the
    // unit is 16 KB.
    size = (u64{msb_nibble} << 8 | lsb) * unit;
  }
  if (size > 64 * MB) return false;
  *out = static_cast<u32>(size);
  return true;
}

// Zero means no RAM, not 64 bytes. Otherwise 64 is doubled nibble times, so 7 gives 8 KB.
u32 nes2_ram_size(u8 nibble) { return nibble ? 64u << nibble : 0u; }

// iNES boards that carry PRG RAM even when byte 8 says 0.
bool ines_always_ram(const CycCartInfo& in) {
  switch (in.mapper) {
    case 1: case 4: case 5: case 10: case 21: case 23: case 24: case 25: case 26:
    case 68: case 69: case 73: case 85: case 118: case 155:
      return true;
    case 18: case 19: case 206: case 210:
      return in.battery != 0;
    case 34:
      return in.chr_rom_size > 8 * KB;
    default:
      return false;
  }
}

// Needs mapper, battery and chr_rom_size already filled in. It works out one RAM size, files it as
// volatile or battery-backed, then lets particular boards override the result.
void ines_ram(const u8* h, CycCartInfo* in) {
  u32 ram;
  if (ines_always_ram(*in)) {
    if (h[8] != 0) {
      ram = h[8] * 8 * KB;
    } else if (in->mapper == 1 || in->mapper == 155) {
      ram = 32 * KB;
    } else if (in->mapper == 5) {
      ram = 64 * KB;
    } else {
      ram = 8 * KB;
    }
  } else {
    ram = h[8] * 8 * KB;
  }
  // The battery bit moves the whole amount to prg_nvram; an iNES header has no way here to
  // describe a split.
  if (in->battery) in->prg_nvram = ram; else in->prg_ram = ram;

  // These boards have fixed memory on the cartridge, so whatever byte 8 produced above is
  // replaced. Mappers 153 and 159 get non-volatile memory even when the battery bit is clear.
  switch (in->mapper) {
    case 16:  // 256-byte EEPROM
      in->prg_ram = 0;
      in->prg_nvram = in->battery ? 256 : 0;
      break;
    case 80: case 82: case 207: {  // chip-internal RAM
      const u32 internal = in->mapper == 82 ? 5120 : 128;
      in->prg_ram = in->battery ? 0 : internal;
      in->prg_nvram = in->battery ? internal : 0;
      break;
    }
    case 153:
      in->prg_ram = 0;
      in->prg_nvram = 8192;
      break;
    case 157:
      in->prg_ram = 0;
      in->prg_nvram = in->battery ? 128 : 0;
      break;
    case 159:
      in->prg_ram = 0;
      in->prg_nvram = 128;
      break;
    default:
      break;
  }

  if (in->chr_rom_size == 0)
    in->chr_ram = in->mapper == 13 ? 16 * KB : in->mapper == 96 ? 32 * KB : 8 * KB;

  // Without a battery this board ends up with no PRG RAM, even if byte 8 named some. That agrees
  // with submapper 2, chosen later in cyc_cart_db_apply, which the support check accepts only with
  // no RAM.
  if (in->mapper == 210 && !in->battery) {
    in->prg_ram = 0;
    in->prg_nvram = 0;
    return;
  }
  // Mappers 119 and 77 carry CHR RAM beside their CHR ROM, so the rule above, which adds RAM only
  // when there is no ROM, is not enough for them.
  if (in->mapper == 119) in->chr_ram = 8 * KB;
  if (in->mapper == 77) {
    in->four_screen = 1;
    in->chr_ram = 8 * KB;
  }
}

}  // namespace

bool cyc_cart_parse_header(const u8* h, size_t length, CycCartInfo* in) {
  if (!h || !in || length < 16) return false;
  if (h[0] != 'N' || h[1] != 'E' || h[2] != 'S' || h[3] != 0x1A) return false;
  // Clearing comes after the signature check, so a file of another kind leaves the caller's
  // structure untouched. A later refusal leaves it partly filled. For plain iNES, submapper and
  // timing stay at this zero.
  std::memset(in, 0, sizeof(*in));
  in->nes2 = (h[7] & 0x0C) == 0x08;
  in->mapper = static_cast<u16>((h[7] & 0xF0) | (h[6] >> 4));
  in->four_screen = (h[6] >> 3) & 1;
  in->trainer = (h[6] >> 2) & 1;
  in->battery = (h[6] >> 1) & 1;
  in->vertical = h[6] & 1;
  in->data_offset = in->trainer ? 528 : 16;
  in->console_type = h[7] & 3;

  if (in->nes2) {
    // Adds mapper bits 8 to 11. Mapper 552 is 0x228: 2 from byte 8, 2 from byte 7 and 8 from byte
    // 6.
    in->mapper = static_cast<u16>(in->mapper | (h[8] & 0x0F) << 8);
    in->submapper = h[8] >> 4;
    if (!nes2_rom_size(h[4], h[9] & 0x0F, 16 * KB, &in->prg_rom_size)) return false;
    if (!nes2_rom_size(h[5], h[9] >> 4, 8 * KB, &in->chr_rom_size)) return false;
    in->prg_ram = nes2_ram_size(h[10] & 0x0F);
    in->prg_nvram = nes2_ram_size(h[10] >> 4);
    in->chr_ram = nes2_ram_size(h[11] & 0x0F);
    in->chr_nvram = nes2_ram_size(h[11] >> 4);
    in->timing = h[12] & 3;
  } else {
    in->prg_rom_size = h[4] * 16 * KB;
    in->chr_rom_size = h[5] * 8 * KB;
    // Must come last, since it reads the mapper, battery bit and CHR size set above.
    ines_ram(h, in);
  }
  return in->prg_rom_size >= 4096;
}

// --- Image -------------------------------------------------------------------

bool cyc_cart_parse_image(const u8* bytes, size_t length, CycCartInfo* in) {
  if (!cyc_cart_parse_header(bytes, length, in)) return false;
  // A trainer puts the data at 528 while the header check asks for only 16 bytes. Without this
  // test the subtraction below would wrap.
  if (in->data_offset > length) return false;
  const u8* body = bytes + in->data_offset;
  const u64 rest = length - in->data_offset;

  // Old dumps whose header misstates the CHR size: trust a known dump of
  // exactly the file's length.
  if (!in->nes2 && !in->trainer && u64{in->prg_rom_size} + in->chr_rom_size != rest) {
    // Hashes everything after the header, because the header's own sizes are in doubt at this
    // point.
    const u32 crc = cyc_cart_crc32(0, body, rest);
    for (u32 i = 0; i < g_cart_db_count; i++) {
      const CycCartDbRow& r = g_cart_db[i];
      if (r.crc32 == crc && r.prg_rom_size == in->prg_rom_size && r.chr_rom_size != 0 &&
          in->chr_rom_size != 0 && (r.mapper == in->mapper || r.alt_mapper == in->mapper) &&
          u64{r.prg_rom_size} + r.chr_rom_size == rest) {
        // The sizes are settled before cyc_cart_db_apply runs, so its checksum covers the same
        // bytes and can find the row again. A header claiming 128 KB + 32 KB over 256 KB of data
        // can become 128 KB + 128 KB this way.
        in->prg_rom_size = r.prg_rom_size;
        in->chr_rom_size = r.chr_rom_size;
        break;
      }
    }
  }

  // The PRG test goes first so that rest minus PRG cannot wrap. Surplus bytes at the end are
  // accepted and left out of the later checksum.
  if (in->prg_rom_size > rest || in->chr_rom_size > rest - in->prg_rom_size) return false;

  // An explicit iNES PRG RAM size beats the database for these boards.
  const bool keep_ram = !in->nes2 && bytes[8] != 0 &&
                        (in->mapper == 1 || in->mapper == 2 || in->mapper == 4 || in->mapper == 155);
  // Saved now because a matching database row may overwrite both; the mapper tested above is also
  // the header's, before any correction.
  const u32 kept_ram = in->prg_ram;
  const u32 kept_nvram = in->prg_nvram;

  // Reads exactly PRG plus CHR bytes from body, which the size check above has shown to be
  // present.
  cyc_cart_db_apply(in, body, size_t{in->prg_rom_size} + in->chr_rom_size);

  if (keep_ram) {
    in->prg_ram = kept_ram;
    in->prg_nvram = kept_nvram;
    // Keeps the flag in step with the restored sizes, since the row may have changed it too.
    in->battery = kept_nvram != 0;
  }
  return true;
}

// --- Database corrections ----------------------------------------------------

void cyc_cart_db_apply(CycCartInfo* in, const u8* body, size_t body_length) {
  // A NES 2.0 header is taken at its word, except for mappers 210 and 185 when it leaves the
  // submapper at 0. A null body skips the lookup and goes straight to the fallbacks.
  const bool lookup =
      !in->nes2 || ((in->mapper == 210 || in->mapper == 185) && in->submapper == 0);
  if (lookup && body) {
    const u32 crc = cyc_cart_crc32(0, body, body_length);
    for (u32 i = 0; i < g_cart_db_count; i++) {
      const CycCartDbRow& r = g_cart_db[i];
      // The row applies whether the header used the right number or the alternative one: a dump
      // marked 19 that matches a 210 row becomes 210.
      if (r.crc32 != crc || (r.alt_mapper != in->mapper && r.mapper != in->mapper)) continue;
      in->mapper = r.mapper;
      in->submapper = r.submapper;
      // Mirroring 0 keeps the header's bit, 2 means vertical, and another value clears it.
      if (r.mirroring != 0) in->vertical = r.mirroring == 2;
      in->four_screen = r.four_screen;
      if (r.ram_given) {
        in->prg_ram = r.prg_ram;
        in->prg_nvram = r.prg_nvram;
        in->battery = r.prg_nvram != 0;
      }
      // A matched row is final: the fallbacks below do not run, so the row must supply its own
      // submapper.
      return;
    }
  }

  if (in->mapper == 78 && in->submapper == 0 && !in->nes2 && in->four_screen) {
    // Holy Diver boards: the four-screen bit stands for the mirroring control.
    in->submapper = 3;
    // Cleared because the support check refuses mapper 78 with four-screen set.
    in->four_screen = 0;
    return;
  }
  // Gives chip-internal RAM to headers that list none. Plain iNES headers already received theirs
  // in ines_ram, so after parsing this matters for NES 2.0.
  const u16 m = in->mapper;
  if ((m == 80 || m == 82 || m == 207 || m == 552) && in->prg_ram == 0 && in->prg_nvram == 0)
    in->prg_ram = (m == 82 || m == 552) ? 5120 : 128;
  // An unresolved submapper is picked from the battery flag; left at 0, the board would be
  // refused.
  if (m == 210 && in->submapper == 0) in->submapper = in->battery ? 1 : 2;
}

// --- Board support -------------------------------------------------------------

bool cyc_cart_board_supported(const CycCartInfo* in) {
  const u64 P = in->prg_rom_size;
  const u64 C = in->chr_rom_size;
  const u64 W = in->prg_ram;
  const u64 N = in->prg_nvram;
  const u64 WN = W + N;
  const u64 R = u64{in->chr_ram} + in->chr_nvram;
  const u32 S = in->submapper;
  const bool F = in->four_screen != 0;

  if (in->console_type != 0) return false;
  if (in->nes2 && in->timing == 3) return false;
  if (WN > 128 * KB || R > 1 * MB) return false;

  // Mappers 119 and 77 are decided before the general rule below, which would refuse them for
  // having both CHR ROM and CHR RAM.
  if (in->mapper == 119)
    return S == 0 && !F && C > 0 && C <= 64 * KB && in->chr_ram == 8 * KB && in->chr_nvram == 0;
  if (in->mapper == 77)
    return S == 0 && F && C > 0 && C <= 32 * KB && in->chr_ram == 8 * KB && in->chr_nvram == 0 &&
           P <= 512 * KB;
  // Exactly one of CHR ROM and CHR RAM must be present, so C + R further down is simply the size
  // of whichever exists.
  if (!((C != 0 && R == 0) || (C == 0 && R != 0))) return false;

  switch (in->mapper) {
    case 1: case 155: {
      const u64 CR = C + R;
      if (F || P > 512 * KB || CR > 128 * KB || WN > 32 * KB) return false;
      if (P > 256 * KB && CR > 8 * KB) return false;
      // Limited to NES 2.0 because ines_ram assumes 32 KB for these mappers when byte 8 is 0, and
      // this test would then refuse such files with more than 8 KB of CHR. With NES 2.0, 16 KB of
      // RAM passes with 64 KB of CHR but not with 128 KB.
      if (in->nes2 && WN > 8 * KB && CR > 8 * KB && !(WN == 16 * KB && CR <= 64 * KB)) return false;
      switch (S) {
        case 0: case 3: case 7: return true;
        case 1: return P == 512 * KB && CR == 8 * KB && WN == 8 * KB;
        case 2: return P <= 256 * KB && CR == 8 * KB && WN == 16 * KB;
        case 4: return CR == 8 * KB && WN == 32 * KB;
        case 5: return P == 32 * KB;
        default: return false;
      }
    }
    case 2: case 3: case 7: case 21: case 34: case 85:
      return S <= 2;
    case 5: {
      if (S != 0 || F || P > 1 * MB || C > 1 * MB) return false;
      // With both kinds of RAM present each must be 8 or 32 KB; with one kind, the list below
      // applies to its size alone.
      if (W != 0 && N != 0)
        return (W == 8 * KB || W == 32 * KB) && (N == 8 * KB || N == 32 * KB);
      return WN == 0 || WN == 8 * KB || WN == 16 * KB || WN == 32 * KB || WN == 64 * KB ||
             WN == 128 * KB;
    }
    case 16:
      return (S == 0 || S == 4 || S == 5) && W == 0 && (N == 0 || (N == 256 && S != 4)) &&
             P <= 256 * KB && C <= 256 * KB;
    case 18: case 80: case 82: case 207: case 552:
      return S == 0 && !F && WN <= 8 * KB;
    case 19:
      return S <= 5 && C != 0 && !F && WN <= 8 * KB && (S != 1 || WN == 0);
    case 20:
      // Accepts one exact layout, in a plain iNES header: byte 8 must be 4, giving 4 * 8 KB = 32
      // KB of work RAM.
      return S == 0 && !in->nes2 && !F && !in->battery && !in->trainer && P == 8 * KB &&
             in->chr_ram == 8 * KB && C == 0 && W == 32 * KB && N == 0;
    case 23: case 25:
      return S <= 3;
    case 32:
      return S <= 1 && !F;
    case 40:
      return S == 0 && P == 64 * KB && C <= 8 * KB && W == 0 && N == 0 && !F;
    case 68:
      return S == 0 && !F && C != 0 && WN <= 8 * KB;
    case 71: case 206: case 232:
      return S <= 1;
    case 78:
      return (S == 0 || S == 1 || S == 3) && !F;
    case 96:
      return S == 0 && C == 0 && in->chr_ram == 32 * KB && P <= 128 * KB;
    case 118:
      return S == 0 && !F;
    case 153:
      return S == 0 && W == 0 && N == 8 * KB && C == 0 && in->chr_ram == 8 * KB &&
             in->chr_nvram == 0 && P <= 512 * KB;
    case 157:
      return S == 0 && W == 0 && (N == 0 || N == 128) && C == 0 && in->chr_ram == 8 * KB &&
             in->chr_nvram == 0 && P <= 256 * KB;
    case 159:
      return S == 0 && W == 0 && N == 128 && P <= 256 * KB && C <= 256 * KB;
    case 185:
      return (S == 0 || (S >= 4 && S <= 7)) && C == 8 * KB && P <= 32 * KB && W == 0 && N == 0;
    case 210:
      return (S == 1 || S == 2) && C != 0 && !F && (S == 1 ? WN <= 8 * KB : WN == 0);
    default:
      // A mapper without a case of its own passes with submapper 0, subject to the general limits
      // above.
      return S == 0;
  }
}

// --- Compiled-program profile ----------------------------------------------

namespace {

// Feeds the word in low byte first, so the hash is the same on any host. The multiplication wraps
// at 32 bits by design of FNV-1a.
u32 fnv1a_word(u32 h, u32 w) {
  for (int i = 0; i < 4; i++) {
    h ^= (w >> (8 * i)) & 0xFF;
    h *= 16777619u;
  }
  return h;
}

u32 profile_hash(const CycCartInfo& in, u32 form, u32 timing) {
  // The order and number of these words are part of the hash: changing either invalidates expected
  // values computed earlier. Form and timing come from the caller, not from the header.
  const u32 words[15] = {in.prg_rom_size, in.chr_rom_size, in.prg_ram, in.prg_nvram,
                         in.chr_ram,      in.chr_nvram,    in.mapper,  in.submapper,
                         form,            in.four_screen,  in.vertical, in.battery,
                         in.trainer,      timing,          in.console_type};
  u32 h = 0x811C9DC5u;
  for (u32 w : words) h = fnv1a_word(h, w);
  return h;
}

}  // namespace

bool cyc_cart_profile_matches(const CycCartInfo* in, u32 expected, bool pal) {
  if (!pal && in->timing != 0 && in->timing != 2) return false;
  // Plain iNES is let through for PAL because its timing field stays 0 and says nothing about the
  // region.
  if (pal && in->nes2 && in->timing != 1 && in->timing != 2) return false;
  // Each pair is a header form (0 iNES, 1 NES 2.0) and a timing value. Trying all three lets a
  // program match the same cartridge under either header style.
  static const u32 pairs_ntsc[3][2] = {{0, 0}, {1, 0}, {1, 2}};
  static const u32 pairs_pal[3][2] = {{0, 0}, {1, 1}, {1, 2}};
  const u32(*pairs)[2] = pal ? pairs_pal : pairs_ntsc;
  for (int k = 0; k < 3; k++) {
    const u32 form = pairs[k][0];
    // For mapper 71 the form must be the file's own, so an iNES file tries only {0, 0} and a NES
    // 2.0 file only the other two.
    if (in->mapper == 71 && form != in->nes2) continue;
    if (profile_hash(*in, form, pairs[k][1]) == expected) return true;
  }
  return false;
}

// EAN-13 / EAN-8 encoding into the Datach reader's module stream: a space is
// stored as 1 and a bar as 0, framed by 33 and 32 modules of quiet zone.
#include "core/cart/cyc_barcode.h"

#include <cstring>

namespace {

// L codes, bar = 1, most significant module first (7 modules).
constexpr u8 k_l_code[10] = {0x0D, 0x19, 0x13, 0x3D, 0x23, 0x31, 0x2F, 0x3B, 0x37, 0x0B};
// EAN-13 left-half parity by the first digit: bit 5 = digit 2 ... 1 means G.
constexpr u8 k_parity[10] = {0x00, 0x0B, 0x0D, 0x0E, 0x13, 0x19, 0x1C, 0x15, 0x16, 0x1A};

struct Writer {
  u8* bits;
  u32 n;
  void module(bool bar) { bits[n++] = bar ? 0 : 1; }
  void modules(u32 pattern, u32 count) {
    for (u32 i = count; i-- > 0;) module((pattern >> i) & 1);
  }
  void quiet(u32 count) {
    for (u32 i = 0; i < count; i++) module(false);
  }
};

u8 reverse7(u8 v) {
  u8 r = 0;
  for (u32 i = 0; i < 7; i++) r = static_cast<u8>(r | (((v >> i) & 1) << (6 - i)));
  return r;
}

u8 r_code(u32 d) { return static_cast<u8>(~k_l_code[d] & 0x7F); }
u8 g_code(u32 d) { return reverse7(r_code(d)); }

}  // namespace

bool cyc_barcode_encode(CycBarcode* stream, const char* digits, u32 cycles_per_bit, u64 start_cycle) {
  if (!stream || !digits || cycles_per_bit < 1 || cycles_per_bit > 1000000) return false;
  const size_t len = std::strlen(digits);
  if (len != 8 && len != 12 && len != 13) return false;
  u8 d[13];
  u32 count = 0;
  if (len == 12) d[count++] = 0;
  for (size_t i = 0; i < len; i++) {
    if (digits[i] < '0' || digits[i] > '9') return false;
    d[count++] = static_cast<u8>(digits[i] - '0');
  }
  u32 sum = 0;
  for (u32 i = 0; i < count; i++) sum += d[count - 1 - i] * ((i & 1) ? 3u : 1u);
  if (sum % 10 != 0) return false;

  std::memset(stream, 0, sizeof(*stream));
  Writer w{stream->bits, 0};
  w.quiet(33);
  w.modules(0x5, 3);  // start guard
  const u32 half = count == 13 ? 6 : 4;
  const u32 first = count == 13 ? 1 : 0;
  for (u32 i = 0; i < half; i++) {
    const u32 digit = d[first + i];
    const bool g = count == 13 && ((k_parity[d[0]] >> (5 - i)) & 1);
    w.modules(g ? g_code(digit) : k_l_code[digit], 7);
  }
  w.modules(0x0A, 5);  // centre guard: space bar space bar space
  for (u32 i = 0; i < half; i++) w.modules(r_code(d[first + half + i]), 7);
  w.modules(0x5, 3);  // end guard
  w.quiet(32);
  stream->bit_count = w.n;
  stream->cycles_per_bit = cycles_per_bit;
  stream->start_cycle = start_cycle;
  return true;
}

u8 cyc_barcode_bit(const CycBarcode* s, u64 now) {
  if (s->cycles_per_bit == 0 || now < s->start_cycle) return 0;
  const u64 index = (now - s->start_cycle) / s->cycles_per_bit;
  if (index >= s->bit_count || index >= sizeof(s->bits)) return 0;
  return s->bits[index];
}

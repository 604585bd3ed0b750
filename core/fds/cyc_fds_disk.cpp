// The disk set: probing an image, expanding sides into raw tracks, the
// inserted side, putting saved sides back and the "FDSM" state section.
//
// Sections: profiles and set fields; CRC-16; probe; raw track; load;
// eject/insert/replace; state section.
#include "core/fds/cyc_fds.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "core/cart/cyc_cart.h"
#include "core/cyc_event.h"

// ---- profiles and set fields ---------------------------------------------------

const CycFdsProfile g_fds_profiles[3] = {
    {149, 50000, 0, 0x2C, 0, 0, 0, 0, {0, 0}},  // mesen
    {149, 50000, 1, 0x24, 1, 0, 1, 0, {0, 0}},  // mesen2
    {149, 50000, 1, 0x24, 1, 1, 1, 1, {0, 0}},  // hardware
};

CycFdsOptions g_fds_options = {0, 0, 0, 0, 0, 0, 0, -1};
// Each side owns two malloc'd blocks, live and pristine. The live one may move when its length
// changes, so its address must not be held across a replace or a state load.
CycFdsSide* g_fds_sides;
u32 g_fds_side_count;
// -1 means that no side is inserted.
int g_fds_current_side = -1;
u8 g_fds_image_qd;
u64 g_fds_change_hash;
u32 g_fds_disk_writes;
// Goes up when a replace changes live bytes and on each applied state load; loading an image sets
// it back to 0.
u64 g_fds_generation;
u8 g_fds_write_run;
i32 g_fds_run_side;
u32 g_fds_run_start;
u32 g_fds_run_written;
u32 g_fds_run_changed;
u32 g_fds_block_state;
u32 g_fds_block_start;
u32 g_fds_block_crc_bytes;
u8 g_fds_block_code;

static constexpr u64 k_fnv_prime = 0x100000001B3ull;

// Run at image load so that a write run begun on the old set cannot carry over to the new sides.
void cyc_fds_run_fields_clear() {
  g_fds_write_run = 0;
  g_fds_run_side = 0;
  g_fds_run_start = g_fds_run_written = g_fds_run_changed = 0;
  g_fds_block_state = g_fds_block_start = g_fds_block_crc_bytes = 0;
  g_fds_block_code = 0;
}

// ---- CRC-16 --------------------------------------------------------------------

static inline u16 crc16_byte(u16 crc, u8 b) {
  // Bits go in lowest first; 0x8408 is the CCITT polynomial 0x1021 with its bits reversed.
  crc ^= b;
  for (int i = 0; i < 8; i++) crc = (crc & 1) ? (u16)((crc >> 1) ^ 0x8408) : (u16)(crc >> 1);
  return crc;
}

u16 cyc_fds_crc16(u16 init, const u8* data, size_t length) {
  assert(length >= 1);
  u16 crc = init;
  for (size_t i = 0; i < length; i++) crc = crc16_byte(crc, data[i]);
  return crc;
}

// ---- probe ---------------------------------------------------------------------

static const u8 k_info_text[15] = {0x01, '*', 'N', 'I', 'N', 'T', 'E', 'N', 'D', 'O', '-', 'H', 'V', 'C', '*'};

// Mode 3 forces the QD layout, 0 works it out from the contents, and other modes take a headerless
// image as plain. Status ends as 0 for usable, 1 for not recognised, 2 for no complete side. The
// probe keeps a pointer to data, which must outlive it.
bool cyc_fds_image_probe(const u8* data, u64 size, u32 mode, CycFdsProbe* p) {
  std::memset(p, 0, sizeof *p);
  p->data = data;
  p->size = size;
  p->status = 1;
  if (!data) return false;
  u64 expected;
  if (size >= 16 && data[0] == 0x46 && data[1] == 0x44 && data[2] == 0x53 && data[3] == 0x1A && mode != 3) {
    p->kind = 1;
    p->header_size = 16;
    p->side_size = 65500;
    // The header's count is taken even when the file length disagrees; size_flags records the
    // difference, and the missing bytes later read as 0.
    p->side_count = data[4];
    expected = (u64)p->side_count * 65500 + 16;
  } else {
    bool qd;
    if (size < 15 || std::memcmp(data, k_info_text, 15) != 0) {
      if (mode != 3 || size == 0) return false;
      qd = true;
    } else if (mode == 3) {
      qd = true;
    } else if (mode == 0) {
      // A QD block is followed by its two CRC bytes. The first block is 56 bytes, so its CRC sits
      // at 56 and 57 and the next block's code, 2, at 58. Both must fit.
      qd = size >= 59 && data[58] == 2 &&
           (u16)(data[56] | data[57] << 8) == cyc_fds_crc16(0x8408, data, 56);
    } else {
      qd = false;
    }
    p->side_size = qd ? 65536 : 65500;
    // Rounds down: a plain image of 131100 bytes has two sides, and the 100 left over set flag 2.
    p->side_count = (u32)(size / p->side_size);
    p->kind = qd ? 3 : 2;
    expected = (u64)p->side_count * p->side_size;
  }
  if (size < expected) p->size_flags |= 1;
  if (size > expected) p->size_flags |= 2;
  if (p->side_count == 0) {
    p->status = 2;
    return false;
  }
  p->status = 0;
  return true;
}

// ---- raw track -------------------------------------------------------------------

namespace {

// Output with a capacity: bytes beyond it are only counted.
struct Out {
  u8* buf;
  u64 cap;
  u64 n;
  void put(u8 b) {
    // With cap 0 nothing is stored and n still grows, which is how a first pass measures the
    // track.
    if (n < cap) buf[n] = b;
    n++;
  }
  void zeros(u64 count) {
    for (u64 i = 0; i < count; i++) put(0);
  }
};

// The side's input bytes by signed position j.
struct In {
  const CycFdsProbe* p;
  i64 base;      // file offset of j = 0
  bool bounded;
  u8 at(i64 j) const {
    // Bounded reads see 0 outside the side; unbounded ones may run into a neighbouring side of the
    // file. The header and anything past the end read as 0 either way.
    if (bounded && (j < 0 || j >= (i64)p->side_size)) return 0;
    const i64 off = base + j;
    if (off < (i64)p->header_size || off >= (i64)p->size) return 0;
    return p->data[off];
  }
  bool in_file(i64 j) const {
    const i64 off = base + j;
    return off >= (i64)p->header_size && off < (i64)p->size;
  }
};

}  // namespace

// Lays the side out as a raw track: a zero gap, then for each block a 0x80 mark, its bytes, its
// CRC and another gap. Returns the full length even when capacity is smaller, or 0 for a side that
// does not exist.
u64 cyc_fds_side_expand(const CycFdsProbe* probe, u32 side, bool bounded, bool fake_crc, u8* out, u64 capacity) {
  if (!probe || side >= probe->side_count) return 0;
  Out o{out, out ? capacity : 0, 0};
  const In in{probe, (i64)probe->header_size + (i64)side * probe->side_size, bounded};
  const bool qd = probe->kind == 3;
  const i64 side_size = probe->side_size;
  o.zeros(3537);
  i64 j = 0;
  while (j < side_size) {
    const u8 code = in.at(j);
    i64 len;
    switch (code) {
      case 1: len = 56; break;
      case 2: len = 2; break;
      case 3: len = 16; break;
      case 4: {
        // The data length is in the last two bytes but one of the 16-byte block before, at its
        // offsets 13 and 14. With that block at 100, this one starts at 116 and the length is at
        // 113; in QD two CRC bytes push the start to 118, hence 5. The extra 1 is the block code
        // itself.
        const i64 k = j - (qd ? 5 : 3);
        len = (i64)(in.at(k) | in.at(k + 1) << 8) + 1;
        break;
      }
      default: len = 0; break;
    }
    if (len == 0) {
      // After an unknown code the block lengths are lost, so a bounded side copies its remainder
      // as it stands behind one mark, while an unbounded one stops here.
      if (bounded) {
        o.put(0x80);
        for (i64 k = j; k < side_size; k++) o.put(in.at(k));
      }
      break;
    }
    // The QD image brings its own CRC bytes, so they are copied as part of the block and none are
    // added below.
    if (qd) len += 2;
    // Bounded, a block must end before the side's last byte: at j = 65000 of 65500, a length of
    // 499 passes and 500 stops the loop. Unbounded, it only has to lie within the file.
    if (bounded ? !(j + len < side_size) : !in.in_file(j + len - 1)) break;
    o.put(0x80);
    // This is the CRC of the 0x80 mark taken from 0, so the mark counts although it is not fed in.
    u16 crc = 0x8408;
    for (i64 k = 0; k < len; k++) {
      const u8 b = in.at(j + k);
      crc = crc16_byte(crc, b);
      o.put(b);
    }
    if (!qd) {
      if (fake_crc) {
        o.put('M');
        o.put('b');
      } else {
        o.put((u8)crc);
        o.put((u8)(crc >> 8));
      }
    }
    o.zeros(122);
    j += len;
  }
  // Short tracks are padded, so the result is never shorter than the side in the image.
  if (o.n < (u64)side_size) o.zeros((u64)side_size - o.n);
  return o.n;
}

// ---- load ------------------------------------------------------------------------

static void free_sides(CycFdsSide* sides, u32 count) {
  if (!sides) return;
  for (u32 i = 0; i < count; i++) {
    std::free(sides[i].live);
    std::free(sides[i].pristine);
  }
  std::free(sides);
}

// The new set is built completely before the old one is freed, so a failed load leaves the present
// disk and options untouched.
bool cyc_fds_load_image(const u8* data, u64 size, const CycFdsOptions* options) {
  CycFdsProbe p;
  if (!options || !cyc_fds_image_probe(data, size, options->qd ? 3 : 0, &p)) return false;
  const bool bounded = options->profile != 0;
  const bool fake = options->crc_mode == 1;
  // Zeroed entries let free_sides run on a half-built set, since freeing null does nothing.
  CycFdsSide* sides = (CycFdsSide*)std::calloc(p.side_count, sizeof(CycFdsSide));
  if (!sides) return false;
  for (u32 s = 0; s < p.side_count; s++) {
    // The first pass only measures; the second must use the same arguments to arrive at the same
    // length.
    const u64 n = cyc_fds_side_expand(&p, s, bounded, fake, nullptr, 0);
    if (n == 0 || n > 0xFFFFFFFFu) {
      free_sides(sides, p.side_count);
      return false;
    }
    sides[s].live = (u8*)std::malloc(n);
    sides[s].pristine = (u8*)std::malloc(n);
    if (!sides[s].live || !sides[s].pristine ||
        cyc_fds_side_expand(&p, s, bounded, fake, sides[s].live, n) != n) {
      free_sides(sides, p.side_count);
      return false;
    }
    std::memcpy(sides[s].pristine, sides[s].live, n);
    sides[s].live_length = sides[s].pristine_length = (u32)n;
  }
  free_sides(g_fds_sides, g_fds_side_count);
  g_fds_sides = sides;
  g_fds_side_count = p.side_count;
  g_fds_current_side = -1;
  g_fds_options = *options;
  g_fds_image_qd = p.kind == 3;
  g_fds_change_hash = 0;
  g_fds_disk_writes = 0;
  g_fds_generation = 0;
  cyc_fds_run_fields_clear();
  // A boot side outside the set leaves the drive empty.
  if (options->boot_side >= 0 && (u32)options->boot_side < g_fds_side_count) g_fds_current_side = options->boot_side;
  return true;
}

// ---- eject, insert, put back --------------------------------------------------------

bool cyc_fds_eject(int cause) {
  if (g_fds_current_side < 0) return false;
  // The drive's pending steps and the open write run belong to the side still inserted, so both
  // are settled before it goes; the new plan must then see the empty drive.
  cyc_fds_drive_catch_up();
  cyc_fds_write_run_end();
  g_fds_current_side = -1;
  cyc_fds_drive_replan();
  cyc_ring_record(CYC_EV_FDS_SIDE, (u16)cause, 255);
  return true;
}

bool cyc_fds_insert(int side, int cause) {
  // A side already in has to be ejected first; there is no direct swap.
  if (g_fds_current_side >= 0 || side < 0 || (u32)side >= g_fds_side_count) return false;
  // Steps still owed ran with an empty drive, so they are caught up before the side appears.
  cyc_fds_drive_catch_up();
  g_fds_current_side = side;
  cyc_fds_drive_replan();
  cyc_ring_record(CYC_EV_FDS_SIDE, (u16)cause, (u32)side);
  return true;
}

// Puts other contents on a side, copying data. Refused for the inserted side while the motor runs.
bool cyc_fds_side_replace(u32 side, const u8* data, u32 length) {
  if (side >= g_fds_side_count || !data || length == 0) return false;
  if ((int)side == g_fds_current_side && g_cyc_cart.fds_drive.motor_on) return false;
  CycFdsSide& s = g_fds_sides[side];
  if (length != s.live_length) {
    u8* b = (u8*)std::realloc(s.live, length);
    if (!b) return false;
    s.live = b;
    s.live_length = length;
    // Counted once for the block that may have moved and again for its new bytes.
    g_fds_generation += 1;
    std::memcpy(s.live, data, length);
    g_fds_generation += 1;
  } else if (std::memcmp(s.live, data, length) != 0) {
    std::memcpy(s.live, data, length);
    g_fds_generation += 1;
  }
  // Every accepted replace is folded in, even one with identical bytes, so the result depends on
  // their order. The side number sits above the 32-bit CRC and does not overlap it.
  g_fds_change_hash = (g_fds_change_hash ^ (((u64)side << 40) | cyc_cart_crc32(0, data, length))) * k_fnv_prime;
  CycFdsDrive& d = g_cyc_cart.fds_drive;
  // Keeps the head on a shortened track: position 65000 with a new length of 60000 becomes 59999.
  // Length is not 0 here.
  if ((int)side == g_fds_current_side && d.position >= length) d.position = length - 1;
  return true;
}

// ---- state section "FDSM" --------------------------------------------------------------

static constexpr u64 k_state_header = 96;

// Copied bytewise because records after a live track may start at an unaligned address; the byte
// order is the machine's own.
static void put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }
static u32 get32(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}

// Returns the size needed and writes nothing if the buffer is null or too small, so a call with
// null gives the size to allocate. Two sides of 80000 live bytes take 96 + 2 * 80012 = 160120.
u64 cyc_fds_state_save(u8* buffer, u64 capacity) {
  u64 size = k_state_header;
  for (u32 i = 0; i < g_fds_side_count; i++) size += (u64)g_fds_sides[i].live_length + 12;
  if (!buffer || capacity < size) return size;
  u8* b = buffer;
  std::memset(b, 0, k_state_header);
  std::memcpy(b, &g_fds_options, 20);
  put32(b + 20, g_fds_side_count);
  put32(b + 24, (u32)g_fds_current_side);
  b[28] = g_fds_image_qd;
  std::memcpy(b + 32, &g_fds_change_hash, 8);
  put32(b + 40, g_fds_disk_writes);
  std::memcpy(b + 48, &g_fds_generation, 8);
  b[56] = g_fds_write_run;
  put32(b + 60, (u32)g_fds_run_side);
  put32(b + 64, g_fds_run_start);
  put32(b + 68, g_fds_run_written);
  put32(b + 72, g_fds_run_changed);
  put32(b + 76, g_fds_block_state);
  put32(b + 80, g_fds_block_start);
  put32(b + 84, g_fds_block_crc_bytes);
  b[88] = g_fds_block_code;
  u8* p = b + k_state_header;
  for (u32 i = 0; i < g_fds_side_count; i++) {
    const CycFdsSide& s = g_fds_sides[i];
    // Only the length and CRC of the pristine track are stored, enough to tell on load whether the
    // same image is in place; the live bytes go in whole.
    put32(p, s.pristine_length);
    put32(p + 4, cyc_cart_crc32(0, s.pristine, s.pristine_length));
    put32(p + 8, s.live_length);
    std::memcpy(p + 12, s.live, s.live_length);
    p += 12 + s.live_length;
  }
  return size;
}

// Walks the section twice: first checking every length and CRC without changing anything, then
// copying. With apply false it stops after the checks. The same image must already be loaded with
// the same options.
bool cyc_fds_state_load(const u8* data, u64 size, bool apply) {
  if (!data || size < k_state_header) return false;
  if (get32(data + 20) != g_fds_side_count) return false;
  if (std::memcmp(data, &g_fds_options, 20) != 0) return false;
  const i32 current = (i32)get32(data + 24);
  if (current < -1 || (current >= 0 && (u32)current >= g_fds_side_count)) return false;
  u64 at = k_state_header;
  for (u32 i = 0; i < g_fds_side_count; i++) {
    // at never passes size, because each live length is checked against what is left, so this
    // subtraction cannot wrap.
    if (size - at < 12) return false;
    const CycFdsSide& s = g_fds_sides[i];
    if (get32(data + at) != s.pristine_length) return false;
    if (get32(data + at + 4) != cyc_cart_crc32(0, s.pristine, s.pristine_length)) return false;
    const u32 live = get32(data + at + 8);
    if (live == 0 || live > size - at - 12) return false;
    at += 12 + (u64)live;
  }
  if (at != size) return false;
  if (!apply) return true;
  at = k_state_header;
  for (u32 i = 0; i < g_fds_side_count; i++) {
    CycFdsSide& s = g_fds_sides[i];
    const u32 live = get32(data + at + 8);
    if (live != s.live_length) {
      u8* b = (u8*)std::realloc(s.live, live);
      if (!b) return false;
      s.live = b;
      s.live_length = live;
    }
    std::memcpy(s.live, data + at + 12, live);
    at += 12 + (u64)live;
  }
  g_fds_current_side = current;
  g_fds_image_qd = data[28] != 0;
  std::memcpy(&g_fds_change_hash, data + 32, 8);
  g_fds_disk_writes = get32(data + 40);
  g_fds_write_run = data[56];
  g_fds_run_side = (i32)get32(data + 60);
  g_fds_run_start = get32(data + 64);
  g_fds_run_written = get32(data + 68);
  g_fds_run_changed = get32(data + 72);
  g_fds_block_state = get32(data + 76);
  g_fds_block_start = get32(data + 80);
  g_fds_block_crc_bytes = get32(data + 84);
  g_fds_block_code = data[88];
  // The saved generation is not restored: the counter moves on from its present value, so a number
  // noted before the load no longer matches.
  g_fds_generation += 1;
  return true;
}

// Disk saves: identity, the ".fdssave" file, its strict start-up load, the
// write with its triggers and the per-frame autosave.
//
// Sections: identity; serialize; load; write; autosave.
#include "core/fds/cyc_fds_save.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "core/cart/cyc_cart.h"
#include "core/cyc_event.h"
#include "platform/cyc_os.h"

// Keeps a program's disk writes across runs by storing the sides that differ from their pristine
// tracks. At start, cyc_fds_disksave_load resets this record, identifies the image, checks the
// save file in full and puts its sides back, then runs a requested import. During play the
// per-frame autosave compares g_fds_generation with saved_generation and decides when
// cyc_fds_disksave_write runs. A write that succeeds moves saved_generation forward; one that
// fails leaves it, so the changes stay pending. The autosave also supplies save_frame, which the
// write uses in its messages and timers.
CycFdsDiskSave g_fds_disksave = {nullptr, nullptr, nullptr, 0, {}, {}, {}, 0, 0, -1, 0, {}, 0, 0};
char g_fds_save_status[96];

static constexpr u8 k_magic[8] = {'N', 'M', 'F', 'D', 'S', 'A', 'V', 0x1A};
static constexpr u32 k_max_side = 1048576;

static void put16(u8* p, u32 v) {
  p[0] = (u8)v;
  p[1] = (u8)(v >> 8);
}
static void put32(u8* p, u32 v) {
  for (int i = 0; i < 4; i++) p[i] = (u8)(v >> (8 * i));
}
static void put64(u8* p, u64 v) {
  for (int i = 0; i < 8; i++) p[i] = (u8)(v >> (8 * i));
}
static u32 get16(const u8* p) { return (u32)p[0] | (u32)p[1] << 8; }
static u32 get32(const u8* p) { return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24; }
static u64 get64(const u8* p) { return (u64)get32(p) | (u64)get32(p + 4) << 32; }

// With a frame of 0 or more, text is itself the format and must hold one %ld; without one it is
// copied as plain text.
static void set_status(const char* text, long frame = -1) {
  if (frame >= 0) snprintf(g_fds_save_status, sizeof g_fds_save_status, text, frame);
  else snprintf(g_fds_save_status, sizeof g_fds_save_status, "%s", text);
}

// ---- identity --------------------------------------------------------------------

void cyc_fds_image_identity(const CycFdsProbe* probe, CycFdsIdentity* out) {
  const u64 padded = (u64)probe->side_size * probe->side_count;
  const u8* data = probe->data ? probe->data + probe->header_size : nullptr;
  const u64 have = probe->size > probe->header_size ? probe->size - probe->header_size : 0;
  const u64 real = have < padded ? have : padded;
  u32 crc = real ? cyc_cart_crc32(0, data, (size_t)real) : 0;
  u64 fnv = 0xCBF29CE484222325ull;
  for (u64 i = 0; i < real; i++) fnv = (fnv ^ data[i]) * 0x100000001B3ull;
  static const u8 zeros[4096] = {};
  // The digests run on over the missing bytes as zeros, so an image with its trailing zeros
  // trimmed matches the padded one. With two sides of 65500 and 130000 bytes of data, 1000 zeros
  // are added to reach 131000. The header is left out of both digests.
  for (u64 left = padded - real; left > 0;) {
    const size_t n = left < sizeof zeros ? (size_t)left : sizeof zeros;
    crc = cyc_cart_crc32(crc, zeros, n);
    for (size_t i = 0; i < n; i++) fnv *= 0x100000001B3ull;  // XOR with 0 changes nothing
    left -= n;
  }
  out->crc32 = crc;
  out->padded_size = (u32)padded;
  out->fnv64 = fnv;
  out->side_count = (u16)probe->side_count;
  out->side_size = (u16)probe->side_size;
}

// ---- serialize ---------------------------------------------------------------------

static bool side_changed(u32 s) {
  const CycFdsSide& d = g_fds_sides[s];
  // The lengths are compared first, so memcmp runs only when both tracks have live_length bytes.
  return d.live_length != d.pristine_length || memcmp(d.live, d.pristine, d.live_length) != 0;
}

u64 cyc_fds_disksave_serialize(const CycFdsDiskSave* record, u8* buffer, u64 capacity) {
  // 44 is the 40-byte header plus the closing CRC; one changed side of 100000 bytes makes the file
  // 44 + 12 + 100000 = 100056. Callers ask for the size with a null buffer first and then call
  // again, and the sides must not change in between.
  u64 size = 44;
  u32 count = 0;
  const u32 sides = g_fds_side_count < 255 ? g_fds_side_count : 255;
  for (u32 s = 0; s < sides; s++)
    if (side_changed(s)) {
      size += 12 + (u64)g_fds_sides[s].live_length;
      count++;
    }
  if (!buffer || capacity < size) return size;
  u8* p = buffer;
  memcpy(p, k_magic, 8);
  put32(p + 8, 1);
  put32(p + 12, record->identity.crc32);
  put64(p + 16, record->identity.fnv64);
  put32(p + 24, record->identity.padded_size);
  put16(p + 28, record->identity.side_count);
  put16(p + 30, record->identity.side_size);
  p[32] = record->options.profile != 0;
  p[33] = record->options.crc_mode == 1;
  p[34] = record->options.write_at == 1 ? 2 : 0;
  p[35] = (u8)count;
  put32(p + 36, 0);
  u8* q = p + 40;
  for (u32 s = 0; s < sides; s++) {
    if (!side_changed(s)) continue;
    const CycFdsSide& d = g_fds_sides[s];
    put32(q, s);
    put32(q + 4, d.live_length);
    put32(q + 8, cyc_cart_crc32(0, d.live, d.live_length));
    memcpy(q + 12, d.live, d.live_length);
    q += 12 + d.live_length;
  }
  put32(q, cyc_cart_crc32(0, p, (size_t)(q - p)));
  return size;
}

// ---- load ------------------------------------------------------------------------

// Checks a whole disk-save file; null when it may be applied, else the
// reason's text.
static const char* check_file(const u8* f, u64 n, const CycFdsIdentity& id) {
  static const char* const corrupt = "corrupt or truncated";
  if (n < 44 || memcmp(f, k_magic, 8) != 0) return corrupt;
  // The checksum comes before the fields, so a damaged file is called corrupt rather than newer or
  // foreign. The identity is compared last, once the structure is known to be sound.
  if (cyc_cart_crc32(0, f, (size_t)(n - 4)) != get32(f + n - 4)) return corrupt;
  const u32 version = get32(f + 8);
  if (version >= 2) return "written by a newer version";
  if (version == 0) return corrupt;
  const u32 stored_sides = get16(f + 28);
  if (get32(f + 36) != 0 || f[35] > stored_sides) return corrupt;
  u64 at = 40;
  i64 previous = -1;
  for (u32 r = 0; r < f[35]; r++) {
    if (n - 4 - at < 12) return corrupt;
    const u32 side = get32(f + at), len = get32(f + at + 4);
    // Side numbers must rise strictly, which also rules out a side stored twice. The 12-byte check
    // above keeps the subtraction in the next length test from wrapping.
    if (side >= 256 || side >= stored_sides || (i64)side <= previous) return corrupt;
    if (len < 1 || len > k_max_side || len > n - 4 - at - 12) return corrupt;
    if (cyc_cart_crc32(0, f + at + 12, len) != get32(f + at + 8)) return corrupt;
    previous = side;
    at += 12 + (u64)len;
  }
  if (at != n - 4) return corrupt;
  if (get32(f + 12) != id.crc32 || get64(f + 16) != id.fnv64 || get32(f + 24) != id.padded_size ||
      get16(f + 28) != id.side_count || get16(f + 30) != id.side_size)
    return "made for a different disk image";
  return nullptr;
}

// Reads and applies the disk save; false ends the start.
static bool load_save_file(const char* path) {
  FILE* f = cyc_os_open_regular(path, nullptr);
  if (!f) {
    // A missing file is the normal first run and lets the start go on; other open errors end it.
    if (errno == ENOENT) {
      printf("fds: no disk save yet at %s; writes will be saved there\n", path);
      return true;
    }
    fprintf(stderr, "cannot read disk save %s: %s\n", path, cyc_os_error_text(errno));
    return false;
  }
  struct stat st;
  if (fstat(fileno(f), &st) != 0) {
    fprintf(stderr, "cannot read disk save %s: %s\n", path, strerror(errno));
    fclose(f);
    return false;
  }
  const u64 n = (u64)st.st_size;
  u8* data = nullptr;
  const char* bad = nullptr;
  // A file the format cannot describe is not read whole.
  if (n < 44 || n > CYC_FDS_DISKSAVE_MAX) {
    bad = "corrupt or truncated";
  } else {
    // One byte more than the reported size is requested, so a file that grew since fstat shows up
    // as got != n, just like one that shrank.
    data = (u8*)malloc((size_t)n + 1);
    const size_t got = data ? fread(data, 1, (size_t)n + 1, f) : 0;
    if (!data || ferror(f)) {
      fprintf(stderr, "cannot read disk save %s: %s\n", path, data ? strerror(errno) : "out of memory");
      free(data);
      fclose(f);
      return false;
    }
    if (got != n) bad = "corrupt or truncated";  // changed while being read
  }
  fclose(f);
  if (!bad) bad = check_file(data, n, g_fds_disksave.identity);
  if (bad) {
    fprintf(stderr, "disk save %s is %s; not applied, left as it is (move it away to start from the image)\n", path,
            bad);
    free(data);
    return false;
  }
  // This second walk has no bounds checks of its own: it relies on check_file having accepted the
  // records. Nothing is replaced before that, so a bad file leaves the loaded sides untouched.
  u64 at = 40;
  const u32 count = data[35];
  for (u32 r = 0; r < count; r++) {
    const u32 side = get32(data + at), len = get32(data + at + 4);
    if (!cyc_fds_side_replace(side, data + at + 12, len)) {
      fprintf(stderr, "disk save %s: side %u could not be put back\n", path, side);
      free(data);
      return false;
    }
    at += 12 + (u64)len;
  }
  free(data);
  printf("fds: disk save %s: %u changed side%s put back\n", path, count, count == 1 ? "" : "s");
  g_fds_disksave.load_report = {1, 0, count, (u32)n};
  set_status("SAVE LOADED");
  return true;
}

bool cyc_fds_disksave_load(const char* save_path, const char* import_path, const char* export_path,
                           const u8* image, u64 image_size, const CycFdsOptions* options) {
  CycFdsDiskSave& c = g_fds_disksave;
  c = CycFdsDiskSave{};
  // The record keeps these pointers, not copies; the paths and the image must outlive the later
  // writes and exports.
  c.save_path = save_path;
  c.export_path = export_path;
  c.image = image;
  c.image_size = image_size;
  c.dirty_since = -1;
  if (options) c.options = *options;
  cyc_fds_image_probe(image, image_size, c.options.qd ? 3 : 0, &c.probe);
  cyc_fds_image_identity(&c.probe, &c.identity);
  if ((import_path || export_path) && !cyc_fds_ips_usable(&c.probe, image_size)) return false;
  set_status(save_path ? "NO SAVE YET" : "SAVING OFF");
  if (save_path && !load_save_file(save_path)) return false;
  // Taken after the disk save is applied, so restored sides do not count as unsaved, but before
  // the import, so a generation change made there still leads to a write.
  c.saved_generation = g_fds_generation;
  if (import_path && !cyc_fds_ips_import(import_path)) return false;
  return true;
}

void cyc_fds_disksave_note_load() {
  const CycFdsLoadReport& r = g_fds_disksave.load_report;
  if (!r.loaded) return;
  cyc_ring_record(CYC_EV_FDS_LOAD, (u16)r.source, r.sides);
  cyc_ring_third(r.bytes);
}

// ---- write ---------------------------------------------------------------------------

static bool disk_program() { return g_cyc_cart.mapper == 20 && g_fds_sides && g_fds_side_count > 0; }

bool cyc_fds_disksave_write(int trigger) {
  CycFdsDiskSave& c = g_fds_disksave;
  if (!disk_program() || g_fds_generation == c.saved_generation) return true;
  const u64 generation = g_fds_generation;
  bool ok = true;
  if (c.save_path) {
    const u64 size = cyc_fds_disksave_serialize(&c, nullptr, 0);
    u8* buf = (u8*)malloc((size_t)size);
    const bool wrote = buf && cyc_fds_disksave_serialize(&c, buf, size) == size &&
                       cyc_file_write_atomic(c.save_path, buf, (size_t)size);
    const u32 records = buf ? buf[35] : 0;
    free(buf);
    // The event packs trigger and result into one number: an idle write that worked gives 1 * 2 +
    // 1 = 3, a failed timeout 4 * 2 + 0 = 8.
    cyc_ring_record(CYC_EV_FDS_SAVE, (u16)(trigger * 2 + (wrote ? 1 : 0)), records);
    cyc_ring_third((u32)size);
    if (wrote) {
      c.saves_ok += 1;
      printf("[cyc disk] f=%ld saved %u changed side%s to %s\n", (long)c.save_frame, records,
             records == 1 ? "" : "s", c.save_path);
      fflush(stdout);
      set_status("SAVED F%ld", c.save_frame);
    } else {
      c.saves_failed += 1;
      fprintf(stderr, "cannot write disk save %s; previous file retained\n", c.save_path);
      set_status("SAVE FAILED F%ld", c.save_frame);
      ok = false;
    }
  }
  if (c.export_path && !cyc_fds_ips_export(c.export_path)) ok = false;
  if (ok) {
    c.saved_generation = generation;
    c.dirty_since = -1;
  } else {
    // Both timers restart, so the next attempt waits again instead of coming every frame. As
    // dirty_since is not negative, the autosave also leaves the failure text in place of UNSAVED.
    c.dirty_since = c.save_frame;
    c.quiet_frames = 0;
  }
  return ok;
}

// ---- autosave ------------------------------------------------------------------------

void cyc_fds_disksave_autosave(u32 frame) {
  CycFdsDiskSave& c = g_fds_disksave;
  c.save_frame = (i32)frame;
  if (!disk_program() || g_fds_generation == c.saved_generation) {
    c.dirty_since = -1;
    return;
  }
  if (c.dirty_since < 0) {
    c.dirty_since = (i32)frame;
    c.quiet_frames = 0;
    if (c.save_path) set_status("UNSAVED");
  }
  // A running motor with a side inserted restarts the count, so the 60 frames must be consecutive.
  // If a change is first seen at frame 100 with the motor off, that frame counts as 1 and the
  // write comes at frame 159.
  if (g_fds_current_side >= 0 && g_cyc_cart.fds_drive.motor_on) {
    c.quiet_frames = 0;
  } else if (++c.quiet_frames >= 60) {
    cyc_fds_disksave_write(1);
    return;
  }
  // Counted from the first unsaved change, not the latest, so a motor that never rests cannot put
  // off the write for good: changes first seen at frame 100 are written at frame 3700.
  if ((i64)frame - c.dirty_since >= 3600 && g_fds_generation != c.saved_generation) cyc_fds_disksave_write(4);
}

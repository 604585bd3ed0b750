// ROM patching, the MSU-1 variant and the game password.
//
// Sections: the output buffer; IPS and IPS32; BPS; patched-ROM cache at
// Play; MSU-1; password record.
#include "launcher/mxu_patch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/mxu_hash.h"
#include "launcher/mxu_model.h"
#include "launcher/mxu_verify.h"
#include "platform/cyc_os.h"

// Applies IPS, IPS32 and BPS patches in memory, stores the results as files, and reads and writes
// a 12-digit password record. Both patch functions leave the source alone and return a new buffer
// that the caller frees, or false with a NULL output. At Play, mxu_patch_prepare picks the format,
// hashes the result, publishes it in the cache folder and then fills the launch fields. The MSU-1
// path accepts IPS formats alone, writes beside the game and selects the new file. Password saving
// ends by reading the stored value back into the state.
static bool empty(const char* s) { return !s || !*s; }

// Read on each use by Output::reach and both patch functions, so a changed value takes effect on
// the next check.
uint64_t g_mxu_patch_output_limit = kMxuPatchMaxOutput;

// ---- The output buffer --------------------------------------------------

namespace {

// A growing output that never exceeds the output limit.
struct Output {
  uint8_t* data = nullptr;
  size_t size = 0;
  size_t cap = 0;

  // Covers the early returns of the IPS code. After release() the pointer is NULL and this does
  // nothing.
  ~Output() { std::free(data); }

  // Makes room for [0, end); new bytes are zero.
  bool reach(uint64_t end) {
    // Comes before any allocation, so a record with a huge offset is refused without reserving
    // memory for it.
    if (end > g_mxu_patch_output_limit) return false;
    if (end <= size) return true;
    if (end > cap) {
      // Doubling keeps the number of reallocations low: with cap 4096 and end 10000, next goes to
      // 8192 and then 16384.
      uint64_t next = cap ? cap : 4096;
      while (next < end) next *= 2;
      if (next > g_mxu_patch_output_limit) next = end;  // never reserve beyond the limit
      // The result goes to a separate pointer because a failed realloc leaves the old block
      // allocated; data must still point to it for the destructor.
      uint8_t* grown = (uint8_t*)std::realloc(data, (size_t)next);
      if (!grown) return false;
      data = grown;
      cap = (size_t)next;
    }
    // Memory from malloc and realloc has no defined contents. Clearing from the old size to end
    // makes a gap before a far record read as zeros.
    memset(data + size, 0, (size_t)end - size);
    size = (size_t)end;
    return true;
  }

  void release(uint8_t** out, size_t* out_size) {
    *out = data;
    *out_size = size;
    // Gives up ownership; without this the destructor would free the buffer just handed to the
    // caller.
    data = nullptr;
  }
};

}  // namespace

// ---- IPS and IPS32 ------------------------------------------------------

bool mxu_patch_apply_ips(const uint8_t* src, size_t src_size, const uint8_t* patch,
                         size_t patch_size, uint8_t** out, size_t* out_size) {
  *out = nullptr;
  *out_size = 0;
  if (!patch || patch_size <= 4) return false;
  bool ips32;
  if (patch_size >= 5 && memcmp(patch, "PATCH", 5) == 0)
    ips32 = false;
  else if (patch_size >= 5 && memcmp(patch, "IPS32", 5) == 0)
    ips32 = true;
  else
    return false;
  // The smallest accepted patch is the 5-byte header and an end marker: 8 bytes for IPS, 9 for
  // IPS32.
  if (patch_size < (ips32 ? 9u : 8u)) return false;
  const size_t off_len = ips32 ? 4 : 3;
  const char* marker = ips32 ? "EEOF" : "EOF";
  const size_t marker_len = ips32 ? 4 : 3;

  Output o;
  if (src_size > g_mxu_patch_output_limit) return false;
  // An empty source still gets a real block, since malloc(0) may return NULL and would look like a
  // failure.
  o.cap = src_size ? src_size : 4096;
  o.data = (uint8_t*)std::malloc(o.cap);
  if (!o.data) return false;
  if (src_size) memcpy(o.data, src, src_size);
  o.size = src_size;

  size_t pos = 5;
  for (;;) {
    // Each advance of pos below is checked against the bytes left, so this subtraction can't wrap.
    size_t left = patch_size - pos;
    if (left < marker_len) break;  // finished without a marker
    // Tested before the bytes are read as an offset, so the marker ends the patch wherever a
    // record could start, and bytes after it are ignored.
    if (memcmp(patch + pos, marker, marker_len) == 0) break;
    if (left < off_len + 2) return false;
    uint64_t offset = 0;
    // Offsets and lengths are stored high byte first: 01 02 03 gives 0x010203.
    for (size_t i = 0; i < off_len; i++) offset = offset << 8 | patch[pos + i];
    pos += off_len;
    size_t len = (size_t)patch[pos] << 8 | patch[pos + 1];
    pos += 2;
    if (len > 0) {
      if (patch_size - pos < len) return false;
      if (!o.reach(offset + len)) return false;
      memcpy(o.data + offset, patch + pos, len);
      pos += len;
    } else {
      // Length 0 marks a run: a 2-byte count and one fill byte. Offset 00 00 10, length 00 00,
      // count 00 04 and value FF write four FF bytes at 16.
      if (patch_size - pos < 3) return false;
      size_t count = (size_t)patch[pos] << 8 | patch[pos + 1];
      uint8_t value = patch[pos + 2];
      pos += 3;
      if (!o.reach(offset + count)) return false;
      memset(o.data + offset, value, count);
    }
  }
  o.release(out, out_size);
  return true;
}

// ---- BPS ----------------------------------------------------------------

static uint32_t le32(const uint8_t* p) {
  // Each byte is widened to unsigned first; shifting a plain int left by 24 could run into the
  // sign bit.
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// One BPS number below `end`; false when it runs past or overflows.
static bool bps_number(const uint8_t* p, size_t end, size_t* pos, uint64_t* value) {
  // Seven bits per byte, low group first, with the high bit set on the last byte. The byte 85
  // gives 5. For 00 81, the first byte adds 0 and then 128, the second adds 1 * 128, giving 256.
  uint64_t data = 0, shift = 1;
  for (;;) {
    if (*pos >= end) return false;
    uint8_t x = p[(*pos)++];
    uint64_t part;
    if (__builtin_mul_overflow((uint64_t)(x & 0x7F), shift, &part)) return false;
    if (__builtin_add_overflow(data, part, &data)) return false;
    if (x & 0x80) break;
    if (__builtin_mul_overflow(shift, (uint64_t)128, &shift)) return false;
    // Adding shift for each continued byte makes longer forms start where shorter ones end, so 00
    // 80 means 128 and not a second form of 0.
    if (__builtin_add_overflow(data, shift, &data)) return false;
  }
  *value = data;
  return true;
}

// A relative offset: bit 0 the sign, the rest the distance.
static bool bps_move(const uint8_t* p, size_t end, size_t* pos, int64_t* offset) {
  // Moves the caller's running offset instead of returning a position: n = 6 moves it by +3 and n
  // = 7 by -3.
  uint64_t n;
  if (!bps_number(p, end, pos, &n)) return false;
  uint64_t distance = n >> 1;
  if (distance > (uint64_t)INT64_MAX) return false;
  int64_t delta = (n & 1) ? -(int64_t)distance : (int64_t)distance;
  return !__builtin_add_overflow(*offset, delta, offset);
}

bool mxu_patch_apply_bps(const uint8_t* src, size_t src_size, const uint8_t* patch,
                         size_t patch_size, uint8_t** out, size_t* out_size) {
  *out = nullptr;
  *out_size = 0;
  // The minimum is 19 bytes: the 4-byte magic, three one-byte numbers and the 12-byte footer.
  if (!patch || patch_size <= 18 || memcmp(patch, "BPS1", 4) != 0) return false;
  const size_t footer = patch_size - 12;
  uint32_t src_crc = le32(patch + footer);
  uint32_t target_crc = le32(patch + footer + 4);
  uint32_t patch_crc = le32(patch + footer + 8);
  // The patch's own CRC is its last 4 bytes, so the hash covers everything before them. Damage is
  // found before any command is decoded.
  if (mxu_hash_crc32(patch, patch_size - 4) != patch_crc) return false;
  if (mxu_hash_crc32(src, src_size) != src_crc) return false;

  size_t pos = 4;
  uint64_t source_size, target_size, meta_size;
  if (!bps_number(patch, footer, &pos, &source_size)) return false;
  if (!bps_number(patch, footer, &pos, &target_size)) return false;
  if (!bps_number(patch, footer, &pos, &meta_size)) return false;
  if (source_size != src_size) return false;
  // The metadata is skipped unread; comparing with the bytes left keeps pos from passing the
  // footer.
  if (meta_size > footer - pos) return false;
  pos += (size_t)meta_size;
  if (target_size > g_mxu_patch_output_limit) return false;

  // Asks for at least one byte, so an empty target still gives a non-NULL result.
  uint8_t* target = (uint8_t*)std::calloc((size_t)target_size ? (size_t)target_size : 1, 1);
  if (!target) return false;
  uint64_t written = 0;
  // The two copy commands keep separate cursors that last across commands, since each stored
  // offset is relative to where the previous copy of that kind ended.
  int64_t src_rel = 0, target_rel = 0;
  bool ok = true;
  while (ok && pos < footer) {
    uint64_t n;
    if (!bps_number(patch, footer, &pos, &n)) {
      ok = false;
      break;
    }
    // The low two bits choose the command and the rest is the length minus one: n = 13 is command
    // 1 with 4 bytes.
    uint64_t len = (n >> 2) + 1;
    if (len > target_size - written) {
      ok = false;
      break;
    }
    switch (n & 3) {
      case 0:  // source read: the source at the same position
        if (written + len > src_size) {
          ok = false;
          break;
        }
        memcpy(target + written, src + written, (size_t)len);
        break;
      case 1:  // target read: literal bytes of the patch
        if (len > footer - pos) {
          ok = false;
          break;
        }
        memcpy(target + written, patch + pos, (size_t)len);
        pos += (size_t)len;
        break;
      case 2:  // source copy
        // The sign is tested before the casts, because a negative cursor turned unsigned would
        // become a huge position.
        if (!bps_move(patch, footer, &pos, &src_rel) || src_rel < 0 ||
            (uint64_t)src_rel > src_size || len > src_size - (uint64_t)src_rel) {
          ok = false;
          break;
        }
        memcpy(target + written, src + src_rel, (size_t)len);
        src_rel += (int64_t)len;
        break;
      case 3:  // target copy: may overlap what it writes, so byte by byte
        if (!bps_move(patch, footer, &pos, &target_rel) || target_rel < 0 ||
            (uint64_t)target_rel >= written) {
          ok = false;
          break;
        }
        // With written 1, target_rel 0 and len 5, each step reads the byte just written, repeating
        // the first byte five times. memcpy doesn't allow such overlap.
        for (uint64_t i = 0; i < len; i++) target[written + i] = target[target_rel + i];
        target_rel += (int64_t)len;
        break;
    }
    if (ok) written += len;
  }
  // The CRC covers the whole declared size, including bytes still zero because the commands ended
  // early.
  if (ok) ok = pos == footer && mxu_hash_crc32(target, (size_t)target_size) == target_crc;
  if (!ok) {
    std::free(target);
    return false;
  }
  *out = target;
  *out_size = (size_t)target_size;
  return true;
}

// ---- Patched-ROM cache at Play ------------------------------------------

// The extension of a path's file-name part: its last "." part of at most
// 12 characters (dot included), else `fallback`.
static const char* file_extension(const char* path, const char* fallback) {
  // Searching after the last separator keeps a dot in a folder name from counting. The result
  // points into path, so a caller can subtract to get the stem length.
  const char* base = path;
  for (const char* p = path; *p; p++)
    if (*p == '/' || *p == '\\') base = p + 1;
  const char* dot = strrchr(base, '.');
  if (dot && strlen(dot) <= 12) return dot;
  return fallback;
}

static bool fail(MxuLauncherState* st, const char* text) {
  mxu_model_copy_text(st->patch_message, sizeof st->patch_message, text);
  return false;
}

// Writes data to tmp and moves it over name in one step.
static int publish(const char* tmp, const char* name, const uint8_t* data, size_t size) {
  FILE* f = fopen(tmp, "wb");
  if (!f) return 1;
  bool ok = fwrite(data, 1, size, f) == size;
  if (ok) ok = cyc_os_commit_file(f);
  // fclose flushes what is still buffered, so its failure counts as a failed write.
  if (fclose(f) != 0) ok = false;
  if (!ok) {
    remove(tmp);
    return 1;
  }
  if (!cyc_os_replace_file(tmp, name, true)) {
    remove(tmp);
    return 2;
  }
  return 0;
}

bool mxu_patch_prepare(MxuLauncherState* st) {
  MxuLauncherSettings& s = st->settings;
  if (!(st->opt_rom_patch && s.patch_enabled)) {
    // Clears results of an earlier patched run, so nothing stale is launched or recorded when
    // patching is off.
    st->launch_path[0] = st->launch_sha1[0] = 0;
    mxu_model_copy_text(s.patch_source_path, sizeof s.patch_source_path, st->game_path);
    s.patched_sha1[0] = s.patched_crc32[0] = 0;
    return true;
  }
  // file_sha1 must be present because it becomes part of the cache file's name below.
  if (!st->game_selected || st->verdict != MXU_VERDICT_VERIFIED || !st->file_sha1[0])
    return fail(st, "The source ROM must verify before applying a patch.");
  if (!s.patch_path[0] || empty(st->patch_cache_dir))
    return fail(st, "Patch file or cache directory is unavailable.");
  uint8_t *rom = nullptr, *patch = nullptr;
  uint64_t rom_size = 0, patch_size = 0;
  bool read = mxu_model_read_file(st->game_path, &rom, &rom_size) &&
              mxu_model_read_file(s.patch_path, &patch, &patch_size);
  if (!read) {
    std::free(rom);
    std::free(patch);
    return fail(st, "Could not read the source ROM or patch file.");
  }
  // The leading bytes decide the format, not the file extension. Anything else goes to the IPS
  // code, which checks its own header.
  bool bps = patch_size >= 4 && memcmp(patch, "BPS1", 4) == 0;
  uint8_t* result = nullptr;
  size_t result_size = 0;
  bool applied = bps ? mxu_patch_apply_bps(rom, rom_size, patch, patch_size, &result, &result_size)
                     : mxu_patch_apply_ips(rom, rom_size, patch, patch_size, &result, &result_size);
  std::free(rom);
  if (!applied) {
    std::free(patch);
    return fail(st, "Patch rejected: wrong source, invalid data, or checksum failure.");
  }
  uint8_t digest[20];
  char patch_sha1[41], result_sha1[41];
  mxu_hash_sha1(patch, patch_size, digest);
  mxu_hash_hex20(digest, patch_sha1);
  std::free(patch);
  mxu_hash_sha1(result, result_size, digest);
  mxu_hash_hex20(digest, result_sha1);

  bool expected = !empty(st->patch_expected_sha1);
  // The comparison is case-sensitive, so the expected text must use the letter case that
  // mxu_hash_hex20 produces.
  if (expected && strcmp(st->patch_expected_sha1, result_sha1) != 0) {
    std::free(result);
    return fail(st, "This executable was built for a different patch release.");
  }
  snprintf(s.patched_crc32, sizeof s.patched_crc32, "%08x", mxu_hash_crc32(result, result_size));

  const char* dir = st->patch_cache_dir;
  size_t dir_len = strlen(dir);
  bool sep = dir_len > 0 && (dir[dir_len - 1] == '/' || dir[dir_len - 1] == '\\');
  char name[600], tmp[620];
  // The name joins the source's SHA-1, the patch's SHA-1 and the game's extension, so another
  // source or patch gets its own cache file.
  int n = snprintf(name, sizeof name, "%s%s%s-%s%s", dir, sep ? "" : "/", st->file_sha1,
                   patch_sha1, file_extension(st->game_path, ".rom"));
  int t = snprintf(tmp, sizeof tmp, "%s.tmp", name);
  // snprintf returns the length it wanted, so cut-off names are caught too. An n of 511 gives a t
  // of 515, within the second limit.
  if (n < 0 || n >= 512 || t < 0 || t >= 520) {
    std::free(result);
    return fail(st, "The patched-ROM cache path is too long.");
  }
  int published = publish(tmp, name, result, result_size);
  std::free(result);
  if (published == 1) return fail(st, "Could not write the patched-ROM cache.");
  if (published == 2) return fail(st, "Could not publish the patched-ROM cache.");

  mxu_model_copy_text(st->launch_path, sizeof st->launch_path, name);
  mxu_model_copy_text(st->launch_sha1, sizeof st->launch_sha1, result_sha1);
  mxu_model_copy_text(s.patch_source_path, sizeof s.patch_source_path, st->game_path);
  mxu_model_copy_text(s.patched_sha1, sizeof s.patched_sha1, result_sha1);
  // Only BPS (its target CRC) or the expected SHA-1 checked the result.
  mxu_model_copy_text(st->patch_message, sizeof st->patch_message,
                      (bps || expected) ? "Patch prepared and checksum-verified."
                                        : "Patch prepared (the source ROM was verified; IPS "
                                          "patches carry no checksum).");
  return true;
}

// ---- MSU-1 --------------------------------------------------------------

void mxu_patch_apply_ips_msu1(MxuLauncherState* st) {
  if (!st->msu1_available || !st->game_selected || empty(st->msu1_patch_path)) return;
  uint8_t *rom = nullptr, *patch = nullptr;
  uint64_t rom_size = 0, patch_size = 0;
  if (!mxu_model_read_file(st->game_path, &rom, &rom_size) ||
      !mxu_model_read_file(st->msu1_patch_path, &patch, &patch_size)) {
    std::free(rom);
    std::free(patch);
    return;
  }
  uint8_t* result = nullptr;
  size_t result_size = 0;
  bool ok = mxu_patch_apply_ips(rom, rom_size, patch, patch_size, &result, &result_size);
  std::free(rom);
  std::free(patch);
  if (!ok) {
    fprintf(stderr, "launcher: IPS patch failed (%s)\n", st->msu1_patch_path);
    return;
  }
  const char* path = st->game_path;
  const char* ext = file_extension(path, "");
  // For roms/game.sfc the stem is 9 characters and the output is roms/game.msu1.sfc; without an
  // extension the name just gains .msu1.
  size_t stem = ext[0] ? (size_t)(ext - path) : strlen(path);
  char name[600];
  int n = snprintf(name, sizeof name, "%.*s.msu1%s", (int)stem, path, ext);
  FILE* f = (n > 0 && n < (int)sizeof name) ? fopen(name, "wb") : nullptr;
  if (!f) {
    fprintf(stderr, "launcher: cannot write %s\n", name);
    std::free(result);
    return;
  }
  bool whole = fwrite(result, 1, result_size, f) == result_size;
  if (fclose(f) != 0) whole = false;
  std::free(result);
  if (!whole) {
    fprintf(stderr, "launcher: short write to %s\n", name);
    return;
  }
  fprintf(stderr, "launcher: wrote MSU-1 patched ROM: %s\n", name);
  // Reached only after the whole file was written and closed, so a failed attempt neither sets the
  // flag nor changes the selection.
  st->msu1_applied = 1;
  mxu_verify_select_file(st, name);
}

// ---- Password record ----------------------------------------------------

static const char kPasswordMagic[8] = {'Q', 'V', 'R', 'P', 'A', 'S', 'S', 0};

// Reading and saving share this function, so a change to it makes stored records fail their check.
// The product is cut to 8 bits before the next digit is mixed in.
uint8_t mxu_patch_password_check(const uint8_t digits[12]) {
  uint8_t h = kMxuPasswordCheckStart ^ digits[0];
  for (int i = 1; i < 12; i++) h = (uint8_t)(h * kMxuPasswordCheckMul) ^ digits[i];
  return h;
}

// The text is cleared first, so a failure leaves it empty. A set save path takes priority, and a
// bad record there does not fall back to the text file.
void mxu_patch_password_read(MxuLauncherState* st) {
  st->password_text[0] = 0;
  if (!empty(st->password_save_path)) {
    FILE* f = fopen(st->password_save_path, "rb");
    if (!f) return;
    uint8_t rec[kMxuPasswordRecordSize];
    bool got = (st->password_offset <= 0 || fseeko(f, st->password_offset, SEEK_SET) == 0) &&
               fread(rec, 1, sizeof rec, f) == sizeof rec;
    fclose(f);
    if (!got || memcmp(rec, kPasswordMagic, 8) != 0 || rec[8] != 1) return;
    // Bytes 0 to 7 are the magic, byte 8 must be 1, bytes 9 to 20 hold digits as values 1 to 8,
    // not characters, and byte 21 is the check.
    const uint8_t* d = rec + 9;
    for (int i = 0; i < 12; i++)
      if (d[i] < 1 || d[i] > 8) return;
    if (mxu_patch_password_check(d) != rec[21]) return;
    snprintf(st->password_text, sizeof st->password_text, "%u%u%u%u-%u%u%u%u-%u%u%u%u", d[0], d[1],
             d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11]);
    return;
  }
  if (empty(st->password_text_path)) return;
  FILE* f = fopen(st->password_text_path, "rb");
  if (!f) return;
  char line[128];
  if (fgets(line, sizeof line, f)) {
    size_t n = strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
    mxu_model_copy_text(st->password_text, sizeof st->password_text, line);
  }
  fclose(f);
}

// With a save path, input that isn't exactly 12 digits from 1 to 8 returns early, leaving the file
// and the shown text as they were.
void mxu_patch_password_save(MxuLauncherState* st, const char* edit) {
  if (!edit) edit = "";
  if (!empty(st->password_save_path)) {
    uint8_t digits[12];
    int count = 0;
    for (const char* p = edit; *p; p++) {
      char c = *p;
      // Skipping dashes and blanks lets the form shown by the read function, such as
      // 1234-5678-1234, be saved back as it is.
      if (c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '-') continue;
      // The count test refuses a 13th digit before it could be stored past the end of the array.
      if (c < '1' || c > '8' || count == 12) return;
      digits[count++] = (uint8_t)(c - '0');
    }
    if (count != 12) return;
    int64_t offset = st->password_offset > 0 ? st->password_offset : 0;
    int64_t min_size = st->password_save_size > 0 ? st->password_save_size : 2048;
    if (min_size < offset + (int64_t)kMxuPasswordRecordSize)
      min_size = offset + (int64_t)kMxuPasswordRecordSize;
    // Update mode keeps the rest of an existing save; w+b would empty it, so it comes second, to
    // create a file.
    FILE* f = fopen(st->password_save_path, "r+b");
    if (!f) f = fopen(st->password_save_path, "w+b");
    if (!f) return;
    off_t size = -1;
    if (fseeko(f, 0, SEEK_END) == 0) size = ftello(f);
    static const uint8_t zeros[512] = {0};
    // Pads at the end of the file, where the seek left the position. Growing from 700 to 2048
    // bytes writes 512, 512 and 324 zeros. A size of -1 skips this.
    while (size >= 0 && size < min_size) {
      size_t chunk = (size_t)(min_size - size < 512 ? min_size - size : 512);
      if (fwrite(zeros, 1, chunk, f) != chunk) break;
      size += (off_t)chunk;
    }
    uint8_t rec[kMxuPasswordRecordSize];
    memcpy(rec, kPasswordMagic, 8);
    rec[8] = 1;
    memcpy(rec + 9, digits, 12);
    rec[21] = mxu_patch_password_check(digits);
    if (fseeko(f, offset, SEEK_SET) == 0) fwrite(rec, 1, sizeof rec, f);
    fclose(f);
  } else if (!empty(st->password_text_path)) {
    FILE* f = fopen(st->password_text_path, "wb");
    if (f) {
      fprintf(f, "%s\n", edit);
      fclose(f);
    }
  }
  // Reads from disk again, so the state shows what was stored and not what was typed.
  mxu_patch_password_read(st);
}

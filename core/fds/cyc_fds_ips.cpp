// Mesen 0.9.9 disk saves: an IPS patch of the image file as distributed,
// whose sides are 65,500 bytes of blocks without gaps, marks or CRCs.
//
// Sections: preconditions; record builder; import; export.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/fds/cyc_fds_save.h"
#include "platform/cyc_os.h"

// Turns the live raw tracks into an IPS patch against the loaded image and back again. The import
// applies a patch to a copy of the image, expands the patched sides to raw tracks and replaces the
// live sides that differ. The export pulls the blocks out of the live tracks, lays them out like
// the image file and records the differences. Both work on g_fds_disksave, so
// cyc_fds_disksave_load fills in the image and options before it calls the import.
static constexpr u32 k_side = 65500;

// ---- preconditions -----------------------------------------------------------------

bool cyc_fds_ips_usable(const CycFdsProbe* probe, u64 image_size) {
  if (probe->kind == 3) {
    fprintf(stderr, "--fds-export-ips / --fds-import-ips: Mesen 0.9.9 has no .qd saves\n");
    return false;
  }
  // Kind 1 carries a 16-byte header, so two sides must give exactly 16 + 2 * 65500 = 131016 bytes,
  // and 131000 for a kind without it.
  const u64 header = probe->kind == 1 ? 16 : 0;
  if (probe->side_count == 0 || image_size != header + (u64)probe->side_count * k_side) {
    fprintf(stderr, "--fds-export-ips / --fds-import-ips: the image is not a whole number of sides (%zu bytes)\n",
            (size_t)image_size);
    return false;
  }
  return true;
}

// ---- record builder --------------------------------------------------------------------

static void put_be(std::vector<u8>* out, u32 v, int bytes) {
  for (int i = bytes - 1; i >= 0; i--) out->push_back((u8)(v >> (8 * i)));
}

void cyc_fds_ips_records(const u8* was, const u8* now, u64 size, std::vector<u8>* out) {
  u64 i = 0;
  while (i < size) {
    if (was[i] == now[i]) {
      i++;
      continue;
    }
    const u64 start = i;
    u32 n = 0, run = 0;
    u8 value = 0;
    bool fill = false;
    while (i < size && was[i] != now[i] && n < 65535) {
      const u8 b = now[i];
      if (fill && b != value) break;
      if (n > 0 && b == value) {
        run++;
      } else {
        run = 1;
        value = b;
      }
      n++;
      i++;
      // Four equal bytes at the start of a record make it a fill, which ends at the first other
      // value: 5 5 5 5 6 gives a fill of 4, and the 6 opens the next record.
      if (!fill && run == n && n > 3) fill = true;
      // A fill takes 8 bytes and a literal resumed after it 5 more, so cutting a run out of a
      // literal saves space only above 13. For 1 2 and fourteen 7s, n is 16 and run 14, which
      // leaves a literal of 2. n cannot drop to 0, because a run that opened the record would
      // already be a fill.
      if (!fill && run > 13) {
        // The run starts the next record, where it becomes a fill.
        n -= run;
        i -= run;
        break;
      }
    }
    put_be(out, (u32)start, 3);
    if (fill) {
      put_be(out, 0, 2);
      put_be(out, n, 2);
      out->push_back(value);
    } else {
      put_be(out, n, 2);
      out->insert(out->end(), now + start, now + start + n);
    }
  }
}

// ---- import ----------------------------------------------------------------------------

static u32 be(const u8* p, int bytes) {
  u32 v = 0;
  for (int i = 0; i < bytes; i++) v = v << 8 | p[i];
  return v;
}

// Applies the patch in `ips` to a copy of the image; false when it is no
// valid IPS file.
static bool apply_patch(const u8* ips, u64 n, const u8* image, u64 image_size, std::vector<u8>* patched) {
  // Eight bytes is the smallest patch, PATCH and EOF without records. From here on at moves only
  // after the bytes left were checked, so the unsigned n - at cannot wrap.
  if (n < 8 || memcmp(ips, "PATCH", 5) != 0) return false;
  patched->assign(image, image + image_size);
  u64 at = 5, furthest = image_size;
  for (;;) {
    if (n - at < 3) return false;
    if (memcmp(ips + at, "EOF", 3) == 0) {
      at += 3;
      // Three more bytes after EOF are read as a truncation length. It is refused when it lies
      // below the image size or the end of the furthest record.
      if (n - at >= 3 && be(ips + at, 3) < furthest) return false;
      return true;
    }
    if (n - at < 5) return false;
    const u32 offset = be(ips + at, 3), size = be(ips + at + 3, 2);
    at += 5;
    u32 count;
    const u8* bytes = nullptr;
    u8 fill = 0;
    if (size) {
      if (n - at < size) return false;
      bytes = ips + at;
      count = size;
      at += size;
    } else {
      if (n - at < 3) return false;
      count = be(ips + at, 2);
      fill = ips[at + 2];
      at += 3;
    }
    const u64 end = (u64)offset + count;
    if (end > furthest) furthest = end;
    if (patched->size() < end) patched->resize(end, 0);
    if (bytes) memcpy(patched->data() + offset, bytes, count);
    else memset(patched->data() + offset, fill, count);
  }
}

// Puts the patched sides back; -1 when the patch does not fit this image.
static i64 put_back(const std::vector<u8>& patched) {
  CycFdsProbe p;
  // A patch can alter the header too, so the copy is probed afresh; its side count must match the
  // live sides, which the loop indexes with the same s.
  if (!cyc_fds_image_probe(patched.data(), patched.size(), 0, &p) || p.side_count != g_fds_side_count ||
      p.side_count == 0)
    return -1;
  const CycFdsOptions& o = g_fds_disksave.options;
  const bool bounded = o.profile != 0, fake = o.crc_mode == 1;
  u32 changed = 0;
  for (u32 s = 0; s < p.side_count; s++) {
    const u64 len = cyc_fds_side_expand(&p, s, bounded, fake, nullptr, 0);
    if (len == 0 || len > 0xFFFFFFFFu) return -1;
    std::vector<u8> track((size_t)len);
    cyc_fds_side_expand(&p, s, bounded, fake, track.data(), len);
    const CycFdsSide& live = g_fds_sides[s];
    // A side that already holds this track is not replaced or counted, so a patch without effect
    // still succeeds, with 0 rather than -1.
    if (live.live_length == len && memcmp(live.live, track.data(), (size_t)len) == 0) continue;
    if (!cyc_fds_side_replace(s, track.data(), (u32)len)) return -1;
    changed++;
  }
  return changed;
}

bool cyc_fds_ips_import(const char* path) {
  CycFdsDiskSave& c = g_fds_disksave;
  FILE* f = cyc_os_open_regular(path, nullptr);
  std::vector<u8> ips;
  bool read = f != nullptr;
  if (f) {
    u8 chunk[65536];
    size_t got;
    // The largest patch worth reading: every record of a 16 MB image.
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0 && ips.size() < (64u << 20))
      ips.insert(ips.end(), chunk, chunk + got);
    read = !ferror(f);
    fclose(f);
  }
  if (!read) {
    fprintf(stderr, "cannot read %s\n", path);
    return false;
  }
  std::vector<u8> patched;
  const i64 sides = apply_patch(ips.data(), ips.size(), c.image, c.image_size, &patched) ? put_back(patched) : -1;
  if (sides < 0) {
    fprintf(stderr, "%s is not a Mesen disk save for this image\n", path);
    return false;
  }
  printf("fds: Mesen save %s: %u side%s from it%s\n", path, (u32)sides, sides == 1 ? "" : "s",
         c.save_path ? " (written to the disk save at the next save)" : "");
  c.load_report = {1, 1, (u32)sides, (u32)ips.size()};
  snprintf(g_fds_save_status, sizeof g_fds_save_status, "MESEN SAVE LOADED");
  return true;
}

// ---- export ----------------------------------------------------------------------------

// Block form of one live track into its 65,500-byte area; true when cut.
static bool side_blocks(const u8* track, u32 length, u8* area) {
  // file_size outlives its block: the header block (3) sets it for the data block (4) that
  // follows. out keeps counting past k_side while nothing more is stored.
  u32 i = 0, out = 0, file_size = 0;
  bool cut = false;
  for (;;) {
    while (i < length && track[i] != 0x80) i++;
    if (i >= length) break;
    i++;  // the mark
    if (i >= length) break;
    const u8 code = track[i];
    u32 len;
    switch (code) {
      case 1: len = 56; break;
      case 2: len = 2; break;
      case 3:
        len = 16;
        // The size is little-endian: 00 20 gives 0x2000, so the data block takes 8192 bytes plus
        // its code byte, 8193 in all.
        if ((u64)i + 14 < length) file_size = (u32)track[i + 13] | (u32)track[i + 14] << 8;
        break;
      case 4: len = file_size + 1; break;
      default: len = 1; break;
    }
    if ((u64)i + len > length) break;
    for (u32 k = 0; k < len; k++, out++) {
      if (out < k_side) area[out] = track[i + k];
      else cut = true;
    }
    i += len + 2;  // the block's CRC
  }
  return cut;
}

bool cyc_fds_ips_export(const char* path) {
  const CycFdsDiskSave& c = g_fds_disksave;
  const u64 header = c.probe.kind == 1 ? 16 : 0;
  const u64 size = header + (u64)g_fds_side_count * k_side;
  // cyc_fds_ips_records reads both buffers up to one size, so the rebuilt layout must be exactly
  // as long as the image.
  if (!c.image || size != c.image_size) {
    fprintf(stderr, "cannot write %s\n", path);
    return false;
  }
  std::vector<u8> patched((size_t)size, 0);
  if (header) {
    memcpy(patched.data(), "FDS\x1A", 4);
    patched[4] = (u8)g_fds_side_count;
  }
  bool cut = false;
  for (u32 s = 0; s < g_fds_side_count; s++)
    cut |= side_blocks(g_fds_sides[s].live, g_fds_sides[s].live_length, patched.data() + header + (u64)s * k_side);
  std::vector<u8> out = {'P', 'A', 'T', 'C', 'H'};
  cyc_fds_ips_records(c.image, patched.data(), size, &out);
  out.insert(out.end(), {'E', 'O', 'F'});
  if (cut) fprintf(stderr, "--fds-export-ips: a side's blocks exceed 65500 bytes; cut there\n");
  const bool ok = cyc_file_write_atomic(path, out.data(), out.size());
  if (!ok) fprintf(stderr, "cannot write %s\n", path);
  return ok;
}

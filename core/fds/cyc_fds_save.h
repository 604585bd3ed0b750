// Disk saves: the sides a disk program wrote, kept in a ".fdssave" file
// beside nothing else and put back over the loaded sides at start; the
// Mesen 0.9.9 IPS form of the same (import at start, export at each save).
//
// ".fdssave" (little-endian): "NMFDSAV" 0x1A, u32 version 1, the image's
// identity (u32 crc32, u64 fnv64, u32 padded size, u16 side count, u16 side
// size), three option bytes, u8 record count, u32 0, then per changed side
// u32 side, u32 length L, u32 CRC-32, L bytes of its raw track; a CRC-32 of
// everything before it closes the file.
#pragma once

#include <cstddef>
#include <vector>

#include "core/fds/cyc_fds.h"

// Digest of an image's side data padded (or cut) to whole sides.
struct CycFdsIdentity {
  u32 crc32;
  u32 padded_size;
  u64 fnv64;
  u16 side_count;
  u16 side_size;  // low 16 bits: 0 for QD's 65,536
};

// What the start-up load put back.
struct CycFdsLoadReport {
  u8 loaded;
  u32 source;  // 0 disk save, 1 Mesen IPS
  u32 sides;
  u32 bytes;
};

// The disk-save context, from the start-up load to the end of the process.
struct CycFdsDiskSave {
  const char* save_path;    // null: saving is off
  const char* export_path;  // IPS export, or null
  const u8* image;
  u64 image_size;
  CycFdsProbe probe;
  CycFdsIdentity identity;
  CycFdsOptions options;
  u64 saved_generation;
  i32 save_frame;
  i32 dirty_since;   // -1 when nothing is unsaved
  i32 quiet_frames;
  CycFdsLoadReport load_report;
  u32 saves_ok;
  u32 saves_failed;
};
extern CycFdsDiskSave g_fds_disksave;

// "SAVING OFF", "NO SAVE YET", "SAVE LOADED", "MESEN SAVE LOADED",
// "UNSAVED", "SAVED F%ld" or "SAVE FAILED F%ld".
extern char g_fds_save_status[96];

// Largest file the format can describe: 44 + 255 x (12 + 1 MiB).
constexpr u64 CYC_FDS_DISKSAVE_MAX = 44ull + 255ull * (12ull + 1048576ull);

void cyc_fds_image_identity(const CycFdsProbe* probe, CycFdsIdentity* out);
// The disk save of the live sides that differ from the loaded ones; with a
// null buffer or a short capacity only the size.
u64 cyc_fds_disksave_serialize(const CycFdsDiskSave* record, u8* buffer, u64 capacity);
// Start-up step of a disk program: IPS preconditions, the disk save (a bad
// one stops the start and is left as it is), the IPS import. False: the
// reason is on stderr.
bool cyc_fds_disksave_load(const char* save_path, const char* import_path, const char* export_path,
                           const u8* image, u64 image_size, const CycFdsOptions* options);
// Writes the changed sides: trigger 1 idle, 2 eject, 3 exit, 4 timeout.
// True when there was nothing to do or every file was written.
bool cyc_fds_disksave_write(int trigger);
// Once per frame: writes after 60 quiet frames or 3,600 frames of changes.
void cyc_fds_disksave_autosave(u32 frame);
// Records the start-up load's "fds.load" event (after power-on).
void cyc_fds_disksave_note_load();

// IPS (cyc_fds_ips.cpp). The preconditions of either direction; false with
// the reason on stderr.
bool cyc_fds_ips_usable(const CycFdsProbe* probe, u64 image_size);
// Applies an IPS file to the loaded sides; false (reason on stderr) when
// it is not one for this image.
bool cyc_fds_ips_import(const char* path);
// Writes the live sides as an IPS patch of the image file.
bool cyc_fds_ips_export(const char* path);
// Appends the IPS records of the stretches where `now` differs from `was`
// (both `size` bytes) to out: a fill record once a record is one run of
// more than 3 equal bytes, a literal record ended before a trailing run of
// more than 13, no record of 65,535 bytes or more.
void cyc_fds_ips_records(const u8* was, const u8* now, u64 size, std::vector<u8>* out);

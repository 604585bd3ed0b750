// Headless runner: the counted frame loop with its capture outputs, the two
// test-ROM harnesses and the closing summary.
#pragma once

#include <cstdio>

#include "core/cyc_types.h"
#include "host/cyc_options.h"

struct CycRunOptions;

// What the start-up hands to the runner.
struct CycStartInfo {
  const u8* image;           // the image file (the harnesses read its PRG data)
  size_t image_size;
  const char* battery_save;  // null: none
  const char* datach_save;   // null: none
};

// Runs the started machine headless; the result is the exit code.
int cyc_headless_run(const CycRunOptions* o, const CycStartInfo* start);

// Spam harness state.
struct CycSpamState {
  i32 state;                 // 0..4
  i32 counter;               // frames seen
  i32 page, row;
  u32 rng;                   // xorshift state
  u16 addr[2];               // result addresses of ROW and ROW + 1
  u8 last[2];                // last value read at each
  i32 results, passed, failed;
  u8 dpad;                   // D-pad presses allowed
};

// Accuracy report counters.
struct CycAccuracyCounts {
  u32 passed, failed, skipped, not_run, total;
};

// Result address of `row` on `page` of the test ROM's page table; 0 when the
// list ends first or the table leaves the PRG data.
u16 cyc_testrom_find_row(const u8* prg, size_t prg_size, int page, int row);

// Whether the PRG data holds a page table like the accuracy ROM's: page
// pointers inside the PRG data, titles and row names of printable text,
// result addresses in CPU RAM, at least one row.
bool cyc_testrom_has_table(const u8* prg, size_t prg_size);

// One frame of the spam harness; returns the pad-1 byte.
u8 cyc_testrom_spam_step(CycSpamState* s, FILE* out, const u8* ram);

// Judges every result row, prints the FAIL and not-run rows and the summary.
CycAccuracyCounts cyc_testrom_accuracy_report(const u8* prg, size_t prg_size, const u8* ram, FILE* out);

// WAV header for `samples` 16-bit mono samples at offset 0; seeks back to
// the end. False when the seek or the write failed.
bool cyc_capture_write_wav_header(FILE* f, u32 rate, u32 samples);

// One frame-log record.
void cyc_capture_write_frame_record(FILE* f, u32 frame);

// The presented picture as PNG; numbered adds "_%05ld" before the extension.
bool cyc_capture_write_present_png(const char* path, long frame, double ms, bool numbered);

// "%.*s_%05ld%s": path up to the last '.' of its last component, frame,
// extension (".png" when none). False when the name does not fit `size`
// (the command line refuses capture paths whose names would not fit
// CYC_CAPTURE_NAME_SIZE).
bool cyc_capture_numbered_path(const char* path, long frame, char* out, size_t size);

// Save states: the whole machine as one file and back, the registry of
// named plug-in sections, the host hook, the quick slot and the background
// picture section.
//
// A state is a 32-byte "CYCSTATE" header followed by tagged sections (tag of
// four ASCII bytes, u32 size, data). Loading checks the whole file against
// the running machine before it changes anything, so a refused file leaves
// the machine untouched. Main thread only, between frames.
#pragma once

#include <cstddef>

#include "core/cyc_types.h"

struct CycCart;

// Error texts go to a caller buffer of this size (may be null).
constexpr int CYC_STATE_ERR_SIZE = 256;
constexpr int CYC_STATE_MAX_SECTIONS = 32;
// Bytes a registered section's save may produce.
constexpr int CYC_STATE_MOD_CAP = 1048576;
// Length of the quick-slot path buffer (at most 1,199 characters).
constexpr int CYC_STATE_QUICK_PATH_SIZE = 1200;
// Size of the "cyc.background" section body.
constexpr int CYC_STATE_BG_SIZE = 122888;

// One registered plug-in section. Any callback may be null: without save no
// section is written, without check the checks pass, without load the row is
// left out of the load.
struct CycStateSection {
  char name[64];  // NUL-terminated, unique in the registry
  // Writes at most cap bytes and returns their count (0 still yields a
  // section); a value above cap (or negative) means the data does not fit.
  int (*save)(void* buf, int cap);
  // Takes the section (data null and size 0 when the file had none); non-zero = taken.
  int (*load)(const void* data, int size);
  // Non-zero when load would accept these bytes; same null/0 convention.
  int (*check)(const void* data, int size);
};

// The runtime's own section "HOST".
struct CycStateHostHook {
  // Returns the size it needs when buf is null or cap too small, else
  // writes that many bytes and returns the count.
  size_t (*save)(void* buf, size_t cap);
  // apply false: only test; apply true: take the bytes.
  bool (*load)(const void* data, size_t size, bool apply);
};

// The quick slot's message; shows while SDL_GetTicks64() is below deadline.
struct CycToast {
  char title[64];
  char body[128];
  u64 deadline;
};

extern CycStateSection g_cyc_state_sections[CYC_STATE_MAX_SECTIONS];
extern int g_cyc_state_section_count;
// Set directly by its one user (the start-up); both null until then.
extern CycStateHostHook g_cyc_state_host_hook;
extern CycToast g_cyc_toast;
// While set, saves, loads and refusals are not recorded in the event ring.
extern u8 g_cyc_events_off;

// Builds a state in memory. On success *out (malloc'ed) and *out_size belong
// to the caller, who frees *out; on failure *out is null and err says why.
bool cyc_state_write(u8** out, size_t* out_size, char* err);
// Checks a state held in memory and, only when every check passes, applies it.
bool cyc_state_read(const u8* data, size_t size, char* err);
// The same on files. Saving writes "<path>.tmp" and moves it over path; a
// failed save leaves any previous file in place.
bool cyc_state_save_file(const char* path, char* err);
bool cyc_state_load_file(const char* path, char* err);

// The quick-slot path: "<folder of config.ini>/saves/<image base name>.<ext>".
// Creates the folder when missing.
void cyc_state_quick_path(char out[CYC_STATE_QUICK_PATH_SIZE]);
// Quick slot save / load with their toast and log line.
bool cyc_state_quick_save();
bool cyc_state_quick_load();

// FNV-1a-32 of the record sizes of the format; the constant 0x7AEA8EA1.
u32 cyc_state_layout_hash();
// CRC-32 of the build's program name (0 in this program).
u32 cyc_state_program_crc();

// Replaces save and load of the row named `name`, else appends a row (name
// cut to 63 characters). False when the registry is full or name is null.
bool cyc_state_register_section(const char* name, int (*save)(void*, int),
                                int (*load)(const void*, int));
// Sets the check of the row named `name`; false when there is none.
bool cyc_state_set_section_check(const char* name, int (*check)(const void*, int));

// Board checks of a saved cartridge record against the running one, after the
// common checks passed: true when every board field the code uses as an
// index, size or offset is in range for this board.
bool cyc_state_board_check(const CycCart* saved);

// The "cyc.background" section (the game layer registers it).
int cyc_present_bg_state_save(void* buf, int cap);
int cyc_present_bg_state_check(const void* data, int size);
int cyc_present_bg_state_load(const void* data, int size);

// The game-controller mapping store of a console family, kept in input.ini:
// one shared mapping of each action to an SDL game-controller input and a
// profile per pad ever used, keyed by its GUID. One store per layout, claimed
// on first use for the life of the process.
#pragma once

#include <cstdint>

struct MxuPadBindLayout {
  const char* const* actions;   // as written in the file, lower case
  const char* const* defaults;  // default SDL input text of each action
  int32_t count;                // at most 24
  int32_t conflict_len;
  int32_t default_deadzone;  // 0..100, of a new profile
  int32_t key_width;         // <= 0: the larger of 11 and the longest action
  const char* header;        // top of a new file
  const char* const* marker_prefixes;  // null-terminated, or null
  int32_t conflict_first;
};

struct MxuPadProfile {
  char guid[40];  // lower case as read from the file
  char name[64];
  int32_t name_custom;
  int32_t deadzone;  // 0..100
  char bindings[24][48];
  int32_t in_use;
};

struct MxuPadBindStore {
  const MxuPadBindLayout* layout;  // null while free
  char mapping[24][48];
  MxuPadProfile profiles[16];
  int32_t loaded;
  char path[1024];
};

enum { MXU_PAD_MAX_STORES = 4 };
extern MxuPadBindStore g_mxu_pad_binds_stores[MXU_PAD_MAX_STORES];

extern const MxuPadBindLayout g_mxu_pad_layout_psx;
extern const MxuPadBindLayout g_mxu_pad_layout_n64;

// The store of `layout`, claiming and zeroing a free one; null (and a line on
// stderr) when every store is taken.
MxuPadBindStore* pad_binds(const MxuPadBindLayout* layout);
// The store, loaded from `path` (null: "input.ini") unless it already is;
// rewrites the file when it is missing, a repair changed something, or it
// lacks every marker prefix.
MxuPadBindStore* pad_binds_load(const MxuPadBindLayout* layout, const char* path);
// The in-use profile with exactly this guid, else a new one from the shared
// mapping; null when all 16 are in use.
MxuPadProfile* pad_binds_profile(MxuPadBindStore* store, const char* guid);
// Reads `path` into the store (defaults first; a missing file leaves them).
void pad_binds_read(MxuPadBindStore* store, const char* path);
// Writes the whole file: lines of sections the store does not own first,
// then [gamepads], [mapping] and every profile. False when not written.
bool pad_binds_write(MxuPadBindStore* store, const char* path);
// Stores the first input of `value` for the action named `key`; false when
// no action has that name.
bool pad_binds_parse_line(const MxuPadBindLayout* layout, char bindings[24][48], const char* key, const char* value);
// Sets a changed direction back to its default when another direction of
// the conflict range still holds that input by default. 1 when changed.
int pad_binds_fix_conflicts(const MxuPadBindLayout* layout, char bindings[24][48]);
// The shown binding: profile, shared mapping, default, else "(unbound)".
void pad_binds_label(const MxuPadBindLayout* layout, const char* path, const char* guid, int action, char out[32]);
// Stores one binding of the pad's profile (kind 1 button, 2 axis, other
// clear) and writes the file.
void pad_binds_set(const MxuPadBindLayout* layout, const char* path, const char* guid, int action, int kind, int index,
                   int sign);
// "input.ini" in the folder of `path` (or alone).
void pad_binds_path_beside(const char* path, char out[1024]);
// input.ini beside the psx bindings file.
const char* mxu_binds_input_ini_path();

// psx shortcuts.
int pad_binds_psx_profile_count(const char* path);
int pad_binds_psx_display_name(const char* path, int n, char guid[40], char name[64]);
void pad_binds_psx_custom_name(const char* path, const char* guid, char out[64]);
int pad_binds_psx_deadzone(const char* path, const char* guid);
int pad_binds_psx_name_custom(const char* path, const char* guid);
// Names the pad after the connected device unless the user named it; writes the file.
void pad_binds_set_name(const char* path, const char* guid, const char* device_name);

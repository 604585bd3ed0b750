// The player's ignore and block list: the in-memory table, its file
// "moderation.ini" beside the program, the right-click player menu every
// netplay name carries, the "Ignored & Blocked" dialog and the block list
// passed to the service. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>

struct MxuLauncherState;
struct MxuTheme;

struct MxuModerationEntry {
  char account_id[40];  // the server's opaque id, compared exactly
  char label[64];       // the name when added; never matched on
  int32_t kind;         // 1 ignored, 2 blocked
};

// Rows in file order (new rows appended; a removed row takes the last one).
extern MxuModerationEntry g_mxu_moderation[512];
extern int g_mxu_moderation_count;
// The file the load remembered, and whether a load ran (saving waits for it).
extern char g_mxu_moderation_path[1024];
extern bool g_mxu_moderation_loaded;
// The text last passed to set_block_list, and whether it still holds.
extern char g_mxu_block_list_sent[10496];
extern bool g_mxu_block_list_published;

// Reads "<folder>/moderation.ini" ("." for NULL or "") and remembers the path.
void mxu_net_moderation_load(const char* folder);
// Writes the remembered file through a temporary one that replaces it whole:
// 0, or -1 before a load or on a failed write (the old file stays, the list
// stays in memory). Rows whose id would not read back as itself stay out of
// the file, with one "[mxu]" line.
int mxu_net_moderation_save();
// Kind 1 or 2 adds or changes a row, 0 removes it; saves afterwards.
void mxu_net_moderation_set(const char* account_id, const char* label, int kind);
// The kind stored for an id (0 when absent or id NULL/empty).
int mxu_net_moderation_kind(const char* account_id);
// Trims leading blanks and tabs and trailing blanks, tabs, CR and LF in place.
void mxu_net_moderation_trim(char* text);
// Back to the start of a process: no rows, no load, nothing published (tests).
void mxu_net_moderation_reset();
// Passes the blocked ids to the service when they changed or after a reconnect.
void mxu_net_publish_block_list(MxuLauncherState* state);
// The right-click menu of the item drawn just before (online mode only).
void mxu_net_player_menu(MxuLauncherState* state, const MxuTheme* theme, const char* account_id,
                         const char* name, const char* message_id);
// The "Ignored & Blocked" modal, drawn every frame by the root window.
void mxu_net_dialog_moderation(MxuLauncherState* state, const MxuTheme* theme);

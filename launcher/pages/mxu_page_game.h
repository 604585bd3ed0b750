// The dashboard's "game" panel (the selected file, its verdict, the cover,
// the browse button, the BIOS, job and MSU-1 blocks, the disc pieces the
// setup wizard reuses) and its "save" panel (password and battery save; the
// memory cards of the psx family). UI thread.
#pragma once

#include "core/cyc_types.h"

struct MxuLauncherState;
struct MxuTheme;

extern bool g_mxu_password_editing;
extern char g_mxu_password_edit[128];

// Registry entries.
void mxu_page_game_draw(MxuLauncherState* state, const MxuTheme* theme);
void mxu_page_game_body(MxuLauncherState* state, const MxuTheme* theme);
int mxu_page_save_visible(const MxuLauncherState* state);
void mxu_page_save_draw(MxuLauncherState* state, const MxuTheme* theme);
void mxu_page_save_panel(MxuLauncherState* state, const MxuTheme* theme);

// The cover picture, or the drawn placeholder, `height` high and centred
// in `width`.
void mxu_page_game_cover_image(float height, float width);
// The disc combo of a set of two or more discs.
void mxu_page_game_disc_selection(MxuLauncherState* state, const MxuTheme* theme, float width);
// The disc verdict line, the disc combo and the checklist.
void mxu_page_game_disc_verdict_table(MxuLauncherState* state, const MxuTheme* theme, float width);

// The verdict line's text for a cartridge console (at most 63 bytes).
void mxu_page_game_verdict_text(const MxuLauncherState* state, char out[64]);
// Height kept free below the cover, and the cover's height in a dashboard
// window of window_height (0: no cover; at most 368).
float mxu_page_game_reserved_height(const MxuLauncherState* state, float width);
float mxu_page_game_cover_height(const MxuLauncherState* state, float window_height, float width);

// The battery save's size in bytes, -1 when there is none.
long long mxu_page_save_size(const MxuLauncherState* state);
// "Clear": backs the save up to "<save>.bak" and deletes it only when the
// copy succeeded; otherwise the save stays and job_error says so.
bool mxu_page_save_clear(MxuLauncherState* state);
// Completion of the battery-save import: the current save (if any) goes to
// "<save>.bak", then the chosen file is copied over the save; nothing is
// overwritten when the backup failed.
void mxu_cb_save_file_replaced(MxuLauncherState* state, const char* path);

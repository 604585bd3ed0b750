// The panel registry and the two page layouts (dashboard, settings), the
// left ellipsis several pages use for long paths, and the four layout values
// the panels read. UI thread, inside the launcher's ImGui frame.
#pragma once

#include <cstddef>

#include "core/cyc_types.h"

struct MxuLauncherState;
struct MxuTheme;

// One row of the registry.
struct MxuPanelDesc {
  const char* id;  // compared exactly
  i32 page;        // 0 dashboard, 1 settings, 2 controller configuration
  i32 column;      // 0 left, 1 right, 2 below / full width
  int (*visible)(const MxuLauncherState* state);  // null: always
  void (*draw)(MxuLauncherState* state, const MxuTheme* theme);
};

// Twelve panels, then a row whose id is null.
extern const MxuPanelDesc g_mxu_panels[13];

// Rewritten every frame by the layouts.
extern float g_mxu_dash_window_height;  // the game panel sizes its cover from it
extern u8 g_mxu_dash_game_fill;         // the game panel fills its given height
extern u8 g_mxu_dash_save_fill;         // the memory cards fill the rest of the height
extern u8 g_mxu_settings_two_columns;   // video and audio side by side

// The registry row of id when the page list names it and its predicate (if
// any) says yes; else null (also for a null list or id).
const MxuPanelDesc* mxu_page_find_panel(const char* const* list, const char* id, const MxuLauncherState* state);

// Page 0 for a launcher window window_width pixels wide.
void mxu_page_dashboard(MxuLauncherState* state, const MxuTheme* theme, int window_width);
// Page 1.
void mxu_page_settings_column(MxuLauncherState* state, const MxuTheme* theme);

// text cut from the left behind a leading "…" to fit max_width pixels in the
// current font; never starts inside a UTF-8 sequence. Returns out.
char* mxu_ui_ellipsize_left(const char* text, float max_width, char* out, size_t size);

// The part of a path after its last '/' or '\' (null: "").
const char* mxu_page_file_name(const char* path);
// The longest prefix of text of at most n bytes that ends on a whole UTF-8
// character (its length).
size_t mxu_page_utf8_prefix(const char* text, size_t n);
// text into out, cut to at most size - 1 bytes on a whole character.
void mxu_page_copy_cut(char* out, size_t size, const char* text);

// Before cell `index` of a grid `per_row` cells wide: after the first, on
// the same line `gap` away, or below an empty space of `gap` when the row
// is full.
void mxu_page_grid_place(int index, int per_row, float gap);

// ---- Registry entries of panels drawn elsewhere ----

void mxu_page_controller_draw(MxuLauncherState* state, const MxuTheme* theme);
void mxu_page_controller_config_draw(MxuLauncherState* state, const MxuTheme* theme);
void mxu_page_video_draw(MxuLauncherState* state, const MxuTheme* theme);
void mxu_page_audio_draw(MxuLauncherState* state, const MxuTheme* theme);
int mxu_page_input_visible(const MxuLauncherState* state);
void mxu_page_input_draw(MxuLauncherState* state, const MxuTheme* theme);
int mxu_page_system_visible(const MxuLauncherState* state);
void mxu_page_system_draw(MxuLauncherState* state, const MxuTheme* theme);
int mxu_page_solar_visible(const MxuLauncherState* state);
void mxu_page_solar_draw(MxuLauncherState* state, const MxuTheme* theme);
void mxu_page_hotkeys_draw(MxuLauncherState* state, const MxuTheme* theme);
int mxu_page_identity_visible(const MxuLauncherState* state);
void mxu_page_identity_draw(MxuLauncherState* state, const MxuTheme* theme);
// The video and audio panels' extra-rows tests: with extra rows their
// settings columns take their content height instead of 240.
bool mxu_page_video_has_options(const MxuLauncherState* state);
bool mxu_page_audio_has_options(const MxuLauncherState* state);

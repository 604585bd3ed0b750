// The video panel of the settings page, its single rows that other panels
// and the arcade rows reuse, and the two rows of the shader module (graphics
// preset, shader preset). UI thread, inside the launcher's ImGui frame; the
// rows write the state's live settings block at once.
#pragma once

#include "core/cyc_types.h"
#include "launcher/mxu_ui.h"

struct MxuLauncherState;
struct MxuTheme;

// Choices of the labelled combos.
extern const MxuOption g_mxu_opt_window_scale[6];       // 1x .. 6x
extern const MxuOption g_mxu_opt_fullscreen[3];         // Off, Borderless, Exclusive
extern const MxuOption g_mxu_opt_run_ahead[5];          // Off, 1 .. 4 frames
extern const MxuOption g_mxu_opt_arcade_fullscreen[3];  // Ventana, Sin bordes, Exclusiva
extern const MxuOption g_mxu_opt_arcade_scale[8];       // 1x .. 8x
extern const MxuOption g_mxu_opt_arcade_fps[4];         // 30, 60, 120, 180 FPS

// True when the descriptor offers any render option: the panel then draws
// its full variant instead of the basic one. (The panel's draw entry and its
// extra-rows test are registry entries, declared in mxu_page.h.)
bool mxu_page_video_has_render_options(const MxuLauncherState* state);

// Single rows.
void mxu_page_video_window_scale(MxuLauncherState* state, const MxuTheme* theme);
void mxu_page_video_fullscreen(MxuLauncherState* state, const MxuTheme* theme);
void mxu_page_video_run_ahead(MxuLauncherState* state, const MxuTheme* theme);
// Shown only with aspect names or an aspect mask.
void mxu_page_video_aspect_ratio(MxuLauncherState* state, const MxuTheme* theme);
// The game's own display rows: title case with checkboxes, or upper case
// with yes/no buttons when the descriptor has an arcade hook.
void mxu_page_video_arcade_display(MxuLauncherState* state, const MxuTheme* theme);

// The arcade rows' yes/no toggle; true when clicked (the caller flips the
// setting). width > 0: a "SÍ"/"NO" button of that width in the id scope of
// id; else a checkbox with the id.
bool mxu_page_video_yes_no(const char* label, const MxuTheme* theme, const char* id, bool current, float width);

// The graphics preset row (only with an offered preset and the apply
// callback) and the shader preset row (only with the shader option).
void mxu_page_video_quality_preset(MxuLauncherState* state, const MxuTheme* theme);
void mxu_page_video_shader_combo(MxuLauncherState* state, const MxuTheme* theme);

// Folder picker completion of the HD pack row: stores the folder (511
// bytes kept); null is ignored.
void mxu_cb_video_path_picked(MxuLauncherState* state, const char* path);

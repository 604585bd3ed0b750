// The assist tools page and the two shortcut tables (its own and the
// controller configuration page's).
#pragma once

struct MxuLauncherState;
struct MxuTheme;

// The assist tools page (page 5 of the root window).
void assist_tools_page(MxuLauncherState* state, const MxuTheme* theme);
// The shortcut table of the assist tools page.
void mxu_page_assist_binds_table(MxuLauncherState* state, const MxuTheme* theme);
// The shortcut table of the controller configuration page.
void mxu_page_controller_assist_binds_table(MxuLauncherState* state, const MxuTheme* theme);
// Starts the capture of shortcut row's key (column 0) or pad code (1); the
// next event, through mxu_binds_capture_event, completes it.
void mxu_page_assist_start_capture(MxuLauncherState* state, int row, int column);
// The psx chord hint under both tables.
void mxu_page_assist_chord_hint(MxuLauncherState* state, const MxuTheme* theme);

// The settings page's system panel: the BIOS choice, generic (the game
// names its BIOS) or per console (gba, psx and the rest), with the psx
// FMV optimisation request. UI thread, once per frame.
#pragma once

struct MxuLauncherState;
struct MxuTheme;

// The rows inside the panel.
void mxu_page_system_body(MxuLauncherState* state, const MxuTheme* theme);
// The BIOS row of a game that names its BIOS (state->bios_name).
void mxu_page_system_bios_row(MxuLauncherState* state, const MxuTheme* theme);

// The four setup confirmations the root window draws while their request
// flags are set: "Switch BIOS?", "BIOS not ready to Play", "Optimize FMV
// Playback?" and "Restore default settings?". UI thread only.
#pragma once

struct MxuLauncherState;
struct MxuTheme;
struct MxuLauncherSettings;

void mxu_setup_confirm_switch_bios(MxuLauncherState* state, const MxuTheme* theme);
void mxu_setup_confirm_bios_not_ready(MxuLauncherState* state, const MxuTheme* theme);
void mxu_setup_confirm_fmv_optimize(MxuLauncherState* state, const MxuTheme* theme);
void mxu_setup_confirm_restore_defaults(MxuLauncherState* state, const MxuTheme* theme);

// The root window's two places: the three setup dialogs after the wizard,
// the restore dialog last.
void mxu_confirm_setup_dialogs(MxuLauncherState* state, const MxuTheme* theme);
void mxu_confirm_restore_dialog(MxuLauncherState* state, const MxuTheme* theme);
// The footer's "Restore Defaults": raises the request.
void mxu_confirm_request_restore(MxuLauncherState* state);

// "Restore Defaults": the game's defaults over the live block with rewind
// depth, rewind interval and run-ahead repaired (nothing copied without
// defaults); the request cleared either way.
void mxu_confirm_restore_defaults(MxuLauncherState* state);
// The primary button of the two BIOS dialogs: label, enabled, and the
// tooltip lines while disabled (line2 may be "").
bool mxu_confirm_bios_primary(const MxuLauncherState* state, const char** label, const char** line1,
                              const char** line2);

// Names of launcher modules that come later (fonts and flags, widgets and
// labels, the root window, the host configuration bridge, bindings, seats,
// the moderation list, the mods commit, the native file dialog), called by
// the entry and the run loop. Their bodies in mxu_ui_standins.cpp are
// stand-ins until those modules exist.
#pragma once

#include <cstddef>

#include "core/cyc_types.h"

union SDL_Event;
struct MxuLauncherState;
struct MxuLauncherDesc;
struct MxuLauncherSettings;
struct MxuTheme;
struct ArcadeMenuState;

// Fonts and the flag sheet.
extern u8 g_mxu_fonts_dirty;
void mxu_ui_setup_fonts(const MxuTheme* theme, float scale, const char* main_font, const char* japanese,
                        const char* symbols, const char* emoji, bool arcade);
bool mxu_flag_atlas_load(const char* path);

// Labels and the launcher background.
const char* mxu_ui_tr(const char* label);
void mxu_ui_background(MxuLauncherState* state, const MxuTheme* theme);

// The root window.
void mxu_shell_root_window(MxuLauncherState* state, const MxuTheme* theme, float w, float h, ArcadeMenuState* arcade);

// The host configuration bridge of the snes family.
void mxu_host_cfg_load(const MxuLauncherDesc* desc);
void mxu_host_cfg_save(const MxuLauncherSettings* now, const MxuLauncherSettings* at_start, const MxuLauncherDesc* desc);

// Moderation list.
void mxu_net_moderation_load(const char* folder);

// Mods commit worker.
struct MxuModCommitJob {
  u8 running;
  u8 done;
  u8 ok;
  u8 from_play;
  u8 start_requested;
  char error[1024];
};
extern MxuModCommitJob* g_mxu_commit_job;
bool mxu_mods_commit_job_start(MxuModCommitJob* job, MxuLauncherState* state);
void mxu_mods_commit_job_join(MxuModCommitJob* job);
bool mxu_mods_commit_sync(MxuLauncherState* state);

// The native open-file dialog.
bool mxu_picker_native_available();
bool mxu_picker_native_open(const char* title, const char* default_path, char* out, size_t size);

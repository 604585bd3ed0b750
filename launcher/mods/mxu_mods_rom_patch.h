// The ROM PATCH section of the mods page: one IPS, IPS32 or BPS file picked,
// switched on or off and cleared. Drawn only when the host enables patching.
// UI thread only.
#pragma once

#include <cstddef>

struct MxuLauncherState;
struct MxuTheme;

// The section's child window; nothing when opt_rom_patch is clear.
void mxu_mods_page_rom_patch(MxuLauncherState* state, const MxuTheme* theme);
// Completion of the patch picker: a chosen path becomes the patch and
// switches it on; null (cancelled) changes nothing. A path the settings
// cannot hold whole is refused with a message, the old choice kept.
void mxu_cb_patch_file_picked(MxuLauncherState* state, const char* path);

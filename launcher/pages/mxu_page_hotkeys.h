// The settings page's hotkeys panel: one button per hotkey of the console
// that starts a key capture (the binding capture completes it). UI thread,
// once per frame.
#pragma once

#include <cstdint>

struct MxuLauncherState;
struct MxuTheme;

// The eighteen hotkeys; bit n of a hotkey mask is entry n.
extern const char* const g_mxu_hotkey_names[18];

// The rows inside the panel.
void mxu_page_hotkeys_body(MxuLauncherState* state, const MxuTheme* theme);
// The hotkeys shown: the console's mask (0x7FF without a console), the
// solar keys with the solar sensor, "Open launcher" when the game asks.
uint32_t mxu_page_hotkeys_mask(const MxuLauncherState* state);
// Columns of the table in a panel avail pixels wide: 1..3, one per 280.
int mxu_page_hotkeys_columns(float avail);

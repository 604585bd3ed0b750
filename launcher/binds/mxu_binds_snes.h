// The bindings that live in config.ini: the hotkey chords of [KeyMap], the
// snes-family pad map of [GamepadMap] and the per-controller profiles of
// [Controller.<guid>]. Every write goes through mxu_ini_set_value.
#pragma once

#include <cstddef>
#include <cstdint>

struct MxuLauncherState;

extern const char* const MxuHotkeyNames[18];  // Fullscreen .. TurboToggle
extern const int32_t MxuSnesRowSlot[12];      // page row -> file slot

// Hotkey labels: the defaults, then config.ini's [KeyMap].
void mxu_binds_snes_read_keymap(MxuLauncherState* state);
// Writes hotkey 0..17 as the chord of `keycode` with the Ctrl, Alt and
// Shift bits of `mods` (the event's), and sets its label.
void mxu_binds_snes_set_hotkey(MxuLauncherState* state, int index, int32_t keycode, uint32_t mods);
// Player 0/1's pad map in file order (defaults for what the file lacks).
void mxu_binds_snes_read_gamepad_map(int player, char out[12][48]);
// The same in page-row order.
void mxu_binds_snes_read_gamepad_map_ui(int player, char out[12][48]);
// Writes player 0/1's map (file order).
void mxu_binds_snes_write_gamepad_map(int player, const char map[12][48]);
// Shown text of one stored button name.
void mxu_binds_snes_button_label(const char* name, char out[32]);
// Stores a captured input into a page row; 1 when stored, 0 when refused.
int mxu_binds_snes_set_gamepad_button(MxuLauncherState* state, int player, int row, int kind, int index, int sign);
// Writes the default map of player 0/1.
void mxu_binds_snes_reset_gamepad_map(int player);
// 1 when [Controller.<guid>] holds `key` with a non-empty value (copied to out).
int mxu_binds_snes_read_controller_key(const char* guid, const char* key, char* out, size_t capacity);
// Seat 1..2 of the snes console: store / apply the seat pad's profile.
void mxu_binds_snes_save_controller_profile(MxuLauncherState* state, int seat);
void mxu_binds_snes_apply_controller_profile(MxuLauncherState* state, int seat);

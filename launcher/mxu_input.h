// Input operations of the controller pages: the pad type that follows the
// input source, bindable controls, the psx every-button capture, the
// host-bindings conflict checks and resets, the device label.
#pragma once

#include <cstdint>

#include "launcher/mxu_state.h"

void mxu_input_toggle_player_device(MxuLauncherState* state, int32_t player);
// Bindable controls of a player, 0..24.
int32_t mxu_input_bindable_count(const MxuLauncherState* state, int32_t player);
// Starts the psx every-button capture with control 0.
// Starts a key capture of one control into binding slot 0 (the script's
// "capbtn:" and the every-button capture both begin here).
void mxu_input_begin_capture(MxuLauncherState* state, int32_t control);

void mxu_input_capture_start(MxuLauncherState* state);
// Moves the every-button capture to its next control.
void mxu_input_capture_step(MxuLauncherState* state);
// True when the key (pad false) or pad code (pad true) clashes with no
// shortcut or binding; else sets the conflict text.
bool mxu_input_conflict_pad(MxuLauncherState* state, int32_t code, bool pad);
// Resets one player's host bindings to the defaults unless that conflicts.
void mxu_input_reset_keys(MxuLauncherState* state, int32_t player);
// Resets the host shortcuts to the model start's defaults unless that conflicts.
void mxu_input_reset_hotkeys(MxuLauncherState* state);
const char* mxu_input_device_label(const MxuLauncherState* state, int32_t player);
// Buttons of a pad code: 1..32 one button, above 1000 a chord of bits.
uint32_t mxu_input_pad_buttons(int32_t code);

// One entry point per job over the console families' binding files: the
// dispatcher loads the active console's files, the label builder fills the
// controller pages' texts, the setters store one captured input. Seats are
// 1-based everywhere here and stored at seat - 1. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>

union SDL_Event;
struct MxuLauncherState;

// Keeps both paths (null or empty: each family's own name), loads the active
// family, then labels seats 1..8, the nes camera keys and the hotkeys.
void mxu_binds_load_for_console(MxuLauncherState* state, const char* config_path, const char* binds_path);
// Rebuilds one seat's labels for the active family (loading its file first
// when it is not loaded).
void mxu_binds_label(MxuLauncherState* state, int seat);

// The n64 store's input.ini, beside the n64 bindings file.
const char* mxu_binds_n64_ini_path();

// Kind 1 a controller button, 2 an axis with its sign; "(unbound)" otherwise.
void mxu_binds_pad_input_label(int kind, int index, int sign, char out[32]);
// The shown text of a key code: scancode, 513..517 a mouse button, 0 none.
void mxu_binds_key_label(int32_t code, char out[32]);
// The n64 shown text of one input.cfg entry.
void mxu_binds_n64_entry_label(int32_t kind, int32_t value, char out[32]);

// Key of a two-slot console (psx, gb, gbc): slot 0/1, a scancode, 513..517
// (psx only) or 0 to clear.
void mxu_binds_set_key_psx_gbc(MxuLauncherState* state, int seat, int row, int slot, int32_t code);
// Key of slot 0 on any console.
void mxu_binds_set_key(MxuLauncherState* state, int seat, int row, int32_t code);
// n64 input.cfg entry {kind, value} of slot 0/1.
void mxu_binds_n64_set_binding(MxuLauncherState* state, int seat, int row, int slot, int32_t kind, int32_t value);
// Controller input: kind 1 button, 2 axis (sign -1/+1), 0 clear.
void mxu_binds_set_pad_button(MxuLauncherState* state, int seat, int row, int kind, int index, int sign);
// The seat's defaults of the active family, written.
void mxu_binds_reset_seat(MxuLauncherState* state, int seat);

// SDL's name of a controller button with the launcher's renames.
const char* mxu_binds_pad_button_friendly_name(int button);
// Text of a host pad code, cut to `size`; nothing without a buffer.
void mxu_binds_pad_binding_label(int32_t code, char* out, size_t size);
// Whether player 1 plays on a controller (always outside psx).
bool mxu_binds_player1_on_gamepad(const MxuLauncherState* state);

// ---- seats (mxu_binds_seats.cpp) ----------------------------------------------

// Gives connected pads to gamepad seats; each acts only in its own case.
void mxu_binds_autoassign_pads(MxuLauncherState* state);       // host-bindings mode
void mxu_binds_psx_autoassign_pads(MxuLauncherState* state);   // psx
void mxu_binds_snes_autoassign_pads(MxuLauncherState* state);  // snes
// psx, on play or relaunch: every gamepad seat gets a pad and its profile.
void mxu_binds_psx_assign_free_pads(MxuLauncherState* state);
// psx: a display name for every gamepad seat that has none.
void mxu_binds_psx_seat_pad_names(MxuLauncherState* state);
// Stores the seat's pad name and dead zone in its profile.
void mxu_binds_psx_save_pad_profile(MxuLauncherState* state, int seat);
void mxu_binds_n64_save_pad_profile(MxuLauncherState* state, int seat);
// Forgets the seat's pad: its profile, and every seat remembering it.
void mxu_binds_psx_delete_pad_profile(MxuLauncherState* state, int seat);
void mxu_binds_n64_delete_pad_profile(MxuLauncherState* state, int seat);
// "Controller", "Controller <guid>" or "Controller …<last 8>".
void mxu_binds_fallback_pad_name(const char* guid, char out[64]);

// ---- capture (mxu_binds_capture.cpp) ------------------------------------------

// Hands one event to an armed capture; true when it was consumed.
bool mxu_binds_capture_event(MxuLauncherState* state, const SDL_Event* e);
// The host-bindings capture (settings block); true when consumed.
bool mxu_binds_arcade_capture_key(MxuLauncherState* state, const SDL_Event* e);

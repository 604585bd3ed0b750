// The launcher's root window: the frame, the header with its page buttons,
// the page body, the footer with PLAY and the dialogs. The decisions it
// takes are exposed for tests.
#pragma once

#include <cstddef>

#include "launcher/mxu_state.h"

struct MxuTheme;
struct ArcadeMenuState;

// One frame of the whole launcher (the arcade screen in arcade-menu mode).
void mxu_shell_root_window(MxuLauncherState* state, const MxuTheme* theme, float w, float h, ArcadeMenuState* arcade);
// The footer bar (called with 92).
void mxu_shell_footer(MxuLauncherState* state, const MxuTheme* theme, float height);

// Page change made by the shell: leaving the lobbies page clears mode_applied.
void mxu_shell_set_page(MxuLauncherState* state, MxuPage page);
// Sets or clears the room flag, calling room_notify when it changes.
void mxu_shell_set_room(MxuLauncherState* state, bool on);

// The dashboard's header buttons: English labels and pages, in order.
struct MxuHeaderButton {
  const char* label;
  MxuPage page;
};
int mxu_shell_header_buttons(const MxuLauncherState* state, MxuHeaderButton out[4]);
// Width of every header button: max(110, translated "Settings" + 32).
float mxu_shell_header_button_width();

// The BIOS gate and the PLAY card's enable rule.
bool mxu_shell_bios_gate(const MxuLauncherState* state);
bool mxu_shell_play_enabled(const MxuLauncherState* state);
// The disabled card's first reason: one line, or two (line2 non-empty).
void mxu_shell_play_reason(const MxuLauncherState* state, char* line1, size_t n1, char* line2, size_t n2);

// The footer's left button: 0 none, 1 QUIT GAME, 2 NETPLAY; and whether the
// PLAY card is drawn.
int mxu_shell_footer_left(const MxuLauncherState* state);
bool mxu_shell_footer_has_play(const MxuLauncherState* state);
// Pages with the generic footer (not 3 or 7).
bool mxu_shell_footer_generic(const MxuLauncherState* state);

// The credits page's text: the state's, or the note that there is none.
const char* mxu_shell_credits_text(const MxuLauncherState* state);

// Dialogs are drawn only while no commit is armed.
bool mxu_shell_dialogs_allowed();

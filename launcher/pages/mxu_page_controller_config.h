// The controller configuration page: one bordered section each for the
// input source and pad profile, the controller pak, the mouse, motion, the
// 3D camera, the bindings, the Zapper and the host shortcuts, all for the
// player MxuLauncherState.bind_player. Its registry entry,
// mxu_page_controller_config_draw, is declared with the others in
// mxu_page.h. UI thread, inside the launcher's ImGui frame.
#pragma once

#include <cstddef>

struct MxuLauncherState;
struct MxuTheme;

// Draws every section of the page for the shown player; writes changes to
// the state and the settings block at once, and binding files only where a
// button says so.
void mxu_page_controller_config_body(MxuLauncherState* state, const MxuTheme* theme);

// The tooltip of a psx key button (slot 0 primary, 1 second key) of a
// player: the slot and its text, and for a key bound more than once the
// other controls holding it ("Also bound to:", at most 160 bytes of names).
void mxu_page_controller_config_key_tip(const MxuLauncherState* state, int player, int control, int slot, char* out,
                                        size_t size);

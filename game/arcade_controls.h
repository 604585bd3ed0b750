// The arcade menu's controls screens (player, input source, dead zone, the
// game bindings with map-all, the system shortcuts) and the short names of
// keys and pad codes they show.
#pragma once

#include <string>

#include "core/cyc_types.h"

struct MxuLauncherState;
struct ArcadeMenuState;
struct ArcadeRowContext;

// Screen 2; choosing a binding row moves the menu to screen 5 or 6.
void arcade_menu_controls(MxuLauncherState* state, ArcadeMenuState* menu, ArcadeRowContext* rc);
// Screen 5: the eight game bindings, "RESTABLECER" and map-all.
void arcade_menu_bind_table(MxuLauncherState* state, ArcadeMenuState* menu, ArcadeRowContext* rc);
// Screen 6: the system shortcuts.
void arcade_menu_bind_rows(MxuLauncherState* state, ArcadeMenuState* menu, ArcadeRowContext* rc);

// Short name of an SDL scancode ("-" for 0, "(unbound)" when none).
std::string arcade_key_name(int scancode);
// Short name of a host pad code (buttons through the binding label, axes
// "LX+" .. "R2").
std::string arcade_bind_name(int code);
// ASCII letters in capitals; longer than limit bytes: cut to limit - 1
// bytes, never inside a UTF-8 character, and "…" appended.
std::string arcade_caps_fit(const std::string& text, size_t limit);
// F2 or pad X pressed this frame (the map-all key).
bool arcade_menu_map_all_pressed();

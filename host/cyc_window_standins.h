// The in-game menu's entry points the window loop calls; their bodies are in
// host/menu/cyc_ui.cpp and the menu model.
#pragma once

#include "core/cyc_types.h"
#include "host/cyc_tcp.h"

union SDL_Event;
struct CycUiConfig;

// In-game menu: the overlay's entry points (host/menu/cyc_ui.cpp); toggle,
// command and the open flag are the menu model's, host/menu/.
bool cyc_ui_init(const CycUiConfig* config);
void cyc_ui_shutdown();
void cyc_ui_frame(bool start_pending, bool english);
void cyc_ui_toggle_menu();
bool cyc_menu_command(int command, bool repeat);
// The menu is open; its ImGui context wants the keyboard or the mouse.
bool cyc_ui_menu_open();
bool cyc_ui_wants_input();
// Gives an event to the menu's ImGui context.
void cyc_ui_process_event(const SDL_Event* e);

// The overlay's context and both backends are up (the menu can be driven).
extern u8 g_cyc_ui_ready;


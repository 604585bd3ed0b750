// Names of modules that come later (in-game menu, control server, disk-button
// controller, save-state toast), called by the window loop. Their bodies in
// cyc_window_standins.cpp are stand-ins until those modules exist.
#pragma once

#include "core/cyc_types.h"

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

// Control server.
extern i32 g_cyc_key_holds[512];
extern i32 g_cyc_button_holds[2][8];
extern i32 g_cyc_shortcut_holds[7];
extern u8 g_cyc_zapper_remote;
extern int g_cyc_zapper_remote_aim[2];
void cyc_tcp_start();
void cyc_tcp_poll();
void cyc_tcp_tick_holds();
void cyc_tcp_close();


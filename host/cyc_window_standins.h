// Names of modules that come later (in-game menu, control server, disk-button
// controller, save-state toast), called by the window loop. Their bodies in
// cyc_window_standins.cpp are stand-ins until those modules exist.
#pragma once

#include "core/cyc_types.h"
#include "host/cyc_tcp.h"

union SDL_Event;
struct CycUiConfig;

// In-game menu (the overlay's stand-ins; toggle, command and the open flag
// are the menu model's, host/menu/).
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


// Disk-button controller and disk saves, through the window's own wrappers
// until the controller exists.
// Per-frame step of a pending swap.
void cyc_window_disk_frame(u64 now_ms, i32 frame);
// The disk shortcut: press the button; the action's name and the sides for the log.
bool cyc_window_disk_press(u64 now_ms, i32 frame, const char** action, int* side, int* target);
// Status title and body for the overlays, false when nothing shows.
bool cyc_window_disk_status(u64 now_ms, const char* label, char title[64], char body[256]);
// Disk-save autosave after a frame.
void cyc_window_disk_autosave(i32 frame);
// The disk system loads with FastLoad assistance on (the iteration is unpaced).
bool cyc_window_disk_fast_loading();

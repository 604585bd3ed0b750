// Globals of the game layer that the console model and the runtime host read.
//
// The game layer proper sets them; the core and host only read them (and the
// host resets a few at the hand-overs). Kept in one header so every side uses
// one name.
#pragma once

#include <cstdint>

struct SDL_Window;

extern "C" {

// Started with no arguments or "--arcade-menu".
extern uint8_t g_arcade_menu_mode;
// ROM path chosen in the arcade menu (UTF-8).
extern char g_arcade_rom_path[1024];
// Start mode 0..3 chosen in the arcade menu, -1 when none.
extern int32_t g_arcade_start_mode;
// A start mode was chosen and gameplay has not been seen yet.
extern uint8_t g_arcade_start_pending;
// The window the launcher opened in arcade-menu mode (null otherwise).
extern SDL_Window* g_arcade_window;
// The menu preview's audio device id (0 none).
extern uint32_t g_arcade_preview_audio;
// The menu preview runs.
extern uint8_t g_arcade_preview_running;
// Motion smoothing on, with its two history flags.
extern uint8_t g_arcade_smooth_on;
extern uint8_t g_arcade_smooth_history[2];
// The replacement music plays (the bus filters the game's reads of $00FC).
extern uint8_t g_arcade_music_playing;
// The data folder "Datos" was prepared and made the current folder.
extern uint8_t g_arcade_datos_active;

}  // extern "C"

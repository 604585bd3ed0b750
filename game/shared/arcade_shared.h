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
// The menu preview's audio device id (0 none); left open and paused for the
// window loop once a start mode is chosen.
extern uint32_t g_arcade_preview_device;
// The menu preview runs.
extern uint8_t g_arcade_preview_started;
// Motion smoothing on (the target frame rate is 120 or 180). Changing it
// clears the two flags after it.
extern uint8_t g_arcade_smooth_enabled;
// The current snapshot re-draws the frame exactly.
extern uint8_t g_arcade_snap_faithful;
// The game's sprite page copy is from the previous frame.
extern uint8_t g_arcade_oam_shadow_valid;
// The motion smoothing's counters since the game started. The host's
// statistics line shows the growth of faithful and subframes; it never
// writes them.
struct ArcadeSmoothCounters {
  uint32_t frames_seen;
  uint32_t faithful;    // snapshots that re-drew the frame exactly
  uint32_t subframes;   // sub-frames drawn with k != 0
  uint32_t failed;      // renders refused
  uint32_t unfaithful;  // snapshots whose re-drawing differed
};
extern ArcadeSmoothCounters g_arcade_smooth_counters;
// The replacement music plays (the bus filters the game's reads of $00FC).
extern uint8_t g_arcade_music_playing;
// The data folder "Datos" was prepared and made the current folder.
extern uint8_t g_arcade_datos_active;

}  // extern "C"

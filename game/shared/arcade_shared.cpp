/*
 * Defines the globals shared by the game layer, core and host, with C linkage to match the header;
 * the start mode begins at -1, the others at zero.
 */
#include "game/shared/arcade_shared.h"

extern "C" {

uint8_t g_arcade_menu_mode = 0;
char g_arcade_rom_path[1024] = {0};
int32_t g_arcade_start_mode = -1;
uint8_t g_arcade_start_pending = 0;
SDL_Window* g_arcade_window = nullptr;
uint32_t g_arcade_preview_device = 0;
uint8_t g_arcade_preview_started = 0;
uint8_t g_arcade_smooth_enabled = 0;
uint8_t g_arcade_snap_faithful = 0;
uint8_t g_arcade_oam_shadow_valid = 0;
ArcadeSmoothCounters g_arcade_smooth_counters = {};
uint8_t g_arcade_music_playing = 0;
uint8_t g_arcade_datos_active = 0;

}  // extern "C"

#include "game/shared/arcade_shared.h"

extern "C" {

uint8_t g_arcade_menu_mode = 0;
char g_arcade_rom_path[1024] = {0};
int32_t g_arcade_start_mode = -1;
uint8_t g_arcade_start_pending = 0;
SDL_Window* g_arcade_window = nullptr;
uint32_t g_arcade_preview_audio = 0;
uint8_t g_arcade_preview_running = 0;
uint8_t g_arcade_smooth_on = 0;
uint8_t g_arcade_smooth_history[2] = {0, 0};
uint8_t g_arcade_music_playing = 0;
uint8_t g_arcade_datos_active = 0;

}  // extern "C"

// Window and frame loop.
#include "host/cyc_window.h"

#include <SDL.h>

u8 g_cyc_window_running;
i32 g_cyc_shown_frame;
u8 g_cyc_back_to_launcher;
SDL_Window* g_cyc_sdl_window;
SDL_Renderer* g_cyc_sdl_renderer;
int g_cyc_subframe_index;
int g_cyc_subframe_count = 1;
u8 g_cyc_zapper_hold;

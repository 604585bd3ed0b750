// The launcher's window: SDL2 with an OpenGL 3.3 core context (or a window
// the host already owns), its size on the usable display area, the DPI
// scale, picture textures, the connected game controllers.
#pragma once

#include <cstdint>

#include "core/cyc_types.h"

struct SDL_Window;
typedef void* SDL_GLContext;

struct MxuPlatform {
  i32 shared_window;  // the window came from the host's slot and outlives the launcher
  SDL_Window* window;
  SDL_GLContext gl_context;
  i32 logical_w, logical_h;    // UI size in logical pixels
  i32 windowed_w, windowed_h;  // logical size kept before going fullscreen
  i32 drawable_w, drawable_h;  // GL drawable in pixels
  float scale;                 // UI scale (1 = 96 dpi)
  float window_ratio;          // window pixels per logical pixel
  u8 quit_requested;
};

// A GL texture; id 0 means none.
struct MxuTexture {
  u32 id;
  i32 width, height;
};

enum { MXU_PAD_MAX = 8 };

struct MxuPadDevice {
  i32 instance_id;
  char name[64];
  char guid[40];
  i32 has_gyro_sample;
  float gyro_sample;
};

extern MxuPadDevice g_mxu_pad_devices[MXU_PAD_MAX];
extern i32 g_mxu_pad_device_count;

// Set by an open that initialised SDL itself; the close quits SDL only then.
// The game's launcher bridge clears it before each launcher run.
extern u8 g_mxu_platform_started_sdl;

// Opens SDL (what is missing of video, controllers and sensors), the window
// (or the one in *slot) and its GL context, sized to the usable area. False
// with a line on stderr; nothing is left behind then.
bool mxu_platform_open(MxuPlatform* p, const char* title, int width, int height, SDL_Window** slot);

// Deletes the context, destroys a window of our own, resets the GL
// attributes and quits SDL when this open started it for its own window.
void mxu_platform_close(MxuPlatform* p);

// Shrinks a requested window size to the usable display area (or
// ZOV_FORCE_USABLE_BOUNDS) minus a 64-pixel margin, with 820 x 600 floors.
void mxu_platform_usable_bounds(int* w, int* h);

// Sizes and centres the window for a logical size on its display.
void mxu_platform_fit_window(MxuPlatform* p, int w, int h);

// Reads the window and drawable sizes and derives scale, logical size and
// window ratio (ZOV_FORCE_SCALE overrides the scale).
void mxu_platform_update_scale(MxuPlatform* p);

// Decodes a PNG/TGA/JPEG file into a texture; with tolerance >= 0 pixels
// near the first pixel's colour become transparent. Empty texture on failure.
MxuTexture mxu_platform_load_texture(const char* path, int tolerance);

// Applies the colour key of the first pixel to RGBA pixels in place.
void mxu_platform_color_key(u8* rgba, int w, int h, int tolerance);

// Uploads RGBA pixels, creating or resizing the texture as needed.
bool mxu_platform_upload_texture(MxuTexture* t, const u8* rgba, int w, int h, bool linear);

// Deletes the texture (if any) and zeroes it.
void mxu_platform_free_texture(MxuTexture* t);

// Closes every open controller.
void mxu_platform_pads_close();
// No button pressed and no axis beyond the dead band (true for unknown ids).
bool mxu_platform_pad_is_idle(i32 instance_id);
// Bit b for each pressed button 0..20; 0 for unknown ids.
u32 mxu_platform_pad_buttons(i32 instance_id);
// Rebuilds g_mxu_pad_devices, opening new controllers and closing gone ones.
// Returns the number listed.
i32 mxu_platform_pad_event(bool sensors);

// An environment variable read as one whole number; false when unset or
// anything else.
bool mxu_env_int(const char* name, long* out);
bool mxu_env_float(const char* name, double* out);
// "%dx%d" with two positive whole numbers and nothing else.
bool mxu_parse_size(const char* text, int* w, int* h);

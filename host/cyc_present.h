// Presentation: the presented width of each video mode, the picture the
// window shows, window and texture geometry, the decorative frame, and the
// mapping from window coordinates back to console pixels.
#pragma once

#include "core/cyc_types.h"

struct SDL_Texture;

enum {
  CYC_VIDEO_STOCK = 0,
  CYC_VIDEO_16_9 = 1,
  CYC_VIDEO_21_9 = 2,
  CYC_VIDEO_32_9 = 3,
  CYC_VIDEO_FIT = 4,
};

enum { CYC_PRESENT_MAX_WIDTH = 864, CYC_PRESENT_HEIGHT = 240, CYC_STATUS_STRIP = 15 };

#include "host/cyc_present_frame.h"

// Optional compositor for widths above 256 (nothing installs one here).
typedef int (*CycPresentCompositor)(u32* dst, int width, int height, int x_offset, const u32* console,
                                    void* user);

extern int g_cyc_video_mode;
extern int g_cyc_present_width;
extern int g_cyc_drawable_size[2];
extern int g_cyc_present_scale;
extern int g_cyc_present_pic_w;
extern int g_cyc_present_pic_h;
extern u8 g_cyc_status_strip;
extern int g_cyc_present_offset;
extern u32 g_cyc_present_buffer[CYC_PRESENT_MAX_WIDTH * CYC_PRESENT_HEIGHT];
extern u64 g_cyc_present_composed;
extern u64 g_cyc_present_pillarboxed;
extern u64 g_cyc_present_native;
extern CycPresentCompositor g_cyc_present_compositor;
extern void* g_cyc_present_compositor_user;
extern SDL_Texture* g_cyc_present_texture;
// The window loop runs; a width change is set at the next present.
extern u8 g_cyc_present_running;
extern int g_cyc_present_pending_width;
// The game's picture is absent (the presented picture is used).
extern u8 g_cyc_present_game_absent;

// The game layer's presentation values, copied from the settings.
extern u8 g_cyc_game_outlines;
extern u8 g_cyc_game_shadows;
extern u8 g_cyc_game_shadow_intensity;
extern u32 g_cyc_game_background;

// The window's renderer is SDL's software renderer.
bool cyc_present_software_renderer();

// A streaming texture for a picture (w x h). Every picture shown is opaque:
// for the software renderer a format without alpha draws it unblended, and
// it is the window surface's own, so it is scaled without converting and
// blending each pixel.
SDL_Texture* cyc_present_create_texture(int w, int h);

// Presented width (256..864, even) of a video mode; mode 4 follows the drawable.
int cyc_present_width_for_mode(int mode, int drawable_w, int drawable_h);

// Stores the presented width; a change is recorded as a video event.
void cyc_present_set_width(int width);

// The ARGB picture to show when the game offers none: 256 x 240 console
// picture, or the pillarboxed picture at the presented width. Height 240.
const u32* cyc_present_picture(int* out_w, int* out_h);

// The picture fitted into the area, centred; integer factors with the flag.
CycRect cyc_present_fit_rect(CycRect* out, CycRect area, int pic_w, int pic_h, bool integer);

// Viewport, logical size, window size and texture filter from the settings.
void cyc_present_update_viewport();
void cyc_present_apply_settings();

// Makes the streaming texture for a picture of w x h at the current scale.
bool cyc_present_ensure_texture(int w, int h);

// Destroys the textures (end of the window).
void cyc_present_destroy_textures();

// The picture of this frame: the game's (with its scale) or the presented one.
// Sets g_cyc_present_scale.
const u32* cyc_present_frame_picture(int* out_w, int* out_h);
// The same, except that the console's own 256 x 240 picture is left as it
// is: nullptr then, and the caller reads g_cyc_picture through
// g_cyc_palette_rgba itself (the window converts it straight into its
// texture).
const u32* cyc_present_frame_picture_or_console(int* out_w, int* out_h);

// Window pixel to console pixel (-1, -1 outside the console picture); the
// optional logical outputs give the point inside the logical picture or -1.
void cyc_present_window_to_nes(int wx, int wy, int* nes_x, int* nes_y, int* logical_x, int* logical_y);

// x of the console picture inside a logical picture of that width: 0 up to
// 256, the presented offset when the presented picture was built at that
// width, else centred.
int cyc_present_console_offset(int logical_w);

// Pure part of the mapping: logical point to console pixel for a logical
// picture width with the console picture at x offset.
void cyc_present_logical_to_nes(int lx, int ly, int logical_w, int offset, int* nes_x, int* nes_y);

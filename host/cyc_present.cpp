// Presentation pipeline.
//
// Sections: presented width and picture; geometry (fitting, frame border,
// decorated frame); window side (viewport, settings, textures, game picture,
// window to console).
#include "host/cyc_present.h"

#include <SDL.h>

#include <cassert>
#include <cstring>

#include "core/cyc_event.h"
#include "core/cyc_machine.h"
#include "game/shared/arcade_shared.h"
#include "host/cyc_config.h"
#include "host/cyc_game.h"
#include "host/cyc_state.h"
#include "host/cyc_window.h"

// Decides which picture a frame shows and where it lands in the window. The game's own picture
// comes first; failing that, the console picture is used, either as it is or inside a wider buffer
// filled by a compositor or left black at the sides. Texture, logical size and viewport are then
// matched to the picture size and its scale, and mouse positions are taken back through the same
// geometry to console pixels. The parts work on shared globals, so the picture has to be fetched,
// which sets g_cyc_present_scale, before the texture is ensured.
int g_cyc_video_mode = CYC_VIDEO_STOCK;
int g_cyc_present_width = 256;
int g_cyc_drawable_size[2];
int g_cyc_present_scale = 1;
int g_cyc_present_pic_w = 256;
int g_cyc_present_pic_h = 240;
u8 g_cyc_status_strip;
int g_cyc_present_offset;
u32 g_cyc_present_buffer[CYC_PRESENT_MAX_WIDTH * CYC_PRESENT_HEIGHT];
u64 g_cyc_present_composed;
u64 g_cyc_present_pillarboxed;
u64 g_cyc_present_native;
CycPresentCompositor g_cyc_present_compositor;
void* g_cyc_present_compositor_user;
SDL_Texture* g_cyc_present_texture;
u8 g_cyc_present_running;
int g_cyc_present_pending_width;
u8 g_cyc_present_game_absent;

u8 g_cyc_game_outlines;
u8 g_cyc_game_shadows;
u8 g_cyc_game_shadow_intensity;
u32 g_cyc_game_background;

// Cache key of the presented buffer and of the native counter.
static u64 s_buffer_serial = ~0ull;
static int s_buffer_width = -1;
static u64 s_native_serial = ~0ull;
static int s_native_width = -1;
// The presented picture was just built at this width (offset rule).
static int s_built_width = -1;
// One texture for scale 1 and one for scaled pictures, so switching between the two kinds need not
// recreate either.
static SDL_Texture* s_tex_scale1;
static SDL_Texture* s_tex_scaled;
static int s_tex_w1, s_tex_h1, s_tex_ws, s_tex_hs;
static int s_tex_scale;
static int s_applied_scale = -1, s_applied_lw = -1, s_applied_lh = -1;

// ---- presented width and picture -----------------------------------------

int cyc_present_width_for_mode(int mode, int drawable_w, int drawable_h) {
  double r;
  switch (mode) {
    case CYC_VIDEO_16_9: r = 16.0 / 9.0; break;
    case CYC_VIDEO_21_9: r = 7.0 / 3.0; break;
    case CYC_VIDEO_32_9: r = 32.0 / 9.0; break;
    case CYC_VIDEO_FIT:
      if (drawable_w <= 0 || drawable_h <= 0) {
        r = 256.0 / 240.0;
      } else {
        r = (double)drawable_w / (double)drawable_h;
        // Never narrower than the console picture, never wider than 32:9.
        if (r < 256.0 / 240.0) r = 256.0 / 240.0;
        if (r > 32.0 / 9.0) r = 32.0 / 9.0;
      }
      break;
    default: return 256;
  }
  // Rounds to an even width, so the side bars come out equal: 16:9 gives 426.67 and becomes 426,
  // 32:9 gives 853.33 and becomes 854.
  int w = 2 * (int)(r * 240.0 * 0.5 + 0.5);
  if (w < 255) w = 256;
  if (w > 862) w = 864;
  return w;
}

void cyc_present_set_width(int width) {
  if (width == g_cyc_present_width) return;
  g_cyc_present_width = width;
  if (g_cyc_events_off) return;
  u64 before = g_cyc_events_total;
  cyc_ring_record(CYC_EV_VIDEO, (u16)width, (u32)g_cyc_video_mode);
  // Only a grown total proves that an event was added; otherwise the lines below would alter an
  // older one.
  if (g_cyc_events && g_cyc_events_total != before) {
    // The newest entry sits at total - 1; the mask works as a modulo only while the capacity is a
    // power of two.
    CycEvent* e = &g_cyc_events[(g_cyc_events_total - 1) & (CYC_EVENT_CAPACITY - 1)];
    int dw = g_cyc_drawable_size[0];
    e->repeats = (g_cyc_video_mode == CYC_VIDEO_FIT && dw > 0) ? (u32)dw : 0;
  }
}

// The console's own picture, unconverted (nullptr), at a presented width
// up to 256; otherwise the presented picture.
static const u32* picture_or_console(int* out_w, int* out_h) {
  *out_h = CYC_PRESENT_HEIGHT;
  int width = g_cyc_present_width;
  if (width <= 256) {
    *out_w = 256;
    // Counts a frame once per width, however often the picture is asked for.
    if (s_native_serial != g_cyc_frame_serial || s_native_width != width) {
      s_native_serial = g_cyc_frame_serial;
      s_native_width = width;
      g_cyc_present_native++;
    }
    s_built_width = -1;
    return nullptr;
  }
  if (width > CYC_PRESENT_MAX_WIDTH) width = CYC_PRESENT_MAX_WIDTH;
  *out_w = width;
  if (s_buffer_serial == g_cyc_frame_serial && s_buffer_width == width) {
    s_built_width = width;
    return g_cyc_present_buffer;
  }
  // Opaque black, which stays visible at the sides when no compositor fills them.
  for (int i = 0; i < width * CYC_PRESENT_HEIGHT; i++) g_cyc_present_buffer[i] = 0xFF000000u;
  const u32* console = cyc_ppu_frame_rgba();
  // At width 426 the console picture starts at column 85.
  int x0 = (width - 256) / 2;
  g_cyc_present_offset = x0;
  s_built_width = width;
  // True means the compositor filled the buffer. The cache key is not updated then, so the next
  // call composes again. On false only the middle 256 columns are overwritten, so it must leave
  // the sides untouched.
  if (g_cyc_present_compositor &&
      g_cyc_present_compositor(g_cyc_present_buffer, width, CYC_PRESENT_HEIGHT, x0, console,
                               g_cyc_present_compositor_user)) {
    g_cyc_present_composed++;
    return g_cyc_present_buffer;
  }
  for (int y = 0; y < CYC_PRESENT_HEIGHT; y++)
    memcpy(&g_cyc_present_buffer[y * width + x0], &console[y * 256], 256 * sizeof(u32));
  g_cyc_present_pillarboxed++;
  s_buffer_serial = g_cyc_frame_serial;
  s_buffer_width = width;
  return g_cyc_present_buffer;
}

const u32* cyc_present_picture(int* out_w, int* out_h) {
  const u32* p = picture_or_console(out_w, out_h);
  return p ? p : cyc_ppu_frame_rgba();
}

// ---- geometry -------------------------------------------------------------

CycRect cyc_present_fit_rect(CycRect* out, CycRect area, int a, int b, bool integer) {
  // An empty area or a zero ratio gives a rectangle of size 0 at the area's corner.
  CycRect r = {area.x, area.y, 0, 0};
  if (area.w > 0 && area.h > 0 && a > 0 && b > 0) {
    i64 W = area.w, H = area.h;
    // Compares the shapes without division. For 256:240 in 1920x1080 the height limits: 1152x1080
    // at x 384. With integer set the factor is 4, giving 1024x960 at 448,60.
    bool wide = (i64)a * H >= W * b;
    i64 g = wide ? W / a : H / b;
    i64 w, h;
    // When not even factor 1 fits, g is 0 and the fractional fit is used instead.
    if (integer && g > 0) {
      w = a * g;
      h = b * g;
    } else if (wide) {
      w = W;
      h = W * b / a;
    } else {
      w = (i64)a * H / b;
      h = H;
    }
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    r = {(i32)(area.x + (W - w) / 2), (i32)(area.y + (H - h) / 2), (i32)w, (i32)h};
  }
  if (out) *out = r;
  return r;
}

void cyc_present_logical_to_nes(int lx, int ly, int logical_w, int offset, int* nes_x, int* nes_y) {
  // Up to 256 wide there is no side bar, so the offset passed in is ignored.
  int off = logical_w <= 256 ? 0 : offset;
  int x = lx - off, y = ly;
  if (x >= 0 && x <= 255 && y >= 0 && y <= 239) {
    *nes_x = x;
    *nes_y = y;
  } else {
    *nes_x = -1;
    *nes_y = -1;
  }
}

// ---- window side ----------------------------------------------------------

static void logical_size(int* lw, int* lh) {
  // A 1024x960 picture at scale 4 counts as 256x240 logical pixels; the status strip adds height
  // below it.
  int s = g_cyc_present_scale > 0 ? g_cyc_present_scale : 1;
  *lw = g_cyc_present_pic_w / s;
  *lh = g_cyc_present_pic_h / s + (g_cyc_status_strip ? CYC_STATUS_STRIP : 0);
}

void cyc_present_update_viewport() {
  SDL_Renderer* r = g_cyc_sdl_renderer;
  if (!r) return;
  const CycSettings& st = g_cyc_settings;
  int lw, lh;
  logical_size(&lw, &lh);
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(r, &ow, &oh);
  // Whole-number scaling needs an output at least as large as the logical picture, and does not
  // apply to aspect 4, which fills its area.
  bool integer = st.IntegerScale && ow >= lw && oh >= lh && st.DisplayAspect != 4;
  SDL_RenderSetIntegerScale(r, integer ? SDL_TRUE : SDL_FALSE);
  int aw, ah;
  cyc_present_aspect_box(st.DisplayAspect, ow, oh, &aw, &ah);
  CycRect rect = {0, 0, 0, 0};
  bool frame = st.FrameMode >= 2 && st.FrameMode <= 4;
  if (g_arcade_menu_mode && st.DisplayAspect != 0 && ow > 0 && oh > 0) {
    CycRect area = {0, 0, ow, oh};
    if (st.FrameMode >= 1 && st.FrameMode <= 4) {
      CycFrameGeometry g;
      cyc_present_frame_border(&g, ow, oh, aw, ah, st.FrameMode);
      area = g.inner;
    }
    if (st.DisplayAspect == 4) {
      rect = area;
    } else {
      // Above 4 the picture's own logical shape is fitted, otherwise the box worked out for the
      // chosen aspect.
      int bw = st.DisplayAspect > 4 ? lw : aw, bh = st.DisplayAspect > 4 ? lh : ah;
      cyc_present_fit_rect(&rect, area, bw, bh, false);
      // Only the height becomes a whole multiple; the width follows the aspect. With lh 240 a
      // height of 1080 becomes 960, and a 4:3 box then gives width 1280.
      if (st.IntegerScale && rect.h >= lh && lh > 0) {
        int h = rect.h / lh * lh;
        int w = (int)((i64)h * bw / bh);
        rect = {area.x + (area.w - w) / 2, area.y + (area.h - h) / 2, w, h};
      }
    }
  } else if (frame || (g_arcade_menu_mode && st.FrameMode == 1)) {
    CycFrameGeometry g;
    cyc_present_frame_border(&g, ow, oh, aw, ah, st.FrameMode);
    cyc_present_fit_rect(&rect, g.inner, lw, lh, st.IntegerScale != 0);
  } else {
    // No placement of our own here; the one SDL derives from the logical size stays in force.
    return;
  }
  if (rect.w <= 0 || rect.h <= 0 || lw <= 0 || lh <= 0) return;
  // SDL multiplies a viewport by the current scale, so the scale must be 1 while the rectangle is
  // set in output pixels.
  SDL_RenderSetScale(r, 1.0f, 1.0f);
  SDL_Rect vp = {rect.x, rect.y, rect.w, rect.h};
  SDL_RenderSetViewport(r, &vp);
  // Maps logical units onto the rectangle: 1024 pixels for 256 units is a scale of 4.
  SDL_RenderSetScale(r, (float)rect.w / (float)lw, (float)rect.h / (float)lh);
}

static void set_texture_filter(SDL_Texture* t) {
  if (t) SDL_SetTextureScaleMode(t, g_cyc_settings.LinearFilter ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

void cyc_present_apply_settings() {
  const CycSettings& st = g_cyc_settings;
  // The game values are set before the window check, so they take effect without a window too.
  g_cyc_game_outlines = (u8)(st.GameOutlines != 0);
  g_cyc_game_shadows = (u8)(st.GameShadows != 0);
  g_cyc_game_shadow_intensity = (u8)(st.ShadowIntensity < 0 ? 0 : st.ShadowIntensity > 100 ? 100 : st.ShadowIntensity);
  g_cyc_game_background = st.GameBackgroundColor & 0xFFFFFF;
  SDL_Window* w = g_cyc_sdl_window;
  if (!w) return;
  Uint32 flags = SDL_GetWindowFlags(w);
  Uint32 want = st.Fullscreen == 1 ? SDL_WINDOW_FULLSCREEN_DESKTOP : st.Fullscreen == 2 ? SDL_WINDOW_FULLSCREEN : 0;
  // The desktop flag includes the plain fullscreen bit, so masking with it tells all three states
  // apart.
  if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != want) SDL_SetWindowFullscreen(w, want);
  int lw, lh;
  logical_size(&lw, &lh);
  // Resizes only when the scale or logical size changed; otherwise every settings call would undo
  // a size the user dragged.
  if (want == 0 && (st.WindowScale != s_applied_scale || lw != s_applied_lw || lh != s_applied_lh)) {
    SDL_SetWindowSize(w, st.WindowScale * lw, st.WindowScale * lh);
    s_applied_scale = st.WindowScale;
    s_applied_lw = lw;
    s_applied_lh = lh;
  }
  if (g_cyc_sdl_renderer) {
    // Setting the logical size makes SDL compute its own viewport and scale, so ours has to be
    // applied afterwards.
    SDL_RenderSetLogicalSize(g_cyc_sdl_renderer, lw, lh);
    cyc_present_update_viewport();
  }
  set_texture_filter(g_cyc_present_texture);
}

static SDL_Renderer* s_soft_checked;
static bool s_soft_renderer;

bool cyc_present_software_renderer() {
  SDL_Renderer* r = g_cyc_sdl_renderer;
  // The renderer is asked once per pointer; cyc_present_destroy_textures clears the key, as a
  // later renderer could get the same address.
  if (r != s_soft_checked) {
    SDL_RendererInfo info;
    s_soft_renderer = r && SDL_GetRendererInfo(r, &info) == 0 && info.name && strcmp(info.name, "software") == 0;
    s_soft_checked = r;
  }
  return s_soft_renderer;
}

SDL_Texture* cyc_present_create_texture(int w, int h) {
  // Both formats hold 32-bit pixels with the colours in the same places, so the same pixel data
  // fits either; the first has no alpha.
  const Uint32 format = cyc_present_software_renderer() ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888;
  return SDL_CreateTexture(g_cyc_sdl_renderer, format, SDL_TEXTUREACCESS_STREAMING, w, h);
}

bool cyc_present_ensure_texture(int w, int h) {
  int scale = g_cyc_present_scale > 0 ? g_cyc_present_scale : 1;
  // The scale is compared too, because the same pixel size at another scale belongs in the other
  // slot.
  if (g_cyc_present_texture && w == g_cyc_present_pic_w && h == g_cyc_present_pic_h && scale == s_tex_scale)
    return true;
  if (!g_cyc_sdl_renderer || w <= 0 || h <= 0) return false;
  SDL_Texture** slot = scale == 1 ? &s_tex_scale1 : &s_tex_scaled;
  int* sw = scale == 1 ? &s_tex_w1 : &s_tex_ws;
  int* sh = scale == 1 ? &s_tex_h1 : &s_tex_hs;
  if (!*slot || *sw != w || *sh != h) {
    // The new texture is made before the old one goes, so a failure leaves the old one usable.
    SDL_Texture* t = cyc_present_create_texture(w, h);
    if (!t) return false;
    if (*slot) {
      // The shared pointer may be this very texture and must not outlive it.
      if (g_cyc_present_texture == *slot) g_cyc_present_texture = nullptr;
      SDL_DestroyTexture(*slot);
    }
    set_texture_filter(t);
    *slot = t;
    *sw = w;
    *sh = h;
  }
  int old_lw, old_lh;
  logical_size(&old_lw, &old_lh);
  g_cyc_present_texture = *slot;
  g_cyc_present_pic_w = w;
  g_cyc_present_pic_h = h;
  s_tex_scale = scale;
  int lw, lh;
  logical_size(&lw, &lh);
  if (lw != old_lw || lh != old_lh) {
    SDL_RenderSetLogicalSize(g_cyc_sdl_renderer, lw, lh);
    cyc_present_update_viewport();
  }
  return true;
}

// Must run before the renderer is destroyed, since SDL frees a renderer's textures with it and the
// pointers here would dangle.
void cyc_present_destroy_textures() {
  if (s_tex_scale1) SDL_DestroyTexture(s_tex_scale1);
  if (s_tex_scaled) SDL_DestroyTexture(s_tex_scaled);
  s_tex_scale1 = s_tex_scaled = nullptr;
  g_cyc_present_texture = nullptr;
  s_tex_w1 = s_tex_h1 = s_tex_ws = s_tex_hs = 0;
  s_tex_scale = 0;
  // Makes the next cyc_present_apply_settings size its window afresh.
  s_applied_scale = s_applied_lw = s_applied_lh = -1;
  s_soft_checked = nullptr;
}

const u32* cyc_present_frame_picture_or_console(int* out_w, int* out_h) {
  // Back to 1 first, so a scale from an earlier game picture does not carry over to the console
  // picture.
  g_cyc_present_scale = 1;
  const CycGameDesc* g = cyc_game_desc();
  // The game learns the sub-frame before its picture is requested, so it can draw for that moment.
  if (g && g->set_subframe) g->set_subframe(g->user_data, g_cyc_subframe_index, g_cyc_subframe_count);
  if (g && g->picture) {
    i32 w = 0, h = 0;
    const u32* p = g->picture(g->user_data, &w, &h);
    if (p && w >= 1 && w <= 8192 && h >= 1 && h <= 8192) {
      int s = g->picture_scale ? g->picture_scale(g->user_data) : 1;
      // A scale counts only if it divides both sides: 1024x960 accepts 4, while 3 leaves a
      // remainder and the scale stays 1.
      if (s >= 1 && s <= 8 && w % s == 0 && h % s == 0) g_cyc_present_scale = s;
      *out_w = w;
      *out_h = h;
      g_cyc_present_game_absent = 0;
      s_built_width = -1;
      return p;
    }
  }
  g_cyc_present_game_absent = 1;
  return picture_or_console(out_w, out_h);
}

const u32* cyc_present_frame_picture(int* out_w, int* out_h) {
  const u32* p = cyc_present_frame_picture_or_console(out_w, out_h);
  return p ? p : cyc_ppu_frame_rgba();
}

int cyc_present_console_offset(int logical_w) {
  if (logical_w <= 256) return 0;
  // The recorded offset holds only for the width last built; any other width is taken as centred,
  // so 560 gives 152.
  return s_built_width == logical_w ? g_cyc_present_offset : (logical_w - 256) / 2;
}

void cyc_present_window_to_nes(int wx, int wy, int* nes_x, int* nes_y, int* logical_x, int* logical_y) {
  float fx = (float)wx, fy = (float)wy;
  // Without a renderer the window position is used as the logical one.
  if (g_cyc_sdl_renderer) SDL_RenderWindowToLogical(g_cyc_sdl_renderer, wx, wy, &fx, &fy);
  int lx = (int)fx, ly = (int)fy;
  // The cast cuts towards zero, so -0.5 would otherwise count as column 0 and lie inside the
  // picture.
  if (fx < 0) lx = -1;
  if (fy < 0) ly = -1;
  int w = 0, h = 0;
  // Called for the size, but with all its effects: it sets g_cyc_present_scale and may have the
  // game or the compositor build a picture.
  cyc_present_frame_picture_or_console(&w, &h);
  int s = g_cyc_present_scale;
  int lw = w / s, lh = h / s;
  // The height leaves out the status strip, so a mouse over the strip counts as outside.
  bool inside = lx >= 0 && ly >= 0 && lx < lw && ly < lh;
  if (logical_x) *logical_x = inside ? lx : -1;
  if (logical_y) *logical_y = inside ? ly : -1;
  int offset = lw > 256 ? cyc_present_console_offset(lw) : (lw - 256) / 2;
  cyc_present_logical_to_nes(lx, ly, lw, offset, nes_x, nes_y);
}

// Overlays, filters and screenshots.
//
// Sections: 3x5 font; disk status texts and box; per-frame pass (picture,
// frame, filters, crosshair, frame rate, menu, screenshots); read-back.
#include "host/cyc_overlay.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "core/cyc_bus.h"
#include "core/cyc_machine.h"
#include "core/cyc_ppu.h"
#include "game/shared/arcade_shared.h"
#include "host/cyc_config.h"
#include "host/cyc_png.h"
#include "host/cyc_present.h"
#include "host/cyc_tcp.h"
#include "host/cyc_window.h"
#include "host/menu/cyc_ui.h"
#include "core/fds/cyc_disk_control.h"

// Draws the finished picture of a frame and what lies over it. The per-frame pass clears the
// renderer, draws the border, uploads the picture to a texture and copies it, then adds filter
// bands, crosshair, rate text and menu; screenshots are read back last so that they show all of
// it. Remembered texture, picture pointer and frame serial let an unchanged picture skip its
// upload, and clearing the frame state forces a new one. The disk texts and their box work on a
// plain pixel buffer with the same 3x5 font and need no renderer.
u8 g_cyc_screenshot_request;
// Next number to try for a file name. It also advances past names that already exist.
u32 g_cyc_screenshot_counter;
// Id of the remote request waiting for a screenshot, -1 when none waits. The draw pass writes
// g_cyc_screenshot_path, answers, and sets it back to -1.
int g_cyc_screenshot_reply_id = -1;
char g_cyc_screenshot_path[1024];
char g_cyc_status_title[64];
char g_cyc_status_body[256];
double g_cyc_fps_nes;
double g_cyc_fps_present;
double g_cyc_fps_interp;
u8 g_cyc_title_screen;
u8 g_cyc_menu_showing;
// Position in logical picture pixels, before the render scale. A negative x hides the crosshair.
int g_cyc_mouse_logical[2] = {-1, -1};

// ---- font -----------------------------------------------------------------

static const char s_font_chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-.:/()=+!?,'";
// Five rows per glyph, top to bottom; bit 4 is the left column, 2 the middle, 1 the right. The
// order must match s_font_chars, because a character's position there is the index here.
static const u8 s_font[48][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},  // 0-9
    {2, 5, 7, 5, 5}, {6, 5, 6, 5, 6}, {3, 4, 4, 4, 3}, {6, 5, 5, 5, 6}, {7, 4, 6, 4, 7}, {7, 4, 6, 4, 4},
    {3, 4, 5, 5, 3}, {5, 5, 7, 5, 5}, {7, 2, 2, 2, 7}, {1, 1, 1, 5, 2}, {5, 5, 6, 5, 5}, {4, 4, 4, 4, 7},
    {5, 7, 7, 5, 5}, {6, 5, 5, 5, 5}, {2, 5, 5, 5, 2}, {6, 5, 6, 4, 4}, {2, 5, 5, 6, 3}, {6, 5, 6, 5, 5},
    {3, 4, 2, 1, 6}, {7, 2, 2, 2, 2}, {5, 5, 5, 5, 7}, {5, 5, 5, 5, 2}, {5, 5, 7, 7, 5}, {5, 5, 2, 5, 5},
    {5, 5, 2, 2, 2}, {7, 1, 2, 4, 7},  // A-Z
    {0, 0, 7, 0, 0}, {0, 0, 0, 0, 2}, {0, 2, 0, 2, 0}, {1, 1, 2, 4, 4}, {1, 2, 2, 2, 1}, {4, 2, 2, 2, 4},
    {0, 7, 0, 7, 0}, {0, 2, 7, 2, 0}, {2, 2, 2, 0, 2}, {7, 1, 3, 0, 2}, {0, 0, 0, 2, 4}, {2, 2, 0, 0, 0},
};
static_assert(sizeof s_font_chars - 1 == 48, "48 glyphs");

// Lower case is folded to upper case. Characters without a glyph, the space among them, give null,
// which the drawing loops treat as a blank cell.
const u8* cyc_font_glyph(char c) {
  if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
  // strchr also finds the terminating zero, which would give index 48, one past the last glyph.
  if (c == 0) return nullptr;
  const char* p = strchr(s_font_chars, c);
  return p ? s_font[p - s_font_chars] : nullptr;
}

// Clips pixel by pixel, so text may start or end outside the buffer. Returns the x after the last
// cell: "AB" at x = 10 draws at 10 and 14 and returns 18. A newline is not a line break here, just
// a blank cell.
int cyc_font_draw_text(u32* pixels, int width, int height, int x, int y, u32 color, const char* text) {
  const u32 c = 0xFF000000u | (color & 0xFFFFFF);
  for (; text && *text; text++, x += 4) {
    const u8* g = cyc_font_glyph(*text);
    // The loop header still adds 4 to x, so the gap is kept.
    if (!g) continue;
    for (int r = 0; r < 5; r++)
      for (int col = 0; col < 3; col++) {
        if (!(g[r] & (4 >> col))) continue;
        int px = x + col, py = y + r;
        if (px >= 0 && py >= 0 && px < width && py < height) pixels[py * width + px] = c;
      }
  }
  return x;
}

// ---- disk texts and box ---------------------------------------------------

static void side_name(int s, char* out, size_t size) {
  // Sides count from 0, two to a disk: side 3 gives 3 / 2 + 1 = 2 and 'A' + 1, "DISK 2 SIDE B".
  if (s < 0)
    snprintf(out, size, "NO DISK");
  else
    snprintf(out, size, "DISK %d SIDE %c", s / 2 + 1, 'A' + s % 2);
}

// Title and body are chosen by two chains that test the same conditions in the same order; keep
// them in step, or the two texts describe different states.
void cyc_disk_status_text_fields(const CycDiskStatusFields* s, const char* label, char title[64], char body[256]) {
  char cur[32], target[32], next[32];
  side_name(s->current_side, cur, sizeof cur);
  side_name(s->target_side, target, sizeof target);
  side_name(s->next_side, next, sizeof next);
  // Tested before swap_pending: while a write holds up the swap, the title still names the current
  // side and the body names the target.
  if (s->waiting_for_write)
    snprintf(title, 64, "%s", cur);
  else if (s->swap_pending)
    snprintf(title, 64, "SWAPPING TO %s", target);
  else if (s->current_side < 0)
    snprintf(title, 64, "DRIVE EMPTY");
  else
    snprintf(title, 64, "%s", cur);
  int n;
  if (s->waiting_for_write)
    n = snprintf(body, 256, "WAITING FOR THE DISK WRITE\nTHEN SWAPPING TO %s", target);
  else if (s->swap_pending)
    n = snprintf(body, 256, "DRIVE EMPTY");
  else if (s->current_side < 0)
    n = snprintf(body, 256, "NO DISK IN THE DRIVE");
  else
    n = snprintf(body, 256, "MOTOR %s", s->motor_on ? "ON" : "OFF");
  // snprintf returns the length it wanted, not what it stored. Clamping to 255 keeps body + n
  // inside the buffer and leaves at least one byte for the appends below, which then add nothing
  // but the terminator.
  if (n < 0 || n > 255) n = 255;
  if (s->save_status && *s->save_status) {
    int m = snprintf(body + n, 256 - (size_t)n, "\nSAVE: %s", s->save_status);
    n = (m < 0 || n + m > 255) ? 255 : n + m;
  }
  // The last line tells what the next use of the label does. A single side that is in the drive
  // with no swap pending can just be reinserted: with no label, "DISK AGAIN: REINSERT DISK 1 SIDE
  // A". Otherwise it names the next side.
  const char* L = (label && *label) ? label : "DISK";
  if (s->side_count > 1 || s->current_side < 0 || s->swap_pending)
    snprintf(body + n, 256 - (size_t)n, "\n%s AGAIN: %s", L, next);
  else
    snprintf(body + n, 256 - (size_t)n, "\n%s AGAIN: REINSERT %s", L, cur);
}

void cyc_disk_status_text(const CycDiskStatus* st, const char* label, char title[64], char body[256]) {
  // Filled by position, so this order has to follow the members of CycDiskStatusFields.
  const CycDiskStatusFields f = {st->swap_pending != 0, st->waiting_for_write != 0, st->current_side,
                                 st->target_side,       st->next_side,              st->side_count,
                                 st->motor_on != 0,     st->save_status};
  cyc_disk_status_text_fields(&f, label, title, body);
}

// Shades a centred box near the top of the picture and writes up to eight lines in it, the title
// counting as one. Further lines are dropped.
void cyc_disk_draw_overlay(u32* pixels, int width, int height, const char* title, const char* body) {
  char lines[8][96];
  int count = 0;
  auto add = [&](const char* s, size_t len) {
    if (count >= 8) return;
    // Leaves the last of the 96 bytes for the terminator.
    if (len > 95) len = 95;
    memcpy(lines[count], s, len);
    lines[count][len] = 0;
    count++;
  };
  bool has_title = title && *title;
  if (has_title) add(title, strlen(title));
  // Splits the body at newlines. An empty body still adds one blank line, and so does a trailing
  // newline; a null body adds none.
  for (const char* p = body ? body : ""; body && count < 8;) {
    const char* nl = strchr(p, '\n');
    size_t len = nl ? (size_t)(nl - p) : strlen(p);
    add(p, len);
    if (!nl) break;
    p = nl + 1;
  }
  // Below these sizes the width or height computed next would be zero or less.
  if (count == 0 || width < 5 || height < 7) return;
  int longest = 0;
  for (int i = 0; i < count; i++) {
    int l = (int)strlen(lines[i]);
    if (l > longest) longest = l;
  }
  // Four pixels per character plus margins: ten characters give 47. Longer lines narrow to the
  // picture less 2 pixels on both sides.
  int bw = longest * 4 + 7;
  if (bw > width - 4) bw = width - 4;
  // Lines are 8 pixels apart and the first starts 4 below the box top. Two lines give 21, rows 6
  // to 26, with text on rows 10 to 14 and 18 to 22.
  int bh = 8 * count + 5;
  if (height < 8 * count + 11) bh = height - 6;
  int bx = (width - bw) / 2, by = 6;
  if (bh <= 0) return;
  for (int y = by; y < by + bh && y < height; y++)
    for (int x = bx; x < bx + bw; x++) {
      u32 p = pixels[y * width + x];
      // Mixes 27 parts of the picture with 228 parts of a dark tone. The weights add up to 255, so
      // a channel can't overflow: white red is (27 * 255 + 228 * 24) / 255 = 48.
      u32 r = (27 * ((p >> 16) & 0xFF) + 228 * 0x18) / 255;
      u32 g = (27 * ((p >> 8) & 0xFF) + 228 * 0x18) / 255;
      u32 b = (27 * (p & 0xFF) + 228 * 0x20) / 255;
      pixels[y * width + x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  for (int x = bx; x < bx + bw; x++) {
    pixels[by * width + x] = 0xFFFFD25Au;
    int yb = by + bh - 1;
    if (yb < height) pixels[yb * width + x] = 0xFFFFD25Au;
  }
  for (int j = 0; j < count; j++) {
    // Without a title the first body line sits in row 0 and keeps the body colour.
    u32 color = (j == 0 && has_title) ? 0xFFD25A : 0xE6E6E6;
    cyc_font_draw_text(pixels, width, height, bx + 4, 10 + 8 * j, color, lines[j]);
  }
}

// ---- per-frame pass -------------------------------------------------------

static SDL_Texture* s_upload_texture;
// Compared to detect a repeated picture, never read through, so it may outlive the buffer it
// points to.
static const u32* s_upload_picture;
static SDL_Texture* s_sharp_texture;
static SDL_Texture* s_sharp_last_texture;
static const u32* s_sharp_last_picture;
// All ones stands for "nothing uploaded yet".
static u64 s_sharp_last_serial = ~0ull;
static u64 s_upload_serial = ~0ull;
// The picture at a whole multiple for a software renderer.
static SDL_Texture* s_whole_texture;
// Size of s_whole_texture, and the multiple at which the last upload was made.
static int s_whole_w, s_whole_h, s_upload_multiple;

extern u64 g_cyc_frame_serial;

// Forgets what was uploaded, so the next pass uploads again. With `textures` set it also destroys
// the two textures owned here, which must happen while their renderer still exists, since SDL
// frees a renderer's textures with it. s_upload_texture is borrowed and is not destroyed.
void cyc_overlay_clear_frame(bool textures) {
  s_upload_texture = nullptr;
  s_upload_picture = nullptr;
  if (textures && s_sharp_texture) {
    SDL_DestroyTexture(s_sharp_texture);
    s_sharp_texture = nullptr;
  }
  if (textures && s_whole_texture) {
    SDL_DestroyTexture(s_whole_texture);
    s_whole_texture = nullptr;
    s_whole_w = s_whole_h = 0;
  }
  s_upload_multiple = 0;
  s_sharp_last_texture = nullptr;
  s_sharp_last_picture = nullptr;
  s_sharp_last_serial = s_upload_serial = ~0ull;
}

// Draws on rows 2 to 6 in the renderer's current units and puts the draw colour back.
void cyc_present_draw_text(int x, const char* text) {
  SDL_Renderer* r = g_cyc_sdl_renderer;
  if (!r || !text) return;
  // A glyph has at most 15 points, so 34 characters fit whatever they are; points past 512 are
  // dropped.
  SDL_Point pts[512];
  int n = 0;
  for (; *text; text++, x += 4) {
    const u8* g = cyc_font_glyph(*text);
    if (!g) continue;
    for (int row = 0; row < 5; row++)
      for (int c = 0; c < 3; c++)
        if ((g[row] & (4 >> c)) && n < 512) pts[n++] = {x + c, 2 + row};
  }
  Uint8 cr, cg, cb, ca;
  SDL_GetRenderDrawColor(r, &cr, &cg, &cb, &ca);
  SDL_SetRenderDrawColor(r, 235, 235, 235, 255);
  if (n) SDL_RenderDrawPoints(r, pts, n);
  SDL_SetRenderDrawColor(r, cr, cg, cb, ca);
}

struct ViewState {
  float sx, sy;
  SDL_Rect vp;
};

static ViewState save_view(SDL_Renderer* r) {
  ViewState v;
  SDL_RenderGetScale(r, &v.sx, &v.sy);
  SDL_RenderGetViewport(r, &v.vp);
  return v;
}

// SDL reports the viewport in units of the current scale, so the scale
// goes back first.
static void restore_view(SDL_Renderer* r, const ViewState& v) {
  SDL_RenderSetScale(r, v.sx, v.sy);
  SDL_RenderSetViewport(r, &v.vp);
}

// Draws the border around the aspect box. Returns false when the border has no thickness and
// nothing was drawn.
bool cyc_present_draw_frame_geometry(int frame_mode, u32 frame_color) {
  SDL_Renderer* r = g_cyc_sdl_renderer;
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(r, &ow, &oh);
  int aw, ah;
  cyc_present_aspect_box(g_cyc_settings.DisplayAspect, ow, oh, &aw, &ah);
  CycFrameGeometry g;
  cyc_present_frame_border(&g, ow, oh, aw, ah, frame_mode);
  if (g.thickness == 0) return false;
  ViewState v = save_view(r);
  // The geometry is computed from the output size, so it has to be drawn unscaled and without the
  // viewport's offset.
  SDL_RenderSetViewport(r, nullptr);
  SDL_RenderSetScale(r, 1.0f, 1.0f);
  static CycQuadList list;
  cyc_present_build_frame(&list, &g, frame_mode, frame_color);
  bool drawn = false;
  if (list.count > 0) {
    SDL_Vertex vert[CYC_QUAD_MAX * 4];
    int idx[CYC_QUAD_MAX * 6];
    for (int q = 0; q < list.count; q++) {
      const CycQuad& Q = list.quad[q];
      SDL_Color c = {(Uint8)(Q.color >> 16), (Uint8)(Q.color >> 8), (Uint8)Q.color, 255};
      for (int k = 0; k < 4; k++) vert[q * 4 + k] = {{(float)Q.p[k].x, (float)Q.p[k].y}, c, {0, 0}};
      // Splits a quad into two triangles that share the diagonal from corner 0 to corner 2. Quad 1
      // gets indices 4, 5, 6, 4, 6, 7.
      static const int base[6] = {0, 1, 2, 0, 2, 3};
      for (int k = 0; k < 6; k++) idx[q * 6 + k] = q * 4 + base[k];
    }
    drawn = SDL_RenderGeometry(r, nullptr, vert, list.count * 4, idx, list.count * 6) == 0;
  }
  // An empty list or a renderer that refuses geometry falls back to four plain bars. Top and
  // bottom take the full outer width; the sides cover just the inner height.
  if (!drawn) {
    int m = g.thickness;
    SDL_SetRenderDrawColor(r, (Uint8)(frame_color >> 16), (Uint8)(frame_color >> 8), (Uint8)frame_color, 255);
    SDL_Rect rs[4] = {{g.outer.x, g.outer.y, g.outer.w, m},
                      {g.outer.x, g.inner.y + g.inner.h, g.outer.w, m},
                      {g.outer.x, g.inner.y, m, g.inner.h},
                      {g.inner.x + g.inner.w, g.inner.y, m, g.inner.h}};
    SDL_RenderFillRects(r, rs, 4);
  }
  restore_view(r, v);
  return true;
}

void cyc_present_draw_frame() {
  cyc_present_draw_frame_geometry(g_cyc_settings.FrameMode, g_cyc_settings.FrameColor);
}

// Handles filters 1 to 3 by blending dark bands over the picture already drawn. Filter 4 is a way
// of scaling and is done in cyc_present_draw_overlays.
void cyc_present_apply_filter() {
  SDL_Renderer* r = g_cyc_sdl_renderer;
  const CycSettings& st = g_cyc_settings;
  int f = st.VisualFilter;
  int p = f == 1 ? st.GridIntensity : f == 2 ? st.ScanlineIntensity : f == 3 ? st.CrtIntensity : 0;
  if (f < 1 || f > 3 || p <= 0) return;
  int s = g_cyc_present_scale > 0 ? g_cyc_present_scale : 1;
  // The bands fit a 256 x 240 picture alone. The stored size includes the present scale: 512 x 480
  // at scale 2 passes.
  if (g_cyc_present_pic_w / s != 256 || g_cyc_present_pic_h / s != 240) return;
  SDL_Rect vp;
  SDL_RenderGetViewport(r, &vp);
  float sx, sy;
  SDL_RenderGetScale(r, &sx, &sy);
  // The viewport is in logical units while scaled; measure it in pixels.
  int W = (int)(vp.w * sx + 0.5f), H = (int)(vp.h * sy + 0.5f);
  // The grid needs two output pixels per picture pixel both ways; the other two filters need that
  // in height alone.
  if (f == 1 && (W < 512 || H < 480)) return;
  if (f != 1 && H < 480) return;
  int h = H;
  // Keeps the bands off the status strip, which lies below the 240 picture rows.
  if (g_cyc_status_strip && h > (int)(240 * sy)) h = (int)(240 * sy);
  int a = cyc_present_filter_alpha(p);
  if (f == 3) a = 3 * a / 4;
  Uint8 cr, cg, cb, ca;
  SDL_GetRenderDrawColor(r, &cr, &cg, &cb, &ca);
  SDL_BlendMode bm;
  SDL_GetRenderDrawBlendMode(r, &bm);
  // Bands are measured in output pixels, hence W and h above were multiplied by the scale first.
  SDL_RenderSetScale(r, 1.0f, 1.0f);
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(r, 0, 0, 0, (Uint8)a);
  static CycRect bands[CYC_FILTER_BANDS_MAX];
  static SDL_Rect rects[CYC_FILTER_BANDS_MAX];
  const int n = cyc_present_filter_bands(f, W, h, bands);
  for (int i = 0; i < n; i++) rects[i] = {bands[i].x, bands[i].y, bands[i].w, bands[i].h};
  SDL_RenderFillRects(r, rects, n);
  // 768 is three output pixels for each of 256 columns, room for one red, one green and one blue
  // stripe.
  if (f == 3 && W >= 768) {
    SDL_BlendMode mod = SDL_BLENDMODE_MOD;
    // A renderer without this blend mode returns an error, and the stripes are left out.
    if (SDL_SetRenderDrawBlendMode(r, mod) == 0) {
      // Modulation multiplies, so a stripe keeps its own channel and dims the other two. At p =
      // 55, q is 200 and they fall to 200 / 255.
      int q = 255 - (p & 255);
      const Uint8 col[3][3] = {{255, (Uint8)q, (Uint8)q}, {(Uint8)q, 255, (Uint8)q}, {(Uint8)q, (Uint8)q, 255}};
      for (int pass = 0; pass < 3; pass++) {
        SDL_SetRenderDrawColor(r, col[pass][0], col[pass][1], col[pass][2], 255);
        int m = 0;
        for (int x = pass; x < W; x += 3) {
          rects[m++] = {x, 0, 1, h};
          // Flushes in batches so that the array use does not grow with the width. At W = 768 a
          // pass has 256 stripes, two full batches with no rest.
          if (m == 128) {
            SDL_RenderFillRects(r, rects, m);
            m = 0;
          }
        }
        if (m) SDL_RenderFillRects(r, rects, m);
      }
    }
  }
  SDL_SetRenderDrawBlendMode(r, bm);
  SDL_SetRenderDrawColor(r, cr, cg, cb, ca);
  SDL_RenderSetScale(r, sx, sy);
}

// Call it before the frame is presented, as SDL does not keep the back buffer's contents
// afterwards. width and height must be the renderer's output size, because the whole output is
// read into a buffer of that size. Returns false if allocation, reading or writing fails.
bool cyc_present_read_back_png(const char* path, int width, int height) {
  SDL_Renderer* r = g_cyc_sdl_renderer;
  if (!r || width <= 0 || height <= 0) return false;
  u32* buf = (u32*)malloc((size_t)width * (size_t)height * 4);
  if (!buf) return false;
  ViewState v = save_view(r);
  SDL_RenderSetViewport(r, nullptr);
  SDL_RenderSetScale(r, 1.0f, 1.0f);
  bool ok = SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, buf, width * 4) == 0;
  restore_view(r, v);
  // A failed read stops here, so no file is written from an unfilled buffer.
  ok = ok && cyc_png_write(path, buf, width, height);
  free(buf);
  return ok;
}

void cyc_present_take_screenshot() {
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(g_cyc_sdl_renderer, &ow, &oh);
  for (;;) {
    char name[64];
    snprintf(name, sizeof name, "cyc_shot_%04u.png", g_cyc_screenshot_counter++);
    // O_EXCL creates the file or fails if it exists, so an earlier screenshot is not overwritten.
    // The empty file holds the name until the PNG is written by path, and is removed if that
    // fails.
    int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
      // Only a taken name is worth another number; other errors would repeat, so they end the
      // attempt.
      if (errno == EEXIST) continue;
      fprintf(stderr, "cannot create screenshot %s (%s)\n", name, strerror(errno));
      return;
    }
    close(fd);
    if (cyc_present_read_back_png(name, ow, oh)) {
      printf("saved %s\n", name);
      fflush(stdout);
    } else {
      unlink(name);
      fprintf(stderr, "cannot write screenshot %s\n", name);
    }
    return;
  }
}

// The pixels of a picture: an RGBA one, or the console's own read through
// the palette (what cyc_ppu_frame_rgba would write), so that it is
// converted straight into a texture.
struct RgbaPixels {
  const u32* p;
  u32 operator[](int i) const { return p[i]; }
};
struct ConsolePixels {
  // The mask limits the palette index to 0..511.
  u32 operator[](int i) const { return g_cyc_palette_rgba[g_cyc_picture[i] & 0x1FF]; }
};

// Writes the picture (w x h) into the pixels px (rows pitch bytes apart) at
// K times its size, each pixel a K x K block.
template <int K, class Pixels>
static void scale_rows(u8* px, int pitch, Pixels pic, int w, int h) {
  for (int y = 0; y < h; y++) {
    // Rows are found by pitch, which may be larger than the row's own bytes.
    u32* row = (u32*)(px + (size_t)(y * K) * pitch);
    const int at = y * w;
    for (int x = 0; x < w; x++) {
      const u32 c = pic[at + x];  // once: the stores below may alias it
      for (int b = 0; b < K; b++) row[K * x + b] = c;
    }
    // The first row of a block is built pixel by pixel, and the K - 1 rows below are copies of it.
    for (int r = 1; r < K; r++) memcpy(px + (size_t)(y * K + r) * pitch, row, sizeof(u32) * K * w);
  }
}

// Locks the whole texture, which must be a streaming one of at least k * w by k * h. Returns false
// with nothing written if the lock fails.
template <class Pixels>
static bool fill_scaled(SDL_Texture* t, Pixels pic, int w, int h, int k) {
  void* px;
  int pitch;
  if (SDL_LockTexture(t, nullptr, &px, &pitch) != 0) return false;
  u8* p = (u8*)px;
  // Turns k into a template argument, so the block loops have a fixed length. Callers pass 1 to 8;
  // the default case serves 8.
  switch (k) {
    case 1: scale_rows<1>(p, pitch, pic, w, h); break;
    case 2: scale_rows<2>(p, pitch, pic, w, h); break;
    case 3: scale_rows<3>(p, pitch, pic, w, h); break;
    case 4: scale_rows<4>(p, pitch, pic, w, h); break;
    case 5: scale_rows<5>(p, pitch, pic, w, h); break;
    case 6: scale_rows<6>(p, pitch, pic, w, h); break;
    case 7: scale_rows<7>(p, pitch, pic, w, h); break;
    default: scale_rows<8>(p, pitch, pic, w, h); break;
  }
  SDL_UnlockTexture(t);
  return true;
}

// A software renderer stretches a picture pixel by pixel, at several times
// the cost of copying it. Where the picture (w x h, drawn at lw x lh) lands
// on whole multiples of its pixels with nearest-pixel scaling, this gives
// that multiple (2..8): the same picture is then built once at that size
// and the renderer copies it row for row. 0 otherwise.
static int whole_multiple(SDL_Renderer* r, SDL_Texture* tex, int w, int h, int lw, int lh) {
  SDL_ScaleMode mode;
  if (!cyc_present_software_renderer() || SDL_GetTextureScaleMode(tex, &mode) != 0 || mode != SDL_ScaleModeNearest) return 0;
  float sx, sy;
  SDL_RenderGetScale(r, &sx, &sy);
  // A 256 x 240 picture at scale 3 covers 768 x 720 and gives 3. At 2.5 it covers 640 x 600, 640 %
  // 256 is 128, and the result is 0.
  const int pw = (int)((float)lw * sx), ph = (int)((float)lh * sy);
  if (w <= 0 || h <= 0 || pw % w != 0 || ph % h != 0) return 0;
  const int k = pw / w;
  return k >= 2 && k <= 8 && ph / h == k ? k : 0;
}

// Does not present the frame itself. Later steps draw over earlier ones, so their order decides
// what covers what.
void cyc_present_draw_overlays() {
  SDL_Renderer* r = g_cyc_sdl_renderer;
  if (!r) return;
  const CycSettings& st = g_cyc_settings;
  int w = 0, h = 0;
  // nullptr: the console's own picture, converted only where it is drawn.
  const u32* pic = cyc_present_frame_picture_or_console(&w, &h);
  // Leaves before the screenshot steps, so pending requests stay set for a later pass.
  if (!cyc_present_ensure_texture(w, h)) return;
  int scale = g_cyc_present_scale;
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  bool arcade = g_arcade_menu_mode != 0;
  bool decorated = st.FrameMode >= 2 && st.FrameMode <= 4;
  if (decorated || (arcade && st.FrameMode == 1)) cyc_present_draw_frame();
  // Size in logical units; w and h are `scale` times as large.
  int lw = w / scale, lh = h / scale;
  SDL_Rect dst = {0, 0, lw, lh};
  SDL_Texture* tex = g_cyc_present_texture;
  bool sharp_drawn = false;
  if (arcade || decorated) {
    SDL_ScaleMode want = st.LinearFilter ? SDL_ScaleModeLinear : SDL_ScaleModeNearest;
    // Sharp scaling: the picture is doubled with hard pixel edges, then stretched linearly from
    // 512 x 480, so blur stays narrow at uneven scales. If that is not possible, the plain texture
    // is used, linear unless the size is a whole multiple.
    if (st.VisualFilter == 4) {
      float sx, sy;
      SDL_RenderGetScale(r, &sx, &sy);
      int dw = (int)(lw * sx + 0.5f), dh = (int)(lh * sy + 0.5f);
      if (dw % lw != 0 || dh % lh != 0) want = SDL_ScaleModeLinear;
      if (w == 256 && h == 240 && dw >= 256 && dh >= 240) {
        if (!s_sharp_texture) {
          s_sharp_texture = cyc_present_create_texture(512, 480);
          if (s_sharp_texture) SDL_SetTextureScaleMode(s_sharp_texture, SDL_ScaleModeLinear);
        }
        if (s_sharp_texture) {
          // The doubled copy is keyed by an RGBA buffer, so the console's picture is converted
          // here.
          if (!pic) pic = cyc_ppu_frame_rgba();
          if (s_sharp_last_texture != tex || s_sharp_last_picture != pic ||
              s_sharp_last_serial != g_cyc_frame_serial) {
            // The key is stored only after a successful fill; a failed one is tried again in the
            // next pass.
            if (fill_scaled(s_sharp_texture, RgbaPixels{pic}, 256, 240, 2)) {
              s_sharp_last_texture = tex;
              s_sharp_last_picture = pic;
              s_sharp_last_serial = g_cyc_frame_serial;
            }
          }
          SDL_RenderCopy(r, s_sharp_texture, nullptr, &dst);
          sharp_drawn = true;
        }
      }
    }
    SDL_ScaleMode cur;
    // Has to come before whole_multiple, which reads this mode.
    if (!sharp_drawn && SDL_GetTextureScaleMode(tex, &cur) == 0 && cur != want) SDL_SetTextureScaleMode(tex, want);
  }
  if (!sharp_drawn) {
    // The console picture buffer is reused between frames, so the frame
    // serial tells a new picture from the old one behind the same pointer.
    const int k = whole_multiple(r, tex, w, h, lw, lh);
    if (k && (!s_whole_texture || s_whole_w != k * w || s_whole_h != k * h)) {
      if (s_whole_texture) SDL_DestroyTexture(s_whole_texture);
      s_whole_texture = cyc_present_create_texture(k * w, k * h);
      s_whole_w = s_whole_texture ? k * w : 0;
      s_whole_h = s_whole_texture ? k * h : 0;
      // The new texture is still empty; clearing the key forces an upload into it.
      s_upload_texture = nullptr;
    }
    // If the enlarged texture could not be created, the renderer stretches the plain one instead.
    SDL_Texture* target = k && s_whole_texture ? s_whole_texture : tex;
    const int multiple = target == tex ? 1 : k;
    // The console's picture is known by the buffer it would be converted to.
    const u32* id = pic ? pic : g_cyc_frame_rgba;
    // Pictures with a scale above 1 are uploaded in every pass. The multiple is compared too,
    // because it tells which of the two textures holds the picture.
    bool same = scale == 1 && tex == s_upload_texture && id == s_upload_picture &&
                s_upload_serial == g_cyc_frame_serial && s_upload_multiple == multiple;
    if (!same) {
      bool done = !pic                        ? fill_scaled(target, ConsolePixels{}, w, h, multiple)
                  : target == tex ? SDL_UpdateTexture(tex, nullptr, pic, w * 4) == 0
                                  : fill_scaled(target, RgbaPixels{pic}, w, h, multiple);
      if (done && scale == 1) {
        s_upload_texture = tex;
        s_upload_picture = id;
        s_upload_serial = g_cyc_frame_serial;
        s_upload_multiple = multiple;
      }
    }
    SDL_RenderCopy(r, target, nullptr, &dst);
  }
  if (arcade || decorated) cyc_present_apply_filter();

  if (g_cyc_zapper.attached && st.ZapperCrosshair && !g_cyc_menu_showing) {
    int x = g_cyc_mouse_logical[0], y = g_cyc_mouse_logical[1];
    if (g_cyc_zapper_remote && g_cyc_zapper_remote_aim[0] >= 0) {
      // The remote aim counts from a 256-wide picture; a wider one has it centred, so 320 adds 32.
      int off = lw > 256 ? (lw - 256) / 2 : 0;
      x = g_cyc_zapper_remote_aim[0] + off;
      y = g_cyc_zapper_remote_aim[1];
    }
    if (x >= 0 && x < lw) {
      SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
      // Black bars one pixel larger on all sides outline the white cross, so it shows on bright
      // pictures too.
      SDL_Rect b[2] = {{x - 5, y - 1, 11, 3}, {x - 1, y - 5, 3, 11}};
      SDL_RenderFillRects(r, b, 2);
      SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
      SDL_RenderDrawLine(r, x - 4, y, x + 4, y);
      SDL_RenderDrawLine(r, x, y - 4, x, y + 4);
    }
  }

  if (st.ShowFPS && !g_cyc_menu_showing && !g_cyc_title_screen) {
    char line[96];
    int n = snprintf(line, sizeof line, "NES %.0f  FPS %.0f", g_cyc_fps_nes, g_cyc_fps_present);
    if (st.TargetFPS == 120 || st.TargetFPS == 180)
      snprintf(line + n, sizeof line - (size_t)n, "  INT %.0f", g_cyc_fps_interp);
    // Four pixels per character: "NES 60  FPS 60" has 14, so x = (256 - 56) / 2 = 100. A line too
    // wide to leave a margin is not drawn.
    int x = (lw - 4 * (int)strlen(line)) / 2;
    int full_h = lh + (g_cyc_status_strip ? CYC_STATUS_STRIP : 0);
    if (x > 0 && full_h > 11) cyc_present_draw_text(x, line);
  }

  cyc_ui_frame(g_arcade_start_pending != 0, st.Language == 1);

  if (g_cyc_screenshot_request) {
    // Cleared first, so a failed screenshot is not repeated on the next frame.
    g_cyc_screenshot_request = 0;
    cyc_present_take_screenshot();
  }
  if (g_cyc_screenshot_reply_id >= 0) {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(r, &ow, &oh);
    bool ok = cyc_present_read_back_png(g_cyc_screenshot_path, ow, oh);
    if (!ok) fprintf(stderr, "cannot write %s\n", g_cyc_screenshot_path);
    // Sent on failure as well, so the requester gets an answer either way.
    cyc_tcp_reply_screenshot(g_cyc_screenshot_reply_id, ok, g_cyc_screenshot_path, ow, oh, SDL_GetError());
    g_cyc_screenshot_reply_id = -1;
  }
}

// The overlay's lifecycle: its ImGui context and fonts, one frame on top of
// every presented game frame (renderer state saved and restored around it),
// the events it takes, and the teardown before the renderer goes.
//
// Sections: 1. fonts, 2. init and shutdown, 3. frame, 4. events and capture.
#include "host/menu/cyc_ui.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>
#include <stb/stb_truetype.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/arcade_draw.h"
#include "host/cyc_overlay.h"
#include "host/cyc_window.h"
#include "host/menu/cyc_overlay_menu.h"
#include "host/menu/cyc_ui_menu.h"

// Runs an ImGui context over the game's SDL window and renderer. cyc_ui_init builds the menu, the
// context, the fonts and the two backends in that order and only then sets g_cyc_ui_ready; until
// that flag is set, frames and events are ignored. Events feed ImGui's input between frames,
// cyc_ui_frame draws the menu, toasts or start text, and end_of_frame then runs the hook and any
// waiting capture. cyc_ui_shutdown undoes the setup in reverse and needs the SDL renderer still
// alive.
ImGuiContext* g_cyc_ui_imgui;
SDL_Renderer* g_cyc_ui_renderer;
ImFont* g_cyc_ui_pause_font;
u8 g_cyc_ui_ready;
float g_cyc_ui_fixed_delta;
// Replaces SDL's base path when set before cyc_ui_init. It is pasted straight before assets/fonts,
// so it must end in a separator, and it is not freed here.
const char* g_cyc_ui_font_base;
void (*g_cyc_ui_after_frame)();

namespace {

constexpr u32 k_arcade_style = 2;  // style bit 1: the arcade pause skin, no mouse

bool arcade_style() { return g_cyc_ui_menu && (g_cyc_ui_menu->style_bits & k_arcade_style) != 0; }

// Single slot: a new request overwrites one still waiting, whose callback then does not run.
struct Capture {
  std::string path;
  void (*done)(void*, bool, const char*);
  void* user;
  bool pending;
};
Capture s_capture;

}  // namespace

// ---------------------------------------------------------------- 1. fonts

// Debian's ImGui aborts on a file that is not a font, so each file is opened
// and parsed here first.
static bool font_file_ok(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  std::vector<unsigned char> data;
  unsigned char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  fclose(f);
  if (data.size() < 12) return false;
  const int offset = stbtt_GetFontOffsetForIndex(data.data(), 0);
  if (offset < 0 || (size_t)offset >= data.size()) return false;
  stbtt_fontinfo info;
  return stbtt_InitFont(&info, data.data(), offset) != 0 && stbtt_FindGlyphIndex(&info, 'A') != 0;
}

static bool font_path(char out[2048], const char* base, const char* file) {
  const int n = snprintf(out, 2048, "%s%sassets/fonts/%s", base, "", file);
  return n > 0 && n < 2048;
}

ImFont* cyc_ui_load_fonts(ImFontAtlas* atlas, const char* base, bool pause) {
  // Static because ImGui keeps the pointer, not a copy, until the atlas is built. It holds one
  // inclusive pair and a closing zero.
  static const ImWchar k_ranges[] = {0x0020, 0x00FF, 0};
  ImFontConfig cfg;
  cfg.OversampleH = 1;
  cfg.OversampleV = 1;
  cfg.PixelSnapH = true;
  cfg.RasterizerMultiply = 1.0f;
  cfg.GlyphMaxAdvanceX = FLT_MAX;
  cfg.GlyphRanges = k_ranges;

  char main_path[2048] = {}, pause_path[2048] = {};
  const bool main_named = base && font_path(main_path, base, "PixelifySans.ttf");
  ImFont* main_font = nullptr;
  if (main_named && font_file_ok(main_path)) main_font = atlas->AddFontFromFileTTF(main_path, 17.0f, &cfg);

  ImFont* pause_font = nullptr;
  if (pause) {
    ImFontConfig pcfg = cfg;
    snprintf(pcfg.Name, sizeof pcfg.Name, "%s", "Arcade Pause");
    const bool pause_named = base && font_path(pause_path, base, "Super Bexil Twins NES.ttf");
    FILE* probe = pause_named ? fopen(pause_path, "rb") : nullptr;
    if (probe) {
      fclose(probe);
      // ImGui uses the first font of the atlas as its default, so a normal one has to go in before
      // the pause font.
      if (!main_font) atlas->AddFontDefault();
      if (font_file_ok(pause_path)) pause_font = atlas->AddFontFromFileTTF(pause_path, 36.0f, &pcfg);
    } else if (main_font) {
      // Only a missing pause file falls back to the main font at 36; one that exists but fails the
      // check leaves pause_font null, and cyc_ui_frame then uses the current font.
      pause_font = atlas->AddFontFromFileTTF(main_path, 36.0f, &pcfg);
    }
  }
  if (main_font) {
    fprintf(stderr, "[arcade ui] fuente Pixelify Sans cargada\n");
  } else {
    if (atlas->Fonts.Size == 0) atlas->AddFontDefault();
    fprintf(stderr, "[arcade ui] fuente no disponible; usando fuente normal\n");
  }
  return pause_font;
}

// --------------------------------------------------- 2. init and shutdown

bool cyc_ui_init(const CycUiConfig* config) {
  CycMenu* menu = cyc_ui_build_menu(config);
  if (!menu) {
    fprintf(stderr, "cyc ui: the runtime menu could not be created\n");
    return false;
  }
  g_cyc_ui_imgui = ImGui::CreateContext();
  ImGui::SetCurrentContext(g_cyc_ui_imgui);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  const bool arcade = (menu->style_bits & k_arcade_style) != 0;
  if (arcade) io.ConfigFlags |= ImGuiConfigFlags_NoMouse;

  // SDL allocates this string, so it is freed after loading; a null result just leads to ImGui's
  // built-in font.
  char* base = g_cyc_ui_font_base ? nullptr : SDL_GetBasePath();
  g_cyc_ui_pause_font = cyc_ui_load_fonts(io.Fonts, g_cyc_ui_font_base ? g_cyc_ui_font_base : base, arcade);
  SDL_free(base);
  ImGui::StyleColorsDark();

  if (!ImGui_ImplSDL2_InitForSDLRenderer(g_cyc_sdl_window)) {
    fprintf(stderr, "cyc ui: ImGui SDL2 platform initialization failed\n");
    ImGui::DestroyContext(g_cyc_ui_imgui);
    g_cyc_ui_imgui = nullptr;
    g_cyc_ui_pause_font = nullptr;
    return false;
  }
  ImGui_ImplSDLRenderer_Init(g_cyc_sdl_renderer);
  g_cyc_ui_renderer = g_cyc_sdl_renderer;
  g_cyc_ui_ready = 1;
  return true;
}

void cyc_ui_shutdown() {
  if (g_cyc_ui_ready) {
    ImGui::SetCurrentContext(g_cyc_ui_imgui);
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(g_cyc_ui_imgui);
    g_cyc_ui_imgui = nullptr;
    g_cyc_ui_pause_font = nullptr;
    g_cyc_ui_ready = 0;
    g_cyc_ui_renderer = nullptr;
  }
  // Outside the ready check, so a menu is also released when init stopped before the backends were
  // up.
  if (CycMenu* m = g_cyc_ui_menu) {
    if (m->open && m->callbacks.on_open_close) m->callbacks.on_open_close(m->user_data, 0);
    cyc_menu_destroy(m);
    g_cyc_ui_menu = nullptr;
  }
  s_capture.pending = false;
}

// --------------------------------------------------------------- 3. frame

static void end_of_frame() {
  // The hook runs first, so a capture it requests is served in this same frame.
  if (g_cyc_ui_after_frame) g_cyc_ui_after_frame();
  if (!s_capture.pending || !g_cyc_ui_renderer) return;
  s_capture.pending = false;
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(g_cyc_ui_renderer, &ow, &oh);
  const bool ok = cyc_present_read_back_png(s_capture.path.c_str(), ow, oh);
  if (s_capture.done) s_capture.done(s_capture.user, ok, s_capture.path.c_str());
}

void cyc_ui_frame(bool start_pending, bool english) {
  CycMenu* m = g_cyc_ui_menu;
  if (!g_cyc_ui_ready || !m) return;
  // Nothing to show, but the hook and captures still have to run.
  if (!start_pending && !m->open && !m->toast_title[0] && !m->toast_body[0]) {
    end_of_frame();
    return;
  }
  cyc_ui_refresh_texts();
  SDL_Renderer* r = g_cyc_ui_renderer;

  int lw = 0, lh = 0;
  float sx = 1, sy = 1;
  SDL_RenderGetLogicalSize(r, &lw, &lh);
  SDL_RenderGetScale(r, &sx, &sy);
  // SDL divides the viewport it reports by the scale, so it is read at scale 1 to get plain
  // pixels.
  SDL_RenderSetScale(r, 1, 1);
  SDL_Rect viewport;
  SDL_RenderGetViewport(r, &viewport);
  SDL_RenderSetScale(r, sx, sy);

  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Finds where the game picture sits in the window, which works only before the logical size is
  // cleared below. A 960x720 picture in a 1920x1080 window is scaled by 1.5 and spans x 240 to
  // 1680, so the overlay gets 240 and a width of 1440.
  if (lw > 0 && lh > 0) {
    SDL_RenderLogicalToWindow(r, 0, 0, &x0, &y0);
    SDL_RenderLogicalToWindow(r, (float)lw, (float)lh, &x1, &y1);
  }
  SDL_RenderSetLogicalSize(r, 0, 0);
  SDL_RenderSetViewport(r, nullptr);

  ImGui::SetCurrentContext(g_cyc_ui_imgui);
  ImGuiIO& io = ImGui::GetIO();
  // In the arcade style ImGui's own gamepad navigation is on only while a text field or the colour
  // editor is open.
  if (m->style_bits & k_arcade_style) {
    if (m->open && (m->text_edit || m->colour_editor))
      io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    else
      io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
  }
  ImGui_ImplSDLRenderer_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  // Must follow the SDL2 backend, which writes its own DeltaTime. ImGui asserts on a zero step,
  // hence the tiny minimum after it.
  if (g_cyc_ui_fixed_delta > 0) io.DeltaTime = g_cyc_ui_fixed_delta;
  if (!(io.DeltaTime > 0)) io.DeltaTime = 1e-6f;  // two frames within one counter tick
  ImGui::NewFrame();

  if (start_pending && !m->open) {
    const ImVec2 d = io.DisplaySize;
    ArcadeCanvas c = cyc_overlay_fit_canvas(0, 0, d.x, d.y, ImGui::GetBackgroundDrawList(),
                                            g_cyc_ui_pause_font ? g_cyc_ui_pause_font : ImGui::GetFont(), 0);
    if (c.scale > 0) {
      static const char* const k_lines[2][3] = {
          {"TUMBAR VORN TIENE A ORVELLA.", "ESQUIVA LOS BARRILES", "Y SUBE A RESCATARLA."},
          {"TUMBAR VORN HAS ORVELLA.", "DODGE THE BARRELS", "AND CLIMB UP TO RESCUE HER."}};
      static const float k_y[3] = {403, 461, 497};
      for (int i = 0; i < 3; i++) arcade_draw_text(&c, k_lines[english ? 1 : 0][i], 480, k_y[i], IM_COL32_WHITE, 0.5f, 28);
    }
  }
  cyc_overlay_draw(m, (float)x0, (float)y0, (float)(x1 - x0), (float)(y1 - y0));
  ImGui::Render();
  ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
  // Runs after the overlay has been rendered, so a capture contains it, and while the logical size
  // is still off.
  end_of_frame();

  // Setting the logical size recomputes viewport and scale, so it comes first. The viewport was
  // saved in pixels and goes back at scale 1; at 1.5 a width of 1440 would become 2160.
  SDL_RenderSetLogicalSize(r, lw, lh);
  SDL_RenderSetScale(r, 1, 1);
  SDL_RenderSetViewport(r, &viewport);
  SDL_RenderSetScale(r, sx, sy);
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
}

// --------------------------------------------------- 4. events and capture

static bool mouse_event(Uint32 type) {
  return type == SDL_MOUSEMOTION || type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP ||
         type == SDL_MOUSEWHEEL;
}

void cyc_ui_process_event(const SDL_Event* e) {
  if (!g_cyc_ui_ready || !e) return;
  if (mouse_event(e->type) && arcade_style()) return;
  ImGui::SetCurrentContext(g_cyc_ui_imgui);
  // Positions are converted in a copy, so the caller's event keeps its logical units.
  SDL_Event copy = *e;
  int lw = 0, lh = 0;
  SDL_RenderGetLogicalSize(g_cyc_ui_renderer, &lw, &lh);
  // SDL reports mouse positions in logical units; the overlay draws in window pixels.
  if (lw > 0 && lh > 0) {
    if (copy.type == SDL_MOUSEMOTION)
      SDL_RenderLogicalToWindow(g_cyc_ui_renderer, (float)e->motion.x, (float)e->motion.y, &copy.motion.x,
                                &copy.motion.y);
    else if (copy.type == SDL_MOUSEBUTTONDOWN || copy.type == SDL_MOUSEBUTTONUP)
      SDL_RenderLogicalToWindow(g_cyc_ui_renderer, (float)e->button.x, (float)e->button.y, &copy.button.x,
                                &copy.button.y);
  }
  ImGui_ImplSDL2_ProcessEvent(&copy);
}

bool cyc_ui_wants_input() {
  if (!g_cyc_ui_ready) return false;
  const CycMenu* m = g_cyc_ui_menu;
  // ImGui refreshes its capture flags in NewFrame, so an edit that has just begun is covered by
  // the menu's own state.
  if (m && m->open && (m->text_edit || m->colour_editor)) return true;
  ImGui::SetCurrentContext(g_cyc_ui_imgui);
  const ImGuiIO& io = ImGui::GetIO();
  return io.WantCaptureKeyboard || io.WantCaptureMouse;
}

void cyc_ui_request_capture(const char* path, void (*done)(void*, bool, const char*), void* user) {
  s_capture.path = path ? path : "";
  s_capture.done = done;
  s_capture.user = user;
  // A null or empty path requests nothing and also cancels a capture still waiting.
  s_capture.pending = path && path[0];
}

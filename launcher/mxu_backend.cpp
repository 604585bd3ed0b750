// The launcher's frame loop.
//
// Sections: asset paths; start (ImGui, textures, fonts, script); event
// routing; the live picture; one frame; end.
#include "launcher/mxu_backend.h"

#include <SDL.h>
#include <GL/gl.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/arcade_draw.h"
#include "launcher/mxu_dbg.h"
#include "launcher/mxu_emoji.h"
#include "launcher/net/mxu_net_moderation.h"
#include "launcher/mxu_fonts.h"
#include "launcher/mxu_input.h"
#include "launcher/mxu_model.h"
#include "launcher/mxu_shell.h"

#include "launcher/mxu_theme.h"
#include "launcher/binds/mxu_binds.h"
#include "launcher/mxu_ui.h"
#include "launcher/mxu_ui_pages.h"
#include "launcher/net/mxu_net.h"

// Runs the launcher window from start to chosen action. mxu_backend_run sets up ImGui, textures
// and fonts, then loops: route events, refresh scale and fonts, poll pads, build one ImGui frame,
// render, swap. Each frame shows the commit dialog, the live game picture or the launcher pages,
// in that priority. The static Loop carries what one frame leaves for the next, and an armed
// commit job holds the loop open until it is done. Textures live in a global slot table that is
// freed before the GL backend shuts down.
MxuTextureSlots g_mxu_textures;
// Set by the first button press that reaches ImGui and cleared when the live picture takes a
// press; the loop derives ImGui's gamepad navigation flag from it.
u8 g_mxu_pad_nav = 0;
// Gamepad navigation stays off while this is zero or more.
i32 g_mxu_automap_pos = -1;
i32 g_mxu_automap_player = -1;

// ---- asset paths -------------------------------------------------------------

static void forward_slashes(std::string* s) { std::replace(s->begin(), s->end(), '\\', '/'); }

// Joins base and path with forward slashes. A path starting with a slash, or with a drive such as
// "C:\x.tga", is returned without the base; "C:x.tga" is not counted as absolute. A null base or
// path counts as empty.
std::string mxu_shell_asset_path_in(const char* base, const char* path) {
  std::string p = path ? path : "";
  forward_slashes(&p);
  // OR with 0x20 folds upper-case ASCII letters to lower case, so one range test covers both.
  const bool absolute = (!p.empty() && p[0] == '/') ||
                        (p.size() >= 3 && ((p[0] | 0x20) >= 'a' && (p[0] | 0x20) <= 'z') && p[1] == ':' && p[2] == '/');
  if (absolute) return p;
  std::string b = base ? base : "";
  forward_slashes(&b);
  // An empty path gets no added slash, so the base comes back as it was given.
  if (!p.empty() && !b.empty() && b.back() != '/') b += '/';
  return b + p;
}

std::string mxu_shell_asset_path(const char* path) {
  // SDL allocates this string and may return null; the join copies it, so it can be freed at once.
  char* base = SDL_GetBasePath();
  std::string out = mxu_shell_asset_path_in(base, path);
  SDL_free(base);
  return out;
}

// Picks the colour-key tolerance for the pad picture. Byte 16 of a TGA header is the pixel depth:
// 32 bits can carry alpha and gives -1, while another depth, or a file that is missing or shorter
// than 18 bytes, gives 24.
int mxu_shell_pad_picture_key(const char* path) {
  unsigned char header[18];
  FILE* f = fopen(path, "rb");
  bool ok = f && fread(header, 1, sizeof header, f) == sizeof header;
  if (f) fclose(f);
  return ok && header[16] == 32 ? -1 : 24;
}

// ---- the live picture ------------------------------------------------------------

MxuLiveRect mxu_live_picture_rect(float x, float y, float w, float h, int aspect, bool integer_scale) {
  // The untouched area is already the answer for aspect 4, which stretches the picture to fill it.
  MxuLiveRect r = {x, y, w, h};
  if (aspect != 4) {
    // Values other than 1 to 4 fall to the picture's own 256:240 ratio.
    const float ratio = aspect == 1 ? 1.0f : aspect == 2 ? 4.0f / 3.0f : aspect == 3 ? 16.0f / 9.0f : 256.0f / 240.0f;
    // Fits to the width first, and to the height if that comes out too tall. An 800 by 600 area at
    // 4:3 gives 800 by 600.
    float rw = w, rh = w / ratio;
    if (rh > h) {
      rh = h;
      rw = h * ratio;
    }
    rw = std::max(rw, 1.0f);
    rh = std::max(rh, 1.0f);
    // Whole multiples of 240 lines only. 600 lines become 480, and the width follows the ratio to
    // 640, so the picture sits at offset 80, 60. Below 240 lines no whole multiple fits and the
    // size is kept.
    if (integer_scale && rh >= 240) {
      rh = std::floor(rh / 240.0f) * 240.0f;
      rw = rh * ratio;
    }
    r = {x + (w - rw) * 0.5f, y + (h - rh) * 0.5f, rw, rh};
  }
  return r;
}

namespace {

// The GL texture and its pixel buffer, kept across frames so that the buffer is not allocated anew
// for each picture.
struct LivePicture {
  MxuTexture texture;
  std::vector<u8> rgba;
};

// Takes 256 by 240 pixels of four bytes each. Layout is worked out in framebuffer pixels and
// turned back into ImGui units only when drawing.
void draw_live_picture(const MxuLauncherState* st, const u8* bgrx, LivePicture* live) {
  ImGuiIO& io = ImGui::GetIO();
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const float sx = io.DisplayFramebufferScale.x > 0 ? io.DisplayFramebufferScale.x : 1.0f;
  const float sy = io.DisplayFramebufferScale.y > 0 ? io.DisplayFramebufferScale.y : 1.0f;
  ArcadeBox box = {0, 0, (i32)std::lround(io.DisplaySize.x * sx), (i32)std::lround(io.DisplaySize.y * sy)};
  const MxuLauncherSettings& set = st->settings;
  ArcadeGameRect game = arcade_game_rect(box, st);
  float tx = (float)game.x, ty = (float)game.y, tw = (float)game.w, th = (float)game.h;
  // With a frame drawn round the game, the picture must fit the opening inside it instead of the
  // whole game rectangle.
  if (set.arcade_frame_mode) {
    tx = (float)game.inner_x;
    ty = (float)game.inner_y;
    tw = (float)game.inner_w;
    th = (float)game.inner_h;
  }
  MxuLiveRect r = mxu_live_picture_rect(tx, ty, tw, th, set.arcade_aspect, set.integer_scale != 0);

  // Sharp scaling to a size that is no multiple of the picture: double it
  // first so linear filtering only blends the seams.
  const bool doubled = set.arcade_filter == 4 && ((int)r.w % 256 != 0 || (int)r.h % 240 != 0) && r.w >= 256 && r.h >= 240;
  const int pw = doubled ? 512 : 256, ph = doubled ? 480 : 240;
  live->rgba.resize((size_t)pw * ph * 4);
  for (int y = 0; y < ph; y++) {
    // Halving the index repeats each source row and column twice: output rows 4 and 5 both read
    // source row 2.
    const u8* src = bgrx + (size_t)(doubled ? y / 2 : y) * 256 * 4;
    u8* dst = &live->rgba[(size_t)y * pw * 4];
    for (int x = 0; x < pw; x++) {
      const u8* s = src + (doubled ? x / 2 : x) * 4;
      // Swaps blue and red into RGBA order. The fourth source byte is ignored and alpha is forced
      // to opaque.
      dst[x * 4 + 0] = s[2];
      dst[x * 4 + 1] = s[1];
      dst[x * 4 + 2] = s[0];
      dst[x * 4 + 3] = 255;
    }
  }
  mxu_platform_upload_texture(&live->texture, live->rgba.data(), pw, ph, doubled);

  ImDrawList* list = ImGui::GetBackgroundDrawList();
  ArcadeViewport avp = {vp, sx, sy};
  // Frame, picture and filter go into one draw list in that order, so the filter lies over the
  // picture and the picture over the frame.
  if (set.arcade_frame_mode) arcade_draw_frame(list, avp, game, set.arcade_frame_mode, (u32)set.arcade_frame_color);
  // Division by the framebuffer scale undoes the multiplication made for the box; the viewport
  // position then moves the result to where the window's content starts.
  const ImVec2 a(vp->Pos.x + r.x / sx, vp->Pos.y + r.y / sy);
  const ImVec2 b(vp->Pos.x + (r.x + r.w) / sx, vp->Pos.y + (r.y + r.h) / sy);
  list->AddImage((ImTextureID)(intptr_t)live->texture.id, a, b);
  if (set.arcade_filter >= 1 && set.arcade_filter <= 3) {
    const int intensity = set.arcade_filter == 1   ? set.arcade_grid_intensity
                          : set.arcade_filter == 2 ? set.arcade_scanline_intensity
                                                   : set.arcade_crt_intensity;
    arcade_draw_filter(list, avp, ArcadeBox{(i32)r.x, (i32)r.y, (i32)r.w, (i32)r.h}, set.arcade_filter, intensity);
  }
}

MxuTexture load_asset(const std::string& name, int tolerance) {
  return mxu_platform_load_texture(mxu_shell_asset_path(name.c_str()).c_str(), tolerance);
}

// Fills the global slots from the asset folder. Names the console description leaves null or empty
// either fall back to a default or leave their slot zeroed.
void load_textures(const MxuLauncherState* st, MxuTexture* arcade_logo) {
  MxuTextureSlots& t = g_mxu_textures;
  // Old texture ids are dropped here without being freed, so the slots must hold no live textures
  // on entry.
  memset(&t, 0, sizeof t);
  const std::string img = "assets/img/";
  t.logo = load_asset(st->logo_path && *st->logo_path ? st->logo_path : "assets/img/boxart.tga", -1);
  const MxuConsoleDesc* c = st->console;
  const std::string pad = img + (c && c->pad_picture && *c->pad_picture ? c->pad_picture : "pad.tga");
  t.pad = load_asset(pad, mxu_shell_pad_picture_key(mxu_shell_asset_path(pad.c_str()).c_str()));
  if (c && c->pad_picture_analog && *c->pad_picture_analog) t.pad_analog = load_asset(img + c->pad_picture_analog, -1);
  if (c && c->pad_picture_digital && *c->pad_picture_digital)
    t.pad_digital = load_asset(img + c->pad_picture_digital, -1);
  // Null and empty differ here: null takes the default mark, an empty name means no brand picture
  // at all.
  const char* brand = c && c->brand_picture ? c->brand_picture : "brand_mark.tga";
  if (*brand) t.brand = load_asset(img + brand, -1);
  if (c && c->wordmark_picture && *c->wordmark_picture) t.wordmark = load_asset(img + c->wordmark_picture, -1);
  // The cartridge pictures are loaded only when the model has ports to show them in.
  if (mxu_model_port_count(st) > 0) {
    static const char* const carts[5] = {"cart_empty.tga", "cart_red.tga", "cart_blue.tga", "cart_yellow.tga",
                                         "cart_green.tga"};
    for (int i = 0; i < 5; i++) t.carts[i] = load_asset(img + carts[i], -1);
    t.tpak_empty = load_asset(img + "tpak_empty.tga", -1);
  }
  static const char* const verdicts[4] = {"verdict_ok.tga", "verdict_warn.tga", "verdict_bad.tga", "verdict_none.tga"};
  for (int i = 0; i < 4; i++) t.verdict[i] = load_asset(img + verdicts[i], -1);
  t.memcard = load_asset(img + "memcard.tga", -1);
  if (st->arcade_hook) {
    int w = 0, h = 0, n = 0;
    // Asks for four channels whatever the file holds, to match the RGBA upload. A failed load
    // leaves the logo texture zeroed.
    u8* px = stbi_load(mxu_shell_asset_path("assets/img/arcade_vorn_logo.png").c_str(), &w, &h, &n, 4);
    if (px) {
      mxu_platform_upload_texture(arcade_logo, px, w, h, false);
      stbi_image_free(px);
    }
  }
}

void free_textures(MxuTexture* arcade_logo, LivePicture* live) {
  mxu_platform_free_texture(&live->texture);
  mxu_platform_free_texture(arcade_logo);
  // Walks the slot struct as a plain array, so MxuTextureSlots may hold nothing but MxuTexture
  // members; a field of another type would be freed as a texture.
  MxuTexture* slots = (MxuTexture*)&g_mxu_textures;
  for (size_t i = 0; i < sizeof g_mxu_textures / sizeof(MxuTexture); i++) mxu_platform_free_texture(&slots[i]);
}

// Only the first path is tested. The fallback is returned unchecked, which lets calls nest into a
// chain.
std::string existing_or(const std::string& path, const std::string& fallback) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return fallback;
  fclose(f);
  return path;
}

// SDL can report one press of a recognised pad both as a joystick and as a controller event, so
// both count.
bool is_button_down(u32 type) { return type == SDL_JOYBUTTONDOWN || type == SDL_CONTROLLERBUTTONDOWN; }

// What the loop keeps between frames.
struct Loop {
  MxuPlatform* p;
  MxuLauncherState* st;
  ArcadeMenuState menu;
  MxuModCommitJob* commit = nullptr;  // the run's one job, a local of the run
  bool live_shown = false;  // the live picture was drawn in the last frame
  int held_sink_key = 0;    // scancode whose key-up the sink's press leaves behind
  bool nav_always = false;
  bool arcade = false;
};

// Drains the event queue once per frame. Each event passes a row of filters, and the first one
// that takes it clears pass, which hides it from those below and from ImGui.
void route_events(Loop& L) {
  MxuPlatform* p = L.p;
  MxuLauncherState* st = L.st;
  const float in_scale = p->window_ratio;
  bool button_to_sink = false;
  SDL_Event e;
  // Waits up to 16 ms for the first event, which keeps an idle launcher from spinning; the rest of
  // the queue is then polled without waiting.
  bool have = SDL_WaitEventTimeout(&e, 16) != 0;
  while (have) {
    const u32 type = e.type;
    bool pass = true;
    if (L.arcade && (type == SDL_MOUSEMOTION || type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP ||
                     type == SDL_MOUSEWHEEL))
      pass = false;
    if (pass && in_scale != 1.0f && in_scale > 0) {
      if (type == SDL_MOUSEMOTION) {
        // Window coordinates become logical ones: at a ratio of 2, x 400 becomes 200. The relative
        // motion is scaled alike.
        e.motion.x = (i32)(e.motion.x / in_scale);
        e.motion.y = (i32)(e.motion.y / in_scale);
        e.motion.xrel = (i32)(e.motion.xrel / in_scale);
        e.motion.yrel = (i32)(e.motion.yrel / in_scale);
      } else if (type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP) {
        e.button.x = (i32)(e.button.x / in_scale);
        e.button.y = (i32)(e.button.y / in_scale);
      }
    }
    if (pass && type == SDL_QUIT) {
      // A running commit is not cut off: the wish to close is stored on the job and the loop goes
      // on.
      if (L.commit->armed)
        L.commit->close_after = 1;
      else
        p->quit_requested = 1;
    }
    // During a commit only its dialog is on screen, so events go straight to ImGui and can reach
    // neither the sink nor a binding capture.
    if (pass && L.commit->armed) {
      ImGui_ImplSDL2_ProcessEvent(&e);
      pass = false;
    }
    if (pass && L.held_sink_key && (type == SDL_KEYDOWN || type == SDL_KEYUP) &&
        (int)e.key.keysym.scancode == L.held_sink_key) {
      // The rest of the press the sink took, repeats included.
      if (type == SDL_KEYUP) L.held_sink_key = 0;
      pass = false;
    }
    // Swallows further button presses of the same drain, such as the second report of the press
    // the sink has just taken.
    if (pass && button_to_sink && is_button_down(type)) pass = false;
    // While the live picture is up, a fresh key or button press goes to the host instead of the
    // menu. Key repeats are excluded, so a held key does not count as a new press.
    if (pass && st->raw_event_fn && L.live_shown && ((type == SDL_KEYDOWN && !e.key.repeat) || is_button_down(type))) {
      u32 word = 0;
      if (type == SDL_KEYDOWN)
        word = (u32)e.key.keysym.scancode;
      else if (type == SDL_JOYBUTTONDOWN)
        word = (u32)e.jbutton.which;
      else
        word = (u32)e.cbutton.which;
      st->raw_event_fn(type, word, in_scale);
      if (type == SDL_KEYDOWN)
        L.held_sink_key = (int)e.key.keysym.scancode;
      else
        button_to_sink = true;
      // Cleared at once so that later events of this drain reach the menu. The draw step then no
      // longer sees that a picture was up, so the focus request has to be made here.
      L.live_shown = false;
      L.menu.focus_request = 1;
      g_mxu_pad_nav = 0;
      pass = false;
    }
    // A binding being captured gets the event first; what it takes must not also navigate the
    // menu.
    if (pass && !mxu_binds_capture_event(st, &e)) {
      if (is_button_down(type)) g_mxu_pad_nav = 1;
      ImGui_ImplSDL2_ProcessEvent(&e);
    }
    have = SDL_PollEvent(&e) != 0;
  }
}

// Compares the setting with the window's real state every frame, so a toggle made anywhere takes
// effect without a notification.
void arcade_fullscreen(Loop& L) {
  MxuPlatform* p = L.p;
  MxuLauncherSettings& set = L.st->settings;
  const bool want = set.fullscreen != 0;
  const bool is = (SDL_GetWindowFlags(p->window) & SDL_WINDOW_FULLSCREEN) != 0;
  if (want == is) return;
  if (want) {
    // The windowed size is recorded before the switch, while the window still has it.
    mxu_platform_update_scale(p);
    p->windowed_w = p->logical_w;
    p->windowed_h = p->logical_h;
  }
  if (SDL_SetWindowFullscreen(p->window, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    fprintf(stderr, "[arcade] No se pudo cambiar el modo de pantalla: %s\n", SDL_GetError());
    // After a failure the setting is put back to what the window really is; otherwise the same
    // switch would be tried again in each frame.
    set.fullscreen = (SDL_GetWindowFlags(p->window) & SDL_WINDOW_FULLSCREEN) ? 1 : 0;
  }
}

// Assigns pads, then carries on a pad capture if one is active. The code below the assignments
// handles just the four direction rows of the PSX console.
void pads_and_capture(Loop& L) {
  MxuLauncherState* st = L.st;
  mxu_platform_pad_event(st->opt_motion != 0);
  mxu_binds_psx_autoassign_pads(st);
  mxu_binds_snes_autoassign_pads(st);
  mxu_binds_autoassign_pads(st);
  if (!st->capture_active || !st->capture_pad) return;
  const int player = std::clamp(st->bind_player, 0, 7);
  const i32 pad = st->pad_instance[player];
  // The button that started the capture may still be held. Nothing is taken until the pad is idle,
  // or that press would become the binding.
  if (st->capture_wait_release) {
    if (mxu_platform_pad_is_idle(pad)) st->capture_wait_release = 0;
    return;
  }
  const bool psx = st->console && st->console->id && !strcmp(st->console->id, "psx");
  if (!psx || !st->capture_armed || st->capture_row < 0 || st->capture_row > 3) return;
  // Direction rows 0..3 take the d-pad buttons up, down, left, right.
  const int button = SDL_CONTROLLER_BUTTON_DPAD_UP + st->capture_row;
  if (!(mxu_platform_pad_buttons(pad) & (1u << button))) return;
  // The player index runs from 0 to 7 here, but this call counts from 1.
  mxu_binds_set_pad_button(st, player + 1, st->capture_row, 1, button, 0);
  if (st->capture_all) {
    mxu_input_capture_step(st);
  } else {
    st->capture_active = 0;
    st->capture_pad = 0;
  }
}

// Enter, Up, Down, pad A or the d-pad's up or down this frame.
bool menu_input_this_frame() {
  const ImGuiIO& io = ImGui::GetIO();
  // ImGui's SDL2 backend indexes KeysDown by scancode. The array holds keys that are down, so a
  // held key counts in every frame, not just when first pressed.
  for (int sc : {SDL_SCANCODE_RETURN, SDL_SCANCODE_UP, SDL_SCANCODE_DOWN})
    if (io.KeysDown[sc]) return true;
  const u32 mask = 1u << SDL_CONTROLLER_BUTTON_A | 1u << SDL_CONTROLLER_BUTTON_DPAD_UP |
                   1u << SDL_CONTROLLER_BUTTON_DPAD_DOWN;
  for (int i = 0; i < g_mxu_pad_device_count; i++)
    if (mxu_platform_pad_buttons(g_mxu_pad_devices[i].instance_id) & mask) return true;
  return false;
}

// Begins the ImGui frame. The backends write their own display size and mouse position first, so
// the corrections must come after them and before ImGui::NewFrame, which reads the values.
void new_frame(Loop& L) {
  MxuPlatform* p = L.p;
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  const float in_scale = p->window_ratio;
  if (in_scale != 1.0f && p->logical_w > 0 && p->logical_h > 0) {
    // A zero display size keeps ImGui from laying out or drawing for a minimized window.
    if (SDL_GetWindowFlags(p->window) & SDL_WINDOW_MINIMIZED) {
      io.DisplaySize = ImVec2(0, 0);
    } else {
      io.DisplaySize = ImVec2((float)p->logical_w, (float)p->logical_h);
      io.DisplayFramebufferScale = ImVec2(p->scale, p->scale);
      static const char* const drivers[] = {"windows", "cocoa", "x11", "DIVE", "VMAN"};
      const char* driver = SDL_GetCurrentVideoDriver();
      bool known = false;
      for (const char* d : drivers) known |= driver && !strcmp(driver, d);
      // The mouse is read again from its global position because the backend's value is in window
      // units, not logical ones. This is done only on drivers in the list and while the window has
      // focus.
      if (known && SDL_GetKeyboardFocus() == p->window) {
        int gx = 0, gy = 0, wx = 0, wy = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        SDL_GetWindowPosition(p->window, &wx, &wy);
        io.MousePos = ImVec2((gx - wx) / in_scale, (gy - wy) / in_scale);
      }
    }
  }
  // A scripted click on a window the backend sees neither focused nor
  // hovered (the hidden test window): ImGui gets the click's position.
  float cx = 0, cy = 0;
  if (mxu_dbg_click_position(&cx, &cy) && SDL_GetKeyboardFocus() != p->window && SDL_GetMouseFocus() != p->window) {
    const float s = in_scale > 0 ? in_scale : 1.0f;
    io.MousePos = ImVec2(cx / s, cy / s);
  }
  ImGui::NewFrame();
  // ImGui hides the navigation highlight after mouse use; clearing the flag in each frame keeps
  // the selected item marked.
  if (L.nav_always) ImGui::GetCurrentContext()->NavDisableHighlight = false;
}

}  // namespace

// ---- the loop ------------------------------------------------------------------------

MxuAction mxu_backend_run(MxuPlatform* p, MxuLauncherState* st, const MxuTheme* theme) {
  mxu_boot_mark("mxu:backend_run:begin");
  static Loop L;
  // The object is static, so a second run must wipe what the last one left.
  L = Loop{};
  L.p = p;
  L.st = st;
  L.arcade = st->arcade_hook != nullptr;
  L.menu.focus_request = 1;
  L.menu.options_focus = 1;

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  if (L.arcade) io.ConfigFlags |= ImGuiConfigFlags_NoMouse;
  // Without a file name ImGui neither reads nor writes window positions on disk.
  io.IniFilename = nullptr;
  const char* nav = getenv("ZOV_NAV_ALWAYS");
  L.nav_always = L.arcade || (nav && nav[0] == '1');
  g_mxu_pad_nav = 0;
  g_mxu_theme = *theme;

  ImGui_ImplSDL2_InitForOpenGL(p->window, p->gl_context);
  ImGui_ImplOpenGL3_Init(nullptr);
  // Made now so that the font builds below replace the only font texture.
  ImGui_ImplOpenGL3_CreateDeviceObjects();
  mxu_boot_mark("mxu:imgui_gl_ready");

  // This refers to a member of the global slots, so load_textures zeroes it along with the rest
  // before it loads the logo.
  MxuTexture& arcade_logo = g_mxu_textures.arcade_logo;
  arcade_logo = MxuTexture{0, 0, 0};
  LivePicture live;
  live.texture = MxuTexture{0, 0, 0};
  load_textures(st, &arcade_logo);
  if (!mxu_flag_atlas_load(mxu_shell_asset_path("assets/img/flags.png").c_str()))
    fprintf(stderr, "[mxu] no flag sheet at assets/img/flags.png; flags fall back to the emoji provider\n");
  mxu_boot_mark("mxu:textures_loaded");

  const std::string pixelify = mxu_shell_asset_path("assets/fonts/PixelifySans.ttf");
  std::string main_font = mxu_shell_asset_path(L.arcade ? "assets/fonts/Super Bexil Twins NES.ttf" : "assets/fonts/PixelifySans.ttf");
  // The inner call settles the fallback first: the wanted font, else Pixelify Sans, else Lato.
  main_font = existing_or(main_font, existing_or(pixelify, mxu_shell_asset_path("assets/fonts/LatoLatin-Regular.ttf")));
  const std::string jp = mxu_shell_asset_path("assets/fonts/NotoSansJP-Subset.ttf");
  const std::string symbols = mxu_shell_asset_path("assets/fonts/NotoSansSymbols2-Regular.ttf");
  const std::string emoji = mxu_shell_asset_path("assets/fonts/OpenMoji-black-glyf.ttf");

  const char* script = getenv("ZOV_SCRIPT");
  if (mxu_dbg_script_load(&g_mxu_dbg_script, script) > 0)
    fprintf(stderr, "[dbg] script: %d commands\n", g_mxu_dbg_script.count);

  char* base = SDL_GetBasePath();
  mxu_net_moderation_load(base ? base : "");
  SDL_free(base);

  long smoke_limit = 0;
  if (!mxu_env_int("ZOV_SMOKE_FRAMES", &smoke_limit)) smoke_limit = 0;
  long frames = 0;
  // No real scale is negative, so the first pass always builds the fonts.
  float fonts_scale = -1.0f;
  bool swapped = false;

  // The job lives on this stack frame while a global points to it, so that pointer must be cleared
  // before the function returns.
  MxuModCommitJob job;
  L.commit = &job;
  g_mxu_commit_job = &job;

  for (;;) {
    // 1. Exit test; a finished commit.
    if ((st->action != 0 || p->quit_requested) && !job.armed) break;
    // Collecting may set an action or ask to quit, which is why the exit test is repeated right
    // after it.
    if (mxu_mods_loop_collect(&job, st, p->quit_requested != 0)) p->quit_requested = 1;
    if ((st->action != 0 || p->quit_requested) && !job.armed) break;
    // 3. Smoke frames.
    if (smoke_limit > 0 && ++frames > smoke_limit) {
      if (!job.armed) {
        p->quit_requested = 1;
        continue;
      }
      job.close_after = 1;
    }
    // 4. Events.
    route_events(L);
    // 5. Arcade fullscreen.
    if (L.arcade && !p->quit_requested && !job.close_after) arcade_fullscreen(L);
    // 6. Metrics.
    mxu_platform_update_scale(p);
    // 7. Fonts.
    if (p->scale != fonts_scale || g_mxu_fonts_dirty) {
      mxu_ui_setup_fonts(theme, p->scale, main_font.c_str(), jp.c_str(), symbols.c_str(), emoji.c_str(), L.arcade);
      fonts_scale = p->scale;
      if (!swapped) mxu_boot_mark("mxu:fonts_built");
    }
    // 8. Controllers.
    if (!job.armed) pads_and_capture(L);
    // 9. Gamepad navigation.
    const bool pad_nav =
        !job.armed && !st->capture_active && !st->hotkey_capture && g_mxu_automap_pos < 0 && g_mxu_pad_nav;
    if (pad_nav)
      io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    else
      io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
    // 10. New frame.
    new_frame(L);
    // 11. Draw.
    const bool live_before = L.live_shown;
    if (job.armed) {
      mxu_mods_loop_dialog(&job, theme);
    } else {
      const void* picture = nullptr;
      if (st->live_frame_fn) {
        // Idle means the dashboard's first menu screen with no menu key or button down; the host
        // is told so with each request for a picture.
        const bool idle = st->page == MXU_PAGE_DASHBOARD && L.menu.screen == 0 && !menu_input_this_frame();
        picture = st->live_frame_fn(st->settings.audio_enabled, st->settings.volume, idle ? 1 : 0);
      }
      if (picture) {
        draw_live_picture(st, (const u8*)picture, &live);
        L.live_shown = true;
      } else {
        // The picture has just gone away, so the menu asks for focus again to have an item
        // selected.
        if (live_before) L.menu.focus_request = 1;
        L.live_shown = false;
        mxu_shell_root_window(st, theme, (float)p->logical_w, (float)p->logical_h, &L.menu);
      }
    }
    // 12. Render.
    ImGui::Render();
    // 13, 14. Background preparation, then a requested commit's worker.
    mxu_mods_loop_background_prepare(&job, st, p->quit_requested != 0);
    mxu_mods_loop_start(&job, p->quit_requested != 0);
    // 15. Clear and draw.
    glViewport(0, 0, (int)(io.DisplaySize.x * io.DisplayFramebufferScale.x),
               (int)(io.DisplaySize.y * io.DisplayFramebufferScale.y));
    const MxuColor& clear = theme->colors[0];
    if (L.arcade)
      glClearColor(0, 0, 0, 1);
    else
      glClearColor(clear.r, clear.g, clear.b, clear.a);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // 16. Script.
    if (job.armed) {
      // During a commit the script gets no launcher state, and its end only marks the job to close
      // instead of setting the quit action.
      if (mxu_dbg_script_step(p, nullptr)) job.close_after = 1;
    } else if (mxu_dbg_script_step(p, st)) {
      st->action = MXU_ACTION_QUIT;
    }
    // 17. Swap.
    SDL_GL_SwapWindow(p->window);
    if (!swapped) {
      swapped = true;
      mxu_boot_mark("mxu:first_swap");
    }
  }

  mxu_boot_mark("mxu:action_requested");
  mxu_platform_pads_close();
  mxu_boot_mark("mxu:input_closed");
  // Textures go while the GL context is still in use, ahead of the ImGui backends and the context
  // they belong to.
  free_textures(&arcade_logo, &live);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  mxu_boot_mark("mxu:backend_closed");

  mxu_mods_loop_end(st, p->quit_requested != 0);
  // The action is read after the mods step has ended; free pads are assigned only when a game is
  // about to start.
  if (st->action == MXU_ACTION_PLAY || st->action == MXU_ACTION_RELAUNCH) mxu_binds_psx_assign_free_pads(st);
  g_mxu_commit_job = nullptr;
  mxu_mods_commit_job_destroy(&job);
  L.commit = nullptr;
  // Stays 0 when the window was closed without an action having been chosen.
  return st->action;
}

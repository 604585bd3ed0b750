// The launcher's window and devices.
//
// Sections: environment numbers; open and close; usable bounds, fitting and
// scale; textures; controllers.
#include "launcher/mxu_platform.h"

#include <SDL.h>
#include <GL/gl.h>
#include <stb_image.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "launcher/mxu_dbg.h"

// Brings up SDL, a window and an OpenGL 3.3 core context for the launcher, works out window size
// and UI scale, uploads pictures and tracks game controllers. mxu_platform_open fills the
// MxuPlatform that the sizing functions then read and update; the drawable size, scale and
// window_ratio come from mxu_platform_update_scale, so it runs before the window is fitted and
// again afterwards. Controllers live in two tables: s_pads keeps SDL handles open between calls,
// while g_mxu_pad_devices is the list rebuilt from them on each mxu_platform_pad_event. ZOV_
// environment variables can replace the measured scale and display area. The texture functions
// need the context to be current.
MxuPadDevice g_mxu_pad_devices[MXU_PAD_MAX];
i32 g_mxu_pad_device_count = 0;
u8 g_mxu_platform_started_sdl = 0;

// ---- environment numbers ---------------------------------------------------

bool mxu_env_int(const char* name, long* out) {
  const char* v = getenv(name);
  if (!v || !*v) return false;
  char* end = nullptr;
  // strtol reports overflow only through errno and never clears it, so a stale value would reject
  // a good number.
  errno = 0;
  long n = strtol(v, &end, 10);
  // The whole text must be consumed: "12" passes, while "12ab" stops at 'a' and is refused,
  // leaving *out untouched.
  if (errno || end == v || *end) return false;
  *out = n;
  return true;
}

bool mxu_env_float(const char* name, double* out) {
  const char* v = getenv(name);
  if (!v || !*v) return false;
  char* end = nullptr;
  errno = 0;
  double d = strtod(v, &end);
  // strtod accepts "inf" and "nan" without an error, so the finite check has to refuse them.
  if (errno || end == v || *end || !std::isfinite(d)) return false;
  *out = d;
  return true;
}

bool mxu_parse_size(const char* text, int* w, int* h) {
  if (!text) return false;
  char* end = nullptr;
  errno = 0;
  long a = strtol(text, &end, 10);
  // Base 10 matters here: in "1280x720" the first strtol stops at the 'x', and the second number
  // starts right after it.
  if (errno || end == text || *end != 'x') return false;
  const char* second = end + 1;
  long b = strtol(second, &end, 10);
  if (errno || end == second || *end) return false;
  // The upper limit also keeps both values within int for the casts below. Neither output is
  // written unless both numbers pass.
  if (a <= 0 || b <= 0 || a > 1000000 || b > 1000000) return false;
  *w = (int)a;
  *h = (int)b;
  return true;
}

// A forced scale above 1 and at most 4, else 0.
static double forced_scale() {
  double s = 0;
  if (!mxu_env_float("ZOV_FORCE_SCALE", &s)) return 0;
  return (s > 1.0 && s <= 4.0) ? s : 0;
}

static bool forced_area(int* w, int* h) {
  return mxu_parse_size(getenv("ZOV_FORCE_USABLE_BOUNDS"), w, h);
}

// ---- open and close --------------------------------------------------------

bool mxu_platform_open(MxuPlatform* p, const char* title, int width, int height, SDL_Window** slot) {
  memset(p, 0, sizeof *p);
  mxu_boot_mark("mxu:platform_open:begin");
  SDL_SetMainReady();
  // The Windows DPI hints have no meaning here.
  SDL_SetHintWithPriority(SDL_HINT_JOYSTICK_HIDAPI_PS5, "1", SDL_HINT_DEFAULT);
  SDL_SetHintWithPriority(SDL_HINT_JOYSTICK_HIDAPI_PS5_RUMBLE, "1", SDL_HINT_DEFAULT);
  SDL_SetHintWithPriority(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0", SDL_HINT_DEFAULT);

  const u32 wanted = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR;
  // Must be read before SDL is initialised below, as afterwards SDL_WasInit could no longer tell
  // whether the host had started it.
  const bool nothing_before = SDL_WasInit(0) == 0;
  u32 inited = wanted;
  int rc;
  if (slot) {
    // With a host slot only the subsystems not yet running are started, so that a failed open
    // quits just those and leaves the host's own alone.
    inited = wanted & ~SDL_WasInit(wanted);
    rc = inited ? SDL_InitSubSystem(inited) : 0;
  } else {
    rc = SDL_Init(wanted);
  }
  if (rc != 0) {
    fprintf(stderr, "[launcher] SDL_Init failed: %s\n", SDL_GetError());
    return false;
  }
  const bool started = nothing_before;
  if (started) g_mxu_platform_started_sdl = 1;
  // Undoes this open's SDL start on a failure.
  auto undo_init = [&]() {
    if (slot) {
      if (inited) SDL_QuitSubSystem(inited);
    } else if (started) {
      SDL_Quit();
    } else {
      SDL_QuitSubSystem(wanted);
    }
    if (started) g_mxu_platform_started_sdl = 0;
  };

  SDL_version v;
  SDL_GetVersion(&v);
  fprintf(stderr, "[launcher] SDL runtime %u.%u.%u (%s)\n", v.major, v.minor, v.patch, SDL_GetRevision());

  // SDL applies these attributes when the window and context are created, so they have to be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);

  int w = width, h = height;
  mxu_platform_usable_bounds(&w, &h);
  // A forced scale replaces the shrunken size with the full request times the factor: 1280 x 720
  // at 1.5 asks for 1920 x 1080.
  if (double f = forced_scale(); f > 0) {
    w = (int)(width * f);
    h = (int)(height * f);
  }
  // Both variables must be set; the hidden one alone still gives a visible window.
  const bool hidden = getenv("ZOV_SCRIPT") && getenv("ZOV_TEST_HIDDEN");

  SDL_Window* window = nullptr;
  bool created = false;
  if (slot && *slot) {
    window = *slot;
  } else {
    u32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (hidden) flags |= SDL_WINDOW_HIDDEN;
    window = SDL_CreateWindow(title ? title : "Launcher", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window) {
      fprintf(stderr, "[launcher] SDL_CreateWindow failed: %s\n", SDL_GetError());
      undo_init();
      return false;
    }
    created = true;
  }
  SDL_GLContext ctx = SDL_GL_CreateContext(window);
  if (!ctx) {
    fprintf(stderr, "[launcher] SDL_GL_CreateContext failed: %s\n", SDL_GetError());
    if (created) SDL_DestroyWindow(window);
    undo_init();
    return false;
  }
  p->window = window;
  p->gl_context = ctx;
  // A window created here for an empty slot is handed to the host too, and counts as shared from
  // then on: mxu_platform_close will not destroy it.
  if (slot) {
    *slot = window;
    p->shared_window = 1;
  }
  SDL_GL_MakeCurrent(window, ctx);
  SDL_GL_SetSwapInterval(1);
  if (!hidden && !p->shared_window) SDL_RaiseWindow(window);

  // The scale comes first because mxu_platform_fit_window multiplies the logical size by
  // window_ratio, which is still zero here. A shared window keeps the size its host gave it.
  mxu_platform_update_scale(p);
  if (!p->shared_window) mxu_platform_fit_window(p, width, height);
  mxu_boot_mark("mxu:platform_open:window+gl_ready");
  return true;
}

void mxu_platform_close(MxuPlatform* p) {
  // The context goes before its window. For a shared window just the context is deleted, and SDL
  // keeps running for the host.
  if (p->gl_context) SDL_GL_DeleteContext(p->gl_context);
  p->gl_context = nullptr;
  if (p->window && !p->shared_window) SDL_DestroyWindow(p->window);
  p->window = nullptr;
  SDL_GL_ResetAttributes();
  if (g_mxu_platform_started_sdl && !p->shared_window) {
    SDL_Quit();
    g_mxu_platform_started_sdl = 0;
  }
}

// ---- usable bounds, fitting and scale --------------------------------------

void mxu_platform_usable_bounds(int* w, int* h) {
  int aw = 0, ah = 0;
  if (!forced_area(&aw, &ah)) {
    SDL_Rect r;
    // Display 0 is asked because no window exists yet to tell which display is meant. If the query
    // fails, the requested size stands.
    if (SDL_GetDisplayUsableBounds(0, &r) != 0) return;
    aw = r.w;
    ah = r.h;
  }
  if (aw <= 64 || ah <= 64) return;
  const int room_w = aw - 64, room_h = ah - 64;
  if (*w <= room_w && *h <= room_h) return;
  if (*w <= 0 || *h <= 0) return;
  // One factor for both sides keeps the proportions. With an area of 1064 x 864 the room is 1000 x
  // 800, so a 2000 x 1000 request gets 0.5 and becomes 1000 x 500; the height floor below then
  // lifts it to 1000 x 600.
  const double f = std::min((double)room_w / *w, (double)room_h / *h);
  if (!(f > 0 && f < 1)) return;
  // The floors apply only where they fit the room: 884 is 820 plus the 64 margin, and 664 is 600
  // plus 64. A smaller area gets the plain scaled size.
  int nw = std::min(room_w, std::max((int)(*w * f), aw >= 884 ? 820 : 0));
  int nh = std::min(room_h, std::max((int)(*h * f), ah >= 664 ? 600 : 0));
  if (nw > 0) *w = nw;
  if (nh > 0) *h = nh;
}

void mxu_platform_fit_window(MxuPlatform* p, int w, int h) {
  if (!p->window) return;
  // Turns logical pixels into window pixels; 1 stands in until mxu_platform_update_scale has run.
  const double x = p->window_ratio > 0 ? p->window_ratio : 1.0;
  int ax = 0, ay = 0, aw = 0, ah = 0;
  bool have_area = forced_area(&aw, &ah);
  if (!have_area) {
    SDL_Rect r;
    int display = SDL_GetWindowDisplayIndex(p->window);
    if (display >= 0 && SDL_GetDisplayUsableBounds(display, &r) == 0) {
      ax = r.x;
      ay = r.y;
      aw = r.w;
      ah = r.h;
      have_area = true;
    }
  }
  int sw = (int)(w * x), sh = (int)(h * x);
  if (!have_area) {
    SDL_SetWindowSize(p->window, sw, sh);
    SDL_SetWindowPosition(p->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    mxu_platform_update_scale(p);
    return;
  }
  int top = 0, left = 0, bottom = 0, right = 0;
  // Some window systems cannot report borders; they then count as zero.
  if (SDL_GetWindowBordersSize(p->window, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
  // 16 logical pixels on each side, in window pixels: 32 in total at ratio 1, 48 at 1.5.
  const int m = 2 * (int)(x * 16);
  const int room_w = aw - m - left - right, room_h = ah - m - top - bottom;
  bool maximize = false;
  if (room_w > 0 && room_h > 0 && (sw > room_w || sh > room_h)) {
    sw = std::min(sw, room_w);
    sh = std::min(sh, room_h);
    maximize = true;
  }
  SDL_SetWindowSize(p->window, sw, sh);
  // SDL positions the client area, not the frame, so the left and top borders are added. In a 1920
  // wide area without borders, a 1280 wide window lands at x 320.
  int px = ax + left + (aw - left - right - sw) / 2;
  int py = ay + top + (ah - top - bottom - sh) / 2;
  // A window larger than the area would get a start before its edge; clamping keeps the title bar
  // and left border reachable, and the overflow goes right and down.
  px = std::max(px, ax + left);
  py = std::max(py, ay + top);
  SDL_SetWindowPosition(p->window, px, py);
  // Maximised after sizing, so that restoring the window returns it to the size that fits.
  if (maximize) SDL_MaximizeWindow(p->window);
  mxu_platform_update_scale(p);
}

void mxu_platform_update_scale(MxuPlatform* p) {
  if (!p->window) return;
  int ww = 0, wh = 0;
  SDL_GetWindowSize(p->window, &ww, &wh);
  SDL_GL_GetDrawableSize(p->window, &p->drawable_w, &p->drawable_h);
  double r = (ww > 0 && p->drawable_w > 0) ? (double)p->drawable_w / ww : 1.0;
  // The display's horizontal DPI is consulted only when the drawable is no larger than the window;
  // otherwise the drawable ratio already carries the scaling.
  if (r <= 1.001) {
    float d = 0;
    int display = SDL_GetWindowDisplayIndex(p->window);
    if (display >= 0 && SDL_GetDisplayDPI(display, nullptr, &d, nullptr) == 0 && d > 0 && d / 96.0 > r) r = d / 96.0;
  }
  double s = r > 0 ? r : 1.0;
  const double forced = forced_scale();
  if (forced > 0) s = forced;
  p->logical_w = ww;
  p->logical_h = wh;
  p->window_ratio = 1.0f;
  p->scale = (float)s;
  // When window units are real pixels, the logical size has to be divided out: a 1920 x 1080
  // window and drawable at 144 dpi give scale 1.5, logical 1280 x 720 and window_ratio 1.5. When
  // SDL already scales, say window 1280 and drawable 2560, the scale is 2 but the logical width
  // stays 1280 and the ratio 1, unless a scale is forced.
  if (s > 1 && ww >= 1 && (p->drawable_w == ww || forced > 0)) {
    p->logical_w = (int)(p->drawable_w / s);
    p->logical_h = (int)(p->drawable_h / s);
    if (p->logical_w > 0) p->window_ratio = (float)ww / p->logical_w;
  }
}

// ---- textures ----------------------------------------------------------------

void mxu_platform_color_key(u8* rgba, int w, int h, int tolerance) {
  if (tolerance < 0 || w <= 0 || h <= 0) return;
  const u8 kr = rgba[0], kg = rgba[1], kb = rgba[2];
  const size_t n = (size_t)w * h;
  for (size_t i = 0; i < n; i++) {
    u8* px = rgba + i * 4;
    // Each channel is compared on its own: a key value of 200 with tolerance 10 matches 190 to
    // 210. Only alpha is changed, and the first pixel itself becomes transparent.
    if (abs(px[0] - kr) <= tolerance && abs(px[1] - kg) <= tolerance && abs(px[2] - kb) <= tolerance) px[3] = 0;
  }
}

MxuTexture mxu_platform_load_texture(const char* path, int tolerance) {
  MxuTexture t = {0, 0, 0};
  if (!path || !*path) return t;
  int w = 0, h = 0, n = 0;
  // Asking for 4 channels makes stb_image return RGBA whatever the file holds, as the colour key
  // and the upload both step by 4 bytes.
  u8* px = stbi_load(path, &w, &h, &n, 4);
  if (!px) return t;
  mxu_platform_color_key(px, w, h, tolerance);
  mxu_platform_upload_texture(&t, px, w, h, true);
  stbi_image_free(px);
  return t;
}

bool mxu_platform_upload_texture(MxuTexture* t, const u8* rgba, int w, int h, bool linear) {
  if (!rgba || w <= 0 || h <= 0) return false;
  if (t->id == 0) {
    GLuint id = 0;
    glGenTextures(1, &id);
    if (!id) return false;
    t->id = id;
    // A zero size cannot equal the incoming one, which forces the glTexImage2D branch to allocate
    // storage for the new texture.
    t->width = t->height = 0;
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  glBindTexture(GL_TEXTURE_2D, t->id);
  const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
  // GL's default minifying filter expects mipmaps; only level 0 is uploaded, so the texture would
  // be incomplete without this. Being set on each upload, the filter can also change for an
  // existing texture.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Storage of the same size is reused and overwritten; a different size reallocates it under the
  // same id, so holders of the id stay valid.
  if (t->width == w && t->height == h) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    t->width = w;
    t->height = h;
  }
  return true;
}

void mxu_platform_free_texture(MxuTexture* t) {
  if (t->id) {
    GLuint id = t->id;
    glDeleteTextures(1, &id);
  }
  *t = MxuTexture{0, 0, 0};
}

// ---- controllers ---------------------------------------------------------------

namespace {
// An open controller. The slot is free when pad is null; id alone cannot tell, since 0 is a valid
// instance id. gyro is 1 while this code has the sensor switched on.
struct OpenPad {
  i32 id;
  SDL_GameController* pad;
  i32 gyro;
};
OpenPad s_pads[MXU_PAD_MAX];

OpenPad* find_open(i32 id) {
  for (auto& s : s_pads)
    if (s.pad && s.id == id) return &s;
  return nullptr;
}

void close_slot(OpenPad* s) {
  // The sensor has to be switched off while the handle is still valid.
  if (s->gyro) SDL_GameControllerSetSensorEnabled(s->pad, SDL_SENSOR_GYRO, SDL_FALSE);
  SDL_GameControllerClose(s->pad);
  *s = OpenPad{0, nullptr, 0};
}

void copy_text(char* dst, size_t size, const char* src) {
  snprintf(dst, size, "%s", src ? src : "");
}
}  // namespace

// Walks SDL's device list, reuses or opens a handle for each controller, fills the public list,
// then closes handles whose device was not listed. Joystick indices shift as devices come and go,
// so handles are matched by instance id, which stays fixed while a device is connected.
i32 mxu_platform_pad_event(bool sensors) {
  g_mxu_pad_device_count = 0;
  memset(g_mxu_pad_devices, 0, sizeof g_mxu_pad_devices);
  const int n = SDL_NumJoysticks();
  for (int i = 0; i < n && g_mxu_pad_device_count < MXU_PAD_MAX; i++) {
    if (!SDL_IsGameController(i)) continue;
    const i32 id = SDL_JoystickGetDeviceInstanceID(i);
    if (id < 0) continue;
    OpenPad* s = find_open(id);
    if (!s) {
      for (auto& f : s_pads)
        if (!f.pad) {
          s = &f;
          break;
        }
      if (!s) continue;
      SDL_GameController* gc = SDL_GameControllerOpen(i);
      if (!gc) continue;
      *s = OpenPad{id, gc, 0};
      char guid[40] = "";
      SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(i), guid, sizeof guid);
      const char* name = SDL_GameControllerName(gc);
      char* mapping = SDL_GameControllerMapping(gc);
      fprintf(stderr, "[launcher] gamepad opened: id=%u name=\"%s\" guid=%s mapping=\"%s\"\n", (unsigned)id,
              name && *name ? name : "Gamepad", guid[0] ? guid : "unknown", mapping ? mapping : "");
      // SDL allocates the mapping string and leaves it to the caller to release.
      if (mapping) SDL_free(mapping);
    }
    MxuPadDevice& d = g_mxu_pad_devices[g_mxu_pad_device_count++];
    d.instance_id = id;
    const char* name = SDL_GameControllerName(s->pad);
    copy_text(d.name, sizeof d.name, name && *name ? name : "Gamepad");
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(i), d.guid, sizeof d.guid);
    if (sensors) {
      if (SDL_GameControllerHasSensor(s->pad, SDL_SENSOR_GYRO)) {
        // Marked as on only when SDL accepts it, so a failed attempt is repeated on the next call.
        if (!s->gyro && SDL_GameControllerSetSensorEnabled(s->pad, SDL_SENSOR_GYRO, SDL_TRUE) == 0) s->gyro = 1;
        float data[3];
        if (s->gyro && SDL_GameControllerGetSensorData(s->pad, SDL_SENSOR_GYRO, data, 3) == 0) {
          // The third gyro value is the turn rate around the z axis, in radians per second.
          // has_gyro_sample stays 0 when no reading was obtained, which tells that apart from a
          // true rate of 0.
          d.gyro_sample = data[2];
          d.has_gyro_sample = 1;
        }
      }
    } else if (s->gyro) {
      SDL_GameControllerSetSensorEnabled(s->pad, SDL_SENSOR_GYRO, SDL_FALSE);
      s->gyro = 0;
    }
  }
  // Runs after the list is complete, because a handle counts as gone only when its id is missing
  // from the whole list.
  for (auto& s : s_pads) {
    if (!s.pad) continue;
    bool listed = false;
    for (int k = 0; k < g_mxu_pad_device_count; k++) listed |= g_mxu_pad_devices[k].instance_id == s.id;
    if (!listed) close_slot(&s);
  }
  return g_mxu_pad_device_count;
}

bool mxu_platform_pad_is_idle(i32 instance_id) {
  OpenPad* s = find_open(instance_id);
  if (!s) return true;
  // 0 to 20 spans SDL's buttons from A to the touchpad press.
  for (int b = 0; b <= 20; b++)
    if (SDL_GameControllerGetButton(s->pad, (SDL_GameControllerButton)b)) return false;
  // The six axes are both sticks and the two triggers. A value of 7999 either way still counts as
  // idle, 8000 does not.
  for (int a = 0; a < 6; a++) {
    int v = SDL_GameControllerGetAxis(s->pad, (SDL_GameControllerAxis)a);
    if (v > 7999 || v < -7999) return false;
  }
  return true;
}

u32 mxu_platform_pad_buttons(i32 instance_id) {
  OpenPad* s = find_open(instance_id);
  if (!s) return 0;
  u32 mask = 0;
  for (int b = 0; b <= 20; b++)
    if (SDL_GameControllerGetButton(s->pad, (SDL_GameControllerButton)b)) mask |= 1u << b;
  return mask;
}

// Call this while SDL is still running: mxu_platform_close may end in SDL_Quit and does not
// release these handles itself. g_mxu_pad_devices keeps its last contents until the next
// mxu_platform_pad_event.
void mxu_platform_pads_close() {
  for (auto& s : s_pads)
    if (s.pad) close_slot(&s);
}

// The UI test script, pushed input, screenshots and start-up timing marks.
//
// Sections: timing marks; script text; pushed input; the step; screenshots.
#include "launcher/mxu_dbg.h"

#include <SDL.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/cyc_png.h"
#include "launcher/mxu_input.h"
#include "launcher/mxu_platform.h"
#include "launcher/mxu_state.h"

// Drives the launcher's UI from text commands and provides timing marks and screenshots.
// mxu_dbg_script_load splits a text into commands, and each call of mxu_dbg_script_step runs at
// most one of those in the global script, by editing the launcher state, pushing SDL events or
// reading back the framebuffer. A key's release is held until the next step or key press, and a
// click's position is replayed for a few polls. Both live in unlocked file-level variables, so the
// calls belong on one thread.
MxuDbgScript g_mxu_dbg_script;

// ---- timing marks -----------------------------------------------------------

bool mxu_boot_marks_wanted(const char* psx_value, const char* zov_value) {
  // The second value counts only when the first is null or empty: "0" in the first turns the marks
  // off even if the second is "1".
  const char* v = (psx_value && *psx_value) ? psx_value : zov_value;
  if (!v) return false;
  // Only the first character matters, so "01" is off and "no" is on.
  return *v && *v != '0';
}

void mxu_boot_mark(const char* label) {
  // The environment is read on the first call only; later changes to it have no effect.
  static int decided = -1;  // -1 not yet, 0 off, 1 on
  static u64 start = 0, prev = 0;
  static double freq = 0;
  if (decided < 0) {
    decided = mxu_boot_marks_wanted(getenv("PSX_LAUNCHER_BOOT_TIMING"), getenv("ZOV_BOOT_TIMING")) ? 1 : 0;
    if (decided) {
      freq = (double)SDL_GetPerformanceFrequency();
      if (freq <= 0) decided = 0;
      // Time counts from the first mark, not from process start, so that mark itself prints about
      // 0 ms.
      start = prev = SDL_GetPerformanceCounter();
    }
  }
  if (!decided) return;
  const u64 now = SDL_GetPerformanceCounter();
  // Ticks become milliseconds: at 10,000,000 ticks per second, a difference of 25,000 prints as
  // 2.5 ms.
  fprintf(stderr, "[boot-timing] +%7.1f ms  total %7.1f ms  %s\n", (double)(now - prev) * 1000.0 / freq,
          (double)(now - start) * 1000.0 / freq, label && *label ? label : "?");
  fflush(stderr);
  prev = now;
}

// ---- script text ----------------------------------------------------------------

int mxu_dbg_script_load(MxuDbgScript* s, const char* text) {
  memset(s, 0, sizeof *s);
  if (!text || !*text) return 0;
  // The commands will point into this copy, so the caller's text need not outlive the call. For
  // the same reason a MxuDbgScript copied by value would still point into the original. Text
  // beyond the buffer is cut.
  snprintf(s->text, sizeof s->text, "%s", text);
  char* p = s->text;
  while (*p && s->count < MXU_DBG_MAX_COMMANDS) {
    char* end = strchr(p, ';');
    if (end) *end = 0;
    while (*p == ' ' || *p == '\t') p++;
    // Empty pieces are skipped: "view:settings; wait:5;;quit" yields three commands. Only leading
    // blanks are trimmed, so a blank before a semicolon stays part of the command.
    if (*p) s->commands[s->count++] = p;
    if (!end) break;
    p = end + 1;
  }
  return s->count;
}

// ---- pushed input -------------------------------------------------------------

namespace {
bool s_pending_up = false;
SDL_Event s_up;
int s_click_frames = 0;
float s_click_x = 0, s_click_y = 0;
}  // namespace

void mxu_dbg_flush_pending() {
  if (!s_pending_up) return;
  s_pending_up = false;
  SDL_PushEvent(&s_up);
}

int mxu_dbg_push_key(MxuPlatform* p, int sdl_key) {
  // There is room for one held release. Without this flush a second key would overwrite the first
  // one's release and leave that key down.
  mxu_dbg_flush_pending();
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.windowID = p && p->window ? SDL_GetWindowID(p->window) : 0;
  e.key.keysym.sym = sdl_key;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(sdl_key);
  int rc = SDL_PushEvent(&e);
  // Copying the press keeps window, key and scancode identical in the release. It is sent later so
  // that the UI sees the key down for a frame.
  s_up = e;
  s_up.type = SDL_KEYUP;
  s_up.key.state = SDL_RELEASED;
  s_pending_up = true;
  return rc;
}

bool mxu_dbg_click_position(float* x, float* y) {
  if (s_click_frames <= 0) return false;
  // Every successful call uses up one of the three frames, so poll this once per frame; the fourth
  // call returns false and leaves x and y untouched.
  s_click_frames--;
  *x = s_click_x;
  *y = s_click_y;
  return true;
}

static void push_click(MxuPlatform* p, float fx, float fy) {
  const int x = (int)fx, y = (int)fy;
  const u32 wid = p->window ? SDL_GetWindowID(p->window) : 0;
  // Moves the real cursor too, so code that polls the mouse agrees with the pushed motion.
  if (p->window) SDL_WarpMouseInWindow(p->window, x, y);
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = wid;
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
  memset(&e, 0, sizeof e);
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = wid;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_PRESSED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
  // SDL_PushEvent copies the event, so the struct can be reused for the release.
  e.type = SDL_MOUSEBUTTONUP;
  e.button.state = SDL_RELEASED;
  SDL_PushEvent(&e);
  // Press frame, release frame and one to settle.
  s_click_frames = 3;
  s_click_x = (float)x;
  s_click_y = (float)y;
}

// ---- the step -------------------------------------------------------------------

static bool starts(const char* s, const char* prefix, const char** rest) {
  size_t n = strlen(prefix);
  if (strncmp(s, prefix, n) != 0) return false;
  *rest = s + n;
  return true;
}

// The callback fires only on a real change. Entering also requires netplay to be enabled; leaving
// does not.
static void set_room(MxuLauncherState* st, bool on) {
  if (on) {
    if (st->netplay_enabled && !st->room_flag) {
      st->room_flag = 1;
      if (st->room_notify) st->room_notify(1);
    }
  } else if (st->room_flag) {
    st->room_flag = 0;
    if (st->room_notify) st->room_notify(0);
  }
}

static void set_page(MxuLauncherState* st, int page) {
  // Must run before the page is overwritten, since it compares the old page with the new one.
  if (st->page == 3 && page != 3) st->lobbies_active = 0;
  st->page = (MxuPage)page;
}

static void view_command(MxuLauncherState* st, const char* name) {
  static const struct {
    const char* name;
    int page;
    int room;  // 1: enter netplay first, -1: leave it
  } views[] = {{"dashboard", 0, -1}, {"settings", 1, 0},     {"controller", 2, 0}, {"assist_tools", 5, 0},
               {"credits", 6, 0},    {"netplay_mode", 8, 1}, {"netplay", 3, 1},    {"lobby", 7, 1}};
  for (const auto& v : views) {
    if (strcmp(name, v.name) != 0) continue;
    if (v.room < 0) set_room(st, false);
    if (v.room > 0) set_room(st, true);
    // set_page clears this only when leaving page 3, so a repeated "netplay" on that page needs
    // the reset here.
    if (!strcmp(name, "netplay")) st->lobbies_active = 0;
    set_page(st, v.page);
    return;
  }
}

static int control_count(const MxuLauncherState* st) {
  // Bounds the index of "capbtn:": psx accepts 0 to 23, and 12 controls are assumed while no
  // console is set.
  if (!st->console) return 12;
  int n = st->console->control_count;
  return n > 24 ? 24 : n;
}

bool mxu_dbg_script_step(MxuPlatform* p, MxuLauncherState* state) {
  // Read before the flush clears it; the key check below needs to know that a release went out in
  // this step.
  const bool released = s_pending_up;
  mxu_dbg_flush_pending();
  MxuDbgScript& s = g_mxu_dbg_script;
  if (s.count <= 0) return false;
  if (state && state->action != 0) return false;
  // After "wait:3" the next three steps do nothing and the fourth runs the following command.
  if (s.wait > 0) {
    s.wait--;
    return false;
  }
  if (s.pos >= s.count) return true;
  const char* cmd = s.commands[s.pos];
  const char* arg = nullptr;
  // A key's up and the next key's down in one frame would merge into one
  // held key for Dear ImGui 1.86, which keeps no input queue.
  if (released && strncmp(cmd, "key:", 4) == 0) return false;
  // Without a launcher state only window-level commands and "quit" may run. Others return before
  // pos advances, so they are tried again on later steps and never touch the null state.
  if (!state) {
    static const char* const windowed[] = {"size:", "click:", "key:", "text:", "wait:", "shot:"};
    bool allowed = !strcmp(cmd, "quit");
    for (const char* w : windowed) allowed |= strncmp(cmd, w, strlen(w)) == 0;
    if (!allowed) return false;
  }
  s.pos++;
  if (starts(cmd, "view:", &arg)) {
    view_command(state, arg);
  } else if (starts(cmd, "player:", &arg)) {
    int n = atoi(arg);
    state->bind_player = n < 0 ? 0 : n > 7 ? 7 : n;
  } else if (starts(cmd, "capbtn:", &arg)) {
    int n = atoi(arg);
    if (n >= 0 && n < control_count(state)) mxu_input_begin_capture(state, n);
  } else if (starts(cmd, "caphk:", &arg)) {
    int n = atoi(arg);
    if (n >= 0 && n <= 17) {
      // Clears the other capture modes so that the next input goes to the hotkey alone.
      state->capture_active = 0;
      state->camera_capture = 0;
      state->hotkey_capture = 1;
      state->hotkey_capture_index = n;
    }
  } else if (starts(cmd, "size:", &arg)) {
    int w = 0, h = 0;
    if (sscanf(arg, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && p->window) {
      SDL_SetWindowSize(p->window, w, h);
      mxu_platform_update_scale(p);
    }
  } else if (starts(cmd, "click:", &arg)) {
    float x = 0, y = 0;
    if (sscanf(arg, "%f,%f", &x, &y) == 2) push_click(p, x, y);
  } else if (starts(cmd, "key:", &arg)) {
    if (!strcmp(arg, "escape")) {
      mxu_dbg_push_key(p, SDLK_ESCAPE);
    } else {
      SDL_Keycode k = SDL_GetKeyFromName(arg);
      if (k != SDLK_UNKNOWN)
        mxu_dbg_push_key(p, k);
      else
        fprintf(stderr, "[dbg] unknown key: %s\n", arg);
    }
  } else if (starts(cmd, "text:", &arg)) {
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_TEXTINPUT;
    e.text.windowID = p->window ? SDL_GetWindowID(p->window) : 0;
    snprintf(e.text.text, sizeof e.text.text, "%s", arg);
    SDL_PushEvent(&e);
  } else if (starts(cmd, "wait:", &arg)) {
    int n = atoi(arg);
    s.wait = n > 0 ? n : 0;
  } else if (starts(cmd, "shot:", &arg)) {
    mxu_dbg_screenshot(arg, p->drawable_w, p->drawable_h);
  } else if (!strcmp(cmd, "quit")) {
    return true;
  } else {
    fprintf(stderr, "[dbg] unknown command: %s\n", cmd);
  }
  return false;
}

// ---- screenshots ---------------------------------------------------------------

bool mxu_dbg_screenshot(const char* path, int w, int h) {
  bool ok = false;
  if (path && *path && w > 0 && h > 0) {
    // Widening w first makes the product size_t arithmetic, so a large frame does not overflow
    // int.
    std::vector<u8> rgba((size_t)w * h * 4);
    std::vector<u32> px((size_t)w * h);
    // Drains earlier errors, so the check after the read reports on this read alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL rows run bottom to top.
    for (int y = 0; y < h; y++) {
      // Flips the rows: with h = 3, output row 0 comes from GL row 2.
      const u8* src = &rgba[(size_t)(h - 1 - y) * w * 4];
      u32* dst = &px[(size_t)y * w];
      // Packs red, green and blue and drops alpha: 255, 128, 0 becomes 0xFF8000.
      for (int x = 0; x < w; x++) dst[x] = (u32)src[x * 4] << 16 | (u32)src[x * 4 + 1] << 8 | src[x * 4 + 2];
    }
    // A failed read stops here, before any file is written.
    ok = glGetError() == GL_NO_ERROR && cyc_png_write(path, px.data(), w, h);
  }
  if (ok)
    fprintf(stderr, "[dbg] shot -> %s (%dx%d)\n", path, w, h);
  else
    fprintf(stderr, "[dbg] shot FAILED -> %s\n", path ? path : "");
  return ok;
}

// The arcade menu's open-ROM and start-mode hook: the desktop's file dialog
// (zenity) or, where it cannot serve, the launcher's built-in browser in a
// loop of its own; the ROM check; rom.cfg; the preview's restart.
//
// Sections: 1. names, 2. rom.cfg, 3. the dialogs, 4. the hook.
#include "game/arcade_launcher.h"

#include <GL/gl.h>
#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "game/arcade_main.h"
#include "game/arcade_preview.h"
#include "game/shared/arcade_shared.h"
#include "launcher/mxu_dbg.h"
#include "launcher/mxu_picker.h"
#include "launcher/mxu_platform.h"
#include "launcher/mxu_theme.h"
#include "platform/cyc_os.h"

// ------------------------------------------------------------------ 1. names

bool arcade_utf8_valid(const char* text, size_t n) {
  const unsigned char* s = (const unsigned char*)text;
  for (size_t i = 0; i < n;) {
    const unsigned c = s[i];
    size_t len;
    unsigned cp;
    if (c < 0x80) {
      i++;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      len = 2, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4, cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (size_t k = 1; k < len; k++) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = cp << 6 | (s[i + k] & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

// ---------------------------------------------------------------- 2. rom.cfg

namespace {

// Saves the path as rom.cfg's one line through "%s.tmp"; any failure removes
// the temporary file and keeps the old rom.cfg.
void remember_rom(const char* path) {
  if (!g_arcade_rom_cfg_path[0]) return;
  // rom.cfg holds one line: a path with a line break would read back as
  // another path, so such a choice counts for this run only.
  if (strpbrk(path, "\r\n")) return;
  char tmp[1100];
  if ((size_t)snprintf(tmp, sizeof tmp, "%s.tmp", g_arcade_rom_cfg_path) >= sizeof tmp) return;
  FILE* f = fopen(tmp, "w");
  if (!f) return;
  bool ok = fprintf(f, "%s\n", path) >= 0 && fflush(f) == 0 && !ferror(f);
  ok = fclose(f) == 0 && ok;
  if (!ok || !cyc_os_replace_file(tmp, g_arcade_rom_cfg_path, false)) unlink(tmp);
}

void restart_preview() {
  arcade_preview_stop();
  g_arcade_preview_audio_failed = 0;
  g_arcade_preview_tried = 0;
}

// ------------------------------------------------------------ 3. the dialogs

enum DialogAnswer { DIALOG_CHOSEN, DIALOG_CANCELLED, DIALOG_FAILED };

const char* const k_patterns[1] = {"*.nes"};
const char* const k_filter_label = "NES ROM (*.nes)";

// The built-in browser in a loop of its own on the launcher's window (the
// current OpenGL window), with an ImGui context of its own: the hook is
// called in the middle of the launcher's frame. The UI test script's window
// commands step here too; its "quit", like closing the window, cancels (the
// launcher then sees the quit itself).
DialogAnswer browse_builtin(char* out, size_t size) {
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  SDL_GLContext gl = SDL_GL_GetCurrentContext();
  if (!window || !gl) return DIALOG_FAILED;
  MxuPlatform p;
  memset(&p, 0, sizeof p);
  p.shared_window = 1;
  p.window = window;
  p.gl_context = gl;
  mxu_platform_update_scale(&p);

  ImGuiContext* outer = ImGui::GetCurrentContext();
  ImFontAtlas* atlas = outer ? ImGui::GetIO().Fonts : nullptr;
  const ImTextureID outer_texture = atlas ? atlas->TexID : nullptr;
  ImGuiContext* inner = ImGui::CreateContext(atlas);
  ImGui::SetCurrentContext(inner);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  ImGui_ImplSDL2_InitForOpenGL(window, gl);
  ImGui_ImplOpenGL3_Init(nullptr);

  bool finished = false, chosen = false, quit = false;
  MxuPickerRequest request;
  request.mode = MXU_PICKER_OPEN;
  request.patterns.assign(k_patterns, k_patterns + 1);
  request.filter_label = k_filter_label;
  request.completion = [&](const char* path) {
    finished = true;
    chosen = path != nullptr;
    if (path) snprintf(out, size, "%s", path);
  };
  mxu_picker_open_builtin(nullptr, std::move(request));
  while (!finished && !quit) {
    SDL_Event e;
    bool have = SDL_WaitEventTimeout(&e, 16) != 0;
    for (; have; have = SDL_PollEvent(&e) != 0) {
      if (e.type == SDL_QUIT) quit = true;
      ImGui_ImplSDL2_ProcessEvent(&e);
    }
    mxu_platform_update_scale(&p);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    if (p.window_ratio != 1.0f && p.logical_w > 0 && p.logical_h > 0) {
      io.DisplaySize = ImVec2((float)p.logical_w, (float)p.logical_h);
      io.DisplayFramebufferScale = ImVec2(p.scale, p.scale);
    }
    ImGui::NewFrame();
    mxu_picker_builtin_modal(nullptr, &g_mxu_theme);
    ImGui::Render();
    glViewport(0, 0, p.drawable_w, p.drawable_h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (mxu_dbg_script_step(&p, nullptr)) quit = true;
    SDL_GL_SwapWindow(window);
  }
  if (!finished) {
    // Closed without an answer: drop the request uncalled.
    g_mxu_picker.completion = nullptr;
    g_mxu_picker.active = false;
  }
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(inner);
  ImGui::SetCurrentContext(outer);
  if (outer) {
    // The font texture is the outer backend's again; the keys pressed
    // meanwhile never reached its context, so none counts as held.
    atlas->SetTexID(outer_texture);
    ImGui::GetIO().AddFocusEvent(false);
    ImGui::GetIO().AddFocusEvent(true);
  }
  if (quit) {
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
  }
  return chosen ? DIALOG_CHOSEN : DIALOG_CANCELLED;
}

// The desktop's dialog (zenity), else the built-in browser.
DialogAnswer choose_file(char* out, size_t size) {
  if (size) out[0] = 0;
  switch (mxu_picker_zenity(nullptr, MXU_PICKER_OPEN, k_patterns, 1, k_filter_label, out, size)) {
    case MXU_NATIVE_CHOSEN:
      return DIALOG_CHOSEN;
    case MXU_NATIVE_CANCELLED:
      return DIALOG_CANCELLED;
    default:
      return browse_builtin(out, size);
  }
}

}  // namespace

// ------------------------------------------------------------------ 4. the hook

int32_t arcade_launcher_open_rom(int32_t mode) {
  if (mode > 3) return -1;
  if (mode >= 0) {
    if (!g_arcade_rom_path[0]) return 0;
    if (arcade_rom_is_valid(g_arcade_rom_path)) {
      g_arcade_start_mode = mode;
      return 1;
    }
    g_arcade_rom_path[0] = 0;
    restart_preview();
    return -2;
  }
  // Room for a name past the limit, so that it is refused rather than cut.
  char path[4096];
  const DialogAnswer a = choose_file(path, sizeof path);
  if (a == DIALOG_CANCELLED) return -3;
  if (a != DIALOG_CHOSEN) return -1;
  return arcade_launcher_take_rom(path);
}

int32_t arcade_launcher_take_rom(const char* path) {
  const size_t n = strlen(path);
  if (n >= sizeof g_arcade_rom_path || !arcade_utf8_valid(path, n) || !arcade_rom_is_valid(path)) return -2;
  memcpy(g_arcade_rom_path, path, n + 1);
  remember_rom(path);
  restart_preview();
  return 1;
}

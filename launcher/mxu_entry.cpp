// mxu_run_window: the picker self-test, the netplay hand-off, the window,
// the state, the loop and the results for the host.
#include "launcher/mxu_entry.h"

#include <SDL.h>
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "launcher/mxu_backend.h"
#include "launcher/mxu_dbg.h"
#include "launcher/mxu_glue.h"
#include "launcher/mxu_host_cfg.h"
#include "launcher/mxu_model.h"
#include "launcher/mxu_picker.h"
#include "launcher/mxu_platform.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/binds/mxu_binds.h"
#include "launcher/mxu_ui_pages.h"

// Runs one launcher session from start to result code. A picker self-test or a netplay hand-off
// ends the call before any window opens. Otherwise the window opens at its remembered size, the
// settings block and bindings fill the state, and the backend loop returns an action. That action
// decides the return code and which globals the host finds filled, after the window size and
// settings have been saved.
MxuLauncherSettings* g_mxu_settings_exchange = nullptr;
int g_mxu_last_action = 0;

// The comparison is exact, so "False" or "00" still asks for the test.
bool mxu_picker_selftest_wanted(const char* value) {
  return value && *value && strcmp(value, "0") != 0 && strcmp(value, "false") != 0;
}

static int picker_selftest() {
  // Whether the native dialog can run here at all, not a constant.
  printf("[picker-selftest] native_available=%d\n", mxu_picker_native_available() ? 1 : 0);
  char path[512] = "";
  const bool got =
      mxu_picker_zenity("Select game file", MXU_PICKER_OPEN, nullptr, 0, nullptr, path, sizeof path) == MXU_NATIVE_CHOSEN;
  printf("[picker-selftest] result=%d path=[%s]\n", got ? 1 : 0, got ? path : "");
  printf("[picker-selftest] builtin_fallback=%s\n", "no");
  fflush(stdout);
  // The same code as a window that failed to open, so the host does not go on to start a game.
  return 2;
}

static void set_window_icon(SDL_Window* window, const char* path) {
  if (!window || !path || !*path) return;
  int w = 0, h = 0, n = 0;
  // Four channels are forced whatever the file holds, which is what makes the 4 * w pitch below
  // right.
  unsigned char* px = stbi_load(path, &w, &h, &n, 4);
  if (!px) return;
  // The surface borrows px without copying it, so the pixels must outlive the surface and are
  // freed last.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px, w, h, 32, 4 * w, SDL_PIXELFORMAT_RGBA32);
  if (s) {
    SDL_SetWindowIcon(window, s);
    SDL_FreeSurface(s);
  }
  stbi_image_free(px);
}

// The same bounds as mxu_parse_int, so a size written here is accepted when read back.
static bool in_ini_range(int v) { return v >= 200 && v <= 16384; }

int mxu_run_window(const char* title, void*, const MxuLauncherDesc* desc, void*, const char* rom_path) {
  // Cleared before the early returns, so those leave no path or action from an earlier run.
  g_mxu_relaunch_path[0] = 0;
  g_mxu_last_action = 0;
  if (mxu_picker_selftest_wanted(getenv("MORVEX_UI_PICKER_SELFTEST"))) return picker_selftest();
  int handoff_result = 1;
  if (mxu_netplay_handoff(desc, rom_path, nullptr, &handoff_result)) return handoff_result;
  mxu_boot_mark("mxu:run_window:enter");

  char ini[1024] = "";
  const bool have_ini = desc && mxu_window_ini_path(desc->config_path, ini, sizeof ini);
  int w = 1100, h = 880;
  if (have_ini && !mxu_window_ini_read(ini, &w, &h)) {
    w = 1100;
    h = 880;
  }

  static MxuPlatform platform;
  MxuPlatform* p = &platform;
  if (!mxu_platform_open(p, title ? title : "Launcher", w, h, desc ? desc->window_slot : nullptr)) return 2;
  p->windowed_w = w;
  p->windowed_h = h;
  if (desc) set_window_icon(p->window, desc->icon_path);
  if (desc && !desc->opt_resume) mxu_host_cfg_load(desc);

  // The state is one run's; large, so not on the stack.
  static MxuLauncherState state;
  static MxuLauncherSettings own_block;
  MxuLauncherSettings* block = g_mxu_settings_exchange ? g_mxu_settings_exchange : &own_block;
  mxu_model_init(&state, block, desc, rom_path);
  state.show_save_note = desc && desc->console_name && strcasecmp(desc->console_name, "SUPER NINTENDO") == 0;
  mxu_binds_load_for_console(&state, desc ? desc->config_path : nullptr, desc ? desc->binds_path : nullptr);
  static MxuLauncherSettings at_start;
  // The copy is taken after the model and bindings are loaded, so what they set counts as the
  // starting point that mxu_host_cfg_save receives.
  at_start = state.settings;
  mxu_boot_mark("mxu:model+binds_ready");

  MxuTheme theme;
  mxu_theme_apply(&theme, desc ? desc->console_id : nullptr);
  const MxuAction action = mxu_backend_run(p, &state, &theme);
  g_mxu_last_action = action;

  // This needs the live window, so it comes before mxu_platform_close. have_ini also implies that
  // desc is not null.
  if (have_ini) {
    const bool fullscreen = p->window && (SDL_GetWindowFlags(p->window) & SDL_WINDOW_FULLSCREEN);
    const bool arcade = desc->arcade_hook != nullptr;
    // With an arcade hook in fullscreen, the stored windowed size is saved in place of the
    // fullscreen one.
    const int sw = arcade && fullscreen ? p->windowed_w : p->logical_w;
    const int sh = arcade && fullscreen ? p->windowed_h : p->logical_h;
    if (in_ini_range(sw) && in_ini_range(sh)) mxu_window_ini_write(ini, sw, sh);
  }
  mxu_platform_close(p);
  mxu_boot_mark("mxu:platform_closed");

  *block = state.settings;
  mxu_model_remember_rom(&state);
  mxu_host_cfg_save(&state.settings, &at_start, desc);

  if (action != MXU_ACTION_PLAY && action != MXU_ACTION_RELAUNCH) {
    memset(&g_mxu_launch_record, 0, sizeof g_mxu_launch_record);
    return 1;
  }
  // The first non-empty choice wins: the launch path, then the game path, then the host's own
  // argument.
  const char* launch = state.launch_path[0] ? state.launch_path
                       : state.game_path[0] ? state.game_path
                       : rom_path           ? rom_path
                                            : "";
  snprintf(g_mxu_launch_path, sizeof g_mxu_launch_path, "%s", launch);
  if (action == MXU_ACTION_PLAY) return 0;
  // Without a built game the path stays empty from the clearing at entry, and the result is still
  // 3.
  if (state.built_game_path[0]) snprintf(g_mxu_relaunch_path, sizeof g_mxu_relaunch_path, "%s", state.built_game_path);
  return 3;
}

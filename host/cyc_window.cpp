// Window and frame loop.
//
// Sections: small pure helpers (title, title cursor, hand-off, game over);
// start of the window; events, input and shortcuts; one iteration; end of
// the window.
#include "host/cyc_window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cyc_apu.h"
#include "core/cyc_bus.h"
#include "core/cyc_machine.h"
#include "core/cyc_ppu.h"
#include "core/cyc_run.h"
#include "game/shared/arcade_shared.h"
#include "host/cyc_audio.h"
#include "host/cyc_config.h"
#include "host/cyc_diag.h"
#include "host/cyc_game.h"
#include "host/cyc_headless.h"
#include "host/cyc_input.h"
#include "host/cyc_options.h"
#include "host/cyc_overlay.h"
#include "host/cyc_pacing.h"
#include "host/cyc_present.h"
#include "host/cyc_runtime.h"
#include "host/cyc_script.h"
#include "host/cyc_state.h"
#include "host/cyc_tcp.h"
#include "core/fds/cyc_disk_control.h"
#include "core/fds/cyc_fds_hle.h"
#include "core/fds/cyc_fds_save.h"
#include "host/menu/cyc_menu.h"
#include "host/menu/cyc_ui.h"
#include "host/menu/cyc_ui_menu.h"

// Tested only at the top of the loop in cyc_window_run, so clearing it lets the current iteration
// finish, including its audio and pacing steps.
u8 g_cyc_window_running;
// Starts from g_cyc_frame and moves on by one after each emulated frame. It stands still while the
// menu is open or the window is paused, and scripts, virtual pad steps and the exit limit are all
// measured against it.
i32 g_cyc_shown_frame;
// Set just before the two breaks that leave the loop early, a timed-out hand-off and a finished
// game over. It picks the return value of cyc_window_run.
u8 g_cyc_back_to_launcher;
SDL_Window* g_cyc_sdl_window;
SDL_Renderer* g_cyc_sdl_renderer;
int g_cyc_subframe_index;
int g_cyc_subframe_count = 1;
// Set when the menu closes and cleared once the left button is seen released, so the click that
// closed the menu does not also fire the Zapper.
u8 g_cyc_zapper_hold;

// ---- pure helpers ---------------------------------------------------------

void cyc_window_title_text(const char* title, char out[256]) {
  if (!title) title = "";
  const char* s1 = strrchr(title, '/');
  const char* s2 = strrchr(title, '\\');
  // The later separator wins, so mixed paths work: "a/b\c.nes" is cut after the backslash and ends
  // up as "c".
  const char* sep = s1 > s2 ? s1 : s2;
  snprintf(out, 256, "%s", sep ? sep + 1 : title);
  // The extension goes only when a separator was found, so a plain title such as "Game v1.2" keeps
  // its dot. The dot != out test keeps a name like ".nes" from becoming empty.
  if (sep) {
    char* dot = strrchr(out, '.');
    if (dot && dot != out) *dot = 0;
  }
}

// Takes the four OAM bytes of one sprite: Y, tile, attributes, X. Tile and X must match the cursor
// exactly, then Y picks the row: 127, 143, 159 and 175 give 0 to 3, and any other Y gives -1.
int cyc_window_title_row(const u8* s) {
  if (s[1] != 0xA2 || s[3] != 0x38) return -1;
  for (int row = 0; row < 4; row++)
    if (s[0] == 127 + 16 * row) return row;
  return -1;
}

// Wants a sprite on the visible picture, with a tile below 0x80 and palette 0. The title cursor's
// tile 0xA2 fails the tile test, so one sprite cannot satisfy both this and cyc_window_title_row.
bool cyc_window_gameplay_sprite(const u8* s) {
  return s[0] >= 8 && s[0] <= 238 && s[3] >= 8 && s[1] < 0x80 && (s[2] & 3) == 0;
}

// Drives the title menu for the player, one call per emulated frame while state is 1. The result
// replaces pad 1 for that frame. State 2 means the game started and 3 means time ran out; changed
// is true only on the call that leaves state 1.
u8 cyc_window_handoff_step(CycHandoff* h, int mode, int row, u8 pad1, bool* changed) {
  *changed = false;
  h->counter++;
  // Start was pressed and the cursor has gone, so the title accepted it. This comes before the
  // timeout test, so a start seen on the 720th call still counts as a start.
  if (h->start_pressed && row == -1) {
    h->state = 2;
    *changed = true;
    return pad1;
  }
  // At about 60 frames a second, 720 calls are roughly 12 seconds.
  if (h->counter >= 720) {
    h->state = 3;
    *changed = true;
    return pad1;
  }
  // Buttons are down for 3 frames and up for 5, so the game sees separate presses instead of one
  // long hold. The counter was already raised, so calls 1 and 2 press, 3 to 7 release, and 8 to 10
  // press again.
  bool press = (h->counter % 8) < 3;
  if (row >= 0 && row == mode) {
    if (press) {
      // Set only on a frame that really sends Start; a cursor that vanishes before that does not
      // count as a started game.
      h->start_pressed = true;
      return CYC_PAD_START;
    }
    return 0;
  }
  // The cursor is on another row, so Select is tapped until it reaches the wanted one. With no
  // cursor in view, nothing is pressed.
  if (row >= 0) return press ? CYC_PAD_SELECT : 0;
  return 0;
}

// ---- small services -------------------------------------------------------

u64 cyc_window_ticks_ms() { return SDL_GetTicks64(); }
i32 cyc_window_frame_number() { return g_cyc_shown_frame; }
void cyc_window_request_close() { g_cyc_window_running = 0; }

SDL_Renderer* cyc_window_create_renderer(SDL_Window* window) {
  // Arcade menu mode accepts the OpenGL driver and nothing else. SDL takes the driver by its index
  // in the list, hence the search by name.
  if (g_arcade_menu_mode) {
    int n = SDL_GetNumRenderDrivers();
    for (int i = 0; i < n; i++) {
      SDL_RendererInfo info;
      if (SDL_GetRenderDriverInfo(i, &info) == 0 && info.name && strcmp(info.name, "opengl") == 0)
        return SDL_CreateRenderer(window, i, SDL_RENDERER_ACCELERATED);
    }
    // cyc_window_run builds its failure message from SDL_GetError, so the reason has to be left
    // there.
    SDL_SetError("OpenGL SDL renderer unavailable");
    return nullptr;
  }
  // On X11 a software renderer's picture goes to the window as it is, through
  // shared memory, not through a second (GL) renderer that uploads and draws
  // the whole window again each frame. Other drivers keep SDL's choice:
  // Wayland has no other way to show it.
  const char* driver = SDL_GetCurrentVideoDriver();
  // The default priority lets a value from the environment or a hint set at a higher priority win
  // over this one.
  if (driver && strcmp(driver, "x11") == 0)
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  return r;
}

static void start_failure(const char* text) {
  cyc_diag_print("%s\n", text);
  cyc_diag_log("error title=%s text=%s", "Cannot start game", text);
  cyc_runtime_error_box("Cannot start game", text);
}

bool cyc_window_toast(char title[64], char body[256]) {
  // When the toast has expired, title and body are left untouched, so the caller must clear them
  // beforehand.
  if (SDL_GetTicks64() >= g_cyc_toast.deadline) return false;
  snprintf(title, 64, "%s", g_cyc_toast.title);
  snprintf(body, 256, "%s", g_cyc_toast.body);
  return true;
}

// ---- pacing operations on SDL ---------------------------------------------

static void sdl_wait_until(u64 target) { cyc_window_wait_until(target, g_cyc_pacing.f, g_cyc_pacing.timer); }
static void sdl_delay(u32 ms) { SDL_Delay(ms); }
// The loop's pacing reads time, waits and delays through this table, so swapping its entries
// changes the clock for all three. Toasts and disk timing use SDL_GetTicks64 and do not follow it.
CycWindowClock g_cyc_window_clock = {SDL_GetPerformanceCounter, SDL_GetPerformanceFrequency, sdl_wait_until,
                                     sdl_delay};

static u64 op_now(void*) { return g_cyc_window_clock.now(); }
static void op_wait(void*, u64 target) { g_cyc_window_clock.wait_until(target); }
static void op_delay(void*, u32 ms) { g_cyc_window_clock.delay_ms(ms); }
static void op_draw(void*) {
  cyc_present_draw_overlays();
  // Captures once per iteration at most, on the first subframe, with the overlays already drawn.
  // It must happen before op_swap, as the back buffer is not dependable after a present. With
  // g_cyc_present_every at 10, iterations 0, 10 and 20 are written.
  if (g_cyc_subframe_index == 0 && g_cyc_present_out_path && *g_cyc_present_out_path && g_cyc_present_every > 0 &&
      g_cyc_pacing.iteration % (u64)g_cyc_present_every == 0) {
    char name[CYC_CAPTURE_NAME_SIZE];
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(g_cyc_sdl_renderer, &ow, &oh);
    if (!cyc_capture_numbered_path(g_cyc_present_out_path, (long)g_cyc_shown_frame, name, sizeof name) ||
        !cyc_present_read_back_png(name, ow, oh))
      fprintf(stderr, "cannot write %s\n", name);
  }
}
static void op_swap(void*) {
  SDL_RenderPresent(g_cyc_sdl_renderer);
  // A requested width waits until the present is done, so the picture just drawn is shown at the
  // width it was drawn for. Zero means no request is waiting.
  if (g_cyc_present_pending_width > 0) {
    cyc_present_set_width(g_cyc_present_pending_width);
    g_cyc_present_pending_width = 0;
  }
}
static bool op_vsync(void*, bool on) { return SDL_RenderSetVSync(g_cyc_sdl_renderer, on ? 1 : 0) == 0; }

// ---- the loop's state -----------------------------------------------------

struct WindowLoop {
  // Result of cyc_ui_init. When false, every menu test in the loop fails and the menu shortcut
  // does nothing.
  bool menu_exists;
  bool menu_was_open;
  // While set, both pads reach the game as zero. It clears on the first emulated frame where both
  // read zero by themselves.
  bool pad_hold;
  // Blocks all shortcuts after the overlay held the input, until every shortcut is up.
  bool shortcut_latch;
  // Levels of the last iteration after masking, used to find fresh presses.
  u8 prev_shortcut[CYC_SHORTCUT_COUNT];
  // state is 0 when no hand-off was asked for, otherwise 1 while running, 2 started, 3 timed out.
  CycHandoff handoff;
  bool handoff_audio_open;
  // The title cursor only counts as game over once this is set; it could otherwise end a game that
  // has not begun.
  bool gameplay_seen;
  bool game_over;
  CycPadFrame pads;
  u64 frames_run;
};

// Finds the player by running the current bindings on a fresh snapshot and comparing SDL instance
// ids, since the event carries an id and not a list index. Returns -1 for a controller that no
// player uses.
static int event_player(const SDL_Event& e) {
  SDL_JoystickID which = e.caxis.which;
  CycInputSnapshot snap;
  cyc_input_snapshot(&snap);
  CycPadFrame f;
  cyc_input_map_pads(&g_cyc_settings.input, &snap, &f);
  for (int p = 0; p < 2; p++) {
    int c = f.controller[p];
    if (c < 0 || c >= g_cyc_pads.count) continue;
    SDL_Joystick* js = SDL_GameControllerGetJoystick(g_cyc_pads.handle[c]);
    if (js && SDL_JoystickInstanceID(js) == which) return p;
  }
  return -1;
}

// Works with the renderer's output size in pixels, which on high-DPI displays differs from the
// window size in the event. The picture width depends on it only in the fit mode.
static void size_changed() {
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(g_cyc_sdl_renderer, &ow, &oh);
  cyc_present_update_viewport();
  g_cyc_drawable_size[0] = ow;
  g_cyc_drawable_size[1] = oh;
  if (g_cyc_video_mode == CYC_VIDEO_FIT) cyc_present_set_width(cyc_present_width_for_mode(CYC_VIDEO_FIT, ow, oh));
}

// A hidden window cannot hold the focus, so it is exempt; otherwise a hidden run would stay paused
// for good.
static bool focus_paused() {
  return g_cyc_pause_unfocused && !g_cyc_hidden && g_cyc_sdl_window &&
         !(SDL_GetWindowFlags(g_cyc_sdl_window) & SDL_WINDOW_INPUT_FOCUS);
}

static void handle_events(WindowLoop* L) {
  const CycGameDesc* game = cyc_game_desc();
  const CycInputSettings& in = g_cyc_settings.input;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    cyc_ui_process_event(&e);
    // Read again for each event, because an earlier event in the same batch may have opened or
    // closed the menu.
    bool menu_open = L->menu_exists && cyc_ui_menu_open();
    bool captured = menu_open && cyc_ui_wants_input();
    bool input_event = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTEDITING ||
                       e.type == SDL_TEXTINPUT || e.type == SDL_CONTROLLERAXISMOTION ||
                       e.type == SDL_CONTROLLERBUTTONDOWN || e.type == SDL_CONTROLLERBUTTONUP;
    // The game misses input events while the overlay holds the input. While paused for lack of
    // focus it gets only controller removals, so it can still let go of a device that is gone.
    if (!(captured && input_event) && (!focus_paused() || e.type == SDL_CONTROLLERDEVICEREMOVED) && game &&
        game->on_event) {
      int player = e.type == SDL_CONTROLLERAXISMOTION ? event_player(e) : -1;
      game->on_event(game->user_data, &e, player);
    }
    switch (e.type) {
      case SDL_QUIT: g_cyc_window_running = 0; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) size_changed();
        break;
      case SDL_CONTROLLERDEVICEADDED:
      case SDL_CONTROLLERDEVICEREMOVED: cyc_input_open_controllers(); break;
      // While the overlay holds the input (text field, colour editor) its keys are its own.
      case SDL_KEYDOWN:
        if (menu_open && !captured) {
          SDL_Scancode sc = e.key.keysym.scancode;
          int cmd = -1;
          // Keyboard and controller share the same command numbers: Return and A give 6, Backspace
          // and B give 1, and up, down, left, right give 2 to 5.
          if (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_SPACE || sc == SDL_SCANCODE_KP_ENTER) cmd = 6;
          else if ((sc == SDL_SCANCODE_ESCAPE && in.shortcut[CYC_SHORTCUT_MENU].key != SDL_SCANCODE_ESCAPE) ||
                   sc == SDL_SCANCODE_BACKSPACE)
            cmd = 1;
          else if (sc == SDL_SCANCODE_RIGHT) cmd = 5;
          else if (sc == SDL_SCANCODE_LEFT) cmd = 4;
          else if (sc == SDL_SCANCODE_DOWN) cmd = 3;
          else if (sc == SDL_SCANCODE_UP) cmd = 2;
          if (cmd >= 0) cyc_menu_command(cmd, e.key.repeat != 0);
        }
        break;
      case SDL_CONTROLLERBUTTONDOWN:
        // Bindings store the button number plus one, so button A, which is 0 in SDL, is stored as
        // 1. The button bound to the menu shortcut is left out here, or one press would both
        // toggle the menu and act inside it.
        if (menu_open && !captured && in.shortcut[CYC_SHORTCUT_MENU].pad != e.cbutton.button + 1) {
          int cmd = -1;
          switch (e.cbutton.button) {
            case SDL_CONTROLLER_BUTTON_A: cmd = 6; break;
            case SDL_CONTROLLER_BUTTON_B: cmd = 1; break;
            case SDL_CONTROLLER_BUTTON_DPAD_UP: cmd = 2; break;
            case SDL_CONTROLLER_BUTTON_DPAD_DOWN: cmd = 3; break;
            case SDL_CONTROLLER_BUTTON_DPAD_LEFT: cmd = 4; break;
            case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: cmd = 5; break;
            default: break;
          }
          if (cmd >= 0) cyc_menu_command(cmd, false);
        }
        break;
      default: break;
    }
  }
}

static void input_and_shortcuts(WindowLoop* L) {
  CycInputSnapshot snap;
  cyc_input_snapshot(&snap);
  cyc_input_map_pads(&g_cyc_settings.input, &snap, &L->pads);
  // Held buttons are added to the real ones and cannot release them. Bit order runs from the top:
  // k = 0 sets 0x80 and k = 7 sets 0x01.
  for (int p = 0; p < 2; p++)
    for (int k = 0; k < 8; k++)
      if (g_cyc_button_holds[p][k]) L->pads.pads[p] |= (u8)(0x80 >> k);
  u8 level[CYC_SHORTCUT_COUNT];
  bool any = false;
  for (int i = 0; i < CYC_SHORTCUT_COUNT; i++) {
    level[i] = (u8)(L->pads.shortcut_down[i] || g_cyc_shortcut_holds[i] != 0);
    any = any || level[i];
  }
  bool menu_open = L->menu_exists && cyc_ui_menu_open();
  bool captured = menu_open && cyc_ui_wants_input();
  // A key typed into a text field may also be a shortcut. The latch keeps shortcuts off after the
  // field lets go, until all are released, so a key still down does not fire.
  if (captured)
    L->shortcut_latch = true;
  else if (L->shortcut_latch && !any)
    L->shortcut_latch = false;
  if (captured || L->shortcut_latch) memset(level, 0, sizeof level);
  auto rising = [&](int i) { return level[i] && !L->prev_shortcut[i]; };

  if (rising(CYC_SHORTCUT_MENU) && L->menu_exists) {
    cyc_ui_toggle_menu();
    printf("[cyc ui] f=%ld menu %s\n", (long)g_cyc_shown_frame, cyc_ui_menu_open() ? "open" : "closed");
    fflush(stdout);
  }
  if (rising(CYC_SHORTCUT_DISK) && g_cyc_disk_program) {
    // The window logs its own press (cyc_disk_action_run would log it too).
    const u64 now = cyc_window_ticks_ms();
    g_disk_frame = g_cyc_shown_frame;
    CycDiskControl* c = cyc_disk_control();
    const CycDiskAction action = cyc_disk_press(c, now, g_cyc_shown_frame);
    CycDiskStatus st;
    cyc_disk_status(c, now, &st);
    printf("[cyc disk] f=%ld disk action: %s (side %d, target %d)\n", (long)g_cyc_shown_frame,
           g_disk_action_names[action], st.current_side, st.target_side);
    fflush(stdout);
  }
  if (rising(CYC_SHORTCUT_FULLSCREEN)) {
    g_cyc_settings.Fullscreen = g_cyc_settings.Fullscreen == 0 ? 1 : 0;
    cyc_present_apply_settings();
    if (g_cyc_config_path[0] && !cyc_config_save())
      fprintf(stderr, "cannot write the settings file %s\n", g_cyc_config_path);
  }
  if (rising(CYC_SHORTCUT_SCREENSHOT)) g_cyc_screenshot_request = 1;
  // Stores the masked levels, and only after all the rising tests above, which compare against the
  // previous iteration.
  memcpy(L->prev_shortcut, level, sizeof level);

  // Asked again because the toggle above may have changed it. Closing the menu by any route then
  // blocks pads and Zapper until release, so the closing press does not reach the game.
  bool open_now = L->menu_exists && cyc_ui_menu_open();
  if (L->menu_was_open && !open_now) {
    L->pad_hold = true;
    g_cyc_zapper_hold = 1;
  }
  L->menu_was_open = open_now;
}

static void apply_virtual_pad_steps() {
  if (!g_cyc_virtual_joystick) return;
  CycScriptList<CycVirtualPadStep>& l = g_cyc_virtual_pad_steps;
  bool any = false;
  // Applies every step that is due, in list order, and stops at the first later one, so the list
  // has to be sorted by frame.
  while (l.next < l.count && l.items[l.next].frame <= g_cyc_shown_frame) {
    const CycVirtualPadStep& s = l.items[l.next++];
    cyc_input_set_virtual_state(s.buttons, s.axes);
    any = true;
  }
  if (any) {
    // Makes SDL take in the new virtual state now, so this iteration's events and snapshot already
    // show it.
    SDL_JoystickUpdate();
    printf("[cyc input] f=%ld virtual controller step %d\n", (long)g_cyc_shown_frame, (int)l.next);
    fflush(stdout);
  }
}

static void zapper_step() {
  CycZapper& z = g_cyc_zapper;
  // With a remote Zapper, position and trigger are left as they were set elsewhere.
  if (!z.attached || g_cyc_zapper_remote) return;
  int mx = 0, my = 0;
  Uint32 buttons = SDL_GetMouseState(&mx, &my);
  bool trigger = (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
  if (g_cyc_zapper_hold) {
    if (!trigger) g_cyc_zapper_hold = 0;
    trigger = false;
  }
  int nx = -1, ny = -1, lx = -1, ly = -1;
  if (g_cyc_settings.ZapperMouse && SDL_GetMouseFocus() == g_cyc_sdl_window) {
    cyc_present_window_to_nes(mx, my, &nx, &ny, &lx, &ly);
  } else {
    // With the mouse option off or the pointer outside this window, the position becomes -1, -1
    // and the trigger is up.
    trigger = false;
  }
  g_cyc_mouse_logical[0] = lx;
  g_cyc_mouse_logical[1] = ly;
  // A point off the 256x240 picture turns into -1 on both axes. The trigger is kept, so the player
  // can still fire away from the screen.
  if (nx < 0 || nx > 255 || ny < 0 || ny > 239) nx = ny = -1;
  z.x = (i16)nx;
  z.y = (i16)ny;
  z.trigger = (u8)trigger;
}

// ---- the window -----------------------------------------------------------

int cyc_window_run(const char* title, int scale) {
  // A. Start.
  if (g_cyc_uncapped && g_cyc_exit_after < 1) {
    fprintf(stderr, "--uncapped requires a positive --exit-after frame limit\n");
    return CYC_WINDOW_UNCAPPED;
  }
  g_cyc_window_running = 1;
  g_cyc_back_to_launcher = 0;
  g_cyc_shown_frame = (i32)g_cyc_frame;
  g_cyc_subframe_index = 0;
  g_cyc_subframe_count = 1;
  g_cyc_present_texture = nullptr;
  cyc_overlay_clear_frame(false);
  char title_text[256];
  cyc_window_title_text(title, title_text);

  SDL_SetMainReady();
  // A hidden window has no focus, and SDL by default drops joystick events without it.
  if (g_cyc_hidden) SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  cyc_diag_log("initializing SDL video/controllers/audio");
  const Uint32 subsystems = SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;
  // In arcade menu mode SDL may already be running. If video and audio are up, only joystick and
  // game controller are left to start, and with nothing left SDL_Init is skipped.
  Uint32 need = g_arcade_menu_mode ? subsystems & ~SDL_WasInit(subsystems) : subsystems;
  if (need && SDL_Init(need) != 0) {
    char text[512];
    snprintf(text, sizeof text, "SDL initialization failed: %s", SDL_GetError());
    start_failure(text);
    return CYC_WINDOW_FAILED;
  }
  if (!g_cyc_config_path[0]) cyc_config_defaults(&g_cyc_settings);
  if (scale > 0) cyc_config_set_run_scale(scale);
  // g_cyc_disk_program is set by the start-up for the image being run.

  g_cyc_subframe_index = 0;
  g_cyc_subframe_count = 1;
  int pic_w = 256, pic_h = 240;
  cyc_present_frame_picture(&pic_w, &pic_h);
  int k = g_cyc_present_scale;

  SDL_Window* window = nullptr;
  if (g_arcade_menu_mode && g_arcade_window) {
    window = g_arcade_window;
  } else {
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (g_cyc_hidden ? SDL_WINDOW_HIDDEN : 0);
    // The picture size is divided by the presentation scale first: a 512x480 picture with k = 2
    // and WindowScale 3 opens a 768x720 window.
    window = SDL_CreateWindow(title_text, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              pic_w / k * g_cyc_settings.WindowScale, pic_h / k * g_cyc_settings.WindowScale, flags);
    // In arcade-menu mode the window outlives this run: the slot's owner
    // closes it at exit, and the next game run takes it again.
    if (g_arcade_menu_mode) g_arcade_window = window;
  }
  g_cyc_sdl_window = window;
  SDL_Renderer* renderer = window ? cyc_window_create_renderer(window) : nullptr;
  bool vsync_controllable = false;
  if (renderer && g_cyc_settings.VSync) {
    // VSync counts as controllable only if it can be switched on and off again. If it goes on but
    // not off, the renderer is rebuilt to get rid of the stuck setting.
    if (SDL_RenderSetVSync(renderer, 1) == 0) {
      if (SDL_RenderSetVSync(renderer, 0) == 0) {
        vsync_controllable = true;
      } else {
        SDL_DestroyRenderer(renderer);
        renderer = cyc_window_create_renderer(window);
      }
    }
  }
  g_cyc_sdl_renderer = renderer;
  bool vsync_on = false;
  if (renderer && vsync_controllable) {
    vsync_on = !g_cyc_uncapped && SDL_RenderSetVSync(renderer, 1) == 0;
    if (g_cyc_uncapped) SDL_RenderSetVSync(renderer, 0);
  }
  if (renderer && g_cyc_settings.VSync)
    fprintf(stderr, "vsync %s\n",
            vsync_controllable ? "available: disabled while fast-forwarding or uncapped"
                               : "unavailable: presenting without synchronization");
  if (!window || !renderer || !cyc_present_ensure_texture(pic_w, pic_h)) {
    char text[512];
    snprintf(text, sizeof text, "Could not create the game window or renderer: %s", SDL_GetError());
    start_failure(text);
    if (renderer) SDL_DestroyRenderer(renderer);
    g_cyc_sdl_renderer = nullptr;
    // In arcade menu mode the window and SDL outlive a failed start as well.
    if (!g_arcade_menu_mode) {
      if (window) SDL_DestroyWindow(window);
      SDL_Quit();
    }
    g_cyc_sdl_window = nullptr;
    return CYC_WINDOW_FAILED;
  }
  cyc_present_apply_settings();
  {
    SDL_RendererInfo info;
    SDL_GetRendererInfo(renderer, &info);
    const char* drv = SDL_GetCurrentVideoDriver();
    cyc_diag_log("game window ready driver=%s renderer=%s flags=%u texture=%dx%d displays=%d", drv ? drv : "none",
                 info.name ? info.name : "", (unsigned)info.flags, pic_w, pic_h, SDL_GetNumVideoDisplays());
  }
  g_cyc_present_running = 1;
  {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer, &ow, &oh);
    g_cyc_drawable_size[0] = ow;
    g_cyc_drawable_size[1] = oh;
    if (g_cyc_video_mode == CYC_VIDEO_FIT) {
      int w = cyc_present_width_for_mode(CYC_VIDEO_FIT, ow, oh);
      // Keeps the width between 256 and 864 and makes it even, so 801 becomes 800.
      w = w < 256 ? 256 : w > 864 ? 864 : w & ~1;
      cyc_present_set_width(w);
    }
  }

  WindowLoop L = {};
  static CycUiConfig ui;
  // A static local is initialised only once, so each run clears what the last one left. Being
  // static, it also stays valid after this function returns.
  ui = CycUiConfig{};
  ui.settings = &g_cyc_settings;
  ui.game = g_cyc_host_game_desc;
  ui.disk = g_cyc_disk_program;
  ui.apply_display_settings = cyc_present_apply_settings;
  ui.persist_settings = cyc_config_persist;
  ui.request_close = cyc_window_request_close;
  ui.frame_number = cyc_window_frame_number;
  ui.ticks_ms = cyc_window_ticks_ms;
  snprintf(ui.title, sizeof ui.title, "%s", title_text);
  ui.quick_save = cyc_state_quick_save;
  ui.quick_load = cyc_state_quick_load;
  ui.mods_ops = nullptr;
  ui.image_path = g_cyc_rom_path;
  ui.diag_start_deferred = cyc_diag_start_deferred;
  L.menu_exists = cyc_ui_init(&ui);

  const CycGameDesc* game = cyc_game_desc();
  int rate = game && game->audio_rate ? (int)game->audio_rate : 48000;
  bool have_audio = cyc_audio_open(rate);
  // The APU gets the rate the device really opened with, which need not be the one asked for.
  // Without a device its output is switched off.
  cyc_apu_set_output(have_audio ? 1 : 0, have_audio ? g_cyc_audio.rate : 0);
  {
    const char* ad = SDL_GetCurrentAudioDriver();
    cyc_diag_log("audio device=%u driver=%s rate=%d game_controllers=%d", g_cyc_audio.device, ad ? ad : "none",
                 have_audio ? g_cyc_audio.rate : 0, SDL_NumJoysticks());
  }

  // Attached before the controllers are opened, so that the opening pass can find the virtual one
  // too.
  if (g_cyc_virtual_pad_path && cyc_input_load_virtual_pad())
    cyc_input_attach_virtual_pad((int)g_cyc_virtual_pad_steps.count);
  cyc_tcp_start();
  cyc_input_open_controllers();

  CycPacing& P = g_cyc_pacing;
  cyc_pacing_init(&P, g_cyc_window_clock.frequency(), g_cyc_window_clock.now(), g_cyc_region.pal != 0);
  P.vsync_controllable = vsync_controllable;
  P.vsync_on = vsync_on;
  {
    SDL_DisplayMode mode;
    int hz = SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window) < 0 ? 0 : SDL_GetWindowDisplayIndex(window),
                                       &mode) == 0
                 ? mode.refresh_rate
                 : 0;
    SDL_RendererInfo info;
    SDL_GetRendererInfo(renderer, &info);
    fprintf(stderr, "[arcade video] render=%s, monitor=%d Hz\n", info.name ? info.name : "", hz);
    fprintf(stderr,
            "[arcade fps] presentacion solicitada: %d FPS; logica NES sin modificar; interpolacion visual "
            "experimental\n",
            g_cyc_settings.TargetFPS);
  }
  L.handoff.state = g_arcade_start_mode != -1 ? 1 : 0;
  SDL_SetWindowTitle(window, title_text);

  CycPaceOps ops = {op_now, op_wait, op_delay, op_draw, op_swap, op_vsync, nullptr};
  const u64 loop_start = P.loop_start;
  bool prev_smooth = g_arcade_smooth_enabled != 0;

  // B. Iterations.
  while (g_cyc_window_running) {
    P.iteration_start = g_cyc_window_clock.now();
    g_cyc_subframe_index = 0;
    g_cyc_subframe_count = 1;
    cyc_overlay_clear_frame(false);

    // Scripted and remote input goes first, so handle_events and input_and_shortcuts see it in the
    // same iteration.
    apply_virtual_pad_steps();
    cyc_tcp_poll();
    cyc_tcp_tick_holds();
    handle_events(&L);
    input_and_shortcuts(&L);

    // Status texts for the overlays.
    g_cyc_status_title[0] = g_cyc_status_body[0] = 0;
    {
      char label[64];
      cyc_input_binding_label(&g_cyc_settings.input.shortcut[CYC_SHORTCUT_DISK], label);
      CycDiskStatus st;
      // Disk status takes precedence over a toast. The toast is tried only with no disk program or
      // when there is no status to show.
      if (g_cyc_disk_program && cyc_disk_status(cyc_disk_control(), cyc_window_ticks_ms(), &st))
        cyc_disk_status_text(&st, label, g_cyc_status_title, g_cyc_status_body);
      else
        cyc_window_toast(g_cyc_status_title, g_cyc_status_body);
      if (g_cyc_ui_menu) {
        snprintf(g_cyc_ui_menu->toast_title, sizeof g_cyc_ui_menu->toast_title, "%s", g_cyc_status_title);
        snprintf(g_cyc_ui_menu->toast_body, sizeof g_cyc_ui_menu->toast_body, "%s", g_cyc_status_body);
      }
    }

    bool paused = focus_paused();
    bool smooth = (g_cyc_settings.TargetFPS == 120 || g_cyc_settings.TargetFPS == 180) && !g_cyc_uncapped;
    g_arcade_smooth_enabled = (u8)smooth;
    // Changing mode in either direction drops both saved states, so nothing captured before the
    // switch is used after it.
    if (smooth != prev_smooth) g_arcade_snap_faithful = g_arcade_oam_shadow_valid = 0;
    prev_smooth = smooth;

    bool menu_open = L.menu_exists && cyc_ui_menu_open();
    g_cyc_menu_showing = (u8)menu_open;
    if (!menu_open && !paused) {
      u8 pads[2];
      // A window script replaces the player's pads altogether; the two are not merged.
      if (g_cyc_window_script) {
        cyc_script_apply_input(g_cyc_shown_frame);
        cyc_script_apply_disk_events((u32)g_cyc_shown_frame);
        pads[0] = g_cyc_script_pads[0];
        pads[1] = g_cyc_script_pads[1];
      } else {
        pads[0] = L.pads.pads[0];
        pads[1] = L.pads.pads[1];
      }
      if (L.pad_hold) {
        if (pads[0] == 0 && pads[1] == 0) L.pad_hold = false;
        pads[0] = pads[1] = 0;
      }
      cyc_disk_action_frame(cyc_window_ticks_ms(), g_cyc_shown_frame);
      if (game && game->on_pads) game->on_pads(game->user_data, pads);
      if (L.handoff.state == 1) {
        // This frame has not run yet, so the cursor row is the one the previous frame left in OAM.
        int row = cyc_window_title_row(&g_cyc_ppu.oam[0]);
        bool changed;
        pads[0] = cyc_window_handoff_step(&L.handoff, g_arcade_start_mode, row, pads[0], &changed);
        if (changed) {
          cyc_diag_log("arcade mode=%d handoff=%s", g_arcade_start_mode,
                       L.handoff.state == 2 ? "started" : "timed out");
          // Takes effect from the next frame: buttons the player already holds must be released
          // before they count in the game.
          L.pad_hold = true;
          // On a timeout the arcade menu takes over again before this frame runs. Without the
          // menu, the game goes on and the player gets the pads.
          if (L.handoff.state == 3 && g_arcade_menu_mode) {
            g_cyc_back_to_launcher = 1;
            break;
          }
        }
      }
      g_cyc_apu.buttons[0] = pads[0];
      g_cyc_apu.buttons[1] = pads[1];
      zapper_step();
      if (game && game->music_settings)
        game->music_settings(game->user_data, g_cyc_settings.MusicEnabled, g_cyc_settings.MusicVolume);
      if (game && game->before_frame) game->before_frame(game->user_data);
      cyc_run_frame();
      cyc_game_end_frame();
      L.frames_run++;
      if (L.handoff.state == 1 && !L.handoff_audio_open) {
        u8 v = 0;
        // Sound made during the hand-off is thrown away until Start was sent and this byte reads
        // 60. Then up to 96 samples are dropped, the fade is set, and later frames keep their
        // sound.
        if (L.handoff.start_pressed && cyc_bus_peek(0x0691, &v) && v == 60) {
          i16 drop[96];
          cyc_audio_take(drop, 96);
          g_cyc_audio.fade = 240;
          L.handoff_audio_open = true;
        } else {
          cyc_audio_discard_all();
        }
      }
      g_cyc_shown_frame++;
      cyc_fds_disksave_autosave((u32)g_cyc_shown_frame);
      if (L.handoff.state == 2 && g_arcade_menu_mode) {
        const u8* s0 = &g_cyc_ppu.oam[0];
        // The else matters: the cursor is checked only on frames after the one that first showed
        // gameplay.
        if (!L.gameplay_seen)
          L.gameplay_seen = cyc_window_gameplay_sprite(s0);
        else if (cyc_window_title_row(s0) >= 0)
          L.game_over = true;
      }
    }
    // Outside the block above, so it is also refreshed while the menu is open or the window is
    // paused.
    g_cyc_title_screen = (u8)(cyc_window_title_row(&g_cyc_ppu.oam[0]) >= 0);

    CycPaceInput in = {};
    in.menu = menu_open;
    in.paused = paused;
    in.handoff = L.handoff.state == 1;
    in.fast_load = g_cyc_disk_program && g_fds_hle.fast_load && cyc_fds_disk_busy();
    in.uncapped = g_cyc_uncapped != 0;
    in.target_fps = g_cyc_settings.TargetFPS;
    in.vsync_setting = g_cyc_settings.VSync != 0;
    in.show_fps = g_cyc_settings.ShowFPS != 0;
    in.shown_frame = g_cyc_shown_frame;
    in.emulated = !menu_open && !paused;

    CycAudioGate gate = {in.fast_load, menu_open, paused, g_cyc_settings.AudioEnabled != 0};
    cyc_audio_pump(&gate, g_cyc_settings.Volume, g_arcade_start_pending != 0);
    if (L.game_over) {
      // Lets queued sound play out before returning, for at most 150 delays of 1 ms. It ends early
      // when the queue is empty and is skipped without an audio device.
      for (int ms = 0; ms < 150 && g_cyc_audio.device && SDL_GetQueuedAudioSize(g_cyc_audio.device) > 0; ms++)
        SDL_Delay(1);
      g_cyc_back_to_launcher = 1;
      cyc_diag_log("arcade game over complete, returning to menu");
      break;
    }
    cyc_pacing_end_iteration(&P, &in, &ops);
    // A negative limit means none. The limit is compared with the shown frame, not with frames
    // run: starting at 40 with a limit of 100 runs 60 frames.
    if (g_cyc_exit_after >= 0 && g_cyc_shown_frame >= g_cyc_exit_after) g_cyc_window_running = 0;
  }

  // G. End.
  if (g_cyc_uncapped) {
    double secs = (double)(g_cyc_window_clock.now() - loop_start) / (double)P.f;
    printf("window benchmark: ppu=%s frames=%ld seconds=%.6f fps=%.3f cycles=%llu native_cycles=%llu "
           "audio_device=%u audio_enabled=%u produced_samples=%llu queued_samples=%llu\n",
           "LLE", (long)L.frames_run, secs, secs > 0 ? (double)L.frames_run / secs : 0.0,
           (unsigned long long)g_cyc_hw.cycles, (unsigned long long)g_cyc_stats.native_cycles,
           g_cyc_audio.device ? 1u : 0u, g_cyc_settings.AudioEnabled ? 1u : 0u,
           (unsigned long long)g_cyc_audio.produced, (unsigned long long)g_cyc_audio.queued);
    fflush(stdout);
  }
  cyc_diag_log("game loop ended; releasing SDL resources");
  if (g_cyc_config_path[0] && !cyc_config_save())
    fprintf(stderr, "cannot write the settings file %s\n", g_cyc_config_path);
  cyc_config_set_run_scale(0);
  cyc_tcp_close();
  if (L.menu_exists) cyc_ui_shutdown();
  cyc_audio_close();
  cyc_input_close_controllers();
  cyc_input_detach_virtual_pad();
  cyc_overlay_clear_frame(true);
  // Textures belong to the renderer and SDL frees them with it, so they have to go before
  // SDL_DestroyRenderer.
  cyc_present_destroy_textures();
  g_cyc_present_running = 0;
  SDL_DestroyRenderer(renderer);
  g_cyc_sdl_renderer = nullptr;
  // In arcade menu mode the window stays open in g_arcade_window for the next run; only this run's
  // renderer is destroyed.
  if (!g_arcade_menu_mode) {
    SDL_DestroyWindow(window);
    SDL_Quit();
  }
  g_cyc_sdl_window = nullptr;
  return g_cyc_back_to_launcher ? CYC_WINDOW_LAUNCHER : CYC_WINDOW_CLOSED;
}

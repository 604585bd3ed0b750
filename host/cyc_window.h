// The window and its frame loop: one iteration per emulated frame, with
// events, input, the machine, audio, presentation and pacing.
#pragma once

#include "core/cyc_types.h"

struct SDL_Window;
struct SDL_Renderer;
struct CycSettings;
struct CycGameDesc;

// What the window hands to the in-game menu.
struct CycUiConfig {
  CycSettings* settings;
  const CycGameDesc* game;
  u8 disk;
  void (*apply_display_settings)();
  void (*persist_settings)();
  void (*request_close)();
  i32 (*frame_number)();
  u64 (*ticks_ms)();
  char title[256];
  bool (*quick_save)();
  bool (*quick_load)();
  const void* mods_ops;
  const char* image_path;
  void (*diag_start_deferred)();
};

// Window results.
enum { CYC_WINDOW_CLOSED = 0, CYC_WINDOW_FAILED = 1, CYC_WINDOW_UNCAPPED = 2, CYC_WINDOW_LAUNCHER = 4 };

extern u8 g_cyc_window_running;
extern i32 g_cyc_shown_frame;
extern u8 g_cyc_back_to_launcher;
extern SDL_Window* g_cyc_sdl_window;
extern SDL_Renderer* g_cyc_sdl_renderer;
extern int g_cyc_subframe_index;
extern int g_cyc_subframe_count;
extern u8 g_cyc_zapper_hold;

// The clock the window's pacing runs on: SDL's counter and waits, or a
// test's own (a clock that moves only when waited on leaves every frame its
// whole period, one that jumps makes every frame late), so that what the
// pacing presents is a matter of counts, not of the machine's speed.
struct CycWindowClock {
  u64 (*now)();
  u64 (*frequency)();
  void (*wait_until)(u64 target);
  void (*delay_ms)(u32 ms);
};
extern CycWindowClock g_cyc_window_clock;

// Runs the started game in a window; scale > 0 replaces WindowScale.
// 0 closed or quit, 1 cannot start, 2 "--uncapped" without "--exit-after", 4 back to the launcher.
int cyc_window_run(const char* title, int scale);

// The game renderer: OpenGL in arcade-menu mode, else accelerated, else software.
SDL_Renderer* cyc_window_create_renderer(SDL_Window* window);

// The save-state toast's title and body while it shows; false when hidden.
bool cyc_window_toast(char title[64], char body[256]);

u64 cyc_window_ticks_ms();
i32 cyc_window_frame_number();
void cyc_window_request_close();

// The window title text: after the last '/' or '\\', without the extension
// when the title had a separator.
void cyc_window_title_text(const char* title, char out[256]);

// Title-screen cursor row 0..3 from OAM sprite 0 (Y, tile, attribute, X), -1 none.
int cyc_window_title_row(const u8* sprite0);
// OAM sprite 0 shows gameplay.
bool cyc_window_gameplay_sprite(const u8* sprite0);

// Start-mode hand-off: one iteration. State 1 running, 2 started, 3 timed
// out. Returns pad 1 (or the input pad when it is not replaced); *hold is set
// when the state changes.
struct CycHandoff {
  int state;
  int counter;
  bool start_pressed;
};
u8 cyc_window_handoff_step(CycHandoff* h, int mode, int row, u8 pad1, bool* changed);

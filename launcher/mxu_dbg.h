// The UI test script (ZOV_SCRIPT), pushed input, screenshots of the
// drawable, and the start-up timing marks.
#pragma once

#include "core/cyc_types.h"

struct MxuPlatform;
struct MxuLauncherState;

enum { MXU_DBG_MAX_COMMANDS = 64, MXU_DBG_MAX_TEXT = 2047 };

struct MxuDbgScript {
  char text[MXU_DBG_MAX_TEXT + 1];
  const char* commands[MXU_DBG_MAX_COMMANDS];
  i32 count;
  i32 pos;
  i32 wait;  // frames left of a "wait:"
};

extern MxuDbgScript g_mxu_dbg_script;

// Splits a script at ';' (runs count as one), skips leading blanks of each
// piece, drops empty ones, keeps at most 64 of the first 2,047 bytes.
// Null or empty text: no script. Returns the number of commands.
int mxu_dbg_script_load(MxuDbgScript* s, const char* text);

// One frame of the script, after drawing. True when it asks to quit. Without
// a state only the window commands run; the others wait.
bool mxu_dbg_script_step(MxuPlatform* p, MxuLauncherState* state);

// Pushes a key-down for the launcher window; its key-up goes into the next
// frame's batch (ImGui reads keys as state at the frame start, so both in one
// batch would never reach it). Returns SDL_PushEvent's result for the down.
int mxu_dbg_push_key(MxuPlatform* p, int sdl_key);

// Pushes what a previous push left for the next batch (called every frame).
void mxu_dbg_flush_pending();

// While a scripted click is being delivered: its position in window pixels.
// Counts one frame per call.
bool mxu_dbg_click_position(float* x, float* y);

// The current framebuffer as an RGB PNG file; prints the result line.
bool mxu_dbg_screenshot(const char* path, int w, int h);

// One "[boot-timing]" line on stderr when PSX_LAUNCHER_BOOT_TIMING or
// ZOV_BOOT_TIMING asks for them (decided on the first call).
void mxu_boot_mark(const char* label);

// The decision of the first mark from the two variables' values (null:
// unset); for tests.
bool mxu_boot_marks_wanted(const char* psx_value, const char* zov_value);

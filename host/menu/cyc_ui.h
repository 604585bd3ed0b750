// The in-game menu's overlay: a Dear ImGui context of its own on the game
// window's SDL renderer (init, one frame per present, events, shutdown).
#pragma once

#include "core/cyc_types.h"

union SDL_Event;
struct CycUiConfig;
struct ImGuiContext;
struct ImFont;
struct ImFontAtlas;
struct SDL_Renderer;

extern ImGuiContext* g_cyc_ui_imgui;
extern SDL_Renderer* g_cyc_ui_renderer;
extern ImFont* g_cyc_ui_pause_font;
extern u8 g_cyc_ui_ready;  // the context and both backends are up (the menu can be driven)

// The window loop's entry points: once per run after the window and its
// renderer exist (false: no menu this run); once per presented frame; when
// the loop ends, only after a successful init.
bool cyc_ui_init(const CycUiConfig* config);
void cyc_ui_frame(bool start_pending, bool english);
void cyc_ui_shutdown();
// Gives an event to the overlay's ImGui context.
void cyc_ui_process_event(const SDL_Event* e);
// The overlay holds the input: its text field or colour editor is active, or
// its ImGui context wants the keyboard or the mouse.
bool cyc_ui_wants_input();
// Tests: a fixed positive frame time in seconds (0 = real time).
extern float g_cyc_ui_fixed_delta;
// Tests: the folder the fonts are read from ("<folder>assets/fonts/"); null =
// the program's folder.
extern const char* g_cyc_ui_font_base;
// Tests and tools: called at the end of every overlay frame (drawn or not).
extern void (*g_cyc_ui_after_frame)();

// Loads the overlay's fonts from "<base>assets/fonts/" into `atlas` (a file
// is checked to be a font before ImGui sees it); `pause` adds the 36 px
// "Arcade Pause" font. Logs the font line; returns the pause font or null.
ImFont* cyc_ui_load_fonts(ImFontAtlas* atlas, const char* base, bool pause);

// The overlay's picture: after the next overlay frame has drawn, the whole
// renderer output is written to `path` as PNG (one request at a time; a new
// one replaces an older one). The result is reported through `done` when set.
void cyc_ui_request_capture(const char* path, void (*done)(void* user, bool ok, const char* path), void* user);

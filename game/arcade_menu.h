// The arcade menu's screens: the canvas and its window, the header, the row
// lists, the status line, the page-0 screens (main menu, play sub-menus,
// credits), the options list and the option screens (audio, controls,
// graphics, colour editors, language). arcade_menu_screen itself is declared
// in arcade_draw.h, next to the helpers the root window uses.
#pragma once

#include <string>
#include <vector>

#include "core/cyc_types.h"
#include "game/arcade_draw.h"

struct MxuLauncherState;

// What a row of an option screen needs; built per frame by the option screens.
struct ArcadeRowContext {
  ArcadeCanvas canvas;
  u8 focus_request;  // the next enabled row takes the focus, then it is cleared
  u8 input_enabled;  // 0 while a capture runs or a popup is open
  u8 focused;        // set by every row: this row holds the navigation focus
};

// The canvas of this frame's main viewport (its draw list not set yet).
ArcadeCanvas arcade_menu_canvas(const MxuLauncherState* state);
// Logo and the two credit lines.
void arcade_menu_header(const ArcadeCanvas* canvas);
// Rows centred at y0 + 32 i (+38 for the last with gap); returns the row
// activated this frame, else -1. selected follows the navigation focus.
int arcade_menu_list(const ArcadeCanvas* canvas, const char* const* labels, int count, i32* selected,
                     u8* focus_request, float y0, bool gap_before_last);
// The status line at the bottom (null: nothing); split in two when too wide.
void arcade_menu_status(const ArcadeCanvas* canvas, const char* text);
void arcade_menu_main(MxuLauncherState* state, ArcadeMenuState* menu, const ArcadeCanvas* canvas);
void arcade_menu_options(MxuLauncherState* state, ArcadeMenuState* menu, const ArcadeCanvas* canvas);
void arcade_menu_audio(MxuLauncherState* state, ArcadeRowContext* rc);
// Returns the number of rows drawn (13, or 14 with an intensity row).
int arcade_menu_display(MxuLauncherState* state, ArcadeMenuState* menu, ArcadeRowContext* rc);
// Edits *rgb (0xRRGGBB) through the menu's hue, saturation and value; returns
// whether it changed.
bool arcade_menu_color_picker(ArcadeMenuState* menu, ArcadeRowContext* rc, i32* rgb);

// A hit area from canvas x left..right, 32 high, centred at y; true when activated.
bool arcade_menu_row_hit(ArcadeRowContext* rc, const char* id, float y, bool enabled, float left, float right);
bool arcade_menu_text_row(ArcadeRowContext* rc, const char* text, float y, bool enabled);
// -1, 0 or +1 (with arrows), else 1 when activated.
int arcade_menu_value_row(ArcadeRowContext* rc, const char* label, const char* value, float y, bool two_columns,
                          bool enabled, const u32* swatch, float label_x, float value_x, bool arrows);

// Tests: when set, every text the menu draws is appended (before labelling).
extern std::vector<std::string>* g_arcade_menu_text_log;

// The game layer's drawing helpers that the launcher's loop, its root window
// and the in-game pause menu call: the arcade lettering and labels, texts,
// rectangles and the cursor on the 960 x 900 arcade canvas, the arcade menu's
// navigation state, the game rectangle, the frame and the filter overlay, and
// the arcade menu screen.
#pragma once

#include <string>

#include "core/cyc_types.h"

struct ImDrawList;
struct ImFont;
struct ImGuiViewport;
struct MxuLauncherState;

// Where an arcade menu is drawn; built per frame by its caller. Canvas point
// (x, y) lies at origin + scale * (x, y) in ImGui coordinates.
struct ArcadeCanvas {
  float origin_x, origin_y;
  float scale;  // screen units per canvas unit
  ImDrawList* draw_list;
  ImFont* font;  // null: the draw list's current font
  i32 language;  // 0 Spanish, 1 English
};

// The arcade lettering of a UTF-8 text: a-z in capitals, the accented vowels
// without their accent, "ñ" as "Ñ"; every other byte as it was.
std::string arcade_upper_ascii(const char* text);
// The lettering, then with language 1 the English label of the label table
// (a trailing ':' survives the lookup); no row leaves the Spanish lettering.
std::string arcade_label(int language, const char* text);
// Filled, unrounded rectangle in canvas units; colour is a packed ImGui colour.
void arcade_fill_rect(const ArcadeCanvas* canvas, float x, float y, float w, float h, u32 colour);
// The white triangular cursor of a row whose text starts at x, centred at y.
void arcade_draw_cursor(const ArcadeCanvas* canvas, float x, float y);
// The label of `text` at canvas (x, y): align 0 left edge at x, 0.5 centred,
// 1 right edge; y is the vertical centre; size in canvas units. Returns the
// canvas x of the text's left edge.
float arcade_draw_text(const ArcadeCanvas* canvas, const char* text, float x, float y, u32 colour, float align,
                       float size);

struct ArcadeMenuState {
  i32 screen;  // 0 main menu, 1 / 2 play sub-menus, 3 credits
  i32 selected;
  u8 focus_request;
  i32 options_screen;
  i32 options_selected;
  u8 options_focus;
  u8 input_busy;
  u32 colour_backup;  // 0xRRGGBB
  float hue, saturation, value;
};

struct ArcadeBox {
  i32 x, y, w, h;
};

// In framebuffer pixels.
struct ArcadeGameRect {
  i32 x, y, w, h;
  i32 inner_x, inner_y, inner_w, inner_h;
  i32 border;
};

struct ArcadeViewport {
  const ImGuiViewport* viewport;
  float scale_x, scale_y;  // framebuffer scale
};

ArcadeGameRect arcade_game_rect(ArcadeBox box, const MxuLauncherState* state);
void arcade_draw_frame(ImDrawList* list, ArcadeViewport vp, const ArcadeGameRect& rect, int mode, u32 color);
void arcade_draw_filter(ImDrawList* list, ArcadeViewport vp, ArcadeBox picture, int filter, int intensity);
void arcade_menu_screen(MxuLauncherState* state, ArcadeMenuState* menu);

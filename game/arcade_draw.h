// The game layer's drawing helpers that the launcher's loop, its root window
// and the in-game pause menu call: the arcade lettering and labels, texts,
// rectangles and the cursor on the 960 x 900 arcade canvas, the arcade menu's
// navigation state, the game rectangle, the frame and the filter overlay, and
// the arcade menu screen.
#pragma once

#include <string>

#include "core/cyc_types.h"
#include "host/cyc_present_frame.h"

struct ImDrawList;
struct ImDrawCmd;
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
// The game's credits text: five lines joined by '\n', each a row of the
// label table (so the English mode shows their English).
const char* arcade_credits_text();
// Filled, unrounded rectangle in canvas units; colour is a packed ImGui colour.
void arcade_fill_rect(const ArcadeCanvas* canvas, float x, float y, float w, float h, u32 colour);
// The white triangular cursor of a row whose text starts at x, centred at y.
void arcade_draw_cursor(const ArcadeCanvas* canvas, float x, float y);
// The label of `text` at canvas (x, y): align 0 left edge at x, 0.5 centred,
// 1 right edge; y is the vertical centre; size in canvas units. Returns the
// canvas x of the text's left edge.
float arcade_draw_text(const ArcadeCanvas* canvas, const char* text, float x, float y, u32 colour, float align,
                       float size);
// The colour swatch of a 0xRRGGBB colour: a white 16 x 16 square at
// (x, y - 8) with the colour's 12 x 12 square inside.
void arcade_draw_box(const ArcadeCanvas* canvas, float x, float y, u32 rgb);
// 0xRRGGBB as ImGui's packed colour, opaque.
u32 arcade_im_colour(u32 rgb);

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

// A decorative frame: at most 32 quads (28 in use at most), drawn in order.
// The runtime's window builds the same list.
using ArcadeFrameQuads = CycQuadList;

// The aspect_w:aspect_h picture fitted and centred in a box_w x box_h box at
// the origin with its frame border; all zero unless the four are positive.
ArcadeGameRect arcade_fit_rect(int box_w, int box_h, int aspect_w, int aspect_h);
// The picture's rectangle in a box at the origin (its x and y are not added)
// for the state's arcade_aspect (0 and unknown values native 256:240, 1 1:1,
// 2 4:3, 3 16:9, 4 the box) and arcade_frame_mode (2..4 widen the border).
ArcadeGameRect arcade_game_rect(ArcadeBox box, const MxuLauncherState* state);
// The quads of frame modes 2..4 (none below a border of 5 or in other modes).
void arcade_bevel_colors(ArcadeFrameQuads* out, const ArcadeGameRect& rect, int mode, u32 rgb);
// The frame around a rectangle: the quads without anti-aliasing, else four
// flat bands of the colour; nothing without a border.
void arcade_draw_frame(ImDrawList* list, ArcadeViewport vp, const ArcadeGameRect& rect, int mode, u32 rgb);
// The grid (1), scanlines (2) or CRT (3) overlay on a picture rectangle in
// framebuffer pixels; intensity 0..100 (0 or less draws nothing).
void arcade_draw_filter(ImDrawList* list, ArcadeViewport vp, ArcadeBox picture, int filter, int intensity);
// Draw-list callback: blend (zero, source colour), so that what follows
// multiplies the picture (OpenGL renderer only).
void arcade_multiply_blend_cb(const ImDrawList* list, const ImDrawCmd* cmd);
void arcade_menu_screen(MxuLauncherState* state, ArcadeMenuState* menu);

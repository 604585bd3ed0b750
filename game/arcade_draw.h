// The game layer's drawing helpers that the launcher's loop and root window
// call: the arcade menu's navigation state, the game rectangle, the frame
// and the filter overlay, and the arcade menu screen.
#pragma once

#include "core/cyc_types.h"

struct ImDrawList;
struct ImGuiViewport;
struct MxuLauncherState;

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

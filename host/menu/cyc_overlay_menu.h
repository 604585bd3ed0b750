// The in-game menu drawn with Dear ImGui on the overlay's context: the theme
// and its push, the standard settings window with its rows and footer, the
// toast, the arcade pause skin and the colour editor. The menu model
// (cyc_menu.h) holds all state; these only paint it and react to ImGui's
// widgets and keys.
#pragma once

#include <cstddef>

#include "core/cyc_types.h"
#include "game/arcade_draw.h"
#include "host/menu/cyc_menu.h"

struct ImFont;
struct ImVec2;

struct CycMenuColour {
  float r, g, b, a;
};

// 17 colour slots, then 12 metric words (the last an integer).
struct CycMenuTheme {
  CycMenuColour window_bg, slot1, pane_bg, header_hovered, button, header, border, slot7, active, slot9, accent, text,
      text_dim, slot13, slot14, slot15, slot16;
  float metric0, item_spacing, text_inset, window_padding, frame_rounding, window_rounding, row_height, metric7,
      metric8, metric9, metric10;
  i32 metric11;
};
static_assert(sizeof(CycMenuTheme) == 17 * 16 + 12 * 4, "theme record layout");

// ---- the standard window, theme and toast

// One overlay frame; (x, y, w, h) is the game picture in window pixels, all
// zero when the renderer has no logical size. Needs a current ImGui frame.
void cyc_overlay_draw(CycMenu* menu, float x, float y, float w, float h);
// The NES theme (the only look this build carries; every tag gets it).
CycMenuTheme cyc_overlay_theme_for_console(const char* tag);
// Pushes eight style variables and eleven colours; the caller pops them.
void cyc_overlay_apply_theme(const CycMenuTheme* theme, float opacity);
// The toast window at the top centre (the menu's toast title and body).
void cyc_overlay_toast(CycMenu* menu, const CycMenuTheme* theme);
// The atlas font named "Arcade Pause", else the current font.
ImFont* cyc_overlay_pause_font();
// One frame off the status countdown (ticks are 60ths of a second of real time).
void cyc_overlay_count_down_status(CycMenu* menu);

// ---- setting rows

// Every entry of the current page in the current ImGui window.
void cyc_overlay_rows(CycMenu* menu, const CycMenuTheme* theme);
// The row's value text by its kind, always terminated.
void cyc_overlay_value_text(CycMenu* menu, const CycMenuSetting* row, char* out, size_t size);

// ---- arcade pause skin and colour editor

// The 960 x 900 canvas fitted into (x, y, w, h); scale 0 when it does not fit.
ArcadeCanvas cyc_overlay_fit_canvas(float x, float y, float w, float h, ImDrawList* list, ImFont* font, int language);
// The pause skin over the visible game rectangle (pos, size); recolours `theme`.
void cyc_overlay_pause_menu(CycMenu* menu, CycMenuTheme* theme, ImVec2 display, ImVec2 pos, ImVec2 size);
// Value text of the pause skin; *swatch gets the opaque colour of a colour pick, else 0.
void cyc_overlay_pause_value_text(CycMenu* menu, const CycMenuSetting* row, char out[96], u32* swatch);
// The colour editor while the menu's editor is open; null canvas: fitted onto the display.
void cyc_overlay_color_editor(CycMenu* menu, const CycMenuTheme* theme, ArcadeCanvas* canvas);
// The sprite preview in a square of side `side` window pixels at `pos`; true when a picture showed.
bool cyc_overlay_sprite_preview(CycMenu* menu, const CycMenuSetting* row, ImVec2 pos, float side, const u32* working);
// Saturation-brightness square and hue bar in canvas units.
void cyc_overlay_color_square(const ArcadeCanvas* canvas, float x, float y, float side, float hue, float saturation,
                              float brightness);
// Packed ImGui colour of (hue, 1, 1), opaque.
u32 cyc_overlay_hue_color(float hue);

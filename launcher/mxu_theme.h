// The launcher's colours and metrics, chosen by the console of the game.
#pragma once

#include <cstdint>

struct MxuColor {
  float r, g, b, a;
};

enum { MXU_THEME_COLORS = 17 };

struct MxuTheme {
  union {
    MxuColor colors[MXU_THEME_COLORS];
    struct {
      MxuColor bg_top, bg_bottom, panel, card_color, frame_color, frame_hover_color, border_color, accent, button,
          button_text, header, text_color, muted, ok_color, warning, focus, scanline_color;
    };
  };
  float tight_gap;
  float item_gap;
  float panel_gap;
  float window_padding;
  float frame_rounding;
  float window_rounding;
  float font_size;
  float focus_width;
  int32_t scanlines;
};

// The theme of the running launcher loop.
extern MxuTheme g_mxu_theme;

// Fills the default theme.
MxuTheme* mxu_theme_palette(MxuTheme* out);
// The default theme with the palette of the console id (by its first
// letters, case-insensitive; null or unknown: the default).
MxuTheme* mxu_theme_apply(MxuTheme* out, const char* console_id);

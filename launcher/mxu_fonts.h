// The launcher's font atlas (main font with merged Japanese, symbol and
// emoji fonts, the colour emoji glyphs, the arcade font) and its ImGui style.
#pragma once

struct ImFont;
struct MxuTheme;

// The arcade menu's font, null when not loaded.
extern ImFont* g_mxu_arcade_font;

// Builds the atlas at the theme's font size times the scale (laid out at
// 1 / scale), copies the emoji pictures in, remakes the GL font texture when
// the renderer has one, and sets the style. Paths may be null or empty;
// files FreeType cannot open are skipped.
void mxu_ui_setup_fonts(const MxuTheme* theme, float scale, const char* main_font, const char* japanese,
                        const char* symbols, const char* emoji, bool arcade);

// The style of a theme on ImGui's dark defaults.
void mxu_ui_apply_style(const MxuTheme* theme);

// The settings page's solar sensor panel: live sunlight by postal code and
// country, or a fixed level, and the irradiance of a full gauge. UI thread,
// once per frame.
#pragma once

#include <cstddef>

struct MxuLauncherState;
struct MxuTheme;

// The two editors' flags and buffers; they outlive the frame.
extern bool g_mxu_solar_zip_editing;
extern char g_mxu_solar_zip_edit[16];
extern bool g_mxu_solar_cc_editing;
extern char g_mxu_solar_cc_edit[8];

// The rows inside the panel.
void mxu_page_solar_body(MxuLauncherState* state, const MxuTheme* theme);
// text without leading and trailing blanks and tabs into out, cut to size - 1
// bytes on a whole character.
void mxu_page_solar_trim(const char* text, char* out, size_t size);

// Names the setup wizard calls from the pages' modules that are not built
// yet; delete this file (and its .cpp) when they land.
#pragma once

#include <cstddef>

struct MxuLauncherState;
struct MxuTheme;

// The text shortened from the left with a leading "…" to max_width pixels.
char* mxu_ui_ellipsize_left(const char* text, float max_width, char* out, size_t size);
// The disc verdict line, the disc combo and the disc checklist.
void mxu_page_game_disc_verdict_table(MxuLauncherState* state, const MxuTheme* theme, float width);

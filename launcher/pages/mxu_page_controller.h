// The controller page: the player tabs and cards, and the input source
// chooser that the configuration page and the arcade controls screen share.
#pragma once

struct MxuLauncherState;
struct MxuTheme;
struct ArcadeCanvas;

// The entries of an already open source combo for player (0-based). With a
// canvas the entries that can are drawn in the arcade style.
void mxu_page_controller_source_combo(MxuLauncherState* state, int player, const ArcadeCanvas* canvas);

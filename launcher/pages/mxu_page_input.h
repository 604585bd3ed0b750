// The settings page's input panel: the psx multitap switches and the
// virtual stylus. UI thread, once per frame.
#pragma once

struct MxuLauncherState;
struct MxuTheme;

// The rows inside the panel.
void mxu_page_input_body(MxuLauncherState* state, const MxuTheme* theme);
// The controller page's player after the multitap changed: an index at or
// past the seats left (min(players, 8), or 2 with the multitap just turned
// off) becomes the last seat (0 without seats).
int mxu_page_input_limit_player(int bind_player, int player_count, bool multitap_on);

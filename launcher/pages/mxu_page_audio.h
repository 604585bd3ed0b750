// The settings page's audio panel: the game's audio rows in the launcher's
// title case or the arcade menu's upper case, rate, volume, output device,
// SPU, MSU-1 folder and language. UI thread, once per frame.
#pragma once

struct MxuLauncherState;
struct MxuTheme;

// The rows inside the panel, in order.
void mxu_page_audio_body(MxuLauncherState* state, const MxuTheme* theme);
// The MSU-1 folder picker's completion: stores the folder (511 bytes kept,
// cut on a whole character); a null path changes nothing.
void mxu_cb_audio_path_picked(MxuLauncherState* state, const char* path);
// The sample rate after rate on the button: 32040, 32000, 44100, 48000 and
// round; any other rate goes to 32000.
int mxu_page_audio_next_rate(int rate);

// Presentation of the game: gameplay detection and, on top of it, the
// motion smoothing's capture.
#pragma once

#include <cstdint>

// Gameplay is on screen (not the title screen).
extern uint8_t g_arcade_gameplay;
// The sub-frame to present next (k of N) and the scale of the last picture.
extern int32_t g_arcade_subframe_k;
extern int32_t g_arcade_subframe_n;
extern int32_t g_arcade_picture_scale;
// Frames seen since the game started.
extern uint32_t g_arcade_frames_seen;

// At game start: the start-pending flag from the chosen mode, gameplay and
// the smoothing state cleared.
void arcade_presentation_reset();
// At the end of every frame: gameplay detection, then the capture.
void arcade_presentation_frame();

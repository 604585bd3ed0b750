// Presentation of the game: gameplay detection, the player's sprite mask,
// the motion smoothing's capture (snapshot and motion of every sprite
// group), and the picture the host shows: sub-frames at 120 and 180 Hz and
// the game's own touches at any rate.
#pragma once

#include <cstdint>

#include "core/cyc_types.h"
#include "game/arcade_smooth_render.h"

// g_arcade_player_mask, which the capture fills, is the colours' record.
#include "game/arcade_color.h"

// Gameplay is on screen (not the title screen).
extern uint8_t g_arcade_gameplay;
// The sub-frame to present next (k of N) and the scale of the last picture.
extern int32_t g_arcade_subframe_k;
extern int32_t g_arcade_subframe_n;
extern int32_t g_arcade_picture_scale;
extern uint8_t g_arcade_chr_captured;
extern uint8_t g_arcade_layers_built;
// The game's sprite page of the previous frame (attributes & 0xE3).
extern uint8_t g_arcade_oam_shadow[256];

// The frame on screen and the same sprites with each group's offset to
// the next frame.
extern ArcadeSnapshot g_arcade_snap;
extern ArcadeSnapshot g_arcade_snap_next;
// Front-tile mask (0, 1 ring, 2 tile pixel) and map (1 on a front tile).
extern u8 g_arcade_front_mask[k_arcade_px];
extern u8 g_arcade_front_tiles[k_arcade_px];
extern u32 g_arcade_bg_layer[k_arcade_px];
extern u32 g_arcade_custom_picture[k_arcade_px];

// At game start: the start-pending flag from the chosen mode, counters and
// flags cleared, the save-state row (once; aborts when the registry is
// full), the core's capture switches and hook.
void arcade_presentation_reset();
// At the start of any other program: the same state cleared, nothing pending,
// the captures and the OAM hook off, so the picture passes through as it is.
void arcade_presentation_off();
// At the end of every frame: gameplay detection, player mask, snapshot.
void arcade_presentation_frame();
// The capture and motion tracking of one frame.
void arcade_smooth_snapshot();
// The OAM write hook: the group of sprite a (0..63) from its four bytes.
int arcade_smooth_sprite_group(u32 a, const u8* bytes, void* user);
// The hero's sprite from the id map into g_arcade_player_mask.
void arcade_smooth_player_mask();
// Fills both snapshots from the core's buffers; next carries the offsets
// (gx, gy: 33 entries each, null for none).
void arcade_smooth_fill_snapshot(const i16* gx, const i16* gy);
// Draws g_arcade_snap unshifted at 1x; true (and the snapshot marked
// faithful) when it equals the emulated frame.
bool arcade_smooth_faithful_test();
// Front-tile mask of this frame (cached on the frame serial and the
// outline flag); true when a sprite pixel lies on a front tile's pixel.
bool arcade_smooth_bg_mask(const u8* pixel_info, const u8* id_map);
// The smoothed picture of sub-frame k of N, or null.
const u32* arcade_smooth_render_subframe(u32 colours_flag, const u32* colours, u32 shadow, const u8* id_map,
                                         i32* w, i32* h);
// Descriptor slots.
void arcade_set_subframe(void* user, int k, int n);
int arcade_picture_scale();
const u32* arcade_frame_hook(void* user, i32* w, i32* h);

// Presentation of the game: gameplay detection at the end of each frame; the
// motion smoothing's capture builds on it.
#include "game/arcade_smooth.h"

#include "core/cyc_machine.h"
#include "core/cyc_ppu.h"
#include "game/arcade_hooks.h"
#include "game/shared/arcade_shared.h"

uint8_t g_arcade_gameplay = 0;
int32_t g_arcade_subframe_k = 0;
int32_t g_arcade_subframe_n = 1;
int32_t g_arcade_picture_scale = 1;
uint32_t g_arcade_frames_seen = 0;

// stand-in: the player's sprite mask is not built.
static void arcade_smooth_player_mask() {}
// stand-in: the motion smoothing's snapshot is not built.
static void arcade_smooth_snapshot() {}

void arcade_presentation_reset() {
  g_arcade_picture_scale = 1;
  g_arcade_start_pending = g_arcade_start_mode != -1 ? 1 : 0;
  g_arcade_frames_seen = 0;
  g_arcade_gameplay = 0;
  g_arcade_snap_faithful = 0;
  g_arcade_oam_shadow_valid = 0;
  g_arcade_subframe_k = 0;
  g_arcade_subframe_n = 1;
  // stand-in: the sprite and background capture (and its save-state section)
  // is not built.
}

void arcade_presentation_frame() {
  g_arcade_frames_seen++;
  // The start from the menu shows the ground tile under an opaque pixel.
  const bool start_seen = g_arcade_start_pending && cyc_ppu_peek_nametable(0x2363) == 0x30 &&
                          g_cyc_pixel_info[221 * CYC_PIC_W + 24] != 0;
  if (arcade_title_screen()) {
    g_arcade_gameplay = 0;
  } else if (start_seen || arcade_player_on_screen()) {
    g_arcade_gameplay = 1;
    g_arcade_start_pending = 0;
    arcade_smooth_player_mask();
  } else if (g_arcade_gameplay) {
    arcade_smooth_player_mask();
  }
  arcade_smooth_snapshot();
}

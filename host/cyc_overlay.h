// Overlays: the per-frame drawing pass of the window, the visual filters, the
// Zapper crosshair, the 3x5 font, the disk status texts and box, screenshots.
#pragma once

#include "core/cyc_types.h"

struct CycDiskStatus;

extern u8 g_cyc_screenshot_request;
extern u32 g_cyc_screenshot_counter;
// The control server's screenshot: request id (-1 none) and path.
extern int g_cyc_screenshot_reply_id;
extern char g_cyc_screenshot_path[1024];
// Status title and body shown by the overlays (disk status or toast).
extern char g_cyc_status_title[64];
extern char g_cyc_status_body[256];
// The three per-second rates the frame-rate line shows.
extern double g_cyc_fps_nes;
extern double g_cyc_fps_present;
extern double g_cyc_fps_interp;
// The game is on its title screen (no frame-rate line).
extern u8 g_cyc_title_screen;
// The in-game menu is showing (no crosshair, no frame-rate line).
extern u8 g_cyc_menu_showing;
// Last mouse position in logical coordinates (-1 outside).
extern int g_cyc_mouse_logical[2];

// Five row bytes of the glyph of c (bit 2 the left column), null for a gap.
const u8* cyc_font_glyph(char c);

// Draws text in the 3x5 font into a u32 buffer (colour 0xRRGGBB, alpha 255),
// clipped; returns the x after the text (4 pixels a character).
int cyc_font_draw_text(u32* pixels, int width, int height, int x, int y, u32 color, const char* text);

// Title (63 characters) and body (255) of the disk status; label null = "DISK".
void cyc_disk_status_text(const CycDiskStatus* status, const char* button_label, char title[64], char body[256]);

// The same from the status fields (the disk-button controller's snapshot).
struct CycDiskStatusFields {
  bool swap_pending;
  bool waiting_for_write;
  int current_side;
  int target_side;
  int next_side;
  int side_count;
  bool motor_on;
  const char* save_status;  // null when empty
};
void cyc_disk_status_text_fields(const CycDiskStatusFields* s, const char* button_label, char title[64],
                                 char body[256]);

// The disk status box drawn into a picture.
void cyc_disk_draw_overlay(u32* pixels, int width, int height, const char* title, const char* body);

// Per-frame drawing of the window: picture, frame, filter, crosshair, frame
// rate, menu, screenshots.
void cyc_present_draw_overlays();
void cyc_present_draw_frame();
bool cyc_present_draw_frame_geometry(int frame_mode, u32 frame_color);
void cyc_present_apply_filter();
// 3x5 text as points at y 2..6 in logical coordinates.
void cyc_present_draw_text(int x, const char* text);

// Forgets the upload caches (start of each window iteration) and, with
// `textures`, destroys the sharp filter's texture (end of the window).
void cyc_overlay_clear_frame(bool textures);

// Reads the whole renderer output and writes it as PNG.
bool cyc_present_read_back_png(const char* path, int width, int height);

// Writes the next free "cyc_shot_%04u.png" in the current folder.
void cyc_present_take_screenshot();

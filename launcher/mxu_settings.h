// The user's launcher settings: one fixed-layout block the game fills, the
// model start validates and copies, the pages edit and the entry copies
// back. No pointers, so a whole-block copy keeps every text.
#pragma once

#include <cstdint>
#include <type_traits>

#include "launcher/net/mxu_net_service.h"

struct MxuLauncherSettings {
  int32_t output_method;  // 0 SDL, 1 SDL software, 2 OpenGL
  int32_t window_scale;
  int32_t fullscreen;  // 0 windowed, 1 borderless desktop, 2 exclusive
  int32_t ignore_aspect;
  int32_t linear_filter;
  int32_t audio_enabled;
  int32_t audio_rate;
  int32_t volume;           // 0..100
  int32_t input_source[8];  // 0 none, 1 keyboard, 2 gamepad
  int32_t deadzone[8];      // 0..100
  int32_t skip_launcher;
  int32_t msu1_enabled;
  char msu1_dir[512];
  int32_t pad_type[8];  // psx 1 analog, 2 digital; else a pad-type row id
  int32_t display_aspect;
  int32_t window_width;  // 960, 1280, 1600 or 1920
  int32_t renderer_index;
  int32_t supersampling;  // 1..4
  int32_t antialiasing;   // 0, 2, 4 or 8
  int32_t texture_filter;
  int32_t screen_model;
  int32_t frame_interpolation;
  int32_t present_fps;  // 0, 90, 120, 144, 165 or 240
  int32_t spu_hq;
  int32_t skip_fmv;
  int32_t audio_choice;
  char bios_path[512];  // the BIOS in use (full path; empty: none or built-in)
  char memcard_paths[2][512];
  int32_t memcard_enabled[2];
  char audio_device[128];  // empty: the system default
  char pak_cart_paths[4][512];
  char pak_save_paths[4][512];
  int32_t pak_override[4];  // >0 on, <0 off, 0 on exactly when a cartridge is set
  int32_t mouse_enabled;
  float mouse_sensitivity;  // 0.01..0.5
  int32_t mouse_invert_x;
  int32_t mouse_invert_y;
  int32_t mouse_buttons[3];  // control of the left, right, middle button (-1 none)
  int32_t integer_scale;
  int32_t hd_textures;
  char hd_pack_folder[512];
  int32_t genesis_opt;  // 1..16
  int32_t fullscreen_aspect_lock;
  char player_name[64];
  MxuLaunchRecord launch_record;
  char pad_guid[8][40];
  float gyro_sensitivity;  // 0.25..4.0
  int32_t sharp_scaling;
  int32_t affine_smoothing;
  char solar_postal_code[16];
  char solar_country[8];
  int32_t solar_fixed;     // 0 live, 1 fixed level
  int32_t solar_level;     // 0..8
  int32_t solar_full_sun;  // 300..1200
  int32_t video_choice;
  int32_t perspective;
  int32_t multitap;
  int32_t multitap_analog;
  int32_t assist_enabled;
  int32_t host_keys[8][24];  // 0 unbound
  int32_t host_pads[8][24];  // 0 unbound
  int32_t ff_speed;
  int32_t shortcut_keys[8];
  int32_t shortcut_pads[8];
  int32_t rewind_depth;     // 50, 100, 150 or 200
  int32_t rewind_interval;  // 1, 4, 8, 12 or 15
  char online_name[64];
  char shader_path[512];
  int32_t fmv_filter;  // 1..4
  int32_t vsync;       // 1 on, 2 off, 3 adaptive
  int32_t patch_enabled;
  char patch_path[512];
  char patch_source_path[512];  // the unpatched ROM, written at Play
  char patched_sha1[41];
  char patched_crc32[9];  // "%08x"
  int32_t rewind_enabled;
  int32_t disc;    // 1-based
  int32_t stylus;  // <0 off
  int32_t frame_blend;
  int32_t run_ahead;  // 0..4
  char renderer_name[64];
  int32_t pad_device[8];  // pad instance id + 1, 0 none
  int32_t scanlines;
  int32_t scanline_strength;  // 1..100
  int32_t view_size;
  int32_t internal_res_value;
  int32_t zapper_mouse;      // >= 0 on, -1 off
  int32_t zapper_crosshair;  // >= 0 on, -1 off
  int32_t dynamic_res;
  int32_t dynamic_res_min;  // 1, 720, 1080 or 1440
  int32_t render_thread;
  int32_t present_thread;
  int32_t smooth_motion;
  int32_t quality_preset;  // 0 detected, 1..4 presets, 5 custom
  int32_t quality_base;
  int32_t arcade_show_fps;
  int32_t arcade_fps;  // 30, 60, 120 or 180
  int32_t arcade_aspect;
  int32_t arcade_music;
  int32_t arcade_music_volume;
  int32_t arcade_language;  // 0 Spanish, 1 English
  int32_t arcade_frame_mode;
  int32_t arcade_frame_color;  // 0xRRGGBB
  int32_t arcade_filter;
  int32_t arcade_grid_intensity;
  int32_t arcade_scanline_intensity;
  int32_t arcade_crt_intensity;
  int32_t arcade_outlines;
  int32_t arcade_shadows;
  int32_t arcade_shadow_intensity;
  int32_t arcade_background_color;  // 0xRRGGBB
};
static_assert(std::is_trivially_copyable_v<MxuLauncherSettings>, "copied whole");
static_assert(std::is_standard_layout_v<MxuLauncherSettings>, "a fixed layout");

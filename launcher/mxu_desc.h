// What a host game fills before it runs the launcher: the descriptor and
// the small records its tables and callbacks use.
//
// Rules of the descriptor: texts and lists are borrowed and must outlive
// the run; NULL and "" both mean absent; the launcher never writes through
// its pointers; a flag is true when non-zero. The game zeroes the whole
// record first. "mirror" marks a field the model start copies into the
// state under the same name (the launcher then reads only the copy);
// "when-setup" marks one that is cleared in the state without setup_enabled.
//
// Sections: callback records; job callback types; the descriptor.
#pragma once

#include <cstddef>
#include <cstdint>

struct SDL_Window;
struct MxuLauncherState;
struct MxuLauncherSettings;
struct MxuNetService;
struct MxuModsService;
struct MxuJob;

// ---- Callback records --------------------------------------------------

// One recognised dump. Digest texts may be NULL or empty (not compared);
// comparisons ignore letter case.
struct MxuKnownDump {
  const char* name;    // NULL or empty: "the supported ROM"
  const char* sha256;  // 64 hex characters
  const char* sha1;    // 40 hex characters
  const char* crc32;   // 8 hex characters
  int32_t supported;   // the game runs from this dump
  const char* note;    // appended to the verdict text
};

// One disc of a multi-disc game; a row with a non-empty default path counts.
struct MxuDiscRow {
  int32_t number;  // <= 0: slot index + 1
  const char* label;
  const char* default_path;
};

// Disc serial and acceptance, filled by the game (zeroed by the caller).
struct MxuDiscInfo {
  char serial[16];
  char region[8];
  int32_t known;
  int32_t status;  // 0 none, 3 rejected, others accepted
  int32_t tracks;
  int32_t tracks_ok;
  char title[65];
  char track_note[160];
  int32_t sbi_state;  // 0 not applicable, 1 SBI file missing, 2 present
};

struct MxuBiosInfo {
  int32_t usable;
  int32_t retail;
  char text[160];
  int32_t needs_build;  // must be compiled into the game before play
  int32_t builtin;      // a built-in replacement will serve
};

struct MxuMemcardInfo {
  int32_t formatted;
  uint8_t flags[15];  // each non-zero byte becomes one flag bit
};

struct MxuCartInfo {
  char title[96];
  char save_text[32];
  char id_text[16];
  int32_t color_code;  // 1..4 one of four pictures, else the empty one
};

// ---- Job callbacks -----------------------------------------------------

// The launcher's progress function handed to a job callback (worker thread).
using MxuJobProgressFn = void (*)(MxuJob* job, float fraction, const char* text);
// (in path, out path, 512, message, 256) -> non-zero success.
using MxuDiscPrepareFn = int32_t (*)(const char* in, char* out, int32_t out_size, char* msg,
                                     int32_t msg_size);
// As above with the progress function and the job.
using MxuJobFn = int32_t (*)(const char* in, char* out, int32_t out_size, char* msg,
                             int32_t msg_size, MxuJobProgressFn progress, MxuJob* job);
// Fetches (option 1, 2) or unpacks (0, the archive `zip`) a build
// toolchain. The launcher itself downloads and runs nothing: the host checks
// whatever it fetches against a pinned digest before running any of it.
using MxuToolchainFn = int32_t (*)(int32_t option, const char* zip, char* msg, int32_t msg_size,
                                   MxuJobProgressFn progress, MxuJob* job);
using MxuBiosPrepareFn = int32_t (*)(const char* in, char* msg, int32_t msg_size,
                                     MxuJobProgressFn progress, MxuJob* job);

// ---- Other callbacks ---------------------------------------------------

using MxuDiscInfoFn = bool (*)(const char* path, MxuDiscInfo* info);
using MxuMemcardInfoFn = bool (*)(const char* path, MxuMemcardInfo* info);
using MxuCartInfoFn = bool (*)(const char* path, const char* second, MxuCartInfo* info);
using MxuBiosCheckFn = int32_t (*)(const char* path, MxuBiosInfo* info);
using MxuBiosStatusFn = int32_t (*)(void* user, const char* bios, const char* game,
                                    MxuBiosInfo* info);
using MxuRememberFn = void (*)(void* user, const char* game, const char* bios);
using MxuRememberDiscsFn = void (*)(void* user, const char* const* paths, int32_t count,
                                    const char* bios);
// (game, SBI, out, out size, message, message size) -> paired.
using MxuSbiPairFn = bool (*)(const char* game, const char* sbi, char* out, int32_t out_size,
                              char* msg, int32_t msg_size);
using MxuDescribeDumpFn = int32_t (*)(void* user, const uint8_t* data, size_t size, char* out,
                                      int32_t out_size);
using MxuToolchainPresentFn = bool (*)(MxuLauncherState* state);
using MxuToolchainVersionFn = bool (*)(char* installed, int32_t installed_size, char* available,
                                       int32_t available_size);
using MxuBuildInfoFn = const char* (*)();
using MxuRoomNotifyFn = void (*)(int32_t on);
using MxuQualityApplyFn = void (*)(int32_t preset, MxuLauncherSettings* settings);
using MxuQualityDetectFn = int32_t (*)();
using MxuArcadeHookFn = int32_t (*)(int32_t mode);
using MxuLanguageHookFn = void (*)(void* user, int32_t language);
// (audio enabled, volume, idle) -> a 256x240 BGRx picture or NULL.
using MxuLiveFrameFn = const void* (*)(int32_t audio_enabled, int32_t volume, int32_t idle);
// (event type, the event's first word after its header, input scale).
using MxuRawEventFn = void (*)(uint32_t type, uint32_t word, float scale);

// ---- The descriptor ----------------------------------------------------

struct MxuLauncherDesc {
  const char* title;   // mirror; NULL: "Unknown Game"
  const char* region;  // mirror; NULL: ""
  uint32_t expected_crc32;     // mirror (after the header skip)
  int32_t has_expected_crc32;  // mirror
  const uint8_t (*expected_sha256)[32];  // mirror
  uint64_t expected_sha256_count;        // mirror
  const char* const* expected_sha1;      // mirror, hex, any case
  uint64_t expected_sha1_count;          // mirror
  int32_t player_count;
  int32_t opt_msu1;  // mirror (flag)
  const char* msu1_note;        // mirror
  const char* msu1_patch_path;  // mirror
  const char* save_path;        // mirror; sets has_save_path
  const char* console_name;     // mirror
  const char* console_id;
  const char* config_path;
  const char* binds_path;
  int32_t pad_type_select;  // mirror (flag)
  int32_t pad_type_toggle;  // mirror (flag)
  int32_t input_mode;       // mirror, 0..2
  int32_t opt_pak;          // mirror (flag)
  int32_t aspect_mask;      // mirror
  int32_t opt_window_size;  // mirror (flag)
  int32_t opt_renderer;     // mirror (flag)
  int32_t opt_internal_resolution;  // mirror (flag)
  int32_t opt_antialiasing;         // mirror (flag)
  int32_t opt_texture_filtering;    // mirror (flag)
  int32_t opt_screen_model;         // mirror (flag)
  int32_t opt_frame_interpolation;  // mirror (flag)
  int32_t opt_audio_extras;         // mirror (flag)
  int32_t opt_skip_fmv;             // mirror (flag)
  int32_t needs_bios;               // mirror (flag)
  int32_t shared_deadzone;          // mirror (flag)
  const char* media_noun;           // mirror; NULL: "ROM"
  const char* const* audio_choices;  // mirror
  int32_t audio_choice_count;        // mirror
  MxuDiscInfoFn disc_info_fn;        // mirror
  MxuMemcardInfoFn memcard_info_fn;  // mirror
  const char* logo_path;             // mirror
  const char* const* aspect_names;   // mirror
  int32_t aspect_count;              // mirror
  int32_t aspect_experimental;       // mirror (flag)
  const char* const* audio_list_names;  // mirror
  int32_t audio_list_count;             // mirror
  const char* const* renderer_names;    // mirror
  int32_t renderer_count;               // mirror
  const char* const* renderer_ids;      // mirror
  const char* renderer_notes;           // mirror
  int32_t max_ports;                    // mirror, 0..4
  MxuCartInfoFn cart_info_fn;           // mirror
  int32_t binds_locked;                 // mirror (flag)
  int32_t opt_mouse;                    // mirror (flag)
  int32_t opt_integer_scaling;          // state: allow_integer_scale (flag)
  int32_t opt_hd_textures;              // mirror (flag)
  const char* password_text_path;       // mirror
  const char* password_name;            // mirror
  const char* password_save_path;       // mirror
  const char* password_label;           // mirror
  int32_t password_save_size;           // mirror; <= 0: 2048
  int32_t password_offset;              // mirror
  int32_t opt_zapper;                   // mirror (flag)
  int32_t opt_solar;                    // mirror (flag)
  int32_t opt_aspect_lock;              // mirror (flag)
  int32_t netplay_enabled;              // the state flag also needs net_service
  MxuNetService* net_service;           // mirror
  int32_t start_on_lobbies;
  const char* start_lobby;              // 95 characters kept
  int32_t start_setup;
  MxuBiosCheckFn bios_check_fn;         // mirror
  MxuDiscPrepareFn disc_prepare_fn;     // mirror, when-setup
  const char* generate_label;           // mirror, when-setup
  const char* generate_text;            // mirror, when-setup
  const char* path_file;                // mirror; NULL: "rom.cfg"
  MxuRememberFn remember_fn;            // mirror
  void* remember_user;                  // mirror
  MxuModsService* mods_service;         // read only by the netplay hand-off
  int32_t opt_motion;                   // mirror (flag)
  int32_t opt_scaling_filter;           // mirror (flag)
  int32_t opt_affine_smoothing;         // mirror (flag)
  const char* const* video_choices;     // mirror
  int32_t video_choice_count;           // mirror
  int32_t generate_from_game;           // mirror (flag), when-setup
  const char* generate_step_name;       // mirror, when-setup
  const char* disc_prepare_text;        // mirror, when-setup
  const char* disc_ready_text;          // mirror, when-setup
  MxuJobFn disc_prepare_progress_fn;    // mirror, when-setup
  MxuJobFn rebuild_fn;                  // mirror, when-setup
  int32_t build_after_disc;             // mirror (flag), when-setup
  int32_t restart_after_build;          // mirror (flag), when-setup
  const char* rebuild_text;             // mirror, when-setup
  const char* rebuild_done_text;        // mirror, when-setup
  MxuJobFn fmv_optimize_fn;             // mirror
  const char* fmv_optimize_text;        // mirror
  const char* fmv_optimize_done_text;   // mirror
  int32_t setup_after_job;              // mirror (flag), when-setup
  int32_t toolchain_enabled;            // mirror (flag), when-setup
  MxuToolchainPresentFn toolchain_present_fn;  // mirror, when-setup
  MxuToolchainFn toolchain_fn;                 // mirror, when-setup
  int32_t opt_perspective_textures;     // mirror (flag)
  int32_t opt_rewind;                   // mirror (flag)
  int32_t opt_vsync;                    // state: allow_vsync (flag)
  int32_t setup_enabled;                // state flag
  MxuToolchainVersionFn toolchain_version_fn;  // mirror, when-setup
  MxuBuildInfoFn build_info_fn;         // its answer becomes the job text (255 kept)
  const char* aspect_label;             // mirror
  const char* aspect_tooltip;           // mirror
  const MxuLauncherSettings* default_settings;  // copied whole
  int32_t assist_mode;                  // mirror (flag)
  const char* assist_text;              // mirror
  const char* credits_text;             // mirror, lines split by "\n"
  int32_t host_bindings;                // mirror (flag)
  const char* const* shortcut_labels;   // mirror
  int32_t shortcut_count;               // mirror, 0..8
  int32_t opt_identity;                 // mirror (flag)
  const char* identity_text;            // mirror
  int32_t opt_shader;                   // mirror (flag)
  int32_t opt_fmv_filtering;            // mirror (flag)
  const int32_t* shortcut_keys;         // int32[8] default keys
  const int32_t* shortcut_pad;          // int32[8] default pad codes
  int32_t speed_min;                    // mirror; <= 0: 2
  int32_t speed_max;                    // mirror; raised to speed_min
  int32_t opt_rom_patch;                // mirror (flag)
  const char* patch_text;               // mirror
  const char* patch_cache_dir;          // mirror
  const char* patch_expected_sha1;      // mirror
  const MxuDiscRow* discs;              // mirror (count: see the model start)
  int32_t disc_count;
  const char* icon_path;
  MxuRememberDiscsFn remember_discs_fn;  // mirror
  int32_t opt_input_extra;              // mirror (flag)
  MxuSbiPairFn sbi_pair_fn;             // mirror
  int32_t opt_frame_blending;           // mirror (flag)
  int32_t opt_run_ahead;                // mirror (flag)
  int32_t opt_display_aspect;
  int32_t opt_resume;                   // mirror (flag)
  int32_t opt_hotkeys_extra;            // mirror (flag)
  int32_t opt_scanlines;                // mirror (flag)
  const char* const* view_size_labels;  // mirror
  int32_t view_size_count;              // kept only with netplay and labels, <= 16
  const char* const* game_patterns;     // mirror
  int32_t game_pattern_count;           // mirror
  const char* game_filter_text;         // mirror
  const char* bios_name;                // mirror
  const char* const* bios_patterns;     // mirror
  int32_t bios_pattern_count;           // mirror
  const char* bios_filter_text;         // mirror
  MxuBiosStatusFn bios_status_fn;       // mirror
  void* bios_status_user;               // mirror
  int32_t host_saves_paths;             // mirror (flag)
  const char* const* internal_res_names;  // mirror
  const int32_t* internal_res_values;     // mirror
  int32_t internal_res_count;             // mirror
  const char* internal_res_note;          // mirror
  int32_t opt_dynamic_res;              // mirror (flag)
  int32_t opt_render_thread;            // mirror (flag)
  MxuRoomNotifyFn room_notify;          // mirror
  MxuBiosPrepareFn bios_prepare_fn;     // mirror, when-setup
  const char* bios_prepare_title;       // mirror, when-setup
  const char* bios_prepare_note;        // mirror, when-setup
  const char* bios_prepare_label;       // mirror, when-setup
  const char* bios_prepare_text;        // mirror, when-setup
  const char* bios_ready_text;          // mirror, when-setup
  int32_t shortcut_menu_index;          // 1-based; the state keeps it 0-based
  int32_t quality_offered;              // mirror
  int32_t quality_detected;             // mirror
  const char* quality_detect_text;      // mirror
  MxuQualityApplyFn quality_apply_fn;   // mirror
  MxuQualityDetectFn quality_detect_fn;  // mirror
  const char* const* texture_filter_names;  // copied with the values and a count > 0
  const int32_t* texture_filter_values;
  int32_t texture_filter_count;
  const MxuKnownDump* known_dumps;      // mirror
  int32_t known_dump_count;
  const char* unknown_dump_hint;        // mirror
  MxuDescribeDumpFn describe_dump_fn;   // mirror
  void* describe_dump_user;             // mirror
  int32_t arcade_display;               // mirror (flag)
  MxuArcadeHookFn arcade_hook;          // mirror; non-NULL: arcade-menu mode
  MxuLanguageHookFn language_hook;      // mirror
  void* language_hook_user;             // mirror
  int32_t rom_ready;                    // mirror (flag)
  MxuLiveFrameFn live_frame_fn;         // mirror
  MxuRawEventFn raw_event_fn;           // mirror
  SDL_Window** window_slot;             // window shared with the host
};

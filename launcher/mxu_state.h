// The launcher's one state record per run, and its enumerations. The model
// start zeroes and fills it from the descriptor; every page and widget
// takes it first. Fixed text buffers only (every copy bounded and
// terminated), no heap memory of its own.
//
// Groups, in record order:
//   1 descriptor mirror, first part     7 discs
//   2 setup and job configuration       8 settings
//   3 presentation lists                9 shell
//   4 feature switches and services    10 netplay page state
//   5 aspect, input and shortcuts      11 input capture and labels
//   6 identification
#pragma once

#include <cstdint>

#include "launcher/mxu_console.h"
#include "launcher/mxu_desc.h"
#include "launcher/net/mxu_net_service.h"
#include "launcher/mxu_settings.h"

struct MxuModsService;

enum MxuAction : int32_t {
  MXU_ACTION_CLOSED = 0,
  MXU_ACTION_PLAY = 1,
  MXU_ACTION_QUIT = 2,
  MXU_ACTION_RELAUNCH = 3,
};

enum MxuPage : int32_t {
  MXU_PAGE_DASHBOARD = 0,
  MXU_PAGE_SETTINGS = 1,
  MXU_PAGE_CONTROLLER_CONFIG = 2,
  MXU_PAGE_LOBBIES = 3,
  MXU_PAGE_MODS = 4,
  MXU_PAGE_ASSIST_TOOLS = 5,
  MXU_PAGE_CREDITS = 6,
  MXU_PAGE_LOBBY_ROOM = 7,
  MXU_PAGE_NETPLAY_MODE = 8,
  MXU_PAGE_SIGN_IN = 9,
};

enum MxuVerdict : int32_t {
  MXU_VERDICT_NONE = 0,
  MXU_VERDICT_VERIFIED = 1,
  MXU_VERDICT_NOT_VERIFIED = 2,  // nothing to compare
  MXU_VERDICT_WRONG_DUMP = 3,
  MXU_VERDICT_NOT_RECOGNIZED = 4,
  MXU_VERDICT_ARCHIVE = 5,
  MXU_VERDICT_UNREADABLE = 6,
};

struct MxuLauncherState {
  // ---- 1. Descriptor mirror, first part ----
  const char* title;
  const char* region;
  const char* console_name;
  const char* path_file;
  uint8_t opt_msu1;
  const char* msu1_note;
  const char* msu1_patch_path;
  uint8_t msu1_available;  // the MSU-1 patch can be offered
  uint8_t msu1_applied;    // the MSU-1 version was written and selected
  uint8_t has_save_path;
  const char* save_path;
  uint8_t opt_solar;
  uint8_t opt_resume;
  uint8_t opt_hotkeys_extra;
  uint8_t allow_integer_scale;
  uint8_t opt_hd_textures;
  const char* password_text_path;
  const char* password_name;
  const char* password_save_path;
  const char* password_label;
  int32_t password_save_size;
  int32_t password_offset;
  char password_text[128];  // as shown, "dddd-dddd-dddd"
  uint8_t opt_zapper;
  uint8_t zapper_mouse;  // the controller page's two light-gun switches
  uint8_t zapper_crosshair;
  uint16_t memcard_flags[2];  // 15 bits per slot
  uint8_t memcard_dirty[2];
  uint8_t memcard_formatted[2];
  uint8_t memcard_probed[2];

  // ---- 2. Setup and job configuration ----
  MxuDiscPrepareFn disc_prepare_fn;
  const char* generate_label;
  const char* generate_text;
  uint8_t generate_from_game;
  const char* generate_step_name;
  const char* disc_prepare_text;
  const char* disc_ready_text;
  MxuJobFn disc_prepare_progress_fn;
  MxuJobFn rebuild_fn;
  uint8_t build_after_disc;
  uint8_t restart_after_build;
  const char* rebuild_text;
  const char* rebuild_done_text;
  uint8_t setup_after_job;
  uint8_t toolchain_enabled;
  MxuToolchainPresentFn toolchain_present_fn;
  MxuToolchainFn toolchain_fn;
  MxuToolchainVersionFn toolchain_version_fn;
  MxuBiosPrepareFn bios_prepare_fn;
  const char* bios_prepare_title;
  const char* bios_prepare_note;
  const char* bios_prepare_label;
  const char* bios_prepare_text;
  const char* bios_ready_text;
  MxuJobFn fmv_optimize_fn;
  const char* fmv_optimize_text;
  const char* fmv_optimize_done_text;
  MxuDiscInfoFn disc_info_fn;
  MxuSbiPairFn sbi_pair_fn;
  MxuMemcardInfoFn memcard_info_fn;
  MxuBiosCheckFn bios_check_fn;
  MxuBiosStatusFn bios_status_fn;
  void* bios_status_user;
  uint8_t host_saves_paths;
  MxuRememberFn remember_fn;
  MxuRememberDiscsFn remember_discs_fn;
  void* remember_user;
  uint8_t built_game_ready;
  char built_game_path[512];  // output of the last successful rebuild or FMV job

  // ---- 3. Presentation lists ----
  const char* logo_path;
  int32_t max_ports;
  MxuCartInfoFn cart_info_fn;
  MxuCartInfo cart_info[4];
  uint8_t cart_info_valid[4];
  const char* const* audio_list_names;
  int32_t audio_list_count;
  const char* const* renderer_names;
  int32_t renderer_count;
  const char* const* renderer_ids;
  const char* renderer_notes;
  const char* const* internal_res_names;
  const int32_t* internal_res_values;
  int32_t internal_res_count;
  const char* internal_res_note;
  uint8_t opt_dynamic_res;
  uint8_t opt_render_thread;
  const char* const* texture_filter_names;
  const int32_t* texture_filter_values;
  int32_t texture_filter_count;
  int32_t quality_offered;
  int32_t quality_detected;
  const char* quality_detect_text;
  MxuQualityApplyFn quality_apply_fn;
  MxuQualityDetectFn quality_detect_fn;

  // ---- 4. Feature switches and services ----
  MxuLauncherSettings quality_snapshot;
  uint8_t quality_snapshot_taken;
  uint8_t binds_locked;
  uint8_t opt_mouse;
  uint8_t opt_motion;
  uint8_t opt_scaling_filter;
  uint8_t opt_affine_smoothing;
  uint8_t opt_frame_blending;
  uint8_t opt_run_ahead;
  uint8_t opt_shader;
  uint8_t netplay_enabled;  // the flag and a service table
  uint8_t room_flag;        // room_notify was last called with 1
  MxuRoomNotifyFn room_notify;
  const char* const* view_size_labels;
  int32_t view_size_count;
  uint8_t setup_enabled;
  MxuNetService* net_service;
  MxuModsService* mods_service;  // never taken from the descriptor here
  int32_t mods_selected_feature;
  int32_t mods_selected_package;
  uint8_t mods_view;     // 0 features, 1 installed packages
  char mods_search[96];  // shared by both views
  char status_text[256];  // the mods pages' status line, apart from the netplay one
  uint8_t opt_rom_patch;
  const char* patch_text;
  const char* patch_cache_dir;
  const char* patch_expected_sha1;
  char patch_message[256];
  char launch_path[512];  // the patched ROM to play
  char launch_sha1[41];

  // ---- 5. Aspect, input and shortcut configuration ----
  int32_t aspect_mask;
  const char* const* aspect_names;
  int32_t aspect_count;
  uint8_t aspect_experimental;
  const char* aspect_label;
  const char* aspect_tooltip;
  uint8_t opt_aspect_lock;
  const char* const* video_choices;
  int32_t video_choice_count;
  uint8_t assist_mode;
  const char* assist_text;
  uint8_t opt_input_extra;
  uint8_t host_bindings;
  char bind_message[160];  // the binding conflict text
  const char* const* shortcut_labels;
  int32_t shortcut_count;
  int32_t shortcut_menu_index;  // 0-based, -1 none
  const char* credits_text;
  int32_t speed_min;
  int32_t speed_max;
  int32_t shortcut_keys[8];  // default shortcut bindings made at model start
  int32_t shortcut_pad[8];

  // ---- 6. Identification ----
  int32_t player_count;
  uint32_t expected_crc32;
  uint8_t has_expected_crc32;
  const uint8_t (*expected_sha256)[32];
  uint64_t expected_sha256_count;
  const char* const* expected_sha1;
  uint64_t expected_sha1_count;
  const MxuKnownDump* known_dumps;
  int32_t known_dump_count;
  const char* unknown_dump_hint;
  MxuDescribeDumpFn describe_dump_fn;
  void* describe_dump_user;
  uint8_t pad_type_select;
  uint8_t pad_type_toggle;
  int32_t input_mode;
  uint8_t opt_pak;
  uint8_t opt_window_size;
  uint8_t opt_renderer;
  uint8_t opt_internal_resolution;
  uint8_t opt_antialiasing;
  uint8_t opt_texture_filtering;
  uint8_t opt_screen_model;
  uint8_t opt_frame_interpolation;
  uint8_t opt_audio_extras;
  uint8_t opt_skip_fmv;
  uint8_t needs_bios;
  uint8_t shared_deadzone;
  uint8_t opt_perspective_textures;
  uint8_t opt_rewind;
  uint8_t allow_vsync;
  uint8_t opt_fmv_filtering;
  uint8_t opt_scanlines;
  const char* const* game_patterns;
  int32_t game_pattern_count;
  const char* game_filter_text;
  const char* bios_name;
  const char* const* bios_patterns;
  int32_t bios_pattern_count;
  const char* bios_filter_text;
  uint8_t arcade_display;
  MxuArcadeHookFn arcade_hook;
  MxuLanguageHookFn language_hook;
  void* language_hook_user;
  uint8_t rom_ready;
  const char* arcade_message;  // the arcade menu's status line (a constant text), null none
  MxuLiveFrameFn live_frame_fn;
  MxuRawEventFn raw_event_fn;
  uint8_t opt_identity;
  const char* identity_text;
  const char* media_noun;
  const char* const* audio_choices;
  int32_t audio_choice_count;
  const MxuConsoleDesc* console;
  uint8_t game_selected;
  char game_path[512];
  char file_sha1[41];
  char file_name[128];
  char file_size_text[48];
  uint8_t crc_match;
  uint8_t sha256_match;
  uint8_t sha1_match;
  MxuVerdict verdict;
  char file_sha256[65];
  char file_crc32[9];
  char identified_as[128];
  char verdict_text[1024];

  // ---- 7. Discs ----
  const MxuDiscRow* discs;
  int32_t disc_count;  // 0..8
  int32_t disc_index;  // -1 none
  char disc_paths[8][512];  // empty: the row's default path
  char disc_serial[16];
  char disc_region[8];
  uint8_t disc_known;
  int32_t disc_status;
  int32_t disc_tracks;
  int32_t disc_tracks_ok;
  char disc_title[65];
  char disc_track_note[160];
  int32_t disc_sbi_state;
  char disc_labels[8][32];

  // ---- 8. Settings ----
  MxuLauncherSettings settings;  // the live copy
  MxuLauncherSettings default_settings;
  uint8_t has_default_settings;

  // ---- 9. Shell ----
  MxuPage page;
  MxuAction action;
  int32_t bind_player;  // player shown by the controller pages
  uint8_t setup_open;
  int32_t setup_step;
  uint8_t ask_fmv_optimize;
  uint8_t toolchain_auto;  // the toolchain may be downloaded
  uint8_t toolchain_ready;
  uint8_t toolchain_update;   // a newer toolchain exists
  uint8_t toolchain_skipped;  // keep the installed one for this run
  char toolchain_version[64];
  char toolchain_latest[64];
  char toolchain_zip[512];
  uint8_t bios_ok;
  uint8_t bios_retail;
  uint8_t bios_needs_build;
  char bios_status[256];
  uint8_t bios_builtin;
  uint8_t bios_error;       // the chosen BIOS was rejected
  uint8_t ask_switch_bios;  // the "Switch BIOS?" confirmation is requested
  char bios_switch_path[512];
  uint8_t bios_from_setup;
  uint8_t bios_pending;
  char bios_pending_path[512];  // the BIOS in use before a tentative choice
  uint8_t ask_bios_not_ready;
  uint8_t ask_restore_defaults;  // the "Restore default settings?" confirmation is requested
  uint8_t job_running;
  uint64_t job_run;  // this run's number, set at the model start: only its own job is collected
  float job_anim;
  float job_fraction;  // -1 unknown
  char job_title[128];
  char job_text[256];
  char job_error[256];
  uint8_t show_save_note;

  // ---- 10. Netplay page state ----
  int32_t view_size;
  int32_t net_mode;   // 0 not chosen, 1 LAN / Direct IP, 2 online
  int32_t lobby_sel;  // -1 none
  uint8_t mode_applied;
  uint8_t lobbies_active;
  uint8_t lan_only;
  uint8_t lan_room;
  char start_lobby[96];
  int32_t host_max_players;
  int32_t room_max_players;
  char status_line[512];  // holds every netplay message whole, service texts included
  char lobby_url[256];
  char lobby_name[96];
  char lobby_password[64];
  char preferred_port[16];
  char host_ip[64];
  char preferred_ip[64];
  int32_t adapter_count;
  MxuNetAdapter adapters[8];
  char direct_host[64];
  char direct_port[16];
  char join_password[64];
  int32_t input_delay;
  uint8_t manual_delay;
  int32_t input_prediction;
  uint8_t manual_prediction;
  uint8_t rollback;
  uint8_t delay_locked;
  uint8_t prediction_locked;
  char public_ip[64];
  uint8_t public_ip_fetched;
  char relay_address[200];
  uint8_t name_prompt;
  uint8_t name_prompted;
  char name_message[128];
  char name_edit[64];
  char lobby_name_message[128];
  uint8_t host_dialog;
  uint8_t settings_dialog;
  uint8_t join_dialog;
  uint8_t direct_dialog;
  uint8_t automatch_dialog;
  uint8_t report_dialog;
  uint8_t room_settings_dialog;
  uint8_t offer_popup;
  uint8_t moderation_dialog;  // the "Ignored & Blocked" dialog is shown
  char report_id[40];
  char report_name[64];
  int32_t report_reason;
  char report_note[512];
  char report_message[160];
  char lobby_chat_edit[256];
  int32_t lobby_chat_seen;
  uint8_t lobby_chat_refocus;
  char server_chat_edit[256];
  int32_t server_chat_seen;
  uint8_t server_chat_refocus;

  // ---- 11. Input capture and labels ----
  int32_t pad_instance[8];
  char pad_names[8][64];
  uint8_t capture_active;
  int32_t capture_row;
  int32_t capture_slot;
  uint8_t capture_pad;
  uint8_t capture_all;
  uint8_t capture_wait_release;
  int32_t capture_step;
  uint8_t capture_armed;
  uint8_t camera_capture;
  int32_t camera_capture_row;
  uint8_t capture_hotkey;
  uint8_t hotkey_capture;
  int32_t hotkey_capture_index;
  char key_labels[8][24][32];
  char alt_key_labels[8][24][32];
  char pad_labels[8][24][32];
  char camera_labels[12][32];
  char hotkey_labels[18][32];
};

// The launcher's model.
//
// Sections:
//   texts and small file helpers
//   console lookup
//   model start (the descriptor copy, then the steps in order)
//   aspect, renderer and shader accessors
//   BIOS status and choice
//   remembered-path files
//   Play gate and disc entry
//   slot probes, ports and the file copy
//   setup gates (the BIOS button, Generate, disc preparation)
#include "launcher/mxu_model.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

#include "core/cyc_image.h"
#include "launcher/mxu_job.h"
#include "launcher/mxu_patch.h"
#include "launcher/mxu_verify.h"
#include "platform/cyc_os.h"

// ---- Texts and small file helpers ---------------------------------------

char* mxu_model_copy_text(char* dst, size_t size, const char* src) {
  // A null or zero-sized target is returned untouched. Otherwise the result is terminated and cut
  // to size - 1 bytes: "hello" into 4 bytes gives "hel". A null source counts as the empty text,
  // so callers may pass optional strings directly.
  if (!dst || size == 0) return dst;
  if (!src) src = "";
  size_t n = strnlen(src, size - 1);
  memcpy(dst, src, n);
  dst[n] = 0;
  return dst;
}

static bool empty(const char* s) { return !s || !*s; }

// Compares device and inode, so two spellings, links or hard links of one file are equal. If
// either path can't be examined the answer is false.
static bool same_file(const char* a, const char* b) {
  struct stat sa, sb;
  if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int32_t mxu_model_name_equal(const char* a, const char* b) {
  // An empty name equals nothing, not even another empty one. mxu_model_set_bios_path therefore
  // tests the case of two empty paths itself.
  if (empty(a) || empty(b)) return 0;
  if (strcmp(a, b) == 0) return 1;
  // Here letter case makes different files: a case-only difference counts
  // only when both texts reach the same file.
  if (strcasecmp(a, b) == 0 && same_file(a, b)) return 1;
  return 0;
}

// Readability is tested by really opening the file, so permissions count as well as existence.
bool mxu_model_file_readable(const char* path) {
  FILE* f = cyc_os_open_regular(path, nullptr);
  if (!f) return false;
  fclose(f);
  return true;
}

bool mxu_model_read_file(const char* path, uint8_t** data, uint64_t* size) {
  // Any console's file is hashed, whatever its header says.
  *data = cyc_image_read(path, size, k_cyc_image_max);
  return *data != nullptr;
}

// Full path of `path` when it fits the 259-character rule, else the text.
static void full_path_or_given(const char* path, char* out, size_t size) {
  // A relative path is made full so that it still works from another folder. When resolving fails,
  // or the full form has 260 characters or more, the given text is kept as it is.
  char full[1024];
  if (!empty(path) && cyc_os_full_path(path, full, sizeof full) && strlen(full) <= 259) {
    mxu_model_copy_text(out, size, full);
  } else {
    mxu_model_copy_text(out, size, path);
  }
}

static bool has_folder_part(const char* name) {
  if (strchr(name, '/') || strchr(name, '\\')) return true;
  // A drive prefix counts as a folder part even without a separator, as in "c:rom.cfg".
  return name[0] && name[1] == ':';
}

static const char* last_component(const char* path) {
  // Returns a pointer into the given text: "a/b.cfg" gives "b.cfg" and "a/" gives "". Without a
  // separator it is the path itself, which mxu_model_exe_dir uses to detect that there is no
  // folder.
  const char* base = path;
  for (const char* p = path; *p; p++)
    if (*p == '/' || *p == '\\') base = p + 1;
  return base;
}

static bool ends_with_separator(const char* s) {
  size_t n = strlen(s);
  return n > 0 && (s[n - 1] == '/' || s[n - 1] == '\\');
}

// ---- Console lookup -----------------------------------------------------

const MxuConsoleDesc* mxu_model_find_console(const MxuLauncherDesc* desc) {
  if (!desc) return &g_mxu_consoles[MXU_CONSOLE_SNES];
  static const struct {
    const char* name;
    MxuConsoleIndex row;
  } kNames[] = {
      {"PLAYSTATION", MXU_CONSOLE_PSX},
      {"SUPER NINTENDO", MXU_CONSOLE_SNES},
      {"NINTENDO 64", MXU_CONSOLE_N64},
      {"SEGA GENESIS", MXU_CONSOLE_GENESIS},
      {"GENESIS", MXU_CONSOLE_GENESIS},
      {"GAME BOY ADVANCE", MXU_CONSOLE_GBA},
      {"NINTENDO ENTERTAINMENT SYSTEM", MXU_CONSOLE_NES},
      {"NINTENDO", MXU_CONSOLE_NES},
      {"FAMICOM", MXU_CONSOLE_NES},
      {"FAMICOM DISK SYSTEM", MXU_CONSOLE_NES},
      {"GAME BOY COLOR", MXU_CONSOLE_GBC},
      {"GAME BOY", MXU_CONSOLE_GB},
      {"NINTENDO DS", MXU_CONSOLE_NDS},
      {"MASTER SYSTEM", MXU_CONSOLE_SMSGG},
      {"VIRTUAL BOY", MXU_CONSOLE_VB},
  };
  // Names are compared whole and without regard to case, and several names may share one row. A
  // name that matches no entry is not an error; it falls through to the guess from the options.
  if (!empty(desc->console_name)) {
    for (const auto& n : kNames)
      if (strcasecmp(desc->console_name, n.name) == 0) return &g_mxu_consoles[n.row];
  }
  // Without a known name, one of these options is enough to choose the PSX row; with none of them
  // the SNES row is used.
  if (desc->pad_type_select || desc->opt_window_size || desc->opt_renderer || desc->needs_bios ||
      desc->opt_internal_resolution)
    return &g_mxu_consoles[MXU_CONSOLE_PSX];
  return &g_mxu_consoles[MXU_CONSOLE_SNES];
}

// ---- Model start --------------------------------------------------------

static uint32_t utf8_code_page() { return 65001; }
// A replaceable pointer, so another code page can be reported. Null is accepted by mxu_model_init
// and stands for 65001, the number of UTF-8.
uint32_t (*g_mxu_model_code_page)() = utf8_code_page;
// When set, mxu_model_exe_dir returns this folder instead of asking the system for the
// executable's path.
const char* g_mxu_model_exe_dir_override = nullptr;

static int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
static float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Turns a nonzero value into 1 before it is narrowed to eight bits; a plain conversion would turn
// 256 into 0.
static uint8_t flag(int32_t v) { return v != 0; }

// The net service while netplay is on; every netplay call goes through it.
static MxuNetService* net(const MxuLauncherState* st) {
  // Callers test both the result and the function pointer they want, since a service may leave
  // entries null.
  return st->netplay_enabled ? st->net_service : nullptr;
}

// Step 4: the descriptor by the copy rules (a zero descriptor stands in for
// none, which gives exactly the no-descriptor defaults).
static void copy_descriptor(MxuLauncherState* st, const MxuLauncherDesc& d) {
  // Strings, tables and callbacks are taken over as pointers, not copied, so what the descriptor
  // points to must live as long as the state.
  st->title = d.title ? d.title : "Unknown Game";
  st->region = d.region ? d.region : "";
  st->console_name = d.console_name;
  st->path_file = d.path_file;
  st->opt_msu1 = flag(d.opt_msu1);
  st->msu1_note = d.msu1_note;
  st->msu1_patch_path = d.msu1_patch_path;
  st->has_save_path = d.save_path != nullptr;
  st->save_path = d.save_path;
  st->opt_solar = flag(d.opt_solar);
  st->opt_resume = flag(d.opt_resume);
  st->opt_hotkeys_extra = flag(d.opt_hotkeys_extra);
  st->allow_integer_scale = flag(d.opt_integer_scaling);
  st->opt_hd_textures = flag(d.opt_hd_textures);
  st->password_text_path = d.password_text_path;
  st->password_name = d.password_name;
  st->password_save_path = d.password_save_path;
  st->password_label = d.password_label;
  st->password_save_size = d.password_save_size;
  st->password_offset = d.password_offset;
  st->opt_zapper = flag(d.opt_zapper);

  st->setup_enabled = flag(d.setup_enabled);
  // With setup off these fields keep the zeroes of the initial memset. The null callbacks then
  // make the disc and BIOS starts return at once.
  if (st->setup_enabled) {
    st->disc_prepare_fn = d.disc_prepare_fn;
    st->generate_label = d.generate_label;
    st->generate_text = d.generate_text;
    st->generate_from_game = flag(d.generate_from_game);
    st->generate_step_name = d.generate_step_name;
    st->disc_prepare_text = d.disc_prepare_text;
    st->disc_ready_text = d.disc_ready_text;
    st->disc_prepare_progress_fn = d.disc_prepare_progress_fn;
    st->rebuild_fn = d.rebuild_fn;
    st->build_after_disc = flag(d.build_after_disc);
    st->restart_after_build = flag(d.restart_after_build);
    st->rebuild_text = d.rebuild_text;
    st->rebuild_done_text = d.rebuild_done_text;
    st->setup_after_job = flag(d.setup_after_job);
    st->toolchain_enabled = flag(d.toolchain_enabled);
    st->toolchain_present_fn = d.toolchain_present_fn;
    st->toolchain_fn = d.toolchain_fn;
    st->toolchain_version_fn = d.toolchain_version_fn;
    st->bios_prepare_fn = d.bios_prepare_fn;
    st->bios_prepare_title = d.bios_prepare_title;
    st->bios_prepare_note = d.bios_prepare_note;
    st->bios_prepare_label = d.bios_prepare_label;
    st->bios_prepare_text = d.bios_prepare_text;
    st->bios_ready_text = d.bios_ready_text;
  }
  // FMV optimisation is copied outside the setup block, so a host can offer it without the setup
  // wizard.
  st->fmv_optimize_fn = d.fmv_optimize_fn;
  st->fmv_optimize_text = d.fmv_optimize_text;
  st->fmv_optimize_done_text = d.fmv_optimize_done_text;
  st->disc_info_fn = d.disc_info_fn;
  st->sbi_pair_fn = d.sbi_pair_fn;
  st->memcard_info_fn = d.memcard_info_fn;
  st->bios_check_fn = d.bios_check_fn;
  st->bios_status_fn = d.bios_status_fn;
  st->bios_status_user = d.bios_status_user;
  st->host_saves_paths = flag(d.host_saves_paths);
  st->remember_fn = d.remember_fn;
  st->remember_discs_fn = d.remember_discs_fn;
  st->remember_user = d.remember_user;

  st->logo_path = d.logo_path;
  st->max_ports = clampi(d.max_ports, 0, 4);
  st->cart_info_fn = d.cart_info_fn;
  st->audio_list_names = d.audio_list_names;
  st->audio_list_count = d.audio_list_count;
  st->renderer_names = d.renderer_names;
  st->renderer_count = d.renderer_count;
  st->renderer_ids = d.renderer_ids;
  st->renderer_notes = d.renderer_notes;
  st->internal_res_names = d.internal_res_names;
  st->internal_res_values = d.internal_res_values;
  st->internal_res_count = d.internal_res_count;
  st->internal_res_note = d.internal_res_note;
  st->opt_dynamic_res = flag(d.opt_dynamic_res);
  st->opt_render_thread = flag(d.opt_render_thread);
  // The table is taken over whole or not at all. A non-null texture_filter_values therefore means
  // at least one entry, which validate_console_settings relies on when it falls back to entry 0.
  if (d.texture_filter_names && d.texture_filter_values && d.texture_filter_count > 0) {
    st->texture_filter_names = d.texture_filter_names;
    st->texture_filter_values = d.texture_filter_values;
    st->texture_filter_count = d.texture_filter_count;
  }
  st->quality_offered = d.quality_offered;
  st->quality_detected = d.quality_detected;
  st->quality_detect_text = d.quality_detect_text;
  st->quality_apply_fn = d.quality_apply_fn;
  st->quality_detect_fn = d.quality_detect_fn;

  st->binds_locked = flag(d.binds_locked);
  st->opt_mouse = flag(d.opt_mouse);
  st->opt_motion = flag(d.opt_motion);
  st->opt_scaling_filter = flag(d.opt_scaling_filter);
  st->opt_affine_smoothing = flag(d.opt_affine_smoothing);
  st->opt_frame_blending = flag(d.opt_frame_blending);
  st->opt_run_ahead = flag(d.opt_run_ahead);
  st->opt_shader = flag(d.opt_shader);
  // Netplay counts as on just when a service exists too, so net() does not return null while this
  // flag is set.
  st->netplay_enabled = d.netplay_enabled && d.net_service;
  st->room_notify = d.room_notify;
  st->view_size_labels = d.view_size_labels;
  // The labels are used with netplay alone, and at most sixteen of them: a count of 20 becomes 16,
  // a negative one 0.
  st->view_size_count = (st->netplay_enabled && d.view_size_labels && d.view_size_count >= 0)
                            ? (d.view_size_count < 16 ? d.view_size_count : 16)
                            : 0;
  st->net_service = d.net_service;
  st->mods_service = nullptr;  // only the netplay hand-off reads the descriptor's
  st->opt_rom_patch = flag(d.opt_rom_patch);
  st->patch_text = d.patch_text;
  st->patch_cache_dir = d.patch_cache_dir;
  st->patch_expected_sha1 = d.patch_expected_sha1;

  st->aspect_mask = d.aspect_mask;
  st->aspect_names = d.aspect_names;
  st->aspect_count = d.aspect_count;
  st->aspect_experimental = flag(d.aspect_experimental);
  st->aspect_label = d.aspect_label;
  st->aspect_tooltip = d.aspect_tooltip;
  st->opt_aspect_lock = flag(d.opt_aspect_lock);
  st->video_choices = d.video_choices;
  st->video_choice_count = d.video_choice_count;
  st->assist_mode = flag(d.assist_mode);
  st->assist_text = d.assist_text;
  st->opt_input_extra = flag(d.opt_input_extra);
  st->host_bindings = flag(d.host_bindings);
  st->shortcut_labels = d.shortcut_labels;
  st->shortcut_count = clampi(d.shortcut_count, 0, 8);
  // The descriptor counts from 1 and the state from 0, with -1 for no menu shortcut. Index 3 of 5
  // becomes 2, while 0 or 6 becomes -1.
  st->shortcut_menu_index =
      (d.shortcut_menu_index >= 1 && d.shortcut_menu_index <= d.shortcut_count)
          ? d.shortcut_menu_index - 1
          : -1;
  st->credits_text = d.credits_text;
  st->speed_min = d.speed_min > 0 ? d.speed_min : 2;
  // Raised to the effective lowest speed, so the range is never empty.
  st->speed_max = d.speed_max > st->speed_min ? d.speed_max : st->speed_min;

  // Zero means not given and becomes 2; other values are limited to 1..8, so 12 becomes 8. The
  // console row may lower the number further in step 9.
  st->player_count = d.player_count == 0 ? 2 : clampi(d.player_count, 1, 8);
  st->expected_crc32 = d.expected_crc32;
  st->has_expected_crc32 = flag(d.has_expected_crc32);
  st->expected_sha256 = d.expected_sha256;
  // A missing list forces its count to 0, so expects_digest can go by the counts without looking
  // at the pointers.
  st->expected_sha256_count = d.expected_sha256 ? d.expected_sha256_count : 0;
  st->expected_sha1 = d.expected_sha1;
  st->expected_sha1_count = d.expected_sha1 ? d.expected_sha1_count : 0;
  if (d.known_dumps && d.known_dump_count >= 1) {
    st->known_dumps = d.known_dumps;
    st->known_dump_count = d.known_dump_count;
  }
  st->unknown_dump_hint = d.unknown_dump_hint;
  st->describe_dump_fn = d.describe_dump_fn;
  st->describe_dump_user = d.describe_dump_user;
  st->pad_type_select = flag(d.pad_type_select);
  st->pad_type_toggle = flag(d.pad_type_toggle);
  st->input_mode = clampi(d.input_mode, 0, 2);
  st->opt_pak = flag(d.opt_pak);
  st->opt_window_size = flag(d.opt_window_size);
  st->opt_renderer = flag(d.opt_renderer);
  st->opt_internal_resolution = flag(d.opt_internal_resolution);
  st->opt_antialiasing = flag(d.opt_antialiasing);
  st->opt_texture_filtering = flag(d.opt_texture_filtering);
  st->opt_screen_model = flag(d.opt_screen_model);
  st->opt_frame_interpolation = flag(d.opt_frame_interpolation);
  st->opt_audio_extras = flag(d.opt_audio_extras);
  st->opt_skip_fmv = flag(d.opt_skip_fmv);
  st->needs_bios = flag(d.needs_bios);
  st->shared_deadzone = flag(d.shared_deadzone);
  st->opt_perspective_textures = flag(d.opt_perspective_textures);
  st->opt_rewind = flag(d.opt_rewind);
  st->allow_vsync = flag(d.opt_vsync);
  st->opt_fmv_filtering = flag(d.opt_fmv_filtering);
  st->opt_scanlines = flag(d.opt_scanlines);
  if (d.game_patterns && d.game_pattern_count >= 1) {
    st->game_patterns = d.game_patterns;
    st->game_pattern_count = d.game_pattern_count;
  }
  st->game_filter_text = d.game_filter_text;
  st->bios_name = d.bios_name;
  if (d.bios_patterns && d.bios_pattern_count >= 1) {
    st->bios_patterns = d.bios_patterns;
    st->bios_pattern_count = d.bios_pattern_count;
  }
  st->bios_filter_text = d.bios_filter_text;
  st->arcade_display = flag(d.arcade_display);
  st->arcade_hook = d.arcade_hook;
  st->language_hook = d.language_hook;
  st->language_hook_user = d.language_hook_user;
  st->rom_ready = flag(d.rom_ready);
  st->live_frame_fn = d.live_frame_fn;
  st->raw_event_fn = d.raw_event_fn;
  st->opt_identity = flag(d.opt_identity);
  st->identity_text = d.identity_text;
  st->media_noun = d.media_noun ? d.media_noun : "ROM";
  st->audio_choices = d.audio_choices;
  st->audio_choice_count = d.audio_choice_count;

  // Discs: the leading rows with a default path, at most eight.
  int32_t limit = d.discs ? clampi(d.disc_count, 0, 8) : 0;
  // Counting stops at the first row without a default path. Paths "a", "" and "c" therefore give
  // one disc, and the third row is not used.
  int32_t n = 0;
  while (n < limit && !empty(d.discs[n].default_path)) n++;
  st->disc_count = n;
  st->discs = n > 0 ? d.discs : nullptr;
}

// Step 6: the settings a page will show.
static void validate_settings(MxuLauncherState* st, const MxuLauncherDesc& d) {
  MxuLauncherSettings& s = st->settings;
  // A count of 0 makes the upper limit -1, so the choice falls back to 0 as well.
  if (s.view_size < 0 || s.view_size > d.view_size_count - 1) s.view_size = 0;
  // The setting counts from 1 and the index from 0: setting 2 selects index 1, and an unset 0 is
  // clamped to index 0. Without discs the index is -1.
  st->disc_index = st->disc_count > 0 ? clampi(s.disc - 1, 0, st->disc_count - 1) : -1;
  if (s.rewind_depth != 50 && s.rewind_depth != 100 && s.rewind_depth != 150 &&
      s.rewind_depth != 200)
    s.rewind_depth = 50;
  if (s.rewind_interval != 1 && s.rewind_interval != 4 && s.rewind_interval != 8 &&
      s.rewind_interval != 12 && s.rewind_interval != 15)
    s.rewind_interval = 15;
  if (!d.opt_rom_patch) {
    // Without the option a saved patch is forgotten, path included. With the option but no path
    // the patch is switched off, because mxu_model_can_launch refuses an enabled patch that has no
    // file.
    s.patch_enabled = 0;
    s.patch_path[0] = 0;
  } else if (s.patch_path[0] == 0) {
    s.patch_enabled = 0;
  }
  // These three texts start empty in every run, so values saved with earlier settings are not
  // carried over.
  s.patch_source_path[0] = 0;
  s.patched_sha1[0] = 0;
  s.patched_crc32[0] = 0;
  // A speed of zero or below means not chosen and becomes the lowest speed. The clamp then works
  // on the range made non-empty in copy_descriptor.
  if (s.ff_speed <= 0) s.ff_speed = st->speed_min;
  s.ff_speed = clampi(s.ff_speed, st->speed_min, st->speed_max);
  // Both tables are required, and eight entries of each are read whatever shortcut_count says, so
  // the host's arrays must have that size.
  if (d.shortcut_keys && d.shortcut_pad) {
    for (int i = 0; i < 8; i++) {
      st->shortcut_keys[i] = d.shortcut_keys[i];
      st->shortcut_pad[i] = d.shortcut_pad[i];
    }
    for (int i = 0; i < st->shortcut_count; i++) {
      // Zero in the settings means unbound, so the default fills it in. A binding the user has
      // saved is kept.
      if (s.shortcut_keys[i] == 0) s.shortcut_keys[i] = st->shortcut_keys[i];
      if (s.shortcut_pads[i] == 0) s.shortcut_pads[i] = st->shortcut_pad[i];
    }
  } else {
    // Without default tables the saved shortcuts themselves become the defaults that a later reset
    // returns to.
    memcpy(st->shortcut_keys, s.shortcut_keys, sizeof st->shortcut_keys);
    memcpy(st->shortcut_pad, s.shortcut_pads, sizeof st->shortcut_pad);
  }
  if (d.opt_scaling_filter) {
    s.linear_filter = flag(s.linear_filter);
    s.sharp_scaling = flag(s.sharp_scaling);
    // The two filters exclude each other; when both are saved as on, linear filtering stays and
    // sharp scaling goes off.
    if (s.linear_filter && s.sharp_scaling) s.sharp_scaling = 0;
  }
  if (d.opt_frame_blending) s.frame_blend = flag(s.frame_blend);
  if (d.opt_run_ahead) s.run_ahead = clampi(s.run_ahead, 0, 4);
  memset(&s.launch_record, 0, sizeof s.launch_record);
  MxuNetService* ns = net(st);
  // The service is asked for a name when none was saved. If it returns null, the copy leaves the
  // name empty.
  if (s.player_name[0] == 0 && ns && ns->get_default_player_name)
    mxu_model_copy_text(s.player_name, sizeof s.player_name,
                        ns->get_default_player_name(ns->user_data));
  s.fullscreen_aspect_lock = d.opt_aspect_lock ? flag(s.fullscreen_aspect_lock) : 0;
  for (int i = 0; i < 2; i++) s.memcard_enabled[i] = s.memcard_enabled[i] >= 0 ? 1 : 0;
}

// Step 7: the netplay pages' starting values.
static void netplay_defaults(MxuLauncherState* st) {
  const MxuLauncherSettings& s = st->settings;
  mxu_model_copy_text(st->name_edit, sizeof st->name_edit, s.player_name);
  MxuNetService* ns = net(st);
  if (ns && ns->get_lobby_url)
    mxu_model_copy_text(st->lobby_url, sizeof st->lobby_url, ns->get_lobby_url(ns->user_data));
  // A player called Ann gets "Ann's Lobby". Without a player name the field stays empty from the
  // initial memset.
  if (s.player_name[0]) snprintf(st->lobby_name, sizeof st->lobby_name, "%s's Lobby", s.player_name);
  mxu_model_copy_text(st->preferred_port, sizeof st->preferred_port, "7777");
  mxu_model_copy_text(st->host_ip, sizeof st->host_ip, "Detecting...");
  st->preferred_ip[0] = 0;
  st->adapter_count = 0;
  mxu_model_copy_text(st->direct_host, sizeof st->direct_host, "127.0.0.1");
  mxu_model_copy_text(st->direct_port, sizeof st->direct_port, "7777");
  st->lobby_sel = -1;
  st->input_delay = 6;
  st->input_prediction = 10;
  st->rollback = 1;
  st->mods_selected_feature = 0;
}

// Steps 9-27: what depends on the console row and the option flags.
static void validate_console_settings(MxuLauncherState* st, const MxuLauncherDesc& d) {
  MxuLauncherSettings& s = st->settings;
  const MxuConsoleDesc* c = st->console;
  // A row with max_players 0 sets no limit. This has to precede the netplay limit and the port
  // count below, which both start from player_count.
  if (c->max_players > 0) st->player_count = clampi(st->player_count, 1, c->max_players);

  // 10: netplay players.
  int32_t n = st->player_count > 0 ? st->player_count : 2;
  MxuNetService* ns = net(st);
  if (ns && ns->max_players_for) {
    // An answer below 2 is ignored, since a shared game needs two players. The number from the
    // settings then stands.
    int32_t m = ns->max_players_for(ns->user_data, 0);
    if (m >= 2) n = m;
  }
  st->host_max_players = clampi(n, 2, 8);
  if (ns && ns->set_max_players) {
    // The reply carries the rollback choice: zero turns it off and a positive value turns it on. A
    // negative reply keeps the default of 1 from netplay_defaults.
    int32_t r = ns->set_max_players(ns->user_data, st->host_max_players);
    if (r >= 0) st->rollback = r != 0;
  }

  // 11: pad types.
  if (d.pad_type_select) {
    for (int p = 0; p < 8; p++) {
      // Without a choice for the user every player gets the host's input mode, whatever was saved.
      if (!d.pad_type_toggle) {
        s.pad_type[p] = st->input_mode;
        continue;
      }
      if (c->pad_types && c->pad_type_count > 0) {
        bool known = false;
        // A saved type survives just if the console's table lists its id; otherwise the table's
        // first type replaces it, as after settings were saved for another console.
        for (int r = 0; r < c->pad_type_count; r++) known |= c->pad_types[r].id == s.pad_type[p];
        if (!known) s.pad_type[p] = c->pad_types[0].id;
      } else {
        // Without a table, an unset type 0 becomes 1, and input source 1 forces type 2 whatever
        // was saved.
        if (s.pad_type[p] == 0) s.pad_type[p] = 1;
        if (s.input_source[p] == 1) s.pad_type[p] = 2;
      }
    }
  }

  // 12: accessory cartridges.
  int32_t ports = mxu_model_port_count(st);
  // The probes wait until here because the port count depends on the console row and on the player
  // count limited above.
  for (int p = 0; p < ports; p++) mxu_model_probe_cart_info(st, p);

  // 13: aspect.
  if (d.aspect_names && d.aspect_count > 0) {
    s.display_aspect = clampi(s.display_aspect, 0, d.aspect_count - 1);
  } else if (d.aspect_mask) {
    // An aspect missing from the mask steps down to the next lower one it contains. With mask 5,
    // bits 0 and 2, a saved 1 becomes 0 and a saved 2 stays. Index 0 is accepted without checking
    // its bit.
    s.display_aspect = clampi(s.display_aspect, 0, 2);
    while (s.display_aspect > 0 && !(d.aspect_mask & (1 << s.display_aspect))) s.display_aspect--;
  }
  // 14
  s.video_choice = (d.video_choices && d.video_choice_count > 0)
                       ? clampi(s.video_choice, 0, d.video_choice_count - 1)
                       : 0;
  // 15
  if (d.opt_window_size && s.window_width != 960 && s.window_width != 1280 &&
      s.window_width != 1600 && s.window_width != 1920)
    s.window_width = 960;
  // 16
  if (d.opt_internal_resolution) {
    if (s.supersampling == 0) s.supersampling = 1;
    s.supersampling = clampi(s.supersampling, 1, 4);
    if (d.internal_res_names && d.internal_res_values && d.internal_res_count > 0) {
      // The saved value is looked up among the offered ones, not treated as an index. A value that
      // is no longer offered becomes the first.
      bool found = false;
      for (int i = 0; i < d.internal_res_count; i++)
        found |= d.internal_res_values[i] == s.internal_res_value;
      if (!found) s.internal_res_value = d.internal_res_values[0];
    }
  }
  // 17
  if (d.opt_screen_model) {
    // The console's own list decides how many models exist; without one, four are assumed, giving
    // indices 0 to 3.
    int32_t count = (c->screen_models && c->screen_model_count > 0) ? c->screen_model_count : 4;
    s.screen_model = clampi(s.screen_model, 0, count - 1);
  }
  // 18
  if (d.opt_texture_filtering) {
    // The state's table is asked instead of the descriptor's because copy_descriptor accepted it
    // as complete. Without it the setting is a plain on or off.
    if (st->texture_filter_values) {
      bool found = false;
      for (int i = 0; i < st->texture_filter_count; i++)
        found |= st->texture_filter_values[i] == s.texture_filter;
      if (!found) s.texture_filter = st->texture_filter_values[0];
    } else {
      s.texture_filter = flag(s.texture_filter);
    }
  }
  // 19
  if (d.opt_fmv_filtering && (s.fmv_filter < 1 || s.fmv_filter > 4)) s.fmv_filter = 4;
  // 20
  if (d.opt_renderer) {
    if (d.renderer_ids) {
      // With ids the saved name decides and the saved index is ignored, so the choice survives a
      // changed list order. An unknown name selects entry 0, and the sync writes that entry's id
      // back into the settings.
      int32_t index = 0;
      for (int i = 0; i < d.renderer_count; i++) {
        if (d.renderer_ids[i] && strcmp(d.renderer_ids[i], s.renderer_name) == 0) {
          index = i;
          break;
        }
      }
      s.renderer_index = index;
      mxu_model_sync_renderer_name(st);
    } else if (d.renderer_names && d.renderer_count > 0) {
      if (s.renderer_index < 0 || s.renderer_index >= d.renderer_count) {
        // An index outside the list picks the first label that contains "OpenGL", or entry 0 when
        // none does. A valid index is left alone.
        int32_t index = 0;
        for (int i = 0; i < d.renderer_count; i++) {
          if (d.renderer_names[i] && strstr(d.renderer_names[i], "OpenGL")) {
            index = i;
            break;
          }
        }
        s.renderer_index = index;
      }
    } else {
      s.renderer_index = flag(s.renderer_index);
    }
  }
  // 21
  if (d.opt_frame_interpolation && s.present_fps != 0 && s.present_fps != 90 &&
      s.present_fps != 120 && s.present_fps != 144 && s.present_fps != 165 && s.present_fps != 240)
    s.present_fps = 0;
  // 22
  if (d.opt_vsync && (s.vsync < 1 || s.vsync > 3)) s.vsync = 1;
  // 23
  if (d.audio_choice_count > 0) s.audio_choice = clampi(s.audio_choice, 0, d.audio_choice_count - 1);
  // 24
  if (d.shared_deadzone) {
    // The integer division rounds down to steps of five before the limit applies: 23 becomes 20,
    // and 57 becomes 55 and then 50. Both players get the first player's value.
    int32_t dz = clampi(s.deadzone[0] / 5 * 5, 0, 50);
    s.deadzone[0] = s.deadzone[1] = dz;
  }
  // 25
  if (d.opt_mouse) {
    // A sensitivity that is not above zero marks mouse settings that were not set up yet, and the
    // whole group gets its defaults. Written as a negation, the test also catches NaN.
    if (!(s.mouse_sensitivity > 0.0f)) {
      s.input_source[0] = 1;
      s.mouse_enabled = 1;
      s.mouse_sensitivity = 0.06f;
      s.mouse_invert_x = 0;
      s.mouse_invert_y = 1;
      s.mouse_buttons[0] = 0;
      s.mouse_buttons[1] = 2;
      s.mouse_buttons[2] = -1;
    } else {
      s.mouse_sensitivity = clampf(s.mouse_sensitivity, 0.01f, 0.5f);
    }
  }
  // 26
  if (d.opt_motion) {
    // Zero or less means unset and becomes 1.0. Values above zero are limited to 0.25..4.0, so 10
    // becomes 4.
    s.gyro_sensitivity =
        s.gyro_sensitivity > 0.0f ? clampf(s.gyro_sensitivity, 0.25f, 4.0f) : 1.0f;
  }
  // 27
  if (c->has_genesis_opt) s.genesis_opt = s.genesis_opt == 0 ? 8 : clampi(s.genesis_opt, 1, 16);
}

// Step 30: the shell starts on the dashboard with nothing pending.
static void shell_defaults(MxuLauncherState* st, const MxuLauncherDesc* desc) {
  st->page = MXU_PAGE_DASHBOARD;
  st->action = MXU_ACTION_CLOSED;
  st->bind_player = 0;
  st->setup_open = 0;
  st->setup_step = 1;
  st->toolchain_auto = 1;
  st->toolchain_ready = st->toolchain_update = st->toolchain_skipped = 0;
  st->toolchain_version[0] = st->toolchain_latest[0] = st->toolchain_zip[0] = 0;
  // Cleared before mxu_model_refresh_bios_status runs, which then fills in the real answer. In the
  // other order this line would wipe it.
  st->bios_needs_build = 0;
  st->ask_switch_bios = st->bios_from_setup = st->bios_pending = st->ask_bios_not_ready = 0;
  st->bios_switch_path[0] = st->bios_pending_path[0] = 0;
  st->job_running = 0;
  // A fresh number per run, so a job of an earlier run (even one whose
  // state lay at this address) is never taken for this run's.
  static uint64_t s_runs = 0;
  // The first run gets 1, which leaves 0 free as the job record's mark for a collected result.
  st->job_run = ++s_runs;
  st->job_anim = 0.0f;
  st->job_fraction = -1.0f;
  st->job_title[0] = st->job_text[0] = st->job_error[0] = 0;
  st->built_game_ready = 0;
  st->built_game_path[0] = 0;
  // A host may enable the toolchain and leave setup off, or pass no descriptor. Either way the
  // steps after this one find the flag and callbacks in agreement.
  if (!desc || !desc->toolchain_enabled) {
    st->toolchain_enabled = 0;
    st->toolchain_present_fn = nullptr;
    st->toolchain_fn = nullptr;
    st->toolchain_version_fn = nullptr;
  }
}

// Step 32: a run that starts in a lobby.
static void start_on_lobbies(MxuLauncherState* st, const MxuLauncherDesc& d) {
  MxuNetService* ns = net(st);
  if (!d.start_on_lobbies || !ns) return;
  bool ready = ns->in_lobby && ns->in_lobby(ns->user_data) != 0;
  // The flag makes sure that the host hears about entering the room once, even if another path has
  // already announced it.
  if (!st->room_flag) {
    st->room_flag = 1;
    if (st->room_notify) st->room_notify(1);
  }
  st->page = MXU_PAGE_LOBBIES;
  st->lobbies_active = 1;
  // The lobby page opens even when the service is not in a lobby yet. The start lobby, rollback
  // and delay are read just when it is.
  if (!ready) return;
  if (!empty(d.start_lobby)) mxu_model_copy_text(st->start_lobby, sizeof st->start_lobby, d.start_lobby);
  if (ns->get_rollback) st->rollback = ns->get_rollback(ns->user_data) != 0;
  if (ns->get_input_delay) {
    int32_t delay = ns->get_input_delay(ns->user_data);
    // A delay below 2 is replaced by the default: 1 becomes 6, while 3 stays 3.
    st->input_delay = delay < 2 ? 6 : delay;
  }
}

// Step 34: the build toolchain step of the wizard.
static void toolchain_state(MxuLauncherState* st, const MxuLauncherDesc& d) {
  if (!st->toolchain_enabled) {
    st->setup_step = 1;
    st->toolchain_ready = 1;
    return;
  }
  st->toolchain_ready = st->toolchain_present_fn && st->toolchain_present_fn(st);
  if (!st->toolchain_ready) {
    st->toolchain_version[0] = st->toolchain_latest[0] = 0;
    // With no toolchain present, the host's build information takes the place of a job text. It
    // survives because shell_defaults cleared that field earlier.
    const char* info = d.build_info_fn ? d.build_info_fn() : nullptr;
    if (!empty(info)) mxu_model_copy_text(st->job_text, sizeof st->job_text, info);
  } else if (st->toolchain_version_fn) {
    char installed[64] = {0}, latest[64] = {0};
    bool newer = st->toolchain_version_fn(installed, 64, latest, 64);
    // The callback may fill its 64 bytes completely, so the last byte of both texts is set to zero
    // before they are read as strings.
    installed[63] = latest[63] = 0;
    if (newer) st->toolchain_update = 1;
    if (newer || installed[0]) mxu_model_copy_text(st->toolchain_version, 64, installed);
    if (newer || latest[0]) mxu_model_copy_text(st->toolchain_latest, 64, latest);
  }
  bool needs_step = !st->toolchain_ready || (st->toolchain_update && !st->toolchain_skipped);
  // Step 0, the toolchain step, is chosen just while the wizard is open. That is why
  // mxu_model_init decides setup_open first.
  st->setup_step = (st->setup_open && needs_step) ? 0 : 1;
}

// Step 35: the default binding labels.
static void binding_labels(MxuLauncherState* st) {
  static const char* const kKeys[12] = {"Up", "Down", "Left", "Right", "X", "Z",
                                        "S",  "A",    "D",    "C",     "Enter", "RShift"};
  // Without a console twelve controls are labelled. With one, up to 24 are, and those past the
  // twelfth start as unbound because the key list ends there.
  int32_t n = st->console ? clampi(st->console->control_count, 0, 24) : 12;
  for (int i = 0; i < n; i++) {
    mxu_model_copy_text(st->key_labels[0][i], 32, i < 12 ? kKeys[i] : "(unbound)");
    mxu_model_copy_text(st->key_labels[1][i], 32, "(unbound)");
    mxu_model_copy_text(st->pad_labels[0][i], 32, "(unbound)");
    mxu_model_copy_text(st->pad_labels[1][i], 32, "(unbound)");
  }
  for (auto& label : st->hotkey_labels) label[0] = 0;
}

void mxu_model_init(MxuLauncherState* st, const MxuLauncherSettings* settings,
                    const MxuLauncherDesc* desc, const char* game_path) {
  static const MxuLauncherDesc kNoDesc{};
  const MxuLauncherDesc& d = desc ? *desc : kNoDesc;

  // The whole state is zeroed before the settings are copied in, so neither settings nor game_path
  // may point into this same state.
  memset(st, 0, sizeof *st);  // 1
  static bool warned = false;  // 2: once per process
  uint32_t code_page = g_mxu_model_code_page ? g_mxu_model_code_page() : 65001;
  if (!warned && code_page != 65001) {
    warned = true;
    fprintf(stderr,
            "[launcher] process code page is %u, not UTF-8; paths with non-ASCII characters may "
            "not open\n",
            code_page);
  }
  copy_descriptor(st, d);  // 3, 4
  if (settings) st->settings = *settings;  // 5
  validate_settings(st, d);  // 6
  netplay_defaults(st);  // 7
  if (d.default_settings) {  // 8
    st->default_settings = *d.default_settings;
    st->has_default_settings = 1;
  }
  st->console = mxu_model_find_console(desc);  // 9
  validate_console_settings(st, d);  // 9 .. 27

  // A readable game path from the caller wins, because the loader then returns 0. Otherwise the
  // remembered path is tried, and if there is none the given one is selected even though it can't
  // be opened.
  char remembered[1024];  // 28
  if (mxu_model_load_remembered_paths(desc, game_path, remembered))
    mxu_verify_select_file(st, remembered);
  else
    mxu_verify_select_file(st, game_path);

  mxu_patch_password_read(st);  // 29
  mxu_model_probe_memcards(st, 0);
  mxu_model_probe_memcards(st, 1);

  // This reset must follow the file selection and precede the next steps: the BIOS status, lobby
  // start, wizard and toolchain steps write fields that it clears.
  shell_defaults(st, desc);  // 30
  mxu_model_refresh_bios_status(st);  // 31
  start_on_lobbies(st, d);  // 32

  if (st->setup_enabled) {  // 33
    // A size text of "--" means that the selected path has no usable file behind it, so it counts
    // as no game.
    bool no_game = !st->game_selected || strcmp(st->file_size_text, "--") == 0;
    // A BIOS that merely needs a build does not open the wizard by itself.
    bool bios_missing = st->needs_bios && !st->bios_ok && !st->bios_needs_build;
    if (d.start_setup || no_game || bios_missing) st->setup_open = 1;
  }
  toolchain_state(st, d);  // 34
  binding_labels(st);  // 35
}

// ---- Aspect, renderer and shader accessors -----------------------------

const char* mxu_model_aspect_name(const MxuLauncherState* st) {
  static const char* const kBuiltIn[3] = {"4:3 (Native)", "16:9 (Widescreen)",
                                          "21:9 (Ultrawide)"};
  int32_t v = st->settings.display_aspect;
  if (st->aspect_names && st->aspect_count > 0) {
    // The clamp keeps a saved index inside a list that has become shorter, and a null entry reads
    // as empty text.
    const char* name = st->aspect_names[clampi(v, 0, st->aspect_count - 1)];
    return name ? name : "";
  }
  return kBuiltIn[clampi(v, 0, 2)];
}

// The console's or the built-in label of a renderer value.
static const char* fallback_renderer(const MxuLauncherState* st, int32_t i) {
  // Just two labels are read from the console's list: index 0 gives the first and another value
  // the second.
  if (st->console && st->console->renderer_names) return st->console->renderer_names[i == 0 ? 0 : 1];
  return i == 0 ? "Software" : "OpenGL";
}

const char* mxu_model_renderer_name(const MxuLauncherState* st, int32_t i) {
  if (!st) return "";
  if (st->renderer_ids) {
    // A list page may ask for an index outside the table and gets empty text. A missing label
    // falls back to the id, so the row is still readable.
    if (i < 0 || i >= st->renderer_count) return "";
    if (st->renderer_names && !empty(st->renderer_names[i])) return st->renderer_names[i];
    return st->renderer_ids[i] ? st->renderer_ids[i] : "";
  }
  if (st->renderer_names && st->renderer_count > 0) {
    if (i < 0 || i >= st->renderer_count) return "";
    return st->renderer_names[i] ? st->renderer_names[i] : "";
  }
  return fallback_renderer(st, i);
}

const char* mxu_model_current_renderer_name(const MxuLauncherState* st) {
  // Without ids the index is clamped to the list here, where mxu_model_renderer_name would return
  // empty text for the same value.
  int32_t v = st->settings.renderer_index;
  if (st->renderer_ids) return mxu_model_renderer_name(st, v);
  if (st->renderer_names && st->renderer_count > 0) {
    const char* name = st->renderer_names[clampi(v, 0, st->renderer_count - 1)];
    return name ? name : "";
  }
  return fallback_renderer(st, v);
}

void mxu_model_sync_renderer_name(MxuLauncherState* st) {
  MxuLauncherSettings& s = st->settings;
  // Without ids there is nothing stable to store, so the saved name is left as it is.
  if (!st->renderer_ids) return;
  const char* id = (s.renderer_index >= 0 && s.renderer_index < st->renderer_count)
                       ? st->renderer_ids[s.renderer_index]
                       : "";
  mxu_model_copy_text(s.renderer_name, sizeof s.renderer_name, id);
}

void mxu_model_set_shader_path(MxuLauncherState* st, const char* path) {
  if (!st->opt_shader) return;
  MxuLauncherSettings& s = st->settings;
  mxu_model_copy_text(s.shader_path, sizeof s.shader_path, path);
  // An empty path removes the shader but leaves output method and renderer alone. Choosing a
  // shader sets both, and the stored name must follow the index, or the next start would pick the
  // renderer by the old name.
  if (empty(path)) return;
  s.output_method = 2;
  s.renderer_index = 1;
  const char* id = (st->renderer_ids && st->renderer_count >= 2) ? st->renderer_ids[1] : "";
  mxu_model_copy_text(s.renderer_name, sizeof s.renderer_name, id);
}

// ---- BIOS status and choice ---------------------------------------------

// Asks the game about a BIOS path: 1 a true answer, 0 a false one, -1 none.
static int ask_bios(const MxuLauncherState* st, const char* bios, MxuBiosInfo* info) {
  // The answer is cleared first, so fields that the callback does not fill read as zero or empty.
  memset(info, 0, sizeof *info);
  int32_t r;
  // The status callback is preferred because it also receives the selected game. An absent BIOS
  // path is passed on as empty text, and an absent game as null.
  if (st->bios_status_fn) {
    r = st->bios_status_fn(st->bios_status_user, bios ? bios : "",
                           st->game_selected ? st->game_path : nullptr, info);
  } else if (st->bios_check_fn) {
    r = st->bios_check_fn(bios ? bios : "", info);
  } else {
    return -1;
  }
  info->text[sizeof info->text - 1] = 0;
  return r != 0 ? 1 : 0;
}

void mxu_model_refresh_bios_status(MxuLauncherState* st) {
  // Everything is reset first, so each early return below leaves a complete status with no remains
  // of the previous path.
  st->bios_ok = st->bios_retail = st->bios_needs_build = st->bios_builtin = 0;
  st->bios_status[0] = 0;
  if (!st->needs_bios) {
    st->bios_ok = 1;
    return;
  }
  const char* bios = st->settings.bios_path;
  MxuBiosInfo info;
  int answer = ask_bios(st, bios, &info);
  if (bios[0]) {
    // With a path but no callback to judge it, a file that can be opened is good enough.
    if (answer < 0) {
      if (mxu_model_file_readable(bios))
        st->bios_ok = 1;
      else
        mxu_model_copy_text(st->bios_status, sizeof st->bios_status, "BIOS file not found.");
      return;
    }
  } else if (answer < 0) {
    // No path and no callback means that the built-in BIOS is used, which counts as ready.
    st->bios_ok = 1;
    mxu_model_copy_text(st->bios_status, sizeof st->bios_status, "Using OpenBIOS.");
    return;
  }
  if (answer == 0) {
    mxu_model_copy_text(st->bios_status, sizeof st->bios_status, "BIOS verification failed.");
    return;
  }
  st->bios_builtin = flag(info.builtin);
  // A built-in BIOS is accepted even when the callback did not also mark it usable.
  st->bios_ok = info.usable || info.builtin;
  st->bios_retail = flag(info.retail);
  // Without a path there is no file that could be compiled in, so a needs_build answer is ignored
  // then.
  if (bios[0]) st->bios_needs_build = flag(info.needs_build);
  mxu_model_copy_text(st->bios_status, sizeof st->bios_status, info.text);
  if (!bios[0] && !info.text[0] && st->bios_ok && !st->bios_name)
    mxu_model_copy_text(st->bios_status, sizeof st->bios_status, "Using OpenBIOS.");
}

// Step 6 of a BIOS choice: nothing tentative is left.
static void finish_bios_choice(MxuLauncherState* st) {
  st->bios_pending = 0;
  st->bios_pending_path[0] = 0;
  st->bios_switch_path[0] = 0;
  // The refresh and the save come after the tentative fields are cleared, and both use the settled
  // path in the settings.
  mxu_model_refresh_bios_status(st);
  mxu_model_save_path_files(st);
}

void mxu_model_set_bios_path(MxuLauncherState* st, const char* path) {
  MxuLauncherSettings& s = st->settings;
  char choice[512];
  full_path_or_given(path, choice, sizeof choice);
  // Choosing the current BIOS again changes nothing. In particular it asks no callback and writes
  // no files.
  if ((!s.bios_path[0] && !choice[0]) || mxu_model_name_equal(s.bios_path, choice)) return;

  MxuBiosInfo info;
  int answer = ask_bios(st, choice, &info);
  if (answer < 0) {
    mxu_model_copy_text(s.bios_path, sizeof s.bios_path, choice);
    finish_bios_choice(st);
    return;
  }
  if (answer == 0) {
    memset(&info, 0, sizeof info);
    // A failed check is treated like a BIOS that needs a build: it goes through the switch
    // question or the wizard below with its own text, instead of the refusal.
    info.needs_build = 1;
    mxu_model_copy_text(info.text, sizeof info.text, "BIOS verification failed.");
  }
  // An empty choice means the built-in BIOS and is stored directly, whatever the callback
  // answered.
  if (!choice[0]) {
    mxu_model_store_bios_path(st, "");
    return;
  }
  if (info.usable && !info.needs_build) {
    mxu_model_copy_text(s.bios_path, sizeof s.bios_path, choice);
    finish_bios_choice(st);
    return;
  }
  if (!info.needs_build) {
    // The file can't be used and a build would not help, so it is refused. The settings keep their
    // path; just the status text and the error flag change.
    mxu_model_copy_text(st->bios_status, sizeof st->bios_status,
                        info.text[0] ? info.text : "That file is not a usable BIOS.");
    st->bios_error = 1;
    return;
  }
  const char* text = info.text[0] ? info.text
                                  : "This retail BIOS is not compiled into the current build. "
                                    "Generate & rebuild to add it (or Use OpenBIOS).";
  mxu_model_copy_text(st->bios_switch_path, sizeof st->bios_switch_path, choice);
  mxu_model_copy_text(st->bios_status, sizeof st->bios_status, text);
  // Outside the wizard the user is asked first. The candidate waits in bios_switch_path and the
  // settings still hold the old path.
  if (!st->setup_open) {
    st->ask_switch_bios = 1;
    return;
  }
  // The settled path is saved at the first tentative choice alone. If A is settled and the user
  // tries B and then C, a revert has to return to A, not to B.
  if (!st->bios_pending)
    mxu_model_copy_text(st->bios_pending_path, sizeof st->bios_pending_path, s.bios_path);
  mxu_model_copy_text(s.bios_path, sizeof s.bios_path, choice);
  st->bios_pending = 1;
  // The refresh below overwrites the status, so the explanation is kept aside and put back if the
  // refresh leaves no text.
  char kept[256];
  mxu_model_copy_text(kept, sizeof kept, st->bios_status);
  mxu_model_refresh_bios_status(st);
  if (!st->bios_status[0]) mxu_model_copy_text(st->bios_status, sizeof st->bios_status, kept);
}

// The path already in the settings becomes the settled one, and the path kept for a revert is
// dropped.
void mxu_model_make_bios_final(MxuLauncherState* st) { finish_bios_choice(st); }

void mxu_model_store_bios_path(MxuLauncherState* st, const char* path) {
  // Stores without asking the game first; finish_bios_choice then refreshes the status for the new
  // path.
  full_path_or_given(path, st->settings.bios_path, sizeof st->settings.bios_path);
  finish_bios_choice(st);
}

void mxu_model_revert_pending_bios(MxuLauncherState* st) {
  // With nothing tentative the path stays, but status and files are still brought up to date. Job
  // failures call this without checking first.
  if (st->bios_pending)
    mxu_model_copy_text(st->settings.bios_path, sizeof st->settings.bios_path,
                        st->bios_pending_path);
  finish_bios_choice(st);
}

// ---- Remembered-path files ----------------------------------------------

static bool join_path(const char* folder, const char* name, char* out, size_t size) {
  // A null folder means the current one. "/games" and "rom.cfg" give "/games/rom.cfg", and a
  // folder that ends in a separator gets no second one. False means that the result did not fit.
  int n;
  if (!folder)
    n = snprintf(out, size, "%s", name);
  else
    n = snprintf(out, size, "%s%s%s", folder, ends_with_separator(folder) ? "" : "/", name);
  return n >= 0 && (size_t)n < size;
}

void mxu_model_write_path_file(const char* folder, const char* name, const char* value) {
  if (empty(name)) return;
  char path[1100];
  if (!join_path(folder, name, path, sizeof path)) return;
  // An empty value deletes the file, so a cleared choice is not read back at the next start.
  if (empty(value)) {
    remove(path);
    return;
  }
  FILE* f = fopen(path, "wb");
  // A folder that can't be written to is skipped silently, since the same value is also written to
  // other places.
  if (!f) return;
  fprintf(f, "%s\n", value);
  fclose(f);
}

// First line of a file naming a readable file.
static bool read_first_line(const char* path, char out[1024]) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  char line[1024];
  bool got = fgets(line, sizeof line, f) != nullptr;
  fclose(f);
  if (!got) return false;
  size_t n = strlen(line);
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
  // A remembered path whose file has gone counts as no path, and the caller goes on to its next
  // candidate. out is written just on success.
  if (!mxu_model_file_readable(line)) return false;
  mxu_model_copy_text(out, 1024, line);
  return true;
}

int32_t mxu_model_exe_dir(char out[1024]) {
  out[0] = 0;
  if (g_mxu_model_exe_dir_override) {
    mxu_model_copy_text(out, 1024, g_mxu_model_exe_dir_override);
    return 1;
  }
  char exe[1024];
  if (cyc_os_exe_path(exe, sizeof exe) == 0) return 0;
  const char* base = last_component(exe);
  if (base == exe) return 0;
  // The separator is left out: for "/opt/game/app" the last part starts at 10, so 9 bytes are
  // copied and give "/opt/game". An executable directly in the root gives an empty folder, which
  // join_path turns back into "/".
  size_t n = (size_t)(base - exe - 1);
  memcpy(out, exe, n);
  out[n] = 0;
  return 1;
}

int32_t mxu_model_read_path_file(const char* name, char out[1024]) {
  if (empty(name)) return 0;
  // The current folder is tried first and the executable's folder second. A name with its own
  // folder part is not tried again, because joining it to another folder would change its meaning.
  if (read_first_line(name, out)) return 1;
  if (has_folder_part(name)) return 0;
  char dir[1024], path[1100];
  if (!mxu_model_exe_dir(dir) || !join_path(dir, name, path, sizeof path)) return 0;
  return read_first_line(path, out) ? 1 : 0;
}

int32_t mxu_model_load_remembered_paths(const MxuLauncherDesc* desc, const char* game_path,
                                        char out[1024]) {
  // A game path that works makes the remembered ones unnecessary, and 0 tells the caller to use
  // it.
  if (mxu_model_file_readable(game_path)) return 0;
  const char* first = (desc && !empty(desc->path_file)) ? desc->path_file : "rom.cfg";
  if (mxu_model_read_path_file(first, out)) return 1;
  const char* base = last_component(first);
  // The two common names follow the host's own file. One is skipped when the host's file already
  // bears that name, so it is not read twice.
  if (strcasecmp(base, "rom.cfg") != 0 && mxu_model_read_path_file("rom.cfg", out)) return 1;
  if (strcasecmp(base, "disc.cfg") != 0 && mxu_model_read_path_file("disc.cfg", out)) return 1;
  return 0;
}

static const char* disc_file(const MxuLauncherState* st, int i) {
  // A path the user has chosen for this disc replaces the descriptor's default.
  return st->disc_paths[i][0] ? st->disc_paths[i] : st->discs[i].default_path;
}

void mxu_model_save_path_files(MxuLauncherState* st) {
  const char* game = st->game_path[0] ? st->game_path : "";
  // A BIOS path that is not needed or not set becomes empty text, which removes bios.cfg instead
  // of leaving an old one.
  const char* bios = (st->needs_bios && st->settings.bios_path[0]) ? st->settings.bios_path : "";
  char discs[4160];
  const char* disc = game;
  if (st->disc_count >= 2) {
    size_t len = 0;
    bool any_open = false, fits = true;
    discs[0] = 0;
    for (int i = 0; i < st->disc_count && fits; i++) {
      const char* p = disc_file(st, i);
      // One readable disc is enough to write the list. If none can be opened, or the list does not
      // fit, disc.cfg gets just the game path.
      any_open |= mxu_model_file_readable(p);
      int n = snprintf(discs + len, sizeof discs - len, "%s%s", i ? "\n" : "", p ? p : "");
      // snprintf returns the length it wanted, so a total above 4159 shows that the text was cut.
      // A cut list is dropped, not written.
      if (n < 0 || len + (size_t)n > 4159) fits = false;
      else len += (size_t)n;
    }
    if (fits && any_open) disc = discs;
  }
  if (!st->host_saves_paths) {
    char dirs[3][1024];
    const char* folders[3] = {nullptr, nullptr, nullptr};
    int count = 1;  // the current folder first
    if (mxu_model_exe_dir(dirs[1])) folders[count++] = dirs[1];
    if (st->built_game_path[0]) {
      const char* base = last_component(st->built_game_path);
      // n counts the last separator, so n - 1 is the folder's length. A path without a folder
      // gives 0 and is skipped; "/game" gives an empty folder that join_path turns back into the
      // root.
      size_t n = (size_t)(base - st->built_game_path);
      if (n > 0 && n - 1 < 1024) {
        memcpy(dirs[2], st->built_game_path, n - 1);
        dirs[2][n - 1] = 0;
        folders[count++] = dirs[2];
      }
    }
    for (int i = 0; i < count; i++) {
      // The same three files go into every folder in the list, so the next start finds them from
      // the current folder, the executable's or the built game's.
      mxu_model_write_path_file(folders[i], "rom.cfg", game);
      mxu_model_write_path_file(folders[i], "disc.cfg", disc);
      mxu_model_write_path_file(folders[i], "bios.cfg", bios);
    }
  }
  // The callbacks run even when the host saves the paths itself. A set of discs prefers the
  // callback that takes the whole list; without it the single-path one is used.
  if (st->disc_count >= 2 && st->remember_discs_fn) {
    const char* paths[8];
    for (int i = 0; i < st->disc_count; i++) {
      const char* p = disc_file(st, i);
      paths[i] = p ? p : "";
    }
    st->remember_discs_fn(st->remember_user, paths, st->disc_count, bios);
  } else if (st->remember_fn) {
    st->remember_fn(st->remember_user, game, bios);
  }
}

static bool expects_digest(const MxuLauncherState* st) {
  return st->has_expected_crc32 || st->expected_sha256_count > 0 || st->expected_sha1_count > 0;
}

static bool has_supported_dump(const MxuLauncherState* st) {
  for (int i = 0; i < st->known_dump_count; i++)
    if (st->known_dumps[i].supported) return true;
  return false;
}

void mxu_model_remember_rom(MxuLauncherState* st) {
  // These cases are left to others: the host's own saving, or mxu_model_save_path_files for setup
  // and sets of discs.
  if (st->host_saves_paths || st->setup_enabled || st->disc_count >= 2) return;
  if (st->console && st->console->is_disc) return;
  if (!st->game_path[0] || !mxu_model_file_readable(st->game_path)) return;
  // If the game has something to compare a file with, just a verified file is remembered. Without
  // a digest or supported dump there is no such test, and a readable file is enough.
  if ((expects_digest(st) || has_supported_dump(st)) &&
      !(st->game_selected && st->verdict == MXU_VERDICT_VERIFIED))
    return;
  char full[1024];
  // The full path is stored because the file may be read from a different current folder. If it
  // can't be resolved, the given text is used.
  if (!cyc_os_full_path(st->game_path, full, sizeof full))
    mxu_model_copy_text(full, sizeof full, st->game_path);
  const char* name = !empty(st->path_file) ? st->path_file : "rom.cfg";
  mxu_model_write_path_file(nullptr, name, full);
  char dir[1024];
  // The second copy beside the executable mirrors the search order of mxu_model_read_path_file.
  if (!has_folder_part(name) && mxu_model_exe_dir(dir)) mxu_model_write_path_file(dir, name, full);
}

// ---- Play gate and disc entry -------------------------------------------

bool mxu_model_can_launch(const MxuLauncherState* st) {
  if (!st->game_selected || strcmp(st->file_size_text, "--") == 0) return false;
  if (st->opt_rom_patch && st->settings.patch_enabled && !st->settings.patch_path[0]) return false;
  if (st->console && st->console->is_disc) {
    // Disc games are judged by disc_status, where 0 and 3 block the start. Other games need a
    // verified file, but just when a digest or a supported dump is known.
    if (st->disc_status == 0 || st->disc_status == 3) return false;
  } else if (expects_digest(st) || has_supported_dump(st)) {
    if (st->verdict != MXU_VERDICT_VERIFIED) return false;
  }
  if (st->needs_bios && !st->bios_ok) return false;
  return !st->job_running;
}

void mxu_model_pick_entry(MxuLauncherState* st) {
  if (st->disc_count <= 0) {
    st->disc_index = -1;
    return;
  }
  if (st->disc_index < 0 || st->disc_index >= st->disc_count) st->disc_index = 0;
  if (st->game_path[0]) {
    bool found = false;
    for (int i = 0; i < st->disc_count && !found; i++) {
      // The game path is looked up among the discs so that the index follows the file that was
      // really selected.
      if (mxu_model_name_equal(disc_file(st, i), st->game_path)) {
        st->disc_index = i;
        found = true;
      }
    }
    // A selected file that matches no disc becomes the path of the current entry, which is how a
    // disc moved to another place is located.
    if (!found && st->game_selected)
      mxu_model_copy_text(st->disc_paths[st->disc_index], 512, st->game_path);
  }
  int32_t number = st->discs[st->disc_index].number;
  // The descriptor's own number wins when it is positive. Otherwise the position counts from 1, so
  // index 1 gives disc 2.
  st->settings.disc = number > 0 ? number : st->disc_index + 1;
}

// ---- Slot probes, ports and the file copy -------------------------------

void mxu_model_probe_memcards(MxuLauncherState* st, int32_t slot) {
  if (slot < 0 || slot > 1) return;
  // Cleared before the early returns, so a removed or unreadable card does not keep the result of
  // the previous one.
  st->memcard_probed[slot] = 0;
  st->memcard_formatted[slot] = 0;
  const char* path = st->settings.memcard_paths[slot];
  if (!st->memcard_info_fn || !path[0]) return;
  MxuMemcardInfo info;
  memset(&info, 0, sizeof info);
  if (!st->memcard_info_fn(path, &info)) return;
  uint16_t bits = 0;
  // Fifteen flags are packed into bits 0 to 14; flags 0 and 3 set give 9.
  for (int i = 0; i < 15; i++)
    if (info.flags[i]) bits |= (uint16_t)(1u << i);
  st->memcard_flags[slot] = bits;
  st->memcard_probed[slot] = 1;
  st->memcard_formatted[slot] = info.formatted != 0;
}

void mxu_model_set_memcard_path(MxuLauncherState* st, int32_t slot, const char* path) {
  if (slot < 0 || slot > 1) return;
  mxu_model_copy_text(st->settings.memcard_paths[slot], 512, path);
  // A newly chosen card has no unsaved changes, and it is probed at once so that the page shows
  // its own contents.
  st->memcard_dirty[slot] = 0;
  mxu_model_probe_memcards(st, slot);
}

void mxu_model_probe_cart_info(MxuLauncherState* st, int32_t port) {
  if (port < 0 || port > 3) return;
  // The old information is wiped before the probe, so a failed or skipped one leaves an empty,
  // invalid entry instead of the previous cartridge.
  memset(&st->cart_info[port], 0, sizeof st->cart_info[port]);
  st->cart_info_valid[port] = 0;
  const char* first = st->settings.pak_cart_paths[port];
  const char* second = st->settings.pak_save_paths[port];
  if (!st->cart_info_fn || !first[0]) return;
  MxuCartInfo info;
  memset(&info, 0, sizeof info);
  // A missing save file is passed as null, not as an empty path. The filled information is stored
  // just after a true answer.
  if (!st->cart_info_fn(first, second[0] ? second : nullptr, &info)) return;
  st->cart_info[port] = info;
  st->cart_info_valid[port] = 1;
}

void mxu_model_set_cart_save_path(MxuLauncherState* st, int32_t port, const char* path) {
  if (port < 0 || port >= mxu_model_port_count(st)) return;
  mxu_model_copy_text(st->settings.pak_save_paths[port], 512, path);
  mxu_model_probe_cart_info(st, port);
}

int32_t mxu_model_port_count(const MxuLauncherState* st) {
  // The player count is the starting point, with at least one. PSX without a multitap has two
  // ports even for more players, max_ports applies unless the console is unlimited, and four is
  // the last limit. Four PSX players without a multitap and with max_ports 4 give 2.
  int32_t n = st->player_count <= 0 ? 1 : (st->player_count > 8 ? 8 : st->player_count);
  if (n >= 3 && st->console == &g_mxu_consoles[MXU_CONSOLE_PSX] && !st->settings.multitap) n = 2;
  if (!(st->console && st->console->ports_unlimited)) n = n < st->max_ports ? n : st->max_ports;
  return clampi(n, 0, 4);
}

bool mxu_model_copy_file(const char* source, const char* target) {
  if (empty(source) || empty(target)) return false;
  char tmp[1100];
  // The copy goes to a neighbouring file first, in the same folder, and takes the target's name at
  // the end. A copy that fails midway leaves an existing target as it was.
  if (snprintf(tmp, sizeof tmp, "%s.tmp", target) >= (int)sizeof tmp) return false;
  FILE* in = cyc_os_open_regular(source, nullptr);  // never waits on a FIFO
  if (!in) return false;
  FILE* out = fopen(tmp, "wb");
  if (!out) {
    fclose(in);
    return false;
  }
  bool ok = true;
  char chunk[8192];
  for (;;) {
    size_t n = fread(chunk, 1, sizeof chunk, in);
    if (n > 0 && fwrite(chunk, 1, n, out) != n) {
      ok = false;
      break;
    }
    // A short read means either the end or an error, and ferror tells them apart. A source whose
    // length is an exact multiple of 8192 ends with one more read of 0 bytes.
    if (n < sizeof chunk) {
      if (ferror(in)) ok = false;  // a read error is not the end of the source
      break;
    }
  }
  fclose(in);
  // The order matters: the data is committed and the file closed before it replaces the target.
  // fclose runs even after a failure, and its own error counts, since buffered bytes may fail to
  // be written there.
  if (ok) ok = cyc_os_commit_file(out);
  if (fclose(out) != 0) ok = false;
  if (ok) ok = cyc_os_replace_file(tmp, target, true);
  // A failed copy leaves no temporary file behind.
  if (!ok) remove(tmp);
  return ok;
}

// ---- Setup gates ------------------------------------------------------------

static bool has_disc_prepare(const MxuLauncherState* st) {
  return st->disc_prepare_progress_fn || st->disc_prepare_fn;
}

static bool is_disc_console(const MxuLauncherState* st) { return st->console && st->console->is_disc; }

static bool discs_missing(const MxuLauncherState* st) {
  // A single disc is not checked here; the callers test the selected game themselves.
  return st->disc_count >= 2 && mxu_verify_count_located_discs(st) < st->disc_count;
}

void mxu_model_bios_action(MxuLauncherState* st) {
  if (st->job_running) return;
  if (!st->setup_enabled) {
    // Without setup nothing can be built, so the tentative choice is undone.
    mxu_model_revert_pending_bios(st);
    st->bios_from_setup = 0;
    return;
  }
  // The wizard and the questions close before the work starts; the branches below open the wizard
  // again if it is needed.
  st->setup_open = 0;
  st->ask_switch_bios = 0;
  st->ask_bios_not_ready = 0;
  // A host that can prepare the BIOS alone needs neither the toolchain nor a disc, so this comes
  // first.
  if (st->bios_prepare_fn && st->settings.bios_path[0]) {
    mxu_job_start_bios_prepare(st);
    return;
  }
  if (st->toolchain_enabled) {
    if (st->toolchain_present_fn && st->toolchain_present_fn(st)) st->toolchain_ready = 1;
    if (!st->toolchain_ready) {
      if (st->bios_from_setup || st->setup_after_job) {
        st->setup_open = 1;
        st->setup_step = 0;
      }
      st->bios_from_setup = 0;
      // The tentative BIOS is kept while the wizard is open, because the user can install the
      // tools and continue. With the wizard closed it would have no way forward and is reverted.
      if (!st->setup_open) mxu_model_revert_pending_bios(st);
      return;
    }
  }
  if (st->game_selected && st->game_path[0] && has_disc_prepare(st)) {
    // The tentative BIOS path is written out before the job, and the result decides in the poll
    // whether it is settled or reverted.
    mxu_model_save_path_files(st);
    mxu_job_start_disc_prepare(st, st->game_path);
    return;
  }
  // Neither a BIOS job nor a disc job is possible, so the old BIOS returns and the wizard opens at
  // the step for BIOS and disc.
  mxu_model_revert_pending_bios(st);
  st->bios_from_setup = 0;
  st->setup_open = 1;
  st->setup_step = 1;
}

const char* mxu_model_generate_blocked_reason(const MxuLauncherState* st) {
  // Null means that nothing blocks, which includes the cases where there is nothing to generate.
  // The tests below run in order, and the first that fails gives the text shown.
  if (!st->setup_enabled || !st->needs_bios || !st->settings.bios_path[0] || !st->bios_needs_build) return nullptr;
  if (st->job_running) return "Wait for the current job to finish";
  // Preparing the BIOS alone needs no disc, so the disc tests below are skipped.
  if (st->bios_prepare_fn) return nullptr;
  if (!has_disc_prepare(st)) return "Generate is unavailable (project/SDK not found)";
  if (!st->game_selected || !st->game_path[0] || strcmp(st->file_size_text, "--") == 0)
    return "Select a disc image first";
  if (discs_missing(st)) return "Locate every disc of the set first";
  if (is_disc_console(st) && (st->disc_status == 0 || st->disc_status == 3)) return "Disc image not accepted";
  return nullptr;
}

bool mxu_model_can_prepare_disc(const MxuLauncherState* st) {
  if (st->job_running || !st->game_selected || !st->game_path[0]) return false;
  if (st->needs_bios && !st->bios_ok) return false;
  if (discs_missing(st)) return false;
  // A host that returns to setup after a job must have a built game before the disc can be
  // prepared.
  if (st->setup_after_job && !st->built_game_ready) return false;
  if (is_disc_console(st)) {
    if (st->disc_status == 0 || st->disc_status == 3) return false;
    // Netplay also requires the disc's tracks to be accepted; playing alone does not.
    if (st->netplay_enabled && !st->disc_tracks_ok) return false;
  }
  return true;
}

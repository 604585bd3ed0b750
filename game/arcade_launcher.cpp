// The launcher hand-over: this game's descriptor, the console profile, the
// settings copies in both directions, and the BIOS status and language
// callbacks the launcher calls back.
//
// Sections: 1. console tags and profile, 2. settings copies, 3. callbacks,
// 4. the hand-over.
#include "game/arcade_launcher.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/fds/cyc_fds.h"
#include "game/arcade_draw.h"
#include "game/arcade_main.h"
#include "game/arcade_preview.h"
#include "game/shared/arcade_shared.h"
#include "host/cyc_config.h"
#include "host/cyc_diag.h"
#include "host/cyc_diag_mods.h"
#include "host/cyc_runtime.h"
#include "launcher/mods/mxu_mods_service.h"
#include "launcher/mxu_entry.h"
#include "launcher/mxu_platform.h"

// Hands this game over to the launcher window and brings the player's choices back.
// arcade_run_launcher turns the runtime's settings into the launcher's form, fills one descriptor
// in a fixed order, runs the window and copies the edited settings back before it turns the
// window's action into a hand-off result. The descriptor stores pointers rather than copies, so
// what it refers to lives in globals and file statics that outlast the call. While the window is
// open it calls back for the BIOS status and for a language change. Both settings copies share one
// control table and one shortcut list, which must stay in step.
MxuLauncherDesc g_arcade_launcher_desc;
MxuLauncherSettings g_arcade_launcher_settings;
MxuLauncherSettings g_arcade_launcher_defaults;
// Compared without regard to case against the alias lists below; a null tag matches none of them,
// and the profile function then returns 0.
const char* g_arcade_console_tag = "nes";
char arcade_launcher_rom_cfg_path[1100];
const char* const k_arcade_author_credit = "el equipo de arcade-vorn";
// The window is run through this pointer, so another function of the same signature can take its
// place without a change to arcade_run_launcher.
ArcadeRunWindowFn g_arcade_run_window = mxu_run_window;

// ------------------------------------------------ 1. console tags and profile

namespace {

// Folds only A-Z, so the result does not depend on the locale. Two null pointers count as
// different.
bool same_ascii(const char* a, const char* b) {
  if (!a || !b) return false;
  for (; *a && *b; a++, b++) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = (char)(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = (char)(y - 'A' + 'a');
    if (x != y) return false;
  }
  // The loop stops at the first terminator, so equality here means that both texts ended together:
  // "gb" against "gbc" compares 0 with 'c' and fails, which keeps a prefix from matching a longer
  // tag.
  return *a == *b;
}

bool tag_is(std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (same_ascii(g_arcade_console_tag, n)) return true;
  return false;
}

const char* const k_nds_shortcut_labels[2] = {"Swap screens", "Toggle layout"};
const int32_t k_nds_shortcut_keys[8] = {0};
const int32_t k_nds_shortcut_pads[8] = {0};

}  // namespace

int arcade_console_is_psx() { return tag_is({"psx", "ps1", "playstation"}); }
int arcade_console_is_snes() { return tag_is({"snes", "sfc", "supernintendo"}); }
int arcade_console_is_nes() { return tag_is({"nes", "famicom", "nintendoentertainmentsystem"}); }
int arcade_console_is_genesis() { return tag_is({"genesis", "megadrive", "md", "segagenesis"}); }
int arcade_console_is_gbc() { return tag_is({"gbc", "gameboycolor", "cgb"}); }
int arcade_console_is_gb() { return tag_is({"gb", "gameboy", "dmg"}); }
int arcade_console_is_nds() { return tag_is({"nds", "nintendods", "ds"}); }

// Only raises option flags and never clears one, so the descriptor must be zeroed beforehand. With
// an unknown tag it returns 0, leaving console_id null, media_noun "ROM" and console_name as it
// was. arcade_run_launcher ignores the result and assigns several of the same fields afterwards,
// so its values win: a "gb" profile sets player_count to 1, then the hand-over makes it 2.
int arcade_launcher_console_profile(MxuLauncherDesc* d) {
  if (!d) return 0;
  d->console_id = nullptr;
  d->media_noun = "ROM";
  auto set = [d](const char* id, const char* name, const char* noun) {
    d->console_id = id;
    d->console_name = name;
    d->media_noun = noun;
  };
  if (arcade_console_is_psx()) {
    set("psx", "PLAYSTATION", "Disc");
    for (int32_t* f : {&d->pad_type_select, &d->pad_type_toggle, &d->opt_window_size, &d->opt_renderer,
                       &d->opt_internal_resolution, &d->opt_antialiasing, &d->opt_texture_filtering,
                       &d->opt_screen_model, &d->opt_fmv_filtering, &d->opt_audio_extras, &d->opt_scanlines,
                       &d->needs_bios, &d->shared_deadzone, &d->opt_rewind, &d->opt_vsync})
      *f = 1;
  } else if (arcade_console_is_snes()) {
    set(nullptr, "SUPER NINTENDO", "ROM");
  } else if (tag_is({"gba", "gameboyadvance"})) {
    set("gba", "GAME BOY ADVANCE", "ROM");
    d->player_count = d->opt_screen_model = d->needs_bios = 1;
  } else if (tag_is({"n64", "nintendo64"})) {
    set("n64", "NINTENDO 64", "ROM");
    d->opt_renderer = d->opt_internal_resolution = d->opt_antialiasing = 1;
  } else if (arcade_console_is_nes()) {
    set(g_arcade_console_tag, "NINTENDO ENTERTAINMENT SYSTEM", "ROM");
    d->opt_integer_scaling = d->opt_hd_textures = d->opt_renderer = 1;
  } else if (arcade_console_is_genesis()) {
    set("genesis", "SEGA GENESIS", "ROM");
    d->pad_type_select = d->pad_type_toggle = 1;
  } else if (arcade_console_is_gbc()) {
    set("gbc", "GAME BOY COLOR", "ROM");
    d->player_count = d->opt_screen_model = 1;
  } else if (arcade_console_is_gb()) {
    set("gb", "GAME BOY", "ROM");
    d->player_count = d->opt_screen_model = 1;
  } else if (arcade_console_is_nds()) {
    set("nds", "NINTENDO DS", "ROM");
    d->opt_internal_resolution = d->opt_antialiasing = d->needs_bios = d->opt_input_extra = d->host_bindings = 1;
    d->shortcut_labels = k_nds_shortcut_labels;
    d->shortcut_keys = k_nds_shortcut_keys;
    d->shortcut_pad = k_nds_shortcut_pads;
    d->shortcut_count = 2;
  } else if (tag_is({"smsgg", "sms", "gg"})) {
    set(nullptr, "MASTER SYSTEM", "ROM");
  } else if (tag_is({"vb", "virtualboy"})) {
    set(nullptr, "VIRTUAL BOY", "ROM");
  } else {
    return 0;
  }
  return 1;
}

// ------------------------------------------------------ 2. settings copies

namespace {

// Runtime binding index of each launcher control (up, down, left, right, a,
// b, start, select); the runtime keeps a, b, select, start, up, down, left,
// right.
const int k_runtime_of_control[8] = {4, 5, 6, 7, 0, 1, 3, 2};

// At most `keep` bytes (and the buffer's room), always terminated.
template <size_t N>
void copy_text(char (&dst)[N], const char* src, size_t keep) {
  // N - 1 reserves the terminator's byte. strnlen never looks past room bytes, so a longer source
  // is cut; a null source gives an empty text.
  const size_t room = std::min(N - 1, keep);
  const size_t n = src ? strnlen(src, room) : 0;
  if (n) memcpy(dst, src, n);
  dst[n] = 0;
}

int flag(int v) { return v != 0 ? 1 : 0; }
int clamp_to(int v, int lo, int hi) { return std::clamp(v, lo, hi); }
// The launcher's value when it lies in lo..hi, else the runtime's.
template <class T>
T within(int v, long long lo, long long hi, T keep) {
  // The range is tested on the int before the cast, so a negative value is refused instead of
  // wrapping to a huge number when T is unsigned. For example, an aspect of 5 with the range 0..4
  // and a current value of 2 yields 2.
  return v >= lo && v <= hi ? (T)v : keep;
}

}  // namespace

// The reverse of arcade_launcher_settings_in, also used on the default settings so that both reach
// the launcher in the same form. Entry i of shortcuts names the runtime shortcut shown in launcher
// slot i.
void arcade_launcher_settings_out(const CycSettings* s, MxuLauncherSettings* o, const int* shortcuts, int count) {
  // Slots without a shortcut, and fields not assigned below, rely on this to read as zero.
  memset(o, 0, sizeof *o);
  o->window_scale = s->WindowScale;
  o->fullscreen = s->Fullscreen;
  o->integer_scale = s->IntegerScale;
  o->linear_filter = s->LinearFilter;
  o->arcade_show_fps = s->ShowFPS;
  o->arcade_language = s->Language;
  o->arcade_aspect = s->DisplayAspect;
  o->arcade_frame_mode = s->FrameMode;
  o->arcade_frame_color = (int32_t)s->FrameColor;
  o->arcade_filter = s->VisualFilter;
  o->arcade_grid_intensity = s->GridIntensity;
  o->arcade_scanline_intensity = s->ScanlineIntensity;
  o->arcade_crt_intensity = s->CrtIntensity;
  o->arcade_outlines = s->GameOutlines;
  o->arcade_shadows = s->GameShadows;
  o->arcade_shadow_intensity = s->ShadowIntensity;
  o->arcade_background_color = (int32_t)s->GameBackgroundColor;
  o->arcade_fps = s->TargetFPS;
  o->arcade_music = s->MusicEnabled;
  o->arcade_music_volume = s->MusicVolume;
  // The launcher's switch is not 0/1: on is 1 and off is 2. The way back takes 1 and 3 as on and
  // everything else as off.
  o->vsync = s->VSync ? 1 : 2;
  o->audio_enabled = s->AudioEnabled;
  o->volume = s->Volume;
  o->skip_launcher = s->SkipLauncher;
  copy_text(o->player_name, s->PlayerName, 63);
  o->hd_textures = s->HdPackEnabled;
  copy_text(o->hd_pack_folder, s->HdPackDir, 511);
  // Off is -1 here, not 0, because the way back treats any value from 0 up as on.
  o->zapper_mouse = s->ZapperMouse ? 1 : -1;
  o->zapper_crosshair = s->ZapperCrosshair ? 1 : -1;
  copy_text(o->bios_path, s->Bios, 511);
  for (int p = 0; p < 2; p++) {
    o->input_source[p] = (int32_t)s->input.source[p];
    o->deadzone[p] = s->input.deadzone[p];
    copy_text(o->pad_guid[p], s->input.device[p], 39);
    for (int c = 0; c < 8; c++) {
      // The launcher's control order differs from the runtime's: control 6, start, reads runtime
      // binding 3, and control 0, up, reads binding 4. The way back must index through the same
      // table or buttons would change places on each round trip.
      const CycBinding& b = s->input.bind[p][k_runtime_of_control[c]];
      o->host_keys[p][c] = b.key;
      o->host_pads[p][c] = b.pad;
    }
  }
  for (int i = 0; i < count && i < 8; i++) {
    // An index outside the runtime's table is skipped, which leaves that launcher slot zero; the
    // slots after it keep their positions.
    if (shortcuts[i] < 0 || shortcuts[i] >= CYC_SHORTCUT_COUNT) continue;
    o->shortcut_keys[i] = s->input.shortcut[shortcuts[i]].key;
    o->shortcut_pads[i] = s->input.shortcut[shortcuts[i]].pad;
  }
}

// Treats launcher values in three ways: switches become 0 or 1, some numbers are clamped to their
// range, and others are dropped when out of range in favour of the runtime's current value. That
// last group means s must already hold valid settings on entry; runtime fields not named here are
// left alone.
void arcade_launcher_settings_in(CycSettings* s, const MxuLauncherSettings* l, const int* shortcuts, int count) {
  s->WindowScale = clamp_to(l->window_scale, 1, 8);
  s->Fullscreen = clamp_to(l->fullscreen, 0, 2);
  s->IntegerScale = flag(l->integer_scale);
  s->LinearFilter = flag(l->linear_filter);
  s->ShowFPS = flag(l->arcade_show_fps);
  s->Language = l->arcade_language;
  s->DisplayAspect = within(l->arcade_aspect, 0, 4, s->DisplayAspect);
  s->FrameMode = within(l->arcade_frame_mode, 0, 4, s->FrameMode);
  s->FrameColor = within(l->arcade_frame_color, 0, 0xFFFFFF, s->FrameColor);
  s->VisualFilter = within(l->arcade_filter, 0, 4, s->VisualFilter);
  s->GridIntensity = within(l->arcade_grid_intensity, 0, 100, s->GridIntensity);
  s->ScanlineIntensity = within(l->arcade_scanline_intensity, 0, 100, s->ScanlineIntensity);
  s->CrtIntensity = within(l->arcade_crt_intensity, 0, 100, s->CrtIntensity);
  s->GameOutlines = flag(l->arcade_outlines);
  s->GameShadows = flag(l->arcade_shadows);
  s->ShadowIntensity = within(l->arcade_shadow_intensity, 0, 100, s->ShadowIntensity);
  s->GameBackgroundColor = within(l->arcade_background_color, 0, 0xFFFFFF, s->GameBackgroundColor);
  const int fps = l->arcade_fps;
  // Only these four rates pass; anything else, such as 144, becomes 60 and not the nearest rate or
  // the previous one.
  s->TargetFPS = fps == 30 || fps == 60 || fps == 120 || fps == 180 ? fps : 60;
  s->MusicEnabled = flag(l->arcade_music);
  s->MusicVolume = clamp_to(l->arcade_music_volume, 0, 100);
  s->VSync = l->vsync == 1 || l->vsync == 3 ? 1 : 0;
  s->AudioEnabled = flag(l->audio_enabled);
  s->Volume = clamp_to(l->volume, 0, 100);
  s->SkipLauncher = flag(l->skip_launcher);
  copy_text(s->PlayerName, l->player_name, 63);
  s->HdPackEnabled = flag(l->hd_textures);
  copy_text(s->HdPackDir, l->hd_pack_folder, sizeof s->HdPackDir - 1);
  s->ZapperMouse = l->zapper_mouse >= 0 ? 1 : 0;
  s->ZapperCrosshair = l->zapper_crosshair >= 0 ? 1 : 0;
  copy_text(s->Bios, l->bios_path, sizeof s->Bios - 1);
  for (int p = 0; p < 2; p++) {
    s->input.source[p] = (u32)clamp_to(l->input_source[p], 0, 2);
    s->input.deadzone[p] = clamp_to(l->deadzone[p], 0, 100);
    copy_text(s->input.device[p], l->pad_guid[p], 39);
    for (int c = 0; c < 8; c++) {
      CycBinding& b = s->input.bind[p][k_runtime_of_control[c]];
      b.key = l->host_keys[p][c];
      b.pad = l->host_pads[p][c];
    }
  }
  for (int i = 0; i < count && i < 8; i++) {
    if (shortcuts[i] < 0 || shortcuts[i] >= CYC_SHORTCUT_COUNT) continue;
    s->input.shortcut[shortcuts[i]].key = l->shortcut_keys[i];
    s->input.shortcut[shortcuts[i]].pad = l->shortcut_pads[i];
  }
}

// ------------------------------------------------------------- 3. callbacks

int32_t arcade_launcher_bios_status(void* user, const char* bios, const char* game, MxuBiosInfo* info) {
  if (!info) return 0;
  memset(info, 0, sizeof *info);
  const CycBiosChoice* q = (const CycBiosChoice*)user;
  if (!q) return 0;
  if (!q->disk_image && !(game && *game && cyc_file_is_disk_image(game))) {
    // A cartridge needs no BIOS.
    info->usable = 1;
    info->builtin = 1;
    return 1;
  }
  // Being static, it keeps the previous call's content, so it is cleared before use, and again
  // before the resolve that may follow a first check.
  static CycFdsBiosCheck check;
  memset(&check, 0, sizeof check);
  char text[200] = "";
  if (q->cli_path && *q->cli_path) {
    // With a command-line BIOS, a path picked in the launcher is checked on its own first. If that
    // fails, its message is shown and usable stays 0 from the memset; otherwise the command-line
    // choice is resolved and the text says that it holds for this run.
    if (bios && *bios && cyc_fds_bios_check(bios, 0, false, &check) != 0) {
      snprintf(text, sizeof text, "%s", check.text);
    } else {
      const CycFdsBiosSources src = {q->cli_path, q->config_path, q->game_path, 0};
      memset(&check, 0, sizeof check);
      info->usable = cyc_fds_bios_resolve(&src, false, &check) == 0 ? 1 : 0;
      snprintf(text, sizeof text, "%s (--fds-bios, this run)", check.text);
    }
  } else {
    // Without a command-line BIOS, the launcher's path takes the place of the configured one, so
    // the status follows what the player is choosing rather than what was saved.
    const CycFdsBiosSources src = {q->cli_path, bios, q->game_path, 0};
    info->usable = cyc_fds_bios_resolve(&src, false, &check) == 0 ? 1 : 0;
    snprintf(text, sizeof text, "%s", check.text);
  }
  snprintf(info->text, sizeof info->text, "%.159s", text);
  return 1;
}

// Changes the live settings at once, while the launcher is still open. A failed save is only
// reported on stderr and the new language stays in effect; an empty settings path skips the save.
void arcade_launcher_set_language(void* user, int32_t language) {
  CycSettings* s = (CycSettings*)user;
  if (!s) return;
  s->Language = language;
  // cyc_config_save writes the runtime's record; the hook's user is that record.
  if (g_cyc_config_path[0] && !cyc_config_save())
    fprintf(stderr, "cannot write the settings file %s\n", g_cyc_config_path);
}

// ----------------------------------------------------------- 4. the hand-over

namespace {

// Position links this list to the labels, keys and pads: slot 0 is the menu and slot 1 is
// fullscreen. Reordering one means reordering the others.
const int k_shortcuts[2] = {CYC_SHORTCUT_MENU, CYC_SHORTCUT_FULLSCREEN};
const char* const k_shortcut_labels[2] = {"Men\xC3\xBA", "Pantalla completa"};
int32_t s_shortcut_keys[8];
int32_t s_shortcut_pads[8];
char s_game_name[256];
// Room for the longest result: 255 bytes of name, 5 of " por " and 24 of credit make 284, plus the
// terminator.
char s_title[320];
char s_window_title[300];
uint8_t s_sha256[1][32];
CycBiosChoice s_bios;
const char* const k_game_patterns[2] = {"*.fds", "*.qd"};
const char* const k_bios_patterns[3] = {"*.rom", "*.bin", "*.*"};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The game's name: the build's title, its program name, else the ROM's file
// name without its last extension ("NES" without a path).
void game_name(const char* rom, char* out, size_t size) {
  if (g_cyc_build.title && *g_cyc_build.title) {
    snprintf(out, size, "%s", g_cyc_build.title);
    return;
  }
  if (g_cyc_build.program_name && *g_cyc_build.program_name) {
    snprintf(out, size, "%s", g_cyc_build.program_name);
    return;
  }
  if (!rom || !*rom) {
    snprintf(out, size, "NES");
    return;
  }
  const char* base = rom;
  for (const char* p = rom; *p; p++)
    if (*p == '/' || *p == '\\') base = p + 1;
  // The search starts at the file name, so a dot in a folder is not taken for the extension:
  // "v1.2/a.b.nes" gives "a.b", and "v1.2/game" gives "game".
  const char* dot = strrchr(base, '.');
  const int n = dot ? (int)(dot - base) : (int)strlen(base);
  snprintf(out, size, "%.*s", n, base);
}

// The settings path with its file name replaced by "rom.cfg".
void rom_cfg_beside(const char* settings, char* out, size_t size) {
  const char* cut = nullptr;
  for (const char* p = settings; p && *p; p++)
    if (*p == '/' || *p == '\\') cut = p;
  if (!cut)
    snprintf(out, size, "rom.cfg");
  else
    snprintf(out, size, "%.*srom.cfg", (int)(cut - settings + 1), settings);
}

}  // namespace

// Needs 64 hex digits in either case; text after them is not looked at. On false, out may already
// hold some leading bytes, so it counts only when the result is true.
bool arcade_launcher_parse_digest(const char* hex, uint8_t out[32]) {
  if (!hex) return false;
  for (int i = 0; i < 32; i++) {
    const int hi = hex_value(hex[2 * i]);
    // The second digit is read only if the first was valid, so a text that ends early is not read
    // past its terminator. "3f" gives 3 << 4 | 15 = 63.
    const int lo = hi < 0 ? -1 : hex_value(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = (uint8_t)(hi << 4 | lo);
  }
  return true;
}

// settings must not be null and is updated in place whatever the action was. image may be null;
// otherwise it supplies the initial ROM path and may be pointed at a global path buffer on return,
// so that text is valid only while the buffer is unchanged. bios and mods_service are optional.
int arcade_run_launcher(CycSettings* settings, const char** image, const CycBiosChoice* bios, void* mods_service) {
  if (!settings) return CYC_HANDOFF_FAIL;
  // 1. Settings out, the defaults, the two shortcuts.
  arcade_launcher_settings_out(settings, &g_arcade_launcher_settings, k_shortcuts, 2);
  static CycSettings defaults;
  cyc_config_defaults(&defaults);
  arcade_launcher_settings_out(&defaults, &g_arcade_launcher_defaults, k_shortcuts, 2);
  memset(s_shortcut_keys, 0, sizeof s_shortcut_keys);
  memset(s_shortcut_pads, 0, sizeof s_shortcut_pads);
  for (int i = 0; i < 2; i++) {
    s_shortcut_keys[i] = defaults.input.shortcut[k_shortcuts[i]].key;
    s_shortcut_pads[i] = defaults.input.shortcut[k_shortcuts[i]].pad;
  }

  // 2. The descriptor and the console profile.
  MxuLauncherDesc& d = g_arcade_launcher_desc;
  // Must come before the profile, which only sets flags; without it, options from an earlier
  // hand-over would remain on.
  memset(&d, 0, sizeof d);
  d.language_hook_user = settings;
  d.language_hook = arcade_launcher_set_language;
  arcade_launcher_console_profile(&d);

  // 3. Names.
  const char* rom = image && *image ? *image : "";
  game_name(rom, s_game_name, sizeof s_game_name);
  snprintf(s_title, sizeof s_title, "%s por %s", s_game_name, k_arcade_author_credit);
  d.title = s_title;
  d.credits_text = arcade_credits_text();

  // 4. Fixed fields.
  d.region = nullptr;
  // From here the profile's values are overridden: an NES tag, for instance, turned on
  // opt_renderer and opt_hd_textures, and both go back to 0. Moving the profile call below this
  // block would undo that.
  d.player_count = 2;
  d.opt_renderer = 0;
  d.opt_integer_scaling = 1;
  d.opt_hd_textures = 0;
  d.opt_vsync = 1;
  d.arcade_display = 1;

  // 5. The arcade menu.
  if (g_arcade_menu_mode) {
    d.arcade_hook = arcade_launcher_open_rom;
    d.rom_ready = g_arcade_rom_path[0] ? 1 : 0;
    d.live_frame_fn = arcade_preview_step;
    d.raw_event_fn = [](uint32_t, uint32_t, float) { arcade_preview_stop_reset(); };
    // The preview is stopped and its two flags cleared before the window opens, so nothing from an
    // earlier launcher run carries over into the first live frame.
    arcade_preview_stop();
    g_arcade_preview_audio_failed = 0;
    g_arcade_preview_tried = 0;
    d.window_slot = &g_arcade_window;
    d.net_service = nullptr;
    d.netplay_enabled = 0;
    d.host_saves_paths = 1;
  }

  // 6. Paths.
  d.config_path = g_cyc_config_path;
  rom_cfg_beside(g_cyc_config_path, arcade_launcher_rom_cfg_path, sizeof arcade_launcher_rom_cfg_path);
  d.path_file = arcade_launcher_rom_cfg_path;
  d.host_bindings = 1;
  d.logo_path = "assets/img/arcade_vorn_logo.png";

  // 7. Mods (this program's runtime passes no table): the launcher gets the
  // runtime's copy, whose toggle and commit are logged.
  d.mods_service = nullptr;
  if (mods_service) {
    // A copy by value: wrapping changes the function table the launcher sees, while the caller's
    // own table stays as it was.
    g_cyc_mods_service = *static_cast<const MxuModsService*>(mods_service);
    cyc_diag_log_enabled_mods(&g_cyc_mods_service);
    cyc_diag_wrap_mods(&g_cyc_mods_service);
    d.mods_service = &g_cyc_mods_service;
  }

  // 8. Defaults and shortcuts.
  d.default_settings = &g_arcade_launcher_defaults;
  d.shortcut_labels = k_shortcut_labels;
  d.shortcut_keys = s_shortcut_keys;
  d.shortcut_pad = s_shortcut_pads;
  d.shortcut_count = 2;

  // 9. A disk image.
  if (g_cyc_disk_program) {
    d.game_pattern_count = 2;
    d.game_patterns = k_game_patterns;
    d.console_name = "FAMICOM DISK SYSTEM";
    d.media_noun = "Disk";
    d.game_filter_text = "Famicom Disk System image (.fds, .qd)";
  }

  // 10. The FDS BIOS.
  if (bios) {
    s_bios = *bios;
    // Drops the saved path from the copy, so when the status callback resolves a command-line BIOS
    // it passes no configured path. In its other branch the callback uses the path the launcher
    // hands it.
    s_bios.config_path = nullptr;
    d.bios_name = "FDS BIOS";
    d.bios_patterns = k_bios_patterns;
    d.bios_pattern_count = 3;
    d.bios_filter_text = "Famicom Disk System BIOS";
    d.bios_status_fn = arcade_launcher_bios_status;
    d.bios_status_user = &s_bios;
    d.needs_bios = 1;
    d.host_saves_paths = 1;
  }

  // 11. The expected digest.
  if (arcade_launcher_parse_digest(g_arcade_rom_sha256, s_sha256[0])) {
    d.expected_sha256 = s_sha256;
    d.expected_sha256_count = 1;
  }

  // 12. Window title; a fresh platform and launch path.
  snprintf(s_window_title, sizeof s_window_title, "%s", s_game_name);
  g_mxu_platform_started_sdl = 0;
  // Emptied so that a path found here after the window closes can only come from this run.
  g_mxu_launch_path[0] = 0;
  cyc_diag_log("entering launcher");

  // 13. The launcher.
  g_mxu_settings_exchange = &g_arcade_launcher_settings;
  const int action = g_arcade_run_window(s_window_title, nullptr, &d, nullptr, rom);
  g_mxu_settings_exchange = nullptr;

  // 14, 15.
  if (d.live_frame_fn) arcade_preview_stop();
  cyc_diag_log("launcher returned action=%d", action);
  // Done before the action is examined, so changes are kept even when the player quits.
  arcade_launcher_settings_in(settings, &g_arcade_launcher_settings, k_shortcuts, 2);

  // 16. The result.
  if (g_arcade_menu_mode) {
    // The arcade menu knows fullscreen only as on or off here: mode 2 becomes 1, and linear
    // filtering is forced off whatever the launcher returned.
    if (settings->Fullscreen) settings->Fullscreen = 1;
    settings->LinearFilter = 0;
    if (action == 0) {
      // In menu mode the ROM comes from g_arcade_rom_path, not from the launch path. A start
      // without one fails and clears the caller's image, so an old path is not run by mistake.
      if (g_arcade_rom_path[0]) {
        if (image) *image = g_arcade_rom_path;
        return CYC_HANDOFF_START;
      }
      if (image) *image = nullptr;
      return CYC_HANDOFF_FAIL;
    }
    return action == 1 ? CYC_HANDOFF_QUIT : CYC_HANDOFF_FAIL;
  }
  if (action == 0) {
    // With no path chosen in the launcher, image keeps what the caller passed in and the start
    // still succeeds.
    if (g_mxu_launch_path[0] && image) *image = g_mxu_launch_path;
    return CYC_HANDOFF_START;
  }
  // Action 1 is a normal quit; every other non-zero action is reported as a failure.
  return action == 1 ? CYC_HANDOFF_QUIT : CYC_HANDOFF_FAIL;
}

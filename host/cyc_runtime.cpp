// Runtime main and start-up.
//
// Sections: globals; start failures; launcher hand-over; image set-up
// (cartridge, disk program); power-on and game start; the main sequence.
#include "host/cyc_runtime.h"

#include <SDL.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

#include "core/cart/cyc_barcode.h"
#include "core/cart/cyc_cart.h"
#include "core/cyc_apu.h"
#include "core/cyc_bus.h"
#include "core/cyc_cpu.h"
#include "core/cyc_event.h"
#include "core/cyc_image.h"
#include "core/cyc_machine.h"
#include "core/cyc_run.h"
#include "core/fds/cyc_disk_action_state.h"
#include "core/fds/cyc_fds.h"
#include "game/shared/arcade_shared.h"
#include "host/cyc_config.h"
#include "host/cyc_diag.h"
#include "host/cyc_game.h"
#include "host/cyc_headless.h"
#include "host/cyc_options.h"
#include "host/cyc_present.h"
#include "host/cyc_script.h"
#include "core/cyc_save.h"
#include "core/fds/cyc_disk_control.h"
#include "core/fds/cyc_fds_hle.h"
#include "core/fds/cyc_fds_save.h"
#include "host/cyc_state.h"
#include "host/cyc_window.h"
#include "platform/cyc_os.h"


// Compile-time values of the build: expected FNV-1a-32 of PRG ROM and the
// cartridge profile (none in this program).
static const u32 k_expected_prg_hash = 0;
static const u32 k_expected_profile = 0;

// Filled once by cyc_options_parse and read by the helpers below. The main loop writes the chosen
// image back into it, because the save path is built from s_opt.image.
static CycRunOptions s_opt;

// ---- start failures ----------------------------------------------------------

// A start failure that may show a message box; the first text is already on
// stderr. Returns the exit code 2.
static int start_failure(const char* title, const char* text) {
  // A headless run gets the exit code alone, with no box that would wait for a user.
  if (s_opt.headless) return 2;
  cyc_diag_log("error title=%s text=%s", title, text);
  cyc_runtime_error_box(title, text);
  return 2;
}

// FNV-1a: xor the byte in first, then multiply, with u32 arithmetic wrapping at 32 bits. Swapping
// the two steps would give a different hash.
static u32 fnv1a32(const u8* p, size_t n) {
  u32 h = 2166136261u;
  for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 16777619u;
  return h;
}

// A path that cannot be resolved counts as the same file, so the callers refuse it instead of
// risking a save over the image. Case is ignored, so two names differing only in case also count
// as one file.
bool cyc_runtime_same_file(const char* a, const char* b) {
  char fa[4096], fb[4096];
  if (!cyc_os_full_path(a, fa, sizeof fa) || !cyc_os_full_path(b, fb, sizeof fb)) return true;
  return strcasecmp(fa, fb) == 0;
}

// ---- launcher hand-over ------------------------------------------------------

// Folder part of `path` + "/" + name into out; just name without a separator.
static void beside(const char* path, const char* name, char* out, size_t size) {
  // Takes whichever separator comes last, since a path may mix both kinds: "a/b\config.ini" is cut
  // after "a/b". A file directly under "/" has an empty folder part and still gives "/name".
  const char* cut = strrchr(path, '/');
  const char* back = strrchr(path, '\\');
  if (back && (!cut || back > cut)) cut = back;
  if (!cut) snprintf(out, size, "%s", name);
  else snprintf(out, size, "%.*s/%s", (int)(cut - path), path, name);
}

// Prepares the settings, runs the launcher when needed and hands back what the disk set-up needs.
// If the launcher returns nonzero, this leaves before hle_pair and bios_path are filled, so the
// caller has to test the result before using them.
int cyc_runtime_launcher_handoff(const char** image, const char* fds_bios, i8 hle_pair[2],
                                 const char** bios_path) {
  g_cyc_host_game_desc = g_cyc_game_desc;
  if (!g_cyc_config_path[0]) snprintf(g_cyc_config_path, sizeof g_cyc_config_path, "%s", cyc_config_path());
  // Defaults go in before the load, so the settings hold values even when no file can be read.
  cyc_config_defaults(&g_cyc_settings);
  bool read = cyc_config_load(&g_cyc_settings, g_cyc_config_path, stderr, &g_cyc_config_hooks);

  // keybinds.ini is a fallback for the two Zapper settings. Each is taken only if its bit shows
  // that the main settings file lacked it and keybinds.ini had it, so the main file wins.
  static CycSettings keybinds;
  char kb_path[1100];
  beside(cyc_config_path(), "keybinds.ini", kb_path, sizeof kb_path);
  cyc_config_defaults(&keybinds);
  if (cyc_config_load(&keybinds, kb_path, nullptr, nullptr)) {
    if (!(g_cyc_settings.zapper_keys_read & 1) && (keybinds.zapper_keys_read & 1))
      g_cyc_settings.ZapperMouse = keybinds.ZapperMouse;
    if (!(g_cyc_settings.zapper_keys_read & 2) && (keybinds.zapper_keys_read & 2))
      g_cyc_settings.ZapperCrosshair = keybinds.ZapperCrosshair;
  }
  // Without a readable settings file a new one is written. Failing to write it is reported but
  // does not stop the start.
  if (!read && g_cyc_config_path[0] && !cyc_config_save())
    fprintf(stderr, "cannot write the settings file %s\n", g_cyc_config_path);

  g_cyc_disk_program = *image && cyc_file_is_disk_image(*image);

  char mods[1100];
  beside(cyc_config_path(), "mods", mods, sizeof mods);
  fprintf(stderr, "[mods] this program is built without mod support; %s is not read\n", mods);

  // Whatever the file said is overwritten here, so the decision below rests on the environment and
  // the two flags.
  g_cyc_settings.SkipLauncher = 0;
  const char* env = getenv("VADOROVOV_NO_LAUNCHER");
  // The launcher is skipped only when the variable is non-empty and does not begin with '0', as
  // with "1". Menu mode or a return from a game shows it regardless.
  bool run = g_arcade_menu_mode || g_cyc_returning_from_game || !env || !env[0] || env[0] == '0';
  if (run) {
    g_cyc_returning_from_game = 0;
    CycBiosChoice choice = {};
    choice.cli_path = fds_bios;
    int r = arcade_run_launcher(&g_cyc_settings, image, &choice, nullptr);
    cyc_diag_log("launcher handoff result=%d", r);
    // Saved before the result is tested, so changes made in the launcher are kept even when the
    // user quits there.
    if (g_cyc_config_path[0] && !cyc_config_save())
      fprintf(stderr, "cannot write the settings file %s\n", g_cyc_config_path);
    if (r != 0) return r;
    // The launcher may have replaced *image, so the kind of image is worked out again.
    g_cyc_disk_program = *image && cyc_file_is_disk_image(*image);
  }
  if (g_cyc_diag_enabled) cyc_diag_start();
  cyc_diag_log("starting selected mod plugins");
  SDL_version v;
  SDL_GetVersion(&v);
  cyc_diag_log("settings scale=%d fullscreen=%d integer=%d linear=%d audio=%d volume=%d skip_launcher=%d view=%d "
               "SDL=%u.%u.%u platform=%s",
               g_cyc_settings.WindowScale, g_cyc_settings.Fullscreen, g_cyc_settings.IntegerScale,
               g_cyc_settings.LinearFilter, g_cyc_settings.AudioEnabled, g_cyc_settings.Volume,
               g_cyc_settings.SkipLauncher, g_cyc_settings.ViewMode, v.major, v.minor, v.patch, SDL_GetPlatform());
  const CycGameDesc* g = g_cyc_host_game_desc;
  if (g_cyc_settings.ViewMode != 0 && g && g->set_view_mode) g->set_view_mode(g->user_data, g_cyc_settings.ViewMode);
  hle_pair[0] = g_cyc_settings.AutoSwap;
  hle_pair[1] = g_cyc_settings.FastLoad;
  *bios_path = g_cyc_settings.Bios[0] ? g_cyc_settings.Bios : nullptr;
  return 0;
}

// ---- image set-up --------------------------------------------------------------

// Reads the whole image file. A path that is no readable regular file is
// named on stderr; a file longer than any loader can use is refused before
// it is read, since a huge one would take minutes and its size in memory.
// Both give no data, so the loader's refusal follows.
static u8* read_image(const char* path, size_t* size) {
  *size = 0;
  u64 n = 0;
  u8* data = cyc_image_read(path, &n);
  if (!data) {
    // EFBIG marks a file refused for its length, so it does not get the message for an unreadable
    // one.
    if (errno != EFBIG) fprintf(stderr, "cannot read %s\n", path);
    return nullptr;
  }
  // An empty file is turned into null, so later code needs to test only the pointer.
  if (n == 0) {
    free(data);
    return nullptr;
  }
  *size = (size_t)n;
  return data;
}

// Bytes of nonvolatile memory the board keeps (the default save exists when not 0).
static u64 nonvolatile_bytes() {
  const CycCartInfo& in = g_cyc_cart.info;
  u16 m = g_cyc_cart.mapper;
  // The Datach's battery save is the game's own EEPROM; the base unit's shared
  // one is the Datach save, which has no default path.
  if (m == 157) return g_cyc_cart.eeprom[1].size;
  if (m == 16 || m == 159) return g_cyc_cart.eeprom[0].size;
  u64 total = (u64)in.prg_nvram + in.chr_nvram;
  // These two boards can keep memory inside the mapper chip, which the header's sizes do not
  // count. Mapper 5 with a battery and 8192 bytes of PRG NVRAM gives 8192 + 1024 = 9216.
  if (m == 5 && (in.battery || in.prg_nvram)) total += 1024;
  if (m == 19 && (in.battery || in.submapper == 1)) total += 128;
  return total;
}

// Cartridge set-up; 0 or the exit code. Fills the save paths.
static int setup_cartridge(const u8* data, size_t size, const char** battery, const char** datach) {
  // Static because *battery may point here after the return, and the main loop still uses that
  // path to write the save when the window closes.
  static char default_save[1024];
  CycCartInfo info;
  // A null data pointer from read_image ends up here too, so unreadable, empty and malformed
  // images share one message.
  if (!data || !cyc_cart_parse_image(data, size, &info) || !cyc_machine_load_cart(data, size)) {
    fprintf(stderr, "cannot load selected ROM (invalid or unsupported cartridge)\n");
    return start_failure("Cannot start game",
                         "Cannot read the selected ROM, or its cartridge format is unsupported. Select the "
                         "original ROM again in the launcher.");
  }
  // Only a build that carries a program name is tied to one ROM; without a name, these checks are
  // skipped and other cartridges are accepted. The profile is compared first, then the hash of the
  // PRG ROM.
  if (g_cyc_build.program_name) {
    if (!cyc_cart_profile_matches(&g_cyc_cart.info, k_expected_profile, s_opt.pal)) {
      cyc_diag_print("Cartridge metadata differs from the compiled program; regenerate native code\n");
      return start_failure("Cannot start game",
                           "The ROM cartridge metadata differs from this build. Select the matching original ROM "
                           "in the launcher.");
    }
    u32 h = fnv1a32(g_cyc_cart.prg, g_cyc_cart.prg_rom_size);
    if (h != k_expected_prg_hash) {
      cyc_diag_print("PRG ROM does not match the ROM '%s' was morvexiled from (hash %08X, expected %08X)\n",
                     g_cyc_build.program_name, h, k_expected_prg_hash);
      return start_failure("Cannot start game",
                           "The selected ROM's program data differs from this build. Select the matching original "
                           "ROM in the launcher.");
    }
  }
  *battery = s_opt.save_file;
  *datach = s_opt.datach_save_file;
  // A default path is made only for a window run with saving enabled, no file named by the user
  // and memory worth keeping. A headless run therefore writes no battery file unless one was
  // named.
  if (!s_opt.headless && !s_opt.save_file && !s_opt.no_save && nonvolatile_bytes() > 0) {
    if (!cyc_save_path(s_opt.image ? s_opt.image : g_cyc_rom_path, "sav", default_save)) {
      fprintf(stderr, "cannot create cartridge save path\n");
      return 2;
    }
    *battery = default_save;
  }
  // Comes last so that no_save also overrides files named on the command line.
  if (s_opt.no_save) *battery = *datach = nullptr;
  return 0;
}

// Checks the save paths against the image and each other, then loads them.
static int load_saves(const char* image, const char* battery, const char* datach) {
  // Both saves are written back at the end of a window run, so one that named the ROM image would
  // overwrite it.
  if ((battery && cyc_runtime_same_file(battery, image)) || (datach && cyc_runtime_same_file(datach, image))) {
    fprintf(stderr, "save files must be different from the ROM image\n");
    return 2;
  }
  if (battery && datach && cyc_runtime_same_file(battery, datach)) {
    fprintf(stderr, "cartridge and Datach saves must use different files\n");
    return 2;
  }
  // Slot 0 is the cartridge save and slot 1 the Datach save. The writes after the window closes
  // use the same numbers, so the two places have to agree.
  if (!cyc_battery_load(battery, 0)) return 2;
  if (!cyc_battery_load(datach, 1)) return 2;
  // The frame and mapper are tested before encoding, so g_cyc_cart.barcode is handed to the
  // encoder only on mapper 157.
  if (s_opt.barcode && (s_opt.barcode_frame < 0 || g_cyc_cart.mapper != 157 ||
                        !cyc_barcode_encode(&g_cyc_cart.barcode, s_opt.barcode, s_opt.barcode_module_cycles,
                                            g_cyc_hw.cycles))) {
    fprintf(stderr,
            "barcode requires Datach, 8/12/13 digits with valid checksum, and a positive module duration\n");
    return 2;
  }
  return 0;
}

// Is the image a disk program? Not when it parses as a cartridge.
static bool classify_disk(const u8* data, size_t size, const char* path) {
  CycCartInfo info;
  CycFdsProbe probe;
  // The cartridge parser is asked first, so data that both parsers would accept is treated as a
  // cartridge. Null data also returns false, which sends a failed read to setup_cartridge for its
  // error message.
  if (!data || cyc_cart_parse_image(data, size, &info)) return false;
  return cyc_fds_image_probe(data, size, cyc_fds_path_is_qd(path) ? 3 : 0, &probe);
}

// The start-up failure of a missing, unreadable or wrong BIOS.
static int bios_failure(const char* image, const CycFdsBiosCheck& b) {
  // The advice follows the sources setup_disk really uses: the option if it was given, the option
  // or build setting when headless, otherwise the launcher or config.ini.
  const char* hint = s_opt.fds_bios ? "give --fds-bios the RAM Adapter BIOS"
                     : s_opt.headless
                         ? "give --fds-bios FILE, or build with game.toml [fds] bios (the window reads [FDS] Bios "
                           "in its config.ini; headless runs do not)"
                         : "choose it with Select BIOS... in the launcher, or set [FDS] Bios = <file> in config.ini "
                           "beside the program";
  char text[1601];
  // Status 2 is a file that was found but has the wrong size or CRC32, so both are printed next to
  // the expected values. Other failures are split by whether the user named the file.
  if (b.status == 2)
    snprintf(text, sizeof text,
             "%s (%s) is not the FDS BIOS: %zu bytes, CRC32 %08X; expected %u bytes, CRC32 %08X.\nTo use the "
             "right file, %s.",
             b.path, b.source ? b.source : "?", (size_t)b.size, b.crc, b.expected_size, b.expected_crc, hint);
  else if (s_opt.fds_bios)
    snprintf(text, sizeof text, "Cannot read the FDS BIOS %s (--fds-bios).", s_opt.fds_bios);
  else
    snprintf(text, sizeof text, "%s needs the Famicom Disk System BIOS, and none is selected.\nTo provide it, %s.",
             image, hint);
  fprintf(stderr, "%s\n", text);
  return start_failure("FDS BIOS required", text);
}

// Disk program set-up: BIOS, disk set, the adapter's cartridge record.
static int setup_disk(const u8* data, size_t size, const char* image, const char* bios_path, const i8 hle_pair[2]) {
  if (s_opt.acccoin || s_opt.spam_page >= 0) {
    fprintf(stderr, "--acccoin/--spam need a cartridge\n");
    return 2;
  }
  // The command-line BIOS is offered in both kinds of run. The configured path counts only with a
  // window and the build's path only when headless, so a headless run does not depend on the
  // user's settings.
  CycFdsBiosSources src = {s_opt.fds_bios, s_opt.headless ? nullptr : bios_path,
                           s_opt.headless ? g_cyc_build.fds_bios_path : nullptr, 0};
  static CycFdsBiosCheck bios;
  if (cyc_fds_bios_resolve(&src, true, &bios) != 0) return bios_failure(image, bios);
  CycFdsOptions opt = {};
  opt.profile = (u32)s_opt.fds_profile;
  opt.crc_mode = (u32)s_opt.fds_crc_mode;
  opt.write_at = (u32)s_opt.fds_write_at;
  opt.crc_check = s_opt.fds_crc_check;
  opt.write_protect = s_opt.fds_write_protect;
  opt.qd = cyc_fds_path_is_qd(image);
  opt.boot_side = s_opt.fds_boot_side;
  // The tests run left to right: the BIOS has to be present and exactly 8192 bytes before the disk
  // image is loaded, and the adapter's cartridge record comes last.
  const bool ok = bios.data && bios.size == 8192 && cyc_fds_load_image(data, size, &opt) &&
                  cyc_fds_cart_load(bios.data);
  // Released on success and failure alike. The pointer is cleared because the struct is static,
  // while its path and crc are still read further down.
  free(bios.data);
  bios.data = nullptr;
  if (!ok) {
    fprintf(stderr, "cannot load disk image %s\n", image);
    return 2;
  }

  // Disk save path; a headless run without --save-file keeps the changes in memory.
  static char default_save[1024];
  // no_save wins over a named file, and a named file wins over the default, which only a window
  // run gets.
  const char* save = s_opt.no_save ? nullptr : s_opt.save_file;
  if (!save && !s_opt.headless && !s_opt.no_save && cyc_save_path(image, "fdssave", default_save))
    save = default_save;
  // The import file is compared with the image as well, though it is a source of changes. Unset
  // entries are null and skipped.
  const char* named[3] = {save, s_opt.fds_export_ips, s_opt.fds_import_ips};
  for (const char* path : named)
    if (path && cyc_runtime_same_file(path, image)) {
      fprintf(stderr, "%s is the disk image; saves never write the image\n", path);
      return 2;
    }
  if (save && s_opt.fds_export_ips && cyc_runtime_same_file(save, s_opt.fds_export_ips)) {
    fprintf(stderr, "the disk save and --fds-export-ips must be different files\n");
    return 2;
  }
  if (!cyc_fds_disksave_load(save, s_opt.fds_import_ips, s_opt.fds_export_ips, data, size, &opt)) return 2;

  // Assistance: the build's words (none), the environment, --fds-hle, config.ini.
  CycFdsHleSources& hle = g_fds_hle_sources;
  // One scratch pair serves three parses, so each result has to be copied into hle before the next
  // call overwrites it. The sources are stored separately, and cyc_fds_hle_apply combines them at
  // the end. An unknown word in any of them stops the start with code 2.
  i8 pair[2];
  const char* bad = nullptr;
  const char* env = getenv("VADOROVOV_FDS_HLE");
  if (!cyc_fds_hle_parse_words(g_cyc_build.fds_hle_words, pair, &bad)) {
    fprintf(stderr, "game.toml [fds] hle: unknown word at '%s'\n", bad);
    return 2;
  }
  hle.game_auto = pair[0];
  hle.game_fast = pair[1];
  if (!cyc_fds_hle_parse_words(env, pair, &bad)) {
    fprintf(stderr, "VADOROVOV_FDS_HLE: unknown word at '%s' (auto-swap, fast-load, all, off)\n", bad);
    return 2;
  }
  hle.env_auto = pair[0];
  hle.env_fast = pair[1];
  if (!cyc_fds_hle_parse_words(s_opt.fds_hle, pair, &bad)) {
    fprintf(stderr, "--fds-hle: unknown word at '%s' (auto-swap, fast-load, all, off)\n", bad);
    return 2;
  }
  hle.cli_auto = pair[0];
  hle.cli_fast = pair[1];
  hle.settings_auto = hle_pair[0];
  hle.settings_fast = hle_pair[1];
  // Needs the CRC of the BIOS that was accepted. This and the fields below have to be set before
  // cyc_fds_hle_apply, which takes no arguments and is given its input through g_fds_hle_sources.
  g_fds_hle_anchor = cyc_fds_hle_toml_load(image, bios.crc);
  hle.disk_program = 1;
  hle.anchor_known = g_fds_hle_anchor != 0;
  hle.side_count = g_fds_side_count;
  hle.readable_sides = cyc_fds_hle_readable_sides();
  cyc_fds_hle_apply();

  printf("fds: %s, %u side%s, BIOS %s (CRC32 %08X), drive %s\n", image, g_fds_side_count,
         g_fds_side_count == 1 ? "" : "s", bios.path, bios.crc, g_fds_current_side >= 0 ? "loaded" : "empty");
  // stdout is buffered when piped, so without this the line could stay unseen until much later in
  // the run.
  fflush(stdout);
  return 0;
}

// ---- power-on and game start ------------------------------------------------

static int power_on_and_start() {
  // A window run has already started the log in the launcher hand-over, which headless runs do not
  // go through.
  if (s_opt.headless) {
    if (g_cyc_diag_enabled) cyc_diag_start();
    cyc_diag_log("starting selected mod plugins");
  }
  // 0 stands for no explicit choice, and the filter is then picked by board. The listed mappers
  // are boards with extra sound hardware and get mode 2; others get mode 1.
  g_cyc_audio_filter_setting = s_opt.console_given ? s_opt.console : 0;
  if (g_cyc_audio_out.enabled) {
    u16 m = g_cyc_cart.mapper;
    u32 by_board = (m == 19 || m == 20 || m == 24 || m == 26 || m == 85) ? 2 : 1;
    g_cyc_audio_out.filter_mode = g_cyc_audio_filter_setting ? (u32)g_cyc_audio_filter_setting : by_board;
  }
  // The mapper is known only after set-up, so this cannot be checked while parsing the options.
  // Mapper 20 is the disk adapter's record.
  if (s_opt.pal && g_cyc_cart.mapper == 20) {
    fprintf(stderr, "PAL timing is not supported for FDS\n");
    return 2;
  }
  g_cyc_region_setting = s_opt.pal ? 1 : 0;
  int max_align = s_opt.pal ? 4 : 3;
  // Checked before the cast to u32 below, where a negative value would become a huge one. The
  // upper limit is 4 for PAL and 3 otherwise.
  if (s_opt.align < 0 || s_opt.align > max_align) {
    fprintf(stderr, "--align: 0..%d for this region\n", max_align);
    return 2;
  }
  printf("ppu: implementation=%s (build-fixed)\n", "LLE");
  cyc_machine_power_on((u32)s_opt.align);
  // A negative port means no Zapper was asked for. The -1 coordinates are the value the window
  // mapping gives for a point outside the console picture.
  if (s_opt.zapper_port >= 0) {
    memset(&g_cyc_zapper, 0, sizeof g_cyc_zapper);
    g_cyc_zapper.x = -1;
    g_cyc_zapper.y = -1;
    g_cyc_zapper.attached = (u8)s_opt.zapper_port;
  }
  cyc_diag_log("machine powered on mapper=%u native_prg_hash=%08X actual_prg_hash=%08X", g_cyc_cart.mapper,
               k_expected_prg_hash, fnv1a32(g_cyc_cart.prg, g_cyc_cart.prg_rom_size));
  // The clear has to come before the two reset flags, or it would wipe them and the CPU would not
  // begin with a reset.
  memset(&g_cyc_cpu, 0, sizeof g_cyc_cpu);
  g_cyc_cpu.reset_active = 1;
  g_cyc_cpu.reset_request = 1;
  cyc_view_init();
  if (g_cyc_cart.mapper == 20) cyc_fds_disksave_note_load();
  g_cyc_state_host_hook = {cyc_disk_action_state_save, cyc_disk_action_state_load};
  if (s_opt.present_w > 0 && s_opt.present_h > 0) {
    g_cyc_drawable_size[0] = s_opt.present_w;
    g_cyc_drawable_size[1] = s_opt.present_h;
    // Only mode 4 takes its width from the drawable, so the other modes keep theirs when the size
    // is given by option.
    if (g_cyc_video_mode == 4) {
      int w = cyc_present_width_for_mode(4, s_opt.present_w, s_opt.present_h);
      w = w < 256 ? 256 : w > 864 ? 864 : w;
      // Clears the lowest bit to make the width even: 427 becomes 426. Both clamp limits are even,
      // so the result stays within 256..864.
      w &= ~1;
      // While the window loop runs, the width is only noted and takes effect at the next present,
      // so it does not change in the middle of a frame.
      if (g_cyc_present_running) g_cyc_present_pending_width = w;
      else cyc_present_set_width(w);
    }
  }
  cyc_diag_log("initializing game presentation");
  if (!cyc_game_start()) return 2;
  cyc_diag_log("game presentation ready");
  return 0;
}

// ---- the main sequence ------------------------------------------------------

int cyc_runtime_main(int argc, char** argv) {
  int rc = cyc_options_parse(argc, argv, &s_opt, stderr);
  if (rc) return rc;
  // An image on the command line goes before the build's default. Either may be null here, as the
  // launcher can still supply one.
  const char* image = s_opt.image ? s_opt.image : g_cyc_build.default_image;
  if (s_opt.headless && s_opt.mods_root)
    fprintf(stderr, "[mods] this program is built without mod support; %s is not read\n", s_opt.mods_root);
  if (s_opt.headless) g_cyc_host_game_desc = g_cyc_game_desc;
  // One pass is one game session: choose, read, set up, run, save. Only a window closed with
  // CYC_WINDOW_LAUNCHER starts another pass; the other outcomes return from inside the loop.
  for (;;) {
    i8 hle_pair[2] = {-1, -1};
    const char* bios_path = nullptr;
    // From here on SDL turns SIGTERM and SIGINT into a quit request, which
    // the launcher, the error boxes and the window all take as "close".
    if (!s_opt.headless) SDL_InitSubSystem(SDL_INIT_EVENTS);
    if (!s_opt.headless) {
      int r = cyc_runtime_launcher_handoff(&image, s_opt.fds_bios, hle_pair, &bios_path);
      if (r == CYC_HANDOFF_QUIT) return 0;
      if (r != CYC_HANDOFF_START) return 2;
    }
    if (!image) {
      cyc_options_print_usage(stderr, argv[0]);
      return 2;
    }
    s_opt.image = image;
    cyc_diag_log("reading selected ROM");
    size_t size = 0;
    // This function owns the buffer. From here on, each return and the next pass have to free it
    // first.
    u8* data = read_image(image, &size);
    const char* battery = nullptr;
    const char* datach = nullptr;
    const bool disk = classify_disk(data, size, image);
    // Replaces the hand-over's answer, which came from the path, with one based on the data
    // actually read.
    g_cyc_disk_program = disk;
    if (disk) {
      // A disk program has no battery save; a Datach save is still honoured.
      rc = setup_disk(data, size, image, bios_path, hle_pair);
      datach = s_opt.no_save ? nullptr : s_opt.datach_save_file;
    } else {
      rc = setup_cartridge(data, size, &battery, &datach);
    }
    // Each step runs only while rc is 0, so the first failure decides the exit code. Saves come
    // after set-up because load_saves looks at the cartridge's mapper, and before power-on so the
    // machine starts with them loaded.
    if (!rc) rc = load_saves(image, battery, datach);
    if (!rc) rc = power_on_and_start();
    if (rc) {
      free(data);
      return rc;
    }
    if (s_opt.headless) {
      // Holds pointers to the image and the save paths, so data is freed only after the run.
      CycStartInfo start = {data, size, battery, datach};
      rc = cyc_headless_run(&s_opt, &start);
      free(data);
      return rc;
    }

    // Window run.
    if (s_opt.extra_scanlines >= 0) {
      // A negative value means the option was not given. 0 is accepted on any board, while 1 to
      // 262 needs mapper 1 or 4. The range check also keeps the u16 cast below from cutting the
      // value.
      if (s_opt.extra_scanlines > 262 ||
          (s_opt.extra_scanlines != 0 && g_cyc_cart.mapper != 1 && g_cyc_cart.mapper != 4)) {
        fprintf(stderr, "--extra-scanlines requires an MMC1 or MMC3 cartridge\n");
        free(data);
        return 2;
      }
      g_cyc_extra.scanlines = (u16)s_opt.extra_scanlines;
    }
    if (s_opt.window_input) {
      if (!cyc_script_load_input(s_opt.window_input)) {
        free(data);
        return 2;
      }
      g_cyc_window_script = 1;
    }
    g_cyc_present_out_path = s_opt.present_out;
    g_cyc_present_every = s_opt.present_every;
    snprintf(g_cyc_rom_path, sizeof g_cyc_rom_path, "%s", image ? image : "");
    const char* title = g_cyc_build.title ? g_cyc_build.title
                        : g_cyc_build.program_name ? g_cyc_build.program_name
                                                   : image;
    int result = cyc_window_run(title, s_opt.scale);
    // The result is kept until the battery saves have been tried, so a failed disk save does not
    // lose them. A failed write ends the program with 2 whatever the window returned.
    bool disk_ok = cyc_fds_disksave_write(3);
    if (!cyc_battery_write(battery, 0) ||
        !cyc_battery_write(datach, 1)) {
      free(data);
      return 2;
    }
    if (!disk_ok) {
      free(data);
      return 2;
    }
    if (result != CYC_WINDOW_LAUNCHER) {
      free(data);
      return result;
    }
    // Makes the next hand-over show the launcher even if the environment says to skip it;
    // otherwise the same game would start again at once.
    g_cyc_returning_from_game = 1;
    free(data);
    // Menu mode forgets the image, so the next one has to come from the launcher. Otherwise the
    // pointer is kept and passed to the launcher again.
    if (g_arcade_menu_mode) {
      image = nullptr;
      g_arcade_start_mode = -1;
    }
  }
}

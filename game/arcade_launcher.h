// The game's side of the launcher: the hand-over that describes this game
// to the launcher and copies the settings both ways, the console profile and
// tag tests, the BIOS status and language callbacks, and the arcade menu's
// open-ROM and start-mode hook.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/mxu_desc.h"
#include "launcher/mxu_settings.h"

struct CycSettings;
struct CycBiosChoice;

extern MxuLauncherDesc g_arcade_launcher_desc;
extern MxuLauncherSettings g_arcade_launcher_settings;
extern MxuLauncherSettings g_arcade_launcher_defaults;
// The build's console tag ("nes"); tests may point it elsewhere.
extern const char* g_arcade_console_tag;
// The settings path with its file name replaced by "rom.cfg".
extern char arcade_launcher_rom_cfg_path[1100];
// The author credit after " por " in the launcher's title.
extern const char* const k_arcade_author_credit;

// The launcher's window, replaceable by tests (mxu_run_window by default).
using ArcadeRunWindowFn = int (*)(const char* title, void* unused_a, const MxuLauncherDesc* desc, void* unused_b,
                                  const char* rom_path);
extern ArcadeRunWindowFn g_arcade_run_window;

// The console tests: the build's tag equals one of the console's names,
// ignoring ASCII case.
int arcade_console_is_snes();
int arcade_console_is_psx();
int arcade_console_is_nes();
int arcade_console_is_genesis();
int arcade_console_is_gb();
int arcade_console_is_gbc();
int arcade_console_is_nds();

// Fills the console part of the descriptor for the build's tag; 1 when the
// tag names a known console, 0 otherwise (console id null, media "ROM").
int arcade_launcher_console_profile(MxuLauncherDesc* desc);

// The settings copies: runtime settings into a cleared launcher block, and
// back with range checks. `shortcuts` lists the runtime shortcut indexes
// that fill the launcher's shortcut entries 0, 1, ...
void arcade_launcher_settings_out(const CycSettings* in, MxuLauncherSettings* out, const int* shortcuts, int count);
void arcade_launcher_settings_in(CycSettings* out, const MxuLauncherSettings* in, const int* shortcuts, int count);

// The FDS BIOS status of the launcher (user: a CycBiosChoice). Returns 1
// with the record filled; 0 without a choice.
int32_t arcade_launcher_bios_status(void* choice, const char* bios, const char* game, MxuBiosInfo* info);
// The launcher's language change (user: the CycSettings): sets Language and
// saves the settings file, naming it on stderr when that fails.
void arcade_launcher_set_language(void* settings, int32_t language);

// The supported dump's digest from its 64 hexadecimal characters (either
// case); false at the first character that is not hexadecimal.
bool arcade_launcher_parse_digest(const char* hex, uint8_t out[32]);

// The launcher hand-over: 0 start *image, 1 quit, 2 failure, no ROM or
// relaunch. The mods table is unused by this program.
int arcade_run_launcher(CycSettings* settings, const char** image, const CycBiosChoice* bios, void* mods_service);

// ---- the open-ROM and start-mode hook ----

// The arcade menu's hook. mode < 0: the open-file dialog; 1 a supported ROM
// was chosen (remembered in rom.cfg when that can be written), -1 no dialog
// could run, -2 not the supported ROM (or a name that is no strict UTF-8 or
// too long), -3 cancelled. mode 0..3: 1 the mode is set, 0 no ROM yet, -2
// the stored ROM stopped passing the check (path cleared). mode > 3: -1.
int32_t arcade_launcher_open_rom(int32_t mode);

// What the hook does with a chosen file: -2 unless it is strict UTF-8,
// under 1,024 bytes and the supported ROM; else 1, the ROM chosen,
// remembered in rom.cfg (unless the name holds a line break, which rom.cfg's
// one line cannot keep) and the preview restarted.
int32_t arcade_launcher_take_rom(const char* path);

// Strict UTF-8 (no overlongs, surrogates or code points past U+10FFFF).
bool arcade_utf8_valid(const char* text, size_t length);

// Settings record and config.ini: defaults, the file's path, reading it
// (unknown [Game] keys go to the game layer) and writing it atomically.
#pragma once

#include <cstdio>

#include "core/cyc_types.h"
#include "host/cyc_input.h"

struct CycSettings {
  i32 WindowScale;
  i32 Fullscreen;
  i32 IntegerScale;
  i32 LinearFilter;
  i32 ShowFPS;
  i32 Language;          // 0 Spanish, 1 English
  i32 FrameMode;
  u32 FrameColor;        // 0xRRGGBB
  i32 VisualFilter;
  i32 DisplayAspect;
  i32 GridIntensity;
  i32 ScanlineIntensity;
  i32 CrtIntensity;
  i32 GameOutlines;
  i32 GameShadows;
  i32 ShadowIntensity;
  u32 GameBackgroundColor;
  i32 TargetFPS;
  i32 VSync;
  i32 AudioEnabled;      // [Audio] Enabled
  i32 Volume;
  i32 MusicEnabled;
  i32 MusicVolume;
  i32 SkipLauncher;
  char PlayerName[64];
  i32 ViewMode;
  i32 ZapperMouse;       // [Zapper] Mouse
  i32 ZapperCrosshair;   // [Zapper] Crosshair
  u32 zapper_keys_read;  // bit 0 a Mouse line was read, bit 1 a Crosshair line
  i32 HdPackEnabled;
  char HdPackDir[512];
  i8 AutoSwap;           // [FDS]: 1 on, 0 off, -1 the game's default
  i8 FastLoad;
  char Bios[514];
  CycInputSettings input;
};

// Where config.ini's unknown [Game] keys go, and who appends the game's lines.
struct CycConfigHooks {
  void* user_data;
  void (*extra_key)(void* user, const char* key, const char* value);
  void (*write_extra)(void* user, FILE* f);
};

extern CycSettings g_cyc_settings;
// The settings file of this process; empty means settings are never written.
extern char g_cyc_config_path[1024];
// {null, cyc_config_game_key, cyc_config_game_write}.
extern const CycConfigHooks g_cyc_config_hooks;

// Fills the defaults; every other byte is zero.
void cyc_config_defaults(CycSettings* s);

// Default path of config.ini: "config.ini" in the current folder when the
// data folder is active, else beside the executable.
const char* cyc_config_path();

// Reads the file into `out`. False when it cannot be opened (out untouched).
// Bad values are reported on `errors` (when not null) and keep the field.
bool cyc_config_load(CycSettings* out, const char* path, FILE* errors, const CycConfigHooks* hooks);

// Writes `s` to `path` through "%s.tmp" and an atomic replace. False on
// failure (no temporary file stays).
bool cyc_config_save_to(const CycSettings* s, const char* path, const CycConfigHooks* hooks);

// Writes g_cyc_settings to g_cyc_config_path (with the file's own
// WindowScale while a run's scale is in force).
bool cyc_config_save();

// Makes `scale` the WindowScale of this run without writing it to the file;
// 0 ends the override.
void cyc_config_set_run_scale(i32 scale);

// Saves when a path is set; prints "cannot write the settings file %s" on failure.
void cyc_config_persist();

// The game descriptor's config_read / config_write slots.
void cyc_config_game_key(void* user, const char* key, const char* value);
void cyc_config_game_write(void* user, FILE* f);

// Skips leading and cuts trailing white space in place.
char* cyc_config_trim(char* s);

// Decimal 0..max with nothing but white space after it; writes *out only on success.
bool cyc_config_parse_uint(const char* text, i32 max, i32* out);

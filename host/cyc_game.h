// Game interface, host side: the one record through which the runtime host
// calls the game layer, and the two host operations around its hooks.
#pragma once

#include <cstdio>

#include "core/cyc_types.h"

struct CycMenuSetting;  // one in-game menu row
union SDL_Event;

// One extra command-line option of the game.
struct CycGameOption {
  const char* name;   // the whole word as typed
  bool takes_value;
  const char* help;   // may be null
};

// The game's callbacks for its own menu rows. Each returns non-zero when it
// recognised the row and handled it.
struct CycGameOptionOps {
  void* user_data;
  int (*get_int)(void* user, const CycMenuSetting* row, int* out);
  int (*set_int)(void* user, const CycMenuSetting* row, int value);
  int (*run_action)(void* user, const CycMenuSetting* row);
  int (*is_available)(void* user, const CycMenuSetting* row);  // null: available
  int (*on_saved)(void* user, int ticks);                       // never called by the host
  int (*on_open_close)(void* user, int open);                   // never called by the host
  int (*get_text)(void* user, const CycMenuSetting* row, char* buf, size_t size);
  int (*set_text)(void* user, const CycMenuSetting* row, const char* text);
  // The sprite preview record is the menu's (zeroed by the caller).
  int (*get_preview)(void* user, const CycMenuSetting* row, void* preview);
  int (*get_colors)(void* user, const CycMenuSetting* row, u32 out[3]);
  int (*set_colors)(void* user, const CycMenuSetting* row, const u32 in[3]);
};

// The game descriptor. Every slot may be null; the host then skips it.
struct CycGameDesc {
  void* user_data;
  // Output picture (0xAARRGGBB); used when non-null and both sides are 1..8192.
  const u32* (*picture)(void* user, i32* width, i32* height);
  u32 view_modes;
  int (*get_view_mode)(void* user);
  void (*set_view_mode)(void* user, int mode);
  const CycMenuSetting* menu_rows;
  u64 menu_row_count;
  const CycGameOptionOps* menu_ops;
  int (*config_read)(void* user, const char* key, const char* value);
  void (*config_write)(void* user, FILE* f);
  void (*start)(void* user);
  void (*before_frame)(void* user);
  void (*after_frame)(void* user);
  const CycGameOption* options;
  u64 option_count;
  bool (*set_option)(void* user, const char* name, const char* value);
  void (*add_tcp_commands)(void* user);
  void (*on_pads)(void* user, u8 pads[2]);
  void (*on_event)(void* user, const SDL_Event* event, int player);
  u32 audio_rate;  // 0 means 48,000
  void (*mix_audio)(void* user, i16* samples, u32 count);
  void (*after_state_load)(void* user);
  void (*music_settings)(void* user, int enabled, int volume);
  void (*set_subframe)(void* user, int k, int n);
  int (*picture_scale)(void* user);
};

// The build's descriptor, set by the game layer before `cyc_runtime_main`
// (null: a build without a game layer; every slot counts as empty).
extern const CycGameDesc* g_cyc_game_desc;
// The copy the window, the menu, config.ini and the control server use; set
// by the launcher hand-over.
extern const CycGameDesc* g_cyc_host_game_desc;
// Advances at every game start, every end of frame and every state load.
extern u64 g_cyc_frame_serial;
// Frame number, cycle count and program counter at the last end of frame
// (the heartbeat and the program's exit line show them).
extern u64 g_cyc_end_frame_number;
extern u64 g_cyc_end_frame_cycles;
extern u32 g_cyc_end_frame_pc;
// Hook sites are on (never in this program).
extern u8 g_cyc_mod_hooks_on;

// The game descriptor in use: the host copy when set, else the build's.
const CycGameDesc* cyc_game_desc();

// Checks hook registrations, passes the command line's game options to the
// game, then calls its start slot. False (after a line on stderr) when a game
// option was refused or a hook registration has no site.
bool cyc_game_start();

// After every emulated frame: heartbeat while a session log is open, frame
// serial, the game's after_frame slot.
void cyc_game_end_frame();

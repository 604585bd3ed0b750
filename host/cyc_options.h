// Runtime command line: the option record, the process-wide switches it
// sets, and the usage text.
#pragma once

#include <cstdio>

#include "core/cyc_types.h"

// Room for the numbered name of a capture ("--screenshot", "--present-out"):
// the command line refuses a path longer than CYC_CAPTURE_PATH_MAX, so the
// name of any frame ("_" and up to ten digits, ".png") fits.
constexpr size_t CYC_CAPTURE_NAME_SIZE = 4096;
constexpr size_t CYC_CAPTURE_PATH_MAX = CYC_CAPTURE_NAME_SIZE - 16;

// The largest presented area "--present-size" takes, either side.
constexpr i32 CYC_PRESENT_SIZE_MAX = 16384;

// One option of the command line per member; paths point into argv.
struct CycRunOptions {
  const char* image;     // first word not beginning with '-', null when none
  u8 headless;           // any "H" option was given

  // Image and machine.
  u8 interp_only;
  i32 align;
  u8 region_given;
  u8 pal;
  i32 extra_scanlines;   // -1 not set
  u8 console_given;
  i32 console;           // audio filter mode: 0 by board, 1 nes, 2 famicom
  i32 zapper_port;       // -1 not set

  // Saves and cartridge peripherals.
  const char* save_file;
  const char* datach_save_file;
  u8 no_save;
  const char* barcode;
  i32 barcode_frame;
  u32 barcode_module_cycles;

  // Disk system.
  const char* fds_bios;
  i32 fds_boot_side;     // -1 none
  i32 fds_profile;       // 0 mesen, 1 mesen2, 2 hardware
  i32 fds_crc_mode;      // 0 computed, 1 mesen
  u8 fds_crc_check;
  u8 fds_write_protect;
  i32 fds_write_at;      // 0 head, 1 mesen
  const char* fds_import_ips;
  const char* fds_export_ips;
  const char* fds_hle;

  // Headless run and its outputs.
  i32 frames;
  u8 frames_given;
  u8 realtime;
  const char* input;
  const char* zapper_input;
  const char* hash_out;
  i32 trace_frame;
  const char* trace_out;
  const char* screenshot;
  i32 shot_every;
  i32 state_frame;
  const char* state_out;
  i32 mem_frame;
  const char* mem_out;
  const char* wav_out;
  const char* ring_out;
  i32 ring_first;
  i32 ring_last;         // -1 to the end
  const char* frame_log;
  u8 frame_log_mesen;    // "--frame-log-at mesen"
  i32 frame_log_first;
  i32 frame_log_last;    // -1 to the end
  const char* load_state;
  const char* miss_log;
  const char* capture_log;
  const char* ram_view_list;
  const char* mods_root;

  // Test-ROM harnesses.
  i32 spam_page;         // -1 off
  i32 spam_row;
  u32 spam_seed;
  u8 spam_no_dpad;
  u8 acccoin;

  // Presented-picture capture.
  const char* present_out;
  i32 present_every;
  i32 present_w;         // 0 not given
  i32 present_h;

  // Window.
  i32 scale;
  const char* window_input;
};

struct CycGameOptionArg {
  const char* name;
  const char* value;     // null for options without a value
};

struct CycSaveStatePlan {
  i32 frame;
  const char* path;
};

extern CycGameOptionArg* g_cyc_game_option_args;
extern u32 g_cyc_game_option_arg_count;
extern CycSaveStatePlan* g_cyc_save_state_plan;
extern u32 g_cyc_save_state_plan_count;

// Window switches.
extern const char* g_cyc_virtual_pad_path;
extern i32 g_cyc_exit_after;   // -1 not given
extern i32 g_cyc_tcp_port;     // 0 not given
extern u8 g_cyc_hidden;
extern u8 g_cyc_uncapped;
extern u8 g_cyc_pause_unfocused;

// Fills the defaults of every option.
void cyc_options_defaults(CycRunOptions* o);

// Parses argv into `o` and the switches. Returns 0, or 2 after one line on
// `err` (the caller ends the process with it).
int cyc_options_parse(int argc, char** argv, CycRunOptions* o, FILE* err);

// Stores one window option ("--virtual-pad", "--exit-after", "--config",
// "--tcp", "--hidden", "--uncapped", "--pause-unfocused"); others are ignored.
void cyc_runtime_window_options(const char* name, const char* value);

// The usage text with argv[0], plus the game's option rows.
void cyc_options_print_usage(FILE* f, const char* argv0);

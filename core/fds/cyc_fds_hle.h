// Disk assistance ("HLE"): auto-swap puts in the side a program's disk-ID
// check asks for (or bumps a side when a program polls the drive without
// end); fast-load lets the window run disk loads unpaced. The record
// CycFdsHle (g_fds_hle, cyc_fds.h) carries the per-frame machine.
#pragma once

#include "core/fds/cyc_fds.h"

// The two settings, in this order: 0 auto-swap, 1 fast-load.
struct CycFdsHleSwitch {
  const char* word;
  const char* config_key;
  const char* label;
  const char* help;
};
extern const CycFdsHleSwitch g_fds_hle_switches[2];

// The settings as each source gives them (1 on, 0 off, -1 not given).
struct CycFdsHleSources {
  i8 game_auto, game_fast;          // the build's words ("game.toml")
  i8 settings_auto, settings_fast;  // config.ini, the menu, the control server
  i8 env_auto, env_fast;            // VADOROVOV_FDS_HLE
  i8 cli_auto, cli_fast;            // --fds-hle
  u8 disk_program;
  u8 anchor_known;
  u32 side_count;
  u32 readable_sides;
};
static_assert(offsetof(CycFdsHleSources, disk_program) == 8);
static_assert(offsetof(CycFdsHleSources, side_count) == 12);
static_assert(sizeof(CycFdsHleSources) == 20);
extern CycFdsHleSources g_fds_hle_sources;
// The anchor the side file or the built-in table gave (cyc_fds_hle_toml_load).
extern u64 g_fds_hle_anchor;

// How the settings were decided.
struct CycFdsHleResolved {
  u8 auto_on, fast_on;
  u8 auto_refused, fast_refused;
  const char* auto_reason;
  const char* fast_reason;
  const char* auto_source;  // "default", "game.toml", "settings", "env" or "cli"
  const char* fast_source;
  u8 assist_possible;
};
extern CycFdsHleResolved g_fds_hle_resolved;
// "HLE" + " SWAP" / " FAST" / " OFF" + " (NO SWAP)".
extern char g_fds_hle_status[48];

// Parses option words into pair (both -1 first). False at the first
// unknown word, handed back through end (which may be null).
bool cyc_fds_hle_parse_words(const char* text, i8 pair[2], const char** end);
// The disk-ID check anchor for this BIOS and image: bits 0-15 the routine,
// 16-23 the zero-page pointer, 24-31 the signature length, 32-55 the
// signature; 0 when none. Reads the BIOS through cyc_bus_peek, so the
// adapter must be mapped.
u64 cyc_fds_hle_toml_load(const char* image_path, u32 bios_crc);
// Sides of the disk set whose live track starts with a readable disk header.
u32 cyc_fds_hle_readable_sides();
void cyc_fds_hle_resolve(const CycFdsHleSources* sources, CycFdsHleResolved* out);
// Resolves g_fds_hle_sources, installs the result in g_fds_hle, records a
// change, builds the status text and prints the "fds hle:" line.
void cyc_fds_hle_apply();
// Setting index (0 auto-swap, 1 fast-load) from the settings source: not
// given when bit 7 of value is set, else on when value is not 0; applies.
void cyc_fds_hle_toggle(u32 index, i32 value);
// The CPU ran the disk-ID check routine.
void cyc_fds_hle_id_matches();
// Mapper 20's read observer: spots the check routine being executed.
void cyc_fds_hle_read_snoop(u16 address);
// The user or a script moves the disk: drops a pending swap.
void cyc_fds_hle_cancel();
// The per-frame step while auto-swap is on, with this frame's activity.
void cyc_fds_hle_frame(u8 activity, u32 status_reads);
// A disk load is in progress: the disk program's drive was busy this frame.
bool cyc_fds_disk_busy();

// The Famicom Disk System: disk images and the disk set, the RAM adapter's
// drive and registers, its sound channel, the BIOS check.
//
// Sections:
//   1. Records (options, profiles, probe, sides, assistance record)
//   2. Disk set (cyc_fds_disk.cpp)
//   3. Drive and adapter registers (cyc_fds_drive.cpp)
//   4. Sound (cyc_fds_audio.cpp)
//   5. BIOS and image checks (cyc_fds_bios.cpp)
#pragma once

#include <cstddef>

#include "core/cart/cyc_cart.h"
#include "core/cyc_types.h"

// ---- 1. Records -------------------------------------------------------------

// Load options; stored raw in the "FDSM" header.
struct CycFdsOptions {
  u32 profile;       // 0 "mesen", 1 "mesen2", 2 "hardware"; 3+ reads as 0
  u32 crc_mode;      // 0 computed CRC bytes, 1 "M" "b" after each block
  u32 write_at;      // 0 at the head, 1 two bytes behind it
  u8 crc_check;      // report CRC errors whatever the profile
  u8 write_protect;
  u8 qd;             // read the image as QD sides
  u8 spare;
  i32 boot_side;     // side inserted by the load, -1 none
};
static_assert(offsetof(CycFdsOptions, crc_check) == 12);
static_assert(offsetof(CycFdsOptions, boot_side) == 16);
static_assert(sizeof(CycFdsOptions) == 20);

// One timing profile.
struct CycFdsProfile {
  u32 byte_period;
  u32 rewind_delay;
  u8 end_irq;
  u8 status_mask;
  u8 report_mirroring;
  u8 report_end;
  u8 bytewise_crc;
  u8 battery_bit;
  u8 spare[2];
};
static_assert(sizeof(CycFdsProfile) == 16);
extern const CycFdsProfile g_fds_profiles[3];

// Result of probing an image file.
struct CycFdsProbe {
  const u8* data;
  u64 size;
  u64 header_size;   // 16 headered, else 0
  u32 side_size;     // 65,500, or 65,536 for QD
  u32 side_count;
  u32 size_flags;    // bit 0 short, bit 1 long
  u32 kind;          // 1 headered, 2 headerless, 3 QD
  u32 status;        // 0 accepted, 1 not a disk image, 2 no whole side
};

// One disk side: the live raw track and the one expanded at load.
struct CycFdsSide {
  u8* live;
  u32 live_length;
  u8* pristine;
  u32 pristine_length;
};
static_assert(sizeof(CycFdsSide) == 32);

// Disk assistance and disk activity ("FDSH", 80 bytes raw).
struct CycFdsHle {
  u8 auto_swap;
  u8 fast_load;
  u16 id_check;
  u8 id_pointer;
  u8 spare0[3];
  u64 anchor_cycle;
  u8 anchor_armed;
  u8 activity;       // bit 0 disk-ID check, bit 1 data moved, bit 2 rewind
  u8 spare1[2];
  u32 status_reads;
  u8 seeking;
  u8 spare2[3];
  i32 hold_frames;
  u8 busy;
  u8 span_open;
  u8 spare3[2];
  u32 span_first;
  u32 span_last;
  u32 span_busy;
  u32 span_quiet;
  u32 spans;
  u32 id_checks;
  u8 swap_state;
  u8 swap_countdown;
  u8 swap_target;
  u8 stall_armed;
  u8 stall_retries;
  u8 user_moved;
  u8 swap_from;
  u8 spare4;
  u16 poll_frames;
  u16 no_poll_frames;
  u32 swaps_other;
  u32 swaps_same;
};
static_assert(offsetof(CycFdsHle, anchor_cycle) == 8);
static_assert(offsetof(CycFdsHle, anchor_armed) == 16);
static_assert(offsetof(CycFdsHle, activity) == 17);
static_assert(offsetof(CycFdsHle, status_reads) == 20);
static_assert(offsetof(CycFdsHle, seeking) == 24);
static_assert(offsetof(CycFdsHle, hold_frames) == 28);
static_assert(offsetof(CycFdsHle, busy) == 32);
static_assert(offsetof(CycFdsHle, span_first) == 36);
static_assert(offsetof(CycFdsHle, span_quiet) == 48);
static_assert(offsetof(CycFdsHle, spans) == 52);
static_assert(offsetof(CycFdsHle, id_checks) == 56);
static_assert(offsetof(CycFdsHle, swap_state) == 60);
static_assert(offsetof(CycFdsHle, swap_from) == 66);
static_assert(offsetof(CycFdsHle, poll_frames) == 68);
static_assert(offsetof(CycFdsHle, swaps_other) == 72);
static_assert(offsetof(CycFdsHle, swaps_same) == 76);
static_assert(sizeof(CycFdsHle) == 80);
extern CycFdsHle g_fds_hle;

// ---- 2. Disk set --------------------------------------------------------------

extern CycFdsOptions g_fds_options;
extern CycFdsSide* g_fds_sides;
extern u32 g_fds_side_count;
extern int g_fds_current_side;   // -1 drive empty
extern u8 g_fds_image_qd;
extern u64 g_fds_change_hash;
extern u32 g_fds_disk_writes;
extern u64 g_fds_generation;
extern u8 g_fds_write_run;
extern i32 g_fds_run_side;
extern u32 g_fds_run_start;
extern u32 g_fds_run_written;
extern u32 g_fds_run_changed;
extern u32 g_fds_block_state;
extern u32 g_fds_block_start;
extern u32 g_fds_block_crc_bytes;
extern u8 g_fds_block_code;

// The profile row of the loaded options (3 or more reads row 0).
inline const CycFdsProfile& cyc_fds_profile() {
  return g_fds_profiles[g_fds_options.profile < 3 ? g_fds_options.profile : 0];
}

// CRC-16 (reflected 0x8408) over length >= 1 bytes from init.
u16 cyc_fds_crc16(u16 init, const u8* data, size_t length);
// Classifies a file (mode 0 automatic, 3 forced QD); true when accepted.
bool cyc_fds_image_probe(const u8* data, u64 size, u32 mode, CycFdsProbe* probe);
// Writes side `side`'s raw track into out (bytes from capacity on are only
// counted) and returns its length; 0 for a side beyond the count.
u64 cyc_fds_side_expand(const CycFdsProbe* probe, u32 side, bool bounded, bool fake_crc, u8* out, u64 capacity);
// Builds a new disk set from a whole file; on failure the old set stays.
bool cyc_fds_load_image(const u8* data, u64 size, const CycFdsOptions* options);
// Takes the inserted side out / puts side in (cause 0 user, 2 assistance).
bool cyc_fds_eject(int cause);
bool cyc_fds_insert(int side, int cause);
// Puts a saved side back; refused for the inserted side while the motor runs.
bool cyc_fds_side_replace(u32 side, const u8* data, u32 length);
// "FDSM": size with a null buffer or a short capacity, else the bytes.
u64 cyc_fds_state_save(u8* buffer, u64 capacity);
// Checks (and with apply, takes) an "FDSM" section; true when every check passes.
bool cyc_fds_state_load(const u8* data, u64 size, bool apply);
// Clears the write run and block fields (adapter reset).
void cyc_fds_run_fields_clear();

// ---- 3. Drive and adapter registers ---------------------------------------------

// Makes the cartridge record the RAM adapter with a copy of the 8 KB BIOS:
// 32 KB RAM, 8 KB CHR RAM, board 20, vertical mirroring; then the board
// reset. False (record untouched) when a buffer cannot be allocated.
bool cyc_fds_cart_load(const u8* bios);
// Power-on and reset of the RAM adapter: banks, drive, sound, activity.
void cyc_fds_adapter_reset();
// CPU write of $4020-$4092 and above (mapper 20).
void cyc_fds_write_reg(u16 address, u8 value);
// CPU read; value holds open bus on entry. False: not handled.
bool cyc_fds_read_reg(u16 address, u8* value);
// One CPU cycle: timer, sound, drive (the owed plain steps first).
void cyc_fds_drive_cycle();
// Deferred stepping, inside the frame runner's deferred mode on NTSC: a
// step that only counts (the timer, the byte delay, the sound's step count)
// is owed instead of run, and the owed steps run at once before anything
// looks at the drive (its registers, the sound, the runner's stops). The
// bus owes no phases past the cycle of the next step that does more
// (cyc_fds_drive_horizon), so that step runs in its own cycle.
extern u8 g_fds_drive_lazy;
// Deferred (so on NTSC): the interpreter's fast bus cycles may run the
// disk system.
extern u8 g_fds_drive_fast;
// With the disk-ID check's address known (in $8000-$FFFF, where its snoop
// looks), the pages of the routine's first two bytes (slots
// g_fds_hook_slot, set by cyc_fds_drive_defer) are hooked (CYC_SLOT_HOOK)
// while the fast cycles run, so that every read of those bytes still
// reaches the snoop; cyc_fds_fast_end takes the hooks off again.
extern u8 g_fds_hook_wanted;
extern u8 g_fds_hook_slot[2];
extern u8 g_fds_hooked;
// Whether the fast cycles may run the disk system now, its hooks put on.
inline bool cyc_fds_fast_begin() {
  if (!g_fds_drive_fast) return false;
  if (g_fds_hook_wanted) {
    g_cyc_cart.prg_slots[g_fds_hook_slot[0]] |= CYC_SLOT_HOOK;
    g_cyc_cart.prg_slots[g_fds_hook_slot[1]] |= CYC_SLOT_HOOK;
    g_fds_hooked = 1;
  }
  return true;
}
inline void cyc_fds_fast_end() {
  if (__builtin_expect(g_fds_hooked, 0)) {
    g_cyc_cart.prg_slots[g_fds_hook_slot[0]] &= ~CYC_SLOT_HOOK;
    g_cyc_cart.prg_slots[g_fds_hook_slot[1]] &= ~CYC_SLOT_HOOK;
    g_fds_hooked = 0;
  }
}
// A fast cycle's read of a hooked page: the byte through the slots (the
// hook masked off), the check's snoop told of the read.
u8 cyc_fds_hook_read(u16 address);
// Hooked reads made since power-on (a count for tests).
extern u64 g_fds_hook_reads;
// Plain steps owed and run at once since power-on (a count for tests).
extern u64 g_fds_drive_owed_total;
// On: owed steps count from now (nothing owed before: the runner catches
// up at each of its stops).
void cyc_fds_drive_defer(bool on);
// Runs the owed plain steps up to the current cycle.
void cyc_fds_drive_catch_up();
// After a change that may bring the next full step nearer: the bus measures
// its horizon again before it owes more.
void cyc_fds_drive_replan();
// `horizon` (PPU phases that may be owed from master tick `tick` of the
// current NTSC cycle, 12 and on the next cycle's; the first of them a
// phase) cut so that the ticks 1-11 of the cycle of the next step that is
// not plain cannot be owed.
u32 cyc_fds_drive_horizon(u32 horizon, u32 tick);
// Clears the timer (bit 0) and/or disk (bit 1) IRQ flags; returns those that were set.
u32 cyc_fds_irq_ack(u16 address, u32 sources);
// Feed one byte into the drive's CRC register.
void cyc_fds_crc_bits(u8 byte);
void cyc_fds_crc_update(u8 byte);
// Stores one written byte into the inserted side (flag 0x20 when stored).
void cyc_fds_write_byte(u32 position, u8 byte, u32* flags);
// Closes the current write run ("fds.wrun").
void cyc_fds_write_run_end();
// A saved cartridge record's disk fields that the code uses as indexes are in
// range (true for other boards).
struct CycCart;
bool cyc_fds_state_ok(const CycCart* saved);

// ---- 4. Sound ---------------------------------------------------------------------

extern u32 g_fds_wave_steps;
extern u32 g_fds_mod_steps;
// Register write of $4040-$408A.
void cyc_fds_audio_write_reg(u16 address, u8 value);
// Register read of $4040-$407F, $4090, $4092; false for the others.
bool cyc_fds_audio_read_reg(u16 address, u8* value);
// One step of the channel (one CPU cycle).
void cyc_fds_audio_cycle();
// One envelope (channel 0 volume, 1 modulator); true when its timer expired.
bool cyc_fds_audio_env_tick(u8 speed, u8* gain, u8 off, u8 inc, u32* timer, u32 channel);
// Pitch change of the modulator for frequency f.
void cyc_fds_audio_mod_output(u32 frequency);
// Output level `out` from the wave, gain and master volume.
void cyc_fds_audio_output();
// Running behind the drive (while the frame runner defers the board's sound,
// g_cyc_board_sound_lazy): step counts since the stretch began, wrapping.
// The channel's steps never pass the drive's, nor (running with the APU)
// the APU's by more than one; `due` is the drive step that clocks an
// envelope next, which the drive runs itself. Not saved: the runner
// catches up at each of its stops.
struct CycFdsSoundLag {
  u32 drive;  // the drive's steps
  u32 chip;   // the channel's steps run
  u32 apu;    // the APU's steps that took a level (running with the APU)
  u32 due;    // the drive step that clocks an envelope next
  u32 steady; // running with the APU: `out` stays as it is up to this step
  u8 heard;   // `out` at the APU's last step
};
extern CycFdsSoundLag g_fds_sound_lag;
// Starts a stretch behind the drive, the channel up to date (and the APU
// settled, running with it).
void cyc_fds_sound_start();
// Plans `due` afresh from the channel's record (after a catch-up or a
// write) and forgets what was known of the level ahead.
void cyc_fds_sound_plan();
// Runs the owed steps up to the drive's (the APU settled first when the
// channel runs with it).
void cyc_fds_sound_catch_up();
// The drive reached `due`: catches up with that step run in full.
void cyc_fds_sound_due();
// The APU's step, just before it takes the level: the channel's step that
// the level follows, if not run yet. False when `out` is as at the last.
bool cyc_fds_sound_apu_step();
// How many of the APU's next steps surely find `out` as it was heard (up to
// `steady`), and those steps at once.
u32 cyc_fds_sound_quiet();
void cyc_fds_sound_run_quiet(u32 n);
// The frame-log snapshot; returns 171.
constexpr u32 CYC_FDS_AUDIO_SNAPSHOT = 171;
u32 cyc_fds_audio_snapshot(u8* buffer);

// ---- 5. BIOS and image checks ---------------------------------------------------------

struct CycFdsBiosSources {
  const char* cli_path;
  const char* config_path;
  const char* game_path;
  u32 expected_crc;   // 0: the default, which a side file may replace
};

struct CycFdsBiosCheck {
  i32 status;          // 0 OK, 1 unreadable or none, 2 wrong file
  char path[1024];
  const char* source;
  u64 size;
  u32 crc;
  u32 expected_crc;
  u32 expected_size;
  u8* data;            // 8,192 bytes (heap, the caller's) when kept
  char text[160];
};

constexpr u32 CYC_FDS_BIOS_CRC = 0x5E607DCFu;
constexpr u32 CYC_FDS_BIOS_SIZE = 8192;

// Checks one file; returns the status.
i32 cyc_fds_bios_check(const char* path, u32 expected_crc, bool keep_data, CycFdsBiosCheck* result);
// Finds and checks the BIOS from the sources in order; returns the status.
i32 cyc_fds_bios_resolve(const CycFdsBiosSources* sources, bool keep_data, CycFdsBiosCheck* result);
// True when the file is a disk image rather than a cartridge image.
bool cyc_file_is_disk_image(const char* path);
// True when the path ends in exactly ".qd" or ".QD".
bool cyc_fds_path_is_qd(const char* path);

// The launcher's model: the state built from the descriptor, its small
// accessors, the remembered-path files, the BIOS choice, the Play gate,
// the slot probes and the file copy. Main thread only; no SDL here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/mxu_state.h"

// ---- Start ----

// Builds the run's state from the descriptor (may be NULL), the game's
// settings block (copied, never written; may be NULL) and the game path
// (may be NULL or empty).
void mxu_model_init(MxuLauncherState* state, const MxuLauncherSettings* settings,
                    const MxuLauncherDesc* desc, const char* game_path);

// The console row for a descriptor; never NULL.
const MxuConsoleDesc* mxu_model_find_console(const MxuLauncherDesc* desc);

// Test seam: the process code page the start-up check reads (65001 here,
// since file names are bytes handed to the system unchanged).
extern uint32_t (*g_mxu_model_code_page)();

// Test seam: when set, the program folder used instead of the executable's.
extern const char* g_mxu_model_exe_dir_override;

// ---- Texts ----

// Bounded copy: at most size - 1 bytes of src (NULL counts as ""), always
// terminated. Returns dst.
char* mxu_model_copy_text(char* dst, size_t size, const char* src);

// 1 when both texts are non-empty and equal; texts equal only ignoring
// ASCII case count as equal when both name one existing file.
int32_t mxu_model_name_equal(const char* a, const char* b);

// ---- Accessors ----

const char* mxu_model_aspect_name(const MxuLauncherState* state);
void mxu_model_sync_renderer_name(MxuLauncherState* state);
const char* mxu_model_renderer_name(const MxuLauncherState* state, int32_t index);
const char* mxu_model_current_renderer_name(const MxuLauncherState* state);
// Stores a shader preset path (only with the shader option); a non-empty
// path switches the output to the GPU renderer.
void mxu_model_set_shader_path(MxuLauncherState* state, const char* path);

// ---- BIOS ----

// Computes the BIOS fields again from the game's callbacks.
void mxu_model_refresh_bios_status(MxuLauncherState* state);
// Chooses a BIOS file and checks it; a file that needs a build becomes
// tentative (wizard open) or raises the switch confirmation (wizard closed).
void mxu_model_set_bios_path(MxuLauncherState* state, const char* path);
// Uses a BIOS path without checking it.
void mxu_model_store_bios_path(MxuLauncherState* state, const char* path);
// Ends a tentative BIOS choice by restoring the previous path.
void mxu_model_revert_pending_bios(MxuLauncherState* state);
// Ends a tentative BIOS choice by keeping it: nothing pending, the status
// refreshed, the path files saved.
void mxu_model_make_bios_final(MxuLauncherState* state);

// ---- Remembered paths ----

// Writes value + "\n" into folder/name (folder NULL: name as given); an
// empty or NULL value removes the file. Failures are silent.
void mxu_model_write_path_file(const char* folder, const char* name, const char* value);
// First line of a path file naming a readable file (tried as given, then in
// the program folder for a bare name). 1 found.
int32_t mxu_model_read_path_file(const char* name, char out[1024]);
// A remembered game file when the given game path is not a readable file.
int32_t mxu_model_load_remembered_paths(const MxuLauncherDesc* desc, const char* game_path,
                                        char out[1024]);
// Folder of the running program. 1 ok, 0 failure.
int32_t mxu_model_exe_dir(char out[1024]);
// Writes the three path files (unless the host saves them) and calls the
// host's remember callbacks.
void mxu_model_save_path_files(MxuLauncherState* state);
// Writes the verified ROM's full path at the end of a run.
void mxu_model_remember_rom(MxuLauncherState* state);

// ---- Play gate and discs ----

bool mxu_model_can_launch(const MxuLauncherState* state);

// ---- Setup gates ----

// The setup wizard's BIOS button (nothing while a job runs).
void mxu_model_bios_action(MxuLauncherState* state);
// Why the Generate step is blocked, or NULL.
const char* mxu_model_generate_blocked_reason(const MxuLauncherState* state);
// Whether disc preparation may start.
bool mxu_model_can_prepare_disc(const MxuLauncherState* state);
// Maps the selected file onto a disc slot.
void mxu_model_pick_entry(MxuLauncherState* state);

// ---- Slot probes ----

void mxu_model_probe_memcards(MxuLauncherState* state, int32_t slot);
void mxu_model_set_memcard_path(MxuLauncherState* state, int32_t slot, const char* path);
void mxu_model_probe_cart_info(MxuLauncherState* state, int32_t port);
void mxu_model_set_cart_save_path(MxuLauncherState* state, int32_t port, const char* path);
// Player ports shown, 0..4.
int32_t mxu_model_port_count(const MxuLauncherState* state);
// Copies source over target through "<target>.tmp"; the old target stays
// whole unless the whole copy succeeded.
bool mxu_model_copy_file(const char* source, const char* target);

// ---- Small file helpers shared by the launcher's modules ----

// True when the path is a regular file that opens for reading (a folder or
// a FIFO is not, and is never waited on).
bool mxu_model_file_readable(const char* path);
// Reads a whole file into a new buffer (free with std::free). 0-byte files
// give a non-NULL buffer and size 0. False on any failure, with errno set
// (EFBIG for a file larger than any image header can describe, refused
// before it is read).
bool mxu_model_read_file(const char* path, uint8_t** data, uint64_t* size);

// ROM and disc identification: the selected game file's digests against
// what the descriptor expects and the known-dump table, the verdict and its
// texts, and the disc-set helpers. Writes no files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/mxu_state.h"

// The disc serial used when no callback answers for a disc console.
extern const char* const kMxuDefaultDiscSerial;

// Selects a game file (NULL or "" clears the selection) and identifies it.
void mxu_verify_select_file(MxuLauncherState* state, const char* path);
// Identifies an image already in memory (header skip, digests, verdict).
void mxu_verify_image(MxuLauncherState* state, const uint8_t* data, uint64_t size);
// A known-dump row against computed hex texts (any may be NULL).
bool mxu_verify_dump_matches(const MxuKnownDump* row, const char* sha256, const char* sha1,
                             const char* crc32);
// What the game needs, for the verdict texts (out of 640 bytes).
void mxu_verify_required_text(const MxuLauncherState* state, char out[640]);
// The verdict summary (out of 2048 bytes). Returns its length.
int32_t mxu_verify_report(const MxuLauncherState* state, char out[2048]);
// Formats at the end of buf only while its length + 1 is below size; the
// text is cut, never overrun. Returns the resulting or attempted length.
int32_t mxu_verify_appendf(char* buf, size_t size, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
// The selected disc's serial record (disc consoles).
void mxu_verify_disc_serial(MxuLauncherState* state);
// Chooses the file of one disc slot (an .sbi is paired with the slot's disc).
void mxu_verify_set_disc_slot(MxuLauncherState* state, int32_t index, const char* path);
// Disc slots whose file opens.
int32_t mxu_verify_count_located_discs(const MxuLauncherState* state);
// path with "<word>[ ]<from>" (not followed by a digit) made "<word>[ ]<to>"
// into out (512). Returns the replacements, 0 when none or too long.
int32_t mxu_verify_guess_sibling_name(const char* path, const char* word, bool space,
                                      int32_t from, int32_t to, char out[512]);
// Fills missing disc slots from the first located one's name. Returns the
// slots filled.
int32_t mxu_verify_autolocate_discs(MxuLauncherState* state);

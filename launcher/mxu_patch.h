// ROM patching (IPS, IPS32, BPS) into a content-addressed cache, the MSU-1
// variant of a ROM, and the game password record. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/mxu_state.h"

// The largest output an applier will make: the output size comes from the
// patch, so a crafted one must not make us allocate gigabytes.
constexpr uint64_t kMxuPatchMaxOutput = uint64_t(1) << 30;
// The limit in force (kMxuPatchMaxOutput); the fuzz target lowers it so
// that valid but huge outputs do not stall its runs.
extern uint64_t g_mxu_patch_output_limit;

// The password record's check byte: h = start ^ d0, then h = h * mul ^ d.
constexpr uint8_t kMxuPasswordCheckStart = 0x5A;
constexpr uint8_t kMxuPasswordCheckMul = 31;
constexpr size_t kMxuPasswordRecordSize = 22;

// Applies an IPS or IPS32 patch. The output is allocated with std::malloc
// (the caller frees it); the source is never changed. False on any fault.
bool mxu_patch_apply_ips(const uint8_t* src, size_t src_size, const uint8_t* patch,
                         size_t patch_size, uint8_t** out, size_t* out_size);
// Applies a BPS patch, checking its three CRCs. As above.
bool mxu_patch_apply_bps(const uint8_t* src, size_t src_size, const uint8_t* patch,
                         size_t patch_size, uint8_t** out, size_t* out_size);
// At Play: prepares the patched ROM when patching is on. True: ready.
bool mxu_patch_prepare(MxuLauncherState* state);
// Writes the MSU-1 version of the selected ROM beside it and selects it.
void mxu_patch_apply_ips_msu1(MxuLauncherState* state);
// The check byte of 12 digit values.
uint8_t mxu_patch_password_check(const uint8_t digits[12]);
// Reads the password into password_text.
void mxu_patch_password_read(MxuLauncherState* state);
// Stores the edit text as the password (refused unless 12 digits 1..8).
void mxu_patch_password_save(MxuLauncherState* state, const char* edit_text);

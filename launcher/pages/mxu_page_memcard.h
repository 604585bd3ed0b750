// PlayStation memory cards on the dashboard: the blank card image, the
// grid of slot cells the "save" panel draws for save kind 2, one cell, and
// the completions of the cells' pickers. UI thread.
#pragma once

#include <cstddef>

#include "core/cyc_types.h"

struct MxuLauncherState;
struct MxuTheme;

// 16 blocks of 8,192 bytes.
constexpr size_t kMxuMemcardSize = 131072;

// Fills buf (kMxuMemcardSize bytes) with a formatted, empty card.
void mxu_memcard_format_blank(u8* buf);

// The cells of every slot (1 or 2) in rows that fit the width.
void mxu_page_save_memcard_grid(MxuLauncherState* state, const MxuTheme* theme);
// One slot's cell.
void mxu_page_save_memcards(MxuLauncherState* state, const MxuTheme* theme, int slot);

// Blocks in use on a slot (bit n: block n + 1); false when nothing can tell
// (no reader, no readiness test): the cell then shows "? / 15".
bool mxu_page_memcard_used_blocks(MxuLauncherState* state, int slot, u16* flags);

// Browse: the chosen card goes into the slot.
void mxu_cb_memcard_picked(MxuLauncherState* state, int slot, const char* path);
// New: a blank card is written to path (through a temporary file, so a
// failed write leaves an existing file whole) and put in the slot, shown
// empty. False, with job_error and a line on stderr, when it failed; the
// slot is then unchanged.
bool mxu_cb_memcard_created(MxuLauncherState* state, int slot, const char* path);

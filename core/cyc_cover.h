// Coverage logs: which code the interpreter had to run, so that a later
// build can be given compiled code for it. The miss log counts ROM
// instruction starts by PRG bank; the capture log keeps the RAM code itself
// (instruction variants, chunk snapshots, unexpected RAM writes). Both files
// are merged with their earlier contents on every write.
#pragma once

#include <cstdio>

#include "core/cyc_types.h"

// One instruction form seen at a RAM address.
struct CycCaptureVariant {
    u8 length;  // 1..3
    u8 bytes[3];
    u32 count;
};
static_assert(sizeof(CycCaptureVariant) == 8);

// Growable list of variants of one view index (room for 2, doubling, at most 32,768).
struct CycCaptureInsnList {
    CycCaptureVariant* items;
    u16 count;
    u16 capacity;
    u8 reserved[4];
};
static_assert(sizeof(CycCaptureInsnList) == 16);

enum {
    CYC_CAPTURE_CHUNK_BYTES = 1026,  // a 1 KB chunk and the two bytes after it
    CYC_CAPTURE_CHUNKS = 34,
    CYC_CAPTURE_MAX_VARIANTS = 32768,
    CYC_CAPTURE_MAX_SNAPSHOTS = 256,
};

// One copy of a chunk with the instruction starts seen while it held these bytes.
struct CycCaptureSnapshot {
    u8 data[CYC_CAPTURE_CHUNK_BYTES];
    u8 pcs[128];  // bit i: an instruction started at chunk offset i
    u32 count;
};

struct CycCaptureChunkList {
    CycCaptureSnapshot* items;
    u16 count;
    u16 capacity;
};

// The variant table: null until the runtime asks for a capture log, then
// CYC_VIEW_INDEXES zeroed entries (calloc), kept for the process, and
// g_cyc_capture_on = 1.
extern CycCaptureInsnList* g_cyc_capture_insns;
extern u8 g_cyc_capture_on;
extern CycCaptureChunkList g_cyc_capture_chunks[CYC_CAPTURE_CHUNKS];
// Notes lost because a list was full or memory ran out.
extern u32 g_cyc_capture_dropped;
// Interpreted RAM instructions since cyc_view_init.
extern u64 g_cyc_capture_count;
// Program name written into the log headers; null gives "cyc_interp".
extern const char* g_cyc_program_name;

// Before every interpreted instruction that counts as RAM code.
void cyc_capture_step(u16 pc);
// Adds `count` to the variant (bytes, length) of view index `index`.
void cyc_capture_note_insn(u32 index, const u8* bytes, u32 length, u32 count);
// Marks an instruction start at `pc` in a snapshot of chunk `chunk` whose
// bytes match; a new snapshot is copied from `snapshot` or, when null, from
// CPU space.
void cyc_capture_note_chunk(u32 chunk, u16 pc, const u8* snapshot, const u8* bytes, u32 length, u32 count);
// One line without its line end (any '\r' removed), or null at the end of
// the file. The caller frees it with free().
char* cyc_capture_getline(FILE* f);
// Merges an existing capture log into the tables (a missing file is none).
void cyc_capture_log_read(const char* path);
// Merges and rewrites the capture log: the number of "insn" lines, or -1
// when capturing is off or the file cannot be written (the old file is then
// left as it was).
long cyc_capture_log_write(const char* path);
// Merges and rewrites the miss log and prints its summary line. Returns the
// number of counters written, or -1 when there are no counters or the file
// cannot be written (nothing printed; the old file is left as it was).
long cyc_miss_log_write(const char* path);

// Instruction length of an opcode: 1 implied / accumulator / JAM, 3 the
// absolute forms and JMP (abs), 2 all others.
u32 cyc_capture_insn_length(u8 opcode);

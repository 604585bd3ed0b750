// Coverage logs.
//
// Sections:
//   tables            variant lists, chunk snapshots, counters
//   capture step      cyc_capture_step, instruction lengths
//   notes             cyc_capture_note_insn, cyc_capture_note_chunk
//   files             temporary-file replacement, cyc_capture_getline
//   capture log       cyc_capture_log_read, cyc_capture_log_write
//   miss log          cyc_miss_log_write
#include "core/cyc_cover.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "core/cart/cyc_cart.h"
#include "core/cyc_event.h"
#include "core/cyc_machine.h"
#include "core/cyc_run.h"

// ---- tables ---------------------------------------------------------------

CycCaptureInsnList* g_cyc_capture_insns = nullptr;
u8 g_cyc_capture_on = 0;
// The lists start zeroed, so the first realloc gets a null pointer and acts as malloc. Chunks 0
// and 1 lie at $0000-$07FF, chunks 2 to 33 at $6000-$DFFF.
CycCaptureChunkList g_cyc_capture_chunks[CYC_CAPTURE_CHUNKS];
u32 g_cyc_capture_dropped = 0;
u64 g_cyc_capture_count = 0;
const char* g_cyc_program_name = nullptr;

// Tests for overflow before adding: with a = 0xFFFFFFFE and b = 3, a exceeds 0xFFFFFFFC and the
// sum sticks at 0xFFFFFFFF instead of wrapping to 1.
static inline u32 sat_add(u32 a, u32 b) { return a > 0xFFFFFFFFu - b ? 0xFFFFFFFFu : a + b; }

// CPU address of a view index, and the base address of a chunk.
static inline u32 index_address(u32 index) { return index < 0x800 ? index : index + 0x5800; }
// Chunk 1 starts at $0400 and chunk 2 at 2048 + $5800 = $6000, the same step that index_address
// makes at index $800.
static inline u32 chunk_base(u32 chunk) { return chunk * 1024 + (chunk >= 2 ? 0x5800 : 0); }

// 32-bit FNV-1a; the product is meant to wrap modulo 2^32. The hash goes into the log's "code"
// lines, while snapshots are matched by their bytes.
static u32 fnv1a32(const u8* bytes, size_t length) {
    u32 h = 0x811C9DC5u;
    for (size_t i = 0; i < length; i++) h = (h ^ bytes[i]) * 0x01000193u;
    return h;
}

// ---- capture step ---------------------------------------------------------

u32 cyc_capture_insn_length(u8 op) {
    // Splits the opcode into the 6502's column fields. $BD (LDA abs,X) gives cc = 1, bbb = 7, aaa
    // = 5, skips both blocks below and returns 3.
    const u32 cc = op & 3, bbb = (op >> 2) & 7, aaa = op >> 5;
    if (cc == 0) {
        // JSR takes 3 bytes, RTI and RTS 1. BRK counts as 2, in step with the interpreter, which
        // pushes pc + 2 for it; the immediates from $80 up are 2 as well.
        if (bbb == 0) return op == 0x20 ? 3 : (op == 0x40 || op == 0x60) ? 1 : 2;
        if (bbb == 2 || bbb == 6) return 1;
        // Columns 3 and 7 hold absolute operands. What remains is zero page (1 and 5) and the
        // branches (4), all with one operand byte.
        return (bbb == 3 || bbb == 7) ? 3 : 2;
    }
    if (cc == 2) {
        if (bbb == 0) return aaa < 4 ? 1 : 2;  // JAM below $80, immediate above
        if (bbb == 2 || bbb == 4 || bbb == 6) return 1;  // accumulator / implied / JAM
        return (bbb == 3 || bbb == 7) ? 3 : 2;
    }
    // ALU group and its undocumented twins share the addressing modes.
    return (bbb == 3 || bbb == 6 || bbb == 7) ? 3 : 2;
}

void cyc_capture_step(u16 pc) {
    // Counted before the tests below, so the total also covers instructions that run while
    // capturing is off or at addresses that are not captured.
    g_cyc_capture_count += 1;
    // Each interpreted RAM instruction: folded inline in the usual case.
    if (!cyc_ring_fold(CYC_EV_RAM_INTERP, pc, pc & 0xFC00u)) cyc_ring_record(CYC_EV_RAM_INTERP, pc, pc & 0xFC00u);
    if (!g_cyc_capture_on || !g_cyc_capture_insns) return;
    const int index = cyc_view_index_of(pc);
    // Addresses without a view index are not captured, and neither is code running in the stack
    // page.
    if (index < 0 || (pc >= 0x100 && pc < 0x200)) return;
    u8 bytes[3] = {0, 0, 0};
    cyc_bus_peek(pc, &bytes[0]);
    // The opcode alone settles the length, so no byte beyond the instruction is peeked. The u16
    // cast below wraps an operand address past $FFFF to $0000.
    const u32 length = cyc_capture_insn_length(bytes[0]);
    for (u32 i = 1; i < length; i++) cyc_bus_peek((u16)(pc + i), &bytes[i]);
    // The instruction must be noted before the chunk, because operands_vary reads the variant
    // list. If LDA #1 at one address later becomes LDA #2, the second variant is already listed
    // when the chunk is noted, so the opcode alone is compared and the existing snapshot is
    // reused.
    cyc_capture_note_insn((u32)index, bytes, length, 1);
    cyc_capture_note_chunk((u32)index >> 10, pc, nullptr, bytes, length, 1);
}

// ---- notes ----------------------------------------------------------------

void cyc_capture_note_insn(u32 index, const u8* bytes, u32 length, u32 count) {
    // The length bounds the copy into the variant's 3-byte array, so callers must check it first.
    assert(length >= 1 && length <= 3);
    if (!g_cyc_capture_insns || index >= CYC_VIEW_INDEXES) return;
    CycCaptureInsnList& l = g_cyc_capture_insns[index];
    for (u32 i = 0; i < l.count; i++) {
        CycCaptureVariant& v = l.items[i];
        if (v.length == length && std::memcmp(v.bytes, bytes, length) == 0) {
            v.count = sat_add(v.count, count);
            return;
        }
    }
    if (l.count == l.capacity) {
        // Capacity runs 2, 4, 8 up to 32,768, which still fits its u16. The next doubling exceeds
        // the limit, takes the null path without calling realloc, and the note is counted as
        // dropped.
        u32 cap = l.capacity ? l.capacity * 2u : 2u;
        void* grown = cap > CYC_CAPTURE_MAX_VARIANTS ? nullptr : std::realloc(l.items, cap * sizeof(CycCaptureVariant));
        if (!grown) {
            g_cyc_capture_dropped += 1;
            return;
        }
        // The list pointer is replaced only after success: a failed realloc leaves the old block
        // valid, and the variants already held stay usable.
        l.items = static_cast<CycCaptureVariant*>(grown);
        l.capacity = (u16)cap;
    }
    CycCaptureVariant& v = l.items[l.count++];
    // Memory from realloc is not cleared, so the operand bytes a short instruction leaves unused
    // are zeroed here.
    std::memset(&v, 0, sizeof v);
    v.length = (u8)length;
    std::memcpy(v.bytes, bytes, length);
    v.count = count;
}

// The operands at this address change at run time: two variants share the opcode.
static bool operands_vary(u32 index, u8 opcode) {
    if (!g_cyc_capture_insns || index >= CYC_VIEW_INDEXES) return false;
    const CycCaptureInsnList& l = g_cyc_capture_insns[index];
    // Variants in one list differ in length or bytes, so a second one with this opcode means that
    // something after the opcode changed.
    u32 same = 0;
    for (u32 i = 0; i < l.count; i++)
        if (l.items[i].bytes[0] == opcode && ++same >= 2) return true;
    return false;
}

// Finds a snapshot that agrees with the instruction's own bytes, not with the whole chunk, and
// marks the start there. Code elsewhere in the chunk may therefore differ from the snapshot
// without causing a new copy.
void cyc_capture_note_chunk(u32 chunk, u16 pc, const u8* snapshot, const u8* bytes, u32 length, u32 count) {
    if (chunk >= CYC_CAPTURE_CHUNKS) return;
    const u32 base = chunk_base(chunk);
    // The pc must lie in the chunk's own 1 KB: chunk 2 takes $6000 to $63FF. Testing pc < base
    // first keeps the unsigned subtraction from wrapping.
    if (pc < base || pc - base >= 1024) return;
    const u32 offset = pc - base;
    // Where operands are patched at run time, only the opcode has to match. Otherwise each new
    // operand value would use up another of the chunk's 256 snapshots.
    const u32 compare = operands_vary(chunk * 1024 + offset, bytes[0]) ? 1 : length;
    CycCaptureChunkList& l = g_cyc_capture_chunks[chunk];
    // Runs from the newest snapshot to the oldest, so the latest matching copy wins; with an empty
    // list the body never runs.
    for (u32 i = l.count; i-- > 0;) {
        CycCaptureSnapshot& s = l.items[i];
        // A 3-byte instruction at offset 1023 ends exactly at 1026, which is why a snapshot holds
        // two bytes beyond its chunk.
        if (offset + compare <= CYC_CAPTURE_CHUNK_BYTES && std::memcmp(s.data + offset, bytes, compare) == 0) {
            // One bit per offset: offset 43 sets bit 3 of byte 5.
            s.pcs[offset >> 3] |= (u8)(1u << (offset & 7));
            s.count = sat_add(s.count, count);
            return;
        }
    }
    if (l.count >= CYC_CAPTURE_MAX_SNAPSHOTS) {
        g_cyc_capture_dropped += 1;
        return;
    }
    if (l.count == l.capacity) {
        u32 cap = l.capacity ? l.capacity * 2u : 2u;
        void* grown = std::realloc(l.items, cap * sizeof(CycCaptureSnapshot));
        if (!grown) {
            g_cyc_capture_dropped += 1;
            return;
        }
        l.items = static_cast<CycCaptureSnapshot*>(grown);
        l.capacity = (u16)cap;
    }
    CycCaptureSnapshot& s = l.items[l.count++];
    // Clears the start bits too, so that the new snapshot begins with no instruction marked but
    // the one set below.
    std::memset(&s, 0, sizeof s);
    if (snapshot) {
        std::memcpy(s.data, snapshot, CYC_CAPTURE_CHUNK_BYTES);
    } else {
        // Copies the bytes as they are now, including the two after the chunk; a byte the bus
        // cannot peek is stored as 0.
        for (u32 i = 0; i < CYC_CAPTURE_CHUNK_BYTES; i++)
            if (!cyc_bus_peek((u16)(base + i), &s.data[i])) s.data[i] = 0;
    }
    s.pcs[offset >> 3] |= (u8)(1u << (offset & 7));
    s.count = count;
}

// ---- files ----------------------------------------------------------------

char* cyc_capture_getline(FILE* f) {
    size_t cap = 256, len = 0;
    char* buf = static_cast<char*>(std::malloc(cap));
    if (!buf) return nullptr;
    int ch;
    bool any = false;
    while ((ch = std::fgetc(f)) != EOF) {
        // Tells a blank line, returned as an empty string, from the end of the file, returned as
        // null. Callers loop until null, so a blank line must not end the log.
        any = true;
        if (ch == '\n') break;
        if (ch == '\r') continue;
        // Keeps one byte free for the terminator written after the loop.
        if (len + 1 >= cap) {
            char* grown = static_cast<char*>(std::realloc(buf, cap * 2));
            if (!grown) break;
            buf = grown;
            cap *= 2;
        }
        buf[len++] = (char)ch;
    }
    if (!any) {
        std::free(buf);
        return nullptr;
    }
    buf[len] = 0;
    return buf;
}

// A log is written to "<path>.tmp" and moved over the target only when every
// byte reached the file, so a failed write keeps the counts of earlier runs.
struct TempFile {
    char tmp[1100];
    FILE* f = nullptr;
};

static bool temp_open(TempFile& t, const char* path) {
    int n = std::snprintf(t.tmp, sizeof t.tmp, "%s.tmp", path);
    // snprintf returns the length it wanted, so a name that would be cut is refused. A path of
    // 1095 characters plus ".tmp" and the terminator just fits.
    if (n < 0 || (size_t)n >= sizeof t.tmp) return false;
    t.f = std::fopen(t.tmp, "w");
    return t.f != nullptr;
}

static bool temp_commit(TempFile& t, const char* path) {
    // The writers do not check their fprintf calls; the stream's error flag is sticky, so this one
    // test catches an earlier failure.
    bool ok = std::fflush(t.f) == 0 && !std::ferror(t.f);
    // fclose stands first in the expression so that the file is closed even when ok is already
    // false.
    ok = std::fclose(t.f) == 0 && ok;
    t.f = nullptr;
    if (ok) ok = std::rename(t.tmp, path) == 0;
    if (!ok) std::remove(t.tmp);
    return ok;
}

// ---- capture log ----------------------------------------------------------

static int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads 2n hex digits into n bytes; false on any other character.
static bool parse_hex(const char* text, size_t n, u8* out) {
    for (size_t i = 0; i < n; i++) {
        // Both characters are read before either is tested, so the text must hold 2n of them; the
        // callers check the length beforehand.
        int hi = hex_value(text[2 * i]), lo = hex_value(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = (u8)(hi << 4 | lo);
    }
    return true;
}

static void read_insn_line(const char* line) {
    unsigned addr = 0, count = 0;
    char hex[16];
    if (std::sscanf(line, "insn %x %15s %u", &addr, hex, &count) != 3 || addr > 0xFFFF) return;
    const size_t n = std::strlen(hex);
    // Keeps n / 2 between 1 and 3, which fits the byte array and meets the assert in
    // cyc_capture_note_insn.
    if (n < 2 || n > 7) return;
    const int index = cyc_view_index_of((u16)addr);
    if (index < 0) return;
    u8 bytes[3];
    if (!parse_hex(hex, n / 2, bytes)) return;
    cyc_capture_note_insn((u32)index, bytes, (u32)(n / 2), count);
}

static void read_volatile_line(const char* line) {
    unsigned addr = 0, value = 0, image = 0, count = 0;
    if (std::sscanf(line, "volatile %x %x %x %u", &addr, &value, &image, &count) != 4) return;
    if (addr > 0xFFFF || value > 0xFF) return;
    cyc_view_note_volatile((u16)addr, (u8)value, image, count);
}

// A "code" line and its "data" line. Returns the line read after the code
// line when it was not a data line (to be handled as an ordinary line).
static char* read_code_lines(FILE* f, const char* line) {
    unsigned addr = 0, count = 0;
    char hash[16];
    int rest = 0;
    // %n stores where the PC list begins and does not add to sscanf's result, so 3 means that all
    // fields were read.
    if (std::sscanf(line, "code %x %15s %u %n", &addr, hash, &count, &rest) != 3 || addr > 0xFFFF) return nullptr;
    char* data = cyc_capture_getline(f);
    if (!data) return nullptr;
    // Ownership of the line passes to the caller, which handles and frees it; the other paths
    // return null and free the data line here.
    if (std::strncmp(data, "data ", 5) != 0) return data;
    u8 snap[CYC_CAPTURE_CHUNK_BYTES];
    const int index = cyc_view_index_of((u16)addr);
    // The length test comes first because parse_hex relies on it. The address must also be the
    // start of a chunk.
    const bool ok = std::strlen(data + 5) == 2 * CYC_CAPTURE_CHUNK_BYTES &&
                    parse_hex(data + 5, CYC_CAPTURE_CHUNK_BYTES, snap) && index >= 0 && index % 1024 == 0;
    std::free(data);
    if (!ok) return nullptr;
    // Parse the whole PC list first: nothing is noted from a malformed one.
    u16 pcs[1024];
    u32 npcs = 0;
    const char* p = line + rest;
    while (*p) {
        char* end = nullptr;
        unsigned long pc = std::strtoul(p, &end, 16);
        if (end == p || pc > 0xFFFF) return nullptr;
        // A well-formed PC outside this chunk is skipped, while a malformed entry rejects the
        // whole list.
        if (pc >= addr && pc - addr < 1024 && npcs < 1024) pcs[npcs++] = (u16)pc;
        p = end;
        if (*p == ',') p++;
        else if (*p) return nullptr;
    }
    for (u32 i = 0; i < npcs; i++) {
        const u32 off = pcs[i] - addr;
        const u8* bytes = snap + off;
        // The count belongs to the snapshot, not to a PC, so it goes with the first PC only. Three
        // PCs and a count of 10 add 10, not 30.
        cyc_capture_note_chunk((u32)index / 1024, pcs[i], snap, bytes, cyc_capture_insn_length(bytes[0]),
                               i == 0 ? count : 0);
    }
    return nullptr;
}

void cyc_capture_log_read(const char* path) {
    FILE* f = std::fopen(path, "r");
    if (!f) return;
    char* line = cyc_capture_getline(f);
    while (line) {
        char* next = nullptr;
        if (std::strncmp(line, "insn ", 5) == 0) read_insn_line(line);
        else if (std::strncmp(line, "volatile ", 9) == 0) read_volatile_line(line);
        else if (std::strncmp(line, "code ", 5) == 0) next = read_code_lines(f, line);
        std::free(line);
        // A line read ahead by read_code_lines is handled before any more is read. Lines with
        // another prefix, such as "#" comments, are passed over.
        line = next ? next : cyc_capture_getline(f);
    }
    std::fclose(f);
}

static const char* program_name() { return g_cyc_program_name ? g_cyc_program_name : "cyc_interp"; }

long cyc_capture_log_write(const char* path) {
    if (!g_cyc_capture_on || !g_cyc_capture_insns) return -1;
    // Adds the file's counts to the live tables, so the rewrite below holds both the old and the
    // new. This must precede the rename that replaces the file.
    cyc_capture_log_read(path);
    TempFile t;
    if (!temp_open(t, path)) return -1;
    FILE* f = t.f;
    std::fprintf(f,
                 "# RAM code that ran on the interpreter with no compiled view (cycle backend).\n"
                 "# Written by %s --capture-log (merged across runs); game.toml [game] cycle_capture_file.\n"
                 "# insn ADDR BYTES COUNT | code ADDR HASH COUNT PCS + data HEX (1026 bytes) | volatile ADDR VALUE "
                 "IMAGE COUNT\n",
                 program_name());
    long insns = 0;
    // "insn" lines are written before "code" lines, so on reading back the variants are in place
    // when operands_vary is asked about a snapshot's PCs.
    for (u32 index = 0; index < CYC_VIEW_INDEXES; index++) {
        const CycCaptureInsnList& l = g_cyc_capture_insns[index];
        for (u32 i = 0; i < l.count; i++) {
            const CycCaptureVariant& v = l.items[i];
            std::fprintf(f, "insn %04X ", index_address(index));
            for (u32 b = 0; b < v.length; b++) std::fprintf(f, "%02X", v.bytes[b]);
            std::fprintf(f, " %u\n", v.count);
            insns++;
        }
    }
    for (u32 chunk = 0; chunk < CYC_CAPTURE_CHUNKS; chunk++) {
        const CycCaptureChunkList& l = g_cyc_capture_chunks[chunk];
        const u32 base = chunk_base(chunk);
        for (u32 i = 0; i < l.count; i++) {
            const CycCaptureSnapshot& s = l.items[i];
            std::fprintf(f, "code %04X %08X %u ", base, fnv1a32(s.data, CYC_CAPTURE_CHUNK_BYTES), s.count);
            bool first = true;
            for (u32 off = 0; off < 1024; off++) {
                if (!(s.pcs[off >> 3] >> (off & 7) & 1)) continue;
                std::fprintf(f, first ? "%04X" : ",%04X", base + off);
                first = false;
            }
            std::fputs("\ndata ", f);
            for (u32 b = 0; b < CYC_CAPTURE_CHUNK_BYTES; b++) std::fprintf(f, "%02X", s.data[b]);
            std::fputc('\n', f);
        }
    }
    // The note table has unused slots, so its whole capacity is scanned and the used entries are
    // written.
    for (u32 i = 0; i < g_cyc_volatile_capacity && g_cyc_volatile_notes; i++) {
        const CycVolatileNote& n = g_cyc_volatile_notes[i];
        if (n.used) std::fprintf(f, "volatile %04X %02X %08X %u\n", n.address, n.value, n.image_hash, n.count);
    }
    if (g_cyc_capture_dropped)
        std::fprintf(f, "# %u captures dropped (too many snapshots of one chunk)\n", g_cyc_capture_dropped);
    return temp_commit(t, path) ? insns : -1;
}

// ---- miss log -------------------------------------------------------------

static void merge_miss_line(const char* line, u32* counts, u32 banks) {
    // Tries three line forms in turn: "4k:bank:address", "bank:address" and a bare address. The
    // bare form must come last, since it would take the bank of the second form for an address. A
    // missing count means 1.
    unsigned bank = 0, addr = 0, count = 1;
    int n = std::sscanf(line, "4k:%x:%x %u", &bank, &addr, &count);
    if (n < 2) {
        count = 1;
        unsigned g = 0;
        n = std::sscanf(line, "%x:%x %u", &g, &addr, &count);
        if (n >= 2) {
            if (g >= (banks + 1) / 2) return;
            // Here the bank is in 8 KB units, and address bit 12 picks its 4 KB half. With 32
            // banks, 3:9234 gives 31 & (3 * 2 + 1) = 7.
            bank = (banks - 1) & (g * 2 + ((addr >> 12) & 1));
        } else {
            count = 1;
            n = std::sscanf(line, "%x %u", &addr, &count);
            if (n < 1 || addr < 0x8000 || addr > 0xFFFF) return;
            // A bare address names no bank, so it is credited to the one mapped at that address
            // while the log is being written.
            bank = g_cyc_cart.prg_slots[(addr >> 12) & 7] >> 12;
        }
    }
    if (addr < 0x8000 || addr > 0xFFFF || bank >= banks) return;
    // Each 4 KB bank has 32,768 counters, one for each address from $8000 up. Bank 7 at $9234 is
    // counter $38000 | $1234 = $39234.
    u32& c = counts[(bank << 15) | (addr & 0x7FFF)];
    c = sat_add(c, count);
}

long cyc_miss_log_write(const char* path) {
    u32* counts = g_cyc_stats.rom_counts;
    const u32 banks = g_cyc_cart.prg_banks;
    if (!counts) return -1;
    const u64 total = (u64)banks << 15;
    // Counted before the old file is merged, so the summary line tells of this run alone, while
    // the return value includes earlier entries.
    u32 this_run = 0;
    for (u64 i = 0; i < total; i++) this_run += counts[i] != 0;

    if (FILE* in = std::fopen(path, "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, in)) {
            const size_t len = std::strlen(line);
            // A longer line is read in pieces; only its first piece counts.
            const bool whole = len > 0 && line[len - 1] == '\n';
            if (line[0] != '#') merge_miss_line(line, counts, banks);
            if (!whole) {
                int ch;
                while ((ch = std::fgetc(in)) != EOF && ch != '\n') {
                }
            }
        }
        std::fclose(in);
    }

    TempFile t;
    if (!temp_open(t, path)) return -1;
    FILE* f = t.f;
    std::fprintf(f,
                 "# ROM instruction starts executed by the interpreter: PRG bank, address, count.\n"
                 "# Written by %s --miss-log (merged across runs).\n",
                 program_name());
    long written = 0;
    for (u64 i = 0; i < total; i++) {
        if (!counts[i]) continue;
        // Undoes the index made in merge_miss_line: $39234 is written as 4k:07:9234.
        std::fprintf(f, "4k:%02X:%04X %u\n", (unsigned)(i >> 15), (unsigned)((i & 0x7FFF) | 0x8000), counts[i]);
        written++;
    }
    // RAM starts are written as "#" lines, which the merge skips, so they cover this run and do
    // not add up across runs.
    const u32* ram = g_cyc_stats.ram_counts;
    u32 ram_used = 0;
    if (ram)
        for (u32 a = 0; a < 65536; a++) ram_used += ram[a] != 0;
    if (ram_used) {
        std::fprintf(f,
                     "#\n# %u RAM addresses also started an instruction this run (not seedable).\n"
                     "# 'opcodes' is how many distinct opcode bytes ever began an instruction\n"
                     "# there; 1 means only operands change at that address.\n# address count opcodes\n",
                     ram_used);
        u32 one = 0, several = 0;
        for (u32 a = 0; a < 65536; a++) {
            if (!ram[a]) continue;
            // Each address has a map of 32 bytes, one bit per opcode value, so the set bits give
            // the number of distinct opcodes.
            u32 ops = 0;
            if (g_cyc_stats.opcode_maps)
                for (u32 b = 0; b < 32; b++) ops += (u32)__builtin_popcount(g_cyc_stats.opcode_maps[a * 32 + b]);
            std::fprintf(f, "# %04X %u %u\n", a, ram[a], ops);
            if (ops < 2) one++;
            else several++;
        }
        std::fprintf(f, "# %u addresses with one opcode, %u with several\n", one, several);
    }
    // The summary is printed after the commit, so a failed write returns -1 without announcing a
    // log.
    if (!temp_commit(t, path)) return -1;
    std::printf("miss-log: %u ROM addresses started an instruction on the interpreter this run -> %s\n", this_run,
                path);
    return written;
}

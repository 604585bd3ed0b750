// Coverage logs: merging doubles counts, counts read back equal those
// written, old miss-log forms, the stack page, variants and snapshots, and
// failed writes that keep the earlier file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/cyc_cover.h"
#include "tests/core/machine_fixture.h"

namespace {

// A file path in the temporary folder, removed (with its ".tmp") afterwards.
struct TempPath {
    std::string path;
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files. Clearing here too removes what a crashed run with the same id may have left,
    // so a test starts without a file to merge.
    explicit TempPath(const char* name)
        : path(::testing::TempDir() + "cyc_cover_" + std::to_string(getpid()) + "_" + name) {
        clear();
    }
    ~TempPath() { clear(); }
    // The ".tmp" path is tried both as a directory and as a file, because the failure tests put a
    // directory there. Results are ignored, since usually there is nothing to remove.
    void clear() {
        std::remove(path.c_str());
        rmdir((path + ".tmp").c_str());
        std::remove((path + ".tmp").c_str());
    }
};

// A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
// comparison in the caller.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A newline at the end of the text adds no empty last line, so back() is the last line written.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// ---- miss log ---------------------------------------------------------------

struct MissFixture : ::testing::Test {
    // Counters per address: rom is indexed by 32 KB bank << 15 | low 15 address bits, ram by the
    // CPU address.
    std::vector<u32> rom, ram;
    // 32 bytes per CPU address, one bit for each of the 256 opcodes seen there.
    std::vector<u8> ops;
    void SetUp() override {
        std::memset(&g_cyc_cart, 0, offsetof(CycCart, info));
        g_cyc_cart.prg_banks = 8;
        // Slot i covers 4 KB from $8000 + i * $1000 and holds a byte offset, so banks 0-3 appear
        // twice: $D000 is slot 5 and starts on bank 1.
        for (u32 i = 0; i < 8; i++) g_cyc_cart.prg_slots[i] = (i & 3) << 12;
        rom.assign(8u << 15, 0);
        ram.assign(65536, 0);
        ops.assign(65536 * 32, 0);
        // The globals borrow the vectors' storage. The vectors must not be resized after this, and
        // TearDown must clear the pointers before the fixture frees them.
        g_cyc_stats.rom_counts = rom.data();
        g_cyc_stats.ram_counts = ram.data();
        g_cyc_stats.opcode_maps = ops.data();
    }
    void TearDown() override {
        g_cyc_stats.rom_counts = nullptr;
        g_cyc_stats.ram_counts = nullptr;
        g_cyc_stats.opcode_maps = nullptr;
    }
    // The counters of one "run".
    void fill_run() {
        // Counts are zeroed first so that a second call stands for a separate run with the same
        // numbers. The opcode bits are only ORed in, which changes nothing when repeated.
        std::fill(rom.begin(), rom.end(), 0);
        rom[(2u << 15) | 0x0123] = 5;  // bank 2, $8123
        rom[(7u << 15) | 0x7FFC] = 1;  // bank 7, $FFFC
        std::fill(ram.begin(), ram.end(), 0);
        ram[0x0300] = 4;
        // 0xA9 and 0xAD both fall in byte 21 of the map, as bits 1 and 5, which gives $0300 two
        // different opcodes.
        ops[0x0300 * 32 + (0xA9 >> 3)] |= 1 << (0xA9 & 7);
        ops[0x0300 * 32 + (0xAD >> 3)] |= 1 << (0xAD & 7);
        ram[0x0400] = 2;
        ops[0x0400 * 32 + (0x4C >> 3)] |= 1 << (0x4C & 7);
    }
};

// Maps the "4k:bank:address" part of each line to its count. Other lines, such as the "#"
// comments, are skipped.
std::map<std::string, unsigned> miss_counts(const std::string& text) {
    std::map<std::string, unsigned> m;
    for (const std::string& l : lines_of(text)) {
        if (l.rfind("4k:", 0) != 0) continue;
        const size_t sp = l.find(' ');
        m[l.substr(0, sp)] = (unsigned)std::stoul(l.substr(sp + 1));
    }
    return m;
}

TEST_F(MissFixture, TwoRunsDoubleEveryCount) {
    TempPath tmp("miss_double.txt");
    const std::string& path = tmp.path;
    fill_run();
    testing::internal::CaptureStdout();
    // The result counts the distinct ROM addresses of this run; the two RAM addresses are not in
    // it.
    EXPECT_EQ(cyc_miss_log_write(path.c_str()), 2);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "miss-log: 2 ROM addresses started an instruction on the interpreter this run -> " + path + "\n");
    const auto first = miss_counts(read_text(path));
    EXPECT_EQ(first, (std::map<std::string, unsigned>{{"4k:02:8123", 5}, {"4k:07:FFFC", 1}}));
    // The second run has 5 and 1 again, and the write adds the 5 and 1 already in the file, giving
    // 10 and 2.
    fill_run();
    testing::internal::CaptureStdout();
    cyc_miss_log_write(path.c_str());
    testing::internal::GetCapturedStdout();
    const std::string text = read_text(path);
    EXPECT_EQ(miss_counts(text), (std::map<std::string, unsigned>{{"4k:02:8123", 10}, {"4k:07:FFFC", 2}}));
    const auto lines = lines_of(text);
    EXPECT_EQ(lines[0], "# ROM instruction starts executed by the interpreter: PRG bank, address, count.");
    EXPECT_EQ(lines[1], "# Written by cyc_interp --miss-log (merged across runs).");
    EXPECT_NE(text.find("# 2 RAM addresses also started an instruction this run (not seedable).\n"), std::string::npos);
    // Address, count, number of opcodes. The RAM counts are still 4 and 2 after the second write:
    // unlike the ROM counts, they are not merged.
    EXPECT_NE(text.find("# 0300 4 2\n# 0400 2 1\n# 1 addresses with one opcode, 1 with several\n"), std::string::npos);
}

TEST_F(MissFixture, OldLineFormsAreRebanked) {
    TempPath tmp("miss_old.txt");
    const std::string& path = tmp.path;
    // No run is filled in, so every count in the result comes from this text. 8 KB bank 3 at $C000
    // becomes 4 KB bank 3 * 2 + 0 = 6, a line without a bank takes the one mapped now, and a line
    // without a count counts as 1.
    std::ofstream(path) << "# comment 3:C000 99\n3:C000 5\nD123 2\n4k:01:9000\n9:8000 7\n";
    // SetUp left bank 1 here, so the expected 03 for D123 shows that the current mapping is used.
    g_cyc_cart.prg_slots[5] = 3u << 12;  // $D000 maps bank 3 now
    testing::internal::CaptureStdout();
    cyc_miss_log_write(path.c_str());
    testing::internal::GetCapturedStdout();
    // 8 KB bank 9 is past the board's 4 banks of 8 KB: dropped.
    EXPECT_EQ(miss_counts(read_text(path)),
              (std::map<std::string, unsigned>{{"4k:06:C000", 5}, {"4k:03:D123", 2}, {"4k:01:9000", 1}}));
}

TEST_F(MissFixture, FailedWriteKeepsEarlierFileAndReportsNoSuccess) {
    TempPath tmp("miss_fail.txt");
    const std::string& path = tmp.path;
    std::ofstream(path) << "4k:02:8123 40\n";
    ASSERT_EQ(mkdir((path + ".tmp").c_str(), 0700), 0);  // the temporary file cannot be made
    // Gives the run 5 more for $8123 in bank 2, so a merge that reached the file would show 45
    // instead of 40.
    fill_run();
    testing::internal::CaptureStdout();
    EXPECT_EQ(cyc_miss_log_write(path.c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(read_text(path), "4k:02:8123 40\n");
    rmdir((path + ".tmp").c_str());
}

// ---- capture log -------------------------------------------------------------

struct CaptureFixture : ::testing::Test {
    void SetUp() override {
        reset_tables();
        // The list table is allocated once and kept for later tests; only the item arrays inside
        // it are freed. Zeroed memory is a table of empty lists.
        if (!g_cyc_capture_insns)
            g_cyc_capture_insns = static_cast<CycCaptureInsnList*>(calloc(CYC_VIEW_INDEXES, sizeof(CycCaptureInsnList)));
        g_cyc_capture_on = g_cyc_capture_insns != nullptr;
        ASSERT_TRUE(cyctest::boot(cyctest::ines_image(1, 1)));
    }
    void TearDown() override {
        reset_tables();
        g_cyc_capture_on = 0;
    }
    // Each list is zeroed after its items are freed, so no count or pointer outlives the memory.
    // g_cyc_capture_count is not reset here, so tests must compare it with an earlier value.
    static void reset_tables() {
        if (g_cyc_capture_insns)
            for (u32 i = 0; i < CYC_VIEW_INDEXES; i++) {
                free(g_cyc_capture_insns[i].items);
                g_cyc_capture_insns[i] = CycCaptureInsnList{};
            }
        for (CycCaptureChunkList& c : g_cyc_capture_chunks) {
            free(c.items);
            c = CycCaptureChunkList{};
        }
        g_cyc_capture_dropped = 0;
    }
};

// Every count in the tables, by a readable key.
std::map<std::string, u32> table_counts() {
    std::map<std::string, u32> m;
    for (u32 i = 0; i < CYC_VIEW_INDEXES; i++)
        for (u32 v = 0; v < g_cyc_capture_insns[i].count; v++) {
            const CycCaptureVariant& x = g_cyc_capture_insns[i].items[v];
            // The length and all three bytes are in the key, so two variants at one address stay
            // separate entries.
            m["insn " + std::to_string(i) + " " + std::to_string(x.length) + " " + std::to_string(x.bytes[0]) + " " +
              std::to_string(x.bytes[1]) + " " + std::to_string(x.bytes[2])] = x.count;
        }
    for (u32 c = 0; c < CYC_CAPTURE_CHUNKS; c++)
        for (u32 s = 0; s < g_cyc_capture_chunks[c].count; s++) {
            const CycCaptureSnapshot& x = g_cyc_capture_chunks[c].items[s];
            std::string pcs;
            for (u8 b : x.pcs) pcs += std::to_string(b) + ",";
            // The snapshot's index is in the key, so a log read back must also keep the snapshots
            // in order. Of its contents only the pcs bitmap is compared.
            m["code " + std::to_string(c) + " " + std::to_string(s) + " " + pcs] = x.count;
        }
    return m;
}

// Runs a little RAM code through the capture step: LDA #$01 / STA $10 / JMP.
void capture_some_code() {
    const u8 code[] = {0xA9, 0x01, 0x85, 0x10, 0x4C, 0x00, 0x03};
    // All the code is in place before the first step, so the nine steps see the same bytes and
    // share one snapshot: count 3 for each instruction, 9 for the snapshot.
    for (u32 i = 0; i < sizeof code; i++) g_cyc_hw.ram[0x300 + i] = code[i];
    for (int rep = 0; rep < 3; rep++) {
        cyc_capture_step(0x0300);
        cyc_capture_step(0x0302);
        cyc_capture_step(0x0304);
    }
}

TEST_F(CaptureFixture, CountsReadBackEqualCountsWritten) {
    TempPath tmp("capture_roundtrip.txt");
    const std::string& path = tmp.path;
    capture_some_code();
    const auto written = table_counts();
    ASSERT_EQ(written.size(), 4u);  // three variants, one snapshot
    EXPECT_EQ(cyc_capture_log_write(path.c_str()), 3);
    // The tables must be empty before reading, so that what is compared comes from the file alone.
    reset_tables();
    cyc_capture_log_read(path.c_str());
    EXPECT_EQ(table_counts(), written);
    const auto lines = lines_of(read_text(path));
    EXPECT_EQ(lines[3], "insn 0300 A901 3");
    EXPECT_EQ(lines[4], "insn 0302 8510 3");
    EXPECT_EQ(lines[5], "insn 0304 4C0003 3");
    EXPECT_EQ(lines[6].substr(0, 5), "code ");
    // The snapshot's count is 9, three instructions times three rounds, followed by the addresses
    // where they start.
    EXPECT_EQ(lines[6].substr(lines[6].size() - 17), " 9 0300,0302,0304");
    EXPECT_EQ(lines[7].size(), 5u + 2052);
}

TEST_F(CaptureFixture, TwoRunsDoubleEveryCount) {
    TempPath tmp("capture_double.txt");
    const std::string& path = tmp.path;
    capture_some_code();
    auto once = table_counts();
    ASSERT_EQ(cyc_capture_log_write(path.c_str()), 3);
    // The next run collects the same counts and merges the file again.
    reset_tables();
    capture_some_code();
    // Still 3, because the merged file holds the same three variants; only their counts grow.
    ASSERT_EQ(cyc_capture_log_write(path.c_str()), 3);
    reset_tables();
    cyc_capture_log_read(path.c_str());
    for (auto& kv : once) kv.second *= 2;
    EXPECT_EQ(table_counts(), once);
}

TEST_F(CaptureFixture, StackPageIsNeverCaptured) {
    g_cyc_hw.ram[0x180] = 0xEA;
    // The step counter goes up even for an address that is not recorded, and it carries over from
    // earlier tests, hence the comparison with its old value.
    const u64 before = g_cyc_capture_count;
    cyc_capture_step(0x0180);
    EXPECT_EQ(g_cyc_capture_count, before + 1);
    EXPECT_TRUE(table_counts().empty());
}

TEST_F(CaptureFixture, ChangingOperandMakesSnapshotsMatchOnOpcode) {
    g_cyc_hw.ram[0x300] = 0xA9;
    g_cyc_hw.ram[0x301] = 0x01;
    cyc_capture_step(0x0300);  // first snapshot
    g_cyc_hw.ram[0x302] = 0xA9;
    g_cyc_hw.ram[0x303] = 0x05;
    cyc_capture_step(0x0302);  // its bytes differ from the first snapshot: a second one
    ASSERT_EQ(g_cyc_capture_chunks[0].count, 2u);
    g_cyc_hw.ram[0x301] = 0x02;  // a second variant at $0300
    cyc_capture_step(0x0300);
    EXPECT_EQ(g_cyc_capture_insns[0x300].count, 2u);
    // Matched on the opcode alone by the newest snapshot, instead of a third one.
    EXPECT_EQ(g_cyc_capture_chunks[0].count, 2u);
    // One from the step at $0302 that made this snapshot, one from the repeated step at $0300.
    EXPECT_EQ(g_cyc_capture_chunks[0].items[1].count, 2u);
}

TEST_F(CaptureFixture, SnapshotPast256IsDroppedAndReported) {
    TempPath tmp("capture_dropped.txt");
    const std::string& path = tmp.path;
    for (int n = 0; n < 257; n++) {
        // A different two-byte instruction at $0320 in every snapshot.
        const u8 bytes[2] = {(u8)n, (u8)(n >> 8)};
        u8 data[CYC_CAPTURE_CHUNK_BYTES] = {};
        // Chunk 0 starts at $0300, so $0320 is offset 0x20. The bytes in the chunk must agree with
        // the instruction bytes passed beside it.
        data[0x20] = bytes[0];
        data[0x21] = bytes[1];
        cyc_capture_note_chunk(0, 0x0320, data, bytes, 2, 1);
    }
    // n = 0 to 255 fill the list with 256 snapshots; n = 256, with bytes 00 01, finds it full and
    // is counted as dropped.
    EXPECT_EQ(g_cyc_capture_chunks[0].count, 256u);
    EXPECT_EQ(g_cyc_capture_dropped, 1u);
    ASSERT_GE(cyc_capture_log_write(path.c_str()), 0);
    const auto lines = lines_of(read_text(path));
    EXPECT_EQ(lines.back(), "# 1 captures dropped (too many snapshots of one chunk)");
}

TEST_F(CaptureFixture, OffOrUnwritableGivesMinusOne) {
    TempPath tmp("capture_fail.txt");
    const std::string& path = tmp.path;
    std::ofstream(path) << "insn 0300 EA 7\n";
    ASSERT_EQ(mkdir((path + ".tmp").c_str(), 0700), 0);
    // Fills the tables, so there is something to write and the -1 comes from the blocked temporary
    // file.
    capture_some_code();
    EXPECT_EQ(cyc_capture_log_write(path.c_str()), -1);
    EXPECT_EQ(read_text(path), "insn 0300 EA 7\n");
    // With the directory gone the path is writable again, so the second -1 can only come from
    // capture being off.
    rmdir((path + ".tmp").c_str());
    g_cyc_capture_on = 0;
    EXPECT_EQ(cyc_capture_log_write(path.c_str()), -1);
}

TEST(CaptureLength, AddressingModes) {
    // BRK (0x00) counts as two bytes, as its padding byte belongs to it. The jam opcodes 0x02,
    // 0x12 and 0xF2 count as one.
    struct { u8 op; u32 len; } cases[] = {
        {0x00, 2}, {0x20, 3}, {0x40, 1}, {0x60, 1}, {0xEA, 1}, {0x0A, 1}, {0x02, 1}, {0x12, 1}, {0xA9, 2},
        {0xAD, 3}, {0xBD, 3}, {0xB9, 3}, {0xB1, 2}, {0xA1, 2}, {0x4C, 3}, {0x6C, 3}, {0xD0, 2}, {0xA2, 2},
        {0xBE, 3}, {0x9A, 1}, {0x1A, 1}, {0x80, 2}, {0x0C, 3}, {0x1C, 3}, {0x04, 2}, {0x14, 2}, {0xAB, 2},
        {0xAF, 3}, {0x03, 2}, {0x1B, 3}, {0x9C, 3}, {0x9E, 3}, {0xE8, 1}, {0x18, 1}, {0xB6, 2}, {0xF2, 1},
    };
    // The opcode is cast to int because a u8 would be printed as a character.
    for (const auto& c : cases) EXPECT_EQ(cyc_capture_insn_length(c.op), c.len) << std::hex << (int)c.op;
}

}  // namespace

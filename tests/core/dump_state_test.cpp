// State text and memory dump: key lines, field formatting, region and
// four-screen variants, and a golden dump of a small synthetic ROM.
//
// After a deliberate change of the machine's behaviour, rewrite the golden
// file with CYC_UPDATE_GOLDEN=1 and review its diff.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/cyc_dump.h"
#include "core/cyc_hash.h"
#include "tests/core/machine_fixture.h"

namespace {

// The tests boot a small synthetic ROM, change a few fields of the global machine state by hand,
// and compare the text that the dump functions write. Captured text is split into lines, which are
// then looked up by key, counted by prefix or compared with a stored file. As the dump reads the
// globals at the moment of the call, values must be set after the boot and before the capture.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The space after the key is part of the match, so a key that is only the beginning of a longer
// name does not hit. The first match wins, and an empty string means that there is none.
std::string line_with(const std::vector<std::string>& lines, const std::string& key) {
    for (const std::string& l : lines)
        if (l.compare(0, key.size() + 1, key + " ") == 0) return l;
    return "";
}

// A plain prefix match without an added space; callers put the dot or the space into the prefix
// themselves, as in "ppu." or "ram ".
size_t count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
    size_t n = 0;
    for (const std::string& l : lines) n += l.compare(0, prefix.size(), prefix) == 0;
    return n;
}

// Everything but the length of the name-table memory comes from the running machine. A board
// without PRG RAM passes a null pointer, which leaves out the wram lines.
std::string memory_dump(size_t ciram_length) {
    return cyctest::capture_text([&](FILE* f) {
        cyc_state_dump_memory(f, g_cyc_hw.cycles, g_cyc_hw.ram, g_cyc_ppu.ciram, ciram_length, g_cyc_ppu.oam,
                              g_cyc_ppu.palette, nullptr, 0, g_cyc_cart.ram_present ? g_cyc_cart.ram : nullptr,
                              g_cyc_cart.prg_ram_size);
    });
}

TEST(DumpState, FieldBytesInMemoryOrderWithGroupsOf32) {
    ASSERT_TRUE(cyctest::boot(cyctest::synthetic_rom()));
    // 266 is 0x010A. Fields are printed byte by byte as they lie in memory, low byte first, hence
    // 0A01.
    g_cyc_ppu.scanline = 266;
    // Written through a byte pointer, so byte i of the field holds i whatever the element type is.
    for (int i = 0; i < 64; i++) reinterpret_cast<u8*>(g_cyc_ppu.io_decay_deadline)[i] = (u8)i;
    const auto lines = lines_of(cyctest::capture_text(cyc_state_dump_hw));
    EXPECT_EQ(line_with(lines, "ppu.scanline"), "ppu.scanline 0A01");
    std::string want = "ppu.io_decay_deadline ";
    for (int i = 0; i < 64; i++) {
        if (i == 32) want += " ";
        char b[3];
        std::snprintf(b, sizeof b, "%02X", i);
        want += b;
    }
    EXPECT_EQ(line_with(lines, "ppu.io_decay_deadline"), want);
    // 40 hex digits, that is 20 bytes, and no group space because the field is shorter than 32.
    EXPECT_EQ(line_with(lines, "apu.len").size(), std::string("apu.len ").size() + 40);
    // One line for each field: a field added to the state must also be counted in these constants.
    EXPECT_EQ(count_prefix(lines, "ppu."), (size_t)CYC_PPU_FIELD_COUNT);
    EXPECT_EQ(count_prefix(lines, "apu."), (size_t)CYC_APU_FIELD_COUNT);
    EXPECT_EQ(lines.front(), "hw.tick 01");
}

TEST(DumpState, RegionLinesOnPalOnly) {
    ASSERT_TRUE(cyctest::boot(cyctest::synthetic_rom()));
    auto ntsc = lines_of(cyctest::capture_text(cyc_state_dump_hw));
    EXPECT_EQ(count_prefix(ntsc, "region."), 0u);
    // The flags are set without running the machine, so the two region lines are the only
    // difference between the dumps.
    g_cyc_region.pal = 1;
    g_cyc_region.phase = 3;
    auto pal = lines_of(cyctest::capture_text(cyc_state_dump_hw));
    // Reset before the first check, since a fatal failure would leave the test and hand PAL timing
    // to the next one.
    g_cyc_region.pal = 0;
    g_cyc_region.phase = 0;
    ASSERT_EQ(pal.size(), ntsc.size() + 2);
    EXPECT_EQ(pal[9], "region.pal 1");
    EXPECT_EQ(pal[10], "region.phase 3");
}

TEST(DumpState, MemoryDumpBlocks) {
    ASSERT_TRUE(cyctest::boot(cyctest::synthetic_rom()));
    g_cyc_ppu.palette[5] = 0xFF;
    // Two and four screens. At 32 bytes a line that makes 64 or 128 lines; in the same way the
    // 2048 bytes of RAM give 64 and the 256 of OAM give 8.
    for (size_t ciram : {size_t(2048), size_t(4096)}) {
        const auto lines = lines_of(memory_dump(ciram));
        EXPECT_EQ(count_prefix(lines, "ram "), 64u);
        EXPECT_EQ(count_prefix(lines, "ciram "), ciram / 32);
        EXPECT_EQ(count_prefix(lines, "oam "), 8u);
        EXPECT_EQ(count_prefix(lines, "wram "), 0u);  // this board has no PRG RAM
        EXPECT_EQ(count_prefix(lines, "frame "), 240u);
        const std::string pal = line_with(lines, "palette");
        EXPECT_EQ(pal.substr(0, 14), "palette 0000: ");
        // Each entry takes three characters, two digits and a space, so entry 5 begins at column
        // 14 + 15 = 29.
        EXPECT_EQ(pal.substr(14 + 5 * 3, 2), "3F");  // entries ANDed with $3F
        EXPECT_EQ(line_with(lines, "ram").substr(0, 10), "ram 0000: ");
        EXPECT_EQ(line_with(lines, "frame").substr(0, 11), "frame   0: ");
        // Ten characters up to the colon, then 256 pixels of a space and three characters each:
        // 1034.
        EXPECT_EQ(line_with(lines, "frame").size(), 10u + 256 * 4);
    }
}

TEST(DumpState, GoldenDumpOfSyntheticRom) {
    ASSERT_TRUE(cyctest::boot(cyctest::synthetic_rom()));
    // A few frames are run so that the dump shows a machine at work and not just its power-on
    // values.
    for (int f = 0; f < 4; f++) cyc_run_frame();
    std::string text = cyctest::capture_text(cyc_state_dump_hw);
    // The memory dump without its 240 picture lines, which enter as a digest.
    std::string mem = memory_dump(2048);
    // The picture lines come last in the dump, so everything from here to the end goes into the
    // digest and everything before it stays readable.
    const size_t pic = mem.find("frame   0:");
    ASSERT_NE(pic, std::string::npos);
    // The 64-bit FNV-1a hash: exclusive-or with the byte, then multiply, wrapping at 64 bits. A
    // changed pixel shows up as a single differing line.
    u64 digest = 0xCBF29CE484222325ull;
    for (size_t i = pic; i < mem.size(); i++) digest = (digest ^ (u8)mem[i]) * 0x100000001B3ull;
    char line[64];
    std::snprintf(line, sizeof line, "picture-digest %016llX\n", (unsigned long long)digest);
    text += mem.substr(0, pic) + line;

    const std::string path = std::string(CYC_SOURCE_DIR) + "/tests/core/golden/dump_synthetic.txt";
    // Rewriting reports the test as skipped, not passed, because nothing has been compared.
    if (getenv("CYC_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << text;
        GTEST_SKIP() << "golden dump rewritten: " << path;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing " << path << " (CYC_UPDATE_GOLDEN=1 writes it)";
    std::stringstream golden;
    golden << in.rdbuf();
    const auto want = lines_of(golden.str()), got = lines_of(text);
    // Fatal, so that the loop below cannot read past the shorter list.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
}

}  // namespace

// State hashes: repeatable across identical runs, and each hash moves only
// with the state it covers.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/cyc_hash.h"
#include "tests/core/machine_fixture.h"

namespace {

// Boots the synthetic ROM afresh and hashes after each frame; in each pair `first` is the memory
// hash and `second` the hardware hash. A failed boot returns an empty vector, so callers check the
// size before going on. The machine is left as it stood after the last frame, which HashPoke
// builds on.
std::vector<std::pair<u64, u64>> run_hashes(int frames) {
    std::vector<std::pair<u64, u64>> out;
    std::vector<u8> img = cyctest::synthetic_rom();
    if (!cyctest::boot(img)) return out;
    for (int f = 0; f < frames; f++) {
        cyc_run_frame();
        out.emplace_back(cyc_state_hash_memory(), cyc_state_hash_hw());
    }
    return out;
}

TEST(HashState, IdenticalRunsGiveIdenticalLines) {
    const auto a = run_hashes(6);
    const auto b = run_hashes(6);
    // Two failed boots would give equal empty vectors, and the indexing below needs six entries.
    ASSERT_EQ(a.size(), 6u);
    EXPECT_EQ(a, b);
    // The state moves from frame to frame, so do the hashes.
    EXPECT_NE(a[4].first, a[5].first);
    EXPECT_NE(a[4].second, a[5].second);
}

// One change to the global machine state, and which of the two hashes must move because of it.
struct Poke {
    const char* name;
    void (*change)();
    bool moves_memory;
    bool moves_hw;
};

// Rows with both flags false pin down state that neither hash may pick up. The zapper's aim
// appears twice because it counts only while `attached` is set.
const Poke kPokes[] = {
    {"ram byte", [] { g_cyc_hw.ram[0x400] ^= 0x55; }, true, false},
    {"oam byte", [] { g_cyc_ppu.oam[7] ^= 1; }, true, false},
    {"palette bits 6-7 only", [] { g_cyc_ppu.palette[3] ^= 0xC0; }, false, false},
    {"picture pixel", [] { g_cyc_picture[1000] ^= 1; }, true, false},
    {"apu field", [] { g_cyc_apu.dmc_level ^= 1; }, false, true},
    {"apu channel state outside the table", [] { g_cyc_apu.pulse1_timer ^= 1; }, false, false},
    {"ppu field", [] { g_cyc_ppu.fine_x ^= 1; }, false, true},
    {"ppu decay pointer outside the table", [] { g_cyc_ppu.io_decay_next ^= 1; }, false, false},
    {"bus value", [] { g_cyc_hw.data_bus ^= 1; }, false, true},
    {"cart slot", [] { g_cyc_cart.chr_slots[3] ^= 0x400; }, false, true},
    {"extra lines", [] { g_cyc_extra.scanlines = 20; }, false, true},
    {"zapper aim, none attached", [] { g_cyc_zapper.x = 100; }, false, false},
    {"zapper aim, attached", [] { g_cyc_zapper.attached = 1; g_cyc_zapper.x = 100; }, false, true},
    {"pal phase on ntsc", [] { g_cyc_region.phase = 3; }, false, false},
    {"cpu record", [] { g_cyc_cpu.a ^= 0x80; }, false, false},
};

class HashPoke : public ::testing::TestWithParam<Poke> {};

// No frame runs between the two pairs of hashes, so a difference can come only from the poke.
TEST_P(HashPoke, MovesOnlyItsHash) {
    const Poke& p = GetParam();
    ASSERT_EQ(run_hashes(3).size(), 3u);
    const u64 m0 = cyc_state_hash_memory(), h0 = cyc_state_hash_hw();
    p.change();
    EXPECT_EQ(cyc_state_hash_memory() != m0, p.moves_memory) << p.name;
    EXPECT_EQ(cyc_state_hash_hw() != h0, p.moves_hw) << p.name;
}

INSTANTIATE_TEST_SUITE_P(Fields, HashPoke, ::testing::ValuesIn(kPokes), [](const auto& info) {
    std::string s = info.param.name;
    // gtest accepts only letters, digits and underscores in these names, so "ram byte" becomes
    // "ram_byte"; names must stay distinct after that.
    for (char& ch : s)
        if (!isalnum((unsigned char)ch)) ch = '_';
    return s;
});

TEST(HashState, BlocksFollowTheMixAndPolynomial) {
    // The documented recurrence on a tiny state, worked by hand.
    static u8 ram[2048], ciram[2048], oam[256], pal[32];
    // The picture is hashed from the global, not from an argument, so it has to be cleared for its
    // block to give 0.
    std::memset(g_cyc_picture, 0, sizeof g_cyc_picture);
    ram[2047] = 1;
    u64 h = 7;
    auto mix = [](u64 x, u64 v) { return x ^ (v + 0x9E3779B97F4A7C15ull + (x << 6) + (x >> 2)); };
    h = mix(h, 1);  // RAM: only the last byte is 1
    h = mix(h, 0);  // CIRAM
    h = mix(h, 0);  // OAM and palette
    h = mix(h, 0);  // picture
    // The null blocks of size 0 add no mix step: four mixes make up the whole expected value.
    EXPECT_EQ(cyc_state_hash_blocks(7, ram, ciram, 2048, oam, pal, nullptr, 0, nullptr, 0), h);
    ram[2046] = 1;  // p = 1 * 131 + 1
    // Starts again from 7, with only the RAM block's value changed, from 1 to 132.
    u64 h2 = mix(mix(mix(mix(7, 132), 0), 0), 0);
    EXPECT_EQ(cyc_state_hash_blocks(7, ram, ciram, 2048, oam, pal, nullptr, 0, nullptr, 0), h2);
}

TEST(HashState, FieldTablesCoverTheNamedBytes) {
    // Rows in offset order, no overlap; together they end where the records' named parts end.
    u64 end = 0, bytes = 0;
    for (const CycStateField& f : g_cyc_apu_fields) {
        // A row may start past the previous end, leaving a gap, but not before it.
        EXPECT_GE(f.offset, end) << f.name;
        end = f.offset + f.size;
        bytes += f.size;
    }
    EXPECT_EQ(end, 94u);
    EXPECT_EQ(bytes, 93u);  // byte 55 is padding
    end = 0;
    for (const CycStateField& f : g_cyc_ppu_fields) {
        EXPECT_GE(f.offset, end) << f.name;
        end = f.offset + f.size;
    }
    EXPECT_EQ(end, 272u);
}

}  // namespace

// Public test ROMs for the APU and instruction timing, one row each. They
// report at $6000 (status, DE B0 61, text), so each gets 8 KB of PRG RAM
// through header byte 8 of an in-memory copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/cart/cyc_cart.h"
#include "core/cyc_bus.h"
#include "core/cyc_cpu.h"
#include "core/cyc_machine.h"
#include "core/cyc_run.h"
#include "tests/support/testroms.h"

namespace {

struct RomCase {
    const char* path;
    u32 max_frames;
};

bool boot(const std::string& file) {
    std::vector<uint8_t> img = cyctest::read_file(file);
    if (img.size() < 16) return false;
    img[8] = 1;
    if (!cyc_machine_load_cart(img.data(), img.size())) return false;
    cyc_machine_power_on(0);
    std::memset(&g_cyc_cpu, 0, sizeof g_cyc_cpu);
    g_cyc_cpu.reset_active = 1;
    g_cyc_cpu.reset_request = 1;
    cyc_view_init();
    return true;
}

u8 peek(u16 a) {
    u8 v = 0;
    cyc_bus_peek(a, &v);
    return v;
}

std::string report_text() {
    std::string s;
    for (u16 a = 0x6004; a < 0x7000; a++) {
        const u8 c = peek(a);
        if (!c) break;
        s += (char)c;
    }
    return s;
}

// "" on pass, else the ROM's own text.
std::string run_6000(u32 max_frames) {
    u32 reset_at = 0;
    for (u32 f = 0; f < max_frames; f++) {
        cyc_run_frame();
        if (!(peek(0x6001) == 0xDE && peek(0x6002) == 0xB0 && peek(0x6003) == 0x61)) continue;
        const u8 st = peek(0x6000);
        if (st == 0x80) continue;
        if (st == 0x81) {
            // The ROM asks for a reset a little later.
            if (!reset_at) reset_at = f + 6;
            if (f >= reset_at) {
                g_cyc_cpu.reset_active = 1;
                g_cyc_cpu.reset_request = 1;
                reset_at = 0;
            }
            continue;
        }
        if (st == 0) return "";
        return "status " + std::to_string(st) + ": " + report_text();
    }
    return "timed out, status " + std::to_string(peek(0x6000)) + ": " + report_text();
}

class ApuRom : public ::testing::TestWithParam<RomCase> {};

TEST_P(ApuRom, Passes) {
    const RomCase& c = GetParam();
    CYC_TESTROM_OR_SKIP(path, c.path);
    ASSERT_TRUE(boot(path)) << path;
    EXPECT_EQ(run_6000(c.max_frames), "") << c.path;
}

const RomCase kRoms[] = {
    {"apu_test/rom_singles/1-len_ctr.nes", 1200},
    {"apu_test/rom_singles/2-len_table.nes", 1200},
    {"apu_test/rom_singles/3-irq_flag.nes", 1200},
    {"apu_test/rom_singles/4-jitter.nes", 1200},
    {"apu_test/rom_singles/5-len_timing.nes", 1200},
    {"apu_test/rom_singles/6-irq_flag_timing.nes", 1200},
    {"apu_test/rom_singles/7-dmc_basics.nes", 1200},
    {"apu_test/rom_singles/8-dmc_rates.nes", 1200},
    {"instr_timing/rom_singles/1-instr_timing.nes", 3600},
    {"instr_timing/rom_singles/2-branch_timing.nes", 1200},
};

std::string row_name(const ::testing::TestParamInfo<RomCase>& info) {
    std::string s = info.param.path;
    s = s.substr(0, s.find('/')) + "_" + s.substr(s.rfind('/') + 1);
    for (char& ch : s)
        if (!isalnum((unsigned char)ch)) ch = '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P(Roms, ApuRom, ::testing::ValuesIn(kRoms), row_name);

}  // namespace

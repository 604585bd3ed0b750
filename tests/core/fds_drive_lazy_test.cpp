// The disk drive deferred (its plain steps owed and run at once, the bus in
// step on the cycle of each other step) against the drive stepped every
// cycle: the disk programs run twice from power-on at each alignment, and
// after every frame the drive, the sound channel, the CPU and the disk's
// written bytes match; at the end the samples made (heard runs) and the
// whole event ring match record for record (every record carries its
// cycle), and the deferred run owed steps. With the program's disk
// assistance (the disk-ID check's address known, auto-swap on) the deferred
// run takes the fast cycles with the check's pages hooked: the checks seen,
// the swaps and the whole assistance state match too.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/cart/cyc_cart.h"
#include "core/cyc_apu.h"
#include "core/cyc_cpu.h"
#include "core/cyc_event.h"
#include "core/cyc_machine.h"
#include "core/cyc_ppu.h"
#include "core/cyc_run.h"
#include "core/fds/cyc_fds.h"
#include "core/fds/cyc_fds_hle.h"
#include "tests/tools/fds_material.h"

namespace fm = fds_material;

namespace {

// The timer IRQ repeating with interrupts on (the BIOS's IRQ vector is a
// bare RTI, so the line stays up until the main loop's $4030 read takes the
// flag): its reload changes every frame, and every 8th frame the timer is
// set off once without repeat.
std::vector<u8> timer_program() {
  fm::Asm a(fm::k_demo_load);
  a.lda(0); a.sta(0x2000); a.sta(0x2001);
  a.lda(0x40); a.sta(0x4020); a.lda(0x03); a.sta(0x4021);
  a.lda(0x03); a.sta(0x4022);  // enabled, repeating
  a.b({0x58});                 // CLI
  a.label("main");
  a.wait_vblank("m1");
  a.op8(0xE6, 0x10);                            // INC $10
  a.op8(0xA5, 0x10); a.op8(0x29, 0x3F); a.sta(0x4020);
  a.op8(0xA5, 0x10); a.op8(0x29, 0x07); a.branch(0xD0, "rep");
  a.lda(0x02); a.sta(0x4022);  // once
  a.branch(0xD0, "poll");
  a.label("rep"); a.lda(0x03); a.sta(0x4022);
  a.label("poll"); a.b({0xA2, 200});            // LDX #200
  a.label("loop"); a.ldaa(0x4030); a.op8(0x29, 1); a.branch(0xF0, "skip");
  a.op8(0xE6, 0x11);                            // INC $11: flags seen
  a.label("skip"); a.b({0xCA}); a.branch(0xD0, "loop");
  a.jump(0x4C, "main");
  if (!a.finish()) return {};
  return a.code;
}

// The disk-ID check over and over with the DMC's DMA stealing cycles at
// shifting places (before and between the routine's first two reads): JSR
// to the routine, data reads of its first two bytes (never one cycle
// apart), and a JSR to the NOP before it, whose second cycle reads the
// routine's first byte just before its opcode fetch. It checks in four
// frames of every 32 (auto-swap gets the others to swap in) and asks for
// the other side every 32 frames. Calls counted at $13/$14.
std::vector<u8> id_check_program() {
  fm::Asm a(fm::k_demo_load);
  a.lda(0); a.sta(0x2000); a.sta(0x2001);
  a.lda(0x8F); a.sta(0x4010);  // loop, fastest rate
  a.lda(0x00); a.sta(0x4012);  // $C000
  a.lda(0xFF); a.sta(0x4013);
  a.lda(0x10); a.sta(0x4015);
  a.lda(0); a.stz(0x13); a.stz(0x14);
  a.label("main");
  a.wait_vblank("v");
  a.op8(0xE6, 0x10);                                  // INC $10
  a.op8(0xA5, 0x10); a.op8(0x29, 0x1C); a.branch(0xD0, "main");
  a.op8(0xA5, 0x10); a.op8(0x29, 0x20); a.branch(0xD0, "other");
  a.imm(0xA9, "id0", 1); a.stz(0x00); a.imm(0xA9, "id0", 2); a.stz(0x01);
  a.jump(0x4C, "go");
  a.label("other");
  a.imm(0xA9, "id1", 1); a.stz(0x00); a.imm(0xA9, "id1", 2); a.stz(0x01);
  a.label("go");
  a.b({0xA0, 200});                                   // LDY #200
  a.label("loop");
  a.op(0x20, fm::k_id_check);
  a.op8(0xE6, 0x13); a.branch(0xD0, "n1"); a.op8(0xE6, 0x14); a.label("n1");
  a.ldaa(fm::k_id_check); a.ldaa(fm::k_id_check + 1);
  a.op(0x20, fm::k_id_check - 1);
  a.op8(0xE6, 0x13); a.branch(0xD0, "n2"); a.op8(0xE6, 0x14); a.label("n2");
  a.op8(0xA5, 0x13); a.op8(0x29, 0x07); a.b({0xAA});  // LDA $13 AND #7 TAX
  a.label("d"); a.b({0xCA}); a.branch(0x10, "d");     // DEX BPL
  a.b({0x88}); a.branch(0xD0, "loop");                // DEY BNE
  a.jump(0x4C, "main");
  a.label("id0");
  for (u8 v : fm::disk_id(0)) a.b({v});
  a.label("id1");
  for (u8 v : fm::disk_id(1)) a.b({v});
  if (!a.finish()) return {};
  return a.code;
}

// The programs' work done: the demo's result, the write program's run
// count, the sound program's frames, the timer flags seen.
bool demo_ran() { return g_cyc_cart.ram[0] == fm::k_result[0] && g_cyc_cart.ram[1] == fm::k_result[1]; }
bool write_ran() { return g_cyc_hw.ram[0x10] != 0; }
bool sound_ran() { return g_cyc_hw.ram[0x10] >= 20; }
bool timer_ran() { return g_cyc_hw.ram[0x11] != 0; }
// Every call seen as one check (none missed, none doubled), and sides swapped.
bool id_checks_ran() {
  const u32 calls = g_cyc_hw.ram[0x13] | g_cyc_hw.ram[0x14] << 8;
  return calls > 1000 && (u16)g_fds_hle.id_checks == calls && g_fds_hle.swaps_other >= 2;
}

struct Case {
  const char* name;
  std::vector<u8> (*program)();
  u32 frames;
  bool hold_a;  // the demo keeps the motor on (reading) while A is held
  bool heard;   // sound output on: the channel runs with the APU
  bool (*ran)();
  bool assist;  // the program's disk assistance on two sides of the program
};

const Case kCases[] = {
    {"demo_reading", fm::demo_program, 100, true, false, demo_ran, false},
    {"demo_heard", fm::demo_program, 100, true, true, demo_ran, false},
    {"write", fm::write_program, 110, false, false, write_ran, false},
    {"sound", fm::sound_program, 80, false, false, sound_ran, false},
    {"sound_heard", fm::sound_program, 80, false, true, sound_ran, false},
    {"timer", timer_program, 60, false, false, timer_ran, false},
    {"demo_assisted", fm::demo_program, 100, true, false, demo_ran, true},
    {"id_checks_assisted", id_check_program, 160, false, false, id_checks_ran, true},
    {"id_checks_assisted_heard", id_check_program, 160, false, true, id_checks_ran, true},
};

// What the drive's deferral could change, after a frame.
struct Frame {
  CycFdsDrive drive;
  CycFdsAudio audio;
  CycCpu cpu;
  CycFdsHle hle;
  int side;
  u64 cycles;
  u64 change_hash;
  u64 events;
  u8 ram[0x800];
};

struct Trace {
  std::vector<Frame> frames;
  std::vector<i16> samples;
  std::vector<CycEvent> ring;
  u64 owed;
  u64 hooked;  // reads of the check's hooked pages by the fast cycles
};

bool boot(const std::vector<u8>& image, u32 align, bool heard, bool assist) {
  cyc_apu_set_output(0, 0);
  std::memset(&g_cyc_audio_out, 0, sizeof g_cyc_audio_out);
  CycFdsOptions o = {};
  const std::vector<u8> bios = fm::bios();
  if (!cyc_fds_load_image(image.data(), image.size(), &o) || !cyc_fds_cart_load(bios.data())) return false;
  // As the program sets it up: the built-in anchor of this BIOS, auto-swap
  // from the settings.
  g_fds_hle = CycFdsHle{};
  CycFdsHleSources& s = g_fds_hle_sources;
  s = CycFdsHleSources{-1, -1, -1, -1, -1, -1, -1, -1, 1, 0, 0, 0};
  s.settings_auto = assist ? 1 : -1;
  g_fds_hle_anchor = assist ? cyc_fds_hle_toml_load(nullptr, fm::k_bios_crc) : 0;
  s.anchor_known = g_fds_hle_anchor != 0;
  s.side_count = g_fds_side_count;
  s.readable_sides = cyc_fds_hle_readable_sides();
  cyc_fds_hle_apply();
  if (assist && (g_fds_hle.id_check != fm::k_id_check || !g_fds_hle.auto_swap)) return false;
  cyc_machine_power_on(align);
  std::memset(&g_cyc_cpu, 0, sizeof g_cyc_cpu);
  g_cyc_cpu.reset_active = 1;
  g_cyc_cpu.reset_request = 1;
  cyc_view_init();
  // Both runs' rings from nothing, their frames counted from 0.
  g_cyc_events_total = 0;
  std::memset(g_cyc_event_totals, 0, sizeof g_cyc_event_totals);
  g_cyc_frame = 0;
  g_fds_drive_owed_total = 0;
  g_fds_hook_reads = 0;
  cyc_apu_set_output(heard ? 1 : 0, 48000);
  g_cyc_audio_ring_read = g_cyc_audio_ring_write;
  return true;
}

bool run(const Case& c, const std::vector<u8>& image, u32 align, bool lazy, Trace* out) {
  if (!boot(image, align, c.heard, c.assist)) return false;
  g_cyc_ppu_no_lazy = lazy ? 0 : 1;
  for (u32 f = 0; f < c.frames; f++) {
    g_cyc_apu.buttons[0] = c.hold_a && f >= 30 && f < 90 ? 0x80 : 0;
    cyc_run_frame();
    Frame r;
    std::memset(&r, 0, sizeof r);
    r.drive = g_cyc_cart.fds_drive;
    r.audio = g_cyc_cart.fds_audio;
    r.cpu = g_cyc_cpu;
    r.hle = g_fds_hle;
    r.side = g_fds_current_side;
    r.cycles = g_cyc_hw.cycles;
    r.change_hash = g_fds_change_hash;
    r.events = g_cyc_events_total;
    std::memcpy(r.ram, g_cyc_hw.ram, sizeof r.ram);
    out->frames.push_back(r);
    for (; g_cyc_audio_ring_read != g_cyc_audio_ring_write;
         g_cyc_audio_ring_read = (g_cyc_audio_ring_read + 1) & CYC_AUDIO_RING_MASK)
      out->samples.push_back(g_cyc_audio_ring[g_cyc_audio_ring_read]);
  }
  cyc_apu_set_output(0, 0);
  g_cyc_ppu_no_lazy = 0;
  g_cyc_apu.buttons[0] = 0;
  const u64 n = g_cyc_events_total < CYC_EVENT_CAPACITY ? g_cyc_events_total : CYC_EVENT_CAPACITY;
  if (g_cyc_events) out->ring.assign(g_cyc_events, g_cyc_events + n);
  out->owed = g_fds_drive_owed_total;
  out->hooked = g_fds_hook_reads;
  // The hooks are on only while the fast cycles run.
  for (u32 w : g_cyc_cart.prg_slots)
    if (w & CYC_SLOT_HOOK) return false;
  return true;
}

struct DriveLazy : testing::TestWithParam<std::pair<const Case*, u32>> {};

TEST_P(DriveLazy, SameAsSteppedEveryCycle) {
  const Case& c = *GetParam().first;
  const u32 align = GetParam().second;
  const std::vector<u8> prog = c.program();
  ASSERT_FALSE(prog.empty()) << "the program does not assemble";
  std::vector<std::vector<u8>> sides = {fm::side(fm::program_blocks(prog, 0), false)};
  if (c.assist) sides.push_back(fm::side(fm::program_blocks(prog, 1), false));
  const std::vector<u8> image = fm::headered(sides);
  Trace step, lazy;
  ASSERT_TRUE(run(c, image, align, false, &step));
  ASSERT_TRUE(run(c, image, align, true, &lazy));
  EXPECT_TRUE(c.ran()) << "the program did not get loaded or did not do its work";
  EXPECT_EQ(step.owed, 0u) << "the drive was deferred while held in step";
  EXPECT_GT(lazy.owed, 0u) << "the drive never ran deferred";
  EXPECT_EQ(step.hooked, 0u) << "hooked reads while held in step";
  if (c.assist) {
    EXPECT_GT(lazy.hooked, 0u) << "the fast cycles never ran the hooked pages";
  } else {
    EXPECT_EQ(lazy.hooked, 0u) << "pages hooked with no check address known";
  }
  ASSERT_EQ(step.frames.size(), lazy.frames.size());
  for (size_t f = 0; f < step.frames.size(); f++) {
    const Frame &a = step.frames[f], &b = lazy.frames[f];
    ASSERT_EQ(std::memcmp(&a.drive, &b.drive, sizeof a.drive), 0) << "the drive differs after frame " << f;
    ASSERT_EQ(std::memcmp(&a.audio, &b.audio, sizeof a.audio), 0) << "the sound differs after frame " << f;
    ASSERT_EQ(std::memcmp(&a.cpu, &b.cpu, sizeof a.cpu), 0) << "the CPU differs after frame " << f;
    ASSERT_EQ(a.hle.id_checks, b.hle.id_checks) << "the checks seen differ after frame " << f;
    ASSERT_EQ(std::memcmp(&a.hle, &b.hle, sizeof a.hle), 0) << "the assistance differs after frame " << f;
    ASSERT_EQ(a.side, b.side) << "the side in the drive differs after frame " << f;
    ASSERT_EQ(a.cycles, b.cycles) << "after frame " << f;
    ASSERT_EQ(a.change_hash, b.change_hash) << "the written bytes differ after frame " << f;
    ASSERT_EQ(a.events, b.events) << "the event count differs after frame " << f;
    ASSERT_EQ(std::memcmp(a.ram, b.ram, sizeof a.ram), 0) << "the RAM differs after frame " << f;
  }
  if (c.heard) {
    EXPECT_GT(step.samples.size(), 48000u) << "no sound was made";
  }
  EXPECT_TRUE(step.samples == lazy.samples) << "the samples differ";
  ASSERT_EQ(step.ring.size(), lazy.ring.size());
  for (size_t i = 0; i < step.ring.size(); i++)
    ASSERT_EQ(std::memcmp(&step.ring[i], &lazy.ring[i], sizeof(CycEvent)), 0)
        << "event " << i << " differs: " << g_cyc_event_kind_names[step.ring[i].kind] << " at cycle "
        << step.ring[i].cycle << " in step, " << g_cyc_event_kind_names[lazy.ring[i].kind] << " at cycle "
        << lazy.ring[i].cycle << " deferred";
}

std::vector<std::pair<const Case*, u32>> cases() {
  std::vector<std::pair<const Case*, u32>> v;
  for (const Case& c : kCases)
    for (u32 a = 0; a < 4; a++) v.push_back({&c, a});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Disks, DriveLazy, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<std::pair<const Case*, u32>>& info) {
                           return std::string(info.param.first->name) + "_align" +
                                  std::to_string(info.param.second);
                         });

}  // namespace

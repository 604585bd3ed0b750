// Disk programs end to end: the synthetic BIOS loads the demo disk headless
// (result, picture, tone, drive events, hashes), the start-up texts and exit
// codes, scripted ejects and inserts; save states of a disk program.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/cart/cyc_cart.h"
#include "core/fds/cyc_fds.h"
#include "tests/host/program_run.h"
#include "tests/host/state_support.h"
#include "tests/tools/fds_material.h"

namespace fm = fds_material;
using progrun::run;
using progrun::slurp;

namespace {

// This declares `d` in the test that uses it, so it cannot be wrapped in a block of its own. A
// failed assertion returns from the enclosing test, so the macro must stand before any use of the
// material.
#define REQUIRE_MATERIAL()                                                             \
  const std::string d = progrun::disk_material();                                                    \
  ASSERT_FALSE(d.empty()) << "tests/tools/make_disk did not run";                       \
  ASSERT_EQ(access(progrun::k_program.c_str(), X_OK), 0) << "build the program first"

// Palette value at (x, y) of a --mem-out picture.
int pixel(const std::string& mem, int x, int y) {
  // The row number is padded to three places, so row 8 is looked up as "frame   8:".
  char key[32];
  std::snprintf(key, sizeof key, "frame %3d:", y);
  const size_t at = mem.find(key);
  if (at == std::string::npos) return -1;
  // Each value takes four characters after the colon, and strtol skips the blanks in front of it.
  // For x = 84 the read starts 336 characters past the colon. A row that is not in the dump gives
  // -1, which no palette value equals.
  return (int)std::strtol(mem.c_str() + at + std::strlen(key) + 4 * x, nullptr, 16);
}

// Main frequency of a 16-bit mono WAV from its rising zero crossings.
double tone_hz(const std::string& wav, double skip_seconds) {
  if (wav.size() < 44) return 0;
  // The rate is taken as 48000 and not read from the header. Past the 44 header bytes each sample
  // is two bytes, so skipping 1.0 second starts at byte 96044.
  const size_t rate = 48000, first = 44 + 2 * (size_t)(skip_seconds * rate);
  std::vector<double> s;
  // The bytes are joined low first as unsigned values, so a low byte of 0x80 or more does not
  // spread its sign. The cast to 16 bits then restores the sign of the sample.
  for (size_t i = first; i + 1 < wav.size(); i += 2) s.push_back((int16_t)((u8)wav[i] | (u8)wav[i + 1] << 8));
  // Less than half a second of sound gives 0, which fails the caller's frequency check.
  if (s.size() < rate / 2) return 0;
  // Crossings are counted around the average level, because a tone sitting on a constant offset
  // might never cross zero itself.
  double mean = 0;
  for (double v : s) mean += v;
  mean /= (double)s.size();
  size_t crossings = 0, first_cross = 0, last_cross = 0;
  for (size_t i = 1; i < s.size(); i++)
    if (s[i - 1] - mean < 0 && s[i] - mean >= 0) {
      if (!crossings) first_cross = i;
      last_cross = i;
      crossings++;
    }
  if (crossings < 2) return 0;
  // The span from the first to the last crossing holds one period fewer than there are crossings.
  // With 11 crossings over 1000 samples this is 10 * 48000 / 1000 = 480 Hz.
  return (double)(crossings - 1) * rate / (double)(last_cross - first_cross);
}

TEST(FdsRun, DemoLoadsDrawsPlaysAndWritesItsResult) {
  REQUIRE_MATERIAL();
  const std::string out = progrun::temp_dir();
  const auto r = run({d + "/demo.fds", "--fds-bios", d + "/bios.rom", "--frames", "200", "--mem-out",
                      out + "/m.txt", "--mem-frame", "199", "--screenshot", out + "/s.png", "--wav-out",
                      out + "/a.wav", "--ring-out", out + "/r.txt"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("fds: " + d + "/demo.fds, 1 side, BIOS " + d + "/bios.rom (CRC32 5E607DCF), drive loaded\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("fds: side 0 in the drive at exit, 0 disk bytes written, 0 disk saves written (no "
                       "--save-file: in memory only), "),
            std::string::npos);
  const std::string mem = slurp(out + "/m.txt");
  EXPECT_NE(mem.find("wram 0000: A5 5A"), std::string::npos);
  // The bars are 64 pixels wide; reading 20 pixels into each, at x = 20, 84, 148 and 212, keeps
  // clear of their edges.
  for (int bar = 0; bar < 4; bar++) EXPECT_EQ(pixel(mem, 64 * bar + 20, 120), fm::k_bars[bar]) << bar;
  // The first byte of a PNG signature is not a letter, so the comparison starts at the second.
  EXPECT_EQ(slurp(out + "/s.png").substr(1, 3), "PNG");
  // The first second is left out so that the silence while the disk loads does not distort the
  // measured tone.
  const double hz = tone_hz(slurp(out + "/a.wav"), 1.0);
  EXPECT_NEAR(hz, fm::k_tone_hz, fm::k_tone_hz * 0.01);
  const std::string ring = slurp(out + "/r.txt");
  // Only the presence of each event is checked, not its order.
  for (const char* ev : {"fds.motor on", "fds.rewind", "fds.ready", "fds.crc good", "fds.motor off"})
    EXPECT_NE(ring.find(ev), std::string::npos) << ev;
}

TEST(FdsRun, OtherFormsHashesAndTheSideFileBios) {
  REQUIRE_MATERIAL();
  const std::string out = progrun::temp_dir();
  struct Form {
    const char* image;
    const char* bios;
  } forms[] = {{"demo_headerless.fds", "bios.rom"}, {"demo.qd", "bios.rom"}, {"demo.fds", "other.rom"}};
  for (const Form& f : forms) {
    SCOPED_TRACE(f.image);
    const auto r = run({d + "/" + f.image, "--fds-bios", d + "/" + f.bios, "--frames", "40", "--mem-out",
                        out + "/m.txt", "--mem-frame", "39"});
    // The forms share one dump file, so a failed run must end the test here, before an earlier
    // form's dump is read as its own.
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(slurp(out + "/m.txt").find("wram 0000: A5 5A"), std::string::npos);
  }
  // Two runs with the motor held running give identical hash lines.
  progrun::Result runs[2];
  std::string hashes[2];
  std::FILE* in = std::fopen((out + "/pad.txt").c_str(), "w");
  std::fputs("0 A\n", in);
  // The input script has to be closed before the runs start, or its text could still sit in this
  // process's buffer.
  std::fclose(in);
  for (int i = 0; i < 2; i++) {
    const std::string h = out + "/h" + std::to_string(i);
    runs[i] = run({d + "/demo.fds", "--fds-bios", d + "/bios.rom", "--frames", "60", "--input", out + "/pad.txt",
                   "--hash-out", h});
    ASSERT_EQ(runs[i].rc, 0) << runs[i].err;
    hashes[i] = slurp(h);
  }
  // Two empty hash files would also compare equal.
  EXPECT_FALSE(hashes[0].empty());
  EXPECT_EQ(hashes[0], hashes[1]);
}

TEST(FdsRun, StartFailures) {
  REQUIRE_MATERIAL();
  // The image also serves as a wrong BIOS: its 65516 bytes are a 16-byte header and one side of
  // 65500.
  const std::string img = d + "/demo.fds", bios = d + "/bios.rom";
  struct Row {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    // The text has to appear somewhere in stderr. Some rows spell one file in two ways, such as
    // /s.x and /./s.x, so a plain comparison of path strings would not be enough. In the option
    // words a comma separates but a plus does not: "all,turbo" is faulted at "turbo", "x+all" as a
    // whole.
    std::string text;
  } rows[] = {
      {{img, "--fds-bios", img, "--frames", "1"}, {}, img + " (--fds-bios) is not the FDS BIOS: 65516 bytes, CRC32 "},
      {{img, "--frames", "1"}, {}, img + " needs the Famicom Disk System BIOS, and none is selected.\nTo provide it, give "
                                   "--fds-bios FILE, or build with game.toml [fds] bios"},
      {{img, "--fds-bios", d + "/none.rom", "--frames", "1"}, {}, "Cannot read the FDS BIOS " + d + "/none.rom (--fds-bios)."},
      {{img, "--fds-bios", bios, "--frames", "1", "--region", "pal"}, {}, "PAL timing is not supported for FDS\n"},
      {{img, "--fds-bios", bios, "--acccoin"}, {}, "--acccoin/--spam need a cartridge\n"},
      {{img, "--fds-bios", bios, "--frames", "1", "--save-file", d + "/DEMO.fds"}, {},
       d + "/DEMO.fds is the disk image; saves never write the image\n"},
      {{img, "--fds-bios", bios, "--frames", "1", "--save-file", img}, {}, img + " is the disk image; saves never write the image\n"},
      {{img, "--fds-bios", bios, "--frames", "1", "--save-file", d + "/s.x", "--fds-export-ips", d + "/./s.x"}, {},
       "the disk save and --fds-export-ips must be different files\n"},
      {{d + "/demo.qd", "--fds-bios", bios, "--frames", "1", "--fds-export-ips", d + "/q.ips"}, {},
       "--fds-export-ips / --fds-import-ips: Mesen 0.9.9 has no .qd saves\n"},
      {{img, "--fds-bios", bios, "--frames", "1", "--fds-hle", "all,turbo"}, {},
       "--fds-hle: unknown word at 'turbo' (auto-swap, fast-load, all, off)\n"},
      {{img, "--fds-bios", bios, "--frames", "1"}, {{"VADOROVOV_FDS_HLE", "x+all"}},
       "VADOROVOV_FDS_HLE: unknown word at 'x+all' (auto-swap, fast-load, all, off)\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const auto r = run(row.args, 60, row.env);
    EXPECT_EQ(r.rc, 2);
    EXPECT_NE(r.err.find(row.text), std::string::npos) << r.err;
  }
}

TEST(FdsRun, ScriptedEjectAndInsertMoveTheSide) {
  REQUIRE_MATERIAL();
  const std::string img = d + "/demo.fds", bios = d + "/bios.rom";
  auto r = run({img, "--fds-bios", bios, "--frames", "40", "--fds-event", "30:eject"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("[cyc disk] f=30 eject\n"), std::string::npos) << r.out;
  // Side -1 stands for an empty drive.
  EXPECT_NE(r.out.find("fds: side -1 in the drive at exit"), std::string::npos);
  // The reverse case: the drive starts empty and side 0 goes in at frame 5.
  r = run({img, "--fds-bios", bios, "--frames", "40", "--fds-boot-disk", "none", "--fds-event", "5:insert=0"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("drive empty\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("fds: side 0 in the drive at exit"), std::string::npos) << r.out;
}

// ---- save states of a disk program -------------------------------------------------

bool boot_demo(u32 profile = 0) {
  const std::vector<u8> img = fm::headered({fm::side(fm::demo_blocks(), false)});
  CycFdsOptions o = {};
  o.profile = profile;
  const std::vector<u8> bios = fm::bios();
  // The section list is global and a test may boot more than once, so it is emptied before the
  // load.
  g_cyc_state_section_count = 0;
  g_cyc_state_host_hook = {cyc_disk_action_state_save, cyc_disk_action_state_load};
  // The BIOS is loaded only if the image was accepted, and a failure of either returns before the
  // machine is powered on.
  if (!cyc_fds_load_image(img.data(), img.size(), &o) || !cyc_fds_cart_load(bios.data())) return false;
  cyc_machine_power_on(0);
  // The registers are cleared before the two reset flags are set; the other way round the clearing
  // would wipe the flags.
  std::memset(&g_cyc_cpu, 0, sizeof g_cyc_cpu);
  g_cyc_cpu.reset_active = 1;
  g_cyc_cpu.reset_request = 1;
  cyc_view_init();
  g_cyc_frame = 0;
  g_cyc_trace_on = 1;
  // Hash and count restart at zero so that each boot can be compared with another from the same
  // point. Tracing stays on after the return, and the tests switch it off at their end.
  g_cyc_trace_hash = 0;
  g_cyc_trace_count = 0;
  return true;
}

TEST(FdsState, MotorRunningStateContinuesWithIdenticalHashes) {
  // A held: the demo keeps the motor running after its load (frame ~22).
  ASSERT_NO_FATAL_FAILURE(statetest::expect_loaded_run_matches(
      [] { return boot_demo(); }, [] { g_cyc_apu.buttons[0] = 0x80; }, 40, 30, 3));
  // Without this check the hashes could match on a drive that had already stopped, and the running
  // motor would go untested.
  EXPECT_EQ(g_cyc_cart.fds_drive.motor_on, 1);
  g_cyc_trace_on = 0;
}

TEST(FdsState, RefusedForAnotherProfileOrABadSoundIndex) {
  ASSERT_TRUE(boot_demo(2));
  for (int i = 0; i < 30; i++) cyc_run_frame();
  const std::vector<u8> good = statetest::write_state();
  // The unchanged state must load first, so that the refusals below can be put down to the edits.
  ASSERT_EQ(statetest::read_state(good), "");
  statetest::StateFile f(good);
  ASSERT_NE(f.find("FDSM"), nullptr);
  ASSERT_EQ(f.find("FDSH")->data.size(), 80u);
  // The plus turns each lambda into a plain function pointer, giving the list a single type. Each
  // value is one past its range: positions run from 0 to 63 and the volume from 0 to 3.
  for (auto edit : {+[](CycCart& c) { c.fds_audio.wave_pos = 64; }, +[](CycCart& c) { c.fds_audio.mod_pos = 64; },
                    +[](CycCart& c) { c.fds_audio.master_vol = 4; }}) {
    // Each edit starts from a fresh copy, so only one field is wrong at a time.
    statetest::StateFile e(good);
    edit(*e.record<CycCart>("CART"));
    EXPECT_EQ(statetest::read_state(e.bytes()), "save state sections do not match this machine");
  }
  // A state that lacks this section gets the same message as one from another profile.
  statetest::StateFile no_fdsh(good);
  no_fdsh.remove("FDSH");
  EXPECT_EQ(statetest::read_state(no_fdsh.bytes()), "save state of another disk image or FDS options");
  // Image and BIOS are the same as before; only the profile differs from the one the state was
  // written under.
  ASSERT_TRUE(boot_demo(0));
  EXPECT_EQ(statetest::read_state(good), "save state of another disk image or FDS options");
  g_cyc_trace_on = 0;
}

}  // namespace

// The program run headless: identical hash files, screenshots that decode to
// the colours a ROM wrote, WAV size, input scripts, output errors, the
// accuracy harness, and the NROM test ROMs read through --mem-frame/--mem-out.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "core/cyc_ppu.h"
#include "host/cyc_headless.h"
#include "tests/host/program_run.h"
#include "tests/support/full_disk.h"
#include "tests/support/testroms.h"

namespace {

// The sanitizers slow the program several times over: that build runs only a
// handful of the test-ROM rows and leaves the long AccuracyCoin run to the
// normal build.
#if defined(__SANITIZE_ADDRESS__) || defined(CYC_SANITIZE_BUILD)
constexpr bool k_sanitized = true;
#else
constexpr bool k_sanitized = false;
#endif

const std::string k_program = CYC_BINARY_DIR "/arcade-vorn";

std::string temp_dir() { return cyctest::make_temp_dir("cyc_headless"); }

std::string read_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& b) {
  std::ofstream(path, std::ios::binary).write((const char*)b.data(), (std::streamsize)b.size());
}

using progrun::Result;
using progrun::run;

#define REQUIRE_PROGRAM() \
  if (access(k_program.c_str(), X_OK) != 0) FAIL() << "build " << k_program << " first"

// A 16 KB NROM image with `code` at $C000, NMI and IRQ on an RTI at the end.
std::vector<uint8_t> nrom(const std::vector<uint8_t>& code) {
  std::vector<uint8_t> img(16 + 16384 + 8192, 0);
  const uint8_t head[] = {'N', 'E', 'S', 0x1A, 1, 1, 0, 0};
  memcpy(img.data(), head, sizeof head);
  uint8_t* prg = img.data() + 16;
  memcpy(prg, code.data(), code.size());
  prg[0x3FF0] = 0x40;  // RTI at $FFF0
  const uint16_t vec[3] = {0xFFF0, 0xC000, 0xFFF0};
  for (int i = 0; i < 3; i++) {
    prg[0x3FFA + 2 * i] = (uint8_t)vec[i];
    prg[0x3FFA + 2 * i + 1] = (uint8_t)(vec[i] >> 8);
  }
  return img;
}

// Shows backdrop colour $21, then after 30 more vertical blanks $16; pad 1
// is read every frame into $10 (so an input script changes memory).
std::vector<uint8_t> colour_rom() {
  return nrom({
      0x78, 0xD8, 0xA2, 0xFF, 0x9A,              // $C000 SEI CLD LDX #$FF TXS
      0xA9, 0x00, 0x8D, 0x00, 0x20,              // LDA #0 STA $2000
      0x8D, 0x01, 0x20,                          // STA $2001
      0x2C, 0x02, 0x20, 0x10, 0xFB,              // $C00D BIT $2002 BPL
      0x2C, 0x02, 0x20, 0x10, 0xFB,              // $C012 BIT $2002 BPL
      0xA9, 0x21, 0x20, 0x40, 0xC0,              // LDA #$21 JSR $C040
      0xA2, 0x1E,                                // LDX #30
      0x20, 0x60, 0xC0,                          // $C01E JSR $C060 (wait a frame, read pad)
      0xCA, 0xD0, 0xFA,                          // DEX BNE $C01E
      0xA9, 0x16, 0x20, 0x40, 0xC0,              // LDA #$16 JSR $C040
      0x20, 0x60, 0xC0, 0x4C, 0x29, 0xC0,        // $C029 JSR $C060 JMP $C029
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      // $C040: palette 0 = A, then v = 0
      0xA0, 0x3F, 0x8C, 0x06, 0x20, 0xA0, 0x00, 0x8C, 0x06, 0x20, 0x8D, 0x07, 0x20,
      0x8C, 0x06, 0x20, 0x8C, 0x06, 0x20, 0x60,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      // $C060: wait for vertical blank, then shift pad 1 into $10
      0x2C, 0x02, 0x20, 0x10, 0xFB,              // BIT $2002 BPL
      0xA9, 0x01, 0x8D, 0x16, 0x40, 0xA9, 0x00, 0x8D, 0x16, 0x40,  // strobe
      0xA0, 0x08,                                // LDY #8
      0xAD, 0x16, 0x40, 0x4A, 0x26, 0x10,        // LDA $4016 LSR A ROL $10
      0x88, 0xD0, 0xF7,                          // DEY BNE
      0x60,
  });
}

TEST(Headless, HashFilesOfTwoRunsAreIdentical) {
  REQUIRE_PROGRAM();
  CYC_TESTROM_OR_SKIP(rom, "other/nestest.nes");
  std::string dir = temp_dir();
  Result a = run({rom, "--frames", "120", "--hash-out", dir + "/a.txt"});
  Result b = run({rom, "--frames", "120", "--hash-out", dir + "/b.txt"});
  ASSERT_EQ(a.rc, 0) << a.err;
  ASSERT_EQ(b.rc, 0) << b.err;
  std::string ha = read_text(dir + "/a.txt");
  EXPECT_EQ(ha, read_text(dir + "/b.txt"));
  std::istringstream lines(ha);
  std::string line;
  int n = 0;
  const std::regex form(
      "\\d+ trace=[0-9A-F]{16} mem=[0-9A-F]{16} PC=[0-9A-F]{4} A=[0-9A-F]{2} X=[0-9A-F]{2} Y=[0-9A-F]{2} "
      "S=[0-9A-F]{2} P=[0-9A-F]{2} int=[01][01] cycles=\\d+ hw=[0-9A-F]{16}");
  while (std::getline(lines, line)) {
    EXPECT_EQ(line.rfind(std::to_string(n) + " ", 0), 0u) << line;
    EXPECT_TRUE(std::regex_match(line, form)) << line;
    n++;
  }
  EXPECT_EQ(n, 120);
  EXPECT_NE(a.out.find("mode=native frames=120 cycles="), std::string::npos) << a.out;
}

TEST(Headless, ScreenshotsDecodeToTheRomColours) {
  REQUIRE_PROGRAM();
  std::string dir = temp_dir();
  write_bytes(dir + "/colour.nes", colour_rom());
  Result r = run({dir + "/colour.nes", "--frames", "100", "--screenshot", dir + "/shot.png", "--shot-every", "20"});
  ASSERT_EQ(r.rc, 0) << r.err;
  cyc_ppu_build_palette();
  auto check = [&](const std::string& name, uint32_t argb) {
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(name.c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr) << name;
    ASSERT_EQ(w, 256);
    ASSERT_EQ(h, 240);
    int wrong = 0;
    for (int i = 0; i < w * h; i++)
      wrong += px[3 * i] != ((argb >> 16) & 255) || px[3 * i + 1] != ((argb >> 8) & 255) || px[3 * i + 2] != (argb & 255);
    stbi_image_free(px);
    EXPECT_EQ(wrong, 0) << name;
  };
  for (const char* n : {"shot_00000.png", "shot_00020.png", "shot_00040.png", "shot_00060.png", "shot_00080.png"})
    EXPECT_EQ(access((dir + "/" + n).c_str(), F_OK), 0) << n;
  check(dir + "/shot_00020.png", g_cyc_palette_rgba[0x21]);
  check(dir + "/shot_00080.png", g_cyc_palette_rgba[0x16]);
  check(dir + "/shot.png", g_cyc_palette_rgba[0x16]);
}

TEST(Headless, WavOutputHasTheRightSize) {
  REQUIRE_PROGRAM();
  std::string dir = temp_dir();
  write_bytes(dir + "/colour.nes", colour_rom());
  Result r = run({dir + "/colour.nes", "--frames", "120", "--wav-out", dir + "/a.wav"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("audio: 48000 Hz, nes output stage (the board's default)\n"), std::string::npos) << r.out;
  std::string wav = read_text(dir + "/a.wav");
  ASSERT_GE(wav.size(), 44u);
  auto u32at = [&](size_t o) {
    return (uint32_t)(uint8_t)wav[o] | (uint32_t)(uint8_t)wav[o + 1] << 8 | (uint32_t)(uint8_t)wav[o + 2] << 16 |
           (uint32_t)(uint8_t)wav[o + 3] << 24;
  };
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u32at(24), 48000u);
  uint32_t data = u32at(40);
  EXPECT_EQ(data, wav.size() - 44);
  EXPECT_EQ(u32at(4), 36 + data);
  // 120 frames at 60.0988 Hz are about 95,840 samples.
  double samples = data / 2.0;
  EXPECT_NEAR(samples, 48000.0 * 120 / 60.0988, 48000.0 * 0.01);
}

TEST(Headless, InputScriptChangesTheHash) {
  REQUIRE_PROGRAM();
  std::string dir = temp_dir();
  write_bytes(dir + "/colour.nes", colour_rom());
  std::ofstream(dir + "/press.txt") << "# press A at frame 40, release at 50\n40 A\n50 -\n";
  std::ofstream(dir + "/late.txt") << "500 A\n";
  Result plain = run({dir + "/colour.nes", "--frames", "60", "--hash-out", dir + "/plain.txt"});
  Result press = run({dir + "/colour.nes", "--input", dir + "/press.txt", "--hash-out", dir + "/press.h", "--frames", "60"});
  Result late = run({dir + "/colour.nes", "--input", dir + "/late.txt", "--hash-out", dir + "/late.h", "--frames", "60"});
  ASSERT_EQ(plain.rc, 0) << plain.err;
  ASSERT_EQ(press.rc, 0) << press.err;
  ASSERT_EQ(late.rc, 0) << late.err;
  EXPECT_NE(press.out.find("input: 2 steps, 0 disk events from " + dir + "/press.txt\n"), std::string::npos);
  std::vector<std::string> a, b;
  std::istringstream sa(read_text(dir + "/plain.txt")), sb(read_text(dir + "/press.h"));
  for (std::string l; std::getline(sa, l);) a.push_back(l);
  for (std::string l; std::getline(sb, l);) b.push_back(l);
  ASSERT_EQ(a.size(), 60u);
  ASSERT_EQ(b.size(), 60u);
  for (int f = 0; f < 40; f++) EXPECT_EQ(a[f], b[f]) << f;
  EXPECT_NE(a[41], b[41]);
  EXPECT_EQ(read_text(dir + "/plain.txt"), read_text(dir + "/late.h"));
}

TEST(Headless, OutputErrors) {
  REQUIRE_PROGRAM();
  std::string dir = temp_dir();
  write_bytes(dir + "/colour.nes", colour_rom());
  std::string rom = dir + "/colour.nes";
  const std::string bad = "/nonexistent/dir/out";
  for (const char* opt : {"--hash-out", "--wav-out", "--state-out", "--mem-out", "--frame-log", "--ring-out",
                          "--ram-view-list"}) {
    Result r = run({rom, "--frames", "2", opt, bad});
    EXPECT_EQ(r.rc, 2) << opt;
    EXPECT_EQ(r.err, "cannot write " + bad + "\n") << opt;
  }
  Result t = run({rom, "--frames", "2", "--trace-frame", "1", "--trace-out", bad});
  EXPECT_EQ(t.rc, 2);
  EXPECT_EQ(t.err, "cannot write " + bad + "\n");
  // A screenshot that cannot be written: reported, the run goes on, exit code 2.
  Result s = run({rom, "--frames", "3", "--screenshot", bad + ".png", "--shot-every", "1", "--hash-out", dir + "/h"});
  EXPECT_EQ(s.rc, 2);
  EXPECT_NE(s.err.find("cannot write " + bad + "_00000.png\n"), std::string::npos) << s.err;
  EXPECT_NE(s.err.find("cannot write " + bad + ".png\n"), std::string::npos) << s.err;
  EXPECT_NE(s.out.find("mode=native frames=3 "), std::string::npos) << s.out;
  // Bad arguments and a missing image.
  Result n = run({rom, "--frames", "6OO"});
  EXPECT_EQ(n.rc, 2);
  EXPECT_EQ(n.err, "--frames: expected a number\n");
  Result z = run({"--frames", "1"});
  EXPECT_EQ(z.rc, 2);
  EXPECT_EQ(z.err.rfind("usage: " + k_program + " <rom.nes | disk.fds>", 0), 0u) << z.err;
}

// Writes that fail after the file opened (a full disk) end the run with
// exit code 2 instead of leaving a cut file behind a success.
TEST(Headless, FailedWritesAreFailures) {
  REQUIRE_PROGRAM();
  ASSERT_EQ(access("/dev/full", W_OK), 0) << "needs /dev/full";
  std::string dir = temp_dir();
  write_bytes(dir + "/colour.nes", colour_rom());
  const std::vector<std::vector<std::string>> cases = {
      {"--hash-out", "/dev/full"},
      {"--wav-out", "/dev/full"},
      {"--frame-log", "/dev/full"},
      {"--state-frame", "1", "--state-out", "/dev/full"},
      {"--mem-frame", "1", "--mem-out", "/dev/full"},
      {"--trace-frame", "1", "--trace-out", "/dev/full"},
      {"--ring-out", "/dev/full"},
      {"--ram-view-list", "/dev/full"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {dir + "/colour.nes", "--frames", "30"};
    args.insert(args.end(), c.begin(), c.end());
    Result r = run(args);
    EXPECT_EQ(r.rc, 2) << c[0];
    EXPECT_EQ(r.err, "cannot write /dev/full\n") << c[0];
  }
}

// On a full disk a failed output leaves no cut file under its name, and a
// screenshot over an older one keeps that one whole.
TEST(Headless, FullDiskLeavesNoCutOutput) {
  REQUIRE_PROGRAM();
  cyctest::FullDisk disk;
  REQUIRE_FULL_DISK(disk);
  std::string dir = temp_dir();
  write_bytes(dir + "/colour.nes", colour_rom());
  const std::string full = disk.dir;
  write_bytes(full + "/old.png", {'o', 'l', 'd'});
  disk.fill();
  const std::vector<std::vector<std::string>> cases = {
      {"--hash-out", full + "/hash.txt"},
      {"--wav-out", full + "/a.wav"},
      {"--frame-log", full + "/frames.log"},
      {"--mem-frame", "1", "--mem-out", full + "/mem.txt"},
      {"--ring-out", full + "/ring.txt"},
      {"--screenshot", full + "/old.png"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {dir + "/colour.nes", "--frames", "30"};
    args.insert(args.end(), c.begin(), c.end());
    Result r = run(args, 60);
    EXPECT_EQ(r.rc, 2) << c.back();
    EXPECT_EQ(r.err, "cannot write " + c.back() + "\n") << c.back();
    if (c[0] == "--screenshot")
      EXPECT_EQ(read_text(c.back()), "old");
    else
      EXPECT_NE(access(c.back().c_str(), F_OK), 0) << c.back();
  }
  EXPECT_EQ(std::system(("ls -A '" + full + "' | grep -v -x -e .fill -e old.png").c_str()) != 0, true)
      << "no temporary is left";
  EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

// A path that is no readable file is named before the loader's refusal; a
// cartridge file longer than any image the loader takes is refused before
// it is read, with the loader's text alone.
TEST(Headless, ImageFilesTheLoaderCannotUse) {
  REQUIRE_PROGRAM();
  std::string dir = temp_dir();
  const std::string refused = "cannot load selected ROM (invalid or unsupported cartridge)\n";
  Result m = run({dir + "/missing.nes", "--frames", "1"});
  EXPECT_EQ(m.rc, 2);
  EXPECT_EQ(m.err, "cannot read " + dir + "/missing.nes\n" + refused);
  Result d = run({dir, "--frames", "1"});
  EXPECT_EQ(d.rc, 2);
  EXPECT_EQ(d.err, "cannot read " + dir + "\n" + refused);
  // A valid NROM header on 256 MB (sparse, so nothing is stored): refused at once.
  std::vector<uint8_t> img = nrom({0x4C, 0x00, 0xC0});
  write_bytes(dir + "/huge.nes", img);
  ASSERT_EQ(truncate((dir + "/huge.nes").c_str(), 256LL << 20), 0);
  Result h = run({dir + "/huge.nes", "--frames", "1"}, 20);
  EXPECT_EQ(h.rc, 2);
  EXPECT_EQ(h.err, refused);
  // One byte past the header's sizes is refused too; the exact size runs.
  img.push_back(0);
  write_bytes(dir + "/long.nes", img);
  EXPECT_EQ(run({dir + "/long.nes", "--frames", "1"}).err, refused);
  img.pop_back();
  write_bytes(dir + "/exact.nes", img);
  EXPECT_EQ(run({dir + "/exact.nes", "--frames", "1"}).rc, 0);
  // A FIFO is never opened for a blocking read; files without a cartridge
  // header past the largest disk image are refused unread, as is an empty one.
  ASSERT_EQ(mkfifo((dir + "/pipe.nes").c_str(), 0600), 0);
  write_bytes(dir + "/huge.bin", {1, 2, 3});
  ASSERT_EQ(truncate((dir + "/huge.bin").c_str(), 3LL << 30), 0);
  write_bytes(dir + "/huge.fds", {'F', 'D', 'S', 0x1A, 1});
  ASSERT_EQ(truncate((dir + "/huge.fds").c_str(), 256LL << 20), 0);
  write_bytes(dir + "/empty.nes", {});
  const struct {
    std::string name, err;
  } rows[] = {
      {"pipe.nes", "cannot read " + dir + "/pipe.nes\n" + refused},
      {"huge.bin", refused},
      {"huge.fds", refused},
      {"empty.nes", refused},
  };
  for (const auto& r : rows) {
    Result o = run({dir + "/" + r.name, "--frames", "1"}, 20);
    EXPECT_EQ(o.rc, 2) << r.name;
    EXPECT_EQ(o.err, r.err) << r.name;
  }
  EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

// SIGTERM ends the loop at a frame's end: the outputs are finished (a WAV
// header that matches its data) and the run says it stopped, exit code 2.
TEST(Headless, TerminationFinishesTheOutputs) {
  REQUIRE_PROGRAM();
  std::string dir = temp_dir();
  write_bytes(dir + "/colour.nes", colour_rom());
  Result r = run({dir + "/colour.nes", "--frames", "10000000", "--wav-out", dir + "/a.wav"}, 120, {}, dir + "/a.wav");
  EXPECT_EQ(r.rc, 2) << r.err;
  EXPECT_TRUE(std::regex_search(r.err, std::regex("^stopped by signal 15 before frame \\d+\n$"))) << r.err;
  EXPECT_NE(r.out.find("mode=native frames="), std::string::npos) << r.out;
  std::string wav = read_text(dir + "/a.wav");
  ASSERT_GT(wav.size(), 44u);
  uint32_t data = (uint8_t)wav[40] | (uint8_t)wav[41] << 8 | (uint8_t)wav[42] << 16 | (uint32_t)(uint8_t)wav[43] << 24;
  EXPECT_EQ(data, wav.size() - 44);
}

TEST(Headless, FramesZeroAndDumps) {
  REQUIRE_PROGRAM();
  std::string dir = temp_dir();
  write_bytes(dir + "/colour.nes", colour_rom());
  std::string rom = dir + "/colour.nes";
  Result r = run({rom, "--frames", "0", "--screenshot", dir + "/s.png"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("mode=native frames=0 cycles=0 "), std::string::npos) << r.out;
  EXPECT_EQ(access((dir + "/s.png").c_str(), F_OK), 0);
  Result d = run({rom, "--frames", "10", "--state-frame", "3", "--state-out", dir + "/st.txt", "--mem-frame", "4",
               "--mem-out", dir + "/mem.txt", "--frame-log", dir + "/fl.bin", "--frame-log-frames", "2:3"});
  ASSERT_EQ(d.rc, 0) << d.err;
  EXPECT_FALSE(read_text(dir + "/st.txt").empty());
  EXPECT_EQ(read_text(dir + "/mem.txt").rfind("cycles ", 0), 0u);
  std::string fl = read_text(dir + "/fl.bin");
  // Header, then two records of 68 + 256 + 2048 + 2048 (no cartridge or CHR RAM) + 122,880 bytes.
  EXPECT_EQ(fl.substr(0, 8), "CYCFRAME");
  EXPECT_EQ(fl.size(), 12u + 2 * (68 + 256 + 2048 + 2048 + 122880));
  EXPECT_EQ((uint8_t)fl[12], 2);
}

// Counts of "4k:BB:AAAA N" lines, by bank and address.
std::vector<std::pair<std::string, unsigned long>> miss_counts(const std::string& text) {
  std::vector<std::pair<std::string, unsigned long>> v;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("4k:", 0) != 0) continue;
    size_t sp = line.find(' ');
    v.emplace_back(line.substr(0, sp), std::stoul(line.substr(sp + 1)));
  }
  return v;
}

TEST(Headless, MissLogRunsAccumulate) {
  REQUIRE_PROGRAM();
  std::string dir = temp_dir();
  write_bytes(dir + "/colour.nes", colour_rom());
  std::string rom = dir + "/colour.nes", log = dir + "/miss.txt";
  Result a = run({rom, "--frames", "40", "--miss-log", log});
  ASSERT_EQ(a.rc, 0) << a.err;
  EXPECT_NE(a.out.find("ROM addresses started an instruction on the interpreter this run -> " + log + "\n"),
            std::string::npos) << a.out;
  std::string first = read_text(log);
  EXPECT_EQ(first.rfind("# ROM instruction starts executed by the interpreter: PRG bank, address, count.\n", 0), 0u);
  auto once = miss_counts(first);
  ASSERT_FALSE(once.empty()) << first;
  // The reset entry point runs once per run.
  EXPECT_NE(first.find("\n4k:00:C000 1\n"), std::string::npos) << first;
  Result b = run({rom, "--frames", "40", "--miss-log", log});
  ASSERT_EQ(b.rc, 0) << b.err;
  auto twice = miss_counts(read_text(log));
  ASSERT_EQ(twice.size(), once.size());
  for (size_t i = 0; i < once.size(); i++) {
    EXPECT_EQ(twice[i].first, once[i].first);
    EXPECT_EQ(twice[i].second, 2 * once[i].second) << once[i].first;
  }
  Result bad = run({rom, "--frames", "2", "--miss-log", "/nonexistent/dir/miss.txt"});
  EXPECT_EQ(bad.rc, 2);
  EXPECT_EQ(bad.err, "cannot write /nonexistent/dir/miss.txt\n");
}

TEST(Headless, CaptureLogKeepsRamCode) {
  REQUIRE_PROGRAM();
  std::string dir = temp_dir();
  // Writes an RTS to $0300 and calls it for ever.
  write_bytes(dir + "/ram.nes", nrom({0xA9, 0x60, 0x8D, 0x00, 0x03,   // LDA #$60 STA $0300
                                      0x20, 0x00, 0x03, 0x4C, 0x05, 0xC0}));  // $C005 JSR $0300 JMP $C005
  std::string rom = dir + "/ram.nes", log = dir + "/capture.txt";
  Result a = run({rom, "--frames", "3", "--capture-log", log});
  ASSERT_EQ(a.rc, 0) << a.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(a.out, m, std::regex("capture-log: (\\d+) RAM instructions ran with no view this run; "
                                                     "1 instruction variants -> " + dir + "/capture.txt\n")))
      << a.out;
  std::string text = read_text(log);
  EXPECT_NE(text.find("\ninsn 0300 60 " + m[1].str() + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\ncode 0000 "), std::string::npos) << text;
  Result bad = run({rom, "--frames", "2", "--capture-log", "/nonexistent/dir/capture.txt"});
  EXPECT_EQ(bad.rc, 2);
  EXPECT_EQ(bad.err, "cannot write /nonexistent/dir/capture.txt\n");
}

TEST(Headless, BarcodeNeedsDatachAndAValidCode) {
  REQUIRE_PROGRAM();
  std::string dir = temp_dir();
  std::vector<uint8_t> datach = nrom({0x4C, 0x00, 0xC0});
  datach.resize(16 + 16384);  // CHR RAM
  datach[5] = 0;
  datach[6] = 0xD0;  // board 157
  datach[7] = 0x90;
  write_bytes(dir + "/datach.nes", datach);
  write_bytes(dir + "/nrom.nes", nrom({0x4C, 0x00, 0xC0}));
  const std::string refused =
      "barcode requires Datach, 8/12/13 digits with valid checksum, and a positive module duration\n";
  struct Case {
    const char* rom;
    std::vector<std::string> args;
    int rc;
  } cases[] = {
      {"datach.nes", {"--barcode", "4006381333931"}, 0},
      {"datach.nes", {"--barcode", "96385074", "--barcode-frame", "2"}, 0},
      {"datach.nes", {"--barcode", "4006381333932"}, 2},              // wrong check digit
      {"datach.nes", {"--barcode", "4006381333931", "--barcode-frame", "-1"}, 2},
      {"datach.nes", {"--barcode", "4006381333931", "--barcode-module-cycles", "0"}, 2},
      {"nrom.nes", {"--barcode", "4006381333931"}, 2},                // no barcode reader
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {dir + "/" + c.rom, "--frames", "3"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = run(args);
    EXPECT_EQ(r.rc, c.rc) << c.rom << " " << c.args[1] << r.err;
    EXPECT_EQ(r.err, c.rc ? refused : "") << c.rom << " " << c.args[1];
  }
}

TEST(Startup, LauncherHandOffAndConfigFile) {
  REQUIRE_PROGRAM();
  std::string dir = temp_dir();
  std::string ini = dir + "/config.ini";
  // The launcher cannot open its OpenGL window on the dummy driver: a
  // failure, exit code 2; config.ini is made first.
  Result a = run({"--config", ini}, 60, {{"SDL_VIDEODRIVER", "dummy"}, {"VADOROVOV_NO_LAUNCHER", "0"}});
  EXPECT_EQ(a.rc, 2);
  EXPECT_NE(a.err.find("[launcher] SDL_CreateWindow failed"), std::string::npos) << a.err;
  EXPECT_EQ(read_text(ini).rfind("# VADOrovov cycle-backend settings", 0), 0u);
  // Without the launcher and without a ROM: the usage text.
  Result b = run({"--config", ini}, 60, {{"SDL_VIDEODRIVER", "dummy"}, {"VADOROVOV_NO_LAUNCHER", "1"}});
  EXPECT_EQ(b.rc, 2);
  EXPECT_NE(b.err.find("usage: " + k_program), std::string::npos) << b.err;
  EXPECT_EQ(b.err.find("[launcher]"), std::string::npos) << b.err;
  // A bad line is reported with its file and line; an unwritable path is named and the run goes on.
  std::ofstream(ini) << "[Display]\nWindowScale = 3x\n";
  Result c = run({"--config", ini}, 60, {{"SDL_VIDEODRIVER", "dummy"}, {"VADOROVOV_NO_LAUNCHER", "1"}});
  EXPECT_NE(c.err.find(ini + ":2: cannot read WindowScale = 3x (kept the default)\n"), std::string::npos) << c.err;
  Result d = run({"--config", "/nonexistent/dir/config.ini"}, 60,
                 {{"SDL_VIDEODRIVER", "dummy"}, {"VADOROVOV_NO_LAUNCHER", "1"}});
  EXPECT_EQ(d.rc, 2);
  EXPECT_NE(d.err.find("cannot write the settings file /nonexistent/dir/config.ini\n"), std::string::npos) << d.err;
}

// ---- accuracy harness ---------------------------------------------------------------

// A 32 KB PRG whose page table at $8100 holds `pages` pages built from rows.
struct Row {
  const char* name;
  uint16_t addr;
};
std::vector<uint8_t> page_table(const std::vector<std::vector<Row>>& pages) {
  std::vector<uint8_t> prg(32768, 0);
  size_t at = 0x100 + 2 * pages.size();  // right after the pointers, as in the accuracy ROM
  for (size_t p = 0; p < pages.size(); p++) {
    prg[0x100 + 2 * p] = (uint8_t)(0x8000 + at);
    prg[0x100 + 2 * p + 1] = (uint8_t)((0x8000 + at) >> 8);
    for (const char* c = "TITLE"; *c; c++) prg[at++] = (uint8_t)*c;
    prg[at++] = 0xFF;
    for (const Row& r : pages[p]) {
      for (const char* c = r.name; *c; c++) prg[at++] = (uint8_t)*c;
      prg[at++] = 0xFF;
      prg[at++] = (uint8_t)r.addr;
      prg[at++] = (uint8_t)(r.addr >> 8);
      at += 2;
    }
    prg[at++] = 0xFF;
  }
  return prg;
}

std::string report(const std::vector<uint8_t>& prg, const uint8_t* ram, CycAccuracyCounts* c) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  *c = cyc_testrom_accuracy_report(prg.data(), prg.size(), ram, f);
  fclose(f);
  std::string s(buf, len);
  free(buf);
  return s;
}

TEST(Accuracy, ReportCountsAndLines) {
  auto prg = page_table({{{"Pass one", 0x400}, {"Fail two", 0x401}, {"Skip", 0x402}, {"Never ran", 0x403},
                          {"Table only", 0x310}},
                         {{"Late fail\x01", 0x404}, {"Pass two", 0x405}}});
  uint8_t ram[2048] = {};
  ram[0x400] = 0x01;
  ram[0x401] = 4 * 3 + 2;   // error 3
  ram[0x402] = 0xFF;
  ram[0x403] = 0x00;
  ram[0x404] = 4 * 12 + 2;  // error 'C'
  ram[0x405] = 0x05;
  CycAccuracyCounts c;
  std::string out = report(prg, ram, &c);
  EXPECT_EQ(out,
            "  [FAIL] Fail two                     $401=0E (error 3)\n"
            "  [----] Never ran                    $403=00\n"
            "  [FAIL] Late fail?                   $404=32 (error C)\n"
            "AccuracyCoin: 2/6 passed, 2 failed, 1 skipped, 1 not run\n");
  EXPECT_EQ(c.total, 6u);
  EXPECT_EQ(c.passed, 2u);
  EXPECT_EQ(c.failed, 2u);
  EXPECT_EQ(c.skipped, 1u);
  EXPECT_EQ(c.not_run, 1u);
  EXPECT_EQ(cyc_testrom_find_row(prg.data(), prg.size(), 0, 1), 0x401);
  EXPECT_EQ(cyc_testrom_find_row(prg.data(), prg.size(), 1, 1), 0x405);
  EXPECT_EQ(cyc_testrom_find_row(prg.data(), prg.size(), 1, 2), 0);
}

TEST(Accuracy, MalformedTablesEndTheWalk) {
  uint8_t ram[2048] = {};
  CycAccuracyCounts c;
  // No terminator anywhere: the walk stops within the PRG size.
  std::vector<uint8_t> none(32768, 0x41);
  none[0x100] = 0x04;
  none[0x101] = 0x81;
  EXPECT_EQ(report(none, ram, &c), "AccuracyCoin: 0/0 passed, 0 failed, 0 skipped, 0 not run\n");
  // A first pointer below $8100 (would underflow the page count).
  std::vector<uint8_t> low(32768, 0xFF);
  low[0x100] = 0x00;
  low[0x101] = 0x00;
  EXPECT_EQ(report(low, ram, &c), "AccuracyCoin: 0/0 passed, 0 failed, 0 skipped, 0 not run\n");
  // A page count far beyond the table.
  std::vector<uint8_t> huge(32768, 0xFF);
  huge[0x100] = 0xFE;
  huge[0x101] = 0xFF;
  EXPECT_EQ(c.total, 0u);
  EXPECT_EQ(report(huge, ram, &c), "AccuracyCoin: 0/0 passed, 0 failed, 0 skipped, 0 not run\n");
  EXPECT_EQ(cyc_testrom_find_row(none.data(), none.size(), 0, 0), 0);
}

TEST(Accuracy, SpamStepCountsResults) {
  uint8_t ram[2048] = {};
  ram[0xEC] = 10;
  ram[0x14] = 0;
  ram[0x16] = 2;
  CycSpamState s = {};
  s.page = 0;
  s.row = 2;
  s.rng = 1;
  s.addr[0] = 0x500;
  s.addr[1] = 0x501;
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  for (int i = 0; i < 40; i++) cyc_testrom_spam_step(&s, f, ram);
  EXPECT_EQ(s.state, 4);
  ram[0x500] = 3;
  ram[0x501] = 3;
  cyc_testrom_spam_step(&s, f, ram);
  ram[0x500] = 1;  // 3 -> 1 passed
  ram[0x501] = 0;  // 3 -> 0 not counted
  cyc_testrom_spam_step(&s, f, ram);
  ram[0x500] = 3;
  ram[0x501] = 3;
  cyc_testrom_spam_step(&s, f, ram);
  ram[0x500] = 2;  // 3 -> 2 FAIL error 0
  cyc_testrom_spam_step(&s, f, ram);
  fclose(f);
  std::string out(buf, len);
  free(buf);
  EXPECT_EQ(s.results, 2);
  EXPECT_EQ(s.passed, 1);
  EXPECT_NE(out.find("spam: page 1 row 2, results $500 and $501\n"), std::string::npos) << out;
  EXPECT_NE(out.find("frame 44: row 2 FAIL error 0 ($500=02) after 2 results\n"), std::string::npos) << out;
}

TEST(Accuracy, TableCheck) {
  auto good = page_table({{{"Pass one", 0x400}, {"Two", 0x401}}, {{"Three", 0x7FF}}});
  EXPECT_TRUE(cyc_testrom_has_table(good.data(), good.size()));
  auto high = page_table({{{"Pass one", 0x400}, {"Cartridge RAM", 0x6000}}});
  EXPECT_FALSE(cyc_testrom_has_table(high.data(), high.size()));
  auto odd = page_table({{{"Tab\there", 0x400}}});
  EXPECT_FALSE(cyc_testrom_has_table(odd.data(), odd.size()));
  auto empty = page_table({{}});
  EXPECT_FALSE(cyc_testrom_has_table(empty.data(), empty.size()));
  std::vector<uint8_t> code(32768, 0);
  for (size_t i = 0; i < code.size(); i++) code[i] = (uint8_t)(i * 37 + 11);
  EXPECT_FALSE(cyc_testrom_has_table(code.data(), code.size()));
}

// A 32 KB NROM image whose PRG holds `prg` and idles at $8000.
std::vector<uint8_t> nrom32(std::vector<uint8_t> prg) {
  prg[0] = 0x4C;  // $8000 JMP $8000
  prg[1] = 0x00;
  prg[2] = 0x80;
  for (int v = 0x7FFA; v < 0x8000; v += 2) {
    prg[v] = 0x00;
    prg[v + 1] = 0x80;
  }
  std::vector<uint8_t> img = {'N', 'E', 'S', 0x1A, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  img.insert(img.end(), prg.begin(), prg.end());
  img.resize(img.size() + 8192);
  return img;
}

TEST(Accuracy, TimeOutIsAFailure) {
  REQUIRE_PROGRAM();
  std::string dir = temp_dir();
  // A test table, but the menu never shows: the harness waits 3,600 frames.
  write_bytes(dir + "/idle.nes", nrom32(page_table({{{"Only row", 0x400}}})));
  Result r = run({dir + "/idle.nes", "--acccoin", "--ram-init", "zeros"}, 600);
  EXPECT_EQ(r.rc, 1) << r.err;
  EXPECT_NE(r.out.find(" TIMEOUT\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  [----] Only row                     $400=00\n"
                       "AccuracyCoin: 0/1 passed, 0 failed, 0 skipped, 1 not run\n"),
            std::string::npos) << r.out;
}

// Another ROM's bytes are no test table: one line and exit code 1, at once.
TEST(Accuracy, RomWithoutTestTable) {
  REQUIRE_PROGRAM();
  std::string dir = temp_dir();
  write_bytes(dir + "/idle.nes", nrom({0x4C, 0x00, 0xC0}));
  Result r = run({dir + "/idle.nes", "--acccoin"}, 30);
  EXPECT_EQ(r.rc, 1) << r.err;
  EXPECT_EQ(r.err, "--acccoin: " + dir + "/idle.nes has no AccuracyCoin test table\n");
  EXPECT_EQ(r.out.find("AccuracyCoin:"), std::string::npos) << r.out;
}

TEST(Accuracy, AccuracyCoinRom) {
  REQUIRE_PROGRAM();
  // About 4,000 frames: too slow under the sanitizers.
  if (k_sanitized) GTEST_SKIP() << "AccuracyCoin run skipped in the sanitizer build";
  CYC_TESTROM_OR_SKIP(rom, "accuracycoin/AccuracyCoin.nes");
  Result r = run({rom, "--acccoin"}, 600);
  ASSERT_NE(r.rc, -1) << "the harness did not finish within 10 minutes";
  std::smatch m;
  const std::regex summary("\nAccuracyCoin: (\\d+)/(\\d+) passed, (\\d+) failed, (\\d+) skipped, (\\d+) not run\n");
  ASSERT_TRUE(std::regex_search(r.out, m, summary)) << r.out;
  int passed = std::stoi(m[1]), total = std::stoi(m[2]), failed = std::stoi(m[3]), skipped = std::stoi(m[4]),
      not_run = std::stoi(m[5]);
  EXPECT_EQ(passed + failed + skipped + not_run, total);
  EXPECT_EQ(total, 141);
  bool timeout = r.out.find(" TIMEOUT\n") != std::string::npos;
  EXPECT_EQ(r.rc, (failed || not_run || timeout) ? 1 : 0);
  std::printf("AccuracyCoin: %d/%d passed\n", passed, total);
}

// AccuracyCoin started by a scripted Start press instead of the harness, with
// a best-score record beside the settings: every test passes whatever frame
// Start comes at, the record stays as it was and no lock appears.
class AccuracyCoinStart : public ::testing::TestWithParam<int> {};

TEST_P(AccuracyCoinStart, EveryTestPassesWithARecordBeside) {
  REQUIRE_PROGRAM();
  if (k_sanitized) GTEST_SKIP() << "AccuracyCoin run skipped in the sanitizer build";
  CYC_TESTROM_OR_SKIP(rom, "accuracycoin/AccuracyCoin.nes");
  const int start = GetParam();
  const std::string dir = temp_dir();
  const std::string record = "ARCADE_VORN_TOP_V1\n999999\n";
  std::ofstream(dir + "/vorn-record.dat", std::ios::binary) << record;
  std::ofstream(dir + "/start.txt") << start << " START\n" << start + 4 << " -\n";
  Result r = run({rom, "--input", dir + "/start.txt", "--frames", "4500", "--mem-frame", "4499", "--mem-out",
                  dir + "/mem.txt", "--config", dir + "/config.ini"},
                 600);
  ASSERT_EQ(r.rc, 0) << r.err;

  u8 ram[2048] = {};
  std::istringstream mem(read_text(dir + "/mem.txt"));
  for (std::string line; std::getline(mem, line);) {
    unsigned at = 0;
    if (sscanf(line.c_str(), "ram %4x:", &at) != 1 || at >= sizeof ram) continue;
    std::istringstream bytes(line.substr(10));
    for (unsigned v; at < sizeof ram && bytes >> std::hex >> v;) ram[at++] = (u8)v;
  }
  const std::string image = read_text(rom);
  ASSERT_GT(image.size(), 16u);
  const size_t prg_size = (size_t)(u8)image[4] * 16384;
  ASSERT_GE(image.size(), 16 + prg_size);
  char* text = nullptr;
  size_t len = 0;
  FILE* out = open_memstream(&text, &len);
  const CycAccuracyCounts c =
      cyc_testrom_accuracy_report(reinterpret_cast<const u8*>(image.data() + 16), prg_size, ram, out);
  fclose(out);
  const std::string report(text, len);
  free(text);
  EXPECT_EQ(c.total, 141u) << report;
  EXPECT_EQ(c.passed, 141u) << "Start at frame " << start << "\n" << report;
  EXPECT_EQ(read_text(dir + "/vorn-record.dat"), record);
  EXPECT_FALSE(std::filesystem::exists(dir + "/vorn-record.dat.lock"));
  std::filesystem::remove_all(dir);
}

// The ends of the range 40-139 and every frame there that once lost a test.
INSTANTIATE_TEST_SUITE_P(Frames, AccuracyCoinStart,
                         ::testing::Values(40, 69, 71, 80, 81, 82, 83, 90, 113, 117, 119, 120, 139),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "start" + std::to_string(info.param);
                         });

// ---- NROM test ROMs through the program -------------------------------------------------

// Each ROM runs a few dozen frames past the one its result appears at (the
// core's own ROM tables run them to the end); the sanitizer build keeps the
// rows marked `sanitized`.
struct RomCase {
  std::string rel;
  int frames;
  enum { AT_6000, AT_F0, AT_F8, SCREEN } where;
  std::string screen = "PASSED";  // SCREEN: text the nametables must show
  std::string input;              // pad script, when the ROM needs presses
  int align = -1;                 // --align, when the ROM needs one
  int code = -1;                  // the result the row must give, -1: passed
  bool sanitized = false;
};

void PrintTo(const RomCase& c, std::ostream* os) { *os << c.rel; }

std::string hex_block(const std::string& dump, const std::string& label) {
  std::string bytes;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(label + " ", 0) != 0) continue;
    std::istringstream l(line.substr(label.size() + 6));
    for (std::string b; l >> b;) bytes.push_back((char)std::stoi(b, nullptr, 16));
  }
  return bytes;
}

class NromRom : public testing::TestWithParam<RomCase> {};

TEST_P(NromRom, PassesThroughTheProgram) {
  REQUIRE_PROGRAM();
  const RomCase& c = GetParam();
  CYC_TESTROM_OR_SKIP(path, c.rel.c_str());
  std::string rom = path;
  std::string dir = temp_dir();
  if (c.where == RomCase::AT_6000) {
    // These report in cartridge RAM; the copy's header asks for 8 KB of it.
    std::vector<uint8_t> img = cyctest::read_file(path);
    ASSERT_GT(img.size(), 16u);
    img[8] = 1;
    rom = dir + "/rom.nes";
    write_bytes(rom, img);
  }
  std::string frames = std::to_string(c.frames), last = std::to_string(c.frames - 1);
  std::vector<std::string> args = {rom, "--frames", frames, "--mem-frame", last, "--mem-out", dir + "/mem.txt"};
  if (!c.input.empty()) {
    std::ofstream(dir + "/input.txt") << c.input;
    args.insert(args.end(), {"--input", dir + "/input.txt"});
  }
  if (c.align >= 0) args.insert(args.end(), {"--align", std::to_string(c.align)});
  Result r = run(args, 300);
  ASSERT_EQ(r.rc, 0) << r.err;
  std::string dump = read_text(dir + "/mem.txt");
  int want = c.code < 0 ? 0 : c.code;
  if (c.where == RomCase::AT_6000) {
    std::string wram = hex_block(dump, "wram");
    ASSERT_GE(wram.size(), 8u);
    ASSERT_EQ(wram.substr(1, 3), "\xDE\xB0\x61") << "no result signature";
    std::string text = wram.substr(4, wram.find('\0', 4) - 4);
    EXPECT_EQ((uint8_t)wram[0], want) << text;
  } else if (c.where == RomCase::SCREEN) {
    EXPECT_NE(hex_block(dump, "ciram").find(c.screen), std::string::npos) << c.screen;
  } else {
    std::string ram = hex_block(dump, "ram");
    ASSERT_EQ(ram.size(), 2048u);
    EXPECT_EQ((uint8_t)ram[c.where == RomCase::AT_F0 ? 0xF0 : 0xF8], c.code < 0 ? 1 : c.code);
  }
}

RomCase rom_case(std::string rel, int frames, decltype(RomCase::where) where, bool sanitized = false) {
  RomCase c;
  c.rel = std::move(rel);
  c.frames = frames;
  c.where = where;
  c.sanitized = sanitized;
  return c;
}

struct Named {
  const char* name;
  int frames;  // the result is in place after this many frames
};

std::vector<RomCase> nrom_cases() {
  std::vector<RomCase> v;
  auto add = [&](const std::string& dir, std::initializer_list<Named> roms, decltype(RomCase::where) where,
                 const char* sanitized) {
    for (const Named& n : roms) v.push_back(rom_case(dir + n.name + ".nes", n.frames, where, !strcmp(n.name, sanitized)));
  };
  auto row = [&](const std::string& rel) -> RomCase& {
    for (RomCase& c : v)
      if (c.rel == rel) return c;
    throw std::logic_error("no row " + rel);
  };
  add("apu_test/rom_singles/",
      {{"1-len_ctr", 60}, {"2-len_table", 50}, {"3-irq_flag", 60}, {"4-jitter", 60}, {"5-len_timing", 170},
       {"6-irq_flag_timing", 60}, {"7-dmc_basics", 60}, {"8-dmc_rates", 70}},
      RomCase::AT_6000, "1-len_ctr");
  add("instr_test-v5/rom_singles/",
      {{"01-basics", 60}, {"02-implied", 150}, {"03-immediate", 140}, {"04-zero_page", 170}, {"05-zp_xy", 350},
       {"06-absolute", 170}, {"07-abs_xy", 470}, {"08-ind_x", 210}, {"09-ind_y", 200}, {"10-branches", 80},
       {"11-stack", 230}, {"12-jmp_jsr", 60}, {"13-rts", 50}, {"14-rti", 50}, {"15-brk", 60}, {"16-special", 50}},
      RomCase::AT_6000, "01-basics");
  add("instr_timing/rom_singles/", {{"1-instr_timing", 1250}, {"2-branch_timing", 200}}, RomCase::AT_6000, "");
  add("ppu_vbl_nmi/rom_singles/",
      {{"01-vbl_basics", 210}, {"02-vbl_set_time", 250}, {"03-vbl_clear_time", 240}, {"04-nmi_control", 80},
       {"05-nmi_timing", 300}, {"06-suppression", 300}, {"07-nmi_on_timing", 270}, {"08-nmi_off_timing", 300},
       {"09-even_odd_frames", 130}, {"10-even_odd_timing", 200}},
      RomCase::AT_6000, "04-nmi_control");
  // The ROM's readme warns that the console's clock divider at power-on
  // decides this timing; the model passes it at CPU/PPU alignment 2.
  row("ppu_vbl_nmi/rom_singles/10-even_odd_timing.nes").align = 2;
  add("blargg_ppu_tests_2005.09.15b/",
      {{"palette_ram", 60}, {"power_up_palette", 60}, {"sprite_ram", 60}, {"vbl_clear_time", 60}, {"vram_access", 60}},
      RomCase::AT_F0, "palette_ram");
  // The power-on palette is the model's fixed table, not the contents the
  // ROM's author found in his console (they vary between consoles): code 2.
  row("blargg_ppu_tests_2005.09.15b/power_up_palette.nes").code = 2;
  add("sprite_hit_tests_2005.10.05/",
      {{"01.basics", 70}, {"02.alignment", 60}, {"03.corners", 50}, {"04.flip", 50}, {"05.left_clip", 60},
       {"06.right_edge", 60}, {"07.screen_bottom", 60}, {"08.double_height", 50}, {"09.timing_basics", 110},
       {"10.timing_order", 100}, {"11.edge_timing", 80}},
      RomCase::AT_F8, "01.basics");
  v.push_back(rom_case("cpu_timing_test6/cpu_timing_test.nes", 720, RomCase::SCREEN));
  // Start runs every official opcode test; Select then Start the unofficial ones.
  for (const char* input : {"30 START\n34 -\n", "30 SELECT\n34 -\n60 START\n64 -\n"}) {
    v.push_back(rom_case("other/nestest.nes", 120, RomCase::SCREEN, true));
    v.back().screen = "OK Run all tests";
    v.back().input = input;
  }
  if (k_sanitized) {
    std::vector<RomCase> few;
    for (const RomCase& c : v)
      if (c.sanitized) few.push_back(c);
    v = few;
  }
  return v;
}

std::string case_name(const testing::TestParamInfo<RomCase>& info) {
  std::string s = info.param.rel, out;
  s = s.substr(0, s.rfind('.'));
  for (char ch : s) out += isalnum((unsigned char)ch) ? ch : '_';
  if (info.param.input.find("SELECT") != std::string::npos) out += "_unofficial";
  return out;
}

INSTANTIATE_TEST_SUITE_P(TestRoms, NromRom, testing::ValuesIn(nrom_cases()), case_name);

}  // namespace

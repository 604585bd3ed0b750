// synth.nes shows the facts the game layer reads, and the game hooks read
// them off it: title cursor, tone, gameplay, music bytes, score, sprite
// motion and DMA, the reads of $FC; then the program end to end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "bench/asm6502.h"
#include "core/cyc_apu.h"
#include "core/cyc_bus.h"
#include "core/cyc_machine.h"
#include "core/cyc_ppu.h"
#include "core/cyc_run.h"
#include "game/arcade_hooks.h"
#include "game/arcade_main.h"
#include "game/arcade_music.h"
#include "game/arcade_smooth.h"
#include "game/shared/arcade_shared.h"
#include "tests/core/cart_image.h"
#include "tests/game/synth.h"
#include "tests/support/romrun.h"

namespace {

// The fixture tests boot synth.nes in this process and step it frame by frame with the game hooks
// around each frame, then read RAM, sprite memory and the hooks' globals. Those globals belong to
// the whole process, so the fixture resets the ones its tests set. The program tests start a built
// program as a child process and judge it by exit code, output, record file and memory dump.
// Scores in RAM are packed BCD with the high digits first: 00 11 99 is 1199.
constexpr u8 k_select = 0x20, k_start = 0x10;

// SetUp leaves arcade_game_init to the test, because a test sets its start mode before that call:
// with mode 1, the pending flag must already be up when init returns.
class Synth : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string rom = synth::bytes();
    ASSERT_TRUE(cyctest::boot(std::vector<u8>(rom.begin(), rom.end())));
    g_arcade_record_path[0] = 0;
  }
  void TearDown() override {
    // Without this reset, a start mode, ROM path or music buffer set by one test would still be
    // there for the next one in the process.
    g_arcade_start_mode = -1;
    g_arcade_menu_mode = 0;
    g_arcade_rom_path[0] = 0;
    g_arcade_music.clear();
    g_arcade_music_playing = 0;
  }
  // One frame the way the runtime runs it, with the hooks.
  static void frame(u8 pad = 0) {
    // The buttons and the music poll come before the frame, so the game sees them while it runs;
    // arcade_game_frame comes after, to work on what the frame left behind.
    g_cyc_apu.buttons[0] = pad;
    arcade_music_poll(nullptr);
    cyc_run_frame();
    arcade_game_frame(nullptr);
  }
  static void frames(int n) {
    for (int i = 0; i < n; i++) frame();
  }
  // Holds a button for three frames, then lets it go for five.
  static void press(u8 pad) {
    // Three held frames must count as one press. The five released frames let the game see the
    // button up again, so that the next press registers.
    for (int i = 0; i < 3; i++) frame(pad);
    frames(5);
  }
  static const u8* ram() { return g_cyc_hw.ram; }
  static int cursor_row() {
    const u8* s = g_cyc_ppu.oam;
    // Sprite 0 is the cursor if its tile is 0xA2 and its X is 56. Its Y is then 127, 143, 159 or
    // 175 for rows 0 to 3 (159 gives (159 - 127) / 16 = 2); any other sprite gives -1.
    return s[1] == 0xA2 && s[3] == 56 && s[0] >= 127 && s[0] <= 175 && (s[0] & 15) == 15 ? (s[0] - 127) / 16 : -1;
  }
};

TEST_F(Synth, TitleCursorAndTone) {
  arcade_game_init(nullptr);
  frames(4);
  EXPECT_TRUE(arcade_title_screen());
  EXPECT_EQ(cursor_row(), 0);
  EXPECT_EQ(ram()[0x44], 1);
  EXPECT_EQ(g_arcade_gameplay, 0);
  // The tone sounds during the first second, then stops.
  cyc_apu_set_output(1, 48000);
  // Runs n frames and empties the audio ring after each, counting samples with an amplitude above
  // 200. Draining frame by frame keeps the ring from filling up during the run.
  auto loud_samples = [](int n) {
    u32 loud = 0;
    for (int f = 0; f < n; f++) {
      frame();
      for (; g_cyc_audio_ring_read != g_cyc_audio_ring_write;
           g_cyc_audio_ring_read = (g_cyc_audio_ring_read + 1) & CYC_AUDIO_RING_MASK)
        if (std::abs(g_cyc_audio_ring[g_cyc_audio_ring_read]) > 200) loud++;
    }
    return loud;
  };
  // At 48000 Hz and about 60 frames a second, 40 frames give some 32000 samples, so the tone must
  // be loud in roughly a third of them.
  EXPECT_GT(loud_samples(40), 10000u);
  frames(30);
  // Drops what the last 30 frames queued, which may still hold the end of the tone; the count
  // below then covers new samples alone.
  g_cyc_audio_ring_read = g_cyc_audio_ring_write;
  EXPECT_EQ(loud_samples(10), 0u);
  cyc_apu_set_output(0, 48000);
  // Select: one row a press, four rows round.
  for (int row : {1, 2, 3, 0, 1}) {
    press(k_select);
    EXPECT_EQ(cursor_row(), row);
  }
  EXPECT_EQ(ram()[0x53], 0) << "no track on the title";
}

TEST_F(Synth, StartLeadsToGameplay) {
  g_arcade_start_mode = 1;
  arcade_game_init(nullptr);
  EXPECT_EQ(g_arcade_start_pending, 1);
  frames(4);
  press(k_select);
  ASSERT_EQ(cursor_row(), 1);
  frame(k_start);
  frames(3);
  EXPECT_EQ(cursor_row(), -1) << "Start hides the cursor";
  EXPECT_EQ(g_arcade_gameplay, 1);
  EXPECT_EQ(g_arcade_start_pending, 0);
  // Entry 0x363 of the nametable is column 3 of row 27, so its tile covers X 24 to 31 and Y 216 to
  // 223. The pixel checked next, X 24 and Y 221, lies inside that tile.
  EXPECT_EQ(cyc_ppu_peek_nametable(0x2363), 0x30);
  EXPECT_NE(g_cyc_pixel_info[221 * 256 + 24], 0);
  u8 v = 0;
  ASSERT_TRUE(cyc_bus_peek(0x0691, &v));
  EXPECT_EQ(v, 60);
  EXPECT_EQ(ram()[0x53], 1);
  EXPECT_EQ(ram()[0x59], 1);
  EXPECT_EQ(ram()[0xFC], 0x12);
  // The address is printed as an int because a u8 would be streamed as a character.
  for (u8 a : {0x54, 0x58, 0x5E, 0x9A, 0xF3}) EXPECT_EQ(ram()[a], 0) << int(a);
  EXPECT_TRUE(arcade_player_on_screen());
  EXPECT_TRUE(arcade_music_active(false));
  // Without the replacement music the game reads its own $FC.
  EXPECT_EQ(ram()[0x10], 0x12);
  EXPECT_EQ(ram()[0x11], 0x12);
  EXPECT_EQ(ram()[0x12], 0x12);
}

TEST_F(Synth, GameplayScoreMotionAndGameOver) {
  arcade_game_init(nullptr);
  // The title starts the game by itself after 150 frames.
  int f = 0;
  while (!g_arcade_gameplay && f < 200) frame(), f++;
  ASSERT_TRUE(g_arcade_gameplay);
  // Allows a few frames of slack below the 150; the loop's limit of 200 stops a title that never
  // starts the game.
  EXPECT_GE(f, 145);
  u32 last = arcade_bcd_score(ram() + 0x25);
  // Sprite tables compared as the PPU keeps them (attribute bits 2-4 read 0).
  auto page = [](const u8* p, u8* out) {
    for (int i = 0; i < 256; i++) out[i] = (i & 3) == 2 ? p[i] & 0xE3 : p[i];
  };
  u8 prev_page[256], prev_oam[256], oam[256];
  page(ram() + 0x200, prev_page);
  int skipped = 0, group_moves = 0;
  // Starts true so that the first pass measures no motion: prev_oam has no earlier frame to
  // compare with yet.
  bool prev_skipped = true;
  for (int i = 0; i < 200; i++) {
    frame();
    const u32 score = arcade_bcd_score(ram() + 0x25);
    EXPECT_EQ(score, last + 1);
    EXPECT_EQ(arcade_bcd_score(ram() + 0x21), score) << "the top score follows";
    last = score;
    page(g_cyc_ppu.oam, oam);
    // A frame's DMA copies the sprite page as the previous frame left it. If sprite memory differs
    // from that page, this frame's copy did not take place.
    const bool skip = memcmp(oam, prev_page, 256) != 0;
    if (skip) {
      skipped++;
      EXPECT_EQ(memcmp(oam, prev_oam, 256), 0) << "a skipped DMA keeps the old sprites";
    } else if (!prev_skipped) {
      // Byte 3 of sprite 4 is its X. The cast makes a step across the right edge come out small:
      // from 254 to 1 is 3. The frame after a skipped DMA is left out, since it would show two
      // steps at once.
      const int dx = (u8)(oam[16 + 3] - prev_oam[16 + 3]);
      EXPECT_TRUE(dx >= 1 && dx <= 3) << dx;
      group_moves++;
      // Sprite 0 moves either way, so the difference stays signed here; a cast to u8 would turn -1
      // into 255.
      const int pdx = oam[3] - prev_oam[3];
      EXPECT_TRUE(pdx == 1 || pdx == -1) << pdx;
    }
    for (int s = 0; s < 4; s++) {
      EXPECT_LT(oam[4 * s + 1], 0x6C);
      EXPECT_EQ(oam[4 * s + 2] & 3, 0);
    }
    page(ram() + 0x200, prev_page);
    memcpy(prev_oam, oam, 256);
    prev_skipped = skip;
  }
  EXPECT_GE(skipped, 2);
  // The first pass measures nothing and an isolated skip costs two measurements, its own and the
  // next, so 200 frames still reach 140 with 29 skips.
  EXPECT_GE(group_moves, 140);
  // Game over after 1,200 frames of gameplay: the title again.
  int more = 0;
  while (!arcade_title_screen() && more < 1100) frame(), more++;
  EXPECT_TRUE(arcade_title_screen());
  // About 1000 of the 1200 gameplay frames remain after the 200 above, so 950 and the loop's limit
  // of 1100 bracket the return to the title.
  EXPECT_GT(more, 950);
  EXPECT_EQ(g_arcade_gameplay, 0);
  EXPECT_EQ(arcade_bcd_score(ram() + 0x21), 1199u);
}

TEST_F(Synth, ReplacementMusicMutesTheGamesReads) {
  g_arcade_start_mode = 0;
  g_arcade_menu_mode = 1;
  // The start mode, menu mode and ROM path are in place before init runs; the music buffer is
  // filled after it and before the first poll.
  strcpy(g_arcade_rom_path, synth::k_rom.c_str());
  arcade_game_init(nullptr);
  g_arcade_music.assign(48000, 1000);
  arcade_music_settings(nullptr, 1, 50);
  frames(4);
  frame(k_start);
  frames(4);
  ASSERT_EQ(g_arcade_gameplay, 1);
  EXPECT_EQ(g_arcade_music_playing, 1);
  // $10-$12 hold what the game got from its reads of $FC. StartLeadsToGameplay finds 0x12 there;
  // with replacement music playing, the reads must give 0.
  EXPECT_EQ(ram()[0x10], 0x00);
  EXPECT_EQ(ram()[0x11], 0x00);
  EXPECT_EQ(ram()[0x12], 0x00);
}

TEST(SynthProgram, RecordSurvivesToTheNextRun) {
  const std::string d = cyctest::make_temp_dir("arcade_e2e");
  // 1500 frames cover 150 of title and 1200 of gameplay, so one game ends and its best score is
  // due in the record file beside config.ini.
  cyctest::RunResult r =
      cyctest::run_process(synth::k_program, {synth::k_rom, "--frames", "1500", "--config", d + "/config.ini"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(cyctest::read_text(d + "/vorn-record.dat"), "ARCADE_VORN_TOP_V1\n1199\n");
  // By frame 199 a new game has scored only about 50, too little to replace 1199 as the top score,
  // so the dump shows the value loaded from the file.
  r = cyctest::run_process(synth::k_program, {synth::k_rom, "--frames", "200", "--config", d + "/config.ini",
                                              "--mem-frame", "199", "--mem-out", d + "/mem.txt"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const std::string mem = cyctest::read_text(d + "/mem.txt");
  const size_t at = mem.find("ram 0020: ");
  ASSERT_NE(at, std::string::npos) << mem.substr(0, 200);
  // The label is 10 characters long and each byte takes three, so these 12 characters are $20 to
  // $23.
  EXPECT_EQ(mem.substr(at + 10, 12), "00 00 11 99 ") << "$21-$23 start with the stored best";
}

TEST(SynthProgram, ArcadeMenuRefusesAnotherDump) {
  // The product carries its own digest: synth.nes is not its dump.
  cyctest::RunResult r = cyctest::run_process(cyctest::program_in_own_folder(CYC_BINARY_DIR "/arcade-vorn"), {"--arcade-menu", synth::k_rom});
  EXPECT_EQ(r.rc, 2);
  // The exit code is the sole sign of the refusal: both output streams must stay empty.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

// Another program of the dump's shape (NROM, 16 KB + 8 KB) that keeps RAM
// the way the game does where the hooks look: scoring on ($53 = 1, $58 =
// 0), a top score of 0 at $21-$23 and 500 at $25-$27. It idles after that.
static std::string scoring_lookalike() {
  using namespace cycasm;
  // A 16-byte iNES header, then 16 KB of program and 8 KB of tiles.
  std::string img(16 + 16384 + 8192, '\0');
  u8* h = reinterpret_cast<u8*>(&img[0]);
  carttest::put_ines_header(h, 16384, 8192, 0, 0);
  Asm a(0xC000);
  a.op(SEI); a.op(CLD);
  a.op(LDA_I, 0);
  for (u8 z : {0x21, 0x22, 0x23, 0x25, 0x27, 0x58}) a.op(STA_Z, z);
  // The bytes at $25-$27 become 00 05 00, which is 500 in BCD.
  a.op(LDA_I, 0x05); a.op(STA_Z, 0x26);
  a.op(LDA_I, 0x01); a.op(STA_Z, 0x53);
  a.label("idle"); a.abs(JMP, "idle");
  const std::vector<u8> code = a.bytes();
  std::memcpy(h + 16, code.data(), code.size());
  // Offset 0x3FFA of the program bank is $FFFA for the CPU. Setting the high byte of the three
  // vectors to 0xC0 and leaving the low bytes 0 points NMI, reset and IRQ at $C000, where the code
  // starts.
  for (int v = 0; v < 3; v++) h[16 + 0x3FFA + 2 * v + 1] = 0xC0;
  return img;
}

TEST(SynthProgram, OtherProgramsRunWithoutTheHooks) {
  const std::string d = cyctest::make_temp_dir("arcade_other");
  ASSERT_TRUE(cyctest::write_file(d + "/other.nes", scoring_lookalike()));
  const std::string stored = "ARCADE_VORN_TOP_V1\n123456\n";
  std::string mem[2];
  for (int with_record = 0; with_record < 2; with_record++) {
    // Each run gets its own folder, so the first cannot leave settings or a record for the second.
    const std::string run = d + "/run" + std::to_string(with_record);
    ASSERT_TRUE(std::filesystem::create_directory(run));
    if (with_record) {
      ASSERT_TRUE(cyctest::write_file(run + "/vorn-record.dat", stored));
    }
    const cyctest::RunResult r =
        cyctest::run_process(synth::k_program, {d + "/other.nes", "--frames", "40", "--config", run + "/config.ini",
                                                "--mem-frame", "39", "--mem-out", run + "/mem.txt"});
    ASSERT_EQ(r.rc, 0) << r.err;
    mem[with_record] = cyctest::read_text(run + "/mem.txt");
    const size_t at = mem[with_record].find("ram 0020: ");
    ASSERT_NE(at, std::string::npos);
    // Hooks acting on this program would raise the top score to 500, or to 123456 when the record
    // file is there. The offset of 13 skips the label and the byte at $20.
    EXPECT_EQ(mem[with_record].substr(at + 13, 8), "00 00 00") << "$21-$23: the top score stays 0";
    if (with_record) {
      EXPECT_EQ(cyctest::read_text(run + "/vorn-record.dat"), stored);
    } else {
      EXPECT_FALSE(std::filesystem::exists(run + "/vorn-record.dat"));
    }
    EXPECT_FALSE(std::filesystem::exists(run + "/vorn-record.dat.lock"));
  }
  EXPECT_TRUE(mem[0] == mem[1]) << "a record file beside the settings changes nothing";
  std::filesystem::remove_all(d);
}

}  // namespace

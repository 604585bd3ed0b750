// The game hooks on a console holding synth.nes, with RAM and the sprite
// table set by hand: the record file, BCD scores, the write-back of the best
// score, the music rule with its latch, and a track change.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/cyc_bus.h"
#include "core/cyc_machine.h"
#include "core/cyc_ppu.h"
#include "game/arcade_hooks.h"
#include "game/arcade_main.h"
#include "game/arcade_music.h"
#include "game/arcade_smooth.h"
#include "game/shared/arcade_shared.h"
#include "tests/game/synth.h"
#include "tests/support/full_disk.h"
#include "tests/support/romrun.h"

namespace {

// Pokes RAM bytes and sprite 0 on a booted console, calls one hook at a time and checks the
// globals, the RAM and the files it leaves. The hooks keep their state in globals, so SetUp gives
// a test its own folder and paths before the game start, and TearDown empties the paths, the ROM
// and the track again. A record file written inside a test comes after that start, so its score
// counts as the starting best only once arcade_game_init runs again; tests that skip the second
// call play the part of another writer.
class Hooks : public ::testing::Test {
 protected:
  std::string dir, record;

  void SetUp() override {
    const std::string rom = synth::bytes();
    ASSERT_TRUE(cyctest::boot(std::vector<u8>(rom.begin(), rom.end()), 0, true));
    dir = cyctest::make_temp_dir("arcade_hooks");
    record = dir + "/vorn-record.dat";
    snprintf(g_arcade_record_path, sizeof g_arcade_record_path, "%s", record.c_str());
    snprintf(g_arcade_record_lock_path, sizeof g_arcade_record_lock_path, "%s.lock", record.c_str());
    snprintf(g_arcade_record_tmp_path, sizeof g_arcade_record_tmp_path, "%s.tmp", record.c_str());
    g_arcade_start_mode = -1;
    // Comes after the paths are set, since it reads the record through them; the folder is new, so
    // best and saved both start at 0.
    arcade_game_init(nullptr);
  }
  void TearDown() override {
    g_arcade_record_path[0] = g_arcade_record_lock_path[0] = g_arcade_record_tmp_path[0] = 0;
    g_arcade_menu_mode = 0;
    g_arcade_rom_path[0] = 0;
    g_arcade_music.clear();
    g_arcade_music_playing = 0;
  }
  static u8* ram() { return g_cyc_hw.ram; }
  // Fills $21 to $27 in one copy: the shown top score at $21, a zero at $24 and the current score
  // at $25, each score three BCD bytes with the highest first. It also sets $53 to 1 and $58 to 0,
  // the state in which scores count, so a test of that condition must change those two bytes
  // afterwards.
  static void scoring(u8 top0, u8 top1, u8 top2, u8 s0, u8 s1, u8 s2) {
    const u8 v[] = {top0, top1, top2, 0, s0, s1, s2};
    memcpy(ram() + 0x21, v, sizeof v);
    ram()[0x53] = 1;
    ram()[0x58] = 0;
  }
  // The four bytes follow the sprite table's own order: y, tile, attributes, x.
  static void set_sprite0(u8 y, u8 tile, u8 attr, u8 x) {
    const u8 s[] = {y, tile, attr, x};
    memcpy(g_cyc_ppu.oam, s, 4);
  }
};

// The first line must match exactly and end in a bare newline, so a carriage return there gives 0.
// Around the number, blanks before it and blanks or line ends after it are accepted. A value over
// 999999, a stray character, further text or no number also gives 0, the same answer as no record.
TEST_F(Hooks, RecordFileForms) {
  const std::pair<const char*, u32> cases[] = {
      {"ARCADE_VORN_TOP_V1\n123\n", 123},
      {"ARCADE_VORN_TOP_V1\n123 \r\n", 123},
      {"ARCADE_VORN_TOP_V1\n  42", 42},
      {"ARCADE_VORN_TOP_V1\n999999\n\n", 999999},
      {"ARCADE_VORN_TOP_V1\r\n123\n", 0},
      {"ARCADE_VORN_TOP_V1\n1000000\n", 0},
      {"ARCADE_VORN_TOP_V1\n12x\n", 0},
      {"ARCADE_VORN_TOP_V1\n123\nmore\n", 0},
      {"ARCADE_VORN_TOP_V1\n", 0},
      {"ARCADE_VORN_TOP_V2\n5\n", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(cyctest::write_file(record, c.first));
    EXPECT_EQ(arcade_record_read(), c.second) << c.first;
  }
  unlink(record.c_str());
  EXPECT_EQ(arcade_record_read(), 0u) << "no file";
  // The file is valid again, so the 0 below can come only from the empty path.
  ASSERT_TRUE(cyctest::write_file(record, "ARCADE_VORN_TOP_V1\n77\n"));
  g_arcade_record_path[0] = 0;
  EXPECT_EQ(arcade_record_read(), 0u) << "no path";
}

// Each byte holds two decimal digits, the first byte the highest: $01 $23 $40 reads 01 23 40,
// which is 12340. One half-byte above 9, high or low, turns the whole score into 0 and not just
// its own digit.
TEST(Scores, BcdDigits) {
  const struct {
    u8 b[3];
    u32 value;
  } cases[] = {
      {{0x01, 0x23, 0x40}, 12340}, {{0x99, 0x99, 0x99}, 999999}, {{0x00, 0x00, 0x09}, 9},
      {{0x01, 0x2A, 0x00}, 0},     {{0xA0, 0x00, 0x00}, 0},       {{0x00, 0x00, 0x0F}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(arcade_bcd_score(c.b), c.value) << int(c.b[0]) << " " << int(c.b[1]);
}

TEST_F(Hooks, BestScoreIsWrittenAndShown) {
  // Only while scoring ($53 in 1..3, $58 zero).
  scoring(0, 0, 0, 0x00, 0x12, 0x34);
  // The values just outside 1 to 3, one on each side.
  for (u8 bad53 : {0, 4}) {
    ram()[0x53] = bad53;
    arcade_record_update();
    EXPECT_EQ(g_arcade_record_best, 0u);
  }
  // $53 is back in range at its upper end, so $58 alone causes this refusal.
  ram()[0x53] = 3;
  ram()[0x58] = 1;
  arcade_record_update();
  EXPECT_EQ(g_arcade_record_best, 0u);
  EXPECT_FALSE(cyctest::read_text(record).size());

  scoring(0, 0, 0, 0x00, 0x12, 0x34);
  // A single call raises the best from 0 to 1234, stores it and leaves no temporary file behind.
  arcade_record_update();
  EXPECT_EQ(g_arcade_record_best, 1234u);
  EXPECT_EQ(g_arcade_record_saved, 1234u);
  EXPECT_EQ(g_arcade_record_retry, 0);
  EXPECT_EQ(cyctest::read_text(record), "ARCADE_VORN_TOP_V1\n1234\n");
  EXPECT_EQ(access(g_arcade_record_tmp_path, F_OK), -1);
  EXPECT_EQ(cyctest::read_text(g_arcade_record_lock_path), "") << "the lock file stays, empty";
  // The shown top score takes the best, lowest byte last.
  EXPECT_EQ(ram()[0x21], 0x00);
  EXPECT_EQ(ram()[0x22], 0x12);
  EXPECT_EQ(ram()[0x23], 0x34);

  // A new game start reads it back and shows it: 12,340 as $01 $23 $40.
  ASSERT_TRUE(cyctest::write_file(record, "ARCADE_VORN_TOP_V1\n12340\n"));
  arcade_game_init(nullptr);
  EXPECT_EQ(g_arcade_record_best, 12340u);
  // The game's own top is 500 and the score 100, both below the stored 12340, so the call changes
  // only the shown digits and the file stays as it was.
  scoring(0x00, 0x05, 0x00, 0x00, 0x01, 0x00);
  arcade_record_update();
  EXPECT_EQ(ram()[0x21], 0x01);
  EXPECT_EQ(ram()[0x22], 0x23);
  EXPECT_EQ(ram()[0x23], 0x40);
  EXPECT_EQ(cyctest::read_text(record), "ARCADE_VORN_TOP_V1\n12340\n");
}

// The best in memory is still 0 when 1234 is scored, so the 5000 can only be found by reading the
// file again during the update. It then becomes best, saved and shown score, as $00 $50 $00.
TEST_F(Hooks, HigherStoredScoreIsNeverLowered) {
  // Another copy of the program stored more since this game started.
  ASSERT_TRUE(cyctest::write_file(record, "ARCADE_VORN_TOP_V1\n5000\n"));
  scoring(0, 0, 0, 0x00, 0x12, 0x34);
  arcade_record_update();
  EXPECT_EQ(cyctest::read_text(record), "ARCADE_VORN_TOP_V1\n5000\n");
  EXPECT_EQ(g_arcade_record_best, 5000u);
  EXPECT_EQ(g_arcade_record_saved, 5000u);
  EXPECT_EQ(ram()[0x22], 0x50);
  EXPECT_EQ(ram()[0x23], 0x00);
}

// A linked record stays a link and its file gets the score; on a full disk
// the old record stays whole, the failure is told once on stderr, and the
// write is tried again 60 frames later.
TEST_F(Hooks, LinkedRecordAndFullDisk) {
  cyctest::FullDisk disk;
  REQUIRE_FULL_DISK(disk);
  const std::string real = disk.dir + "/record.dat";
  ASSERT_TRUE(cyctest::write_file(real, "ARCADE_VORN_TOP_V1\n10\n"));
  ASSERT_EQ(symlink(real.c_str(), record.c_str()), 0);
  // Run again because SetUp's start came before the link existed; now the 10 behind it is the
  // starting best.
  arcade_game_init(nullptr);
  scoring(0, 0, 0, 0x00, 0x00, 0x20);
  arcade_record_update();
  struct stat st;
  ASSERT_EQ(lstat(record.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(cyctest::read_text(real), "ARCADE_VORN_TOP_V1\n20\n");
  disk.fill();
  scoring(0, 0, 0, 0x00, 0x00, 0x30);
  testing::internal::CaptureStderr();
  // The first call fails and sets the wait to 60; the 61st is the next attempt and fails too. Two
  // failures with one message show that the message is not repeated, and the wait stands at 60
  // again.
  for (int i = 0; i < 61; i++) arcade_record_update();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "cannot write the best-score record " + record + ": No space left on device\n");
  EXPECT_EQ(cyctest::read_text(real), "ARCADE_VORN_TOP_V1\n20\n");
  // A failed write must not leave a partial temporary beside the link's target.
  EXPECT_EQ(access((real + ".tmp").c_str(), F_OK), -1);
  EXPECT_EQ(g_arcade_record_saved, 20u);
  EXPECT_EQ(g_arcade_record_retry, 60);
  unlink((disk.dir + "/.fill").c_str());
  unlink(real.c_str());
  unlink(record.c_str());
}

TEST_F(Hooks, HeldLockWaitsSixtyFrames) {
  int held = open(g_arcade_record_lock_path, O_RDWR | O_CREAT, 0666);
  ASSERT_GE(held, 0);
  // flock ties the lock to this open descriptor, so a second open of the same file is refused even
  // within one process.
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  scoring(0, 0, 0, 0x00, 0x00, 0x99);
  arcade_record_update();
  EXPECT_EQ(g_arcade_record_retry, 60);
  EXPECT_EQ(g_arcade_record_saved, 0u);
  EXPECT_EQ(access(record.c_str(), F_OK), -1) << "nothing written under another's lock";
  close(held);  // released: the next attempt still waits its 60 frames
  // These 59 calls only count the wait down, though the lock is already free; the 60th, after the
  // loop, writes.
  for (int i = 1; i < 60; i++) arcade_record_update();
  EXPECT_EQ(access(record.c_str(), F_OK), -1);
  arcade_record_update();
  EXPECT_EQ(cyctest::read_text(record), "ARCADE_VORN_TOP_V1\n99\n");
  EXPECT_EQ(g_arcade_record_retry, 0);
}

// The best in memory rises to 200 although nothing reached the disk, while saved keeps its old
// value, so the two stay different and the later retry still has something to write.
TEST_F(Hooks, FailedWriteKeepsTheOldFile) {
  ASSERT_TRUE(cyctest::write_file(record, "ARCADE_VORN_TOP_V1\n100\n"));
  // A folder where the temporary file goes (read-only bits would not stop root).
  ASSERT_EQ(mkdir(g_arcade_record_tmp_path, 0755), 0);
  scoring(0, 0, 0, 0x00, 0x02, 0x00);
  arcade_record_update();
  EXPECT_EQ(cyctest::read_text(record), "ARCADE_VORN_TOP_V1\n100\n");
  EXPECT_EQ(g_arcade_record_saved, 0u) << "as read at the game start";
  EXPECT_EQ(g_arcade_record_best, 200u);
  EXPECT_EQ(g_arcade_record_retry, 60);
  struct stat st;
  EXPECT_TRUE(stat(g_arcade_record_tmp_path, &st) == 0 && S_ISDIR(st.st_mode)) << "the folder is left alone";
  // Without a record path the attempt is retried the same way.
  g_arcade_record_path[0] = 0;
  // Ends the running wait, so the next call makes an attempt at once and the 60 seen after it is a
  // new one.
  g_arcade_record_retry = 0;
  arcade_record_update();
  EXPECT_EQ(g_arcade_record_retry, 60);
}

TEST_F(Hooks, MusicRuleAndLatch) {
  // Gameplay with every music byte allowing the replacement track.
  auto allowed = [] {
    memset(ram() + 0x50, 0, 0x10);
    ram()[0x53] = 1;
    ram()[0x59] = 1;
    ram()[0x5E] = 0x7F;
    ram()[0x9A] = 0;
    ram()[0xF3] = 0;
    ram()[0xFC] = 0x12;
    set_sprite0(199, 0x10, 0, 40);
    g_arcade_gameplay = 1;
  };
  const struct {
    const char* name;
    void (*edit)();
  } refusals[] = {
      {"no track", [] { ram()[0x53] = 0; }},
      {"$59 zero", [] { ram()[0x59] = 0; }},
      {"$F3 set", [] { ram()[0xF3] = 1; }},
      {"$58 set", [] { ram()[0x58] = 1; }},
      {"$5E bit 7", [] { ram()[0x5E] = 0x80; }},
      {"$9A set", [] { ram()[0x9A] = 2; }},
      {"$FC bit 0", [] { ram()[0xFC] = 0x13; }},
      {"$FC bit 5", [] { ram()[0xFC] = 0x32; }},
      {"no gameplay", [] { g_arcade_gameplay = 0; }},
      {"title screen", [] { set_sprite0(143, 0xA2, 0, 56); }},
  };
  allowed();
  EXPECT_TRUE(arcade_music_active(false));
  for (const auto& r : refusals) {
    allowed();
    r.edit();
    // Set beforehand so that the 0 below shows the refusal stopped the music.
    g_arcade_music_playing = 1;
    EXPECT_FALSE(arcade_music_active(false)) << r.name;
    EXPECT_EQ(g_arcade_music_playing, 0) << r.name;
  }

  // The latch also needs the music on, a volume, the arcade menu, a ROM and
  // a decoded track.
  allowed();
  // Any samples will do here; the latch needs only a track that is not empty.
  g_arcade_music.assign(480, 100);
  g_arcade_menu_mode = 1;
  strcpy(g_arcade_rom_path, synth::k_rom.c_str());
  arcade_music_settings(nullptr, 1, 35);
  arcade_music_active(false);  // settle the track id
  EXPECT_TRUE(arcade_music_poll(nullptr));
  EXPECT_EQ(g_arcade_music_playing, 1);
  const struct {
    const char* name;
    void (*edit)();
  } latch_off[] = {
      {"music off", [] { arcade_music_settings(nullptr, 0, 35); }},
      {"volume 0", [] { arcade_music_settings(nullptr, 1, 0); }},
      {"not the arcade menu", [] { g_arcade_menu_mode = 0; }},
      {"no ROM", [] { g_arcade_rom_path[0] = 0; }},
      {"no track decoded", [] { g_arcade_music.clear(); }},
  };
  for (const auto& l : latch_off) {
    // Everything is set up anew because the previous row's edit is still in force; the edit comes
    // last so that nothing overwrites it.
    allowed();
    g_arcade_music.assign(480, 100);
    g_arcade_menu_mode = 1;
    strcpy(g_arcade_rom_path, synth::k_rom.c_str());
    arcade_music_settings(nullptr, 1, 35);
    l.edit();
    EXPECT_FALSE(arcade_music_poll(nullptr)) << l.name;
    EXPECT_EQ(g_arcade_music_playing, 0) << l.name;
    EXPECT_TRUE(arcade_music_active(false)) << l.name << ": the rule itself still allows it";
  }
}

// The track id joins $53 as the low byte and $54 as the high byte: 1 and 2 give $201. A changed id
// sends the position back to 0 and stops playing, while an unchanged id leaves the position alone.
TEST_F(Hooks, TrackChangeRestartsTheMusic) {
  ram()[0x53] = 1;
  ram()[0x54] = 0;
  arcade_music_active(false);
  EXPECT_EQ(g_arcade_music_track, 1);
  g_arcade_music_pos = 5000;
  g_arcade_music_playing = 1;
  arcade_music_active(false);
  EXPECT_EQ(g_arcade_music_pos, 5000u) << "same track";
  ram()[0x54] = 2;
  arcade_music_active(false);
  EXPECT_EQ(g_arcade_music_track, 0x201);
  EXPECT_EQ(g_arcade_music_pos, 0u);
  EXPECT_EQ(g_arcade_music_playing, 0);
  g_arcade_music_pos = 9;
  ram()[0x53] = 0;  // no track: id 0 whatever $54 holds
  arcade_music_active(false);
  EXPECT_EQ(g_arcade_music_track, 0);
  EXPECT_EQ(g_arcade_music_pos, 0u);
}

TEST_F(Hooks, DescriptorSlots) {
  const CycGameDesc& d = g_arcade_game_desc;
  EXPECT_EQ(d.user_data, nullptr);
  EXPECT_EQ(d.audio_rate, 48000u);
  EXPECT_NE(d.start, nullptr);
  EXPECT_NE(d.before_frame, nullptr);
  EXPECT_NE(d.after_frame, nullptr);
  EXPECT_EQ(d.mix_audio, arcade_audio_mix);
  EXPECT_EQ(d.music_settings, arcade_music_settings);
  // Called through the slot, with values read back from the globals, to show that the settings
  // arrive.
  d.music_settings(nullptr, 1, 77);
  EXPECT_EQ(g_arcade_music_enabled, 1);
  EXPECT_EQ(g_arcade_music_volume, 77);
}

// The start slot attaches the hooks to the dump alone: another image of the
// same shape gets none, and the presentation lets its picture through.
TEST_F(Hooks, StartSlotAttachesOnlyToTheDump) {
  const CycGameDesc& d = g_arcade_game_desc;
  d.start(nullptr);
  EXPECT_EQ(g_arcade_hooks_on, 1);
  EXPECT_EQ(g_cyc_ppu_spr_capture, 1);

  std::string other = synth::bytes();
  // Flips one bit past the 16-byte iNES header, so size and header still match and only the
  // contents tell the images apart.
  other[16 + 0x100] ^= 1;
  ASSERT_TRUE(cyctest::boot(std::vector<u8>(other.begin(), other.end()), 0, true));
  // The first start left the hooks on, so this one has to switch them off, not merely leave them
  // unset.
  d.start(nullptr);
  EXPECT_EQ(g_arcade_hooks_on, 0);
  EXPECT_EQ(g_cyc_ppu_spr_capture, 0);
  EXPECT_EQ(g_cyc_oam_write_hook, nullptr);
  // A score of 12340 over a best of 0 would be stored and shown if the hooks were attached, so the
  // zeros below are a real refusal.
  scoring(0x00, 0x00, 0x00, 0x01, 0x23, 0x40);
  d.after_frame(nullptr);
  EXPECT_EQ(ram()[0x22], 0x00) << "no best score written into its RAM";
  EXPECT_EQ(g_arcade_record_best, 0u);
  struct stat st;
  EXPECT_NE(stat(record.c_str(), &st), 0) << "no record file";
  i32 w = 0, h = 0;
  EXPECT_EQ(d.picture(nullptr, &w, &h), nullptr);
}

}  // namespace

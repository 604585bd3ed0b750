// Remembered-path files, the BIOS choice, the Play gate and name equality,
// on real files in a temporary current folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "launcher/mxu_hash.h"
#include "launcher/mxu_model.h"
#include "launcher/mxu_verify.h"
#include "launcher_fixture.h"
#include "platform/cyc_os.h"

namespace {

using namespace mxutest;

// Gives the expected text where the model is to hold a full path although it was handed a bare
// name, as with good.nes and rom.cfg below. A relative name resolves against the current folder,
// so call it while the fixture's temporary folder is still current.
std::string full(const std::string& p) {
  char out[1024];
  EXPECT_TRUE(cyc_os_full_path(p.c_str(), out, sizeof out));
  return out;
}

class PathFiles : public TempFolders {};

TEST_F(PathFiles, ReadFirstLineWithCrlfThenProgramFolder) {
  write_text("game.nes", "x");
  // The reader has to stop at the first line and strip both line-end characters. A carriage return
  // left behind would make the name "game.nes\r", which is no file, and the result would be 0.
  write_text("rom.cfg", "game.nes\r\nsecond line\n");
  char out[1024];
  ASSERT_EQ(mxu_model_read_path_file("rom.cfg", out), 1);
  EXPECT_STREQ(out, "game.nes");

  // A remembered file that is gone does not count; the program folder's does.
  write_text("rom.cfg", "missing.nes\n");
  // This copy holds a full path while the local one names missing.nes, so the returned text shows
  // which of the two files supplied it.
  write_text(exe_ + "/rom.cfg", work_ + "/game.nes\n");
  ASSERT_EQ(mxu_model_read_path_file("rom.cfg", out), 1);
  EXPECT_EQ(std::string(out), work_ + "/game.nes");

  // A name with a folder part is not looked up in the program folder.
  mkdir("sub", 0700);
  // The decoy names a game that exists. A reader that flattened "sub/rom.cfg" to "sub_rom.cfg" and
  // looked beside the program would return 1 here.
  write_text(exe_ + "/sub_rom.cfg", "game.nes\n");
  EXPECT_EQ(mxu_model_read_path_file("sub/rom.cfg", out), 0);
}

TEST_F(PathFiles, EmptyValueDeletesAndJoinRule) {
  mxu_model_write_path_file(nullptr, "rom.cfg", "a.nes");
  EXPECT_EQ(read_text("rom.cfg"), "a.nes\n");
  mxu_model_write_path_file(nullptr, "rom.cfg", "");
  EXPECT_FALSE(exists("rom.cfg"));
  // The folder already ends in a slash. Reading back through the bare name shows that the joined
  // path reached bios.cfg in the current folder.
  mxu_model_write_path_file((work_ + "/").c_str(), "bios.cfg", "b.bin");
  EXPECT_EQ(read_text("bios.cfg"), "b.bin\n");
  // At 1200 characters the folder alone is longer than the 1024-byte path buffers used in these
  // tests. The check is that the call comes back.
  std::string deep(1200, 'd');
  mxu_model_write_path_file(deep.c_str(), "rom.cfg", "x");  // too long: nothing
}

TEST_F(PathFiles, LoadRememberedPaths) {
  write_text("game.nes", "x");
  write_text("other.nes", "y");
  char out[1024];
  EXPECT_EQ(mxu_model_load_remembered_paths(nullptr, "game.nes", out), 0);  // the given path wins
  // With disc.cfg as the sole remembered file so far, the hit shows that a given path naming no
  // file falls back to the remembered ones, and that disc.cfg is among them.
  write_text("disc.cfg", "other.nes\n");
  ASSERT_EQ(mxu_model_load_remembered_paths(nullptr, "gone.nes", out), 1);
  EXPECT_STREQ(out, "other.nes");
  MxuLauncherDesc d{};
  // disc.cfg is still there and names other.nes, so getting game.nes back proves that the
  // descriptor's own file is read ahead of it.
  d.path_file = "custom.cfg";
  write_text("custom.cfg", "game.nes\n");
  ASSERT_EQ(mxu_model_load_remembered_paths(&d, nullptr, out), 1);
  EXPECT_STREQ(out, "game.nes");
}

// The callbacks are plain functions and report through these globals. They outlive a test, so a
// test that checks a counter sets it to 0 first.
int g_remember_calls = 0;
std::string g_remembered_game, g_remembered_bios;
// Both texts go straight into std::string, which must not be given null. A missing BIOS therefore
// has to arrive as "".
void remember(void*, const char* game, const char* bios) {
  g_remember_calls++;
  g_remembered_game = game;
  g_remembered_bios = bios;
}
int g_disc_calls = 0;
int g_disc_count = 0;
// Keeps the count and drops the paths; the disc test checks those through the text of disc.cfg.
void remember_discs(void*, const char* const*, int count, const char*) {
  g_disc_calls++;
  g_disc_count = count;
}

TEST_F(PathFiles, HostSavesPathsOnlyCallsBack) {
  write_text("game.nes", "x");
  MxuLauncherDesc d{};
  d.host_saves_paths = 1;
  d.remember_fn = remember;
  g_remember_calls = 0;
  mxu_model_init(state_.get(), nullptr, &d, "game.nes");
  mxu_model_save_path_files(state_.get());
  EXPECT_EQ(g_remember_calls, 1);
  // The callback receives the name as it was given, not a full path.
  EXPECT_EQ(g_remembered_game, "game.nes");
  EXPECT_EQ(g_remembered_bios, "");
  EXPECT_FALSE(exists("rom.cfg"));
  EXPECT_FALSE(exists(exe_ + "/rom.cfg"));
  EXPECT_FALSE(exists("disc.cfg"));
  // This is a second route to rom.cfg, apart from the general save, so the host's flag has to hold
  // here as well.
  mxu_model_remember_rom(state_.get());
  EXPECT_FALSE(exists("rom.cfg"));
}

TEST_F(PathFiles, SaveWritesBothFoldersAndJoinsDiscs) {
  write_text("d1.bin", "1");
  write_text("d2.bin", "2");
  // The descriptor points at these rows, so they must stay alive through the init and save calls
  // below.
  const MxuDiscRow discs[] = {{1, "Disc 1", "d1.bin"}, {2, "Disc 2", "d2.bin"}};
  MxuLauncherDesc d{};
  d.console_name = "PLAYSTATION";
  d.discs = discs;
  d.disc_count = 2;
  d.remember_discs_fn = remember_discs;
  g_disc_calls = 0;
  mxu_model_init(state_.get(), nullptr, &d, "d1.bin");
  mxu_model_save_path_files(state_.get());
  // rom.cfg gets the selected disc alone, while disc.cfg gets one line per row in row order.
  // d2.bin was not passed to init; it comes from its row's default path.
  EXPECT_EQ(read_text("rom.cfg"), "d1.bin\n");
  EXPECT_EQ(read_text("disc.cfg"), "d1.bin\nd2.bin\n");
  EXPECT_EQ(read_text(exe_ + "/disc.cfg"), "d1.bin\nd2.bin\n");
  EXPECT_FALSE(exists("bios.cfg"));  // no BIOS value: the file is removed
  EXPECT_EQ(g_disc_calls, 1);
  EXPECT_EQ(g_disc_count, 2);
}

TEST_F(PathFiles, RememberRomOnlyWhenVerified) {
  // After the 16-byte iNES header, 40976 - 16 = 40960 bytes are left to hash.
  std::vector<uint8_t> rom(40976, 0x11);
  rom[0] = 'N', rom[1] = 'E', rom[2] = 'S', rom[3] = 0x1A;
  write_bytes("good.nes", rom);
  // Byte 100 lies past the header, so flipping one bit changes the hash. The same XOR further down
  // flips it back, so that the expected hash is taken from the content of good.nes.
  rom[100] ^= 1;
  write_bytes("bad.nes", rom);
  rom[100] ^= 1;
  static uint8_t want[1][32];
  // The header is left out of the expected hash, so good.nes can verify only if the model skips
  // those 16 bytes too.
  mxu_hash_sha256(rom.data() + 16, rom.size() - 16, want[0]);
  MxuLauncherDesc d{};
  d.expected_sha256 = want;
  d.expected_sha256_count = 1;

  mxu_model_init(state_.get(), nullptr, &d, "bad.nes");
  EXPECT_EQ(state_->verdict, MXU_VERDICT_NOT_RECOGNIZED);
  mxu_model_remember_rom(state_.get());
  EXPECT_FALSE(exists("rom.cfg"));

  mxu_model_init(state_.get(), nullptr, &d, "good.nes");
  EXPECT_EQ(state_->verdict, MXU_VERDICT_VERIFIED);
  mxu_model_remember_rom(state_.get());
  EXPECT_EQ(read_text("rom.cfg"), full("good.nes") + "\n");
  EXPECT_EQ(read_text(exe_ + "/rom.cfg"), full("good.nes") + "\n");
}

// ---- Names --------------------------------------------------------------

TEST_F(PathFiles, NameEqualComparesWholeTextsAndCaseOnlyForOneFile) {
  // The digits that differ sit at index 135: 130 letters, then "/disc". A comparison cut off at
  // 127 characters would see nothing but equal letters.
  std::string stem(130, 'p');
  std::string a = stem + "/disc1.bin", b = stem + "/disc2.bin";
  EXPECT_EQ(mxu_model_name_equal(a.c_str(), b.c_str()), 0);  // shared 127 characters are not enough
  EXPECT_EQ(mxu_model_name_equal(a.c_str(), a.c_str()), 1);
  // Two empty names do not match, so an unset path is not taken for the same file as another unset
  // path.
  EXPECT_EQ(mxu_model_name_equal("", ""), 0);
  EXPECT_EQ(mxu_model_name_equal(nullptr, "x"), 0);
  write_text("bios.bin", "b");
  EXPECT_EQ(mxu_model_name_equal("bios.bin", "BIOS.BIN"), 0);  // two names, two files here
  // The hard link imitates a file system that ignores letter case: both spellings now reach one
  // file. Before it, the spellings differed in case alone and that was not enough.
  ASSERT_EQ(link("bios.bin", "BIOS.BIN"), 0);
  EXPECT_EQ(mxu_model_name_equal("bios.bin", "BIOS.BIN"), 1);  // one file under both names
}

TEST_F(PathFiles, PickEntryMapsLongPathsToTheirOwnDisc) {
  // The folder name pushes the disc digit to index 152, so the two paths differ only far along and
  // a shortened comparison would pick the first row.
  std::string dir(140, 'f');
  mkdir(dir.c_str(), 0700);
  std::string d1 = dir + "/game (disc 1).bin", d2 = dir + "/game (disc 2).bin";
  write_text(d1, "1");
  write_text(d2, "2");
  const MxuDiscRow discs[] = {{1, "1", d1.c_str()}, {2, "2", d2.c_str()}};
  MxuLauncherDesc d{};
  d.console_name = "PLAYSTATION";
  d.discs = discs;
  d.disc_count = 2;
  mxu_model_init(state_.get(), nullptr, &d, d2.c_str());
  // disc_index counts rows from 0 and settings.disc holds the disc's number, so the second row
  // gives 1 here and 2 there.
  EXPECT_EQ(state_->disc_index, 1);
  EXPECT_EQ(state_->settings.disc, 2);
  EXPECT_STREQ(state_->disc_paths[0], "");  // disc 1 keeps its default
}

// ---- BIOS choice --------------------------------------------------------

struct BiosCalls {
  int calls = 0;
};

// Plays the game's BIOS check, deciding by file name. The return value says whether the check gave
// an answer; info then says whether the file is usable and whether it needs a build. Returning 0
// is thus a different case from returning 1 with usable unset.
int fake_bios_status(void* user, const char* bios, const char*, MxuBiosInfo* info) {
  static_cast<BiosCalls*>(user)->calls++;
  std::string name = bios;
  // Drops the folder part, since the model may pass a full path. For a bare name find_last_of
  // gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  name = name.substr(name.find_last_of('/') + 1);
  // An empty name counts as usable, so that clearing the choice is not refused by this check.
  if (name.empty()) {
    info->usable = 1;
    return 1;
  }
  if (name == "good.bin" || name == "GOOD.BIN") {
    info->usable = 1;
    snprintf(info->text, sizeof info->text, "Retail BIOS.");
    return 1;
  }
  if (name == "bad.bin") return 1;  // unusable, no text
  if (name == "build.bin") {
    info->usable = 1;
    info->needs_build = 1;
    return 1;
  }
  // old.bin ends here too. The fixture puts it in place with mxu_model_store_bios_path rather than
  // choosing it, so this answer does not keep it out.
  return 0;
}

class BiosChoice : public TempFolders {
 protected:
  // Starts with old.bin in place, so that a test can tell a refused choice, which leaves it there,
  // from one that was taken.
  void init() {
    for (const char* f : {"good.bin", "bad.bin", "build.bin", "old.bin"}) write_text(f, "b");
    desc_ = MxuLauncherDesc{};
    desc_.needs_bios = 1;
    desc_.console_name = "PLAYSTATION";
    desc_.bios_status_fn = fake_bios_status;
    desc_.bios_status_user = &calls_;
    mxu_model_init(state_.get(), nullptr, &desc_, nullptr);
    mxu_model_store_bios_path(state_.get(), "old.bin");
    // Whatever the setup asked is wiped, so the count covers the test's own choices.
    calls_.calls = 0;
  }
  std::string bios() const { return state_->settings.bios_path; }
  // The descriptor and the counter are members so that the pointers handed to the model stay valid
  // for the whole test.
  MxuLauncherDesc desc_{};
  BiosCalls calls_;
};

TEST_F(BiosChoice, UsableChoiceIsTakenAndRemembered) {
  init();
  mxu_model_set_bios_path(state_.get(), "good.bin");
  EXPECT_EQ(bios(), full("good.bin"));
  EXPECT_EQ(state_->bios_ok, 1);
  EXPECT_STREQ(state_->bios_status, "Retail BIOS.");
  EXPECT_EQ(read_text("bios.cfg"), full("good.bin") + "\n");
  // How often one choice asks the game is left open; what counts is that the number does not grow
  // afterwards.
  int calls = calls_.calls;
  mxu_model_set_bios_path(state_.get(), "good.bin");  // the same file again: nothing happens
  EXPECT_EQ(calls_.calls, calls);
  ASSERT_EQ(link("good.bin", "GOOD.BIN"), 0);
  mxu_model_set_bios_path(state_.get(), "GOOD.BIN");  // the same file in other letter case
  EXPECT_EQ(calls_.calls, calls);
  EXPECT_EQ(bios(), full("good.bin"));
}

TEST_F(BiosChoice, UnusableChoiceKeepsTheOldBios) {
  init();
  mxu_model_set_bios_path(state_.get(), "bad.bin");
  EXPECT_EQ(bios(), full("old.bin"));
  EXPECT_EQ(state_->bios_error, 1);
  // The fake gave no text for bad.bin, so the model has to supply its own.
  EXPECT_STREQ(state_->bios_status, "That file is not a usable BIOS.");
}

TEST_F(BiosChoice, NeedsBuildWithTheWizardClosedOnlyAsks) {
  init();
  mxu_model_set_bios_path(state_.get(), "build.bin");
  EXPECT_EQ(bios(), full("old.bin"));
  EXPECT_EQ(state_->ask_switch_bios, 1);
  // The candidate is parked here while the settings keep old.bin, so the switch can still be
  // confirmed or dropped.
  EXPECT_EQ(std::string(state_->bios_switch_path), full("build.bin"));
  EXPECT_EQ(state_->bios_pending, 0);
  EXPECT_NE(strstr(state_->bios_status, "not compiled into the current build"), nullptr);
}

TEST_F(BiosChoice, NeedsBuildWithTheWizardOpenIsTentativeUntilReverted) {
  init();
  // With the wizard open the same choice goes into the settings at once, and the old path moves to
  // bios_pending_path so that it can be restored.
  state_->setup_open = 1;
  mxu_model_set_bios_path(state_.get(), "build.bin");
  EXPECT_EQ(bios(), full("build.bin"));
  EXPECT_EQ(state_->bios_pending, 1);
  EXPECT_EQ(std::string(state_->bios_pending_path), full("old.bin"));
  EXPECT_EQ(state_->bios_needs_build, 1);
  EXPECT_EQ(state_->ask_switch_bios, 0);
  mxu_model_revert_pending_bios(state_.get());
  EXPECT_EQ(bios(), full("old.bin"));
  EXPECT_EQ(state_->bios_pending, 0);
  // Both helper paths are emptied along with the flag, so no stale candidate is left after the
  // revert.
  EXPECT_STREQ(state_->bios_pending_path, "");
  EXPECT_STREQ(state_->bios_switch_path, "");
}

TEST_F(BiosChoice, RejectedAnswerAndEmptyChoice) {
  init();
  mxu_model_set_bios_path(state_.get(), "other.bin");  // the game answers false
  EXPECT_EQ(bios(), full("old.bin"));
  EXPECT_EQ(state_->ask_switch_bios, 1);  // treated as needing a build
  EXPECT_STREQ(state_->bios_status, "BIOS verification failed.");
  mxu_model_set_bios_path(state_.get(), "");
  EXPECT_EQ(bios(), "");
  EXPECT_FALSE(exists("bios.cfg"));
}

// ---- Play gate ----------------------------------------------------------

TEST_F(PathFiles, CanLaunchTable) {
  // Static, because the captureless lambdas below name it and must convert to plain function
  // pointers.
  static const MxuKnownDump supported[] = {{"Good", nullptr, nullptr, "12345678", 1, nullptr}};
  struct Case {
    const char* name;
    void (*setup)(MxuLauncherState&);
    bool want;
  } cases[] = {
      {"nothing selected", [](MxuLauncherState& s) { s.game_selected = 0; }, false},
      {"size --", [](MxuLauncherState& s) { snprintf(s.file_size_text, 48, "--"); }, false},
      {"nothing to compare", [](MxuLauncherState&) {}, true},
      {"expected, not recognized",
       [](MxuLauncherState& s) {
         s.has_expected_crc32 = 1;
         s.verdict = MXU_VERDICT_NOT_RECOGNIZED;
       },
       false},
      {"expected, verified",
       [](MxuLauncherState& s) {
         s.has_expected_crc32 = 1;
         s.verdict = MXU_VERDICT_VERIFIED;
       },
       true},
      {"supported dump, not verified",
       [](MxuLauncherState& s) {
         // A list of known dumps counts as something to compare with, even without an expected
         // CRC, so the unverified base state is blocked.
         s.known_dumps = supported;
         s.known_dump_count = 1;
       },
       false},
      {"patch on without a file",
       [](MxuLauncherState& s) {
         // The verdict is set to verified so that the patch without a file is what blocks.
         s.verdict = MXU_VERDICT_VERIFIED;
         s.opt_rom_patch = 1;
         s.settings.patch_enabled = 1;
       },
       false},
      {"disc status 0",
       [](MxuLauncherState& s) { s.console = &g_mxu_consoles[MXU_CONSOLE_PSX]; }, false},
      {"disc rejected",
       [](MxuLauncherState& s) {
         s.console = &g_mxu_consoles[MXU_CONSOLE_PSX];
         s.disc_status = 3;
       },
       false},
      {"disc accepted",
       [](MxuLauncherState& s) {
         s.console = &g_mxu_consoles[MXU_CONSOLE_PSX];
         s.disc_status = 1;
         // The verdict stays unverified, which blocks the cartridge case above; the accepted disc
         // status decides here instead.
         s.has_expected_crc32 = 1;  // disc games are not hashed
       },
       true},
      {"BIOS unusable",
       [](MxuLauncherState& s) {
         s.needs_bios = 1;
         s.bios_ok = 0;
       },
       false},
      {"job running", [](MxuLauncherState& s) { s.job_running = 1; }, false},
  };
  for (const Case& c : cases) {
    // A fresh init per case keeps one setup from leaking into the next. The lines after it build a
    // state that can launch, as "nothing to compare" shows, so a false result comes from the
    // case's own change.
    mxu_model_init(state_.get(), nullptr, nullptr, nullptr);
    state_->game_selected = 1;
    snprintf(state_->file_size_text, 48, "1.00 MB (8 Mbit)");
    state_->verdict = MXU_VERDICT_NOT_VERIFIED;
    c.setup(*state_);
    EXPECT_EQ(mxu_model_can_launch(state_.get()), c.want) << c.name;
  }
}

}  // namespace

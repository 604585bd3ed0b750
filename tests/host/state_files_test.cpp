// State files on disk and the quick slot.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "game/shared/arcade_shared.h"
#include "host/cyc_config.h"
#include "host/cyc_game.h"
#include "host/cyc_runtime.h"
#include "host/cyc_window.h"
#include "tests/host/state_support.h"
#include "tests/support/test_dir.h"

using namespace statetest;

namespace {

// The folder is made on the first call and shared by the tests of this process, so each test must
// use file names of its own.
std::string temp_dir() {
  static const std::string dir = cyctest::make_temp_dir("cyc_state_files");
  return dir;
}

// True for folders as well as files, which the checks on "saves" rely on.
bool exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

class StateFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(boot(cyctest::ines_image(2, 1))); }
  // The section table is global. Emptying it keeps a section registered during one test out of the
  // states written by the next.
  void TearDown() override { g_cyc_state_section_count = 0; }
};

TEST_F(StateFiles, SaveWritesThroughATemporaryFileAndLoads) {
  const std::string path = temp_dir() + "/a.cycstate";
  char err[CYC_STATE_ERR_SIZE] = "";
  cyc_run_frame();
  ASSERT_TRUE(cyc_state_save_file(path.c_str(), err)) << err;
  EXPECT_FALSE(exists(path + ".tmp"));
  // No frame runs between the save and this check, so a state written to memory now must equal the
  // file byte for byte.
  EXPECT_EQ(cyctest::read_file(path), write_state());
  const u32 frame = g_cyc_frame;
  cyc_run_frame();
  ASSERT_TRUE(cyc_state_load_file(path.c_str(), err)) << err;
  EXPECT_EQ(g_cyc_frame, frame);
}

TEST_F(StateFiles, FailuresAndTheirTexts) {
  char err[CYC_STATE_ERR_SIZE] = "";
  const std::string dir = temp_dir();
  EXPECT_FALSE(cyc_state_load_file((dir + "/missing").c_str(), err));
  EXPECT_STREQ(err, "no save state there");
  // An empty file exists but yields no bytes, so its text differs from that of a missing one.
  FILE* f = fopen((dir + "/empty").c_str(), "wb");
  fclose(f);
  EXPECT_FALSE(cyc_state_load_file((dir + "/empty").c_str(), err));
  EXPECT_STREQ(err, "cannot read the save state file");
  EXPECT_FALSE(cyc_state_save_file((dir + "/no/such/folder").c_str(), err));
  EXPECT_STREQ(err, "cannot write the save state file");
  EXPECT_FALSE(cyc_state_load_file(dir.c_str(), err));  // a folder reads as nothing
  EXPECT_STREQ(err, "cannot read the save state file");

  // A failed save leaves the previous file in place.
  const std::string path = dir + "/kept.cycstate";
  ASSERT_TRUE(cyc_state_save_file(path.c_str(), err));
  const std::vector<u8> before = cyctest::read_file(path);
  mkdir((path + ".tmp").c_str(), 0700);  // the temporary file cannot be opened
  // Moves the machine on, so a save that did reach the file would change its bytes and fail the
  // comparison below.
  cyc_run_frame();
  EXPECT_FALSE(cyc_state_save_file(path.c_str(), err));
  EXPECT_STREQ(err, "cannot write the save state file");
  EXPECT_EQ(cyctest::read_file(path), before);
  rmdir((path + ".tmp").c_str());
  EXPECT_TRUE(cyc_state_load_file(path.c_str(), nullptr));  // the error buffer may be null
}

// The buffer must have the full size, as no length is passed. The call also creates the "saves"
// folder, so it is not a mere lookup.
std::string quick_path() {
  char out[CYC_STATE_QUICK_PATH_SIZE];
  cyc_state_quick_path(out);
  return out;
}

TEST_F(StateFiles, QuickPathFromTheImageName) {
  const std::string cfg = cyc_config_path();
  // Mirrors the rule for the slot's folder: everything up to the last slash, then "saves". With no
  // slash, rfind gives npos, npos + 1 wraps to 0 and the prefix is empty, leaving plain "saves".
  const std::string folder = cfg.substr(0, cfg.rfind('/') + 1) + "saves";
  // Has to be asked before the first quick_path(), which creates the folder; afterwards the answer
  // would always be yes.
  const bool had_folder = exists(folder);
  struct Case {
    const char* rom;
    u8 disk;
    const char* file;
  };
  // Both kinds of slash end the folder part, and only the last extension is cut: "two.dots.nes"
  // gives "two.dots". A dot at the start is no extension, so ".nes" stays whole. An empty name
  // becomes "game", and a disk program gets ".state" instead of ".cycstate".
  const Case cases[] = {
      {"/games/Vorn.nes", 0, "Vorn.cycstate"},
      {"C:\\games\\two.dots.nes", 0, "two.dots.cycstate"},
      {"dir\\mixed/last.nes", 0, "last.cycstate"},
      {"/games/", 0, "game.cycstate"},
      {"", 0, "game.cycstate"},
      {"/games/.nes", 0, ".nes.cycstate"},
      {"noext", 0, "noext.cycstate"},
      {"/disks/side.fds", 1, "side.state"},
  };
  for (const Case& c : cases) {
    snprintf(g_cyc_rom_path, sizeof g_cyc_rom_path, "%s", c.rom);
    g_cyc_disk_program = c.disk;
    EXPECT_EQ(quick_path(), folder + "/" + c.file) << c.rom;
  }
  g_cyc_disk_program = 0;
  EXPECT_TRUE(exists(folder));
  if (!had_folder) rmdir(folder.c_str());  // beside the test program: not ours to keep

  // A settings path without a folder puts the slot in "saves" here.
  g_arcade_datos_active = 1;
  snprintf(g_cyc_rom_path, sizeof g_cyc_rom_path, "x.nes");
  const bool had = exists("saves");
  EXPECT_EQ(quick_path(), "saves/x.cycstate");
  EXPECT_TRUE(exists("saves"));
  if (!had) rmdir("saves");
  g_arcade_datos_active = 0;
}

TEST_F(StateFiles, QuickSlotToastsAndLogLines) {
  g_arcade_datos_active = 1;  // the slot in "saves" of the current folder
  char name[64];
  // The slot lies in the current folder, which other test processes may share; the process id
  // keeps their files apart.
  snprintf(name, sizeof name, "quick_test_%d.nes", (int)getpid());
  snprintf(g_cyc_rom_path, sizeof g_cyc_rom_path, "%s", name);
  const std::string path = quick_path();
  // Removes a leftover file, so that the first load really finds nothing.
  remove(path.c_str());
  // The log lines print this number, not g_cyc_frame. It stays 12 through the save, though three
  // frames run before it, and only the successful load moves it.
  g_cyc_shown_frame = 12;

  testing::internal::CaptureStdout();
  EXPECT_FALSE(cyc_state_quick_load());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[cyc state] f=12 STATE NOT LOADED: no save state there\n");
  EXPECT_STREQ(g_cyc_toast.title, "STATE NOT LOADED");
  EXPECT_STREQ(g_cyc_toast.body, "no save state there");
  EXPECT_GE(g_cyc_toast.deadline, 2500u);

  for (int i = 0; i < 3; i++) cyc_run_frame();
  const u32 frame = g_cyc_frame;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(cyc_state_quick_save());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[cyc state] f=12 STATE SAVED\n");
  EXPECT_STREQ(g_cyc_toast.body, "");

  cyc_run_frame();
  // The frame number goes back on a load, but the serial must still go up by one.
  const u64 serial = g_cyc_frame_serial;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(cyc_state_quick_load());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[cyc state] f=" + std::to_string(frame) + " STATE LOADED\n");
  EXPECT_EQ(g_cyc_shown_frame, (i32)frame);
  EXPECT_EQ(g_cyc_frame_serial, serial + 1);
  EXPECT_TRUE(exists(path));  // loading never deletes the slot
  remove(path.c_str());
  g_arcade_datos_active = 0;
}

}  // namespace

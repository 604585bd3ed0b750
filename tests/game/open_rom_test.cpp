// The arcade menu's open-ROM and start-mode hook: a fake zenity first on
// PATH (the real one never runs here), no zenity and no window, rom.cfg's
// atomic write and its failures, and the start-mode requests.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "game/arcade_launcher.h"
#include "game/arcade_main.h"
#include "game/arcade_preview.h"
#include "game/shared/arcade_shared.h"
#include "tests/game/synth.h"

namespace {

struct OpenRom : ::testing::Test {
  std::string dir, bin, good, bad, cfg;
  std::string saved_path, saved_display;
  void SetUp() override {
    dir = cyctest::make_temp_dir("open_rom");
    bin = dir + "/bin";
    mkdir(bin.c_str(), 0755);
    good = dir + "/game.nes";
    bad = dir + "/other.nes";
    ASSERT_TRUE(cyctest::copy_file(synth::k_rom, good));
    ASSERT_TRUE(cyctest::write_file(bad, std::string(24592, 'x')));
    cfg = dir + "/rom.cfg";
    snprintf(g_arcade_rom_cfg_path, sizeof g_arcade_rom_cfg_path, "%s", cfg.c_str());
    g_arcade_rom_path[0] = 0;
    g_arcade_start_mode = -1;
    const char* p = getenv("PATH");
    const char* d = getenv("DISPLAY");
    saved_path = p ? p : "";
    saved_display = d ? d : "";
    // The picker needs a display to try zenity; nothing connects to it.
    setenv("DISPLAY", ":97", 1);
    setenv("PATH", bin.c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", saved_path.c_str(), 1);
    if (saved_display.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", saved_display.c_str(), 1);
    g_arcade_rom_path[0] = 0;
    g_arcade_rom_cfg_path[0] = 0;
    g_arcade_start_mode = -1;
  }
  // A zenity that prints `answer` and exits with `code`.
  void fake_zenity(const std::string& answer, int code) {
    const std::string script = "#!/bin/sh\nprintf '%s\\n' '" + answer + "'\nexit " + std::to_string(code) + "\n";
    ASSERT_TRUE(cyctest::write_file(bin + "/zenity", script));
    chmod((bin + "/zenity").c_str(), 0755);
  }
};

TEST_F(OpenRom, FakeZenityAnswers) {
  // Chosen: the ROM, rom.cfg's one line, the preview re-armed.
  g_arcade_preview_tried = 1;
  fake_zenity(good, 0);
  EXPECT_EQ(1, arcade_launcher_open_rom(-1));
  EXPECT_EQ(good, g_arcade_rom_path);
  EXPECT_EQ(good + "\n", cyctest::read_text(cfg));
  EXPECT_EQ(0, g_arcade_preview_tried);
  struct stat st;
  EXPECT_NE(0, stat((cfg + ".tmp").c_str(), &st)) << "no temporary file is left";

  // Cancelled, another dump, a name that is no UTF-8: nothing changes.
  struct Case {
    std::string answer;
    int code, result;
  } cases[] = {
      {"", 1, -3},
      {bad, 0, -2},
      {dir + "/\xff\xfe.nes", 0, -2},
      {dir + "/missing.nes", 0, -2},
      {"", 0, -3},
  };
  ASSERT_TRUE(cyctest::copy_file(synth::k_rom, dir + "/\xff\xfe.nes"));
  for (const Case& c : cases) {
    fake_zenity(c.answer, c.code);
    EXPECT_EQ(c.result, arcade_launcher_open_rom(-1)) << c.answer << " exit " << c.code;
    EXPECT_EQ(good, g_arcade_rom_path) << c.answer;
    EXPECT_EQ(good + "\n", cyctest::read_text(cfg)) << c.answer;
  }
  // A zenity that cannot serve (another exit) leads to the built-in browser,
  // which needs the launcher's window: none here, so no dialog at all.
  fake_zenity("", 5);
  EXPECT_EQ(-1, arcade_launcher_open_rom(-1));
  unlink((bin + "/zenity").c_str());
  EXPECT_EQ(-1, arcade_launcher_open_rom(-1)) << "no zenity on PATH, no window";
  EXPECT_EQ(good, g_arcade_rom_path);
}

TEST_F(OpenRom, StartModes) {
  EXPECT_EQ(-1, arcade_launcher_open_rom(4));
  EXPECT_EQ(0, arcade_launcher_open_rom(2)) << "no ROM chosen yet";
  EXPECT_EQ(-1, g_arcade_start_mode);
  snprintf(g_arcade_rom_path, sizeof g_arcade_rom_path, "%s", good.c_str());
  for (int mode = 0; mode <= 3; mode++) {
    EXPECT_EQ(1, arcade_launcher_open_rom(mode));
    EXPECT_EQ(mode, g_arcade_start_mode);
  }
  // The file replaced on disk: the path is cleared and the preview re-armed.
  g_arcade_start_mode = -1;
  g_arcade_preview_tried = 1;
  ASSERT_TRUE(cyctest::copy_file(bad, good));
  EXPECT_EQ(-2, arcade_launcher_open_rom(1));
  EXPECT_STREQ("", g_arcade_rom_path);
  EXPECT_EQ(-1, g_arcade_start_mode);
  EXPECT_EQ(0, g_arcade_preview_tried);
}

TEST_F(OpenRom, RomCfgThatCannotBeWritten) {
  // A folder where the temporary file goes (root ignores read-only bits):
  // the ROM counts for this run, the old rom.cfg stays.
  ASSERT_TRUE(cyctest::write_file(cfg, "/old/path.nes\n"));
  ASSERT_EQ(0, mkdir((cfg + ".tmp").c_str(), 0755));
  EXPECT_EQ(1, arcade_launcher_take_rom(good.c_str()));
  EXPECT_EQ(good, g_arcade_rom_path);
  EXPECT_EQ("/old/path.nes\n", cyctest::read_text(cfg));
  rmdir((cfg + ".tmp").c_str());

  // A name with a line break would read back as another path.
  const std::string broken = dir + "/two\nlines.nes";
  ASSERT_TRUE(cyctest::copy_file(synth::k_rom, broken));
  EXPECT_EQ(1, arcade_launcher_take_rom(broken.c_str()));
  EXPECT_EQ(broken, g_arcade_rom_path);
  EXPECT_EQ("/old/path.nes\n", cyctest::read_text(cfg));

  // 1,024 bytes or more: refused, the stored path untouched.
  const std::string long_name = "/" + std::string(1100, 'a') + ".nes";
  EXPECT_EQ(-2, arcade_launcher_take_rom(long_name.c_str()));
  EXPECT_EQ(broken, g_arcade_rom_path);
}

TEST(Utf8, StrictForms) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"plain", true},         {"\xC3\xB1", true},      {"\xE2\x82\xAC", true},  {"\xF0\x9F\x98\x80", true},
      {"\xC0\xAF", false},     {"\xE0\x80\xAF", false}, {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false},
      {"\xC3", false},         {"\x80", false},         {"\xFF", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.ok, arcade_utf8_valid(c.text, strlen(c.text))) << c.text;
}

}  // namespace

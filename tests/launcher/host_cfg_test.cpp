// The SNES-family config.ini bridge on fixture files: what is read (words,
// comments, long lines, sections, row conditions) and what is written back
// (only changed, in-range values; no text with a line break; the two
// EnableGamepad lines). A NES descriptor touches nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/mxu_desc.h"
#include "launcher/mxu_entry.h"
#include "launcher/mxu_host_cfg.h"
#include "launcher/mxu_settings.h"
#include "tests/launcher/launcher_fixture.h"

namespace {

// Runs the config.ini bridge on files written by each test. Loading fills the settings block
// behind g_mxu_settings_exchange, so the fixture points that global at its own block before a test
// and clears it afterwards. Saving is handed two blocks, the present values and those at the
// start, and puts their differences into the file. The descriptor decides whether the bridge acts
// at all, through its console name, and which optional keys count.
class HostCfg : public mxutest::TempFolders {
 protected:
  void SetUp() override {
    TempFolders::SetUp();
    memset(&desc_, 0, sizeof desc_);
    desc_.console_name = "Super Nintendo";
    path_ = work_ + "/config.ini";
    // Points into path_'s own buffer, so path_ must not change while the descriptor is in use.
    desc_.config_path = path_.c_str();
    desc_.opt_shader = desc_.opt_display_aspect = desc_.opt_vsync = desc_.opt_renderer = 1;
    memset(&block_, 0, sizeof block_);
    // Values other than 0 for volume and sound, so that a refused line, which leaves them alone,
    // can be told from one that was read as 0.
    block_.volume = 7;
    block_.frame_blend = 0;
    block_.audio_enabled = 1;
    g_mxu_settings_exchange = &block_;
  }
  void TearDown() override {
    // The block dies with the fixture, so the global must not go on pointing at it.
    g_mxu_settings_exchange = nullptr;
    TempFolders::TearDown();
  }
  MxuLauncherDesc desc_;
  MxuLauncherSettings block_;
  std::string path_;
};

TEST_F(HostCfg, LoadReadsTheSharedKeys) {
  // Volume 55 would be in range, so a volume of 7 after loading shows that the line was dropped
  // for its length and not read in part.
  const std::string longline = "Volume = 55 ;" + std::string(3000, 'x') + "\n";
  mxutest::write_text(path_,
                      "# comment line\n"
                      "; another\n"
                      "  [ Graphics ]  \n"
                      "windowscale = 3 ; a comment\n"
                      "Fullscreen=2\n"
                      "IgnoreAspectRatio = TRUE\n"
                      "LinearFiltering = false # off\n"
                      "OutputMethod = opengl\n"
                      "Shader = /shaders/crt;v2.glslp # kept whole\n"
                      "DisplayAspect = SquarePixels\n"
                      "VSync = Adaptive\n"
                      "Renderer = vulkan\n"
                      "FrameBlend = 1\n"
                      "[Sound\n"
                      "AudioFreq = 22050\n"
                      "[Sound]\n"
                      "EnableAudio = yes\n"
                      "Volume = 101\n" +
                          longline +
                          "Msu1Enabled = 1\n"
                          "AudioFreq = 44100\n"
                          "[General]\n"
                          "SkipLauncher = 1\n"
                          "RunAhead = 2\n"
                          "[Controller]\n"
                          "SourceP2 = 2\n"
                          "GuidP1 = 030000005e04;#x\n"
                          "[GamepadMap]\n"
                          "DeadzoneP2 = 25\n"
                          "Deadzone = -1\n");
  mxu_host_cfg_load(&desc_);
  EXPECT_EQ(block_.window_scale, 3);
  EXPECT_EQ(block_.fullscreen, 2);
  EXPECT_EQ(block_.ignore_aspect, 1);
  EXPECT_EQ(block_.linear_filter, 0);
  EXPECT_EQ(block_.output_method, 2);
  // Paths and pad ids keep ; and # as part of the value, while WindowScale and LinearFiltering
  // lose the comment behind theirs.
  EXPECT_STREQ(block_.shader_path, "/shaders/crt;v2.glslp # kept whole");
  EXPECT_EQ(block_.display_aspect, 1);
  EXPECT_EQ(block_.vsync, 3);
  EXPECT_STREQ(block_.renderer_name, "vulkan");
  EXPECT_EQ(block_.frame_blend, 0);    // its option is off
  EXPECT_EQ(block_.audio_enabled, 1);  // "yes" is no bool word
  EXPECT_EQ(block_.volume, 7);         // 101 out of range, the long line skipped
  EXPECT_EQ(block_.msu1_enabled, 0);
  EXPECT_EQ(block_.audio_rate, 44100);  // not 22050: that line had no section
  EXPECT_EQ(block_.skip_launcher, 1);
  EXPECT_EQ(block_.run_ahead, 0);
  EXPECT_EQ(block_.input_source[1], 2);
  EXPECT_STREQ(block_.pad_guid[0], "030000005e04;#x");
  EXPECT_EQ(block_.deadzone[1], 25);
  // Deadzone without a player suffix belongs to the first player; -1 is out of range, so the 0
  // from SetUp stays.
  EXPECT_EQ(block_.deadzone[0], 0);
}

TEST_F(HostCfg, ValueWordsByKind) {
  const struct {
    const char* key;
    const char* value;
    // The block is not reset between rows, so a refused row expects the value the row before it
    // left. WindowScale "9" must leave the 8, and the order of the rows therefore matters.
    bool ok;
    // A pointer to a member, so one loop can check a different field in each row.
    int32_t MxuLauncherSettings::*field;
    int32_t want;
  } cases[] = {
      {"OutputMethod", "sdl-software", true, &MxuLauncherSettings::output_method, 1},
      {"OutputMethod", "2", false, &MxuLauncherSettings::output_method, 1},
      {"VSync", "0", true, &MxuLauncherSettings::vsync, 2},
      {"VSync", "true", true, &MxuLauncherSettings::vsync, 1},
      {"VSync", "2", false, &MxuLauncherSettings::vsync, 1},
      {"DisplayAspect", "crt", true, &MxuLauncherSettings::display_aspect, 0},
      {"DisplayAspect", "1:1", true, &MxuLauncherSettings::display_aspect, 2},
      {"DisplayAspect", "squareframe", true, &MxuLauncherSettings::display_aspect, 2},
      {"DisplayAspect", "16:9", false, &MxuLauncherSettings::display_aspect, 2},
      {"IgnoreAspectRatio", "1", true, &MxuLauncherSettings::ignore_aspect, 1},
      {"IgnoreAspectRatio", "2", false, &MxuLauncherSettings::ignore_aspect, 1},
      {"WindowScale", "8", true, &MxuLauncherSettings::window_scale, 8},
      {"WindowScale", "9", false, &MxuLauncherSettings::window_scale, 8},
      {"WindowScale", "4x", false, &MxuLauncherSettings::window_scale, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    // Looks up the key's own row in the bridge's table, as mxu_host_cfg_video takes the row and
    // not the name. The assertion stops the test before a null row could be used.
    const MxuHostCfgKey* row = nullptr;
    for (const MxuHostCfgKey& r : kMxuHostCfgKeys)
      if (mxu_host_cfg_read(r.key, c.key)) row = &r;
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(mxu_host_cfg_video(row, c.value), c.ok);
    EXPECT_EQ(block_.*c.field, c.want);
  }
}

TEST_F(HostCfg, SaveWritesOnlyChangedInRangeValues) {
  mxutest::write_text(path_, "; kept\n[Graphics]\nWindowScale = 2\nOther = kept\n[Mine]\nx = 1\n");
  MxuLauncherSettings start = block_, now = block_;
  start.window_scale = 2;
  now.window_scale = 4;
  // Equal in both blocks, so no VSync line is written although the file has none: what counts is
  // the difference between the blocks, not what the file lacks.
  start.vsync = now.vsync = 1;
  now.volume = 150;  // out of range
  now.output_method = 1;
  now.display_aspect = 2;
  now.frame_blend = 1;  // its option is off
  // Written as it is, the line break would give the file a second key line. The whole value stays
  // out, so the expected text has no Renderer line.
  snprintf(now.renderer_name, sizeof now.renderer_name, "%s", "gl\nInjected = 1");
  snprintf(now.pad_guid[1], sizeof now.pad_guid[1], "%s", "abc123");
  // The EnableGamepad lines follow from these sources: 2 for the first player gives true, 1 for
  // the second gives false.
  now.input_source[0] = 2;
  now.input_source[1] = 1;
  start.input_source[1] = 2;
  mxu_host_cfg_save(&now, &start, &desc_);
  // A key already there changes in place, a new one goes to the end of its section, ahead of
  // [Mine], and a missing section is added at the end of the file after a blank line. Comments and
  // unknown keys stay as they were.
  EXPECT_EQ(mxutest::read_text(path_),
            "; kept\n[Graphics]\nWindowScale = 4\nOther = kept\nOutputMethod = SDL-Software\nDisplayAspect = 1:1\n"
            "[Mine]\nx = 1\n\n[Controller]\nSourceP1 = 2\nSourceP2 = 1\nGuidP2 = abc123\n\n[GamepadMap]\n"
            "EnableGamepad1 = true\nEnableGamepad2 = false\n");

  // Nothing changed: nothing written.
  const std::string before = mxutest::read_text(path_);
  mxu_host_cfg_save(&now, &now, &desc_);
  EXPECT_EQ(mxutest::read_text(path_), before);
}

TEST_F(HostCfg, OtherConsolesReadAndWriteNothing) {
  desc_.console_name = "NES";
  mxutest::write_text(path_, "[Graphics]\nWindowScale = 3\n");
  mxu_host_cfg_load(&desc_);
  EXPECT_EQ(block_.window_scale, 0);
  MxuLauncherSettings now = block_;
  // 5 differs from the 0 in block_ and is in range, so only the console name keeps it out of the
  // file.
  now.window_scale = 5;
  mxu_host_cfg_save(&now, &block_, &desc_);
  EXPECT_EQ(mxutest::read_text(path_), "[Graphics]\nWindowScale = 3\n");
  // Both calls have to accept a null descriptor and simply return.
  mxu_host_cfg_load(nullptr);
  mxu_host_cfg_save(&now, &block_, nullptr);
}

}  // namespace

// config.ini: edge lines of the reader, the writer's round trip, atomic
// replacement and its failure paths.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "host/cyc_config.h"
#include "host/cyc_game.h"
#include "tests/support/test_dir.h"

namespace {

// The tests write a config.ini into a fresh temporary folder, load it over the defaults, save the
// settings again and compare fields, messages and file bytes. Most go through load(), which also
// collects the reader's messages; the others call the reader and writer directly. A save works
// from the settings in memory and from the file already at the target, whose foreign lines it
// carries over, so several tests save twice and expect the same bytes.
std::string temp_dir() { return cyctest::make_temp_dir("cyc_config"); }

// Binary mode and the string's own length keep NUL bytes and line ends as given. The stream is a
// temporary, so the file is closed and complete when the statement ends.
void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// the same here.
std::string read_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Filled by game_key across loads, so a test clears it before its own load.
std::vector<std::pair<std::string, std::string>> g_game_keys;
void game_key(void*, const char* k, const char* v) { g_game_keys.push_back({k, v}); }

struct Loaded {
  CycSettings s;
  std::string err;
  std::string path;
};

// Defaults go in first, because the reader changes just the fields that the file sets. The load
// must return true even when lines are rejected; those show in err. Each call uses a new folder,
// and path lets a test save over the same file.
Loaded load(const std::string& text, const CycConfigHooks* hooks = nullptr) {
  Loaded r;
  r.path = temp_dir() + "/config.ini";
  write_file(r.path, text);
  cyc_config_defaults(&r.s);
  char* buf = nullptr;
  size_t len = 0;
  FILE* err = open_memstream(&buf, &len);
  EXPECT_TRUE(cyc_config_load(&r.s, r.path.c_str(), err, hooks));
  // Closing the stream is what makes buf and len final. The buffer then belongs to the caller,
  // hence the free.
  fclose(err);
  r.err.assign(buf, len);
  free(buf);
  return r;
}

TEST(Config, Defaults) {
  CycSettings s;
  cyc_config_defaults(&s);
  EXPECT_EQ(s.WindowScale, 3);
  EXPECT_EQ(s.FrameColor, 0xFFB02Bu);
  EXPECT_EQ(s.GameBackgroundColor, 0x191919u);
  EXPECT_EQ(s.TargetFPS, 60);
  EXPECT_EQ(s.AudioEnabled, 1);
  EXPECT_EQ(s.MusicVolume, 35);
  // -1 stands for no choice made; the writer puts it out as "default".
  EXPECT_EQ(s.AutoSwap, -1);
  EXPECT_EQ(s.input.bind[0][0].key, 29);  // Z
}

// Numbers beyond a limit are handled in two ways: WindowScale, Volume, the deadzone and ViewMode
// are moved to the nearest limit without a message, while FrameMode, GridIntensity and TargetFPS
// keep the default and are reported. Lines under an unknown section, before any section or without
// an equals sign are passed over in silence, and of two equal keys the later one wins.
TEST(Config, EdgeLines) {
  // Each line in its section; the field read back and the error line (or "").
  const struct {
    const char* text;
    int (*field)(const CycSettings&);
    // Some rows use a value next to the default so that the two can be told apart: FFB02C is
    // accepted, while the five-digit #FFB02 falls back to FFB02B.
    int want;
    // True where the value is rejected. A clamped value, such as WindowScale = 12 read as 8,
    // counts as not reported.
    bool reported;
  } cases[] = {
      {"[Display]\nWindowScale = 0\n", [](const CycSettings& s) { return s.WindowScale; }, 1, false},
      {"[Display]\nWindowScale = 12\n", [](const CycSettings& s) { return s.WindowScale; }, 8, false},
      {"[Display]\nWindowScale = 3x\n", [](const CycSettings& s) { return s.WindowScale; }, 3, true},
      {"[Display]\nFrameMode = 5\n", [](const CycSettings& s) { return s.FrameMode; }, 0, true},
      {"[Display]\nGridIntensity = 101\n", [](const CycSettings& s) { return s.GridIntensity; }, 35, true},
      {"[Audio]\nVolume = 150\n", [](const CycSettings& s) { return s.Volume; }, 100, false},
      {"[Audio]\nVolume = -5\n", [](const CycSettings& s) { return s.Volume; }, 0, false},
      {"[Display]\nTargetFPS = 90\n", [](const CycSettings& s) { return s.TargetFPS; }, 60, true},
      {"[Display]\nTargetFPS = 120\n", [](const CycSettings& s) { return s.TargetFPS; }, 120, false},
      {"[Display]\nFrameColor = ffb02c\n", [](const CycSettings& s) { return (int)s.FrameColor; }, 0xFFB02C, false},
      {"[Display]\nFrameColor = #FFB02D\n", [](const CycSettings& s) { return (int)s.FrameColor; }, 0xFFB02D, false},
      {"[Display]\nFrameColor = #FFB02\n", [](const CycSettings& s) { return (int)s.FrameColor; }, 0xFFB02B, true},
      {"[display]\nwindowscale = 2\n", [](const CycSettings& s) { return s.WindowScale; }, 2, false},
      {"[keyboard.player1]\na = Space\n", [](const CycSettings& s) { return s.input.bind[0][0].key; }, 29, false},
      {"[Keyboard.Player1]\nA = Space\n", [](const CycSettings& s) { return s.input.bind[0][0].key; }, 44, false},
      {"[Keyboard.Player1]\na = Nonexistent\n", [](const CycSettings& s) { return s.input.bind[0][0].key; }, 29, true},
      {"[Keyboard.Player1]\nmenu = Space\n", [](const CycSettings& s) { return s.input.shortcut[1].key; }, 41, false},
      {"[FDS]\nAutoSwap = on\n", [](const CycSettings& s) { return (int)s.AutoSwap; }, 1, false},
      {"[FDS]\nAutoSwap = maybe\n", [](const CycSettings& s) { return (int)s.AutoSwap; }, -1, true},
      {"[Zapper]\nFoo = maybe\n", [](const CycSettings& s) { return s.ZapperMouse; }, 1, true},
      {"[Zapper]\nMouse = off\n", [](const CycSettings& s) { return s.ZapperMouse; }, 0, false},
      {"[Launcher]\nLanguage = EN\n", [](const CycSettings& s) { return s.Language; }, 1, false},
      {"[Launcher]\nLanguage = fr\n", [](const CycSettings& s) { return s.Language; }, 0, true},
      {"[Input]\nPlayer2Deadzone = 300\n", [](const CycSettings& s) { return s.input.deadzone[1]; }, 100, false},
      {"[Input]\nplayer2deadzone = 10\n", [](const CycSettings& s) { return s.input.deadzone[1]; }, 30, false},
      {"[Game]\nViewMode = 7\n", [](const CycSettings& s) { return s.ViewMode; }, 2, false},
      {"[Nowhere]\nWindowScale = 5\n", [](const CycSettings& s) { return s.WindowScale; }, 3, false},
      {"WindowScale = 5\n", [](const CycSettings& s) { return s.WindowScale; }, 3, false},
      {"[Display]\n# WindowScale = 5\n; WindowScale = 6\nWindowScale 7\n",
       [](const CycSettings& s) { return s.WindowScale; }, 3, false},
      {"[Display]\nWindowScale = 4\nWindowScale = 5\n", [](const CycSettings& s) { return s.WindowScale; }, 5, false},
  };
  for (const auto& c : cases) {
    Loaded r = load(c.text);
    EXPECT_EQ(c.field(r.s), c.want) << c.text;
    EXPECT_EQ(!r.err.empty(), c.reported) << c.text << r.err;
  }
  Loaded r = load("[Display]\n\n  WindowScale = 3x  \n");
  // Line numbers start at 1 and count blank lines, and the value is quoted without its outer
  // spaces.
  EXPECT_EQ(r.err, r.path + ":3: cannot read WindowScale = 3x (kept the default)\n");
}

TEST(Config, GameKeysArePassedOnInFileOrder) {
  g_game_keys.clear();
  // The second entry receives game keys while loading; the third writes them while saving.
  CycConfigHooks hooks = {nullptr, game_key, nullptr};
  Loaded r = load("[Game]\nViewMode = 1\nColorsSlot = 3\n  Other =  x y  \n[Display]\nColorsSlot = 4\n", &hooks);
  EXPECT_EQ(r.s.ViewMode, 1);
  // ViewMode belongs to the runtime and is not passed on, nor is the ColorsSlot under [Display],
  // which leaves two keys. Outer spaces are trimmed from names and values.
  ASSERT_EQ(g_game_keys.size(), 2u);
  EXPECT_EQ(g_game_keys[0], (std::pair<std::string, std::string>{"ColorsSlot", "3"}));
  EXPECT_EQ(g_game_keys[1], (std::pair<std::string, std::string>{"Other", "x y"}));
}

TEST(Config, LongLineIsReadWhole) {
  // A value longer than any fixed line buffer must not spill into further
  // lines: its tail here would otherwise read as "WindowScale = 7".
  std::string filler(1100, 'a');
  Loaded r = load("[Display]\nHdPackDir = " + filler + "WindowScale = 7\n");
  EXPECT_EQ(r.s.WindowScale, 3);
  // The field keeps 511 characters and the terminating zero.
  EXPECT_EQ(std::string(r.s.HdPackDir), std::string(511, 'a'));
}

// Called while the [Game] section is being written, after ViewMode, so it has to put out whole
// lines.
void game_write(void*, FILE* f) { fputs("ColorsSlot = 3\n", f); }

TEST(Config, SaveRoundTripAndIdenticalBytes) {
  std::string dir = temp_dir();
  std::string path = dir + "/config.ini";
  CycConfigHooks hooks = {nullptr, nullptr, game_write};
  // An empty AutoSwap is read without a message and leaves -1, which the save below writes as
  // "default".
  Loaded r = load("[Gamepad.Shortcuts]\nmenu = back+start\n[FDS]\nAutoSwap =\nFastLoad = off\n[Display]\nWindowScale = 5\n");
  ASSERT_TRUE(r.err.empty()) << r.err;
  ASSERT_TRUE(cyc_config_save_to(&r.s, path.c_str(), &hooks));
  std::string first = read_text(path);
  // The first save creates the file and the second finds it there; equal bytes show that nothing
  // is added or doubled on a rewrite.
  ASSERT_TRUE(cyc_config_save_to(&r.s, path.c_str(), &hooks));
  EXPECT_EQ(read_text(path), first);
  EXPECT_NE(first.find("menu = back+start\n"), std::string::npos);
  EXPECT_NE(first.find("AutoSwap = default\nFastLoad = off\n"), std::string::npos);
  EXPECT_NE(first.find("[Game]\nViewMode = 0\nColorsSlot = 3\n"), std::string::npos);
  // rfind with position 0 matches at the very start or not at all, so this tests how the file
  // begins.
  EXPECT_EQ(first.rfind("# VADOrovov cycle-backend settings", 0), 0u);

  CycSettings back;
  cyc_config_defaults(&back);
  ASSERT_TRUE(cyc_config_load(&back, path.c_str(), nullptr, nullptr));
  EXPECT_EQ(back.WindowScale, 5);
  EXPECT_EQ(back.input.shortcut[1].pad, r.s.input.shortcut[1].pad);
  EXPECT_EQ(back.FastLoad, 0);
  EXPECT_EQ(access((path + ".tmp").c_str(), F_OK), -1);
}

TEST(Config, ControlCharacterInTextIsNotWritten) {
  std::string path = temp_dir() + "/config.ini";
  CycSettings s;
  cyc_config_defaults(&s);
  // Written as it stands, this value would end its line and read back as a section and a
  // WindowScale of 8. The save must leave the key out, name it on stderr and still succeed.
  snprintf(s.HdPackDir, sizeof s.HdPackDir, "dir\n[Display]\nWindowScale = 8");
  // The save takes no error stream, so the message has to be caught on the process's stderr.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(cyc_config_save_to(&s, path.c_str(), nullptr));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("HdPackDir"), std::string::npos);
  std::string text = read_text(path);
  EXPECT_EQ(text.find("HdPackDir"), std::string::npos);
  CycSettings back;
  cyc_config_defaults(&back);
  ASSERT_TRUE(cyc_config_load(&back, path.c_str(), nullptr, nullptr));
  EXPECT_EQ(back.WindowScale, 3);
}

TEST(Config, FailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
  CycSettings s;
  cyc_config_defaults(&s);
  // The target is a folder: the temporary file is written but cannot replace it.
  std::string dir = temp_dir();
  std::string target = dir + "/config.ini";
  ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
  EXPECT_FALSE(cyc_config_save_to(&s, target.c_str(), nullptr));
  // The temporary file must be removed when the replacement fails, or it would stay beside the
  // target.
  EXPECT_EQ(access((target + ".tmp").c_str(), F_OK), -1);
}

TEST(Config, UnwritableTemporaryKeepsTheOldFile) {
  CycSettings s;
  cyc_config_defaults(&s);
  // A folder where the temporary file goes stops root as well.
  std::string dir = temp_dir();
  std::string path = dir + "/config.ini";
  write_file(path, "old");
  ASSERT_EQ(mkdir((path + ".tmp").c_str(), 0755), 0);
  EXPECT_FALSE(cyc_config_save_to(&s, path.c_str(), nullptr));
  EXPECT_EQ(read_text(path), "old");
  struct stat st;
  ASSERT_EQ(stat((path + ".tmp").c_str(), &st), 0);
  // The failed save must not remove what it did not create: the folder in the temporary file's
  // place is still there.
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// What the runtime does not own (comments, unknown keys and sections the
// launcher and the binding files write) comes through a save unchanged and
// in order; the runtime's own keys are written as always.
TEST(Config, ForeignLinesAreCarriedThrough) {
  std::string path = temp_dir() + "/config.ini";
  const std::string old =
      "# a note of the user\n"
      "[Display]\n"
      "; scale for the big screen\n"
      "WindowScale = 5\n"
      "Shader = crt.glsl\n"
      "[Launcher.Pages]\n"
      "# the launcher's own\n"
      "LastPage = video\n"
      "\n"
      "[pad_binds]\n"
      "p1.a = button:0\n"
      "[Game]\n"
      "# colours\n"
      "ColorsPreset3 = 000000,111111,222222\n"
      "[Display]\n"
      "Legacy = 1\n";
  write_file(path, old);
  CycSettings s;
  cyc_config_defaults(&s);
  ASSERT_TRUE(cyc_config_load(&s, path.c_str(), nullptr, nullptr));
  EXPECT_EQ(s.WindowScale, 5);
  CycConfigHooks hooks = {nullptr, nullptr, game_write};
  // The save reads the old file at this path for the lines to carry, then replaces it.
  ASSERT_TRUE(cyc_config_save_to(&s, path.c_str(), &hooks));
  const std::string text = read_text(path);
  // The user's note follows the header comment; the unknown keys and the
  // comment of [Display] (from both of its blocks) follow its own keys.
  EXPECT_EQ(text.rfind("# VADOrovov cycle-backend settings: the launcher, the in-game menu and the\n"
                       "# window write this file. Keys are SDL key and controller names.\n"
                       "# a note of the user\n[Display]\nWindowScale = 5\n", 0), 0u) << text;
  EXPECT_NE(text.find("TargetFPS = 60\n; scale for the big screen\nShader = crt.glsl\nLegacy = 1\n[Audio]\n"),
            std::string::npos) << text;
  // Unknown sections, whole and in order, after the runtime's own.
  const size_t game = text.find("[Game]\nViewMode = 0\nColorsSlot = 3\n# colours\n");
  // The comment in [Game] is kept although the key below it is dropped.
  ASSERT_NE(game, std::string::npos) << text;
  // The search starts at [Game], so a match proves that the unknown sections come after it.
  EXPECT_NE(text.find("\n[Launcher.Pages]\n# the launcher's own\nLastPage = video\n\n[pad_binds]\np1.a = button:0\n",
                      game), std::string::npos) << text;
  // [Game] keys are the game layer's: one it no longer writes stays away.
  EXPECT_EQ(text.find("ColorsPreset3"), std::string::npos) << text;
  // The first and last match are the same, so the old WindowScale line was replaced and not
  // carried along as a second one.
  EXPECT_EQ(text.find("WindowScale"), text.rfind("WindowScale"));
  ASSERT_TRUE(cyc_config_save_to(&s, path.c_str(), &hooks));
  EXPECT_EQ(read_text(path), text);
}

// A NUL byte inside a line ends neither the line nor the file: the line and
// everything after it come through the rewrite byte for byte.
TEST(Config, LineWithNulIsCarriedWhole) {
  std::string dir = temp_dir();
  const std::string path = dir + "/config.ini";
  // The length is given because a string built from a plain literal would stop at the NUL. It
  // counts 7 bytes for the header line, 11 for the note and 10 for the last line.
  const std::string mine("[Mine]\nnote = a\0b\nafter = 1\n", 28);
  const std::string nul_key("WindowScale = 3\0junk\n", 21);
  write_file(path, "[Display]\n" + nul_key + "WindowScale = 5\n" + mine + "[Other]\ny = 2\n");
  CycSettings s;
  cyc_config_defaults(&s);
  ASSERT_TRUE(cyc_config_load(&s, path.c_str(), nullptr, nullptr));
  ASSERT_TRUE(cyc_config_save_to(&s, path.c_str(), nullptr));
  const std::string text = read_text(path);
  EXPECT_NE(text.find(nul_key), std::string::npos);
  EXPECT_NE(text.find(mine + "[Other]\ny = 2\n"), std::string::npos);
  // The line with the NUL is kept as a foreign line, while the real WindowScale setting still
  // appears once.
  EXPECT_EQ(text.find("WindowScale = 5\n"), text.rfind("WindowScale = 5\n"));
  ASSERT_TRUE(cyc_config_save_to(&s, path.c_str(), nullptr));
  EXPECT_EQ(read_text(path), text);
  std::remove(path.c_str());
  rmdir(dir.c_str());
}

TEST(Config, ByteOrderMarkAndLinkedFile) {
  std::string dir = temp_dir();
  ASSERT_EQ(mkdir((dir + "/real").c_str(), 0755), 0);
  // The file begins with a UTF-8 byte order mark. Unless the reader skips it, [Display] is not
  // recognised and WindowScale stays 3.
  write_file(dir + "/real/settings.ini", "\xEF\xBB\xBF[Display]\nWindowScale = 5\n[Mine]\nx = 1\n");
  // The link target is relative, so it is resolved from the folder that holds the link.
  ASSERT_EQ(symlink("real/settings.ini", (dir + "/config.ini").c_str()), 0);
  const std::string path = dir + "/config.ini";
  CycSettings s;
  cyc_config_defaults(&s);
  ASSERT_TRUE(cyc_config_load(&s, path.c_str(), nullptr, nullptr));
  EXPECT_EQ(s.WindowScale, 5);
  s.Volume = 40;
  ASSERT_TRUE(cyc_config_save_to(&s, path.c_str(), nullptr));
  struct stat st;
  // lstat looks at the link itself; stat would follow it and report the real file. Replacing
  // config.ini by name would have put a plain file where the link was.
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  const std::string text = read_text(dir + "/real/settings.ini");
  // The header comment comes first, so the byte order mark is not carried into the new file.
  EXPECT_EQ(text.rfind("# VADOrovov", 0), 0u) << text;
  EXPECT_NE(text.find("Volume = 40\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n[Mine]\nx = 1\n"), std::string::npos) << text;
  // The temporary file is looked for beside the real file, not beside the link.
  EXPECT_EQ(access((dir + "/real/settings.ini.tmp").c_str(), F_OK), -1);
}

// A value longer than its field is named; the record holds its start and
// the file keeps it whole until the value is changed.
TEST(Config, LongTextValueIsNamedAndKept) {
  const std::string name(100, 'n');
  Loaded r = load("[Netplay]\nPlayerName = " + name + "\n");
  // The field holds 63 characters and the terminating zero.
  EXPECT_EQ(std::string(r.s.PlayerName), name.substr(0, 63));
  EXPECT_EQ(r.err, r.path + ":2: PlayerName is longer than 63 characters: this run uses the first 63, the file "
                            "keeps it whole\n");
  ASSERT_TRUE(cyc_config_save_to(&r.s, r.path.c_str(), nullptr));
  // The record still holds the first 63 characters that were loaded, so the save takes the value
  // as unchanged and keeps the 100 characters of the file.
  EXPECT_NE(read_text(r.path).find("\nPlayerName = " + name + "\n"), std::string::npos);
  snprintf(r.s.PlayerName, sizeof r.s.PlayerName, "Ana");
  ASSERT_TRUE(cyc_config_save_to(&r.s, r.path.c_str(), nullptr));
  const std::string text = read_text(r.path);
  EXPECT_NE(text.find("\nPlayerName = Ana\n"), std::string::npos);
  // Once the record differs from what was loaded, the new value replaces the long one completely.
  EXPECT_EQ(text.find(name), std::string::npos);
}

TEST(Config, MissingFileAndParseUint) {
  CycSettings s;
  cyc_config_defaults(&s);
  // 7 is not the default, so a failed load that reset the settings to 3 would show.
  s.WindowScale = 7;
  EXPECT_FALSE(cyc_config_load(&s, "/nonexistent/config.ini", nullptr, nullptr));
  EXPECT_EQ(s.WindowScale, 7);
  i32 v = -1;
  // The second argument is the highest value accepted, 4 itself included, and a trailing space is
  // allowed.
  EXPECT_TRUE(cyc_config_parse_uint("4 ", 4, &v));
  EXPECT_EQ(v, 4);
  EXPECT_FALSE(cyc_config_parse_uint("5", 4, &v));
  EXPECT_FALSE(cyc_config_parse_uint("", 4, &v));
  EXPECT_FALSE(cyc_config_parse_uint("-1", 4, &v));
  // The three rejected texts must leave the output as the last success set it.
  EXPECT_EQ(v, 4);
}

}  // namespace

// File pickers: the extension guard, filter matching, the listing, the start
// folder and disc hint, the URLs; the native front end through a fake zenity
// first on PATH (the real one never runs: PATH holds only the fake or
// nothing); the built-in browser in real ImGui frames with simulated mouse
// and keyboard.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "launcher/mxu_model.h"
#include "launcher/mxu_picker.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"
#include "tests/launcher/imgui_fixture.h"
#include "tests/launcher/launcher_fixture.h"

namespace {

using mxutest::exists;
using mxutest::read_text;
using mxutest::write_text;

// Records its arguments (one a line, "---" before each call) and answers as
// FAKE_ZENITY_ANSWER and FAKE_ZENITY_EXIT say. Shell builtins only: PATH
// holds nothing else.
const char* kFakeZenity =
    "#!/bin/sh\n"
    "echo --- >> \"$FAKE_ZENITY_LOG\"\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$FAKE_ZENITY_LOG\"; done\n"
    "case \"$1\" in --warning) exit 0;; esac\n"
    "[ -n \"$FAKE_ZENITY_ANSWER\" ] && printf '%s\\n' \"$FAKE_ZENITY_ANSWER\"\n"
    "exit \"${FAKE_ZENITY_EXIT:-0}\"\n";

// Keeps an environment variable and puts it back.
struct SavedEnv {
  std::string name;
  // Tells an unset variable from one set to an empty string, since both leave value empty; restore
  // unsets the first and sets the second.
  bool had;
  std::string value;
  explicit SavedEnv(const char* n) : name(n) {
    const char* v = getenv(n);
    had = v != nullptr;
    if (v) value = v;
  }
  ~SavedEnv() { restore(); }
  // May run more than once: the fixture's TearDown calls it, and the destructor calls it again
  // with the same saved value.
  void restore() {
    if (had)
      setenv(name.c_str(), value.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
};

// Base fixture for the picker tests. The picker keeps its state in globals (g_mxu_picker,
// g_mxu_picker_native_failed, the environment), so SetUp and TearDown both reset them; otherwise
// one test's request or fallback would carry over into the next.
class Picker : public mxutest::TempFolders {
 protected:
  void SetUp() override {
    TempFolders::SetUp();
    mxu_model_init(state_.get(), nullptr, nullptr, nullptr);
    fake_bin_ = root_ + "/fakebin";
    empty_bin_ = root_ + "/emptybin";
    mkdir(fake_bin_.c_str(), 0700);
    mkdir(empty_bin_.c_str(), 0700);
    write_text(fake_bin_ + "/zenity", kFakeZenity);
    // The fake is a script run by name through PATH, so it needs the execute bit; a plain written
    // file would not start.
    chmod((fake_bin_ + "/zenity").c_str(), 0700);
    log_ = root_ + "/zenity.log";
    setenv("FAKE_ZENITY_LOG", log_.c_str(), 1);
    // Nothing connects to this display. The variable only has to be set, because the picker counts
    // the native dialog as unavailable without it.
    setenv("DISPLAY", ":77", 1);
    use_fake();
    // A fallback to the built-in browser sets this flag and it lasts beyond the call, so each test
    // starts with it cleared.
    g_mxu_picker_native_failed = false;
    close_browser();
    calls_ = 0;
  }
  void TearDown() override {
    unsetenv("FAKE_ZENITY_ANSWER");
    unsetenv("FAKE_ZENITY_EXIT");
    unsetenv("FAKE_ZENITY_LOG");
    // The stored completion may point at this fixture or at locals of a finished test, so it is
    // dropped here before they can be used again.
    close_browser();
    // Restored here, not just in the destructors, so that the environment is back before the base
    // class tears down its folders.
    for (SavedEnv* e : {&saved_path_, &saved_display_, &saved_home_, &saved_app_, &saved_hint_}) e->restore();
    TempFolders::TearDown();
  }
  // Drops the request without calling its completion. Folder, name, title and message keep their
  // old text; opening a picker fills the folder, name and title again.
  void close_browser() {
    g_mxu_picker.active = false;
    g_mxu_picker.completion = nullptr;
    g_mxu_picker.patterns.clear();
    g_mxu_picker.filter_label.clear();
  }

 public:
  // PATH is replaced, not extended, so a zenity installed on the machine can't be found. These
  // helpers are public because the lambdas in a test's case table reach them through a Picker
  // pointer, which protected access would not allow.
  void use_fake() { setenv("PATH", fake_bin_.c_str(), 1); }
  void use_none() { setenv("PATH", empty_bin_.c_str(), 1); }
  // Sets what the fake prints and its exit status. An empty path prints nothing. Warning calls
  // ignore both values, as the script leaves with 0 before reading them.
  void answer(const std::string& path, int code) {
    setenv("FAKE_ZENITY_ANSWER", path.c_str(), 1);
    setenv("FAKE_ZENITY_EXIT", std::to_string(code).c_str(), 1);
  }

 protected:
  // The calls the fake saw, each a list of arguments.
  std::vector<std::vector<std::string>> zenity_calls() {
    std::vector<std::vector<std::string>> calls;
    const std::string all = read_text(log_);
    // read_text gives this text for a file that isn't there, which here means the fake has not run
    // since the log was last removed.
    if (all == "<missing>") return calls;
    size_t pos = 0;
    while (pos < all.size()) {
      size_t end = all.find('\n', pos);
      if (end == std::string::npos) end = all.size();
      const std::string line = all.substr(pos, end - pos);
      // A "---" line starts a new call and the lines after it are its arguments. An argument
      // holding a line break would be split in two, so the tests use titles and paths without one.
      if (line == "---")
        calls.emplace_back();
      else if (!calls.empty())
        calls.back().push_back(line);
      pos = end + 1;
    }
    return calls;
  }
  // The completion captures this fixture, so it must not be called after the test ends. It counts
  // calls and keeps the last answer.
  MxuPickerCompletion counter() {
    return [this](const char* p) {
      ++calls_;
      // Kept apart from got_, because a null answer (cancelled or refused) and an empty string
      // would both leave got_ empty.
      got_null_ = p == nullptr;
      got_ = p ? p : "";
    };
  }
  // Built with the fixture object, before SetUp changes PATH and DISPLAY, so they hold the values
  // to go back to.
  SavedEnv saved_path_{"PATH"}, saved_display_{"DISPLAY"}, saved_home_{"HOME"}, saved_app_{"MORVEX_APPIMAGE_PATH"},
      saved_hint_{"MORVEX_DISC_HINT"};
  std::string fake_bin_, empty_bin_, log_;
  int calls_ = 0;
  bool got_null_ = false;
  std::string got_;
};

// ---- guard, matching, listing --------------------------------------------------------------

TEST_F(Picker, GuardComparesTheLastExtension) {
  // The guard looks only at the text from the last dot of the file name. For a.tar.gz that is
  // ".gz", which differs from ".tar.gz", so the file is refused even though the listing filter
  // accepts it. Null and empty patterns are skipped, "*" and "*.*" allow everything, and an empty
  // list refuses nothing. A dot in a folder name, as in /x.cue/noext, does not count.
  const struct {
    std::vector<const char*> patterns;
    const char* path;
    int32_t refused;
  } cases[] = {
      {{"*.cue"}, "/games/Game.CUE", 0},
      {{"*.cue"}, "/games/game.cue.bak", 1},
      {{"*.tar.gz"}, "/x/a.tar.gz", 1},
      {{"*.bin", "*"}, "/x/anything.txt", 0},
      {{"*.*"}, "/x/noext", 0},
      {{nullptr, "", "*.rom"}, "C:\\bios\\SCPH.ROM", 0},
      {{"*."}, "/x/a.", 1},
      {{"*.cue"}, "/x.cue/noext", 1},
      {{}, "/x/y.z", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The fake appends to its log, so it is removed to make the count below belong to this case
    // alone.
    remove(log_.c_str());
    // The guard needs a writable copy, because it empties the path in place when it refuses.
    char buf[512];
    snprintf(buf, sizeof buf, "%s", c.path);
    EXPECT_EQ(mxu_picker_guard_extension("Pick a disc", c.patterns.data(), (int32_t)c.patterns.size(), buf),
              c.refused);
    EXPECT_EQ(buf[0] == 0, c.refused == 1);
    const auto calls = zenity_calls();
    if (c.refused) {
      // ASSERT rather than EXPECT: the lines below index into the call and would read past the end
      // if there were none.
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0][0], "--warning");
      EXPECT_EQ(calls[0][1], "--no-markup");
      EXPECT_EQ(calls[0][2], "--title=Pick a disc");
      EXPECT_EQ(calls[0][3], "--text=That file type is not allowed for this picker.");
      EXPECT_EQ(calls[0][4],
                "Please choose a file matching the filter (for PlayStation discs, select the .cue sheet).");
    } else {
      EXPECT_TRUE(calls.empty());
    }
  }
  char buf[32] = "/x/a.txt";
  const char* cue[] = {"*.cue"};
  remove(log_.c_str());
  // With an empty title the warning falls back to "Select file".
  EXPECT_EQ(mxu_picker_guard_extension("", cue, 1, buf), 1);
  EXPECT_EQ(zenity_calls().at(0).at(2), "--title=Select file");
}

TEST_F(Picker, FilterMatchesAnySuffix) {
  // Unlike the guard, the filter compares the whole tail after the star, so "*.tar.gz" accepts
  // a.tar.gz. A pattern without a star must equal the full name apart from case: readme.txt
  // accepts README.TXT but not a-readme.txt. "*.*" also takes names without a dot, and an empty
  // pattern matches everything.
  const struct {
    std::vector<std::string> patterns;
    const char* path;
    bool match;
  } cases[] = {
      {{}, "/x/whatever", true},
      {{"*.tar.gz"}, "/x/a.tar.gz", true},
      {{"*.cue"}, "/x/GAME.CUE", true},
      {{"*.cue"}, "/x/game.cue.bak", false},
      {{"*.bin", "*.*"}, "/x/noext", true},
      {{""}, "/x/y", true},
      {{"*"}, "/x/y", true},
      {{"readme.txt"}, "/x/README.TXT", true},
      {{"readme.txt"}, "/x/a-readme.txt", false},
      {{"*.nes"}, "/x/.nes", true},
      {{"*.nes"}, "/x/nes", false},
      {{"*.nes"}, "C:\\roms\\Game.NES", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The filter reads its patterns from the global picker state, so they can be set without
    // opening a picker.
    g_mxu_picker.patterns = c.patterns;
    EXPECT_EQ(mxu_picker_filter_match(c.path), c.match);
  }
}

TEST_F(Picker, ListingPutsFoldersFirstAndSortsByLowerCasedName) {
  const std::string d = work_ + "/list";
  mkdir(d.c_str(), 0700);
  // The names tell the sort rules apart. Lower-cased, "ab.nes", "ab1.nes" and "abc.nes" first
  // differ at the third character, and '.' sorts before '1', which sorts before 'c'. A plain byte
  // sort would put AB1.nes and Zeta.nes ahead of ab.nes.
  for (const char* f : {"Zeta.nes", "ab.nes", "AB1.nes", "abc.nes", "notes.txt"}) write_text(d + "/" + f, "x");
  for (const char* f : {"zoo", "Apps", "apps2"}) mkdir((d + "/" + f).c_str(), 0700);
  // The link's name matches the filter, so its absence from the result shows that an entry with an
  // unreadable type is left out.
  ASSERT_EQ(symlink("nowhere", (d + "/broken.nes").c_str()), 0);  // its type cannot be read
  g_mxu_picker.patterns = {"*.nes"};
  std::vector<MxuPickerEntry> e;
  ASSERT_TRUE(mxu_picker_list(d.c_str(), MXU_PICKER_OPEN, &e));
  std::vector<std::string> names;
  for (const auto& x : e) names.push_back((x.folder ? "[D]" : "") + x.name);
  // notes.txt is dropped by the filter, while the folders stay although they don't match it;
  // otherwise one couldn't browse through them.
  EXPECT_EQ(names, (std::vector<std::string>{"[D]Apps", "[D]apps2", "[D]zoo", "ab.nes", "AB1.nes", "abc.nes",
                                             "Zeta.nes"}));
  EXPECT_EQ(e[3].path, d + "/ab.nes");
  // The same vector is passed again: a size of 3 shows that the listing replaces the old entries
  // instead of adding to them, and that folder mode lists no files.
  ASSERT_TRUE(mxu_picker_list(d.c_str(), MXU_PICKER_FOLDER, &e));
  EXPECT_EQ(e.size(), 3u);
  EXPECT_FALSE(mxu_picker_list((d + "/missing").c_str(), MXU_PICKER_OPEN, &e));
  EXPECT_FALSE(mxu_picker_list((d + "/ab.nes").c_str(), MXU_PICKER_OPEN, &e));
}

// ---- start folder, disc hint, URLs -------------------------------------------------------

TEST_F(Picker, StartFolderRules) {
  MxuLauncherState* st = state_.get();
  const std::string file = work_ + "/start.bin", game = work_ + "/game.nes", app = root_ + "/app";
  write_text(file, "x");
  write_text(game, "x");
  mkdir(app.c_str(), 0700);
  unsetenv("MORVEX_APPIMAGE_PATH");
  // A folder that surely doesn't exist makes it plain when the answer comes from HOME.
  setenv("HOME", "/no/such/home", 1);

  EXPECT_EQ(mxu_picker_start_folder(st, file), file);
  EXPECT_EQ(mxu_picker_start_folder(st, work_), work_);
  EXPECT_EQ(mxu_picker_start_folder(st, work_ + "/missing"), "/no/such/home");  // HOME is not checked
  // From here the start is empty and the sources are tried in turn: the game file, the folder
  // holding the AppImage, HOME, then the current folder. Each step below disables one source to
  // reach the next.
  mxu_model_copy_text(st->game_path, 512, game.c_str());
  EXPECT_EQ(mxu_picker_start_folder(st, ""), game);
  mxu_model_copy_text(st->game_path, 512, work_.c_str());  // a folder is not a game file
  setenv("MORVEX_APPIMAGE_PATH", (app + "/Game.AppImage").c_str(), 1);
  EXPECT_EQ(mxu_picker_start_folder(st, ""), app);
  // The folder of this path is missing, so the AppImage is passed over and HOME is used.
  setenv("MORVEX_APPIMAGE_PATH", (root_ + "/gone/Game.AppImage").c_str(), 1);
  EXPECT_EQ(mxu_picker_start_folder(st, ""), "/no/such/home");
  unsetenv("HOME");
  EXPECT_EQ(mxu_picker_start_folder(st, ""), work_);

  // Opening: a file start preselects it (not for folders); a start that is
  // no folder falls back to the current folder.
  MxuPickerRequest r;
  r.start_path = file;
  // The request is passed as a copyable value, not moved, because the same one is changed and
  // opened again below.
  mxu_picker_open_builtin(st, r);
  // The browser lists the file's parent folder, but the name box gets the full path.
  EXPECT_STREQ(g_mxu_picker.folder, work_.c_str());
  EXPECT_STREQ(g_mxu_picker.name, file.c_str());
  EXPECT_STREQ(g_mxu_picker.title, "Select file");
  EXPECT_TRUE(g_mxu_picker.focus_name);
  r.mode = MXU_PICKER_FOLDER;
  mxu_picker_open_builtin(st, r);
  EXPECT_STREQ(g_mxu_picker.name, "");
  EXPECT_STREQ(g_mxu_picker.title, "Select folder");
  // With the game path naming a folder and the AppImage folder gone, the start is this missing
  // HOME, so opening has to fall back to the current folder.
  setenv("HOME", "/no/such/home", 1);
  r.start_path.clear();
  r.mode = MXU_PICKER_SAVE;
  mxu_picker_open_builtin(st, r);
  EXPECT_STREQ(g_mxu_picker.folder, work_.c_str());
  EXPECT_STREQ(g_mxu_picker.title, "Save file");
}

TEST_F(Picker, DiscHint) {
  MxuLauncherState* st = state_.get();
  const std::string game = work_ + "/game.cue", hint = work_ + "/hint.cue";
  write_text(game, "x");
  write_text(hint, "x");
  unsetenv("MORVEX_DISC_HINT");
  EXPECT_EQ(mxu_picker_disc_hint(st), "");
  setenv("MORVEX_DISC_HINT", work_.c_str(), 1);  // a folder is no hint
  EXPECT_EQ(mxu_picker_disc_hint(st), "");
  setenv("MORVEX_DISC_HINT", hint.c_str(), 1);
  EXPECT_EQ(mxu_picker_disc_hint(st), hint);
  // Both sources are valid now, which shows that the current game file wins over the environment
  // hint.
  mxu_model_copy_text(st->game_path, 512, game.c_str());
  EXPECT_EQ(mxu_picker_disc_hint(st), game);
  // The null entry is dropped when the patterns are copied: three go in and two come out.
  const char* pats[] = {"*.cue", nullptr, "*.bin"};
  MxuPickerRequest r = mxu_picker_pick_game_file(st, "", pats, 3, nullptr, true);
  EXPECT_EQ(r.title, "Select game file");
  EXPECT_EQ(r.patterns, (std::vector<std::string>{"*.cue", "*.bin"}));
  EXPECT_EQ(r.start_path, game);
  EXPECT_TRUE(r.inline_mode);
  EXPECT_FALSE(r.completion);
}

TEST_F(Picker, PathToUrl) {
  // Backslashes become slashes, a drive letter keeps its colon, and a colon elsewhere becomes %3A.
  // A UNC path puts the server in the host place. Each byte of a UTF-8 character is escaped by
  // itself, so the two bytes C3 9C give %C3%9C. The literal is split before "ber" because C++
  // would otherwise read the "be" as more hex digits.
  const struct {
    const char* path;
    const char* url;
  } cases[] = {
      {"C:\\My Games\\\xC3\x9C" "ber", "file:///C:/My%20Games/%C3%9Cber"},
      {"\\\\server\\share\\x", "file://server/share/x"},
      {"/tmp/a b", "file:///tmp/a%20b"},
      {"/a/b/../c/./d", "file:///a/c/d"},
      {"rel/x:y", "file:///rel/x%3Ay"},
      {"/x/100%~_-.", "file:///x/100%25~_-."},
  };
  for (const auto& c : cases) EXPECT_EQ(mxu_picker_path_to_url(c.path), c.url) << c.path;
}

TEST_F(Picker, FolderUrlMessages) {
  // Both strings start with old text to show that a call overwrites them: a failure empties the
  // URL and a success empties the message.
  std::string url = "stale", msg = "stale";
  EXPECT_FALSE(mxu_picker_folder_url("", &url, &msg));
  EXPECT_EQ(msg, "No folder selected.");
  EXPECT_EQ(url, "");
  EXPECT_FALSE(mxu_picker_folder_url(nullptr, &url, &msg));
  EXPECT_EQ(msg, "No folder selected.");
  write_text(work_ + "/file", "x");
  EXPECT_FALSE(mxu_picker_folder_url((work_ + "/file").c_str(), &url, &msg));
  EXPECT_EQ(msg, "The selected folder does not exist.");
  EXPECT_FALSE(mxu_picker_folder_url((work_ + "/missing").c_str(), &url, &msg));
  // Compared with the system's own text for the error, as the wording differs between platforms.
  EXPECT_EQ(msg, std::make_error_code(std::errc::no_such_file_or_directory).message());
  mkdir((work_ + "/my dir").c_str(), 0700);
  // A relative folder is resolved against the current folder, so its URL equals that of the full
  // path.
  EXPECT_TRUE(mxu_picker_folder_url("my dir", &url, &msg));
  EXPECT_EQ(url, mxu_picker_path_to_url(work_ + "/my dir"));
  EXPECT_EQ(msg, "");
}

// ---- the native front end -------------------------------------------------------------

// An answer longer than the 511 bytes the launcher keeps is refused with a
// warning, never handed on cut (it would name another file).
TEST_F(Picker, NativeAnswerTooLongIsRefusedWithAWord) {
  MxuLauncherState* st = state_.get();
  // 1 + 600 + 9 = 610 bytes, well over the limit, with an extension that the filter allows, so
  // that only the length can cause the refusal.
  const std::string long_path = "/" + std::string(600, 'd') + "/game.nes";
  answer(long_path, 0);
  mxu_picker_open(st, "Pick a game", {"*.nes"}, nullptr, counter());
  EXPECT_EQ(calls_, 1);
  EXPECT_TRUE(got_null_);
  const auto calls = zenity_calls();
  // The first call is the file dialog and the second is the warning.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1], (std::vector<std::string>{
                          "--warning", "--no-markup", "--title=Pick a game",
                          "--text=That path is too long for the launcher (at most 511 bytes). Move the file to a "
                          "shorter path."}));
  // Exactly 511 bytes still fits.
  const std::string fits = "/" + std::string(504, 'e') + "/a.nes";
  // 1 + 504 + 6 = 511, checked here so that a later change to the name can't move the test off the
  // boundary.
  ASSERT_EQ(fits.size(), 511u);
  answer(fits, 0);
  mxu_picker_open(st, "Pick a game", {"*.nes"}, nullptr, counter());
  EXPECT_EQ(got_, fits);
}

TEST_F(Picker, NativeChoiceCancelAndRefusal) {
  MxuLauncherState* st = state_.get();
  answer("/discs/Game.CUE", 0);
  mxu_picker_open(st, "Pick a disc", {"*.cue", "*.Bin"}, "Disc images", counter());
  EXPECT_EQ(calls_, 1);
  EXPECT_EQ(got_, "/discs/Game.CUE");
  EXPECT_STREQ(g_mxu_picker_result, "/discs/Game.CUE");
  auto calls = zenity_calls();
  ASSERT_EQ(calls.size(), 1u);
  // Every pattern is followed by its upper-case form: "*.Bin" gives "*.Bin *.BIN". Mixed-case
  // names such as Game.Cue are not covered by that.
  EXPECT_EQ(calls[0], (std::vector<std::string>{"--file-selection", "--title=Pick a disc",
                                                "--file-filter=Disc images | *.cue *.CUE *.Bin *.BIN"}));

  // Exit status 1 is a cancel: the completion gets null and no fallback opens. With no patterns,
  // no filter argument is passed.
  answer("", 1);
  mxu_picker_open(st, nullptr, {}, nullptr, counter());
  EXPECT_EQ(calls_, 2);
  EXPECT_TRUE(got_null_);
  EXPECT_EQ(zenity_calls()[1], (std::vector<std::string>{"--file-selection", "--title=Select file"}));

  // The log is not cleared between picks, so this one adds calls 2 and 3: the dialog, then the
  // guard's warning.
  answer("/discs/game.cue.bak", 0);
  mxu_picker_open(st, "Pick a disc", {"*.cue"}, nullptr, counter());
  EXPECT_EQ(calls_, 3);
  EXPECT_TRUE(got_null_);
  calls = zenity_calls();
  ASSERT_EQ(calls.size(), 4u);
  // Without a label, the pattern list itself stands in for it.
  EXPECT_EQ(calls[2].back(), "--file-filter=*.cue *.CUE | *.cue *.CUE");
  EXPECT_EQ(calls[3][0], "--warning");

  // Save and folder modes: no guard, their own switches.
  answer("/saves/new.mcd", 0);
  mxu_picker_new_memcard(st, {"*.mcd"}, counter());
  EXPECT_EQ(got_, "/saves/new.mcd");
  calls = zenity_calls();
  EXPECT_EQ(calls[4], (std::vector<std::string>{"--file-selection", "--save", "--confirm-overwrite",
                                                "--title=Create new memory card",
                                                "--file-filter=PS1 memory card (.mcd) | *.mcd *.MCD"}));
  answer("/mods", 0);
  mxu_picker_pick_folder(st, nullptr, counter());
  EXPECT_EQ(got_, "/mods");
  EXPECT_EQ(zenity_calls()[5], (std::vector<std::string>{"--file-selection", "--directory", "--title=Select folder"}));
  // Five picks, five answers, though the fake ran six times: the warning is a call of its own.
  EXPECT_EQ(calls_, 5);
  EXPECT_FALSE(g_mxu_picker_native_failed);
  EXPECT_FALSE(g_mxu_picker.active);
}

TEST_F(Picker, ShellWordsInTheTitleStayOneArgument) {
  answer("", 1);
  // The title holds a quote, a separator and both forms of command substitution. If it went
  // through a shell, files x, y or z would appear in the current folder.
  mxu_picker_open(state_.get(), "\"; touch x $(touch y) `touch z`", {}, nullptr, counter());
  const auto calls = zenity_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0][1], "--title=\"; touch x $(touch y) `touch z`");
  EXPECT_FALSE(exists(work_ + "/x"));
  EXPECT_FALSE(exists(work_ + "/y"));
  EXPECT_FALSE(exists(work_ + "/z"));
}

TEST_F(Picker, WithoutZenityTheBuiltInBrowserOpens) {
  // Three separate ways to lose the native dialog. Status 5 counts as a failure and opens the
  // browser, whereas status 1 is taken as the user's cancel.
  const struct {
    const char* what;
    std::function<void(Picker*)> prepare;
  } cases[] = {
      {"no zenity on PATH", [](Picker* t) { t->use_none(); }},
      {"no display", [](Picker*) { unsetenv("DISPLAY"); }},
      {"zenity fails", [](Picker* t) { t->answer("", 5); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case leaves the flag set and the browser open, so both are cleared or the
    // checks below would pass by themselves.
    g_mxu_picker_native_failed = false;
    g_mxu_picker.active = false;
    c.prepare(this);
    mxu_picker_pick_bios(state_.get(), nullptr, false);
    EXPECT_TRUE(g_mxu_picker_native_failed);
    EXPECT_TRUE(mxu_picker_builtin_open());
    EXPECT_STREQ(g_mxu_picker.title, "Select BIOS file");
    EXPECT_EQ(g_mxu_picker.patterns, (std::vector<std::string>{"*.bin", "*.rom"}));
    EXPECT_EQ(g_mxu_picker.filter_label, "BIOS image (.bin .rom)");
    // Undoes the case's change so that the next one breaks only its own condition.
    use_fake();
    setenv("DISPLAY", ":77", 1);
  }
  // Availability follows PATH and DISPLAY at each call, and the failure flag left set by the last
  // case doesn't change the answer.
  use_none();
  EXPECT_FALSE(mxu_picker_native_available());
  use_fake();
  EXPECT_TRUE(mxu_picker_native_available());
  unsetenv("DISPLAY");
  EXPECT_FALSE(mxu_picker_native_available());
}

// ---- the built-in browser in frames ------------------------------------------------------

class PickerBrowser : public Picker {
 protected:
  void SetUp() override {
    Picker::SetUp();
    // Comes after the base SetUp, which puts the fake on PATH; here no native dialog may be found.
    use_none();
    mxutest::imgui_context(&theme_, ImVec2(1000, 900));
    ImGuiIO& io = ImGui::GetIO();
    // ImGui looks up its named keys through this map into KeysDown, so key() works only for the
    // keys mapped here.
    io.KeyMap[ImGuiKey_Backspace] = kBackspace;
    io.KeyMap[ImGuiKey_End] = kEnd;
    io.KeyMap[ImGuiKey_Enter] = kEnter;
    dir_ = work_ + "/roms";
    mkdir(dir_.c_str(), 0700);
    mkdir((dir_ + "/sub").c_str(), 0700);
    write_text(dir_ + "/existing.sav", "old");
    write_text(dir_ + "/game.nes", "x");
  }
  void TearDown() override {
    // The context goes first, while the picker state and the folders it was drawing still exist.
    ImGui::DestroyContext();
    Picker::TearDown();
  }
  void frame(float x, float y, bool down) {
    mxutest::imgui_frame("browser", ImVec2(900, 880), x, y, down,
                         [&] { mxu_picker_builtin_window(state_.get(), &theme_, false); });
  }
  // Matches part of a name because ImGui builds a child window's name from its parent's name, its
  // own and an ID. Gives null if no frame has drawn the window yet.
  ImGuiWindow* window_named(const char* part) {
    for (ImGuiWindow* w : GImGui->Windows)
      if (strstr(w->Name, part)) return w;
    return nullptr;
  }
  // Finds the item by sweeping the mouse over the window, then clicks it.
  bool click(const char* label, const char* window = "browser") {
    ImGuiWindow* w = window_named(window);
    if (!w) return false;
    // The ID is a hash of the label seeded by the window, so the label must be exactly the one the
    // browser uses, including any part after "##".
    const ImGuiID id = w->GetID(label);
    // Four columns and steps of 4 pixels reach items at different indents without the test knowing
    // the layout. An item lower than 4 pixels or lying between the columns could be missed.
    for (float x : {30.0f, 130.0f, 250.0f, 500.0f})
      for (float y = 0; y < 880; y += 4) {
        frame(x, y, false);
        if (GImGui->HoveredId == id) {
          // Buttons fire on release over the same item, hence a frame with the mouse down and one
          // with it up. The last frame moves the mouse away and lets the result be drawn.
          frame(x, y, true);
          frame(x, y, false);
          frame(-100, -100, false);
          return true;
        }
      }
    ADD_FAILURE() << "no item " << label;
    return false;
  }
  // These are indexes into KeysDown, used both in the key map and by key().
  enum { kBackspace = 8, kEnter = 13, kEnd = 35 };
  // Down for one frame, then up.
  void key(int index) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[index] = true;
    frame(-100, -100, false);
    io.KeysDown[index] = false;
    frame(-100, -100, false);
  }
  void type(const char* text) {
    // The characters are queued and go to the text box that is active in the next frame, so a box
    // must have the focus first.
    ImGui::GetIO().AddInputCharactersUTF8(text);
    frame(-100, -100, false);
  }
  // Goes straight to the built-in browser and skips the native attempt. Opening while a picker is
  // active replaces its request.
  void open(int32_t mode, const std::string& start, MxuPickerCompletion done) {
    MxuPickerRequest r;
    r.mode = mode;
    r.start_path = start;
    r.completion = std::move(done);
    mxu_picker_open_builtin(state_.get(), std::move(r));
    for (int i = 0; i < 3; ++i) frame(-100, -100, false);  // the name box takes the focus
  }
  MxuTheme theme_;
  std::string dir_;
};

TEST_F(PickerBrowser, SavingOverAFileNeedsTwoPressesAndAnEditDisarms) {
  open(MXU_PICKER_SAVE, dir_, counter());
  type("existing.sav");
  EXPECT_STREQ(g_mxu_picker.name, "existing.sav");
  ASSERT_TRUE(click("Save here"));
  EXPECT_EQ(calls_, 0);
  EXPECT_TRUE(g_mxu_picker.overwrite_armed);
  EXPECT_STREQ(g_mxu_picker.message, "That file already exists. Press Overwrite to replace it.");
  ASSERT_TRUE(click("##builtin_picker_selected"));
  // End drops any selection made by the click and moves the cursor behind the text, so that the x
  // is appended instead of replacing the name.
  key(kEnd);
  type("x");
  EXPECT_FALSE(g_mxu_picker.overwrite_armed);
  EXPECT_STREQ(g_mxu_picker.name, "existing.savx");
  key(kBackspace);
  EXPECT_STREQ(g_mxu_picker.name, "existing.sav");
  // The name is the same as at the first press, yet the warning must come again, because the edit
  // in between took the armed state away.
  ASSERT_TRUE(click("Save here"));
  EXPECT_EQ(calls_, 0);
  ASSERT_TRUE(click("Overwrite"));
  EXPECT_EQ(calls_, 1);
  EXPECT_EQ(got_, dir_ + "/existing.sav");
  EXPECT_FALSE(g_mxu_picker.active);
  // Further frames show that the completion is not called again once the browser has closed.
  for (int i = 0; i < 5; ++i) frame(-100, -100, false);
  EXPECT_EQ(calls_, 1);
}

TEST_F(PickerBrowser, RelativeSaveNameLandsInTheListedFolder) {
  open(MXU_PICKER_SAVE, dir_, counter());
  type("sub/new.sav");
  ASSERT_TRUE(click("Save here"));
  EXPECT_EQ(calls_, 1);
  EXPECT_EQ(got_, dir_ + "/sub/new.sav");

  open(MXU_PICKER_SAVE, dir_, counter());
  type("nowhere/new.sav");
  ASSERT_TRUE(click("Save here"));
  // Still 1 from the first save: a refused name keeps the browser open and gives no answer.
  EXPECT_EQ(calls_, 1);
  EXPECT_STREQ(g_mxu_picker.message, "That folder does not exist.");
  ASSERT_TRUE(click(mxu_ui_tr("Cancel")));
  EXPECT_EQ(calls_, 2);
  EXPECT_TRUE(got_null_);
}

TEST_F(PickerBrowser, ClicksOnTheListingUpAndHome) {
  g_mxu_picker.patterns.clear();
  open(MXU_PICKER_OPEN, dir_, counter());
  // The listing is a child window with its own ID seed, so it is named here. The full path after
  // "##" is not shown but keeps the item's ID distinct.
  ASSERT_TRUE(click(("game.nes##" + dir_ + "/game.nes").c_str(), "##builtin_picker_entries"));
  EXPECT_STREQ(g_mxu_picker.name, (dir_ + "/game.nes").c_str());
  ASSERT_TRUE(click(("[Folder] sub##" + dir_ + "/sub").c_str(), "##builtin_picker_entries"));
  EXPECT_STREQ(g_mxu_picker.folder, (dir_ + "/sub").c_str());
  // Entering a folder clears the chosen file, so a name picked in the old folder can't be
  // confirmed by mistake.
  EXPECT_STREQ(g_mxu_picker.name, "");
  ASSERT_TRUE(click("Use selected file"));
  EXPECT_STREQ(g_mxu_picker.message, "Select an existing file of the right type.");
  ASSERT_TRUE(click("Up"));
  EXPECT_STREQ(g_mxu_picker.folder, dir_.c_str());
  setenv("HOME", root_.c_str(), 1);
  ASSERT_TRUE(click("Home"));
  EXPECT_STREQ(g_mxu_picker.folder, root_.c_str());
  // Moving about and a refused confirmation give no answer; only a valid choice or Cancel does.
  EXPECT_EQ(calls_, 0);

  open(MXU_PICKER_FOLDER, "/", counter());
  ASSERT_TRUE(click("Up"));
  // The root has no parent, so Up stays where it is.
  EXPECT_STREQ(g_mxu_picker.folder, "/");
  ASSERT_TRUE(click("Use this folder"));
  EXPECT_EQ(calls_, 1);
  EXPECT_EQ(got_, "/");
}

TEST_F(PickerBrowser, OpenModeChecksTheFileAndItsType) {
  MxuPickerRequest r;
  r.patterns = {"*.nes"};
  r.filter_label = "NES ROM (.nes)";
  // The file exists but has the wrong type. It is still preselected, and only confirming it is
  // refused.
  r.start_path = dir_ + "/existing.sav";
  r.completion = counter();
  mxu_picker_open_builtin(state_.get(), std::move(r));
  frame(-100, -100, false);
  ASSERT_TRUE(click("Use selected file"));
  EXPECT_STREQ(g_mxu_picker.message, "Select an existing file matching: NES ROM (.nes)");
  snprintf(g_mxu_picker.name, sizeof g_mxu_picker.name, "%s", (dir_ + "/game.nes").c_str());
  ASSERT_TRUE(click("Use selected file"));
  EXPECT_EQ(calls_, 1);
  EXPECT_EQ(got_, dir_ + "/game.nes");
}

TEST_F(PickerBrowser, ACompletionMayOpenTheNextPicker) {
  int second = 0;
  // The browser must have closed itself before it calls this. Were it to reset its state
  // afterwards, the picker opened inside would be lost, and the checks on active and title would
  // fail.
  open(MXU_PICKER_FOLDER, dir_, [&](const char* p) {
    ++calls_;
    got_ = p ? p : "";
    MxuPickerRequest next;
    next.mode = MXU_PICKER_SAVE;
    next.title = "Then a file";
    next.completion = [&](const char*) { ++second; };
    mxu_picker_open_builtin(state_.get(), std::move(next));
  });
  ASSERT_TRUE(click("Use this folder"));
  EXPECT_EQ(calls_, 1);
  EXPECT_EQ(got_, dir_);
  EXPECT_TRUE(g_mxu_picker.active);
  EXPECT_STREQ(g_mxu_picker.title, "Then a file");
  frame(-100, -100, false);
  ASSERT_TRUE(click(mxu_ui_tr("Cancel")));
  EXPECT_EQ(second, 1);
  // Cancelling the second picker reaches only its own completion; the first is not called again.
  EXPECT_EQ(calls_, 1);
}

TEST_F(PickerBrowser, AReplacedRequestIsNeverAnswered) {
  int first = 0;
  open(MXU_PICKER_OPEN, dir_, [&](const char*) { ++first; });
  // Replaces the first request, whose completion is dropped without a call, not even with null.
  open(MXU_PICKER_OPEN, dir_, counter());
  ASSERT_TRUE(click(mxu_ui_tr("Cancel")));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(calls_, 1);
  EXPECT_TRUE(got_null_);
}

TEST_F(PickerBrowser, AFolderThatCannotBeListed) {
  open(MXU_PICKER_OPEN, dir_, counter());
  for (const std::string& bad : {dir_ + "/missing", dir_ + "/game.nes"}) {
    // Written straight into the state, so the browser has to notice by itself in the next frame
    // that the folder changed and list it again.
    snprintf(g_mxu_picker.folder, sizeof g_mxu_picker.folder, "%s", bad.c_str());
    // Emptied so that the message from the previous folder can't satisfy the check.
    g_mxu_picker.message[0] = 0;
    frame(-100, -100, false);
    EXPECT_STREQ(g_mxu_picker.message, "Unable to open this folder.");
  }
  // Enter in the folder box names the fault first.
  snprintf(g_mxu_picker.folder, sizeof g_mxu_picker.folder, "%s", (dir_ + "/gone").c_str());
  g_mxu_picker.message[0] = 0;
  // The click gives the box the focus that Enter needs. Its frames already try to list the missing
  // folder, so the text checked below has to replace the plainer message set by them.
  ASSERT_TRUE(click("##builtin_picker_directory"));
  key(kEnter);
  EXPECT_STREQ(g_mxu_picker.message, "That folder does not exist or cannot be opened.");
}

}  // namespace

namespace {

// The browser's frame time over a folder of 10,000 files: the first frame
// reads the folder, the next ones reuse the listing and draw only the
// visible lines. Printed; the limits are loose so that a loaded machine passes.
TEST_F(PickerBrowser, FrameTimeOnTenThousandFiles) {
  const std::string many = work_ + "/many";
  mkdir(many.c_str(), 0700);
  for (int i = 0; i < 10000; i++) {
    char name[32];
    snprintf(name, sizeof name, "/file%05d.nes", i);
    FILE* f = fopen((many + name).c_str(), "wb");
    // Stops at the first failure, since fclose must not be given null.
    ASSERT_NE(f, nullptr);
    fclose(f);
  }
  MxuPickerRequest r;
  r.start_path = many;
  r.patterns = {"*.nes"};
  // No completion is set, as nothing is confirmed here; TearDown drops the request.
  mxu_picker_open_builtin(state_.get(), std::move(r));
  using clock = std::chrono::steady_clock;
  const auto t0 = clock::now();
  frame(-100, -100, false);
  const double first = std::chrono::duration<double, std::milli>(clock::now() - t0).count();
  const int n = 200;
  const auto t1 = clock::now();
  // The mouse rests inside the 900 by 880 window, so the hover tests are part of the measured
  // time.
  for (int i = 0; i < n; i++) frame(300, 400, false);
  // The total over n frames divided by n, so one slow frame is spread over 200.
  const double each = std::chrono::duration<double, std::milli>(clock::now() - t1).count() / n;
  printf("[picker] 10000 files: first frame %.2f ms, then %.3f ms a frame\n", first, each);
}

}  // namespace

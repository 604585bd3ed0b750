// The one-key INI rewriter, the shared line splitter, file reading and the
// atomic writer's failures.
#include <sys/stat.h>

#include <functional>

#include "launcher/binds/mxu_binds_generic.h"
#include "launcher/binds/pad_binds.h"
#include "tests/launcher/binds/binds_fixture.h"

namespace {

using bindstest::BindsTest;
using bindstest::read_text;
using bindstest::same_bytes;
using bindstest::write_text;

// Drives the INI code against real files in a test folder and compares whole files byte for byte,
// so a change outside the target line shows up too. Rewriting tests write a file, call
// mxu_ini_set_value and read the result back. Failure tests put a folder where a file is expected,
// capture stderr, and check both the message and the old bytes. The helper tests at the end call
// the splitter, trimmer, file reader and key-name functions directly, without the fixture.
struct SetCase {
  const char* what;
  std::string input;
  const char* section;
  const char* key;
  const char* value;
  std::string expected;
};

// Adds nothing to BindsTest; it gives these tests their own suite name while they use the
// fixture's path().
class IniSet : public BindsTest {};

// A table of input and expected file texts. Line ends become LF on untouched lines as well, but
// the content of those lines stays. A matched section header keeps its spelling, while the matched
// key line is rebuilt from the caller's: "Reset = Ctrl+R" set through "reset" becomes "reset =
// F5".
TEST_F(IniSet, RewritesOnlyTheTargetLine) {
  // With its prefix this line has 5,008 characters, so a rewriter that worked through a small
  // fixed buffer would split or cut it.
  const std::string long_line = "Foreign=" + std::string(5000, 'y');
  // A commented-out entry is replaced only when no active line exists: "#k = 1" above "k = 2"
  // stays. A new key goes after the last non-empty line of its section, so in "a = 1", two empty
  // lines, "[T]" it lands directly under a, not beside [T].
  const SetCase cases[] = {
      {"CRLF in, LF out", "[A]\r\nx = 1\r\ny = 2\r\n", "A", "y", "3", "[A]\nx = 1\ny = 3\n"},
      {"section ignoring case", "[KeyMap]\nReset = Ctrl+R\n", "keymap", "reset", "F5", "[KeyMap]\nreset = F5\n"},
      {"Controls leaves ControlsP2", "[GamepadMap]\nControlsP2 = A\n", "GamepadMap", "Controls", "B",
       "[GamepadMap]\nControlsP2 = A\nControls = B\n"},
      {"ControlsP2 replaced, not Controls", "[GamepadMap]\nControls = A\nControlsP2 = B\n", "GamepadMap",
       "ControlsP2", "C", "[GamepadMap]\nControls = A\nControlsP2 = C\n"},
      {"commented-out entry replaced", "[Controller.x]\n# Deadzone = 5\nName = P\n", "Controller.x", "Deadzone", "7",
       "[Controller.x]\nDeadzone = 7\nName = P\n"},
      {"active line before a commented one", "[S]\n#k = 1\nk = 2\n", "S", "k", "3", "[S]\n#k = 1\nk = 3\n"},
      {"key of another section untouched", "[T]\nk = 1\n[S]\nz = 0\n", "S", "k", "2", "[T]\nk = 1\n[S]\nz = 0\nk = 2\n"},
      {"new key after the last filled body line", "[S]\na = 1\n\n\n[T]\nb = 2\n", "S", "c", "3",
       "[S]\na = 1\nc = 3\n\n\n[T]\nb = 2\n"},
      {"new key in an empty body", "[S]\n[T]\n", "S", "c", "3", "[S]\nc = 3\n[T]\n"},
      {"missing section after one empty line", "[T]\nb = 2\n", "S", "k", "v", "[T]\nb = 2\n\n[S]\nk = v\n"},
      {"missing section, file ends empty", "[T]\nb = 2\n\n", "S", "k", "v", "[T]\nb = 2\n\n[S]\nk = v\n"},
      {"no final newline", "[S]\na = 1\n[T]\nb = 2", "S", "a", "5", "[S]\na = 5\n[T]\nb = 2\n"},
      {"empty file", "", "S", "k", "v", "[S]\nk = v\n"},
      {"null value", "[S]\nk = 1\n", "S", "k", nullptr, "[S]\nk = \n"},
      {"header without ]", "[S\na = 1\n", "S", "a", "2", "[S\na = 2\n"},
      {"indented key, no blanks", "[S]\n  k=1\n", "S", "k", "2", "[S]\nk = 2\n"},
      {"prefix of a longer key", "[S]\nkey2 = 1\n", "S", "key", "2", "[S]\nkey2 = 1\nkey = 2\n"},
      {"foreign 5,000-character line kept", "[S]\n" + long_line + "\nk = 1\n", "S", "k", "2",
       "[S]\n" + long_line + "\nk = 2\n"},
      {"comments and other sections kept", "; top\n[a]\n# c\nx=1 ; y\n[S]\n k = 1 \n", "S", "k", "2",
       "; top\n[a]\n# c\nx=1 ; y\n[S]\nk = 2\n"},
  };
  for (const SetCase& c : cases) {
    // The rows share one path; write_text replaces the previous result, so no row depends on
    // another.
    const std::string p = path("set.ini");
    write_text(p, c.input);
    mxu_ini_set_value(p.c_str(), c.section, c.key, c.value);
    EXPECT_TRUE(same_bytes(c.expected, read_text(p))) << c.what;
    // Success must also leave no temporary file beside the target.
    EXPECT_FALSE(mxutest::exists(p + ".tmp")) << c.what;
  }
}

// A missing file behaves like an empty one: the section comes first, with no empty line above it.
TEST_F(IniSet, MissingFileIsCreated) {
  const std::string p = path("new.ini");
  mxu_ini_set_value(p.c_str(), "KeyMap", "Reset", "None");
  EXPECT_TRUE(same_bytes("[KeyMap]\nReset = None\n", read_text(p)));
}

// A line break inside a value would start a new line in the file, so "pad\n[KeyMap]" could open a
// section of its own. The call has to refuse such text before writing. A "]" in the section name
// is refused with the same message, since it would end the header early.
TEST_F(IniSet, ControlCharactersAreRefused) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
    // What the message blames: the key's own name when the value is bad, fixed words when the key
    // or the section itself is bad.
    const char* named;
  } cases[] = {
      {"S", "Name", "pad\n[KeyMap]", "Name"}, {"S", "Name", "a\rb", "Name"},  {"S", "k\tx", "v", "the key"},
      {"S]x", "k", "v", "the section"},       {"S", "k", "del\x7f", "k"},
  };
  const std::string p = path("ctl.ini");
  // The CRLF ends make a rewrite visible: even one that kept the value would turn them into LF and
  // fail the byte comparison.
  const std::string before = "[S]\r\nName = old\r\n";
  for (const Case& c : cases) {
    write_text(p, before);
    testing::internal::CaptureStderr();
    mxu_ini_set_value(p.c_str(), c.section, c.key, c.value);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(same_bytes(before, read_text(p))) << c.value;
    // Equality, not a search, so a second line on stderr would fail the test too.
    EXPECT_EQ(err, "[mxu] " + p + ": " + c.named + " holds a control character; not written\n");
  }
}

// Each failure keeps the old bytes, leaves no temporary file and names the file.
TEST_F(IniSet, FailuresKeepTheOldFile) {
  // The target is a folder: it cannot be read, so nothing is written.
  const std::string dir = path("folder.ini");
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  testing::internal::CaptureStderr();
  mxu_ini_set_value(dir.c_str(), "S", "k", "v");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[mxu] cannot read " + dir + ": Is a directory; not written"), std::string::npos) << err;
  // The read fails before the write step begins, so no temporary file may appear.
  EXPECT_FALSE(mxutest::exists(dir + ".tmp"));

  // "%s.tmp" is a folder: the temporary file cannot be made.
  const std::string p = path("blocked.ini");
  const std::string before = "[S]\nk = 1\n";
  write_text(p, before);
  // Opening a folder for writing fails with EISDIR, which gives the "Is a directory" text below.
  // The message names the target, not the ".tmp" path.
  ASSERT_EQ(mkdir((p + ".tmp").c_str(), 0700), 0);
  testing::internal::CaptureStderr();
  mxu_ini_set_value(p.c_str(), "S", "k", "2");
  err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(same_bytes(before, read_text(p)));
  EXPECT_EQ(err, "[mxu] cannot write " + p + ": Is a directory\n");
}

// Every writer goes through the atomic write: a blocked temporary file
// leaves the old file byte for byte and names it.
TEST_F(IniSet, EveryWriterKeepsTheOldFileOnFailure) {
  const struct {
    const char* what;
    const char* tag;
    // std::function gives the writers one call shape. The lambdas hide their differences: the
    // genesis writer takes an extra number, and pad_binds_write takes the store before the path.
    std::function<void(const char*)> write;
  } writers[] = {
      {"ini", "[mxu]", [](const char* p) { mxu_ini_set_value(p, "S", "k", "v"); }},
      {"nes", "[mxu]", [](const char* p) { mxu_binds_nes_write_defaults(p); }},
      {"psx", "[mxu]", [](const char* p) { mxu_binds_psx_write(p); }},
      {"n64", "[mxu]", [](const char* p) { mxu_binds_n64_write(p); }},
      {"generic", "[mxu]", [](const char* p) { mxu_binds_generic_write(p); }},
      {"genesis", "[mxu]", [](const char* p) { mxu_binds_genesis_write(p, 0); }},
      {"gbc", "[mxu]", [](const char* p) { mxu_binds_gbc_write(p); }},
      {"pad_binds", "[pad_binds]", [](const char* p) { pad_binds_write(pad_binds(&g_mxu_pad_layout_psx), p); }},
  };
  for (const auto& w : writers) {
    // A separate file for each row matters: the ".tmp" folder stays behind, and a second mkdir on
    // the same path would fail.
    const std::string p = path(w.what);
    const std::string before = "[S]\r\nold = 1\r\n";
    write_text(p, before);
    ASSERT_EQ(mkdir((p + ".tmp").c_str(), 0700), 0);
    // Stdout is captured as well, to prove that a failed write does not report anything there as
    // if it had worked.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    w.write(p.c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << w.what;
    EXPECT_TRUE(same_bytes(before, read_text(p))) << w.what;
    EXPECT_EQ(err, std::string(w.tag) + " cannot write " + p + ": Is a directory\n") << w.what;
  }
}

// Here nothing blocks the ".tmp" path; the target itself is the obstacle. The writer must return
// false and clear away its temporary file.
TEST_F(IniSet, WriterOverAFolderRemovesItsTemporaryFile) {
  const std::string dir = path("target");
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(mxu_binds_write_text(dir.c_str(), "x\n", "[mxu]"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(mxutest::exists(dir + ".tmp"));
  // rfind with position 0 is a prefix test. The system's reason after the colon is left open.
  EXPECT_EQ(err.rfind("[mxu] cannot write " + dir + ": ", 0), 0u) << err;
}

// A newline ends a line and does not start another, so "a\n" is one line and "\n\n" is two empty
// ones. A carriage return is dropped only in front of a newline: "a\rb\n" keeps it.
TEST(IniHelpers, SplitterKeepsWholeLines) {
  struct Case {
    std::string in;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\rb\n", {"a\rb"}},
      {"\n\n", {"", ""}},
      {std::string(3000, 'x') + "\n", {std::string(3000, 'x')}},
  };
  for (const Case& c : cases) {
    // A fresh vector for each row, so lines from the previous one cannot mix into the comparison.
    std::vector<std::string> out;
    mxu_binds_split_lines(c.in.data(), c.in.size(), &out);
    EXPECT_EQ(out, c.lines) << bindstest::hex(c.in);
  }
}

TEST(IniHelpers, KeyEqualsTrimAndReadFile) {
  // The length covers the left text only, so it can point into a longer line: 6 characters of
  // "KeyMapX" equal "keymap". The right text must end at the same place, hence "keymaps" does not
  // match.
  EXPECT_EQ(mxu_binds_key_equals_nocase("KeyMapX", 6, "keymap"), 1);
  EXPECT_EQ(mxu_binds_key_equals_nocase("KeyMap", 6, "keymaps"), 0);
  EXPECT_EQ(mxu_binds_key_equals_nocase("Key", 3, "kex"), 0);
  // An array, because the trimming happens in place and a string literal must not be modified.
  // Inner blanks stay.
  char t[] = " \t a b \r\n";
  mxu_binds_trim(t);
  EXPECT_STREQ(t, "a b");
  // Starting at 7 shows that the failed read itself sets the size to 0; clearing errno likewise
  // ties ENOENT to this call.
  size_t n = 7;
  errno = 0;
  EXPECT_EQ(mxu_binds_read_file("/nonexistent/zzz", &n), nullptr);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(errno, ENOENT);
}

// Compares the two parsers: the nes one gives 0 for mouse buttons and the Alt keys, which the full
// one accepts. Mouse1 to mouse5 give 513 to 517, and the whole name must match, so "Mouse12" is
// not taken for Mouse1. Since 0 stands for both "None" and an unknown name, callers cannot tell
// them apart by the result.
TEST(IniHelpers, KeyNames) {
  struct Case {
    const char* text;
    int32_t nes, full;
  } cases[] = {
      {"", 0, 0},          {"Z", 29, 29},          {"Return", 40, 40},  {"enter", 40, 40},     {"\\", 49, 49},
      {"Backslash", 49, 49}, {"Right Shift", 229, 229}, {"rshift", 229, 229}, {"lalt", 0, 226},    {"RALT", 0, 230},
      {"None", 0, 0},      {"Mouse1", 0, 513},     {"mouse5", 0, 517},  {"mouse6", 0, 0},     {"Mouse12", 0, 0},
      {"lmb", 0, 513},     {"mmb", 0, 514},        {"RMB", 0, 515},     {"Keypad +", 87, 87},  {"nonsense", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mxu_binds_parse_key_name_nes(c.text), c.nes) << c.text;
    EXPECT_EQ(mxu_binds_parse_key_name(c.text), c.full) << c.text;
  }
  char t[32];
  // The flag decides whether mouse codes have a text: 515 gives "Mouse3" with it and "None"
  // without. The text need not be the name that was parsed, as "RMB" also gives 515.
  mxu_binds_key_text(0, true, t, sizeof t);
  EXPECT_STREQ(t, "None");
  mxu_binds_key_text(49, false, t, sizeof t);
  EXPECT_STREQ(t, "\\");
  mxu_binds_key_text(515, true, t, sizeof t);
  EXPECT_STREQ(t, "Mouse3");
  mxu_binds_key_text(515, false, t, sizeof t);
  EXPECT_STREQ(t, "None");
}

}  // namespace

// The controller mapping store: new files, kept sections, the load-time
// rewrite, parsing rules, conflict repair, names and the store limits.
#include <cstring>

#include "launcher/binds/pad_binds.h"
#include "tests/launcher/binds/binds_fixture.h"

namespace {

using bindstest::BindsTest;
using bindstest::golden;
using bindstest::read_text;
using bindstest::same_bytes;
using bindstest::write_text;

// Runs the controller mapping store through files: most tests write an input.ini, load it, then
// look at the store's fields, the labels and the file as rewritten. Stores belong to a layout and
// live as long as the process, so a test that needs a fresh read must clear the loaded flag first,
// which load() does. The setters get a path and write the file themselves, so those tests read it
// back to see the effect. The last test fills the remaining stores and therefore has to stay last.
const MxuPadBindLayout* const kPsx = &g_mxu_pad_layout_psx;

// Supplies two helpers: load() turns file text into a store, and mapping_text() builds the section
// text that a store should be written as.
class PadBinds : public BindsTest {
 protected:
  // The store as the file gives it, read again from scratch.
  MxuPadBindStore* load(const std::string& file) {
    const std::string p = path("input.ini");
    write_text(p, file);
    MxuPadBindStore* s = pad_binds(kPsx);
    // pad_binds hands back the store that earlier tests used too. Without this reset the load
    // could keep their state instead of reading the new file.
    s->loaded = 0;
    return pad_binds_load(kPsx, p.c_str());
  }
  // Pads the action names to the given width, so "up" at width 9 gives "up        = dpup". An
  // empty mapping is spelled "none", and an empty line closes the section.
  std::string mapping_text(const MxuPadBindStore* s, const char* header, int width) {
    std::string t = std::string(header) + "\n";
    for (int i = 0; i < s->layout->count; i++) {
      char line[96];
      snprintf(line, sizeof line, "%-*s = %s\n", width, s->layout->actions[i], s->mapping[i][0] ? s->mapping[i] : "none");
      t += line;
    }
    return t + "\n";
  }
};

TEST_F(PadBinds, NewFilesAreTheGoldenTexts) {
  const std::string p = path("input.ini");
  pad_binds(kPsx)->loaded = 0;
  ASSERT_NE(pad_binds_load(kPsx, p.c_str()), nullptr);
  EXPECT_TRUE(same_bytes(golden("psx_input.ini"), read_text(p)));

  const std::string n = path("n64/input.ini");
  // Both layouts use the file name input.ini, so the second needs its own folder, and it must
  // exist before the load tries to create the file.
  ASSERT_EQ(mkdir(path("n64").c_str(), 0700), 0);
  ASSERT_NE(pad_binds_load(&g_mxu_pad_layout_n64, n.c_str()), nullptr);
  EXPECT_TRUE(same_bytes(golden("n64_input.ini"), read_text(n)));
}

// The load rewrites this file because of the conflict on up. Foreign lines keep their order and
// exact text, including the blanks around "  [Other] ", but the empty lines between them go. The
// owned sections follow as gamepads, mapping and one per pad, with the guid in lower case.
TEST_F(PadBinds, OtherSectionsKeptOwnedOnesLast) {
  const std::string foreign = "; mine\n[controller]\nenabled = false\n  [Other] \nx = 1 ; y\n";
  MxuPadBindStore* s = load("; mine\n\n[controller]\nenabled = false\n\n[mapping]\nup = dpdown\nls_up = lefty-\n"
                            "  [Other] \nx = 1 ; y\n[Mapping.ABC]\ncross = b\n[gamepads]\nABC = Pad One\n");
  ASSERT_NE(s, nullptr);
  // The file sets only up; down keeps its default dpdown, so both would share one input. The
  // repair returns up to its own default.
  EXPECT_STREQ(s->mapping[0], "dpup") << "up conflicted with down and went back";
  std::string expected = foreign + "[gamepads]\nabc = Pad One\n\n" + mapping_text(s, "[mapping]", 9);
  std::string got = read_text(path("input.ini"));
  // Only the start is compared, since the pad's own section follows the shared mapping.
  EXPECT_TRUE(same_bytes(expected, got.substr(0, expected.size())));
  EXPECT_NE(got.find("[mapping.abc]\ndeadzone  = 10\nname_custom = 0\nup        = dpup\n"), std::string::npos) << got;
  EXPECT_NE(got.find("\ncross     = b\n"), std::string::npos) << got;
  EXPECT_EQ(got.find("ZUZOvozor"), std::string::npos) << "no second header";
}

// A load writes the file back only if no stick line was found or a repair changed something. An
// indented "rs_up" line counts as a stick line. Left on dpright collides with right's default and
// is repaired, while left and right swapped with each other share nothing and stay.
TEST_F(PadBinds, RewrittenOnlyWhenTheLoadNeedsIt) {
  const struct {
    const char* what;
    const char* file;
    bool rewritten;
  } cases[] = {
      {"no ls_/rs_ line", "[mapping]\nup = dpup\n", true},
      {"a stick line", "[mapping]\nup = dpup\n  rs_up = righty-\n", false},
      {"a repair", "[mapping]\nls_up = lefty-\nleft = dpright\n", true},
      {"two changed directions need no repair", "[mapping]\nls_up = lefty-\nleft = dpright\nright = dpleft\n", false},
  };
  for (const auto& c : cases) {
    load(c.file);
    const std::string got = read_text(path("input.ini"));
    // A plain text comparison is enough, because written lines are padded: "up = dpup" would come
    // back with more blanks.
    EXPECT_EQ(got != c.file, c.rewritten) << c.what << "\n" << got;
    if (c.rewritten) {
      // A stick direction absent from the file is filled in from the defaults.
      EXPECT_NE(got.find("ls_up     = lefty-\n"), std::string::npos) << c.what;
    }
  }
}

// One file covers the parser's rules. The first entry of a list counts and is lowered, so "A, B"
// gives "a"; "Disabled" and "NONE" both give an empty mapping; an unknown action is skipped. A
// deadzone of 250 is cut to 100, any of two names keeps the first, and name_custom 7 becomes 1.
TEST_F(PadBinds, ParsingRules) {
  MxuPadBindStore* s = load(
      "[mapping]\nCROSS = A, B\ncircle = Disabled\nls_up = lefty-\nbogus = x\n"
      "[mapping.ABCdef]\nsquare = y\nDeadzone = 250\nname = First\nname = Second\nname_custom = 7\n"
      "[MAPPING.abcdef]\ntriangle = NONE\n[mapping.]\ncross = x\n");
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->mapping[6], "a");
  EXPECT_STREQ(s->mapping[5], "");
  // The two headers differ only in case and fill one profile; "[mapping.]" has no guid and makes
  // none, nor does its cross line reach the shared mapping.
  EXPECT_EQ(pad_binds_psx_profile_count(path("input.ini").c_str()), 1);
  const MxuPadProfile* p = &s->profiles[0];
  EXPECT_STREQ(p->guid, "abcdef");
  EXPECT_STREQ(p->bindings[7], "y");
  EXPECT_STREQ(p->bindings[4], "");
  EXPECT_STREQ(p->bindings[6], "a") << "a new pad starts from the shared mapping";
  EXPECT_EQ(p->deadzone, 100);
  EXPECT_EQ(p->name_custom, 1);
  EXPECT_STREQ(p->name, "First");
  char label[32];
  pad_binds_label(kPsx, path("input.ini").c_str(), "abcdef", 4, label);
  EXPECT_STREQ(label, "y") << "an unbound action shows the shared or default input";
  // Circle is empty in the profile and in the shared mapping, so the label falls through to the
  // layout's default, b.
  pad_binds_label(kPsx, path("input.ini").c_str(), "abcdef", 5, label);
  EXPECT_STREQ(label, "b");
  // A disabled line is written back as none.
  pad_binds_write(s, path("input.ini").c_str());
  EXPECT_NE(read_text(path("input.ini")).find("[mapping]\nup        = dpup\ndown      = dpdown\nleft      = dpleft\n"
                                              "right     = dpright\ntriangle  = y\ncircle    = none\ncross     = a\n"),
            std::string::npos);
}

// The last three arguments are an input kind, an index and a direction. Kind 1 is a button, so
// index 3 is stored as "y"; kind 2 is an axis, so index 1 with -1 gives "lefty-" and index 5 with
// 1 gives "righttrigger+". The first call also creates the pad's profile, starting from the shared
// mapping.
TEST_F(PadBinds, SetStoresSdlNamesAndWrites) {
  const std::string p = path("input.ini");
  load("[mapping]\nls_up = lefty-\n");
  pad_binds_set(kPsx, p.c_str(), "0300aa", 6, 1, 3, 0);
  pad_binds_set(kPsx, p.c_str(), "0300aa", 16, 2, 1, -1);
  pad_binds_set(kPsx, p.c_str(), "0300aa", 17, 2, 5, 1);
  // A kind other than button or axis unbinds the action: up is written as "none" below.
  pad_binds_set(kPsx, p.c_str(), "0300aa", 0, 7, 0, 0);
  pad_binds_set(kPsx, p.c_str(), "", 1, 1, 3, 0);      // no guid: ignored
  pad_binds_set(kPsx, p.c_str(), "0300aa", 24, 1, 3, 0);  // out of range
  const std::string got = read_text(p);
  EXPECT_NE(got.find("[mapping.0300aa]\ndeadzone  = 10\nname_custom = 0\nup        = none\n"), std::string::npos) << got;
  EXPECT_NE(got.find("cross     = y\n"), std::string::npos) << got;
  EXPECT_NE(got.find("ls_up     = lefty-\nls_down   = righttrigger+\n"), std::string::npos) << got;
  char label[32];
  pad_binds_label(kPsx, p.c_str(), "0300aa", 0, label);
  // The label does not show the unbound state; it falls back to the shared input.
  EXPECT_STREQ(label, "dpup");
  pad_binds_label(kPsx, p.c_str(), "0300aa", 6, label);
  EXPECT_STREQ(label, "y");
  // With a null guid the label comes from the shared mapping, so the pad's "y" does not appear.
  pad_binds_label(kPsx, p.c_str(), nullptr, 6, label);
  EXPECT_STREQ(label, "a");
}

// Pads are numbered in the order of the file, and an index past the last returns 0. The generic
// name "Gamepad" is replaced by "Controller" and the last eight characters of the guid; the short
// guid abc with its empty name gets "Controller" alone.
TEST_F(PadBinds, DisplayNamesAndDeviceNames) {
  const std::string p = path("input.ini");
  load("[gamepads]\n0123456789abcdef = Gamepad\nabc = \n[mapping]\nls_up = lefty-\n[mapping.abc]\n");
  char guid[40], name[64];
  ASSERT_EQ(pad_binds_psx_display_name(p.c_str(), 0, guid, name), 1);
  EXPECT_STREQ(guid, "0123456789abcdef");
  // The literal is split because a hex escape takes as many hex digits as follow; joined,
  // "89abcdef" would become part of \xA6.
  EXPECT_STREQ(name, "Controller \xE2\x80\xA6" "89abcdef");
  ASSERT_EQ(pad_binds_psx_display_name(p.c_str(), 1, guid, name), 1);
  EXPECT_STREQ(name, "Controller");
  EXPECT_EQ(pad_binds_psx_display_name(p.c_str(), 2, guid, name), 0);

  pad_binds_set_name(p.c_str(), "0123456789abcdef", "Gamepad");
  pad_binds_psx_custom_name(p.c_str(), "0123456789abcdef", name);
  EXPECT_STREQ(name, "Gamepad") << "a device called Gamepad names nothing";
  pad_binds_set_name(p.c_str(), "abc", "Pad\r\n[mapping]\x01");
  pad_binds_psx_custom_name(p.c_str(), "abc", name);
  // Each of the three control characters turns into one blank, so the name stays on its line and
  // cannot open a [mapping] section in the file.
  EXPECT_STREQ(name, "Pad  [mapping] ");
  EXPECT_NE(read_text(p).find("\nabc = Pad  [mapping] \n"), std::string::npos);
  EXPECT_EQ(pad_binds_psx_deadzone(p.c_str(), "abc"), 10);
  // An unknown guid reads as the default deadzone, not as an error.
  EXPECT_EQ(pad_binds_psx_deadzone(p.c_str(), "nobody"), 10);
  EXPECT_EQ(pad_binds_psx_name_custom(p.c_str(), "abc"), 0);
}

// Fills the store with pad0 to pad15, then tries one more guid through the lookup and both
// setters. The extra pad must get no profile and must not push out an existing one.
TEST_F(PadBinds, SixteenPadsAtMost) {
  std::string file = "[mapping]\nls_up = lefty-\n";
  for (int i = 0; i < 16; i++) file += "[mapping.pad" + std::to_string(i) + "]\ncross = b\n";
  MxuPadBindStore* s = load(file);
  // This load needs no rewrite, so the file still has the short hand-written form. Writing it
  // first means a later difference comes from changed data, not from formatting.
  pad_binds_write(s, path("input.ini").c_str());
  const std::string before = read_text(path("input.ini"));
  EXPECT_EQ(pad_binds_profile(s, "pad17"), nullptr);
  pad_binds_set(kPsx, path("input.ini").c_str(), "pad17", 6, 1, 3, 0);
  pad_binds_set_name(path("input.ini").c_str(), "pad17", "Seventeen");
  EXPECT_TRUE(same_bytes(before, read_text(path("input.ini"))));
}

// The repair returns 1 when it changed a mapping and 0 otherwise. It compares the directions with
// each other only: up may sit on "a", the default of cross, but not on an input that another
// direction still holds.
TEST_F(PadBinds, ConflictRepair) {
  const struct {
    const char* what;
    const char* up;
    const char* down;
    const char* up_after;
    int changed;
  } cases[] = {
      {"up on down's input while down keeps it", "dpdown", "dpdown", "dpup", 1},
      {"down moved too", "dpdown", "dpup", "dpdown", 0},
      {"unbound stays", "", "dpdown", "", 0},
      {"an input outside the range", "a", "dpdown", "a", 0},
  };
  for (const auto& c : cases) {
    char b[24][48] = {};
    // The other actions start from their defaults, so only the row's up and down can cause a
    // conflict.
    for (int i = 0; i < 24; i++) snprintf(b[i], 48, "%s", kPsx->defaults[i]);
    snprintf(b[0], 48, "%s", c.up);
    snprintf(b[1], 48, "%s", c.down);
    EXPECT_EQ(pad_binds_fix_conflicts(kPsx, b), c.changed) << c.what;
    EXPECT_STREQ(b[0], c.up_after) << c.what;
  }
  // The n64 range is the d-pad (actions 4..7), not the face buttons.
  char n[24][48] = {};
  // This layout has 18 actions; the remaining slots stay empty.
  for (int i = 0; i < 18; i++) snprintf(n[i], 48, "%s", g_mxu_pad_layout_n64.defaults[i]);
  snprintf(n[0], 48, "b");
  // Action 4 takes the left input from its neighbour and goes back to dpup, while action 0 lies
  // outside the range and keeps "b".
  snprintf(n[4], 48, "dpleft");
  EXPECT_EQ(pad_binds_fix_conflicts(&g_mxu_pad_layout_n64, n), 1);
  EXPECT_STREQ(n[0], "b");
  EXPECT_STREQ(n[4], "dpup");
}

// The file name after the last slash or backslash is replaced by input.ini, whatever its
// extension. A null path or a bare name gives a path relative to the working folder.
TEST_F(PadBinds, PathsBeside) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{nullptr, "input.ini"},       {"keybinds.ini", "input.ini"}, {"/a/b/input.cfg", "/a/b/input.ini"},
               {"C:\\x\\k.ini", "C:\\x\\input.ini"}, {"/k.ini", "/input.ini"}};
  for (const auto& c : cases) {
    char out[1024];
    pad_binds_path_beside(c.in, out);
    EXPECT_STREQ(out, c.out) << (c.in ? c.in : "null");
  }
  snprintf(g_mxu_binds_path, sizeof g_mxu_binds_path, "/d/keybinds.ini");
  EXPECT_STREQ(mxu_binds_input_ini_path(), "/d/input.ini");
  // Besides testing the empty path, this keeps the made-up folder out of tests that run later.
  g_mxu_binds_path[0] = 0;
  EXPECT_STREQ(mxu_binds_input_ini_path(), "input.ini");
}

// Runs last in its process: it uses up the free stores.
TEST_F(PadBinds, ZFifthSpecGetsNoStore) {
  // Copies with equal contents but different addresses: a store belongs to the layout's address,
  // so each copy counts as a new layout. They are static because a store keeps its layout pointer
  // after the test ends.
  static const MxuPadBindLayout a = g_mxu_pad_layout_n64, b = g_mxu_pad_layout_n64, c = g_mxu_pad_layout_n64;
  ASSERT_NE(pad_binds(kPsx), nullptr);
  ASSERT_NE(pad_binds(&g_mxu_pad_layout_n64), nullptr);
  ASSERT_NE(pad_binds(&a), nullptr);
  ASSERT_NE(pad_binds(&b), nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(pad_binds(&c), nullptr);
  EXPECT_EQ(pad_binds_load(&c, path("x.ini").c_str()), nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  char line[128];
  snprintf(line, sizeof line, "[pad_binds] no free store for layout %p \xE2\x80\x94 raise MXU_PAD_MAX_STORES\n", (const void*)&c);
  // The lookup and the load each report the failure, so the same line is expected twice.
  EXPECT_EQ(err, std::string(line) + line);
  EXPECT_EQ(pad_binds(kPsx), &g_mxu_pad_binds_stores[0]) << "claimed stores stay";
  // Loading a missing file normally creates it; without a store nothing may be written.
  EXPECT_FALSE(mxutest::exists(path("x.ini")));
}

}  // namespace

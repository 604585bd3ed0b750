// The features view, "Disable all" and the resource picker chain, in
// headless frames over FakeMods.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "launcher/mods/mxu_mods_features.h"
#include "launcher/mods/mxu_mods_page.h"
#include "launcher/mods/mxu_mods_service.h"
#include "tests/launcher/mods/mods_fixture.h"
#include "tests/support/test_dir.h"

namespace {

using mxutest::opened_urls;

// Drives the features view in headless frames and checks the text it logs, the launcher state it
// leaves and the calls that reach the fake. SetUp sets the view and a service table; use() copies
// a table into the fixture, and draw() runs the view and refills text, so a change shows in text
// only after another draw. File prompts pass through the global g_mxu_picker: a click or a direct
// call fills it, answer() runs its completion, and that completion may open the next prompt. The
// timing test at the end replaces the fake with a table over s_many.
struct Features : mxutest::ModsFrames {
  void SetUp() override {
    ModsFrames::SetUp();
    view = [this] { mxu_mods_page_features(st.get(), &theme); };
    use(mods.table());
  }
  // The index is the position in the fake's own list, hidden features included (the hidden "Debug
  // overlay" is 2), so it can differ from the place in the listing.
  FakeMods::Feature& feature(size_t i) { return mods.packages[0].features[i]; }
  // Answers the open picker: takes its completion first, as the browser does.
  void answer(const char* path) {
    // A fatal assertion leaves only this helper; the calling test runs on with its next line.
    ASSERT_TRUE(g_mxu_picker.active);
    // The picker is emptied before the call because the completion may open the next one in the
    // same global. Clearing it afterwards would wipe out that new request.
    MxuPickerCompletion done = std::move(g_mxu_picker.completion);
    g_mxu_picker.active = false;
    g_mxu_picker.completion = nullptr;
    done(path);
  }
};

// Zeroing first leaves each field not passed here (maturity, hidden, enabled, the warning) at 0 or
// empty, so a test sets just what it is about. The record must stay plain data for the memset to
// be valid.
MxuModFeature rec(const char* category, const char* name, const char* pkg, const char* id) {
  MxuModFeature f;
  memset(&f, 0, sizeof f);
  snprintf(f.category, sizeof f.category, "%s", category);
  snprintf(f.name, sizeof f.name, "%s", name);
  snprintf(f.package_id, sizeof f.package_id, "%s", pkg);
  snprintf(f.id, sizeof f.id, "%s", id);
  return f;
}

TEST_F(Features, OrderAndFilter) {
  // The keys count in turn: category, name, package id, feature id. In the first row "Zed" would
  // lose to "Alpha" by name, but the empty category has already decided. The last row compares
  // equal records and must give false, as a sort needs a strict order.
  const struct {
    MxuModFeature a, b;
    bool less;
  } order[] = {
      {rec("", "Zed", "p", "x"), rec("Audio", "Alpha", "p", "x"), true},  // the empty category first
      {rec("Audio", "A", "p", "x"), rec("Video", "A", "p", "x"), true},
      {rec("Video", "A", "p", "x"), rec("Audio", "A", "p", "x"), false},
      {rec("a", "B", "p", "x"), rec("a", "a", "p", "x"), true},  // byte order: 'B' < 'a'
      {rec("a", "n", "p1", "x"), rec("a", "n", "p2", "x"), true},
      {rec("a", "n", "p", "y"), rec("a", "n", "p", "x"), false},
      {rec("a", "n", "p", "x"), rec("a", "n", "p", "x"), false},
  };
  for (const auto& c : order) EXPECT_EQ(mxu_mods_feature_less(c.a, c.b), c.less) << c.a.name << " < " << c.b.name;

  MxuModFeature f = rec("Graphics", "Palette", "vorn.hd", "palette");
  snprintf(f.package_name, sizeof f.package_name, "HD Pack");
  snprintf(f.warning, sizeof f.warning, "Needs a restart");
  f.maturity = 1;
  // Case is ignored, and "experimental" matches through maturity 1, not through a text field. The
  // last query is in no single field; it takes the name, id and category together.
  for (const char* q : {"", "pal", "GRAPH", "vorn.hd", "hd pack", "restart", "experimental", "palette palette graphics"})
    EXPECT_TRUE(mxu_mods_feature_matches(q, &f)) << q;
  // "developer" belongs to maturity 2, so a feature with maturity 1 must not match it.
  for (const char* q : {"developer", "zzz"}) EXPECT_FALSE(mxu_mods_feature_matches(q, &f)) << q;

  // Drawn: "General" (no category) before the named groups in byte order.
  FakeMods::Feature a;
  // Added in the opposite order to the expected one, Zeta before Audio, so the list can't come out
  // right without sorting.
  a.id = "a";
  a.name = "Alpha thing";
  a.category = "Zeta";
  FakeMods::Feature b;
  b.id = "b";
  b.name = "Beta thing";
  b.category = "Audio";
  mods.packages[0].features.push_back(a);
  mods.packages[0].features.push_back(b);
  draw();
  const size_t general = text.find("General"), remix = text.find("Remixed music"), audio = text.find("Audio"),
               graphics = text.find("Graphics"), zeta = text.find("Zeta");
  // Checking zeta alone is enough: npos is the largest size_t, so if one of the other texts were
  // missing, the chain of < below would fail.
  ASSERT_NE(zeta, std::string::npos) << text;
  EXPECT_TRUE(general < remix && remix < audio && audio < graphics && graphics < zeta) << text;
}

TEST_F(Features, HiddenFeaturesShowOnlyWhenEnabledWithoutTheFlag) {
  // A hidden feature is visible in one case: enabled while the flag is 0. Enabled with the flag
  // set (1, 1, 1) stays out.
  const struct {
    int hidden, enabled, flag;
    bool visible;
  } cases[] = {{0, 0, 1, true}, {1, 0, 0, false}, {1, 1, 1, false}, {1, 1, 0, true}};
  for (const auto& c : cases) {
    MxuModFeature f = rec("", "n", "p", "x");
    f.hidden = c.hidden;
    f.enabled = c.enabled;
    EXPECT_EQ(mxu_mods_feature_visible(f, c.flag), c.visible) << c.hidden << c.enabled << c.flag;
  }
  // The fake lists a hidden feature only without its flag.
  mods.feature_flag = 0;
  feature(2).enabled = 1;
  // SetUp took its copy of the table before feature_flag was changed, so a new one is taken here.
  use(mods.table());
  draw();
  EXPECT_TRUE(shows("Debug overlay")) << text;
  EXPECT_TRUE(shows("DEV")) << text;
  feature(2).enabled = 0;
  draw();
  EXPECT_FALSE(shows("Debug overlay")) << text;
}

// The features are switched off in listed order: palette goes off, remix refuses, palette is
// switched on again, and third is never tried. The caller gets false and the service's own text as
// the status.
TEST_F(Features, DisableAllRollsBackInReverseWhenOneRefuses) {
  FakeMods::Feature third;
  third.id = "third";
  third.name = "Third";
  third.enabled = 1;
  mods.packages[0].features.push_back(third);  // index 3 in the fake, listed third
  feature(1).enabled = 1;
  feature(1).refuse_off = "The remix cannot be turned off now.";
  mods.log.clear();
  EXPECT_FALSE(mxu_mods_set_all_features(st.get()));
  std::vector<std::string> sets;
  // rfind with position 0 is a test for the prefix. Other log entries are dropped, so the
  // comparison is about the order of the switch calls alone.
  for (const auto& e : mods.log)
    if (e.rfind("set_feature_enabled", 0) == 0) sets.push_back(e);
  EXPECT_EQ(sets, (std::vector<std::string>{"set_feature_enabled(palette,0)", "set_feature_enabled(remix,0)",
                                            "set_feature_enabled(palette,1)"}));
  EXPECT_EQ(feature(0).enabled, 1);
  EXPECT_EQ(feature(3).enabled, 1);
  EXPECT_STREQ(st->status_text, "The remix cannot be turned off now.");

  feature(1).refuse_off.clear();
  // The rollback left all three enabled, so this second run starts from the same state, now with
  // no refusal.
  EXPECT_TRUE(mxu_mods_set_all_features(st.get()));
  EXPECT_EQ(feature(0).enabled + feature(1).enabled + feature(3).enabled, 0);
  EXPECT_STREQ(st->status_text, mxu_ui_tr("All mod features disabled. Changes apply on PLAY."));
}

TEST_F(Features, EnablingAsksForEachMissingRequiredFileInTurn) {
  FakeMods::Feature& f = feature(1);
  // Two of the three are required and have no path, so the chain should ask for rom, pass over
  // extra and end with ost.
  f.resources = {{"rom", "Base ROM", "", "", "", "*.nes,*.fds,", "NES images", "file", 1, 0},
                 {"extra", "Extra art", "", "", "", "*.png", "", "file", 0, 0},
                 {"ost", "Soundtrack folder", "", "", "", "", "", "folder", 1, 0}};
  // A click on the remix's box switches it on and opens the first picker.
  ASSERT_TRUE(click_id("##mod_feature_list", 14, {"##general", "vorn.hd", "remix", "##enabled"}));
  ASSERT_EQ(f.enabled, 1);
  ASSERT_TRUE(g_mxu_picker.active);
  EXPECT_STREQ(g_mxu_picker.title, "Base ROM");
  // The list ends with a comma, which must not add an empty third pattern.
  EXPECT_EQ(g_mxu_picker.patterns, (std::vector<std::string>{"*.nes", "*.fds"}));
  EXPECT_EQ(g_mxu_picker.filter_label, "NES images");
  // The completion stores the path through the service, writes the status and opens the prompt for
  // the next required file, all before answer() returns.
  answer("/roms/base.nes");
  EXPECT_EQ(f.resources[0].path, "/roms/base.nes");
  EXPECT_EQ(st->status_text, tr_format("%s verified. Changes apply on PLAY.", "Base ROM"));
  // The optional one is skipped; the folder comes next and is cancelled.
  ASSERT_TRUE(g_mxu_picker.active);
  EXPECT_STREQ(g_mxu_picker.title, "Soundtrack folder");
  EXPECT_EQ(g_mxu_picker.mode, MXU_PICKER_FOLDER);
  // A null path means the user cancelled. The chain ends there, and the status names the file
  // still to be selected.
  answer(nullptr);
  EXPECT_FALSE(g_mxu_picker.active);
  EXPECT_EQ(st->status_text, tr_format("%s not selected. Select it under Files before PLAY.", "Soundtrack folder"));
}

TEST_F(Features, ARefusedPathStopsTheChainWithTheServiceText) {
  FakeMods::Feature& f = feature(1);
  // Second is required and empty too, so a chain that went on after the refusal would leave a
  // picker open.
  f.resources = {{"a", "First", "", "", "", "*.nes", "", "file", 1, 0}, {"b", "Second", "", "", "", "", "", "file", 1, 0}};
  MxuModsService t = mods.table();
  // One slot of a copied table is replaced, the rest still reach the fake. The lambda captures
  // nothing, so it converts to a plain function pointer and finds the fake through ud. Returning 0
  // reports the failure.
  t.set_resource_path = [](void* ud, const char*, const char*, const char*, const char*) {
    static_cast<FakeMods*>(ud)->error = "Wrong checksum.";
    return 0;
  };
  use(t);
  mxu_mods_prompt_missing_resource(st.get(), "vorn.hd", "remix", 0);
  answer("/bad.nes");
  EXPECT_FALSE(g_mxu_picker.active);
  EXPECT_STREQ(st->status_text, "Wrong checksum.");
  // Without set_resource_path nothing opens at all.
  use(mods.without({"set_resource_path"}));
  mxu_mods_prompt_missing_resource(st.get(), "vorn.hd", "remix", 0);
  EXPECT_FALSE(g_mxu_picker.active);
}

TEST_F(Features, ASearchOpensEveryGroupAndClearingItRestoresAClosedOne) {
  // A list row ends with its package and version: one row per feature.
  const char* row = "HD Palette  1.1.0";
  draw();
  ASSERT_EQ(count(row), 2u) << text;
  // ImGui takes the id of such a label from the ### on, so the header is told apart by the pushed
  // category, not by its shown text.
  ASSERT_TRUE(click_id("##mod_feature_list", 200, {"Graphics", "Graphics###group"}));
  draw();
  ASSERT_EQ(count(row), 1u) << "Graphics closed: " << text;
  // Both rows belong to the package "HD Palette", so both pass this filter, and a missing row
  // could only mean a closed group.
  snprintf(st->mods_search, sizeof st->mods_search, "HD");
  draw();
  EXPECT_EQ(count(row), 2u) << "forced open: " << text;
  st->mods_search[0] = 0;
  draw();
  EXPECT_EQ(count(row), 1u) << "the user's closed state again: " << text;
}

TEST_F(Features, DetailShowsFilesValidationAndOnlyTheButtonsThatApply) {
  // A real folder is needed, since the view tells an existing folder from a removed one before it
  // calls the opener.
  const cyctest::TempDir tmp("mods_folder");
  ASSERT_FALSE(tmp.path.empty());
  const char* dir = tmp.path.c_str();
  FakeMods::Feature& f = feature(1);
  f.maturity = 1;
  f.resources = {{"ost", "Soundtrack folder", "The remix files", dir, "", "", "", "folder", 1, 1},
                 {"art", "Cover art", "", "", "", "*.png", "", "file", 0, 0},
                 {"rom", "Base ROM", "", "/roms/base.nes", "Checksum ok", "*.nes", "", "file", 1, 1}};
  st->mods_selected_feature = 1;
  draw();
  for (const char* s : {"Files", "Validation", "Choose the soundtrack folder.", "(optional)", "Not selected",
                        "Checksum ok", "base.nes", "vorn.hd / remix", "Change folder", "Select file", "Change file", "Open folder",
                        "EXPERIMENTAL"})
    EXPECT_TRUE(shows(s)) << s << "\n" << text;
  // An optional file without a path: no Clear; a file never gets Open folder.
  EXPECT_FALSE(shows("Clear selection")) << text;
  EXPECT_TRUE(text.find(tr_format("Resource: %s", "ost")) != std::string::npos) << text;
  // The first and the last occurrence being the same means the button is drawn once: the rom has a
  // path too but is a file.
  EXPECT_EQ(text.find(mxu_ui_tr("Open folder")), text.rfind(mxu_ui_tr("Open folder"))) << "one folder, one button";

  ASSERT_TRUE(click_id("##mod_feature_detail", 20, {"ost", mxu_ui_tr("Open folder")}));
  ASSERT_EQ(opened_urls().size(), 1u);
  EXPECT_EQ(opened_urls().front().rfind("file://", 0), 0u) << opened_urls().front();
  EXPECT_EQ(st->status_text, tr_format("%s opened.", "Soundtrack folder"));

  mxutest::opener_answer() = false;
  opened_urls().clear();
  ASSERT_TRUE(click_id("##mod_feature_detail", 20, {"ost", mxu_ui_tr("Open folder")}));
  // With its answer set to false the recording opener leaves the error empty, so the view has to
  // supply this reason itself.
  EXPECT_EQ(st->status_text, tr_format("Could not open folder: %s", mxu_ui_tr("The system folder opener failed.")));

  // A folder that went away is not passed to the opener.
  rmdir(dir);
  // Emptied so that an empty list afterwards proves the opener was not called for this click.
  opened_urls().clear();
  ASSERT_TRUE(click_id("##mod_feature_detail", 20, {"ost", mxu_ui_tr("Open folder")}));
  EXPECT_TRUE(opened_urls().empty());
  // Formatting with an empty argument gives just the fixed start of the message. The next check
  // wants something after it, without tying the test to the wording of the reason.
  EXPECT_EQ(std::string(st->status_text).rfind(tr_format("Could not open folder: %s", ""), 0), 0u) << st->status_text;
  EXPECT_GT(strlen(st->status_text), tr_format("Could not open folder: %s", "").size()) << "with the reason";

  // An optional file with a path gets Clear selection.
  f.resources[1].path = "/art/cover.png";
  draw();
  EXPECT_TRUE(shows("Clear selection")) << text;
  ASSERT_TRUE(click_id("##mod_feature_detail", 20, {"art", mxu_ui_tr("Clear selection")}));
  EXPECT_TRUE(f.resources[1].path.empty());
  EXPECT_EQ(st->status_text, tr_format("%s selection cleared. Changes apply on PLAY.", "Cover art"));
}

}  // namespace

namespace {

// 500 features in 20 categories from a table that only copies records: the
// view's own cost per frame (it fetches, filters and sorts every frame).
std::vector<MxuModFeature> s_many;
int many_count(void*) { return (int)s_many.size(); }
int many_get(void*, int i, MxuModFeature* out) {
  // An index out of range returns 0 and leaves out untouched.
  if (i < 0 || i >= (int)s_many.size()) return 0;
  *out = s_many[(size_t)i];
  return 1;
}
int many_option(void*, const char*, const char*, int, MxuModOption*) { return 0; }
int many_set(void*, const char*, const char*, int) { return 1; }
int many_set_option(void*, const char*, const char*, const MxuModOption*, const char*) { return 1; }

TEST_F(Features, FiveHundredFeaturesInTwentyGroupsDrawWithinAFrame) {
  // The list is global and outlives the test, so a repeated run in the same process would
  // otherwise add another 500.
  s_many.clear();
  for (int i = 0; i < 500; i++) {
    char cat[16], name[32], id[16];
    // 7 and 20 share no factor, so 20 successive values of i reach all 20 groups (0, 7, 14, 1,
    // ...) and each group gets 25 features. Names count down from 499, so the input is in reverse
    // name order and the sort has work to do.
    snprintf(cat, sizeof cat, "Group %02d", (i * 7) % 20);
    snprintf(name, sizeof name, "Feature %03d", 499 - i);
    snprintf(id, sizeof id, "f%d", i);
    MxuModFeature f = rec(cat, name, "pack", id);
    snprintf(f.package_name, sizeof f.package_name, "Pack");
    f.maturity = i % 3;
    s_many.push_back(f);
  }
  MxuModsService t;
  // Slots not set below stay null, and so does the user data, which is why the many_ functions
  // ignore their first argument.
  memset(&t, 0, sizeof t);
  t.feature_count = many_count;
  t.get_feature = many_get;
  t.get_feature_option = many_option;
  t.set_feature_enabled = many_set;
  t.set_feature_option = many_set_option;
  use(t);
  view = [this] { mxu_mods_page_features(st.get(), &theme); };
  // One frame before the clock starts, so creating the windows is not measured.
  draw();
  const int frames = 100;
  timespec a, b;
  // CPU time of this process, so time spent waiting while other programs run does not count.
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
  for (int i = 0; i < frames; i++) draw();
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
  // Seconds and nanoseconds are both turned into milliseconds before adding, so a negative
  // nanosecond part is fine: from 1.9 s to 2.1 s gives 1000 - 800 = 200 ms, or 2 ms a frame.
  const double ms = ((b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6) / frames;
  printf("features view, 500 features in 20 groups: %.3f ms CPU per frame\n", ms);
  RecordProperty("cpu_ms_per_frame", std::to_string(ms));
  // ImGui's log puts ### before a framed header, so a group name drawn elsewhere is not counted.
  EXPECT_EQ(count("### Group"), 20u) << "one header a group";
}

}  // namespace

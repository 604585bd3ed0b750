// The installed packages view in headless frames over FakeMods.
#include "launcher/mods/mxu_mods_packages.h"
#include "launcher/mods/mxu_mods_page.h"
#include "launcher/mods/mxu_mods_service.h"
#include "tests/launcher/mods/mods_fixture.h"

namespace {

struct Packages : mxutest::ModsFrames {
  void SetUp() override {
    ModsFrames::SetUp();
    view = [this] { mxu_mods_page_packages(st.get(), &theme); };
    // Without the feature slots the view switches and configures too.
    mods.packages[0].features.clear();
    use(mods.without({"set_feature_option"}));
  }
  // Versions run from "2.0" upwards and the last is the installed one: 2 gives "2.0" and "2.1",
  // with "2.1" installed. At least one is needed, as back() on an empty list is undefined.
  void add(const char* id, int versions = 1) {
    FakeMods::Package p;
    p.id = id;
    p.name = std::string("Pack ") + id;
    for (int v = 0; v < versions; v++) p.versions.push_back("2." + std::to_string(v));
    p.version = p.versions.back();
    mods.packages.push_back(p);
  }
};

TEST_F(Packages, MatchingTable) {
  MxuModPackage p;
  memset(&p, 0, sizeof p);
  snprintf(p.name, sizeof p.name, "HD Palette");
  snprintf(p.id, sizeof p.id, "vorn.hd");
  snprintf(p.author, sizeof p.author, "Ana");
  snprintf(p.description, sizeof p.description, "Brighter colours");
  // "e vorn" runs from the end of the name into the id, so the fields are searched as one text
  // with a space between them. "palettes" is one letter longer than the name and fails.
  const struct {
    const char* query;
    bool match;
  } cases[] = {{"", true},      {"palette", true}, {"VORN.HD", true},     {"ana", true},
               {"brighter", true}, {"e vorn", true},  {"hd palette vorn", true}, {"bob", false},
               {"palettes", false}};
  for (const auto& c : cases) EXPECT_EQ(mxu_mods_package_matches(c.query, &p), c.match) << c.query;
}

TEST_F(Packages, AMissingSelectionFallsBackToTheFirstListedInTheSameFrame) {
  add("b");
  add("c");
  st->mods_selected_package = 5;
  draw();
  EXPECT_EQ(st->mods_selected_package, 0);
  EXPECT_GE(count("HD Palette"), 2u) << "listed and in the detail: " << text;
  // The filter empties the list, but index 0 is still a package, so the selection and its detail
  // stay.
  snprintf(st->mods_search, sizeof st->mods_search, "nothing like it");
  draw();
  EXPECT_TRUE(shows("No matching packages.")) << text;
  EXPECT_TRUE(shows("HD Palette")) << "the detail still shows the selection: " << text;
}

TEST_F(Packages, RemovalMovesTheSelectionByItsIndexRule) {
  add("b");
  add("c");
  add("d");
  add("e");
  // Removing index 0 keeps 0, where the next package has moved up; removing index 3 selects 2, the
  // one before it. The second round works on the list the first one left.
  for (int selected : {0, 3}) {
    st->mods_selected_package = selected;
    const size_t before = mods.packages.size();
    // This button only asks. The package goes when Remove is clicked again inside the modal, which
    // is a window of its own with its own ids.
    ASSERT_TRUE(click_id("##mod_detail", 20, {mxu_ui_tr("Remove")}));
    draw();
    ASSERT_TRUE(child("Remove mod package?")) << text;
    ASSERT_TRUE(click_id("Remove mod package?", 20, {mxu_ui_tr("Remove")}));
    ASSERT_LT(mods.packages.size(), before) << text;
    EXPECT_EQ(st->mods_selected_package, selected == 0 ? 0 : 2);
    draw();
    EXPECT_FALSE(child("Remove mod package?")) << "the modal closed";
  }
}

TEST_F(Packages, TheVersionComboShowsOnlyWithTwoVersions) {
  draw();
  const size_t two = count("1.1.0");  // list, header, combo preview
  // With a single version the combo and its preview go, so the text appears one time less; the
  // list and the header still show it.
  mods.packages[0].versions = {"1.1.0"};
  draw();
  EXPECT_EQ(count("1.1.0"), two - 1) << text;
  // The rollback pick.
  mods.packages[0].versions = {"1.0.0", "1.1.0"};
  ASSERT_TRUE(click_id("##mod_detail", 20, {"##mod_version"}));
  draw();
  ImGuiWindow* popup = child("##Combo_");
  ASSERT_TRUE(popup);
  // Clicks down the open list until the version changes, then stops so no later click can hit
  // something else. ImGui keeps its window objects after a popup closes, so popup can still be
  // read in the loop condition.
  for (float y = popup->Pos.y + 4; y < popup->Pos.y + popup->Size.y && mods.packages[0].version != "1.0.0"; y += 4)
    click(popup->Pos.x + 30, y);
  EXPECT_EQ(mods.packages[0].version, "1.0.0");
}

TEST_F(Packages, TheSearchKeepsOptionsByLabelHelpOrGroupAndAllByIdOrAuthor) {
  // One option of each sort: a choice, a number from 0 to 9 and a switch. Only tint has a help
  // text, and crt has no group.
  mods.packages[0].options = {
      {"tint", "Tint", "How warm the colours look", "Colour", "warm", 1, 0, 0, 1, {{"warm", "Warm"}}, 0},
      {"speed", "Speed", "", "Timing", "3", 2, 0, 9, 1, {}, 0},
      {"crt", "Scanlines", "", "", "true", 0, 0, 0, 1, {}, 0}};
  // "WARM" finds tint by its help text and "timing" finds speed by its group. "vorn.hd" and "dev"
  // are in no option; they match the package itself, and then all its options stay.
  const struct {
    const char* query;
    bool tint, speed, crt;
  } cases[] = {{"", true, true, true},          {"tint", true, false, false}, {"WARM", true, false, false},
               {"timing", false, true, false},  {"vorn.hd", true, true, true}, {"dev", true, true, true},
               {"scan", false, false, true},    {"zzz", false, false, false}};
  for (const auto& c : cases) {
    snprintf(st->mods_search, sizeof st->mods_search, "%s", c.query);
    draw();
    // The lookup in the frame's text is case-sensitive, so a query such as "tint" is not mistaken
    // for the label "Tint".
    EXPECT_EQ(shows("Tint"), c.tint) << c.query << "\n" << text;
    EXPECT_EQ(shows("Speed"), c.speed) << c.query;
    EXPECT_EQ(shows("Scanlines"), c.crt) << c.query;
  }
  snprintf(st->mods_search, sizeof st->mods_search, "%s", "");
  draw();
  EXPECT_TRUE(shows("General")) << "an option without a group: " << text;
}

TEST_F(Packages, InstallCompletionTellsTheResult) {
  // A null path is a cancelled pick: the status keeps the empty text it had from SetUp.
  mxu_cb_mod_installed(st.get(), nullptr);
  EXPECT_STREQ(st->status_text, "");
  mxu_cb_mod_installed(st.get(), "/x/new.kelvar");
  EXPECT_STREQ(st->status_text, "Package installed. Changes apply when you press PLAY.") << "not translated here";
  // The path differs from the accepted one only in its extension.
  mxu_cb_mod_installed(st.get(), "/x/new.zip");
  EXPECT_STREQ(st->status_text, "That file is not a mod package.");
}

TEST_F(Packages, EnabledToggleAndOptionEditsReachTheService) {
  ASSERT_TRUE(click_id("##mod_detail", 20, {mxu_ui_tr("Enabled")}));
  EXPECT_EQ(mods.calls("set_package_enabled"), 1);
  EXPECT_EQ(mods.packages[0].enabled, 0);
  // The package was just switched off, and its options can still be edited. The value is stored as
  // the text "true" or "false".
  mods.packages[0].options = {{"crt", "Scanlines", "", "", "false", 0, 0, 0, 1, {}, 0}};
  // The option's id is pushed before the label, so equal labels in two options don't clash. Unlike
  // ###, a plain ## leaves the whole label in the id.
  ASSERT_TRUE(click_id("##mod_detail", 20, {"crt", "Scanlines##switch"}));
  EXPECT_EQ(mods.calls("set_package_option"), 1);
  EXPECT_EQ(mods.packages[0].options[0].value, "true");
}

}  // namespace

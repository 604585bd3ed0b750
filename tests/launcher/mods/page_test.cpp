// The mods page, its shared option editors and the link rule, in headless
// frames over FakeMods.
#include <climits>

#include "launcher/mods/mxu_mods_page.h"
#include "tests/launcher/mods/mods_fixture.h"

namespace {

using mxutest::opened_urls;

// Covers the whole mods page and the helpers it shares with its views: links, author line, number
// and text editors, maturity texts. The view draws the full page by default; a test of one helper
// replaces it with a lambda over its own locals, which must live as long as frames are drawn. No
// service is set in SetUp, so a test that needs packages calls use() first. Results are read from
// the frame's text, from opened_urls() or from the editors' output buffer.
struct ModsPage : mxutest::ModsFrames {
  void SetUp() override {
    ModsFrames::SetUp();
    view = [this] { mxu_mods_page(st.get(), &theme); };
  }
};

TEST_F(ModsPage, LinksOpenOnlyPlainWebAddresses) {
  // The scheme may be in either case, but something must follow it, and a space or line break
  // anywhere refuses the address. mxu_mods_open_link must agree with mxu_mods_url_safe on each
  // row.
  const struct {
    const char* url;
    bool opens;
  } cases[] = {{"https://x", true},       {"HTTP://x", true},     {"hTtPs://x.org/a?b=c", true},
               {"file:///bin/sh", false}, {"javascript:x", false}, {" https://x", false},
               {"https://x\n", false},    {"https://a b", false},  {"https://", false},
               {"", false},               {"ftp://x", false}};
  for (const auto& c : cases) {
    // Emptied for each row, so the size below is 0 or 1 for this address alone.
    opened_urls().clear();
    EXPECT_EQ(mxu_mods_url_safe(c.url), c.opens) << c.url;
    EXPECT_EQ(mxu_mods_open_link(c.url), c.opens) << c.url;
    EXPECT_EQ(opened_urls().size(), c.opens ? 1u : 0u) << c.url;
  }
  EXPECT_FALSE(mxu_mods_open_link(nullptr));
}

// "by: Ana and Bo" with links named after both, Bo's listed first.
TEST_F(ModsPage, TheAuthorLineCutsAroundBothLinksOnOneLine) {
  MxuModLink links[3] = {};
  // Bo comes first in the array but second in the text, so the line must follow the text's order
  // and not the array's.
  snprintf(links[0].name, sizeof links[0].name, "Bo");
  snprintf(links[0].url, sizeof links[0].url, "https://b.example");
  snprintf(links[1].name, sizeof links[1].name, "Ana");
  snprintf(links[1].url, sizeof links[1].url, "https://a.example");
  snprintf(links[2].name, sizeof links[2].name, "and");  // no URL: not a link
  view = [&] { mxu_mods_author_links("Ana and Bo", links, 3, &theme); };
  draw();
  EXPECT_NE(text.find("by:"), std::string::npos) << text;
  const size_t by = text.find("by:"), ana = text.find("Ana"), and_ = text.find("and"), bo = text.find("Bo");
  ASSERT_TRUE(by < ana && ana < and_ && and_ < bo) << text;
  // The + 2 is the length of "Bo": the piece runs from "by:" to the end of the last name and must
  // hold no line break.
  EXPECT_EQ(text.substr(by, bo + 2 - by).find('\n'), std::string::npos) << "one line: " << text;
  // The first link met from the left is Ana's.
  for (float y = 4; y < 60 && opened_urls().empty(); y += 4)
    for (float x = 4; x < 300 && opened_urls().empty(); x += 4) click(x, y);
  ASSERT_FALSE(opened_urls().empty());
  EXPECT_EQ(opened_urls().front(), "https://a.example");
}

TEST_F(ModsPage, AnUnsafeLinkIsMutedTextThatNeverOpens) {
  MxuModLink link = {};
  snprintf(link.name, sizeof link.name, "Ana");
  snprintf(link.url, sizeof link.url, "file:///bin/sh");
  view = [&] { mxu_mods_author_links("Ana", &link, 1, &theme); };
  draw();
  EXPECT_TRUE(shows("Ana")) << text;
  // A grid of clicks over the area of the line, close enough together to hit a short name.
  for (float y = 4; y < 60; y += 6)
    for (float x = 0; x < 160; x += 6) click(x, y);
  EXPECT_TRUE(opened_urls().empty());
}

TEST_F(ModsPage, IntegerValuesParseClampAndSnapWithoutOverflow) {
  // Text that is not wholly a number gives the minimum: "7x" with the range 2 to 10 is 2, not 7. A
  // number outside the range goes to the nearer end, also when it is too large for 64 bits.
  EXPECT_EQ(mxu_mods_int_parse("abc", 0, 10), 0);
  EXPECT_EQ(mxu_mods_int_parse("7x", 2, 10), 2);
  EXPECT_EQ(mxu_mods_int_parse("", 3, 10), 3);
  EXPECT_EQ(mxu_mods_int_parse("-4", 0, 10), 0);
  EXPECT_EQ(mxu_mods_int_parse("99999999999999999999", 0, 10), 10);
  EXPECT_EQ(mxu_mods_int_parse("99999999999999999999", INT64_MIN, INT64_MAX), INT64_MAX);
  EXPECT_EQ(mxu_mods_int_parse("-99999999999999999999", INT64_MIN, INT64_MAX), INT64_MIN);
  EXPECT_EQ(mxu_mods_int_snap(9, 0, 10, 4), 8);
  // 11 is above the maximum, and so is the next step, 12; the last step that fits is 8.
  EXPECT_EQ(mxu_mods_int_snap(11, 0, 10, 4), 8);
  EXPECT_EQ(mxu_mods_int_snap(5, 0, 10, 0), 5) << "a step below 1 counts as 1";
  EXPECT_EQ(mxu_mods_int_snap(5, 0, 10, -3), 5);
  // The distance from min to max is 2^64 - 1, too large for a signed 64-bit number. It is odd, so
  // steps of 2 from the minimum end one below the maximum.
  EXPECT_EQ(mxu_mods_int_snap(INT64_MAX, INT64_MIN, INT64_MAX, 2), INT64_MAX - 1);
  // The cast makes the sum unsigned, since twice INT64_MAX would overflow as a signed number. Two
  // steps from the minimum land on INT64_MAX - 1.
  EXPECT_EQ(mxu_mods_int_snap(INT64_MAX, INT64_MIN, INT64_MAX, INT64_MAX), INT64_MIN + 2 * (uint64_t)INT64_MAX);
  EXPECT_EQ(mxu_mods_int_snap(INT64_MIN, INT64_MIN, INT64_MAX, 7), INT64_MIN);
  // Steps count from the minimum, not from 0: -10, -6, -2, 2, so -1 becomes -2.
  EXPECT_EQ(mxu_mods_int_snap(-1, -10, 10, 4), -2);
}

// With min 0, max 10 and step 4 the values an integer field can store are 0, 4 and 8.
MxuModOption option(uint32_t kind, const char* value) {
  MxuModOption o;
  memset(&o, 0, sizeof o);
  snprintf(o.id, sizeof o.id, "opt");
  snprintf(o.label, sizeof o.label, "Amount");
  snprintf(o.value, sizeof o.value, "%s", value);
  o.kind = kind;
  o.min = 0;
  o.max = 10;
  o.step = 4;
  return o;
}

TEST_F(ModsPage, AnIntegerFieldShowsMinForTextAndStoresTheSnappedNumber) {
  MxuModOption o = option(2, "abc");
  char out[MXU_MODS_VALUE_SIZE] = "";
  int reports = 0;
  view = [&] {
    if (mxu_mods_option_int(&o, out)) reports++;
  };
  draw();
  // "abc" is no number, so the field shows the minimum. The braces are how ImGui's log marks an
  // input field.
  EXPECT_NE(text.find("{ 0 }"), std::string::npos) << text;
  // Type 9 into the field (its text is selected on activation), then click away.
  const float fx = 260 + 40, fy = 40;
  click(fx, fy);
  // The character is only queued here; the next frame hands it to the active field.
  ImGui::GetIO().AddInputCharacter('9');
  draw(fx, fy, false);
  EXPECT_EQ(reports, 0) << "no report while typing";
  // The click elsewhere takes the focus away, which ends the edit and makes the one report: 9 is
  // stored as 8.
  click(1100, 700);
  EXPECT_EQ(reports, 1);
  EXPECT_STREQ(out, "8");
  // The "+" button steps once.
  snprintf(o.value, sizeof o.value, "0");
  draw();
  ImGuiWindow* w = child("test");
  ASSERT_TRUE(w);
  reports = 0;
  // Tries from the field's right end towards the left, so "+" is met first, and stops at the first
  // report so that it counts one step: 0 becomes 4.
  for (float x = 260 + 230 - 4; x > 260 + 150 && !reports; x -= 6) click(x, fy);
  EXPECT_EQ(reports, 1);
  EXPECT_STREQ(out, "4");
}

TEST_F(ModsPage, ALongTextOptionKeepsEveryCharacterWhenEdited) {
  std::string long_value;
  // Letters only, so the '#' typed later is unique and can be taken out again wherever the cursor
  // was. Both value buffers must hold 201 characters and the terminator.
  for (int i = 0; i < 200; i++) long_value += (char)('a' + i % 26);
  MxuModOption o = option(3, long_value.c_str());
  char out[MXU_MODS_VALUE_SIZE] = "";
  int reports = 0;
  view = [&] {
    if (mxu_mods_option_text(&o, out)) reports++;
  };
  click(300, 40);
  ImGui::GetIO().AddInputCharacter('#');
  draw(300, 40, false);
  click(1100, 700);
  ASSERT_EQ(reports, 1);
  std::string got = out;
  ASSERT_EQ(got.size(), 201u) << got;
  got.erase(got.find('#'), 1);
  EXPECT_EQ(got, long_value);
}

TEST_F(ModsPage, FailedPackagesHeaderIsSingularOrPlural) {
  use(mods.table());
  draw();
  EXPECT_TRUE(shows("1 mod package could not be loaded")) << text;
  EXPECT_TRUE(shows("The package manifest is missing.")) << text;
  // The fake starts with one failed package. The table reads its lists live, so adding a second
  // needs no new use().
  mods.failed.push_back({2, "other.kelvar", "Bad version.", "", ""});
  draw();
  EXPECT_TRUE(shows("2 mod packages could not be loaded")) << text;
}

TEST_F(ModsPage, NoServiceAndNoPatchDrawNothing) {
  // SetUp zeroed the state, so the service pointer is null; the page must accept that and log
  // nothing but blanks.
  draw();
  EXPECT_EQ(text.find_first_not_of(" \n"), std::string::npos) << text;
  st->opt_rom_patch = 1;
  draw();
  EXPECT_TRUE(shows("No patch selected")) << text;
}

TEST_F(ModsPage, WithoutTheFeatureSlotsThereAreNoRadioButtonsAndThePackagesShow) {
  use(mods.table());
  draw();
  EXPECT_TRUE(shows("Installed packages")) << text;
  EXPECT_TRUE(shows("Disable all")) << "the features view by default: " << text;
  use(mods.without({"set_feature_option"}));
  // Asks for the features view, which this table can't serve. The page must correct the stored
  // choice to 1, not just draw the other view.
  st->mods_view = 0;
  draw();
  EXPECT_FALSE(shows("Installed packages")) << text;
  EXPECT_EQ(st->mods_view, 1);
  EXPECT_TRUE(shows("[enabled]")) << text;
}

// Both views show the mods status line and never the netplay one.
TEST_F(ModsPage, BothViewsShowTheirOwnStatusLine) {
  use(mods.table());
  snprintf(st->status_line, sizeof st->status_line, "Connecting to lobby server\xE2\x80\xA6");
  for (const uint8_t v : {0, 1}) {
    st->mods_view = v;
    // With the mods text empty, the page must leave its status blank and not fall back to the
    // netplay line set above.
    st->status_text[0] = 0;
    draw();
    EXPECT_FALSE(shows("Connecting to lobby server")) << int(v) << "\n" << text;
    snprintf(st->status_text, sizeof st->status_text, "Missing remix folder");
    draw();
    EXPECT_TRUE(shows("Missing remix folder")) << int(v) << "\n" << text;
    EXPECT_FALSE(shows("Connecting to lobby server")) << int(v);
  }
}

TEST_F(ModsPage, MaturityTexts) {
  EXPECT_STREQ(mxu_mods_maturity_label(1), "EXPERIMENTAL");
  EXPECT_STREQ(mxu_mods_maturity_label(2), "DEVELOPER");
  // Values without a text give null, so a caller has to check before printing.
  EXPECT_EQ(mxu_mods_maturity_label(0), nullptr);
  EXPECT_EQ(mxu_mods_maturity_note(3), nullptr);
  EXPECT_NE(strstr(mxu_mods_maturity_note(2), "local build"), nullptr);
}

}  // namespace

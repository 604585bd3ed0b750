// Host glue: numbers and launcher-window.ini, the netplay hand-off against a
// fake service with real record files, the listed-package check, the
// self-test switch.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/mxu_desc.h"
#include "launcher/mxu_entry.h"
#include "launcher/mxu_glue.h"
#include "launcher/mods/mxu_mods_service.h"
#include "launcher/net/mxu_net_service.h"
#include "tests/support/testroms.h"
#include "tests/support/test_dir.h"

namespace {

// CTest runs each case in its own process at the same time: a folder each.
std::string dir() {
  // mkdir makes one level at a time, so the parent comes first. Its result is ignored because the
  // folders already exist from the second call on, and every helper that builds a path calls this
  // again.
  std::string d = cyctest::test_dir() + "/glue_test";
  mkdir(d.c_str(), 0755);
  d += "/" + std::to_string(getpid());
  mkdir(d.c_str(), 0755);
  return d;
}

// Replaces a file of the same name and returns its full path. Binary mode keeps line ends and
// sizes exact, which the record size limits depend on.
std::string write(const std::string& name, const std::string& text) {
  std::string path = dir() + "/" + name;
  FILE* f = fopen(path.c_str(), "wb");
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
  return path;
}

std::string slurp(const std::string& path) {
  auto v = cyctest::read_file(path);
  return std::string(v.begin(), v.end());
}

TEST(ParseInt, RangeAndTrailingBlanks) {
  // 200 and 16384 are the first and last accepted values. Anything else gives 0, so 0 serves as
  // the error answer and can't be mistaken for a size. Blanks and line ends may follow the digits,
  // but no other character may.
  struct {
    const char* text;
    int want;
  } cases[] = {{"1280", 1280}, {"1280 ", 1280}, {"1280\r\n", 1280}, {"200", 200},  {"16384", 16384},
               {"199", 0},     {"16385", 0},    {"1280x", 0},       {"", 0},       {"x", 0},
               {"12 80", 0},   {"-300", 0},     {nullptr, 0}};
  for (const auto& c : cases) EXPECT_EQ(mxu_parse_int(c.text), c.want) << (c.text ? c.text : "(null)");
}

TEST(WindowIni, PathReadAndWrite) {
  char path[1024];
  // The name after the last separator is replaced, and both kinds of slash count whatever the
  // platform. A bare file name gives a bare file name back.
  ASSERT_TRUE(mxu_window_ini_path("/a/b/config.ini", path, sizeof path));
  EXPECT_STREQ(path, "/a/b/launcher-window.ini");
  ASSERT_TRUE(mxu_window_ini_path("C:\\g\\config.ini", path, sizeof path));
  EXPECT_STREQ(path, "C:\\g\\launcher-window.ini");
  ASSERT_TRUE(mxu_window_ini_path("config.ini", path, sizeof path));
  EXPECT_STREQ(path, "launcher-window.ini");
  EXPECT_FALSE(mxu_window_ini_path(nullptr, path, sizeof path));
  EXPECT_FALSE(mxu_window_ini_path("", path, sizeof path));
  // The folder plus the name and its terminator must fit 1024 bytes.
  std::string deep = std::string(1003, 'd') + "/config.ini";
  // 1003 for the folder, 1 for the slash, 19 for launcher-window.ini and 1 for the terminator make
  // exactly 1024. One more letter in the folder makes 1025, which is refused rather than cut
  // short.
  EXPECT_TRUE(mxu_window_ini_path(deep.c_str(), path, sizeof path));
  deep = std::string(1004, 'd') + "/config.ini";
  EXPECT_FALSE(mxu_window_ini_path(deep.c_str(), path, sizeof path));

  // A read succeeds only with both keys present and in range. Comments and unknown keys are passed
  // over, a repeated key takes its last value (900, then 1000), and the last line needs no line
  // end.
  struct {
    const char* text;
    bool ok;
    int w, h;
  } cases[] = {
      {"logical_width=199\nlogical_height=720\n", false, 0, 0},
      {"logical_width=1280 \nlogical_height=720\n", true, 1280, 720},
      {"logical_width=1280x\nlogical_height=720\n", false, 0, 0},
      {"logical_width=1280\n", false, 0, 0},
      {"# x\nlogical_width=900\nother=1\nlogical_width=1000\nlogical_height=700", true, 1000, 700},
  };
  for (const auto& c : cases) {
    std::string p = write("launcher-window.ini", c.text);
    // These stand for the caller's defaults. A failed read must leave both alone, even when one
    // value was good: the fourth case has a valid width of 1280, and w still has to be 1100.
    int w = 1100, h = 880;
    EXPECT_EQ(mxu_window_ini_read(p.c_str(), &w, &h), c.ok) << c.text;
    EXPECT_EQ(w, c.ok ? c.w : 1100) << c.text;
    EXPECT_EQ(h, c.ok ? c.h : 880) << c.text;
  }
  std::string p = dir() + "/launcher-window.ini";
  // The file still holds the last case of the loop, so comparing the whole text also shows that
  // writing replaces the old content instead of adding to it.
  ASSERT_TRUE(mxu_window_ini_write(p.c_str(), 1234, 777));
  EXPECT_EQ(slurp(p), "# Launcher dimensions in logical UI units.\nlogical_width=1234\nlogical_height=777\n");
  int w = 0, h = 0;
  ASSERT_TRUE(mxu_window_ini_read(p.c_str(), &w, &h));
  EXPECT_EQ(w, 1234);
  EXPECT_EQ(h, 777);
  EXPECT_FALSE(mxu_window_ini_write("/nonexistent-folder/launcher-window.ini", 1000, 800));
}

// Null, an empty text, "0" and the exact word "false" mean off, and the comparison minds the case,
// so "False" turns the test on.
TEST(PickerSelfTest, Switch) {
  EXPECT_FALSE(mxu_picker_selftest_wanted(nullptr));
  EXPECT_FALSE(mxu_picker_selftest_wanted(""));
  EXPECT_FALSE(mxu_picker_selftest_wanted("0"));
  EXPECT_FALSE(mxu_picker_selftest_wanted("false"));
  EXPECT_TRUE(mxu_picker_selftest_wanted("False"));
  EXPECT_TRUE(mxu_picker_selftest_wanted("1"));
}

// ---- the hand-off ------------------------------------------------------------

struct FakeNet {
  // 0 means the service accepts the record and 1 that it refuses, the reverse of record_result and
  // g_mods_result, where 1 is success.
  int adopt_result = 0;
  const char* adopt_reason = "";
  int record_result = 1;
  int32_t valid = 1;
  const char* error_code = nullptr;
  int acks = 0;
  std::string seen_text;
} g_fake;

int fake_adopt(void*, const char* text, char* error, int size) {
  // Copied into a string, so the test can look at the text after the hand-off has returned and its
  // buffer may be gone.
  g_fake.seen_text = text;
  snprintf(error, size, "%s", g_fake.adopt_reason);
  return g_fake.adopt_result;
}
int fake_record(void*, MxuLaunchRecord* out) {
  out->valid = g_fake.valid;
  out->slot = 1;
  // An arbitrary mark: finding it in g_mxu_launch_record shows that this record was published,
  // while 0 there shows that none was.
  out->session = 4242;
  return g_fake.record_result;
}
const char* fake_error(void*) { return g_fake.error_code; }
void fake_ack(void*) { g_fake.acks++; }
int g_mods_result = 1;
int fake_apply(void*, const char*) { return g_mods_result; }

struct Handoff : ::testing::Test {
  MxuNetService net;
  MxuModsService mods;
  MxuLauncherDesc desc;
  void SetUp() override {
    // Every service entry starts out null and only the four set below exist. The mods service
    // stays out of the descriptor until a test puts it there.
    memset(&net, 0, sizeof net);
    memset(&mods, 0, sizeof mods);
    memset(&desc, 0, sizeof desc);
    net.adopt_launch_handoff = fake_adopt;
    net.get_launch_record = fake_record;
    net.last_error_code = fake_error;
    net.ack_launch = fake_ack;
    desc.net_service = &net;
    // The fake's answers and the launch record are globals, so they are put back before each test;
    // otherwise one test's refusal or session would leak into the next when they share a process.
    g_fake = FakeNet{};
    g_mods_result = 1;
    memset(&g_mxu_launch_record, 0, sizeof g_mxu_launch_record);
    g_mxu_launch_path[0] = 0;
  }
  void TearDown() override { unsetenv("MORVEX_NETPLAY_LAUNCH"); }
  // Runs the hand-off on a record file; returns its ".status" text.
  std::string run(const std::string& record, int* handled, int* result) {
    setenv("MORVEX_NETPLAY_LAUNCH", record.c_str(), 1);
    // A status file left by an earlier run on the same record would otherwise be read as this
    // run's answer.
    remove((record + ".status").c_str());
    *result = -1;
    *handled = mxu_netplay_handoff(&desc, "/roms/game.nes", nullptr, result);
    // The hand-off empties the variable once it has taken the request. An empty variable counts as
    // not asked for, so a later look at it does not start the same match again.
    EXPECT_STREQ(getenv("MORVEX_NETPLAY_LAUNCH"), "");
    return slurp(record + ".status");
  }
};

TEST_F(Handoff, NotAskedFor) {
  unsetenv("MORVEX_NETPLAY_LAUNCH");
  int result = -1;
  EXPECT_EQ(mxu_netplay_handoff(&desc, nullptr, nullptr, &result), 0);
  setenv("MORVEX_NETPLAY_LAUNCH", "", 1);
  EXPECT_EQ(mxu_netplay_handoff(&desc, nullptr, nullptr, &result), 0);
  // Still the starting value: when no hand-off was asked for, the caller's result is left alone.
  EXPECT_EQ(result, -1);
}

TEST_F(Handoff, Success) {
  std::string rec = write("match.rec", "{\"match\":1}");
  int handled, result;
  EXPECT_EQ(run(rec, &handled, &result), "{\"ok\":true}\n");
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(g_fake.seen_text, "{\"match\":1}");
  EXPECT_EQ(g_fake.acks, 1);
  EXPECT_EQ(g_mxu_launch_record.session, 4242u);
  EXPECT_STREQ(g_mxu_launch_path, "/roms/game.nes");
}

TEST_F(Handoff, RefusalsAreAnsweredInTheStatusFile) {
  std::string rec = write("match.rec", "{}");
  int handled, result;
  // The reason's quote and backslash escaped, the tab a blank.
  g_fake.adopt_result = 1;
  g_fake.adopt_reason = "bad \"seat\"\tC:\\x";
  // The reason reads bad "seat", a tab, then C:\x. In the file each quote and the backslash get a
  // backslash in front; the doubling beyond that belongs to the C++ literal.
  EXPECT_EQ(run(rec, &handled, &result), "{\"ok\":false,\"why\":\"bad \\\"seat\\\" C:\\\\x\"}\n");
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(result, 1);
  g_fake.adopt_reason = "";
  EXPECT_EQ(run(rec, &handled, &result), "{\"ok\":false,\"why\":\"the game refused the launch record\"}\n");

  // From here on the record is adopted, but the service calls it not valid. The error code follows
  // after a colon only when it has text; an empty one leaves the sentence without the colon.
  g_fake.adopt_result = 0;
  g_fake.valid = 0;
  g_fake.error_code = "E42";
  EXPECT_EQ(run(rec, &handled, &result), "{\"ok\":false,\"why\":\"the game could not settle the match: E42\"}\n");
  g_fake.error_code = "";
  EXPECT_EQ(run(rec, &handled, &result), "{\"ok\":false,\"why\":\"the game could not settle the match\"}\n");

  g_fake.valid = 1;
  // The mods step is reached only with a valid record, and only when the descriptor has a mods
  // service.
  mods.apply_mod_list = fake_apply;
  desc.mods_service = &mods;
  g_mods_result = 0;
  EXPECT_EQ(run(rec, &handled, &result),
            "{\"ok\":false,\"why\":\"the game's mods could not be cleared for the match\"}\n");
  EXPECT_EQ(result, 1);
  // g_fake is not reset between runs, so this covers all five refusals. The acknowledgement and
  // the published record must come after the last check that can refuse, the mods step included.
  EXPECT_EQ(g_fake.acks, 0);
  EXPECT_EQ(g_mxu_launch_record.session, 0u);
}

TEST_F(Handoff, RecordFileSizes) {
  int handled, result;
  std::string empty = write("empty.rec", "");
  EXPECT_EQ(run(empty, &handled, &result),
            "{\"ok\":false,\"why\":\"the launch record " + empty + " is empty or too large\"}\n");
  // One byte over 4 MiB, which is 4194304 bytes. The limit itself is still accepted, as max.rec
  // shows, and an empty file gets the same message as one that is too large.
  std::string big = write("big.rec", std::string(4 * 1024 * 1024 + 1, 'x'));
  EXPECT_EQ(run(big, &handled, &result),
            "{\"ok\":false,\"why\":\"the launch record " + big + " is empty or too large\"}\n");
  std::string max = write("max.rec", std::string(4 * 1024 * 1024, 'x'));
  EXPECT_EQ(run(max, &handled, &result), "{\"ok\":true}\n");
  EXPECT_EQ(g_fake.seen_text.size(), 4u * 1024 * 1024);
  // A file that can't be opened has its own message, so it is told apart from an empty one.
  std::string missing = dir() + "/missing.rec";
  EXPECT_EQ(run(missing, &handled, &result),
            "{\"ok\":false,\"why\":\"cannot read the launch record " + missing + "\"}\n");
  EXPECT_EQ(result, 1);
}

TEST_F(Handoff, WithoutAServiceTheGameCannotTakeIt) {
  // Without a service there is nobody to adopt the record, yet the request still counts as
  // handled: the status file gets a reason and the result is 1.
  desc.net_service = nullptr;
  std::string rec = write("match.rec", "{}");
  int handled, result;
  EXPECT_EQ(run(rec, &handled, &result),
            "{\"ok\":false,\"why\":\"this build of the game cannot start a match it did not negotiate itself; "
            "update the game\"}\n");
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(result, 1);
}

// ---- listed packages --------------------------------------------------------------

struct Feature {
  const char* package;
  int hidden;
};
const Feature* g_features;
int g_feature_count;
int fake_feature_count(void*) { return g_feature_count; }
// Trusts the index, so it relies on the caller staying below fake_feature_count. The features live
// in the test's own array and are valid only while that test runs.
int fake_get_feature(void*, int i, MxuModFeature* out) {
  snprintf(out->package_id, sizeof out->package_id, "%s", g_features[i].package);
  out->hidden = g_features[i].hidden;
  return 1;
}

TEST(PackageListed, HiddenOnlyWhenEveryFeatureIsHidden) {
  const Feature features[] = {{"a", 1}, {"a", 1}, {"b", 1}, {"b", 0}, {"c", 0}};
  g_features = features;
  g_feature_count = 5;
  MxuModsService s;
  memset(&s, 0, sizeof s);
  s.feature_count = fake_feature_count;
  s.get_feature = fake_get_feature;
  s.feature_flag = 1;
  MxuModPackage p;
  memset(&p, 0, sizeof p);
  struct {
    const char* id;
    // Package a has two features, both hidden, so it is not listed. One visible feature is enough
    // for b, and "none", which has no features at all, is listed too.
    int want;
  } cases[] = {{"a", 0}, {"b", 1}, {"c", 1}, {"none", 1}};
  for (const auto& c : cases) {
    snprintf(p.id, sizeof p.id, "%s", c.id);
    EXPECT_EQ(mxu_mods_package_listed(&s, &p), c.want) << c.id;
  }
  // Back to the one package that is hidden, so every 1 below comes from the missing service,
  // package, flag or get_feature. When the check can't be made, a package is listed.
  snprintf(p.id, sizeof p.id, "a");
  EXPECT_EQ(mxu_mods_package_listed(nullptr, &p), 1);
  EXPECT_EQ(mxu_mods_package_listed(&s, nullptr), 1);
  s.feature_flag = 0;
  EXPECT_EQ(mxu_mods_package_listed(&s, &p), 1);
  // The flag is set again so that the null get_feature is the only thing left that can change the
  // answer.
  s.feature_flag = 1;
  s.get_feature = nullptr;
  EXPECT_EQ(mxu_mods_package_listed(&s, &p), 1);
}

}  // namespace

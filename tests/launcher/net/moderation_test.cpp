// The ignore and block list: moderation.ini read and written in a temporary
// folder, the block list as the fake service receives it, and the player
// menu in headless frames (right button pressed, then released).
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "launcher/mxu_state.h"
#include "launcher/net/mxu_net_moderation.h"
#include "launcher/net/mxu_net_text.h"
#include "tests/launcher/imgui_fixture.h"
#include "tests/launcher/launcher_fixture.h"
#include "tests/support/fake_net.h"
#include "tests/support/full_disk.h"
#include "tests/support/test_dir.h"

namespace {

const char kHeader[] =
    "# Players you have chosen not to hear from, or not to meet.\n"
    "#\n"
    "# The key on the left is an opaque account id from the lobby server.\n"
    "# The name on the right is only a LABEL, so this file is readable --\n"
    "# it is never matched on, and it is whatever the player was last\n"
    "# called. Renaming does not escape this list, and nobody inherits an\n"
    "# entry by taking a name.\n"
    "#\n"
    "#   [ignored]  their chat is hidden\n"
    "#   [blocked]  hidden everywhere, and the matchmaker is asked not to\n"
    "#              pair you\n"
    "#\n"
    "# Written by the launcher; safe to edit by hand while it is closed.\n";

struct ModerationFile : ::testing::Test {
  std::string dir;
  void SetUp() override {
    dir = cyctest::new_temp_dir("mxu_mod");
    ASSERT_FALSE(dir.empty());
    mxu_net_moderation_reset();
  }
  void TearDown() override {
    mxu_net_moderation_reset();
    std::string cmd = "rm -rf '" + dir + "'";
    if (system(cmd.c_str()) != 0) ADD_FAILURE();
  }
  std::string file() const { return dir + "/moderation.ini"; }
  void load(const std::string& text) {
    mxutest::write_text(file(), text);
    mxu_net_moderation_load(dir.c_str());
  }
};

TEST_F(ModerationFile, ReadsLenientlyAndWritesByteExact) {
  load("; a comment\n   [blocked]   \r\nabc=Name\n\t def \n[other]\nzzz = skipped\n");
  ASSERT_EQ(g_mxu_moderation_count, 2);
  EXPECT_STREQ(g_mxu_moderation[0].account_id, "abc");
  EXPECT_STREQ(g_mxu_moderation[0].label, "Name");
  EXPECT_EQ(g_mxu_moderation[0].kind, 2);
  EXPECT_STREQ(g_mxu_moderation[1].account_id, "def");
  EXPECT_STREQ(g_mxu_moderation[1].label, "");
  ASSERT_EQ(mxu_net_moderation_save(), 0);
  // The user's comment and other section are kept.
  EXPECT_EQ(mxutest::read_text(file()),
            std::string(kHeader) + "; a comment\n\n[blocked]\nabc = Name\ndef = \n\n[other]\nzzz = skipped\n");
  EXPECT_FALSE(mxutest::exists(file() + ".tmp"));
  // Both sections, ignored first.
  mxu_net_moderation_set("ign", "Quiet One", 1);
  EXPECT_EQ(mxutest::read_text(file()), std::string(kHeader) +
                                            "; a comment\n\n[ignored]\nign = Quiet One\n\n[blocked]\nabc = Name\n"
                                            "def = \n\n[other]\nzzz = skipped\n");
}

// What the user wrote by hand survives every rewrite: comments in and out
// of the sections, other sections, rows past the table's 512 (kept in the
// file, after the table's rows) and lines of any length, whose tail is
// never read as a row; a linked file stays a link.
TEST_F(ModerationFile, HandWrittenLinesSurviveTheRewrite) {
  std::string text = "# mine\n[blocked]\n; the spammers\n";
  for (int i = 0; i < 600; i++) text += "id" + std::to_string(i) + " = n\n";
  text += std::string(600, 'x') + "tail = not a row\n";
  text += "\n[notes]\nfriend = keep\n\n[ignored]\nq = Q\n";
  mkdir((dir + "/real").c_str(), 0700);
  mxutest::write_text(dir + "/real/m.ini", text);
  ASSERT_EQ(symlink("real/m.ini", file().c_str()), 0);
  testing::internal::CaptureStderr();
  mxu_net_moderation_load(dir.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[mxu] moderation.ini: 89 rows past the first 512 kept in the file but not applied\n");
  EXPECT_EQ(g_mxu_moderation_count, 512);
  EXPECT_EQ(mxu_net_moderation_kind("tail"), 0);
  mxu_net_moderation_set("id3", nullptr, 0);
  const std::string saved = mxutest::read_text(dir + "/real/m.ini");
  struct stat st;
  ASSERT_EQ(lstat(file().c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(saved.rfind(std::string(kHeader) + "# mine\n\n[ignored]\nq = Q\n\n[blocked]\n; the spammers\n", 0), 0u)
      << saved.substr(0, 1200);
  for (int i = 0; i < 600; i++)
    EXPECT_EQ(saved.find("\nid" + std::to_string(i) + " = n\n") != std::string::npos, i != 3) << i;
  EXPECT_NE(saved.find("\n" + std::string(600, 'x') + "tail = not a row\n"), std::string::npos);
  EXPECT_NE(saved.find("\n\n[notes]\nfriend = keep\n"), std::string::npos);
  // Read again, the same rows come first and the text stays as it is.
  testing::internal::CaptureStderr();
  mxu_net_moderation_load(dir.c_str());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_mxu_moderation_count, 512);
  EXPECT_EQ(mxu_net_moderation_kind("id511"), 2);
  ASSERT_EQ(mxu_net_moderation_save(), 0);
  EXPECT_EQ(mxutest::read_text(dir + "/real/m.ini"), saved);
}

// A FIFO or a folder in the file's place reads as no file, at once.
TEST_F(ModerationFile, SpecialFilesReadAsNone) {
  ASSERT_EQ(mkfifo(file().c_str(), 0600), 0);
  mxu_net_moderation_load(dir.c_str());
  EXPECT_TRUE(g_mxu_moderation_loaded);
  EXPECT_EQ(g_mxu_moderation_count, 0);
  unlink(file().c_str());
  ASSERT_EQ(mkdir(file().c_str(), 0700), 0);
  mxu_net_moderation_load(dir.c_str());
  EXPECT_EQ(g_mxu_moderation_count, 0);
}

// A save that fails on a full disk says so and keeps the old file whole.
TEST_F(ModerationFile, FullDiskIsReported) {
  cyctest::FullDisk disk;
  REQUIRE_FULL_DISK(disk);
  mxutest::write_text(disk.dir + "/moderation.ini", "[ignored]\nold = Old\n");
  disk.fill();
  mxu_net_moderation_load(disk.dir.c_str());
  testing::internal::CaptureStderr();
  mxu_net_moderation_set("new", "New", 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[mxu] cannot write " + disk.dir +
                     "/moderation.ini: No space left on device; the change is kept for this run only\n");
  EXPECT_EQ(mxutest::read_text(disk.dir + "/moderation.ini"), "[ignored]\nold = Old\n");
  EXPECT_FALSE(mxutest::exists(disk.dir + "/moderation.ini.tmp"));
  EXPECT_EQ(mxu_net_moderation_kind("new"), 1);
  remove((disk.dir + "/moderation.ini").c_str());
  remove((disk.dir + "/.fill").c_str());
}

TEST_F(ModerationFile, TrimTable) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"  a b \t\r\n", "a b"}, {"\t\tx", "x"}, {"", ""}, {" \r\n", ""}, {"a = b", "a = b"}, {"x\r", "x"}};
  for (const auto& c : cases) {
    char buf[64];
    snprintf(buf, sizeof buf, "%s", c.in);
    mxu_net_moderation_trim(buf);
    EXPECT_STREQ(buf, c.out) << "[" << c.in << "]";
  }
}

TEST_F(ModerationFile, IdLengthAndRowLimits) {
  const std::string id39(39, 'a'), id40(40, 'b');
  load("[ignored]\n" + id39 + " = ok\n" + id40 + " = too long\n");
  ASSERT_EQ(g_mxu_moderation_count, 1);
  EXPECT_EQ(g_mxu_moderation[0].account_id, id39);
  std::string many = "[blocked]\n";
  for (int i = 0; i < 513; i++) many += "id" + std::to_string(i) + "=n\n";
  load(many);
  EXPECT_EQ(g_mxu_moderation_count, 512);
  EXPECT_STREQ(g_mxu_moderation[511].account_id, "id511");
  // A set on a full table does nothing.
  mxu_net_moderation_set("new", "x", 1);
  EXPECT_EQ(g_mxu_moderation_count, 512);
  EXPECT_EQ(mxu_net_moderation_kind("new"), 0);
}

TEST_F(ModerationFile, RemovingAMiddleRowMovesTheLastIntoItsPlace) {
  mxu_net_moderation_load(dir.c_str());
  for (const char* id : {"a", "b", "c", "d"}) mxu_net_moderation_set(id, id, 1);
  mxu_net_moderation_set("b", nullptr, 0);
  EXPECT_EQ(mxutest::read_text(file()), std::string(kHeader) + "\n[ignored]\na = a\nd = d\nc = c\n");
  // Blocking an ignored player changes its kind, keeps its label.
  mxu_net_moderation_set("d", "", 2);
  EXPECT_EQ(mxu_net_moderation_kind("d"), 2);
  EXPECT_STREQ(g_mxu_moderation[1].label, "d");
}

TEST_F(ModerationFile, UnwritableTargetsFailAndKeepTheOldFile) {
  // Before a load nothing is written.
  EXPECT_EQ(mxu_net_moderation_save(), -1);
  // A folder where the file should be.
  mkdir(file().c_str(), 0755);
  mxu_net_moderation_load(dir.c_str());
  mxu_net_moderation_set("x", "X", 2);
  EXPECT_EQ(mxu_net_moderation_kind("x"), 2) << "kept in memory";
  EXPECT_EQ(mxu_net_moderation_save(), -1);
  struct stat s;
  ASSERT_EQ(stat(file().c_str(), &s), 0);
  EXPECT_TRUE(S_ISDIR(s.st_mode));
  EXPECT_FALSE(mxutest::exists(file() + ".tmp"));
  rmdir(file().c_str());
  // A folder path that runs under a file.
  mxutest::write_text(dir + "/plain", "x");
  mxu_net_moderation_load((dir + "/plain").c_str());
  EXPECT_EQ(mxu_net_moderation_save(), -1);
  // The temporary name taken: the old file stays whole.
  load("[ignored]\nold = Old\n");
  const std::string before = mxutest::read_text(file());
  mkdir((file() + ".tmp").c_str(), 0755);
  mxu_net_moderation_set("new", "New", 1);
  EXPECT_EQ(mxu_net_moderation_save(), -1);
  EXPECT_EQ(mxutest::read_text(file()), before);
  EXPECT_EQ(mxu_net_moderation_kind("new"), 1);
}

TEST_F(ModerationFile, HostileNamesAndIdsCannotBreakTheFile) {
  mxu_net_moderation_load(dir.c_str());
  mxu_net_moderation_set("p1", "Bad\r\n[blocked]\nevil = x", 1);
  mxu_net_moderation_set("good", "G", 2);
  testing::internal::CaptureStderr();
  for (const char* id : {"a=b", " lead", "trail ", "[x", "#x", ";x", "t\tab"}) mxu_net_moderation_set(id, "N", 2);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[mxu]"), std::string::npos) << err;
  EXPECT_EQ(mxu_net_moderation_kind("a=b"), 2) << "kept for the run";
  mxu_net_moderation_reset();
  mxu_net_moderation_load(dir.c_str());
  ASSERT_EQ(g_mxu_moderation_count, 2) << mxutest::read_text(file());
  EXPECT_STREQ(g_mxu_moderation[0].account_id, "p1");
  EXPECT_EQ(g_mxu_moderation[0].kind, 1);
  EXPECT_STREQ(g_mxu_moderation[0].label, "Bad  [blocked] evil = x");
  EXPECT_STREQ(g_mxu_moderation[1].account_id, "good");
  EXPECT_EQ(g_mxu_moderation[1].kind, 2);
}

// ---- the block list --------------------------------------------------------------------

struct BlockList : ModerationFile {
  FakeNet fake;
  MxuNetService table{};
  std::unique_ptr<MxuLauncherState> st = std::make_unique<MxuLauncherState>();
  void SetUp() override {
    ModerationFile::SetUp();
    memset(st.get(), 0, sizeof *st);
    table = fake.table();
    st->net_service = &table;
    st->netplay_enabled = 1;
    fake.connected = true;
  }
};

TEST_F(BlockList, SentOnceResentAfterAReconnectAndCutWhenTooLong) {
  mxu_net_publish_block_list(st.get());
  EXPECT_EQ(fake.calls("set_block_list"), 1) << "an empty list is sent too";
  EXPECT_EQ(fake.block_list, "");
  mxu_net_moderation_set("b1", "B", 2);
  mxu_net_moderation_set("i1", "I", 1);
  mxu_net_moderation_set("b2", "B", 2);
  mxu_net_publish_block_list(st.get());
  mxu_net_publish_block_list(st.get());
  EXPECT_EQ(fake.calls("set_block_list"), 2);
  EXPECT_EQ(fake.block_list, "b1;b2");
  fake.connected = false;
  mxu_net_publish_block_list(st.get());
  EXPECT_EQ(fake.calls("set_block_list"), 2);
  fake.connected = true;
  mxu_net_publish_block_list(st.get());
  EXPECT_EQ(fake.calls("set_block_list"), 3) << "resent after the reconnect";
  // 512 ids of 39 characters: 262 fit with their separators in 10,496 bytes.
  mxu_net_moderation_reset();
  for (int i = 0; i < 512; i++) {
    char id[40];
    snprintf(id, sizeof id, "%039d", i);
    mxu_net_moderation_set(id, "", 2);
  }
  mxu_net_publish_block_list(st.get());
  ASSERT_EQ(fake.block_list.size(), 262u * 40 - 1);
  char last[40];
  snprintf(last, sizeof last, "%039d", 261);
  EXPECT_EQ(fake.block_list.substr(fake.block_list.size() - 39), last);
  // Netplay off: nothing.
  st->netplay_enabled = 0;
  mxu_net_moderation_set("zz", "", 2);
  const int before = fake.calls("set_block_list");
  mxu_net_publish_block_list(st.get());
  EXPECT_EQ(fake.calls("set_block_list"), before);
}

// ---- the player menu ------------------------------------------------------------------------

struct PlayerMenu : mxutest::ImGuiFrames {
  FakeNet fake;
  MxuNetService table{};
  std::unique_ptr<MxuLauncherState> st = std::make_unique<MxuLauncherState>();
  bool open = false;
  const char* account = "acc1";
  void SetUp() override {
    mxutest::ImGuiFrames::SetUp();
    mxu_net_moderation_reset();
    memset(st.get(), 0, sizeof *st);
    table = fake.table();
    st->net_service = &table;
    st->netplay_enabled = 1;
    st->net_mode = 2;
  }
  void TearDown() override {
    mxu_net_moderation_reset();
    mxutest::ImGuiFrames::TearDown();
  }
  // One frame with the mouse at p, the left or right button held.
  void draw(ImVec2 p, bool left, bool right) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = p;
    io.MouseDown[0] = left;
    io.MouseDown[1] = right;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 300));
    ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
    ImGui::TextUnformatted("Bob the player");
    name = ImVec2(ImGui::GetItemRectMin().x + 10, (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2);
    mxu_net_player_menu(st.get(), &theme, account, "Bob", "msg7");
    open = ImGui::IsPopupOpen("##player_menu");
    ImGui::End();
    ImGui::Render();
  }
  ImVec2 name{40, 32};  // over the name, as the last frame drew it
  // Right press and release over the name; true when the menu is open.
  bool open_menu() {
    draw(name, false, false);
    draw(name, false, true);
    if (open) return false;  // must wait for the release
    draw(name, false, false);
    draw(ImVec2(390, 290), false, false);
    return open;
  }
  // Centre of menu line k (0 = the first item after the title and separator).
  ImVec2 item(int k) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    EXPECT_FALSE(g.OpenPopupStack.empty());
    ImGuiWindow* w = g.OpenPopupStack.back().Window;
    const float line = ImGui::GetTextLineHeight(), gap = ImGui::GetStyle().ItemSpacing.y;
    float y = w->DC.CursorStartPos.y + line + gap + 1 + gap;  // title, separator
    // Report Message and Moderation list each follow a separator.
    for (int i = 0; i < k; i++) y += line + gap + (i >= 1 ? 1 + gap : 0);
    return ImVec2(w->Pos.x + 30, y + line / 2);
  }
  void click(ImVec2 p) {
    draw(p, false, false);
    draw(p, true, false);
    draw(p, false, false);
  }
};

TEST_F(PlayerMenu, OpensOnReleaseAndTogglesIgnoreAndBlock) {
  ASSERT_TRUE(open_menu());
  click(item(0));  // Ignore
  EXPECT_EQ(mxu_net_moderation_kind("acc1"), 1);
  EXPECT_STREQ(g_mxu_moderation[0].label, "Bob");
  ASSERT_TRUE(open_menu());
  click(item(1));  // Block replaces ignore
  EXPECT_EQ(mxu_net_moderation_kind("acc1"), 2);
  ASSERT_TRUE(open_menu());
  click(item(0));  // Ignore is disabled while blocked
  EXPECT_EQ(mxu_net_moderation_kind("acc1"), 2);
  EXPECT_TRUE(open) << "a disabled item leaves the menu open";
  draw(ImVec2(390, 290), true, false);
  draw(ImVec2(390, 290), false, false);
  ASSERT_TRUE(open_menu());
  click(item(1));  // Block again removes the entry
  EXPECT_EQ(mxu_net_moderation_kind("acc1"), 0);
  EXPECT_EQ(g_mxu_moderation_count, 0);
}

TEST_F(PlayerMenu, ReportAndModerationListItems) {
  snprintf(st->report_note, sizeof st->report_note, "old note");
  st->report_reason = 3;
  ASSERT_TRUE(open_menu());
  click(item(2));  // Report Message...
  EXPECT_EQ(st->report_dialog, 1);
  EXPECT_STREQ(st->report_id, "msg7");
  EXPECT_STREQ(st->report_name, "Bob");
  EXPECT_STREQ(st->report_note, "");
  EXPECT_EQ(st->report_reason, 0);
  ASSERT_TRUE(open_menu());
  click(item(3));  // Moderation list...
  EXPECT_EQ(st->moderation_dialog, 1);
}

TEST_F(PlayerMenu, NoneOutsideOnlineModeAndNoItemsWithoutAnAccount) {
  st->net_mode = 1;
  EXPECT_FALSE(open_menu());
  st->net_mode = 2;
  account = "";
  ASSERT_TRUE(open_menu());
  click(item(0));
  EXPECT_EQ(g_mxu_moderation_count, 0);
}

// ---- the outside-text helpers ---------------------------------------------------------------

TEST(NetText, ControlsBecomeBlanksAndLabelsKeepOurId) {
  char out[64];
  mxu_net_plain("a\nb\r\x1b" "c\x7f", out, sizeof out);
  EXPECT_STREQ(out, "a b  c ");
  mxu_net_plain(nullptr, out, sizeof out);
  EXPECT_STREQ(out, "");
  const struct {
    const char* text;
    const char* label;
  } cases[] = {
      {"Lobby", "Lobby###row"},
      {"x##evil", "x# #evil###row"},
      {"tail#", "tail# ###row"},
      {"###", "# # # ###row"},
      {"%s%n", "%s%n###row"},
      {"two\nlines", "two lines###row"},
  };
  for (const auto& c : cases) {
    mxu_net_widget_label(c.text, "row", out, sizeof out);
    EXPECT_STREQ(out, c.label) << c.text;
  }
  // Cut to fit, never inside a character, the id whole.
  char small[11];
  mxu_net_widget_label("ab\xC3\xA9\xC3\xA9", "id", small, sizeof small);
  EXPECT_STREQ(small, "ab\xC3\xA9###id");
}

}  // namespace

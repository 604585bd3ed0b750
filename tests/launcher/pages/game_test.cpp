// The game panel (verdict line, cover sizing, "Copy details", the MSU-1
// offer, the disc combo) and the save panel's files (Clear, Import, the
// password) in a headless ImGui frame over a temporary folder.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/mxu_console.h"
#include "launcher/mxu_model.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_ui.h"
#include "launcher/mxu_verify.h"
#include "launcher/pages/mxu_page.h"
#include "launcher/pages/mxu_page_game.h"
#include "tests/launcher/support/pages_harness.h"
#include "tests/support/testroms.h"

namespace {

// Checks the game and save panels from two sides: the text and windows they draw, and the files
// they leave in a temporary folder. The Game fixture zeroes the launcher state and resets the
// globals that size the panel; Save builds on it and points the state at a save path that does not
// exist until a test writes it. Clicks go through ImGui ids, so a panel is drawn once before its
// buttons are looked up. Failures are provoked with real files, such as a folder standing where
// the backup should go.
std::string read_all(const std::string& path) {
  const std::vector<uint8_t> bytes = cyctest::read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

// Replaces whatever the file held. Binary mode keeps the bytes as given, and a failed ASSERT
// leaves this helper while the calling test goes on.
void write_all(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// True for a folder as well as for a file, since stat succeeds on both.
bool exists(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0;
}

struct Game : mxutest::PageFrames {
  MxuLauncherState st;
  mxutest::TempDir temp;
  std::string dir;
  void SetUp() override {
    PageFrames::SetUp();
    memset(&st, 0, sizeof st);
    st.console = &g_mxu_consoles[MXU_CONSOLE_NES];
    strcpy(st.file_name, "(none)");
    dir = temp.path;
    ASSERT_FALSE(dir.empty());
    display = ImVec2(400, 1000);
    // The cover is sized from this global and not from the display, so both are given the same
    // height here and a test may change just the global.
    g_mxu_dash_window_height = 1000;
    g_mxu_dash_game_fill = 0;
    // Global edit state: left on by an earlier test, it would open the password row in edit mode.
    g_mxu_password_editing = false;
  }
  void game() { settle([&] { mxu_page_game_body(&st, &theme); }); }
  // Needs an earlier game() call, because the id is derived from the panel window that call
  // creates.
  void click_in_game(const char* label) {
    ImGuiWindow* w = child("game");
    ASSERT_NE(w, nullptr);
    click(id_in(w, label), [&] { mxu_page_game_body(&st, &theme); });
  }
};

TEST_F(Game, VerdictLinePerVerdict) {
  // MXU_VERDICT_NONE reads differently with and without a selected file, so each row carries both
  // inputs. The value 42 is outside the named verdicts and must still give a sensible line.
  struct Case {
    MxuVerdict verdict;
    bool file;
    const char* text;
  } cases[] = {
      {MXU_VERDICT_NONE, false, "No ROM loaded"},
      {MXU_VERDICT_NONE, true, "ROM not recognized"},
      {MXU_VERDICT_VERIFIED, true, "ROM verified"},
      {MXU_VERDICT_NOT_VERIFIED, true, "ROM not verified"},
      {MXU_VERDICT_WRONG_DUMP, true, "Wrong ROM"},
      {MXU_VERDICT_NOT_RECOGNIZED, true, "ROM not recognized"},
      {MXU_VERDICT_ARCHIVE, true, "Archive, not a ROM"},
      {MXU_VERDICT_UNREADABLE, true, "ROM unreadable"},
      {(MxuVerdict)42, false, "No ROM loaded"},
  };
  for (const Case& c : cases) {
    st.verdict = c.verdict;
    st.game_selected = c.file;
    game();
    EXPECT_TRUE(shows(c.text)) << c.text << "\n" << text;
    EXPECT_TRUE(shows("(none)"));
  }
  // The noun replaces "ROM" inside the verdict text, so "Wrong ROM" turns into "Wrong Disk".
  st.media_noun = "Disk";
  st.verdict = MXU_VERDICT_WRONG_DUMP;
  game();
  EXPECT_TRUE(shows("Wrong Disk"));
}

TEST_F(Game, CoverOnlyFrom96AndAtMost368) {
  // The sizes depend on the current style, so they are asked for inside a frame.
  page_frame([&] {
    const float pad = ImGui::GetStyle().WindowPadding.y;
    const float reserved = mxu_page_game_reserved_height(&st, 360);
    EXPECT_FLOAT_EQ(reserved, 198);
    // The cover gets what is left after two paddings and the reserved part. A rest of 95 is below
    // the minimum and gives 0, a rest of 96 gives 96, and a very tall panel stops at 368.
    EXPECT_FLOAT_EQ(mxu_page_game_cover_height(&st, 2 * pad + reserved + 95, 360), 0);
    EXPECT_FLOAT_EQ(mxu_page_game_cover_height(&st, 2 * pad + reserved + 96, 360), 96);
    EXPECT_FLOAT_EQ(mxu_page_game_cover_height(&st, 5000, 360), 368);
    st.has_save_path = 1;
    st.msu1_available = 1;
    // The save panel and the MSU-1 offer together reserve another 294, which makes 492. Both flags
    // stay set for the rest of the test.
    EXPECT_FLOAT_EQ(mxu_page_game_reserved_height(&st, 360), 198 + 96 + 198);
  });
  // A short window draws the panel without a cover: it is smaller.
  g_mxu_dash_window_height = 2000;
  game();
  // Copied now because the next draw resizes the same window. The flags set above are on in both
  // draws, so their height cancels out and the difference is the cover with its spacing.
  const float tall = child("game")->Size.y;
  g_mxu_dash_window_height = 300;
  game();
  EXPECT_FLOAT_EQ(tall - child("game")->Size.y, 368 + 10 + 2 * ImGui::GetStyle().ItemSpacing.y);
}

TEST_F(Game, CopyDetailsFillsTheClipboard) {
  st.game_selected = 1;
  st.verdict = MXU_VERDICT_NOT_RECOGNIZED;
  strcpy(st.game_path, "/roms/nestest.nes");
  strcpy(st.file_name, "nestest.nes");
  strcpy(st.file_crc32, "9e179d92");
  strcpy(st.verdict_text, "This file is not the supported dump.");
  // Emptied first, so that text from before cannot satisfy the comparison at the end.
  ImGui::SetClipboardText("");
  game();
  EXPECT_TRUE(shows("This file is not the supported dump."));
  EXPECT_TRUE(shows("Copy details"));
  click_in_game("Copy details");
  char report[2048];
  mxu_verify_report(&st, report);
  // An empty report would equal the emptied clipboard and let the test pass without any copy.
  ASSERT_GT(strlen(report), 0u);
  EXPECT_STREQ(ImGui::GetClipboardText(), report);
}

TEST_F(Game, SkipHidesTheMsu1OfferForGood) {
  st.msu1_available = 1;
  game();
  EXPECT_TRUE(shows("MSU-1 patch available"));
  EXPECT_TRUE(shows("An MSU-1 patch exists for this game."));
  ImGuiWindow* block = child("msu1_patch_block");
  ASSERT_NE(block, nullptr);
  click(id_in(block, "Skip (Play Unpatched)"), [&] { mxu_page_game_body(&st, &theme); });
  EXPECT_EQ(st.msu1_available, 0);
  // Marking the patch as applied goes with clearing the offer; the next draw must show neither the
  // text nor its block.
  EXPECT_EQ(st.msu1_applied, 1);
  game();
  EXPECT_FALSE(shows("MSU-1 patch available"));
  EXPECT_EQ(child("msu1_patch_block"), nullptr);
}

TEST_F(Game, BiosRequiredAndJobError) {
  st.bios_name = "FDS BIOS";
  st.needs_bios = 1;
  strcpy(st.job_error, "The picker failed.");
  game();
  EXPECT_TRUE(shows("FDS BIOS required"));
  EXPECT_TRUE(shows("Select it in Settings > System."));
  EXPECT_TRUE(shows("The picker failed."));
  // The notice needs both a required BIOS and one that is not yet fine, so setting bios_ok hides
  // it while needs_bios stays 1.
  st.bios_ok = 1;
  game();
  EXPECT_FALSE(shows("FDS BIOS required"));
}

TEST_F(Game, TwoDiscsNumberedZeroReadDisc1AndDisc2) {
  st.console = &g_mxu_consoles[MXU_CONSOLE_PSX];
  const std::string a = dir + "/one.cue", b = dir + "/two.cue", chosen = dir + "/two-chosen.cue";
  write_all(a, "A");
  write_all(b, "B");
  write_all(chosen, "C");
  static MxuDiscRow rows[2];
  // Both discs have number 0, one with an empty text and one with a null. The names then come from
  // the position: index 0 reads Disc 1 and index 1 reads Disc 2.
  rows[0] = MxuDiscRow{0, "", nullptr};
  rows[1] = MxuDiscRow{0, nullptr, nullptr};
  // The rows keep pointers into these local strings, so the rows are static but their paths are
  // set anew on each run and hold until the test ends.
  rows[0].default_path = a.c_str();
  rows[1].default_path = b.c_str();
  st.discs = rows;
  st.disc_count = 2;
  st.disc_index = 0;
  auto draw = [&] { mxu_page_game_disc_selection(&st, &theme, 300); };
  settle(draw);
  EXPECT_TRUE(shows("Disc 1"));
  ImGuiWindow* page = ImGui::FindWindowByName("page");
  click(id_in(page, "##disc_selection"), draw);
  // ImGui names combo popups by nesting depth, so an outermost combo is ##Combo_00 whatever its
  // own label.
  ImGuiWindow* popup = ImGui::FindWindowByName("##Combo_00");
  ASSERT_NE(popup, nullptr);
  click(id_in(scope(popup, 1), "Disc 2"), draw);
  EXPECT_EQ(st.disc_index, 1);
  EXPECT_STREQ(st.game_path, b.c_str()) << "the default path without a chosen file";

  // With a chosen file for the first disc, going back selects it.
  strcpy(st.disc_paths[0], chosen.c_str());
  click(id_in(page, "##disc_selection"), draw);
  popup = ImGui::FindWindowByName("##Combo_00");
  click(id_in(scope(popup, 0), "Disc 1"), draw);
  EXPECT_EQ(st.disc_index, 0);
  EXPECT_STREQ(st.game_path, chosen.c_str());
}

// ---- save files ---------------------------------------------------------------------------

struct Save : Game {
  std::string save;
  void SetUp() override {
    Game::SetUp();
    save = dir + "/game.srm";
    st.has_save_path = 1;
    // Points into the fixture's string, so save must not be reassigned while the state is in use.
    st.save_path = save.c_str();
  }
  void panel() { settle([&] { mxu_page_save_draw(&st, &theme); }); }
};

TEST_F(Save, ClearLeavesABackupAndRemovesTheSave) {
  write_all(save, "battery");
  panel();
  EXPECT_TRUE(shows("game.srm"));
  ImGuiWindow* w = child("save");
  ASSERT_NE(w, nullptr);
  click(id_in(w, mxu_ui_tr("Clear")), [&] { mxu_page_save_draw(&st, &theme); });
  EXPECT_FALSE(exists(save));
  // The backup sits beside the save with .bak added to the full name, and it must hold the old
  // bytes once the save is gone.
  EXPECT_EQ(read_all(save + ".bak"), "battery");
  EXPECT_TRUE(shows("no save yet"));
  EXPECT_EQ(st.job_error[0], 0);
  EXPECT_FALSE(mxu_page_save_clear(&st)) << "nothing left to clear";
}

TEST_F(Save, ClearKeepsTheSaveWhenTheBackupFails) {
  write_all(save, "battery");
  // A folder in the backup's place makes writing it fail, even for a user who may write anywhere.
  // The save must then survive, since clearing it would lose the sole copy.
  ASSERT_EQ(mkdir((save + ".bak").c_str(), 0755), 0);
  EXPECT_FALSE(mxu_page_save_clear(&st));
  EXPECT_EQ(read_all(save), "battery");
  EXPECT_STREQ(st.job_error, "Could not back up the save; it was not cleared.");
}

TEST_F(Save, ImportKeepsTheOldSaveAsBackupAndCopiesExactBytes) {
  std::string bytes(8192, '\0');
  // Steps through all 256 byte values, because 7 is odd. Index 73 gives 512, which is a zero byte,
  // so a copy that treated the data as text would stop there.
  for (size_t i = 0; i < bytes.size(); i++) bytes[i] = (char)(i * 7 + 1);
  const std::string chosen = dir + "/other.sav";
  write_all(chosen, bytes);
  write_all(save, "old save");
  write_all(save + ".bak", "older backup");
  mxu_cb_save_file_replaced(&st, chosen.c_str());
  EXPECT_EQ(read_all(save), bytes);
  EXPECT_EQ(read_all(save + ".bak"), "old save") << "a second import overwrites the older backup";
  EXPECT_EQ(read_all(chosen), bytes) << "the chosen file stays";
  // Without a current save there is nothing to back up.
  ASSERT_EQ(remove(save.c_str()), 0);
  ASSERT_EQ(remove((save + ".bak").c_str()), 0);
  mxu_cb_save_file_replaced(&st, chosen.c_str());
  EXPECT_EQ(read_all(save), bytes);
  EXPECT_FALSE(exists(save + ".bak"));
  // A null path means no file was picked: nothing is imported and no error is set.
  mxu_cb_save_file_replaced(&st, nullptr);
  EXPECT_EQ(st.job_error[0], 0);
}

TEST_F(Save, ImportWritesNothingWhenTheBackupFails) {
  const std::string chosen = dir + "/other.sav";
  write_all(chosen, "new");
  write_all(save, "old save");
  ASSERT_EQ(mkdir((save + ".bak").c_str(), 0755), 0);
  mxu_cb_save_file_replaced(&st, chosen.c_str());
  EXPECT_EQ(read_all(save), "old save");
  EXPECT_NE(strstr(st.job_error, "other.sav"), nullptr) << st.job_error;
  // A chosen file that cannot be read names it, and the save stays whole.
  st.job_error[0] = 0;
  ASSERT_EQ(rmdir((save + ".bak").c_str()), 0);
  mxu_cb_save_file_replaced(&st, (dir + "/missing.sav").c_str());
  EXPECT_EQ(read_all(save), "old save");
  EXPECT_NE(strstr(st.job_error, "missing.sav"), nullptr) << st.job_error;
}

TEST_F(Save, ABadPasswordWritesNothing) {
  const std::string record = dir + "/password.sav";
  // Leaves the panel with the password alone, without the save file row.
  st.has_save_path = 0;
  st.password_save_path = record.c_str();
  auto draw = [&] { mxu_page_save_draw(&st, &theme); };
  settle(draw);
  EXPECT_TRUE(shows("Password"));
  EXPECT_TRUE(shows("(Not set)"));
  ImGuiWindow* w = child("save");
  ASSERT_NE(w, nullptr);
  click(id_in(w, mxu_ui_tr("Edit")), draw);
  ASSERT_TRUE(g_mxu_password_editing);
  // Writes straight into the edit buffer once Edit has opened it. The 9 is the one digit outside 1
  // to 8, and it is enough to refuse all twelve.
  strcpy(g_mxu_password_edit, "1239-5678-1234");
  click(id_in(w, mxu_ui_tr("Save")), draw);
  EXPECT_FALSE(g_mxu_password_editing);
  EXPECT_FALSE(exists(record)) << "a refused password creates no file";
  // 12 digits 1..8 are stored.
  click(id_in(w, mxu_ui_tr("Edit")), draw);
  strcpy(g_mxu_password_edit, "1234 5678 1234");
  click(id_in(w, mxu_ui_tr("Save")), draw);
  EXPECT_TRUE(exists(record));
  // Spaces are accepted as separators on input, and the shown text is always grouped with hyphens.
  EXPECT_STREQ(st.password_text, "1234-5678-1234");
}

TEST_F(Save, LongNamesAreCutOnWholeCharacters) {
  // The two-byte characters sit between 40 letters on each side, and the narrow display below
  // forces a cut, so that cutting by bytes could split one of them.
  const std::string name = dir + "/" + std::string(40, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9" + std::string(40, 'b') + ".srm";
  write_all(name, "x");
  st.save_path = name.c_str();
  display = ImVec2(330, 1000);
  panel();
  const size_t at = text.find("aaaa");
  ASSERT_NE(at, std::string::npos) << text;
  const size_t end = text.find("\xE2\x80\xA6", at);
  ASSERT_NE(end, std::string::npos) << "the name is cut: " << text;
  // What precedes the "…" is whole UTF-8.
  const std::string kept = text.substr(at, end - at);
  // Set by a lead byte and cleared by a continuation byte: C3 sets it and A9 clears it. If the
  // kept text ended on a lone C3, it would still be 1 after the loop.
  int open = 0;
  for (unsigned char c : kept) {
    if (c >= 0xC0) open = 1;
    else if ((c & 0xC0) == 0x80) open = 0;
  }
  EXPECT_EQ(open, 0) << kept;
}

}  // namespace

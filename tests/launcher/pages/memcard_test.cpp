// Memory cards (the blank image, creating a card, the grid, block usage)
// and the Transfer Pak (the switch and combo, the panel's columns, Remove)
// in a headless ImGui frame.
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
#include "launcher/mxu_picker.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_ui.h"
#include "launcher/pages/mxu_page.h"
#include "launcher/pages/mxu_page_game.h"
#include "launcher/pages/mxu_page_memcard.h"
#include "launcher/pages/mxu_page_tpak.h"
#include "tests/launcher/support/pages_harness.h"

namespace {

// Shared state for the card and Transfer Pak tests. The state holds its console by pointer, so a
// test that needs other descriptor values copies one into custom, which lives as long as the
// fixture and the frames drawn from it.
struct Cards : mxutest::PageFrames {
  MxuLauncherState st;
  MxuConsoleDesc custom;
  mxutest::TempDir temp;
  std::string dir;
  void SetUp() override {
    PageFrames::SetUp();
    // st has no initializer, and many checks count on zero as the starting value, such as a dirty
    // flag that must stay 0. This has to run before the fields below are set.
    memset(&st, 0, sizeof st);
    st.console = &g_mxu_consoles[MXU_CONSOLE_PSX];
    st.max_ports = 4;
    st.player_count = 1;
    dir = temp.path;
    ASSERT_FALSE(dir.empty());
    display = ImVec2(1000, 700);
  }
  void grid() { settle([&] { mxu_page_save_draw(&st, &theme); }); }
};

TEST(MemcardImage, BlankCardLayout) {
  // Filled with 0x55, a value none of the checks expects, so a checked byte the formatter skips
  // cannot pass by chance.
  std::vector<u8> card(kMxuMemcardSize, 0x55);
  mxu_memcard_format_blank(card.data());
  EXPECT_EQ(card.size(), 131072u);
  EXPECT_EQ(card[0], 'M');
  EXPECT_EQ(card[1], 'C');
  // The last byte of a 128-byte frame is the XOR of the 127 before it. In the header only the two
  // letters count: 0x4D ^ 0x43 = 0x0E.
  EXPECT_EQ(card[127], 0x0E);
  // Frame 1 is the first directory entry. 0xA0 marks a free block, and 0xFF at offset 8 begins the
  // link that says no block follows. The two link bytes cancel in the XOR, so the checksum is 0xA0
  // again.
  EXPECT_EQ(card[128], 0xA0);
  EXPECT_EQ(card[136], 0xFF);
  EXPECT_EQ(card[255], 0xA0);
  // Frame 16 (16 * 128 = 2048) opens the broken-sector list. Four 0xFF bytes mean no sector and
  // XOR to 0, which is the checksum at 2175. Byte 4608 starts frame 36, just past the list.
  EXPECT_EQ(card[2048], 0xFF);
  EXPECT_EQ(card[2052], 0x00);
  EXPECT_EQ(card[2175], 0x00);
  EXPECT_EQ(card[4608], 0x00);
  // Frame 63 (63 * 128 = 8064), the last one of block 0, repeats the header frame.
  for (int i = 0; i < 128; i++) EXPECT_EQ(card[8064 + i], card[i]) << i;
  EXPECT_EQ(card[8192], 0xFF);
  EXPECT_EQ(card[131071], 0xFF);
  // Every frame of the directory and the broken-sector list checks out.
  for (int f = 0; f < 36; f++) {
    u8 x = 0;
    for (int i = 0; i < 127; i++) x ^= card[f * 128 + i];
    EXPECT_EQ(x, card[f * 128 + 127]) << "frame " << f;
  }
}

TEST_F(Cards, NewCardIsWrittenAndShownEmpty) {
  const std::string path = dir + "/card1.mcd";
  FILE* f = fopen(path.c_str(), "wb");  // a good card the save dialog let the user overwrite
  ASSERT_NE(f, nullptr);
  fputs("old card", f);
  fclose(f);
  // All 15 block bits are set and the slot counts as not probed. Creating the card has to replace
  // both, or the usage read below would not be a known 0.
  st.memcard_flags[0] = 0x7FFF;
  st.memcard_probed[0] = 0;
  ASSERT_TRUE(mxu_cb_memcard_created(&st, 0, path.c_str()));
  struct stat s;
  ASSERT_EQ(stat(path.c_str(), &s), 0);
  EXPECT_EQ(s.st_size, 131072);
  EXPECT_STREQ(st.settings.memcard_paths[0], path.c_str());
  EXPECT_EQ(st.memcard_dirty[0], 1);
  // Starts at 1, so a 0 afterwards must have been written by the call.
  u16 used = 1;
  EXPECT_TRUE(mxu_page_memcard_used_blocks(&st, 0, &used));
  EXPECT_EQ(used, 0);
  EXPECT_FALSE(mxu_cb_memcard_created(&st, 2, path.c_str())) << "slots 0 and 1 only";
  EXPECT_FALSE(mxu_cb_memcard_created(&st, 1, ""));
}

TEST_F(Cards, AnUnwritableTargetLeavesTheSlot) {
  strcpy(st.settings.memcard_paths[1], "/cards/keep.mcd");
  const std::string folder = dir + "/taken.mcd";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  // Two ways to fail: the target is an existing directory, or its parent folder does not exist.
  // Both must leave the path and the dirty flag alone.
  for (const std::string& target : {folder, dir + "/no/such/folder/card.mcd"}) {
    // Cleared for each target, so the message of the first failure cannot satisfy the check for
    // the second.
    st.job_error[0] = 0;
    EXPECT_FALSE(mxu_cb_memcard_created(&st, 1, target.c_str())) << target;
    EXPECT_STREQ(st.settings.memcard_paths[1], "/cards/keep.mcd");
    EXPECT_EQ(st.memcard_dirty[1], 0);
    EXPECT_NE(strstr(st.job_error, target.c_str()), nullptr) << st.job_error;
  }
  struct stat s;
  ASSERT_EQ(stat(folder.c_str(), &s), 0);
  EXPECT_TRUE(S_ISDIR(s.st_mode));
  // No temporary file is left behind.
  const std::string cmd = "test -z \"$(ls -A '" + dir + "' | grep tmp)\"";
  // The shell command gives 0 only when no name in the directory, hidden ones included, contains
  // "tmp".
  EXPECT_EQ(system(cmd.c_str()), 0);
}

TEST_F(Cards, FiveSlotsDrawTwoAndUsageWithoutAReaderIsUnknown) {
  // The descriptor table is global and shared by the tests, so the slot count is changed in a
  // copy.
  custom = g_mxu_consoles[MXU_CONSOLE_PSX];
  custom.save_slots = 5;
  st.console = &custom;
  grid();
  EXPECT_NE(child("mcp0"), nullptr);
  EXPECT_NE(child("mcp1"), nullptr);
  EXPECT_EQ(child("mcp2"), nullptr);
  EXPECT_FLOAT_EQ(child("mcc0")->Size.x, 300);
  EXPECT_FLOAT_EQ(child("mcc1")->Pos.y, child("mcc0")->Pos.y) << "two 300-pixel cells fit side by side";
  EXPECT_TRUE(shows("? / 15")) << text;
  EXPECT_FALSE(shows("3 / 15"));
  EXPECT_TRUE(shows("Memory Card 1"));  // no translation pair
  // Probed flags are shown as they are.
  st.memcard_probed[0] = 1;
  // 0x25 is binary 100101: bits 0, 2 and 5 are set, and bit n stands for block n + 1, which makes
  // three used blocks.
  st.memcard_flags[0] = 0x25;  // blocks 1, 3, 6
  strcpy(st.settings.memcard_paths[0], "/cards/slot1.mcd");
  grid();
  EXPECT_TRUE(shows("3 / 15"));
  EXPECT_TRUE(shows("slot1.mcd"));
  // A narrow panel stacks the cells and shrinks them to the width.
  display = ImVec2(250, 700);
  grid();
  EXPECT_FLOAT_EQ(child("mcc0")->Size.x, 250);
  EXPECT_GT(child("mcc1")->Pos.y, child("mcc0")->Pos.y);
}

TEST_F(Cards, EnabledCheckboxFlipsTheSlot) {
  grid();
  ImGuiWindow* cell = child("mcp1");
  ASSERT_NE(cell, nullptr);
  // Both cells carry the same label, so the slot number is part of the ID. Without it the click
  // could not tell slot 1 from slot 0.
  click(id_in(scope(cell, 1), mxu_ui_tr("Enabled")), [&] { mxu_page_save_draw(&st, &theme); });
  EXPECT_EQ(st.settings.memcard_enabled[1], 1);
  EXPECT_EQ(st.settings.memcard_enabled[0], 0);
}

// ---- Transfer Pak ---------------------------------------------------------------------------

struct Paks : Cards {
  // The base SetUp zeroes the whole state, so it must run before the N64 values are set.
  void SetUp() override {
    Cards::SetUp();
    st.console = &g_mxu_consoles[MXU_CONSOLE_N64];
    st.opt_pak = 1;
    st.player_count = 4;
  }
};

TEST_F(Paks, FourPaksInThreeColumnsWrap) {
  // 1 turns a pak on even without a cartridge, so seats with an empty path still get a cell.
  for (int i = 0; i < 4; i++) st.settings.pak_override[i] = 1;
  strcpy(st.settings.pak_cart_paths[2], "/carts/red.gb");
  EXPECT_EQ(mxu_page_tpak_visible(&st), 1);
  display = ImVec2(1000, 900);  // (1000 + 16) / 316: three columns
  settle([&] { mxu_page_tpak_draw(&st, &theme); });
  ImGuiWindow* p[4];
  for (int i = 0; i < 4; i++) {
    char n[16];
    snprintf(n, sizeof n, "pk%d", i);
    p[i] = child(n);
    ASSERT_NE(p[i], nullptr) << n;
    snprintf(n, sizeof n, "pak%d", i);
    ASSERT_NE(child(n), nullptr) << n;
  }
  EXPECT_FLOAT_EQ(p[1]->Pos.y, p[0]->Pos.y);
  EXPECT_FLOAT_EQ(p[2]->Pos.y, p[0]->Pos.y);
  EXPECT_GT(p[3]->Pos.y, p[0]->Pos.y);
  // The fourth pak wraps: it sits lower than the first and starts at the same left edge.
  EXPECT_FLOAT_EQ(p[3]->Pos.x, p[0]->Pos.x);
  EXPECT_NEAR(p[0]->Size.x, (1000 - 2 * theme.panel_gap) / 3, 1.0) << "ImGui keeps whole-pixel sizes";
  EXPECT_TRUE(shows("red.gb"));
  EXPECT_TRUE(shows("Empty"));
  EXPECT_TRUE(shows("No cartridge"));
  EXPECT_TRUE(shows("Default (runtime chooses)"));
}

TEST_F(Paks, OverrideZeroWithACartridgeIsOnAndNoneStoresMinusOne) {
  strcpy(st.settings.pak_cart_paths[0], "/carts/blue.gb");
  // The override has three meanings: 1 is on, -1 is off, and 0 leaves it to the cartridge path.
  // Seat 0 has a path and is on; seat 1 has none and is off.
  st.settings.pak_override[0] = 0;
  EXPECT_TRUE(mxu_page_tpak_on(&st, 0));
  EXPECT_FALSE(mxu_page_tpak_on(&st, 1));
  EXPECT_EQ(mxu_page_tpak_visible(&st), 1);
  st.opt_pak = 0;
  EXPECT_EQ(mxu_page_tpak_visible(&st), 0);
  st.opt_pak = 1;
  auto draw = [&] { mxu_page_tpak_kind_combo(&st, 0, 200); };
  settle(draw);
  EXPECT_TRUE(shows("Transfer Pak"));
  ImGuiWindow* page = ImGui::FindWindowByName("page");
  click(id_in(id_in(page, "pak"), "##pakkind"), draw);
  // ImGui names combo popups by nesting depth, so the outermost one is "##Combo_00".
  ImGuiWindow* popup = ImGui::FindWindowByName("##Combo_00");
  ASSERT_NE(popup, nullptr);
  click(id_in(popup, mxu_ui_tr("None")), draw);
  // None has to store -1 rather than 0: the cartridge path is kept, and 0 with a path would read
  // as on again.
  EXPECT_EQ(st.settings.pak_override[0], -1);
  EXPECT_FALSE(mxu_page_tpak_on(&st, 0));
  EXPECT_STREQ(st.settings.pak_cart_paths[0], "/carts/blue.gb") << "the cartridge stays chosen";
  // Out of range or unchanged: nothing.
  mxu_page_tpak_set_enabled(&st, 4, true);
  // Seat 4 is past the last of the four seats, and seat 0 is off already, so the -1 stays.
  mxu_page_tpak_set_enabled(&st, 0, false);
  EXPECT_EQ(st.settings.pak_override[0], -1);
  mxu_page_tpak_set_enabled(&st, 0, true);
  EXPECT_EQ(st.settings.pak_override[0], 1);
}

TEST_F(Paks, RemoveKeepsThePakEmptyAndCompletionsChooseCartridges) {
  mxu_cb_cart_slot_picked(&st, 1, "/carts/green.gbc");
  EXPECT_STREQ(st.settings.pak_cart_paths[1], "/carts/green.gbc");
  // Choosing a cartridge also switches the pak on.
  EXPECT_EQ(st.settings.pak_override[1], 1);
  mxu_cb_disc_info_path_picked(&st, 1, "/saves/green.srm");
  EXPECT_STREQ(st.settings.pak_save_paths[1], "/saves/green.srm");
  auto draw = [&] { mxu_page_tpak_draw(&st, &theme); };
  settle(draw);
  EXPECT_TRUE(shows("green.srm"));
  ImGuiWindow* cell = child("pak1");
  ASSERT_NE(cell, nullptr);
  click(id_in(scope(cell, 1), mxu_ui_tr("Remove")), draw);
  EXPECT_EQ(st.settings.pak_cart_paths[1][0], 0);
  EXPECT_EQ(st.settings.pak_save_paths[1][0], 0);
  // This holds because the override is 1. With 0, the emptied cartridge path would turn the pak
  // off.
  EXPECT_TRUE(mxu_page_tpak_on(&st, 1)) << "the Transfer Pak stays, empty";
  EXPECT_EQ(st.settings.pak_override[1], 1);
  EXPECT_TRUE(shows("Empty"));
  mxu_cb_cart_slot_picked(&st, 7, "/carts/x.gb");
  // A null path is a cancelled picker. Like the out-of-range seat 7 above, it must leave seat 0
  // without a cartridge.
  mxu_cb_cart_slot_picked(&st, 0, nullptr);
  EXPECT_EQ(st.settings.pak_cart_paths[0][0], 0);
}

// ---- the cells' pickers ------------------------------------------------------------------

// Without a display every request goes to the built-in browser, whose
// record shows what was asked; its completion is then called as a choice.
TEST_F(Cards, ButtonsAskThePickersAndTheirCompletionsStore) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  // The completion of New writes a real file, so its path lies in the temporary directory; the
  // other choices are only stored as text.
  const std::string made = dir + "/made.mcd";
  st.player_count = 2;
  // One button per row: the cell and ID scope to find it in, then the mode (0 opens, 1 saves),
  // title, pattern count and filter the picker must receive, and the path handed to its
  // completion.
  struct Case {
    const char* what;
    MxuConsoleIndex console;
    const char* cell;
    int scope;
    const char* label;
    int mode;
    const char* title;
    size_t patterns;
    const char* filter;
    std::string choice;
  } cases[] = {
      {"card browse", MXU_CONSOLE_PSX, "mcp1", 1, "Browse", 0, "Select memory card image", 3,
       "PS1 memory card (.mcd .mcr .mc)", "/cards/picked.mcd"},
      {"card new", MXU_CONSOLE_PSX, "mcp0", 0, "New", 1, "Create new memory card", 3, "PS1 memory card (.mcd)", made},
      {"insert cartridge", MXU_CONSOLE_N64, "pak0", 0, "Insert cartridge...", 0, "Select Game Boy cartridge", 2,
       "Game Boy cartridge (.gb .gbc)", "/carts/red.gb"},
      {"cartridge save", MXU_CONSOLE_N64, "pak0", 0, "Browse save...", 0, "Select battery save", 1,
       "Game Boy battery save (.srm)", "/saves/red.srm"},
  };
  for (const Case& c : cases) {
    st.console = &g_mxu_consoles[c.console];
    st.opt_pak = 1;
    st.settings.pak_override[0] = 1;
    auto draw = [&] {
      if (c.console == MXU_CONSOLE_PSX)
        mxu_page_save_draw(&st, &theme);
      else
        mxu_page_tpak_draw(&st, &theme);
    };
    settle(draw);
    ImGuiWindow* cell = child(c.cell);
    ASSERT_NE(cell, nullptr) << c.what;
    // The picker record is global. Clearing it before the click proves that this button made the
    // request, not the row before.
    g_mxu_picker.active = false;
    click(id_in(scope(cell, c.scope), mxu_ui_tr(c.label)), draw);
    ASSERT_TRUE(g_mxu_picker.active) << c.what;
    EXPECT_EQ(g_mxu_picker.mode, c.mode) << c.what;
    EXPECT_STREQ(g_mxu_picker.title, c.title) << c.what;
    EXPECT_EQ(g_mxu_picker.patterns.size(), c.patterns) << c.what;
    EXPECT_EQ(g_mxu_picker.filter_label, c.filter) << c.what;
    ASSERT_TRUE(g_mxu_picker.completion) << c.what;
    g_mxu_picker.completion(c.choice.c_str());
    g_mxu_picker.active = false;
  }
  EXPECT_STREQ(st.settings.memcard_paths[1], "/cards/picked.mcd");
  EXPECT_STREQ(st.settings.memcard_paths[0], made.c_str());
  EXPECT_EQ(st.memcard_dirty[0], 1);
  EXPECT_STREQ(st.settings.pak_cart_paths[0], "/carts/red.gb");
  EXPECT_STREQ(st.settings.pak_save_paths[0], "/saves/red.srm");
  // This flag is global too and would outlive the fixture, so it is put back for later tests.
  g_mxu_picker_native_failed = false;
}

}  // namespace

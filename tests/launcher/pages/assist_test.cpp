// The assist tools page and the two shortcut tables in headless frames: the
// rows of this program's game, the controller column, the psx wording, the
// capture and the reset.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <string>

#include "launcher/binds/mxu_binds.h"
#include "launcher/mxu_console.h"
#include "launcher/mxu_platform.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_ui.h"
#include "launcher/pages/mxu_page_assist.h"
#include "tests/launcher/support/pages_harness.h"

namespace {

const char* const kLabels[2] = {"Menú", "Pantalla completa"};

// Fixture for both shortcut tables. SetUp fills the state with a nes console in host mode and two
// shortcuts, and a test changes the few fields it is about before it draws again.
struct Assist : mxutest::PageFrames {
  MxuLauncherState st;

  void SetUp() override {
    PageFrames::SetUp();
    memset(&st, 0, sizeof st);
    st.console = &g_mxu_consoles[MXU_CONSOLE_NES];
    st.player_count = 1;
    st.host_bindings = 1;
    st.shortcut_labels = kLabels;
    st.shortcut_count = 2;
    // Equal bounds leave no range to choose from, so the speed row stays hidden. The speed test
    // widens them to 1..4 to bring it out.
    st.speed_min = st.speed_max = 2;
    // Each default is written twice: st.shortcut_keys keeps the value from the start,
    // st.settings.shortcut_keys is the live one that a capture overwrites. The reset test needs
    // both, since after F5 is captured the first copy is the one that still holds F11.
    st.shortcut_keys[0] = st.settings.shortcut_keys[0] = SDL_SCANCODE_ESCAPE;
    st.shortcut_keys[1] = st.settings.shortcut_keys[1] = SDL_SCANCODE_F11;
    // A pad code here is the SDL button number plus one, which keeps 0 free for "no button". Back
    // is 4, so row 0 holds 5, while row 1 stays 0 and reads "(unbound)".
    st.shortcut_pad[0] = st.settings.shortcut_pads[0] = 1 + SDL_CONTROLLER_BUTTON_BACK;
    // The pad list is global and outlives a test, so it is emptied here and again in TearDown. A
    // leftover pad would change whether player 1 counts as connected.
    memset(g_mxu_pad_devices, 0, sizeof g_mxu_pad_devices);
    g_mxu_pad_device_count = 0;
  }
  void TearDown() override {
    memset(g_mxu_pad_devices, 0, sizeof g_mxu_pad_devices);
    g_mxu_pad_device_count = 0;
    PageFrames::TearDown();
  }
  void draw_page() { settle([&] { assist_tools_page(&st, &theme); }); }
  void draw_config_table() { settle([&] { mxu_page_controller_assist_binds_table(&st, &theme); }); }
  // ImGui finds a table by an id hashed from its window and its name, so w must be the window the
  // table was drawn in. The result is null if the table was never drawn there.
  static ImGuiTable* table(ImGuiWindow* w, const char* id) { return ImGui::TableFindByID(id_in(w, id)); }
  // Player 1 on a connected psx pad.
  void psx_player_on_pad() {
    st.console = &g_mxu_consoles[MXU_CONSOLE_PSX];
    st.settings.input_source[0] = 2;
    strcpy(st.settings.pad_guid[0], "pad-guid");
    // Appends to the list, relying on SetUp having set the count to 0. The guid below must equal
    // the one in the settings, or the player counts as not connected.
    MxuPadDevice& d = g_mxu_pad_devices[g_mxu_pad_device_count++];
    d.instance_id = 7;
    strcpy(d.name, "Pad");
    strcpy(d.guid, "pad-guid");
  }
  // The id of row i's button in column "key" or "pad" of a table.
  static ImGuiID cell(const ImGuiTable* t, int row, const char* column) {
    // Repeats the id steps of the page: table, row number, column name, button. ImGui hashes a
    // label from its "###" on, so the id stays the same when the visible text changes from a key
    // name to "[ key... ]".
    return id_in(id_in(scope(t->ID, row), column), "###b");
  }
};

TEST_F(Assist, NesRowsShowTheKeysAndThePadCodes) {
  draw_page();
  ImGuiWindow* page = child("assist_tools_page");
  ASSERT_NE(page, nullptr);
  ImGuiTable* t = table(page, "assist_binds");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->ColumnsCount, 3) << "player 1 counts as on a gamepad outside psx";
  for (const char* s : {"Menú", "Pantalla completa", "Escape", "F11", "HOST SHORTCUTS", "Reset Host Shortcuts"})
    EXPECT_TRUE(shows(s)) << s << "\n" << text;
  // The expected text comes from the binding code itself, so this check follows a change in how a
  // pad code is spelled.
  char back[96];
  mxu_binds_pad_binding_label(st.settings.shortcut_pads[0], back, sizeof back);
  EXPECT_TRUE(shows(back));
  EXPECT_FALSE(shows("select + ")) << "nes pads have no Select prefix";
  EXPECT_TRUE(shows("(unbound)")) << "the second row has no pad code";
  EXPECT_FALSE(shows("Single-button shortcuts")) << "psx only";
}

TEST_F(Assist, SpeedRowOnlyWithARangeAndTheTableOnlyInHostMode) {
  draw_page();
  EXPECT_FALSE(shows(mxu_ui_tr("FAST-FORWARD SPEED")));
  st.speed_min = 1;
  st.speed_max = 4;
  st.settings.ff_speed = 3;
  draw_page();
  EXPECT_TRUE(shows(mxu_ui_tr("FAST-FORWARD SPEED")));
  EXPECT_TRUE(shows("3x"));
  st.host_bindings = 0;
  st.assist_text = "Our own words.";
  draw_page();
  EXPECT_TRUE(shows("Our own words."));
  EXPECT_FALSE(shows("HOST SHORTCUTS"));
  // ImGui keeps a table's record after the page stops drawing it, so a found table proves nothing.
  // The frame number of its last use tells whether it was drawn this time.
  const ImGuiTable* t = table(child("assist_tools_page"), "assist_binds");
  EXPECT_TRUE(!t || t->LastFrameActive < ImGui::GetFrameCount()) << "not drawn in the last frame";
}

TEST_F(Assist, PsxKeyboardPlayerHidesTheControllerColumn) {
  st.console = &g_mxu_consoles[MXU_CONSOLE_PSX];
  st.settings.input_source[0] = 1;
  draw_page();
  ImGuiTable* t = table(child("assist_tools_page"), "assist_binds");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->ColumnsCount, 2);
  EXPECT_TRUE(shows("Controller shortcuts hidden: set Player 1's input source to a gamepad."));
  draw_config_table();
  // The configuration table is drawn straight into the harness window "page", not into the assist
  // page's child, and under another id.
  t = table(ImGui::FindWindowByName("page"), "controller_assist_binds");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->ColumnsCount, 2);
  // A gamepad player whose pad is not plugged in.
  st.settings.input_source[0] = 2;
  // The device list is empty here, so no guid can match. The hint must then name the missing pad
  // rather than the input source.
  strcpy(st.settings.pad_guid[0], "gone");
  draw_config_table();
  EXPECT_TRUE(shows("Controller shortcuts hidden: Player 1's gamepad is not connected."));
}

TEST_F(Assist, PsxSingleButtonsReadWithSelectAndChordsWithout) {
  psx_player_on_pad();
  // Codes from 1000 up in this test are chords of two buttons, smaller ones are single buttons.
  // The Select prefix belongs to the single ones.
  st.settings.shortcut_pads[0] = 1;     // button a
  st.settings.shortcut_pads[1] = 1003;  // a + b
  draw_page();
  EXPECT_EQ(table(child("assist_tools_page"), "assist_binds")->ColumnsCount, 3);
  EXPECT_TRUE(shows("select + a")) << text;
  EXPECT_TRUE(shows("a + b"));
  EXPECT_FALSE(shows("select + a + b"));
  EXPECT_TRUE(shows("Single-button shortcuts fire with Select held"));
  // Row 1 already holds the chord 1003, so this takes away the last single button, and the hint
  // about Select must go with it.
  st.settings.shortcut_pads[0] = 1005;
  draw_page();
  EXPECT_FALSE(shows("Single-button shortcuts fire with Select held")) << "chords only";
}

TEST_F(Assist, ConfigTableWordingFollowsTheAssistMode) {
  draw_config_table();
  EXPECT_TRUE(shows(mxu_ui_tr("HOST SHORTCUTS")));
  EXPECT_TRUE(shows(mxu_ui_tr("(keyboard and controller)")));
  EXPECT_FALSE(shows("Reset Host Shortcuts")) << "the configuration page's table has no reset";
  st.assist_mode = 1;
  draw_config_table();
  EXPECT_TRUE(shows(mxu_ui_tr("ASSIST SHORTCUTS")));
  EXPECT_TRUE(shows("(global; requires Assist Tools)"));
  draw_page();
  EXPECT_TRUE(shows("ASSIST CONTROLS"));
  EXPECT_TRUE(shows("Reset Assist Controls"));
  st.shortcut_count = 0;
  draw_config_table();
  // With no shortcuts the table function returns without a heading or a hint, so the recorded text
  // of the frame is empty.
  EXPECT_EQ(text, "");
}

TEST_F(Assist, ClickCapturesAKeyAndResetRestoresTheDefaults) {
  draw_config_table();
  ImGuiTable* t = table(ImGui::FindWindowByName("page"), "controller_assist_binds");
  ASSERT_NE(t, nullptr);
  // A click takes several frames of mouse movement, press and release, so it is handed the
  // function that draws the button.
  click(cell(t, 1, "key"), [&] { mxu_page_controller_assist_binds_table(&st, &theme); });
  EXPECT_TRUE(st.capture_active);
  EXPECT_TRUE(st.capture_hotkey);
  EXPECT_FALSE(st.capture_pad);
  EXPECT_EQ(st.capture_row, 1);
  EXPECT_TRUE(shows("[ key... ]"));
  EXPECT_TRUE(shows("Listening... (Esc cancels, Backspace unbinds)"));
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_F5;
  e.key.keysym.sym = SDLK_F5;
  // True means the capture took the key for itself. It stores F5 in the live settings and leaves
  // st.shortcut_keys alone, which the reset below depends on.
  EXPECT_TRUE(mxu_binds_capture_event(&st, &e));
  EXPECT_EQ(st.settings.shortcut_keys[1], SDL_SCANCODE_F5);
  draw_config_table();
  EXPECT_TRUE(shows("F5"));
  EXPECT_FALSE(shows("Listening..."));
  // The pad column starts a pad capture of its row.
  click(cell(t, 0, "pad"), [&] { mxu_page_controller_assist_binds_table(&st, &theme); });
  EXPECT_TRUE(st.capture_pad);
  EXPECT_EQ(st.capture_row, 0);
  EXPECT_TRUE(shows("[ button... ]"));
  // The page's reset puts the model start's defaults back.
  draw_page();
  ImGuiWindow* page = child("assist_tools_page");
  // The pad capture of row 0 is still waiting at this point. The reset has to end it as well, or
  // the next button pressed would overwrite a default just restored.
  click(id_in(page, "Reset Host Shortcuts"), [&] { assist_tools_page(&st, &theme); });
  EXPECT_EQ(st.settings.shortcut_keys[1], SDL_SCANCODE_F11);
  EXPECT_FALSE(st.capture_active);
}

}  // namespace

namespace {

// In the configuration page the table sits in a section child whose height
// follows its content (one pixel tall before the first measurement): its
// stretched columns still share the section's whole width.
TEST_F(Assist, ConfigurationTableFillsItsAutoHeightSection) {
  auto section = [&] {
    // ImGui wants EndChild even when the child reports that nothing of it is visible, so only the
    // table depends on the result. The PopStyleColor pairs with a colour that mxu_ui_begin_child
    // leaves pushed.
    if (mxu_ui_begin_child("cfg_assist_binds", ImVec2(0, 0), MXU_CHILD_BORDER | MXU_CHILD_WINDOW_PADDING | MXU_CHILD_AUTO_Y, 0))
      mxu_page_controller_assist_binds_table(&st, &theme);
    ImGui::EndChild();
    ImGui::PopStyleColor();
  };
  // The child's height comes from the content measured in an earlier frame, so it takes a few
  // frames before the height and the column widths stop changing.
  settle(section, 8);
  ImGuiWindow* w = child("cfg_assist_binds");
  ASSERT_NE(w, nullptr);
  ImGuiTable* t = table(w, "controller_assist_binds");
  ASSERT_NE(t, nullptr);
  float sum = 0;
  for (int c = 0; c < t->ColumnsCount; c++) sum += t->Columns[c].WidthGiven;
  // The tenth left over allows for cell padding and borders, which WidthGiven does not count.
  EXPECT_GT(sum, w->ContentRegionRect.GetWidth() * 0.9f) << "columns " << t->Columns[0].WidthGiven << " "
                                                          << t->Columns[1].WidthGiven;
}

}  // namespace

// The controller panel (tabs, the player card, the pad-type toggle) and the
// input source chooser over a filled controller list, in headless frames.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "game/arcade_draw.h"
#include "launcher/binds/mxu_ini.h"
#include "launcher/binds/pad_binds.h"
#include "launcher/mxu_console.h"
#include "launcher/mxu_platform.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_ui.h"
#include "launcher/net/mxu_net_service.h"
#include "launcher/pages/mxu_page_controller.h"
#include "tests/launcher/support/pages_harness.h"

namespace {

// Drives the controller panel and the input source chooser with a launcher state built by hand,
// then checks the drawn text, the windows and the fields a click has written. A test fills the
// global pad list or the stored profiles, draws a frame so that windows and ids exist, and clicks
// an entry by its id. Choices land in the fixture's state, which the next frame reads back. The
// pad list, the open tab and the bindings path are globals, so they are reset around each test.
// The netplay seat test draws nothing and answers through stub callbacks instead.
int32_t fake_hook(int32_t) { return 0; }

struct Controller : mxutest::PageFrames {
  // Zeroed in SetUp, so sources read 0, strings are empty and pointers are null; a test sets just
  // what differs from that.
  MxuLauncherState st;
  mxutest::TempDir temp;

  void SetUp() override {
    PageFrames::SetUp();
    memset(&st, 0, sizeof st);
    st.console = &g_mxu_consoles[MXU_CONSOLE_NES];
    st.player_count = 2;
    memset(g_mxu_pad_devices, 0, sizeof g_mxu_pad_devices);
    g_mxu_pad_device_count = 0;
    g_mxu_player_tab = 0;
    // Checked before the path is built: an empty folder name would turn the bindings path into
    // /keybinds.ini at the root.
    ASSERT_FALSE(temp.path.empty());
    snprintf(g_mxu_binds_path, sizeof g_mxu_binds_path, "%s/keybinds.ini", temp.path.c_str());
  }
  void TearDown() override {
    // These globals outlive the fixture; a pad left here would show up in the next suite that
    // lists devices.
    memset(g_mxu_pad_devices, 0, sizeof g_mxu_pad_devices);
    g_mxu_pad_device_count = 0;
    g_mxu_binds_path[0] = 0;
    PageFrames::TearDown();
  }
  // Appends to the global list, so the first call fills index 0. The instance id is separate from
  // that index, and the tests use numbers such as 11 and 21 to keep the two apart.
  void pad(int id, const char* name, const char* guid) {
    MxuPadDevice& d = g_mxu_pad_devices[g_mxu_pad_device_count++];
    d.instance_id = id;
    snprintf(d.name, sizeof d.name, "%s", name);
    snprintf(d.guid, sizeof d.guid, "%s", guid);
  }
  // The chooser's entries straight in the page window.
  void combo(int player, const ArcadeCanvas* canvas = nullptr) {
    page_frame([&] { mxu_page_controller_source_combo(&st, player, canvas); });
  }
  static ImGuiWindow* page() { return ImGui::FindWindowByName("page"); }
  // Clicks an entry in the plain style, without a canvas. The id is worked out from the page
  // window before the call, so the test must have drawn the chooser once with combo().
  void choose(int player, ImGuiID id) {
    click(id, [&] { mxu_page_controller_source_combo(&st, player, nullptr); });
  }
  // A remembered psx profile in the store beside the bindings file.
  void profile(const char* guid, const char* name, int custom, int deadzone) {
    // Loads the store again on each call and writes it back whole, so a second profile is added to
    // the first. A failed ASSERT in this helper leaves the helper, not the test that called it.
    MxuPadBindStore* s = pad_binds_load(&g_mxu_pad_layout_psx, mxu_binds_input_ini_path());
    ASSERT_NE(s, nullptr);
    MxuPadProfile* p = pad_binds_profile(s, guid);
    ASSERT_NE(p, nullptr);
    snprintf(p->name, sizeof p->name, "%s", name);
    p->name_custom = custom;
    p->deadzone = deadzone;
    ASSERT_TRUE(pad_binds_write(s, mxu_binds_input_ini_path()));
  }
};

TEST_F(Controller, NesWithoutPadsOffersNoneKeyboardAndADisabledRow) {
  // Starts from the keyboard source with a stale pad GUID and instance, so that choosing None has
  // something to clear. The sources seen in these tests are 0 for none, 1 for keyboard and 2 for a
  // pad.
  st.settings.input_source[0] = 1;
  strcpy(st.settings.pad_guid[0], "old");
  st.pad_instance[0] = 4;
  combo(0);
  EXPECT_TRUE(shows(mxu_ui_tr("None")));
  EXPECT_TRUE(shows(mxu_ui_tr("Keyboard")));
  EXPECT_TRUE(shows(mxu_ui_tr("(no gamepad connected)")));
  EXPECT_FALSE(shows("Keyboard + Mouse"));
  // The disabled row cannot be chosen.
  choose(0, id_in(page(), mxu_ui_tr("(no gamepad connected)")));
  EXPECT_EQ(st.settings.input_source[0], 1);
  // None clears the pad.
  choose(0, id_in(page(), mxu_ui_tr("None")));
  EXPECT_EQ(st.settings.input_source[0], 0);
  EXPECT_STREQ(st.settings.pad_guid[0], "");
  EXPECT_EQ(st.pad_instance[0], 0);
}

TEST_F(Controller, NesChoosingTheSecondPadStoresItWhole) {
  pad(11, "First pad", "guid-one");
  pad(12, "Second pad", "guid-two");
  combo(1);
  EXPECT_TRUE(shows("First pad"));
  EXPECT_TRUE(shows("Second pad"));
  EXPECT_FALSE(shows(mxu_ui_tr("(no gamepad connected)")));
  // Pad rows sit under an id scope with their list index, which keeps two pads of the same name
  // apart. Index 1 is the second pad.
  choose(1, id_in(scope(page(), 1), "Second pad"));
  EXPECT_EQ(st.pad_instance[1], 12);
  // The stored device is the instance id plus one, 12 giving 13, while pad_instance keeps the
  // plain 12.
  EXPECT_EQ(st.settings.pad_device[1], 13);
  EXPECT_EQ(st.settings.input_source[1], 2);
  EXPECT_STREQ(st.pad_names[1], "Second pad");
  EXPECT_STREQ(st.settings.pad_guid[1], "guid-two");
}

TEST_F(Controller, MouseOptionSplitsTheKeyboardEntryForPlayerOne) {
  st.opt_mouse = 1;
  combo(0);
  EXPECT_TRUE(shows(mxu_ui_tr("Keyboard + Mouse")));
  choose(0, id_in(page(), mxu_ui_tr("Keyboard + Mouse")));
  // Both keyboard entries store source 1; mouse_enabled alone tells them apart, which is why the
  // plain entry has to set it back to 0.
  EXPECT_EQ(st.settings.input_source[0], 1);
  EXPECT_EQ(st.settings.mouse_enabled, 1);
  choose(0, id_in(page(), mxu_ui_tr("Keyboard")));
  EXPECT_EQ(st.settings.mouse_enabled, 0);
  combo(1);
  EXPECT_FALSE(shows(mxu_ui_tr("Keyboard + Mouse"))) << "player 1 only";
}

TEST_F(Controller, CanvasStyleUsesTheArcadeWordsAndFocusesTheSelectedEntry) {
  st.arcade_hook = fake_hook;
  st.settings.input_source[0] = 1;
  ArcadeCanvas canvas{0, 0, 1.0f, nullptr, nullptr, 0};
  // Ending a popup ends ImGui's log: its texts are read before.
  std::string popup_text;
  // popup_text is assigned while the popup is open and otherwise keeps its last value. Had the
  // popup closed before the language change, the old Spanish text would remain and the last check
  // would fail instead of passing on nothing.
  auto draw = [&] {
    if (ImGui::BeginPopup("##sources")) {
      mxu_page_controller_source_combo(&st, 0, &canvas);
      popup_text.assign(ImGui::GetCurrentContext()->LogBuffer.c_str());
      ImGui::EndPopup();
    }
  };
  // OpenPopup runs in the same window and id scope as BeginPopup, otherwise the ids would differ
  // and the popup would stay shut. Once open it persists, so the later frames just draw it.
  page_frame([&] {
    ImGui::OpenPopup("##sources");
    draw();
  });
  settle(draw, 3);
  EXPECT_NE(popup_text.find("NINGUNA"), std::string::npos) << popup_text;
  EXPECT_NE(popup_text.find("TECLADO"), std::string::npos);
  EXPECT_NE(popup_text.find("SIN MANDO CONECTADO"), std::string::npos);
  ImGuiWindow* popup = ImGui::GetCurrentContext()->NavWindow;
  ASSERT_NE(popup, nullptr);
  // Source 1 is the keyboard, so the navigation focus must sit on TECLADO and not on the first
  // entry.
  EXPECT_EQ(ImGui::GetCurrentContext()->NavId, id_in(popup, "TECLADO"));
  // English keeps the arcade lettering rule.
  canvas.language = 1;
  settle(draw, 1);
  EXPECT_EQ(popup_text.find("NINGUNA"), std::string::npos) << popup_text;
}

TEST_F(Controller, PsxListsRememberedPadsAndDisablesOthersPads) {
  st.console = &g_mxu_consoles[MXU_CONSOLE_PSX];
  // One profile belongs to a pad that is not plugged in, the other to a pad that is. The GUID
  // links profile and device: "taken" is in both places and still gets a single row.
  profile("gone", "Old stick", 1, 30);
  profile("taken", "Gamepad", 0, 10);
  pad(21, "Gamepad", "taken");
  pad(22, "Shiny pad", "free");
  // Gives the pad "taken" to player 2, which is what disables its row in player 1's chooser.
  st.settings.input_source[1] = 2;
  strcpy(st.settings.pad_guid[1], "taken");
  combo(0);
  const std::string gone = std::string("Old stick ") + mxu_ui_tr("(disconnected)");
  EXPECT_TRUE(shows(gone.c_str())) << text;
  EXPECT_TRUE(shows("Controller")) << "a pad named Gamepad";
  EXPECT_FALSE(shows("Gamepad"));
  EXPECT_TRUE(shows("Shiny pad"));
  // Player 2's pad cannot be taken.
  choose(0, id_in(scope(page(), 1), "Controller"));
  EXPECT_EQ(st.settings.input_source[0], 0);
  EXPECT_STREQ(st.settings.pad_guid[0], "");
  // The unplugged one can, with its profile's name and dead zone.
  choose(0, id_in(scope(page(), 0), gone.c_str()));
  EXPECT_EQ(st.settings.input_source[0], 2);
  EXPECT_STREQ(st.settings.pad_guid[0], "gone");
  EXPECT_STREQ(st.pad_names[0], "Old stick");
  EXPECT_EQ(st.settings.deadzone[0], 30);
  // A connected pad of the list.
  choose(0, id_in(scope(page(), 2), "Shiny pad"));
  EXPECT_EQ(st.pad_instance[0], 22);
  EXPECT_EQ(st.settings.pad_device[0], 23);
  EXPECT_STREQ(st.pad_names[0], "Shiny pad");
}

TEST_F(Controller, OtherConsoleWithoutPadsHasOneDisabledRow) {
  st.console = &g_mxu_consoles[MXU_CONSOLE_GENESIS];
  combo(0);
  EXPECT_TRUE(shows(mxu_ui_tr("(no gamepad connected)")));
  MxuPadChoiceList list{};
  EXPECT_TRUE(mxu_page_controller_add_device(&list, "g", "Pad", 3, true));
  EXPECT_FALSE(mxu_page_controller_add_device(&list, "g", "Again", 4, true)) << "a listed GUID";
  EXPECT_FALSE(mxu_page_controller_add_device(&list, "", "No GUID", 5, true));
  // The list already holds "g", so g1 to g31 bring it to 32 entries and the next new GUID finds no
  // room.
  for (int i = 1; i < 32; i++) {
    char guid[16];
    snprintf(guid, sizeof guid, "g%d", i);
    EXPECT_TRUE(mxu_page_controller_add_device(&list, guid, "Pad", i, true));
  }
  EXPECT_FALSE(mxu_page_controller_add_device(&list, "one-more", "Pad", 40, true)) << "full at 32";
}

TEST_F(Controller, PsxWithoutMultitapShowsTwoTabsAndResetsAStoredThird) {
  st.console = &g_mxu_consoles[MXU_CONSOLE_PSX];
  st.player_count = 4;
  // Tab index 2 is the third player. With two tabs the valid indexes are 0 and 1, so drawing must
  // send it back to 0 in place of showing a card without a tab.
  g_mxu_player_tab = 2;
  settle([&] { mxu_page_controller_draw(&st, &theme); });
  EXPECT_EQ(g_mxu_player_tab, 0);
  char label[32];
  snprintf(label, sizeof label, "%s 2", mxu_ui_tr("PLAYER"));
  EXPECT_TRUE(shows(label));
  snprintf(label, sizeof label, "%s 3", mxu_ui_tr("PLAYER"));
  EXPECT_FALSE(shows(label));
  EXPECT_NE(child("player0"), nullptr);
  // With the multitap all four.
  st.settings.multitap = 1;
  settle([&] { mxu_page_controller_draw(&st, &theme); });
  snprintf(label, sizeof label, "%s 4", mxu_ui_tr("PLAYER"));
  EXPECT_TRUE(shows(label));
}

TEST_F(Controller, PakConsoleDrawsNothing) {
  st.opt_pak = 1;
  settle([&] { mxu_page_controller_draw(&st, &theme); });
  EXPECT_EQ(child("pc"), nullptr);
  EXPECT_EQ(text, "");
}

TEST_F(Controller, CardShowsTheStatusAndConfigureOpensThePage) {
  settle([&] { mxu_page_controller_draw(&st, &theme); });
  EXPECT_TRUE(shows(mxu_ui_tr("not assigned")));
  st.settings.input_source[1] = 1;
  ImGuiWindow* tabs_window = page();
  // ImGui hashes a label from the ### on, so this id stays the same whatever the translated tab
  // title before it says.
  click(id_in(tabs_window, "###ptab1"), [&] { mxu_page_controller_draw(&st, &theme); });
  EXPECT_EQ(g_mxu_player_tab, 1);
  // Draws again after the tab change, so that the card window of player index 1 exists before it
  // is looked up.
  settle([&] { mxu_page_controller_draw(&st, &theme); });
  EXPECT_TRUE(shows(mxu_ui_tr("connected")));
  ImGuiWindow* card = child("player1");
  ASSERT_NE(card, nullptr);
  click(id_in(scope(card, 1), mxu_ui_tr("Configure")), [&] { mxu_page_controller_draw(&st, &theme); });
  EXPECT_EQ(st.bind_player, 1);
  EXPECT_EQ(st.page, MXU_PAGE_CONTROLLER_CONFIG);
}

TEST_F(Controller, PadTypeToggleWritesTheSecondEntryForLaterPlayers) {
  st.console = &g_mxu_consoles[MXU_CONSOLE_NES];
  st.pad_type_select = st.pad_type_toggle = 1;
  st.player_count = 3;
  st.settings.input_source[2] = 2;
  st.settings.pad_type[1] = 1;
  // Opens the card of player index 2, whose pad type is kept in entry 1: the click below changes
  // pad_type[1] from 1 to 2 and leaves pad_type[2] at 0.
  g_mxu_player_tab = 2;
  settle([&] { mxu_page_controller_draw(&st, &theme); });
  ImGuiWindow* card = child("player2");
  ASSERT_NE(card, nullptr);
  click(id_in(scope(scope(card, 2), 1), mxu_ui_tr("D-Pad")), [&] { mxu_page_controller_draw(&st, &theme); });
  EXPECT_EQ(st.settings.pad_type[1], 2);
  EXPECT_EQ(st.settings.pad_type[2], 0);
  // A keyboard player keeps the D-pad: Analog is refused.
  st.settings.input_source[1] = 1;
  click(id_in(scope(scope(card, 2), 0), mxu_ui_tr("Analog")), [&] { mxu_page_controller_draw(&st, &theme); });
  EXPECT_EQ(st.settings.pad_type[1], 2);
}

// ---- the netplay seat ----

MxuLaunchRecord g_record;
// The stubs below copy from these globals, so a test fills them before asking for the seat.
// count_fn answers 2 to match this array, since member_fn uses the index as it comes.
MxuLobbyMember g_members[2];
// Reports success in every case; whether the record counts is told by its own valid field.
int record_fn(void*, MxuLaunchRecord* out) {
  *out = g_record;
  return 1;
}
int count_fn(void*) { return 2; }
int member_fn(void*, int i, MxuLobbyMember* out) {
  *out = g_members[i];
  return 1;
}
const char* default_name_fn(void*) { return "Host name"; }

TEST_F(Controller, NetSeatFromTheLaunchRecordOrTheMemberList) {
  MxuNetService ns;
  memset(&ns, 0, sizeof ns);
  st.net_service = &ns;
  EXPECT_EQ(mxu_page_controller_net_seat(&st), 0) << "netplay off";
  st.netplay_enabled = 1;
  ns.get_launch_record = record_fn;
  g_record = MxuLaunchRecord{};
  g_record.valid = 1;
  g_record.slot = 3;
  EXPECT_EQ(mxu_page_controller_net_seat(&st), 3);
  // The callback still answers, but with an invalid record, so the seat now has to come from the
  // member list.
  g_record.valid = 0;
  ns.member_count = count_fn;
  ns.get_member = member_fn;
  ns.get_default_player_name = default_name_fn;
  memset(g_members, 0, sizeof g_members);
  strcpy(g_members[0].name, "Someone");
  g_members[0].seat = 0;
  strcpy(g_members[1].name, "Host name");
  g_members[1].seat = -1;
  // The player name in the settings is empty, so the default name is looked for. It matches member
  // 1, whose seat of -1 gives way to the index 1.
  EXPECT_EQ(mxu_page_controller_net_seat(&st), 1) << "its index when the seat is negative";
  strcpy(st.settings.player_name, "Someone");
  g_members[0].seat = 5;
  // A name in the settings goes before the default one: "Someone" is member 0, and its seat 5 is
  // taken as it is, not its index.
  EXPECT_EQ(mxu_page_controller_net_seat(&st), 5);
}

}  // namespace

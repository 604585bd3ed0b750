// The settings page's audio, input, system, solar and hotkeys panels in a
// headless ImGui frame: which rows a descriptor shows, what a click writes,
// the delayed tooltips, and the glyphs their texts need.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <functional>
#include <string>

#include "launcher/mxu_console.h"
#include "launcher/mxu_fonts.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_ui.h"
#include "launcher/pages/mxu_page.h"
#include "launcher/pages/mxu_page_audio.h"
#include "launcher/pages/mxu_page_hotkeys.h"
#include "launcher/pages/mxu_page_input.h"
#include "launcher/pages/mxu_page_solar.h"
#include "launcher/pages/mxu_page_system.h"
#include "tests/launcher/support/pages_harness.h"

namespace {

// Fixture for one settings panel at a time. draw() stores the panel's draw function in panel, and
// the helpers run further frames through it, so draw() has to come before click_in(), hover(),
// rest() and mouse_click().
struct Panels : mxutest::PageFrames {
  MxuLauncherState st;
  std::function<void()> panel;
  void SetUp() override {
    PageFrames::SetUp();
    memset(&st, 0, sizeof st);
    use(MXU_CONSOLE_NES);
    st.player_count = 1;
    display = ImVec2(500, 700);
    // These are globals of the pages, not part of st, so a value left by an earlier test would
    // carry over without this reset.
    g_mxu_settings_two_columns = 0;
    g_mxu_solar_zip_editing = g_mxu_solar_cc_editing = false;
  }
  void use(MxuConsoleIndex c) { st.console = &g_mxu_consoles[c]; }
  void draw(void (*fn)(MxuLauncherState*, const MxuTheme*)) {
    // fn is captured by value because the stored closure is called again long after draw() has
    // returned.
    panel = [this, fn] { fn(&st, &theme); };
    settle(panel);
  }
  void click_in(const char* child_name, const char* label) {
    ImGuiWindow* w = child(child_name);
    // A failed ASSERT leaves only this helper. The test records the failure but goes on with its
    // next line.
    ASSERT_NE(w, nullptr) << child_name;
    click(id_in(w, label), panel);
  }
  // Moves the mouse over the panel until the item `id` is hovered; false
  // when it is nowhere.
  bool hover(ImGuiID id) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    // Scans in steps of 12 by 6 pixels, so a smaller item could be missed. At 500 by 700 a full
    // scan is 42 * 117 = 4914 frames. On success the mouse stays on the item, which rest() and
    // mouse_click() rely on.
    for (float y = 2; y < display.y; y += 6)
      for (float x = 2; x < display.x; x += 12) {
        page_frame(panel, ImVec2(x, y));
        if (g.HoveredId == id) return true;
      }
    return false;
  }
  // Frames with the mouse resting at its place for `seconds`; the tooltip
  // last shown is read from the kit.
  void rest(float seconds) {
    // Cleared first, so only a tooltip shown during this rest counts.
    g_mxu_ui_last_tooltip[0] = 0;
    const ImVec2 at = ImGui::GetIO().MousePos;
    // Each frame counts as 1/60 second: 0.2 seconds is about 12 frames.
    for (float s = 0; s < seconds; s += 1.0f / 60) page_frame(panel, at);
  }
  // A mouse press and release on the item `id`, found by hover().
  void mouse_click(ImGuiID id) {
    ASSERT_TRUE(hover(id));
    const ImVec2 at = ImGui::GetIO().MousePos;
    // The press and the release need a frame each, since an ImGui button by default reacts to the
    // release.
    page_frame(panel, at, true);
    page_frame(panel, at, false);
  }
};

// ---- audio ----

TEST_F(Panels, SampleRateRowHiddenByTheConsoleElseCycles) {
  st.settings.audio_rate = 22050;
  draw(mxu_page_audio_draw);
  EXPECT_FALSE(shows(mxu_ui_tr("Sample rate"))) << "nes hides it";
  EXPECT_FALSE(shows("22050 Hz"));
  use(MXU_CONSOLE_NDS);
  draw(mxu_page_audio_draw);
  EXPECT_FALSE(shows("22050 Hz"));

  use(MXU_CONSOLE_SNES);
  draw(mxu_page_audio_draw);
  EXPECT_TRUE(shows(mxu_ui_tr("Sample rate")));
  EXPECT_TRUE(shows("22050 Hz")) << "a value off the list is shown as it is";
  // ImGui hashes only the part from "###" on, so the ID stays the same while the visible rate
  // changes.
  click_in("audio", "###rate");
  EXPECT_EQ(st.settings.audio_rate, 32000);
  // Pairs of current and next rate. The known rates run 32040, 32000, 44100, 48000 and back to
  // 32040; a value off the list, such as 0 or 22050, goes to 32000.
  const int cycle[][2] = {{32040, 32000}, {32000, 44100}, {44100, 48000}, {48000, 32040}, {0, 32000}};
  for (const auto& c : cycle) EXPECT_EQ(mxu_page_audio_next_rate(c[0]), c[1]) << c[0];
}

TEST_F(Panels, VolumeStepsClampTo0And100) {
  // Close enough to the limit that the step has to be cut at 100; 3 does the same for the lower
  // end.
  st.settings.volume = 98;
  draw(mxu_page_audio_draw);
  EXPECT_TRUE(shows("98%"));
  ImGuiWindow* w = child("audio");
  ASSERT_NE(w, nullptr);
  const ImGuiID vol = id_in(w, "vol");
  click(id_in(vol, "+"), panel);
  EXPECT_EQ(st.settings.volume, 100);
  st.settings.volume = 3;
  click(id_in(vol, "-"), panel);
  EXPECT_EQ(st.settings.volume, 0);
}

TEST_F(Panels, ArcadeRowsTitleCaseAndUpperCase) {
  st.arcade_display = 1;
  st.settings.arcade_music_volume = 97;
  draw(mxu_page_audio_draw);
  EXPECT_TRUE(shows("Volumen de música"));
  EXPECT_TRUE(shows(mxu_ui_tr("Volume")));
  EXPECT_FALSE(shows("VOLUMEN DE MÚSICA"));
  ImGuiWindow* w = child("audio");
  ASSERT_NE(w, nullptr);
  // Each volume row has its own ID scope, so the "+" here is not the one of the master row.
  click(id_in(id_in(w, "arcade_music_volume"), "+"), panel);
  EXPECT_EQ(st.settings.arcade_music_volume, 100);
  EXPECT_EQ(st.settings.volume, 0) << "the master volume is its own row";

  // Setting the hook is enough to turn the labels to upper case; its return value plays no part in
  // the checks.
  st.arcade_hook = [](int32_t) -> int32_t { return 0; };
  draw(mxu_page_audio_draw);
  EXPECT_TRUE(shows("VOLUMEN DE MÚSICA"));
  EXPECT_TRUE(shows("VOLUMEN"));
  EXPECT_FALSE(shows("Volumen de música"));
}

TEST_F(Panels, DeviceLanguageMsu1AndSpuRows) {
  use(MXU_CONSOLE_SNES);
  draw(mxu_page_audio_draw);
  EXPECT_FALSE(shows(mxu_ui_tr("Output device")));
  EXPECT_FALSE(shows(mxu_ui_tr("LOCALIZATION")));
  EXPECT_FALSE(mxu_page_audio_has_options(&st));

  // The state keeps a pointer to these arrays, so they must last for every frame drawn from it.
  static const char* const devices[] = {"Speakers", "", "Headset"};
  static const char* const languages[] = {"English", "Español", "Français"};
  st.audio_list_names = devices;
  st.audio_list_count = 3;
  st.audio_choices = languages;
  st.audio_choice_count = 3;
  st.settings.audio_choice = -4;
  st.opt_audio_extras = st.opt_msu1 = 1;
  EXPECT_TRUE(mxu_page_audio_has_options(&st));
  draw(mxu_page_audio_draw);
  EXPECT_TRUE(shows(mxu_ui_tr("Output device")));
  EXPECT_TRUE(shows(mxu_ui_tr("(system default)"))) << "an empty device name";
  EXPECT_TRUE(shows(mxu_ui_tr("High-quality SPU")));
  EXPECT_TRUE(shows(mxu_ui_tr("(not set)")));
  EXPECT_TRUE(shows("English")) << "a negative language shows the first";
  click_in("audio", "###language");
  // (-4 + 1) % 3 is 0, so the click lands on the first language. The next click gives (0 + 1) % 3
  // = 1, "Español".
  EXPECT_EQ(st.settings.audio_choice, 0) << "(language + 1) modulo the count";
  click_in("audio", "###language");
  EXPECT_TRUE(shows("Español"));
  // The last valid index is 2, so 9 has to be limited before the name is looked up.
  st.settings.audio_choice = 9;
  page_frame(panel);
  EXPECT_TRUE(shows("Français")) << "past the end shows the last";
  click_in("audio", "##spuhq");
  EXPECT_EQ(st.settings.spu_hq, 1);
  click_in("audio", mxu_ui_tr("Enable MSU-1 music"));
  EXPECT_EQ(st.settings.msu1_enabled, 1);
}

TEST_F(Panels, Msu1FolderCompletionCutsOnAWholeCharacter) {
  mxu_cb_audio_path_picked(&st, "/music/msu");
  EXPECT_STREQ(st.settings.msu1_dir, "/music/msu");
  mxu_cb_audio_path_picked(&st, nullptr);
  EXPECT_STREQ(st.settings.msu1_dir, "/music/msu") << "a cancelled picker changes nothing";
  std::string long_path(510, 'a');
  long_path += "é";  // bytes 511 and 512
  // The text is 512 bytes long. A plain cut at 511 would keep only the first byte of "é" and leave
  // broken UTF-8, so the copy stops at 510.
  mxu_cb_audio_path_picked(&st, long_path.c_str());
  EXPECT_EQ(strlen(st.settings.msu1_dir), 510u);
}

TEST_F(Panels, TwoColumnsFixHeightOnlyWithoutExtraRows) {
  g_mxu_settings_two_columns = 1;
  draw(mxu_page_audio_draw);
  ImGuiWindow* w = child("audio");
  ASSERT_NE(w, nullptr);
  // The flag marks the fixed-height form of the panel. The arcade rows below take it away, so the
  // longer list can scroll with the wheel.
  EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoScrollWithMouse);
  st.arcade_display = 1;
  draw(mxu_page_audio_draw);
  EXPECT_FALSE(child("audio")->Flags & ImGuiWindowFlags_NoScrollWithMouse);
}

// ---- visibility ----

// Input: psx with three seats or more, or the game's extra switch. System:
// a BIOS is needed and none is built in. Solar: the game's sensor.
TEST_F(Panels, WhichPanelsShow) {
  struct Case {
    MxuConsoleIndex console;
    int players, input_extra, needs_bios, builtin, solar;
    bool input, system, solar_shown;
  };
  // In order: two psx seats show nothing; three show Input, and the missing BIOS shows System;
  // three nds seats do not count and a built-in BIOS hides System; the extra switch shows Input
  // with a single seat.
  const Case cases[] = {
      {MXU_CONSOLE_PSX, 2, 0, 0, 0, 0, false, false, false}, {MXU_CONSOLE_PSX, 3, 0, 1, 0, 0, true, true, false},
      {MXU_CONSOLE_NDS, 3, 0, 1, 1, 0, false, false, false}, {MXU_CONSOLE_NDS, 1, 1, 0, 0, 1, true, false, true},
  };
  for (const Case& c : cases) {
    use(c.console);
    st.player_count = c.players;
    st.opt_input_extra = (uint8_t)c.input_extra;
    st.needs_bios = (uint8_t)c.needs_bios;
    st.bios_builtin = (uint8_t)c.builtin;
    st.opt_solar = (uint8_t)c.solar;
    EXPECT_EQ(mxu_page_input_visible(&st) != 0, c.input) << &c - cases;
    EXPECT_EQ(mxu_page_system_visible(&st) != 0, c.system) << &c - cases;
    EXPECT_EQ(mxu_page_solar_visible(&st) != 0, c.solar_shown) << &c - cases;
  }
}

// ---- input ----

TEST_F(Panels, MultitapOffMovesTheControllerPageIntoTwoSeats) {
  use(MXU_CONSOLE_PSX);
  st.player_count = 4;
  st.settings.multitap = 1;
  // Seats count from 0, so this is the third. Without the multitap only seats 0 and 1 remain, and
  // the page has to move to 1 or it would edit a seat that is gone.
  st.bind_player = 2;
  st.input_mode = 2;
  draw(mxu_page_input_draw);
  EXPECT_TRUE(shows(mxu_ui_tr("Multitap")));
  EXPECT_FALSE(shows(mxu_ui_tr("Multitap analog (hack)"))) << "digital-only input mode";
  click_in("input", mxu_ui_tr("Multitap"));
  EXPECT_EQ(st.settings.multitap, 0);
  EXPECT_EQ(st.bind_player, 1);

  // The result is the smallest of the player, the last seat (players - 1) and 7 with the multitap
  // or 1 without: 9 of 12 gives 7, 5 of 4 gives 3. With no players it is 0, not -1.
  const int cases[][4] = {// player, players, multitap on, result
                          {7, 12, 1, 7}, {9, 12, 1, 7}, {3, 4, 1, 3}, {5, 4, 1, 3}, {1, 4, 0, 1}, {0, 0, 1, 0}};
  for (const auto& c : cases) EXPECT_EQ(mxu_page_input_limit_player(c[0], c[1], c[2] != 0), c[3]) << c[0] << "/" << c[1];
}

TEST_F(Panels, VirtualStylusStoresOneOrMinusOne) {
  use(MXU_CONSOLE_NDS);
  st.opt_input_extra = 1;
  // Any negative value counts as off, so the click turns the stylus on and stores a plain 1.
  st.settings.stylus = -5;
  draw(mxu_page_input_draw);
  click_in("input", mxu_ui_tr("Virtual Stylus"));
  EXPECT_EQ(st.settings.stylus, 1);
  st.settings.stylus = 0;  // 0 counts as on
  click_in("input", mxu_ui_tr("Virtual Stylus"));
  EXPECT_EQ(st.settings.stylus, -1);
}

// ---- system ----

TEST_F(Panels, GbaNeedsARetailBiosThenOffersClearWithItsTooltip) {
  use(MXU_CONSOLE_GBA);
  st.needs_bios = 1;
  draw(mxu_page_system_draw);
  EXPECT_TRUE(shows(mxu_ui_tr("Retail GBA BIOS required")));
  EXPECT_TRUE(shows(mxu_ui_tr("Browse")));
  EXPECT_FALSE(shows(mxu_ui_tr("Clear")));

  strcpy(st.settings.bios_path, "/bios/gba_bios.bin");
  // The path was written straight into the state, so one more frame is needed before the panel
  // shows it and its Clear button.
  page_frame(panel);
  EXPECT_TRUE(shows("/bios/gba_bios.bin"));
  EXPECT_TRUE(shows(mxu_ui_tr("Clear")));
  const char* tip = mxu_ui_tr("Remove this selection. A retail GBA BIOS is required before the game can launch.");
  ASSERT_TRUE(hover(id_in(child("system"), mxu_ui_tr("Clear"))));
  rest(kMxuUiHoverDelay - 0.1f);
  EXPECT_STREQ(g_mxu_ui_last_tooltip, "") << "not before the hover delay";
  // The mouse has not moved, so the hover time goes on: 0.1 seconds short of the delay plus 0.2 is
  // past it.
  rest(0.2f);
  EXPECT_STREQ(g_mxu_ui_last_tooltip, tip);
  click_in("system", mxu_ui_tr("Clear"));
  EXPECT_STREQ(st.settings.bios_path, "");
}

TEST_F(Panels, PsxOpenBiosAndTheFmvRequest) {
  use(MXU_CONSOLE_PSX);
  st.needs_bios = 1;
  st.fmv_optimize_fn = [](const char*, char*, int32_t, char*, int32_t, MxuJobProgressFn, MxuJob*) -> int32_t {
    return 1;
  };
  draw(mxu_page_system_draw);
  EXPECT_TRUE(shows(mxu_ui_tr("OpenBIOS")));
  EXPECT_TRUE(shows(mxu_ui_tr("Use OpenBIOS")));
  const char* tip = mxu_ui_tr("OpenBIOS is already selected.");
  // With no BIOS path set, OpenBIOS is in use and its button is disabled. The tooltip must still
  // explain why.
  ASSERT_TRUE(hover(id_in(child("system"), mxu_ui_tr("Use OpenBIOS")))) << "a disabled button still has its place";
  rest(kMxuUiHoverDelay + 0.1f);
  EXPECT_STREQ(g_mxu_ui_last_tooltip, tip) << "the tooltip shows while disabled";

  // Disabled buttons take no navigation, so these are mouse clicks.
  const ImGuiID fmv = id_in(child("system"), mxu_ui_tr("Optimize FMV Playback"));
  mouse_click(fmv);
  EXPECT_EQ(st.ask_fmv_optimize, 0) << "no disc selected";
  rest(kMxuUiHoverDelay + 0.1f);
  EXPECT_STREQ(g_mxu_ui_last_tooltip, mxu_ui_tr("Select a disc image first."));
  // From here one condition fails at a time: first the size text is "--", then a job runs. Only
  // when a game is selected, its size is known and no job runs does the click set the request.
  st.game_selected = 1;
  strcpy(st.game_path, "/games/disc.cue");
  strcpy(st.file_size_text, "--");
  mouse_click(fmv);
  EXPECT_EQ(st.ask_fmv_optimize, 0) << "no size known";
  strcpy(st.file_size_text, "512 MB");
  st.job_running = 1;
  mouse_click(fmv);
  EXPECT_EQ(st.ask_fmv_optimize, 0) << "a job runs";
  st.job_running = 0;
  mouse_click(fmv);
  EXPECT_EQ(st.ask_fmv_optimize, 1);
}

TEST_F(Panels, FdsBiosRowShowsItsStatus) {
  st.needs_bios = 1;
  st.bios_name = "FDS BIOS";
  draw(mxu_page_system_draw);
  EXPECT_TRUE(shows(mxu_ui_tr("Not selected")));
  EXPECT_TRUE(shows((std::string("FDS BIOS ") + mxu_ui_tr("required")).c_str()));
  EXPECT_TRUE(shows(mxu_ui_tr("Select BIOS...")));
  EXPECT_FALSE(shows(mxu_ui_tr("Clear")));

  // A good BIOS with no path chosen by the user reads as found automatically.
  st.bios_ok = 1;
  page_frame(panel);
  EXPECT_TRUE(shows(mxu_ui_tr("Found automatically")));
  EXPECT_TRUE(shows((std::string("FDS BIOS ") + mxu_ui_tr("OK")).c_str()));

  strcpy(st.settings.bios_path, "/bios/disksys.rom");
  strcpy(st.bios_status, "FDS BIOS: checksum does not match");
  // bios_ok is still 1 from above, yet the error text has to be shown together with the chosen
  // path.
  st.bios_error = 1;
  page_frame(panel);
  EXPECT_TRUE(shows("/bios/disksys.rom"));
  EXPECT_TRUE(shows("FDS BIOS: checksum does not match"));
  EXPECT_TRUE(shows(mxu_ui_tr("Clear")));
}

// ---- solar ----

TEST_F(Panels, PostalCodeAndCountryAreStoredTrimmed) {
  // The other solar settings are still zero or empty, so the next checks cover the defaults:
  // country "us", 900 W/m² and live mode.
  st.opt_solar = 1;
  draw(mxu_page_solar_draw);
  EXPECT_TRUE(shows(mxu_ui_tr("(not set — sensor stays dark)")));
  EXPECT_TRUE(shows("us"));
  EXPECT_TRUE(shows("900 W/m²")) << "full sun 0 shows 900";
  EXPECT_TRUE(shows((std::string(mxu_ui_tr("Live")) + " ✓").c_str()));

  click_in("solar", mxu_ui_tr("Edit"));
  ASSERT_TRUE(g_mxu_solar_zip_editing);
  // Writes the edit buffer in place of typing. Save then trims blanks and tabs at both ends before
  // it stores the code.
  strcpy(g_mxu_solar_zip_edit, "  12345 \t");
  click_in("solar", mxu_ui_tr("Save"));
  EXPECT_FALSE(g_mxu_solar_zip_editing);
  EXPECT_STREQ(st.settings.solar_postal_code, "12345");

  // The postal code and the country both have an Edit button. The "##cc" suffix is not displayed
  // but gives the second one its own ID.
  click_in("solar", (std::string(mxu_ui_tr("Edit")) + "##cc").c_str());
  ASSERT_TRUE(g_mxu_solar_cc_editing);
  // The field opens with the stored text, which is empty; the "us" on display is only the default.
  EXPECT_STREQ(g_mxu_solar_cc_edit, "");
  strcpy(g_mxu_solar_cc_edit, " de");
  click_in("solar", (std::string(mxu_ui_tr("Cancel")) + "##cc").c_str());
  EXPECT_FALSE(g_mxu_solar_cc_editing);
  EXPECT_STREQ(st.settings.solar_country, "") << "Cancel stores nothing";

  // Eight bytes hold seven characters and the terminator, so "abcdefghij" is cut to "abcdefg".
  // Blanks inside the text stay.
  char out[8];
  const char* cases[][2] = {{"\t ca  ", "ca"}, {"   ", ""}, {"abcdefghij", "abcdefg"}, {"a b", "a b"}};
  for (const auto& c : cases) {
    mxu_page_solar_trim(c[0], out, sizeof out);
    EXPECT_STREQ(out, c[1]) << "[" << c[0] << "]";
  }
}

TEST_F(Panels, FixedModeShowsTheLevelOnly) {
  st.opt_solar = 1;
  st.settings.solar_fixed = 1;
  st.settings.solar_level = 12;
  draw(mxu_page_solar_draw);
  EXPECT_TRUE(shows("8 / 8")) << "shown clamped";
  EXPECT_FALSE(shows(mxu_ui_tr("Postal code")));
  EXPECT_FALSE(shows("W/m²"));
  click_in("solar", "###live");
  EXPECT_EQ(st.settings.solar_fixed, 0);
  // draw() calls the panel directly, so it is still on screen with the sensor off, and the click
  // has to be refused by the panel itself.
  st.opt_solar = 0;
  click_in("solar", "###fixed");
  EXPECT_EQ(st.settings.solar_fixed, 0) << "stored only with the solar sensor";
}

// ---- hotkeys ----

TEST_F(Panels, HotkeyMaskAndColumns) {
  EXPECT_EQ(mxu_page_hotkeys_mask(&st), 0u) << "nes has none";
  use(MXU_CONSOLE_GBA);
  st.opt_solar = 1;
  // Bits 0, 2 and 4 to 9, joined by bits 11 to 13.
  EXPECT_EQ(mxu_page_hotkeys_mask(&st), 0x3F5u | 0x3800u);
  st.console = nullptr;
  st.opt_solar = 0;
  st.opt_hotkeys_extra = 1;
  // Without a console the mask still has bits 0 to 10, and bit 16 is set as well.
  EXPECT_EQ(mxu_page_hotkeys_mask(&st), 0x107FFu);

  // Widths inside the panel, past its padding.
  use(MXU_CONSOLE_SNES);
  draw(mxu_page_hotkeys_draw);
  ASSERT_NE(child("hotkeys"), nullptr);
  // The column count depends on the width inside the panel. Its padding is measured once and added
  // to the display, so the widths below are the inner ones.
  const float padding = display.x - child("hotkeys")->ContentRegionRect.GetWidth();
  for (float width : {600.0f, 559.0f, 840.0f}) {
    display = ImVec2(width + padding, 700);
    draw(mxu_page_hotkeys_draw);
    ImGuiWindow* w = child("hotkeys");
    ASSERT_NE(w, nullptr);
    ImGuiTable* table = ImGui::TableFindByID(id_in(w, "hk"));
    ASSERT_NE(table, nullptr);
    // The limits are inclusive: 840 gives three columns and 600 two, while 559, one pixel short of
    // 560, gives one.
    EXPECT_EQ(table->ColumnsCount, width >= 840 ? 3 : width >= 560 ? 2 : 1) << width;
  }
  EXPECT_EQ(mxu_page_hotkeys_columns(560), 2);
  EXPECT_EQ(mxu_page_hotkeys_columns(559), 1);
}

TEST_F(Panels, HotkeyClickArmsItsCapture) {
  use(MXU_CONSOLE_SNES);
  strcpy(st.hotkey_labels[0], "F11");
  // Starts with another capture running, which the click on a hotkey has to end so that two
  // captures never wait for the same key.
  st.capture_active = 1;
  st.capture_hotkey = 1;
  draw(mxu_page_hotkeys_draw);
  EXPECT_TRUE(shows("F11"));
  EXPECT_TRUE(shows(mxu_ui_tr("(unbound)")));
  EXPECT_TRUE(shows(mxu_ui_tr("Save states menu"))) << "snes has bit 15";
  EXPECT_FALSE(shows(mxu_ui_tr("Fast-forward toggle")));
  EXPECT_FALSE(shows(mxu_ui_tr("Open launcher")));
  const ImGuiID table = id_in(child("hotkeys"), "hk");
  // The scope number is the hotkey's index, so this click must store 2. "###key" keeps the ID
  // steady while the button's text changes to the press prompt.
  click(id_in(scope(table, 2), "###key"), panel);
  EXPECT_EQ(st.hotkey_capture, 1);
  EXPECT_EQ(st.hotkey_capture_index, 2);
  EXPECT_EQ(st.capture_active, 0);
  EXPECT_EQ(st.capture_hotkey, 0);
  EXPECT_TRUE(shows(mxu_ui_tr("[ press... ]")));
}

// ---- glyphs ----

// The texts "%d W/m²", "SÍ", "✓", "×", "—" and "→" need their glyphs in the
// test font and in the launcher's own fonts.
TEST_F(Panels, GlyphsOfThePanelTexts) {
  const ImWchar needed[] = {0xB2, 0xCD, 0xD7, 0x2713, 0x2014, 0x2192};
  // FindGlyphNoFallback gives null for a missing glyph, where the plain lookup would return the
  // replacement glyph and hide the gap.
  for (ImWchar c : needed)
    EXPECT_NE(ImGui::GetIO().Fonts->Fonts[0]->FindGlyphNoFallback(c), nullptr) << "test font U+" << std::hex << (int)c;
  const std::string fonts = std::string(CYC_BINARY_DIR) + "/assets/fonts/";
  const std::string main_font = fonts + "PixelifySans.ttf", symbols = fonts + "NotoSansSymbols2-Regular.ttf";
  // Opened first so that a missing font file is reported by its name rather than as a row of
  // missing glyphs.
  for (const std::string& f : {main_font, symbols}) {
    FILE* file = fopen(f.c_str(), "rb");
    ASSERT_NE(file, nullptr) << f << " is built with the program";
    fclose(file);
  }
  // The symbol font is passed beside the main one, and the check below looks only in Fonts[0], so
  // all six glyphs must be reachable through that one font.
  mxu_ui_setup_fonts(&theme, 1.0f, main_font.c_str(), nullptr, symbols.c_str(), nullptr, false);
  for (ImWchar c : needed)
    EXPECT_NE(ImGui::GetIO().Fonts->Fonts[0]->FindGlyphNoFallback(c), nullptr) << "launcher font U+" << std::hex << (int)c;
}

}  // namespace

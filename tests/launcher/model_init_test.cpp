// The model start: descriptor + settings -> state, the netplay defaults
// through a fake service, and the once-per-process code-page line.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "launcher/mxu_model.h"
#include "launcher_fixture.h"

namespace {

using mxutest::TempFolders;

// Holds four rows, the last with an empty path. Passed with a count of 4 it must still give three
// discs; passed with 3, the last row is not offered at all.
const MxuDiscRow kThreeDiscs[] = {
    {1, "Disc 1", "d1.bin"}, {2, "Disc 2", "d2.bin"}, {3, "Disc 3", "d3.bin"}, {4, "Disc 4", ""}};

// Only its address matters: the checks ask whether the pointer was kept or cleared, and do not
// call it.
int dummy_job(const char*, char*, int, char*, int, MxuJobProgressFn, MxuJob*) { return 1; }

// One row of the table. setup changes a zeroed descriptor and zeroed settings, then
// mxu_model_init() runs, then check reads the resulting state.
struct InitCase {
  const char* name;
  std::function<void(MxuLauncherDesc&, MxuLauncherSettings&)> setup;
  std::function<void(const MxuLauncherState&)> check;
};

class ModelInit : public TempFolders {};

// Each row changes only the fields it is about, so whatever else it sees comes from zeros. The
// rows share one state object, which means an init must also overwrite what the row before it
// left.
TEST_F(ModelInit, DescriptorAndSettingsTable) {
  const InitCase cases[] = {
      {"zero descriptor", [](MxuLauncherDesc&, MxuLauncherSettings&) {},
       [](const MxuLauncherState& s) {
         EXPECT_STREQ(s.title, "Unknown Game");
         EXPECT_STREQ(s.region, "");
         EXPECT_STREQ(s.media_noun, "ROM");
         EXPECT_EQ(s.player_count, 2);
         EXPECT_EQ(s.expected_sha256_count, 0u);
         EXPECT_EQ(s.known_dumps, nullptr);
         EXPECT_EQ(s.shortcut_menu_index, -1);
         // Compares addresses: the state points into the shared console table, and a descriptor
         // without a console name gets the SNES entry.
         EXPECT_EQ(s.console, &g_mxu_consoles[MXU_CONSOLE_SNES]);
         EXPECT_EQ(s.verdict, MXU_VERDICT_NONE);
         EXPECT_STREQ(s.file_name, "(none)");
         EXPECT_STREQ(s.file_size_text, "--");
         EXPECT_EQ(s.disc_index, -1);
         EXPECT_EQ(s.page, MXU_PAGE_DASHBOARD);
         EXPECT_EQ(s.setup_step, 1);
         EXPECT_EQ(s.job_fraction, -1.0f);
         EXPECT_EQ(s.toolchain_auto, 1);
         EXPECT_EQ(s.lobby_sel, -1);
         EXPECT_EQ(s.input_delay, 6);
         EXPECT_EQ(s.input_prediction, 10);
         EXPECT_EQ(s.rollback, 1);
         EXPECT_STREQ(s.direct_host, "127.0.0.1");
         EXPECT_STREQ(s.preferred_port, "7777");
         EXPECT_STREQ(s.host_ip, "Detecting...");
         // The settings came in as zeros, so 50, 15 and 2 show that a zero here is read as "not
         // set" and replaced by the default.
         EXPECT_EQ(s.settings.rewind_depth, 50);
         EXPECT_EQ(s.settings.rewind_interval, 15);
         EXPECT_EQ(s.settings.ff_speed, 2);
         EXPECT_EQ(s.settings.memcard_enabled[0], 1);
         EXPECT_EQ(s.bios_ok, 1);
         // The first player gets keyboard defaults for labels 0 to 11 and the second starts
         // unbound. Index 12 is past the console's last button, so its label is empty and not
         // "(unbound)".
         EXPECT_STREQ(s.key_labels[0][0], "Up");
         EXPECT_STREQ(s.key_labels[0][11], "RShift");
         EXPECT_STREQ(s.key_labels[1][0], "(unbound)");
         EXPECT_STREQ(s.pad_labels[0][11], "(unbound)");
         EXPECT_STREQ(s.key_labels[0][12], "");
       }},
      {"counts with NULL lists",
       [](MxuLauncherDesc& d, MxuLauncherSettings&) {
         // The list pointers stay null, so the counts must fall to 0; otherwise code that loops up
         // to a count would read through a null list.
         d.known_dump_count = 3;
         d.game_pattern_count = 2;
         d.bios_pattern_count = 4;
         d.texture_filter_count = 2;
       },
       [](const MxuLauncherState& s) {
         EXPECT_EQ(s.known_dump_count, 0);
         EXPECT_EQ(s.game_pattern_count, 0);
         EXPECT_EQ(s.bios_pattern_count, 0);
         EXPECT_EQ(s.texture_filter_count, 0);
       }},
      {"netplay flag without service",
       [](MxuLauncherDesc& d, MxuLauncherSettings&) {
         // Static because the descriptor keeps only the pointer, and init runs after this lambda
         // has returned. A plain local array would be gone by then.
         static const char* const labels[] = {"a", "b"};
         // net_service stays null, so the flag alone must not turn netplay on, and the view sizes
         // given with it are dropped too.
         d.netplay_enabled = 1;
         d.view_size_labels = labels;
         d.view_size_count = 2;
       },
       [](const MxuLauncherState& s) {
         EXPECT_EQ(s.netplay_enabled, 0);
         EXPECT_EQ(s.view_size_count, 0);
       }},
      {"players 0", [](MxuLauncherDesc& d, MxuLauncherSettings&) { d.player_count = 0; },
       [](const MxuLauncherState& s) { EXPECT_EQ(s.player_count, 2); }},
      {"players 12 on nes",
       [](MxuLauncherDesc& d, MxuLauncherSettings&) {
         // The upper limit depends on the console: the same 12 becomes 4 here and 8 on the
         // PlayStation row, while 0 becomes 2.
         d.player_count = 12;
         d.console_name = "NINTENDO ENTERTAINMENT SYSTEM";
       },
       [](const MxuLauncherState& s) { EXPECT_EQ(s.player_count, 4); }},
      {"players 12 on psx",
       [](MxuLauncherDesc& d, MxuLauncherSettings&) {
         d.player_count = 12;
         d.console_name = "PLAYSTATION";
       },
       [](const MxuLauncherState& s) { EXPECT_EQ(s.player_count, 8); }},
      {"rewind 30, width 1000",
       [](MxuLauncherDesc& d, MxuLauncherSettings& st) {
         d.opt_window_size = 1;
         // An interval of 30 comes down to 15, but the depth of 150 is accepted as it is. The
         // width of 1000 becomes 960.
         st.rewind_interval = 30;
         st.rewind_depth = 150;
         st.window_width = 1000;
       },
       [](const MxuLauncherState& s) {
         EXPECT_EQ(s.settings.rewind_interval, 15);
         EXPECT_EQ(s.settings.rewind_depth, 150);
         EXPECT_EQ(s.settings.window_width, 960);
       }},
      {"disc 0 of three",
       [](MxuLauncherDesc& d, MxuLauncherSettings& st) {
         d.discs = kThreeDiscs;
         d.disc_count = 4;
         // settings.disc counts from 1 and disc_index from 0. The unset 0 becomes disc 1, which is
         // index 0.
         st.disc = 0;
       },
       [](const MxuLauncherState& s) {
         EXPECT_EQ(s.disc_count, 3);
         EXPECT_EQ(s.disc_index, 0);
         EXPECT_EQ(s.settings.disc, 1);
       }},
      {"disc 9 of three",
       [](MxuLauncherDesc& d, MxuLauncherSettings& st) {
         d.discs = kThreeDiscs;
         d.disc_count = 3;
         // Past the end, so the last disc is taken: number 3, index 2.
         st.disc = 9;
       },
       [](const MxuLauncherState& s) {
         EXPECT_EQ(s.disc_index, 2);
         EXPECT_EQ(s.settings.disc, 3);
       }},
      {"dead zone 37",
       [](MxuLauncherDesc& d, MxuLauncherSettings& st) {
         d.shared_deadzone = 1;
         st.deadzone[0] = 37;
         // With a shared dead zone the first player's value rules. Its 37 becomes 35 and is copied
         // over this 5.
         st.deadzone[1] = 5;
       },
       [](const MxuLauncherState& s) {
         EXPECT_EQ(s.settings.deadzone[0], 35);
         EXPECT_EQ(s.settings.deadzone[1], 35);
       }},
      {"dead zone 80",
       [](MxuLauncherDesc& d, MxuLauncherSettings& st) {
         d.shared_deadzone = 1;
         // Above the upper limit: 80 is cut to 50, and the second player's unset 0 follows it.
         st.deadzone[0] = 80;
       },
       [](const MxuLauncherState& s) {
         EXPECT_EQ(s.settings.deadzone[0], 50);
         EXPECT_EQ(s.settings.deadzone[1], 50);
       }},
      {"when-setup cleared",
       [](MxuLauncherDesc& d, MxuLauncherSettings&) {
         // setup_enabled stays 0, so the fields that serve only the setup wizard must be dropped
         // although the descriptor fills them. The FMV callback is set as a contrast, since it
         // must survive.
         d.rebuild_fn = dummy_job;
         d.generate_label = "Generate";
         d.toolchain_enabled = 1;
         d.build_after_disc = 1;
         d.fmv_optimize_fn = dummy_job;
       },
       [](const MxuLauncherState& s) {
         EXPECT_EQ(s.rebuild_fn, nullptr);
         EXPECT_EQ(s.generate_label, nullptr);
         EXPECT_EQ(s.toolchain_enabled, 0);
         EXPECT_EQ(s.build_after_disc, 0);
         EXPECT_NE(s.fmv_optimize_fn, nullptr);  // not a setup field
         EXPECT_EQ(s.setup_open, 0);
       }},
      {"when-setup kept, wizard opens without a game",
       [](MxuLauncherDesc& d, MxuLauncherSettings&) {
         // The same rebuild fields as in the row before, now kept because setup is on. No game is
         // given, so the wizard opens by itself.
         d.setup_enabled = 1;
         d.rebuild_fn = dummy_job;
         d.generate_label = "Generate";
       },
       [](const MxuLauncherState& s) {
         EXPECT_NE(s.rebuild_fn, nullptr);
         EXPECT_STREQ(s.generate_label, "Generate");
         EXPECT_EQ(s.setup_open, 1);
       }},
      {"patching off without the option",
       [](MxuLauncherDesc&, MxuLauncherSettings& st) {
         // The descriptor does not offer patching, so a patch saved in the settings must lose its
         // flag, its path and its checksum together.
         st.patch_enabled = 1;
         snprintf(st.patch_path, sizeof st.patch_path, "x.ips");
         snprintf(st.patched_sha1, sizeof st.patched_sha1, "abc");
       },
       [](const MxuLauncherState& s) {
         EXPECT_EQ(s.settings.patch_enabled, 0);
         EXPECT_STREQ(s.settings.patch_path, "");
         EXPECT_STREQ(s.settings.patched_sha1, "");
       }},
      {"speeds, shortcuts, aspect mask",
       [](MxuLauncherDesc& d, MxuLauncherSettings& st) {
         static const int32_t keys[8] = {41, 68, 3, 4, 5, 6, 7, 8};
         static const int32_t pads[8] = {11, 0, 0, 0, 0, 0, 0, 0};
         // The minimum is above the maximum. The minimum wins, so both end at 3, and the speed of
         // 10 set below is then forced into that one-value range.
         d.speed_min = 3;
         d.speed_max = 1;
         d.shortcut_count = 2;
         // Valid indexes for two shortcuts are 0 and 1, so 2 is brought back to the last one, 1.
         d.shortcut_menu_index = 2;
         d.shortcut_keys = keys;
         d.shortcut_pad = pads;
         // Binary 101: bits 0 and 2 are set. The saved display_aspect of 1 asks for bit 1, which
         // is clear, so it falls back to 0.
         d.aspect_mask = 0x5;  // 4:3 and 21:9
         st.ff_speed = 10;
         st.shortcut_keys[1] = 99;
         st.display_aspect = 1;
       },
       [](const MxuLauncherState& s) {
         EXPECT_EQ(s.speed_min, 3);
         EXPECT_EQ(s.speed_max, 3);
         EXPECT_EQ(s.settings.ff_speed, 3);
         EXPECT_EQ(s.shortcut_menu_index, 1);
         EXPECT_EQ(s.settings.shortcut_keys[0], 41);  // unbound took the default
         EXPECT_EQ(s.settings.shortcut_keys[1], 99);  // bound kept
         EXPECT_EQ(s.settings.shortcut_pads[0], 11);
         // The state keeps the descriptor's default, 68, beside the user's own 99 in the settings.
         EXPECT_EQ(s.shortcut_keys[1], 68);
         EXPECT_EQ(s.settings.display_aspect, 0);
       }},
      {"renderer ids, mouse and motion defaults",
       [](MxuLauncherDesc& d, MxuLauncherSettings& st) {
         static const char* const ids[] = {"sw", "gl", "vk"};
         d.opt_renderer = 1;
         d.renderer_ids = ids;
         d.renderer_count = 3;
         d.opt_mouse = 1;
         d.opt_motion = 1;
         // The saved name and the saved index disagree. The name decides: "vk" is third in the
         // list, so the index becomes 2.
         snprintf(st.renderer_name, sizeof st.renderer_name, "vk");
         st.renderer_index = 0;
       },
       [](const MxuLauncherState& s) {
         EXPECT_EQ(s.settings.renderer_index, 2);
         EXPECT_STREQ(s.settings.renderer_name, "vk");
         EXPECT_EQ(s.settings.input_source[0], 1);
         EXPECT_FLOAT_EQ(s.settings.mouse_sensitivity, 0.06f);
         EXPECT_EQ(s.settings.mouse_invert_y, 1);
         EXPECT_EQ(s.settings.mouse_buttons[2], -1);
         EXPECT_FLOAT_EQ(s.settings.gyro_sensitivity, 1.0f);
       }},
  };
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.name);
    MxuLauncherDesc d{};
    auto settings = std::make_unique<MxuLauncherSettings>();
    // Fills the settings with zero bytes, so a field the row does not set reaches init as 0 and
    // shows its default.
    memset(settings.get(), 0, sizeof *settings);
    c.setup(d, *settings);
    mxu_model_init(state_.get(), settings.get(), &d, nullptr);
    c.check(*state_);
  }
  // No descriptor at all gives the zero descriptor's state.
  mxu_model_init(state_.get(), nullptr, nullptr, "");
  EXPECT_STREQ(state_->title, "Unknown Game");
  EXPECT_EQ(state_->player_count, 2);
  EXPECT_EQ(state_->shortcut_menu_index, -1);
}

// ---- A fake net service -------------------------------------------------

struct FakeNet {
  // Longer than the state's buffer, to make init cut it: 400 characters go in and 255 plus the
  // terminator are kept.
  std::string url = std::string(400, 'u');
  // A sum of the notified values, so 1 means a single "on" and a repeated notice would show as 2.
  int notified = 0;
  int max_players_told = 0;
};
// fake_notify() receives no context pointer, so the fakes reach their data through this global. It
// points at a local of the test and is valid only while that test runs.
FakeNet* g_fake = nullptr;

const char* fake_url(void*) { return g_fake->url.c_str(); }
const char* fake_name(void*) { return "Vorn"; }
// Differs from the descriptor's player_count of 2, so a 6 in host_max_players can only have come
// from the service.
int fake_max_players(void*, int) { return 6; }
// Records the number passed on, which lets the test see that init told the service the same
// maximum it stored in the state.
int fake_set_max(void*, int n) {
  g_fake->max_players_told = n;
  return 0;
}
int fake_in_lobby(void*) { return 1; }
int fake_rollback(void*) { return 1; }
// Below the smallest accepted delay of 2, so init must use its default of 6 instead.
int fake_delay(void*) { return 1; }
void fake_notify(int on) { g_fake->notified += on; }

TEST_F(ModelInit, NetplayDefaultsFromTheService) {
  FakeNet fake;
  g_fake = &fake;
  MxuNetService net{};
  net.get_lobby_url = fake_url;
  net.get_default_player_name = fake_name;
  net.max_players_for = fake_max_players;
  net.set_max_players = fake_set_max;
  net.in_lobby = fake_in_lobby;
  net.get_rollback = fake_rollback;
  net.get_input_delay = fake_delay;
  MxuLauncherDesc d{};
  d.netplay_enabled = 1;
  // The part missing in the "netplay flag without service" row; with both the flag and the service
  // present, netplay stays on.
  d.net_service = &net;
  d.player_count = 2;
  d.start_on_lobbies = 1;
  // Another text that is too long: 200 characters go in and 95 are kept. The string must outlive
  // the init call, since the descriptor only points at it.
  std::string lobby(200, 'L');
  d.start_lobby = lobby.c_str();
  d.room_notify = fake_notify;
  // No settings are given, so the player name is empty at first and is filled from the service.
  // The name field and the lobby title, "Vorn's Lobby", are then built from it.
  mxu_model_init(state_.get(), nullptr, &d, nullptr);
  const MxuLauncherState& s = *state_;
  EXPECT_EQ(s.netplay_enabled, 1);
  EXPECT_STREQ(s.settings.player_name, "Vorn");
  EXPECT_STREQ(s.name_edit, "Vorn");
  EXPECT_STREQ(s.lobby_name, "Vorn's Lobby");
  EXPECT_EQ(strlen(s.lobby_url), 255u);  // cut to the buffer, terminated
  EXPECT_EQ(s.host_max_players, 6);
  EXPECT_EQ(fake.max_players_told, 6);
  EXPECT_EQ(s.page, MXU_PAGE_LOBBIES);
  EXPECT_EQ(s.lobbies_active, 1);
  EXPECT_EQ(s.room_flag, 1);
  EXPECT_EQ(fake.notified, 1);
  EXPECT_EQ(strlen(s.start_lobby), 95u);
  EXPECT_EQ(s.rollback, 1);     // the lobby's answer after set_max_players said 0
  EXPECT_EQ(s.input_delay, 6);  // an answer below 2 gives 6
  // fake goes out of scope here, so the global must not keep pointing at it.
  g_fake = nullptr;
}

// Stands in for the system query, so the warning can be tested on a machine whose real code page
// is UTF-8 or that has none.
uint32_t cp1252() { return 1252; }

TEST_F(ModelInit, CodePageLineOnceAcrossRuns) {
  // The hook is a global shared with the other tests in this process, so it is saved here and put
  // back before the first assertion that could leave the test early.
  auto saved = g_mxu_model_code_page;
  g_mxu_model_code_page = cp1252;
  testing::internal::CaptureStderr();
  mxu_model_init(state_.get(), nullptr, nullptr, nullptr);
  // The second run must stay silent. Both runs are inside one capture, so a repeated line would
  // appear in err.
  mxu_model_init(state_.get(), nullptr, nullptr, nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  g_mxu_model_code_page = saved;
  const std::string line =
      "[launcher] process code page is 1252, not UTF-8; paths with non-ASCII characters may not "
      "open\n";
  size_t first = err.find(line);
  ASSERT_NE(first, std::string::npos) << err;
  // Searches on from one character after the first match, so only a second copy of the line can be
  // found.
  EXPECT_EQ(err.find(line, first + 1), std::string::npos);
}

}  // namespace

// The launcher hand-over through a fake launcher window: the descriptor it
// is given, the settings it edits coming back, the results in both modes,
// the console tags, the digest, the BIOS status and the language change.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "game/arcade_launcher.h"
#include "game/arcade_main.h"
#include "game/shared/arcade_shared.h"
#include "host/cyc_config.h"
#include "host/cyc_diag.h"
#include "host/cyc_diag_mods.h"
#include "host/cyc_runtime.h"
#include "launcher/mods/mxu_mods_service.h"
#include "launcher/mxu_entry.h"
#include "tests/support/process.h"
#include "tests/game/synth.h"

namespace {

// What the fake launcher saw and does.
struct Fake {
  // Copied by value during the call, so a test can read it after the launcher has returned. The
  // pointers inside it are copied as they stand.
  MxuLauncherDesc desc;
  // rom reads "(null)" when the window gets a null path, which keeps that case apart from an empty
  // one.
  std::string title, rom;
  int result = 1;
  // Runs on g_mxu_settings_exchange while the window is open, the way a user's changes would. A
  // plain function pointer, so a test's lambda cannot capture.
  void (*edit)(MxuLauncherSettings*) = nullptr;
  const char* launch = "";
};
// Global because the window hook is a plain function and the fake has no context of its own to
// carry. SetUp resets it, so nothing leaks from one test to the next.
Fake s_fake;

// Takes the place of mxu_run_window through g_arcade_run_window. It records what it was given,
// then leaves its answers where the bridge picks them up: the settings exchange, g_mxu_launch_path
// and the return value.
int fake_window(const char* title, void*, const MxuLauncherDesc* desc, void*, const char* rom) {
  s_fake.desc = *desc;
  s_fake.title = title;
  s_fake.rom = rom ? rom : "(null)";
  if (s_fake.edit) s_fake.edit(g_mxu_settings_exchange);
  snprintf(g_mxu_launch_path, sizeof g_mxu_launch_path, "%s", s_fake.launch);
  return s_fake.result;
}

// Each test starts from default settings, no config path, menu mode off and no chosen ROM. The
// bridge reads these from globals, so both SetUp and TearDown have to put them back.
struct Bridge : ::testing::Test {
  CycSettings settings;
  void SetUp() override {
    s_fake = Fake{};
    g_arcade_run_window = fake_window;
    g_cyc_build.title = "Arcade Vorn Morvex";
    // With no config path the descriptor's path_file has no folder; DescriptorOfThisGame relies on
    // that.
    g_cyc_config_path[0] = 0;
    g_arcade_menu_mode = 0;
    g_arcade_rom_path[0] = 0;
    g_cyc_disk_program = 0;
    cyc_config_defaults(&settings);
  }
  void TearDown() override {
    g_arcade_run_window = mxu_run_window;
    g_arcade_menu_mode = 0;
    g_arcade_rom_path[0] = 0;
    g_cyc_disk_program = 0;
    // ConsoleTagsAndDigest leaves another tag here, and the descriptor tests expect the nes
    // profile.
    g_arcade_console_tag = "nes";
  }
  // Passes neither a BIOS choice nor a mods table. image is read as the ROM to offer and may be
  // overwritten with the ROM to play.
  int run(const char** image) { return arcade_run_launcher(&settings, image, nullptr, nullptr); }
};

TEST_F(Bridge, DescriptorOfThisGame) {
  const char* image = "/games/nestest.nes";
  run(&image);
  // A reference into s_fake, so the second run below changes what it shows.
  const MxuLauncherDesc& d = s_fake.desc;
  EXPECT_EQ("Arcade Vorn Morvex", s_fake.title);
  EXPECT_EQ("/games/nestest.nes", s_fake.rom);
  EXPECT_EQ(std::string("Arcade Vorn Morvex por ") + k_arcade_author_credit, d.title);
  EXPECT_STREQ("nes", d.console_id);
  EXPECT_STREQ("NINTENDO ENTERTAINMENT SYSTEM", d.console_name);
  EXPECT_STREQ("assets/img/arcade_vorn_logo.png", d.logo_path);
  EXPECT_EQ(2, d.player_count);
  EXPECT_EQ(0, d.opt_renderer) << "the profile's renderer option is overridden";
  EXPECT_EQ(1, d.opt_integer_scaling);
  EXPECT_EQ(0, d.opt_hd_textures);
  EXPECT_EQ(1, d.host_bindings);
  EXPECT_EQ(nullptr, d.arcade_hook) << "not the arcade menu";
  EXPECT_EQ(nullptr, d.window_slot);
  ASSERT_EQ(2, d.shortcut_count);
  EXPECT_STREQ("Men\xC3\xBA", d.shortcut_labels[0]);
  EXPECT_STREQ("Pantalla completa", d.shortcut_labels[1]);
  EXPECT_EQ(41, d.shortcut_keys[0]);
  EXPECT_EQ(11, d.shortcut_pad[0]);
  EXPECT_EQ(68, d.shortcut_keys[1]);
  EXPECT_EQ(0, d.shortcut_pad[1]);
  EXPECT_STREQ("rom.cfg", d.path_file) << "a settings path without a folder";
  ASSERT_NE(nullptr, d.credits_text);
  EXPECT_NE(nullptr, strstr(d.credits_text, "GRACIAS POR JUGAR"));
  // The digest of the tests' supported dump (synth.nes).
  ASSERT_EQ(1u, d.expected_sha256_count);
  uint8_t want[32];
  // The text file holds hex digits and the descriptor holds raw bytes, so the text is parsed
  // before the compare.
  ASSERT_TRUE(arcade_launcher_parse_digest(cyctest::read_text(synth::k_sha256).c_str(), want));
  EXPECT_EQ(0, memcmp(want, d.expected_sha256[0], 32));
  EXPECT_EQ(nullptr, d.bios_status_fn) << "no BIOS query passed";

  // The arcade menu: the hook, the preview callbacks, the shared window.
  g_arcade_menu_mode = 1;
  // The folder of this path is kept and the file name replaced: /data/config.ini gives
  // /data/rom.cfg.
  snprintf(g_cyc_config_path, sizeof g_cyc_config_path, "/data/config.ini");
  run(&image);
  EXPECT_EQ(arcade_launcher_open_rom, s_fake.desc.arcade_hook);
  EXPECT_EQ(&g_arcade_window, s_fake.desc.window_slot);
  EXPECT_NE(nullptr, s_fake.desc.live_frame_fn);
  EXPECT_NE(nullptr, s_fake.desc.raw_event_fn);
  EXPECT_EQ(0, s_fake.desc.rom_ready);
  EXPECT_STREQ("/data/rom.cfg", s_fake.desc.path_file);
  EXPECT_STREQ("/data/config.ini", s_fake.desc.config_path);
}

TEST_F(Bridge, ResultsInBothModes) {
  struct Case {
    // action is what the window returns and result what the bridge makes of it. Action 3 folds
    // into 2 in both modes, and in menu mode action 0 without a chosen ROM also gives 2.
    int menu, action;
    bool rom;
    int result;
  } cases[] = {
      {0, 0, false, 0}, {0, 1, false, 1}, {0, 2, false, 2}, {0, 3, false, 2},
      {1, 0, true, 0},  {1, 0, false, 2}, {1, 1, true, 1},  {1, 2, true, 2}, {1, 3, true, 2},
  };
  for (const Case& c : cases) {
    g_arcade_menu_mode = (uint8_t)c.menu;
    snprintf(g_arcade_rom_path, sizeof g_arcade_rom_path, "%s", c.rom ? "/chosen/game.nes" : "");
    s_fake.result = c.action;
    // Left empty in menu mode, so the ROM that comes back there can only be the one in
    // g_arcade_rom_path.
    s_fake.launch = c.menu ? "" : "/launched/game.nes";
    const char* image = "/given.nes";
    EXPECT_EQ(c.result, run(&image)) << "menu " << c.menu << " action " << c.action;
    // A pointer compare: in menu mode image is the global buffer itself, not a copy, so a later
    // write to g_arcade_rom_path changes it too.
    if (c.action == 0 && c.menu) {
      if (c.rom)
        EXPECT_EQ(g_arcade_rom_path, image);
      else
        EXPECT_EQ(nullptr, image) << "play without a ROM";
    }
    if (c.action == 0 && !c.menu) {
      EXPECT_STREQ("/launched/game.nes", image);
    }
  }
}

TEST_F(Bridge, SettingsComeBackWithinTheirRanges) {
  g_arcade_menu_mode = 1;
  // A recognisable colour, so the check below can tell that the old value was kept and not
  // replaced by a default.
  settings.FrameColor = 0x123456;
  settings.Fullscreen = 0;
  // Nearly every value here is outside what the runtime takes. Some are clamped (volume 150 to
  // 100, music -4 to 0, input source 7 to 2), others fall back to a fixed or earlier value. The
  // window's result stays at 1, so the edits come back without a play.
  s_fake.edit = [](MxuLauncherSettings* s) {
    s->arcade_fps = 144;
    // One above 0xFFFFFF, the largest 24-bit colour, so the runtime keeps its own.
    s->arcade_frame_color = 0x1000000;
    s->volume = 150;
    s->vsync = 3;
    s->fullscreen = 2;
    s->linear_filter = 1;
    s->window_scale = 0;
    s->arcade_aspect = 5;
    s->arcade_music_volume = -4;
    // Zero is not the launcher's way to write off, which is -1, so it comes back as on.
    s->zapper_mouse = 0;
    s->input_source[1] = 7;
    snprintf(s->player_name, sizeof s->player_name, "%s", "Vorn");
  };
  snprintf(g_arcade_rom_path, sizeof g_arcade_rom_path, "/chosen/game.nes");
  const char* image = nullptr;
  settings.DisplayAspect = 2;
  run(&image);
  EXPECT_EQ(60, settings.TargetFPS);
  EXPECT_EQ(0x123456u, settings.FrameColor);
  EXPECT_EQ(100, settings.Volume);
  EXPECT_EQ(1, settings.VSync);
  EXPECT_EQ(1, settings.Fullscreen) << "exclusive fullscreen becomes desktop fullscreen";
  EXPECT_EQ(0, settings.LinearFilter);
  EXPECT_EQ(1, settings.WindowScale);
  EXPECT_EQ(2, settings.DisplayAspect) << "out of range keeps the runtime's";
  EXPECT_EQ(0, settings.MusicVolume);
  EXPECT_EQ(1, settings.ZapperMouse);
  EXPECT_EQ(2u, settings.input.source[1]);
  EXPECT_STREQ("Vorn", settings.PlayerName);
  // Out: VSync off is 2, the zapper off is -1.
  settings.VSync = 0;
  settings.ZapperCrosshair = 0;
  MxuLauncherSettings out;
  // Slot n of the launcher's shortcuts stands for the runtime shortcut list[n]; the same list must
  // be used in both directions.
  const int list[2] = {CYC_SHORTCUT_MENU, CYC_SHORTCUT_FULLSCREEN};
  arcade_launcher_settings_out(&settings, &out, list, 2);
  EXPECT_EQ(2, out.vsync);
  EXPECT_EQ(-1, out.zapper_crosshair);
  EXPECT_EQ(1, out.zapper_mouse);
}

TEST_F(Bridge, BindingsMoveWithTheirControls) {
  // Eight distinct pairs per player in the runtime's order a, b, select,
  // start, up, down, left, right.
  for (int p = 0; p < 2; p++)
    for (int i = 0; i < 8; i++) settings.input.bind[p][i] = CycBinding{10 * (p + 1) + i, 100 * (p + 1) + i};
  const int list[2] = {CYC_SHORTCUT_MENU, CYC_SHORTCUT_FULLSCREEN};
  MxuLauncherSettings out;
  arcade_launcher_settings_out(&settings, &out, list, 2);
  // The launcher's order: up, down, left, right, a, b, start, select.
  const int runtime_of[8] = {4, 5, 6, 7, 0, 1, 3, 2};
  for (int p = 0; p < 2; p++)
    for (int c = 0; c < 8; c++) {
      // Worked example: player 2's start has p = 1 and c = 6, and runtime_of[6] is 3, so its key
      // is 20 + 3 = 23 and its pad 200 + 3 = 203.
      EXPECT_EQ(10 * (p + 1) + runtime_of[c], out.host_keys[p][c]) << p << " " << c;
      EXPECT_EQ(100 * (p + 1) + runtime_of[c], out.host_pads[p][c]) << p << " " << c;
    }
  EXPECT_EQ(settings.input.shortcut[CYC_SHORTCUT_MENU].key, out.shortcut_keys[0]);
  EXPECT_EQ(settings.input.shortcut[CYC_SHORTCUT_FULLSCREEN].key, out.shortcut_keys[1]);
  // Back: the launcher's up goes to the runtime's up.
  out.host_keys[0][0] = 77;
  out.shortcut_keys[1] = 66;
  // Starts as a copy, so every key that was not edited can be compared with the untouched
  // settings.
  CycSettings back = settings;
  arcade_launcher_settings_in(&back, &out, list, 2);
  EXPECT_EQ(77, back.input.bind[0][4].key);
  EXPECT_EQ(66, back.input.shortcut[CYC_SHORTCUT_FULLSCREEN].key);
  // The other fifteen keys must be the same after the round trip; a slip in the order table would
  // swap some of them.
  for (int p = 0; p < 2; p++)
    for (int i = 0; i < 8; i++)
      if (!(p == 0 && i == 4)) {
        EXPECT_EQ(settings.input.bind[p][i].key, back.input.bind[p][i].key);
      }
}

TEST_F(Bridge, ConsoleTagsAndDigest) {
  struct Case {
    // id and name are the expected descriptor strings. A null id with a known tag, as for SFC and
    // gg, means the profile sets a name but leaves console_id alone.
    const char* tag;
    int known;
    const char* id;
    const char* name;
  } cases[] = {
      {"nes", 1, "nes", "NINTENDO ENTERTAINMENT SYSTEM"},
      {"FamiCom", 1, "FamiCom", "NINTENDO ENTERTAINMENT SYSTEM"},
      {"PlayStation", 1, "psx", "PLAYSTATION"},
      {"SFC", 1, nullptr, "SUPER NINTENDO"},
      {"gbc", 1, "gbc", "GAME BOY COLOR"},
      {"GB", 1, "gb", "GAME BOY"},
      {"md", 1, "genesis", "SEGA GENESIS"},
      {"ds", 1, "nds", "NINTENDO DS"},
      {"n64", 1, "n64", "NINTENDO 64"},
      {"gg", 1, nullptr, "MASTER SYSTEM"},
      {"atari", 0, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    g_arcade_console_tag = c.tag;
    MxuLauncherDesc d;
    // Zeroed first, so a field that the profile does not set reads as null; EXPECT_STREQ takes two
    // nulls as equal.
    memset(&d, 0, sizeof d);
    EXPECT_EQ(c.known, arcade_launcher_console_profile(&d)) << c.tag;
    EXPECT_STREQ(c.id, d.console_id) << c.tag;
    EXPECT_STREQ(c.name, d.console_name) << c.tag;
    // strcmp is non-zero for every tag but PlayStation. The unknown atari tag gets "ROM" as well,
    // although the call returns 0.
    EXPECT_STREQ(strcmp(c.tag, "PlayStation") ? "ROM" : "Disc", d.media_noun) << c.tag;
  }
  // The tag is compared without regard to case and as a whole: GBC is not also taken for GB.
  g_arcade_console_tag = "GBC";
  EXPECT_EQ(1, arcade_console_is_gbc());
  EXPECT_EQ(0, arcade_console_is_gb());
  EXPECT_EQ(0, arcade_launcher_console_profile(nullptr));

  uint8_t a[32], b[32];
  const std::string lower = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
  std::string upper = lower;
  for (char& ch : upper) ch = (char)toupper(ch);
  ASSERT_TRUE(arcade_launcher_parse_digest(lower.c_str(), a));
  ASSERT_TRUE(arcade_launcher_parse_digest(upper.c_str(), b));
  EXPECT_EQ(0, memcmp(a, b, 32));
  // Two digits make one byte, so a[10] comes from digits 20 and 21, "aa".
  EXPECT_EQ(0xAA, a[10]);
  std::string broken = lower;
  // The length is still right, so this fails on the character alone; the next check fails on the
  // length alone, one digit short of 64.
  broken[40] = 'g';
  EXPECT_FALSE(arcade_launcher_parse_digest(broken.c_str(), a));
  EXPECT_FALSE(arcade_launcher_parse_digest(lower.substr(0, 63).c_str(), a));
}

TEST_F(Bridge, DiskImageAndBios) {
  // The disk flag changes the console name, the media noun and the file patterns, while the tag
  // and its id stay nes.
  g_cyc_disk_program = 1;
  CycBiosChoice choice = {"/cli/bios.rom", "/cfg/bios.rom", nullptr, 0};
  const char* image = "/games/demo.fds";
  arcade_run_launcher(&settings, &image, &choice, nullptr);
  const MxuLauncherDesc& d = s_fake.desc;
  EXPECT_STREQ("FAMICOM DISK SYSTEM", d.console_name);
  EXPECT_STREQ("Disk", d.media_noun);
  EXPECT_STREQ("nes", d.console_id) << "the nes profile stays";
  ASSERT_EQ(2, d.game_pattern_count);
  EXPECT_STREQ("*.qd", d.game_patterns[1]);
  EXPECT_STREQ("FDS BIOS", d.bios_name);
  ASSERT_EQ(3, d.bios_pattern_count);
  EXPECT_EQ(1, d.needs_bios);
  ASSERT_NE(nullptr, d.bios_status_user);
  // Read after arcade_run_launcher has returned, so the copy must outlive the call.
  const CycBiosChoice* copy = (const CycBiosChoice*)d.bios_status_user;
  EXPECT_STREQ("/cli/bios.rom", copy->cli_path);
  EXPECT_EQ(nullptr, copy->config_path) << "the settings file's BIOS is not part of the copy";

  // A cartridge needs no BIOS: usable.
  MxuBiosInfo info;
  CycBiosChoice cart = {nullptr, nullptr, nullptr, 0};
  // The return value says that info was filled in, not that a BIOS was found: the disk cases below
  // also return 1 with usable at 0. A null choice returns 0.
  EXPECT_EQ(1, arcade_launcher_bios_status(&cart, "", synth::k_rom.c_str(), &info));
  EXPECT_EQ(1, info.usable);
  EXPECT_EQ(1, info.builtin);
  EXPECT_EQ(0, arcade_launcher_bios_status(nullptr, "", synth::k_rom.c_str(), &info));
  // A disk program without any BIOS file: not usable, with the resolver's text.
  CycBiosChoice disk = {nullptr, nullptr, nullptr, 1};
  EXPECT_EQ(1, arcade_launcher_bios_status(&disk, "/nonexistent/bios.rom", "", &info));
  EXPECT_EQ(0, info.usable);
  EXPECT_NE(0, info.text[0]);
  // The path from the command line is reported together with the option it came from, so the user
  // can see which setting to correct.
  CycBiosChoice cli = {"/nonexistent/cli.rom", nullptr, nullptr, 1};
  EXPECT_EQ(1, arcade_launcher_bios_status(&cli, "", "", &info));
  EXPECT_EQ(0, info.usable);
  EXPECT_NE(nullptr, strstr(info.text, "(--fds-bios, this run)")) << info.text;
}

TEST_F(Bridge, LanguageChangeThatCannotBeSaved) {
  const std::string dir = cyctest::make_temp_dir("bridge_lang");
  ASSERT_TRUE(cyctest::write_file(dir + "/file", "x"));
  // The parent of config.ini is a regular file, so the write fails whatever rights the test runs
  // with.
  const std::string path = dir + "/file/config.ini";
  snprintf(g_cyc_config_path, sizeof g_cyc_config_path, "%s", path.c_str());
  // The program's global settings, not the fixture's copy.
  CycSettings& s = g_cyc_settings;
  s.Language = 0;
  testing::internal::CaptureStderr();
  arcade_launcher_set_language(&s, 1);
  const std::string err = testing::internal::GetCapturedStderr();
  // The language changes in memory even though saving failed; the failure shows up only as a
  // message on stderr.
  EXPECT_EQ(1, s.Language);
  EXPECT_NE(std::string::npos, err.find("cannot write the settings file " + path + "\n")) << err;
  g_cyc_config_path[0] = 0;
}

// A mods service table handed to the bridge: the launcher gets the
// runtime's copy, whose feature toggle and commit reach the table's own
// slots and are logged, with the enabled packages, in the session log.
struct FakeMods {
  // The table's user_data points here. The callbacks put this number in front of their text, so a
  // leading 7 proves that the pointer arrived intact.
  int user = 7;
  std::string toggled, committed;
};
FakeMods s_mods;

TEST_F(Bridge, ModsServiceIsCopiedAndItsCallsLogged) {
  const std::string dir = cyctest::make_temp_dir("bridge_mods");
  // Sends the session log into the temporary folder, so it has to be set before cyc_diag_start.
  setenv("DURAVADAV_AVODEZOZODI_DEV", dir.c_str(), 1);
  s_mods = FakeMods{};
  MxuModsService table{};
  table.user_data = &s_mods.user;
  table.package_count = [](void*) { return 2; };
  // pkg0 is disabled and pkg1 enabled, so the log can be checked for listing just the enabled one.
  table.get_package = [](void*, int i, MxuModPackage* p) {
    snprintf(p->id, sizeof p->id, "pkg%d", i);
    snprintf(p->version, sizeof p->version, "1.%d", i);
    snprintf(p->name, sizeof p->name, "Package %d", i);
    p->enabled = i == 1;
    return 1;
  };
  table.set_feature_enabled = [](void* ud, const char* pkg, const char* feature, int on) {
    s_mods.toggled = std::to_string(*(int*)ud) + " " + pkg + "/" + feature + "=" + std::to_string(on);
    return 1;
  };
  // Returns 0, a failed commit, so that the text from last_error ends up in the log.
  table.commit_selection = [](void* ud, const char* path) {
    s_mods.committed = std::to_string(*(int*)ud) + " " + path;
    return 0;
  };
  table.last_error = [](void*) { return "no room"; };

  g_cyc_diag_enabled = 1;
  ASSERT_TRUE(cyc_diag_start());
  const char* image = "/games/vorn.nes";
  arcade_run_launcher(&settings, &image, nullptr, &table);
  MxuModsService* copy = s_fake.desc.mods_service;
  ASSERT_NE(nullptr, copy);
  EXPECT_NE(&table, copy) << "a copy, not the caller's table";
  EXPECT_EQ(&s_mods.user, copy->user_data);
  // Called through the copy, as the launcher would: the call must be logged and still reach the
  // table's own function with its result passed back.
  EXPECT_EQ(1, copy->set_feature_enabled(copy->user_data, "pkg1", "hud", 1));
  EXPECT_EQ(0, copy->commit_selection(copy->user_data, "/games/vorn.nes"));
  EXPECT_EQ("7 pkg1/hud=1", s_mods.toggled);
  EXPECT_EQ("7 /games/vorn.nes", s_mods.committed);
  // Stopped before the folder is read, so the log is complete by then.
  cyc_diag_stop();
  g_cyc_diag_enabled = 0;
  unsetenv("DURAVADAV_AVODEZOZODI_DEV");

  std::string log;
  // Reads every file in the folder, so the test does not depend on the log's file name.
  for (const auto& e : std::filesystem::directory_iterator(dir)) log += cyctest::read_text(e.path().string());
  std::filesystem::remove_all(dir);
  // The last entry joins three lines into one string, so they must follow each other directly and
  // in this order.
  const char* lines[] = {
      "[diagnostics] enabled mod package=pkg1 version=1.1 feature=Package 1\n",
      "[diagnostics] launcher feature package=pkg1 feature=hud enabled=1 result=1\n",
      "[diagnostics] PLAY: committing selected mods and verifying ROM\n"
      "[diagnostics] enabled mod package=pkg1 version=1.1 feature=Package 1\n"
      "[diagnostics] PLAY commit result=0 error=no room\n",
  };
  for (const char* l : lines) EXPECT_NE(std::string::npos, log.find(l)) << l << log;
  EXPECT_EQ(std::string::npos, log.find("package=pkg0")) << "a disabled package is not listed";

  // Without a table the launcher gets none.
  run(&image);
  EXPECT_EQ(nullptr, s_fake.desc.mods_service);
}

}  // namespace

// Real windows under SDL's dummy video and audio drivers: the program's
// captures and exit codes, and the loop run in this process on a tiny
// cartridge with a test game layer (virtual controller, start-mode hand-off).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/cyc_apu.h"
#include "core/cyc_cpu.h"
#include "core/cyc_machine.h"
#include "core/cyc_ppu.h"
#include "core/cyc_run.h"
#include "game/shared/arcade_shared.h"
#include "host/cyc_config.h"
#include "host/cyc_game.h"
#include "host/cyc_input.h"
#include "host/cyc_options.h"
#include "host/cyc_overlay.h"
#include "host/cyc_state.h"
#include "host/cyc_tcp.h"
#include "host/cyc_window.h"
#include "tests/host/tiny_cart.h"
#include "tests/support/process.h"
#include "tests/support/testroms.h"
#include "tests/support/test_dir.h"

extern char** environ;

namespace {

std::string program() { return std::string(CYC_BINARY_DIR) + "/arcade-vorn"; }
std::string work_dir() {
  std::string d = cyctest::test_dir() + "/window_run_test";
  mkdir(d.c_str(), 0755);
  return d;
}

struct RunResult {
  int code = -1;
  std::string out, err;
};

std::string read_all(const std::string& path) {
  std::string s;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return s;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

// Runs the program with the dummy drivers; stdout and stderr go to files.
// With `term_when` the program gets SIGTERM once that file exists.
RunResult run_program(std::vector<std::string> args, const std::string& term_when = "") {
  RunResult r;
  std::string dir = work_dir();
  // ctest runs the tests of this file in parallel processes.
  std::string tag = std::to_string(getpid());
  std::string out = dir + "/stdout_" + tag + ".txt", err = dir + "/stderr_" + tag + ".txt";
  std::vector<std::string> env_s = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "VADOROVOV_NO_LAUNCHER=1"};
  for (char** e = environ; *e; e++)
    if (strncmp(*e, "SDL_", 4) != 0 && strncmp(*e, "VADOROVOV_NO_LAUNCHER=", 22) != 0) env_s.push_back(*e);
  std::vector<char*> env;
  for (auto& s : env_s) env.push_back(s.data());
  env.push_back(nullptr);
  args.insert(args.begin(), program());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), env.data()) == 0) {
    int st = 0;
    bool sent = false;
    for (int waited = 0; waitpid(pid, &st, term_when.empty() ? 0 : WNOHANG) == 0; waited++) {
      if (!sent && access(term_when.c_str(), F_OK) == 0) {
        kill(pid, SIGTERM);
        sent = true;
      }
      if (waited > 1200) {  // a minute
        kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
        break;
      }
      usleep(50000);
    }
    r.code = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  posix_spawn_file_actions_destroy(&fa);
  r.out = read_all(out);
  r.err = read_all(err);
  unlink(out.c_str());
  unlink(err.c_str());
  return r;
}

bool have_program() { return access(program().c_str(), X_OK) == 0; }

void power_on_tiny() {
  std::vector<u8> img = tiny_cart();
  ASSERT_TRUE(cyc_machine_load_cart(img.data(), img.size()));
  cyc_machine_power_on(0);
  memset(&g_cyc_cpu, 0, sizeof g_cyc_cpu);
  g_cyc_cpu.reset_active = 1;
  g_cyc_cpu.reset_request = 1;
  cyc_view_init();
}

// The test game layer: records the pads and plays a title screen in OAM.
struct TestGame {
  std::vector<u8> pads;  // pad 1 as the console got it, per frame
  int mode = -1;         // 0 none; 1 title then gameplay then title again
  int phase = 0;
  int gameplay_frames = 0;
} g_game;

void set_sprite0(u8 y, u8 tile, u8 attr, u8 x) {
  g_cyc_ppu.oam[0] = y;
  g_cyc_ppu.oam[1] = tile;
  g_cyc_ppu.oam[2] = attr;
  g_cyc_ppu.oam[3] = x;
}

void (*g_frame_hook)(int frame);

void game_after_frame(void*) {
  g_game.pads.push_back(g_cyc_apu.buttons[0]);
  if (g_frame_hook) g_frame_hook((int)g_game.pads.size());
  if (g_game.mode != 1) return;
  // Title with the cursor on row 2 until Start, gameplay for 30 frames, then the title again.
  if (g_game.phase == 0) {
    set_sprite0(127 + 16 * 2, 0xA2, 0, 0x38);
    if (g_cyc_apu.buttons[0] & CYC_PAD_START) g_game.phase = 1;
  } else if (g_game.phase == 1) {
    set_sprite0(100, 0x10, 0, 40);
    if (++g_game.gameplay_frames >= 30) g_game.phase = 2;
  } else {
    set_sprite0(127, 0xA2, 0, 0x38);
  }
}

CycGameDesc make_desc() {
  CycGameDesc d = {};
  d.after_frame = game_after_frame;
  d.audio_rate = 48000;
  return d;
}
CycGameDesc g_desc = make_desc();

struct InProcess : ::testing::Test {
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    g_game = TestGame{};
    g_cyc_host_game_desc = &g_desc;
    g_cyc_hidden = 1;
    g_cyc_uncapped = 1;
    g_cyc_config_path[0] = 0;
    g_arcade_menu_mode = 0;
    g_arcade_start_mode = -1;
    g_cyc_virtual_pad_path = nullptr;
    power_on_tiny();
  }
  void TearDown() override {
    g_frame_hook = nullptr;
    memset(g_cyc_shortcut_holds, 0, sizeof g_cyc_shortcut_holds);
    g_cyc_host_game_desc = nullptr;
    g_cyc_uncapped = 0;
    g_cyc_exit_after = -1;
    g_cyc_virtual_pad_path = nullptr;
    g_arcade_start_mode = -1;
  }
};

}  // namespace

TEST(WindowProgram, PresentOutWritesNumberedCaptures) {
  ASSERT_TRUE(have_program()) << "build " << program() << " first";
  CYC_TESTROM_OR_SKIP(rom, "accuracycoin/AccuracyCoin.nes");
  std::string dir = work_dir();
  for (int f : {1, 11, 21, 31}) {
    char name[64];
    snprintf(name, sizeof name, "/cap_%05d.png", f);
    unlink((dir + name).c_str());
  }
  RunResult r = run_program({rom, "--hidden", "--exit-after", "30", "--present-out", dir + "/cap.png",
                             "--present-every", "10", "--config", dir + "/config.ini"});
  ASSERT_EQ(0, r.code) << r.err;
  for (int f : {1, 11, 21}) {
    char name[64];
    snprintf(name, sizeof name, "/cap_%05d.png", f);
    std::string png = read_all(dir + name);
    ASSERT_GT(png.size(), 33u) << name;
    EXPECT_EQ(0, memcmp(png.data(), "\x89PNG", 4));
    // IHDR: 3 x 256 by 3 x 240 (WindowScale 3).
    auto be = [&](int o) { return (u32)(u8)png[o] << 24 | (u32)(u8)png[o + 1] << 16 | (u32)(u8)png[o + 2] << 8 | (u8)png[o + 3]; };
    EXPECT_EQ(768u, be(16));
    EXPECT_EQ(720u, be(20));
  }
  EXPECT_NE(0, access((dir + "/cap_00031.png").c_str(), F_OK));
  // The settings file was written when the window closed.
  EXPECT_NE(std::string::npos, read_all(dir + "/config.ini").find("[Display]"));
}

// SIGTERM closes the window its normal way: the settings are written, with
// the file's own WindowScale (a "--scale" holds for the run only) and the
// sections the runtime does not own.
TEST(WindowProgram, TerminationSavesTheSettingsWithoutTheRunScale) {
  ASSERT_TRUE(have_program()) << "build " << program() << " first";
  std::string dir = work_dir();
  std::string rom = dir + "/tiny_term.nes", cfg = dir + "/config_term.ini", shot = dir + "/term.png";
  std::vector<u8> img = tiny_cart();
  FILE* f = fopen(rom.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  fwrite(img.data(), 1, img.size(), f);
  fclose(f);
  f = fopen(cfg.c_str(), "w");
  ASSERT_NE(nullptr, f);
  fputs("[Display]\nWindowScale = 3\n[Mine]\nkeep = 1\n", f);
  fclose(f);
  unlink((dir + "/term_00005.png").c_str());
  RunResult r = run_program({rom, "--scale", "2", "--present-out", shot, "--present-every", "1", "--config", cfg},
                            dir + "/term_00005.png");
  EXPECT_EQ(0, r.code) << r.err;
  std::string text = read_all(cfg);
  EXPECT_NE(std::string::npos, text.find("\nWindowScale = 3\n")) << text;
  EXPECT_NE(std::string::npos, text.find("\n[Mine]\nkeep = 1\n")) << text;
  EXPECT_NE(std::string::npos, text.find("\n[Audio]\n")) << text;
}

TEST(WindowProgram, UncappedNeedsExitAfterAndBenchmarkLine) {
  ASSERT_TRUE(have_program()) << "build " << program() << " first";
  CYC_TESTROM_OR_SKIP(rom, "accuracycoin/AccuracyCoin.nes");
  std::string cfg = work_dir() + "/config_uncapped.ini";
  RunResult r = run_program({rom, "--hidden", "--uncapped", "--config", cfg});
  EXPECT_EQ(2, r.code);
  EXPECT_NE(std::string::npos, r.err.find("--uncapped requires a positive --exit-after frame limit\n"));
  r = run_program({rom, "--hidden", "--uncapped", "--exit-after", "20", "--config", cfg});
  EXPECT_EQ(0, r.code) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("window benchmark: ppu=LLE frames=20 seconds="));
  EXPECT_NE(std::string::npos, r.out.find("audio_device=1 audio_enabled=1"));
  r = run_program({rom, "--hidden", "--exit-after", "2", "--tcp", "5599", "--config", cfg});
  EXPECT_EQ(0, r.code);
  EXPECT_NE(std::string::npos, r.out.find("[cyc tcp] listening on 127.0.0.1:5599\n")) << r.err;
}

// A Datach game keeps a default save only for an EEPROM of its own (the
// shared one in the base unit is the Datach save's): one without starts.
// The program runs from a copy in a temporary folder, whose saves/ is the one
// it makes.
TEST(WindowProgram, DatachDefaultSaveOnlyForItsOwnEeprom) {
  ASSERT_TRUE(have_program()) << "build " << program() << " first";
  const std::string dir = cyctest::make_temp_dir("cyc_datach");
  ASSERT_FALSE(dir.empty());
  ASSERT_TRUE(cyctest::copy_file(program(), dir + "/arcade-vorn"));
  struct Case {
    const char* name;
    u8 flags7, nvram_shift;  // flags 7 with bit 3: an NES 2.0 header
    size_t save_size;  // 0: no default save made
  } cases[] = {{"plain", 0x90, 0x00, 0}, {"own24c01", 0x98, 0x10, 128}};
  for (const Case& c : cases) {
    std::vector<u8> img = tiny_cart();
    img.resize(16 + 16384);  // CHR RAM, as on the Datach
    img[5] = 0;
    img[6] = (u8)((img[6] & 0x0F) | 0xD0);  // board 157
    img[7] = c.flags7;
    if (c.flags7 & 0x08) {  // NES 2.0: PRG NVRAM 64 << shift, CHR RAM 64 << 7
      img[10] = c.nvram_shift;
      img[11] = 7;
    }
    const std::string rom = dir + "/" + c.name + ".nes";
    ASSERT_TRUE(cyctest::write_file(rom, std::string(img.begin(), img.end())));
    const cyctest::RunResult r = cyctest::run_process(
        dir + "/arcade-vorn", {rom, "--hidden", "--exit-after", "3", "--config", dir + "/config.ini"}, dir,
        {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}, {"VADOROVOV_NO_LAUNCHER", "1"}});
    EXPECT_EQ(0, r.rc) << c.name << ": " << r.err;
    EXPECT_EQ(std::string::npos, r.err.find("no nonvolatile storage")) << c.name;
    const std::string save = dir + "/saves/" + c.name + ".sav";
    EXPECT_EQ(c.save_size, cyctest::read_text(save).size()) << c.name;
  }
  std::filesystem::remove_all(dir);
}

TEST_F(InProcess, ExitAfterZeroRunsOneIterationAndShowsTheToast) {
  g_cyc_uncapped = 0;
  g_cyc_exit_after = 0;
  snprintf(g_cyc_toast.title, sizeof g_cyc_toast.title, "STATE SAVED");
  snprintf(g_cyc_toast.body, sizeof g_cyc_toast.body, "SLOT 1");
  g_cyc_toast.deadline = ~0ull;
  EXPECT_EQ(CYC_WINDOW_CLOSED, cyc_window_run("tests/tiny.nes", 1));
  g_cyc_toast.deadline = 0;
  EXPECT_EQ(1u, g_game.pads.size());
  EXPECT_EQ(nullptr, g_cyc_sdl_window);
  EXPECT_STREQ("STATE SAVED", g_cyc_status_title);
  EXPECT_STREQ("SLOT 1", g_cyc_status_body);
}

TEST_F(InProcess, VirtualControllerDrivesThePad) {
  std::string script = work_dir() + "/vpad.txt";
  FILE* f = fopen(script.c_str(), "w");
  ASSERT_NE(nullptr, f);
  fputs("# A from frame 5, A+dpup from 10, nothing from 15\n5 a\n10 a dpup -\n15 -\n", f);
  fclose(f);
  g_cyc_virtual_pad_path = script.c_str();
  g_cyc_exit_after = 20;
  testing::internal::CaptureStdout();
  int rc = cyc_window_run("tiny", 1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(CYC_WINDOW_CLOSED, rc);
  EXPECT_NE(std::string::npos, out.find("[cyc input] virtual controller attached (3 steps)")) << out;
  EXPECT_NE(std::string::npos, out.find("VADOrovov virtual controller")) << out;
  EXPECT_NE(std::string::npos, out.find("[cyc input] f=5 virtual controller step 1")) << out;
  ASSERT_EQ(20u, g_game.pads.size());
  // Frame n's pad is in pads[n] (the loop starts at shown frame 0).
  EXPECT_EQ(0, g_game.pads[4]);
  EXPECT_EQ(CYC_PAD_A, g_game.pads[5]);
  EXPECT_EQ(CYC_PAD_A, g_game.pads[9]);
  EXPECT_EQ(CYC_PAD_A | CYC_PAD_UP, g_game.pads[10]);
  EXPECT_EQ(0, g_game.pads[15]);
}

TEST_F(InProcess, HandoffPressesStartOnTheWantedRow) {
  g_game.mode = 1;
  g_arcade_start_mode = 2;
  g_cyc_exit_after = 120;
  testing::internal::CaptureStdout();
  EXPECT_EQ(CYC_WINDOW_CLOSED, cyc_window_run("tiny", 1));  // outside arcade-menu mode: no game-over return
  testing::internal::GetCapturedStdout();
  ASSERT_GE(g_game.pads.size(), 120u);
  // The first title frame is seen at frame 1; Start comes on a counter phase 0..2.
  EXPECT_GE(g_game.phase, 1);
  bool start_seen = false;
  for (u8 p : g_game.pads) start_seen = start_seen || (p & CYC_PAD_START);
  EXPECT_TRUE(start_seen);
  // After the hand-off started, pads are held at 0 until released (they are 0 here).
  for (size_t i = 40; i < g_game.pads.size(); i++) EXPECT_EQ(0, g_game.pads[i]) << i;
}

TEST_F(InProcess, ScreenshotShortcutTakesTheNextFreeName) {
  std::string dir = work_dir() + "/shots";
  mkdir(dir.c_str(), 0755);
  for (const char* n : {"/cyc_shot_0000.png", "/cyc_shot_0001.png", "/cyc_shot_0002.png", "/cyc_shot_0003.png"})
    unlink((dir + n).c_str());
  for (const char* n : {"/cyc_shot_0000.png", "/cyc_shot_0001.png"}) fclose(fopen((dir + n).c_str(), "w"));
  char cwd[1024];
  ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
  ASSERT_EQ(0, chdir(dir.c_str()));
  g_cyc_screenshot_counter = 0;
  // The shortcut is held from frame 3 on: one rising edge, one picture.
  g_frame_hook = [](int frame) {
    if (frame == 3) g_cyc_shortcut_holds[CYC_SHORTCUT_SCREENSHOT] = 1000;
  };
  g_cyc_exit_after = 10;
  testing::internal::CaptureStdout();
  EXPECT_EQ(CYC_WINDOW_CLOSED, cyc_window_run("tiny", 1));
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(0, chdir(cwd));
  EXPECT_NE(std::string::npos, out.find("saved cyc_shot_0002.png")) << out;
  EXPECT_EQ(std::string::npos, out.find("cyc_shot_0003")) << out;
  std::string png = read_all(dir + "/cyc_shot_0002.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(0, memcmp(png.data(), "\x89PNG", 4));
  EXPECT_EQ(3u, g_cyc_screenshot_counter);  // every attempt counts
}

TEST_F(InProcess, HeldFullscreenShortcutTogglesOnce) {
  struct Case {
    int stored, want;
  } cases[] = {{0, 1}, {1, 0}, {2, 0}};
  for (const Case& c : cases) {
    g_game = TestGame{};
    power_on_tiny();
    g_cyc_config_path[0] = 0;
    // Settings are the defaults without a config path; the hook sets the stored value first.
    static int stored;
    stored = c.stored;
    g_frame_hook = [](int frame) {
      if (frame == 1) g_cyc_settings.Fullscreen = stored;
      if (frame == 2) g_cyc_shortcut_holds[CYC_SHORTCUT_FULLSCREEN] = 1000;
    };
    g_cyc_exit_after = 12;
    EXPECT_EQ(CYC_WINDOW_CLOSED, cyc_window_run("tiny", 1));
    EXPECT_EQ(c.want, g_cyc_settings.Fullscreen) << c.stored;
    memset(g_cyc_shortcut_holds, 0, sizeof g_cyc_shortcut_holds);
  }
}

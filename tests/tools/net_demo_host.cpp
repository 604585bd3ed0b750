// The real launcher window over FakeNet, for one named scenario, driven by
// ZOV_SCRIPT like any launcher run (test-only):
//
//   net_demo_host empty     an all-NULL netplay table
//   net_demo_host connect   a whole fake lobby server, already asked to connect
//   net_demo_host commit-slow  a mods host preparing in the background (found
//                           ready) whose PLAY commit takes 3 s ("Preparing game" shows)
//   net_demo_host mods-features  the mods page's features view: groups with
//                           EXP and DEV badges, a feature with files and problems
//   net_demo_host mods-packages  the installed packages view of a host without
//                           features: versions and options
//
// The model start takes a test descriptor holding the fake's table; the
// mods fake goes into the state afterwards (the model start never takes
// one). Probes bind 127.0.0.1 only and the network settings file lives in a
// temporary folder. Prints the action the loop ended with.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>

#include "launcher/mxu_backend.h"
#include "launcher/mxu_model.h"
#include "launcher/mxu_platform.h"
#include "launcher/mxu_theme.h"
#include "launcher/net/mxu_net.h"
#include "platform/cyc_os.h"
#include "tests/support/fake_mods.h"
#include "tests/support/fake_net.h"

static std::atomic<double> s_commit_end{0};

// A few more packages and features than the fake's own, for the pictures.
static void demo_mods(FakeMods* mods) {
  FakeMods::Package& hd = mods->packages[0];
  hd.author = "Ana Ruiz and Bo Lind";
  hd.links = {{"Bo Lind", "https://example.org/bo"}, {"Ana Ruiz", "https://example.org/ana"}};
  hd.source_url = "https://example.org/hd-palette";
  hd.options.push_back({"crt", "Scanlines", "Dark lines between rows", "Screen", "true", 0, 0, 0, 1, {}, 0});
  hd.options.push_back({"bright", "Brightness", "", "Screen", "60", 2, 0, 100, 5, {}, 0});
  hd.options.push_back({"title", "Title text", "", "Screen", "ARCADE VORN", 3, 0, 0, 1, {}, 0});
  FakeMods::Feature& remix = hd.features[1];
  remix.description = "Plays the remixed soundtrack in place of the original music.";
  remix.options = {{"volume", "Music volume", "", "Mix", "80", 2, 0, 100, 10, {}, 0}};
  FakeMods::Feature probe;
  probe.id = "probe";
  probe.name = "Sprite probe";
  probe.category = "Tools";
  probe.maturity = 2;
  hd.features.push_back(probe);
  FakeMods::Package cam;
  cam.id = "vorn.cam";
  cam.name = "Free camera";
  cam.author = "Cy";
  cam.versions = {"0.9.0"};
  cam.version = "0.9.0";
  cam.warning = "Built for an older launcher.";
  FakeMods::Feature orbit;
  orbit.id = "orbit";
  orbit.name = "Orbit camera";
  orbit.category = "Camera";
  orbit.camera_controls = 1;
  orbit.maturity = 1;
  orbit.enabled = 1;
  cam.features.push_back(orbit);
  mods->packages.push_back(cam);
}

int main(int argc, char** argv) {
  const std::string scenario = argc > 1 ? argv[1] : "";
  if (scenario != "empty" && scenario != "connect" && scenario != "commit-slow" && scenario != "mods-features" &&
      scenario != "mods-packages") {
    fprintf(stderr, "usage: net_demo_host empty|connect|commit-slow|mods-features|mods-packages\n");
    return 2;
  }
  snprintf(g_mxu_net_bind_address, sizeof g_mxu_net_bind_address, "%s", "127.0.0.1");
  char base[] = "/tmp/net_demo_XXXXXX";
  if (!mkdtemp(base)) {
    perror("mkdtemp");
    return 2;
  }
  snprintf(g_mxu_net_settings_base, sizeof g_mxu_net_settings_base, "%s", base);

  static FakeNet net;
  static FakeMods mods;
  net.clock = [] { return cyc_os_seconds(); };
  static MxuNetService table = scenario == "empty" ? net.empty_table() : net.table();
  static MxuModsService mods_table = mods.table();

  static MxuLauncherDesc desc;
  memset(&desc, 0, sizeof desc);
  desc.title = "Netplay Demo";
  desc.console_name = "NINTENDO";
  desc.console_id = "nes";
  desc.netplay_enabled = 1;
  desc.net_service = &table;
  static MxuLauncherSettings settings;
  memset(&settings, 0, sizeof settings);
  static MxuLauncherState state;
  mxu_model_init(&state, &settings, &desc, nullptr);
  if (scenario == "connect") {
    state.mods_service = &mods_table;
    state.net_mode = 2;
    mxu_net_connect(&state);
  }
  if (scenario == "commit-slow") {
    mods.async_prepare = 1;
    mods.begin_prepare_answer = 0;  // something to commit
    mods_table = mods.table();
    // The background pass finds the work done; PLAY's own pass commits.
    mods_table.begin_prepare = [](void*, const char*) {
      static int calls = 0;
      return calls++ == 0 ? 1 : 0;
    };
    mods_table.commit_selection = [](void*, const char*) {
      std::this_thread::sleep_for(std::chrono::seconds(3));
      s_commit_end.store(cyc_os_seconds());
      return 1;
    };
    state.mods_service = &mods_table;
    snprintf(state.game_path, sizeof state.game_path, "%s/demo.nes", base);
    // A game counts as chosen, so PLAY is offered.
    state.game_selected = 1;
    snprintf(state.file_size_text, sizeof state.file_size_text, "%s", "40 KB");
  }

  if (scenario == "mods-features" || scenario == "mods-packages") {
    demo_mods(&mods);
    mods_table = scenario == "mods-features" ? mods.table() : mods.without({"set_feature_option"});
    state.mods_service = &mods_table;
    state.page = MXU_PAGE_MODS;
    state.mods_view = scenario == "mods-features" ? 0 : 1;
    state.mods_selected_feature = 1;  // the remix, with its files and problem
    if (scenario == "mods-features") mods.failed.clear();  // room for the detail
  }

  static MxuPlatform platform;
  if (!mxu_platform_open(&platform, "Netplay Demo", 1100, 880, nullptr)) return 2;
  platform.windowed_w = 1100;
  platform.windowed_h = 880;
  MxuTheme theme;
  mxu_theme_apply(&theme, desc.console_id);
  const MxuAction action = mxu_backend_run(&platform, &state, &theme);
  mxu_platform_close(&platform);

  const double ended = cyc_os_seconds();
  printf("action=%d calls=%zu status=[%s]\n", (int)action, net.log.size(), state.status_line);
  // From the commit's end to the loop's return with its action.
  if (s_commit_end.load() > 0) printf("commit-to-action=%.1f ms\n", (ended - s_commit_end.load()) * 1000);
  char path[1100];
  mxu_net_settings_path(path, sizeof path);
  remove(path);
  std::string folder = std::string(base) + "/saves/netplay";
  rmdir(folder.c_str());
  folder = std::string(base) + "/saves";
  rmdir(folder.c_str());
  rmdir(base);
  return 0;
}

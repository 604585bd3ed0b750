// The real launcher window over FakeNet, for one named scenario, driven by
// ZOV_SCRIPT like any launcher run (test-only):
//
//   net_demo_host empty     an all-NULL netplay table
//   net_demo_host connect   a whole fake lobby server, already asked to connect
//   net_demo_host commit-slow  a mods host preparing in the background with a
//                           commit that takes 3 s ("Preparing game" shows)
//   net_demo_host mode      a server offering sign-in, nobody signed in yet
//   net_demo_host signin-wait  a sign-in that never finishes, shown on the
//                           SIGN IN page
//
// The model start takes a test descriptor holding the fake's table; the
// mods fake goes into the state afterwards (the model start never takes
// one). Probes bind 127.0.0.1 only and the network settings file lives in a
// temporary folder. Prints the action the loop ended with.
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

int main(int argc, char** argv) {
  const std::string scenario = argc > 1 ? argv[1] : "";
  if (scenario != "empty" && scenario != "connect" && scenario != "commit-slow" && scenario != "mode" &&
      scenario != "signin-wait") {
    fprintf(stderr, "usage: net_demo_host empty|connect|commit-slow|mode|signin-wait\n");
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
  if (scenario == "mode") {
    net.sign_in_available = 1;
    net.sign_in_state = 0;
  }
  if (scenario == "signin-wait") {
    net.sign_in_state = 1;
    net.sign_in_done_at = 1e18;  // the browser never comes back
    state.room_flag = 1;
    state.page = MXU_PAGE_SIGN_IN;
  }
  if (scenario == "connect") {
    state.mods_service = &mods_table;
    state.net_mode = 2;
    mxu_net_connect(&state);
  }
  if (scenario == "commit-slow") {
    mods.async_prepare = 1;
    mods.begin_prepare_answer = 0;  // something to commit
    mods_table = mods.table();
    mods_table.commit_selection = [](void*, const char*) {
      std::this_thread::sleep_for(std::chrono::seconds(3));
      return 1;
    };
    state.mods_service = &mods_table;
    snprintf(state.game_path, sizeof state.game_path, "%s/demo.nes", base);
  }

  static MxuPlatform platform;
  if (!mxu_platform_open(&platform, "Netplay Demo", 1100, 880, nullptr)) return 2;
  platform.windowed_w = 1100;
  platform.windowed_h = 880;
  MxuTheme theme;
  mxu_theme_apply(&theme, desc.console_id);
  const MxuAction action = mxu_backend_run(&platform, &state, &theme);
  mxu_platform_close(&platform);

  printf("action=%d calls=%zu status=[%s]\n", (int)action, net.log.size(), state.status_line);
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

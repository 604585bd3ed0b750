// The real launcher window over FakeNet, for one named scenario, driven by
// ZOV_SCRIPT like any launcher run (test-only):
//
//   net_demo_host empty     an all-NULL netplay table
//   net_demo_host connect   a whole fake lobby server, already asked to connect
//   net_demo_host commit-slow  a mods host preparing in the background with a
//                           commit that takes 3 s ("Preparing game" shows)
//   net_demo_host room2     a guest without the game beside a host not ready
//   net_demo_host room-host the host's room: kicks, the drag hint, a peer
//                           who still has to select a mod's files
//   net_demo_host room4link a psx link room: two consoles, spectators, P2's
//                           memory card, the BIOS note and the room chat
//   net_demo_host swap      a guest asked by another player to swap seats
//   net_demo_host room-ready the host's room with everyone seated and ready
//
// The model start takes a test descriptor holding the fake's table; the
// mods fake goes into the state afterwards (the model start never takes
// one). Probes bind 127.0.0.1 only and the network settings file lives in a
// temporary folder. Prints the action the loop ended with, the page and the session and slot
// of the launch record the match took.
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

namespace {

FakeNet::Member member(const char* name, int ready, int latency, const char* flag) {
  FakeNet::Member m;
  m.name = name;
  m.account_id = std::string("acc-") + name;
  m.ready = ready;
  m.latency_ms = latency;
  m.flag = flag;
  return m;
}

// Puts this machine in a room of the scenario; the root window's follow-up
// then opens the room page on the first frame.
void enter_room(const std::string& scenario, FakeNet* net, MxuLauncherState* st, MxuModsService* mods) {
  const bool has_game = scenario != "room2";
  if (has_game) {
    st->game_selected = 1;
    snprintf(st->file_name, sizeof st->file_name, "%s", "demo.nes");
    snprintf(st->file_size_text, sizeof st->file_size_text, "%s", "40 KB");
    st->verdict = MXU_VERDICT_VERIFIED;
    st->disc_status = 1;
    st->bios_ok = 1;
  }
  st->net_mode = 2;
  net->connected = true;
  net->in_room = true;
  FakeNet::Member you = member(st->settings.player_name[0] ? st->settings.player_name : "You", has_game, 0, "us");
  you.is_you = 1;
  if (scenario == "room2" || scenario == "swap") {
    net->hosting = false;
    net->room_players = 2;
    FakeNet::Member host = member("Berta", 0, 35, "de");
    host.is_host = 1;
    net->seats = {host, you};
    if (scenario == "swap") {
      net->room_players = 4;
      net->seats.push_back(member("Kenji", 1, 120, "jp"));
      net->seats.push_back(FakeNet::Member{});
      net->incoming_swap_name = "Kenji";
      net->incoming_swap_seat = 2;
    }
  } else if (scenario == "room-host" || scenario == "room-ready") {
    net->hosting = true;
    net->room_players = 4;
    you.is_host = 1;
    FakeNet::Member kenji = member("Kenji", 1, 120, "jp");
    if (scenario == "room-host") {
      kenji.uses_mods = 1;
      kenji.missing_files = 1;
      kenji.needed_files = "vorn.hd/remix";
      st->mods_service = mods;
    }
    net->seats = {you, member("Berta", 1, 35, "de"), kenji,
                  scenario == "room-ready" ? member("Lou", 1, 60, "fr") : FakeNet::Member{}};
  } else {  // room4link
    net->hosting = true;
    net->room_players = 4;
    net->room_kind = 1;
    net->memcard_share = 1;
    you.is_host = 1;
    you.bios_known = you.has_scph_dump = 1;
    FakeNet::Member p2 = member("Berta", 1, 35, "de");
    p2.bios_known = p2.has_scph_dump = 1;
    p2.memcard_capable = p2.has_memcard = p2.memcard_offered = 1;
    FakeNet::Member p3 = member("Kenji", 1, 120, "jp");
    p3.bios_known = 1;
    net->seats = {you, p2, p3, FakeNet::Member{}};
    net->spectators = {member("Lou", 1, 60, "fr"), member("Mara", 1, 80, "br")};
    net->say(&net->lobby_chat, "Berta", "Ready when you are!");
    net->say(&net->lobby_chat, "Kenji", "Console B checking in.");
    net->say(&net->lobby_chat, "Lobby", "Lou is watching.", 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string scenario = argc > 1 ? argv[1] : "";
  static const char* const kScenarios[] = {"empty", "connect", "commit-slow", "room2", "room-host",
                                            "room4link", "swap", "room-ready"};
  bool known = false;
  for (const char* k : kScenarios) known |= scenario == k;
  if (!known) {
    fprintf(stderr, "usage: net_demo_host empty|connect|commit-slow|room2|room-host|room4link|swap|room-ready\n");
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
  desc.console_name = scenario == "room4link" ? "PLAYSTATION" : "NINTENDO";
  desc.console_id = scenario == "room4link" ? "psx" : "nes";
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
    mods_table.commit_selection = [](void*, const char*) {
      std::this_thread::sleep_for(std::chrono::seconds(3));
      return 1;
    };
    state.mods_service = &mods_table;
    snprintf(state.game_path, sizeof state.game_path, "%s/demo.nes", base);
  }

  if (scenario.rfind("room", 0) == 0 || scenario == "swap") enter_room(scenario, &net, &state, &mods_table);

  static MxuPlatform platform;
  // The link room's tables and notes need a taller window.
  const int height = scenario == "room4link" ? 990 : 880;
  if (!mxu_platform_open(&platform, "Netplay Demo", 1100, height, nullptr)) return 2;
  platform.windowed_w = 1100;
  platform.windowed_h = height;
  MxuTheme theme;
  mxu_theme_apply(&theme, desc.console_id);
  const MxuAction action = mxu_backend_run(&platform, &state, &theme);
  mxu_platform_close(&platform);

  printf("action=%d calls=%zu status=[%s] page=%d leaves=%d session=%u slot=%d\n", (int)action, net.log.size(),
         state.status_line, (int)state.page, net.calls("leave_lobby"), state.settings.launch_record.session,
         state.settings.launch_record.slot);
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

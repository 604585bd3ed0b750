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
//   net_demo_host mode      a server offering sign-in, nobody signed in yet
//   net_demo_host signin-wait  a sign-in that never finishes, shown on the
//                           SIGN IN page
//   net_demo_host lobbies3  online and connected: three lobbies (one locked,
//                           one whose get_lobby fails), players online (one
//                           blocked, one ignored), server chat with a system
//                           line and emoji
//   net_demo_host automatch online with two queues; a match is offered 1 s
//                           after joining one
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
#include "launcher/net/mxu_net_moderation.h"
#include "platform/cyc_os.h"
#include "tests/support/fake_mods.h"
#include "tests/support/fake_net.h"
#include "tests/support/test_dir.h"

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

namespace {

// lobbies3: the table's own get_lobby, which the wrapper below defers to.
MxuNetService g_inner;

// The third lobby cannot be read.
int lobby_but_the_third(void* ud, int index, MxuLobbyEntry* out) {
  return index == 2 ? 0 : g_inner.get_lobby(ud, index, out);
}

// The moderation rows go in on the first pump, after the run loop has read
// its list.
void pump_and_moderate(void* ud) {
  static bool done = false;
  if (!done) {
    done = true;
    const struct {
      const char* id;
      const char* label;
      int kind;
    } rows[] = {{"acc-kenji", "Kenji", 2}, {"acc-lou", "Lou", 1}};
    g_mxu_moderation_count = 0;
    for (const auto& r : rows) {
      MxuModerationEntry& e = g_mxu_moderation[g_mxu_moderation_count++];
      memset(&e, 0, sizeof e);
      snprintf(e.account_id, sizeof e.account_id, "%s", r.id);
      snprintf(e.label, sizeof e.label, "%s", r.label);
      e.kind = r.kind;
    }
  }
  g_inner.pump(ud);
}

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
  static const char* const kScenarios[] = {"empty",     "connect",   "commit-slow", "lobbies3",     "automatch",
                                            "room2",     "room-host", "room4link",   "swap",         "room-ready",
                                            "mode",      "signin-wait", "mods-features", "mods-packages"};
  bool known = false;
  for (const char* k : kScenarios) known |= scenario == k;
  if (!known) {
    fprintf(stderr,
            "usage: net_demo_host "
            "empty|connect|commit-slow|lobbies3|automatch|room2|room-host|room4link|swap|room-ready|mode|"
            "signin-wait|mods-features|mods-packages\n");
    return 2;
  }
  snprintf(g_mxu_net_bind_address, sizeof g_mxu_net_bind_address, "%s", "127.0.0.1");
  const std::string base_dir = cyctest::new_temp_dir("net_demo");
  if (base_dir.empty()) {
    perror("mkdtemp");
    return 2;
  }
  const char* base = base_dir.c_str();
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
  const bool online = scenario == "lobbies3" || scenario == "automatch";
  if (online) snprintf(settings.player_name, sizeof settings.player_name, "%s", "Ada");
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
  if (online) {
    net.connected = true;
    state.net_mode = 2;
  }
  if (scenario == "lobbies3") {
    net.server_lobbies[2] = FakeNet::Lobby{"g7h8i9", "Broken Row", "", 1, 2, 0, "gb", 0, 0, 0, 60, 0, "Row"};
    net.server_lobbies[0].spectators_allowed = 1;
    net.server_lobbies[0].spectator_max = 2;
    net.server_lobbies[1].kind = 1;
    net.server_lobbies[1].latency_estimated = 1;
    net.say(&net.server_chat, "server", "Welcome to the lobby server. Be kind.", 1);
    net.say(&net.server_chat, "Berta", "anyone up for a round? \xF0\x9F\x8E\xAE");
    net.say(&net.server_chat, "Kenji", "a line from a blocked player");
    snprintf(net.server_chat.back().account_id, sizeof net.server_chat.back().account_id, "%s", "acc-kenji");
    net.say(&net.server_chat, "Lou", "a line from an ignored player");
    snprintf(net.server_chat.back().account_id, sizeof net.server_chat.back().account_id, "%s", "acc-lou");
    g_inner = table;
    table.get_lobby = lobby_but_the_third;
    table.pump = pump_and_moderate;
  }
  if (scenario == "automatch") {
    net.queues.push_back({"casual", "Casual", "Quick games, no rating", ""});
    net.offer_after = 1;
    net.offer_window = 60;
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
  // The loop's return, before the window's teardown.
  const double ended = cyc_os_seconds();
  mxu_platform_close(&platform);

  printf("action=%d calls=%zu status=[%s] page=%d leaves=%d session=%u slot=%d\n", (int)action, net.log.size(),
         state.status_line, (int)state.page, net.calls("leave_lobby"), state.settings.launch_record.session,
         state.settings.launch_record.slot);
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

// The demo host's scenarios in a real window under an X server of the
// test's own: the LOBBIES page over an all-NULL table, the Network
// Settings modal opened by a click on the footer, showing the fake's URL,
// the LOBBIES page of a connected server (two readable rows of three, the
// blocked player left out), Host Lobby opened from the footer, the room's
// Lobby Settings, the queue dialog leading to the Match found popup of an
// automatch offer, the NETPLAY mode page's two cards, the SIGN IN page
// waiting, the lobby room (its pictures, Leave Lobby and the host's PLAY),
// the mods page's two views, and a slow commit reached through PLAY.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/xvfb.h"
#include "tests/support/test_dir.h"

// Checking the X server goes through SDL, whose X11 video keeps a D-Bus
// buffer it never frees (as in the other window tests).
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

cyctest::XvfbServer s_xvfb;

std::string shots() {
  const std::string d = cyctest::test_dir() + "/shots";
  mkdir(d.c_str(), 0755);
  return d;
}

std::string slurp(const std::string& path) {
  std::string out;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    fclose(f);
  }
  return out;
}

struct NetDemo : ::testing::Test {
  static void SetUpTestSuite() { s_xvfb.start("1600x1000x24", 96); }
  static void TearDownTestSuite() { s_xvfb.stop(); }
  void SetUp() override {
    if (!s_xvfb.running()) GTEST_SKIP() << "Xvfb is not available (apt-get install xvfb)";
  }
  // Runs the host; returns its exit code, its output in `log` (kept under
  // the tag's name, so tests running side by side keep theirs apart).
  int run(const std::string& scenario, const std::string& script, std::string* log, const std::string& tag = "") {
    std::vector<std::string> env = {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "DISPLAY=" + s_xvfb.display(),
                                    "ZOV_SCRIPT=" + script, "LSAN_OPTIONS=detect_leaks=0"};
    for (auto& e : cyctest::environment_without({"SDL_", "DISPLAY=", "ZOV_", "LSAN_OPTIONS="})) env.push_back(e);
    const std::string path = shots() + "/net-demo-" + (tag.empty() ? scenario : tag) + ".log";
    const int code = cyctest::run_logged({std::string(CYC_BINARY_DIR) + "/tests/net_demo_host", scenario}, env, path);
    *log = slurp(path);
    return code;
  }
  // Mean brightness (0..255) of a box of an RGB picture.
  static double brightness(const std::string& png, int x0, int y0, int x1, int y1) {
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(png.c_str(), &w, &h, &n, 3);
    if (!px) return -1;
    double sum = 0;
    int count = 0;
    for (int y = y0; y < y1 && y < h; y++)
      for (int x = x0; x < x1 && x < w; x++) {
        const unsigned char* p = px + (y * w + x) * 3;
        sum += (p[0] + p[1] + p[2]) / 3.0;
        count++;
      }
    stbi_image_free(px);
    return count ? sum / count : -1;
  }
};

// A table whose slots are all missing: nothing is called, the page still
// draws (no lobbies) and asks for a name on its first view.
TEST_F(NetDemo, EmptyTableCallsNothingAndAsksForAName) {
  const std::string png = shots() + "/net-empty.png";
  remove(png.c_str());
  std::string log;
  ASSERT_EQ(run("empty", "view:netplay;wait:5;shot:" + png + ";quit", &log), 0) << log;
  EXPECT_NE(log.find("calls=0 "), std::string::npos) << log;
  // The Player Name modal sits dark in the middle of the dimmed page.
  EXPECT_LT(brightness(png, 400, 390, 700, 410), brightness(png, 100, 600, 700, 700) - 20);
}

TEST_F(NetDemo, ConnectOpensNetworkSettingsWithTheServersUrl) {
  const std::string png = shots() + "/net-connect-settings.png";
  remove(png.c_str());
  std::string log;
  ASSERT_EQ(run("connect", "view:netplay;wait:5;click:309,811;wait:6;shot:" + png + ";quit", &log), 0) << log;
  // The LOBBIES page clears "Connecting to lobby server..." once the fake connects.
  EXPECT_NE(log.find("status=[]"), std::string::npos) << log;
  // The modal's dark body sits over the dimmed page in the middle.
  const double body = brightness(png, 320, 470, 780, 520), page = brightness(png, 40, 200, 260, 300);
  EXPECT_GT(page, 50) << "the page behind a modal is dimmed to grey";
  EXPECT_LT(body, page);
}

TEST_F(NetDemo, Lobbies3ShowsTwoRowsAndPlayersWithoutTheBlockedOne) {
  const std::string png = shots() + "/net-lobbies.png";
  remove(png.c_str());
  std::string log;
  ASSERT_EQ(run("lobbies3", "view:netplay;wait:10;shot:" + png + ";quit", &log), 0) << log;
  // Rows sit 32 apart under the header; the third lobby cannot be read.
  const double row1 = brightness(png, 60, 175, 360, 197), row2 = brightness(png, 60, 207, 360, 229),
               row3 = brightness(png, 60, 239, 360, 261);
  EXPECT_GT(row1, row3 + 3) << row1 << " " << row3;
  EXPECT_GT(row2, row3 + 3) << row2 << " " << row3;
  // Players online: Berta, Lou and you; Kenji is blocked.
  const double p3 = brightness(png, 780, 202, 1000, 222), p4 = brightness(png, 780, 228, 1000, 248);
  EXPECT_GT(p3, p4 + 3) << p3 << " " << p4;
}

TEST_F(NetDemo, HostLobbyOpensFromTheFooter) {
  const std::string png = shots() + "/net-host.png";
  remove(png.c_str());
  std::string log;
  ASSERT_EQ(run("lobbies3", "view:netplay;wait:10;click:118,810;wait:8;shot:" + png + ";quit", &log), 0) << log;
  const double body = brightness(png, 320, 380, 780, 400), page = brightness(png, 40, 300, 260, 400);
  EXPECT_GT(page, 50) << "the page behind a modal is dimmed to grey";
  EXPECT_LT(body, page);
}

TEST_F(NetDemo, AutomatchOfferOpensMatchFound) {
  const std::string png = shots() + "/net-automatch.png";
  remove(png.c_str());
  std::string log;
  // Automatch in the footer opens the queue dialog (two queues); the first queue's button joins it.
  ASSERT_EQ(run("automatch", "view:netplay;wait:10;click:980,810;wait:8;click:480,411;wait:120;shot:" + png + ";quit",
                &log),
            0)
      << log;
  EXPECT_GT(brightness(png, 40, 600, 260, 700), 50) << "a modal dims the page";
  EXPECT_LT(brightness(png, 500, 400, 820, 420), 40) << "the popup's dark body in the middle";
}

// The room pictures (looked at by hand: build/shots/net-room*.png).
TEST_F(NetDemo, RoomScenariosDrawThePage) {
  for (const char* sc : {"room4link", "room-host", "room2", "swap"}) {
    const std::string png = shots() + "/net-" + sc + ".png";
    remove(png.c_str());
    std::string log;
    ASSERT_EQ(run(sc, "wait:10;shot:" + png + ";quit", &log), 0) << log;
    EXPECT_NE(log.find("page=7 "), std::string::npos) << sc << ": the follow-up opens the room\n" << log;
    EXPECT_GT(brightness(png, 40, 130, 660, 300), 8) << sc << ": the seat tables";
  }
  // The swap request's modal sits dark over the dimmed room.
  const std::string swap = shots() + "/net-swap.png";
  EXPECT_LT(brightness(swap, 400, 400, 700, 500), brightness(swap, 720, 600, 1000, 700));
}

TEST_F(NetDemo, LeaveLobbyEndsOnTheLobbies) {
  std::string log;
  const std::string png = shots() + "/net-leave.png";
  ASSERT_EQ(run("room-host", "wait:10;click:98,811;wait:10;shot:" + png + ";quit", &log, "leave"), 0) << log;
  EXPECT_NE(log.find("page=3 "), std::string::npos) << log;
  EXPECT_NE(log.find("leaves=1 "), std::string::npos) << log;
}

// The room footer's Lobby Settings: at 520 wide, the prediction row's help
// button lies inside the dialog (its box is lit, the body right of it dark).
TEST_F(NetDemo, LobbySettingsShowsEveryControl) {
  std::string log;
  const std::string png = shots() + "/net-lobby-settings.png";
  remove(png.c_str());
  ASSERT_EQ(run("room-host", "wait:10;click:248,811;wait:10;shot:" + png + ";quit", &log, "lobby-settings"), 0) << log;
  const double help = brightness(png, 519, 588, 551, 620), body = brightness(png, 600, 588, 780, 620);
  EXPECT_GT(help, body + 8) << help << " " << body;
}

TEST_F(NetDemo, PlayInAReadyRoomLaunchesTheMatch) {
  std::string log;
  ASSERT_EQ(run("room-ready", "wait:10;click:970,811;wait:30;quit", &log), 0) << log;
  EXPECT_NE(log.find("action=1 "), std::string::npos) << log;
  EXPECT_NE(log.find("session=1001 slot=0"), std::string::npos) << log;
}

TEST_F(NetDemo, ModeShowsBothCards) {
  const std::string png = shots() + "/net-mode.png";
  remove(png.c_str());
  std::string log;
  ASSERT_EQ(run("mode", "view:netplay_mode;wait:5;shot:" + png + ";quit", &log), 0) << log;
  // Two lit cards side by side over the dark page, a dark gap between them.
  const double left = brightness(png, 60, 300, 400, 380), right = brightness(png, 500, 300, 840, 380);
  const double between = brightness(png, 452, 300, 462, 380);
  EXPECT_GT(left, between) << left << " " << between;
  EXPECT_GT(right, between) << right << " " << between;
}

TEST_F(NetDemo, SignInWaitShowsTheWaitingPage) {
  const std::string png = shots() + "/net-signin-wait.png";
  remove(png.c_str());
  std::string log;
  ASSERT_EQ(run("signin-wait", "wait:5;shot:" + png + ";quit", &log), 0) << log;
  EXPECT_NE(log.find("calls="), std::string::npos) << log;
}

TEST_F(NetDemo, ModsFeaturesViewShowsTheGroupedListAndTheDetail) {
  const std::string png = shots() + "/mods-features.png";
  remove(png.c_str());
  std::string log;
  ASSERT_EQ(run("mods-features", "wait:8;shot:" + png + ";quit", &log), 0) << log;
  EXPECT_GT(brightness(png, 40, 240, 340, 260), 40) << "a group header";
  EXPECT_GT(brightness(png, 380, 380, 1060, 720), 5) << "the detail is drawn";
}

TEST_F(NetDemo, ModsPackagesViewShowsTheListTheVersionComboAndOptions) {
  const std::string png = shots() + "/mods-packages.png";
  remove(png.c_str());
  std::string log;
  ASSERT_EQ(run("mods-packages", "wait:8;shot:" + png + ";quit", &log), 0) << log;
  EXPECT_GT(brightness(png, 40, 322, 300, 380), 40) << "the selected package";
}

TEST_F(NetDemo, ASlowCommitShowsAMovingBarThenPlays) {
  const std::string a = shots() + "/mods-commit-slow.png", b = shots() + "/mods-commit-slow-2.png";
  remove(a.c_str());
  remove(b.c_str());
  std::string log;
  ASSERT_EQ(run("commit-slow", "wait:5;click:970,811;wait:20;shot:" + a + ";wait:6;shot:" + b + ";wait:400", &log), 0)
      << log;
  EXPECT_NE(log.find("action=1 "), std::string::npos) << "play after the commit: " << log;
  // The page is gone behind the window; the bar's segment moves.
  EXPECT_LT(brightness(a, 40, 600, 300, 800), 30);
  double moved = 0;
  for (int x = 364; x < 736; x += 31)
    moved += std::abs(brightness(a, x, 442, x + 31, 454) - brightness(b, x, 442, x + 31, 454));
  EXPECT_GT(moved, 40) << "the bar moved between the two pictures";
}

}  // namespace

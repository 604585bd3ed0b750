// The demo host's scenarios in a real window under an X server of the
// test's own: the inert LOBBIES page over an all-NULL table, the Network
// Settings modal opened by a click on the footer, showing the fake's URL,
// and the lobby room: its pictures, Leave Lobby and the host's PLAY.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/xvfb.h"

// Checking the X server goes through SDL, whose X11 video keeps a D-Bus
// buffer it never frees (as in the other window tests).
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

cyctest::XvfbServer s_xvfb;

std::string shots() {
  const std::string d = std::string(CYC_BINARY_DIR) + "/shots";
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

TEST_F(NetDemo, EmptyTableShowsTheInertLobbiesPage) {
  const std::string png = shots() + "/net-empty.png";
  remove(png.c_str());
  std::string log;
  ASSERT_EQ(run("empty", "view:netplay;wait:5;shot:" + png + ";quit", &log), 0) << log;
  EXPECT_NE(log.find("calls=0 "), std::string::npos) << log;
  EXPECT_LT(brightness(png, 300, 300, 800, 500), 40) << "the page body stays empty";
}

TEST_F(NetDemo, ConnectOpensNetworkSettingsWithTheServersUrl) {
  const std::string png = shots() + "/net-connect-settings.png";
  remove(png.c_str());
  std::string log;
  ASSERT_EQ(run("connect", "view:netplay;wait:5;click:309,811;wait:6;shot:" + png + ";quit", &log), 0) << log;
  EXPECT_NE(log.find("Connecting to lobby server"), std::string::npos) << log;
  // The modal's dark body sits over the dimmed page in the middle.
  const double body = brightness(png, 320, 470, 780, 520), page = brightness(png, 40, 200, 260, 300);
  EXPECT_GT(page, 50) << "the page behind a modal is dimmed to grey";
  EXPECT_LT(body, page);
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

TEST_F(NetDemo, PlayInAReadyRoomLaunchesTheMatch) {
  std::string log;
  ASSERT_EQ(run("room-ready", "wait:10;click:970,811;wait:30;quit", &log), 0) << log;
  EXPECT_NE(log.find("action=1 "), std::string::npos) << log;
  EXPECT_NE(log.find("session=1001 slot=0"), std::string::npos) << log;
}

}  // namespace

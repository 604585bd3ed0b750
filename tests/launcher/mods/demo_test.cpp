// The demo host's mods scenarios in a real window under an X server of the
// test's own: the features view, the installed packages view, and a slow
// commit whose "Preparing game" window shows a moving bar before play.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/xvfb.h"

// SDL's X11 video keeps a D-Bus buffer it never frees.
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

struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  explicit Picture(const std::string& png) {
    int n = 0;
    unsigned char* px = stbi_load(png.c_str(), &w, &h, &n, 3);
    if (px) rgb.assign(px, px + (size_t)w * h * 3);
    stbi_image_free(px);
  }
  // Mean brightness (0..255) of a box.
  double brightness(int x0, int y0, int x1, int y1) const {
    double sum = 0;
    int count = 0;
    for (int y = y0; y < y1 && y < h; y++)
      for (int x = x0; x < x1 && x < w; x++) {
        const unsigned char* p = &rgb[((size_t)y * w + x) * 3];
        sum += (p[0] + p[1] + p[2]) / 3.0;
        count++;
      }
    return count ? sum / count : -1;
  }
};

struct ModsDemo : ::testing::Test {
  static void SetUpTestSuite() { s_xvfb.start("1600x1000x24", 96); }
  static void TearDownTestSuite() { s_xvfb.stop(); }
  void SetUp() override {
    if (!s_xvfb.running()) GTEST_SKIP() << "Xvfb is not available (apt-get install xvfb)";
  }
  int run(const std::string& scenario, const std::string& script, std::string* log) {
    std::vector<std::string> env = {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "DISPLAY=" + s_xvfb.display(),
                                    "ZOV_SCRIPT=" + script, "LSAN_OPTIONS=detect_leaks=0"};
    for (auto& e : cyctest::environment_without({"SDL_", "DISPLAY=", "ZOV_", "LSAN_OPTIONS="})) env.push_back(e);
    const std::string path = shots() + "/mods-demo-" + scenario + ".log";
    const int code = cyctest::run_logged({std::string(CYC_BINARY_DIR) + "/tests/net_demo_host", scenario}, env, path);
    *log = slurp(path);
    return code;
  }
};

TEST_F(ModsDemo, FeaturesViewShowsTheGroupedListAndTheDetail) {
  const std::string png = shots() + "/mods-features.png";
  remove(png.c_str());
  std::string log;
  ASSERT_EQ(run("mods-features", "wait:8;shot:" + png + ";quit", &log), 0) << log;
  Picture p(png);
  ASSERT_GT(p.w, 0) << log;
  // The four group headers fill the list's left column with their colour;
  // the list and the detail have text on a dark ground.
  EXPECT_GT(p.brightness(40, 240, 340, 260), 40) << "a group header";
  EXPECT_GT(p.brightness(380, 380, 1060, 720), 5) << "the detail is drawn";
}

TEST_F(ModsDemo, PackagesViewShowsTheListTheVersionComboAndOptions) {
  const std::string png = shots() + "/mods-packages.png";
  remove(png.c_str());
  std::string log;
  ASSERT_EQ(run("mods-packages", "wait:8;shot:" + png + ";quit", &log), 0) << log;
  Picture p(png);
  ASSERT_GT(p.w, 0) << log;
  EXPECT_GT(p.brightness(40, 322, 300, 380), 40) << "the selected package";
}

TEST_F(ModsDemo, ASlowCommitShowsAMovingBarThenPlays) {
  const std::string a = shots() + "/mods-commit-slow.png", b = shots() + "/mods-commit-slow-2.png";
  remove(a.c_str());
  remove(b.c_str());
  std::string log;
  ASSERT_EQ(run("commit-slow", "wait:5;click:970,811;wait:60;shot:" + a + ";wait:6;shot:" + b + ";wait:400", &log), 0)
      << log;
  EXPECT_NE(log.find("action=1 "), std::string::npos) << "play after the commit: " << log;
  Picture p(a), q(b);
  ASSERT_GT(p.w, 0) << log;
  ASSERT_EQ(p.w, q.w);
  // The page is gone behind the window; the bar's segment moves.
  EXPECT_LT(p.brightness(40, 600, 300, 800), 30);
  int moved = 0;
  for (int y = 440; y < 456; y++)
    for (int x = 360; x < 740; x++)
      if (p.rgb[((size_t)y * p.w + x) * 3] != q.rgb[((size_t)y * q.w + x) * 3]) moved++;
  EXPECT_GT(moved, 100) << "the bar moved between the two pictures";
}

}  // namespace

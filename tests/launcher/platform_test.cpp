// The platform layer and the loop's helpers without a window: usable bounds,
// environment numbers, colour keys on TGA files, asset paths, the script
// text, the live picture's place, and pushed keys.
#include <gtest/gtest.h>

#include <SDL.h>
#include <stb_image.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/mxu_backend.h"
#include "launcher/mxu_dbg.h"
#include "launcher/mxu_platform.h"
#include "tests/support/test_dir.h"

namespace {

struct EnvGuard {
  std::string name;
  explicit EnvGuard(const char* n, const char* v) : name(n) {
    if (v)
      setenv(n, v, 1);
    else
      unsetenv(n);
  }
  ~EnvGuard() { unsetenv(name.c_str()); }
};

TEST(UsableBounds, FitsTheArea) {
  struct Case {
    const char* area;
    int w, h, want_w, want_h;
  } cases[] = {
      {"1366x728", 1600, 1000, 1062, 664},  // factor 0.664
      {"900x650", 1200, 900, 820, 586},     // the width floor, no height floor below 664
      {"1000x700", 3000, 600, 936, 600},    // the height floor
      {"1000x700", 1000, 3000, 820, 636},   // the width floor
      {"1600x1000", 1100, 880, 1100, 880},  // fits the room
      {"64x900", 1600, 1000, 1600, 1000},   // an area of 64 or less is no area
      {"900x64", 1600, 1000, 1600, 1000},
  };
  for (const Case& c : cases) {
    EnvGuard g("ZOV_FORCE_USABLE_BOUNDS", c.area);
    int w = c.w, h = c.h;
    mxu_platform_usable_bounds(&w, &h);
    EXPECT_EQ(w, c.want_w) << c.area << " " << c.w << "x" << c.h;
    EXPECT_EQ(h, c.want_h) << c.area << " " << c.w << "x" << c.h;
  }
}

TEST(UsableBounds, MalformedAreaFallsToTheDisplay) {
  // No video here, so the display has no bounds either: the size stays.
  for (const char* bad : {"1366x", "x728", "1366x728 ", "-5x700", "1366*728", "abc", ""}) {
    EnvGuard g("ZOV_FORCE_USABLE_BOUNDS", bad);
    int w = 1600, h = 1000;
    mxu_platform_usable_bounds(&w, &h);
    EXPECT_EQ(w, 1600) << bad;
    EXPECT_EQ(h, 1000) << bad;
  }
}

TEST(EnvNumbers, WholeWordsOnly) {
  long n = 0;
  {
    EnvGuard g("MXU_TEST_NUMBER", "3");
    EXPECT_TRUE(mxu_env_int("MXU_TEST_NUMBER", &n));
    EXPECT_EQ(n, 3);
  }
  for (const char* bad : {"3x", "x3", "", " 3 ", "3.5"}) {
    EnvGuard g("MXU_TEST_NUMBER", bad);
    EXPECT_FALSE(mxu_env_int("MXU_TEST_NUMBER", &n)) << bad;
  }
  double d = 0;
  EnvGuard g("MXU_TEST_NUMBER", "2.5");
  EXPECT_TRUE(mxu_env_float("MXU_TEST_NUMBER", &d));
  EXPECT_DOUBLE_EQ(d, 2.5);
}

// An uncompressed true-colour TGA of w x h with the given depth (24 or 32).
std::string write_tga(const std::string& name, int w, int h, int depth, const std::vector<uint32_t>& rgb) {
  std::string path = cyctest::test_dir() + "/" + name;
  FILE* f = fopen(path.c_str(), "wb");
  unsigned char hdr[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, (unsigned char)w, (unsigned char)(w >> 8),
                           (unsigned char)h, (unsigned char)(h >> 8), (unsigned char)depth, 0x20};
  fwrite(hdr, 1, sizeof hdr, f);
  for (uint32_t c : rgb) {
    unsigned char px[4] = {(unsigned char)c, (unsigned char)(c >> 8), (unsigned char)(c >> 16), 255};
    fwrite(px, 1, depth / 8, f);
  }
  fclose(f);
  return path;
}

TEST(Textures, ColourKeyOnTgaFiles) {
  // Key colour first, then one within 24, one just outside, one far away.
  std::vector<uint32_t> px = {0xFF00FF, 0xE718E7, 0xE600FF, 0x102030};
  const std::string p24 = write_tga("key24.tga", 4, 1, 24, px);
  const std::string p32 = write_tga("key32.tga", 4, 1, 32, px);
  EXPECT_EQ(mxu_shell_pad_picture_key(p24.c_str()), 24);
  EXPECT_EQ(mxu_shell_pad_picture_key(p32.c_str()), -1);
  EXPECT_EQ(mxu_shell_pad_picture_key("/nonexistent/pad.tga"), 24);

  int w = 0, h = 0, n = 0;
  unsigned char* rgba = stbi_load(p24.c_str(), &w, &h, &n, 4);
  ASSERT_NE(rgba, nullptr);
  ASSERT_EQ(w, 4);
  mxu_platform_color_key(rgba, w, h, 24);
  EXPECT_EQ(rgba[3], 0);
  EXPECT_EQ(rgba[7], 0);
  EXPECT_EQ(rgba[11], 255);  // green 0 vs 0, blue 255 vs 255, red 230 vs 255: 25 apart
  EXPECT_EQ(rgba[15], 255);
  // No key: untouched.
  rgba[3] = 255;
  mxu_platform_color_key(rgba, w, h, -1);
  EXPECT_EQ(rgba[3], 255);
  stbi_image_free(rgba);
}

TEST(AssetPath, JoinsRelativeNamesToTheProgramFolder) {
  EXPECT_EQ(mxu_shell_asset_path_in("/opt/vorn/", "assets\\img\\pad.tga"), "/opt/vorn/assets/img/pad.tga");
  EXPECT_EQ(mxu_shell_asset_path_in("/opt/vorn", "assets/x.png"), "/opt/vorn/assets/x.png");
  EXPECT_EQ(mxu_shell_asset_path_in("C:\\Games\\Vorn\\", "a.png"), "C:/Games/Vorn/a.png");
  EXPECT_EQ(mxu_shell_asset_path_in("/opt/vorn/", "C:\\x\\y.png"), "C:/x/y.png");
  EXPECT_EQ(mxu_shell_asset_path_in("/opt/vorn/", "/abs/y.png"), "/abs/y.png");
  EXPECT_EQ(mxu_shell_asset_path_in("/opt/vorn/", ""), "/opt/vorn/");
  EXPECT_EQ(mxu_shell_asset_path_in("/opt/vorn", nullptr), "/opt/vorn");
  EXPECT_EQ(mxu_shell_asset_path_in(nullptr, "a/b"), "a/b");
  // The real base folder is this test's.
  char* base = SDL_GetBasePath();
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(mxu_shell_asset_path("assets/f.ttf"), std::string(base) + "assets/f.ttf");
  SDL_free(base);
}

TEST(Script, SplitsCommands) {
  MxuDbgScript s;
  EXPECT_EQ(mxu_dbg_script_load(&s, nullptr), 0);
  EXPECT_EQ(mxu_dbg_script_load(&s, ""), 0);
  EXPECT_EQ(mxu_dbg_script_load(&s, ";;; ;"), 0);
  ASSERT_EQ(mxu_dbg_script_load(&s, ";;view:settings;;  wait:30;\tshot:P;quit;"), 4);
  EXPECT_STREQ(s.commands[0], "view:settings");
  EXPECT_STREQ(s.commands[1], "wait:30");
  EXPECT_STREQ(s.commands[2], "shot:P");
  EXPECT_STREQ(s.commands[3], "quit");

  std::string many;
  for (int i = 0; i < 70; i++) many += "wait:" + std::to_string(i) + ";";
  ASSERT_EQ(mxu_dbg_script_load(&s, many.c_str()), 64);
  EXPECT_STREQ(s.commands[63], "wait:63");

  // Only the first 2,047 bytes count: the command across the cut is cut.
  std::string longer(2040, ' ');
  longer += ";key:escape;quit";
  ASSERT_EQ(mxu_dbg_script_load(&s, longer.c_str()), 1);
  EXPECT_STREQ(s.commands[0], "key:es");
}

TEST(LivePicture, AspectAndIntegerScale) {
  struct Case {
    float w, h;
    int aspect;
    bool integer;
    MxuLiveRect want;
  } cases[] = {
      {1024, 960, 0, false, {0, 0, 1024, 960}},       // 256:240 fills
      {1200, 960, 0, false, {88, 0, 1024, 960}},      // centred across
      {1280, 720, 3, false, {0, 0, 1280, 720}},       // 16:9
      {1280, 720, 2, false, {160, 0, 960, 720}},      // 4:3
      {1000, 1000, 1, false, {0, 0, 1000, 1000}},     // 1:1
      {1000, 700, 4, false, {0, 0, 1000, 700}},       // fill
      {1100, 880, 0, true, {166, 80, 768, 720}},      // 880 -> 720, centred
      {300, 200, 0, true, {43.333f, 0, 213.333f, 200}},  // below 240: no integer cut
  };
  for (const Case& c : cases) {
    MxuLiveRect r = mxu_live_picture_rect(0, 0, c.w, c.h, c.aspect, c.integer);
    EXPECT_NEAR(r.x, c.want.x, 0.01) << c.w << "x" << c.h << " aspect " << c.aspect;
    EXPECT_NEAR(r.y, c.want.y, 0.01);
    EXPECT_NEAR(r.w, c.want.w, 0.01);
    EXPECT_NEAR(r.h, c.want.h, 0.01);
  }
}

TEST(PushedKeys, TheKeyUpComesOneBatchLater) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
  }
  mxu_dbg_push_key(nullptr, SDLK_RETURN);
  std::vector<SDL_Event> batch;
  while (SDL_PollEvent(&e)) batch.push_back(e);
  ASSERT_EQ(batch.size(), 1u);
  EXPECT_EQ(batch[0].type, (u32)SDL_KEYDOWN);
  EXPECT_EQ(batch[0].key.keysym.scancode, SDL_SCANCODE_RETURN);
  // The next frame's script step hands over the key-up.
  mxu_dbg_script_step(nullptr, nullptr);
  batch.clear();
  while (SDL_PollEvent(&e)) batch.push_back(e);
  ASSERT_EQ(batch.size(), 1u);
  EXPECT_EQ(batch[0].type, (u32)SDL_KEYUP);
  EXPECT_EQ(batch[0].key.keysym.scancode, SDL_SCANCODE_RETURN);
  SDL_Quit();
}

}  // namespace

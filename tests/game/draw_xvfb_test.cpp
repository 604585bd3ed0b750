// The arcade frame and filter overlay drawn for real (SDL window, OpenGL 3.3,
// the launcher's ImGui backends) around a grey picture, read back into PNGs
// under build/arcade_frames for a person to look at; and the open-ROM hook's
// built-in browser in its own loop on that window, driven by the UI script.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/arcade_draw.h"
#include "game/arcade_launcher.h"
#include "game/arcade_main.h"
#include "game/shared/arcade_shared.h"
#include "host/cyc_png.h"
#include "launcher/mxu_dbg.h"
#include "launcher/mxu_platform.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "tests/game/synth.h"
#include "tests/support/xvfb.h"
#include "tests/support/test_dir.h"

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libubsan.so\nleak:libGLX_mesa.so\nleak:swrast_dri.so\nleak:libLLVM\n";
}

// Mesa's driver leaves blocks whose stacks end in a module it has already
// unloaded, so no suppression can name them; our drawing code's leaks are
// checked by the headless draw tests.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

cyctest::XvfbServer s_xvfb;

std::string out_dir() {
  const std::string d = cyctest::test_dir() + "/arcade_frames";
  mkdir(d.c_str(), 0755);
  return d;
}

struct Window : ::testing::Test {
  static void SetUpTestSuite() { s_xvfb.start("1920x1080x24", 96); }
  static void TearDownTestSuite() { s_xvfb.stop(); }
  MxuPlatform p;
  void SetUp() override {
    if (!s_xvfb.running()) GTEST_SKIP() << "Xvfb is not available (apt-get install xvfb)";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    memset(&p, 0, sizeof p);
    ASSERT_TRUE(mxu_platform_open(&p, "arcade frames", 1280, 720, nullptr));
    mxu_platform_update_scale(&p);
  }
  void TearDown() override {
    if (p.window) mxu_platform_close(&p);
  }
  // The framebuffer as 0xRRGGBB rows, top first.
  std::vector<u32> read_back() {
    const int w = p.drawable_w, h = p.drawable_h;
    std::vector<u8> rgba((size_t)w * h * 4);
    std::vector<u32> px((size_t)w * h);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        const u8* s = &rgba[((size_t)(h - 1 - y) * w + x) * 4];
        px[(size_t)y * w + x] = (u32)s[0] << 16 | (u32)s[1] << 8 | s[2];
      }
    return px;
  }
};

struct Shot {
  const char* name;
  int aspect, frame_mode, filter, intensity;
};

// One frame of ImGui: a grey picture in the game rectangle, its frame and
// its filter, as the launcher's live picture draws them.
std::vector<u32> draw(Window& t, const Shot& s) {
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  ImGui_ImplSDL2_InitForOpenGL(t.p.window, t.p.gl_context);
  ImGui_ImplOpenGL3_Init(nullptr);
  static MxuLauncherState st;
  st.settings.arcade_aspect = s.aspect;
  st.settings.arcade_frame_mode = s.frame_mode;
  std::vector<u32> px;
  for (int frame = 0; frame < 2; frame++) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const ArcadeViewport avp = {vp, io.DisplayFramebufferScale.x, io.DisplayFramebufferScale.y};
    const ArcadeGameRect g = arcade_game_rect(ArcadeBox{0, 0, t.p.drawable_w, t.p.drawable_h}, &st);
    const ArcadeBox pic = s.frame_mode ? ArcadeBox{g.inner_x, g.inner_y, g.inner_w, g.inner_h}
                                       : ArcadeBox{g.x, g.y, g.w, g.h};
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    arcade_draw_frame(list, avp, g, s.frame_mode, 0xFFB02B);
    list->AddRectFilled(ImVec2((float)pic.x, (float)pic.y), ImVec2((float)(pic.x + pic.w), (float)(pic.y + pic.h)),
                        IM_COL32(128, 128, 128, 255));
    arcade_draw_filter(list, avp, pic, s.filter, s.intensity);
    ImGui::Render();
    glViewport(0, 0, t.p.drawable_w, t.p.drawable_h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (frame == 1) px = t.read_back();
    SDL_GL_SwapWindow(t.p.window);
  }
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  const std::string path = out_dir() + "/" + s.name + ".png";
  EXPECT_TRUE(cyc_png_write(path.c_str(), px.data(), t.p.drawable_w, t.p.drawable_h)) << path;
  return px;
}

TEST_F(Window, FramesAndFiltersAroundAGreyPicture) {
  const int w = p.drawable_w, h = p.drawable_h;
  ASSERT_EQ(1280, w);
  ASSERT_EQ(720, h);
  auto at = [&](const std::vector<u32>& px, int x, int y) { return px[(size_t)y * w + x]; };
  const ArcadeGameRect fit = arcade_fit_rect(w, h, 256, 240);  // 768 x 720 at x 256

  // Classic: flat bands in the colour; cabinet, pixel and metal: the quads.
  std::vector<u32> px = draw(*this, {"frame_classic", 0, 1, 0, 0});
  EXPECT_EQ(0xFFB02Bu, at(px, fit.x + 2, 2));
  EXPECT_EQ(0x808080u, at(px, w / 2, h / 2));
  EXPECT_EQ(0u, at(px, fit.x - 2, h / 2)) << "outside the frame stays black";
  px = draw(*this, {"frame_cabinet", 0, 2, 0, 0});
  EXPECT_EQ(0xFFB02Bu, at(px, w / 2, 1)) << "the cabinet's outer ring is the colour";
  px = draw(*this, {"frame_pixel", 0, 3, 0, 0});
  const u32 pixel_ring = ((0xFF * 168 + 255 * 88) >> 8) << 16 | ((0xB0 * 168 + 255 * 88) >> 8) << 8 |
                         ((0x2B * 168 + 255 * 88) >> 8);
  EXPECT_EQ(pixel_ring, at(px, w / 2, 1));
  px = draw(*this, {"frame_metal", 0, 4, 0, 0});
  EXPECT_NE(at(px, w / 2, 1), at(px, w / 2, h - 2)) << "lit top, dark bottom";

  // Filters on a stretched 1280 x 720 picture.
  px = draw(*this, {"filter_grid", 4, 0, 1, 100});
  EXPECT_EQ(0x808080u, at(px, 2, 1));
  EXPECT_LT(at(px, 5, 1) & 0xFF, 0x80u) << "the first column line at x 5";
  px = draw(*this, {"filter_scanlines", 4, 0, 2, 100});
  EXPECT_EQ(0x808080u, at(px, 10, 0));
  EXPECT_LT(at(px, 10, 2) & 0xFF, 0x80u) << "line 0's band is its last pixel row";
  px = draw(*this, {"filter_crt", 4, 0, 3, 100});
  // Above the bands each column is multiplied by (255, a, a), (a, 255, a),
  // (a, a, 255) with a = 155.
  const u32 c0 = at(px, 0, 0), c1 = at(px, 1, 0), c2 = at(px, 2, 0);
  EXPECT_EQ(0x80u, c0 >> 16);
  EXPECT_NEAR(128 * 155 / 255, (int)((c0 >> 8) & 0xFF), 1);
  EXPECT_EQ(0x80u, (c1 >> 8) & 0xFF);
  EXPECT_EQ(0x80u, c2 & 0xFF);
  EXPECT_NEAR(128 * 155 / 255, (int)(c2 >> 16), 1);
}

// The built-in browser, reached when zenity cannot serve, answers at once.
struct Browser : Window {
  std::string dir, saved_path;
  void SetUp() override {
    Window::SetUp();
    if (IsSkipped()) return;
    dir = cyctest::make_temp_dir("browser");
    ASSERT_TRUE(cyctest::copy_file(synth::k_rom, dir + "/game.nes"));
    snprintf(g_arcade_rom_cfg_path, sizeof g_arcade_rom_cfg_path, "%s/rom.cfg", dir.c_str());
    g_arcade_rom_path[0] = 0;
    const char* path = getenv("PATH");
    saved_path = path ? path : "";
    setenv("PATH", dir.c_str(), 1);  // no zenity there
    setenv("HOME", dir.c_str(), 1);
    mxu_theme_apply(&g_mxu_theme, "nes");
  }
  void TearDown() override {
    setenv("PATH", saved_path.c_str(), 1);
    g_arcade_rom_cfg_path[0] = 0;
    g_arcade_rom_path[0] = 0;
    mxu_dbg_script_load(&g_mxu_dbg_script, nullptr);
    Window::TearDown();
  }
  // Types a text in pieces that fit one SDL text event.
  static std::string typed(const std::string& text) {
    std::string s;
    for (size_t i = 0; i < text.size(); i += 24) s += "text:" + text.substr(i, 24) + ";";
    return s;
  }
};

TEST_F(Browser, ChoosingAndCancellingThroughTheScript) {
  const std::string rom = dir + "/game.nes";
  const std::string shot = out_dir() + "/browser.png";
  // The name box has the focus: type the path, leave the box, go down to
  // "Use selected file" and press it.
  const std::string choose = "wait:3;" + typed(rom) + "wait:2;shot:" + shot + ";key:Return;wait:2;key:Down;wait:2;key:space;wait:2";
  mxu_dbg_script_load(&g_mxu_dbg_script, choose.c_str());
  EXPECT_EQ(1, arcade_launcher_open_rom(-1));
  EXPECT_EQ(rom, g_arcade_rom_path);
  EXPECT_EQ(rom + "\n", cyctest::read_text(dir + "/rom.cfg"));

  // Cancel: from "Use selected file" right to "Cancel".
  const std::string cancel = "wait:3;key:Return;wait:2;key:Down;wait:2;key:Right;wait:2;key:space;wait:2";
  mxu_dbg_script_load(&g_mxu_dbg_script, cancel.c_str());
  EXPECT_EQ(-3, arcade_launcher_open_rom(-1));
  EXPECT_EQ(rom, g_arcade_rom_path);

  // The script's quit cancels too, and the quit stays for the launcher.
  mxu_dbg_script_load(&g_mxu_dbg_script, "wait:2;quit");
  EXPECT_EQ(-3, arcade_launcher_open_rom(-1));
  SDL_Event e;
  bool quit = false;
  while (SDL_PollEvent(&e)) quit |= e.type == SDL_QUIT;
  EXPECT_TRUE(quit);
}

}  // namespace

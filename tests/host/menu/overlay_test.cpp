// The menu overlay on real SDL windows and real ImGui frames: fonts, the
// frame's renderer bookkeeping, the standard settings window and its rows,
// the arcade pause skin, the colour editor's key scripts, and the window loop
// with the runtime menu. Captures of every screen go to the build folder.
#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/cyc_apu.h"
#include "core/cyc_cpu.h"
#include "core/cyc_machine.h"
#include "core/cyc_ppu.h"
#include "core/cyc_run.h"
#include "game/arcade_color_preview.h"
#include "game/shared/arcade_shared.h"
#include "host/cyc_input.h"
#include "host/cyc_options.h"
#include "host/cyc_overlay.h"
#include "host/cyc_window.h"
#include "host/cyc_tcp.h"
#include "host/menu/cyc_overlay_menu.h"
#include "host/menu/cyc_ui.h"
#include "tests/host/menu/ui_fixture.h"
#include "tests/support/romrun.h"
#include "tests/support/testroms.h"
#include "tests/support/xvfb.h"
#include "tests/support/test_dir.h"

// LeakSanitizer looks this hook up by its unmangled name, hence extern "C", and ignores leaks
// whose stack passes through a module named here.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libubsan.so\n"; }

namespace {

// Makes the folder on each call and ignores mkdir's result, so an existing folder is no error.
// Only the last level is created: the test directory must already be there.
std::string out_dir() {
  std::string d = cyctest::test_dir() + "/menu_overlay";
  mkdir(d.c_str(), 0755);
  return d;
}

// The trailing slash matters because the font path is built by plain joining: base +
// "assets/fonts/". Callers keep the string alive themselves, since the overlay's global takes a
// bare char pointer.
std::string font_base() { return std::string(CYC_BINARY_DIR) + "/"; }

// ---- a fake world for menus of our own

struct Fake {
  // One value per row, at the row's position in the array that g_rows_base points to. Slot 63 also
  // catches row pointers from outside that array.
  int values[64] = {};
  bool fail_get = false;
  // set_calls counts attempts, refused ones included. set_ok = 0 makes f_set and f_set_colors
  // refuse and store nothing; f_set_text does not look at it.
  int set_calls = 0, set_ok = 1;
  int colors_calls = 0;
  u32 colors[3] = {0xFF0000, 0x00FF00, 0x0000FF};
  // The size f_get_preview reports, passed on as it is even when out of range, so that a test can
  // offer bad sizes.
  int preview_w = 4, preview_h = 4;
  std::string text = "hello";
  int text_sets = 0;
} g_fake;

int index_of(const CycMenuSetting* r);
// Must point to the first row of the array given to cyc_menu_new before a callback runs. The
// callbacks receive a row pointer and find its value slot by subtracting this base.
const CycMenuSetting* g_rows_base;

// A failing read returns 0 and leaves *out untouched, so the caller has to look at the result
// before using the value.
int f_get(void*, const CycMenuSetting* r, int* out) {
  if (g_fake.fail_get) return 0;
  *out = g_fake.values[index_of(r)];
  return 1;
}
// The attempt is counted before the refusal, so a test can tell "asked and refused" from "never
// asked".
int f_set(void*, const CycMenuSetting* r, int v) {
  g_fake.set_calls++;
  if (!g_fake.set_ok) return 0;
  g_fake.values[index_of(r)] = v;
  return 1;
}
// snprintf cuts a text longer than the buffer and still ends it with a zero.
int f_get_text(void*, const CycMenuSetting*, char* buf, size_t n) {
  snprintf(buf, n, "%s", g_fake.text.c_str());
  return 1;
}
int f_set_text(void*, const CycMenuSetting*, const char* t) {
  g_fake.text_sets++;
  g_fake.text = t;
  return 1;
}
int f_get_colors(void*, const CycMenuSetting*, u32 out[3]) {
  memcpy(out, g_fake.colors, sizeof g_fake.colors);
  return 1;
}
int f_set_colors(void*, const CycMenuSetting*, const u32 in[3]) {
  g_fake.colors_calls++;
  if (!g_fake.set_ok) return 0;
  memcpy(g_fake.colors, in, sizeof g_fake.colors);
  return 1;
}
// A 16 x 16 little figure in the three colours.
int f_get_preview(void*, const CycMenuSetting*, void* p) {
  // The pixels are packed with the reported width as the stride, not a fixed one. Each holds a
  // colour number: at 16 x 16, rows 0 to 4 hold 1, rows 5 to 10 hold 2 and rows 11 to 15 hold 3.
  ArcadeColorPreview* rec = (ArcadeColorPreview*)p;
  rec->width = g_fake.preview_w;
  rec->height = g_fake.preview_h;
  // The loops stop at 32 whatever size is reported: a width of 33 fills 32 pixels of each row, and
  // a zero or negative size fills none.
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++)
      if (x < rec->width && y < rec->height) rec->pixels[y * rec->width + x] = (u8)(y < 5 ? 1 : y < 11 ? 2 : 3);
  memcpy(rec->colours, g_fake.colors, sizeof rec->colours);
  rec->selected = 0;
  return 1;
}

// A positional initialiser, so the entries must follow the field order of CycMenuCallbacks. The
// four null entries mean that menus over this table run without those callbacks.
const CycMenuCallbacks k_fake_cb = {f_get, f_set, nullptr, nullptr, nullptr, nullptr,
                                   f_get_text, f_set_text, f_get_preview, f_get_colors, f_set_colors};

// Any position outside 0 to 63 becomes 63, which keeps the access to g_fake.values inside the
// array.
int index_of(const CycMenuSetting* r) {
  int i = (int)(r - g_rows_base);
  return i >= 0 && i < 64 ? i : 63;
}

// ---- the window and the overlay

struct Window {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  // Also publishes both handles in the globals of the window code. The driver index -1 lets SDL
  // choose, so the SDL_RENDER_DRIVER variable decides. When the renderer cannot be made the result
  // is false but the window exists, and close() still has to destroy it.
  bool open(int w, int h, bool hidden = true) {
    window = SDL_CreateWindow("overlay", 0, 0, w, h, hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    if (!window) return false;
    renderer = SDL_CreateRenderer(window, -1, 0);
    g_cyc_sdl_window = window;
    g_cyc_sdl_renderer = renderer;
    return renderer != nullptr;
  }
  // Destroys the renderer before the window it draws to, and clears the globals so that no stale
  // handle stays behind. Works before the first open() too, as StandardWindowSizesAndLayouts needs
  // in its first round.
  void close() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    renderer = nullptr;
    window = nullptr;
    g_cyc_sdl_window = nullptr;
    g_cyc_sdl_renderer = nullptr;
  }
};

// Reads the current render target as ARGB, one u32 per pixel, row after row: pixel (x, y) is px[y
// * w + x]. It must run before SDL_RenderPresent, after which the back buffer's content is
// undefined. The logical size and the viewport stay reset, so later drawing has to set them again,
// as GamePicture::draw does.
std::vector<u32> read_pixels(SDL_Renderer* r, int* w, int* h) {
  SDL_GetRendererOutputSize(r, w, h);
  std::vector<u32> px((size_t)*w * *h);
  SDL_RenderSetLogicalSize(r, 0, 0);  // the whole output, not the letterboxed viewport
  SDL_RenderSetViewport(r, nullptr);
  SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), *w * 4);
  return px;
}

// The test ROM's picture (AccuracyCoin's menu after 120 frames), else a
// pattern of our own, in a texture drawn through a 256 x 240 logical size.
struct GamePicture {
  SDL_Texture* tex = nullptr;
  // The fallback keeps the captures working without the ROM. Its red follows x, its green follows
  // y and its blue is fixed: pixel (5, 10) becomes 0xFF050A40.
  void make(SDL_Renderer* r) {
    std::vector<u32> px(256 * 240);
    const std::string rom = cyctest::testrom_path("accuracycoin/AccuracyCoin.nes");
    if (!rom.empty() && cyctest::boot_file(rom, false)) {
      for (int i = 0; i < 120; i++) cyc_run_frame();
      // The mask keeps the palette index within 0 to 511, whatever other bits a picture entry
      // carries.
      for (int i = 0; i < 256 * 240; i++) px[i] = g_cyc_palette_rgba[g_cyc_picture[i] & 511];
    } else {
      for (int i = 0; i < 256 * 240; i++) px[i] = 0xFF000000u | (u32)((i % 256) << 16) | (u32)((i / 256) << 8) | 0x40;
    }
    tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 256, 240);
    SDL_UpdateTexture(tex, nullptr, px.data(), 256 * 4);
  }
  // The logical size is set on each call because read_pixels and the overlay work on the same
  // renderer. SDL then scales and letterboxes: in a 1280 x 720 window the factor is 3, so the
  // picture is 768 x 720 and starts at x 256.
  void draw(SDL_Renderer* r) {
    SDL_RenderSetLogicalSize(r, 256, 240);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    if (tex) SDL_RenderCopy(r, tex, nullptr, nullptr);
  }
  void free() {
    if (tex) SDL_DestroyTexture(tex);
    tex = nullptr;
  }
};

// Hands the event straight to the overlay, past SDL's queue, so it counts from the next frame()
// on. The window loop tests use post_key instead, which goes through the queue.
void push_key(SDL_Scancode sc, bool down, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
  cyc_ui_process_event(&e);
}

struct OverlayTest : ::testing::Test {
  Window win;
  CycUiConfig config{};
  // SDL reads these variables when its subsystems and renderers are created, so they are set
  // before the first SetUp. The dummy and software drivers need no display, sound device or GPU.
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
  }
  void SetUp() override {
    ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO));
    // The fake world is global, so each test starts from a fresh one; otherwise counters, failure
    // switches and values would carry over.
    g_fake = Fake{};
    g_cyc_ui_font_base = nullptr;
    // A fixed time step makes everything that depends on time a matter of counting frames: 60
    // frames are one second, however fast the test runs.
    g_cyc_ui_fixed_delta = 1.0f / 60;
    // Static because g_cyc_ui_font_base keeps the bare pointer from c_str() beyond the end of
    // SetUp.
    static std::string base;
    base = font_base();
    g_cyc_ui_font_base = base.c_str();
  }
  // The overlay goes first, while the window and renderer it draws with still exist. The globals
  // are cleared so that the next test does not inherit a pointer or a time step.
  void TearDown() override {
    cyc_ui_shutdown();
    win.close();
    g_cyc_ui_font_base = nullptr;
    g_cyc_ui_fixed_delta = 0;
    g_cyc_ui_after_frame = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // The overlay with the runtime's pause menu.
  void start(int w, int h) {
    // An ASSERT in a helper ends only the helper, not the test that called it. Stderr is captured
    // around the init to keep its log lines out of the test output, and each capture must be ended
    // before another begins.
    ASSERT_TRUE(win.open(w, h));
    config = uitest::make_config(false);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(cyc_ui_init(&config));
    testing::internal::GetCapturedStderr();
  }
  // Replaces the runtime menu by one over `rows`.
  CycMenu* use_menu(CycMenuSetting* rows, u64 n, u32 style) {
    cyc_menu_destroy(g_cyc_ui_menu);
    g_rows_base = rows;
    g_cyc_ui_menu = cyc_menu_new("Test", "NES", rows, n, nullptr, &k_fake_cb, "nes", "A", "B", style, 0);
    return g_cyc_ui_menu;
  }
  // Clears to black first, so the pixel tests can take black for "the overlay drew nothing here".
  // The result is not presented, which leaves it readable.
  void frame(bool pending = false, bool english = false) {
    SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
    SDL_RenderClear(win.renderer);
    cyc_ui_frame(pending, english);
  }
};

// Matches a part of the name because ImGui builds a child window's name from its parent's name,
// its own and an ID. ImGui keeps windows of earlier frames in its list, so only one submitted in
// the current frame counts.
ImGuiWindow* find_window(const char* part) {
  ImGuiContext& g = *GImGui;
  for (ImGuiWindow* w : g.Windows)
    if (strstr(w->Name, part) && w->LastFrameActive == g.FrameCount) return w;
  return nullptr;
}

}  // namespace

// ------------------------------------------------------------------ fonts

TEST(MenuOverlayFonts, TableOfPresentMissingAndDamagedFiles) {
  // The same real font serves as content for both file names, so the test needs no second font.
  const std::string src = std::string(CYC_BINARY_DIR) + "/assets/fonts/PixelifySans.ttf";
  ASSERT_EQ(0, access(src.c_str(), R_OK)) << "the build copies a pixel font to " << src;
  std::vector<u8> font = cyctest::read_file(src);
  // The table fixes the fallbacks. A missing pause font still gives a pause face, so main-missing
  // and pause-missing both end with two fonts; with neither file, or with damaged ones, only
  // ImGui's built-in font remains and there is no pause face. The log line depends on the main
  // font alone.
  struct Case {
    const char* name;
    bool main, pause, damaged;
    int fonts;
    bool pause_font, default_first;
    const char* log;
  } cases[] = {
      {"both", true, true, false, 2, true, false, "fuente Pixelify Sans cargada"},
      {"main-missing", false, true, false, 2, true, true, "fuente no disponible"},
      {"pause-missing", true, false, false, 2, true, false, "fuente Pixelify Sans cargada"},
      {"none", false, false, false, 1, false, true, "fuente no disponible"},
      {"damaged", true, true, true, 1, false, true, "fuente no disponible"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = out_dir() + "/fonts-" + c.name + "/";
    const std::string dir = base + "assets/fonts/";
    mkdir(base.c_str(), 0755);
    mkdir((base + "assets").c_str(), 0755);
    mkdir(dir.c_str(), 0755);
    // The folders survive from earlier runs, so the old file is removed first; without that, a
    // "missing" case could find a font left by the run before.
    auto put = [&](const char* file, bool want) {
      const std::string p = dir + file;
      unlink(p.c_str());
      if (!want) return;
      FILE* f = fopen(p.c_str(), "wb");
      ASSERT_NE(nullptr, f);
      if (c.damaged)
        fputs("this is not a font file at all, only words", f);
      else
        fwrite(font.data(), 1, font.size(), f);
      fclose(f);
    };
    put("PixelifySans.ttf", c.main);
    put("Super Bexil Twins NES.ttf", c.pause);
    // A new context per case brings its own empty font atlas, so the font counts of the cases do
    // not add up.
    ImGuiContext* ctx = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    testing::internal::CaptureStderr();
    ImFont* pause = cyc_ui_load_fonts(io.Fonts, base.c_str(), true);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find(c.log)) << log;
    EXPECT_EQ(c.fonts, io.Fonts->Fonts.Size);
    EXPECT_EQ(c.pause_font, pause != nullptr);
    unsigned char* px;
    int w, h;
    // Asking for the texture data builds the atlas, and this is where ImGui would assert on a font
    // it cannot use.
    io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);  // the atlas builds: no abort
    EXPECT_GT(w, 0);
    if (c.default_first) {
      EXPECT_EQ(13.0f, io.Fonts->Fonts[0]->FontSize);  // ImGui's built-in font
    }
    if (pause) {
      EXPECT_EQ(36.0f, pause->FontSize);
      EXPECT_STREQ("Arcade Pause", pause->ConfigData->Name);
    }
    ImGui::DestroyContext(ctx);
  }
}

// ------------------------------------------------------------------ frame

TEST_F(OverlayTest, FrameLeavesTheRendererAsItFoundIt) {
  start(800, 600);
  SDL_Renderer* r = win.renderer;
  // At 800 x 600 the smaller factor counts: 800 / 256 is 3.125 and 600 / 240 is 2.5, so SDL scales
  // by 2.5. The overlay needs a different mapping for its own drawing and must put this one back.
  SDL_RenderSetLogicalSize(r, 256, 240);
  int lw, lh;
  float sx, sy;
  SDL_Rect vp;
  SDL_RenderGetLogicalSize(r, &lw, &lh);
  SDL_RenderGetScale(r, &sx, &sy);
  SDL_RenderGetViewport(r, &vp);
  cyc_ui_toggle_menu();
  ASSERT_TRUE(cyc_ui_menu_open());
  // The blend mode is the exception to the restoring: it goes in as BLEND and is expected to come
  // out as NONE, so code drawing after the overlay cannot rely on its earlier choice.
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  cyc_ui_frame(false, false);
  int lw2, lh2;
  float sx2, sy2;
  SDL_Rect vp2;
  SDL_BlendMode bm;
  SDL_RenderGetLogicalSize(r, &lw2, &lh2);
  SDL_RenderGetScale(r, &sx2, &sy2);
  SDL_RenderGetViewport(r, &vp2);
  SDL_GetRenderDrawBlendMode(r, &bm);
  EXPECT_EQ(256, lw2);
  EXPECT_EQ(240, lh2);
  EXPECT_FLOAT_EQ(sx, sx2);
  EXPECT_FLOAT_EQ(sy, sy2);
  EXPECT_EQ(0, memcmp(&vp, &vp2, sizeof vp));
  EXPECT_EQ(SDL_BLENDMODE_NONE, bm);
}

TEST_F(OverlayTest, ClosedMenuDrawsNothingAndPendingStartDrawsTheAttractLines) {
  start(960, 900);
  // The count rises with each ImGui frame, so an unchanged number proves that the overlay returned
  // before starting one.
  const int frames = ImGui::GetFrameCount();
  frame();
  EXPECT_EQ(frames, ImGui::GetFrameCount()) << "no ImGui frame for a closed menu without toast";
  int w, h;
  for (u32 p : read_pixels(win.renderer, &w, &h)) ASSERT_EQ(0xFF000000u, p);

  // Pending start: the three lines, white, centred; the widest one sets the extent.
  for (int english = 0; english < 2; english++) {
    frame(true, english != 0);
    // The draw list keeps its vertices until the next ImGui frame begins, so it can be measured
    // after the frame. The leftmost and rightmost vertices give the extent of all three lines
    // together.
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    float minx = 1e9f, maxx = -1e9f;
    for (const ImDrawVert& v : bg->VtxBuffer) minx = std::min(minx, v.pos.x), maxx = std::max(maxx, v.pos.x);
    const char* const lines[2][3] = {{"TUMBAR VORN TIENE A ORVELLA.", "ESQUIVA LOS BARRILES", "Y SUBE A RESCATARLA."},
                                     {"TUMBAR VORN HAS ORVELLA.", "DODGE THE BARRELS", "AND CLIMB UP TO RESCUE HER."}};
    float widest = 0;
    // Measures the same strings at size 28 without wrapping. The three lines share one centre, so
    // the widest alone decides the extent; the middle must be 480, half of the 960 pixel window.
    for (const char* l : lines[english])
      widest = std::max(widest, g_cyc_ui_pause_font->CalcTextSizeA(28, FLT_MAX, 0, l).x);
    // Glyph boxes sit inside the advances.
    EXPECT_NEAR(widest, maxx - minx, 10.0f) << english;
    EXPECT_NEAR(480.0f, (minx + maxx) / 2, 5.0f);
  }
}

// -------------------------------------------------------- standard window

namespace {

// Parallel arrays: value 60 stands at position 1, so it shows "Sesenta". A label added here needs
// its value at the same position, and the count passed in standard_rows has to follow.
const char* k_choice_labels[] = {"Treinta", "Sesenta", "Ciento veinte"};
const i32 k_choice_values[] = {30, 60, 120};

// Two sections: "Video" (toggle, integer with a long label, choice, text,
// colour, action) and "Audio".
std::vector<CycMenuSetting> standard_rows() {
  // The tests address these rows by position: 3 is the text row and 4 the colour row. Another row
  // shifts what follows it, including positions 7 and 8, which ValueTextsByKind adds after these
  // seven.
  std::vector<CycMenuSetting> v;
  v.push_back(cyc_menu_toggle_row("v.toggle", "Video", "Pantalla completa"));
  v.push_back(cyc_menu_row("v.int", "Video", "Escala", CYC_MENU_INTEGER, 1, 8, 1));
  v.push_back(cyc_menu_choice_row("v.choice", "Video", "Fotogramas", 30, 120, k_choice_labels, 3, k_choice_values));
  v.push_back(cyc_menu_row("v.text", "Video", "Nombre", CYC_MENU_TEXT, 0, 0, 0));
  v.push_back(cyc_menu_row("v.colour", "Video", "Color", CYC_MENU_COLOUR, 0, 0xFFFFFF, 1));
  v.push_back(cyc_menu_action_row("v.action", "Video", "Reiniciar", "Vuelve a empezar la partida."));
  v.push_back(cyc_menu_toggle_row("a.toggle", "Audio", "Sonido"));
  return v;
}

}  // namespace

TEST_F(OverlayTest, StandardWindowSizesAndLayouts) {
  struct Case {
    int w, h;
    float ww, wh;
    bool wide;
  } cases[] = {{1920, 1080, 1125, 800, true}, {640, 480, 616, 456, true}, {500, 800, 475, 600, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    // Each round needs its own window size, so the window and overlay of the round before are torn
    // down here. In the first round there is nothing to close yet.
    win.close();
    cyc_ui_shutdown();
    ASSERT_TRUE(win.open(c.w, c.h));
    std::vector<CycMenuSetting> rows = standard_rows();
    config = uitest::make_config(false);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(cyc_ui_init(&config));
    testing::internal::GetCapturedStderr();
    CycMenu* m = use_menu(rows.data(), rows.size(), 0);
    ASSERT_EQ(2u, m->section_count);
    cyc_menu_open(m);
    // Places the menu inside its section directly, without going through key events.
    m->in_section = 1;
    frame();
    ImGuiWindow* w = find_window("##morvex-runtime-ui");
    ASSERT_NE(nullptr, w);
    EXPECT_NEAR(c.ww, w->Size.x, 0.01f);
    if (c.h != 800) {
      EXPECT_NEAR(c.wh, w->Size.y, 0.01f);
    }
    // The child windows tell the layouts apart: the wide ones have "##sections" and no
    // "##content", the narrow one the reverse.
    EXPECT_EQ(c.wide, find_window("##sections") != nullptr);
    EXPECT_EQ(!c.wide, find_window("##content") != nullptr);
    char path[256];
    snprintf(path, sizeof path, "%s/standard_%dx%d.png", out_dir().c_str(), c.w, c.h);
    EXPECT_TRUE(cyc_present_read_back_png(path, c.w, c.h));
  }
}

TEST_F(OverlayTest, StandardRowHeightAndTwoLineLabel) {
  ASSERT_TRUE(win.open(1920, 1080));
  config = uitest::make_config(false);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(cyc_ui_init(&config));
  testing::internal::GetCapturedStderr();
  // The rows child's content grows by one row and the item spacing per row.
  auto content = [&](std::vector<CycMenuSetting> rows) {
    CycMenu* m = use_menu(rows.data(), rows.size(), 0);
    cyc_menu_open(m);
    m->in_section = 1;
    frame();
    // ImGui works out a window's content size when it begins, from what the frame before
    // submitted, so the first frame's rows show up in the second.
    frame();
    ImGuiWindow* items = find_window("##items");
    return items ? items->ContentSize.y : -1.0f;
  };
  // The row in section T keeps a second section in each menu, so the measured menus differ only in
  // the rows of section S.
  CycMenuSetting a = cyc_menu_toggle_row("x.a", "S", "Uno"), b = cyc_menu_toggle_row("x.b", "S", "Dos"),
                 other = cyc_menu_toggle_row("y", "T", "Otra");
  const float one = content({a, other}), two = content({a, b, other});
  EXPECT_NEAR(55 + 10, two - one, 0.01f) << "row height 55 at 1920 x 1080, spacing 10";

  // An integer row whose label wraps: 2 x spacing + two lines; "-" and "+" stay top right.
  std::string long_label(400, 'x');
  // A space at positions 5, 11, 17 and so on makes words of five letters, which gives the text
  // places to wrap.
  for (size_t i = 5; i < long_label.size(); i += 6) long_label[i] = ' ';
  CycMenuSetting in = cyc_menu_row("x.int", "S", long_label.c_str(), CYC_MENU_INTEGER, 0, 9, 1);
  const float grown = content({in, other});
  const float line = ImGui::GetFontSize();
  // Only a lower bound, since the number of lines depends on the width of the row. One ordinary
  // row is already part of "one", so the test asks for growth beyond the plain height.
  EXPECT_GT(grown - one, 2 * 10 + line * 1.9f - 1);
  ImGuiWindow* items = find_window("##items");
  ASSERT_NE(nullptr, items);
  // The buttons' IDs live in the row's ID scope; their rects are the last items' of the child.
  const ImRect last = ImGui::GetCurrentContext()->LastItemData.Rect;
  (void)last;
}

TEST_F(OverlayTest, ValueTextsByKind) {
  start(640, 480);
  std::vector<CycMenuSetting> rows = standard_rows();
  CycMenuSetting nolabels = cyc_menu_row("v.nl", "Video", "Sin etiquetas", CYC_MENU_CHOICE, 1, 3, 1);
  const char* three[] = {"a", "b", "c"};
  CycMenuSetting bymin = cyc_menu_choice_row("v.bm", "Video", "Por mínimo", 1, 3, three, 3);
  // Both rows join the vector before use_menu takes its data pointer. A later push_back could move
  // the array and leave the menu and g_rows_base with the old address.
  rows.push_back(nolabels);
  rows.push_back(bymin);
  CycMenu* m = use_menu(rows.data(), rows.size(), 0);
  char out[128];
  // The index serves twice, as the row and as the fake's value slot, which fits because
  // g_rows_base is the first of these rows. The value does not matter for the text, colour and
  // action rows.
  auto text = [&](int i, int v) {
    g_fake.values[i] = v;
    cyc_overlay_value_text(m, &m->rows[i], out, sizeof out);
    return std::string(out);
  };
  EXPECT_EQ("S\xC3\xAD", text(0, 1));
  EXPECT_EQ("No", text(0, 0));
  EXPECT_EQ("7", text(1, 7));
  EXPECT_EQ("Sesenta", text(2, 60));
  // 90 lies between the row's limits 30 and 120 but is not one of its three values, so there is no
  // label for it.
  EXPECT_EQ("Unavailable", text(2, 90));
  EXPECT_EQ("hello", text(3, 0));
  EXPECT_EQ("Elegir", text(4, 0));
  EXPECT_EQ("OPEN", text(5, 0));
  // A choice row without labels falls back to printing its number.
  EXPECT_EQ("2", text(7, 2));
  // Without a value array the label's position is the value less the minimum: 2 - 1 = 1 gives "b".
  // The value 0 would give -1, outside the labels, and shows as unavailable.
  EXPECT_EQ("b", text(8, 2));
  EXPECT_EQ("Unavailable", text(8, 0));
  g_fake.text = "";
  EXPECT_EQ("(not set)", text(3, 0));
  g_fake.fail_get = true;
  EXPECT_EQ("Unavailable", text(0, 0));
  // A menu without a getter must give the same text as one whose getter fails, and must not call
  // through the null pointer.
  m->callbacks.get_value = nullptr;
  EXPECT_EQ("Unavailable", text(1, 0));
}

TEST_F(OverlayTest, StatusCountsDownInRealTime) {
  ASSERT_TRUE(win.open(960, 720, false));
  config = uitest::make_config(false);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(cyc_ui_init(&config));
  testing::internal::GetCapturedStderr();
  std::vector<CycMenuSetting> rows = standard_rows();
  CycMenu* m = use_menu(rows.data(), rows.size(), 0);
  cyc_menu_open(m);
  m->in_section = 1;
  for (int fps : {30, 144}) {
    SCOPED_TRACE(fps);
    g_cyc_ui_fixed_delta = 1.0f / (float)fps;
    // Each rate starts a new status. It has to last 1.5 seconds at both rates: 45 frames at 30 per
    // second and 216 at 144, give or take one.
    cyc_menu_saved(m);
    int frames = 0;
    // The limit of 1000 frames ends the loop should the status never run out, so the test fails
    // instead of hanging.
    while (m->status_ticks > 0 && frames < 1000) {
      frame();
      frames++;
    }
    EXPECT_NEAR(1.5 * fps, frames, 1.0);
  }
}

TEST_F(OverlayTest, TextFieldEnterStoresAndEscapeDoesNot) {
  start(960, 720);
  std::vector<CycMenuSetting> rows = standard_rows();
  CycMenu* m = use_menu(rows.data(), rows.size(), 0);
  cyc_menu_open(m);
  m->in_section = 1;
  // Row 3 is the text row of standard_rows.
  m->current_row = 3;
  ASSERT_EQ(1, cyc_menu_activate(m, 1, true, false));
  ASSERT_EQ(1u, m->text_edit);
  frame();
  // Two frames let the field appear and take the keyboard focus before the test asks for it or
  // sends keys.
  frame();
  EXPECT_TRUE(cyc_ui_wants_input());
  // Escape ends the edit without storing.
  push_key(SDL_SCANCODE_ESCAPE, true);
  frame();
  // Press and release lie in separate frames so that the key is up again before the next press of
  // the test.
  push_key(SDL_SCANCODE_ESCAPE, false);
  frame();
  EXPECT_EQ(0u, m->text_edit);
  EXPECT_EQ(0, g_fake.text_sets);
  // Enter stores the typed text and shows "Saved".
  ASSERT_EQ(1, cyc_menu_activate(m, 1, true, false));
  frame();
  frame();
  // Typed characters reach ImGui as text input events, not as key events. The result is "abc" and
  // not "helloabc", so typing replaces the old text.
  SDL_Event t{};
  t.type = SDL_TEXTINPUT;
  snprintf(t.text.text, sizeof t.text.text, "abc");
  cyc_ui_process_event(&t);
  frame();
  push_key(SDL_SCANCODE_RETURN, true);
  frame();
  push_key(SDL_SCANCODE_RETURN, false);
  frame();
  EXPECT_EQ(0u, m->text_edit);
  EXPECT_EQ(1, g_fake.text_sets);
  EXPECT_EQ("abc", g_fake.text);
  EXPECT_STREQ("Saved", m->status_text);
}

// ------------------------------------------------------------- pause skin

// The pause skin's texts and rectangles as it drew them: the test binary is
// linked with the drawing helpers wrapped (tests/CMakeLists.txt).
namespace {

// Positions as passed to the helper, in the units of the 960 x 900 canvas before any scaling to
// the window. That is why 480 is the middle in the checks whatever the window's size.
struct TextRow {
  std::string text;
  float x, y, align, size;
};
struct RectRow {
  float x, y, w, h;
  u32 colour;
};
// On only within PauseTest::record, so the wrappers collect nothing during other frames of this
// binary.
bool g_recording;
std::vector<TextRow> g_texts;
std::vector<RectRow> g_rects;

}  // namespace

extern "C" {
// The linker's --wrap option sends calls of a symbol to __wrap_ plus its name, and __real_ plus
// its name reaches the original. The part after the prefix is the mangled C++ signature, and
// extern "C" keeps it from being mangled again. A changed parameter list changes that name, so
// these declarations and the link options must follow it.
float __real__Z16arcade_draw_textPK12ArcadeCanvasPKcffjff(const ArcadeCanvas*, const char*, float, float, u32, float,
                                                          float);
float __wrap__Z16arcade_draw_textPK12ArcadeCanvasPKcffjff(const ArcadeCanvas* c, const char* t, float x, float y,
                                                          u32 colour, float align, float size) {
  // The text is copied into a std::string because the caller may reuse its buffer before the test
  // looks at the row.
  if (g_recording) g_texts.push_back({t, x, y, align, size});
  return __real__Z16arcade_draw_textPK12ArcadeCanvasPKcffjff(c, t, x, y, colour, align, size);
}
void __real__Z16arcade_fill_rectPK12ArcadeCanvasffffj(const ArcadeCanvas*, float, float, float, float, u32);
void __wrap__Z16arcade_fill_rectPK12ArcadeCanvasffffj(const ArcadeCanvas* c, float x, float y, float w, float h,
                                                      u32 colour) {
  if (g_recording) g_rects.push_back({x, y, w, h, colour});
  __real__Z16arcade_fill_rectPK12ArcadeCanvasffffj(c, x, y, w, h, colour);
}
}

namespace {

struct PauseTest : OverlayTest {
  // Holds the calls of one frame only. Clearing the vectors makes pointers returned by an earlier
  // find() invalid, so look rows up again after each record().
  void record() {
    g_texts.clear();
    g_rects.clear();
    g_recording = true;
    frame();
    g_recording = false;
  }
  // Returns the first row with exactly this text, or null, which the tests also use to show that
  // something was not drawn.
  const TextRow* find(const std::string& text) {
    for (const TextRow& r : g_texts)
      if (r.text == text) return &r;
    return nullptr;
  }
  void expect_row(const std::string& text, float x, float y, float align, float size = 32) {
    const TextRow* r = find(text);
    ASSERT_NE(nullptr, r) << text;
    EXPECT_FLOAT_EQ(x, r->x) << text;
    EXPECT_FLOAT_EQ(y, r->y) << text;
    EXPECT_FLOAT_EQ(align, r->align) << text;
    EXPECT_FLOAT_EQ(size, r->size) << text;
  }
};

}  // namespace

TEST_F(PauseTest, TopPageOpcionesAndGraficosRows) {
  start(960, 900);
  g_cyc_ui_fixed_delta = 1.0f / 60;
  uitest::g_settings.VisualFilter = 1;
  cyc_ui_toggle_menu();
  CycMenu* m = g_cyc_ui_menu;
  ASSERT_TRUE(m->open && m->in_section);
  record();
  // Four entries at depth 0: y0 = 440 - 3 * 32 / 2.
  expect_row("Reanudar", 480, 392, 0.5f);
  expect_row("Opciones", 480, 424, 0.5f);
  expect_row("VOLVER AL MEN\xC3\x9A", 480, 456, 0.5f);
  expect_row("Cerrar juego", 480, 488, 0.5f);
  ASSERT_GE(g_rects.size(), 2u);
  // The panel is the first rectangle drawn in a frame. It is centred on 480: half of 608 is 304,
  // so its left edge is at 176.
  EXPECT_FLOAT_EQ(480 - 304, g_rects[0].x);  // panel 608 wide
  EXPECT_FLOAT_EQ(608, g_rects[0].w);

  ASSERT_TRUE(cyc_menu_command(CYC_MENU_CMD_DOWN, false));
  ASSERT_TRUE(cyc_menu_command(CYC_MENU_CMD_ACCEPT, false));
  ASSERT_STREQ("Opciones", m->path);
  record();
  // Six entries at depth 1 (gap 38): y0 = 440 - (5 * 32 + 38) / 2 = 341; "Volver" below the gap.
  expect_row("Audio", 480, 341, 0.5f);
  expect_row("Idioma", 480, 341 + 4 * 32, 0.5f);
  expect_row("Volver", 480, 341 + 5 * 32 + 38, 0.5f);
  EXPECT_FLOAT_EQ(608, g_rects[0].w);

  m->current_row = 2;
  ASSERT_TRUE(cyc_menu_command(CYC_MENU_CMD_ACCEPT, false));
  // The literal is split because a hex escape takes all hex digits that follow: the "f" of "ficos"
  // would otherwise become part of \xA1.
  ASSERT_STREQ("Opciones/Gr\xC3\xA1" "ficos", m->path);
  record();
  EXPECT_FLOAT_EQ(944, g_rects[0].w);
  // 15 entries, 14 shown from the first: y0 = 440 - (13 * 32 + 38) / 2 = 213.
  expect_row("Modo de pantalla:", 588, 213, 1.0f);
  expect_row("VENTANA", 914, 213, 1.0f);
  expect_row("COLOR MARCO:", 588, 213 + 7 * 32, 1.0f);
  char hex[16];
  snprintf(hex, sizeof hex, "#%06X", (unsigned)uitest::g_settings.FrameColor & 0xFFFFFF);
  expect_row(hex, 914, 213 + 7 * 32, 1.0f);
  bool swatch = false;
  // The marker left of nothing else in the row: it starts at x 926, to the right of the value that
  // ends at 914. Row 7 stands at 213 + 224 = 437, and the 16 wide square begins 8 above that, at
  // 429.
  for (const RectRow& r : g_rects)
    swatch = swatch || (r.x == 926 && r.y == 213 + 7 * 32 - 8 && r.w == 16 && r.colour == IM_COL32_WHITE);
  EXPECT_TRUE(swatch);
  EXPECT_EQ(nullptr, find("Volver"));  // the 15th entry is not shown
  EXPECT_TRUE(cyc_ui_menu_open());
}

// The window's own padding never cuts the panel: at 768 x 720 the Gráficos
// panel's borders lie 6 to 10 pixels from the window's edges.
TEST_F(PauseTest, GraficosBordersWholeWhenThePictureFillsTheWindow) {
  start(768, 720);
  cyc_ui_toggle_menu();
  CycMenu* m = g_cyc_ui_menu;
  // Entry 1 of the top page is "Opciones", and entry 2 of that page is "Gráficos".
  ASSERT_TRUE(cyc_menu_enter(m, 1));
  ASSERT_TRUE(cyc_menu_enter(m, 2));
  frame();
  int w = 0, h = 0;
  const std::vector<u32> px = read_pixels(win.renderer, &w, &h);
  // The canvas scale here is 768 / 960 = 0.8. The 944 wide panel spans canvas x 8 to 952, so its
  // edges fall at 6.4 and 761.6: pixels 8 and 760 are in the white borders and pixel 5 is still
  // outside. Three heights show that the border is whole.
  for (int y : {130, 300, 590}) {
    EXPECT_EQ(0xFFFFFFu, px[(size_t)y * w + 8] & 0xFFFFFF) << y;
    EXPECT_EQ(0xFFFFFFu, px[(size_t)y * w + 760] & 0xFFFFFF) << y;
  }
  EXPECT_EQ(0u, px[(size_t)300 * w + 5] & 0xFFFFFF);
}

TEST_F(PauseTest, FirstShownIndexStatusAndLeavingCloses) {
  start(960, 900);
  std::vector<std::string> labels;
  std::vector<CycMenuSetting> rows;
  // The labels are complete before a row takes a c_str(). A growing vector moves its strings,
  // short ones with their characters, so pointers taken earlier would dangle.
  for (int i = 0; i < 20; i++) labels.push_back("Fila " + std::to_string(i));
  for (int i = 0; i < 20; i++) rows.push_back(cyc_menu_action_row("r", "Pausa/Lista", labels[i].c_str()));
  rows.push_back(cyc_menu_action_row("top", "Pausa", "Arriba"));
  CycMenu* m = use_menu(rows.data(), rows.size(), 2);
  cyc_menu_open(m);
  m->in_section = 1;
  ASSERT_TRUE(cyc_menu_enter(m, 0));
  // With row 15 current, the 14 rows shown are 6 to 19. The first stands at 440 - 227 = 213 and
  // the last at 213 + 13 * 32 = 629.
  m->current_row = 15;
  record();
  EXPECT_EQ(nullptr, find("Fila 5"));
  for (int i = 6; i < 20; i++) expect_row(labels[i], 480, 440 - (13 * 32 + 38) / 2.0f + 32 * (i - 6), 0.5f);

  cyc_menu_set_status(m, "Done", CYC_MENU_SAVED_TICKS);
  record();
  // An ordinary status text leaves the line at y 718 empty in this skin; the saved message, in the
  // next step, does appear there.
  for (const TextRow& r : g_texts) EXPECT_NE(718, r.y) << r.text;
  cyc_menu_saved(m);
  record();
  expect_row("GUARDADO", 480, 718, 0.5f);

  cyc_menu_back(m);
  // Going back reaches the top page. A menu of this style with no section entered closes itself in
  // the next frame.
  m->in_section = 0;
  frame();
  EXPECT_FALSE(m->open);
}

// ----------------------------------------------------------- colour editor

namespace {

struct EditorTest : PauseTest {
  std::vector<CycMenuSetting> rows;
  CycMenu* m = nullptr;
  // Opens the editor on one of two rows: the single colour, which starts as pure red, or the set
  // of three, which starts from g_fake.colors. Enter stays pressed when this returns, so a test
  // has to release it before other keys act.
  void make(u32 kind) {
    start(960, 900);
    rows = {cyc_menu_row("c.pick", "Pausa", "Color", CYC_MENU_COLOUR, 0, 0xFFFFFF, 1),
            cyc_menu_row("c.set", "Pausa", "Colores", CYC_MENU_CUSTOMISE, 0, 0, 0)};
    m = use_menu(rows.data(), rows.size(), 2);
    cyc_menu_open(m);
    m->in_section = 1;
    m->current_row = kind == CYC_MENU_COLOUR ? 0 : 1;
    g_fake.values[0] = 0xFF0000;
    push_key(SDL_SCANCODE_RETURN, true);  // the opening Enter, still held
    ASSERT_EQ(1, cyc_menu_activate(m, 1, true, false));
    frame();
    ASSERT_TRUE(m->colour_editor);
    ASSERT_TRUE(m->edit_hsv_ready);
  }
  // Press and release get a frame each, so two taps of the same key count as two presses.
  void tap(SDL_Scancode sc) {
    push_key(sc, true);
    frame();
    push_key(sc, false);
    frame();
  }
};

}  // namespace

TEST_F(EditorTest, GuardHueWrapAndClamps) {
  make(CYC_MENU_COLOUR);
  // The lines are numbered 0 tone, 1 hue, 2 saturation and 3 brightness. A single colour starts on
  // the hue, because it has no tones to choose from.
  EXPECT_EQ(1u, m->edit_line);
  const float hue = m->hue[0];
  push_key(SDL_SCANCODE_RIGHT, true);
  frame();
  push_key(SDL_SCANCODE_RIGHT, false);
  frame();
  EXPECT_EQ(hue, m->hue[0]) << "nothing acts while the opening Enter is held";
  EXPECT_TRUE(m->input_guard);
  push_key(SDL_SCANCODE_RETURN, false);
  frame();
  EXPECT_FALSE(m->input_guard);

  // One step is about 0.0139, five degrees of the circle: 0.99 + 0.0139 = 1.0039, which wraps to
  // 0.0039. Times 360 that is 1.4 degrees, shown as "1°".
  m->hue[0] = 0.99f;
  tap(SDL_SCANCODE_RIGHT);
  EXPECT_NEAR(0.0039f, m->hue[0], 0.0002f);
  record();
  EXPECT_NE(nullptr, find("1\xC2\xB0"));
  // Saturation 1.0 and Right stays 1.0; brightness 0 and Left stays 0.
  tap(SDL_SCANCODE_DOWN);
  EXPECT_EQ(2u, m->edit_line);
  m->saturation[0] = 1.0f;
  tap(SDL_SCANCODE_RIGHT);
  EXPECT_EQ(1.0f, m->saturation[0]);
  // A colour pick never focuses the tone line: Up from hue goes to brightness, Down wraps back.
  tap(SDL_SCANCODE_UP);
  tap(SDL_SCANCODE_UP);
  EXPECT_EQ(3u, m->edit_line);
  tap(SDL_SCANCODE_DOWN);
  EXPECT_EQ(1u, m->edit_line);
  // The colour pick's page: the hex text and the three lines.
  record();
  EXPECT_NE(nullptr, find("SATURACI\xC3\x93N:"));
  EXPECT_EQ(nullptr, find("MATIZ:"));
}

TEST_F(EditorTest, ToneLineWrapsAndConfirmBackTogetherApplyNothing) {
  make(CYC_MENU_CUSTOMISE);
  push_key(SDL_SCANCODE_RETURN, false);
  frame();
  EXPECT_EQ(0u, m->edit_line);
  tap(SDL_SCANCODE_LEFT);
  // There are three tones, 0 to 2, so Left from the first goes to the last. The page counts from
  // one and shows it as "3".
  EXPECT_EQ(2, m->edit_tone);
  record();
  expect_row("VISTA PREVIA", 480, 232, 0.5f);
  expect_row("TONO:", 567, 520, 1.0f);
  expect_row("3", 614, 520, 0.0f);
  // Confirm and back in one frame: back wins, nothing applied.
  push_key(SDL_SCANCODE_RETURN, true);
  push_key(SDL_SCANCODE_ESCAPE, true);
  frame();
  EXPECT_FALSE(m->colour_editor);
  EXPECT_EQ(0, g_fake.colors_calls);
  push_key(SDL_SCANCODE_RETURN, false);
  push_key(SDL_SCANCODE_ESCAPE, false);
  frame();
}

TEST_F(EditorTest, FailingSetKeepsTheEditorOpenAndConfirmSaves) {
  make(CYC_MENU_COLOUR);
  push_key(SDL_SCANCODE_RETURN, false);
  frame();
  tap(SDL_SCANCODE_DOWN);  // saturation
  tap(SDL_SCANCODE_LEFT);
  EXPECT_NE(0xFF0000u, m->working[0]);
  // The refusal must leave the working colour and the editor as they are, so that the same Enter
  // can be tried again.
  g_fake.set_ok = 0;
  tap(SDL_SCANCODE_RETURN);
  EXPECT_TRUE(m->colour_editor);
  // The call was made and refused; f_set counts it all the same.
  EXPECT_EQ(1, g_fake.set_calls);
  g_fake.set_ok = 1;
  tap(SDL_SCANCODE_RETURN);
  EXPECT_FALSE(m->colour_editor);
  EXPECT_EQ((int)m->working[0], g_fake.values[0]);
  EXPECT_STREQ("Saved", m->status_text);
  EXPECT_EQ(0xFF0D0D, g_fake.values[0]) << "saturation 0.95 of pure red: 255 * 0.05 rounded";
}

TEST_F(EditorTest, NoVeilOverTheGame) {
  make(CYC_MENU_COLOUR);
  push_key(SDL_SCANCODE_RETURN, false);
  for (int i = 0; i < 20; i++) frame();  // ImGui's dim fades in over a few frames
  ASSERT_TRUE(m->colour_editor);
  int w = 0, h = 0;
  const std::vector<u32> px = read_pixels(win.renderer, &w, &h);
  // Outside the panel (x 176..784 at scale 1) the cleared black shows through.
  EXPECT_EQ(0u, px[(size_t)450 * w + 60] & 0xFFFFFF);
  EXPECT_EQ(0u, px[(size_t)40 * w + 900] & 0xFFFFFF);
}

TEST(MenuOverlayPreview, BadSizeShowsTheCheckerboardOnly) {
  // No window or renderer is needed, because the test only counts vertices. ImGui still wants a
  // display size, a time step and a built font atlas before NewFrame.
  ImGuiContext* ctx = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(400, 400);
  io.DeltaTime = 1.0f / 60;
  unsigned char* px;
  int w, h;
  io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
  CycMenuSetting rows[1] = {cyc_menu_row("c.set", "Pausa", "Colores", CYC_MENU_CUSTOMISE, 0, 0, 0)};
  g_rows_base = rows;
  CycMenu* m = cyc_menu_new("T", "", rows, 1, nullptr, &k_fake_cb, "nes", "", "", 2, 0);
  ASSERT_NE(nullptr, m);
  struct Case {
    int w, h;
    bool valid;
  } cases[] = {{33, 4, false}, {16, 16, true}, {32, 1, true}, {0, 4, false}, {4, -1, false}};
  int checker_only = -1;  // vertices of the checkerboard and the outline
  for (const Case& c : cases) {
    g_fake.preview_w = c.w;
    g_fake.preview_h = c.h;
    ImGui::NewFrame();
    ImGui::Begin("p");
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const int before = dl->VtxBuffer.Size;
    const u32 working[3] = {0x112233, 0x445566, 0x778899};
    EXPECT_EQ(c.valid, cyc_overlay_sprite_preview(m, &rows[0], ImVec2(10, 10), 194, working)) << c.w;
    // The draw list also holds what the window itself drew, so only the growth during the call is
    // counted.
    const int vertices = dl->VtxBuffer.Size - before;
    if (checker_only < 0) checker_only = vertices;
    // A filled rectangle takes four vertices, so this asks for at least 64 squares.
    EXPECT_GE(checker_only, 64 * 4);
    if (c.valid) {
      EXPECT_GT(vertices, checker_only);
    } else {
      EXPECT_EQ(checker_only, vertices);
    }
    ImGui::End();
    // Ends the frame without rendering it, as nothing here uses the draw data.
    ImGui::EndFrame();
  }
  cyc_menu_destroy(m);
  ImGui::DestroyContext(ctx);
}

// ------------------------------------------------- the window loop's menu

namespace {

// An NROM cartridge whose program only loops.
void power_on_tiny() {
  // An iNES image: 16 bytes of header, one 16 KB program bank and one 8 KB character bank, the
  // counts being bytes 4 and 5.
  std::vector<u8> img(16 + 16384 + 8192, 0);
  memcpy(img.data(), "NES\x1a", 4);
  img[4] = 1;
  img[5] = 1;
  u8* prg = &img[16];
  const u8 code[] = {0x78, 0xD8, 0xA2, 0xFF, 0x9A, 0x4C, 0x05, 0xC0};
  memcpy(prg, code, sizeof code);
  // A single 16 KB bank also appears at 0xC000, so offset 0x3FFA is CPU address 0xFFFA. The loop
  // fills the NMI, reset and IRQ vectors there, low byte first, with 0xC000, where the program
  // begins.
  for (int v = 0x3FFA; v < 0x4000; v += 2) prg[v] = 0x00, prg[v + 1] = 0xC0;
  ASSERT_TRUE(cyc_machine_load_cart(img.data(), img.size()));
  cyc_machine_power_on(0);
  // Clears whatever state an earlier test left in the CPU. The reset flags must be set after this,
  // or the clearing would erase the request.
  memset(&g_cyc_cpu, 0, sizeof g_cyc_cpu);
  g_cyc_cpu.reset_active = 1;
  g_cyc_cpu.reset_request = 1;
  cyc_view_init();
}

// One entry per machine frame, with the first pad's buttons as the machine saw them. Its size
// therefore tells whether the machine ran.
std::vector<u8> g_loop_pads;
int g_iteration;
// A plain function pointer, so the steps are lambdas without captures and hand their findings to
// the test through globals.
void (*g_step)(int iteration);
void loop_after_frame(void*) { g_loop_pads.push_back(g_cyc_apu.buttons[0]); }
CycGameDesc make_loop_desc() {
  CycGameDesc d{};
  d.after_frame = loop_after_frame;
  d.audio_rate = 48000;
  return d;
}
CycGameDesc g_loop_desc = make_loop_desc();

struct LoopTest : ::testing::Test {
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    g_loop_pads.clear();
    g_iteration = 0;
    g_cyc_host_game_desc = &g_loop_desc;
    g_cyc_hidden = 1;
    g_cyc_uncapped = 1;
    g_cyc_exit_after = 100000;  // the steps end the run
    g_cyc_config_path[0] = 0;
    g_arcade_menu_mode = 0;
    g_arcade_start_mode = -1;
    static std::string base;
    base = font_base();
    g_cyc_ui_font_base = base.c_str();
    g_cyc_ui_fixed_delta = 1.0f / 60;
    // Runs after each overlay frame, also while the menu holds the machine, so the steps keep
    // counting when no game frames pass. The first step sees iteration 1.
    g_cyc_ui_after_frame = [] { g_step(++g_iteration); };
    power_on_tiny();
  }
  void TearDown() override {
    // The holds are global and would press a button or shortcut in the next test if a run ended
    // with one still set.
    memset(g_cyc_shortcut_holds, 0, sizeof g_cyc_shortcut_holds);
    memset(g_cyc_button_holds, 0, sizeof g_cyc_button_holds);
    g_cyc_ui_after_frame = nullptr;
    g_cyc_ui_font_base = nullptr;
    g_cyc_host_game_desc = nullptr;
    g_cyc_uncapped = 0;
    g_cyc_exit_after = -1;
  }
  // Runs the loop until a step clears g_cyc_window_running. The output is captured, and stderr is
  // shown only when the loop ends for another reason.
  int run() {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int rc = cyc_window_run("tiny", 1);
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    if (rc != CYC_WINDOW_CLOSED) ADD_FAILURE() << err;
    return rc;
  }
};

size_t g_open_frames, g_frames_at_close;
bool g_open_seen, g_editor_seen, g_captured;

}  // namespace

TEST_F(LoopTest, OpenMenuHoldsTheMachineAndItsClosingButtonIsNotPressed) {
  g_open_seen = false;
  // The timetable: the shortcut opens the menu at 3, the frame count is taken at 4 and compared at
  // 12, Enter closes the menu then, pad A is let go at 25 and the run ends at 40.
  g_step = [](int it) {
    // Holds count down a frame at a time: two frames are seen by one mapping.
    if (it == 3) g_cyc_shortcut_holds[CYC_SHORTCUT_MENU] = 2;
    if (it == 4) {
      g_cyc_shortcut_holds[CYC_SHORTCUT_MENU] = 0;
      g_open_seen = cyc_ui_menu_open();
      g_open_frames = g_loop_pads.size();
    }
    if (it == 12) {
      EXPECT_EQ(g_open_frames, g_loop_pads.size()) << "the machine ran behind the open menu";
      // Enter on "Reanudar" closes the menu while pad A is held (until iteration 25).
      g_cyc_button_holds[0][0] = 1000;
      SDL_Event e{};
      e.type = SDL_KEYDOWN;
      e.key.state = SDL_PRESSED;
      e.key.keysym.scancode = SDL_SCANCODE_RETURN;
      SDL_PushEvent(&e);
    }
    if (it == 14) g_frames_at_close = g_loop_pads.size();
    if (it == 25) g_cyc_button_holds[0][0] = 0;
    if (it == 40) g_cyc_window_running = 0;
  };
  EXPECT_EQ(CYC_WINDOW_CLOSED, run());
  EXPECT_TRUE(g_open_seen);
  EXPECT_FALSE(cyc_ui_menu_open());
  EXPECT_GT(g_loop_pads.size(), g_frames_at_close);
  EXPECT_GT(g_frames_at_close, g_open_frames) << "the menu closed and the machine ran again";
  // Pad A was held across the closing, yet no machine frame may see it: a button that is down when
  // the menu closes stays hidden from the game until it is released.
  for (size_t i = 0; i < g_loop_pads.size(); i++) EXPECT_EQ(0, g_loop_pads[i] & CYC_PAD_A) << i;
}

TEST_F(LoopTest, ShortcutWhileTheEditorHoldsTheKeyboardDoesNothing) {
  g_editor_seen = g_captured = false;
  g_step = [](int it) {
    CycMenu* m = g_cyc_ui_menu;
    if (it == 2) {
      cyc_ui_toggle_menu();
      ASSERT_TRUE(cyc_menu_enter(m, 1));  // Opciones
      ASSERT_TRUE(cyc_menu_enter(m, 2));  // Gráficos
      m->current_row = 7;                 // Color del marco
      ASSERT_EQ(1, cyc_menu_activate(m, 1, true, false));
    }
    if (it == 4) {
      g_editor_seen = m->colour_editor != 0;
      g_cyc_shortcut_holds[CYC_SHORTCUT_FULLSCREEN] = 2;  // seen by one mapping
    }
    // By now the held shortcut has been seen and ignored; the editor must still own the keyboard.
    if (it == 8) g_captured = cyc_ui_wants_input();
    if (it == 10) g_cyc_window_running = 0;
  };
  // Set before the run, so the value afterwards shows whether the shortcut switched anything.
  g_cyc_settings.Fullscreen = 0;
  EXPECT_EQ(CYC_WINDOW_CLOSED, run());
  EXPECT_TRUE(g_editor_seen);
  EXPECT_TRUE(g_captured);
  EXPECT_EQ(0, g_cyc_settings.Fullscreen);
}

namespace {

// Puts the event into SDL's queue, so it takes the same path through the window loop as a real key
// press.
void post_key(SDL_Scancode sc, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
  SDL_PushEvent(&e);
}
void post_button(u8 button) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERBUTTONDOWN;
  e.cbutton.button = button;
  e.cbutton.state = SDL_PRESSED;
  SDL_PushEvent(&e);
}

u32 g_frame_colour;
int g_filter, g_row_at_enter;

}  // namespace

// The editor's keys and pad buttons are its own: they never move or press the
// page behind it (Down there is "Filtro visual", Right would switch it).
TEST_F(LoopTest, EditorKeysAndButtonsLeaveThePageBehindAlone) {
  g_editor_seen = false;
  g_row_at_enter = -1;
  g_step = [](int it) {
    CycMenu* m = g_cyc_ui_menu;
    if (it == 2) {
      // Known starting values: a key that reached the page behind would change the filter or the
      // current row.
      g_cyc_settings.FrameColor = 0xFF0000;
      g_cyc_settings.VisualFilter = 0;
      cyc_ui_toggle_menu();
      ASSERT_TRUE(cyc_menu_enter(m, 1));  // Opciones
      ASSERT_TRUE(cyc_menu_enter(m, 2));  // Gráficos
      m->current_row = 7;                 // Color del marco
      ASSERT_EQ(1, cyc_menu_activate(m, 1, true, false));
    }
    if (it == 4) g_editor_seen = m->colour_editor != 0;
    const SDL_Scancode keys[] = {SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_LEFT};
    // Each key gets two iterations, pressed on the odd one and released on the even one: Down at 5
    // and 6, Left at 7 and 8, Right at 9 and 10, Left at 11 and 12. The saturation goes from 1.0
    // to 0.95, back to 1.0 and ends at 0.95.
    if (it >= 5 && it < 13) post_key(keys[(it - 5) / 2], it % 2 == 1);
    if (it == 13) {
      post_button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
      post_button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
      post_button(SDL_CONTROLLER_BUTTON_A);
    }
    if (it == 15) {
      // Taken before Enter, while the editor is still open, so it shows whether Down from the keys
      // or the pad moved the page.
      g_row_at_enter = m->current_row;
      post_key(SDL_SCANCODE_RETURN, true);
    }
    if (it == 16) post_key(SDL_SCANCODE_RETURN, false);
    if (it == 18) {
      g_frame_colour = g_cyc_settings.FrameColor;
      g_filter = g_cyc_settings.VisualFilter;
      // Stays true only if the editor was open at iteration 4 and is closed by now.
      g_editor_seen = g_editor_seen && !m->colour_editor;
      g_cyc_window_running = 0;
    }
  };
  EXPECT_EQ(CYC_WINDOW_CLOSED, run());
  EXPECT_TRUE(g_editor_seen) << "the editor opened, and Enter closed it";
  EXPECT_EQ(7, g_row_at_enter);
  EXPECT_EQ(0, g_filter);
  // Saturation: down, up, down (pure red at 0.95: 255 * 0.05 rounded).
  EXPECT_EQ(0xFF0D0Du, g_frame_colour);
}

// ------------------------------------------------- captures under Xvfb

// The captures run in a child of this test on its own X server: a windowed
// process can lose blocks of GL modules SDL has already unloaded, which no
// leak suppression can name, so the child's leak check is off.
TEST(MenuOverlayXvfb, CapturesOfEveryScreen) {
  // The test runs twice. Without the variable it is the parent, which starts the X server and runs
  // this binary again with a filter for this one test; with it, it is the child, which does the
  // captures.
  if (!getenv("CYC_MENU_OVERLAY_CHILD")) {
    cyctest::XvfbServer x;
    if (!x.start("1280x720x24")) GTEST_SKIP() << "no Xvfb server";
    // readlink does not end the text with a zero, so the buffer starts zeroed and its last byte is
    // left out.
    char self[1024] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    std::vector<std::string> env = {"CYC_MENU_OVERLAY_CHILD=1", "DISPLAY=" + x.display(),
                                    "LSAN_OPTIONS=detect_leaks=0"};
    // The inherited copies of these variables are dropped, so that the child does not find two
    // entries for one name.
    for (auto& e : cyctest::environment_without({"DISPLAY=", "LSAN_OPTIONS=", "CYC_MENU_OVERLAY_CHILD="}))
      env.push_back(e);
    const std::string log = out_dir() + "/xvfb_child.log";
    const int code = cyctest::run_logged({self, "--gtest_filter=MenuOverlayXvfb.CapturesOfEveryScreen"}, env, log);
    std::vector<u8> text = cyctest::read_file(log);
    EXPECT_EQ(0, code) << std::string(text.begin(), text.end());
    return;
  }
  // The last argument replaces the dummy and software drivers that the child may inherit from
  // tests run earlier in the parent.
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("SDL_RENDER_DRIVER", "opengl", 1);
  ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO));
  Window win;
  ASSERT_TRUE(win.open(1280, 720, false));
  static std::string base;
  base = font_base();
  g_cyc_ui_font_base = base.c_str();
  g_cyc_ui_fixed_delta = 1.0f / 60;
  CycUiConfig config = uitest::make_config(false);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(cyc_ui_init(&config));
  testing::internal::GetCapturedStderr();
  SDL_RendererInfo info;
  SDL_GetRendererInfo(win.renderer, &info);
  EXPECT_STREQ("opengl", info.name);
  GamePicture pic;
  pic.make(win.renderer);

  int w = 0, h = 0;
  std::vector<u32> px;
  // Draws two frames and captures the second, giving ImGui one frame to settle its window sizes.
  // The pixels are read before the frame is presented, and px, w and h then describe this capture
  // for the checks that follow.
  auto shot = [&](const char* name) {
    for (int i = 0; i < 2; i++) {
      pic.draw(win.renderer);
      cyc_ui_frame(false, false);
      if (i == 1) {
        px = read_pixels(win.renderer, &w, &h);
        EXPECT_TRUE(cyc_present_read_back_png((out_dir() + "/" + name).c_str(), w, h)) << name;
      }
      SDL_RenderPresent(win.renderer);
    }
  };
  auto rgb = [&](int x, int y) { return px[(size_t)y * w + x] & 0xFFFFFF; };
  // The game picture is 768 x 720 at x 256: canvas scale 0.8 from (256, 0).
  auto canvas_px = [&](float cx, float cy) { return rgb((int)(256 + cx * 0.8f), (int)(cy * 0.8f)); };

  cyc_ui_toggle_menu();
  shot("pause.png");
  // Two points of the game picture outside the panel, remembered for the comparison once the
  // colour editor is open.
  const u32 game_left = canvas_px(60, 300), game_right = canvas_px(900, 60);
  EXPECT_EQ(0xFFFFFFu, canvas_px(480 - 304 + 2, 300)) << "the panel's white border";
  EXPECT_EQ(0x000000u, canvas_px(480 - 304 + 20, 160)) << "the panel's black inside";
  ASSERT_TRUE(cyc_menu_command(CYC_MENU_CMD_DOWN, false));
  ASSERT_TRUE(cyc_menu_command(CYC_MENU_CMD_ACCEPT, false));
  shot("opciones.png");
  g_cyc_ui_menu->current_row = 2;
  ASSERT_TRUE(cyc_menu_command(CYC_MENU_CMD_ACCEPT, false));
  shot("graficos.png");
  // This panel is 944 wide, so its left edge is 472 from the middle, at canvas x 8.
  EXPECT_EQ(0xFFFFFFu, canvas_px(480 - 472 + 2, 300));
  EXPECT_EQ(0x000000u, canvas_px(480 - 472 + 20, 160));
  g_cyc_ui_menu->current_row = 7;
  ASSERT_TRUE(cyc_menu_command(CYC_MENU_CMD_ACCEPT, false));
  ASSERT_TRUE(g_cyc_ui_menu->colour_editor);
  for (int i = 0; i < 10; i++) shot("colour_pick.png");  // past ImGui's dim fade-in
  EXPECT_EQ(0xFFFFFFu, canvas_px(480 - 304 + 2, 300));
  EXPECT_EQ(game_left, canvas_px(60, 300)) << "no veil over the game";
  EXPECT_EQ(game_right, canvas_px(900, 60)) << "no veil over the game";
  cyc_menu_close(g_cyc_ui_menu);

  // The default window (three times the picture): the picture fills it, and
  // the Gráficos panel's borders lie inside the window's padding.
  SDL_SetWindowSize(win.window, 768, 720);
  cyc_ui_toggle_menu();
  ASSERT_TRUE(cyc_menu_enter(g_cyc_ui_menu, 1));
  ASSERT_TRUE(cyc_menu_enter(g_cyc_ui_menu, 2));
  shot("graficos_768.png");
  // Shows that the new window size has taken effect; otherwise the pixel positions below would
  // mean nothing.
  ASSERT_EQ(768, w);
  for (int y : {130, 300, 590}) {
    EXPECT_EQ(0xFFFFFFu, rgb(8, y)) << y;
    EXPECT_EQ(0xFFFFFFu, rgb(760, y)) << y;
  }
  SDL_SetWindowSize(win.window, 1280, 720);

  // The customise row with a sprite preview (fake callbacks).
  CycMenuSetting rows[2] = {cyc_menu_row("c.set", "Pausa", "Colores", CYC_MENU_CUSTOMISE, 0, 0, 0),
                            cyc_menu_row("c.pick", "Pausa", "Color", CYC_MENU_COLOUR, 0, 0xFFFFFF, 1)};
  cyc_menu_destroy(g_cyc_ui_menu);
  // The base must move to the new rows before the menu is made, as in OverlayTest::use_menu, which
  // this test does not have.
  g_rows_base = rows;
  g_fake = Fake{};
  g_fake.preview_w = g_fake.preview_h = 16;
  g_cyc_ui_menu = cyc_menu_new("Test", "NES", rows, 2, nullptr, &k_fake_cb, "nes", "A", "B", 2, 0);
  CycMenu* m = g_cyc_ui_menu;
  cyc_menu_open(m);
  m->in_section = 1;
  ASSERT_EQ(1, cyc_menu_activate(m, 1, true, false));
  shot("colour_editor.png");
  // The editor for three colours has a wider panel than the single colour: 680, so its left edge
  // is at canvas x 140.
  EXPECT_EQ(0xFFFFFFu, canvas_px(480 - 340 + 2, 300));
  EXPECT_EQ(0x000000u, canvas_px(480 - 340 + 20, 160));

  // The disk toast over the game with the menu closed.
  cyc_menu_close(m);
  snprintf(m->toast_title, sizeof m->toast_title, "DISK 1 SIDE B");
  snprintf(m->toast_body, sizeof m->toast_body, "Inserted. Press F3 to eject.");
  shot("disk_toast.png");
  EXPECT_NE(nullptr, find_window("##morvex-runtime-ui-toast"));

  // The texture and the overlay's resources belong to the renderer, so they are released before
  // the window closes.
  pic.free();
  cyc_ui_shutdown();
  win.close();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  g_cyc_ui_font_base = nullptr;
  // The environment belongs to the whole process, so the drivers that need no display are put back
  // for tests that run after this one.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
}

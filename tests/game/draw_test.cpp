// The arcade drawing helpers: lettering and English labels, where the text,
// rectangle, cursor and swatch land on a scaled canvas, the game rectangle
// and frame (also through the host's functions), and the filter overlay as
// a headless context's draw data shows it.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "game/arcade_draw.h"
#include "launcher/mxu_state.h"

// Checks the drawing helpers without a window: ImGui contexts are made by hand, the helpers add to
// a draw list, and the tests read back its vertices, colours and commands. Label tests compare
// strings alone, and geometry tests compare rectangles and frame quads, partly with what the
// host's functions give. A draw test notes the vertex count before a call, so that the vertices
// from there on are that call's own. It needs the font atlas built and a frame begun before it
// draws.
TEST(ArcadeLabel, LetteringAndTable) {
  // Language 0 keeps the Spanish and 1 looks for the English, falling back to the Spanish
  // capitals. Some literals are split after an accented letter because a hex digit, such as the F
  // of FICOS, would join the escape before it.
  struct Case {
    int language;
    const char* in;
    const char* out;
  } cases[] = {
      {0, "GR\xC3\x81" "FICOS", "GRAFICOS"},
      {1, "Gr\xC3\xA1" "ficos", "GRAPHICS"},
      {1, "IDIOMA:", "LANGUAGE:"},
      {0, "M\xC3\xBA" "sica de fondo:", "MUSICA DE FONDO:"},
      {1, "M\xC3\xBA" "sica de fondo:", "BACKGROUND MUSIC:"},
      {0, "a\xC3\xB1o", "A\xC3\x91O"},
      {1, "a\xC3\xB1o", "A\xC3\x91O"},
      {1, "NO", "NO"},
      {1, "F3", "F3"},
      {1, "Volver al men\xC3\xBA", "BACK TO MENU"},
      {1, "Preset vacio: guarda colores en esta ranura primero.", "PRESET IS EMPTY"},
      {0, "\xC3\xBC", "\xC3\xBC"},  // a u with diaeresis passes through as it was
      {1, "S\xC3\xAD", "YES"},
      {1, "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.out, arcade_label(c.language, c.in)) << c.in;
  EXPECT_EQ("", arcade_upper_ascii(nullptr));
}

TEST(ArcadeDraw, TextEdgeRectangleAndCursorOnAScaledCanvas) {
  ImGuiContext* ctx = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(800, 600);
  io.DeltaTime = 1.0f / 60;
  unsigned char* px;
  int w, h;
  // Asking for the pixels builds the font atlas, which NewFrame needs and which no renderer
  // backend has done here.
  io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
  ImGui::NewFrame();
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  // A screen position is the origin plus units times scale, so x 10 lands at 100 + 10 * 0.5 = 105.
  // The last field is the language, 1 for English.
  ArcadeCanvas c{100, 50, 0.5f, dl, ImGui::GetFont(), 1};

  // Size 32 is 16 pixels at scale 0.5, and dividing the pixel width by 0.5 turns it back into
  // canvas units. Alignment 1.0 puts the right end of the text at 480, so the returned left edge
  // is 480 less that width.
  const float width = ImGui::GetFont()->CalcTextSizeA(16, FLT_MAX, 0, "GRAPHICS").x;
  EXPECT_FLOAT_EQ(480 - width / 0.5f, arcade_draw_text(&c, "Gr\xC3\xA1" "ficos", 480, 100, IM_COL32_WHITE, 1.0f, 32));
  const int after_text = dl->VtxBuffer.Size;
  EXPECT_GT(after_text, 0);
  arcade_draw_text(&c, "invisible", 480, 100, IM_COL32(255, 255, 255, 0), 0.5f, 32);
  EXPECT_EQ(after_text, dl->VtxBuffer.Size) << "a transparent colour draws nothing";

  // Finds the box around the vertices added since from. It starts inside out, so the first vertex
  // sets both corners; with no new vertices it stays that way and the checks fail.
  auto bounds = [&](int from, ImVec2* lo, ImVec2* hi) {
    *lo = ImVec2(1e9f, 1e9f);
    *hi = ImVec2(-1e9f, -1e9f);
    for (int i = from; i < dl->VtxBuffer.Size; i++) {
      const ImVec2 p = dl->VtxBuffer[i].pos;
      lo->x = std::min(lo->x, p.x), lo->y = std::min(lo->y, p.y);
      hi->x = std::max(hi->x, p.x), hi->y = std::max(hi->y, p.y);
    }
  };
  ImVec2 lo, hi;
  int from = dl->VtxBuffer.Size;
  arcade_fill_rect(&c, 10, 20, 30, 40, IM_COL32_WHITE);
  bounds(from, &lo, &hi);
  EXPECT_FLOAT_EQ(105, lo.x);
  EXPECT_FLOAT_EQ(60, lo.y);
  EXPECT_FLOAT_EQ(120, hi.x);
  EXPECT_FLOAT_EQ(80, hi.y);

  // Seven bars from x - 42, 28 units at most, from y - 11.25 to y + 13.25.
  from = dl->VtxBuffer.Size;
  arcade_draw_cursor(&c, 200, 100);
  // Four vertices per bar. In pixels the bars span 179 to 193 across and 94.375 to 106.625 down.
  EXPECT_EQ(7 * 4, dl->VtxBuffer.Size - from);
  bounds(from, &lo, &hi);
  EXPECT_FLOAT_EQ(100 + (200 - 42) * 0.5f, lo.x);
  EXPECT_FLOAT_EQ(100 + (200 - 14) * 0.5f, hi.x);
  EXPECT_FLOAT_EQ(50 + (100 - 11.25f) * 0.5f, lo.y);
  EXPECT_FLOAT_EQ(50 + (100 + 13.25f) * 0.5f, hi.y);
  ImGui::EndFrame();
  ImGui::DestroyContext(ctx);
}

// ---- the four load-ROM status rows and the table's own rules ----

TEST(ArcadeLabel, LoadRomStatusRowsAndColon) {
  struct Case {
    const char* es;
    const char* en;
  } rows[] = {
      {"ROM compatible cargada.", "COMPATIBLE ROM LOADED."},
      {"Selecciona tu copia de Tumbar Vorn para NES.", "SELECT YOUR COPY OF TUMBAR VORN FOR NES."},
      {"La ROM elegida no es compatible.", "THE CHOSEN ROM IS NOT SUPPORTED."},
      {"No se pudo abrir la ROM.", "COULD NOT OPEN THE ROM."},
  };
  for (const Case& r : rows) {
    EXPECT_EQ(r.en, arcade_label(1, r.es));
    EXPECT_EQ(arcade_upper_ascii(r.es), arcade_label(0, r.es)) << "Spanish is its own lettering";
  }
  // One trailing colon survives; a second one leaves no match.
  EXPECT_EQ("OPTIONS:", arcade_label(1, "Opciones:"));
  // With two colons no row matches, and the Spanish capitals come back with both.
  EXPECT_EQ("OPCIONES::", arcade_label(1, "Opciones::"));
  // The credits text is five rows of the table.
  const std::string credits = arcade_credits_text();
  EXPECT_EQ(4, std::count(credits.begin(), credits.end(), '\n'));
  EXPECT_EQ("THANKS FOR PLAYING", arcade_label(1, credits.substr(credits.rfind('\n') + 1).c_str()));
}

// ---- geometry, here and through the host's functions ----

namespace {

// Every call returns the same static object with its settings cleared and two of them set, so a
// result holds only until the next call.
MxuLauncherState* state_with(int aspect, int frame_mode) {
  static MxuLauncherState st;
  memset(&st.settings, 0, sizeof st.settings);
  st.settings.arcade_aspect = aspect;
  st.settings.arcade_frame_mode = frame_mode;
  return &st;
}

}  // namespace

TEST(ArcadeGeometry, FitGameRectAndTheHostAgree) {
  // The height limits the fit: 1080 * 256 / 240 = 1152 wide, centred at (1920 - 1152) / 2 = 384.
  const ArcadeGameRect fit = arcade_fit_rect(1920, 1080, 256, 240);
  EXPECT_EQ(384, fit.x);
  EXPECT_EQ(0, fit.y);
  EXPECT_EQ(1152, fit.w);
  EXPECT_EQ(1080, fit.h);
  EXPECT_EQ(12, fit.border);
  EXPECT_EQ(384 + 12, fit.inner_x);
  EXPECT_EQ(1152 - 24, fit.inner_w);
  for (int mode = 0; mode <= 4; mode++) {
    // Modes 0 and 1 have the thin border and 2 to 4 the thick one; the host's function must give
    // the same thickness and inner left edge.
    const int border = mode >= 2 ? 49 : 12;
    const ArcadeGameRect r = arcade_game_rect(ArcadeBox{0, 0, 1920, 1080}, state_with(0, mode));
    EXPECT_EQ(1152, r.w) << mode;
    EXPECT_EQ(border, r.border) << mode;
    EXPECT_EQ(1080 - 2 * border, r.inner_h) << mode;
    CycFrameGeometry g;
    cyc_present_frame_border(&g, 1920, 1080, 256, 240, mode);
    EXPECT_EQ(border, g.thickness) << "the host's frame, mode " << mode;
    EXPECT_EQ(r.inner_x, g.inner.x);
  }
  // Here the width limits the fit: 4 * 240 / 256 = 3.75 is cut to 3, the spare row stays at the
  // foot as y is 0, and the border is still 1.
  const ArcadeGameRect tiny = arcade_fit_rect(4, 4, 256, 240);
  EXPECT_EQ(0, tiny.x);
  EXPECT_EQ(0, tiny.y);
  EXPECT_EQ(4, tiny.w);
  EXPECT_EQ(3, tiny.h);
  EXPECT_EQ(1, tiny.border);
  // Aspects: stretch fills the box, unknown values are native.
  EXPECT_EQ(1920, arcade_game_rect(ArcadeBox{0, 0, 1920, 1080}, state_with(4, 0)).w);
  EXPECT_EQ(1440, arcade_game_rect(ArcadeBox{0, 0, 1920, 1080}, state_with(2, 0)).w);
  EXPECT_EQ(1152, arcade_game_rect(ArcadeBox{0, 0, 1920, 1080}, state_with(9, 0)).w);
  const ArcadeGameRect none = arcade_fit_rect(0, 1080, 256, 240);
  EXPECT_EQ(0, none.w);
  EXPECT_EQ(0, none.border);
}

TEST(ArcadeGeometry, FrameQuadsPerModeAndBorder) {
  auto rect_with_border = [](int b) {
    return ArcadeGameRect{0, 0, 400, 300, b, b, 400 - 2 * b, 300 - 2 * b, b};
  };
  struct Case {
    // Three rings of four sides make 12 quads, and three bars at each of four corners add 12 more.
    // In mode 3 the bars appear between border 6 and 7. Modes 0 and 1 build no quads here.
    int mode, border, quads;
  } cases[] = {
      {3, 4, 0},   // flat bands instead
      {3, 6, 12},  // three rings, no corner bars
      {3, 7, 24},  // and three bars per corner
      {2, 20, 12}, {4, 6, 12}, {4, 20, 28}, {1, 20, 0}, {0, 20, 0},
  };
  ArcadeFrameQuads q;
  for (const Case& c : cases) {
    arcade_bevel_colors(&q, rect_with_border(c.border), c.mode, 0x336699);
    EXPECT_EQ(c.quads, q.count) << "mode " << c.mode << " border " << c.border;
  }
  // Pixel frame: ring 1 is mix(c, white, 168) on every side.
  arcade_bevel_colors(&q, rect_with_border(20), 3, 0x336699);
  // The weights 168 and 88 add up to 256, so the shift by 8 brings the sum back to one byte. Red
  // is (51 * 168 + 255 * 88) / 256 = 121, and the whole colour is 0x799ABC.
  const u32 ring1 = ((0x33 * 168 + 255 * 88) >> 8) << 16 | ((0x66 * 168 + 255 * 88) >> 8) << 8 | ((0x99 * 168 + 255 * 88) >> 8);
  for (int i = 0; i < 4; i++) EXPECT_EQ(ring1, q.quad[i].color);
  // The corner bars take the ring-3 colour; the first begins 3d in, 3d down.
  EXPECT_EQ(q.quad[8].color, q.quad[12].color);
  EXPECT_EQ(6, q.quad[12].p[0].x);
  EXPECT_EQ(6, q.quad[12].p[0].y);
  // The same list through the host's builder.
  CycQuadList host;
  const CycFrameGeometry g = {{0, 0, 400, 300}, {20, 20, 360, 260}, 20};
  cyc_present_build_frame(&host, &g, 3, 0x336699);
  // Stops on unequal counts, as the byte comparison below reads q.count quads from both lists.
  ASSERT_EQ(q.count, host.count);
  EXPECT_EQ(0, memcmp(&q.quad[0], &host.quad[0], sizeof(CycQuad) * q.count));
}

// ---- draw data of a headless context ----

namespace {

struct Headless : ::testing::Test {
  ImGuiContext* ctx = nullptr;
  ImDrawList* dl = nullptr;
  void SetUp() override {
    ctx = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1920, 1080);
    io.DeltaTime = 1.0f / 60;
    unsigned char* px;
    int w, h;
    io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    ImGui::NewFrame();
    dl = ImGui::GetForegroundDrawList();
  }
  void TearDown() override {
    // Render closes the frame begun in SetUp. It runs no draw callbacks, since those are called by
    // a renderer backend.
    ImGui::Render();
    ImGui::DestroyContext(ctx);
  }
  ArcadeViewport vp() const { return ArcadeViewport{ImGui::GetMainViewport(), 1.0f, 1.0f}; }
  // Counts the vertices that one filter call adds; each line, band or stripe is a quad of four.
  int vertices_of(int filter, int w, int h, int intensity) {
    const int from = dl->VtxBuffer.Size;
    arcade_draw_filter(dl, vp(), ArcadeBox{0, 0, w, h}, filter, intensity);
    return dl->VtxBuffer.Size - from;
  }
  int callbacks(ImDrawCallback cb) const {
    int n = 0;
    for (const ImDrawCmd& c : dl->CmdBuffer) n += c.UserCallback == cb;
    return n;
  }
};

}  // namespace

TEST_F(Headless, FilterLinesOnlyFromTheirSizes) {
  // 494 is 255 + 239, the gaps between 256 columns and 240 rows. At 511 columns, less than two
  // pixels for each of the 256, the lines go away. Filter 2 still draws at a width of 256 and adds
  // one band for each of 240 rows once the height reaches 480.
  EXPECT_EQ(494 * 4, vertices_of(1, 512, 480, 50));
  EXPECT_EQ(0, vertices_of(1, 511, 480, 50));
  EXPECT_EQ(0, vertices_of(1, 256, 240, 50));
  EXPECT_EQ(240 * 4, vertices_of(2, 256, 480, 50));
  EXPECT_EQ(0, vertices_of(2, 1920, 479, 50));
  EXPECT_EQ(0, vertices_of(2, 1920, 1080, 0));
  EXPECT_EQ(0, vertices_of(4, 1920, 1080, 100)) << "sharp draws nothing here";
  // Intensity 1: alpha (153 + 50) / 100 = 2.
  const int from = dl->VtxBuffer.Size;
  vertices_of(2, 640, 480, 1);
  EXPECT_EQ(2u, dl->VtxBuffer[from].col >> IM_COL32_A_SHIFT);
  // A band at the foot of each line: 480 high gives two-pixel lines, the
  // lowest one pixel.
  EXPECT_FLOAT_EQ(1.0f, dl->VtxBuffer[from].pos.y);
  EXPECT_EQ(0, callbacks(arcade_multiply_blend_cb));
}

TEST_F(Headless, CrtStripesBetweenTheBlendAndTheReset) {
  EXPECT_EQ(240 * 4, vertices_of(3, 767, 480, 50)) << "no stripes below 768 columns";
  EXPECT_EQ(0, callbacks(arcade_multiply_blend_cb));
  const int from = dl->VtxBuffer.Size;
  EXPECT_EQ((240 + 768) * 4, vertices_of(3, 768, 480, 40));
  EXPECT_EQ(1, callbacks(arcade_multiply_blend_cb));
  EXPECT_EQ(1, callbacks(ImDrawCallback_ResetRenderState));
  // The bands at three quarters of the alpha, then the stripes red, green, blue.
  EXPECT_EQ((u32)((40 * 153 + 50) / 100 * 3 / 4), dl->VtxBuffer[from].col >> IM_COL32_A_SHIFT);
  // The bands come first, so the stripes start 240 quads of four vertices later.
  const int stripes = from + 240 * 4;
  EXPECT_EQ(IM_COL32(255, 215, 215, 255), dl->VtxBuffer[stripes].col);
  EXPECT_EQ(IM_COL32(215, 255, 215, 255), dl->VtxBuffer[stripes + 4].col);
  EXPECT_EQ(IM_COL32(215, 215, 255, 255), dl->VtxBuffer[stripes + 8].col);
  // Commands in order: the blend, the stripes, the reset.
  int blend_at = -1, reset_at = -1;
  for (int i = 0; i < dl->CmdBuffer.Size; i++) {
    if (dl->CmdBuffer[i].UserCallback == arcade_multiply_blend_cb) blend_at = i;
    if (dl->CmdBuffer[i].UserCallback == ImDrawCallback_ResetRenderState) reset_at = i;
  }
  ASSERT_GE(blend_at, 0);
  EXPECT_GT(reset_at, blend_at + 1);
  // Six indices per stripe: all 768 sit in the one command after the blend, so the bands drawn
  // before it are not multiplied.
  EXPECT_EQ(768u * 6, dl->CmdBuffer[blend_at + 1].ElemCount);
}

TEST_F(Headless, CrtOverlayAtFullHd) {
  // The figure the overlay costs at 1920 x 1080, measured over 60 frames.
  const int from = dl->VtxBuffer.Size;
  // The times are printed and not checked, as they depend on the machine. This first call is timed
  // apart because it includes the growth of the list's buffers.
  const auto t0 = std::chrono::steady_clock::now();
  arcade_draw_filter(dl, vp(), ArcadeBox{0, 0, 1920, 1080}, 3, 35);
  const auto t1 = std::chrono::steady_clock::now();
  const int vertices = dl->VtxBuffer.Size - from;
  EXPECT_EQ((240 + 1920) * 4, vertices);
  // One list reused as ImGui reuses its lists from frame to frame.
  double total_us = 0;
  ImDrawList list(ImGui::GetDrawListSharedData());
  for (int i = 0; i < 60; i++) {
    // Empties the list but keeps its memory. The clip and texture stacks are cleared too and must
    // be filled again before drawing.
    list._ResetForNewFrame();
    list.PushClipRectFullScreen();
    list.PushTextureID(ImGui::GetIO().Fonts->TexID);
    const auto a = std::chrono::steady_clock::now();
    arcade_draw_filter(&list, vp(), ArcadeBox{0, 0, 1920, 1080}, 3, 35);
    total_us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - a).count();
  }
  printf("[crt 1920x1080] %d vertices, %d indices, first %.1f us, mean %.1f us per frame\n", vertices,
         (240 + 1920) * 6, std::chrono::duration<double, std::micro>(t1 - t0).count(), total_us / 60);
}

TEST_F(Headless, FrameWithoutAntiAliasingRestoresTheFlags) {
  const ImDrawListFlags before = dl->Flags;
  // If the flag were not set at the start, the comparison after the call could not show that it
  // was put back.
  ASSERT_NE(0, before & ImDrawListFlags_AntiAliasedFill);
  const ArcadeGameRect r = arcade_game_rect(ArcadeBox{0, 0, 1920, 1080}, state_with(0, 4));
  int from = dl->VtxBuffer.Size;
  arcade_draw_frame(dl, vp(), r, 4, 0xB0B0B0);
  // With anti-aliased fill, ImGui would give each quad four more vertices for its soft edge.
  EXPECT_EQ(28 * 4, dl->VtxBuffer.Size - from) << "four corners a quad, no fringe";
  EXPECT_EQ(before, dl->Flags);
  // Classic: four flat bands in the colour.
  const ArcadeGameRect c = arcade_game_rect(ArcadeBox{0, 0, 1920, 1080}, state_with(0, 1));
  from = dl->VtxBuffer.Size;
  arcade_draw_frame(dl, vp(), c, 1, 0x102030);
  EXPECT_EQ(4 * 4, dl->VtxBuffer.Size - from);
  EXPECT_EQ(IM_COL32(0x10, 0x20, 0x30, 255), dl->VtxBuffer[from].col);
  EXPECT_FLOAT_EQ(384.0f, dl->VtxBuffer[from].pos.x);
  // No border, no frame; framebuffer pixels become screen units.
  from = dl->VtxBuffer.Size;
  arcade_draw_frame(dl, vp(), arcade_fit_rect(2, 2, 1, 1), 1, 0x102030);
  EXPECT_EQ(from, dl->VtxBuffer.Size);
  // Two framebuffer pixels make one screen unit, so the left edge 384 becomes 192. The call before
  // drew nothing, so from still marks the first new vertex.
  arcade_draw_frame(dl, ArcadeViewport{ImGui::GetMainViewport(), 2.0f, 2.0f}, c, 1, 0x102030);
  EXPECT_FLOAT_EQ(192.0f, dl->VtxBuffer[from].pos.x);
}

TEST_F(Headless, TextSnapsToFramebufferPixelsAndTheSwatch) {
  ImGui::GetIO().DisplayFramebufferScale = ImVec2(1.5f, 1.5f);
  ArcadeCanvas c{10.3f, 7.7f, 0.55f, dl, ImGui::GetFont(), 0};
  const int from = dl->VtxBuffer.Size;
  arcade_draw_text(&c, "MARCO", 101, 53, IM_COL32_WHITE, 0.5f, 32);
  const int drawn = dl->VtxBuffer.Size - from;
  ASSERT_GT(drawn, 0);
  // The same text placed by hand at the snapped corner gives the same vertices.
  const float px = 32 * 0.55f;
  const ImVec2 ts = ImGui::GetFont()->CalcTextSizeA(px, FLT_MAX, 0, "MARCO");
  const float left = std::round((10.3f + 101 * 0.55f - ts.x * 0.5f) * 1.5f) / 1.5f;
  // Here 7.7 + 53 * 0.55 = 36.85, less half the text height of 17.6, is 28.05; times 1.5 that is
  // 42.075, rounded to 42, which is 28 in screen units. Without the rounding the text would start
  // between framebuffer pixels.
  const float top = std::round((7.7f + 53 * 0.55f - ts.y * 0.5f) * 1.5f) / 1.5f;
  const int mine = dl->VtxBuffer.Size;
  // MARCO is already in capitals and language 0 does not translate it, so both draws use the same
  // glyphs.
  dl->AddText(ImGui::GetFont(), px, ImVec2(left, top), IM_COL32_WHITE, "MARCO");
  ASSERT_EQ(drawn, dl->VtxBuffer.Size - mine);
  for (int i = 0; i < drawn; i++) {
    EXPECT_FLOAT_EQ(dl->VtxBuffer[mine + i].pos.x, dl->VtxBuffer[from + i].pos.x);
    EXPECT_FLOAT_EQ(dl->VtxBuffer[mine + i].pos.y, dl->VtxBuffer[from + i].pos.y);
  }
  // The swatch: white 16 x 16, then the colour 12 x 12 inside.
  ArcadeCanvas unit{0, 0, 1, dl, ImGui::GetFont(), 0};
  const int box = dl->VtxBuffer.Size;
  // Here x is the left edge and y the middle: 50 - 8 = 42 is the top of the white square, and the
  // colour starts 2 units further in, at 102.
  arcade_draw_box(&unit, 100, 50, 0xFF0000);
  ASSERT_EQ(8, dl->VtxBuffer.Size - box);
  EXPECT_EQ(IM_COL32_WHITE, dl->VtxBuffer[box].col);
  EXPECT_FLOAT_EQ(42.0f, dl->VtxBuffer[box].pos.y);
  EXPECT_EQ(IM_COL32(255, 0, 0, 255), dl->VtxBuffer[box + 4].col);
  EXPECT_FLOAT_EQ(102.0f, dl->VtxBuffer[box + 4].pos.x);
}

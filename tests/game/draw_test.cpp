// The arcade drawing helpers: lettering and English labels, and where the
// text, rectangle and cursor land on a scaled canvas.
#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>

#include "game/arcade_draw.h"

TEST(ArcadeLabel, LetteringAndTable) {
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
  io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
  ImGui::NewFrame();
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  ArcadeCanvas c{100, 50, 0.5f, dl, ImGui::GetFont(), 1};

  const float width = ImGui::GetFont()->CalcTextSizeA(16, FLT_MAX, 0, "GRAPHICS").x;
  EXPECT_FLOAT_EQ(480 - width / 0.5f, arcade_draw_text(&c, "Gr\xC3\xA1" "ficos", 480, 100, IM_COL32_WHITE, 1.0f, 32));
  const int after_text = dl->VtxBuffer.Size;
  EXPECT_GT(after_text, 0);
  arcade_draw_text(&c, "invisible", 480, 100, IM_COL32(255, 255, 255, 0), 0.5f, 32);
  EXPECT_EQ(after_text, dl->VtxBuffer.Size) << "a transparent colour draws nothing";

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
  EXPECT_EQ(7 * 4, dl->VtxBuffer.Size - from);
  bounds(from, &lo, &hi);
  EXPECT_FLOAT_EQ(100 + (200 - 42) * 0.5f, lo.x);
  EXPECT_FLOAT_EQ(100 + (200 - 14) * 0.5f, hi.x);
  EXPECT_FLOAT_EQ(50 + (100 - 11.25f) * 0.5f, lo.y);
  EXPECT_FLOAT_EQ(50 + (100 + 13.25f) * 0.5f, hi.y);
  ImGui::EndFrame();
  ImGui::DestroyContext(ctx);
}

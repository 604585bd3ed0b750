// The 3x5 font, the disk status texts and the disk box drawn into a picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/cyc_overlay.h"
#include "host/cyc_tcp.h"

namespace {
// The glyph rows as drawn: '#' set, '.' clear.
std::string render(const char* text, int width) {
  std::vector<u32> px((size_t)width * 5, 0);
  cyc_font_draw_text(px.data(), width, 5, 0, 0, 0xFFFFFF, text);
  std::string s;
  for (int y = 0; y < 5; y++) {
    for (int x = 0; x < width; x++) s += px[(size_t)y * width + x] ? '#' : '.';
    s += '\n';
  }
  return s;
}
}  // namespace

TEST(OverlayFont, GlyphsAndAdvance) {
  EXPECT_EQ(
      "###.\n"
      "#.#.\n"
      "#.#.\n"
      "#.#.\n"
      "###.\n",
      render("0", 4));
  EXPECT_EQ(render("AZ", 8), render("az", 8));
  // A hash sign is outside the font: a 4-pixel gap.
  EXPECT_EQ(render("1 1", 12), render("1#1", 12));
  std::vector<u32> px(40 * 8, 0);
  EXPECT_EQ(3 + 4 * 5, cyc_font_draw_text(px.data(), 40, 8, 3, 1, 0x123456, "NES 6"));
  EXPECT_EQ(0xFF123456u, px[1 * 40 + 3]);  // N's top-left pixel
  // Clipped at the edges, without writing outside the buffer.
  std::vector<u32> tiny(4 * 3 + 2, 0xDEADBEEF);
  cyc_font_draw_text(tiny.data(), 4, 3, -2, -1, 0xFFFFFF, "88");
  EXPECT_EQ(0xDEADBEEFu, tiny[12]);
  EXPECT_EQ(0xDEADBEEFu, tiny[13]);
  for (char c : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-.:/()=+!?,'")) EXPECT_NE(nullptr, cyc_font_glyph(c)) << c;
  EXPECT_EQ(nullptr, cyc_font_glyph(' '));
  EXPECT_EQ(nullptr, cyc_font_glyph('#'));
}

TEST(OverlayDisk, StatusTexts) {
  struct Case {
    CycDiskStatusFields s;
    const char* label;
    const char* title;
    const char* body;
  } cases[] = {
      {{false, false, 0, -1, 1, 2, true, nullptr}, "D / LB", "DISK 1 SIDE A", "MOTOR ON\nD / LB AGAIN: DISK 1 SIDE B"},
      {{false, false, 0, -1, 0, 1, false, "SAVED"}, nullptr, "DISK 1 SIDE A",
       "MOTOR OFF\nSAVE: SAVED\nDISK AGAIN: REINSERT DISK 1 SIDE A"},
      {{true, false, -1, 3, 3, 4, false, nullptr}, "D", "SWAPPING TO DISK 2 SIDE B", "DRIVE EMPTY\nD AGAIN: DISK 2 SIDE B"},
      {{true, true, 1, 2, 2, 4, true, nullptr}, "D", "DISK 1 SIDE B",
       "WAITING FOR THE DISK WRITE\nTHEN SWAPPING TO DISK 2 SIDE A\nD AGAIN: DISK 2 SIDE A"},
      {{false, false, -1, -1, 0, 1, false, ""}, "D", "DRIVE EMPTY", "NO DISK IN THE DRIVE\nD AGAIN: DISK 1 SIDE A"},
      {{false, false, -1, -1, -1, 0, false, nullptr}, "", "DRIVE EMPTY", "NO DISK IN THE DRIVE\nDISK AGAIN: NO DISK"},
  };
  for (const Case& c : cases) {
    char title[64], body[256];
    cyc_disk_status_text_fields(&c.s, c.label, title, body);
    EXPECT_STREQ(c.title, title);
    EXPECT_STREQ(c.body, body);
  }
  // A long save text is cut to the body's size.
  std::string longtext(400, 'X');
  CycDiskStatusFields s = {false, false, 0, -1, 1, 2, true, longtext.c_str()};
  char title[64], body[256];
  cyc_disk_status_text_fields(&s, "D", title, body);
  EXPECT_EQ(255u, strlen(body));
}

TEST(OverlayDisk, Box) {
  const int W = 256, H = 240;
  std::vector<u32> px((size_t)W * H, 0xFF808080u);
  cyc_disk_draw_overlay(px.data(), W, H, "DISK 1 SIDE A", "MOTOR ON\nD AGAIN: DISK 1 SIDE B");
  // Three lines: box 8 * 3 + 5 = 29 high from y 6; width = 22 * 4 + 7 = 95, centred.
  const int bw = 95, bx = (W - bw) / 2;
  EXPECT_EQ(0xFF808080u, px[6 * W + bx - 1]);
  EXPECT_EQ(0xFFFFD25Au, px[6 * W + bx]);
  EXPECT_EQ(0xFFFFD25Au, px[(6 + 28) * W + bx + bw - 1]);
  EXPECT_EQ(0xFF808080u, px[(6 + 29) * W + bx]);
  u32 dark = (27 * 0x80 + 228 * 0x18) / 255;
  u32 darkb = (27 * 0x80 + 228 * 0x20) / 255;
  EXPECT_EQ(0xFF000000u | dark << 16 | dark << 8 | darkb, px[20 * W + bx + 1]);
  // The title's first pixel (D at box x + 4, y 10) in the title colour.
  EXPECT_EQ(0xFFFFD25Au, px[10 * W + bx + 4]);
  // Body lines are grey: "M" at y 18.
  EXPECT_EQ(0xFFE6E6E6u, px[18 * W + bx + 4]);
  // A short picture gets a box of height - 6.
  std::vector<u32> small((size_t)64 * 20, 0);
  cyc_disk_draw_overlay(small.data(), 64, 20, "A", "B\nC");
  EXPECT_EQ(0xFFFFD25Au, small[(6 + 13) * 64 + (64 - 11) / 2]);
}

TEST(OverlayJson, Escape) {
  char out[64];
  cyc_json_escape("a\"b\\c\nd\x01", out, sizeof out);
  EXPECT_STREQ("\"a\\\"b\\\\c\\nd\\u0001\"", out);
}

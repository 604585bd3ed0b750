// Colour emoji: sequence lengths, the glyph registry and its limits, text
// rewriting both ways, the flag sheet, the atlas glyphs, fonts FreeType
// cannot open, and the colour font itself.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stb_image_write.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/mxu_emoji.h"
#include "launcher/mxu_emoji_ft.h"
#include "launcher/mxu_fonts.h"
#include "tests/launcher/imgui_fixture.h"
#include "tests/support/test_dir.h"

namespace {

// U+1F600, four bytes in UTF-8; the literal lengths passed with these macros below depend on such
// counts.
#define GRIN "\xF0\x9F\x98\x80"
#define ZWJ "\xE2\x80\x8D"
// Three people of four bytes each and two joiners of three, 18 bytes in all.
#define FAMILY "\xF0\x9F\x91\xA8" ZWJ "\xF0\x9F\x91\xA9" ZWJ "\xF0\x9F\x91\xA7"
// The regional indicators E and S, four bytes each.
#define FLAG_ES "\xF0\x9F\x87\xAA\xF0\x9F\x87\xB8"
// The digit, U+FE0F and U+20E3: 1 + 3 + 3 = 7 bytes, and no code point above U+FFFF.
#define KEYCAP_1 "1\xEF\xB8\x8F\xE2\x83\xA3"
// Five tag characters, 20 bytes, without the cancel tag that has to close such a run.
#define TAGS_GBENG "\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xA5\xF3\xA0\x81\xAE\xF3\xA0\x81\xA7"

// A malformed or truncated sequence gives U+FFFD and uses up one byte, so a caller that steps by
// the result always moves on. "\xE2\x80" has two bytes left but still advances by one. Only empty
// input returns 0.
TEST(EmojiText, Utf8DecodeLengthsAndMalformedLeads) {
  struct Case {
    const char* bytes;
    size_t n, used;
    u32 cp;
  } cases[] = {
      {"A", 1, 1, 'A'},           {"\xC3\x91", 2, 2, 0xD1},        {"\xE2\x80\x8D", 3, 3, 0x200D},
      {GRIN, 4, 4, 0x1F600},      {"\xC3", 1, 1, 0xFFFD},          {"\xE2\x80", 2, 1, 0xFFFD},
      {"\x80", 1, 1, 0xFFFD},     {"\xF8\x80\x80\x80", 4, 1, 0xFFFD}, {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Starts at a value no case expects, so the empty input has to write its 0 and not just leave
    // the variable alone.
    u32 cp = 1;
    EXPECT_EQ(mxu_utf8_decode(c.bytes, c.n, &cp), c.used) << c.bytes;
    EXPECT_EQ(cp, c.cp) << c.bytes;
  }
}

// The length is in bytes, and 0 means that no emoji starts here. A closed tag run counts whole, 4
// + 20 + 4 = 28, while an unclosed one leaves only the 4 bytes of its base. Characters such as
// U+2764 that are text by default need U+FE0F to count, 3 + 3 = 6.
TEST(EmojiText, SequenceLengths) {
  struct Case {
    const char* what;
    std::string text;
    size_t length;
  } cases[] = {
      {"keycap with FE0F", KEYCAP_1 "x", 7},
      {"keycap without FE0F", "1\xE2\x83\xA3", 4},
      {"1 alone", "1", 0},
      {"1 then a letter", "1a", 0},
      {"one regional indicator", "\xF0\x9F\x87\xAA" "a", 4},
      {"two regional indicators", FLAG_ES "\xF0\x9F\x87\xAA", 8},
      {"U+2764 alone", "\xE2\x9D\xA4", 0},
      {"U+2764 FE0F", "\xE2\x9D\xA4\xEF\xB8\x8F", 6},
      {"skin tone", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 8},
      {"extended, FE0F, skin tone", "\xE2\x98\x9D\xEF\xB8\x8F\xF0\x9F\x8F\xBD", 10},
      {"a modifier takes no modifier", "\xF0\x9F\x8F\xBB\xF0\x9F\x8F\xBD", 4},
      {"tag run with cancel", "\xF0\x9F\x8F\xB4" TAGS_GBENG "\xF3\xA0\x81\xBF", 28},
      {"tag run without cancel", "\xF0\x9F\x8F\xB4" TAGS_GBENG, 4},
      {"presentation FE0F", GRIN "\xEF\xB8\x8F", 7},
      {"first of the extended set, FE0F", "\xC2\xA9\xEF\xB8\x8F", 5},
      {"just below it", "\xC2\xA8\xEF\xB8\x8F", 0},
      {"last of the presentation set", "\xF0\x9F\xAB\xBF", 4},
      {"just past it", "\xF0\x9F\xAC\x80", 0},
      {"plain letter", "a", 0},
      {"empty", "", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(mxu_emoji_cluster_length(c.text.data(), c.text.size()), c.length) << c.what;
}

// ---- the registry, with a rasteriser of ours -------------------------------------

int s_calls = 0;
// Side in pixels of the pictures the stub returns. Tests change it to reach the byte limit or to
// recognise a picture in the atlas.
int s_side = 2;
// Stands in for the font renderer: it counts its calls and fills an opaque square with one known
// colour, so results do not depend on an installed font. The requested height is ignored, so the
// picture's size comes from s_side alone.
bool stub_raster(const char* bytes, size_t n, int height, MxuEmojiPicture* out) {
  s_calls++;
  if (n == 4 && !memcmp(bytes, "\xF0\x9F\x98\xA1", 4)) return false;  // one sequence that never renders
  (void)height;
  out->width = out->height = s_side;
  out->pixels.assign((size_t)s_side * s_side * 4, 0);
  for (size_t i = 0; i < out->pixels.size(); i += 4) {
    out->pixels[i] = 10;
    out->pixels[i + 1] = 200;
    out->pixels[i + 2] = 30;
    out->pixels[i + 3] = 255;
  }
  return true;
}

// Each test starts with an empty registry, the stub in place and a pixel size already set, as if
// an atlas had been built. The registry and the rasteriser are globals, so the real one is put
// back at the end for the tests that follow.
struct EmojiRegistry : ::testing::Test {
  void SetUp() override {
    mxu_emoji_reset();
    g_mxu_emoji_rasterizer = stub_raster;
    g_mxu_emoji_px = 16;
    s_calls = 0;
    s_side = 2;
  }
  void TearDown() override {
    mxu_emoji_reset();
    g_mxu_emoji_rasterizer = mxu_emoji_ft_render;
  }
  // Converting text also registers each new sequence it finds, so calls within one test share code
  // points and their order decides the numbers.
  static std::string pua(const char* text) {
    char out[1024];
    mxu_emoji_to_pua(text, out, sizeof out);
    return out;
  }
};

std::string utf8(u32 cp) {
  char b[4];
  return std::string(b, mxu_utf8_encode(cp, b));
}

// A pixel size of 0 means that the height to render at is not known yet. The lookup then answers 0
// and the text passes through unchanged.
TEST_F(EmojiRegistry, NothingBeforeTheFirstAtlasBuild) {
  g_mxu_emoji_px = 0;
  EXPECT_EQ(mxu_emoji_glyph_for(GRIN, 4), 0u);
  EXPECT_EQ(pua("a " GRIN), "a " GRIN);
}

// The first sequence gets U+E000, which is EE 80 80 in UTF-8, and the next one U+E001. Registering
// marks the fonts dirty because the atlas does not hold the new picture yet. In the last case the
// joiner stays in the text behind the replaced face.
TEST_F(EmojiRegistry, AZwjFamilyBecomesOnePrivateCodePoint) {
  EXPECT_EQ(pua("a" FAMILY "b"), "a\xEE\x80\x80" "b");
  ASSERT_EQ(g_mxu_emoji_glyphs.size(), 1u);
  EXPECT_EQ(g_mxu_emoji_glyphs[0].text, FAMILY);
  EXPECT_EQ(g_mxu_emoji_glyphs[0].code_point, 0xE000);
  EXPECT_EQ(g_mxu_fonts_dirty, 1);
  // A ZWJ with nothing after it is not joined.
  EXPECT_EQ(pua(GRIN ZWJ "x"), "\xEE\x80\x81" ZWJ "x");
}

TEST_F(EmojiRegistry, RoundTripAndPlainTextUnchanged) {
  const char* text = "Hola " GRIN " y " FAMILY " en " FLAG_ES " " KEYCAP_1 "!";
  const std::string p = pua(text);
  // In UTF-8 a lead byte of F0 or more starts a four-byte sequence, so its absence shows that all
  // four emoji were replaced.
  for (unsigned char c : p) EXPECT_LT(c, 0xF0) << "no code point above U+FFFF is left";
  char back[1024];
  mxu_emoji_from_pua(p.c_str(), back);
  EXPECT_STREQ(back, text);
  // Digits and a heart without U+FE0F can begin a sequence but are none by themselves, so they
  // must not use up a code point.
  EXPECT_EQ(pua("Configuraci\xC3\xB3n 1 2 \xE2\x9D\xA4"), "Configuraci\xC3\xB3n 1 2 \xE2\x9D\xA4");
  // Unknown private code points stay as they are.
  mxu_emoji_from_pua("\xEE\x80\x90", back);
  // This is U+E010, while the four sequences above hold only U+E000 to U+E003.
  EXPECT_STREQ(back, "\xEE\x80\x90");
}

// Two letters, one private code point of three bytes and the terminator fill the six bytes
// exactly. A code point that does not fit is dropped whole, so the output stays valid UTF-8.
TEST_F(EmojiRegistry, OutputIsCutToItsCapacity) {
  char out[6];
  mxu_emoji_to_pua("ab" GRIN GRIN, out, sizeof out);
  EXPECT_STREQ(out, "ab\xEE\x80\x80");  // the second code point does not fit
  mxu_emoji_to_pua("abcdefgh", out, sizeof out);
  EXPECT_STREQ(out, "abcde");
}

// The failure is remembered in an entry of its own, which is why the registry holds one glyph
// although nothing was drawn. Without it, text that is converted again and again would call the
// rasteriser each time.
TEST_F(EmojiRegistry, AFailedSequenceStaysTextAndIsNotTriedAgain) {
  EXPECT_EQ(pua("\xF0\x9F\x98\xA1"), "\xF0\x9F\x98\xA1");
  EXPECT_EQ(pua("\xF0\x9F\x98\xA1"), "\xF0\x9F\x98\xA1");
  EXPECT_EQ(s_calls, 2) << "the probe and one render";
  EXPECT_EQ(g_mxu_emoji_glyphs.size(), 1u);
}

// Collects 848 + 128 + 256 = 1232 single code points, more than the registry takes. The 1024 that
// fit are numbered without gaps from U+E000 to U+E3FF; a full registry refuses new sequences but
// still finds the old ones.
TEST_F(EmojiRegistry, The1025thSequenceStaysText) {
  std::vector<u32> cps;
  for (u32 c = 0x1F300; c <= 0x1F64F; c++) cps.push_back(c);
  for (u32 c = 0x1F680; c <= 0x1F6FF; c++) cps.push_back(c);
  for (u32 c = 0x1F900; c <= 0x1F9FF; c++) cps.push_back(c);
  // It would answer 0 in the middle of the run and break the expected numbering.
  cps.erase(std::remove(cps.begin(), cps.end(), 0x1F621u), cps.end());  // the stub's failing one
  ASSERT_GE(cps.size(), 1025u);
  for (u32 i = 0; i < 1024; i++) {
    const std::string s = utf8(cps[i]);
    ASSERT_EQ(mxu_emoji_glyph_for(s.data(), s.size()), 0xE000 + i);
  }
  const std::string last = utf8(cps[1024]);
  EXPECT_EQ(mxu_emoji_glyph_for(last.data(), last.size()), 0u);
  EXPECT_EQ(pua(last.c_str()), last);
  EXPECT_EQ(g_mxu_emoji_glyphs.size(), 1024u);
  // Known sequences still answer.
  const std::string first = utf8(cps[0]);
  EXPECT_EQ(mxu_emoji_glyph_for(first.data(), first.size()), 0xE000u);
}

// One picture takes 1024 x 1024 x 4 bytes, so two bring the total to 8 MiB. The third is refused
// although nearly all of the 1024 entries are still free.
TEST_F(EmojiRegistry, TheByteLimitStopsNewSequences) {
  s_side = 1024;  // 4 MiB a picture
  EXPECT_EQ(mxu_emoji_glyph_for(GRIN, 4), 0xE000u);
  EXPECT_EQ(mxu_emoji_glyph_for("\xF0\x9F\x98\x81", 4), 0xE001u);
  EXPECT_EQ(g_mxu_emoji_bytes, 8 * 1024 * 1024);
  EXPECT_EQ(mxu_emoji_glyph_for("\xF0\x9F\x98\x82", 4), 0u);
  EXPECT_EQ(g_mxu_emoji_glyphs.size(), 2u);
}

// ---- the flag sheet -----------------------------------------------------------------

struct FlagSheet : EmojiRegistry {
  std::string dir = cyctest::test_dir() + "/emoji_test";
  void SetUp() override {
    EmojiRegistry::SetUp();
    mkdir(dir.c_str(), 0755);
  }
  // A sheet of 2 x 2 cells with one flag: E S.
  std::string write_sheet(int w, int h, bool with_flag = true) {
    // Starts out fully transparent, and a transparent cell counts as a missing flag.
    std::vector<u8> px((size_t)w * h * 4, 0);
    if (with_flag) {
      // The sheet has 26 x 26 cells, with the second letter choosing the column and the first the
      // row. S is 18 and E is 4, so with cells of two pixels the flag starts at x 36, y 8. These
      // offsets fit only a 52 x 52 sheet; the other sizes pass with_flag as false.
      const int cx = 18 * 2, cy = 4 * 2;
      auto set = [&](int x, int y, u8 r, u8 g, u8 b, u8 a) {
        u8* p = &px[((size_t)(cy + y) * w + cx + x) * 4];
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
      };
      set(0, 0, 255, 0, 0, 255);
      set(1, 0, 0, 0, 255, 128);
      set(1, 1, 0, 255, 0, 255);
    }
    // The size is part of the name, so sheets of different sizes in one test do not overwrite each
    // other.
    const std::string path = dir + "/flags_" + std::to_string(w) + "x" + std::to_string(h) + ".png";
    EXPECT_NE(stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4), 0);
    return path;
  }
};

// Letters are accepted in either case, and anything that is not a letter is refused before it can
// pick a cell. Asking for the cell's own height returns its pixels unchanged; a smaller height
// averages them.
TEST_F(FlagSheet, CellsAndExactAveragedPixels) {
  ASSERT_TRUE(mxu_flag_atlas_load(write_sheet(52, 52).c_str()));
  EXPECT_TRUE(mxu_flag_atlas_has('E', 'S'));
  EXPECT_TRUE(mxu_flag_atlas_has('e', 's'));
  EXPECT_FALSE(mxu_flag_atlas_has('U', 'S'));
  EXPECT_FALSE(mxu_flag_atlas_has('1', 'S'));
  MxuEmojiPicture pic;
  ASSERT_TRUE(mxu_flag_atlas_render('e', 's', 2, &pic));
  ASSERT_EQ(pic.width, 2);
  ASSERT_EQ(pic.height, 2);
  const std::vector<u8> same = {255, 0, 0, 255, 0, 0, 255, 128, 0, 0, 0, 0, 0, 255, 0, 255};
  EXPECT_EQ(pic.pixels, same);
  // One pixel from four: alpha-weighted colours, mean alpha.
  ASSERT_TRUE(mxu_flag_atlas_render('E', 'S', 1, &pic));
  ASSERT_EQ(pic.width, 1);
  // The four alphas add up to 638, and their mean of 159.5 rounds to 160. Each colour is weighted
  // by its alpha: red and green are 255 x 255 / 638 = 102, blue is 255 x 128 / 638 = 51. The
  // transparent pixel therefore adds no black to the colour.
  EXPECT_EQ(pic.pixels, (std::vector<u8>{102, 102, 51, 160}));
  EXPECT_FALSE(mxu_flag_atlas_render('U', 'S', 2, &pic));
  EXPECT_FALSE(mxu_flag_atlas_render('E', 'S', 0, &pic));
  // The pair of regional indicators is drawn from the sheet.
  s_calls = 0;
  ASSERT_TRUE(mxu_emoji_render_cluster(FLAG_ES, 8, 2, &pic));
  EXPECT_EQ(pic.pixels, same);
  // No call to the stub: a flag found in the sheet never reaches the rasteriser.
  EXPECT_EQ(s_calls, 0);
}

// 520 is 20 x 26 but 500 is no multiple, and 13 is only half of one, so either side alone can
// spoil a sheet. The smallest valid sheet has cells of one pixel, and an empty one loads without
// offering any flag.
TEST_F(FlagSheet, SidesNotMultiplesOf26AreRefused) {
  EXPECT_FALSE(mxu_flag_atlas_load(write_sheet(500, 520, false).c_str()));
  EXPECT_FALSE(mxu_flag_atlas_load(write_sheet(13, 26, false).c_str()));
  EXPECT_FALSE(mxu_flag_atlas_load((dir + "/missing.png").c_str()));
  EXPECT_FALSE(mxu_flag_atlas_loaded());
  EXPECT_TRUE(mxu_flag_atlas_load(write_sheet(26, 26, false).c_str()));
  EXPECT_FALSE(mxu_flag_atlas_has('A', 'A'));
}

// ---- the atlas ----------------------------------------------------------------------

struct EmojiAtlas : mxutest::ImGuiFrames {
  // The stub and its side of 5 go in before the base set-up, which builds the first atlas and so
  // sets the pixel size the test starts with. TearDown goes the other way round.
  void SetUp() override {
    mxu_emoji_reset();
    g_mxu_emoji_rasterizer = stub_raster;
    s_side = 5;
    mxutest::ImGuiFrames::SetUp();
  }
  void TearDown() override {
    mxutest::ImGuiFrames::TearDown();
    mxu_emoji_reset();
    g_mxu_emoji_rasterizer = mxu_emoji_ft_render;
  }
};

TEST_F(EmojiAtlas, PicturesBecomeGlyphsWithTheirPixels) {
  EXPECT_EQ(g_mxu_emoji_px, 17) << "the nes theme's font size";
  EXPECT_EQ(mxu_emoji_glyph_for(GRIN, 4), 0xE000u);
  EXPECT_EQ(g_mxu_fonts_dirty, 1);
  // Looking up a glyph only registers it. The picture reaches the atlas with the next font set-up,
  // which also clears the dirty flag.
  mxu_ui_setup_fonts(&theme, 1.0f, nullptr, nullptr, nullptr, nullptr, false);
  EXPECT_EQ(g_mxu_fonts_dirty, 0);
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  ImFont* font = atlas->Fonts[0];
  const ImFontGlyph* g = font->FindGlyphNoFallback((ImWchar)0xE000);
  ASSERT_NE(g, nullptr);
  // The picture is 5 pixels wide and the advance adds one more.
  EXPECT_FLOAT_EQ(g->AdvanceX, 6.0f);
  const MxuEmojiGlyph& e = g_mxu_emoji_glyphs[0];
  ASSERT_GE(e.atlas_rect, 0);
  const ImFontAtlasCustomRect* r = atlas->GetCustomRectByIndex(e.atlas_rect);
  unsigned char* px = nullptr;
  int w = 0, h = 0;
  atlas->GetTexDataAsRGBA32(&px, &w, &h);
  for (int y = 0; y < 5; y++)
    for (int x = 0; x < 5; x++) {
      // Rows of the texture are w pixels apart, not 5, so the rectangle's corner is added before
      // the four bytes per pixel are counted.
      const u8* p = px + ((size_t)(r->Y + y) * w + r->X + x) * 4;
      ASSERT_EQ(p[0], 10);
      ASSERT_EQ(p[1], 200);
      ASSERT_EQ(p[2], 30);
      ASSERT_EQ(p[3], 255);
    }
  // A new scale renders every picture again at the new height.
  s_calls = 0;
  // Twice the scale gives 2 x 17 = 34 pixels. One call is enough as one sequence is registered,
  // and it keeps its code point, so text converted earlier stays valid.
  mxu_ui_setup_fonts(&theme, 2.0f, nullptr, nullptr, nullptr, nullptr, false);
  EXPECT_EQ(g_mxu_emoji_px, 34);
  EXPECT_EQ(s_calls, 1);
  EXPECT_NE(ImGui::GetIO().Fonts->Fonts[0]->FindGlyphNoFallback((ImWchar)0xE000), nullptr);
}

// ImGui asserts on font data it cannot read, so a bad file has to be noticed before it gets there.
// With all four paths unusable only the built-in font is left, and no arcade font is made even
// though it was asked for.
TEST_F(EmojiAtlas, AGarbageFontFileGivesTheDefaultFont) {
  const std::string dir = cyctest::test_dir() + "/emoji_test";
  mkdir(dir.c_str(), 0755);
  const std::string junk = dir + "/junk.ttf";
  FILE* f = fopen(junk.c_str(), "wb");
  fputs("this is not a font at all, though its name says so", f);
  fclose(f);
  mxu_ui_setup_fonts(&theme, 1.0f, junk.c_str(), junk.c_str(), junk.c_str(), junk.c_str(), true);
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  ASSERT_EQ(atlas->Fonts.Size, 1);
  // Compares only the first 11 characters because ImGui's name for its built-in font goes on with
  // the file ending and the size.
  EXPECT_EQ(strncmp(atlas->Fonts[0]->ConfigData[0].Name, "ProggyClean", 11), 0) << atlas->Fonts[0]->ConfigData[0].Name;
  EXPECT_EQ(g_mxu_arcade_font, nullptr);
  // A real one: the main font, and the arcade font at 36 pixels.
  const std::string lato = std::string(CYC_BINARY_DIR) + "/assets/fonts/LatoLatin-Regular.ttf";
  ASSERT_TRUE(mxu_font_file_ok(lato.c_str())) << "fonts-lato is part of the build";
  mxu_ui_setup_fonts(&theme, 1.0f, lato.c_str(), nullptr, nullptr, nullptr, true);
  ASSERT_EQ(atlas->Fonts.Size, 2);
  EXPECT_EQ(g_mxu_arcade_font, atlas->Fonts[1]);
  EXPECT_FLOAT_EQ(g_mxu_arcade_font->FontSize, 36.0f);
}

TEST_F(EmojiAtlas, TypingAKeycapRewritesTheFieldAndPutsTheCursorAfterIt) {
  // 1.86's 16-bit characters carry no code point above U+FFFF into a field;
  // sequences made of lower ones (keycaps, U+2764 U+FE0F) are rewritten.
  char buf[64] = "";
  int cursor = -1;
  auto draw = [&] {
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    ImGui::InputText("##chat", buf, sizeof buf, ImGuiInputTextFlags_CallbackEdit, mxu_emoji_input_callback);
    // ImGui returns this state only while the field is active, so the cursor stays at -1 until the
    // focus has arrived.
    ImGuiInputTextState* st = ImGui::GetInputTextState(ImGui::GetItemID());
    cursor = st ? st->Stb.cursor : -1;
  };
  // The focus asked for in the first frame takes effect in a later one, so a second frame runs
  // before any characters are queued.
  frame(-1, -1, false, draw);
  frame(-1, -1, false, draw);
  ImGui::GetIO().AddInputCharactersUTF8("a1\xEF\xB8\x8F\xE2\x83\xA3" "b");
  frame(-1, -1, false, draw);
  frame(-1, -1, false, draw);
  EXPECT_STREQ(buf, "a\xEE\x80\x80" "b");
  // The cursor counts characters and not bytes. Five were typed and the keycap's three became one,
  // which leaves three characters in five bytes. An unadjusted cursor would stand past the end of
  // the text.
  EXPECT_EQ(cursor, 3) << "after a, the keycap's one character and b";
  ASSERT_EQ(g_mxu_emoji_glyphs.size(), 1u);
  EXPECT_EQ(g_mxu_emoji_glyphs[0].text, KEYCAP_1);
}

// ---- the colour font ------------------------------------------------------------------

TEST(EmojiColourFont, AFaceAtSixteenPixelsInColourWithStraightAlpha) {
  ASSERT_STRNE(mxu_emoji_ft_font_path(), "") << "fonts-noto-color-emoji is part of the build";
  MxuEmojiPicture pic;
  ASSERT_TRUE(mxu_emoji_ft_render(GRIN, 4, 16, &pic));
  EXPECT_EQ(pic.height, 16);
  // The width follows the font's own proportions, so a range around the height is checked and not
  // an exact number.
  EXPECT_GE(pic.width, 12);
  EXPECT_LE(pic.width, 24);
  // Two findings gathered over all pixels. For the second, a pixel of alpha 100 may have no
  // channel above 100 if premultiplied; one with 255 passes the limit of 120 and proves straight
  // alpha. The margin of 20 allows for rounding.
  bool yellow = false, straight = false;
  for (size_t i = 0; i < pic.pixels.size(); i += 4) {
    const u8 *p = &pic.pixels[i], a = p[3];
    if (a == 255 && p[0] > 200 && p[1] > 140 && p[2] < 100) yellow = true;
    // Premultiplied colour never exceeds its alpha; straight colour does.
    if (a > 0 && a < 200 && std::max({p[0], p[1], p[2]}) > a + 20) straight = true;
  }
  EXPECT_TRUE(yellow);
  EXPECT_TRUE(straight);
  EXPECT_STREQ(mxu_emoji_backend_name(), "freetype");
}

// Equal widths show that the sequences were joined into a single glyph, since an unjoined one
// would be several faces wide. The family here has a fourth member, so its length is 18 + 3 + 4 =
// 25 bytes.
TEST(EmojiColourFont, AFamilyAndAFlagAreEachOneGlyphWide) {
  const int h = 32;
  MxuEmojiPicture face, family, flag, text;
  ASSERT_TRUE(mxu_emoji_ft_render(GRIN, 4, h, &face));
  ASSERT_TRUE(mxu_emoji_ft_render(FAMILY ZWJ "\xF0\x9F\x91\xA6", 25, h, &family));
  ASSERT_TRUE(mxu_emoji_ft_render(FLAG_ES, 8, h, &flag));
  EXPECT_EQ(family.width, face.width);
  EXPECT_EQ(flag.width, face.width);
  // Three unjoined faces are three glyphs wide.
  ASSERT_TRUE(mxu_emoji_ft_render(GRIN GRIN GRIN, 12, h, &text));
  EXPECT_EQ(text.width, 3 * face.width);
  const auto t0 = std::chrono::steady_clock::now();
  const int runs = 20;
  // The mean time is only printed and never checked, so a slow machine cannot fail the test.
  for (int i = 0; i < runs; i++) mxu_emoji_ft_render(FAMILY, 18, 18, &text);
  const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / runs;
  printf("[figures] rasterising one sequence (family, 18 px): %.0f us\n", us);
}

}  // namespace

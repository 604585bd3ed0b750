// The build's picture generator, run into a folder of the test's own: every
// picture read by the launcher's decoder at its size and pixel depth, the
// colour key of the pad pictures, the flag sheet through the flag atlas, and
// the fonts the build makes through Dear ImGui's rasteriser.
#include <gtest/gtest.h>

#include <imgui.h>
#include <stb_image.h>

#include <filesystem>
#include <string>

#include "launcher/mxu_backend.h"
#include "launcher/mxu_emoji.h"
#include "launcher/mxu_emoji_ft.h"
#include "launcher/mxu_fonts.h"
#include "launcher/mxu_platform.h"
#include "launcher/mxu_theme.h"
#include "tests/support/process.h"
#include "tests/support/testroms.h"

namespace {

const std::string kFonts = std::string(CYC_BINARY_DIR) + "/assets/fonts/";

struct AssetGen : ::testing::Test {
  static void SetUpTestSuite() {
    dir = cyctest::make_temp_dir("assetgen");
    run = cyctest::run_process(std::string(CYC_BINARY_DIR) + "/mxu_asset_gen",
                               {"pictures", dir, kFonts + "PixelifySans.ttf", kFonts + "LatoLatin-Regular.ttf"});
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir); }
  static std::string dir;
  static cyctest::RunResult run;
};
std::string AssetGen::dir;
cyctest::RunResult AssetGen::run;

struct Picture {
  const char* file;
  int w, h;
  int bits;  // TGA pixel depth; 0 for the PNG
};

// Sizes the pages fit them into: pads 120 x 78 (twice), the cover portrait,
// the memory card 0.902 as wide as high, the pak 88 x 112, the arcade logo
// 3.25 as wide as high (780 x 240 units on the menu).
const Picture kPictures[] = {
    {"boxart.tga", 360, 500, 24},      {"arcade_vorn_logo.png", 260, 80, 0}, {"verdict_ok.tga", 64, 64, 32},
    {"verdict_warn.tga", 64, 64, 32},  {"verdict_bad.tga", 64, 64, 32},       {"verdict_none.tga", 64, 64, 32},
    {"pad.tga", 240, 156, 32},         {"pad_analog.tga", 240, 156, 32},      {"pad_digital.tga", 240, 156, 32},
    {"pad_n64.tga", 240, 156, 24},     {"pad_genesis.tga", 240, 156, 24},     {"pad_gba.tga", 240, 156, 24},
    {"pad_gb.tga", 240, 156, 24},      {"pad_gbc.tga", 240, 156, 24},         {"pad_nes.tga", 240, 156, 24},
    {"pad_nds.tga", 240, 156, 24},     {"brand_mark.tga", 88, 66, 32},        {"brand_psx.tga", 256, 64, 32},
    {"brand_genesis.tga", 256, 64, 32}, {"brand_gb.tga", 256, 64, 32},        {"brand_gbc.tga", 256, 64, 32},
    {"brand_nes.tga", 256, 64, 32},    {"brand_nds.tga", 256, 64, 32},        {"wordmark_n64.tga", 480, 40, 32},
    {"memcard.tga", 148, 164, 32},     {"tpak_empty.tga", 176, 224, 32},      {"cart_empty.tga", 56, 56, 32},
    {"cart_red.tga", 56, 56, 32},      {"cart_blue.tga", 56, 56, 32},         {"cart_yellow.tga", 56, 56, 32},
    {"cart_green.tga", 56, 56, 32},
};

TEST_F(AssetGen, EveryPictureAtItsSizeAndDepthKeyedAsTheLoaderDoes) {
  ASSERT_EQ(run.rc, 0) << run.err;
  for (const Picture& p : kPictures) {
    SCOPED_TRACE(p.file);
    const std::string path = dir + "/" + p.file;
    const std::vector<uint8_t> bytes = cyctest::read_file(path);
    ASSERT_GT(bytes.size(), 18u);
    if (p.bits) {
      EXPECT_EQ(bytes[16], p.bits);
    }
    // The pad slot's rule: no key at 32 bits, tolerance 24 otherwise.
    const bool pad = std::string(p.file).rfind("pad", 0) == 0;
    const int key = pad ? mxu_shell_pad_picture_key(path.c_str()) : -1;
    if (pad) {
      EXPECT_EQ(key, p.bits == 32 ? -1 : 24);
    }
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, p.w);
    EXPECT_EQ(h, p.h);
    mxu_platform_color_key(px, w, h, key);
    auto alpha = [&](int x, int y) { return px[((size_t)y * w + x) * 4 + 3]; };
    size_t opaque = 0, drawn = 0, magenta = 0;
    for (int i = 0; i < w * h; i++) {
      const unsigned char* q = px + (size_t)i * 4;
      opaque += q[3] == 255;
      drawn += q[3] != 0;
      magenta += q[3] != 0 && q[0] > 230 && q[1] < 25 && q[2] > 230;
    }
    // Something drawn (the name marks are thin letters), no key colour left
    // showing, and (but the cover) a see-through corner.
    EXPECT_GT(drawn, (size_t)(w * h / 40));
    EXPECT_EQ(magenta, 0u);
    if (std::string(p.file) == "boxart.tga") {
      EXPECT_EQ(opaque, (size_t)(w * h));
    } else {
      EXPECT_EQ(alpha(0, h - 1), 0);
    }
    stbi_image_free(px);
  }
}

TEST_F(AssetGen, FlagSheetHasTheFontsFlagsAndEmptyCellsElsewhere) {
  ASSERT_EQ(run.rc, 0) << run.err;
  ASSERT_TRUE(mxu_flag_atlas_load((dir + "/flags.png").c_str()));
  for (const char* pair : {"DE", "JP", "US", "FR", "BR", "GB"}) EXPECT_TRUE(mxu_flag_atlas_has(pair[0], pair[1])) << pair;
  // Never regions: the font's unknown-flag glyph is not kept.
  for (const char* pair : {"AA", "ZZ", "QQ", "XX"}) EXPECT_FALSE(mxu_flag_atlas_has(pair[0], pair[1])) << pair;
  // Germany's stripes, top to bottom: black, red, gold.
  MxuEmojiPicture de;
  ASSERT_TRUE(mxu_flag_atlas_render('d', 'e', 30, &de));
  EXPECT_EQ(de.height, 30);
  auto at = [&](int y) { return &de.pixels[((size_t)y * de.width + de.width / 2) * 4]; };
  const unsigned char *top = at(10), *mid = at(15), *low = at(20);
  EXPECT_LT(top[0] + top[1] + top[2], 150);
  EXPECT_GT(mid[0], 150);
  EXPECT_LT(mid[1], 80);
  EXPECT_GT(low[0], 180);
  EXPECT_GT(low[1], 140);
  EXPECT_NE(run.out.find("flag sheet of "), std::string::npos) << run.out;
}

TEST(AssetFonts, JapaneseSubsetDrawsInDearImGuiAndTheEmojiFontOpens) {
  const std::string jp = kFonts + "NotoSansJP-Subset.ttf", lato = kFonts + "LatoLatin-Regular.ttf";
  ASSERT_TRUE(mxu_font_file_ok(jp.c_str()));
  EXPECT_TRUE(mxu_font_file_ok((kFonts + "OpenMoji-black-glyf.ttf").c_str()));
  ImGui::CreateContext();
  MxuTheme theme;
  mxu_theme_apply(&theme, "nes");
  mxu_ui_setup_fonts(&theme, 1.0f, lato.c_str(), jp.c_str(), nullptr, nullptr, false);
  ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
  // Kana, a common kanji and the full-width forms: merged, with ink.
  for (ImWchar c : {0x3042, 0x30A2, 0x65E5, 0x672C, 0xFF21}) {
    const ImFontGlyph* g = font->FindGlyphNoFallback(c);
    ASSERT_NE(g, nullptr) << std::hex << c;
    EXPECT_TRUE(g->Visible) << std::hex << c;
    EXPECT_GT(g->X1 - g->X0, 4.0f) << std::hex << c;
  }
  // A kanji outside the merged ranges stays out of the cut.
  EXPECT_EQ(font->FindGlyphNoFallback(0x9F98), nullptr);
  ImGui::DestroyContext();
}

}  // namespace

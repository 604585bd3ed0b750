// Console palettes: every slot a palette sets, to 0.002, and the id rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "launcher/mxu_theme.h"

namespace {

// Slots 0..12 and 15 of each palette as the launcher's colour table gives them.
struct Row {
  const char* id;
  // Packed as 0xRRGGBB and matched to kSlots by position: rgb[i] is the colour of slot kSlots[i],
  // so rgb[13] belongs to slot 15.
  uint32_t rgb[14];
  int scanlines;
  float font;
};
// Must keep as many entries as Row::rgb, since one index walks both. Slots 13 and 14 are skipped.
const int kSlots[14] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15};
const Row kRows[] = {
    {nullptr, {0x0A0D16, 0x121725, 0x141A28, 0x202A3E, 0x1B2335, 0x253047, 0x2B3550, 0x9A5CFF, 0x6E3FCF, 0xFFFFFF,
               0x9A5CFF, 0xECEEF6, 0x8790A8, 0x38E1E6}, 1, 18},
    {"psx", {0x0A0C14, 0x10141F, 0x121826, 0x1C2740, 0x161D2E, 0x212D45, 0x283248, 0x2E7DFF, 0x1A5AD6, 0xFFFFFF,
             0x2E7DFF, 0xE8ECF5, 0x7E8AA3, 0x38E1E6}, 0, 18},
    {"n64", {0x131416, 0x1B1C1F, 0x191A1D, 0x25272B, 0x202125, 0x2D2F34, 0x34363C, 0xE03A2F, 0xAF251D, 0xFFFFFF,
             0x3473E0, 0xEDEEF1, 0x8A8E98, 0x38E1E6}, 0, 18},
    {"nes", {0x06070A, 0x090B11, 0x0E121B, 0x1B2940, 0x121A28, 0x80291A, 0x4FC2F7, 0xF5522B, 0xA62E1A, 0xFFFFFF,
             0x4FC2F7, 0xFFFFFF, 0xBAC2CF, 0x4FC2F7}, 0, 17},
    {"GBC", {0x0E0A10, 0x17101A, 0x1A121D, 0x281B2D, 0x211725, 0x2E2034, 0x3C2943, 0xDB3D9D, 0xA42873, 0xFFFFFF,
             0x9A5CFF, 0xEFEAF1, 0x988A9E, 0x38E1E6}, 0, 18},
    {"gbx", {0x0B0E08, 0x12170D, 0x151A0F, 0x1F2716, 0x192012, 0x242D19, 0x2E3820, 0x8BAC0F, 0x608219, 0x0B0E08,
             0x9A5CFF, 0xE9EDE0, 0x8B9279, 0x38E1E6}, 0, 18},
    {"genesis", {0x090C13, 0x0F1521, 0x111826, 0x1B273C, 0x151D2D, 0x1F2C43, 0x26344C, 0x17A2E6, 0x0E73B3, 0xFFFFFF,
                 0x17A2E6, 0xE9EDF5, 0x7F8BA4, 0x38E1E6}, 1, 18},
    {"nds", {0x090B0E, 0x0F1216, 0x13161A, 0x1D2228, 0x181C21, 0x222A31, 0x343C44, 0x14C9E2, 0x0C8DAA, 0x050B0E,
             0x5492ED, 0xECF0F4, 0x8E98A3, 0x38E1E6}, 0, 18},
    {"gba", {0x0C0B17, 0x151325, 0x18162A, 0x25223F, 0x1E1C33, 0x292645, 0x343053, 0x766DF1, 0x534ABD, 0xFFFFFF,
             0x766DF1, 0xEBEAF4, 0x8682A5, 0x38E1E6}, 0, 18},
};

// Divides each byte by 255 and allows 0.002, because the theme keeps three decimals: 0x0A is
// 10/255 = 0.0392 against a stored 0.039. One byte step is 0.0039, so a channel that is off by one
// still fails.
void expect_rgb(const MxuColor& c, uint32_t rgb, float alpha, const char* what) {
  EXPECT_NEAR(c.r, (rgb >> 16 & 0xFF) / 255.0, 0.002) << what;
  EXPECT_NEAR(c.g, (rgb >> 8 & 0xFF) / 255.0, 0.002) << what;
  EXPECT_NEAR(c.b, (rgb & 0xFF) / 255.0, 0.002) << what;
  EXPECT_FLOAT_EQ(c.a, alpha) << what;
}

TEST(Theme, PalettesByConsoleId) {
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.id ? r.id : "(null)");
    MxuTheme t;
    mxu_theme_apply(&t, r.id);
    for (int i = 0; i < 14; i++) expect_rgb(t.colors[kSlots[i]], r.rgb[i], 1.0f, "slot");
    // These three colours, and the gaps and roundings below, are expected to be the same in each
    // row; the console id must not change them.
    expect_rgb(t.ok_color, 0x46E39B, 1.0f, "ok");
    expect_rgb(t.warning, 0xF5B23C, 1.0f, "warning");
    expect_rgb(t.scanline_color, 0x000000, 0.18f, "scanline");
    EXPECT_EQ(t.scanlines, r.scanlines);
    EXPECT_FLOAT_EQ(t.font_size, r.font);
    EXPECT_FLOAT_EQ(t.tight_gap, 4);
    EXPECT_FLOAT_EQ(t.item_gap, 8);
    EXPECT_FLOAT_EQ(t.panel_gap, 16);
    EXPECT_FLOAT_EQ(t.window_padding, 24);
    EXPECT_FLOAT_EQ(t.frame_rounding, 6);
    EXPECT_FLOAT_EQ(t.window_rounding, 14);
    EXPECT_FLOAT_EQ(t.focus_width, 2.5f);
  }
  // Three decimals, as the theme keeps them.
  MxuTheme t;
  // The expected values are the null row's first colour, 0x0A0D16: 10/255 rounds to 0.039, 13/255
  // to 0.051 and 22/255 to 0.086.
  mxu_theme_palette(&t);
  EXPECT_FLOAT_EQ(t.bg_top.r, 0.039f);
  EXPECT_FLOAT_EQ(t.bg_top.g, 0.051f);
  EXPECT_FLOAT_EQ(t.bg_top.b, 0.086f);
}

TEST(Theme, UnknownIdsGiveTheDefault) {
  MxuTheme d, t;
  mxu_theme_palette(&d);
  // Near misses: "snes" contains a known id, and "g" is only the first letter of several.
  for (const char* id : {"snes", "", "x", "g"}) {
    mxu_theme_apply(&t, id);
    // Comparing raw bytes also covers fields the table test does not name, and it needs both calls
    // to fill the whole struct alike, padding included.
    EXPECT_EQ(0, memcmp(&d, &t, sizeof d)) << id;
  }
}

}  // namespace

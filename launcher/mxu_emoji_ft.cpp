// Colour emoji through FreeType and HarfBuzz. The colour font has one fixed
// strike of premultiplied BGRA bitmaps: the shaped glyphs of a sequence are
// composed at that strike, box-filtered down to the asked height and turned
// into straight RGBA.
#include "launcher/mxu_emoji_ft.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Turns one emoji sequence into a straight RGBA picture. The first call that needs the colour font
// looks for it through fontconfig and then at the fixed path below, and keeps the opened face and
// its HarfBuzz font in s_font for later calls. Rendering shapes the bytes into glyphs, composes
// their bitmaps on a canvas at the strike's own size, and box-filters that canvas to the asked
// height. The FreeType library starts separately from the font, so a font file can be checked
// without loading the emoji font.
const char kDebianPath[] = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

// tried records the attempt, not its success; a non-null hb is what tells that the font is usable.
struct ColourFont {
  bool tried = false;
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  hb_font_t* hb = nullptr;
  std::string path;
};
ColourFont s_font;

FT_Library library() {
  // A failed start leaves lib null, so the next call tries again.
  if (!s_font.lib && FT_Init_FreeType(&s_font.lib) != 0) s_font.lib = nullptr;
  return s_font.lib;
}

// A face with colour bitmaps at its largest strike, or null.
FT_Face open_colour_face(const std::string& path) {
  FT_Face face = nullptr;
  if (path.empty() || !library() || FT_New_Face(s_font.lib, path.c_str(), 0, &face) != 0) return nullptr;
  if (!FT_HAS_COLOR(face)) {
    FT_Done_Face(face);
    return nullptr;
  }
  // Fixed strikes cannot be set to an arbitrary pixel size, so the tallest one is selected, which
  // leaves the box filter the most detail.
  if (face->num_fixed_sizes > 0) {
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; i++)
      if (face->available_sizes[i].height > face->available_sizes[best].height) best = i;
    if (FT_Select_Size(face, best) != 0) {
      FT_Done_Face(face);
      return nullptr;
    }
  } else if (FT_Set_Pixel_Sizes(face, 0, 128) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  return face;
}

std::string fontconfig_path() {
  std::string out;
  FcConfig* cfg = FcInitLoadConfigAndFonts();
  if (!cfg) return out;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, (const FcChar8*)"Noto Color Emoji");
  FcPatternAddBool(pat, FC_COLOR, FcTrue);
  // Both substitutions have to run before FcFontMatch. The match is the nearest font and may be of
  // another family, so open_colour_face still checks for colour.
  FcConfigSubstitute(cfg, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res = FcResultNoMatch;
  FcPattern* match = FcFontMatch(cfg, pat, &res);
  FcChar8* file = nullptr;
  // file points into the match pattern's own storage, so it is copied before the pattern is
  // destroyed.
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) out = (const char*)file;
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pat);
  FcConfigDestroy(cfg);
  return out;
}

bool ensure_font() {
  if (s_font.tried) return s_font.hb != nullptr;
  s_font.tried = true;
  for (const std::string& p : {fontconfig_path(), std::string(kDebianPath)}) {
    s_font.face = open_colour_face(p);
    if (s_font.face) {
      s_font.path = p;
      break;
    }
  }
  if (!s_font.face) return false;
  // The strike must be selected by now, because HarfBuzz takes its scale from the face's current
  // size.
  s_font.hb = hb_ft_font_create_referenced(s_font.face);
  hb_ft_font_set_load_flags(s_font.hb, FT_LOAD_COLOR);
  return true;
}

}  // namespace

// Here rather than beside the flag sheet: the asset generator builds this
// file alone.
void mxu_emoji_box_span(int i, int src, int dst, int* lo, int* hi) {
  *lo = (int)((long long)i * src / dst);
  *hi = std::min(src, std::max((int)((long long)(i + 1) * src / dst), *lo + 1));
}

const char* mxu_emoji_ft_font_path() {
  ensure_font();
  return s_font.path.c_str();
}

bool mxu_font_file_ok(const char* path) {
  FT_Face face = nullptr;
  if (!path || !*path || !library() || FT_New_Face(s_font.lib, path, 0, &face) != 0) return false;
  FT_Done_Face(face);
  return true;
}

bool mxu_emoji_ft_render(const char* bytes, size_t n, int height, MxuEmojiPicture* out) {
  if (!bytes || n == 0 || height <= 0 || !ensure_font()) return false;
  FT_Face face = s_font.face;
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_utf8(buf, bytes, (int)n, 0, (int)n);
  hb_buffer_guess_segment_properties(buf);
  hb_shape(s_font.hb, buf, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
  bool ok = count > 0;
  // After shaping, codepoint holds a glyph index, and 0 means the font has no such glyph; one of
  // those rejects the whole sequence.
  for (unsigned i = 0; ok && i < count; i++) ok = info[i].codepoint != 0;

  // The strike's line box, baseline at the ascender.
  const int asc = (int)(face->size->metrics.ascender >> 6);
  const int desc = (int)(face->size->metrics.descender >> 6);
  const int line_h = std::max(1, asc - desc);
  int total = 0;
  for (unsigned i = 0; ok && i < count; i++) total += pos[i].x_advance;
  // Advances are in 1/64 pixel, and adding 32 rounds to the nearest pixel: 8680 gives 8712 >> 6 =
  // 136.
  const int canvas_w = std::max(1, (total + 32) >> 6), canvas_h = line_h;
  std::vector<u8> canvas;  // premultiplied BGRA
  if (ok) canvas.assign((size_t)canvas_w * canvas_h * 4, 0);
  bool drew = false;
  int pen = 0;
  for (unsigned i = 0; ok && i < count; i++) {
    if (FT_Load_Glyph(face, info[i].codepoint, FT_LOAD_COLOR) == 0 && face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
      const FT_Bitmap& bm = face->glyph->bitmap;
      const int gx = ((pen + pos[i].x_offset) >> 6) + face->glyph->bitmap_left;
      // HarfBuzz offsets and bitmap_top count upwards from the baseline while canvas rows count
      // downwards, hence the subtractions.
      const int gy = asc - ((pos[i].y_offset) >> 6) - face->glyph->bitmap_top;
      for (int y = 0; y < (int)bm.rows; y++) {
        const int cy = gy + y;
        if (cy < 0 || cy >= canvas_h) continue;
        const u8* src = bm.buffer + (ptrdiff_t)y * bm.pitch;
        for (int x = 0; x < (int)bm.width; x++) {
          const int cx = gx + x;
          if (cx < 0 || cx >= canvas_w) continue;
          const u8* s = src + x * 4;
          u8* d = &canvas[((size_t)cy * canvas_w + cx) * 4];
          // Source over, both premultiplied.
          const int inv = 255 - s[3];
          // With s 100 at alpha 128 over d 200, inv is 127 and the result is 100 + 100 = 200.
          for (int k = 0; k < 4; k++) d[k] = (u8)std::min(255, s[k] + (d[k] * inv + 127) / 255);
        }
      }
      drew = true;
    }
    pen += pos[i].x_advance;
  }
  // info and pos belong to the buffer, so it can go only after the drawing loop.
  hb_buffer_destroy(buf);
  if (!ok || !drew) return false;

  // Box filter to the asked height.
  const int h = std::min(height, (int)MXU_EMOJI_MAX_SIDE);
  // The width keeps the canvas proportions: 136 x 128 at height 32 becomes 34 wide.
  const int w = std::min((int)MXU_EMOJI_MAX_SIDE, std::max(1, (int)std::lround((double)canvas_w * h / canvas_h)));
  out->width = w;
  out->height = h;
  out->pixels.assign((size_t)w * h * 4, 0);
  for (int y = 0; y < h; y++) {
    int y0, y1;
    // From 128 rows to 32, output row 1 averages rows 4 to 7; from 2 rows to 5, output rows 0 to 2
    // read row 0 and the others row 1.
    mxu_emoji_box_span(y, canvas_h, h, &y0, &y1);
    for (int x = 0; x < w; x++) {
      int x0, x1;
      mxu_emoji_box_span(x, canvas_w, w, &x0, &x1);
      unsigned sum[4] = {0, 0, 0, 0};
      for (int yy = y0; yy < y1; yy++)
        for (int xx = x0; xx < x1; xx++) {
          const u8* s = &canvas[((size_t)yy * canvas_w + xx) * 4];
          for (int k = 0; k < 4; k++) sum[k] += s[k];
        }
      const unsigned cnt = (unsigned)((y1 - y0) * (x1 - x0));
      u8 px[4];
      for (int k = 0; k < 4; k++) px[k] = (u8)((sum[k] + cnt / 2) / cnt);
      // Premultiplied BGRA to straight RGBA.
      const int a = px[3];
      // Averaging came first, on premultiplied values, so transparent pixels add no colour to the
      // edges. Alpha 0 would divide by zero and 255 needs no change; colour 64 at alpha 128
      // becomes 127.
      if (a > 0 && a < 255)
        for (int k = 0; k < 3; k++) px[k] = (u8)std::min(255, px[k] * 255 / a);
      u8* o = &out->pixels[((size_t)y * w + x) * 4];
      o[0] = px[2];
      o[1] = px[1];
      o[2] = px[0];
      o[3] = px[3];
    }
  }
  return true;
}

// Colour emoji: UTF-8, the emoji sets and sequence lengths, the glyph
// registry, text rewriting, the flag sheet and the atlas glyphs.
//
// Sections: UTF-8; emoji sets; sequence length; backend; flag sheet;
// registry; rewriting; typing and the flag item; atlas.
#include "launcher/mxu_emoji.h"

#include <imgui.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "launcher/mxu_emoji_ft.h"
#include "launcher/mxu_theme.h"

// Replaces emoji sequences in UTF-8 text with single private-use code points, so that an ImGui
// font can draw each one as a coloured glyph, and turns them back into plain text. The rewriter
// measures a sequence, joins its parts and asks the registry for a code point; a new entry is
// rendered at once, from the flag sheet or by the rasterizer. The registry index is also the code
// point's offset, so entries are only appended until a reset. Nothing is registered until the
// atlas step has set a pixel size. Rectangles are reserved before the font atlas is built, and
// pixels are copied in afterwards.
std::vector<MxuEmojiGlyph> g_mxu_emoji_glyphs;
std::unordered_map<std::string, int> g_mxu_emoji_index;
i32 g_mxu_emoji_px = 0;
// Total bytes of the pictures rendered at the current size; the 8 MiB limit is checked against it.
i64 g_mxu_emoji_bytes = 0;
// Set when a newly registered picture has no place in the font atlas yet.
u8 g_mxu_fonts_dirty = 0;
MxuEmojiRasterFn g_mxu_emoji_rasterizer = mxu_emoji_ft_render;

// ---- UTF-8 -------------------------------------------------------------------------

size_t mxu_utf8_decode(const char* str, size_t n, u32* cp) {
  // Only empty input gives length 0, so callers can take 0 as the end of the text.
  if (n == 0) {
    *cp = 0;
    return 0;
  }
  const u8* s = (const u8*)str;
  const u8 c = s[0];
  if (c < 0x80) {
    *cp = c;
    return 1;
  }
  // The lead byte gives the number of continuation bytes and the top bits. F0 9F 98 80 has extra 3
  // and decodes to U+1F600. A stray continuation byte leaves extra at 0 and fails below.
  size_t extra = 0;
  u32 v = 0;
  if ((c & 0xE0) == 0xC0) {
    extra = 1;
    v = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    v = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    v = c & 0x07;
  }
  // The length test comes before the loop, so a sequence cut off by n is refused without reading
  // past it.
  bool ok = extra > 0 && n > extra;
  for (size_t i = 1; ok && i <= extra; i++) {
    ok = (s[i] & 0xC0) == 0x80;
    v = v << 6 | (s[i] & 0x3F);
  }
  // A malformed sequence uses up one byte only, so scanning moves on and picks up again at the
  // next valid lead byte.
  if (!ok) {
    *cp = 0xFFFD;
    return 1;
  }
  *cp = v;
  return extra + 1;
}

// Writes no final 0, and out needs room for up to four bytes. U+1F1E6 becomes F0 9F 87 A6.
size_t mxu_utf8_encode(u32 cp, char* out) {
  u8* o = (u8*)out;
  if (cp < 0x80) {
    o[0] = (u8)cp;
    return 1;
  }
  if (cp < 0x800) {
    o[0] = (u8)(0xC0 | cp >> 6);
    o[1] = (u8)(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    o[0] = (u8)(0xE0 | cp >> 12);
    o[1] = (u8)(0x80 | (cp >> 6 & 0x3F));
    o[2] = (u8)(0x80 | (cp & 0x3F));
    return 3;
  }
  o[0] = (u8)(0xF0 | cp >> 18);
  o[1] = (u8)(0x80 | (cp >> 12 & 0x3F));
  o[2] = (u8)(0x80 | (cp >> 6 & 0x3F));
  o[3] = (u8)(0x80 | (cp & 0x3F));
  return 4;
}

// ---- emoji sets --------------------------------------------------------------------

namespace {

// Both ends belong to the range.
struct Range {
  u32 lo, hi;
};

// Characters that are emoji by themselves, with no U+FE0F after them.
constexpr Range kPresentation[] = {
    {0x231A, 0x231B},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},
    {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},   {0x26D4, 0x26D4},
    {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},   {0x26FD, 0x26FD},
    {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},
    {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A}, {0x1F22F, 0x1F22F},
    {0x1F232, 0x1F236}, {0x1F238, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF},
    {0x1F7E0, 0x1F7EB}, {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF},
};

// Characters that count as emoji only when U+FE0F follows. Some, such as U+26A1, are in both
// tables; the sequence code asks the presentation table first.
constexpr Range kExtended[] = {
    {0x00A9, 0x00A9},   {0x00AE, 0x00AE},   {0x203C, 0x203C},   {0x2049, 0x2049}, {0x2122, 0x2122},
    {0x2139, 0x2139},   {0x2194, 0x2199},   {0x21A9, 0x21AA},   {0x2328, 0x2328}, {0x23CF, 0x23CF},
    {0x23ED, 0x23EF},   {0x23F1, 0x23F2},   {0x23F8, 0x23FA},   {0x24C2, 0x24C2}, {0x25AA, 0x25AB},
    {0x25B6, 0x25B6},   {0x25C0, 0x25C0},   {0x25FB, 0x25FC},   {0x2600, 0x2604}, {0x260E, 0x260E},
    {0x2611, 0x2611},   {0x2618, 0x2618},   {0x261D, 0x261D},   {0x2620, 0x2620}, {0x2622, 0x2623},
    {0x2626, 0x2626},   {0x262A, 0x262A},   {0x262E, 0x262F},   {0x2638, 0x263A}, {0x2640, 0x2640},
    {0x2642, 0x2642},   {0x265F, 0x2660},   {0x2663, 0x2663},   {0x2665, 0x2666}, {0x2668, 0x2668},
    {0x267B, 0x267B},   {0x267E, 0x267E},   {0x2692, 0x2697},   {0x2699, 0x2699}, {0x269B, 0x269C},
    {0x26A0, 0x26A7},   {0x26B0, 0x26B1},   {0x26C8, 0x26CF},   {0x26D1, 0x26D1}, {0x26D3, 0x26D3},
    {0x26E9, 0x26F1},   {0x26F4, 0x26F4},   {0x26F7, 0x26F9},   {0x2702, 0x2704}, {0x2708, 0x2709},
    {0x270C, 0x270D},   {0x270F, 0x270F},   {0x2712, 0x2712},   {0x2714, 0x2714}, {0x2716, 0x2716},
    {0x271D, 0x271D},   {0x2721, 0x2721},   {0x2733, 0x2734},   {0x2744, 0x2744}, {0x2747, 0x2747},
    {0x2763, 0x2764},   {0x27A1, 0x27A1},   {0x2934, 0x2935},   {0x2B05, 0x2B07}, {0x3030, 0x3030},
    {0x303D, 0x303D},   {0x3297, 0x3297},   {0x3299, 0x3299},   {0x1F170, 0x1F171}, {0x1F17E, 0x1F17F},
    {0x1F202, 0x1F202}, {0x1F237, 0x1F237},
};

// Both tables are searched by halves, so they must stay in order.
template <size_t N>
constexpr bool ascending(const Range (&r)[N]) {
  for (size_t i = 0; i < N; i++)
    if (r[i].lo > r[i].hi || (i && r[i].lo <= r[i - 1].hi)) return false;
  return true;
}
static_assert(ascending(kPresentation) && ascending(kExtended), "emoji ranges out of order");

template <size_t N>
bool in_ranges(const Range (&r)[N], u32 cp) {
  // Finds the first range that starts after cp, so only the one before it can hold cp. For 0x231C
  // that is 0x231A to 0x231B, whose end is too low; x == r means cp lies below the whole table.
  const Range* x = std::upper_bound(r, r + N, cp, [](u32 v, const Range& e) { return v < e.lo; });
  return x != r && cp <= x[-1].hi;
}

// The characters a keycap sequence starts with: the only ASCII that can begin an emoji.
bool is_keycap_base(u32 cp) { return cp == '#' || cp == '*' || (cp >= '0' && cp <= '9'); }
bool is_modifier(u32 cp) { return cp >= 0x1F3FB && cp <= 0x1F3FF; }
bool is_regional(u32 cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }

}  // namespace

bool mxu_emoji_is_presentation(u32 cp) { return in_ranges(kPresentation, cp); }
bool mxu_emoji_is_extended(u32 cp) { return in_ranges(kExtended, cp); }

// ---- sequence length ---------------------------------------------------------------

size_t mxu_emoji_cluster_length(const char* s, size_t n) {
  // The result is in bytes, 0 when the text does not start with an emoji. Sequences joined by
  // U+200D are put together in mxu_emoji_to_pua, not here.
  u32 c = 0;
  size_t len = mxu_utf8_decode(s, n, &c);
  if (len == 0) return 0;
  // The code point at pos (0 at the end) and its length.
  auto peek = [&](size_t pos, u32* cp) -> size_t { return pos < n ? mxu_utf8_decode(s + pos, n - pos, cp) : 0; };
  // At the end of the text peek leaves next unchanged, so each test looks at l first; otherwise an
  // old value could match again.
  u32 next = 0;
  size_t l = 0;
  // U+20E3 is required and U+FE0F before it is optional: "1", U+FE0F, U+20E3 gives 1 + 3 + 3 = 7
  // bytes. A digit without U+20E3 gives 0 and stays text.
  if (is_keycap_base(c)) {
    size_t pos = len;
    if ((l = peek(pos, &next)) && next == 0xFE0F) pos += l;
    if ((l = peek(pos, &next)) && next == 0x20E3) return pos + l;
    return 0;
  }
  // Below the first emoji: the common case of plain text, which every drawn line passes through.
  if (c < 0xA9) return 0;
  // Two regional letters form one flag of 8 bytes; a single one is still a sequence, of 4 bytes.
  if (is_regional(c)) {
    if ((l = peek(len, &next)) && is_regional(next)) return len + l;
    return len;
  }
  // Text characters need U+FE0F: U+2764 with it is 6 bytes, without it 0. A skin tone after that
  // adds 4.
  if (!mxu_emoji_is_presentation(c) && !is_modifier(c)) {
    if (!mxu_emoji_is_extended(c) || !(l = peek(len, &next)) || next != 0xFE0F) return 0;
    size_t pos = len + l;
    if ((l = peek(pos, &next)) && is_modifier(next)) pos += l;
    return pos;
  }
  size_t pos = len;
  if ((l = peek(pos, &next)) && next == 0xFE0F) pos += l;
  if (!is_modifier(c) && (l = peek(pos, &next)) && is_modifier(next)) pos += l;
  // Tag characters count only when U+E007F closes them; otherwise pos stays in front of them. A
  // black flag with five tags and the closing one is 4 + 20 + 4 = 28 bytes.
  size_t tags = pos;
  while ((l = peek(tags, &next)) && next >= 0xE0020 && next <= 0xE007E) tags += l;
  if (tags > pos && (l = peek(tags, &next)) && next == 0xE007F) pos = tags + l;
  return pos;
}

// ---- backend -------------------------------------------------------------------------

namespace {
u8 s_probed = 0, s_available = 0;
}

// The trial drawing runs once and its answer is kept, failure included. Replacing the rasterizer
// later does not change the answer until mxu_emoji_reset.
void mxu_emoji_probe() {
  if (s_probed) return;
  s_probed = 1;
  MxuEmojiPicture pic;
  s_available = g_mxu_emoji_rasterizer && g_mxu_emoji_rasterizer("\xF0\x9F\x98\x80", 4, 16, &pic) ? 1 : 0;
}

const char* mxu_emoji_backend_name() {
  mxu_emoji_probe();
  return s_available ? "freetype" : "none";
}

// ---- flag sheet --------------------------------------------------------------------------

namespace {

// The row is the first letter and the column the second. Width 0 means no sheet is loaded.
struct FlagSheet {
  std::vector<u8> rgba;
  int width = 0, cell_w = 0, cell_h = 0;
  u8 cells[26][26] = {};
};
FlagSheet s_flags;

// The final 0 of a string also gives -1, which lets mxu_emoji_button reject short codes before
// reading past their end.
int letter_index(char c) {
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return -1;
}

}  // namespace

bool mxu_flag_atlas_load(const char* path) {
  int w = 0, h = 0, n = 0;
  u8* px = path ? stbi_load(path, &w, &h, &n, 4) : nullptr;
  if (!px) return false;
  // The sheet must split evenly into 26 by 26 cells: 832 by 624 gives cells of 32 by 24.
  if (w < 26 || h < 26 || w % 26 || h % 26) {
    stbi_image_free(px);
    return false;
  }
  // Built aside and moved into place at the end, so a failed load keeps the earlier sheet.
  FlagSheet f;
  f.rgba.assign(px, px + (size_t)w * h * 4);
  stbi_image_free(px);
  f.width = w;
  f.cell_w = w / 26;
  f.cell_h = h / 26;
  for (int r = 0; r < 26; r++)
    for (int c = 0; c < 26; c++) {
      // A cell holds a flag as soon as one pixel is not fully transparent. Blank cells are
      // reported as absent, and their pairs go to the rasterizer.
      u8 any = 0;
      for (int y = 0; y < f.cell_h && !any; y++)
        for (int x = 0; x < f.cell_w && !any; x++)
          any = f.rgba[((size_t)(r * f.cell_h + y) * w + c * f.cell_w + x) * 4 + 3] != 0;
      f.cells[r][c] = any;
    }
  s_flags = std::move(f);
  return true;
}

bool mxu_flag_atlas_loaded() { return s_flags.width > 0; }

bool mxu_flag_atlas_has(char a, char b) {
  const int r = letter_index(a), c = letter_index(b);
  return mxu_flag_atlas_loaded() && r >= 0 && c >= 0 && s_flags.cells[r][c];
}

bool mxu_flag_atlas_render(char a, char b, int h, MxuEmojiPicture* out) {
  if (!mxu_flag_atlas_has(a, b) || h <= 0) return false;
  const int r = letter_index(a), c = letter_index(b);
  const int cw = s_flags.cell_w, ch = s_flags.cell_h;
  // Keeps the cell's proportions: a 32 by 24 cell at height 18 becomes 24 wide.
  const int w = (int)std::lround((double)cw * h / ch);
  if (w <= 0) return false;
  out->width = w;
  out->height = h;
  out->pixels.assign((size_t)w * h * 4, 0);
  for (int y = 0; y < h; y++) {
    int y0, y1;
    mxu_emoji_box_span(y, ch, h, &y0, &y1);
    for (int i = 0; i < w; i++) {
      int x0, x1;
      mxu_emoji_box_span(i, cw, w, &x0, &x1);
      // Colours are weighted by alpha so that hidden colour in transparent pixels does not tint
      // the edges. One opaque pixel of red 255 and one clear pixel give red 255 with alpha 128.
      double sa = 0, sc[3] = {0, 0, 0};
      int count = 0;
      for (int yy = y0; yy < y1; yy++)
        for (int xx = x0; xx < x1; xx++) {
          const u8* p = &s_flags.rgba[((size_t)(r * ch + yy) * s_flags.width + c * cw + xx) * 4];
          const double al = p[3] / 255.0;
          sa += al;
          for (int k = 0; k < 3; k++) sc[k] += p[k] * al;
          count++;
        }
      u8* o = &out->pixels[((size_t)y * w + i) * 4];
      // Avoids dividing by zero; the pixel keeps the transparent black it was filled with.
      if (count == 0 || sa == 0) continue;
      for (int k = 0; k < 3; k++) o[k] = (u8)std::lround(sc[k] / sa);
      o[3] = (u8)std::lround(sa / count * 255.0);
    }
  }
  return true;
}

bool mxu_emoji_render_cluster(const char* bytes, size_t n, int h, MxuEmojiPicture* out) {
  if (!bytes || n == 0 || h <= 0) return false;
  // Other sequences can be 8 bytes too, such as a hand with a skin tone, so both halves are
  // decoded and checked. The sheet comes before the rasterizer.
  if (n == 8) {
    u32 a = 0, b = 0;
    if (mxu_utf8_decode(bytes, 4, &a) == 4 && mxu_utf8_decode(bytes + 4, 4, &b) == 4 && is_regional(a) &&
        is_regional(b)) {
      const char la = (char)('A' + (a - 0x1F1E6)), lb = (char)('A' + (b - 0x1F1E6));
      if (mxu_flag_atlas_has(la, lb)) return mxu_flag_atlas_render(la, lb, h, out);
    }
  }
  mxu_emoji_probe();
  return s_available && g_mxu_emoji_rasterizer(bytes, n, h, out);
}

// ---- registry ------------------------------------------------------------------------------

namespace {

// Clears the entry first, so a failure leaves it empty with ok 0. The byte total only grows here;
// a caller that renders existing entries again must zero it beforehand.
bool render_entry(MxuEmojiGlyph* g, int px) {
  MxuEmojiPicture pic;
  g->ok = 0;
  g->width = g->height = 0;
  g->pixels.clear();
  if (!mxu_emoji_render_cluster(g->text.data(), g->text.size(), px, &pic)) return false;
  // mxu_emoji_atlas_fill copies rows by these sizes, so the buffer must match them exactly.
  if (pic.width <= 0 || pic.height <= 0 || pic.width > (int)MXU_EMOJI_MAX_SIDE ||
      pic.height > (int)MXU_EMOJI_MAX_SIDE || pic.pixels.size() != (size_t)pic.width * pic.height * 4)
    return false;
  g->width = pic.width;
  g->height = pic.height;
  g->pixels = std::move(pic.pixels);
  g->ok = 1;
  g_mxu_emoji_bytes += (i64)g->pixels.size();
  return true;
}

}  // namespace

u32 mxu_emoji_glyph_for(const char* bytes, size_t n) {
  if (g_mxu_emoji_px <= 0 || !bytes || n == 0) return 0;
  const std::string key(bytes, n);
  auto it = g_mxu_emoji_index.find(key);
  // Failed sequences are found here as well, so they are not rendered again each time the text is
  // drawn.
  if (it != g_mxu_emoji_index.end()) {
    const MxuEmojiGlyph& g = g_mxu_emoji_glyphs[(size_t)it->second];
    return g.ok ? (u32)g.code_point : 0;
  }
  // Checked before rendering, so the last picture accepted may carry the total past 8 MiB. A
  // refused sequence is not recorded.
  if (g_mxu_emoji_glyphs.size() > MXU_EMOJI_MAX_GLYPHS - 1 || g_mxu_emoji_bytes > 0x7FFFFF) return 0;
  const int index = (int)g_mxu_emoji_glyphs.size();
  MxuEmojiGlyph g{key, (i32)(MXU_EMOJI_PUA_BASE + (u32)index), 0, 0, {}, 0, -1};
  if (render_entry(&g, g_mxu_emoji_px)) g_mxu_fonts_dirty = 1;
  g_mxu_emoji_glyphs.push_back(std::move(g));
  g_mxu_emoji_index.emplace(key, index);
  const MxuEmojiGlyph& back = g_mxu_emoji_glyphs.back();
  return back.ok ? (u32)back.code_point : 0;
}

// ---- rewriting -----------------------------------------------------------------------------

void mxu_emoji_to_pua(const char* text, char* out, size_t cap) {
  // The first byte of out is cleared before text is measured, so the two buffers must not overlap.
  if (!out || cap == 0) return;
  out[0] = 0;
  if (!text) return;
  const size_t n = strlen(text);
  size_t o = 0, i = 0;
  // Appends bytes, cut to what fits before the final 0.
  auto put = [&](const char* p, size_t len) -> bool {
    const size_t room = cap - 1 - o;
    const size_t k = std::min(room, len);
    memcpy(out + o, p, k);
    o += k;
    return k == len;
  };
  while (i < n) {
    // A run of plain ASCII copies at once.
    size_t run = i;
    while (run < n && (u8)text[run] < 0x80 && !is_keycap_base((u8)text[run])) run++;
    // Digits, # and * end the run because they may begin a keycap.
    if (run > i) {
      if (!put(text + i, run - i)) break;
      i = run;
      continue;
    }
    size_t len = mxu_emoji_cluster_length(text + i, n - i);
    // An ordinary character, a lone digit or a bad byte is copied as it is; l is at least 1 here,
    // so the loop advances.
    if (len == 0) {
      u32 cp = 0;
      const size_t l = mxu_utf8_decode(text + i, n - i, &cp);
      if (!put(text + i, l)) break;
      i += l;
      continue;
    }
    size_t end = i + len;
    // Takes in a joiner only when another emoji follows it: man, U+200D, woman is 4 + 3 + 4 = 11
    // bytes and gets one glyph. A trailing joiner stays text.
    for (;;) {
      u32 cp = 0;
      const size_t l = end < n ? mxu_utf8_decode(text + end, n - end, &cp) : 0;
      if (!l || cp != 0x200D) break;
      const size_t more = mxu_emoji_cluster_length(text + end + l, n - end - l);
      if (!more) break;
      end += l + more;
    }
    const u32 cp = mxu_emoji_glyph_for(text + i, end - i);
    if (cp) {
      char enc[4];
      const size_t el = mxu_utf8_encode(cp, enc);
      // A code point goes in whole or not at all, since a cut one could not be turned back.
      if (o + el > cap - 1) break;
      put(enc, el);
    } else if (!put(text + i, end - i)) {
      break;
    }
    i = end;
  }
  out[o] = 0;
}

void mxu_emoji_from_pua(const char* text, char out[1024]) {
  const size_t cap = 1024;
  out[0] = 0;
  if (!text) return;
  const size_t n = strlen(text);
  size_t o = 0, i = 0;
  // Only registered code points are translated; other private-use characters pass through.
  const u32 end_cp = MXU_EMOJI_PUA_BASE + (u32)g_mxu_emoji_glyphs.size();
  while (i < n) {
    u32 cp = 0;
    const size_t l = mxu_utf8_decode(text + i, n - i, &cp);
    const char* src = text + i;
    size_t len = l;
    if (cp >= MXU_EMOJI_PUA_BASE && cp < end_cp) {
      const std::string& t = g_mxu_emoji_glyphs[cp - MXU_EMOJI_PUA_BASE].text;
      src = t.data();
      len = t.size();
    }
    // Stops before the first piece that does not fit, so a restored sequence is never cut.
    if (o + len > cap - 1) break;
    memcpy(out + o, src, len);
    o += len;
    i += l;
  }
  out[o] = 0;
}

// ---- typing and the flag item ------------------------------------------------------------------

int mxu_emoji_input_callback(ImGuiInputTextCallbackData* d) {
  if (d->EventFlag != ImGuiInputTextFlags_CallbackEdit) return 0;
  char plain[1024], conv[1024];
  // Going back to plain text first lets pieces entered separately combine: a skin tone typed after
  // an already converted hand joins it as one glyph.
  mxu_emoji_from_pua(d->Buf, plain);
  mxu_emoji_to_pua(plain, conv, sizeof conv);
  if (!strcmp(conv, d->Buf)) return 0;
  const size_t len = strlen(conv);
  if ((int)len + 1 >= d->BufSize) return 0;
  char prefix[1024];
  // The text before the cursor takes the same round trip, and its new length gives the new cursor
  // position, as conversion changes byte counts.
  const size_t cut = std::min((size_t)std::max(d->CursorPos, 0), sizeof prefix - 1);
  memcpy(prefix, d->Buf, cut);
  prefix[cut] = 0;
  char prefix_plain[1024], prefix_conv[1024];
  mxu_emoji_from_pua(prefix, prefix_plain);
  mxu_emoji_to_pua(prefix_plain, prefix_conv, sizeof prefix_conv);
  const int cursor = std::min((int)strlen(prefix_conv), (int)len);
  d->DeleteChars(0, d->BufTextLen);
  d->InsertChars(0, conv);
  // Set last, because deleting and inserting both move the cursor.
  d->CursorPos = d->SelectionStart = d->SelectionEnd = cursor;
  return 0;
}

void mxu_emoji_button(const MxuTheme* theme, const char* code) {
  if (!code || letter_index(code[0]) < 0 || letter_index(code[1]) < 0) return;
  const char a = (char)('A' + letter_index(code[0])), b = (char)('A' + letter_index(code[1]));
  mxu_emoji_probe();
  if (mxu_flag_atlas_has(a, b)) {
    // Two regional letters of four bytes each and the final 0.
    char ri[9];
    mxu_utf8_encode(0x1F1E6 + (u32)(a - 'A'), ri);
    mxu_utf8_encode(0x1F1E6 + (u32)(b - 'A'), ri + 4);
    ri[8] = 0;
    char text[16];
    mxu_emoji_to_pua(ri, text, sizeof text);
    ImGui::TextUnformatted(text);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%c%c", a, b);
  } else {
    const MxuColor& m = theme->muted;
    ImGui::TextColored(ImVec4(m.r, m.g, m.b, m.a), "[%c%c]", a, b);
  }
  ImGui::SameLine(0, 6);
}

// ---- atlas -------------------------------------------------------------------------------------

void mxu_emoji_atlas_add(ImFontAtlas* atlas, ImFont* font, float size) {
  const int px = (int)std::lround(size);
  if (px != g_mxu_emoji_px) {
    g_mxu_emoji_px = px;
    // Each picture is rendered anew at the new size, so counting restarts. Code points do not
    // change, and text already converted stays valid.
    g_mxu_emoji_bytes = 0;
    for (MxuEmojiGlyph& g : g_mxu_emoji_glyphs) {
      if (g_mxu_emoji_bytes < 0x800000) {
        render_entry(&g, px);
      } else {
        // Past the limit an entry loses its picture but keeps its text, so mxu_emoji_from_pua can
        // still restore it.
        g.ok = 0;
        g.pixels.clear();
      }
    }
  }
  for (MxuEmojiGlyph& g : g_mxu_emoji_glyphs) {
    // Cleared before the checks, because an old index must not be used with a rebuilt atlas.
    g.atlas_rect = -1;
    if (!atlas || !font || !g.ok) continue;
    // Advances one pixel more than the width and centres the picture in the line: size 20 with
    // height 16 gives an offset of 2.
    g.atlas_rect = atlas->AddCustomRectFontGlyph(font, (ImWchar)g.code_point, g.width, g.height,
                                                 (float)(g.width + 1), ImVec2(0, (size - (float)g.height) / 2));
  }
}

void mxu_emoji_atlas_fill(ImFontAtlas* atlas) {
  if (!atlas) return;
  unsigned char* px = nullptr;
  int w = 0, h = 0;
  // Builds the atlas if that has not happened yet and returns its own pixel buffer, so these
  // writes must come before the texture is uploaded.
  atlas->GetTexDataAsRGBA32(&px, &w, &h);
  if (!px) return;
  for (const MxuEmojiGlyph& g : g_mxu_emoji_glyphs) {
    if (!g.ok || g.atlas_rect < 0) continue;
    const ImFontAtlasCustomRect* r = atlas->GetCustomRectByIndex(g.atlas_rect);
    if (!r->IsPacked()) continue;
    const int rows = std::min((int)r->Height, g.height), cols = std::min((int)r->Width, g.width);
    for (int y = 0; y < rows; y++)
      memcpy(px + ((size_t)(r->Y + y) * w + r->X) * 4, &g.pixels[(size_t)y * g.width * 4], (size_t)cols * 4);
  }
}

// Code points are handed out from the base again afterwards, so converted text kept elsewhere
// loses its meaning. The flag sheet must be loaded again; the rasterizer pointer is kept.
void mxu_emoji_reset() {
  g_mxu_emoji_glyphs.clear();
  g_mxu_emoji_index.clear();
  g_mxu_emoji_px = 0;
  g_mxu_emoji_bytes = 0;
  g_mxu_fonts_dirty = 0;
  s_probed = s_available = 0;
  s_flags = FlagSheet{};
}

// The picture generator's canvas: sampled shapes, text and the writers.
#include "assets/gen/mxu_asset_canvas.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

// Builds shapes, composites them and font glyphs onto a float canvas, and turns the result into
// bytes for TGA or PNG. A shape is a bounding box plus a point test, and the combining functions
// wrap earlier tests in new lambdas, so nothing is rasterised until fill samples the final shape.
// fill and text both end in blend, which layers over what px_ already holds, so call order is
// stacking order. A font has to pass asset_font_load first, or measuring and drawing return 0.
// Both writers start from rgba, which undoes the premultiplication.
AssetColor asset_rgb(unsigned hex, float a) {
  return AssetColor{((hex >> 16) & 255) / 255.0f, ((hex >> 8) & 255) / 255.0f, (hex & 255) / 255.0f, a};
}

AssetColor AssetPaint::at(float x, float y) const {
  const float dx = x1 - x0, dy = y1 - y0, len = dx * dx + dy * dy;
  // Projects the point onto the ramp's axis and clamps, which holds the end colours beyond both
  // ends. On a vertical ramp from y 0 to y 60, y 15 gives 15 * 60 / 3600 = 0.25. Equal end points
  // have no axis and give `from`.
  const float t = len > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / len, 0.0f, 1.0f) : 0.0f;
  return AssetColor{from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                    from.a + (to.a - from.a) * t};
}

// ---- shapes ----------------------------------------------------------------------

AssetShape asset_rect(float x0, float y0, float x1, float y1) {
  // The far edges are excluded, so two rectangles that share an edge never both cover a sample.
  return {x0, y0, x1, y1, [=](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }};
}

AssetShape asset_rrect(float x0, float y0, float x1, float y1, float r) {
  // A radius over half the shorter side would cross the clamp bounds below. A 20 x 10 box with r =
  // 8 gets r = 5.
  r = std::min(r, std::min(x1 - x0, y1 - y0) / 2);
  return {x0, y0, x1, y1, [=](float x, float y) {
            if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
            // The nearest point of the box inset by r. Only samples in the corner squares can
            // fail: with a box from 0 to 20 and r = 5, (1, 1) clamps to (5, 5), and 16 + 16 > 25
            // puts it outside.
            const float cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
            return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
          }};
}

AssetShape asset_ellipse(float cx, float cy, float rx, float ry) {
  return {cx - rx, cy - ry, cx + rx, cy + ry, [=](float x, float y) {
            const float u = (x - cx) / rx, v = (y - cy) / ry;
            return u * u + v * v <= 1.0f;
          }};
}

AssetShape asset_circle(float cx, float cy, float r) { return asset_ellipse(cx, cy, r, r); }

AssetShape asset_capsule(float ax, float ay, float bx, float by, float r) {
  return {std::min(ax, bx) - r, std::min(ay, by) - r, std::max(ax, bx) + r, std::max(ay, by) + r,
          [=](float x, float y) {
            const float dx = bx - ax, dy = by - ay, len = dx * dx + dy * dy;
            // Clamping to the segment's ends is what makes the caps round. Equal ends keep t at 0
            // and give a plain circle.
            const float t = len > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len, 0.0f, 1.0f) : 0.0f;
            const float px = ax + dx * t - x, py = ay + dy * t - y;
            return px * px + py * py <= r * r;
          }};
}

AssetShape asset_polygon(std::vector<float> xy) {
  // With no pairs the box stays inverted and fill visits no pixel.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (size_t i = 0; i + 1 < xy.size(); i += 2) {
    x0 = std::min(x0, xy[i]);
    x1 = std::max(x1, xy[i]);
    y0 = std::min(y0, xy[i + 1]);
    y1 = std::max(y1, xy[i + 1]);
  }
  return {x0, y0, x1, y1, [xy = std::move(xy)](float x, float y) {
            bool in = false;
            const size_t n = xy.size() / 2;
            // j trails i and starts at the last point, so the closing edge is tested without
            // repeating the first point.
            for (size_t i = 0, j = n - 1; i < n; j = i++) {
              const float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
              // Flips for each edge that a ray to the right crosses. The same strict comparison on
              // both ends skips horizontal edges, so the division never has yj equal to yi, and a
              // vertex the ray passes through counts once.
              if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
            }
            return in;
          }};
}

AssetShape asset_minus(AssetShape a, AssetShape b) {
  // Taking b away can only shrink a, so a's box still holds. The lambda keeps copies, so both
  // operands may be temporaries.
  return {a.x0, a.y0, a.x1, a.y1, [a, b](float x, float y) { return a.inside(x, y) && !b.inside(x, y); }};
}

AssetShape asset_union(AssetShape a, AssetShape b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1),
          [a, b](float x, float y) { return a.inside(x, y) || b.inside(x, y); }};
}

AssetShape asset_rrect_ring(float x0, float y0, float x1, float y1, float r, float w) {
  // The band lies inside the given box. Taking w off the radius keeps both corner arcs on one
  // centre: r = 12 and w = 3 put an inner radius of 9 around the same point.
  return asset_minus(asset_rrect(x0, y0, x1, y1, r), asset_rrect(x0 + w, y0 + w, x1 - w, y1 - w, std::max(0.0f, r - w)));
}

AssetShape asset_cross(float cx, float cy, float s, float t) {
  const float k = t * 0.18f;
  return asset_union(asset_rrect(cx - s, cy - t / 2, cx + s, cy + t / 2, k),
                     asset_rrect(cx - t / 2, cy - s, cx + t / 2, cy + s, k));
}

// ---- canvas ----------------------------------------------------------------------

AssetCanvas::AssetCanvas(int w, int h) : w_(w), h_(h), px_((size_t)w * h * 4, 0.0f) {}

// Source-over on premultiplied values: half-covered opaque white on an empty pixel stores 0.5 in
// all four channels. Callers must clip first, as x and y index px_ unchecked.
void AssetCanvas::blend(int x, int y, const AssetColor& c, float cover) {
  const float a = c.a * cover;
  if (a <= 0) return;
  float* d = &px_[((size_t)y * w_ + x) * 4];
  const float inv = 1.0f - a;
  d[0] = c.r * a + d[0] * inv;
  d[1] = c.g * a + d[1] * inv;
  d[2] = c.b * a + d[2] * inv;
  d[3] = a + d[3] * inv;
}

void AssetCanvas::fill(const AssetShape& s, const AssetPaint& p) {
  // Clipping to the canvas lets shapes hang over its edges.
  const int xa = std::max(0, (int)std::floor(s.x0)), xb = std::min(w_, (int)std::ceil(s.x1) + 1);
  const int ya = std::max(0, (int)std::floor(s.y0)), yb = std::min(h_, (int)std::ceil(s.y1) + 1);
  for (int y = ya; y < yb; y++)
    for (int x = xa; x < xb; x++) {
      // Counts hits at the centres of a 4 x 4 grid; 8 of 16 blend at half coverage. The paint is
      // read once, at the pixel's centre.
      int in = 0;
      for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++) in += s.inside(x + (i + 0.5f) / 4, y + (j + 0.5f) / 4);
      if (in) blend(x, y, p.at(x + 0.5f, y + 0.5f), in / 16.0f);
    }
}

// ---- text ------------------------------------------------------------------------

bool asset_font_load(AssetFont* f, const std::string& path) {
  // Cleared first, so a failed reload cannot leave the font marked usable after its data was
  // replaced.
  f->ok = false;
  FILE* fp = fopen(path.c_str(), "rb");
  if (!fp) return false;
  fseek(fp, 0, SEEK_END);
  const long n = ftell(fp);
  fseek(fp, 0, SEEK_SET);
  f->data.resize(n > 0 ? (size_t)n : 0);
  const bool read = n > 0 && fread(f->data.data(), 1, f->data.size(), fp) == f->data.size();
  fclose(fp);
  // stb_truetype keeps a pointer into data rather than a copy, so the buffer must stay in place
  // and unchanged while info is used. A short read never reaches the parser.
  f->ok = read && stbtt_InitFont(&f->info, f->data.data(), stbtt_GetFontOffsetForIndex(f->data.data(), 0)) != 0;
  return f->ok;
}

namespace {

// The next code point of UTF-8 text (ASCII and two- or three-byte forms are
// all the pictures use).
unsigned next_code(const char*& s) {
  const unsigned char c = (unsigned char)*s++;
  if (c < 0x80) return c;
  // Checking for a following byte keeps a sequence cut off by the terminator from running past it.
  // C3 A9 gives (3 << 6) | 0x29 = 0xE9.
  if ((c & 0xE0) == 0xC0 && *s) return ((c & 0x1F) << 6) | ((unsigned char)*s++ & 0x3F);
  if ((c & 0xF0) == 0xE0 && s[0] && s[1]) {
    const unsigned v = ((c & 0x0F) << 12) | (((unsigned char)s[0] & 0x3F) << 6) | ((unsigned char)s[1] & 0x3F);
    s += 2;
    return v;
  }
  // Only the lead byte is consumed, so a four-byte form yields four question marks.
  return '?';
}

}  // namespace

float asset_text_width(const AssetFont& f, const char* utf8, float px) {
  if (!f.ok) return 0;
  const float scale = stbtt_ScaleForMappingEmToPixels(&f.info, px);
  float w = 0;
  for (const char* s = utf8; *s;) {
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&f.info, (int)next_code(s), &adv, &lsb);
    w += adv * scale;
  }
  return w;
}

float AssetCanvas::text(const AssetFont& f, const char* utf8, float px, float x, float y, const AssetPaint& p, bool crisp) {
  if (!f.ok) return 0;
  const float scale = stbtt_ScaleForMappingEmToPixels(&f.info, px);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&f.info, &ascent, &descent, &gap);
  // y is the top of the line but glyphs hang from the baseline, so the ascent is added.
  const int base = (int)std::lround(y + ascent * scale);
  float pen = x;
  for (const char* s = utf8; *s;) {
    const int cp = (int)next_code(s);
    int adv = 0, lsb = 0, bw = 0, bh = 0, ox = 0, oy = 0;
    stbtt_GetCodepointHMetrics(&f.info, cp, &adv, &lsb);
    unsigned char* bm = stbtt_GetCodepointBitmap(&f.info, scale, scale, cp, &bw, &bh, &ox, &oy);
    // Only the drawn position is rounded; pen keeps its fraction, so errors do not add up along
    // the line. A space has an empty bitmap and just moves the pen.
    const int gx = (int)std::lround(pen) + ox, gy = base + oy;
    for (int j = 0; j < bh; j++)
      for (int i = 0; i < bw; i++) {
        const int cx = gx + i, cy = gy + j;
        if (cx < 0 || cy < 0 || cx >= w_ || cy >= h_) continue;
        float cov = bm[j * bw + i] / 255.0f;
        if (crisp) cov = cov >= 0.5f ? 1.0f : 0.0f;
        if (cov > 0) blend(cx, cy, p.at(cx + 0.5f, cy + 0.5f), cov);
      }
    stbtt_FreeBitmap(bm, nullptr);
    pen += adv * scale;
  }
  return pen - x;
}

void AssetCanvas::text_centred(const AssetFont& f, const char* utf8, float px, float cx, float y, const AssetPaint& p,
                               bool crisp, AssetColor outline, int outline_px) {
  const float x = std::round(cx - asset_text_width(f, utf8, px) / 2);
  // Stamps a copy at every other offset of a square, before the face covers the middle: outline_px
  // = 3 draws 7 * 7 - 1 = 48 copies, 0 draws none.
  for (int dy = -outline_px; dy <= outline_px; dy++)
    for (int dx = -outline_px; dx <= outline_px; dx++)
      if (dx || dy) text(f, utf8, px, x + dx, y + dy, AssetPaint(outline), crisp);
  text(f, utf8, px, x, y, p, crisp);
}

// ---- writers ---------------------------------------------------------------------

std::vector<unsigned char> AssetCanvas::rgba() const {
  std::vector<unsigned char> out((size_t)w_ * h_ * 4);
  for (size_t i = 0; i < (size_t)w_ * h_; i++) {
    const float* s = &px_[i * 4];
    const float a = s[3];
    // Division by alpha restores the straight colour, and an empty pixel gives black instead of
    // dividing by zero. White stored as 0.5 in all channels becomes 255, 255, 255 with alpha 128.
    for (int k = 0; k < 3; k++) out[i * 4 + k] = (unsigned char)std::lround(std::clamp(a > 0 ? s[k] / a : 0.0f, 0.0f, 1.0f) * 255);
    out[i * 4 + 3] = (unsigned char)std::lround(std::clamp(a, 0.0f, 1.0f) * 255);
  }
  return out;
}

bool AssetCanvas::write_tga(const std::string& path, int bits, unsigned key) const {
  std::vector<unsigned char> px = rgba();
  if (bits == 32) return stbi_write_tga(path.c_str(), w_, h_, 4, px.data()) != 0;
  std::vector<unsigned char> rgb((size_t)w_ * h_ * 3);
  for (size_t i = 0; i < (size_t)w_ * h_; i++) {
    // Each pixel is either the whole key or its own colour at full strength. Nothing is mixed with
    // the key, so soft edges carry no tint of it.
    const bool keyed = px[i * 4 + 3] < 128;
    rgb[i * 3 + 0] = keyed ? (unsigned char)(key >> 16) : px[i * 4 + 0];
    rgb[i * 3 + 1] = keyed ? (unsigned char)(key >> 8) : px[i * 4 + 1];
    rgb[i * 3 + 2] = keyed ? (unsigned char)key : px[i * 4 + 2];
  }
  return stbi_write_tga(path.c_str(), w_, h_, 3, rgb.data()) != 0;
}

bool AssetCanvas::write_png(const std::string& path) const {
  std::vector<unsigned char> px = rgba();
  return stbi_write_png(path.c_str(), w_, h_, 4, px.data(), w_ * 4) != 0;
}

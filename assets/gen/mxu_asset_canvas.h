// A small RGBA canvas for the build's picture generator: shapes filled with
// 4 x 4 samples a pixel, text through stb_truetype, and the TGA and PNG
// writers the launcher's loaders read.
#pragma once

#include <stb_truetype.h>

#include <functional>
#include <string>
#include <vector>

struct AssetColor {
  float r, g, b, a;
};
// 0xRRGGBB with an alpha of 0..1.
AssetColor asset_rgb(unsigned hex, float a = 1.0f);

// Solid, or a linear ramp from `from` at (x0, y0) to `to` at (x1, y1).
struct AssetPaint {
  AssetColor from, to;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 1;
  AssetPaint(AssetColor c) : from(c), to(c) {}
  AssetPaint(AssetColor a, AssetColor b, float ax, float ay, float bx, float by)
      : from(a), to(b), x0(ax), y0(ay), x1(bx), y1(by) {}
  AssetColor at(float x, float y) const;
};

// A region: its bounding box and a test of a point.
struct AssetShape {
  float x0, y0, x1, y1;
  std::function<bool(float, float)> inside;
};
AssetShape asset_rect(float x0, float y0, float x1, float y1);
AssetShape asset_rrect(float x0, float y0, float x1, float y1, float r);
AssetShape asset_ellipse(float cx, float cy, float rx, float ry);
AssetShape asset_circle(float cx, float cy, float r);
// A line segment of width 2 r with round ends.
AssetShape asset_capsule(float ax, float ay, float bx, float by, float r);
// A polygon (even-odd rule) of x, y pairs.
AssetShape asset_polygon(std::vector<float> xy);
// `a` without `b`; `a` or `b`.
AssetShape asset_minus(AssetShape a, AssetShape b);
AssetShape asset_union(AssetShape a, AssetShape b);
// A ring of width w around the outline of a rounded rectangle.
AssetShape asset_rrect_ring(float x0, float y0, float x1, float y1, float r, float w);
// A plus-shaped direction pad centred at (cx, cy), arms of length s and width t.
AssetShape asset_cross(float cx, float cy, float s, float t);

struct AssetFont {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  bool ok = false;
};
bool asset_font_load(AssetFont* f, const std::string& path);

class AssetCanvas {
 public:
  AssetCanvas(int w, int h);
  int width() const { return w_; }
  int height() const { return h_; }
  void fill(const AssetShape& s, const AssetPaint& p);
  // Text whose top-left is (x, y), `px` pixels high; crisp text keeps whole
  // pixels (the pixel font's look). Returns the width drawn.
  float text(const AssetFont& f, const char* utf8, float px, float x, float y, const AssetPaint& p, bool crisp);
  // Text centred on x, with an optional outline of `outline` pixels.
  void text_centred(const AssetFont& f, const char* utf8, float px, float cx, float y, const AssetPaint& p, bool crisp,
                    AssetColor outline = {0, 0, 0, 0}, int outline_px = 0);
  // Straight-alpha RGBA bytes.
  std::vector<unsigned char> rgba() const;
  // 32 bits with alpha, or 24 bits over `key` where the alpha is under half
  // (the colour key the loader removes).
  bool write_tga(const std::string& path, int bits, unsigned key = 0xFF00FF) const;
  bool write_png(const std::string& path) const;

 private:
  void blend(int x, int y, const AssetColor& c, float cover);
  int w_, h_;
  std::vector<float> px_;  // premultiplied RGBA
};

float asset_text_width(const AssetFont& f, const char* utf8, float px);

// The flag sheet, from the colour emoji font the launcher draws emoji with.
#include "assets/gen/mxu_asset_flags.h"

#include <stb_image_write.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "launcher/mxu_emoji_ft.h"

namespace {

// The UTF-8 of two regional indicators (U+1F1E6 + letter).
void pair_bytes(int a, int b, char out[8]) {
  for (int k = 0; k < 2; k++) {
    const unsigned cp = 0x1F1E6u + (unsigned)(k ? b : a);
    out[k * 4 + 0] = (char)(0xF0 | (cp >> 18));
    out[k * 4 + 1] = (char)(0x80 | ((cp >> 12) & 0x3F));
    out[k * 4 + 2] = (char)(0x80 | ((cp >> 6) & 0x3F));
    out[k * 4 + 3] = (char)(0x80 | (cp & 0x3F));
  }
}

}  // namespace

bool mxu_asset_flags_write(const std::string& path, int cell_h, int* flags) {
  if (flags) *flags = 0;
  if (!*mxu_emoji_ft_font_path()) {
    fprintf(stderr, "mxu_asset_gen: no colour emoji font (apt-get install fonts-noto-color-emoji)\n");
    return false;
  }
  // A pair the font has no flag for shapes into either two letter glyphs
  // (twice as wide as a flag) or the font's one unknown-flag glyph, which
  // "ZZ" (never a region) shows.
  char bytes[8];
  MxuEmojiPicture probe, unknown;
  pair_bytes('Z' - 'A', 'Z' - 'A', bytes);
  if (!mxu_emoji_ft_render(bytes, 8, cell_h, &unknown)) unknown = MxuEmojiPicture();
  pair_bytes('U' - 'A', 'N' - 'A', bytes);
  if (!mxu_emoji_ft_render(bytes, 8, cell_h, &probe)) {
    fprintf(stderr, "mxu_asset_gen: the colour emoji font %s draws no flags\n", mxu_emoji_ft_font_path());
    return false;
  }
  const int cell_w = probe.width, sheet_w = cell_w * 26, sheet_h = cell_h * 26;
  std::vector<unsigned char> sheet((size_t)sheet_w * sheet_h * 4, 0);
  for (int a = 0; a < 26; a++)
    for (int b = 0; b < 26; b++) {
      pair_bytes(a, b, bytes);
      MxuEmojiPicture pic;
      if (!mxu_emoji_ft_render(bytes, 8, cell_h, &pic) || pic.width * 2 > cell_w * 3) continue;
      if (pic.width == unknown.width && pic.height == unknown.height && pic.pixels == unknown.pixels) continue;
      // Rows by the first letter, columns by the second (as the loader reads it).
      const int ox = b * cell_w + (cell_w - pic.width) / 2, oy = a * cell_h;
      for (int y = 0; y < pic.height && y < cell_h; y++)
        for (int x = 0; x < pic.width && x < cell_w; x++) {
          const int sx = ox + x;
          if (sx < b * cell_w || sx >= (b + 1) * cell_w) continue;
          memcpy(&sheet[((size_t)(oy + y) * sheet_w + sx) * 4], &pic.pixels[((size_t)y * pic.width + x) * 4], 4);
        }
      if (flags) ++*flags;
    }
  if (!stbi_write_png(path.c_str(), sheet_w, sheet_h, 4, sheet.data(), sheet_w * 4)) {
    fprintf(stderr, "mxu_asset_gen: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

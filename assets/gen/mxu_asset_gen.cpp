// The build's asset generator:
//
//   mxu_asset_gen pictures OUT_DIR PIXEL_FONT TEXT_FONT
//       every picture of the launcher and the arcade menu, and the flag sheet
//   mxu_asset_gen jp-ranges OUT_FILE
//       the code points the launcher merges from its Japanese font (Dear
//       ImGui's Japanese ranges), as ranges for the font subsetter
#include <imgui.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "assets/gen/mxu_asset_flags.h"
#include "assets/gen/mxu_asset_pictures.h"

namespace {

int write_jp_ranges(const char* path) {
  ImFontAtlas atlas;
  const ImWchar* r = atlas.GetGlyphRangesJapanese();
  FILE* f = fopen(path, "w");
  if (!f) {
    fprintf(stderr, "mxu_asset_gen: cannot write %s\n", path);
    return 1;
  }
  for (; r[0]; r += 2) fprintf(f, "U+%04X-%04X\n", (unsigned)r[0], (unsigned)r[1]);
  return fclose(f) == 0 ? 0 : 1;
}

int write_pictures(std::string dir, const char* pixel_font, const char* text_font) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  AssetFonts fonts;
  if (!asset_font_load(&fonts.pixel, pixel_font) || !asset_font_load(&fonts.text, text_font)) {
    fprintf(stderr, "mxu_asset_gen: cannot read the fonts %s and %s\n", pixel_font, text_font);
    return 1;
  }
  if (!mxu_asset_pictures_write(dir, fonts)) return 1;
  int flags = 0;
  if (!mxu_asset_flags_write(dir + "flags.png", 64, &flags)) return 1;
  printf("mxu_asset_gen: pictures and a flag sheet of %d flags in %s\n", flags, dir.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && !strcmp(argv[1], "pictures")) return write_pictures(argv[2], argv[3], argv[4]);
  if (argc == 3 && !strcmp(argv[1], "jp-ranges")) return write_jp_ranges(argv[2]);
  fprintf(stderr, "usage: mxu_asset_gen pictures OUT_DIR PIXEL_FONT TEXT_FONT | jp-ranges OUT_FILE\n");
  return 2;
}

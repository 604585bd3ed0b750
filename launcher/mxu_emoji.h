// Colour emoji for Dear ImGui 1.86: each emoji sequence a text shows is
// rasterised once into an RGBA picture, registered as a custom glyph of the
// main font under a private code point (U+E000 + its index: ImWchar is 16
// bits here), and texts are rewritten so the sequence becomes that one code
// point. Flags may come from a sheet of 26 x 26 cells instead.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/cyc_types.h"

struct ImFont;
struct ImFontAtlas;
struct ImGuiInputTextCallbackData;
struct MxuTheme;

enum : u32 {
  MXU_EMOJI_PUA_BASE = 0xE000,
  MXU_EMOJI_MAX_GLYPHS = 1024,
  MXU_EMOJI_MAX_SIDE = 1024,
};

// A picture made by a rasteriser or the flag sheet: straight-alpha RGBA.
struct MxuEmojiPicture {
  i32 width = 0, height = 0;
  std::vector<u8> pixels;
};

struct MxuEmojiGlyph {
  std::string text;
  i32 code_point;
  i32 width, height;
  std::vector<u8> pixels;
  u8 ok;
  i32 atlas_rect;  // -1 none
};

extern std::vector<MxuEmojiGlyph> g_mxu_emoji_glyphs;
extern std::unordered_map<std::string, int> g_mxu_emoji_index;
extern i32 g_mxu_emoji_px;     // picture height; 0 before the first atlas build
extern i64 g_mxu_emoji_bytes;  // total picture bytes
extern u8 g_mxu_fonts_dirty;   // a picture was made since the last atlas build

// One UTF-8 code point: bytes used (0 for empty input), U+FFFD and 1 for a
// malformed lead.
size_t mxu_utf8_decode(const char* s, size_t n, u32* cp);
// Writes a code point as UTF-8 into out (4 bytes room); returns its length.
size_t mxu_utf8_encode(u32 cp, char* out);

bool mxu_emoji_is_presentation(u32 cp);
bool mxu_emoji_is_extended(u32 cp);
// Bytes of the emoji sequence starting at s, 0 when none starts there.
size_t mxu_emoji_cluster_length(const char* s, size_t n);

// Source rows (or columns) [lo, hi) that output row i of dst averages when
// src rows shrink or grow to dst: at least one, within src.
void mxu_emoji_box_span(int i, int src, int dst, int* lo, int* hi);

// The colour rasteriser: probed once (U+1F600 at 16 pixels).
void mxu_emoji_probe();
const char* mxu_emoji_backend_name();  // "freetype" or "none"
// The rasteriser the probe and the rendering use (tests put a stub here);
// the FreeType one by default.
typedef bool (*MxuEmojiRasterFn)(const char* bytes, size_t n, int height, MxuEmojiPicture* out);
extern MxuEmojiRasterFn g_mxu_emoji_rasterizer;
// A sequence as a picture: the flag sheet for two regional indicators with a
// cell, else the rasteriser.
bool mxu_emoji_render_cluster(const char* bytes, size_t n, int height, MxuEmojiPicture* out);

// The flag sheet: a PNG with sides multiples of 26 and at least 26.
bool mxu_flag_atlas_load(const char* path);
bool mxu_flag_atlas_loaded();
bool mxu_flag_atlas_has(char first, char second);
bool mxu_flag_atlas_render(char first, char second, int height, MxuEmojiPicture* out);

// The private code point of a sequence, registering and rendering it on
// first sight (within the limits); 0 when it stays text.
u32 mxu_emoji_glyph_for(const char* bytes, size_t n);
// Text with every emoji sequence (joined by U+200D) as its code point;
// always terminated within capacity.
void mxu_emoji_to_pua(const char* text, char* out, size_t capacity);
// The reverse: the registry's code points back to their sequences.
void mxu_emoji_from_pua(const char* text, char out[1024]);
// Input-text callback (ImGuiInputTextFlags_CallbackEdit): rewrites typed
// sequences in place. Returns 0.
int mxu_emoji_input_callback(ImGuiInputTextCallbackData* data);
// A flag in a line of text, "[XX]" without a sheet cell.
void mxu_emoji_button(const MxuTheme* theme, const char* code);

// Custom glyphs of the font for every made picture (before the build) and
// their pixels copied in (after it).
void mxu_emoji_atlas_add(ImFontAtlas* atlas, ImFont* font, float size);
void mxu_emoji_atlas_fill(ImFontAtlas* atlas);

// Empties the registry and forgets the sheet and the probe (tests).
void mxu_emoji_reset();

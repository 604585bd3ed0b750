// The launcher's font atlas and style.
#include "launcher/mxu_fonts.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <cstdio>

#include "launcher/mxu_emoji.h"
#include "launcher/mxu_emoji_ft.h"
#include "launcher/mxu_theme.h"

// Rebuilds the ImGui font atlas for a theme and scale, then applies the theme's style. Fonts are
// added in a fixed order: the main font, the fonts merged into it, the emoji glyphs, and last the
// separate arcade font. The atlas is then built and the emoji pixels are copied into it. Clearing
// the atlas invalidates earlier ImFont pointers, so g_mxu_arcade_font is set anew on each setup.
ImFont* g_mxu_arcade_font = nullptr;

namespace {

// ImWchar is 16 bits here: no range above U+FFFF. The arrows come from the
// main font: the symbol font lacks the plain ones.
const ImWchar kMainRanges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0x2190, 0x2193, 0};
// These overlap the main ranges. When merging, ImGui keeps a glyph that an earlier font already
// supplied, so the main font wins for the shared code points.
const ImWchar kSymbolRanges[] = {0x2000, 0x206F, 0x2190, 0x21FF, 0x2300, 0x23FF, 0x2460, 0x24FF, 0x25A0, 0x25FF,
                                 0x2600, 0x26FF, 0x2700, 0x27BF, 0x2B00, 0x2BFF, 0};

ImVec4 v4(const MxuColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// Tested beforehand because ImGui asserts on a font file it cannot load.
bool usable(const char* path) { return path && *path && mxu_font_file_ok(path); }

}  // namespace

void mxu_ui_apply_style(const MxuTheme* t) {
  ImGuiStyle& st = ImGui::GetStyle();
  // Starting from fresh defaults keeps values of an earlier theme from lingering; colours not set
  // below stay those of the dark set.
  st = ImGuiStyle();
  ImGui::StyleColorsDark(&st);
  st.WindowPadding = ImVec2(t->window_padding, t->window_padding);
  st.WindowRounding = st.ChildRounding = t->window_rounding;
  st.ChildBorderSize = 1;
  st.FramePadding = ImVec2(t->panel_gap, t->item_gap);
  st.ItemSpacing = ImVec2(t->panel_gap, t->item_gap);
  st.FrameRounding = st.GrabRounding = t->frame_rounding;
  st.FrameBorderSize = 1;
  ImVec4* c = st.Colors;
  c[ImGuiCol_Text] = v4(t->text_color);
  c[ImGuiCol_TextDisabled] = v4(t->muted);
  c[ImGuiCol_WindowBg] = v4(t->bg_top);
  c[ImGuiCol_ChildBg] = c[ImGuiCol_PopupBg] = c[ImGuiCol_ScrollbarBg] = v4(t->panel);
  c[ImGuiCol_Border] = c[ImGuiCol_ScrollbarGrab] = c[ImGuiCol_Separator] = v4(t->border_color);
  c[ImGuiCol_FrameBg] = c[ImGuiCol_Button] = v4(t->frame_color);
  for (ImGuiCol k : {ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive, ImGuiCol_ScrollbarGrabHovered,
                     ImGuiCol_ButtonHovered, ImGuiCol_Header, ImGuiCol_HeaderHovered})
    c[k] = v4(t->frame_hover_color);
  c[ImGuiCol_CheckMark] = c[ImGuiCol_ButtonActive] = c[ImGuiCol_HeaderActive] = v4(t->accent);
  // 1.86 has no link colour; the navigation cursor is NavHighlight.
  c[ImGuiCol_NavHighlight] = v4(t->focus);
}

void mxu_ui_setup_fonts(const MxuTheme* t, float scale, const char* main_font, const char* japanese,
                        const char* symbols, const char* emoji, bool arcade) {
  const float s = scale > 0 ? scale : 1.0f;
  ImGuiIO& io = ImGui::GetIO();
  ImFontAtlas* atlas = io.Fonts;
  atlas->Clear();
  const float size = t->font_size * s;

  ImFontConfig cfg;
  cfg.SizePixels = size;
  cfg.OversampleH = cfg.OversampleV = 2;
  ImFont* main = nullptr;
  const bool main_ok = usable(main_font);
  if (main_ok) main = atlas->AddFontFromFileTTF(main_font, size, &cfg, kMainRanges);
  if (!main) main = atlas->AddFontDefault(&cfg);

  ImFontConfig merge = cfg;
  // Merging goes into the font added last, so these calls must follow the main font and precede
  // the arcade one.
  merge.MergeMode = true;
  if (usable(japanese)) atlas->AddFontFromFileTTF(japanese, size, &merge, atlas->GetGlyphRangesJapanese());
  if (usable(symbols)) atlas->AddFontFromFileTTF(symbols, size, &merge, kSymbolRanges);
  // The monochrome emoji font's ranges all lie above U+FFFF, out of reach of
  // 16-bit glyph ids; it is opened only to honour the file being present.
  (void)emoji;

  // Build packs the custom glyph rectangles along with the fonts, so they must be registered
  // before it, and their pixels can be filled only after it.
  mxu_emoji_atlas_add(atlas, main, size);

  g_mxu_arcade_font = nullptr;
  if (arcade && main_ok) {
    ImFontConfig big;
    big.SizePixels = 36.0f * s;
    // Oversampling multiplies the room a glyph takes in the texture, so these large glyphs go
    // without it.
    big.OversampleH = big.OversampleV = 1;
    g_mxu_arcade_font = atlas->AddFontFromFileTTF(main_font, 36.0f * s, &big, kMainRanges);
  }

  atlas->Build();
  mxu_emoji_atlas_fill(atlas);
  g_mxu_fonts_dirty = 0;
  // Glyphs are rasterised large and laid out small: size 16 at scale 2 is built at 32 pixels and
  // drawn at 16 units.
  io.FontGlobalScale = 1.0f / s;

  static bool logged = false;
  if (!logged) {
    logged = true;
    fprintf(stderr, "[mxu] color emoji backend: %s; flags: %s\n", mxu_emoji_backend_name(),
            mxu_flag_atlas_loaded() ? "bundled sheet" : "provider");
  }
  // Null until a renderer backend has been initialised, when there is no texture to replace yet.
  if (io.BackendRendererUserData) {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
  }
  mxu_ui_apply_style(t);
}

// The video panel in a headless ImGui frame: the arcade rows in both styles,
// the full and basic variants with their fallbacks, the extra-rows test and
// the delayed tooltips.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/mxu_console.h"
#include "launcher/mxu_state.h"
#include "launcher/pages/mxu_page.h"
#include "launcher/pages/mxu_page_shader.h"
#include "launcher/pages/mxu_page_video.h"
#include "tests/launcher/support/pages_harness.h"

namespace {

// Its result plays no part in the tests; a non-null pointer in arcade_hook is enough to switch the
// arcade rows to their upper-case style.
int32_t fake_hook(int32_t) { return 0; }

struct Video : mxutest::PageFrames {
  MxuLauncherState st;
  void SetUp() override {
    PageFrames::SetUp();
    // The panel's own texts beyond the harness's set.
    ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    // FindGlyphNoFallback returns null for a missing glyph, where FindGlyph would hand back the
    // fallback and hide the gap. Among these are the Í of "LÍMITE DE FPS" and the × of "1280 ×
    // 720".
    for (ImWchar c : {(ImWchar)0xCD, (ImWchar)0xD7, (ImWchar)0xC1, (ImWchar)0xB2})
      ASSERT_NE(font->FindGlyphNoFallback(c), nullptr) << "glyph U+" << std::hex << (int)c;
    // Everything starts at zero or null, so a test sees only the rows and values that it turns on
    // itself.
    memset(&st, 0, sizeof st);
    st.console = &g_mxu_consoles[MXU_CONSOLE_NES];
    // A global that outlives a test. ScalingFilterAloneGivesTheBasicVariantWithExtraRows sets it
    // to 1 and relies on this line to undo that for the next one.
    g_mxu_settings_two_columns = 0;
    // A folder that does not exist keeps the presets of the machine out of the results. The
    // literal has static storage, so the pointer stays valid until TearDown resets it.
    g_mxu_shader_root_override = "/nonexistent/shaders";
  }
  void TearDown() override {
    g_mxu_shader_root_override = nullptr;
    PageFrames::TearDown();
  }
  // The log holds what was drawn, not what st holds now, so a test that changes st calls this
  // again before it looks at the text.
  void panel() { settle([&] { mxu_page_video_draw(&st, &theme); }); }
  void click_in_panel(ImGuiID id) { click(id, [&] { mxu_page_video_draw(&st, &theme); }); }
  ImGuiWindow* disp() { return child("disp"); }
  // Dear ImGui hashes only the part from "###" on, so the button keeps its id while its label
  // changes with the value.
  ImGuiID cycle(const char* scope) { return id_in(id_in(disp(), scope), "###cycle"); }
  // Positions of the texts in the log, in order; -1 for a missing one.
  std::vector<long> order(const std::vector<const char*>& texts) {
    std::vector<long> at;
    for (const char* s : texts) {
      // Takes the first occurrence, so a label that is also part of an earlier row's text would be
      // found too early. Keep that in mind when adding rows to a list.
      const size_t p = text.find(mxu_ui_tr(s));
      at.push_back(p == std::string::npos ? -1 : (long)p);
    }
    return at;
  }
  // The tooltip window drawn in the last frame, null when none.
  static ImGuiWindow* tooltip() {
    // Windows stay in this list after they were last shown, so the name alone would also match an
    // old tooltip. Active tells whether it was drawn in the current frame. The prefix is compared
    // because Dear ImGui appends a number to the name.
    for (ImGuiWindow* w : GImGui->Windows)
      if (strncmp(w->Name, "##Tooltip", 9) == 0 && w->Active) return w;
    return nullptr;
  }
  // Every text shows, each after the one before it.
  void expect_in_order(const std::vector<const char*>& rows) {
    const std::vector<long> at = order(rows);
    for (size_t i = 0; i < rows.size(); i++) {
      EXPECT_GE(at[i], 0) << rows[i];
      // The first row has no neighbour to compare with, and at[i - 1] would read outside the
      // vector.
      if (i == 0) continue;
      EXPECT_GT(at[i], at[i - 1]) << rows[i] << " after " << rows[i - 1];
    }
  }
  // The text right after `label` on its log line (buttons show as "[ x ]",
  // combos as "{ x }").
  std::string after(const char* label) {
    const char* shown = mxu_ui_tr(label);
    const size_t p = text.find(shown);
    if (p == std::string::npos) return "";
    const size_t start = p + strlen(shown);
    const size_t end = text.find('\n', start);
    std::string rest = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // When only spaces are left, find_first_not_of gives npos and the erase empties the string, so
    // a label without a value returns "" just as a missing label does.
    rest.erase(0, rest.find_first_not_of(' '));
    return rest;
  }
};

// ---- arcade rows ---------------------------------------------------------------------------------

TEST_F(Video, ArcadeDisplayTitleCaseRowsOnly) {
  st.arcade_display = 1;
  st.allow_integer_scale = 1;
  st.allow_vsync = 1;
  st.settings.arcade_fps = 60;
  st.settings.window_scale = 3;
  panel();
  for (const char* s : {"Pantalla completa", "Escala de ventana", "Escalado entero", "Filtro lineal", "Mostrar FPS",
                        "Límite de FPS", "60 FPS", "VSync", "3x"})
    EXPECT_TRUE(shows(mxu_ui_tr(s))) << s;
  for (const char* s : {"MODO DE PANTALLA", "ESCALADO ENTERO", "SÍ", "Graphics preset"})
    EXPECT_FALSE(shows(mxu_ui_tr(s))) << s;
  click_in_panel(id_in(disp(), "##arcade_integer"));
  EXPECT_EQ(st.settings.integer_scale, 1);
  click_in_panel(id_in(disp(), "##arcade_vsync"));
  // The box writes 2 for on and 1 for off, as BasicRowsInOrder shows with 2, 1, 2. The zeroed 0
  // counts as off here, so the first click gives 2 and not 1.
  EXPECT_EQ(st.settings.vsync, 2);
  st.allow_integer_scale = 0;
  click_in_panel(id_in(disp(), "##arcade_integer"));
  EXPECT_EQ(st.settings.integer_scale, 1) << "flips only with the integer-scaling option";
}

TEST_F(Video, ArcadeHookGivesUpperCaseWithYesNoButtons) {
  st.arcade_display = 1;
  st.arcade_hook = fake_hook;
  // One setting on and others left at 0, so that both "SÍ" and "NO" appear among the buttons.
  st.settings.integer_scale = 1;
  st.settings.fullscreen = 2;
  panel();
  for (const char* s : {"MODO DE PANTALLA", "PANTALLA COMPLETA", "ESCALADO ENTERO", "MOSTRAR FPS", "LÍMITE DE FPS",
                        "VSYNC", "SÍ", "NO"})
    EXPECT_TRUE(shows(mxu_ui_tr(s))) << s;
  EXPECT_FALSE(shows("Filtro lineal")) << "title case only";
  // The button sits in the scope of its row, so the id takes two steps. The part after "###" stays
  // the same when the label flips between SÍ and NO.
  ImGuiID show_fps = id_in(id_in(disp(), "##arcade_show_fps"), "###toggle");
  click_in_panel(show_fps);
  EXPECT_EQ(st.settings.arcade_show_fps, 1);
  EXPECT_EQ(st.settings.fullscreen, 2) << "shown as PANTALLA COMPLETA, not rewritten";
}

TEST_F(Video, FpsAbove60DisablesVSyncButItsTooltipShows) {
  st.arcade_display = 1;
  st.allow_vsync = 1;
  st.settings.arcade_fps = 120;
  st.settings.vsync = 1;
  ImRect box;
  auto rows = [&] {
    mxu_page_video_arcade_display(&st, &theme);
    // Reads the rectangle of the last item drawn, which is the VSync box because it closes the
    // arcade rows. That is why this test calls the row function directly: after the whole panel
    // the last item would be another one.
    box = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  };
  settle(rows);
  EXPECT_TRUE(shows("120 FPS"));
  click(id_in(ImGui::FindWindowByName("page"), "##arcade_vsync"), rows);
  EXPECT_EQ(st.settings.vsync, 1) << "the click does nothing while disabled";
  const char* tip = "VSync solo se aplica con el limite de 60 FPS.";
  // Emptied so that text left by an earlier tooltip cannot satisfy the comparison below.
  g_mxu_ui_last_tooltip[0] = 0;
  page_frame(rows, box.GetCenter());
  EXPECT_EQ(tooltip(), nullptr) << "not before the hover delay";
  // The hover time builds up over frames with the mouse at rest, so the position must stay the
  // same in each of them.
  for (int i = 0; i < 30; i++) page_frame(rows, box.GetCenter());
  ImGuiWindow* shown = tooltip();
  ASSERT_NE(shown, nullptr) << "also while disabled";
  EXPECT_STREQ(g_mxu_ui_last_tooltip, tip);
  st.settings.arcade_fps = 999;
  settle(rows);
  EXPECT_EQ(st.settings.arcade_fps, 999) << "stored unclamped";
}

TEST_F(Video, YesNoToggleReportsTheClickOnly) {
  bool clicked = false;
  // Collected with |= because click() draws more than one frame and the control reports the click
  // in just one; a plain assignment would be overwritten by the next false. The shown value is a
  // constant, so the control cannot flip it and the caller has to act on the result.
  auto draw = [&] { clicked |= mxu_page_video_yes_no("ROW", &theme, "##row", true, 200); };
  settle(draw);
  EXPECT_TRUE(shows("SÍ"));
  click(id_in(id_in(ImGui::FindWindowByName("page"), "##row"), "###toggle"), draw);
  EXPECT_TRUE(clicked);
  clicked = false;
  // In this form the control is a box whose own id is "##box", without an inner "###toggle" and
  // without a SÍ or NO text.
  auto box = [&] { clicked |= mxu_page_video_yes_no("Row", &theme, "##box", false, 0); };
  settle(box);
  EXPECT_FALSE(shows("NO"));
  click(id_in(ImGui::FindWindowByName("page"), "##box"), box);
  EXPECT_TRUE(clicked);
}

// ---- full variant -------------------------------------------------------------------------------

struct Full : Video {
  // Static because st.video_choices keeps a pointer to the array and reads it at each draw.
  static constexpr const char* kLayouts[2] = {"Single", "Stacked"};
  void SetUp() override {
    Video::SetUp();
    st.console = &g_mxu_consoles[MXU_CONSOLE_SNES];  // no renderer or screen-model names of its own
    st.opt_window_size = st.allow_integer_scale = st.opt_renderer = st.opt_internal_resolution = 1;
    st.opt_dynamic_res = st.opt_antialiasing = st.opt_fmv_filtering = st.opt_affine_smoothing = 1;
    st.opt_texture_filtering = st.opt_frame_blending = st.opt_shader = st.opt_perspective_textures = 1;
    st.opt_screen_model = st.opt_scanlines = st.opt_frame_interpolation = st.allow_vsync = 1;
    st.opt_skip_fmv = st.opt_rewind = st.opt_run_ahead = st.opt_hd_textures = 1;
    // Bit n offers aspect n, here 1 (16:9) and 2 (21:9). Aspect 0 needs no bit: the cycle test
    // goes from 2 back to 0 under this same mask.
    st.aspect_mask = 0x6;
    st.video_choices = kLayouts;
    st.video_choice_count = 2;
    st.settings.renderer_index = 1;
    // Some rows depend on these switches. The scanline strength, for one, is not drawn while
    // scanlines is 0, and the rewind buffer does not react while rewind is off.
    st.settings.dynamic_res = 1;
    st.settings.frame_interpolation = 1;
    st.settings.scanlines = 1;
    st.settings.rewind_enabled = 1;
    st.settings.window_width = 1280;
    st.settings.display_aspect = 1;
  }
};

TEST_F(Full, RowsInOrder) {
  panel();
  EXPECT_TRUE(mxu_page_video_has_render_options(&st));
  // The list follows the drawing order. Only neighbours are compared, which is enough to fix the
  // order of the whole, but an extra row between two of them would not be noticed.
  const std::vector<const char*> rows = {
      "Window size",        "Integer scaling",    "Renderer",        "Supersampling", "Dynamic resolution",
      "Lowest resolution",  "Fullscreen",         "Screen layout",   "Aspect ratio",  "Texture filtering",
      "Frame blending",     "Antialiasing",       "FMV filtering",   "Affine background smoothing",
      "Shader",             "Perspective textures", "Screen model",  "Scanlines",     "Scanline strength",
      "Frame interpolation", "Presentation target", "VSync",         "Skip FMVs",     "Rewind",
      "Rewind buffer",      "Rewind interval",    "Run-ahead",       "HD textures"};
  expect_in_order(rows);
  // Fallbacks: built-in renderers, aspects, screen models, filters.
  for (const char* s : {"OpenGL", "16:9 (Widescreen)", "Raw", "Nearest", "(none selected)", "Display refresh"})
    EXPECT_TRUE(shows(mxu_ui_tr(s))) << s;
}

// The height is worked out from the width and the aspect: 1280 * 9 / 16 = 720, 1920 * 9 / 21 =
// 822.86 cut to 822, and 960 * 3 / 4 = 720 for aspect 0.
TEST_F(Full, WindowSizeFollowsTheAspect) {
  panel();
  EXPECT_TRUE(shows("1280 × 720"));
  st.settings.display_aspect = 2;
  st.settings.window_width = 1920;
  panel();
  EXPECT_TRUE(shows("1920 × 822"));
  st.settings.display_aspect = 0;
  st.settings.window_width = 0;
  panel();
  EXPECT_TRUE(shows("960 × 720")) << "below 1 shows 960";
  click_in_panel(cycle("window_size"));
  EXPECT_EQ(st.settings.window_width, 1280) << "a value not in the list goes to 1280";
  // The last width in the list, so the click wraps round to 960.
  st.settings.window_width = 1920;
  click_in_panel(cycle("window_size"));
  EXPECT_EQ(st.settings.window_width, 960);
}

TEST_F(Full, ScanlinesFromStrengthZeroGive50) {
  st.settings.scanlines = 0;
  st.settings.scanline_strength = 0;
  panel();
  EXPECT_FALSE(shows("Scanline strength"));
  click_in_panel(id_in(disp(), "##scanlines"));
  EXPECT_EQ(st.settings.scanlines, 1);
  EXPECT_EQ(st.settings.scanline_strength, 50);
  // Written directly, without a click on the switch, to separate the two cases: the click stores
  // 50, while drawing only shows it.
  st.settings.scanline_strength = 0;
  panel();
  EXPECT_TRUE(shows("50%")) << "a stored 0 shows 50 on the slider";
  EXPECT_EQ(st.settings.scanline_strength, 0) << "not rewritten while shown";
}

TEST_F(Full, RewindIntervalOutsideTheListShows15AndGoesTo30) {
  // Neither value is in its list. 7 is taken as 15, so the clicks go on to 30 and wrap to 1; 75 is
  // taken as 50, so the next step is 100.
  st.settings.rewind_interval = 7;
  st.settings.rewind_depth = 75;
  panel();
  EXPECT_EQ(after("Rewind interval"), "[ 15 ]");
  EXPECT_EQ(after("Rewind buffer"), "[ 50 ]");
  click_in_panel(cycle("rewind_interval"));
  EXPECT_EQ(st.settings.rewind_interval, 30);
  click_in_panel(cycle("rewind_interval"));
  EXPECT_EQ(st.settings.rewind_interval, 1);
  click_in_panel(cycle("rewind_depth"));
  EXPECT_EQ(st.settings.rewind_depth, 100);
  st.settings.rewind_enabled = 0;
  click_in_panel(cycle("rewind_depth"));
  EXPECT_EQ(st.settings.rewind_depth, 100) << "disabled while rewind is off";
}

TEST_F(Full, CycleButtonsAndTheirFallbacks) {
  // Each row is one click from one stored value. The rows cover a plain step (supersampling 3 to
  // 4), the wrap at the end (present_fps 240 to 0) and values outside the list, which do not all
  // restart it: antialiasing 3 gives 0 but present_fps 7 gives 90, and a layout of -4 is taken as
  // 0 and steps to 1.
  struct Row {
    const char* scope;
    // A pointer to member, so one loop can set and read a different setting for each row.
    int32_t MxuLauncherSettings::*field;
    int32_t from, to;
  } rows[] = {
      {"antialiasing", &MxuLauncherSettings::antialiasing, 8, 0},
      {"antialiasing", &MxuLauncherSettings::antialiasing, 3, 0},
      {"antialiasing", &MxuLauncherSettings::antialiasing, 0, 2},
      {"supersampling", &MxuLauncherSettings::supersampling, 0, 2},
      {"supersampling", &MxuLauncherSettings::supersampling, 9, 1},
      {"supersampling", &MxuLauncherSettings::supersampling, 3, 4},
      {"fmv_filter", &MxuLauncherSettings::fmv_filter, 9, 1},
      {"fmv_filter", &MxuLauncherSettings::fmv_filter, 2, 3},
      {"present_fps", &MxuLauncherSettings::present_fps, 240, 0},
      {"present_fps", &MxuLauncherSettings::present_fps, 7, 90},
      {"screen_model", &MxuLauncherSettings::screen_model, 3, 0},
      {"screen_layout", &MxuLauncherSettings::video_choice, -4, 1},
      {"texture_filter", &MxuLauncherSettings::texture_filter, 1, 0},
      {"aspect_ratio", &MxuLauncherSettings::display_aspect, 0, 1},
      {"aspect_ratio", &MxuLauncherSettings::display_aspect, 2, 0},
  };
  for (const Row& r : rows) {
    st.settings.antialiasing = 2;  // FMV filtering enabled unless the row sets it
    // Written after the default above, so that a row about antialiasing keeps its own start value.
    st.settings.*r.field = r.from;
    panel();
    click_in_panel(cycle(r.scope));
    EXPECT_EQ(st.settings.*r.field, r.to) << r.scope << " from " << r.from;
  }
  st.aspect_mask = 0x4;  // 21:9 only
  st.settings.display_aspect = 0;
  panel();
  click_in_panel(cycle("aspect_ratio"));
  EXPECT_EQ(st.settings.display_aspect, 2) << "16:9 is not offered";
}

TEST_F(Full, FmvFilteringLockedWhileAntialiasingIsOff) {
  st.settings.antialiasing = 0;
  // The stored 3 is hidden behind "Nearest" and not overwritten, so the choice is still there once
  // antialiasing is turned on again.
  st.settings.fmv_filter = 3;
  panel();
  EXPECT_EQ(after("FMV filtering"), "[ Nearest ]");
  click_in_panel(cycle("fmv_filter"));
  EXPECT_EQ(st.settings.fmv_filter, 3);
}

TEST_F(Full, DescriptorListsReplaceTheBuiltInOnes) {
  static const char* const renderers[2] = {"Vulkan", "Metal"};
  static const char* const ids[2] = {"vk", "mtl"};
  static const char* const res_names[3] = {"Native", "", "4K"};
  static const int32_t res_values[3] = {1, 2, 4};
  static const char* const filters[2] = {"Soft", "Crisp"};
  static const int32_t filter_values[2] = {10, 20};
  st.renderer_names = renderers;
  st.renderer_ids = ids;
  st.renderer_count = 2;
  st.internal_res_names = res_names;
  st.internal_res_values = res_values;
  st.internal_res_count = 3;
  st.texture_filter_names = filters;
  st.texture_filter_values = filter_values;
  st.texture_filter_count = 2;
  // A value, not an index: 4 is found at index 2 of res_values, and that index gives the name
  // "4K".
  st.settings.internal_res_value = 4;
  // 5 matches neither 10 nor 20, so "Soft" is shown. The first click then stores 10, the entry
  // already shown, instead of stepping past it as the rewind rows do.
  st.settings.texture_filter = 5;
  panel();
  for (const char* s : {"Metal", "Internal resolution", "4K", "Soft"}) EXPECT_TRUE(shows(mxu_ui_tr(s))) << s;
  EXPECT_FALSE(shows("Supersampling"));
  click_in_panel(cycle("texture_filter"));
  EXPECT_EQ(st.settings.texture_filter, 10) << "a value not in the list goes to the first";
  click_in_panel(cycle("texture_filter"));
  EXPECT_EQ(st.settings.texture_filter, 20);
  st.renderer_count = 0;
  panel();
  EXPECT_FALSE(shows("Renderer")) << "ids with no entries hide the row";
}

TEST_F(Full, HdPackFolderShowsItsLastPart) {
  mxu_cb_video_path_picked(&st, "/packs/Zelda HD/");
  // A null path leaves the folder stored by the call before it as it was.
  mxu_cb_video_path_picked(&st, nullptr);
  EXPECT_STREQ(st.settings.hd_pack_folder, "/packs/Zelda HD/");
  panel();
  // The trailing slash stays with the last part; cutting at the last slash would leave nothing to
  // show.
  EXPECT_TRUE(shows("Zelda HD/"));
  EXPECT_FALSE(shows("/packs"));
}

// ---- basic variant and the extra-rows test ----------------------------------------------------------

TEST_F(Video, ScalingFilterAloneGivesTheBasicVariantWithExtraRows) {
  st.opt_scaling_filter = 1;
  EXPECT_FALSE(mxu_page_video_has_render_options(&st));
  EXPECT_TRUE(mxu_page_video_has_options(&st));
  g_mxu_settings_two_columns = 1;
  panel();
  for (const char* s : {"Window scale", "Fullscreen", "Scaling filter", "Nearest"}) EXPECT_TRUE(shows(mxu_ui_tr(s))) << s;
  for (const char* s : {"Window size", "Linear filtering", "VSync", "Shader"}) EXPECT_FALSE(shows(mxu_ui_tr(s))) << s;
  ImGuiWindow* d = disp();
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->Flags & ImGuiWindowFlags_NoScrollWithMouse) << "sized to its content";
  // One button runs through three states kept in two fields. As (linear_filter, sharp_scaling)
  // they go from (0, 0) to (1, 0), then (0, 1) and back to (0, 0), so the two are not both set.
  click_in_panel(cycle("scaling_filter"));
  EXPECT_EQ(st.settings.linear_filter, 1);
  click_in_panel(cycle("scaling_filter"));
  EXPECT_EQ(st.settings.linear_filter, 0);
  EXPECT_EQ(st.settings.sharp_scaling, 1);
  click_in_panel(cycle("scaling_filter"));
  EXPECT_EQ(st.settings.sharp_scaling, 0);

  st.opt_scaling_filter = 0;
  EXPECT_FALSE(mxu_page_video_has_options(&st));
  panel();
  EXPECT_TRUE(disp()->Flags & ImGuiWindowFlags_NoScrollWithMouse) << "the fixed column of two";
  EXPECT_TRUE(shows(mxu_ui_tr("Linear filtering")));
}

TEST_F(Video, BasicRowsInOrder) {
  static const char* const layouts[1] = {"Only"};
  st.opt_render_thread = st.allow_integer_scale = st.opt_affine_smoothing = st.opt_frame_blending = 1;
  st.opt_run_ahead = st.allow_vsync = st.opt_shader = st.opt_hd_textures = 1;
  st.video_choices = layouts;
  // A single choice is enough for the Screen layout row to be drawn.
  st.video_choice_count = 1;
  st.aspect_mask = 2;
  st.settings.renderer_index = 1;
  st.settings.window_scale = 0;
  panel();
  const std::vector<const char*> rows = {
      "Window scale", "Render thread", "Present thread", "Smooth motion", "Fullscreen", "Screen layout",
      "Aspect ratio", "Integer scaling", "Linear filtering", "Affine background smoothing", "Frame blending",
      "Run-ahead", "VSync", "Shader", "HD texture pack"};
  expect_in_order(rows);
  EXPECT_EQ(after("Window scale"), "{ 1x }") << "below 1 shows 1";
  EXPECT_EQ(st.settings.window_scale, 0);
  EXPECT_TRUE(shows("(not set)"));
  st.settings.vsync = 2;
  click_in_panel(id_in(disp(), "##vsync"));
  EXPECT_EQ(st.settings.vsync, 1);
  click_in_panel(id_in(disp(), "##vsync"));
  EXPECT_EQ(st.settings.vsync, 2);
  // opt_render_thread only offers the rows. The render thread setting itself is still 0 from
  // SetUp, so this click has no effect.
  click_in_panel(id_in(disp(), "##present_thread"));
  EXPECT_EQ(st.settings.present_thread, 0) << "needs the render thread";
}

TEST_F(Video, AspectLockAndTheExperimentalMark) {
  static const char* const names[3] = {"Wide", "Tall", "Square"};
  st.aspect_names = names;
  // Named aspects replace the mask: they are chosen by index, and index 2 of 3 wraps to 0.
  st.aspect_count = 3;
  st.aspect_experimental = 1;
  st.aspect_label = "Picture shape";
  st.settings.display_aspect = 2;
  panel();
  EXPECT_TRUE(shows("Picture shape"));
  EXPECT_TRUE(shows("EXPERIMENTAL"));
  EXPECT_TRUE(shows("Square"));
  click_in_panel(cycle("aspect_ratio"));
  EXPECT_EQ(st.settings.display_aspect, 0);
  // The lock needs the option, the stored lock setting and fullscreen together. Without it this
  // click would step from 0 to 1.
  st.opt_aspect_lock = 1;
  st.settings.fullscreen_aspect_lock = 1;
  st.settings.fullscreen = 1;
  click_in_panel(cycle("aspect_ratio"));
  EXPECT_EQ(st.settings.display_aspect, 0) << "locked in fullscreen";
}

}  // namespace

// Stand-in bodies of the launcher modules (and the game layer's drawing
// helpers) that the window side calls before they exist. Each says what is
// missing (grep "stand-in:").
#include "launcher/mxu_ui_standins.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <cstdio>

#include "game/arcade_draw.h"
#include "launcher/mxu_verify.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"

u8 g_mxu_fonts_dirty = 0;
MxuModCommitJob* g_mxu_commit_job = nullptr;

void mxu_ui_setup_fonts(const MxuTheme* theme, float scale, const char* main_font, const char* japanese,
                        const char* symbols, const char* emoji, bool arcade) {
  // stand-in: the launcher's fonts and colour emoji (ImGui's default font at the theme's size times the scale)
  (void)main_font;
  (void)japanese;
  (void)symbols;
  (void)emoji;
  (void)arcade;
  const float s = scale > 0 ? scale : 1.0f;
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  ImFontConfig cfg;
  cfg.SizePixels = theme->font_size * s;
  io.Fonts->AddFontDefault(&cfg);
  // Baked at the display's density, laid out in logical pixels.
  io.FontGlobalScale = 1.0f / s;
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  ImGui_ImplOpenGL3_CreateFontsTexture();
  g_mxu_fonts_dirty = 0;
}

bool mxu_flag_atlas_load(const char* path) {
  (void)path;
  return false;  // stand-in: the flag sheet
}

const char* mxu_ui_tr(const char* label) {
  return label;  // stand-in: label translation
}

void mxu_ui_background(MxuLauncherState* state, const MxuTheme* theme) {
  // stand-in: the launcher background
  (void)state;
  (void)theme;
}

void mxu_shell_root_window(MxuLauncherState* state, const MxuTheme* theme, float w, float h, ArcadeMenuState* arcade) {
  // stand-in: the root window, its pages and footer (one window with the title and the verdict report)
  (void)theme;
  if (state->arcade_hook) {
    arcade_menu_screen(state, arcade);
    return;
  }
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(w, h));
  ImGui::Begin("##root", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
  ImGui::TextUnformatted(state->title ? state->title : "");
  ImGui::Separator();
  char report[2048];
  mxu_verify_report(state, report);
  ImGui::TextWrapped("%s", report);
  ImGui::End();
}

void mxu_host_cfg_load(const MxuLauncherDesc* desc) {
  (void)desc;  // stand-in: the snes-family host configuration bridge (nothing outside that family)
}

void mxu_host_cfg_save(const MxuLauncherSettings* now, const MxuLauncherSettings* at_start, const MxuLauncherDesc* desc) {
  // stand-in: the snes-family host configuration bridge (nothing outside that family)
  (void)now;
  (void)at_start;
  (void)desc;
}

void mxu_net_moderation_load(const char* folder) {
  (void)folder;  // stand-in: the moderation list
}

bool mxu_mods_commit_job_start(MxuModCommitJob* job, MxuLauncherState* state) {
  (void)job;
  (void)state;
  return false;  // stand-in: the mods commit worker (no commit ever runs)
}

void mxu_mods_commit_job_join(MxuModCommitJob* job) {
  (void)job;  // stand-in: the mods commit worker
}

bool mxu_mods_commit_sync(MxuLauncherState* state) {
  (void)state;
  return true;  // stand-in: the mods commit (nothing to commit without a mods service)
}

bool mxu_picker_native_available() {
  return false;  // stand-in: the native file dialog (unavailable until the file pickers exist)
}

bool mxu_picker_native_open(const char* title, const char* default_path, char* out, size_t size) {
  // stand-in: the native file dialog
  (void)title;
  (void)default_path;
  if (size) out[0] = 0;
  return false;
}

// ---- the game layer's drawing helpers -------------------------------------------

ArcadeGameRect arcade_game_rect(ArcadeBox box, const MxuLauncherState* state) {
  (void)state;
  // stand-in: the arcade game rectangle (the whole box, no frame)
  return ArcadeGameRect{box.x, box.y, box.w, box.h, box.x, box.y, box.w, box.h, 0};
}

void arcade_draw_frame(ImDrawList* list, ArcadeViewport vp, const ArcadeGameRect& rect, int mode, u32 color) {
  // stand-in: the arcade frame (nothing drawn)
  (void)list;
  (void)vp;
  (void)rect;
  (void)mode;
  (void)color;
}

void arcade_draw_filter(ImDrawList* list, ArcadeViewport vp, ArcadeBox picture, int filter, int intensity) {
  // stand-in: the arcade filter overlay (nothing drawn)
  (void)list;
  (void)vp;
  (void)picture;
  (void)filter;
  (void)intensity;
}

void arcade_menu_screen(MxuLauncherState* state, ArcadeMenuState* menu) {
  // stand-in: the arcade menu screens (one line saying they are not built)
  (void)state;
  (void)menu;
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->Pos);
  ImGui::SetNextWindowSize(vp->Size);
  ImGui::Begin("##arcade_screen", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
  ImGui::TextUnformatted("The arcade menu is not built yet.");
  ImGui::End();
}

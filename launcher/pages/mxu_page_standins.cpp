// Registry entries of panels whose pages come later: they draw nothing yet.
// Each says what is missing (grep "stand-in:").
#include "launcher/pages/mxu_page.h"

void mxu_page_controller_draw(MxuLauncherState* state, const MxuTheme* theme) {
  (void)state;
  (void)theme;  // stand-in: the controller panel
}

void mxu_page_controller_config_draw(MxuLauncherState* state, const MxuTheme* theme) {
  (void)state;
  (void)theme;  // stand-in: the controller configuration page
}

void mxu_page_video_draw(MxuLauncherState* state, const MxuTheme* theme) {
  (void)state;
  (void)theme;  // stand-in: the video panel
}

int mxu_page_identity_visible(const MxuLauncherState* state) {
  (void)state;
  return 0;  // stand-in: the netplay identity panel (hidden)
}

void mxu_page_identity_draw(MxuLauncherState* state, const MxuTheme* theme) {
  (void)state;
  (void)theme;  // stand-in: the netplay identity panel
}

bool mxu_page_video_has_options(const MxuLauncherState* state) {
  (void)state;
  return true;  // stand-in: the video panel's extra-rows test (content height)
}

#include "launcher/pages/mxu_page_assist.h"
#include "launcher/pages/mxu_page_controller.h"
#include "launcher/pages/mxu_page_video.h"

void mxu_page_controller_source_combo(MxuLauncherState* state, int player, const ArcadeCanvas* canvas) {
  (void)state;  // stand-in: the input source chooser
  (void)player;
  (void)canvas;
}

void mxu_page_assist_binds_table(MxuLauncherState* state, const MxuTheme* theme) {
  (void)state;  // stand-in: the assist page's shortcut table
  (void)theme;
}

void mxu_page_controller_assist_binds_table(MxuLauncherState* state, const MxuTheme* theme) {
  (void)state;  // stand-in: the configuration page's shortcut table
  (void)theme;
}

void mxu_page_assist_chord_hint(MxuLauncherState* state, const MxuTheme* theme) {
  (void)state;  // stand-in: the psx chord hint
  (void)theme;
}

bool mxu_page_video_yes_no(const char* label, const MxuTheme* theme, const char* id, bool current, float width) {
  (void)label;  // stand-in: the arcade rows' yes/no toggle
  (void)theme;
  (void)id;
  (void)current;
  (void)width;
  return false;
}

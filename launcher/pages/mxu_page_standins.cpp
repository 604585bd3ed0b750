// Registry entries of panels whose pages come later: they draw nothing yet.
// Each says what is missing (grep "stand-in:").
#include "launcher/pages/mxu_page.h"

void mxu_page_controller_draw(MxuLauncherState* state, const MxuTheme* theme) {
  (void)state;
  (void)theme;  // stand-in: the controller panel
}

void mxu_page_audio_draw(MxuLauncherState* state, const MxuTheme* theme) {
  (void)state;
  (void)theme;  // stand-in: the audio panel
}

int mxu_page_input_visible(const MxuLauncherState* state) {
  (void)state;
  return 1;  // stand-in: the input panel's visibility
}

void mxu_page_input_draw(MxuLauncherState* state, const MxuTheme* theme) {
  (void)state;
  (void)theme;  // stand-in: the input panel
}

int mxu_page_system_visible(const MxuLauncherState* state) {
  (void)state;
  return 1;  // stand-in: the system panel's visibility
}

void mxu_page_system_draw(MxuLauncherState* state, const MxuTheme* theme) {
  (void)state;
  (void)theme;  // stand-in: the system panel
}

int mxu_page_solar_visible(const MxuLauncherState* state) {
  (void)state;
  return 1;  // stand-in: the solar panel's visibility
}

void mxu_page_solar_draw(MxuLauncherState* state, const MxuTheme* theme) {
  (void)state;
  (void)theme;  // stand-in: the solar panel
}

void mxu_page_hotkeys_draw(MxuLauncherState* state, const MxuTheme* theme) {
  (void)state;
  (void)theme;  // stand-in: the hotkeys panel
}

bool mxu_page_audio_has_options(const MxuLauncherState* state) {
  (void)state;
  return true;  // stand-in: the audio panel's extra-rows test (content height)
}

#include "launcher/pages/mxu_page_assist.h"
#include "launcher/pages/mxu_page_controller.h"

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


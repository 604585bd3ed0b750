// Registry entries of panels whose pages come later: they draw nothing yet.
// Each says what is missing (grep "stand-in:").
#include "launcher/pages/mxu_page.h"

void mxu_page_controller_config_draw(MxuLauncherState* state, const MxuTheme* theme) {
  (void)state;
  (void)theme;  // stand-in: the controller configuration page
}

void mxu_page_video_draw(MxuLauncherState* state, const MxuTheme* theme) {
  (void)state;
  (void)theme;  // stand-in: the video panel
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

bool mxu_page_audio_has_options(const MxuLauncherState* state) {
  (void)state;
  return true;  // stand-in: the audio panel's extra-rows test (content height)
}

#include "launcher/pages/mxu_page_video.h"

bool mxu_page_video_yes_no(const char* label, const MxuTheme* theme, const char* id, bool current, float width) {
  (void)label;  // stand-in: the arcade rows' yes/no toggle
  (void)theme;
  (void)id;
  (void)current;
  (void)width;
  return false;
}

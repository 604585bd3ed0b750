// Registry entries of panels whose pages come later: they draw nothing yet.
// Each says what is missing (grep "stand-in:").
#include "launcher/pages/mxu_page.h"

void mxu_page_controller_draw(MxuLauncherState* state, const MxuTheme* theme) {
  (void)state;
  (void)theme;  // stand-in: the controller panel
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


#include "launcher/mxu_setup_standins.h"

#include <imgui.h>

#include "launcher/mxu_model.h"
#include "launcher/mxu_theme.h"

char* mxu_ui_ellipsize_left(const char* text, float max_width, char* out, size_t size) {
  (void)max_width;  // stand-in: the panel registry's left ellipsis (the text uncut)
  return mxu_model_copy_text(out, size, text ? text : "");
}

void mxu_page_game_disc_verdict_table(MxuLauncherState* state, const MxuTheme* theme, float width) {
  (void)state;
  (void)width;
  const MxuColor& m = theme->muted;
  // stand-in: the game page's disc checklist
  ImGui::TextColored(ImVec4(m.r, m.g, m.b, m.a), "%s", "Disc checklist: not built yet.");
}

// Stand-in bodies of the launcher modules
// that the window side calls before they exist. Each says what is
// missing (grep "stand-in:").
#include "launcher/mxu_ui_standins.h"

#include <imgui.h>

#include <cstdio>

#include "launcher/mxu_verify.h"
#include "launcher/net/mxu_net.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"

namespace {
// One muted line naming a page that is not built yet.
void not_built(const MxuTheme* theme, const char* what) {
  const MxuColor& m = theme->muted;
  ImGui::TextColored(ImVec4(m.r, m.g, m.b, m.a), "%s", what);
}
}  // namespace

void assist_tools_page(MxuLauncherState* state, const MxuTheme* theme) {
  (void)state;
  not_built(theme, "Assist tools: not built yet.");  // stand-in: the assist tools page
}

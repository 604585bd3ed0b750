// The settings page's hotkeys panel.
#include "launcher/pages/mxu_page_hotkeys.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"
#include "launcher/pages/mxu_page.h"

// Draws a table of the hotkeys whose bits are set in a mask and lets the user start rebinding one.
// The draw function opens the child window and calls the body, which gets the mask, measures the
// names and fills the cells. A click stores the entry's index in the launcher state, and later
// frames read it back to highlight the waiting button. The order of these names matters, since the
// index is also the mask bit, the ImGui ID and the label slot.
const char* const g_mxu_hotkey_names[18] = {
    "Fullscreen",    "Reset",          "Pause",          "Pause (dimmed)",    "Fast-forward", "Window bigger",
    "Window smaller", "Volume up",     "Volume down",    "FPS readout",       "Toggle renderer", "Solar level up",
    "Solar level down", "Resume live solar", "Rewind",   "Save states menu",  "Open launcher", "Fast-forward toggle",
};

namespace {

ImVec4 v4(const MxuColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

}  // namespace

// The options only add bits to the base mask. 0x3800 is bits 11 to 13 and 0x10000 is bit 16, so
// 0x7FF with both options gives 0x13FFF; bits 14, 15 and 17 appear only when the console's own
// mask has them.
uint32_t mxu_page_hotkeys_mask(const MxuLauncherState* st) {
  uint32_t mask = st->console ? (uint32_t)st->console->hotkey_mask : 0x7FFu;
  if (st->opt_solar) mask |= 0x3800u;
  if (st->opt_hotkeys_extra) mask |= 0x10000u;
  return mask;
}

// Whole multiples of 280, then clamped: 600 gives 2, 279 gives 0 and is raised to 1, 1200 gives 4
// and is cut to 3.
int mxu_page_hotkeys_columns(float avail) { return std::max(1, std::min(3, (int)avail / 280)); }

void mxu_page_hotkeys_body(MxuLauncherState* st, const MxuTheme* t) {
  mxu_ui_section_header(mxu_ui_tr("HOTKEYS"));
  const uint32_t mask = mxu_page_hotkeys_mask(st);
  float name_w = 0;
  for (int k = 0; k < 18; k++)
    if (mask >> k & 1) name_w = std::max(name_w, std::ceil(ImGui::CalcTextSize(mxu_ui_tr(g_mxu_hotkey_names[k])).x));
  name_w += 16;

  const int columns = mxu_page_hotkeys_columns(ImGui::GetContentRegionAvail().x);
  if (!ImGui::BeginTable("hk", columns)) return;
  for (int k = 0; k < 18; k++) {
    if (!(mask >> k & 1)) continue;
    ImGui::TableNextColumn();
    ImGui::PushID(k);
    const float cell_x = ImGui::GetCursorPosX();
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(v4(t->muted), "%s", mxu_ui_tr(g_mxu_hotkey_names[k]));
    ImGui::SameLine(cell_x + name_w);
    // Read once before the button, so the colour push and pop stay paired even when the click
    // below changes the capture state.
    const bool capturing = st->hotkey_capture && st->hotkey_capture_index == k;
    const char* label = st->hotkey_labels[k][0] ? st->hotkey_labels[k] : mxu_ui_tr("(unbound)");
    if (capturing) ImGui::PushStyleColor(ImGuiCol_Text, v4(t->accent));
    char caption[64];
    snprintf(caption, sizeof caption, "%s###key", capturing ? mxu_ui_tr("[ press... ]") : label);
    const bool clicked = ImGui::Button(caption, ImVec2(130, 0));
    if (capturing) ImGui::PopStyleColor();
    if (clicked) {
      // One capture at a time: the controller and shortcut captures end.
      st->capture_active = 0;
      st->capture_hotkey = 0;
      st->hotkey_capture = 1;
      st->hotkey_capture_index = k;
    }
    ImGui::PopID();
  }
  ImGui::EndTable();
}

void mxu_page_hotkeys_draw(MxuLauncherState* st, const MxuTheme* t) {
  if (mxu_ui_begin_child("hotkeys", ImVec2(0, 0), MXU_CHILD_BORDER | MXU_CHILD_AUTO_Y, 0))
    mxu_page_hotkeys_body(st, t);
  ImGui::EndChild();
  ImGui::PopStyleColor();
}

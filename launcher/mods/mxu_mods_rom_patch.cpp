// The ROM PATCH section and the patch picker's completion.
#include "launcher/mods/mxu_mods_rom_patch.h"

#include <imgui.h>

#include <cstdio>
#include <cstring>

#include "launcher/mxu_picker.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"
#include "launcher/pages/mxu_page.h"

namespace {

// Draws the ROM patch panel and keeps the patch settings consistent with it. Browse hands the
// picker a callback that ends in mxu_cb_patch_file_picked, the checkbox toggles the stored choice,
// and Clear wipes it. A change that is accepted also empties the launch path and hash through
// forget_prepared, so an image prepared under the old choice is not reused. Refusals leave a
// message in the state, which the panel shows at its bottom.
ImVec4 col(const MxuColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// The next PLAY prepares the patched image again.
void forget_prepared(MxuLauncherState* st) {
  st->launch_path[0] = 0;
  st->launch_sha1[0] = 0;
}

}  // namespace

void mxu_cb_patch_file_picked(MxuLauncherState* st, const char* path) {
  if (!path || !st->opt_rom_patch) return;
  // The terminator needs a byte too, hence >=: a 512-byte field takes 511 characters.
  if (strlen(path) >= sizeof st->settings.patch_path) {
    // Cut, it would name another file or none: keep the old choice.
    snprintf(st->patch_message, sizeof st->patch_message, "%s",
             mxu_ui_tr("The patch file's path is too long (511 characters at most)."));
    return;
  }
  snprintf(st->settings.patch_path, sizeof st->settings.patch_path, "%s", path);
  forget_prepared(st);
  // An empty path switches the patch off, so this function never leaves it enabled without a file.
  st->settings.patch_enabled = path[0] ? 1 : 0;
  st->patch_message[0] = 0;
}

void mxu_mods_page_rom_patch(MxuLauncherState* st, const MxuTheme* theme) {
  if (!st->opt_rom_patch) return;
  MxuLauncherSettings& set = st->settings;
  ImGui::BeginChild("##rom_patch", ImVec2(0, 170), true);
  mxu_ui_section_header(mxu_ui_tr("ROM PATCH"));

  // The checkbox flips its value before we could refuse: it works on a copy.
  bool on = set.patch_enabled != 0;
  if (ImGui::Checkbox(mxu_ui_tr("Enable ROM patch"), &on)) {
    if (set.patch_path[0]) {
      set.patch_enabled = on ? 1 : 0;
      forget_prepared(st);
    } else {
      set.patch_enabled = 0;
      snprintf(st->patch_message, sizeof st->patch_message, "%s", mxu_ui_tr("Select a patch file first."));
    }
  }
  // Right-aligns the two buttons, 95 and 70 wide with a gap of 8. With 400 available and a start
  // at 8, Browse begins at 235 and Clear ends at 408.
  ImGui::SameLine(ImGui::GetContentRegionAvail().x + ImGui::GetCursorStartPos().x - 95 - 70 - 8);
  if (ImGui::Button(mxu_ui_tr("Browse..."), ImVec2(95, 28))) {
    mxu_picker_open(st, "Select ROM patch", {"*.ips", "*.ips32", "*.bps"}, "ROM patches",
                    [st](const char* path) { mxu_cb_patch_file_picked(st, path); });
  }
  ImGui::SameLine(0, 8);
  // Taken once, because Clear empties the path between BeginDisabled and EndDisabled; testing the
  // path again would leave the pair unbalanced.
  const bool have = set.patch_path[0] != 0;
  if (!have) ImGui::BeginDisabled();
  if (ImGui::Button(mxu_ui_tr("Clear"), ImVec2(70, 28))) {
    set.patch_enabled = 0;
    set.patch_path[0] = 0;
    set.patch_source_path[0] = 0;
    set.patched_sha1[0] = 0;
    set.patched_crc32[0] = 0;
    forget_prepared(st);
    st->patch_message[0] = 0;
  }
  if (!have) ImGui::EndDisabled();

  char shown[384];
  mxu_ui_ellipsize_left(set.patch_path[0] ? set.patch_path : mxu_ui_tr("No patch selected"),
                        ImGui::GetContentRegionAvail().x, shown, sizeof shown);
  ImGui::TextColored(col(theme->muted), "%s", shown);
  if (set.patch_path[0] && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", set.patch_path);
  if (st->patch_text) ImGui::TextWrapped("%s", st->patch_text);
  if (st->patch_message[0]) ImGui::TextColored(col(theme->accent), "%s", st->patch_message);
  ImGui::EndChild();
}

// The Transfer Pak: pak kinds and switch, the "tpak" panel, its cells and
// the cartridge body, the pickers' completions.
#include "launcher/pages/mxu_page_tpak.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/mxu_backend.h"
#include "launcher/mxu_model.h"
#include "launcher/mxu_picker.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"
#include "launcher/pages/mxu_page.h"

// Draws a Nintendo 64 Transfer Pak cell for each player whose pak is on and stores the edits made
// there in the launcher settings. Whether a pak is on is worked out afresh from two stored values,
// the player's override and cartridge path, and the kind row chosen from that supplies both the
// label and the body's draw function. Drawing runs from the panel through one cell per player to
// the cartridge body, whose buttons open pickers. A picked cartridge is written to the settings
// first and probed afterwards, so the cached cartridge info follows the path.
const MxuPakKind g_mxu_pak_kinds[2] = {
    {0, "None", nullptr},
    {1, "Transfer Pak", mxu_page_tpak_cart_panel},
};

// ---- pak switch ------------------------------------------------------------------------

namespace {

// Two upper bounds apply: the port count comes from the model, and 4 is the most players this code
// indexes in the settings arrays.
bool in_range(const MxuLauncherState* st, int i) { return i >= 0 && i < mxu_model_port_count(st) && i < 4; }

bool has_cart(const MxuLauncherState* st, int i) { return i >= 0 && i < 4 && st->settings.pak_cart_paths[i][0]; }

ImVec4 v4(const MxuColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }


}  // namespace

bool mxu_page_tpak_on(const MxuLauncherState* st, int i) {
  if (i < 0 || i >= 4) return false;
  // A negative override forces the pak off even with a cartridge path, while 0 leaves the decision
  // to the path: -1 with a path is off, 0 with a path is on, 0 without one is off.
  const i32 o = st->settings.pak_override[i];
  return o > 0 || (o == 0 && has_cart(st, i));
}

const MxuPakKind* mxu_page_tpak_kind(const MxuLauncherState* st, int i) {
  // An out-of-range player counts as off and so gets the "None" row, whose draw is null.
  return &g_mxu_pak_kinds[mxu_page_tpak_on(st, i) ? 1 : 0];
}

void mxu_page_tpak_set_enabled(MxuLauncherState* st, int i, bool on) {
  // Leaving early when nothing changes also preserves override 0, so a pak that is on through its
  // cartridge path is not pinned to 1.
  if (!in_range(st, i) || mxu_page_tpak_on(st, i) == on) return;
  st->settings.pak_override[i] = on ? 1 : -1;
}

int mxu_page_tpak_visible(const MxuLauncherState* st) {
  if (!st->opt_pak) return 0;
  const int n = mxu_model_port_count(st);
  // The loop may run past 4 if the model reports more ports; the kind lookup answers "None" for
  // those.
  for (int i = 0; i < n; i++)
    if (mxu_page_tpak_kind(st, i)->draw) return 1;
  return 0;
}

void mxu_page_tpak_kind_combo(MxuLauncherState* st, int i, float w) {
  const bool on = mxu_page_tpak_on(st, i);
  ImGui::PushID("pak");
  ImGui::SetNextItemWidth(w);
  if (ImGui::BeginCombo("##pakkind", mxu_ui_tr(mxu_page_tpak_kind(st, i)->label))) {
    if (ImGui::Selectable(mxu_ui_tr("None"), !on)) mxu_page_tpak_set_enabled(st, i, false);
    if (ImGui::Selectable(mxu_ui_tr("Transfer Pak"), on)) mxu_page_tpak_set_enabled(st, i, true);
    ImGui::EndCombo();
  }
  ImGui::PopID();
}

// ---- completions -----------------------------------------------------------------------------

void mxu_cb_cart_slot_picked(MxuLauncherState* st, int i, const char* path) {
  // Null leaves the slot untouched. An empty string does not: it clears the stored path but leaves
  // the override as it was.
  if (!path || !in_range(st, i)) return;
  mxu_model_copy_text(st->settings.pak_cart_paths[i], sizeof st->settings.pak_cart_paths[i], path);
  if (*path) st->settings.pak_override[i] = 1;
  // The probe gets no path argument, so the new path has to be in the settings before this call.
  mxu_model_probe_cart_info(st, i);
}

void mxu_cb_disc_info_path_picked(MxuLauncherState* st, int i, const char* path) {
  if (!path) return;
  mxu_model_set_cart_save_path(st, i, path);
}

void mxu_page_tpak_remove_cart(MxuLauncherState* st, int i) {
  if (in_range(st, i)) {
    st->settings.pak_cart_paths[i][0] = 0;
    st->settings.pak_save_paths[i][0] = 0;
    // With the path gone, override 0 reads as off, so the call at the end sees a change and stores
    // 1.
    st->settings.pak_override[i] = 0;
    mxu_model_probe_cart_info(st, i);
  }
  mxu_page_tpak_set_enabled(st, i, true);
}

// ---- cells -------------------------------------------------------------------------------------

void mxu_page_tpak_cart_panel(MxuLauncherState* st, const MxuTheme* t, int i) {
  if (i < 0 || i >= 4) return;
  // The body is at most 420 wide. The right column starts 100 in, so it gets the rest, but no less
  // than 80: 420 gives 320, and 150 gives 80 instead of 50.
  const float f = std::min(420.0f, ImGui::GetContentRegionAvail().x);
  const float u = std::max(80.0f, f - 100);
  const ImVec2 o = ImGui::GetCursorScreenPos();
  const bool cart = has_cart(st, i);
  const bool valid = st->cart_info_valid[i] != 0;
  const MxuCartInfo& info = st->cart_info[i];
  // The 26- and 28-pixel buttons are lower than the theme's framed text.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, 2));

  const MxuTexture& pak = g_mxu_textures.tpak_empty;
  if (pak.id && pak.width > 0 && pak.height > 0) {
    // The smaller ratio fits the art into 88 by 112 and keeps its proportions: a 176 by 112
    // texture scales by 0.5 to 88 by 56.
    const float s = std::min(88.0f / (float)pak.width, 112.0f / (float)pak.height);
    ImGui::Image((ImTextureID)(intptr_t)pak.id, ImVec2((float)pak.width * s, (float)pak.height * s));
  } else {
    ImGui::Dummy(ImVec2(88, 112));
  }

  // From here on, positions are offsets from the saved origin, so the size of the art cannot shift
  // the column.
  ImGui::SetCursorScreenPos(ImVec2(o.x + 100, o.y));
  // Icon 0 stands in for an empty slot, an invalid probe or a colour code outside 1 to 4, which
  // keeps the index within 0 to 4.
  const int icon = cart && valid && info.color_code >= 1 && info.color_code <= 4 ? info.color_code : 0;
  mxu_ui_image_fit(&g_mxu_textures.carts[icon], 28, 28);

  char line[160];
  const char* title = !cart ? "Empty" : valid && info.title[0] ? info.title : mxu_page_file_name(st->settings.pak_cart_paths[i]);
  ImGui::SetCursorScreenPos(ImVec2(o.x + 132, o.y + 2));
  // The buffer is shared by the title, the sub line and the save name; each is drawn before the
  // next overwrites it.
  ImGui::TextColored(v4(cart ? t->text_color : t->muted), "%s", mxu_ui_ellipsize_left(title, u - 32, line, sizeof line));
  char sub[96];
  if (!cart)
    snprintf(sub, sizeof sub, "No cartridge");
  else if (valid && info.save_text[0] && info.id_text[0])
    snprintf(sub, sizeof sub, "%s  \xC2\xB7  ID %s", info.save_text, info.id_text);
  else if (valid && info.save_text[0])
    snprintf(sub, sizeof sub, "%s", info.save_text);
  else
    snprintf(sub, sizeof sub, "No save data");
  ImGui::SetCursorScreenPos(ImVec2(o.x + 132, o.y + 2 + ImGui::GetFontSize() + 4));
  ImGui::TextColored(v4(t->muted), "%s", mxu_ui_ellipsize_left(sub, u - 32, line, sizeof line));

  ImGui::SetCursorScreenPos(ImVec2(o.x + 100, o.y + 48));
  // The completion captures the state pointer and the player by value, so it can run in a later
  // frame as long as the state still exists.
  if (ImGui::Button(mxu_ui_tr(cart ? "Change cartridge..." : "Insert cartridge..."), ImVec2(u, 28)))
    mxu_picker_open(st, "Select Game Boy cartridge", {"*.gb", "*.gbc"}, "Game Boy cartridge (.gb .gbc)",
                    [st, i](const char* path) { mxu_cb_cart_slot_picked(st, i, path); });
  if (cart) {
    ImGui::SetCursorScreenPos(ImVec2(o.x + 100, o.y + 80));
    if (ImGui::Button(mxu_ui_tr("Remove"), ImVec2(u, 26))) mxu_page_tpak_remove_cart(st, i);
  }
  // 122 is the 112-high art box plus a gap of 10.
  ImGui::SetCursorScreenPos(ImVec2(o.x, o.y + 122));
  if (!cart) {
    // Submitting an item after moving the cursor lets the window's content size take in the new
    // position.
    ImGui::Dummy(ImVec2(0, 0));
    ImGui::PopStyleVar();
    return;
  }

  ImGui::TextColored(v4(t->muted), "%s", mxu_ui_tr("Battery save"));
  const char* save = st->settings.pak_save_paths[i][0] ? mxu_page_file_name(st->settings.pak_save_paths[i])
                                                       : "Default (runtime chooses)";
  ImGui::TextUnformatted(mxu_ui_ellipsize_left(save, f, line, sizeof line));
  const float bw = (f - t->item_gap) / 2;
  if (ImGui::Button(mxu_ui_tr("Browse save..."), ImVec2(bw, 26)))
    mxu_picker_open(st, "Select battery save", {"*.srm"}, "Game Boy battery save (.srm)",
                    [st, i](const char* path) { mxu_cb_disc_info_path_picked(st, i, path); });
  ImGui::SameLine(0, t->item_gap);
  if (ImGui::Button(mxu_ui_tr("Use default"), ImVec2(bw, 26)) && in_range(st, i)) {
    // An empty save path means the default save.
    st->settings.pak_save_paths[i][0] = 0;
    mxu_model_probe_cart_info(st, i);
  }
  ImGui::PopStyleVar();
}

void mxu_page_tpak_tabs(MxuLauncherState* st, const MxuTheme* t, int i, float x) {
  char outer[16], inner[16];
  snprintf(outer, sizeof outer, "pk%d", i);
  snprintf(inner, sizeof inner, "pak%d", i);
  if (mxu_ui_begin_child(outer, ImVec2(x, 0), MXU_CHILD_AUTO_Y, 0)) {
    if (mxu_ui_begin_child(inner, ImVec2(x, 0), MXU_CHILD_BORDER | MXU_CHILD_BACKGROUND | MXU_CHILD_AUTO_Y, 0)) {
      ImGui::PushID(i);
      const MxuPakKind* kind = mxu_page_tpak_kind(st, i);
      char header[64];
      snprintf(header, sizeof header, "%s %d - %s", mxu_ui_tr("PLAYER"), i + 1, mxu_ui_tr(kind->label));
      // Only the bytes a to z are changed, so multi-byte UTF-8 letters in a translated label stay
      // intact.
      for (char* p = header; *p; p++)
        if (*p >= 'a' && *p <= 'z') *p = (char)(*p - 'a' + 'A');
      mxu_ui_section_header(header);
      if (kind->draw) kind->draw(st, t, i);
      ImGui::PopID();
    }
    // Dear ImGui needs EndChild whatever the begin call returned, so it stands outside the if,
    // with the colour pop beside it.
    ImGui::EndChild();
    ImGui::PopStyleColor();
  }
  ImGui::EndChild();
  ImGui::PopStyleColor();
}

void mxu_page_tpak_draw(MxuLauncherState* st, const MxuTheme* t) {
  int players[4], n = 0;
  const int ports = mxu_model_port_count(st);
  for (int i = 0; i < ports && n < 4; i++)
    if (mxu_page_tpak_on(st, i)) players[n++] = i;
  if (n == 0) return;
  const float g = t->panel_gap, w = ImGui::GetContentRegionAvail().x;
  // As many columns of at least 300 as fit, but no more than there are cells: width 940 and gap 10
  // give 950 / 310, so 3 columns for three or more players.
  const int cols = std::clamp((int)((w + g) / (g + 300)), 1, n);
  float cell = (w - (float)(cols - 1) * g) / (float)cols;
  if (cell < 1) cell = w;
  for (int k = 0; k < n; k++) {
    mxu_page_grid_place(k, cols, g);
    mxu_page_tpak_tabs(st, t, players[k], cell);
  }
}

// The settings page's solar sensor panel.
#include "launcher/pages/mxu_page_solar.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"
#include "launcher/pages/mxu_page.h"

// Draws the panel that chooses between live sunlight, looked up by postal code and country, and a
// fixed level. Live mode shows two text editors and the full-sun slider, fixed mode just the level
// slider. An editor works on a draft: Edit copies the setting into a global buffer, Save or Enter
// trims it back, and Cancel drops it. These globals must outlive the frame because the rows are
// rebuilt each time. When the state does not offer the sensor, the controls are still drawn but
// write nothing to the settings.
bool g_mxu_solar_zip_editing = false;
char g_mxu_solar_zip_edit[16] = {};
bool g_mxu_solar_cc_editing = false;
char g_mxu_solar_cc_edit[8] = {};

namespace {

ImVec4 v4(const MxuColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

bool blank(char c) { return c == ' ' || c == '\t'; }

// One text editor row: the value (or its placeholder) with "Edit", or the
// field with "Save" and "Cancel". Ids carry `suffix` ("" or "##cc").
struct Editor {
  const char* label;
  const char* field_id;
  // Dear ImGui derives a button's id from its caption, and both editors use the same captions.
  // "Edit" and "Edit##cc" look alike but are separate buttons.
  const char* suffix;
  float min_field;
  bool* editing;
  char* buffer;
  // Bounds both the draft and the settings field, so the two arrays must have the same size.
  size_t buffer_size;
  char* value;  // the settings field, buffer_size bytes
  const char* placeholder;  // shown muted while the value is empty
};

void id_of(char* out, size_t size, const char* caption, const char* suffix) {
  snprintf(out, size, "%s%s", mxu_ui_tr(caption), suffix);
}

void editor_row(const Editor& e, const MxuTheme* t, bool store) {
  ImGui::Dummy(ImVec2(0, 4));
  mxu_ui_row_label(e.label, t, 0);
  const float right = ImGui::GetWindowContentRegionMax().x;
  char id[64];
  if (!*e.editing) {
    ImGui::AlignTextToFramePadding();
    if (e.value[0])
      ImGui::TextColored(v4(t->text_color), "%s", e.value);
    else
      ImGui::TextColored(v4(t->muted), "%s", mxu_ui_tr(e.placeholder));
    ImGui::SameLine(right - 78);
    id_of(id, sizeof id, "Edit", e.suffix);
    if (ImGui::Button(id, ImVec2(78, 28))) {
      // Reloads the draft from the setting each time, so text left by an earlier Cancel does not
      // come back.
      snprintf(e.buffer, e.buffer_size, "%s", e.value);
      *e.editing = true;
    }
    return;
  }
  const float gap = t->item_gap;
  // 156 is the width of Save and Cancel, 78 each. With the right edge at 600, the cursor at 120
  // and a gap of 8, the field gets 600 - 120 - 156 - 16 = 308.
  ImGui::SetNextItemWidth(std::max(e.min_field, right - ImGui::GetCursorPosX() - 156 - 2 * gap));
  bool commit = ImGui::InputText(e.field_id, e.buffer, e.buffer_size, ImGuiInputTextFlags_EnterReturnsTrue);
  ImGui::SameLine(0, gap);
  id_of(id, sizeof id, "Save", e.suffix);
  // The button call stands alone and is not short-circuited, so Save is still drawn on the frame
  // where Enter commits.
  commit |= ImGui::Button(id, ImVec2(78, 28));
  ImGui::SameLine(0, gap);
  id_of(id, sizeof id, "Cancel", e.suffix);
  const bool cancel = ImGui::Button(id, ImVec2(78, 28));
  if (commit) {
    // Without `store` the editor closes and the draft is dropped.
    if (store) mxu_page_solar_trim(e.buffer, e.value, e.buffer_size);
    *e.editing = false;
  } else if (cancel) {
    *e.editing = false;
  }
}

// A label, then an integer slider 200 wide at the right edge.
bool slider_row(const char* label, const MxuTheme* t, const char* id, int* v, int lo, int hi, const char* format) {
  mxu_ui_row_label_w(label, t, 200);
  ImGui::SetNextItemWidth(200);
  // The flag also clamps values typed with Ctrl+click, which Dear ImGui otherwise lets past the
  // limits.
  return ImGui::SliderInt(id, v, lo, hi, format, ImGuiSliderFlags_AlwaysClamp);
}

}  // namespace

void mxu_page_solar_trim(const char* text, char* out, size_t size) {
  const char* a = text;
  while (blank(*a)) a++;
  // The end moves back no further than `a`, so text of blanks alone gives an empty result; " 90210
  // " gives "90210".
  const char* b = a + strlen(a);
  while (b > a && blank(b[-1])) b--;
  mxu_page_copy_cut(out, size, std::string(a, (size_t)(b - a)).c_str());
}

int mxu_page_solar_visible(const MxuLauncherState* st) { return st->opt_solar; }

void mxu_page_solar_body(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  const bool store = st->opt_solar != 0;
  mxu_ui_section_header(mxu_ui_tr("SOLAR SENSOR"));
  mxu_ui_row_label("Light source", t, 0);
  const float right = ImGui::GetWindowContentRegionMax().x;
  // Read before the buttons, so a click changes the check mark and the rows below from the next
  // frame on.
  const bool fixed = s.solar_fixed != 0;
  char caption[64];
  ImGui::SameLine(right - 2 * 96 - t->item_gap);
  // The id is taken from "###live" on alone, so it stays the same when the check mark or the
  // language changes the caption.
  snprintf(caption, sizeof caption, "%s%s###live", mxu_ui_tr("Live"), fixed ? "" : " ✓");
  if (ImGui::Button(caption, ImVec2(96, 28)) && store) s.solar_fixed = 0;
  mxu_ui_item_tooltip(mxu_ui_tr("Read the current sunlight where you are."));
  ImGui::SameLine(0, t->item_gap);
  snprintf(caption, sizeof caption, "%s%s###fixed", mxu_ui_tr("Fixed"), fixed ? " ✓" : "");
  if (ImGui::Button(caption, ImVec2(96, 28)) && store) s.solar_fixed = 1;
  mxu_ui_item_tooltip(mxu_ui_tr("Hold a chosen level. Makes no network request."));

  if (fixed) {
    ImGui::Dummy(ImVec2(0, 4));
    // Clamps a copy for display; an out-of-range setting is not rewritten until the slider is
    // moved.
    int level = std::clamp(s.solar_level, 0, 8);
    if (slider_row("Level", t, "##solarlevel", &level, 0, 8, "%d / 8") && store) s.solar_level = std::clamp(level, 0, 8);
    return;
  }

  editor_row({"Postal code", "##solarzip", "", 80, &g_mxu_solar_zip_editing, g_mxu_solar_zip_edit,
              sizeof g_mxu_solar_zip_edit, s.solar_postal_code, "(not set — sensor stays dark)"},
             t, store);
  editor_row({"Country", "##solarcc", "##cc", 60, &g_mxu_solar_cc_editing, g_mxu_solar_cc_edit,
              sizeof g_mxu_solar_cc_edit, s.solar_country, "us"},
             t, store);

  ImGui::Dummy(ImVec2(0, 4));
  // Zero or less counts as unset and shows 900, which is stored only once the slider moves.
  int sun = s.solar_full_sun > 0 ? s.solar_full_sun : 900;
  if (slider_row("Full sun", t, "##solarfullsun", &sun, 300, 1200, "%d W/m²") && store)
    s.solar_full_sun = std::clamp(sun, 300, 1200);
  mxu_ui_item_tooltip(mxu_ui_tr("Irradiance that reads as a full gauge. Lower it in winter or at high latitude."), 0,
                      true);
}

void mxu_page_solar_draw(MxuLauncherState* st, const MxuTheme* t) {
  if (mxu_ui_begin_child("solar", ImVec2(0, 0), MXU_CHILD_BORDER | MXU_CHILD_AUTO_Y, 0)) mxu_page_solar_body(st, t);
  ImGui::EndChild();
  ImGui::PopStyleColor();
}

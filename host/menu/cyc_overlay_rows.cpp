// The rows of the standard settings window: sub-page entries and setting
// rows drawn on the window's draw list over one full-width selectable each,
// so a row can hold wrapped text of any height; value texts by row kind.
#include "host/menu/cyc_overlay_menu.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Draws the settings rows of the current menu page with ImGui and turns hovers and clicks on them
// into changes of the menu's own state. For a setting row, cyc_overlay_rows has
// cyc_overlay_value_text format the value, measures the texts to get the row height, places one
// selectable of that height and paints over it. Values come from the menu's callbacks on each
// call, so nothing is cached here. current_row and in_section are set before cyc_menu_activate,
// which is given no row.
void cyc_overlay_value_text(CycMenu* m, const CycMenuSetting* r, char* out, size_t size) {
  if (!out || size == 0) return;
  out[0] = 0;
  if (!m || !r) return;
  const CycMenuCallbacks& cb = m->callbacks;
  switch (r->kind) {
    case CYC_MENU_ACTION: snprintf(out, size, "OPEN"); return;
    case CYC_MENU_COLOUR: snprintf(out, size, "Elegir"); return;
    case CYC_MENU_CUSTOMISE: snprintf(out, size, "Personalizar"); return;
    case CYC_MENU_TEXT: {
      char buf[128] = {};
      if (!cb.get_text || !cb.get_text(m->user_data, r, buf, sizeof buf) || !buf[0]) {
        snprintf(out, size, "(not set)");
      } else {
        // The callback may have filled all 128 bytes, so the last one is forced to zero before %s
        // reads the buffer.
        buf[sizeof buf - 1] = 0;
        snprintf(out, size, "%s", buf);
      }
      return;
    }
    default: break;
  }
  int v = 0;
  if (!cb.get_value || !cb.get_value(m->user_data, r, &v)) {
    snprintf(out, size, "Unavailable");
    return;
  }
  if (r->kind == CYC_MENU_TOGGLE) {
    snprintf(out, size, "%s", v ? "S\xC3\xAD" : "No");
    return;
  }
  if (r->kind == CYC_MENU_CHOICE && r->choice_labels) {
    // Without an explicit count the labels span min to max inclusive: min 2 and max 5 give 4. The
    // 64-bit arithmetic keeps max - min from overflowing.
    const i64 n = r->choice_count ? (i64)r->choice_count : (i64)r->max - r->min + 1;
    i64 at = -1;
    if (r->choice_values) {
      for (i64 k = 0; k < n; k++)
        if (r->choice_values[k] == v) {
          at = k;
          break;
        }
    } else {
      // With no value table the labels follow the range, so value 4 with min 2 picks index 2.
      at = (i64)v - r->min;
    }
    if (at < 0 || at >= n || !r->choice_labels[at])
      snprintf(out, size, "Unavailable");
    else
      snprintf(out, size, "%s", r->choice_labels[at]);
    return;
  }
  snprintf(out, size, "%d", v);
}

// Opaque-as-given colour, not faded by ImGui's disabled alpha.
static u32 col(CycMenuColour c, float alpha_mul = 1.0f) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a * alpha_mul));
}

static void draw_text(ImDrawList* dl, ImVec2 pos, u32 colour, const char* text, float wrap) {
  if (!text || !text[0] || (colour & IM_COL32_A_MASK) == 0) return;
  dl->AddText(ImGui::GetFont(), ImGui::GetFontSize(), pos, colour, text, nullptr, wrap);
}

void cyc_overlay_rows(CycMenu* m, const CycMenuTheme* t) {
  if (!m) return;
  const u64 n = cyc_menu_row_at(m, ~0ull, nullptr, nullptr, nullptr);
  const CycMenuCallbacks& cb = m->callbacks;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImGuiStyle& style = ImGui::GetStyle();
  for (u64 i = 0; i < n; i++) {
    const CycMenuSetting* r = nullptr;
    const char* name = nullptr;
    size_t name_len = 0;
    if (!cyc_menu_row_at(m, i, &r, &name, &name_len)) continue;
    const bool selected = m->in_section && i == m->current_row;
    if (!r) {
      if (!name || name_len == 0) continue;
      char label[112];
      // The name is cut by length, not by a terminator: at most 95 characters, the three of the
      // suffix and the zero take 99 of the 112 bytes.
      snprintf(label, sizeof label, "%.*s  >", (int)std::min<size_t>(name_len, 95), name);
      ImGui::PushID((int)i);
      const bool activated = ImGui::Selectable(label, selected, 0, ImVec2(0, t->row_height));
      if (activated) {
        m->current_row = i;
        m->in_section = 1;
        // Once a sub-page is entered, n and i belong to the page just left, so drawing stops for
        // this frame; the ID is popped first to keep ImGui's stack balanced.
        if (cyc_menu_enter(m, i)) {
          ImGui::PopID();
          return;
        }
      } else if (ImGui::IsItemHovered()) {
        m->current_row = i;
        m->in_section = 1;
      }
      ImGui::PopID();
      continue;
    }

    const bool available = cb.is_available ? cb.is_available(m->user_data, r) != 0 : true;
    char value[128];
    cyc_overlay_value_text(m, r, value, sizeof value);
    ImGui::PushID((int)i);
    if (!available) ImGui::BeginDisabled();

    const ImVec2 p0 = ImGui::GetCursorScreenPos();
    const bool has_help = r->help && r->help[0];
    const bool integer = r->kind == CYC_MENU_INTEGER;
    const float g = t->row_height + (has_help ? t->item_spacing : 0);
    const float F = style.FramePadding.y * 2 + ImGui::GetFontSize();
    const float bw = std::max(0.75f * t->row_height, F);
    // Width kept free at the right for the two step buttons, their 6 pixel gap and a margin. With
    // bw 30 and item_spacing 8 this is 74.
    const float B = integer ? 2 * bw + 6 + t->item_spacing : 0;
    const float tw = std::max(ImGui::GetContentRegionAvail().x - 2 * t->text_inset, 24.0f);
    const float vw = std::ceil(ImGui::CalcTextSize(value).x);
    // The label wraps in what the value and buttons leave: tw 568, a value 50 wide, no buttons and
    // an inset of 16 give 502. The floor of 24 keeps the wrap width positive in a narrow window.
    const float lw = std::max(tw - vw - B - t->text_inset, 24.0f);
    const char* label = r->label ? r->label : "";
    float lh = ImGui::CalcTextSize(label, nullptr, false, lw).y;
    if (integer) lh = std::max(lh, F);
    const float h2 = has_help ? ImGui::CalcTextSize(r->help, nullptr, false, tw).y + 2 : 0;
    // Grows with wrapped text but not below g: spacing 8, a label of 17 and help of 17 + 2 give
    // 52, which beats a minimum of 48.
    const float row_h = std::max(g, 2 * t->item_spacing + lh + h2);

    // Lets the step buttons and the edit field, placed later inside this row, take the mouse from
    // the selectable under them.
    const ImGuiSelectableFlags sflags =
        integer || r->kind == CYC_MENU_TEXT ? ImGuiSelectableFlags_AllowItemOverlap : ImGuiSelectableFlags_None;
    const bool activated = ImGui::Selectable("##setting", selected, sflags, ImVec2(0, row_h));
    const bool hovered = ImGui::IsItemHovered();
    const float right = ImGui::GetItemRectMax().x;
    // Where the next row starts; the widgets placed by hand below move the cursor and must put it
    // back here.
    const ImVec2 after = ImGui::GetCursorScreenPos();
    if (activated) {
      m->current_row = i;
      m->in_section = 1;
      // A click on an integer row only selects it, as the direction comes from its - and +
      // buttons.
      if (!integer) cyc_menu_activate(m, 1, true, false);
    } else if (hovered) {
      m->current_row = i;
      m->in_section = 1;
    }

    draw_text(dl, ImVec2(p0.x + t->text_inset, p0.y + t->item_spacing),
              available ? col(t->text) : col(t->text_dim, 0.65f), label, lw);
    const bool field = r->kind == CYC_MENU_TEXT && selected && available && m->text_edit;
    if (!field)
      draw_text(dl, ImVec2(right - t->text_inset - vw - B, p0.y + t->item_spacing),
                selected && available ? col(t->accent) : col(t->text_dim), value, 0);
    int cv = 0;
    if (r->kind == CYC_MENU_COLOUR && cb.get_value && cb.get_value(m->user_data, r, &cv)) {
      const float s = std::max(ImGui::GetFontSize(), 12.0f);
      const ImVec2 a(right - t->text_inset - vw - s - 10, p0.y + t->item_spacing);
      const u32 c = (u32)cv;
      // The value is read as 0xRRGGBB, so 0xFF8000 paints 255, 128, 0; higher bits are ignored and
      // the swatch is opaque.
      dl->AddRectFilled(a, ImVec2(a.x + s, a.y + s), IM_COL32((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, 255));
      dl->AddRect(a, ImVec2(a.x + s, a.y + s), col(t->text_dim), 0, 0, 1.0f);
    }
    if (has_help)
      draw_text(dl, ImVec2(p0.x + t->text_inset, p0.y + t->item_spacing + lh + 2), col(t->text_dim), r->help, tw);

    if (field) {
      ImGui::SetNextItemWidth(200);
      ImGui::SetCursorScreenPos(ImVec2(right - t->text_inset - 200, p0.y + (row_h - F) / 2));
      if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
      if (ImGui::InputText("##edit", m->edit_buffer, sizeof m->edit_buffer,
                           ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll)) {
        // Enter ends the edit even when set_text refuses the text; only an accepted one is
        // reported as saved.
        if (cb.set_text && cb.set_text(m->user_data, r, m->edit_buffer)) cyc_menu_saved(m);
        m->text_edit = 0;
      } else if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
        m->text_edit = 0;
      } else if (ImGui::IsAnyItemActive() && !ImGui::IsItemActive()) {
        m->text_edit = 0;
      }
      ImGui::SetCursorScreenPos(after);
    }
    if (integer && available) {
      ImGui::SetCursorScreenPos(ImVec2(right - t->item_spacing - 2 * bw - 6, p0.y + t->item_spacing));
      if (ImGui::Button("-", ImVec2(bw, F))) {
        m->current_row = i;
        m->in_section = 1;
        cyc_menu_activate(m, -1, true, false);
      }
      ImGui::SameLine(0, 6);
      if (ImGui::Button("+", ImVec2(bw, F))) {
        m->current_row = i;
        m->in_section = 1;
        cyc_menu_activate(m, 1, true, false);
      }
      ImGui::SetCursorScreenPos(after);
    }
    // available was read once at the top of the row, so this matches BeginDisabled even if an
    // activation has changed the setting since.
    if (!available) ImGui::EndDisabled();
    ImGui::PopID();
  }
}

// The overlay's frame: the theme and its push into ImGui's style, the
// standard settings window (dim, placement, header, wide and narrow layouts,
// footer), the toast, and the hand-over to the arcade pause skin for a menu
// that is the single section "Pausa".
//
// Sections: 1. theme, 2. toast and pause font, 3. the standard window.
#include "host/menu/cyc_overlay_menu.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

// ---------------------------------------------------------------- 1. theme

CycMenuTheme cyc_overlay_theme_for_console(const char* tag) {
  (void)tag;  // every console gets the NES look: the only one this build carries
  // Value initialisation zeroes every slot and metric that gets no value below, so an unset colour
  // is fully transparent black.
  CycMenuTheme t{};
  t.window_bg = {0.025f, 0.027f, 0.039f, 1};
  t.pane_bg = {0.055f, 0.070f, 0.105f, 1};
  t.header_hovered = {0.105f, 0.160f, 0.250f, 1};
  t.button = {0.070f, 0.100f, 0.155f, 1};
  t.header = {0.500f, 0.160f, 0.100f, 1};
  t.border = {0.310f, 0.760f, 0.970f, 1};
  t.active = {0.650f, 0.180f, 0.100f, 1};
  t.accent = {0.310f, 0.760f, 0.970f, 1};
  t.text = {1, 1, 1, 1};
  t.text_dim = {0.730f, 0.760f, 0.810f, 1};
  t.item_spacing = 8;
  t.text_inset = 16;
  t.window_padding = 24;
  t.frame_rounding = 0;
  t.window_rounding = 0;
  t.row_height = 44;
  return t;
}

// The multiplier touches alpha alone, so a panel can fade without its colour shifting.
static ImVec4 v4(CycMenuColour c, float alpha_mul = 1.0f) { return ImVec4(c.r, c.g, c.b, c.a * alpha_mul); }

// Opacity reaches the window and pane backgrounds only; text, borders and buttons keep their full
// strength. At 0.5 the window background gets an alpha of 0.49 and the panes 0.48. The pushes are
// undone by literal counts in pop_theme and at the end of cyc_overlay_pause_menu, so adding or
// removing one here means changing both places.
void cyc_overlay_apply_theme(const CycMenuTheme* t, float opacity) {
  const ImGuiStyle& st = ImGui::GetStyle();
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, t->window_rounding);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, t->frame_rounding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 3.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, t->frame_rounding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(t->window_padding, t->window_padding));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(t->item_spacing, t->item_spacing));
  // Pushing the current value back changes nothing on screen, but it counts towards the eight
  // variables that get popped.
  ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, st.ScrollbarSize);
  ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, st.GrabMinSize);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, v4(t->window_bg, opacity * 0.98f));
  ImGui::PushStyleColor(ImGuiCol_ChildBg, v4(t->pane_bg, opacity * 0.96f));
  ImGui::PushStyleColor(ImGuiCol_Border, v4(t->border));
  ImGui::PushStyleColor(ImGuiCol_Text, v4(t->text));
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, v4(t->text_dim));
  ImGui::PushStyleColor(ImGuiCol_Header, v4(t->header));
  ImGui::PushStyleColor(ImGuiCol_HeaderHovered, v4(t->header_hovered));
  ImGui::PushStyleColor(ImGuiCol_HeaderActive, v4(t->active));
  ImGui::PushStyleColor(ImGuiCol_Button, v4(t->button));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, v4(t->header));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, v4(t->active));
}

// Must match the pushes in cyc_overlay_apply_theme exactly: too few pops leak the style into later
// windows, too many break ImGui's style stack.
static void pop_theme() {
  ImGui::PopStyleColor(11);
  ImGui::PopStyleVar(8);
}

// ---------------------------------------------------- 2. toast and pause font

void cyc_overlay_toast(CycMenu* m, const CycMenuTheme* t) {
  const ImVec2 d = ImGui::GetIO().DisplaySize;
  if (d.x <= 0 || d.y <= 0) return;
  // The pivot (0.5, 0) puts the middle of the top edge at this point, so the toast stays centred
  // whatever width its text gives it.
  ImGui::SetNextWindowPos(ImVec2(d.x / 2, t->window_padding), ImGuiCond_Always, ImVec2(0.5f, 0));
  // This overrides the alpha of the background colour pushed below, so the pane colour supplies
  // only the hue.
  ImGui::SetNextWindowBgAlpha(m->opacity * 0.92f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, t->window_rounding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(t->window_padding, t->text_inset));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, v4(t->pane_bg));
  ImGui::PushStyleColor(ImGuiCol_Border, v4(t->accent, 0.85f));
  ImGui::PushStyleColor(ImGuiCol_Text, v4(t->text));
  // Without mouse, focus and navigation the toast cannot take input from the menu it may appear
  // over.
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoMouseInputs | ImGuiWindowFlags_NoFocusOnAppearing |
                                 ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus;
  if (ImGui::Begin("##morvex-runtime-ui-toast", nullptr, flags)) {
    if (m->toast_title[0]) {
      ImGui::PushStyleColor(ImGuiCol_Text, v4(t->accent));
      ImGui::TextUnformatted(m->toast_title);
      ImGui::PopStyleColor();
    }
    if (m->toast_body[0]) {
      if (m->toast_title[0]) ImGui::Separator();
      ImGui::TextUnformatted(m->toast_body);
    }
  }
  // ImGui wants End after every Begin, even one that returned false, so it stays outside the
  // block.
  ImGui::End();
  ImGui::PopStyleColor(3);
  ImGui::PopStyleVar(3);
}

// The comparison is exact, so the font has to be in the atlas under this very name. The fallback
// is the font current at the time of the call.
ImFont* cyc_overlay_pause_font() {
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  for (ImFont* f : atlas->Fonts) {
    const char* name = f->ConfigData ? f->ConfigData->Name : "<unknown>";
    if (strcmp(name, "Arcade Pause") == 0) return f;
  }
  return ImGui::GetFont();
}

// ------------------------------------------------------ 3. the standard window

void cyc_overlay_count_down_status(CycMenu* m) {
  // Converts real time to 60ths of a second, so 180 ticks last three seconds at any frame rate. At
  // 144 Hz a frame adds about 0.42: the first two frames only build up the fraction, the third
  // reaches 1.25, takes off one tick and keeps 0.25.
  const float t = ImGui::GetIO().DeltaTime * 60.0f;
  if (t <= 0) return;
  const float a = t + m->status_tick_fraction;
  // Ending here first also keeps the unsigned subtraction below from wrapping, since the whole
  // part is then smaller than the ticks left.
  if (a >= (float)m->status_ticks) {
    m->status_ticks = 0;
    m->status_tick_fraction = 0;
  } else {
    const float whole = std::floor(a);
    m->status_ticks -= (u32)whole;
    m->status_tick_fraction = a - whole;
  }
}

// Shared by both layouts. Hovering is enough to switch section; a click also moves on to the
// section's page when enter_on_activate is set, which only the narrow layout needs because it
// shows one pane at a time.
static void section_list(CycMenu* m, const CycMenuTheme* t, bool enter_on_activate) {
  for (u64 i = 0; i < m->section_count; i++) {
    ImGui::PushID((int)i);
    const bool current = i == m->current_section;
    const bool activated = ImGui::Selectable(m->sections[i], current, 0, ImVec2(0, t->row_height));
    const bool hovered = ImGui::IsItemHovered();
    // Without the test for the current section, a resting mouse pointer would reset the page and
    // the selected row on every frame.
    if ((activated || hovered) && !current) {
      m->current_section = i;
      // The sub-page path belongs to the section being left. It is cleared before the first row is
      // selected, because that choice looks at the current page.
      m->path[0] = 0;
      m->depth = 0;
      cyc_menu_select_first(m);
    }
    // Kept apart from the switch above: hovering has usually made the section current already by
    // the time the click arrives.
    if (activated && enter_on_activate) m->in_section = 1;
    ImGui::PopID();
  }
}

// Takes one of three ways: a closed menu shows at most its toast, a menu with the single section
// "Pausa" goes to the pause skin, and any other gets the standard window. The theme is a local
// copy, which the later steps may scale or recolour.
void cyc_overlay_draw(CycMenu* m, float x, float y, float w, float h) {
  if (!m || !ImGui::GetCurrentContext()) return;
  if (!m->open) {
    if (m->toast_title[0] || m->toast_body[0]) {
      const CycMenuTheme t = cyc_overlay_theme_for_console(m->console_tag);
      cyc_overlay_toast(m, &t);
    }
    return;
  }
  CycMenuTheme t = cyc_overlay_theme_for_console(m->console_tag);
  const ImVec2 d = ImGui::GetIO().DisplaySize;
  const float W = d.x, H = d.y;
  if (W <= 0 || H <= 0) return;

  if (m->section_count == 1 && strcmp(m->sections[0], "Pausa") == 0) {
    // Clips the picture to the window; an empty result falls back to the whole window. With W =
    // 1280, x = -40 and w = 1360 the edges become 0 and 1280.
    float left = std::min(std::max(x, 0.0f), W), right = std::min(std::max(x + w, left), W);
    float top = std::min(std::max(y, 0.0f), H), bottom = std::min(std::max(y + h, top), H);
    if (w <= 0 || h <= 0 || right <= left || bottom <= top) left = 0, right = W, top = 0, bottom = H;
    cyc_overlay_pause_menu(m, &t, d, ImVec2(left, top), ImVec2(right - left, bottom - top));
    // The pause skin has recoloured the theme by now, so the toast follows its black and white
    // look.
    if (m->toast_title[0] || m->toast_body[0]) cyc_overlay_toast(m, &t);
    return;
  }

  // One factor scales both metrics and text. 1280 x 720 gives 1.0, 1920 x 1080 would give 1.5 and
  // is held at 1.25, and 640 x 480 is raised to 0.75.
  const float o = std::clamp(std::min(W / 960.0f, H / 720.0f), 0.75f, 1.25f);
  t.item_spacing *= o;
  t.text_inset *= o;
  t.window_padding *= o;
  t.row_height *= o;

  // The background draw list lies behind all ImGui windows, so this dims the picture and not the
  // menu.
  ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(W, H),
                                                IM_COL32(0, 0, 0, (int)std::lround(m->dim_alpha * 255.0f)));
  const float margin = std::clamp(std::min(W, H) * 0.025f, 8.0f, 24.0f);
  ImGui::SetNextWindowPos(ImVec2(W / 2, H / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  // The lower bound of 1 matters because ImGui reads a size of 0 as a request to fit the contents.
  ImGui::SetNextWindowSize(ImVec2(std::max(std::min(W - 2 * margin, 900 * o), 1.0f),
                                  std::max(std::min(H - 2 * margin, 640 * o), 1.0f)),
                           ImGuiCond_Always);
  // Pushed before Begin, which reads padding, rounding and border size, and popped only after the
  // colour editor so that its popup inherits the look.
  cyc_overlay_apply_theme(&t, m->opacity);
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                           ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                           ImGuiWindowFlags_NoSavedSettings;
  // The model moves the selection itself, so ImGui's own navigation is let in only while a text or
  // colour editor is open.
  if (!(m->text_edit || m->colour_editor)) flags |= ImGuiWindowFlags_NoNavInputs;
  if (ImGui::Begin("##morvex-runtime-ui", nullptr, flags)) {
    const ImVec2 wp = ImGui::GetWindowPos(), ws = ImGui::GetWindowSize();
    // A 400 x 800 display gives a scale of 0.75 and a window 380 wide, below the limit of 480, and
    // so the narrow layout.
    const bool wide = ws.x >= 640 * o;
    ImGui::SetWindowFontScale(o);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRect(ImVec2(wp.x + 4, wp.y + 4), ImVec2(wp.x + ws.x - 4, wp.y + ws.y - 4), IM_COL32(75, 195, 250, 255), 0,
                0, 2.0f);
    for (int k = 0; k < 12; k++) {
      const ImVec2 a(wp.x + 18 + 12 * k, wp.y + ws.y - 13);
      dl->AddRectFilled(a, ImVec2(a.x + 7, a.y + 7), k % 3 == 0 ? IM_COL32(240, 85, 45, 255) : IM_COL32(55, 165, 245, 255));
    }
    const char* title = m->title && m->title[0] ? m->title : "Settings";
    ImGui::PushStyleColor(ImGuiCol_Text, v4(t.accent));
    ImGui::TextUnformatted(title);
    ImGui::PopStyleColor();
    if (m->platform && m->platform[0]) {
      const float tw = std::ceil(ImGui::CalcTextSize(title).x), pw = std::ceil(ImGui::CalcTextSize(m->platform).x);
      // Three paddings stand for both window edges and the gap between the texts. With a padding
      // of 24, a title of 200 and a platform of 100 need more than 372 pixels; otherwise the
      // platform is left out.
      if (ws.x > tw + pw + 3 * t.window_padding) {
        ImGui::SameLine();
        ImGui::SetCursorPosX(ws.x - ImGui::GetStyle().WindowPadding.x - pw);
        ImGui::TextUnformatted(m->platform);
      }
    }
    ImGui::Separator();

    const float footer = ImGui::GetFontSize() + ImGui::GetStyle().ItemSpacing.y + t.window_padding + 2;
    // A child height of 0 or less means "fill what is left" to ImGui and would cover the footer,
    // hence the minimum of 1.
    const float body = std::max(ImGui::GetContentRegionAvail().y - footer, 1.0f);
    char crumb[CYC_MENU_BREADCRUMB];
    if (wide) {
      const float sw = std::clamp(ws.x * 0.23f, 136 * o, 190 * o);
      ImGui::BeginChild("##sections", ImVec2(sw, body), true);
      section_list(m, &t, false);
      ImGui::EndChild();
      ImGui::SameLine();
      ImGui::BeginChild("##items", ImVec2(0, body), true);
      if (m->path[0]) {
        if (ImGui::SmallButton("< Back")) cyc_menu_back(m);
        ImGui::SameLine();
      }
      cyc_menu_breadcrumb(m, crumb);
      ImGui::PushStyleColor(ImGuiCol_Text, v4(t.accent));
      ImGui::TextUnformatted(crumb);
      ImGui::PopStyleColor();
      ImGui::Separator();
      cyc_overlay_rows(m, &t);
      ImGui::EndChild();
    } else {
      ImGui::BeginChild("##content", ImVec2(0, body), true);
      if (!m->in_section) {
        section_list(m, &t, true);
      } else {
        if (ImGui::SmallButton("< Back")) {
          // cyc_menu_back only climbs sub-pages, so leaving the section's top page for the section
          // list is done by hand. The rows of this frame are still drawn; the list shows from the
          // next one.
          if (m->path[0]) {
            cyc_menu_back(m);
          } else {
            m->current_row = 0;
            m->path[0] = 0;
            m->in_section = 0;
            m->depth = 0;
          }
        }
        ImGui::SameLine();
        cyc_menu_breadcrumb(m, crumb);
        ImGui::TextUnformatted(crumb);
        ImGui::Separator();
        cyc_overlay_rows(m, &t);
      }
      ImGui::EndChild();
    }

    ImGui::Separator();
    ImGui::TextUnformatted("Esc: Reanudar");
    if (m->status_ticks > 0) {
      ImGui::SameLine();
      ImGui::PushStyleColor(ImGuiCol_Text, v4(t.accent));
      ImGui::TextUnformatted(m->status_text);
      ImGui::PopStyleColor();
      // Counted after drawing, so the text still shows in the frame in which its time runs out.
      cyc_overlay_count_down_status(m);
    }
    ImGui::SameLine();
    const float bw = std::ceil(ImGui::CalcTextSize("Reanudar").x) + 2 * t.window_padding;
    ImGui::SetCursorPosX(ws.x - ImGui::GetStyle().WindowPadding.x - bw);
    // Closing here is fine in the middle of the frame: the End and the pops below run regardless
    // of the menu's state.
    if (ImGui::Button("Reanudar", ImVec2(bw, 0))) cyc_menu_close(m);
  }
  ImGui::End();
  // Called after End so that the popup does not nest in this window. Without a canvas the editor
  // fits its own onto the display.
  cyc_overlay_color_editor(m, &t, nullptr);
  pop_theme();
  if (m->toast_title[0] || m->toast_body[0]) cyc_overlay_toast(m, &t);
}

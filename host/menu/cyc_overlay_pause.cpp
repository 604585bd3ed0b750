// The arcade pause skin and the colour editor: the menu painted on the
// 960 x 900 arcade canvas in white text and white-bordered black panels with
// the game's drawing helpers, and the HSV editor of a colour pick or of the
// sprite's three colours, which reads its keys through ImGui itself.
//
// Sections: 1. canvas and value texts, 2. pause skin, 3. colour editor,
// 4. sprite preview and colour square.
#include "host/menu/cyc_overlay_menu.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/arcade_color_preview.h"

namespace {

constexpr u32 k_white = IM_COL32(255, 255, 255, 255);
constexpr u32 k_black = IM_COL32(0, 0, 0, 255);

// Masking drops the top byte and the alpha is always full, so 0xFF8000 becomes opaque (255, 128,
// 0).
u32 packed_rgb(u32 rgb) { return IM_COL32((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255); }

// Accepts a null row, which is what sub-page entries carry, and a row without an id; neither
// matches anything.
bool id_is(const CycMenuSetting* r, const char* id) { return r && r->id && strcmp(r->id, id) == 0; }

// Turns canvas units into window pixels: with an origin of 256 and a scale of 0.8, x = 480 lands
// on pixel 640.
ImVec2 canvas_point(const ArcadeCanvas& c, float x, float y) {
  return ImVec2(c.origin_x + x * c.scale, c.origin_y + y * c.scale);
}

}  // namespace

// --------------------------------------------- 1. canvas and value texts

ArcadeCanvas cyc_overlay_fit_canvas(float x, float y, float w, float h, ImDrawList* list, ImFont* font, int language) {
  // The tighter side decides the scale and the other is centred. In 1280 x 720 the factors are
  // 1.33 and 0.8, so the canvas is 768 wide and starts at x = 256.
  ArcadeCanvas c{};
  const float s = std::min(h / 900.0f, w / 960.0f);
  // An empty or negative area ends as scale 0, which the painting code tests before it draws text
  // or panels.
  c.scale = s > 0 ? s : 0;
  c.origin_x = x + (w - 960 * c.scale) / 2;
  c.origin_y = y + (h - 900 * c.scale) / 2;
  c.draw_list = list;
  c.font = font;
  c.language = language;
  return c;
}

// Handles the rows with wording of their own first and leaves the rest, including non-colour rows
// whose value could not be read, to cyc_overlay_value_text. The output is terminated on every
// path, even for a null menu or row.
void cyc_overlay_pause_value_text(CycMenu* m, const CycMenuSetting* r, char out[96], u32* swatch) {
  if (swatch) *swatch = 0;
  out[0] = 0;
  if (!m || !r) return;
  int v = 0;
  const bool got = m->callbacks.get_value && m->callbacks.get_value(m->user_data, r, &v);
  if (r->kind == CYC_MENU_COLOUR) {
    if (!got) {
      snprintf(out, 96, "-");
      return;
    }
    snprintf(out, 96, "#%06X", (unsigned)v & 0xFFFFFFu);
    // The packed colour is opaque, so even black is non-zero and 0 can stand for "no swatch".
    if (swatch) *swatch = packed_rgb((u32)v);
    return;
  }
  if (got) {
    if (id_is(r, "display.fullscreen")) {
      snprintf(out, 96, "%s", v ? "COMPLETA" : "VENTANA");
      return;
    }
    if (id_is(r, "cyc.arcade.frame_mode")) {
      static const char* const k_modes[5] = {"NO", "CL\xC3\x81SICO", "GABINETE", "PIXELADO", "MET\xC3\x81LICO"};
      // Any value outside 1 to 4 falls back to the first name, which keeps the index inside the
      // table.
      snprintf(out, 96, "%s", k_modes[v >= 1 && v <= 4 ? v : 0]);
      return;
    }
    if (id_is(r, "cyc.arcade.target_fps")) {
      snprintf(out, 96, "%d", v);
      return;
    }
    if (id_is(r, "audio.volume") || id_is(r, "cyc.arcade.music_volume") || id_is(r, "cyc.arcade.shadow_intensity") ||
        id_is(r, "cyc.arcade.filter_intensity")) {
      snprintf(out, 96, "%d%%", v);
      return;
    }
  }
  cyc_overlay_value_text(m, r, out, 96);
}

// ---------------------------------------------------------- 2. pause skin

// The text a row or sub-page entry shows on the pause skin.
static std::string entry_text(CycMenu* m, const CycMenuSetting* r, const char* name, size_t name_len) {
  // A sub-page name points into a row's longer path and does not end at a terminator, so its
  // length has to be used.
  if (!r) return name ? std::string(name, name_len) : std::string();
  static const struct {
    const char* id;
    const char* text;
  } k_overrides[] = {
      {"cyc.return_to_launcher", "VOLVER AL MEN\xC3\x9A"}, {"audio.enabled", "AUDIO"},
      {"cyc.arcade.frame_rgb", "COLOR MARCO"},             {"arcade.color.enabled", "COLORES CUSTOM"},
      {"arcade.color.bexil", "COLORES BEXIL"},             {"arcade.color.slot", "PRESET"},
      {"arcade.color.reset", "RESTAURAR COLORES"},
  };
  for (const auto& o : k_overrides)
    if (id_is(r, o.id)) return o.text;
  // This row's label comes from the text callback instead of the table. If the callback fails the
  // text is empty, and paint_pause then skips the row.
  if (id_is(r, "cyc.arcade.filter_intensity")) {
    char buf[64] = {};
    if (!m->callbacks.get_text || !m->callbacks.get_text(m->user_data, r, buf, sizeof buf)) buf[0] = 0;
    // Ends the text even if the callback filled the whole buffer.
    buf[sizeof buf - 1] = 0;
    return buf;
  }
  return r->label ? r->label : "";
}

// Reads the language through the value callback each time it is asked, so a change shows on the
// next frame. The first row with this id decides; a missing row or a failed read gives 0.
static int menu_language(CycMenu* m) {
  for (u64 i = 0; i < m->row_count; i++)
    if (id_is(&m->rows[i], "cyc.arcade.language")) {
      int v = 0;
      if (m->callbacks.get_value && m->callbacks.get_value(m->user_data, &m->rows[i], &v)) return v;
      return 0;
    }
  return 0;
}

static float panel_width(const CycMenu* m) {
  // The literal is split because a hex escape takes in every hex digit that follows, and the "f"
  // of "ficos" would be one. The same spelling in paint_pause selects the two-column layout, so
  // both must change together.
  if (strcmp(m->path, "Opciones/Gr\xC3\xA1" "ficos") == 0) return 944;
  if (strcmp(m->path, "Opciones/Colores") == 0) return 680;
  return m->depth >= 2 ? 816 : 608;
}

// Paints the current page as at most 14 lines, 32 units apart, and the status text under them. It
// only reads the selection; the one thing it changes in the menu is the status countdown.
static void paint_pause(CycMenu* m, const ArcadeCanvas& c) {
  const float pw = panel_width(m);
  // A black panel laid 4 units inside a white one makes the border. It spans 146 to 754, centred
  // on the canvas height of 900.
  arcade_fill_rect(&c, 480 - pw / 2, 146, pw, 608, k_white);
  arcade_fill_rect(&c, 480 - pw / 2 + 4, 150, pw - 8, 600, k_black);

  const u64 n = cyc_menu_row_at(m, ~0ull, nullptr, nullptr, nullptr);
  const u64 k = std::min<u64>(n, 14);
  const u64 cur = m->current_row;
  // Keeps the current row seventh from the top until the list reaches its end. With 20 items, row
  // 10 shows items 4 to 17, while row 19 would start at 13 and is held at 6, showing 6 to 19.
  const u64 f = n <= 14 ? 0 : std::min<u64>(cur > 6 ? cur - 6 : 0, n - 14);
  const float g = m->depth != 0 ? 38 : 0;
  // Centres the lines and the gap before the back row on y = 440. Four lines on a sub-page give
  // 440 - (96 + 38) / 2 = 373, and the last line, moved by the gap, falls on 507.
  const float y0 = 440 - ((float)(k > 0 ? k - 1 : 0) * 32 + g) / 2;
  const bool graphics = strcmp(m->path, "Opciones/Gr\xC3\xA1" "ficos") == 0;
  const CycMenuCallbacks& cb = m->callbacks;

  for (u64 j = 0; j < k; j++) {
    const u64 i = f + j;
    const CycMenuSetting* r = nullptr;
    const char* name = nullptr;
    size_t len = 0;
    // A skipped item still uses up its line, so the others keep their places.
    if (!cyc_menu_row_at(m, i, &r, &name, &len)) continue;
    const std::string text = entry_text(m, r, name, len);
    if (text.empty()) continue;
    // The cursor is hidden on an unavailable row. Without an availability callback each row counts
    // as available, and so do sub-page entries.
    const bool selected = i == cur && (!r || !cb.is_available || cb.is_available(m->user_data, r));
    // Only the back row moves down by the gap, not what comes after it, so it has to be the last
    // line of its page.
    const float y = y0 + 32 * (float)j + (id_is(r, "cyc.arcade.back") ? g : 0);
    const bool valued = r && (r->kind == CYC_MENU_TOGGLE || r->kind == CYC_MENU_INTEGER ||
                              r->kind == CYC_MENU_CHOICE || r->kind == CYC_MENU_COLOUR);
    if (!valued) {
      // The drawing helper returns the left edge of the text, which is where the cursor goes.
      const float left = arcade_draw_text(&c, text.c_str(), 480, y, k_white, 0.5f, 32);
      if (selected) arcade_draw_cursor(&c, left, y);
      continue;
    }
    char v[96];
    u32 swatch = 0;
    cyc_overlay_pause_value_text(m, r, v, &swatch);
    // On this page labels and values form two right-aligned columns, ending at 588 and 914, with
    // room for the swatch from 926 to 942 inside the wide panel.
    if (graphics) {
      const std::string label = text + ":";
      const float left = arcade_draw_text(&c, label.c_str(), 588, y, k_white, 1.0f, 32);
      if (selected) arcade_draw_cursor(&c, left, y);
      arcade_draw_text(&c, v, 914, y, k_white, 1.0f, 32);
      if (swatch) {
        arcade_fill_rect(&c, 926, y - 8, 16, 16, k_white);
        arcade_fill_rect(&c, 928, y - 6, 12, 12, swatch);
      }
    } else {
      const std::string line = arcade_label(c.language, text.c_str()) + ": " + arcade_label(c.language, v);
      const float left = arcade_draw_text(&c, line.c_str(), 480, y, k_white, 0.5f, 32);
      if (selected) arcade_draw_cursor(&c, left, y);
    }
  }

  if (m->status_ticks > 0) {
    const char* s = m->status_text;
    if (strcmp(s, "Done") != 0) {
      if (strcmp(s, "Saved") == 0) s = "GUARDADO";
      float size = 32;
      ImFont* font = c.font ? c.font : ImGui::GetFont();
      const std::string label = arcade_label(c.language, s);
      const float width = font->CalcTextSizeA(32 * c.scale, FLT_MAX, 0, label.c_str()).x;
      // Shrinks a status text that is wider than the panel less 16 units on each side. In the 608
      // panel 576 units are free, so a text 720 units wide drops from size 32 to 25.6.
      if (width > (pw - 32) * c.scale) size = 32 * (pw - 32) * c.scale / width;
      arcade_draw_text(&c, s, 480, 718, k_white, 0.5f, size);
    }
    // Runs for "Done" as well, which is not painted but still has to expire.
    cyc_overlay_count_down_status(m);
  }
}

void cyc_overlay_pause_menu(CycMenu* m, CycMenuTheme* t, ImVec2 display, ImVec2 pos, ImVec2 size) {
  // Returns before anything is pushed, so there is nothing to pop on this path.
  if (!m->in_section) {
    cyc_menu_close(m);  // leaving the top page of the pause skin closes the menu
    return;
  }
  // The draw list stays null until Begin has made the window current; it is filled in right after.
  ArcadeCanvas c = cyc_overlay_fit_canvas(pos.x, pos.y, size.x, size.y, nullptr, cyc_overlay_pause_font(),
                                          menu_language(m));
  // Changes the caller's theme on purpose: cyc_overlay_draw passes the same record on to the
  // toast.
  t->window_bg = t->pane_bg = {0, 0, 0, 1};
  t->border = t->accent = t->text = {1, 1, 1, 1};
  t->frame_rounding = t->window_rounding = 0;
  cyc_overlay_apply_theme(t, 1.0f);
  // The window covers the whole display and not just the picture; it has no background and ignores
  // the mouse, so only what paint_pause draws is seen.
  ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always, ImVec2(0, 0));
  ImGui::SetNextWindowSize(display, ImGuiCond_Always);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                 ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoMouseInputs | ImGuiWindowFlags_NoNavInputs |
                                 ImGuiWindowFlags_NoNavFocus;
  const bool shown = ImGui::Begin("##arcade-pause", nullptr, flags);
  c.draw_list = ImGui::GetWindowDrawList();
  // While the colour editor is open its panel takes the place of the page, so the rows are not
  // painted and the status countdown waits.
  if (shown && !m->colour_editor && c.scale > 0) {
    // The panel may reach into the window's padding (the wide Gráficos panel
    // does when the picture fills the window): clip to the display instead.
    c.draw_list->PushClipRect(ImVec2(0, 0), display, false);
    paint_pause(m, c);
    c.draw_list->PopClipRect();
  }
  ImGui::End();
  // Shares this canvas, so the editor lines up with the panel it replaces. It runs after End, to
  // keep the popup out of this window, but while the theme is still pushed.
  cyc_overlay_color_editor(m, t, &c);
  // These counts belong to the pushes in cyc_overlay_apply_theme.
  ImGui::PopStyleColor(11);
  ImGui::PopStyleVar(8);
}

// -------------------------------------------------------- 3. colour editor

namespace {

bool key_pressed(ImGuiKey k, bool repeat) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(k), repeat); }
bool key_down(ImGuiKey k) {
  const int i = ImGui::GetKeyIndex(k);
  // A key the backend has not mapped has the index -1, so the range is tested before the array is
  // read.
  return i >= 0 && i < IM_ARRAYSIZE(ImGui::GetIO().KeysDown) && ImGui::GetIO().KeysDown[i];
}
bool nav_pressed(ImGuiNavInput n, bool repeat) {
  return ImGui::IsNavInputTest(n, repeat ? ImGuiInputReadMode_Repeat : ImGuiInputReadMode_Pressed);
}
// Navigation inputs are analogue, and any pressure above zero counts as held.
bool nav_down(ImGuiNavInput n) { return ImGui::GetIO().NavInputs[n] > 0.0f; }

// Rounds each channel to the nearest step, so hue 0, saturation 1 and brightness 0.5 give
// 0x800000. Inputs must lie in 0 to 1, or a channel would spill into its neighbour.
u32 hsv_to_rgb(float h, float s, float v) {
  float r, g, b;
  ImGui::ColorConvertHSVtoRGB(h, s, v, r, g, b);
  return (u32)std::lround(r * 255) << 16 | (u32)std::lround(g * 255) << 8 | (u32)std::lround(b * 255);
}

// May only be called between BeginPopupModal and EndPopup, because CloseCurrentPopup acts on the
// popup being built.
void close_editor(CycMenu* m) {
  m->colour_editor = 0;
  m->edited_row = nullptr;
  ImGui::CloseCurrentPopup();
}

}  // namespace

// Called every frame by both looks and does nothing unless an editor is open on a colour or
// customise row. Reading the keys, applying the result and painting all happen here, with the
// state kept in the menu between frames.
void cyc_overlay_color_editor(CycMenu* m, const CycMenuTheme* theme, ArcadeCanvas* given) {
  (void)theme;
  if (!m || !m->colour_editor || !m->edited_row) return;
  const CycMenuSetting* row = m->edited_row;
  if (row->kind != CYC_MENU_COLOUR && row->kind != CYC_MENU_CUSTOMISE) return;
  const bool single = row->kind == CYC_MENU_COLOUR;
  const ImVec2 d = ImGui::GetIO().DisplaySize;
  // Works on a copy, so setting the popup's draw list below leaves the caller's canvas as it was.
  ArcadeCanvas c = given ? *given : cyc_overlay_fit_canvas(0, 0, d.x, d.y, nullptr, cyc_overlay_pause_font(), 0);
  const float pw = single ? 608 : 680;
  const ImVec2 a = canvas_point(c, 480 - pw / 2, 146), b = canvas_point(c, 480 + pw / 2, 754);

  ImGui::SetNextWindowPos(a, ImGuiCond_Always, ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(b.x - a.x, b.y - a.y), ImGuiCond_Always);
  // ImGui paints the modal's dim in Render, after the pop at the end of this
  // call: the style's own colour goes transparent too, or a veil greys the game.
  ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 0);
  ImGui::PushStyleColor(ImGuiCol_ModalWindowDimBg, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  static const char* const k_id = "Colores del personaje##morvex-runtime-color";
  // Tested each frame, so the popup comes back if ImGui closed it while the menu still holds the
  // editor open.
  if (!ImGui::IsPopupOpen(k_id)) ImGui::OpenPopup(k_id);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoNavInputs;
  if (ImGui::BeginPopupModal(k_id, nullptr, flags)) {
    c.draw_list = ImGui::GetWindowDrawList();
    c.draw_list->PushClipRect(a, b, false);  // the panel's border lies on the popup's own border
    arcade_fill_rect(&c, 480 - pw / 2, 146, pw, 608, k_white);
    arcade_fill_rect(&c, 480 - pw / 2 + 4, 150, pw - 8, 600, k_black);

    // Loads the starting colours once per opening. The flag has to be cleared whenever the editor
    // opens, or it would go on with the colours of the row edited before.
    if (!m->edit_hsv_ready) {
      for (int i = 0; i < 3; i++) {
        const u32 rgb = single ? (i == 0 ? m->colour_value : 0) : m->colours[i];
        m->working[i] = rgb;
        // From here on the HSV values are the master copy and RGB is derived from them. Going back
        // from RGB would lose the hue of a grey and both hue and saturation of black, so
        // brightness could not be lowered to 0 and raised again.
        ImGui::ColorConvertRGBtoHSV(((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f,
                                    m->hue[i], m->saturation[i], m->value[i]);
      }
      m->edit_hsv_ready = 1;
    }

    // The Enter that opened the editor must be let go before anything acts.
    const bool confirm_held = key_down(ImGuiKey_Enter) || key_down(ImGuiKey_KeyPadEnter) || key_down(ImGuiKey_Space) ||
                              nav_down(ImGuiNavInput_Activate);
    const bool back_held = key_down(ImGuiKey_Escape) || key_down(ImGuiKey_Backspace) || nav_down(ImGuiNavInput_Cancel);
    // While the guard is set even the arrow keys are ignored; it clears on the first frame with
    // all confirm and back keys up.
    if (!confirm_held && !back_held) m->input_guard = 0;

    bool acted = false;
    if (!m->input_guard) {
      const int first = single ? 1 : 0;
      const bool up = key_pressed(ImGuiKey_UpArrow, true) || nav_pressed(ImGuiNavInput_DpadUp, true);
      const bool down = key_pressed(ImGuiKey_DownArrow, true) || nav_pressed(ImGuiNavInput_DpadDown, true);
      // Opposite keys pressed together cancel out; left and right below follow the same rule.
      if (up != down) {
        int line = (int)m->edit_line + (up ? -1 : 1);
        if (line < first) line = 3;
        if (line > 3) line = first;
        m->edit_line = (u32)line;
      }
      const bool left = key_pressed(ImGuiKey_LeftArrow, true) || nav_pressed(ImGuiNavInput_DpadLeft, true);
      const bool right = key_pressed(ImGuiKey_RightArrow, true) || nav_pressed(ImGuiNavInput_DpadRight, true);
      if (left != right) {
        const float dd = right ? 1.0f : -1.0f;
        const int t = m->edit_tone;
        if (m->edit_line == 0) {
          // The remainder of a negative number is negative in C++, so 3 is added: left from tone 0
          // gives -1, then 2.
          m->edit_tone = (int)(((t + (int)dd) % 3 + 3) % 3);
        } else {
          // A step is 5 degrees and wraps round the circle. Adding 1 first keeps the argument of
          // fmod positive: left from 0 gives 0.986, which is 355 degrees.
          if (m->edit_line == 1) m->hue[t] = std::fmod(m->hue[t] + dd / 72.0f + 1.0f, 1.0f);
          if (m->edit_line == 2) m->saturation[t] = std::clamp(m->saturation[t] + 0.05f * dd, 0.0f, 1.0f);
          if (m->edit_line == 3) m->value[t] = std::clamp(m->value[t] + 0.05f * dd, 0.0f, 1.0f);
          // Only the tone being edited is rebuilt. Confirming a colour pick sends working[0], so
          // edit_tone has to be 0 for that kind of row.
          m->working[t] = hsv_to_rgb(m->hue[t], m->saturation[t], m->value[t]);
        }
      }

      // Both read first: back wins over confirm, and then nothing is applied.
      const bool confirm = key_pressed(ImGuiKey_Enter, false) || key_pressed(ImGuiKey_KeyPadEnter, false) ||
                           key_pressed(ImGuiKey_Space, false) || nav_pressed(ImGuiNavInput_Activate, false);
      const bool back = key_pressed(ImGuiKey_Escape, false) || key_pressed(ImGuiKey_Backspace, false) ||
                        nav_pressed(ImGuiNavInput_Cancel, false);
      if (back) {
        close_editor(m);
        acted = true;
      } else if (confirm) {
        bool ok = false;
        if (single) {
          // A missing callback or a zero result counts as failure.
          ok = m->working[0] <= 0xFFFFFF && m->callbacks.set_value &&
               m->callbacks.set_value(m->user_data, row, (int)m->working[0]);
        } else {
          ok = m->working[0] <= 0xFFFFFF && m->working[1] <= 0xFFFFFF && m->working[2] <= 0xFFFFFF &&
               m->callbacks.set_colors && m->callbacks.set_colors(m->user_data, row, m->working);
        }
        // The editor closes only when the callback took the colours. After a failure it stays open
        // with the edited values, so the user can try again or go back.
        if (ok) {
          cyc_menu_saved(m);
          close_editor(m);
        }
        acted = true;
      }
    }

    // Skipped in the frame of a confirm or back, since the editor may have just been closed; only
    // the empty panel is painted then.
    if (!acted && c.scale > 0) {
      const int t = std::clamp(m->edit_tone, 0, 2);
      char buf[32];
      // All results share one buffer, so each has to be drawn before the next call. Tones are
      // shown counting from 1.
      auto value_of = [&](int line) {
        if (line == 0) snprintf(buf, sizeof buf, "%d", t + 1);
        if (line == 1) snprintf(buf, sizeof buf, "%ld\xC2\xB0", std::lround(m->hue[t] * 360));
        if (line == 2) snprintf(buf, sizeof buf, "%ld%%", std::lround(m->saturation[t] * 100));
        if (line == 3) snprintf(buf, sizeof buf, "%ld%%", std::lround(m->value[t] * 100));
        return buf;
      };
      if (!single) {
        static const char* const k_labels[4] = {"TONO:", "MATIZ:", "SATURACI\xC3\x93N:", "BRILLO:"};
        arcade_draw_text(&c, "VISTA PREVIA", 480, 232, k_white, 0.5f, 32);
        // The preview takes window pixels and so needs the scale applied, while the colour square
        // next to it takes canvas units.
        cyc_overlay_sprite_preview(m, row, canvas_point(c, 250, 282), 194 * c.scale, m->working);
        cyc_overlay_color_square(&c, 487, 282, 194, m->hue[t], m->saturation[t], m->value[t]);
        for (int line = 0; line < 4; line++) {
          const float y = 520 + 32.0f * line;
          const float left = arcade_draw_text(&c, k_labels[line], 567, y, k_white, 1.0f, 32);
          arcade_draw_text(&c, value_of(line), 614, y, k_white, 0.0f, 32);
          if ((int)m->edit_line == line) arcade_draw_cursor(&c, left, y);
        }
      } else {
        static const char* const k_labels[3] = {"TONO:", "SATURACI\xC3\x93N:", "BRILLO:"};
        snprintf(buf, sizeof buf, "#%06X", m->working[0] & 0xFFFFFFu);
        arcade_draw_text(&c, buf, 480, 340, k_white, 0.5f, 32);
        arcade_fill_rect(&c, 595, 332, 16, 16, k_white);
        arcade_fill_rect(&c, 597, 334, 12, 12, packed_rgb(m->working[0]));
        for (int line = 1; line <= 3; line++) {
          const float y = 421 + 32.0f * (line - 1);
          const float left = arcade_draw_text(&c, k_labels[line - 1], 557, y, k_white, 1.0f, 32);
          arcade_draw_text(&c, value_of(line), 707, y, k_white, 1.0f, 32);
          if ((int)m->edit_line == line) arcade_draw_cursor(&c, left, y);
        }
      }
    }
    c.draw_list->PopClipRect();
    ImGui::EndPopup();
  }
  // Undoes the three variables and one colour pushed before the popup, whether or not it was
  // shown.
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
}

// ------------------------------------- 4. sprite preview and colour square

bool cyc_overlay_sprite_preview(CycMenu* m, const CycMenuSetting* row, ImVec2 pos, float a, const u32* working) {
  // Draws into whichever window is current, so it must be called between that window's Begin and
  // End.
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ArcadeColorPreview rec;
  // Cleared first, so that fields the callback leaves alone read as zero.
  memset(&rec, 0, sizeof rec);
  // The limits of 1 to 32 rule out a division by zero below and keep the pixel index at 1023 or
  // less.
  const bool valid = m && m->callbacks.get_preview && m->callbacks.get_preview(m->user_data, row, &rec) &&
                     rec.width >= 1 && rec.width <= 32 && rec.height >= 1 && rec.height <= 32;
  const float cell = a / 8;
  // The chequered ground is painted even without a picture. The min below stops the last cells
  // from running over the edge through rounding.
  for (int cy = 0; cy < 8; cy++)
    for (int cx = 0; cx < 8; cx++) {
      const ImVec2 p(pos.x + cx * cell, pos.y + cy * cell);
      const ImVec2 q(std::min(p.x + cell, pos.x + a), std::min(p.y + cell, pos.y + a));
      dl->AddRectFilled(p, q, (cx + cy) % 2 ? IM_COL32(30, 35, 46, 255) : IM_COL32(19, 23, 32, 255));
    }
  if (valid) {
    // Uses a whole number of window pixels per picture pixel to keep the edges sharp. For 16 x 24
    // in a side of 194 the factors are 12.1 and 8.08, so each pixel is 8 wide and the picture
    // starts 33 in and 1 down. The factor never drops below 1, so a picture larger than the square
    // runs past it.
    const float p = std::max(std::floor(std::min(a / rec.width, a / rec.height)), 1.0f);
    const float left = std::floor(pos.x + (a - rec.width * p) / 2), top = std::floor(pos.y + (a - rec.height * p) / 2);
    const bool customise = row && row->kind == CYC_MENU_CUSTOMISE;
    for (int y = 0; y < rec.height; y++)
      for (int x = 0; x < rec.width; x++) {
        const int v = rec.pixels[y * rec.width + x];
        // Only the values 1 to 3 name a colour; elsewhere the ground shows through.
        if (v < 1 || v > 3) continue;
        u32 rgb = rec.colours[v - 1];
        // With working colours, a customise row replaces all three tones, while any other row
        // replaces just the tone the preview marks as selected, using working[0]. A null pointer
        // shows the preview's own colours.
        if (working) {
          if (customise)
            rgb = working[v - 1];
          else if ((u32)(v - 1) == rec.selected)
            rgb = working[0];
        }
        const ImVec2 q(left + x * p, top + y * p);
        dl->AddRectFilled(q, ImVec2(q.x + p, q.y + p), packed_rgb(rgb));
      }
  }
  dl->AddRect(pos, ImVec2(pos.x + a, pos.y + a), IM_COL32(85, 125, 155, 255), 0, 0, 1.0f);
  return valid;
}

u32 cyc_overlay_hue_color(float hue) {
  float r, g, b;
  ImGui::ColorConvertHSVtoRGB(hue, 1, 1, r, g, b);
  return ImGui::ColorConvertFloat4ToU32(ImVec4(r, g, b, 1));
}

void cyc_overlay_color_square(const ArcadeCanvas* c, float x, float y, float side, float hue, float saturation,
                              float brightness) {
  if (!c || !c->draw_list) return;
  ImDrawList* dl = c->draw_list;
  const float s = c->scale;
  const ImVec2 a = canvas_point(*c, x, y), b = canvas_point(*c, x + side, y + side);
  const u32 pure = cyc_overlay_hue_color(hue);
  // Two layers make the square: white to the pure hue from left to right, then clear to black from
  // top to bottom. Saturation therefore grows to the right and brightness upwards.
  dl->AddRectFilledMultiColor(a, b, k_white, pure, pure, k_white);
  dl->AddRectFilledMultiColor(a, b, IM_COL32(0, 0, 0, 0), IM_COL32(0, 0, 0, 0), k_black, k_black);
  // Between neighbouring sixths of the circle the pure colours change linearly, so six blended
  // strips show the hues exactly. The bar runs from hue 1 at the top to 0 at the bottom; the first
  // strip goes from 1 to 5/6.
  for (int i = 0; i < 6; i++) {
    const u32 top = cyc_overlay_hue_color(1.0f - i / 6.0f), bottom = cyc_overlay_hue_color(1.0f - (i + 1) / 6.0f);
    const ImVec2 p = canvas_point(*c, x + side + 14, y + side * i / 6.0f);
    const ImVec2 q = canvas_point(*c, x + side + 28, y + side * (i + 1) / 6.0f);
    dl->AddRectFilledMultiColor(p, q, top, top, bottom, bottom);
  }
  // Left out when its radius would be under half a pixel. The white ring lies on a black one twice
  // as thick, so the marker shows on light and dark colours alike.
  if (5 * s >= 0.5f) {
    const ImVec2 mk = canvas_point(*c, x + side * saturation, y + side * (1 - brightness));
    dl->AddCircle(mk, 5 * s, k_black, 12, 2 * s);
    dl->AddCircle(mk, 5 * s, k_white, 12, s);
  }
  // Follows the bar's direction: hue 0.25 on a side of 194 sits 145.5 units down, less 1 to centre
  // the 2-unit line. It is 18 wide and so sticks out 2 units on each side of the 14-unit bar.
  arcade_fill_rect(c, x + side + 12, y + side * (1 - hue) - 1, 18, 2, k_white);
}

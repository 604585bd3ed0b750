// The controls screens of the arcade menu. Captures run in the launcher's
// event handling; these screens only start them and show their results.
#include "game/arcade_controls.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/arcade_menu.h"
#include "launcher/binds/mxu_binds.h"
#include "launcher/mxu_backend.h"
#include "launcher/mxu_fonts.h"
#include "launcher/mxu_input.h"
#include "launcher/mxu_platform.h"
#include "launcher/mxu_state.h"
#include "launcher/pages/mxu_page_assist.h"
#include "launcher/pages/mxu_page_controller.h"

// Draws the controls screens anew each frame and turns stored key, pad and shortcut codes into
// short text for their cells. Row helpers report a hit; the screen then changes the launcher
// settings, opens the source popup or starts a capture, and the cell shows "..." while the capture
// fields in the launcher state point at it. The selected player comes from that same state,
// clamped on each read. Map-all is a small state machine held in g_mxu_automap_pos and
// g_mxu_automap_player, which the bind table moves on by at most one control a frame.
std::string arcade_key_name(int sc) {
  switch (sc) {
    case 0: return "-";
    case 40: return "ENTER";
    case 41: return "ESC";
    case 42: return "RETRO.";
    case 79: return "DER";
    case 80: return "IZQ";
    case 81: return "ABA";
    case 82: return "ARR";
    case 224: return "LCTRL";
    case 225: return "LSHIFT";
    case 228: return "RCTRL";
    case 229: return "RSHIFT";
    default: break;
  }
  if (sc < 0 || sc >= SDL_NUM_SCANCODES) return "(unbound)";
  const char* n = SDL_GetScancodeName((SDL_Scancode)sc);
  return n && *n ? n : "(unbound)";
}

// Codes 100 to 999 hold axes, two codes to an axis: 103 gives axis 1 and is odd, so "LY+"; 108
// gives axis 4, "L2", which carries no sign. From 112 up to 999 there is no axis name and the
// result is "-". Other nonzero codes take the binding label.
std::string arcade_bind_name(int code) {
  if (code == 0) return "-";
  if (code >= 100 && code <= 999) {
    static const char* const k_axes[6] = {"LX", "LY", "RX", "RY", "L2", "R2"};
    const int axis = (code - 100) / 2;
    if (axis >= 6) return "-";
    std::string s = k_axes[axis];
    if (axis < 4) s += (code & 1) ? "+" : "-";
    return s;
  }
  char buf[64] = "";
  mxu_binds_pad_binding_label(code, buf, sizeof buf);
  return buf;
}

// The limit counts bytes of the input, and the ellipsis takes three bytes, so the result can be
// longer than the limit in bytes while filling about that many columns: "LSHIFT" with limit 5
// becomes "LSHI…". With limit 0, any non-empty text becomes the ellipsis alone.
std::string arcade_caps_fit(const std::string& text, size_t limit) {
  std::string s = text;
  for (char& ch : s)
    if (ch >= 'a' && ch <= 'z') ch = (char)(ch - 'a' + 'A');
  if (s.size() <= limit) return s;
  // s[cut] is the first byte dropped. If it is a UTF-8 continuation byte, the cut would split a
  // character, so it moves back to the lead byte: "AÑB" with limit 3 starts at cut 2, moves to 1
  // and gives "A…".
  size_t cut = limit ? limit - 1 : 0;
  while (cut > 0 && ((unsigned char)s[cut] & 0xC0) == 0x80) cut--;
  return s.substr(0, cut) + "\xE2\x80\xA6";
}

namespace {

// The clamp keeps a stored value outside 0..2 from reading past the table: -1 shows "NINGUNA" and
// 7 shows "MANDO".
const char* source_name(i32 v) {
  static const char* const k_names[3] = {"NINGUNA", "TECLADO", "MANDO"};
  return k_names[std::clamp(v, 0, 2)];
}

int player_of(const MxuLauncherState* st) { return std::clamp(st->bind_player, 0, 7); }

bool pad_source(const MxuLauncherState* st) { return st->settings.input_source[player_of(st)] == 2; }

// A control index outside the console's range is ignored. The range is capped at 24 controls, or
// is 12 when no console is set.
void start_capture(MxuLauncherState* st, int control) {
  const int count = st->console ? std::min(st->console->control_count, 24) : 12;
  if (control < 0 || control >= count) return;
  mxu_input_begin_capture(st, control);
  // The pad fields are set after mxu_input_begin_capture, so nothing that call writes can replace
  // them.
  if (pad_source(st)) {
    st->capture_pad = 1;
    if (st->host_bindings) st->capture_wait_release = 1;
  }
}

// The controller page's source chooser in the arcade style, below the row.
void source_popup(MxuLauncherState* st, int player, const ArcadeCanvas* c) {
  // The pivot of 0.5 centres the popup on x 480, the middle of the 960-wide canvas.
  ImGui::SetNextWindowPos(ImVec2(c->origin_x + 480 * c->scale, c->origin_y + 630 * c->scale), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8 * c->scale, 6 * c->scale));
  ImGui::PushStyleColor(ImGuiCol_PopupBg, IM_COL32(0, 0, 0, 255));
  ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32_WHITE);
  // Transparent header colours remove ImGui's highlight bar from selected, hovered and pressed
  // entries.
  ImGui::PushStyleColor(ImGuiCol_Header, IM_COL32(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_HeaderHovered, IM_COL32(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_HeaderActive, IM_COL32(0, 0, 0, 0));
  if (ImGui::BeginPopup("##arcade_sources")) {
    ImFont* f = c->font ? c->font : ImGui::GetFont();
    ImGui::PushFont(f);
    // Scales the font so that text is 32 canvas units high: at canvas scale 1.5 a 16-pixel font
    // gets 48 / 16 = 3. A font size of 0 is replaced by 32 to avoid dividing by zero.
    ImGui::SetWindowFontScale(32 * c->scale / (f->FontSize > 0 ? f->FontSize : 32));
    mxu_page_controller_source_combo(st, player, c);
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PopFont();
    ImGui::EndPopup();
  }
  // The pops stand outside the BeginPopup test because the pushes happen on closed frames too; the
  // count must match the five colours pushed above.
  ImGui::PopStyleColor(5);
  ImGui::PopStyleVar();
}

}  // namespace

// The player index is read once at the top, so after the player row is changed the rows below
// still show and edit the previous player until the next frame.
void arcade_menu_controls(MxuLauncherState* st, ArcadeMenuState* m, ArcadeRowContext* rc) {
  MxuLauncherSettings& s = st->settings;
  const int player = player_of(st);
  if (arcade_menu_value_row(rc, "JUGADOR:", player == 0 ? "1" : "2", 472, false, true, nullptr, 0, 0, true)) {
    st->bind_player = player == 0 ? 1 : 0;
    st->page = MXU_PAGE_CONTROLLER_CONFIG;
  }
  // The label and the source name are labelled apart, then joined.
  const std::string entry = arcade_label(rc->canvas.language, "ENTRADA:") + " " +
                            arcade_label(rc->canvas.language, source_name(s.input_source[player]));
  // OpenPopup and the BeginPopup in source_popup must use the same name at the same ImGui ID
  // level, or the popup would not appear. source_popup runs every frame, not just on the hit.
  if (arcade_menu_text_row(rc, entry.c_str(), 504, true)) ImGui::OpenPopup("##arcade_sources");
  source_popup(st, player, &rc->canvas);
  char dz[16];
  snprintf(dz, sizeof dz, "%d%%", s.deadzone[player]);
  // r is a signed step and the clamp holds the result in 0..100. The text was formatted before the
  // step, so the new percentage appears on the next frame.
  if (const int r = arcade_menu_value_row(rc, "ZONA MUERTA:", dz, 536, false, true, nullptr, 0, 0, true))
    s.deadzone[player] = std::clamp(s.deadzone[player] + r, 0, 100);
  const bool binds = arcade_menu_text_row(rc, pad_source(st) ? "BOTONES DEL MANDO" : "TECLAS DE JUEGO", 568,
                                          !st->binds_locked);
  const bool shortcuts = arcade_menu_text_row(rc, "ATAJOS DEL SISTEMA", 600, st->shortcut_count > 0);
  if (binds || shortcuts) {
    // Writes back the clamped index, so the binding screen works on the player shown here.
    st->bind_player = player;
    st->page = MXU_PAGE_CONTROLLER_CONFIG;
    m->options_screen = binds ? 5 : 6;
    m->options_focus = 1;
  }
}

// The map-all step comes before the cells, so a capture it starts already shows "..." in this
// frame; one started by a hit on a cell shows it from the next.
void arcade_menu_bind_table(MxuLauncherState* st, ArcadeMenuState* m, ArcadeRowContext* rc) {
  (void)m;
  const int player = player_of(st);
  // Map-all order by control number: it walks the left column of k_cells from top to bottom (up,
  // down, A, B), then the right one (left, right, start, select). A change to k_cells calls for
  // the same change here.
  static const int k_order[8] = {0, 1, 4, 5, 2, 3, 6, 7};
  if (g_mxu_automap_pos >= 0 && g_mxu_automap_player == player) {
    // A message stops the run early. The position moves on as each capture starts, so it is 8 once
    // the last one has begun, and the next frame ends the run even if that capture is still open.
    if (st->bind_message[0] || g_mxu_automap_pos >= 8) {
      g_mxu_automap_pos = -1;
      g_mxu_automap_player = -1;
    } else if (!st->capture_active) {
      const i32 pad = st->pad_instance[player];
      // A pad button still held from the previous control would be taken for the next one, so the
      // run waits until the pad is idle. Keyboard input does not wait.
      const bool waiting = pad_source(st) && pad >= 0 && !mxu_platform_pad_is_idle(pad);
      if (!waiting) start_capture(st, k_order[g_mxu_automap_pos++]);
    }
  }
  static const char* const k_labels[8] = {"ARRIBA:", "ABAJO:", "IZQ.:", "DER.:", "A:", "B:", "INICIO:", "SELEC.:"};
  static const int k_cells[4][2] = {{0, 2}, {1, 3}, {4, 6}, {5, 7}};
  const bool pads = pad_source(st);
  for (int r = 0; r < 4; r++) {
    const float y = 472 + 32.0f * (float)r;
    for (int col = 0; col < 2; col++) {
      const int control = k_cells[r][col];
      const bool hit = arcade_menu_row_hit(rc, k_labels[control], y, true, col ? 500 : 80, col ? 924 : 500);
      const bool focused = rc->focused;
      std::string value;
      // capture_row also numbers shortcuts, so hotkey captures are excluded; otherwise capturing
      // shortcut 0 would mark control 0 here.
      if (st->capture_active && !st->capture_hotkey && st->capture_row == control)
        value = "...";
      else
        value = arcade_caps_fit(pads ? arcade_bind_name(st->settings.host_pads[player][control])
                                     : arcade_key_name(st->settings.host_keys[player][control]),
                                col ? 7 : 5);
      float left = 0;
      const ArcadeCanvas* c = &rc->canvas;
      // The label ends at its x and the value starts 11 units to the right. The returned left edge
      // depends on the label's width in the current language, and the cursor is placed from it.
      left = arcade_draw_text(c, k_labels[control], col ? 720 : 294, y, IM_COL32_WHITE, 1.0f, 32);
      if (g_arcade_menu_text_log) g_arcade_menu_text_log->push_back(value);
      arcade_draw_text(c, value.c_str(), col ? 731 : 305, y, IM_COL32_WHITE, 0.0f, 32);
      if (focused) arcade_draw_cursor(c, left, y);
      if (hit) start_capture(st, control);
    }
  }
  if (arcade_menu_text_row(rc, "RESTABLECER", 638, true)) mxu_input_reset_keys(st, player);
  if (rc->focused && rc->input_enabled && g_mxu_automap_pos < 0) {
    if (arcade_menu_map_all_pressed()) {
      g_mxu_automap_pos = 0;
      g_mxu_automap_player = player;
      // A leftover message would end the new run at its first step on the next frame.
      st->bind_message[0] = 0;
    } else if (!st->capture_active && !st->bind_message[0]) {
      arcade_menu_status(&rc->canvas, "F2 / X: ASIGNAR TODOS");
    }
  }
}

void arcade_menu_bind_rows(MxuLauncherState* st, ArcadeMenuState* m, ArcadeRowContext* rc) {
  (void)m;
  const ArcadeCanvas* c = &rc->canvas;
  // The accent does not stop the translation: arcade_draw_text passes the text through
  // arcade_label, which looks up "ACCION".
  arcade_draw_text(c, "ACCIÓN", 82, 472, IM_COL32_WHITE, 0.0f, 32);
  arcade_draw_text(c, "TECLADO", 535, 472, IM_COL32_WHITE, 0.5f, 32);
  arcade_draw_text(c, "-", 670, 472, IM_COL32_WHITE, 0.5f, 32);
  arcade_draw_text(c, "MANDO", 821, 472, IM_COL32_WHITE, 0.5f, 32);
  // Capped at 2, the number of names in k_names.
  const int rows = std::min(st->shortcut_count, 2);
  static const char* const k_names[2] = {"MENÚ:", "FULLSCREEN:"};
  for (int a = 0; a < rows; a++) {
    const float y = 542 + 32.0f * (float)a;
    // The "##" names repeat on each row; the pushed row number keeps their ImGui IDs apart.
    ImGui::PushID(a);
    arcade_draw_text(c, k_names[a], 82, y, IM_COL32_WHITE, 0.0f, 32);
    arcade_draw_text(c, "-", 670, y, IM_COL32_WHITE, 0.5f, 32);
    for (int col = 0; col < 2; col++) {
      const bool hit = arcade_menu_row_hit(rc, col ? "##mando" : "##teclado", y, true, col ? 731 : 445, col ? 911 : 625);
      // A shortcut has a key cell and a pad cell, so the row alone is not enough: capture_pad 0
      // matches column 0 and any other value matches column 1.
      const bool capturing = st->capture_active && st->capture_hotkey && st->capture_row == a &&
                             (st->capture_pad != 0) == (col == 1);
      const std::string value =
          capturing ? "..."
                    : arcade_caps_fit(col ? arcade_bind_name(st->settings.shortcut_pads[a])
                                          : arcade_key_name(st->settings.shortcut_keys[a]),
                                      6);
      if (g_arcade_menu_text_log) g_arcade_menu_text_log->push_back(value);
      const float left = arcade_draw_text(c, value.c_str(), col ? 821 : 535, y, IM_COL32_WHITE, 0.5f, 32);
      if (rc->focused) arcade_draw_cursor(c, left, y);
      if (hit) mxu_page_assist_start_capture(st, a, col);
    }
    ImGui::PopID();
  }
  if (arcade_menu_text_row(rc, "RESTABLECER", 644, true)) mxu_input_reset_hotkeys(st);
}

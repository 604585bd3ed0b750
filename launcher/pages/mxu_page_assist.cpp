// The assist tools page and the two shortcut tables: the page's own and the
// controller configuration page's, which differ only in their look.
#include "launcher/pages/mxu_page_assist.h"

#include <SDL.h>
#include <imgui.h>

#include <cstdio>
#include <cstring>

#include "launcher/binds/mxu_binds.h"
#include "launcher/mxu_input.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"

namespace {

// Draws the assist tools page and one shared shortcut table that two pages show in different
// looks. Both table functions pass shortcut_rows a TableLook, and it builds the rows from the
// labels in the launcher state and the codes in its settings. A click on a cell goes to
// mxu_page_assist_start_capture, which just arms the capture fields; later frames read the same
// fields to show the waiting text in that cell and the listening line below. The checkbox, slider
// and capture all work on the caller's state, so nothing here keeps data between frames.
ImVec4 v4(const MxuColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// Tolerates a missing console or console id. The answer decides both the "select + " prefix in the
// table and the hint below it, so the two stay in step.
bool is_psx(const MxuLauncherState* st) { return st->console && st->console->id && !strcmp(st->console->id, "psx"); }

// Codes 1 to 999 count as one button. Zero, negative codes and codes from 1000 up get neither the
// Select prefix nor the chord hint.
bool single_button(int32_t code) { return code >= 1 && code <= 999; }

// What tells the two tables apart.
struct TableLook {
  const char* id;
  ImGuiTableFlags sizing;
  bool translated;  // headings and columns pass through the translation
  // The third entry is read just when the controller column is shown. As weights, 1.1, 1, 1 give
  // the action column 1.1/3.1, about 35% of the width, and 1.1/2.1, about 52%, when that column is
  // hidden.
  float widths[3];  // fixed widths or stretch weights
  float button;     // button width; -FLT_MIN the whole cell
  const char* wait_key;
  const char* wait_pad;
};

const char* tr_if(bool on, const char* text) { return on ? mxu_ui_tr(text) : text; }

// Both flags must be set, since capture_active alone does not say that a shortcut is being
// captured. Column 1 matches a nonzero capture_pad and column 0 a zero one, so a single cell of
// the table shows the waiting text.
bool capturing(const MxuLauncherState* st, int row, int column) {
  return st->capture_active && st->capture_hotkey && (st->capture_pad != 0) == (column == 1) && st->capture_row == row;
}

// The rows, the hidden-column note or the chord hint, and the listening line.
void shortcut_rows(MxuLauncherState* st, const MxuTheme* t, const TableLook& look) {
  MxuLauncherSettings& s = st->settings;
  // The column count given to BeginTable, the column setup and the cells below all depend on this
  // one value, so read it once per draw.
  const bool pad_column = mxu_binds_player1_on_gamepad(st);
  // At most eight rows are drawn, and a negative count draws none. The chord hint uses the same
  // limit, so it speaks of rows the user can see.
  const int count = st->shortcut_count < 8 ? st->shortcut_count : 8;
  if (ImGui::BeginTable(look.id, pad_column ? 3 : 2, look.sizing | ImGuiTableFlags_RowBg)) {
    const ImGuiTableColumnFlags width_kind =
        // The sizing policies are values of one field, not bits.
        (look.sizing & ImGuiTableFlags_SizingMask_) == ImGuiTableFlags_SizingFixedFit ? ImGuiTableColumnFlags_WidthFixed
                                                                                       : ImGuiTableColumnFlags_WidthStretch;
    ImGui::TableSetupColumn(tr_if(look.translated, "Action"), width_kind, look.widths[0]);
    ImGui::TableSetupColumn(tr_if(look.translated, "Keyboard"), width_kind, look.widths[1]);
    if (pad_column) ImGui::TableSetupColumn(tr_if(look.translated, "Controller"), width_kind, look.widths[2]);
    ImGui::TableHeadersRow();
    for (int i = 0; i < count; i++) {
      // Every button below ends in the same "###b" id. The row number plus the "key" or "pad"
      // scope is what keeps the buttons apart.
      ImGui::PushID(i);
      ImGui::TableNextRow();
      ImGui::TableSetColumnIndex(0);
      // Lowers the plain text by the frame padding so that it lines up with the buttons in the
      // same row.
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted(st->shortcut_labels[i] ? st->shortcut_labels[i] : "");

      ImGui::TableSetColumnIndex(1);
      ImGui::PushID("key");
      char text[128];
      if (capturing(st, i, 0)) {
        // ImGui takes the id from the part starting at "###", so the button stays the same widget
        // while its caption changes between the key name and the waiting text.
        snprintf(text, sizeof text, "%s###b", look.wait_key);
      } else {
        // This text stays for a key of 0, a negative one or one at or above SDL_NUM_SCANCODES; the
        // range test keeps such values out of the label lookup.
        char name[32] = "(unbound)";
        const int32_t key = s.shortcut_keys[i];
        if (key > 0 && key < SDL_NUM_SCANCODES) mxu_binds_key_label(key, name);
        snprintf(text, sizeof text, "%s###b", name);
      }
      if (ImGui::Button(text, ImVec2(look.button, 0))) mxu_page_assist_start_capture(st, i, 0);
      ImGui::PopID();

      if (pad_column) {
        ImGui::TableSetColumnIndex(2);
        ImGui::PushID("pad");
        if (capturing(st, i, 1)) {
          snprintf(text, sizeof text, "%s###b", look.wait_pad);
        } else {
          char label[96];
          mxu_binds_pad_binding_label(s.shortcut_pads[i], label, sizeof label);
          // psx single buttons fire with Select held.
          if (is_psx(st) && single_button(s.shortcut_pads[i]))
            snprintf(text, sizeof text, "select + %s###b", label);
          else
            snprintf(text, sizeof text, "%s###b", label);
        }
        if (ImGui::Button(text, ImVec2(look.button, 0))) mxu_page_assist_start_capture(st, i, 1);
        ImGui::PopID();
      }
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  if (pad_column)
    mxu_page_assist_chord_hint(st, t);
  else
    ImGui::TextColored(v4(t->muted), "%s",
                       s.input_source[0] == 2 ? "Controller shortcuts hidden: Player 1's gamepad is not connected."
                                              : "Controller shortcuts hidden: set Player 1's input source to a gamepad.");
}

void listening_line(const MxuLauncherState* st, const MxuTheme* t) {
  if (st->capture_active && st->capture_hotkey)
    ImGui::TextColored(v4(t->warning), "%s", "Listening... (Esc cancels, Backspace unbinds)");
}

}  // namespace

// Replaces whatever capture was running: there is one set of capture fields, so arming a second
// cell drops the first. The old message is cleared so that it does not stand beside the new
// attempt. No setting changes here, so the previous binding stays until the capture completes.
void mxu_page_assist_start_capture(MxuLauncherState* st, int row, int column) {
  st->capture_hotkey = 1;
  st->hotkey_capture = 0;
  st->capture_active = 1;
  st->bind_message[0] = 0;
  st->capture_pad = (uint8_t)(column != 0);
  st->capture_row = row;
  st->capture_slot = 0;
}

void assist_tools_page(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  if (mxu_ui_begin_child("assist_tools_page", ImVec2(0, 0), MXU_CHILD_BORDER | MXU_CHILD_BACKGROUND | MXU_CHILD_AUTO_Y,
                         0)) {
    mxu_ui_section_header(mxu_ui_tr("ASSIST TOOLS / CHEATS"));
    // The checkbox needs a bool while the setting is a number, so a copy is edited and written
    // back as 0 or 1 on a click.
    bool enabled = s.assist_enabled != 0;
    if (ImGui::Checkbox(mxu_ui_tr("Enable Assist Tools / Cheats"), &enabled)) s.assist_enabled = enabled ? 1 : 0;
    ImGui::Dummy(ImVec2(0, 6));
    ImGui::PushStyleColor(ImGuiCol_Text, v4(t->muted));
    ImGui::TextWrapped("%s", st->assist_text && st->assist_text[0]
                                 ? st->assist_text
                                 : "This optional host mode enables game-specific convenience features. The game "
                                   "window should disclose when it is active.");
    ImGui::PopStyleColor();
    // The slider needs a real range: with equal or reversed limits the whole speed section is left
    // out and ff_speed keeps its value.
    if (st->speed_min < st->speed_max) {
      ImGui::Dummy(ImVec2(0, 8));
      ImGui::TextColored(v4(t->header), "%s", mxu_ui_tr("FAST-FORWARD SPEED"));
      ImGui::TextColored(v4(t->muted), "%s", "Target emulation speed while Fast-forward is held or latched.");
      ImGui::SetNextItemWidth(360);
      int speed = s.ff_speed;
      if (ImGui::SliderInt("##assist_fast_forward_speed", &speed, st->speed_min, st->speed_max, "%dx"))
        s.ff_speed = speed;
    }
    if (st->host_bindings) {
      ImGui::Dummy(ImVec2(0, 8));
      mxu_page_assist_binds_table(st, t);
    }
  }
  // Runs whether or not the child is visible, as ImGui requires. The colour pop balances one
  // pushed by mxu_ui_begin_child, so the pair must stay outside the if.
  ImGui::EndChild();
  ImGui::PopStyleColor();
}

void mxu_page_assist_binds_table(MxuLauncherState* st, const MxuTheme* t) {
  // Without rows or a label array there is no heading or reset button either. shortcut_rows
  // indexes the label array without testing it, so this check has to come first.
  if (st->shortcut_count <= 0 || !st->shortcut_labels) return;
  ImGui::TextColored(v4(t->header), "%s", st->assist_mode ? "ASSIST CONTROLS" : "HOST SHORTCUTS");
  ImGui::TextColored(v4(t->muted), "%s",
                     st->assist_mode ? "Global controls; they only operate while Assist Tools is enabled."
                                     : "Press a controller button or chord.");
  static const TableLook kLook = {"assist_binds",           ImGuiTableFlags_SizingFixedFit, false, {150, 180, 180}, 170,
                                  "[ press a key... ]", "[ press a button... ]"};
  shortcut_rows(st, t, kLook);
  if (st->bind_message[0]) ImGui::TextWrapped("%s", st->bind_message);
  if (ImGui::Button(st->assist_mode ? "Reset Assist Controls" : "Reset Host Shortcuts")) mxu_input_reset_hotkeys(st);
  listening_line(st, t);
}

// Unlike the assist page's table, this one has no reset button and does not show bind_message.
void mxu_page_controller_assist_binds_table(MxuLauncherState* st, const MxuTheme* t) {
  if (st->shortcut_count <= 0 || !st->shortcut_labels) return;
  ImGui::TextColored(v4(t->header), "%s", mxu_ui_tr(st->assist_mode ? "ASSIST SHORTCUTS" : "HOST SHORTCUTS"));
  ImGui::SameLine();
  ImGui::TextColored(v4(t->muted), "%s",
                     st->assist_mode ? "(global; requires Assist Tools)" : mxu_ui_tr("(keyboard and controller)"));
  static const TableLook kLook = {"controller_assist_binds", ImGuiTableFlags_SizingStretchProp, true, {1.1f, 1, 1},
                                  -FLT_MIN, "[ key... ]", "[ button... ]"};
  shortcut_rows(st, t, kLook);
  listening_line(st, t);
}

void mxu_page_assist_chord_hint(MxuLauncherState* st, const MxuTheme* t) {
  if (!is_psx(st)) return;
  const int count = st->shortcut_count < 8 ? st->shortcut_count : 8;
  // Stops at the first single-button code, so the hint appears once however many rows have one,
  // and not at all when each pad code is empty or a chord.
  for (int i = 0; i < count; i++) {
    if (!single_button(st->settings.shortcut_pads[i])) continue;
    ImGui::TextColored(v4(t->muted), "%s",
                       "Single-button shortcuts fire with Select held; capture two buttons together for a chord "
                       "without Select.");
    return;
  }
}

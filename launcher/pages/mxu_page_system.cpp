// The settings page's system panel.
#include "launcher/pages/mxu_page_system.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "launcher/mxu_model.h"
#include "launcher/mxu_picker.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"
#include "launcher/pages/mxu_page.h"

namespace {

// Draws the settings panel for choosing a BIOS file. The body takes one of two rows: if the state
// names the BIOS, a row with a status line, otherwise a row whose wording and extra buttons depend
// on the console. Both share value_row for the path and the place of the button, and both treat an
// empty stored path as "nothing chosen". File choices go through the picker and clearing goes
// through the model; the FMV button just raises a request flag in the state.
ImVec4 v4(const MxuColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// False while no console is set, so callers need no null test of their own.
bool console_is(const MxuLauncherState* st, const char* id) { return st->console && !strcmp(st->console->id, id); }

// "BIOS", then the chosen path in the text colour or the placeholder in the
// muted one, cut from the left so that a button of button_w fits at the
// right edge. Returns the right edge.
float value_row(const MxuLauncherState* st, const MxuTheme* t, const char* placeholder, float button_w) {
  mxu_ui_row_label("BIOS", t, 0);
  const char* path = st->settings.bios_path;
  const float right = ImGui::GetWindowContentRegionMax().x;
  // The path gets what the button and one gap leave, but at least 50. With the right edge at 640,
  // the cursor at 100, a 96 wide button and a gap of 8, that is 436.
  const float room = std::max(50.0f, right - ImGui::GetCursorPosX() - button_w - t->item_gap);
  char shown[512];
  mxu_ui_ellipsize_left(path[0] ? path : mxu_ui_tr(placeholder), room, shown, sizeof shown);
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(v4(path[0] ? t->text_color : t->muted), "%s", shown);
  // Leaves the cursor where the button belongs, so the caller must draw its button next and make
  // it button_w wide.
  ImGui::SameLine(right - button_w);
  return right;
}

void clear_button(MxuLauncherState* st, const char* tip) {
  if (ImGui::Button(mxu_ui_tr("Clear"), ImVec2(0, 34))) mxu_model_set_bios_path(st, "");
  mxu_ui_item_tooltip(tip);
}

bool fmv_ready(const MxuLauncherState* st) {
  // Needs a selected game with a path and a file size text other than "--", and no running job.
  return st->game_selected && st->game_path[0] && strcmp(st->file_size_text, "--") != 0 && !st->job_running;
}

void fmv_block(MxuLauncherState* st, const MxuTheme* t) {
  ImGui::Dummy(ImVec2(0, 14));
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextColored(v4(t->muted), "%s",
                     mxu_ui_tr("Train this PC on the intro FMV, then rebuild with profile-guided optimization. Safe "
                               "for rollback netplay — each peer may optimize independently."));
  ImGui::PopTextWrapPos();
  ImGui::Dummy(ImVec2(0, 8));
  // Evaluated once, so the button's disabled state and the tooltip cannot disagree within a frame.
  const bool ready = fmv_ready(st);
  ImGui::BeginDisabled(!ready);
  // Sets a request and returns; no build starts inside the drawing code.
  if (ImGui::Button(mxu_ui_tr("Optimize FMV Playback"), ImVec2(0, 34))) st->ask_fmv_optimize = 1;
  ImGui::EndDisabled();
  // When not ready, a running job is named first; every other cause gets the hint to select a disc
  // image.
  mxu_ui_item_tooltip(mxu_ui_tr(ready ? "Instrument → play intro (~3 min) → rebuild with PGO. Uses existing "
                                        "generated C (no setup wizard)."
                                      : st->job_running ? "A build job is already running."
                                                        : "Select a disc image first."));
}

// The row of a console whose game does not name its BIOS.
void console_row(MxuLauncherState* st, const MxuTheme* t) {
  const bool gba = console_is(st, "gba"), psx = console_is(st, "psx");
  const bool chosen = st->settings.bios_path[0] != 0;
  value_row(st, t, gba ? "Retail GBA BIOS required" : "OpenBIOS", 96);
  if (ImGui::Button(mxu_ui_tr("Browse"), ImVec2(96, 34)))
    mxu_picker_pick_bios(st, mxu_ui_tr(gba ? "Select Game Boy Advance BIOS (gba_bios.bin)" : "Select BIOS file"), false);
  // On psx the second line is drawn even with nothing chosen, as it also holds the FMV block.
  // Elsewhere it has just the Clear button, which needs a choice to clear.
  if (!psx && !chosen) return;
  // The second line starts under the value.
  const float indent = std::ceil(ImGui::CalcTextSize(mxu_ui_tr("BIOS")).x) + t->panel_gap;
  // The label's width rounded up plus the panel gap. Unindent below must be given the same amount,
  // or the rows that follow would shift.
  ImGui::Indent(indent);
  if (psx) {
    ImGui::BeginDisabled(!chosen);
    // OpenBIOS has no path of its own: an empty stored path selects it, which is why the button is
    // disabled when nothing is chosen.
    if (ImGui::Button(mxu_ui_tr("Use OpenBIOS"), ImVec2(0, 34))) mxu_model_set_bios_path(st, "");
    ImGui::EndDisabled();
    mxu_ui_item_tooltip(
        mxu_ui_tr(chosen ? "Switch to bundled OpenBIOS (no rebuild)." : "OpenBIOS is already selected."));
    if (st->fmv_optimize_fn) fmv_block(st, t);
  } else {
    clear_button(st, mxu_ui_tr(gba ? "Remove this selection. A retail GBA BIOS is required before the game can launch."
                                   : "Stop using this BIOS and go back to the one included with this build."));
  }
  ImGui::Unindent(indent);
}

}  // namespace

// Hidden when the console needs no BIOS or when the build already has one.
int mxu_page_system_visible(const MxuLauncherState* st) { return st->needs_bios && !st->bios_builtin; }

void mxu_page_system_bios_row(MxuLauncherState* st, const MxuTheme* t) {
  const char* name = st->bios_name ? st->bios_name : "";
  // Read before the row is drawn and used again for the Clear button, so both follow the path as
  // it was when the frame began.
  const bool chosen = st->settings.bios_path[0] != 0;
  value_row(st, t, st->bios_ok ? "Found automatically" : "Not selected", 120);
  char title[160];
  snprintf(title, sizeof title, mxu_ui_tr("Select %s"), name);
  if (ImGui::Button(mxu_ui_tr("Select BIOS..."), ImVec2(120, 34))) mxu_picker_pick_bios(st, title, false);

  char status[300];
  // A status text in the state wins; without one the line is the BIOS name with "OK" or
  // "required".
  if (st->bios_status[0])
    snprintf(status, sizeof status, "%s", st->bios_status);
  else
    snprintf(status, sizeof status, "%s %s", name, mxu_ui_tr(st->bios_ok ? "OK" : "required"));
  // An error forces the warning colour even when bios_ok is set.
  const bool good = st->bios_ok && !st->bios_error;
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextColored(v4(good ? t->ok_color : t->warning), "%s", status);
  ImGui::PopTextWrapPos();

  if (chosen) {
    char tip[300];
    snprintf(tip, sizeof tip,
             mxu_ui_tr("Forget this file and look for %s automatically (beside the game, then in bios/)."), name);
    clear_button(st, tip);
  }
}

void mxu_page_system_body(MxuLauncherState* st, const MxuTheme* t) {
  mxu_ui_section_header(mxu_ui_tr("SYSTEM"));
  // The larger padding covers whichever row is drawn and is popped after it, so it does not reach
  // other panels.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(14, 8));
  // A null and an empty name both lead to the console's row.
  if (st->bios_name && *st->bios_name)
    mxu_page_system_bios_row(st, t);
  else
    console_row(st, t);
  ImGui::PopStyleVar();
}

void mxu_page_system_draw(MxuLauncherState* st, const MxuTheme* t) {
  if (mxu_ui_begin_child("system", ImVec2(0, 0), MXU_CHILD_BORDER | MXU_CHILD_AUTO_Y, 0)) mxu_page_system_body(st, t);
  // Called whatever the begin helper returned, since Dear ImGui wants each BeginChild matched by
  // an EndChild even when the child is clipped.
  ImGui::EndChild();
  ImGui::PopStyleColor();
}

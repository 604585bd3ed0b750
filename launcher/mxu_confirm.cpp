// The setup confirmations. Each is a modal popup opened every frame while
// its request flag is set and closed once the flag is clear.
#include "launcher/mxu_confirm.h"

#include <imgui.h>

#include <cstring>

#include "launcher/mxu_job.h"
#include "launcher/mxu_model.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"

namespace {

// Draws four modal confirmations from request flags in the shared launcher state and applies the
// user's answer to that state. A dialog is called every frame: begin opens or continues the popup,
// the body and buttons are drawn, a button may clear the flag, and end closes the popup in that
// same frame once the flag is zero. The two BIOS dialogs share a text body and a primary button,
// whose label and availability come from mxu_confirm_bios_primary. Longer work is handed to the
// model and job functions, while restoring defaults is done here.
const char kPrepareText[] =
    "This BIOS is not part of the build yet. Preparing it compiles a backend from your own image on this machine, "
    "once; no disc or rebuild is needed. Or switch back to OpenBIOS to play now.";

ImVec4 col(const MxuColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }
void gap(float h) { ImGui::Dummy(ImVec2(0, h)); }
// The text is printed through "%s", so a percent sign in a status line is shown as it is and not
// read as a format. Push and pop must stay paired, or the colour would carry over to later
// widgets.
void wrapped(const MxuColor& c, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, col(c));
  ImGui::TextWrapped("%s", text);
  ImGui::PopStyleColor();
}

// Picks between the two flows of the BIOS dialogs: preparing in place, or generating and
// rebuilding. The callback alone is not enough; setup must be enabled as well.
bool has_bios_prepare(const MxuLauncherState* st) { return st->setup_enabled && st->bios_prepare_fn; }
bool has_disc_prepare(const MxuLauncherState* st) { return st->disc_prepare_fn || st->disc_prepare_progress_fn; }

// Opens the popup while requested; false when it is not shown this frame.
bool begin(const char* id, bool requested) {
  // Position and open call run only while the popup is not open yet. If ImGui closes it while the
  // flag is still set, the next frame opens it again.
  if (requested && !ImGui::IsPopupOpen(id)) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The 0.5 pivot puts the window's centre, not its corner, on this point. A 1280 x 720 viewport
    // at 0,0 gives 640,360, whatever size the auto-resize arrives at.
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::OpenPopup(id);
  }
  // On false no popup was begun, so the caller must return without calling end; EndPopup is valid
  // only after a true result.
  return ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_AlwaysAutoResize);
}

// Callers pass the flag as it stands after their buttons ran, so a click closes the dialog without
// a further frame. The close has to precede EndPopup because it acts on the popup being built.
void end(bool requested) {
  if (!requested) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

// The body shared by the two BIOS dialogs.
void bios_body(const MxuLauncherState* st, const MxuTheme* t, float wrap, const char* fallback, const char* caption,
               const char* path) {
  // ImGui takes a window-local x here, so the cursor's x is added to turn the wanted width into a
  // position.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
  // A null or empty note falls back to the built-in text. Either is used only in the prepare flow;
  // otherwise the dialog's own fallback is shown.
  const char* note = st->bios_prepare_note && st->bios_prepare_note[0] ? st->bios_prepare_note : kPrepareText;
  ImGui::TextUnformatted(has_bios_prepare(st) ? note : fallback);
  gap(8);
  // With an empty path the caption and name share one line, such as "Selected: OpenBIOS".
  if (path[0]) {
    ImGui::TextColored(col(t->muted), "%s", caption);
    ImGui::TextWrapped("%s", path);
  } else {
    ImGui::TextColored(col(t->muted), "%s OpenBIOS", caption);
  }
  if (st->bios_status[0]) {
    gap(6);
    wrapped(t->warning, st->bios_status);
  }
  ImGui::PopTextWrapPos();
  gap(12);
}

// The primary button; true when pressed while no job runs.
bool primary_button(const MxuLauncherState* st) {
  const char *label, *line1, *line2;
  const bool enabled = mxu_confirm_bios_primary(st, &label, &line1, &line2);
  ImGui::BeginDisabled(!enabled);
  const bool pressed = ImGui::Button(label, ImVec2(200, 32));
  ImGui::EndDisabled();
  // A disabled item normally reports no hover, so the flag is needed for the tooltip that explains
  // why the button is off.
  if (!enabled && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(line1);
    if (line2[0]) ImGui::TextUnformatted(line2);
    ImGui::EndTooltip();
  }
  // A press during a running job is dropped, so the callers do not change the BIOS path or start
  // another action meanwhile.
  return pressed && !st->job_running;
}

// A membership test, not rounding: with depths 50, 100, 150 and 200 and fallback 50, a stored 120
// becomes 50, not 100.
int32_t repair(int32_t v, const int32_t* allowed, int n, int32_t fallback) {
  for (int i = 0; i < n; i++)
    if (v == allowed[i]) return v;
  return fallback;
}

}  // namespace

bool mxu_confirm_bios_primary(const MxuLauncherState* st, const char** label, const char** line1,
                              const char** line2) {
  *line1 = *line2 = "";
  // Tested first because preparing needs neither a disc nor a disc callback; the checks below
  // apply only to the rebuild flow.
  if (has_bios_prepare(st)) {
    *label = st->bios_prepare_label && st->bios_prepare_label[0] ? st->bios_prepare_label : "Prepare BIOS";
    return true;
  }
  *label = "Generate & rebuild\xE2\x80\xA6";
  // Past this line the button is disabled. The tooltip then depends on what is lacking: the disc
  // image, or the means to generate at all.
  if (has_disc_prepare(st) && st->game_selected && st->game_path[0]) return true;
  if (has_disc_prepare(st)) {
    *line1 = "Select a disc image first";
  } else {
    *line1 = "Generate is unavailable (project/SDK not found).";
    *line2 = "Launch from Vantor Launcher, or run the game from its source tree (src/current).";
  }
  return false;
}

void mxu_setup_confirm_switch_bios(MxuLauncherState* st, const MxuTheme* t) {
  // The title is also the popup's ImGui identity, so two dialogs must not share one.
  static const char kId[] = "Switch BIOS?";
  if (!begin(kId, st->ask_switch_bios)) return;
  bios_body(st, t, 420,
            "This retail BIOS is not compiled into the current build yet. Generate & rebuild will emit its BIOS C and "
            "rebuild the game binary with your current disc and toolchain. OpenBIOS switches never need this \xE2\x80\x94 "
            "use Use OpenBIOS instead.",
            "Selected:", st->bios_switch_path);
  if (primary_button(st)) {
    st->ask_switch_bios = 0;
    // The old path must be saved before the next line overwrites it. Switching from a to b leaves
    // a in bios_pending_path and b in the settings; status and action follow so that they run with
    // b in place.
    mxu_model_copy_text(st->bios_pending_path, sizeof st->bios_pending_path, st->settings.bios_path);
    mxu_model_copy_text(st->settings.bios_path, sizeof st->settings.bios_path, st->bios_switch_path);
    st->bios_pending = 1;
    mxu_model_refresh_bios_status(st);
    mxu_model_bios_action(st);
  }
  ImGui::SameLine();
  const bool use = ImGui::Button("Use OpenBIOS", ImVec2(130, 32));
  ImGui::SameLine();
  const bool cancel = ImGui::Button("Cancel", ImVec2(100, 32));
  if (use || cancel) {
    st->ask_switch_bios = 0;
    st->bios_switch_path[0] = 0;
    // If the request came from the wizard, both Use OpenBIOS and Cancel lead back to it. The
    // primary button does not.
    if (st->bios_from_setup) {
      st->bios_from_setup = 0;
      st->setup_open = 1;
    }
    mxu_model_refresh_bios_status(st);
    if (use) mxu_model_set_bios_path(st, "");
  }
  end(st->ask_switch_bios);
}

// Here the BIOS in question is already the one in the settings, so the primary button copies no
// path and Cancel merely drops the request.
void mxu_setup_confirm_bios_not_ready(MxuLauncherState* st, const MxuTheme* t) {
  static const char kId[] = "BIOS not ready to Play";
  if (!begin(kId, st->ask_bios_not_ready)) return;
  bios_body(st, t, 440,
            "The selected retail BIOS is not compiled into this build. Generate & rebuild with it (same disc and "
            "toolchain), switch to OpenBIOS to Play without rebuilding, or cancel and keep the current selection.",
            "Current selection:", st->settings.bios_path);
  if (primary_button(st)) {
    st->ask_bios_not_ready = 0;
    mxu_model_bios_action(st);
  }
  ImGui::SameLine();
  if (ImGui::Button("Use OpenBIOS", ImVec2(130, 32))) {
    st->ask_bios_not_ready = 0;
    mxu_model_set_bios_path(st, "");
  }
  ImGui::SameLine();
  if (ImGui::Button("Cancel", ImVec2(100, 32))) st->ask_bios_not_ready = 0;
  end(st->ask_bios_not_ready);
}

void mxu_setup_confirm_fmv_optimize(MxuLauncherState* st, const MxuTheme* t) {
  static const char kId[] = "Optimize FMV Playback?";
  if (!begin(kId, st->ask_fmv_optimize)) return;
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 460);
  ImGui::TextUnformatted(
      "This will rebuild an instrumented binary, run the intro FMV in PGO training mode (video window open \xE2\x80\x94 "
      "do not close or interact with it), then rebuild the game with those profiles. Existing generated C is reused; "
      "the setup wizard is not run.");
  gap(8);
  wrapped(t->warning,
          "Expect several minutes. Keep this launcher open until training finishes, then the optimized binary "
          "relaunches.");
  gap(6);
  wrapped(t->muted, "Each peer may run this independently for rollback netplay. Digests must still match.");
  ImGui::PopTextWrapPos();
  gap(12);
  if (ImGui::Button("Start training", ImVec2(160, 32))) mxu_job_start_fmv_optimize(st);
  ImGui::SameLine();
  if (ImGui::Button("Cancel", ImVec2(100, 32))) st->ask_fmv_optimize = 0;
  end(st->ask_fmv_optimize);
}

void mxu_confirm_restore_defaults(MxuLauncherState* st) {
  if (st->has_default_settings) {
    static const int32_t kDepths[] = {50, 100, 150, 200};
    static const int32_t kIntervals[] = {1, 4, 8, 12, 15};
    MxuLauncherSettings& s = st->settings;
    // s refers to the live settings, so the repairs below change only this copy and
    // default_settings keeps its values.
    s = st->default_settings;
    s.rewind_depth = repair(s.rewind_depth, kDepths, 4, 50);
    s.rewind_interval = repair(s.rewind_interval, kIntervals, 5, 15);
    // Clamped to 0 to 4, unlike the two list-based repairs: -2 becomes 0 and 7 becomes 4.
    s.run_ahead = s.run_ahead < 0 ? 0 : s.run_ahead > 4 ? 4 : s.run_ahead;
  }
  st->ask_restore_defaults = 0;
}

void mxu_setup_confirm_restore_defaults(MxuLauncherState* st, const MxuTheme* t) {
  (void)t;
  static const char kId[] = "Restore default settings?";
  if (!begin(kId, st->ask_restore_defaults)) return;
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30);
  ImGui::TextWrapped(
      "This resets display, audio, controller, and launcher choices. Your selected ROM, SRAM, and save states are "
      "not changed.");
  ImGui::PopTextWrapPos();
  ImGui::Spacing();
  if (ImGui::Button("Cancel", ImVec2(120, 0))) st->ask_restore_defaults = 0;
  ImGui::SameLine();
  if (ImGui::Button("Restore Defaults", ImVec2(150, 0))) mxu_confirm_restore_defaults(st);
  end(st->ask_restore_defaults);
}

void mxu_confirm_setup_dialogs(MxuLauncherState* st, const MxuTheme* t) {
  mxu_setup_confirm_switch_bios(st, t);
  mxu_setup_confirm_bios_not_ready(st, t);
  mxu_setup_confirm_fmv_optimize(st, t);
}

void mxu_confirm_restore_dialog(MxuLauncherState* st, const MxuTheme* t) { mxu_setup_confirm_restore_defaults(st, t); }

void mxu_confirm_request_restore(MxuLauncherState* st) { st->ask_restore_defaults = 1; }

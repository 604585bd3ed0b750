// The settings page's audio panel.
#include "launcher/pages/mxu_page_audio.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/mxu_picker.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"
#include "launcher/pages/mxu_page.h"
#include "launcher/pages/mxu_page_video.h"

namespace {

// Draws the audio panel of the settings page and writes each change straight into the launcher
// settings. The draw function picks the child window's sizing and hands over to the body, which
// adds rows according to the console and the options the state offers. An arcade hook switches the
// labels and sizes of the shared rows. The one delayed result is the music folder, which arrives
// later through the picker's callback.
ImVec4 v4(const MxuColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

int clamp_percent(int v) { return std::clamp(v, 0, 100); }

// A label row of width w and a percent stepper of that width; the step
// lands in *value clamped to 0..100.
void percent_row(const char* label, const MxuTheme* t, const char* id, int* value, float w, float h) {
  mxu_ui_row_label_w(label, t, w);
  // The stepper reports a change instead of storing it, so zero means no click. A delta of 10 at
  // 95 is stored as 100.
  int delta = 0;
  mxu_ui_percent_stepper(id, *value, &delta, w, h);
  if (delta) *value = clamp_percent(*value + delta);
}

void device_combo(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  mxu_ui_row_label("Output device", t, 0);
  const char* none = mxu_ui_tr("(system default)");
  ImGui::SetNextItemWidth(-1.0f);
  // A closed combo returns here without EndCombo, which ImGui allows just after a successful
  // BeginCombo. An empty device string stands for the system default.
  if (!ImGui::BeginCombo("##audiodev", s.audio_device[0] ? s.audio_device : none)) return;
  if (ImGui::Selectable(none, s.audio_device[0] == 0)) s.audio_device[0] = 0;
  for (int i = 0; i < st->audio_list_count; i++) {
    const char* name = st->audio_list_names[i];
    if (!name || !*name) continue;
    // The index in the id keeps two devices with the same name apart as widgets.
    ImGui::PushID(i);
    if (ImGui::Selectable(name, strcmp(name, s.audio_device) == 0))
      mxu_page_copy_cut(s.audio_device, sizeof s.audio_device, name);
    ImGui::PopID();
  }
  ImGui::EndCombo();
}

void msu1_row(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  bool on = s.msu1_enabled != 0;
  if (ImGui::Checkbox(mxu_ui_tr("Enable MSU-1 music"), &on)) s.msu1_enabled = on ? 1 : 0;
  if (st->msu1_note && *st->msu1_note) {
    ImGui::SameLine(0, 6);
    ImGui::TextColored(v4(t->accent), "%s", "(?)");
    mxu_ui_item_tooltip(mxu_ui_tr(st->msu1_note), 360);
  }
  ImGui::SameLine(0, 14);
  const float right = ImGui::GetWindowContentRegionMax().x;
  // Leaves room for the 78-pixel Browse button and a gap. With the right edge at 400, the cursor
  // at 180 and a gap of 8, the path gets 134 pixels; it is never given less than 50.
  const float room = std::max(50.0f, right - ImGui::GetCursorPosX() - 78 - t->item_gap);
  char shown[512];
  mxu_ui_ellipsize_left(s.msu1_dir[0] ? s.msu1_dir : mxu_ui_tr("(not set)"), room, shown, sizeof shown);
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(v4(t->muted), "%s", shown);
  ImGui::SameLine(right - 78);
  // The callback keeps the state pointer, so the state must live until the picker has finished.
  if (ImGui::Button(mxu_ui_tr("Browse"), ImVec2(78, 30)))
    mxu_picker_pick_folder(st, mxu_ui_tr("Select MSU-1 music folder"),
                           [st](const char* path) { mxu_cb_audio_path_picked(st, path); });
}

// Needs at least one choice: the clamp and the remainder below both depend on n being positive,
// which the body checks before calling.
void language_rows(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  ImGui::Dummy(ImVec2(0, 6));
  mxu_ui_section_header(mxu_ui_tr("LOCALIZATION"));
  mxu_ui_row_label_w("Language", t, 150);
  const int n = st->audio_choice_count;
  // Limits the index for display alone; a stored value outside the range is corrected when the
  // button is pressed.
  const int at = std::clamp(s.audio_choice, 0, n - 1);
  const char* name = st->audio_choices && st->audio_choices[at] ? st->audio_choices[at] : "";
  char caption[160];
  snprintf(caption, sizeof caption, "%s###language", mxu_ui_tr(name));
  // The second remainder makes negative values land in range too. With n = 3, a stored 2 goes to
  // 0, and -5 gives -4 % 3 = -1, then 2.
  if (ImGui::Button(caption, ImVec2(150, 30))) s.audio_choice = ((s.audio_choice + 1) % n + n) % n;
}

}  // namespace

int mxu_page_audio_next_rate(int rate) {
  static const int kRates[] = {32040, 32000, 44100, 48000};
  for (int i = 0; i < 4; i++)
    if (kRates[i] == rate) return kRates[(i + 1) % 4];
  return 32000;
}

bool mxu_page_audio_has_options(const MxuLauncherState* st) {
  return st->arcade_display || st->opt_audio_extras || st->audio_choice_count > 0 || st->audio_list_count > 0;
}

void mxu_cb_audio_path_picked(MxuLauncherState* st, const char* path) {
  if (!path) return;
  mxu_page_copy_cut(st->settings.msu1_dir, sizeof st->settings.msu1_dir, path);
}

void mxu_page_audio_body(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  // The arcade menu's style: upper case and SÍ/NO buttons.
  const bool upper = st->arcade_hook != nullptr;
  // In the arcade style a row 400 pixels wide gives 184, while 600 would give 276 and is held at
  // 238.
  const float cw = upper ? std::min(238.0f, 0.46f * ImGui::GetContentRegionAvail().x) : 150.0f;
  const float toggle_w = upper ? cw : 0.0f;
  const float step_h = upper ? ImGui::GetFrameHeight() : 30.0f;

  mxu_ui_section_header(mxu_ui_tr("AUDIO"));
  // The yes/no row returns true on a click, not the new value, so the caller flips the setting.
  // The display test comes first and keeps the row from being drawn at all on other setups.
  if (st->arcade_display && mxu_page_video_yes_no(upper ? "AUDIO" : "Audio", t, "##arcade_audio", s.audio_enabled != 0,
                                                  toggle_w))
    s.audio_enabled = !s.audio_enabled;

  // The rate button shows when there is no console description too; a set sample_rate_row hides
  // it.
  if (!(st->console && st->console->sample_rate_row)) {
    mxu_ui_row_label_w("Sample rate", t, 150);
    char caption[48];
    snprintf(caption, sizeof caption, "%d Hz###rate", s.audio_rate);
    if (ImGui::Button(caption, ImVec2(150, 30))) s.audio_rate = mxu_page_audio_next_rate(s.audio_rate);
  }

  percent_row(upper ? "VOLUMEN" : "Volume", t, "vol", &s.volume, cw, step_h);

  if (st->arcade_display) {
    if (!upper) ImGui::Spacing();
    if (mxu_page_video_yes_no(upper ? "MÚSICA DE FONDO" : "Música de fondo", t, "##arcade_music", s.arcade_music != 0,
                              toggle_w))
      s.arcade_music = !s.arcade_music;
    percent_row(upper ? "VOLUMEN DE MÚSICA" : "Volumen de música", t, "arcade_music_volume", &s.arcade_music_volume,
                cw, step_h);
  }

  if (st->audio_list_count > 0 && st->audio_list_names) device_combo(st, t);

  if (st->opt_audio_extras) {
    mxu_ui_row_label_w("High-quality SPU", t, ImGui::GetFrameHeight());
    bool hq = s.spu_hq != 0;
    if (ImGui::Checkbox("##spuhq", &hq)) s.spu_hq = hq ? 1 : 0;
  }

  if (st->opt_msu1) msu1_row(st, t);

  if (st->audio_choice_count >= 1) language_rows(st, t);
}

void mxu_page_audio_draw(MxuLauncherState* st, const MxuTheme* t) {
  // Beside the video panel without extra rows the panel keeps the column's
  // fixed height and does not scroll.
  const bool fixed = g_mxu_settings_two_columns && !mxu_page_audio_has_options(st);
  const int child_flags = fixed ? MXU_CHILD_BORDER : MXU_CHILD_BORDER | MXU_CHILD_AUTO_Y;
  const ImGuiWindowFlags window_flags = fixed ? ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse : 0;
  if (mxu_ui_begin_child("audio", ImVec2(0, 0), child_flags, window_flags)) mxu_page_audio_body(st, t);
  // Both calls are needed even when the body was skipped: ImGui wants EndChild for each
  // BeginChild, and the pop removes the colour the begin helper left pushed.
  ImGui::EndChild();
  ImGui::PopStyleColor();
}

// The controller configuration page.
//
// Sections:
//   1 helpers: colours, texts, capture starts, tooltips, deadlines
//   2 cfg_src: source combo, pad profile buttons, rename modals, dead zone
//   3 cfg_pak, cfg_mouse
//   4 cfg_motion: the gyro meter
//   5 cfg_camera
//   6 cfg_binds: the psx pad table, the psx key table
//   7 cfg_binds: the generic table and its auto map
//   8 cfg_zapper, cfg_assist_binds
//   9 the body and the registry entry
#include "launcher/pages/mxu_page_controller_config.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "launcher/binds/mxu_binds.h"
#include "launcher/binds/mxu_binds_nes.h"
#include "launcher/binds/mxu_binds_psx.h"
#include "launcher/binds/mxu_binds_snes.h"
#include "launcher/binds/mxu_ini.h"
#include "launcher/binds/pad_binds.h"
#include "launcher/mods/mxu_mods_service.h"
#include "launcher/mxu_backend.h"
#include "launcher/mxu_input.h"
#include "launcher/mxu_model.h"
#include "launcher/mxu_platform.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"
#include "launcher/pages/mxu_page.h"
#include "launcher/pages/mxu_page_assist.h"
#include "launcher/pages/mxu_page_controller.h"
#include "launcher/pages/mxu_page_tpak.h"

// ---- 1. helpers ------------------------------------------------------------------------

namespace {

// Used twice: the save buttons add it to the current time, and ahead() rejects a deadline lying
// further off than this. A message meant to stay longer than 2.5 seconds would therefore not show
// at first unless this constant grows with it.
constexpr double kSavedShown = 2.5;  // seconds "Input Profile Saved!" stays
constexpr const char* kListening = "Listening... (Esc cancels, Backspace unbinds)";
// Doubles as a marker: bound() compares labels with this exact text to tell an empty binding from
// a real one, so a label that spells it differently would count as a bound key.
constexpr const char* kUnbound = "(unbound)";

// The three "Input Profile Saved!" deadlines (ImGui time).
double s_saved_n64 = -1, s_saved_psx_pad = -1, s_saved_psx_keys = -1;

ImVec4 col(const MxuColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

void text_in(const MxuColor& c, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, col(c));
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

void wrapped_in(const MxuColor& c, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, col(c));
  // A wrap position of 0 wraps at the right edge of the window or table column. TextUnformatted
  // takes the string as it is, so a percent sign in it is harmless.
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

void gap(float h) { ImGui::Dummy(ImVec2(0, h)); }

// A deadline lies ahead. One further out than a whole showing belongs to an
// earlier ImGui context (its clock started again) and counts as passed.
bool ahead(double deadline) {
  // With the clock at 10.0, a save sets 12.5 and the line shows until then. If a new context
  // starts its clock at 0 while the deadline still reads 12.5, the distance of 12.5 exceeds 2.5
  // and nothing shows. The initial -1 is already past.
  const double now = ImGui::GetTime();
  return now < deadline && deadline - now <= kSavedShown;
}

void saved_line(const MxuTheme* t, double deadline) {
  if (ahead(deadline)) text_in(t->header, "Input Profile Saved!");
}

void tooltip(const char* text) {
  // The hover test lets disabled items through, so a caller that wants no tip on a disabled button
  // has to check that itself, as profile_buttons does. The "%s" keeps percent signs in the text
  // from being read as formats.
  if (mxu_ui_item_hovered_delayed(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", text);
}

bool is_console(const MxuLauncherState* st, const char* id) {
  return st->console && st->console->id && !strcmp(st->console->id, id);
}

// Controls a capture can reach: the console's count clamped to 24, 12
// without a console.
int capture_count(const MxuLauncherState* st) { return st->console ? std::clamp(st->console->control_count, 0, 24) : 12; }

const char* control_name(const MxuLauncherState* st, int c) {
  // The bound of 24 matches the limit of capture_count. An index outside the console's list, a
  // missing console and a null name each give "?", so callers can print or measure the result
  // without a null check.
  if (!st->console || !st->console->controls || c < 0 || c >= std::min(st->console->control_count, 24)) return "?";
  const char* n = st->console->controls[c].name;
  return n ? n : "?";
}

bool on_gamepad(const MxuLauncherState* st, int p) {
  // Source 2 alone is not enough: the profile code finds a pad by its GUID, so an empty GUID
  // counts as no gamepad here.
  return st->settings.input_source[p] == 2 && st->settings.pad_guid[p][0];
}

bool pad_held(const MxuLauncherState* st, int p) {
  // Instance 0 means that no pad is attached to the player, and then nothing is held. Callers use
  // this to keep a button that is still down from being taken as the next binding.
  return st->pad_instance[p] != 0 && !mxu_platform_pad_is_idle(st->pad_instance[p]);
}

// Starts a capture of control c (slot 0 or 1; a pad input when pad). Refused
// past the controls a capture can reach.
void start_capture(MxuLauncherState* st, int c, int slot, bool pad) {
  // A refused control returns before any capture field changes. The auto map relies on this:
  // capture_active stays clear after a refusal, and the next frame moves on to the next control.
  if (c < 0 || c >= capture_count(st)) return;
  mxu_input_begin_capture(st, c);
  // The slot and the pad flags are set after mxu_input_begin_capture, on top of whatever state
  // that call leaves. The pad flags also depend on capture_active, so a capture that did not begin
  // is not marked as one for a pad.
  st->capture_slot = slot;
  if (pad && st->capture_active) {
    st->capture_pad = 1;
    if (st->host_bindings) st->capture_wait_release = 1;
  }
}

// The widest control name of the first n (rounded up) + 20, at least floor.
float label_width(const MxuLauncherState* st, int n, float floor) {
  float w = floor;
  // An index that control_name rejects is measured as "?", so n may exceed the console's control
  // count. With a floor of 90, a name 84.3 pixels wide gives 85 + 20 = 105, while one of 60 leaves
  // the column at 90.
  for (int c = 0; c < n; c++) w = std::max(w, std::ceil(ImGui::CalcTextSize(control_name(st, c)).x) + 20);
  return w;
}

// A bound label: not empty and not the unbound text.
bool bound(const char* label) { return label[0] && strcmp(label, kUnbound) != 0; }

// A button whose id stays `id` whatever it shows.
bool id_button(const char* text, const char* id, ImVec2 size) {
  char label[160];
  // ImGui hashes just the part from "###" on, so the button keeps its identity while the visible
  // text changes between a key name and a prompt. A text too long for the 160 bytes would lose its
  // id, so labels have to stay well below that.
  snprintf(label, sizeof label, "%s###%s", text, id);
  return ImGui::Button(label, size);
}

// A button in the accent face while its capture waits.
bool capture_button(const MxuTheme* t, bool capturing, const char* text, const char* id, ImVec2 size) {
  // The flag is the caller's value from before the click and is used for both the push and the
  // pop. A click that starts a capture therefore cannot unbalance the colour stack within this
  // call.
  if (capturing) ImGui::PushStyleColor(ImGuiCol_Button, col(t->accent));
  const bool clicked = id_button(text, id, size);
  if (capturing) ImGui::PopStyleColor();
  return clicked;
}

// Every section is a bordered child with its content height; in arcade-menu
// mode the flattened ones let gamepad navigation run through them.
bool begin_section(const MxuLauncherState* st, const char* id, bool flatten = false) {
  // The result tells whether to draw the content, but end_section must follow in both cases: ImGui
  // wants an EndChild for each BeginChild, even when the child is clipped.
  const ImGuiWindowFlags flags = flatten && st->arcade_hook ? ImGuiWindowFlags_NavFlattened : 0;
  return mxu_ui_begin_child(id, ImVec2(0, 0), MXU_CHILD_BORDER | MXU_CHILD_WINDOW_PADDING | MXU_CHILD_AUTO_Y, flags);
}

void end_section() {
  ImGui::EndChild();
  // Balances the style colour that is still pushed when mxu_ui_begin_child returns. Calling
  // ImGui::EndChild directly in place of this helper would leave that colour on the stack.
  ImGui::PopStyleColor();
}

// A button w wide, wider when its label would not fit (Spanish labels at
// larger font sizes).
float fit(const char* label, float w) {
  // Padding is added on both sides, as ImGui does for a button. With a padding of 8, a label 140
  // wide asks for 156 and so replaces a w of 130, while a label 90 wide needs 106 and keeps the
  // 130.
  return std::max(w, std::ceil(ImGui::CalcTextSize(label).x) + ImGui::GetStyle().FramePadding.x * 2);
}

// At the right edge of the line for a control w wide; with `always` even
// when the line has no room left.
void same_line_right(float w, bool always) {
  ImGui::SameLine();
  // Measured after SameLine, so it is the room to the right of the previous item. With 300 left
  // and w at 130 the cursor moves by 170; with 100 left the shift is 0 and the control directly
  // follows the previous item.
  const float avail = ImGui::GetContentRegionAvail().x;
  if (always || avail >= w) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, avail - w));
}

// ---- 2. cfg_src ----------------------------------------------------------------------------------

struct Rename {
  const char* title;   // the modal's name
  const char* prompt;  // the line above the field
  const char* field;   // the field's id
  bool translate;      // the modal's texts go through mxu_ui_tr
  char buffer[64];
  bool open;  // the modal is to open this frame
};
// One static instance per console. apply_rename tells them apart by address, so a Rename must be
// passed on as a pointer to one of these three; a copy would fall through to the psx branch.
Rename s_rename_snes = {"Rename Controller", "Display name for this controller:", "##snes_rename_pad", false, {}, false};
Rename s_rename_n64 = {"Rename Gamepad", "Display name for this gamepad:", "##n64_rename_pad", true, {}, false};
Rename s_rename_psx = {"Rename Gamepad", "Display name for this gamepad:", "##rename_pad", true, {}, false};

const char* config_path() { return mxu_binds_path_or(g_mxu_binds_config_path, "config.ini"); }

void snes_section(const MxuLauncherState* st, int p, char* out, size_t size) {
  // The GUID is the key of the section, so two players who select pads with the same GUID share
  // one saved profile.
  snprintf(out, size, "Controller.%s", st->settings.pad_guid[p]);
}

// Prepares the buffer and raises a flag. The popup is opened later by rename_modal, so that
// OpenPopup and BeginPopupModal run at the same level of the id stack, which ImGui needs to match
// them.
void request_rename(Rename* r, const char* name) {
  mxu_model_copy_text(r->buffer, sizeof r->buffer, name);
  // A name read from a device or a file must not split a line of its file.
  mxu_binds_blank_controls(r->buffer);
  r->open = true;
}

// The n64 and psx stores: the profile of the player's pad gets the name.
void rename_in_store(MxuLauncherState* st, int p, const MxuPadBindLayout* layout, const char* path, const char* name) {
  MxuPadBindStore* store = pad_binds_load(layout, path);
  MxuPadProfile* prof = store ? pad_binds_profile(store, st->settings.pad_guid[p]) : nullptr;
  // Without a store or a profile for this GUID nothing is written to the file. apply_rename still
  // changes the name on screen afterwards.
  if (!prof) return;
  mxu_model_copy_text(prof->name, sizeof prof->name, name);
  // Marks the name as one given by the user. The profile is also flagged in use, and then the
  // whole store is written back to its file.
  prof->name_custom = 1;
  prof->in_use = 1;
  pad_binds_write(store, path);
}

// Saves the name where the current console keeps it, then updates pad_names so that the page shows
// it without a reload. An empty GUID ends it at once, since there is no key to save under; snes
// names are kept for players 0 and 1.
void apply_rename(MxuLauncherState* st, int p, const Rename* r) {
  if (!st->settings.pad_guid[p][0]) return;
  if (r == &s_rename_snes) {
    if (p > 1) return;
    char section[64];
    snes_section(st, p, section, sizeof section);
    mxu_ini_set_value(config_path(), section, "Name", r->buffer);
    mxu_ini_set_value(config_path(), section, "NameCustom", "1");
  } else if (r == &s_rename_n64) {
    rename_in_store(st, p, &g_mxu_pad_layout_n64, mxu_binds_n64_ini_path(), r->buffer);
  } else {
    rename_in_store(st, p, &g_mxu_pad_layout_psx, mxu_binds_input_ini_path(), r->buffer);
  }
  mxu_model_copy_text(st->pad_names[p], sizeof st->pad_names[p], r->buffer);
}

// The modal of one rename, centred where it appears.
void rename_modal(MxuLauncherState* st, int p, Rename* r) {
  // The title is also the popup's id, so the same string, translated or not, has to reach both
  // OpenPopup and BeginPopupModal.
  const char* title = r->translate ? mxu_ui_tr(r->title) : r->title;
  if (r->open) {
    ImGui::OpenPopup(title);
    r->open = false;
  }
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  // False while the modal is closed, and then EndPopup must not be called. This runs on each frame
  // the profile buttons are drawn, not just on the frame that opens the popup.
  if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  ImGui::TextUnformatted(r->translate ? mxu_ui_tr(r->prompt) : r->prompt);
  ImGui::SetNextItemWidth(320);
  const bool enter = ImGui::InputText(r->field, r->buffer, sizeof r->buffer, ImGuiInputTextFlags_EnterReturnsTrue);
  // Runs after the field on each frame, so control characters that were pasted in are replaced
  // before either OK or Enter can pass the text on to a line-based file.
  mxu_binds_blank_controls(r->buffer);
  ImGui::Spacing();
  if (ImGui::Button(r->translate ? mxu_ui_tr("Cancel") : "Cancel", ImVec2(120, 0))) ImGui::CloseCurrentPopup();
  ImGui::SameLine();
  ImGui::BeginDisabled(r->buffer[0] == 0);
  const bool ok = ImGui::Button("OK", ImVec2(120, 0));
  ImGui::EndDisabled();
  // Enter does not go through the disabled OK button, so the test for an empty name is repeated
  // here. Without it, Enter in an empty field would store an empty name.
  if ((ok || enter) && r->buffer[0]) {
    apply_rename(st, p, r);
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

const char* kProfileTip = "Store this controller's mapping, name and deadzone so it comes back next time it is selected";

// Clears the snes profile of the player's pad in config.ini.
void snes_delete_profile(const MxuLauncherState* st, int p) {
  if (p > 1 || !st->settings.pad_guid[p][0]) return;
  char section[64];
  snes_section(st, p, section, sizeof section);
  // The keys are overwritten with empty values and NameCustom with "0", while the section itself
  // stays in the file. The bindings held in memory are not touched.
  mxu_ini_set_value(config_path(), section, "Controls", "");
  mxu_ini_set_value(config_path(), section, "Name", "");
  mxu_ini_set_value(config_path(), section, "NameCustom", "0");
  mxu_ini_set_value(config_path(), section, "Deadzone", "");
}

// The snes, n64 and psx buttons after the source combo.
void profile_buttons(MxuLauncherState* st, const MxuTheme* t, int p) {
  // The three consoles keep profiles in different stores, so each has its own branch and binding
  // calls; other consoles get no buttons. The psx branch has no save button because psx_pad_table
  // draws one beside its bindings.
  const bool snes = is_console(st, "snes"), n64 = is_console(st, "n64"), psx = is_console(st, "psx");
  if (!snes && !n64 && !psx) return;
  // A disabled button is also refused when something activates it by id.
  const bool enabled = on_gamepad(st, p);
  ImGui::BeginDisabled(!enabled);
  if (snes) {
    ImGui::SameLine();
    if (ImGui::Button("Save Profile") && enabled) mxu_binds_snes_save_controller_profile(st, p + 1);
    if (enabled) tooltip(kProfileTip);
    ImGui::SameLine();
    if (ImGui::Button("Rename") && enabled) request_rename(&s_rename_snes, st->pad_names[p]);
    const float w = fit("Delete Profile", 130);
    same_line_right(w, false);
    if (ImGui::Button("Delete Profile", ImVec2(w, 0)) && enabled) snes_delete_profile(st, p);
    if (enabled) tooltip("Forget this controller's saved profile. The mapping in use is not changed.");
  } else if (n64) {
    ImGui::SameLine();
    if (ImGui::Button(mxu_ui_tr("Save Profile")) && enabled) {
      // The binding functions count seats from 1 while this page counts players from 0, hence p +
      // 1 here and in the similar calls further down.
      mxu_binds_n64_save_pad_profile(st, p + 1);
      s_saved_n64 = ImGui::GetTime() + kSavedShown;
    }
    if (enabled) tooltip(kProfileTip);
    ImGui::SameLine();
    if (ImGui::Button(mxu_ui_tr("Rename Gamepad")) && enabled) request_rename(&s_rename_n64, st->pad_names[p]);
    const float w = fit(mxu_ui_tr("Delete Gamepad"), 130);
    same_line_right(w, false);
    if (ImGui::Button(mxu_ui_tr("Delete Gamepad"), ImVec2(w, 0)) && enabled) mxu_binds_n64_delete_pad_profile(st, p + 1);
    if (enabled) tooltip("Forget this controller's saved mapping, name and deadzone.");
  } else {
    ImGui::SameLine();
    if (ImGui::Button(mxu_ui_tr("Rename Gamepad")) && enabled) request_rename(&s_rename_psx, st->pad_names[p]);
    const float w = fit(mxu_ui_tr("Delete Gamepad"), 130);
    same_line_right(w, true);
    if (ImGui::Button(mxu_ui_tr("Delete Gamepad"), ImVec2(w, 0)) && enabled) mxu_binds_psx_delete_pad_profile(st, p + 1);
  }
  ImGui::EndDisabled();
  if (n64) saved_line(t, s_saved_n64);
  // Called after EndDisabled, so that the disabled state of the buttons does not carry over to the
  // modal's field and buttons. It must run on frames without a click too, or an open modal would
  // vanish.
  rename_modal(st, p, snes ? &s_rename_snes : n64 ? &s_rename_n64 : &s_rename_psx);
}

void section_src(MxuLauncherState* st, const MxuTheme* t, int p) {
  MxuLauncherSettings& s = st->settings;
  const bool arcade = st->arcade_hook != nullptr;
  // Both rows put their control in one column.
  const float column = arcade ? 200.0f
                              : std::max(ImGui::CalcTextSize(mxu_ui_tr("Input source")).x,
                                         ImGui::CalcTextSize(mxu_ui_tr("Deadzone")).x) +
                                    t->panel_gap;
  if (arcade) {
    mxu_ui_row_label("ENTRADA", t, column);
  } else {
    ImGui::TextColored(col(t->header), "%s %d", mxu_ui_tr("CONTROLLER - PLAYER"), p + 1);
    ImGui::Spacing();
    mxu_ui_row_label("Input source", t, column);
  }
  const char* preview = mxu_ui_tr(mxu_input_device_label(st, p));
  // Arcade mode replaces the preview for sources other than a gamepad with fixed texts. Source 2
  // keeps the device label, since that is what names the chosen pad.
  if (arcade && s.input_source[p] != 2) preview = s.input_source[p] == 1 ? "TECLADO" : "NINGUNA";
  ImGui::SetNextItemWidth(200);
  if (ImGui::BeginCombo("##csrc", preview)) {
    // The null canvas asks for plain ImGui entries. This holds in arcade mode as well, because the
    // configuration page is made of ordinary widgets.
    mxu_page_controller_source_combo(st, p, nullptr);
    ImGui::EndCombo();
  }
  profile_buttons(st, t, p);

  mxu_ui_row_label(arcade ? "ZONA MUERTA" : "Deadzone", t, column);
  int dz = s.deadzone[p];
  // The slider's range follows the value: a value above 50 (from a file)
  // gets the whole 0..100.
  const int top = dz <= 50 ? 50 : 100;
  ImGui::SetNextItemWidth(arcade ? 200.0f : 240.0f);
  if (ImGui::SliderInt("##dz", &dz, 0, top, "%d%%", ImGuiSliderFlags_AlwaysClamp)) s.deadzone[p] = std::clamp(dz, 0, 100);
}

// ---- 3. cfg_pak, cfg_mouse --------------------------------------------------------------------

void section_pak(MxuLauncherState* st, const MxuTheme* t, int p) {
  // Puts the player number into the id scope, so that widgets with the same labels keep separate
  // ImGui state for each player.
  ImGui::PushID(p);
  if (begin_section(st, "cfg_pak")) {
    mxu_ui_section_header(mxu_ui_tr("CONTROLLER PAK"));
    mxu_page_tpak_kind_combo(st, p, ImGui::GetContentRegionAvail().x);
    // Asked after the combo, so a choice made there can already take effect in this frame. The
    // result is dereferenced without a null check, and a kind whose draw is null just shows no
    // further controls.
    const MxuPakKind* kind = mxu_page_tpak_kind(st, p);
    if (kind->draw) {
      gap(8);
      kind->draw(st, t, p);
    }
  }
  end_section();
  ImGui::PopID();
}

// The label column of a section's rows: its widest label plus the gap.
float row_column(const MxuTheme* t, std::initializer_list<const char*> labels) {
  float w = 0;
  // The translated text is measured, since an English width could be too narrow. With labels of
  // 70, 64, 75 and 86 pixels and a gap of 12, the controls start at 98.
  for (const char* l : labels) w = std::max(w, ImGui::CalcTextSize(mxu_ui_tr(l)).x);
  return w + t->panel_gap;
}

void checkbox_int(const char* label, int32_t* v) {
  bool b = *v != 0;
  // Writes on a click and at no other time, so a nonzero value other than 1 survives until the
  // user toggles the box.
  if (ImGui::Checkbox(label, &b)) *v = b ? 1 : 0;
}

void section_mouse(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  if (begin_section(st, "cfg_mouse")) {
    mxu_ui_section_header(mxu_ui_tr("MOUSE"));
    static const char* const kButtons[3] = {"Left click", "Right click", "Middle click"};
    const float column = row_column(t, {"Sensitivity", kButtons[0], kButtons[1], kButtons[2]});
    mxu_ui_row_label("Sensitivity", t, column);
    float sens = s.mouse_sensitivity;
    ImGui::SetNextItemWidth(200);
    // ImGui lets a user type a value into a slider with Ctrl+click, and this one lacks the
    // AlwaysClamp flag. The clamp keeps a typed 5 from being stored as anything above 0.5.
    if (ImGui::SliderFloat("##msens", &sens, 0.01f, 0.5f, "%.2f")) s.mouse_sensitivity = std::clamp(sens, 0.01f, 0.5f);
    checkbox_int("Invert X", &s.mouse_invert_x);
    ImGui::SameLine();
    checkbox_int("Invert Y", &s.mouse_invert_y);
    // Without a console or its control table n is 0, so the combos offer nothing but "None" and
    // control_name is not asked for an entry.
    const int n = st->console && st->console->controls ? std::max(st->console->control_count, 0) : 0;
    for (int b = 0; b < 3; b++) {
      ImGui::PushID(b);
      mxu_ui_row_label(kButtons[b], t, column);
      const int32_t chosen = s.mouse_buttons[b];
      // An index left over from another console reads as "None". With 12 controls a stored 14
      // shows "None", and the stored number stays as it is until the user picks an entry.
      const char* preview = chosen >= 0 && chosen < n ? control_name(st, chosen) : "None";
      ImGui::SetNextItemWidth(200);
      if (ImGui::BeginCombo("##mbtn", preview)) {
        if (ImGui::Selectable("None", chosen < 0 || chosen >= n)) s.mouse_buttons[b] = -1;
        for (int c = 0; c < n; c++) {
          ImGui::PushID(c);
          if (ImGui::Selectable(control_name(st, c), chosen == c)) s.mouse_buttons[b] = c;
          ImGui::PopID();
        }
        ImGui::EndCombo();
      }
      ImGui::PopID();
    }
  }
  end_section();
}

// ---- 4. cfg_motion ------------------------------------------------------------------------------

// The connected device of a gamepad player: by its instance, else its GUID.
const MxuPadDevice* motion_device(const MxuLauncherState* st, int p) {
  // Keyboard players and empty seats have no motion source. A result points into the global device
  // table, so it is meant for use within the current frame and not for keeping.
  if (st->settings.input_source[p] != 2) return nullptr;
  const int n = std::clamp<int>(g_mxu_pad_device_count, 0, MXU_PAD_MAX);
  for (int i = 0; i < n; i++) {
    const MxuPadDevice& d = g_mxu_pad_devices[i];
    if (st->pad_instance[p] != 0 && d.instance_id == st->pad_instance[p]) return &d;
    if (st->settings.pad_guid[p][0] && !strcmp(d.guid, st->settings.pad_guid[p])) return &d;
  }
  return nullptr;
}

void gyro_meter(const MxuTheme* t, float fraction, bool has_gyro) {
  // InvisibleButton does not accept a zero size, so the width is at least 1 even in a window
  // squeezed to nothing. The button reserves the area, and the drawing below then uses its
  // rectangle.
  const float w = std::max(1.0f, std::min(ImGui::GetContentRegionAvail().x, 360.0f));
  const float h = 26;
  ImGui::InvisibleButton("##gyro_meter", ImVec2(w, h));
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(a, b, ImGui::GetColorU32(col(t->frame_color)), t->frame_rounding);
  if (t->border_color.a > 0) list->AddRect(a, b, ImGui::GetColorU32(col(t->border_color)), t->frame_rounding, 0, 1.0f);
  const float cx = (a.x + b.x) * 0.5f;
  for (int k = -2; k <= 2; k++) {
    // Five ticks lie a fifth of the width apart around the centre. At a width of 360 they stand at
    // -144, -72, 0, 72 and 144 pixels from it, with the middle one thicker.
    const float x = cx + k * w * 0.2f;
    list->AddLine(ImVec2(x, a.y + 7), ImVec2(x, b.y - 7), ImGui::GetColorU32(col(k == 0 ? t->muted : t->border_color)),
                  k == 0 ? 2.0f : 1.0f);
  }
  // The fraction must lie within -1..1, which section_motion ensures, or the needle leaves the
  // frame. At a width of 360, -0.25 puts it 45 pixels left of the centre. The filled bar orders
  // its corners with min and max, as a negative fraction ends left of where it starts.
  const float x = cx + w * fraction * 0.5f;
  if (fraction != 0)
    list->AddRectFilled(ImVec2(std::min(cx, x), a.y + 9), ImVec2(std::max(cx, x), b.y - 9),
                        ImGui::GetColorU32(col(t->accent)), 3.0f);
  list->AddLine(ImVec2(x, a.y + 3), ImVec2(x, b.y - 3), ImGui::GetColorU32(col(has_gyro ? t->ok_color : t->warning)),
                3.0f);
}

void section_motion(MxuLauncherState* st, const MxuTheme* t, int p) {
  MxuLauncherSettings& s = st->settings;
  if (begin_section(st, "cfg_motion")) {
    mxu_ui_section_header(mxu_ui_tr("MOTION"));
    mxu_ui_row_label("Gyro sensitivity", t, row_column(t, {"Gyro sensitivity"}));
    float sens = s.gyro_sensitivity;
    ImGui::SetNextItemWidth(200);
    // Clamped again after the slider, because a value typed with Ctrl+click may lie outside
    // 0.25..4.
    if (ImGui::SliderFloat("##gyrosens", &sens, 0.25f, 4.0f, "%.2fx")) s.gyro_sensitivity = std::clamp(sens, 0.25f, 4.0f);
    const MxuPadDevice* dev = motion_device(st, p);
    const bool has_gyro = dev && dev->has_gyro_sample;
    const float rate = has_gyro ? dev->gyro_sample : 0.0f;
    // The sign is turned round, so a positive sensor rate gives a negative output. At 2 rad/s and
    // a sensitivity of 1.5 the result is -2 * 128 * 1.5 = -384, a quarter of full scale to the
    // left. At a sensitivity of 1 the limit of 1536 is reached at 12 rad/s.
    float output = std::clamp(-rate * 128.0f * s.gyro_sensitivity, -1536.0f, 1536.0f);
    if (output == 0) output = 0;  // no "-0" for a resting sensor
    ImGui::Spacing();
    ImGui::TextUnformatted(!dev ? "No gyro controller detected" : !has_gyro ? "Selected controller has no gyro sensor" : dev->name);
    gyro_meter(t, output / 1536.0f, has_gyro);
    ImGui::Text("Output %+.0f / 1536   Sensor %+.2f rad/s", output, rate);
    wrapped_in(t->muted,
               "A compatible controller motion sensor is used automatically. Mouse drag remains available as a "
               "fallback.");
  }
  end_section();
}

// ---- 5. cfg_camera ---------------------------------------------------------------------------------

struct CameraRow {
  const char* action;
  const char* pad_default;
};
// The row number is also the index into camera_labels and the value stored in camera_capture_row.
// Moving a row here without moving its binding would put the wrong key beside the action. The
// second text is for display and binds nothing.
const CameraRow kCameraRows[12] = {
    {"Look up", "Right stick up"},     {"Look down", "Right stick down"}, {"Look left", "Right stick left"},
    {"Look right", "Right stick right"}, {"Roll left", "-"},              {"Roll right", "-"},
    {"Zoom in", "-"},                  {"Zoom out", "-"},                 {"Sprites smaller", "-"},
    {"Sprites larger", "-"},           {"Reset view", "-"},               {"Toggle Ruzor 3D", "-"},
};

// An enabled feature of the mods service offers camera controls.
bool camera_feature(const MxuLauncherState* st) {
  const MxuModsService* m = st->mods_service;
  // The service is a table of callbacks, and a missing table or callback means that there are no
  // camera controls.
  if (!m || !m->feature_count || !m->get_feature) return false;
  const int n = m->feature_count(m->user_data);
  for (int i = 0; i < n; i++) {
    MxuModFeature f;
    // Cleared for each feature, so a field that get_feature leaves alone reads as zero and not as
    // a value from the previous one.
    memset(&f, 0, sizeof f);
    if (m->get_feature(m->user_data, i, &f) && f.enabled && f.camera_controls) return true;
  }
  return false;
}

// The nes file's twelve camera keys back to their defaults, each written.
void reset_camera(MxuLauncherState* st) {
  // Host bindings and other consoles leave this before anything is written. The labels are rebuilt
  // after the twelve keys, so the table shows the defaults without a restart.
  if (!is_console(st, "nes") || st->host_bindings) return;
  for (int i = 0; i < 12; i++) mxu_binds_nes_set_camera_key(st, i, MxuNesCameraDefaults[i]);
  mxu_binds_nes_camera_labels(st);
}

void section_camera(MxuLauncherState* st, const MxuTheme* t) {
  mxu_binds_nes_camera_labels(st);
  if (begin_section(st, "cfg_camera")) {
    mxu_ui_section_header(mxu_ui_tr("3D CAMERA"));
    wrapped_in(t->muted,
               "Active while the enabled Ruzor mod is running. Right-stick look is the gamepad default; keyboard "
               "actions use the numpad.");
    ImGui::Spacing();
    if (ImGui::BeginTable("camera_binds", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp)) {
      ImGui::TableSetupColumn("Action", ImGuiTableColumnFlags_WidthStretch, 1.2f);
      ImGui::TableSetupColumn("Keyboard", ImGuiTableColumnFlags_WidthStretch, 1.0f);
      ImGui::TableSetupColumn("Gamepad default", ImGuiTableColumnFlags_WidthStretch, 1.0f);
      ImGui::TableHeadersRow();
      for (int r = 0; r < 12; r++) {
        ImGui::PushID(r);
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(kCameraRows[r].action);
        ImGui::TableSetColumnIndex(1);
        const bool capturing = st->camera_capture && st->camera_capture_row == r;
        if (capture_button(t, capturing, capturing ? "[ press a key... ]" : st->camera_labels[r], "key",
                           ImVec2(-FLT_MIN, 0))) {
          // Ends the waiting control or hotkey capture before the camera capture begins. If one
          // stayed active, the same key press could be claimed by two captures.
          st->capture_active = 0;
          st->capture_pad = 0;
          st->hotkey_capture = 0;
          st->camera_capture = 1;
          st->camera_capture_row = r;
        }
        ImGui::TableSetColumnIndex(2);
        text_in(t->muted, kCameraRows[r].pad_default);
        ImGui::PopID();
      }
      ImGui::EndTable();
    }
    ImGui::Spacing();
    if (ImGui::Button("Reset Camera Bindings")) reset_camera(st);
    if (st->camera_capture) text_in(t->warning, kListening);
  }
  end_section();
}

// ---- 6. cfg_binds: psx ------------------------------------------------------------------------------

const char* kMapAllSuffix = " \xE2\x80\x94 Map All";

// Row k, column j of both psx tables.
int psx_cell(int k, int j) { return g_mxu_psx_capture_order[k + 8 * j]; }

// A psx table: 8 rows of 3 fixed columns, each cell the control's label in
// a column L wide and then what `cell` draws (buttons_w wide) in the
// control's id scope.
template <class Cell>
void psx_grid(const MxuLauncherState* st, const MxuTheme* t, const char* id, float L, float buttons_w, Cell cell) {
  if (!ImGui::BeginTable(id, 3, ImGuiTableFlags_SizingFixedFit)) return;
  for (int j = 0; j < 3; j++) ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, L + buttons_w + 16);
  for (int k = 0; k < 8; k++) {
    ImGui::TableNextRow();
    for (int j = 0; j < 3; j++) {
      ImGui::TableSetColumnIndex(j);
      // The order table is stored column by column with 8 entries each: row 2 of column 1 is entry
      // 2 + 8 * 1 = 10. The loops visit it row by row because ImGui tables are filled that way.
      const int c = psx_cell(k, j);
      // The control number goes into the id scope, because the cells reuse the ids "pad" and
      // "key"; without it the buttons in different cells would share one identity.
      ImGui::PushID(c);
      mxu_ui_same_line_align(control_name(st, c), col(t->muted), L, 6);
      cell(c);
      ImGui::PopID();
    }
  }
  ImGui::EndTable();
}

// Draws the bindings of a psx player with a selected gamepad. A cell click captures one control,
// and Map All hands over to mxu_input_capture_start. Both then wait for a release when the pad is
// already held.
void psx_pad_table(MxuLauncherState* st, const MxuTheme* t, int p) {
  ImGui::TextColored(col(t->header), "GAMEPAD BINDINGS - PLAYER %d", p + 1);
  ImGui::Spacing();
  const float L = label_width(st, 24, 90);
  psx_grid(st, t, "psx_pad_binds", L, 140, [&](int c) {
    const bool capturing = st->capture_active && st->capture_pad && !st->capture_hotkey && st->capture_row == c;
    const char* label = st->pad_labels[p][c];
    const char* text = capturing ? (st->capture_wait_release ? "[ release button... ]" : "[ press a button... ]")
                                 : label[0] ? label : kUnbound;
    if (capture_button(t, capturing, text, "pad", ImVec2(140, 0))) {
      // capture_all is cleared first, so a click on one cell during Map All binds that control
      // alone. The release flag is cleared before start_capture, since that call may set it again.
      st->capture_all = 0;
      st->capture_wait_release = 0;
      start_capture(st, c, 0, true);
      // If the cell was activated with a pad button, that button is still down now. Waiting for
      // its release keeps it from being captured as the new binding.
      if (pad_held(st, p)) st->capture_wait_release = 1;
    }
  });
  ImGui::Spacing();
  if (ImGui::Button("Map All Bindings")) {
    mxu_input_capture_start(st);
    if (pad_held(st, p)) st->capture_wait_release = 1;
  }
  ImGui::SameLine();
  if (ImGui::Button("Reset to Defaults")) mxu_binds_reset_seat(st, p + 1);
  const float save_w = fit("Save Profile", 120);
  same_line_right(save_w, true);
  if (ImGui::Button("Save Profile", ImVec2(save_w, 0))) {
    mxu_binds_psx_save_pad_profile(st, p + 1);
    s_saved_psx_pad = ImGui::GetTime() + kSavedShown;
  }
  // The hotkey test keeps this line hidden while a shortcut is being captured, since that uses the
  // same capture fields.
  if (st->capture_active && st->capture_pad && !st->capture_hotkey) {
    const char* suffix = st->capture_all ? kMapAllSuffix : "";
    char line[192];
    if (st->capture_wait_release)
      snprintf(line, sizeof line, "Release Button (Esc cancels, Backspace unbinds)%s", suffix);
    else
      snprintf(line, sizeof line, "Map an input to %s (Esc cancels, Backspace unbinds)%s",
               control_name(st, st->capture_row), suffix);
    text_in(t->warning, line);
  }
  saved_line(t, s_saved_psx_pad);
}

// The names of the other controls whose primary or second key reads `text`
// (this control's own slot excepted), joined by ", " within 160 bytes.
void also_bound(const MxuLauncherState* st, int p, int self, int self_slot, const char* text, char out[161]) {
  size_t len = 0;
  out[0] = 0;
  for (int c = 0; c < 24; c++) {
    // Labels are compared as text. A control is listed once even if both of its slots match, and
    // the control itself appears when its other slot holds the same key.
    const bool hit = (strcmp(st->key_labels[p][c], text) == 0 && !(c == self && self_slot == 0)) ||
                     (strcmp(st->alt_key_labels[p][c], text) == 0 && !(c == self && self_slot == 1));
    if (!hit) continue;
    const char* name = control_name(st, c);
    const size_t n = strlen(name);
    // The separator counts from the second name on. With 150 bytes used, a name of 8 fits exactly
    // (150 + 2 + 8 = 160) and one of 9 ends the list. A name that does not fit is left out whole,
    // as are those after it; the array's last byte is kept for the terminator.
    if (len + (len ? 2 : 0) + n > 160) break;
    if (len) {
      memcpy(out + len, ", ", 2);
      len += 2;
    }
    memcpy(out + len, name, n);
    len += n;
    out[len] = 0;
  }
}

// How often a bound text appears among the player's 48 key labels.
int key_uses(const MxuLauncherState* st, int p, const char* text) {
  int n = 0;
  // The text's own slot is included, so a key used once gives 1 and a result above 1 means a
  // conflict. Callers check bound() first, because the unbound text would match a whole series of
  // empty slots.
  for (int c = 0; c < 24; c++) n += (strcmp(st->key_labels[p][c], text) == 0) + (strcmp(st->alt_key_labels[p][c], text) == 0);
  return n;
}

void psx_key_button(MxuLauncherState* st, const MxuTheme* t, int p, int c, int slot) {
  ImGui::PushID(slot);
  const char* label = slot ? st->alt_key_labels[p][c] : st->key_labels[p][c];
  const bool capturing = st->capture_active && !st->capture_pad && !st->capture_hotkey && st->capture_row == c &&
                         st->capture_slot == slot;
  const bool is_bound = bound(label);
  const bool twice = is_bound && key_uses(st, p, label) > 1;
  const char* text = capturing ? mxu_ui_tr("[ press... ]") : is_bound ? label : slot ? "-" : kUnbound;
  // Kept in a variable because the pop below must match this push. The capture state may change in
  // between, when the click starts a capture.
  const bool coloured = !capturing && (twice || (slot && !is_bound));
  if (coloured) ImGui::PushStyleColor(ImGuiCol_Text, col(twice ? t->warning : t->muted));
  if (capture_button(t, capturing, text, "key", ImVec2(112, 0))) {
    st->capture_all = 0;
    st->capture_wait_release = 0;
    start_capture(st, c, slot, false);
  }
  if (coloured) ImGui::PopStyleColor();
  // Tests the button just drawn, so no other item may come between them. Right-click is ignored
  // while a capture waits, including one this button has just started, and passing 0 as the key
  // clears the slot.
  if (is_bound && !st->capture_active && ImGui::IsItemClicked(ImGuiMouseButton_Right))
    mxu_binds_set_key_psx_gbc(st, p + 1, c, slot, 0);
  if (!capturing && mxu_ui_item_hovered_delayed()) {
    char tip[400];
    mxu_page_controller_config_key_tip(st, p, c, slot, tip, sizeof tip);
    ImGui::SetTooltip("%s", tip);
  }
  ImGui::PopID();
}

void psx_key_table(MxuLauncherState* st, const MxuTheme* t, int p) {
  ImGui::TextColored(col(t->header), "KEYBOARD BINDINGS - PLAYER %d", p + 1);
  ImGui::SameLine();
  text_in(t->muted, "  (click to rebind, right-click to clear; yellow = bound more than once)");
  ImGui::Spacing();
  const float L = label_width(st, 24, 90);
  // The 230 pixels are two buttons of 112 and the gap of 6 between them; a change to the button
  // width in psx_key_button must be repeated here.
  psx_grid(st, t, "psx_key_binds", L, 224 + 6, [&](int c) {
    psx_key_button(st, t, p, c, 0);
    ImGui::SameLine(0, 6);
    psx_key_button(st, t, p, c, 1);
  });
  ImGui::Spacing();
  if (ImGui::Button("Map All Bindings")) mxu_input_capture_start(st);
  ImGui::SameLine();
  if (ImGui::Button("Reset to Defaults")) mxu_binds_reset_seat(st, p + 1);
  const float save_w = fit("Save Profile", 120);
  same_line_right(save_w, true);
  if (ImGui::Button("Save Profile", ImVec2(save_w, 0))) {
    const char* path = mxu_binds_path_or(g_mxu_binds_path, "keybinds.ini");
    // The write saves the bindings held in memory. Loading first, when that has not happened yet,
    // keeps a save from replacing the file with contents that were never read from it.
    if (!g_mxu_psx_loaded) mxu_binds_psx_load(path);
    mxu_binds_psx_write(path);
    mxu_binds_label(st, p + 1);
    s_saved_psx_keys = ImGui::GetTime() + kSavedShown;
  }
  if (st->capture_active && !st->capture_pad && !st->capture_hotkey) {
    char line[192];
    snprintf(line, sizeof line, "Map %s to %s (Esc cancels, Backspace unbinds)%s",
             st->capture_slot == 1 ? "an alternate key / mouse button" : "a key", control_name(st, st->capture_row),
             st->capture_all ? kMapAllSuffix : "");
    text_in(t->warning, line);
  }
  saved_line(t, s_saved_psx_keys);
}

// ---- 7. cfg_binds: the generic table -------------------------------------------------------------

struct Grid {
  // This count is the bound for the cells: generic_table skips a position whose control is not
  // below it.
  int n;          // bindable controls
  int cols, rows;
  const int32_t* order;  // column-major, or null
  int total;             // controls the auto map visits
  // With an order table the entries run down the columns: for 4 rows, row 1 of column 2 is order[1
  // + 4 * 2] = order[9]. Without one, the controls run along the rows: with 3 columns the same
  // cell is 1 * 3 + 2 = 5.
  int at(int i, int j) const { return order ? order[i + rows * j] : i * cols + j; }
  // The auto map follows the order table entry by entry and so goes down the columns; without a
  // table it takes the controls by number.
  int visit(int k) const { return order ? order[k] : k; }
};

Grid grid_of(const MxuLauncherState* st, int p, float column_w, float label_w) {
  Grid g{};
  g.n = mxu_input_bindable_count(st, p);
  const MxuConsoleDesc* c = st->console;
  // The console's own layout is used just when its cells match the bindable count exactly. If the
  // count differs for this player, the computed grid below takes over, as the fixed one would
  // leave cells over or controls out.
  if (c && c->control_order && c->grid_rows > 0 && c->grid_cols > 0 && c->grid_rows * c->grid_cols == g.n) {
    g.order = c->control_order;
    g.cols = c->grid_cols;
    g.rows = c->grid_rows;
    g.total = g.rows * g.cols;
    return g;
  }
  // Without a fixed layout the columns follow the room left. A width of 800 with cells of 246
  // gives 3 columns; arcade mode goes to 2 when both fit a label and 96 pixels of button. The
  // result is at least 1, which keeps the division below valid.
  const float avail = ImGui::GetContentRegionAvail().x;
  if (st->arcade_hook)
    g.cols = (label_w + 96) * 2 <= avail ? 2 : 1;
  else
    g.cols = std::clamp((int)std::floor(avail / column_w), 1, 4);
  // Rounds up, so a partly filled last row is counted: 10 controls in 3 columns need (10 + 2) / 3
  // = 4 rows, and the 2 spare cells are skipped when drawing.
  g.rows = (g.n + g.cols - 1) / g.cols;
  g.total = g.n;
  return g;
}

void stop_automap() {
  // -1 in the position marks the auto map as idle. The capture fields are not touched, so this
  // ends the sequence and not a capture that is already waiting.
  g_mxu_automap_pos = -1;
  g_mxu_automap_player = -1;
}

// The host key's SDL name, "(unbound)" for none.
const char* host_key_text(int32_t code) {
  // The range is checked before the cast, so a code from the settings outside SDL's table does not
  // reach SDL. SDL returns an empty string for a scancode without a name, and that also reads as
  // unbound.
  const char* n = code > 0 && code < SDL_NUM_SCANCODES ? SDL_GetScancodeName((SDL_Scancode)code) : "";
  return n && n[0] ? n : kUnbound;
}

void generic_cell(MxuLauncherState* st, const MxuTheme* t, int p, int c, int slots, bool pad_mode, float L, float B) {
  const bool arcade = st->arcade_hook != nullptr;
  const float bw = arcade ? -FLT_MIN : B;
  ImGui::PushID(c);
  mxu_ui_same_line_align(control_name(st, c), col(t->muted), L, 6);
  // True when a control capture waits on this row; each branch then narrows it down by device or
  // slot. Without the hotkey test, a shortcut capture with the same row number would light up this
  // cell.
  const bool row = st->capture_active && !st->capture_hotkey && st->capture_row == c;
  if (slots == 1 && pad_mode) {
    ImGui::PushID("pad");
    const bool capturing = row && st->capture_pad;
    char label[96];
    // Host bindings live in the settings and are turned into text here, while the console's own
    // are copied from the labels that generic_table has just refreshed.
    if (st->host_bindings)
      mxu_binds_pad_binding_label(st->settings.host_pads[p][c], label, sizeof label);
    else
      mxu_model_copy_text(label, sizeof label, st->pad_labels[p][c][0] ? st->pad_labels[p][c] : kUnbound);
    const char* text = capturing ? (arcade ? "PULSA UN BOT\xC3\x93N" : "[ press a button... ]") : label;
    if (capture_button(t, capturing, text, "b", ImVec2(bw, 0))) start_capture(st, c, 0, true);
    ImGui::PopID();
  } else if (slots == 1) {
    const bool capturing = row && !st->capture_pad;
    const char* label = st->host_bindings ? host_key_text(st->settings.host_keys[p][c]) : st->key_labels[p][c];
    const char* text = capturing ? (arcade ? "PULSA UNA TECLA" : "[ press a key... ]") : label;
    if (capture_button(t, capturing, text, "key", ImVec2(bw, 0))) start_capture(st, c, 0, false);
  } else {
    // With two or more slots the cell shows keyboard bindings, even for a gamepad player. Slot 0
    // is the primary key; the later ones show the alternate label.
    for (int k = 0; k < slots; k++) {
      if (k) ImGui::SameLine(0, 6);
      ImGui::PushID(k);
      const bool capturing = row && st->capture_slot == k;
      const char* text = capturing ? "[ press a key... ]" : k == 0 ? st->key_labels[p][c] : st->alt_key_labels[p][c];
      if (capture_button(t, capturing, text, "key", ImVec2(bw, 0))) start_capture(st, c, k == 1 ? 1 : 0, false);
      ImGui::PopID();
    }
  }
  ImGui::PopID();
}

// One frame of a running auto map, then its Cancel button; the idle
// button otherwise.
void automap(MxuLauncherState* st, int p, const Grid& g, bool pad_mode) {
  // Runs once per frame and advances at most one control, so the sequence lives in two globals:
  // the position of the next control and the player it belongs to. Another player's page therefore
  // sees the idle button while this one is running.
  const bool arcade = st->arcade_hook != nullptr;
  const bool running = g_mxu_automap_pos >= 0 && g_mxu_automap_player == p;
  if (!running) {
    if (ImGui::Button(arcade ? "ASIGNAR TODOS" : "Auto Map All")) {
      // A message left from an earlier binding has to go, because the running branch treats a
      // non-empty message as a reason to stop and would end the new sequence on its first frame.
      st->bind_message[0] = 0;
      g_mxu_automap_pos = 0;
      g_mxu_automap_player = p;
    }
    return;
  }
  // A message that appears while the sequence runs ends it just as Escape does, so the user can
  // read it before more controls are assigned.
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), true) || st->bind_message[0]) {
    stop_automap();
  } else if (!st->capture_active && !(pad_mode && pad_held(st, p))) {
    if (g_mxu_automap_pos < g.total) {
      const int c = g.visit(g_mxu_automap_pos);
      // Advanced before the capture starts, so the position counts the controls begun so far. With
      // 12 controls the last capture begins at position 11, and the frame that finds 12 ends the
      // sequence.
      g_mxu_automap_pos++;
      start_capture(st, c, 0, pad_mode);
    } else {
      stop_automap();
    }
  }
  if (ImGui::Button(arcade ? "CANCELAR ASIGNACI\xC3\x93N" : "Cancel Auto Map")) stop_automap();
}

void automap_status(const MxuLauncherState* st, const MxuTheme* t, int p, const Grid& g, bool pad_mode) {
  // Read again here because automap has run in between and may have started or ended the sequence
  // in this very frame.
  const bool running = g_mxu_automap_pos >= 0 && g_mxu_automap_player == p;
  if (running) {
    if (pad_mode && !st->capture_active && pad_held(st, p)) {
      text_in(t->warning, "Auto Map - release the controller to continue");
      return;
    }
    // The position is already one past the control being captured. At position 3 of 12 the line
    // reads "3/12" and names visit(2). On the frame of the starting click it is still 0, and the
    // first control is named.
    const int k = g_mxu_automap_pos - 1 >= 0 && g_mxu_automap_pos - 1 < g.total ? g_mxu_automap_pos - 1 : 0;
    char line[192];
    snprintf(line, sizeof line, "Auto Map %d/%d - press %s%s", g_mxu_automap_pos, g.total,
             control_name(st, g.visit(k)), pad_mode ? " on the controller" : "");
    text_in(t->accent, line);
  } else if (st->capture_active) {
    text_in(t->warning, kListening);
  }
}

void generic_table(MxuLauncherState* st, const MxuTheme* t, int p) {
  const bool arcade = st->arcade_hook != nullptr;
  const MxuConsoleDesc* c = st->console;
  // Host bindings hold one key and one pad input per control, so they use a single slot. A console
  // without a slot count still gets one.
  const int slots = st->host_bindings ? 1 : std::max(c ? c->binding_slots : 1, 1);
  // The cells print stored label texts, so these are rebuilt before drawing; a binding changed
  // since the last frame then shows its new name.
  for (int s = 1; s <= 8; s++) mxu_binds_label(st, s);
  // A gamepad player sees pad inputs if the console can bind them itself or the host does.
  // Otherwise the table stays with the keys.
  const bool pad_mode = st->settings.input_source[p] == 2 && ((c && c->pad_binds) || st->host_bindings);
  if (arcade)
    text_in(t->header, pad_mode ? "BOTONES DEL MANDO" : "TECLAS DEL JUEGO");
  else
    ImGui::TextColored(col(t->header), (c && c->pad_binds) || st->host_bindings ? "INPUT BINDINGS - PLAYER %d"
                                                                                 : "KEYBOARD BINDINGS - PLAYER %d",
                       p + 1);
  ImGui::Spacing();
  const int n = mxu_input_bindable_count(st, p);
  const float L = label_width(st, n, 70);
  const float B = slots == 1 ? 160.0f : 118.0f;
  // Must match what generic_cell draws, as it also decides the column count. With a label column
  // of 70, one slot gives 70 + 160 + 16 = 246 and two give 70 + 118 + 6 + 118 + 16 = 328.
  const float W = L + (slots >= 2 ? 118 + 6 : 0) + B + 16;
  const Grid g = grid_of(st, p, W, L);
  const ImGuiTableFlags flags = arcade ? ImGuiTableFlags_SizingStretchSame : ImGuiTableFlags_SizingFixedFit;
  if (g.n > 0 && ImGui::BeginTable("binds", g.cols, flags)) {
    for (int j = 0; j < g.cols; j++) {
      if (arcade)
        ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthStretch);
      else
        ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, W);
    }
    for (int i = 0; i < g.rows; i++) {
      ImGui::TableNextRow();
      for (int j = 0; j < g.cols; j++) {
        const int ctl = g.at(i, j);
        // Catches the spare cells of a partly filled last row, and entries of a console's order
        // table that name no bindable control.
        if (ctl < 0 || ctl >= g.n) continue;
        ImGui::TableSetColumnIndex(j);
        generic_cell(st, t, p, ctl, slots, pad_mode, L, B);
      }
    }
    ImGui::EndTable();
  }
  ImGui::Spacing();
  automap(st, p, g, pad_mode);
  ImGui::SameLine();
  if (ImGui::Button(arcade ? "RESTABLECER" : "Reset to Defaults")) {
    // The two resets count differently: host keys take the 0-based player, the console's bindings
    // the seat from 1.
    if (st->host_bindings)
      mxu_input_reset_keys(st, p);
    else
      mxu_binds_reset_seat(st, p + 1);
  }
  if (st->bind_message[0]) wrapped_in(t->text_color, st->bind_message);
  if (st->host_bindings)
    wrapped_in(t->text_color, "Conflictos: borra la entrada anterior con Retroceso antes de reasignarla.");
  automap_status(st, t, p, g, pad_mode);
}

void section_binds(MxuLauncherState* st, const MxuTheme* t, int p) {
  if (begin_section(st, "cfg_binds", true)) {
    // Psx has tables of its own, chosen by whether a gamepad is really selected: source 2 with an
    // empty GUID falls to the key table.
    if (!is_console(st, "psx"))
      generic_table(st, t, p);
    else if (on_gamepad(st, p))
      psx_pad_table(st, t, p);
    else
      psx_key_table(st, t, p);
  }
  end_section();
}

// ---- 8. cfg_zapper, cfg_assist_binds -----------------------------------------------------------

void zapper_switch(MxuLauncherState* st, const char* label, uint8_t* v, int32_t* setting) {
  bool b = *v != 0;
  if (!ImGui::Checkbox(label, &b)) return;
  *v = b ? 1 : 0;
  // Host settings store off as -1 and not as 0. The other path passes both flags in one call, so
  // *v has to be updated before it, or the old state would be saved.
  if (st->host_bindings)
    *setting = b ? 1 : -1;
  else
    mxu_binds_nes_set_zapper(st->zapper_mouse, st->zapper_crosshair);
}

void section_zapper(MxuLauncherState* st, const MxuTheme* t) {
  if (begin_section(st, "cfg_zapper")) {
    text_in(t->header, "ZAPPER (LIGHT GUN)");
    ImGui::Spacing();
    text_in(t->muted, "The mouse is the Zapper: move to aim, left-click to fire.");
    gap(4);
    zapper_switch(st, "Mouse acts as the Zapper", &st->zapper_mouse, &st->settings.zapper_mouse);
    zapper_switch(st, "Show crosshair (hides the OS cursor)", &st->zapper_crosshair, &st->settings.zapper_crosshair);
  }
  end_section();
}

void section_assist(MxuLauncherState* st, const MxuTheme* t) {
  // The shortcut table comes from another page and is shared with it; this section just supplies
  // the frame and, in arcade mode, the flattened navigation.
  if (begin_section(st, "cfg_assist_binds", true)) mxu_page_controller_assist_binds_table(st, t);
  end_section();
}

}  // namespace

void mxu_page_controller_config_key_tip(const MxuLauncherState* st, int player, int control, int slot, char* out,
                                        size_t size) {
  if (!out || size == 0) return;
  // Clamped because this function can be called from outside the page, and the indices go straight
  // into the label arrays. A player of 9 is answered as player 7.
  const int p = std::clamp(player, 0, 7), c = std::clamp(control, 0, 23);
  const char* label = slot ? st->alt_key_labels[p][c] : st->key_labels[p][c];
  const char* text = bound(label) ? label : slot ? "-" : kUnbound;
  const char* which = slot ? "Alternate" : "Primary";
  // The list of other controls is built for a real conflict alone. For an unbound slot the count
  // would match the other empty ones and list them as sharing a key.
  if (bound(label) && key_uses(st, p, label) > 1) {
    char others[161];
    also_bound(st, p, c, slot, label, others);
    // snprintf cuts the text to the caller's size and terminates it; psx_key_button passes 400
    // bytes, enough for the 160 bytes of names and the fixed lines.
    snprintf(out, size, "%s bind: %s\nAlso bound to: %s\nClick to rebind (key or mouse button), right-click to clear",
             which, text, others);
  } else {
    snprintf(out, size, "%s bind: %s\nClick to rebind (key or mouse button), right-click to clear", which, text);
  }
}

// ---- 9. the body and the registry entry --------------------------------------------------------

void mxu_page_controller_config_body(MxuLauncherState* st, const MxuTheme* t) {
  // bind_player counts from 0 here. The clamp keeps an out-of-range value from indexing past the
  // eight seats in the arrays used by the sections.
  const int p = std::clamp(st->bind_player, 0, 7);
  // Asked for only while the name is still empty, so a name that is already there, such as one
  // just given in the rename modal, is not replaced by this call.
  if (is_console(st, "psx") && on_gamepad(st, p) && !st->pad_names[p][0]) mxu_binds_psx_seat_pad_names(st);
  if (begin_section(st, "cfg_src", true)) section_src(st, t, p);
  end_section();
  // A pak belongs to a console port, so players beyond the port count get no such section although
  // they can have bindings.
  if (p < mxu_model_port_count(st)) section_pak(st, t, p);
  // The remaining sections depend on the player and the core's options: the mouse needs the
  // keyboard as source, motion is offered to the first player, and the camera follows the mods
  // service whoever is selected.
  if (st->opt_mouse && st->settings.input_source[p] == 1) section_mouse(st, t);
  if (p == 0 && st->opt_motion) section_motion(st, t, p);
  if (camera_feature(st)) section_camera(st, t);
  // Locked bindings hide the binding table, the zapper and the shortcuts. The sections above stay
  // usable, so one that must obey the lock belongs below this line.
  if (st->binds_locked) return;
  section_binds(st, t, p);
  if (st->opt_zapper) section_zapper(st, t);
  if (st->shortcut_count > 0 && st->shortcut_labels) section_assist(st, t);
}

void mxu_page_controller_config_draw(MxuLauncherState* st, const MxuTheme* t) { mxu_page_controller_config_body(st, t); }

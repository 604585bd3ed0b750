// The installed packages view.
#include "launcher/mods/mxu_mods_packages.h"

#include <imgui.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/mods/mxu_mods_link.h"
#include "launcher/mods/mxu_mods_page.h"
#include "launcher/mods/mxu_mods_service.h"
#include "launcher/mxu_glue.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"

namespace {

// Draws the installed packages as a list pane and a detail pane, reading them anew from the
// service each frame by index. The list pass skips packages the service refuses or that are not to
// be listed, and finds a fallback selection before the detail pass fetches the selected one again.
// What is shared between frames is the search text, the selected index and the status line in the
// launcher state. Clicks in the detail pane go straight to the service, whose refusal ends up in
// the status line.
ImVec4 col(const MxuColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// A host may fill every byte of a text field.
void terminate(MxuModPackage* p) {
  // Writing the last byte costs a text that fills its field one character, but lets the string
  // calls further on rely on an end.
  p->id[sizeof p->id - 1] = p->version[sizeof p->version - 1] = p->name[sizeof p->name - 1] = 0;
  p->author[sizeof p->author - 1] = p->description[sizeof p->description - 1] = 0;
  p->license[sizeof p->license - 1] = p->source_label[sizeof p->source_label - 1] = 0;
  p->source_url[sizeof p->source_url - 1] = p->warning[sizeof p->warning - 1] = 0;
  for (auto& l : p->links) l.name[sizeof l.name - 1] = l.url[sizeof l.url - 1] = 0;
  // The author line walks links up to this count, so a reported 12 becomes 8 and -1 becomes 0.
  if (p->link_count < 0) p->link_count = 0;
  if (p->link_count > 8) p->link_count = 8;
}

// The record is zeroed first, so fields the service leaves alone read as empty or 0. On false, p
// has been overwritten all the same and must not be used.
bool fetch(MxuModsService* s, int j, MxuModPackage* p) {
  memset(p, 0, sizeof *p);
  if (!s->get_package(s->user_data, j, p)) return false;
  terminate(p);
  return mxu_mods_package_listed(s, p) != 0;
}

void failed(MxuLauncherState* st) { mxu_mods_set_status(st, mxu_mods_failure_text(st->mods_service)); }

void versions(MxuLauncherState* st, const MxuModPackage& p) {
  MxuModsService* s = st->mods_service;
  if (!s->version_count || !s->get_version || !s->select_version) return;
  const int n = s->version_count(s->user_data, &p);
  // With one version there is nothing to choose, and the detail heading already shows it.
  if (n <= 1) return;
  ImGui::SameLine();
  ImGui::SetNextItemWidth(170);
  char preview[sizeof p.version];
  mxu_mods_label_guard(p.version, preview, sizeof preview);
  if (ImGui::BeginCombo("##mod_version", preview)) {
    for (int i = 0; i < n; i++) {
      MxuModVersion v;
      memset(&v, 0, sizeof v);
      // An unreadable version leaves a gap in the list, while the others keep their index.
      if (!s->get_version(s->user_data, &p, i, &v)) continue;
      v.version[sizeof v.version - 1] = 0;
      char item[sizeof v.version];
      mxu_mods_label_guard(v.version, item, sizeof item);
      // The index keeps two versions with the same text apart as widgets.
      ImGui::PushID(i);
      // The service is called only on a click, and gets the version record itself; the guarded
      // text in item is for display.
      if (ImGui::Selectable(item, v.current != 0) && !s->select_version(s->user_data, &p, &v)) failed(st);
      if (v.current) ImGui::SetItemDefaultFocus();
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  // This stands outside the combo's block so that the tooltip also works while the combo is
  // closed.
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", mxu_ui_tr("Select an installed version (rollback)"));
}

void removal(MxuLauncherState* st, const MxuModPackage& p) {
  MxuModsService* s = st->mods_service;
  if (!p.removable) return;
  ImGui::SameLine();
  // OpenPopup and BeginPopupModal find each other by this string, so both must use it unchanged
  // and under the same id stack; that is why it is not translated here.
  if (ImGui::Button(mxu_ui_tr("Remove"))) ImGui::OpenPopup("Remove mod package?");
  // OpenPopup runs on one click, but the modal is drawn from here on each later frame until it is
  // closed. EndPopup is due only after true, so the early return skips it.
  if (!ImGui::BeginPopupModal("Remove mod package?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  char name[sizeof p.name], version[sizeof p.version];
  mxu_mods_text_clean(p.name, name, sizeof name);
  mxu_mods_text_clean(p.version, version, sizeof version);
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 420);
  ImGui::Text(mxu_ui_tr("Remove %s %s from this installation?"), name, version);
  ImGui::PopTextWrapPos();
  if (ImGui::Button(mxu_ui_tr("Cancel"), ImVec2(110, 0))) ImGui::CloseCurrentPopup();
  ImGui::SameLine();
  // The label may equal that of the button outside, because the popup is a window with ids of its
  // own.
  if (ImGui::Button(mxu_ui_tr("Remove"), ImVec2(110, 0))) {
    if (s->remove_package && s->remove_package(s->user_data, &p, p.version)) {
      // The next lower index is selected, 3 becoming 2 and 0 staying. If that package is not
      // listed, the next list pass moves on to the first listed one.
      if (st->mods_selected_package > 0) st->mods_selected_package--;
    } else {
      failed(st);
    }
    // The popup closes after a failure too; the reason is then in the status line.
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void options(MxuLauncherState* st, const MxuTheme* theme, const MxuModPackage& p) {
  MxuModsService* s = st->mods_service;
  if (!s->get_package_option) return;
  // Holds the heading drawn last. Only a change draws a new one, so options in groups A, A, B, A
  // get three headings and the service's order matters.
  char group[sizeof(MxuModOption::group)] = "";
  for (int j = 0; j < p.option_count; j++) {
    MxuModOption o;
    memset(&o, 0, sizeof o);
    if (!s->get_package_option(s->user_data, &p, j, &o)) continue;
    mxu_mods_option_terminate(&o);
    if (st->mods_search[0]) {
      // The option stands in for the package: its label as the name, its
      // help and group as the description; the id and author stay.
      MxuModPackage probe = p;
      snprintf(probe.name, sizeof probe.name, "%s", o.label);
      snprintf(probe.description, sizeof probe.description, "%s %s", o.help, o.group);
      if (!mxu_mods_package_matches(st->mods_search, &probe)) continue;
    }
    // Headings come after the search filter, so a group whose options are all filtered out leaves
    // none behind.
    if (strcmp(o.group, group) != 0) {
      ImGui::Spacing();
      mxu_mods_text(theme->accent, o.group[0] ? o.group : mxu_ui_tr("General"));
      ImGui::Separator();
      snprintf(group, sizeof group, "%s", o.group);
    }
    // The editors use fixed widget names, and their typing state is keyed by the resulting id, so
    // the option id must stay the same from frame to frame.
    ImGui::PushID(o.id);
    char value[MXU_MODS_VALUE_SIZE];
    const bool edited = mxu_mods_option_editor(
        &o,
        [&](int i, MxuModChoice* c) { return s->get_option_choice && s->get_option_choice(s->user_data, &p, &o, i, c); },
        value);
    // value is not initialised and holds text only once the editor has returned true.
    if (edited) {
      if (!s->set_package_option || !s->set_package_option(s->user_data, &p, &o, value)) failed(st);
      mxu_mods_bios_refresh(st);
    }
    ImGui::PopID();
  }
}

void detail(MxuLauncherState* st, const MxuTheme* theme, const MxuModPackage& p, bool features) {
  MxuModsService* s = st->mods_service;
  mxu_mods_text(theme->header, p.name);
  ImGui::SameLine();
  mxu_mods_text(theme->muted, p.version);
  if (p.author[0]) mxu_mods_author_links(p.author, p.links, p.link_count, theme);
  if (p.description[0]) mxu_mods_text_wrapped(p.description);
  if (p.source_url[0]) {
    ImGui::TextColored(col(theme->muted), "%s", mxu_ui_tr("Source: "));
    ImGui::SameLine(0, 0);
    mxu_mods_link(p.source_label[0] ? p.source_label : mxu_ui_tr("Project page"), p.source_url, theme);
  }
  if (p.license[0]) {
    char text[sizeof p.license];
    // The translation is the format and the license only its argument, so percent signs in a
    // license are harmless.
    mxu_mods_text_clean(p.license, text, sizeof text);
    ImGui::TextColored(col(theme->muted), mxu_ui_tr("License: %s"), text);
  }
  ImGui::Spacing();
  if (!features) {
    // A local copy takes the click; the next frame shows again whatever the service reports.
    bool on = p.enabled != 0;
    if (ImGui::Checkbox(mxu_ui_tr("Enabled"), &on)) {
      if (!s->set_package_enabled || !s->set_package_enabled(s->user_data, &p, on ? 1 : 0)) failed(st);
      mxu_mods_bios_refresh(st);
    }
  }
  // Both start with SameLine, which puts their widgets beside the Enabled box.
  versions(st, p);
  removal(st, p);
  ImGui::Separator();
  if (!features) options(st, theme, p);
}

}  // namespace

bool mxu_mods_package_matches(const char* query, const MxuModPackage* p) {
  return mxu_mods_search_matches(query, {p->name, p->id, p->author, p->description});
}

void mxu_mods_page_packages(MxuLauncherState* st, const MxuTheme* theme) {
  MxuModsService* s = st->mods_service;
  if (!s || !s->package_count || !s->get_package) return;
  const bool features = mxu_mods_feature_mode(s);
  mxu_mods_install_button(st, false);
  ImGui::SameLine();
  ImGui::SetNextItemWidth(300);
  ImGui::InputTextWithHint("##mod_search", mxu_ui_tr("Search mods and options..."), st->mods_search,
                           sizeof st->mods_search);
  if (st->status_text[0]) {
    ImGui::SameLine();
    mxu_mods_text(theme->warning, st->status_text);
  }
  ImGui::Spacing();

  const int n = s->package_count(s->user_data);
  int first = -1;
  bool selected_listed = false, drawn = false;
  MxuModPackage p;
  ImGui::BeginChild("##mod_list", ImVec2(300, 0), true);
  for (int j = 0; j < n; j++) {
    if (!fetch(s, j, &p)) continue;
    // The fallback and the selection check come before the search filter, so typing a search does
    // not move the selection, even when the selected package drops out of the list.
    if (first < 0) first = j;
    if (j == st->mods_selected_package) selected_listed = true;
    if (!mxu_mods_package_matches(st->mods_search, &p)) continue;
    // The 32 extra bytes hold the line break, the blanks and the translated state; a longer
    // translation is cut.
    char name[sizeof p.name], version[sizeof p.version], text[sizeof p.name + sizeof p.version + 32];
    mxu_mods_label_guard(p.name, name, sizeof name);
    mxu_mods_label_guard(p.version, version, sizeof version);
    if (features)
      snprintf(text, sizeof text, "%s\n%s", name, version);
    else
      snprintf(text, sizeof text, "%s\n%s  %s", name, version,
               p.enabled ? mxu_ui_tr("[enabled]") : mxu_ui_tr("[disabled]"));
    ImGui::PushID(j);
    if (ImGui::Selectable(text, j == st->mods_selected_package, 0, ImVec2(0, 52))) st->mods_selected_package = j;
    if (p.has_warning) mxu_mods_text(theme->warning, p.warning);
    ImGui::PopID();
    drawn = true;
  }
  if (n < 1 || !drawn) ImGui::TextColored(col(theme->muted), "%s", mxu_ui_tr("No matching packages."));
  ImGui::EndChild();
  // When nothing is listed, first stays -1 and the selection is kept; the fetch below then refuses
  // it and the hint appears.
  if (!selected_listed && first >= 0) st->mods_selected_package = first;

  ImGui::SameLine();
  ImGui::BeginChild("##mod_detail", ImVec2(0, 0), true);
  // p still holds whatever the list loop fetched last, so the selected package has to be read
  // again.
  if (st->mods_selected_package >= 0 && st->mods_selected_package < n && fetch(s, st->mods_selected_package, &p))
    detail(st, theme, p, features);
  else
    ImGui::TextColored(col(theme->muted), "%s", mxu_ui_tr("Install or select a package to configure it."));
  ImGui::EndChild();
}

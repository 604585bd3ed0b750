// The features view, "Disable all" and the resource pickers.
//
// Sections: helpers; matching and order; Disable all; resource pickers;
// options and validation; the detail; the view.
#include "launcher/mods/mxu_mods_features.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "launcher/mods/mxu_mods_link.h"
#include "launcher/mods/mxu_mods_page.h"
#include "launcher/mods/mxu_mods_service.h"
#include "launcher/mxu_picker.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"

namespace {

// ---- helpers --------------------------------------------------------------------

ImVec4 col(const MxuColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// The format is a translated text with one %s. The argument is cleaned into 256 bytes first, so a
// long name or path is cut there, and snprintf cuts the whole line to the size of status_text.
void status(MxuLauncherState* st, const char* format, const char* arg) {
  char clean[256];
  mxu_mods_text_clean(arg, clean, sizeof clean);
  snprintf(st->status_text, sizeof st->status_text, format, clean);
}

// Shows the service's own reason, so call it right after the refused call; another service call in
// between could replace that reason.
void failed(MxuLauncherState* st) { mxu_mods_set_status(st, mxu_mods_failure_text(st->mods_service)); }

#define MXU_END(field) (field)[sizeof(field) - 1] = 0
// The service fills these fixed arrays, so the last byte of each is forced to zero before any code
// here treats them as strings. link_count is clamped to 0..8 because detail passes it on with the
// links array: -1 becomes 0 and 12 becomes 8.
void terminate(MxuModFeature* f) {
  MXU_END(f->id), MXU_END(f->package_id), MXU_END(f->package_version), MXU_END(f->package_name);
  MXU_END(f->name), MXU_END(f->author), MXU_END(f->description), MXU_END(f->source_label);
  MXU_END(f->source_url), MXU_END(f->category), MXU_END(f->warning);
  for (auto& l : f->links) MXU_END(l.name), MXU_END(l.url);
  if (f->link_count < 0) f->link_count = 0;
  if (f->link_count > 8) f->link_count = 8;
}
void terminate(MxuModResource* r) {
  MXU_END(r->id), MXU_END(r->name), MXU_END(r->description), MXU_END(r->path), MXU_END(r->status);
  MXU_END(r->patterns), MXU_END(r->filter_label), MXU_END(r->kind);
}
void terminate(MxuModProblem* p) {
  MXU_END(p->subject), MXU_END(p->message), MXU_END(p->related_package), MXU_END(p->related_feature);
}
#undef MXU_END

// Reads one feature by service index. The record is zeroed first, so a field the service leaves
// alone reads as empty or 0. On false the strings have not been terminated, and the caller must
// not use the record.
bool fetch(const MxuModsService* s, int i, MxuModFeature* f) {
  memset(f, 0, sizeof *f);
  if (!s->get_feature(s->user_data, i, f)) return false;
  terminate(f);
  return true;
}

// Guards each use of the resource slots, which a service may leave null. A null service also gives
// false.
bool resource_slots(const MxuModsService* s) { return s && s->resource_count && s->get_resource && s->set_resource_path; }

// Either kind string means a folder; any other value, an empty one included, is handled as a file.
bool is_folder(const MxuModResource& r) { return !strcmp(r.kind, "directory") || !strcmp(r.kind, "folder"); }

const char* package_title(const MxuModFeature& f) { return f.package_name[0] ? f.package_name : f.package_id; }

// What a resource picker carries until its answer comes.
struct PickRequest {
  // Both pointers are borrowed and used when the answer arrives, so the state and the service must
  // outlive an open picker. The strings below are copies, because the caller's resource record may
  // be gone by then.
  MxuLauncherState* state;
  MxuModsService* service;
  std::string package_id, feature_id, resource_id, resource_name;
  MxuModsPickNext next;
};

// Handles the answer for files and folders alike. A null path means nothing was picked and leaves
// the status text as it is; otherwise the service decides whether to take the path.
void folder_verified(const PickRequest& q, const char* path) {
  bool accepted = false;
  if (path) {
    if (q.service->set_resource_path(q.service->user_data, q.package_id.c_str(), q.feature_id.c_str(),
                                     q.resource_id.c_str(), path)) {
      status(q.state, mxu_ui_tr("%s verified. Changes apply on PLAY."), q.resource_name.c_str());
      accepted = true;
    } else {
      failed(q.state);
    }
  }
  // Runs last, so the continuation may replace the status text set above. It tells the outcomes
  // apart by both arguments: null path and false for no choice, a path and false for a refusal, a
  // path and true when accepted.
  if (q.next) q.next(path, accepted);
}

}  // namespace

// ---- matching and order ---------------------------------------------------------

bool mxu_mods_feature_matches(const char* query, const MxuModFeature* f) {
  // A feature whose maturity has no label is matched without one, so no null pointer gets into the
  // list of searched fields.
  if (const char* label = mxu_mods_maturity_label(f->maturity))
    return mxu_mods_search_matches(query, {f->name, f->id, f->category, f->author, f->description, f->package_name,
                                           f->package_id, f->warning, label});
  return mxu_mods_search_matches(query, {f->name, f->id, f->category, f->author, f->description, f->package_name,
                                         f->package_id, f->warning});
}

bool mxu_mods_feature_less(const MxuModFeature& a, const MxuModFeature& b) {
  // The unary plus turns each lambda into a plain function pointer; without it the four would have
  // different types and could not share one list. The first key that differs decides, so a name
  // counts only within one category.
  for (auto pick : {+[](const MxuModFeature& f) { return f.category; }, +[](const MxuModFeature& f) { return f.name; },
                    +[](const MxuModFeature& f) { return f.package_id; }, +[](const MxuModFeature& f) { return f.id; }}) {
    const int c = strcmp(pick(a), pick(b));
    if (c) return c < 0;
  }
  // Equal records must give false both ways, as the sort needs a strict ordering.
  return false;
}

// With no feature flag, a hidden feature that is on stays in the list, where it can be switched
// off; once off, it drops out on the next frame. With the flag set, hidden features never show.
bool mxu_mods_feature_visible(const MxuModFeature& f, int32_t feature_flag) {
  return !f.hidden || (f.enabled && !feature_flag);
}

// ---- Disable all ----------------------------------------------------------------

bool mxu_mods_set_all_features(MxuLauncherState* st) {
  MxuModsService* s = st->mods_service;
  if (!s || !s->feature_count || !s->get_feature || !s->set_feature_enabled) return false;
  const int n = s->feature_count(s->user_data);
  // Every record is read before the first switch, so a failed read returns with nothing changed. A
  // negative count is treated as an empty list, which ends in success.
  std::vector<MxuModFeature> all(n > 0 ? (size_t)n : 0);
  for (int i = 0; i < n; i++)
    if (!fetch(s, i, &all[(size_t)i])) {
      failed(st);
      return false;
    }
  std::vector<size_t> off;
  for (size_t i = 0; i < all.size(); i++) {
    const MxuModFeature& f = all[i];
    // The same rule as mxu_mods_feature_visible: a hidden feature is switched off only while the
    // service has no feature flag, so the user never loses a setting the list does not show.
    if (!f.enabled || (f.hidden && s->feature_flag)) continue;
    if (s->set_feature_enabled(s->user_data, f.package_id, f.id, 0)) {
      off.push_back(i);
      continue;
    }
    // Keep the refusal's own text before the rollback calls replace it.
    const char* e = s->last_error ? s->last_error(s->user_data) : nullptr;
    const std::string kept = e ? e : "";
    // Newest first, back to the enabled value read at the start. If features 0, 2 and 5 were on
    // and 5 is refused, off holds 0 and 2, and 2 is restored before 0.
    for (auto it = off.rbegin(); it != off.rend(); ++it)
      s->set_feature_enabled(s->user_data, all[*it].package_id, all[*it].id, all[*it].enabled);
    mxu_mods_set_status(st, kept.empty() ? mxu_mods_failure_text(nullptr) : kept.c_str());
    return false;
  }
  mxu_mods_bios_refresh(st);
  mxu_mods_set_status(st, mxu_ui_tr("All mod features disabled. Changes apply on PLAY."));
  return true;
}

// ---- resource pickers -----------------------------------------------------------

void mxu_mods_pick_resource(MxuLauncherState* st, const char* package_id, const char* feature_id,
                            const MxuModResource* r, MxuModsPickNext next) {
  MxuModsService* s = st->mods_service;
  if (!s || !s->set_resource_path) return;
  std::vector<std::string> patterns;
  // Splits the comma-separated patterns, dropping empty pieces and keeping spaces. For
  // "*.iso,,*.bin" the first piece has length 5 and p moves 6, the empty piece moves it 1, and the
  // last piece moves it 5 to the terminator.
  for (const char* p = r->patterns; *p;) {
    const char* comma = strchr(p, ',');
    const size_t len = comma ? (size_t)(comma - p) : strlen(p);
    if (len) patterns.emplace_back(p, len);
    p += len + (comma ? 1 : 0);
  }
  // The request is shared with the callback and owns copies of the texts, since files and
  // mxu_mods_prompt_missing_resource both pass a resource that lives on their stack.
  auto q = std::make_shared<PickRequest>(
      PickRequest{st, s, package_id, feature_id, r->id, r->name, std::move(next)});
  auto done = [q](const char* path) { folder_verified(*q, path); };
  char title[sizeof r->name];
  mxu_mods_text_clean(r->name, title, sizeof title);
  if (is_folder(*r))
    mxu_picker_pick_folder(st, title, done);
  else
    mxu_picker_open(st, title, patterns, r->filter_label[0] ? r->filter_label : nullptr, done);
}

// Opens at most one picker per call; the rest of the chain runs from its answer. With resource 0
// optional, 1 already set and 2 required but empty, it asks for 2 and, once that is accepted, goes
// on from 3.
void mxu_mods_prompt_missing_resource(MxuLauncherState* st, const char* package_id, const char* feature_id,
                                      int32_t first) {
  MxuModsService* s = st->mods_service;
  if (!resource_slots(s)) return;
  const int n = s->resource_count(s->user_data, package_id, feature_id);
  for (int i = first < 0 ? 0 : first; i < n; i++) {
    MxuModResource r;
    memset(&r, 0, sizeof r);
    if (!s->get_resource(s->user_data, package_id, feature_id, i, &r)) continue;
    terminate(&r);
    // Optional resources and those that already have a path are not asked for, verified or not.
    if (!r.required || r.path[0]) continue;
    // Copied because the ids passed in by row point into the feature list, which the next frame
    // fills again while the picker may still be open.
    const std::string pkg = package_id, feat = feature_id, name = r.name;
    mxu_mods_pick_resource(st, package_id, feature_id, &r, [st, pkg, feat, name, i](const char* path, bool accepted) {
      // Going on from i + 1 makes the index grow with each answer, so the chain ends. A refused
      // path stops it without a new status, because folder_verified has already shown the
      // service's reason.
      if (accepted)
        mxu_mods_prompt_missing_resource(st, pkg.c_str(), feat.c_str(), i + 1);
      else if (!path)
        status(st, mxu_ui_tr("%s not selected. Select it under Files before PLAY."), name.c_str());
    });
    return;
  }
}

// ---- options and validation -----------------------------------------------------

void mxu_mods_feature_option(MxuLauncherState* st, const MxuModFeature* f, const MxuModOption* o) {
  MxuModsService* s = st->mods_service;
  // The option's id scopes the widgets, so options of one feature with equal labels keep separate
  // state.
  ImGui::PushID(o->id);
  char value[MXU_MODS_VALUE_SIZE];
  const bool edited = mxu_mods_option_editor(
      o,
      [&](int i, MxuModChoice* c) {
        // The choice slot may be null; the editor then gets false for each choice it asks for.
        return s->get_feature_option_choice &&
               s->get_feature_option_choice(s->user_data, f->package_id, f->id, o, i, c);
      },
      value);
  if (edited) {
    // The value is sent as text whatever the option's type. After a refusal nothing here keeps the
    // edit: the next frame reads the option from the service again.
    if (!s->set_feature_option(s->user_data, f->package_id, f->id, o, value)) failed(st);
    mxu_mods_bios_refresh(st);
  }
  ImGui::PopID();
}

void mxu_mods_validation_panel(MxuLauncherState* st, const MxuTheme* theme, const MxuModFeature* f) {
  MxuModsService* s = st->mods_service;
  // The warning is drawn before the problem slots are tested, so it shows even when the service
  // offers no validation. has_warning picks the colour only.
  if (f->warning[0]) {
    ImGui::Spacing();
    mxu_mods_text(f->has_warning ? theme->warning : theme->muted, f->warning);
  }
  if (!s->problem_count || !s->get_problem) return;
  const int n = s->problem_count(s->user_data, f->package_id, f->id);
  if (n <= 0) return;
  ImGui::Spacing();
  ImGui::TextColored(col(theme->accent), "%s", mxu_ui_tr("Validation"));
  ImGui::Separator();
  for (int i = 0; i < n; i++) {
    MxuModProblem p;
    memset(&p, 0, sizeof p);
    if (!s->get_problem(s->user_data, f->package_id, f->id, i, &p)) continue;
    terminate(&p);
    ImGui::PushID(i);
    // Severity 2 gets the warning colour; any other value is muted.
    mxu_mods_text(p.severity == 2 ? theme->warning : theme->muted, p.message);
    char a[sizeof p.subject], b[sizeof p.related_package], c[sizeof p.related_feature];
    if (p.subject[0]) {
      mxu_mods_text_clean(p.subject, a, sizeof a);
      ImGui::TextColored(col(theme->muted), mxu_ui_tr("Resource: %s"), a);
    }
    if (p.related_feature[0]) {
      mxu_mods_text_clean(p.related_package, b, sizeof b);
      mxu_mods_text_clean(p.related_feature, c, sizeof c);
      // The separator depends on the package: with one the line ends in "package / feature",
      // without one in the feature alone. A related package without a related feature is not
      // shown.
      ImGui::TextColored(col(theme->muted), mxu_ui_tr("Also involved: %s%s%s"), b, b[0] ? " / " : "", c);
    }
    ImGui::PopID();
  }
}

namespace {

// ---- the detail -----------------------------------------------------------------

void open_folder(MxuLauncherState* st, const MxuModResource& r) {
  std::string url, message;
  if (!mxu_picker_folder_url(r.path, &url, &message)) {
    status(st, mxu_ui_tr("Could not open folder: %s"), message.c_str());
    return;
  }
  std::string error;
  // Calls the opener directly, because mxu_mods_open_link passes on http and https addresses only.
  // The error text is optional, hence the fallback message.
  if (g_mxu_url_opener(url.c_str(), &error))
    status(st, mxu_ui_tr("%s opened."), r.name);
  else
    status(st, mxu_ui_tr("Could not open folder: %s"),
           error.empty() ? mxu_ui_tr("The system folder opener failed.") : error.c_str());
}

void files(MxuLauncherState* st, const MxuTheme* theme, const MxuModFeature& f) {
  MxuModsService* s = st->mods_service;
  if (!resource_slots(s)) return;
  const int n = s->resource_count(s->user_data, f.package_id, f.id);
  if (n <= 0) return;
  ImGui::Spacing();
  ImGui::Separator();
  ImGui::Spacing();
  ImGui::TextColored(col(theme->accent), "%s", mxu_ui_tr("Files"));
  for (int i = 0; i < n; i++) {
    MxuModResource r;
    memset(&r, 0, sizeof r);
    if (!s->get_resource(s->user_data, f.package_id, f.id, i, &r)) continue;
    terminate(&r);
    // Every resource draws buttons with the same labels, so its id is needed to tell them apart.
    ImGui::PushID(r.id);
    char name[sizeof r.name];
    mxu_mods_text_clean(r.name, name, sizeof name);
    if (r.required)
      ImGui::TextUnformatted(name);
    else
      ImGui::Text("%s %s", name, mxu_ui_tr("(optional)"));
    if (r.description[0]) mxu_mods_text_wrapped(r.description);
    // Verified wins. Otherwise a required resource, or one with a path that is not verified, gets
    // the warning colour, and an optional one left empty is muted.
    const MxuColor& c = r.verified ? theme->header : (r.required || r.path[0]) ? theme->warning : theme->muted;
    mxu_mods_text(c, r.status[0] ? r.status : mxu_ui_tr("Not selected"));
    if (r.path[0]) {
      // Finds the part after the last slash of either kind, so "C:\games\disc.bin" shows as
      // "disc.bin"; the tooltip has the whole path.
      const char* last = r.path;
      for (const char* p = r.path; *p; p++)
        if (*p == '/' || *p == '\\') last = p + 1;
      mxu_mods_text(theme->muted, last);
      if (ImGui::IsItemHovered()) {
        char whole[sizeof r.path];
        mxu_mods_text_clean(r.path, whole, sizeof whole);
        ImGui::SetTooltip("%s", whole);
      }
    }
    const bool folder = is_folder(r);
    const char* button = r.path[0] ? (folder ? "Change folder" : "Change file") : (folder ? "Select folder" : "Select file");
    // No continuation is given: choosing a file here must not start the chain of pickers for the
    // other missing resources.
    if (ImGui::Button(mxu_ui_tr(button))) mxu_mods_pick_resource(st, f.package_id, f.id, &r, nullptr);
    // A required resource can be changed but not cleared.
    if (!r.required && r.path[0]) {
      ImGui::SameLine();
      if (ImGui::Button(mxu_ui_tr("Clear selection"))) {
        if (s->set_resource_path(s->user_data, f.package_id, f.id, r.id, ""))
          status(st, mxu_ui_tr("%s selection cleared. Changes apply on PLAY."), r.name);
        else
          failed(st);
      }
    }
    if (folder && r.path[0]) {
      ImGui::SameLine();
      if (ImGui::Button(mxu_ui_tr("Open folder"))) open_folder(st, r);
    }
    ImGui::Spacing();
    ImGui::PopID();
  }
}

void camera(MxuLauncherState* st, const MxuTheme* theme, const MxuModFeature& f) {
  if (!f.camera_controls) return;
  ImGui::Separator();
  ImGui::Spacing();
  ImGui::TextColored(col(theme->accent), "%s", mxu_ui_tr("3D camera controls"));
  ImGui::TextWrapped("%s", f.enabled ? mxu_ui_tr("This mod adds live camera input. Review the current right-stick and "
                                                 "keyboard bindings before playing.")
                                     : mxu_ui_tr("Enable this feature to expose its camera bindings on the Controller "
                                                 "page."));
  // The button is not drawn while the feature is off; the text above then tells the user to enable
  // it.
  if (f.enabled && ImGui::Button(mxu_ui_tr("Review Camera Bindings"))) {
    st->bind_player = 0;
    st->page = (MxuPage)2;  // the controller configuration page
  }
  ImGui::Spacing();
}

void detail(MxuLauncherState* st, const MxuTheme* theme, const MxuModFeature& f) {
  MxuModsService* s = st->mods_service;
  const MxuColor& tone = f.maturity == 2 ? theme->header : theme->warning;
  mxu_mods_text(theme->header, f.name);
  if (const char* label = mxu_mods_maturity_label(f.maturity)) {
    ImGui::SameLine();
    ImGui::TextColored(col(tone), "%s", label);
  }
  if (f.category[0]) {
    ImGui::SameLine();
    mxu_mods_text(theme->muted, f.category);
  }
  char from[400];
  // A long package name or version is cut at the buffer's end. The extra space is written only
  // when there is a version to follow it.
  snprintf(from, sizeof from, "%s %s%s%s", mxu_ui_tr("From"), package_title(f), f.package_version[0] ? " " : "",
           f.package_version);
  mxu_mods_text(theme->muted, from);
  if (f.author[0]) mxu_mods_author_links(f.author, f.links, f.link_count, theme);
  if (f.source_url[0]) {
    ImGui::TextColored(col(theme->muted), "%s", mxu_ui_tr("Source: "));
    // Zero spacing, because the gap is the blank at the end of the "Source: " text.
    ImGui::SameLine(0, 0);
    mxu_mods_link(f.source_label[0] ? f.source_label : mxu_ui_tr("Project page"), f.source_url, theme);
  }
  if (const char* note = mxu_mods_maturity_note(f.maturity)) {
    ImGui::PushStyleColor(ImGuiCol_Text, col(tone));
    ImGui::TextWrapped("%s", note);
    ImGui::PopStyleColor();
    ImGui::Spacing();
  }
  if (f.description[0]) {
    mxu_mods_text_wrapped(f.description);
    ImGui::Spacing();
  }
  camera(st, theme, f);
  files(st, theme, f);
  mxu_mods_validation_panel(st, theme, &f);
  if (f.option_count <= 0) return;
  ImGui::Spacing();
  ImGui::Separator();
  // Holds the group of the last option drawn. It starts empty, so ungrouped options at the top get
  // no heading.
  char group[sizeof(MxuModOption::group)] = "";
  for (int i = 0; i < f.option_count; i++) {
    MxuModOption o;
    memset(&o, 0, sizeof o);
    if (!s->get_feature_option(s->user_data, f.package_id, f.id, i, &o)) continue;
    mxu_mods_option_terminate(&o);
    // A heading appears whenever the group changes in service order, with no sorting. Groups "",
    // "Video", "Video", "" give the headings "Video" and then "Configuration"; a group split in
    // two gets its heading twice.
    if (strcmp(o.group, group) != 0) {
      ImGui::Spacing();
      mxu_mods_text(theme->accent, o.group[0] ? o.group : mxu_ui_tr("Configuration"));
      ImGui::Separator();
      snprintf(group, sizeof group, "%s", o.group);
    }
    mxu_mods_feature_option(st, &f, &o);
  }
}

// The frame's features, kept between frames so that a frame allocates
// nothing once the list has its size.
struct FeatureList {
  std::vector<MxuModFeature> records;  // by service index
  std::vector<uint8_t> visible;
  std::vector<int> shown;  // indexes that pass the search, sorted
};
// Refilled on each frame by mxu_mods_page_features. row and detail hold references into records,
// so nothing they call may resize it.
FeatureList s_list;

void row(MxuLauncherState* st, const MxuTheme* theme, int index, const MxuModFeature& f) {
  MxuModsService* s = st->mods_service;
  // Two packages may use the same feature id, so the package id is part of the scope.
  ImGui::PushID(f.package_id);
  ImGui::PushID(f.id);
  bool on = f.enabled != 0;
  // The box changes a local copy. The record keeps the old value until the next frame fetches it,
  // so after a refusal the box goes back to what the service reports.
  if (ImGui::Checkbox("##enabled", &on)) {
    if (!s->set_feature_enabled(s->user_data, f.package_id, f.id, on ? 1 : 0))
      failed(st);
    else if (on)
      mxu_mods_prompt_missing_resource(st, f.package_id, f.id, 0);
    mxu_mods_bios_refresh(st);
  }
  if (ImGui::IsItemHovered()) {
    char name[sizeof f.name];
    mxu_mods_text_clean(f.name, name, sizeof name);
    ImGui::SetTooltip("%s %s", f.enabled ? mxu_ui_tr("Disable") : mxu_ui_tr("Enable"), name);
  }
  if (f.has_warning) {
    ImGui::SameLine();
    ImGui::TextColored(col(theme->warning), "!");
    if (f.warning[0] && ImGui::IsItemHovered()) {
      char w[sizeof f.warning];
      mxu_mods_text_clean(f.warning, w, sizeof w);
      ImGui::SetTooltip("%s", w);
    }
  }
  // Only levels 1 and 2 have a badge, so the label and the note are requested for those two alone.
  if (f.maturity == 1 || f.maturity == 2) {
    ImGui::SameLine();
    ImGui::TextColored(col(f.maturity == 1 ? theme->warning : theme->header), "%s",
                       f.maturity == 1 ? mxu_ui_tr("EXP") : mxu_ui_tr("DEV"));
    if (ImGui::IsItemHovered())
      ImGui::SetTooltip("%s\n%s", mxu_mods_maturity_label(f.maturity), mxu_mods_maturity_note(f.maturity));
  }
  ImGui::SameLine();
  char name[sizeof f.name], pkg[sizeof f.package_name], version[sizeof f.package_version];
  // Room for all three texts plus the newline, the two blanks and the terminator, so snprintf
  // never cuts the label.
  char text[sizeof name + sizeof pkg + sizeof version + 8];
  // The texts become a widget label, where "##" would hide the rest. The newline and blanks
  // between the parts keep a "#" at the end of one from joining a "#" at the start of the next.
  mxu_mods_label_guard(f.name, name, sizeof name);
  mxu_mods_label_guard(package_title(f), pkg, sizeof pkg);
  mxu_mods_label_guard(f.package_version, version, sizeof version);
  snprintf(text, sizeof text, "%s\n%s%s%s", name, pkg, version[0] ? "  " : "", version);
  if (ImGui::Selectable(text, index == st->mods_selected_feature, 0, ImVec2(0, 44))) st->mods_selected_feature = index;
  ImGui::PopID();
  ImGui::PopID();
}

}  // namespace

// ---- the view -------------------------------------------------------------------

void mxu_mods_page_features(MxuLauncherState* st, const MxuTheme* theme) {
  MxuModsService* s = st->mods_service;
  if (!mxu_mods_feature_mode(s)) return;
  mxu_mods_install_button(st, true);
  ImGui::SameLine();
  // Runs before the features are fetched below, so the list drawn in this frame already shows the
  // result.
  if (ImGui::Button(mxu_ui_tr("Disable all"))) mxu_mods_set_all_features(st);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", mxu_ui_tr("Disable every installed mod feature"));
  ImGui::SameLine();
  ImGui::SetNextItemWidth(300);
  ImGui::InputTextWithHint("##mod_search", mxu_ui_tr("Search features, groups, packages..."), st->mods_search,
                           sizeof st->mods_search);
  if (st->status_text[0]) {
    char clean[sizeof st->status_text];
    mxu_mods_text_clean(st->status_text, clean, sizeof clean);
    ImGui::PushStyleColor(ImGuiCol_Text, col(theme->warning));
    ImGui::TextWrapped("%s", clean);
    ImGui::PopStyleColor();
  }
  ImGui::Spacing();

  int n = s->feature_count(s->user_data);
  if (n < 0) n = 0;
  // Brings the selection back into range after the feature count changes: with 5 features a stored
  // 9 becomes 4, and with none it becomes 0.
  if (st->mods_selected_feature < 0 || n == 0) st->mods_selected_feature = 0;
  if (n > 0 && st->mods_selected_feature > n - 1) st->mods_selected_feature = n - 1;

  FeatureList& l = s_list;
  l.records.resize((size_t)n);
  // Flags start at 0, so a record that could not be read or is hidden is neither listed nor shown
  // in the detail.
  l.visible.assign((size_t)n, 0);
  l.shown.clear();
  int first_visible = -1;
  bool selected_visible = false;
  for (int i = 0; i < n; i++) {
    MxuModFeature& f = l.records[(size_t)i];
    if (!fetch(s, i, &f) || !mxu_mods_feature_visible(f, s->feature_flag)) continue;
    l.visible[(size_t)i] = 1;
    if (first_visible < 0) first_visible = i;
    // Set without regard to the search, so a selected feature stays in the detail while the search
    // leaves it out of the list.
    if (i == st->mods_selected_feature) selected_visible = true;
    if (mxu_mods_feature_matches(st->mods_search, &f)) l.shown.push_back(i);
  }
  // Sorts indexes, not the large records, and the selection stays a service index. Features with
  // four equal keys keep the service's order.
  std::stable_sort(l.shown.begin(), l.shown.end(),
                   [&](int a, int b) { return mxu_mods_feature_less(l.records[(size_t)a], l.records[(size_t)b]); });
  // When the selected feature cannot be shown, the top row of the sorted list takes over, or the
  // first visible one in service order when the search matches nothing.
  if (!selected_visible && first_visible >= 0)
    st->mods_selected_feature = l.shown.empty() ? first_visible : l.shown.front();

  ImGui::BeginChild("##mod_feature_list", ImVec2(330, 0), true);
  // While searching every header is forced open in an id scope of its own,
  // so the user's open or closed state is there again when the search ends.
  const bool searching = st->mods_search[0] != 0;
  if (searching) ImGui::PushID("##searching");
  for (size_t k = 0; k < l.shown.size();) {
    const char* category = l.records[(size_t)l.shown[k]].category;
    // Sorting put equal categories side by side, so one run is one group. The entry at k always
    // equals itself, so end moves past k and the outer loop ends.
    size_t end = k;
    while (end < l.shown.size() && !strcmp(l.records[(size_t)l.shown[end]].category, category)) end++;
    ImGui::PushID(category[0] ? category : "##general");
    char title[sizeof(MxuModFeature::category) + 16];
    // The guard may fill only the category's own size; the 16 bytes beyond it keep room for the
    // "###group" added next.
    mxu_mods_label_guard(category[0] ? category : mxu_ui_tr("General"), title, sizeof(MxuModFeature::category));
    // ImGui takes the id from "###" on and ignores the title before it, so a group keeps its open
    // state when the title is translated differently. The category pushed above tells the groups
    // apart.
    snprintf(title + strlen(title), sizeof title - strlen(title), "###group");
    if (searching) ImGui::SetNextItemOpen(true, ImGuiCond_Always);
    if (ImGui::CollapsingHeader(title, ImGuiTreeNodeFlags_DefaultOpen))
      for (size_t j = k; j < end; j++) row(st, theme, l.shown[j], l.records[(size_t)l.shown[j]]);
    ImGui::PopID();
    k = end;
  }
  if (searching) ImGui::PopID();
  if (l.shown.empty())
    ImGui::TextColored(col(theme->muted), "%s",
                       first_visible >= 0 ? mxu_ui_tr("No matching features.") : mxu_ui_tr("No mod features installed."));
  ImGui::EndChild();

  ImGui::SameLine();
  ImGui::BeginChild("##mod_feature_detail", ImVec2(0, 0), true);
  // Read after the list was drawn, so a click on a row changes the detail in the same frame.
  const int sel = st->mods_selected_feature;
  if (first_visible >= 0 && sel >= 0 && sel < n && l.visible[(size_t)sel])
    detail(st, theme, l.records[(size_t)sel]);
  else
    ImGui::TextColored(col(theme->muted), "%s", mxu_ui_tr("Install or select a feature to configure it."));
  ImGui::EndChild();
}

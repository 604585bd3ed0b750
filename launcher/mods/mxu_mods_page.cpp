// The mods page and the pieces its two views share.
//
// Sections: small helpers; the page; failed packages; author line; option
// editors; maturity texts; install picker.
#include "launcher/mods/mxu_mods_page.h"

#include <imgui.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "launcher/mods/mxu_mods_features.h"
#include "launcher/mods/mxu_mods_link.h"
#include "launcher/mods/mxu_mods_packages.h"
#include "launcher/mods/mxu_mods_rom_patch.h"
#include "launcher/mods/mxu_mods_service.h"
#include "launcher/mxu_model.h"
#include "launcher/mxu_picker.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"

namespace {

// Draws the mods page around its two views and supplies what they share: search, option editors,
// author line and package installation. The page picks a view each frame from the slots the
// service offers. An editor draws one option from the value text handed in and reports a new text
// when an edit is complete, leaving it to the caller to store it. Typing outlasts a frame, so one
// text buffer and a table of numbers, both keyed by widget id, live between calls. Installation
// runs from button to picker to a completion that writes the status line.
ImVec4 col(const MxuColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// One column and width for the text, number and choice fields, so that their rows line up.
const float kEditorX = 260, kEditorW = 230;

// The width set at the end counts for the next item only, so the field must be drawn straight
// after this call.
void option_label(const MxuModOption* o) {
  char label[sizeof o->label];
  mxu_mods_text_clean(o->label, label, sizeof label);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(label);
  ImGui::SameLine(kEditorX);
  ImGui::SetNextItemWidth(kEditorW);
}

// Taking the array by reference gives the real size; a longer text is cut and null becomes an
// empty text.
template <size_t N>
void put(char (&dst)[N], const char* s) {
  snprintf(dst, N, "%s", s ? s : "");
}

}  // namespace

// ---- small helpers --------------------------------------------------------------

void mxu_mods_set_status(MxuLauncherState* st, const char* text) {
  mxu_model_copy_text(st->status_text, sizeof st->status_text, text);
}

void mxu_mods_bios_refresh(MxuLauncherState* st) {
  if (st->needs_bios && st->bios_status_fn) mxu_model_refresh_bios_status(st);
}

bool mxu_mods_feature_mode(const MxuModsService* s) {
  // A service with four of the five slots does not count, and its packages are then switched and
  // configured in the installed-packages view.
  return s && s->feature_count && s->get_feature && s->get_feature_option && s->set_feature_enabled &&
         s->set_feature_option;
}

void mxu_mods_option_terminate(MxuModOption* o) {
  o->id[sizeof o->id - 1] = o->label[sizeof o->label - 1] = o->help[sizeof o->help - 1] = 0;
  o->group[sizeof o->group - 1] = o->value[sizeof o->value - 1] = 0;
}

namespace {
void lower(std::string* t) {
  // Only A to Z change, so the bytes of UTF-8 characters beyond ASCII stay intact.
  for (char& c : *t)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
}
}  // namespace

// The parts are searched as one text, so a query may span two of them: name "Foo" and id "bar"
// match "foo bar".
bool mxu_mods_search_matches(const char* query, std::initializer_list<const char*> parts) {
  if (!query || !query[0]) return true;
  std::string text;
  text.reserve(2048);
  bool first = true;
  for (const char* part : parts) {
    if (!first) text += ' ';
    first = false;
    // At most 1024 bytes of a part are searched. A null part adds no text but keeps its separating
    // blank.
    if (part) text.append(part, strnlen(part, 1024));
  }
  std::string q = query;
  lower(&text);
  lower(&q);
  return text.find(q) != std::string::npos;
}

// ---- the page -------------------------------------------------------------------

void mxu_mods_page(MxuLauncherState* st, const MxuTheme* theme) {
  MxuModsService* s = st->mods_service;
  if (!s) {
    // The ROM patch section does not depend on the service and is the whole page without one.
    if (st->opt_rom_patch) mxu_mods_page_rom_patch(st, theme);
    return;
  }
  if (st->opt_rom_patch) {
    mxu_mods_page_rom_patch(st, theme);
    ImGui::Dummy(ImVec2(0, 8));
  }
  mxu_mods_failed_packages(st, theme);
  if (mxu_mods_feature_mode(s)) {
    if (ImGui::RadioButton(mxu_ui_tr("Features"), st->mods_view == 0)) st->mods_view = 0;
    ImGui::SameLine();
    if (ImGui::RadioButton(mxu_ui_tr("Installed packages"), st->mods_view == 1)) st->mods_view = 1;
    ImGui::Spacing();
  } else {
    // Overwrites a stored 0, which would otherwise lead to the features view without its slots.
    st->mods_view = 1;
  }
  if (st->mods_view == 1)
    mxu_mods_page_packages(st, theme);
  else
    mxu_mods_page_features(st, theme);
}

// ---- failed packages ------------------------------------------------------------

void mxu_mods_failed_packages(MxuLauncherState* st, const MxuTheme* theme) {
  MxuModsService* s = st->mods_service;
  if (!s || !s->failed_package_count || !s->get_failed_package) return;
  const int n = s->failed_package_count(s->user_data);
  if (n < 1) return;
  char title[160];
  snprintf(title, sizeof title,
           n == 1 ? mxu_ui_tr("%d mod package could not be loaded") : mxu_ui_tr("%d mod packages could not be loaded"),
           n);
  // ImGui takes the id from what follows the three signs, so the header keeps its open or closed
  // state when the count or the language changes the title.
  snprintf(title + strlen(title), sizeof title - strlen(title), "###failed_packages");
  if (ImGui::CollapsingHeader(title, ImGuiTreeNodeFlags_DefaultOpen)) {
    ImGui::TextColored(col(theme->muted), "%s",
                       mxu_ui_tr("These are not installed. Fix the manifest and restart, or run: kelvar validate <path>"));
    for (int i = 0; i < n; i++) {
      MxuModProblem p;
      memset(&p, 0, sizeof p);
      // A problem that cannot be read is left out, though the title still counts it.
      if (!s->get_failed_package(s->user_data, i, &p)) continue;
      p.message[sizeof p.message - 1] = 0;
      p.subject[sizeof p.subject - 1] = 0;
      ImGui::PushID(i);
      mxu_mods_text(theme->warning, p.message);
      if (p.subject[0]) mxu_mods_text_wrapped(p.subject);
      ImGui::PopID();
    }
    ImGui::Spacing();
  }
  ImGui::Separator();
  ImGui::Spacing();
}

// ---- author line ----------------------------------------------------------------

void mxu_mods_author_links(const char* author, const MxuModLink* links, int32_t link_count,
                           const MxuTheme* theme) {
  if (!author || !author[0]) return;
  char text[256];
  mxu_mods_text_clean(author, text, sizeof text);
  ImGui::TextColored(col(theme->muted), "%s", mxu_ui_tr("by: "));
  // Each round draws the plain text before the nearest link name, then that link, and moves past
  // it. With "A and B" and links B, A, the first round finds A at 0 and B at 6 and draws A; the
  // second draws " and " and then B.
  const char* pos = text;
  if (link_count > 8) link_count = 8;
  while (*pos) {
    const char* best = nullptr;
    int which = -1;
    for (int i = 0; i < link_count; i++) {
      const MxuModLink& l = links[i];
      // An empty name would be found at pos each time and the loop would never advance. A name
      // filling its field has no end for strstr to stop at.
      if (!l.name[0] || !l.url[0] || strnlen(l.name, sizeof l.name) == sizeof l.name) continue;
      const char* at = strstr(pos, l.name);
      // When two names start at the same place, the link earlier in the array wins.
      if (at && (!best || at < best)) {
        best = at;
        which = i;
      }
    }
    if (!best) break;
    if (best > pos) {
      // No spacing between the pieces, so they read as one continuous text.
      ImGui::SameLine(0, 0);
      ImGui::TextColored(col(theme->muted), "%.*s", (int)(best - pos), pos);
    }
    ImGui::SameLine(0, 0);
    ImGui::PushID(which);
    // One byte more than the field, so that an address filling it is copied whole and still
    // terminated.
    char url[sizeof links[which].url + 1];
    snprintf(url, sizeof url, "%.*s", (int)sizeof links[which].url, links[which].url);
    mxu_mods_link(links[which].name, url, theme);
    ImGui::PopID();
    pos = best + strlen(links[which].name);
  }
  if (*pos) {
    ImGui::SameLine(0, 0);
    ImGui::TextColored(col(theme->muted), "%s", pos);
  }
}

// ---- option editors -------------------------------------------------------------

int64_t mxu_mods_int_parse(const char* text, int64_t min, int64_t max) {
  // A reversed range shrinks to min alone.
  if (max < min) max = min;
  int64_t v = min;
  if (text && *text) {
    char* end = nullptr;
    errno = 0;
    const long long n = strtoll(text, &end, 10);  // saturates at the range's ends
    // The whole text must be a number: in 0..10, "12" gives 10 after clamping, while "12x" gives
    // 0.
    if (end != text && *end == 0) v = n;
  }
  return v < min ? min : v > max ? max : v;
}

int64_t mxu_mods_int_snap(int64_t value, int64_t min, int64_t max, int64_t step) {
  if (max < min) max = min;
  if (step < 1) step = 1;
  // Clamping comes first, so that value is not below min and the unsigned difference is the true
  // distance.
  if (value < min) value = min;
  if (value > max) value = max;
  // The offset from min can exceed int64 (min -2^63, value 2^63 - 1).
  uint64_t offset = (uint64_t)value - (uint64_t)min;
  // With min 5, max 20 and step 4, a value of 16 has offset 11, cut to 8, and gives 13. The
  // maximum gives 17, since only min plus whole steps can result.
  offset -= offset % (uint64_t)step;
  return (int64_t)((uint64_t)min + offset);
}

namespace {

// The one field being typed into owns this buffer; the others are drawn
// from their value each frame.
char s_edit[MXU_MODS_VALUE_SIZE];
// The id of the field that owns the buffer, 0 when none does.
ImGuiID s_edit_id = 0;

// The number must survive between frames because the field edits it in place; the text beside it
// shows when the option's value has changed from outside.
struct IntCache {
  std::string text;  // the value text the number was taken from
  int64_t number = 0;
};
// Entries are not removed, so a field drawn again later finds its old number and checks it against
// the value text.
std::unordered_map<ImGuiID, IntCache> s_ints;

}  // namespace

bool mxu_mods_option_text(const MxuModOption* o, char (&out)[MXU_MODS_VALUE_SIZE]) {
  option_label(o);
  // The label is the same for all text options; the id the caller pushed makes the key differ.
  const ImGuiID id = ImGui::GetID("##text");
  char local[MXU_MODS_VALUE_SIZE];
  char* buf = s_edit_id == id ? s_edit : local;
  if (buf == local) snprintf(local, sizeof local, "%.*s", (int)sizeof o->value, o->value);
  ImGui::InputText("##text", buf, MXU_MODS_VALUE_SIZE);
  // On the first active frame the field was still drawn from local. Its content moves to the
  // lasting buffer once, and from the next frame on the field is drawn from there.
  if (ImGui::IsItemActive() && s_edit_id != id) {
    memcpy(s_edit, buf, sizeof s_edit);
    s_edit_id = id;
  }
  bool report = false;
  // True for one frame, when the field is left with a changed text, so the option is not stored at
  // each keystroke.
  if (ImGui::IsItemDeactivatedAfterEdit()) {
    memcpy(out, buf, MXU_MODS_VALUE_SIZE);
    out[MXU_MODS_VALUE_SIZE - 1] = 0;
    report = true;
  }
  // Released only after the text was copied out, and only by the owner, so that an idle field
  // drawn in the same frame cannot drop another's typing.
  if (!ImGui::IsItemActive() && s_edit_id == id) s_edit_id = 0;
  return report;
}

bool mxu_mods_option_int(const MxuModOption* o, char (&out)[MXU_MODS_VALUE_SIZE]) {
  option_label(o);
  const ImGuiID id = ImGui::GetID("##integer");
  char value[sizeof o->value + 1];
  snprintf(value, sizeof value, "%.*s", (int)sizeof o->value, o->value);
  auto slot = s_ints.try_emplace(id);
  IntCache& c = slot.first->second;
  // The value is parsed for a new entry or a changed text only. Parsing it each frame would undo
  // what is being typed.
  if (slot.second || c.text != value) {
    c.number = mxu_mods_int_parse(value, o->min, o->max);
    c.text = value;
  }
  // The step buttons are our own: 1.86's built-in ones put the field in a
  // group whose edits it marks against the wrong item while typing.
  const int64_t step = o->step < 1 ? 1 : o->step;
  const float button = ImGui::GetFrameHeight(), gap = ImGui::GetStyle().ItemInnerSpacing.x;
  // Replaces the width set with the label, so that field, two gaps and two buttons together fill
  // the editor width.
  ImGui::SetNextItemWidth(kEditorW - 2 * (button + gap));
  ImGui::InputScalar("##integer", ImGuiDataType_S64, &c.number, nullptr, nullptr, "%lld");
  // Must be asked before the buttons are drawn, because it speaks of the last item.
  bool report = ImGui::IsItemDeactivatedAfterEdit();
  ImGui::SameLine(0, gap);
  if (ImGui::Button("-", ImVec2(button, button))) {
    // Compared before subtracting, since signed overflow is undefined. With a step of at least 1
    // the comparison itself cannot overflow.
    c.number = c.number < INT64_MIN + step ? INT64_MIN : c.number - step;
    report = true;
  }
  ImGui::SameLine(0, gap);
  if (ImGui::Button("+", ImVec2(button, button))) {
    c.number = c.number > INT64_MAX - step ? INT64_MAX : c.number + step;
    report = true;
  }
  if (!report) return false;
  // Typed and stepped numbers get their limits here. In 0..10 with step 3, pressing plus at 9
  // gives 12, clamped to 10 and snapped back to 9.
  c.number = mxu_mods_int_snap(c.number, o->min, o->max, o->step);
  snprintf(out, MXU_MODS_VALUE_SIZE, "%lld", (long long)c.number);
  return true;
}

// Hover is asked of the last item, so nothing else may be drawn between the editor and this call.
void mxu_mods_option_tooltip(const MxuModOption* o) {
  if (!o->help[0] || !ImGui::IsItemHovered()) return;
  char help[sizeof o->help];
  mxu_mods_text_clean(o->help, help, sizeof help);
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(420);
  ImGui::TextUnformatted(help);
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

bool mxu_mods_option_editor(const MxuModOption* o, const std::function<bool(int, MxuModChoice*)>& choice,
                            char (&out)[MXU_MODS_VALUE_SIZE]) {
  ImGui::BeginDisabled(o->read_only != 0);
  bool report = false;
  if (o->kind == 0) {
    char label[sizeof o->label + 16];
    // Bounded to the label's own size, which leaves the 16 extra bytes for the id suffix even
    // after a full label.
    mxu_mods_label_guard(o->label, label, sizeof o->label);
    snprintf(label + strlen(label), sizeof label - strlen(label), "##switch");
    // Only the exact text "true" is on; "TRUE" or "1" shows as off.
    bool on = strcmp(o->value, "true") == 0;
    if (ImGui::Checkbox(label, &on)) {
      put(out, on ? "true" : "false");
      report = true;
    }
  } else if (o->kind == 1) {
    option_label(o);
    // The preview: the current choice's label (or value), else the value.
    char preview[sizeof o->value];
    // Stays as the preview when no choice has this value, so an unknown setting remains visible.
    mxu_mods_text_clean(o->value, preview, sizeof preview);
    const int n = o->choice_count;
    for (int i = 0; i < n; i++) {
      MxuModChoice c;
      memset(&c, 0, sizeof c);
      if (!choice(i, &c)) continue;
      c.value[sizeof c.value - 1] = c.label[sizeof c.label - 1] = 0;
      // Choices are compared by value and not by label, as labels may repeat or be empty.
      if (!strcmp(c.value, o->value)) {
        mxu_mods_label_guard(c.label[0] ? c.label : c.value, preview, sizeof preview);
        break;
      }
    }
    if (ImGui::BeginCombo("##choice", preview)) {
      for (int i = 0; i < n; i++) {
        MxuModChoice c;
        memset(&c, 0, sizeof c);
        if (!choice(i, &c)) continue;
        c.value[sizeof c.value - 1] = c.label[sizeof c.label - 1] = 0;
        char item[sizeof c.label];
        mxu_mods_label_guard(c.label[0] ? c.label : c.value, item, sizeof item);
        const bool current = !strcmp(c.value, o->value);
        ImGui::PushID(i);
        if (ImGui::Selectable(item, current)) {
          // The raw value is reported, not the label shown. Picking the current choice again
          // reports too.
          put(out, c.value);
          report = true;
        }
        if (current) ImGui::SetItemDefaultFocus();
        ImGui::PopID();
      }
      ImGui::EndCombo();
    }
  } else if (o->kind == 3) {
    report = mxu_mods_option_text(o, out);
  } else {
    // Takes any kind other than 0, 1 and 3, so a kind unknown here is edited as an integer.
    report = mxu_mods_option_int(o, out);
  }
  ImGui::EndDisabled();
  mxu_mods_option_tooltip(o);
  return report && !o->read_only;
}

// ---- maturity texts -------------------------------------------------------------

const char* mxu_mods_maturity_label(int32_t m) {
  if (m == 1) return mxu_ui_tr("EXPERIMENTAL");
  if (m == 2) return mxu_ui_tr("DEVELOPER");
  return nullptr;
}

const char* mxu_mods_maturity_note(int32_t m) {
  if (m == 1)
    return mxu_ui_tr(
        "Works, but has not been validated on this game. Expect rough edges, and turn it off if something looks "
        "wrong.");
  if (m == 2)
    return mxu_ui_tr(
        "A work-in-progress instrument rather than a player feature. Released builds do not include it -- you are "
        "seeing it because this is a local build.");
  return nullptr;
}

// ---- install picker -------------------------------------------------------------

const char* mxu_mods_package_ext(const MxuModsService* s) {
  // Button text and file pattern both come from here, so they name the same extension.
  return s && s->package_ext && s->package_ext[0] ? s->package_ext : ".kelvar";
}

void mxu_mods_install_button(MxuLauncherState* st, bool translated) {
  char install[96];
  snprintf(install, sizeof install, "%s %s", mxu_ui_tr("Install"), mxu_mods_package_ext(st->mods_service));
  char install_label[128];
  mxu_mods_label_guard(install, install_label, sizeof install_label);
  if (ImGui::Button(install_label)) mxu_mods_open_install_picker(st, translated);
}

void mxu_mods_open_install_picker(MxuLauncherState* st, bool translated) {
  MxuModsService* s = st->mods_service;
  const std::string pattern = std::string("*") + mxu_mods_package_ext(s);
  const char* label =
      s && s->package_label && s->package_label[0] ? s->package_label : "ZUZOvozor mod package (.kelvar)";
  // The callback keeps the state's pointer, so the state must outlive the open picker.
  mxu_picker_open(st, mxu_ui_tr("Install Mod Package"), {pattern}, label, [st, translated](const char* path) {
    if (translated)
      mxu_cb_mod_installed_tr(st, path);
    else
      mxu_cb_mod_installed(st, path);
  });
}

namespace {
void installed(MxuLauncherState* st, const char* path, const char* success) {
  // Without a path the status line keeps its text.
  if (!path) return;
  MxuModsService* s = st->mods_service;
  // A service that lacks the install slot takes the failure branch like a refused package.
  if (s && s->install_package && s->install_package(s->user_data, path))
    mxu_mods_set_status(st, success);
  else
    mxu_mods_set_status(st, mxu_mods_failure_text(s));
}
}  // namespace

void mxu_cb_mod_installed(MxuLauncherState* st, const char* path) {
  // The success text goes out in English as it stands.
  installed(st, path, "Package installed. Changes apply when you press PLAY.");
}

void mxu_cb_mod_installed_tr(MxuLauncherState* st, const char* path) {
  installed(st, path, mxu_ui_tr("Package installed. Changes apply when you press PLAY."));
}

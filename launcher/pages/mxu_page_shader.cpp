// The shader preset catalogue and the two rows the video panel places
// above and inside its variants: the graphics preset and the shader preset.
//
// Sections: catalogue; graphics preset row; shader row.
#include "launcher/pages/mxu_page_shader.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "launcher/mxu_backend.h"
#include "launcher/mxu_model.h"
#include "launcher/mxu_picker.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"
#include "launcher/pages/mxu_page_video.h"

namespace fs = std::filesystem;

// Finds shader preset files below a root folder, gives them readable names, and draws the video
// panel's graphics preset and shader rows. The shader row rescans the catalogue each time it is
// drawn, looks for the entry that is the same file as the stored path, and hands a new choice to
// the model as a path string. The graphics row lets a callback fill in the settings and keeps a
// snapshot of the result; a later difference from that snapshot turns the preset into Custom. The
// snapshot lives in the launcher state, the catalogue in a global that a scan replaces whole.
std::vector<MxuShaderPreset> g_mxu_shader_presets;
const char* g_mxu_shader_root_override = nullptr;

// ---- catalogue ------------------------------------------------------------------------

namespace {

bool hidden_name(const std::string& s) { return !s.empty() && (s[0] == '_' || s[0] == '.'); }

// The program's folder, asked once: the shader row compares on every frame.
const std::string& program_folder() {
  static const std::string base = mxu_shell_asset_path("");
  return base;
}

}  // namespace

std::string mxu_shader_root() {
  // Tested ahead of the cached path, so an override set after the first call still takes effect.
  if (g_mxu_shader_root_override) return g_mxu_shader_root_override;
  static const std::string root = mxu_shell_asset_path("assets/shaders");
  return root;
}

bool mxu_shader_is_preset_file(const char* path) {
  if (!path || !*path) return false;
  try {
    // The extension comes from the filesystem library, so a file named just ".glsl" has none and
    // is refused. Only ASCII letters are lowered, independent of the locale.
    std::string ext = fs::path(path).extension().string();
    for (char& c : ext)
      if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return ext == ".glsl" || ext == ".glslp";
  } catch (const std::exception&) {
    return false;
  }
}

std::string mxu_shader_display_name(const char* relative_path) {
  std::string s = relative_path ? relative_path : "";
  const size_t slash = s.find_last_of('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::string last = s.substr(start);
  // The last dot is cut only when it lies in the file name. In "crt/crt-royale_fast.glslp" the
  // name starts at 4 and the dot is at 19, so the tail goes; in "v1.2/crt" the dot at 2 is before
  // the name at 5 and stays.
  if (last != "." && last != "..") {
    const size_t dot = s.find_last_of('.');
    if (dot != std::string::npos && dot >= start) s.erase(dot);
  }
  // Separators become blanks, and the first character after a blank is raised if it is a
  // lower-case letter. A digit also ends the word start, so "2xsai" stays as it is.
  bool word_start = true;
  for (char& c : s) {
    if (c == '-' || c == '/' || c == '_') c = ' ';
    if (c == ' ') {
      word_start = true;
      continue;
    }
    if (word_start && c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    word_start = false;
  }
  return s;
}

bool mxu_shader_same_file(const char* preset_path, const char* other) {
  if (!preset_path || !*preset_path || !other || !*other) return false;
  try {
    std::error_code ec;
    // The path as given is tried first, which resolves a relative one against the working folder.
    // A failure here, such as a missing file, is not final: the second try resolves `other`
    // against the program's folder.
    if (fs::equivalent(preset_path, other, ec) && !ec) return true;
    const std::string in_program = mxu_shell_asset_path_in(program_folder().c_str(), other);
    ec.clear();
    return fs::equivalent(preset_path, in_program, ec) && !ec;
  } catch (const std::exception&) {
    return false;
  }
}

void mxu_shader_scan_presets() {
  // Cleared before anything can fail, so an early return leaves an empty list and not the previous
  // scan's entries.
  g_mxu_shader_presets.clear();
  try {
    const fs::path root = mxu_shader_root();
    std::error_code ec;
    const fs::file_status status = fs::status(root, ec);
    if (ec || !fs::exists(status)) return;
    // The relative path below is computed on the text alone, so the root and each file must both
    // be absolute and normalized or their common part would not match.
    const fs::path abs_root = fs::absolute(root, ec).lexically_normal();
    if (ec) return;
    // Folder links are not followed (the default), so a link to a parent
    // cannot loop; hidden folders are not entered at all.
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
      const fs::directory_entry& e = *it;
      std::error_code fe;
      const std::string name = e.path().filename().string();
      // is_directory follows links, so a linked folder needs the second test. It then falls
      // through to the regular-file test and is dropped there, while a link to a regular file is
      // accepted.
      if (e.is_directory(fe) && !e.is_symlink(fe)) {
        // Must come before the loop's increment, which is the step that would enter the folder.
        if (hidden_name(name)) it.disable_recursion_pending();
        continue;
      }
      if (!e.is_regular_file(fe) || fe) continue;
      if (!mxu_shader_is_preset_file(name.c_str())) continue;
      const fs::path abs = fs::absolute(e.path(), fe);
      if (fe) continue;
      const fs::path rel = abs.lexically_normal().lexically_relative(abs_root);
      if (rel.empty()) continue;
      bool hidden = false;
      // Tests each part below the root, the file name included. The root's own folders are not in
      // `rel`, so a program installed under a dotted folder still lists its presets.
      for (const fs::path& part : rel) hidden |= hidden_name(part.string());
      if (hidden) continue;
      // The name is built from the relative path, so subfolders show up in it and tell apart files
      // that share a file name.
      g_mxu_shader_presets.push_back({mxu_shader_display_name(rel.generic_string().c_str()), e.path().generic_string()});
    }
  } catch (const std::exception&) {
    // A path the library refuses ends the walk with what was found.
  }
  // Runs after the catch as well, so a walk that was cut short still leaves a sorted list. Byte
  // order puts "Z" before "a".
  std::sort(g_mxu_shader_presets.begin(), g_mxu_shader_presets.end(),
            [](const MxuShaderPreset& a, const MxuShaderPreset& b) { return a.name < b.name; });
}

void mxu_cb_shader_picked(MxuLauncherState* st, const char* path) {
  // A null path leaves the stored one alone; an empty string is passed on like any other.
  if (path) mxu_model_set_shader_path(st, path);
}

// ---- graphics preset row ----------------------------------------------------------------

namespace {

// Indexed by preset number minus 1. Preset 5, Custom, is a state the settings fall into and cannot
// be applied.
const char* const kPresetNames[5] = {"Low", "Medium", "High", "Ultra", "Custom"};

ImVec4 v4(const MxuColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

void muted_wrapped(const MxuTheme* t, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, v4(t->muted));
  ImGui::TextWrapped("%s", text);
  ImGui::PopStyleColor();
}

// Any of the settings a preset governs differs.
bool preset_settings_differ(const MxuLauncherSettings& a, const MxuLauncherSettings& b) {
  // Compares field by field because the settings also hold values no preset governs, such as the
  // shader path. A setting that quality_apply_fn starts to change must be added here, or editing
  // it would not turn the preset into Custom.
  return a.internal_res_value != b.internal_res_value || a.supersampling != b.supersampling ||
         a.dynamic_res != b.dynamic_res || a.dynamic_res_min != b.dynamic_res_min ||
         a.render_thread != b.render_thread || a.present_thread != b.present_thread ||
         a.smooth_motion != b.smooth_motion || a.antialiasing != b.antialiasing ||
         a.texture_filter != b.texture_filter || a.fmv_filter != b.fmv_filter || a.perspective != b.perspective ||
         a.frame_interpolation != b.frame_interpolation || a.present_fps != b.present_fps;
}

bool offered(const MxuLauncherState* st, int preset) {
  // Bit n of the mask offers preset n + 1: a mask of 5 offers Low and High. The range test comes
  // first and keeps the shift count within 0 to 3.
  return preset >= 1 && preset <= 4 && (st->quality_offered & (1 << (preset - 1)));
}

void apply_preset(MxuLauncherState* st, int preset) {
  if (!offered(st, preset) || !st->quality_apply_fn) return;
  st->quality_apply_fn(preset, &st->settings);
  st->settings.quality_preset = st->settings.quality_base = preset;
  // Taken last, when the callback's values and the preset numbers are in place. A snapshot from
  // before the callback would differ on the next frame and turn the fresh preset into Custom.
  st->quality_snapshot = st->settings;
  st->quality_snapshot_taken = 1;
}

}  // namespace

void mxu_page_video_quality_preset(MxuLauncherState* st, const MxuTheme* t) {
  if (!(st->quality_offered & 0xF) || !st->quality_apply_fn) return;
  MxuLauncherSettings& s = st->settings;
  // With no snapshot yet, the current settings become the baseline, so settings loaded with a
  // preset are not called Custom at once. After that a difference moves the number to the base:
  // High (3) with another antialiasing gives base 3, preset 5. At 5 this block is skipped until a
  // preset is applied again.
  if (s.quality_preset >= 1 && s.quality_preset <= 4) {
    if (!st->quality_snapshot_taken) {
      st->quality_snapshot = s;
      st->quality_snapshot_taken = 1;
    } else if (preset_settings_differ(st->quality_snapshot, s)) {
      s.quality_base = s.quality_preset;
      s.quality_preset = 5;
    }
  }

  const float combo_w = std::max(110.0f, 58.0f - t->item_gap);
  mxu_ui_row_label_w("Graphics preset", t, combo_w + t->item_gap + 92);
  ImGui::SetNextItemWidth(combo_w);
  const int cur = s.quality_preset;
  // Preset 0 means none has been chosen; a number outside 0 to 5 shows an empty preview and does
  // not index the names.
  const char* preview = cur == 0 ? mxu_ui_tr("Detected") : cur >= 1 && cur <= 5 ? mxu_ui_tr(kPresetNames[cur - 1]) : "";
  if (ImGui::BeginCombo("##quality_preset", preview)) {
    for (int i = 1; i <= 4; i++) {
      if (!offered(st, i)) continue;
      char text[96];
      if (i == st->quality_detected)
        snprintf(text, sizeof text, "%s (%s)", mxu_ui_tr(kPresetNames[i - 1]), mxu_ui_tr("detected"));
      else
        snprintf(text, sizeof text, "%s", mxu_ui_tr(kPresetNames[i - 1]));
      ImGui::PushID(i);
      if (ImGui::Selectable(text, i == cur)) apply_preset(st, i);
      ImGui::PopID();
    }
    // Shown while it is the current state but disabled, since there is nothing to apply for it.
    if (cur == 5) ImGui::Selectable(mxu_ui_tr("Custom"), true, ImGuiSelectableFlags_Disabled);
    ImGui::EndCombo();
  }
  mxu_ui_item_tooltip(
      "Sets every graphics option below for your hardware.\nChange any of them and the preset becomes Custom;\n"
      "your choices are then kept until you pick a preset again.\nDynamic resolution still steps down if a frame "
      "runs late.");

  ImGui::SameLine(0, t->item_gap);
  ImGui::BeginDisabled(!st->quality_detect_fn);
  if (ImGui::Button(mxu_ui_tr("Re-detect"), ImVec2(92, 0)) && st->quality_detect_fn) {
    const int r = st->quality_detect_fn();
    // A result outside 1 to 4 changes nothing. A valid one is recorded even if it is not offered,
    // in which case apply_preset leaves the settings as they are.
    if (r >= 1 && r <= 4) {
      st->quality_detected = r;
      apply_preset(st, r);
    }
  }
  ImGui::EndDisabled();
  mxu_ui_item_tooltip("Detect this computer again and apply the preset it suits.");

  const char* text = st->quality_detect_text;
  if (text && *text) {
    char line[512];
    const int d = st->quality_detected;
    if (d >= 1 && d <= 4)
      snprintf(line, sizeof line, "%s %s: %s", mxu_ui_tr("Detected"), mxu_ui_tr(kPresetNames[d - 1]), text);
    else
      snprintf(line, sizeof line, "%s", text);
    muted_wrapped(t, line);
    if (s.quality_preset == 5 && s.quality_base >= 1 && s.quality_base <= 4) {
      snprintf(line, sizeof line, "%s %s", mxu_ui_tr("Custom, based on"), mxu_ui_tr(kPresetNames[s.quality_base - 1]));
      muted_wrapped(t, line);
    }
  }
}

// ---- shader row -----------------------------------------------------------------------------

namespace {

// The path stored for a catalogue row: relative to the working folder, or
// for the snes family under "assets/shaders"; the row's path on any error.
std::string stored_form(const MxuLauncherState* st, const std::string& preset) {
  try {
    std::error_code ec;
    const fs::path abs = fs::absolute(preset, ec).lexically_normal();
    if (ec) return preset;
    const bool snes = st->console_name && !strcmp(st->console_name, "SUPER NINTENDO");
    // The base decides the form. With the file at /app/assets/shaders/crt/a.glslp and /app as
    // working folder, both branches give "assets/shaders/crt/a.glslp"; from /app/bin the general
    // branch gives "../assets/shaders/crt/a.glslp" and the snes one is unchanged.
    const fs::path base = snes ? fs::absolute(mxu_shader_root(), ec) : fs::current_path(ec);
    if (ec) return preset;
    const fs::path rel = abs.lexically_relative(base.lexically_normal());
    // Empty when the two share no root, as with different Windows drives; the full path is then
    // stored.
    if (rel.empty()) return preset;
    return snes ? (fs::path("assets/shaders") / rel).generic_string() : rel.generic_string();
  } catch (const std::exception&) {
    return preset;
  }
}

void open_shader_folder() {
  std::string url, message;
  std::error_code ec;
  std::string folder;
  try {
    folder = fs::absolute(mxu_shader_root(), ec).string();
  } catch (const std::exception&) {
    ec = std::make_error_code(std::errc::invalid_argument);
  }
  // If the folder cannot be made absolute, the root is tried as it stands, and a refusal is
  // reported on stderr.
  if (ec) folder = mxu_shader_root();
  // The desktop's opener gets a URL, never a shell command.
  if (mxu_picker_folder_url(folder.c_str(), &url, &message))
    SDL_OpenURL(url.c_str());
  else
    fprintf(stderr, "[mxu] shader folder %s: %s\n", folder.c_str(), message.c_str());
}

}  // namespace

void mxu_page_video_shader_combo(MxuLauncherState* st, const MxuTheme* t) {
  if (!st->opt_shader) return;
  MxuLauncherSettings& s = st->settings;
  mxu_ui_row_label("Shader", t, 0);
  // What is left of the row after the three buttons (78, 72, 64) and the gaps before them, but at
  // least 120. With 600 free and a gap of 8 that is 600 - 214 - 24 = 362.
  const float w = std::max(120.0f, ImGui::GetContentRegionAvail().x - 78 - 72 - 64 - 3 * t->item_gap);
  mxu_shader_scan_presets();
  const bool has_path = s.shader_path[0] != 0;
  int match = -1;
  for (size_t i = 0; has_path && match < 0 && i < g_mxu_shader_presets.size(); i++)
    if (mxu_shader_same_file(g_mxu_shader_presets[i].path.c_str(), s.shader_path)) match = (int)i;
  // May point into a catalogue entry's name. The rescan inside the open list rebuilds the
  // catalogue, so neither `preview` nor `match` may be used after BeginCombo; the rows compare the
  // files afresh.
  const char* preview =
      !has_path ? mxu_ui_tr("None") : match >= 0 ? g_mxu_shader_presets[(size_t)match].name.c_str() : mxu_ui_tr("Custom");
  ImGui::SetNextItemWidth(w);
  if (ImGui::BeginCombo("##shader_preset", preview)) {
    if (ImGui::IsWindowAppearing()) mxu_shader_scan_presets();
    if (ImGui::Selectable(mxu_ui_tr("None"), !has_path)) mxu_model_set_shader_path(st, "");
    bool any = false;
    for (size_t i = 0; i < g_mxu_shader_presets.size(); i++) {
      const MxuShaderPreset& p = g_mxu_shader_presets[i];
      const bool same = has_path && mxu_shader_same_file(p.path.c_str(), s.shader_path);
      any |= same;
      // Ids come from the index, since "a.glsl" and "a.glslp" have the same display name and would
      // otherwise clash.
      ImGui::PushID((int)i);
      if (ImGui::Selectable(p.name.c_str(), same)) mxu_model_set_shader_path(st, stored_form(st, p.path).c_str());
      mxu_ui_item_tooltip(p.path.c_str());
      ImGui::PopID();
    }
    if (has_path && !any) ImGui::Selectable(mxu_ui_tr("Custom"), true, ImGuiSelectableFlags_Disabled);
    ImGui::EndCombo();
  }
  if (s.shader_path[0]) mxu_ui_item_tooltip(s.shader_path);

  ImGui::SameLine(0, t->item_gap);
  if (ImGui::Button(mxu_ui_tr("Browse"), ImVec2(78, 30)))
    mxu_picker_open(st, "Select GLSL shader", {"*.glsl", "*.glslp"}, "GLSL shader (.glsl .glslp)",
                    [st](const char* path) { mxu_cb_shader_picked(st, path); });
  ImGui::SameLine(0, t->item_gap);
  if (ImGui::Button(mxu_ui_tr("Folder"), ImVec2(72, 30))) open_shader_folder();
  mxu_ui_item_tooltip("Open assets/shaders to add presets.");
  ImGui::SameLine(0, t->item_gap);
  ImGui::BeginDisabled(!s.shader_path[0]);
  if (ImGui::Button(mxu_ui_tr("Clear"), ImVec2(64, 30))) mxu_model_set_shader_path(st, "");
  ImGui::EndDisabled();
}

// The video panel: the arcade display variant, the full variant (with render
// options) and the basic one, their single rows and the yes/no toggle.
// Every row is gated by a descriptor flag (the state's copy) and writes the
// live settings block at once; a stored value outside its list is only shown
// as its fallback and normalised on the next click.
//
// Sections: option tables; row helpers; single rows; arcade rows; full
// variant; basic variant; panel entry and tests.
#include "launcher/pages/mxu_page_video.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "launcher/mxu_model.h"
#include "launcher/mxu_picker.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/pages/mxu_page.h"

// ---- option tables ------------------------------------------------------------------------

const MxuOption g_mxu_opt_window_scale[6] = {{1, "1x"}, {2, "2x"}, {3, "3x"}, {4, "4x"}, {5, "5x"}, {6, "6x"}};
// The position of an entry equals its stored value, and the rows clamp to 0 to 2 to match this
// list.
const MxuOption g_mxu_opt_fullscreen[3] = {{0, "Off"}, {1, "Borderless"}, {2, "Exclusive"}};
const MxuOption g_mxu_opt_run_ahead[5] = {
    {0, "Off"}, {1, "1 frame"}, {2, "2 frames"}, {3, "3 frames"}, {4, "4 frames"}};
// Same three values as the general fullscreen list, so both variants can share the one fullscreen
// setting.
const MxuOption g_mxu_opt_arcade_fullscreen[3] = {{0, "Ventana"}, {1, "Sin bordes"}, {2, "Exclusiva"}};
const MxuOption g_mxu_opt_arcade_scale[8] = {{1, "1x"}, {2, "2x"}, {3, "3x"}, {4, "4x"},
                                             {5, "5x"}, {6, "6x"}, {7, "7x"}, {8, "8x"}};
const MxuOption g_mxu_opt_arcade_fps[4] = {{30, "30 FPS"}, {60, "60 FPS"}, {120, "120 FPS"}, {180, "180 FPS"}};

// ---- row helpers ----------------------------------------------------------------------------

namespace {

ImVec4 v4(const MxuColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// The lower bound is tested first, so it wins if hi is below lo.
i32 clampi(i32 v, i32 lo, i32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// The last item is not inside a disabled block: navigation can still
// activate a disabled item, which must change nothing.
bool item_enabled() { return !(GImGui->LastItemData.InFlags & ImGuiItemFlags_Disabled); }

// A checkbox row: the label, a bare checkbox at the right edge; the value
// becomes 0 or 1 on a click. True when clicked.
bool check_row(const char* label, const MxuTheme* t, const char* id, i32* value) {
  // Reserves a square of one frame height at the right edge, which is the size of a checkbox
  // without a label.
  mxu_ui_row_label_w(label, t, ImGui::GetFrameHeight());
  bool on = *value != 0;
  // The checkbox works on a local copy, so a click on a disabled item is dropped before it reaches
  // the setting.
  if (!ImGui::Checkbox(id, &on) || !item_enabled()) return false;
  *value = on ? 1 : 0;
  return true;
}

// A cycle button of width w, 30 high, after a label row of the same width;
// its id is fixed inside `scope`, so the caption may change. True when
// clicked.
bool cycle_row(const char* label, const MxuTheme* t, float w, const char* scope, const char* caption) {
  mxu_ui_row_label_w(label, t, w);
  ImGui::PushID(scope);
  char text[192];
  // Dear ImGui builds the id from "###" onward, so the button keeps its identity when a click
  // changes the caption. The pushed scope keeps the many "###cycle" buttons apart.
  snprintf(text, sizeof text, "%s###cycle", mxu_ui_tr(caption));
  const bool clicked = ImGui::Button(text, ImVec2(w, 30)) && item_enabled();
  ImGui::PopID();
  return clicked;
}

// The next value of a list after v; a value not in the list counts as
// entry `missing`.
i32 next_in(const i32* list, int n, i32 v, int missing) {
  // Callers pass as `missing` the entry they show as the fallback, so a click moves on from what
  // the user sees.
  int at = missing;
  for (int i = 0; i < n; i++)
    if (list[i] == v) at = i;
  // The modulo wraps the last entry to the first: in {50, 100, 150, 200}, 200 gives 50, and an
  // unlisted 70 with `missing` 0 gives 100.
  return list[(at + 1) % n];
}

// Lets a row tell a listed value from one that has to be shown as the fallback.
bool in_list(const i32* list, int n, i32 v) {
  for (int i = 0; i < n; i++)
    if (list[i] == v) return true;
  return false;
}

// The text goes through "%s", so a percent sign in a path or note is not read as a format.
void muted_text(const MxuTheme* t, const char* text) { ImGui::TextColored(v4(t->muted), "%s", text); }

void muted_wrapped(const MxuTheme* t, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, v4(t->muted));
  ImGui::TextWrapped("%s", text);
  ImGui::PopStyleColor();
}

// The part of a folder path after its last separator that is followed by
// anything ("a/b/" gives "b/").
const char* last_component(const char* path) {
  const char* s = path ? path : "";
  const size_t n = strlen(s);
  const char* out = s;
  // Stopping one short of the end ignores a trailing separator. "a/b" gives "b", and a path
  // without separators, or a null one, comes back whole or as an empty string.
  for (size_t i = 0; i + 1 < n; i++)
    if (s[i] == '/' || s[i] == '\\') out = s + i + 1;
  return out;
}

bool has_aspect_row(const MxuLauncherState* st) {
  // Either source is enough: a list of names with a positive count, or a mask with some bit set.
  // The aspect row and the test for panel options share this check so they agree.
  return (st->aspect_names && st->aspect_count > 0) || st->aspect_mask != 0;
}

}  // namespace

// ---- single rows -----------------------------------------------------------------------------

void mxu_page_video_window_scale(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  // Comparing against the shown value below means that a stored 0, shown as 1x, is not rewritten
  // merely by drawing the row.
  const i32 shown = s.window_scale < 1 ? 1 : s.window_scale;
  const i32 v = mxu_ui_option_combo("Window scale", t, "##window_scale", g_mxu_opt_window_scale, 6, shown, 150);
  if (v != shown) s.window_scale = clampi(v, 1, 6);
}

void mxu_page_video_fullscreen(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  const i32 v = mxu_ui_option_combo("Fullscreen", t, "##fullscreen", g_mxu_opt_fullscreen, 3, s.fullscreen, 150);
  // The setting is written only when the combo returns something else, so an out-of-range stored
  // value survives until the user picks an entry.
  if (v != s.fullscreen) s.fullscreen = clampi(v, 0, 2);
}

void mxu_page_video_run_ahead(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  const i32 v = mxu_ui_option_combo("Run-ahead", t, "##run_ahead", g_mxu_opt_run_ahead, 5, s.run_ahead, 150);
  // The flag is tested again at the write, so the setting stays put even if a caller draws this
  // row without the option being offered.
  if (v != s.run_ahead && st->opt_run_ahead) s.run_ahead = clampi(v, 0, 4);
  mxu_ui_item_tooltip(
      "Emulate ahead and show a frame from the future, so\nthe game's own input lag is hidden. Each frame of depth\n"
      "costs one extra emulated frame -- start at 1.\n\nLocal only: the runtime turns it off during netplay,\n"
      "where a peer's input cannot be predicted.");
}

void mxu_page_video_aspect_ratio(MxuLauncherState* st, const MxuTheme* t) {
  // Both variants call this without a test of their own, so the row has to drop itself when there
  // is nothing to choose from.
  if (!has_aspect_row(st)) return;
  MxuLauncherSettings& s = st->settings;
  const char* label = st->aspect_label && *st->aspect_label ? st->aspect_label : "Aspect ratio";
  const char* kExperimental = "EXPERIMENTAL";
  float row_w = 180;
  // The extra width is the 8-pixel gap plus the marker's text, so the button and the marker drawn
  // after it both fit in the row.
  if (st->aspect_experimental) row_w += 8 + std::ceil(ImGui::CalcTextSize(kExperimental).x);
  mxu_ui_row_label_w(label, t, row_w);
  ImGui::PushID("aspect_ratio");
  char text[192];
  snprintf(text, sizeof text, "%s###cycle", mxu_ui_tr(mxu_model_aspect_name(st)));
  const bool clicked = ImGui::Button(text, ImVec2(180, 30));
  ImGui::PopID();
  if (st->aspect_tooltip && *st->aspect_tooltip) mxu_ui_item_tooltip(st->aspect_tooltip);
  // The lock needs all three: the option offered, the lock setting on, and a fullscreen mode
  // active. The button still looks normal then, but its click is ignored.
  const bool locked = st->opt_aspect_lock && s.fullscreen_aspect_lock && s.fullscreen;
  if (clicked && !locked) {
    if (st->aspect_names && st->aspect_count > 0) {
      // With a list of names the aspect is an index into it. A negative value counts as 0, so with
      // three names -1 goes to 1 and 2 wraps to 0.
      s.display_aspect = (std::max(s.display_aspect, 0) + 1) % st->aspect_count;
    } else {
      // Without names the choice is one of 0 to 2, and a bit in the mask allows the choice of that
      // number.
      int n = std::min(std::max(s.display_aspect, 0), 2);
      // Steps over choices whose bit is clear. Choice 0 needs no bit, which also guarantees that
      // the loop ends. With mask 4, 0 skips 1 and lands on 2, and the next click wraps to 0.
      do n = (n + 1) % 3;
      while (n != 0 && !(st->aspect_mask & (1 << n)));
      s.display_aspect = n;
    }
  }
  if (st->aspect_experimental) {
    ImGui::SameLine(0, 8);
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(v4(t->warning), "%s", kExperimental);
  }
}

bool mxu_page_video_yes_no(const char* label, const MxuTheme* t, const char* id, bool current, float width) {
  // A positive width draws a button with the answer as its caption, and 0 draws a checkbox. Both
  // only report the click: the caller flips the setting, and the row shows the new state in the
  // next frame.
  if (width > 0) {
    mxu_ui_row_label_w(label, t, width);
    ImGui::PushID(id);
    const bool clicked = ImGui::Button(current ? "SÍ###toggle" : "NO###toggle", ImVec2(width, 0)) && item_enabled();
    ImGui::PopID();
    return clicked;
  }
  mxu_ui_row_label_w(label, t, ImGui::GetFrameHeight());
  // The checkbox writes to this throwaway copy; the caller learns of the change through the return
  // value.
  bool on = current;
  return ImGui::Checkbox(id, &on) && item_enabled();
}

void mxu_cb_video_path_picked(MxuLauncherState* st, const char* path) {
  // Null leaves the folder as it is, while an empty string clears it.
  if (!path) return;
  MxuLauncherSettings& s = st->settings;
  // One byte is kept back for the terminator, and the precision limits the copy to the length that
  // the prefix helper returns for that room.
  snprintf(s.hd_pack_folder, sizeof s.hd_pack_folder, "%.*s", (int)mxu_page_utf8_prefix(path, sizeof s.hd_pack_folder - 1),
           path);
}

// ---- arcade rows ---------------------------------------------------------------------------------

void mxu_page_video_arcade_display(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  // With a hook set, the rows use capitals and wide buttons and gain a screen mode combo, but lose
  // the linear filter row and the tooltips.
  const bool upper = st->arcade_hook != nullptr;
  // Width 0 makes the yes/no rows draw checkboxes; the branch below sets a positive width, which
  // turns them into buttons.
  float w = 0;
  if (upper) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float text = std::ceil(ImGui::CalcTextSize("PANTALLA COMPLETA").x);
    // Takes 46% of the room up to 238, but never less than the longest mode name with its padding
    // and arrow. In a room of 400 that share is 184; the cap applies from about 518 on.
    w = std::max(text + 2 * style.FramePadding.x + ImGui::GetFrameHeight(),
                 std::min(238.0f, 0.46f * ImGui::GetContentRegionAvail().x));
    static const MxuOption kMode[2] = {{0, "VENTANA"}, {1, "PANTALLA COMPLETA"}};
    // Borderless and exclusive both show as the second entry.
    const i32 shown = s.fullscreen != 0 ? 1 : 0;
    // Its own scope: the variant above it has a combo with the same id.
    ImGui::PushID("screen_mode");
    const i32 v = mxu_ui_option_combo("MODO DE PANTALLA", t, "##arcade_fullscreen", kMode, 2, shown, w);
    ImGui::PopID();
    // A stored 2 shows as 1 and stays 2 until the user picks the other entry, so drawing the row
    // does not turn exclusive into borderless. Choosing fullscreen from windowed stores 1.
    if (v != shown) s.fullscreen = clampi(v, 0, 2);
  }
  // The row is the left operand, so it is drawn even when integer scaling is not allowed; the
  // click is then discarded.
  if (mxu_page_video_yes_no(upper ? "ESCALADO ENTERO" : "Escalado entero", t, "##arcade_integer", s.integer_scale != 0,
                            w) &&
      st->allow_integer_scale)
    s.integer_scale = s.integer_scale ? 0 : 1;
  if (!upper && mxu_page_video_yes_no("Filtro lineal", t, "##arcade_filter", s.linear_filter != 0, w)) {
    s.linear_filter = s.linear_filter ? 0 : 1;
    // Linear and sharp scaling exclude each other, and sharp can only be chosen where the scaling
    // filter is offered.
    if (s.linear_filter && st->opt_scaling_filter) s.sharp_scaling = 0;
  }
  if (mxu_page_video_yes_no(upper ? "MOSTRAR FPS" : "Mostrar FPS", t, "##arcade_show_fps", s.arcade_show_fps != 0, w))
    s.arcade_show_fps = s.arcade_show_fps ? 0 : 1;
  s.arcade_fps = mxu_ui_option_combo(upper ? "LÍMITE DE FPS" : "Límite de FPS", t, "##arcade_target_fps",
                                     g_mxu_opt_arcade_fps, 4, s.arcade_fps, upper ? w : 150);
  if (!upper) mxu_ui_item_tooltip("La NES mantiene su velocidad original.\n120/180 FPS repiten la imagen; no interpolan.");
  // The limit was updated just above, so a change of it enables or disables the VSync row within
  // the same frame.
  const bool vsync_free = s.arcade_fps == 60;
  ImGui::BeginDisabled(!vsync_free);
  // Value 2 means off and any other value shows as on.
  const bool vsync_clicked = mxu_page_video_yes_no(upper ? "VSYNC" : "VSync", t, "##arcade_vsync", s.vsync != 2, w);
  ImGui::EndDisabled();
  // A click on any "on" value, adaptive 3 included, stores 2, and a click on 2 stores 1, so
  // adaptive cannot be reached from this row.
  if (vsync_clicked && vsync_free && st->allow_vsync) s.vsync = s.vsync == 2 ? 1 : 2;
  if (!upper) mxu_ui_item_tooltip("VSync solo se aplica con el limite de 60 FPS.");
}

// ---- full variant ------------------------------------------------------------------------------------

namespace {

void window_size_row(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  // An unset width is shown as 960, the first entry of the list below, so the first click goes on
  // to 1280.
  const i32 width = s.window_width < 1 ? 960 : s.window_width;
  // The height is derived for display and not stored: 16:9 for aspect 1, 21:9 for 2 and above,
  // otherwise 4:3. Integer division drops the fraction, so 1280 gives 720, 548 or 960.
  const i32 height = s.display_aspect == 1 ? width * 9 / 16 : s.display_aspect >= 2 ? width * 9 / 21 : width * 3 / 4;
  char text[48];
  snprintf(text, sizeof text, "%d × %d", width, height);
  static const i32 kWidths[4] = {960, 1280, 1600, 1920};
  if (cycle_row("Window size", t, 150, "window_size", text)) s.window_width = next_in(kWidths, 4, s.window_width, 0);
}

void renderer_row(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  mxu_ui_row_label_w("Renderer", t, 150);
  ImGui::SetNextItemWidth(150);
  // Read before the list is drawn, so the preview and the tooltip follow a new choice one frame
  // later.
  const char* current = mxu_ui_tr(mxu_model_current_renderer_name(st));
  // With an id list the count is taken as it is, even 0. Names alone need at least one entry, and
  // without either the row falls back to two renderers.
  const int count = st->renderer_ids ? std::max(st->renderer_count, 0)
                    : st->renderer_names && st->renderer_count >= 1 ? st->renderer_count
                                                                    : 2;
  if (ImGui::BeginCombo("##renderer", current)) {
    for (int i = 0; i < count; i++) {
      const char* name = mxu_model_renderer_name(st, i);
      // Entries without a name are skipped, but the index still counts them, so renderer_index
      // stays a position in the full list.
      if (!name || !*name) continue;
      ImGui::PushID(i);
      if (ImGui::Selectable(mxu_ui_tr(name), i == s.renderer_index)) {
        s.renderer_index = std::min(i, count - 1);
        // Takes only the state, so the new index must be stored before this call.
        mxu_model_sync_renderer_name(st);
      }
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  mxu_ui_item_tooltip(current);
  if (st->renderer_notes && *st->renderer_notes) muted_text(t, mxu_ui_tr(st->renderer_notes));
}

void resolution_rows(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  // The resolution list needs names, values and a positive count. Lacking any of these, the row
  // becomes the supersampling button further down.
  if (st->internal_res_names && st->internal_res_values && st->internal_res_count > 0) {
    mxu_ui_row_label_w("Internal resolution", t, 150);
    ImGui::SetNextItemWidth(150);
    // Stays empty when the stored value matches no named entry; the list then opens with nothing
    // highlighted and the setting is kept.
    const char* preview = "";
    for (int i = 0; i < st->internal_res_count; i++)
      if (st->internal_res_values[i] == s.internal_res_value && st->internal_res_names[i]) {
        preview = st->internal_res_names[i];
        break;
      }
    if (ImGui::BeginCombo("##internal_resolution", preview)) {
      for (int i = 0; i < st->internal_res_count; i++) {
        const char* name = st->internal_res_names[i];
        if (!name || !*name) continue;
        ImGui::PushID(i);
        if (ImGui::Selectable(name, st->internal_res_values[i] == s.internal_res_value))
          s.internal_res_value = st->internal_res_values[i];
        ImGui::PopID();
      }
      ImGui::EndCombo();
    }
    mxu_ui_item_tooltip(
        "Renders the game at this height, not an upscale.\nCost grows with the square of the scale.\nMatch display "
        "uses your monitor's full resolution.\nApplies when the game starts.\nNetplay: your view only; other players "
        "are unaffected.");
    if (st->internal_res_note && *st->internal_res_note) muted_wrapped(t, st->internal_res_note);
    // Internal resolution replaces supersampling, so the two controls are not shown together.
    return;
  }
  char text[16];
  const i32 ss = s.supersampling;
  // Below 2 shows as 1x and above 4 as 4x. The click follows the same reading: 0 and 1 both go to
  // 2, 2 to 3, 3 to 4, and 4 or more back to 1.
  snprintf(text, sizeof text, "%dx", ss > 4 ? 4 : ss >= 2 ? ss : 1);
  if (cycle_row("Supersampling", t, 150, "supersampling", text))
    s.supersampling = ss <= 0 ? 2 : ss >= 4 ? 1 : ss + 1;
  mxu_ui_item_tooltip(
      "Internal-resolution SSAA.\nOffline: full software/GL supersampling.\nNetplay (OpenGL): present quality via "
      "GPU FBO;\nCPU VRAM authority stays at 1x for snaps/digests.");
}

void dynamic_res_rows(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  mxu_ui_row_label_w("Dynamic resolution", t, 150);
  bool on = s.dynamic_res != 0;
  if (ImGui::Checkbox("##dynamic_resolution", &on)) s.dynamic_res = on ? 1 : 0;
  mxu_ui_item_tooltip(
      "Steps down when the game misses frame budgets, then returns to full resolution when there is room.");
  // Tested after the checkbox has written its value, so the second row appears or goes in the same
  // frame as the click.
  if (!s.dynamic_res) return;
  static const i32 kValues[4] = {1, 720, 1080, 1440};
  static const char* const kNames[4] = {"Native", "720p", "1080p", "1440p"};
  // An unlisted minimum is previewed as 720p. Highlighting in the list compares the stored value
  // itself, so no entry is marked until the user picks one.
  int cur = 1;
  for (int i = 0; i < 4; i++)
    if (kValues[i] == s.dynamic_res_min) cur = i;
  mxu_ui_row_label_w("Lowest resolution", t, 150);
  ImGui::SetNextItemWidth(150);
  if (ImGui::BeginCombo("##dynamic_resolution_min", mxu_ui_tr(kNames[cur]))) {
    for (int i = 0; i < 4; i++) {
      ImGui::PushID(i);
      if (ImGui::Selectable(mxu_ui_tr(kNames[i]), kValues[i] == s.dynamic_res_min)) s.dynamic_res_min = kValues[i];
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
}

void screen_layout_row(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  // The count must be above 0, since it is used as a modulus and as the upper bound of the index;
  // both variants test this before the call.
  const int n = st->video_choice_count;
  // The click continues from the clamped index: with three layouts, a stored 7 is shown as entry 2
  // and the click wraps to 0.
  const int at = clampi(s.video_choice, 0, n - 1);
  const char* name = st->video_choices && st->video_choices[at] ? st->video_choices[at] : "Default";
  if (cycle_row("Screen layout", t, 180, "screen_layout", name)) s.video_choice = (at + 1) % n;
}

// Linear on clears sharp scaling when the scaling filter is offered.
void linear_row(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  // The sharp setting is cleared only by a click that leaves linear on; merely drawing the row or
  // switching linear off does not touch it.
  if (check_row("Linear filtering", t, "##filter", &s.linear_filter) && s.linear_filter && st->opt_scaling_filter)
    s.sharp_scaling = 0;
}

void scaling_filter_row(MxuLauncherState* st, const MxuTheme* t, float w) {
  MxuLauncherSettings& s = st->settings;
  // Two flags encode three states, and sharp wins if both are set. Clicks go from nearest to
  // linear to sharp and back.
  const char* caption = s.sharp_scaling ? "Sharp fractional" : s.linear_filter ? "Linear" : "Nearest";
  if (!cycle_row("Scaling filter", t, w, "scaling_filter", caption)) return;
  if (s.sharp_scaling) {
    // Both flags are cleared because a linear flag left behind would make the next caption
    // "Linear" instead of "Nearest".
    s.sharp_scaling = s.linear_filter = 0;
  } else if (s.linear_filter) {
    s.linear_filter = 0;
    s.sharp_scaling = 1;
  } else {
    s.linear_filter = 1;
  }
}

void filtering_rows(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  // One filtering control is shown, in this order of preference: the scaling filter, texture
  // filtering, then the plain linear checkbox. The scaling filter already covers linear, so the
  // two would compete for the same flag.
  if (st->opt_scaling_filter) {
    scaling_filter_row(st, t, 150);
  } else if (st->opt_texture_filtering) {
    if (st->texture_filter_names && st->texture_filter_values && st->texture_filter_count > 0) {
      const int n = st->texture_filter_count;
      // -1 marks a stored value that is not in the list. The row then shows the first name, and
      // the click stores that first value instead of moving past it; a listed value goes to the
      // next entry.
      int at = -1;
      for (int i = 0; i < n && at < 0; i++)
        if (st->texture_filter_values[i] == s.texture_filter) at = i;
      const char* name = st->texture_filter_names[at < 0 ? 0 : at];
      if (cycle_row("Texture filtering", t, 150, "texture_filter", name ? name : ""))
        s.texture_filter = st->texture_filter_values[at < 0 ? 0 : (at + 1) % n];
    } else if (cycle_row("Texture filtering", t, 150, "texture_filter", s.texture_filter ? "Bilinear" : "Nearest")) {
      // Without a list the setting is a plain switch, so any nonzero value shows as bilinear and
      // goes to 0.
      s.texture_filter = s.texture_filter ? 0 : 1;
    }
  } else {
    linear_row(st, t);
  }
}

void frame_blend_row(MxuLauncherState* st, const MxuTheme* t) {
  check_row("Frame blending", t, "##frame_blend", &st->settings.frame_blend);
  mxu_ui_item_tooltip(
      "Average each frame with the previous one.\nSteadies alternate-frame flicker transparency\n(thrusters, "
      "explosions) as a CRT would; costs a\nlittle motion ghosting.");
}

void antialiasing_row(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  const i32 a = s.antialiasing;
  // A value other than 0, 2, 4 or 8 reads "On", and the click turns it off, which puts it back
  // into the cycle 0, 2, 4, 8.
  const char* caption = a == 0 ? "Off" : a == 2 ? "2x" : a == 4 ? "4x" : a == 8 ? "8x" : "On";
  if (cycle_row("Antialiasing", t, 150, "antialiasing", caption)) s.antialiasing = a == 0 ? 2 : a == 2 ? 4 : a == 4 ? 8 : 0;
}

void fmv_filter_row(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  // With antialiasing offered but off, a disabled button shows "Nearest" whatever is stored. The
  // stored filter is kept and shows again once antialiasing is on.
  if (st->opt_antialiasing && s.antialiasing == 0) {
    ImGui::BeginDisabled(true);
    cycle_row("FMV filtering", t, 150, "fmv_filter", "Nearest");
    ImGui::EndDisabled();
    mxu_ui_item_tooltip("Antialiasing is off, so video is presented with hard pixels.");
    return;
  }
  // Filters are numbered from 1, and a value outside 1 to 4 counts as 4, "Bicubic".
  const i32 f = s.fmv_filter >= 1 && s.fmv_filter <= 4 ? s.fmv_filter : 4;
  static const char* const kNames[4] = {"Nearest", "Bilinear", "Sharp", "Bicubic"};
  // The modulo comes before the +1 so that the result stays within 1 to 4: 1 gives 2, and 4 gives
  // 1.
  if (cycle_row("FMV filtering", t, 150, "fmv_filter", kNames[f - 1])) s.fmv_filter = f % 4 + 1;
}

void screen_model_row(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  static const char* const kBuiltIn[4] = {"Raw", "CRT", "Composite", "Trinitron"};
  // The console's own list is used only if it has entries, so the count is at least 1 and the
  // modulus below is valid.
  const bool own = st->console && st->console->screen_models && st->console->screen_model_count > 0;
  const char* const* names = own ? st->console->screen_models : kBuiltIn;
  const int n = own ? st->console->screen_model_count : 4;
  // Keeps the index valid when a model stored under a longer list is shown with a shorter one: 5
  // becomes 3 in the built-in list, and the click wraps to 0.
  const int at = clampi(s.screen_model, 0, n - 1);
  if (cycle_row("Screen model", t, 220, "screen_model", names[at] ? names[at] : "")) s.screen_model = (at + 1) % n;
}

void scanline_rows(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  mxu_ui_row_label("Scanlines", t, 0);
  bool on = s.scanlines != 0;
  if (ImGui::Checkbox("##scanlines", &on)) {
    s.scanlines = on ? 1 : 0;
    // Strength 0 would leave freshly enabled scanlines without effect, so switching them on gives
    // them 50. A strength chosen earlier is kept.
    if (on && s.scanline_strength == 0) s.scanline_strength = 50;
  }
  mxu_ui_item_tooltip(
      "Darkens the gaps between display lines for a CRT look.\nApplied at the console's own scanline pitch; "
      "cleanest when the\nwindow is at least twice the console's line count tall.");
  if (!s.scanlines) return;
  mxu_ui_row_label("Scanline strength", t, 0);
  // The slider needs a start within its range. The substitute 50 stays local and is stored only
  // once the slider changes.
  int v = s.scanline_strength >= 1 && s.scanline_strength <= 100 ? s.scanline_strength : 50;
  ImGui::PushID("scanline_strength");
  ImGui::SetNextItemWidth(150);
  // AlwaysClamp also holds values typed into the slider to 1 to 100. The doubled percent sign
  // prints one after the number.
  if (ImGui::SliderInt("##scanline_strength", &v, 1, 100, "%d%%", ImGuiSliderFlags_AlwaysClamp))
    s.scanline_strength = clampi(v, 1, 100);
  ImGui::PopID();
}

void frame_interpolation_rows(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  check_row("Frame interpolation", t, "##fi", &s.frame_interpolation);
  // The target stays stored while interpolation is off; only its row is hidden.
  if (!s.frame_interpolation) return;
  char text[32];
  // 0 stands for the display's own rate. Other numbers are shown as they are, even unlisted ones:
  // 100 reads "100 fps", and the click takes it to 90, the entry after 0.
  if (s.present_fps == 0)
    snprintf(text, sizeof text, "%s", "Display refresh");
  else
    snprintf(text, sizeof text, "%d fps", s.present_fps);
  static const i32 kTargets[6] = {0, 90, 120, 144, 165, 240};
  if (cycle_row("Presentation target", t, 150, "present_fps", text)) s.present_fps = next_in(kTargets, 6, s.present_fps, 0);
}

void vsync_mode_row(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  mxu_ui_row_label_w("VSync", t, 150);
  ImGui::SetNextItemWidth(150);
  // Anything but 2 and 3 previews as "On". A stored 0 therefore reads "On" while no entry in the
  // list is highlighted, because the list compares exact values.
  const char* preview = mxu_ui_tr(s.vsync == 2 ? "Off" : s.vsync == 3 ? "Adaptive" : "On");
  if (ImGui::BeginCombo("##vsync_mode", preview)) {
    static const i32 kModes[3] = {2, 1, 3};
    static const char* const kNames[3] = {"Off", "On", "Adaptive"};
    for (int i = 0; i < 3; i++) {
      ImGui::PushID(i);
      if (ImGui::Selectable(mxu_ui_tr(kNames[i]), s.vsync == kModes[i])) s.vsync = kModes[i];
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  mxu_ui_item_tooltip(
      "On: the swap waits for the panel — no tearing.\nOff: swap immediately — lowest display latency, may "
      "tear.\nAdaptive: vsync while the game keeps up, immediate when it drops below the refresh rate.\n\nThe runtime "
      "still paces frames to the console's own rate either way, so Off does not run the game fast.");
}

void rewind_rows(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  check_row("Rewind", t, "##rewind_enabled", &s.rewind_enabled);
  mxu_ui_item_tooltip(
      "Rewind the last few seconds of play (F8, or Select+R3).\nOff by default: it keeps whole-machine snapshots in "
      "memory,\nwhich costs hundreds of MB and a capture every few frames.\nTurning it off frees that immediately.");
  // Read after the checkbox row, so the two buttons below follow the switch in the same frame. The
  // same setting also guards both writes.
  ImGui::BeginDisabled(!s.rewind_enabled);
  static const i32 kDepths[4] = {50, 100, 150, 200};
  char text[16];
  // An unlisted depth is shown as 50, entry 0 of the list. The cycle below starts from that same
  // entry, so the first click stores 100.
  snprintf(text, sizeof text, "%d", in_list(kDepths, 4, s.rewind_depth) ? s.rewind_depth : 50);
  if (cycle_row("Rewind buffer", t, 150, "rewind_depth", text) && s.rewind_enabled)
    s.rewind_depth = next_in(kDepths, 4, s.rewind_depth, 0);
  mxu_ui_item_tooltip(
      "How many local rewind snapshots to keep (50 / 100 / 150 / 200).\nEach one is a few MB of machine "
      "state.\nTakes effect on the next launch.");
  static const i32 kIntervals[6] = {1, 4, 8, 12, 15, 30};
  snprintf(text, sizeof text, "%d", in_list(kIntervals, 6, s.rewind_interval) ? s.rewind_interval : 15);
  // The fallback shown is 15, which is entry 4, hence the last argument; a click on an unlisted
  // interval stores 30. Moving entries in the list means changing this index too.
  if (cycle_row("Rewind interval", t, 150, "rewind_interval", text) && s.rewind_enabled)
    s.rewind_interval = next_in(kIntervals, 6, s.rewind_interval, 4);
  mxu_ui_item_tooltip(
      "Frames between rewind snapshots (1 / 4 / 8 / 12 / 15).\nFMV still densifies toward 4 when this is "
      "sparser.\nTakes effect on the next launch.");
  ImGui::EndDisabled();
}

// The HD textures checkbox, then the gap before its folder text.
void hd_checkbox(MxuLauncherSettings* s, const char* label) {
  bool on = s->hd_textures != 0;
  if (ImGui::Checkbox(mxu_ui_tr(label), &on)) s->hd_textures = on ? 1 : 0;
  // Leaves the cursor on the checkbox's line, so the caller's next item must be the folder text.
  ImGui::SameLine(0, 14);
}

void hd_textures_full_row(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  hd_checkbox(&s, "HD textures");
  char shown[512];
  // Only the folder's own name is shown, to save room; the tooltip gives the whole path.
  const char* text = s.hd_pack_folder[0] ? last_component(s.hd_pack_folder) : mxu_ui_tr("(none selected)");
  // The width is kept at 1 or more because a narrow panel can leave no room after the checkbox.
  mxu_ui_ellipsize_left(text, std::max(1.0f, ImGui::GetContentRegionAvail().x), shown, sizeof shown);
  muted_text(t, shown);
  if (s.hd_pack_folder[0]) mxu_ui_item_tooltip(s.hd_pack_folder);
}

void full_variant(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  // Window size and window scale are alternatives, and one of the two is shown.
  if (st->opt_window_size)
    window_size_row(st, t);
  else
    mxu_page_video_window_scale(st, t);
  if (st->allow_integer_scale) check_row("Integer scaling", t, "##intscale", &s.integer_scale);
  // An id list without entries hides the row. Without an id list the row can still appear, since
  // it has a count of its own to fall back on.
  if (st->opt_renderer && (!st->renderer_ids || st->renderer_count > 0)) renderer_row(st, t);
  if (st->opt_internal_resolution) resolution_rows(st, t);
  // Tests the live settings after the renderer and resolution rows have run, so a choice made
  // there shows or hides these rows at once.
  if (st->opt_dynamic_res && s.renderer_index == 1 && s.internal_res_value != 1) dynamic_res_rows(st, t);
  mxu_page_video_fullscreen(st, t);
  if (st->video_choice_count > 0) screen_layout_row(st, t);
  mxu_page_video_aspect_ratio(st, t);
  filtering_rows(st, t);
  if (st->opt_frame_blending) frame_blend_row(st, t);
  if (st->opt_antialiasing) antialiasing_row(st, t);
  if (st->opt_fmv_filtering) fmv_filter_row(st, t);
  if (st->opt_affine_smoothing) check_row("Affine background smoothing", t, "##affine_filter", &s.affine_smoothing);
  mxu_page_video_shader_combo(st, t);
  if (st->opt_perspective_textures) {
    check_row("Perspective textures", t, "##persptex", &s.perspective);
    mxu_ui_item_tooltip(
        "Interpolates textures with perspective, which stops large floors and walls from warping as the camera "
        "moves.\n\nApplied only to polygons the runtime can prove came from the 3D pipeline, so 2D art and menus "
        "are left alone.",
        0, true);
  }
  if (st->opt_screen_model) screen_model_row(st, t);
  if (st->opt_scanlines) scanline_rows(st, t);
  // Hidden for renderer 0, but the setting is left as it was, so it returns with another renderer.
  if (st->opt_frame_interpolation && s.renderer_index != 0) frame_interpolation_rows(st, t);
  if (st->allow_vsync) vsync_mode_row(st, t);
  if (st->opt_skip_fmv) check_row("Skip FMVs", t, "##skipfmv", &s.skip_fmv);
  if (st->opt_rewind) rewind_rows(st, t);
  if (st->opt_run_ahead) mxu_page_video_run_ahead(st, t);
  if (st->opt_hd_textures) hd_textures_full_row(st, t);
}

// ---- basic variant ------------------------------------------------------------------------------

void thread_rows(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  check_row("Render thread", t, "##render_thread", &s.render_thread);
  mxu_ui_item_tooltip(
      "Draws on a separate thread so the game keeps running while a frame renders.\nTurn off if you see stutter or "
      "glitches. Applies at next launch.");
  // The two rows below depend on the render thread. While it is off they are greyed and ignore
  // clicks, but their stored values are kept for when it comes back on.
  ImGui::BeginDisabled(!s.render_thread);
  check_row("Present thread", t, "##present_thread", &s.present_thread);
  mxu_ui_item_tooltip(
      "Shows finished frames from another thread so waiting for the display never stalls drawing.\nNeeds Render "
      "thread. Applies at next launch.");
  check_row("Smooth motion", t, "##frame_generation", &s.smooth_motion);
  mxu_ui_item_tooltip(
      "Adds extra in-between frames up to your display's refresh rate, made from the camera.\nAdds up to one frame "
      "of delay. Needs Render thread. Applies at next launch.");
  ImGui::EndDisabled();
}

void hd_pack_basic_row(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  hd_checkbox(&s, "HD texture pack");
  const float right = ImGui::GetWindowContentRegionMax().x;
  // Leaves space for the 78-wide button and a gap, but gives the text at least 50: 300 of free
  // width and a gap of 8 leave 214.
  const float room = std::max(50.0f, ImGui::GetContentRegionAvail().x - 78 - t->item_gap);
  char shown[512];
  mxu_ui_ellipsize_left(s.hd_pack_folder[0] ? s.hd_pack_folder : mxu_ui_tr("(not set)"), room, shown, sizeof shown);
  ImGui::AlignTextToFramePadding();
  muted_text(t, shown);
  ImGui::SameLine(std::max(right - 78, ImGui::GetCursorPosX()));
  // The completion runs when the picker reports a folder, which can be many frames later, so it
  // holds the state pointer and not a reference to this function's settings.
  if (ImGui::Button(mxu_ui_tr("Browse"), ImVec2(78, 30)))
    mxu_picker_pick_folder(st, "Select HD pack folder (contains hires.txt)",
                           [st](const char* path) { mxu_cb_video_path_picked(st, path); });
}

void basic_variant(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  mxu_page_video_window_scale(st, t);
  // Render threads belong to renderer 1, and these rows appear in this variant alone.
  if (st->opt_render_thread && s.renderer_index == 1) thread_rows(st, t);
  mxu_page_video_fullscreen(st, t);
  if (st->video_choice_count > 0) screen_layout_row(st, t);
  mxu_page_video_aspect_ratio(st, t);
  if (st->allow_integer_scale) check_row("Integer scaling", t, "##intscale", &s.integer_scale);
  if (st->opt_scaling_filter)
    scaling_filter_row(st, t, 180);
  else
    linear_row(st, t);
  if (st->opt_affine_smoothing) check_row("Affine background smoothing", t, "##affine_filter", &s.affine_smoothing);
  if (st->opt_frame_blending) frame_blend_row(st, t);
  if (st->opt_run_ahead) mxu_page_video_run_ahead(st, t);
  if (st->allow_vsync) {
    // The checkbox works on a derived 0 or 1, because the setting itself holds modes. Adaptive 3
    // shows as ticked, and a click turns it into 2; a click on 2 gives 1.
    i32 on = s.vsync != 2;
    if (check_row("VSync", t, "##vsync", &on)) s.vsync = s.vsync == 2 ? 1 : 2;
    mxu_ui_item_tooltip(
        "On: the swap waits for the panel — no tearing.\nOff: swap immediately — lowest display latency, may "
        "tear.\n\nThe runtime still paces frames to the console's own rate either way, so Off does not run the "
        "game fast.");
  }
  mxu_page_video_shader_combo(st, t);
  if (st->opt_hd_textures) hd_pack_basic_row(st, t);
}

void arcade_variant(MxuLauncherState* st, const MxuTheme* t) {
  MxuLauncherSettings& s = st->settings;
  mxu_ui_section_header(mxu_ui_tr("DISPLAY"));
  const i32 fs =
      mxu_ui_option_combo("Pantalla completa", t, "##arcade_fullscreen", g_mxu_opt_arcade_fullscreen, 3, s.fullscreen, 150);
  if (fs != s.fullscreen) s.fullscreen = clampi(fs, 0, 2);
  // The window scale matters only in windowed mode, so any fullscreen value greys the row. The
  // fullscreen choice above has already been stored, so this follows it at once.
  ImGui::BeginDisabled(s.fullscreen != 0);
  s.window_scale = mxu_ui_option_combo("Escala de ventana", t, "##arcade_scale", g_mxu_opt_arcade_scale, 8, s.window_scale, 150);
  ImGui::EndDisabled();
  ImGui::Spacing();
  mxu_ui_section_header(mxu_ui_tr("GRÁFICOS"));
  // Adds the rows that the hooked arcade screen shares, which is why that function takes care of
  // ids used here.
  mxu_page_video_arcade_display(st, t);
}

}  // namespace

// ---- panel entry and tests ------------------------------------------------------------------------

bool mxu_page_video_has_render_options(const MxuLauncherState* st) {
  // One of these flags is enough to select the full variant. They belong to rows that the basic
  // variant lacks, so a new row found only in the full variant needs its flag here. The renderer
  // test has to match the one that draws its row.
  return st->opt_window_size || (st->opt_renderer && (!st->renderer_ids || st->renderer_count > 0)) ||
         st->opt_internal_resolution || st->opt_antialiasing || st->opt_texture_filtering || st->opt_screen_model ||
         st->opt_scanlines || st->opt_fmv_filtering || st->opt_frame_interpolation || st->opt_skip_fmv ||
         st->opt_perspective_textures || st->opt_rewind;
}

bool mxu_page_video_has_options(const MxuLauncherState* st) {
  // Wider than the render test: it also counts rows that both variants have. The panel uses it to
  // decide whether its height should follow its content.
  return st->arcade_display || mxu_page_video_has_render_options(st) || has_aspect_row(st) || st->opt_shader ||
         st->opt_scaling_filter || st->opt_affine_smoothing || st->opt_frame_blending || st->allow_vsync ||
         st->opt_run_ahead || st->allow_integer_scale || st->opt_hd_textures || st->video_choice_count > 0;
}

void mxu_page_video_draw(MxuLauncherState* st, const MxuTheme* t) {
  // In the two-column layout a panel without options does not size itself to its content.
  // Scrolling is switched off with it, so the nearly empty panel shows no scrollbar and does not
  // take the mouse wheel.
  const bool fixed = g_mxu_settings_two_columns && !mxu_page_video_has_options(st);
  const int flags = MXU_CHILD_BORDER | MXU_CHILD_BACKGROUND | (fixed ? 0 : MXU_CHILD_AUTO_Y);
  const ImGuiWindowFlags wf = fixed ? ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse : 0;
  if (mxu_ui_begin_child("disp", ImVec2(0, 0), flags, wf)) {
    if (st->arcade_display) {
      arcade_variant(st, t);
    } else {
      // The arcade variant draws its own section headers, so this one belongs to the other two.
      mxu_ui_section_header(mxu_ui_tr("DISPLAY"));
      mxu_page_video_quality_preset(st, t);
      if (mxu_page_video_has_render_options(st))
        full_variant(st, t);
      else
        basic_variant(st, t);
    }
  }
  // EndChild is due even when the begin call returned false. The pop after it balances the colour
  // that the begin helper leaves pushed.
  ImGui::EndChild();
  ImGui::PopStyleColor();
}

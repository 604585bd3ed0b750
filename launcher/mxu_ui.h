// The launcher's widget kit over Dear ImGui and its label translation. The
// background, the action button and the section header read g_mxu_theme;
// the row functions take the theme. Every colour's alpha is multiplied by
// the style alpha.
#pragma once

#include <imgui.h>

#include "core/cyc_types.h"

struct MxuTheme;
struct MxuTexture;

// One choice of a labelled combo; a null label shows as empty.
struct MxuOption {
  i32 value;
  const char* label;
};

// The Spanish text of an English label, the label itself without a pair,
// "" for null.
const char* mxu_ui_tr(const char* label);
// Number of translation pairs and one of them (for tests).
int mxu_ui_tr_count();
void mxu_ui_tr_pair(int index, const char** english, const char** spanish);

// A theme colour as ImGui's packed colour, alpha times the style alpha.
ImU32 mxu_ui_color(const float rgba[4], float alpha_scale = 1.0f);

// Gradient background and accent band behind everything; scanlines on top.
void mxu_ui_background(ImVec2 pos, ImVec2 size);

// Filled rings around a rectangle, outermost first; nothing for rings <= 0.
void mxu_ui_glow_rings(ImDrawList* list, ImVec2 min, ImVec2 max, float rounding, const float rgba[4],
                       float strength, int rings);
// Alpha of ring j of n at strength k for a colour alpha a (the rule above).
float mxu_ui_glow_ring_alpha(float alpha, int j, int rings, float strength);

// Themed action button; a disabled one draws its face and never returns
// true. The glow strength it drew with is kept for tests.
bool mxu_ui_glow_button(const char* id, const char* label, ImVec2 size, bool enabled, bool arrow);
extern float g_mxu_ui_last_glow_strength;

// Section header with a bar and letter-spaced text; returns the drawn width.
float mxu_ui_section_header(const char* text);

// A texture scaled into a box (an empty item without a texture).
void mxu_ui_image_fit(const MxuTexture* texture, float bw, float bh);

// Child flags of ours (1.86 has none of its own).
enum MxuChildFlags : int {
  MXU_CHILD_NONE = 0,
  MXU_CHILD_BORDER = 1 << 0,
  MXU_CHILD_WINDOW_PADDING = 1 << 1,
  // Height fitted to the contents: a zero height becomes the content height
  // the child measured on the previous frame (no scroll bar).
  MXU_CHILD_AUTO_Y = 1 << 2,
  // The current child background (the style's or one the caller pushed)
  // instead of the transparent one; still one colour for the caller to pop.
  MXU_CHILD_BACKGROUND = 1 << 3,
};
// A child region with a transparent background pushed; the caller pops the
// colour after EndChild (ImGui::PopStyleColor()).
bool mxu_ui_begin_child(const char* id, ImVec2 size, int child_flags, ImGuiWindowFlags window_flags);

// One row of a two- or three-column table.
void mxu_ui_table_row(const char* label, const char* value, const MxuTheme* theme, bool mark, bool verdict);
// A check (ok) or a cross, one text line high.
void mxu_page_game_verdict_mark(bool ok, const MxuTheme* theme);

// "-", the value, "+"; delta gets -5 or +5 on a press. Returns the value
// field's width.
float mxu_ui_percent_stepper(const char* id, int percent, int* delta, float width, float height);
// The value field's width of a stepper in a row of the given width.
float mxu_ui_stepper_field_width(float width);

// Label of a settings row with a fixed column (x > 0) or after the gap.
void mxu_ui_row_label(const char* label, const MxuTheme* theme, float x);
// The same, right-aligning a control of width w; returns its x.
float mxu_ui_row_label_w(const char* label, const MxuTheme* theme, float w);

// A labelled combo over options; returns the chosen value.
i32 mxu_ui_option_combo(const char* label, const MxuTheme* theme, const char* id, const MxuOption* options, int count,
                        i32 value, float width);
// Index of the first option with the value, -1 none.
int mxu_ui_option_index(const MxuOption* options, int count, i32 value);

// Seconds the mouse rests on an item before its tooltip shows (1.86 has no
// delayed hover of its own; this is the normal delay of later versions).
constexpr float kMxuUiHoverDelay = 0.40f;
// True when the last item has been hovered (ImGui::IsItemHovered with flags)
// for kMxuUiHoverDelay seconds of ImGui time without a break. One timer
// serves this and the tooltips below.
bool mxu_ui_item_hovered_delayed(ImGuiHoveredFlags flags = 0);
// The tooltip of the last item, also while it is disabled: after the hover
// delay or, immediate, at once; wrapped at wrap pixels when wrap > 0.
// Nothing for a null or empty text. True when shown this frame.
bool mxu_ui_item_tooltip(const char* text, float wrap = 0.0f, bool immediate = false);
// The last text it showed, kept for tests (a tooltip's window ends ImGui's
// text log, so the log cannot tell).
extern char g_mxu_ui_last_tooltip[512];

// A binding-table row label in `colour`, on the frame-padding line height,
// then the same line after column_width minus the label's width (rounded
// up), at least min_gap.
void mxu_ui_same_line_align(const char* text, const ImVec4& colour, float column_width, float min_gap);

// The launcher's widget kit and label translation.
//
// Sections: labels; colours and background; glow and the action button;
// section header, picture and child; table row and verdict mark; stepper,
// row labels and the option combo; the hover timer, delayed tooltips and the
// binding-row label.
#include "launcher/mxu_ui.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "launcher/mxu_emoji.h"
#include "launcher/mxu_platform.h"
#include "launcher/mxu_theme.h"

// Draws the launcher's own controls with Dear ImGui, partly as ordinary items and partly as shapes
// put straight into draw lists, where a Dummy or an invisible button reserves the room. Colours
// come from the shared theme or from the one passed in, and the hand-drawn shapes turn them into
// packed values through one helper that also applies the style's alpha. Fixed labels pass through
// a translation lookup in the table rows, row labels and option combos; other text is drawn as
// given. Between frames the code keeps one hover timer for delayed tooltips, plus a record of the
// last glow strength and tooltip text. The widgets must be called inside an ImGui frame with a
// current window.
float g_mxu_ui_last_glow_strength = 0.0f;

// ---- labels ------------------------------------------------------------------------

namespace {

struct TrPair {
  const char* en;
  const char* es;
};

// Keys are compared whole, including case and punctuation, so "Browse", "Browse For" and
// "Browse..." need separate rows. Different keys may share a translation: "On" and "Enabled" both
// give "Activado", so translated text can't serve as a unique id.
const TrPair kTr[] = {
    {"Settings", "Configuración"},
    {"Credits", "Créditos"},
    {"Display", "Pantalla"},
    {"Graphics", "Gráficos"},
    {"Controls", "Controles"},
    {"System", "Sistema"},
    {"Window scale", "Escala de ventana"},
    {"Fullscreen", "Pantalla completa"},
    {"Integer scaling", "Escalado entero"},
    {"Linear filtering", "Filtrado lineal"},
    {"Resume game", "Continuar partida"},
    {"RESUME", "CONTINUAR"},
    {"QUIT GAME", "SALIR DEL JUEGO"},
    {"Off", "Desactivado"},
    {"On", "Activado"},
    {"Borderless", "Sin bordes"},
    {"Exclusive", "Exclusiva"},
    {"Default", "Predeterminado"},
    {"Reset", "Restablecer"},
    {"Pause", "Pausa"},
    {"PLAYER", "JUGADOR"},
    {"CONTROLLER", "CONTROLES"},
    {"CONTROLLER - PLAYER", "CONTROLES - JUGADOR"},
    {"Keyboard", "Teclado"},
    {"Keyboard + Mouse", "Teclado y ratón"},
    {"Controller", "Mando"},
    {"None", "Ninguno"},
    {"(disconnected)", "(desconectado)"},
    {"(no gamepad connected)", "(ningún mando conectado)"},
    {"(unbound)", "(sin asignar)"},
    {"connected", "conectado"},
    {"not assigned", "sin asignar"},
    {"Input source", "Dispositivo de entrada"},
    {"Deadzone", "Zona muerta"},
    {"Configure", "Configurar"},
    {"Configuration", "Configuración"},
    {"Browse", "Examinar"},
    {"Browse For", "Buscar"},
    {"Browse...", "Examinar..."},
    {"Change file", "Cambiar archivo"},
    {"Change folder", "Cambiar carpeta"},
    {"Select file", "Seleccionar archivo"},
    {"Select folder", "Seleccionar carpeta"},
    {"Not selected", "No seleccionado"},
    {"Cancel", "Cancelar"},
    {"Close", "Cerrar"},
    {"Save", "Guardar"},
    {"Clear", "Borrar"},
    {"Edit", "Editar"},
    {"PLAY", "JUGAR"},
    {"DISPLAY", "PANTALLA"},
    {"AUDIO", "AUDIO"},
    {"SYSTEM", "SISTEMA"},
    {"INPUT", "ENTRADA"},
    {"CREDITS", "CRÉDITOS"},
    {"HOTKEYS", "ATAJOS"},
    {"NETPLAY", "JUEGO EN RED"},
    {"HOST SHORTCUTS", "ATAJOS DEL SISTEMA"},
    {"ASSIST SHORTCUTS", "ATAJOS DE ASISTENCIA"},
    {"Action", "Acción"},
    {"(keyboard and controller)", "(teclado y mando)"},
    {"Restore Defaults", "Restaurar valores predeterminados"},
    {"Enabled", "Activado"},
    {"Enable", "Activar"},
    {"Disable", "Desactivar"},
    {"Window size", "Tamaño de ventana"},
    {"Scaling filter", "Filtro de escalado"},
    {"Volume", "Volumen"},
    {"Language", "Idioma"},
    {"General", "General"},
    {"Features", "Funciones"},
    {"From", "Desde"},
    {"Source: ", "Origen:"},
    {"Project page", "Página del proyecto"},
    {"Files", "Archivos"},
    {"Folder", "Carpeta"},
    {"Rename Gamepad", "Renombrar mando"},
    {"Delete Gamepad", "Eliminar mando"},
    {"Save Profile", "Guardar perfil"},
    {"Display name for this gamepad:", "Nombre del mando:"},
    {"[ press... ]", "[ pulsa... ]"},
    {"Select BIOS...", "Seleccionar BIOS..."},
    {"Open folder", "Abrir carpeta"},
    {"Refresh", "Actualizar"},
    {"Back", "Volver"},
    {"< Back", "< Volver"},
};
// Adding or removing a row stops the build until this number is changed to match.
static_assert(sizeof kTr / sizeof kTr[0] == 86, "the label table holds 86 pairs");

}  // namespace

// Searches the table from the top and returns the first exact match. A label without a row comes
// back as the same pointer, so the result lives only as long as the argument does; null gives an
// empty string, which lets callers pass the result straight to ImGui.
const char* mxu_ui_tr(const char* label) {
  if (!label) return "";
  for (const TrPair& p : kTr)
    if (!strcmp(p.en, label)) return p.es;
  return label;
}

int mxu_ui_tr_count() { return (int)(sizeof kTr / sizeof kTr[0]); }

// The index is not checked: it must lie from 0 to mxu_ui_tr_count() - 1, and both output pointers
// must be valid.
void mxu_ui_tr_pair(int index, const char** english, const char** spanish) {
  *english = kTr[index].en;
  *spanish = kTr[index].es;
}

// ---- colours and background -----------------------------------------------------------

ImU32 mxu_ui_color(const float c[4], float alpha_scale) {
  // GetColorU32 also multiplies by the current style alpha. That is how hand-drawn shapes fade
  // inside BeginDisabled along with ordinary widgets.
  return ImGui::GetColorU32(ImVec4(c[0], c[1], c[2], c[3] * alpha_scale));
}

// Treats the colour as an array of four floats, which relies on r, g, b and a staying adjacent and
// in this order in MxuColor.
static const float* rgba(const MxuColor& c) { return &c.r; }

void mxu_ui_background(ImVec2 p, ImVec2 s) {
  const MxuTheme& t = g_mxu_theme;
  ImDrawList* bg = ImGui::GetBackgroundDrawList();
  const ImU32 top = mxu_ui_color(rgba(t.bg_top)), bottom = mxu_ui_color(rgba(t.bg_bottom));
  // The gradient turns at 42% of the height: with s.y = 1000 it runs from bg_top to bg_bottom over
  // the first 420 pixels, then back to bg_top over the other 580.
  const float mid = p.y + 0.42f * s.y;
  bg->AddRectFilledMultiColor(p, ImVec2(p.x + s.x, mid), top, top, bottom, bottom);
  bg->AddRectFilledMultiColor(ImVec2(p.x, mid), ImVec2(p.x + s.x, p.y + s.y), bottom, bottom, top, top);
  // Both ends use the accent's own red, green and blue and differ only in alpha, so the 90 pixel
  // band fades out without shifting in hue.
  const ImU32 band = mxu_ui_color(rgba(t.accent), 0.1f), clear = mxu_ui_color(rgba(t.accent), 0.0f);
  bg->AddRectFilledMultiColor(p, ImVec2(p.x + s.x, p.y + 90), band, band, clear, clear);
  if (t.scanlines) {
    // The foreground list is drawn over all windows, so the lines cover the widgets too: one pixel
    // in every three, starting at the top edge.
    ImDrawList* fg = ImGui::GetForegroundDrawList();
    const ImU32 line = mxu_ui_color(rgba(t.scanline_color));
    for (float y = p.y; y < p.y + s.y; y += 3) fg->AddRectFilled(ImVec2(p.x, y), ImVec2(p.x + s.x, y + 1), line);
  }
}

// ---- glow and the action button ----------------------------------------------------------

float mxu_ui_glow_ring_alpha(float alpha, int j, int rings, float strength) {
  // Ring 1, next to the edge, is the strongest. With alpha 1, six rings and strength 1.6, ring 1
  // gets 6 * 0.1 * 1.6 / 6 = 0.16 and ring 6 gets about 0.027.
  return alpha * (float)(rings - j + 1) * 0.1f * strength / (float)rings;
}

void mxu_ui_glow_rings(ImDrawList* list, ImVec2 min, ImVec2 max, float r, const float c[4], float k, int n) {
  if (n <= 0) return;
  // Each ring is a filled rectangle 2 pixels larger per side than the one before it, so they
  // overlap and the glow builds up towards the edge. They also cover the inside, so the caller has
  // to draw its own fill afterwards.
  for (int j = n; j >= 1; j--) {
    const float g = 2.0f * (float)j;
    const float a = mxu_ui_glow_ring_alpha(c[3], j, n, k);
    list->AddRectFilled(ImVec2(min.x - g, min.y - g), ImVec2(max.x + g, max.y + g),
                        ImGui::GetColorU32(ImVec4(c[0], c[1], c[2], a)), r + g);
  }
}

// An invisible button supplies the layout, mouse and focus behaviour, and everything visible is
// drawn over its rectangle. The label is drawn as given, so a caller wanting a translation must
// pass one. Returns true only in the frame of the press, and never while disabled.
bool mxu_ui_glow_button(const char* id, const char* label, ImVec2 size, bool enabled, bool arrow) {
  const MxuTheme& t = g_mxu_theme;
  if (!enabled) ImGui::BeginDisabled(true);
  const ImVec2 a = ImGui::GetCursorScreenPos();
  bool pressed = ImGui::InvisibleButton(id, size);
  const bool hovered = enabled && ImGui::IsItemHovered();
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiID item = ImGui::GetItemID();
  // Kept apart from the highlight test below: Enter works on the focused button even while ImGui
  // hides the focus highlight, whereas the outline is drawn only when the highlight is shown.
  const bool nav_here = g.NavId == item && g.NavWindow == ImGui::GetCurrentWindow();
  const bool focused = nav_here && !g.NavDisableHighlight;
  // 1.86 activates a focused button with Space only; Enter presses the
  // focused action button too, as it does in later versions.
  const ImGuiIO& io = ImGui::GetIO();
  // Enter is ignored while another widget is active or text is being typed, so confirming a text
  // field does not also press this button. The false argument turns off key repeat, so holding
  // Enter presses once.
  if (enabled && nav_here && g.ActiveId == 0 && !io.WantTextInput &&
      (ImGui::IsKeyPressed(io.KeyMap[ImGuiKey_Enter], false) || ImGui::IsKeyPressed(io.KeyMap[ImGuiKey_KeyPadEnter], false)))
    pressed = true;
  const ImVec2 b(a.x + size.x, a.y + size.y);
  ImDrawList* list = ImGui::GetWindowDrawList();
  const float r = t.frame_rounding;
  const float strength = hovered ? 1.6f : 1.0f;
  g_mxu_ui_last_glow_strength = strength;
  mxu_ui_glow_rings(list, a, b, r, rgba(t.accent), strength, 6);
  list->AddRectFilled(a, b, mxu_ui_color(rgba(t.button)), r);
  list->PushClipRect(a, b, true);
  const ImU32 top = mxu_ui_color(rgba(t.accent)), bottom = mxu_ui_color(rgba(t.button));
  list->AddRectFilledMultiColor(a, b, top, top, bottom, bottom);
  list->PopClipRect();
  list->AddRect(a, b, mxu_ui_color(rgba(t.accent), hovered ? 0.9f : 0.5f), r, 0, 1.0f);
  if (focused)
    list->AddRect(ImVec2(a.x - 2, a.y - 2), ImVec2(b.x + 2, b.y + 2), mxu_ui_color(rgba(t.focus)), r + 2, 0,
                  t.focus_width);
  const char* text = label ? label : "";
  // Measuring leaves out anything after "##", and FindRenderedTextEnd below cuts the drawn text at
  // the same place, so the centring matches what is seen.
  const ImVec2 ts = ImGui::CalcTextSize(text, nullptr, true);
  const float w = std::ceil(ts.x);
  // The arrow takes 11 pixels plus a gap of 10. In a button 200 wide with text 79 wide the content
  // is 100, so the arrow starts 50 pixels in and the text 71.
  const float content = w + (arrow ? 11.0f + 10.0f : 0.0f);
  float x = a.x + (size.x - content) * 0.5f;
  const float cy = a.y + size.y * 0.5f;
  const ImU32 fg = mxu_ui_color(rgba(t.button_text));
  if (arrow) {
    list->AddTriangleFilled(ImVec2(x, cy - 6.05f), ImVec2(x, cy + 6.05f), ImVec2(x + 11.0f, cy), fg);
    x += 21.0f;
  }
  list->AddText(ImVec2(x, cy - ts.y * 0.5f), fg, text, ImGui::FindRenderedTextEnd(text));
  if (!enabled) ImGui::EndDisabled();
  return pressed && enabled;
}

// ---- section header, picture and child -------------------------------------------------------

float mxu_ui_section_header(const char* text) {
  const MxuTheme& t = g_mxu_theme;
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float fs = ImGui::GetFontSize();
  const ImU32 col = mxu_ui_color(rgba(t.header));
  list->AddRectFilled(ImVec2(p.x, p.y + 0.12f * fs), ImVec2(p.x + 3, p.y + 0.9f * fs), col, 1.5f);
  float x = p.x + 10;
  const char* s = text ? text : "";
  const size_t n = strlen(s);
  size_t i = 0;
  while (i < n) {
    u32 cp = 0;
    // Stepping by whole UTF-8 sequences keeps accented letters such as those in "CRÉDITOS" in one
    // piece.
    size_t len = mxu_utf8_decode(s + i, n - i, &cp);
    // A length of zero would leave i unchanged and the loop would never end.
    if (len == 0) break;
    list->AddText(ImVec2(x, p.y), col, s + i, s + i + len);
    x += std::ceil(ImGui::CalcTextSize(s + i, s + i + len).x) + 2.2f;
    i += len;
  }
  const float w = x - p.x;
  // Draw list calls don't move the layout cursor, so this item reserves the space.
  ImGui::Dummy(ImVec2(w, fs));
  return w;
}

void mxu_ui_image_fit(const MxuTexture* tex, float bw, float bh) {
  if (tex && tex->id && tex->width > 0 && tex->height > 0) {
    // The smaller ratio keeps the proportions and fits both sides, enlarging small pictures as
    // well. A 256x224 texture in a 200x100 box is scaled by 100 / 224 to about 114x100, and the
    // item then takes that size, not the whole box.
    const float s = std::min(bw / (float)tex->width, bh / (float)tex->height);
    ImGui::Image((ImTextureID)(intptr_t)tex->id, ImVec2((float)tex->width * s, (float)tex->height * s));
  } else {
    ImGui::Dummy(ImVec2(bw, bh));
  }
}

// The child window BeginChild makes for id in the current window, as it
// stood after the previous frame; null on its first frame.
static ImGuiWindow* previous_child(const char* id) {
  ImGuiWindow* parent = ImGui::GetCurrentWindow();
  char name[256];
  // This must match the way ImGui itself builds a child window's name from the parent's name, the
  // id and its hash. With any difference the lookup finds nothing and automatic heights stay at
  // one pixel.
  ImFormatString(name, sizeof name, "%s/%s_%08X", parent->Name, id, parent->GetID(id));
  return ImGui::FindWindowByName(name);
}

// The ChildBg colour pushed here is still on the stack on return, so closing the child takes a
// PopStyleColor as well as EndChild. ImGui requires EndChild even when this returns false.
bool mxu_ui_begin_child(const char* id, ImVec2 size, int child_flags, ImGuiWindowFlags window_flags) {
  if (child_flags & MXU_CHILD_AUTO_Y) {
    // The automatic height comes from the previous frame, so content that has just grown is
    // briefly taller than the child; without this flag a scrollbar would flash up.
    window_flags |= ImGuiWindowFlags_NoScrollbar;
    if (size.y == 0) {
      const ImGuiWindow* prev = previous_child(id);
      // Before the first measurement one pixel, so nothing fills the parent.
      size.y = prev ? std::max(1.0f, prev->ContentSize.y + prev->WindowPadding.y * 2) : 1.0f;
    }
  }
  const ImVec4 bg = child_flags & MXU_CHILD_BACKGROUND ? ImGui::GetStyleColorVec4(ImGuiCol_ChildBg) : ImVec4(0, 0, 0, 0);
  ImGui::PushStyleColor(ImGuiCol_ChildBg, bg);
  // ImGui drops the padding of a child without a border unless this flag is set.
  if (child_flags & MXU_CHILD_WINDOW_PADDING) window_flags |= ImGuiWindowFlags_AlwaysUseWindowPadding;
  return ImGui::BeginChild(id, size, (child_flags & MXU_CHILD_BORDER) != 0, window_flags);
}

// ---- table row and verdict mark --------------------------------------------------------------

void mxu_ui_table_row(const char* label, const char* value, const MxuTheme* t, bool mark, bool verdict) {
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  ImGui::TextColored(ImVec4(t->muted.r, t->muted.g, t->muted.b, t->muted.a), "%s", mxu_ui_tr(label));
  ImGui::TableSetColumnIndex(1);
  ImGui::TextUnformatted(value ? value : "");
  if (mark && ImGui::TableSetColumnIndex(2)) mxu_page_game_verdict_mark(verdict, t);
}

void mxu_page_game_verdict_mark(bool ok, const MxuTheme* t) {
  const float s = ImGui::GetFontSize();
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float m = p.y + s * 0.5f;
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImU32 c = mxu_ui_color(ok ? rgba(t->ok_color) : rgba(t->warning));
  // The mark is made of lines scaled to the font, so it needs no special glyph. At font size 20
  // the tick runs from (3.2, 10) through (8, 15.2) to (16.8, 4.8) within a 20x20 item.
  if (ok) {
    list->AddLine(ImVec2(p.x + 0.16f * s, m), ImVec2(p.x + 0.4f * s, m + 0.26f * s), c, 2.0f);
    list->AddLine(ImVec2(p.x + 0.4f * s, m + 0.26f * s), ImVec2(p.x + 0.84f * s, m - 0.26f * s), c, 2.0f);
  } else {
    list->AddLine(ImVec2(p.x + 0.22f * s, m - 0.24f * s), ImVec2(p.x + 0.78f * s, m + 0.24f * s), c, 2.0f);
    list->AddLine(ImVec2(p.x + 0.78f * s, m - 0.24f * s), ImVec2(p.x + 0.22f * s, m + 0.24f * s), c, 2.0f);
  }
  ImGui::Dummy(ImVec2(s, s));
}

// ---- stepper, row labels and the option combo ------------------------------------------------

float mxu_ui_stepper_field_width(float aw) { return aw > 0 && aw - 76 > 58 ? aw - 76 : 58; }

// Writes *delta only on a click, so the caller must set it to 0 beforehand, then add it and keep
// the percentage in range itself. Returns the width of the number field, without the buttons.
float mxu_ui_percent_stepper(const char* id, int percent, int* delta, float aw, float h) {
  ImGui::PushID(id);
  if (ImGui::Button("-", ImVec2(32, h))) *delta = -5;
  ImGui::SameLine(0, 6);
  const float d = mxu_ui_stepper_field_width(aw);
  char text[32];
  snprintf(text, sizeof text, "%d%s", percent, "%");
  const float tw = ImGui::CalcTextSize(text).x;
  const ImVec2 start = ImGui::GetCursorPos();
  ImGui::AlignTextToFramePadding();
  ImGui::SetCursorPosX(start.x + (d - tw) * 0.5f);
  ImGui::TextUnformatted(text);
  // The offset is measured from the field's start and not from the text's end, so "+" stays put
  // whether the number reads 5% or 100%.
  ImGui::SameLine(start.x + d + 6);
  if (ImGui::Button("+", ImVec2(32, h))) *delta = 5;
  ImGui::PopID();
  return d;
}

static void muted_label(const char* label, const MxuTheme* t) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(ImVec4(t->muted.r, t->muted.g, t->muted.b, t->muted.a), "%s", mxu_ui_tr(label));
}

// A positive x starts the control that far from the row's start, which lines up controls across
// rows; otherwise it follows the label after panel_gap.
void mxu_ui_row_label(const char* label, const MxuTheme* t, float x) {
  const float row_x = ImGui::GetCursorPosX();
  muted_label(label, t);
  if (x > 0)
    ImGui::SameLine(row_x + x);
  else
    ImGui::SameLine(0, t->panel_gap);
}

// Places the next control, w wide, against the right edge of the content and returns its x within
// the window. With the edge at 500, the label ending at 120 and w = 180, the gap is 200 and the
// control starts at 320.
float mxu_ui_row_label_w(const char* label, const MxuTheme* t, float w) {
  muted_label(label, t);
  const float label_end = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x;
  const float right = ImGui::GetWindowContentRegionMax().x;
  // A long label keeps at least panel_gap, even if the control then passes the right edge.
  const float gap = std::max(t->panel_gap, right - label_end - w);
  const float x = label_end + gap;
  ImGui::SameLine(x);
  return x;
}

int mxu_ui_option_index(const MxuOption* options, int count, i32 value) {
  for (int i = 0; i < count; i++)
    if (options[i].value == value) return i;
  return -1;
}

// Returns the picked value, or the one passed in when nothing is picked, so callers detect a
// change by comparing. A value not in the list shows an empty preview and is returned untouched.
i32 mxu_ui_option_combo(const char* label, const MxuTheme* t, const char* id, const MxuOption* options, int count,
                        i32 value, float w) {
  const int cur = mxu_ui_option_index(options, count, value);
  const char* preview = cur >= 0 ? mxu_ui_tr(options[cur].label) : "";
  mxu_ui_row_label_w(label, t, w);
  ImGui::SetNextItemWidth(w);
  i32 out = value;
  if (ImGui::BeginCombo(id, preview)) {
    for (int i = 0; i < count; i++) {
      // Ids come from the index because two labels may translate to the same text and would
      // otherwise clash.
      ImGui::PushID(i);
      if (ImGui::Selectable(mxu_ui_tr(options[i].label), options[i].value == value)) out = options[i].value;
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  return out;
}

// ---- hover timer, delayed tooltips and the binding-row label --------------------------------

char g_mxu_ui_last_tooltip[512] = {};

namespace {

// The item the mouse rests on, since when, and the last frame it was seen
// hovered (a gap of a frame, or another context, starts the timer again).
const ImGuiContext* s_hover_context = nullptr;
ImGuiID s_hover_item = 0;
double s_hover_since = 0;
int s_hover_frame = -1;

// Seconds the last item has rested under the mouse (0 on its first frame), or
// -1 when it is not hovered.
double hover_age(ImGuiHoveredFlags flags) {
  if (!ImGui::IsItemHovered(flags)) return -1.0;
  ImGuiContext& g = *ImGui::GetCurrentContext();
  // Texts have no id of their own: their place stands for them.
  ImGuiID id = g.LastItemData.ID;
  // The window id seeds the hash, so equal rectangles in different windows stay distinct. Text
  // that moves, for instance by scrolling, counts as a new item and starts the timer again.
  if (!id) id = ImHashData(&g.LastItemData.Rect, sizeof g.LastItemData.Rect, g.CurrentWindow->ID);
  // Accepting the current frame as well as the last one lets several calls for the same item in
  // one frame share the timer.
  const bool resting = s_hover_context == &g && id == s_hover_item && g.Time >= s_hover_since &&
                       (s_hover_frame == g.FrameCount || s_hover_frame == g.FrameCount - 1);
  if (!resting) {
    s_hover_context = &g;
    s_hover_item = id;
    s_hover_since = g.Time;
  }
  s_hover_frame = g.FrameCount;
  return g.Time - s_hover_since;
}

}  // namespace

bool mxu_ui_item_hovered_delayed(ImGuiHoveredFlags flags) { return hover_age(flags) >= kMxuUiHoverDelay; }

// Call it right after the item it explains. Returns true only in frames where the tooltip is
// drawn; immediate skips the delay but still needs the mouse on the item.
bool mxu_ui_item_tooltip(const char* text, float wrap, bool immediate) {
  if (!text || !*text) return false;
  // The flag lets greyed-out controls show a tooltip too, for instance to say why they are
  // disabled.
  const double age = hover_age(ImGuiHoveredFlags_AllowWhenDisabled);
  if (age < 0 || (!immediate && age < kMxuUiHoverDelay)) return false;
  // The copy is cut at 511 bytes while the tooltip shows the whole text, and it stays in place
  // after the tooltip has gone.
  snprintf(g_mxu_ui_last_tooltip, sizeof g_mxu_ui_last_tooltip, "%s", text);
  ImGui::BeginTooltip();
  if (wrap > 0) ImGui::PushTextWrapPos(wrap);
  ImGui::TextUnformatted(text);
  if (wrap > 0) ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
  return true;
}

void mxu_ui_same_line_align(const char* text, const ImVec4& colour, float column_width, float min_gap) {
  const char* s = text ? text : "";
  ImGui::AlignTextToFramePadding();
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(s);
  ImGui::PopStyleColor();
  const float w = std::ceil(ImGui::CalcTextSize(s).x);
  // The gap fills the label out to column_width: a label 75 wide in a column of 120 gets 45. One
  // 130 wide gets min_gap, so the next item shifts right instead of overlapping.
  ImGui::SameLine(0, std::max(column_width - w, min_gap));
}

// The arcade menu: the game's own menu drawn in the launcher's window when
// the launcher runs in arcade-menu mode.
//
// Sections: 1. input (keys, pad buttons with our own repeat), 2. canvas,
// header, lists and status, 3. page 0, 4. rows, 5. option screens (audio,
// graphics, colour editor, language), 6. the screen.
#include "game/arcade_menu.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/arcade_controls.h"
#include "launcher/mxu_backend.h"
#include "launcher/mxu_fonts.h"
#include "launcher/mxu_platform.h"
#include "launcher/mxu_state.h"

// Draws one menu frame per call of arcade_menu_screen: it fits a 960 by 900 canvas into the
// viewport, opens a borderless window over it and hands control to the main menu, the options list
// or one options screen. Rows are drawn as plain text, with an invisible ImGui button under them
// that supplies focus and activation. Rows report back an index or a step of -1, 0 or 1, which the
// screens apply directly to the launcher's settings or to ArcadeMenuState. That state carries the
// current screen, the selection and one-shot focus requests from frame to frame. Calls need a
// running ImGui frame.
std::vector<std::string>* g_arcade_menu_text_log = nullptr;

// ------------------------------------------------ 1. input

namespace {

// Dear ImGui 1.86 fills its gamepad nav inputs only while the run loop turns
// gamepad navigation on, so B, X and the d-pad's sides are read here.
struct PadButton {
  // Also the bit number in the mask from mxu_platform_pad_buttons.
  int button;
  bool down;
  bool was_down;
  // -1 while the button is up and 0 in the frame it goes down; frame times add up from there.
  float held;  // seconds held
  // The value of held one frame earlier; the two bound the time span in which repeats are counted.
  float prev_held;
};
// pad_pressed answers for the buttons in this table and returns false for one that is not in it.
PadButton s_pad[] = {{SDL_CONTROLLER_BUTTON_B, false, false, 0, 0},
                     {SDL_CONTROLLER_BUTTON_X, false, false, 0, 0},
                     {SDL_CONTROLLER_BUTTON_DPAD_LEFT, false, false, 0, 0},
                     {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false, false, 0, 0}};
// -1 matches no frame count, so the first query reads the pads.
int s_pad_frame = -1;

// Samples the pads once per frame, however often pad_pressed is called. A second sample in the
// same frame would copy down into was_down and lose the press edge for the rows asked later.
void pad_update() {
  const int frame = ImGui::GetFrameCount();
  if (frame == s_pad_frame) return;
  s_pad_frame = frame;
  u32 buttons = 0;
  // The pads are merged, so any of them drives the menu. If two pads hold the same button,
  // releasing one makes no new edge.
  for (int i = 0; i < g_mxu_pad_device_count; i++) buttons |= mxu_platform_pad_buttons(g_mxu_pad_devices[i].instance_id);
  const float dt = ImGui::GetIO().DeltaTime;
  for (PadButton& b : s_pad) {
    b.was_down = b.down;
    b.down = (buttons >> b.button) & 1u;
    b.prev_held = b.held;
    // With frames of 0.016 s a press gives 0, 0.016, 0.032 and so on, then -1 on release.
    b.held = b.down ? (b.was_down ? b.held + dt : 0.0f) : -1.0f;
  }
}

// True in the frame the button goes down. With repeat it is also true when ImGui's keyboard delay
// and rate place a repeat between prev_held and held: with a delay of 0.25 s, the frame that moves
// held from 0.24 to 0.256 counts one.
bool pad_pressed(int button, bool repeat) {
  pad_update();
  for (const PadButton& b : s_pad) {
    if (b.button != button || !b.down) continue;
    if (!b.was_down) return true;
    if (!repeat) return false;
    const ImGuiIO& io = ImGui::GetIO();
    return ImGui::CalcTypematicRepeatAmount(b.prev_held, b.held, io.KeyRepeatDelay, io.KeyRepeatRate) > 0;
  }
  return false;
}

// The SDL backend of 1.86 indexes io.KeysDown by scancode.
bool key_pressed(int scancode, bool repeat) { return ImGui::IsKeyPressed(scancode, repeat); }

// No repeat here, so holding the key does not step back through several screens in a row.
bool back_pressed() { return key_pressed(SDL_SCANCODE_ESCAPE, false) || pad_pressed(SDL_CONTROLLER_BUTTON_B, false); }

void draw(const ArcadeCanvas* c, const char* text, float x, float y, u32 colour, float align, float size,
          float* left = nullptr) {
  // The log receives the text as the caller passed it, even when the canvas has no draw list.
  if (g_arcade_menu_text_log) g_arcade_menu_text_log->push_back(text);
  const float l = arcade_draw_text(c, text, x, y, colour, align, size);
  if (left) *left = l;
}

const u32 k_blue = IM_COL32(0x42, 0x40, 0xFF, 0xFF);

}  // namespace

bool arcade_menu_map_all_pressed() {
  return key_pressed(SDL_SCANCODE_F2, false) || pad_pressed(SDL_CONTROLLER_BUTTON_X, false);
}

// ------------------------------------------------ 2. canvas, header, lists, status

void arcade_menu_header(const ArcadeCanvas* c) {
  const char* maker = "HECHO CON CARIÑO POR AFICIONADOS";
  const char* product = "ARCADE VORN MORVEX";
  const MxuTexture& logo = g_mxu_textures.arcade_logo;
  // Without a usable logo texture the two lines are drawn at fixed places instead; this test also
  // keeps the ratio below from dividing by zero.
  if (logo.id && logo.width > 0 && logo.height > 0) {
    const float r = (float)logo.width / (float)logo.height;
    // The logo is 240 units high unless that makes it wider than 780; then the height shrinks to
    // keep the ratio. A 1600 by 400 image has r = 4, so 960 is cut to w = 780 and h = 195, and the
    // product line lands at 112 + 195 + 21 = 328.
    const float w = std::min(240.0f * r, 780.0f), h = w / r;
    const ImVec2 a(c->origin_x + (480 - w / 2) * c->scale, c->origin_y + 112 * c->scale);
    const ImVec2 b(a.x + w * c->scale, a.y + h * c->scale);
    if (c->draw_list) c->draw_list->AddImage((ImTextureID)(intptr_t)logo.id, a, b);
    draw(c, maker, 480, 91, k_blue, 0.5f, 22);
    draw(c, product, 480, 112 + h + 21, k_blue, 0.5f, 22);
  } else {
    draw(c, maker, 480, 170, k_blue, 0.5f, 22);
    draw(c, product, 480, 220, k_blue, 0.5f, 32);
  }
}

// Focus with the nav highlight shown: 1.86's SetKeyboardFocusHere does not
// reach an InvisibleButton.
static void focus_last_item() {
  ImGuiContext& g = *GImGui;
  // Acts on the item submitted last, so it has to follow the button directly, inside the same
  // window.
  ImGui::SetFocusID(ImGui::GetItemID(), ImGui::GetCurrentWindow());
  g.NavDisableHighlight = false;
  // Keeps a mouse pointer resting on another row from counting as hovering until the mouse is used
  // again.
  g.NavDisableMouseHover = true;
  // A window that appears asks for its first item; the request wins here.
  g.NavInitRequest = false;
  g.NavInitResultId = 0;
}

// The invisible button of a row; true when activated this frame. Enter is
// taken on the focused row as well (1.86's navigation activates with Space
// and pad A).
static bool row_button(const ArcadeCanvas* c, const char* id, float y, float left, float right, bool want_focus,
                       bool* focused) {
  // y is the middle of the row: the button spans y - 16 to y + 16, so rows 32 apart touch without
  // overlapping.
  ImGui::SetCursorScreenPos(ImVec2(c->origin_x + left * c->scale, c->origin_y + (y - 16) * c->scale));
  // ImGui asserts on an invisible button of zero size, hence the minimum of one unit at tiny
  // scales.
  bool pressed = ImGui::InvisibleButton(id, ImVec2(std::max(1.0f, (right - left) * c->scale),
                                                   std::max(1.0f, 32 * c->scale)));
  if (want_focus) focus_last_item();
  *focused = ImGui::IsItemFocused();
  // Enter is read by hand, so the disabled state that ImGui applies to its own activation has to
  // be tested by hand too.
  if (*focused && !(GImGui->LastItemData.InFlags & ImGuiItemFlags_Disabled) && key_pressed(SDL_SCANCODE_RETURN, false))
    pressed = true;
  return pressed;
}

// Returns the index of the row activated this frame, or -1. The labels double as button ids, so
// they must differ within one list, and callers push an id per screen because labels recur between
// screens. ImGui's own highlight is made transparent, as the drawn cursor marks the row.
int arcade_menu_list(const ArcadeCanvas* c, const char* const* labels, int count, i32* selected, u8* focus_request,
                     float y0, bool gap) {
  ImGui::PushStyleColor(ImGuiCol_NavHighlight, IM_COL32(0, 0, 0, 0));
  int activated = -1;
  // -1 matches no row, so without a request the focus stays where ImGui has it.
  const int target = *focus_request ? *selected : -1;
  for (int i = 0; i < count; i++) {
    // With a gap the last row sits 38 units lower. For six rows from 472, row 4 is at 600 and row
    // 5 at 472 + 160 + 38 = 670.
    const float y = y0 + 32.0f * (float)i + (gap && i == count - 1 ? 38.0f : 0.0f);
    bool focused = false;
    if (row_button(c, labels[i], y, 36, 924, i == target, &focused)) activated = i;
    if (focused) *selected = i;
  }
  *focus_request = 0;
  // Drawing waits for a second pass, when the buttons have settled *selected; in a single pass,
  // moving the focus down could show the cursor on two rows for a frame.
  for (int i = 0; i < count; i++) {
    const float y = y0 + 32.0f * (float)i + (gap && i == count - 1 ? 38.0f : 0.0f);
    float left = 0;
    draw(c, labels[i], 480, y, IM_COL32_WHITE, 0.5f, 32, &left);
    if (i == *selected) arcade_draw_cursor(c, left, y);
  }
  ImGui::PopStyleColor();
  return activated;
}

void arcade_menu_status(const ArcadeCanvas* c, const char* text) {
  if (!text) return;
  // The width is measured on the label in the canvas language, since a translation may fit where
  // the source text does not.
  const std::string label = arcade_label(c->language, text);
  ImFont* font = c->font ? c->font : ImGui::GetFont();
  const float w = font ? font->CalcTextSizeA(32, FLT_MAX, 0.0f, label.c_str()).x : 0.0f;
  if (w <= 890.0f) {
    draw(c, text, 480, 862, IM_COL32_WHITE, 0.5f, 32);
    return;
  }
  const size_t len = strlen(text);
  // Searches backwards from the middle for a space, so the first line holds at most half of the
  // bytes. For "AB CD EF" cut starts at 5 and stops at 3, giving "AB" and "CD EF". Cutting at a
  // space cannot split a UTF-8 character.
  size_t cut = len / 2 + 1;
  while (cut > 0 && text[cut - 1] != ' ') cut--;
  if (cut == 0) return;  // the first half holds no space
  const std::string first(text, cut - 1);
  draw(c, first.c_str(), 480, 830, IM_COL32_WHITE, 0.5f, 32);
  draw(c, text + cut, 480, 862, IM_COL32_WHITE, 0.5f, 32);
}

// ------------------------------------------------ 3. page 0

namespace {

// Words for the hook's answer to the open dialog; negative codes without a text of their own share
// the last one. The results are string literals, because arcade_message keeps the pointer for
// later frames.
const char* load_rom_message(int r) {
  if (r >= 1) return "ROM compatible cargada.";
  if (r == 0) return "Selecciona tu copia de Tumbar Vorn para NES.";
  if (r == -2) return "La ROM elegida no es compatible.";
  if (r == -3) return "Preparación cancelada.";
  return "No se pudo abrir la ROM.";
}

// Returns to the main list with the given row focused, so the player lands on the entry they came
// from.
void go_main(ArcadeMenuState* m, int selected) {
  m->screen = 0;
  m->selected = selected;
  m->focus_request = 1;
}

}  // namespace

// Screen 0 is the main list, 1 and 2 are the play menus for one and two players, and 3 shows the
// credits. The screen is drawn first and the chosen row is acted on afterwards, so a change of
// screen shows in the next frame.
void arcade_menu_main(MxuLauncherState* st, ArcadeMenuState* m, const ArcadeCanvas* c) {
  if (c->scale <= 0.0f) return;
  arcade_menu_header(c);
  static const char* const k_main[] = {"1 JUGADOR", "2 JUGADORES", "OPCIONES", "CARGAR ROM", "SALIR", "CRÉDITOS"};
  static const char* const k_play[] = {"MODO ESTÁNDAR", "MODO ARCADE", "VOLVER AL MENÚ"};
  static const char* const k_back[] = {"VOLVER AL MENÚ"};
  const int screen = m->screen;
  // "VOLVER AL MENÚ" appears on several screens; the id keeps those buttons apart, so focus on one
  // does not carry over to another.
  ImGui::PushID(screen);
  int row = -1;
  if (screen == 0) {
    row = arcade_menu_list(c, k_main, 6, &m->selected, &m->focus_request, 472, true);
  } else if (screen == 1 || screen == 2) {
    row = arcade_menu_list(c, k_play, 3, &m->selected, &m->focus_request, 472, true);
  } else if (screen == 3) {
    const char* text = st->credits_text ? st->credits_text : "";
    int k = 0;
    // k counts empty lines too, which keeps blank lines as gaps: "A", an empty line and "B" put A
    // at 421 and B at 485.
    for (const char* p = text;; k++) {
      const char* nl = strchr(p, '\n');
      const std::string line = nl ? std::string(p, nl) : std::string(p);
      if (!line.empty()) draw(c, line.c_str(), 480, 421 + 32.0f * (float)k, IM_COL32_WHITE, 0.5f, 32);
      if (!nl) break;
      p = nl + 1;
    }
    row = arcade_menu_list(c, k_back, 1, &m->selected, &m->focus_request, 851, false);
  }
  ImGui::PopID();
  // On the credits screen the back row at 851 takes the place of the status line at 862.
  if (screen != 3) arcade_menu_status(c, st->arcade_message);
  // The back key stands in for the last row, which has index 0 on the credits and 2 in the play
  // menus. The main list has no back action.
  if (screen >= 1 && screen <= 3 && row < 0 && back_pressed()) row = screen == 3 ? 0 : 2;
  if (row < 0) return;

  if (screen == 0) {
    switch (row) {
      case 0:
      case 1: {
        *m = ArcadeMenuState{};
        // The assignment above resets the whole state, so the screen and both focus flags have to
        // be set after it.
        m->screen = row + 1;
        m->focus_request = 1;
        m->options_focus = 1;
        break;
      }
      case 2:
        // Stays pending while the options are shown, and is used up when the main menu draws a
        // list again.
        m->focus_request = 1;
        m->options_screen = 0;
        m->options_selected = 0;
        m->options_focus = 1;
        st->page = MXU_PAGE_SETTINGS;
        break;
      case 3: {
        // The call may run a whole file dialog before it returns. A cancelled or refused choice
        // leaves rom_ready as it was.
        const int r = st->arcade_hook ? st->arcade_hook(-1) : -1;
        if (r >= 1) st->rom_ready = 1;
        st->arcade_message = load_rom_message(r);
        break;
      }
      case 4:
        st->action = MXU_ACTION_QUIT;
        break;
      case 5:
        m->screen = 3;
        m->selected = 0;
        m->focus_request = 1;
        break;
    }
  } else if (screen == 3) {
    go_main(m, 5);
  } else if (row == 2) {
    // Screen 1 goes back to row 0 and screen 2 to row 1.
    go_main(m, screen - 1);
  } else {
    // Packs players and rules into the start mode: screen 1 gives 0 and 1, screen 2 gives 2 and 3.
    // Row 2, the way back, was handled above, so the mode stays within 0 to 3.
    const int r = st->arcade_hook ? st->arcade_hook(row + 2 * screen - 2) : -1;
    if (r >= 1)
      st->action = MXU_ACTION_PLAY;
    else if (r == 0)
      st->arcade_message = "Usa CARGAR ROM desde el menú principal.";
    else
      st->arcade_message = "No se pudo iniciar la partida. Revisa la ROM local.";
  }
}

// ------------------------------------------------ 4. rows

bool arcade_menu_row_hit(ArcadeRowContext* rc, const char* id, float y, bool enabled, float left, float right) {
  // A disabled row is still submitted as a button, but can be neither pressed nor given the
  // requested focus.
  ImGui::BeginDisabled(!enabled);
  // A focus request skips disabled rows and goes to the first enabled one; clearing it there keeps
  // later rows from taking it as well.
  const bool want = rc->focus_request && enabled;
  if (want) rc->focus_request = 0;
  bool focused = false;
  const bool pressed = row_button(&rc->canvas, id, y, left, right, want, &focused);
  ImGui::EndDisabled();
  // Describes the latest row only, so callers read it before they submit the next one.
  rc->focused = enabled && focused;
  return pressed && enabled && rc->input_enabled;
}

bool arcade_menu_text_row(ArcadeRowContext* rc, const char* text, float y, bool enabled) {
  const bool hit = arcade_menu_row_hit(rc, text, y, enabled, 36, 924);
  float left = 0;
  draw(&rc->canvas, text, 480, y, IM_COL32_WHITE, 0.5f, 32, &left);
  if (rc->focused) arcade_draw_cursor(&rc->canvas, left, y);
  return hit;
}

int arcade_menu_value_row(ArcadeRowContext* rc, const char* label, const char* value, float y, bool two_columns,
                          bool enabled, const u32* swatch, float label_x, float value_x, bool arrows) {
  // Returns 1 for forward, -1 for back and 0 for no change. Rows without arrows give 1 on
  // activation and never -1.
  const bool hit = arcade_menu_row_hit(rc, label, y, enabled, 36, 924);
  const ArcadeCanvas* c = &rc->canvas;
  const u32 colour = enabled ? IM_COL32_WHITE : IM_COL32(255, 255, 255, 110);
  float left = 0;
  if (two_columns) {
    draw(c, label, label_x, y, colour, 1.0f, 32, &left);
    draw(c, value, value_x, y, colour, 1.0f, 32);
  } else {
    // Label and value are translated separately before joining, as the joined text varies with the
    // value.
    const std::string joined = arcade_label(c->language, label) + " " + arcade_label(c->language, value);
    draw(c, joined.c_str(), 480, y, colour, 0.5f, 32, &left);
  }
  if (swatch) arcade_draw_box(c, 926, y, *swatch);
  if (rc->focused) arcade_draw_cursor(c, left, y);
  if (!enabled) return 0;
  if (arrows && rc->input_enabled && rc->focused) {
    const bool l = key_pressed(SDL_SCANCODE_LEFT, true) || pad_pressed(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    // Activation counts as a step to the right, so Enter or a click moves through the values as
    // well. Left and right in the same frame cancel out to 0.
    const bool r = hit || key_pressed(SDL_SCANCODE_RIGHT, true) || pad_pressed(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    return (r ? 1 : 0) - (l ? 1 : 0);
  }
  return hit ? 1 : 0;
}

// ------------------------------------------------ 5. option screens

namespace {

const char* yes_no(i32 v) { return v ? "SÍ" : "NO"; }
const char* on_off(i32 v) { return v ? "ACTIVADO" : "DESACTIVADO"; }
// r is -1 or 1 and the result stays within 0 to 100: 98 goes up to 100, and 3 goes down to 0.
i32 step5(i32 v, int r) { return std::clamp(v + 5 * r, 0, 100); }
// An index out of range restarts at 0 before the step. Adding n keeps a step back from going
// negative: from 0 with n = 5, (0 - 1 + 5) % 5 = 4.
i32 cycle(i32* v, int r, int n) {
  if (*v < 0 || *v >= n) *v = 0;
  if (r) *v = (*v + r + n) % n;
  return *v;
}

// Two-column value row of the graphics screen.
int gfx_row(ArcadeRowContext* rc, const char* label, const char* value, float y, bool enabled = true,
            bool arrows = true) {
  return arcade_menu_value_row(rc, label, value, y, true, enabled, nullptr, 588, 914, arrows);
}

// Without arrows the row yields 1 on activation alone, which callers use to open the editor.
int colour_row(ArcadeRowContext* rc, const char* label, i32 rgb, float y, bool enabled) {
  char hex[16];
  snprintf(hex, sizeof hex, "#%06X", (unsigned)rgb & 0xFFFFFFu);
  const u32 sw = (u32)rgb & 0xFFFFFFu;
  return arcade_menu_value_row(rc, label, hex, y, true, enabled, &sw, 588, 914, false);
}

// Keeps the old colour so that the back key can restore it. The editor then works on the hue,
// saturation and value stored here; deriving them from RGB each frame would drop the hue whenever
// the colour turns grey or black.
void open_editor(ArcadeMenuState* m, i32 rgb, int screen) {
  m->colour_backup = (u32)rgb & 0xFFFFFFu;
  ImGui::ColorConvertRGBtoHSV((float)((rgb >> 16) & 0xFF) / 255.0f, (float)((rgb >> 8) & 0xFF) / 255.0f,
                              (float)(rgb & 0xFF) / 255.0f, m->hue, m->saturation, m->value);
  m->options_screen = screen;
  m->options_focus = 1;
}

void language_screen(MxuLauncherState* st, ArcadeRowContext* rc) {
  MxuLauncherSettings& s = st->settings;
  if (s.arcade_language < 0 || s.arcade_language > 1) s.arcade_language = 0;
  const int r = arcade_menu_value_row(rc, "IDIOMA:", s.arcade_language ? "English" : "Español", 472, false, true,
                                      nullptr, 0, 0, true);
  // With two languages either direction means the other one, so the sign of r does not matter.
  if (!r) return;
  s.arcade_language = s.arcade_language ? 0 : 1;
  // Called after the setting has changed, with the new value. The canvas took its language at the
  // start of the frame, so the texts switch in the next one.
  if (st->language_hook) st->language_hook(st->language_hook_user, s.arcade_language);
}

}  // namespace

void arcade_menu_audio(MxuLauncherState* st, ArcadeRowContext* rc) {
  MxuLauncherSettings& s = st->settings;
  char vol[16], mus[16];
  // The texts are made before the rows handle input, so a new volume shows in the next frame.
  snprintf(vol, sizeof vol, "%d%%", s.volume);
  snprintf(mus, sizeof mus, "%d%%", s.arcade_music_volume);
  if (arcade_menu_value_row(rc, "AUDIO:", yes_no(s.audio_enabled), 472, false, true, nullptr, 0, 0, true))
    s.audio_enabled = s.audio_enabled ? 0 : 1;
  if (const int r = arcade_menu_value_row(rc, "VOLUMEN:", vol, 504, false, true, nullptr, 0, 0, true))
    s.volume = step5(s.volume, r);
  if (arcade_menu_value_row(rc, "MÚSICA DE FONDO:", yes_no(s.arcade_music), 536, false, true, nullptr, 0, 0, true))
    s.arcade_music = s.arcade_music ? 0 : 1;
  if (const int r = arcade_menu_value_row(rc, "VOLUMEN DE MÚSICA:", mus, 568, false, true, nullptr, 0, 0, true))
    s.arcade_music_volume = step5(s.arcade_music_volume, r);
}

// Returns the number of rows drawn, 13 or 14, because the filter's strength row comes and goes;
// the caller places the back row by it. The order of the blocks is the order on screen, and each
// must end with next().
int arcade_menu_display(MxuLauncherState* st, ArcadeMenuState* m, ArcadeRowContext* rc) {
  MxuLauncherSettings& s = st->settings;
  static const char* const k_aspect[] = {"NATIVA", "1:1", "4:3", "16:9", "ESTIRAR"};
  static const char* const k_frame[] = {"NO", "CLÁSICO", "GABINETE", "PIXELADO", "METÁLICO"};
  static const char* const k_filter[] = {"NINGUNO", "GRID", "SCANLINES", "CRT", "NÍTIDO"};
  static const i32 k_fps[] = {30, 60, 120, 180};
  float y = 408;
  int rows = 0;
  auto next = [&] {
    y += 32;
    rows++;
  };
  if (gfx_row(rc, "MODO DE PANTALLA:", s.fullscreen ? "COMPLETA" : "VENTANA", y)) s.fullscreen = s.fullscreen ? 0 : 1;
  next();
  // The stored value indexes the name table, so it is brought into range before the row is drawn;
  // the frame and filter rows below do the same.
  if (s.arcade_aspect < 0 || s.arcade_aspect > 4) s.arcade_aspect = 0;
  if (const int r = gfx_row(rc, "RELACIÓN DE ASPECTO:", k_aspect[s.arcade_aspect], y)) cycle(&s.arcade_aspect, r, 5);
  next();
  // The row stays selectable when the launcher does not allow the setting, but activating it
  // changes nothing.
  if (gfx_row(rc, "ESCALADO ENTERO:", yes_no(s.integer_scale), y) && st->allow_integer_scale)
    s.integer_scale = s.integer_scale ? 0 : 1;
  next();
  if (gfx_row(rc, "MOSTRAR FPS:", yes_no(s.arcade_show_fps), y)) s.arcade_show_fps = s.arcade_show_fps ? 0 : 1;
  next();
  // A limit that is not in the table is shown as 60 and stays stored until the player steps: 75
  // shows 60, and right makes it 120. Left from 30 wraps round to 180.
  int fi = 1;
  for (int i = 0; i < 4; i++)
    if (k_fps[i] == s.arcade_fps) fi = i;
  char fps[16];
  snprintf(fps, sizeof fps, "%d", k_fps[fi]);
  if (const int r = gfx_row(rc, "LÍMITE DE FPS:", fps, y)) s.arcade_fps = k_fps[(fi + r + 4) % 4];
  next();
  // 2 means off and other values read as on; the toggle writes 1 or 2. The row is enabled at a
  // limit of 60 alone.
  if (gfx_row(rc, "VSYNC:", s.vsync == 2 ? "NO" : "SÍ", y, s.arcade_fps == 60) && st->allow_vsync)
    s.vsync = s.vsync == 2 ? 1 : 2;
  next();
  if (s.arcade_frame_mode < 0 || s.arcade_frame_mode > 4) s.arcade_frame_mode = 0;
  if (const int r = gfx_row(rc, "MARCO:", k_frame[s.arcade_frame_mode], y)) cycle(&s.arcade_frame_mode, r, 5);
  next();
  if (colour_row(rc, "COLOR MARCO:", s.arcade_frame_color, y, s.arcade_frame_mode != 0))
    open_editor(m, s.arcade_frame_color, 4);
  next();
  if (s.arcade_filter < 0 || s.arcade_filter > 4) s.arcade_filter = 0;
  if (const int r = gfx_row(rc, "FILTRO VISUAL:", k_filter[s.arcade_filter], y)) cycle(&s.arcade_filter, r, 5);
  next();
  // Tested after the filter row has applied its step, so the strength row matches the new filter
  // in the same frame. The range 1 to 3 also keeps the index into k_int valid.
  if (s.arcade_filter >= 1 && s.arcade_filter <= 3) {
    static const char* const k_int[] = {"INTENSIDAD DE GRID", "INTENSIDAD LÍNEAS", "INTENSIDAD CRT"};
    i32* v = s.arcade_filter == 1   ? &s.arcade_grid_intensity
             : s.arcade_filter == 2 ? &s.arcade_scanline_intensity
                                    : &s.arcade_crt_intensity;
    char label[40], val[16];
    snprintf(label, sizeof label, "%s:", k_int[s.arcade_filter - 1]);
    snprintf(val, sizeof val, "%d%%", *v);
    if (const int r = gfx_row(rc, label, val, y)) *v = step5(*v, r);
    next();
  }
  if (gfx_row(rc, "BORDES DEL JUEGO:", on_off(s.arcade_outlines), y)) s.arcade_outlines = s.arcade_outlines ? 0 : 1;
  next();
  if (gfx_row(rc, "SOMBRAS DEL JUEGO:", on_off(s.arcade_shadows), y)) s.arcade_shadows = s.arcade_shadows ? 0 : 1;
  next();
  char shadow[16];
  snprintf(shadow, sizeof shadow, "%d%%", s.arcade_shadow_intensity);
  if (const int r = gfx_row(rc, "NIVEL DE SOMBRAS:", shadow, y, s.arcade_shadows != 0))
    s.arcade_shadow_intensity = step5(s.arcade_shadow_intensity, r);
  next();
  // The colour can be edited while outlines or shadows are on.
  if (colour_row(rc, "COLOR DEL FONDO:", s.arcade_background_color, y, s.arcade_outlines || s.arcade_shadows))
    open_editor(m, s.arcade_background_color, 7);
  next();
  return rows;
}

bool arcade_menu_color_picker(ArcadeMenuState* m, ArcadeRowContext* rc, i32* rgb) {
  const ArcadeCanvas* c = &rc->canvas;
  char hex[16];
  snprintf(hex, sizeof hex, "#%06X", (unsigned)*rgb & 0xFFFFFFu);
  draw(c, hex, 480, 472, IM_COL32_WHITE, 0.5f, 32);
  arcade_draw_box(c, 595, 472, (u32)*rgb & 0xFFFFFFu);
  float* comp[3] = {&m->hue, &m->saturation, &m->value};
  static const char* const k_labels[3] = {"TONO:", "SATURACIÓN:", "BRILLO:"};
  bool changed = false;
  for (int i = 0; i < 3; i++) {
    // Hue is shown as 0 to 360, the other two as 0 to 100.
    const float range = i == 0 ? 360.0f : 100.0f;
    const long shown = lroundf(range * *comp[i]);
    char val[16];
    snprintf(val, sizeof val, "%ld", shown);
    const int r = arcade_menu_value_row(rc, k_labels[i], val, 542 + 32.0f * (float)i, true, true, nullptr, 557, 707,
                                        true);
    if (!r) continue;
    // Steps the rounded number on display, so one press moves it by exactly one. Hue wraps, 0
    // going left to 359, while saturation and brightness stop at 0 and 100.
    const long next = i == 0 ? (shown + r + 360) % 360 : std::clamp(shown + r, 0L, 100L);
    *comp[i] = (float)next / range;
    changed = true;
  }
  // The colour is rewritten after a step only, so merely opening the editor cannot shift it
  // through rounding.
  if (changed) {
    float cr = 0, cg = 0, cb = 0;
    ImGui::ColorConvertHSVtoRGB(m->hue, m->saturation, m->value, cr, cg, cb);
    *rgb = (i32)(((u32)lroundf(cr * 255) << 16) | ((u32)lroundf(cg * 255) << 8) | (u32)lroundf(cb * 255));
  }
  return changed;
}

void arcade_menu_options(MxuLauncherState* st, ArcadeMenuState* m, const ArcadeCanvas* c) {
  if (c->scale <= 0.0f) return;
  MxuLauncherSettings& s = st->settings;
  // While a binding is being captured or a popup is open, the rows are drawn but do not react.
  const bool busy = st->capture_active || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
  const int screen = m->options_screen;
  // Goes one level up: colour editors to the graphics screen, binding screens to the controls, the
  // rest to the options list. restore decides about an edited colour: the back key puts the old
  // one back, the back row keeps the new one.
  auto leave = [&](bool restore) {
    m->options_focus = 1;
    if (screen == 4 || screen == 7) {
      if (restore) (screen == 4 ? s.arcade_frame_color : s.arcade_background_color) = (i32)m->colour_backup;
      m->options_screen = 3;
    } else if (screen == 5) {
      g_mxu_automap_pos = -1;
      g_mxu_automap_player = -1;
      m->options_screen = 2;
    } else if (screen == 6) {
      m->options_screen = 2;
    } else {
      m->options_screen = 0;
      st->page = MXU_PAGE_SETTINGS;
    }
  };
  // input_busy holds the previous frame's busy state. Both frames must be free, so that the key
  // press that ends a capture or closes a popup does not also leave the screen.
  if (!busy && !m->input_busy && back_pressed()) {
    leave(true);
    m->input_busy = busy;
    return;
  }
  arcade_menu_header(c);
  ArcadeRowContext rc = {*c, m->options_focus, (u8)!busy, 0};
  // The request has moved into rc. It is cleared before the rows run, because a row that opens
  // another screen sets it again for that screen.
  m->options_focus = 0;
  ImGui::PushID(screen);
  int n = 0, extra = 0;
  switch (screen) {
    case 1:
      arcade_menu_audio(st, &rc);
      n = 4;
      break;
    case 2:
      arcade_menu_controls(st, m, &rc);
      n = 5;
      break;
    case 3:
      n = arcade_menu_display(st, m, &rc);
      // The graphics rows start at 408 instead of 472. With 13 rows the last is at 792 and the
      // back row at 472 + 416 + 38 - 96 = 830, 38 below it.
      extra = -96;
      break;
    case 4:
      arcade_menu_color_picker(m, &rc, &s.arcade_frame_color);
      n = 4;
      // Makes room for the colour sample above the sliders: they end at 606, and the back row is
      // at 472 + 128 + 38 + 38 = 676.
      extra = 38;
      break;
    case 7:
      arcade_menu_color_picker(m, &rc, &s.arcade_background_color);
      n = 4;
      extra = 38;
      break;
    case 5:
      arcade_menu_bind_table(st, m, &rc);
      n = 5;
      break;
    case 6:
      arcade_menu_bind_rows(st, m, &rc);
      n = 4;
      extra = 38;
      break;
    case 8:
      language_screen(st, &rc);
      n = 1;
      break;
    default:
      break;
  }
  const char* back = screen == 1 || screen == 2 ? "VOLVER A OPCIONES" : "VOLVER";
  // If a row above has already switched screens this frame, the back row must not override that.
  if (arcade_menu_text_row(&rc, back, 472 + 32.0f * (float)n + 38 + (float)extra, true) && m->options_screen == screen)
    leave(false);
  ImGui::PopID();
  if (screen == 5 || screen == 6) {
    if (st->capture_active && st->capture_pad)
      arcade_menu_status(c, "PULSA UN BOTÓN");
    else if (st->capture_active)
      arcade_menu_status(c, "PULSA UNA TECLA");
    else if (st->bind_message[0])
      arcade_menu_status(c, st->bind_message);
  }
  // Saved last, for the back test of the next frame.
  m->input_busy = busy;
}

// ------------------------------------------------ 6. the screen

static void options_list(MxuLauncherState* st, ArcadeMenuState* m, const ArcadeCanvas* c) {
  if (c->scale <= 0.0f) return;
  arcade_menu_header(c);
  static const char* const k_rows[] = {"AUDIO", "CONTROLES", "GRÁFICOS", "IDIOMA", "VOLVER AL MENÚ"};
  ImGui::PushID("arcade_options");
  int row = arcade_menu_list(c, k_rows, 5, &m->options_selected, &m->options_focus, 472, true);
  ImGui::PopID();
  if (row < 0 && back_pressed()) row = 4;
  if (row < 0) return;
  if (row == 4) {
    m->focus_request = 1;
    if (st->room_flag) {
      // Cleared before the callback runs, so the callback already sees the flag down.
      st->room_flag = 0;
      if (st->room_notify) st->room_notify(0);
    }
    st->page = MXU_PAGE_DASHBOARD;
    return;
  }
  // Maps rows to screen numbers; 4 to 7 are reached from inside other screens, so the language row
  // jumps to 8.
  static const i32 k_screens[4] = {1, 2, 3, 8};
  // Remembered so that the list focuses the same row when the player comes back.
  m->options_selected = row;
  m->options_screen = k_screens[row];
  m->options_focus = 1;
}

ArcadeCanvas arcade_menu_canvas(const MxuLauncherState* st) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const ImVec2 fb = ImGui::GetIO().DisplayFramebufferScale;
  const float sx = fb.x > 0 ? fb.x : 1.0f, sy = fb.y > 0 ? fb.y : 1.0f;
  // arcade_game_rect gets framebuffer pixels while ImGui positions are in logical units, hence the
  // division by sx and sy below.
  const ArcadeBox box = {0, 0, (i32)std::lround(sx * vp->Size.x), (i32)std::lround(sy * vp->Size.y)};
  const ArcadeGameRect g = arcade_game_rect(box, st);
  float ax = vp->Pos.x, ay = vp->Pos.y, aw = vp->Size.x, ah = vp->Size.y;
  const i32 mode = st->settings.arcade_frame_mode;
  // Frame styles 2 to 4 confine the menu to the inner rectangle, unless that is empty; otherwise
  // it uses the whole viewport.
  if (mode >= 2 && mode <= 4 && g.inner_w > 0 && g.inner_h > 0) {
    ax = vp->Pos.x + (float)g.inner_x / sx;
    ay = vp->Pos.y + (float)g.inner_y / sy;
    aw = (float)g.inner_w / sx;
    ah = (float)g.inner_h / sy;
  }
  ArcadeCanvas c = {};
  // The smaller ratio fits the whole canvas and the rest becomes equal margins. In 1920 by 1080
  // the ratios are 1.2 and 2, so the scale is 1.2, the width 1152 and the left margin 384.
  // draw_list stays null here, as it needs an open window.
  c.scale = std::min(ah / 900.0f, aw / 960.0f);
  c.origin_x = ax + (aw - 960.0f * c.scale) * 0.5f;
  c.origin_y = ay + (ah - 900.0f * c.scale) * 0.5f;
  c.font = g_mxu_arcade_font;
  c.language = st->settings.arcade_language;
  return c;
}

void arcade_menu_screen(MxuLauncherState* st, ArcadeMenuState* m) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ArcadeCanvas c = arcade_menu_canvas(st);
  ImGui::SetNextWindowPos(vp->Pos);
  ImGui::SetNextWindowSize(vp->Size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(10, std::max(8.0f * c.scale, 4.0f)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 255));
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32_WHITE);
  ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(0x18, 0x14, 0x0D, 255));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, IM_COL32(0x36, 0x26, 0x0F, 255));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, IM_COL32(0x4C, 0x32, 0x11, 255));
  ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32(0xFF, 0xB0, 0x2B, 105));
  ImGui::PushStyleColor(ImGuiCol_NavHighlight, IM_COL32(0xFF, 0xAA, 0x61, 255));
  ImGui::Begin("##arcade_screen", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoSavedSettings);
  // Available only after Begin, and needed before any screen draws.
  c.draw_list = ImGui::GetWindowDrawList();
  if (st->page == MXU_PAGE_DASHBOARD)
    arcade_menu_main(st, m, &c);
  else if (st->page == MXU_PAGE_SETTINGS && m->options_screen == 0)
    options_list(st, m, &c);
  else
    arcade_menu_options(st, m, &c);
  ImGui::End();
  // The counts must match the seven colours and five style variables pushed above, or ImGui's
  // stacks go out of balance.
  ImGui::PopStyleColor(7);
  ImGui::PopStyleVar(5);
  const MxuLauncherSettings& s = st->settings;
  if (s.arcade_frame_mode != 0 && c.scale > 0.0f) {
    const ImVec2 fb = ImGui::GetIO().DisplayFramebufferScale;
    const float sx = fb.x > 0 ? fb.x : 1.0f, sy = fb.y > 0 ? fb.y : 1.0f;
    const ArcadeBox box = {0, 0, (i32)std::lround(sx * vp->Size.x), (i32)std::lround(sy * vp->Size.y)};
    // Worked out afresh, as the menu may have changed the settings since the canvas was made; the
    // frame follows at once, the menu's own layout in the next frame. The foreground list puts the
    // frame on top of the menu window.
    const ArcadeGameRect g = arcade_game_rect(box, st);
    arcade_draw_frame(ImGui::GetForegroundDrawList(const_cast<ImGuiViewport*>(vp)), ArcadeViewport{vp, sx, sy}, g,
                      s.arcade_frame_mode, (u32)s.arcade_frame_color);
  }
}

// The arcade drawing helpers: the lettering and its English labels, the
// text, rectangle, cursor and swatch primitives of the 960 x 900 arcade
// canvas, the game picture's rectangle and decorative frame, and the visual
// filter overlay. They keep no state; everything goes to the caller's ImGui
// draw list.
//
// Sections: 1. lettering and labels, 2. drawing, 3. the game rectangle and
// its frame, 4. the filter overlay.
#include "game/arcade_draw.h"

#include <GL/gl.h>
#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "launcher/mxu_state.h"

// ------------------------------------------------ 1. lettering and labels

namespace {

// Places text and shapes on the caller's draw list from two coordinate systems: canvas units for
// the menu, and framebuffer pixels for the game picture, its frame and its filter. Text is put in
// capitals and translated by exact match before it is measured, so alignment follows the language
// shown. Frame and filter geometry comes from the cyc_present functions and passes through
// to_screen on its way to ImGui. Order matters in the filter: dark bands use normal blending, then
// a callback switches to multiplying for the colour stripes and a second one restores ImGui's
// state.
struct LabelPair {
  const char* es;  // already in arcade lettering
  const char* en;
};

// Searched in order; the first exact match wins.
const LabelPair k_labels[] = {
    {"1 JUGADOR", "1 PLAYER"},
    {"2 JUGADORES", "2 PLAYERS"},
    {"OPCIONES", "OPTIONS"},
    {"CARGAR ROM", "LOAD ROM"},
    {"SALIR", "EXIT"},
    {"CREDITOS", "CREDITS"},
    {"MODO ESTANDAR", "STANDARD MODE"},
    {"MODO ARCADE", "ARCADE MODE"},
    {"REANUDAR", "RESUME"},
    {"CERRAR JUEGO", "QUIT GAME"},
    {"VOLVER AL MENU", "BACK TO MENU"},
    {"VOLVER", "BACK"},
    {"VOLVER A OPCIONES", "BACK TO OPTIONS"},
    {"CONTROLES", "CONTROLS"},
    {"GRAFICOS", "GRAPHICS"},
    {"COLORES", "COLORS"},
    {"IDIOMA", "LANGUAGE"},
    {"VOLUMEN", "VOLUME"},
    {"MUSICA DE FONDO", "BACKGROUND MUSIC"},
    {"VOLUMEN DE MUSICA", "MUSIC VOLUME"},
    {"SI", "YES"},
    {"MODO DE PANTALLA", "SCREEN MODE"},
    {"COMPLETA", "FULLSCREEN"},
    {"VENTANA", "WINDOW"},
    {"PANTALLA COMPLETA", "FULLSCREEN"},
    {"RELACION DE ASPECTO", "ASPECT RATIO"},
    {"NATIVA", "NATIVE"},
    {"ESTIRAR", "STRETCH"},
    {"NATIVO", "NATIVE"},
    {"ESCALADO ENTERO", "INTEGER SCALE"},
    {"MODO DE VISTA", "VIEW MODE"},
    {"16:9 FIJO", "FIXED 16:9"},
    {"ADAPTATIVO", "ADAPTIVE"},
    {"MOSTRAR FPS", "SHOW FPS"},
    {"LIMITE DE FPS", "FPS LIMIT"},
    {"MARCO", "FRAME"},
    {"DESACTIVADO", "OFF"},
    {"ACTIVADO", "ON"},
    {"CLASICO", "CLASSIC"},
    {"GABINETE", "CABINET"},
    {"PIXELADO", "PIXEL"},
    {"METALICO", "METAL"},
    {"COLOR MARCO", "FRAME COLOR"},
    {"COLOR DEL MARCO", "FRAME COLOR"},
    {"FILTRO VISUAL", "VISUAL FILTER"},
    {"NINGUNO", "NONE"},
    {"NITIDO", "SHARP"},
    {"INTENSIDAD DE GRID", "GRID INTENSITY"},
    {"INTENSIDAD LINEAS", "SCANLINE INTENSITY"},
    {"INTENSIDAD CRT", "CRT INTENSITY"},
    {"BORDES DEL JUEGO", "GAME OUTLINES"},
    {"SOMBRAS DEL JUEGO", "GAME SHADOWS"},
    {"NIVEL DE SOMBRAS", "SHADOW INTENSITY"},
    {"COLOR DEL FONDO", "BACKGROUND COLOR"},
    {"JUGADOR", "PLAYER"},
    {"JUGADOR 1", "PLAYER 1"},
    {"JUGADOR 2", "PLAYER 2"},
    {"ENTRADA", "INPUT"},
    {"DISPOSITIVO", "DEVICE"},
    {"NINGUNA", "NONE"},
    {"TECLADO", "KEYBOARD"},
    {"MANDO", "GAMEPAD"},
    {"SIN MANDO CONECTADO", "NO GAMEPAD CONNECTED"},
    {"ZONA MUERTA", "DEAD ZONE"},
    {"ZONA MUERTA (%)", "DEAD ZONE (%)"},
    {"BOTONES DEL MANDO", "GAMEPAD BUTTONS"},
    {"TECLAS DE JUEGO", "GAME KEYS"},
    {"ATAJOS DEL SISTEMA", "SYSTEM SHORTCUTS"},
    {"ACCION", "ACTION"},
    {"ARRIBA", "UP"},
    {"ABAJO", "DOWN"},
    {"IZQ.", "LEFT"},
    {"DER.", "RIGHT"},
    {"INICIO", "START"},
    {"SELEC.", "SELECT"},
    {"RESTABLECER", "RESET"},
    {"F2 / X: ASIGNAR TODOS", "F2 / X: MAP ALL"},
    {"PULSA UN BOTON", "PRESS A BUTTON"},
    {"PULSA UNA TECLA", "PRESS A KEY"},
    {"CONFLICTO: ENTRADA YA ASIGNADA. BORRALA PRIMERO CON RETROCESO.",
     "INPUT ALREADY ASSIGNED. CLEAR IT WITH BACKSPACE FIRST."},
    {"VISTA PREVIA", "PREVIEW"},
    {"TONO", "TONE"},
    {"MATIZ", "HUE"},
    {"SATURACION", "SATURATION"},
    {"BRILLO", "BRIGHTNESS"},
    {"COLORES CUSTOM", "CUSTOM COLORS"},
    {"COLORES BEXIL", "BEXIL COLORS"},
    {"COLORES FANOR", "FANOR COLORS"},
    {"GUARDAR PRESET", "SAVE PRESET"},
    {"CARGAR PRESET", "LOAD PRESET"},
    {"RESTAURAR COLORES", "RESET COLORS"},
    {"GUARDADO", "SAVED"},
    {"PULSA DE NUEVO PARA CERRAR EL JUEGO", "PRESS AGAIN TO QUIT"},
    {"PRESET VACIO: GUARDA COLORES EN ESTA RANURA PRIMERO.", "PRESET IS EMPTY"},
    // The five lines of the credits text.
    {"BEXIL TWINS 1983", "BEXIL TWINS 1983"},
    {"UN JUEGO DE ARCADE DE SIEMPRE", "A CLASSIC ARCADE GAME"},
    {"EMULADO CICLO A CICLO", "EMULATED CYCLE BY CYCLE"},
    {"HECHO CON CARIÑO POR AFICIONADOS", "MADE WITH LOVE BY FANS"},
    {"GRACIAS POR JUGAR", "THANKS FOR PLAYING"},
    {"NO SE PUDO INICIAR LA PARTIDA. REVISA LA ROM LOCAL.", "COULD NOT START THE GAME. CHECK YOUR ROM."},
    {"USA CARGAR ROM DESDE EL MENU PRINCIPAL.", "CHOOSE LOAD ROM FROM THE MAIN MENU."},
    {"ROM LOCAL PREPARADA.", "LOCAL ROM READY."},
    {"NO SE PUDO ABRIR EL SELECTOR DE ROM.", "COULD NOT OPEN THE ROM PICKER."},
    {"PON TU ROM EN /ROM/GAME.NES", "PLACE YOUR ROM IN /ROM/GAME.NES"},
    {"LA ROM DE /ROM/GAME.NES NO ES COMPATIBLE.", "THE ROM IN /ROM/GAME.NES IS NOT SUPPORTED."},
    {"PREPARACION CANCELADA.", "PREPARATION CANCELED."},
    {"NO SE PUDO PREPARAR /ROM/GAME.NES.", "COULD NOT PREPARE /ROM/GAME.NES."},
    // The arcade menu's load-ROM status lines.
    {"ROM COMPATIBLE CARGADA.", "COMPATIBLE ROM LOADED."},
    {"SELECCIONA TU COPIA DE TUMBAR VORN PARA NES.", "SELECT YOUR COPY OF TUMBAR VORN FOR NES."},
    {"LA ROM ELEGIDA NO ES COMPATIBLE.", "THE CHOSEN ROM IS NOT SUPPORTED."},
    {"NO SE PUDO ABRIR LA ROM.", "COULD NOT OPEN THE ROM."},
};
// The credits rows are also reached by index, so a row added or removed above them must move
// k_credits_first as well as this count.
static_assert(sizeof k_labels / sizeof k_labels[0] == 111, "the label table has 111 rows");

// Rows 95..99: the credits text, one row a line.
constexpr int k_credits_first = 94, k_credits_lines = 5;

}  // namespace

// Built on the first call and kept until the program exits, so the pointer stays valid and the
// caller must not free it. The text is Spanish with a newline between rows; arcade_label matches
// whole strings, so a translation has to go line by line.
const char* arcade_credits_text() {
  static const std::string text = [] {
    std::string t;
    for (int i = 0; i < k_credits_lines; i++) {
      if (i) t += '\n';
      t += k_labels[k_credits_first + i].es;
    }
    return t;
  }();
  return text.c_str();
}

// Accented vowels lose their accent and ñ becomes Ñ, so "Menú" gives "MENU" and "cariño" gives
// "CARIÑO". Other non-ASCII bytes pass through unchanged, which keeps an ellipsis intact. Null
// gives an empty string.
std::string arcade_upper_ascii(const char* text) {
  std::string out;
  if (!text) return out;
  for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
    // 0xC3 is the UTF-8 lead byte of these letters. The p[1] test keeps a lone 0xC3 at the end of
    // the text from pairing with the terminator; it is copied as it is.
    if (*p == 0xC3 && p[1]) {
      const unsigned char b = p[1];
      char plain = 0;
      switch (b) {
        case 0x81: case 0xA1: plain = 'A'; break;  // Á á
        case 0x89: case 0xA9: plain = 'E'; break;  // É é
        case 0x8D: case 0xAD: plain = 'I'; break;  // Í í
        case 0x93: case 0xB3: plain = 'O'; break;  // Ó ó
        case 0x9A: case 0xBA: plain = 'U'; break;  // Ú ú
        // 1 is a marker, not a letter: Ñ needs two bytes and cannot be held in plain.
        case 0x91: case 0xB1: plain = 1; break;    // Ñ ñ
        default: break;
      }
      if (plain == 1) {
        out += "\xC3\x91";
        p++;
        continue;
      }
      if (plain) {
        out += plain;
        p++;
        continue;
      }
      // For Ü (C3 9C) the lead byte is copied here and 9C on the next pass, so the letter comes
      // out unchanged.
      out += (char)*p;  // any other second byte is handled on its own
      continue;
    }
    out += (*p >= 'a' && *p <= 'z') ? (char)(*p - 'a' + 'A') : (char)*p;
  }
  return out;
}

// Language 1 is English; any other value returns the capitals as they are. One table row serves a
// word with and without a colon: "Izq.:" becomes "IZQ.:", is looked up as "IZQ." and returns
// "LEFT:". Text without a row stays in capitals.
std::string arcade_label(int language, const char* text) {
  std::string s = arcade_upper_ascii(text);
  if (language != 1) return s;
  const bool colon = !s.empty() && s.back() == ':';
  if (colon) s.pop_back();
  for (const LabelPair& p : k_labels)
    if (s == p.es) {
      // No English text in the table is the Spanish key of a different row, so labelling a text
      // twice gives the same result. Callers may therefore pass text that is already translated to
      // arcade_draw_text.
      s = p.en;
      break;
    }
  if (colon) s += ':';
  return s;
}

// ---------------------------------------------------------- 2. drawing

void arcade_fill_rect(const ArcadeCanvas* c, float x, float y, float w, float h, u32 colour) {
  if (!c || !c->draw_list) return;
  const ImVec2 a(c->origin_x + x * c->scale, c->origin_y + y * c->scale);
  // The far corner is scaled from x + w rather than by adding a scaled width, so two rectangles
  // that meet in canvas units share an edge. With origin 10 and scale 1.5, x 20 and w 16 cover 40
  // to 64.
  const ImVec2 b(c->origin_x + (x + w) * c->scale, c->origin_y + (y + h) * c->scale);
  c->draw_list->AddRectFilled(a, b, colour, 0.0f);
}

void arcade_draw_cursor(const ArcadeCanvas* c, float x, float y) {
  // Seven strips, each 3.5 units high, form a triangle pointing right. x is the left edge of the
  // text: the strips start 42 units before it and the longest, 28, ends 14 units short of it.
  static const float k_widths[7] = {7, 14, 21, 28, 21, 14, 7};
  for (int i = 0; i < 7; i++) arcade_fill_rect(c, x - 42, y - 11.25f + 3.5f * (float)i, k_widths[i], 3.5f, IM_COL32_WHITE);
}

// y is the vertical middle of the text, and align is the share of its width that lies left of x: 0
// left, 0.5 centred, 1 right. Returns the left edge in canvas units, before pixel snapping: a text
// 120 pixels wide at scale 1.5, centred on 480, returns 440.
float arcade_draw_text(const ArcadeCanvas* c, const char* text, float x, float y, u32 colour, float align, float size) {
  // The scale must be positive because the result is divided by it. Without a usable canvas or
  // font, x itself is returned.
  if (!c || !c->draw_list || c->scale <= 0.0f) return x;
  const std::string label = arcade_label(c->language, text);
  ImDrawList* dl = c->draw_list;
  ImFont* font = c->font ? c->font : dl->_Data->Font;
  if (!font) return x;
  float px = size * c->scale;
  if (px <= 0.0f) px = dl->_Data->FontSize;
  const ImVec2 ts = font->CalcTextSizeA(px, FLT_MAX, 0.0f, label.c_str());
  // Whole framebuffer pixels keep the pixel font crisp.
  const ImVec2 fb = ImGui::GetCurrentContext() ? ImGui::GetIO().DisplayFramebufferScale : ImVec2(1, 1);
  // Rounds in framebuffer pixels and converts back: 10.3 at a framebuffer scale of 2 is 20.6,
  // rounds to 21 and gives 10.5. A scale of 0 or less rounds to whole ImGui units.
  auto snap = [](float v, float k) { return k > 0.0f ? std::round(v * k) / k : std::round(v); };
  const float left = snap(c->origin_x + x * c->scale - ts.x * align, fb.x);
  const float top = snap(c->origin_y + y * c->scale - ts.y * 0.5f, fb.y);
  // An empty or fully transparent text adds nothing to the list, yet its left edge is still
  // returned, so a caller can measure without drawing.
  if (!label.empty() && (colour & IM_COL32_A_MASK) != 0) dl->AddText(font, px, ImVec2(left, top), colour, label.c_str());
  return x - ts.x * align / c->scale;
}

void arcade_draw_box(const ArcadeCanvas* c, float x, float y, u32 rgb) {
  // A white square of 16 units with a 12-unit one on top leaves a border of 2 units. The box
  // starts at x and is centred on y.
  arcade_fill_rect(c, x, y - 8, 16, 16, IM_COL32_WHITE);
  arcade_fill_rect(c, x + 2, y - 6, 12, 12, arcade_im_colour(rgb));
}

// ------------------------------------ 3. the game rectangle and its frame

namespace {

ArcadeGameRect from_geometry(const CycFrameGeometry& g) {
  // Both conversions fill their struct by position, so reordering the members of either type would
  // put values in the wrong fields.
  return ArcadeGameRect{g.outer.x, g.outer.y, g.outer.w, g.outer.h, g.inner.x, g.inner.y,
                        g.inner.w, g.inner.h, g.thickness};
}

CycFrameGeometry to_geometry(const ArcadeGameRect& r) {
  return CycFrameGeometry{{r.x, r.y, r.w, r.h}, {r.inner_x, r.inner_y, r.inner_w, r.inner_h}, r.border};
}

// Framebuffer pixels to ImGui coordinates.
ImVec2 to_screen(ArcadeViewport vp, float x, float y) {
  // A scale of 0 or less counts as 1, which avoids a division by zero. With scale 2 and a viewport
  // at x 50, pixel 300 lands at 200.
  const float sx = vp.scale_x > 0 ? vp.scale_x : 1.0f, sy = vp.scale_y > 0 ? vp.scale_y : 1.0f;
  const ImVec2 pos = vp.viewport ? vp.viewport->Pos : ImVec2(0, 0);
  return ImVec2(x / sx + pos.x, y / sy + pos.y);
}

void fill_px(ImDrawList* list, ArcadeViewport vp, int x, int y, int w, int h, ImU32 colour) {
  // Each corner is converted on its own, so rectangles that touch in pixels also touch on screen.
  list->AddRectFilled(to_screen(vp, (float)x, (float)y), to_screen(vp, (float)(x + w), (float)(y + h)), colour);
}

}  // namespace

u32 arcade_im_colour(u32 rgb) {
  // Takes 0xRRGGBB, ignores the top byte and returns an opaque colour in ImGui's channel order:
  // 0xFF8000 becomes red 255, green 128, blue 0.
  return IM_COL32((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255);
}

ArcadeGameRect arcade_fit_rect(int box_w, int box_h, int aspect_w, int aspect_h) {
  CycFrameGeometry g;
  // Uses the same layout function as arcade_game_rect, with frame mode 0.
  cyc_present_frame_border(&g, box_w, box_h, aspect_w, aspect_h, 0);
  return from_geometry(g);
}

ArcadeGameRect arcade_game_rect(ArcadeBox box, const MxuLauncherState* state) {
  // Without a launcher state, aspect 0 and frame mode 0 are used.
  const int aspect = state ? state->settings.arcade_aspect : 0;
  const int mode = state ? state->settings.arcade_frame_mode : 0;
  int aw = 256, ah = 240;
  cyc_present_aspect_box(aspect, box.w, box.h, &aw, &ah);
  CycFrameGeometry g;
  cyc_present_frame_border(&g, box.w, box.h, aw, ah, mode);
  return from_geometry(g);
}

void arcade_bevel_colors(ArcadeFrameQuads* out, const ArcadeGameRect& rect, int mode, u32 colour) {
  const CycFrameGeometry g = to_geometry(rect);
  // Fills in the corner positions of the quads as well as their colours.
  cyc_present_build_frame(out, &g, mode, colour);
}

void arcade_draw_frame(ImDrawList* list, ArcadeViewport vp, const ArcadeGameRect& rect, int mode, u32 colour) {
  if (!list || rect.border <= 0) return;
  ArcadeFrameQuads quads;  // on the stack: 32 quads at most
  arcade_bevel_colors(&quads, rect, mode, colour);
  // A count of 0 means the mode has no shaded quads; the frame is then drawn below as four flat
  // bars in the single colour.
  if (quads.count > 0) {
    // Anti-aliased fills would leave hairline seams between the trapezoids.
    const ImDrawListFlags flags = list->Flags;
    list->Flags &= ~ImDrawListFlags_AntiAliasedFill;
    for (int i = 0; i < quads.count; i++) {
      const CycQuad& q = quads.quad[i];
      ImVec2 p[4];
      for (int k = 0; k < 4; k++) p[k] = to_screen(vp, (float)q.p[k].x, (float)q.p[k].y);
      list->AddQuadFilled(p[0], p[1], p[2], p[3], arcade_im_colour(q.color));
    }
    // The list belongs to the caller, so its own anti-aliasing choice is put back.
    list->Flags = flags;
    return;
  }
  const ImU32 c = arcade_im_colour(colour);
  const int b = rect.border;
  // The top and bottom bars take the full width and the side bars just the inner height, so the
  // corners are covered once. With a 200 x 180 rectangle and border 10, the bars cover y 0..10 and
  // 170..180, and the sides 10..170.
  fill_px(list, vp, rect.x, rect.y, rect.w, b, c);
  fill_px(list, vp, rect.x, rect.inner_y + rect.inner_h, rect.w, b, c);
  fill_px(list, vp, rect.x, rect.inner_y, b, rect.inner_h, c);
  fill_px(list, vp, rect.inner_x + rect.inner_w, rect.inner_y, b, rect.inner_h, c);
}

// ------------------------------------------------- 4. the filter overlay

void arcade_multiply_blend_cb(const ImDrawList*, const ImDrawCmd*) {
  // Through SDL's loader: the host links this library without an OpenGL
  // library of its own.
  using BlendFunc = void (*)(GLenum, GLenum);
  // ImGui runs this callback while it renders the list, so the first lookup happens then. The
  // result is kept, and a failed lookup leaves the blending as it was.
  static BlendFunc blend = (BlendFunc)SDL_GL_GetProcAddress("glBlendFunc");
  // The result is the existing pixel times the drawn colour: a channel of 255 leaves the picture
  // unchanged and 0 turns it black.
  if (blend) blend(GL_ZERO, GL_SRC_COLOR);
}

void arcade_draw_filter(ImDrawList* list, ArcadeViewport vp, ArcadeBox pic, int filter, int intensity) {
  if (!list || intensity <= 0 || filter < 1 || filter > 3) return;
  int alpha = cyc_present_filter_alpha(intensity);
  // An alpha of 0 ends the whole filter, including the colour stripes of filter 3.
  if (alpha == 0) return;
  // 512 x 480 is twice 256 x 240. Filter 1 needs both dimensions, while the other two depend on
  // the height alone.
  if (filter == 1 && (pic.w < 512 || pic.h < 480)) return;
  if (filter != 1 && pic.h < 480) return;
  // Filter 3 uses three quarters of the alpha, so 100 becomes 75, because its colour stripes
  // darken the picture again. The reduction also applies when the picture is too narrow for the
  // stripes.
  if (filter == 3) alpha = alpha * 3 / 4;
  // Static storage keeps the array off the stack. Each call overwrites it, so this function must
  // not run on two threads at once.
  static CycRect bands[CYC_FILTER_BANDS_MAX];
  const int n = cyc_present_filter_bands(filter, pic.w, pic.h, bands);
  const ImU32 dark = IM_COL32(0, 0, 0, alpha);
  // The bands are relative to the picture, so its origin is added.
  for (int i = 0; i < n; i++) fill_px(list, vp, pic.x + bands[i].x, pic.y + bands[i].y, bands[i].w, bands[i].h, dark);
  // 768 is three times 256, enough for a red, a green and a blue column over each of 256 pixels.
  if (filter != 3 || pic.w < 768) return;
  // The aperture: what follows multiplies the picture, column by column
  // through red, green and blue.
  const int a = std::clamp(255 - intensity, 0, 255);
  // Each stripe passes its own channel in full and reduces the other two to a. Intensity 60 gives
  // a = 195, so a red stripe keeps about 76% of green and blue.
  const ImU32 stripe[3] = {IM_COL32(255, a, a, 255), IM_COL32(a, 255, a, 255), IM_COL32(a, a, 255, 255)};
  // The bands above must come before this callback, since they rely on normal alpha blending. A
  // callback also ends the current draw command, so the stripes are not merged with them.
  list->AddCallback(arcade_multiply_blend_cb, nullptr);
  // One rectangle for each pixel column, so a picture 1024 wide adds 1024 of them. The colour
  // pattern starts with red at the picture's left edge, wherever the picture is placed.
  for (int i = 0; i < pic.w; i++) fill_px(list, vp, pic.x + i, pic.y, 1, pic.h, stripe[i % 3]);
  // Without this reset, whatever is drawn later from the list would keep multiplying the picture.
  list->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

// The arcade drawing helpers: the lettering and its English labels, and the
// text, rectangle and cursor primitives of the 960 x 900 arcade canvas. They
// keep no state; everything goes to the caller's ImGui draw list.
//
// Sections: 1. lettering and labels, 2. drawing.
#include "game/arcade_draw.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <cmath>
#include <cstring>

// ------------------------------------------------ 1. lettering and labels

namespace {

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
};
static_assert(sizeof k_labels / sizeof k_labels[0] == 107, "the label table has 107 rows");

}  // namespace

std::string arcade_upper_ascii(const char* text) {
  std::string out;
  if (!text) return out;
  for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
    if (*p == 0xC3 && p[1]) {
      const unsigned char b = p[1];
      char plain = 0;
      switch (b) {
        case 0x81: case 0xA1: plain = 'A'; break;  // Á á
        case 0x89: case 0xA9: plain = 'E'; break;  // É é
        case 0x8D: case 0xAD: plain = 'I'; break;  // Í í
        case 0x93: case 0xB3: plain = 'O'; break;  // Ó ó
        case 0x9A: case 0xBA: plain = 'U'; break;  // Ú ú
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
      out += (char)*p;  // any other second byte is handled on its own
      continue;
    }
    out += (*p >= 'a' && *p <= 'z') ? (char)(*p - 'a' + 'A') : (char)*p;
  }
  return out;
}

std::string arcade_label(int language, const char* text) {
  std::string s = arcade_upper_ascii(text);
  if (language != 1) return s;
  const bool colon = !s.empty() && s.back() == ':';
  if (colon) s.pop_back();
  for (const LabelPair& p : k_labels)
    if (s == p.es) {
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
  const ImVec2 b(c->origin_x + (x + w) * c->scale, c->origin_y + (y + h) * c->scale);
  c->draw_list->AddRectFilled(a, b, colour, 0.0f);
}

void arcade_draw_cursor(const ArcadeCanvas* c, float x, float y) {
  static const float k_widths[7] = {7, 14, 21, 28, 21, 14, 7};
  for (int i = 0; i < 7; i++) arcade_fill_rect(c, x - 42, y - 11.25f + 3.5f * (float)i, k_widths[i], 3.5f, IM_COL32_WHITE);
}

float arcade_draw_text(const ArcadeCanvas* c, const char* text, float x, float y, u32 colour, float align, float size) {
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
  auto snap = [](float v, float k) { return k > 0.0f ? std::round(v * k) / k : std::round(v); };
  const float left = snap(c->origin_x + x * c->scale - ts.x * align, fb.x);
  const float top = snap(c->origin_y + y * c->scale - ts.y * 0.5f, fb.y);
  if (!label.empty() && (colour & IM_COL32_A_MASK) != 0) dl->AddText(font, px, ImVec2(left, top), colour, label.c_str());
  return x - ts.x * align / c->scale;
}

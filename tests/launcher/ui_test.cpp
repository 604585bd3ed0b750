// The widget kit and the label table: translation byte for byte, the
// stepper's fields, the glow, the disabled action button, a combo over a
// value it does not list, the letter-spaced header.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "launcher/mxu_ui.h"
#include "tests/launcher/imgui_fixture.h"

namespace {

// The 86 pairs as the launcher's label table gives them.
const char* const kPairs[86][2] = {
    {"Settings", "Configuración"}, {"Credits", "Créditos"}, {"Display", "Pantalla"}, {"Graphics", "Gráficos"},
    {"Controls", "Controles"}, {"System", "Sistema"}, {"Window scale", "Escala de ventana"},
    {"Fullscreen", "Pantalla completa"}, {"Integer scaling", "Escalado entero"}, {"Linear filtering", "Filtrado lineal"},
    {"Resume game", "Continuar partida"}, {"RESUME", "CONTINUAR"}, {"QUIT GAME", "SALIR DEL JUEGO"},
    {"Off", "Desactivado"}, {"On", "Activado"}, {"Borderless", "Sin bordes"}, {"Exclusive", "Exclusiva"},
    {"Default", "Predeterminado"}, {"Reset", "Restablecer"}, {"Pause", "Pausa"}, {"PLAYER", "JUGADOR"},
    {"CONTROLLER", "CONTROLES"}, {"CONTROLLER - PLAYER", "CONTROLES - JUGADOR"}, {"Keyboard", "Teclado"},
    {"Keyboard + Mouse", "Teclado y ratón"}, {"Controller", "Mando"}, {"None", "Ninguno"},
    {"(disconnected)", "(desconectado)"}, {"(no gamepad connected)", "(ningún mando conectado)"},
    {"(unbound)", "(sin asignar)"}, {"connected", "conectado"}, {"not assigned", "sin asignar"},
    {"Input source", "Dispositivo de entrada"}, {"Deadzone", "Zona muerta"}, {"Configure", "Configurar"},
    {"Configuration", "Configuración"}, {"Browse", "Examinar"}, {"Browse For", "Buscar"},
    {"Browse...", "Examinar..."}, {"Change file", "Cambiar archivo"}, {"Change folder", "Cambiar carpeta"},
    {"Select file", "Seleccionar archivo"}, {"Select folder", "Seleccionar carpeta"},
    {"Not selected", "No seleccionado"}, {"Cancel", "Cancelar"}, {"Close", "Cerrar"}, {"Save", "Guardar"},
    {"Clear", "Borrar"}, {"Edit", "Editar"}, {"PLAY", "JUGAR"}, {"DISPLAY", "PANTALLA"}, {"AUDIO", "AUDIO"},
    {"SYSTEM", "SISTEMA"}, {"INPUT", "ENTRADA"}, {"CREDITS", "CRÉDITOS"}, {"HOTKEYS", "ATAJOS"},
    {"NETPLAY", "JUEGO EN RED"}, {"HOST SHORTCUTS", "ATAJOS DEL SISTEMA"},
    {"ASSIST SHORTCUTS", "ATAJOS DE ASISTENCIA"}, {"Action", "Acción"},
    {"(keyboard and controller)", "(teclado y mando)"}, {"Restore Defaults", "Restaurar valores predeterminados"},
    {"Enabled", "Activado"}, {"Enable", "Activar"}, {"Disable", "Desactivar"}, {"Window size", "Tamaño de ventana"},
    {"Scaling filter", "Filtro de escalado"}, {"Volume", "Volumen"}, {"Language", "Idioma"},
    {"General", "General"}, {"Features", "Funciones"}, {"From", "Desde"}, {"Source: ", "Origen:"},
    {"Project page", "Página del proyecto"}, {"Files", "Archivos"}, {"Folder", "Carpeta"},
    {"Rename Gamepad", "Renombrar mando"}, {"Delete Gamepad", "Eliminar mando"}, {"Save Profile", "Guardar perfil"},
    {"Display name for this gamepad:", "Nombre del mando:"}, {"[ press... ]", "[ pulsa... ]"},
    {"Select BIOS...", "Seleccionar BIOS..."}, {"Open folder", "Abrir carpeta"}, {"Refresh", "Actualizar"},
    {"Back", "Volver"}, {"< Back", "< Volver"},
};

TEST(UiTr, EightySixPairsByteForByte) {
  // An assertion, because the loop below would otherwise ask for rows the table does not have.
  ASSERT_EQ(mxu_ui_tr_count(), 86);
  for (int i = 0; i < 86; i++) {
    // Starting from null makes a call that writes nothing fail the string comparisons.
    const char *en = nullptr, *es = nullptr;
    mxu_ui_tr_pair(i, &en, &es);
    EXPECT_STREQ(en, kPairs[i][0]) << "row " << i + 1;
    EXPECT_STREQ(es, kPairs[i][1]) << "row " << i + 1;
    // The same row again through the lookup by English text. A second row with the same English
    // key but another translation would fail here, while two keys may share one translation, as
    // "Settings" and "Configuration" do.
    EXPECT_STREQ(mxu_ui_tr(kPairs[i][0]), kPairs[i][1]) << "row " << i + 1;
  }
}

TEST(UiTr, ExactMatchOnlyAndNull) {
  EXPECT_STREQ(mxu_ui_tr("Source: "), "Origen:");
  const char* bare = "Source:";
  // Compares pointers, not text: a label without a translation comes back as the caller's own
  // string, so the result lives only as long as the argument.
  EXPECT_EQ(mxu_ui_tr(bare), bare);
  EXPECT_STREQ(mxu_ui_tr("settings"), "settings");
  // Null becomes an empty string, so the result can be drawn without a check.
  EXPECT_STREQ(mxu_ui_tr(nullptr), "");
}

using UiKit = mxutest::ImGuiFrames;

TEST_F(UiKit, StepperFieldIs58Or124AndPlusFollowsIt) {
  // The field takes what two 32-pixel buttons and two 6-pixel gaps leave, but at least 58. Width
  // 200 gives 200 - 76 = 124, 135 gives 59, 134 gives exactly 58, and 100 would give 24 and is
  // raised to 58.
  struct Case {
    float width, field;
  } cases[] = {{100, 58}, {200, 124}, {0, 58}, {134, 58}, {135, 59}};
  for (const Case& c : cases) {
    float field = 0, minus_x = 0, plus_x = 0;
    // Seven is neither 0 nor a step of five, so both a reset and a stray press would show.
    int delta = 7;
    frame(-1, -1, false, [&] {
      // Read before the call, the cursor is the left edge of the minus button. Read after it, the
      // last item is the plus button, so the stepper must submit that one last.
      minus_x = ImGui::GetCursorScreenPos().x;
      field = mxu_ui_percent_stepper("vol", 35, &delta, c.width, 30);
      plus_x = ImGui::GetItemRectMin().x;
    });
    EXPECT_EQ(field, c.field) << c.width;
    EXPECT_FLOAT_EQ(plus_x - minus_x, 32 + 6 + c.field + 6) << c.width;
    EXPECT_EQ(delta, 7) << "no press leaves delta alone";
  }
}

TEST_F(UiKit, StepperButtonsGiveMinusAndPlusFive) {
  int delta = 0;
  ImVec2 minus, plus;
  auto draw = [&] {
    mxu_ui_percent_stepper("vol", 35, &delta, 200, 30);
    plus = ImGui::GetItemRectMin();
  };
  // A first frame with the mouse outside the window only records where the buttons lie; the clicks
  // need those positions.
  frame(-1, -1, false, [&] {
    minus = ImGui::GetCursorScreenPos();
    draw();
  });
  // A click takes three frames: hover, press, release. ImGui's buttons report a click on release
  // by default, and only if the press began on the same item.
  frame(minus.x + 5, minus.y + 5, false, draw);
  frame(minus.x + 5, minus.y + 5, true, draw);
  frame(minus.x + 5, minus.y + 5, false, draw);
  EXPECT_EQ(delta, -5);
  frame(plus.x + 5, plus.y + 5, false, draw);
  frame(plus.x + 5, plus.y + 5, true, draw);
  frame(plus.x + 5, plus.y + 5, false, draw);
  // The stepper overwrites delta instead of adding to it; a sum with the earlier -5 would leave 0
  // here.
  EXPECT_EQ(delta, 5);
}

TEST_F(UiKit, GlowRingsFadeOutwardAndScaleWithStyleAlpha) {
  // Ring 1 is the innermost and strongest. The alpha is the first argument times 0.1 times the
  // strength, scaled by (rings - ring + 1) / rings: ring 2 of 3 keeps two thirds, so 0.5 at
  // strength 1.6 gives about 0.053.
  EXPECT_FLOAT_EQ(mxu_ui_glow_ring_alpha(1.0f, 1, 6, 1.0f), 0.1f);
  EXPECT_FLOAT_EQ(mxu_ui_glow_ring_alpha(1.0f, 6, 6, 1.0f), 0.1f / 6);
  EXPECT_FLOAT_EQ(mxu_ui_glow_ring_alpha(0.5f, 2, 3, 1.6f), 0.5f * 2 * 0.1f * 1.6f / 3);
  const float white[4] = {1, 1, 1, 1};
  int none = -1, first = -1;
  std::set<int> alphas, half;
  frame(-1, -1, false, [&] {
    ImDrawList* list = ImGui::GetWindowDrawList();
    int before = list->VtxBuffer.Size;
    mxu_ui_glow_rings(list, ImVec2(50, 50), ImVec2(100, 80), 0, white, 1.0f, 0);
    none = list->VtxBuffer.Size - before;
    mxu_ui_glow_rings(list, ImVec2(50, 50), ImVec2(100, 80), 0, white, 1.0f, 3);
    // The call with zero rings added no vertices, so index before is still the first vertex of the
    // three-ring call.
    first = (int)(list->VtxBuffer[before].col >> IM_COL32_A_SHIFT & 0xFF);
    for (int i = before; i < list->VtxBuffer.Size; i++) alphas.insert((int)(list->VtxBuffer[i].col >> IM_COL32_A_SHIFT & 0xFF));
    ImGui::GetStyle().Alpha = 0.5f;
    before = list->VtxBuffer.Size;
    mxu_ui_glow_rings(list, ImVec2(50, 50), ImVec2(100, 80), 0, white, 1.0f, 3);
    for (int i = before; i < list->VtxBuffer.Size; i++) half.insert((int)(list->VtxBuffer[i].col >> IM_COL32_A_SHIFT & 0xFF));
    // The style belongs to the context, not to the frame, so the changed alpha would otherwise
    // leak into later drawing.
    ImGui::GetStyle().Alpha = 1.0f;
  });
  EXPECT_EQ(none, 0);
  alphas.erase(0);  // the anti-aliased fringe
  half.erase(0);
  // Rings of alpha 1/3, 2/3 and 3/3 of 0.1, the outermost drawn first.
  EXPECT_EQ(alphas, (std::set<int>{(int)(255 * 0.1f / 3 + 0.5f), (int)(255 * 0.2f / 3 + 0.5f), (int)(255 * 0.1f + 0.5f)}));
  // A std::set is sorted, so its first element is the faintest ring, which is the outermost.
  EXPECT_EQ(first, *alphas.begin()) << "outermost first";
  // Style alpha scales the colour before it is rounded to a byte: the innermost ring becomes 255 *
  // 0.05 = 12.75, stored as 13, and the outermost 4.25, stored as 4.
  EXPECT_EQ(half, (std::set<int>{(int)(255 * 0.05f / 3 + 0.5f), (int)(255 * 0.1f / 3 + 0.5f), (int)(255 * 0.05f + 0.5f)}));
}

TEST_F(UiKit, DisabledGlowButtonNeverPressesOrGlowsStronger) {
  for (bool enabled : {true, false}) {
    bool pressed = false;
    float hover_strength = 0;
    auto draw = [&] {
      // A fixed position puts the button at x 20 to 230 and y 20 to 66, so the mouse at (100, 40)
      // is inside it.
      ImGui::SetCursorScreenPos(ImVec2(20, 20));
      // Collected with |= because a press is reported in a single frame and later frames would
      // overwrite it with false.
      pressed |= mxu_ui_glow_button("##play", "PLAY", ImVec2(210, 46), enabled, false);
      hover_strength = g_mxu_ui_last_glow_strength;
    };
    // Drawn twice because ImGui finds the window under the mouse from the previous frame's layout,
    // so hovering may show one frame late.
    frame(100, 40, false, draw);
    frame(100, 40, false, draw);
    EXPECT_FLOAT_EQ(hover_strength, enabled ? 1.6f : 1.0f) << enabled;
    frame(100, 40, true, draw);
    frame(100, 40, false, draw);
    EXPECT_EQ(pressed, enabled);
    EXPECT_FLOAT_EQ(hover_strength, enabled ? 1.6f : 1.0f) << enabled;
  }
}

TEST_F(UiKit, ComboWithAnUnlistedValueShowsNoPreviewAndListsEveryOption) {
  static const MxuOption opts[] = {{1, "Off"}, {2, "On"}, {7, "Borderless"}};
  EXPECT_EQ(mxu_ui_option_index(opts, 3, 5), -1);
  // The result is a position in the array, not the option's value: 7 sits at index 2.
  EXPECT_EQ(mxu_ui_option_index(opts, 3, 7), 2);
  // The preview of a listed value draws its text; an unlisted one none.
  int listed = 0, unlisted = 0;
  frame(-1, -1, false, [&] {
    ImDrawList* list = ImGui::GetWindowDrawList();
    int before = list->VtxBuffer.Size;
    // The two combos get different ids but the same label and width, so everything except the
    // preview text cancels out in the difference.
    mxu_ui_option_combo("Fullscreen", &theme, "##a", opts, 3, 7, 160);
    listed = list->VtxBuffer.Size - before;
    before = list->VtxBuffer.Size;
    mxu_ui_option_combo("Fullscreen", &theme, "##b", opts, 3, 5, 160);
    unlisted = list->VtxBuffer.Size - before;
  });
  EXPECT_GT(listed, unlisted);
  // The preview is drawn translated: nine visible letters at four vertices each make 36, where the
  // English "Borderless" would make 40.
  EXPECT_EQ(listed - unlisted, 4 * 9);  // one quad per glyph of "Sin bordes", the space excepted
  // Open the combo and pick the last option: every option is listed.
  i32 value = 5;
  ImVec2 box_min, box_max;
  auto draw = [&] {
    // The result is fed back as the next frame's value, so a pick survives the frames after it.
    value = mxu_ui_option_combo("Fullscreen", &theme, "##b", opts, 3, value, 160);
    // The rectangle is recorded only while no popup is open, so it stays that of the closed box.
    if (!ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) {
      box_min = ImGui::GetItemRectMin();
      box_max = ImGui::GetItemRectMax();
    }
  };
  frame(-1, -1, false, draw);
  const ImVec2 at((box_min.x + box_max.x) / 2, (box_min.y + box_max.y) / 2);
  frame(at.x, at.y, false, draw);
  frame(at.x, at.y, true, draw);
  frame(at.x, at.y, false, draw);
  frame(at.x, at.y, false, draw);  // the popup takes its size
  ImGuiContext& g = *ImGui::GetCurrentContext();
  // Guards the index into the popup stack; if the click did not open the combo, the test stops
  // here.
  ASSERT_EQ(g.OpenPopupStack.Size, 1);
  ImGuiWindow* popup = g.OpenPopupStack[0].Window;
  ASSERT_NE(popup, nullptr);
  // The last row lies at the bottom of the list.
  const ImVec2 last(popup->Pos.x + 20, popup->Pos.y + popup->Size.y - ImGui::GetStyle().WindowPadding.y - 4);
  frame(last.x, last.y, false, draw);
  frame(last.x, last.y, true, draw);
  frame(last.x, last.y, false, draw);
  // The value of the picked option comes back, not its index 2, and the unlisted 5 did not prevent
  // the choice.
  EXPECT_EQ(value, 7);
}

TEST_F(UiKit, SectionHeaderSpacesLettersPerCharacter) {
  const char* text = "A\xC3\x91O";  // "AÑO": three characters, four bytes
  float width = 0, item_w = 0, item_h = 0, expected = 10;
  frame(-1, -1, false, [&] {
    // The header is 10 wide plus, for each character, its width rounded up and 2.2 of spacing.
    // Stepping by bytes would split the two bytes of the middle letter and add a fourth 2.2.
    for (const char* ch : {"A", "\xC3\x91", "O"}) expected += std::ceil(ImGui::CalcTextSize(ch).x) + 2.2f;
    width = mxu_ui_section_header(text);
    item_w = ImGui::GetItemRectSize().x;
    item_h = ImGui::GetItemRectSize().y;
  });
  EXPECT_FLOAT_EQ(width, expected);
  // The width returned must also be the width of the item submitted to ImGui, or whatever is
  // placed beside the header would not line up with it.
  EXPECT_FLOAT_EQ(item_w, expected);
  EXPECT_FLOAT_EQ(item_h, ImGui::GetFontSize());
}

}  // namespace

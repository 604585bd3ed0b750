// The headless ImGui harness of the launcher's page tests, on top of the
// widget kit's fixture (tests/launcher/imgui_fixture.h): DejaVu Sans with
// Latin-1, "…", "—", "·" and "✓"; frames of a given display size at 1/60 s
// whose texts are read from ImGui's text log; child windows found by name;
// clicks through ImGui::ActivateItem on the id of a label in an id scope.
// Asserts are on, so a Begin/End mismatch ends the test.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/mxu_fonts.h"
#include "launcher/mxu_theme.h"
#include "tests/launcher/imgui_fixture.h"
#include "tests/support/test_dir.h"

namespace mxutest {

// A fresh folder, removed with everything in it.
using cyctest::TempDir;

inline const char* dejavu_sans_path() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }

struct PageFrames : ImGuiFrames {
  std::string text;  // the text log of the last frame
  // Logging turns ImGui's clipping off: timed frames over long lists go
  // without it.
  bool log_text = true;
  ImVec2 display{1280, 800};

  void SetUp() override {
    ImGuiFrames::SetUp();
    FILE* f = fopen(dejavu_sans_path(), "rb");
    ASSERT_NE(f, nullptr) << "DejaVu Sans is missing (Debian package fonts-dejavu-core)";
    fclose(f);
    // The symbol slot brings U+2713 from the same file.
    mxu_ui_setup_fonts(&theme, 1.0f, dejavu_sans_path(), nullptr, dejavu_sans_path(), nullptr, false);
    ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    for (ImWchar c : {(ImWchar)0xE9, (ImWchar)0x2026, (ImWchar)0x2014, (ImWchar)0xB7, (ImWchar)0x2713})
      ASSERT_NE(font->FindGlyphNoFallback(c), nullptr) << "glyph U+" << std::hex << (int)c;
  }

  // One frame: `draw` inside a window covering the display (no padding, no
  // title), the mouse away unless given; the text log kept in `text`.
  template <class F>
  void page_frame(F draw, ImVec2 mouse = ImVec2(-1, -1), bool down = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = display;
    io.DeltaTime = 1.0f / 60;
    io.MousePos = mouse;
    io.MouseDown[0] = down;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(display);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("page", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoResize |
                     ImGuiWindowFlags_NoMove);
    ImGui::PopStyleVar();
    if (log_text) ImGui::LogToBuffer();
    draw();
    if (log_text) {
      ImGuiContext& g = *ImGui::GetCurrentContext();
      text.assign(g.LogBuffer.c_str());
      ImGui::LogFinish();
    }
    ImGui::End();
    ImGui::Render();
  }

  // A few frames, so that children sized from their last frame settle (a
  // new child skips its first frame; nested ones settle one after another).
  template <class F>
  void settle(F draw, int frames = 5) {
    for (int i = 0; i < frames; i++) page_frame(draw);
  }

  bool shows(const char* s) const { return text.find(s) != std::string::npos; }

  // The child window whose own name is `name` ("dash_l", "mcp0" ...) that
  // was drawn in the last frame; null when there is none.
  static ImGuiWindow* child(const char* name) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    const std::string tail = std::string("/") + name + "_";
    for (ImGuiWindow* w : g.Windows) {
      if (!(w->Flags & ImGuiWindowFlags_ChildWindow) || !w->WasActive) continue;
      const std::string n = w->Name;
      const size_t at = n.rfind('/');
      if (at != std::string::npos && n.compare(at, tail.size(), tail) == 0 &&
          n.find('/', at + 1) == std::string::npos)
        return w;
    }
    return nullptr;
  }

  // The id a label gets in a window's own scope, or under a further pushed
  // string or number.
  static ImGuiID id_in(const ImGuiWindow* w, const char* label) { return ImHashStr(label, 0, w->ID); }
  static ImGuiID id_in(ImGuiID seed, const char* label) { return ImHashStr(label, 0, seed); }
  static ImGuiID scope(ImGuiID seed, int n) { return ImHashData(&n, sizeof n, seed); }
  static ImGuiID scope(const ImGuiWindow* w, int n) { return scope(w->ID, n); }

  // Activates the item on the next frame, draws that frame and one more.
  template <class F>
  void click(ImGuiID id, F draw) {
    ImGui::ActivateItem(id);
    page_frame(draw);
    page_frame(draw);
  }
};

}  // namespace mxutest

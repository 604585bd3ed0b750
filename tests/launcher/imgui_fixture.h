// A windowless Dear ImGui context for the launcher's widget tests: the atlas
// built with the launcher's fonts, frames driven with a set mouse position
// and buttons, one window to draw in.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>

#include "launcher/mxu_fonts.h"
#include "launcher/mxu_theme.h"

namespace mxutest {

// A new context of the given display size with the launcher's fonts and
// the NES theme (also made the running theme).
inline void imgui_context(MxuTheme* theme, ImVec2 display) {
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = display;
  io.DeltaTime = 1.0f / 60;
  mxu_theme_apply(theme, "nes");
  g_mxu_theme = *theme;
  mxu_ui_setup_fonts(theme, 1.0f, nullptr, nullptr, nullptr, nullptr, false);
}

// One frame: mouse at (x, y) with the left button down or up, `draw` inside
// a window of the given size at (0, 0).
template <class F>
void imgui_frame(const char* name, ImVec2 size, float x, float y, bool down, F draw) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(x, y);
  io.MouseDown[0] = down;
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(size);
  ImGui::Begin(name, nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
  draw();
  ImGui::End();
  ImGui::Render();
}

struct ImGuiFrames : ::testing::Test {
  MxuTheme theme;
  void SetUp() override { imgui_context(&theme, ImVec2(800, 600)); }
  void TearDown() override { ImGui::DestroyContext(); }
  // One frame in a 400 x 300 window named "test".
  template <class F>
  void frame(float x, float y, bool down, F draw) {
    imgui_frame("test", ImVec2(400, 300), x, y, down, draw);
  }
};

}  // namespace mxutest

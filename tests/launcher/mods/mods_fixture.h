// Headless frames of the mods page over FakeMods: a 1200 x 800 window, the
// frame's text through ImGui's log, clicks found by scanning a child window,
// and a recording URL opener (no program is ever started).
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "launcher/mods/mxu_mods_link.h"
#include "launcher/mxu_picker.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_ui.h"
#include "tests/launcher/imgui_fixture.h"
#include "tests/support/fake_mods.h"

namespace mxutest {

inline std::vector<std::string>& opened_urls() {
  static std::vector<std::string> v;
  return v;
}
inline bool& opener_answer() {
  static bool ok = true;
  return ok;
}
inline bool record_url(const char* url, std::string* error) {
  opened_urls().push_back(url);
  if (!opener_answer()) *error = "";
  return opener_answer();
}

struct ModsFrames : ::testing::Test {
  MxuTheme theme;
  std::unique_ptr<MxuLauncherState> st = std::make_unique<MxuLauncherState>();
  FakeMods mods;
  MxuModsService table;
  std::string text;  // what the last frame drew
  std::function<void()> view;
  bool (*saved_opener)(const char*, std::string*) = nullptr;

  void SetUp() override {
    imgui_context(&theme, ImVec2(1200, 800));
    unsetenv("DISPLAY");  // pickers go to the built-in browser
    memset(st.get(), 0, sizeof *st);
    saved_opener = g_mxu_url_opener;
    g_mxu_url_opener = record_url;
    opened_urls().clear();
    opener_answer() = true;
  }
  void TearDown() override {
    g_mxu_url_opener = saved_opener;
    g_mxu_picker.active = false;
    g_mxu_picker.completion = nullptr;
    ImGui::DestroyContext();
  }
  void use(const MxuModsService& t) {
    table = t;
    st->mods_service = &table;
  }
  void draw(float x = -100, float y = -100, bool down = false) {
    imgui_frame("test", ImVec2(1200, 800), x, y, down, [&] {
      ImGui::LogToBuffer();
      view();
      text = GImGui->LogBuffer.c_str();
      ImGui::LogFinish();
    });
  }
  size_t count(const char* s) const {
    size_t n = 0;
    for (size_t at = text.find(s); at != std::string::npos; at = text.find(s, at + 1)) n++;
    return n;
  }
  // Whether the frame drew a text (translated as the launcher translates).
  bool shows(const char* s) const { return text.find(mxu_ui_tr(s)) != std::string::npos; }
  // A translated format with one text.
  static std::string tr_format(const char* format, const char* arg) {
    char out[512];
    snprintf(out, sizeof out, mxu_ui_tr(format), arg);
    return out;
  }
  // The id of an item under a window: the window's seed, then each pushed
  // id, the label last.
  static ImGuiID id_in(ImGuiWindow* w, std::initializer_list<const char*> path) {
    ImGuiID seed = w->ID;
    for (const char* p : path) seed = ImHashStr(p, 0, seed);
    return seed;
  }
  // Clicks the item with this id in a child window: rows found by hovering
  // at x_probe, then hovered across until the item is met.
  bool click_id(const char* name, float x_probe, std::initializer_list<const char*> path) {
    draw();
    ImGuiWindow* c = child(name);
    if (!c) return false;
    const ImGuiID id = id_in(c, path);
    const ImVec2 pos = c->Pos, size = c->Size;
    for (float y = pos.y + 2; y < pos.y + size.y; y += 3) {
      bool row = false;
      for (float px : {x_probe, 40.0f, 120.0f, 250.0f}) {
        draw(pos.x + px, y, false);
        if ((row = GImGui->HoveredId != 0)) break;
      }
      if (!row) continue;
      for (float x = pos.x + 4; x < pos.x + size.x; x += 8) {
        draw(x, y, false);
        if (GImGui->HoveredId == id) {
          click(x, y);
          return true;
        }
      }
    }
    return false;
  }
  void click(float x, float y) {
    draw(x, y, false);
    draw(x, y, true);
    draw(x, y, false);
  }
  ImGuiWindow* child(const char* name) {
    for (ImGuiWindow* w : GImGui->Windows)
      if (strstr(w->Name, name) && w->Active) return w;
    return nullptr;
  }
  // Clicks every interactive spot of a child window, row by row (rows found
  // by hovering down x_probe), until `done` holds.
  bool click_until(const char* name, float x_probe, const std::function<bool()>& done) {
    draw();
    ImGuiWindow* c = child(name);
    if (!c) return false;
    const ImVec2 pos = c->Pos, size = c->Size;
    for (float y = pos.y + 2; y < pos.y + size.y; y += 3) {
      draw(pos.x + x_probe, y, false);
      if (!GImGui->HoveredId) continue;
      for (float x = pos.x + 4; x < pos.x + size.x; x += 12) {
        click(x, y);
        if (done()) return true;
      }
      y += 12;
    }
    return false;
  }
};

}  // namespace mxutest

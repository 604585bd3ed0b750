// The link rule, the opener and the link widget of the mods pages.
#include "launcher/mods/mxu_mods_link.h"
#include "launcher/net/mxu_net_text.h"

#include <SDL.h>
#include <imgui.h>

#include <cstdio>
#include <cstring>

#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"

namespace {

bool sdl_open_url(const char* url, std::string* error) {
  // SDL returns 0 on success. Its error text is copied, as a later SDL call may replace it.
  if (SDL_OpenURL(url) == 0) return true;
  *error = SDL_GetError();
  return false;
}

// The prefix must be lower case, as only s is folded. A shorter s ends the loop with false at its
// terminator.
bool prefix_nocase(const char* s, const char* prefix) {
  for (; *prefix; s++, prefix++) {
    char c = *s;
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    if (c != *prefix) return false;
  }
  return true;
}

ImVec4 col(const MxuColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

}  // namespace

// Replaceable pointer behind every open on these pages, links and folders alike.
bool (*g_mxu_url_opener)(const char* url, std::string* error) = sdl_open_url;

bool mxu_mods_url_safe(const char* url) {
  if (!url) return false;
  size_t skip;
  if (prefix_nocase(url, "https://")) {
    skip = 8;
  } else if (prefix_nocase(url, "http://")) {
    skip = 7;
  } else {
    return false;
  }
  if (!url[skip]) return false;
  // Refuses blanks and control bytes anywhere. The unsigned type matters: with a signed char,
  // bytes from 0x80 up would be negative and refused too.
  for (const unsigned char* p = (const unsigned char*)url; *p; p++)
    if (*p <= 0x20 || *p == 0x7f) return false;
  return true;
}

bool mxu_mods_open_link(const char* url) {
  if (!mxu_mods_url_safe(url)) return false;
  std::string error;
  if (g_mxu_url_opener(url, &error)) return true;
  fprintf(stderr, "[launcher] could not open a link: %s\n", error.empty() ? "no reason given" : error.c_str());
  return false;
}

void mxu_mods_text_clean(const char* text, char* out, size_t size) {
  if (size) mxu_net_plain(text, out, size);
}

// A replaced "#" no longer counts for the next one, so "a###b" becomes "a# #b".
void mxu_mods_label_guard(const char* text, char* out, size_t size) {
  mxu_mods_text_clean(text, out, size);
  // "##" would end the shown label and start the widget's id.
  for (size_t i = 1; out[i]; i++)
    if (out[i] == '#' && out[i - 1] == '#') out[i] = ' ';
}

bool mxu_mods_link(const char* label, const char* url, const MxuTheme* theme) {
  char shown[256];
  mxu_mods_text_clean(label, shown, sizeof shown);
  char address[300];
  mxu_mods_text_clean(url, address, sizeof address);
  // The address is judged as given, not in its cleaned form, since the given one is what would be
  // opened.
  if (!mxu_mods_url_safe(url)) {
    ImGui::TextColored(col(theme->muted), "%s", shown);
    if (ImGui::IsItemHovered())
      ImGui::SetTooltip("%s\n%s", mxu_ui_tr("This link was not opened: only http and https addresses open."), address);
    return false;
  }
  ImGui::TextColored(col(theme->header), "%s", shown);
  if (!ImGui::IsItemHovered()) return false;
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ImGui::GetWindowDrawList()->AddLine(ImVec2(a.x, b.y - 1), ImVec2(b.x, b.y - 1),
                                      ImGui::GetColorU32(col(theme->header)), 1.0f);
  ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  ImGui::SetTooltip("%s", address);
  if (!ImGui::IsMouseClicked(ImGuiMouseButton_Left)) return false;
  return mxu_mods_open_link(url);
}

void mxu_mods_text(const MxuColor& c, const char* text) {
  // Longer texts are cut to this size. The cleaned text goes through "%s", so a percent sign in it
  // stays plain text.
  char clean[1100];
  mxu_mods_text_clean(text, clean, sizeof clean);
  ImGui::TextColored(col(c), "%s", clean);
}

void mxu_mods_text_wrapped(const char* text) {
  char clean[1100];
  mxu_mods_text_clean(text, clean, sizeof clean);
  ImGui::TextWrapped("%s", clean);
}

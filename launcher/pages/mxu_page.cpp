// The panel registry and the page layouts.
//
// Sections: registry and lookup; dashboard; settings column; left ellipsis.
#include "launcher/pages/mxu_page.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"
#include "launcher/pages/mxu_page_game.h"
#include "launcher/pages/mxu_page_tpak.h"

// Places the launcher's panels on the dashboard and in the settings column, and shortens text
// without splitting a UTF-8 character. Both layouts take the current console's list of panel ids,
// resolve them through mxu_page_find_panel and draw what comes back, so an unlisted or hidden
// panel takes no space. The globals publish layout results and are set before the panels they
// describe are drawn.
float g_mxu_dash_window_height = 0.0f;
u8 g_mxu_dash_game_fill = 0;
u8 g_mxu_dash_save_fill = 0;
u8 g_mxu_settings_two_columns = 0;

// ---- registry and lookup -------------------------------------------------------------

const MxuPanelDesc g_mxu_panels[13] = {
    {"game", 0, 0, nullptr, mxu_page_game_draw},
    {"controller", 0, 1, nullptr, mxu_page_controller_draw},
    {"identity", 0, 1, mxu_page_identity_visible, mxu_page_identity_draw},
    {"save", 0, 2, mxu_page_save_visible, mxu_page_save_draw},
    {"tpak", 0, 1, mxu_page_tpak_visible, mxu_page_tpak_draw},
    {"video", 1, 0, nullptr, mxu_page_video_draw},
    {"audio", 1, 1, nullptr, mxu_page_audio_draw},
    {"input", 1, 1, mxu_page_input_visible, mxu_page_input_draw},
    {"system", 1, 1, mxu_page_system_visible, mxu_page_system_draw},
    {"solar", 1, 1, mxu_page_solar_visible, mxu_page_solar_draw},
    {"hotkeys", 1, 2, nullptr, mxu_page_hotkeys_draw},
    {"controller_config", 2, 2, nullptr, mxu_page_controller_config_draw},
    {nullptr, 0, 0, nullptr, nullptr},
};

// The id must first appear in the console's NULL-terminated list, then in the registry, and its
// visible test, if it has one, must pass; otherwise the result is NULL. The returned row belongs
// to the static table.
const MxuPanelDesc* mxu_page_find_panel(const char* const* list, const char* id, const MxuLauncherState* st) {
  if (!list || !id) return nullptr;
  bool listed = false;
  for (const char* const* p = list; *p && !listed; p++) listed = strcmp(*p, id) == 0;
  if (!listed) return nullptr;
  // The row with a null id ends this walk, so new panels go above it in the table.
  for (const MxuPanelDesc* row = g_mxu_panels; row->id; row++) {
    if (strcmp(row->id, id) != 0) continue;
    if (row->visible && !row->visible(st)) return nullptr;
    return row;
  }
  return nullptr;
}

namespace {

// Takes NULL, so a lookup result can be passed on unchecked.
void draw(const MxuPanelDesc* p, MxuLauncherState* st, const MxuTheme* t) {
  if (p && p->draw) p->draw(st, t);
}

void spacer(float h) { ImGui::Dummy(ImVec2(0, h)); }

// The tpak and identity panels below the controller, each after a gap.
void accessories(const MxuPanelDesc* tpak, const MxuPanelDesc* identity, MxuLauncherState* st, const MxuTheme* t) {
  for (const MxuPanelDesc* p : {tpak, identity}) {
    if (!p) continue;
    spacer(t->panel_gap);
    draw(p, st, t);
  }
}

// A child with a transparent background; end_child closes both.
bool child(const char* id, ImVec2 size, int flags, ImGuiWindowFlags window_flags = 0) {
  return mxu_ui_begin_child(id, size, flags, window_flags);
}
// Must run whatever child returned, because ImGui wants EndChild even for a clipped child; that is
// why callers keep it outside their if. The pop takes back the one colour pushed at the start of
// the child.
void end_child() {
  ImGui::EndChild();
  ImGui::PopStyleColor();
}

// Players the wide dashboard lays out for (psx without multitap: 2 at most).
int layout_players(const MxuLauncherState* st) {
  // Clamped to 1..8, then cut to 2 on psx with multitap at 0: a player_count of 4 gives 2 there,
  // and stays 4 once multitap is set.
  int n = st->player_count <= 0 ? 1 : std::min(st->player_count, 8);
  if (n >= 3 && st->console && !strcmp(st->console->id, "psx") && st->settings.multitap == 0) n = 2;
  return n;
}

}  // namespace

// ---- dashboard ------------------------------------------------------------------------

void mxu_page_dashboard(MxuLauncherState* st, const MxuTheme* t, int window_width) {
  // Read before any child opens, since inside one ImGui would report the child's height instead.
  g_mxu_dash_window_height = ImGui::GetWindowHeight();
  const char* const* list = st->console ? st->console->dashboard_panels : nullptr;
  const MxuPanelDesc* game = mxu_page_find_panel(list, "game", st);
  const MxuPanelDesc* ctrl = mxu_page_find_panel(list, "controller", st);
  const MxuPanelDesc* save = mxu_page_find_panel(list, "save", st);
  const MxuPanelDesc* tpak = mxu_page_find_panel(list, "tpak", st);
  const MxuPanelDesc* identity = mxu_page_find_panel(list, "identity", st);
  const float gap = t->panel_gap;

  // Narrow windows stack everything in one column, with save last.
  if (window_width < 820) {
    g_mxu_dash_game_fill = 0;
    draw(game, st, t);
    if (ctrl) {
      if (game) ImGui::Spacing();
      draw(ctrl, st, t);
    }
    for (const MxuPanelDesc* p : {tpak, identity, save}) {
      if (!p) continue;
      ImGui::Spacing();
      draw(p, st, t);
    }
    return;
  }

  // With no save panel both columns take the full remaining height, and the game panel is told to
  // fill its own.
  if (!save) {
    if (game) {
      g_mxu_dash_game_fill = 1;
      if (child("dash_l", ImVec2(400, 0), MXU_CHILD_NONE)) draw(game, st, t);
      end_child();
      // Leaves before SameLine, so the cursor is not left waiting on the game's row.
      if (!ctrl) return;
      ImGui::SameLine(0, gap);
    }
    if (!ctrl) return;
    if (child("dash_r", ImVec2(0, 0), MXU_CHILD_NONE)) {
      draw(ctrl, st, t);
      accessories(tpak, identity, st, t);
    }
    end_child();
    return;
  }

  const int players = layout_players(st);
  if (game) {
    g_mxu_dash_game_fill = 0;
    if (child("dash_l", ImVec2(400, 0), MXU_CHILD_AUTO_Y)) draw(game, st, t);
    end_child();
    if (!ctrl) return;
    ImGui::SameLine(0, gap);
  }
  if (!ctrl) return;
  if (players <= 2) {
    if (child("dash_r", ImVec2(0, 0), MXU_CHILD_AUTO_Y)) {
      draw(ctrl, st, t);
      accessories(tpak, identity, st, t);
      spacer(gap);
      draw(save, st, t);
    }
    end_child();
    return;
  }
  const float h = std::max(ImGui::GetContentRegionAvail().y, 80.0f);
  if (child("dash_r", ImVec2(0, h), MXU_CHILD_NONE, ImGuiWindowFlags_NoScrollbar)) {
    // The controller gets what remains after 300 and one gap are held back for the panels below
    // it, but at least 100. With a gap of 12, 700 available gives 388, while 380 would give 68 and
    // becomes 100.
    const float ch = std::max(100.0f, ImGui::GetContentRegionAvail().y - 300 - gap);
    if (child("dash_ctrl", ImVec2(0, ch), MXU_CHILD_NONE)) draw(ctrl, st, t);
    end_child();
    accessories(tpak, identity, st, t);
    spacer(gap);
    // Raised for this one draw and lowered right after, so it does not carry over into a later
    // frame that uses another layout.
    g_mxu_dash_save_fill = 1;
    draw(save, st, t);
    g_mxu_dash_save_fill = 0;
  }
  end_child();
}

// ---- settings column ---------------------------------------------------------------------

void mxu_page_settings_column(MxuLauncherState* st, const MxuTheme* t) {
  if (st->show_save_note) {
    ImGui::TextDisabled("%s", "Changes are saved when you press Play or close the launcher.");
    ImGui::Spacing();
  }
  const float avail = ImGui::GetContentRegionAvail().x;
  const float gap = t->panel_gap;
  const float half = (avail - gap) * 0.5f;
  const float probe = std::ceil(ImGui::CalcTextSize("Affine background smoothing").x);
  // Two columns need room for a long sample label, 150 more and three gaps in each half. With a
  // gap of 12 and a label of 200 the limit is 386: a width of 800 gives halves of 394 and splits,
  // 780 gives 384 and stays single.
  const bool two = half >= probe + 150 + 3 * gap;
  g_mxu_settings_two_columns = two;
  const float w = two ? half : avail;

  const char* const* list = st->console ? st->console->settings_panels : nullptr;
  const MxuPanelDesc* video = mxu_page_find_panel(list, "video", st);
  const MxuPanelDesc* audio = mxu_page_find_panel(list, "audio", st);
  const MxuPanelDesc* hotkeys = mxu_page_find_panel(list, "hotkeys", st);
  const bool psx = st->console && !strcmp(st->console->id, "psx");
  const ImVec2 start = ImGui::GetCursorScreenPos();

  float left_bottom = start.y, right_bottom = start.y, right_x = start.x;
  if (video) {
    // Side by side, a panel without options gets a fixed height of 240; otherwise the child grows
    // with its content.
    const bool fixed = two && !mxu_page_video_has_options(st);
    if (child("set_l", ImVec2(w, fixed ? 240.0f : 0.0f), fixed ? MXU_CHILD_NONE : MXU_CHILD_AUTO_Y)) draw(video, st, t);
    end_child();
    // The item rectangle is that of the child just closed, so it has to be read before anything
    // else is submitted.
    left_bottom = ImGui::GetItemRectMax().y;
    if (audio) {
      if (two)
        ImGui::SameLine(0, gap);
      else
        ImGui::SetCursorScreenPos(ImVec2(start.x, left_bottom + gap));
    }
  }
  // Video has already moved the cursor, so this is the left edge of audio's column; later panels
  // line up under it. When stacked it equals start.x.
  right_x = ImGui::GetCursorScreenPos().x;
  if (audio) {
    const bool fixed = two && !mxu_page_audio_has_options(st);
    if (child("set_r", ImVec2(w, fixed ? 240.0f : 0.0f), fixed ? MXU_CHILD_NONE : MXU_CHILD_AUTO_Y)) draw(audio, st, t);
    end_child();
    right_bottom = ImGui::GetItemRectMax().y;
  }

  bool taken_any = false, hotkeys_drawn = false;
  for (const char* const* p = list; p && *p; p++) {
    const char* id = *p;
    if (!*id || !strcmp(id, "video") || !strcmp(id, "audio")) continue;
    const bool is_hotkeys = !strcmp(id, "hotkeys");
    // Only psx draws hotkeys inside this loop, in list order; elsewhere it is left for the last
    // line of the function.
    if (is_hotkeys && !psx) continue;
    const MxuPanelDesc* panel = mxu_page_find_panel(list, id, st);
    if (!panel || (panel->column != 1 && !is_hotkeys)) continue;
    taken_any = true;
    hotkeys_drawn |= is_hotkeys;
    if (audio) {
      // ImGui returns the cursor to the window's left edge after each child, so every further
      // panel is placed by hand below the previous one.
      ImGui::SetCursorScreenPos(ImVec2(right_x, right_bottom + gap));
      char name[48];
      // Each child needs its own ImGui id; "input" becomes "set_r_input".
      snprintf(name, sizeof name, "set_r_%s", id);
      if (child(name, ImVec2(w, 0), MXU_CHILD_AUTO_Y)) draw(panel, st, t);
      end_child();
      right_bottom = ImGui::GetItemRectMax().y;
    } else {
      draw(panel, st, t);
    }
  }
  // Moves back to the left edge below the taller column, so hotkeys cannot overlap either one.
  if (taken_any && audio) ImGui::SetCursorScreenPos(ImVec2(start.x, std::max(left_bottom, right_bottom) + gap));
  if (hotkeys && !hotkeys_drawn) draw(hotkeys, st, t);
}

// ---- left ellipsis -------------------------------------------------------------------------

namespace {

// Rounds up to whole pixels: 10.2 becomes 11, while 10.0 stays 10. Passing false keeps any "##" in
// the measurement, and -1 turns wrapping off.
int whole_width(const char* s, const char* end = nullptr) {
  return (int)(ImGui::CalcTextSize(s, end, false, -1.0f).x + 0.99999f);
}

bool utf8_continuation(char c) { return ((unsigned char)c & 0xC0) == 0x80; }

}  // namespace

// size must be at least 1, as size - 1 would wrap at zero. A character that does not fit whole is
// dropped.
void mxu_page_copy_cut(char* out, size_t size, const char* s) {
  const size_t n = mxu_page_utf8_prefix(s, size - 1);
  memcpy(out, s, n);
  out[n] = 0;
}

// Called before drawing each cell. With per_row 3, cells 1 and 2 join the row and cell 3 starts a
// new one after a gap; per_row must not be zero.
void mxu_page_grid_place(int index, int per_row, float gap) {
  if (index <= 0) return;
  if (index % per_row)
    ImGui::SameLine(0, gap);
  else
    ImGui::Dummy(ImVec2(0, gap));
}

// The result points into path. NULL, or a path ending in a separator, gives an empty string.
const char* mxu_page_file_name(const char* path) {
  const char* s = path ? path : "";
  for (const char* p = s; *p; p++)
    if (*p == '/' || *p == '\\') s = p + 1;
  return s;
}

// s[n] is the first byte left out; while it continues a character, the cut moves back. For the
// bytes 61 C3 A9 and n = 2 the result is 1.
size_t mxu_page_utf8_prefix(const char* s, size_t n) {
  const size_t len = strlen(s);
  if (n >= len) return len;
  while (n > 0 && utf8_continuation(s[n])) n--;
  return n;
}

// Keeps the end of the text behind an ellipsis, dropping as few leading characters as the width
// and the buffer allow. If no tail fits, the ellipsis stands alone, even when it is wider than
// max_width.
char* mxu_ui_ellipsize_left(const char* text, float max_width, char* out, size_t size) {
  if (!out || size == 0) return out;
  const char* s = text ? text : "";
  if (max_width >= (float)whole_width(s)) {
    mxu_page_copy_cut(out, size, s);
    return out;
  }
  static const char kDots[] = "\xE2\x80\xA6";  // …
  const size_t len = strlen(s);
  // The tail is built whole (any length), so the file name at the end is
  // never cut; tails too long for out count as not fitting.
  std::string tail;
  auto fits = [&](size_t i) {
    // The ellipsis takes 3 bytes and the terminator 1, so a 16-byte buffer holds a tail of at most
    // 12.
    if (3 + (len - i) > size - 1) return false;
    tail.assign(kDots);
    tail.append(s + i, len - i);
    return max_width >= (float)whole_width(tail.c_str(), tail.c_str() + tail.size());
  };
  // Dropping more leading bytes never widens the rest, so the first tail
  // that fits is found by halving, over starts of characters only.
  std::vector<size_t> starts;
  // Starts at 1 because the whole text has already failed to fit.
  for (size_t i = 1; i < len; i++)
    if (!utf8_continuation(s[i])) starts.push_back(i);
  size_t lo = 0, hi = starts.size();
  // Starts before lo are known not to fit and those from hi on are known to fit, until the two
  // meet.
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (fits(starts[mid]))
      hi = mid;
    else
      lo = mid + 1;
  }
  // The call to fits also rebuilds tail, which still holds the last start tried and not
  // necessarily the one at lo.
  if (lo < starts.size() && fits(starts[lo]))
    mxu_page_copy_cut(out, size, tail.c_str());
  else
    mxu_page_copy_cut(out, size, kDots);
  return out;
}

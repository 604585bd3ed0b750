// The dashboard's "controller" panel and the input source chooser.
//
// Sections: helpers; the panel body and the player tabs; the player card and
// its pad-type toggle; the source chooser and its arcade-style entry; the
// local netplay seat.
#include "launcher/pages/mxu_page_controller.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/arcade_draw.h"
#include "launcher/binds/mxu_binds.h"
#include "launcher/binds/mxu_binds_snes.h"
#include "launcher/binds/pad_binds.h"
#include "launcher/mxu_backend.h"
#include "launcher/mxu_input.h"
#include "launcher/mxu_model.h"
#include "launcher/mxu_platform.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"
#include "launcher/net/mxu_net.h"
#include "launcher/pages/mxu_page_tpak.h"

// Draws the dashboard's player cards and lets each player pick an input source. This tab index
// selects the one card shown per frame; the body brings it back into range before use, and the tab
// buttons change it. The card opens the source chooser, which writes a choice into both the live
// state and the settings and then calls the input code to take it up. The chooser can also be
// drawn on an arcade canvas. Players count from 0 here, but the binding calls take seats from 1.
int g_mxu_player_tab = 0;

// ---- helpers ---------------------------------------------------------------------------

namespace {

ImVec4 v4(const MxuColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// The per-player arrays are indexed with this result, so a caller's bad player number lands on the
// first or last of eight entries.
int clamp_player(int p) { return std::clamp(p, 0, 7); }

bool is_console(const MxuLauncherState* st, const char* id) {
  return st->console && st->console->id && !strcmp(st->console->id, id);
}

// A console's own list replaces the built-in Analog and D-Pad pair, and with it the rule that ties
// a keyboard player to the D-Pad.
bool has_pad_type_list(const MxuLauncherState* st) {
  return st->console && st->console->pad_types && st->console->pad_type_count > 0;
}

// Players the layout shows: the player count, but two on psx without the
// multitap.
int layout_count(const MxuLauncherState* st) {
  // On psx a count of 4 without the multitap becomes 2, while 1 stays 1. The tabs and the
  // chooser's in-use test share this number, so a hidden player does not block a pad.
  int n = std::clamp((int)st->player_count, 1, 8);
  if (is_console(st, "psx") && n >= 3 && !st->settings.multitap) n = 2;
  return n;
}

void refresh_all_labels(MxuLauncherState* st) {
  // Seats here run from 1 to 8, one more than the player index used elsewhere.
  for (int seat = 1; seat <= 8; seat++) mxu_binds_label(st, seat);
}

// A button face: the three colours and the text colour (four pushes).
void push_face(const MxuColor& normal, const MxuColor& hovered, const MxuColor& pressed, const MxuColor& text) {
  ImGui::PushStyleColor(ImGuiCol_Button, v4(normal));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, v4(hovered));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, v4(pressed));
  ImGui::PushStyleColor(ImGuiCol_Text, v4(text));
}

}  // namespace

// ---- the panel body and the player tabs ------------------------------------------------

void mxu_page_controller_draw(MxuLauncherState* st, const MxuTheme* t) { mxu_page_controller_body(st, t); }

void mxu_page_controller_body(MxuLauncherState* st, const MxuTheme* t) {
  // With paks the tpak panel carries the players.
  if (st->opt_pak) return;
  const int n = layout_count(st);
  // The layout can shrink between frames: with the fourth tab open, turning the multitap off
  // leaves two players, and the index 3 falls back to the first.
  if (g_mxu_player_tab < 0 || g_mxu_player_tab >= n) g_mxu_player_tab = 0;
  if (n > 1) {
    mxu_page_controller_player_tabs(st, t, n);
    ImGui::Dummy(ImVec2(0, t->item_gap));
  }
  const int p = g_mxu_player_tab;
  float w = ImGui::GetContentRegionAvail().x;
  const float gap = t->panel_gap;
  const bool has_port = p < mxu_model_port_count(st);
  // Each half must keep at least 300 pixels. With a gap of 12 the split starts at 612; below that
  // the second card goes underneath at full width.
  const bool two_columns = has_port && w >= gap + 600;
  if (two_columns) w = (w - gap) / 2;
  // The port test comes first, so the pak kind is looked up just for players that have a port. A
  // kind without a draw function gets no second card.
  const bool pak_card = has_port && mxu_page_tpak_kind(st, p)->draw != nullptr;
  if (mxu_ui_begin_child("pc", ImVec2(w, 0), MXU_CHILD_AUTO_Y, 0)) mxu_page_controller_player_panel(st, t, p, w);
  ImGui::EndChild();
  ImGui::PopStyleColor();
  if (pak_card) {
    if (two_columns)
      ImGui::SameLine(0, gap);
    else
      ImGui::Dummy(ImVec2(0, gap));
    mxu_page_tpak_tabs(st, t, p, w);
  }
}

void mxu_page_controller_player_tabs(MxuLauncherState* st, const MxuTheme* t, int count) {
  if (count <= 0) return;
  const float avail = ImGui::GetContentRegionAvail().x;
  // Tabs share the row but stop growing at 120 pixels. With 400 available, two tabs would get 198
  // and are held at 120, while eight get (400 - 28) / 8 = 46.5.
  const float bw = std::min(120.0f, (avail - 4.0f * (float)(count - 1)) / (float)count);
  for (int i = 0; i < count; i++) {
    if (i > 0) ImGui::SameLine(0, 4);
    const bool selected = i == g_mxu_player_tab;
    if (selected)
      push_face(t->accent, t->accent, t->accent, t->button_text);
    else
      push_face(t->frame_color, t->frame_hover_color, t->accent,
                st->settings.input_source[clamp_player(i)] != 0 ? t->text_color : t->muted);
    char label[64];
    snprintf(label, sizeof label, "%s %d###ptab%d", mxu_ui_tr("PLAYER"), i + 1, i);
    // The colours of this frame were already chosen from the old index, so the highlight moves
    // fully on the next frame.
    if (ImGui::Button(label, ImVec2(bw, 30))) g_mxu_player_tab = i;
    // Matches the four pushes of push_face; both branches above go through it, so one count serves
    // either.
    ImGui::PopStyleColor(4);
  }
}

// ---- the player card and the pad-type toggle -------------------------------------------

void mxu_page_controller_player_panel(MxuLauncherState* st, const MxuTheme* t, int player, float width) {
  const int p = clamp_player(player);
  MxuLauncherSettings& s = st->settings;
  char title[96];
  // In netplay the first card shows the seat held in the session, not the local number: seat 2
  // reads "PLAYER 3 / NETPLAY".
  if (p == 0 && st->netplay_enabled)
    snprintf(title, sizeof title, "%s %d / %s", mxu_ui_tr("PLAYER"), mxu_page_controller_net_seat(st) + 1,
             mxu_ui_tr("NETPLAY"));
  else
    snprintf(title, sizeof title, "%s %d", mxu_ui_tr("PLAYER"), p + 1);
  char child_id[16];
  snprintf(child_id, sizeof child_id, "player%d", p);
  if (mxu_ui_begin_child(child_id, ImVec2(width, 0), MXU_CHILD_BORDER | MXU_CHILD_BACKGROUND | MXU_CHILD_AUTO_Y, 0)) {
    ImGui::PushID(p);
    mxu_ui_section_header(title);

    // The picture: digital for a D-pad (or a keyboard player where the pad
    // type follows the source), else analog; one picture without the pair.
    const MxuConsoleDesc* c = st->console;
    const MxuTexture* tex = &g_mxu_textures.pad;
    if (c && c->pad_picture_analog) {
      const bool digital = (s.input_source[p] == 1 && !has_pad_type_list(st)) || s.pad_type[p] == 2;
      tex = digital ? &g_mxu_textures.pad_digital : &g_mxu_textures.pad_analog;
    }
    float fitted = 120;
    // Works out the drawn width in advance so that the picture can be centred. At 256 by 128 the
    // width limits the scale and gives 120; at 200 by 260 the height does, with 0.3, and gives 60.
    // An unloaded texture with no size keeps 120 and avoids a division by zero.
    if (tex->width > 0 && tex->height > 0)
      fitted = (float)tex->width * std::min(120.0f / (float)tex->width, 78.0f / (float)tex->height);
    // Measured before the cursor moves to centre the picture, because the toggle, combo and button
    // row below need the full width.
    const float avail = ImGui::GetContentRegionAvail().x;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (avail - fitted) / 2));
    mxu_ui_image_fit(tex, 120, 78);
    ImGui::Dummy(ImVec2(0, 6));

    if (st->pad_type_select && st->pad_type_toggle) {
      mxu_page_controller_analog_toggle(st, t, p, avail);
      ImGui::Dummy(ImVec2(0, 6));
    }

    ImGui::SetNextItemWidth(avail);
    if (ImGui::BeginCombo("##src", mxu_ui_tr(mxu_input_device_label(st, p)))) {
      mxu_page_controller_source_combo(st, p, nullptr);
      ImGui::EndCombo();
    }
    ImGui::Dummy(ImVec2(0, 4));

    const float bw = (avail - t->item_gap) / 2;
    if (ImGui::Button(mxu_ui_tr("Configure"), ImVec2(bw, 32))) {
      // The configuration page opens for the player stored here, so both fields are set in the
      // same click.
      st->bind_player = p;
      st->page = MXU_PAGE_CONTROLLER_CONFIG;
    }
    // The status dot and its word, centred in the other half of the row.
    // Placed from the button's rectangle on a fresh line, so no baseline
    // offset of the button's line moves the text.
    const ImVec2 row_min = ImGui::GetItemRectMin();
    // Saved because the status is placed by hand; restoring it below lets the following rows
    // continue under the button as if nothing had been drawn.
    const ImVec2 after = ImGui::GetCursorScreenPos();
    const bool assigned = s.input_source[p] != 0;
    const char* word = mxu_ui_tr(assigned ? "connected" : "not assigned");
    const ImVec4 colour = v4(assigned ? t->ok_color : t->muted);
    const float fh = ImGui::GetFontSize();
    // The dot is 10 wide and 8 separates it from the word. With a word of 60 the block is 78, so
    // in a half of 150 it starts 36 pixels in. A block wider than the half starts at its left edge
    // and does not run back over the button.
    const float block = 10 + 8 + ImGui::CalcTextSize(word).x;
    const float half_x = row_min.x + bw + t->item_gap;
    const ImVec2 start(half_x + std::max(0.0f, (avail - bw - t->item_gap - block) / 2), row_min.y + (32 - fh) / 2);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 centre(start.x + 5, start.y + fh / 2);
    if (assigned)
      dl->AddCircleFilled(centre, 5, ImGui::ColorConvertFloat4ToU32(colour));
    else
      dl->AddCircle(centre, 4.5f, ImGui::ColorConvertFloat4ToU32(colour), 0, 1.5f);
    ImGui::SetCursorScreenPos(ImVec2(start.x + 10 + 8, start.y));
    ImGui::TextColored(colour, "%s", word);
    ImGui::SetCursorScreenPos(after);

    if (p < mxu_model_port_count(st)) {
      ImGui::Dummy(ImVec2(0, 6));
      mxu_page_tpak_kind_combo(st, p, avail);
    }
    ImGui::PopID();
  }
  ImGui::EndChild();
  ImGui::PopStyleColor();
}

void mxu_page_controller_analog_toggle(MxuLauncherState* st, const MxuTheme* t, int player, float width) {
  static const MxuPadTypeRow kBuiltIn[2] = {{1, "Analog", 0}, {2, "D-Pad", 0}};
  const int p = clamp_player(player);
  MxuLauncherSettings& s = st->settings;
  // Decides which rows are used and which rules apply: listed ids are stored as they are, while
  // the built-in pair is limited to 1 and 2 and refuses Analog for a keyboard player.
  const bool listed = has_pad_type_list(st);
  const MxuPadTypeRow* rows = listed ? st->console->pad_types : kBuiltIn;
  const int n = listed ? std::min((int)st->console->pad_type_count, 8) : 2;
  // Divides what is left after the 4-pixel gaps: two buttons in 204 pixels get 100 each. n is at
  // least 1 here, since an empty list falls back to the built-in pair.
  const float bw = (width - 4.0f * (float)(n - 1)) / (float)n;
  // Players beyond the second share the second player's entry.
  const int target = std::min(p, 1);
  for (int i = 0; i < n; i++) {
    if (i > 0) ImGui::SameLine(0, 4);
    ImGui::PushID(i);
    const bool locked = !listed && s.input_source[p] == 1 && rows[i].id == 1;  // a keyboard has no sticks
    if (locked)
      push_face(t->frame_color, t->frame_color, t->frame_color, t->muted);
    else if (rows[i].id == s.pad_type[p])
      push_face(t->accent, t->accent, t->accent, t->button_text);
    else
      push_face(t->frame_color, t->frame_hover_color, t->accent, t->text_color);
    if (locked) ImGui::BeginDisabled();
    const bool clicked = ImGui::Button(mxu_ui_tr(rows[i].label), ImVec2(bw, 28));
    // Ends the disabled scope before the colours and the id are popped, in reverse order of the
    // pushes, and before the continue below can skip the rest of the loop.
    if (locked) ImGui::EndDisabled();
    ImGui::PopStyleColor(4);
    ImGui::PopID();
    if (!clicked || !st->pad_type_select || !st->pad_type_toggle) continue;
    const i32 id = rows[i].id;
    if (listed)
      s.pad_type[target] = id;  // a listed id by construction
    else if (!(s.input_source[target] == 1 && id != 2))
      s.pad_type[target] = std::clamp(id, 1, 2);
  }
}

// ---- the source chooser ----------------------------------------------------------------

bool mxu_page_controller_arcade_selectable(const ArcadeCanvas* canvas, const char* label, bool selected) {
  // Without a canvas this is an ordinary ImGui row with its usual selected highlight. The canvas
  // path passes false instead and marks the current choice by giving it the default focus.
  if (!canvas) return ImGui::Selectable(label, selected);
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 50 * canvas->scale);
  const bool clicked = ImGui::Selectable(arcade_label(canvas->language, label).c_str(), false);
  if (selected) ImGui::SetItemDefaultFocus();
  // The scale is a divisor below, so a zero scale draws no cursor.
  if (ImGui::IsItemHovered() && canvas->scale > 0) {
    // Drawn into the chooser's own window, above the screen behind it.
    ArcadeCanvas here = *canvas;
    here.draw_list = ImGui::GetWindowDrawList();
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    // Turns screen pixels back into canvas units. With an origin of 20 and a scale of 2, a row
    // starting at 260 gives (260 - 20) / 2 = 120. The y value is the row's middle.
    arcade_draw_cursor(&here, (a.x - canvas->origin_x) / canvas->scale,
                       ((a.y + b.y) / 2 - canvas->origin_y) / canvas->scale);
  }
  return clicked;
}

bool mxu_page_controller_add_device(MxuPadChoiceList* list, const char* guid, const char* name, i32 instance_id,
                                    bool connected) {
  // A full list of 32 rows or a pad without a GUID is refused, since the GUID is what rows are
  // compared by.
  if (!list || !guid || !guid[0] || list->count >= 32) return false;
  // The first row with a GUID wins and later ones are dropped. build_choices relies on this order
  // to keep a remembered name over the plain device name.
  for (int i = 0; i < list->count; i++)
    if (!strcmp(list->rows[i].guid, guid)) return false;
  MxuPadChoice& r = list->rows[list->count++];
  mxu_model_copy_text(r.guid, sizeof r.guid, guid);
  mxu_model_copy_text(r.label, sizeof r.label, name ? name : "");
  r.instance_id = instance_id;
  r.connected = connected;
  return true;
}

namespace {

// The connected pad with this GUID, null when none.
const MxuPadDevice* connected_pad(const char* guid) {
  // An empty GUID must not match, or a player without a pad could be paired with a device that
  // reports none.
  if (!guid || !guid[0]) return nullptr;
  for (int i = 0; i < std::min<int>(g_mxu_pad_device_count, MXU_PAD_MAX); i++)
    if (!strcmp(g_mxu_pad_devices[i].guid, guid)) return &g_mxu_pad_devices[i];
  return nullptr;
}

void clear_pad(MxuLauncherState* st, int player) {
  const int p = clamp_player(player);
  // Wipes the live fields and the saved ones together, so that neither keeps pointing at the old
  // pad. The callers set input_source first, because the input call at the end should see the
  // finished choice.
  st->pad_instance[p] = 0;
  st->settings.pad_device[p] = 0;
  st->pad_names[p][0] = 0;
  st->settings.pad_guid[p][0] = 0;
  mxu_input_toggle_player_device(st, player);
}

void choose_pad(MxuLauncherState* st, int p, i32 instance_id, const char* name, const char* guid) {
  st->pad_instance[p] = instance_id;
  // Stored one higher so that 0 can mean no pad: instance 0 is saved as 1. The nes list below
  // compares with the same offset.
  st->settings.pad_device[p] = instance_id + 1;
  st->settings.input_source[p] = 2;
  mxu_model_copy_text(st->pad_names[p], sizeof st->pad_names[p], name);
  mxu_model_copy_text(st->settings.pad_guid[p], sizeof st->settings.pad_guid[p], guid);
  // Comes last, after the source, name and GUID are all in place for this player.
  mxu_input_toggle_player_device(st, p);
}

// The list of the consoles other than nes: remembered psx profiles and the
// player's own pad first, then every connected pad.
void build_choices(const MxuLauncherState* st, int p, MxuPadChoiceList* list) {
  list->count = 0;
  const MxuLauncherSettings& s = st->settings;
  if (is_console(st, "psx")) {
    const char* ini = mxu_binds_input_ini_path();
    const int profiles = pad_binds_psx_profile_count(ini);
    for (int k = 0; k < profiles; k++) {
      char guid[40] = "", name[64] = "";
      // A profile that cannot be read is skipped and the numbering goes on, so one bad entry does
      // not hide the rest.
      if (!pad_binds_psx_display_name(ini, k, guid, name)) continue;
      const MxuPadDevice* d = connected_pad(guid);
      const char* label = name;
      // A name the user gave stays. Otherwise a connected pad shows its own name, unless that is
      // just the generic "Gamepad", in which case the remembered one is kept.
      if (d && !pad_binds_psx_name_custom(ini, guid) && strcmp(d->name, "Gamepad") != 0) label = d->name;
      mxu_page_controller_add_device(list, guid, label, d ? d->instance_id : 0, d != nullptr);
    }
    // Keeps the player's current pad in the list even when it is unplugged and has no profile;
    // otherwise the active choice would vanish from the chooser.
    if (s.input_source[p] == 2 && s.pad_guid[p][0]) {
      const MxuPadDevice* d = connected_pad(s.pad_guid[p]);
      mxu_page_controller_add_device(list, s.pad_guid[p], st->pad_names[p], d ? d->instance_id : st->pad_instance[p],
                                     d != nullptr);
    }
  }
  // Pads already listed above are rejected by their GUID, so this adds just the new ones.
  for (int i = 0; i < std::min<int>(g_mxu_pad_device_count, MXU_PAD_MAX); i++) {
    const MxuPadDevice& d = g_mxu_pad_devices[i];
    mxu_page_controller_add_device(list, d.guid, d.name, d.instance_id, true);
  }
  for (int i = 0; i < list->count; i++) {
    char* label = list->rows[i].label;
    // Runs after the rows from each source are in, so an empty or generic name reads the same
    // wherever it came from.
    if (!label[0] || !strcmp(label, "Gamepad")) mxu_model_copy_text(label, sizeof list->rows[i].label, "Controller");
  }
}

// The per-family work after a pad of the list was chosen.
void after_choice(MxuLauncherState* st, int p) {
  if (is_console(st, "psx")) {
    const char* ini = mxu_binds_input_ini_path();
    const char* guid = st->settings.pad_guid[p];
    if (guid[0]) {
      char custom[64] = "";
      if (pad_binds_psx_name_custom(ini, guid)) pad_binds_psx_custom_name(ini, guid, custom);
      // custom stays empty when the pad has no name of its own, and then the label copied by
      // choose_pad is kept.
      if (custom[0] && strcmp(custom, "Gamepad") != 0)
        mxu_model_copy_text(st->pad_names[p], sizeof st->pad_names[p], custom);
      // The dead zone belongs to the pad, not the player, so it is loaded again with each choice.
      st->settings.deadzone[p] = pad_binds_psx_deadzone(ini, guid);
    }
    mxu_binds_label(st, p + 1);
    refresh_all_labels(st);
  } else if (is_console(st, "n64")) {
    refresh_all_labels(st);
  } else if (is_console(st, "snes")) {
    // Applied before the labels are refreshed, so that they show the bindings of the newly chosen
    // pad.
    mxu_binds_snes_apply_controller_profile(st, p + 1);
    refresh_all_labels(st);
  }
}

}  // namespace

void mxu_page_controller_source_combo(MxuLauncherState* st, int player, const ArcadeCanvas* canvas) {
  const int p = clamp_player(player);
  MxuLauncherSettings& s = st->settings;
  const bool arcade = st->arcade_hook != nullptr;
  const bool psx = is_console(st, "psx");
  const char* none_text = arcade ? "NINGUNA" : mxu_ui_tr("None");
  const char* keyboard_text = arcade ? "TECLADO" : mxu_ui_tr("Keyboard");
  const char* no_pad_text = arcade ? "SIN MANDO CONECTADO" : mxu_ui_tr("(no gamepad connected)");

  if (mxu_page_controller_arcade_selectable(canvas, none_text, s.input_source[p] == 0)) {
    // The source is changed before clear_pad, which ends by telling the input code about the
    // player.
    s.input_source[p] = 0;
    clear_pad(st, p);
    if (psx) refresh_all_labels(st);
  }
  // The mouse entries are for the first player alone. They split the keyboard choice in two, both
  // with source 1, and mouse_enabled tells which of them is marked.
  if (st->opt_mouse && p == 0) {
    if (ImGui::Selectable(mxu_ui_tr("Keyboard + Mouse"), s.input_source[p] == 1 && s.mouse_enabled)) {
      s.input_source[p] = 1;
      clear_pad(st, p);
      s.mouse_enabled = 1;
    }
    if (ImGui::Selectable(mxu_ui_tr("Keyboard"), s.input_source[p] == 1 && !s.mouse_enabled)) {
      s.input_source[p] = 1;
      clear_pad(st, p);
      s.mouse_enabled = 0;
    }
  } else if (mxu_page_controller_arcade_selectable(canvas, keyboard_text, s.input_source[p] == 1)) {
    s.input_source[p] = 1;
    clear_pad(st, p);
    if (psx) refresh_all_labels(st);
  }

  const int devices = std::min<int>(g_mxu_pad_device_count, MXU_PAD_MAX);
  if (is_console(st, "nes")) {
    for (int i = 0; i < devices; i++) {
      const MxuPadDevice d = g_mxu_pad_devices[i];  // a copy: choosing may not move it, but the list can
      // Compares the instance first: instance 3 matches a stored 4. With a stored 0 the saved GUID
      // decides, so a remembered pad is still marked before it has an instance.
      const bool selected = s.input_source[p] == 2 && (s.pad_device[p] == d.instance_id + 1 ||
                                                      (s.pad_device[p] == 0 && !strcmp(s.pad_guid[p], d.guid)));
      ImGui::PushID(i);
      if (mxu_page_controller_arcade_selectable(canvas, d.name, selected)) choose_pad(st, p, d.instance_id, d.name, d.guid);
      ImGui::PopID();
    }
    if (devices == 0) {
      ImGui::BeginDisabled();
      mxu_page_controller_arcade_selectable(canvas, no_pad_text, false);
      ImGui::EndDisabled();
    }
    // nes lists connected pads directly, without the profile list, the in-use test or the
    // after_choice step used below.
    return;
  }

  static MxuPadChoiceList list;  // rebuilt every time the popup draws
  build_choices(st, p, &list);
  const int players = layout_count(st);
  for (int i = 0; i < list.count; i++) {
    const MxuPadChoice r = list.rows[i];
    bool in_use = false;
    // A pad held by another shown player is greyed out. If player 2 uses a GUID, player 1 sees
    // that row disabled, while player 2 can still pick it again.
    for (int q = 0; q < players; q++)
      if (q != p && s.input_source[q] == 2 && s.pad_guid[q][0] && !strcmp(s.pad_guid[q], r.guid)) in_use = true;
    char text[160];
    if (r.connected)
      snprintf(text, sizeof text, "%s", r.label);
    else
      snprintf(text, sizeof text, "%s %s", r.label, mxu_ui_tr("(disconnected)"));
    // Two pads of one model can have the same label, so the row number keeps their ids apart.
    ImGui::PushID(i);
    if (in_use) ImGui::BeginDisabled();
    const bool clicked = ImGui::Selectable(text, s.input_source[p] == 2 && !strcmp(s.pad_guid[p], r.guid));
    if (in_use) ImGui::EndDisabled();
    ImGui::PopID();
    if (clicked && !in_use) {  // ImGui 1.86 still activates disabled rows through navigation
      // The order matters: after_choice reads the GUID that choose_pad has just stored and may
      // replace the name it copied.
      choose_pad(st, p, r.instance_id, r.label, r.guid);
      after_choice(st, p);
    }
  }
  if (list.count == 0) {
    ImGui::BeginDisabled();
    ImGui::Selectable(mxu_ui_tr("(no gamepad connected)"));
    ImGui::EndDisabled();
  }
}

// ---- the local netplay seat ------------------------------------------------------------

int mxu_page_controller_net_seat(const MxuLauncherState* st) {
  MxuNetService* ns = mxu_net_ready(st);
  // Seat 0 is the answer whenever the seat cannot be told: no service, no usable name or no
  // matching member.
  if (!ns) return 0;
  MxuLaunchRecord record;
  // A valid launch record is preferred to the lobby search, which has just the player's name to go
  // by.
  if (mxu_net_get_launch_record(st, &record) && record.valid && record.slot >= 0) return record.slot;
  const char* name = st->settings.player_name;
  // An empty saved name falls back to the service's default, if it offers one; the result may
  // still be null or empty, which the next test catches.
  if (!name[0] && ns->get_default_player_name) name = ns->get_default_player_name(ns->user_data);
  if (!ns->member_count || !ns->get_member || !name || !name[0]) return 0;
  const int n = ns->member_count(ns->user_data);
  for (int i = 0; i < n; i++) {
    MxuLobbyMember m;
    // The first member with exactly this name wins. A member without an assigned seat, marked by a
    // negative value, counts by list position: the third entry gives 2.
    if (mxu_net_get_member(st, i, &m) && !strcmp(m.name, name)) return m.seat >= 0 ? m.seat : i;
  }
  return 0;
}

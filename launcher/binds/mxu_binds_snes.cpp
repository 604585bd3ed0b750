// config.ini's hotkeys, snes-family pad map and controller profiles.
#include "launcher/binds/mxu_binds_snes.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/binds/mxu_binds.h"
#include "launcher/binds/mxu_ini.h"
#include "launcher/mxu_state.h"

// Keeps the launcher's hotkey labels, pad maps and controller profiles in step with config.ini.
// Reads go through scan_section, which reads the file anew on each call and hands matching key
// lines to a callback; writes go through mxu_ini_set_value one key at a time, so no parsed copy is
// held between calls. A pad map has two orders: the file's slot order, used for reading and
// writing, and the page's row order, reached through MxuSnesRowSlot. A profile is a copy of one
// player's map plus dead zone and name, stored under the pad's GUID; applying it writes the map
// back into [GamepadMap].
const char* const MxuHotkeyNames[18] = {
    "Fullscreen",   "Reset",        "Pause",         "PauseDimmed",   "Turbo",         "WindowBigger",
    "WindowSmaller", "VolumeUp",    "VolumeDown",    "DisplayPerf",   "ToggleRenderer", "SolarBrighter",
    "SolarDimmer",  "SolarLive",    "Rewind",        "SaveStateMenu", "OpenLauncher",  "TurboToggle"};
// Rows 0..3 match their slots, rows 4..9 take slots 6..11, and the last two swap: row 10 is slot 5
// (Start by default), row 11 is slot 4 (Back). Each slot must appear exactly once, or an input
// becomes unreachable from the page.
const int32_t MxuSnesRowSlot[12] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 5, 4};

namespace {

// Indexed like MxuHotkeyNames, so both lists must keep the same order. An empty default gives an
// empty label, while a key set to None in the file gives "(unbound)".
const char* const kHotkeyDefaults[18] = {"Alt+Return", "Ctrl+R", "Shift+P", "P", "Tab", "", "", "Keypad +", "Keypad -",
                                         "F",          "R",      "",        "",  "",    "F8", "F7", "Ctrl+L", "F9"};
// In file slot order, not page order; the position alone says which input an entry belongs to.
const char* const kPadDefaults[12] = {"DpadUp", "DpadDown", "DpadLeft", "DpadRight", "Back", "Start",
                                      "B",      "A",        "Y",        "X",         "Lb",   "Rb"};

const char* config_path() { return mxu_binds_path_or(g_mxu_binds_config_path, "config.ini"); }

// Text that does not fit is cut to size - 1 bytes and is still terminated.
void copy_text(char* dst, size_t size, const std::string& src) { snprintf(dst, size, "%s", src.c_str()); }

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_tail(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string cut_tail(std::string s) {
  while (!s.empty() && is_tail(s.back())) s.pop_back();
  return s;
}

std::string skip_lead(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && is_blank(s[i])) i++;
  return s.substr(i);
}

// Calls `fn` (key, raw value after "=") for each key line of `section`
// (ignoring case) until it returns true. ";" opens a comment only when
// `semicolon`; config.ini's own values may start with one.
template <class Fn>
bool scan_section(const char* section, bool semicolon, Fn fn) {
  std::vector<std::string> lines;
  if (mxu_binds_read_lines(config_path(), &lines) != MXU_READ_OK) return false;
  // Lines before the first header belong to no section. A section that occurs twice is read in
  // both places.
  bool in = false;
  for (const std::string& raw : lines) {
    const std::string l = cut_tail(skip_lead(raw));
    if (l.empty() || l[0] == '#' || (semicolon && l[0] == ';')) continue;
    if (l[0] == '[') {
      const size_t close = l.find(']');
      // The name starts after "[", so its length is one less than the position of "]": in
      // "[KeyMap]" that is 7 - 1 = 6. Without "]" the rest of the line is the name.
      const size_t n = close == std::string::npos ? l.size() - 1 : close - 1;
      in = mxu_binds_key_equals_nocase(l.c_str() + 1, n, section) == 1;
      continue;
    }
    const size_t eq = l.find('=');
    if (!in || eq == std::string::npos) continue;
    // The key arrives trimmed, but the value keeps its leading blanks and any "#" text; each
    // callback decides how to cut those.
    if (fn(cut_tail(l.substr(0, eq)), l.substr(eq + 1))) break;
  }
  return true;
}

bool key_is(const std::string& key, const char* word) {
  return mxu_binds_key_equals_nocase(key.c_str(), key.size(), word) == 1;
}

void default_map(char out[12][48]) {
  for (int i = 0; i < 12; i++) copy_text(out[i], 48, kPadDefaults[i]);
}

std::string join_map(const char map[12][48]) {
  std::string s;
  for (int i = 0; i < 12; i++) s += (i ? ", " : "") + std::string(map[i]);
  // Twelve entries of at most 47 characters and eleven separators come to 586, so the cut at 767
  // leaves a terminated map whole.
  return s.substr(0, 767);
}

bool snes_seat(const MxuLauncherState* state, int seat) {
  // The GUID must be non-empty because it names the profile's section; seats count from 1, the
  // arrays from 0.
  return state && state->console && state->console->id && !strcmp(state->console->id, "snes") && seat >= 1 &&
         seat <= 2 && state->settings.pad_guid[seat - 1][0];
}

std::string controller_section(const char* guid) { return std::string("Controller.") + guid; }

void seat_pad_labels(MxuLauncherState* state, int seat) { mxu_binds_label(state, seat); }

}  // namespace

void mxu_binds_snes_read_keymap(MxuLauncherState* state) {
  if (!state) return;
  for (int i = 0; i < 18; i++) copy_text(state->hotkey_labels[i], sizeof state->hotkey_labels[i], kHotkeyDefaults[i]);
  // The callback returns false to see the whole section, so with a repeated hotkey the last line
  // sets the label.
  scan_section("KeyMap", false, [&](const std::string& key, const std::string& raw) {
    for (int i = 0; i < 18; i++) {
      if (!key_is(key, MxuHotkeyNames[i])) continue;
      std::string v = skip_lead(raw);
      // A "#" anywhere ends the value: "Ctrl+R # reset" becomes "Ctrl+R" once the trailing blanks
      // are gone.
      v = v.substr(0, v.find('#'));
      while (!v.empty() && is_blank(v.back())) v.pop_back();
      const bool none = v.empty() || key_is(v, "None") || key_is(v, "(unbound)");
      copy_text(state->hotkey_labels[i], sizeof state->hotkey_labels[i], none ? "(unbound)" : v);
    }
    return false;
  });
}

void mxu_binds_snes_set_hotkey(MxuLauncherState* state, int index, int32_t keycode, uint32_t mods) {
  if (!state || index < 0 || index > 17) return;
  std::string chord;
  // Keycode 0 clears the hotkey: the chord stays empty, which is written as None and shown as
  // "(unbound)".
  if (keycode != 0) {
    const char* name = SDL_GetKeyName((SDL_Keycode)keycode);
    // A key without a name gives no chord, its modifiers included.
    if (name && *name) {
      // The masks cover the left and right key of each SDL modifier. The R key with mods 0x41
      // gives "Ctrl+Shift+R"; the order is fixed whatever was pressed first.
      if (mods & 0xC0) chord += "Ctrl+";
      if (mods & 0x300) chord += "Alt+";
      if (mods & 0x3) chord += "Shift+";
      chord = (chord + name).substr(0, 63);
    }
  }
  mxu_ini_set_value(config_path(), "KeyMap", MxuHotkeyNames[index], chord.empty() ? "None" : chord.c_str());
  // The label changes even when the write was refused, since mxu_ini_set_value reports nothing
  // back.
  copy_text(state->hotkey_labels[index], sizeof state->hotkey_labels[index], chord.empty() ? "(unbound)" : chord);
}

void mxu_binds_snes_read_gamepad_map(int player, char out[12][48]) {
  // Defaults go in first, so a missing file, a missing key or a short list leaves usable names in
  // the remaining slots.
  default_map(out);
  const char* want = player == 1 ? "ControlsP2" : "Controls";
  scan_section("GamepadMap", false, [&](const std::string& key, const std::string& raw) {
    if (!key_is(key, want)) return false;
    const std::string v = raw.substr(0, raw.find('#'));
    size_t start = 0;
    // An empty entry unbinds its slot, while a slot past the end keeps its default. "A,,X" sets
    // slots 0 and 2 and empties slot 1; the <= lets a trailing comma empty one more slot.
    for (int slot = 0; slot < 12 && start <= v.size(); slot++) {
      size_t comma = v.find(',', start);
      if (comma == std::string::npos) comma = v.size();
      copy_text(out[slot], 48, cut_tail(skip_lead(v.substr(start, comma - start))));
      start = comma + 1;
    }
    // Stops at the first matching line, the same one mxu_ini_set_value rewrites within a section.
    return true;
  });
}

void mxu_binds_snes_read_gamepad_map_ui(int player, char out[12][48]) {
  // The reorder needs a separate source; done in place, it would overwrite slots still to be read.
  char file[12][48];
  mxu_binds_snes_read_gamepad_map(player, file);
  for (int r = 0; r < 12; r++) memcpy(out[r], file[MxuSnesRowSlot[r]], 48);
}

void mxu_binds_snes_write_gamepad_map(int player, const char map[12][48]) {
  mxu_ini_set_value(config_path(), "GamepadMap", player == 1 ? "ControlsP2" : "Controls", join_map(map).c_str());
}

void mxu_binds_snes_button_label(const char* name, char out[32]) {
  static const struct {
    const char* stored;
    const char* shown;
  } kLabels[] = {{"DpadUp", "D-Pad Up"}, {"DpadDown", "D-Pad Down"}, {"DpadLeft", "D-Pad Left"},
                 {"DpadRight", "D-Pad Right"}, {"Back", "Back"}, {"Guide", "Guide"}, {"Start", "Start"},
                 {"L1", "L1"}, {"Lb", "L1"}, {"R1", "R1"}, {"Rb", "R1"}, {"L2", "L2"}, {"R2", "R2"},
                 {"L3", "L3"}, {"R3", "R3"}};
  if (!name || !*name) {
    copy_text(out, 32, "(unbound)");
    return;
  }
  // Case is ignored, and both spellings of a shoulder button share one label: "Lb" and "L1" show
  // "L1". Names not listed, such as "A", are shown as stored.
  for (const auto& l : kLabels)
    if (!strcasecmp(name, l.stored)) {
      copy_text(out, 32, l.shown);
      return;
    }
  copy_text(out, 32, name);
}

int mxu_binds_snes_set_gamepad_button(MxuLauncherState* state, int player, int row, int kind, int index, int sign) {
  if (!state || player < 0 || player > 1 || row < 0 || row > 11) return 0;
  // In the order of SDL's game controller buttons, so index 9 is the left shoulder, stored as
  // "Lb".
  static const char* const kButtons[15] = {"A",  "B",  "X",  "Y",      "Back",     "Guide",    "Start",    "L3",
                                           "R3", "Lb", "Rb", "DpadUp", "DpadDown", "DpadLeft", "DpadRight"};
  // Null means refused, while "" is a valid result that unbinds the row (kind 0). Kind 2 accepts
  // just axes 4 and 5 in the non-negative direction, as L2 and R2.
  const char* name = nullptr;
  if (kind == 0)
    name = "";
  else if (kind == 1 && index >= 0 && index < 15)
    name = kButtons[index];
  else if (kind == 2 && sign >= 0 && (index == 4 || index == 5))
    name = index == 4 ? "L2" : "R2";
  if (!name) return 0;
  char map[12][48];
  // The map is a single line in the file, so the other eleven slots are read first and written
  // back with the new one. Slots that came from the defaults become explicit.
  mxu_binds_snes_read_gamepad_map(player, map);
  copy_text(map[MxuSnesRowSlot[row]], 48, name);
  mxu_binds_snes_write_gamepad_map(player, map);
  // Labels are indexed by page row, the map by file slot.
  mxu_binds_snes_button_label(name, state->pad_labels[player][row]);
  return 1;
}

void mxu_binds_snes_reset_gamepad_map(int player) {
  char map[12][48];
  default_map(map);
  mxu_binds_snes_write_gamepad_map(player, map);
}

int mxu_binds_snes_read_controller_key(const char* guid, const char* key, char* out, size_t capacity) {
  if (out && capacity) out[0] = 0;
  if (!guid || !*guid || !key || !out || !capacity) return 0;
  char section[96];
  snprintf(section, sizeof section, "Controller.%s", guid);
  int found = 0;
  // Here a line starting with ";" is a comment, unlike in the hotkey and pad map reads. The first
  // matching key ends the scan, even when its value is empty and the result is 0.
  scan_section(section, true, [&](const std::string& k, const std::string& raw) {
    if (!key_is(mxu_binds_trimmed(k), key)) return false;
    const std::string v = mxu_binds_trimmed(raw);
    copy_text(out, capacity, v);
    found = !v.empty();
    return true;
  });
  return found;
}

void mxu_binds_snes_save_controller_profile(MxuLauncherState* state, int seat) {
  if (!snes_seat(state, seat)) return;
  const std::string section = controller_section(state->settings.pad_guid[seat - 1]);
  char map[12][48];
  mxu_binds_snes_read_gamepad_map(seat - 1, map);
  const char* path = config_path();
  // Stores the map as it stands in the file, with defaults filled in, so the profile does not
  // depend on later changes to [GamepadMap].
  mxu_ini_set_value(path, section.c_str(), "Controls", join_map(map).c_str());
  const int dz = std::clamp((int)state->settings.deadzone[seat - 1], 0, 100);
  mxu_ini_set_value(path, section.c_str(), "Deadzone", std::to_string(dz).c_str());
  // With no known name, a Name line already in the profile stays.
  if (state->pad_names[seat - 1][0]) {
    char name[64];
    copy_text(name, sizeof name, state->pad_names[seat - 1]);
    // mxu_ini_set_value refuses a value with control bytes, so they become blanks first and the
    // name still gets stored.
    mxu_binds_blank_controls(name);
    mxu_ini_set_value(path, section.c_str(), "Name", name);
  }
}

void mxu_binds_snes_apply_controller_profile(MxuLauncherState* state, int seat) {
  if (!snes_seat(state, seat)) return;
  const char* guid = state->settings.pad_guid[seat - 1];
  char text[768];
  // A profile without a map leaves the player's current map alone, whereas a missing dead zone
  // falls back to 10.
  if (mxu_binds_snes_read_controller_key(guid, "Controls", text, sizeof text))
    mxu_ini_set_value(config_path(), "GamepadMap", seat == 2 ? "ControlsP2" : "Controls", text);
  int32_t dz = 10;
  if (mxu_binds_snes_read_controller_key(guid, "Deadzone", text, sizeof text))
    dz = (int32_t)std::clamp(strtol(text, nullptr, 10), 0L, 100L);
  state->settings.deadzone[seat - 1] = dz;
  if (mxu_binds_snes_read_controller_key(guid, "Name", text, 64)) copy_text(state->pad_names[seat - 1], 64, text);
  seat_pad_labels(state, seat);
}

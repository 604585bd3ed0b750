// nes keybinds.ini: reader, whole-file writer, loader and setters.
#include "launcher/binds/mxu_binds_nes.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/binds/mxu_ini.h"
#include "launcher/mxu_state.h"

// Holds the nes key, Zapper and camera bindings as module-wide state and keeps it in step with an
// ini file. Loading resets that state to the defaults, then parses the file over it, adds camera
// keys the file lacks, or creates the file when it is missing. The setters change the state first
// and then update just the affected values in the file. The per-player reset and the camera setter
// load first if that has not happened, because a later load would overwrite their change.
const char* const MxuNesKeyNames[8] = {"up", "down", "left", "right", "a", "b", "start", "select"};
const char* const MxuNesCameraNames[12] = {"look_up",  "look_down",  "look_left",      "look_right",
                                           "roll_left", "roll_right", "zoom_in",        "zoom_out",
                                           "sprite_smaller", "sprite_larger", "reset", "toggle"};

int32_t g_mxu_nes_keys[4][8];
int32_t g_mxu_nes_camera_keys[12];
int32_t g_mxu_nes_camera_seen[12];
int32_t g_mxu_nes_zapper_mouse = 1;
int32_t g_mxu_nes_zapper_crosshair = 1;
int32_t g_mxu_nes_loaded;
const int32_t MxuNesCameraDefaults[12] = {96, 90, 92, 94, 95, 97, 87, 86, 89, 91, 93, 98};

namespace {

const int32_t kDefaults[2][8] = {
    {82, 81, 80, 79, 29, 27, 40, 49},
    {26, 22, 4, 7, 14, 15, 49, 229},
};
// The order of a player's lines in the whole file.
const int kFileOrder[8] = {4, 5, 7, 6, 0, 1, 2, 3};
const size_t kLineLimit = 255;

const char* nes_path(const char* path) { return mxu_binds_path_or(path, "keybinds.ini"); }

// Returns a std::string, so the local buffer is copied out and the text stays valid for the whole
// call when used through c_str().
std::string key_text(int32_t code) {
  char t[64];
  mxu_binds_key_text(code, false, t, sizeof t);
  return t;
}

// Only the first two players have default keys; players 2 and 3, counted from zero, get code 0 for
// all eight.
void default_player(int p) {
  for (int k = 0; k < 8; k++) g_mxu_nes_keys[p][k] = p < 2 ? kDefaults[p][k] : 0;
}

// The key text is written straight into the state's label, and the result "None" is then replaced
// by the wording for an empty binding.
void camera_label(MxuLauncherState* state, int i) {
  char* out = state->camera_labels[i];
  const size_t size = sizeof state->camera_labels[i];
  mxu_binds_key_text(g_mxu_nes_camera_keys[i], true, out, size);
  if (!strcmp(out, "None")) snprintf(out, size, "(unbound)");
}

}  // namespace

// Lays the file over whatever the state holds and resets nothing, so keys the file does not name
// keep their values. Callers that want the defaults underneath must set them first, as
// mxu_binds_nes_load does. The two lambdas share sec and player: the header one records the
// section, and the key one uses it to choose the target.
bool mxu_binds_nes_read(const char* path) {
  path = nes_path(path);
  enum { NONE, PLAYER, ZAPPER, CAMERA } sec = NONE;
  int player = 0;
  auto header = [&](const MxuParsedLine& l, int, MxuBindsNotes*) {
    // Cleared first so that an unknown header, such as the [gamepad1] section the writer emits,
    // does not leave the previous section active.
    sec = NONE;
    for (int p = 0; p < 4; p++)
      if (l.name == "player" + std::to_string(p + 1)) {
        sec = PLAYER;
        player = p;
      }
    if (l.name == "zapper") sec = ZAPPER;
    if (l.name == "camera") sec = CAMERA;
    return sec != NONE;
  };
  auto key = [&](const MxuParsedLine& l, int number, MxuBindsNotes* notes) {
    const std::string k = mxu_binds_lower(l.key);
    if (sec == ZAPPER) {
      const std::string v = mxu_binds_lower(l.value);
      // The value is lowercased before the test, so "True" and "YES" turn the switch on. Other
      // text, such as "no", turns it off.
      const int32_t on = v == "true" || v == "1" || v == "yes";
      if (k == "mouse")
        g_mxu_nes_zapper_mouse = on;
      else if (k == "crosshair")
        g_mxu_nes_zapper_crosshair = on;
      else
        mxu_binds_note(notes, number, "unknown key %.60s", l.key.c_str());
      return true;
    }
    const int i = sec == PLAYER ? mxu_binds_find_key(k, MxuNesKeyNames, 8, notes, number, l.key)
                                : mxu_binds_find_key(k, MxuNesCameraNames, 12, notes, number, l.key);
    // A key name that was not found changes no binding, and the line still counts as handled.
    if (i < 0) return true;
    const int32_t code = mxu_binds_parse_key_noted(l.value, false, notes, number);
    if (sec == PLAYER) {
      g_mxu_nes_keys[player][i] = code;
    } else {
      g_mxu_nes_camera_keys[i] = code;
      // Marked whatever code the value gave, so mxu_binds_nes_load adds only keys absent from the
      // file and leaves one that was deliberately unbound alone.
      g_mxu_nes_camera_seen[i] = 1;
    }
    return true;
  };
  return mxu_binds_scan(path, kLineLimit, header, key);
}

// Writes the current state, not the default tables. The file holds the defaults after
// mxu_binds_nes_load calls this only because the state was reset just before.
void mxu_binds_nes_write_defaults(const char* path) {
  path = nes_path(path);
  std::string t =
      "# NES Controller Keybinds\n"
      "# Edit key names to customize. Use SDL key names.\n"
      "# Common keys: Z, X, Tab, Return, Up, Down, Left, Right\n"
      "# A, B, C, ..., W, S, D, K, L, Space, Left Shift, Right Shift\n"
      "\n";
  // Following kFileOrder, each section lists a, b, select, start, up, down, left, right. The names
  // come from the same table the reader searches, so the order in the file does not matter when it
  // is read back.
  for (int p = 0; p < 4; p++) {
    t += "[player" + std::to_string(p + 1) + "]\n";
    for (int k : kFileOrder) t += std::string(MxuNesKeyNames[k]) + " = " + key_text(g_mxu_nes_keys[p][k]) + "\n";
    t += "\n";
  }
  t += "[zapper]\n"
       "# Mouse as the Zapper light gun (default on for Zapper games):\n"
       "# left click = trigger, mouse position = aim.  Set false to disable.\n";
  t += std::string("mouse = ") + (g_mxu_nes_zapper_mouse ? "true" : "false") + "\n";
  t += "# Show a crosshair at the aim point (and hide the OS cursor).\n";
  t += std::string("crosshair = ") + (g_mxu_nes_zapper_crosshair ? "true" : "false") + "\n\n";
  t += "[camera]\n"
       "# Optional Ruzor/3D camera keys. Gamepad look defaults to the right stick.\n";
  for (int i = 0; i < 12; i++) t += std::string(MxuNesCameraNames[i]) + " = " + key_text(g_mxu_nes_camera_keys[i]) + "\n";
  t += "\n"
       "# Gamepad bindings (SDL game-controller button names).\n"
       "# Values may list multiple buttons separated by commas, e.g. \"a, b\".\n"
       "# Valid names: a b x y back start guide leftshoulder rightshoulder\n"
       "#   leftstick rightstick dpup dpdown dpleft dpright (use \"none\" to unbind).\n"
       "# deadzone: left-stick threshold 0-32767.  analog: stick also moves the d-pad.\n"
       "# Names are positional (a=bottom, b=right, x=left, y=top on an Xbox pad).\n"
       "\n";
  // The gamepad sections are fixed text. They have no counterpart in the state here, and
  // mxu_binds_nes_read does not parse them.
  for (int g = 1; g <= 2; g++) {
    t += "[gamepad" + std::to_string(g) + "]\n";
    t += "a = a,b\nb = x,y\nselect = back\nstart = start\nup = dpup\ndown = dpdown\nleft = dpleft\nright = dpright\n"
         "deadzone = 16000\nanalog = true\n\n";
  }
  mxu_binds_write_text(path, t, "[mxu]");
}

void mxu_binds_nes_load(const char* path) {
  path = nes_path(path);
  // The reset comes before any reading, so each outcome below, including an unreadable file,
  // leaves a full set of bindings.
  g_mxu_nes_zapper_mouse = 1;
  g_mxu_nes_zapper_crosshair = 1;
  for (int p = 0; p < 4; p++) default_player(p);
  for (int i = 0; i < 12; i++) {
    g_mxu_nes_camera_keys[i] = MxuNesCameraDefaults[i];
    g_mxu_nes_camera_seen[i] = 0;
  }
  std::vector<std::string> probe;
  // Read once just for the result code, because mxu_binds_nes_read returns a plain bool and could
  // not tell a missing file from an unreadable one.
  MxuReadResult r = mxu_binds_read_lines(path, &probe);
  if (r == MXU_READ_OK && mxu_binds_nes_read(path)) {
    // Older files gain the camera keys, with their defaults.
    for (int i = 0; i < 12; i++)
      if (!g_mxu_nes_camera_seen[i])
        mxu_ini_set_value(path, "camera", MxuNesCameraNames[i], key_text(g_mxu_nes_camera_keys[i]).c_str());
  } else if (r == MXU_READ_MISSING) {
    mxu_binds_nes_write_defaults(path);
  } else {
    // A file that exists but cannot be read is not replaced by the defaults.
    fprintf(stderr, "[mxu] cannot read %s; using the default keys\n", path);
  }
  g_mxu_nes_loaded = 1;
}

// Unlike the overload without a player, this replaces eight values in one section and leaves the
// other players' sections alone.
void mxu_binds_nes_write_defaults(const char* path, int player) {
  if (player < 0 || player > 3) return;
  path = nes_path(path);
  // Must come before default_player, since loading refills this player's keys from the file and
  // would undo the reset.
  if (!g_mxu_nes_loaded) mxu_binds_nes_load(path);
  default_player(player);
  const std::string sec = "player" + std::to_string(player + 1);
  for (int k = 0; k < 8; k++)
    mxu_ini_set_value(path, sec.c_str(), MxuNesKeyNames[k], key_text(g_mxu_nes_keys[player][k]).c_str());
}

void mxu_binds_nes_set_zapper(int mouse, int crosshair) {
  // Any nonzero argument is stored as 1, so the state holds just 0 or 1.
  g_mxu_nes_zapper_mouse = mouse != 0;
  g_mxu_nes_zapper_crosshair = crosshair != 0;
  const char* path = nes_path(g_mxu_binds_path);
  mxu_ini_set_value(path, "zapper", "mouse", g_mxu_nes_zapper_mouse ? "true" : "false");
  mxu_ini_set_value(path, "zapper", "crosshair", g_mxu_nes_zapper_crosshair ? "true" : "false");
}

void mxu_binds_nes_set_camera_key(MxuLauncherState* state, int index, int32_t scancode) {
  if (!state || !state->console || !state->console->id || strcmp(state->console->id, "nes") != 0) return;
  // Nothing is changed when the host supplies the bindings, or when the index falls outside the
  // twelve camera keys.
  if (state->host_bindings || index < 0 || index > 11) return;
  const char* path = nes_path(g_mxu_binds_path);
  // Loading after the assignment would put the file's or the default key back over the new one.
  if (!g_mxu_nes_loaded) mxu_binds_nes_load(path);
  g_mxu_nes_camera_keys[index] = scancode;
  mxu_ini_set_value(path, "camera", MxuNesCameraNames[index], key_text(scancode).c_str());
  camera_label(state, index);
}

// Builds the labels from the codes now in memory and does not load the file itself, so it belongs
// after a load.
void mxu_binds_nes_camera_labels(MxuLauncherState* state) {
  if (!state) return;
  for (int i = 0; i < 12; i++) camera_label(state, i);
}

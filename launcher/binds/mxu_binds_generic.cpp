// Generic keybinds.ini: reader and whole-file writer.
#include "launcher/binds/mxu_binds_generic.h"

#include <cstdio>
#include <string>
#include <vector>

#include "launcher/binds/mxu_ini.h"

// Lower case because the reader lowers a key before looking it up, so "Start" in the file still
// matches. The position is the column in both key tables.
const char* const MxuGenericButtons[16] = {"a",  "b",    "x",    "y",     "l",  "r",  "start", "select",
                                           "up", "down", "left", "right", "l2", "r2", "l3",    "r3"};
const int32_t MxuGenericDefaults[16] = {27, 29, 22, 4, 6, 25, 40, 229, 82, 81, 80, 79, 20, 8, 0, 0};
// Starts as a copy of the defaults for both players, so the table is usable before a file is read.
int32_t g_mxu_generic_keys[2][16] = {
    {27, 29, 22, 4, 6, 25, 40, 229, 82, 81, 80, 79, 20, 8, 0, 0},
    {27, 29, 22, 4, 6, 25, 40, 229, 82, 81, 80, 79, 20, 8, 0, 0},
};
char g_mxu_generic_path[1024] = "keybinds.ini";

namespace {
const size_t kLineLimit = 255;
}

// Rebuilds the whole file from the table: comments, unknown keys and other sections that were in
// it are not carried over.
void mxu_binds_generic_write(const char* path) {
  path = mxu_binds_path_or(path, "keybinds.ini");
  std::string t =
      "# Controller Keybinds\n"
      "# Edit values to customize. Restart the game to apply.\n"
      "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
      "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
      "# Backspace, Escape, Backslash. Use \"None\" to leave a button unbound.\n"
      "#\n"
      "# l2/r2/l3/r3 are only used by systems with a deeper button set than\n"
      "# SNES (e.g. PSX L2/R2 shoulders, L3/R3 stick clicks); harmless if unused.\n"
      "#\n"
      "# Both players default to the same keys. Only a player whose Input\n"
      "# source is Keyboard reads them, so this is not a conflict unless you\n"
      "# put BOTH players on the keyboard -- rebind one if you do.\n"
      "\n";
  for (int p = 0; p < 2; p++) {
    t += "[player" + std::to_string(p + 1) + "]\n";
    for (int b = 0; b < 16; b++) {
      char name[64], line[128];
      mxu_binds_key_text(g_mxu_generic_keys[p][b], false, name, sizeof name);
      // Padding to seven columns lines up the equals signs, as "select" is the longest name with
      // six letters.
      snprintf(line, sizeof line, "%-7s = %s\n", MxuGenericButtons[b], name);
      t += line;
    }
    t += "\n";
  }
  if (mxu_binds_write_text(path, t, "[mxu]")) printf("[Keybinds] Wrote %s\n", path);
}

bool mxu_binds_generic_read() {
  const char* path = mxu_binds_path_or(g_mxu_generic_path, "keybinds.ini");
  // No player section seen yet. The key callback uses this as an index without a test, so it may
  // run only after the header callback has returned true.
  int player = -1;
  auto header = [&](const MxuParsedLine& l, int, MxuBindsNotes*) {
    // Another section resets the player to -1 and returns false, so its keys are not taken for the
    // previous player's.
    player = l.name == "player1" ? 0 : l.name == "player2" ? 1 : -1;
    return player >= 0;
  };
  auto key = [&](const MxuParsedLine& l, int number, MxuBindsNotes* notes) {
    const int b = mxu_binds_find_key(mxu_binds_lower(l.key), MxuGenericButtons, 16, notes, number, l.key);
    // An unknown button name leaves the table alone. Buttons absent from the file keep their
    // current keys.
    if (b >= 0) g_mxu_generic_keys[player][b] = mxu_binds_parse_key_noted(l.value, false, notes, number);
    return true;
  };
  // Both callbacks write straight into the table during the scan; there is no separate commit
  // step.
  if (!mxu_binds_scan(path, kLineLimit, header, key)) return false;
  printf("[Keybinds] Loaded %s\n", path);
  return true;
}

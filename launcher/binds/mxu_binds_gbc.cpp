// gb/gbc runtime_prefs.ini: reader, in-place writer, loader with duplicate
// removal.
#include "launcher/binds/mxu_binds_gbc.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/binds/mxu_ini.h"

// These names form the file keys, so row 2, slot 1 is "keyboard.left.1". The key table and the
// defaults use the same row order.
const char* const MxuGbcButtonNames[8] = {"up", "down", "left", "right", "a", "b", "start", "select"};
int32_t g_mxu_gbc_keys[8][2];
int32_t g_mxu_gbc_loaded;

namespace {

// One pair per button, in the order of the names; 0 is an empty slot.
const int32_t kDefaults[8][2] = {{82, 26}, {81, 22}, {80, 4}, {79, 7}, {29, 13}, {27, 14}, {40, 0}, {42, 229}};
const size_t kLineLimit = 255;

std::string key_of(int b, int s) { return std::string("keyboard.") + MxuGbcButtonNames[b] + "." + std::to_string(s); }

// Every place holding the visited key but one is cleared: a place the user
// changed beats a default one; among equals the lower slot, then the
// lower button.
void remove_duplicates() {
  // A cleared place reads 0 and is skipped when its turn comes, so a key that was already reduced
  // to one place is not handled again.
  for (int b = 0; b < 8; b++)
    for (int s = 0; s < 2; s++) {
      const int32_t c = g_mxu_gbc_keys[b][s];
      if (c == 0) continue;
      int kb = b, ks = s;
      // If the file gives button a, slot 0, the key 26, which is also the default of up, slot 1,
      // the place under a counts as changed and wins; up loses its second key.
      bool kc = c != kDefaults[b][s];
      for (int b2 = 0; b2 < 8; b2++)
        for (int s2 = 0; s2 < 2; s2++) {
          if ((b2 == kb && s2 == ks) || g_mxu_gbc_keys[b2][s2] != c) continue;
          const bool custom = c != kDefaults[b2][s2];
          if ((custom && !kc) || (custom == kc && (s2 < ks || (s2 == ks && b2 < kb)))) {
            kb = b2;
            ks = s2;
            kc = custom;
          }
        }
      for (int b2 = 0; b2 < 8; b2++)
        for (int s2 = 0; s2 < 2; s2++)
          if (!(b2 == kb && s2 == ks) && g_mxu_gbc_keys[b2][s2] == c) g_mxu_gbc_keys[b2][s2] = 0;
    }
}

}  // namespace

// Overwrites only the entries the file names with a usable value; the rest keep what the table
// held. That is why the loader fills in the defaults first.
bool mxu_binds_gbc_read(const char* path) {
  path = mxu_binds_path_or(path, "runtime_prefs.ini");
  std::vector<std::string> lines;
  if (mxu_binds_read_lines(path, &lines) != MXU_READ_OK) return false;
  MxuBindsNotes notes{path, 0};
  for (size_t i = 0; i < lines.size(); i++) {
    const int number = (int)i + 1;
    MxuParsedLine l = mxu_binds_parse_line(lines[i], kLineLimit, true);
    if (l.kind == MXU_LINE_LONG) {
      // Only the keyboard lines are ours; a long line may be anyone's.
      if (!strncmp(mxu_binds_skip_blanks(lines[i].c_str()), "keyboard.", 9))
        mxu_binds_note(&notes, number, "longer than %zu characters; skipped", kLineLimit);
      continue;
    }
    if (l.kind != MXU_LINE_KEY) continue;
    bool known = false;
    for (int b = 0; b < 8; b++)
      for (int s = 0; s < 2; s++) {
        if (l.key != key_of(b, s)) continue;
        known = true;
        const char* v = l.value.c_str();
        char* end = nullptr;
        // "key:26" gives 26. Without the prefix `end` stays null, and without digits it stays at v
        // + 4; both cases go on to the "none" test.
        long n = !strncmp(v, "key:", 4) ? strtol(v + 4, &end, 10) : 0;
        if (end && end != v + 4)
          g_mxu_gbc_keys[b][s] = (int32_t)n;
        else if (!strcmp(v, "none"))
          g_mxu_gbc_keys[b][s] = 0;
        else
          mxu_binds_note(&notes, number, "%.60s is no key; kept", v);
      }
    if (!known && !l.key.compare(0, 9, "keyboard."))
      mxu_binds_note(&notes, number, "unknown key %.60s", l.key.c_str());
  }
  mxu_binds_notes_end(&notes);
  return true;
}

void mxu_binds_gbc_write(const char* path) {
  path = mxu_binds_path_or(path, "runtime_prefs.ini");
  std::vector<std::string> lines;
  // Going on after a failed read would replace the file with our sixteen lines and lose the
  // others. Other read results continue, and with no lines each key is appended.
  if (mxu_binds_read_lines(path, &lines) == MXU_READ_FAILED) {
    fprintf(stderr, "[mxu] cannot read %s: %s; not written\n", path, strerror(errno ? errno : EIO));
    return;
  }
  for (int b = 0; b < 8; b++)
    for (int s = 0; s < 2; s++) {
      const std::string key = key_of(b, s);
      const int32_t c = g_mxu_gbc_keys[b][s];
      // An empty slot is written out, as in "keyboard.start.1=none"; leaving the line out would
      // bring its default back on the next load.
      const std::string line = key + (c ? "=key:" + std::to_string(c) : "=none");
      size_t at = 0;
      // A line too long for the reader is no key line of ours: it stays.
      while (at < lines.size() && (lines[at].size() > kLineLimit ||
                                   !mxu_binds_starts_key(mxu_binds_skip_blanks(lines[at].c_str()), key.c_str(), false)))
        at++;
      if (at < lines.size())
        lines[at] = line;
      else
        lines.push_back(line);
    }
  mxu_binds_write_lines(path, lines, "[mxu]");
}

void mxu_binds_gbc_load(const char* path) {
  // The order matters: the file overrides the defaults, and a clash can appear only once both are
  // merged. A failed read leaves the plain defaults and still counts as loaded.
  memcpy(g_mxu_gbc_keys, kDefaults, sizeof g_mxu_gbc_keys);
  if (path) mxu_binds_gbc_read(path);
  remove_duplicates();
  g_mxu_gbc_loaded = 1;
}

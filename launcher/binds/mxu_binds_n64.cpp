// n64 input.cfg: reader, writer and the two setters.
#include "launcher/binds/mxu_binds_n64.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/binds/mxu_ini.h"

// Keeps the n64 bindings in one table of device, input and slot, and moves that table to and from
// a text file. Reading starts from the built-in defaults and lays the file's lines over them, so a
// short or partly bad file still gives a full table. Writing turns the whole table back into text.
// The two setters load the file once, change the table in memory and then rewrite the file, so the
// load has to come before the change.
const char* const MxuN64InputNames[18] = {"A",      "B",       "Z",         "START",      "DPAD_UP",  "DPAD_DOWN",
                                          "DPAD_LEFT", "DPAD_RIGHT", "L",     "R",          "C_UP",     "C_DOWN",
                                          "C_LEFT", "C_RIGHT", "STICK_UP",  "STICK_DOWN", "STICK_LEFT", "STICK_RIGHT"};
MxuN64Entry g_mxu_n64_cfg[2][18][2];
int32_t g_mxu_n64_loaded;

namespace {

const MxuN64Entry kNone = {0, -1};
// Indexed by device, input and slot, with the inputs in the order of MxuN64InputNames. For example
// kDefaults[1][2] is Z on the pad, {3, 4} and {3, 5}, which the writer puts out as pad.Z.0=axis+:4
// and pad.Z.1=axis+:5.
const MxuN64Entry kDefaults[2][18][2] = {
    {
        {{1, 27}, kNone}, {{1, 29}, kNone}, {{1, 225}, {1, 44}}, {{1, 40}, {1, 88}}, {{1, 82}, kNone}, {{1, 81}, kNone},
        {{1, 80}, kNone}, {{1, 79}, kNone}, {{1, 20}, kNone},    {{1, 8}, kNone},    {{1, 12}, kNone}, {{1, 14}, kNone},
        {{1, 13}, kNone}, {{1, 15}, kNone}, {{1, 26}, kNone},    {{1, 22}, kNone},   {{1, 4}, kNone},  {{1, 7}, kNone},
    },
    {
        {{2, 0}, kNone},  {{2, 1}, kNone},  {{3, 4}, {3, 5}},   {{2, 6}, kNone},  {{2, 11}, kNone}, {{2, 12}, kNone},
        {{2, 13}, kNone}, {{2, 14}, kNone}, {{2, 9}, kNone},    {{2, 10}, kNone}, {{4, 3}, kNone},  {{3, 3}, kNone},
        {{4, 2}, kNone},  {{3, 2}, kNone},  {{4, 1}, kNone},    {{3, 1}, kNone},  {{4, 0}, kNone},  {{3, 0}, kNone},
    },
};
const char* const kDevices[2] = {"kb", "pad"};
// The index is the entry's kind. Slot 0 is null because an empty entry is written as "none"
// without this table, so the search in parse starts at 1.
const char* const kKinds[8] = {nullptr, "key", "button", "axis+", "axis-", "joybtn", "joyaxis+", "joyaxis-"};
const size_t kLineLimit = 255;

const char* n64_path(const char* path) { return mxu_binds_path_or(path, "input.cfg"); }

// Only digits, at least one.
bool digits(const std::string& s, long* out) {
  // Nine digits at most keeps the value at or below 999999999, which fits an int32_t, so the casts
  // in parse cannot overflow. A minus sign is rejected too.
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  *out = strtol(s.c_str(), nullptr, 10);
  return true;
}

// One "<dev>.<input>.<slot>=<field>" line; false when it is none.
bool parse(const std::string& line, int* dev, int* input, int* slot, MxuN64Entry* e) {
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  const std::string left = line.substr(0, eq), field = line.substr(eq + 1);
  // The first and last dots cut the left side in three. "pad.Z.1=axis+:5" gives device 1, input 2,
  // slot 1 and the entry {3, 5}. With a single dot both searches find the same place and the line
  // is refused.
  const size_t d1 = left.find('.'), d2 = left.rfind('.');
  if (d1 == std::string::npos || d1 == d2) return false;
  const std::string ds = left.substr(0, d1), is = left.substr(d1 + 1, d2 - d1 - 1);
  long sl = 0;
  *dev = ds == kDevices[0] ? 0 : ds == kDevices[1] ? 1 : -1;
  *input = -1;
  for (int i = 0; i < 18; i++)
    if (is == MxuN64InputNames[i]) *input = i;
  // Names must match exactly, including case and spaces, and slots above 1 are refused, so the
  // caller can index the table without further checks.
  if (*dev < 0 || *input < 0 || !digits(left.substr(d2 + 1), &sl) || sl > 1) return false;
  *slot = (int)sl;
  if (field == "none") {
    *e = kNone;
    return true;
  }
  const size_t colon = field.find(':');
  if (colon == std::string::npos) return false;
  const std::string word = field.substr(0, colon);
  long v = 0;
  if (!digits(field.substr(colon + 1), &v)) return false;
  for (int k = 1; k < 8; k++)
    if (word == kKinds[k]) {
      *e = {k, (int32_t)v};
      return true;
    }
  return false;
}

}  // namespace

bool mxu_binds_n64_read(const char* path) {
  path = n64_path(path);
  // The defaults go in before the file is opened, so a failed read still leaves a usable table.
  memcpy(g_mxu_n64_cfg, kDefaults, sizeof g_mxu_n64_cfg);
  std::vector<std::string> lines;
  if (mxu_binds_read_lines(path, &lines) != MXU_READ_OK) return false;
  MxuBindsNotes notes{path, 0};
  for (size_t i = 0; i < lines.size(); i++) {
    std::string& l = lines[i];
    while (!l.empty() && (l.back() == '\r' || l.back() == '\n')) l.pop_back();
    if (l.empty() || l[0] == '#') continue;
    if (l.size() > kLineLimit) {
      mxu_binds_note(&notes, (int)i + 1, "longer than %zu characters; skipped", kLineLimit);
      continue;
    }
    int dev, input, slot;
    MxuN64Entry e;
    if (!parse(l, &dev, &input, &slot, &e)) {
      mxu_binds_note(&notes, (int)i + 1, "not a binding: %.60s", l.c_str());
      continue;
    }
    // A file holding only kb.START.0=key:40 therefore ends with an empty slot 1, not the default
    // key 88. A slot 1 line counts only if it follows its slot 0 line.
    g_mxu_n64_cfg[dev][input][slot] = e;
    // The writer puts slot 1 after slot 0, so a slot-0 line starts the input afresh.
    if (slot == 0) g_mxu_n64_cfg[dev][input][1] = kNone;
  }
  mxu_binds_notes_end(&notes);
  return true;
}

void mxu_binds_n64_write(const char* path) {
  path = n64_path(path);
  // The text is built from this header and the 72 table entries alone, so other comments in an
  // existing file are not carried over.
  std::string t =
      "# HalcyrumMorvex input bindings - managed by the launcher's\n"
      "# per-controller rebinding menu. Format: <dev>.<input>.<idx>=<field>\n"
      "#   dev:   kb (keyboard) | pad (controller, shared by all gamepads)\n"
      "#   field: key:<scancode> | button:<n> | axis+:<n> | axis-:<n> | none\n";
  for (int d = 0; d < 2; d++)
    for (int i = 0; i < 18; i++)
      for (int s = 0; s < 2; s++) {
        const MxuN64Entry& e = g_mxu_n64_cfg[d][i][s];
        char line[96];
        // A cleared entry is written too: with no line the reader would
        // bring back the default.
        if (e.kind >= 1 && e.kind <= 7)
          snprintf(line, sizeof line, "%s.%s.%d=%s:%d\n", kDevices[d], MxuN64InputNames[i], s, kKinds[e.kind], (int)e.value);
        else
          snprintf(line, sizeof line, "%s.%s.%d=none\n", kDevices[d], MxuN64InputNames[i], s);
        t += line;
      }
  mxu_binds_write_text(path, t, "[mxu]");
}

void mxu_binds_n64_set_input(const char* path, int device, int input, int slot, int32_t kind, int32_t value) {
  // These bounds protect the table index below; a bad call changes neither memory nor the file.
  if (device < 0 || device > 1 || input < 0 || input > 17 || slot < 0 || slot > 1) return;
  if (!g_mxu_n64_loaded) {
    mxu_binds_n64_read(path);
    // Set even when the read failed: the defaults then stand, and later calls do not load again
    // over edits made in memory.
    g_mxu_n64_loaded = 1;
  }
  // Kind 0 is stored as kNone, so the value passed with it is dropped and becomes -1.
  g_mxu_n64_cfg[device][input][slot] = kind == 0 ? kNone : MxuN64Entry{kind, value};
  mxu_binds_n64_write(path);
}

void mxu_binds_n64_reset_device(const char* path, int device) {
  if (device < 0 || device > 1) return;
  // The write below covers both devices. Without this load the other device would still be all
  // zeros and would be written out as "none" lines.
  if (!g_mxu_n64_loaded) {
    mxu_binds_n64_read(path);
    g_mxu_n64_loaded = 1;
  }
  memcpy(g_mxu_n64_cfg[device], kDefaults[device], sizeof g_mxu_n64_cfg[device]);
  mxu_binds_n64_write(path);
}

// genesis settings.ini: reader and in-place section writer.
#include "launcher/binds/mxu_binds_genesis.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/binds/mxu_ini.h"

// Used after both "key." and "pad." in the file; the position is the column in the key, pad and
// default tables.
const char* const MxuGenesisButtonNames[12] = {"Up", "Down", "Left", "Right", "A", "B",
                                               "C",  "Start", "X",   "Y",     "Z", "Mode"};
int32_t g_mxu_genesis_keys[4][12];
MxuPadInput g_mxu_genesis_pads[4][12];
int32_t g_mxu_genesis_loaded;

namespace {

// Default keys exist for the first two players only, while the pad buttons below serve all four.
const int32_t kKeys[2][12] = {
    {82, 81, 80, 79, 29, 27, 6, 40, 4, 22, 7, 42},
    {12, 14, 13, 15, 17, 16, 54, 229, 24, 18, 19, 56},
};
const int32_t kPadButtons[12] = {11, 12, 13, 14, 1, 0, 2, 6, 3, 9, 10, 4};
const size_t kLineLimit = 511;

const char* genesis_path(const char* path) { return mxu_binds_path_or(path, "settings.ini"); }

// Decimal at the start of `s`; 0 when there is none.
int32_t decimal(const char* s, bool* ok) {
  // strtol reports overflow only through errno and does not clear it, hence the reset beforehand.
  // Text after the digits is allowed: "1:-" gives 1, which the axis form relies on.
  char* end = nullptr;
  errno = 0;
  long v = strtol(s, &end, 10);
  *ok = end != s && errno == 0;
  return *ok ? (int32_t)v : 0;
}

}  // namespace

void mxu_binds_genesis_defaults(int player) {
  if (player < 0 || player > 3) return;
  for (int b = 0; b < 12; b++) {
    // The third and fourth players start without keys, so they do not share keys with the first
    // two.
    g_mxu_genesis_keys[player][b] = player < 2 ? kKeys[player][b] : 0;
    g_mxu_genesis_pads[player][b] = {1, kPadButtons[b], 0};
  }
}

bool mxu_binds_genesis_read(const char* path) {
  path = genesis_path(path);
  int player = -1;
  auto header = [&](const MxuParsedLine& l, int, MxuBindsNotes*) {
    if (!l.closed) return player >= 0;  // "[" without "]" changes nothing
    // Reset before the search, so that a foreign section ends the current player's. "input.p3"
    // selects index 2.
    player = -1;
    for (int p = 0; p < 4; p++)
      if (l.name == "input.p" + std::to_string(p + 1)) player = p;
    return player >= 0;
  };
  auto key = [&](const MxuParsedLine& l, int number, MxuBindsNotes* notes) {
    const bool is_key = l.key.compare(0, 4, "key.") == 0;
    const bool is_pad = l.key.compare(0, 4, "pad.") == 0;
    const int b = mxu_binds_find_key(is_key || is_pad ? l.key.substr(4) : "", MxuGenesisButtonNames, 12, notes, number, l.key);
    if (b < 0) return true;
    bool ok = false;
    const char* v = l.value.c_str();
    if (is_key) {
      // A value without a number stores 0, so a damaged line unbinds the key instead of keeping
      // the previous one.
      g_mxu_genesis_keys[player][b] = decimal(v, &ok);
      if (!ok) mxu_binds_note(notes, number, "%.60s is no key code; unbound", v);
      return true;
    }
    MxuPadInput& pad = g_mxu_genesis_pads[player][b];
    // Emptied first, so a value matching none of the forms below leaves the input unbound.
    pad = {0, 0, 0};
    if (!strncmp(v, "button:", 7)) {
      pad = {1, decimal(v + 7, &ok), 0};
    } else if (!strncmp(v, "axis:", 5)) {
      // The prefix guarantees a colon, so this is not null. "axis:1:-" gives axis 1 with sign -1;
      // with "axis:1" the last colon is the prefix's own, the next character is no minus, and the
      // sign is +1.
      const char* last = strrchr(v, ':');
      pad = {2, decimal(v + 5, &ok), last[1] == '-' ? -1 : 1};
    } else {
      ok = strcasecmp(v, "none") == 0;
    }
    if (!ok) mxu_binds_note(notes, number, "%.60s is no pad input", v);
    return true;
  };
  return mxu_binds_scan(path, kLineLimit, header, key);
}

void mxu_binds_genesis_write(const char* path, int player) {
  if (player < 0 || player > 3) return;
  path = genesis_path(path);
  std::vector<std::string> lines;
  // A failed read stops here, since writing then would drop the other players' sections and the
  // rest of the file.
  if (mxu_binds_read_lines(path, &lines) == MXU_READ_FAILED) {
    fprintf(stderr, "[mxu] cannot read %s: %s; not written\n", path, strerror(errno ? errno : EIO));
    return;
  }
  // Entries 0..11 are the keys and 12..23 the pads. The prefix finds an existing line, the target
  // replaces it whole.
  std::string prefix[24], target[24];
  for (int b = 0; b < 12; b++) {
    char t[96];
    prefix[b] = std::string("key.") + MxuGenesisButtonNames[b];
    target[b] = prefix[b] + " = " + std::to_string(g_mxu_genesis_keys[player][b]);
    const MxuPadInput& p = g_mxu_genesis_pads[player][b];
    if (p.kind == 1)
      snprintf(t, sizeof t, "button:%d", (int)p.index);
    else if (p.kind == 2)
      snprintf(t, sizeof t, "axis:%d:%c", (int)p.index, p.sign < 0 ? '-' : '+');
    else
      snprintf(t, sizeof t, "none");
    prefix[12 + b] = std::string("pad.") + MxuGenesisButtonNames[b];
    target[12 + b] = prefix[12 + b] + " = " + t;
  }
  const std::string header = "[input.p" + std::to_string(player + 1) + "]";
  // lines.size() stands for "not found"; the loop stops at the first matching header.
  size_t head = lines.size();
  for (size_t i = 0; i < lines.size() && head == lines.size(); i++)
    if (!strncmp(mxu_binds_skip_blanks(lines[i].c_str()), header.c_str(), header.size())) head = i;
  if (head == lines.size()) {
    mxu_binds_append_header(&lines, header);
    for (const std::string& t : target) lines.push_back(t);
  } else {
    // The section ends at the next line opening with "[" or at the end of the file. The search
    // stays inside it because other players' sections use the same key names.
    size_t end = head + 1;
    while (end < lines.size() && *mxu_binds_skip_blanks(lines[end].c_str()) != '[') end++;
    for (int t = 0; t < 24; t++) {
      size_t at = end;
      for (size_t i = head + 1; i < end && at == end; i++)
        // A line too long for the reader is no key line of ours: it stays.
        if (lines[i].size() <= kLineLimit &&
            mxu_binds_starts_key(mxu_binds_skip_blanks(lines[i].c_str()), prefix[t].c_str(), false))
          at = i;
      // A found line is replaced where it stands, which keeps the order and the comments around
      // it.
      if (at != end) {
        lines[at] = target[t];
        continue;
      }
      lines.insert(lines.begin() + (long)mxu_binds_body_end(lines, head, end), target[t]);
      // The insertion made the section one line longer. Without this step `end` would point at its
      // last line instead of past it, and later searches and insertions would work on too short a
      // range.
      end++;
    }
  }
  mxu_binds_write_lines(path, lines, "[mxu]");
}

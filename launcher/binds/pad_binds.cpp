// The controller mapping store: layouts, claiming, reading, conflict repair,
// writing, labels, setters and the psx shortcuts.
//
//   1 the two layouts
//   2 stores and profiles
//   3 reading
//   4 conflict repair and loading
//   5 writing
//   6 labels, setters, paths
//   7 psx shortcuts
#include "launcher/binds/pad_binds.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/binds/mxu_ini.h"

// Keeps controller bindings as short SDL input texts and carries them between input.ini and a
// static table of stores, one per layout address. A load finds or claims the store, fills it with
// defaults, overlays the file, repairs clashing directions and rewrites the file where that is
// called for. Labels, setters and the psx queries go through that load first, so they share its
// cached store, and a setter writes the file before it returns. A write reads the old file again
// to carry over sections the store does not own. Nothing here takes a lock, so calls must not
// overlap.
MxuPadBindStore g_mxu_pad_binds_stores[MXU_PAD_MAX_STORES];

// ---- 1 the two layouts ------------------------------------------------------------

namespace {

// The index in this table is the action number used by bindings, labels and setters, and
// kPsxDefaults runs parallel to it. The file is keyed by these names instead, so a renamed action
// turns its old lines into unknown keys, which the next write drops.
const char* const kPsxActions[24] = {"up",    "down",  "left",    "right",   "triangle", "circle", "cross",   "square",
                                     "l1",    "l2",    "r1",      "r2",      "l3",       "r3",     "start",   "select",
                                     "ls_up", "ls_down", "ls_left", "ls_right", "rs_up",  "rs_down", "rs_left", "rs_right"};
const char* const kPsxDefaults[24] = {
    "dpup",  "dpdown", "dpleft", "dpright", "y",       "b",       "a",       "x",       "leftshoulder", "lefttrigger",
    "rightshoulder", "righttrigger", "leftstick", "rightstick", "start", "back", "lefty-", "lefty+", "leftx-", "leftx+",
    "righty-", "righty+", "rightx-", "rightx+"};
// The eight stick actions carry these prefixes and the other psx actions do not. has_marker stops
// at the null, so it must stay last.
const char* const kPsxMarkers[] = {"ls_", "rs_", nullptr};
// Goes out when no foreign line is left to keep. The store does not own [controller], so later
// writes copy those lines through with whatever values they hold by then.
const char kPsxHeader[] =
    "; ZUZOvozor input mapping. PSX buttons are active when any listed\n"
    "; source is pressed. Per-device overrides live in [mapping.<guid>].\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "\n"
    "[controller]\n"
    "enabled = true\n"
    "device = 0\n"
    "deadzone = 3277\n"
    "\n";

// Entries 4 to 7, the dpad_ names, are the conflict range of the n64 layout; moving them means
// changing conflict_first too.
const char* const kN64Actions[18] = {"a",     "b",        "z",        "start",      "dpad_up",  "dpad_down",
                                     "dpad_left", "dpad_right", "l",     "r",          "c_up",     "c_down",
                                     "c_left", "c_right", "stick_up", "stick_down", "stick_left", "stick_right"};
const char* const kN64Defaults[18] = {"a",       "b",       "lefttrigger+", "start",   "dpup",   "dpdown",
                                      "dpleft",  "dpright", "leftshoulder", "rightshoulder", "righty-", "righty+",
                                      "rightx-", "rightx+", "lefty-",       "lefty+",  "leftx-", "leftx+"};
const char kN64Header[] =
    "; dravik input mapping. An N64 input is active when its listed source is\n"
    "; pressed. Per-device overrides live in [mapping.<guid>], keyed by SDL\n"
    "; joystick GUID so each controller keeps its own layout.\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "; Keyboard binds are NOT here \xE2\x80\x94 they stay in the runners' own input.cfg.\n"
    "\n";

const size_t kLineLimit = 255;

}  // namespace

// Filled by position: 24 actions, a conflict range of 4 from index 0 (up, down, left, right), dead
// zone 10 and keys padded to 9 columns. pad_binds compares layout addresses, so callers must pass
// this object itself; a copy would claim a second store.
const MxuPadBindLayout g_mxu_pad_layout_psx = {kPsxActions, kPsxDefaults, 24, 4, 10, 9, kPsxHeader, kPsxMarkers, 0};
// Key width 0 makes the writer compute it: the longest action, stick_right, has 11 characters, so
// the larger of 11 and 11 gives 11.
const MxuPadBindLayout g_mxu_pad_layout_n64 = {kN64Actions, kN64Defaults, 18, 4, 15, 0, kN64Header, nullptr, 4};

// ---- 2 stores and profiles ---------------------------------------------------------

namespace {

// Cuts to size - 1 characters and terminates the result. Null becomes an empty text, so an SDL
// name lookup that finds nothing can be passed straight in.
void copy_text(char* dst, size_t size, const char* src) { snprintf(dst, size, "%s", src ? src : ""); }

void set_defaults(const MxuPadBindLayout* layout, char bindings[24][48]) {
  // The parameter is really a pointer to rows, so the size is spelled out: 24 * 48 = 1152 bytes.
  // Rows past layout->count stay empty.
  memset(bindings, 0, 24 * 48);
  for (int i = 0; i < layout->count && i < 24; i++) copy_text(bindings[i], 48, layout->defaults[i]);
}

MxuPadProfile* find_profile(MxuPadBindStore* store, const char* guid) {
  // The match is exact, case included. Guids from the file are lower-cased on reading, so a
  // caller's guid must be lower case to find them.
  if (!store || !guid || !*guid) return nullptr;
  for (MxuPadProfile& p : store->profiles)
    if (p.in_use && !strcmp(p.guid, guid)) return &p;
  return nullptr;
}

// A name from a device or a file: never a line break that could forge a
// section when the name is written back.
void set_name(MxuPadProfile* p, const char* name) {
  copy_text(p->name, sizeof p->name, name);
  mxu_binds_blank_controls(p->name);
}

}  // namespace

MxuPadBindStore* pad_binds(const MxuPadBindLayout* layout) {
  if (!layout) return nullptr;
  for (MxuPadBindStore& s : g_mxu_pad_binds_stores)
    if (s.layout == layout) return &s;
  for (MxuPadBindStore& s : g_mxu_pad_binds_stores)
    if (!s.layout) {
      // Zeroing also clears loaded, so the first pad_binds_load on this store reads the file.
      memset(&s, 0, sizeof s);
      s.layout = layout;
      return &s;
    }
  fprintf(stderr, "[pad_binds] no free store for layout %p \xE2\x80\x94 raise MXU_PAD_MAX_STORES\n", (const void*)layout);
  return nullptr;
}

MxuPadProfile* pad_binds_profile(MxuPadBindStore* store, const char* guid) {
  if (!store || !guid) return nullptr;
  if (MxuPadProfile* p = find_profile(store, guid)) return p;
  for (MxuPadProfile& p : store->profiles) {
    if (p.in_use) continue;
    memset(&p, 0, sizeof p);
    p.in_use = 1;
    p.deadzone = store->layout->default_deadzone;
    copy_text(p.guid, sizeof p.guid, guid);
    // Defaults go in first because the loop below skips empty shared entries and so leaves the
    // default standing there.
    set_defaults(store->layout, p.bindings);
    // A new pad starts from the shared mapping.
    for (int i = 0; i < store->layout->count && i < 24; i++)
      if (store->mapping[i][0]) copy_text(p.bindings[i], sizeof p.bindings[i], store->mapping[i]);
    return &p;
  }
  return nullptr;
}

// ---- 3 reading ---------------------------------------------------------------------

bool pad_binds_parse_line(const MxuPadBindLayout* layout, char bindings[24][48], const char* key, const char* value) {
  if (!layout || !key || !value) return false;
  char k[32];
  // The names in layout->actions are lower case, so lower-casing the key makes the match ignore
  // case.
  copy_text(k, sizeof k, mxu_binds_lower(key).c_str());
  int a = 0;
  while (a < layout->count && strcmp(k, layout->actions[a]) != 0) a++;
  if (a >= layout->count || a >= 24) return false;
  char v[48];
  // With " A , b" the comma ends the text, trimming leaves "A" and lower-casing stores "a".
  copy_text(v, sizeof v, value);
  // Only the first of several listed inputs is kept.
  if (char* comma = strchr(v, ',')) *comma = 0;
  mxu_binds_trim(v);
  std::string low = mxu_binds_lower(v);
  // A cleared binding is held as an empty text. The writer puts "none" for it, so the cleared
  // state survives a write and a read.
  if (low == "none" || low == "disabled") low.clear();
  copy_text(bindings[a], 48, low.c_str());
  return true;
}

namespace {

enum Owned { NOT_OWNED, OWNED_MAPPING, OWNED_PROFILE, OWNED_GAMEPADS };

// Expects a lower-cased name. Reading and writing both decide by this: read_store takes these
// sections in, and pad_binds_write leaves their old lines out because it writes them anew.
Owned owned_section(const std::string& lower_name) {
  if (lower_name == "mapping") return OWNED_MAPPING;
  if (lower_name == "gamepads") return OWNED_GAMEPADS;
  if (!lower_name.compare(0, 8, "mapping.")) return OWNED_PROFILE;
  return NOT_OWNED;
}

// Lower-cased name of a header line (after leading white space), at most
// 95 characters; false when the line is no header.
bool header_name(const std::string& line, std::string* out) {
  std::string t = mxu_binds_trimmed(line);
  if (t.empty() || t[0] != '[') return false;
  // For "[Mapping.AB]" close is 11, so the 10 characters from index 1 give "mapping.ab". Without a
  // closing bracket the rest of the line is the name.
  size_t close = t.find(']');
  *out = mxu_binds_lower(t.substr(1, close == std::string::npos ? std::string::npos : close - 1)).substr(0, 95);
  return true;
}

// Reads the store; whether the file could be read (MISSING only when it
// does not exist).
MxuReadResult read_store(MxuPadBindStore* store, const char* path) {
  const MxuPadBindLayout* layout = store->layout;
  // Defaults and empty profiles come first, so a missing or partial file still leaves a full
  // mapping. Profile pointers taken before this call no longer stand for the same pads.
  set_defaults(layout, store->mapping);
  memset(store->profiles, 0, sizeof store->profiles);
  path = mxu_binds_path_or(path, "input.ini");
  Owned sec = NOT_OWNED;
  MxuPadProfile* prof = nullptr;
  auto header = [&](const MxuParsedLine& l, int number, MxuBindsNotes* notes) {
    const std::string name = mxu_binds_lower(l.name).substr(0, 95);
    sec = owned_section(name);
    prof = nullptr;
    if (sec == OWNED_PROFILE) {
      if (name.size() > 8) {
        // A profile made here copies the shared mapping as read so far, and the keys that follow
        // overwrite it. The writer lists all actions of a pad, so such a file restores it in full
        // although [gamepads] stands before [mapping].
        prof = pad_binds_profile(store, name.substr(8).c_str());
        if (!prof) mxu_binds_note(notes, number, "more than 16 pads; section skipped");
      }
      // Without a profile the section is treated as foreign. The last branch of key uses prof
      // unchecked, so it relies on getting no keys from a section refused here.
      if (!prof) sec = NOT_OWNED;
    }
    return sec != NOT_OWNED;
  };
  auto key = [&](const MxuParsedLine& l, int number, MxuBindsNotes* notes) {
    bool used = true;
    if (sec == OWNED_MAPPING) {
      used = pad_binds_parse_line(layout, store->mapping, l.key.c_str(), l.value.c_str());
    } else if (sec == OWNED_GAMEPADS) {
      // Cut to 39 characters, the most p.guid holds, so a repeated longer key finds the same
      // profile again. A line here is enough to create a pad.
      MxuPadProfile* p = pad_binds_profile(store, mxu_binds_lower(l.key).substr(0, 39).c_str());
      if (p)
        set_name(p, l.value.substr(0, 63).c_str());
      else
        mxu_binds_note(notes, number, "more than 16 pads; skipped");
    } else {
      const std::string k = mxu_binds_lower(l.key);
      // A value without a number reads as 0; 250 becomes 100 and -5 becomes 0.
      if (k == "deadzone")
        prof->deadzone = std::clamp((int32_t)strtol(l.value.c_str(), nullptr, 10), 0, 100);
      else if (k == "name_custom")
        prof->name_custom = strtol(l.value.c_str(), nullptr, 10) != 0;
      else if (k == "name") {
        // [gamepads] wins in either order: it sets the name outright, while this key fills in an
        // empty one.
        if (!prof->name[0]) set_name(prof, l.value.substr(0, 63).c_str());
      } else
        used = pad_binds_parse_line(layout, prof->bindings, l.key.c_str(), l.value.c_str());
    }
    if (!used) mxu_binds_note(notes, number, "unknown key %.60s", l.key.c_str());
    return true;
  };
  if (mxu_binds_scan(path, kLineLimit, header, key)) return MXU_READ_OK;
  // errno must still be the one left by the failed scan, so no other call may come in between.
  return errno == ENOENT ? MXU_READ_MISSING : MXU_READ_FAILED;
}

// Some line starts (after white space) with one of the layout's markers.
bool has_marker(const MxuPadBindLayout* layout, const char* path) {
  std::vector<std::string> lines;
  if (mxu_binds_read_lines(path, &lines) != MXU_READ_OK) return false;
  for (const std::string& line : lines)
    for (const char* const* m = layout->marker_prefixes; *m; m++)
      if (!strncmp(mxu_binds_trimmed(line).c_str(), *m, strlen(*m))) return true;
  return false;
}

}  // namespace

void pad_binds_read(MxuPadBindStore* store, const char* path) {
  // Unlike pad_binds_load, this repairs nothing, writes nothing and leaves loaded and path as they
  // were.
  if (!store || !store->layout) return;
  read_store(store, path);
}

// ---- 4 conflict repair and loading ----------------------------------------------

int pad_binds_fix_conflicts(const MxuPadBindLayout* layout, char bindings[24][48]) {
  if (!layout) return 0;
  // The end is exclusive: 0 to 4 for psx, 4 to 8 for n64.
  const int first = layout->conflict_first, end = std::min(layout->count, first + layout->conflict_len);
  int changed = 0;
  for (int i = first; i < end; i++) {
    if (!bindings[i][0] || !strcmp(bindings[i], layout->defaults[i])) continue;
    for (int j = first; j < end; j++) {
      // With up = dpdown and down still at dpdown, i is 0 and j is 1, and up goes back to dpup. If
      // the two are swapped, down holds dpup, the last test fails and the swap is kept.
      if (j == i || strcmp(layout->defaults[j], bindings[i]) != 0 || strcmp(bindings[j], layout->defaults[j]) != 0) continue;
      copy_text(bindings[i], 48, layout->defaults[i]);
      changed = 1;
      break;
    }
  }
  return changed;
}

MxuPadBindStore* pad_binds_load(const MxuPadBindLayout* layout, const char* path) {
  MxuPadBindStore* store = pad_binds(layout);
  if (!store) return nullptr;
  // A store remembers one path. Another path replaces its whole content, and a null path does not
  // match here, so it reads the file again.
  if (store->loaded && path && !strcmp(path, store->path)) return store;
  copy_text(store->path, sizeof store->path, mxu_binds_path_or(path, "input.ini"));
  const MxuReadResult r = read_store(store, store->path);
  bool rewrite = pad_binds_fix_conflicts(layout, store->mapping) != 0;
  for (MxuPadProfile& p : store->profiles)
    if (p.in_use && pad_binds_fix_conflicts(layout, p.bindings)) rewrite = true;
  if (r == MXU_READ_MISSING) rewrite = true;
  // A psx file without a stick line is written out in full. That lists all 24 actions, so the
  // markers are there on the next load.
  if (r == MXU_READ_OK && layout->marker_prefixes && !has_marker(layout, store->path)) rewrite = true;
  if (r == MXU_READ_FAILED) {
    // Rewriting a file we could not read would drop its other sections.
    fprintf(stderr, "[pad_binds] cannot read %s: %s; using the defaults\n", store->path, strerror(errno ? errno : EIO));
    rewrite = false;
  }
  if (rewrite) pad_binds_write(store, store->path);
  // Set after a failed read too, so later calls with this path work from memory instead of trying
  // the file each time.
  store->loaded = 1;
  return store;
}

// ---- 5 writing -------------------------------------------------------------------

bool pad_binds_write(MxuPadBindStore* store, const char* path) {
  if (!store || !store->layout) return false;
  const MxuPadBindLayout* layout = store->layout;
  path = mxu_binds_path_or(path, "input.ini");
  int width = layout->key_width;
  if (width <= 0) {
    width = 11;
    for (int i = 0; i < layout->count; i++) width = std::max(width, (int)strlen(layout->actions[i]));
  }
  std::vector<std::string> old;
  // A missing file is no error here: old stays empty and the text starts with the layout's header.
  if (mxu_binds_read_lines(path, &old) == MXU_READ_FAILED) {
    fprintf(stderr, "[pad_binds] cannot read %s: %s; not written\n", path, strerror(errno ? errno : EIO));
    return false;
  }
  std::string t;
  // Lines before the first section header count as foreign, which carries the top comments over.
  // Empty lines and comments inside owned sections are not kept.
  bool owned = false;
  for (const std::string& line : old) {
    if (line.empty()) continue;
    std::string name;
    if (header_name(line, &name)) owned = owned_section(name) != NOT_OWNED;
    if (!owned) t += line + "\n";
  }
  if (t.empty()) t = layout->header;
  bool named = false;
  // [gamepads] is left out until some pad has a name; an unnamed pad still gets its own
  // [mapping.<guid>] section.
  for (const MxuPadProfile& p : store->profiles) named = named || (p.in_use && p.name[0]);
  if (named) {
    t += "[gamepads]\n";
    for (const MxuPadProfile& p : store->profiles)
      if (p.in_use && p.name[0]) t += std::string(p.guid) + " = " + p.name + "\n";
    t += "\n";
  }
  auto actions = [&](const char (*b)[48]) {
    for (int i = 0; i < layout->count && i < 24; i++) {
      char line[128];
      // The key takes at most 11 columns and a binding at most 47 characters, so the line fits in
      // 128 with room to spare.
      snprintf(line, sizeof line, "%-*s = %s\n", width, layout->actions[i], b[i][0] ? b[i] : "none");
      t += line;
    }
  };
  t += "[mapping]\n";
  actions(store->mapping);
  t += "\n";
  for (const MxuPadProfile& p : store->profiles) {
    if (!p.in_use) continue;
    char line[128];
    t += std::string("[mapping.") + p.guid + "]\n";
    snprintf(line, sizeof line, "%-*s = %d\n", width, "deadzone", std::clamp((int)p.deadzone, 0, 100));
    t += line;
    // name_custom has 11 characters, so at the psx width of 9 it runs past the column; the width
    // pads but does not cut.
    snprintf(line, sizeof line, "%-*s = %d\n", width, "name_custom", p.name_custom ? 1 : 0);
    t += line;
    actions(p.bindings);
    t += "\n";
  }
  return mxu_binds_write_text(path, t, "[pad_binds]");
}

// ---- 6 labels, setters, paths ------------------------------------------------------

void pad_binds_label(const MxuPadBindLayout* layout, const char* path, const char* guid, int action, char out[32]) {
  copy_text(out, 32, "(unbound)");
  MxuPadBindStore* store = pad_binds_load(layout, path);
  if (!store || action < 0 || action >= layout->count || action >= 24) return;
  // A plain lookup, not pad_binds_profile, so showing a label does not use up one of the 16
  // profiles.
  const MxuPadProfile* p = find_profile(store, guid);
  const char* text = p && p->bindings[action][0] ? p->bindings[action]
                     : store->mapping[action][0] ? store->mapping[action]
                                                 : layout->defaults[action];
  if (text && *text) copy_text(out, 32, text);
}

void pad_binds_set(const MxuPadBindLayout* layout, const char* path, const char* guid, int action, int kind, int index,
                   int sign) {
  MxuPadBindStore* store = pad_binds_load(layout, path);
  if (!store || !guid || !*guid || action < 0 || action >= layout->count || action >= 24) return;
  MxuPadProfile* p = pad_binds_profile(store, guid);
  if (!p) return;
  char* b = p->bindings[action];
  // Cleared first, so a kind other than 1 or 2 leaves the action empty. A button index SDL has no
  // name for ends the same way.
  b[0] = 0;
  if (kind == 1) {
    copy_text(b, 48, SDL_GameControllerGetStringForButton((SDL_GameControllerButton)index));
  } else if (kind == 2) {
    const char* axis = SDL_GameControllerGetStringForAxis((SDL_GameControllerAxis)index);
    // The left stick's vertical axis with sign -1 gives "lefty-", the form the defaults use. Sign
    // 0 counts as plus.
    snprintf(b, 48, "%s%c", axis ? axis : "axis", sign < 0 ? '-' : '+');
  }
  pad_binds_write(store, store->path);
}

void pad_binds_path_beside(const char* path, char out[1024]) {
  const char* slash = nullptr;
  for (const char* s = path; s && *s; s++)
    if (*s == '/' || *s == '\\') slash = s;
  // The folder part is cut at 1014 characters: with the 9 of "input.ini" and the terminator that
  // makes 1024, so the file name stays whole. The separator itself is copied, hence the + 1.
  if (!slash)
    copy_text(out, 1024, "input.ini");
  else
    snprintf(out, 1024, "%.*sinput.ini", (int)std::min<size_t>(1014, (size_t)(slash - path + 1)), path);
}

const char* mxu_binds_input_ini_path() {
  // One static buffer serves all calls: the next call overwrites it, and callers must not free it.
  static char path[1024];
  pad_binds_path_beside(mxu_binds_path_or(g_mxu_binds_path, "keybinds.ini"), path);
  return path;
}

// ---- 7 psx shortcuts ---------------------------------------------------------------

int pad_binds_psx_profile_count(const char* path) {
  MxuPadBindStore* store = pad_binds_load(&g_mxu_pad_layout_psx, path);
  int n = 0;
  for (int i = 0; store && i < 16; i++) n += store->profiles[i].in_use != 0;
  return n;
}

int pad_binds_psx_display_name(const char* path, int n, char guid[40], char name[64]) {
  MxuPadBindStore* store = pad_binds_load(&g_mxu_pad_layout_psx, path);
  for (int i = 0, k = 0; store && i < 16; i++) {
    const MxuPadProfile& p = store->profiles[i];
    // The || advances k for slots in use and skips it for the rest. With slots 0 and 2 in use, n =
    // 1 picks slot 2.
    if (!p.in_use || k++ != n) continue;
    if (guid) copy_text(guid, 40, p.guid);
    if (name) {
      const size_t len = strlen(p.guid);
      // "Gamepad" counts as no name. A guid ending in 89abcdef is then shown as "Controller", an
      // ellipsis and those 8 characters.
      if (p.name[0] && strcmp(p.name, "Gamepad") != 0)
        copy_text(name, 64, p.name);
      else if (len < 8)
        copy_text(name, 64, "Controller");
      else
        snprintf(name, 64, "Controller \xE2\x80\xA6%s", p.guid + len - 8);
    }
    return 1;
  }
  return 0;
}

void pad_binds_psx_custom_name(const char* path, const char* guid, char out[64]) {
  const MxuPadProfile* p = find_profile(pad_binds_load(&g_mxu_pad_layout_psx, path), guid);
  copy_text(out, 64, p ? p->name : "");
}

int pad_binds_psx_deadzone(const char* path, const char* guid) {
  const MxuPadProfile* p = find_profile(pad_binds_load(&g_mxu_pad_layout_psx, path), guid);
  // 10 is also the dead zone a new psx profile gets, so an unknown pad reads the same as one just
  // added.
  return p ? std::clamp((int)p->deadzone, 0, 100) : 10;
}

int pad_binds_psx_name_custom(const char* path, const char* guid) {
  const MxuPadProfile* p = find_profile(pad_binds_load(&g_mxu_pad_layout_psx, path), guid);
  return p && p->name_custom ? 1 : 0;
}

void pad_binds_set_name(const char* path, const char* guid, const char* device_name) {
  MxuPadBindStore* store = pad_binds_load(&g_mxu_pad_layout_psx, path);
  if (!store || !guid || !*guid) return;
  MxuPadProfile* p = pad_binds_profile(store, guid);
  if (!p) return;
  char name[64];
  copy_text(name, sizeof name, device_name);
  if (name[0] && strcmp(name, "Gamepad") != 0 && (!p->name_custom || !p->name[0])) set_name(p, name);
  // Written even when the name stays as it was, because the call above may have just created the
  // profile.
  pad_binds_write(store, store->path);
}

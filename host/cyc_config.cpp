// Settings record and config.ini.
//
// Sections: defaults and path; value syntaxes; the reader; the writer.
#include "host/cyc_config.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "game/shared/arcade_shared.h"
#include "host/cyc_game.h"
#include "platform/cyc_os.h"

CycSettings g_cyc_settings;
char g_cyc_config_path[1024];
const CycConfigHooks g_cyc_config_hooks = {nullptr, cyc_config_game_key, cyc_config_game_write};

void cyc_config_defaults(CycSettings* s) {
  memset(s, 0, sizeof *s);
  s->WindowScale = 3;
  s->IntegerScale = 1;
  s->FrameColor = 0xFFB02B;
  s->GridIntensity = 35;
  s->ScanlineIntensity = 35;
  s->CrtIntensity = 35;
  s->ShadowIntensity = 60;
  s->GameBackgroundColor = 0x191919;
  s->TargetFPS = 60;
  s->AudioEnabled = 1;
  s->Volume = 100;
  s->MusicVolume = 35;
  s->ZapperMouse = 1;
  s->ZapperCrosshair = 1;
  s->HdPackEnabled = 1;
  s->AutoSwap = -1;
  s->FastLoad = -1;
  cyc_input_defaults(&s->input);
}

const char* cyc_config_path() {
  static char path[1024];
  if (g_arcade_datos_active) return "config.ini";
  char exe[900];
  size_t n = cyc_os_exe_path(exe, sizeof exe);
  if (n == 0 || n >= sizeof exe - 1) {
    strcpy(exe, ".");
  } else {
    char* cut = strrchr(exe, '/');
    char* back = strrchr(exe, '\\');
    if (back && (!cut || back > cut)) cut = back;
    if (cut) *cut = 0;
    else strcpy(exe, ".");
  }
  snprintf(path, sizeof path, "%s/config.ini", exe);
  return path;
}

void cyc_config_game_key(void*, const char* key, const char* value) {
  const CycGameDesc* g = g_cyc_host_game_desc;
  if (g && g->config_read) g->config_read(g->user_data, key, value);
}

void cyc_config_game_write(void*, FILE* f) {
  const CycGameDesc* g = g_cyc_host_game_desc;
  if (g && g->config_write) g->config_write(g->user_data, f);
}

char* cyc_config_trim(char* s) {
  while (*s && isspace((unsigned char)*s)) s++;
  size_t n = strlen(s);
  while (n > 0 && isspace((unsigned char)s[n - 1])) s[--n] = 0;
  return s;
}

// ---- value syntaxes ---------------------------------------------------------

// strtol base 10, at least one digit, nothing but white space after it.
static bool parse_int(const char* text, long* out) {
  char* end = nullptr;
  errno = 0;
  long v = strtol(text, &end, 10);
  if (end == text || errno == ERANGE) return false;
  while (*end && isspace((unsigned char)*end)) end++;
  if (*end) return false;
  *out = v;
  return true;
}

bool cyc_config_parse_uint(const char* text, i32 max, i32* out) {
  long v;
  if (!parse_int(text, &v) || v < 0 || v > max) return false;
  *out = (i32)v;
  return true;
}

static bool parse_clamped(const char* text, i32 lo, i32 hi, i32* out) {
  long v;
  if (!parse_int(text, &v)) return false;
  *out = v < lo ? lo : v > hi ? hi : (i32)v;
  return true;
}

static bool parse_flag(const char* text, i32* out) {
  long v;
  if (!parse_int(text, &v)) return false;
  *out = v != 0;
  return true;
}

static bool parse_color(const char* text, u32* out) {
  if (*text == '#') text++;
  if (strlen(text) != 6) return false;
  for (int i = 0; i < 6; i++)
    if (!isxdigit((unsigned char)text[i])) return false;
  *out = (u32)strtoul(text, nullptr, 16);
  return true;
}

// Copies a text value; false when it was longer than the field and cut.
static bool copy_text(char* dst, size_t size, const char* src) {
  snprintf(dst, size, "%s", src);
  return strlen(src) < size;
}

static bool parse_zapper_word(const char* text, i32* out) {
  if (!strcasecmp(text, "true") || !strcasecmp(text, "on")) {
    *out = 1;
    return true;
  }
  if (!strcasecmp(text, "false") || !strcasecmp(text, "off")) {
    *out = 0;
    return true;
  }
  return parse_flag(text, out);
}

static bool parse_fds_word(const char* text, i8* out) {
  if (!strcasecmp(text, "on") || !strcmp(text, "1")) *out = 1;
  else if (!strcasecmp(text, "off") || !strcmp(text, "0")) *out = 0;
  else if (!strcasecmp(text, "default") || !*text) *out = -1;
  else return false;
  return true;
}

// ---- the reader -------------------------------------------------------------

namespace {

enum Section {
  SEC_NONE, SEC_DISPLAY, SEC_AUDIO, SEC_INPUT, SEC_LAUNCHER, SEC_NETPLAY, SEC_ZAPPER, SEC_FDS,
  SEC_KEYS, SEC_PADS, SEC_KEY_SHORTCUTS, SEC_PAD_SHORTCUTS, SEC_GAME,
};

Section section_of(const char* name, int* player) {
  static const struct { const char* name; Section s; } plain[] = {
      {"Display", SEC_DISPLAY}, {"Audio", SEC_AUDIO},   {"Input", SEC_INPUT}, {"Launcher", SEC_LAUNCHER},
      {"Netplay", SEC_NETPLAY}, {"Zapper", SEC_ZAPPER}, {"FDS", SEC_FDS},     {"Game", SEC_GAME},
  };
  for (auto& p : plain)
    if (!strcasecmp(name, p.name)) return p.s;
  bool keys = !strncmp(name, "Keyboard.", 9);
  bool pads = !strncmp(name, "Gamepad.", 8);
  if (!keys && !pads) return SEC_NONE;
  const char* rest = name + (keys ? 9 : 8);
  if (!strcasecmp(rest, "Shortcuts")) return keys ? SEC_KEY_SHORTCUTS : SEC_PAD_SHORTCUTS;
  if (!strcmp(rest, "Player1") || !strcmp(rest, "Player2")) {
    *player = rest[6] - '1';
    return keys ? SEC_KEYS : SEC_PADS;
  }
  return SEC_NONE;
}

// Index of `key` in names (case-insensitive), or -1.
int index_of(const char* key, const char* const* names, int count) {
  for (int i = 0; i < count; i++)
    if (!strcasecmp(key, names[i])) return i;
  return -1;
}

struct IntKey {
  const char* name;
  size_t offset;
  enum { CLAMP, UINT, FLAG, COLOR, FPS, TEXT } kind;
  i32 lo, hi;       // CLAMP range; UINT max in hi; TEXT size in hi
};

#define F(x) offsetof(CycSettings, x)
const IntKey k_display[] = {
    {"WindowScale", F(WindowScale), IntKey::CLAMP, 1, 8},
    {"Fullscreen", F(Fullscreen), IntKey::CLAMP, 0, 2},
    {"IntegerScale", F(IntegerScale), IntKey::FLAG, 0, 0},
    {"LinearFilter", F(LinearFilter), IntKey::FLAG, 0, 0},
    {"VSync", F(VSync), IntKey::FLAG, 0, 0},
    {"HdPackEnabled", F(HdPackEnabled), IntKey::FLAG, 0, 0},
    {"HdPackDir", F(HdPackDir), IntKey::TEXT, 0, (i32)sizeof(CycSettings::HdPackDir)},
    {"ShowFPS", F(ShowFPS), IntKey::FLAG, 0, 0},
    {"FrameMode", F(FrameMode), IntKey::UINT, 0, 4},
    {"FrameColor", F(FrameColor), IntKey::COLOR, 0, 0},
    {"VisualFilter", F(VisualFilter), IntKey::UINT, 0, 4},
    {"GridIntensity", F(GridIntensity), IntKey::UINT, 0, 100},
    {"DisplayAspect", F(DisplayAspect), IntKey::UINT, 0, 4},
    {"ScanlineIntensity", F(ScanlineIntensity), IntKey::UINT, 0, 100},
    {"CrtIntensity", F(CrtIntensity), IntKey::UINT, 0, 100},
    {"GameOutlines", F(GameOutlines), IntKey::UINT, 0, 1},
    {"GameShadows", F(GameShadows), IntKey::UINT, 0, 1},
    {"ShadowIntensity", F(ShadowIntensity), IntKey::UINT, 0, 100},
    {"GameBackgroundColor", F(GameBackgroundColor), IntKey::COLOR, 0, 0},
    {"TargetFPS", F(TargetFPS), IntKey::FPS, 0, 0},
};
const IntKey k_audio[] = {
    {"Enabled", F(AudioEnabled), IntKey::FLAG, 0, 0},
    {"Volume", F(Volume), IntKey::CLAMP, 0, 100},
    {"MusicEnabled", F(MusicEnabled), IntKey::FLAG, 0, 0},
    {"MusicVolume", F(MusicVolume), IntKey::CLAMP, 0, 100},
};
#undef F

// Applies a table key; returns -1 when the key is not in the table, else
// whether the value was taken.
int apply_table(CycSettings* s, const IntKey* t, int n, const char* key, const char* value) {
  for (int i = 0; i < n; i++) {
    if (strcasecmp(key, t[i].name)) continue;
    char* field = (char*)s + t[i].offset;
    i32 v;
    u32 c;
    switch (t[i].kind) {
      case IntKey::CLAMP:
        if (!parse_clamped(value, t[i].lo, t[i].hi, &v)) return 0;
        memcpy(field, &v, 4);
        return 1;
      case IntKey::UINT:
        if (!cyc_config_parse_uint(value, t[i].hi, &v)) return 0;
        memcpy(field, &v, 4);
        return 1;
      case IntKey::FLAG:
        if (!parse_flag(value, &v)) return 0;
        memcpy(field, &v, 4);
        return 1;
      case IntKey::COLOR:
        if (!parse_color(value, &c)) return 0;
        memcpy(field, &c, 4);
        return 1;
      case IntKey::FPS: {
        long n2;
        if (!parse_int(value, &n2) || (n2 != 30 && n2 != 60 && n2 != 120 && n2 != 180)) return 0;
        v = (i32)n2;
        memcpy(field, &v, 4);
        return 1;
      }
      case IntKey::TEXT:
        return copy_text(field, (size_t)t[i].hi, value) ? 1 : 2;
    }
  }
  return -1;
}

// [Input]: "Player" and the digit exactly, the rest without regard to case.
int apply_input(CycSettings* s, const char* key, const char* value) {
  if (strncmp(key, "Player", 6) || (key[6] != '1' && key[6] != '2')) return -1;
  int p = key[6] - '1';
  const char* rest = key + 7;
  i32 v;
  if (!strcasecmp(rest, "Source")) {
    if (!parse_clamped(value, 0, 2, &v)) return 0;
    s->input.source[p] = (u32)v;
    return 1;
  }
  if (!strcasecmp(rest, "Device")) return copy_text(s->input.device[p], sizeof s->input.device[p], value) ? 1 : 2;
  if (!strcasecmp(rest, "Deadzone")) {
    if (!parse_clamped(value, 0, 100, &v)) return 0;
    s->input.deadzone[p] = v;
    return 1;
  }
  return -1;
}

// Applies one key line of the current section; -1 unknown key, 0 bad value,
// 1 taken, 2 a text taken cut to its field.
int apply_key(CycSettings* s, Section sec, int player, const char* key, const char* value,
              const CycConfigHooks* hooks) {
  i32 v;
  switch (sec) {
    case SEC_NONE: return -1;
    case SEC_DISPLAY: return apply_table(s, k_display, (int)(sizeof k_display / sizeof *k_display), key, value);
    case SEC_AUDIO: return apply_table(s, k_audio, (int)(sizeof k_audio / sizeof *k_audio), key, value);
    case SEC_INPUT: return apply_input(s, key, value);
    case SEC_LAUNCHER:
      if (!strcasecmp(key, "SkipLauncher")) {
        if (!parse_flag(value, &v)) return 0;
        s->SkipLauncher = v;
        return 1;
      }
      if (!strcasecmp(key, "Language")) {
        if (!strcasecmp(value, "es")) s->Language = 0;
        else if (!strcasecmp(value, "en")) s->Language = 1;
        else return 0;
        return 1;
      }
      return -1;
    case SEC_NETPLAY:
      if (strcasecmp(key, "PlayerName")) return -1;
      return copy_text(s->PlayerName, sizeof s->PlayerName, value) ? 1 : 2;
    case SEC_ZAPPER:
      // The value is read first, so a bad value is reported for any key.
      if (!parse_zapper_word(value, &v)) return 0;
      if (!strcasecmp(key, "Mouse")) {
        s->ZapperMouse = v;
        s->zapper_keys_read |= 1;
        return 1;
      }
      if (!strcasecmp(key, "Crosshair")) {
        s->ZapperCrosshair = v;
        s->zapper_keys_read |= 2;
        return 1;
      }
      return -1;
    case SEC_FDS:
      if (!strcasecmp(key, "Bios")) return copy_text(s->Bios, 512, value) ? 1 : 2;  // at most 511 characters
      if (!strcasecmp(key, "AutoSwap")) return parse_fds_word(value, &s->AutoSwap) ? 1 : 0;
      if (!strcasecmp(key, "FastLoad")) return parse_fds_word(value, &s->FastLoad) ? 1 : 0;
      return -1;
    case SEC_KEYS:
    case SEC_PADS: {
      int k = index_of(key, g_cyc_input_button_names, 8);
      if (k < 0) return -1;
      CycBinding* b = &s->input.bind[player][k];
      if (sec == SEC_KEYS) return cyc_input_key_from_name(value, &v) ? (b->key = v, 1) : 0;
      return cyc_input_binding_from_text(value, &v) ? (b->pad = v, 1) : 0;
    }
    case SEC_KEY_SHORTCUTS:
    case SEC_PAD_SHORTCUTS: {
      int k = index_of(key, g_cyc_input_shortcut_names, CYC_SHORTCUT_COUNT);
      if (k < 0) return -1;
      CycBinding* b = &s->input.shortcut[k];
      if (sec == SEC_KEY_SHORTCUTS) return cyc_input_key_from_name(value, &v) ? (b->key = v, 1) : 0;
      return cyc_input_binding_from_text(value, &v) ? (b->pad = v, 1) : 0;
    }
    case SEC_GAME:
      if (!strcasecmp(key, "ViewMode")) {
        if (!parse_clamped(value, 0, 2, &v)) return 0;
        s->ViewMode = v;
        return 1;
      }
      if (hooks && hooks->extra_key) hooks->extra_key(hooks->user_data, key, value);
      return 1;
  }
  return -1;
}

// Text fields with the most characters each holds. A longer value in the
// file is cut in the record; the writer puts it back whole (see below).
struct TextKey {
  Section sec;
  const char* name;
  size_t most;
};
const TextKey k_text_keys[] = {
    {SEC_DISPLAY, "HdPackDir", sizeof(CycSettings::HdPackDir) - 1},
    {SEC_NETPLAY, "PlayerName", sizeof(CycSettings::PlayerName) - 1},
    {SEC_FDS, "Bios", 511},
    {SEC_INPUT, "Player1Device", sizeof(CycInputSettings::device[0]) - 1},
    {SEC_INPUT, "Player2Device", sizeof(CycInputSettings::device[0]) - 1},
};

// Keys of a section compared the way the reader compares them.
bool same_key(Section sec, const char* a, const char* b) {
  if (sec == SEC_INPUT) return !strncmp(a, b, 7) && !strcasecmp(a + 7, b + 7);
  return !strcasecmp(a, b);
}

// Most characters of a text key; 0 for other keys.
size_t text_most(Section sec, const char* key) {
  for (const TextKey& t : k_text_keys)
    if (t.sec == sec && same_key(sec, key, t.name)) return t.most;
  return 0;
}

}  // namespace

bool cyc_config_load(CycSettings* out, const char* path, FILE* errors, const CycConfigHooks* hooks) {
  if (!path || !*path) return false;
  FILE* f = fopen(path, "r");
  if (!f) return false;
  // A line of any length is read whole: a long path must never be split
  // into pieces that the reader would take as further lines.
  char* line = nullptr;
  size_t cap = 0;
  ssize_t len;
  int number = 0;
  Section sec = SEC_NONE;
  int player = 0;
  while ((len = getline(&line, &cap, f)) >= 0) {
    number++;
    char* s = line;
    // A byte-order mark (editors add one) is no part of the first line.
    if (number == 1 && !strncmp(s, "\xEF\xBB\xBF", 3)) s += 3;
    s = cyc_config_trim(s);
    if (!*s || *s == '#' || *s == ';') continue;
    if (*s == '[') {
      char* name = s + 1;
      char* close = strchr(name, ']');
      if (close) *close = 0;
      player = 0;
      sec = section_of(name, &player);
      continue;
    }
    char* eq = strchr(s, '=');
    if (!eq) continue;
    *eq = 0;
    char* key = cyc_config_trim(s);
    char* value = cyc_config_trim(eq + 1);
    const int taken = apply_key(out, sec, player, key, value, hooks);
    if (taken == 0 && errors)
      fprintf(errors, "%s:%d: cannot read %s = %s (kept the default)\n", path, number, key, value);
    if (taken == 2 && errors) {
      const size_t most = text_most(sec, key);
      fprintf(errors, "%s:%d: %s is longer than %zu characters: this run uses the first %zu, the file keeps it whole\n",
              path, number, key, most, most);
    }
  }
  free(line);
  fclose(f);
  return true;
}

// ---- the writer -------------------------------------------------------------

// A text value with a control character (a newline in a path) would come
// back as several lines; it is left out and named on stderr instead.
static void write_text(FILE* f, const char* key, const char* value) {
  for (const char* p = value; *p; p++)
    if ((unsigned char)*p < 0x20 || *p == 0x7F) {
      fprintf(stderr, "config.ini: %s holds a control character and is not written\n", key);
      return;
    }
  fprintf(f, "%s = %s\n", key, value);
}

static const char* fds_word(i8 v) { return v >= 1 ? "on" : v == 0 ? "off" : "default"; }

static void write_settings(FILE* f, const CycSettings* s, const CycConfigHooks* hooks) {
  fputs("# VADOrovov cycle-backend settings: the launcher, the in-game menu and the\n"
        "# window write this file. Keys are SDL key and controller names.\n", f);
  fprintf(f, "[Display]\nWindowScale = %d\nFullscreen = %d\nIntegerScale = %d\nLinearFilter = %d\nVSync = %d\n",
          s->WindowScale, s->Fullscreen, s->IntegerScale, s->LinearFilter, s->VSync);
  fprintf(f, "HdPackEnabled = %d\n", s->HdPackEnabled);
  write_text(f, "HdPackDir", s->HdPackDir);
  fprintf(f, "ShowFPS = %d\n", s->ShowFPS);
  fprintf(f, "FrameMode = %d\nFrameColor = #%06X\n", s->FrameMode, s->FrameColor & 0xFFFFFF);
  fprintf(f, "VisualFilter = %d\nGridIntensity = %d\n", s->VisualFilter, s->GridIntensity);
  fprintf(f, "DisplayAspect = %d\n", s->DisplayAspect);
  fprintf(f, "ScanlineIntensity = %d\nCrtIntensity = %d\n", s->ScanlineIntensity, s->CrtIntensity);
  fprintf(f, "GameOutlines = %d\n", s->GameOutlines);
  fprintf(f, "GameShadows = %d\n", s->GameShadows);
  fprintf(f, "ShadowIntensity = %d\n", s->ShadowIntensity);
  fprintf(f, "GameBackgroundColor = #%06X\n", s->GameBackgroundColor & 0xFFFFFF);
  fprintf(f, "TargetFPS = %d\n", s->TargetFPS);
  fprintf(f, "[Audio]\nEnabled = %d\nVolume = %d\n", s->AudioEnabled, s->Volume);
  fprintf(f, "MusicEnabled = %d\nMusicVolume = %d\n", s->MusicEnabled, s->MusicVolume);
  fputs("[Input]\n", f);
  for (int p = 0; p < 2; p++) {
    char key[32];
    fprintf(f, "Player%dSource = %d\n", p + 1, (int)s->input.source[p]);
    snprintf(key, sizeof key, "Player%dDevice", p + 1);
    char device[sizeof s->input.device[p] + 1];
    snprintf(device, sizeof device, "%.*s", (int)sizeof s->input.device[p], s->input.device[p]);
    write_text(f, key, device);
    fprintf(f, "Player%dDeadzone = %d\n", p + 1, s->input.deadzone[p]);
  }
  fprintf(f, "[Launcher]\nSkipLauncher = %d\n", s->SkipLauncher);
  fprintf(f, "Language = %s\n", s->Language == 1 ? "en" : "es");
  fputs("[Netplay]\n", f);
  write_text(f, "PlayerName", s->PlayerName);
  fprintf(f, "[Zapper]\nMouse = %d\nCrosshair = %d\n", s->ZapperMouse, s->ZapperCrosshair);
  fputs("[FDS]\n# on, off, or default (the game's own setting)\n", f);
  fprintf(f, "%s = %s\n", "AutoSwap", fds_word(s->AutoSwap));
  fprintf(f, "%s = %s\n", "FastLoad", fds_word(s->FastLoad));
  fputs("# the FDS BIOS file, any name (checked by size and CRC); empty: the launcher asks for it\n", f);
  write_text(f, "Bios", s->Bios);
  char name[96];
  for (int p = 0; p < 2; p++) {
    fprintf(f, "[Keyboard.Player%d]\n", p + 1);
    for (int k = 0; k < 8; k++) {
      cyc_input_key_to_name(s->input.bind[p][k].key, name, sizeof name);
      fprintf(f, "%s = %s\n", g_cyc_input_button_names[k], name);
    }
    fprintf(f, "[Gamepad.Player%d]\n", p + 1);
    for (int k = 0; k < 8; k++) {
      cyc_input_binding_to_text(s->input.bind[p][k].pad, name, sizeof name);
      fprintf(f, "%s = %s\n", g_cyc_input_button_names[k], name);
    }
  }
  fputs("[Keyboard.Shortcuts]\n", f);
  for (int k = 0; k < CYC_SHORTCUT_COUNT; k++) {
    cyc_input_key_to_name(s->input.shortcut[k].key, name, sizeof name);
    fprintf(f, "%s = %s\n", g_cyc_input_shortcut_names[k], name);
  }
  fputs("[Gamepad.Shortcuts]\n", f);
  for (int k = 0; k < CYC_SHORTCUT_COUNT; k++) {
    cyc_input_binding_to_text(s->input.shortcut[k].pad, name, sizeof name);
    fprintf(f, "%s = %s\n", g_cyc_input_shortcut_names[k], name);
  }
  fprintf(f, "[Game]\nViewMode = %d\n", s->ViewMode);
  if (hooks && hooks->write_extra) hooks->write_extra(hooks->user_data, f);
}

// ---- carrying what the runtime does not own ---------------------------------
//
// The launcher, the binding files and people write config.ini too. The
// writer generates its own keys as always and carries every other line of
// the old file through, in order: comments, unknown keys of its sections
// (after its own keys there) and whole sections it does not know (after
// its own sections). [Game] keys belong to the game layer, which writes
// its own; only comments there are carried.

namespace {

struct IniBlock {
  Section sec;
  int player;
  size_t first, end;  // lines [first, end); a section's first line is its header
};

// A text cut into lines (line ends removed), each with a trimmed copy, and
// the lines grouped into blocks: the lines before any header, then one
// block per header.
struct IniText {
  char* data;
  char** line;
  size_t* length;  // bytes of each line: a line may hold NUL bytes
  char** trimmed;
  size_t count;
  IniBlock* block;
  size_t blocks;
};

void trim_in_place(char* s) {
  char* t = cyc_config_trim(s);
  memmove(s, t, strlen(t) + 1);
}

void ini_free(IniText* t) {
  for (size_t i = 0; i < t->count; i++) free(t->trimmed[i]);
  free(t->trimmed);
  free(t->line);
  free(t->length);
  free(t->block);
  free(t->data);
  *t = {};
}

// Takes `data` (n bytes, NUL-terminated, malloc'd). False when out of memory.
bool ini_split(IniText* t, char* data, size_t n) {
  *t = {};
  t->data = data;
  size_t lines = 0;
  for (size_t i = 0; i < n; i++) lines += data[i] == '\n';
  if (n > 0 && data[n - 1] != '\n') lines++;
  t->line = (char**)calloc(lines + 1, sizeof(char*));
  t->length = (size_t*)calloc(lines + 1, sizeof(size_t));
  t->trimmed = (char**)calloc(lines + 1, sizeof(char*));
  t->block = (IniBlock*)calloc(lines + 1, sizeof(IniBlock));
  if (!t->line || !t->length || !t->trimmed || !t->block) return false;
  char* p = data;
  char* const end = data + n;
  if (n >= 3 && !strncmp(p, "\xEF\xBB\xBF", 3)) p += 3;
  while (t->count < lines && p <= end) {
    char* nl = (char*)memchr(p, '\n', (size_t)(end - p));
    const size_t len = (size_t)((nl ? nl : end) - p);
    if (nl) *nl = 0;
    t->line[t->count] = p;
    t->length[t->count] = len;
    // A line holding a NUL byte is no key, comment or header of ours: its
    // trimmed form is a text no rule matches, so it is carried as it stands.
    t->trimmed[t->count] = strlen(p) == len ? strdup(p) : strdup("\x7F");
    if (!t->trimmed[t->count]) return false;
    trim_in_place(t->trimmed[t->count]);
    t->count++;
    if (!nl) break;
    p = nl + 1;
  }
  t->block[0] = {SEC_NONE, 0, 0, 0};
  t->blocks = 1;
  for (size_t i = 0; i < t->count; i++) {
    char* l = t->trimmed[i];
    if (*l == '[') {
      char name[1024];
      snprintf(name, sizeof name, "%s", l + 1);
      char* close = strchr(name, ']');
      if (close) *close = 0;
      t->block[t->blocks - 1].end = i;
      IniBlock& b = t->block[t->blocks++];
      b.player = 0;
      b.sec = section_of(name, &b.player);
      b.first = i;
    }
  }
  t->block[t->blocks - 1].end = t->count;
  return true;
}

// Key of a trimmed key line into out (trimmed); false for other lines.
bool line_key(const char* trimmed, char* out, size_t size) {
  if (!*trimmed || *trimmed == '#' || *trimmed == ';' || *trimmed == '[') return false;
  const char* eq = strchr(trimmed, '=');
  if (!eq) return false;
  snprintf(out, size, "%.*s", (int)(eq - trimmed), trimmed);
  trim_in_place(out);
  return true;
}

// Whether an old line of a block of kind `b` is the runtime's own: a key the
// generated block `g` writes (any key in [Game]) or a comment it writes.
bool own_line(const IniText* gen, const IniBlock* g, const IniBlock& b, const char* trimmed) {
  if (!g) return false;
  if (*trimmed == '#' || *trimmed == ';') {
    for (size_t i = g->first; i < g->end; i++)
      if (!strcmp(gen->trimmed[i], trimmed)) return true;
    return false;
  }
  char key[1024], other[1024];
  if (!line_key(trimmed, key, sizeof key)) return false;
  if (b.sec == SEC_GAME) return true;
  for (size_t i = g->first; i < g->end; i++)
    if (line_key(gen->trimmed[i], other, sizeof other) && same_key(b.sec, key, other)) return true;
  return false;
}

// The generated block of the same kind as `b`, or null.
const IniBlock* matching_block(const IniText* gen, const IniBlock& b, bool preamble) {
  for (size_t k = 0; k < gen->blocks; k++) {
    const IniBlock& g = gen->block[k];
    if ((k == 0) != preamble) continue;
    if (preamble || (g.sec == b.sec && g.player == b.player && b.sec != SEC_NONE)) return &g;
  }
  return nullptr;
}

// A generated text key line whose value is the cut form of the old file's
// longer value gets the old value back, so a run never shortens it.
void write_generated_line(FILE* f, const IniText* gen, const IniBlock& g, size_t i, const IniText* old) {
  char key[1024];
  const char* line = gen->line[i];
  size_t most = line_key(gen->trimmed[i], key, sizeof key) ? text_most(g.sec, key) : 0;
  if (most) {
    const char* mine = cyc_config_trim(strchr(gen->trimmed[i], '=') + 1);
    const char* whole = nullptr;
    char other[1024];
    for (size_t k = 1; k < old->blocks; k++) {
      const IniBlock& b = old->block[k];
      if (b.sec != g.sec || b.player != g.player) continue;
      for (size_t j = b.first + 1; j < b.end; j++)
        if (line_key(old->trimmed[j], other, sizeof other) && same_key(g.sec, key, other))
          whole = strchr(old->trimmed[j], '=') + 1;
    }
    if (whole) {
      while (isspace((unsigned char)*whole)) whole++;
      if (strlen(mine) == most && strlen(whole) > most && !strncmp(whole, mine, most)) {
        fprintf(f, "%s = %s\n", key, whole);
        return;
      }
    }
  }
  fprintf(f, "%s\n", line);
}

// A line of the old file as it stood, NUL bytes and all.
void put_line(FILE* f, const IniText* t, size_t i) {
  fwrite(t->line[i], 1, t->length[i], f);
  fputc('\n', f);
}

// Old lines of block `b` that are not the runtime's own; trailing empty
// lines of a section the runtime owns are left out.
void write_carried(FILE* f, const IniText* gen, const IniText* old, const IniBlock& b, const IniBlock* g) {
  size_t from = b.first + (&b == &old->block[0] ? 0 : 1);
  size_t to = b.end;
  if (g)
    while (to > from && !*old->trimmed[to - 1]) to--;
  for (size_t j = from; j < to; j++)
    if (!own_line(gen, g, b, old->trimmed[j])) put_line(f, old, j);
}

void write_merged(FILE* f, const IniText* gen, const IniText* old) {
  // The header comment, then whatever stood before the first section.
  const IniBlock& pre = gen->block[0];
  for (size_t i = pre.first; i < pre.end; i++) fprintf(f, "%s\n", gen->line[i]);
  write_carried(f, gen, old, old->block[0], &pre);
  for (size_t k = 1; k < gen->blocks; k++) {
    const IniBlock& g = gen->block[k];
    for (size_t i = g.first; i < g.end; i++) write_generated_line(f, gen, g, i, old);
    for (size_t j = 1; j < old->blocks; j++) {
      const IniBlock& b = old->block[j];
      if (b.sec != SEC_NONE && b.sec == g.sec && b.player == g.player) write_carried(f, gen, old, b, &g);
    }
  }
  // Sections the runtime does not write, whole and in their order.
  for (size_t j = 1; j < old->blocks; j++) {
    const IniBlock& b = old->block[j];
    if (matching_block(gen, b, false)) continue;
    for (size_t i = b.first; i < b.end; i++) put_line(f, old, i);
  }
}

// The old file's bytes; an empty text when there is none. False when it
// exists but cannot be read (writing then would lose what it holds).
bool read_old(const char* path, IniText* t) {
  *t = {};
  FILE* f = fopen(path, "rb");
  if (!f) {
    if (errno != ENOENT) return false;
    char* empty = (char*)calloc(1, 1);
    return empty && ini_split(t, empty, 0);
  }
  char* data = nullptr;
  size_t n = 0, cap = 0;
  bool ok = true;
  for (;;) {
    if (n + 4096 + 1 > cap) {
      cap = cap ? cap * 2 : 8192;
      char* p = (char*)realloc(data, cap);
      if (!p) {
        ok = false;
        break;
      }
      data = p;
    }
    size_t got = fread(data + n, 1, 4096, f);
    n += got;
    if (got < 4096) break;
  }
  if (ferror(f)) ok = false;
  fclose(f);
  if (!ok) {
    free(data);
    return false;
  }
  data[n] = 0;
  return ini_split(t, data, n);
}

}  // namespace

bool cyc_config_save_to(const CycSettings* s, const char* path, const CycConfigHooks* hooks) {
  if (!path || !*path) return false;
  // A linked config.ini stays a link: the file it points to is replaced.
  char target[4096];
  if (!cyc_os_link_target(path, target, sizeof target)) return false;
  char tmp[4200];
  int n = snprintf(tmp, sizeof tmp, "%s.tmp", target);
  if (n < 0 || (size_t)n >= sizeof tmp) return false;

  char* own = nullptr;
  size_t own_len = 0;
  FILE* m = open_memstream(&own, &own_len);
  if (!m) return false;
  write_settings(m, s, hooks);
  if (fclose(m) != 0) {
    free(own);
    return false;
  }
  IniText gen, old;
  bool ok = ini_split(&gen, own, own_len);
  ok = read_old(target, &old) && ok;
  FILE* f = ok ? fopen(tmp, "w") : nullptr;
  if (!f) {
    ini_free(&gen);
    ini_free(&old);
    return false;
  }
  write_merged(f, &gen, &old);
  ini_free(&gen);
  ini_free(&old);
  ok = !ferror(f) && cyc_os_commit_file(f);
  if (fclose(f) != 0) ok = false;
  if (!ok || !cyc_os_replace_file(tmp, target, true)) {
    remove(tmp);
    return false;
  }
  return true;
}

// "--scale" holds for one run: the file keeps the size it had, until the
// user picks another one (the override then ends).
static i32 s_run_scale, s_file_scale;

void cyc_config_set_run_scale(i32 scale) {
  s_run_scale = scale;
  if (scale <= 0) return;
  s_file_scale = g_cyc_settings.WindowScale;
  g_cyc_settings.WindowScale = scale;
}

bool cyc_config_save() {
  if (s_run_scale > 0 && g_cyc_settings.WindowScale == s_run_scale) {
    static CycSettings stored;
    stored = g_cyc_settings;
    stored.WindowScale = s_file_scale;
    return cyc_config_save_to(&stored, g_cyc_config_path, &g_cyc_config_hooks);
  }
  s_run_scale = 0;
  return cyc_config_save_to(&g_cyc_settings, g_cyc_config_path, &g_cyc_config_hooks);
}

void cyc_config_persist() {
  if (!g_cyc_config_path[0]) return;
  if (!cyc_config_save()) fprintf(stderr, "cannot write the settings file %s\n", g_cyc_config_path);
}

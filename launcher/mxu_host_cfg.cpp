// The SNES-family host configuration bridge.
#include "launcher/mxu_host_cfg.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "launcher/binds/mxu_ini.h"
#include "launcher/mxu_desc.h"
#include "launcher/mxu_entry.h"
#include "launcher/mxu_settings.h"

// Moves settings between the launcher's settings block and an INI file, driven by one table that
// ties each section and key to a field offset, a value kind and a range. Loading reads the file
// line by line, finds the matching row and parses the value into g_mxu_settings_exchange. Saving
// walks the same table and compares the current block with a copy from the start of the run,
// writing only the differences. Both directions do nothing unless the descriptor names the one
// supported console, and both skip rows whose descriptor option is off.
#define F(name) offsetof(MxuLauncherSettings, name)
// The null pointer is never dereferenced, because sizeof does not evaluate its operand.
#define SZ(name) sizeof(((MxuLauncherSettings*)nullptr)->name)

// Load stops at the first row matching both section and key, so a pair should appear once. Every
// row that is not TEXT must point at an int32_t field, as int_field accesses it as one; TEXT rows
// carry the capacity instead and leave the range at 0, 0. Extra rows fail to compile unless
// MXU_HOST_CFG_KEY_COUNT grows with them, while missing ones would be left zeroed.
const MxuHostCfgKey kMxuHostCfgKeys[MXU_HOST_CFG_KEY_COUNT] = {
    {"Graphics", "WindowScale", F(window_scale), 0, nullptr, MXU_HOST_CFG_INT, 1, 8},
    {"Graphics", "Fullscreen", F(fullscreen), 0, nullptr, MXU_HOST_CFG_INT, 0, 2},
    {"Graphics", "IgnoreAspectRatio", F(ignore_aspect), 0, nullptr, MXU_HOST_CFG_BOOL, 0, 1},
    {"Graphics", "LinearFiltering", F(linear_filter), 0, nullptr, MXU_HOST_CFG_BOOL, 0, 1},
    {"Graphics", "OutputMethod", F(output_method), 0, nullptr, MXU_HOST_CFG_OUTPUT, 0, 2},
    {"Graphics", "Shader", F(shader_path), SZ(shader_path), &MxuLauncherDesc::opt_shader, MXU_HOST_CFG_TEXT, 0, 0},
    {"Graphics", "DisplayAspect", F(display_aspect), 0, &MxuLauncherDesc::opt_display_aspect, MXU_HOST_CFG_ASPECT, 0,
     2},
    {"Graphics", "FrameBlend", F(frame_blend), 0, &MxuLauncherDesc::opt_frame_blending, MXU_HOST_CFG_BOOL, 0, 1},
    {"Graphics", "VSync", F(vsync), 0, &MxuLauncherDesc::opt_vsync, MXU_HOST_CFG_VSYNC, 1, 3},
    {"Graphics", "Renderer", F(renderer_name), SZ(renderer_name), &MxuLauncherDesc::opt_renderer, MXU_HOST_CFG_TEXT, 0,
     0},
    {"Sound", "EnableAudio", F(audio_enabled), 0, nullptr, MXU_HOST_CFG_BOOL, 0, 1},
    {"Sound", "AudioFreq", F(audio_rate), 0, nullptr, MXU_HOST_CFG_INT, 8000, 96000},
    {"Sound", "Volume", F(volume), 0, nullptr, MXU_HOST_CFG_INT, 0, 100},
    {"Sound", "Msu1Enabled", F(msu1_enabled), 0, &MxuLauncherDesc::opt_msu1, MXU_HOST_CFG_BOOL, 0, 1},
    {"Sound", "Msu1Dir", F(msu1_dir), SZ(msu1_dir), &MxuLauncherDesc::opt_msu1, MXU_HOST_CFG_TEXT, 0, 0},
    {"General", "SkipLauncher", F(skip_launcher), 0, nullptr, MXU_HOST_CFG_BOOL, 0, 1},
    {"General", "RunAhead", F(run_ahead), 0, &MxuLauncherDesc::opt_run_ahead, MXU_HOST_CFG_INT, 0, 4},
    {"Rewind", "Enabled", F(rewind_enabled), 0, &MxuLauncherDesc::opt_rewind, MXU_HOST_CFG_BOOL, 0, 1},
    {"Rewind", "Depth", F(rewind_depth), 0, &MxuLauncherDesc::opt_rewind, MXU_HOST_CFG_INT, 1, 600},
    {"Rewind", "Interval", F(rewind_interval), 0, &MxuLauncherDesc::opt_rewind, MXU_HOST_CFG_INT, 1, 60},
    {"Controller", "SourceP1", F(input_source[0]), 0, nullptr, MXU_HOST_CFG_INT, 0, 2},
    {"Controller", "SourceP2", F(input_source[1]), 0, nullptr, MXU_HOST_CFG_INT, 0, 2},
    {"GamepadMap", "Deadzone", F(deadzone[0]), 0, nullptr, MXU_HOST_CFG_INT, 0, 100},
    {"GamepadMap", "DeadzoneP2", F(deadzone[1]), 0, nullptr, MXU_HOST_CFG_INT, 0, 100},
    {"Controller", "GuidP1", F(pad_guid[0]), SZ(pad_guid[0]), nullptr, MXU_HOST_CFG_TEXT, 0, 0},
    {"Controller", "GuidP2", F(pad_guid[1]), SZ(pad_guid[1]), nullptr, MXU_HOST_CFG_TEXT, 0, 0},
};

#undef F
#undef SZ

namespace {

// Tolerates a null descriptor or name, so load and save can call it before touching any other
// descriptor field.
bool snes_family(const MxuLauncherDesc* d) {
  return d && d->console_name && strcasecmp(d->console_name, "SUPER NINTENDO") == 0;
}

// condition is a pointer to a descriptor member, which lets the table name the option without
// knowing the descriptor; a null one means the row always applies.
bool row_on(const MxuHostCfgKey& r, const MxuLauncherDesc* d) { return !r.condition || d->*r.condition != 0; }

// Falls back to config.ini in the working directory when the path is null or empty.
const char* config_path(const MxuLauncherDesc* d) {
  return d->config_path && *d->config_path ? d->config_path : "config.ini";
}

int32_t* int_field(MxuLauncherSettings* s, const MxuHostCfgKey& r) {
  return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(s) + r.field);
}
const int32_t* int_field(const MxuLauncherSettings* s, const MxuHostCfgKey& r) {
  return reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(s) + r.field);
}
char* text_field(MxuLauncherSettings* s, const MxuHostCfgKey& r) { return reinterpret_cast<char*>(s) + r.field; }
const char* text_field(const MxuLauncherSettings* s, const MxuHostCfgKey& r) {
  return reinterpret_cast<const char*>(s) + r.field;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Trims in place; returns the first kept byte.
char* trim(char* s) {
  while (blank(*s)) ++s;
  // Leading blanks are skipped by moving the pointer, trailing ones overwritten with NULs. The
  // result can point into the middle of the buffer, so it must not be freed.
  size_t n = strlen(s);
  while (n && blank(s[n - 1])) s[--n] = 0;
  return s;
}

bool parse_int(const char* v, int32_t* out) {
  if (!*v) return false;
  char* end = nullptr;
  const long n = strtol(v, &end, 10);
  // Rejects trailing text, so "12x" fails instead of giving 12. A string of blanks fails too,
  // because strtol then leaves end at its start.
  if (*end || n < INT32_MIN || n > INT32_MAX) return false;
  *out = (int32_t)n;
  return true;
}

// The value by the row's kind; false when it does not parse or is out of range.
bool parse(const MxuHostCfgKey& r, const char* v, MxuLauncherSettings* s) {
  int32_t n = 0;
  switch (r.kind) {
    case MXU_HOST_CFG_TEXT:
      // Text is cut to the field's capacity, NUL included, and returns here because min and max
      // mean nothing for this kind.
      snprintf(text_field(s, r), r.length, "%s", v);
      return true;
    case MXU_HOST_CFG_BOOL:
      // Accepts the words or a number; a number such as 2 parses but then fails the row's 0..1
      // range below.
      if (mxu_host_cfg_read(v, "true"))
        n = 1;
      else if (mxu_host_cfg_read(v, "false"))
        n = 0;
      else if (!parse_int(v, &n))
        return false;
      break;
    case MXU_HOST_CFG_INT:
      if (!parse_int(v, &n)) return false;
      break;
    case MXU_HOST_CFG_OUTPUT:
      if (mxu_host_cfg_read(v, "SDL"))
        n = 0;
      else if (mxu_host_cfg_read(v, "SDL-Software"))
        n = 1;
      else if (mxu_host_cfg_read(v, "OpenGL"))
        n = 2;
      else
        return false;
      break;
    case MXU_HOST_CFG_VSYNC:
      // The stored codes differ from the file's digits: "1" is stored as 1, but "0" is stored as
      // 2. format applies the reverse mapping.
      if (mxu_host_cfg_read(v, "1") || mxu_host_cfg_read(v, "true"))
        n = 1;
      else if (mxu_host_cfg_read(v, "0") || mxu_host_cfg_read(v, "false"))
        n = 2;
      else if (mxu_host_cfg_read(v, "adaptive"))
        n = 3;
      else
        return false;
      break;
    case MXU_HOST_CFG_ASPECT:
      // Several spellings lead to one code, so "CRT" and "0" both give 0, which format writes back
      // as "4:3".
      if (mxu_host_cfg_read(v, "4:3") || mxu_host_cfg_read(v, "CRT") || mxu_host_cfg_read(v, "0"))
        n = 0;
      else if (mxu_host_cfg_read(v, "8:7") || mxu_host_cfg_read(v, "SquarePixels") || mxu_host_cfg_read(v, "1"))
        n = 1;
      else if (mxu_host_cfg_read(v, "1:1") || mxu_host_cfg_read(v, "SquareFrame") || mxu_host_cfg_read(v, "2"))
        n = 2;
      else
        return false;
      break;
  }
  // The field is written only after this check, so a rejected value leaves the earlier setting in
  // place.
  if (n < r.min || n > r.max) return false;
  *int_field(s, r) = n;
  return true;
}

void format(const MxuHostCfgKey& r, int32_t n, char* out, size_t size) {
  // Each word or digit written here is one that parse reads back to the same code. Booleans take
  // the default branch and are written as 0 or 1.
  switch (r.kind) {
    case MXU_HOST_CFG_OUTPUT:
      snprintf(out, size, "%s", n == 1 ? "SDL-Software" : n == 2 ? "OpenGL" : "SDL");
      break;
    case MXU_HOST_CFG_ASPECT:
      snprintf(out, size, "%s", n == 1 ? "8:7" : n == 2 ? "1:1" : "4:3");
      break;
    case MXU_HOST_CFG_VSYNC:
      snprintf(out, size, "%s", n == 2 ? "0" : n == 3 ? "adaptive" : "1");
      break;
    default:
      snprintf(out, size, "%d", n);
      break;
  }
}

}  // namespace

// A null on either side counts as no match, even when both are null.
bool mxu_host_cfg_read(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

bool mxu_host_cfg_video(const MxuHostCfgKey* row, const char* value) {
  // The exchange pointer is checked here as well as in load, since this function can be called on
  // its own.
  if (!row || !value || !g_mxu_settings_exchange) return false;
  return parse(*row, value, g_mxu_settings_exchange);
}

void mxu_host_cfg_load(const MxuLauncherDesc* desc) {
  if (!snes_family(desc) || !g_mxu_settings_exchange) return;
  FILE* f = fopen(config_path(desc), "rb");
  if (!f) return;
  char section[64] = "";
  char* raw = nullptr;
  size_t cap = 0;
  ssize_t got;
  // getline grows raw as needed and reuses it for every line, so one free after the loop is
  // enough.
  while ((got = getline(&raw, &cap, f)) >= 0) {
    size_t n = (size_t)got;
    if (n && raw[n - 1] == '\n') --n;
    // Leaves section unchanged, so the keys after an overlong line still belong to the current
    // section.
    if (n > 2047) continue;  // an overlong line is skipped whole
    raw[n] = 0;
    char* line = trim(raw);
    if (!*line || *line == '#' || *line == ';') continue;
    if (*line == '[') {
      char* close = strchr(line + 1, ']');
      if (!close) {
        // A header without its closing bracket clears the section, and the keys below it are
        // ignored rather than credited to the previous section.
        section[0] = 0;
        continue;
      }
      *close = 0;
      snprintf(section, sizeof section, "%s", trim(line + 1));
      continue;
    }
    // Splits at the first equals sign, so a value may contain more of them. Keys that come before
    // any header are dropped.
    char* eq = strchr(line, '=');
    if (!eq || !section[0]) continue;
    *eq = 0;
    const char* key = trim(line);
    char* value = trim(eq + 1);
    for (const MxuHostCfgKey& r : kMxuHostCfgKeys) {
      if (!mxu_host_cfg_read(section, r.section) || !mxu_host_cfg_read(key, r.key) || !row_on(r, desc)) continue;
      if (r.kind != MXU_HOST_CFG_TEXT) {
        // Cuts an inline comment, so "3 ; note" becomes "3". Text rows are exempt because a path
        // may itself contain # or ;.
        value[strcspn(value, "#;")] = 0;
        value = trim(value);
      }
      // The result is ignored: a bad value keeps the field as it was and reading goes on. When a
      // key is repeated, the last valid value wins.
      mxu_host_cfg_video(&r, value);
      break;
    }
  }
  free(raw);
  fclose(f);
}

void mxu_host_cfg_save(const MxuLauncherSettings* now, const MxuLauncherSettings* at_start,
                       const MxuLauncherDesc* desc) {
  if (!snes_family(desc) || !now || !at_start) return;
  const char* path = config_path(desc);
  for (const MxuHostCfgKey& r : kMxuHostCfgKeys) {
    if (!row_on(r, desc)) continue;
    if (r.kind == MXU_HOST_CFG_TEXT) {
      const char* a = text_field(now, r);
      const char* b = text_field(at_start, r);
      // Both buffers must contain a NUL within their capacity before strcmp may run over them. A
      // text with a line break is not written, as it would split into two lines of the file.
      if (!memchr(a, 0, r.length) || !memchr(b, 0, r.length) || strcmp(a, b) == 0 || strpbrk(a, "\r\n")) continue;
      mxu_ini_set_value(path, r.section, r.key, a);
      continue;
    }
    const int32_t v = *int_field(now, r);
    // An unchanged value is left alone, so whatever the file holds for that key stays. An
    // out-of-range value is skipped because load would reject it.
    if (v == *int_field(at_start, r) || v < r.min || v > r.max) continue;
    char text[32];
    format(r, v, text, sizeof text);
    mxu_ini_set_value(path, r.section, r.key, text);
  }
  // These two keys are not in the table and load does not read them. They follow the input source,
  // with 2 written as "true" and any other value as "false", in addition to the SourceP1 and
  // SourceP2 rows.
  for (int p = 0; p < 2; ++p) {
    if (now->input_source[p] == at_start->input_source[p]) continue;
    mxu_ini_set_value(path, "GamepadMap", p == 0 ? "EnableGamepad1" : "EnableGamepad2",
                      now->input_source[p] == 2 ? "true" : "false");
  }
}

// Shared pieces of the binding files and the one-key INI rewriter.
//
//   1 paths and small text helpers
//   2 reading and splitting
//   3 the atomic writer
//   4 notes on unusable lines
//   5 key names
//   6 mxu_ini_set_value
#include "launcher/binds/mxu_ini.h"

#include <SDL.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <strings.h>
#include <unistd.h>

#include "host/cyc_input.h"
#include "platform/cyc_os.h"

// Reads text files whole, splits them into lines and replaces them through a temporary file, so a
// failed write leaves the old content. On top of that sit two users of the lines: mxu_binds_scan,
// which passes the key lines of chosen sections to a caller's callbacks and counts unusable ones,
// and mxu_ini_set_value, which changes one line and writes all of them back. The key name
// functions turn file text into key codes and back. Failure reasons travel in errno, so it must be
// read or saved before another call can change it.
char g_mxu_binds_path[1024];
char g_mxu_binds_config_path[1024];

// ---- 1 paths and small text helpers -------------------------------------------

static char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }
static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

const char* mxu_binds_path_or(const char* path, const char* fallback) { return (path && *path) ? path : fallback; }

int mxu_binds_key_equals_nocase(const char* text, size_t len, const char* word) {
  // Lengths are compared first, so `text` may be a slice without a terminator, such as a section
  // name still followed by "]".
  if (!text || !word || strlen(word) != len) return 0;
  for (size_t i = 0; i < len; i++)
    if (lower_ascii(text[i]) != lower_ascii(word[i])) return 0;
  return 1;
}

void mxu_binds_trim(char* text) {
  if (!text) return;
  size_t n = strlen(text);
  while (n > 0 && is_space(text[n - 1])) n--;
  text[n] = 0;
  size_t i = 0;
  while (is_space(text[i])) i++;
  // The count of n - i + 1 takes the terminator along; memmove is needed because the ranges
  // overlap.
  if (i) memmove(text, text + i, n - i + 1);
}

std::string mxu_binds_trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && is_space(s[a])) a++;
  while (b > a && is_space(s[b - 1])) b--;
  return s.substr(a, b - a);
}

std::string mxu_binds_lower(const std::string& s) {
  std::string r = s;
  for (char& c : r) c = lower_ascii(c);
  return r;
}

const char* mxu_binds_skip_blanks(const char* s) {
  while (*s == ' ' || *s == '\t') s++;
  return s;
}

bool mxu_binds_starts_key(const char* s, const char* key, bool nocase) {
  size_t n = strlen(key);
  if (nocase ? strncasecmp(s, key, n) != 0 : strncmp(s, key, n) != 0) return false;
  // The "=" check keeps a longer key from matching: "Deadzone2 = 5" does not start the key
  // "Deadzone". Leading blanks are the caller's to skip.
  return *mxu_binds_skip_blanks(s + n) == '=';
}

size_t mxu_binds_body_end(const std::vector<std::string>& lines, size_t head, size_t end) {
  // Starting at the header covers an empty body. With the header at 0, a key at 1 and blanks at 2
  // and 3, the result is 2, so the blank lines stay between the sections.
  size_t last = head;
  for (size_t i = head + 1; i < end; i++)
    if (!mxu_binds_trimmed(lines[i]).empty()) last = i;
  return last + 1;
}

void mxu_binds_append_header(std::vector<std::string>* lines, const std::string& header) {
  if (!lines->empty() && !lines->back().empty()) lines->emplace_back();
  lines->push_back(header);
}

void mxu_binds_blank_controls(char* s) {
  for (; s && *s; s++)
    if ((unsigned char)*s < 0x20 || *s == 0x7F) *s = ' ';
}

// ---- 2 reading and splitting ----------------------------------------------------

char* mxu_binds_read_file(const char* path, size_t* len) {
  if (len) *len = 0;
  if (!path || !*path) {
    // Makes an empty path count as a missing file for mxu_binds_read_lines.
    errno = ENOENT;
    return nullptr;
  }
  FILE* f = fopen(path, "rb");
  if (!f) return nullptr;
  size_t cap = 4096, n = 0;
  char* buf = (char*)malloc(cap);
  while (buf) {
    // One byte stays free for the terminator. The first read takes up to 4095 bytes; a full buffer
    // then doubles to 8192. The read size is thus at least 1, and a read of 0 means end or error.
    if (n + 1 >= cap) {
      char* grown = (char*)realloc(buf, cap * 2);
      if (!grown) {
        free(buf);
        buf = nullptr;
        errno = ENOMEM;
        break;
      }
      buf = grown;
      cap *= 2;
    }
    size_t got = fread(buf + n, 1, cap - 1 - n, f);
    n += got;
    if (got == 0) {
      if (ferror(f)) {
        // A folder opens but does not read (EISDIR); so does a failing disk.
        int e = errno ? errno : EIO;
        free(buf);
        buf = nullptr;
        errno = e;
      }
      break;
    }
  }
  // fclose may change errno, so the reason is kept across it.
  int e = errno;
  fclose(f);
  if (!buf) {
    errno = e;
    return nullptr;
  }
  buf[n] = 0;
  if (len) *len = n;
  return buf;
}

void mxu_binds_split_lines(const char* data, size_t n, std::vector<std::string>* out) {
  out->clear();
  size_t start = 0;
  for (size_t i = 0; i < n; i++) {
    if (data[i] != '\n') continue;
    size_t end = i;
    // Drops a single "\r", and only within this line, so "a\r\nb" gives "a" and "b".
    if (end > start && data[end - 1] == '\r') end--;
    out->emplace_back(data + start, end - start);
    start = i + 1;
  }
  // Text ending in "\n" yields no extra empty line, so reading and writing again does not make the
  // file grow.
  if (start < n) out->emplace_back(data + start, n - start);
}

MxuReadResult mxu_binds_read_lines(const char* path, std::vector<std::string>* out) {
  out->clear();
  size_t n = 0;
  errno = 0;
  char* data = mxu_binds_read_file(path, &n);
  // A missing file is a normal start for a writer, any other failure is not; the two must stay
  // apart because mxu_ini_set_value creates the file in the first case and refuses in the second.
  if (!data) return errno == ENOENT ? MXU_READ_MISSING : MXU_READ_FAILED;
  mxu_binds_split_lines(data, n, out);
  free(data);
  return MXU_READ_OK;
}

MxuParsedLine mxu_binds_parse_line(const std::string& raw, size_t limit, bool semicolon) {
  MxuParsedLine p{MXU_LINE_SKIP, false, {}, {}, {}};
  // The limit applies to the raw line, before trimming, so surrounding blanks count too.
  if (raw.size() > limit) {
    // An over-long header names no section of ours, but it still ends the
    // one before: its lines are not that section's.
    p.kind = *mxu_binds_skip_blanks(raw.c_str()) == '[' ? MXU_LINE_HEADER : MXU_LINE_LONG;
    p.closed = true;
    return p;
  }
  std::string t = mxu_binds_trimmed(raw);
  if (t.empty() || t[0] == '#' || (semicolon && t[0] == ';')) return p;
  if (t[0] == '[') {
    size_t close = t.find(']');
    p.kind = MXU_LINE_HEADER;
    p.closed = close != std::string::npos;
    // With "]" at position `close` the name has close - 1 characters; without it, npos takes the
    // rest. Text after "]" is ignored.
    p.name = t.substr(1, p.closed ? close - 1 : std::string::npos);
    return p;
  }
  size_t eq = t.find('=');
  if (eq == std::string::npos) {
    p.kind = MXU_LINE_OTHER;
    return p;
  }
  p.kind = MXU_LINE_KEY;
  p.key = mxu_binds_trimmed(t.substr(0, eq));
  // Later "=" signs stay in the value: "a = b = c" gives key "a" and value "b = c".
  p.value = mxu_binds_trimmed(t.substr(eq + 1));
  return p;
}

// ---- 3 the atomic writer ---------------------------------------------------------

bool mxu_binds_write_text(const char* path, const std::string& text, const char* tag) {
  if (!path || !*path) return false;
  // A linked file stays a link: the file it points to is replaced.
  char target[4096];
  if (!cyc_os_link_target(path, target, sizeof target)) {
    fprintf(stderr, "%s cannot write %s: %s\n", tag, path, strerror(errno ? errno : ENAMETOOLONG));
    return false;
  }
  // The temporary file is named after the resolved target, not the link, so both lie in the same
  // folder and the replacement need not cross file systems.
  std::string tmp = std::string(target) + ".tmp";
  errno = 0;
  FILE* f = fopen(tmp.c_str(), "wb");
  bool ok = f != nullptr;
  int err = errno;
  if (f) {
    if (!text.empty() && fwrite(text.data(), 1, text.size(), f) != text.size()) ok = false;
    // The data is committed before the replacement; otherwise a crash could leave the new name on
    // incomplete content.
    if (ok && !cyc_os_commit_file(f)) ok = false;
    if (!ok) err = errno;
    // Closing can still fail to write, so it is checked as well. An earlier error keeps its own
    // reason, already saved in `err`.
    if (fclose(f) != 0 && ok) {
      ok = false;
      err = errno;
    }
    if (ok && !cyc_os_replace_file(tmp.c_str(), target, true)) {
      ok = false;
      err = errno;
    }
    // Also reached when the replacement fails, so no half-used temporary file is left beside the
    // target.
    if (!ok) unlink(tmp.c_str());
  }
  if (!ok) fprintf(stderr, "%s cannot write %s: %s\n", tag, path, strerror(err ? err : EIO));
  return ok;
}

bool mxu_binds_write_lines(const char* path, const std::vector<std::string>& lines, const char* tag) {
  std::string text;
  for (const std::string& l : lines) {
    text += l;
    // Every line ends in "\n", the last one too, so a file read with "\r\n" is written back with
    // "\n" alone.
    text += '\n';
  }
  return mxu_binds_write_text(path, text, tag);
}

// ---- 4 notes on unusable lines ----------------------------------------------------

void mxu_binds_note(MxuBindsNotes* n, int line, const char* fmt, ...) {
  // Counting goes on past the fifth note, so the closing line has the full total: seven bad lines
  // give five notes and "7 lines not used".
  if (++n->count > 5) return;
  char what[160];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(what, sizeof what, fmt, ap);
  va_end(ap);
  fprintf(stderr, "[mxu] %s:%d: %s\n", n->path, line, what);
}

void mxu_binds_notes_end(const MxuBindsNotes* n) {
  if (n->count > 0) fprintf(stderr, "[mxu] %s: %d line%s not used\n", n->path, n->count, n->count == 1 ? "" : "s");
}

bool mxu_binds_note_unusable(MxuBindsNotes* n, const MxuParsedLine& l, int line, size_t limit) {
  if (l.kind == MXU_LINE_LONG)
    mxu_binds_note(n, line, "longer than %zu characters; skipped", limit);
  else if (l.kind == MXU_LINE_OTHER)
    mxu_binds_note(n, line, "no \"=\"; skipped");
  else
    return false;
  return true;
}

bool mxu_binds_scan(const char* path, size_t limit, const MxuScanLine& header, const MxuScanLine& key) {
  std::vector<std::string> lines;
  if (mxu_binds_read_lines(path, &lines) != MXU_READ_OK) return false;
  MxuBindsNotes notes{path, 0};
  // Each header sets this anew, so unusable lines in sections of other readers are passed over
  // without a note.
  bool ours = false;
  for (size_t i = 0; i < lines.size(); i++) {
    const int number = (int)i + 1;
    const MxuParsedLine l = mxu_binds_parse_line(lines[i], limit, true);
    if (l.kind == MXU_LINE_SKIP) continue;
    if (l.kind == MXU_LINE_HEADER)
      ours = header(l, number, &notes);
    else if (ours && !mxu_binds_note_unusable(&notes, l, number, limit))
      key(l, number, &notes);
  }
  mxu_binds_notes_end(&notes);
  return true;
}

int mxu_binds_find_key(const std::string& key, const char* const* names, int count, MxuBindsNotes* n, int line,
                       const std::string& shown) {
  for (int i = 0; i < count; i++)
    if (key == names[i]) return i;
  mxu_binds_note(n, line, "unknown key %.60s", shown.c_str());
  return -1;
}

// ---- 5 key names --------------------------------------------------------------------

namespace {

// Names must be lower case, as parse_key folds the text before comparing. Codes are SDL scancodes.
struct Alias {
  const char* name;
  int32_t code;
};

int32_t parse_key(const char* text, const Alias* aliases, size_t count, bool mouse) {
  if (!text || !*text) return 0;
  // SDL's own names come first, so an alias or mouse name counts only for text SDL does not know.
  SDL_Scancode sc = SDL_GetScancodeFromName(text);
  if (sc != SDL_SCANCODE_UNKNOWN) return (int32_t)sc;
  char low[32];
  size_t n = 0;
  // Text is cut at 31 characters, longer than the aliases and mouse names, so a cut text cannot
  // match one by accident.
  for (; text[n] && n < sizeof low - 1; n++) low[n] = lower_ascii(text[n]);
  low[n] = 0;
  for (size_t i = 0; i < count; i++)
    if (!strcmp(low, aliases[i].name)) return aliases[i].code;
  if (mouse) {
    // The last test demands the end of the text, so "mouse12" is no button. "mouse3" gives 513 + 2
    // = 515, the same as "rmb".
    if (!strncmp(low, "mouse", 5) && low[5] >= '1' && low[5] <= '5' && !low[6])
      return MXU_KEY_MOUSE1 + (low[5] - '1');
    if (!strcmp(low, "lmb")) return MXU_KEY_MOUSE1;
    if (!strcmp(low, "mmb")) return MXU_KEY_MOUSE1 + 1;
    if (!strcmp(low, "rmb")) return MXU_KEY_MOUSE1 + 2;
  }
  return 0;
}

const Alias kNesAliases[] = {
    {"enter", 40},  {"return", 40}, {"tab", 43},        {"space", 44},  {"lshift", 225},
    {"rshift", 229}, {"lctrl", 224}, {"rctrl", 228},    {"backslash", 49}, {"escape", 41},
    {"esc", 41},    {"backspace", 42},
};
// "none" maps to 0, the same result as an unknown name; mxu_binds_is_none tells the two apart.
const Alias kAliases[] = {
    {"enter", 40},  {"return", 40}, {"tab", 43},        {"space", 44},    {"lshift", 225},
    {"rshift", 229}, {"lctrl", 224}, {"rctrl", 228},    {"lalt", 226},    {"ralt", 230},
    {"backslash", 49}, {"escape", 41}, {"esc", 41},    {"backspace", 42}, {"none", 0},
};

}  // namespace

int32_t mxu_binds_parse_key_name_nes(const char* text) {
  return parse_key(text, kNesAliases, sizeof kNesAliases / sizeof kNesAliases[0], false);
}

int32_t mxu_binds_parse_key_name(const char* text) {
  return parse_key(text, kAliases, sizeof kAliases / sizeof kAliases[0], true);
}

int32_t mxu_binds_parse_key_noted(const std::string& text, bool mouse, MxuBindsNotes* n, int line) {
  const int32_t code = mouse ? mxu_binds_parse_key_name(text.c_str()) : mxu_binds_parse_key_name_nes(text.c_str());
  // Code 0 alone does not show a mistake, so a note is made only when the text does not ask for
  // "no key".
  if (code == 0 && !mxu_binds_is_none(text.c_str())) mxu_binds_note(n, line, "%.60s is no key name; unbound", text.c_str());
  return code;
}

bool mxu_binds_is_none(const char* text) { return !text || !*text || !strcasecmp(text, "none"); }

void mxu_binds_key_text(int32_t code, bool mouse, char* out, size_t size) {
  if (!out || size == 0) return;
  // Mouse codes lie outside the SDL names, so they are handled here; 515 gives "Mouse3".
  if (mouse && code >= MXU_KEY_MOUSE1 && code <= MXU_KEY_MOUSE5) {
    snprintf(out, size, "Mouse%d", (int)(code - MXU_KEY_MOUSE1 + 1));
    return;
  }
  cyc_input_key_to_name(code, out, size);
}

// ---- 6 mxu_ini_set_value ------------------------------------------------------------

namespace {

bool has_control(const char* s, bool bracket) {
  // The unsigned cast keeps UTF-8 bytes from 0x80 up from counting as control bytes where char is
  // signed. A "]" is refused in a section name because it would end the header early.
  for (; s && *s; s++)
    if ((unsigned char)*s < 0x20 || *s == 0x7F || (bracket && *s == ']')) return true;
  return false;
}

// The line opens a section: "[" after blanks.
bool is_header(const std::string& line) { return *mxu_binds_skip_blanks(line.c_str()) == '['; }

// The header names `section` (up to "]" or the line end), ignoring case.
bool names_section(const std::string& line, const char* section) {
  const char* s = mxu_binds_skip_blanks(line.c_str());
  if (*s != '[') return false;
  s++;
  const char* close = strchr(s, ']');
  size_t n = close ? (size_t)(close - s) : strlen(s);
  return mxu_binds_key_equals_nocase(s, n, section) == 1;
}

}  // namespace

void mxu_ini_set_value(const char* path, const char* section, const char* key, const char* value) {
  if (!path || !*path || !section || !key) return;
  if (!value) value = "";
  // Holds the first offending argument, and the message below tells them apart by pointer. For a
  // bad value it names the key instead of printing the value.
  const char* bad = has_control(section, true) ? section : has_control(key, false) ? key : has_control(value, false) ? value : nullptr;
  if (bad) {
    // A line break in a device or typed name would split the line and could
    // forge a section.
    fprintf(stderr, "[mxu] %s: %s holds a control character; not written\n", path, bad == section ? "the section" : bad == key ? "the key" : key);
    return;
  }
  std::vector<std::string> lines;
  MxuReadResult r = mxu_binds_read_lines(path, &lines);
  if (r == MXU_READ_FAILED) {
    // Writing now would replace the whole file with one section.
    fprintf(stderr, "[mxu] cannot read %s: %s; not written\n", path, strerror(errno ? errno : EIO));
    return;
  }
  lines.reserve(64);
  char line[768];
  snprintf(line, sizeof line, "%s = %s", key, value);

  // The line count stands for "not found". When a section occurs twice, only the first is changed.
  size_t head = lines.size();
  for (size_t i = 0; i < lines.size(); i++)
    if (names_section(lines[i], section)) {
      head = i;
      break;
    }
  if (head == lines.size()) {
    char header[95];
    snprintf(header, sizeof header, "[%s", section);
    mxu_binds_append_header(&lines, std::string(header) + "]");
    lines.emplace_back(line);
  } else {
    // The body runs to the next header or the end of the file, so a key of the same name in
    // another section is not touched.
    size_t end = head + 1;
    while (end < lines.size() && !is_header(lines[end])) end++;
    // `at == end` means no match yet. It stops each loop at its first hit and skips the second
    // loop when an active line exists: with "# Deadzone = 5" above "Deadzone = 10", the comment
    // stays and the 10 is replaced.
    size_t at = end;
    for (size_t i = head + 1; i < end && at == end; i++) {
      const char* s = mxu_binds_skip_blanks(lines[i].c_str());
      if (*s != '#' && mxu_binds_starts_key(s, key, true)) at = i;
    }
    // A commented-out entry ("# Deadzone = 5") becomes the active line.
    for (size_t i = head + 1; i < end && at == end; i++) {
      const char* s = mxu_binds_skip_blanks(lines[i].c_str());
      if (*s == '#' && mxu_binds_starts_key(mxu_binds_skip_blanks(s + 1), key, true)) at = i;
    }
    if (at != end) {
      // The whole line is replaced, including the key's old spelling and any comment behind the
      // value.
      lines[at] = line;
    } else {
      lines.insert(lines.begin() + (long)mxu_binds_body_end(lines, head, end), line);
    }
  }
  // A missing file is created here with just the new section. A failed write shows up only on
  // stderr.
  mxu_binds_write_lines(path, lines, "[mxu]");
}

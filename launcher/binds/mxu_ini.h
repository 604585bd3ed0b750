// What every binding file shares: the two paths the dispatcher hands over,
// whole-file reading and line splitting, the atomic writer, the notes on
// unusable lines, key names, and the rewriter of one key of an INI file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The bindings file and the configuration file the dispatcher was given;
// empty means each family's own relative name.
extern char g_mxu_binds_path[1024];
extern char g_mxu_binds_config_path[1024];

// Sets `key` = `value` (null: empty) in `section` of the INI file `path` and
// keeps every other line. Refuses (writes nothing, says so on stderr) a
// section, key or value holding a control byte, or a file that exists but
// cannot be read.
void mxu_ini_set_value(const char* path, const char* section, const char* key, const char* value);

// The whole file plus a terminating NUL (caller frees), *len its size; null
// and *len 0 when it cannot be read, with errno telling why.
char* mxu_binds_read_file(const char* path, size_t* len);

// 1 when the `len` bytes at `text` are `word` ignoring ASCII case.
int mxu_binds_key_equals_nocase(const char* text, size_t len, const char* word);

// Removes white space at both ends of `text`, in place.
void mxu_binds_trim(char* text);

// ---- lines -------------------------------------------------------------------

enum MxuReadResult { MXU_READ_OK, MXU_READ_MISSING, MXU_READ_FAILED };

// Splits bytes at "\n"; a "\r" before it goes with it; a last line without
// "\n" is kept when it is not empty. Lines of any length stay whole.
void mxu_binds_split_lines(const char* data, size_t n, std::vector<std::string>* out);

// Reads and splits `path`. MISSING only when the file does not exist;
// FAILED (errno set) when it exists but cannot be read.
MxuReadResult mxu_binds_read_lines(const char* path, std::vector<std::string>* out);

// Writes `text` to "<path>.tmp", forces it to disk and moves it over `path`.
// On failure the old file stays byte for byte, the temporary file is
// removed and one line "<tag> cannot write <path>: <reason>" goes to stderr.
bool mxu_binds_write_text(const char* path, const std::string& text, const char* tag);
// The same for lines, each followed by "\n".
bool mxu_binds_write_lines(const char* path, const std::vector<std::string>& lines, const char* tag);

// Past spaces and tabs.
const char* mxu_binds_skip_blanks(const char* s);
// `s` starts with `key` (ASCII case ignored when `nocase`), then optional
// spaces or tabs and "=".
bool mxu_binds_starts_key(const char* s, const char* key, bool nocase);
// Where a new line of the section body (head, end) goes: after its last
// non-blank line, or right after the header.
size_t mxu_binds_body_end(const std::vector<std::string>& lines, size_t head, size_t end);
// Appends a new section's header, after an empty line unless the file is
// empty or already ends with one.
void mxu_binds_append_header(std::vector<std::string>* lines, const std::string& header);
// Copy of `s` with white space cut at both ends.
std::string mxu_binds_trimmed(const std::string& s);
// ASCII lower case of `s`.
std::string mxu_binds_lower(const std::string& s);
// Control bytes (below 0x20, 0x7F) become blanks, in place.
void mxu_binds_blank_controls(char* s);
// `path` unless it is null or empty, else `fallback`.
const char* mxu_binds_path_or(const char* path, const char* fallback);

// One line of a sectioned binding file as the readers see it: white space
// cut at both ends; empty lines and comments ("#", and ";" when
// `semicolon`) skipped; a line longer than `limit` bytes is LONG and never
// parsed; a header gives its name up to "]" (or the line end, `closed`
// false); a key line is split at its first "=" with both parts trimmed.
enum MxuLineKind { MXU_LINE_SKIP, MXU_LINE_LONG, MXU_LINE_HEADER, MXU_LINE_KEY, MXU_LINE_OTHER };
struct MxuParsedLine {
  MxuLineKind kind;
  bool closed;
  std::string name;  // header
  std::string key, value;
};
MxuParsedLine mxu_binds_parse_line(const std::string& raw, size_t limit, bool semicolon);

// Lines a reader cannot use, named on stderr: the first five of one read as
// "[mxu] <path>:<line>: <what>", then one count line.
struct MxuBindsNotes {
  const char* path;
  int count;
};
void mxu_binds_note(MxuBindsNotes* n, int line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void mxu_binds_notes_end(const MxuBindsNotes* n);
// Notes a line of an owned section that is too long or holds no "=";
// true when it did (the reader skips the line).
bool mxu_binds_note_unusable(MxuBindsNotes* n, const MxuParsedLine& l, int line, size_t limit);

// Reads a sectioned file line by line: `header` (line, number, notes) says
// whether the section it opens is the reader's; `key` (line, number,
// notes) gets each key line of such a section. Over-long lines and lines
// without "=" there are noted and skipped; lines before the first header
// belong to no section. False when the file cannot be read.
using MxuScanLine = std::function<bool(const MxuParsedLine&, int, MxuBindsNotes*)>;
bool mxu_binds_scan(const char* path, size_t limit, const MxuScanLine& header, const MxuScanLine& key);
// Index of `key` in names[count], or -1 after noting it as unknown.
int mxu_binds_find_key(const std::string& key, const char* const* names, int count, MxuBindsNotes* n, int line,
                       const std::string& shown);

// ---- key names ----------------------------------------------------------------

enum { MXU_KEY_MOUSE1 = 513, MXU_KEY_MOUSE5 = 517 };

// SDL's key name, then the aliases enter, return, tab, space, lshift,
// rshift, lctrl, rctrl, backslash, escape, esc, backspace; 0 otherwise.
int32_t mxu_binds_parse_key_name_nes(const char* text);
// The same plus lalt, ralt, none, mouse1..mouse5, lmb, mmb, rmb.
int32_t mxu_binds_parse_key_name(const char* text);
// True when `text` names "no key" on purpose: empty or "None".
bool mxu_binds_is_none(const char* text);
// A key name read from a file (mouse names when `mouse`); a text that is
// neither a key name nor "None" reads as unbound and is noted.
int32_t mxu_binds_parse_key_noted(const std::string& text, bool mouse, MxuBindsNotes* n, int line);
// The file text of a key: "None" for 0 or a code without an SDL name;
// "Mouse1".."Mouse5" for 513..517 when `mouse`.
void mxu_binds_key_text(int32_t code, bool mouse, char* out, size_t size);

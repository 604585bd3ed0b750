// File and folder pickers.
//
// Sections: process-wide values; the zenity front end; the extension guard
// and filter matching; start folder and disc hint; serving a request and the
// builders; the built-in browser; completions; folder to URL.
#include "launcher/mxu_picker.h"

#include <fcntl.h>
#include <imgui.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "launcher/mxu_model.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"
#include "launcher/mxu_verify.h"

// Handed to posix_spawnp, so zenity runs with the launcher's own environment, display variables
// included.
extern char** environ;

namespace fs = std::filesystem;

// ---- process-wide values ------------------------------------------------------------

MxuPickerState g_mxu_picker;
// Holds one native answer: 511 bytes plus the terminator, the same size as the buffer in
// mxu_picker_zenity. The next native request empties it, so a completion that starts another
// picker must copy its path first.
char g_mxu_picker_result[512];
// Set when zenity could not serve a request and the built-in browser took over. It does not stop
// mxu_picker_run_native from trying zenity on the next request.
bool g_mxu_picker_native_failed = false;

namespace {

const char* kRefusedText =
    "That file type is not allowed for this picker.\n"
    "Please choose a file matching the filter (for PlayStation discs, select the .cue sheet).";

const char* kTooLongText = "That path is too long for the launcher (at most 511 bytes). Move the file to a shorter path.";

// Declared early because reset_picker needs it, while the cache it marks stale is defined further
// down with the browser.
void forget_listing();

// Returns the browser to its idle state. The completion is dropped without being called, which
// also frees whatever it captured, so finish moves it out first. Forgetting the listing makes the
// next browser read its folder afresh.
void reset_picker(MxuPickerState* p) {
  forget_listing();
  p->active = false;
  p->inline_mode = false;
  p->focus_name = false;
  p->mode = MXU_PICKER_OPEN;
  snprintf(p->title, sizeof p->title, "%s", "Select file");
  p->folder[0] = 0;
  p->name[0] = 0;
  p->message[0] = 0;
  p->overwrite_armed = false;
  p->patterns.clear();
  p->filter_label.clear();
  p->completion = nullptr;
}

// Changes ASCII letters only, independent of the locale, so the bytes of UTF-8 names pass through
// untouched. "GAME.CUE" becomes "game.cue".
std::string lower(std::string s) {
  for (char& c : s) c = (char)(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

std::string upper(std::string s) {
  for (char& c : s) c = (char)(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return s;
}

// The part after the last "/" or "\".
const char* file_part(const char* path) {
  const char* a = strrchr(path, '/');
  const char* b = strrchr(path, '\\');
  const char* cut = a > b ? a : b;
  // A path without a separator is returned whole, and one that ends in a separator gives an empty
  // name. The result points into path and lives no longer than it.
  return cut ? cut + 1 : path;
}

bool is_regular(const std::string& p) {
  std::error_code ec;
  // The error_code form turns a missing or unreadable path into false instead of an exception.
  // Links are followed, so a link to a file counts as a file.
  return !p.empty() && fs::is_regular_file(p, ec);
}

bool is_folder(const std::string& p) {
  std::error_code ec;
  return !p.empty() && fs::is_directory(p, ec);
}

std::string current_folder() {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  // The working folder can have been deleted under the process; "." then stands in for it.
  return ec ? std::string(".") : cwd.string();
}

}  // namespace

const char* mxu_picker_default_title(int32_t mode) {
  if (mode == MXU_PICKER_SAVE) return "Save file";
  if (mode == MXU_PICKER_FOLDER) return "Select folder";
  return "Select file";
}

// ---- the zenity front end ---------------------------------------------------------------

namespace {

bool display_set() {
  const char* x = getenv("DISPLAY");
  const char* w = getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display.
  return (x && *x) || (w && *w);
}

// Starts argv[0] through PATH with stdout into a pipe (when out is given)
// and waits. Returns the exit status, or -1 when it could not start or did
// not exit normally. out receives the first line, cut to size - 1 bytes;
// *cut tells whether it was.
int run_program(const std::vector<std::string>& args, char* out, size_t size, bool* cut = nullptr) {
  if (cut) *cut = false;
  if (out && size) out[0] = 0;
  std::vector<char*> argv;
  // The pointers borrow from args, which outlives the child because this function waits for it
  // before returning.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int fds[2] = {-1, -1};
  // Both pipe ends close on exec. The copy that adddup2 places on descriptor 1 does not carry the
  // flag, so stdout is the one way the child holds the pipe. The pipe is made even when out is
  // null; the output is then read and dropped.
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Gives the child an empty stdin, so it cannot take input from the terminal the launcher was
  // started in.
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent must drop its write end before reading. While it stayed open, read would not report
  // end of file and the loop below would hang.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return -1;
  }
  // Drain the whole answer so the child never blocks on a full pipe; keep
  // the first line.
  size_t kept = 0;
  bool line_done = false;
  char buf[512];
  for (;;) {
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n && !line_done; ++i) {
      if (buf[i] == '\n' || buf[i] == '\r') {
        line_done = true;
      } else if (out && kept + 1 < size) {
        // One byte stays reserved for the terminator. With size 512, bytes 1 to 511 of the line
        // are kept and the 512th sets *cut.
        out[kept++] = buf[i];
      } else if (cut) {
        *cut = true;
      }
    }
  }
  if (out && size) out[kept] = 0;
  close(fds[0]);
  int status = 0;
  // Reaps the child so that no zombie stays behind. A signal that interrupts the wait is no
  // failure, so the wait starts again; other errors lose the status and give -1.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child killed by a signal gives -1, which mxu_picker_zenity treats as zenity being
  // unavailable rather than as a cancel.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool zenity_on_path() {
  const char* path = getenv("PATH");
  if (!path) return false;
  std::string all(path);
  size_t start = 0;
  // The test is <= so that an empty last entry is still looked at. For "/usr/bin:" (9 characters)
  // the second pass starts at 9 and sees an empty entry; start then becomes 10 and the loop ends.
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    std::string dir = all.substr(start, end - start);
    // An empty PATH entry means the current folder, as it does for execvp.
    if (dir.empty()) dir = ".";
    const std::string exe = dir + "/zenity";
    struct stat st;
    // Access alone is not enough, since a folder named zenity may also have the execute bit; it
    // has to be a regular file.
    if (stat(exe.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(exe.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

// Starts no process, so a true answer is a forecast: zenity can still fail when mxu_picker_zenity
// runs it.
bool mxu_picker_native_available() { return display_set() && zenity_on_path(); }

// Blocks until the dialog closes. Chosen means out holds a path. Cancelled covers the user's
// cancel, an empty answer and a path that was too long. Unavailable means no dialog could serve
// the request, and it is the one answer that makes mxu_picker_run_native open the built-in
// browser.
MxuNativeAnswer mxu_picker_zenity(const char* title, int32_t mode, const char* const* patterns, int32_t count,
                                  const char* filter_label, char* out, size_t size) {
  if (out && size) out[0] = 0;
  // The range test relies on the open and folder modes being the lowest and highest values; a new
  // mode outside them would be turned away here.
  if (mode < MXU_PICKER_OPEN || mode > MXU_PICKER_FOLDER || !display_set()) return MXU_NATIVE_UNAVAILABLE;
  std::vector<std::string> args = {"zenity", "--file-selection"};
  if (mode == MXU_PICKER_SAVE) {
    args.push_back("--save");
    // The overwrite question is left to zenity, because mxu_picker_run_native passes a save answer
    // on without a check of its own.
    args.push_back("--confirm-overwrite");
  } else if (mode == MXU_PICKER_FOLDER) {
    args.push_back("--directory");
  }
  args.push_back(std::string("--title=") + (title && *title ? title : mxu_picker_default_title(mode)));
  if (mode != MXU_PICKER_FOLDER && patterns && count > 0) {
    // GTK matches case-sensitively; the upper-case twin lets GAME.CUE show.
    std::string list;
    for (int32_t i = 0; i < count; ++i) {
      if (!patterns[i] || !*patterns[i]) continue;
      const std::string p = patterns[i];
      list += (list.empty() ? "" : " ") + p;
      if (upper(p) != p) list += " " + upper(p);
    }
    if (!list.empty()) {
      // Without a label the pattern list describes itself. The pattern "*.cue" with the label
      // "Disc" gives "--file-filter=Disc | *.cue *.CUE".
      const std::string label = filter_label && *filter_label ? filter_label : list;
      args.push_back("--file-filter=" + label + " | " + list);
    }
  }
  char answer[512];
  bool cut = false;
  const int code = run_program(args, answer, sizeof answer, &cut);
  if (code == 0 && cut) {
    // A cut path names another file: refused, and said so.
    const char* box_title = title && *title ? title : mxu_picker_default_title(mode);
    if (!mxu_picker_zenity_warning(box_title, kTooLongText))
      fprintf(stderr, "[launcher] %s: %s\n", box_title, kTooLongText);
    // Reported as a cancel, not as unavailable: zenity worked, and the built-in browser should not
    // open on top of the warning.
    return MXU_NATIVE_CANCELLED;
  }
  if (code == 0 && answer[0]) {
    if (out && size) snprintf(out, size, "%s", answer);
    return MXU_NATIVE_CHOSEN;
  }
  // zenity exits with 1 when the user cancels or closes the dialog. Other codes, and the -1 of
  // run_program, mean that it did not do its job.
  if (code == 0 || code == 1) return MXU_NATIVE_CANCELLED;
  return MXU_NATIVE_UNAVAILABLE;
}

// True means that the dialog was shown and closed, so callers print the text to stderr on false.
// Blocks until the user closes it. Markup is turned off so that characters such as < and & in the
// text appear as they are.
bool mxu_picker_zenity_warning(const char* title, const char* text) {
  if (!display_set()) return false;
  const std::vector<std::string> args = {"zenity", "--warning", "--no-markup",
                                         std::string("--title=") + (title ? title : ""),
                                         std::string("--text=") + (text ? text : "")};
  const int code = run_program(args, nullptr, 0);
  return code == 0 || code == 1;
}

// ---- the extension guard and filter matching ----------------------------------------------

int32_t mxu_picker_guard_extension(const char* title, const char* const* patterns, int32_t count, char* path) {
  if (!patterns || count <= 0) return 0;
  const char* name = file_part(path);
  const char* dot = strrchr(name, '.');
  const std::string ext = dot ? lower(dot) : std::string();
  for (int32_t i = 0; i < count; ++i) {
    const char* p = patterns[i];
    if (!p || !*p) continue;
    if (strcmp(p, "*") == 0 || strcmp(p, "*.*") == 0) return 0;
    // Compares the text from the pattern's dot with the last extension of the name, both in lower
    // case. For "Disc.CUE" ext is ".cue", and "*.cue" without its star is ".cue" too, so it
    // passes. A name without a dot can be accepted by "*" or "*.*" alone.
    if (p[0] == '*' && p[1] == '.' && p[2] && dot && lower(p + 1) == ext) return 0;
  }
  const char* box_title = title && *title ? title : "Select file";
  if (!mxu_picker_zenity_warning(box_title, kRefusedText)) fprintf(stderr, "[launcher] %s: %s\n", box_title, kRefusedText);
  path[0] = 0;
  return 1;
}

// Works on the patterns of the built-in browser's current request, not on an argument, so
// mxu_picker_list and confirm depend on that request being set up first. An empty list lets
// everything through.
bool mxu_picker_filter_match(const char* path) {
  if (g_mxu_picker.patterns.empty()) return true;
  const std::string name = lower(file_part(path ? path : ""));
  for (const std::string& raw : g_mxu_picker.patterns) {
    const std::string p = lower(raw);
    if (p.empty() || p == "*" || p == "*.*") return true;
    if (p[0] == '*' && p.size() >= 2) {
      const std::string tail = p.substr(1);
      // The length test keeps the subtraction from wrapping for names shorter than the tail.
      // "*.cue" has the tail ".cue", which ends "game.cue"; a pattern without a leading star must
      // equal the whole name.
      if (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0) return true;
    } else if (name == p) {
      return true;
    }
  }
  return false;
}

// ---- start folder and disc hint ---------------------------------------------------------

std::string mxu_picker_start_folder(const MxuLauncherState* st, const std::string& start_path) {
  // The result may be a file rather than a folder; mxu_picker_open_builtin splits it into name and
  // folder. The order is the requested path, the current game, the folder that holds the AppImage,
  // HOME and last the working folder.
  if (is_regular(start_path) || is_folder(start_path)) return start_path;
  if (st && is_regular(st->game_path)) return st->game_path;
  if (const char* app = getenv("MORVEX_APPIMAGE_PATH")) {
    const std::string parent = fs::path(app).parent_path().string();
    std::error_code ec;
    if (!parent.empty() && fs::exists(parent, ec)) return parent;
  }
  // HOME is returned unchecked. mxu_picker_open_builtin falls back to the working folder when it
  // is not a folder.
  if (const char* home = getenv("HOME")) return home;
  return current_folder();
}

std::string mxu_picker_disc_hint(const MxuLauncherState* st) {
  if (st && is_regular(st->game_path)) return st->game_path;
  const char* hint = getenv("MORVEX_DISC_HINT");
  if (hint && is_regular(hint)) return hint;
  // Empty means no hint, and mxu_picker_start_folder then goes through its own list of places.
  return std::string();
}

// ---- serving a request and the builders ---------------------------------------------------

void mxu_picker_run_native(MxuLauncherState* st, MxuPickerRequest req) {
  // The pointers in list, label and title reach into req, so req must stay unmoved and unchanged
  // until zenity and the guard have finished with them.
  std::vector<const char*> list;
  for (const std::string& p : req.patterns) list.push_back(p.c_str());
  const char* const* pats = list.empty() ? nullptr : list.data();
  const int32_t count = (int32_t)list.size();
  const char* label = req.filter_label.empty() ? nullptr : req.filter_label.c_str();
  const char* title = req.title.empty() ? mxu_picker_default_title(req.mode) : req.title.c_str();

  g_mxu_picker_result[0] = 0;
  const MxuNativeAnswer a = mxu_picker_zenity(title, req.mode, req.mode == MXU_PICKER_FOLDER ? nullptr : pats,
                                              req.mode == MXU_PICKER_FOLDER ? 0 : count, label, g_mxu_picker_result,
                                              sizeof g_mxu_picker_result);
  if (a == MXU_NATIVE_UNAVAILABLE) {
    g_mxu_picker_native_failed = true;
    // Moving req ends the life of the borrowed pointers above, hence the return right after. The
    // completion travels along and runs when the user finishes in the browser, frames later.
    mxu_picker_open_builtin(st, std::move(req));
    return;
  }
  bool accepted = a == MXU_NATIVE_CHOSEN && g_mxu_picker_result[0];
  // Applies to opening alone: a folder has no file type, and a save name need not exist yet.
  // Refusal empties the result buffer and turns the answer into a cancel.
  if (accepted && req.mode == MXU_PICKER_OPEN)
    accepted = mxu_picker_guard_extension(req.title.c_str(), pats, count, g_mxu_picker_result) == 0;
  // Null tells the completion that nothing was picked. A path points into g_mxu_picker_result and
  // holds until the next native request.
  if (req.completion) req.completion(accepted ? g_mxu_picker_result : nullptr);
}

// With zenity the completion has already run when this returns. With the built-in browser it is
// still pending, so callers must not count on a result at this point.
void mxu_picker_open(MxuLauncherState* st, const char* title, std::vector<std::string> patterns,
                     const char* filter_label, MxuPickerCompletion completion) {
  MxuPickerRequest r;
  r.mode = MXU_PICKER_OPEN;
  r.title = title ? title : "";
  r.patterns = std::move(patterns);
  r.filter_label = filter_label ? filter_label : "";
  r.completion = std::move(completion);
  mxu_picker_run_native(st, std::move(r));
}

void mxu_picker_pick_folder(MxuLauncherState* st, const char* title, MxuPickerCompletion completion) {
  MxuPickerRequest r;
  r.mode = MXU_PICKER_FOLDER;
  r.title = title ? title : "";
  r.completion = std::move(completion);
  mxu_picker_run_native(st, std::move(r));
}

// Creates no file itself and adds no extension: the completion gets the path as the user chose it.
void mxu_picker_new_memcard(MxuLauncherState* st, std::vector<std::string> patterns, MxuPickerCompletion completion) {
  MxuPickerRequest r;
  r.mode = MXU_PICKER_SAVE;
  r.title = "Create new memory card";
  r.patterns = std::move(patterns);
  r.filter_label = "PS1 memory card (.mcd)";
  r.completion = std::move(completion);
  mxu_picker_run_native(st, std::move(r));
}

// Only builds the request. The caller sets the completion and passes it to mxu_picker_run_native,
// as mxu_picker_pick_game_file_simple does.
MxuPickerRequest mxu_picker_pick_game_file(MxuLauncherState* st, const char* title, const char* const* patterns,
                                           int32_t count, const char* filter_label, bool inline_mode) {
  MxuPickerRequest r;
  r.mode = MXU_PICKER_OPEN;
  r.title = title && *title ? title : "Select game file";
  for (int32_t i = 0; patterns && i < count; ++i)
    if (patterns[i]) r.patterns.push_back(patterns[i]);
  if (filter_label) r.filter_label = filter_label;
  r.start_path = mxu_picker_disc_hint(st);
  r.inline_mode = inline_mode;
  return r;
}

void mxu_picker_pick_game_file_simple(MxuLauncherState* st, const char* title, const char* const* patterns,
                                      int32_t count, const char* filter_label, bool inline_mode) {
  MxuPickerRequest r = mxu_picker_pick_game_file(st, title, patterns, count, filter_label, inline_mode);
  // Captures the state by pointer, so the state must outlive the request; the built-in browser may
  // call this many frames later.
  r.completion = [st](const char* path) { mxu_cb_game_file_picked(st, path); };
  mxu_picker_run_native(st, std::move(r));
}

void mxu_picker_pick_bios(MxuLauncherState* st, const char* title, bool inline_mode) {
  MxuPickerRequest r;
  r.mode = MXU_PICKER_OPEN;
  r.title = title && *title ? title : "Select BIOS file";
  // A pattern list in the state replaces the default .bin and .rom pair instead of adding to it.
  if (st->bios_patterns && st->bios_pattern_count > 0) {
    for (int32_t i = 0; i < st->bios_pattern_count; ++i)
      if (st->bios_patterns[i]) r.patterns.push_back(st->bios_patterns[i]);
    r.filter_label = st->bios_filter_text ? st->bios_filter_text : "BIOS image";
  } else {
    r.patterns = {"*.bin", "*.rom"};
    r.filter_label = "BIOS image (.bin .rom)";
  }
  // Used by the built-in browser alone, since zenity is given no start path. If the file is gone,
  // mxu_picker_start_folder moves on to its next choice.
  if (st->settings.bios_path[0]) r.start_path = st->settings.bios_path;
  r.inline_mode = inline_mode;
  r.completion = [st](const char* path) { mxu_cb_bios_picked(st, path); };
  mxu_picker_run_native(st, std::move(r));
}

// ---- the built-in browser ---------------------------------------------------------------

void mxu_picker_open_builtin(MxuLauncherState* st, MxuPickerRequest req) {
  MxuPickerState* p = &g_mxu_picker;
  // Clears what an earlier request left behind. If that request was still open, it ends here
  // without its completion being called.
  reset_picker(p);
  p->active = true;
  p->mode = req.mode;
  p->inline_mode = req.inline_mode;
  p->patterns = std::move(req.patterns);
  p->filter_label = std::move(req.filter_label);
  p->completion = std::move(req.completion);
  snprintf(p->title, sizeof p->title, "%s", req.title.empty() ? mxu_picker_default_title(req.mode) : req.title.c_str());

  std::string start = mxu_picker_start_folder(st, req.start_path);
  // A start file is split in two: "/games/a.cue" puts the whole path in name and "/games" in
  // folder. Name needs the full path because the list compares it with full entry paths to mark
  // the selected line.
  if (is_regular(start)) {
    if (p->mode != MXU_PICKER_FOLDER) snprintf(p->name, sizeof p->name, "%s", start.c_str());
    start = fs::path(start).parent_path().string();
  }
  // A bare file name has an empty parent, which also ends up in the working folder.
  if (start.empty() || !is_folder(start)) start = current_folder();
  snprintf(p->folder, sizeof p->folder, "%s", start.c_str());
  p->focus_name = true;
}

// An inline browser gives false here even while it is active, so this is no test for whether a
// request is pending.
bool mxu_picker_builtin_open() { return g_mxu_picker.active && !g_mxu_picker.inline_mode; }

// Folders pass regardless of the patterns so that the user can walk through them; folder mode
// leaves files out. False means the folder could not be opened.
bool mxu_picker_list(const char* folder, int32_t mode, std::vector<MxuPickerEntry>* out) {
  out->clear();
  std::error_code ec;
  fs::directory_iterator it(folder && *folder ? folder : ".", ec), end;
  if (ec) return false;
  for (; it != end; it.increment(ec)) {
    // An error partway ends the listing but keeps the entries read so far, and the result still
    // counts as a success.
    if (ec) break;
    // The type the folder read gave, so no stat per entry (links are followed).
    std::error_code tec;
    const bool dir = it->is_directory(tec);
    // An entry whose type cannot be read is left out instead of ending the whole listing.
    if (tec) continue;
    const std::string path = it->path().string();
    if (!dir && (mode == MXU_PICKER_FOLDER || !mxu_picker_filter_match(path.c_str()))) continue;
    out->push_back(MxuPickerEntry{it->path().filename().string(), path, dir});
  }
  // Lower-cased byte order puts a name before every longer name it begins.
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(out->size());
  for (size_t i = 0; i < out->size(); ++i) keys.emplace_back(lower((*out)[i].name), i);
  // Folders come first, then lower-cased names: a folder "Saves" precedes a file "alpha.cue". The
  // keys are lowered once per entry rather than in each comparison, and the index leads back to
  // the entry.
  std::sort(keys.begin(), keys.end(), [out](const auto& a, const auto& b) {
    const bool fa = (*out)[a.second].folder, fb = (*out)[b.second].folder;
    if (fa != fb) return fa;
    return a.first < b.first;
  });
  std::vector<MxuPickerEntry> sorted;
  sorted.reserve(out->size());
  for (const auto& k : keys) sorted.push_back(std::move((*out)[k.second]));
  *out = std::move(sorted);
  return true;
}

namespace {

ImVec4 im(const MxuColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

void set_message(const char* text) { snprintf(g_mxu_picker.message, sizeof g_mxu_picker.message, "%s", text); }

// Resets before the call so that the completion may open a new picker.
void finish(bool in_popup, const char* path) {
  // Closes the popup being drawn at this moment, so in_popup may be true only between
  // BeginPopupModal and EndPopup.
  if (in_popup) ImGui::CloseCurrentPopup();
  // Taken out before the reset, which would otherwise destroy it uncalled.
  MxuPickerCompletion done = std::move(g_mxu_picker.completion);
  // Copied because path may point into the picker state that the reset clears. The completion's
  // pointer is good for the length of the call.
  const std::string chosen = path ? path : "";
  reset_picker(&g_mxu_picker);
  if (done) done(path ? chosen.c_str() : nullptr);
}

// The confirm button's press; true when the browser finished.
bool confirm(bool in_popup) {
  MxuPickerState* p = &g_mxu_picker;
  if (p->mode == MXU_PICKER_FOLDER) {
    if (is_folder(p->folder)) {
      finish(in_popup, std::string(p->folder).c_str());
      return true;
    }
    set_message("Open an existing folder first.");
    return false;
  }
  if (p->mode == MXU_PICKER_SAVE) {
    fs::path target(p->name);
    // A name that ends in a slash, such as "saves/", has no file part and cannot be saved to.
    if (!p->name[0] || !target.has_filename()) {
      set_message("Type a file name to save as.");
      return false;
    }
    // A relative name is taken from the folder shown: "card.mcd" in "/saves" becomes
    // "/saves/card.mcd". With "sub/card.mcd" the folder "/saves/sub" must already exist.
    if (!target.is_absolute()) target = fs::path(p->folder) / target;
    std::string parent = target.parent_path().string();
    if (parent.empty()) parent = p->folder;
    if (!is_folder(parent)) {
      set_message("That folder does not exist.");
      return false;
    }
    std::error_code ec;
    const bool exists = fs::exists(target, ec);
    if (!exists || ec || p->overwrite_armed) {
      finish(in_popup, target.string().c_str());
      return true;
    }
    // The first press on an existing file only arms the overwrite and turns the button's label
    // into "Overwrite"; the second press takes the branch above and finishes.
    p->overwrite_armed = true;
    set_message("That file already exists. Press Overwrite to replace it.");
    return false;
  }
  // Both tests are needed, as the name field can be typed into and so can hold something the
  // filtered list would not offer.
  if (is_regular(p->name) && mxu_picker_filter_match(p->name)) {
    finish(in_popup, std::string(p->name).c_str());
    return true;
  }
  if (!p->filter_label.empty())
    snprintf(p->message, sizeof p->message, "Select an existing file matching: %s", p->filter_label.c_str());
  else
    set_message("Select an existing file of the right type.");
  return false;
}

// The last listing, kept while the folder, its modification time, the mode
// and the patterns stay the same: a large folder is read once, not every
// frame. Any entry added, removed or renamed changes the folder's time.
struct ListingCache {
  bool valid = false;
  // Whether the folder could be read. A failure is cached as well, so an unreadable folder is not
  // tried again on each frame.
  bool ok = false;
  std::string folder;
  int32_t mode = 0;
  std::vector<std::string> patterns;
  struct timespec mtime = {0, 0};
  // A change of permissions moves ctime but not mtime, so a folder that becomes readable is read
  // again.
  struct timespec ctime = {0, 0};
  std::vector<MxuPickerEntry> entries;
};
ListingCache s_listing;
void forget_listing() { s_listing.valid = false; }

// The reference points into the cache and holds until the next call, which may rebuild the
// entries.
const std::vector<MxuPickerEntry>& cached_listing(const MxuPickerState* p, bool* ok) {
  struct stat st;
  // The times are taken before the folder is read. An entry added during the read then leaves a
  // newer time than the one stored, and the next frame reads again; the reverse order could hide
  // it.
  const bool statted = stat(p->folder[0] ? p->folder : ".", &st) == 0;
  ListingCache& c = s_listing;
  const bool same = c.valid && statted && c.folder == p->folder && c.mode == p->mode && c.patterns == p->patterns &&
                    c.mtime.tv_sec == st.st_mtim.tv_sec && c.mtime.tv_nsec == st.st_mtim.tv_nsec &&
                    c.ctime.tv_sec == st.st_ctim.tv_sec && c.ctime.tv_nsec == st.st_ctim.tv_nsec;
  if (!same) {
    c.ok = mxu_picker_list(p->folder, p->mode, &c.entries);
    // When stat failed there are no times to compare, so the listing stays invalid and is tried
    // again on the next frame.
    c.valid = statted;
    c.folder = p->folder;
    c.mode = p->mode;
    c.patterns = p->patterns;
    if (statted) {
      c.mtime = st.st_mtim;
      c.ctime = st.st_ctim;
    }
  }
  *ok = c.ok;
  return c.entries;
}

// Needed by the Up button: the parent of "/games/" is "/games", which would look like no move,
// while "/games" gives "/". A lone "/" is kept.
std::string strip_trailing_separators(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

// Draws one frame inside the caller's window and does nothing without an active request. Set
// in_popup when that window is a popup, so that finishing closes it too.
void mxu_picker_builtin_window(MxuLauncherState* st, const MxuTheme* t, bool in_popup) {
  (void)st;
  MxuPickerState* p = &g_mxu_picker;
  if (!p->active) return;
  ImGui::TextColored(im(t->accent), "%s", p->title);
  ImGui::TextColored(im(t->muted), "%s", "Built-in browser (no desktop file-picker service required)");
  if (!p->filter_label.empty()) ImGui::TextColored(im(t->muted), "Showing: %s", p->filter_label.c_str());
  ImGui::Dummy(ImVec2(0, 6));

  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(mxu_ui_tr("Folder"));
  ImGui::SameLine();
  ImGui::SetNextItemWidth(500);
  if (ImGui::InputText("##builtin_picker_directory", p->folder, sizeof p->folder,
                       ImGuiInputTextFlags_EnterReturnsTrue)) {
    if (is_folder(p->folder))
      p->message[0] = 0;
    else
      set_message("That folder does not exist or cannot be opened.");
  }

  if (ImGui::Button("Up", ImVec2(82, 30))) {
    const std::string parent = fs::path(strip_trailing_separators(p->folder)).parent_path().string();
    // A relative folder of one part, such as "games", has an empty parent, and the button then
    // leaves it alone. At "/" the parent is "/" again.
    if (!parent.empty()) {
      snprintf(p->folder, sizeof p->folder, "%s", parent.c_str());
      // The name may hold a full path from the folder being left, so it is cleared with the move.
      p->name[0] = 0;
      p->message[0] = 0;
    }
  }
  ImGui::SameLine();
  if (ImGui::Button("Home", ImVec2(82, 30))) {
    if (const char* home = getenv("HOME")) {
      snprintf(p->folder, sizeof p->folder, "%s", home);
      p->name[0] = 0;
      p->message[0] = 0;
    }
  }

  bool listed = false;
  const std::vector<MxuPickerEntry>& entries = cached_listing(p, &listed);
  // An earlier message is kept, so a more exact one is not replaced by this general text.
  if (!listed && !p->message[0]) set_message("Unable to open this folder.");

  // Clicks are noted here and acted on after the list is drawn, so folder and name stay the same
  // for all its lines.
  std::string go_folder, pick_file;
  ImGui::BeginChild("##builtin_picker_entries", ImVec2(0, 300), true);
  // Only the visible lines are submitted, so a large folder stays cheap.
  ImGuiListClipper clip;
  clip.Begin((int)entries.size());
  while (clip.Step()) {
    for (int i = clip.DisplayStart; i < clip.DisplayEnd; ++i) {
      const MxuPickerEntry& e = entries[(size_t)i];
      // ImGui hides the text after "##" but uses it in the widget's identity, so the full path
      // keeps lines apart when their visible names match.
      const std::string label = (e.folder ? "[Folder] " + e.name : e.name) + "##" + e.path;
      const bool selected = !e.folder && e.path == p->name;
      // One click opens a folder or fills in the name. Picking a file does not finish the request;
      // the button below does.
      if (ImGui::Selectable(label.c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick)) {
        if (e.folder)
          go_folder = e.path;
        else
          pick_file = e.path;
      }
    }
  }
  ImGui::EndChild();
  if (!go_folder.empty()) {
    snprintf(p->folder, sizeof p->folder, "%s", go_folder.c_str());
    p->name[0] = 0;
    p->message[0] = 0;
  } else if (!pick_file.empty()) {
    snprintf(p->name, sizeof p->name, "%s", pick_file.c_str());
    p->message[0] = 0;
  }

  if (p->mode != MXU_PICKER_FOLDER) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(p->mode == MXU_PICKER_SAVE ? "Save as" : "File");
    ImGui::SameLine();
    // Focus is requested once, on the first frame after opening. Repeating it would pull the
    // keyboard back from the other fields.
    if (p->focus_name) {
      ImGui::SetKeyboardFocusHere();
      p->focus_name = false;
    }
    ImGui::SetNextItemWidth(-FLT_MIN);
    // Typing a new name withdraws an armed overwrite, so the next press asks again if that file
    // exists too.
    if (ImGui::InputText("##builtin_picker_selected", p->name, sizeof p->name)) p->overwrite_armed = false;
  }

  if (p->message[0]) ImGui::TextColored(im(t->warning), "%s", p->message);
  ImGui::Dummy(ImVec2(0, 6));

  const char* label = p->mode == MXU_PICKER_FOLDER                       ? "Use this folder"
                      : p->mode == MXU_PICKER_SAVE && p->overwrite_armed ? "Overwrite"
                      : p->mode == MXU_PICKER_SAVE                       ? "Save here"
                                                                         : "Use selected file";
  // Returns at once because confirm has reset the picker, and its completion may have opened a new
  // request that the Cancel button below would then close.
  if (ImGui::Button(label, ImVec2(180, 34)) && confirm(in_popup)) return;
  ImGui::SameLine();
  if (ImGui::Button(mxu_ui_tr("Cancel"), ImVec2(110, 34))) finish(in_popup, nullptr);
}

// ---- completions -----------------------------------------------------------------------

void mxu_cb_game_file_picked(MxuLauncherState* st, const char* path) {
  // Null stands for a cancel or a refusal and leaves the current game as it was; the two
  // completions below follow the same rule.
  if (path) mxu_verify_select_file(st, path);
}

void mxu_cb_bios_picked(MxuLauncherState* st, const char* path) {
  if (path) mxu_model_set_bios_path(st, path);
}

void mxu_cb_disc_slot_picked(MxuLauncherState* st, int32_t slot, const char* path) {
  if (path) mxu_verify_set_disc_slot(st, slot, path);
}

// ---- folder to URL ---------------------------------------------------------------------

std::string mxu_picker_path_to_url(const std::string& path) {
  std::string slashed = path;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  // Works on the text alone: "/games/../saves" becomes "/saves" without touching the disk or
  // resolving links.
  std::string text = fs::path(slashed).lexically_normal().generic_string();
  const bool network = slashed.size() >= 2 && slashed[0] == '/' && slashed[1] == '/';
  // Normalizing can reduce the two leading slashes of a network path to one. "/host/share" gets
  // one slash back, so the host is not mistaken for a local folder.
  if (network && text.compare(0, 2, "//") != 0) text = (text.compare(0, 1, "/") == 0 ? "/" : "//") + text;
  std::string url = text.compare(0, 2, "//") == 0 ? "file:" : text.compare(0, 1, "/") == 0 ? "file://" : "file:///";
  static const char* hex = "0123456789ABCDEF";
  for (size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because a negative char from a non-ASCII byte would index hex out of range below.
    const unsigned char c = (unsigned char)text[i];
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    // Keeps the colon of "C:/games" readable. A colon elsewhere is escaped, so "/a:b" ends in
    // "a%3Ab".
    const bool drive_colon = c == ':' && i == 1 && i + 1 < text.size() && text[i + 1] == '/';
    if (plain || drive_colon) {
      url += (char)c;
    } else {
      // Escapes byte by byte: a space (0x20) becomes "%20", and a two-byte UTF-8 letter becomes
      // two escapes.
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 15];
    }
  }
  return url;
}

// On true, url is filled and message is empty; on false, url is empty and message gives the
// reason. Neither pointer may be null.
bool mxu_picker_folder_url(const char* folder, std::string* url, std::string* message) {
  url->clear();
  message->clear();
  if (!folder || !*folder) {
    *message = "No folder selected.";
    return false;
  }
  // The error_code calls can still throw, for example when memory runs out, and building the
  // strings can too; such a failure becomes a message as well.
  try {
    std::error_code ec;
    const fs::path abs = fs::absolute(folder, ec);
    if (ec) {
      *message = ec.message();
      return false;
    }
    const fs::file_status s = fs::status(abs, ec);
    if (ec) {
      *message = ec.message();
      return false;
    }
    if (!fs::is_directory(s)) {
      *message = "The selected folder does not exist.";
      return false;
    }
    *url = mxu_picker_path_to_url(abs.string());
    return true;
  } catch (const std::exception& e) {
    url->clear();
    *message = std::string("Invalid folder path: ") + e.what();
    return false;
  }
}

// Call once per frame, and only while mxu_picker_builtin_open() is true: the popup is opened here
// without looking at the request, and would be empty without one.
void mxu_picker_builtin_modal(MxuLauncherState* st, const MxuTheme* t) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  // Opened just once, since opening it anew on each frame would restart the popup. The name must
  // match the one in BeginPopupModal.
  if (!ImGui::IsPopupOpen("##builtin_picker_modal")) ImGui::OpenPopup("##builtin_picker_modal");
  // The pivot of 0.5 puts the popup's middle, not its corner, on the middle of the viewport.
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(720, 0));
  if (ImGui::BeginPopupModal("##builtin_picker_modal", nullptr,
                             ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove)) {
    mxu_picker_builtin_window(st, t, true);
    ImGui::EndPopup();
  }
}

// File and folder pickers: the request a page builds, the typed builders,
// the native front end (zenity, started without a shell) with its
// extension guard, the built-in ImGui browser, its start-folder rules and
// filter matching, the three small completions, and the folder-to-URL
// helpers. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct MxuLauncherState;
struct MxuTheme;

// Called exactly once per request that reaches a front end, with the chosen
// UTF-8 path or null (cancelled or refused).
using MxuPickerCompletion = std::function<void(const char* path)>;

enum MxuPickerMode : int32_t {
  MXU_PICKER_OPEN = 0,    // an existing file
  MXU_PICKER_SAVE = 1,    // a file name to write
  MXU_PICKER_FOLDER = 2,  // a folder
};

struct MxuPickerRequest {
  int32_t mode = MXU_PICKER_OPEN;
  std::string title;                  // empty: the mode's default title
  std::vector<std::string> patterns;  // "*.bin" ...; empty: every file
  std::string filter_label;           // empty: none
  std::string start_path;             // the built-in browser's start; empty: the rules decide
  bool inline_mode = false;           // drawn inside the setup wizard, not in its own modal
  MxuPickerCompletion completion;
};

// The one built-in browser.
struct MxuPickerState {
  bool active;
  bool inline_mode;
  bool focus_name;
  int32_t mode;
  char title[96];
  char folder[1024];
  char name[1024];
  char message[256];
  bool overwrite_armed;
  std::vector<std::string> patterns;
  std::string filter_label;
  MxuPickerCompletion completion;
};
extern MxuPickerState g_mxu_picker;
// Path a native dialog returned (511 bytes kept).
extern char g_mxu_picker_result[512];
// Set the first time a request had to go to the built-in browser; never
// cleared during a run.
extern bool g_mxu_picker_native_failed;

// "Select file", "Save file", "Select folder"; other modes "Select file".
const char* mxu_picker_default_title(int32_t mode);

// ---- Builders (each serves its request through mxu_picker_run_native) ----

// Mode 0, no start path, not inline.
void mxu_picker_open(MxuLauncherState* state, const char* title, std::vector<std::string> patterns,
                     const char* filter_label, MxuPickerCompletion completion);
// Mode 2, no patterns.
void mxu_picker_pick_folder(MxuLauncherState* state, const char* title, MxuPickerCompletion completion);
// Mode 1, "Create new memory card", "PS1 memory card (.mcd)".
void mxu_picker_new_memcard(MxuLauncherState* state, std::vector<std::string> patterns,
                            MxuPickerCompletion completion);
// The game-file request, not served and without a completion: title or
// "Select game file", the non-null patterns (up to count), the label, the
// disc hint as start path.
MxuPickerRequest mxu_picker_pick_game_file(MxuLauncherState* state, const char* title, const char* const* patterns,
                                           int32_t count, const char* filter_label, bool inline_mode);
// The game-file request with mxu_cb_game_file_picked, served.
void mxu_picker_pick_game_file_simple(MxuLauncherState* state, const char* title, const char* const* patterns,
                                      int32_t count, const char* filter_label, bool inline_mode);
// The BIOS request (the console's patterns or *.bin/*.rom), starting at the
// current BIOS, with mxu_cb_bios_picked, served.
void mxu_picker_pick_bios(MxuLauncherState* state, const char* title, bool inline_mode);

// ---- Front ends ----

// Serves a request natively; a request the native side cannot serve opens
// the built-in browser and sets g_mxu_picker_native_failed. Blocks the UI
// thread while the dialog is up.
void mxu_picker_run_native(MxuLauncherState* state, MxuPickerRequest request);
// Opens the built-in browser for a request (replacing an open one, whose
// completion is dropped uncalled).
void mxu_picker_open_builtin(MxuLauncherState* state, MxuPickerRequest request);
// True while the built-in browser is open in its own modal (not inline).
bool mxu_picker_builtin_open();
// One frame of the built-in browser's contents; in_popup: drawn inside the
// root window's modal, which a finish closes.
void mxu_picker_builtin_window(MxuLauncherState* state, const MxuTheme* theme, bool in_popup);
// One frame of the built-in browser in its own centred modal
// ("##builtin_picker_modal"), opened on the first frame it is drawn.
void mxu_picker_builtin_modal(MxuLauncherState* state, const MxuTheme* theme);

// 0 when the path's last extension matches one of the patterns ("*" and
// "*.*" match all; no patterns accept); 1 when refused: the warning box was
// shown and path[0] is 0.
int32_t mxu_picker_guard_extension(const char* title, const char* const* patterns, int32_t count, char* path);
// One line of the browser's listing.
struct MxuPickerEntry {
  std::string name;
  std::string path;
  bool folder;
};
// Lists a folder as the browser shows it: folders (mode 2: only folders),
// then files passing mxu_picker_filter_match, each group by lower-cased
// name. False when the folder cannot be opened.
bool mxu_picker_list(const char* folder, int32_t mode, std::vector<MxuPickerEntry>* out);
// Whether the file name matches the open browser's patterns (any suffix).
bool mxu_picker_filter_match(const char* path);
// Where the built-in browser starts (a folder or a file).
std::string mxu_picker_start_folder(const MxuLauncherState* state, const std::string& start_path);
// Start path of game-file pickers: the game file, else MORVEX_DISC_HINT
// when it names a file, else empty.
std::string mxu_picker_disc_hint(const MxuLauncherState* state);

// ---- The zenity front end, usable without a launcher state ----

enum MxuNativeAnswer : int32_t {
  MXU_NATIVE_CHOSEN = 0,
  MXU_NATIVE_CANCELLED = 1,
  MXU_NATIVE_UNAVAILABLE = 2,  // no zenity, no display, or it failed: use the built-in browser
};
// Runs one zenity file dialog (mode as MxuPickerMode; title null or empty:
// the mode's default; label may be null). CHOSEN fills out (size bytes,
// first line of the answer, cut); otherwise out is "". Never through a
// shell: every text is one argument.
MxuNativeAnswer mxu_picker_zenity(const char* title, int32_t mode, const char* const* patterns, int32_t count,
                                  const char* filter_label, char* out, size_t size);
// Shows zenity's warning box (no markup); false when it could not run.
bool mxu_picker_zenity_warning(const char* title, const char* text);
// zenity is on PATH and a display is set.
bool mxu_picker_native_available();

// ---- Completions (each ignores a null path) ----

void mxu_cb_game_file_picked(MxuLauncherState* state, const char* path);
void mxu_cb_bios_picked(MxuLauncherState* state, const char* path);
void mxu_cb_disc_slot_picked(MxuLauncherState* state, int32_t slot, const char* path);

// ---- Folder operations ----

// True and a file:// URL when the folder exists; else false and a message.
bool mxu_picker_folder_url(const char* folder, std::string* url, std::string* message);
// The percent-encoded file:// URL of a path ("\" counts as a separator).
std::string mxu_picker_path_to_url(const std::string& path);

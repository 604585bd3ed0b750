// The first-run setup wizard (build-tools page, then BIOS and game content
// with an optional generate step), the "Setup progress" window shown while
// a background job runs, and the multi-disc locator. UI thread only; none
// of these texts go through the label translation.
#pragma once

#include <cstddef>
#include <cstdint>

struct MxuLauncherState;
struct MxuTheme;

// Draws nothing unless setup is enabled and the wizard is requested or a job
// runs; polls the job once (the progress window replaces the wizard while a
// job runs).
void mxu_setup_wizard(MxuLauncherState* state, const MxuTheme* theme);
// The "Setup progress" popup; while a job runs it cannot be closed.
void mxu_setup_progress_modal(MxuLauncherState* state, const MxuTheme* theme);
// The multi-disc section: located count, one row per disc, "Find other discs".
void mxu_setup_disc_set(MxuLauncherState* state, const MxuTheme* theme);
// Console family from its name: 1 PlayStation, 2 Game Boy Advance, 3 Super
// Nintendo, 0 otherwise (also null).
int32_t mxu_setup_console_label(const char* console_name);

// Completions (each ignores a null path): the disc prepare job on the
// picked image; the picked toolchain zip (511 bytes kept, error cleared).
void mxu_cb_disc_prepare_picked(MxuLauncherState* state, const char* path);
void mxu_cb_setup_path_picked(MxuLauncherState* state, const char* path);

// ---- Pieces the screens decide with (for tests) ----

// Which content page shows.
struct MxuSetupMode {
  bool bios_rebuild;  // a chosen BIOS must be compiled in
  bool confirm;       // only confirm the picks
  bool generate;      // a generate step is offered
};
MxuSetupMode mxu_setup_content_mode(const MxuLauncherState* state);

// The build-tools page is in update mode.
bool mxu_setup_update_mode(const MxuLauncherState* state);

// Why the confirm/continue button is disabled (first that applies), written
// to out; "" when it is enabled or no reason applies. Returns whether the
// button is enabled.
bool mxu_setup_confirm_reason(const MxuLauncherState* state, char* out, size_t size);

// Height in pixels of `text` (up to end) wrapped at `wrap` pixels.
using MxuTextMeasure = float (*)(const char* text, const char* end, float wrap, void* user);
// The text cut to the longest prefix that, with "…" appended, fits `height`
// at `wrap` (found by halving, never inside a UTF-8 sequence); a text that
// fits is copied whole. Returns out.
char* mxu_setup_cut_lines(const char* text, float wrap, float height, MxuTextMeasure measure, void* user, char* out,
                          size_t size);

// Addresses and labels of the links (an empty address: plain text).
extern const char* const kMxuToolchainRepoUrl;
extern const char* const kMxuToolchainRepoLabel;
extern const char* const kMxuToolchainReleasesUrl;
extern const char* const kMxuToolchainReleasesLabel;
extern const char* const kMxuDiscDumperUrl;

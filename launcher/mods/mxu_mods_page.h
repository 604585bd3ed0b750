// The mods page: the ROM PATCH section, the packages that failed to load,
// the switch between the features and installed-packages views, and the
// pieces both views share (the author line with links, the option editors
// and their tooltip, the maturity texts, the status line and the BIOS
// refresh after a change). UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>

struct MxuLauncherState;
struct MxuTheme;
struct MxuModLink;
struct MxuModOption;
struct MxuModChoice;
struct MxuModsService;

// The page for MxuPage 4: nothing without a service and without ROM patch
// support.
void mxu_mods_page(MxuLauncherState* state, const MxuTheme* theme);
// The collapsing list of packages that could not be loaded, then a separator.
void mxu_mods_failed_packages(MxuLauncherState* state, const MxuTheme* theme);
// "by: " and the author text with every link name in it drawn as a link
// (a link counts with both a name and a URL), all on one line.
void mxu_mods_author_links(const char* author, const MxuModLink* links, int32_t link_count, const MxuTheme* theme);

// True when the service offers the five feature slots.
bool mxu_mods_feature_mode(const MxuModsService* service);

// ---- option editors (true: a new value is in out) ----

enum { MXU_MODS_VALUE_SIZE = 256 };  // MxuModOption.value whole

// Text option: the value is reported when editing ends after a change.
bool mxu_mods_option_text(const MxuModOption* option, char (&out)[MXU_MODS_VALUE_SIZE]);
// Integer option: clamped, snapped to min + a multiple of the step, "%lld".
bool mxu_mods_option_int(const MxuModOption* option, char (&out)[MXU_MODS_VALUE_SIZE]);
// The help text as a tooltip while the last item is hovered.
void mxu_mods_option_tooltip(const MxuModOption* option);
// Any option by its kind: switch, choice (choices from `choice`), text,
// integer. A read-only option is drawn disabled and never reports.
bool mxu_mods_option_editor(const MxuModOption* option, const std::function<bool(int, MxuModChoice*)>& choice,
                            char (&out)[MXU_MODS_VALUE_SIZE]);

// The integer editor's number from a value text: base 10, saturated at the
// int64 range, min when not a whole number; clamped to min..max.
int64_t mxu_mods_int_parse(const char* text, int64_t min, int64_t max);
// Clamped to min..max and snapped down to min + k * step (a step below 1
// counts as 1), without overflow across the whole int64 range.
int64_t mxu_mods_int_snap(int64_t value, int64_t min, int64_t max, int64_t step);

// "EXPERIMENTAL" (1), "DEVELOPER" (2), else null; translated.
const char* mxu_mods_maturity_label(int32_t maturity);
// The explanation of a maturity, else null; translated.
const char* mxu_mods_maturity_note(int32_t maturity);

// ---- shared by the views ----

// The status line of the mods pages (bounded copy).
void mxu_mods_set_status(MxuLauncherState* state, const char* text);
// After a change of a package, feature or option: the BIOS status again
// when the game needs a BIOS and can tell its status.
void mxu_mods_bios_refresh(MxuLauncherState* state);
// The package extension with its dot, ".kelvar" by default.
const char* mxu_mods_package_ext(const MxuModsService* service);
// The install picker over the service's extension and label; `translated`
// chooses the features view's completion.
void mxu_mods_open_install_picker(MxuLauncherState* state, bool translated);
// The "Install <ext>" button of both views; a click opens the install picker.
void mxu_mods_install_button(MxuLauncherState* state, bool translated);
// Install completion: nothing for null; else the service's answer in the
// status line.
void mxu_cb_mod_installed(MxuLauncherState* state, const char* path);
// The same with the success text translated (the features view's).
void mxu_cb_mod_installed_tr(MxuLauncherState* state, const char* path);
// Ends every text of an option record a host may have filled to the brim.
void mxu_mods_option_terminate(MxuModOption* option);
// The search rule of both views: an empty query matches; else the parts
// joined by single spaces and the query, ASCII letters lower-cased, match
// when the query occurs in the text.
bool mxu_mods_search_matches(const char* query, std::initializer_list<const char*> parts);

// The in-game menu model: a flat table of setting rows arranged into sections
// and nested sub-pages by their '/'-separated paths, the navigation state, and
// the seven commands that read, step and write values through callbacks. It
// draws nothing and knows nothing about the emulator.
#pragma once

#include <cstddef>

#include "core/cyc_types.h"

// The kind of a row.
enum CycMenuKind : u32 {
  CYC_MENU_TOGGLE = 0,
  CYC_MENU_INTEGER = 1,
  CYC_MENU_CHOICE = 2,
  CYC_MENU_ACTION = 3,
  CYC_MENU_TEXT = 4,
  CYC_MENU_COLOUR = 5,     // one colour value 0xRRGGBB
  CYC_MENU_CUSTOMISE = 6,  // a set of three colours
};

// One setting row.
struct CycMenuSetting {
  const char* id;
  const char* section;  // "A/B/C": section A, sub-pages B and C; null or "" = "Settings"
  const char* label;
  const char* help;
  u32 kind;  // CycMenuKind
  i32 min;
  i32 max;
  i32 step;  // below 1 counts as 1
  const char** choice_labels;
  u64 choice_count;          // 0 = max - min + 1
  const i32* choice_values;  // null = min + index
};
static_assert(sizeof(CycMenuSetting) == 72, "a menu row is 72 bytes");
static_assert(offsetof(CycMenuSetting, kind) == 32 && offsetof(CycMenuSetting, choice_labels) == 48 &&
                  offsetof(CycMenuSetting, choice_values) == 64,
              "menu row layout");

// The callbacks; each gets the user data first. Non-zero means success.
struct CycMenuCallbacks {
  int (*get_value)(void* user, const CycMenuSetting* row, int* out);
  int (*set_value)(void* user, const CycMenuSetting* row, int value);
  int (*run_action)(void* user, const CycMenuSetting* row);
  int (*is_available)(void* user, const CycMenuSetting* row);
  int (*on_saved)(void* user, int ticks);
  int (*on_open_close)(void* user, int open);
  int (*get_text)(void* user, const CycMenuSetting* row, char* buf, size_t size);
  int (*set_text)(void* user, const CycMenuSetting* row, const char* text);
  int (*get_preview)(void* user, const CycMenuSetting* row, void* preview);
  int (*get_colors)(void* user, const CycMenuSetting* row, u32 out[3]);
  int (*set_colors)(void* user, const CycMenuSetting* row, const u32 in[3]);
};

// Bits of CycMenuDesc::standard_rows.
enum : u64 {
  CYC_STD_FULLSCREEN = 1ull << 0,
  CYC_STD_WINDOW_SCALE = 1ull << 1,
  CYC_STD_VIEW_MODE = 1ull << 2,
  CYC_STD_WIDESCREEN_HUD = 1ull << 3,
  CYC_STD_INTEGER_SCALE = 1ull << 4,
  CYC_STD_LINEAR_FILTER = 1ull << 5,
  CYC_STD_TEXTURE_FILTER = 1ull << 6,
  CYC_STD_RESOLUTION_SCALE = 1ull << 7,
  CYC_STD_COLOR_CORRECTION = 1ull << 8,
  CYC_STD_LCD_GHOSTING = 1ull << 9,
  CYC_STD_AUDIO_ENABLED = 1ull << 10,
  CYC_STD_AUDIO_VOLUME = 1ull << 11,
  CYC_STD_RESUME = 1ull << 12,
  CYC_STD_SAVE_STATE = 1ull << 13,
  CYC_STD_LOAD_STATE = 1ull << 14,
  CYC_STD_RESET = 1ull << 15,
  CYC_STD_FMV_FILTER = 1ull << 16,
  CYC_STD_RETURN_TO_LAUNCHER = 1ull << 17,
  CYC_STD_QUIT = 1ull << 18,
  CYC_STD_MENU_LOOK = 1ull << 19,  // two rows: dimming and opacity
  CYC_STD_PAUSE_IN_MENU = 1ull << 20,
  CYC_STD_STATE_SLOT = 1ull << 21,
};

// What a menu is created from.
struct CycMenuDesc {
  const char* resume_section;    // with CYC_STD_RESUME: that row comes first, here
  const char* standard_section;  // every standard row after that first one goes here
  const char* title;
  const char* platform;
  const void* reserved[2];
  void* user_data;
  CycMenuCallbacks callbacks;
  const char* console_tag;  // "nes": Spanish fullscreen choices, NES look
  const char* confirm_label;
  const char* back_label;
  u32 style_bits;   // bit 0 compact touch layout, bit 1 arcade pause skin
  u32 option_bits;  // bit 0 up/down skip unavailable rows
  u64 standard_rows;
  u32 view_mode_bits;  // bit 1 "16:9 fixed", bit 2 "Adaptive"
  const char* view_mode_labels[3];
  i32 max_window_scale;      // 0 or less: 8
  i32 max_resolution_scale;  // 0 or less: 8
  const CycMenuSetting* extra_rows;
  u64 extra_row_count;
  i32 max_state_slot;  // 0 or less: 10
};

enum {
  CYC_MENU_STACK = 8,
  CYC_MENU_PATH = 192,
  CYC_MENU_STATUS = 96,  // room for the longest fixed status text
  CYC_MENU_EDIT = 128,
  CYC_MENU_BREADCRUMB = 256,
  CYC_MENU_STATUS_TICKS = 180,  // confirmations and the runtime's status texts
  CYC_MENU_SAVED_TICKS = 90,    // "Saved" and "Done"
};

// The live menu. Zero-filled at creation.
struct CycMenu {
  const char* title;
  const char* platform;
  CycMenuSetting* rows;
  u64 row_count;
  void* user_data;
  CycMenuCallbacks callbacks;
  const char* console_tag;
  const char* confirm_label;
  const char* back_label;
  u32 style_bits;
  u32 option_bits;
  char** sections;  // owned, in order of first appearance
  u64 section_count;
  u64 current_section;
  u64 current_row;  // among the visible items of the current page
  u32 open;
  u32 in_section;            // 0 the section list has the focus, 1 a section's page
  char path[CYC_MENU_PATH];  // sub-pages below the section, "" its top page
  u64 depth;
  u64 stack[CYC_MENU_STACK];
  u32 status_ticks;  // 1/60 s ticks the status stays
  float status_tick_fraction;
  char status_text[CYC_MENU_STATUS];
  CycMenuSetting* owned_rows;
  const char** view_mode_labels;
  i32* view_mode_values;
  const char** confirm_texts;  // per row: the second-press text or null
  const CycMenuSetting* pending_row;
  u32 text_edit;
  char edit_buffer[CYC_MENU_EDIT];
  u32 colour_editor;
  u32 colour_value;  // colour pick: the value when the editor opened
  u32 colours[3];    // customise: the colours when the editor opened
  // Colour editor working state (the overlay's).
  i32 edit_tone;
  u32 edit_hsv_ready;
  u32 edit_line;      // 0 tone, 1 hue, 2 saturation, 3 brightness
  u32 single_colour;  // 1 colour pick, 0 customise
  float hue[3];
  float saturation[3];
  float value[3];
  u32 input_guard;
  u32 working[3];
  const CycMenuSetting* edited_row;
  float dim_alpha;
  float opacity;
  char toast_title[96];
  char toast_body[320];
};

enum CycMenuCommand {
  CYC_MENU_CMD_TOGGLE = 0,
  CYC_MENU_CMD_BACK = 1,
  CYC_MENU_CMD_UP = 2,
  CYC_MENU_CMD_DOWN = 3,
  CYC_MENU_CMD_LEFT = 4,
  CYC_MENU_CMD_RIGHT = 5,
  CYC_MENU_CMD_ACCEPT = 6,
};

// Row builders (the standard rows and the runtime table). Toggles run 0..1
// step 1, actions carry no range; a choice's values may be null (min + index).
CycMenuSetting cyc_menu_row(const char* id, const char* section, const char* label, u32 kind, i32 min, i32 max,
                            i32 step, const char* help = nullptr);
CycMenuSetting cyc_menu_toggle_row(const char* id, const char* section, const char* label, const char* help = nullptr);
CycMenuSetting cyc_menu_action_row(const char* id, const char* section, const char* label, const char* help = nullptr);
CycMenuSetting cyc_menu_choice_row(const char* id, const char* section, const char* label, i32 min, i32 max,
                                   const char** labels, u64 n, const i32* values = nullptr, const char* help = nullptr);

// The menu the window loop, the overlay and the control server drive.
extern CycMenu* g_cyc_ui_menu;

// Builds the standard rows of the descriptor's bits, then its extra rows (copied),
// and the menu over them. Null without rows or when memory runs out.
CycMenu* cyc_menu_create(const CycMenuDesc* desc);
// The common part of creation: copies the leading fields, the rows pointer
// and count, and builds the section list. Null without rows.
CycMenu* cyc_menu_new(const char* title, const char* platform, CycMenuSetting* rows, u64 row_count, void* user_data,
                      const CycMenuCallbacks* callbacks, const char* console_tag, const char* confirm_label,
                      const char* back_label, u32 style_bits, u32 option_bits);
// Frees the menu and everything it owns (null is ignored). Calls no callback.
void cyc_menu_destroy(CycMenu* menu);

// A row's path is unusable: leading '/', an empty component, trailing '/'.
bool cyc_menu_path_invisible(const char* section);

// With index ~0: the number of visible items of the current page. Otherwise
// describes item `index`: a setting row (*row set, *name null) or a sub-page
// entry (*row null, *name into the row's path, *name_len its length); returns
// 1 when the item exists, 0 past the page.
u64 cyc_menu_row_at(const CycMenu* m, u64 index, const CycMenuSetting** row, const char** name, size_t* name_len);
// Item `index` of the current page may be chosen.
bool cyc_menu_row_available(const CycMenu* m, u64 index);
// Makes the first available item current (0 when none is).
void cyc_menu_select_first(CycMenu* m);
// Enters the sub-page entry `index`; false when it is none or a limit is hit.
bool cyc_menu_enter(CycMenu* m, u64 index);
// One sub-page up; false on the section's top page.
bool cyc_menu_back(CycMenu* m);
// "Section > page > sub-page" into out.
void cyc_menu_breadcrumb(const CycMenu* m, char out[CYC_MENU_BREADCRUMB]);
// Acts on the current item: direction -1/+1, confirm (accept) or not (left/right), key repeat.
int cyc_menu_activate(CycMenu* m, int direction, bool confirm, bool repeat);
// "Saved" for 90 ticks and on_saved.
void cyc_menu_saved(CycMenu* m);
// A status text (bounded) for `ticks`; clears the pending confirmation.
void cyc_menu_set_status(CycMenu* m, const char* text, u32 ticks);
// Closes editors, drops a pending confirmation, and closes an open menu.
void cyc_menu_close(CycMenu* m);
// Opens a closed menu on the section list (on_open_close(1)).
void cyc_menu_open(CycMenu* m);
// Feeds `command` to g_cyc_ui_menu. False without a menu, or when it is
// closed and the command does not open it.
bool cyc_menu_command(int command, bool repeat);
// Same on a given menu.
bool cyc_menu_command_on(CycMenu* m, int command, bool repeat);

// The runtime's pause menu: its table of rows (built when the window loop
// starts), the toggle that opens it on "Pausa", and the callbacks that give
// each row its meaning (settings fields, disk rows, actions, game rows, mod rows).
#pragma once

#include <cstddef>

#include "core/cyc_types.h"
#include "host/cyc_window.h"
#include "host/menu/cyc_menu.h"

struct CycGameDesc;

constexpr u32 CYC_UI_MAX_ROWS = 128, CYC_UI_MAX_SIDES = 16;
constexpr int CYC_UI_MAX_MODS = 48, CYC_UI_MOD_CHOICES = 16;

// The mods service's records and operations (no service is attached in this program).
struct CycModPackage {
  char key[96];
  char name[96];
  char label[160];
  char help[512];
  u8 installed;  // the two listing flags: listed when both are set
  u8 shown;
  u8 enabled;
};
enum { CYC_MOD_PACKAGE = -1, CYC_MOD_ON_OFF = 0, CYC_MOD_CHOICE = 1, CYC_MOD_NUMBER = 2 };
struct CycModOption {
  char key[96];
  char label[160];
  char help[512];
  i32 type;  // CYC_MOD_ON_OFF, CYC_MOD_CHOICE, CYC_MOD_NUMBER
  i32 min, max, step;
  char value[128];  // current value as text
  u8 locked;
};
struct CycModChoice {
  char value[128];
  char label[128];
};
struct CycModsOps {
  void* user_data;
  int (*package_count)(void* user);
  bool (*describe_package)(void* user, int index, CycModPackage* out);
  bool (*describe_option)(void* user, int package, int index, CycModOption* out);
  bool (*describe_choice)(void* user, int package, int option, int index, CycModChoice* out);
  bool (*set_package_enabled)(void* user, const char* name, const char* key, bool enabled);
  bool (*set_option_value)(void* user, const char* name, const char* key, const char* option_key, const char* text);
  bool (*commit)(void* user, const char* argument);
  const char* (*last_error)(void* user);
};

// One mod package or option offered as a menu row.
struct CycModSetting {
  char id[24];  // "cyc.mod.%d"
  char label[160];
  char help[512];
  char package_name[96];
  char package_key[96];
  char option_key[96];
  i32 type;  // CYC_MOD_PACKAGE or the option's type
  char choice_values[CYC_UI_MOD_CHOICES][128];
  char choice_labels[CYC_UI_MOD_CHOICES][128];
  const char* choice_label_ptrs[CYC_UI_MOD_CHOICES];
  i32 choice_count;
};

extern CycUiConfig g_cyc_ui_config;
extern CycMenuSetting g_cyc_ui_settings[CYC_UI_MAX_ROWS];
extern u64 g_cyc_ui_setting_count;
extern CycModSetting g_cyc_ui_mod_settings[CYC_UI_MAX_MODS];
extern i32 g_cyc_ui_mod_setting_count;
// The first "cyc.quit" press, in milliseconds; 0 none.
extern u64 g_cyc_ui_quit_confirm_ms;

// Copies the configuration, fills the table and creates the menu into
// g_cyc_ui_menu (null when creation failed). A menu made before is destroyed.
CycMenu* cyc_ui_build_menu(const CycUiConfig* config);
// Rebuilds the table so far into the pause page and its options tree.
void cyc_ui_build_arcade_pages(const CycGameDesc* game);
// Appends the rows of the configuration's mods service (none without one).
void cyc_ui_build_mod_settings();
// Rebuilds the disk rows' texts (disk programs only).
void cyc_ui_refresh_texts();
// Closes the open menu, or opens a closed one on its "Pausa" section.
void cyc_ui_toggle_menu();
// g_cyc_ui_menu exists and is open.
bool cyc_ui_menu_open();

// Row classes.
bool cyc_ui_is_game_row(const char* id);
// "cyc.hle.N" gives N (0 or 1), else -1.
int cyc_ui_hle_index(const char* id);
// The controller field a row names: 0 none, 1 / 2 player 1 / 2 Source, 3 / 4 player 1 / 2 Deadzone.
int cyc_ui_controls_field(const char* id);
CycModSetting* cyc_ui_mod_setting_of(const char* id);
bool cyc_ui_mod_option_offered(const CycModSetting* s, CycModPackage* out);
bool cyc_ui_mod_query(const CycModSetting* s, CycModOption* out);
bool cyc_ui_apply_mod_setting(const CycModSetting* s, int value);

// The menu callbacks (the user data is not used).
int cyc_ui_get_value(void* user, const CycMenuSetting* row, int* out);
int cyc_ui_set_value(void* user, const CycMenuSetting* row, int value);
int cyc_ui_run_action(void* user, const CycMenuSetting* row);
int cyc_ui_is_available(void* user, const CycMenuSetting* row);
int cyc_ui_on_saved(void* user, int ticks);
int cyc_ui_on_open_close(void* user, int open);
int cyc_ui_get_text(void* user, const CycMenuSetting* row, char* buf, size_t size);
int cyc_ui_set_text(void* user, const CycMenuSetting* row, const char* text);
int cyc_ui_get_preview(void* user, const CycMenuSetting* row, void* preview);
int cyc_ui_get_colors(void* user, const CycMenuSetting* row, u32 out[3]);
int cyc_ui_set_colors(void* user, const CycMenuSetting* row, const u32 in[3]);

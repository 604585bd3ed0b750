// The console families the launcher serves: one constant row each, chosen
// by the model start from the game's console name. No game adds a row.
#pragma once

#include <cstdint>

struct MxuLauncherState;
struct MxuDiscInfo;

struct MxuConsoleControl {
  const char* name;
  int64_t code;  // the row index
};

struct MxuPadTypeRow {
  int32_t id;  // the value stored in the settings' pad_type
  const char* label;
  int32_t control_count;  // bindable controls of this pad type
};

struct MxuConsoleDesc {
  const char* id;
  const char* display_name;  // upper case
  const char* binds_id;      // binding-file family; NULL for snes, smsgg, vb
  const char* media_noun;    // "Disc" or "ROM"
  const MxuConsoleControl* controls;
  int32_t control_count;
  const char* pad_picture;
  const char* pad_picture_analog;   // pad type 1 (psx)
  const char* pad_picture_digital;  // pad type 2 (psx)
  int32_t max_players;
  int32_t has_pad_types;
  int32_t binding_slots;
  const MxuPadTypeRow* pad_types;
  int32_t pad_type_count;
  int32_t pad_binds;  // controls carry gamepad bindings in the mapping store
  const int32_t* control_order;
  int32_t grid_cols;
  int32_t grid_rows;
  int32_t ports_unlimited;
  int32_t save_kind;   // 2 memory cards, 1 battery save, 0 none
  int32_t save_slots;  // 1 or 2
  bool (*memcard_ready_fn)(MxuLauncherState* state, int slot);
  int32_t has_genesis_opt;
  int32_t is_disc;
  bool (*disc_serial_fn)(MxuLauncherState* state, MxuDiscInfo* info);
  int32_t hotkey_mask;
  const char* const* dashboard_panels;   // NULL-terminated
  const char* const* settings_panels;    // NULL-terminated
  const char* const* controller_panels;  // NULL-terminated
  const char* const* screen_models;
  int32_t screen_model_count;
  const char* const* file_patterns;
  int32_t file_pattern_count;
  const char* filter_text;
  const char* const* renderer_names;  // two labels when the game gives none
  int32_t sample_rate_row;            // non-zero hides the sample-rate row
  const char* brand_picture;
  const char* wordmark_picture;
};

// The eleven rows, in this order.
enum MxuConsoleIndex {
  MXU_CONSOLE_PSX,
  MXU_CONSOLE_SNES,
  MXU_CONSOLE_N64,
  MXU_CONSOLE_GENESIS,
  MXU_CONSOLE_GBA,
  MXU_CONSOLE_GB,
  MXU_CONSOLE_GBC,
  MXU_CONSOLE_NES,
  MXU_CONSOLE_NDS,
  MXU_CONSOLE_SMSGG,
  MXU_CONSOLE_VB,
  MXU_CONSOLE_COUNT
};

extern const MxuConsoleDesc g_mxu_consoles[MXU_CONSOLE_COUNT];

// The capture order of the psx every-button sequence (control codes).
extern const int32_t g_mxu_psx_capture_order[24];

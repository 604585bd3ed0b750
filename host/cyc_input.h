// Controllers and bindings: keyboard and game controllers into the two pad
// bytes, the window shortcuts, and the binding texts of config.ini.
//
// Pad byte: A 0x80, B 0x40, Select 0x20, Start 0x10, Up 0x08, Down 0x04,
// Left 0x02, Right 0x01; binding k drives bit 0x80 >> k.
//
// Key code: SDL scancode, 0 unbound, 1..511 a key.
// Pad code: 0 unbound; 1..99 controller button (code - 1); 100..999 axis
// direction 100 + 2 * axis (+1 positive); 1000 + mask a button chord.
#pragma once

#include <cstddef>

#include "core/cyc_types.h"

struct _SDL_GameController;
struct _SDL_Joystick;

enum {
  CYC_PAD_A = 0x80,
  CYC_PAD_B = 0x40,
  CYC_PAD_SELECT = 0x20,
  CYC_PAD_START = 0x10,
  CYC_PAD_UP = 0x08,
  CYC_PAD_DOWN = 0x04,
  CYC_PAD_LEFT = 0x02,
  CYC_PAD_RIGHT = 0x01,
};

// Shortcut indexes, in config.ini order.
enum {
  CYC_SHORTCUT_DISK = 0,
  CYC_SHORTCUT_MENU = 1,
  CYC_SHORTCUT_FAST_FORWARD = 2,
  CYC_SHORTCUT_SCREENSHOT = 3,
  CYC_SHORTCUT_FULLSCREEN = 4,
  CYC_SHORTCUT_SAVE_STATE = 5,
  CYC_SHORTCUT_LOAD_STATE = 6,
  CYC_SHORTCUT_COUNT = 7,
};

// Player input sources.
// The pad code layout, shared with the launcher's binding capture.
enum { CYC_PAD_CODE_NONE = 0, CYC_PAD_CODE_AXIS = 100, CYC_PAD_CODE_CHORD = 1000 };
inline i32 cyc_pad_code_button(int b) { return b + 1; }
inline i32 cyc_pad_code_axis(int axis, bool positive) { return CYC_PAD_CODE_AXIS + 2 * axis + (positive ? 1 : 0); }
inline i32 cyc_pad_code_chord(u32 mask) { return CYC_PAD_CODE_CHORD + (i32)mask; }

enum { CYC_SOURCE_NONE = 0, CYC_SOURCE_KEYBOARD = 1, CYC_SOURCE_GAMEPAD = 2 };

enum { CYC_INPUT_KEYS = 512, CYC_INPUT_MAX_PADS = 8, CYC_INPUT_BUTTONS = 21, CYC_INPUT_AXES = 6 };

struct CycBinding {
  i32 key;  // SDL scancode
  i32 pad;  // pad code
};

// The input block of the settings record.
struct CycInputSettings {
  u32 source[2];
  char device[2][40];
  i32 deadzone[2];
  CycBinding bind[2][8];
  CycBinding shortcut[CYC_SHORTCUT_COUNT];
};

// One reading of every device.
struct CycInputSnapshot {
  const u8* keys;
  u32 key_count;
  i32 controller_count;
  u32 buttons[CYC_INPUT_MAX_PADS];
  i16 axes[CYC_INPUT_MAX_PADS][CYC_INPUT_AXES];
  const char* guid[CYC_INPUT_MAX_PADS];
};

// The result of one mapping.
struct CycPadFrame {
  u8 pads[2];
  u8 shortcut_down[CYC_SHORTCUT_COUNT];
  i32 controller[2];
};

// The open game controllers, in SDL's enumeration order.
struct CycPadTable {
  _SDL_GameController* handle[CYC_INPUT_MAX_PADS];
  char guid[CYC_INPUT_MAX_PADS][40];
  i32 count;
};

extern CycPadTable g_cyc_pads;
extern u8 g_cyc_input_keys[CYC_INPUT_KEYS];
extern _SDL_Joystick* g_cyc_virtual_joystick;

// Names of the eight binding keys ("a" .. "right") and of the seven
// shortcuts ("disk" .. "load_state"), as config.ini writes them.
extern const char* const g_cyc_input_button_names[8];
extern const char* const g_cyc_input_shortcut_names[CYC_SHORTCUT_COUNT];

// Fills the default sources, dead zones, bindings and shortcuts.
void cyc_input_defaults(CycInputSettings* s);

// Closes every open controller and opens the game controllers again (at most 8).
void cyc_input_open_controllers();
// Closes every open controller and the virtual controller (end of the window).
void cyc_input_close_controllers();

// Reads the keyboard (and the control server's held keys) and the open controllers.
void cyc_input_snapshot(CycInputSnapshot* out);

// Which open controller each player uses (-1 none).
void cyc_input_assign_controllers(const CycInputSettings* s, const CycInputSnapshot* snap, i32 out[2]);

// Pad bytes, shortcut levels and controller choice of one frame. Pure: works
// on the snapshot only. Raises the disk, menu, screenshot and fullscreen
// shortcuts (all but screenshot consume their key and buttons); the other
// three are seen only through the control server's holds.
void cyc_input_map_pads(const CycInputSettings* s, const CycInputSnapshot* snap, CycPadFrame* out);

// Key name to scancode: "" and "none" give 0, SDL's names, then the aliases
// enter, esc, lshift, rshift, lctrl, rctrl. False when the name is unknown.
bool cyc_input_key_from_name(const char* name, i32* scancode);
// Scancode to SDL's key name, "None" for 0 or a code SDL does not name.
void cyc_input_key_to_name(i32 scancode, char* out, size_t size);

// Pad code texts: "a", "dpup", "lefty-", "righttrigger+", "back+start", "none".
bool cyc_input_binding_from_text(const char* text, i32* code);
void cyc_input_binding_to_text(i32 code, char* out, size_t size);

// Short upper-case label of a binding ("D / LB"; "DISK" when unbound).
void cyc_input_binding_label(const CycBinding* b, char out[64]);

// Attaches the virtual game controller that scripts and the control server
// press; the log line names the step count of the loaded script.
bool cyc_input_attach_virtual_pad();
bool cyc_input_attach_virtual_pad(int step_count);
// Closes and detaches the virtual controller.
void cyc_input_detach_virtual_pad();
// Sets the 21 virtual buttons (bit n = button n) and the six axes.
void cyc_input_set_virtual_state(u32 buttons, const i16 axes[CYC_INPUT_AXES]);

// Posts a synthetic key-down or key-up event for the game window.
void cyc_input_push_key(i32 scancode, bool down);

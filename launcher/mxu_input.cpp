// Input operations of the controller pages.
//
// Sections: pad type and bindable controls; the every-button capture;
// conflict checks; resets; the device label.
#include "launcher/mxu_input.h"

#include <cstring>

#include "launcher/mxu_model.h"

// Carries out the controller pages' actions on the shared MxuLauncherState: choosing a pad type,
// capturing controls one after another, refusing duplicate bindings and restoring defaults.
// Capturing only sets the state's capture fields; mxu_input_conflict_pad then judges a candidate
// code against the existing shortcuts and bindings. The resets copy defaults in first, check the
// result with the same clash rule and put the old settings back if anything collides. A refusal
// leaves its text in bind_message.
static const char* kConflictText = "Conflicto: entrada ya asignada. Borrala primero con Retroceso.";

// Per-player arrays are indexed with the result, so an out-of-range player falls to the nearest of
// 0..7 instead of reading outside them.
static int32_t clamp_player(int32_t p) { return p < 0 ? 0 : (p > 7 ? 7 : p); }

static bool console_has_pad_types(const MxuLauncherState* st) {
  return st->console && st->console->pad_types && st->console->pad_type_count > 0;
}

// ---- Pad type and bindable controls -------------------------------------

void mxu_input_toggle_player_device(MxuLauncherState* st, int32_t player) {
  int32_t p = clamp_player(player);
  // Consoles with their own pad type list are left out, because there pad_type holds an id from
  // that list rather than the 1 or 2 set below.
  if (!st->pad_type_select || !st->pad_type_toggle || console_has_pad_types(st)) return;
  MxuLauncherSettings& s = st->settings;
  if (s.input_source[p] == 1)
    s.pad_type[p] = 2;
  else if (s.input_source[p] == 2)
    s.pad_type[p] = 1;
}

int32_t mxu_input_bindable_count(const MxuLauncherState* st, int32_t player) {
  // 12 is the count used while no console is selected.
  if (!st->console) return 12;
  int32_t n = st->console->control_count;
  if (console_has_pad_types(st)) {
    // With a pad type list only the pad types of players 0 and 1 are consulted, so players 2..7
    // get player 1's count. An id missing from the list keeps the console's own count.
    int32_t p = player < 0 ? 0 : (player > 1 ? 1 : player);
    for (int i = 0; i < st->console->pad_type_count; i++)
      if (st->console->pad_types[i].id == st->settings.pad_type[p])
        n = st->console->pad_types[i].control_count;
  }
  // Capped to 0..24 because callers use the count as the loop bound over the binding arrays.
  return n < 0 ? 0 : (n > 24 ? 24 : n);
}

// ---- The every-button capture -------------------------------------------

void mxu_input_begin_capture(MxuLauncherState* st, int32_t control) {
  st->capture_hotkey = 0;
  st->hotkey_capture = 0;
  st->capture_armed = 1;
  st->camera_capture = 0;
  st->capture_active = 1;
  st->capture_row = control;
  st->capture_slot = 0;
  st->bind_message[0] = 0;
  // Each capture starts as a keyboard one; callers that want the pad must set this after the call,
  // as mxu_input_capture_start does.
  st->capture_pad = 0;
}

// The capture player uses an assigned gamepad.
static bool capture_on_pad(const MxuLauncherState* st, int32_t p) {
  // Source 2 alone is not enough: without a stored GUID the capture stays on the keyboard.
  return st->settings.input_source[p] == 2 && st->settings.pad_guid[p][0] != 0;
}

void mxu_input_capture_start(MxuLauncherState* st) {
  // Compares the address of the table entry, so st->console must point into g_mxu_consoles itself
  // and not at a copy.
  if (st->console != &g_mxu_consoles[MXU_CONSOLE_PSX]) return;
  st->capture_all = 1;
  st->capture_wait_release = 0;
  st->capture_step = 0;
  int32_t p = clamp_player(st->bind_player);
  bool started = false;
  if (st->console->control_count > 0) {
    // The sequence opens with control 0 directly; later controls come from
    // g_mxu_psx_capture_order.
    mxu_input_begin_capture(st, 0);
    started = true;
  }
  if (started && capture_on_pad(st, p)) {
    st->capture_pad = 1;
    if (st->host_bindings) st->capture_wait_release = 1;
  }
}

void mxu_input_capture_step(MxuLauncherState* st) {
  st->capture_step++;
  // Tested before the lookup below, which keeps the index into the order table at 23 or less.
  // Reaching 24 ends the sequence and clears its state.
  if (st->capture_step >= 24) {
    st->capture_all = 0;
    st->capture_wait_release = 0;
    st->capture_step = 0;
    st->capture_active = 0;
    st->capture_pad = 0;
    return;
  }
  int32_t control = g_mxu_psx_capture_order[st->capture_step];
  int32_t p = clamp_player(st->bind_player);
  bool pad = capture_on_pad(st, p);
  st->capture_wait_release = pad;
  int32_t count = st->console ? st->console->control_count : 12;
  if (count > 24) count = 24;
  // The order table may name a control this console lacks; no capture is begun for it.
  if (control < count) {
    mxu_input_begin_capture(st, control);
    if (pad) {
      st->capture_pad = 1;
      if (st->host_bindings) st->capture_wait_release = 1;
    }
  }
}

// ---- Conflict checks ----------------------------------------------------

uint32_t mxu_input_pad_buttons(int32_t code) {
  // Codes 1..32 name one button, so 3 gives bit 2, value 4. Codes above 1000 carry a mask of
  // several: 1005 gives 5, buttons 1 and 3. Anything else yields 0 and can clash only by being
  // equal.
  if (code >= 1 && code <= 32) return 1u << (code - 1);
  if (code > 1000) return (uint32_t)(code - 1000);
  return 0;
}

// Two bound entries clash: keys when equal, pad codes also by a shared button.
static bool clash(int32_t a, int32_t b, bool pad) {
  // 0 means unbound, and any number of entries may be unbound at once.
  if (a == 0 || b == 0) return false;
  if (a == b) return true;
  // Catches combinations that overlap: 3 and 1005 differ, yet their masks 4 and 5 share a bit.
  return pad && (mxu_input_pad_buttons(a) & mxu_input_pad_buttons(b)) != 0;
}

static bool conflict(MxuLauncherState* st) {
  mxu_model_copy_text(st->bind_message, sizeof st->bind_message, kConflictText);
  // Always false, so that a check can set the message and refuse in one return statement.
  return false;
}

bool mxu_input_conflict_pad(MxuLauncherState* st, int32_t code, bool pad) {
  // Clearing a binding can never clash. True means the code may be used.
  if (code == 0) return true;
  const MxuLauncherSettings& s = st->settings;
  for (int i = 0; i < st->shortcut_count; i++) {
    if (st->capture_hotkey && i == st->capture_row) continue;  // the shortcut being captured
    if (clash(code, pad ? s.shortcut_pads[i] : s.shortcut_keys[i], pad)) return conflict(st);
  }
  int32_t bind_player = clamp_player(st->bind_player);
  for (int p = 0; p < 8; p++) {
    // Pad codes are compared only within the player being bound, so two players can use the same
    // button on their own pads. Keys are compared across all players, and a shortcut against every
    // player's pad codes too.
    if (pad && !st->capture_hotkey && p != bind_player) continue;
    int32_t n = mxu_input_bindable_count(st, p);
    for (int c = 0; c < n; c++) {
      // Skips the control being rebound, so giving it the code it already has is accepted.
      if (!st->capture_hotkey && p == bind_player && c == st->capture_row) continue;
      if (clash(code, pad ? s.host_pads[p][c] : s.host_keys[p][c], pad)) return conflict(st);
    }
  }
  return true;
}

// ---- Resets -------------------------------------------------------------

static void clear_capture(MxuLauncherState* st) {
  st->capture_hotkey = 0;
  st->capture_active = 0;
  st->capture_pad = 0;
  st->capture_wait_release = 0;
  st->capture_step = 0;
  // Clears any earlier message, which is why the resets call this before they can report a
  // conflict of their own.
  st->bind_message[0] = 0;
}

// Player p's defaults clash with a shortcut or another binding.
static bool player_conflicts(const MxuLauncherState* st, int32_t p) {
  const MxuLauncherSettings& s = st->settings;
  int32_t n = mxu_input_bindable_count(st, p);
  for (int c = 0; c < n; c++) {
    int32_t key = s.host_keys[p][c], code = s.host_pads[p][c];
    for (int i = 0; i < st->shortcut_count; i++)
      if (clash(key, s.shortcut_keys[i], false) || clash(code, s.shortcut_pads[i], true))
        return true;
    for (int q = 0; q < 8; q++) {
      int32_t m = mxu_input_bindable_count(st, q);
      for (int d = 0; d < m; d++) {
        // An entry is not compared with itself, or every bound control would clash.
        if (q == p && d == c) continue;
        if (clash(key, s.host_keys[q][d], false)) return true;
        // Pad codes count only against the same player, matching mxu_input_conflict_pad.
        if (q == p && clash(code, s.host_pads[q][d], true)) return true;
      }
    }
  }
  return false;
}

void mxu_input_reset_keys(MxuLauncherState* st, int32_t player) {
  if (!st->host_bindings || !st->has_default_settings) return;
  // A full copy of the settings makes the reset all or nothing: on a clash the player's old
  // bindings return unchanged.
  MxuLauncherSettings saved = st->settings;
  clear_capture(st);
  int32_t kept_player = st->bind_player;
  int32_t p = clamp_player(player);
  st->bind_player = p;
  // Copies the player's whole row, including entries beyond the current bindable count, which
  // player_conflicts does not check.
  memcpy(st->settings.host_keys[p], st->default_settings.host_keys[p], sizeof saved.host_keys[p]);
  memcpy(st->settings.host_pads[p], st->default_settings.host_pads[p], sizeof saved.host_pads[p]);
  if (player_conflicts(st, p)) {
    conflict(st);
    st->settings = saved;
  }
  // Restored whether or not the defaults were accepted, so the page stays on the player it was
  // showing.
  st->bind_player = kept_player;
}

// Shortcut i clashes with another shortcut or any player's binding.
static bool shortcut_conflicts(const MxuLauncherState* st, int32_t i) {
  const MxuLauncherSettings& s = st->settings;
  int32_t key = s.shortcut_keys[i], code = s.shortcut_pads[i];
  for (int j = 0; j < st->shortcut_count; j++) {
    if (j == i) continue;
    // Unlike player bindings, a shortcut's pad code is tested against all players, here and in the
    // loop below.
    if (clash(key, s.shortcut_keys[j], false) || clash(code, s.shortcut_pads[j], true)) return true;
  }
  for (int p = 0; p < 8; p++) {
    int32_t n = mxu_input_bindable_count(st, p);
    for (int c = 0; c < n; c++)
      if (clash(key, s.host_keys[p][c], false) || clash(code, s.host_pads[p][c], true)) return true;
  }
  return false;
}

void mxu_input_reset_hotkeys(MxuLauncherState* st) {
  MxuLauncherSettings saved = st->settings;
  clear_capture(st);
  // The sizes come from the source arrays, so the settings arrays must be at least as large.
  memcpy(st->settings.shortcut_keys, st->shortcut_keys, sizeof st->shortcut_keys);
  memcpy(st->settings.shortcut_pads, st->shortcut_pad, sizeof st->shortcut_pad);
  // Without host bindings the defaults are kept unchecked.
  if (!st->host_bindings) return;
  for (int i = 0; i < st->shortcut_count; i++) {
    if (shortcut_conflicts(st, i)) {
      conflict(st);
      // One clashing shortcut undoes the whole reset, not just its own entry.
      st->settings = saved;
      return;
    }
  }
}

// ---- The device label ---------------------------------------------------

const char* mxu_input_device_label(const MxuLauncherState* st, int32_t player) {
  int32_t p = clamp_player(player);
  int32_t source = st->settings.input_source[p];
  // Limits the source to 0..2 so that it can index kNames below.
  source = source < 0 ? 0 : (source > 2 ? 2 : source);
  if (source == 2) {
    const char* name = st->pad_names[p];
    // A generic "Gamepad" name tells the user nothing, so the GUID is preferred when there is one.
    // Both pointers refer to storage inside st and stay valid only while it does and its text is
    // unchanged.
    if (name[0] && strcmp(name, "Gamepad") != 0) return name;
    if (st->settings.pad_guid[p][0]) return st->settings.pad_guid[p];
    return "Gamepad";
  }
  // Only the first player's label can mention the mouse, and only when opt_mouse is set.
  if (source == 1 && p == 0 && st->opt_mouse)
    return st->settings.mouse_enabled ? "Keyboard + Mouse" : "Keyboard";
  static const char* const kNames[3] = {"None", "Keyboard", "Gamepad"};
  return kNames[source];
}

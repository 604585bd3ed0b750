// Binding capture: the next key, mouse button, controller button or stick
// movement becomes the armed binding.
//
// Sections: helpers; the host-bindings capture; the file-bindings capture.
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "host/cyc_input.h"
#include "launcher/binds/mxu_binds.h"
#include "launcher/binds/mxu_binds_nes.h"
#include "launcher/binds/mxu_ini.h"
#include "launcher/binds/mxu_binds_snes.h"
#include "launcher/mxu_backend.h"
#include "launcher/mxu_input.h"
#include "launcher/mxu_platform.h"
#include "launcher/mxu_state.h"


namespace {

// Shown when a pressed key already belongs to another entry; the armed row then keeps its old key.
const char kConflict[] = "Conflicto: entrada ya asignada. Borrala primero con Retroceso.";
const char kF2[] = "F2 esta reservado por el motor. Elige otra tecla.";
// SDL axes run from -32768 to 32767, so a stick or trigger must pass about 61 percent of its
// travel before it counts. Drift and light touches stay below that.
const int kThreshold = 20000;
const SDL_Scancode kF2Scancode = SDL_SCANCODE_F2;  // 59

// ---- helpers ------------------------------------------------------------------------

bool is_console(const MxuLauncherState* st, const char* id) {
  return st->console && st->console->id && !strcmp(st->console->id, id);
}

// Consoles whose key setter takes a slot. On the others capture_slot is ignored, and mouse buttons
// are not accepted for their key rows.
bool two_slots(const MxuLauncherState* st) {
  return is_console(st, "psx") || is_console(st, "gb") || is_console(st, "gbc");
}

// 0-based and clamped, so it can index the eight-player arrays even when bind_player is out of
// range. The setters want a seat, so callers add 1.
int shown_player(const MxuLauncherState* st) { return std::clamp(st->bind_player, 0, 7); }

void message(MxuLauncherState* st, const char* text) {
  snprintf(st->bind_message, sizeof st->bind_message, "%s", text);
}

// Clears the row capture only. hotkey_capture, camera_capture and the auto map position live
// outside it, and whoever ends those must reset them as well.
void end_capture(MxuLauncherState* st) {
  st->capture_active = 0;
  st->capture_pad = 0;
  st->capture_all = 0;
  st->capture_hotkey = 0;
  st->capture_wait_release = 0;
  st->capture_step = 0;
}

// After a stored or cleared row: Auto Map moves on, a single capture ends.
void advance_or_end(MxuLauncherState* st) {
  if (st->capture_all)
    mxu_input_capture_step(st);
  else
    end_capture(st);
}

bool key_down(const SDL_Event* e) { return e->type == SDL_KEYDOWN; }
bool pad_event(const SDL_Event* e) {
  return e->type == SDL_CONTROLLERBUTTONDOWN || e->type == SDL_CONTROLLERBUTTONUP || e->type == SDL_CONTROLLERAXISMOTION;
}
// The pad id sits in a different union member for axis and button events, so this is valid only
// for the types pad_event accepts.
SDL_JoystickID pad_of(const SDL_Event* e) {
  return e->type == SDL_CONTROLLERAXISMOTION ? e->caxis.which : e->cbutton.which;
}

// The code of a button pressed in a shortcut row; -1 when it is ignored.
int32_t shortcut_button_code(const MxuLauncherState* st, SDL_JoystickID pad, int b) {
  // The button becomes a bit of a 32-bit mask, which limits it to 0..31.
  if (b < 0 || b > 31) return -1;
  // The pressed button is added by hand in case the polled state does not show it yet. With BACK
  // (4) held and START (6) pressed the mask is 0x50: two bits, hence a chord.
  const uint32_t mask = mxu_platform_pad_buttons(pad) | (1u << b);
  if (__builtin_popcount(mask) > 1) return cyc_pad_code_chord(mask);
  // The -1 keeps the capture armed, so BACK can be held while the second button of a chord is
  // pressed.
  if (b == SDL_CONTROLLER_BUTTON_BACK) return -1;  // the back button alone opens nothing
  // The menu row stores even a single button in chord form; the other rows store it as a plain
  // button code.
  if (st->capture_row == st->shortcut_menu_index) return cyc_pad_code_chord(mask);
  return cyc_pad_code_button(b);
}

// A pad code from an axis event; 0 when within the dead band.
int32_t axis_code(const SDL_Event* e) {
  // A reading of exactly 20000 or -20000 already counts. For example -25000 on axis 1 gives the
  // code of axis 1 in the negative direction.
  const int v = e->caxis.value;
  if (v > -kThreshold && v < kThreshold) return 0;
  return cyc_pad_code_axis(e->caxis.axis, v > 0);
}

// ---- the host-bindings capture ---------------------------------------------------------

bool in_shortcut_row(const MxuLauncherState* st) {
  // The settings hold eight shortcuts, so a larger shortcut_count is cut to 8 before the row is
  // used as an index.
  return st->capture_hotkey && st->capture_row >= 0 && st->capture_row < std::min(st->shortcut_count, 8);
}

// The key or pad slot of the captured row; null when the row is out of range.
int32_t* host_slot(MxuLauncherState* st, bool pad) {
  // Returns a pointer into the settings, so storing through it changes them directly. Callers must
  // test for null; a row out of range stores nothing, yet the capture still ends.
  MxuLauncherSettings& s = st->settings;
  const int r = st->capture_row;
  if (st->capture_hotkey) return in_shortcut_row(st) ? (pad ? &s.shortcut_pads[r] : &s.shortcut_keys[r]) : nullptr;
  const int p = shown_player(st);
  if (r < 0 || r >= mxu_input_bindable_count(st, p)) return nullptr;
  return pad ? &s.host_pads[p][r] : &s.host_keys[p][r];
}

// Another shortcut or any player's host key holds `key`. Only the captured
// entry itself is skipped: the shown player's own row, or the shortcut.
bool host_key_taken(const MxuLauncherState* st, int32_t key) {
  // Pressing the key the row already holds is no conflict, because that entry is left out of both
  // loops. Each player's rows are searched only up to that player's own bindable count.
  const MxuLauncherSettings& s = st->settings;
  const bool shortcut = st->capture_hotkey != 0;
  for (int i = 0; i < std::min(st->shortcut_count, 8); i++)
    if (!(shortcut && i == st->capture_row) && s.shortcut_keys[i] == key) return true;
  const int shown = shown_player(st);
  for (int p = 0; p < 8; p++) {
    const int n = mxu_input_bindable_count(st, p);
    for (int c = 0; c < n; c++)
      if (!(!shortcut && p == shown && c == st->capture_row) && s.host_keys[p][c] == key) return true;
  }
  return false;
}

bool host_key_event(MxuLauncherState* st, const SDL_Event* e) {
  // A key still held from before the capture was armed sends repeats; swallowing them stops it
  // from binding itself.
  if (e->key.repeat) return true;
  const SDL_Keycode key = e->key.keysym.sym;
  if (key == SDLK_ESCAPE) {
    end_capture(st);
    return true;
  }
  // Tested before anything is stored, so Backspace clears the row and cannot be bound here. It
  // works for pad rows too, as capture_pad picks the slot.
  if (key == SDLK_BACKSPACE) {
    st->bind_message[0] = 0;
    if (int32_t* slot = host_slot(st, st->capture_pad)) *slot = 0;
    end_capture(st);
    return true;
  }
  // While a controller input is awaited other keys are swallowed and the capture stays armed.
  if (st->capture_pad) return true;
  const int32_t sc = e->key.keysym.scancode;
  if (sc == kF2Scancode) {
    message(st, kF2);
    end_capture(st);
    return true;
  }
  // 0 is the stored value of an unbound row, so a key without a scancode would match empty rows as
  // a conflict. It only ends the capture.
  if (sc != 0) {
    if (host_key_taken(st, sc)) {
      message(st, kConflict);
    } else {
      st->bind_message[0] = 0;
      if (int32_t* slot = host_slot(st, false)) *slot = sc;
    }
  }
  end_capture(st);
  return true;
}

bool host_pad_event(MxuLauncherState* st, const SDL_Event* e) {
  // Releases are consumed without effect; only a press or an axis movement can bind.
  if (e->type != SDL_CONTROLLERAXISMOTION && e->type != SDL_CONTROLLERBUTTONDOWN) return true;
  const SDL_JoystickID which = pad_of(e);
  const bool shortcut = in_shortcut_row(st);
  // A shortcut may come from whichever controller sends it, but a player's row listens only to the
  // pad assigned to that player.
  if (!shortcut) {
    const int p = shown_player(st);
    if (st->settings.pad_device[p] == 0 || which != st->pad_instance[p]) return true;
    // Inputs held when the capture began must be let go first, or they would be bound at once. The
    // event that finds the pad idle only drops the flag and is not bound itself.
    if (st->capture_wait_release) {
      if (mxu_platform_pad_is_idle(which)) st->capture_wait_release = 0;
      return true;
    }
  }
  int32_t code = 0;
  if (e->type == SDL_CONTROLLERBUTTONDOWN) {
    const int b = e->cbutton.button;
    if (b > 31) return true;
    code = shortcut ? shortcut_button_code(st, which, b) : cyc_pad_code_button(b);
    if (code < 0) return true;
  } else {
    code = axis_code(e);
    if (code == 0) return true;
  }
  // True means the code may be stored. Otherwise the slot is not written here, and the capture
  // ends in both cases.
  if (mxu_input_conflict_pad(st, code, true)) {
    st->bind_message[0] = 0;
    if (int32_t* slot = host_slot(st, true)) *slot = code;
  }
  end_capture(st);
  return true;
}

// ---- the file-bindings capture ----------------------------------------------------------------

// The seat's pad: its instance, else the connected pad of its GUID; false
// when it has none. SDL numbers the first controller of a process 0, so a
// pad found by its GUID counts whatever its id; a stored instance of 0 is none.
bool seat_pad(const MxuLauncherState* st, int p, SDL_JoystickID* out) {
  *out = st->pad_instance[p];
  if (*out != 0) return true;
  if (st->settings.input_source[p] != CYC_SOURCE_GAMEPAD || !st->settings.pad_guid[p][0]) return false;
  // Controllers of the same model can share a GUID; the first one listed is then taken.
  for (int i = 0; i < std::clamp<int>(g_mxu_pad_device_count, 0, MXU_PAD_MAX); i++)
    if (!strcmp(g_mxu_pad_devices[i].guid, st->settings.pad_guid[p])) {
      *out = g_mxu_pad_devices[i].instance_id;
      return true;
    }
  return false;
}

// Empties the captured entry but leaves the capture armed: the caller follows with advance_or_end,
// so Backspace in an auto map clears a row and moves on.
void clear_row(MxuLauncherState* st) {
  const int seat = shown_player(st) + 1;
  if (st->capture_hotkey) {
    if (int32_t* slot = host_slot(st, st->capture_pad)) *slot = 0;
    st->bind_message[0] = 0;
  } else if (st->capture_pad) {
    mxu_binds_set_pad_button(st, seat, st->capture_row, 0, 0, 0);
  } else if (two_slots(st)) {
    // Only the captured slot is emptied; the row's other key stays.
    mxu_binds_set_key_psx_gbc(st, seat, st->capture_row, st->capture_slot, 0);
  } else {
    mxu_binds_set_key(st, seat, st->capture_row, 0);
  }
}

void row_pad_event(MxuLauncherState* st, const SDL_Event* e) {
  // Button releases pass this test on purpose: letting go can end the release wait below. Later
  // they fall into the last branch and bind nothing.
  if (!pad_event(e)) return;
  const SDL_JoystickID which = pad_of(e);
  if (st->host_bindings && st->capture_hotkey) {
    int32_t code = 0;
    if (e->type == SDL_CONTROLLERBUTTONDOWN) {
      code = shortcut_button_code(st, which, e->cbutton.button);
      if (code < 0) return;
    } else if (e->type == SDL_CONTROLLERAXISMOTION) {
      code = axis_code(e);
      if (code == 0) return;
    } else {
      return;
    }
    if (mxu_input_conflict_pad(st, code, true))
      if (int32_t* slot = host_slot(st, true)) *slot = code;
    end_capture(st);
    return;
  }
  const int p = shown_player(st);
  SDL_JoystickID mine = 0;
  const bool has = seat_pad(st, p, &mine);
  const bool strict = is_console(st, "psx") || is_console(st, "n64");
  // psx and n64 need the seat's own pad, so a seat without one ignores controllers. Elsewhere a
  // seat without a pad accepts whichever controller is used, and a seat with one accepts only
  // that.
  if (strict ? !has || which != mine : has && which != mine) return;
  if (st->capture_wait_release) {
    if (mxu_platform_pad_is_idle(which)) st->capture_wait_release = 0;
    return;
  }
  const bool psx = is_console(st, "psx");
  const int r = st->capture_row;
  if (e->type == SDL_CONTROLLERBUTTONDOWN) {
    const int b = e->cbutton.button;
    const bool dpad = b >= SDL_CONTROLLER_BUTTON_DPAD_UP && b <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    // On psx rows 0 to 3 each take just one d-pad button, in SDL's order up, down, left, right:
    // row 2 accepts only left. The other psx rows refuse the d-pad. A refused button leaves the
    // capture waiting.
    if (psx && r >= 0 && r <= 3 ? b != SDL_CONTROLLER_BUTTON_DPAD_UP + r : psx && dpad) return;
    mxu_binds_set_pad_button(st, p + 1, r, 1, b, 0);
  } else if (e->type == SDL_CONTROLLERAXISMOTION) {
    const int v = e->caxis.value;
    if (v > -kThreshold && v < kThreshold) return;
    // Only psx rows 16 to 23 take the four stick axes; the other psx rows accept axes above
    // RIGHTY, which are the triggers.
    if (psx && (r < 16 || r > 23) && e->caxis.axis <= SDL_CONTROLLER_AXIS_RIGHTY) return;
    mxu_binds_set_pad_button(st, p + 1, r, 2, e->caxis.axis, v < 0 ? -1 : 1);
  } else {
    return;
  }
  advance_or_end(st);
}

void row_key_event(MxuLauncherState* st, const SDL_Event* e) {
  const int seat = shown_player(st) + 1;
  if (e->type == SDL_MOUSEBUTTONDOWN) {
    const int b = e->button.button;
    // Until capture_armed is set a click is ignored and the capture goes on; the same holds for
    // consoles with one key per row.
    if (!two_slots(st) || !st->capture_armed || b < 1 || b > 5) return;
    // SDL counts mouse buttons from 1, so button 3 becomes code 515 in the 513..517 range.
    mxu_binds_set_key_psx_gbc(st, seat, st->capture_row, st->capture_slot, MXU_KEY_MOUSE1 + b - 1);
    advance_or_end(st);
    return;
  }
  // In an auto map each stored key arms the next row, so the repeats of one long press would fill
  // row after row.
  if (!key_down(e) || (e->key.repeat && st->capture_all)) return;
  const int32_t sc = e->key.keysym.scancode;
  if (st->host_bindings && st->capture_hotkey) {
    if (host_key_taken(st, sc)) {
      message(st, kConflict);
    } else {
      st->bind_message[0] = 0;
      if (int32_t* slot = host_slot(st, false)) *slot = sc;
    }
  } else if (two_slots(st)) {
    mxu_binds_set_key_psx_gbc(st, seat, st->capture_row, st->capture_slot, sc);
  } else {
    mxu_binds_set_key(st, seat, st->capture_row, sc);
  }
  advance_or_end(st);
}

}  // namespace

// Once a capture is armed each event is consumed, used or not, so that it cannot also drive the
// menus. Keys go first even for a pad row, which keeps Escape and Backspace working there; a key
// row can be cancelled with controller button B.
bool mxu_binds_arcade_capture_key(MxuLauncherState* st, const SDL_Event* e) {
  if (!st || !e || !st->host_bindings || !st->capture_active) return false;
  if (key_down(e)) return host_key_event(st, e);
  if (st->capture_pad) return host_pad_event(st, e);
  if (e->type == SDL_CONTROLLERBUTTONDOWN && e->cbutton.button == SDL_CONTROLLER_BUTTON_B) end_capture(st);
  return true;
}

bool mxu_binds_capture_event(MxuLauncherState* st, const SDL_Event* e) {
  if (!st || !e) return false;
  // Escape ends a running auto map in every mode; the page or screen that runs
  // it would never see the key, since an armed capture takes it first.
  if (g_mxu_automap_pos >= 0 && key_down(e) && e->key.keysym.sym == SDLK_ESCAPE) {
    end_capture(st);
    g_mxu_automap_pos = -1;
    g_mxu_automap_player = -1;
    return true;
  }
  // Must come after the auto map test: this call consumes Escape as well and would end the capture
  // without resetting the auto map position.
  if (mxu_binds_arcade_capture_key(st, e)) return true;
  // Three separate captures share this path: a row, an snes hotkey and an nes camera key. With
  // none armed the event goes back to the caller.
  if (!st->capture_active && !st->hotkey_capture && !st->camera_capture) return false;
  if (key_down(e) && e->key.keysym.sym == SDLK_ESCAPE) {
    end_capture(st);
    st->hotkey_capture = 0;
    st->camera_capture = 0;
    return true;
  }
  // Repeats are excluded because a held Backspace would clear one row after another during an auto
  // map.
  if (key_down(e) && e->key.keysym.sym == SDLK_BACKSPACE && !e->key.repeat) {
    if (st->camera_capture) {
      mxu_binds_nes_set_camera_key(st, st->camera_capture_row, 0);
      st->camera_capture = 0;
    } else if (st->hotkey_capture && !st->capture_active) {
      // Reached only without a row capture, which takes precedence over a waiting hotkey. Key 0
      // with modifier 0 empties the hotkey.
      mxu_binds_snes_set_hotkey(st, st->hotkey_capture_index, 0, 0);
      st->hotkey_capture = 0;
    } else if (st->capture_active) {
      clear_row(st);
      advance_or_end(st);
    }
    return true;
  }
  if (st->camera_capture) {
    if (key_down(e)) {
      mxu_binds_nes_set_camera_key(st, st->camera_capture_row, e->key.keysym.scancode);
      st->camera_capture = 0;
    }
    return true;
  }
  if (st->capture_active) {
    if (st->capture_pad)
      row_pad_event(st, e);
    else
      row_key_event(st, e);
    return true;
  }
  if (st->hotkey_capture && key_down(e)) {
    const int sc = e->key.keysym.scancode;
    // A modifier alone does not finish the hotkey. Pressing Ctrl and then S skips the first event
    // and stores S together with the Ctrl state carried by the second.
    if (sc < SDL_SCANCODE_LCTRL || sc > SDL_SCANCODE_RGUI) {
      mxu_binds_snes_set_hotkey(st, st->hotkey_capture_index, e->key.keysym.sym, e->key.keysym.mod);
      st->hotkey_capture = 0;
    }
  }
  return true;
}

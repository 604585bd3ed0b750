// Seat assignment of connected pads and the per-pad profiles of input.ini.
//
// Sections: helpers; host-bindings assignment; psx assignment; snes
// assignment; psx free pads and seat names; profile save and delete.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/cyc_input.h"
#include "launcher/binds/mxu_binds.h"
#include "launcher/binds/mxu_binds_snes.h"
#include "launcher/binds/mxu_ini.h"
#include "launcher/binds/pad_binds.h"
#include "launcher/mxu_input.h"
#include "launcher/mxu_platform.h"
#include "launcher/mxu_state.h"

namespace {

// ---- helpers ---------------------------------------------------------------------

bool is_console(const MxuLauncherState* st, const char* id) {
  return st && st->console && st->console->id && !strcmp(st->console->id, id);
}

// Clamped so that the device loops, and the taken array sized by MXU_PAD_MAX, stay in bounds
// whatever the reported count is.
int device_count() { return std::clamp<int>(g_mxu_pad_device_count, 0, MXU_PAD_MAX); }

bool gamepad_seat(const MxuLauncherState* st, int t) { return st->settings.input_source[t] == CYC_SOURCE_GAMEPAD; }

// A pad name that is empty or "Gamepad" says nothing.
bool real_name(const char* name) { return name && name[0] && strcmp(name, "Gamepad") != 0; }

// Cuts text that is too long, always ends it with a zero byte, and turns a null source into an
// empty string.
void copy(char* dst, size_t size, const char* src) { snprintf(dst, size, "%s", src ? src : ""); }

// Another gamepad seat (not `t`, and below `limit`) remembers `guid`.
bool remembered_elsewhere(const MxuLauncherState* st, int t, const char* guid, int limit = 8) {
  // Seats on another input source do not count, so a GUID left in such a seat does not block the
  // pad for others.
  for (int o = 0; o < limit; o++)
    if (o != t && gamepad_seat(st, o) && !strcmp(st->settings.pad_guid[o], guid)) return true;
  return false;
}

const MxuPadDevice* device_with_guid(const char* guid) {
  // An empty GUID matches nothing; otherwise devices that report no GUID would be found for a seat
  // that remembers none. If several devices share a GUID, the first one wins.
  if (!guid || !guid[0]) return nullptr;
  for (int i = 0; i < device_count(); i++)
    if (!strcmp(g_mxu_pad_devices[i].guid, guid)) return &g_mxu_pad_devices[i];
  return nullptr;
}

// Gives the device to seat t and remembers it there.
void take_device(MxuLauncherState* st, int t, const MxuPadDevice& d) {
  st->pad_instance[t] = d.instance_id;
  // Stored one higher than the instance id so that 0 can mean no device: instance 0 becomes 1.
  // pad_instance alone cannot tell the two apart, because cleared seats hold 0 there as well.
  st->settings.pad_device[t] = d.instance_id + 1;
  st->settings.input_source[t] = CYC_SOURCE_GAMEPAD;
  copy(st->pad_names[t], sizeof st->pad_names[t], d.name);
  copy(st->settings.pad_guid[t], sizeof st->settings.pad_guid[t], d.guid);
  // Called last, once the source, name, GUID and device fields all describe the new pad.
  mxu_input_toggle_player_device(st, t);
}

// The first connected device no other gamepad seat below `limit` remembers
// (with a GUID when `need_guid`), else the first one; at least one exists.
const MxuPadDevice* free_device(const MxuLauncherState* st, int t, bool need_guid, int limit) {
  for (int i = 0; i < device_count(); i++) {
    const MxuPadDevice& dev = g_mxu_pad_devices[i];
    if ((!need_guid || dev.guid[0]) && !remembered_elsewhere(st, t, dev.guid, limit)) return &dev;
  }
  // Reached when each candidate is ruled out, so two seats may end up with the same pad. Callers
  // check that the device count is above zero first.
  return &g_mxu_pad_devices[0];
}

MxuPadBindStore* psx_store() { return pad_binds_load(&g_mxu_pad_layout_psx, mxu_binds_input_ini_path()); }

// The in-use profile of exactly this GUID, or null.
MxuPadProfile* find_profile(MxuPadBindStore* store, const char* guid) {
  if (!store) return nullptr;
  // Deleting a profile only clears in_use, so the flag has to be tested here or a deleted profile
  // would come back.
  for (MxuPadProfile& p : store->profiles)
    if (p.in_use && !strcmp(p.guid, guid)) return &p;
  return nullptr;
}

}  // namespace

// Builds a name from the GUID's last eight characters, so different pads can usually be told
// apart. "030000005e040000" gives "Controller", a space, an ellipsis in UTF-8 and "5e040000". A
// GUID under eight characters is shown whole, and a null or empty one gives plain "Controller".
// The buffer must hold 64 bytes.
void mxu_binds_fallback_pad_name(const char* guid, char out[64]) {
  const size_t n = guid ? strlen(guid) : 0;
  if (n == 0)
    copy(out, 64, "Controller");
  else if (n < 8)
    snprintf(out, 64, "Controller %s", guid);
  else
    snprintf(out, 64, "Controller \xE2\x80\xA6%s", guid + n - 8);
}

// ---- host-bindings assignment -------------------------------------------------------

void mxu_binds_autoassign_pads(MxuLauncherState* st) {
  // Works in passes over a local seat-to-device table and copies the result into the state at the
  // end. The taken flags keep one device from going to two seats. The remembered GUIDs are read
  // but not changed, so a seat whose pad is absent now can get it back on a later call.
  if (!st || !st->host_bindings) return;
  // At least two seats are handled, even when the player count is 0 or 1.
  const int n = std::clamp(st->player_count, 2, 8);
  const int d = device_count();
  bool taken[MXU_PAD_MAX] = {};
  int seat_dev[8];
  std::fill(seat_dev, seat_dev + 8, -1);
  // Returns the lowest free device with this GUID, or the lowest free one at all when the GUID is
  // null; -1 when there is none.
  auto first_free = [&](const char* guid) {
    for (int i = 0; i < d; i++)
      if (!taken[i] && (!guid || !strcmp(g_mxu_pad_devices[i].guid, guid))) return i;
    return -1;
  };
  auto give = [&](int t, int i) {
    if (i < 0) return;
    seat_dev[t] = i;
    taken[i] = true;
  };
  // Remembered pads are matched first so that an earlier seat cannot take them. With pads X and Y,
  // seat 0 remembering nothing and seat 1 remembering X, seat 1 gets X here and seat 0 gets Y in
  // the last pass.
  for (int t = 0; t < n; t++)
    if (gamepad_seat(st, t) && st->settings.pad_guid[t][0]) give(t, first_free(st->settings.pad_guid[t]));
  // Player 1 on the keyboard still holds a pad for the menus.
  if (st->settings.input_source[0] == CYC_SOURCE_KEYBOARD && seat_dev[0] < 0) give(0, first_free(nullptr));
  // Gamepad seats still empty, including those whose remembered pad is not connected, take
  // whatever is left.
  for (int t = 0; t < n; t++)
    if (gamepad_seat(st, t) && seat_dev[t] < 0) give(t, first_free(nullptr));
  for (int t = 0; t < n; t++) {
    if (seat_dev[t] >= 0) {
      const MxuPadDevice& dev = g_mxu_pad_devices[seat_dev[t]];
      st->pad_instance[t] = dev.instance_id;
      st->settings.pad_device[t] = dev.instance_id + 1;
      copy(st->pad_names[t], sizeof st->pad_names[t], dev.name);
    } else {
      // Seats without a device are cleared so that an instance id from an earlier call does not
      // stay behind.
      st->pad_instance[t] = 0;
      st->settings.pad_device[t] = 0;
      st->pad_names[t][0] = 0;
    }
  }
}

// ---- psx assignment ---------------------------------------------------------------------

void mxu_binds_psx_autoassign_pads(MxuLauncherState* st) {
  // Handles each gamepad seat in one of three ways. With no GUID and a pad connected, it takes a
  // device. With no GUID and no pad, it adopts a saved profile. With a GUID, it keeps it and
  // refreshes only the instance and the name.
  if (!is_console(st, "psx")) return;
  int n = std::clamp(st->player_count <= 0 ? 1 : st->player_count, 1, 8);
  // Without the multitap only two seats are served, so a player count of 4 becomes 2.
  if (n >= 3 && !st->settings.multitap) n = 2;
  const int d = device_count();
  for (int t = 0; t < n; t++) {
    if (!gamepad_seat(st, t)) continue;
    char* guid = st->settings.pad_guid[t];
    char* name = st->pad_names[t];
    if (!guid[0] && d > 0) {
      take_device(st, t, *free_device(st, t, true, 8));
      continue;
    }
    if (!guid[0]) {
      // No pad connected: a remembered profile no other seat holds.
      const int count = pad_binds_psx_profile_count(mxu_binds_input_ini_path());
      for (int k = 0; k < count; k++) {
        char pg[40], pn[64];
        if (!pad_binds_psx_display_name(mxu_binds_input_ini_path(), k, pg, pn) || !pg[0]) continue;
        // A seat filled earlier in this loop already holds its GUID, so the next empty seat moves
        // on to a different profile.
        if (remembered_elsewhere(st, t, pg)) continue;
        if (real_name(pn))
          copy(name, 64, pn);
        else
          mxu_binds_fallback_pad_name(pg, name);
        st->settings.input_source[t] = CYC_SOURCE_GAMEPAD;
        st->pad_instance[t] = 0;
        st->settings.pad_device[t] = 1;
        copy(guid, 40, pg);
        mxu_input_toggle_player_device(st, t);
        break;
      }
      // The seat may still have no GUID here, and the name lookup below needs one.
      continue;
    }
    MxuPadProfile* prof = find_profile(psx_store(), guid);
    if (const MxuPadDevice* dev = device_with_guid(guid)) {
      st->pad_instance[t] = dev->instance_id;
      // A name the user chose wins over the device's own name. If that chosen name is empty, the
      // seat's current name stays.
      if (prof && prof->name_custom) {
        if (prof->name[0]) copy(name, 64, prof->name);
      } else if (real_name(dev->name)) {
        // Compared before the copy, so that pad_binds_set_name is called only when the name really
        // differs and not on every pass.
        const bool changed = strcmp(name, dev->name) != 0;
        copy(name, 64, dev->name);
        if (changed) pad_binds_set_name(mxu_binds_input_ini_path(), guid, dev->name);
      }
    } else {
      // The pad is not connected, but its GUID stays with the seat. The name comes from a custom
      // profile name, else the seat's existing real name, else the GUID.
      st->pad_instance[t] = 0;
      if (prof && prof->name_custom && real_name(prof->name))
        copy(name, 64, prof->name);
      else if (!real_name(name))
        mxu_binds_fallback_pad_name(guid, name);
    }
  }
}

// ---- snes assignment ----------------------------------------------------------------------

void mxu_binds_snes_autoassign_pads(MxuLauncherState* st) {
  if (!is_console(st, "snes")) return;
  for (int t = 0; t < 2; t++) {
    // Only gamepad seats that remember nothing are given a device; a remembered GUID is left as it
    // is.
    if (!gamepad_seat(st, t) || st->settings.pad_guid[t][0]) continue;
    const int o = 1 - t;
    for (int i = 0; i < device_count(); i++) {
      const MxuPadDevice& dev = g_mxu_pad_devices[i];
      // Devices without a GUID and the one the other gamepad seat remembers are passed over. If
      // nothing remains, the seat stays empty instead of sharing a pad.
      if (!dev.guid[0] || (gamepad_seat(st, o) && !strcmp(st->settings.pad_guid[o], dev.guid))) continue;
      take_device(st, t, dev);
      // The profile call counts seats from 1, and it follows take_device so that the seat already
      // holds the new GUID.
      mxu_binds_snes_apply_controller_profile(st, t + 1);
      break;
    }
  }
  // A second loop, so seats filled just above get their names here too. A name saved for the
  // controller is preferred to the device's.
  for (int t = 0; t < 2; t++) {
    if (!gamepad_seat(st, t) || !st->settings.pad_guid[t][0]) continue;
    char name[64];
    if (mxu_binds_snes_read_controller_key(st->settings.pad_guid[t], "Name", name, sizeof name)) {
      copy(st->pad_names[t], 64, name);
    } else if (const MxuPadDevice* dev = device_with_guid(st->settings.pad_guid[t])) {
      copy(st->pad_names[t], 64, dev->name);
      st->pad_instance[t] = dev->instance_id;
    }
  }
}

// ---- psx free pads and seat names -------------------------------------------------------------

void mxu_binds_psx_assign_free_pads(MxuLauncherState* st) {
  // Goes through all eight seats whatever the player count or multitap setting, gives pads to
  // empty gamepad seats and then stores a profile for each seat with a GUID.
  if (!is_console(st, "psx")) return;
  const int d = device_count();
  for (int t = 0; t < 8; t++) {
    if (!gamepad_seat(st, t)) continue;
    char* guid = st->settings.pad_guid[t];
    char* name = st->pad_names[t];
    if (!guid[0] && d > 0) {
      // Only seats below t are checked for the same GUID. With pads X and Y and two empty gamepad
      // seats, seat 0 takes X, then seat 1 finds X remembered and takes Y.
      take_device(st, t, *free_device(st, t, false, t));
    }
    // Still possible after taking a device, since one without a GUID is accepted here. Profiles
    // are found by GUID, so there would be nothing to file it under.
    if (!guid[0]) continue;
    MxuPadBindStore* store = psx_store();
    MxuPadProfile* prof = find_profile(store, guid);
    // Noted before the profile is filled in, so that the stored flag keeps its old value and a new
    // profile starts as not custom.
    const bool custom = prof && prof->name_custom;
    char fixed[64];
    if (custom) {
      if (prof->name[0])
        copy(fixed, 64, prof->name);
      else
        mxu_binds_fallback_pad_name(guid, fixed);
    } else {
      if (real_name(name))
        copy(fixed, 64, name);
      else
        mxu_binds_fallback_pad_name(guid, fixed);
      // For a pad without a custom name, the connected device's name replaces the one chosen just
      // above.
      if (const MxuPadDevice* dev = device_with_guid(guid)) {
        copy(fixed, 64, dev->name);
        st->pad_instance[t] = dev->instance_id;
      }
    }
    copy(name, 64, fixed);
    // Without a store the seat keeps its name in memory and nothing is saved.
    if (!store) continue;
    if (!prof) prof = pad_binds_profile(store, guid);
    if (!prof) continue;
    prof->in_use = 1;
    copy(prof->name, sizeof prof->name, fixed);
    prof->name_custom = custom ? 1 : 0;
    // The stored deadzone is held to 0..100, so a setting of 130 is saved as 100.
    prof->deadzone = std::clamp(st->settings.deadzone[t], 0, 100);
    pad_binds_write(store, mxu_binds_input_ini_path());
  }
}

// Fills in only names that are empty or "Gamepad". It takes them from the saved profile or else
// the GUID, and neither looks at connected devices nor writes the file.
void mxu_binds_psx_seat_pad_names(MxuLauncherState* st) {
  if (!is_console(st, "psx")) return;
  for (int t = 0; t < 8; t++) {
    const char* guid = st->settings.pad_guid[t];
    if (!gamepad_seat(st, t) || !guid[0] || real_name(st->pad_names[t])) continue;
    const MxuPadProfile* prof = find_profile(psx_store(), guid);
    if (prof && real_name(prof->name))
      copy(st->pad_names[t], 64, prof->name);
    else
      mxu_binds_fallback_pad_name(guid, st->pad_names[t]);
  }
}

// ---- profile save and delete ----------------------------------------------------------------------

namespace {

// Seat numbers count from 1 here, while the state arrays count from 0. A seat that is not a
// gamepad or has no GUID is ignored.
void save_profile(MxuLauncherState* st, int s, const MxuPadBindLayout* layout, const char* ini) {
  if (s < 1 || s > 8) return;
  const int t = s - 1;
  const char* guid = st->settings.pad_guid[t];
  if (!gamepad_seat(st, t) || !guid[0]) return;
  char name[64];
  if (real_name(st->pad_names[t]))
    copy(name, 64, st->pad_names[t]);
  else
    mxu_binds_fallback_pad_name(guid, name);
  MxuPadBindStore* store = pad_binds_load(layout, ini);
  if (!store) return;
  MxuPadProfile* prof = find_profile(store, guid);
  // Read before a new profile is requested, so saving keeps an existing custom mark and a first
  // save records 0.
  const int32_t custom = prof ? prof->name_custom : 0;
  if (!prof) prof = pad_binds_profile(store, guid);
  if (!prof) return;
  prof->in_use = 1;
  copy(prof->name, sizeof prof->name, name);
  prof->name_custom = custom;
  prof->deadzone = std::clamp(st->settings.deadzone[t], 0, 100);
  pad_binds_write(store, ini);
  // Copied back so that a seat without a real name shows the fallback name that was just saved.
  copy(st->pad_names[t], 64, name);
}

void delete_profile(MxuLauncherState* st, int s, const MxuPadBindLayout* layout, const char* ini) {
  if (s < 1 || s > 8 || !st->settings.pad_guid[s - 1][0]) return;
  // Seats are compared with the GUID as it was before any of them changed.
  char guid[40];
  copy(guid, sizeof guid, st->settings.pad_guid[s - 1]);
  if (MxuPadBindStore* store = pad_binds_load(layout, ini)) {
    if (MxuPadProfile* prof = find_profile(store, guid)) {
      // The profile is only marked unused and the store written again; find_profile skips it from
      // then on.
      prof->in_use = 0;
      pad_binds_write(store, ini);
    }
  }
  for (int t = 0; t < 8; t++) {
    // More than one seat can remember the same pad, so each gamepad seat with this GUID goes back
    // to the keyboard, not just seat s.
    if (!gamepad_seat(st, t) || strcmp(st->settings.pad_guid[t], guid) != 0) continue;
    st->settings.input_source[t] = CYC_SOURCE_KEYBOARD;
    st->pad_instance[t] = 0;
    st->settings.pad_device[t] = 0;
    st->pad_names[t][0] = 0;
    st->settings.pad_guid[t][0] = 0;
    // Called after the seat's fields are cleared, so the pad's old data is already gone.
    mxu_input_toggle_player_device(st, t);
  }
  // All eight labels are refreshed because the loop above may have changed several seats.
  for (int t = 1; t <= 8; t++) mxu_binds_label(st, t);
}

}  // namespace

void mxu_binds_psx_save_pad_profile(MxuLauncherState* st, int s) {
  if (!is_console(st, "psx")) return;
  save_profile(st, s, &g_mxu_pad_layout_psx, mxu_binds_input_ini_path());
  mxu_binds_label(st, s);
}

void mxu_binds_n64_save_pad_profile(MxuLauncherState* st, int s) {
  if (!is_console(st, "n64")) return;
  // The n64 profiles use their own button layout and ini path, separate from the psx ones.
  save_profile(st, s, &g_mxu_pad_layout_n64, mxu_binds_n64_ini_path());
  for (int t = 1; t <= 8; t++) mxu_binds_label(st, t);
}

void mxu_binds_psx_delete_pad_profile(MxuLauncherState* st, int s) {
  // delete_profile reads the state without a null test, so the check is made here.
  if (st) delete_profile(st, s, &g_mxu_pad_layout_psx, mxu_binds_input_ini_path());
}

void mxu_binds_n64_delete_pad_profile(MxuLauncherState* st, int s) {
  if (st) delete_profile(st, s, &g_mxu_pad_layout_n64, mxu_binds_n64_ini_path());
}

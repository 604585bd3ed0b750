// The runtime menu's callbacks: which settings field each row shows and
// changes and what it accepts, the disk rows, the actions, availability,
// texts, the game's rows and the mod rows.
//
// Sections of this file:
//   1. row classes
//   2. settings rows
//   3. mod rows
//   4. values
//   5. actions
//   6. availability, texts, colours, saved, open/close
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/cyc_config.h"
#include "host/cyc_game.h"
#include "core/cyc_save.h"
#include "core/fds/cyc_disk_control.h"
#include "core/fds/cyc_fds_hle.h"
#include "core/fds/cyc_fds_save.h"
#include "host/menu/cyc_ui_menu.h"

// Turns a menu row's id into a read, a write or an action on whatever lies behind it. The get and
// set callbacks try the row classes in turn: controller fields, settings fields, mod rows, the
// disk side, the two disk system switches and last the game's own rows, which go to the game's
// menu_ops. They work on the configuration that cyc_ui_build_menu stores in g_cyc_ui_config, so
// that call has to come first. From get and set, 0 means that no class took the row or that the
// value was refused.
u64 g_cyc_ui_quit_confirm_ms;

// ---------------------------------------------------------- 1. row classes

static bool starts_with(const char* s, const char* prefix) { return s && strncmp(s, prefix, strlen(prefix)) == 0; }
static bool is(const char* id, const char* name) { return id && strcmp(id, name) == 0; }

// A row counts as the game's when its id carries none of the runtime's own prefixes, so an id that
// begins with "arcade.color." passes and "audio.volume" does not. A game row named with one of
// these prefixes would not reach the game's operations.
bool cyc_ui_is_game_row(const char* id) {
  if (!id) return false;
  static const char* const k_ours[] = {"cyc.", "display.", "graphics.", "audio.", "system."};
  for (const char* p : k_ours)
    if (starts_with(id, p)) return false;
  return true;
}

// "prefix" followed by a decimal number only; -1 otherwise.
static long number_after(const char* id, const char* prefix) {
  if (!starts_with(id, prefix)) return -1;
  const char* s = id + strlen(prefix);
  // strtol also accepts leading blanks and a sign, so the first character has to be a digit.
  // Together with the test for the end of the string, "cyc.mod.7" gives 7, while "cyc.mod." and
  // "cyc.mod.7x" give -1.
  if (*s < '0' || *s > '9') return -1;
  char* end;
  long v = strtol(s, &end, 10);
  return *end == 0 && v >= 0 ? v : -1;
}

int cyc_ui_hle_index(const char* id) {
  long n = number_after(id, "cyc.hle.");
  return n == 0 || n == 1 ? (int)n : -1;
}

int cyc_ui_controls_field(const char* id) {
  if (is(id, "cyc.controls.source.1")) return 1;
  if (is(id, "cyc.controls.source.2")) return 2;
  if (is(id, "cyc.controls.deadzone.1")) return 3;
  if (is(id, "cyc.controls.deadzone.2")) return 4;
  return 0;
}

CycModSetting* cyc_ui_mod_setting_of(const char* id) {
  long n = number_after(id, "cyc.mod.");
  // The number in the id is the index that new_mod_setting gave the record. The pointer leads into
  // the shared table, so after the mod rows are built again it may describe another setting.
  return n >= 0 && n < g_cyc_ui_mod_setting_count ? &g_cyc_ui_mod_settings[n] : nullptr;
}

static CycSettings* settings() { return g_cyc_ui_config.settings; }
// Each hook of the configuration may be absent: without a clock the time reads 0, without a frame
// counter the frame is 0, and apply and persist do nothing.
static u64 now_ms() { return g_cyc_ui_config.ticks_ms ? g_cyc_ui_config.ticks_ms() : 0; }
static i32 frame_number() { return g_cyc_ui_config.frame_number ? g_cyc_ui_config.frame_number() : 0; }
static void apply() {
  if (g_cyc_ui_config.apply_display_settings) g_cyc_ui_config.apply_display_settings();
}
static void persist() {
  if (g_cyc_ui_config.persist_settings) g_cyc_ui_config.persist_settings();
}
static void status(const char* text) {
  if (g_cyc_ui_menu) cyc_menu_set_status(g_cyc_ui_menu, text, CYC_MENU_STATUS_TICKS);
}
static const CycGameOptionOps* game_ops() {
  const CycGameDesc* g = g_cyc_ui_config.game;
  return g ? g->menu_ops : nullptr;
}

// ------------------------------------------------------- 2. settings rows

namespace {

// How set_settings_row treats a value. kClamp pulls it into lo..hi, so a volume of 130 is stored
// as 100; kOnly refuses it instead, so a frame mode of 5 returns 0 and leaves the field as it was.
// kBool stores 1 for anything but 0.
enum Rule { kClamp, kBool, kOnly, kWindowScale, kTargetFps };

// Ties a row id to one field of CycSettings. The apply flag decides whether a change calls the
// apply_display_settings hook at once or is just stored.
struct FieldRow {
  const char* id;
  size_t offset;  // of an i32 or u32 field of CycSettings
  Rule rule;
  i32 lo, hi;
  bool apply;
};

#define F(name) offsetof(CycSettings, name)
// Reading and writing both look the row up here, so a plain integer setting needs one entry and no
// code of its own. The lo and hi columns are read by kClamp and kOnly; the other rules have their
// limits written in set_settings_row.
const FieldRow k_fields[] = {
    {"display.window_scale", F(WindowScale), kWindowScale, 1, 8, true},
    {"display.fullscreen", F(Fullscreen), kClamp, 0, 2, true},
    {"graphics.integer_scale", F(IntegerScale), kBool, 0, 1, true},
    {"graphics.linear_filter", F(LinearFilter), kBool, 0, 1, true},
    {"cyc.arcade.show_fps", F(ShowFPS), kBool, 0, 1, true},
    {"cyc.arcade.language", F(Language), kOnly, 0, 1, false},
    {"cyc.arcade.frame_mode", F(FrameMode), kOnly, 0, 4, true},
    {"cyc.arcade.frame_rgb", F(FrameColor), kOnly, 0, 0xFFFFFF, true},
    {"cyc.arcade.visual_filter", F(VisualFilter), kOnly, 0, 4, false},
    {"cyc.arcade.display_aspect", F(DisplayAspect), kOnly, 0, 4, true},
    {"cyc.arcade.game_outlines", F(GameOutlines), kOnly, 0, 1, true},
    {"cyc.arcade.game_shadows", F(GameShadows), kOnly, 0, 1, true},
    {"cyc.arcade.shadow_intensity", F(ShadowIntensity), kOnly, 0, 100, true},
    {"cyc.arcade.game_background_rgb", F(GameBackgroundColor), kOnly, 0, 0xFFFFFF, true},
    {"cyc.arcade.target_fps", F(TargetFPS), kTargetFps, 30, 180, true},
    {"cyc.arcade.vsync", F(VSync), kBool, 0, 1, true},
    {"audio.enabled", F(AudioEnabled), kBool, 0, 1, true},
    {"audio.volume", F(Volume), kClamp, 0, 100, true},
    {"cyc.arcade.music_enabled", F(MusicEnabled), kBool, 0, 1, true},
    {"cyc.arcade.music_volume", F(MusicVolume), kClamp, 0, 100, true},
    {"cyc.zapper.mouse", F(ZapperMouse), kBool, 0, 1, true},
    {"cyc.zapper.crosshair", F(ZapperCrosshair), kBool, 0, 1, true},
};
#undef F
// field_at reaches every field through an i32 pointer, also those declared u32, so both types must
// have the same size.
static_assert(sizeof(i32) == sizeof(u32), "colour fields share the integer path");

const FieldRow* field_row(const char* id) {
  if (!id) return nullptr;
  for (const FieldRow& f : k_fields)
    if (strcmp(f.id, id) == 0) return &f;
  return nullptr;
}

i32* field_at(CycSettings* s, size_t offset) { return (i32*)((u8*)s + offset); }

// The intensity field of the current visual filter, null for other filters.
i32* filter_intensity(CycSettings* s) {
  // Filters 1 to 3 keep an intensity of their own, so changing the filter also changes which
  // number the intensity row shows and edits. With filter 2, for example, the row works on
  // ScanlineIntensity and the other two stay as they were.
  switch (s->VisualFilter) {
    case 1:
      return &s->GridIntensity;
    case 2:
      return &s->ScanlineIntensity;
    case 3:
      return &s->CrtIntensity;
    default:
      return nullptr;
  }
}

// The controller field 1..4 of cyc_ui_controls_field.
i32* controls_field(CycSettings* s, int field) {
  // Both arrays are indexed by player from 0: field 2 is source[1] and field 4 is deadzone[1].
  CycInputSettings& in = s->input;
  switch (field) {
    case 1:
    case 2:
      return (i32*)&in.source[field - 1];
    case 3:
    case 4:
      return &in.deadzone[field - 3];
    default:
      return nullptr;
  }
}

// The view modes the game offers: 0 always, 1 and 2 by its bits.
bool view_mode_offered(const CycGameDesc* g, int v) {
  // The caller has to check g for null first. With view_modes 2, which has just bit 1 set, modes 0
  // and 1 are offered; mode 2 tests 2 & 4, gets 0 and is refused.
  return v == 0 || ((v == 1 || v == 2) && (g->view_modes & (1u << v)));
}

i8* hle_byte(CycSettings* s, int index) { return index == 0 ? &s->AutoSwap : &s->FastLoad; }

bool get_settings_row(CycSettings* s, const CycMenuSetting* row, int* out) {
  const char* id = row->id;
  if (const FieldRow* f = field_row(id)) {
    int v = *field_at(s, f->offset);
    // The stored mode may be 0, 1 or 2, but the pause page's row has two choices. A row whose max
    // is 1 therefore shows a stored 2 as 1, which keeps the value inside its list.
    if (is(id, "display.fullscreen") && row->max == 1) v = v != 0;
    *out = v;
    return true;
  }
  if (is(id, "cyc.arcade.filter_intensity")) {
    i32* p = filter_intensity(s);
    // False sends cyc_ui_get_value on to the other row classes. None of them takes this id, so the
    // row ends up without a value.
    if (!p) return false;
    *out = *p;
    return true;
  }
  if (is(id, "display.view_mode")) {
    const CycGameDesc* g = g_cyc_ui_config.game;
    *out = g && g->get_view_mode ? g->get_view_mode(g->user_data) : s->ViewMode;
    return true;
  }
  return false;
}

// 1 taken, 0 refused, -1 not a settings row.
int set_settings_row(CycSettings* s, const CycMenuSetting* row, int v) {
  const char* id = row->id;
  if (const FieldRow* f = field_row(id)) {
    i32 stored;
    switch (f->rule) {
      case kWindowScale:
        stored = v > 0 ? (v < 8 ? v : 8) : 1;
        break;
      case kClamp:
        stored = v < f->lo ? f->lo : v > f->hi ? f->hi : v;
        break;
      case kBool:
        stored = v != 0;
        break;
      case kOnly:
        if (v < f->lo || v > f->hi) return 0;
        stored = v;
        break;
      case kTargetFps:
        if (v != 30 && v != 60 && v != 120 && v != 180) return 0;
        stored = v;
        break;
      default:
        return 0;
    }
    *field_at(s, f->offset) = stored;
    // The hook takes no arguments, so the new value must already be in the settings when it runs.
    if (f->apply) apply();
    return 1;
  }
  if (is(id, "cyc.arcade.filter_intensity")) {
    i32* p = filter_intensity(s);
    if (!p || v < 0 || v > 100) return 0;
    *p = v;
    return 1;
  }
  if (is(id, "display.view_mode")) {
    const CycGameDesc* g = g_cyc_ui_config.game;
    // Unlike reading, writing needs a game that can take the mode. The game is told first and
    // ViewMode then gets the same number, which get_settings_row falls back on when the game has
    // no get_view_mode.
    if (!g || !g->set_view_mode || !view_mode_offered(g, v)) return 0;
    g->set_view_mode(g->user_data, v);
    s->ViewMode = v;
    apply();
    return 1;
  }
  return -1;
}

}  // namespace

// ------------------------------------------------------------ 3. mod rows

static const CycModsOps* mods() { return (const CycModsOps*)g_cyc_ui_config.mods_ops; }

// Index of the package a setting belongs to while it is still listed, else -1.
static int find_package(const CycModSetting* s, CycModPackage* out) {
  // Looks the package up afresh by key and name on each call, because the index kept from an
  // earlier listing may no longer fit. An entry that can't be described is skipped; a match that
  // is not both installed and shown counts as gone. The record in out is overwritten during the
  // search, so it is meaningful only when the result is 0 or more.
  const CycModsOps* ops = mods();
  if (!ops || !ops->package_count || !ops->describe_package) return -1;
  const int n = ops->package_count(ops->user_data);
  for (int i = 0; i < n; i++) {
    *out = CycModPackage{};
    if (!ops->describe_package(ops->user_data, i, out)) continue;
    if (strcmp(out->key, s->package_key) == 0 && strcmp(out->name, s->package_name) == 0)
      return out->installed && out->shown ? i : -1;
  }
  return -1;
}

bool cyc_ui_mod_option_offered(const CycModSetting* s, CycModPackage* out) {
  static CycModPackage p;
  return find_package(s, out ? out : &p) >= 0;
}

bool cyc_ui_mod_query(const CycModSetting* s, CycModOption* out) {
  const CycModsOps* ops = mods();
  static CycModPackage p;
  const int i = find_package(s, &p);
  if (i < 0 || !ops->describe_option) return false;
  // Options have no count to loop over. The walk ends at the wanted key or when describe_option
  // returns false, so a service has to return false past its last option.
  for (int j = 0;; j++) {
    *out = CycModOption{};
    if (!ops->describe_option(ops->user_data, i, j, out)) return false;
    if (strcmp(out->key, s->option_key) == 0) return true;
  }
}

// Turns the service's text value into the integer a menu row works with. A choice becomes its
// position in choice_values, or 0 when the text is not in the list; a number goes through atoi, so
// "12" gives 12; an on/off option is 1 for "true" or "1". False means the package or option is no
// longer listed.
static bool mod_value(const CycModSetting* s, int* v) {
  if (s->type == CYC_MOD_PACKAGE) {
    static CycModPackage p;
    if (!cyc_ui_mod_option_offered(s, &p)) return false;
    *v = p.enabled != 0;
    return true;
  }
  static CycModOption o;
  if (!cyc_ui_mod_query(s, &o)) return false;
  if (s->type == CYC_MOD_CHOICE) {
    *v = 0;
    for (int k = 0; k < s->choice_count; k++)
      if (strcmp(s->choice_values[k], o.value) == 0) {
        *v = k;
        break;
      }
  } else if (s->type == CYC_MOD_NUMBER) {
    *v = atoi(o.value);
  } else {
    *v = strcmp(o.value, "true") == 0 || strcmp(o.value, "1") == 0;
  }
  return true;
}

// The reverse of mod_value: the row's integer is turned back into the text the service expects, so
// choice 2 sends choice_values[2] and an on/off row sends "true" or "false". The result is shown
// in the menu's status line either way.
bool cyc_ui_apply_mod_setting(const CycModSetting* s, int value) {
  const CycModsOps* ops = mods();
  bool ok = false;
  if (ops) {
    void* u = ops->user_data;
    if (s->type == CYC_MOD_PACKAGE) {
      ok = ops->set_package_enabled && ops->set_package_enabled(u, s->package_name, s->package_key, value != 0);
    } else if (ops->set_option_value) {
      char text[128];
      bool have = true;
      if (s->type == CYC_MOD_CHOICE) {
        // A position outside the list leaves text unwritten, so have keeps it from being passed to
        // set_option_value below.
        have = value >= 0 && value < s->choice_count;
        if (have) snprintf(text, sizeof text, "%s", s->choice_values[value]);
      } else if (s->type == CYC_MOD_NUMBER) {
        snprintf(text, sizeof text, "%d", value);
      } else {
        snprintf(text, sizeof text, "%s", value ? "true" : "false");
      }
      ok = have && ops->set_option_value(u, s->package_name, s->package_key, s->option_key, text);
    }
    // The commit runs only after the service has accepted the value, and both must succeed for the
    // setting to count as applied.
    ok = ok && ops->commit && ops->commit(u, g_cyc_ui_config.image_path);
  }
  if (ok) {
    if (g_cyc_ui_config.diag_start_deferred) g_cyc_ui_config.diag_start_deferred();
    status("Mod setting applied");
    return true;
  }
  const char* err = ops && ops->last_error ? ops->last_error(ops->user_data) : nullptr;
  status(err && err[0] ? err : "The mod setting was not applied");
  return false;
}

// --------------------------------------------------------------- 4. values

int cyc_ui_get_value(void*, const CycMenuSetting* row, int* out) {
  CycSettings* s = settings();
  if (!row || !out || !s) return 0;
  const char* id = row->id;
  if (int f = cyc_ui_controls_field(id)) {
    *out = *controls_field(s, f);
    return 1;
  }
  if (get_settings_row(s, row, out)) return 1;
  if (const CycModSetting* m = cyc_ui_mod_setting_of(id)) return mod_value(m, out);
  if (is(id, "cyc.disk.side")) {
    // The drive is empty during a swap. Showing the target side for that time keeps the row on the
    // side the player chose instead of letting it pass through "Empty".
    CycDiskStatus st;
    cyc_disk_status(cyc_disk_control(), now_ms(), &st);
    *out = st.swap_pending ? st.target_side : st.current_side;
    return 1;
  }
  if (int h = cyc_ui_hle_index(id); h >= 0) {
    *out = *hle_byte(s, h);
    return 1;
  }
  if (cyc_ui_is_game_row(id)) {
    const CycGameOptionOps* ops = game_ops();
    return ops && ops->get_int ? ops->get_int(ops->user_data, row, out) : 0;
  }
  return 0;
}

int cyc_ui_set_value(void*, const CycMenuSetting* row, int v) {
  CycSettings* s = settings();
  if (!row || !s) return 0;
  const char* id = row->id;
  // Handled before the field table, which also lists this id; the table entry still serves
  // reading. As with that entry, the apply hook is not called.
  if (is(id, "cyc.arcade.language")) {
    if (v != 0 && v != 1) return 0;
    s->Language = v;
    return 1;
  }
  if (int f = cyc_ui_controls_field(id)) {
    // These rows have no entry in k_fields, so the limits come from the row itself, for example 0
    // to 100 for a dead zone. A value outside them is refused, not clamped.
    if (v < row->min || v > row->max) return 0;
    *controls_field(s, f) = v;
    apply();
    return 1;
  }
  // Both 1 and 0 end the search here. Only -1 lets the later row classes try, so a refused
  // settings value is not offered to anything else.
  if (int r = set_settings_row(s, row, v); r >= 0) return r;
  if (const CycModSetting* m = cyc_ui_mod_setting_of(id)) return cyc_ui_apply_mod_setting(m, v);
  if (is(id, "cyc.disk.side")) {
    // The choices of this row are side numbers, with -1 standing for "Empty". Picking a side
    // starts a change to it, and picking "Empty" ejects.
    if (v >= 0) return cyc_disk_action_select(now_ms(), frame_number(), v) != CYC_DISK_NONE;
    return cyc_disk_eject(frame_number());
  }
  if (int h = cyc_ui_hle_index(id); h >= 0) {
    if (v < -1 || v > 1) return 0;  // the byte holds -1, 0 or 1 only
    *hle_byte(s, h) = (i8)v;
    cyc_fds_hle_toggle((u32)h, v);
    apply();
    return 1;
  }
  if (cyc_ui_is_game_row(id)) {
    const CycGameOptionOps* ops = game_ops();
    return ops && ops->set_int ? ops->set_int(ops->user_data, row, v) : 0;
  }
  return 0;
}

// -------------------------------------------------------------- 5. actions

static void request_close() {
  if (g_cyc_ui_config.request_close) g_cyc_ui_config.request_close();
}

int cyc_ui_run_action(void*, const CycMenuSetting* row) {
  if (!row) return 0;
  const i32 frame = frame_number();
  const char* id = row->id;
  CycMenu* m = g_cyc_ui_menu;
  if (is(id, "system.resume")) {
    cyc_menu_close(m);
    return 1;
  }
  if (is(id, "cyc.arcade.back")) {
    // One id serves the back row of each page, so the step depends on where the menu stands:
    // outside a section it closes, inside a nested page it goes up one level, and at a section's
    // top it returns to the section list with row, path and depth reset.
    if (!m || !m->open) return 0;
    if (!m->in_section) {
      cyc_menu_close(m);
    } else if (m->path[0]) {
      cyc_menu_back(m);
    } else {
      m->in_section = 0;
      m->current_row = 0;
      m->path[0] = 0;
      m->depth = 0;
    }
    return 1;
  }
  if (is(id, "cyc.disk.eject")) {
    CycDiskControl* c = cyc_disk_control();
    CycDiskStatus st;
    cyc_disk_status(c, now_ms(), &st);
    // One row does three things, chosen by the state of the drive: a disk in the drive is ejected,
    // a swap still under way is called off, and an empty drive gets a disk. cyc_ui_refresh_texts
    // picks the row's label from the same conditions, so the two have to change together.
    if (st.current_side >= 0) return cyc_disk_eject(frame);
    if (st.swap_pending) {
      c->target = -1;
      c->wait_write = 0;
      return 1;
    }
    // Without sides there is nothing to insert, and the remainder below would divide by zero. That
    // remainder fits the last side acted on into the present count: side 3 with 2 sides inserts
    // side 1.
    if (st.side_count <= 0) return 0;
    return cyc_disk_insert(frame, g_disk_last_action_side % st.side_count);
  }
  if (is(id, "cyc.disk.next")) {
    CycDiskStatus st;
    if (!cyc_disk_status(cyc_disk_control(), now_ms(), &st)) cyc_disk_action_run(now_ms(), frame);
    return cyc_disk_action_run(now_ms(), frame) != CYC_DISK_NONE;
  }
  if (is(id, "system.save_state")) {
    const bool ok = g_cyc_ui_config.quick_save && g_cyc_ui_config.quick_save();
    status(ok ? "State saved" : "The state was not saved");
    return ok;
  }
  if (is(id, "system.load_state")) {
    const bool ok = g_cyc_ui_config.quick_load && g_cyc_ui_config.quick_load();
    status(ok ? "State loaded" : "No state to load for this game");
    // The menu closes only when a state was loaded; after a failure it stays open with the
    // message.
    if (ok) cyc_menu_close(m);
    return ok;
  }
  if (is(id, "cyc.return_to_launcher")) {
    // This flag is what sets the row apart from "cyc.quit", since both end in the same close
    // request. It is set first so that it is in place when the request is made.
    g_cyc_back_to_launcher = 1;
    request_close();
    return 1;
  }
  if (is(id, "cyc.quit")) {
    const u64 now = now_ms();
    // Closing takes two presses less than 3000 ms apart. After a first press at 10000, one at
    // 12500 closes the game, while one at 13000 is too late and counts as a new first press.
    if (g_cyc_ui_quit_confirm_ms && now - g_cyc_ui_quit_confirm_ms < 3000) {
      request_close();
      return 1;
    }
    g_cyc_ui_quit_confirm_ms = now ? now : 1;  // 0 means none
    status("Pulsa de nuevo para cerrar el juego");
    return 0;
  }
  if (cyc_ui_is_game_row(id)) {
    const CycGameOptionOps* ops = game_ops();
    const int ok = ops && ops->run_action ? ops->run_action(ops->user_data, row) : 0;
    // Colour rows change what is kept on disk through the settings, so a successful action is
    // persisted at once and does not wait for cyc_ui_on_saved. Other game actions leave that to
    // the game.
    if (starts_with(id, "arcade.color.")) {
      if (ok)
        persist();
      else
        status("Preset vacio: guarda colores en esta ranura primero.");
    }
    return ok;
  }
  return 0;
}

// ------------------------------------- 6. availability, texts, colours, hooks

static bool source_forced(const char* source) {
  // A switch set from the environment or the command line can't be changed in the menu;
  // cyc_ui_is_available greys such a row out.
  return source && (strcmp(source, "env") == 0 || strcmp(source, "cli") == 0);
}

int cyc_ui_is_available(void*, const CycMenuSetting* row) {
  if (!row) return 0;
  CycSettings* s = settings();
  const char* id = row->id;
  if (int h = cyc_ui_hle_index(id); h >= 0) {
    const CycFdsHleResolved& r = g_fds_hle_resolved;
    if (source_forced(h == 0 ? r.auto_source : r.fast_source)) return 0;
    // A refused switch stays reachable while its stored choice is On, so the player can still take
    // that choice back. With any other stored value the row is unavailable.
    if (h == 0 ? r.auto_refused : r.fast_refused) return s && *hle_byte(s, h) == 1;
    return 1;
  }
  if (s) {
    // These rows depend on other settings: the window scale needs windowed mode, VSync needs the
    // 60 FPS limit, and the background colour needs outlines or shadows. The intensity range 1 to
    // 3 must match the cases of filter_intensity.
    if (is(id, "display.window_scale")) return s->Fullscreen == 0;
    if (is(id, "cyc.arcade.vsync")) return s->TargetFPS == 60;
    if (is(id, "cyc.arcade.shadow_intensity")) return s->GameShadows != 0;
    if (is(id, "cyc.arcade.game_background_rgb")) return s->GameOutlines != 0 || s->GameShadows != 0;
    if (is(id, "cyc.arcade.filter_intensity")) return s->VisualFilter >= 1 && s->VisualFilter <= 3;
  }
  if (const CycModSetting* m = cyc_ui_mod_setting_of(id)) {
    if (m->type == CYC_MOD_PACKAGE) return 1;
    static CycModPackage p;
    static CycModOption o;
    // The order matters: p is filled by the first call before its enabled flag is read, and o by
    // the query before locked is read. A package's own row stays available, since it is the way to
    // turn the package back on.
    return cyc_ui_mod_option_offered(m, &p) && p.enabled && cyc_ui_mod_query(m, &o) && !o.locked;
  }
  if (cyc_ui_is_game_row(id)) {
    const CycGameOptionOps* ops = game_ops();
    return ops && ops->is_available ? ops->is_available(ops->user_data, row) : 1;
  }
  return 1;
}

int cyc_ui_get_text(void*, const CycMenuSetting* row, char* buf, size_t size) {
  if (!row || !buf || size == 0) return 0;
  // The row's label follows the chosen filter, so filter 3 takes k_labels[2]. For filters without
  // an intensity the result is 0 and buf is left untouched.
  if (is(row->id, "cyc.arcade.filter_intensity")) {
    CycSettings* s = settings();
    static const char* const k_labels[] = {"INTENSIDAD DE GRID", "INTENSIDAD LÍNEAS", "INTENSIDAD CRT"};
    if (!s || s->VisualFilter < 1 || s->VisualFilter > 3) return 0;
    snprintf(buf, size, "%s", k_labels[s->VisualFilter - 1]);
    return 1;
  }
  const CycGameOptionOps* ops = game_ops();
  if (!cyc_ui_is_game_row(row->id) || !ops || !ops->get_text) return 0;
  return ops->get_text(ops->user_data, row, buf, size);
}

// Like the preview and colour callbacks below, this passes game rows on to the game's operations.
// A runtime row, or an operation the game left out, gives 0.
int cyc_ui_set_text(void*, const CycMenuSetting* row, const char* text) {
  const CycGameOptionOps* ops = game_ops();
  if (!row || !cyc_ui_is_game_row(row->id) || !ops || !ops->set_text) return 0;
  return ops->set_text(ops->user_data, row, text);
}

int cyc_ui_get_preview(void*, const CycMenuSetting* row, void* preview) {
  const CycGameOptionOps* ops = game_ops();
  if (!row || !cyc_ui_is_game_row(row->id) || !ops || !ops->get_preview) return 0;
  return ops->get_preview(ops->user_data, row, preview);
}

int cyc_ui_get_colors(void*, const CycMenuSetting* row, u32 out[3]) {
  const CycGameOptionOps* ops = game_ops();
  if (!row || !cyc_ui_is_game_row(row->id) || !ops || !ops->get_colors) return 0;
  return ops->get_colors(ops->user_data, row, out);
}

int cyc_ui_set_colors(void*, const CycMenuSetting* row, const u32 in[3]) {
  const CycGameOptionOps* ops = game_ops();
  if (!row || !cyc_ui_is_game_row(row->id) || !ops || !ops->set_colors) return 0;
  return ops->set_colors(ops->user_data, row, in);
}

int cyc_ui_on_saved(void*, int) {
  if (!g_cyc_ui_config.persist_settings) return 0;
  g_cyc_ui_config.persist_settings();
  return 1;
}

int cyc_ui_on_open_close(void*, int open) {
  // A first press on "cyc.quit" does not outlive the menu: opening or closing it starts the
  // confirmation over. The disk texts are rebuilt on opening because the drive may have changed
  // since they were last written.
  g_cyc_ui_quit_confirm_ms = 0;
  if (open) cyc_ui_refresh_texts();
  return 1;
}

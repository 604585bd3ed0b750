// Controllers and bindings.
//
// Sections: defaults and names; devices (open, snapshot, virtual controller,
// synthetic keys); mapping (assignment, shortcuts, pads); texts (key names,
// pad codes, labels).
#include "host/cyc_input.h"

#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "host/cyc_tcp.h"

// Turns SDL keyboard and controller state into two pad bytes and a set of shortcut levels, and
// converts bindings to and from text. cyc_input_open_controllers fills a table of open
// controllers, cyc_input_snapshot copies one reading of every device, and cyc_input_map_pads works
// from that reading alone. A virtual joystick and posted key events let code press inputs as a
// device would. The snapshot borrows pointers into the global key array and pad table, so it must
// be used before the next snapshot or the next opening of controllers.
CycPadTable g_cyc_pads;
u8 g_cyc_input_keys[CYC_INPUT_KEYS];
SDL_Joystick* g_cyc_virtual_joystick = nullptr;

const char* const g_cyc_input_button_names[8] = {"a", "b", "select", "start", "up", "down", "left", "right"};
const char* const g_cyc_input_shortcut_names[CYC_SHORTCUT_COUNT] = {
    "disk", "menu", "fast_forward", "screenshot", "fullscreen", "save_state", "load_state"};

// ---- defaults -------------------------------------------------------------

void cyc_input_defaults(CycInputSettings* s) {
  // Zeroing first leaves both device strings empty, so neither player prefers a certain controller
  // and the assignment takes the first free one.
  memset(s, 0, sizeof *s);
  s->source[0] = CYC_SOURCE_KEYBOARD;
  s->source[1] = CYC_SOURCE_GAMEPAD;
  s->deadzone[0] = s->deadzone[1] = 30;
  static const i32 keys[8] = {29, 27, 49, 40, 82, 81, 80, 79};
  static const i32 pads[8] = {1, 3, 5, 7, 12, 13, 14, 15};
  // Both players get the same pad codes, but only player 0 gets keys. A pad code is the button
  // number plus one, so 12 means button 11.
  for (int k = 0; k < 8; k++) {
    s->bind[0][k] = {keys[k], pads[k]};
    s->bind[1][k] = {0, pads[k]};
  }
  // The pairs are key and pad code in CYC_SHORTCUT order. A pad code of 0 leaves a shortcut on the
  // keyboard only.
  static const CycBinding sc[CYC_SHORTCUT_COUNT] = {{7, 10}, {41, 11}, {43, 111}, {69, 0},
                                                    {68, 0}, {65, 0},  {66, 0}};
  memcpy(s->shortcut, sc, sizeof sc);
}

// ---- devices --------------------------------------------------------------

void cyc_input_close_controllers() {
  for (int i = 0; i < g_cyc_pads.count; i++)
    if (g_cyc_pads.handle[i]) SDL_GameControllerClose(g_cyc_pads.handle[i]);
  // Clearing count along with the handles keeps later snapshots off the closed handles. The guid
  // pointers of an earlier snapshot then read as empty strings.
  memset(&g_cyc_pads, 0, sizeof g_cyc_pads);
}

void cyc_input_open_controllers() {
  // Closing first empties the table, so a repeated call rebuilds it without duplicates and without
  // leaking handles.
  cyc_input_close_controllers();
  int n = SDL_NumJoysticks();
  // j is SDL's device index and i the table slot. They drift apart when a device is skipped: if
  // device 0 is a plain joystick and device 1 a controller, the controller lands in slot 0.
  for (int j = 0; j < n && g_cyc_pads.count < CYC_INPUT_MAX_PADS; j++) {
    if (!SDL_IsGameController(j)) continue;
    SDL_GameController* gc = SDL_GameControllerOpen(j);
    if (!gc) continue;
    int i = g_cyc_pads.count++;
    g_cyc_pads.handle[i] = gc;
    SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(j);
    SDL_JoystickGetGUIDString(guid, g_cyc_pads.guid[i], sizeof g_cyc_pads.guid[i]);
    const char* name = SDL_GameControllerName(gc);
    printf("[cyc input] controller %d: %s (%s)\n", i, name ? name : "", g_cyc_pads.guid[i]);
  }
  fflush(stdout);
}

void cyc_input_snapshot(CycInputSnapshot* out) {
  memset(out, 0, sizeof *out);
  int sdl_keys = 0;
  const Uint8* state = SDL_GetKeyboardState(&sdl_keys);
  // A key counts as down when SDL reports it or a hold on it is counted in g_cyc_key_holds. The
  // bound on sdl_keys keeps the read inside SDL's array, which may differ in length from this one.
  for (int i = 0; i < CYC_INPUT_KEYS; i++)
    g_cyc_input_keys[i] = (u8)(((state && i < sdl_keys && state[i]) || g_cyc_key_holds[i] > 0) ? 1 : 0);
  // The snapshot points at the global array instead of owning a copy, so the next call changes
  // what an older snapshot shows.
  out->keys = g_cyc_input_keys;
  out->key_count = CYC_INPUT_KEYS;
  out->controller_count = g_cyc_pads.count;
  for (int c = 0; c < g_cyc_pads.count && c < CYC_INPUT_MAX_PADS; c++) {
    SDL_GameController* gc = g_cyc_pads.handle[c];
    u32 mask = 0;
    // Bit b stands for button b. All 21 buttons fit in the 32-bit mask, and chord codes use the
    // same layout.
    for (int b = 0; b < CYC_INPUT_BUTTONS; b++)
      if (SDL_GameControllerGetButton(gc, (SDL_GameControllerButton)b)) mask |= 1u << b;
    out->buttons[c] = mask;
    for (int a = 0; a < CYC_INPUT_AXES; a++) out->axes[c][a] = SDL_GameControllerGetAxis(gc, (SDL_GameControllerAxis)a);
    out->guid[c] = g_cyc_pads.guid[c];
  }
}

// Attaching only creates the SDL device. Snapshots read the pad table, so the virtual controller
// appears there once cyc_input_open_controllers has run afterwards.
bool cyc_input_attach_virtual_pad(int step_count) {
  SDL_VirtualJoystickDesc desc;
  memset(&desc, 0, sizeof desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = CYC_INPUT_AXES;
  desc.nbuttons = CYC_INPUT_BUTTONS;
  desc.nhats = 0;
  desc.name = "VADOrovov virtual controller";
  int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index < 0) {
    fprintf(stderr, "virtual controller: %s\n", SDL_GetError());
    return false;
  }
  SDL_Joystick* js = SDL_JoystickOpen(index);
  if (!js) {
    fprintf(stderr, "virtual controller: %s\n", SDL_GetError());
    // Without a handle the device could never be driven, so it is removed again before failure is
    // reported.
    SDL_JoystickDetachVirtual(index);
    return false;
  }
  g_cyc_virtual_joystick = js;
  printf("[cyc input] virtual controller attached (%d steps)\n", step_count);
  fflush(stdout);
  return true;
}

bool cyc_input_attach_virtual_pad() { return cyc_input_attach_virtual_pad(0); }

void cyc_input_detach_virtual_pad() {
  if (!g_cyc_virtual_joystick) return;
  // The instance id must be read while the handle is still open. It is what identifies the device
  // after the close.
  SDL_JoystickID id = SDL_JoystickInstanceID(g_cyc_virtual_joystick);
  SDL_JoystickClose(g_cyc_virtual_joystick);
  g_cyc_virtual_joystick = nullptr;
  // SDL detaches by device index, and indexes shift as devices come and go, so the current one is
  // looked up through the instance id.
  int n = SDL_NumJoysticks();
  for (int j = 0; j < n; j++)
    if (SDL_JoystickIsVirtual(j) && SDL_JoystickGetDeviceInstanceID(j) == id) {
      SDL_JoystickDetachVirtual(j);
      break;
    }
}

void cyc_input_set_virtual_state(u32 buttons, const i16 axes[CYC_INPUT_AXES]) {
  if (!g_cyc_virtual_joystick) return;
  // Every button and axis is written on each call, so a bit missing from the mask releases its
  // button. SDL applies the values at its next joystick update.
  for (int b = 0; b < CYC_INPUT_BUTTONS; b++)
    SDL_JoystickSetVirtualButton(g_cyc_virtual_joystick, b, (buttons >> b) & 1 ? SDL_PRESSED : SDL_RELEASED);
  for (int a = 0; a < CYC_INPUT_AXES; a++) SDL_JoystickSetVirtualAxis(g_cyc_virtual_joystick, a, axes[a]);
}

extern SDL_Window* g_cyc_sdl_window;

// The event reaches code that reads the SDL queue but does not change SDL_GetKeyboardState. A key
// that should look held in a snapshot has to come from g_cyc_key_holds instead.
void cyc_input_push_key(i32 scancode, bool down) {
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.timestamp = SDL_GetTicks();
  // Window id 0 stands for no window when none has been created yet.
  e.key.windowID = g_cyc_sdl_window ? SDL_GetWindowID(g_cyc_sdl_window) : 0;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = 0;
  e.key.keysym.scancode = (SDL_Scancode)scancode;
  e.key.keysym.sym = SDL_GetKeyFromScancode((SDL_Scancode)scancode);
  SDL_PushEvent(&e);
}

// ---- mapping --------------------------------------------------------------

void cyc_input_assign_controllers(const CycInputSettings* s, const CycInputSnapshot* snap, i32 out[2]) {
  int n = snap->controller_count < CYC_INPUT_MAX_PADS ? snap->controller_count : CYC_INPUT_MAX_PADS;
  // A claimed controller is not handed out twice, so the two players never share one.
  bool claimed[CYC_INPUT_MAX_PADS] = {};
  out[0] = out[1] = -1;
  auto first_free = [&]() {
    for (int c = 0; c < n; c++)
      if (!claimed[c]) return c;
    return -1;
  };
  auto take = [&](int p, int c) {
    if (c >= 0) {
      out[p] = c;
      claimed[c] = true;
    }
  };
  // Controllers named by GUID are matched before any free one is given out, otherwise player 0
  // could take the one player 1 asked for. Two identical controllers may share a GUID, and the
  // claimed test then gives each player a different one.
  for (int p = 0; p < 2; p++) {
    if (s->source[p] != CYC_SOURCE_GAMEPAD || !s->device[p][0]) continue;
    for (int c = 0; c < n; c++)
      if (!claimed[c] && snap->guid[c] && strncmp(snap->guid[c], s->device[p], sizeof s->device[p]) == 0) {
        take(p, c);
        break;
      }
  }
  // A keyboard player 0 also gets a spare controller, and gets it before player 1. With the
  // default sources and one controller the result is {0, -1}; with two it is {0, 1}.
  if (s->source[0] == CYC_SOURCE_KEYBOARD) take(0, first_free());
  // A named device that is not connected falls back to the first free controller.
  if (s->source[0] == CYC_SOURCE_GAMEPAD && out[0] < 0) take(0, first_free());
  if (s->source[1] == CYC_SOURCE_GAMEPAD && out[1] < 0) take(1, first_free());
}

// Whether pad code `code` presses on controller c with axis threshold t; the
// button mask it uses goes to *mask.
static bool pad_code_pressed(const CycInputSnapshot* snap, int c, i32 code, int t, u32* mask) {
  *mask = 0;
  if (code <= 0) return false;
  u32 held = snap->buttons[c];
  if (code < CYC_PAD_CODE_AXIS) {
    // Button codes run to 99 but the mask has 32 bits, and a shift by 32 or more is undefined.
    // Codes 33 to 99 therefore give mask 0 and never count as pressed.
    u32 m = (code - 1) < 32 ? 1u << (code - 1) : 0;
    *mask = m;
    return m && (held & m);
  }
  if (code < CYC_PAD_CODE_CHORD) {
    // Code 111 gives axis 5 and is odd, so it needs v >= t; code 102 gives axis 1 and is even, so
    // it needs v <= -t. The mask stays 0 for axes, so callers have to track them by code.
    int axis = (code - CYC_PAD_CODE_AXIS) / 2;
    if (axis > 5) return false;
    int v = snap->axes[c][axis];
    return (code & 1) ? v >= t : v <= -t;
  }
  u32 m = (u32)(code - CYC_PAD_CODE_CHORD);
  *mask = m;
  // A chord needs all its buttons held, and further held buttons do not spoil it.
  return m != 0 && (held & m) == m;
}

void cyc_input_map_pads(const CycInputSettings* s, const CycInputSnapshot* snap, CycPadFrame* out) {
  memset(out, 0, sizeof *out);
  // What a shortcut uses is recorded here in the first pass and withheld from the pad bytes in the
  // second, so the shortcuts must be handled before the players.
  u8 consumed_key[CYC_INPUT_KEYS] = {};
  u32 consumed_mask[CYC_INPUT_MAX_PADS] = {};
  i32 consumed_axis[CYC_INPUT_MAX_PADS] = {};
  int n = snap->controller_count < CYC_INPUT_MAX_PADS ? snap->controller_count : CYC_INPUT_MAX_PADS;

  // The disk shortcut is detected too (the disk overlay tells the user to
  // press it); it consumes its key and buttons like the menu.
  static const struct {
    int index;
    bool consuming;
  } pass[] = {{CYC_SHORTCUT_DISK, true},
              {CYC_SHORTCUT_MENU, true},
              {CYC_SHORTCUT_SCREENSHOT, false},
              {CYC_SHORTCUT_FULLSCREEN, true}};
  for (const auto& sc : pass) {
    const CycBinding& b = s->shortcut[sc.index];
    if (b.key > 0 && (u32)b.key < snap->key_count && snap->keys && snap->keys[b.key]) {
      out->shortcut_down[sc.index] = 1;
      if (sc.consuming) consumed_key[b.key] = 1;
    }
    if (b.pad == 0) continue;
    // Every controller can raise a shortcut, whether or not a player uses it. The threshold is
    // fixed at 16384, about half of full travel, and ignores the players' dead zones.
    for (int c = 0; c < n; c++) {
      u32 mask;
      if (!pad_code_pressed(snap, c, b.pad, 16384, &mask)) continue;
      out->shortcut_down[sc.index] = 1;
      if (!sc.consuming) continue;
      consumed_mask[c] |= mask;
      // Axis codes have no button mask, so the code itself is kept.
      if (b.pad >= 100 && b.pad < 1000) consumed_axis[c] = b.pad;
    }
  }

  cyc_input_assign_controllers(s, snap, out->controller);

  for (int p = 0; p < 2; p++) {
    if (s->source[p] == CYC_SOURCE_NONE) continue;
    // The clamp keeps the threshold usable: at 0 a centred axis would pass both v >= t and v <=
    // -t. The default of 30 gives 30 * 32767 / 100 = 9830.
    int dz = s->deadzone[p] < 5 ? 5 : s->deadzone[p] > 95 ? 95 : s->deadzone[p];
    int t = dz * 32767 / 100;
    int c = out->controller[p];
    if (c >= n) c = -1;
    u8 byte = 0;
    for (int k = 0; k < 8; k++) {
      const CycBinding& b = s->bind[p][k];
      u8 bit = (u8)(0x80 >> k);
      // Keys count only for a keyboard player, while pad codes below work for both source kinds. A
      // key that a shortcut consumed falls through to the pad code of the same binding.
      if (s->source[p] == CYC_SOURCE_KEYBOARD && b.key > 0 && b.key < CYC_INPUT_KEYS &&
          (u32)b.key < snap->key_count && snap->keys && snap->keys[b.key] && !consumed_key[b.key]) {
        byte |= bit;
        continue;
      }
      if (c < 0 || b.pad == 0) continue;
      u32 mask;
      if (!pad_code_pressed(snap, c, b.pad, t, &mask)) continue;
      // One shared button is enough to block a binding. With a shortcut on back+start, mask 80, a
      // binding on back alone, mask 16, stays silent while the chord is held.
      if (mask & consumed_mask[c]) continue;
      if (b.pad >= 100 && b.pad < 1000 && b.pad == consumed_axis[c]) continue;
      byte |= bit;
    }
    if (c >= 0) {
      // Codes 100 to 103 are the two directions of axes 0 and 1, which act as an extra direction
      // pad. A direction drops out when this player has bound its code to something or a shortcut
      // has consumed it, so one push does not do two things.
      static const struct {
        i32 code;
        u8 bit;
      } stick[4] = {{102, CYC_PAD_UP}, {103, CYC_PAD_DOWN}, {100, CYC_PAD_LEFT}, {101, CYC_PAD_RIGHT}};
      for (const auto& d : stick) {
        bool bound = d.code == consumed_axis[c];
        for (int k = 0; k < 8 && !bound; k++) bound = s->bind[p][k].pad == d.code;
        if (bound) continue;
        int v = snap->axes[c][(d.code - 100) / 2];
        if ((d.code & 1) ? v >= t : v <= -t) byte |= d.bit;
      }
    }
    // Opposite directions cancel each other instead of one winning. They can meet when, for
    // example, a key presses up while the stick points down.
    if ((byte & CYC_PAD_UP) && (byte & CYC_PAD_DOWN)) byte &= (u8)~(CYC_PAD_UP | CYC_PAD_DOWN);
    if ((byte & CYC_PAD_LEFT) && (byte & CYC_PAD_RIGHT)) byte &= (u8)~(CYC_PAD_LEFT | CYC_PAD_RIGHT);
    out->pads[p] = byte;
  }
}

// ---- texts ----------------------------------------------------------------

static bool ieq(const char* a, const char* b) {
  // The loop stops at the end of the shorter string, and the final compare is true only if both
  // ended there, so a prefix is not a match.
  for (; *a && *b; a++, b++)
    if (tolower((unsigned char)*a) != tolower((unsigned char)*b)) return false;
  return *a == *b;
}

bool cyc_input_key_from_name(const char* name, i32* scancode) {
  if (!name) return false;
  while (*name == ' ' || *name == '\t') name++;
  if (!*name || ieq(name, "none")) {
    *scancode = 0;
    return true;
  }
  // SDL's own names come first and the aliases serve only names SDL does not know. On failure
  // *scancode is left as it was.
  SDL_Scancode sc = SDL_GetScancodeFromName(name);
  if (sc != SDL_SCANCODE_UNKNOWN) {
    *scancode = (i32)sc;
    return true;
  }
  static const struct {
    const char* name;
    i32 code;
  } alias[] = {{"enter", 40}, {"esc", 41}, {"lshift", 225}, {"rshift", 229}, {"lctrl", 224}, {"rctrl", 228}};
  for (const auto& a : alias)
    if (ieq(name, a.name)) {
      *scancode = a.code;
      return true;
    }
  return false;
}

void cyc_input_key_to_name(i32 scancode, char* out, size_t size) {
  if (!out || size == 0) return;
  // The range test keeps codes that SDL has no slot for away from its name table.
  const char* n = (scancode >= 1 && scancode <= 511) ? SDL_GetScancodeName((SDL_Scancode)scancode) : "";
  snprintf(out, size, "%s", (n && *n) ? n : "None");
}

static int button_from_name(const char* s) {
  // An empty part, as in "a++b", is refused here, which makes the whole binding text invalid.
  if (!*s) return -1;
  SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(s);
  return b == SDL_CONTROLLER_BUTTON_INVALID ? -1 : (int)b;
}

bool cyc_input_binding_from_text(const char* text, i32* code) {
  if (!text) return false;
  while (*text == ' ' || *text == '\t') text++;
  char buf[128];
  size_t n = 0;
  // The text is copied because the parsing below lower-cases it and cuts it at separators. At most
  // 127 characters are read, which leaves room for the terminator.
  while (text[n] && n < 127) {
    buf[n] = text[n];
    n++;
  }
  buf[n] = 0;
  char* comma = strchr(buf, ',');
  // Only the part before the first comma is used.
  if (comma) *comma = 0;
  n = strlen(buf);
  while (n > 0 && (buf[n - 1] == ' ' || buf[n - 1] == '\t')) buf[--n] = 0;
  for (size_t i = 0; i < n; i++) buf[i] = (char)tolower((unsigned char)buf[i]);
  if (n == 0 || strcmp(buf, "none") == 0) {
    *code = 0;
    return true;
  }
  char last = buf[n - 1];
  // A sign at the very end marks an axis, so this test has to precede the split at '+'. "lefty-"
  // becomes axis 1 negative, code 102, while "a+" fails because "a" names no axis.
  if (last == '+' || last == '-') {
    buf[n - 1] = 0;
    if (!buf[0]) return false;
    SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(buf);
    if (a == SDL_CONTROLLER_AXIS_INVALID) return false;
    *code = cyc_pad_code_axis((int)a, last == '+');
    return true;
  }
  u32 mask = 0;
  int count = 0, single = -1;
  char* part = buf;
  for (;;) {
    char* plus = strchr(part, '+');
    if (plus) *plus = 0;
    int b = button_from_name(part);
    if (b < 0 || b >= CYC_INPUT_BUTTONS) return false;
    // A repeated button is counted once, so "a+a" gives the plain button code 1. "back+start" sets
    // bits 4 and 6, mask 80, and gives chord code 1080.
    if (!(mask & (1u << b))) {
      mask |= 1u << b;
      count++;
      single = b;
    }
    if (!plus) break;
    part = plus + 1;
  }
  if (count == 0) return false;
  *code = count == 1 ? cyc_pad_code_button(single) : cyc_pad_code_chord(mask);
  return true;
}

void cyc_input_binding_to_text(i32 code, char* out, size_t size) {
  if (!out || size == 0) return;
  out[0] = 0;
  // The ranges mirror the pad code layout, and the text produced for a known code reads back
  // through cyc_input_binding_from_text as the same code.
  if (code <= 0) {
    snprintf(out, size, "none");
  } else if (code < 100) {
    const char* n = SDL_GameControllerGetStringForButton((SDL_GameControllerButton)(code - 1));
    snprintf(out, size, "%s", n ? n : "none");
  } else if (code < 1000) {
    const char* n = SDL_GameControllerGetStringForAxis((SDL_GameControllerAxis)((code - 100) / 2));
    if (n)
      snprintf(out, size, "%s%c", n, (code & 1) ? '+' : '-');
    else
      snprintf(out, size, "none");
  } else {
    u32 mask = (u32)(code - 1000);
    size_t len = 0;
    bool any = false;
    for (int b = 0; b < CYC_INPUT_BUTTONS; b++) {
      if (!(mask & (1u << b))) continue;
      const char* n = SDL_GameControllerGetStringForButton((SDL_GameControllerButton)b);
      int w = snprintf(out + len, size - len, "%s%s", any ? "+" : "", n ? n : "?");
      any = true;
      // snprintf returns the length it wanted to write, so a value that reaches the remaining
      // space means the text was cut. Stopping here keeps size - len from wrapping round on the
      // next pass.
      if (w < 0 || (size_t)w >= size - len) {
        len = size - 1;
        break;
      }
      len += (size_t)w;
    }
    if (!any) snprintf(out, size, "none");
  }
}

void cyc_input_binding_label(const CycBinding* b, char out[64]) {
  char key[32] = "", pad[64] = "";
  if (b->key != 0) cyc_input_key_to_name(b->key, key, sizeof key);
  if (b->pad != 0) {
    // These codes get short labels in place of SDL's longer names; other codes use the config
    // text.
    static const struct {
      i32 code;
      const char* text;
    } fixed[] = {{10, "LB"}, {11, "RB"}, {8, "L3"}, {9, "R3"}, {5, "BACK"}, {7, "START"}, {6, "GUIDE"},
                 {109, "LT"}, {111, "RT"}};
    const char* f = nullptr;
    for (const auto& x : fixed)
      if (x.code == b->pad) f = x.text;
    if (f)
      snprintf(pad, sizeof pad, "%s", f);
    else
      cyc_input_binding_to_text(b->pad, pad, sizeof pad);
  }
  if (b->key != 0 && b->pad != 0) {
    char both[128];
    snprintf(both, sizeof both, "%s / %s", key, pad);
    // The precision cuts the joined text to 63 characters plus the terminator. The default disk
    // binding, key 7 and pad code 10, gives "D / LB".
    snprintf(out, 64, "%.63s", both);
  } else if (b->key != 0) {
    snprintf(out, 64, "%s", key);
  } else if (b->pad != 0) {
    snprintf(out, 64, "%s", pad);
  } else {
    snprintf(out, 64, "DISK");
  }
  for (char* p = out; *p; p++) *p = (char)toupper((unsigned char)*p);
}

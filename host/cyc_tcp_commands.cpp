// The control server's 18 built-in commands, one handler each. Every handler
// pulls its fields from the raw line, acts between frames and replies once
// (the "ui" screenshot replies after the next presented frame).
//
// Sections: input (ping, zapper, state, key, pad, action); drive, menu and
// assistance (disk, menu, hle); files (screenshot, read_ram, ring_dump, save
// and load state); presentation and the rest (video, window_size,
// mod_stats, quit); the table.
#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cart/cyc_cart.h"
#include "core/cyc_bus.h"
#include "core/cyc_event.h"
#include "core/cyc_machine.h"
#include "core/cyc_run.h"
#include "core/fds/cyc_fds.h"
#include "host/cyc_config.h"
#include "host/cyc_game.h"
#include "host/cyc_input.h"
#include "host/cyc_overlay.h"
#include "host/cyc_png.h"
#include "host/cyc_present.h"
#include "host/cyc_runtime.h"
#include "host/cyc_state.h"
#include "host/cyc_tcp.h"
#include "host/cyc_window.h"
#include "host/menu/cyc_ui.h"
#include "host/menu/cyc_menu.h"
#include "core/fds/cyc_disk_control.h"
#include "core/fds/cyc_fds_hle.h"
#include "host/menu/cyc_ui_menu.h"
#include "platform/cyc_os.h"

// Turns parsed request lines into changes to the emulator's global state and builds the JSON
// fields of each reply. cyc_tcp_add_builtin_commands registers the handlers, and the server then
// calls them by name with the request id and the raw line. Input commands only start a hold and
// set its frame counter; the countdown and the release happen in cyc_tcp_tick_holds. File commands
// turn the client's name into a path through cyc_tcp_client_path before they open anything. The
// "ui" screenshot spans two calls, tied together by the client serial declared here.
extern u64 g_cyc_tcp_client_serial;

namespace {

const char* truth(bool b) { return b ? "true" : "false"; }

// Quotes and escapes text as a JSON string of at most bound bytes, quotes included. The buffer
// gets one byte more for the terminator, then shrinks to the length cyc_json_escape returns. Null
// text gives an empty JSON string. Callers size their fixed reply buffers by these bounds, so a
// raised bound needs a larger buffer too. Bounds above 1100 gain nothing, as the escaper stops
// there.
std::string json(const char* text, int bound) {
  std::string s((size_t)bound + 1, 0);
  s.resize((size_t)cyc_json_escape(text ? text : "", s.data(), bound + 1));
  return s;
}

// ---- input -----------------------------------------------------------------------

void cyc_tcp_cmd_ping(i32 id, const char*) {
  char f[48];
  snprintf(f, sizeof f, "\"frame\":%ld", (long)g_cyc_shown_frame);
  cyc_tcp_reply_ok(id, f);
}

// Aims and fires the Zapper, then reports its state. A line with none of the fields changes
// nothing and only reads the state back.
void cyc_tcp_cmd_zapper(i32 id, const char* line) {
  CycZapper& z = g_cyc_zapper;
  if (!z.attached) {
    cyc_tcp_reply_error(id, "no Zapper attached");
    return;
  }
  long x = 0, y = 0, wx = 0, wy = 0;
  bool trigger = false, mouse = false;
  bool has_x = cyc_tcp_arg_number(line, "x", &x), has_y = cyc_tcp_arg_number(line, "y", &y);
  bool has_wx = cyc_tcp_arg_number(line, "window_x", &wx), has_wy = cyc_tcp_arg_number(line, "window_y", &wy);
  bool has_trigger = cyc_tcp_arg_bool(line, "trigger", &trigger);
  long nx = -1, ny = -1;
  bool aim = false;
  // Window coordinates win over x and y, but only when both are present; they are converted to
  // console pixels first. Otherwise a missing x or y keeps the present aim, so "trigger" alone
  // fires where the Zapper already points.
  if (has_wx && has_wy) {
    int px = -1, py = -1;
    cyc_present_window_to_nes((int)wx, (int)wy, &px, &py, nullptr, nullptr);
    nx = px;
    ny = py;
    aim = true;
  } else if (has_x || has_y || has_trigger) {
    nx = has_x ? x : z.x;
    ny = has_y ? y : z.y;
    aim = true;
  }
  if (aim) {
    // Any aim or trigger takes the Zapper away from the mouse, and it stays so until a line says
    // "mouse" true.
    g_cyc_zapper_remote = 1;
    // The picture is 256 by 240. One coordinate outside it sets both to -1, so x 300 with y 100 is
    // stored as (-1, -1), never as a half-valid aim.
    if (nx < 0 || nx > 255 || ny < 0 || ny > 239) nx = ny = -1;
    z.x = (i16)nx;
    z.y = (i16)ny;
    // The same aim is kept beside z.x and z.y as the remote aim, so the two must be written
    // together.
    g_cyc_zapper_remote_aim[0] = (int)nx;
    g_cyc_zapper_remote_aim[1] = (int)ny;
    if (has_trigger) z.trigger = trigger ? 1 : 0;
  }
  // Read after the aim, so "mouse" has the last word: a line with both an aim and "mouse" true
  // sets the aim and still hands control back to the mouse.
  if (cyc_tcp_arg_bool(line, "mouse", &mouse)) g_cyc_zapper_remote = mouse ? 0 : 1;
  int w = 0, h = 0;
  cyc_present_frame_picture(&w, &h);
  // The picture width is divided by the scale before the console offset is asked for; a scale of 0
  // or less counts as 1, which also keeps the division valid.
  int scale = g_cyc_present_scale > 0 ? g_cyc_present_scale : 1;
  char f[400];
  snprintf(f, sizeof f,
           "\"port\":%u,\"aim\":[%d,%d],\"trigger\":%s,\"light\":%s,\"mouse\":%s,\"mouse_enabled\":%s,"
           "\"crosshair\":%s,\"picture_width\":%d,\"native_origin\":%d",
           (unsigned)z.attached, z.x, z.y, truth(z.trigger), truth(z.dot_count < z.light_until),
           truth(!g_cyc_zapper_remote), truth(g_cyc_settings.ZapperMouse != 0),
           truth(g_cyc_settings.ZapperCrosshair != 0), w, cyc_present_console_offset(w / scale));
  cyc_tcp_reply_ok(id, f);
}

// Gathers a snapshot of the menu, drive, toast, settings and controllers without changing them.
// The toast and drive texts are replaced by empty strings when there is no toast or no disk
// program, so the fields are present either way.
void cyc_tcp_cmd_state(i32 id, const char*) {
  // Each flag builds on the one before: no motor without a disk in the drive, no writing without
  // the motor. Values left over in the drive globals therefore can't show up as activity.
  bool fds = g_cyc_disk_program != 0;
  bool disk_in = fds && g_cyc_cart.mapper == 20 && g_fds_current_side >= 0;
  bool motor = disk_in && g_cyc_cart.fds_drive.motor_on;
  bool writing = motor && g_fds_write_run;
  bool toast = g_cyc_status_title[0] || g_cyc_status_body[0];
  const char* save = "";
  if (fds) {
    CycDiskStatus st;
    cyc_disk_status(cyc_disk_control(), SDL_GetTicks64(), &st);
    if (st.save_status) save = st.save_status;
  }
  char label[64];
  cyc_input_binding_label(&g_cyc_settings.input.shortcut[CYC_SHORTCUT_DISK], label);
  int w = 0, h = 0;
  cyc_present_frame_picture(&w, &h);
  bool vsync_active = false;
  SDL_RendererInfo info;
  if (g_cyc_sdl_renderer && SDL_GetRendererInfo(g_cyc_sdl_renderer, &info) == 0)
    vsync_active = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  // The five escaped strings are bounded to 160 + 400 + 3 * 96 = 848 bytes, which leaves the rest
  // of the 2048 for the fixed text and the numbers. A new string field has to fit in that
  // remainder.
  char f[2048];
  snprintf(f, sizeof f,
           "\"frame\":%ld,\"menu_open\":%s,\"fds\":%s,\"side\":%d,\"sides\":%u,\"motor\":%s,\"writing\":%s,"
           "\"toast\":{\"visible\":%s,\"title\":%s,\"body\":%s},\"hle\":%s,\"disk_save\":%s,\"disk_binding\":%s,"
           "\"picture\":[%d,%d],\"dev_ui\":%s,\"morvex_ui\":%s,\"native\":%s,\"vsync_requested\":%s,"
           "\"vsync_active\":%s",
           (long)g_cyc_shown_frame, truth(g_cyc_ui_ready && cyc_ui_menu_open()), truth(fds),
           fds ? g_fds_current_side : -1, fds ? (unsigned)g_fds_side_count : 0u, truth(motor), truth(writing),
           truth(toast), json(toast ? g_cyc_status_title : "", 160).c_str(),
           json(toast ? g_cyc_status_body : "", 400).c_str(), json(fds ? g_fds_hle_status : "", 96).c_str(),
           json(save, 96).c_str(), json(label, 96).c_str(), w, h, truth(false), truth(true),
           truth(g_cyc_native_enabled != 0), truth(g_cyc_settings.VSync != 0), truth(vsync_active));
  std::string s = f;
  s += ",\"pads\":[";
  // The pad list is appended to a std::string, outside the fixed buffer. No further pad is added
  // once the reply has reached 1984 bytes, and the closing bracket comes after the loop, so a
  // shortened list is still valid JSON.
  for (int c = 0; c < g_cyc_pads.count && c < CYC_INPUT_MAX_PADS && s.size() < 1984; c++) {
    // Bit b is SDL controller button b: A (0) and Start (6) held together give 1 + 64 = 65. A pad
    // without an open handle reports 0.
    u32 mask = 0;
    for (int b = 0; b < CYC_INPUT_BUTTONS; b++)
      if (g_cyc_pads.handle[c] && SDL_GameControllerGetButton(g_cyc_pads.handle[c], (SDL_GameControllerButton)b))
        mask |= 1u << b;
    char pad[96];
    snprintf(pad, sizeof pad, "%s{\"guid\":\"%s\",\"buttons\":%u}", c ? "," : "", g_cyc_pads.guid[c],
             (unsigned)mask);
    s += pad;
  }
  s += ']';
  cyc_tcp_reply_ok(id, s.c_str());
}

// Holds a key by its SDL name. The scancode must be 1 to 511 because it indexes g_cyc_key_holds
// directly.
void cyc_tcp_cmd_key(i32 id, const char* line) {
  char name[64];
  i32 sc = 0;
  if (!cyc_tcp_arg_text(line, "name", name, 63) || !cyc_input_key_from_name(name, &sc) || sc <= 0 || sc >= 512) {
    cyc_tcp_reply_error(id, "key: name must be an SDL key name (\"D\", \"Return\", \"Escape\", \"F1\")");
    return;
  }
  // The key-down is pushed only when the key is not held yet. A repeated request just replaces the
  // remaining frames, so a running hold gets longer or shorter without a second press.
  if (g_cyc_key_holds[sc] == 0) cyc_input_push_key(sc, true);
  g_cyc_key_holds[sc] = cyc_tcp_arg_frames(line);
  cyc_tcp_reply_ok(id, nullptr);
}

// Presses buttons on a virtual SDL controller, so the input passes through SDL like that of a real
// pad. The names are resolved before the controller is attached, so a wrong name does not create
// one.
void cyc_tcp_cmd_pad(i32 id, const char* line) {
  char text[128];
  if (!cyc_tcp_arg_text(line, "buttons", text, 127)) {
    cyc_tcp_reply_error(id, "pad: buttons is SDL controller button names joined by + (\"leftshoulder\", \"a+start\")");
    return;
  }
  i32 code = 0;
  u32 mask = 0;
  // A code from 1 to CYC_INPUT_BUTTONS is a single button, stored as its number plus one. A code
  // of 1000 or more is a chord, with the button mask added to 1000: "a+start" is 1000 + 65 = 1065,
  // which gives back bits 0 and 6. Other codes leave the mask 0 and end in the error below.
  if (cyc_input_binding_from_text(text, &code)) {
    if (code >= 1 && code <= CYC_INPUT_BUTTONS) mask = 1u << (code - 1);
    else if (code >= 1000) mask = (u32)(code - 1000) & ((1u << CYC_INPUT_BUTTONS) - 1);
  }
  if (!mask) {
    cyc_tcp_reply_error(id, "pad: unknown button names");
    return;
  }
  // The virtual controller is attached at the first "pad" command and kept for later ones. Events
  // are pumped before the controllers are opened, so that SDL has handled the new device by then.
  if (!g_cyc_virtual_joystick) {
    if (!cyc_input_attach_virtual_pad()) {
      cyc_tcp_reply_error(id, "pad: no virtual controller");
      return;
    }
    SDL_PumpEvents();
    cyc_input_open_controllers();
  }
  i32 frames = cyc_tcp_arg_frames(line);
  // Each named button gets its own counter. Buttons held by an earlier command and not named here
  // keep theirs, so holds from several commands can overlap.
  for (int b = 0; b < CYC_INPUT_BUTTONS; b++) {
    if (!(mask >> b & 1)) continue;
    g_cyc_vpad_holds[b] = frames;
    SDL_JoystickSetVirtualButton(g_cyc_virtual_joystick, b, SDL_PRESSED);
  }
  cyc_tcp_reply_ok(id, nullptr);
}

// Holds an action directly, without a key or controller binding in between. Shortcut names are
// tried first and ignore "player"; button names need player 1 or 2, and another player number
// falls through to the error at the end.
void cyc_tcp_cmd_action(i32 id, const char* line) {
  long player = 1;
  cyc_tcp_arg_number(line, "player", &player);
  char name[32];
  if (!cyc_tcp_arg_text(line, "name", name, 31)) {
    cyc_tcp_reply_error(id, "action: name");
    return;
  }
  i32 frames = cyc_tcp_arg_frames(line);
  for (int i = 0; i < CYC_SHORTCUT_COUNT; i++) {
    if (strcmp(name, g_cyc_input_shortcut_names[i]) == 0) {
      g_cyc_shortcut_holds[i] = frames;
      cyc_tcp_reply_ok(id, nullptr);
      return;
    }
  }
  for (int k = 0; k < 8; k++) {
    if (strcmp(name, g_cyc_input_button_names[k]) == 0 && (player == 1 || player == 2)) {
      // Players count from 1 on the wire and from 0 in the hold table.
      g_cyc_button_holds[player - 1][k] = frames;
      cyc_tcp_reply_ok(id, nullptr);
      return;
    }
  }
  cyc_tcp_reply_error(id, "action: a shortcut (disk, menu, fast_forward, screenshot, fullscreen) or a button (a ... right)");
}

// ---- drive, menu and assistance --------------------------------------------------------

void cyc_tcp_cmd_disk(i32 id, const char* line) {
  if (!g_cyc_disk_program) {
    cyc_tcp_reply_error(id, "disk: not a disk program");
    return;
  }
  char what[16] = "press";
  cyc_tcp_arg_text(line, "do", what, 15);
  // Stays -1 when the field is absent, which the range tests of "choose" and "insert" refuse
  // before the drive code is called. Their upper limit keeps the cast to i32 from changing the
  // number.
  long side = -1;
  cyc_tcp_arg_number(line, "side", &side);
  u64 now = SDL_GetTicks64();
  i32 f = g_cyc_shown_frame;
  bool done;
  if (strcmp(what, "press") == 0) {
    done = cyc_disk_action_run(now, f) != CYC_DISK_NONE;
  } else if (strcmp(what, "choose") == 0) {
    done = side >= 0 && side <= 0x7FFFFFFF && cyc_disk_action_select(now, f, (i32)side) != CYC_DISK_NONE;
  } else if (strcmp(what, "eject") == 0) {
    done = cyc_disk_eject(f);
  } else if (strcmp(what, "insert") == 0) {
    done = side >= 0 && side <= 0x7FFFFFFF && cyc_disk_insert(f, (i32)side);
  } else {
    cyc_tcp_reply_error(id, "disk: do is press, choose, eject or insert");
    return;
  }
  if (done) cyc_tcp_reply_ok(id, nullptr);
  else cyc_tcp_reply_error(id, "disk: refused (see the drive state)");
}

// Opens, closes or navigates the runtime menu. An unknown "nav" word is refused before "open" is
// applied, so a rejected line leaves the menu as it was.
void cyc_tcp_cmd_menu(i32 id, const char* line) {
  if (!g_cyc_ui_ready) {
    cyc_tcp_reply_error(id, "menu: this window has no runtime menu");
    return;
  }
  // The position in this list is the command number handed to cyc_menu_command ("toggle" is 0,
  // "accept" is 6), so the order must match what that function expects.
  static const char* const words[7] = {"toggle", "back", "up", "down", "left", "right", "accept"};
  char nav[16];
  int command = -1;
  if (cyc_tcp_arg_text(line, "nav", nav, 15)) {
    for (int i = 0; i < 7; i++)
      if (strcmp(nav, words[i]) == 0) command = i;
    if (command < 0) {
      cyc_tcp_reply_error(id, "menu: nav is toggle, back, up, down, left, right or accept");
      return;
    }
  }
  bool open = false;
  // The menu offers only a toggle, so it is called just when the wanted state differs; asking
  // twice for "open" true leaves the menu open. This comes before the navigation, so one line can
  // open the menu and move in it.
  if (cyc_tcp_arg_bool(line, "open", &open) && open != cyc_ui_menu_open()) cyc_ui_toggle_menu();
  if (command >= 0 && g_cyc_ui_menu) cyc_menu_command(command, false);
  // Read again at the end, because the navigation command may itself have opened or closed the
  // menu.
  cyc_tcp_reply_ok(id, cyc_ui_menu_open() ? "\"open\":true" : "\"open\":false");
}

// Sets one assistance axis for the running program and stores it in the settings.
void cyc_tcp_cmd_hle(i32 id, const char* line) {
  char axis[32], value[16];
  if (!cyc_tcp_arg_text(line, "axis", axis, 31) || !cyc_tcp_arg_text(line, "value", value, 15)) {
    cyc_tcp_reply_error(id, "hle: axis (auto-swap, fast-load, ...) and value (on, off, default)");
    return;
  }
  // The index picks the settings field below and is also passed to cyc_fds_hle_toggle, so 0 and 1
  // must mean the same axis in both places.
  int index = strcmp(axis, "auto-swap") == 0 ? 0 : strcmp(axis, "fast-load") == 0 ? 1 : -1;
  if (index < 0) {
    cyc_tcp_reply_error(id, "hle: unknown axis");
    return;
  }
  // The setting has three states: 1 on, 0 off and -1 for default. The toggle call takes default as
  // 0x80 instead of -1.
  i8 v = strcmp(value, "on") == 0 ? 1 : strcmp(value, "off") == 0 ? 0 : -1;
  (index == 0 ? g_cyc_settings.AutoSwap : g_cyc_settings.FastLoad) = v;
  // The assistance's settings source takes the value and the switches are resolved again.
  cyc_fds_hle_toggle((u32)index, v < 0 ? 0x80 : v);
  fflush(stdout);
  if (g_cyc_config_path[0] && !cyc_config_save())
    fprintf(stderr, "cannot write the settings file %s\n", g_cyc_config_path);
  // Built after the toggle, so the reply carries the status text as it stands with the new value.
  // A settings file that can't be written is reported on stderr only; the reply is still ok.
  std::string f = "\"hle\":" + json(g_fds_hle_status, 95);
  cyc_tcp_reply_ok(id, f.c_str());
}

// ---- files ------------------------------------------------------------------------------

// The pending "ui" screenshot belongs to this client.
u64 s_shot_serial;

// Writes the game picture at once, or leaves a request for the overlay pass when the layer is
// "ui". The layer and the file name are checked before either path starts, so a bad "ui" request
// does not displace one that is still pending.
void cyc_tcp_cmd_screenshot(i32 id, const char* line) {
  char layer[16] = "picture", path[1024], full[1024], err[512];
  cyc_tcp_arg_text(line, "layer", layer, 15);
  if (!cyc_tcp_arg_text(line, "path", path, 1023)) {
    cyc_tcp_reply_error(id, "screenshot: path");
    return;
  }
  bool ui = strcmp(layer, "ui") == 0;
  if (!ui && strcmp(layer, "picture") != 0) {
    cyc_tcp_reply_error(id, "screenshot: layer is picture (the game alone) or ui (what the window presents)");
    return;
  }
  if (!cyc_tcp_client_path("screenshot", path, full, err)) {
    cyc_tcp_reply_error(id, err);
    return;
  }
  if (ui) {
    // The older request would otherwise wait for a reply that never comes.
    if (g_cyc_screenshot_reply_id >= 0 && s_shot_serial == g_cyc_tcp_client_serial)
      cyc_tcp_reply_error(g_cyc_screenshot_reply_id, "screenshot: replaced by a newer request");
    // A value of 0 or more marks a pending request, so a negative client id is stored as 0; kept
    // as it is, it would read as "nothing pending".
    g_cyc_screenshot_reply_id = id < 0 ? 0 : id;
    snprintf(g_cyc_screenshot_path, sizeof g_cyc_screenshot_path, "%s", full);
    // Records which connection asked. The check for a replaced request and the late reply both
    // compare this serial, so a client that connects later never receives this one's answer.
    s_shot_serial = g_cyc_tcp_client_serial;
    return;
  }
  int w = 0, h = 0;
  const u32* px = cyc_present_frame_picture(&w, &h);
  if (!px || !cyc_png_write(full, px, w, h)) {
    fprintf(stderr, "cannot write %s\n", full);
    cyc_tcp_reply_error(id, "cannot write the file");
    return;
  }
  // The path takes at most 1100 bytes, which leaves 100 for the field names and the two sizes.
  char f[1200];
  snprintf(f, sizeof f, "\"path\":%s,\"size\":[%d,%d]", json(full, 1100).c_str(), w, h);
  cyc_tcp_reply_ok(id, f);
}

// Returns bytes of the CPU address space as hex, two digits a byte and without separators. It uses
// the bus's peek call, and a single byte is read when "len" is absent.
void cyc_tcp_cmd_read_ram(i32 id, const char* line) {
  long addr = 0, len = 1;
  cyc_tcp_arg_number(line, "addr", &addr);
  cyc_tcp_arg_number(line, "len", &len);
  // The end may touch 0x10000 but not pass it: addr 0xFFF0 with len 16 is accepted, with len 17
  // refused. That keeps the cast to u16 below from wrapping to address 0.
  if (len <= 0 || len > 4096 || addr < 0 || addr + len > 0x10000) {
    cyc_tcp_reply_error(id, "read_ram: addr, len (<= 4096)");
    return;
  }
  std::string f = "\"hex\":\"";
  for (long a = addr; a < addr + len; a++) {
    // Cleared for each address, so a peek that stores nothing shows as 00 and not as the byte
    // before it.
    u8 v = 0;
    cyc_bus_peek((u16)a, &v);
    char b[3];
    snprintf(b, sizeof b, "%02X", v);
    f += b;
  }
  f += '"';
  cyc_tcp_reply_ok(id, f.c_str());
}

// Writes the event ring as text to a client file, limited to the range from "first" to "last". An
// absent or negative "last" becomes 0xFFFFFFFF, which sets no upper limit.
void cyc_tcp_cmd_ring_dump(i32 id, const char* line) {
  char path[1024], full[1024], err[512];
  if (!cyc_tcp_arg_text(line, "path", path, 1023)) {
    cyc_tcp_reply_error(id, "ring_dump: path [first, last]");
    return;
  }
  long first = 0, last = -1;
  cyc_tcp_arg_number(line, "first", &first);
  cyc_tcp_arg_number(line, "last", &last);
  if (!cyc_tcp_client_path("ring_dump", path, full, err)) {
    cyc_tcp_reply_error(id, err);
    return;
  }
  // Under its name only whole: a failed write leaves no cut dump there.
  CycOsOutput out;
  FILE* f = cyc_os_output_open(&out, full, "w");
  if (f) cyc_ring_dump(f, (u32)first, last < 0 ? 0xFFFFFFFFu : (u32)last);
  // The close is part of the write: a failure there is answered with an error even though the dump
  // itself ran. It is skipped when the open failed.
  if (!f || !cyc_os_output_close(&out)) {
    fprintf(stderr, "cannot write %s\n", full);
    cyc_tcp_reply_error(id, "cannot write the file");
    return;
  }
  std::string r = "\"path\":" + json(full, 1100);
  cyc_tcp_reply_ok(id, r.c_str());
}

// Shared body of save_state and load_state; save picks the direction and the command name that
// starts the error texts.
void cyc_tcp_state_file(i32 id, const char* line, bool save) {
  const char* command = save ? "save_state" : "load_state";
  char path[1024], full[1024], err[512];
  if (!cyc_tcp_arg_text(line, "path", path, 1023)) {
    snprintf(err, sizeof err, "%s: path", command);
    cyc_tcp_reply_error(id, err);
    return;
  }
  if (!cyc_tcp_client_path(command, path, full, err)) {
    cyc_tcp_reply_error(id, err);
    return;
  }
  // Starts empty, so the error reply has a valid string even if the state code writes no text.
  char state_err[CYC_STATE_ERR_SIZE] = "";
  if (save ? !cyc_state_save_file(full, state_err) : !cyc_state_load_file(full, state_err)) {
    cyc_tcp_reply_error(id, state_err);
    return;
  }
  // Only a load moves the machine to another point in time. The shown frame is taken from the
  // restored counter before the game's callback runs, so the callback and the reply both see the
  // loaded frame number. The frame serial goes up as well, although no frame was run.
  if (!save) {
    g_cyc_shown_frame = (i32)g_cyc_frame;
    const CycGameDesc* game = cyc_game_desc();
    if (game && game->after_state_load) game->after_state_load(game->user_data);
    g_cyc_frame_serial++;
  }
  char f[1200];
  snprintf(f, sizeof f, "\"frame\":%ld,\"path\":%s", (long)g_cyc_shown_frame, json(full, 1100).c_str());
  cyc_tcp_reply_ok(id, f);
}

void cyc_tcp_cmd_save_state(i32 id, const char* line) { cyc_tcp_state_file(id, line, true); }
void cyc_tcp_cmd_load_state(i32 id, const char* line) { cyc_tcp_state_file(id, line, false); }

// ---- presentation and the rest -----------------------------------------------------------

void cyc_tcp_cmd_video(i32 id, const char* line) {
  char mode[16];
  if (cyc_tcp_arg_text(line, "mode", mode, 15)) {
    // Folds case and separators so that "16x9", "16-9" and "16_9" all become "16:9". No word in
    // the table contains an x, a dash or an underscore, so the folding can't spoil a match; a new
    // word must keep to that.
    for (char* p = mode; *p; p++) {
      *p = (char)tolower((unsigned char)*p);
      if (*p == '-' || *p == '_' || *p == 'x') *p = ':';
    }
    static const struct {
      const char* word;
      int mode;
    } words[] = {{"stock", 0}, {"4:3", 0}, {"off", 0},      {"0", 0},   {"16:9", 1}, {"21:9", 2},
                 {"32:9", 3},  {"fit", 4}, {"adaptive", 4}, {"auto", 4}};
    int m = -1;
    for (const auto& w : words)
      if (strcmp(mode, w.word) == 0) m = w.mode;
    if (m < 0) {
      cyc_tcp_reply_error(id, "video: mode is stock, 16:9, 21:9, 32:9 or fit");
      return;
    }
    g_cyc_video_mode = m;
    int w = cyc_present_width_for_mode(m, g_cyc_drawable_size[0], g_cyc_drawable_size[1]);
    // Keeps the width between 256, the console's own, and 864, and rounds odd values down: 455
    // becomes 454. The even width lets the 256 native columns sit centred on a whole pixel, here
    // at (454 - 256) / 2 = 99.
    w = w < 256 ? 256 : w > 864 ? 864 : w & ~1;
    // While presentation is running the width is only left as pending, so the reply below can
    // still show the old width next to the new mode.
    if (g_cyc_present_running) g_cyc_present_pending_width = w;
    else cyc_present_set_width(w);
  }
  static const char* const names[5] = {"stock", "16:9", "21:9", "32:9", "fit"};
  const char* name = g_cyc_video_mode >= 0 && g_cyc_video_mode < 5 ? names[g_cyc_video_mode] : "?";
  int dw = 0, dh = 0;
  if (g_cyc_sdl_renderer) SDL_GetRendererOutputSize(g_cyc_sdl_renderer, &dw, &dh);
  char f[256];
  snprintf(f, sizeof f, "\"mode\":\"%s\",\"width\":%d,\"native_x0\":%d,\"drawable\":[%d,%d],\"compositor\":%s",
           name, g_cyc_present_width, (g_cyc_present_width - 256) / 2, dw, dh,
           truth(g_cyc_present_compositor != nullptr));
  cyc_tcp_reply_ok(id, f);
}

// Resizes the window within 64 to 8192 by 60 to 8192; both fields are required. Without a window
// the command still answers ok and does nothing.
void cyc_tcp_cmd_window_size(i32 id, const char* line) {
  long w = 0, h = 0;
  if (!cyc_tcp_arg_number(line, "w", &w) || !cyc_tcp_arg_number(line, "h", &h) || w < 64 || w > 8192 || h < 60 ||
      h > 8192) {
    cyc_tcp_reply_error(id, "window_size: w, h");
    return;
  }
  if (g_cyc_sdl_window) SDL_SetWindowSize(g_cyc_sdl_window, (int)w, (int)h);
  cyc_tcp_reply_ok(id, nullptr);
}

// Keeps the full set of fields for clients. The hook and call counts are constant zeros; the armed
// flag and the last three counts are read from live globals.
void cyc_tcp_cmd_mod_stats(i32 id, const char*) {
  // Nothing in this program raises the mod-hook counters.
  char f[512];
  snprintf(f, sizeof f,
           "\"hook_sites\":%u,\"armed\":%s,\"fired\":%llu,\"handled\":%llu,\"mismatched\":%llu,\"scopes\":%llu,"
           "\"calls\":%llu,\"call_cycles\":%llu,\"call_failures\":%llu,\"composed\":%llu,\"pillarboxed\":%llu,"
           "\"native\":%llu",
           0u, truth(g_cyc_mod_hooks_on != 0), 0ull, 0ull, 0ull, 0ull, 0ull, 0ull, 0ull,
           (unsigned long long)g_cyc_present_composed, (unsigned long long)g_cyc_present_pillarboxed,
           (unsigned long long)g_cyc_present_native);
  cyc_tcp_reply_ok(id, f);
}

// The reply is queued before the loop is told to stop, so it is in the client's queue when
// cyc_tcp_close gives that queue its last chance to drain.
void cyc_tcp_cmd_quit(i32 id, const char*) {
  cyc_tcp_reply_ok(id, nullptr);
  g_cyc_window_running = 0;
}

}  // namespace

// ---- the table --------------------------------------------------------------------------

void cyc_tcp_add_builtin_commands() {
  // Name and summary are string literals, so the pointers passed on stay valid for the whole run.
  // A new command needs a handler above and a row here; the row order is the table order.
  static const CycTcpCommand rows[] = {
      {"ping", "liveness; the frame counter", cyc_tcp_cmd_ping},
      {"zapper", "aim x/y, trigger, mouse true; optional window_x/window_y", cyc_tcp_cmd_zapper},
      {"state", "frame, menu, drive, toast, HLE, disk save, bindings, build", cyc_tcp_cmd_state},
      {"key", "hold an SDL key through the bindings: name, frames", cyc_tcp_cmd_key},
      {"pad", "hold virtual game controller buttons: buttons (a+start), frames", cyc_tcp_cmd_pad},
      {"action", "hold an action: name (a..right, disk, menu, ...), player, frames", cyc_tcp_cmd_action},
      {"disk", "the drive: do press|choose|eject|insert, side", cyc_tcp_cmd_disk},
      {"menu", "the runtime menu: open true|false, nav up|down|left|right|accept|back|toggle", cyc_tcp_cmd_menu},
      {"hle", "an HLE axis as the menu sets it: axis, value on|off|default", cyc_tcp_cmd_hle},
      {"screenshot", "layer picture (the game) | ui (what the window presents), path", cyc_tcp_cmd_screenshot},
      {"read_ram", "CPU address space bytes: addr, len", cyc_tcp_cmd_read_ram},
      {"ring_dump", "the always-on event ring to a file: path, first, last", cyc_tcp_cmd_ring_dump},
      {"save_state", "write a save state (cyc_state): path", cyc_tcp_cmd_save_state},
      {"load_state", "load a save state: path", cyc_tcp_cmd_load_state},
      {"video", "the presented width: mode stock|16:9|21:9|32:9|fit (optional)", cyc_tcp_cmd_video},
      {"window_size", "resize the window (Fit follows its drawable): w, h", cyc_tcp_cmd_window_size},
      {"mod_stats", "hook sites, isolated calls, compositor counts", cyc_tcp_cmd_mod_stats},
      {"quit", "close the window (the disk save is written first)", cyc_tcp_cmd_quit},
  };
  for (const CycTcpCommand& r : rows) cyc_tcp_add_command(r.name, r.summary, r.handler);
}

// Finishes the "ui" request that cyc_tcp_cmd_screenshot left open. The id comes from the caller,
// while the client is checked here against the serial stored with the request.
void cyc_tcp_reply_screenshot(int id, bool ok, const char* path, int width, int height, const char* err) {
  // A client that left took its request with it; a new client did not ask.
  if (s_shot_serial != g_cyc_tcp_client_serial) return;
  if (!ok) {
    cyc_tcp_reply_error(id, err ? err : "");
    return;
  }
  char f[1200];
  snprintf(f, sizeof f, "\"path\":%s,\"size\":[%d,%d]", json(path, 1100).c_str(), width, height);
  cyc_tcp_reply_ok(id, f);
}

// The control server: one JSON object a line over TCP on 127.0.0.1, one
// client at a time, polled by the window loop between frames. This module
// owns the command table, the framing, the field rules handlers read their
// fields with, the replies (queued, never waited for), the client folder
// for file names, and the holds through which commands press keys, buttons
// and shortcuts for a number of frames. The commands are cyc_tcp_commands.cpp.
#pragma once

#include <cstddef>

#include "core/cyc_types.h"

// One row of the command table; the handler replies itself.
struct CycTcpCommand {
  const char* name;
  const char* summary;
  void (*handler)(i32 id, const char* line);
};

enum {
  CYC_TCP_MAX_COMMANDS = 64,
  CYC_TCP_LINE_SIZE = 8192,        // a line keeps at most 8,191 bytes
  CYC_TCP_QUEUE_SIZE = 1 << 20,    // replies a client has not taken yet
  CYC_TCP_POLL_BYTES = 64 * 1024,  // read by one poll; the rest waits in the socket
  CYC_TCP_DEFAULT_PORT = 4370,     // with a "debug.ini" beside the settings file
  CYC_TCP_IDLE_SECONDS = 10,       // a silent client goes after this while another waits
};

// The clock the idle limit reads (seconds); tests set their own.
extern double (*g_cyc_tcp_clock)();

extern CycTcpCommand g_cyc_tcp_commands[CYC_TCP_MAX_COMMANDS];
extern int g_cyc_tcp_command_count;
extern int g_cyc_tcp_listen_socket;  // -1 closed
extern int g_cyc_tcp_client_socket;  // -1 none
extern char g_cyc_tcp_line[CYC_TCP_LINE_SIZE];
extern u32 g_cyc_tcp_line_length;

// Hold counters in frames (0 = not held): keys by SDL scancode, buttons of
// the virtual controller, pad bits by player (a .. right), shortcuts in
// shortcut order (disk .. load_state).
extern i32 g_cyc_key_holds[512];
extern i32 g_cyc_vpad_holds[21];
extern i32 g_cyc_button_holds[2][8];
extern i32 g_cyc_shortcut_holds[7];
// The control server drives the Zapper (the mouse is left out); its aim.
extern u8 g_cyc_zapper_remote;
extern int g_cyc_zapper_remote_aim[2];

// ---- server ------------------------------------------------------------------

// The port asked for: "--tcp", else $ZOVOVARIV_OVU_DEV, else 4370 when a
// "debug.ini" is readable beside the default settings file. 0 (or negative)
// means no server.
int cyc_tcp_choose_port();
// Fills the table (once per process) and listens on the chosen port.
void cyc_tcp_start();
// Accepts a client, sends what its queue holds, reads and runs its lines
// (at most CYC_TCP_POLL_BYTES); closes a client that sent no line for
// CYC_TCP_IDLE_SECONDS while another waits to connect. Never waits.
void cyc_tcp_poll();
// Counts every hold down by one frame (key-ups and virtual releases at 0).
void cyc_tcp_tick_holds();
// End of the window: the client's queue gets at most 100 ms, then both
// sockets close.
void cyc_tcp_close();

// Appends a row (the game's rows too); false when the table is full.
bool cyc_tcp_add_command(const char* name, const char* summary, void (*handler)(i32, const char*));
// The 18 built-in rows, in table order.
void cyc_tcp_add_builtin_commands();

// Makes fd the client (replacing none): empty line, empty queue.
void cyc_tcp_adopt_client(int fd);
// Closes the client now; nothing more it sent is run.
void cyc_tcp_close_client();
// Takes received bytes into lines and runs each; false when the client was
// closed on the way (the rest of the bytes are dropped).
bool cyc_tcp_feed(const char* bytes, size_t length);
// Runs the line in g_cyc_tcp_line (its length in g_cyc_tcp_line_length).
void cyc_tcp_dispatch_line();

// ---- replies -------------------------------------------------------------------

// Queues bytes for the client and sends what the socket takes; dropped when
// there is no client. A client whose queue would pass CYC_TCP_QUEUE_SIZE is
// dropped with a line on stderr.
void cyc_tcp_send(const char* bytes, size_t length);
// The text, then "\n".
void cyc_tcp_send_line(const char* text);
// {"id":id,"ok":true[,fields]}; fields null or "" for none.
void cyc_tcp_reply_ok(i32 id, const char* fields);
// {"id":id,"ok":false,"err":"message"}, the message cut to fit 511 bytes quoted.
void cyc_tcp_reply_error(i32 id, const char* message);
// The JSON string form of text (quotes included) into out, at most
// min(size - 1, 1100) bytes, cut between whole characters or escapes so the
// result always closes. Returns its length.
int cyc_json_escape(const char* text, char* out, int size);

// The "ui" screenshot's late reply, from the overlay pass after it wrote the
// renderer output (err is SDL's text on failure).
void cyc_tcp_reply_screenshot(int id, bool ok, const char* path, int width, int height, const char* err);

// ---- fields ----------------------------------------------------------------------

// The first place of "key" followed (after blanks and tabs) by ':'; returns
// the text after the ':' and its blanks, or null.
const char* cyc_tcp_field(const char* line, const char* key);
// Number (strtol base 0, one leading quote skipped); false when absent.
bool cyc_tcp_arg_number(const char* line, const char* key, long* out);
// Quoted text with \n, \uXXXX (as UTF-8) and \x escapes, cut at limit
// bytes between whole characters (out holds limit + 1); false when absent,
// not quoted, or holding an escaped NUL.
bool cyc_tcp_arg_text(const char* line, const char* key, char* out, size_t limit);
// "true"/'1' or "false"/'0'; false when absent or neither.
bool cyc_tcp_arg_bool(const char* line, const char* key, bool* out);
// "frames": absent 3, at most 0 gives 1, above 36000 gives 36000.
i32 cyc_tcp_arg_frames(const char* line);

// An HTTP request or header line (a web page's request to this port).
bool cyc_tcp_http_line(const char* line);

// ---- client files --------------------------------------------------------------

// The folder client files live in: "control" beside the default settings file.
void cyc_tcp_control_folder(char out[1024]);
// The full path of a client's file name in the control folder (made, mode
// 0700, when missing). False with the error text in err (command first)
// when the name is not a plain file name or the folder is not this user's.
bool cyc_tcp_client_path(const char* command, const char* name, char out[1024], char err[512]);

// ---- help ------------------------------------------------------------------------
void cyc_tcp_cmd_help(i32 id, const char* line);

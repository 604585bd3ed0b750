// Control server: sockets, framing, dispatch, replies, fields, holds.
//
// Sections: state; port and start; the client and its reply queue; framing
// and dispatch; replies and the JSON string form; fields; client files;
// holds; help.
//
// Safety: only 127.0.0.1, only clients of this user, never a wait in the
// frame loop (replies are queued), lines from a web page's request closed
// unrun, and client files confined to one folder of plain names.
#include "host/cyc_tcp.h"

#include <SDL.h>
#include <errno.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/cyc_config.h"
#include "host/cyc_game.h"
#include "host/cyc_input.h"
#include "host/cyc_options.h"
#include "host/cyc_overlay.h"
#include "platform/cyc_net.h"
#include "platform/cyc_os.h"

// ---- state ---------------------------------------------------------------------

CycTcpCommand g_cyc_tcp_commands[CYC_TCP_MAX_COMMANDS];
int g_cyc_tcp_command_count;
int g_cyc_tcp_listen_socket = -1;
int g_cyc_tcp_client_socket = -1;
char g_cyc_tcp_line[CYC_TCP_LINE_SIZE];
u32 g_cyc_tcp_line_length;
u64 g_cyc_tcp_client_serial;

i32 g_cyc_key_holds[512];
i32 g_cyc_vpad_holds[21];
i32 g_cyc_button_holds[2][8];
i32 g_cyc_shortcut_holds[7];
u8 g_cyc_zapper_remote;
int g_cyc_zapper_remote_aim[2] = {-1, -1};

static bool s_line_overflow;  // the line being received lost bytes
static bool s_line_nul;       // the line being received holds a NUL byte
static double s_last_line;    // when the client was taken or last sent a line
static bool s_stopped;        // the client was closed during this feed
static bool s_table_filled;
static bool s_in_poll;        // replies wait for the end of the poll
static char s_queue[CYC_TCP_QUEUE_SIZE];
static size_t s_queue_head, s_queue_length;

// ---- port and start ------------------------------------------------------------

int cyc_tcp_choose_port() {
  if (g_cyc_tcp_port != 0) return g_cyc_tcp_port;
  const char* env = getenv("ZOVOVARIV_OVU_DEV");
  if (env && *env && atoi(env) != 0) return atoi(env);
  const char* cfg = cyc_config_path();
  const char* slash = strrchr(cfg, '/');
  char path[1100];
  snprintf(path, sizeof path, "%.*sdebug.ini", slash ? (int)(slash - cfg + 1) : 0, cfg);
  FILE* f = fopen(path, "r");
  if (!f) return 0;
  fclose(f);
  return CYC_TCP_DEFAULT_PORT;
}

bool cyc_tcp_add_command(const char* name, const char* summary, void (*handler)(i32, const char*)) {
  if (!name || !handler || g_cyc_tcp_command_count >= CYC_TCP_MAX_COMMANDS) return false;
  g_cyc_tcp_commands[g_cyc_tcp_command_count++] = {name, summary ? summary : "", handler};
  return true;
}

static bool has_command(const char* name) {
  for (int i = 0; i < g_cyc_tcp_command_count; i++)
    if (strcmp(g_cyc_tcp_commands[i].name, name) == 0) return true;
  return false;
}

void cyc_tcp_start() {
  int port = cyc_tcp_choose_port();
  if (port < 0 || port == 0) return;
  // Once per process: a window started again after the launcher would
  // otherwise list every row once per start.
  if (!s_table_filled) {
    s_table_filled = true;
    cyc_tcp_add_builtin_commands();
    const CycGameDesc* game = cyc_game_desc();
    if (game && game->add_tcp_commands) game->add_tcp_commands(game->user_data);
    if (!has_command("help")) cyc_tcp_add_command("help", "list the commands", cyc_tcp_cmd_help);
  }
  if (g_cyc_tcp_listen_socket >= 0) cyc_tcp_close();
  int fd = cyc_net_listen_loopback(port);
  if (fd < 0) {
    fprintf(stderr, "[cyc tcp] cannot listen on port %d\n", port);
    return;
  }
  g_cyc_tcp_listen_socket = fd;
  printf("[cyc tcp] listening on 127.0.0.1:%d\n", port);
  fflush(stdout);
}

// ---- the client and its reply queue ----------------------------------------------

double (*g_cyc_tcp_clock)() = cyc_os_seconds;

void cyc_tcp_adopt_client(int fd) {
  g_cyc_tcp_client_socket = fd;
  g_cyc_tcp_client_serial++;
  g_cyc_tcp_line_length = 0;
  s_line_overflow = false;
  s_line_nul = false;
  s_last_line = g_cyc_tcp_clock();
  s_queue_head = s_queue_length = 0;
}

void cyc_tcp_close_client() {
  s_stopped = true;
  if (g_cyc_tcp_client_socket < 0) return;
  cyc_net_close(g_cyc_tcp_client_socket);
  g_cyc_tcp_client_socket = -1;
  g_cyc_tcp_line_length = 0;
  s_line_overflow = false;
  s_line_nul = false;
  s_queue_head = s_queue_length = 0;
}

// Sends what the socket takes; false when the client was closed. The queue
// is a ring, so a nearly full queue costs no copying.
static bool flush_queue() {
  while (s_queue_length > 0 && g_cyc_tcp_client_socket >= 0) {
    size_t run = CYC_TCP_QUEUE_SIZE - s_queue_head;
    if (run > s_queue_length) run = s_queue_length;
    long n = cyc_net_send(g_cyc_tcp_client_socket, s_queue + s_queue_head, run);
    if (n == CYC_NET_WOULD_BLOCK) return true;
    if (n <= 0) {
      cyc_tcp_close_client();
      return false;
    }
    s_queue_head = (s_queue_head + (size_t)n) % CYC_TCP_QUEUE_SIZE;
    s_queue_length -= (size_t)n;
  }
  if (s_queue_length == 0) s_queue_head = 0;
  return g_cyc_tcp_client_socket >= 0;
}

void cyc_tcp_send(const char* bytes, size_t length) {
  if (g_cyc_tcp_client_socket < 0 || length == 0) return;
  if (s_queue_length + length > CYC_TCP_QUEUE_SIZE) {
    if (!flush_queue()) return;
    if (s_queue_length + length > CYC_TCP_QUEUE_SIZE) {
      fprintf(stderr, "[cyc tcp] dropped a client that does not read its replies (%zu bytes waiting)\n",
              s_queue_length + length);
      cyc_tcp_close_client();
      return;
    }
  }
  size_t tail = (s_queue_head + s_queue_length) % CYC_TCP_QUEUE_SIZE;
  size_t first = CYC_TCP_QUEUE_SIZE - tail < length ? CYC_TCP_QUEUE_SIZE - tail : length;
  memcpy(s_queue + tail, bytes, first);
  memcpy(s_queue, bytes + first, length - first);
  s_queue_length += length;
  // Replies of one poll leave together at its end.
  if (!s_in_poll) flush_queue();
}

void cyc_tcp_send_line(const char* text) {
  // One piece for the line and its end, so they travel together.
  size_t n = strlen(text);
  char small[1024];
  if (n < sizeof small) {
    memcpy(small, text, n);
    small[n] = '\n';
    cyc_tcp_send(small, n + 1);
    return;
  }
  std::string s = text;
  s += '\n';
  cyc_tcp_send(s.data(), s.size());
}

static void accept_client() {
  int fd = cyc_net_accept(g_cyc_tcp_listen_socket);
  if (fd < 0) return;
  // Any local process can connect to a loopback port; only this user's may drive the window.
  u32 uid = 0;
  if (!cyc_net_peer_uid(fd, &uid)) {
    fprintf(stderr, "[cyc tcp] refused a client whose owner cannot be found\n");
    cyc_net_close(fd);
    return;
  }
  if (uid != (u32)geteuid()) {
    fprintf(stderr, "[cyc tcp] refused a client of user %u\n", (unsigned)uid);
    cyc_net_close(fd);
    return;
  }
  cyc_tcp_adopt_client(fd);
}

static void read_lines() {
  char buf[2048];
  size_t total = 0;
  while (total < CYC_TCP_POLL_BYTES) {
    size_t want = CYC_TCP_POLL_BYTES - total < sizeof buf ? CYC_TCP_POLL_BYTES - total : sizeof buf;
    long n = cyc_net_recv(g_cyc_tcp_client_socket, buf, want);
    if (n == CYC_NET_WOULD_BLOCK) return;
    if (n <= 0) {
      cyc_tcp_close_client();
      return;
    }
    total += (size_t)n;
    if (!cyc_tcp_feed(buf, (size_t)n)) return;
  }
}

// One client at a time, but a silent one must not lock the others out for
// good: it goes once it has sent nothing for a while and another waits.
static void drop_idle_client() {
  if (g_cyc_tcp_client_socket < 0 || g_cyc_tcp_clock() - s_last_line < (double)CYC_TCP_IDLE_SECONDS) return;
  pollfd p = {g_cyc_tcp_listen_socket, POLLIN, 0};
  if (poll(&p, 1, 0) != 1 || !(p.revents & POLLIN)) return;
  fprintf(stderr, "[cyc tcp] closed a client that sent no line for %d s while another waited\n",
          (int)CYC_TCP_IDLE_SECONDS);
  cyc_tcp_close_client();
}

void cyc_tcp_poll() {
  if (g_cyc_tcp_listen_socket < 0) return;
  if (g_cyc_tcp_client_socket < 0) accept_client();
  if (g_cyc_tcp_client_socket < 0 || !flush_queue()) return;
  s_in_poll = true;
  read_lines();
  s_in_poll = false;
  flush_queue();
  drop_idle_client();
}

void cyc_tcp_close() {
  if (g_cyc_tcp_client_socket >= 0) {
    // The last replies (a "quit" among them) get a short time to leave.
    double end = cyc_os_seconds() + 0.1;
    while (s_queue_length > 0 && flush_queue() && s_queue_length > 0) {
      double left = end - cyc_os_seconds();
      if (left <= 0) break;
      pollfd p = {g_cyc_tcp_client_socket, POLLOUT, 0};
      poll(&p, 1, (int)(left * 1000) + 1);
    }
    cyc_tcp_close_client();
  }
  // A "ui" screenshot still pending belonged to the client that just went.
  g_cyc_screenshot_reply_id = -1;
  cyc_net_close(g_cyc_tcp_listen_socket);
  g_cyc_tcp_listen_socket = -1;
}

// ---- framing and dispatch ----------------------------------------------------------

bool cyc_tcp_feed(const char* bytes, size_t length) {
  s_stopped = false;
  for (size_t i = 0; i < length; i++) {
    char c = bytes[i];
    if (c == '\n') {
      g_cyc_tcp_line[g_cyc_tcp_line_length] = 0;
      s_last_line = g_cyc_tcp_clock();
      cyc_tcp_dispatch_line();
      g_cyc_tcp_line_length = 0;
      s_line_overflow = false;
      s_line_nul = false;
      if (s_stopped) return false;
    } else if (c == 0) {
      // Kept out of the line: a C string would end there and run a cut line.
      s_line_nul = true;
    } else if (g_cyc_tcp_line_length < CYC_TCP_LINE_SIZE - 1) {
      g_cyc_tcp_line[g_cyc_tcp_line_length++] = c;
    } else {
      s_line_overflow = true;
    }
  }
  return true;
}

static bool is_tchar(unsigned char c) { return isalnum(c) || (c && strchr("!#$%&'*+-.^_`|~", c)); }

bool cyc_tcp_http_line(const char* line) {
  const unsigned char* p = (const unsigned char*)line;
  size_t n = 0;
  while (is_tchar(p[n])) n++;
  if (n == 0) return false;
  if (p[n] == ':') return true;  // a header line
  if (p[n] != ' ') return false;
  const unsigned char* t = p + n + 1;
  size_t m = 0;
  while (t[m] && t[m] != ' ') m++;
  return m > 0 && t[m] == ' ' && strncmp((const char*)t + m + 1, "HTTP/", 5) == 0;
}

void cyc_tcp_dispatch_line() {
  u32 n = g_cyc_tcp_line_length < CYC_TCP_LINE_SIZE ? g_cyc_tcp_line_length : CYC_TCP_LINE_SIZE - 1;
  g_cyc_tcp_line[n] = 0;
  n = (u32)strlen(g_cyc_tcp_line);
  while (n > 0 && (g_cyc_tcp_line[n - 1] == '\r' || g_cyc_tcp_line[n - 1] == ' ')) g_cyc_tcp_line[--n] = 0;
  g_cyc_tcp_line_length = n;
  if (n == 0) return;
  const char* line = g_cyc_tcp_line;
  // A web page can make a browser send a request to this port whose body
  // lines would be commands: such a client is closed before anything runs.
  if (cyc_tcp_http_line(line)) {
    fprintf(stderr, "[cyc tcp] closed a client that sent an HTTP request\n");
    cyc_tcp_close_client();
    return;
  }
  long id_value = 0;
  i32 id = cyc_tcp_arg_number(line, "id", &id_value) ? (i32)id_value : 0;
  // A cut line could name another file or value: it is refused whole.
  if (s_line_overflow) {
    cyc_tcp_reply_error(id, "line too long");
    return;
  }
  if (s_line_nul) {
    s_line_nul = false;
    cyc_tcp_reply_error(id, "line holds a NUL byte");
    return;
  }
  char name[64];
  if (!cyc_tcp_arg_text(line, "cmd", name, 63)) snprintf(name, sizeof name, "%.63s", line);
  for (int i = 0; i < g_cyc_tcp_command_count; i++) {
    if (strcmp(g_cyc_tcp_commands[i].name, name) == 0) {
      g_cyc_tcp_commands[i].handler(id, line);
      return;
    }
  }
  cyc_tcp_reply_error(id, "unknown command (try help)");
}

// ---- replies and the JSON string form --------------------------------------------------

int cyc_json_escape(const char* text, char* out, int size) {
  if (size <= 0) return 0;
  int limit = size - 1 < 1100 ? size - 1 : 1100;
  if (limit < 2) {
    out[0] = 0;
    return 0;
  }
  int n = 0;
  out[n++] = '"';
  for (const unsigned char* p = (const unsigned char*)text; p && *p; p++) {
    char piece[8];
    int len;
    if (*p == '"' || *p == '\\') {
      piece[0] = '\\';
      piece[1] = (char)*p;
      len = 2;
    } else if (*p == '\n') {
      piece[0] = '\\';
      piece[1] = 'n';
      len = 2;
    } else if (*p < 0x20) {
      len = snprintf(piece, sizeof piece, "\\u%04x", *p);
    } else {
      piece[0] = (char)*p;
      len = 1;
    }
    // Whole escapes only, and room for the closing quote.
    if (n + len + 1 > limit) break;
    memcpy(out + n, piece, (size_t)len);
    n += len;
  }
  out[n++] = '"';
  out[n] = 0;
  return n;
}

void cyc_tcp_reply_ok(i32 id, const char* fields) {
  bool any = fields && *fields;
  char small[1024];
  int n = snprintf(small, sizeof small, "{\"id\":%d,\"ok\":true%s%s}", id, any ? "," : "", any ? fields : "");
  if (n < (int)sizeof small) {
    cyc_tcp_send_line(small);
    return;
  }
  std::string s = "{\"id\":" + std::to_string(id) + ",\"ok\":true," + fields + "}";
  cyc_tcp_send_line(s.c_str());
}

void cyc_tcp_reply_error(i32 id, const char* message) {
  char esc[512], buf[600];
  cyc_json_escape(message ? message : "", esc, sizeof esc);
  snprintf(buf, sizeof buf, "{\"id\":%d,\"ok\":false,\"err\":%s}", id, esc);
  cyc_tcp_send_line(buf);
}

// ---- fields ------------------------------------------------------------------------------

static const char* skip_blanks(const char* p) {
  while (*p == ' ' || *p == '\t') p++;
  return p;
}

const char* cyc_tcp_field(const char* line, const char* key) {
  if (!line || !key) return nullptr;
  size_t kl = strlen(key);
  for (const char* p = strchr(line, '"'); p; p = strchr(p + 1, '"')) {
    if (strncmp(p + 1, key, kl) != 0 || p[1 + kl] != '"') continue;
    const char* q = skip_blanks(p + 2 + kl);
    if (*q == ':') return skip_blanks(q + 1);
  }
  return nullptr;
}

bool cyc_tcp_arg_number(const char* line, const char* key, long* out) {
  const char* q = cyc_tcp_field(line, key);
  if (!q) return false;
  if (*q == '"') q++;
  char* end = nullptr;
  long v = strtol(q, &end, 0);
  if (end == q) return false;
  *out = v;
  return true;
}

// Four hexadecimal digits at p, or -1.
static long hex4(const char* p) {
  long v = 0;
  for (int i = 0; i < 4; i++) {
    int d = isdigit((unsigned char)p[i]) ? p[i] - '0' : isxdigit((unsigned char)p[i]) ? (tolower(p[i]) - 'a' + 10) : -1;
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// A "\\uXXXX" escape (a surrogate pair takes two) at p as UTF-8 into utf8;
// returns the escape's length after the backslash, 0 when it is none.
static int unicode_escape(const char* p, char utf8[4], int* bytes) {
  long cp = hex4(p + 1);
  if (cp < 0) return 0;
  int used = 5;
  if (cp >= 0xD800 && cp <= 0xDBFF && p[5] == '\\' && p[6] == 'u') {
    long lo = hex4(p + 7);
    if (lo >= 0xDC00 && lo <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
      used = 11;
    }
  }
  if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;  // a lone half
  if (cp < 0x80) {
    utf8[0] = (char)cp;
    *bytes = 1;
  } else if (cp < 0x800) {
    utf8[0] = (char)(0xC0 | (cp >> 6));
    utf8[1] = (char)(0x80 | (cp & 0x3F));
    *bytes = 2;
  } else if (cp < 0x10000) {
    utf8[0] = (char)(0xE0 | (cp >> 12));
    utf8[1] = (char)(0x80 | ((cp >> 6) & 0x3F));
    utf8[2] = (char)(0x80 | (cp & 0x3F));
    *bytes = 3;
  } else {
    utf8[0] = (char)(0xF0 | (cp >> 18));
    utf8[1] = (char)(0x80 | ((cp >> 12) & 0x3F));
    utf8[2] = (char)(0x80 | ((cp >> 6) & 0x3F));
    utf8[3] = (char)(0x80 | (cp & 0x3F));
    *bytes = 4;
  }
  return used;
}

bool cyc_tcp_arg_text(const char* line, const char* key, char* out, size_t limit) {
  const char* q = cyc_tcp_field(line, key);
  if (!q || *q != '"') return false;
  size_t n = 0;
  bool full = false;
  for (q++; *q && *q != '"'; q++) {
    char piece[4] = {*q};
    int len = 1;
    if (*q == '\\') {
      if (!q[1]) break;
      int used = q[1] == 'u' ? unicode_escape(q + 1, piece, &len) : 0;
      if (used) {
        q += used;
      } else {
        q++;
        piece[0] = *q == 'n' ? '\n' : *q;
        len = 1;
      }
      // An escaped NUL would end the text early and name something else.
      if (len == 1 && piece[0] == 0) return false;
    }
    // Whole characters only; the rest is still scanned for an escaped NUL.
    if (full || n + (size_t)len > limit) {
      full = true;
      continue;
    }
    memcpy(out + n, piece, (size_t)len);
    n += (size_t)len;
  }
  out[n] = 0;
  return true;
}

bool cyc_tcp_arg_bool(const char* line, const char* key, bool* out) {
  const char* q = cyc_tcp_field(line, key);
  if (!q) return false;
  if (strncmp(q, "true", 4) == 0 || *q == '1') {
    *out = true;
    return true;
  }
  if (strncmp(q, "false", 5) == 0 || *q == '0') {
    *out = false;
    return true;
  }
  return false;
}

i32 cyc_tcp_arg_frames(const char* line) {
  long v = 0;
  if (!cyc_tcp_arg_number(line, "frames", &v)) return 3;
  if (v <= 0) return 1;
  return v > 36000 ? 36000 : (i32)v;
}

// ---- client files -------------------------------------------------------------------------

void cyc_tcp_control_folder(char out[1024]) {
  const char* cfg = cyc_config_path();
  const char* slash = strrchr(cfg, '/');
  char rel[1024];
  int n = snprintf(rel, sizeof rel, "%.*scontrol", slash ? (int)(slash - cfg + 1) : 0, cfg);
  if (n >= (int)sizeof rel || !cyc_os_full_path(rel, out, 1024)) memcpy(out, rel, sizeof rel);
}

static bool plain_name(const char* name) {
  size_t n = strlen(name);
  if (n == 0 || n > 128 || name[0] == '.') return false;
  for (size_t i = 0; i < n; i++) {
    unsigned char c = (unsigned char)name[i];
    if (!isalnum(c) && c != '.' && c != '-' && c != '_') return false;
  }
  return true;
}

bool cyc_tcp_client_path(const char* command, const char* name, char out[1024], char err[512]) {
  char folder[1024];
  cyc_tcp_control_folder(folder);
  if (!name || !plain_name(name)) {
    snprintf(err, 512, "%s: path is a plain file name; files are kept in %.440s", command, folder);
    return false;
  }
  struct stat st;
  if (lstat(folder, &st) != 0 && errno == ENOENT) mkdir(folder, 0700);
  // A link or a folder of another user could send the files elsewhere.
  if (lstat(folder, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
    snprintf(err, 512, "%s: %.440s is not a folder of this user", command, folder);
    return false;
  }
  if (snprintf(out, 1024, "%s/%s", folder, name) >= 1024) {
    snprintf(err, 512, "%s: path is a plain file name; files are kept in %.440s", command, folder);
    return false;
  }
  return true;
}

// ---- holds -----------------------------------------------------------------------------

void cyc_tcp_tick_holds() {
  for (int k = 0; k < 512; k++)
    if (g_cyc_key_holds[k] > 0 && --g_cyc_key_holds[k] == 0) cyc_input_push_key(k, false);
  for (int b = 0; b < 21; b++)
    if (g_cyc_vpad_holds[b] > 0 && --g_cyc_vpad_holds[b] == 0 && g_cyc_virtual_joystick)
      SDL_JoystickSetVirtualButton(g_cyc_virtual_joystick, b, SDL_RELEASED);
  for (int p = 0; p < 2; p++)
    for (int k = 0; k < 8; k++)
      if (g_cyc_button_holds[p][k] > 0) g_cyc_button_holds[p][k]--;
  for (int i = 0; i < 7; i++)
    if (g_cyc_shortcut_holds[i] > 0) g_cyc_shortcut_holds[i]--;
}

// ---- help ----------------------------------------------------------------------------------

void cyc_tcp_cmd_help(i32 id, const char*) {
  std::string s = "\"commands\":[";
  for (int i = 0; i < g_cyc_tcp_command_count; i++) {
    const CycTcpCommand& c = g_cyc_tcp_commands[i];
    char esc[1101];
    cyc_json_escape(c.summary, esc, sizeof esc);
    s += i ? ",{\"name\":\"" : "{\"name\":\"";
    s += c.name;
    s += "\",\"summary\":";
    s += esc;
    s += '}';
  }
  s += ']';
  cyc_tcp_reply_ok(id, s.c_str());
}

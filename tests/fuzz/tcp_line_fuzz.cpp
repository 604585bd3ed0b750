// libFuzzer target for the control server's framing and line dispatcher,
// with stub commands that read every kind of field and reply with it.
//
// The input is fed in pieces (byte 0 gives the piece length) to a client
// that is one end of a socket pair; every reply read from the other end
// must be one well-formed JSON object that starts with its id and ok.
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/cyc_tcp.h"
#include "tests/host/tcp_client.h"

namespace {

void stub_text(i32 id, const char* line) {
  char s[1024];
  if (!cyc_tcp_arg_text(line, "s", s, 1023)) {
    cyc_tcp_reply_error(id, "t: s");
    return;
  }
  char esc[1101];
  cyc_json_escape(s, esc, sizeof esc);
  std::string f = std::string("\"s\":") + esc;
  cyc_tcp_reply_ok(id, f.c_str());
}

void stub_number(i32 id, const char* line) {
  long v = -1;
  bool b = false;
  bool has_b = cyc_tcp_arg_bool(line, "b", &b);
  char f[128];
  snprintf(f, sizeof f, "\"n\":%ld,\"b\":%s,\"frames\":%d", cyc_tcp_arg_number(line, "n", &v) ? v : -1,
           has_b ? (b ? "true" : "false") : "null", cyc_tcp_arg_frames(line));
  cyc_tcp_reply_ok(id, f);
}

// The error text is the client's own text, escaped by the error reply.
void stub_error(i32 id, const char* line) {
  char s[1024] = "";
  cyc_tcp_arg_text(line, "s", s, 1023);
  cyc_tcp_reply_error(id, s);
}

void stub_close(i32, const char*) { cyc_tcp_close_client(); }

// ---- a small JSON checker ----------------------------------------------------

struct Json {
  const char* p;
  const char* end;
  bool value();
  void ws() {
    while (p < end && (*p == ' ' || *p == '\t')) p++;
  }
  bool string() {
    if (p >= end || *p != '"') return false;
    for (p++; p < end; p++) {
      unsigned char c = (unsigned char)*p;
      if (c == '"') {
        p++;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        if (++p >= end) return false;
        if (*p == 'u') {
          for (int i = 0; i < 4; i++)
            if (++p >= end || !isxdigit((unsigned char)*p)) return false;
        } else if (!strchr("\"\\/bfnrt", *p)) {
          return false;
        }
      }
    }
    return false;
  }
  bool number() {
    const char* s = p;
    if (p < end && *p == '-') p++;
    while (p < end && isdigit((unsigned char)*p)) p++;
    return p > s && isdigit((unsigned char)p[-1]);
  }
  bool word(const char* w) {
    size_t n = strlen(w);
    if ((size_t)(end - p) < n || memcmp(p, w, n) != 0) return false;
    p += n;
    return true;
  }
  bool list(char close, bool members) {
    p++;
    ws();
    if (p < end && *p == close) {
      p++;
      return true;
    }
    for (;;) {
      ws();
      if (members) {
        if (!string()) return false;
        ws();
        if (p >= end || *p++ != ':') return false;
        ws();
      }
      if (!value()) return false;
      ws();
      if (p < end && *p == ',') {
        p++;
        continue;
      }
      if (p < end && *p == close) {
        p++;
        return true;
      }
      return false;
    }
  }
};

bool Json::value() {
  if (p >= end) return false;
  switch (*p) {
    case '{': return list('}', true);
    case '[': return list(']', false);
    case '"': return string();
    case 't': return word("true");
    case 'f': return word("false");
    case 'n': return word("null");
    default: return number();
  }
}

// A client the server dropped may have its last line cut.
void check_replies(const std::string& all, bool dropped) {
  size_t start = 0;
  while (start < all.size()) {
    size_t nl = all.find('\n', start);
    if (nl == std::string::npos) {
      if (dropped) return;
      fprintf(stderr, "reply without its end of line\n");
      abort();
    }
    std::string line = all.substr(start, nl - start);
    Json j = {line.data(), line.data() + line.size()};
    if (line.rfind("{\"id\":", 0) != 0 || !j.value() || j.p != j.end ||
        (line.find(",\"ok\":true") == std::string::npos && line.find(",\"ok\":false,\"err\":\"") == std::string::npos)) {
      fprintf(stderr, "bad reply: %s\n", line.c_str());
      abort();
    }
    start = nl + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool table = false;
  if (!table) {
    table = true;
    cyc_tcp_add_command("t", "text", stub_text);
    cyc_tcp_add_command("n", "number, truth value, frames", stub_number);
    cyc_tcp_add_command("e", "error text", stub_error);
    cyc_tcp_add_command("x", "close", stub_close);
    cyc_tcp_add_command("help", "list", cyc_tcp_cmd_help);
  }
  if (size == 0) return 0;
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, sv) != 0) return 0;
  cyc_tcp_adopt_client(sv[0]);
  size_t piece = (size_t)data[0] * 16 + 1;
  std::string replies;
  for (size_t off = 1; off < size && g_cyc_tcp_client_socket >= 0; off += piece) {
    size_t n = size - off < piece ? size - off : piece;
    bool open = cyc_tcp_feed((const char*)data + off, n);
    replies += tcpc::drain(sv[1]);
    if (!open) break;
  }
  bool dropped = g_cyc_tcp_client_socket < 0;
  cyc_tcp_close_client();
  replies += tcpc::drain(sv[1]);
  close(sv[1]);
  check_replies(replies, dropped);
  return 0;
}

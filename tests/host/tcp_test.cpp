// Control server in this process: the field rules, the JSON string form and
// the HTTP test as tables; framing, dispatch, replies and the reply queue
// over a socket pair; client files; holds; commands against the machine;
// and the window loop under a flooding client (real sockets on 127.0.0.1).
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/cyc_cpu.h"
#include "core/cyc_machine.h"
#include "core/cyc_ppu.h"
#include "core/cyc_run.h"
#include "game/shared/arcade_shared.h"
#include "host/cyc_config.h"
#include "host/cyc_game.h"
#include "host/cyc_input.h"
#include "host/cyc_options.h"
#include "host/cyc_overlay.h"
#include "host/cyc_present.h"
#include "host/cyc_tcp.h"
#include "host/cyc_window.h"
#include "platform/cyc_os.h"
#include "tests/host/tcp_client.h"
#include "tests/support/full_disk.h"
#include "tests/support/process.h"
#include "tests/host/tiny_cart.h"

extern "C" unsigned char* stbi_load(const char* filename, int* x, int* y, int* comp, int req_comp);
extern "C" void stbi_image_free(void* data);

namespace {

// ---- tables --------------------------------------------------------------------

TEST(TcpFields, NumbersTextsAndTruthValues) {
  struct NumberCase {
    const char* line;
    const char* key;
    bool found;
    long value;
  } numbers[] = {
      {R"({"a":{"k":5},"k":7})", "k", true, 5},          // first match anywhere, nesting ignored
      {R"({"note":"k","k":4})", "k", true, 4},           // a "k" without ':' is skipped
      {R"({"k"  :	 9})", "k", true, 9},                 // blanks and tabs around ':'
      {R"({"id":"12"})", "id", true, 12},                // one quote skipped
      {R"({"id":0x10})", "id", true, 16},
      {R"({"id":010})", "id", true, 8},
      {R"({"id":-3})", "id", true, -3},
      {R"({"id":"abc"})", "id", false, 0},
      {R"({"ID":1})", "id", false, 0},                   // case counts
      {R"({"kk":1})", "k", false, 0},
      {"ping", "id", false, 0},
  };
  for (const auto& c : numbers) {
    long v = 0;
    EXPECT_EQ(c.found, cyc_tcp_arg_number(c.line, c.key, &v)) << c.line;
    if (c.found) {
      EXPECT_EQ(c.value, v) << c.line;
    }
  }
  struct TextCase {
    const char* line;
    size_t limit;
    bool found;
    const char* text;
  } texts[] = {
      {R"({"s":"abc"})", 63, true, "abc"},
      {R"({"s":"a\"b\\c\nd\x"})", 63, true, "a\"b\\c\ndx"},
      {R"({"s":"abcdefgh"})", 4, true, "abcd"},
      {R"({"s":"open)", 63, true, "open"},  // up to the end of the line
      {R"({"s":5})", 63, false, ""},
      {R"({"t":"x"})", 63, false, ""},
      // \u escapes decode to UTF-8, pairs included; a bad one is the letter u.
      {R"({"s":"a\u0041\u00e9\u20ac"})", 63, true, "aA\xc3\xa9\xe2\x82\xac"},
      {R"({"s":"\ud83d\ude00!"})", 63, true, "\xf0\x9f\x98\x80!"},
      {R"({"s":"\ud83dx"})", 63, true, "\xef\xbf\xbdx"},  // a lone half
      {R"({"s":"\u12g4"})", 63, true, "u12g4"},
      {R"({"s":"a\u002f..\u002fevil"})", 63, true, "a/../evil"},
      {R"({"s":"ab\u00e9"})", 3, true, "ab"},  // cut between whole characters
      // An escaped NUL would end the text early: no text at all.
      {R"({"s":"ok\u0000.state"})", 63, false, ""},
      {R"({"s":"abcd\u0000"})", 2, false, ""},
  };
  for (const auto& c : texts) {
    char out[64] = "";
    EXPECT_EQ(c.found, cyc_tcp_arg_text(c.line, "s", out, c.limit)) << c.line;
    if (c.found) {
      EXPECT_STREQ(c.text, out) << c.line;
    }
  }
  struct BoolCase {
    const char* line;
    bool found, value;
  } bools[] = {
      {R"({"b":true})", true, true},   {R"({"b":1})", true, true},      {R"({"b":false})", true, false},
      {R"({"b": 0})", true, false},    {R"({"b":"true"})", false, false}, {R"({"b":yes})", false, false},
  };
  for (const auto& c : bools) {
    bool v = !c.value;
    EXPECT_EQ(c.found, cyc_tcp_arg_bool(c.line, "b", &v)) << c.line;
    if (c.found) {
      EXPECT_EQ(c.value, v) << c.line;
    }
  }
  struct FramesCase {
    const char* line;
    i32 frames;
  } frames[] = {{"{}", 3},
                {R"({"frames":"x"})", 3},
                {R"({"frames":1})", 1},
                {R"({"frames":0})", 1},
                {R"({"frames":-5})", 1},
                {R"({"frames":36000})", 36000},
                {R"({"frames":99999})", 36000}};
  for (const auto& c : frames) EXPECT_EQ(c.frames, cyc_tcp_arg_frames(c.line)) << c.line;
}

TEST(TcpFields, JsonStringForm) {
  char out[64];
  cyc_json_escape("a\"b\\c\nd\x01\xc3\xa9", out, sizeof out);
  EXPECT_STREQ("\"a\\\"b\\\\c\\nd\\u0001\xc3\xa9\"", out);
  // Cut anywhere, the text stays one closed JSON string: no half escape.
  const char* hard = "\"\\\n\x02\"\\\n\x02\"\\";
  for (int size = 3; size < 40; size++) {
    char buf[64];
    int n = cyc_json_escape(hard, buf, size);
    ASSERT_LE(n, size - 1);
    ASSERT_EQ((int)strlen(buf), n);
    ASSERT_EQ('"', buf[0]);
    ASSERT_EQ('"', buf[n - 1]) << size;
    // Walk the escapes: every backslash starts a whole one.
    for (int i = 1; i < n - 1; i++) {
      if (buf[i] != '\\') continue;
      ASSERT_LT(i + 1, n - 1) << size;
      if (buf[i + 1] == 'u') {
        ASSERT_LE(i + 6, n - 1) << size;
        i += 5;
      } else {
        i++;
      }
    }
  }
}

TEST(TcpFields, HttpLines) {
  const struct {
    const char* line;
    bool http;
  } cases[] = {
      {"POST / HTTP/1.1", true},
      {"GET /x?y=1 HTTP/1.0", true},
      {"Host: 127.0.0.1:4371", true},
      {"Content-Type: text/plain", true},
      {"x-a:1", true},
      {R"({"cmd":"ping","id":1})", false},
      {"ping", false},
      {"help", false},
      {"POST /", false},
      {"POST  HTTP/1.1", false},
      {": x", false},
      {" Host: x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.http, cyc_tcp_http_line(c.line)) << c.line;
}

// ---- framing, dispatch and replies over a socket pair ----------------------------------

int g_echo_calls;
void echo_cmd(i32 id, const char* line) {
  g_echo_calls++;
  char s[64] = "";
  cyc_tcp_arg_text(line, "s", s, 63);
  std::string f = "\"s\":\"" + std::string(s) + "\"";
  cyc_tcp_reply_ok(id, f.c_str());
}

// The server end of a socket pair is the client; the test reads the other end.
struct Pair : ::testing::Test {
  int peer = -1;
  void SetUp() override {
    int sv[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, sv));
    cyc_tcp_adopt_client(sv[0]);
    peer = sv[1];
    if (g_cyc_tcp_command_count == 0) cyc_tcp_add_command("echo", "echo s", echo_cmd);
  }
  void TearDown() override {
    cyc_tcp_close_client();
    close(peer);
  }
  std::string feed(const std::string& bytes) {
    cyc_tcp_feed(bytes.data(), bytes.size());
    return take();
  }
  std::string take() { return tcpc::drain(peer); }
};

TEST_F(Pair, LinesIdsAndErrors) {
  EXPECT_EQ("{\"id\":5,\"ok\":false,\"err\":\"unknown command (try help)\"}\n", feed("{\"cmd\":\"nope\",\"id\":5}\n"));
  EXPECT_EQ("{\"id\":12,\"ok\":true,\"s\":\"a\"}\n{\"id\":16,\"ok\":true,\"s\":\"b\"}\n",
            feed("{\"cmd\":\"echo\",\"id\":\"12\",\"s\":\"a\"}\r\n{\"id\":0x10,\"cmd\":\"echo\",\"s\":\"b\"}  \n"));
  // Split across reads; an empty line gets nothing.
  EXPECT_EQ("", feed("\n  \r\n{\"cmd\":\"ec"));
  EXPECT_EQ("{\"id\":0,\"ok\":true,\"s\":\"\"}\n", feed("ho\"}\n"));
  // Without a quoted "cmd" the line is the name.
  EXPECT_EQ("{\"id\":0,\"ok\":true,\"s\":\"\"}\n", feed("echo\n"));
  // A line too long is refused whole, with the id of its kept part.
  int before = g_echo_calls;
  std::string big = "{\"cmd\":\"echo\",\"id\":7,\"s\":\"" + std::string(10000, 'x') + "\"}\n";
  EXPECT_EQ("{\"id\":7,\"ok\":false,\"err\":\"line too long\"}\n", feed(big));
  EXPECT_EQ(before, g_echo_calls);
  // The next line is whole again.
  EXPECT_EQ("{\"id\":1,\"ok\":true,\"s\":\"z\"}\n", feed("{\"cmd\":\"echo\",\"id\":1,\"s\":\"z\"}\n"));
  // Error texts arrive escaped.
  cyc_tcp_reply_error(3, "a \"b\"\nc");
  EXPECT_EQ("{\"id\":3,\"ok\":false,\"err\":\"a \\\"b\\\"\\nc\"}\n", take());
  std::string long_message(700, 'm');
  cyc_tcp_reply_error(4, long_message.c_str());
  EXPECT_EQ("{\"id\":4,\"ok\":false,\"err\":\"" + std::string(509, 'm') + "\"}\n", take());
}

TEST_F(Pair, ALineHoldingANulIsRefusedWhole) {
  int before = g_echo_calls;
  const std::string nul(1, '\0');
  const std::string lines[] = {
      "{\"cmd\":\"echo\",\"id\":13,\"s\":\"a" + nul + "/../../evil\"}\n",
      "{\"cmd\":\"echo" + nul + "junk\",\"id\":13}\n",
  };

  for (const std::string& line : lines)
    EXPECT_EQ("{\"id\":13,\"ok\":false,\"err\":\"line holds a NUL byte\"}\n", feed(line));
  EXPECT_EQ(before, g_echo_calls);
  // The next line is whole again.
  EXPECT_EQ("{\"id\":2,\"ok\":true,\"s\":\"z\"}\n", feed("{\"cmd\":\"echo\",\"id\":2,\"s\":\"z\"}\n"));
}

TEST_F(Pair, AnHttpRequestClosesTheClientUnrun) {
  int before = g_echo_calls;
  std::string req =
      "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n\r\n{\"cmd\":\"echo\",\"id\":1}\n";
  EXPECT_FALSE(cyc_tcp_feed(req.data(), req.size()));
  EXPECT_EQ(-1, g_cyc_tcp_client_socket);
  EXPECT_EQ(before, g_echo_calls);
  char c;
  EXPECT_EQ(0, recv(peer, &c, 1, 0));  // closed, nothing replied
  // A header line alone does the same.
  int sv[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
  cyc_tcp_adopt_client(sv[0]);
  std::string h = "Origin: http://example\n{\"cmd\":\"echo\"}\n";
  EXPECT_FALSE(cyc_tcp_feed(h.data(), h.size()));
  EXPECT_EQ(before, g_echo_calls);
  close(sv[1]);
}

TEST_F(Pair, AClientThatDoesNotReadIsDropped) {
  // Replies beyond what the socket takes wait in the queue; past 1 MiB the client goes.
  std::string line = "{\"cmd\":\"echo\",\"s\":\"" + std::string(60, 'q') + "\"}\n";
  std::string block;
  for (int i = 0; i < 100; i++) block += line;
  testing::internal::CaptureStderr();
  double start = tcpc::now_s();
  int rounds = 0;
  while (g_cyc_tcp_client_socket >= 0 && rounds < 10000) {
    cyc_tcp_feed(block.data(), block.size());
    rounds++;
  }
  double took = tcpc::now_s() - start;
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(-1, g_cyc_tcp_client_socket);
  EXPECT_NE(std::string::npos, err.find("[cyc tcp] dropped a client that does not read its replies")) << err;
  // A send that waited on the socket would hang here, never reaching the drop.
  printf("[tcp] %d rounds to the drop: %.3f s\n", rounds, took);
}

// ---- client files ----------------------------------------------------------------------

// With the data folder active the settings file is "config.ini" of the
// current folder, so a fresh current folder gives a fresh control folder.
struct OwnFolder : ::testing::Test {
  cyctest::TempDir tmp{"cyc_tcp"};
  std::string dir, old;
  void SetUp() override {
    char cwd[1024];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    old = cwd;
    ASSERT_FALSE(tmp.path.empty());
    dir = tmp.path;
    ASSERT_EQ(0, chdir(dir.c_str()));
    g_arcade_datos_active = 1;
  }
  void TearDown() override {
    g_arcade_datos_active = 0;
    EXPECT_EQ(0, chdir(old.c_str()));
  }
};

TEST_F(OwnFolder, PlainNamesInTheControlFolder) {
  char folder[1024], full[1024], err[512];
  cyc_tcp_control_folder(folder);
  std::string expect_dir = dir + "/control";
  EXPECT_EQ(expect_dir, folder);
  ASSERT_TRUE(cyc_tcp_client_path("screenshot", "a-b_c.1.png", full, err)) << err;
  EXPECT_EQ(expect_dir + "/a-b_c.1.png", full);
  struct stat st;
  ASSERT_EQ(0, lstat(folder, &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(0700u, st.st_mode & 0777);
  const std::string refused[] = {"/tmp/x.png", "../x.png", ".hidden", "a b", "a/b", "", "x\\y", std::string(129, 'n')};
  for (const std::string& name : refused) {
    EXPECT_FALSE(cyc_tcp_client_path("save_state", name.c_str(), full, err)) << name;
    EXPECT_EQ("save_state: path is a plain file name; files are kept in " + expect_dir, std::string(err)) << name;
  }
  EXPECT_TRUE(cyc_tcp_client_path("ring_dump", std::string(128, 'n').c_str(), full, err));
  // A link in the folder's place is no folder of this user.
  std::string aside = expect_dir + ".aside";
  rmdir(aside.c_str());
  ASSERT_EQ(0, rename(folder, aside.c_str()));
  ASSERT_EQ(0, symlink("/tmp", folder));
  EXPECT_FALSE(cyc_tcp_client_path("screenshot", "a.png", full, err));
  EXPECT_NE(std::string::npos, std::string(err).find("is not a folder of this user")) << err;
  unlink(folder);
  ASSERT_EQ(0, rename(aside.c_str(), folder));
}

double g_fake_now;
double fake_clock() { return g_fake_now; }

// The server polled until `c` has a reply line (the test is the frame loop).
std::string poll_for_line(tcpc::Client& c) {
  std::string r;
  for (int i = 0; i < 400; i++) {
    cyc_tcp_poll();
    if (c.line(&r, 0.01)) return r;
  }
  return "";
}

TEST_F(OwnFolder, ASilentClientGoesAfterTenSecondsOnlyWhileAnotherWaits) {
  g_cyc_tcp_clock = fake_clock;
  g_fake_now = 100;
  int port = tcpc::free_port();
  g_cyc_tcp_port = port;
  testing::internal::CaptureStdout();
  cyc_tcp_start();
  testing::internal::GetCapturedStdout();
  ASSERT_GE(g_cyc_tcp_listen_socket, 0);
  tcpc::Client a, b;
  ASSERT_TRUE(a.connect_to(port));
  EXPECT_EQ("{\"id\":1,\"ok\":true,\"frame\":" + std::to_string(g_cyc_frame) + "}",
            (a.send_text("{\"cmd\":\"ping\",\"id\":1}\n"), poll_for_line(a)));
  int first = g_cyc_tcp_client_socket;
  // Alone, a silent client keeps the server as long as it likes.
  g_fake_now = 1000;
  cyc_tcp_poll();
  EXPECT_EQ(first, g_cyc_tcp_client_socket);
  // A line resets its time; with another waiting it goes 10 s after it.
  g_fake_now = 2000;
  a.send_text("{\"cmd\":\"ping\",\"id\":2}\n");
  EXPECT_NE("", poll_for_line(a));
  ASSERT_TRUE(b.connect_to(port));
  testing::internal::CaptureStderr();
  g_fake_now = 2009.5;
  for (int i = 0; i < 5; i++) cyc_tcp_poll();
  EXPECT_EQ(first, g_cyc_tcp_client_socket);
  g_fake_now = 2010;
  cyc_tcp_poll();
  EXPECT_EQ("[cyc tcp] closed a client that sent no line for 10 s while another waited\n",
            testing::internal::GetCapturedStderr());
  EXPECT_TRUE(a.closed_by_peer());
  // The one waiting is served at the next poll.
  b.send_text("{\"cmd\":\"ping\",\"id\":3}\n");
  EXPECT_EQ(0u, poll_for_line(b).rfind("{\"id\":3,\"ok\":true", 0));
  cyc_tcp_close();
  g_cyc_tcp_clock = cyc_os_seconds;
  g_cyc_tcp_port = 0;
}

TEST_F(OwnFolder, EscapedNamesMeetThePlainNameRule) {
  if (g_cyc_tcp_command_count < 3) cyc_tcp_add_builtin_commands();
  int sv[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, sv));
  cyc_tcp_adopt_client(sv[0]);
  struct Case {
    const char* line;
    const char* reply;
  } cases[] = {
      {R"({"cmd":"save_state","id":4,"path":"ok\u0000.state"})", R"({"id":4,"ok":false,"err":"save_state: path"})"},
      {R"({"cmd":"ring_dump","id":5,"path":"a\u002f..\u002f..\u002fevil.txt"})",
       "{\"id\":5,\"ok\":false,\"err\":\"ring_dump: path is a plain file name; files are kept in "},
  };
  for (const Case& c : cases) {
    std::string line = std::string(c.line) + "\n";
    cyc_tcp_feed(line.data(), line.size());
    EXPECT_EQ(0u, tcpc::drain(sv[1]).rfind(c.reply, 0)) << c.line;
  }
  cyc_tcp_close_client();
  close(sv[1]);
  // Nothing was written anywhere.
  EXPECT_NE(0, access((dir + "/evil.txt").c_str(), F_OK));
  EXPECT_NE(0, access((dir + "/control/ok").c_str(), F_OK));
}

// ---- holds ------------------------------------------------------------------------------

struct Sdl : ::testing::Test {
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS));
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (g_cyc_tcp_command_count < 3) cyc_tcp_add_builtin_commands();
  }
  void TearDown() override {
    memset(g_cyc_key_holds, 0, sizeof g_cyc_key_holds);
    memset(g_cyc_button_holds, 0, sizeof g_cyc_button_holds);
    memset(g_cyc_shortcut_holds, 0, sizeof g_cyc_shortcut_holds);
    SDL_Quit();
  }
  static void run(const char* line) {
    snprintf(g_cyc_tcp_line, sizeof g_cyc_tcp_line, "%s", line);
    g_cyc_tcp_line_length = (u32)strlen(line);
    cyc_tcp_dispatch_line();
  }
  static std::vector<std::pair<Uint32, int>> keys() {
    std::vector<std::pair<Uint32, int>> v;
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYUP) == 1)
      v.push_back({e.type, (int)e.key.keysym.scancode});
    return v;
  }
};

TEST_F(Sdl, KeyHoldsPostDownAndUp) {
  using K = std::vector<std::pair<Uint32, int>>;
  run(R"({"cmd":"key","name":"Return","frames":1})");
  EXPECT_EQ((K{{SDL_KEYDOWN, SDL_SCANCODE_RETURN}}), keys());
  EXPECT_EQ(1, g_cyc_key_holds[SDL_SCANCODE_RETURN]);
  cyc_tcp_tick_holds();  // the same frame's tick: the mapping never sees the key
  EXPECT_EQ(0, g_cyc_key_holds[SDL_SCANCODE_RETURN]);
  EXPECT_EQ((K{{SDL_KEYUP, SDL_SCANCODE_RETURN}}), keys());
  run(R"({"cmd":"key","name":"F1","frames":0})");
  EXPECT_EQ(1, g_cyc_key_holds[SDL_SCANCODE_F1]);
  run(R"({"cmd":"key","name":"D","frames":99999})");
  EXPECT_EQ(36000, g_cyc_key_holds[SDL_SCANCODE_D]);
  keys();
  run(R"({"cmd":"key","name":"D","frames":5})");  // held already: only the count changes
  EXPECT_EQ(5, g_cyc_key_holds[SDL_SCANCODE_D]);
  EXPECT_TRUE(keys().empty());
  // A hold of F frames is seen by F - 1 mappings (the tick runs before them).
  for (int f : {1, 2, 5}) {
    char line[96];
    snprintf(line, sizeof line, R"({"cmd":"action","name":"left","player":2,"frames":%d})", f);
    run(line);
    int seen = 0;
    for (int frame = 0; frame < 10; frame++) {
      cyc_tcp_tick_holds();
      if (g_cyc_button_holds[1][6]) seen++;
    }
    EXPECT_EQ(f - 1, seen) << f;
  }
}

// ---- commands against the machine ---------------------------------------------------------

struct Machine : Sdl {
  int peer = -1;
  void SetUp() override {
    Sdl::SetUp();
    // The settings file, and so the control folder, in the current folder:
    // not beside the test program.
    g_arcade_datos_active = 1;
    std::vector<u8> img = tiny_cart();
    ASSERT_TRUE(cyc_machine_load_cart(img.data(), img.size()));
    cyc_machine_power_on(0);
    int sv[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, sv));
    cyc_tcp_adopt_client(sv[0]);
    peer = sv[1];
  }
  void TearDown() override {
    g_arcade_datos_active = 0;
    cyc_tcp_close_client();
    close(peer);
    Sdl::TearDown();
  }
  std::string ask(const char* line) {
    run(line);
    return tcpc::drain(peer);
  }
};

TEST_F(Machine, ReadRamGivesTheBusBytesWithinItsLimits) {
  for (int i = 0; i < 16; i++) g_cyc_hw.ram[i] = (u8)(0xA0 + i);
  g_cyc_hw.ram[0x7FE] = 0x5A;
  g_cyc_hw.ram[0x7FF] = 0x3C;
  // The end of RAM, then its mirror at $0800.
  EXPECT_EQ("{\"id\":2,\"ok\":true,\"hex\":\"5A3CA0A1A2A3A4A5\"}\n", ask(R"({"cmd":"read_ram","id":2,"addr":2046,"len":8})"));
  std::string rom = ask(R"({"cmd":"read_ram","addr":0xFFFE,"len":2})");
  EXPECT_EQ("{\"id\":0,\"ok\":true,\"hex\":\"00C0\"}\n", rom);
  const char* refused[] = {R"({"cmd":"read_ram","addr":0xFFFF,"len":2})", R"({"cmd":"read_ram","len":0})",
                           R"({"cmd":"read_ram","len":4097})", R"({"cmd":"read_ram","addr":-1})"};
  for (const char* r : refused)
    EXPECT_EQ("{\"id\":0,\"ok\":false,\"err\":\"read_ram: addr, len (<= 4096)\"}\n", ask(r)) << r;
  EXPECT_EQ(25u + 8192 + 3, ask(R"({"cmd":"read_ram","len":4096})").size());
}

// On a full disk (names in the control folder linked into a full tmpfs)
// screenshot and ring_dump say so on stderr and in the reply, an older file
// stays whole and no cut or temporary file is left.
TEST_F(Machine, FailedWritesAreRepliedAndLeaveNoCutFile) {
  cyctest::FullDisk disk;
  REQUIRE_FULL_DISK(disk);
  char folder[1024], full[1024], err[512];
  ASSERT_TRUE(cyc_tcp_client_path("screenshot", "full_shot.png", full, err)) << err;
  cyc_tcp_control_folder(folder);
  const std::string shot = std::string(folder) + "/full_shot.png", ring = std::string(folder) + "/full_ring.txt";
  ASSERT_TRUE(cyctest::write_file(disk.dir + "/shot.png", "old"));
  unlink(shot.c_str());
  unlink(ring.c_str());
  ASSERT_EQ(0, symlink((disk.dir + "/shot.png").c_str(), shot.c_str()));
  ASSERT_EQ(0, symlink((disk.dir + "/ring.txt").c_str(), ring.c_str()));
  disk.fill();
  for (int i = 0; i < 256 * 240; i++) g_cyc_picture[i] = (u16)(i & 0x3F);
  g_cyc_frame_serial++;
  cyc_run_frame();
  testing::internal::CaptureStderr();
  EXPECT_EQ("{\"id\":4,\"ok\":false,\"err\":\"cannot write the file\"}\n",
            ask(R"({"cmd":"screenshot","id":4,"path":"full_shot.png"})"));
  EXPECT_EQ("{\"id\":5,\"ok\":false,\"err\":\"cannot write the file\"}\n",
            ask(R"({"cmd":"ring_dump","id":5,"path":"full_ring.txt"})"));
  EXPECT_EQ("cannot write " + shot + "\ncannot write " + ring + "\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ("old", cyctest::read_text(disk.dir + "/shot.png"));
  EXPECT_NE(0, access((disk.dir + "/ring.txt").c_str(), F_OK));
  unlink((disk.dir + "/.fill").c_str());
  unlink((disk.dir + "/shot.png").c_str());
  unlink(shot.c_str());
  unlink(ring.c_str());
}

TEST_F(Machine, PictureScreenshotDecodesToThePresentedPicture) {
  for (int i = 0; i < 256 * 240; i++) g_cyc_picture[i] = (u16)((i / 256 + i % 256) & 0x3F);
  g_cyc_frame_serial++;
  std::string r = ask(R"({"cmd":"screenshot","id":4,"path":"tcp_picture.png"})");
  char folder[1024];
  cyc_tcp_control_folder(folder);
  std::string path = std::string(folder) + "/tcp_picture.png";
  EXPECT_EQ("{\"id\":4,\"ok\":true,\"path\":\"" + path + "\",\"size\":[256,240]}\n", r);
  int w = 0, h = 0, comp = 0;
  unsigned char* px = stbi_load(path.c_str(), &w, &h, &comp, 3);
  ASSERT_NE(nullptr, px);
  ASSERT_EQ(256, w);
  ASSERT_EQ(240, h);
  int pw = 0, ph = 0;
  const u32* want = cyc_present_frame_picture(&pw, &ph);
  int bad = 0;
  for (int i = 0; i < w * h; i++) {
    u32 c = (u32)px[3 * i] << 16 | (u32)px[3 * i + 1] << 8 | px[3 * i + 2];
    if (c != (want[i] & 0xFFFFFF)) bad++;
  }
  stbi_image_free(px);
  EXPECT_EQ(0, bad);
  EXPECT_EQ("{\"id\":0,\"ok\":false,\"err\":\"screenshot: path is a plain file name; files are kept in " +
                std::string(folder) + "\"}\n",
            ask(R"({"cmd":"screenshot","path":"/tmp/x.png"})"));
  EXPECT_EQ("{\"id\":0,\"ok\":false,\"err\":\"screenshot: layer is picture (the game alone) or ui (what the window "
            "presents)\"}\n",
            ask(R"({"cmd":"screenshot","layer":"all","path":"a.png"})"));
}

TEST_F(Machine, ANewerUiScreenshotAnswersThePendingOne) {
  EXPECT_EQ("", ask(R"({"cmd":"screenshot","id":1,"layer":"ui","path":"u1.png"})"));
  EXPECT_EQ("{\"id\":1,\"ok\":false,\"err\":\"screenshot: replaced by a newer request\"}\n",
            ask(R"({"cmd":"screenshot","id":2,"layer":"ui","path":"u2.png"})"));
  g_cyc_screenshot_reply_id = -1;
}

// ---- the window loop with real sockets -----------------------------------------------------

struct Timing {
  double last = 0, longest = 0;
  int frames = 0;
} g_timing;

void timing_after_frame(void*) {
  double t = tcpc::now_s();
  // The first iterations set up the window and the audio device.
  if (g_timing.last > 0 && g_timing.frames > 5) g_timing.longest = std::max(g_timing.longest, t - g_timing.last);
  g_timing.last = t;
  g_timing.frames++;
}

struct WindowLoop : ::testing::Test {
  CycGameDesc desc = {};
  int port = -1;
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    desc.after_frame = timing_after_frame;
    desc.audio_rate = 48000;
    g_cyc_host_game_desc = &desc;
    g_cyc_hidden = 1;
    g_cyc_uncapped = 0;
    g_cyc_config_path[0] = 0;
    g_arcade_menu_mode = 0;
    g_arcade_start_mode = -1;
    g_cyc_virtual_pad_path = nullptr;
    g_timing = Timing{};
    std::vector<u8> img = tiny_cart();
    ASSERT_TRUE(cyc_machine_load_cart(img.data(), img.size()));
    cyc_machine_power_on(0);
    cyc_view_init();
    port = tcpc::free_port();
    g_cyc_tcp_port = port;
  }
  void TearDown() override {
    g_cyc_tcp_port = 0;
    g_cyc_host_game_desc = nullptr;
    g_cyc_exit_after = -1;
  }
};

TEST_F(WindowLoop, AFloodingClientIsDroppedAndTheLoopKeepsItsPace) {
  g_cyc_exit_after = 60 * 20;  // the quit below ends it much sooner
  std::atomic<bool> dropped{false}, answered{false};
  std::atomic<double> rtt_mean{0}, rtt_max{0};
  std::thread tool([&] {
    tcpc::Client flood;
    if (!flood.connect_to(port, 20, 4096)) return;
    std::string block;
    for (int i = 0; i < 200; i++) block += "{\"cmd\":\"ping\",\"id\":1}\n";
    double end = tcpc::now_s() + 30;
    while (tcpc::now_s() < end) {
      ssize_t n = send(flood.fd, block.data(), block.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && errno != EAGAIN) break;  // the server hung up
      if (n < 0) usleep(1000);
    }
    dropped = tcpc::now_s() < end;
    flood.hang_up();
    tcpc::Client c;
    if (!c.connect_to(port)) return;
    double sum = 0, worst = 0;
    const int n = 60;
    for (int i = 0; i < n; i++) {
      // Spaced out, so that a ping waits for the next poll like a tool's would.
      usleep(3000 + 1000 * (i % 11));
      double t0 = tcpc::now_s();
      std::string r = c.ask("{\"cmd\":\"ping\",\"id\":3}");
      double dt = tcpc::now_s() - t0;
      if (r.rfind("{\"id\":3,\"ok\":true,\"frame\":", 0) != 0) return;
      sum += dt;
      worst = std::max(worst, dt);
    }
    rtt_mean = sum / n;
    rtt_max = worst;
    answered = c.ask("{\"cmd\":\"quit\",\"id\":9}") == "{\"id\":9,\"ok\":true}";
  });
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  int rc = cyc_window_run("tiny", 1);
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  tool.join();
  EXPECT_EQ(CYC_WINDOW_CLOSED, rc);
  EXPECT_NE(std::string::npos, out.find("[cyc tcp] listening on 127.0.0.1:" + std::to_string(port))) << out;
  EXPECT_TRUE(dropped.load());
  EXPECT_NE(std::string::npos, err.find("[cyc tcp] dropped a client that does not read its replies")) << err;
  EXPECT_TRUE(answered.load());
  EXPECT_LT(g_timing.frames, 60 * 20);
  // 60 Hz pacing: 16.6 ms. A loop that waited for the client to read would
  // stop for good; the bound leaves room for a loaded machine.
  EXPECT_LT(g_timing.longest, 1.0);
  printf("longest loop iteration under flood: %.1f ms over %d frames; ping round trip mean %.2f ms, max %.2f ms\n",
         g_timing.longest * 1000, g_timing.frames, rtt_mean.load() * 1000, rtt_max.load() * 1000);
  RecordProperty("longest_iteration_ms", (int)(g_timing.longest * 1000));
  // The listener and the client are closed at the end.
  EXPECT_EQ(-1, g_cyc_tcp_listen_socket);
  EXPECT_EQ(-1, g_cyc_tcp_client_socket);
}

TEST_F(WindowLoop, TheTableIsFilledOncePerProcess) {
  g_cyc_exit_after = 2;
  testing::internal::CaptureStdout();
  cyc_window_run("tiny", 1);
  int first = g_cyc_tcp_command_count;
  cyc_machine_power_on(0);
  g_cyc_tcp_port = tcpc::free_port();
  cyc_window_run("tiny", 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(first, g_cyc_tcp_command_count);
  int help = 0;
  for (int i = 0; i < g_cyc_tcp_command_count; i++) help += strcmp(g_cyc_tcp_commands[i].name, "help") == 0;
  EXPECT_EQ(1, help);
}

TEST_F(OwnFolder, PortChoiceAndPortsOutsideTheRange) {
  g_cyc_tcp_port = 70000;
  testing::internal::CaptureStderr();
  cyc_tcp_start();
  EXPECT_EQ("[cyc tcp] cannot listen on port 70000\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ(-1, g_cyc_tcp_listen_socket);
  // Negative: no server, no message; the environment is read when "--tcp" is absent.
  g_cyc_tcp_port = 0;
  setenv("ZOVOVARIV_OVU_DEV", "-1", 1);
  EXPECT_EQ(-1, cyc_tcp_choose_port());
  setenv("ZOVOVARIV_OVU_DEV", "4399", 1);
  EXPECT_EQ(4399, cyc_tcp_choose_port());
  g_cyc_tcp_port = 4400;
  EXPECT_EQ(4400, cyc_tcp_choose_port());
  unsetenv("ZOVOVARIV_OVU_DEV");
  g_cyc_tcp_port = 0;
  // "debug.ini" beside the default settings file turns the server on at 4370.
  EXPECT_STREQ("config.ini", cyc_config_path());
  std::string marker = dir + "/debug.ini";
  EXPECT_EQ(0, cyc_tcp_choose_port());
  FILE* f = fopen(marker.c_str(), "w");
  ASSERT_NE(nullptr, f);
  fclose(f);
  EXPECT_EQ(4370, cyc_tcp_choose_port());
  unlink(marker.c_str());
}

}  // namespace

// The control server of the program itself: real sockets on 127.0.0.1
// against a hidden window under SDL's dummy drivers, on a test ROM and on
// the synthetic demo disk.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "tests/host/program_run.h"
#include "tests/host/tcp_client.h"
#include "tests/support/testroms.h"

namespace {

using tcpc::Client;

// The program's own control folder: beside its copy in this test's folder.
const std::string& control_dir() {
  static const std::string dir = progrun::own_program().substr(0, progrun::own_program().rfind('/')) + "/control";
  return dir;
}

// The program on `image` with the server on a free port; the settings file
// in a fresh folder.
struct Running {
  tcpc::Program program;
  int port = -1;
  std::string dir;

  bool start(const std::string& image, std::vector<std::string> extra = {}) {
    dir = progrun::temp_dir();
    port = tcpc::free_port();
    std::vector<std::string> args = {progrun::own_program(), image, "--hidden", "--tcp", std::to_string(port),
                                     "--config", dir + "/config.ini"};
    args.insert(args.end(), extra.begin(), extra.end());
    return program.start(args, {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}, {"VADOROVOV_NO_LAUNCHER", "1"}},
                         dir + "/log");
  }
  std::string out() { return progrun::slurp(program.out_path); }
  std::string err() { return progrun::slurp(program.err_path); }
  // "quit" replies, then the program ends with exit code 0.
  void quit(Client& c) {
    EXPECT_EQ("{\"id\":9,\"ok\":true}", c.ask("{\"cmd\":\"quit\",\"id\":9}"));
    EXPECT_EQ(0, program.wait(20)) << err();
  }
};

// Pings until the window has run `frames` more frames (replies in one poll
// can all come from one frame).
long frame_of(const std::string& r) {
  size_t at = r.find("\"frame\":");
  return at == std::string::npos ? -1 : atol(r.c_str() + at + 8);
}
// Judged by the frame count alone; the time bound only keeps a stopped
// program from hanging the test, however slowly a loaded machine runs it.
void wait_frames(Client& c, int frames) {
  long start = frame_of(c.ask(R"({"cmd":"ping"})"));
  double give_up = tcpc::now_s() + 120;
  for (;;) {
    long now = frame_of(c.ask(R"({"cmd":"ping"})"));
    if (now < 0 || now >= start + frames || tcpc::now_s() > give_up) return;
    usleep(2000);
  }
}

// The menu is open after a few more polls. The paused game's frame counter
// stands still, so the wait is counted in pings (one a poll).
bool menu_opened(Client& c) {
  std::string state;
  for (int i = 0; i < 40; i++) {
    state = c.ask(R"({"cmd":"state"})");
    if (i >= 10 && state.find("\"menu_open\":true") != std::string::npos) return true;
    usleep(20000);
  }
  return false;
}

bool replied_ok(const std::string& r, int id) {
  return r.rfind("{\"id\":" + std::to_string(id) + ",\"ok\":true", 0) == 0;
}

#define REQUIRE_PROGRAM() ASSERT_EQ(0, access(progrun::k_program.c_str(), X_OK)) << "build the program first"

// The program on nestest with a client connected: `run` and `c`.
#define START_ON_NESTEST(...)                                   \
  REQUIRE_PROGRAM();                                            \
  CYC_TESTROM_OR_SKIP(rom, "other/nestest.nes");                \
  Running run;                                                  \
  const std::vector<std::string> extra_args = {__VA_ARGS__};    \
  ASSERT_TRUE(run.start(rom, extra_args));                      \
  Client c;                                                     \
  ASSERT_TRUE(c.connect_to(run.port)) << run.err()

// The protocol: help, ids, errors, framing, backlog, web requests, other
// users, clients that vanish, quit.
TEST(TcpProgram, ProtocolOverRealSockets) {
  START_ON_NESTEST();
  std::string r = c.ask("{\"cmd\":\"ping\",\"id\":1}");
  EXPECT_TRUE(std::regex_match(r, std::regex(R"(\{"id":1,"ok":true,"frame":[0-9]+\})"))) << r;
  EXPECT_NE(std::string::npos, run.out().find("[cyc tcp] listening on 127.0.0.1:" + std::to_string(run.port)));

  // A bare "help" lists the 19 rows in order, with id 0.
  r = c.ask("help");
  std::vector<std::string> names;
  std::regex name_re("\\{\"name\":\"([a-z_]+)\",\"summary\":\"[^\"]*\"\\}");
  for (std::sregex_iterator it(r.begin(), r.end(), name_re), end; it != end; ++it) names.push_back((*it)[1]);
  const std::vector<std::string> want = {"ping",       "zapper",   "state",     "key",        "pad",
                                         "action",     "disk",     "menu",      "hle",        "screenshot",
                                         "read_ram",   "ring_dump", "save_state", "load_state", "video",
                                         "window_size", "mod_stats", "quit",      "help"};
  EXPECT_EQ(want, names) << r;
  EXPECT_EQ(0u, r.rfind("{\"id\":0,\"ok\":true,\"commands\":[{\"name\":\"ping\",\"summary\":\"liveness; the frame counter\"}", 0)) << r;

  EXPECT_EQ("{\"id\":5,\"ok\":false,\"err\":\"unknown command (try help)\"}", c.ask("{\"cmd\":\"nope\",\"id\":5}"));
  EXPECT_TRUE(replied_ok(c.ask("{\"cmd\":\"ping\",\"id\":\"12\"}"), 12));
  EXPECT_TRUE(replied_ok(c.ask("{\"cmd\":\"ping\",\"id\":0x10}"), 16));

  // Two commands in one packet: two replies in order, in one frame.
  std::string a, b;
  ASSERT_TRUE(c.send_text("{\"cmd\":\"ping\",\"id\":21}\n{\"cmd\":\"ping\",\"id\":22}\n"));
  ASSERT_TRUE(c.line(&a));
  ASSERT_TRUE(c.line(&b));
  ASSERT_TRUE(replied_ok(a, 21)) << a;
  ASSERT_TRUE(replied_ok(b, 22)) << b;
  EXPECT_EQ(a.substr(a.find("\"frame\"")), b.substr(b.find("\"frame\"")));

  // A 10,000-byte line is refused, not cut and run.
  EXPECT_EQ("{\"id\":7,\"ok\":false,\"err\":\"line too long\"}",
            c.ask("{\"cmd\":\"quit\",\"id\":7,\"x\":\"" + std::string(10000 - 30, 'x') + "\"}"));
  EXPECT_TRUE(run.program.running());

  // A second client waits in the backlog until the first leaves.
  Client second;
  ASSERT_TRUE(second.connect_to(run.port));
  ASSERT_TRUE(second.send_text("{\"cmd\":\"ping\",\"id\":2}\n"));
  std::string none;
  EXPECT_FALSE(second.line(&none, 0.5)) << none;
  c.hang_up();
  ASSERT_TRUE(second.line(&r));
  EXPECT_TRUE(replied_ok(r, 2)) << r;
  second.hang_up();

  // A browser's POST with headers and a quit body closes that connection unrun.
  Client web;
  ASSERT_TRUE(web.connect_to(run.port));
  ASSERT_TRUE(web.send_text("POST / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(run.port) +
                            "\r\nContent-Type: text/plain\r\nContent-Length: 15\r\n\r\n{\"cmd\":\"quit\"}\n"));
  EXPECT_TRUE(web.closed_by_peer());
  EXPECT_EQ("", web.pending);
  web.hang_up();

  // A client of another user is refused (root can switch a child's uid).
  if (geteuid() == 0) {
    pid_t pid = fork();
    if (pid == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
      Client other;
      if (!other.connect_to(run.port, 5)) _exit(4);
      other.send_text("{\"cmd\":\"ping\",\"id\":1}\n");
      _exit(other.closed_by_peer() && other.pending.empty() ? 0 : 1);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
    EXPECT_NE(std::string::npos, run.err().find("[cyc tcp] refused a client of user 65534")) << run.err();
  }

  // A client killed while its replies are being sent leaves the program running.
  pid_t pid = fork();
  if (pid == 0) {
    Client k;
    if (!k.connect_to(run.port, 5)) _exit(4);
    std::string many;
    for (int i = 0; i < 300; i++) many += "help\n";
    k.send_text(many);
    std::string first;
    k.line(&first);
    kill(getpid(), SIGKILL);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFSIGNALED(st));

  Client last;
  ASSERT_TRUE(last.connect_to(run.port));
  EXPECT_TRUE(replied_ok(last.ask("{\"cmd\":\"ping\",\"id\":3}"), 3));
  EXPECT_TRUE(run.program.running());
  run.quit(last);
}

// Every command on a cartridge.
TEST(TcpProgram, CommandsOnACartridge) {
  START_ON_NESTEST("--zapper-port", "2");
  auto ask = [&](const std::string& line) { return c.ask(line); };

  // read_ram gives the program ROM at $C000 (NROM-128) and keeps its limits.
  std::vector<uint8_t> image = cyctest::read_file(rom);
  ASSERT_GT(image.size(), 32u);
  std::string hex;
  for (int i = 0; i < 16; i++) {
    char b[3];
    snprintf(b, sizeof b, "%02X", image[16 + i]);
    hex += b;
  }
  EXPECT_EQ("{\"id\":1,\"ok\":true,\"hex\":\"" + hex + "\"}", ask(R"({"cmd":"read_ram","id":1,"addr":0xC000,"len":16})"));
  EXPECT_EQ("{\"id\":0,\"ok\":false,\"err\":\"read_ram: addr, len (<= 4096)\"}", ask(R"({"cmd":"read_ram","addr":0xFFFF,"len":2})"));
  EXPECT_TRUE(replied_ok(ask(R"({"cmd":"read_ram","addr":0xFFFE,"len":2})"), 0));

  // pad presses A and Start on the virtual controller, which joins the table.
  EXPECT_EQ("{\"id\":0,\"ok\":true}", ask(R"({"cmd":"pad","buttons":"a+start","frames":600})"));
  EXPECT_EQ("{\"id\":0,\"ok\":false,\"err\":\"pad: unknown button names\"}", ask(R"({"cmd":"pad","buttons":"lefty+"})"));
  EXPECT_EQ("{\"id\":0,\"ok\":false,\"err\":\"pad: unknown button names\"}", ask(R"({"cmd":"pad","buttons":"none"})"));
  EXPECT_NE(std::string::npos, ask(R"({"cmd":"pad"})").find("pad: buttons is SDL controller button names"));
  wait_frames(c, 2);
  std::string state = ask(R"({"cmd":"state","id":4})");
  EXPECT_NE(std::string::npos, state.find("\"buttons\":65}")) << state;  // A (bit 0) and Start (bit 6)
  EXPECT_TRUE(std::regex_match(
      state, std::regex(R"(\{"id":4,"ok":true,"frame":[0-9]+,"menu_open":false,"fds":false,"side":-1,"sides":0,)"
                        R"("motor":false,"writing":false,"toast":\{"visible":false,"title":"","body":""\},"hle":"",)"
                        R"("disk_save":"","disk_binding":"[^"]*","picture":\[256,240\],"dev_ui":false,)"
                        R"("morvex_ui":true,"native":(true|false),"vsync_requested":(true|false),)"
                        R"("vsync_active":(true|false),"pads":\[\{"guid":"[0-9a-f]+","buttons":65\}\]\})")))
      << state;

  // key, action.
  EXPECT_EQ("{\"id\":0,\"ok\":true}", ask(R"({"cmd":"key","name":"Return","frames":1})"));
  EXPECT_NE(std::string::npos, ask(R"({"cmd":"key","name":"NoSuchKey"})").find("key: name must be an SDL key name"));
  EXPECT_EQ("{\"id\":0,\"ok\":true}", ask(R"({"cmd":"action","name":"menu","frames":2})"));
  // Closed again: the paused game would stop the frame waits below.
  EXPECT_TRUE(menu_opened(c));
  EXPECT_EQ("{\"id\":0,\"ok\":true,\"open\":false}", ask(R"({"cmd":"menu","open":false})"));
  EXPECT_EQ("{\"id\":0,\"ok\":true}", ask(R"({"cmd":"action","name":"b","player":2})"));
  const std::string action_err =
      "{\"id\":0,\"ok\":false,\"err\":\"action: a shortcut (disk, menu, fast_forward, screenshot, fullscreen) or a "
      "button (a ... right)\"}";
  EXPECT_EQ(action_err, ask(R"({"cmd":"action","name":"a","player":3})"));
  EXPECT_EQ(action_err, ask(R"({"cmd":"action","name":"jump"})"));
  EXPECT_EQ("{\"id\":0,\"ok\":false,\"err\":\"action: name\"}", ask(R"({"cmd":"action","name":5})"));

  // disk on a cartridge.
  EXPECT_EQ("{\"id\":0,\"ok\":false,\"err\":\"disk: not a disk program\"}", ask(R"({"cmd":"disk","do":"eject"})"));

  // hle: an unknown value is the game's default, stored as such.
  EXPECT_TRUE(replied_ok(ask(R"({"cmd":"hle","axis":"fast-load","value":"on"})"), 0));
  EXPECT_NE(std::string::npos, progrun::slurp(run.dir + "/config.ini").find("FastLoad = on"));
  EXPECT_TRUE(replied_ok(ask(R"({"cmd":"hle","axis":"fast-load","value":"maybe"})"), 0));
  EXPECT_NE(std::string::npos, progrun::slurp(run.dir + "/config.ini").find("FastLoad = default"));
  EXPECT_EQ("{\"id\":0,\"ok\":false,\"err\":\"hle: unknown axis\"}", ask(R"({"cmd":"hle","axis":"turbo","value":"on"})"));
  EXPECT_NE(std::string::npos, ask(R"({"cmd":"hle","axis":"auto-swap"})").find("hle: axis (auto-swap, fast-load, ...)"));

  // video: 16x9 is 16:9; the reply still shows the width in force.
  std::string v = ask(R"({"cmd":"video","mode":"16x9"})");
  EXPECT_TRUE(std::regex_match(v, std::regex(R"(\{"id":0,"ok":true,"mode":"16:9","width":256,"native_x0":0,"drawable":\[[0-9]+,[0-9]+\],"compositor":false\})"))) << v;
  wait_frames(c, 2);
  v = ask(R"({"cmd":"video"})");
  EXPECT_NE(std::string::npos, v.find("\"mode\":\"16:9\",\"width\":4")) << v;  // 426 or so
  EXPECT_NE(std::string::npos, ask(R"({"cmd":"video","mode":"wide"})").find("video: mode is stock"));
  ask(R"({"cmd":"video","mode":"stock"})");
  wait_frames(c, 2);

  // window_size.
  EXPECT_EQ("{\"id\":0,\"ok\":false,\"err\":\"window_size: w, h\"}", ask(R"({"cmd":"window_size","w":63,"h":480})"));
  EXPECT_EQ("{\"id\":0,\"ok\":true}", ask(R"({"cmd":"window_size","w":640,"h":480})"));

  // zapper: aim, trigger and the mouse.
  std::string z = ask(R"({"cmd":"zapper","x":100,"y":50,"trigger":true})");
  EXPECT_TRUE(std::regex_match(z, std::regex(R"(\{"id":0,"ok":true,"port":2,"aim":\[100,50\],"trigger":true,"light":(true|false),"mouse":false,"mouse_enabled":(true|false),"crosshair":(true|false),"picture_width":256,"native_origin":0\})"))) << z;
  z = ask(R"({"cmd":"zapper","window_x":5,"x":7})");  // the window point needs both coordinates
  EXPECT_NE(std::string::npos, z.find("\"aim\":[7,50]")) << z;
  z = ask(R"({"cmd":"zapper","x":300})");
  EXPECT_NE(std::string::npos, z.find("\"aim\":[-1,-1]")) << z;
  z = ask(R"({"cmd":"zapper","mouse":true})");
  EXPECT_NE(std::string::npos, z.find("\"mouse\":true")) << z;

  // Files: kept as plain names in the control folder; the replies carry the full path.
  const std::string tag = std::to_string(getpid());
  std::string shot = "cart_" + tag + ".png";
  EXPECT_EQ("{\"id\":6,\"ok\":true,\"path\":\"" + control_dir() + "/" + shot + "\",\"size\":[256,240]}",
            ask("{\"cmd\":\"screenshot\",\"id\":6,\"path\":\"" + shot + "\"}"));
  EXPECT_EQ("{\"id\":0,\"ok\":false,\"err\":\"screenshot: path is a plain file name; files are kept in " + control_dir() + "\"}",
            ask(R"({"cmd":"screenshot","path":"/tmp/x.png"})"));
  EXPECT_EQ("{\"id\":0,\"ok\":false,\"err\":\"load_state: path is a plain file name; files are kept in " + control_dir() + "\"}",
            ask(R"({"cmd":"load_state","path":"../config.ini"})"));
  EXPECT_EQ("{\"id\":0,\"ok\":false,\"err\":\"save_state: path\"}", ask(R"({"cmd":"save_state"})"));

  std::string ring = "ring_" + tag + ".txt";
  EXPECT_EQ("{\"id\":0,\"ok\":true,\"path\":\"" + control_dir() + "/" + ring + "\"}",
            ask("{\"cmd\":\"ring_dump\",\"path\":\"" + ring + "\"}"));
  EXPECT_FALSE(progrun::slurp(control_dir() + "/" + ring).empty());

  std::string st = "cart_" + tag + ".state";
  std::string saved = ask("{\"cmd\":\"save_state\",\"id\":11,\"path\":\"" + st + "\"}");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(saved, m, std::regex(R"re(\{"id":11,"ok":true,"frame":([0-9]+),"path":"(.*)"\})re"))) << saved;
  const std::string frame = m[1];
  EXPECT_EQ(control_dir() + "/" + st, std::string(m[2]));
  wait_frames(c, 5);
  EXPECT_EQ("{\"id\":12,\"ok\":true,\"frame\":" + frame + ",\"path\":\"" + control_dir() + "/" + st + "\"}",
            ask("{\"cmd\":\"load_state\",\"id\":12,\"path\":\"" + st + "\"}"));
  std::string missing = ask("{\"cmd\":\"load_state\",\"path\":\"none_" + tag + ".state\"}");
  EXPECT_EQ(0u, missing.rfind("{\"id\":0,\"ok\":false,\"err\":", 0)) << missing;

  EXPECT_EQ(0u, ask(R"({"cmd":"mod_stats"})")
                    .rfind("{\"id\":0,\"ok\":true,\"hook_sites\":0,\"armed\":false,\"fired\":0,\"handled\":0,"
                           "\"mismatched\":0,\"scopes\":0,\"calls\":0,\"call_cycles\":0,\"call_failures\":0,\"composed\":",
                           0));
  unlink((control_dir() + "/" + shot).c_str());
  unlink((control_dir() + "/" + ring).c_str());
  unlink((control_dir() + "/" + st).c_str());
  run.quit(c);
}

// The pause menu through the server, and its screenshot of the window.
TEST(TcpProgram, MenuAndWindowScreenshot) {
  START_ON_NESTEST();
  // A shortcut held for five frames (four mappings) opens the menu once: a
  // toggle each frame would leave it closed.
  EXPECT_EQ("{\"id\":0,\"ok\":true}", c.ask(R"({"cmd":"action","name":"menu","frames":5})"));
  EXPECT_TRUE(menu_opened(c));
  EXPECT_EQ("{\"id\":0,\"ok\":true,\"open\":false}", c.ask(R"({"cmd":"menu","open":false})"));
  EXPECT_EQ("{\"id\":0,\"ok\":true,\"open\":true}", c.ask(R"({"cmd":"menu","open":true})"));
  // Opening an open menu leaves it open; a move keeps it open.
  EXPECT_EQ("{\"id\":2,\"ok\":true,\"open\":true}", c.ask(R"({"cmd":"menu","open":true,"id":2})"));
  EXPECT_EQ("{\"id\":0,\"ok\":true,\"open\":true}", c.ask(R"({"cmd":"menu","nav":"down"})"));
  EXPECT_EQ("{\"id\":0,\"ok\":false,\"err\":\"menu: nav is toggle, back, up, down, left, right or accept\"}",
            c.ask(R"({"cmd":"menu","nav":"sideways"})"));
  // "ui" replies only after the next presented frame: the ping sent behind it answers first.
  const std::string name = "menu_" + std::to_string(getpid()) + ".png";
  ASSERT_TRUE(c.send_text("{\"cmd\":\"screenshot\",\"id\":8,\"layer\":\"ui\",\"path\":\"" + name +
                          "\"}\n{\"cmd\":\"ping\",\"id\":3}\n"));
  std::string first, second;
  ASSERT_TRUE(c.line(&first));
  ASSERT_TRUE(c.line(&second));
  EXPECT_TRUE(replied_ok(first, 3)) << first;
  EXPECT_TRUE(std::regex_match(second, std::regex("\\{\"id\":8,\"ok\":true,\"path\":\"" + control_dir() + "/" + name +
                                                  "\",\"size\":\\[[0-9]+,[0-9]+\\]\\}")))
      << second;
  std::string png = progrun::slurp(control_dir() + "/" + name);
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(0, memcmp(png.data(), "\x89PNG", 4));
  EXPECT_EQ("{\"id\":0,\"ok\":true,\"open\":false}", c.ask(R"({"cmd":"menu","open":false})"));
  run.quit(c);
}

// The drive through the server on the demo disk.
TEST(TcpProgram, DiskCommandsOnTheDemoDisk) {
  REQUIRE_PROGRAM();
  const std::string d = progrun::temp_dir() + "/d";
  ASSERT_EQ(0, std::system(("'" CYC_BINARY_DIR "/tests/tools/make_disk' '" + d + "'").c_str()));
  Running run;
  ASSERT_TRUE(run.start(d + "/demo.fds", {"--fds-bios", d + "/bios.rom"}));
  Client c;
  ASSERT_TRUE(c.connect_to(run.port)) << run.err();
  std::string state = c.ask(R"({"cmd":"state"})");
  EXPECT_NE(std::string::npos, state.find("\"fds\":true,\"side\":0,\"sides\":1,")) << state;
  const std::string refused = "{\"id\":0,\"ok\":false,\"err\":\"disk: refused (see the drive state)\"}";
  EXPECT_EQ(refused, c.ask(R"({"cmd":"disk","do":"choose"})"));  // no side
  EXPECT_EQ(refused, c.ask(R"({"cmd":"disk","do":"insert","side":-1})"));
  EXPECT_EQ("{\"id\":0,\"ok\":false,\"err\":\"disk: do is press, choose, eject or insert\"}",
            c.ask(R"({"cmd":"disk","do":"flip"})"));

  auto side = [&] {
    std::smatch m;
    std::string s = c.ask(R"({"cmd":"state"})");
    return std::regex_search(s, m, std::regex(R"("side":(-?[0-9]+),)")) ? std::stoi(m[1]) : -99;
  };
  const std::string ok = "{\"id\":0,\"ok\":true}";
  // The first press only shows the drive; choosing the side that is in does the same.
  EXPECT_EQ(ok, c.ask(R"({"cmd":"disk","do":"press"})"));
  EXPECT_EQ(ok, c.ask(R"({"cmd":"disk","do":"choose","side":0})"));
  EXPECT_EQ(refused, c.ask(R"({"cmd":"disk","do":"choose","side":1})"));  // one side only
  EXPECT_EQ(0, side());
  EXPECT_NE(std::string::npos, run.out().find("disk action: peek (side 0, target -1)")) << run.out();

  EXPECT_EQ(ok, c.ask(R"({"cmd":"disk","do":"eject","id":0})"));
  EXPECT_EQ(-1, side());
  EXPECT_EQ(refused, c.ask(R"({"cmd":"disk","do":"eject"})"));  // the drive is empty
  EXPECT_EQ(refused, c.ask(R"({"cmd":"disk","do":"insert","side":1})"));
  EXPECT_EQ(ok, c.ask(R"({"cmd":"disk","do":"insert","side":0})"));
  EXPECT_EQ(0, side());
  EXPECT_EQ(refused, c.ask(R"({"cmd":"disk","do":"insert","side":0})"));  // a side is in

  // Pressing again while the drive is shown swaps: out now, the next side in
  // some frames later ("do" defaults to press).
  int out_side = 0;
  for (int i = 0; i < 3 && out_side == 0; i++) {
    EXPECT_EQ(ok, c.ask(R"({"cmd":"disk"})"));
    out_side = side();
  }
  EXPECT_EQ(-1, out_side);
  EXPECT_NE(std::string::npos, run.out().find("disk action: swap (side -1, target 0)")) << run.out();
  wait_frames(c, 40);
  EXPECT_EQ(0, side());

  // A save state of the disk program, then back to it.
  const std::string st = "disk_" + std::to_string(getpid()) + ".state";
  std::string saved = c.ask("{\"cmd\":\"save_state\",\"path\":\"" + st + "\"}");
  EXPECT_TRUE(replied_ok(saved, 0)) << saved;
  EXPECT_EQ(ok, c.ask(R"({"cmd":"disk","do":"eject"})"));
  std::string loaded = c.ask("{\"cmd\":\"load_state\",\"path\":\"" + st + "\"}");
  EXPECT_TRUE(replied_ok(loaded, 0)) << loaded;
  EXPECT_EQ(0, side());
  unlink((control_dir() + "/" + st).c_str());
  run.quit(c);
}

// "quit" replies, then the window ends with exit 0 and writes the disk save
// of the side the program changed.
TEST(TcpProgram, QuitWritesTheDiskSave) {
  REQUIRE_PROGRAM();
  const std::string d = progrun::disk_material();
  ASSERT_FALSE(d.empty()) << "tests/tools/make_disk did not run";
  Running run;
  const std::string save = progrun::temp_dir() + "/w.fdssave";
  ASSERT_TRUE(run.start(d + "/write.fds", {"--fds-bios", d + "/bios.rom", "--save-file", save}));
  Client c;
  ASSERT_TRUE(c.connect_to(run.port)) << run.err();
  // The program writes its side; the change waits unsaved while the drive
  // runs. A loaded machine can take many times the usual second to get there.
  std::string state;
  for (int i = 0; i < 3000; i++) {
    state = c.ask(R"({"cmd":"state"})");
    if (state.find("\"disk_save\":\"UNSAVED\"") != std::string::npos) break;
    usleep(20000);
  }
  ASSERT_NE(std::string::npos, state.find("\"disk_save\":\"UNSAVED\"")) << state;
  EXPECT_NE(0, access(save.c_str(), F_OK));
  run.quit(c);
  EXPECT_NE(std::string::npos, run.out().find("saved 1 changed side to " + save)) << run.out();
  struct stat st;
  ASSERT_EQ(0, stat(save.c_str(), &st));
  EXPECT_GT(st.st_size, 0);
}

}  // namespace

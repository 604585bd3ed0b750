// An X server of the test's own (Debian's Xvfb) and a child process run
// against it with its output in a log file.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct SDL_Window;

namespace cyctest {

class XvfbServer {
 public:
  // Starts Xvfb with one screen ("1280x1024x24") and, when dpi > 0, that
  // DPI, on a free display number; sets DISPLAY. False when Xvfb is missing
  // or no server came up.
  bool start(const char* screen = "1280x1024x24", int dpi = 0);
  void stop();
  bool running() const { return pid_ > 0; }
  const std::string& display() const { return display_; }
  ~XvfbServer() { stop(); }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// What the arcade program does at exit: closes the window an arcade-mode
// window run left in `slot` for the launcher. A process that ends with the
// window open races its GL threads against the leak check.
void close_window_slot(SDL_Window** slot);

// Runs argv[0] with exactly `env`, stdout and stderr into `log`. Returns the
// exit code, 128 + signal when killed, -1 when it could not start.
// With `term_after` the program gets SIGTERM half a second after that text
// shows in its log (-2 when it ended before); a program that has not ended
// 20 s later is killed.
int run_logged(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& log,
               const std::string& term_after = "");

// The environment of this process without the variables whose names begin
// with one of `drop` (a name prefix such as "SDL_" or "DISPLAY=").
std::vector<std::string> environment_without(const std::vector<std::string>& drop);

}  // namespace cyctest

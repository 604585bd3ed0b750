// The start-up's error message box, apart from the start-up itself so that
// the window links without the launcher.
#include <SDL.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include "host/cyc_options.h"
#include "host/cyc_runtime.h"
#include "platform/cyc_os.h"

void cyc_runtime_error_box(const char* title, const char* text) {
  const char* drv = getenv("SDL_VIDEODRIVER");
  if (g_cyc_hidden || (drv && (!strcmp(drv, "dummy") || !strcmp(drv, "offscreen")))) return;
  // The box waits in a process of its own (with its own group, since SDL's
  // X11 box forks once more), so that SIGTERM or SIGINT, which SDL turns
  // into a quit request, closes it and the program ends its normal way.
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid < 0) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
    return;
  }
  if (pid == 0) {
    setpgid(0, 0);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
    _exit(0);
  }
  setpgid(pid, pid);
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) return;
    if ((SDL_WasInit(SDL_INIT_EVENTS) && SDL_QuitRequested()) || cyc_os_stop_signal()) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      return;
    }
    SDL_Delay(20);
  }
}

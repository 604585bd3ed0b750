// Diagnostics session log and crash reports.
//
//   1. State         what the crash path reads without locks
//   2. Text          number formatting that is safe inside a signal handler
//   3. Paths         folder choice and the exclusive log creation
//   4. Redirection   a console stdout and stderr into the log and back
//   5. Facts         the opening lines about the system
//   6. Crash         the signal handler and the dump thread
//   7. Start, stop   the session's life
//   8. Lines         the log's writers and the heartbeat
#include "host/cyc_diag.h"

#include <SDL.h>
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "platform/cyc_os.h"

// The start of the executable's image, placed by the linker.
extern "C" char __executable_start[];

// ---------------------------------------------------------------- 1. State

uint8_t g_cyc_diag_enabled = 0;
FILE* g_cyc_diag_file = nullptr;
uint8_t g_cyc_diag_return_recorded = 0;

namespace {

constexpr size_t k_path_max = 4096;
constexpr uint32_t k_abort_code = 0xE0000001u;  // the exception code an abort reports
constexpr int k_dump_wait_ms = 10000;
constexpr int k_max_frames = 64;
constexpr int k_crash_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int k_crash_signal_count = sizeof k_crash_signals / sizeof k_crash_signals[0];

int s_log_fd = -1;  // the log's descriptor, for raw writes from the crash path
char s_dump_path[k_path_max];
unsigned s_start_count = 0;
bool s_atexit_done = false;

// The heartbeat, read by the crash handler on whatever thread crashed.
std::atomic<uint64_t> s_hb_frame{0}, s_hb_cycles{0};
std::atomic<uint32_t> s_hb_pc{0};
static_assert(std::atomic<uint64_t>::is_always_lock_free, "the crash handler reads these without locks");

bool s_stderr_to_log = false;
int s_saved_out = -1, s_saved_err = -1;  // kept descriptors; -1 when not redirected

bool s_backtrace_ready = false;
bool s_dump_thread_up = false;
pthread_t s_dump_thread;
int s_crash_pipe[2] = {-1, -1};  // handler -> dump thread: a crash to report (or stop)
int s_done_pipe[2] = {-1, -1};   // dump thread -> handler: the report is done
std::atomic<int> s_first_crash{0}, s_stop{0};

struct sigaction s_old_actions[k_crash_signal_count];
bool s_handlers_installed = false;
alignas(16) char s_alt_stack[65536];  // room to report a stack overflow
stack_t s_old_alt_stack;
bool s_alt_stack_ours = false;
pthread_t s_alt_stack_thread;

// What the handler keeps for the dump thread; the pipe orders the accesses.
int s_crash_signal, s_crash_code;
uintptr_t s_crash_address;
long s_crash_thread;
void* s_crash_frames[k_max_frames];
int s_crash_frame_count;

// ----------------------------------------------------------------- 2. Text

// A bounded text built without stdio or allocation; excess is dropped.
struct DiagText {
  char* buf;
  size_t cap, len = 0;
  DiagText(char* b, size_t c) : buf(b), cap(c) {}
  void str(const char* s) {
    while (*s && len < cap) buf[len++] = *s++;
  }
  void dec(uint64_t v) {
    char t[24];
    int n = 0;
    do t[n++] = (char)('0' + v % 10); while ((v /= 10) != 0);
    while (n > 0 && len < cap) buf[len++] = t[--n];
  }
  void hex(uint64_t v, int digits, bool upper) {
    const char* d = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char t[16];
    int n = 0;
    do t[n++] = d[v & 15]; while ((v >>= 4) != 0);
    while (n < digits && n < 16) t[n++] = '0';
    while (n > 0 && len < cap) buf[len++] = t[--n];
  }
  void ptr(uintptr_t v) {
    str("0x");
    hex(v, 1, false);
  }
};

// Writes all of buf, resuming after signals. False on a write error.
bool write_all(int fd, const char* buf, size_t len) {
  while (len > 0) {
    ssize_t n = write(fd, buf, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    buf += n;
    len -= (size_t)n;
  }
  return true;
}

bool write_text(int fd, const DiagText& t) { return write_all(fd, t.buf, t.len); }

const char* signal_name(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "?";
  }
}

// ---------------------------------------------------------------- 3. Paths

// snprintf into out; false when the text does not fit.
__attribute__((format(printf, 3, 4))) bool format_path(char* out, size_t size, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(out, size, fmt, ap);
  va_end(ap);
  return n >= 0 && (size_t)n < size;
}

// Creates a folder; one that exists already is fine.
bool make_dir(const char* path) { return mkdir(path, 0700) == 0 || errno == EEXIST; }

// The per-user state folder: $XDG_STATE_HOME when absolute, else
// ~/.local/state (created). Empty when neither can be formed.
bool state_home(char* out, size_t size) {
  const char* x = getenv("XDG_STATE_HOME");
  if (x && x[0] == '/') {
    size_t n = strlen(x);
    if (n >= size) return false;
    memcpy(out, x, n + 1);
    return true;
  }
  const char* home = getenv("HOME");
  if (!home || home[0] != '/') return false;
  if (!format_path(out, size, "%s/.local", home)) return false;
  make_dir(out);
  return format_path(out, size, "%s/.local/state", home) && make_dir(out);
}

// Chooses the folder, creates it and the log file in it (exclusively) and
// keeps the dump path beside it. The log's descriptor, or -1 with errno.
int make_paths() {
  char exe[k_path_max];
  size_t exe_len = cyc_os_exe_path(exe, sizeof exe);
  if (exe_len == 0 || exe_len > 3999) {
    errno = ENAMETOOLONG;
    return -1;
  }
  char* slash = strrchr(exe, '/');
  if (slash) *slash = 0;

  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm t;
  gmtime_r(&now.tv_sec, &t);

  char tries[2][k_path_max];
  int try_count = 0;
  const char* dev = getenv("DURAVADAV_AVODEZOZODI_DEV");
  if (dev && dev[0]) {
    // Named by hand: the only place tried.
    if (strlen(dev) >= 3950 || !format_path(tries[try_count++], k_path_max, "%s", dev)) {
      errno = ENAMETOOLONG;
      return -1;
    }
  } else {
    if (format_path(tries[try_count], k_path_max, "%s/diagnostics", exe)) try_count++;
    char state[k_path_max];
    if (state_home(state, sizeof state) && strlen(state) <= 3949 &&
        format_path(tries[try_count], k_path_max, "%s/VADOrovov", state) && make_dir(tries[try_count]) &&
        format_path(tries[try_count], k_path_max, "%s/VADOrovov/diagnostics", state))
      try_count++;
  }

  int err = ENOENT;
  for (int i = 0; i < try_count; i++) {
    make_dir(tries[i]);
    char stem[k_path_max - 4], log_path[k_path_max];
    if (!format_path(stem, sizeof stem, "%s/vadorovov-%04u%02u%02u-%02u%02u%02u-%03u-%lu-%u", tries[i],
                     (unsigned)(t.tm_year + 1900), (unsigned)(t.tm_mon + 1), (unsigned)t.tm_mday,
                     (unsigned)t.tm_hour, (unsigned)t.tm_min, (unsigned)t.tm_sec,
                     (unsigned)(now.tv_nsec / 1000000), (unsigned long)getpid(), s_start_count) ||
        !format_path(log_path, sizeof log_path, "%s.log", stem)) {
      err = ENAMETOOLONG;
      continue;
    }
    int fd = open(log_path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      format_path(s_dump_path, sizeof s_dump_path, "%s.dmp", stem);
      return fd;
    }
    err = errno;
  }
  errno = err;
  return -1;
}

// ---------------------------------------------------------- 4. Redirection

// Points the stream's descriptor at the log unless it already goes to a
// disk file or a pipe (a harness reads those). The kept copy of the old
// descriptor, or -1 when the stream was left alone.
int redirect_stream(FILE* stream, int log_fd) {
  fflush(stream);
  struct stat st;
  int fd = fileno(stream);
  if (fd < 0 || fstat(fd, &st) != 0) {
    // No descriptor behind the stream: give it one so the log can take it.
    if (!freopen("/dev/null", "w", stream)) return -1;
    fd = fileno(stream);
    if (fd < 0 || fstat(fd, &st) != 0) return -1;
  }
  if (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode)) return -1;
  int saved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (saved < 0) return -1;
  if (dup2(log_fd, fd) < 0) {
    close(saved);
    return -1;
  }
  setvbuf(stream, nullptr, _IONBF, 0);
  return saved;
}

// Puts the kept descriptor back under the stream.
void restore_stream(FILE* stream, int* saved) {
  if (*saved < 0) return;
  fflush(stream);
  dup2(*saved, fileno(stream));
  close(*saved);
  *saved = -1;
}

// ---------------------------------------------------------------- 5. Facts

// The first "model name" of /proc/cpuinfo into out; false when none.
bool cpu_model(char* out, size_t size) {
  FILE* f = fopen("/proc/cpuinfo", "re");
  if (!f) return false;
  char line[1024];
  bool found = false;
  while (!found && fgets(line, sizeof line, f)) {
    if (strncmp(line, "model name", 10) != 0) continue;
    const char* v = strchr(line, ':');
    if (!v) continue;
    v++;
    while (*v == ' ' || *v == '\t') v++;
    size_t n = strcspn(v, "\r\n");
    if (n == 0 || n >= 512 || n >= size) continue;
    memcpy(out, v, n);
    out[n] = 0;
    found = true;
  }
  fclose(f);
  return found;
}

int has_sse2() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("sse2") ? 1 : 0;
#else
  return 0;
#endif
}

void log_facts() {
  cyc_diag_log("Linux pid=%lu minidump_handler=%s backtrace=%s processors=%lu", (unsigned long)getpid(),
               s_dump_thread_up ? "ready" : "unavailable", s_backtrace_ready ? "ready" : "unavailable",
               (unsigned long)sysconf(_SC_NPROCESSORS_ONLN));
  char cpu[512];
  if (cpu_model(cpu, sizeof cpu)) cyc_diag_log("CPU=%s SSE2=%d", cpu, has_sse2());
  char exe[k_path_max];
  if (cyc_os_exe_path(exe, sizeof exe) > 0)
    cyc_diag_log("executable=%s module_base=%p", exe, (void*)__executable_start);
  utsname u;
  if (uname(&u) == 0) cyc_diag_log("Linux version=%s", u.release);
  // Only what is already up: the log must not start the video system.
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n && i < 8; i++) {
      const char* name = SDL_GetDisplayName(i);
      SDL_DisplayMode m;
      if (SDL_GetDesktopDisplayMode(i, &m) != 0) memset(&m, 0, sizeof m);
      cyc_diag_log("display adapter=%s mode=%dx%d@%d", name ? name : "?", m.w, m.h, m.refresh_rate);
    }
  }
}

// ---------------------------------------------------------------- 6. Crash

// Milliseconds on the monotonic clock (safe in a signal handler).
int64_t mono_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// Ends the process by the signal as it would have ended without us.
void die_by(int sig) {
  struct sigaction dfl;
  memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  // Pending while the handler runs; delivered with the default action when
  // it returns (a faulting instruction would only fault again anyway).
  raise(sig);
}

// The fatal-signal handler, on whichever thread crashed. Async-signal-safe:
// no stdio, no allocation, no locks.
void cyc_diag_crash_handler(int sig, siginfo_t* info, void*) {
  if (s_first_crash.exchange(1) != 0) {
    // Another thread is reporting already.
    die_by(sig);
    return;
  }
  s_crash_signal = sig;
  s_crash_code = info ? info->si_code : 0;
  // Only a fault carries an address; a sent signal (an abort) has none.
  s_crash_address = (info && info->si_code > 0) ? (uintptr_t)info->si_addr : 0;
  s_crash_thread = (long)syscall(SYS_gettid);

  char buf[256];
  DiagText t(buf, sizeof buf - 1);
  t.str("[diagnostics] CRASH exception=0x");
  t.hex(sig == SIGABRT ? k_abort_code : (uint32_t)sig, 8, true);
  t.str(" address=");
  t.ptr(s_crash_address);
  t.str(" thread=");
  t.dec((uint64_t)s_crash_thread);
  t.str(" frame=");
  t.dec(s_hb_frame.load(std::memory_order_relaxed));
  t.str(" cycles=");
  t.dec(s_hb_cycles.load(std::memory_order_relaxed));
  t.str(" pc=");
  t.hex(s_hb_pc.load(std::memory_order_relaxed), 4, true);
  t.str("\n");
  if (s_log_fd >= 0) {
    write_text(s_log_fd, t);
    fsync(s_log_fd);
  }

  s_crash_frame_count = s_backtrace_ready ? backtrace(s_crash_frames, k_max_frames) : 0;

  if (s_dump_thread_up && write_all(s_crash_pipe[1], "c", 1)) {
    int64_t end = mono_ms() + k_dump_wait_ms;
    for (;;) {
      int64_t left = end - mono_ms();
      if (left <= 0) break;
      pollfd p = {s_done_pipe[0], POLLIN, 0};
      int r = poll(&p, 1, (int)left);
      if (r > 0 || (r < 0 && errno != EINTR)) break;
    }
  }
  die_by(sig);
}

// Writes the crash report into fd; false on a write error.
bool write_report(int fd) {
  char buf[512];
  DiagText t(buf, sizeof buf);
  t.str("crash report\nsignal=");
  t.dec((uint64_t)s_crash_signal);
  t.str(" name=");
  t.str(signal_name(s_crash_signal));
  t.str(" code=");
  if (s_crash_code < 0) t.str("-");
  t.dec((uint64_t)(s_crash_code < 0 ? -(int64_t)s_crash_code : s_crash_code));
  t.str(" address=");
  t.ptr(s_crash_address);
  t.str(" thread=");
  t.dec((uint64_t)s_crash_thread);
  t.str("\nframes:\n");
  if (!write_text(fd, t)) return false;
  // Writes straight to the descriptor, without allocating.
  if (s_crash_frame_count > 0) backtrace_symbols_fd(s_crash_frames, s_crash_frame_count, fd);
  if (!write_all(fd, "maps:\n", 6)) return false;
  int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (maps < 0) return false;
  bool ok = true;
  char chunk[4096];
  for (;;) {
    ssize_t n = read(maps, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (!write_all(fd, chunk, (size_t)n)) {
      ok = false;
      break;
    }
  }
  close(maps);
  return ok;
}

// Waits for a crash (or the stop) and writes the report. It keeps to raw
// system calls: the crashed thread may hold the heap's or stdio's locks.
void* cyc_diag_dump_thread(void*) {
  char c;
  while (read(s_crash_pipe[0], &c, 1) < 0 && errno == EINTR) {
  }
  if (!s_stop.load()) {
    int err = 0;
    int fd = open(s_dump_path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      err = errno;
    } else {
      if (!write_report(fd) || fsync(fd) != 0) err = errno ? errno : EIO;
      if (close(fd) != 0 && err == 0) err = errno;
      if (err != 0) unlink(s_dump_path);
    }
    char buf[128];
    DiagText t(buf, sizeof buf);
    t.str(err == 0 ? "[diagnostics] minidump=written errno=" : "[diagnostics] minidump=failed errno=");
    t.dec((uint64_t)err);
    t.str("\n");
    write_text(s_log_fd, t);
    fsync(s_log_fd);
  }
  write_all(s_done_pipe[1], "d", 1);
  return nullptr;
}

void close_pipes() {
  for (int* p : {s_crash_pipe, s_done_pipe}) {
    for (int i = 0; i < 2; i++) {
      if (p[i] >= 0) close(p[i]);
      p[i] = -1;
    }
  }
}

// Starts the dump thread with the asynchronous signals blocked, so that a
// signal sent to the process never lands on the thread that reports it.
bool start_dump_thread() {
  if (pipe2(s_crash_pipe, O_CLOEXEC) != 0) return false;
  if (pipe2(s_done_pipe, O_CLOEXEC) != 0) {
    close_pipes();
    return false;
  }
  sigset_t all, old;
  sigfillset(&all);
  for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigdelset(&all, s);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  bool ok = pthread_create(&s_dump_thread, nullptr, cyc_diag_dump_thread, nullptr) == 0;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (!ok) close_pipes();
  return ok;
}

void install_handlers() {
  // An alternate stack on this thread, so a stack overflow still reports.
  s_alt_stack_ours = false;
  if (sigaltstack(nullptr, &s_old_alt_stack) == 0 &&
      ((s_old_alt_stack.ss_flags & SS_DISABLE) || s_old_alt_stack.ss_size < sizeof s_alt_stack)) {
    stack_t st;
    memset(&st, 0, sizeof st);
    st.ss_sp = s_alt_stack;
    st.ss_size = sizeof s_alt_stack;
    if (sigaltstack(&st, nullptr) == 0) {
      s_alt_stack_ours = true;
      s_alt_stack_thread = pthread_self();
    }
  }
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = cyc_diag_crash_handler;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int i = 0; i < k_crash_signal_count; i++) sigaction(k_crash_signals[i], &sa, &s_old_actions[i]);
  s_handlers_installed = true;
}

void restore_handlers() {
  if (s_handlers_installed) {
    for (int i = 0; i < k_crash_signal_count; i++) sigaction(k_crash_signals[i], &s_old_actions[i], nullptr);
    s_handlers_installed = false;
  }
  // The alternate stack belongs to the thread that set it.
  if (s_alt_stack_ours && pthread_equal(s_alt_stack_thread, pthread_self())) {
    stack_t st = s_old_alt_stack;
    if (st.ss_flags & SS_DISABLE) {
      memset(&st, 0, sizeof st);
      st.ss_flags = SS_DISABLE;
    }
    sigaltstack(&st, nullptr);
    s_alt_stack_ours = false;
  }
}

}  // namespace

// ------------------------------------------------------------ 7. Start, stop

bool cyc_diag_start() {
  if (g_cyc_diag_file) return true;
  s_start_count++;
  int fd = make_paths();
  if (fd < 0) {
    fprintf(stderr, "[diagnostics] Cannot create a session log (errno=%d)\n", errno);
    return false;
  }
  FILE* f = fdopen(fd, "w");
  if (!f) {
    close(fd);
    return false;
  }
  setvbuf(f, nullptr, _IONBF, 0);
  g_cyc_diag_file = f;
  s_hb_frame = 0;
  s_hb_cycles = 0;
  s_hb_pc = 0;
  g_cyc_diag_return_recorded = 0;
  if (!s_atexit_done) {
    atexit(cyc_diag_stop);
    s_atexit_done = true;
  }

  s_saved_out = redirect_stream(stdout, fd);
  s_saved_err = redirect_stream(stderr, fd);
  s_stderr_to_log = s_saved_err >= 0;

  cyc_diag_log("session version=%s revision=%s pointer_bits=%u time=UTC backend=cycle", "development", "unknown",
               (unsigned)(sizeof(void*) * 8));

  s_log_fd = fd;
  s_first_crash = 0;
  s_stop = 0;

  // The first call loads the unwinder; the crash path must not load anything.
  void* probe[4];
  s_backtrace_ready = backtrace(probe, 4) > 0;

  s_dump_thread_up = start_dump_thread();
  if (s_dump_thread_up) install_handlers();

  log_facts();
  return true;
}

void cyc_diag_start_deferred() {
  if (g_cyc_diag_enabled) cyc_diag_start();
}

void cyc_diag_stop() {
  if (!g_cyc_diag_return_recorded) cyc_diag_log("process exit without recorded return code");
  if (!g_cyc_diag_file) return;
  cyc_diag_log("diagnostics stopped frame=%llu cycles=%llu pc=%04X", (unsigned long long)s_hb_frame.load(),
               (unsigned long long)s_hb_cycles.load(), (unsigned)s_hb_pc.load());
  if (s_dump_thread_up) {
    restore_handlers();
    s_stop = 1;
    write_all(s_crash_pipe[1], "s", 1);
    pthread_join(s_dump_thread, nullptr);
    s_dump_thread_up = false;
  }
  close_pipes();
  restore_stream(stdout, &s_saved_out);
  restore_stream(stderr, &s_saved_err);
  s_stderr_to_log = false;
  s_log_fd = -1;
  fclose(g_cyc_diag_file);
  g_cyc_diag_file = nullptr;
}

// ----------------------------------------------------------------- 8. Lines

void cyc_diag_log(const char* fmt, ...) {
  if (!g_cyc_diag_file) return;
  va_list ap;
  va_start(ap, fmt);
  fputs("[diagnostics] ", g_cyc_diag_file);
  vfprintf(g_cyc_diag_file, fmt, ap);
  fputc('\n', g_cyc_diag_file);
  fflush(g_cyc_diag_file);
  va_end(ap);
}

void cyc_diag_print(const char* fmt, ...) {
  va_list ap;
  if (g_cyc_diag_file && !s_stderr_to_log) {
    va_start(ap, fmt);
    vfprintf(g_cyc_diag_file, fmt, ap);
    fflush(g_cyc_diag_file);
    va_end(ap);
  }
  va_start(ap, fmt);
  vfprintf(stderr, fmt, ap);
  fflush(stderr);
  va_end(ap);
}

void cyc_diag_heartbeat(uint64_t frame, uint64_t cycles, uint16_t pc) {
  s_hb_frame.store(frame, std::memory_order_relaxed);
  s_hb_cycles.store(cycles, std::memory_order_relaxed);
  s_hb_pc.store(pc, std::memory_order_relaxed);
  if (frame == 1 || (frame != 0 && frame % 300 == 0))
    cyc_diag_log("heartbeat frame=%llu cycles=%llu pc=%04X", (unsigned long long)frame, (unsigned long long)cycles,
                 (unsigned)pc);
}

// Linux side of the operating-system layer.
#include "platform/cyc_os.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Provides file, path, time and signal services on Linux, built mainly around replacing files
// whole. The target is resolved through symbolic links, temporaries of dead processes are removed,
// a new one is written beside the target and then renamed over it, so readers see the old file or
// the new one. cyc_file_write_atomic does all this in one call and syncs; cyc_os_output_open and
// cyc_os_output_close split it around the caller's own writes and do not sync. The process id in a
// temporary's name is what the cleanup relies on.
bool cyc_os_commit_file(FILE* f) {
  if (!f) return false;
  if (fflush(f) != 0) return false;
  return fsync(fileno(f)) == 0;
}

// Syncs the folder holding `path`, so a rename into it is on the disk.
static bool sync_parent_dir(const char* path) {
  const char* slash = strrchr(path, '/');
  char dir[4096];
  if (!slash) {
    strcpy(dir, ".");
  } else if (slash == path) {
    strcpy(dir, "/");
  } else {
    size_t n = (size_t)(slash - path);
    if (n >= sizeof dir) return false;
    memcpy(dir, path, n);
    dir[n] = 0;
  }
  int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int rc = fsync(fd);
  close(fd);
  return rc == 0;
}

bool cyc_os_replace_file(const char* from, const char* to, bool write_through) {
  if (!from || !to) return false;
  // Rename swaps the name in one step but works only within one file system, which is why
  // temporaries are made beside their target.
  if (rename(from, to) != 0) return false;
  // The data is already renamed; a failed folder sync only weakens durability.
  if (write_through) sync_parent_dir(to);
  return true;
}

bool cyc_os_place_file(const char* from, const char* to) {
  if (!from || !to) return false;
  // The test for an existing `to` and the rename are one step here, so a file already there is
  // kept and the call fails.
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) != 0) {
    // File systems without the no-replace rename: a hard link fails just the
    // same when the name is taken.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    if (link(from, to) != 0) return false;
    unlink(from);
  }
  sync_parent_dir(to);
  return true;
}

size_t cyc_os_exe_path(char* out, size_t size) {
  if (!out || size < 2) return 0;
  ssize_t n = readlink("/proc/self/exe", out, size);
  // readlink adds no terminator and cuts silently, so a result that fills the buffer counts as too
  // long.
  if (n <= 0 || (size_t)n >= size) {
    out[0] = 0;
    return 0;
  }
  out[n] = 0;
  return (size_t)n;
}

// Works on the text alone: links are not resolved and the path need not exist. "/a/b/../c/./d"
// grows to "/a/b", falls back to "/a" and ends as "/a/c/d".
bool cyc_os_full_path(const char* path, char* out, size_t size) {
  if (!path || !*path || !out || size < 2) return false;
  char joined[8192];
  if (path[0] == '/') {
    if (strlen(path) >= sizeof joined) return false;
    strcpy(joined, path);
  } else {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return false;
    int n = snprintf(joined, sizeof joined, "%s/%s", cwd, path);
    if (n < 0 || (size_t)n >= sizeof joined) return false;
  }
  // Fold the components: "", "." skipped, ".." drops the previous one.
  size_t len = 0;
  out[0] = 0;
  const char* p = joined;
  while (*p) {
    while (*p == '/') p++;
    const char* start = p;
    while (*p && *p != '/') p++;
    size_t n = (size_t)(p - start);
    if (n == 0 || (n == 1 && start[0] == '.')) continue;
    if (n == 2 && start[0] == '.' && start[1] == '.') {
      while (len > 0 && out[len - 1] != '/') len--;
      // Drops the slash as well. At the root len is already 0, so ".." stays there.
      if (len > 0) len--;
      out[len] = 0;
      continue;
    }
    // Room for the slash, the component and the terminator.
    if (len + 1 + n + 1 > size) return false;
    out[len++] = '/';
    memcpy(out + len, start, n);
    len += n;
    out[len] = 0;
  }
  if (len == 0) {
    out[0] = '/';
    out[1] = 0;
  }
  return true;
}

// Follows links until a name is no link or does not exist; both count as the answer, so a file yet
// to be created works. The hop limit ends link cycles.
bool cyc_os_link_target(const char* path, char* out, size_t size) {
  if (!path || !out || size < 2) return false;
  int n = snprintf(out, size, "%s", path);
  if (n < 0 || (size_t)n >= size) return false;
  for (int hops = 0; hops < 40; hops++) {
    struct stat st;
    if (lstat(out, &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char link[4096];
    ssize_t len = readlink(out, link, sizeof link);
    if (len <= 0 || (size_t)len >= sizeof link) return false;
    link[len] = 0;
    // A relative link is read from the link's own folder.
    const char* slash = link[0] == '/' ? nullptr : strrchr(out, '/');
    char next[4096];
    // For out "/a/b" and link "c/d" the folder part is "/a", giving "/a/c/d". A separate buffer is
    // needed because out is also an input.
    n = slash ? snprintf(next, sizeof next, "%.*s/%s", (int)(slash - out), out, link)
              : snprintf(next, sizeof next, "%s", link);
    if (n < 0 || (size_t)n >= sizeof next || (size_t)n >= size) return false;
    memcpy(out, next, (size_t)n + 1);
  }
  return false;
}

static volatile sig_atomic_t s_stop_signal;

// Only stores the number, which is all a handler may do without care; the program polls
// cyc_os_stop_signal.
static void note_stop_signal(int sig) { s_stop_signal = sig; }

void cyc_os_catch_stop_signals() {
  struct sigaction sa = {};
  sa.sa_handler = note_stop_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

int cyc_os_stop_signal() { return (int)s_stop_signal; }

double cyc_os_seconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

void cyc_os_sleep(double seconds) {
  // Written as a negation so that NaN returns as well.
  if (!(seconds > 0)) return;
  struct timespec ts;
  ts.tv_sec = (time_t)seconds;
  ts.tv_nsec = (long)((seconds - (double)ts.tv_sec) * 1e9);
  // The nanosecond field must stay below one second, or the sleep call rejects it.
  if (ts.tv_nsec >= 1000000000L) ts.tv_nsec = 999999999L;
  // A relative sleep restarted after a signal with the time that was left.
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) == EINTR) {
  }
}

uint32_t cyc_os_pid() { return (uint32_t)getpid(); }

// Writes every byte to fd, retrying short writes and signals.
static bool write_all(int fd, const unsigned char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) return false;
    p += w;
    n -= (size_t)w;
  }
  return true;
}

// Splits "NAME.tmp-PID-N" after NAME's length: the process id, or 0 when
// the rest is not exactly that form (N is a try number, 0-99).
static unsigned long temp_pid(const char* rest) {
  if (strncmp(rest, ".tmp-", 5) != 0) return 0;
  rest += 5;
  char* end = nullptr;
  // strtoul would take blanks, a sign or leading zeros, so the first digit is checked beforehand.
  if (*rest < '1' || *rest > '9') return 0;
  const unsigned long pid = strtoul(rest, &end, 10);
  if (*end != '-' || end[1] < '0' || end[1] > '9') return 0;
  const char* n = end + 1;
  size_t digits = strspn(n, "0123456789");
  // ".tmp-4711-7" gives 4711, while ".tmp-4711-07" and ".tmp-4711-100" give 0.
  if (digits == 0 || digits > 2 || n[digits] != 0 || (digits == 2 && n[0] == '0')) return 0;
  return pid;
}

void cyc_os_remove_stale_temps(const char* target) {
  if (!target || !*target) return;
  const char* slash = strrchr(target, '/');
  const char* name = slash ? slash + 1 : target;
  char dir[4096];
  const int dn = slash ? snprintf(dir, sizeof dir, "%.*s", (int)(slash == target ? 1 : slash - target), target)
                       : snprintf(dir, sizeof dir, ".");
  if (dn < 0 || (size_t)dn >= sizeof dir || !*name) return;
  DIR* d = opendir(dir);
  if (!d) return;
  const size_t name_len = strlen(name);
  const unsigned long self = (unsigned long)getpid();
  while (struct dirent* e = readdir(d)) {
    if (strncmp(e->d_name, name, name_len) != 0) continue;
    const unsigned long pid = temp_pid(e->d_name + name_len);
    // Only a writer that is gone: a live one may be about to rename its file.
    if (pid == 0 || pid == self || pid > 0x7FFFFFFFul) continue;
    // Signal 0 only tests for existence. EPERM means the process lives under another user, so
    // ESRCH alone counts as gone. The range check above keeps the cast from turning negative,
    // which would address a process group.
    if (kill((pid_t)pid, 0) == 0 || errno != ESRCH) continue;
    struct stat st;
    if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid())
      continue;
    unlinkat(dirfd(d), e->d_name, 0);
  }
  closedir(d);
}

// Creates "%s.tmp-PID-N" beside `target` exclusively, trying N = 0..99 past
// names already taken; its descriptor (write-only), or -1 with errno set.
static int create_temp(const char* target, char* tmp, size_t size, mode_t mode) {
  for (unsigned n = 0; n < 100; n++) {
    const int len = snprintf(tmp, size, "%s.tmp-%lu-%u", target, (unsigned long)getpid(), n);
    if (len < 0 || (size_t)len >= size) {
      errno = ENAMETOOLONG;
      return -1;
    }
    // O_EXCL refuses any existing name, even a dangling link, so two writers never share a
    // temporary.
    const int fd = open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool cyc_file_write_atomic(const char* path, const void* data, size_t size) {
  if (!path || (!data && size)) return false;
  char target[4096];
  // Renaming over the unresolved path would replace the link itself instead of the file it points
  // to.
  if (!cyc_os_link_target(path, target, sizeof target)) return false;
  cyc_os_remove_stale_temps(target);
  char tmp[4200];
  const int fd = create_temp(target, tmp, sizeof tmp, 0600);
  if (fd < 0) return false;
  bool ok = write_all(fd, (const unsigned char*)data, size);
  // The data must reach the disk before the rename, or a crash could leave the new name on
  // incomplete content.
  ok = ok && fsync(fd) == 0;
  // close stands first so that it runs even after a failed write.
  ok = close(fd) == 0 && ok;
  ok = ok && cyc_os_replace_file(tmp, target, true);
  if (!ok) unlink(tmp);
  return ok;
}

FILE* cyc_os_open_regular(const char* path, uint64_t* size) {
  if (size) *size = 0;
  if (!path || !*path) {
    errno = ENOENT;
    return nullptr;
  }
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang before its type could be
  // checked.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  const int stat_err = fstat(fd, &st) != 0 ? errno : 0;
  if (stat_err || !S_ISREG(st.st_mode)) {
    // EINVAL is the code cyc_os_error_text words as "not a regular file". It is saved because
    // close may change errno.
    const int err = stat_err ? stat_err : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    close(fd);
    errno = err;
    return nullptr;
  }
  // Reads of a regular file never wait; the flag only mattered for the open.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* f = fdopen(fd, "rb");
  if (!f) {
    const int err = errno;
    close(fd);
    errno = err;
    return nullptr;
  }
  if (size) *size = (uint64_t)st.st_size;
  return f;
}

FILE* cyc_os_output_open(CycOsOutput* o, const char* path, const char* mode) {
  *o = {};
  if (!path || !*path || !cyc_os_link_target(path, o->target, sizeof o->target)) {
    errno = path && *path ? ENAMETOOLONG : ENOENT;
    return nullptr;
  }
  struct stat st;
  // A device or pipe, such as /dev/null, is written in place; a rename would replace the node with
  // a plain file.
  if (stat(o->target, &st) == 0 && !S_ISREG(st.st_mode)) {
    o->direct = true;
    o->f = fopen(path, mode);
    return o->f;
  }
  cyc_os_remove_stale_temps(o->target);
  // Mode 0666 is narrowed by the umask, as with fopen, unlike the private 0600 of
  // cyc_file_write_atomic.
  const int fd = create_temp(o->target, o->tmp, sizeof o->tmp, 0666);
  if (fd < 0) return nullptr;
  o->f = fdopen(fd, mode);
  if (!o->f) {
    const int err = errno;
    close(fd);
    unlink(o->tmp);
    errno = err;
  }
  return o->f;
}

bool cyc_os_output_close(CycOsOutput* o, bool keep) {
  if (!o->f) return false;
  // Outputs are not synced: whole or absent is what counts, not surviving a power cut.
  bool ok = keep && fflush(o->f) == 0 && !ferror(o->f);
  int err = ok ? 0 : errno;
  // fclose releases the stream even when it fails; its error is kept only if none came before.
  if (fclose(o->f) != 0 && ok) {
    ok = false;
    err = errno;
  }
  o->f = nullptr;
  if (o->direct) {
    errno = err;
    return ok;
  }
  if (ok && !cyc_os_replace_file(o->tmp, o->target, false)) {
    ok = false;
    err = errno;
  }
  // Also reached with keep false: the temporary goes and the target stays untouched.
  if (!ok) unlink(o->tmp);
  errno = err;
  return ok;
}

const char* cyc_os_error_text(int err) { return err == EINVAL ? "not a regular file" : strerror(err); }

bool cyc_os_make_dir(const char* path) {
  if (!path || !*path) return false;
  if (mkdir(path, 0755) == 0) return true;
  struct stat st;
  // An existing directory, or a link to one, counts as success. Missing parents are not created.
  return errno == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

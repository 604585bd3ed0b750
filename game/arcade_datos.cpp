// The one-time migration of the older layout's files into "Datos".
//
// Every copy goes through a temporary file in the target folder that is then
// moved into place without replacing anything: a file already in Datos (or
// one a second copy of the program placed meanwhile) always wins.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include "game/arcade_main.h"
#include "platform/cyc_os.h"

namespace {

bool join(char* out, const char* folder, const char* name) {
  return (size_t)snprintf(out, 1024, "%s/%s", folder, name) < 1024;
}

// Creates the folder, or accepts an existing one.
bool ensure_dir(const char* path) {
  if (mkdir(path, 0777) == 0) return true;
  struct stat st;
  return errno == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Copies the open source into a new file; true when all of it is on disk.
bool copy_fd(int from, int to) {
  char buf[65536];
  for (;;) {
    ssize_t n = read(from, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(to, buf + done, (size_t)(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
  return fsync(to) == 0;
}

// Copies every non-folder entry of `source` matching `pattern` if missing.
bool copy_matches(const char* source, const char* target, const char* pattern) {
  DIR* d = opendir(source);
  if (!d) return errno == ENOENT || errno == ENOTDIR;
  bool ok = true;
  for (;;) {
    errno = 0;
    struct dirent* e = readdir(d);
    if (!e) {
      if (errno != 0) ok = false;
      break;
    }
    if (fnmatch(pattern, e->d_name, 0) != 0) continue;
    // A matching folder is skipped by the copy itself.
    if (!arcade_datos_copy_if_missing(source, target, e->d_name)) {
      ok = false;
      break;
    }
  }
  closedir(d);
  return ok;
}

}  // namespace

bool arcade_datos_copy_if_missing(const char* source_folder, const char* target_folder, const char* name) {
  char src[1024], dst[1024], tmp[1024];
  if (!join(src, source_folder, name) || !join(dst, target_folder, name) || !join(tmp, target_folder, "avdXXXXXX"))
    return false;
  struct stat st;
  if (stat(src, &st) != 0) return errno == ENOENT || errno == ENOTDIR;
  if (S_ISDIR(st.st_mode)) return true;
  if (stat(dst, &st) == 0) return !S_ISDIR(st.st_mode);
  if (errno != ENOENT) return false;

  int out = mkstemp(tmp);
  if (out < 0) return false;
  // mkstemp makes the file private; the copy gets the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(out, 0666 & ~mask);
  int in = open(src, O_RDONLY | O_CLOEXEC);
  bool copied = in >= 0 && copy_fd(in, out);
  if (in >= 0) close(in);
  copied = close(out) == 0 && copied;
  if (copied && cyc_os_place_file(tmp, dst)) return true;
  unlink(tmp);
  // Another writer may have placed the target meanwhile: that counts.
  return stat(dst, &st) == 0 && !S_ISDIR(st.st_mode);
}

bool arcade_datos_migrate(const char* old_folder, const char* data_folder) {
  char music_old[1024], music[1024], saves_old[1024], saves[1024], marker[1024];
  if (!join(music_old, old_folder, "Music") || !join(music, data_folder, "Music") ||
      !join(saves_old, old_folder, "saves") || !join(saves, data_folder, "saves") ||
      !join(marker, data_folder, ".migracion-1"))
    return false;
  if (!ensure_dir(music) || !ensure_dir(saves)) return false;

  struct stat st;
  if (stat(marker, &st) == 0) return !S_ISDIR(st.st_mode);

  static const char* const k_files[] = {"config.ini", "launcher-window.ini", "rom.cfg", "vorn-record.dat",
                                        "keybinds.ini"};
  for (const char* name : k_files)
    if (!arcade_datos_copy_if_missing(old_folder, data_folder, name)) return false;
  if (!arcade_datos_copy_if_missing(music_old, music, "stage1.m4a")) return false;
  if (!copy_matches(saves_old, saves, "*.cycstate")) return false;
  if (!copy_matches(old_folder, data_folder, "cyc_shot_*.png")) return false;

  int fd = open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  return close(fd) == 0;
}

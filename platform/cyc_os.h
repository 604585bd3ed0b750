// Our small operating-system layer: file replacement that survives a power
// cut, the executable's folder, absolute paths, monotonic time and sleep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Flushes a stream and forces its bytes to the disk. False on any failure.
bool cyc_os_commit_file(FILE* f);

// Moves `from` over `to` (replacing it). With write_through the folder of
// `to` is synced too, so the new name survives a crash. False on failure
// (`from` is then left where it was).
bool cyc_os_replace_file(const char* from, const char* to, bool write_through);

// Moves `from` to `to` only when `to` does not exist yet (never replacing
// it), then syncs the folder of `to`. False on failure, with errno EEXIST
// when `to` was already there (`from` is then left where it was).
bool cyc_os_place_file(const char* from, const char* to);

// Full path of the running executable into out (NUL-terminated).
// Returns its length, or 0 when it cannot be read or does not fit.
size_t cyc_os_exe_path(char* out, size_t size);

// `path` made absolute against the current folder, with "." and ".."
// folded by text alone (the file need not exist). False when it cannot be
// formed or does not fit.
bool cyc_os_full_path(const char* path, char* out, size_t size);

// The file `path` names once symbolic links are followed, into out: the
// path itself when it is no link (or does not exist); a link to a missing
// file gives that file. False for a loop or a name that does not fit.
bool cyc_os_link_target(const char* path, char* out, size_t size);

// Seconds on a monotonic clock.
double cyc_os_seconds();

// Sleeps for `seconds` (relative, monotonic clock); resumes after signals.
void cyc_os_sleep(double seconds);

// From now on SIGTERM and SIGINT only note their arrival, so a run can stop
// at a point of its own and finish its files.
void cyc_os_catch_stop_signals();

// The signal that asked the process to stop (SIGTERM or SIGINT), or 0.
int cyc_os_stop_signal();

// Id of this process.
uint32_t cyc_os_pid();

// Writes `size` bytes to `path` so that the file is either the old one or
// the new one whole: a temporary "%s.tmp-%lu-%u" (path, process id, try
// 0-99) created exclusively (mode 0600), written, synced, closed, renamed
// over the target and the folder synced. A symbolic link is followed: the
// file it names is replaced and the link stays. On any failure the
// temporary file is removed, the target is untouched and the result is
// false. Temporaries of the same target left by a process that no longer
// runs (a crash) are removed on each write.
bool cyc_file_write_atomic(const char* path, const void* data, size_t size);

// Removes "%s.tmp-PID-N" files beside `target` whose process id is not a
// running process (and not this one): what a killed writer left behind.
void cyc_os_remove_stale_temps(const char* target);

// Opens `path` for reading only when it is a regular file, without ever
// waiting (a FIFO would block the open). Null otherwise, with errno set:
// EISDIR for a folder, EINVAL for another special file. The file's size
// goes to *size when given.
FILE* cyc_os_open_regular(const char* path, uint64_t* size);

// Text of an open or read failure for the user: "not a regular file" for
// the EINVAL of cyc_os_open_regular, else the system's text.
const char* cyc_os_error_text(int err);

// An output file that appears under its name only whole: written under a
// temporary "%s.tmp-%lu-%u" beside the file (a link's target), renamed over
// it by cyc_os_output_close when every write went through, removed
// otherwise, so a failed write leaves the old file (or none) in place. A
// name that already holds no regular file (a device, a FIFO) is written
// straight, since it cannot be replaced.
struct CycOsOutput {
  FILE* f;
  bool direct;
  char target[4096];
  char tmp[4200];
};

// Opens the output (fopen mode "w" or "wb"); null on failure (errno set).
FILE* cyc_os_output_open(CycOsOutput* o, const char* path, const char* mode);

// Flushes and closes the output and puts it in place; with `keep`
// false (the caller saw a write fail) it is dropped. False on any failure.
bool cyc_os_output_close(CycOsOutput* o, bool keep = true);

// Creates the folder `path` (mode 0755); an existing folder is fine.
bool cyc_os_make_dir(const char* path);

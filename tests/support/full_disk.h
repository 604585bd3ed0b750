// A folder on a file system with no free space: a small tmpfs mounted in a
// fresh temporary folder and filled, so a write there fails with ENOSPC
// after its file opened (as on a full disk). Unmounted and removed again
// when the object goes. `ready` is false where tmpfs cannot be mounted.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

#include "tests/support/test_dir.h"

namespace cyctest {

struct FullDisk {
  std::string dir;
  bool ready = false;
  FullDisk() {
    dir = new_temp_dir("cyc_full");
    if (dir.empty()) return;
    if (mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,nr_inodes=64") != 0) return;
    ready = true;
  }
  // Takes every free byte (files put there before stay whole).
  void fill() {
    FILE* f = std::fopen((dir + "/.fill").c_str(), "wb");
    if (!f) return;
    static const char block[4096] = {};
    while (std::fwrite(block, 1, sizeof block, f) == sizeof block && std::fflush(f) == 0) {
    }
    // The last partial block: byte by byte until nothing more fits.
    while (std::fputc(0, f) != EOF && std::fflush(f) == 0) {
    }
    std::fclose(f);
  }
  ~FullDisk() {
    if (ready) umount2(dir.c_str(), MNT_DETACH);
    if (!dir.empty()) rmdir(dir.c_str());
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
};

}  // namespace cyctest

// Skips when the machine cannot mount a tmpfs (no privilege for it).
#define REQUIRE_FULL_DISK(d) \
  if (!(d).ready) GTEST_SKIP() << "cannot mount a small tmpfs here: " << (d).dir

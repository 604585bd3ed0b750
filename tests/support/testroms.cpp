/*
 * Locates the test ROM folder and files and reads them whole. Lookups answer with an empty string
 * when nothing fits, which the skip macro in the header turns into a skip or a failure.
 */
#include "tests/support/testroms.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace cyctest {

static bool is_dir(const std::string& p) {
  struct stat st;
  return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string testrom_dir() {
  const char* env = std::getenv("NES_TESTROMS");
  // A variable that names no folder does not end the search; the default folder is tried next.
  if (env && is_dir(env)) return env;
  if (is_dir(NES_TESTROMS_DEFAULT)) return NES_TESTROMS_DEFAULT;
  return "";
}

std::string testrom_path(const std::string& rel) {
  std::string dir = testrom_dir();
  if (dir.empty()) return "";
  std::string p = dir + "/" + rel;
  struct stat st;
  // A folder of that name counts as absent too.
  if (stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
  return p;
}

bool testroms_required() {
  const char* env = std::getenv("REQUIRE_TESTROMS");
  // Just the first character counts: "1" and "10" require the ROMs, "true" does not.
  return env && env[0] == '1';
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::vector<uint8_t> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

}  // namespace cyctest

// Host glue: launcher-window.ini, the netplay hand-off, the package check.
//
// Sections: numbers; window size file; netplay hand-off; packages.
#include "launcher/mxu_glue.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/mxu_desc.h"
#include "launcher/mods/mxu_mods_service.h"
#include "launcher/net/mxu_net_service.h"
#include "launcher/mxu_entry.h"

// The host's results (declared with the entry, which sets them too).
char g_mxu_launch_path[1024];
MxuLaunchRecord g_mxu_launch_record;
char g_mxu_relaunch_path[512];

// ---- numbers ----------------------------------------------------------------

int mxu_parse_int(const char* text) {
  // 0 stands for every failure, which is unambiguous because accepted values start at 200.
  if (!text) return 0;
  char* end = nullptr;
  errno = 0;
  long v = strtol(text, &end, 10);
  // end equals text when there were no digits, and errno is set when the number overflows long.
  if (end == text || errno) return 0;
  // Trailing white space is allowed since fgets keeps the line end: "1100\n" gives 1100, while
  // "1100px" gives 0.
  for (; *end; end++)
    if (!strchr(" \t\n\v\f\r", *end)) return 0;
  // The range is checked while the value is still a long, so the cast cannot cut it.
  return (v >= 200 && v <= 16384) ? (int)v : 0;
}

// ---- window size file ----------------------------------------------------------

bool mxu_window_ini_path(const char* config_path, char* out, size_t size) {
  static const char kName[] = "launcher-window.ini";
  if (!config_path || !*config_path) return false;
  const char* a = strrchr(config_path, '/');
  const char* b = strrchr(config_path, '\\');
  // The later of the two separators ends the folder; with neither, folder is 0 and the bare file
  // name is used.
  const char* sep = a > b ? a : b;
  const size_t folder = sep ? (size_t)(sep - config_path + 1) : 0;
  // sizeof kName includes the terminator, 20 bytes in all, so "cfg/host.ini" needs 4 + 20 = 24.
  if (folder + sizeof kName > 1024 || folder + sizeof kName > size) return false;
  memcpy(out, config_path, folder);
  memcpy(out + folder, kName, sizeof kName);
  return true;
}

bool mxu_window_ini_read(const char* path, int* w, int* h) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  int rw = 0, rh = 0;
  char line[256];
  while (fgets(line, sizeof line, f)) {
    // When a key is repeated the last line counts, even if its value is bad and turns the size
    // back to 0.
    if (!strncmp(line, "logical_width=", 14)) rw = mxu_parse_int(line + 14);
    if (!strncmp(line, "logical_height=", 15)) rh = mxu_parse_int(line + 15);
  }
  fclose(f);
  // Both values are required, and w and h are left untouched on failure.
  if (rw == 0 || rh == 0) return false;
  *w = rw;
  *h = rh;
  return true;
}

bool mxu_window_ini_write(const char* path, int w, int h) {
  FILE* f = fopen(path, "wb");
  if (!f) return false;
  bool ok = fprintf(f, "# Launcher dimensions in logical UI units.\nlogical_width=%d\nlogical_height=%d\n", w, h) > 0;
  // Buffered text may reach the disk only at fclose, so its result counts too; it is called first
  // so that the file closes even after a failed print.
  return fclose(f) == 0 && ok;
}

// ---- netplay hand-off ------------------------------------------------------------

void mxu_handoff_status_line(const char* reason, char* out, size_t size) {
  std::string s = "{\"ok\":false,\"why\":\"";
  for (const char* p = reason ? reason : ""; *p; p++) {
    // Unsigned, because as negative chars the bytes of UTF-8 text would pass the test below and
    // turn into spaces.
    unsigned char c = (unsigned char)*p;
    // A raw line break or tab is not valid inside a JSON string, so control characters become
    // spaces; quotes and backslashes are escaped instead.
    if (c < 32) c = ' ';
    if (c == '"' || c == '\\') s += '\\';
    s += (char)c;
  }
  s += "\"}\n";
  snprintf(out, size, "%s", s.c_str());
}

static void write_status(const char* record_path, const char* line) {
  // The caller's path has at most 1023 characters, so the suffix fits. A status file that cannot
  // be opened is skipped silently.
  char path[1100];
  snprintf(path, sizeof path, "%s.status", record_path);
  FILE* f = fopen(path, "wb");
  if (!f) return;
  fputs(line, f);
  fclose(f);
}

// Reads the record file whole; empty text and a reason on failure.
static bool read_record(const char* path, std::string* text, char* reason, size_t size) {
  static const long kMax = 4L * 1024 * 1024;
  FILE* f = fopen(path, "rb");
  if (!f) {
    snprintf(reason, size, "cannot read the launch record %s", path);
    return false;
  }
  bool ok = fseek(f, 0, SEEK_END) == 0;
  // The size is taken by seeking to the end, so a source that cannot seek is refused.
  long n = ok ? ftell(f) : -1;
  if (!ok || n < 0 || fseek(f, 0, SEEK_SET) != 0) {
    fclose(f);
    snprintf(reason, size, "cannot read the launch record %s", path);
    return false;
  }
  // The limit is checked before the allocation, so an oversized file costs no memory.
  if (n < 1 || n > kMax) {
    fclose(f);
    snprintf(reason, size, "the launch record %s is empty or too large", path);
    return false;
  }
  text->assign((size_t)n, '\0');
  size_t got = fread(text->data(), 1, (size_t)n, f);
  fclose(f);
  if (got != (size_t)n) {
    snprintf(reason, size, "cannot read the launch record %s", path);
    return false;
  }
  return true;
}

int mxu_netplay_handoff(const MxuLauncherDesc* desc, const char* rom_path, void*, int* result) {
  // Returns 0 when no hand-off was asked for, and 1 when one was handled, with *result then
  // telling play (0) from failure (1).
  const char* v = getenv("MORVEX_NETPLAY_LAUNCH");
  if (!v || !*v) return 0;
  char path[1024];
  // Copied because the setenv below may invalidate the pointer that getenv returned.
  snprintf(path, sizeof path, "%s", v);
  // No later start may see the request again.
  setenv("MORVEX_NETPLAY_LAUNCH", "", 1);
  *result = 1;

  char reason[1100] = "";
  const MxuNetService* net = desc ? desc->net_service : nullptr;
  std::string text;
  // These two callbacks are required; the others are tested where they are used and may be absent.
  if (!net || !net->adopt_launch_handoff || !net->get_launch_record) {
    snprintf(reason, sizeof reason, "%s",
             "this build of the game cannot start a match it did not negotiate itself; update the game");
  } else if (read_record(path, &text, reason, sizeof reason)) {
    char why[512] = "";
    MxuLaunchRecord rec;
    memset(&rec, 0, sizeof rec);
    // Here nonzero means refusal, whereas get_launch_record and apply_mod_list report failure with
    // 0.
    if (net->adopt_launch_handoff(net->user_data, text.c_str(), why, (int)sizeof why) != 0) {
      why[sizeof why - 1] = 0;
      snprintf(reason, sizeof reason, "%s", why[0] ? why : "the game refused the launch record");
    } else if (!net->get_launch_record(net->user_data, &rec) || rec.valid == 0) {
      const char* code = net->last_error_code ? net->last_error_code(net->user_data) : nullptr;
      const bool has = code && *code;
      snprintf(reason, sizeof reason, "the game could not settle the match%s%s", has ? ": " : "", has ? code : "");
    } else {
      // desc cannot be null here, since net was taken from it.
      const MxuModsService* mods = desc->mods_service;
      if (mods && mods->apply_mod_list && mods->apply_mod_list(mods->user_data, rom_path ? rom_path : "") == 0) {
        snprintf(reason, sizeof reason, "%s", "the game's mods could not be cleared for the match");
      } else {
        // Acknowledged only after the record is settled and the mods are applied, so a failure in
        // either step leaves the launch unacknowledged and the globals unchanged.
        if (net->ack_launch) net->ack_launch(net->user_data);
        g_mxu_launch_record = rec;
        snprintf(g_mxu_launch_path, sizeof g_mxu_launch_path, "%s", rom_path ? rom_path : "");
        fprintf(stderr, "netplay handoff: %s -> session %u, slot %d\n", path, rec.session, rec.slot);
        write_status(path, "{\"ok\":true}\n");
        *result = 0;
        return 1;
      }
    }
  }
  // Each failure above ends here with *result still 1, so the caller returns without opening a
  // window.
  fprintf(stderr, "netplay handoff: %s\n", reason);
  // Large enough for the worst case: 1099 characters all escaped make 2198, plus 22 of framing and
  // the terminator.
  char line[2400];
  mxu_handoff_status_line(reason, line, sizeof line);
  write_status(path, line);
  return 1;
}

// ---- packages --------------------------------------------------------------------

int mxu_mods_package_listed(const MxuModsService* service, const MxuModPackage* package) {
  // A package counts as listed unless the service shows otherwise, so a missing service or
  // callback gives 1.
  if (!service || !service->feature_count || !service->get_feature || !package || !service->feature_flag) return 1;
  const int n = service->feature_count(service->user_data);
  bool hidden = false;
  for (int i = 0; i < n; i++) {
    MxuModFeature f;
    memset(&f, 0, sizeof f);
    if (!service->get_feature(service->user_data, i, &f)) continue;
    // Terminated by hand, so strcmp stays within the field whatever the service wrote there.
    f.package_id[sizeof f.package_id - 1] = 0;
    if (strcmp(f.package_id, package->id) != 0) continue;
    // One visible feature is enough: hidden then visible gives 1, while two hidden ones give 0.
    if (!f.hidden) return 1;
    hidden = true;
  }
  // A package with no matching feature leaves hidden false and is therefore listed.
  return hidden ? 0 : 1;
}

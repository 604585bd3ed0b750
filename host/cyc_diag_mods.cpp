// The diagnostics log around a mods service (see the header).
#include "host/cyc_diag_mods.h"

#include <cstring>

#include "host/cyc_diag.h"
#include "launcher/mods/mxu_mods_service.h"

// Puts logging around two slots of a mods service. Wrapping keeps the table's own function
// pointers in file statics and overwrites the slots in place, so the wrappers reach the real calls
// and the last error through those statics. They hold one table at a time, and a table must be
// wrapped once: a second wrap would save the wrappers as their own targets.
MxuModsService g_cyc_mods_service;

// The slots the wrappers replaced, and the table whose errors they read.
static int (*s_feature_toggle)(void*, const char*, const char*, int);
static int (*s_commit)(void*, const char*);
static const MxuModsService* s_wrapped;

static const char* text(const char* s) { return s ? s : ""; }

void cyc_diag_log_enabled_mods(const MxuModsService* service) {
  if (!g_cyc_diag_file || !service || !service->package_count || !service->get_package) return;
  const int n = service->package_count(service->user_data);
  for (int i = 0; i < n; i++) {
    MxuModPackage p;
    memset(&p, 0, sizeof p);
    if (!service->get_package(service->user_data, i, &p) || !p.enabled) continue;
    // Ends each text inside its array, so %s stops there even when the service filled an array to
    // its last byte.
    p.id[sizeof p.id - 1] = p.version[sizeof p.version - 1] = p.name[sizeof p.name - 1] = 0;
    cyc_diag_log("enabled mod package=%s version=%s feature=%s", p.id, p.version, p.name);
  }
}

void cyc_diag_wrap_mods(MxuModsService* table) {
  if (!table) return;
  s_wrapped = table;
  s_feature_toggle = table->set_feature_enabled;
  s_commit = table->commit_selection;
  if (table->set_feature_enabled) table->set_feature_enabled = cyc_diag_wrap_feature_toggle;
  if (table->commit_selection) table->commit_selection = cyc_diag_wrap_play_commit;
}

int cyc_diag_wrap_feature_toggle(void* user, const char* package, const char* feature, int enabled) {
  const int result = s_feature_toggle ? s_feature_toggle(user, package, feature, enabled) : 0;
  if (g_cyc_diag_enabled) cyc_diag_start();
  cyc_diag_log("launcher feature package=%s feature=%s enabled=%d result=%d", text(package), text(feature), enabled,
               result);
  return result;
}

int cyc_diag_wrap_play_commit(void* user, const char* launch_path) {
  if (g_cyc_diag_enabled) cyc_diag_start();
  cyc_diag_log("PLAY: committing selected mods and verifying ROM");
  // Runs after the log start, as it writes nothing without an open log, and before the commit, so
  // the list is kept even when the commit fails.
  cyc_diag_log_enabled_mods(s_wrapped);
  const int result = s_commit ? s_commit(user, launch_path) : 0;
  const char* error = result == 0 && s_wrapped && s_wrapped->last_error ? s_wrapped->last_error(user) : nullptr;
  cyc_diag_log("PLAY commit result=%d%s%s", result, error ? " error=" : "", text(error));
  return result;
}

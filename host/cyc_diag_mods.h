// The diagnostics log around a mods service the launcher is handed: the
// enabled packages, and logging wrappers for the feature toggle and the
// commit before play. This program's runtime passes no service.
#pragma once

struct MxuModsService;

// The runtime's copy of the table the launcher bridge was handed; the
// launcher is given this copy, with the wrappers in it.
extern MxuModsService g_cyc_mods_service;

// When the log is open: one "enabled mod" line for each enabled package.
void cyc_diag_log_enabled_mods(const MxuModsService* service);

// Puts the wrappers below into `table` for its set_feature_enabled and
// commit_selection slots that are set; the wrappers call the slots they
// replaced, with the table's user data.
void cyc_diag_wrap_mods(MxuModsService* table);

int cyc_diag_wrap_feature_toggle(void* user, const char* package, const char* feature, int enabled);
int cyc_diag_wrap_play_commit(void* user, const char* launch_path);

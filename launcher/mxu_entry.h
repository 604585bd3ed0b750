// The one call through which a host runs the launcher, and what it leaves
// for the host afterwards.
#pragma once

#include "launcher/net/mxu_net_service.h"

struct MxuLauncherDesc;
struct MxuLauncherSettings;

// The game file the host is to run.
extern char g_mxu_launch_path[1024];
// The accepted match record; zeroed when the launcher ends without play or relaunch.
extern MxuLaunchRecord g_mxu_launch_record;
// The built game given back with a relaunch; cleared at every entry.
extern char g_mxu_relaunch_path[512];

// The action the last run's loop ended with (for the host's log and tests).
extern int g_mxu_last_action;

// The settings block the host exchanges with the launcher: read at start,
// written back at the end. Null: a zeroed block of the launcher's own.
extern MxuLauncherSettings* g_mxu_settings_exchange;

// Runs one launcher window: 0 play (g_mxu_launch_path), 1 quit or closed,
// 2 the window failed or the picker self-test ran, 3 relaunch.
int mxu_run_window(const char* title, void* unused_a, const MxuLauncherDesc* desc, void* unused_b,
                   const char* rom_path);

// The picker self-test asked for by MORVEX_UI_PICKER_SELFTEST (anything but
// empty, "0" or "false"); for tests.
bool mxu_picker_selftest_wanted(const char* value);

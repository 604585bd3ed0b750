// Diagnostics session log. Nothing in this program turns the switch on, so
// the log never opens: `cyc_diag_log` does nothing and `cyc_diag_print`
// writes to standard error only.
#pragma once

#include <cstdio>
#include <cstdint>

// On when a session log may be started; starts off.
extern uint8_t g_cyc_diag_enabled;
// The open session log, null when none.
extern FILE* g_cyc_diag_file;
// Set by the game layer once `cyc_runtime_main` has returned.
extern uint8_t g_cyc_diag_return_recorded;

// Writes "[diagnostics] " + text + newline to the open log; else nothing.
void cyc_diag_log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Writes the text to standard error (and to the open log); flushes both.
void cyc_diag_print(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Starts the session log; true when one is open. Never opens one here.
bool cyc_diag_start();

// Starts the log when `g_cyc_diag_enabled` is on.
void cyc_diag_start_deferred();

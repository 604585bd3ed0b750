// Diagnostics session log and crash reports. The log starts only while the
// process-wide switch is on, and nothing in this program turns it on: as
// built, `cyc_diag_log` does nothing, `cyc_diag_print` writes to standard
// error only, and no crash handler is installed.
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

// Writes the text to standard error and flushes it; also to the open log
// when standard error does not already go there.
void cyc_diag_print(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Starts the session log: creates the file, redirects a console stdout and
// stderr into it, writes the system facts and installs the crash handlers.
// True when a log is open (also when it already was).
bool cyc_diag_start();

// Starts the log when `g_cyc_diag_enabled` is on.
void cyc_diag_start_deferred();

// Ends the session: puts the crash handlers back, ends the dump thread,
// undoes the redirections and closes the log. Registered with atexit by the
// first start; harmless when no log is open.
void cyc_diag_stop();

// Remembers the frame, CPU cycle count and PC for a crash report and logs a
// heartbeat line on frame 1 and every 300th. Call only while a log is open.
void cyc_diag_heartbeat(uint64_t frame, uint64_t cycles, uint16_t pc);

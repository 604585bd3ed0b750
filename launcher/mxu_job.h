// Background jobs: the host game's long setup steps (disc image, rebuild,
// toolchain, FMV optimisation, BIOS) on one worker thread while the
// launcher keeps drawing. One job at a time; the main thread starts and
// polls, the worker sees only the job record and the callbacks copied into
// it.
#pragma once

#include <cstdint>

#include "launcher/mxu_state.h"

enum MxuJobKind : int32_t {
  MXU_JOB_DISC = 0,
  MXU_JOB_REBUILD = 1,
  MXU_JOB_TOOLCHAIN = 2,
  MXU_JOB_FMV = 3,
  MXU_JOB_BIOS = 5,
};

// The process-wide job record. Progress fields and `done` are guarded by
// the job lock; the result (ok, out_path, message) is complete before
// `done` is set and read only after it was seen.
struct MxuJob {
  MxuLauncherState* state;  // the run's state; cleared when collected
  uint64_t run;             // run number of that state: decides who collects
  char in_path[512];
  char out_path[512];
  char message[256];
  char progress_text[256];
  char zip_path[512];
  float fraction;  // -1 unknown
  int32_t kind;
  int32_t option;  // toolchain: 0 from the archive, 1 download, 2 download an update
  int32_t ok;
  int32_t done;
  int32_t updated;
  // The callbacks of the kind, copied at the start so that the worker never
  // reads the state.
  MxuJobFn disc_progress_fn;
  MxuDiscPrepareFn disc_fn;
  MxuJobFn rebuild_fn;
  MxuToolchainFn toolchain_fn;
  MxuJobFn fmv_fn;
  MxuBiosPrepareFn bios_fn;
};
extern MxuJob g_mxu_job;

// Each start does nothing while a job runs (or an earlier run's worker is
// still alive). On success job_running is set with the kind's title and text.
void mxu_job_start_disc_prepare(MxuLauncherState* state, const char* path);
// Issued by the poll after a prepared disc.
void mxu_job_start_rebuild(MxuLauncherState* state);
void mxu_job_start_toolchain(MxuLauncherState* state);
void mxu_job_start_fmv_optimize(MxuLauncherState* state);
void mxu_job_start_bios_prepare(MxuLauncherState* state);

// Main thread, every frame while job_running: progress into the state, and
// once the job of this run is done its result applied.
void mxu_job_poll(MxuLauncherState* state);
// How many polls ran so far (the root window polls when the wizard did not).
uint64_t mxu_job_poll_count();

// Any thread: stores the fraction and a non-empty text.
void mxu_job_progress(MxuJob* job, float fraction, const char* text);
// Body of the worker thread.
void mxu_job_thread(MxuJob* job);

// Waits for a worker that is still alive (end of program, tests).
void mxu_job_join();
// Test seam: when set, the worker thread "cannot be created".
extern bool g_mxu_job_fail_thread_start;

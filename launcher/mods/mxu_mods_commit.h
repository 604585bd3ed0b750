// The mods commit before play: the one worker that runs the host's
// commit_selection off the UI thread, the background prepare a host may ask
// for, the PLAY and synchronous commits, and the run loop's steps with the
// job ("Preparing game" while it runs, collecting its result, the close).
//
// Two threads touch a job: the UI thread, and one worker between start and
// the join. The worker reads commit_fn, error_fn, user_data and
// commit_path (not changed while armed), writes succeeded and error, then
// stores done with release order; the UI thread loads done with acquire
// order and joins before it reads the result. No lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

struct MxuLauncherState;
struct MxuModsService;
struct MxuTheme;

struct MxuModCommitJob {
  std::thread thread;
  std::atomic<bool> done{false};
  uint8_t armed = 0;
  uint8_t start_requested = 0;
  uint8_t succeeded = 0;
  int (*commit_fn)(void* user_data, const char* launch_path) = nullptr;
  const char* (*error_fn)(void* user_data) = nullptr;
  void* user_data = nullptr;
  std::string commit_path;
  char error[1024] = {};
  MxuModsService* prepare_service = nullptr;
  std::string prepare_path;
  int64_t prepare_token = 0;
  uint8_t prepare_pending = 0;
  uint8_t play_after = 0;
  uint8_t prepare_failed = 0;
  char prepare_error[1024] = {};
  uint8_t close_after = 0;
};

// The run loop's job while it runs, else null.
extern MxuModCommitJob* g_mxu_commit_job;

// ---- the job ----

// Makes the worker thread; a test puts one here that throws, to see a
// start that fails.
extern std::thread (*g_mxu_mods_spawn)(MxuModCommitJob* job);

// Sets up a commit of launch_path (null: empty) and asks for the worker.
// False when already armed, without commit_fn, or when the path cannot be
// stored (error then holds why).
bool mxu_mods_commit_job_arm(MxuModCommitJob* job, int (*commit_fn)(void*, const char*),
                             const char* (*error_fn)(void*), void* user_data, const char* launch_path);
// Starts the worker when one was asked for. A thread that cannot start
// leaves a done, failed commit to collect.
void mxu_mods_commit_job_start(MxuModCommitJob* job);
// The worker body: the commit, its result and failure text, done last.
void mxu_mods_commit_job_run(MxuModCommitJob* job);
// Joins a worker (waiting for a running commit) and empties the strings.
void mxu_mods_commit_job_destroy(MxuModCommitJob* job);

// ---- background prepare ----

// out_token = the service's poll_prepare; false (prepare_failed, text) when it threw.
bool mxu_mods_prepare_poll(MxuModCommitJob* job, MxuModsService* service, int64_t* out_token);
// Records (service, path, token) as the pending target.
bool mxu_mods_prepare_set_target(MxuModCommitJob* job, MxuModsService* service, const char* launch_path,
                                 int64_t token);
// begin_prepare: 1 nothing to commit, 2 a commit armed, 3 failed (prepare_error).
int mxu_mods_prepare_begin(MxuModCommitJob* job, MxuModsService* service, const char* launch_path,
                           bool play_after);

// ---- PLAY ----

// PLAY: the commit (on the worker when the host prepares asynchronously),
// then the play action; a failure shows its text on the mods page.
void mxu_mods_commit_on_play(MxuLauncherState* state);
// The commit on the calling thread and the BIOS check; false with the
// status text set.
bool mxu_mods_commit_sync(MxuLauncherState* state);
// The image the game starts from: launch_path when set, else game_path.
const char* mxu_mods_launch_path(const MxuLauncherState* state);

// ---- the run loop's side, in frame order ----

// A finished commit: joined, disarmed and its result applied. Returns true
// when the window must close now (closed during the commit, or closing).
bool mxu_mods_loop_collect(MxuModCommitJob* job, MxuLauncherState* state, bool closing);
// The modal "Preparing game" frame drawn instead of the root window while armed.
void mxu_mods_loop_dialog(const MxuModCommitJob* job, const MxuTheme* theme);
// After the frame's UI: asks the host to prepare in the background, once
// per (service, path, token), when nothing else is going on.
void mxu_mods_loop_background_prepare(MxuModCommitJob* job, MxuLauncherState* state, bool closing);
// Starts a requested worker; quit: the window was closed meanwhile.
void mxu_mods_loop_start(MxuModCommitJob* job, bool quit);
// At the loop's end: a closed window resumes in resume mode (telling a
// failed commit on standard error), else quits.
void mxu_mods_loop_end(MxuLauncherState* state, bool closing);

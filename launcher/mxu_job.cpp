// Background jobs.
//
// Sections: the record, the lock and the worker; the worker's body and the
// progress function; the starts; the poll.
#include "launcher/mxu_job.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "launcher/mxu_model.h"
#include "launcher/mxu_verify.h"

// Runs one long setup step at a time on a worker thread and brings its outcome back to the main
// thread through this single record. A start fills the record under s_lock and launches
// mxu_job_thread, which calls the callback for the kind, takes its reports through
// mxu_job_progress and sets done last. mxu_job_poll copies progress into the launcher state and,
// once it sees done, takes the result, zeroes the record's run number and applies the outcome. A
// finished disc job may start a rebuild from inside that poll.
MxuJob g_mxu_job;
bool g_mxu_job_fail_thread_start = false;

namespace {

// Constant-initialised, so it exists before either thread first locks it.
std::mutex s_lock;
uint64_t s_polls = 0;

// The worker is kept, not detached: a record is never cleared while its
// worker may still write it, and the program's end waits for it.
struct Worker {
  std::thread thread;
  // Destroying a std::thread that is still joinable calls std::terminate, so the destructor joins
  // first. At program end this blocks until the running callback returns.
  ~Worker() {
    if (thread.joinable()) thread.join();
  }
};
// Declared after s_lock and therefore destroyed before it: the lock still exists while the last
// worker finishes and sets done.
Worker s_worker;

bool nonempty(const char* s) { return s && *s; }
const char* text_or(const char* s, const char* fallback) { return nonempty(s) ? s : fallback; }

// A worker is alive when its thread exists and its callback has not
// returned; a finished one is joined here.
bool worker_alive() {
  if (!s_worker.thread.joinable()) return false;
  {
    std::lock_guard<std::mutex> g(s_lock);
    if (!g_mxu_job.done) return true;
  }
  // Setting done is the worker's last write to the record, so this join waits just for the thread
  // function to return, not for a callback.
  s_worker.thread.join();
  return false;
}

// The flag belongs to this launcher state, while the worker belongs to the process. A fresh state
// has job_running 0 even when the worker of an earlier run is still inside its callback, so both
// are asked.
bool busy(const MxuLauncherState* st) { return st->job_running || worker_alive(); }

// The common start; title null keeps the state's title.
void start(MxuLauncherState* st, int32_t kind, int32_t option, const char* in, const char* title, const char* text,
           const char* zip = nullptr) {
  // Needed although most callers have asked busy(): mxu_job_start_rebuild comes here directly. The
  // call also joins a finished thread, and assigning a new std::thread over one that is still
  // joinable would terminate the program.
  if (worker_alive()) return;
  // The input is copied before the record is cleared, so the caller may pass a pointer into the
  // record itself. Texts longer than 511 bytes are cut.
  char input[512];
  mxu_model_copy_text(input, sizeof input, in);
  {
    std::lock_guard<std::mutex> g(s_lock);
    // Clearing the record also resets done, updated and ok, so the next poll can't take the
    // previous job's result for this one's.
    memset(&g_mxu_job, 0, sizeof g_mxu_job);
    g_mxu_job.state = st;
    // The poll compares this number with the state's job_run and collects a result just when they
    // match.
    g_mxu_job.run = st->job_run;
    g_mxu_job.kind = kind;
    g_mxu_job.option = option;
    g_mxu_job.fraction = -1.0f;
    mxu_model_copy_text(g_mxu_job.in_path, sizeof g_mxu_job.in_path, input);
    mxu_model_copy_text(g_mxu_job.zip_path, sizeof g_mxu_job.zip_path, zip);
    g_mxu_job.disc_progress_fn = st->disc_prepare_progress_fn;
    g_mxu_job.disc_fn = st->disc_prepare_fn;
    g_mxu_job.rebuild_fn = st->rebuild_fn;
    g_mxu_job.toolchain_fn = st->toolchain_fn;
    g_mxu_job.fmv_fn = st->fmv_optimize_fn;
    g_mxu_job.bios_fn = st->bios_prepare_fn;
  }
  st->job_running = 1;
  st->job_anim = 0.0f;
  st->job_fraction = -1.0f;
  st->job_error[0] = 0;
  if (title) mxu_model_copy_text(st->job_title, sizeof st->job_title, title);
  mxu_model_copy_text(st->job_text, sizeof st->job_text, text);
  bool started = false;
  if (!g_mxu_job_fail_thread_start) {
    // The std::thread constructor reports a failed start by throwing std::system_error. It is
    // caught here so that the failure becomes a job_error text instead of ending the program.
    try {
      s_worker.thread = std::thread(mxu_job_thread, &g_mxu_job);
      started = true;
    } catch (const std::system_error&) {
      started = false;
    }
  }
  if (!started) {
    // With job_running back at 0 the poll returns before it looks at the record, whose done will
    // not be set because no worker exists.
    st->job_running = 0;
    mxu_model_copy_text(st->job_error, sizeof st->job_error, "Failed to start prepare thread.");
    st->job_text[0] = 0;
  }
}

// The previous BIOS choice back, then the wizard when setup asked for it.
void fail(MxuLauncherState* st, const char* message, const char* fallback) {
  mxu_model_revert_pending_bios(st);
  st->job_text[0] = 0;
  mxu_model_copy_text(st->job_error, sizeof st->job_error, text_or(message, fallback));
}

}  // namespace

// ---- worker ----------------------------------------------------------------------

void mxu_job_thread(MxuJob* job) {
  job->out_path[0] = 0;
  job->ok = 0;
  job->message[0] = 0;
  const int32_t out = (int32_t)sizeof job->out_path, msg = (int32_t)sizeof job->message;
  const char* missing = nullptr;
  switch (job->kind) {
    case MXU_JOB_DISC:
      // The callback with progress wins when both are set; the plain one runs without reporting,
      // so the fraction stays at -1.
      if (job->disc_progress_fn)
        job->ok = job->disc_progress_fn(job->in_path, job->out_path, out, job->message, msg, mxu_job_progress, job);
      else if (job->disc_fn)
        job->ok = job->disc_fn(job->in_path, job->out_path, out, job->message, msg);
      else
        missing = "No prepare callback.";
      break;
    case MXU_JOB_REBUILD:
      if (job->rebuild_fn)
        job->ok = job->rebuild_fn(job->in_path, job->out_path, out, job->message, msg, mxu_job_progress, job);
      else
        missing = "No rebuild callback.";
      break;
    case MXU_JOB_TOOLCHAIN:
      if (job->toolchain_fn) {
        // A download start passes no archive, which leaves zip_path empty and reaches the callback
        // as null. Option 0 comes with the chosen archive path.
        job->ok = job->toolchain_fn(job->option, job->zip_path[0] ? job->zip_path : nullptr, job->message, msg,
                                    mxu_job_progress, job);
        // This callback has no output path of its own, so a fixed word marks success in out_path.
        // The poll's toolchain branch tests ok alone.
        if (job->ok) mxu_model_copy_text(job->out_path, sizeof job->out_path, "ok");
      } else {
        missing = "No toolchain ensure callback.";
      }
      break;
    case MXU_JOB_FMV:
      if (job->fmv_fn)
        job->ok = job->fmv_fn(job->in_path, job->out_path, out, job->message, msg, mxu_job_progress, job);
      else
        missing = "No PGO optimize callback.";
      break;
    case MXU_JOB_BIOS:
      if (job->bios_fn)
        job->ok = job->bios_fn(job->in_path, job->message, msg, mxu_job_progress, job);
      else
        missing = "No BIOS prepare callback.";
      break;
    // An unknown kind ends with ok 0 and an empty message.
    default:
      break;
  }
  if (missing) {
    job->ok = 0;
    mxu_model_copy_text(job->message, sizeof job->message, missing);
  }
  // A callback may leave its texts unterminated at the very end.
  job->out_path[sizeof job->out_path - 1] = 0;
  job->message[sizeof job->message - 1] = 0;
  // The result fields were written without the lock. Taking it to set done publishes them: a main
  // thread that sees done under the same lock also sees the finished result.
  std::lock_guard<std::mutex> g(s_lock);
  job->done = 1;
}

void mxu_job_progress(MxuJob* job, float fraction, const char* text) {
  if (!job) return;
  std::lock_guard<std::mutex> g(s_lock);
  // A negative fraction is stored too, but the poll then keeps the fraction it showed before. In
  // the same way an empty text leaves the last progress text in place.
  job->fraction = fraction;
  if (nonempty(text)) mxu_model_copy_text(job->progress_text, sizeof job->progress_text, text);
  job->updated = 1;
}

void mxu_job_join() {
  // The record stays as the worker left it, with done set, so a later poll can still collect the
  // result.
  if (s_worker.thread.joinable()) s_worker.thread.join();
}

// ---- starts ----------------------------------------------------------------------

void mxu_job_start_disc_prepare(MxuLauncherState* st, const char* path) {
  if (busy(st) || (!st->disc_prepare_progress_fn && !st->disc_prepare_fn) || !nonempty(path)) return;
  // The path may be the state's own game_path, as in mxu_model_bios_action, and selecting a file
  // works on that state. The local copy keeps the text stable for the start below.
  char chosen[512];
  mxu_model_copy_text(chosen, sizeof chosen, path);
  if (strcmp(chosen, st->game_path) != 0) mxu_verify_select_file(st, chosen);
  mxu_model_save_path_files(st);
  start(st, MXU_JOB_DISC, 0, chosen, "", text_or(st->disc_prepare_text, "Preparing disc image…"));
}

void mxu_job_start_rebuild(MxuLauncherState* st) {
  // There is no busy() test because the poll has just cleared job_running, and start() checks the
  // worker. game_path is by now the prepared image that the poll selected, and the null title
  // keeps the current one.
  start(st, MXU_JOB_REBUILD, 0, st->game_path, nullptr, text_or(st->rebuild_text, "Building game…"));
}

void mxu_job_start_bios_prepare(MxuLauncherState* st) {
  if (busy(st) || !st->bios_prepare_fn || !st->settings.bios_path[0]) return;
  start(st, MXU_JOB_BIOS, 0, st->settings.bios_path, text_or(st->bios_prepare_title, "Prepare this BIOS"),
        text_or(st->bios_prepare_text, "Compiling your BIOS for this build…"));
}

void mxu_job_start_fmv_optimize(MxuLauncherState* st) {
  if (busy(st) || !st->fmv_optimize_fn) return;
  // The question is withdrawn before the disc check, so it does not stay open when the start ends
  // in the error below.
  st->ask_fmv_optimize = 0;
  if (!st->game_path[0]) {
    mxu_model_copy_text(st->job_error, sizeof st->job_error, "Select a disc image before optimizing FMV.");
    return;
  }
  start(st, MXU_JOB_FMV, 0, st->game_path, "Optimize FMV Playback",
        text_or(st->fmv_optimize_text, "Optimizing FMV (instrument → train → rebuild)…"));
}

void mxu_job_start_toolchain(MxuLauncherState* st) {
  if (busy(st)) return;
  const bool update = st->toolchain_update && !st->toolchain_skipped;
  if (!st->toolchain_enabled) {
    st->toolchain_ready = 1;
    st->setup_step = 1;
    return;
  }
  // The presence callback is asked just when the flag is not set yet. A ready toolchain still goes
  // on to a job when an update is waiting and was not skipped.
  const bool ready = st->toolchain_ready || (st->toolchain_present_fn && st->toolchain_present_fn(st));
  if (ready && !update) {
    st->toolchain_ready = 1;
    st->setup_step = 1;
    st->job_error[0] = 0;
    mxu_model_copy_text(st->job_text, sizeof st->job_text, "Using existing portable toolchain.");
    return;
  }
  if (!st->toolchain_fn) {
    mxu_model_copy_text(st->job_error, sizeof st->job_error, "Toolchain install is not available in this build.");
    return;
  }
  if (!st->toolchain_auto && !st->toolchain_zip[0]) {
    mxu_model_copy_text(st->job_error, sizeof st->job_error,
                        "Select a cmake-clang-v1 toolchain zip, or enable automatic download.");
    return;
  }
  const bool download = st->toolchain_auto != 0;
  // With automatic download on and an update waiting the option is 2; with no update it is 1. With
  // automatic download off it is 0 and the archive is used, even for an update.
  const int32_t option = download ? (update ? 2 : 1) : 0;
  const char* text = download ? (update ? "Downloading toolchain update…" : "Downloading portable cmake/clang…")
                              : "Installing toolchain from zip…";
  start(st, MXU_JOB_TOOLCHAIN, option, "", update ? "Updating build tools…" : "Installing build tools…", text,
        download ? nullptr : st->toolchain_zip);
}

// ---- poll ------------------------------------------------------------------------

uint64_t mxu_job_poll_count() { return s_polls; }

void mxu_job_poll(MxuLauncherState* st) {
  ++s_polls;
  if (!st->job_running) return;
  // The animation value grows by 0.02 per poll, so it wraps back to 0 after about fifty polls.
  st->job_anim += 0.02f;
  if (st->job_anim > 1.0f) st->job_anim = 0.0f;

  int32_t kind, ok;
  char out[512], message[256];
  {
    std::lock_guard<std::mutex> g(s_lock);
    // Run numbers start at 1, so the 0 written on collection can't match a live state. A record of
    // another run is left untouched.
    const bool mine = g_mxu_job.run != 0 && g_mxu_job.run == st->job_run;
    if (mine && g_mxu_job.updated) {
      if (g_mxu_job.fraction >= 0.0f) st->job_fraction = g_mxu_job.fraction;
      if (g_mxu_job.progress_text[0])
        mxu_model_copy_text(st->job_text, sizeof st->job_text, g_mxu_job.progress_text);
      g_mxu_job.updated = 0;
    }
    if (!mine || !g_mxu_job.done) return;
    kind = g_mxu_job.kind;
    ok = g_mxu_job.ok;
    // The result is copied out so that it can be applied after the lock is released. The disc
    // branch may start a rebuild, which takes s_lock again, and std::mutex is not recursive.
    mxu_model_copy_text(out, sizeof out, g_mxu_job.out_path);
    mxu_model_copy_text(message, sizeof message, g_mxu_job.message);
    g_mxu_job.state = nullptr;
    g_mxu_job.run = 0;
  }
  // Cleared before the result is applied, because a chained rebuild sets it to 1 again and that
  // value must survive.
  st->job_running = 0;
  st->job_fraction = -1.0f;

  switch (kind) {
    case MXU_JOB_TOOLCHAIN:
      st->job_title[0] = 0;
      if (ok) {
        st->toolchain_ready = 1;
        st->toolchain_update = st->toolchain_skipped = 0;
        st->setup_step = 1;
        st->job_error[0] = 0;
        mxu_model_copy_text(st->job_text, sizeof st->job_text, "Build tools ready — continue with BIOS and disc.");
      } else {
        st->job_text[0] = 0;
        mxu_model_copy_text(st->job_error, sizeof st->job_error, text_or(message, "Toolchain install failed."));
      }
      return;
    case MXU_JOB_BIOS:
      st->job_title[0] = 0;
      if (ok) {
        // Success settles a tentative BIOS choice. Both BIOS outcomes then leave the switch by
        // break and reach the wizard step at the end.
        mxu_model_make_bios_final(st);
        st->job_error[0] = 0;
        mxu_model_copy_text(st->job_text, sizeof st->job_text, text_or(st->bios_ready_text, "BIOS ready."));
      } else {
        fail(st, message, "BIOS prepare failed.");
      }
      break;
    case MXU_JOB_DISC:
      if (ok && out[0]) {
        mxu_verify_select_file(st, out);
        st->job_error[0] = 0;
        // The BIOS choice stays tentative while the rebuild runs, so a failed rebuild can still
        // return to the previous one. Without a rebuild the disc result itself settles it.
        if (st->build_after_disc && st->rebuild_fn) {
          mxu_model_copy_text(st->job_text, sizeof st->job_text,
                              text_or(st->disc_ready_text, "Sources ready — starting build…"));
          mxu_job_start_rebuild(st);
        } else {
          mxu_model_make_bios_final(st);
          st->bios_from_setup = 0;
          st->built_game_ready = 1;
          mxu_model_copy_text(st->job_text, sizeof st->job_text, text_or(st->disc_ready_text, "Disc ready."));
        }
        return;
      }
      fail(st, message, "Disc prepare failed.");
      break;
    case MXU_JOB_REBUILD:
    case MXU_JOB_FMV: {
      const bool rebuild = kind == MXU_JOB_REBUILD;
      // Success needs a non-empty output path as well as ok; a callback that reports success
      // without a path is handled as a failure.
      if (ok && out[0]) {
        mxu_model_copy_text(st->built_game_path, sizeof st->built_game_path, out);
        mxu_model_make_bios_final(st);
        st->bios_from_setup = 0;
        mxu_model_save_path_files(st);
        st->built_game_ready = 1;
        mxu_model_copy_text(st->job_text, sizeof st->job_text,
                            rebuild ? text_or(st->rebuild_done_text, "Build complete.")
                                    : text_or(st->fmv_optimize_done_text, "FMV optimize complete."));
        st->job_error[0] = 0;
        if (st->restart_after_build) {
          mxu_model_copy_text(st->job_text, sizeof st->job_text,
                              rebuild ? "Build complete — restarting…" : "FMV optimize complete — restarting…");
          st->action = MXU_ACTION_RELAUNCH;
        }
        return;
      }
      fail(st, message, rebuild ? "Rebuild failed." : "FMV optimize failed.");
      break;
    }
    default:
      break;
  }
  // BIOS jobs and failed disc, rebuild or FMV jobs arrive here. The wizard reopens on step 1 when
  // the job came from setup or the host asks for setup after a job.
  if (st->bios_from_setup || st->setup_after_job) {
    st->setup_open = 1;
    st->setup_step = 1;
  }
  st->bios_from_setup = 0;
}

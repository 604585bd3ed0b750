// The mods commit worker, the background prepare, the PLAY and synchronous
// commits and the run loop's steps with the job.
//
// Sections: failure texts; the job; background prepare; PLAY; the run loop's side.
#include "launcher/mods/mxu_mods_commit.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cassert>
#include <cmath>
#include <cstdio>
#include <exception>
#include <system_error>

#include "launcher/mods/mxu_mods_page.h"
#include "launcher/mods/mxu_mods_service.h"
#include "launcher/mxu_model.h"
#include "launcher/mxu_state.h"
#include "launcher/mxu_theme.h"
#include "launcher/mxu_ui.h"
#include "launcher/net/mxu_net.h"

// Runs the mod service's commit on a worker thread and brings the result back to the run loop.
// Arming a job fills in its callbacks and a start request, the loop's start step launches the
// worker, and the worker raises done as its last act. The collect step then joins it, disarms the
// job and turns the result into PLAY or into a status text on the Mods page. On the asynchronous
// path, PLAY and an idle background step first ask the service whether a commit is needed at all.
MxuModCommitJob* g_mxu_commit_job = nullptr;

namespace {
std::thread spawn_worker(MxuModCommitJob* job) { return std::thread(mxu_mods_commit_job_run, job); }
}  // namespace
// Workers are started through this pointer. A replacement must see to it that done gets set, as
// mxu_mods_commit_job_run does, or the job stays armed and is not collected.
std::thread (*g_mxu_mods_spawn)(MxuModCommitJob* job) = spawn_worker;

namespace {

// ---- failure texts ----------------------------------------------------------------

constexpr const char* kFailed = "The mod operation failed.";
constexpr const char* kWorkerRaised = "The mod operation raised an exception.";
constexpr const char* kPrepareRaised = "The mod preparation callback raised an exception.";

// Taking the array by reference fixes its size, so sizeof is the full 1024 bytes and not that of a
// pointer. Longer texts are cut.
void put(char (&out)[1024], const char* text) { snprintf(out, sizeof out, "%s", text ? text : ""); }

void put_exception(char (&out)[1024], const std::exception& e) {
  put(out, e.what() && e.what()[0] ? e.what() : kFailed);
}

// The lobbies page runs its first-view work again when it is shown next.
void leave_for_mods_page(MxuLauncherState* st) {
  if (st->page == MXU_PAGE_LOBBIES) {
    st->lobbies_active = 0;
    g_mxu_net_locals.lobbies_seen = 0;
  }
  st->page = MXU_PAGE_MODS;
}

// A failure before the commit fills prepare_error. When arming fails on the path copy, that text
// is empty and job->error holds the reason.
const char* prepare_or_commit_error(const MxuModCommitJob* job) {
  return job->prepare_error[0] ? job->prepare_error : job->error;
}

}  // namespace

// ---- the job ---------------------------------------------------------------------

bool mxu_mods_commit_job_arm(MxuModCommitJob* job, int (*commit_fn)(void*, const char*),
                             const char* (*error_fn)(void*), void* user_data, const char* launch_path) {
  // The worker reads these fields without a lock, so they may not change while a commit is armed.
  if (job->armed || !commit_fn) return false;
  try {
    // Copied because the worker reads the path later, when the caller's text may have changed. It
    // goes first: if the copy throws, the job is still unarmed. user_data is kept as a bare
    // pointer and must outlive the commit.
    job->commit_path = launch_path ? launch_path : "";
  } catch (const std::exception& e) {
    put_exception(job->error, e);
    return false;
  }
  job->commit_fn = commit_fn;
  job->error_fn = error_fn;
  job->user_data = user_data;
  job->error[0] = 0;
  job->succeeded = 0;
  // Relaxed is enough: no worker is running yet, and starting the thread publishes these writes to
  // it.
  job->done.store(false, std::memory_order_relaxed);
  job->armed = 1;
  // Arming starts no thread; mxu_mods_commit_job_start does. play_after is not touched here, so
  // callers set it beforehand.
  job->start_requested = 1;
  return true;
}

void mxu_mods_commit_job_start(MxuModCommitJob* job) {
  if (!job->start_requested) return;
  // Cleared before the attempt, so a spawn that fails is not repeated.
  job->start_requested = 0;
  // Assigning over a joinable std::thread would terminate the process.
  assert(!job->thread.joinable() && "one worker at a time");
  // Whatever stops the thread from starting is collected as a failed commit.
  try {
    job->thread = g_mxu_mods_spawn(job);
    return;
  } catch (const std::exception& e) {
    put_exception(job->error, e);
  } catch (...) {
    put(job->error, kFailed);
  }
  // Leaves the job as a failed worker would: collect finds done set, has no thread to join and
  // shows the error.
  job->succeeded = 0;
  job->done.store(true, std::memory_order_release);
}

void mxu_mods_commit_job_run(MxuModCommitJob* job) {
  // An exception leaving a thread function would terminate the process, so each one becomes a
  // failed result. error_fn runs on the worker too, inside the same try.
  try {
    job->succeeded = job->commit_fn(job->user_data, job->commit_path.c_str()) != 0;
    if (!job->succeeded) {
      const char* text = job->error_fn ? job->error_fn(job->user_data) : nullptr;
      put(job->error, text && text[0] ? text : kFailed);
    }
  } catch (const std::exception& e) {
    job->succeeded = 0;
    put_exception(job->error, e);
  } catch (...) {
    job->succeeded = 0;
    put(job->error, kWorkerRaised);
  }
  // Release pairs with the acquire load in mxu_mods_loop_collect, so succeeded and error are
  // complete once done reads true. The worker must not touch the job after this.
  job->done.store(true, std::memory_order_release);
}

void mxu_mods_commit_job_destroy(MxuModCommitJob* job) {
  // Blocks until a running commit has finished; destroying a joinable std::thread would terminate
  // the process.
  if (job->thread.joinable()) job->thread.join();
  job->commit_path.clear();
  job->commit_path.shrink_to_fit();
  job->prepare_path.clear();
  job->prepare_path.shrink_to_fit();
}

// ---- background prepare ----------------------------------------------------------------

bool mxu_mods_prepare_poll(MxuModCommitJob* job, MxuModsService* service, int64_t* out_token) {
  try {
    *out_token = (int64_t)service->poll_prepare(service->user_data);
    return true;
  } catch (const std::exception& e) {
    put_exception(job->prepare_error, e);
  } catch (...) {
    put(job->prepare_error, kPrepareRaised);
  }
  job->prepare_failed = 1;
  return false;
}

// Remembers the service, path and token last tried, so the background step can tell a repeat. It
// clears prepare_failed, so a caller marking a failure must do that afterwards.
bool mxu_mods_prepare_set_target(MxuModCommitJob* job, MxuModsService* service, const char* launch_path,
                                 int64_t token) {
  try {
    job->prepare_path = launch_path ? launch_path : "";
  } catch (const std::exception& e) {
    put_exception(job->prepare_error, e);
    return false;
  }
  job->prepare_service = service;
  job->prepare_token = token;
  job->prepare_pending = 1;
  job->prepare_failed = 0;
  return true;
}

// Gives 1 when the selection is ready, 2 when a commit was armed and 3 on failure. The service's
// own 0 means that a commit is needed.
int mxu_mods_prepare_begin(MxuModCommitJob* job, MxuModsService* service, const char* launch_path,
                           bool play_after) {
  job->prepare_error[0] = 0;
  try {
    const int r = service->begin_prepare(service->user_data, launch_path);
    if (r == 1) return 1;
    if (r == 0) {
      // Set for both kinds of caller, so a background commit does not inherit an earlier PLAY
      // request.
      job->play_after = play_after ? 1 : 0;
      return mxu_mods_commit_job_arm(job, service->commit_selection, service->last_error, service->user_data,
                                     launch_path)
                 ? 2
                 : 3;
    }
    // A refusal leaves prepare_failed clear, so the background step tries again once the token
    // changes. An exception sets it, which holds the same target back until PLAY clears the flag.
    put(job->prepare_error, mxu_mods_failure_text(service));
    return 3;
  } catch (const std::exception& e) {
    put_exception(job->prepare_error, e);
  } catch (...) {
    put(job->prepare_error, kPrepareRaised);
  }
  job->prepare_failed = 1;
  return 3;
}

// ---- PLAY ---------------------------------------------------------------------------------

const char* mxu_mods_launch_path(const MxuLauncherState* st) {
  return st->launch_path[0] ? st->launch_path : st->game_path;
}

bool mxu_mods_commit_sync(MxuLauncherState* st) {
  if (!st) return true;
  MxuModsService* s = st->mods_service;
  // Runs on the calling thread and blocks it. The BIOS is checked after a good commit, so a commit
  // failure is the one shown.
  if (s && s->commit_selection && !s->commit_selection(s->user_data, mxu_mods_launch_path(st))) {
    mxu_mods_set_status(st, mxu_mods_failure_text(s));
    return false;
  }
  if (st->needs_bios && st->bios_status_fn) {
    mxu_model_refresh_bios_status(st);
    if (!st->bios_ok) {
      mxu_mods_set_status(st, st->bios_status);
      return false;
    }
  }
  return true;
}

void mxu_mods_commit_on_play(MxuLauncherState* st) {
  MxuModCommitJob* job = g_mxu_commit_job;
  if (!job) {
    if (mxu_mods_commit_sync(st)) st->action = MXU_ACTION_PLAY;
    return;
  }
  if (job->armed) return;  // a commit already runs
  // PLAY is a fresh try, even for a target the background step has given up on.
  job->prepare_failed = 0;
  job->prepare_error[0] = 0;
  MxuModsService* s = st->mods_service;
  if (s && s->commit_selection) {
    const char* path = mxu_mods_launch_path(st);
    bool failed = false;
    // A resume commits on this thread in the branch below, even when the service can prepare
    // asynchronously.
    if (!st->opt_resume && s->async_prepare) {
      // 3 is the failure code, so a poll that throws or a target that cannot be copied needs no
      // further test. After 2 nothing more happens here: play_after makes collect set the action
      // when the worker is done.
      int r = 3;
      if (s->begin_prepare && s->poll_prepare) {
        int64_t token = 0;
        if (mxu_mods_prepare_poll(job, s, &token) && mxu_mods_prepare_set_target(job, s, path, token))
          r = mxu_mods_prepare_begin(job, s, path, true);
      } else {
        job->play_after = 1;
        r = mxu_mods_commit_job_arm(job, s->commit_selection, s->last_error, s->user_data, path) ? 2 : 3;
      }
      if (r == 1) {
        st->status_text[0] = 0;
        st->action = MXU_ACTION_PLAY;
      }
      failed = r == 3;
    } else if (!s->commit_selection(s->user_data, path)) {
      put(job->prepare_error, mxu_mods_failure_text(s));
      failed = true;
    } else {
      st->status_text[0] = 0;
      st->action = MXU_ACTION_PLAY;
    }
    if (failed) {
      mxu_mods_set_status(st, prepare_or_commit_error(job));
      leave_for_mods_page(st);
    }
    return;
  }
  st->status_text[0] = 0;
  st->action = MXU_ACTION_PLAY;
}

// ---- the run loop's side ----------------------------------------------------------------------

bool mxu_mods_loop_collect(MxuModCommitJob* job, MxuLauncherState* st, bool closing) {
  if (!job->armed || !job->done.load(std::memory_order_acquire)) return false;
  // done is already set, so this waits at most for the thread to return.
  if (job->thread.joinable()) job->thread.join();
  job->armed = 0;
  // When closing, the result is dropped: no PLAY and no status text.
  if (job->close_after || closing) {
    job->close_after = 0;
    return true;
  }
  if (job->succeeded) {
    st->status_text[0] = 0;
    if (job->play_after) st->action = MXU_ACTION_PLAY;
  } else {
    mxu_mods_set_status(st, job->error);
    leave_for_mods_page(st);
  }
  return false;
}

void mxu_mods_loop_dialog(const MxuModCommitJob* job, const MxuTheme* theme) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  mxu_ui_background(vp->Pos, vp->Size);
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  // Height 0 lets ImGui fit the window to its content.
  ImGui::SetNextWindowSize(ImVec2(420, 0));
  ImGui::SetNextWindowFocus();
  const MxuColor& bg = theme->colors[0];
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(bg.r, bg.g, bg.b, bg.a));
  // A window of its own rather than a popup: nothing else is drawn this
  // frame, and no popup is left open for the frames after the commit.
  if (ImGui::Begin("Preparing game##launch_commit", nullptr,
                   ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                       ImGuiWindowFlags_NoSavedSettings)) {
    ImGui::TextUnformatted(mxu_ui_tr("Preparing your game..."));
    // No indeterminate bar in this ImGui: a segment a third of the width
    // sweeps across the track once a second and a half.
    const float w = ImGui::GetContentRegionAvail().x;
    const float h = 12.0f;
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const MxuColor& a = theme->accent;
    dl->AddRectFilled(p, ImVec2(p.x + w, p.y + h), ImGui::GetColorU32(ImGuiCol_FrameBg), 3.0f);
    const float seg = w / 3.0f;
    const float t = (float)std::fmod(ImGui::GetTime() / 1.5, 1.0);
    // With w = 300, seg is 100 and x0 runs from 100 left of the track to its right end; at t =
    // 0.25 it is exactly p.x. The clip rectangle hides what hangs over.
    const float x0 = p.x - seg + t * (w + seg);
    dl->PushClipRect(p, ImVec2(p.x + w, p.y + h), true);
    dl->AddRectFilled(ImVec2(x0, p.y), ImVec2(x0 + seg, p.y + h), ImGui::GetColorU32(ImVec4(a.r, a.g, a.b, a.a)), 3.0f);
    dl->PopClipRect();
    // Draw list shapes take no layout space, so this reserves the bar's area and the text starts
    // below it.
    ImGui::Dummy(ImVec2(w, h));
    ImGui::TextWrapped("%s", mxu_ui_tr(job->close_after ? "Closing when preparation finishes."
                                                        : "Checking and preparing your selected content. Please wait."));
  }
  // ImGui needs End even when Begin returned false.
  ImGui::End();
  ImGui::PopStyleColor();
}

void mxu_mods_loop_background_prepare(MxuModCommitJob* job, MxuLauncherState* st, bool closing) {
  MxuModsService* s = st->mods_service;
  if (job->armed || st->action != 0 || closing || !st->game_path[0] || st->job_running) return;
  if (st->page == MXU_PAGE_LOBBIES || st->page == MXU_PAGE_LOBBY_ROOM || st->page == MXU_PAGE_NETPLAY_MODE ||
      st->page == MXU_PAGE_SIGN_IN)
    return;
  ImGuiContext* g = ImGui::GetCurrentContext();
  // Waits while a widget is active or a popup is open, since a failure below switches the page.
  if (g && (g->ActiveId != 0 || g->OpenPopupStack.Size > 0)) return;
  if (st->opt_resume || !s || !s->async_prepare || !s->commit_selection || !s->begin_prepare || !s->poll_prepare)
    return;
  const char* path = mxu_mods_launch_path(st);
  if (!path[0]) return;
  const bool same_target = job->prepare_pending && job->prepare_service == s && job->prepare_path == path;
  if (job->prepare_failed && same_target) return;  // not retried for the same target
  int64_t token = 0;
  int r = 3;
  if (!mxu_mods_prepare_poll(job, s, &token)) {
    // Recorded first because this clears prepare_failed; set afterwards, the flag stops a retry on
    // the next frame.
    mxu_mods_prepare_set_target(job, s, path, 0);
    job->prepare_failed = 1;
  } else {
    // The same target with an unchanged token was already tried, whatever came of it.
    if (same_target && job->prepare_token == token) return;
    if (mxu_mods_prepare_set_target(job, s, path, token)) r = mxu_mods_prepare_begin(job, s, path, false);
  }
  if (r == 1) {
    st->status_text[0] = 0;
  } else if (r == 3) {
    mxu_mods_set_status(st, prepare_or_commit_error(job));
    leave_for_mods_page(st);
  }
}

void mxu_mods_loop_start(MxuModCommitJob* job, bool quit) {
  if (!job->start_requested) return;
  // Quitting does not cancel a requested commit: it still runs, and collect then returns true
  // without starting the game.
  if (quit) job->close_after = 1;
  mxu_mods_commit_job_start(job);
}

void mxu_mods_loop_end(MxuLauncherState* st, bool closing) {
  if (!closing) return;
  if (st->action == 0 && st->opt_resume) {
    // The running game goes on whatever the commit says; a failure is told
    // here, since the closed window can no longer show it.
    if (!mxu_mods_commit_sync(st))
      fprintf(stderr, "[launcher] resuming without the mod selection applied: %s\n", st->status_text);
    st->action = MXU_ACTION_PLAY;
  }
  // An action already chosen, such as PLAY, is kept.
  if (st->action == 0) st->action = MXU_ACTION_QUIT;
}

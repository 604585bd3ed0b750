// The mods commit worker on a real thread, the PLAY commit, the background
// prepare and the run loop's steps, all against FakeMods. Waits are bounded.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "launcher/mods/mxu_mods_commit.h"
#include "launcher/mxu_state.h"
#include "tests/launcher/imgui_fixture.h"
#include "tests/support/fake_mods.h"

namespace {

// Polls for the worker's end and gives up after 5 seconds, so a stuck worker fails the test
// instead of hanging it. The acquire load pairs with a release store of the flag, which makes the
// results written before it visible to this thread.
bool wait_done(const MxuModCommitJob& job) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!job.done.load(std::memory_order_acquire)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The tests act as the UI thread and take the steps by hand: PLAY arms the job, loop_start
// launches the worker, loop_collect takes the result. That lets a test stop between two steps and
// look at the state.
struct Commit : ::testing::Test {
  FakeMods fake;
  MxuModsService table{};
  std::unique_ptr<MxuLauncherState> st = std::make_unique<MxuLauncherState>();
  MxuModCommitJob job;

  void SetUp() override {
    memset(st.get(), 0, sizeof *st);
    snprintf(st->game_path, sizeof st->game_path, "/games/zov.nes");
    fake.async_prepare = 1;
    // 0 means there is something to prepare, so PLAY arms the job; tests that want an immediate
    // play set 1.
    fake.begin_prepare_answer = 0;
    use();
    // mxu_mods_commit_on_play receives just the state and finds the job through this global.
    g_mxu_commit_job = &job;
  }
  void TearDown() override {
    // A worker still held on the latch has to be let go before the job is destroyed, or it could
    // not finish.
    fake.release();
    g_mxu_commit_job = nullptr;
    mxu_mods_commit_job_destroy(&job);
  }
  // The table is the test's own copy, so calling this again also undoes a function pointer that a
  // test patched into it.
  void use() {
    table = fake.table();
    st->mods_service = &table;
  }
  // One frame of the loop's job steps after PLAY (start, then collect once done).
  void run_to_collect() {
    mxu_mods_loop_start(&job, false);
    ASSERT_TRUE(wait_done(job));
    // False lets the loop go on; the dialog test below shows the true case, after a close.
    EXPECT_FALSE(mxu_mods_loop_collect(&job, st.get(), false));
  }
};

TEST_F(Commit, HeldOnALatchStaysArmedAndASecondPlayDoesNothingThenPlays) {
  fake.commit = FakeMods::Commit::Latch;
  mxu_mods_commit_on_play(st.get());
  EXPECT_TRUE(job.armed);
  EXPECT_EQ(st->action, 0);
  mxu_mods_loop_start(&job, false);
  // Gives the worker time to finish wrongly; it should still be waiting on the latch.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(job.done.load(std::memory_order_acquire));
  // Collecting too early must change nothing, since the loop does this in each frame while the
  // worker runs.
  EXPECT_FALSE(mxu_mods_loop_collect(&job, st.get(), false));
  // The job is still armed, so this second PLAY must not begin another prepare; the count stays at
  // 1.
  mxu_mods_commit_on_play(st.get());
  EXPECT_EQ(fake.calls("begin_prepare"), 1);
  fake.release();
  ASSERT_TRUE(wait_done(job));
  EXPECT_FALSE(mxu_mods_loop_collect(&job, st.get(), false));
  EXPECT_FALSE(job.armed);
  EXPECT_EQ(st->action, MXU_ACTION_PLAY);
  EXPECT_EQ(fake.committed, "/games/zov.nes");
}

// An int is not a std::exception, so the worker needs a catch-all. An exception that left the
// thread function would end the program.
int throw_int(void*, const char*) { throw 7; }
// An empty message must give way to the general text, or the page would show a blank status.
int throw_empty(void*, const char*) { throw std::runtime_error(""); }

TEST_F(Commit, FailuresShowTheirTextOnTheModsPage) {
  struct Case {
    const char* name;
    FakeMods::Commit commit;
    // Null keeps the fake's own commit; otherwise this function replaces it in the table.
    int (*fn)(void*, const char*);
    const char* text;
  } cases[] = {
      {"text", FakeMods::Commit::FailText, nullptr, "The remix folder is missing."},
      {"silent", FakeMods::Commit::FailSilent, nullptr, "The mod operation failed."},
      {"standard exception", FakeMods::Commit::Throw, nullptr, "commit blew up"},
      {"empty message", FakeMods::Commit::Ok, throw_empty, "The mod operation failed."},
      {"not an exception", FakeMods::Commit::Ok, throw_int, "The mod operation raised an exception."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.commit = c.commit;
    use();
    if (c.fn) table.commit_selection = c.fn;
    // Page and action start at values the failure must change, so the checks below cannot pass on
    // leftovers.
    st->page = MXU_PAGE_LOBBIES;
    st->action = MXU_ACTION_CLOSED;
    mxu_mods_commit_on_play(st.get());
    // The same job serves all the rounds, so this also shows that the previous collect disarmed
    // it.
    ASSERT_TRUE(job.armed);
    run_to_collect();
    EXPECT_EQ(st->action, 0);
    EXPECT_STREQ(st->status_text, c.text);
    EXPECT_EQ(st->page, MXU_PAGE_MODS);
  }
}

TEST_F(Commit, NothingToPrepareOrNoServicePlaysAtOnceWithoutAThread) {
  fake.begin_prepare_answer = 1;
  use();
  mxu_mods_commit_on_play(st.get());
  EXPECT_EQ(st->action, MXU_ACTION_PLAY);
  EXPECT_FALSE(job.armed);
  EXPECT_FALSE(job.start_requested);
  EXPECT_EQ(fake.calls("commit_selection"), 0);

  st->action = MXU_ACTION_CLOSED;
  st->mods_service = nullptr;
  mxu_mods_commit_on_play(st.get());
  EXPECT_EQ(st->action, MXU_ACTION_PLAY);
  // Without a job there is nothing to arm, and PLAY must still work. TearDown destroys the job
  // directly, so clearing the global here loses nothing.
  g_mxu_commit_job = nullptr;
  st->action = MXU_ACTION_CLOSED;
  mxu_mods_commit_on_play(st.get());
  EXPECT_EQ(st->action, MXU_ACTION_PLAY);
}

TEST_F(Commit, ResumeModeCommitsOnTheUiThread) {
  // In this mode the commit runs inside the PLAY call itself, with no prepare and no worker, so
  // the action is set when the call returns.
  st->opt_resume = 1;
  mxu_mods_commit_on_play(st.get());
  EXPECT_EQ(st->action, MXU_ACTION_PLAY);
  EXPECT_FALSE(job.armed);
  EXPECT_EQ(fake.calls("begin_prepare"), 0);
  EXPECT_EQ(fake.calls("commit_selection"), 1);
}

TEST_F(Commit, ASteadyTokenBeginsThePrepareOnce) {
  fake.begin_prepare_answer = 1;
  use();
  // The host is polled in all ten frames, but a prepare begins only when the polled token differs
  // from the last one seen.
  for (int i = 0; i < 10; i++) mxu_mods_loop_background_prepare(&job, st.get(), false);
  EXPECT_EQ(fake.calls("poll_prepare"), 10);
  EXPECT_EQ(fake.calls("begin_prepare"), 1);
  fake.prepare_state = 2;  // the host's selection changed
  mxu_mods_loop_background_prepare(&job, st.get(), false);
  EXPECT_EQ(fake.calls("begin_prepare"), 2);
  // In a lobby room even a new token must not begin a prepare, so the count stays at 2.
  st->page = MXU_PAGE_LOBBY_ROOM;
  fake.prepare_state = 3;
  mxu_mods_loop_background_prepare(&job, st.get(), false);
  EXPECT_EQ(fake.calls("begin_prepare"), 2);
}

TEST_F(Commit, ABackgroundCommitDoesNotPlay) {
  // This arms the same job as PLAY does, so the job has to carry along that nobody pressed PLAY;
  // the action stays 0 after the commit.
  mxu_mods_loop_background_prepare(&job, st.get(), false);
  ASSERT_TRUE(job.armed);
  run_to_collect();
  EXPECT_EQ(st->action, 0);
  EXPECT_EQ(fake.calls("commit_selection"), 1);
}

TEST_F(Commit, AThreadThatCannotStartIsCollectedAsAFailure) {
  g_mxu_mods_spawn = [](MxuModCommitJob*) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "no thread");
  };
  mxu_mods_commit_on_play(st.get());
  mxu_mods_loop_start(&job, false);
  g_mxu_mods_spawn = [](MxuModCommitJob* j) { return std::thread(mxu_mods_commit_job_run, j); };
  // No worker ran, yet the flag is set, so collect handles this failure like a failed commit.
  EXPECT_TRUE(job.done.load(std::memory_order_acquire));
  EXPECT_FALSE(mxu_mods_loop_collect(&job, st.get(), false));
  EXPECT_EQ(st->page, MXU_PAGE_MODS);
  // Searched rather than compared whole, because std::system_error adds the error code's own text
  // to the message.
  EXPECT_NE(std::string(st->status_text).find("no thread"), std::string::npos) << st->status_text;
  EXPECT_EQ(fake.calls("commit_selection"), 0);
}

// Any failure to start the thread, not only a system error, is a failed
// commit with its text; none ends the program.
TEST_F(Commit, EveryKindOfThreadStartFailureIsCollected) {
  // A thrown int gives the general failure text here, unlike one thrown inside the commit, which
  // is reported as a raised exception.
  const struct {
    std::thread (*spawn)(MxuModCommitJob*);
    const char* text;
  } cases[] = {
      {[](MxuModCommitJob*) -> std::thread { throw std::bad_alloc(); }, "std::bad_alloc"},
      {[](MxuModCommitJob*) -> std::thread { throw std::runtime_error(""); }, "The mod operation failed."},
      {[](MxuModCommitJob*) -> std::thread { throw 7; }, "The mod operation failed."},
  };
  for (const auto& c : cases) {
    st->page = MXU_PAGE_DASHBOARD;
    // Cleared so that the text of the previous round cannot satisfy the check.
    st->status_text[0] = 0;
    g_mxu_mods_spawn = c.spawn;
    mxu_mods_commit_on_play(st.get());
    mxu_mods_loop_start(&job, false);
    // The global outlives this test, so the real starter goes back before the first ASSERT, which
    // could leave the function early.
    g_mxu_mods_spawn = [](MxuModCommitJob* j) { return std::thread(mxu_mods_commit_job_run, j); };
    ASSERT_TRUE(job.done.load(std::memory_order_acquire)) << c.text;
    EXPECT_FALSE(mxu_mods_loop_collect(&job, st.get(), false));
    EXPECT_EQ(st->page, MXU_PAGE_MODS) << c.text;
    EXPECT_STREQ(st->status_text, c.text);
    EXPECT_FALSE(job.armed) << "collected: PLAY can try again";
  }
  EXPECT_EQ(fake.calls("commit_selection"), 0);
}

TEST_F(Commit, AResumeCloseWithAFailingCommitResumesAndSaysSoOnStderr) {
  fake.commit = FakeMods::Commit::FailText;
  use();
  st->opt_resume = 1;
  testing::internal::CaptureStderr();
  // The window is closing and has no page left to show the error, so a resume goes ahead and the
  // text goes to stderr.
  mxu_mods_loop_end(st.get(), true);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(st->action, MXU_ACTION_PLAY);
  EXPECT_NE(err.find("[launcher] "), std::string::npos) << err;
  EXPECT_NE(err.find("The remix folder is missing."), std::string::npos) << err;
  // The first line break is also the last character, which proves that a single line was written.
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line";

  st->opt_resume = 0;
  st->action = MXU_ACTION_CLOSED;
  mxu_mods_loop_end(st.get(), true);
  EXPECT_EQ(st->action, MXU_ACTION_QUIT);
}

// The dialog window drawn in headless frames.
struct CommitDialog : mxutest::ImGuiFrames {
  bool shown(const MxuModCommitJob& job) {
    for (int i = 0; i < 2; i++) frame(0, 0, false, [&] { mxu_mods_loop_dialog(&job, &theme); });
    // ImGui keeps a window's record after it stops being drawn, so finding it is not enough;
    // Active tells whether it was still submitted.
    ImGuiWindow* w = ImGui::FindWindowByName("Preparing game##launch_commit");
    return w && w->Active;
  }
};

TEST_F(CommitDialog, AClosedWindowWaitsForTheCommitThenQuits) {
  FakeMods fake;
  fake.commit = FakeMods::Commit::Latch;
  fake.async_prepare = 1;
  MxuModsService table = fake.without({"begin_prepare"});
  auto st = std::make_unique<MxuLauncherState>();
  memset(st.get(), 0, sizeof *st);
  st->mods_service = &table;
  snprintf(st->game_path, sizeof st->game_path, "/games/zov.nes");
  MxuModCommitJob job;
  g_mxu_commit_job = &job;
  mxu_mods_commit_on_play(st.get());  // no begin_prepare: armed directly
  ASSERT_TRUE(job.armed);
  mxu_mods_loop_start(&job, false);
  EXPECT_TRUE(shown(job));
  job.close_after = 1;  // the window's close while armed
  EXPECT_TRUE(shown(job));
  fake.release();
  ASSERT_TRUE(wait_done(job));
  // The commit succeeded, but the close wins: collect tells the loop to stop and leaves the action
  // at 0, and loop_end then turns that into quit.
  EXPECT_TRUE(mxu_mods_loop_collect(&job, st.get(), false));
  EXPECT_EQ(st->action, 0);
  mxu_mods_loop_end(st.get(), true);
  EXPECT_EQ(st->action, MXU_ACTION_QUIT);
  // This fixture has no teardown for the job, so the global is cleared by hand before the local
  // job goes away.
  g_mxu_commit_job = nullptr;
  mxu_mods_commit_job_destroy(&job);
}

}  // namespace

// Background jobs with fake callbacks: results by kind, progress, the
// starts' refusals, a worker that outlives its run, and the root window's
// poll. Also run under ThreadSanitizer (label "thread").
#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "launcher/mxu_job.h"
#include "launcher/mxu_model.h"
#include "launcher/mxu_shell.h"
#include "launcher/mxu_theme.h"
#include "tests/launcher/imgui_fixture.h"
#include "tests/launcher/launcher_fixture.h"

namespace {

// What the fake callbacks answer (set before a start, read by the worker).
struct Fake {
  // answer() returns this unchanged, so 1 makes the fake job succeed and 0 makes it fail.
  int32_t ok = 1;
  // Copied to the callback's output buffer. Left empty with ok = 1, it gives a job that claims
  // success but names no output, which DiscJobWithoutOutputFails depends on.
  std::string out;
  std::string msg;
  bool block = false;  // wait for release() before returning
};
// Has no lock of its own. A test may change a field only while no worker is reading that field:
// before a start, after a join, or when the running callback does not use it.
Fake s_fake;

// The blocking callback's hand-shake.
std::mutex s_m;
// Serves both directions, test to worker and worker to test. That is why the wake-ups use
// notify_all and each waiter checks its own counter.
std::condition_variable s_cv;
int s_step = 0;     // raised by the test
int s_reached = 0;  // raised by the callback

// Steps are levels, not single permits: a release to 3 lets waits for 1, 2 and 3 through, and the
// step stays raised until the next SetUp.
void release_to(int step) {
  std::lock_guard<std::mutex> g(s_m);
  s_step = step;
  s_cv.notify_all();
}

// The predicate looks at the stored step, so a release made before the worker gets here is not
// lost. There is no timeout, so a test that skips the release leaves the worker here until
// TearDown.
void wait_step(int step) {
  std::unique_lock<std::mutex> g(s_m);
  s_cv.wait(g, [&] { return s_step >= step; });
}

void reach(int n) {
  std::lock_guard<std::mutex> g(s_m);
  s_reached = n;
  s_cv.notify_all();
}

// Returning from here also makes what the worker wrote before reach(n) visible to the test,
// because both sides take s_m.
void wait_reached(int n) {
  std::unique_lock<std::mutex> g(s_m);
  s_cv.wait(g, [&] { return s_reached >= n; });
}

// Common body of the three simple fakes. With block set, it first reports that the worker is
// inside the callback, then waits for step 1. The texts and the result are read only after that
// wait.
int32_t answer(char* out, int32_t out_size, char* msg, int32_t msg_size) {
  if (s_fake.block) {
    reach(1);
    wait_step(1);
  }
  // The toolchain and BIOS fakes have no output buffer and pass null with size 0.
  if (out) snprintf(out, (size_t)out_size, "%s", s_fake.out.c_str());
  snprintf(msg, (size_t)msg_size, "%s", s_fake.msg.c_str());
  return s_fake.ok;
}

int32_t fake_job(const char*, char* out, int32_t out_size, char* msg, int32_t msg_size, MxuJobProgressFn, MxuJob*) {
  return answer(out, out_size, msg, msg_size);
}
int32_t fake_toolchain(int32_t, const char*, char* msg, int32_t msg_size, MxuJobProgressFn, MxuJob*) {
  return answer(nullptr, 0, msg, msg_size);
}
int32_t fake_bios(const char*, char* msg, int32_t msg_size, MxuJobProgressFn, MxuJob*) {
  return answer(nullptr, 0, msg, msg_size);
}

// Reports progress in steps the test releases one by one.
int32_t progress_job(const char*, char* out, int32_t out_size, char*, int32_t, MxuJobProgressFn progress,
                     MxuJob* job) {
  // Each progress call comes before its reach(), so once wait_reached(n) returns, report n has
  // been made and a single poll is enough to see it.
  progress(job, 0.5f, "half way");
  reach(1);
  wait_step(1);
  progress(job, 0.75f, "");
  reach(2);
  wait_step(2);
  progress(job, -1.0f, "unknown share");
  reach(3);
  wait_step(3);
  snprintf(out, (size_t)out_size, "%s", "built.bin");
  return 1;
}

// Owns the hand-shake around each test: SetUp resets the shared fakes while no worker exists, and
// TearDown makes sure none is left for the next test.
class Jobs : public mxutest::TempFolders {
 protected:
  void SetUp() override {
    TempFolders::SetUp();
    s_fake = Fake();
    // Written without s_m, which works because the previous TearDown joined its worker.
    s_step = s_reached = 0;
    g_mxu_job_fail_thread_start = false;
    // Without settings or a descriptor the state has no callbacks, so each test installs just the
    // ones it needs.
    mxu_model_init(st(), nullptr, nullptr, nullptr);
    game_ = work_ + "/game.bin";
    mxutest::write_text(game_, "game bytes");
    out_ = work_ + "/prepared.bin";
    mxutest::write_text(out_, "prepared bytes");
  }
  void TearDown() override {
    // Must come before the join. A test that stopped early on an ASSERT may leave a worker in
    // wait_step(), and the join would then wait forever. 100 is above the highest step in use, 3,
    // so one call frees each wait.
    release_to(100);
    mxu_job_join();
    // Comes after the join so that the folders are not removed while a worker is still running.
    TempFolders::TearDown();
  }
  MxuLauncherState* st() { return state_.get(); }
  // A tentative BIOS over an earlier one, as the setup wizard leaves it.
  void tentative_bios() {
    mxu_model_copy_text(st()->bios_pending_path, 512, "old.bin");
    mxu_model_copy_text(st()->settings.bios_path, 512, "new.bin");
    st()->bios_pending = 1;
  }
  // Polls until the job is collected (or 5 s pass).
  void finish() {
    // Sleeps only while the job is still running, so the round that collects it returns at once.
    for (int i = 0; i < 5000 && st()->job_running; ++i) {
      mxu_job_poll(st());
      if (st()->job_running) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A fatal assertion in a helper leaves only the helper. The calling test goes on with its own
    // checks after a timeout.
    ASSERT_FALSE(st()->job_running);
  }
  std::string game_, out_;
};

TEST_F(Jobs, EachKindAppliesItsResult) {
  struct Case {
    int32_t kind;
    int32_t ok;
    const char* msg;
    // An input, not an expectation: it is copied to restart_after_build. The fields after it are
    // what the state must show once the job is collected.
    bool restart;
    const char* text;
    const char* error;
    const char* bios_after;  // "new.bin" final, "old.bin" put back
    bool relaunch;
    bool wizard;
  };
  // An empty msg on a failed row must give the kind's default error, while "compiler crashed" must
  // come through as it is. Only the successful rebuild with restart set relaunches; the failed FMV
  // row has restart set too and must not. A failed toolchain job differs from the other failures:
  // it leaves "new.bin" in place and does not open the wizard.
  const Case cases[] = {
      {MXU_JOB_DISC, 1, "", false, "Disc ready.", "", "new.bin", false, false},
      {MXU_JOB_DISC, 0, "", false, "", "Disc prepare failed.", "old.bin", false, true},
      {MXU_JOB_REBUILD, 1, "", true, "Build complete — restarting…", "", "new.bin", true, false},
      {MXU_JOB_REBUILD, 1, "", false, "Build complete.", "", "new.bin", false, false},
      {MXU_JOB_REBUILD, 0, "compiler crashed", false, "", "compiler crashed", "old.bin", false, true},
      {MXU_JOB_FMV, 1, "", false, "FMV optimize complete.", "", "new.bin", false, false},
      {MXU_JOB_FMV, 0, "", true, "", "FMV optimize failed.", "old.bin", false, true},
      {MXU_JOB_BIOS, 1, "", false, "BIOS ready.", "", "new.bin", false, true},
      {MXU_JOB_BIOS, 0, "", false, "", "BIOS prepare failed.", "old.bin", false, true},
      {MXU_JOB_TOOLCHAIN, 1, "", false, "Build tools ready — continue with BIOS and disc.", "", "new.bin", false, false},
      {MXU_JOB_TOOLCHAIN, 0, "", false, "", "Toolchain install failed.", "new.bin", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " ok " << c.ok);
    // Clears what the previous row left, such as its job text, error, action and open wizard, so
    // each row is judged alone.
    mxu_model_init(st(), nullptr, nullptr, nullptr);
    tentative_bios();
    st()->bios_from_setup = 1;
    st()->restart_after_build = c.restart;
    mxu_model_copy_text(st()->game_path, 512, game_.c_str());
    st()->disc_prepare_progress_fn = fake_job;
    st()->rebuild_fn = fake_job;
    st()->fmv_optimize_fn = fake_job;
    st()->bios_prepare_fn = fake_bios;
    st()->toolchain_fn = fake_toolchain;
    st()->toolchain_enabled = 1;
    // With ready at 1 and no update asked for, the toolchain start would answer "Using existing
    // portable toolchain." and run no job. No zip is needed here because the init leaves
    // toolchain_auto at 1.
    st()->toolchain_ready = 0;
    s_fake.ok = c.ok;
    s_fake.msg = c.msg;
    s_fake.out = c.ok ? out_ : "";
    switch (c.kind) {
      case MXU_JOB_DISC: mxu_job_start_disc_prepare(st(), game_.c_str()); break;
      case MXU_JOB_REBUILD: mxu_job_start_rebuild(st()); break;
      case MXU_JOB_FMV: mxu_job_start_fmv_optimize(st()); break;
      case MXU_JOB_BIOS: mxu_job_start_bios_prepare(st()); break;
      case MXU_JOB_TOOLCHAIN: mxu_job_start_toolchain(st()); break;
    }
    ASSERT_TRUE(st()->job_running);
    finish();
    EXPECT_STREQ(st()->job_text, c.text);
    EXPECT_STREQ(st()->job_error, c.error);
    EXPECT_STREQ(st()->settings.bios_path, c.bios_after);
    EXPECT_EQ(st()->action == MXU_ACTION_RELAUNCH, c.relaunch);
    EXPECT_EQ(st()->setup_open != 0, c.wizard);
    EXPECT_FLOAT_EQ(st()->job_fraction, -1.0f);
  }
}

TEST_F(Jobs, DiscJobChainsTheRebuildAndSelectsItsOutput) {
  // Sets the variant without progress arguments. It ignores s_fake.block, so the disc job ends by
  // itself and only the rebuild can be held.
  st()->disc_prepare_fn = [](const char*, char* out, int32_t n, char*, int32_t) -> int32_t {
    snprintf(out, (size_t)n, "%s", s_fake.out.c_str());
    return 1;
  };
  st()->rebuild_fn = fake_job;
  st()->build_after_disc = 1;
  s_fake.out = out_;
  mxu_job_start_disc_prepare(st(), game_.c_str());
  EXPECT_STREQ(st()->job_text, "Preparing disc image…");
  EXPECT_STREQ(st()->game_path, game_.c_str());
  // The disc worker may still be running, but its lambda reads only s_fake.out. The rebuild starts
  // from a poll in the loop below, so its worker sees this write.
  s_fake.block = true;  // the chained rebuild waits
  // Waits for the kind to change, not for the job to end: finish() would run into the rebuild,
  // which is held until release_to(1), and time out.
  for (int i = 0; i < 5000 && g_mxu_job.kind != MXU_JOB_REBUILD; ++i) {
    mxu_job_poll(st());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(g_mxu_job.kind, MXU_JOB_REBUILD);
  // The path moved from game_ to the disc job's output, so the rebuild works on the prepared file
  // and not on the image the user picked.
  EXPECT_STREQ(st()->game_path, out_.c_str());
  EXPECT_STREQ(st()->job_text, "Building game…");
  release_to(1);
  finish();
  EXPECT_STREQ(st()->built_game_path, out_.c_str());
  EXPECT_STREQ(st()->job_text, "Build complete.");
}

TEST_F(Jobs, ProgressTextAndFraction) {
  st()->rebuild_fn = progress_job;
  mxu_job_start_rebuild(st());
  wait_reached(1);
  mxu_job_poll(st());
  EXPECT_FLOAT_EQ(st()->job_fraction, 0.5f);
  EXPECT_STREQ(st()->job_text, "half way");
  release_to(1);
  wait_reached(2);
  mxu_job_poll(st());  // an empty text changes only the fraction
  EXPECT_FLOAT_EQ(st()->job_fraction, 0.75f);
  EXPECT_STREQ(st()->job_text, "half way");
  release_to(2);
  wait_reached(3);
  mxu_job_poll(st());  // a negative fraction is not shown
  EXPECT_FLOAT_EQ(st()->job_fraction, 0.75f);
  EXPECT_STREQ(st()->job_text, "unknown share");
  EXPECT_TRUE(st()->job_running);
  release_to(3);
  finish();
  EXPECT_STREQ(st()->job_text, "Build complete.");
}

// SetUp left s_fake.out empty, so the callback returns 1 with an empty path. The job must count as
// failed with the default disc error.
TEST_F(Jobs, DiscJobWithoutOutputFails) {
  st()->disc_prepare_progress_fn = fake_job;
  s_fake.ok = 1;
  mxu_job_start_disc_prepare(st(), game_.c_str());
  finish();
  EXPECT_STREQ(st()->job_error, "Disc prepare failed.");
  EXPECT_FALSE(st()->built_game_ready);
}

TEST_F(Jobs, MissingCallbackMessage) {
  // The worker alone, as a job whose callback went missing reaches it.
  MxuJob job;
  // Zeroed so that each callback pointer in the job is null, whichever kind is tried.
  memset(&job, 0, sizeof job);
  const struct {
    int32_t kind;
    const char* msg;
  } cases[] = {{MXU_JOB_DISC, "No prepare callback."},
               {MXU_JOB_REBUILD, "No rebuild callback."},
               {MXU_JOB_TOOLCHAIN, "No toolchain ensure callback."},
               {MXU_JOB_FMV, "No PGO optimize callback."},
               {MXU_JOB_BIOS, "No BIOS prepare callback."}};
  for (const auto& c : cases) {
    job.kind = c.kind;
    // done and ok are preset to the opposite of what is expected, so the checks prove that the
    // worker wrote both.
    job.done = 0;
    job.ok = 1;
    // Called directly on the test's thread, so the result can be read without a join or a poll.
    mxu_job_thread(&job);
    EXPECT_STREQ(job.message, c.msg);
    EXPECT_EQ(job.ok, 0);
    EXPECT_EQ(job.done, 1);
  }
}

TEST_F(Jobs, BiosStartDuringDiscJobDoesNothing) {
  st()->disc_prepare_progress_fn = fake_job;
  st()->bios_prepare_fn = fake_bios;
  st()->setup_enabled = 1;
  st()->setup_open = 1;
  mxu_model_copy_text(st()->settings.bios_path, 512, "bios.bin");
  s_fake.block = true;
  s_fake.out = out_;
  mxu_job_start_disc_prepare(st(), game_.c_str());
  // Makes sure the disc worker is inside its callback and held there, so the two BIOS calls below
  // surely meet a running job.
  wait_reached(1);
  mxu_job_start_bios_prepare(st());
  mxu_model_bios_action(st());
  EXPECT_EQ(g_mxu_job.kind, MXU_JOB_DISC);
  EXPECT_STREQ(st()->job_title, "");
  EXPECT_TRUE(st()->setup_open);  // the button did not even close the wizard
  EXPECT_STREQ(mxu_model_generate_blocked_reason(st()), nullptr);  // no BIOS that needs a build
  release_to(1);
  finish();
  EXPECT_STREQ(st()->job_text, "Disc ready.");
}

TEST_F(Jobs, ToolchainStartRules) {
  st()->toolchain_enabled = 1;
  st()->toolchain_ready = 1;
  st()->toolchain_fn = fake_toolchain;
  mxu_job_start_toolchain(st());
  EXPECT_FALSE(st()->job_running);
  EXPECT_STREQ(st()->job_text, "Using existing portable toolchain.");
  EXPECT_EQ(st()->setup_step, 1);

  // Neither source is left: automatic download is off and no zip has been chosen, so the start is
  // refused with a hint naming both.
  st()->toolchain_ready = 0;
  st()->toolchain_auto = 0;
  mxu_job_start_toolchain(st());
  EXPECT_FALSE(st()->job_running);
  EXPECT_STREQ(st()->job_error, "Select a cmake-clang-v1 toolchain zip, or enable automatic download.");

  // The zip is still empty and automatic download still off, yet the message is now about the
  // missing callback, so that check comes first.
  st()->toolchain_fn = nullptr;
  mxu_job_start_toolchain(st());
  EXPECT_STREQ(st()->job_error, "Toolchain install is not available in this build.");

  st()->toolchain_fn = fake_toolchain;
  mxu_model_copy_text(st()->toolchain_zip, 512, "/tmp/tools.zip");
  // Ready is 1 again, which stopped the first start in this test. The update request must get past
  // that, and a successful job must clear it.
  st()->toolchain_update = 1;
  st()->toolchain_ready = 1;
  // Holds the worker so that the title and opening text can be read before a result replaces them.
  s_fake.block = true;
  mxu_job_start_toolchain(st());
  ASSERT_TRUE(st()->job_running);
  EXPECT_STREQ(st()->job_title, "Updating build tools…");
  EXPECT_STREQ(st()->job_text, "Installing toolchain from zip…");
  EXPECT_EQ(g_mxu_job.option, 0);
  EXPECT_STREQ(g_mxu_job.zip_path, "/tmp/tools.zip");
  release_to(1);
  finish();
  EXPECT_TRUE(st()->toolchain_ready);
  EXPECT_FALSE(st()->toolchain_update);
}

TEST_F(Jobs, ThreadThatCannotStart) {
  st()->rebuild_fn = fake_job;
  // A leftover text, so that the empty job_text at the end proves the failed start cleared it.
  mxu_model_copy_text(st()->job_text, 256, "old text");
  g_mxu_job_fail_thread_start = true;
  mxu_job_start_rebuild(st());
  g_mxu_job_fail_thread_start = false;
  EXPECT_FALSE(st()->job_running);
  EXPECT_STREQ(st()->job_error, "Failed to start prepare thread.");
  EXPECT_STREQ(st()->job_text, "");
}

TEST_F(Jobs, FmvNeedsAGamePath) {
  st()->fmv_optimize_fn = fake_job;
  // Set so the test can see that the question is dropped even when the start is refused. The
  // callback is present, which leaves the empty game_path as the only reason to refuse.
  st()->ask_fmv_optimize = 1;
  mxu_job_start_fmv_optimize(st());
  EXPECT_FALSE(st()->job_running);
  EXPECT_FALSE(st()->ask_fmv_optimize);
  EXPECT_STREQ(st()->job_error, "Select a disc image before optimizing FMV.");
}

TEST_F(Jobs, RunThatEndsDuringItsJob) {
  st()->rebuild_fn = fake_job;
  mxu_model_copy_text(st()->game_path, 512, "first-run.bin");
  s_fake.block = true;
  s_fake.out = "first-run-output.bin";
  mxu_job_start_rebuild(st());
  wait_reached(1);
  // The run ends; the next run builds its state at the same address.
  mxu_model_init(st(), nullptr, nullptr, nullptr);
  st()->rebuild_fn = fake_job;
  mxu_model_copy_text(st()->game_path, 512, "second-run.bin");
  mxu_job_start_rebuild(st());
  EXPECT_FALSE(st()->job_running);  // the old worker is alive: nothing starts
  // The refused start must not touch the shared job record either, since the old worker is still
  // using it.
  EXPECT_STREQ(g_mxu_job.in_path, "first-run.bin");

  release_to(1);
  mxu_job_join();  // the old worker has finished
  // The old result is never adopted, however often this run polls.
  st()->job_running = 1;
  for (int i = 0; i < 50; ++i) {
    mxu_job_poll(st());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(st()->job_running);
  EXPECT_STREQ(st()->built_game_path, "");
  // Takes back the forced flag, so that the next start is judged by the real state.
  st()->job_running = 0;

  // Its own job then runs and is collected.
  s_fake.block = false;
  s_fake.out = "second-run-output.bin";
  mxu_job_start_rebuild(st());
  ASSERT_TRUE(st()->job_running);
  EXPECT_STREQ(g_mxu_job.in_path, "second-run.bin");
  finish();
  EXPECT_STREQ(st()->built_game_path, "second-run-output.bin");
}

TEST_F(Jobs, FmvJobWithoutSetupIsCollectedByTheRootWindow) {
  MxuTheme theme;
  mxutest::imgui_context(&theme, ImVec2(1100, 880));

  // With setup off and no call to mxu_job_poll() in this test, only the root window can collect
  // the job.
  st()->setup_enabled = 0;
  st()->fmv_optimize_fn = fake_job;
  mxu_model_copy_text(st()->game_path, 512, game_.c_str());
  s_fake.out = out_;
  mxu_job_start_fmv_optimize(st());
  ASSERT_TRUE(st()->job_running);
  for (int i = 0; i < 2000 && st()->job_running; ++i) {
    ImGui::NewFrame();
    mxu_shell_root_window(st(), &theme, 1100, 880, nullptr);
    // Closes the frame opened by NewFrame(); ImGui needs the two in pairs before the next round.
    ImGui::Render();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ImGui::DestroyContext();
  EXPECT_FALSE(st()->job_running);
  EXPECT_STREQ(st()->job_text, "FMV optimize complete.");
  EXPECT_STREQ(st()->built_game_path, out_.c_str());
}

}  // namespace

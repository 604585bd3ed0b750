// The setup gates: why Generate is blocked (reasons in order), when a disc
// may be prepared, and what the wizard's BIOS button does.
#include <gtest/gtest.h>

#include <functional>

#include "launcher/mxu_job.h"
#include "launcher/mxu_model.h"
#include "tests/launcher/launcher_fixture.h"

namespace {

// Checks three decisions of the launcher model, blocking Generate, allowing a disc to be prepared
// and acting on the BIOS button, against a state filled in by hand. The fixture initialises the
// model without a descriptor and writes a small game file. ready_for_generate then sets the fields
// under which Generate is allowed, and the table tests break or change fields from there. The last
// test lets the BIOS button start a job, so it has to poll and join until the job has reported
// back.
const MxuConsoleDesc* disc_console() {
  static MxuConsoleDesc c = [] {
    MxuConsoleDesc d;
    memset(&d, 0, sizeof d);
    d.is_disc = 1;
    return d;
  }();
  return &c;
}

// Two discs whose files are nowhere.
const MxuDiscRow kTwoDiscs[2] = {{1, "Disc 1", "missing-1.cue"}, {2, "Disc 2", "missing-2.cue"}};
// The state gets a pointer to the table, not a copy, so the rows must outlive it; kTwoDiscs has
// static storage for that reason.
void two_missing_discs(MxuLauncherState* s) {
  s->discs = kTwoDiscs;
  s->disc_count = 2;
}

// The answer 0 counts as a failure: the job in the last test ends with "Disc prepare failed."
// because of it.
int32_t fake_disc(const char*, char*, int32_t, char*, int32_t) { return 0; }
int32_t fake_bios(const char*, char*, int32_t, MxuJobProgressFn, MxuJob*) { return 0; }

class Gates : public mxutest::TempFolders {
 protected:
  void SetUp() override {
    TempFolders::SetUp();
    mxu_model_init(st(), nullptr, nullptr, nullptr);
    game_ = work_ + "/game.cue";
    mxutest::write_text(game_, "x");
  }
  void TearDown() override {
    // The join comes before the base class tears down its folders, so a job that is still running
    // is over before the game file's folder goes.
    mxu_job_join();
    TempFolders::TearDown();
  }
  MxuLauncherState* st() { return state_.get(); }
  // Everything Generate needs, on a disc console.
  void ready_for_generate() {
    MxuLauncherState* s = st();
    s->setup_enabled = 1;
    s->needs_bios = 1;
    s->bios_needs_build = 1;
    mxu_model_copy_text(s->settings.bios_path, 512, "retail.bin");
    s->disc_prepare_fn = fake_disc;
    s->game_selected = 1;
    mxu_model_copy_text(s->game_path, 512, game_.c_str());
    mxu_model_copy_text(s->file_size_text, 48, "1 KB");
    s->console = disc_console();
    s->disc_status = 1;
  }
  std::string game_;
};

TEST_F(Gates, GenerateBlockedReasonsInOrder) {
  ready_for_generate();
  EXPECT_EQ(mxu_model_generate_blocked_reason(st()), nullptr);
  // Each step adds one more fault; the reason shown is always the first.
  const struct {
    // std::function lets the table hold both lambdas and the plain function two_missing_discs.
    std::function<void(MxuLauncherState*)> fault;
    const char* reason;
  } steps[] = {
      {[](MxuLauncherState* s) { s->disc_status = 3; }, "Disc image not accepted"},
      {two_missing_discs, "Locate every disc of the set first"},
      {[](MxuLauncherState* s) { mxu_model_copy_text(s->file_size_text, 48, "--"); }, "Select a disc image first"},
      {[](MxuLauncherState* s) { s->disc_prepare_fn = nullptr; }, "Generate is unavailable (project/SDK not found)"},
      {[](MxuLauncherState* s) { s->job_running = 1; }, "Wait for the current job to finish"},
  };
  // Faults pile up, so the table runs from the weakest reason to the strongest. After the third
  // step the refused disc, the missing set and the "--" size all hold, and the size gives the
  // reason. A new check in the model has to take its place in this order.
  for (const auto& step : steps) {
    step.fault(st());
    EXPECT_STREQ(mxu_model_generate_blocked_reason(st()), step.reason);
  }
  // Only the job flag is cleared. The null disc_prepare_fn, the "--" size, the missing discs and
  // disc_status 3 all stay, so the null reason below shows that a BIOS prepare function makes
  // those four irrelevant.
  st()->job_running = 0;
  st()->bios_prepare_fn = fake_bios;  // a BIOS job serves instead of Generate
  EXPECT_EQ(mxu_model_generate_blocked_reason(st()), nullptr);
  st()->job_running = 1;
  EXPECT_STREQ(mxu_model_generate_blocked_reason(st()), "Wait for the current job to finish");
  // job_running is still 1 here, so the null reason shows that bios_needs_build outranks even a
  // running job.
  st()->bios_needs_build = 0;  // no BIOS that needs a build: never blocked
  EXPECT_EQ(mxu_model_generate_blocked_reason(st()), nullptr);
}

TEST_F(Gates, CanPrepareDisc) {
  const struct {
    const char* what;
    std::function<void(MxuLauncherState*)> change;
    bool can;
  } cases[] = {
      {"ready", [](MxuLauncherState*) {}, true},
      {"job running", [](MxuLauncherState* s) { s->job_running = 1; }, false},
      {"nothing selected", [](MxuLauncherState* s) { s->game_selected = 0; }, false},
      {"empty path", [](MxuLauncherState* s) { s->game_path[0] = 0; }, false},
      {"BIOS not usable", [](MxuLauncherState* s) { s->bios_ok = 0; }, false},
      {"BIOS not needed", [](MxuLauncherState* s) { s->needs_bios = 0, s->bios_ok = 0; }, true},
      {"discs missing", two_missing_discs, false},
      {"nothing built yet", [](MxuLauncherState* s) { s->setup_after_job = 1; }, false},
      {"built", [](MxuLauncherState* s) { s->setup_after_job = 1, s->built_game_ready = 1; }, true},
      {"disc refused", [](MxuLauncherState* s) { s->disc_status = 0; }, false},
      {"netplay, tracks refused", [](MxuLauncherState* s) { s->netplay_enabled = 1; }, false},
      {"netplay, tracks fine", [](MxuLauncherState* s) { s->netplay_enabled = 1, s->disc_tracks_ok = 1; }, true},
      {"cartridge ignores disc status",
       [](MxuLauncherState* s) { s->console = nullptr, s->disc_status = 0, s->netplay_enabled = 1; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ready_for_generate();
    st()->bios_ok = 1;
    // ready_for_generate does not touch these fields, so each round resets them itself. Without
    // this line the two missing discs would stay in the state and turn the later "built" case
    // false.
    st()->disc_count = 0;
    st()->netplay_enabled = 0;
    st()->disc_tracks_ok = 0;
    st()->setup_after_job = st()->built_game_ready = 0;
    st()->job_running = 0;
    // The change comes last, or the resets above would undo it.
    c.change(st());
    // The netplay rows and the cartridge row belong together. With netplay on and disc_tracks_ok 0
    // a disc console is refused, yet the same values with a null console pass, so disc status and
    // tracks count for disc consoles only.
    EXPECT_EQ(mxu_model_can_prepare_disc(st()), c.can);
  }
}

TEST_F(Gates, BiosActionWithoutSetupOrJobsPutsThePreviousBiosBack) {
  mxu_model_copy_text(st()->bios_pending_path, 512, "old.bin");
  mxu_model_copy_text(st()->settings.bios_path, 512, "new.bin");
  st()->bios_pending = 1;
  st()->bios_from_setup = 1;
  st()->job_running = 1;
  mxu_model_bios_action(st());  // a job runs: nothing at all
  EXPECT_STREQ(st()->settings.bios_path, "new.bin");
  EXPECT_TRUE(st()->bios_from_setup);
  st()->job_running = 0;
  mxu_model_bios_action(st());  // no setup
  EXPECT_STREQ(st()->settings.bios_path, "old.bin");
  EXPECT_FALSE(st()->bios_pending);
  EXPECT_FALSE(st()->bios_from_setup);

  // With setup but nothing to run the wizard reopens at step 1.
  st()->setup_enabled = 1;
  // These fields start at the opposite of what is expected below, so the checks can pass only if
  // the action itself writes them.
  st()->setup_open = 0;
  st()->setup_step = 0;
  st()->ask_switch_bios = 1;
  st()->toolchain_enabled = 0;
  mxu_model_bios_action(st());
  EXPECT_TRUE(st()->setup_open);
  EXPECT_EQ(st()->setup_step, 1);
  EXPECT_FALSE(st()->ask_switch_bios);

  // A toolchain that is missing sends the wizard to step 0 when setup asked.
  st()->toolchain_enabled = 1;
  st()->toolchain_ready = 0;
  st()->bios_from_setup = 1;
  // setup_step is still 1 from the call before, so the 0 expected below must come from this call.
  mxu_model_bios_action(st());
  EXPECT_TRUE(st()->setup_open);
  EXPECT_EQ(st()->setup_step, 0);
  EXPECT_FALSE(st()->bios_from_setup);
}

TEST_F(Gates, BiosActionStartsTheDiscJob) {
  ready_for_generate();
  st()->toolchain_enabled = 0;
  st()->setup_open = 1;
  mxu_model_bios_action(st());
  EXPECT_FALSE(st()->setup_open);
  EXPECT_TRUE(st()->job_running);
  EXPECT_EQ(g_mxu_job.kind, MXU_JOB_DISC);
  EXPECT_STREQ(g_mxu_job.in_path, game_.c_str());
  // The job may still be working during these polls, so their number is bounded. The join then
  // waits for its end, and the loop after it polls until the result has reached the state;
  // checking job_error before that could be too early.
  for (int i = 0; i < 5000 && st()->job_running; ++i) mxu_job_poll(st());
  mxu_job_join();
  while (st()->job_running) mxu_job_poll(st());
  EXPECT_STREQ(st()->job_error, "Disc prepare failed.");
}

}  // namespace

// FakeMods as the mods pages and the commit worker will meet it, and the
// one failure-text rule over it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "launcher/mods/mxu_mods_service.h"
#include "tests/support/fake_mods.h"

namespace {

// Calls the fake through its function table, handing back user_data each time, and checks the
// answers against what the fake recorded. The table works on the live object, so changing a field
// such as `commit` alters the next call without a new table. One test walks through the commit
// outcomes, the other through packages, features, resources and installs.
TEST(FakeMods, CommitOutcomesAndTheFailureText) {
  FakeMods m;
  MxuModsService t = m.table();
  EXPECT_EQ(t.commit_selection(t.user_data, "/roms/a.nes"), 1);
  EXPECT_EQ(m.committed, "/roms/a.nes");
  m.commit = FakeMods::Commit::FailText;
  EXPECT_EQ(t.commit_selection(t.user_data, "/roms/a.nes"), 0);
  EXPECT_STREQ(mxu_mods_failure_text(&t), "The remix folder is missing.");
  // Fails without leaving a text, so the general sentence steps in; a missing last_error slot and
  // a null service end there too.
  m.commit = FakeMods::Commit::FailSilent;
  EXPECT_EQ(t.commit_selection(t.user_data, "/roms/a.nes"), 0);
  EXPECT_STREQ(mxu_mods_failure_text(&t), "The mod operation failed.");
  const MxuModsService bare = m.without({"last_error"});
  EXPECT_STREQ(mxu_mods_failure_text(&bare), "The mod operation failed.");
  EXPECT_STREQ(mxu_mods_failure_text(nullptr), "The mod operation failed.");
  m.commit = FakeMods::Commit::Throw;
  EXPECT_THROW(t.commit_selection(t.user_data, "x"), std::runtime_error);
  // A latched commit waits on its worker until released.
  m.commit = FakeMods::Commit::Latch;
  // Neither 0 nor 1, so it shows that the worker has not returned yet.
  int answer = -1;
  // Four commits were made above, so a fifth counted call means the worker has entered its own.
  std::thread worker([&] { answer = t.commit_selection(t.user_data, "/roms/b.nes"); });
  while (m.calls("commit_selection") < 5) std::this_thread::yield();
  EXPECT_EQ(answer, -1);
  // Has to come before join, which would otherwise wait forever on the latched worker.
  m.release();
  worker.join();
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(m.committed, "/roms/b.nes");
}

TEST(FakeMods, PackagesFeaturesAndResources) {
  FakeMods m;
  MxuModsService t = m.table();
  ASSERT_EQ(t.package_count(t.user_data), 1);
  MxuModPackage p{};
  ASSERT_EQ(t.get_package(t.user_data, 0, &p), 1);
  EXPECT_EQ(t.version_count(t.user_data, &p), 2);
  MxuModVersion v{};
  ASSERT_EQ(t.get_version(t.user_data, &p, 0, &v), 1);
  EXPECT_EQ(v.current, 0);
  EXPECT_EQ(t.select_version(t.user_data, &p, &v), 1);
  // Read again because `p` holds what the earlier call filled in, not the newly selected version.
  ASSERT_EQ(t.get_package(t.user_data, 0, &p), 1);
  EXPECT_STREQ(p.version, "1.0.0");
  MxuModOption o{};
  ASSERT_EQ(t.get_package_option(t.user_data, &p, 0, &o), 1);
  EXPECT_EQ(o.choice_count, 2);
  MxuModChoice c{};
  ASSERT_EQ(t.get_option_choice(t.user_data, &p, &o, 1, &c), 1);
  EXPECT_STREQ(c.value, "cold");
  // Hidden features are left out under feature_flag.
  EXPECT_EQ(t.feature_count(t.user_data), 2);
  // With the flag at 0 the hidden feature is counted too, taking the total from 2 to 3.
  m.feature_flag = 0;
  EXPECT_EQ(t.feature_count(t.user_data), 3);
  // A resource chosen clears the feature's problem.
  EXPECT_EQ(t.problem_count(t.user_data, "vorn.hd", "remix"), 1);
  EXPECT_EQ(t.set_resource_path(t.user_data, "vorn.hd", "remix", "ost", "/music"), 1);
  MxuModResource r{};
  ASSERT_EQ(t.get_resource(t.user_data, "vorn.hd", "remix", 0, &r), 1);
  EXPECT_EQ(r.verified, 1);
  EXPECT_EQ(t.problem_count(t.user_data, "vorn.hd", "remix"), 0);
  // The fake refuses the .zip and takes the .kelvar, so the package count rises by just one.
  EXPECT_EQ(t.install_package(t.user_data, "/tmp/x.zip"), 0);
  EXPECT_EQ(t.install_package(t.user_data, "/tmp/more.kelvar"), 1);
  EXPECT_EQ(t.package_count(t.user_data), 2);
  EXPECT_EQ(t.failed_package_count(t.user_data), 1);
  const MxuModsService w = m.without({"feature_flag", "apply_mod_list"});
  EXPECT_EQ(w.apply_mod_list, nullptr);
  EXPECT_EQ(w.async_prepare, 0);
  // Not named in without(), so this slot stays filled.
  EXPECT_NE(w.begin_prepare, nullptr);
}

}  // namespace

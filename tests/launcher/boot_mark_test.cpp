// The start-up timing marks: the switch and the line (its own process, as
// the decision holds for the rest of one).
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "launcher/mxu_dbg.h"

namespace {

TEST(BootMarks, Switch) {
  struct {
    const char* psx;
    const char* zov;
    bool want;
  } cases[] = {{nullptr, nullptr, false}, {nullptr, "1", true}, {nullptr, "", false}, {nullptr, "0", false},
               {nullptr, "07", false},    {nullptr, "yes", true}, {"1", "0", true},   {"", "1", true},
               {"0", "1", false},         {"", nullptr, false}};
  for (const auto& c : cases)
    EXPECT_EQ(mxu_boot_marks_wanted(c.psx, c.zov), c.want)
        << (c.psx ? c.psx : "(unset)") << " / " << (c.zov ? c.zov : "(unset)");
}

TEST(BootMarks, Lines) {
  unsetenv("PSX_LAUNCHER_BOOT_TIMING");
  setenv("ZOV_BOOT_TIMING", "1", 1);
  testing::internal::CaptureStderr();
  mxu_boot_mark("mxu:run_window:enter");
  mxu_boot_mark("");
  std::string out = testing::internal::GetCapturedStderr();
  std::regex line(
      "\\[boot-timing\\] \\+ {0,6}\\d+\\.\\d ms  total  {0,6}\\d+\\.\\d ms  mxu:run_window:enter\n"
      "\\[boot-timing\\] \\+ {0,6}\\d+\\.\\d ms  total  {0,6}\\d+\\.\\d ms  \\?\n");
  EXPECT_TRUE(std::regex_match(out, line)) << out;
  // Decided once: turning the variable off later changes nothing.
  setenv("ZOV_BOOT_TIMING", "0", 1);
  testing::internal::CaptureStderr();
  mxu_boot_mark("x");
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

}  // namespace

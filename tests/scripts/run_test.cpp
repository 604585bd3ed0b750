// scripts/run on a newcomer's first start: it builds the program target
// alone: every test target would take many minutes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/test_dir.h"

namespace {

std::string read_text(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void write_tool(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  chmod(path.c_str(), 0755);
}

TEST(ScriptsRun, BuildsTheProgramAlone) {
  const cyctest::TempDir tmp("cyc_scripts");
  const std::string& dir = tmp.path;
  ASSERT_FALSE(dir.empty());
  // Stand-ins for cmake and dpkg-query record what the script asks for.
  write_tool(dir + "/cmake", "echo \"$@\" >> " + dir + "/cmake.log\n");
  write_tool(dir + "/dpkg-query", "printf 'install ok installed'\n");
  // SANITIZE=0: the sanitizer test run exports SANITIZE=1, which would pick build-asan.
  const std::string cmd = "PATH=" + dir + ":$PATH SANITIZE=0 SDL_VIDEODRIVER=dummy VADOROVOV_NO_LAUNCHER=1 " CYC_SOURCE_DIR
                          "/scripts/run --config " + dir + "/config.ini > " + dir + "/out.txt 2>&1";
  std::system(cmd.c_str());
  const std::string log = read_text(dir + "/cmake.log");
  EXPECT_NE(log.find("--build " CYC_SOURCE_DIR "/build -j"), std::string::npos) << log;
  EXPECT_NE(log.find("--target arcade-vorn\n"), std::string::npos) << log;
}

}  // namespace

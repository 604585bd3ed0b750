// The README's first-run commands, as it writes them, do what it says.
// scripts/run builds and then runs the program with the same arguments, so
// the built program stands for it here; ROM.nes is a tiny cartridge.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/host/tcp_client.h"
#include "tests/host/tiny_cart.h"
#include "tests/support/process.h"

namespace {

const std::string k_program = CYC_BINARY_DIR "/arcade-vorn";
using Env = std::vector<std::pair<std::string, std::string>>;
const Env k_dummy = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};

Env with(Env env, const std::string& name, const std::string& value) {
  env.emplace_back(name, value);
  return env;
}

TEST(Readme, FirstRunCommandsDoWhatItSays) {
  ASSERT_EQ(0, access(k_program.c_str(), X_OK)) << "build " << k_program << " first";
  const std::string readme = cyctest::read_text(CYC_SOURCE_DIR "/README.md");
  for (const char* command : {"`VADOROVOV_NO_LAUNCHER=1 scripts/run ROM.nes`", "`scripts/run --frames 1`",
                              "`VADOROVOV_NO_LAUNCHER=1 scripts/run ROM.nes --hidden --tcp 4370`"})
    EXPECT_NE(std::string::npos, readme.find(command)) << command;

  const std::string dir = cyctest::make_temp_dir("cyc_readme");
  ASSERT_FALSE(dir.empty());
  const std::string rom = dir + "/ROM.nes", config = dir + "/config.ini";
  const std::vector<u8> img = tiny_cart();
  ASSERT_TRUE(cyctest::write_file(rom, std::string(img.begin(), img.end())));

  // A headless option without a ROM: the usage.
  cyctest::RunResult r = cyctest::run_process(k_program, {"--frames", "1", "--config", config}, dir, k_dummy);
  EXPECT_EQ(2, r.rc);
  EXPECT_EQ(0u, r.err.find("usage: ")) << r.err;

  // Any ROM in the window without the launcher; with it, the launcher comes
  // first and wants an OpenGL window (none on the dummy driver).
  r = cyctest::run_process(k_program, {rom, "--exit-after", "5", "--config", config}, dir,
                           with(k_dummy, "VADOROVOV_NO_LAUNCHER", "1"));
  EXPECT_EQ(0, r.rc) << r.err;
  r = cyctest::run_process(k_program, {rom, "--exit-after", "5", "--config", config}, dir,
                           with(k_dummy, "VADOROVOV_NO_LAUNCHER", "0"));
  EXPECT_EQ(2, r.rc);
  EXPECT_NE(std::string::npos, r.err.find("[launcher]")) << r.err;

  // The control server beside the hidden window answers, and quit ends it.
  const int port = tcpc::free_port();
  tcpc::Program program;
  ASSERT_TRUE(program.start({k_program, rom, "--hidden", "--tcp", std::to_string(port), "--config", config},
                            with(k_dummy, "VADOROVOV_NO_LAUNCHER", "1"), dir + "/tcp"));
  tcpc::Client c;
  ASSERT_TRUE(c.connect_to(port)) << cyctest::read_text(dir + "/tcp.err");
  EXPECT_EQ(0u, c.ask(R"({"cmd":"ping","id":1})").find(R"({"id":1,"ok":true,"frame":)"));
  EXPECT_EQ(R"({"id":2,"ok":true})", c.ask(R"({"cmd":"quit","id":2})"));
  EXPECT_EQ(0, program.wait(20)) << cyctest::read_text(dir + "/tcp.err");
  std::filesystem::remove_all(dir);
}

}  // namespace

// The program's entry over a runtime that only reports what it was handed
// (arcade_entry_probe): mode, runtime arguments, data folder, the record and
// rom.cfg paths, exit code and output. Each run copies the probe into a
// fresh folder, since "Datos" is made beside the program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "tests/game/synth.h"

namespace {

struct Probe {
  std::string dir, prog;
  Probe() {
    dir = cyctest::make_temp_dir("arcade_entry");
    prog = dir + "/arcade-vorn";
    EXPECT_TRUE(cyctest::copy_file(synth::k_probe, prog));
    EXPECT_TRUE(cyctest::copy_file(synth::k_rom, dir + "/synth.nes"));
  }
  cyctest::RunResult run(const std::vector<std::string>& args, std::map<std::string, std::string>* seen,
                         const std::vector<std::pair<std::string, std::string>>& env = {}) const {
    cyctest::RunResult r = cyctest::run_process(prog, args, dir, env);
    seen->clear();
    size_t at = 0;
    while (at < r.out.size()) {
      size_t nl = r.out.find('\n', at);
      if (nl == std::string::npos) nl = r.out.size();
      std::string line = r.out.substr(at, nl - at);
      size_t eq = line.find('=');
      if (eq != std::string::npos) (*seen)[line.substr(0, eq)] = line.substr(eq + 1);
      at = nl + 1;
    }
    return r;
  }
};

bool exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

TEST(Entry, ArcadeMenuWithoutRuntimeArguments) {
  // No arguments, "--arcade-menu" alone, and with a ROM (made absolute): the
  // data folder is prepared and the runtime sees the program name alone.
  const std::vector<std::vector<std::string>> forms = {{}, {"--arcade-menu"}, {"--arcade-menu", "synth.nes"}};
  for (const auto& args : forms) {
    Probe p;
    std::map<std::string, std::string> s;
    cyctest::RunResult r = p.run(args, &s);
    const std::string form = args.empty() ? "none" : args.back();
    EXPECT_EQ(r.rc, 0) << form;
    EXPECT_EQ(r.err, "") << form;
    EXPECT_EQ(s["menu"], "1") << form;
    EXPECT_EQ(s["datos"], "1") << form;
    EXPECT_EQ(s["cwd"], p.dir + "/Datos") << form;
    EXPECT_EQ(s["argc"], "1") << form;
    EXPECT_EQ(s["argv0"], p.prog) << form;
    EXPECT_EQ(s["end"], "null") << form;
    EXPECT_EQ(s["record"], "vorn-record.dat") << form;
    EXPECT_EQ(s["lock"], "vorn-record.dat.lock") << form;
    EXPECT_EQ(s["tmp"], "vorn-record.dat.tmp") << form;
    EXPECT_EQ(s["romcfg"], "rom.cfg") << form;
    EXPECT_EQ(s["rom"], args.size() == 2 ? p.dir + "/synth.nes" : "") << form;
    EXPECT_TRUE(exists(p.dir + "/Datos/.migracion-1")) << form;
  }
}

TEST(Entry, ArcadeMenuWithRuntimeArguments) {
  Probe p;
  std::map<std::string, std::string> s;
  // A ROM and more arguments: the path is kept as given, no data folder.
  cyctest::RunResult r = p.run({"--arcade-menu", "synth.nes", "--frames", "5"}, &s);
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(s["menu"], "1");
  EXPECT_EQ(s["datos"], "0");
  EXPECT_EQ(s["cwd"], p.dir);
  EXPECT_EQ(s["rom"], "synth.nes");
  EXPECT_EQ(s["argc"], "3");
  EXPECT_EQ(s["argv1"], "--frames");
  EXPECT_EQ(s["argv2"], "5");
  EXPECT_EQ(s["end"], "null");
  EXPECT_EQ(s["record"], p.dir + "/vorn-record.dat");
  EXPECT_EQ(s["romcfg"], p.dir + "/rom.cfg");
  EXPECT_FALSE(exists(p.dir + "/Datos"));

  // An argument beginning with '-' is no ROM: it and the rest go on.
  r = p.run({"--arcade-menu", "-x", "y"}, &s);
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(s["menu"], "1");
  EXPECT_EQ(s["rom"], "");
  EXPECT_EQ(s["datos"], "0");
  EXPECT_EQ(s["argc"], "3");
  EXPECT_EQ(s["argv1"], "-x");
  EXPECT_EQ(s["argv2"], "y");
}

TEST(Entry, BadArcadeRomEndsSilently) {
  Probe p;
  ASSERT_TRUE(cyctest::write_file(p.dir + "/bad.nes", synth::bytes() + "x"));
  const std::string long_name(1024, 'a');
  const std::vector<std::vector<std::string>> forms = {
      {"--arcade-menu", "bad.nes"},
      {"--arcade-menu", "missing.nes"},
      {"--arcade-menu", "bad.nes", "-x"},
      {"--arcade-menu", long_name},          // too long once made absolute
      {"--arcade-menu", long_name, "-x"},    // too long as given
  };
  for (const auto& args : forms) {
    std::map<std::string, std::string> s;
    cyctest::RunResult r = p.run(args, &s);
    EXPECT_EQ(r.rc, 2) << args[1].substr(0, 20);
    EXPECT_EQ(r.out, "") << args[1].substr(0, 20);
    EXPECT_EQ(r.err, "") << args[1].substr(0, 20);
  }
  EXPECT_FALSE(exists(p.dir + "/Datos"));
}

TEST(Entry, SettingsPathSetsTheRecordFolder) {
  Probe p;
  std::map<std::string, std::string> s;
  // Command-line mode: the arguments reach the runtime unchanged.
  cyctest::RunResult r = p.run({"x.nes", "--config", "A/c.ini", "--config", "B/c.ini"}, &s,
                               {{"PROBE_RC", "1"}});
  EXPECT_EQ(r.rc, 1) << "the runtime's code comes back";
  EXPECT_EQ(s["menu"], "0");
  EXPECT_EQ(s["argc"], "6");
  EXPECT_EQ(s["argv1"], "x.nes");
  EXPECT_EQ(s["argv5"], "B/c.ini");
  EXPECT_EQ(s["record"], "B/vorn-record.dat");
  EXPECT_EQ(s["lock"], "B/vorn-record.dat.lock");
  EXPECT_EQ(s["tmp"], "B/vorn-record.dat.tmp");
  EXPECT_EQ(s["romcfg"], "") << "command-line mode has no rom.cfg";

  p.run({"x.nes", "--config"}, &s);
  EXPECT_EQ(s["record"], p.dir + "/vorn-record.dat") << "\"--config\" last is ignored";
  p.run({"x.nes", "--config", "c.ini"}, &s);
  EXPECT_EQ(s["record"], "vorn-record.dat") << "no folder: the working folder";
  p.run({"x.nes", "--config", "A\\c.ini"}, &s);
  EXPECT_EQ(s["record"], "A\\vorn-record.dat");

  // A prefix of 1,079 characters still fits the record paths, 1,080 does not.
  p.run({"x.nes", "--config", std::string(1078, 'd') + "/c.ini"}, &s);
  EXPECT_EQ(s["record"].size(), 1079u + 15);
  p.run({"x.nes", "--config", std::string(1079, 'd') + "/c.ini"}, &s);
  EXPECT_EQ(s["record"], "");
  EXPECT_EQ(s["lock"], "");

  // rom.cfg needs a prefix of at most 1,016 characters.
  r = p.run({"--arcade-menu", "-x", "--config", std::string(1015, 'd') + "/c.ini"}, &s);
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(s["romcfg"].size(), 1016u + 7);
  r = p.run({"--arcade-menu", "-x", "--config", std::string(1016, 'd') + "/c.ini"}, &s);
  EXPECT_EQ(r.rc, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST(Entry, RememberedRom) {
  Probe p;
  ASSERT_EQ(mkdir((p.dir + "/cfg").c_str(), 0755), 0);
  ASSERT_TRUE(cyctest::write_file(p.dir + "/bad.nes", synth::bytes().substr(1)));
  const std::string good = p.dir + "/synth.nes";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {good + "\r\n", good},
      {good + "\n" + p.dir + "/bad.nes\n", good},
      {good, good},
      {"", ""},
      {"\n" + good + "\n", ""},
      {p.dir + "/bad.nes\n", ""},
      {p.dir + "/missing.nes\n", ""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(cyctest::write_file(p.dir + "/cfg/rom.cfg", c.first));
    std::map<std::string, std::string> s;
    cyctest::RunResult r = p.run({"--arcade-menu", "-x", "--config", p.dir + "/cfg/config.ini"}, &s);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(s["romcfg"], p.dir + "/cfg/rom.cfg");
    EXPECT_EQ(s["rom"], c.second) << c.first;
  }
  // A ROM on the command line wins over rom.cfg.
  ASSERT_TRUE(cyctest::write_file(p.dir + "/cfg/rom.cfg", p.dir + "/other.nes\n"));
  ASSERT_TRUE(cyctest::copy_file(synth::k_rom, p.dir + "/other.nes"));
  std::map<std::string, std::string> s;
  p.run({"--arcade-menu", "synth.nes", "--config", p.dir + "/cfg/config.ini"}, &s);
  EXPECT_EQ(s["rom"], "synth.nes");
}

}  // namespace

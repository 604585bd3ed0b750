// The data folder and the one-time migration: the entry probe copied into a
// folder with fake old files, started without arguments.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/game/synth.h"

namespace {

const char k_failed[] = "[arcade datos] No se pudo preparar Datos. Se usará la ubicación anterior.\n";

struct Folder {
  std::string dir, prog;
  Folder() {
    dir = cyctest::make_temp_dir("arcade_datos");
    prog = dir + "/arcade-vorn";
    EXPECT_TRUE(cyctest::copy_file(synth::k_probe, prog));
  }
  void put(const std::string& name, const std::string& text) const {
    EXPECT_TRUE(cyctest::write_file(dir + "/" + name, text)) << name;
  }
  std::string get(const std::string& name) const { return cyctest::read_text(dir + "/" + name); }
  bool has(const std::string& name) const {
    struct stat st;
    return stat((dir + "/" + name).c_str(), &st) == 0;
  }
  cyctest::RunResult start() const { return cyctest::run_process(prog, {}, dir); }
};

// Names in a folder that a copy left behind ("avd" temporary files).
int leftovers(const std::string& dir) {
  int n = 0;
  DIR* d = opendir(dir.c_str());
  if (!d) return 0;
  while (dirent* e = readdir(d))
    if (strncmp(e->d_name, "avd", 3) == 0) n++;
  closedir(d);
  return n;
}

TEST(Datos, FirstStartCopiesOnceAndNeverReplaces) {
  Folder f;
  const char* const top[] = {"config.ini", "launcher-window.ini", "rom.cfg", "vorn-record.dat", "keybinds.ini",
                             "cyc_shot_0001.png"};
  for (const char* n : top) f.put(n, std::string("old ") + n);
  f.put("other.png", "not a screenshot");
  ASSERT_EQ(mkdir((f.dir + "/Music").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((f.dir + "/saves").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((f.dir + "/saves/folder.cycstate").c_str(), 0755), 0);
  f.put("Music/stage1.m4a", "music");
  f.put("saves/a.cycstate", "state a");
  f.put("saves/b.cycstate", "state b");
  f.put("saves/c.txt", "other");

  cyctest::RunResult r = f.start();
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("datos=1\n"), std::string::npos) << r.out;
  for (const char* n : top) EXPECT_EQ(f.get(std::string("Datos/") + n), std::string("old ") + n) << n;
  EXPECT_EQ(f.get("Datos/Music/stage1.m4a"), "music");
  EXPECT_EQ(f.get("Datos/saves/a.cycstate"), "state a");
  EXPECT_EQ(f.get("Datos/saves/b.cycstate"), "state b");
  EXPECT_FALSE(f.has("Datos/saves/c.txt"));
  EXPECT_FALSE(f.has("Datos/saves/folder.cycstate"));
  EXPECT_FALSE(f.has("Datos/other.png"));
  EXPECT_TRUE(f.has("Datos/.migracion-1"));
  EXPECT_EQ(f.get("Datos/.migracion-1"), "");
  EXPECT_EQ(leftovers(f.dir + "/Datos"), 0);
  struct stat st;
  ASSERT_EQ(stat((f.dir + "/Datos/config.ini").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & 0044, 0u) << "copies get the usual permissions";

  // With the marker nothing is copied, even when the old files change.
  f.put("config.ini", "new config");
  f.put("saves/d.cycstate", "state d");
  EXPECT_EQ(f.start().rc, 0);
  EXPECT_EQ(f.get("Datos/config.ini"), "old config.ini");
  EXPECT_FALSE(f.has("Datos/saves/d.cycstate"));

  // Without the marker only what Datos lacks is copied.
  ASSERT_EQ(unlink((f.dir + "/Datos/.migracion-1").c_str()), 0);
  ASSERT_EQ(unlink((f.dir + "/Datos/keybinds.ini").c_str()), 0);
  f.put("keybinds.ini", "new keys");
  EXPECT_EQ(f.start().rc, 0);
  EXPECT_EQ(f.get("Datos/config.ini"), "old config.ini");
  EXPECT_EQ(f.get("Datos/keybinds.ini"), "new keys");
  EXPECT_EQ(f.get("Datos/saves/d.cycstate"), "state d");
  EXPECT_TRUE(f.has("Datos/.migracion-1"));
  EXPECT_EQ(leftovers(f.dir + "/Datos"), 0);
}

TEST(Datos, FailureFallsBackWithOneLine) {
  // A file named "saves" in Datos; Datos itself a file; the marker a folder.
  for (int kind = 0; kind < 3; kind++) {
    Folder f;
    f.put("config.ini", "old");
    if (kind == 0) {
      ASSERT_EQ(mkdir((f.dir + "/Datos").c_str(), 0755), 0);
      f.put("Datos/saves", "a file");
    } else if (kind == 1) {
      f.put("Datos", "a file");
    } else {
      ASSERT_EQ(mkdir((f.dir + "/Datos").c_str(), 0755), 0);
      ASSERT_EQ(mkdir((f.dir + "/Datos/.migracion-1").c_str(), 0755), 0);
    }
    cyctest::RunResult r = f.start();
    EXPECT_EQ(r.rc, 0) << kind;
    EXPECT_EQ(r.err, k_failed) << kind;
    EXPECT_NE(r.out.find("datos=0\n"), std::string::npos) << kind;
    EXPECT_NE(r.out.find("cwd=" + f.dir + "\n"), std::string::npos) << kind;
    // The settings beside the program, the record with them.
    EXPECT_NE(r.out.find("record=" + f.dir + "/vorn-record.dat\n"), std::string::npos) << kind;
  }
}

TEST(Datos, TheProgramPreparesItToo) {
  // The product itself, started without arguments under the dummy driver:
  // Datos with the copies and the marker; a second start copies nothing.
  Folder f;
  ASSERT_TRUE(cyctest::copy_file(synth::k_program, f.prog));
  f.put("keybinds.ini", "keys");
  cyctest::RunResult r = cyctest::run_process(f.prog, {}, f.dir, {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}});
  EXPECT_NE(r.rc, -1) << r.err;
  EXPECT_EQ(f.get("Datos/keybinds.ini"), "keys");
  EXPECT_TRUE(f.has("Datos/.migracion-1"));
  f.put("keybinds.ini", "new keys");
  ASSERT_EQ(unlink((f.dir + "/Datos/keybinds.ini").c_str()), 0);
  cyctest::run_process(f.prog, {}, f.dir, {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}});
  EXPECT_FALSE(f.has("Datos/keybinds.ini"));
}

}  // namespace

// What a player keeps, end to end on the synthetic material: a disk program
// that writes its side (disk save, corrupt save, IPS export and import),
// auto swap and the stall detector through the event ring, the disk button
// through scripted events, and a battery cartridge's save.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/host/program_run.h"

using progrun::run;
using progrun::slurp;

namespace {

#define REQUIRE_MATERIAL()                                       \
  const std::string d = progrun::disk_material();                              \
  ASSERT_FALSE(d.empty()) << "tests/tools/make_disk did not run"; \
  const std::string bios = d + "/bios.rom"

bool touch(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  return f && std::fclose(f) == 0;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The byte at $10 in a --mem-out dump.
int ram10(const std::string& mem) {
  const size_t at = mem.find("ram 0000:");
  if (at == std::string::npos) return -1;
  return (int)std::strtol(mem.c_str() + at + 9 + 3 * 16, nullptr, 16);
}

TEST(FdsSaves, DiskSaveRoundTripAndACorruptFile) {
  REQUIRE_MATERIAL();
  const std::string out = progrun::temp_dir(), save = out + "/s.fdssave";
  auto r = run({d + "/write.fds", "--fds-bios", bios, "--frames", "300", "--save-file", save, "--mem-out",
                out + "/m1.txt", "--mem-frame", "250"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(has(r.out, "fds: no disk save yet at " + save + "; writes will be saved there\n")) << r.out;
  EXPECT_TRUE(has(r.out, "saved 1 changed side to " + save + "\n")) << r.out;
  EXPECT_TRUE(has(r.out, "1 disk save written to " + save)) << r.out;
  r = run({d + "/write.fds", "--fds-bios", bios, "--frames", "300", "--save-file", save, "--mem-out",
           out + "/m2.txt", "--mem-frame", "250"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(has(r.out, "fds: disk save " + save + ": 1 changed side put back\n")) << r.out;
  EXPECT_EQ(ram10(slurp(out + "/m2.txt")), ram10(slurp(out + "/m1.txt")) + 1);
  // One flipped byte: the start stops and the file stays as it was.
  std::string bytes = slurp(save);
  ASSERT_GT(bytes.size(), 100u);
  bytes[100] ^= 0x01;
  FILE* f = fopen(save.c_str(), "wb");
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  r = run({d + "/write.fds", "--fds-bios", bios, "--frames", "10", "--save-file", save});
  EXPECT_EQ(r.rc, 2);
  EXPECT_TRUE(has(r.err, "disk save " + save + " is corrupt or truncated; not applied, left as it is")) << r.err;
  EXPECT_EQ(slurp(save), bytes);
}

TEST(FdsSaves, IpsExportThenImport) {
  REQUIRE_MATERIAL();
  const std::string out = progrun::temp_dir(), ips = out + "/x.ips";
  auto r = run({d + "/write.fds", "--fds-bios", bios, "--frames", "300", "--fds-export-ips", ips});
  ASSERT_EQ(r.rc, 0) << r.err;
  const std::string patch = slurp(ips);
  ASSERT_GE(patch.size(), 8u);
  EXPECT_EQ(patch.substr(0, 5), "PATCH");
  r = run({d + "/write.fds", "--fds-bios", bios, "--frames", "5", "--fds-import-ips", ips});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(has(r.out, "fds: Mesen save " + ips + ": 1 side from it\n")) << r.out;
}

TEST(FdsSaves, AutoSwapAndStalls) {
  REQUIRE_MATERIAL();
  const std::string out = progrun::temp_dir();
  auto r = run({d + "/swap.fds", "--fds-bios", bios, "--frames", "200", "--ring-out", out + "/r.txt"}, 300,
               {{"VADOROVOV_FDS_HLE", "auto-swap"}});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(has(r.out, "fds hle: auto-swap on (env), fast-load off (default)\n")) << r.out;
  EXPECT_TRUE(has(r.out, "fds hle: HLE SWAP; 1 disk-ID request seen, 1 auto swap, 0 disk bumps")) << r.out;
  std::string ring = slurp(out + "/r.txt");
  for (const char* ev : {"fds.hle swap side=1 matches=2", "fds.hle eject side=0 hold=3", "fds.hle insert side=1"})
    EXPECT_TRUE(has(ring, ev)) << ev;
  // Without the assistance nothing moves.
  r = run({d + "/swap.fds", "--fds-bios", bios, "--frames", "100"});
  EXPECT_TRUE(has(r.out, "fds: side 0 in the drive at exit")) << r.out;
  // The stall detector: the same side again, then the next one.
  r = run({d + "/poll.fds", "--fds-bios", bios, "--frames", "200", "--fds-hle", "auto-swap", "--ring-out",
           out + "/p.txt"});
  ASSERT_EQ(r.rc, 0) << r.err;
  ring = slurp(out + "/p.txt");
  const size_t first = ring.find("fds.hle wait put_back=0 poll_frames=20");
  ASSERT_NE(first, std::string::npos) << ring;
  EXPECT_NE(ring.find("fds.hle wait put_back=1 poll_frames=20", first), std::string::npos);
  EXPECT_NE(ring.find("fds.hle insert side=1", first), std::string::npos);
  // A scripted insert during the stall swap cancels it.
  r = run({d + "/poll.fds", "--fds-bios", bios, "--frames", "120", "--fds-hle", "auto-swap", "--ring-out",
           out + "/c.txt", "--fds-event", "108:insert=1"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(has(slurp(out + "/c.txt"), "fds.hle cancel side=0")) << slurp(out + "/c.txt");
}

TEST(FdsSaves, DiskButtonThroughScriptedEvents) {
  REQUIRE_MATERIAL();
  auto r = run({d + "/swap.fds", "--fds-bios", bios, "--frames", "200", "--fds-event", "60:eject", "--fds-event",
                "120:insert=1"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(has(r.out, "[cyc disk] f=60 eject\n[")) << r.out;
  EXPECT_TRUE(has(r.out, "[cyc disk] f=120 insert side 1\n")) << r.out;
  r = run({d + "/swap.fds", "--fds-bios", bios, "--frames", "200", "--fds-event", "60:action", "--fds-event",
           "100:action"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(has(r.out,
                  "[cyc disk] f=60 disk action: peek (side 0, target -1)\n"
                  "[cyc disk] f=100 eject side 0 (disk action)\n"
                  "[cyc disk] f=100 disk action: swap (side -1, target 1)\n"
                  "[cyc disk] f=130 insert side 1 (disk action)\n"))
      << r.out;
}

TEST(FdsSaves, BatteryCartridgeSave) {
  REQUIRE_MATERIAL();
  const std::string out = progrun::temp_dir(), save = out + "/b.sav";
  for (int i = 1; i <= 2; i++) {
    const std::string mem = out + "/m" + std::to_string(i) + ".txt";
    auto r = run({d + "/battery.nes", "--frames", "5", "--save-file", save, "--mem-out", mem, "--mem-frame", "3"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(slurp(save).size(), 8192u);
    EXPECT_EQ(ram10(slurp(mem)), i);
  }
}

// The battery save read from a FIFO or a folder is refused without waiting;
// a linked save stays a link (the file it names is replaced); temporaries of
// the save that a killed run left are removed when the save is next
// written, a live writer's are not.
TEST(FdsSaves, BatterySaveFilesAndLinks) {
  REQUIRE_MATERIAL();
  const std::string out = progrun::temp_dir();
  ASSERT_EQ(mkfifo((out + "/pipe.sav").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((out + "/folder.sav").c_str(), 0700), 0);
  const std::pair<std::string, std::string> refused[] = {{"pipe.sav", "not a regular file"},
                                                         {"folder.sav", "Is a directory"}};
  for (const auto& [name, why] : refused) {
    auto r = run({d + "/battery.nes", "--frames", "5", "--save-file", out + "/" + name}, 20);
    EXPECT_EQ(r.rc, 2) << name;
    EXPECT_EQ(r.err, "cannot read save " + out + "/" + name + ": " + why + "\n") << name;
  }
  ASSERT_EQ(mkdir((out + "/real").c_str(), 0700), 0);
  ASSERT_EQ(symlink("real/b.sav", (out + "/link.sav").c_str()), 0);
  // A process id that no longer runs: a child that has been waited for.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string stale = out + "/real/b.sav.tmp-" + std::to_string(gone) + "-0";
  const std::string live = out + "/real/b.sav.tmp-" + std::to_string(getpid()) + "-0";
  const std::string other = out + "/real/b.sav.tmp-" + std::to_string(gone) + "-0.mine";
  for (const std::string& p : {stale, live, other}) ASSERT_TRUE(touch(p)) << p;
  auto r = run({d + "/battery.nes", "--frames", "5", "--save-file", out + "/link.sav"});
  ASSERT_EQ(r.rc, 0) << r.err;
  struct stat st;
  ASSERT_EQ(lstat((out + "/link.sav").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(slurp(out + "/real/b.sav").size(), 8192u);
  EXPECT_NE(access(stale.c_str(), F_OK), 0);
  EXPECT_EQ(access(live.c_str(), F_OK), 0);
  EXPECT_EQ(access(other.c_str(), F_OK), 0);
  EXPECT_EQ(std::system(("rm -rf '" + out + "'").c_str()), 0);
}

}  // namespace

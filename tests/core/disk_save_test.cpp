// Saves in a temporary folder: the atomic writer, battery files, the disk
// save's identity, writer, strict reader and autosave, and the IPS form
// (record builder, import, export round trip).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/cart/cyc_cart.h"
#include "core/cyc_machine.h"
#include "core/cyc_save.h"
#include "core/fds/cyc_fds_save.h"
#include "platform/cyc_os.h"
#include "tests/support/process.h"
#include "tests/tools/fds_material.h"

namespace fm = fds_material;

namespace {

// These tests write real files in temporary folders and check both the bytes left on disk and the
// state that a fresh load rebuilds. The disk tests share one path: load_disk builds a two-sided
// image and loads it, poke_side alters a live track, cyc_fds_disksave_write stores the difference,
// and a second load_disk starts again from the same clean image, so a changed byte found then can
// only have come from the file. State lives in globals such as g_fds_sides, g_fds_disksave and
// g_fds_save_status, so each test must load its own cartridge or disk first. The IPS tests also
// decode the records themselves, to check offsets and sizes without the importer.
std::string slurp(const std::string& path) { return cyctest::read_text(path); }
// The length comes from the string, so bytes of zero inside it are written too. A failed open is
// recorded as a fatal failure but only leaves this helper; the calling test goes on.
void spit(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}
// Temporary names carry the process id and a counter, which lets a test occupy them beforehand or
// predict the one a forked child would use.
std::string tmp_name(const std::string& target, unsigned n) {
  return target + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(n);
}

TEST(AtomicWrite, StaleNamesAndFailures) {
  const std::string dir = cyctest::make_temp_dir("atomic");
  const std::string t = dir + "/t.bin";
  spit(tmp_name(t, 0), "stale");
  // Number 0 is taken by the stale file, so the writer has to move on to number 1; the two checks
  // after the content show that 0 was not reused and that 1 was renamed or removed.
  ASSERT_TRUE(cyc_file_write_atomic(t.c_str(), "new", 3));
  EXPECT_EQ(slurp(t), "new");
  EXPECT_EQ(slurp(tmp_name(t, 0)), "stale");  // left alone
  EXPECT_EQ(access(tmp_name(t, 1).c_str(), F_OK), -1);
  struct stat st;
  ASSERT_EQ(stat(t.c_str(), &st), 0);
  // The mask keeps the permission bits only; the saved file is readable and writable by its owner
  // and nobody else.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // With 0 still present, this fills all the names from 0 to 99. The writer then gives up and
  // returns false instead of overwriting one of them, and the target keeps its old content.
  for (unsigned n = 1; n < 100; n++) spit(tmp_name(t, n), "x");
  EXPECT_FALSE(cyc_file_write_atomic(t.c_str(), "newer", 5));
  EXPECT_EQ(slurp(t), "new");
  for (unsigned n = 0; n < 100; n++) unlink(tmp_name(t, n).c_str());
  // A write that cannot complete (the file-size limit; root ignores modes)
  // keeps the old target and leaves no temporary file.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The limit is set in a child because it holds for a whole process and would also hit the files
  // of later tests.
  if (pid == 0) {
    // By default SIGXFSZ kills a process that writes past the limit. Ignored, it makes the write
    // fail with an error that the writer can handle, which is the case wanted here.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl = {1024, 1024};
    setrlimit(RLIMIT_FSIZE, &rl);
    std::vector<char> big(4096, 'b');
    // The result is inverted: exit code 0 means that the 4096-byte write failed against the
    // 1024-byte limit, as expected. _exit skips the exit handlers and stream flushing inherited
    // from the test runner.
    _exit(cyc_file_write_atomic(t.c_str(), big.data(), big.size()) ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(slurp(t), "new");
  // The child's own id is used here, since the writer ran in that process; tmp_name would give the
  // parent's.
  EXPECT_EQ(access((t + ".tmp-" + std::to_string(pid) + "-0").c_str(), F_OK), -1);
}

// The battery cartridge of the generator, loaded and powered on.
void load_battery_cart() {
  const std::vector<u8> cart = fm::battery_cart();
  ASSERT_TRUE(cyc_machine_load_cart(cart.data(), cart.size()));
  cyc_machine_power_on(0);
}

TEST(BatterySave, ExactSizeOnly) {
  load_battery_cart();
  // The region holds pointers into the cartridge's memory, so writes through r reach the cartridge
  // and loads show up in r without asking for it again.
  const CycNvRegion r = cyc_cart_battery_region(0);
  ASSERT_EQ(r.size[0] + r.size[1] + r.size[2], 8192u);
  const std::string dir = cyctest::make_temp_dir("battery");
  // The fill value marks memory that a load has not touched; it is looked for again after the
  // missing file and after each refused one.
  memset(r.data[0], 0x33, 8192);
  EXPECT_TRUE(cyc_battery_load((dir + "/missing.sav").c_str(), 0));  // not an error
  EXPECT_EQ(r.data[0][100], 0x33);
  // One byte too few and one too many: the size must match exactly, and a refused file must not be
  // copied even in part.
  for (size_t n : {8191u, 8193u}) {
    spit(dir + "/bad.sav", std::string(n, '\x44'));
    EXPECT_FALSE(cyc_battery_load((dir + "/bad.sav").c_str(), 0)) << n;
    EXPECT_EQ(r.data[0][100], 0x33) << n;
  }
  // An unreadable file ends the start (a folder in its place).
  mkdir((dir + "/folder.sav").c_str(), 0755);
  EXPECT_FALSE(cyc_battery_load((dir + "/folder.sav").c_str(), 0));
  r.data[0][5] = 9;
  ASSERT_TRUE(cyc_battery_write((dir + "/good.sav").c_str(), 0));
  EXPECT_EQ(slurp(dir + "/good.sav").size(), 8192u);
  // Cleared first, so that the 9 and the 0x33 found below must have come from the file.
  memset(r.data[0], 0, 8192);
  ASSERT_TRUE(cyc_battery_load((dir + "/good.sav").c_str(), 0));
  EXPECT_EQ(r.data[0][5], 9);
  EXPECT_EQ(r.data[0][6], 0x33);
  // A null path counts as having no battery file, which is a success like the missing file above.
  EXPECT_TRUE(cyc_battery_load(nullptr, 0));
  EXPECT_FALSE(cyc_battery_load((dir + "/good.sav").c_str(), 1));  // no Datach memory
}

// ---- disk saves -------------------------------------------------------------------

std::vector<u8> g_image;

// A two-sided disk set on the adapter, with the disk-save context loaded.
bool load_disk(const char* save, const char* import_ips = nullptr, const char* export_ips = nullptr) {
  // Built on the first call and kept for the rest of the run, so its bytes outlive each load.
  static const std::vector<u8> bios = fm::bios(true);
  g_image = fm::headered({fm::side(fm::demo_blocks(), false), fm::side(fm::program_blocks(std::vector<u8>(600, 0xEA), 1), false)});
  CycFdsOptions o = {};
  o.boot_side = 0;
  // The image goes in before the adapter, and a failure of either skips the disk-save step below.
  if (!cyc_fds_load_image(g_image.data(), g_image.size(), &o) || !cyc_fds_cart_load(bios.data())) return false;
  // The motor starts stopped, which the autosave test relies on for its short delay.
  g_cyc_cart.fds_drive.motor_on = 0;
  return cyc_fds_disksave_load(save, import_ips, export_ips, g_image.data(), g_image.size(), &o);
}

// Changes byte `at` of side `s`'s live track.
void poke_side(u32 s, u32 at, u8 v) {
  // The change is made on a copy and handed over as a whole track instead of being written into
  // live directly. The offset must lie below live_length, as nothing here checks it.
  std::vector<u8> t(g_fds_sides[s].live, g_fds_sides[s].live + g_fds_sides[s].live_length);
  t[at] = v;
  ASSERT_TRUE(cyc_fds_side_replace(s, t.data(), (u32)t.size()));
}

TEST(DiskSave, WriteReadBackAndTheReadersTable) {
  const std::string dir = cyctest::make_temp_dir("disksave");
  const std::string path = dir + "/d.fdssave";
  // A path with no file behind it is a normal first start: the load succeeds and only the status
  // text tells the difference.
  ASSERT_TRUE(load_disk(path.c_str()));
  EXPECT_STREQ(g_fds_save_status, "NO SAVE YET");
  const u32 at = 200;
  poke_side(1, at, 0x5C);
  g_fds_disksave.save_frame = 12;
  const double t0 = cyc_os_seconds();
  ASSERT_TRUE(cyc_fds_disksave_write(2));
  // For the record: a write with its syncs, against a 16.64 ms frame.
  printf("disk-save write of one side: %.2f ms\n", (cyc_os_seconds() - t0) * 1000.0);
  EXPECT_STREQ(g_fds_save_status, "SAVED F12");
  const std::string good = slurp(path);
  // The file has a 40-byte header, one record for each changed side and a 4-byte CRC at the end.
  // Only side 1 was changed, so there is a single record: 12 bytes of its own header and then the
  // whole live track.
  EXPECT_EQ(good.size(), 44 + 12 + g_fds_sides[1].live_length);
  ASSERT_TRUE(load_disk(path.c_str()));
  EXPECT_EQ(g_fds_sides[1].live[at], 0x5C);
  EXPECT_STREQ(g_fds_save_status, "SAVE LOADED");
  EXPECT_EQ(g_fds_disksave.load_report.sides, 1u);

  // Each bad file stops the load and stays as it was.
  auto with_crc = [](std::string s) {
    // The CRC covers everything but its own last four bytes. Recomputing it after an edit makes
    // the edited field the reason for the refusal, not a checksum mismatch.
    const u32 c = cyc_cart_crc32(0, (const u8*)s.data(), s.size() - 4);
    memcpy(&s[s.size() - 4], &c, 4);
    return s;
  };
  auto set32 = [](std::string s, size_t at, u32 v) {
    memcpy(&s[at], &v, 4);
    return s;
  };
  std::string flipped = good;
  // Offset 60 lies in the record's track data, which starts at 40 + 12 = 52. The CRC is left as it
  // was, so this case tests the checksum.
  flipped[60] ^= 1;
  // The header, then the record of side 1 twice, then four bytes that with_crc overwrites. The
  // second record repeats a side instead of naming a later one.
  std::string two_records = good.substr(0, 40) + good.substr(40, good.size() - 44) + good.substr(40, good.size() - 44) +
                            "CRC!";
  two_records[35] = 2;
  const struct {
    const char* name;
    std::string bytes;
  } bad[] = {
      {"flipped byte", flipped},
      {"short", good.substr(0, 43)},
      {"newer version", with_crc(set32(good, 8, 2))},
      {"version 0", with_crc(set32(good, 8, 0))},
      {"other image", with_crc(set32(good, 12, 0x12345678))},
      {"unordered records", with_crc(two_records)},
      {"spare bytes", with_crc(set32(good, 36, 1))},
  };
  for (const auto& b : bad) {
    spit(path, b.bytes);
    EXPECT_FALSE(load_disk(path.c_str())) << b.name;
    // A refused save must survive byte for byte, so that the player's only copy is not lost to a
    // failed start.
    EXPECT_EQ(slurp(path), b.bytes) << b.name;
  }
  // Larger than the format can be: refused before it is read whole.
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  // Growing the emptied file this way sets its length to one byte over the maximum without writing
  // any data.
  ASSERT_EQ(ftruncate(fd, (off_t)CYC_FDS_DISKSAVE_MAX + 1), 0);
  close(fd);
  EXPECT_FALSE(load_disk(path.c_str()));
  unlink(path.c_str());
}

TEST(DiskSave, RestoredBytesGiveTheBareFile) {
  const std::string dir = cyctest::make_temp_dir("disksave");
  const std::string path = dir + "/d.fdssave";
  ASSERT_TRUE(load_disk(path.c_str()));
  // The exclusive-or with 0xFF below changes every bit, so the first write is certain to have a
  // difference to store.
  const u8 was = g_fds_sides[0].live[300];
  poke_side(0, 300, (u8)(was ^ 0xFF));
  ASSERT_TRUE(cyc_fds_disksave_write(1));
  poke_side(0, 300, was);
  ASSERT_TRUE(cyc_fds_disksave_write(1));
  // After the byte is put back, the side equals the image again and its record disappears. What
  // remains is the 40-byte header and the 4-byte CRC.
  EXPECT_EQ(slurp(path).size(), 44u);
}

TEST(DiskSave, QdIdentityStoresSideSizeZero) {
  const std::vector<u8> qd = fm::side(fm::demo_blocks(), true);
  CycFdsProbe p;
  ASSERT_TRUE(cyc_fds_image_probe(qd.data(), qd.size(), 3, &p));
  CycFdsIdentity id;
  cyc_fds_image_identity(&p, &id);
  // Code that needs the length of such a side must not take it from side_size; only padded_size
  // holds the 65536 here.
  EXPECT_EQ(id.side_size, 0u);
  EXPECT_EQ(id.padded_size, 65536u);
  EXPECT_EQ(id.crc32, cyc_cart_crc32(0, qd.data(), qd.size()));
}

TEST(DiskSave, AutosaveTiming) {
  const std::string dir = cyctest::make_temp_dir("autosave");
  const std::string path = dir + "/d.fdssave";
  ASSERT_TRUE(load_disk(path.c_str()));
  // A reference, so saves_ok in the loops below is the live counter and not a copy.
  CycFdsDiskSave& c = g_fds_disksave;
  // Written, then the motor off: saved 60 frames later.
  poke_side(0, 400, 1);
  u32 f = 100;
  cyc_fds_disksave_autosave(f);
  EXPECT_STREQ(g_fds_save_status, "UNSAVED");
  while (c.saves_ok == 0 && f < 300) cyc_fds_disksave_autosave(++f);
  // Frame 100 counts as the first of the 60, so the save falls on the 60th call: 100 + 59 = 159.
  // The bound of 300 only stops the loop if no save ever comes.
  EXPECT_EQ(f, 159u);
  // The motor kept running: saved 3,600 frames after the first change.
  g_cyc_cart.fds_drive.motor_on = 1;
  poke_side(1, 400, 1);
  // Frame 160, the first call that can see the change to side 1. With the motor on, the save comes
  // at 160 + 3600 = 3760, here measured as a difference and not counted inclusively.
  const u32 first = ++f;
  cyc_fds_disksave_autosave(f);
  while (c.saves_ok == 1 && f < first + 4000) cyc_fds_disksave_autosave(++f);
  EXPECT_EQ(f - first, 3600u);
  // The drive is a global, so the motor is stopped again for whatever test runs next.
  g_cyc_cart.fds_drive.motor_on = 0;
}

// ---- IPS ------------------------------------------------------------------------------

struct Record {
  // One decoded IPS record. With fill set, size is how often a single byte is repeated; otherwise
  // it is the number of literal bytes. The data itself is not kept.
  u32 offset;
  bool fill;
  u32 size;
};
// Takes the records alone, without the PATCH and EOF marks, and expects them to be complete.
// Numbers are big-endian: a 3-byte offset, then a 2-byte size. Size 0 marks a fill, followed by a
// 2-byte count and the value, 8 bytes in all. For example 00 00 0A 00 00 01 2C 07 becomes offset
// 10, fill, size 300.
std::vector<Record> parse(const std::vector<u8>& r) {
  std::vector<Record> out;
  for (size_t i = 0; i + 5 <= r.size();) {
    const u32 off = (u32)r[i] << 16 | r[i + 1] << 8 | r[i + 2];
    const u32 n = (u32)r[i + 3] << 8 | r[i + 4];
    if (n) {
      out.push_back({off, false, n});
      i += 5 + n;
    } else {
      out.push_back({off, true, (u32)r[i + 5] << 8 | r[i + 6]});
      i += 8;
    }
  }
  return out;
}

// The cases pin where the builder switches between literal and fill records. At the start of a
// change, four equal bytes become a fill and three do not. After literal bytes a run needs 14;
// with 13 it stays in the literal record, giving 2 + 13 = 15. A record holds at most 65535 bytes,
// so 70,000 split into 65535 at offset 10 and 4465 at 10 + 65535 = 65545.
TEST(Ips, RecordBuilder) {
  const struct {
    const char* name;
    std::vector<u8> changed;  // bytes written at offset 10 over zeros
    std::vector<Record> want;
  } cases[] = {
      {"300 equal bytes", std::vector<u8>(300, 7), {{10, true, 300}}},
      {"four equal then another", {7, 7, 7, 7, 8}, {{10, true, 4}, {14, false, 1}}},
      {"two then 14 equal", {1, 2, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, {{10, false, 2}, {12, true, 14}}},
      {"two then 13 equal", {1, 2, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, {{10, false, 15}}},
      {"three equal", {5, 5, 5}, {{10, false, 3}}},
      {"70,000 different", {}, {{10, false, 65535}, {65545, false, 4465}}},
  };
  for (const auto& c : cases) {
    std::vector<u8> changed = c.changed;
    // An empty list stands for the long case. The values run from 1 to 251 and start over, so none
    // equals the zero beneath it and no two neighbours are equal, which rules out fill records.
    if (changed.empty())
      for (u32 i = 0; i < 70000; i++) changed.push_back((u8)(i % 251 + 1));
    // Ten unchanged zeros stay on either side of the change, so the builder must find both its
    // start and its end.
    std::vector<u8> was(changed.size() + 20, 0), now = was;
    std::copy(changed.begin(), changed.end(), now.begin() + 10);
    std::vector<u8> out;
    cyc_fds_ips_records(was.data(), now.data(), was.size(), &out);
    const std::vector<Record> got = parse(out);
    // Fatal, because the loop below indexes both lists by the same number.
    ASSERT_EQ(got.size(), c.want.size()) << c.name;
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_EQ(got[i].offset, c.want[i].offset) << c.name << " " << i;
      EXPECT_EQ(got[i].fill, c.want[i].fill) << c.name << " " << i;
      EXPECT_EQ(got[i].size, c.want[i].size) << c.name << " " << i;
    }
  }
}

TEST(Ips, ExportImportRoundTripAndFillCount) {
  const std::string dir = cyctest::make_temp_dir("ips");
  const std::string ips = dir + "/x.ips";
  ASSERT_TRUE(load_disk(nullptr, nullptr, ips.c_str()));
  // A change inside side 1's file data (its block 4 starts at 56 + 2 + 16).
  const u32 data_at = 16 + 65500 + 56 + 2 + 16 + 1;
  const CycFdsSide& s1 = g_fds_sides[1];
  u32 mark = 0;  // the live track's copy of that byte: the fourth block's code, then the byte
  // The live track is laid out differently from the image, so the byte has to be searched for: a
  // zero of the gap, the 0x80 mark, then block code 4. Zero means not found, which is why the
  // search starts at 1.
  for (u32 i = 1; i + 1 < s1.live_length && !mark; i++)
    if (s1.live[i - 1] == 0 && s1.live[i] == 0x80 && s1.live[i + 1] == 0x04) mark = i;
  ASSERT_GT(mark, 0u);
  ASSERT_EQ(s1.live[mark + 1], 0x04);
  // Two past the mark: the mark itself, the block code, then the first byte of file data.
  poke_side(1, mark + 2, 0x77);
  ASSERT_TRUE(cyc_fds_disksave_write(1));
  std::string file = slurp(ips);
  ASSERT_GE(file.size(), 8u);
  EXPECT_EQ(file.substr(0, 5), "PATCH");
  EXPECT_EQ(file.substr(file.size() - 3), "EOF");
  std::vector<u8> recs(file.begin() + 5, file.end() - 3);
  const std::vector<Record> got = parse(recs);
  ASSERT_EQ(got.size(), 1u);
  // The track position has been turned back into an offset in the image file, header included.
  EXPECT_EQ(got[0].offset, data_at);
  EXPECT_EQ(got[0].size, 1u);
  // A fresh load with the import puts that side back.
  ASSERT_TRUE(load_disk(nullptr, ips.c_str()));
  EXPECT_EQ(g_fds_sides[1].live[mark + 2], 0x77);
  EXPECT_EQ(g_fds_disksave.load_report.source, 1u);
  EXPECT_EQ(g_fds_disksave.load_report.sides, 1u);
  EXPECT_STREQ(g_fds_save_status, "MESEN SAVE LOADED");
  // Imported changes are not yet in a disk save, so the generations must differ for them to count
  // as unsaved.
  EXPECT_NE(g_fds_generation, g_fds_disksave.saved_generation);  // unsaved
  // A fill record with count 0x0100 writes 256 bytes.
  const u32 off = 16 + 65500 + 56 + 2 + 16 + 1 + 100;  // inside side 1's file data
  // The offset 65691 goes out as 01 00 9B, then size 0, count 0x0100 and value 0x42. The explicit
  // length 5 keeps the zero bytes, which would otherwise end the string.
  const std::string fill = std::string("PATCH") + (char)(off >> 16) + (char)(off >> 8) + (char)off +
                           std::string("\0\0\x01\0\x42", 5) + "EOF";
  spit(ips, fill);
  ASSERT_TRUE(load_disk(nullptr, ips.c_str()));
  EXPECT_EQ(g_fds_disksave.load_report.sides, 1u);
  const CycFdsSide& t = g_fds_sides[1];
  // Finds the longest run of 0x42 on the track. The fill covers bytes 100 to 355 of 600, so it has
  // other data on both sides. A count read with its bytes swapped would give a run of 1.
  u32 run = 0, best = 0;
  for (u32 i = 0; i < t.live_length; i++) {
    run = t.live[i] == 0x42 ? run + 1 : 0;
    if (run > best) best = run;
  }
  EXPECT_EQ(best, 256u);
  // Not a patch for this image.
  spit(ips, "PATCH\x01\x00\x00\x00\x05xy");
  EXPECT_FALSE(load_disk(nullptr, ips.c_str()));
}

}  // namespace

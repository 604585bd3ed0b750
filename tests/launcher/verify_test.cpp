// Identification on real files: header skip, digests, every verdict and its
// text, the known-dump rules, the report, and the disc-set helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "launcher/mxu_hash.h"
#include "launcher/mxu_model.h"
#include "launcher/mxu_verify.h"
#include "launcher_fixture.h"

namespace {

using namespace mxutest;

// The term i * 7 repeats every 256 bytes; i >> 9 adds one for each 512-byte block. Without it,
// dropping 512 bytes from the front or from the end would leave identical data, and a wrong header
// skip could pass. The first byte equals the seed.
std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; i++) v[i] = (uint8_t)(i * 7 + seed + (i >> 9));
  return v;
}

// Twenty bytes make 40 hex digits, and the last place holds the terminator.
std::string sha1_hex(const uint8_t* d, size_t n) {
  uint8_t digest[20];
  char hex[41];
  mxu_hash_sha1(d, n, digest);
  mxu_hash_hex20(digest, hex);
  return hex;
}

std::string sha256_hex(const uint8_t* d, size_t n) {
  uint8_t digest[32];
  char hex[65];
  mxu_hash_sha256(d, n, digest);
  mxu_hash_hex32(digest, hex);
  return hex;
}

// The cast matters: toupper is undefined for negative values, which a plain char can hold.
std::string upper(std::string s) {
  for (char& c : s) c = (char)toupper((unsigned char)c);
  return s;
}

class Verify : public TempFolders {
 protected:
  // Starts the fixture's one state again through mxu_model_init, so a test can go through many
  // files in turn. Both the description and the path may be null.
  void select(const MxuLauncherDesc* d, const char* path) {
    mxu_model_init(state_.get(), nullptr, d, path);
  }
};

TEST_F(Verify, HeaderSkip) {
  // The iNES signature takes 16 bytes off whatever the size. Without it, 512 bytes go when the
  // size is 512 over a whole number of KiB: 1049088 is 1 MiB + 512, so 512 are skipped, yet with
  // the signature the same size skips 16. 4096 leaves no remainder and is hashed whole.
  struct Case {
    size_t size;
    bool ines;
    size_t skip;
  } cases[] = {{40976, true, 16}, {1049088, false, 512}, {1049088, true, 16}, {4096, false, 0}};
  for (const Case& c : cases) {
    std::vector<uint8_t> rom = pattern(c.size, 3);
    if (c.ines) rom[0] = 'N', rom[1] = 'E', rom[2] = 'S', rom[3] = 0x1A;
    write_bytes("rom.bin", rom);
    select(nullptr, "rom.bin");
    SCOPED_TRACE(c.size);
    EXPECT_EQ(std::string(state_->file_sha1), sha1_hex(rom.data() + c.skip, c.size - c.skip));
    EXPECT_EQ(std::string(state_->file_sha256),
              sha256_hex(rom.data() + c.skip, c.size - c.skip));
    char crc[9];
    // The CRC32 text is eight upper-case digits, padded with zeros.
    snprintf(crc, sizeof crc, "%08X", mxu_hash_crc32(rom.data() + c.skip, c.size - c.skip));
    EXPECT_STREQ(state_->file_crc32, crc);
    EXPECT_EQ(state_->verdict, MXU_VERDICT_NOT_VERIFIED);
    EXPECT_STREQ(state_->file_name, "rom.bin");
  }
  // Still the last case, 4096 bytes: about 0.004 MB, which two decimals show as 0.00.
  EXPECT_STREQ(state_->file_size_text, "0.00 MB (0 Mbit)");
}

TEST_F(Verify, VerdictsAndTheirTexts) {
  std::vector<uint8_t> rom = pattern(8192, 1);
  write_bytes("game.sfc", rom);
  std::string sha1 = sha1_hex(rom.data(), rom.size());
  // "PK" followed by 3 and 4 is the signature that opens a ZIP file's first entry.
  std::vector<uint8_t> zip = {'P', 'K', 3, 4, 20, 0, 0, 0};
  write_bytes("game.zip", zip);
  write_bytes("empty.sfc", {});

  // 1 verified by an upper-case SHA-1.
  std::string want = upper(sha1);
  // The empty first entry must neither match nor end the search, since the digest that fits is the
  // second.
  const char* sha1s[] = {"", want.c_str()};
  // The braces zero each field, so a list or callback a test does not set is null with a count of
  // 0.
  MxuLauncherDesc d{};
  d.title = "Vorn";
  d.expected_sha1 = sha1s;
  d.expected_sha1_count = 2;
  select(&d, "game.sfc");
  EXPECT_EQ(state_->verdict, MXU_VERDICT_VERIFIED);
  EXPECT_EQ(state_->sha1_match, 1);

  // 2 nothing to compare.
  select(nullptr, "game.sfc");
  EXPECT_EQ(state_->verdict, MXU_VERDICT_NOT_VERIFIED);
  EXPECT_STREQ(state_->verdict_text, "");

  // 3 a known but unsupported dump, with a failing expectation.
  const MxuKnownDump rows[] = {
      {"Vorn (Beta)", nullptr, sha1.c_str(), nullptr, 0, "Betas crash in level 3."},
      {"Vorn (USA)", nullptr, nullptr, "0BADF00D", 1, nullptr},
  };
  MxuLauncherDesc d3{};
  d3.title = "Vorn";
  d3.has_expected_crc32 = 1;
  // A CRC32 the file does not have, so the verdict has to come from the known dumps.
  d3.expected_crc32 = 1;
  d3.known_dumps = rows;
  d3.known_dump_count = 2;
  d3.unknown_dump_hint = "See the manual.";
  select(&d3, "game.sfc");
  EXPECT_EQ(state_->verdict, MXU_VERDICT_WRONG_DUMP);
  EXPECT_STREQ(state_->identified_as, "Vorn (Beta)");
  // Put together in order from the matching row's name, the title, the name and CRC32 of the row
  // marked supported, the matching row's own note, and the hint of the description.
  EXPECT_STREQ(state_->verdict_text,
               "This is Vorn (Beta). Vorn needs Vorn (USA) (CRC32 0BADF00D). Betas crash in "
               "level 3. See the manual.");

  // 4 not recognized, with and without the describe callback.
  MxuLauncherDesc d4{};
  d4.has_expected_crc32 = 1;
  d4.expected_crc32 = 0xCAFEBABE;
  select(&d4, "game.sfc");
  EXPECT_EQ(state_->verdict, MXU_VERDICT_NOT_RECOGNIZED);
  EXPECT_STREQ(state_->verdict_text,
               "This file matches no known dump: it may be another revision or region, a hack, a "
               "translation or a bad dump. Unknown Game needs the ROM it was built from (CRC32 "
               "CAFEBABE).");
  // A null title is written as "Unknown Game", an empty one as "This game".
  d4.title = "";
  // Returning 1 says that a description was written; it then replaces the general guess about
  // revisions, hacks and bad dumps. The lambda captures nothing, which lets it convert to a plain
  // function pointer.
  d4.describe_dump_fn = [](void*, const uint8_t* data, size_t size, char* out, int n) -> int32_t {
    snprintf(out, (size_t)n, "A %zu-byte image starting %02X.", size, data[0]);
    return 1;
  };
  select(&d4, "game.sfc");
  // The callback saw all 8192 bytes, and the first is 01 because the pattern was made with seed 1.
  EXPECT_STREQ(state_->verdict_text,
               "This file matches no known dump. A 8192-byte image starting 01. This game needs "
               "the ROM it was built from (CRC32 CAFEBABE).");

  // 5 an archive.
  select(&d4, "game.zip");
  // The archive verdict comes before any digest comparison shows: d4 still expects a CRC32 and has
  // its callback, but the text mentions neither.
  EXPECT_EQ(state_->verdict, MXU_VERDICT_ARCHIVE);
  EXPECT_STREQ(state_->verdict_text,
               "This is a ZIP archive, not a ROM. Extract it first, then select the ROM file that "
               "was inside.");

  // 6 empty, missing.
  select(&d4, "empty.sfc");
  EXPECT_EQ(state_->verdict, MXU_VERDICT_UNREADABLE);
  EXPECT_STREQ(state_->verdict_text, "This file is empty.");
  EXPECT_STREQ(state_->file_sha1, "");  // an empty file is not hashed
  EXPECT_STREQ(state_->file_size_text, "--");
  select(&d4, "gone.sfc");
  EXPECT_EQ(state_->verdict, MXU_VERDICT_UNREADABLE);
  // The line after the break is the system's message for the failed open.
  EXPECT_STREQ(state_->verdict_text,
               "This file could not be opened. It may have been moved or deleted.\nNo such file or directory");
}

// Files no image can come from are refused before they are read, each with
// the system's reason under the text: a FIFO (which would block the open),
// a folder, files larger than any image the program loads (sparse, so no
// disk space is used), and a path too long for the state to hold.
TEST_F(Verify, SpecialAndOversizedFiles) {
  MxuLauncherDesc d4{};
  d4.has_expected_crc32 = 1;
  d4.expected_crc32 = 0xCAFEBABE;
  const std::string opened = "This file could not be opened. It may have been moved or deleted.\n";
  const std::string unread = "This file could not be read.\n";
  ASSERT_EQ(mkfifo("pipe.nes", 0600), 0);
  ASSERT_EQ(mkdir("folder.nes", 0700), 0);
  // A well-formed iNES image: a 16-byte header, one 16 KiB program bank and one 8 KiB character
  // bank, 24592 bytes in all.
  std::vector<uint8_t> nes(16 + 16384 + 8192, 0);
  memcpy(nes.data(), "NES\x1A\x01\x01", 6);
  write_bytes("huge.nes", nes);
  // Grows the file to 200 MiB behind its valid header, so only the size can be the reason for
  // refusing it.
  ASSERT_EQ(truncate("huge.nes", 200LL << 20), 0);
  write_bytes("huge.bin", {1, 2, 3});
  // The LL suffix is needed: 3 << 30 is 3221225472, more than a 32-bit int can hold.
  ASSERT_EQ(truncate("huge.bin", 3LL << 30), 0);
  write_bytes("exact.nes", nes);
  const std::string long_path = std::string(600, 'x') + ".nes";
  const struct {
    std::string path, text;
  } rows[] = {
      {"pipe.nes", opened + "not a regular file"},
      {"folder.nes", opened + "Is a directory"},
      {"huge.nes", unread + "File too large"},
      {"huge.bin", unread + "File too large"},
      {long_path, opened + "File name too long"},
  };
  for (const auto& r : rows) {
    select(&d4, r.path.c_str());
    EXPECT_EQ(state_->verdict, MXU_VERDICT_UNREADABLE) << r.path;
    EXPECT_EQ(state_->verdict_text, r.text) << r.path;
    // An empty digest shows that the file was refused before hashing.
    EXPECT_STREQ(state_->file_sha1, "") << r.path;
  }
  // No read permission, where this test can take another user's id.
  if (geteuid() == 0) {
    // Root is not held back by permission bits, so the check needs a process under another user
    // id. It uses a folder of its own whose access can be set freely.
    char tmpl[] = "/tmp/mxu_noread_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string locked = std::string(tmpl) + "/locked.nes";
    write_bytes(locked, nes);
    // mkdtemp makes the folder private to its owner. Opening it lets the child reach the file, so
    // that the refusal comes from the file's own mode and not from the folder.
    ASSERT_EQ(chmod(tmpl, 0755), 0);
    ASSERT_EQ(chmod(locked.c_str(), 0600), 0);
    // Giving up root cannot be undone, so it happens in a child and the test process keeps its
    // rights.
    const pid_t child = fork();
    if (child == 0) {
      // The group has to change first; once the user id is no longer root, setgid would be
      // refused.
      const bool as_other = setgid(65534) == 0 && setuid(65534) == 0;
      mxu_model_init(state_.get(), nullptr, &d4, locked.c_str());
      // _exit leaves at once, without running the fixture's cleanup or the test framework's exit
      // code a second time in the child. Code 0 means the expected text, 1 another text, 2 that
      // the ids could not be changed.
      _exit(!as_other ? 2 : state_->verdict_text == opened + "Permission denied" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    unlink(locked.c_str());
    rmdir(tmpl);
  }
  select(&d4, "exact.nes");
  // The control case: the same image at its true size is read and hashed, so the refusals above
  // were not caused by its contents.
  EXPECT_NE(state_->verdict, MXU_VERDICT_UNREADABLE);
  EXPECT_STRNE(state_->file_sha1, "");
  EXPECT_FALSE(mxu_model_file_readable("pipe.nes"));
  EXPECT_FALSE(mxu_model_file_readable("folder.nes"));
  EXPECT_TRUE(mxu_model_file_readable("exact.nes"));
}

TEST_F(Verify, KnownDumpRowsKeptAndReplaced) {
  std::vector<uint8_t> rom = pattern(4096, 9);
  write_bytes("game.sfc", rom);
  std::string sha1 = sha1_hex(rom.data(), rom.size());
  // Upper case on purpose, as the state's own digest is compared without regard to case.
  std::string sha256 = upper(sha256_hex(rom.data(), rom.size()));
  const MxuKnownDump first_unsupported[] = {
      {"Proto", nullptr, sha1.c_str(), nullptr, 0, nullptr},
      {"Retail", sha256.c_str(), nullptr, nullptr, 1, nullptr},
      {"Later", nullptr, sha1.c_str(), nullptr, 1, nullptr},
  };
  MxuLauncherDesc d{};
  d.known_dumps = first_unsupported;
  d.known_dump_count = 3;
  select(&d, "game.sfc");
  EXPECT_EQ(state_->verdict, MXU_VERDICT_VERIFIED);  // a supported row replaced the first
  // All three rows match the file. "Proto" is found first but is unsupported, so the supported
  // "Retail" takes its place; "Later" is supported too, but does not replace a supported row.
  EXPECT_STREQ(state_->identified_as, "Retail");

  // A row with one digest that differs does not match even if another agrees.
  MxuKnownDump mixed = {"Mixed", sha256.c_str(), "0000", nullptr, 1, nullptr};
  EXPECT_FALSE(mxu_verify_dump_matches(&mixed, state_->file_sha256, state_->file_sha1,
                                       state_->file_crc32));
  // Null and an empty string both count as no digest, and a row without any digest matches
  // nothing.
  MxuKnownDump none = {"None", nullptr, "", nullptr, 1, nullptr};
  EXPECT_FALSE(mxu_verify_dump_matches(&none, state_->file_sha256, state_->file_sha1,
                                       state_->file_crc32));
}

TEST_F(Verify, ReportAndAppendfAtTheEdge) {
  std::vector<uint8_t> rom = pattern(4096, 2);
  write_bytes("game.sfc", rom);
  // Expected SHA-256 digests are given as raw bytes, while the known-dump rows hold them as hex
  // text.
  static uint8_t other[1][32] = {{0xAB}};
  MxuLauncherDesc d{};
  d.expected_sha256 = other;
  d.expected_sha256_count = 1;
  select(&d, "game.sfc");
  char report[2048];
  int32_t n = mxu_verify_report(state_.get(), report);
  EXPECT_EQ(n, (int32_t)strlen(report));
  std::string r = report;
  // rfind with position 0 can only match at the start, so this checks a prefix.
  EXPECT_EQ(r.rfind("Unknown Game: ROM not recognized\nFile: game.sfc\nSHA-256: ", 0), 0u) << r;
  EXPECT_NE(r.find("\nRequired: the ROM it was built from (SHA-256 ab000000"), std::string::npos);
  EXPECT_NE(r.find("\nCRC32: "), std::string::npos);

  mxu_model_init(state_.get(), nullptr, nullptr, nullptr);
  mxu_verify_report(state_.get(), report);
  // Without a file the report ends after two lines; there are no digest or requirement lines.
  EXPECT_STREQ(report, "Unknown Game: No ROM loaded\nFile: (none)\n");

  char buf[8] = "abcde";
  // Like snprintf, it returns the length the text would have had: 5 + 3 = 8, although only two
  // characters fit before the terminator.
  EXPECT_EQ(mxu_verify_appendf(buf, sizeof buf, "%s", "XYZ"), 8);  // attempted length
  EXPECT_STREQ(buf, "abcdeXY");
  // With seven characters and the terminator the buffer is full, so the call returns the present
  // length, 7, and not the 8 it would have tried for.
  EXPECT_EQ(mxu_verify_appendf(buf, sizeof buf, "%s", "Q"), 7);  // full: nothing more
  EXPECT_STREQ(buf, "abcdeXY");
}

// A build made without its game digest expects an all-zero SHA-256: the
// texts say so and how to configure one; a real digest keeps its own texts.
TEST_F(Verify, UnconfiguredDigestSaysHowToConfigureOne) {
  write_bytes("game.nes", pattern(4096, 5));
  static uint8_t zero[1][32] = {};
  MxuLauncherDesc d{};
  d.title = "Vorn";
  d.expected_sha256 = zero;
  d.expected_sha256_count = 1;
  select(&d, "game.nes");
  EXPECT_EQ(state_->verdict, MXU_VERDICT_NOT_RECOGNIZED);
  EXPECT_STREQ(state_->verdict_text,
               "This build has no game digest configured, so no ROM can be verified. Configure one with "
               "cmake -DARCADE_ROM_SHA256=<the SHA-256 of your ROM> and build again.");
  EXPECT_FALSE(mxu_model_can_launch(state_.get()));
  char report[2048];
  mxu_verify_report(state_.get(), report);
  EXPECT_NE(std::string(report).find("\nRequired: a game digest configured in the build (none is)\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(std::string(report).find("0000000000"), std::string::npos) << report;

  // The fourth byte is 1, so the text begins with 00000001: two digits for each byte, in array
  // order.
  static uint8_t set[1][32] = {{0, 0, 0, 1}};
  d.expected_sha256 = set;
  select(&d, "game.nes");
  EXPECT_STREQ(state_->verdict_text,
               "This file matches no known dump: it may be another revision or region, a hack, a translation "
               "or a bad dump. Vorn needs the ROM it was built from (SHA-256 "
               "0000000100000000000000000000000000000000000000000000000000000000).");
}

TEST(VerifySibling, GuessSiblingNames) {
  char out[512];
  // The word is found whatever its case, "disc" in "Disc" and "cd" in "CD", and only the number
  // after it changes.
  EXPECT_EQ(mxu_verify_guess_sibling_name("/g/Vorn (Disc 1).bin", "disc", true, 1, 2, out), 1);
  EXPECT_STREQ(out, "/g/Vorn (Disc 2).bin");
  EXPECT_EQ(mxu_verify_guess_sibling_name("/g/VORN_CD1.cue", "cd", false, 1, 2, out), 1);
  EXPECT_STREQ(out, "/g/VORN_CD2.cue");
  // The 1 in "Disc 10" is part of a longer number, so it is not disc 1. On failure the output
  // holds the path unchanged.
  EXPECT_EQ(mxu_verify_guess_sibling_name("/g/Vorn (Disc 10).bin", "disc", true, 1, 2, out), 0);
  EXPECT_STREQ(out, "/g/Vorn (Disc 10).bin");
  // 505 + 6 = 511 characters just fit in 512 with the terminator. Turning 1 into 12 adds one more,
  // so the guess must be refused.
  std::string longer(505, 'x');
  longer += "disc 1";
  EXPECT_EQ(mxu_verify_guess_sibling_name(longer.c_str(), "disc", true, 1, 12, out), 0);
}

// Pairs by name alone and needs a path of at least four characters, since it cuts the last four
// off the copy.
bool pair_sbi(const char*, const char* sbi, char* out, int n, char*, int) {
  snprintf(out, (size_t)n, "%s", sbi);
  out[strlen(out) - 4] = 0;  // "x.sbi" pairs with "x"
  return true;
}

TEST_F(Verify, AutolocateAndSbiBeforeAnyDisc) {
  write_text("Vorn (Disc 1).cue", "1");
  write_text("Vorn (Disc 2).cue", "2");
  write_text("Vorn (Disc 3).cue", "3");
  const MxuDiscRow discs[] = {
      {1, "1", "Vorn (Disc 1).cue"}, {2, "2", "missing2.cue"}, {0, "3", "missing3.cue"}};
  MxuLauncherDesc d{};
  d.console_name = "PLAYSTATION";
  d.discs = discs;
  d.disc_count = 3;
  d.sbi_pair_fn = pair_sbi;
  // Starts with no file, which leaves the disc slots to be filled in by the calls below.
  select(&d, nullptr);
  EXPECT_EQ(state_->game_selected, 0);
  mxu_verify_select_file(state_.get(), "Vorn.sbi");  // no disc yet
  EXPECT_STREQ(state_->job_error,
               "Select a supported disc first, then select its matching SBI file.");
  EXPECT_EQ(state_->game_selected, 0);

  // Only the first row names a file that exists.
  EXPECT_EQ(mxu_verify_count_located_discs(state_.get()), 1);
  // Returns how many discs it newly found, 2, by guessing their names from the first disc's; the
  // total afterwards is 3.
  EXPECT_EQ(mxu_verify_autolocate_discs(state_.get()), 2);
  EXPECT_STREQ(state_->disc_paths[1], "Vorn (Disc 2).cue");
  // This row's first field is 0 and its path does not exist, yet disc 3 is found, so neither of
  // those can be what supplied the number.
  EXPECT_STREQ(state_->disc_paths[2], "Vorn (Disc 3).cue");
  EXPECT_EQ(mxu_verify_count_located_discs(state_.get()), 3);

  // The current disc's slot selects its file; disc consoles get a serial.
  mxu_verify_set_disc_slot(state_.get(), state_->disc_index, "Vorn (Disc 1).cue");
  EXPECT_STREQ(state_->game_path, "Vorn (Disc 1).cue");
  EXPECT_STREQ(state_->disc_serial, kMxuDefaultDiscSerial);
  EXPECT_STREQ(state_->disc_region, "NTSC-U");
  EXPECT_EQ(state_->disc_status, 1);
  EXPECT_STREQ(state_->file_sha1, "");  // discs are not hashed
  // With a disc selected an .sbi pairs through the callback.
  write_text("Vorn (Disc 2).cue.sbi", "s");
  mxu_verify_select_file(state_.get(), "Vorn (Disc 2).cue.sbi");
  EXPECT_STREQ(state_->game_path, "Vorn (Disc 2).cue");
  // Pairing also moves the current disc: the path the callback gave is the one in slot 1.
  EXPECT_EQ(state_->disc_index, 1);
}

}  // namespace

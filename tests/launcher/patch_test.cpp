// Patch appliers against patches made by a tiny encoder here, the
// patched-ROM cache at Play, and the password record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "launcher/mxu_hash.h"
#include "launcher/mxu_model.h"
#include "launcher/mxu_patch.h"
#include "launcher_fixture.h"

namespace {

using namespace mxutest;
using Bytes = std::vector<uint8_t>;

// ---- A tiny encoder -----------------------------------------------------

struct Ips {
  // Selects the wide form: offsets of 4 bytes instead of 3, and "EEOF" instead of "EOF" as the end
  // marker.
  bool ips32 = false;
  // The patch so far, without an end marker. Tests take it directly when they want a patch that
  // just stops.
  Bytes b;
  explicit Ips(bool wide = false) : ips32(wide) {
    const char* magic = wide ? "IPS32" : "PATCH";
    b.assign(magic, magic + 5);
  }
  // Big-endian, so 0x10 is written as 00 00 10, or as 00 00 00 10 in the wide form. Higher bits
  // than the width holds are dropped.
  void offset(uint64_t o) {
    for (int i = ips32 ? 3 : 2; i >= 0; i--) b.push_back((uint8_t)(o >> (8 * i)));
  }
  // The size field has 16 bits, so data may hold 1 to 65535 bytes: a size of 0 would mark a run
  // instead, and a larger one would lose its upper bits.
  Ips& record(uint64_t o, const Bytes& data) {
    offset(o);
    b.push_back((uint8_t)(data.size() >> 8));
    b.push_back((uint8_t)data.size());
    b.insert(b.end(), data.begin(), data.end());
    return *this;
  }
  // A size of 0 announces a run: run(8, 4, 0xEE) gives 00 00 08, 00 00, 00 04, EE.
  Ips& run(uint64_t o, uint16_t count, uint8_t value) {
    offset(o);
    b.push_back(0);
    b.push_back(0);
    b.push_back((uint8_t)(count >> 8));
    b.push_back((uint8_t)count);
    b.push_back(value);
    return *this;
  }
  // Works on a copy, so more records can still be added. A 3-byte offset of 0x454F46 has the same
  // bytes as "EOF", so no record should start there.
  Bytes end() {
    const char* m = ips32 ? "EEOF" : "EOF";
    Bytes out = b;
    out.insert(out.end(), m, m + strlen(m));
    return out;
  }
};

struct Bps {
  Bytes b{'B', 'P', 'S', '1'};
  // Writes seven bits at a time, lowest first, with the high bit on the last byte. The n-- gives
  // each number a single encoding, since a longer form starts where the shorter one ends: 127 is
  // FF, and 128 is 00 80. A decoder has to add that 1 back at each further byte.
  void num(uint64_t n) {
    for (;;) {
      uint8_t x = n & 0x7F;
      n >>= 7;
      if (n == 0) {
        b.push_back(0x80 | x);
        return;
      }
      b.push_back(x);
      n--;
    }
  }
  // The sign goes into the lowest bit and the size above it: 20 becomes 40, and -22 becomes 45.
  void rel(int64_t d) { num((uint64_t)(d < 0 ? -d : d) << 1 | (d < 0 ? 1 : 0)); }
  Bps(uint64_t src, uint64_t dst, const std::string& meta = "") {
    num(src);
    num(dst);
    num(meta.size());
    b.insert(b.end(), meta.begin(), meta.end());
  }
  // An action packs its length minus one above a 2-bit kind, so 4 bytes of kind 0 give 12. A
  // length of 0 would wrap round. This kind copies from the source at the current output position
  // and needs no offset.
  Bps& source_read(uint64_t len) {
    num((len - 1) << 2);
    return *this;
  }
  Bps& target_read(const Bytes& data) {
    num((data.size() - 1) << 2 | 1);
    b.insert(b.end(), data.begin(), data.end());
    return *this;
  }
  // The offset counts from where the previous source copy ended, not from the start of the source.
  // After source_copy(4, 20) that is 24, so -22 continues at 2.
  Bps& source_copy(uint64_t len, int64_t d) {
    num((len - 1) << 2 | 2);
    rel(d);
    return *this;
  }
  // Reads from the output written so far, with a position of its own, separate from that of the
  // source copies. The range may run into the bytes this same copy is producing.
  Bps& target_copy(uint64_t len, int64_t d) {
    num((len - 1) << 2 | 3);
    rel(d);
    return *this;
  }
  static void le(Bytes& v, uint32_t x) {
    for (int i = 0; i < 4; i++) v.push_back((uint8_t)(x >> (8 * i)));
  }
  // The order is fixed: source CRC, target CRC, then the CRC of everything before it, including
  // the other two. The arguments are not compared with the recorded actions, which lets a test
  // store the checksum of another target.
  Bytes finish(const Bytes& src, const Bytes& target) {
    Bytes out = b;
    le(out, mxu_hash_crc32(src.data(), src.size()));
    le(out, mxu_hash_crc32(target.data(), target.size()));
    le(out, mxu_hash_crc32(out.data(), out.size()));
    return out;
  }
};

// out is filled only when ok is true; a refused patch leaves it empty.
struct Result {
  bool ok;
  Bytes out;
};

// The applier hands over a buffer from the C allocator, so it is copied and then released with
// free. On refusal the pointer must still be null. The check is an EXPECT because an ASSERT needs
// a function returning void.
Result ips(const Bytes& src, const Bytes& patch) {
  uint8_t* out = nullptr;
  size_t n = 0;
  bool ok = mxu_patch_apply_ips(src.data(), src.size(), patch.data(), patch.size(), &out, &n);
  Result r{ok, ok ? Bytes(out, out + n) : Bytes()};
  if (!ok) {
    EXPECT_EQ(out, nullptr);
  }
  std::free(out);
  return r;
}

Result bps(const Bytes& src, const Bytes& patch) {
  uint8_t* out = nullptr;
  size_t n = 0;
  bool ok = mxu_patch_apply_bps(src.data(), src.size(), patch.data(), patch.size(), &out, &n);
  Result r{ok, ok ? Bytes(out, out + n) : Bytes()};
  if (!ok) {
    EXPECT_EQ(out, nullptr);
  }
  std::free(out);
  return r;
}

// 13 is odd, so the values repeat only after 256 bytes, and a copy from a slightly wrong place
// shows up. Two different seeds differ at every position.
Bytes pattern(size_t n, uint8_t seed) {
  Bytes v(n);
  for (size_t i = 0; i < n; i++) v[i] = (uint8_t)(i * 13 + seed);
  return v;
}

// The peak memory of the process, in kilobytes on Linux. It does not go down again, so a
// difference counts growth past the earlier peak.
long max_rss_kb() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// ---- IPS ----------------------------------------------------------------

TEST(PatchIps, GrowthFillsTheGapWithZeros) {
  Bytes rom = pattern(512 * 1024, 5);
  Bytes before = rom;
  // The source ends at 0x80000, so the first record leaves a gap of the same size before 0x100000.
  // The second goes back to 0x10, which shows that offsets need not rise and that the output keeps
  // its size.
  Result r = ips(rom, Ips().record(0x100000, {1, 2, 3, 4}).record(0x10, {9}).end());
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.out.size(), 0x100000u + 4);
  EXPECT_EQ(r.out[0x10], 9);
  EXPECT_EQ(r.out[0x7FFFF], rom[0x7FFFF]);
  for (size_t i = 0x80000; i < 0x100000; i++) ASSERT_EQ(r.out[i], 0) << i;
  EXPECT_EQ(r.out[0x100003], 4);
  EXPECT_EQ(rom, before);  // the source is never changed
}

TEST(PatchIps, RecordsRunsAndEndings) {
  Bytes rom = pattern(64, 1);
  // The size follows from the highest byte written: five bytes at 60 end at 65, one more than the
  // source has. A patch may stop without a marker between records but not inside one. The IPS32
  // offset is the first that does not fit in three bytes.
  struct Case {
    const char* name;
    Bytes patch;
    bool ok;
    size_t size;
  } cases[] = {
      {"run", Ips().run(8, 4, 0xEE).end(), true, 64},
      {"no EOF, last record at the end", Ips().record(60, {7, 7, 7, 7, 7}).b, true, 65},
      {"bytes after EOF", [] {
         Bytes p = Ips().record(0, {1}).end();
         p.insert(p.end(), {0x00, 0x00, 0x05, 0x00, 0x02, 0xAA, 0xBB});
         return p;
       }(), true, 64},
      {"truncated record", [] {
         Bytes p = Ips().record(0, {1, 2, 3, 4}).b;
         p.pop_back();
         return p;
       }(), false, 0},
      {"truncated run", [] {
         Bytes p = Ips().run(0, 300, 1).b;
         p.pop_back();
         return p;
       }(), false, 0},
      {"IPS32 with EEOF", Ips(true).record(0x01000000, {5}).end(), true, 0x01000001},
      {"bad magic", Bytes{'P', 'A', 'T', 'C', 'X', 'E', 'O', 'F'}, false, 0},
      {"too short", Bytes{'P', 'A', 'T', 'C', 'H', 'E', 'O'}, false, 0},
  };
  for (const Case& c : cases) {
    Result r = ips(rom, c.patch);
    EXPECT_EQ(r.ok, c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(r.out.size(), c.size) << c.name;
    }
  }
  Result run = ips(rom, Ips().run(8, 4, 0xEE).end());
  // The run covers 8 to 11, so these two lines check its last byte and the first one after it.
  EXPECT_EQ(run.out[11], 0xEE);
  EXPECT_EQ(run.out[12], rom[12]);
  Result empty_src = ips({}, Ips().record(2, {1}).end());
  ASSERT_TRUE(empty_src.ok);
  EXPECT_EQ(empty_src.out, (Bytes{0, 0, 1}));
}

TEST(PatchIps, OutputAboveTheLimitIsRefusedBeforeAllocating) {
  long before = max_rss_kb();
  Result r = ips(pattern(16, 0), Ips(true).record(0xFFFFFF00ull, {1}).end());
  EXPECT_FALSE(r.ok);
  // One byte placed at the limit ends one past it, the smallest output that must be refused.
  Result edge = ips(pattern(16, 0), Ips(true).record(kMxuPatchMaxOutput, {1}).end());
  EXPECT_FALSE(edge.ok);
  EXPECT_LT(max_rss_kb() - before, 64 * 1024);  // nothing near a gigabyte was touched
}

// ---- BPS ----------------------------------------------------------------

TEST(PatchBps, ActionsAndChecks) {
  Bytes src = pattern(32, 3);
  Bytes target;
  target.insert(target.end(), src.begin(), src.begin() + 4);  // source read 4
  target.insert(target.end(), {'A', 'B'});                    // target read
  // The copy starts at the "AB" written just before and runs on into its own output, giving
  // ABABAB. It has to go byte by byte; a block copy would read bytes not yet written.
  for (int i = 0; i < 6; i++) target.push_back(target[4 + i % 2]);  // overlapping copy
  target.insert(target.end(), src.begin() + 20, src.begin() + 24);  // source copy +20
  target.insert(target.end(), src.begin() + 2, src.begin() + 5);    // source copy -22
  // Takes the header by value, so the same actions can be added to one with metadata and to one
  // without.
  auto make = [&](Bps p) {
    p.source_read(4).target_read({'A', 'B'}).target_copy(6, 4).source_copy(4, 20).source_copy(3,
                                                                                             -22);
    return p;
  };
  Bytes patch = make(Bps(src.size(), target.size(), "meta")).finish(src, target);
  Result r = bps(src, patch);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.out, target);

  Bytes other = pattern(32, 4);
  EXPECT_FALSE(bps(other, patch).ok);  // made for another source
  Bytes bad_crc = patch;
  // Byte 6 is the metadata length, after four magic bytes and one byte each for the sizes 32 and
  // 19. It turns from 0x84 into 0x85, and the stored patch CRC no longer matches.
  bad_crc[6] ^= 1;
  EXPECT_FALSE(bps(src, bad_crc).ok);  // patch CRC
  // The actions, the source CRC and the patch CRC are all in order; the stored target CRC alone
  // belongs to other data.
  Bytes wrong_target = make(Bps(src.size(), target.size())).finish(src, pattern(21, 0));
  EXPECT_FALSE(bps(src, wrong_target).ok);

  // finish() gives each of these a matching source CRC and patch CRC, so those checksums are not
  // what refuses them. Examples: 30 + 8 = 38 runs past the 32 source bytes, and after one literal
  // a target copy from position 1 starts at a byte not yet written.
  struct Case {
    const char* name;
    Bytes patch;
  } refused[] = {
      {"source copy past the end", Bps(32, 8).source_copy(8, 30).finish(src, Bytes(8, 0))},
      {"source copy before the start", Bps(32, 8).source_copy(8, -1).finish(src, Bytes(8, 0))},
      {"target copy of unwritten bytes",
       Bps(32, 8).target_read({1}).target_copy(7, 1).finish(src, Bytes(8, 0))},
      {"source read past the source", Bps(32, 40).source_read(40).finish(src, Bytes(40, 0))},
      {"action past the target", Bps(32, 4).source_read(8).finish(src, Bytes(4, 0))},
      {"literal past the footer", [&] {
         Bps p(32, 200);
         // Announces 200 literal bytes and adds none, so the 12 bytes of checksums come next.
         p.num((200 - 1) << 2 | 1);
         return p.finish(src, Bytes(200, 0));
       }()},
      {"wrong source size", Bps(31, 4).source_read(4).finish(src, Bytes(src.begin(), src.begin() + 4))},
      {"target above the limit", Bps(32, kMxuPatchMaxOutput + 1).finish(src, {})},
      {"number overflow", [&] {
         Bps p(32, 4);
         // Twelve bytes without the end bit carry 84 bits, more than the 64 a number can hold.
         for (int i = 0; i < 12; i++) p.b.push_back(0x7F);
         p.b.push_back(0x80);
         return p.finish(src, Bytes(4, 0));
       }()},
  };
  for (const Case& c : refused) EXPECT_FALSE(bps(src, c.patch).ok) << c.name;
}

// ---- The patched-ROM cache at Play --------------------------------------

class PatchPrepare : public TempFolders {
 protected:
  void SetUp() override {
    TempFolders::SetUp();
    rom_ = pattern(4096, 7);
    write_bytes("vorn.sfc", rom_);
    // The expected hash comes from the ROM itself, so vorn.sfc verifies while bad.sfc, made with
    // another seed, does not.
    mxu_hash_sha256(rom_.data(), rom_.size(), want_[0]);
    write_bytes("a.ips", Ips().record(1, {0xAA}).end());
    write_bytes("b.ips", Ips().record(2, {0xBB}).end());
    mkdir("cache", 0700);
  }
  // Can be called again within a test to start over with a new state. The descriptor and the hash
  // table are members, so the pointers handed over stay valid for the whole test.
  void init(const char* game = "vorn.sfc", const char* cache = "cache",
            const char* expected_sha1 = nullptr) {
    desc_ = MxuLauncherDesc{};
    desc_.opt_rom_patch = 1;
    desc_.patch_cache_dir = cache;
    desc_.patch_expected_sha1 = expected_sha1;
    desc_.expected_sha256 = want_;
    desc_.expected_sha256_count = 1;
    // This block lives for the one call; afterwards the tests read and change state_->settings.
    auto settings = std::make_unique<MxuLauncherSettings>();
    memset(settings.get(), 0, sizeof *settings);
    settings->patch_enabled = 1;
    snprintf(settings->patch_path, sizeof settings->patch_path, "a.ips");
    mxu_model_init(state_.get(), settings.get(), &desc_, game);
  }
  std::string message() const { return state_->patch_message; }
  Bytes rom_;
  uint8_t want_[1][32];
  MxuLauncherDesc desc_{};
};

TEST_F(PatchPrepare, StableCacheNamesAndTexts) {
  init();
  ASSERT_EQ(state_->verdict, MXU_VERDICT_VERIFIED);
  ASSERT_TRUE(mxu_patch_prepare(state_.get())) << message();
  std::string first = state_->launch_path;
  EXPECT_EQ(first.rfind(std::string("cache/") + state_->file_sha1 + "-", 0), 0u) << first;
  EXPECT_EQ(first.substr(first.size() - 4), ".sfc");
  EXPECT_EQ(message(), "Patch prepared (the source ROM was verified; IPS patches carry no checksum).");
  Bytes cached = read_bytes(first);
  ASSERT_EQ(cached.size(), rom_.size());
  EXPECT_EQ(cached[1], 0xAA);
  EXPECT_STREQ(state_->settings.patch_source_path, "vorn.sfc");
  EXPECT_EQ(std::string(state_->settings.patched_sha1), std::string(state_->launch_sha1));
  char crc[9];
  snprintf(crc, sizeof crc, "%08x", mxu_hash_crc32(cached.data(), cached.size()));
  EXPECT_STREQ(state_->settings.patched_crc32, crc);
  EXPECT_FALSE(exists(first + ".tmp"));

  ASSERT_TRUE(mxu_patch_prepare(state_.get()));
  EXPECT_EQ(std::string(state_->launch_path), first);  // the same pair, the same file
  // Only the patch changes, not the ROM. If the name came from the source hash alone, this would
  // reuse the file made with a.ips.
  snprintf(state_->settings.patch_path, sizeof state_->settings.patch_path, "b.ips");
  ASSERT_TRUE(mxu_patch_prepare(state_.get()));
  EXPECT_NE(std::string(state_->launch_path), first);

  // A BPS patch carries its own checksum.
  Bytes target = rom_;
  target[0] ^= 0xFF;
  // The literal writes byte 0, but the source position still stands at 0, so the copy needs +1 to
  // take bytes 1 to 4095.
  Bytes patch = Bps(rom_.size(), rom_.size())
                    .target_read({target[0]})
                    .source_copy(rom_.size() - 1, 1)
                    .finish(rom_, target);
  write_bytes("c.bps", patch);
  snprintf(state_->settings.patch_path, sizeof state_->settings.patch_path, "c.bps");
  ASSERT_TRUE(mxu_patch_prepare(state_.get())) << message();
  EXPECT_EQ(message(), "Patch prepared and checksum-verified.");
}

TEST_F(PatchPrepare, Refusals) {
  init();
  // A valid patch, but for a source of one byte, so the 4096-byte ROM is the wrong one for it.
  write_bytes("other.bps", Bps(1, 1).source_read(1).finish({9}, {9}));
  snprintf(state_->settings.patch_path, sizeof state_->settings.patch_path, "other.bps");
  EXPECT_FALSE(mxu_patch_prepare(state_.get()));
  EXPECT_EQ(message(), "Patch rejected: wrong source, invalid data, or checksum failure.");
  EXPECT_STREQ(state_->launch_path, "");

  init("vorn.sfc", "cache", "0000000000000000000000000000000000000000");
  EXPECT_FALSE(mxu_patch_prepare(state_.get()));
  EXPECT_EQ(message(), "This executable was built for a different patch release.");

  // A plain file where the folder should be makes the write fail for root as well, which removing
  // permissions would not.
  write_text("not_a_folder", "x");
  init("vorn.sfc", "not_a_folder");
  EXPECT_FALSE(mxu_patch_prepare(state_.get()));
  EXPECT_EQ(message(), "Could not write the patched-ROM cache.");
  EXPECT_STRNE(state_->settings.patched_crc32, "");  // already set when the write failed
  // The status of a pipeline is that of its last command, and grep -q returns 0 when it reads a
  // line, so non-zero means that find printed nothing.
  EXPECT_NE(system("find . -name '*.tmp' | grep -q ."), 0);  // no temporary left

  // The folder takes 500 characters before the slash, the 40 digits of the source hash and the
  // rest of the name are added.
  std::string deep(500, 'c');
  init("vorn.sfc", deep.c_str());
  EXPECT_FALSE(mxu_patch_prepare(state_.get()));
  EXPECT_EQ(message(), "The patched-ROM cache path is too long.");

  write_bytes("bad.sfc", pattern(4096, 8));
  init("bad.sfc");
  EXPECT_FALSE(mxu_patch_prepare(state_.get()));
  EXPECT_EQ(message(), "The source ROM must verify before applying a patch.");

  init();
  state_->settings.patch_path[0] = 0;
  EXPECT_FALSE(mxu_patch_prepare(state_.get()));
  EXPECT_EQ(message(), "Patch file or cache directory is unavailable.");

  init();
  // A patch that is turned off is no error: the call succeeds, leaves launch_path empty and still
  // records the source path.
  state_->settings.patch_enabled = 0;
  EXPECT_TRUE(mxu_patch_prepare(state_.get()));
  EXPECT_STREQ(state_->launch_path, "");
  EXPECT_STREQ(state_->settings.patch_source_path, "vorn.sfc");
}

// The only dot is in the folder name. A search over the whole path would take ".games/vorn" as the
// extension and put a slash into the cache name. Without an extension the name gets ".rom".
TEST_F(PatchPrepare, ExtensionComesFromTheFileNameOnly) {
  mkdir("my.games", 0700);
  write_bytes("my.games/vorn", rom_);
  init("my.games/vorn");
  ASSERT_TRUE(mxu_patch_prepare(state_.get())) << message();
  std::string name = state_->launch_path;
  EXPECT_EQ(name.substr(name.size() - 4), ".rom") << name;
  // The search starts at 6 to step over "cache/", whose slash belongs there.
  EXPECT_EQ(name.find('/', 6), std::string::npos) << name;
}

// ---- MSU-1 --------------------------------------------------------------

TEST_F(PatchPrepare, Msu1CopyBesideTheRom) {
  mkdir("v1.0", 0700);
  write_bytes("v1.0/vorn.sfc", rom_);
  write_bytes("v1.0/vorn", rom_);
  write_bytes("msu.ips", Ips().record(0, {0x4D}).end());
  MxuLauncherDesc d{};
  d.opt_msu1 = 1;
  d.msu1_patch_path = "msu.ips";
  d.has_expected_crc32 = 1;
  d.expected_crc32 = mxu_hash_crc32(rom_.data(), rom_.size());
  struct Case {
    const char* rom;
    const char* written;
  } cases[] = {{"v1.0/vorn.sfc", "v1.0/vorn.msu1.sfc"}, {"v1.0/vorn", "v1.0/vorn.msu1"}};
  for (const Case& c : cases) {
    mxu_model_init(state_.get(), nullptr, &d, c.rom);
    ASSERT_EQ(state_->msu1_available, 1) << c.rom;
    testing::internal::CaptureStderr();
    mxu_patch_apply_ips_msu1(state_.get());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, std::string("launcher: wrote MSU-1 patched ROM: ") + c.written + "\n");
    EXPECT_EQ(read_bytes(c.written)[0], 0x4D);
    EXPECT_STREQ(state_->game_path, c.written);
    EXPECT_EQ(state_->msu1_applied, 1);
    EXPECT_EQ(state_->msu1_available, 0);  // already applied
  }
  // Eight bytes are as long as the smallest patch, five of magic and three of "EOF", so the
  // refusal comes from the magic and not from the length.
  write_bytes("msu.ips", {'N', 'O', 'P', 'E', '!', '!', '!', '!'});
  mxu_model_init(state_.get(), nullptr, &d, "v1.0/vorn.sfc");
  testing::internal::CaptureStderr();
  mxu_patch_apply_ips_msu1(state_.get());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "launcher: IPS patch failed (msu.ips)\n");
}

// ---- Password -----------------------------------------------------------

class Password : public TempFolders {};

TEST_F(Password, RecordTable) {
  MxuLauncherDesc d{};
  d.password_save_path = "game.srm";
  d.password_offset = 100;
  mxu_model_init(state_.get(), nullptr, &d, nullptr);
  // The save file does not exist yet, which gives an empty password and no failure.
  EXPECT_STREQ(state_->password_text, "");

  mxu_patch_password_save(state_.get(), "1234 5678 1234");
  EXPECT_STREQ(state_->password_text, "1234-5678-1234");
  Bytes file = read_bytes("game.srm");
  ASSERT_EQ(file.size(), 2048u);
  // The record starts at the configured offset 100: eight bytes of magic with its final zero, one
  // byte at 108, the twelve digits at 109 to 120, and the check byte at 121. The digits are stored
  // as numbers, so the first is 1 and the last is 4.
  EXPECT_EQ(memcmp(file.data() + 100, "QVRPASS\0", 8), 0);
  EXPECT_EQ(file[108], 1);
  EXPECT_EQ(file[109], 1);
  EXPECT_EQ(file[120], 4);
  EXPECT_EQ(file[121], mxu_patch_password_check(file.data() + 109));

  // In turn: a digit 9, eleven digits, thirteen digits, and a letter as separator. Comparing the
  // whole file shows that a refused password leaves no partial record.
  for (const char* refused : {"1239-5678-1234", "1234-5678-123", "1234-5678-12345", "1234x5678-1234"}) {
    mxu_patch_password_save(state_.get(), refused);
    EXPECT_EQ(read_bytes("game.srm"), file) << refused;
  }

  file[121] ^= 0x40;  // a check byte that does not fold from the digits
  write_bytes("game.srm", file);
  mxu_patch_password_read(state_.get());
  EXPECT_STREQ(state_->password_text, "");

  MxuLauncherDesc t{};
  t.password_text_path = "password.txt";
  // Only the first line counts, and its "\r\n" is removed. Saving later replaces the whole file,
  // so "next" is gone as well.
  write_text("password.txt", "ABCD-EFGH\r\nnext\n");
  mxu_model_init(state_.get(), nullptr, &t, nullptr);
  EXPECT_STREQ(state_->password_text, "ABCD-EFGH");
  mxu_patch_password_save(state_.get(), "NEW");
  EXPECT_EQ(read_text("password.txt"), "NEW\n");
  EXPECT_STREQ(state_->password_text, "NEW");
}

}  // namespace

// The disk set: image probe, raw tracks per profile and CRC mode, CRC-16,
// loads that fail cleanly, eject and insert, putting sides back, "FDSM".
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/cart/cyc_cart.h"
#include "core/cyc_event.h"
#include "core/fds/cyc_fds.h"
#include "tests/tools/fds_material.h"

namespace fm = fds_material;

namespace {

// Builds small artificial disk sides and follows them through the disk code: the probe recognises
// an image, expansion turns a side into a raw track with marks, gaps and CRCs, and the disk set
// loads, swaps, replaces and saves those tracks. The block made here carries the code and
// signature by which an image is recognised, so nearly all the sides start with it. The disk set
// lives in globals, so each test of it loads its own image before anything else.
std::vector<u8> info_block() {
  std::vector<u8> b(56, 0x11);
  std::memcpy(b.data(), "\x01*NINTENDO-HVC*", 15);
  return b;
}

// A side holding a 56-byte block 1 and a 2-byte block 2.
std::vector<u8> two_block_side(bool qd) { return fm::side({info_block(), {0x02, 0x07}}, qd); }

CycFdsOptions options(u32 profile = 0, u32 crc_mode = 0, u8 qd = 0, i32 boot = 0) {
  CycFdsOptions o = {};
  o.profile = profile;
  o.crc_mode = crc_mode;
  o.qd = qd;
  o.boot_side = boot;
  return o;
}

TEST(FdsCrc16, CheckValues) {
  const u8 mark = 0x80;
  // The mark byte alone turns a CRC of 0 into 0x8408. The other tests therefore start a block's
  // CRC at 0x8408 instead of feeding the mark in each time.
  EXPECT_EQ(cyc_fds_crc16(0, &mark, 1), 0x8408);
  // A block followed by its CRC (low byte first) leaves 0, from the mark on.
  std::vector<u8> b = info_block();
  const u16 c = cyc_fds_crc16(0x8408, b.data(), b.size());
  b.push_back((u8)c);
  b.push_back((u8)(c >> 8));
  EXPECT_EQ(cyc_fds_crc16(0x8408, b.data(), b.size()), 0);
}

TEST(FdsProbe, Table) {
  const std::vector<u8> side = two_block_side(false), qd_side = two_block_side(true);
  std::vector<u8> headered = fm::headered({side});
  std::vector<u8> zero_count = headered;
  // Byte 4 of the header is the side count.
  zero_count[4] = 0;
  std::vector<u8> short_headered = fm::headered({side, side});
  // The header promises two sides, but only 100 bytes of the second are there.
  short_headered.resize(16 + 65500 + 100);
  std::vector<u8> two(side);
  two.insert(two.end(), side.begin(), side.end());
  std::vector<u8> two_plus(two);
  two_plus.push_back(0);
  std::vector<u8> one_short(side.begin(), side.end() - 1);
  // Read as QD, its 131016 bytes hold one whole side of 65536 and 65480 bytes left over, hence 1
  // side and flag 2.
  std::vector<u8> qd_headered = fm::headered({side, side});  // starts with "FDS" 0x1A yet forced QD
  std::vector<u8> junk(131000, 0x5A);
  struct Row {
    const char* name;
    const std::vector<u8>* data;
    // 0 detects the format, 3 forces QD.
    u32 mode;
    bool ok;
    // Kind is 1 for headered, 2 for headerless and 3 for QD. Status is 0 for usable, 1 for not
    // recognised and 2 for recognised but without a whole side. Flag 1 marks fewer bytes than the
    // header promises, flag 2 bytes left over after the counted sides.
    u32 kind, status, sides, side_size, flags;
  } rows[] = {
      {"headered", &headered, 0, true, 1, 0, 1, 65500, 0},
      {"side count 0", &zero_count, 0, false, 1, 2, 0, 65500, 2},
      {"shorter than promised", &short_headered, 0, true, 1, 0, 2, 65500, 1},
      {"65,499 headerless", &one_short, 0, false, 2, 2, 0, 65500, 2},
      {"131,000 headerless", &two, 0, true, 2, 0, 2, 65500, 0},
      {"131,001 headerless", &two_plus, 0, true, 2, 0, 2, 65500, 2},
      {"QD found by its CRC", &qd_side, 0, true, 3, 0, 1, 65536, 0},
      {"QD forced on a headered file", &qd_headered, 3, true, 3, 0, 1, 65536, 2},
      // Without the information block only a forced QD read accepts a file.
      {"data file, automatic", &junk, 0, false, 0, 1, 0, 0, 0},
      {"data file, forced QD", &junk, 3, true, 3, 0, 1, 65536, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CycFdsProbe p;
    EXPECT_EQ(cyc_fds_image_probe(r.data->data(), r.data->size(), r.mode, &p), r.ok);
    EXPECT_EQ(p.status, r.status);
    EXPECT_EQ(p.kind, r.kind);
    EXPECT_EQ(p.side_count, r.sides);
    EXPECT_EQ(p.side_size, r.side_size);
    // The size flags are not compared for an unrecognised file; the 0 in that row only fills the
    // column.
    if (r.status != 1) {
      EXPECT_EQ(p.size_flags, r.flags);
    }
  }
  CycFdsProbe p;
  // Even the forced mode, which takes any contents, must refuse a null pointer with a nonzero
  // size.
  EXPECT_FALSE(cyc_fds_image_probe(nullptr, 100, 3, &p));
  EXPECT_EQ(p.status, 1u);
}

// The expected raw track of the two-block side.
std::vector<u8> expected_track(bool bounded, bool fake) {
  const std::vector<u8> info = info_block();
  // The lead-in: 3537 zero bytes before the first mark.
  std::vector<u8> t(3537, 0);
  // Appends mark, contents, two check bytes and a gap of 122 zeros, so a block of n bytes takes n
  // + 125 on the track.
  auto block = [&](const std::vector<u8>& b) {
    t.push_back(0x80);
    t.insert(t.end(), b.begin(), b.end());
    const u16 c = cyc_fds_crc16(0x8408, b.data(), b.size());
    // In this mode the same two fixed bytes follow every block, whatever it contains.
    if (fake) {
      t.push_back('M');
      t.push_back('b');
    } else {
      t.push_back((u8)c);
      t.push_back((u8)(c >> 8));
    }
    t.insert(t.end(), 122, 0);
  };
  block(info);
  block({0x02, 0x07});
  // The 0 after the two blocks is no known block code. Bounded expansion then copies what remains
  // of the side, 65500 - 58 = 65442 bytes, behind one more mark and adds no check bytes.
  if (bounded) {
    t.push_back(0x80);  // then the rest of the side's bytes (zeros), uncut
    t.insert(t.end(), 65500 - 58, 0);
  }
  // Pads but never cuts: the unbounded track has 3845 bytes so far and grows to 65500, while the
  // bounded one already has 69288 and stays as it is.
  if (t.size() < 65500) t.resize(65500, 0);
  return t;
}

TEST(FdsTrack, TwoBlockSidePerProfileAndCrcMode) {
  const std::vector<u8> img = two_block_side(false);
  CycFdsProbe p;
  ASSERT_TRUE(cyc_fds_image_probe(img.data(), img.size(), 0, &p));
  for (int bounded = 0; bounded < 2; bounded++) {
    for (int fake = 0; fake < 2; fake++) {
      SCOPED_TRACE(testing::Message() << "bounded " << bounded << " fake " << fake);
      const std::vector<u8> want = expected_track(bounded, fake);
      // A null buffer only asks for the length; the second call then fills a buffer of exactly
      // that size.
      const u64 n = cyc_fds_side_expand(&p, 0, bounded, fake, nullptr, 0);
      ASSERT_EQ(n, want.size());
      std::vector<u8> got(n);
      ASSERT_EQ(cyc_fds_side_expand(&p, 0, bounded, fake, got.data(), n), n);
      EXPECT_EQ(got, want);
    }
  }
  // The image has one side, so index 1 gives length 0.
  EXPECT_EQ(cyc_fds_side_expand(&p, 1, false, false, nullptr, 0), 0u);
}

TEST(FdsTrack, FileDataLengthAndBoundaries) {
  // Header block (size 5) then a file-data block of 6 bytes.
  std::vector<u8> header(16, 0);
  header[0] = 3;
  // Bytes 13 and 14 of the header block give the file size, low byte first. The data block is one
  // longer for its code: 1 + 5 = 6 bytes.
  header[13] = 5;
  std::vector<u8> data = {4, 1, 2, 3, 4, 5};
  const std::vector<u8> side = fm::side({info_block(), {2, 1}, header, data}, false);
  CycFdsProbe p;
  ASSERT_TRUE(cyc_fds_image_probe(side.data(), side.size(), 0, &p));
  std::vector<u8> t(70000);
  cyc_fds_side_expand(&p, 0, false, false, t.data(), t.size());
  // mark, code 4 and its 5 bytes, then the CRC of the 6 bytes.
  const size_t at = 3537 + (1 + 56 + 2 + 122) + (1 + 2 + 2 + 122) + (1 + 16 + 2 + 122);
  // The three earlier blocks take 181, 127 and 141 bytes, so this mark is at 3537 + 449 = 3986.
  EXPECT_EQ(t[at], 0x80);
  EXPECT_EQ(std::vector<u8>(t.begin() + at + 1, t.begin() + at + 7), data);
  const u16 c = cyc_fds_crc16(0x8408, data.data(), data.size());
  EXPECT_EQ(t[at + 7], (u8)c);
  EXPECT_EQ(t[at + 8], (u8)(c >> 8));

  // A file-data block as the first byte: its length field lies before the
  // side and reads as 0, so the block is the code alone.
  std::vector<u8> early(65500, 0);
  early[0] = 4;
  // Filled in by hand, because the probe does not accept a headerless image that lacks the
  // information block. It points into the vector, which must outlive it.
  CycFdsProbe q = {};
  q.data = early.data();
  q.size = early.size();
  q.side_size = 65500;
  q.side_count = 1;
  q.kind = 2;
  std::vector<u8> e(70000);
  cyc_fds_side_expand(&q, 0, true, false, e.data(), e.size());
  EXPECT_EQ(e[3537], 0x80);
  EXPECT_EQ(e[3538], 4);
  // The CRC covers the single code byte, which shows that the length was taken as 0.
  const u16 c4 = cyc_fds_crc16(0x8408, early.data(), 1);
  EXPECT_EQ(e[3539], (u8)c4);
  EXPECT_EQ(e[3540], (u8)(c4 >> 8));
}

TEST(FdsTrack, OversizedBlockBoundedEndsUnboundedRunsOn) {
  // A file-data block of 65,501 bytes starting at 74 reaches into side 1.
  std::vector<u8> header(16, 0);
  header[0] = 3;
  header[13] = 0xDC;  // 65,500
  header[14] = 0xFF;
  // The blocks before it take 56 + 2 + 16 = 74 bytes, so the data block would end at 65575, 75
  // bytes past the end of its side.
  const std::vector<u8> a = fm::side({info_block(), {2, 1}, header, {4}}, false);
  const std::vector<u8> b(65500, 0x33);
  const std::vector<u8> img = fm::headered({a, b});
  CycFdsProbe p;
  ASSERT_TRUE(cyc_fds_image_probe(img.data(), img.size(), 0, &p));
  const size_t before = 3537 + (1 + 56 + 2 + 122) + (1 + 2 + 2 + 122) + (1 + 16 + 2 + 122);
  // Filled with 0xEE so that a 0 found later was really written by the expansion.
  std::vector<u8> t(140000, 0xEE);
  // Bounded: nothing of the block, no tail; zeros to the side's length.
  ASSERT_EQ(cyc_fds_side_expand(&p, 0, true, false, t.data(), t.size()), 65500u);
  EXPECT_EQ(t[before], 0);
  // Unbounded: the block is written whole, its end taken from side 1.
  const u64 n = cyc_fds_side_expand(&p, 0, false, false, t.data(), t.size());
  // 3986 + 1 + 65501 + 2 + 122 = 69612 bytes, longer than a side and not cut.
  EXPECT_EQ(n, before + 1 + 65501 + 2 + 122);
  EXPECT_EQ(t[before], 0x80);
  EXPECT_EQ(t[before + 1], 4);
  // Byte 65426 of the block is the first one taken from side 1, which is filled with 0x33.
  EXPECT_EQ(t[before + 1 + (65500 - 74)], 0x33);
}

// Clears only the drive, such as motor and head position. The loaded sides stay from one test to
// the next until another load replaces them.
struct DiskSet : testing::Test {
  void SetUp() override { std::memset(&g_cyc_cart.fds_drive, 0, sizeof g_cyc_cart.fds_drive); }
};

TEST_F(DiskSet, LoadBootSideAndFailedLoadKeepsTheOldSet) {
  const std::vector<u8> img = fm::headered({two_block_side(false), two_block_side(false)});
  CycFdsOptions o = options(1, 0, 0, 1);
  ASSERT_TRUE(cyc_fds_load_image(img.data(), img.size(), &o));
  EXPECT_EQ(g_fds_side_count, 2u);
  EXPECT_EQ(g_fds_current_side, 1);
  // Kept to show that a refused load leaves the very same side array in place, not merely an equal
  // copy.
  CycFdsSide* sides = g_fds_sides;
  std::vector<u8> junk(100, 0);
  EXPECT_FALSE(cyc_fds_load_image(junk.data(), junk.size(), &o));
  EXPECT_EQ(g_fds_sides, sides);
  EXPECT_EQ(g_fds_side_count, 2u);
  EXPECT_EQ(g_fds_current_side, 1);
  o.boot_side = 2;  // equal to the count: empty drive
  ASSERT_TRUE(cyc_fds_load_image(img.data(), img.size(), &o));
  EXPECT_EQ(g_fds_current_side, -1);
}

TEST_F(DiskSet, EjectInsertRecordSideEvents) {
  const std::vector<u8> img = fm::headered({two_block_side(false), two_block_side(false)});
  CycFdsOptions o = options(0, 0, 0, 0);
  ASSERT_TRUE(cyc_fds_load_image(img.data(), img.size(), &o));
  EXPECT_FALSE(cyc_fds_insert(1, 0));  // a side is in
  ASSERT_TRUE(cyc_fds_eject(0));
  // The running total only grows and the mask turns it into a ring slot, so total - 1 is the
  // newest event. A reference names one slot and must be taken again after the next event, as
  // below.
  const CycEvent& e = g_cyc_events[(g_cyc_events_total - 1) & (CYC_EVENT_CAPACITY - 1)];
  EXPECT_EQ(e.kind, CYC_EV_FDS_SIDE);
  // 255 stands for an empty drive, where the current side is -1.
  EXPECT_EQ(e.b, 255u);
  EXPECT_FALSE(cyc_fds_eject(0));
  // With two sides the valid indexes are 0 and 1, so this fails although the drive is empty.
  EXPECT_FALSE(cyc_fds_insert(2, 0));
  ASSERT_TRUE(cyc_fds_insert(1, 2));
  const CycEvent& i = g_cyc_events[(g_cyc_events_total - 1) & (CYC_EVENT_CAPACITY - 1)];
  // The second argument of the insert comes back in the event as it was passed.
  EXPECT_EQ(i.a, 2);
  EXPECT_EQ(i.b, 1u);
  EXPECT_EQ(g_fds_current_side, 1);
}

TEST_F(DiskSet, SideReplaceRulesAndHead) {
  const std::vector<u8> img = fm::headered({two_block_side(false)});
  CycFdsOptions o = options(0, 0, 0, 0);
  ASSERT_TRUE(cyc_fds_load_image(img.data(), img.size(), &o));
  std::vector<u8> shorter(1000, 0x44);
  g_cyc_cart.fds_drive.motor_on = 1;
  // Replacing the inserted side under a running motor is refused; the same call succeeds once the
  // motor is off.
  EXPECT_FALSE(cyc_fds_side_replace(0, shorter.data(), 1000));  // inserted, motor running
  g_cyc_cart.fds_drive.motor_on = 0;
  g_cyc_cart.fds_drive.position = 5000;
  const u64 gen = g_fds_generation;
  ASSERT_TRUE(cyc_fds_side_replace(0, shorter.data(), 1000));
  EXPECT_EQ(g_fds_sides[0].live_length, 1000u);
  // The head was at 5000, beyond the new length of 1000, so it is moved to the last byte, 999.
  EXPECT_EQ(g_cyc_cart.fds_drive.position, 999u);
  EXPECT_GT(g_fds_generation, gen);
  EXPECT_NE(g_fds_change_hash, 0u);
  // The original track keeps its own length; only the live copy was replaced.
  EXPECT_EQ(g_fds_sides[0].pristine_length, 65500u);
  const u64 gen2 = g_fds_generation;
  // Identical bytes count as success but not as a change, so the generation stays where it was.
  ASSERT_TRUE(cyc_fds_side_replace(0, shorter.data(), 1000));  // same bytes
  EXPECT_EQ(g_fds_generation, gen2);
  EXPECT_FALSE(cyc_fds_side_replace(1, shorter.data(), 1000));
  EXPECT_FALSE(cyc_fds_side_replace(0, nullptr, 1000));
  EXPECT_FALSE(cyc_fds_side_replace(0, shorter.data(), 0));
}

TEST_F(DiskSet, StateSectionRoundTripAndRefusals) {
  const std::vector<u8> img = fm::headered({two_block_side(false), two_block_side(false)});
  CycFdsOptions o = options(2, 0, 0, 0);
  ASSERT_TRUE(cyc_fds_load_image(img.data(), img.size(), &o));
  // Changes side 1 while side 0 is in the drive, so the round trip also proves that sides not
  // inserted are saved.
  g_fds_sides[1].live[4000] = 0x99;
  g_fds_disk_writes = 3;
  const u64 n = cyc_fds_state_save(nullptr, 0);
  // 96 fixed bytes, then 12 bytes and the live track for each side. Both sides are built alike, so
  // one length serves for both.
  EXPECT_EQ(n, 96u + 2 * (12 + (u64)g_fds_sides[0].live_length));
  std::vector<u8> st(n);
  ASSERT_EQ(cyc_fds_state_save(st.data(), n), n);
  // Spoils the values first; otherwise a load that did nothing would pass unnoticed.
  g_fds_sides[1].live[4000] = 0;
  g_fds_disk_writes = 0;
  ASSERT_TRUE(cyc_fds_state_load(st.data(), n, false));
  EXPECT_EQ(g_fds_sides[1].live[4000], 0);  // a check changes nothing
  ASSERT_TRUE(cyc_fds_state_load(st.data(), n, true));
  EXPECT_EQ(g_fds_sides[1].live[4000], 0x99);
  EXPECT_EQ(g_fds_disk_writes, 3u);

  // The section must have exactly the expected size; even one extra byte at the end is refused.
  std::vector<u8> longer(st);
  longer.push_back(0);
  EXPECT_FALSE(cyc_fds_state_load(longer.data(), longer.size(), false));
  // Another profile.
  CycFdsOptions m = options(0, 0, 0, 0);
  ASSERT_TRUE(cyc_fds_load_image(img.data(), img.size(), &m));
  EXPECT_FALSE(cyc_fds_state_load(st.data(), n, false));
  // Another image with the same options.
  std::vector<u8> other = img;
  // Byte 30 of the first side lies after the 15 signature bytes, so the image still loads and
  // differs only in its contents.
  other[16 + 30] ^= 1;
  ASSERT_TRUE(cyc_fds_load_image(other.data(), other.size(), &o));
  EXPECT_FALSE(cyc_fds_state_load(st.data(), n, false));
}

}  // namespace

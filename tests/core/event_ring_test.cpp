// Event ring: folding, totals, dropped kinds, detail texts and the dump.
#include <gtest/gtest.h>

#include "tests/core/machine_fixture.h"
#include "tests/support/test_dir.h"

using namespace cyctest;

namespace {

// Each test starts from a freshly booted machine with an empty ring, records events through
// cyc_ring_record and checks the ring's globals or the text of the dump. An event takes its frame
// and cycle from the global machine state, so the tests set those by hand before recording. Two
// counts are kept apart throughout: g_cyc_events_total grows only when a new slot is used, while
// g_cyc_event_totals counts each accepted record of a kind, folded or not.
class EventRing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(boot(ines_image(2, 1)));  // power-on empties the ring
  }
  // The total never stops at the capacity, so the mask turns the last index into a slot; this
  // works because the capacity, 1048576, is a power of two. At least one event must have been
  // recorded, otherwise the subtraction wraps.
  const CycEvent& newest() { return g_cyc_events[(g_cyc_events_total - 1) & (CYC_EVENT_CAPACITY - 1)]; }
};

TEST_F(EventRing, FoldingKinds) {
  // The first four members are the input, the rest the expected state. b_kept is apart from b
  // because a folded record may keep the old operand or take the new one, depending on the kind.
  struct Step { u32 kind; u16 a; u32 b; u32 frame; u64 total; u32 repeats; u32 b_kept; };
  // Each row: record, then the expected event count and newest record.
  const Step steps[] = {
      {CYC_EV_FDS_READ, 0x4031, 0x12, 0, 1, 0, 0x12},
      {CYC_EV_FDS_READ, 0x4031, 0x12, 0, 1, 1, 0x12},   // same operands, same frame: folded
      {CYC_EV_FDS_READ, 0x4031, 0x13, 0, 2, 0, 0x13},   // b differs
      {CYC_EV_FDS_READ, 0x4031, 0x13, 1, 3, 0, 0x13},   // next frame
      {CYC_EV_RAM_INTERP, 0x0300, 0x0000, 1, 4, 0, 0},
      {CYC_EV_RAM_INTERP, 0x0310, 0x0000, 1, 4, 1, 0},  // other PC, same chunk: folded
      {CYC_EV_RAM_INTERP, 0x0710, 0x0400, 1, 5, 0, 0x400},
      {CYC_EV_FDS_ENV, 1, 20, 1, 6, 0, 20},
      {CYC_EV_FDS_ENV, 1, 21, 1, 6, 1, 21},             // b may differ and is replaced
      {CYC_EV_FDS_ENV, 0, 21, 1, 7, 0, 21},             // a must match
      {CYC_EV_STATE, 0, 5, 1, 8, 0, 5},
      {CYC_EV_STATE, 0, 5, 1, 9, 0, 5},                 // other kinds never fold
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.total);
    // The frame is part of the folding rule: the same operands in a later frame start a new
    // record.
    g_cyc_frame = s.frame;
    cyc_ring_record(s.kind, s.a, s.b);
    EXPECT_EQ(g_cyc_events_total, s.total);
    EXPECT_EQ(newest().kind, s.kind);
    EXPECT_EQ(newest().repeats, s.repeats);
    EXPECT_EQ(newest().b, s.b_kept);
  }
  // Slot 3 is the first RAM_INTERP event: the three FDS_READ events before it took slots 0 to 2,
  // their repeat having used none.
  EXPECT_EQ(g_cyc_events[3].a, 0x0300);  // the folded record keeps the first PC
  // Four reads were recorded but only three slots used; the kind's total counts the folded one as
  // well.
  EXPECT_EQ(g_cyc_event_totals[CYC_EV_FDS_READ], 4u);  // repeats included
  EXPECT_EQ(g_cyc_event_totals[CYC_EV_RAM_INTERP], 3u);
  EXPECT_EQ(g_cyc_event_totals[CYC_EV_FDS_ENV], 3u);
}

TEST_F(EventRing, KindsAbove32AreDropped) {
  // 33 is the first number past the valid kinds, 0 to 32. Dropping it matters because the kind
  // also indexes the table of totals.
  cyc_ring_record(33, 1, 2);
  cyc_ring_record(0xFFFF, 1, 2);
  EXPECT_EQ(g_cyc_events_total, 0u);
  // Summing all totals also catches a dropped kind that was counted under some other number.
  u64 sum = 0;
  for (u64 t : g_cyc_event_totals) sum += t;
  EXPECT_EQ(sum, 0u);
}

TEST_F(EventRing, DetailTexts) {
  // Operands are often packed. In 0x7F000102 the top byte is the value written and the low part
  // the position, 0x0102 = 258. In 0x00020003 the upper half is the handled count 2 and the lower
  // half site 3. The ten id bytes run low byte first through b, then r, then a. The column r goes
  // into the repeats field, which several kinds use as a third operand.
  struct Case { u16 kind; u16 a; u32 b; u32 r; const char* text; } cases[] = {
      {0, 0x1234, 0xABCDEF01, 0, "addr=1234 value=ABCDEF01"},
      {1, 0x4031, 0x1A5, 0, "4031 A5"},
      {3, 0, 3, 0, "timerdisk"},
      {3, 0, 2, 0, "disk"},
      {4, 0x4030, 1, 0, "4030 cleared=timer "},
      {5, 0x3F, 0x7F000102, 0, "pos=258 wrote=7F gap-end transfer irq crc stored"},
      {5, 0x00, 0x01000005, 0, "pos=5 read=01"},
      {6, 1, 0, 0, "off (end of side)"},
      {10, 1, 0, 0, "side 0 inserted (power-on)"},
      {10, 2, 255, 0, "ejected (hle)"},
      {11, 1, 0x12345, 0, "bad acc=2345"},
      {12, 3, 0x02000010, 9, "side=2 from=16 stored=9 changed=3"},
      {13, 0x0102, 7, 56, "side=1 code=2 mark=7 length=56"},
      {14, 0x05, 2, 130000, "saved (eject) sides=2 bytes=130000"},
      {14, 0x0C, 1, 0, "FAILED (?) sides=1 bytes=0"},
      {15, 1, 2, 3, "mesen-ips sides=2 bytes=3"},
      {18, 0x0310, 4, 0, "store=0310 view=4"},
      {21, 3, 9, 0, "entries=9 validated=3"},
      {22, 0, 12, 0, "volume gain=12"},
      {23, 4, 5, 0, "wave_steps=5 mod_steps=4"},
      {24, 0x0100, 0x3, 255, "id@0100 matches=3 drive=empty"},
      {25, 0xAA99, 0x44332211, 0x88776655, "id=11 22 33 44 55 66 77 88 99 AA"},
      {26, 0x8005, 100, 5, "first=100 frames=5 load_frames=5 fast"},
      {27, 1, 3, 0x1A, "config auto_swap=1 fast_load=1 id_check=001A"},
      {27, 5, 1, 2, "nomatch drive=2"},
      {27, 9, 1, 2, "cancel side=1 step=2"},
      {27, 12, 1, 2, "code=12 value=1 length=2"},
      {28, 0x8000, 0x00020003, 7, "site=3 pc=8000 fired=7 handled=2"},
      {30, 0xC000, 2, 99, "routine=C000 stack instructions=99"},
      {30, 0xC000, 7, 99, "routine=C000 ? instructions=99"},
      {31, 2, 10, 20, "refused frame=10 bytes=20"},
      {31, 3, 10, 20, "? frame=10 bytes=20"},
      {32, 256, 1, 768, "width=256 mode=1 drawable=768"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The event is built locally and zeroed; the text depends on the record passed in, so the ring
    // is not involved.
    CycEvent e{};
    e.kind = c.kind;
    e.a = c.a;
    e.b = c.b;
    e.repeats = c.r;
    EXPECT_EQ(capture_text([&](FILE* f) { cyc_ring_detail(f, &e); }), c.text);
  }
}

TEST_F(EventRing, DumpText) {
  g_cyc_hw.cycles = 100;
  g_cyc_frame = 3;
  cyc_ring_record(CYC_EV_FDS_READ, 0x4031, 0x42);
  // Folded into the first record, whose repeats becomes 1. The dump prints x2, the number of
  // occurrences, and the line keeps the first one's cycle.
  cyc_ring_record(CYC_EV_FDS_READ, 0x4031, 0x42);
  g_cyc_hw.cycles = 250;
  cyc_ring_record(CYC_EV_FDS_WRUN, 1, 2);
  // For this kind the field holds the stored count, so it prints as stored=4 and gets no xN
  // suffix. The 4 has to be placed by hand since cyc_ring_record takes only two operands.
  g_cyc_events[1].repeats = 4;  // the producer's third operand
  g_cyc_frame = 4;
  cyc_ring_record(CYC_EV_VIEW_VALID, 0x0300, 0);
  // The widest frame range, so that nothing is filtered out.
  const std::string all = capture_text([](FILE* f) { cyc_ring_dump(f, 0, 0xFFFFFFFFu); });
  EXPECT_EQ(all,
            "# cyc event ring: 3 events recorded, 3 held (oldest index 0), capacity 1048576\n"
            "# totals since power-on (repeats included): fds.read=2 fds.wrun=1 view.valid=1\n"
            "# index frame cycle kind detail [xN folded repeats]\n"
            "0 3 100 fds.read 4031 42 x2\n"
            "1 3 250 fds.wrun side=0 from=2 stored=4 changed=1\n"
            "2 4 250 view.valid pc=0300 view=0\n");
  // Both ends of the range are included, so 4 to 4 selects exactly one frame. The line keeps its
  // index 2 from the whole ring and is not renumbered.
  const std::string frame4 = capture_text([](FILE* f) { cyc_ring_dump(f, 4, 4); });
  EXPECT_NE(frame4.find("\n2 4 250 view.valid"), std::string::npos);
  EXPECT_EQ(frame4.find("fds.read 4031"), std::string::npos);
}

TEST_F(EventRing, RingKeepsTheNewestMillion) {
  // One more than the ring holds. STATE events never fold, so each of them takes a slot, and
  // storing i in b shows later which one a slot contains.
  for (u32 i = 0; i < CYC_EVENT_CAPACITY + 1; i++) cyc_ring_record(CYC_EV_STATE, 0, i);
  // From 1 to 0 is an empty range: only the header is wanted, not a million lines.
  const std::string head = capture_text([](FILE* f) { cyc_ring_dump(f, 1, 0); });
  EXPECT_EQ(head.substr(0, head.find('\n')),
            "# cyc event ring: 1048577 events recorded, 1048576 held (oldest index 1), capacity 1048576");
  EXPECT_EQ(g_cyc_events[0].b, CYC_EVENT_CAPACITY);  // slot 0 was overwritten by index 1048576
  // Slot 1 still has its first content and is now the oldest event, matching the index in the
  // header.
  EXPECT_EQ(g_cyc_events[1].b, 1u);
}

TEST_F(EventRing, DumpAtExitWritesTheNamedFile) {
  cyc_ring_record(CYC_EV_STATE, 1, 7);
  const std::string path = cyctest::test_dir() + "/event_ring_dump_test.txt";
  // Removes a leftover of an earlier run, so that the file read below must be new.
  remove(path.c_str());
  setenv("VADOROVOV_CYC_RING_DUMP", path.c_str(), 1);
  cyc_ring_dump_at_exit();
  // Cleared at once, so that no later dump in this process, such as one at its real exit, writes
  // to the same file.
  unsetenv("VADOROVOV_CYC_RING_DUMP");
  std::vector<u8> got = cyctest::read_file(path);
  // The exit dump must equal a dump of all frames; nothing was recorded in between, so the ring is
  // still the same.
  const std::string want = capture_text([](FILE* f) { cyc_ring_dump(f, 0, 0xFFFFFFFFu); });
  EXPECT_EQ(std::string(got.begin(), got.end()), want);
  remove(path.c_str());
  setenv("VADOROVOV_CYC_RING_DUMP", "/nonexistent-dir/x/y.txt", 1);
  cyc_ring_dump_at_exit();  // cannot open: nothing happens
  unsetenv("VADOROVOV_CYC_RING_DUMP");
}

}  // namespace

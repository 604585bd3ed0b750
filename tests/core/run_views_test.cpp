// RAM views: descriptor check, validation against RAM, rejection, the
// write watch invalidating a view, view runs and their events.
#include <gtest/gtest.h>

#include "tests/core/machine_fixture.h"

using namespace cyctest;

namespace {

// Runs a fake compiled routine as a RAM view at $0300 and checks how the core validates, enters,
// rejects and invalidates it. The fixture boots a ROM image, installs a one-entry view table and
// puts the bytes the view expects into RAM; a lookup or a CPU step at $0300 then triggers the
// check. View state is 0 while unchecked, 1 once valid and 2 once rejected, and a changed byte in
// the watched range brings it back to 0. The tests share the core's global counters, event log and
// view table, so setup and teardown both rebuild the view index.
u32 g_entries;
// Makes view_entry raise the exit flag, so one routine serves both the normal return and the
// counted exit.
u8 g_set_exit;

// Compiled stand-in for the routine at $0300: one bus cycle, then back to ROM.
void view_entry() {
  g_entries += 1;
  cyc_bus_cycle_begin(0x0300, CYC_ACCESS_FETCH);
  cyc_bus_read(0x0300);
  cyc_bus_cycle_end(0);
  g_cyc_cpu.pc = 0x8000;
  if (g_set_exit) g_cyc_view_exit = 1;
}

const u16 k_pcs[] = {0x0300};
// Start and length pairs: this one covers $0300-$0303, so $0304 is outside the view.
const u16 k_chunks[] = {0x0300, 4};
const u8 k_expected[] = {0xEA, 0xEA, 0x4C, 0x00};
// The two 1s count the entry PCs and the chunks; 0x1234 is the image hash that the capture test
// finds again in its note.
const CycViewDesc k_view = {view_entry, k_pcs, k_chunks, k_expected, 1, 1, 0x1234};
const CycViewDesc* const k_table[] = {&k_view};

class RunViews : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(boot_at(ines_image(2, 1), 0x8000));
    g_cyc_view_table = k_table;
    g_cyc_view_count = 1;
    // Must follow the table assignment: it sets the write watch from the installed descriptors,
    // before any lookup.
    cyc_view_init();
    // Copied straight into the RAM array, not over the bus, so the write watch does not see it and
    // the view stays unchecked until its first lookup.
    memcpy(&g_cyc_hw.ram[0x300], k_expected, 4);
    g_entries = 0;
    g_set_exit = 0;
  }
  void TearDown() override {
    g_cyc_view_table = nullptr;
    g_cyc_view_count = 0;
    cyc_view_init();
  }
};

TEST(RunViewsDesc, DescriptorCheck) {
  ASSERT_TRUE(boot(ines_image(2, 1)));
  // An entry PC need not lie inside a chunk: $0300 with $0200-$021F is accepted. $0000 with length
  // $100 ends at $00FF, just below the stack page, while $01FF with length 2 starts on its last
  // byte. $FFF0 + $20 is $10010, which would wrap to $0010 in 16 bits and look like zero page.
  struct Case { u16 pc; u16 start, len; bool ok; } cases[] = {
      {0x0300, 0x0200, 0x20, true},  {0x0300, 0x00F0, 0x20, false},  // touches the stack page
      {0x0300, 0x0000, 0x100, true}, {0x0300, 0x01FF, 0x02, false},
      {0x0300, 0x0300, 0, false},    {0x0800, 0x0300, 4, false},     // a mirror has no index
      {0x8000, 0x0300, 4, false},    {0x0300, 0x07F0, 0x20, false},  // runs past CPU RAM
      {0x0300, 0xFFF0, 0x20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    const u16 pcs[] = {c.pc};
    const u16 chunks[] = {c.start, c.len};
    // At least one byte, so the zero-length case still passes a usable pointer and is refused for
    // its length.
    std::vector<u8> expected(c.len ? c.len : 1);
    const CycViewDesc d = {view_entry, pcs, chunks, expected.data(), 1, 1, 0};
    EXPECT_EQ(cyc_view_check_desc(&d), c.ok);
  }
  const CycViewDesc no_entry = {nullptr, k_pcs, k_chunks, k_expected, 1, 1, 0};
  EXPECT_FALSE(cyc_view_check_desc(&no_entry));
}

TEST(RunViewsDesc, NoViewsNoLookupsNoEvents) {
  ASSERT_TRUE(boot(ines_image(2, 1)));
  for (u32 a = 0; a < 0x10000; a++) ASSERT_EQ(cyc_view_lookup((u16)a), -1) << a;
  for (int f = 0; f < 2; f++) cyc_run_frame();
  // CYC_EV_RAM_INTERP lies within this range of kinds but is left out of the check.
  for (u32 k = CYC_EV_VIEW_VALID; k <= CYC_EV_VIEW_FRAME; k++)
    if (k != CYC_EV_RAM_INTERP) {
      EXPECT_EQ(g_cyc_event_totals[k], 0u) << k;
    }
  for (u8 w : g_cyc_write_watch) ASSERT_EQ(w, 0);
}

TEST_F(RunViews, ValidatedViewRuns) {
  EXPECT_EQ(g_cyc_stats.valid_views, 1u);
  EXPECT_EQ(g_cyc_write_watch[0x300], 1);
  EXPECT_EQ(g_cyc_write_watch[0x304], 0);
  g_cyc_cpu.pc = 0x0300;
  const u64 before = g_cyc_hw.cycles;
  cyc_cpu_step();
  EXPECT_EQ(g_entries, 1u);
  EXPECT_EQ(g_cyc_view_state[0], 1);
  EXPECT_EQ(g_cyc_stats.views_validated, 1u);
  EXPECT_EQ(g_cyc_stats.native_calls, 1u);
  // The cycles credited to native code must equal what the bus clock advanced during the step.
  EXPECT_EQ(g_cyc_stats.native_cycles, g_cyc_hw.cycles - before);
  EXPECT_EQ(g_cyc_event_totals[CYC_EV_VIEW_VALID], 1u);
  EXPECT_EQ(g_cyc_cpu.pc, 0x8000);
  // Found valid again without a second check; the exit flag is counted.
  g_cyc_cpu.pc = 0x0300;
  g_set_exit = 1;
  cyc_cpu_step();
  EXPECT_EQ(g_cyc_stats.views_validated, 1u);
  EXPECT_EQ(g_cyc_stats.native_exits, 1u);
  EXPECT_EQ(g_cyc_event_totals[CYC_EV_VIEW_EXIT], 1u);
  // Interpreter-only mode never enters views.
  g_cyc_native_enabled = 0;
  g_cyc_cpu.pc = 0x0300;
  cyc_cpu_step();
  g_cyc_native_enabled = 1;
  // Still 2, from the two native steps above: the third step left the view alone.
  EXPECT_EQ(g_entries, 2u);
}

TEST_F(RunViews, MismatchRejectsUntilTheByteChanges) {
  // Poked past the bus, so the mismatch is found by the lookup and not by the watch.
  g_cyc_hw.ram[0x302] = 0x60;
  EXPECT_EQ(cyc_view_lookup(0x0300), -1);
  EXPECT_EQ(g_cyc_view_state[0], 2);
  EXPECT_EQ(g_cyc_stats.views_rejected, 1u);
  EXPECT_EQ(cyc_view_lookup(0x0300), -1);  // rejected views are skipped
  EXPECT_EQ(g_cyc_stats.views_rejected, 1u);
  ASSERT_EQ(g_cyc_events_total, 1u);
  EXPECT_EQ(g_cyc_events[0].kind, CYC_EV_VIEW_REJECT);
  EXPECT_EQ(g_cyc_events[0].a, 0x0300);
  bus_write_cycle(0x0302, 0x4C);  // a watched byte changes: tried again
  EXPECT_EQ(g_cyc_view_state[0], 0);
  EXPECT_EQ(cyc_view_lookup(0x0300), 0);
  EXPECT_EQ(g_cyc_stats.views_validated, 1u);
}

TEST_F(RunViews, WriteToADependedByteInvalidates) {
  ASSERT_EQ(cyc_view_lookup(0x0300), 0);
  // $0B01 mirrors $0301 ($0B01 & $07FF), so the watch has to work on the folded address and
  // compare values.
  bus_write_cycle(0x0B01, 0xEA);  // same value through a mirror: no change
  EXPECT_EQ(g_cyc_view_state[0], 1);
  EXPECT_TRUE(cyc_bus_poke(0x0301, 0xEA));
  EXPECT_EQ(g_cyc_view_state[0], 1);
  bus_write_cycle(0x0B01, 0x00);
  EXPECT_EQ(g_cyc_view_state[0], 0);
  // The exit flag goes up with the invalidation, so a view that is running can leave before it
  // executes stale code.
  EXPECT_EQ(g_cyc_view_exit, 1);
  EXPECT_EQ(g_cyc_stats.views_invalidated, 1u);
  // The log is a ring indexed by the running total; the mask picks the newest entry.
  const CycEvent& e = g_cyc_events[(g_cyc_events_total - 1) & (CYC_EVENT_CAPACITY - 1)];
  EXPECT_EQ(e.kind, CYC_EV_VIEW_INVALID);
  EXPECT_EQ(e.a, 0x0301);
  EXPECT_EQ(e.b, 0u);
  EXPECT_EQ(cyc_view_lookup(0x0300), -1);  // now rejected: RAM no longer matches
  EXPECT_EQ(g_cyc_view_state[0], 2);
}

TEST_F(RunViews, FrameEventCountsValidationsAndCalls) {
  g_cyc_cpu.pc = 0x0300;
  cyc_cpu_step();
  g_cyc_cpu.pc = 0x0300;
  cyc_cpu_step();
  g_cyc_cpu.pc = 0x8000;
  cyc_run_frame();
  bool seen = false;
  for (u64 i = 0; i < g_cyc_events_total; i++) {
    const CycEvent& e = g_cyc_events[i];
    if (e.kind != CYC_EV_VIEW_FRAME) continue;
    seen = true;
    // One validation but two calls, since the second step finds the view already valid.
    EXPECT_EQ(e.a, 1);
    EXPECT_EQ(e.b, 2u);
  }
  EXPECT_TRUE(seen);
  // The per-frame counters start again from zero once the frame event has reported them.
  EXPECT_EQ(g_cyc_stats.frame_native_calls, 0u);
  EXPECT_EQ(g_cyc_stats.frame_validations, 0u);
}

}  // namespace

#include "core/cyc_cover.h"

namespace {

TEST_F(RunViews, UnexpectedWritesAreNotedWhileCapturing) {
  free(g_cyc_volatile_notes);
  g_cyc_volatile_notes = nullptr;
  // Capacity and entry count are cleared together with the pointer, so the note table starts empty
  // and the count below covers this test alone.
  g_cyc_volatile_capacity = g_cyc_volatile_entries = 0;
  g_cyc_capture_on = 1;
  bus_write_cycle(0x0302, 0x60);  // no view expects $60 there
  bus_write_cycle(0x0302, 0x4C);  // the view's own byte
  bus_write_cycle(0x0310, 0x01);  // no view depends on $0310
  g_cyc_capture_on = 0;
  ASSERT_EQ(g_cyc_volatile_entries, 1u);
  // Notes sit at scattered slots, so the whole capacity is scanned and unused slots are skipped.
  for (u32 i = 0; i < g_cyc_volatile_capacity; i++) {
    const CycVolatileNote& n = g_cyc_volatile_notes[i];
    if (!n.used) continue;
    EXPECT_EQ(n.address, 0x0302);
    EXPECT_EQ(n.value, 0x60);
    EXPECT_EQ(n.image_hash, 0x1234u);
    EXPECT_EQ(n.count, 1u);
  }
}

}  // namespace

// Disk assistance (words, resolution, anchor, the swap machine on the
// synthetic two-sided disk) and the disk-button controller with fake
// callbacks; the "HOST" part.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/cart/cyc_cart.h"
#include "core/cyc_cpu.h"
#include "core/cyc_event.h"
#include "core/cyc_machine.h"
#include "core/cyc_run.h"
#include "core/fds/cyc_disk_action_state.h"
#include "core/fds/cyc_disk_control.h"
#include "core/fds/cyc_fds_hle.h"
#include "tests/tools/fds_material.h"

namespace fm = fds_material;

namespace {

// In the result pair, p[0] is the auto-swap choice and p[1] the fast-load choice, with -1 for a
// word never given. Null text is accepted and leaves both at -1. Case, "-" versus "_" and the
// separators (plus, comma, space, tab) make no difference, and a later word overrides an earlier
// one: "all, no-fast-load" sets 1, 1 and then 0 for the second.
TEST(FdsHleWords, Parse) {
  const struct {
    const char* text;
    bool ok;
    i8 a, f;
    const char* rest;
  } cases[] = {
      {nullptr, true, -1, -1, nullptr},
      {"Fast_Load+AUTO_SWAP", true, 1, 1, nullptr},
      {"all, no-fast-load", true, 1, 0, nullptr},
      {"on\toff", true, 0, 0, nullptr},
      {"none auto-swap", true, 1, 0, nullptr},
      {"auto-swap turbo fast-load", false, 1, -1, "turbo fast-load"},
  };
  for (const auto& c : cases) {
    i8 p[2];
    const char* end = nullptr;
    EXPECT_EQ(cyc_fds_hle_parse_words(c.text, p, &end), c.ok) << (c.text ? c.text : "null");
    EXPECT_EQ(p[0], c.a) << (c.text ? c.text : "null");
    // After a failure only p[0] is checked: it keeps what was read before the unknown word, and
    // `end` points at that word.
    if (c.ok) {
      EXPECT_EQ(p[1], c.f) << c.text;
    }
    if (c.rest) {
      EXPECT_STREQ(end, c.rest);
    }
  }
}

TEST(FdsHleResolve, Table) {
  const struct {
    const char* name;
    // Four auto/fast pairs come first, in the order game.toml, settings, env, cli, with -1 for no
    // wish. Then come the disk-program flag, the anchor flag, the side count and the count of
    // readable sides. In the first row env asks for fast 1 and cli for 0, so cli wins.
    CycFdsHleSources s;
    u8 auto_on, fast_on;
    const char* auto_source;
    const char* fast_source;
    const char* auto_reason;
    const char* fast_reason;
  } cases[] = {
      {"env all, cli no-fast-load", {-1, -1, -1, -1, 1, 1, -1, 0, 1, 1, 2, 2}, 1, 0, "env", "cli", nullptr, nullptr},
      {"one side", {-1, -1, 1, -1, -1, -1, -1, -1, 1, 1, 1, 1}, 0, 0, "settings", "default",
       "the image has one side", nullptr},
      {"cartridge", {-1, 1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0}, 0, 0, "default", "game.toml", nullptr,
       "not a Famicom Disk System program"},
      {"no anchor", {1, -1, -1, -1, -1, -1, -1, -1, 1, 0, 2, 2}, 0, 0, "game.toml", "default",
       "no disk-ID check anchor is known for this BIOS", nullptr},
      {"unreadable side", {-1, -1, -1, -1, -1, -1, 1, 1, 1, 1, 2, 1}, 0, 1, "cli", "cli",
       "a side has no readable disk header", nullptr},
  };
  for (const auto& c : cases) {
    CycFdsHleResolved r;
    cyc_fds_hle_resolve(&c.s, &r);
    EXPECT_EQ(r.auto_on, c.auto_on) << c.name;
    EXPECT_EQ(r.fast_on, c.fast_on) << c.name;
    EXPECT_STREQ(r.auto_source, c.auto_source) << c.name;
    EXPECT_STREQ(r.fast_source, c.fast_source) << c.name;
    // A refused wish still reports the source that asked for it: the one-side row ends with auto 0
    // but source "settings".
    EXPECT_EQ(r.auto_refused, c.auto_reason != nullptr) << c.name;
    if (c.auto_reason) {
      EXPECT_STREQ(r.auto_reason, c.auto_reason) << c.name;
    }
    if (c.fast_reason) {
      EXPECT_STREQ(r.fast_reason, c.fast_reason) << c.name;
    }
  }
}

// swap.fds on the synthetic BIOS, assistance from `words`.
void start_swap_disk(const char* words) {
  // Static, so both images are built on the first call only and their bytes stay valid after this
  // function returns.
  static const std::vector<u8> bios = fm::bios(true);
  static const std::vector<u8> image = fm::headered(
      {fm::side(fm::program_blocks(fm::swap_program(1), 0), false), fm::side(fm::program_blocks(fm::swap_program(0), 1), false)});
  CycFdsOptions o = {};
  o.boot_side = 0;
  // ASSERT_TRUE returns from the enclosing function, so this helper has to return void.
  ASSERT_TRUE(cyc_fds_load_image(image.data(), image.size(), &o));
  ASSERT_TRUE(cyc_fds_cart_load(bios.data()));
  // Clears the counters and swap state of an earlier test, since the tests expect exact counts
  // such as one ID check.
  g_fds_hle = CycFdsHle{};
  CycFdsHleSources& s = g_fds_hle_sources;
  // No source has a wish yet. The zeros are filled in below, once the image and BIOS are loaded.
  s = CycFdsHleSources{-1, -1, -1, -1, -1, -1, -1, -1, 1, 0, 0, 0};
  i8 pair[2];
  ASSERT_TRUE(cyc_fds_hle_parse_words(words, pair, nullptr));
  // The words go in as the settings wish, the only source set here, so null words leave both
  // features at their default of off.
  s.settings_auto = pair[0];
  s.settings_fast = pair[1];
  g_fds_hle_anchor = cyc_fds_hle_toml_load(nullptr, fm::k_bios_crc);
  // Auto-swap is refused without an anchor, with one side, or when a side is unreadable, so these
  // three must be set before the apply call.
  s.anchor_known = g_fds_hle_anchor != 0;
  s.side_count = g_fds_side_count;
  s.readable_sides = cyc_fds_hle_readable_sides();
  cyc_fds_hle_apply();
  cyc_machine_power_on(0);
  g_cyc_cpu = CycCpu{};
  g_cyc_cpu.reset_active = g_cyc_cpu.reset_request = 1;
}

u64 hle_events(u32 code) {
  u64 n = 0;
  // The total can exceed the buffer size, so the scan is capped at its capacity. Slot order does
  // not matter for a count.
  const u64 total = g_cyc_events_total < CYC_EVENT_CAPACITY ? g_cyc_events_total : CYC_EVENT_CAPACITY;
  for (u64 i = 0; i < total; i++)
    if (g_cyc_events[i].kind == CYC_EV_FDS_HLE && g_cyc_events[i].a == code) n++;
  return n;
}

// Runs frames until the swap has taken the side out.
void run_until_ejected() {
  // The cap of 120 frames keeps a swap that never starts from hanging the test, so callers check
  // swap_state afterwards.
  for (int frames = 0; g_fds_hle.swap_state != 2 && frames < 120; frames++) cyc_run_frame();
}

TEST(FdsHle, BuiltInAnchorAndTheSwap) {
  start_swap_disk("auto-swap");
  // Only the low 16 bits and the top byte of the 32-bit value are compared; bits 16 to 23 are left
  // open.
  EXPECT_EQ(g_fds_hle_anchor & 0xFFFF, 0xE445u);
  EXPECT_EQ((g_fds_hle_anchor >> 24) & 0xFF, 3u);
  EXPECT_EQ(g_fds_hle.auto_swap, 1);
  EXPECT_STREQ(g_fds_hle_status, "HLE SWAP");
  int frames = 0;
  while (g_fds_hle.swaps_other == 0 && frames < 120) {
    cyc_run_frame();
    frames++;
  }
  EXPECT_EQ(g_fds_current_side, 1);
  EXPECT_EQ(g_fds_hle.id_checks, 1u);
  // Each code must appear exactly once, so a swap that ran twice would fail here even if it ended
  // on side 1.
  EXPECT_EQ(hle_events(3), 1u);
  EXPECT_EQ(hle_events(7), 1u);
  EXPECT_EQ(hle_events(8), 1u);
  // Another BIOS has no anchor without a side file: auto-swap is refused.
  EXPECT_EQ(cyc_fds_hle_toml_load("/nonexistent/x.fds", 0x1234), 0u);
}

TEST(FdsHle, OffWithoutAssistAndTurningItOffMidSwap) {
  start_swap_disk(nullptr);
  for (int i = 0; i < 60; i++) cyc_run_frame();
  EXPECT_EQ(g_fds_hle.id_checks, 1u);  // seen, but nothing moves
  EXPECT_EQ(g_fds_current_side, 0);
  // Turned off while the drive is empty mid-swap: the target goes in at once.
  start_swap_disk("auto-swap");
  run_until_ejected();
  ASSERT_EQ(g_fds_hle.swap_state, 2);
  ASSERT_EQ(g_fds_current_side, -1);
  cyc_fds_hle_toggle(0, 0);
  EXPECT_EQ(g_fds_hle.auto_swap, 0);
  EXPECT_EQ(g_fds_hle.swap_state, 0);
  EXPECT_EQ(g_fds_current_side, 1);
  // Leaves the global sources without an auto-swap wish for whatever runs next in this process.
  g_fds_hle_sources.settings_auto = -1;
}

// Unlike switching the feature off, which inserts the target at once, a cancel leaves the drive
// empty and records that the user moved the disk.
TEST(FdsHle, CancelDropsAPendingSwap) {
  start_swap_disk("auto-swap");
  run_until_ejected();
  ASSERT_EQ(g_fds_hle.swap_state, 2);
  cyc_fds_hle_cancel();
  EXPECT_EQ(hle_events(9), 1u);
  EXPECT_EQ(g_fds_hle.user_moved, 1);
  for (int i = 0; i < 10; i++) cyc_run_frame();
  EXPECT_EQ(g_fds_current_side, -1);
}

// ---- the disk button with fake callbacks -----------------------------------------------

struct Drive {
  // -1 means the drive is empty.
  i32 current = 0;
  i32 count = 2;
  bool writing = false;
  std::vector<std::string> log;
};
// Global because the fake callbacks capture nothing and ignore their u64 argument.
Drive g_d;

CycDiskControl fake_control() {
  CycDiskControl c = {};
  c.current_side = [](u64) { return g_d.current; };
  c.side_count = [](u64) { return g_d.count; };
  c.eject = [](u64) {
    // Ejecting from an empty drive and inserting into a full one both return false and log
    // nothing, so the log holds only moves that happened.
    if (g_d.current < 0) return false;
    g_d.log.push_back("eject " + std::to_string(g_d.current));
    g_d.current = -1;
    return true;
  };
  c.insert = [](u64, i32 s) {
    if (g_d.current >= 0) return false;
    g_d.log.push_back("insert " + std::to_string(s));
    g_d.current = s;
    return true;
  };
  c.busy_writing = [](u64) { return g_d.writing; };
  c.press_window_ms = 3000;
  c.swap_delay_frames = 30;
  c.target = -1;
  c.last_side = 0;
  return c;
}

TEST(DiskButton, PressesAndTheFrameStep) {
  g_d = Drive{};
  CycDiskControl& c = *cyc_disk_control();
  // The frame step takes no control argument and works on the shared one, so the fake is installed
  // there and the real one put back at the end.
  const CycDiskControl saved = c;
  c = fake_control();
  CycDiskStatus st;
  // The first press only opens the status window: 1000 + 3000 = 4000, so 3999 still shows and 4000
  // does not.
  EXPECT_EQ(cyc_disk_press(&c, 1000, 10), CYC_DISK_PEEK);
  EXPECT_TRUE(cyc_disk_status(&c, 3999, &st));
  EXPECT_FALSE(cyc_disk_status(&c, 4000, &st));
  EXPECT_TRUE(g_d.log.empty());
  // Pressed inside the window, so it acts: side 0 comes out and side 1 becomes the target.
  EXPECT_EQ(cyc_disk_press(&c, 2000, 20), CYC_DISK_SWAP);
  EXPECT_EQ(g_d.log, (std::vector<std::string>{"eject 0"}));
  EXPECT_EQ(cyc_disk_press(&c, 2100, 30), CYC_DISK_NEXT_SIDE);  // (1 + 1) mod 2
  EXPECT_EQ(c.target, 0);
  // The third press restarts the delay from its own frame, 30 + 30 = 60, so frame 59 does nothing
  // and frame 60 inserts.
  EXPECT_EQ(c.insert_frame, 60);
  EXPECT_FALSE(cyc_disk_action_frame(2200, 59));
  EXPECT_TRUE(cyc_disk_action_frame(9000, 60));
  EXPECT_EQ(g_d.current, 0);
  EXPECT_TRUE(cyc_disk_status(&c, 11999, &st));  // shown again after the insert
  // A press during a write waits for the write run to end.
  g_d.writing = true;
  // The insert at 9000 reopened the window until 12000, so this press acts at once instead of only
  // showing the status.
  EXPECT_EQ(cyc_disk_press(&c, 11000, 100), CYC_DISK_SWAP);
  EXPECT_EQ(c.wait_write, 1);
  EXPECT_FALSE(cyc_disk_action_frame(11000, 101));
  EXPECT_EQ(g_d.current, 0);
  g_d.writing = false;
  EXPECT_TRUE(cyc_disk_action_frame(11000, 105));
  EXPECT_EQ(g_d.current, -1);
  // The delay counts from the real eject at frame 105, not from the press at frame 100.
  EXPECT_EQ(c.insert_frame, 135);
  EXPECT_TRUE(cyc_disk_action_frame(11000, 135));
  EXPECT_EQ(g_d.current, 1);
  // Direct choices.
  EXPECT_EQ(cyc_disk_action_select(20000, 200, 1), CYC_DISK_PEEK);
  EXPECT_EQ(cyc_disk_action_select(20000, 200, 5), CYC_DISK_NONE);
  // Drive empty, nothing pending: a press inserts the side after the last one in.
  g_d.current = -1;
  c.last_side = 1;
  EXPECT_EQ(cyc_disk_press(&c, 20100, 210), CYC_DISK_INSERT);
  EXPECT_EQ(c.target, 0);
  // A cartridge program: none, and the frame step does nothing.
  g_d.count = 0;
  EXPECT_EQ(cyc_disk_press(&c, 30000, 300), CYC_DISK_NONE);
  EXPECT_FALSE(cyc_disk_action_frame(30000, 400));
  c = saved;
}

TEST(DiskButton, HostPart) {
  g_d = Drive{};
  CycDiskControl& c = *cyc_disk_control();
  const CycDiskControl saved = c;
  c = fake_control();
  // Sets up a swap halfway through by hand: drive empty, side 1 due at frame 345.
  g_d.current = -1;
  c.target = 1;
  c.insert_frame = 345;
  c.last_side = 0;
  g_disk_last_action_side = 0;
  // One byte larger than the 40-byte state, so the load with length 41 below stays inside the
  // buffer.
  u8 buf[41] = {};
  ASSERT_EQ(cyc_disk_action_state_save(buf, sizeof buf), 40u);
  // Overwrites the saved values, so the checks below can tell a refused load from a successful
  // one.
  c.target = -1;
  c.insert_frame = 0;
  EXPECT_FALSE(cyc_disk_action_state_load(buf, 39, true));
  EXPECT_FALSE(cyc_disk_action_state_load(buf, 41, true));
  u8 v2[40];
  memcpy(v2, buf, 40);
  // Changing the first byte alone is enough for the load to be refused, even at the right length.
  v2[0] = 2;
  EXPECT_FALSE(cyc_disk_action_state_load(v2, 40, true));
  // None of the three refused loads may touch the control.
  EXPECT_EQ(c.target, -1);
  // The state saved mid-swap loads and completes the swap.
  ASSERT_TRUE(cyc_disk_action_state_load(buf, 40, true));
  EXPECT_EQ(c.target, 1);
  EXPECT_EQ(c.insert_frame, 345);
  EXPECT_TRUE(cyc_disk_action_frame(0, 345));
  EXPECT_EQ(g_d.current, 1);
  c = saved;
  g_disk_last_action_side = -1;
}

}  // namespace

// The menu's disk rows on a running synthetic disk program, through the
// real disk-button controller and disk assistance; the rows' texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fds/cyc_disk_control.h"
#include "core/fds/cyc_fds_hle.h"
#include "core/cart/cyc_cart.h"
#include "core/cyc_cpu.h"
#include "core/cyc_machine.h"
#include "core/cyc_run.h"
#include "tests/host/menu/ui_fixture.h"
#include "tests/tools/fds_material.h"

using namespace uitest;

namespace fm = fds_material;

namespace {

// The synthetic two-sided disk (swap.fds) running on the synthetic BIOS.
class DiskRows : public ::testing::Test {
 protected:
  // Starts a real disk program, puts the controller and the disk assistance into a known state,
  // then builds the menu on top. The order matters: the assistance needs the side count of the
  // loaded image, and the menu's rows are built for a running drive.
  void SetUp() override {
    g_fds_side_count = s_sides;  // the set of the previous test, so the load frees it
    const std::vector<u8> bios = fm::bios(true);
    // Two sides, each with a program made with the number of the other one: side 0 gets 1 and side
    // 1 gets 0.
    const std::vector<u8> image = fm::headered({fm::side(fm::program_blocks(fm::swap_program(1), 0), false),
                                                fm::side(fm::program_blocks(fm::swap_program(0), 1), false)});
    CycFdsOptions o = {};
    o.boot_side = 0;
    ASSERT_TRUE(cyc_fds_load_image(image.data(), image.size(), &o));
    ASSERT_TRUE(cyc_fds_cart_load(bios.data()));
    s_sides = g_fds_side_count;
    g_fds_hle = CycFdsHle{};
    cyc_machine_power_on(0);
    // Clears registers left by the previous test. It must come before the next line, since it
    // would wipe the reset requests too.
    g_cyc_cpu = CycCpu{};
    g_cyc_cpu.reset_active = g_cyc_cpu.reset_request = 1;
    // Gives the reset and the program ten frames to run before the drive is used.
    for (int i = 0; i < 10; i++) cyc_run_frame();
    CycDiskControl* c = cyc_disk_control();
    // The controller is shared by all tests, so a swap left pending would go on in this one. -1
    // means that no side is waiting to go in.
    c->target = -1;
    c->wait_write = 0;
    c->shown = 0;
    g_disk_last_action_side = -1;
    CycFdsHleSources& src = g_fds_hle_sources;
    src = CycFdsHleSources{-1, -1, -1, -1, -1, -1, -1, -1, 1, 0, 0, 0};
    g_fds_hle_anchor = cyc_fds_hle_toml_load(nullptr, fm::k_bios_crc);
    // A zero anchor means that none was found for this BIOS.
    src.anchor_known = g_fds_hle_anchor != 0;
    src.side_count = g_fds_side_count;
    src.readable_sides = cyc_fds_hle_readable_sides();
    // Works out the active assistance from the sources above, so it has to follow them.
    cyc_fds_hle_apply();
    ASSERT_NE(build(2), nullptr);
    g_world.ms = 5000;
  }
  void TearDown() override {
    teardown();
    g_disk_last_action_side = -1;
  }
  // Lets DiskTexts use the protected find below.
  friend class DiskTexts;
  // Returns a pointer into the menu's own rows, good until teardown. Tests keep it across
  // cyc_ui_refresh_texts and read the new text through it. An unknown id fails the test and gives
  // null.
  static const CycMenuSetting* find(const char* id) {
    CycMenu* m = g_cyc_ui_menu;
    for (u64 i = 0; i < m->row_count; i++)
      if (strcmp(m->rows[i].id, id) == 0) return &m->rows[i];
    ADD_FAILURE() << id;
    return nullptr;
  }
  // Static because gtest makes a new fixture object for each test, while the loaded sides remain.
  // It is 0 before the first load.
  static inline u32 s_sides = 0;
};

// Choosing a side takes the disk out at once and puts the new one in 30 frames later. In between,
// the row already shows the side that was chosen.
TEST_F(DiskRows, ChoosingASideSwapsThroughTheController) {
  const CycMenuSetting* side = find("cyc.disk.side");
  int v = 9;
  ASSERT_EQ(g_fds_current_side, 0);
  EXPECT_EQ(cyc_ui_get_value(nullptr, side, &v), 1);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(cyc_ui_set_value(nullptr, side, 1), 1);
  EXPECT_EQ(g_fds_current_side, -1);  // out at once
  EXPECT_EQ(cyc_disk_control()->target, 1);
  EXPECT_EQ(cyc_ui_get_value(nullptr, side, &v), 1);
  EXPECT_EQ(v, 1);  // the target while the swap is pending
  cyc_ui_refresh_texts();
  EXPECT_STREQ(side->help, "Swapping: the drive is empty for a moment.");
  CycDiskStatus st;
  EXPECT_TRUE(cyc_disk_status(cyc_disk_control(), g_world.ms, &st));
  EXPECT_EQ(st.target_side, 1);
  // 30 frames later side 1 is in.
  for (i32 f = 78; f <= 107; f++) {
    // Machine and controller advance together, one frame for each pass. The fake clock stands
    // still, so the delay is counted in frames, 78 to 107.
    cyc_run_frame();
    cyc_disk_action_frame(g_world.ms, f);
  }
  EXPECT_EQ(g_fds_current_side, 1);
  EXPECT_EQ(cyc_ui_get_value(nullptr, side, &v), 1);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(cyc_ui_set_value(nullptr, side, 7), 0);  // no such side
  // "Empty" ejects.
  EXPECT_EQ(cyc_ui_set_value(nullptr, side, -1), 1);
  EXPECT_EQ(g_fds_current_side, -1);
  // The side taken out is remembered, for the eject row to offer it again.
  EXPECT_EQ(g_disk_last_action_side, 1);
}

// With the drive empty the eject row does one of two things: it cancels a swap that is still
// pending, or with none pending it puts a disk in.
TEST_F(DiskRows, EjectWithTheDriveEmptyCancelsAPendingSwap) {
  const CycMenuSetting* eject = find("cyc.disk.eject");
  ASSERT_EQ(cyc_ui_set_value(nullptr, find("cyc.disk.side"), 1), 1);
  ASSERT_EQ(g_fds_current_side, -1);
  EXPECT_EQ(cyc_ui_run_action(nullptr, eject), 1);
  EXPECT_EQ(cyc_disk_control()->target, -1);
  // 43 frames, more than the 30 a swap takes, so a swap that was not cancelled would have finished
  // by now.
  for (i32 f = 78; f <= 120; f++) cyc_disk_action_frame(g_world.ms, f);
  EXPECT_EQ(g_fds_current_side, -1);  // nothing went in
  // Now the last side acted on goes in.
  cyc_ui_refresh_texts();
  // Side 0 is "DISK 1 SIDE A". It was the side taken out when side 1 was chosen, and the cancelled
  // swap did not replace it.
  EXPECT_STREQ(eject->label, "Insert DISK 1 SIDE A");
  EXPECT_EQ(cyc_ui_run_action(nullptr, eject), 1);
  EXPECT_EQ(g_fds_current_side, 0);
}

// One set call must change three things together: the saved setting, the status text and the
// working state in g_fds_hle. 1 turns the swap on, -1 is stored as it is and turns it off here,
// and 2 is refused.
TEST_F(DiskRows, AssistSwitchChangesTheStatus) {
  const CycMenuSetting* hle = find("cyc.hle.0");
  EXPECT_STREQ(g_fds_hle_status, "HLE OFF");
  EXPECT_EQ(cyc_ui_set_value(nullptr, hle, 1), 1);
  EXPECT_EQ(g_settings.AutoSwap, 1);
  EXPECT_STREQ(g_fds_hle_status, "HLE SWAP");
  EXPECT_EQ(g_fds_hle.auto_swap, 1);
  EXPECT_EQ(cyc_ui_set_value(nullptr, hle, -1), 1);
  EXPECT_EQ(g_settings.AutoSwap, -1);
  EXPECT_STREQ(g_fds_hle_status, "HLE OFF");
  EXPECT_EQ(cyc_ui_set_value(nullptr, hle, 2), 0);
}

}  // namespace

namespace {

// The texts of each drive state: a four-sided drive behind the controller's
// callbacks, its pending swap in the controller's own fields.
struct FakeDrive {
  i32 current = 0;
  u8 motor = 0;
  // Null means that there is no save status. Otherwise it points to a string owned by the test
  // case.
  const char* save = nullptr;
};
// Global because the controller's callbacks are plain functions without captures.
FakeDrive g_drive;

// Swaps the shared controller's four callbacks for ones that read g_drive, so any drive state can
// be shown without a running machine.
class DiskTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    CycDiskControl* c = cyc_disk_control();
    // The whole controller is copied before the first change. TearDown puts it back, otherwise
    // DiskRows would go on using the fake drive.
    saved_ = *c;
    g_drive = FakeDrive{};
    c->current_side = [](u64) { return g_drive.current; };
    c->side_count = [](u64) { return 4; };
    c->motor_on = [](u64) { return g_drive.motor != 0; };
    c->save_status = [](u64) { return g_drive.save; };
    c->target = -1;
    c->wait_write = 0;
    g_fds_hle_resolved = CycFdsHleResolved{};
    ASSERT_NE(build(4), nullptr);
  }
  void TearDown() override {
    teardown();
    *cyc_disk_control() = saved_;
    g_disk_last_action_side = -1;
  }
  static const CycMenuSetting* find(const char* id) { return DiskRows::find(id); }
  CycDiskControl saved_;
};

// A write waited for comes before a pending swap, though both are set in the first case. Sides are
// named two to a disk: 3 is disk 3 / 2 + 1 = 2, side B. A last side of 6 with four sides wraps to
// 2, which is "DISK 2 SIDE A". An empty save status is left out like a null one.
TEST_F(DiskTexts, TextsOfEachDriveState) {
  const struct {
    const char* name;
    i32 current, target, last;
    u8 wait, motor;
    const char* save;
    const char* help;
    const char* eject;
  } cases[] = {
      {"write waited for", 0, 1, 0, 1, 1, nullptr, "Waiting for the disk write to finish.", "Eject the disk"},
      {"swap pending", -1, 1, 0, 0, 0, nullptr, "Swapping: the drive is empty for a moment.", "Eject the disk"},
      {"drive empty", -1, -1, 3, 0, 0, nullptr, "The drive is empty.", "Insert DISK 2 SIDE B"},
      {"drive empty, nothing acted on", -1, -1, -1, 0, 0, nullptr, "The drive is empty.", "Insert NO DISK"},
      {"last side past the count", -1, -1, 6, 0, 0, nullptr, "The drive is empty.", "Insert DISK 2 SIDE A"},
      {"motor with a save status", 2, -1, 0, 0, 1, "saved 1 side", "Motor on. Save: saved 1 side", "Eject the disk"},
      {"motor off, empty save status", 2, -1, 0, 0, 0, "", "Motor off.", "Eject the disk"},
  };
  for (const auto& c : cases) {
    g_drive.current = c.current;
    g_drive.motor = c.motor;
    g_drive.save = c.save;
    cyc_disk_control()->target = c.target;
    cyc_disk_control()->wait_write = c.wait;
    g_disk_last_action_side = c.last;
    // The texts are stored in the rows, so a change of the drive shows only after this call.
    cyc_ui_refresh_texts();
    EXPECT_STREQ(find("cyc.disk.side")->help, c.help) << c.name;
    EXPECT_STREQ(find("cyc.disk.eject")->label, c.eject) << c.name;
  }
}

// A refusal replaces the whole help with its reason. Otherwise the text names where the value came
// from: "settings" and "game.toml" get their own wording, while "cli" is shown as it is.
TEST_F(DiskTexts, AssistHelpTexts) {
  CycFdsHleResolved& r = g_fds_hle_resolved;
  r.auto_refused = 1;
  r.auto_reason = "the image has one side";
  r.fast_on = 1;
  r.fast_source = "settings";
  cyc_ui_refresh_texts();
  EXPECT_STREQ(find("cyc.hle.0")->help, "Unavailable: the image has one side.");
  EXPECT_STREQ(find("cyc.hle.1")->help, "Run disk loads at full speed. Now on (your setting).");
  // Assigns through the reference, so this clears the global itself, including the refusal.
  r = CycFdsHleResolved{};
  r.auto_source = "game.toml";
  r.fast_source = "cli";
  cyc_ui_refresh_texts();
  EXPECT_STREQ(find("cyc.hle.0")->help, "Put in the side the game asks for. Now off (the game's default).");
  EXPECT_STREQ(find("cyc.hle.1")->help, "Run disk loads at full speed. Now off (cli).");
  // Opening the menu refreshes them.
  r.fast_on = 1;
  // fast_on changed with no refresh after it, so the help still says "off" until this call opens
  // the menu.
  cyc_ui_toggle_menu();
  EXPECT_STREQ(find("cyc.hle.1")->help, "Run disk loads at full speed. Now on (cli).");
}

}  // namespace

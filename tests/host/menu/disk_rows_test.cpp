// The menu's disk rows and disk texts against a fake disk-button controller
// and fake disk assistance, defined here in place of the real modules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/menu/cyc_menu_disk_standins.h"
#include "tests/host/menu/ui_fixture.h"

using namespace uitest;

namespace {

struct FakeDrive {
  i32 current = 0;
  u8 motor = 0;
  const char* save = nullptr;
  bool visible = false;
  CycDiskAction run_result = CYC_DISK_PEEK;
  std::vector<std::string> calls;
};
FakeDrive g_drive;
CycDiskControl g_control;

}  // namespace

CycFdsHleResolved g_fds_hle_resolved;
char g_fds_hle_status[48];

CycDiskControl* cyc_disk_control() { return &g_control; }

bool cyc_disk_status(CycDiskControl* c, u64, CycDiskStatus* out) {
  *out = CycDiskStatus{};
  out->visible = g_drive.visible;
  out->swap_pending = c->target >= 0;
  out->waiting_for_write = c->wait_write;
  out->current_side = g_drive.current;
  out->target_side = c->target;
  out->side_count = (i32)g_fds_side_count;
  out->motor_on = g_drive.motor;
  out->save_status = g_drive.save;
  return out->visible;
}

CycDiskAction cyc_disk_action_run(u64 ms, i32 frame) {
  g_drive.calls.push_back("run " + std::to_string(ms) + " " + std::to_string(frame));
  g_drive.visible = true;
  return g_drive.run_result;
}

CycDiskAction cyc_disk_action_select(u64 ms, i32 frame, i32 side) {
  g_drive.calls.push_back("select " + std::to_string(ms) + " " + std::to_string(frame) + " " + std::to_string(side));
  if (side >= (i32)g_fds_side_count) return CYC_DISK_NONE;
  if (side == g_drive.current) return CYC_DISK_PEEK;
  g_control.target = side;
  if (g_drive.current < 0) return CYC_DISK_INSERT;
  g_disk_last_action_side = g_drive.current;
  g_drive.current = -1;
  return CYC_DISK_SWAP;
}

bool cyc_disk_eject(i32 frame) {
  g_drive.calls.push_back("eject " + std::to_string(frame));
  g_control.target = -1;
  g_control.wait_write = 0;
  if (g_drive.current < 0) return false;
  g_disk_last_action_side = g_drive.current;
  g_drive.current = -1;
  return true;
}

bool cyc_disk_insert(i32 frame, i32 side) {
  g_drive.calls.push_back("insert " + std::to_string(frame) + " " + std::to_string(side));
  g_control.target = -1;
  g_control.wait_write = 0;
  if (g_drive.current >= 0 || side < 0 || side >= (i32)g_fds_side_count) return false;
  g_drive.current = g_disk_last_action_side = side;
  return true;
}

void cyc_fds_hle_toggle(u32 index, i32 value) {
  g_drive.calls.push_back("hle " + std::to_string(index) + " " + std::to_string(value));
  if (index == 0) g_fds_hle_resolved.auto_on = value == 1;
  snprintf(g_fds_hle_status, sizeof g_fds_hle_status, "HLE%s", g_fds_hle_resolved.auto_on ? " SWAP" : " OFF");
}

namespace {

class DiskRows : public ::testing::Test {
 protected:
  void SetUp() override {
    g_drive = FakeDrive{};
    g_control = CycDiskControl{};
    g_control.target = -1;
    g_disk_last_action_side = -1;
    g_fds_hle_resolved = CycFdsHleResolved{};
    ASSERT_NE(build(4), nullptr);
    g_world.ms = 5000;
    g_drive.calls.clear();
  }
  void TearDown() override {
    teardown();
    g_disk_last_action_side = -1;
  }
  static const CycMenuSetting* find(const char* id) {
    CycMenu* m = g_cyc_ui_menu;
    for (u64 i = 0; i < m->row_count; i++)
      if (strcmp(m->rows[i].id, id) == 0) return &m->rows[i];
    ADD_FAILURE() << id;
    return nullptr;
  }
};

TEST_F(DiskRows, TextsOfEachDriveState) {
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
    g_control.target = c.target;
    g_control.wait_write = c.wait;
    g_disk_last_action_side = c.last;
    cyc_ui_refresh_texts();
    EXPECT_STREQ(find("cyc.disk.side")->help, c.help) << c.name;
    EXPECT_STREQ(find("cyc.disk.eject")->label, c.eject) << c.name;
  }
}

TEST_F(DiskRows, AssistHelpTexts) {
  CycFdsHleResolved& r = g_fds_hle_resolved;
  r.auto_refused = 1;
  r.auto_reason = "the image has one side";
  r.fast_on = 1;
  r.fast_source = "settings";
  cyc_ui_refresh_texts();
  EXPECT_STREQ(find("cyc.hle.0")->help, "Unavailable: the image has one side.");
  EXPECT_STREQ(find("cyc.hle.1")->help, "Run disk loads at full speed. Now on (your setting).");
  r = CycFdsHleResolved{};
  r.auto_source = "game.toml";
  r.fast_source = "cli";
  cyc_ui_refresh_texts();
  EXPECT_STREQ(find("cyc.hle.0")->help, "Put in the side the game asks for. Now off (the game's default).");
  EXPECT_STREQ(find("cyc.hle.1")->help, "Run disk loads at full speed. Now off (cli).");
  // Opening the menu refreshes them.
  r.fast_on = 1;
  cyc_ui_toggle_menu();
  EXPECT_STREQ(find("cyc.hle.1")->help, "Run disk loads at full speed. Now on (cli).");
}

TEST_F(DiskRows, ChoosingASideSwapsThroughTheController) {
  const CycMenuSetting* side = find("cyc.disk.side");
  int v = 9;
  EXPECT_EQ(cyc_ui_get_value(nullptr, side, &v), 1);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(cyc_ui_set_value(nullptr, side, 1), 1);
  EXPECT_EQ(g_drive.calls, (std::vector<std::string>{"select 5000 77 1"}));
  EXPECT_EQ(cyc_ui_get_value(nullptr, side, &v), 1);
  EXPECT_EQ(v, 1);  // the target while the swap is pending
  cyc_ui_refresh_texts();
  EXPECT_STREQ(side->help, "Swapping: the drive is empty for a moment.");
  EXPECT_EQ(cyc_ui_set_value(nullptr, side, 7), 0);  // the controller says "none"
  // "Empty" ejects.
  g_control.target = -1;
  g_drive.current = 2;
  g_drive.calls.clear();
  EXPECT_EQ(cyc_ui_set_value(nullptr, side, -1), 1);
  EXPECT_EQ(g_drive.calls, (std::vector<std::string>{"eject 77"}));
  EXPECT_EQ(cyc_ui_get_value(nullptr, side, &v), 1);
  EXPECT_EQ(v, -1);
}

TEST_F(DiskRows, EjectRow) {
  const CycMenuSetting* eject = find("cyc.disk.eject");
  // Drive empty with a swap pending: the swap is cancelled.
  g_drive.current = -1;
  g_control.target = 2;
  g_control.wait_write = 1;
  EXPECT_EQ(cyc_ui_run_action(nullptr, eject), 1);
  EXPECT_EQ(g_control.target, -1);
  EXPECT_EQ(g_control.wait_write, 0);
  EXPECT_TRUE(g_drive.calls.empty());
  // Drive empty, nothing pending: the last side acted on goes in.
  g_disk_last_action_side = 5;
  EXPECT_EQ(cyc_ui_run_action(nullptr, eject), 1);
  EXPECT_EQ(g_drive.calls, (std::vector<std::string>{"insert 77 1"}));
  // A side in: it comes out.
  g_drive.calls.clear();
  EXPECT_EQ(cyc_ui_run_action(nullptr, eject), 1);
  EXPECT_EQ(g_drive.calls, (std::vector<std::string>{"eject 77"}));
  EXPECT_EQ(g_drive.current, -1);
}

TEST_F(DiskRows, NextSideShowsTheStatusFirst) {
  const CycMenuSetting* next = find("cyc.disk.next");
  g_drive.run_result = CYC_DISK_SWAP;
  EXPECT_EQ(cyc_ui_run_action(nullptr, next), 1);
  EXPECT_EQ(g_drive.calls, (std::vector<std::string>{"run 5000 77", "run 5000 77"}));
  g_drive.calls.clear();
  g_drive.run_result = CYC_DISK_NONE;
  EXPECT_EQ(cyc_ui_run_action(nullptr, next), 0);  // visible now: one press
  EXPECT_EQ(g_drive.calls.size(), 1u);
}

TEST_F(DiskRows, AssistSwitchChangesTheStatus) {
  const CycMenuSetting* hle = find("cyc.hle.0");
  EXPECT_EQ(cyc_ui_set_value(nullptr, hle, 1), 1);
  EXPECT_EQ(g_settings.AutoSwap, 1);
  EXPECT_STREQ(g_fds_hle_status, "HLE SWAP");
  EXPECT_EQ(cyc_ui_set_value(nullptr, hle, -1), 1);
  EXPECT_EQ(g_settings.AutoSwap, -1);
  EXPECT_EQ(cyc_ui_set_value(nullptr, hle, 2), 0);
  EXPECT_EQ(g_drive.calls, (std::vector<std::string>{"hle 0 1", "hle 0 -1"}));
  int v = 0;
  EXPECT_EQ(cyc_ui_get_value(nullptr, find("cyc.hle.1"), &v), 1);
  EXPECT_EQ(v, g_settings.FastLoad);
  // Stepping the row right from "Game default" through the menu goes to "On".
  CycMenu* m = g_cyc_ui_menu;
  cyc_ui_toggle_menu();
  cyc_menu_command(CYC_MENU_CMD_DOWN, false);
  cyc_menu_command(CYC_MENU_CMD_ACCEPT, false);  // Opciones
  cyc_menu_command(CYC_MENU_CMD_DOWN, false);
  cyc_menu_command(CYC_MENU_CMD_DOWN, false);
  cyc_menu_command(CYC_MENU_CMD_ACCEPT, false);  // Gráficos
  ASSERT_STREQ(m->path, "Opciones/Gráficos");
  for (int i = 0; i < 6; i++) cyc_menu_command(CYC_MENU_CMD_DOWN, false);
  const CycMenuSetting* r;
  cyc_menu_row_at(m, m->current_row, &r, nullptr, nullptr);
  ASSERT_NE(r, nullptr);
  ASSERT_STREQ(r->id, "cyc.hle.0");
  cyc_menu_command(CYC_MENU_CMD_RIGHT, false);
  EXPECT_EQ(g_settings.AutoSwap, 1);
  EXPECT_STREQ(m->status_text, "Saved");
  EXPECT_EQ(g_world.persists, 1);
}

}  // namespace

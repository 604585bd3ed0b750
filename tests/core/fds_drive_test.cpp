// The adapter's drive and registers, driven cycle by cycle without a CPU:
// register gates, timer IRQ, motor and rewind timing, marks, data IRQ, both
// CRC forms, written bytes, write protect, end of side, $4033.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/cart/cyc_cart.h"
#include "core/cyc_event.h"
#include "core/cyc_machine.h"
#include "core/fds/cyc_fds.h"
#include "tests/tools/fds_material.h"

namespace fm = fds_material;

namespace {

struct Drive : testing::Test {
  CycFdsDrive& d = g_cyc_cart.fds_drive;

  // A one-side disk (the demo's blocks) in the drive; the adapter powered on.
  void load(u32 profile, u8 write_protect = 0, u32 write_at = 0, i32 boot = 0) {
    const std::vector<u8> img = fm::headered({fm::side(fm::demo_blocks(), false)});
    CycFdsOptions o = {};
    o.profile = profile;
    o.write_protect = write_protect;
    o.write_at = write_at;
    o.boot_side = boot;
    ASSERT_TRUE(cyc_fds_load_image(img.data(), img.size(), &o));
    const std::vector<u8> bios = fm::bios();
    ASSERT_TRUE(cyc_fds_cart_load(bios.data()));
    cyc_machine_power_on(0);
    cyc_fds_drive_cycle();  // motor off: the head is at its end, so turning it on rewinds
  }
  u8 rd(u16 a, u8 bus = 0) {
    u8 v = bus;
    EXPECT_TRUE(cyc_fds_read_reg(a, &v));
    return v;
  }
  void cycles(u32 n) {
    for (u32 i = 0; i < n; i++) cyc_fds_drive_cycle();
  }
  const CycEvent& last() { return g_cyc_events[(g_cyc_events_total - 1) & (CYC_EVENT_CAPACITY - 1)]; }
  u64 count(u32 kind) { return g_cyc_event_totals[kind]; }
  // Runs to the next transfer step.
  void step() {
    const u32 p = d.position;
    for (int i = 0; i < 200000 && d.position == p && d.motor_on; i++) cyc_fds_drive_cycle();
  }
  const u8* track() { return g_fds_sides[0].live; }
};

TEST_F(Drive, ResetAndRegisterGates) {
  load(0);
  EXPECT_EQ(d.disk_regs, 1);
  EXPECT_EQ(d.sound_regs, 1);
  EXPECT_EQ(g_cyc_cart.mirroring, 1);
  EXPECT_EQ(g_cyc_cart.fds_audio.master_speed, 0xE8);
  cyc_fds_write_reg(0x4023, 0x00);  // disk registers off
  cyc_fds_write_reg(0x4026, 0x55);
  EXPECT_EQ(d.ext_out, 0);
  u8 v = 0x12;
  EXPECT_FALSE(cyc_fds_read_reg(0x4030, &v));
  EXPECT_EQ(v, 0x12);
  cyc_fds_write_reg(0x4020, 0x34);  // $4020-$4023 still work
  cyc_fds_write_reg(0x4021, 0x12);
  EXPECT_EQ(d.irq_reload, 0x1234);
  cyc_fds_write_reg(0x4022, 0x02);  // no timer without the disk registers
  EXPECT_EQ(d.irq_enabled, 0);
  cyc_fds_write_reg(0x4023, 0x03);
  cyc_fds_write_reg(0x4025, 0x08);  // bit 3: horizontal
  EXPECT_EQ(g_cyc_cart.mirroring, 0);
}

TEST_F(Drive, TimerIrqRepeatAndAck) {
  load(0);
  cyc_fds_write_reg(0x4020, 2);
  cyc_fds_write_reg(0x4021, 0);
  cyc_fds_write_reg(0x4022, 0x03);  // enabled, repeating
  cycles(2);
  EXPECT_EQ(d.timer_irq, 0);
  cycles(1);
  EXPECT_EQ(d.timer_irq, 1);
  EXPECT_EQ(d.irq_enabled, 1);
  const u8 s = rd(0x4030);
  EXPECT_EQ(s & 1, 1);
  EXPECT_EQ(d.timer_irq, 0);
  EXPECT_EQ(last().kind, CYC_EV_FDS_READ);
  cycles(3);
  EXPECT_EQ(d.timer_irq, 1);
  cyc_fds_write_reg(0x4022, 0x00);  // stop: acknowledged
  EXPECT_EQ(d.timer_irq, 0);
  cyc_fds_write_reg(0x4022, 0x02);  // one shot
  cycles(3);
  EXPECT_EQ(d.irq_enabled, 0);
}

TEST_F(Drive, NoSideMotorOnStatusAndNothingMoves) {
  load(0, 0, 0, -1);
  cyc_fds_write_reg(0x4025, 0x05);
  cycles(1000);
  EXPECT_EQ(rd(0x4032, 0xA8), 0xA8 | 0x07);
  EXPECT_EQ(count(CYC_EV_FDS_REWIND), 0u);
  EXPECT_EQ(d.position, 0u);
}

TEST_F(Drive, RewindTimingLeadInMarkAndDataIrq) {
  load(0);
  cyc_fds_write_reg(0x4025, 0xC5);  // motor, read, rw_start, IRQ
  cycles(1);
  EXPECT_EQ(count(CYC_EV_FDS_REWIND), 1u);
  EXPECT_EQ(d.delay, 50000u);
  EXPECT_EQ(g_fds_hle.seeking, 1);
  cycles(50000);
  EXPECT_EQ(count(CYC_EV_FDS_READY), 0u);
  cycles(1);  // 50,001 cycles after the rewind
  EXPECT_EQ(count(CYC_EV_FDS_READY), 1u);
  EXPECT_EQ(d.position, 1u);
  EXPECT_EQ(g_fds_hle.seeking, 0);
  // Lead-in zeros: no mark, no transfer; one byte every 150 cycles.
  cycles(150 * 10);
  EXPECT_EQ(d.position, 11u);
  EXPECT_EQ(d.transfer, 0);
  EXPECT_EQ(d.gap_ended, 0);
  while (d.position < 3538) step();
  EXPECT_EQ(d.gap_ended, 1);
  EXPECT_EQ(d.transfer, 1);
  EXPECT_EQ(d.read_data, 0x80);
  EXPECT_EQ(d.disk_irq, 0);  // no IRQ for the mark
  step();
  EXPECT_EQ(d.read_data, 0x01);  // block code
  EXPECT_EQ(d.disk_irq, 1);
  // $4030 acknowledges both and tells which were set.
  d.timer_irq = 0;
  EXPECT_EQ(rd(0x4030) & 2, 2);
  EXPECT_EQ(d.transfer, 0);
  EXPECT_EQ(d.disk_irq, 0);
  bool acked = false;
  for (u64 i = 1; i <= 3 && i <= g_cyc_events_total; i++) {
    const CycEvent& e = g_cyc_events[(g_cyc_events_total - i) & (CYC_EVENT_CAPACITY - 1)];
    if (e.kind == CYC_EV_FDS_ACK) {
      acked = true;
      EXPECT_EQ(e.b, 2u);
    }
  }
  EXPECT_TRUE(acked);
}

TEST_F(Drive, ReadCrcReachesZeroInBothForms) {
  for (u32 profile : {0u, 2u}) {
    SCOPED_TRACE(profile);
    load(profile);
    cyc_fds_write_reg(0x4025, 0x45);
    while (d.position < 3538) step();  // past the mark
    for (int i = 0; i < 56 + 2; i++) step();
    cyc_fds_write_reg(0x4025, 0x55);  // check at the next byte
    step();
    EXPECT_EQ(d.crc, 0);
    EXPECT_EQ(d.bad_crc, 0);
    EXPECT_EQ(last().kind, CYC_EV_FDS_BYTE);
  }
  // A damaged byte is reported in $4030 under "hardware" only.
  for (u32 profile : {0u, 2u}) {
    load(profile);
    g_fds_sides[0].live[3540] ^= 0xFF;
    cyc_fds_write_reg(0x4025, 0x45);
    while (d.position < 3538) step();
    for (int i = 0; i < 58; i++) step();
    cyc_fds_write_reg(0x4025, 0x55);
    step();
    EXPECT_EQ(d.bad_crc, 1);
    EXPECT_EQ((rd(0x4030) & 0x10) != 0, profile == 2);
  }
}

// Writes a mark, a block and its CRC through the drive from `at` on.
void write_block(Drive& t, u32 at, const std::vector<u8>& block) {
  CycFdsDrive& d = t.d;
  cyc_fds_write_reg(0x4025, 0x01);  // motor, write mode, rw_start 0
  while (d.position < at) t.step();
  cyc_fds_write_reg(0x4024, 0x80);
  cyc_fds_write_reg(0x4025, 0x41);  // rw_start: the mark
  t.step();
  for (u8 b : block) {
    cyc_fds_write_reg(0x4024, b);
    t.step();
  }
  cyc_fds_write_reg(0x4025, 0x51);  // CRC bytes
  t.step();
  t.step();
  cyc_fds_write_reg(0x4025, 0x01);
  t.step();
}

TEST_F(Drive, WrittenCrcMatchesInBothFormsAndTracking) {
  const std::vector<u8> block = {0x03, 0x01, 0x02, 0x99, 0x42};
  const u16 want = cyc_fds_crc16(0x8408, block.data(), block.size());
  for (u32 profile : {0u, 1u}) {
    SCOPED_TRACE(profile);
    load(profile);
    const u32 at = 20000;
    write_block(*this, at, block);
    EXPECT_EQ(track()[at], 0x80);
    EXPECT_EQ(std::vector<u8>(track() + at + 1, track() + at + 1 + block.size()), block);
    EXPECT_EQ(track()[at + 1 + block.size()], (u8)want);
    EXPECT_EQ(track()[at + 2 + block.size()], (u8)(want >> 8));
    EXPECT_EQ(count(CYC_EV_FDS_WBLOCK), 1u);
    EXPECT_GT(g_fds_disk_writes, 0u);
    EXPECT_NE(g_fds_change_hash, 0u);
    cyc_fds_write_reg(0x4025, 0x00);  // motor off: the run ends
    cycles(1);
    EXPECT_EQ(count(CYC_EV_FDS_WRUN), 1u);
    EXPECT_EQ(g_fds_write_run, 0);
  }
}

TEST_F(Drive, WriteTwoBehindAndWriteProtect) {
  load(0, 0, 1);
  cyc_fds_write_reg(0x4024, 0x77);
  cyc_fds_write_reg(0x4025, 0x41);  // write with rw_start from the start
  cycles(1 + 50001);                // rewind, first step at position 0
  step();
  EXPECT_EQ(d.position, 2u);
  EXPECT_EQ(track()[0], 0);  // the first two positions never get a byte
  EXPECT_EQ(track()[1], 0);
  step();
  EXPECT_EQ(track()[0], 0x77);  // position 2 written at 0

  load(0, 1);
  cyc_fds_write_reg(0x4024, 0x77);
  cyc_fds_write_reg(0x4025, 0xC1);
  const std::vector<u8> before(track(), track() + 4000);
  cycles(1 + 50001);
  for (int i = 0; i < 20; i++) step();
  EXPECT_EQ(d.disk_irq, 1);  // the head still runs and transfers
  EXPECT_EQ(std::vector<u8>(track(), track() + 4000), before);
  EXPECT_EQ(g_fds_write_run, 0);
  EXPECT_EQ(rd(0x4032) & 4, 4);
}

TEST_F(Drive, EndOfSidePerProfileAndStatus4033) {
  for (u32 profile : {0u, 1u, 2u}) {
    SCOPED_TRACE(profile);
    load(profile);
    cyc_fds_write_reg(0x4025, 0x85);  // IRQ enabled, rw_start 0: no data IRQs
    d.position = 0;
    cycles(1 + 50001);
    d.position = g_fds_sides[0].live_length - 1;
    step();
    EXPECT_EQ(d.motor_on, 0);
    EXPECT_EQ(d.at_end, 1);
    EXPECT_EQ(d.disk_irq, profile != 0);
    EXPECT_EQ(count(CYC_EV_FDS_END), 1u);
    EXPECT_EQ((rd(0x4030) & 0x40) != 0, profile == 2);
    cyc_fds_write_reg(0x4026, 0x41);
    cyc_fds_write_reg(0x4025, 0x00);
    EXPECT_EQ(rd(0x4033), profile == 2 ? 0xC1 : 0x41);
    cyc_fds_write_reg(0x4025, 0x02);
    EXPECT_EQ(rd(0x4033), 0x41);
  }
}

}  // namespace

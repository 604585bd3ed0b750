// The section registry with its "MOD " sections, the host hook's failures,
// the "cyc.background" section and the state events.
#include <gtest/gtest.h>

#include "host/cyc_runtime.h"
#include "tests/host/state_support.h"

using namespace statetest;

namespace {

// A registered section that records what it was handed.
struct Probe {
  std::vector<u8> saved = {1, 2, 3};
  int save_result = -2;  // -2: the size of `saved`
  int check_result = 1;
  int load_result = 1;
  int loads = 0;
  int last_size = -1;
  bool last_null = false;
};
// The callbacks are plain functions without a user pointer, so settings and results have to pass
// through a global.
Probe g_probe;

// Returns the forced result if one is set, otherwise the number of bytes written. When the data
// does not fit, nothing is copied and cap + 1 is returned, a size no caller can take for a
// success.
int probe_save(void* buf, int cap) {
  if (g_probe.save_result != -2) return g_probe.save_result;
  if ((int)g_probe.saved.size() > cap) return cap + 1;
  memcpy(buf, g_probe.saved.data(), g_probe.saved.size());
  return (int)g_probe.saved.size();
}
int probe_check(const void*, int) { return g_probe.check_result; }
// Records the null pointer apart from the size, because size 0 also comes with an empty section
// that was found.
int probe_load(const void* data, int size) {
  g_probe.loads++;
  g_probe.last_size = size;
  g_probe.last_null = data == nullptr;
  return g_probe.load_result;
}

class StateSections : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(boot(cyctest::ines_image(2, 1)));
    // Clears forced results and counters left by the test before.
    g_probe = Probe();
  }
  void TearDown() override { g_cyc_state_section_count = 0; }
};

TEST_F(StateSections, RegistryReplacesByNameAndHoldsThirtyTwoRows) {
  // Registered first without a load function, so the second call shows that the row is replaced
  // and not just found.
  ASSERT_TRUE(cyc_state_register_section("probe", probe_save, nullptr));
  ASSERT_TRUE(cyc_state_register_section("probe", probe_save, probe_load));
  EXPECT_EQ(g_cyc_state_section_count, 1);
  EXPECT_EQ(g_cyc_state_sections[0].load, probe_load);
  EXPECT_TRUE(cyc_state_set_section_check("probe", probe_check));
  EXPECT_FALSE(cyc_state_set_section_check("nobody", probe_check));
  // A row keeps 63 characters of the name. The second registration below passes all 80 again and
  // must still find the cut name, so the count stays at 2.
  const std::string long_name(80, 'n');
  ASSERT_TRUE(cyc_state_register_section(long_name.c_str(), nullptr, nullptr));
  EXPECT_EQ(std::string(g_cyc_state_sections[1].name), long_name.substr(0, 63));
  ASSERT_TRUE(cyc_state_register_section(long_name.c_str(), probe_save, nullptr));
  EXPECT_EQ(g_cyc_state_section_count, 2);
  // Two rows exist already; this loop fills rows 2 to 31, which makes 32. The next new name has no
  // room.
  for (int i = 2; i < 32; i++)
    ASSERT_TRUE(cyc_state_register_section(("row" + std::to_string(i)).c_str(), nullptr, nullptr));
  EXPECT_FALSE(cyc_state_register_section("one_too_many", nullptr, nullptr));
  EXPECT_TRUE(cyc_state_register_section("row5", nullptr, nullptr));  // replacing still works
}

TEST_F(StateSections, ModSectionsTravelByName) {
  cyc_state_register_section("probe", probe_save, probe_load);
  const std::vector<u8> s = write_state();
  StateFile f(s);
  const StateFile::Sec* m = f.find("MOD ");
  ASSERT_NE(m, nullptr);
  // The payload is a 64-byte name field followed by the row's own bytes: 64 + 3 = 67. The last
  // saved byte, 3, is therefore at index 66.
  ASSERT_EQ(m->data.size(), 64u + 3);
  EXPECT_EQ(std::string((const char*)m->data.data()), "probe");
  EXPECT_EQ(m->data[64 + 2], 3);
  ASSERT_EQ(read_state(s), "");
  EXPECT_EQ(g_probe.loads, 1);
  EXPECT_EQ(g_probe.last_size, 3);

  // A row that saves nothing still writes its 64-byte section; load gets size 0.
  g_probe.saved.clear();
  const std::vector<u8> empty = write_state();
  EXPECT_EQ(StateFile(empty).find("MOD ")->data.size(), 64u);
  ASSERT_EQ(read_state(empty), "");
  EXPECT_EQ(g_probe.last_size, 0);

  // Without a matching section the row gets load(null, 0); a foreign name is ignored.
  StateFile foreign(s);
  foreign.find("MOD ")->data[0] = 'Q';
  ASSERT_EQ(read_state(foreign.bytes()), "");
  EXPECT_TRUE(g_probe.last_null);
  EXPECT_EQ(g_probe.last_size, 0);

  // The last section of a name wins.
  StateFile twice(s);
  // The copy grows from 67 to 68 bytes, so its data part is 4 long. A last_size of 4 rather than 3
  // tells which of the two sections was used.
  std::vector<u8> again = twice.find("MOD ")->data;
  again.push_back(9);
  twice.add("MOD ", again);
  ASSERT_EQ(read_state(twice.bytes()), "");
  EXPECT_EQ(g_probe.last_size, 4);
}

TEST_F(StateSections, ModFailures) {
  cyc_state_register_section("probe", probe_save, probe_load);
  cyc_state_set_section_check("probe", probe_check);
  // Saved once while the probe works. The same bytes serve both cases below, so only the probe's
  // answers differ.
  const std::vector<u8> s = write_state();
  g_probe.check_result = 0;
  EXPECT_EQ(read_state(s), "mod state 'probe' is incompatible; nothing loaded");
  // The check runs before any load, so a refusal leaves the row's load function uncalled.
  EXPECT_EQ(g_probe.loads, 0);
  g_probe.check_result = 1;

  // A load that refuses after all checks passed only prints its line.
  g_probe.load_result = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(read_state(s), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[cyc state] mod 'probe' did not take its state\n");

  char err[CYC_STATE_ERR_SIZE];
  u8* out = nullptr;
  size_t size = 0;
  // One byte over the cap and a negative result are treated alike: the save fails as a whole, and
  // the output pointer stays null.
  for (int bad : {CYC_STATE_MOD_CAP + 1, -1}) {
    g_probe.save_result = bad;
    EXPECT_FALSE(cyc_state_write(&out, &size, err));
    EXPECT_STREQ(err, "mod state 'probe' does not fit; nothing saved");
    EXPECT_EQ(out, nullptr);
  }
}

// Answers 40 when asked for the size with a null buffer, but 39 when it writes. The writer must
// notice that the two differ.
size_t host_lies(void* buf, size_t) { return buf ? 39 : 40; }
bool host_any(const void*, size_t, bool) { return true; }

TEST_F(StateSections, HostSectionOfAnotherSizeFailsTheSave) {
  g_cyc_state_host_hook = {host_lies, host_any};
  char err[CYC_STATE_ERR_SIZE];
  u8* out = nullptr;
  size_t size = 0;
  EXPECT_FALSE(cyc_state_write(&out, &size, err));
  EXPECT_STREQ(err, "host section failed");
}

TEST_F(StateSections, HostPartCarriesTheFrame) {
  u8 part[40];
  g_cyc_frame = 1234;
  // A null buffer asks for the size. A buffer that is too small gets the same answer, 40, so the
  // caller has to compare the result with its own capacity.
  ASSERT_EQ(cyc_disk_action_state_save(nullptr, 0), 40u);
  ASSERT_EQ(cyc_disk_action_state_save(part, 39), 40u);
  ASSERT_EQ(cyc_disk_action_state_save(part, sizeof part), 40u);
  u32 version, frame;
  // Copied out rather than cast, since a byte array need not be aligned for u32. The version is at
  // offset 0 and the frame at offset 8.
  memcpy(&version, part, 4);
  memcpy(&frame, part + 8, 4);
  EXPECT_EQ(version, 1u);
  EXPECT_EQ(frame, 1234u);
  // With the last argument false the load only checks, and this -1 must survive; with true it also
  // applies the frame.
  g_disk_action_state_frame = -1;
  EXPECT_TRUE(cyc_disk_action_state_load(part, 40, false));
  EXPECT_EQ(g_disk_action_state_frame, -1);
  EXPECT_TRUE(cyc_disk_action_state_load(part, 40, true));
  EXPECT_EQ(g_disk_action_state_frame, 1234);
  u8 longer[41] = {};
  // The first 40 bytes are valid, so only the extra length can be the reason for the refusal.
  memcpy(longer, part, 40);
  EXPECT_FALSE(cyc_disk_action_state_load(longer, 41, false));
  EXPECT_FALSE(cyc_disk_action_state_load(part, 39, false));
}

// "cyc.background": nothing without capture; a kept picture comes back.
TEST_F(StateSections, BackgroundSection) {
  std::vector<u8> buf(CYC_STATE_BG_SIZE);
  g_cyc_ppu_bg_capture = 0;
  // A result of 0 means there is nothing to save and is no error. The check accepts a null section
  // of size 0 for the same reason.
  EXPECT_EQ(cyc_present_bg_state_save(buf.data(), (int)buf.size()), 0);
  EXPECT_EQ(cyc_present_bg_state_check(nullptr, 0), 1);
  g_cyc_ppu_bg_capture = 1;
  g_cyc_bg_picture_done = 0;
  EXPECT_EQ(cyc_present_bg_state_save(buf.data(), (int)buf.size()), 0);
  g_cyc_bg_picture_done = 1;
  g_cyc_bg_pipe[2] = 33;
  g_cyc_bg_picture[500] = 0x1FF;
  EXPECT_EQ(cyc_present_bg_state_save(buf.data(), (int)buf.size() - 1), -1);
  ASSERT_EQ(cyc_present_bg_state_save(buf.data(), (int)buf.size()), CYC_STATE_BG_SIZE);
  EXPECT_EQ(memcmp(buf.data(), "BG01", 4), 0);

  cyc_state_register_section("cyc.background", cyc_present_bg_state_save, cyc_present_bg_state_load);
  cyc_state_set_section_check("cyc.background", cyc_present_bg_state_check);
  const std::vector<u8> s = write_state();
  // The saved values are wiped so that they can only come back from the file. g_cyc_spr_id_map is
  // set to 5 because the load must clear it, not restore it.
  g_cyc_bg_picture[500] = 0;
  g_cyc_bg_pipe[2] = 0;
  g_cyc_spr_id_map[7] = 5;
  ASSERT_EQ(read_state(s), "");
  EXPECT_EQ(g_cyc_bg_picture[500], 0x1FF);
  EXPECT_EQ(g_cyc_bg_pipe[2], 33);
  EXPECT_EQ(g_cyc_spr_id_map[7], 0);

  struct Bad {
    size_t at;
    u8 value;
  };
  // Each entry spoils one byte of the good buffer: the tag, a pipe entry (four bytes from offset
  // 4), and the high byte of picture value 99 at 8 + 2 * 99 + 1 = 207. A 2 there makes that value
  // at least 512, past the largest allowed 0x1FF.
  for (Bad b : {Bad{0, 'X'}, Bad{4 + 3, 64}, Bad{8 + 2 * 99 + 1, 2}}) {
    std::vector<u8> d = buf;
    d[b.at] = b.value;
    EXPECT_EQ(cyc_present_bg_state_check(d.data(), (int)d.size()), 0) << b.at;
    // The load repeats the check itself and does not rely on having been called after it.
    EXPECT_EQ(cyc_present_bg_state_load(d.data(), (int)d.size()), 0) << b.at;
  }
  EXPECT_EQ(cyc_present_bg_state_check(buf.data(), (int)buf.size() - 1), 0);
  g_cyc_ppu_bg_capture = 0;
  // The buffer is still good; it is refused because the machine no longer captures the background.
  EXPECT_EQ(cyc_present_bg_state_check(buf.data(), (int)buf.size()), 0);
  g_cyc_ppu_bg_capture = 1;

  // A state without a kept picture clears it on load.
  g_cyc_bg_picture_done = 0;
  const std::vector<u8> none = write_state();
  EXPECT_EQ(StateFile(none).find("MOD ")->data.size(), 64u);
  // Set again so that the clearing by the load can be seen; without it the flag would be 0 anyway.
  g_cyc_bg_picture_done = 1;
  ASSERT_EQ(read_state(none), "");
  EXPECT_EQ(g_cyc_bg_picture_done, 0);
  EXPECT_EQ(g_cyc_bg_pipe[2], 0);
  g_cyc_ppu_bg_capture = 0;
}

// Saves, loads and refusals land in the event ring as kind 31.
TEST_F(StateSections, EventsOfKind31) {
  g_cyc_frame = 77;
  const std::vector<u8> s = write_state();
  // The total keeps growing while the ring reuses its places, so the mask turns the last event's
  // number into an index. This needs a capacity that is a power of two and at least one event.
  auto newest = [] { return g_cyc_events[(g_cyc_events_total - 1) & (CYC_EVENT_CAPACITY - 1)]; };
  CycEvent e = newest();
  EXPECT_EQ(e.kind, CYC_EV_STATE);
  // In these events a is 0 for a save, 1 for a load and 2 for a refusal; b is the frame, and
  // repeats carries the size in bytes, 0 when refused.
  EXPECT_EQ(e.a, 0);
  EXPECT_EQ(e.b, 77u);
  EXPECT_EQ(e.repeats, (u32)s.size());
  // Moved away from 77 so that the load event shows which frame it records: the one from the file,
  // not the one before the load.
  g_cyc_frame = 5;
  ASSERT_EQ(read_state(s), "");
  e = newest();
  EXPECT_EQ(e.a, 1);
  EXPECT_EQ(e.b, 77u);
  EXPECT_EQ(e.repeats, (u32)s.size());
  std::vector<u8> bad = s;
  bad[0] = 0;
  read_state(bad);
  e = newest();
  EXPECT_EQ(e.a, 2);
  EXPECT_EQ(e.repeats, 0u);
  const u64 total = g_cyc_events_total;
  // With events off, a save, a load and a refusal must all leave the total as it was.
  g_cyc_events_off = 1;
  write_state();
  read_state(s);
  read_state(bad);
  g_cyc_events_off = 0;
  EXPECT_EQ(g_cyc_events_total, total);
}

TEST(StateHashes, LayoutAndProgram) {
  // Pinned, so that a changed hash is noticed here. The row other_build in the damage tests uses a
  // value one lower as its foreign build.
  EXPECT_EQ(cyc_state_layout_hash(), 0x7AEA8EA1u);
  EXPECT_EQ(cyc_state_program_crc(), 0u);
  g_cyc_build.program_name = "abc";
  // The standard CRC-32 of "abc"; with no name set the result is 0. The name is cleared again
  // because states saved later would otherwise belong to another program.
  EXPECT_EQ(cyc_state_program_crc(), 0x352441C2u);
  g_cyc_build.program_name = nullptr;
}

}  // namespace

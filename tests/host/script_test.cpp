// Scripted input: pad script order, disk-event parsing and ordering, side
// names, the Zapper schedule and the virtual-controller script.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/cyc_bus.h"
#include "host/cyc_input.h"
#include "host/cyc_options.h"
#include "host/cyc_script.h"
#include "tests/support/test_dir.h"

namespace {

// Each test writes a small script to a temporary file, loads it and then steps the frame number by
// hand, comparing the resulting pad, disk, Zapper or controller state. The loaders fill global
// schedules and the apply calls move through them, so cyc_script_reset has to come between
// scripts; otherwise steps of one would carry over into the next. Loader messages are captured and
// compared word for word. write_temp returns a path that is unique for each call.
std::string write_temp(const std::string& text) {
  std::string path = cyctest::test_dir() + "/script_XXXXXX";
  // mkstemp replaces the XXXXXX inside the string, so path holds the real name afterwards. The
  // descriptor is closed at once because the text is written by name.
  int fd = mkstemp(&path[0]);
  close(fd);
  std::ofstream(path) << text;
  return path;
}

TEST(Script, PadStepsApplyInFileOrder) {
  cyc_script_reset();
  // Five lines count as steps. The comment, the blank line and "x 1:A", which has no frame number,
  // are passed over without failing the load.
  std::string p = write_temp("# comment\n\n10 1:A+B\n  10 2:start\n5 a\nx 1:A\n12 -\n13 3:left select junk\n");
  testing::internal::CaptureStdout();
  ASSERT_TRUE(cyc_script_load_input(p.c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "input: 5 steps, 0 disk events from " + p + "\n");
  // Nothing happens at frame 9 although "5 a" is due, because the frame-10 steps stand before it
  // in the file.
  cyc_script_apply_input(9);
  EXPECT_EQ(g_cyc_script_pads[0], 0);
  // "5 a" waits for every step before it, then applies right after them.
  cyc_script_apply_input(10);
  // A step replaces the pad's buttons rather than adding to them: "10 1:A+B" is followed at once
  // by "5 a", which leaves A alone. A step without a pad number goes to the first pad.
  EXPECT_EQ(g_cyc_script_pads[0], CYC_PAD_A);
  EXPECT_EQ(g_cyc_script_pads[1], CYC_PAD_START);
  cyc_script_reset();
  // The same first step without "5 a" behind it keeps both buttons, which shows that the later
  // line took B away above.
  std::string q = write_temp("10 1:A+B\n");
  testing::internal::CaptureStdout();
  ASSERT_TRUE(cyc_script_load_input(q.c_str()));
  testing::internal::GetCapturedStdout();
  cyc_script_apply_input(10);
  EXPECT_EQ(g_cyc_script_pads[0], CYC_PAD_A | CYC_PAD_B);
  cyc_script_reset();
  testing::internal::CaptureStdout();
  ASSERT_TRUE(cyc_script_load_input(p.c_str()));
  testing::internal::GetCapturedStdout();
  // Jumping straight to frame 11 runs the steps that were due before it, so skipped frames lose no
  // input.
  cyc_script_apply_input(11);
  EXPECT_EQ(g_cyc_script_pads[0], CYC_PAD_A);
  // "12 -" has released the first pad by now. In the frame-13 step a space joins buttons just as
  // "+" does, and the unknown word is ignored.
  cyc_script_apply_input(13);
  EXPECT_EQ(g_cyc_script_pads[0], 0);
  EXPECT_EQ(g_cyc_script_pads[2], CYC_PAD_LEFT | CYC_PAD_SELECT);
  cyc_script_reset();
}

TEST(Script, MissingFileAndBadDiskCommand) {
  cyc_script_reset();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(cyc_script_load_input("/nonexistent/script.txt"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot read /nonexistent/script.txt\n");
  std::string p = write_temp("3 DISK_WARP 1A\n");
  testing::internal::CaptureStderr();
  // Unlike an unknown button name, an unknown disk command makes the whole load fail.
  EXPECT_FALSE(cyc_script_load_input(p.c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), p + ": bad disk command: DISK_WARP 1A\n");
  cyc_script_reset();
}

TEST(Script, SideNames) {
  // A digit from 1 to 9 with a letter gives (digit - 1) * 2, plus one for B: "2A" is 2 and "9B" is
  // 17. A bare number from 0 to 255 is the side itself. Case is free after a digit, but a bare
  // letter must be upper case.
  const struct {
    const char* text;
    int side;
  } cases[] = {{"1A", 0}, {"1b", 1}, {"2A", 2}, {"9B", 17}, {"A", 0}, {"B", 1}, {"0", 0}, {"255", 255},
               {"256", -1}, {"-1", -1}, {"a", -1}, {"1C", -1}, {"0A", -1}, {"1AB", -1}, {"", -1}, {"3x", -1}};
  for (const auto& c : cases) EXPECT_EQ(cyc_script_parse_side(c.text), c.side) << c.text;
}

TEST(Script, DiskEventsAreRefusedOrSortedByFrame) {
  cyc_script_reset();
  // Refused are an unknown command, a select without a side, an action with one, a side that does
  // not parse and a command in the wrong case.
  EXPECT_FALSE(cyc_script_add_disk_event(1, "warp", nullptr));
  EXPECT_FALSE(cyc_script_add_disk_event(1, "select", nullptr));
  EXPECT_FALSE(cyc_script_add_disk_event(1, "action", "1A"));
  EXPECT_FALSE(cyc_script_add_disk_event(1, "insert", "9C"));
  EXPECT_FALSE(cyc_script_add_disk_event(1, "Eject", nullptr));
  EXPECT_TRUE(cyc_script_add_disk_event(20, "insert", ""));
  EXPECT_TRUE(cyc_script_add_disk_event(10, "DISK_EJECT", nullptr));
  EXPECT_TRUE(cyc_script_add_disk_event(20, "select", "2A"));
  EXPECT_TRUE(cyc_script_add_disk_event(10, "action", nullptr));
  ASSERT_EQ(g_cyc_disk_events.count, 4u);
  // Frame 10 comes before frame 20, and events of the same frame keep the order in which they were
  // added: eject before action, insert before select.
  const char kinds[] = {'E', 'A', 'I', 'S'};
  for (int i = 0; i < 4; i++) EXPECT_EQ(g_cyc_disk_events.items[i].kind, kinds[i]);
  EXPECT_EQ(g_cyc_disk_events.items[3].side, 2);
  EXPECT_EQ(g_cyc_disk_events.items[2].side, -1);

  // The option parser hands "--fds-event" to the same schedule.
  CycRunOptions o;
  // argv takes char*, so the arguments are writable arrays rather than string literals.
  char a0[] = "x", a1[] = "rom.nes", a2[] = "--fds-event", a3[] = "5:insert=1B";
  char* argv[] = {a0, a1, a2, a3, nullptr};
  ASSERT_EQ(cyc_options_parse(4, argv, &o, stderr), 0);
  // Parsing adds to the four events already there instead of clearing them, and frame 5 sorts to
  // the front.
  ASSERT_EQ(g_cyc_disk_events.count, 5u);
  EXPECT_EQ(g_cyc_disk_events.items[0].frame, 5);
  EXPECT_EQ(g_cyc_disk_events.items[0].side, 1);

  // With the drive empty an eject says so; an insert with no such side is refused.
  testing::internal::CaptureStdout();
  // This runs the overdue frame-5 insert as well as the frame-10 events. Its message shows f=10,
  // the frame being applied, not the frame it was scheduled for.
  cyc_script_apply_disk_events(10);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[cyc disk] f=10 eject (drive already empty)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[cyc disk] f=10 insert side 1 (refused: drive not empty or no such side)\n"),
            std::string::npos) << out;
  cyc_script_reset();
}

TEST(Script, ZapperSchedule) {
  cyc_script_reset();
  std::string good = write_temp("# aim\n0 10 20 0\n5 300 20 1 # off screen\n5 100 239 0\n");
  ASSERT_TRUE(cyc_script_load_zapper(good.c_str()));
  cyc_script_apply_zapper(0);
  EXPECT_EQ(g_cyc_zapper.x, 10);
  EXPECT_EQ(g_cyc_zapper.y, 20);
  EXPECT_EQ(g_cyc_zapper.trigger, 0);
  // Between steps the last position stays in force.
  cyc_script_apply_zapper(4);
  EXPECT_EQ(g_cyc_zapper.x, 10);
  cyc_script_apply_zapper(5);  // both frame-5 steps; the last stays in force
  EXPECT_EQ(g_cyc_zapper.x, 100);
  EXPECT_EQ(g_cyc_zapper.y, 239);
  cyc_script_reset();

  std::string off = write_temp("0 300 20 1\n");
  ASSERT_TRUE(cyc_script_load_zapper(off.c_str()));
  cyc_script_apply_zapper(0);
  // X = 300 lies past the 256-pixel picture, so both coordinates become -1, yet the trigger is
  // still kept.
  EXPECT_EQ(g_cyc_zapper.x, -1);
  EXPECT_EQ(g_cyc_zapper.y, -1);
  EXPECT_EQ(g_cyc_zapper.trigger, 1);
  cyc_script_reset();

  // In order: a trigger other than 0 or 1, a frame number that goes backwards, a fifth field, a
  // negative frame and a missing field.
  for (const char* bad : {"0 1 2 2\n", "5 1 2 0\n4 1 2 0\n", "0 1 2 0 9\n", "-1 1 2 0\n", "0 1 2\n"}) {
    std::string p = write_temp(bad);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(cyc_script_load_zapper(p.c_str())) << bad;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              p + ": Zapper input is ordered lines of FRAME X Y TRIGGER(0|1)\n");
    // A refused file leaves nothing behind, not even the valid first line of the backwards case.
    EXPECT_EQ(g_cyc_zapper_steps.count, 0u);
  }
}

// Lines longer than any fixed buffer are read whole: a long comment whose
// tail would read as "5 START" presses nothing, and a valid Zapper line
// with a long comment is taken.
TEST(Script, LongLinesAreReadWhole) {
  cyc_script_reset();
  const std::string pad = std::string(300, ' ');
  // "# " and 253 dots make 255 characters, exactly what fgets takes with a 256-byte buffer. Read
  // that way, "5 START" would begin the next piece and count as a step. The 300 blanks put B past
  // the same limit.
  std::string input = write_temp("# " + std::string(253, '.') + "5 START\n10 A" + pad + "B\n");
  testing::internal::CaptureStdout();
  ASSERT_TRUE(cyc_script_load_input(input.c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "input: 1 steps, 0 disk events from " + input + "\n");
  cyc_script_apply_input(9);
  EXPECT_EQ(g_cyc_script_pads[0], 0);
  cyc_script_apply_input(10);
  EXPECT_EQ(g_cyc_script_pads[0], CYC_PAD_A | CYC_PAD_B);
  cyc_script_reset();

  std::string zapper = write_temp("0 10 20 1 # " + std::string(400, 'x') + "\n");
  ASSERT_TRUE(cyc_script_load_zapper(zapper.c_str()));
  EXPECT_EQ(g_cyc_zapper_steps.count, 1u);
  cyc_script_reset();

  std::string vpad = write_temp("30 a" + pad + "b\n");
  // The global is given a pointer into vpad's own storage, so it is cleared before the string goes
  // out of scope.
  g_cyc_virtual_pad_path = vpad.c_str();
  ASSERT_TRUE(cyc_input_load_virtual_pad());
  ASSERT_EQ(g_cyc_virtual_pad_steps.count, 1u);
  EXPECT_EQ(g_cyc_virtual_pad_steps.items[0].buttons, 3u);  // a and b on one line
  g_cyc_virtual_pad_path = nullptr;
  cyc_script_reset();
}

TEST(Script, VirtualPadScript) {
  cyc_script_reset();
  std::string p = write_temp("30 a - b\n40 -\n50 back+start lefty-\n");
  g_cyc_virtual_pad_path = p.c_str();
  ASSERT_TRUE(cyc_input_load_virtual_pad());
  ASSERT_EQ(g_cyc_virtual_pad_steps.count, 3u);
  // The "-" ends the list, so the b after it is not taken.
  EXPECT_EQ(g_cyc_virtual_pad_steps.items[0].buttons, 1u);  // button 0 (a) only
  EXPECT_EQ(g_cyc_virtual_pad_steps.items[1].buttons, 0u);
  // Back and start are bits 4 and 6, and "lefty-" pushes axis 1 to the lowest 16-bit value.
  EXPECT_EQ(g_cyc_virtual_pad_steps.items[2].buttons, (1u << 4) | (1u << 6));
  EXPECT_EQ(g_cyc_virtual_pad_steps.items[2].axes[1], -32768);
  cyc_script_reset();

  std::string bad = write_temp("1 jump\n");
  g_cyc_virtual_pad_path = bad.c_str();
  testing::internal::CaptureStderr();
  // An unknown name fails the load here, whereas the pad script above skips one.
  EXPECT_FALSE(cyc_input_load_virtual_pad());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), bad + ": unknown controller input jump\n");
  g_cyc_virtual_pad_path = nullptr;
  cyc_script_reset();
}

}  // namespace

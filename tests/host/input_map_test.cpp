// Mapping one snapshot of keys and controllers to the two pad bytes, the
// shortcut levels and the controller choice.
#include <gtest/gtest.h>

#include <cstring>

#include "host/cyc_input.h"

namespace {

// The default B binding is the controller's X button.
enum { A = 0, X = 2, BACK = 4, START = 6, LB = 9, RB = 10, DUP = 11, DDOWN = 12, DLEFT = 13, DRIGHT = 14 };
enum { LEFTX = 0, LEFTY = 1, RT = 5 };

struct Fixture {
  CycInputSettings s;
  u8 keys[512] = {};
  char guids[8][40] = {};
  CycInputSnapshot snap = {};
  Fixture(int controllers) {
    cyc_input_defaults(&s);
    snap.keys = keys;
    snap.key_count = 512;
    snap.controller_count = controllers;
    for (int c = 0; c < 8; c++) {
      snprintf(guids[c], sizeof guids[c], "guid%d", c);
      snap.guid[c] = guids[c];
    }
  }
  CycPadFrame map() {
    CycPadFrame f;
    memset(&f, 0xCD, sizeof f);
    cyc_input_map_pads(&s, &snap, &f);
    return f;
  }
  void press(int c, int button) { snap.buttons[c] |= 1u << button; }
};

}  // namespace

TEST(InputMap, KeyboardAndDefaultAssignment) {
  Fixture fx(2);
  fx.keys[29] = 1;  // Z = A
  fx.keys[40] = 1;  // Return = Start
  fx.press(0, X);   // first controller goes to player 1 as well
  fx.press(1, DUP); // second controller is player 2's
  CycPadFrame f = fx.map();
  EXPECT_EQ(CYC_PAD_A | CYC_PAD_START | CYC_PAD_B, f.pads[0]);
  EXPECT_EQ(CYC_PAD_UP, f.pads[1]);
  EXPECT_EQ(0, f.controller[0]);
  EXPECT_EQ(1, f.controller[1]);
  for (int i = 0; i < CYC_SHORTCUT_COUNT; i++) EXPECT_EQ(0, f.shortcut_down[i]);
}

TEST(InputMap, Assignment) {
  struct Case {
    u32 src1, src2;
    const char* dev1;
    const char* dev2;
    int count;
    int want1, want2;
  } cases[] = {
      {1, 2, "", "", 2, 0, 1},
      {1, 2, "", "", 1, 0, -1},
      {1, 2, "", "guid1", 2, 0, 1},
      {1, 2, "", "guid0", 2, 1, 0},    // player 2's saved device wins over the keyboard player
      {2, 2, "guid1", "", 2, 1, 0},
      {2, 2, "missing", "", 2, 0, 1},  // unknown device: first free controller
      {1, 1, "", "", 2, 0, -1},        // a keyboard player 2 gets no controller
      {0, 2, "", "", 2, -1, 0},
      {2, 0, "", "", 0, -1, -1},
  };
  for (const Case& c : cases) {
    Fixture fx(c.count);
    fx.s.source[0] = c.src1;
    fx.s.source[1] = c.src2;
    snprintf(fx.s.device[0], 40, "%s", c.dev1);
    snprintf(fx.s.device[1], 40, "%s", c.dev2);
    i32 out[2];
    cyc_input_assign_controllers(&fx.s, &fx.snap, out);
    EXPECT_EQ(c.want1, out[0]) << c.src1 << c.src2 << c.dev1 << c.dev2 << c.count;
    EXPECT_EQ(c.want2, out[1]) << c.src1 << c.src2 << c.dev1 << c.dev2 << c.count;
  }
}

TEST(InputMap, OppositeDirectionsCancel) {
  Fixture fx(1);
  fx.keys[82] = 1;  // Up key
  fx.press(0, DDOWN);
  fx.keys[80] = 1;  // Left key
  fx.snap.axes[0][LEFTX] = 32767;  // stick right
  CycPadFrame f = fx.map();
  EXPECT_EQ(0, f.pads[0]);
  fx.keys[80] = 0;
  f = fx.map();
  EXPECT_EQ(CYC_PAD_RIGHT, f.pads[0]);
}

TEST(InputMap, DeadZoneAndStickFallback) {
  struct Case {
    int deadzone;
    int value;
    bool pressed;
  } cases[] = {{30, 9830, true}, {30, 9829, false}, {0, 1638, true},      {0, 1637, false},
               {100, 31128, true}, {100, 31127, false}, {30, -9830, true}};
  for (const Case& c : cases) {
    Fixture fx(2);
    fx.s.deadzone[1] = c.deadzone;
    fx.snap.axes[1][LEFTY] = (i16)c.value;
    CycPadFrame f = fx.map();
    u8 want = c.pressed ? (c.value > 0 ? CYC_PAD_DOWN : CYC_PAD_UP) : 0;
    EXPECT_EQ(want, f.pads[1]) << c.deadzone << " " << c.value;
  }
  // A player whose Up is bound to "lefty-" gets it from the binding only.
  Fixture fx(1);
  fx.s.bind[0][4].pad = 102;
  fx.snap.axes[0][LEFTY] = -20000;
  EXPECT_EQ(CYC_PAD_UP, fx.map().pads[0]);
  fx.s.bind[0][5].pad = 102;  // Down bound to the same direction: both set, then cancelled
  EXPECT_EQ(0, fx.map().pads[0]);
}

TEST(InputMap, ConsumingShortcutsAndChords) {
  // A key bound to A and to the menu: the menu takes it.
  Fixture fx(1);
  fx.s.shortcut[CYC_SHORTCUT_MENU].key = 29;
  fx.keys[29] = 1;
  CycPadFrame f = fx.map();
  EXPECT_EQ(1, f.shortcut_down[CYC_SHORTCUT_MENU]);
  EXPECT_EQ(0, f.pads[0]);
  // The same key as the screenshot key still presses A.
  fx.s.shortcut[CYC_SHORTCUT_MENU].key = 41;
  fx.s.shortcut[CYC_SHORTCUT_SCREENSHOT].key = 29;
  f = fx.map();
  EXPECT_EQ(1, f.shortcut_down[CYC_SHORTCUT_SCREENSHOT]);
  EXPECT_EQ(0, f.shortcut_down[CYC_SHORTCUT_MENU]);
  EXPECT_EQ(CYC_PAD_A, f.pads[0]);

  // Chord a+start for the menu: A and Start on that controller are suppressed.
  Fixture ch(1);
  ch.s.shortcut[CYC_SHORTCUT_MENU].pad = 1000 + (1 << A) + (1 << START);
  ch.press(0, A);
  ch.press(0, START);
  ch.press(0, X);
  f = ch.map();
  EXPECT_EQ(1, f.shortcut_down[CYC_SHORTCUT_MENU]);
  EXPECT_EQ(CYC_PAD_B, f.pads[0]);
  ch.snap.buttons[0] &= ~(1u << START);  // releasing one button ends the chord
  f = ch.map();
  EXPECT_EQ(0, f.shortcut_down[CYC_SHORTCUT_MENU]);
  EXPECT_EQ(CYC_PAD_A | CYC_PAD_B, f.pads[0]);

  // An axis shortcut consumes that axis code; the shortcut pass uses 16384.
  Fixture ax(1);
  ax.s.shortcut[CYC_SHORTCUT_FULLSCREEN].pad = 101;  // leftx+
  ax.snap.axes[0][LEFTX] = 16000;
  f = ax.map();
  EXPECT_EQ(0, f.shortcut_down[CYC_SHORTCUT_FULLSCREEN]);
  EXPECT_EQ(CYC_PAD_RIGHT, f.pads[0]);  // the stick still moves the pad below the shortcut threshold
  ax.snap.axes[0][LEFTX] = 16384;
  f = ax.map();
  EXPECT_EQ(1, f.shortcut_down[CYC_SHORTCUT_FULLSCREEN]);
  EXPECT_EQ(0, f.pads[0]);
}

TEST(InputMap, DiskShortcutIsRaisedAndOthersStayDown) {
  Fixture fx(1);
  fx.keys[7] = 1;          // D
  fx.keys[43] = 1;         // Tab (fast forward)
  fx.keys[65] = 1;         // F8 (save state)
  fx.snap.axes[0][RT] = 32767;
  CycPadFrame f = fx.map();
  EXPECT_EQ(1, f.shortcut_down[CYC_SHORTCUT_DISK]);
  EXPECT_EQ(0, f.shortcut_down[CYC_SHORTCUT_FAST_FORWARD]);
  EXPECT_EQ(0, f.shortcut_down[CYC_SHORTCUT_SAVE_STATE]);
  Fixture pad(1);
  pad.s.bind[0][1].pad = LB + 1;  // B on the left shoulder: the disk shortcut takes it
  pad.press(0, LB);
  f = pad.map();
  EXPECT_EQ(1, f.shortcut_down[CYC_SHORTCUT_DISK]);
  EXPECT_EQ(0, f.pads[0]);
}

TEST(InputMap, SourcesAndBadCodes) {
  Fixture fx(1);
  fx.s.source[0] = CYC_SOURCE_GAMEPAD;  // a gamepad player ignores the keyboard
  fx.keys[29] = 1;
  fx.press(0, A);
  EXPECT_EQ(CYC_PAD_A, fx.map().pads[0]);
  fx.snap.buttons[0] = 0;
  EXPECT_EQ(0, fx.map().pads[0]);
  fx.s.source[0] = CYC_SOURCE_NONE;
  fx.press(0, A);
  EXPECT_EQ(0, fx.map().pads[0]);
  // Negative codes, axes above 5 and the empty chord never press.
  Fixture bad(1);
  bad.s.source[0] = CYC_SOURCE_GAMEPAD;
  bad.s.bind[0][0].pad = -5;
  bad.s.bind[0][1].pad = 112;
  bad.s.bind[0][2].pad = 1000;
  bad.snap.buttons[0] = 0x1FFFFF;
  for (int a = 0; a < 6; a++) bad.snap.axes[0][a] = 32767;
  CycPadFrame f = bad.map();
  EXPECT_EQ(0, f.pads[0] & (CYC_PAD_A | CYC_PAD_B | CYC_PAD_SELECT));
}

// Window loop pieces that need no window: the title text, the title-screen
// cursor, the start-mode hand-off and the game-over sprite test.
#include <gtest/gtest.h>

#include <vector>

#include "host/cyc_input.h"
#include "host/cyc_window.h"

TEST(WindowTitle, Text) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"Arcade Vorn", "Arcade Vorn"},
               {"roms/Game.v2.nes", "Game.v2"},
               {"C:\\games\\vorn.nes", "vorn"},
               {"a/b\\c.d.e", "c.d"},
               {"dir/.hidden", ".hidden"},
               {"Title 1.5", "Title 1.5"},
               {"", ""}};
  for (const Case& c : cases) {
    char out[256];
    cyc_window_title_text(c.in, out);
    EXPECT_STREQ(c.out, out) << c.in;
  }
}

TEST(WindowArcade, TitleCursorAndGameplay) {
  struct Case {
    u8 y, tile, attr, x;
    int row;
    bool gameplay;
  } cases[] = {
      {127, 0xA2, 0, 0x38, 0, false}, {175, 0xA2, 0, 0x38, 3, false}, {191, 0xA2, 0, 0x38, -1, false},
      {143, 0xA2, 0, 0x39, -1, false}, {143, 0xA3, 0, 0x38, -1, false}, {100, 0x10, 0, 8, -1, true},
      {100, 0x10, 1, 8, -1, false},   {7, 0x10, 0, 8, -1, false},      {239, 0x10, 0, 8, -1, false},
      {100, 0x80, 0, 8, -1, false},   {100, 0x10, 0, 7, -1, false},    {238, 0x7F, 0xFC, 255, -1, true},
  };
  for (const Case& c : cases) {
    u8 s[4] = {c.y, c.tile, c.attr, c.x};
    EXPECT_EQ(c.row, cyc_window_title_row(s)) << (int)c.y;
    EXPECT_EQ(c.gameplay, cyc_window_gameplay_sprite(s)) << (int)c.y;
  }
}

TEST(WindowArcade, HandoffSelectsTheModeThenStarts) {
  CycHandoff h = {1, 0, false};
  bool changed;
  // Cursor on row 0, wanted mode 2: Select pulses (3 of every 8 frames).
  std::vector<u8> pads;
  for (int i = 0; i < 8; i++) pads.push_back(cyc_window_handoff_step(&h, 2, 0, 0x55, &changed));
  EXPECT_EQ((std::vector<u8>{0x20, 0x20, 0, 0, 0, 0, 0, 0x20}), pads);
  EXPECT_FALSE(h.start_pressed);
  // On the wanted row Start pulses the same way.
  pads.clear();
  for (int i = 0; i < 8; i++) pads.push_back(cyc_window_handoff_step(&h, 2, 2, 0x55, &changed));
  EXPECT_EQ((std::vector<u8>{0x10, 0x10, 0, 0, 0, 0, 0, 0x10}), pads);
  EXPECT_TRUE(h.start_pressed);
  EXPECT_EQ(1, h.state);
  // The title leaves (row -1) after Start: started, pad 1 passes through.
  EXPECT_EQ(0x55, cyc_window_handoff_step(&h, 2, -1, 0x55, &changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(2, h.state);
}

TEST(WindowArcade, HandoffTimesOutAfter720Frames) {
  CycHandoff h = {1, 0, false};
  bool changed = false;
  int frames = 0;
  while (h.state == 1 && frames < 1000) {
    u8 pad = cyc_window_handoff_step(&h, 1, -1, 0, &changed);  // the cursor never shows
    EXPECT_EQ(0, pad);
    frames++;
  }
  EXPECT_EQ(720, frames);
  EXPECT_EQ(3, h.state);
  EXPECT_TRUE(changed);
}

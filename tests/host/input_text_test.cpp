// Binding texts: key names and pad codes both ways, and the short labels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/cyc_input.h"

namespace {
// Returning buf builds the std::string before the array goes out of scope. A chord text longer
// than 127 characters would come back cut and no longer round-trip.
std::string pad_text(i32 code) {
  char buf[128];
  cyc_input_binding_to_text(code, buf, sizeof buf);
  return buf;
}
std::string key_text(i32 code) {
  char buf[64];
  cyc_input_key_to_name(code, buf, sizeof buf);
  return buf;
}
// The initializer relies on CycBinding declaring key before pad. The label call gets no buffer
// size, so the 64 bytes here must hold the longest label tested.
std::string label(i32 key, i32 pad) {
  CycBinding b = {key, pad};
  char out[64];
  cyc_input_binding_label(&b, out);
  return out;
}
}  // namespace

TEST(InputText, PadCodesFromText) {
  struct Case {
    const char* text;
    bool ok;
    // Code 0 is unbound, and a single button is its index plus 1. An axis direction is 100 + 2 *
    // axis, plus 1 for positive: righttrigger+ is 100 + 2 * 5 + 1 = 111. A chord is 1000 plus a
    // bit mask of button indexes: back+start is 1000 + 16 + 64 = 1080. A chord that repeats one
    // button collapses to the plain button code, so a+a gives 1.
    i32 code;
  } cases[] = {
      {"a", true, 1},
      {"x", true, 3},
      {"dpright", true, 15},
      {"  \tstart", true, 7},
      {"START", true, 7},
      {"righttrigger+", true, 111},
      {"lefty-", true, 102},
      {"leftx+", true, 101},
      {"back+start", true, 1000 + (1 << 4) + (1 << 6)},
      {"a+a", true, 1},
      {"start,foo", true, 7},
      {"a  ", true, 1},
      {"", true, 0},
      {"none", true, 0},
      {"NONE", true, 0},
      {"A + Start", false, 0},
      {"a+", false, 0},
      {"+a", false, 0},
      {"foo", false, 0},
      {"foo+", false, 0},
      {"+", false, 0},
  };
  for (const Case& c : cases) {
    // No valid code is -7, so a parser that returns true without storing a result fails the
    // comparison. After a rejected text the value is not checked.
    i32 code = -7;
    EXPECT_EQ(c.ok, cyc_input_binding_from_text(c.text, &code)) << c.text;
    if (c.ok) {
      EXPECT_EQ(c.code, code) << c.text;
    }
  }
}

TEST(InputText, PadCodesRoundTrip) {
  EXPECT_EQ("none", pad_text(0));
  EXPECT_EQ("none", pad_text(-3));
  // 1000 is a chord with an empty mask, so it reads as unbound.
  EXPECT_EQ("none", pad_text(1000));
  EXPECT_EQ("righttrigger+", pad_text(111));
  EXPECT_EQ("lefty-", pad_text(102));
  EXPECT_EQ("back+start", pad_text(1000 + (1 << 4) + (1 << 6)));
  // Every button, every axis direction and a few chords survive text and back.
  std::vector<i32> codes;
  for (i32 b = 1; b <= 21; b++) codes.push_back(b);
  for (i32 a = 100; a <= 111; a++) codes.push_back(a);
  codes.push_back(1000 + 0x3);
  // Bit 20 is the highest button index, matching the last single code, 21.
  codes.push_back(1000 + (1 << 9) + (1 << 10) + (1 << 20));
  for (i32 c : codes) {
    i32 back = -1;
    ASSERT_TRUE(cyc_input_binding_from_text(pad_text(c).c_str(), &back)) << c << " " << pad_text(c);
    EXPECT_EQ(c, back) << pad_text(c);
  }
  // The text never overflows the caller's buffer.
  char small[6];
  // Six bytes hold five characters and the terminator, so the ten characters of "back+start" must
  // be cut.
  cyc_input_binding_to_text(1000 + (1 << 4) + (1 << 6), small, sizeof small);
  EXPECT_EQ(5u, strlen(small));
}

TEST(InputText, KeyNames) {
  struct Case {
    const char* name;
    bool ok;
    i32 code;
  } cases[] = {{"Z", true, 29},      {"Return", true, 40}, {"Space", true, 44}, {"ESC", true, 41},
               {"esc", true, 41},    {"enter", true, 40},  {"LShift", true, 225}, {"rctrl", true, 228},
               {"none", true, 0},    {"NONE", true, 0},    {"", true, 0},       {"  Up", true, 82},
               {"Nonexistent", false, 0}};
  for (const Case& c : cases) {
    i32 code = -7;
    EXPECT_EQ(c.ok, cyc_input_key_from_name(c.name, &code)) << c.name;
    if (c.ok) {
      EXPECT_EQ(c.code, code) << c.name;
    }
  }
  EXPECT_EQ("None", key_text(0));
  // Key codes index a 512-entry table, so 512 is the first one out of range.
  EXPECT_EQ("None", key_text(512));
  EXPECT_EQ("\\", key_text(49));  // SDL names the backslash key by its character
  // The writer's names read back as the same keys.
  CycInputSettings s;
  cyc_input_defaults(&s);
  for (int k = 0; k < 8; k++) {
    i32 back = -1;
    ASSERT_TRUE(cyc_input_key_from_name(key_text(s.bind[0][k].key).c_str(), &back));
    EXPECT_EQ(s.bind[0][k].key, back);
  }
}

TEST(InputText, Labels) {
  EXPECT_EQ("D / LB", label(7, 10));
  EXPECT_EQ("ESCAPE / RB", label(41, 11));
  EXPECT_EQ("TAB / RT", label(43, 111));
  // 109 is 100 + 2 * 4 + 1, the positive direction of axis 4.
  EXPECT_EQ("LT", label(0, 109));
  EXPECT_EQ("BACK+START", label(0, 1000 + (1 << 4) + (1 << 6)));
  EXPECT_EQ("LEFTY-", label(0, 102));
  EXPECT_EQ("F12", label(69, 0));
  // With neither a key nor a pad code, the label falls back to a fixed word instead of an empty
  // string.
  EXPECT_EQ("DISK", label(0, 0));
}

TEST(InputText, Defaults) {
  CycInputSettings s;
  cyc_input_defaults(&s);
  EXPECT_EQ(1u, s.source[0]);
  EXPECT_EQ(2u, s.source[1]);
  EXPECT_EQ(30, s.deadzone[0]);
  EXPECT_EQ(30, s.deadzone[1]);
  EXPECT_EQ(29, s.bind[0][0].key);
  EXPECT_EQ(0, s.bind[1][0].key);
  EXPECT_EQ(15, s.bind[1][7].pad);
  EXPECT_EQ(7, s.shortcut[CYC_SHORTCUT_DISK].key);
  EXPECT_EQ(111, s.shortcut[CYC_SHORTCUT_FAST_FORWARD].pad);
  EXPECT_EQ(66, s.shortcut[CYC_SHORTCUT_LOAD_STATE].key);
  // The literal indexes pin the order of the name tables, so reordering the entries fails here.
  EXPECT_STREQ("fast_forward", g_cyc_input_shortcut_names[2]);
  EXPECT_STREQ("right", g_cyc_input_button_names[7]);
}

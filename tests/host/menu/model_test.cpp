// The menu model driven by command scripts over small fake descriptors.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/menu/cyc_menu.h"

namespace {

// Values and availability by row id; counts of the calls that change things.
struct Fake {
  // A row whose id is missing has no value, and fake_get then reports failure.
  std::map<std::string, int> values;
  std::set<std::string> unavailable;
  int set_calls = 0;
  int runs = 0;
  int saved_ticks = 0;
  // One entry for each callback in order, 1 for open and 0 for close.
  std::vector<int> open_close;
};

// For an unknown id it returns 0 and leaves out untouched.
int fake_get(void* u, const CycMenuSetting* r, int* out) {
  auto& f = *(Fake*)u;
  auto it = f.values.find(r->id);
  if (it == f.values.end()) return 0;
  *out = it->second;
  return 1;
}
// Accepts every value without a range check, so it is up to the model alone to keep values in
// range.
int fake_set(void* u, const CycMenuSetting* r, int v) {
  auto& f = *(Fake*)u;
  f.set_calls++;
  f.values[r->id] = v;
  return 1;
}
int fake_run(void* u, const CycMenuSetting*) {
  ((Fake*)u)->runs++;
  return 1;
}
int fake_available(void* u, const CycMenuSetting* r) { return ((Fake*)u)->unavailable.count(r->id) ? 0 : 1; }
int fake_saved(void* u, int ticks) {
  ((Fake*)u)->saved_ticks = ticks;
  return 1;
}
int fake_open_close(void* u, int open) {
  ((Fake*)u)->open_close.push_back(open);
  return 1;
}

// The text and colour callbacks stay null. Tests that need them add them afterwards.
CycMenuCallbacks fake_callbacks() {
  CycMenuCallbacks cb{};
  cb.get_value = fake_get;
  cb.set_value = fake_set;
  cb.run_action = fake_run;
  cb.is_available = fake_available;
  cb.on_saved = fake_saved;
  cb.on_open_close = fake_open_close;
  return cb;
}

// Uses the id as the label too. The defaults give a toggle from 0 to 1.
CycMenuSetting R(const char* id, const char* section, u32 kind = CYC_MENU_TOGGLE, i32 min = 0, i32 max = 1,
                 i32 step = 1) {
  return cyc_menu_row(id, section, id, kind, min, max, step);
}

const char* k_abc[] = {"ten", "twenty", "thirty"};
const i32 k_abc_values[] = {10, 20, 30};

// The current item: a row's id, a sub-page's name, "" past the page.
std::string current_item(const CycMenu* m) {
  // Names the item under the cursor in a form the scripts can compare.
  const CycMenuSetting* r;
  const char* name;
  size_t len;
  if (!m->in_section || !cyc_menu_row_at(m, m->current_row, &r, &name, &len)) return "";
  // The name is a slice of a row's section text without a terminator of its own, so the length has
  // to be used.
  return name ? std::string(name, len) : std::string(r->id);
}

enum { EXPIRE = -1, SET = -2 };  // pseudo commands: status ticks run out; set a value

// One command and the complete state expected after it. Steps build on each other, so a changed
// step affects the expectations of those that follow.
struct Step {
  int cmd;
  bool repeat;
  // Expected afterwards.
  bool open;
  bool in_section;
  const char* section;
  const char* path;
  const char* item;
  const char* status;
  u32 ticks;
  // Counted from the start of the script, not for this step alone.
  int set_calls;                 // -1 not checked
  int runs;                      // -1 not checked
  const char* set_id = nullptr;  // SET: row and value
  int set_value = 0;
};

// A menu, the fake's starting state and the steps to run on it.
struct Script {
  const char* name;
  std::vector<CycMenuSetting> rows;
  u64 standard_rows;
  // Bit 0 makes the cursor skip unavailable rows.
  u32 option_bits;
  std::map<std::string, int> values;
  std::set<std::string> unavailable;
  std::vector<Step> steps;
};

// Short names keep the step tables readable. Right is Rt because R already makes rows.
const int T = CYC_MENU_CMD_TOGGLE, B = CYC_MENU_CMD_BACK, U = CYC_MENU_CMD_UP, D = CYC_MENU_CMD_DOWN,
          L = CYC_MENU_CMD_LEFT, Rt = CYC_MENU_CMD_RIGHT, A = CYC_MENU_CMD_ACCEPT;

// A choice whose values 10, 20 and 30 differ from their positions 0, 1 and 2, so mixing up value
// and index would show.
CycMenuSetting choice_with_values(const char* id) {
  CycMenuSetting r = R(id, "S", CYC_MENU_CHOICE, 10, 30);
  r.choice_labels = k_abc;
  r.choice_count = 3;
  r.choice_values = k_abc_values;
  return r;
}

// Each script covers one rule of the model, and its name becomes the name of the test.
std::vector<Script> scripts() {
  std::vector<Script> s;
  // An empty and a null section name both mean "Settings", so a and b share one section. Down on
  // the section list wraps from X back to it.
  s.push_back({"an empty section is Settings",
               {R("a", ""), R("b", nullptr), R("c", "X")},
               0,
               0,
               {{"a", 0}, {"b", 0}, {"c", 0}},
               {},
               {{T, false, true, false, "Settings", "", "", "", 0, 0, 0},
                {D, false, true, false, "X", "", "", "", 0, 0, 0},
                {D, false, true, false, "Settings", "", "", "", 0, 0, 0},
                {A, false, true, true, "Settings", "", "a", "", 0, 0, 0},
                {D, false, true, true, "Settings", "", "b", "", 0, 0, 0},
                {D, false, true, true, "Settings", "", "a", "", 0, 0, 0},
                {A, false, true, true, "Settings", "", "a", "Saved", 90, 1, 0}}});
  // x and y share the page B, which is one item in A at the place of x, ahead of z. Back undoes
  // the steps one at a time: page, section, section list, closed. On the way it puts the cursor on
  // B again.
  s.push_back({"a sub-page sits where its first row is",
               {R("x", "A/B"), R("y", "A/B"), R("z", "A")},
               0,
               0,
               {{"x", 0}, {"y", 0}, {"z", 0}},
               {},
               {{T, false, true, false, "A", "", "", "", 0, 0, 0},
                {A, false, true, true, "A", "", "B", "", 0, 0, 0},
                {D, false, true, true, "A", "", "z", "", 0, 0, 0},
                {D, false, true, true, "A", "", "B", "", 0, 0, 0},
                {Rt, false, true, true, "A", "", "B", "", 0, 0, 0},  // left/right never enter
                {A, true, true, true, "A", "", "B", "", 0, 0, 0},    // nor a repeated accept
                {A, false, true, true, "A", "B", "x", "", 0, 0, 0},
                {D, false, true, true, "A", "B", "y", "", 0, 0, 0},
                {B, false, true, true, "A", "", "B", "", 0, 0, 0},
                {B, false, true, false, "A", "", "", "", 0, 0, 0},
                {B, false, false, false, "A", "", "", "", 0, 0, 0}}});
  // An empty part at the start, middle or end of a path makes its row invisible. Only S is left,
  // so down on the section list comes back to S.
  s.push_back({"invisible paths are in no section",
               {R("p", "/x"), R("q", "a//b"), R("r", "a/"), R("ok", "S")},
               0,
               0,
               {},
               {},
               {{T, false, true, false, "S", "", "", "", 0, 0, 0},
                {D, false, true, false, "S", "", "", "", 0, 0, 0},
                {A, false, true, true, "S", "", "ok", "", 0, 0, 0},
                {D, false, true, true, "S", "", "ok", "", 0, 0, 0}}});
  // The search for an available row must end after one round. The cursor stays on p, and accept
  // makes no set call although p has a value.
  s.push_back({"up on a page of unavailable rows stays",
               {R("p", "S"), R("q", "S"), R("r", "S")},
               0,
               1,
               {{"p", 0}},
               {"p", "q", "r"},
               {{T, false, true, false, "S", "", "", "", 0, 0, 0},
                {A, false, true, true, "S", "", "p", "", 0, 0, 0},
                {U, false, true, true, "S", "", "p", "", 0, 0, 0},
                {A, false, true, true, "S", "", "p", "", 0, 0, 0}}});  // rejected: not activated
  // Entering already skips p and q and lands on r. Up and down then wrap past them and come back
  // to r, the one row that can be used.
  s.push_back({"up and down skip unavailable rows",
               {R("p", "S"), R("q", "S"), R("r", "S")},
               0,
               1,
               {},
               {"p", "q"},
               {{T, false, true, false, "S", "", "", "", 0, 0, 0},
                {A, false, true, true, "S", "", "r", "", 0, 0, 0},
                {U, false, true, true, "S", "", "r", "", 0, 0, 0},
                {D, false, true, true, "S", "", "r", "", 0, 0, 0}}});
  // The first accept only asks and shows the question for 180 ticks. Once these are gone the
  // question is void although its text remains, so the next accept asks again. A held accept does
  // not count as the second press; a new one runs the action once.
  s.push_back({"a confirmation asks again once its ticks ran out",
               {},
               CYC_STD_QUIT,
               0,
               {},
               {},
               {{T, false, true, false, "Sistema", "", "", "", 0, 0, 0},
                {A, false, true, true, "Sistema", "", "system.quit", "", 0, 0, 0},
                {A, false, true, true, "Sistema", "", "system.quit", "Press again to quit", 180, 0, 0},
                {EXPIRE, false, true, true, "Sistema", "", "system.quit", "Press again to quit", 0, 0, 0},
                {A, false, true, true, "Sistema", "", "system.quit", "Press again to quit", 180, 0, 0},
                {A, true, true, true, "Sistema", "", "system.quit", "Press again to quit", 180, 0, 0},
                {A, false, true, true, "Sistema", "", "system.quit", "Done", 90, 0, 1}}});
  // 99 is none of the values and counts as the first choice, so right leads to 20. Set back to 99,
  // left wraps round to 30. A held key steps a choice too, which makes the third call.
  s.push_back({"a choice value outside its values",
               {choice_with_values("c")},
               0,
               0,
               {{"c", 99}},
               {},
               {{T, false, true, false, "S", "", "", "", 0, 0, 0},
                {A, false, true, true, "S", "", "c", "", 0, 0, 0},
                {Rt, false, true, true, "S", "", "c", "Saved", 90, 1, 0},
                {SET, false, true, true, "S", "", "c", "Saved", 90, 1, 0, "c", 99},
                {L, false, true, true, "S", "", "c", "Saved", 90, 2, 0},
                {Rt, true, true, true, "S", "", "c", "Saved", 90, 3, 0}}});
  // A plain remainder of a negative number would be negative and leave the range of 0 to 2. Each
  // step here must still save once.
  s.push_back({"a choice without values far below min stays a choice",
               {R("c", "S", CYC_MENU_CHOICE, 0, 2)},
               0,
               0,
               {{"c", -7}},
               {},
               {{T, false, true, false, "S", "", "", "", 0, 0, 0},
                {A, false, true, true, "S", "", "c", "", 0, 0, 0},
                {L, false, true, true, "S", "", "c", "Saved", 90, 1, 0},
                {SET, false, true, true, "S", "", "c", "Saved", 90, 1, 0, "c", -7},
                {Rt, false, true, true, "S", "", "c", "Saved", 90, 2, 0}}});
  // At the max right changes nothing, so there is no set call and no "Saved". Held left then goes
  // from 10 to 5 as call 1, and accept changes the value as well, as call 2.
  s.push_back({"an integer at max calls no set_value",
               {R("i", "S", CYC_MENU_INTEGER, 0, 10, 5)},
               0,
               0,
               {{"i", 10}},
               {},
               {{T, false, true, false, "S", "", "", "", 0, 0, 0},
                {A, false, true, true, "S", "", "i", "", 0, 0, 0},
                {Rt, false, true, true, "S", "", "i", "", 0, 0, 0},
                {Rt, true, true, true, "S", "", "i", "", 0, 0, 0},
                {L, true, true, true, "S", "", "i", "Saved", 90, 1, 0},
                {A, false, true, true, "S", "", "i", "Saved", 90, 2, 0}}});
  // A held key would flip the toggle back and forth, so it has no effect. A held menu key does not
  // close the menu either. After a real close the "Saved" text stays, and back does nothing more.
  s.push_back({"a toggle ignores repeats",
               {R("t", "S")},
               0,
               0,
               {{"t", 0}},
               {},
               {{T, false, true, false, "S", "", "", "", 0, 0, 0},
                {A, false, true, true, "S", "", "t", "", 0, 0, 0},
                {Rt, true, true, true, "S", "", "t", "", 0, 0, 0},
                {L, false, true, true, "S", "", "t", "Saved", 90, 1, 0},
                {T, true, true, true, "S", "", "t", "Saved", 90, 1, 0},
                {T, false, false, false, "S", "", "", "Saved", 90, 1, 0},
                {B, false, false, false, "S", "", "", "Saved", 90, 1, 0}}});
  return s;
}

class MenuScript : public ::testing::TestWithParam<Script> {};

// Builds the menu of one script and checks the whole visible state after each step, not just the
// part the step is about.
TEST_P(MenuScript, EveryStep) {
  const Script& sc = GetParam();
  Fake fake;
  fake.values = sc.values;
  fake.unavailable = sc.unavailable;
  CycMenuDesc d{};
  d.user_data = &fake;
  d.callbacks = fake_callbacks();
  d.standard_rows = sc.standard_rows;
  d.option_bits = sc.option_bits;
  d.extra_rows = sc.rows.data();
  d.extra_row_count = sc.rows.size();
  CycMenu* m = cyc_menu_create(&d);
  ASSERT_NE(m, nullptr);
  for (size_t i = 0; i < sc.steps.size(); i++) {
    const Step& st = sc.steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    if (st.cmd == EXPIRE) {
      // Stands in for the passing of time, since nothing counts the ticks down in this test.
      m->status_ticks = 0;
    } else if (st.cmd == SET) {
      fake.values[st.set_id] = st.set_value;
    } else {
      // A command has to be accepted, except that one other than toggle may return false when the
      // menu is closed afterwards, such as back on a closed menu.
      EXPECT_TRUE(cyc_menu_command_on(m, st.cmd, st.repeat) || (!st.open && st.cmd != T));
    }
    EXPECT_EQ(m->open != 0, st.open);
    EXPECT_EQ(m->in_section != 0, st.in_section);
    // Fatal, because the next line uses this index.
    ASSERT_LT(m->current_section, m->section_count);
    EXPECT_STREQ(m->sections[m->current_section], st.section);
    EXPECT_STREQ(m->path, st.path);
    EXPECT_EQ(current_item(m), st.item);
    EXPECT_STREQ(m->status_text, st.status);
    EXPECT_EQ(m->status_ticks, st.ticks);
    if (st.set_calls >= 0) {
      EXPECT_EQ(fake.set_calls, st.set_calls);
    }
    if (st.runs >= 0) {
      EXPECT_EQ(fake.runs, st.runs);
    }
  }
  cyc_menu_destroy(m);
}

INSTANTIATE_TEST_SUITE_P(Scripts, MenuScript, ::testing::ValuesIn(scripts()),
                         [](const ::testing::TestParamInfo<Script>& i) {
                           // gtest allows only letters, digits and underscores in these names, so
                           // all else becomes '_'. Names must also stay unique after that. The
                           // cast is needed because isalnum is undefined for negative char values.
                           std::string n;
                           for (const char* p = i.param.name; *p; p++) n += isalnum((unsigned char)*p) ? *p : '_';
                           return n;
                         });

// Calls cyc_menu_activate directly to check the values that a choice steps to, which the scripts
// check only by counting calls.
TEST(MenuModel, ChoiceStepsAndSavedNotice) {
  Fake fake;
  fake.values = {{"c", 99}};
  CycMenuSetting rows[] = {choice_with_values("c")};
  CycMenuCallbacks cb = fake_callbacks();
  CycMenu* m = cyc_menu_new("t", "p", rows, 1, &fake, &cb, nullptr, nullptr, nullptr, 0, 0);
  ASSERT_NE(m, nullptr);
  // Set by hand, so the open callback is not called.
  m->open = m->in_section = 1;
  cyc_menu_activate(m, 1, false, false);
  EXPECT_EQ(fake.values["c"], 20);  // not found counts as the first choice
  EXPECT_EQ(fake.saved_ticks, 90);
  fake.values["c"] = 99;
  // From the assumed first choice one step left wraps to the last, 30.
  cyc_menu_activate(m, -1, false, false);
  EXPECT_EQ(fake.values["c"], 30);
  fake.values["c"] = -7;
  // The menu uses the caller's array without copying it, so this new row takes effect at once. For
  // the same reason the array must outlive the menu.
  rows[0] = R("c", "S", CYC_MENU_CHOICE, 0, 2);
  cyc_menu_activate(m, -1, false, false);
  // 3 - 7 - 1 is -5, and the C++ remainder of that by 3 is -2. It takes another 3 to reach 1.
  EXPECT_EQ(fake.values["c"], 1);  // min + ((3 - 7 - 1) mod 3), never negative
  cyc_menu_destroy(m);
}

// Closing must drop a question that is waiting for its second press, otherwise one press after
// reopening would run the action.
TEST(MenuModel, OpenCloseCallbacksAndCloseDropsPending) {
  Fake fake;
  CycMenuDesc d{};
  d.user_data = &fake;
  d.callbacks = fake_callbacks();
  d.standard_rows = CYC_STD_RETURN_TO_LAUNCHER;
  CycMenu* m = cyc_menu_create(&d);
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(cyc_menu_command_on(m, CYC_MENU_CMD_DOWN, false));  // closed: only toggle opens
  EXPECT_FALSE(cyc_menu_command_on(m, CYC_MENU_CMD_TOGGLE, true));
  EXPECT_TRUE(cyc_menu_command_on(m, CYC_MENU_CMD_TOGGLE, false));
  cyc_menu_command_on(m, CYC_MENU_CMD_ACCEPT, false);
  // The first accept entered the section, so this one is the first press on the row and only asks.
  cyc_menu_command_on(m, CYC_MENU_CMD_ACCEPT, false);
  EXPECT_STREQ(m->status_text, "Press again for the launcher");
  EXPECT_NE(m->pending_row, nullptr);
  cyc_menu_close(m);
  EXPECT_EQ(m->pending_row, nullptr);
  EXPECT_STREQ(m->status_text, "");
  EXPECT_EQ(m->status_ticks, 0u);
  // The refused commands on the closed menu made no callback: one open and one close are all there
  // is.
  EXPECT_EQ(fake.open_close, (std::vector<int>{1, 0}));
  cyc_menu_close(m);  // already closed: no second callback
  EXPECT_EQ(fake.open_close.size(), 2u);
  EXPECT_FALSE(cyc_menu_command(CYC_MENU_CMD_TOGGLE, false));  // no global menu
  cyc_menu_destroy(m);
}

// Enters one sub-page per step until refused; the number of steps taken.
int enter_all(CycMenu* m) {
  // Skips the section list, since sub-pages can be entered only inside a section.
  m->open = m->in_section = 1;
  int n = 0;
  while (cyc_menu_enter(m, 0)) n++;
  return n;
}

// Two separate limits: eight levels of pages, and a path of at most 191 characters. Going too far
// refuses the step and leaves the path as it was, rather than cutting it.
TEST(MenuModel, DepthAndPathLimitsRefuseTheStep) {
  CycMenuCallbacks cb{};
  CycMenuSetting deep[] = {R("d", "S/1/2/3/4/5/6/7/8/9")};
  CycMenu* m = cyc_menu_new(nullptr, nullptr, deep, 1, nullptr, &cb, nullptr, nullptr, nullptr, 0, 0);
  // The section has nine pages below S, so the ninth step is the one refused.
  EXPECT_EQ(enter_all(m), 8);
  EXPECT_EQ(m->depth, 8u);
  EXPECT_STREQ(m->path, "1/2/3/4/5/6/7/8");
  for (int i = 0; i < 8; i++) EXPECT_TRUE(cyc_menu_back(m));
  // The eight steps back have reached the top page, where no page is left to leave.
  EXPECT_FALSE(cyc_menu_back(m));
  cyc_menu_destroy(m);

  for (size_t len : {191u, 192u}) {
    // The "/x" keeps one more page below the long one, so a refused second step is due to the
    // length and not to a lack of pages. The string lives past cyc_menu_destroy, so the pointer
    // given to R stays valid.
    std::string section = "S/" + std::string(len, 'n') + "/x";
    CycMenuSetting rows[] = {R("p", section.c_str())};
    m = cyc_menu_new(nullptr, nullptr, rows, 1, nullptr, &cb, nullptr, nullptr, nullptr, 0, 0);
    // 191 characters and the terminator fill 192 bytes, so that page opens. With 192 characters
    // the first step is already refused.
    EXPECT_EQ(enter_all(m), len == 191 ? 1 : 0) << len;
    if (len == 191) {
      EXPECT_EQ(strlen(m->path), 191u);
      EXPECT_FALSE(cyc_menu_enter(m, 0));  // "/x" would pass 192 too
    }
    cyc_menu_destroy(m);
  }
}

// The breadcrumb is the section name followed by the parts of the path. With an empty path it is
// the section alone.
TEST(MenuModel, Breadcrumb) {
  CycMenuCallbacks cb{};
  CycMenuSetting rows[] = {R("a", "Pausa/Opciones/Audio")};
  CycMenu* m = cyc_menu_new(nullptr, nullptr, rows, 1, nullptr, &cb, nullptr, nullptr, nullptr, 0, 0);
  char out[CYC_MENU_BREADCRUMB];
  cyc_menu_breadcrumb(m, out);
  EXPECT_STREQ(out, "Pausa");
  snprintf(m->path, sizeof m->path, "Opciones/Audio");
  cyc_menu_breadcrumb(m, out);
  EXPECT_STREQ(out, "Pausa > Opciones > Audio");
  // 96 one-letter pages: every '/' grows to " > ", past the 256 bytes.
  std::string path = "a", full = "Pausa > a";
  // The path has 1 + 95 * 2 = 191 characters and still fits, but the full breadcrumb needs 9 + 95
  // * 4 = 389.
  for (int i = 1; i < 96; i++) path += "/a", full += " > a";
  snprintf(m->path, sizeof m->path, "%s", path.c_str());
  cyc_menu_breadcrumb(m, out);
  // The cut may fall a few bytes short of the end, since a part that does not fit can be left out.
  // The text that remains must be an unchanged beginning of the full one.
  EXPECT_GE(strlen(out), 252u);
  EXPECT_LE(strlen(out), 255u);
  EXPECT_EQ(full.compare(0, strlen(out), out), 0);
  cyc_menu_destroy(m);
}

// This one id is special: when unavailable, the row vanishes from the page and the count. Another
// unavailable row keeps its place.
TEST(MenuModel, FilterIntensityRowHiddenWhenRejected) {
  Fake fake;
  CycMenuSetting rows[] = {R("cyc.arcade.filter_intensity", "S"), R("other", "S")};
  CycMenuCallbacks cb = fake_callbacks();
  CycMenu* m = cyc_menu_new(nullptr, nullptr, rows, 2, &fake, &cb, nullptr, nullptr, nullptr, 0, 0);
  m->open = m->in_section = 1;
  EXPECT_EQ(cyc_menu_row_at(m, ~0ull, nullptr, nullptr, nullptr), 2u);
  fake.unavailable = {"cyc.arcade.filter_intensity", "other"};
  EXPECT_EQ(cyc_menu_row_at(m, ~0ull, nullptr, nullptr, nullptr), 1u);  // the other stays listed
  EXPECT_TRUE(cyc_menu_row_available(m, 0));                            // option bit 0 clear: every item counts
  cyc_menu_destroy(m);
}

// Accept opens an editor and left or right does not. The third argument of cyc_menu_activate tells
// the two apart.
TEST(MenuModel, TextAndColourEditorsOpen) {
  // Static members of a local struct, because the callbacks are plain function pointers.
  struct Ed {
    static int get_text(void*, const CycMenuSetting*, char* buf, size_t size) {
      memset(buf, 'w', size);  // no terminator: the model adds it
      return 1;
    }
    static int get_colors(void*, const CycMenuSetting*, u32 out[3]) {
      out[0] = 1, out[1] = 2, out[2] = 3;
      return 1;
    }
    static int set_colors(void*, const CycMenuSetting*, const u32[3]) { return 1; }
  };
  Fake fake;
  fake.values = {{"pick", 0x123456}};
  CycMenuSetting rows[] = {R("txt", "S", CYC_MENU_TEXT), R("pick", "S", CYC_MENU_COLOUR),
                           R("set", "S", CYC_MENU_CUSTOMISE)};
  CycMenuCallbacks cb = fake_callbacks();
  cb.get_text = Ed::get_text;
  CycMenu* m = cyc_menu_new(nullptr, nullptr, rows, 3, &fake, &cb, nullptr, nullptr, nullptr, 0, 0);
  m->open = m->in_section = 1;
  cyc_menu_activate(m, 1, false, false);
  EXPECT_EQ(m->text_edit, 0u);  // right does not open it
  cyc_menu_activate(m, 1, true, false);
  EXPECT_EQ(m->text_edit, 1u);
  // The callback filled the whole buffer, and the last byte became the terminator.
  EXPECT_EQ(strlen(m->edit_buffer), 127u);
  m->current_row = 1;
  cyc_menu_activate(m, 1, true, false);
  EXPECT_EQ(m->colour_editor, 1u);
  EXPECT_EQ(m->colour_value, 0x123456u);
  EXPECT_EQ(m->single_colour, 1u);
  EXPECT_EQ(m->edit_line, 1u);
  EXPECT_EQ(m->input_guard, 1u);
  EXPECT_EQ(m->edited_row, &rows[1]);
  // Closed by hand, so the check for 0 below tells whether the customise row opened it.
  m->colour_editor = 0;
  m->current_row = 2;
  cyc_menu_activate(m, 1, true, false);
  EXPECT_EQ(m->colour_editor, 0u);  // customise needs both colour callbacks
  // The menu holds its own copy of the callbacks, so changing cb at this point would have no
  // effect.
  m->callbacks.get_colors = Ed::get_colors;
  m->callbacks.set_colors = Ed::set_colors;
  cyc_menu_activate(m, 1, true, false);
  EXPECT_EQ(m->colour_editor, 1u);
  EXPECT_EQ(m->single_colour, 0u);
  EXPECT_EQ(m->edit_line, 0u);
  EXPECT_EQ(m->colours[2], 3u);
  // Closing ends both kinds of editor and drops the pointer to the edited row.
  cyc_menu_close(m);
  EXPECT_EQ(m->colour_editor | m->text_edit, 0u);
  EXPECT_EQ(m->edited_row, nullptr);
  cyc_menu_destroy(m);
}

// The standard rows of one bit, by id and section.
struct StandardCase {
  u64 bits;
  // Null leaves the section to the model, which for the resume row is "Sistema".
  const char* resume_section;
  const char* standard_section;
  std::vector<std::string> rows;  // "id@section"
};

// Each bit must give its rows in its default section. Several bits together follow the order of
// the model's table, not the order in which they are written, with resume in front. A
// standard_section overrides the section of the others, while resume has its own field.
TEST(MenuModel, StandardRowsByBit) {
  const std::vector<StandardCase> cases = {
      {CYC_STD_FULLSCREEN, nullptr, nullptr, {"display.fullscreen@Pantalla"}},
      {CYC_STD_WINDOW_SCALE, nullptr, nullptr, {"display.window_scale@Pantalla"}},
      {CYC_STD_VIEW_MODE, nullptr, nullptr, {"display.view_mode@Display"}},
      {CYC_STD_WIDESCREEN_HUD, nullptr, nullptr, {"display.widescreen_hud@Display"}},
      {CYC_STD_MENU_LOOK, nullptr, nullptr, {"display.menu_dim@Display", "display.menu_opacity@Display"}},
      {CYC_STD_INTEGER_SCALE, nullptr, nullptr, {"graphics.integer_scale@Gráficos"}},
      {CYC_STD_LINEAR_FILTER, nullptr, nullptr, {"graphics.linear_filter@Gráficos"}},
      {CYC_STD_TEXTURE_FILTER, nullptr, nullptr, {"graphics.texture_filter@Gráficos"}},
      {CYC_STD_FMV_FILTER, nullptr, nullptr, {"graphics.fmv_filter@Gráficos"}},
      {CYC_STD_RESOLUTION_SCALE, nullptr, nullptr, {"graphics.resolution_scale@Gráficos"}},
      {CYC_STD_COLOR_CORRECTION, nullptr, nullptr, {"graphics.color_correction@Gráficos"}},
      {CYC_STD_LCD_GHOSTING, nullptr, nullptr, {"graphics.lcd_ghosting@Gráficos"}},
      {CYC_STD_AUDIO_ENABLED, nullptr, nullptr, {"audio.enabled@Audio"}},
      {CYC_STD_AUDIO_VOLUME, nullptr, nullptr, {"audio.volume@Audio"}},
      {CYC_STD_RESUME, nullptr, nullptr, {"system.resume@Sistema"}},
      {CYC_STD_RESUME, "Pausa", nullptr, {"system.resume@Pausa"}},
      {CYC_STD_STATE_SLOT, nullptr, nullptr, {"system.state_slot@Sistema"}},
      {CYC_STD_SAVE_STATE, nullptr, nullptr, {"system.save_state@Sistema"}},
      {CYC_STD_LOAD_STATE, nullptr, nullptr, {"system.load_state@Sistema"}},
      {CYC_STD_PAUSE_IN_MENU, nullptr, nullptr, {"system.pause_in_menu@Sistema"}},
      {CYC_STD_RESET, nullptr, nullptr, {"system.reset@Sistema"}},
      {CYC_STD_RETURN_TO_LAUNCHER, nullptr, nullptr, {"system.return_to_launcher@Sistema"}},
      {CYC_STD_QUIT, nullptr, nullptr, {"system.quit@Sistema"}},
      // Order of the table, the resume row first, the standard section after it.
      {CYC_STD_QUIT | CYC_STD_RESUME | CYC_STD_AUDIO_VOLUME | CYC_STD_FULLSCREEN,
       "P",
       "Z",
       {"system.resume@P", "display.fullscreen@Z", "audio.volume@Z", "system.quit@Z"}},
      {CYC_STD_QUIT | CYC_STD_RESUME | CYC_STD_SAVE_STATE,
       nullptr,
       nullptr,
       {"system.resume@Sistema", "system.save_state@Sistema", "system.quit@Sistema"}},
  };
  for (const StandardCase& c : cases) {
    CycMenuDesc d{};
    d.standard_rows = c.bits;
    d.resume_section = c.resume_section;
    d.standard_section = c.standard_section;
    // Gives each menu one more row, to show that extra rows follow the standard ones.
    CycMenuSetting extra = R("extra", "E");
    d.extra_rows = &extra;
    d.extra_row_count = 1;
    CycMenu* m = cyc_menu_create(&d);
    ASSERT_NE(m, nullptr);
    std::vector<std::string> got;
    // Leaves out the extra row at the end. Written as i + 1 because row_count - 1 would wrap round
    // for an unsigned 0.
    for (u64 i = 0; i + 1 < m->row_count; i++) got.push_back(std::string(m->rows[i].id) + "@" + m->rows[i].section);
    EXPECT_EQ(got, c.rows) << std::hex << c.bits;
    EXPECT_STREQ(m->rows[m->row_count - 1].id, "extra");  // extra rows come last, copied
    EXPECT_STREQ(m->rows[m->row_count - 1].section, "E");
    cyc_menu_destroy(m);
  }
}

// Checks ranges, labels and look settings that depend on the description, with and without a
// console tag.
TEST(MenuModel, StandardRowDetails) {
  CycMenuDesc d{};
  d.standard_rows = CYC_STD_FULLSCREEN | CYC_STD_WINDOW_SCALE | CYC_STD_VIEW_MODE | CYC_STD_STATE_SLOT |
                    CYC_STD_RESOLUTION_SCALE | CYC_STD_MENU_LOOK | CYC_STD_QUIT;
  d.view_mode_bits = 4;  // Adaptive only
  // The labels are indexed by mode, and the value 4 above is bit 2, so this is the label of the
  // one offered mode.
  d.view_mode_labels[2] = "Live";
  d.max_window_scale = 5;
  CycMenu* m = cyc_menu_create(&d);
  ASSERT_NE(m, nullptr);
  // Captures m by reference and looks at the menu current at the time of the call. A missing id
  // fails the test and returns row 0, because a reference must refer to something.
  auto find = [&](const char* id) -> const CycMenuSetting& {
    for (u64 i = 0; i < m->row_count; i++)
      if (strcmp(m->rows[i].id, id) == 0) return m->rows[i];
    ADD_FAILURE() << id;
    return m->rows[0];
  };
  EXPECT_STREQ(find("display.fullscreen").choice_labels[0], "Windowed");
  EXPECT_EQ(find("display.window_scale").max, 5);
  EXPECT_EQ(find("graphics.resolution_scale").max, 8);
  EXPECT_EQ(find("system.state_slot").max, 10);
  EXPECT_EQ(find("display.menu_opacity").step, 10);
  const CycMenuSetting& vm = find("display.view_mode");
  ASSERT_EQ(vm.choice_count, 2u);
  EXPECT_STREQ(vm.choice_labels[0], "Native");
  EXPECT_STREQ(vm.choice_labels[1], "Live");
  // The choice stores the mode number 2, not its position 1 in the list. "Native" is listed first
  // although its bit was not given.
  EXPECT_EQ(vm.choice_values[1], 2);
  // The confirmation texts run parallel to the rows, and quit is the last row.
  EXPECT_STREQ(m->confirm_texts[m->row_count - 1], "Press again to quit");
  cyc_menu_destroy(m);

  d = CycMenuDesc{};
  d.standard_rows = CYC_STD_FULLSCREEN;
  // With this tag the fullscreen labels are the Spanish ones.
  d.console_tag = "nes";
  m = cyc_menu_create(&d);
  EXPECT_STREQ(m->rows[0].choice_labels[2], "Exclusiva");
  // No row here asks for a second press, so the table is left out and code that reads it must
  // expect null.
  EXPECT_EQ(m->confirm_texts, nullptr);
  // With nothing set in the description, the look falls back to a dim of 150 / 255, about 0.59,
  // and full opacity.
  EXPECT_FLOAT_EQ(m->dim_alpha, 150.0f / 255.0f);
  EXPECT_FLOAT_EQ(m->opacity, 1.0f);
  cyc_menu_destroy(m);

  d = CycMenuDesc{};
  EXPECT_EQ(cyc_menu_create(&d), nullptr);  // no rows
}

}  // namespace

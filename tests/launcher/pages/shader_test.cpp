// The shader preset catalogue (scan, names, file identity, the stored path)
// and the graphics preset row with fake apply and detect callbacks, in a
// headless ImGui frame; and the time of one scan over 500 presets.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/mxu_backend.h"
#include "launcher/mxu_state.h"
#include "launcher/pages/mxu_page_shader.h"
#include "launcher/pages/mxu_page_video.h"
#include "tests/launcher/support/pages_harness.h"

namespace fs = std::filesystem;

namespace {

// Makes the parent folders first, because an ofstream does not create them and a failed open would
// go unnoticed here.
void touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "shader\n";
}

// Restores the working folder and the catalogue root after a test.
struct Cwd {
  // Taken at construction, so a Cwd has to exist before the test changes folder. Declared after
  // the TempDir, it is destroyed first, and the process has left that folder by then. The root
  // override is reset because the tests point it into strings that do not outlive them.
  fs::path saved = fs::current_path();
  ~Cwd() {
    fs::current_path(saved);
    g_mxu_shader_root_override = nullptr;
  }
};

std::vector<std::string> names() {
  std::vector<std::string> out;
  for (const MxuShaderPreset& p : g_mxu_shader_presets) out.push_back(p.name);
  return out;
}

// Four of the eight files survive: the underscore drops _drafts/a.glslp and crt/_old.glsl, the
// leading dot drops .cache/b.glsl, and the extension drops notes.txt. names() keeps the catalogue
// order, so one comparison checks the sorting too.
TEST(ShaderCatalogue, SkipsHiddenPartsAndLinksAndSortsByName) {
  mxutest::TempDir dir;
  Cwd keep;
  const fs::path root = fs::path(dir.path) / "shaders";
  for (const char* f : {"_drafts/a.glslp", ".cache/b.glsl", "Alpha.glslp", "beta.glsl", "crt/crt-royale_fast.glslp",
                        "X.GLSLP", "notes.txt", "crt/_old.glsl"})
    touch(root / f);
  // The target is resolved from the link's own folder, so crt/up leads back to the root.
  fs::create_directory_symlink("..", root / "crt" / "up");  // would loop if followed
  const std::string root_s = root.string();
  g_mxu_shader_root_override = root_s.c_str();
  mxu_shader_scan_presets();
  EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Beta", "Crt Crt Royale Fast", "X"}));
  ASSERT_EQ(g_mxu_shader_presets.size(), 4u);
  EXPECT_EQ(g_mxu_shader_presets[2].path, (root / "crt/crt-royale_fast.glslp").generic_string());

  // The override still names the removed folder, so this scan also has to drop the four entries
  // left by the first one.
  fs::remove_all(root);
  mxu_shader_scan_presets();
  EXPECT_TRUE(g_mxu_shader_presets.empty()) << "a missing root gives an empty catalogue";
}

TEST(ShaderCatalogue, DisplayNamesAndPresetFiles) {
  // Each "/", "-" and "_" becomes one space without collapsing runs, and an ASCII letter that
  // starts a word is raised. Only the last extension goes, so "a.b.glsl" gives "A.b", and a dot in
  // a folder name, as in "dir.v2/plain", does not count as one.
  const struct {
    const char* rel;
    const char* name;
  } rows[] = {
      {"crt/crt-royale_fast.glslp", "Crt Crt Royale Fast"},
      {"beta.glsl", "Beta"},
      {"X.GLSLP", "X"},
      {"a.b.glsl", "A.b"},
      {"noext", "Noext"},
      {"dir.v2/plain", "Dir.v2 Plain"},
      {"..", ".."},
      {"double--dash__x", "Double  Dash  X"},
      {"ümlaut-é", "ümlaut é"},
      {"", ""},
  };
  for (const auto& r : rows) EXPECT_EQ(mxu_shader_display_name(r.rel), r.name) << r.rel;
  EXPECT_EQ(mxu_shader_display_name(nullptr), "");
  for (const char* yes : {"a.glsl", "b.GLSLP", "/x/y/c.GlSl"}) EXPECT_TRUE(mxu_shader_is_preset_file(yes)) << yes;
  // The last extension decides, and it needs a name before it, so ".glsl" fails. The cast is there
  // because a braced list must deduce one element type, and a bare nullptr has its own.
  for (const char* no : {"a.glslx", "a.txt", "glsl", ".glsl", "a.glsl.bak", "", static_cast<const char*>(nullptr)})
    EXPECT_FALSE(mxu_shader_is_preset_file(no)) << (no ? no : "(null)");
}

TEST(ShaderCatalogue, SameFileByIdentity) {
  mxutest::TempDir dir;
  Cwd keep;
  const fs::path a = fs::path(dir.path) / "sub" / "a.glslp", b = fs::path(dir.path) / "b.glslp";
  touch(a);
  touch(b);
  // The two names share one inode but differ as text, so comparing cleaned-up paths would not be
  // enough to match them.
  fs::create_hard_link(a, fs::path(dir.path) / "hard.glslp");
  fs::current_path(dir.path);
  const std::string abs = a.string();
  EXPECT_TRUE(mxu_shader_same_file(abs.c_str(), "sub/a.glslp")) << "relative to the working folder";
  EXPECT_TRUE(mxu_shader_same_file(abs.c_str(), abs.c_str()));
  EXPECT_TRUE(mxu_shader_same_file(abs.c_str(), "./sub/../sub/a.glslp"));
  EXPECT_TRUE(mxu_shader_same_file(abs.c_str(), "hard.glslp")) << "a hard link is the same file";
  EXPECT_FALSE(mxu_shader_same_file(abs.c_str(), "b.glslp"));
  EXPECT_FALSE(mxu_shader_same_file(abs.c_str(), "missing.glslp"));
  EXPECT_FALSE(mxu_shader_same_file(abs.c_str(), ""));
  EXPECT_FALSE(mxu_shader_same_file(abs.c_str(), nullptr));

  // A path written relative to the program's folder still matches from
  // another working folder.
  const fs::path program = fs::path(mxu_shell_asset_path("")).lexically_normal();
  // Both sides are normalised because lexically_relative works on the text alone. With a program
  // folder /opt/app/ and a file /tmp/t/sub/a.glslp it gives ../../tmp/t/sub/a.glslp. It returns an
  // empty path when just one side is absolute, which the assertion below catches.
  const std::string from_program = fs::absolute(a).lexically_normal().lexically_relative(program).string();
  ASSERT_FALSE(from_program.empty());
  // Seven levels below the temporary folder, so the leading ".." steps end somewhere else than
  // they do from the program's folder.
  const fs::path deep = fs::path(dir.path) / "sub/1/2/3/4/5/6";
  fs::create_directories(deep);
  fs::current_path(deep);
  EXPECT_FALSE(fs::exists(from_program)) << "not reachable from this working folder";
  EXPECT_TRUE(mxu_shader_same_file(abs.c_str(), from_program.c_str()));
}

// ---- the shader row in a frame -------------------------------------------------------------

struct ShaderRow : mxutest::PageFrames {
  MxuLauncherState st;
  mxutest::TempDir dir;
  Cwd keep;
  // The override points into this string, so it must not be reassigned after SetUp. The folder
  // itself is not created, so a test that wants presets adds them with touch().
  std::string root;
  void SetUp() override {
    PageFrames::SetUp();
    memset(&st, 0, sizeof st);
    st.opt_shader = 1;
    root = dir.path + "/assets/shaders";
    g_mxu_shader_root_override = root.c_str();
  }
  void draw() { mxu_page_video_shader_combo(&st, &theme); }
  // Dear ImGui names combo popups by nesting depth and keeps the window object after closing, so a
  // non-null result shows that the popup has been created, not that it is open now.
  ImGuiWindow* open_popup() {
    click(id_in(ImGui::FindWindowByName("page"), "##shader_preset"), [&] { draw(); });
    return ImGui::FindWindowByName("##Combo_00");
  }
};

TEST_F(ShaderRow, MissingRootOffersNoneOnlyAndACustomPathStaysCustom) {
  settle([&] { draw(); });
  EXPECT_TRUE(shows(mxu_ui_tr("None")));
  strcpy(st.settings.shader_path, "/elsewhere/mine.glslp");
  settle([&] { draw(); });
  EXPECT_TRUE(shows("Custom")) << "the preview of a path no row names";
  EXPECT_FALSE(shows(mxu_ui_tr("None")));

  // A popup ends the text log, so its rows are counted by height.
  st.settings.shader_path[0] = 0;
  ImGuiWindow* popup = open_popup();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(g_mxu_shader_presets.empty());
  // A list of n rows is n line heights plus n - 1 item spacings high: one line for a single row,
  // two lines and one spacing for two.
  const float row = ImGui::GetTextLineHeight();
  EXPECT_NEAR(popup->ContentSize.y, row, 1) << "\"None\" only";
  strcpy(st.settings.shader_path, "/elsewhere/mine.glslp");
  settle([&] { draw(); }, 2);
  EXPECT_NEAR(popup->ContentSize.y, 2 * row + ImGui::GetStyle().ItemSpacing.y, 1) << "and a closing \"Custom\"";
}

// One row is stored in three settings. From the temporary folder the path begins with
// assets/shaders; from inside assets it begins with shaders, unless the console name is the SNES
// one, which keeps the assets prefix.
TEST_F(ShaderRow, ChoosingARowStoresItRelativeToTheWorkingFolderOrUnderAssetsForSnes) {
  touch(root + "/crt/Alpha.glslp");
  fs::current_path(dir.path);
  settle([&] { draw(); });
  ImGuiWindow* popup = open_popup();
  ASSERT_NE(popup, nullptr);
  click(id_in(scope(popup, 0), "Crt Alpha"), [&] { draw(); });
  EXPECT_STREQ(st.settings.shader_path, "assets/shaders/crt/Alpha.glslp");
  EXPECT_EQ(st.settings.renderer_index, 1) << "a shader selects the GPU renderer";
  settle([&] { draw(); });
  EXPECT_TRUE(shows("Crt Alpha")) << "the preview names the row";

  fs::current_path(dir.path + "/assets");
  st.console_name = "SUPER NINTENDO";
  // Cleared because the next expected path equals the one already stored, and a click that did
  // nothing would pass unnoticed.
  st.settings.shader_path[0] = 0;
  popup = open_popup();
  click(id_in(scope(popup, 0), "Crt Alpha"), [&] { draw(); });
  EXPECT_STREQ(st.settings.shader_path, "assets/shaders/crt/Alpha.glslp") << "relative to the shader folder";
  st.console_name = nullptr;
  st.settings.shader_path[0] = 0;
  popup = open_popup();
  click(id_in(scope(popup, 0), "Crt Alpha"), [&] { draw(); });
  EXPECT_STREQ(st.settings.shader_path, "shaders/crt/Alpha.glslp");

  click(id_in(ImGui::FindWindowByName("page"), mxu_ui_tr("Clear")), [&] { draw(); });
  EXPECT_STREQ(st.settings.shader_path, "");
}

TEST(ShaderCatalogueTime, OneScanOver500Presets) {
  mxutest::TempDir dir;
  Cwd keep;
  const fs::path root = fs::path(dir.path) / "shaders";
  for (int d = 0; d < 25; d++)
    for (int f = 0; f < 20; f++) {
      char name[64];
      snprintf(name, sizeof name, "pack-%02d/preset_%02d.glslp", d, f);
      touch(root / name);
    }
  const std::string root_s = root.string();
  g_mxu_shader_root_override = root_s.c_str();
  // Checks the 25 x 20 files, and keeps the first reading of the folders out of the measured mean.
  // No limit is asserted on the time, so a slow machine cannot fail the test.
  mxu_shader_scan_presets();
  ASSERT_EQ(g_mxu_shader_presets.size(), 500u);
  const int scans = 20;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < scans; i++) mxu_shader_scan_presets();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / scans;
  printf("[   time   ] one catalogue scan over 500 preset files: %.3f ms\n", ms);
}

// ---- the graphics preset row -----------------------------------------------------------------

struct Preset : mxutest::PageFrames {
  MxuLauncherState st;
  // Static because the callbacks are plain function pointers without a context argument. The
  // values outlive a test, so SetUp clears the list, and a test that uses detect() sets its answer
  // first.
  static std::vector<int> applied;
  static int detect_answer;
  static void apply(int32_t preset, MxuLauncherSettings* s) {
    applied.push_back(preset);
    s->antialiasing = preset * 2;
  }
  static int32_t detect() { return detect_answer; }
  void SetUp() override {
    PageFrames::SetUp();
    memset(&st, 0, sizeof st);
    applied.clear();
    // Bit n - 1 offers preset n: 0x6 has bits 1 and 2 set, for presets 2 and 3, so Low (1) is left
    // out.
    st.quality_offered = 0x6;  // Medium, High
    st.quality_detected = 3;
    st.quality_apply_fn = apply;
    st.quality_detect_fn = detect;
    st.quality_detect_text = "8 cores, fast GPU";
    st.settings.quality_preset = 0;
  }
  void draw() { mxu_page_video_quality_preset(&st, &theme); }
  ImGuiID in_page(const char* label) { return id_in(ImGui::FindWindowByName("page"), label); }
};
std::vector<int> Preset::applied;
int Preset::detect_answer = 0;

TEST_F(Preset, ChooseChangeAndDetect) {
  settle([&] { draw(); });
  EXPECT_TRUE(shows("Graphics preset"));
  EXPECT_TRUE(shows("Detected"));
  EXPECT_TRUE(shows("Detected High: 8 cores, fast GPU"));
  click(in_page("##quality_preset"), [&] { draw(); });
  ImGuiWindow* popup = ImGui::FindWindowByName("##Combo_00");
  ASSERT_NE(popup, nullptr);
  click(id_in(scope(popup, 1), "Low"), [&] { draw(); });
  EXPECT_TRUE(applied.empty()) << "only offered presets are entries";
  ASSERT_TRUE(popup->Active);
  click(id_in(scope(popup, 3), "High (detected)"), [&] { draw(); });
  EXPECT_EQ(applied, std::vector<int>{3});
  EXPECT_EQ(st.settings.quality_preset, 3);
  EXPECT_EQ(st.settings.quality_base, 3);
  EXPECT_TRUE(st.quality_snapshot_taken);
  // Equality over the whole block shows that the snapshot already holds the new quality_preset and
  // quality_base, not only what the callback wrote.
  EXPECT_EQ(memcmp(&st.quality_snapshot, &st.settings, sizeof st.settings), 0) << "the snapshot is the applied block";

  // The callback stored 3 * 2 = 6, so 8 departs from the snapshot. The preset then turns to 5,
  // custom, while the base still remembers 3.
  st.settings.antialiasing = 8;
  settle([&] { draw(); });
  EXPECT_EQ(st.settings.quality_preset, 5);
  EXPECT_EQ(st.settings.quality_base, 3);
  EXPECT_TRUE(shows("Custom, based on High"));

  detect_answer = 7;
  click(in_page("Re-detect"), [&] { draw(); });
  EXPECT_EQ(applied.size(), 1u) << "an answer outside 1..4 changes nothing";
  EXPECT_EQ(st.quality_detected, 3);
  detect_answer = 2;
  click(in_page("Re-detect"), [&] { draw(); });
  EXPECT_EQ(applied, (std::vector<int>{3, 2}));
  EXPECT_EQ(st.quality_detected, 2);
  EXPECT_EQ(st.settings.quality_preset, 2);
  EXPECT_EQ(st.settings.antialiasing, 4);
  detect_answer = 1;  // detected but not offered: recorded, not applied
  click(in_page("Re-detect"), [&] { draw(); });
  EXPECT_EQ(applied.size(), 2u);
  EXPECT_EQ(st.quality_detected, 1);
}

TEST_F(Preset, NoRowWithoutTheApplyCallbackOrAnOfferedPreset) {
  st.quality_apply_fn = nullptr;
  settle([&] { draw(); });
  EXPECT_FALSE(shows("Graphics preset"));
  st.quality_apply_fn = apply;
  // Bit 4 belongs to none of the presets 1 to 4, so the mask is non-zero and still offers nothing.
  st.quality_offered = 0x10;
  settle([&] { draw(); });
  EXPECT_FALSE(shows("Graphics preset"));
}

TEST_F(Preset, FirstSightOfAPresetTakesTheSnapshot) {
  // A preset loaded from stored settings arrives without a snapshot. The first draw takes the
  // current block as the reference; compared with an empty one, it would turn custom at once.
  st.settings.quality_preset = 2;
  st.settings.antialiasing = 4;
  st.quality_detect_fn = nullptr;
  settle([&] { draw(); });
  EXPECT_TRUE(st.quality_snapshot_taken);
  EXPECT_EQ(st.settings.quality_preset, 2) << "nothing changed since the snapshot";
  click(in_page("Re-detect"), [&] { draw(); });
  EXPECT_TRUE(applied.empty()) << "disabled without the detect callback";
}

}  // namespace

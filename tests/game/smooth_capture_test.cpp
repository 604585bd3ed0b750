// The motion smoothing's capture on the console: the snapshot re-draws the
// core's own frames byte for byte (synth.nes and the sprite-hit test ROMs),
// the grouping rules, gameplay detection, the snapshot's refusals, the
// frame hook and its cache, the player colours' byte order, and the
// save-state row.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/cyc_apu.h"
#include "core/cyc_bus.h"
#include "core/cyc_machine.h"
#include "core/cyc_ppu.h"
#include "core/cyc_run.h"
#include "game/arcade_hooks.h"
#include "game/arcade_main.h"
#include "game/arcade_smooth.h"
#include "game/arcade_color.h"
#include "game/shared/arcade_shared.h"
#include "host/cyc_game.h"
#include "host/cyc_present.h"
#include "host/cyc_state.h"
#include "tests/game/synth.h"
#include "tests/support/romrun.h"
#include "tests/support/testroms.h"

namespace {

constexpr u8 k_start = 0x10;

// One frame the way the runtime runs it.
void frame(u8 pad = 0) {
  // The pad is set before the core runs so that this frame reads it. The serial goes up before the
  // game's frame work because the frame hook's cache goes by it: with an old serial and the same
  // options the hook would return the previous picture.
  g_cyc_apu.buttons[0] = pad;
  arcade_music_poll(nullptr);
  cyc_run_frame();
  g_cyc_frame_serial++;
  arcade_game_frame(nullptr);
}

// The OAM the way the game's page compares with it.
bool dma_skipped(const u8* prev_page) {
  // OAM does not keep bits 2 to 4 of an attribute byte, so the page's byte is masked first: 0xFF
  // in the page reads back as 0xE3. Without the mask a completed DMA could look skipped. The page
  // must be the copy from before the frame ran, since the game writes the next one during the
  // frame.
  for (int i = 0; i < 256; i++)
    if (g_cyc_ppu.oam[i] != ((i & 3) == 2 ? prev_page[i] & 0xE3 : prev_page[i])) return true;
  return false;
}

// The code under test lives in globals, so SetUp gives each option a known value before
// arcade_game_init and TearDown puts them back for the tests that follow in this process.
struct Capture : ::testing::Test {
  void SetUp() override {
    const std::string rom = synth::bytes();
    ASSERT_TRUE(cyctest::boot(std::vector<u8>(rom.begin(), rom.end())));
    g_arcade_record_path[0] = 0;
    g_arcade_menu_mode = 1;
    snprintf(g_arcade_rom_path, sizeof g_arcade_rom_path, "%s", synth::k_rom.c_str());
    // No start is pending at -1; BlackPictureWhileAStartIsPending sets 2 and runs the init again.
    g_arcade_start_mode = -1;
    g_arcade_smooth_enabled = 0;
    g_cyc_game_outlines = g_cyc_game_shadows = 0;
    g_cyc_game_shadow_intensity = 50;
    g_cyc_game_background = 0x102030;
    g_arcade_colors_enabled = 0;
    arcade_game_init(nullptr);
  }
  void TearDown() override {
    g_arcade_menu_mode = 0;
    g_arcade_rom_path[0] = 0;
    g_arcade_start_mode = -1;
    g_arcade_smooth_enabled = 0;
    g_arcade_colors_enabled = 0;
    g_cyc_game_outlines = g_cyc_game_shadows = 0;
    // The captures and the hook belong to the core, so they would stay active in later tests that
    // boot another ROM.
    g_cyc_ppu_spr_capture = g_cyc_ppu_bg_capture = 0;
    g_cyc_oam_write_hook = nullptr;
  }
  // Runs into gameplay (Start on the title).
  static void to_gameplay() {
    // Four frames bring up the title, one holds Start, and up to four more wait for the flag. The
    // ASSERT leaves only this helper: a caller carries on after a failure here.
    for (int i = 0; i < 4; i++) frame();
    frame(k_start);
    for (int i = 0; i < 4 && !g_arcade_gameplay; i++) frame();
    ASSERT_EQ(g_arcade_gameplay, 1);
  }
  // Asks for sub-frame k of n: (0, 1) is the plain 60 Hz picture, (1, 2) the halfway one at 120
  // Hz. The sizes come back as 0 if the hook does not write them.
  static const u32* hook(int k, int n, int* w = nullptr, int* h = nullptr) {
    arcade_set_subframe(nullptr, k, n);
    i32 ww = 0, hh = 0;
    const u32* p = arcade_frame_hook(nullptr, &ww, &hh);
    if (w) *w = ww;
    if (h) *h = hh;
    return p;
  }
};

// Shift 0 at 1x gives the emulated frame back byte for byte, on every frame.
TEST_F(Capture, SnapshotRedrawsSynthFramesExactly) {
  // Start is pressed at frame 20, so both the title and gameplay are compared. Frames 0 and 1 are
  // run but not checked: 420 - 2 = 418.
  int checked = 0;
  for (int f = 0; f < 420; f++) {
    frame(f == 20 ? k_start : 0);
    if (f < 2) continue;
    // No motions are passed, as the re-drawing is done at shift 0.
    arcade_smooth_fill_snapshot(nullptr, nullptr);
    ASSERT_TRUE(arcade_smooth_faithful_test()) << "frame " << f;
    checked++;
  }
  EXPECT_EQ(g_arcade_gameplay, 1);
  EXPECT_EQ(checked, 418);
  // A snapshot that misplaces the hero is no re-drawing.
  const u32 unfaithful = g_arcade_smooth_counters.unfaithful;
  // Byte 3 is sprite 0's X, so the snapshot now has it one pixel to the right. The test must
  // notice that and count it exactly once, which shows that the passes above mean something.
  g_arcade_snap.oam[3]++;
  EXPECT_FALSE(arcade_smooth_faithful_test());
  EXPECT_EQ(g_arcade_smooth_counters.unfaithful, unfaithful + 1);
}

// There is no fixture here, so the test sets the menu globals itself and clears them, the captures
// and the hook at the end.
TEST(CaptureRoms, SnapshotRedrawsSpriteHitFramesExactly) {
  // Flips, the left clip, the right edge, the screen bottom, 8x16 sprites;
  // each ROM's frames while it runs its cases.
  const char* roms[] = {"01.basics.nes",   "02.alignment.nes",  "03.corners.nes",       "04.flip.nes",
                        "05.left_clip.nes", "06.right_edge.nes", "07.screen_bottom.nes", "08.double_height.nes"};
  for (const char* name : roms) {
    CYC_TESTROM_OR_SKIP(path, std::string("sprite_hit_tests_2005.10.05/") + name);
    ASSERT_TRUE(cyctest::boot_file(path, false)) << name;
    g_arcade_menu_mode = 1;
    snprintf(g_arcade_rom_path, sizeof g_arcade_rom_path, "%s", path.c_str());
    // The reset reads the menu mode to decide on the captures, so the mode has to be set before
    // it.
    arcade_presentation_reset();
    int checked = 0, sprites_seen = 0;
    for (int f = 0; f < 240; f++) {
      cyc_run_frame();
      if (f < 2) continue;
      // These ROMs fill CHR RAM while they run.
      g_arcade_chr_captured = 0;
      // With the captured flag cleared, the tiles are taken anew for this frame; tiles kept from
      // an earlier one would no longer match what the core drew.
      arcade_smooth_fill_snapshot(nullptr, nullptr);
      EXPECT_TRUE(arcade_smooth_faithful_test()) << name << " frame " << f;
      checked++;
      for (int i = 0; i < 64; i++) sprites_seen += g_cyc_ppu.oam[4 * i] < 239;
    }
    EXPECT_EQ(checked, 238) << name;
    EXPECT_GT(sprites_seen, 0) << name;
  }
  g_arcade_menu_mode = 0;
  g_arcade_rom_path[0] = 0;
  g_cyc_ppu_spr_capture = g_cyc_ppu_bg_capture = 0;
  g_cyc_oam_write_hook = nullptr;
}

TEST_F(Capture, GroupingRules) {
  // A sprite that meets no special rule gets group 2 + a / 4: sprite 12 gives 5, 44 gives 13.
  // Sprites 0 to 3 are group 1 while position, tile and attribute fit, and the near misses fall
  // back to 2. Score digits pair up as 19 + (a - 12) / 2, so 17 gives 21 and 23 gives 24. Sprites
  // 58 to 63 share group 17.
  const struct {
    u32 a;
    u8 y, tile, attr, x, r53, r9a;
    int group;
  } cases[] = {
      {0, 100, 0x10, 0x00, 40, 0, 0, 1},   {3, 8, 0x7F, 0x40, 8, 0, 0, 1},     {4, 100, 0x10, 0x00, 40, 0, 0, 3},
      {0, 7, 0x10, 0x00, 40, 0, 0, 2},     {0, 239, 0x10, 0x00, 40, 0, 0, 2},  {0, 100, 0x80, 0x00, 40, 0, 0, 2},
      {0, 100, 0x10, 0x01, 40, 0, 0, 2},   {1, 100, 0x10, 0x00, 7, 0, 0, 2},
      // Score digits: sprites 12..23, tile A0/A1 alternating, two columns.
      {12, 20, 0xA0, 0x03, 48, 3, 0, 19},  {13, 20, 0xA1, 0x03, 56, 3, 0, 19}, {17, 28, 0xA1, 0x03, 56, 3, 0, 21},
      {18, 20, 0xA0, 0x03, 112, 3, 0, 22}, {23, 20, 0xA1, 0x03, 120, 3, 0, 24},
      {12, 20, 0xA0, 0x03, 48, 2, 0, 5},   {12, 20, 0xA1, 0x03, 48, 3, 0, 5},  {12, 20, 0xA0, 0x43, 48, 3, 0, 5},
      {12, 20, 0xA0, 0x03, 112, 3, 0, 5},  {12, 20, 0xA0, 0x23, 48, 3, 0, 19},
      {58, 100, 0x01, 0x00, 40, 0, 0, 17}, {63, 100, 0x01, 0x00, 40, 0, 1, 17}, {57, 100, 0x01, 0x00, 40, 0, 0, 16},
      // The $9A sprites: 20..43 with tile a + 44.
      {20, 50, 64, 0x03, 40, 0, 1, 18},    {43, 50, 87, 0x03, 40, 0, 1, 18},   {20, 50, 64, 0x03, 40, 0, 0, 7},
      {20, 50, 65, 0x03, 40, 0, 1, 7},     {20, 50, 64, 0x23, 40, 0, 1, 7},    {44, 50, 88, 0x03, 40, 0, 1, 13},
  };
  for (const auto& c : cases) {
    // The grouping reads these two RAM bytes as well as the sprite, so both are set for each case;
    // a value left from the previous row would change the answer.
    g_cyc_hw.ram[0x53] = c.r53;
    g_cyc_hw.ram[0x9A] = c.r9a;
    // OAM order: Y, tile, attributes, X.
    const u8 b[4] = {c.y, c.tile, c.attr, c.x};
    EXPECT_EQ(arcade_smooth_sprite_group(c.a, b, nullptr), c.group)
        << "sprite " << c.a << " y " << int(c.y) << " tile " << int(c.tile) << " x " << int(c.x);
  }
}

TEST_F(Capture, TitleCursorEndsGameplayAndPlayerMaskIsTaken) {
  to_gameplay();
  EXPECT_GT(g_arcade_player_mask.width, 0u);
  EXPECT_LE(g_arcade_player_mask.width, 32u);
  // A mask of the right size could still be empty, so at least one pixel must have a colour.
  int coloured = 0;
  for (u32 i = 0; i < g_arcade_player_mask.width * g_arcade_player_mask.height; i++)
    coloured += g_arcade_player_mask.pixels[i] != 0;
  EXPECT_GT(coloured, 0);
  const u8 cursor[4] = {143, 0xA2, 0, 56};
  // The cursor is put straight into sprite 0 and only the presentation step runs. A whole frame()
  // would let the game's DMA replace it before the check.
  memcpy(g_cyc_ppu.oam, cursor, 4);
  arcade_presentation_frame();
  EXPECT_EQ(g_arcade_gameplay, 0);
}

TEST_F(Capture, SixtyHertzWithEveryOptionOffGivesNull) {
  to_gameplay();
  // Sixty frames in a row, since one null could be luck of timing.
  for (int f = 0; f < 60; f++) {
    frame();
    EXPECT_EQ(hook(0, 1), nullptr) << f;
  }
}

TEST_F(Capture, SmoothingFollowsStableFramesOnly) {
  g_arcade_smooth_enabled = 1;
  to_gameplay();
  u8 page[256];
  // This is the page the next frame's DMA should load into OAM, kept because the game overwrites
  // it while that frame runs.
  memcpy(page, g_cyc_hw.ram + 0x200, 256);
  int skipped = 0, faithful = 0, group_moves = 0;
  for (int f = 0; f < 200; f++) {
    frame();
    // Compare first, then take the new page for the next round; the other way round OAM would be
    // held against a page it has not been given yet.
    const bool skip = dma_skipped(page);
    memcpy(page, g_cyc_hw.ram + 0x200, 256);
    if (skip) {
      skipped++;
      EXPECT_EQ(g_arcade_snap_faithful, 0) << "a skipped DMA is not smoothed, frame " << f;
      EXPECT_EQ(hook(1, 2), nullptr) << f;
      continue;
    }
    if (!g_arcade_snap_faithful) continue;
    faithful++;
    // The sprites move on: the hero 1 px, the second group 1..3 px.
    EXPECT_TRUE(g_arcade_snap_next.group_x[1] == 1 || g_arcade_snap_next.group_x[1] == -1);
    EXPECT_TRUE(g_arcade_snap_next.group_x[3] >= 0 && g_arcade_snap_next.group_x[3] <= 3);
    group_moves += g_arcade_snap_next.group_x[3] != 0;
    int w = 0, h = 0;
    // Sub-frame 1 of 2 is drawn at twice the size, 2 x 256 = 512 wide.
    ASSERT_NE(hook(1, 2, &w, &h), nullptr);
    EXPECT_EQ(w, 512);
    EXPECT_EQ(arcade_picture_scale(), 2);
  }
  // These floors keep the loop honest: without them a run with no skipped DMA, or with hardly any
  // faithful frame, would pass with its checks never reached.
  EXPECT_GE(skipped, 2);
  EXPECT_GE(faithful, 150);
  EXPECT_GE(group_moves, 100);
  // Equality also means that no frame before the loop was counted and that the hook calls inside
  // it did not count a snapshot again.
  EXPECT_EQ(g_arcade_smooth_counters.faithful, (u32)faithful + 0u) << "counted once a frame";
  EXPECT_GE(g_arcade_smooth_counters.subframes, (u32)faithful);
}

TEST_F(Capture, GroupMovingFivePixelsIsDrawnUnshifted) {
  g_arcade_smooth_enabled = 1;
  to_gameplay();
  // The frame on screen came from last frame's page; the next page moves
  // the hero 1 px and the second group 5 px.
  for (int i = 0; i < 256; i++) g_arcade_oam_shadow[i] = g_cyc_ppu.oam[i];
  // The shadow is ignored unless marked valid, and here it was filled by hand to equal the OAM on
  // screen.
  g_arcade_oam_shadow_valid = 1;
  u8* page = g_cyc_hw.ram + 0x200;
  // Starting from the OAM itself makes the two loops below the only motion. Sprites 0 to 3 form
  // group 1 and 4 to 7 group 3; the casts let X wrap at 256 as the byte does.
  memcpy(page, g_cyc_ppu.oam, 256);
  for (int s = 0; s < 4; s++) page[4 * s + 3] = (u8)(page[4 * s + 3] + 1);
  for (int s = 4; s < 8; s++) page[4 * s + 3] = (u8)(page[4 * s + 3] + 5);
  // Called directly, because frame() would have the game rewrite the page prepared above.
  arcade_smooth_snapshot();
  ASSERT_EQ(g_arcade_snap_faithful, 1);
  EXPECT_EQ(g_arcade_snap_next.group_x[1], 1);
  // Only this group loses its motion. The snapshot stays faithful, so the hook still gives a
  // doubled picture with the hero shifted.
  EXPECT_EQ(g_arcade_snap_next.group_x[3], 0) << "the 5 px motion is dropped";
  int w = 0;
  const u32* p = hook(1, 2, &w);
  ASSERT_NE(p, nullptr);
  // Each output row of the second group's sprites equals the doubled frame.
  const u8 y = g_cyc_ppu.oam[16], x = g_cyc_ppu.oam[19];
  for (int r = 0; r < 8; r++)
    for (int c = 0; c < 16; c++)
      EXPECT_EQ(p[(2 * (y + 1 + r)) * w + 2 * x + c], g_arcade_snap.frame_rgba[(y + 1 + r) * 256 + x + c / 2])
          << r << " " << c;
}

TEST_F(Capture, FrameHookCacheAndCustomColoursInTheHostsByteOrder) {
  to_gameplay();
  frame();
  g_cyc_game_outlines = 1;
  g_arcade_colors_enabled = 1;
  g_arcade_colors = ArcadeColorSet{{0x2403D0, 0xFFCCAB, 0xC63500}};
  int w = 0, h = 0;
  const u32* p = hook(0, 1, &w, &h);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 240);
  // Red stays in bits 16-23 (0xAARRGGBB, as the host and the core's palette).
  int custom = 0;
  for (int i = 0; i < k_arcade_px; i++) {
    // The low two bits are the colour, 0 being none, and the rest is the group. For v = 6 the
    // group is 1 and the colour 2, so c[1] = 0xFFCCAB is expected as 0xFFFFCCAB.
    const u8 v = g_cyc_spr_id_map[i];
    if ((v >> 2) != 1 || !(v & 3)) continue;
    EXPECT_EQ(p[i], 0xFF000000u | g_arcade_colors.c[(v & 3) - 1]) << i;
    custom++;
  }
  EXPECT_GT(custom, 0);
  // A copy is needed, since the hook returns its own buffer and the rebuild below writes over it.
  std::vector<u32> first(p, p + k_arcade_px);
  // The same serial and inputs: the cached picture, not a rebuild.
  g_arcade_custom_picture[0] ^= 1;
  // The bit flipped in the buffer acts as a marker: a cached answer still carries it, a rebuild
  // would have wiped it out.
  EXPECT_EQ(hook(0, 1)[0], first[0] ^ 1) << "cached";
  // One changed input rebuilds it.
  g_cyc_game_background = 0x405060;
  const u32* q = hook(0, 1);
  ASSERT_NE(q, nullptr);
  EXPECT_NE(q[0], first[0] ^ 1) << "rebuilt";
  int changed = 0;
  for (int i = 0; i < k_arcade_px; i++) changed += q[i] != first[i];
  EXPECT_GT(changed, 0);
  // A new background colour can only alter pixels that show it, so the first difference must be
  // exactly that colour with full alpha.
  for (int i = 0; i < k_arcade_px; i++)
    if (q[i] != first[i]) {
      EXPECT_EQ(q[i], 0xFF405060u);
      break;
    }
}

TEST_F(Capture, SubFramesCarryTheCustomColoursToo) {
  g_arcade_smooth_enabled = 1;
  g_arcade_colors_enabled = 1;
  g_arcade_colors = ArcadeColorSet{{0x2403D0, 0xFFCCAB, 0xC63500}};
  to_gameplay();
  // Not every frame is faithful, a skipped DMA for one, so up to ten more are run until one is.
  // The bound turns a lasting refusal into a failure instead of an endless loop.
  int tries = 0;
  while (!g_arcade_snap_faithful && tries++ < 10) frame();
  ASSERT_EQ(g_arcade_snap_faithful, 1);
  int w = 0;
  // Sub-frame 0 of 2 is drawn at 1x, so picture and sprite map share one index.
  const u32* p = hook(0, 2, &w);
  ASSERT_NE(p, nullptr) << "sub-frame 0 is drawn with the colours on";
  ASSERT_EQ(w, 256);
  int custom = 0;
  for (int i = 0; i < k_arcade_px; i++) {
    const u8 v = g_cyc_spr_id_map[i];
    if ((v >> 2) != 1 || !(v & 3)) continue;
    EXPECT_EQ(p[i], 0xFF000000u | g_arcade_colors.c[(v & 3) - 1]);
    custom++;
  }
  EXPECT_GT(custom, 0);
}

TEST_F(Capture, BlackPictureWhileAStartIsPending) {
  g_arcade_start_mode = 2;
  // SetUp ran the init without a start, so it runs again to take up the mode set above.
  arcade_game_init(nullptr);
  frame();
  int w = 0, h = 0;
  const u32* p = hook(0, 1, &w, &h);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 240);
  // ASSERT stops at the first wrong pixel instead of reporting up to 61440 of them.
  for (int i = 0; i < k_arcade_px; i++) ASSERT_EQ(p[i], 0xFF000000u) << i;
}

// Figures for the record: the renderer per sub-frame at each scale with
// every feature on, and the snapshot with its faithful test per frame.
TEST_F(Capture, Timings) {
  g_arcade_smooth_enabled = 1;
  to_gameplay();
  int tries = 0;
  while (!g_arcade_snap_faithful && tries++ < 10) frame();
  ASSERT_EQ(g_arcade_snap_faithful, 1);
  // Microseconds, from a clock that does not jump when the system time is set.
  auto now = [] {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
  };
  constexpr int reps = 50;
  double t0 = now();
  for (int i = 0; i < reps; i++) {
    arcade_smooth_fill_snapshot(g_arcade_snap_next.group_x, g_arcade_snap_next.group_y);
    arcade_smooth_faithful_test();
  }
  const double snap_us = (now() - t0) / reps;
  // Repeating the snapshot must leave it faithful, or the renderer would be timed on refusals.
  ASSERT_EQ(g_arcade_snap_faithful, 1);
  g_cyc_game_outlines = g_cyc_game_shadows = 1;
  g_arcade_colors_enabled = 1;
  // The renderer is handed colours with their alpha already set, unlike the ArcadeColorSet values.
  const u32 colours[3] = {0xFF2403D0, 0xFFFFCCAB, 0xFFC63500};
  double per[4] = {};
  for (int n : {2, 3}) {
    for (int k : {0, 1}) {
      arcade_set_subframe(nullptr, k, n);
      i32 w = 0, h = 0;
      t0 = now();
      for (int i = 0; i < reps; i++)
        ASSERT_NE(arcade_smooth_render_subframe(1, colours, 50, g_cyc_spr_id_map, &w, &h), nullptr);
      // Indexed by scale. Sub-frame 0 is drawn at 1x for both values of n, so per[1] keeps the
      // later figure, from n = 3. Nothing here is held to a limit; the times are only printed.
      per[k == 0 ? 1 : n] = (now() - t0) / reps;
    }
  }
  printf("[timing] snapshot+faithful %.0f us/frame; render 1x %.0f us, 2x %.0f us, 3x %.0f us per sub-frame\n",
         snap_us, per[1], per[2], per[3]);
  // Twice, for the current snapshot and the next one.
  printf("[memory] snapshots %zu B, work buffers %zu B, masks/layers/picture %zu B\n", 2 * sizeof(ArcadeSnapshot),
         sizeof g_arcade_out_picture + sizeof g_arcade_out_sprite_map + sizeof g_arcade_out_outline_map +
             sizeof g_arcade_out_shadow_list,
         sizeof g_arcade_front_mask + sizeof g_arcade_front_tiles + sizeof g_arcade_bg_layer +
             sizeof g_arcade_custom_picture);
}

int background_rows() {
  int n = 0;
  // Counts by name, so a second registration would show as 2.
  for (int i = 0; i < g_cyc_state_section_count; i++) n += strcmp(g_cyc_state_sections[i].name, "cyc.background") == 0;
  return n;
}

TEST_F(Capture, BackgroundRowIsRegisteredOnceAndRoundTrips) {
  // SetUp's init has already run, so these resets would add more rows if registration were
  // repeated.
  arcade_presentation_reset();
  arcade_presentation_reset();
  EXPECT_EQ(background_rows(), 1);
  EXPECT_EQ(g_cyc_ppu_bg_capture, 1);
  frame();
  frame();
  ASSERT_EQ(g_cyc_bg_picture_done, 1);
  std::vector<u16> saved(g_cyc_bg_picture, g_cyc_bg_picture + k_arcade_px);
  const std::string dir = cyctest::make_temp_dir("smooth_state");
  char err[CYC_STATE_ERR_SIZE] = "";
  ASSERT_TRUE(cyc_state_save_file((dir + "/s.state").c_str(), err)) << err;
  // Picture and flag are wiped so that only the load can bring them back.
  memset(g_cyc_bg_picture, 0, sizeof g_cyc_bg_picture);
  g_cyc_bg_picture_done = 0;
  ASSERT_TRUE(cyc_state_load_file((dir + "/s.state").c_str(), err)) << err;
  EXPECT_EQ(g_cyc_bg_picture_done, 1);
  EXPECT_TRUE(std::equal(saved.begin(), saved.end(), g_cyc_bg_picture));
  EXPECT_EQ(background_rows(), 1);
}

TEST_F(Capture, FullRegistryEndsTheProcess) {
  // In this style the child process starts the test binary afresh, and the statement below runs
  // only there. This process therefore keeps its own registry although the statement empties and
  // fills one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        g_cyc_state_section_count = 0;
        for (int i = 0; i < CYC_STATE_MAX_SECTIONS; i++) {
          // Names that differ from the background row's, so the full table holds no entry the
          // reset could take for its own.
          char name[24];
          snprintf(name, sizeof name, "other.%d", i);
          cyc_state_register_section(name, nullptr, nullptr);
        }
        arcade_presentation_reset();
      },
      "\\[cyc presentation\\] cannot register background state");
}

TEST_F(Capture, OffOutsideTheArcadeMenu) {
  g_arcade_menu_mode = 0;
  arcade_presentation_reset();
  EXPECT_EQ(g_cyc_ppu_bg_capture, 0);
  // Outside the menu only the background capture stops; sprites are still captured and grouped
  // through the same hook.
  EXPECT_EQ(g_cyc_ppu_spr_capture, 1);
  EXPECT_EQ(g_cyc_oam_write_hook, arcade_smooth_sprite_group);
}

}  // namespace

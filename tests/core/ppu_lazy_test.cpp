// Deferred PPU running must change nothing observable: the same image run
// from power-on with the PPU kept in step (the reference) and with it allowed
// to run deferred gives byte-identical machine records, picture and line data
// after every frame and at a few scanlines inside every frame. A failure
// names the first snapshot that differs and its first differing bytes (with
// the field names); every row runs alone with --gtest_filter.
//
// Sections:
//   1. What is compared (regions, hashes, field names)
//   2. One run, snapshots at the frame end and at callback lines
//   3. The differential check
//   4. Public test ROMs
//   5. The 6502 assembler
//   6. Synthetic programs (NROM, CNROM, AxROM, MMC1, MMC2/MMC4, MMC3, and the boards
//      driven through a table of their registers) that stress rendering
//   6b. Disk programs loaded by the synthetic BIOS
#include <gtest/gtest.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/asm6502.h"
#include "bench/raster_rom.h"
#include "core/cart/cyc_cart.h"
#include "core/cyc_apu.h"
#include "core/cyc_bus.h"
#include "core/cyc_cpu.h"
#include "core/cyc_hash.h"
#include "core/cyc_machine.h"
#include "core/cyc_ppu.h"
#include "core/cyc_run.h"
#include "core/fds/cyc_fds.h"
#include "tests/core/machine_fixture.h"
#include "tests/support/romrun.h"
#include "tests/support/testroms.h"
#include "tests/tools/fds_material.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(CYC_SANITIZE_BUILD)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Frame counts shrink under the sanitizers, where the model runs many times slower.
u32 scaled(u32 frames) { return kSanitized ? (frames / 8 > 3 ? frames / 8 : 3) : frames; }

// ---------------------------------------------------------------------------
// 1. What is compared
// ---------------------------------------------------------------------------

enum Region { kPpu, kHw, kCpu, kApu, kPicture, kPixelInfo, kLineInfo, kCart, kChrRam, kAudio, kCapture, kRegions };
const char* const kRegionName[kRegions] = {"CycPpu",  "CycHw",   "CycCpu",          "CycApu",
                                           "g_cyc_picture", "g_cyc_pixel_info", "g_cyc_line_info",
                                           "CycCart", "CHR RAM", "sound output", "the game layer's captures"};

// A region is a few byte spans; `at` is each span's offset in its record, so a
// difference is reported at the record's own offset.
struct Span {
  const u8* p;
  size_t n;
  size_t at;
};

// CycCart's buffer pointers differ between loads and are left out; of its
// RAM only the part the board has is compared.
int region_spans(int r, Span* s) {
  const CycCart& c = g_cyc_cart;
  auto rec = [](const void* p, size_t n) { return Span{(const u8*)p, n, 0}; };
  switch (r) {
    case kPpu: s[0] = rec(&g_cyc_ppu, sizeof g_cyc_ppu); return 1;
    case kHw: s[0] = rec(&g_cyc_hw, sizeof g_cyc_hw); return 1;
    case kCpu: s[0] = rec(&g_cyc_cpu, sizeof g_cyc_cpu); return 1;
    case kApu: s[0] = rec(&g_cyc_apu, sizeof g_cyc_apu); return 1;
    case kPicture: s[0] = rec(g_cyc_picture, sizeof g_cyc_picture); return 1;
    case kPixelInfo: s[0] = rec(g_cyc_pixel_info, sizeof g_cyc_pixel_info); return 1;
    case kLineInfo: s[0] = rec(g_cyc_line_info, sizeof g_cyc_line_info); return 1;
    case kCart: {
      const u8* base = (const u8*)&c;
      const size_t ram = offsetof(CycCart, ram), after = offsetof(CycCart, ram_present);
      const size_t used = c.prg_ram_size < CYC_CART_RAM_SIZE ? c.prg_ram_size : CYC_CART_RAM_SIZE;
      s[0] = {base + offsetof(CycCart, prg_rom_size), offsetof(CycCart, chr) - offsetof(CycCart, prg_rom_size),
              offsetof(CycCart, prg_rom_size)};
      s[1] = {base + offsetof(CycCart, chr_size), ram - offsetof(CycCart, chr_size), offsetof(CycCart, chr_size)};
      s[2] = {base + ram, used, ram};
      s[3] = {base + after, sizeof(CycCart) - after, after};
      return 4;
    }
    case kChrRam:
      if (!c.chr || !c.chr_ram_size) return 0;
      s[0] = {c.chr + c.chr_ram_offset, c.chr_ram_size, 0};
      return 1;
    case kAudio:  // the filters' state and the samples made, while sound is made
      if (!g_cyc_audio_out.enabled) return 0;
      s[0] = rec(&g_cyc_audio_out, sizeof g_cyc_audio_out);
      s[1] = {(const u8*)g_cyc_audio_ring, sizeof g_cyc_audio_ring, sizeof g_cyc_audio_out};
      s[2] = {(const u8*)&g_cyc_audio_ring_write, sizeof g_cyc_audio_ring_write,
              sizeof g_cyc_audio_out + sizeof g_cyc_audio_ring};
      return 3;
    case kCapture: {  // sprite tags and the background-only picture, while captured
      if (!(g_cyc_ppu_spr_capture | g_cyc_ppu_bg_capture)) return 0;
      size_t at = 0;
      auto next = [&at](const void* p, size_t n) {
        const Span r{(const u8*)p, n, at};
        at += n;
        return r;
      };
      s[0] = next(g_cyc_spr_flags, sizeof g_cyc_spr_flags);
      s[1] = next(g_cyc_spr_slot_flags, sizeof g_cyc_spr_slot_flags);
      s[2] = next(g_cyc_spr_id_pipe, sizeof g_cyc_spr_id_pipe);
      s[3] = next(g_cyc_bg_pipe, sizeof g_cyc_bg_pipe);
      s[4] = next(&g_cyc_bg_picture_done, 1);
      s[5] = next(g_cyc_spr_id_map, sizeof g_cyc_spr_id_map);
      s[6] = next(g_cyc_bg_picture, sizeof g_cyc_bg_picture);
      return 7;
    }
  }
  return 0;
}

// Position-weighted sums (Fletcher style) in four lanes: cheap next to the
// frames, and a real difference is then shown byte by byte anyway.
u64 hash_bytes(u64 h, const u8* p, size_t n) {
  u64 a[4] = {h, 0, 0, 0}, b[4] = {0, 0, 0, 0};
  size_t i = 0;
  for (; i + 32 <= n; i += 32)
    for (int k = 0; k < 4; k++) {
      u64 w;
      memcpy(&w, p + i + 8 * k, 8);
      a[k] += w;
      b[k] += a[k];
    }
  for (; i < n; i++) {
    a[0] += p[i];
    b[0] += a[0];
  }
  u64 r = n;
  for (int k = 0; k < 4; k++) r = cyc_state_mix(cyc_state_mix(r, a[k]), b[k]);
  return r;
}

u64 hash_region(int r) {
  Span s[8];
  const int k = region_spans(r, s);
  u64 h = 0xCBF29CE484222325ull ^ (u64)r;
  for (int i = 0; i < k; i++) h = hash_bytes(h, s[i].p, s[i].n);
  return h;
}

// The region's bytes with the record offset of each.
struct Bytes {
  std::vector<u8> v;
  std::vector<size_t> at;
};

Bytes region_bytes(int r) {
  Span s[8];
  const int k = region_spans(r, s);
  Bytes b;
  for (int i = 0; i < k; i++)
    for (size_t j = 0; j < s[i].n; j++) {
      b.v.push_back(s[i].p[j]);
      b.at.push_back(s[i].at + j);
    }
  return b;
}

std::string field_name(int r, size_t off) {
  auto in_table = [&](const CycStateField* t, int n) -> std::string {
    for (int i = 0; i < n; i++)
      if (off >= t[i].offset && off < t[i].offset + t[i].size) return t[i].name;
    return "";
  };
  std::ostringstream o;
  if (r == kPpu) {
    const std::string n = in_table(g_cyc_ppu_fields, CYC_PPU_FIELD_COUNT);
    if (!n.empty()) return n;
    if (off >= offsetof(CycPpu, ciram)) o << "ciram[" << off - offsetof(CycPpu, ciram) << "]";
    else if (off >= offsetof(CycPpu, palette)) o << "palette[" << off - offsetof(CycPpu, palette) << "]";
    else if (off >= offsetof(CycPpu, oam)) o << "oam[" << off - offsetof(CycPpu, oam) << "]";
    return o.str();
  }
  if (r == kApu) return in_table(g_cyc_apu_fields, CYC_APU_FIELD_COUNT);
  if (r == kCapture) {
    static const struct {
      const char* name;
      size_t n;
    } kParts[] = {{"g_cyc_spr_flags", 64}, {"g_cyc_spr_slot_flags", 40}, {"g_cyc_spr_id_pipe", 4},
                  {"g_cyc_bg_pipe", 4},    {"g_cyc_bg_picture_done", 1}, {"g_cyc_spr_id_map", CYC_PIC_W * CYC_PIC_H},
                  {"g_cyc_bg_picture", 2 * CYC_PIC_W * CYC_PIC_H}};
    size_t at = 0;
    for (const auto& k : kParts) {
      if (off < at + k.n) {
        o << k.name << "[" << off - at << "]";
        return o.str();
      }
      at += k.n;
    }
    return "";
  }
  if (r == kHw && off >= offsetof(CycHw, ram) && off < offsetof(CycHw, ram) + sizeof g_cyc_hw.ram) {
    o << "ram[$" << std::hex << off - offsetof(CycHw, ram) << "]";
    return o.str();
  }
  if (r == kPicture || r == kPixelInfo) {
    const size_t px = r == kPicture ? off / 2 : off;
    o << "x " << px % CYC_PIC_W << " y " << px / CYC_PIC_W;
    return o.str();
  }
  return "";
}

// ---------------------------------------------------------------------------
// 2. One run
// ---------------------------------------------------------------------------

// Where a snapshot was taken: line -1 is the frame's end.
struct Point {
  u32 frame;
  int line;
  u16 ppu_line, ppu_dot;
  u64 h[kRegions];
};

// Buttons for the next frame, from the frame number and CPU RAM.
using Input = std::function<u8(u32 frame, const u8* ram)>;
// Makes the input of one run (each run starts from power-on with fresh state).
using InputMaker = std::function<Input()>;

struct Run {
  std::vector<Point> points;
  u64 owed_total = 0;
  // Comparing run: the reference to check against, and the first point that
  // differs (its region and the full bytes of that region).
  const std::vector<Point>* ref = nullptr;
  // Reference re-run: stop at this point and keep its bytes.
  size_t stop_at = (size_t)-1;
  size_t bad = (size_t)-1;
  int bad_region = -1;
  Bytes bad_bytes;
  std::vector<int> lines;  // callback lines in the order they fall in a frame
  size_t next_line = 0;
  u32 frame = 0;
  bool done = false;
};

Run* s_run;

void take_point(int line) {
  Run& r = *s_run;
  if (r.done) return;
  Point p{r.frame, line, g_cyc_ppu.scanline, g_cyc_ppu.dot, {}};
  for (int i = 0; i < kRegions; i++) p.h[i] = hash_region(i);
  const size_t idx = r.points.size();
  r.points.push_back(p);
  if (r.ref) {
    if (idx >= r.ref->size()) {
      r.bad = idx;
      r.done = true;
      return;
    }
    const Point& q = (*r.ref)[idx];
    if (q.frame != p.frame || q.line != p.line || q.ppu_line != p.ppu_line || q.ppu_dot != p.ppu_dot) {
      r.bad = idx;
      r.done = true;
      return;
    }
    for (int i = 0; i < kRegions; i++)
      if (q.h[i] != p.h[i]) {
        r.bad = idx;
        r.bad_region = i;
        r.bad_bytes = region_bytes(i);
        r.done = true;
        return;
      }
  }
  if (idx == r.stop_at) {
    r.bad_bytes = region_bytes(r.bad_region);
    r.done = true;
  }
}

void on_line() {
  Run& r = *s_run;
  take_point(g_cyc_line_callback_line);
  r.next_line = (r.next_line + 1) % r.lines.size();
  g_cyc_line_callback_line = r.lines[r.next_line];
}

// Loads the machine and powers it on at an alignment; false when it cannot.
using Boot = std::function<bool(u32 align)>;

// Runs `frames` frames from power-on; false when the machine does not load.
bool run(Run& r, const Boot& boot, u32 align, bool lazy, u32 frames, const InputMaker& make_input) {
  if (!boot(align)) return false;
  const Input input = make_input ? make_input() : nullptr;
  s_run = &r;
  g_cyc_ppu_no_lazy = lazy ? 0 : 1;
  g_cyc_ppu_owed_total = 0;
  if (!r.lines.empty()) {
    g_cyc_line_callback = on_line;
    g_cyc_line_callback_line = r.lines[r.next_line];
  }
  for (r.frame = 0; r.frame < frames && !r.done; r.frame++) {
    g_cyc_apu.buttons[0] = input ? input(r.frame, g_cyc_hw.ram) : 0;
    cyc_run_frame();
    take_point(-1);
  }
  r.owed_total = g_cyc_ppu_owed_total;
  g_cyc_line_callback = nullptr;
  g_cyc_line_callback_line = -1;
  g_cyc_ppu_no_lazy = 0;
  g_cyc_apu.buttons[0] = 0;
  s_run = nullptr;
  return true;
}

// ---------------------------------------------------------------------------
// 3. The differential check
// ---------------------------------------------------------------------------

// Callback lines: the first line, the middle, the last visible line, inside
// vertical blank, the pre-render line, and one that moves with the alignment
// (on PAL also one inside the OAM refresh lines and PAL's pre-render line);
// listed in the order they fall after the frame end (line 241).
std::vector<int> callback_lines(u32 align, bool pal = false) {
  std::vector<int> v = {245, 261, 0, 100, 239, (int)(20 + 37 * (align & 3))};
  if (pal) v.insert(v.end(), {290, 311});
  const int frame = pal ? 312 : 262;
  std::sort(v.begin(), v.end(), [frame](int a, int b) { return (a - 241 + frame) % frame < (b - 241 + frame) % frame; });
  return v;
}

std::string where(const Point& p) {
  std::ostringstream o;
  o << "frame " << p.frame << (p.line < 0 ? " (end)" : "");
  if (p.line >= 0) o << " at callback line " << p.line;
  o << ", PPU line " << p.ppu_line << " dot " << p.ppu_dot;
  return o.str();
}

// A cartridge image.
Boot cart(const std::vector<u8>& image) {
  return [&image](u32 align) { return cyctest::boot(image, align); };
}

// Whether the lazy run must defer: yes, or as the loaded board allows.
enum Defer : u8 { kDefers, kBoardDecides };

// Runs the machine twice and checks every snapshot.
void expect_same(const Boot& boot, u32 align, u32 frames, Defer defer, const InputMaker& input = nullptr,
                 bool pal = false) {
  Run ref;
  ref.lines = callback_lines(align, pal);
  ASSERT_TRUE(run(ref, boot, align, false, frames, input)) << "the image does not load";
  const bool deferred = defer == kDefers || (defer == kBoardDecides && cyc_ppu_lazy_allowed());
  // A long stall (OAM DMA) can carry the CPU past a callback line, which then
  // falls in the next frame; most frames see them all.
  ASSERT_GE(ref.points.size(), (size_t)frames * (ref.lines.size() + 1) * 3 / 4)
      << "the reference run missed callback lines";
  EXPECT_EQ(ref.owed_total, 0u) << "the reference run deferred the PPU";

  Run lazy;
  lazy.lines = callback_lines(align, pal);
  lazy.ref = &ref.points;
  ASSERT_TRUE(run(lazy, boot, align, true, frames, input));
  if (lazy.bad != (size_t)-1) {
    const size_t k = lazy.bad;
    if (lazy.bad_region < 0) {
      if (k >= ref.points.size()) {
        FAIL() << "the deferred run took more snapshots (" << k + 1 << ") than the reference";
      }
      FAIL() << "snapshot " << k << " taken at " << where(lazy.points[k]) << " in the deferred run but at "
             << where(ref.points[k]) << " in the reference";
    }
    // Re-run the reference up to that snapshot for its bytes.
    Run again;
    again.lines = callback_lines(align, pal);
    again.stop_at = k;
    again.bad_region = lazy.bad_region;
    ASSERT_TRUE(run(again, boot, align, false, frames, input));
    ASSERT_EQ(again.points.size(), k + 1);
    const Bytes& a = again.bad_bytes;
    const Bytes& b = lazy.bad_bytes;
    std::ostringstream o;
    o << where(lazy.points[k]) << ": " << kRegionName[lazy.bad_region] << " differs";
    if (a.v.size() != b.v.size()) {
      o << " in size (" << a.v.size() << " vs " << b.v.size() << ")";
    } else {
      int shown = 0;
      for (size_t i = 0; i < a.v.size() && shown < 6; i++)
        if (a.v[i] != b.v[i]) {
          o << "\n  byte " << a.at[i] << " " << field_name(lazy.bad_region, a.at[i]) << ": in step " << (int)a.v[i]
            << ", deferred " << (int)b.v[i];
          shown++;
        }
    }
    FAIL() << o.str();
  }
  EXPECT_EQ(lazy.points.size(), ref.points.size());
  if (deferred) {
    EXPECT_GT(lazy.owed_total, 0u) << "the PPU never ran deferred";
  } else {
    EXPECT_EQ(lazy.owed_total, 0u) << "the PPU ran deferred on a board that does not allow it";
  }
}

std::string row_name(std::string s, u32 align) {
  s += "_align" + std::to_string(align);
  for (char& ch : s)
    if (!isalnum((unsigned char)ch)) ch = '_';
  return s;
}

// ---------------------------------------------------------------------------
// 4. Public test ROMs
// ---------------------------------------------------------------------------

enum RomInput : u8 { kNoInput, kAccuracyRun };

struct RomCase {
  const char* path;
  bool give_ram;  // the ROM reports at $6000
  Defer defer;
  u32 frames;
  u32 align;  // on PAL the CPU/PPU phase (0..4)
  RomInput input;
  bool pal = false;
};

// Boots an image on the PAL console.
Boot pal_boot(const std::vector<u8>& image) {
  return [&image](u32 align) {
    g_cyc_region_setting = 1;
    const bool ok = cyctest::boot(image, align);
    g_cyc_region_setting = 0;
    return ok;
  };
}

// AccuracyCoin: wait for its menu, press Start until the run begins (RAM $35
// goes to 1), then let it run through its tests.
Input accuracy_run() {
  struct S {
    int state = 0;
    u32 since = 0;
  };
  auto s = std::make_shared<S>();
  return [s](u32, const u8* ram) -> u8 {
    s->since++;
    switch (s->state) {
      case 0:
        if (ram[0xEC] >= 10 && s->since > 30) s->state = 1, s->since = 0;
        return 0;
      case 1:
        if (s->since >= 4) s->state = 2, s->since = 0;
        return 0x10;  // Start
      case 2:
        if (ram[0x35] == 1) s->state = 3;
        else if (s->since > 120) s->state = 1, s->since = 0;
        return 0;
      default:
        return 0;
    }
  };
}

class PpuLazyRom : public ::testing::TestWithParam<RomCase> {};

TEST_P(PpuLazyRom, SameStateEverywhere) {
  const RomCase& c = GetParam();
  CYC_TESTROM_OR_SKIP(path, c.path);
  std::vector<u8> image = cyctest::read_file(path);
  ASSERT_GE(image.size(), 16u);
  if (c.give_ram) image[8] = 1;
  bool started = false;
  InputMaker input;
  if (c.input == kAccuracyRun) {
    input = [&started] {
      Input step = accuracy_run();
      return [step, &started](u32 f, const u8* ram) {
        if (ram[0x35] == 1) started = true;
        return step(f, ram);
      };
    };
  }
  expect_same(c.pal ? pal_boot(image) : cart(image), c.align, scaled(c.frames), c.defer, input, c.pal);
  if (c.pal) {
    EXPECT_TRUE(g_cyc_region.pal);
  }
  if (c.input == kAccuracyRun && !kSanitized) {
    EXPECT_TRUE(started) << "AccuracyCoin never started its tests";
  }
}

const RomCase kRoms[] = {
    // AccuracyCoin's menu, and its whole test run started with Start.
    {"accuracycoin/AccuracyCoin.nes", false, kDefers, 150, 0, kNoInput},
    {"accuracycoin/AccuracyCoin.nes", false, kDefers, 1500, 1, kAccuracyRun},
    {"accuracycoin/AccuracyCoin.nes", false, kDefers, 200, 3, kAccuracyRun},
    {"other/nestest.nes", false, kDefers, 150, 2, kNoInput},
    {"ppu_vbl_nmi/rom_singles/02-vbl_set_time.nes", true, kDefers, 100, 1, kNoInput},
    {"ppu_vbl_nmi/rom_singles/05-nmi_timing.nes", true, kDefers, 100, 2, kNoInput},
    {"ppu_vbl_nmi/rom_singles/06-suppression.nes", true, kDefers, 100, 3, kNoInput},
    {"ppu_vbl_nmi/rom_singles/08-nmi_off_timing.nes", true, kDefers, 100, 0, kNoInput},
    {"ppu_vbl_nmi/rom_singles/10-even_odd_timing.nes", true, kDefers, 100, 1, kNoInput},
    {"sprite_hit_tests_2005.10.05/08.double_height.nes", false, kDefers, 60, 0, kNoInput},
    {"sprite_hit_tests_2005.10.05/09.timing_basics.nes", false, kDefers, 100, 2, kNoInput},
    {"sprite_hit_tests_2005.10.05/11.edge_timing.nes", false, kDefers, 100, 3, kNoInput},
    // The rest of a cycle whose register access ran ticks is owed too.
    {"ppu_vbl_nmi/rom_singles/03-vbl_clear_time.nes", true, kDefers, 100, 2, kNoInput},
    {"ppu_vbl_nmi/rom_singles/04-nmi_control.nes", true, kDefers, 100, 0, kNoInput},
    {"ppu_vbl_nmi/rom_singles/07-nmi_on_timing.nes", true, kDefers, 100, 3, kNoInput},
    {"blargg_ppu_tests_2005.09.15b/vram_access.nes", false, kDefers, 40, 1, kNoInput},
    {"blargg_ppu_tests_2005.09.15b/sprite_ram.nes", false, kDefers, 40, 2, kNoInput},
    // The APU's plain cycles are counted in stretches in deferred runs: the
    // frame counter's clock points, its IRQ, $4015 reads and the DMC.
    {"apu_test/rom_singles/5-len_timing.nes", true, kBoardDecides, 100, 1, kNoInput},
    {"apu_test/rom_singles/6-irq_flag_timing.nes", true, kBoardDecides, 80, 2, kNoInput},
    {"apu_test/rom_singles/8-dmc_rates.nes", true, kBoardDecides, 100, 3, kNoInput},
    // The fast cycles sample the interrupt inputs only when they may have
    // changed: the frame IRQ and its jitter, the DMC IRQ and DMA.
    {"apu_test/rom_singles/4-jitter.nes", true, kBoardDecides, 80, 1, kNoInput},
    {"apu_test/rom_singles/7-dmc_basics.nes", true, kBoardDecides, 80, 0, kNoInput},
    // MMC3 watches the PPU bus: deferred up to the counter clock that could
    // raise /IRQ, which runs in step.
    {"mmc3_test_2/rom_singles/4-scanline_timing.nes", true, kDefers, 60, 0, kNoInput},
    // MMC1 with CHR RAM (deferred when the board does not watch the PPU bus).
    {"instr_timing/instr_timing.nes", true, kBoardDecides, 100, 3, kNoInput},
    {"instr_timing/instr_timing.nes", true, kDefers, 60, 0, kNoInput},
    {"instr_timing/instr_timing.nes", true, kDefers, 60, 1, kNoInput},
    {"instr_timing/instr_timing.nes", true, kDefers, 60, 2, kNoInput},
    // MMC1 polling $2002 with rendering on.
    {"instr_test-v5/official_only.nes", true, kDefers, 60, 1, kNoInput},
    {"instr_test-v5/official_only.nes", true, kDefers, 60, 2, kNoInput},
    // MMC3 counter clocking and IRQ timing at every alignment.
    {"mmc3_test_2/rom_singles/1-clocking.nes", true, kDefers, 60, 0, kNoInput},
    {"mmc3_test_2/rom_singles/1-clocking.nes", true, kDefers, 60, 1, kNoInput},
    {"mmc3_test_2/rom_singles/2-details.nes", true, kDefers, 60, 2, kNoInput},
    {"mmc3_test_2/rom_singles/2-details.nes", true, kDefers, 60, 3, kNoInput},
    {"mmc3_test_2/rom_singles/3-A12_clocking.nes", true, kDefers, 60, 0, kNoInput},
    {"mmc3_test_2/rom_singles/3-A12_clocking.nes", true, kDefers, 60, 3, kNoInput},
    {"mmc3_test_2/rom_singles/4-scanline_timing.nes", true, kDefers, 60, 1, kNoInput},
    {"mmc3_test_2/rom_singles/4-scanline_timing.nes", true, kDefers, 60, 2, kNoInput},
    {"mmc3_test_2/rom_singles/4-scanline_timing.nes", true, kDefers, 60, 3, kNoInput},
    {"mmc3_test_2/rom_singles/5-MMC3.nes", true, kDefers, 60, 1, kNoInput},
    {"mmc3_test_2/rom_singles/5-MMC3.nes", true, kDefers, 60, 2, kNoInput},
    {"mmc3_test_2/rom_singles/6-MMC3_alt.nes", true, kDefers, 60, 0, kNoInput},
    {"mmc3_test_2/rom_singles/6-MMC3_alt.nes", true, kDefers, 60, 3, kNoInput},
    // The same on the PAL console (the ROMs time for NTSC; both runs must
    // still agree), at three of the five phases.
    {"mmc3_test_2/rom_singles/1-clocking.nes", true, kDefers, 60, 1, kNoInput, true},
    {"mmc3_test_2/rom_singles/3-A12_clocking.nes", true, kDefers, 60, 4, kNoInput, true},
    {"mmc3_test_2/rom_singles/4-scanline_timing.nes", true, kDefers, 60, 0, kNoInput, true},
    {"mmc3_test_2/rom_singles/4-scanline_timing.nes", true, kDefers, 60, 3, kNoInput, true},
    {"mmc3_test_2/rom_singles/5-MMC3.nes", true, kDefers, 60, 2, kNoInput, true},
    // PAL's fast cycles: DMC DMA halts only an opcode fetch there, the
    // frame counter's IRQ and the DMC's; the CPU's own timing.
    {"apu_test/rom_singles/7-dmc_basics.nes", true, kBoardDecides, 80, 1, kNoInput, true},
    {"apu_test/rom_singles/8-dmc_rates.nes", true, kBoardDecides, 100, 3, kNoInput, true},
    {"apu_test/rom_singles/4-jitter.nes", true, kBoardDecides, 80, 4, kNoInput, true},
    {"instr_timing/instr_timing.nes", true, kDefers, 60, 2, kNoInput, true},
};

std::string rom_name(const ::testing::TestParamInfo<RomCase>& info) {
  std::string s = info.param.path;
  s = s.substr(s.rfind('/') + 1);
  s = s.substr(0, s.rfind('.'));
  if (info.param.input == kAccuracyRun) s += "_run";
  if (info.param.pal) s += "_pal";
  return row_name(s, info.param.align);
}

INSTANTIATE_TEST_SUITE_P(Roms, PpuLazyRom, ::testing::ValuesIn(kRoms), rom_name);
// ---------------------------------------------------------------------------
// 5. The 6502 assembler (bench/asm6502.h, shared with the benchmark ROMs)
// ---------------------------------------------------------------------------

using namespace cycasm;

// ---------------------------------------------------------------------------
// 6. Synthetic programs
// ---------------------------------------------------------------------------

// What each program does once a frame, at a time that moves by one CPU cycle
// from frame to frame: `count` accesses of one kind, spaced so that they drift
// across the dots of the lines (and, with many, across a whole frame).
enum Action : u8 {
  kNone, kW2001, kW2005, kW2006, kSplit, kW2000, kOam, kVram, kR2002, kBoard, kChrRegs, kMmc3Chr,
  kRegs,  // the registers of the program's Board, each with its own list of values
  kActions
};

struct Board;

struct Prog {
  const char* name;
  u8 ctrl;       // $2000 each frame (the NMI-driven form adds bit 7)
  u8 mask;       // $2001 each frame
  bool nmi;      // the work runs in the NMI handler, else after a $2002 poll for vertical blank
  bool s0;       // wait for the sprite 0 hit through $2002 first
  u8 lines;      // about that many lines of wait before the timed accesses
  Action action;
  u8 count;      // accesses a frame
  u8 period;     // CPU cycles from one access to the next (about)
  u32 frames;
  u8 aligns[2];  // the two alignments run
  u8 mapper = 0; // 1: MMC1; 3: CNROM, four CHR banks; 4: MMC3 (118 TxSROM, 119 TQROM); 7: AxROM, one-screen nametables;
                 // 9/10: MMC2/MMC4, 32 CHR banks, sprites with the latch tiles $FD/$FE
  // Sprite 0 alone on lines 101-108 with one opaque pixel a row (its right
  // column), moving 3 pixels a frame: the hit falls on its last pixel, at
  // every place in a background tile.
  bool s0_edge = false;
  // MMC2/MMC4: every other sprite shows a latch tile (else only the background trips them).
  bool latch_sprites = true;
  // MMC3: the counter reloads from 5 and /IRQ is taken (the handler
  // acknowledges and re-enables it), so an IRQ lands every sixth line.
  bool irq = false;
  // The board and its register table (mapper and irq above unused).
  const Board* board = nullptr;
  // Sound is made (48 kHz), and compared with the rest.
  bool sound = false;
  // 1: sprites 12-31 sit at the bottom (Y 250-255, the odd ones moving
  // up): in range of PAL's first OAM refresh lines with 8x16 sprites, more
  // than eight on a line. 2: their tile bytes are 250-255 instead, so only
  // an evaluation from an OAM address off a sprite boundary finds them.
  u8 low_sprites = 0;
};

// Zero page.
enum : u8 {
  zFrame = 0x10, zFine, zCoarse, zSum, zBusy, zNested, zTmp, zNmis, zS0Time, zPage, zSpin, zIrqs, zIrqSum,
  zIrqHi,  // the board programs count /IRQs in 16 bits
  zSelect,  // the last value a board's select register took
  zRead     // the last byte read from a board's read register
};

// ROM data: palette, the table of values each action writes (32 bytes, four
// lists of 8), the sprite page copied to $0200 and sent by OAM DMA, and the
// board actions' values (after the sprite page).
constexpr u16 kPalette = 0xE000, kValues = 0xE100, kSprites = 0xE200, kBoardValues = 0xE300;

// Where an action's values lie: the register actions' in one page, the board
// actions' after the sprite page (which would otherwise cover them).
u16 action_values(Action k) { return k < kBoard ? (u16)(kValues + k * 32) : (u16)(kBoardValues + (k - kBoard) * 32); }

const u8 kActionValues[kActions][32] = {
    {},
    // $2001: on, off, greyscale, all emphasis, left column hidden, background only, sprites only, red emphasis.
    {0x1E, 0x00, 0x1F, 0xFE, 0x18, 0x0A, 0x14, 0x3E},
    // $2005 pairs (the second write takes the next value).
    {0x00, 0x13, 0x27, 0x3F, 0x81, 0xF5, 0xEF, 0x07, 0x00},
    // $2006 pairs: high bytes, then low bytes.
    {0x20, 0x21, 0x22, 0x23, 0x24, 0x27, 0x2B, 0x0F, 0x00, 0x45, 0x9A, 0xE1, 0x3F, 0x20, 0xC0, 0x7E},
    // Split: $2006 nametable, $2005 Y, $2005 X, $2006 low byte.
    {0x00, 0x04, 0x08, 0x0C, 0x00, 0x04, 0x08, 0x0C, 0x10, 0x37, 0x6B, 0xE0, 0x03, 0x5F, 0x88, 0xF7,
     0x00, 0x09, 0x45, 0xFF, 0x13, 0x70, 0x8C, 0x06, 0x42, 0xE6, 0xA8, 0x1F, 0x00, 0x67, 0x71, 0xC0},
    // $2000: pattern tables, sprite size, nametables, increment, NMI enable on and off.
    {0x80, 0x08, 0x90, 0x38, 0xA0, 0x00, 0x9B, 0x83},
    // $2003 address, then the $2004 value.
    {0x00, 0x04, 0x3D, 0x80, 0xFF, 0x01, 0xC2, 0x7F, 0x55, 0xAA, 0x00, 0xFF, 0x60, 0x13, 0xEF, 0x0F},
    // $2007 values.
    {0x00, 0xFF, 0x11, 0x2A, 0x3F, 0x80, 0x05, 0xC3},
    {},
    // Board register (CHR bank or nametable page): written over a ROM byte of
    // the same value, so a bus conflict changes nothing.
    {0x00, 0x01, 0x12, 0x03, 0x11, 0x13, 0x00, 0x02},
    // MMC2/MMC4 CHR bank pairs ($B000/$D000, then $C000/$E000 and the mirroring).
    {0x00, 0x1F, 0x05, 0x12, 0x09, 0x1C, 0x03, 0x16, 0x01, 0x0E, 0x17, 0x08, 0x1B, 0x02, 0x11, 0x0A},
    // MMC3 bank select (the 1 KB / 2 KB pattern slots swapped or not, never
    // a PRG register), then the bank: TxSROM takes bit 7 as the nametable
    // page, TQROM bit 6 as CHR RAM.
    {0x00, 0x81, 0x02, 0x83, 0x04, 0x85, 0x80, 0x01, 0xC2, 0x05, 0x41, 0x87, 0x03, 0xC6, 0x04, 0x80},
    // Board registers: the board's own lists.
    {},
};

// One register write; address 0 ends a list.
struct Wr {
  u16 addr;
  u8 value;
};

// A board driven through its own registers. Its image has PRG in 8 KB banks
// that all hold the code but the last, which holds the data and the vectors:
// every board here shows one of the others at $8000 at power-on and the last
// at $E000, and the timed writes only switch among the others. Its CHR comes
// in 1 KB pages that all differ.
struct Board {
  u8 mapper;
  u8 prg16, chr8;   // PRG in 16 KB units, CHR in 8 KB units
  Wr setup[12];     // at reset, before the nametables are filled
  Wr start[8];      // just before rendering goes on (nametables from CHR, the counter started)
  u16 regs[4];      // the timed accesses write register i with value list i (0: no more)
  u8 values[4][8];
  Wr ack[6];        // the /IRQ handler's writes: acknowledge, set up the next (none: no /IRQ)
  bool select = false;  // regs[0] picks what regs[1] writes: the handler writes the pick back after its own
  u16 read = 0;         // the timed accesses then read this register into RAM (zRead)
  u8 submapper = 0;     // NES 2.0 header with this submapper
  // Bus conflicts: the ROM holds $FF under each register of regs in ROM
  // (32 KB of PRG, the CPU sees it whole), so the value written is the one stored.
  bool conflicts = false;
  u16 ack_read = 0;     // the /IRQ handler first reads this register (MMC5 acknowledges a read of $5204)
};

bool takes_irq(const Prog& p) { return p.board ? p.board->ack[0].addr != 0 : p.irq; }

void emit_writes(Asm& a, const Wr* w, size_t n) {
  for (size_t i = 0; i < n && w[i].addr; i++) {
    a.op(LDA_I, w[i].value);
    a.abs(STA_A, w[i].addr);
  }
}

// The sprite page: 12 sprites on one row (more than 8 on a line), the rest
// spread over the picture with every flip, priority and palette; two are
// parked below the picture.
std::vector<u8> sprite_page() {
  std::vector<u8> s(256);
  for (u32 i = 0; i < 64; i++) {
    u8* o = &s[i * 4];
    o[0] = i < 12 ? 60 : (u8)((i * 29) % 240);
    o[1] = (u8)(i * 5);
    o[2] = (u8)((i & 3) | (i & 4 ? 0x20 : 0) | (i & 8 ? 0x40 : 0) | (i & 16 ? 0x80 : 0));
    o[3] = i < 12 ? (u8)(i * 21) : (u8)(i * 53);
  }
  s[62 * 4] = 0xEF;
  s[63 * 4] = 0xFF;
  return s;
}

// CPU cycles of each access (the board registers' from the board).
const u8 kActionCycles[kActions] = {0, 8, 16, 16, 32, 8, 26, 18, 10, 9, 28, 16, 0};

u32 action_cycles(const Prog& p) {
  if (p.action != kRegs) return kActionCycles[p.action];
  u32 n = p.board->select ? 3 : 0;
  for (u32 i = 0; i < 4 && p.board->regs[i]; i++) n += 8;
  return n;
}

// The timed accesses of one kind; Y indexes the value lists.
void emit_action(Asm& a, Action k, const Board* b) {
  const u16 v = action_values(k);
  switch (k) {
    case kW2001: a.abs(LDA_AY, v); a.abs(STA_A, 0x2001); break;
    case kW2005: a.abs(LDA_AY, v); a.abs(STA_A, 0x2005); a.abs(LDA_AY, v + 1); a.abs(STA_A, 0x2005); break;
    case kW2006: a.abs(LDA_AY, v); a.abs(STA_A, 0x2006); a.abs(LDA_AY, v + 8); a.abs(STA_A, 0x2006); break;
    case kSplit:
      a.abs(LDA_AY, v); a.abs(STA_A, 0x2006);
      a.abs(LDA_AY, v + 8); a.abs(STA_A, 0x2005);
      a.abs(LDA_AY, v + 16); a.abs(STA_A, 0x2005);
      a.abs(LDA_AY, v + 24); a.abs(STA_A, 0x2006);
      break;
    case kW2000: a.abs(LDA_AY, v); a.abs(STA_A, 0x2000); break;
    case kOam:  // write one OAM byte, read one back into the checksum
      a.abs(LDA_AY, v); a.abs(STA_A, 0x2003); a.abs(LDA_AY, v + 8); a.abs(STA_A, 0x2004);
      a.abs(LDA_A, 0x2004); a.op(EOR_Z, zSum); a.op(STA_Z, zSum);
      break;
    case kVram:  // a buffered read into the checksum, then a write
      a.abs(LDA_A, 0x2007); a.op(EOR_Z, zSum); a.op(STA_Z, zSum); a.abs(LDA_AY, v); a.abs(STA_A, 0x2007);
      break;
    case kR2002: a.abs(LDA_A, 0x2002); a.op(EOR_Z, zSum); a.op(STA_Z, zSum); break;
    case kBoard: a.abs(LDA_AY, v); a.abs(STA_AY, v); break;
    case kChrRegs:  // MMC2/MMC4: both latches' banks of both halves, and the mirroring
      a.abs(LDA_AY, v); a.abs(STA_A, 0xB000); a.abs(STA_A, 0xD000);
      a.abs(LDA_AY, v + 8); a.abs(STA_A, 0xC000); a.abs(STA_A, 0xE000); a.abs(STA_A, 0xF000);
      break;
    case kMmc3Chr: a.abs(LDA_AY, v); a.abs(STA_A, 0x8000); a.abs(LDA_AY, v + 8); a.abs(STA_A, 0x8001); break;
    case kRegs:
      for (u32 i = 0; i < 4 && b->regs[i]; i++) {
        a.abs(LDA_AY, (u16)(v + 8 * i));
        if (i == 0 && b->select) a.op(STA_Z, zSelect);
        a.abs(STA_A, b->regs[i]);
      }
      if (b->read) {
        a.abs(LDA_A, b->read);
        a.op(STA_Z, zRead);
      }
      break;
    case kNone: case kActions: break;
  }
}

// A delay one CPU cycle longer each frame (fine 0..4, then coarse 0..31).
void emit_moving_delay(Asm& a) {
  // 8..12 cycles, a different one for each fine step 0..4 (a taken branch
  // costs one more than one not taken), then 5 cycles a coarse step.
  a.op(LDA_Z, zFine);
  a.op(LSR); a.br(BCC, "f1"); a.label("f1");
  a.op(LSR); a.br(BCC, "f2"); a.op(BIT_Z, 0); a.label("f2");
  a.op(LSR); a.br(BCC, "f3"); a.op(NOP); a.op(NOP); a.label("f3");
  a.op(LDX_Z, zCoarse); a.op(INX);
  a.label("coarse");
  a.op(DEX); a.br(BNE, "coarse");
}

// One frame's work (a subroutine).
void emit_frame(Asm& a, const Prog& p) {
  const u8 ctrl = (u8)(p.ctrl | (p.nmi ? 0x80 : 0));
  a.label("frame");
  // Sprites by DMA from $0200, then the scroll and nametable from the frame count.
  a.op(LDA_I, 0); a.abs(STA_A, 0x2003); a.op(LDA_I, 2); a.abs(STA_A, 0x4014);
  if (p.mapper == 9 || p.mapper == 10) {
    // MMC2/MMC4: X moves 9 pixels a frame, so the latch tiles' columns pass
    // every place in the line (the first tiles of the next line among them).
    a.op(LDA_Z, zFrame); a.op(ASL); a.op(ASL); a.op(ASL); a.op(CLC); a.op(ADC_Z, zFrame);
    a.abs(STA_A, 0x2005); a.op(LDA_Z, zFrame); a.op(LSR); a.abs(STA_A, 0x2005);
  } else {
    a.op(LDA_Z, zFrame); a.abs(STA_A, 0x2005); a.op(LSR); a.abs(STA_A, 0x2005);
  }
  a.op(LDA_Z, zFrame); a.op(AND_I, 1); a.op(ORA_I, ctrl); a.abs(STA_A, 0x2000);
  a.op(LDA_I, p.mask); a.abs(STA_A, 0x2001);
  if (p.s0_edge) {  // sprite 0 only, 3 pixels right
    for (int i = 0; i < 3; i++) a.abs(INC_A, 0x0203);
  } else {  // every other sprite right, and the one after it up
    a.op(LDX_I, 0);
    a.label("move");
    a.abs(INC_AX, 0x0203); a.abs(DEC_AX, 0x0204); a.op(TXA); a.op(CLC); a.op(ADC_I, 8); a.op(TAX);
    a.br(BNE, "move");
  }
  // The sprite 0 edge program moves its $2002 polls, not the accesses.
  if (p.s0_edge) emit_moving_delay(a);
  if (p.s0) {
    emit_sprite0_wait(a, "s0d", "s0end");
    a.label("s0d");
    a.op(STX_Z, zS0Time);
    a.label("s0end");
  }
  if (p.lines) {  // about 111 cycles a turn
    a.op(LDY_I, p.lines);
    a.label("wait");
    a.op(LDX_I, 21);
    a.label("wait2");
    a.op(DEX); a.br(BNE, "wait2"); a.op(DEY); a.br(BNE, "wait");
  }
  if (!p.s0_edge) emit_moving_delay(a);
  if (p.action != kNone) {
    a.op(LDX_I, p.count);
    a.label("act");
    a.op(TXA); a.op(CLC); a.op(ADC_Z, zFrame); a.op(AND_I, 7); a.op(TAY);
    emit_action(a, p.action, p.board);
    // 31 cycles of loop around the access and the 5-cycle pad turns.
    const int turns = ((int)p.period - 31 - (int)action_cycles(p) + 1) / 5;
    a.op(STX_Z, zTmp); a.op(LDX_I, (u8)(turns < 1 ? 1 : turns));
    a.label("pad");
    a.op(DEX); a.br(BNE, "pad"); a.op(LDX_Z, zTmp);
    a.op(DEX); a.br(BNE, "act");
  }
  // Next frame one cycle later: fine 0..4, then coarse 0..31.
  a.op(INC_Z, zFrame);
  a.op(INC_Z, zFine); a.op(LDA_Z, zFine); a.op(CMP_I, 5); a.br(BNE, "stepped");
  a.op(LDA_I, 0); a.op(STA_Z, zFine); a.op(INC_Z, zCoarse); a.op(LDA_Z, zCoarse); a.op(AND_I, 31);
  a.op(STA_Z, zCoarse);
  a.label("stepped");
  a.op(RTS);
}

std::vector<u8> build_program(const Prog& p) {
  // CNROM gets four CHR banks that differ.
  const bool latches = p.mapper == 9 || p.mapper == 10;
  const Board* b = p.board;
  std::vector<u8> img = b ? cyctest::ines_image(b->prg16, b->chr8, b->mapper)
                          : cyctest::ines_image(2, p.mapper == 3 ? 4 : latches ? 16 : 1, p.mapper);
  const u32 prg_len = img[4] * 16384u, chr_len = img[5] * 8192u;
  u8* chr = img.data() + 16 + prg_len;
  if (b) {
    for (u32 i = 0; i < chr_len; i++) chr[i] = (u8)((i * 7 + (i >> 10) * 0x35) ^ (i >> 13) * 0x5B);
    if (b->submapper) {
      img[7] = (u8)((img[7] & 0xF0) | 0x08);
      img[8] = (u8)(b->submapper << 4);
    }
  } else {
    for (u32 i = 8192; i < chr_len; i++) chr[i] ^= (u8)(0x5B * (i >> 13));
  }
  Asm a(0x8000);
  const u8 ctrl = (u8)(p.ctrl | (p.nmi ? 0x80 : 0));
  a.label("reset");
  emit_reset_start(a);
  // The APU frame counter's /IRQ off: only the board's is taken (nobody
  // acknowledges the frame counter's, the CPU would stay in the handler).
  if (takes_irq(p)) {
    a.op(LDA_I, 0x40);
    a.abs(STA_A, 0x4017);
  }
  if (b) emit_writes(a, b->setup, 12);
  // Palette, then $2000-$27FF with tile = low address byte EOR page.
  a.op(LDA_I, 0x3F); a.abs(STA_A, 0x2006); a.op(LDA_I, 0); a.abs(STA_A, 0x2006); a.op(TAX);
  a.label("pal");
  a.abs(LDA_AX, kPalette); a.abs(STA_A, 0x2007); a.op(INX); a.op(CPX_I, 32); a.br(BNE, "pal");
  a.op(LDA_I, 0x20); a.abs(STA_A, 0x2006); a.op(LDA_I, 0); a.abs(STA_A, 0x2006); a.op(TAX); a.op(LDY_I, 8);
  a.label("page");
  a.op(STY_Z, zPage);
  a.label("nt");
  a.op(TXA); a.op(EOR_Z, zPage); a.abs(STA_A, 0x2007); a.op(INX); a.br(BNE, "nt"); a.op(DEY); a.br(BNE, "page");
  // The sprite page.
  a.label("spr");
  a.abs(LDA_AX, kSprites); a.abs(STA_AX, 0x0200); a.op(INX); a.br(BNE, "spr");
  if (b) emit_writes(a, b->start, 8);
  a.op(LDA_I, ctrl); a.abs(STA_A, 0x2000);
  a.op(LDA_I, p.mask); a.abs(STA_A, 0x2001);
  if (p.irq && !b) {
    a.op(LDA_I, 5); a.abs(STA_A, 0xC000); a.abs(STA_A, 0xC001); a.abs(STA_A, 0xE001);
  }
  if (takes_irq(p)) a.op(CLI);
  if (p.nmi) {
    a.label("main");  // busy with RAM while the NMI handler does the work
    a.op(INC_Z, zSpin); a.abs(JMP, "main");
    // A handler that runs into the next NMI lets that one go.
    a.label("nmi");
    a.op(BIT_Z, zBusy); a.br(BPL, "go"); a.op(INC_Z, zNested); a.op(RTI);
    a.label("go");
    a.op(PHA); a.op(TXA); a.op(PHA); a.op(TYA); a.op(PHA);
    a.op(LDA_I, 0x80); a.op(STA_Z, zBusy);
    a.abs(JSR, "frame");
    a.op(LDA_I, 0); a.op(STA_Z, zBusy);
    a.op(PLA); a.op(TAY); a.op(PLA); a.op(TAX); a.op(PLA); a.op(RTI);
  } else {
    a.label("main");  // poll for vertical blank, then the frame's work
    a.abs(BIT_A, 0x2002); a.br(BPL, "main");
    a.abs(JSR, "frame"); a.abs(JMP, "main");
    a.label("nmi");  // only when $2000 writes turn NMI on
    a.op(INC_Z, zNmis); a.op(RTI);
  }
  a.label("irq");
  if (b && takes_irq(p)) {
    a.op(PHA);
    if (b->ack_read) {
      a.abs(LDA_A, b->ack_read);
      a.op(EOR_Z, zIrqSum);
      a.op(STA_Z, zIrqSum);
    }
    emit_writes(a, b->ack, 6);
    if (b->select) {
      a.op(LDA_Z, zSelect);
      a.abs(STA_A, b->regs[0]);
    }
    a.op(INC_Z, zIrqs); a.br(BNE, "counted"); a.op(INC_Z, zIrqHi); a.label("counted");
    a.op(LDA_Z, zSpin); a.op(EOR_Z, zIrqSum); a.op(STA_Z, zIrqSum); a.op(PLA);
  } else if (p.irq) {
    // The main loop's count goes into a sum: an /IRQ taken late shows.
    a.op(PHA); a.abs(STA_A, 0xE000); a.abs(STA_A, 0xE001);
    a.op(INC_Z, zIrqs); a.br(BNE, "counted"); a.op(INC_Z, zIrqHi); a.label("counted");
    a.op(LDA_Z, zSpin); a.op(EOR_Z, zIrqSum); a.op(STA_Z, zIrqSum); a.op(PLA);
  }
  a.op(RTI);
  emit_frame(a, p);
  const std::vector<u8> code = a.bytes();
  if (code.empty() || code.size() > (b ? 0x2000u : kPalette - 0x8000u)) return {};
  u8* prg = img.data() + 16;
  memcpy(prg, code.data(), code.size());
  // MMC1 switches the 16 KB bank at $8000: the other holds the same code.
  if (p.mapper == 1) memcpy(prg + 0x4000, code.data(), code.size());
  // A board's other 8 KB banks but the last hold it too.
  if (b) {
    for (u32 bank = 1; bank + 1 < prg_len / 0x2000; bank++) memcpy(prg + bank * 0x2000, code.data(), code.size());
  }
  // The data from $E000 on: in the last 8 KB.
  u8* const data = b ? prg + prg_len - 0x2000 : prg + (0xE000 - 0x8000);
  auto at = [&](u16 cpu) { return data + (cpu - 0xE000); };
  if (b && b->conflicts)
    for (u32 i = 0; i < 4 && b->regs[i]; i++) {
      if (b->regs[i] < 0x8000) continue;  // not in ROM: no conflict
      assert(b->regs[i] >= 0xE400 && b->regs[i] < 0xFFFA);  // past the data, before the vectors
      *at(b->regs[i]) = 0xFF;
    }
  for (u32 i = 0; i < 32; i++) at(kPalette)[i] = (u8)((i * 7 + 3) & 0x3F);
  memcpy(at(action_values(p.action)), b ? &b->values[0][0] : kActionValues[p.action], 32);
  std::vector<u8> spr = sprite_page();
  if (latches && p.latch_sprites)
    for (u32 i = 0; i < 64; i += 2) spr[i * 4 + 1] = (i & 2) ? 0xFD : 0xFE;
  if (p.low_sprites)
    for (u32 i = 12; i < 32; i++) spr[i * 4 + (p.low_sprites == 2 ? 1 : 0)] = (u8)(250 + (i / 2) % 6);
  if (p.s0_edge) {
    for (u32 i = 1; i < 64; i++)
      if (spr[i * 4] + 16u >= 100 && spr[i * 4] <= 108) spr[i * 4] = 0xF0;
    spr[0] = 100;
    spr[1] = 0xFE;
    spr[2] = 0;
    u8* tile = chr + (p.ctrl & 0x08 ? 0x1000 : 0) + 0xFE * 16;
    memset(tile, 0x01, 8);
    memset(tile + 8, 0, 8);
  }
  memcpy(at(kSprites), spr.data(), spr.size());
  const u16 vec[3] = {a.addr("nmi"), a.addr("reset"), a.addr("irq")};
  for (u32 i = 0; i < 3; i++) {
    at(0xFFFA)[2 * i] = (u8)vec[i];
    at(0xFFFB)[2 * i] = (u8)(vec[i] >> 8);
  }
  // BA-JUMP2's outer bit picks a 256 KB half: $E000 shows the last 8 KB of
  // either. The first half's second value list has the outer bit flipped, so
  // a read from the wrong half writes other values.
  if (b && b->mapper == 153) {
    u8* low = prg + prg_len / 2 - 0x2000;
    memcpy(low, data, 0x2000);
    for (u32 i = 8; i < 16; i++) low[action_values(p.action) - 0xE000 + i] ^= 1;
  }
  return img;
}

}  // namespace

namespace {

// The boards by their registers. Counters that raise /IRQ are set to do so
// every 200 CPU cycles, every 6 lines or every 1,500 cycles; CHR bank values
// run past the board's CHR (the board masks them), mirroring values cover
// every mode, PRG writes stay off the last bank.
const Board kVrc4Cycle = {  // VRC4a: counter in CPU-cycle mode
    21, 8, 16, {{0x9000, 0}}, {{0xF000, 0x08}, {0xF002, 0x03}, {0xF004, 0x07}},
    {0xB000, 0xC006, 0x9000, 0xE004},  // CHR 0 low nibble, CHR 3 high bits, mirroring, CHR 7 low nibble
    {{0x0, 0x3, 0x7, 0xA, 0xF, 0x5, 0x1, 0xC}, {0x00, 0x01, 0x03, 0x1F, 0x02, 0x00, 0x05, 0x06},
     {0, 1, 2, 3, 1, 0, 3, 2}, {0x9, 0x2, 0xE, 0x4, 0x0, 0xB, 0x6, 0xD}},
    {{0xF006, 0}}};
const Board kVrc4Line = {  // VRC4b/d: counter through the scanline prescaler
    25, 8, 16, {}, {{0xF000, 0x0A}, {0xF002, 0x0F}, {0xF001, 0x03}},
    {0x8000, 0xB002, 0xD001, 0x9000},  // PRG $8000, CHR 0 high bits, CHR 5 low nibble, mirroring
    {{0, 3, 7, 13, 1, 10, 5, 12}, {0x00, 0x02, 0x07, 0x01, 0x05, 0x03, 0x00, 0x06},
     {0x1, 0x8, 0xF, 0x3, 0xC, 0x0, 0x6, 0xA}, {3, 0, 1, 2, 0, 1, 0, 3}},
    {{0xF003, 0}}};
const Board kVrc2 = {  // VRC2a: no counter, CHR banks in half steps
    22, 8, 16, {}, {},
    {0xB000, 0xC002, 0xE001, 0x9000},  // CHR 0 low nibble, CHR 2 high nibble, CHR 7 low nibble, mirroring
    {{0x0, 0x6, 0xB, 0x3, 0xE, 0x9, 0x1, 0x4}, {0x0, 0x1, 0x7, 0xF, 0x3, 0x0, 0xA, 0x5},
     {0x5, 0xF, 0x0, 0x8, 0x2, 0xD, 0x7, 0x1}, {0, 1, 1, 0, 1, 0, 0, 1}},
    {}};
const Board kVrc6 = {  // VRC6a with its pulses and saw on; CIRAM pages from the CHR registers
    24, 8, 16,
    {{0x9000, 0x5F}, {0x9001, 0x80}, {0x9002, 0x81}, {0xA000, 0x3A}, {0xA001, 0x40}, {0xA002, 0x82},
     {0xB000, 0x15}, {0xB001, 0x60}, {0xB002, 0x80}},
    {{0xF000, 0x38}, {0xF001, 0x07}},
    {0xD000, 0xE001, 0xE003, 0xB003},  // CHR R0, R5, R7, banking mode and mirroring
    {{0x00, 0x11, 0x22, 0x7F, 0x05, 0x40, 0x13, 0x66}, {0x04, 0x3C, 0x51, 0x0A, 0x7E, 0x19, 0x20, 0x47},
     {0x01, 0x00, 0x03, 0x02, 0x10, 0x11, 0x7E, 0x7F}, {0x20, 0x24, 0x28, 0x2C, 0x21, 0x22, 0x23, 0x00}},
    {{0xF002, 0}}};
const Board kVrc6Nt = {  // VRC6b (A0/A1 swapped) with nametables from CHR ROM, switched off and on
    26, 8, 16, {{0x9000, 0x5F}, {0x9002, 0x80}, {0x9001, 0x81}},
    {{0xB003, 0x30}, {0xF000, 0xFA}, {0xF002, 0x03}},
    {0xE001, 0xE003, 0xB003, 0xD002},  // CHR R6, R7 (the nametable pages), $B003, CHR R1
    {{0x00, 0x21, 0x42, 0x63, 0x05, 0x7F, 0x18, 0x31}, {0x01, 0x33, 0x10, 0x7E, 0x44, 0x02, 0x29, 0x0F},
     {0x30, 0x34, 0x38, 0x3C, 0x10, 0x20, 0x31, 0x14}, {0x07, 0x52, 0x1D, 0x00, 0x6B, 0x3E, 0x09, 0x70}},
    {{0xF001, 0}}};
const Board kVrc6NtModes = {  // VRC6a: only $B003, so the nametable pages change while the pattern slots stay
    24, 8, 16, {{0xE002, 0x05}, {0xE003, 0x1A}}, {{0xB003, 0x10}, {0xF000, 0xFA}, {0xF001, 0x03}},
    {0xB003}, {{0x10, 0x14, 0x18, 0x1C, 0x00, 0x04, 0x30, 0x3C}}, {{0xF002, 0}}};
const Board kVrc7 = {  // VRC7 with an FM channel keyed on
    85, 8, 16,
    {{0x9010, 0x30}, {0x9030, 0x30}, {0x9010, 0x10}, {0x9030, 0xA0}, {0x9010, 0x20}, {0x9030, 0x15}},
    {{0xE010, 0x38}, {0xF000, 0x07}},
    {0xA000, 0xB010, 0xD000, 0xE000},  // CHR 0, 3, 6, mirroring
    {{0x00, 0x19, 0x7F, 0x03, 0x44, 0x2E, 0x10, 0x65}, {0x03, 0x50, 0x0B, 0x7A, 0x21, 0x00, 0x36, 0x1C},
     {0x06, 0x0F, 0x48, 0x71, 0x00, 0x2B, 0x5D, 0x12}, {0, 1, 2, 3, 1, 0, 3, 2}},
    {{0xF010, 0}}};
const Board kFme7 = {  // FME-7 with a 5B tone: a command register picks what $A000 writes
    69, 8, 16, {{0xC000, 0x00}, {0xE000, 0x40}, {0xC000, 0x07}, {0xE000, 0x3E}, {0xC000, 0x08}, {0xE000, 0x0F}},
    {{0x8000, 0x0E}, {0xA000, 0xDC}, {0x8000, 0x0F}, {0xA000, 0x05}, {0x8000, 0x0D}, {0xA000, 0x81}},
    {0x8000, 0xA000},  // CHR 0-7 and mirroring commands, their values
    {{0, 3, 12, 5, 1, 6, 12, 7}, {0x05, 0x1A, 0x01, 0x33, 0x02, 0x7E, 0x03, 0x10}},
    {{0x8000, 0x0D}, {0xA000, 0x81}, {0x8000, 0x0E}, {0xA000, 0xDC}, {0x8000, 0x0F}, {0xA000, 0x05}},
    true};
const Board kN163 = {  // Namco 163: nametable registers between CIRAM ($E0/$E1) and CHR pages
    19, 8, 16,
    {{0xC000, 0xE0}, {0xC800, 0xE1}, {0xD000, 0xE0}, {0xD800, 0xE1}, {0x8000, 0}, {0x8800, 1}, {0x9000, 2},
     {0x9800, 3}, {0xA000, 4}, {0xA800, 5}, {0xB000, 6}, {0xB800, 7}},
    {{0x5000, 0x23}, {0x5800, 0xFA}},
    {0x8800, 0xB000, 0xC800, 0xD800},  // CHR 1 and 6 (CIRAM at $E0 and up), nametables 1 and 3
    {{0x01, 0x09, 0x11, 0x23, 0x7F, 0xE0, 0x05, 0x40}, {0x06, 0x30, 0x0C, 0x55, 0xE1, 0x1F, 0x62, 0x06},
     {0xE1, 0xE0, 0x05, 0xE1, 0x1A, 0xE1, 0xE0, 0x33}, {0xE1, 0x44, 0xE0, 0xE1, 0x02, 0x7E, 0xE1, 0xE0}},
    {{0x5000, 0x23}, {0x5800, 0xFA}}};
// The sound boards with no counter running: their cycle step has nothing
// to do in step, so the sound runs behind the CPU and is caught up at each
// access to the board. The Namco 163 runs all eight channels over waves in
// its sound RAM, its timed accesses moving through that RAM by $F800 and
// $4800 and reading it back (the phases the sound writes there).
const Board kVrc6Quiet = {
    24, 8, 16, {{0x9000, 0x5F}, {0x9001, 0x80}, {0x9002, 0x81}, {0xA000, 0x3A}, {0xA001, 0x40}, {0xA002, 0x82},
                {0xB000, 0x15}, {0xB001, 0x03}, {0xB002, 0x80}},
    {}, {0xA001, 0xB001, 0x9003, 0xD000},  // pulse 2 and saw periods, the frequency control, CHR R0
    {{0x40, 0x01, 0x7F, 0x00, 0x13, 0x02, 0x66, 0x08}, {0x03, 0x00, 0x21, 0x05, 0x01, 0x40, 0x00, 0x11},
     {0x00, 0x02, 0x04, 0x00, 0x01, 0x00, 0x06, 0x00}, {0x00, 0x11, 0x22, 0x7F, 0x05, 0x40, 0x13, 0x66}},
    {}};
const Board kVrc7Quiet = {
    85, 8, 16,
    {{0x9010, 0x30}, {0x9030, 0x30}, {0x9010, 0x10}, {0x9030, 0xA0}, {0x9010, 0x20}, {0x9030, 0x15}},
    {}, {0x9010, 0x9030, 0xE000, 0xA000},  // register select and data, control (mute bit 6), CHR 0
    {{0x10, 0x20, 0x30, 0x11, 0x21, 0x31, 0x10, 0x20}, {0x55, 0x14, 0x0F, 0xC3, 0x2A, 0x1F, 0x80, 0x05},
     {0x00, 0x01, 0x40, 0x00, 0x02, 0x00, 0x41, 0x03}, {0x00, 0x19, 0x7F, 0x03, 0x44, 0x2E, 0x10, 0x65}},
    {}};
const Board kFme7Quiet = {
    69, 8, 16,
    {{0xC000, 0x00}, {0xE000, 0x40}, {0xC000, 0x01}, {0xE000, 0x01}, {0xC000, 0x07}, {0xE000, 0x30},
     {0xC000, 0x08}, {0xE000, 0x1F}, {0xC000, 0x0B}, {0xE000, 0x20}, {0xC000, 0x0D}, {0xE000, 0x0E}},
    {}, {0xC000, 0xE000},  // 5B register select and data: tone, noise, mixer, levels, envelope
    {{0x00, 0x06, 0x02, 0x08, 0x0D, 0x09, 0x0A, 0x0B}, {0x33, 0x0A, 0x90, 0x0F, 0x0C, 0x1A, 0x18, 0x04}},
    {}};
const Board kN163Quiet = {
    19, 8, 16,
    {{0xF800, 0xC0}, {0x4800, 0x12}, {0x4800, 0x9C}, {0x4800, 0x34}, {0x4800, 0xF5}, {0xF800, 0xFC},
     {0x4800, 0xF8}, {0x4800, 0x00}, {0x4800, 0x00}, {0x4800, 0x7A}, {0xC000, 0xE0}, {0xC800, 0xE1}},
    {}, {0xF800, 0x4800, 0xE000, 0x8800},  // sound address, sound RAM, PRG 0 with the sound-off bit, CHR 1
    {{0xC0, 0xF9, 0x80, 0xFE, 0xC1, 0xF8, 0xFF, 0xBF}, {0x5A, 0x07, 0xE8, 0x73, 0x1C, 0x06, 0xF0, 0x21},
     {0x00, 0x01, 0x40, 0x02, 0x00, 0x03, 0x41, 0x00}, {0x01, 0x09, 0x11, 0x23, 0x7F, 0xE0, 0x05, 0x40}},
    {}, false, 0x4800};
// MMC5's pulses run behind the CPU (heard, with the APU's deferred steps),
// caught up at each access to their registers, at the $5015 status read
// and, in PCM read mode, at each read of $8000-$BFFF (the code's own
// fetches) that sets the level.
const Board kMmc5Sound = {
    5, 8, 16, {{0x5015, 0x03}, {0x5000, 0x8F}, {0x5002, 0x40}, {0x5003, 0x18}, {0x5004, 0x7A}, {0x5006, 0x23},
               {0x5007, 0x01}, {0x5011, 0x40}},
    {}, {0x5000, 0x5003, 0x5011, 0x5015},  // duty, volume and envelope; period and length; PCM level; enables
    {{0x8F, 0x3A, 0xD5, 0x1F, 0x47, 0xB0, 0x2C, 0xFF}, {0x08, 0x19, 0x00, 0xF8, 0x21, 0x02, 0x88, 0x13},
     {0x40, 0x00, 0x7F, 0x13, 0xFF, 0x01, 0x66, 0x00}, {0x03, 0x01, 0x03, 0x02, 0x00, 0x03, 0x03, 0x01}},
    {}, false, 0x5015};
const Board kMmc5Pcm = {
    5, 8, 16, {{0x5015, 0x03}, {0x5000, 0x3F}, {0x5002, 0x11}, {0x5003, 0x00}, {0x5010, 0x01}},
    {}, {0x5004, 0x5006, 0x5007, 0x5002},  // pulse 2 volume and period, pulse 1 period
    {{0x9F, 0x30, 0x5A, 0xDF, 0x18, 0x77, 0x3C, 0xB5}, {0x00, 0x7F, 0x21, 0x05, 0xFF, 0x40, 0x13, 0x66},
     {0x08, 0x01, 0x10, 0x00, 0x31, 0x02, 0x00, 0x07}, {0x40, 0x01, 0xFF, 0x23, 0x00, 0x19, 0x7A, 0x02}},
    {}, false, 0x5015};
// MMC5's PPU side: its scanline /IRQ at a line that moves (acknowledged by
// reading $5204, which the timed accesses read too), CHR sets A and B,
// nametable pages from CIRAM, expansion RAM and fill mode; expansion RAM
// modes (extended attributes among them) with its bytes written; the
// vertical split, with the NMI vector read mid-frame; rendering, sprite
// size and CHR mode switched mid-frame; v moved mid-frame.
const Board kMmc5Irq = {
    5, 8, 16,
    {{0x5101, 0x03}, {0x5104, 0x00}, {0x5106, 0x5A}, {0x5107, 0x02}, {0x5120, 0x05}, {0x5128, 0x11},
     {0x512B, 0x2C}, {0x5105, 0x44}},
    {{0x5203, 0x28}, {0x5204, 0x80}},
    {0x5203, 0x5105, 0x5123, 0x512A},  // /IRQ line, nametable mapping, CHR A 3, CHR B 2
    {{0x28, 0x70, 0x01, 0xA0, 0xEE, 0x3C, 0xEF, 0x90}, {0x44, 0xE4, 0x50, 0xFF, 0x1B, 0xAA, 0x00, 0x39},
     {0x00, 0x13, 0x7F, 0x21, 0x40, 0x0A, 0x66, 0x35}, {0x03, 0x41, 0x18, 0x7E, 0x00, 0x2D, 0x59, 0x11}},
    {{0x5204, 0x80}}, false, 0x5204, 0, false, 0x5204};
const Board kMmc5ExRam = {
    5, 8, 16,
    {{0x5104, 0x02}, {0x5C00, 0x41}, {0x5C21, 0xC7}, {0x5C05, 0x3F}, {0x5FC0, 0x93}, {0x5FC9, 0x2E},
     {0x5101, 0x01}, {0x5105, 0xE4}},
    {{0x5203, 0x50}, {0x5204, 0x80}},
    {0x5104, 0x5C13, 0x5130, 0x5FC1},  // expansion RAM mode, a tile byte, CHR upper bits, an attribute byte
    {{0x00, 0x01, 0x02, 0x01, 0x03, 0x01, 0x00, 0x02}, {0x7F, 0x03, 0xC4, 0x00, 0x5D, 0xFF, 0x21, 0x98},
     {0x00, 0x01, 0x02, 0x03, 0x01, 0x00, 0x03, 0x02}, {0xE4, 0x1B, 0x00, 0xFF, 0x39, 0x72, 0xC6, 0x0D}},
    {{0x5204, 0x80}}, false, 0x5C13, 0, false, 0x5204};
const Board kMmc5Split = {
    5, 8, 16,
    {{0x5104, 0x02}, {0x5C00, 0x11}, {0x5C41, 0x6A}, {0x5C9F, 0xE2}, {0x5FC4, 0x1B}, {0x5202, 0x03},
     {0x5104, 0x00}},
    {{0x5200, 0x8A}, {0x5201, 0x10}},
    {0x5200, 0x5201, 0x5202, 0x5104},  // split control, split scroll, split CHR bank, expansion RAM mode
    {{0x8A, 0xC5, 0x00, 0x9F, 0xC0, 0x81, 0x00, 0xD0}, {0x10, 0xEF, 0x00, 0x77, 0x3C, 0xF0, 0x08, 0xA5},
     {0x03, 0x1F, 0x00, 0x0C, 0x21, 0x07, 0x3E, 0x10}, {0x00, 0x01, 0x00, 0x02, 0x00, 0x01, 0x03, 0x00}},
    {}, false, 0xFFFA};  // a read of the NMI vector starts a frame
const Board kMmc5Render = {
    5, 8, 16, {{0x5101, 0x03}, {0x5128, 0x09}, {0x5129, 0x2A}, {0x5105, 0xE4}},
    {{0x5203, 0x30}, {0x5204, 0x80}},
    {0x2001, 0x2000, 0x5203, 0x5101},  // rendering, sprite size and tables, /IRQ line, CHR mode
    {{0x1E, 0x00, 0x18, 0x1E, 0x08, 0x1E, 0x10, 0x1E}, {0x20, 0x00, 0x28, 0x30, 0x08, 0x20, 0x38, 0x10},
     {0x02, 0x01, 0x03, 0x04, 0x02, 0x01, 0x05, 0x03}, {0x03, 0x00, 0x01, 0x02, 0x03, 0x01, 0x03, 0x02}},
    {{0x5204, 0x80}}, false, 0x5204, 0, false, 0x5204};
// MMC5's cycle timer, restarted and stopped by the timed writes and re-armed
// by the /IRQ handler (whose read of $5209 acknowledges it): the bus may
// settle only while it is off, so the stretches begin and end around it.
const Board kMmc5Timer = {
    5, 8, 16, {{0x5015, 0x03}, {0x5004, 0x3F}, {0x5006, 0x11}, {0x5007, 0x08}},
    {{0x520A, 0x02}, {0x5209, 0x40}},
    {0x520A, 0x5209, 0x5004, 0x5007},  // timer high and low byte, pulse 2 volume and period
    {{0x00, 0x01, 0x00, 0x04, 0x00, 0x02, 0x10, 0x00}, {0x00, 0x80, 0x00, 0x33, 0x00, 0xFF, 0x01, 0x00},
     {0x9F, 0x30, 0x5A, 0xDF, 0x18, 0x77, 0x3C, 0xB5}, {0x08, 0x19, 0x00, 0xF8, 0x21, 0x02, 0x88, 0x13}},
    {{0x520A, 0x03}, {0x5209, 0x21}}, false, 0x5015, 0, false, 0x5209};
const Board kMmc5Scroll = {  // v moved mid-frame, so some lines go unfound; set A written last
    5, 8, 16, {{0x5101, 0x03}, {0x5105, 0x50}},
    {},
    {0x2006, 0x2006, 0x512B, 0x5127},  // v high and low byte, CHR B 3, CHR A 7
    {{0x20, 0x21, 0x2B, 0x20, 0x23, 0x28, 0x22, 0x2A}, {0x00, 0x47, 0x9C, 0xE1, 0x0F, 0x60, 0xB3, 0x2D},
     {0x11, 0x2F, 0x04, 0x73, 0x58, 0x0B, 0x3A, 0x66}, {0x09, 0x5E, 0x31, 0x02, 0x7C, 0x1D, 0x44, 0x6F}},
    {}};
// Oeka Kids: its latch switches the lower CHR half on each nametable fetch;
// the register (with bus conflicts) keeps the last 32 KB and flips the
// outer CHR bit, the second form also switches rendering on and off.
const Board kOeka = {
    96, 8, 0, {}, {}, {0xE400}, {{0x03, 0x07, 0x07, 0x03, 0x07, 0x03, 0x03, 0x07}}, {}, false, 0, 0, true};
const Board kOekaRender = {
    96, 8, 0, {}, {}, {0xE400, 0x2001},
    {{0x07, 0x03, 0x07, 0x07, 0x03, 0x03, 0x07, 0x03}, {0x1E, 0x00, 0x18, 0x1E, 0x08, 0x1E, 0x10, 0x1E}},
    {}, false, 0, 0, true};
// Boards that answer pattern reads themselves while their CHR is off: the
// fetches then read the address's low byte. CNROM with its protection
// (submapper 4: CHR on while the latch's low bits are 0), Sunsoft-2 on the
// Sunsoft-3R board ($8000-$FFFF bit 0), both with bus conflicts.
const Board kCnromProtect = {
    185, 2, 1, {}, {}, {0xFFF0}, {{0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x01, 0x00}}, {}, false, 0, 4, true};
const Board kSunsoft2 = {
    93, 2, 1, {}, {}, {0xFFF0}, {{0x01, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01}}, {}, false, 0, 0, true};
const Board kSunsoft4 = {  // Sunsoft-4 with nametables from CHR ROM, switched off and on
    68, 8, 32, {{0xC000, 0x00}, {0xD000, 0x01}}, {{0xE000, 0x10}},
    {0xC000, 0xD000, 0xE000, 0xA000},  // nametable banks, control (mirroring, CHR nametables), CHR 2
    {{0x00, 0x15, 0x2A, 0x7F, 0x40, 0x03, 0x66, 0x11}, {0x01, 0x70, 0x02, 0x33, 0x5C, 0x7E, 0x08, 0x21},
     {0x10, 0x11, 0x12, 0x13, 0x00, 0x11, 0x01, 0x10}, {0x02, 0x10, 0x3F, 0x07, 0x21, 0x00, 0x55, 0x7F}},
    {}};
const Board kBandai = {  // Bandai FCG / LZ93D50
    16, 8, 16, {}, {{0x800B, 0xDC}, {0x800C, 0x05}, {0x800A, 0x01}},
    {0x8000, 0x8005, 0x8009, 0x8003},  // CHR 0, 5, mirroring, CHR 3
    {{0x00, 0x2C, 0x7F, 0x13, 0x41, 0x08, 0x66, 0x1E}, {0x05, 0x77, 0x00, 0x3A, 0x12, 0x5F, 0x24, 0x09},
     {0, 1, 2, 3, 1, 0, 3, 2}, {0x03, 0x1B, 0x70, 0x00, 0x2F, 0x46, 0x0D, 0x58}},
    {{0x800A, 0x01}}};
const Board kDxrom = {  // Namco 118 / DxROM: select, then bank
    206, 8, 16, {}, {}, {0x8000, 0x8001},
    {{0, 1, 2, 3, 4, 5, 2, 0}, {0x00, 0x3E, 0x05, 0x12, 0x21, 0x3F, 0x09, 0x30}}, {}};
const Board kNamco95 = {  // Namco 118 with CIRAM A10 from CHR bank bit 5
    95, 8, 16, {}, {}, {0x8000, 0x8001},
    {{0, 1, 0, 1, 2, 5, 0, 1}, {0x00, 0x21, 0x05, 0x3F, 0x20, 0x12, 0x01, 0x33}}, {}};
const Board kTc0190 = {  // Taito TC0190: $8000 is PRG and mirroring at once
    33, 8, 16, {}, {}, {0x8000, 0x8002, 0xA001, 0xA003},
    {{0x00, 0x40, 0x02, 0x41, 0x05, 0x46, 0x00, 0x43}, {0x00, 0x1F, 0x08, 0x33, 0x02, 0x3E, 0x15, 0x07},
     {0x01, 0x44, 0x7F, 0x0A, 0x26, 0x00, 0x5B, 0x13}, {0x07, 0x60, 0x0E, 0x39, 0x02, 0x71, 0x1C, 0x48}},
    {}};
const Board kX1005Nt = {  // Taito X1-005 with CIRAM A10 from the 2 KB CHR registers' bit 7
    207, 8, 16, {}, {}, {0x7EF0, 0x7EF1, 0x7EF3, 0x7EF5},
    {{0x00, 0x80, 0x04, 0x86, 0x10, 0x92, 0x02, 0x80}, {0x82, 0x02, 0x80, 0x00, 0x9E, 0x14, 0x86, 0x0A},
     {0x05, 0x3C, 0x71, 0x00, 0x1A, 0x66, 0x23, 0x4F}, {0x07, 0x10, 0x2D, 0x7F, 0x00, 0x38, 0x51, 0x0B}},
    {}};
const Board kNina001 = {  // NINA-001: 4 KB CHR registers at the top of PRG RAM
    34, 2, 8, {}, {}, {0x7FFE, 0x7FFF},
    {{0, 5, 10, 15, 3, 12, 1, 8}, {1, 14, 4, 9, 0, 7, 13, 2}}, {}};
const Board kG101 = {  // Irem G-101
    32, 8, 16, {}, {}, {0xB000, 0xB003, 0xB007, 0x9000},
    {{0x00, 0x3B, 0x7E, 0x11, 0x05, 0x62, 0x2A, 0x48}, {0x03, 0x70, 0x1C, 0x00, 0x45, 0x09, 0x33, 0x5E},
     {0x07, 0x00, 0x6D, 0x22, 0x14, 0x7F, 0x38, 0x01}, {0, 1, 0, 1, 1, 0, 0, 1}},
    {}};
const Board kVrc1 = {  // VRC1: mirroring and CHR high bits in one register
    75, 8, 16, {}, {}, {0x9000, 0xE000, 0xF000, 0xA000},  // ..., CHR 4 KB low, high, PRG $A000
    {{0, 1, 2, 3, 4, 5, 6, 7}, {0, 5, 10, 15, 3, 12, 1, 8}, {1, 14, 4, 9, 0, 7, 13, 2}, {0, 4, 9, 14, 2, 11, 6, 1}},
    {}};
const Board kSunsoft3 = {  // Sunsoft-3: the counter stops at zero until set again
    67, 8, 16, {}, {{0xC800, 0x05}, {0xC800, 0xDC}, {0xD800, 0x10}},
    {0x8800, 0xA800, 0xB800, 0xE800},  // CHR 0, 2, 3 (2 KB), mirroring
    {{0x00, 0x1D, 0x3F, 0x08, 0x22, 0x05, 0x31, 0x14}, {0x02, 0x30, 0x0B, 0x3E, 0x17, 0x00, 0x29, 0x06},
     {0x03, 0x12, 0x3A, 0x00, 0x25, 0x0E, 0x33, 0x19}, {0, 1, 2, 3, 1, 0, 3, 2}},
    {{0x8000, 0}, {0xC800, 0x05}, {0xC800, 0xDC}, {0xD800, 0x10}}};
const Board kSs88006 = {  // Jaleco SS88006: CHR banks by nibbles, 16-bit counter
    18, 8, 16, {}, {{0xE000, 0x0C}, {0xE001, 0x0D}, {0xE002, 0x05}, {0xE003, 0x00}, {0xF000, 0}, {0xF001, 0x01}},
    {0xA000, 0xA001, 0xD002, 0xF002},  // CHR 0 low and high nibbles, CHR 7 low nibble, mirroring
    {{0x0, 0x9, 0x3, 0xF, 0x6, 0xC, 0x1, 0xA}, {0x0, 0x1, 0x7, 0x2, 0x5, 0x0, 0x3, 0x6},
     {0x7, 0x0, 0xE, 0x5, 0xB, 0x2, 0x8, 0xD}, {0, 1, 2, 3, 1, 0, 3, 2}},
    {{0xF000, 0}}};
const Board kVrc3 = {  // VRC3: PRG switching only, 16-bit counter
    73, 8, 1, {}, {{0x8000, 0x4}, {0x9000, 0x2}, {0xA000, 0xA}, {0xB000, 0xF}, {0xC000, 0x03}},
    {0xF000}, {{0, 1, 2, 3, 4, 5, 6, 0}}, {{0xD000, 0}}};
const Board kH3001 = {  // Irem H3001
    65, 8, 16, {}, {{0x9005, 0x05}, {0x9006, 0xDC}, {0x9004, 0}, {0x9003, 0x80}},
    {0xB000, 0xB004, 0x9001, 0xB007},  // CHR 0, 4, mirroring, CHR 7
    {{0x00, 0x2E, 0x71, 0x0C, 0x43, 0x18, 0x5A, 0x07}, {0x04, 0x6F, 0x13, 0x38, 0x00, 0x55, 0x2A, 0x7C},
     {0x00, 0x80, 0x40, 0xC0, 0x00, 0x80, 0x80, 0x00}, {0x07, 0x21, 0x4C, 0x00, 0x7F, 0x36, 0x0B, 0x68}},
    {{0x9004, 0}}};

// The A12 counters besides MMC3's (each clocked by the sprites' fetches from
// $1000, or by 8x16 ones), and BA-JUMP2, whose watch takes the PRG outer
// bit from the CHR register of the PPU address's quarter: where the four
// agree it changes nothing and the PPU may run deferred.
const Board kTc0690 = {  // Taito TC0690: MMC3's counter, /IRQ some cycles after it reaches zero
    48, 8, 16, {}, {{0xC000, 0xFA}, {0xC001, 0}, {0xC002, 0}},
    {0x8002, 0xA001, 0xE000, 0x8000},  // CHR 2 KB at $0000, 1 KB at $1400, mirroring, PRG $8000
    {{0x00, 0x1D, 0x3F, 0x08, 0x22, 0x05, 0x31, 0x14}, {0x04, 0x6F, 0x13, 0x38, 0x00, 0x55, 0x2A, 0x7C},
     {0x00, 0x40, 0x40, 0x00, 0x40, 0x00, 0x00, 0x40}, {0, 3, 7, 12, 1, 9, 5, 14}},
    {{0xC003, 0}, {0xC002, 0}}};
const Board kRambo = {  // Tengen RAMBO-1: select (1 KB CHR mode, CHR inversion, PRG mode), then bank
    64, 8, 16, {}, {{0xC000, 5}, {0xC001, 0}, {0xE001, 0}},
    {0x8000, 0x8001, 0xA000},
    {{0x00, 0x21, 0x82, 0x46, 0xA8, 0x05, 0x07, 0x29}, {0x00, 0x3D, 0x12, 0x05, 0x7E, 0x41, 0x0B, 0x23},
     {0, 1, 1, 0, 1, 0, 0, 1}},
    {{0xE000, 0}, {0xE001, 0}}};
const Board kRamboCycle = {  // RAMBO-1 with its counter in CPU-cycle mode
    64, 8, 16, {}, {{0xC000, 49}, {0xC001, 1}, {0xE001, 0}},
    {0x8000, 0x8001, 0xA000},
    {{0x00, 0x21, 0x82, 0x46, 0xA8, 0x05, 0x07, 0x29}, {0x00, 0x3D, 0x12, 0x05, 0x7E, 0x41, 0x0B, 0x23},
     {0, 1, 1, 0, 1, 0, 0, 1}},
    {{0xE000, 0}, {0xE001, 0}}};
const Board kRambo158 = {  // Tengen 800037: CIRAM A10 from the CHR registers' bit 7
    158, 8, 16, {}, {{0xC000, 5}, {0xC001, 0}, {0xE001, 0}},
    {0x8000, 0x8001},
    {{0x00, 0x21, 0x82, 0x46, 0xA8, 0x05, 0x07, 0x29}, {0x80, 0x3D, 0x92, 0x05, 0xFE, 0xC1, 0x0B, 0xA3}},
    {{0xE000, 0}, {0xE001, 0}}};
const Board kBaJump2 = {  // Bandai BA-JUMP2 (512 KB PRG, CHR RAM) with its cycle counter
    153, 32, 0, {}, {{0x800B, 0xDC}, {0x800C, 0x05}, {0x800A, 0x01}},
    {0x8000, 0x8001, 0x8002, 0x8003},  // the four outer bits: in step where they differ
    {{0, 1, 0, 1, 0, 1, 1, 0}, {0, 1, 0, 0, 0, 1, 1, 0}, {0, 1, 1, 1, 0, 1, 0, 0}, {0, 1, 0, 1, 0, 1, 1, 0}},
    {{0x800A, 0x01}}};

// Counters switched off and on as the accesses drift (while off, or
// waiting for their next clock, the boards' cycle steps idle and the fast
// cycles settle).
const Board kVrc4Toggle = {  // VRC4a: control with the counter on, off, in either mode
    21, 8, 16, {{0x9000, 0}}, {{0xF000, 0x08}, {0xF002, 0x03}, {0xF004, 0x07}},
    {0xB000, 0xF004, 0x9000},  // CHR 0 low nibble, IRQ control, mirroring
    {{0x0, 0x3, 0x7, 0xA, 0xF, 0x5, 0x1, 0xC}, {0x07, 0x00, 0x06, 0x00, 0x03, 0x04, 0x00, 0x07},
     {0, 1, 2, 3, 1, 0, 3, 2}},
    {{0xF006, 0}}};
const Board kBandaiToggle = {  // Bandai LZ93D50: the counter's enable written off and on
    16, 8, 16, {}, {{0x800B, 0xDC}, {0x800C, 0x05}, {0x800A, 0x01}},
    {0x8000, 0x800A, 0x8003},  // CHR 0, IRQ control, CHR 3
    {{0x00, 0x2C, 0x7F, 0x13, 0x41, 0x08, 0x66, 0x1E}, {0x01, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01},
     {0x03, 0x1B, 0x70, 0x00, 0x2F, 0x46, 0x0D, 0x58}},
    {{0x800A, 0x01}}};
const Board kSs88006Toggle = {  // Jaleco SS88006: counter control on (in its widths) and off
    18, 8, 16, {}, {{0xE000, 0x0C}, {0xE001, 0x0D}, {0xE002, 0x05}, {0xE003, 0x00}, {0xF000, 0}, {0xF001, 0x01}},
    {0xA000, 0xF001, 0xF002},  // CHR 0 low nibble, counter control, mirroring
    {{0x0, 0x9, 0x3, 0xF, 0x6, 0xC, 0x1, 0xA}, {0x01, 0x00, 0x01, 0x00, 0x03, 0x00, 0x01, 0x00},
     {0, 1, 2, 3, 1, 0, 3, 2}},
    {{0xF000, 0}}};

Prog on(const Board& b, Prog p) {
  p.board = &b;
  return p;
}

Prog heard(Prog p) {
  p.sound = true;
  return p;
}

// Each program at two alignments.
const Prog kProgs[] = {
    // name             ctrl  mask  nmi    s0     lines action  count period frames aligns
    // Rendering only: background and 8x8 / 8x16 sprites, sprite 0 hit polled.
    {"sprites8",        0x08, 0x1E, true,  true,  0,  kNone,   0,   0,   120, {0, 3}},
    {"sprites16",       0x20, 0x1E, false, true,  0,  kNone,   0,   0,   120, {1, 2}},
    {"left_clip",       0x10, 0x18, false, true,  0,  kNone,   0,   0,   100, {2, 0}},
    // Timed register accesses drifting over a whole frame while rendering:
    // each lands about 7 dots later in its line than the one before.
    {"w2001",           0x00, 0x1E, false, false, 0,  kW2001,  250, 116, 100, {0, 1}},
    {"w2005",           0x08, 0x1E, false, false, 0,  kW2005,  250, 116, 100, {3, 2}},
    {"w2006",           0x00, 0x1E, false, false, 0,  kW2006,  250, 116, 100, {1, 3}},
    {"w2000",           0x00, 0x1E, false, false, 0,  kW2000,  250, 116, 100, {2, 1}},
    {"oam",             0x08, 0x1E, false, false, 0,  kOam,    250, 116, 100, {0, 2}},
    {"vram_render",     0x00, 0x1E, false, false, 0,  kVram,   250, 116, 100, {3, 0}},
    {"r2002",           0x00, 0x1E, false, false, 0,  kR2002,  250, 116, 100, {1, 2}},
    // The same over 8x16 sprites on MMC1 (its watch sees the bus only where catch-ups end).
    {"r2002_16_mmc1",   0x20, 0x1E, false, true,  0,  kR2002,  250, 116, 100, {3, 0}, 1},
    // The NMI handler does the work: a status-bar split after the hit, mask
    // and control writes some lines down, VRAM traffic inside vertical blank.
    {"nmi_split",       0x08, 0x1E, true,  true,  30, kSplit,  6,   250, 100, {2, 3}},
    {"nmi_w2001",       0x00, 0x1E, true,  false, 20, kW2001,  100, 110, 100, {0, 1}},
    {"nmi_w2000",       0x00, 0x1E, true,  false, 40, kW2000,  60,  180, 100, {3, 1}},
    {"nmi_vram_vblank", 0x00, 0x1E, true,  false, 0,  kVram,   12,  40,  60,  {1, 0}},
    // Rendering off (one with greyscale and emphasis; one on MMC1, whose
    // watch sees the bus only where catch-ups end, with v stepped by 32
    // through both pattern halves).
    {"off_vram",        0x00, 0x00, false, false, 0,  kVram,   250, 116, 100, {2, 3}},
    {"mmc1_off_vram",   0x04, 0x00, false, false, 0,  kVram,   250, 116, 100, {1, 3}, 1},
    {"off_emph_vram",   0x04, 0xE1, false, false, 0,  kVram,   250, 116, 100, {0, 1}},
    {"off_w2006",       0x00, 0x00, false, false, 0,  kW2006,  250, 116, 100, {3, 2}},
    {"off_w2000",       0x00, 0x00, false, false, 0,  kW2000,  250, 116, 100, {1, 0}},
    {"off_r2002",       0x00, 0x00, false, false, 0,  kR2002,  250, 116, 100, {2, 1}},
    // $2007 traffic a few CPU cycles apart (a write's ticks caught up at
    // once, what is left of the horizon kept), rendering off and on, plain
    // and on MMC1.
    {"off_vram_dense",  0x00, 0x00, false, false, 0,  kVram,   250, 20,  60,  {0, 1}},
    {"mmc1_off_vram_dense", 0x04, 0x00, false, false, 0, kVram, 250, 20, 60,  {2, 0}, 1},
    {"mmc1_vram_dense", 0x00, 0x1E, false, false, 0,  kVram,   250, 20,  60,  {1, 3}, 1},
    // Board registers that change what the PPU fetches: CHR banks, nametable page.
    {"cnrom_chr",       0x08, 0x1E, false, false, 0,  kBoard,  250, 116, 100, {0, 3}, 3},
    {"axrom_page",      0x00, 0x1E, true,  true,  10, kBoard,  100, 150, 100, {1, 2}, 7},
    // MMC1 PRG bank writes (both banks hold the code); MMC3 /IRQ enable and
    // acknowledge writes while the counter clocks on every line (the
    // program runs with interrupts masked, so /IRQ only shows in the state),
    // with 8x8 sprites from $1000 and with 8x16 sprites from both tables.
    {"mmc1_prg",        0x08, 0x1E, false, false, 0,  kBoard,  250, 116, 100, {0, 3}, 1},
    {"mmc1_prg_nmi",    0x10, 0x1E, true,  true,  10, kBoard,  100, 150, 100, {1, 2}, 1},
    {"mmc3_irq",        0x08, 0x1E, false, false, 0,  kBoard,  250, 116, 100, {0, 1}, 4},
    {"mmc3_irq_nmi",    0x08, 0x1E, true,  true,  10, kBoard,  100, 150, 100, {2, 3}, 4},
    {"mmc3_irq16",      0x20, 0x1E, false, false, 0,  kBoard,  250, 116, 100, {3, 2}, 4},
    {"mmc3_irq16_nmi",  0x30, 0x1E, true,  false, 20, kBoard,  60,  180, 100, {1, 0}, 4},
    // MMC2/MMC4: the latches trip on tiles $FD/$FE of the background and the
    // sprites (8x8 from either table, 8x16 from both) while CHR bank and
    // mirroring writes drift over the frame, or rendering is switched on and off.
    {"mmc2_latch",      0x08, 0x1E, false, false, 0,  kChrRegs, 250, 116, 100, {0, 3}, 9},
    {"mmc2_latch_nmi",  0x10, 0x1E, true,  true,  10, kChrRegs, 100, 150, 100, {1, 2}, 9},
    {"mmc2_scroll",     0x18, 0x1E, false, true,  0,  kNone,   0,   0,   120, {2, 3}, 9},
    {"mmc2_w2001",      0x08, 0x1E, false, false, 0,  kW2001,  250, 116, 100, {3, 1}, 9},
    {"mmc4_latch16",    0x20, 0x1E, false, false, 0,  kChrRegs, 250, 116, 100, {1, 0}, 10},
    {"mmc4_latch_nmi",  0x08, 0x1E, true,  true,  20, kChrRegs, 60,  180, 100, {2, 0}, 10},
    {"mmc4_w2001_nmi",  0x10, 0x1E, true,  false, 20, kW2001,  100, 110, 100, {0, 3}, 10},
    {"mmc2_bg_latch",   0x10, 0x1E, false, false, 0,  kChrRegs, 250, 116, 100, {2, 1}, 9, false, false},
    {"mmc4_bg_latch",   0x00, 0x1E, true,  true,  10, kChrRegs, 100, 150, 100, {3, 0}, 10, false, false},
    // The sprite 0 hit on the sprite's last opaque pixel (a catch-up that
    // starts a whole tile with the hit still pending shows at alignment 3).
    {"s0_edge",         0x08, 0x1E, false, true,  0,  kNone,   0,   0,   150, {0, 3}, 0, true},
    {"nmi_s0_edge",     0x08, 0x1E, true,  true,  0,  kNone,   0,   0,   150, {3, 1}, 0, true},
    // Whole-line sprite evaluation and the first tile of a line at once: the
    // left column hidden for the background only and for the sprites only,
    // greyscale and emphasis with 8x16 sprites under drifting scroll writes,
    // and OAM bytes written while the 8x16 evaluation runs.
    {"bg_clip",         0x08, 0x1C, false, true,  0,  kNone,   0,   0,   100, {1, 3}},
    {"spr_clip",        0x10, 0x1A, true,  true,  0,  kNone,   0,   0,   100, {0, 2}},
    {"emph_grey16",     0x20, 0xFF, false, false, 0,  kW2005,  250, 116, 100, {2, 1}},
    {"oam16",           0x20, 0x1E, false, false, 0,  kOam,    250, 116, 100, {3, 1}},
    // MMC3 with /IRQ taken every sixth line: CHR bank switches (also with
    // 8x16 sprites whose tiles use both tables), pattern tables and sprite
    // size through $2000, rendering switched off and on, rendering off with
    // v stepped by 32 by $2007 through both pattern halves; TxSROM's nametable pages, TQROM's CHR RAM banks.
    {"mmc3_chr",        0x08, 0x1E, false, false, 0,  kMmc3Chr, 250, 116, 100, {0, 2}, 4,  false, true, true},
    {"mmc3_chr16_nmi",  0x20, 0x1E, true,  true,  10, kMmc3Chr, 100, 150, 100, {1, 3}, 4,  false, true, true},
    {"mmc3_w2000",      0x00, 0x1E, false, false, 0,  kW2000,  250, 116, 100, {3, 1}, 4,  false, true, true},
    {"mmc3_w2001",      0x10, 0x1E, false, false, 0,  kW2001,  250, 116, 100, {2, 0}, 4,  false, true, true},
    {"mmc3_off_vram",   0x04, 0x00, false, false, 0,  kVram,   250, 116, 100, {1, 2}, 4,  false, true, true},
    {"txsrom_chr",      0x10, 0x1E, true,  false, 20, kMmc3Chr, 100, 150, 100, {0, 3}, 118, false, true, true},
    {"tqrom_chr16",     0x28, 0x1E, false, false, 0,  kMmc3Chr, 250, 116, 100, {2, 1}, 119, false, true, true},
    // /IRQ every sixth line while the main loop touches nothing but RAM (the
    // catch-up runs up to the counter's clock only from how far it can see).
    {"mmc3_irq_spin",   0x08, 0x1E, true,  false, 0,  kNone,   0,   0,   100, {0, 3}, 4,  false, true, true},
    {"mmc3_irq_spin_bg", 0x10, 0x1E, true, false, 0,  kNone,   0,   0,   100, {1, 2}, 4,  false, true, true},
    {"mmc3_irq16_spin", 0x20, 0x1E, true,  false, 0,  kNone,   0,   0,   100, {2, 1}, 4,  false, true, true},
    // The other boards, their registers written as the accesses drift over
    // the frame: CHR banks, mirroring, nametables from CHR, with their
    // counters' /IRQ taken (the handler acknowledges and sets the next) and
    // their sound running where they have it. The counting boards run their
    // cycle step in step while the PPU is owed.
    on(kVrc4Cycle, {"vrc4_cycle_irq",  0x08, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {0, 3}}),
    on(kVrc4Line,  {"vrc4_line_irq",   0x10, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {1, 2}}),
    on(kVrc4Line,  {"vrc4_line_irq16", 0x28, 0x1E, true,  true,  10, kRegs, 100, 150, 40, {3, 0}}),
    on(kVrc2,      {"vrc2_chr",        0x20, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {2, 1}}),
    on(kVrc6,      {"vrc6_irq",        0x08, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {3, 1}}),
    on(kVrc6Nt,    {"vrc6_chr_nt",     0x10, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {0, 2}}),
    on(kVrc6Nt,    {"vrc6_chr_nt_nmi", 0x08, 0x1E, true,  true,  10, kRegs, 100, 150, 40, {1, 3}}),
    on(kVrc6NtModes, {"vrc6_nt_modes", 0x08, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {3, 1}}),
    on(kVrc7,      {"vrc7_irq",        0x08, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {2, 0}}),
    on(kFme7,      {"fme7_irq",        0x10, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {1, 3}}),
    on(kN163,      {"n163_irq_nt",     0x08, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {0, 1}}),
    on(kN163,      {"n163_nt_nmi",     0x20, 0x1E, true,  true,  10, kRegs, 100, 150, 40, {2, 3}}),
    on(kVrc6Quiet, {"vrc6_sound",      0x08, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {1, 2}}),
    on(kVrc7Quiet, {"vrc7_sound",      0x10, 0x1E, true,  true,  10, kRegs, 100, 150, 40, {3, 0}}),
    on(kFme7Quiet, {"fme7_sound",      0x08, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {2, 1}}),
    on(kN163Quiet, {"n163_sound",      0x08, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {0, 3}}),
    // The same heard: the chip then runs with the APU's steps, deferred
    // ones included; with the counter on, also beside a cycle step in step.
    heard(on(kVrc6Quiet, {"vrc6_heard",  0x08, 0x1E, false, false, 0,  kRegs, 250, 116, 40, {2, 3}})),
    heard(on(kVrc6,      {"vrc6_irq_heard", 0x10, 0x1E, true, true, 10, kRegs, 100, 150, 60, {0, 1}})),
    heard(on(kVrc7Quiet, {"vrc7_heard",  0x10, 0x1E, false, false, 0,  kRegs, 250, 116, 30, {1, 0}})),
    heard(on(kFme7Quiet, {"fme7_heard",  0x08, 0x1E, true,  true,  10, kRegs, 100, 150, 40, {3, 2}})),
    heard(on(kN163Quiet, {"n163_heard",  0x08, 0x1E, false, false, 0,  kRegs, 250, 116, 40, {1, 2}})),
    on(kMmc5Sound, {"mmc5_sound",      0x08, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {1, 2}}),
    on(kMmc5Pcm,   {"mmc5_pcm_read",   0x10, 0x1E, true,  true,  10, kRegs, 100, 150, 40, {3, 0}}),
    heard(on(kMmc5Sound, {"mmc5_heard", 0x20, 0x1E, false, false, 0,  kRegs, 250, 116, 40, {0, 3}})),
    heard(on(kMmc5Pcm, {"mmc5_pcm_heard", 0x08, 0x1E, true, true,  10, kRegs, 100, 150, 40, {2, 1}})),
    on(kMmc5Irq,   {"mmc5_irq",        0x20, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {0, 3}}),
    on(kMmc5Irq,   {"mmc5_irq_nmi",    0x08, 0x1E, true,  true,  10, kRegs, 100, 150, 40, {1, 2}}),
    on(kMmc5ExRam, {"mmc5_exram",      0x10, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {2, 1}}),
    on(kMmc5Split, {"mmc5_split",      0x08, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {3, 0}}),
    on(kMmc5Split, {"mmc5_split16_nmi", 0x20, 0x1E, true, true,  10, kRegs, 100, 150, 40, {0, 2}}),
    on(kMmc5Render, {"mmc5_render",    0x28, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {1, 3}}),
    on(kMmc5Scroll, {"mmc5_scroll16",  0x20, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {2, 3}}),
    heard(on(kMmc5Irq, {"mmc5_irq_heard", 0x28, 0x1E, false, false, 0, kRegs, 250, 116, 30, {2, 0}})),
    on(kMmc5Timer, {"mmc5_timer",      0x08, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {3, 1}}),
    heard(on(kMmc5Timer, {"mmc5_timer_heard", 0x10, 0x1E, true, true, 10, kRegs, 100, 150, 40, {0, 2}})),
    on(kOeka,      {"oeka_latch",      0x10, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {0, 3}}),
    on(kOekaRender, {"oeka_render_nmi", 0x28, 0x1E, true, true,  10, kRegs, 100, 150, 40, {1, 2}}),
    on(kCnromProtect, {"cnrom_protect", 0x08, 0x1E, false, false, 0, kRegs, 250, 116, 50, {1, 3}}),
    on(kCnromProtect, {"cnrom_protect_nmi", 0x10, 0x1E, true, true, 10, kRegs, 100, 150, 40, {0, 2}}),
    on(kSunsoft2,  {"sunsoft2_chr_off", 0x08, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {2, 0}}),
    on(kSunsoft4,  {"sunsoft4_chr_nt", 0x08, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {3, 2}}),
    on(kBandai,    {"bandai_irq",      0x10, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {0, 3}}),
    on(kDxrom,     {"dxrom_chr",       0x08, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {1, 0}}),
    on(kNamco95,   {"namco95_nt",      0x10, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {2, 3}}),
    on(kTc0190,    {"tc0190_chr",      0x20, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {3, 0}}),
    on(kX1005Nt,   {"x1005_nt",        0x08, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {0, 2}}),
    on(kNina001,   {"nina001_chr",     0x10, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {1, 2}}),
    on(kG101,      {"g101_chr",        0x08, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {2, 1}}),
    on(kVrc1,      {"vrc1_chr",        0x10, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {3, 1}}),
    on(kSunsoft3,  {"sunsoft3_irq",    0x08, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {0, 1}}),
    on(kSs88006,   {"ss88006_irq",     0x10, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {1, 3}}),
    on(kVrc3,      {"vrc3_irq",        0x08, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {2, 0}}),
    on(kH3001,     {"h3001_irq",       0x20, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {3, 2}}),
    on(kTc0690,    {"tc0690_irq",      0x08, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {0, 2}}),
    on(kTc0690,    {"tc0690_irq16_nmi", 0x20, 0x1E, true, true,  10, kRegs, 100, 150, 40, {1, 3}}),
    on(kRambo,     {"rambo_irq",       0x08, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {3, 1}}),
    on(kRambo,     {"rambo_irq16_nmi", 0x20, 0x1E, true,  true,  10, kRegs, 100, 150, 40, {0, 2}}),
    on(kRamboCycle, {"rambo_cycle_irq", 0x08, 0x1E, false, false, 0, kRegs, 250, 116, 50, {2, 1}}),
    on(kRambo158,  {"rambo158_nt",     0x08, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {1, 0}}),
    on(kBaJump2,   {"bajump2_outer",   0x10, 0x1E, false, false, 0,  kRegs, 250, 116, 50, {2, 3}}),
    on(kVrc4Toggle, {"vrc4_irq_toggle", 0x08, 0x1E, false, false, 0, kRegs, 250, 116, 50, {1, 3}}),
    on(kBandaiToggle, {"bandai_irq_toggle", 0x10, 0x1E, true, true, 10, kRegs, 100, 150, 40, {0, 2}}),
    on(kSs88006Toggle, {"ss88006_irq_toggle", 0x08, 0x1E, false, false, 0, kRegs, 250, 116, 50, {3, 1}}),
};

struct ProgCase {
  const Prog* prog;
  u32 align;
};

std::vector<ProgCase> prog_cases() {
  std::vector<ProgCase> v;
  for (const Prog& p : kProgs)
    for (u32 a : p.aligns) v.push_back({&p, a});
  return v;
}

class PpuLazyProgram : public ::testing::TestWithParam<ProgCase> {};

// The program of that name (a failure when there is none).
const Prog* prog_named(const char* name) {
  for (const Prog& p : kProgs)
    if (std::string(p.name) == name) return &p;
  ADD_FAILURE() << "no program " << name;
  return nullptr;
}

// One program's check; on PAL the alignment is the CPU/PPU phase (0..4), and
// the boards whose watch reads the clock stay in step.
void check_program(const ProgCase& c, bool pal) {
  const std::vector<u8> image = build_program(*c.prog);
  ASSERT_FALSE(image.empty()) << "the program does not assemble";
  const u32 frames = scaled(c.prog->frames);
  if (pal) {
    expect_same(pal_boot(image), c.align, frames, kBoardDecides, nullptr, true);
    EXPECT_TRUE(g_cyc_region.pal);
  } else if (c.prog->sound) {
    // Each run from silence: the output's filters and ring start empty.
    const Boot heard = [&image](u32 align) {
      cyc_apu_set_output(0, 0);
      const bool ok = cyctest::boot(image, align);
      g_cyc_audio_out = CycAudioOut{};
      memset(g_cyc_audio_ring, 0, sizeof g_cyc_audio_ring);
      g_cyc_audio_ring_write = g_cyc_audio_ring_read = 0;
      cyc_apu_set_output(1, 48000);
      return ok;
    };
    expect_same(heard, c.align, frames, kDefers);
    EXPECT_GT(g_cyc_audio_ring_write, 0u) << "no sound was made";
    cyc_apu_set_output(0, 0);
  } else {
    expect_same(cart(image), c.align, frames, kDefers);
  }
  if (c.prog->board || c.prog->irq) {
    // The frame's work ran in a quarter of the frames after the first four
    // (an /IRQ nobody acknowledges would starve it)...
    EXPECT_GE(g_cyc_hw.ram[zFrame], frames > 4 ? (frames - 4) / 4 : 0) << "the program seldom got to its frame's work";
    // ... and /IRQ came many times a frame once the counter ran (with
    // rendering off only the $2007 steps through the pattern halves clock
    // it, about once in three frames after the first four).
    // MMC5 raises it at most once a frame, at the line it is set to (a line
    // that moves, or rendering switched off, misses some frames).
    if (takes_irq(*c.prog)) {
      const bool mmc5 = c.prog->board && c.prog->board->mapper == 5;
      const int want = mmc5 ? (int)frames / 5 : (c.prog->mask & 0x18) ? (int)frames : frames > 4 ? (int)(frames - 4) / 4 : 0;
      EXPECT_GE(g_cyc_hw.ram[zIrqs] | g_cyc_hw.ram[zIrqHi] << 8, want) << "the program seldom took /IRQ";
    }
  }
}

TEST_P(PpuLazyProgram, SameStateEverywhere) { check_program(GetParam(), false); }

INSTANTIATE_TEST_SUITE_P(Programs, PpuLazyProgram, ::testing::ValuesIn(prog_cases()),
                         [](const ::testing::TestParamInfo<ProgCase>& info) {
                           return row_name(info.param.prog->name, info.param.align);
                         });

// A selection on the PAL console: rendering, register timing, the OAM
// refresh lines, MMC1's timeless watch, the MMC2 latches, counting boards
// and one with nametables from CHR, and the A12 counters (their watch reads
// the clock: the catch-up hands it PAL's cycles and ticks) with /IRQ taken,
// 8x16 sprites from both tables, pattern tables moved by $2000 and
// rendering off with v stepped through both pattern halves, and MMC5 (its
// idle checks fall every 3.2 dots there), each at two of the five phases.
Prog low(Prog p, u8 kind = 1) {
  p.low_sprites = kind;
  return p;
}

// $2003 set off a sprite boundary, then $2002 read.
const Board kOamAddr = {0, 2, 1, {}, {}, {0x2003}, {{0x3D, 0x01, 0xC2, 0x7F, 0x02, 0x13, 0xEF, 0x0F}}, {}, false, 0x2002};

// PAL's OAM refresh lines (265-310) with sprites in range of the first of
// them and more than eight on a line, while OAM is written and read, $2002
// read, or rendering switched off and on, the accesses drifting over the
// lines; run at all five phases.
const Prog kRefreshProgs[] = {
    low({"refresh16_oam",   0x20, 0x1E, false, false, 0,  kOam,    250, 116, 60,  {0, 0}}),
    low({"refresh16_r2002", 0x20, 0x1E, false, false, 0,  kR2002,  250, 116, 60,  {0, 0}}),
    low({"refresh16_w2001", 0x30, 0x1E, false, false, 0,  kW2001,  250, 116, 60,  {0, 0}}),
    low({"refresh8_oam",    0x08, 0x1E, true,  false, 0,  kOam,    250, 116, 60,  {0, 0}}),
    on(kOamAddr, low({"refresh16_oam_addr", 0x20, 0x1E, false, false, 0, kRegs, 250, 116, 60, {0, 0}}, 2)),
};

std::vector<ProgCase> pal_cases() {
  static const char* const kNames[] = {
      "sprites8",       "sprites16",    "w2001",           "w2005",        "w2006",         "oam",
      "r2002",          "nmi_split",    "off_vram",        "mmc1_prg_nmi", "mmc2_latch",    "vrc4_cycle_irq",
      "vrc6_chr_nt",    "n163_irq_nt",  "mmc3_irq",        "mmc3_chr",     "mmc3_chr16_nmi", "mmc3_w2000",
      "mmc3_off_vram",  "mmc3_irq_spin", "mmc3_irq16_spin", "txsrom_chr",  "tc0690_irq16_nmi", "rambo_irq",
      "rambo158_nt",    "mmc5_irq",     "mmc5_scroll16", "oeka_render_nmi"};
  std::vector<ProgCase> v;
  u32 i = 0;
  for (const char* name : kNames) {
    if (const Prog* p = prog_named(name)) {
      v.push_back({p, i % 5});
      v.push_back({p, (i + 2) % 5});
    }
    i++;
  }
  for (const Prog& p : kRefreshProgs)
    for (u32 a = 0; a < 5; a++) v.push_back({&p, a});
  return v;
}

class PpuLazyPal : public ::testing::TestWithParam<ProgCase> {};

TEST_P(PpuLazyPal, SameStateEverywhere) { check_program(GetParam(), true); }

INSTANTIATE_TEST_SUITE_P(Pal, PpuLazyPal, ::testing::ValuesIn(pal_cases()),
                         [](const ::testing::TestParamInfo<ProgCase>& info) {
                           return row_name(info.param.prog->name, info.param.align);
                         });

// PAL's first OAM refresh line evaluates from the OAM address $2003 left
// off a sprite boundary: the byte there is compared as a Y and found in
// range, and with the seven sprites really in range the secondary OAM
// fills, after which the search steps diagonally through the tile bytes,
// finds more and sets the overflow flag. A $2002 read some lines after that
// $2003 write, with nothing between them, must see it though the phases up
// to it are owed. The write moves over the line from frame to frame.
std::vector<u8> refresh_overflow_program() {
  enum : u8 { zF = 0x10, zOr, zSum };
  std::vector<u8> img = cyctest::ines_image(2, 1);
  u8* prg = img.data() + 16;
  Asm a(0x8000);
  a.label("reset");
  emit_reset_start(a);
  a.label("spr");
  a.abs(LDA_AX, 0xE000); a.abs(STA_AX, 0x0200); a.op(INX); a.br(BNE, "spr");
  a.op(LDA_I, 0x20); a.abs(STA_A, 0x2000);  // 8x16 sprites
  a.op(LDA_I, 0x1E); a.abs(STA_A, 0x2001);
  a.label("frame");
  a.label("vb"); a.abs(BIT_A, 0x2002); a.br(BPL, "vb");
  a.op(LDA_I, 0); a.abs(STA_A, 0x2003); a.op(LDA_I, 2); a.abs(STA_A, 0x4014);
  // About 12 lines, then 5 cycles more for each frame of 16.
  a.op(LDY_I, 12);
  a.label("w1"); a.op(LDX_I, 20);
  a.label("w1x"); a.op(DEX); a.br(BNE, "w1x"); a.op(DEY); a.br(BNE, "w1");
  a.op(LDA_Z, zF); a.op(AND_I, 15); a.op(TAX); a.op(INX);
  a.label("mv"); a.op(DEX); a.br(BNE, "mv");
  a.op(LDA_Z, zF); a.op(AND_I, 7); a.op(TAX); a.abs(LDA_AX, 0xE100); a.abs(STA_A, 0x2003);
  // About 8 lines on, past the evaluation of lines 265-269.
  a.op(LDY_I, 8);
  a.label("w2"); a.op(LDX_I, 20);
  a.label("w2x"); a.op(DEX); a.br(BNE, "w2x"); a.op(DEY); a.br(BNE, "w2");
  a.abs(LDA_A, 0x2002);
  a.op(0x05, zOr); a.op(STA_Z, zOr);  // ORA zOr
  a.op(EOR_Z, zSum); a.op(STA_Z, zSum);
  a.op(INC_Z, zF);
  a.abs(JMP, "frame");
  a.label("nmi");
  a.op(RTI);
  const std::vector<u8> code = a.bytes();
  if (code.empty()) return {};
  memcpy(prg, code.data(), code.size());
  // Sprites 12-18 in range of line 265 (8x16); the others' Y bytes in the
  // picture, but the tile bytes of sprites 1-3 and 19-40 look in range.
  u8* spr = prg + 0x6000;
  for (u32 i = 0; i < 64; i++) {
    spr[i * 4] = (u8)(i >= 12 && i < 19 ? 252 : (i * 29) % 240);
    spr[i * 4 + 1] = (u8)((i >= 1 && i < 4) || (i >= 19 && i < 41) ? 250 + i % 6 : i * 3);
    spr[i * 4 + 2] = (u8)(i & 3);
    spr[i * 4 + 3] = (u8)(i * 53);
  }
  const u8 addrs[8] = {0x05, 0x00, 0x09, 0x0D, 0x04, 0x05, 0x09, 0x0D};
  memcpy(prg + 0x6100, addrs, 8);
  const u16 vec[3] = {a.addr("nmi"), a.addr("reset"), a.addr("nmi")};
  for (u32 i = 0; i < 3; i++) {
    prg[0x7FFA + 2 * i] = (u8)vec[i];
    prg[0x7FFB + 2 * i] = (u8)(vec[i] >> 8);
  }
  return img;
}

class PpuLazyRefreshOverflow : public ::testing::TestWithParam<u32> {};

TEST_P(PpuLazyRefreshOverflow, SameStateEverywhere) {
  const std::vector<u8> image = refresh_overflow_program();
  ASSERT_FALSE(image.empty()) << "the program does not assemble";
  expect_same(pal_boot(image), GetParam(), scaled(40), kDefers, nullptr, true);
  EXPECT_TRUE(g_cyc_hw.ram[0x11] & 0x20) << "no $2002 read saw the overflow flag";
}

INSTANTIATE_TEST_SUITE_P(Phases, PpuLazyRefreshOverflow, ::testing::Values(0u, 1u, 2u, 3u, 4u),
                         [](const ::testing::TestParamInfo<u32>& info) {
                           return "phase" + std::to_string(info.param);
                         });

// The raster benchmark cartridge: its mid-frame scroll splits and waves run
// deferred as in step, and they really happen (the last frame's lines start
// with many horizontal scrolls and nametables, and the picture's halves differ).
class PpuLazyRaster : public ::testing::TestWithParam<u32> {};

TEST_P(PpuLazyRaster, SameStateEverywhere) {
  const std::vector<u8> image = raster_rom::image();
  ASSERT_FALSE(image.empty()) << "the program does not assemble";
  expect_same(cart(image), GetParam(), scaled(90), kDefers);
  std::vector<u32> scrolls;
  for (u32 line = 0; line < 240; line++) {
    const u8* r = &g_cyc_line_info[line * 6];
    const u32 v = r[0] | r[1] << 8;
    scrolls.push_back((v & 0x0C1F) << 3 | r[2]);  // nametable, coarse and fine X
  }
  std::sort(scrolls.begin(), scrolls.end());
  const size_t distinct = std::unique(scrolls.begin(), scrolls.end()) - scrolls.begin();
  EXPECT_GE(distinct, 16u) << "the scroll hardly changes down the picture";
  const size_t half = sizeof g_cyc_picture / 2;
  EXPECT_NE(memcmp(g_cyc_picture, (const u8*)g_cyc_picture + half, half), 0);
}

INSTANTIATE_TEST_SUITE_P(Aligns, PpuLazyRaster, ::testing::Values(0u, 1u, 2u, 3u),
                         [](const ::testing::TestParamInfo<u32>& info) {
                           return "align" + std::to_string(info.param);
                         });

// The same on the PAL console at each of the five phases: the sprite 0 wait
// polls $2002 through the PAL bus's owed ticks.
class PpuLazyRasterPal : public ::testing::TestWithParam<u32> {};

TEST_P(PpuLazyRasterPal, SameStateEverywhere) {
  const std::vector<u8> image = raster_rom::image();
  ASSERT_FALSE(image.empty()) << "the program does not assemble";
  expect_same(pal_boot(image), GetParam(), scaled(90), kDefers, nullptr, true);
  EXPECT_TRUE(g_cyc_region.pal);
}

INSTANTIATE_TEST_SUITE_P(Phases, PpuLazyRasterPal, ::testing::Values(0u, 1u, 2u, 3u, 4u),
                         [](const ::testing::TestParamInfo<u32>& info) {
                           return "phase" + std::to_string(info.param);
                         });

// With the game layer's captures on (sprite tags from an OAM write hook, the
// background-only picture) the deferred runs make them as in step, on the
// steady paths: the rows cover sprites of both heights, OAM and $2001 writes
// (tags changing, rendering switched off and on), rendering off, splits, an
// A12 counter and MMC5, and two public ROMs.
int tag_sprite(u32 sprite, const u8* bytes, void*) { return (int)((sprite * 7 + bytes[1]) % 40); }

Boot captured(Boot boot) {
  return [boot](u32 align) {
    if (!boot(align)) return false;
    cyc_ppu_capture_clear();
    g_cyc_oam_write_hook = tag_sprite;
    g_cyc_oam_write_user = nullptr;
    g_cyc_ppu_spr_capture = 1;
    g_cyc_ppu_bg_capture = 1;
    return true;
  };
}

void capture_off() {
  g_cyc_ppu_spr_capture = 0;
  g_cyc_ppu_bg_capture = 0;
  g_cyc_oam_write_hook = nullptr;
}

class PpuLazyCapture : public ::testing::TestWithParam<ProgCase> {};

TEST_P(PpuLazyCapture, SameStateEverywhere) {
  const std::vector<u8> image = build_program(*GetParam().prog);
  ASSERT_FALSE(image.empty()) << "the program does not assemble";
  expect_same(captured(cart(image)), GetParam().align, scaled(GetParam().prog->frames), kDefers);
  capture_off();
}

std::vector<ProgCase> capture_cases() {
  static const char* const kNames[] = {"sprites8", "sprites16", "oam",      "w2001",     "w2005",
                                       "nmi_split", "off_vram", "mmc3_irq", "mmc5_scroll16"};
  std::vector<ProgCase> v;
  u32 i = 0;
  for (const char* name : kNames) {
    if (const Prog* p = prog_named(name)) v.push_back({p, i % 4});
    i++;
  }
  return v;
}

INSTANTIATE_TEST_SUITE_P(Captures, PpuLazyCapture, ::testing::ValuesIn(capture_cases()),
                         [](const ::testing::TestParamInfo<ProgCase>& info) {
                           return row_name(info.param.prog->name, info.param.align);
                         });

// On the PAL console the OAM refresh lines clear the sprite tags of the
// secondary OAM and copy those of the sprites they find in range.
class PpuLazyCapturePal : public ::testing::TestWithParam<u32> {};

TEST_P(PpuLazyCapturePal, RefreshLines) {
  const Prog& p = kRefreshProgs[0];
  const std::vector<u8> image = build_program(p);
  ASSERT_FALSE(image.empty()) << "the program does not assemble";
  expect_same(captured(pal_boot(image)), GetParam(), scaled(p.frames), kDefers, nullptr, true);
  capture_off();
}

INSTANTIATE_TEST_SUITE_P(Phases, PpuLazyCapturePal, ::testing::Values(1u, 3u),
                         [](const ::testing::TestParamInfo<u32>& info) {
                           return "phase" + std::to_string(info.param);
                         });

class PpuLazyCaptureRom : public ::testing::TestWithParam<RomCase> {};

TEST_P(PpuLazyCaptureRom, SameStateEverywhere) {
  const RomCase& c = GetParam();
  CYC_TESTROM_OR_SKIP(path, c.path);
  std::vector<u8> image = cyctest::read_file(path);
  ASSERT_GE(image.size(), 16u);
  if (c.give_ram) image[8] = 1;
  expect_same(captured(c.pal ? pal_boot(image) : cart(image)), c.align, scaled(c.frames), c.defer, nullptr, c.pal);
  capture_off();
}

const RomCase kCaptureRoms[] = {
    {"accuracycoin/AccuracyCoin.nes", false, kDefers, 120, 2, kNoInput},
    {"sprite_hit_tests_2005.10.05/09.timing_basics.nes", false, kDefers, 60, 1, kNoInput},
    {"mmc3_test_2/rom_singles/1-clocking.nes", true, kDefers, 60, 3, kNoInput},
    {"mmc3_test_2/rom_singles/4-scanline_timing.nes", true, kDefers, 60, 2, kNoInput, true},
};

INSTANTIATE_TEST_SUITE_P(Roms, PpuLazyCaptureRom, ::testing::ValuesIn(kCaptureRoms), rom_name);

}  // namespace

// ---------------------------------------------------------------------------
// 6b. The disk system
// ---------------------------------------------------------------------------
//
// The adapter defers through the general CPU cycles: its drive steps each
// cycle while the PPU is owed, and its RAM needs no catch-up.

namespace fm = fds_material;

// The image in the drive, the synthetic loader BIOS in the adapter.
Boot disk(const std::vector<u8>& image) {
  return [&image](u32 align) {
    CycFdsOptions o = {};
    const std::vector<u8> bios = fm::bios();
    if (!cyc_fds_load_image(image.data(), image.size(), &o) || !cyc_fds_cart_load(bios.data())) return false;
    cyc_machine_power_on(align);
    memset(&g_cyc_cpu, 0, sizeof g_cyc_cpu);
    g_cyc_cpu.reset_active = 1;
    g_cyc_cpu.reset_request = 1;
    cyc_view_init();
    return true;
  };
}

// From RAM: fills CHR RAM and both nametables, renders with sprites from
// OAM DMA, runs the timer /IRQ (masked, acknowledged through $4030) and,
// at a point that moves over the frame, writes $4025 (motor on, mirroring
// switched every eight frames) and the scroll.
std::vector<u8> disk_raster_program() {
  fm::Asm a(fm::k_demo_load);
  a.lda(0); a.sta(0x2000); a.sta(0x2001);
  a.lda(0); a.sta(0x2006); a.sta(0x2006); a.stz(0x12);
  auto pages = [&](const char* name, u8 count) {
    a.b({0xA0, count, 0xA2, 0x00});  // LDY #count LDX #0
    a.label(name);
    a.b({0x8A}); a.op8(0x45, 0x12); a.sta(0x2007);  // TXA EOR $12
    a.b({0xE8}); a.branch(0xD0, name);             // INX BNE
    a.op8(0xE6, 0x12); a.b({0x88}); a.branch(0xD0, name);  // INC $12 DEY BNE
  };
  pages("chr", 32);  // $0000-$1FFF
  pages("nt", 8);    // $2000-$27FF (v went on from $1FFF)
  a.lda(0x3F); a.sta(0x2006); a.lda(0); a.sta(0x2006);
  a.b({0xA2, 0x00});
  a.label("pal"); a.b({0x8A}); a.op8(0x29, 0x3F); a.sta(0x2007); a.b({0xE8}); a.op8(0xE0, 32); a.branch(0xD0, "pal");
  a.lda(0xDC); a.sta(0x4020); a.lda(0x05); a.sta(0x4021); a.lda(0x03); a.sta(0x4022);  // /IRQ every 1,500 cycles
  a.wait_vblank("w0");
  a.lda(0x08); a.sta(0x2000); a.lda(0x1E); a.sta(0x2001);
  a.label("main");
  a.wait_vblank("w1");
  a.lda(0x02); a.sta(0x4014);
  a.op8(0xA5, 0x10); a.sta(0x2005); a.lda(0); a.sta(0x2005);
  a.op8(0xE6, 0x10);
  // Out of vertical blank, then a wait one turn longer each frame (64 turns).
  a.b({0xA2, 0x00});
  a.label("d0"); a.b({0xCA}); a.branch(0xD0, "d0");
  a.b({0xA2, 0x00});
  a.label("d1"); a.b({0xCA}); a.branch(0xD0, "d1");
  a.op8(0xA5, 0x10); a.op8(0x29, 0x3F); a.b({0xAA, 0xE8});  // LDA $10 AND #$3F TAX INX
  a.label("d2"); a.b({0xCA}); a.branch(0xD0, "d2");
  for (int k = 0; k < 4; k++) {
    a.op8(0xA5, 0x10); a.op8(0x29, 0x08); a.op8(0x09, 0x05); a.sta(0x4025);  // motor on, mirroring by frame
    a.op8(0xA5, 0x10); a.sta(0x2005); a.sta(0x2005);
    a.ldaa(0x4030);
    a.b({0xA2, 0x00});
    const std::string w = "w" + std::to_string(k + 2);
    a.label(w); a.b({0xCA}); a.branch(0xD0, w);
  }
  a.jump(0x4C, "main");
  if (!a.finish()) return {};
  return a.code;
}

struct DiskCase {
  const char* name;
  std::vector<u8> (*program)();
  bool hold_a;  // the demo keeps the motor on while A is held
  u32 frames;
  u32 align;
  bool (*ran)();  // the program was loaded and did its work
};

class PpuLazyDisk : public ::testing::TestWithParam<DiskCase> {};

TEST_P(PpuLazyDisk, SameStateEverywhere) {
  const DiskCase& c = GetParam();
  const std::vector<u8> prog = c.program();
  ASSERT_FALSE(prog.empty()) << "the program does not assemble";
  const std::vector<u8> image = fm::headered({fm::side(fm::program_blocks(prog, 0), false)});
  InputMaker input;
  if (c.hold_a) input = [] { return [](u32 f, const u8*) { return (u8)(f >= 30 && f < 90 ? 0x80 : 0); }; };
  // Not shortened under the sanitizers: the load alone takes some 25 frames.
  expect_same(disk(image), c.align, c.frames, kDefers, input);
  EXPECT_TRUE(c.ran()) << "the program did not get loaded or did not do its work";
}

// The demo's result at $6000; the raster program's frames; the write
// program's run count.
bool demo_ran() { return g_cyc_cart.ram[0] == fm::k_result[0] && g_cyc_cart.ram[1] == fm::k_result[1]; }
bool raster_ran() { return g_cyc_hw.ram[0x10] >= 60; }
bool write_ran() { return g_cyc_hw.ram[0x10] != 0; }

const DiskCase kDisks[] = {
    {"demo", fm::demo_program, true, 120, 0, demo_ran},
    {"demo", fm::demo_program, true, 120, 3, demo_ran},
    {"raster", disk_raster_program, false, 150, 1, raster_ran},
    {"raster", disk_raster_program, false, 150, 2, raster_ran},
    {"write", fm::write_program, false, 120, 2, write_ran},
};

INSTANTIATE_TEST_SUITE_P(Disks, PpuLazyDisk, ::testing::ValuesIn(kDisks),
                         [](const ::testing::TestParamInfo<DiskCase>& info) {
                           return row_name(info.param.name, info.param.align);
                         });

// ---------------------------------------------------------------------------
// 7. The sprite overflow flag around rendering switched off and on
// ---------------------------------------------------------------------------

namespace {

// Nine sprites share rows 61-68 (Y 60) and thirteen more rows 151-158 (Y
// 150: a switch-off copies OAM rows over the table, so the later group keeps
// more than eight). Each frame turns rendering off some lines after the
// picture starts and on again later, at places that differ by frame (a table
// of eight, drifting by a CPU cycle a frame), then polls $2002 until the
// overflow flag shows.
constexpr u8 kGroupA = 60, kGroupB = 150;
// Wait turns (about 0.95 line each) after vertical blank before the off and
// the on write, per frame & 7: off over all of group A; on again before,
// inside and after group A's rows; off inside them.
const u8 kOffWait[8] = {60, 60, 60, 60, 60, 60, 76, 78};
const u8 kOnWait[8] = {64, 15, 17, 19, 21, 23, 3, 45};
enum : u8 { zOvfLo = 0x20, zOvfHi, zPhase };

std::vector<u8> overflow_program() {
  std::vector<u8> img = cyctest::ines_image(2, 1);
  Asm a(0x8000);
  a.label("reset");
  emit_reset_start(a);
  a.label("spr");
  a.abs(LDA_AX, kSprites); a.abs(STA_AX, 0x0200); a.op(INX); a.br(BNE, "spr");
  a.label("main");
  a.abs(BIT_A, 0x2002); a.br(BPL, "main");
  a.op(LDA_I, 0); a.abs(STA_A, 0x2003); a.op(LDA_I, 2); a.abs(STA_A, 0x4014);
  a.op(LDA_I, 0); a.abs(STA_A, 0x2000);
  a.op(LDA_I, 0x1E); a.abs(STA_A, 0x2001);
  a.op(LDA_Z, zFrame); a.op(AND_I, 7); a.op(STA_Z, zPhase); a.op(TAX);
  a.abs(LDA_AX, kValues); a.op(TAY);
  a.label("w1");
  a.op(LDX_I, 21);
  a.label("w1b");
  a.op(DEX); a.br(BNE, "w1b"); a.op(DEY); a.br(BNE, "w1");
  emit_moving_delay(a);
  a.op(LDA_I, 0); a.abs(STA_A, 0x2001);
  a.op(LDX_Z, zPhase); a.abs(LDA_AX, kValues + 8); a.op(TAY);
  a.label("w2");
  a.op(LDX_I, 21);
  a.label("w2b");
  a.op(DEX); a.br(BNE, "w2b"); a.op(DEY); a.br(BNE, "w2");
  a.op(LDA_I, 0x1E); a.abs(STA_A, 0x2001);
  // Poll turns until the flag shows (13 cycles each), given up after 1,024.
  a.op(LDX_I, 0); a.op(LDY_I, 0);
  a.label("poll");
  a.abs(LDA_A, 0x2002); a.op(AND_I, 0x20); a.br(BNE, "seen");
  a.op(INX); a.br(BNE, "poll"); a.op(INY); a.op(CPY_I, 4); a.br(BNE, "poll");
  a.label("seen");
  a.op(STX_Z, zOvfLo); a.op(STY_Z, zOvfHi);
  a.op(INC_Z, zFrame);
  a.op(INC_Z, zFine); a.op(LDA_Z, zFine); a.op(CMP_I, 5); a.br(BNE, "stepped");
  a.op(LDA_I, 0); a.op(STA_Z, zFine); a.op(INC_Z, zCoarse); a.op(LDA_Z, zCoarse); a.op(AND_I, 31);
  a.op(STA_Z, zCoarse);
  a.label("stepped");
  a.abs(JMP, "main");
  a.label("vec");
  a.op(RTI);
  const std::vector<u8> code = a.bytes();
  if (code.empty()) return {};
  u8* prg = img.data() + 16;
  memcpy(prg, code.data(), code.size());
  memcpy(prg + (kValues - 0x8000), kOffWait, 8);
  memcpy(prg + (kValues - 0x8000) + 8, kOnWait, 8);
  u8* s = prg + (kSprites - 0x8000);
  for (u32 i = 0; i < 64; i++) {
    s[i * 4] = i < 9 ? kGroupA : i < 22 ? kGroupB : 0xF0;
    s[i * 4 + 1] = (u8)i;
    s[i * 4 + 3] = (u8)(i * 27);
  }
  const u16 vec[3] = {a.addr("vec"), a.addr("reset"), a.addr("vec")};
  for (u32 i = 0; i < 3; i++) {
    prg[0x7FFA + 2 * i] = (u8)vec[i];
    prg[0x7FFB + 2 * i] = (u8)(vec[i] >> 8);
  }
  return img;
}

// Per frame: the line whose start first shows the flag set (it rose in the
// line before; -1 never), the lines on which rendering was off at their
// start, and the program's poll count.
struct OverflowFrame {
  int rise_line = -1;
  std::vector<bool> off;
  u32 polls = 0;
};

OverflowFrame* s_ovf;
int s_ovf_line;

void on_overflow_line() {
  OverflowFrame& f = *s_ovf;
  const int line = g_cyc_ppu.scanline;
  if (line < 240) {
    if (f.rise_line < 0 && g_cyc_ppu.overflow) f.rise_line = line;
    f.off[line] = !cyc_ppu_rendering();
  }
  s_ovf_line = (line + 1) % 262;
  g_cyc_line_callback_line = s_ovf_line;
}

std::vector<OverflowFrame> overflow_run(const std::vector<u8>& image, u32 align, bool lazy, u32 frames) {
  std::vector<OverflowFrame> out;
  if (!cyctest::boot(image, align)) return out;
  g_cyc_ppu_no_lazy = lazy ? 0 : 1;
  g_cyc_line_callback = on_overflow_line;
  g_cyc_line_callback_line = 0;
  for (u32 i = 0; i < frames; i++) {
    OverflowFrame f;
    f.off.assign(240, false);
    s_ovf = &f;
    cyc_run_frame();
    f.polls = g_cyc_hw.ram[zOvfLo] | g_cyc_hw.ram[zOvfHi] << 8;
    out.push_back(f);
  }
  g_cyc_line_callback = nullptr;
  g_cyc_line_callback_line = -1;
  g_cyc_ppu_no_lazy = 0;
  return out;
}

class SpriteOverflow : public ::testing::TestWithParam<u32> {};

TEST_P(SpriteOverflow, FollowsTheRenderingThatHappened) {
  const u32 align = GetParam();
  const std::vector<u8> image = overflow_program();
  ASSERT_FALSE(image.empty()) << "the program does not assemble";
  const u32 frames = scaled(120);
  const std::vector<OverflowFrame> ref = overflow_run(image, align, false, frames);
  const std::vector<OverflowFrame> lazy = overflow_run(image, align, true, frames);
  ASSERT_EQ(ref.size(), frames);
  ASSERT_EQ(lazy.size(), frames);
  u32 checked = 0;
  for (u32 i = 8; i < frames; i++) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const OverflowFrame& f = ref[i];
    EXPECT_EQ(lazy[i].rise_line, f.rise_line);
    EXPECT_EQ(lazy[i].polls, f.polls);
    // A line is on or off when rendering was so at its start and its end.
    auto on = [&](int l) { return !f.off[l] && !f.off[l + 1]; };
    auto off = [&](int l) { return f.off[l] && f.off[l + 1]; };
    int first_on = -1;
    bool all_off = true;
    // The line before must be on too: its sprite fetch resets the OAM address.
    for (int l = kGroupA; l < kGroupA + 8; l++) {
      if (first_on < 0 && on(l - 1) && on(l)) first_on = l;
      all_off = all_off && off(l);
    }
    if (std::find(f.off.begin(), f.off.end(), true) == f.off.end()) continue;  // the program ran late
    checked++;
    ASSERT_GT(f.rise_line, 0);
    // The flag rose on a line that rendered.
    EXPECT_FALSE(off(f.rise_line - 1)) << "rose on line " << f.rise_line - 1 << " with rendering off";
    if (all_off) {
      EXPECT_EQ(f.rise_line, kGroupB + 1) << "group A hidden: the later group sets the flag";
    }
    if (first_on >= 0) {
      EXPECT_LE(f.rise_line, first_on + 1) << "group A line " << first_on << " rendered";
    }
  }
  // More than half of the frames after the first eight (the sanitizer build runs few).
  EXPECT_GT(checked, (frames - 8) / 2);
  expect_same(cart(image), align, frames, kDefers);
}

INSTANTIATE_TEST_SUITE_P(Aligns, SpriteOverflow, ::testing::Values(0u, 1u, 2u, 3u),
                         [](const ::testing::TestParamInfo<u32>& info) {
                           return "align" + std::to_string(info.param);
                         });

}  // namespace

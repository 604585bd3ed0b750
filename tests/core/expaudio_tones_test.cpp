// Synthetic ROMs that program one tone on each sound chip, run on the whole
// machine with audio output on; the main frequency of the output (rising
// crossings of the mean) must match the programmed period within 1 %.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "bench/chip_tones.h"
#include "core/cyc_hash.h"
#include "tests/core/cart_image.h"
#include "tests/core/machine_fixture.h"

namespace {

constexpr double k_cpu_hz = 21477272.727272727 / 12.0;
constexpr int k_rate = 48000;

using Writes = std::vector<std::pair<u16, u8>>;

// Bank-stamped image whose fixed last 8 KB ($E000) holds SEI, one
// LDA #v / STA addr pair per write, then a closed loop.
std::vector<u8> tone_rom(u16 mapper, u8 sub, const Writes& writes) {
  carttest::Cart k;
  k.mapper = mapper;
  k.sub = sub;
  k.prg_kb = mapper == 0 ? 32 : 128;
  k.chr_kb = mapper == 0 ? 8 : 128;
  std::vector<u8> img = carttest::image(k);
  u8* last = img.data() + 16 + k.prg_kb * 1024 - 8192;
  size_t n = 0;
  last[n++] = 0x78;  // SEI
  for (auto [a, v] : writes) {
    last[n++] = 0xA9;
    last[n++] = v;
    last[n++] = 0x8D;
    last[n++] = static_cast<u8>(a);
    last[n++] = static_cast<u8>(a >> 8);
  }
  const u16 loop = static_cast<u16>(0xE000 + n);
  last[n++] = 0x4C;
  last[n++] = static_cast<u8>(loop);
  last[n++] = static_cast<u8>(loop >> 8);
  for (int v = 0; v < 3; v++) {  // NMI, reset, IRQ all at $E000
    last[0x1FFA + 2 * v] = 0x00;
    last[0x1FFB + 2 * v] = 0xE0;
  }
  return img;
}

// Runs `frames` frames with audio on and returns the samples after the first
// 10. `step_by_step` makes the sound a step at a time, as where its sums could
// round, instead of in stretches from event to event.
std::vector<i16> capture(const std::vector<u8>& img, int frames, bool step_by_step = false) {
  std::vector<i16> out;
  if (!cyctest::boot(img)) return out;
  const int keep = g_cyc_audio_filter_setting;
  g_cyc_audio_filter_setting = 2;  // the 37 Hz high-pass alone: edges stay clean
  cyc_apu_set_output(1, k_rate);
  g_cyc_audio_filter_setting = keep;
  if (step_by_step) g_cyc_audio_out.exact = g_cyc_audio_out.phase_exact = 0;
  g_cyc_audio_ring_read = g_cyc_audio_ring_write;
  for (int f = 0; f < frames; f++) {
    cyc_run_frame();
    while (g_cyc_audio_ring_read != g_cyc_audio_ring_write) {
      if (f >= 10) out.push_back(g_cyc_audio_ring[g_cyc_audio_ring_read]);
      g_cyc_audio_ring_read = (g_cyc_audio_ring_read + 1) & CYC_AUDIO_RING_MASK;
    }
  }
  cyc_apu_set_output(0, 0);
  return out;
}

// Frequency from rising crossings of the mean, with hysteresis at a quarter of
// the peak and linear interpolation between samples. 0 when there is no tone.
double main_frequency(const std::vector<i16>& s) {
  if (s.size() < 1000) return 0;
  double mean = 0;
  for (i16 v : s) mean += v;
  mean /= static_cast<double>(s.size());
  double peak = 0;
  for (i16 v : s) peak = std::max(peak, std::fabs(v - mean));
  if (peak < 50) return 0;
  const double th = peak / 4;
  bool low = false;
  double first = -1, last = -1;
  int count = 0;
  for (size_t i = 1; i < s.size(); i++) {
    const double a = s[i - 1] - mean, b = s[i] - mean;
    if (b < -th) low = true;
    if (low && a < 0 && b >= 0) {
      const double t = static_cast<double>(i - 1) + a / (a - b);
      if (first < 0) first = t;
      last = t;
      count++;
      low = false;
    }
  }
  if (count < 3) return 0;
  return (count - 1) * k_rate / (last - first);
}

struct Tone {
  const char* chip;
  u16 mapper;
  u8 sub;
  Writes writes;
  double hz;  // from the programmed period
};

}  // namespace

TEST(ExpaudioTones, MainFrequencyMatchesProgrammedPeriod) {
  // VRC7: custom instrument whose modulator never attacks (ar 0) and whose
  // carrier (ml 1) jumps to full level: a sine of fnum x 2^block x (clock / 72) / 2^19.
  Writes vrc7;
  const std::pair<u8, u8> fm[] = {{0x00, 0x20}, {0x01, 0x21}, {0x02, 0x3F}, {0x03, 0x00}, {0x04, 0x00},
                                  {0x05, 0xF0}, {0x06, 0x00}, {0x07, 0x00}, {0x30, 0x00}, {0x10, 0x00},
                                  {0x20, 0x19}};  // fnum 256, block 4, key on
  for (auto [r, v] : fm) {
    vrc7.push_back({0x9010, r});
    vrc7.push_back({0x9030, v});
  }
  // Namco 163: a 32-nibble square (16 nibbles 15, 16 nibbles 0) on channel 7
  // alone, frequency 0x1000: clock x freq / (15 x 32 x 65536).
  Writes n163 = {{0xF800, 0x80}};
  for (int i = 0; i < 16; i++) n163.push_back({0x4800, static_cast<u8>(i < 8 ? 0xFF : 0x00)});
  n163.push_back({0xF800, 0xF8});
  for (u8 v : {0x00, 0x00, 0x10, 0x00, 0xE0, 0x00, 0x00, 0x0F}) n163.push_back({0x4800, v});

  const Tone tones[] = {
      {"VRC7", 85, 0, vrc7, 256.0 * 16.0 * (3579545.0 / 72.0) / 524288.0},
      // VRC6 pulse 1: duty 7 (half), volume 15, period 511: clock / (16 x 512).
      {"VRC6", 24, 0, {{0x9003, 0x00}, {0x9000, 0x7F}, {0x9001, 0xFF}, {0x9002, 0x81}}, k_cpu_hz / (16.0 * 512)},
      // MMC5 pulse 1: duty 2 (half), constant volume 15, length halted, period 253.
      {"MMC5", 5, 0, {{0x5015, 0x01}, {0x5000, 0xBF}, {0x5002, 0xFD}, {0x5003, 0x00}}, k_cpu_hz / (16.0 * 254)},
      // 5B channel A: period 256, amplitude 15, the others off: clock / (32 x 256).
      {"Sunsoft 5B", 69, 0,
       {{0xC000, 0x00}, {0xE000, 0x00}, {0xC000, 0x01}, {0xE000, 0x01}, {0xC000, 0x07}, {0xE000, 0x3E},
        {0xC000, 0x08}, {0xE000, 0x0F}},
       k_cpu_hz / (32.0 * 256)},
      {"Namco 163", 19, 0, n163, k_cpu_hz * 4096.0 / (15.0 * 32 * 65536)},
  };
  for (const Tone& t : tones) {
    const std::vector<i16> s = capture(tone_rom(t.mapper, t.sub, t.writes), 70);
    ASSERT_GT(s.size(), 40000u) << t.chip;
    const double f = main_frequency(s);
    EXPECT_NEAR(f, t.hz, t.hz * 0.01) << t.chip << ": measured " << f << " Hz, programmed " << t.hz << " Hz";
  }
}

TEST(ExpaudioTones, NromIsSilentBesideTheApu) {
  // The same program on NROM writes nowhere that sounds: no tone comes out.
  Writes w = {{0x9000, 0x7F}, {0x9002, 0x81}};
  const std::vector<i16> s = capture(tone_rom(0, 0, w), 30);
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(main_frequency(s), 0.0);
}

TEST(ExpaudioTones, StretchesMatchStepByStep) {
  // Every APU channel heard (a sweeping pulse, an envelope on the noise, the
  // DMC level), alone on NROM and beside each chip that runs in stretches:
  // the sound made in stretches is the sound made a step at a time, sample
  // for sample, and the machines end alike.
  const Writes apu = {{0x4015, 0x0F}, {0x4000, 0xBF}, {0x4002, 0xFD}, {0x4003, 0x00}, {0x4004, 0x7A},
                      {0x4005, 0x99}, {0x4006, 0x40}, {0x4007, 0x01}, {0x4008, 0xFF}, {0x400A, 0x80},
                      {0x400B, 0x00}, {0x400C, 0x0F}, {0x400E, 0x04}, {0x400F, 0x00}, {0x4011, 0x40}};
  Writes vrc6 = apu;
  for (auto w : Writes{{0x9003, 0x00}, {0x9000, 0x7F}, {0x9001, 0xFF}, {0x9002, 0x81}, {0xA000, 0x3A},
                       {0xA001, 0x40}, {0xA002, 0x80}, {0xB000, 0x20}, {0xB001, 0x80}, {0xB002, 0x80}})
    vrc6.push_back(w);
  // MMC5: a pulse held at full volume, one whose envelope decays and whose
  // length runs out, the PCM level.
  Writes mmc5 = apu;
  for (auto w : Writes{{0x5015, 0x03}, {0x5000, 0xBF}, {0x5002, 0xFD}, {0x5003, 0x00}, {0x5004, 0x4A},
                       {0x5006, 0x40}, {0x5007, 0x09}, {0x5011, 0x40}})
    mmc5.push_back(w);
  // The chips' tone programs run beside the same APU channels: 5B every
  // envelope shape and period, noise period and mixer setting; Namco 163
  // every channel count, wave length and address, the sound off; VRC6 halt
  // and shifts; VRC7 keys and resets.
  std::vector<std::pair<const char*, std::vector<u8>>> roms = {{"NROM", tone_rom(0, 0, apu)},
                                                               {"VRC6 (24)", tone_rom(24, 0, vrc6)},
                                                               {"VRC6 (26)", tone_rom(26, 0, vrc6)},
                                                               {"MMC5", tone_rom(5, 0, mmc5)}};
  const std::pair<const char*, chip_tones::Program> programs[] = {{"Sunsoft 5B", chip_tones::program_5b()},
                                                                  {"Namco 163", chip_tones::program_n163()},
                                                                  {"VRC6 program", chip_tones::program_vrc6()},
                                                                  {"VRC7", chip_tones::program_vrc7()}};
  for (auto [name, p] : programs) {
    std::vector<chip_tones::Write> first;
    for (auto [a, v] : apu) first.push_back({a, v});
    p.setup.insert(p.setup.begin(), first.begin(), first.end());
    roms.emplace_back(name, chip_tones::image(p));
  }
  for (const auto& [name, img] : roms) {
    SCOPED_TRACE(name);
    const std::vector<i16> stretched = capture(img, 40);
    const CycApu apu = g_cyc_apu;
    const CycAudioOut out = g_cyc_audio_out;
    const u64 cart = cyc_state_hash_cart(0), hw = cyc_state_hash_hw();
    const std::vector<i16> stepped = capture(img, 40, true);
    // The output's running sums and filters, to the bit (a rounding the
    // 16-bit samples hide shows here).
    const CycAudioOut& o = g_cyc_audio_out;
    const double sums[][2] = {{out.sum, o.sum},
                              {out.phase, o.phase},
                              {out.hp37_prev_in, o.hp37_prev_in},
                              {out.hp37_prev_out, o.hp37_prev_out}};
    for (const auto& v : sums) EXPECT_EQ(std::memcmp(&v[0], &v[1], sizeof(double)), 0) << v[0] << " against " << v[1];
    EXPECT_EQ(out.count, o.count);
    ASSERT_GT(stretched.size(), 20000u);
    EXPECT_GT(*std::max_element(stretched.begin(), stretched.end()), 1000);
    EXPECT_TRUE(stretched == stepped);
    EXPECT_EQ(std::memcmp(&apu, &g_cyc_apu, sizeof apu), 0) << "the APUs differ";
    EXPECT_EQ(cart, cyc_state_hash_cart(0)) << "the boards differ";
    EXPECT_EQ(hw, cyc_state_hash_hw());
  }
}

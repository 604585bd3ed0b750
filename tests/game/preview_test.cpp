// The menu's live background on synth.nes, heard through SDL's disk audio
// driver (it plays in real time and writes what it plays to a file): the
// title's tone, the restart after silence, the $44 tweak, the fade-out and
// the hand-over of the paused device to the window loop, the device's
// upkeep, and the pacing and queue seams.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/cyc_apu.h"
#include "core/cyc_bus.h"
#include "core/cyc_machine.h"
#include "core/cyc_run.h"
#include "game/arcade_preview.h"
#include "game/shared/arcade_shared.h"
#include "host/cyc_audio.h"
#include "tests/game/synth.h"

namespace {

uint64_t g_now = 0;
uint64_t fake_counter() { return g_now; }
uint64_t fake_frequency() { return 1000000; }
uint32_t g_fake_queued = 0;
uint32_t fake_queued(uint32_t) { return g_fake_queued; }

class Preview : public ::testing::Test {
 protected:
  std::string out;
  const ArcadePreviewClock real = g_arcade_preview_clock;

  static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "disk", 1); }
  static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }
  void SetUp() override {
    out = cyctest::make_temp_dir("arcade_preview") + "/out.raw";
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    snprintf(g_arcade_rom_path, sizeof g_arcade_rom_path, "%s", synth::k_rom.c_str());
    g_arcade_start_mode = -1;
  }
  void TearDown() override {
    g_arcade_start_mode = -1;
    arcade_preview_stop_reset();
    g_arcade_preview_clock = real;
    g_arcade_rom_path[0] = 0;
  }
  std::vector<int16_t> played() const {
    const std::string b = cyctest::read_text(out);
    std::vector<int16_t> v(b.size() / 2);
    memcpy(v.data(), b.data(), v.size() * 2);
    return v;
  }
  // Steps in real time for `seconds` or until `stop` says so.
  template <class F>
  static void run_for(double seconds, int volume, F stop) {
    const uint64_t end = SDL_GetTicks64() + (uint64_t)(seconds * 1000);
    while (SDL_GetTicks64() < end && !stop()) {
      arcade_preview_step(1, volume, 0);
      SDL_Delay(1);
    }
  }
  static void fake_clock() {
    g_arcade_preview_clock.counter = fake_counter;
    g_arcade_preview_clock.frequency = fake_frequency;
  }
};

TEST_F(Preview, ToneSilenceRestartAndOutputStage) {
  arcade_preview_step(1, 100, 0);
  ASSERT_EQ(g_arcade_preview_started, 1);
  ASSERT_NE(g_arcade_preview_device, 0u) << SDL_GetError();
  EXPECT_EQ(g_cyc_native_enabled, 0);

  // The output stage is the runtime's, with the forced filter 1.
  const CycAudioOut& o = g_cyc_audio_out;
  EXPECT_EQ(o.enabled, 1);
  EXPECT_EQ(o.filter_mode, 1u);
  EXPECT_DOUBLE_EQ(o.ratio, 1789772.6666666667 / 48000);
  EXPECT_NEAR(o.k1, 0.9883562028030402, 1e-12);
  EXPECT_NEAR(o.k2, 0.9455407616418642, 1e-12);
  EXPECT_NEAR(o.k3, 0.6469669162994847, 1e-12);
  EXPECT_NEAR(o.k4, 0.995180055707319, 1e-12);
  EXPECT_EQ(o.pulse_table[0], 0.0f);
  EXPECT_EQ(o.tnd_table[0], 0.0f);
  for (int n : {1, 15, 30}) EXPECT_FLOAT_EQ(o.pulse_table[n], (float)(95.52 / (8128.0 / n + 100)));
  for (int n : {1, 100, 202}) EXPECT_FLOAT_EQ(o.tnd_table[n], (float)(163.67 / (24329.0 / n + 100)));
  EXPECT_EQ(g_arcade_preview_period, (uint64_t)((double)SDL_GetPerformanceFrequency() * 0.016639267339780495));

  bool tweaked = false;
  uint32_t last = g_cyc_frame, restart_at = 0;
  // Real time, or slower on a busy machine or under the sanitizers.
  run_for(20.0, 100, [&] {
    if (g_cyc_frame >= 3 && g_cyc_hw.ram[0x44] == 0x1F) tweaked = true;
    if (g_cyc_frame < last) restart_at = last;
    last = g_cyc_frame;
    return restart_at != 0;
  });
  EXPECT_TRUE(tweaked) << "$44 reads $1F on the title";
  // The tone lasts 60 frames; 16,000 silent samples are 20 frames more.
  EXPECT_GE(restart_at, 75u);
  EXPECT_LE(restart_at, 100u);
  run_for(10.0, 100, [] { return g_cyc_frame >= 25; });
  arcade_preview_stop();
  EXPECT_EQ(g_arcade_preview_device, 0u) << "no start mode: closed";

  const std::vector<int16_t> s = played();
  ASSERT_GT(s.size(), 48000u);
  size_t loud = 0, first_loud = s.size();
  for (size_t i = 0; i < s.size(); i++)
    if (std::abs(s[i]) > 1000) {
      loud++;
      if (first_loud == s.size()) first_loud = i;
    }
  EXPECT_GT(loud, 10000u) << "the tone reaches the file";
  // A silent stretch after the tone (the 16,000 samples, less the batch
  // dropped at the restart, plus the new power-on's quiet start), then the
  // tone again.
  size_t longest = 0, run = 0, end = 0;
  for (size_t i = first_loud; i < s.size(); i++) {
    run = s[i] == 0 ? run + 1 : 0;
    if (run > longest) {
      longest = run;
      end = i + 1;
    }
  }
  EXPECT_GE(longest, 12000u);
  size_t after = 0;
  for (size_t i = end; i < s.size(); i++) after += std::abs(s[i]) > 1000;
  EXPECT_GT(after, 2000u) << "the restarted console sounds again";
}

TEST_F(Preview, StartModeFadesAndHandsThePausedDeviceOver) {
  g_cyc_native_enabled = 1;
  g_cyc_frame = 777;
  g_cyc_stats.cycles_ram = 11;
  g_cyc_stats.cycles_cart_ram = 12;
  g_cyc_stats.cycles_prg_rom = 13;
  g_cyc_stats.cycles_other = 14;
  arcade_preview_step(1, 80, 0);
  const uint32_t dev = g_arcade_preview_device;
  ASSERT_NE(dev, 0u) << SDL_GetError();
  // Some tone first; a busy machine may take longer to fill the queue.
  const uint64_t t0 = SDL_GetTicks64();
  run_for(10.0, 80, [&] { return SDL_GetTicks64() - t0 >= 400 && SDL_GetAudioDeviceStatus(dev) == SDL_AUDIO_PLAYING; });
  ASSERT_EQ(SDL_GetAudioDeviceStatus(dev), SDL_AUDIO_PLAYING);

  // A short queue leaves the fade's 150 ms to a busy machine.
  for (int i = 0; i < 500 && SDL_GetQueuedAudioSize(dev) > 2048; i++) SDL_Delay(1);
  g_arcade_start_mode = 2;
  arcade_preview_stop();
  EXPECT_EQ(g_arcade_preview_device, dev) << "kept for the window loop";
  EXPECT_EQ(SDL_GetAudioDeviceStatus(dev), SDL_AUDIO_PAUSED);
  EXPECT_EQ(g_arcade_preview_started, 0);
  EXPECT_EQ(g_cyc_native_enabled, 1);
  EXPECT_EQ(g_cyc_frame, 777u);
  EXPECT_EQ(g_cyc_stats.cycles_ram, 11u);
  EXPECT_EQ(g_cyc_stats.cycles_cart_ram, 12u);
  EXPECT_EQ(g_cyc_stats.cycles_prg_rom, 13u);
  EXPECT_EQ(g_cyc_stats.cycles_other, 14u);
  EXPECT_EQ(g_cyc_audio_out.enabled, 0);
  SDL_Delay(150);  // the paused device plays silence

  // The window loop takes the device as it is: paused until its fade-in.
  ASSERT_TRUE(cyc_audio_open(48000));
  EXPECT_EQ(g_cyc_audio.device, dev);
  EXPECT_EQ(g_arcade_preview_device, 0u);
  EXPECT_FALSE(g_cyc_audio.started);
  EXPECT_EQ(SDL_GetAudioDeviceStatus(dev), SDL_AUDIO_PAUSED);
  cyc_audio_close();

  const std::vector<int16_t> raw = played();
  size_t last = raw.size();
  while (last > 0 && raw[last - 1] == 0) last--;
  EXPECT_GT(raw.size() - last, 2400u) << "silence after the fade";
  // The tone is never exactly 0 for long; dropping the zeros removes the
  // gaps a late frame leaves in the real-time output.
  std::vector<int16_t> s;
  for (size_t i = 0; i < last; i++)
    if (raw[i] != 0) s.push_back(raw[i]);
  ASSERT_GT(s.size(), 4000u);
  // The last 960 samples fall from the tone's level to nothing (the very
  // last ones round to 0 and are gone with the zeros).
  const size_t ramp = s.size() - 950;
  auto peak = [&](size_t from, size_t n) {
    int m = 0;
    for (size_t i = from; i < from + n; i++) m = std::max(m, std::abs((int)s[i]));
    return m;
  };
  const int tone = peak(ramp - 2000, 2000);
  EXPECT_GT(tone, 1000);
  int q[4];
  for (int k = 0; k < 4; k++) q[k] = peak(ramp + 237 * k, 237);
  EXPECT_LE(q[0], tone + 1);
  EXPECT_GT(q[0], q[1]);
  EXPECT_GT(q[1], q[2]);
  EXPECT_GT(q[2], q[3]);
  EXPECT_LT(q[3], tone * 3 / 10);
}

TEST_F(Preview, DeviceFollowsTheAudioSwitchWhileFramesRun) {
  fake_clock();
  g_now = 1000;
  for (int i = 0; i < 6; i++, g_now = g_arcade_preview_next) arcade_preview_step(1, 50, 0);
  EXPECT_EQ(g_cyc_hw.ram[0x44], 0x1F) << "the title's tweak";
  const uint32_t dev = g_arcade_preview_device;
  ASSERT_NE(dev, 0u);
  EXPECT_EQ(g_arcade_preview_volume, 50);
  for (int v : {0, -3}) {
    const uint32_t f = g_cyc_frame;
    g_now = g_arcade_preview_next;
    arcade_preview_step(1, v, 0);
    EXPECT_EQ(g_arcade_preview_device, 0u) << "volume " << v;
    EXPECT_EQ(g_cyc_frame, f + 1) << "frames still run";
  }
  EXPECT_EQ(SDL_GetAudioDeviceStatus(dev), SDL_AUDIO_STOPPED) << "closed";
  g_now = g_arcade_preview_next;
  g_cyc_hw.ram[0x44] = 1;
  arcade_preview_step(0, 100, 0);
  EXPECT_EQ(g_arcade_preview_device, 0u) << "audio off";
  EXPECT_EQ(g_cyc_hw.ram[0x44], 0x1F) << "the title's tweak still applies";
  g_now = g_arcade_preview_next;
  arcade_preview_step(1, 250, 0);
  EXPECT_EQ(g_arcade_preview_volume, 100);
  const uint32_t again = g_arcade_preview_device;
  ASSERT_NE(again, 0u);
  arcade_preview_stop();
  EXPECT_EQ(g_arcade_preview_device, 0u);
  EXPECT_EQ(SDL_GetAudioDeviceStatus(again), SDL_AUDIO_STOPPED);
  EXPECT_EQ(g_arcade_preview_started, 0);

  // Without a ROM nothing starts.
  arcade_preview_stop_reset();
  g_arcade_rom_path[0] = 0;
  EXPECT_EQ(arcade_preview_step(1, 100, 0), nullptr);
  EXPECT_EQ(g_arcade_preview_tried, 0);
}

TEST_F(Preview, PacingAndQueueSeams) {
  fake_clock();
  g_now = 5000;
  arcade_preview_step(0, 100, 0);
  ASSERT_EQ(g_arcade_preview_started, 1);
  const uint64_t p = g_arcade_preview_period;
  EXPECT_EQ(p, 16639u);
  struct Case {
    const char* what;
    uint64_t late;  // periods past the next frame time
    uint32_t frames;
  };
  const Case cases[] = {{"on time", 0, 1}, {"three periods late", 3, 4}, {"four late: at most four", 4, 4},
                        {"a stall runs one frame", 9, 1}, {"early", 0, 0}};
  for (const Case& c : cases) {
    g_now = c.frames == 0 ? g_arcade_preview_next - 1 : g_arcade_preview_next + c.late * p;
    const uint32_t f = g_cyc_frame;
    EXPECT_EQ(arcade_preview_step(0, 100, 0), nullptr);
    EXPECT_EQ(g_cyc_frame - f, c.frames) << c.what;
  }
  // The cost of one preview frame, for the record.
  timespec a, b;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
  for (int i = 0; i < 120; i++) {
    g_now = g_arcade_preview_next;
    arcade_preview_step(0, 100, 0);
  }
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
  printf("preview frame: %.3f ms CPU\n", ((b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6) / 120);

  // A queue that never drains: the fade gives up after 150 ms and the device
  // is closed even with a start mode.
  g_now = g_arcade_preview_next;
  arcade_preview_step(1, 100, 0);
  const uint32_t dev = g_arcade_preview_device;
  ASSERT_NE(dev, 0u);
  SDL_PauseAudioDevice(dev, 0);
  g_arcade_preview_clock.queued_bytes = fake_queued;
  g_fake_queued = 2;
  g_arcade_start_mode = 0;
  const uint64_t t0 = SDL_GetTicks64();
  arcade_preview_stop();
  const uint64_t took = SDL_GetTicks64() - t0;
  EXPECT_EQ(g_arcade_preview_device, 0u);
  EXPECT_EQ(SDL_GetAudioDeviceStatus(dev), SDL_AUDIO_STOPPED);
  EXPECT_GE(took, 150u);
}

}  // namespace

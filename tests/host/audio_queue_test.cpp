// Audio step: queue limits, which blocks go out, fade-in, volume, and the
// drain of the core's ring without a device.
#include <gtest/gtest.h>

#include <vector>

#include "core/cyc_apu.h"
#include "host/cyc_audio.h"

// The tests call the audio step's parts directly, with no audio device: the queue limit in bytes,
// the decision whether a block goes out, the fade and volume applied to samples in place, and the
// pump that empties the core's ring. The ring and g_cyc_audio are globals, so the drain test sets
// up both before it uses them.
TEST(AudioQueue, Thresholds) {
  EXPECT_EQ(9600u, cyc_audio_threshold(48000, false));  // 100 ms of mono 16-bit
  EXPECT_EQ(4800u, cyc_audio_threshold(48000, true));   // 50 ms while a start is pending
  EXPECT_EQ(8820u, cyc_audio_threshold(44100, false));
  EXPECT_EQ(4410u, cyc_audio_threshold(44100, true));
  EXPECT_EQ(0u, cyc_audio_threshold(0, false));
}

// The first row is the one combination that lets a block out. Each later row changes a single
// input of it, so a failure names the condition that was not honoured.
TEST(AudioQueue, Gate) {
  struct Case {
    bool device;
    CycAudioGate g;
    bool want;
  } cases[] = {
      {true, {false, false, false, true}, true},  {false, {false, false, false, true}, false},
      {true, {true, false, false, true}, false},  {true, {false, true, false, true}, false},
      {true, {false, false, true, true}, false},  {true, {false, false, false, false}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, cyc_audio_block_wanted(c.device, &c.g));
}

TEST(AudioQueue, FadeAndVolume) {
  std::vector<i16> s(300, 24000);
  // The fade counter holds the samples still to ramp, so the gain of a sample is (240 - fade) /
  // 240. After 100 samples it is 140, and the next call carries on at 24000 * 100 / 240 = 10000
  // without a jump between blocks.
  int fade = 240;
  cyc_audio_shape(s.data(), 100, &fade, 100);
  EXPECT_EQ(140, fade);
  EXPECT_EQ(0, s[0]);                   // the first sample after arming is silent
  EXPECT_EQ(24000 * 1 / 240, s[1]);
  EXPECT_EQ(24000 * 99 / 240, s[99]);
  cyc_audio_shape(s.data() + 100, 200, &fade, 100);
  EXPECT_EQ(0, fade);
  EXPECT_EQ(24000 * 100 / 240, s[100]);
  EXPECT_EQ(24000 * 239 / 240, s[239]);
  EXPECT_EQ(24000, s[240]);             // linear over 240 samples, then untouched
  std::vector<i16> v = {-32768, -3, 3, 32767, 101};
  int none = 0;
  std::vector<i16> full = v;
  cyc_audio_shape(full.data(), 5, &none, 100);
  EXPECT_EQ(v, full);
  std::vector<i16> zero = v;
  cyc_audio_shape(zero.data(), 5, &none, 0);
  EXPECT_EQ((std::vector<i16>{0, 0, 0, 0, 0}), zero);
  std::vector<i16> half = v;
  cyc_audio_shape(half.data(), 5, &none, 50);
  // -3 at half volume is -1.5 and must become -1; an arithmetic right shift would give -2.
  EXPECT_EQ((std::vector<i16>{-16384, -1, 1, 16383, 50}), half);  // toward zero
  // Fade then volume: the ramp is scaled again.
  std::vector<i16> both(2, 24000);
  // With 2 samples left, the ramp stands at 238 of 240: 23800 and 23900, halved to 11900 and
  // 11950.
  int f2 = 2;
  cyc_audio_shape(both.data(), 2, &f2, 50);
  EXPECT_EQ(24000 * 238 / 240 * 50 / 100, both[0]);
  EXPECT_EQ(24000 * 239 / 240 * 50 / 100, both[1]);
}

TEST(AudioQueue, DrainsRingWithoutDevice) {
  g_cyc_audio = CycAudio{};
  g_cyc_audio_ring_read = 32000;
  // 42000 & 0x7FFF is 9232, so the write index lies below the read index and the drain has to
  // cross the end of the ring.
  g_cyc_audio_ring_write = (32000 + 10000) & 0x7FFF;  // wraps
  for (u32 i = 0; i < 10000; i++) g_cyc_audio_ring[(32000 + i) & 0x7FFF] = (i16)i;
  i16 first[4];
  ASSERT_EQ(4u, cyc_audio_take(first, 4));
  EXPECT_EQ(0, first[0]);
  EXPECT_EQ(3, first[3]);
  CycAudioGate g = {false, false, false, true};
  // This gate passes in the Gate test when there is a device. Without one, the blocks must still
  // leave the ring and count as produced, 10000 less the 4 taken above, while nothing is queued.
  cyc_audio_pump(&g, 100, false);
  EXPECT_EQ(g_cyc_audio_ring_write, g_cyc_audio_ring_read);
  EXPECT_EQ(9996u, g_cyc_audio.produced);
  EXPECT_EQ(0u, g_cyc_audio.queued);
  g_cyc_audio_ring_write = (g_cyc_audio_ring_read + 2000) & 0x7FFF;
  EXPECT_EQ(2000u, cyc_audio_discard_all());
  // The second call finds the ring empty and must report 0.
  EXPECT_EQ(0u, cyc_audio_discard_all());
}

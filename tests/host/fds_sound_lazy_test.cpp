// The disk sound running behind the drive (deferred frames, heard or not)
// against the same run with everything in step: after every frame the same
// sound record, CPU and APU records, hashes and samples, at the end the same
// event ring; a state saved mid-run has the same bytes and, loaded, goes on
// as the run in step does. The program reads and writes $4040-$4092 all
// through its frames while the drive reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/cart/cyc_cart.h"
#include "core/fds/cyc_fds.h"
#include "tests/host/state_support.h"
#include "tests/tools/fds_material.h"

namespace fm = fds_material;

namespace {

struct Case {
  const char* name;
  u32 profile;  // 1 and 2 are the refined ones
  bool heard;
  u32 align;
};

const Case kCases[] = {
    {"plain_silent", 0, false, 0},    {"plain_heard", 0, true, 1},    {"refined_silent", 1, false, 2},
    {"refined_heard", 1, true, 3},    {"hardware_silent", 2, false, 1}, {"hardware_heard", 2, true, 2},
};

constexpr long kFrames = 110, kSaveAfter = 70;

template <class T>
void put(std::vector<u8>& out, const T& v) {
  const size_t at = out.size();
  out.resize(at + sizeof v);
  std::memcpy(out.data() + at, &v, sizeof v);
}

// What one frame leaves: the records the sound touches and the hashes of
// the rest.
std::vector<u8> records() {
  std::vector<u8> b;
  put(b, g_cyc_cart.fds_audio);
  put(b, g_cyc_cart.fds_drive);
  put(b, g_cyc_cpu);
  put(b, g_cyc_apu);
  put(b, g_cyc_hw.cycles);
  put(b, cyc_state_hash_hw());
  put(b, cyc_state_hash_memory());
  return b;
}

// The output stage and the samples made since the last call (then dropped).
std::vector<u8> sound() {
  std::vector<u8> b;
  put(b, g_cyc_audio_out);
  while (g_cyc_audio_ring_read != g_cyc_audio_ring_write) {
    put(b, g_cyc_audio_ring[g_cyc_audio_ring_read]);
    g_cyc_audio_ring_read = (g_cyc_audio_ring_read + 1) & CYC_AUDIO_RING_MASK;
  }
  return b;
}

std::vector<u8> ring_bytes() {
  std::vector<u8> b;
  put(b, g_cyc_event_totals);
  const u64 n = g_cyc_events_total < CYC_EVENT_CAPACITY ? g_cyc_events_total : CYC_EVENT_CAPACITY;
  if (g_cyc_events) {
    b.resize(b.size() + n * sizeof(CycEvent));
    std::memcpy(b.data() + b.size() - n * sizeof(CycEvent), g_cyc_events, n * sizeof(CycEvent));
  }
  return b;
}

bool boot(const Case& c) {
  const std::vector<u8> img = fm::headered({fm::side(fm::program_blocks(fm::sound_program(), 0), false)});
  const std::vector<u8> bios = fm::bios();
  CycFdsOptions o = {};
  o.profile = c.profile;
  // Power-on as in a fresh process: no sound output, the output stage at rest.
  cyc_apu_set_output(0, 0);
  std::memset(&g_cyc_audio_out, 0, sizeof g_cyc_audio_out);
  g_cyc_state_section_count = 0;
  g_cyc_state_host_hook = {cyc_disk_action_state_save, cyc_disk_action_state_load};
  if (!cyc_fds_load_image(img.data(), img.size(), &o) || !cyc_fds_cart_load(bios.data())) return false;
  cyc_machine_power_on(c.align);
  std::memset(&g_cyc_cpu, 0, sizeof g_cyc_cpu);
  g_cyc_cpu.reset_active = 1;
  g_cyc_cpu.reset_request = 1;
  cyc_view_init();
  g_cyc_frame = 0;
  cyc_apu_set_output(c.heard ? 1 : 0, 48000);
  g_cyc_audio_ring_read = g_cyc_audio_ring_write;
  return true;
}

u8 s_mode_seen;

struct Recording {
  std::vector<std::vector<u8>> frames, sounds;
  std::vector<u8> state, ring;
};

// Frames [from, kFrames) from the machine as it is; the state is saved after
// frame kSaveAfter.
void run_frames(long from, Recording* r) {
  for (long f = from; f < kFrames; f++) {
    cyc_run_frame();
    r->frames.push_back(records());
    r->sounds.push_back(sound());
    if (f == kSaveAfter) r->state = statetest::write_state();
  }
  r->ring = ring_bytes();
}

void expect_frames(const Recording& got, const Recording& want, long from, const char* what) {
  ASSERT_EQ(got.frames.size() + from, (size_t)kFrames);
  for (size_t i = 0; i < got.frames.size(); i++) {
    if (!(got.frames[i] == want.frames[i + from])) { for (size_t k = 0; k < got.frames[i].size(); k++) if (got.frames[i][k] != want.frames[i+from][k]) { fprintf(stderr, "rec byte %zu\n", k); break; } }
    if (!(got.sounds[i] == want.sounds[i + from])) { fprintf(stderr, "sound sizes %zu %zu\n", got.sounds[i].size(), want.sounds[i+from].size()); for (size_t k = 0; k < got.sounds[i].size(); k++) if (got.sounds[i][k] != want.sounds[i+from][k]) { fprintf(stderr, "snd byte %zu\n", k); break; } }
    ASSERT_TRUE(got.frames[i] == want.frames[i + from] && got.sounds[i] == want.sounds[i + from])
        << what << ": first difference after frame " << i + from; }
  EXPECT_EQ(got.ring, want.ring) << what << ": the event rings differ";
}

class FdsSoundLazy : public ::testing::TestWithParam<Case> {
 protected:
  void TearDown() override {
    g_cyc_ppu_no_lazy = 0;
    g_cyc_line_callback = nullptr;
    g_cyc_line_callback_line = -1;
    cyc_apu_set_output(0, 0);
  }
};

TEST_P(FdsSoundLazy, SameAsInStep) {
  const Case& c = GetParam();
  Recording step, lazy, loaded;
  g_cyc_ppu_no_lazy = 1;
  ASSERT_TRUE(boot(c));
  run_frames(0, &step);

  // Mid-frame, the sound runs behind as the case has it.
  g_cyc_ppu_no_lazy = 0;
  s_mode_seen = 0xFF;
  g_cyc_line_callback = [] { s_mode_seen = g_cyc_board_sound_lazy; };
  g_cyc_line_callback_line = 100;
  ASSERT_TRUE(boot(c));
  run_frames(0, &lazy);
  EXPECT_EQ(s_mode_seen, c.heard ? CYC_SOUND_WITH_APU : CYC_SOUND_BEHIND_CPU);
  g_cyc_line_callback = nullptr;
  ASSERT_NO_FATAL_FAILURE(expect_frames(lazy, step, 0, "behind the drive"));
  ASSERT_FALSE(lazy.state.empty());
  EXPECT_EQ(lazy.state, step.state) << "the states saved mid-run differ";

  // The program worked the whole channel: envelopes, the modulator, reads.
  EXPECT_GT(g_cyc_event_totals[CYC_EV_FDS_ENV], 100u);
  EXPECT_GT(g_cyc_event_totals[CYC_EV_FDS_AUDIO], 50u);
  EXPECT_GT(g_cyc_event_totals[CYC_EV_FDS_READ], 10000u);
  EXPECT_GT(g_cyc_event_totals[CYC_EV_FDS_BYTE], 1000u);

  // The state saved behind the drive goes on as the run in step (a few
  // other frames run first, so nothing is left over from them).
  ASSERT_TRUE(boot(c));
  for (int i = 0; i < 5; i++) cyc_run_frame();
  ASSERT_EQ(statetest::read_state(lazy.state), "");
  for (long f = kSaveAfter + 1; f < kFrames; f++) {
    cyc_run_frame();
    loaded.frames.push_back(records());
  }
  // (The output stage's filters are no part of a state.)
  for (size_t i = 0; i < loaded.frames.size(); i++)
    ASSERT_EQ(loaded.frames[i], step.frames[i + kSaveAfter + 1])
        << "loaded: first difference after frame " << i + kSaveAfter + 1;
}

INSTANTIATE_TEST_SUITE_P(Cases, FdsSoundLazy, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

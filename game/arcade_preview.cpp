// The arcade menu's live background.
//
//   state and clock     the preview's flags, pacing and the SDL seams
//   device              open and close of the preview's own audio device
//   console             power-on and the audio output stage
//   step                start, device upkeep, paced frames
//   audio               streaming with the silence watch; the fade-out
//   stop                fade or close, and the machine's values given back
#include "game/arcade_preview.h"

#include <SDL.h>

#include <cstring>

#include "core/cyc_apu.h"
#include "core/cyc_bus.h"
#include "core/cyc_cpu.h"
#include "core/cyc_machine.h"
#include "core/cyc_run.h"
#include "game/arcade_hooks.h"
#include "game/arcade_main.h"
#include "game/shared/arcade_shared.h"
#include "host/cyc_audio.h"

// ---- state and clock ----------------------------------------------------------

uint8_t g_arcade_preview_tried = 0;
uint8_t g_arcade_preview_audio_failed = 0;
int32_t g_arcade_preview_volume = 0;
uint64_t g_arcade_preview_period = 1;
uint64_t g_arcade_preview_next = 0;
uint8_t g_arcade_preview_heard = 0;
uint64_t g_arcade_preview_silence = 0;
ArcadePreviewSaved g_arcade_preview_saved = {};

static uint32_t sdl_queued_bytes(uint32_t device) { return SDL_GetQueuedAudioSize(device); }
ArcadePreviewClock g_arcade_preview_clock = {SDL_GetPerformanceCounter, SDL_GetPerformanceFrequency,
                                             sdl_queued_bytes};

constexpr uint32_t k_batch = 2048;             // samples taken from the ring at a time
constexpr uint64_t k_silence_restart = 15999;  // silent samples before the console restarts
constexpr uint32_t k_queue_cap = 8000;         // bytes
constexpr uint32_t k_play_from = 2048;         // bytes queued before a paused device plays
constexpr int k_fade_samples = 960;

// What the device was opened with (the fade-out's buffer wait).
static int s_have_freq = 48000;
static int s_have_samples = 1024;

// ---- device -----------------------------------------------------------------

static void device_close() {
  if (g_arcade_preview_device) SDL_CloseAudioDevice(g_arcade_preview_device);
  g_arcade_preview_device = 0;
}

static void device_open() {
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    g_arcade_preview_audio_failed = 1;
    return;
  }
  SDL_AudioSpec want, have;
  memset(&want, 0, sizeof want);
  memset(&have, 0, sizeof have);
  want.freq = 48000;
  want.format = AUDIO_S16LSB;
  want.channels = 1;
  want.samples = 1024;
  const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!dev) {
    g_arcade_preview_audio_failed = 1;
    return;
  }
  g_arcade_preview_device = dev;
  s_have_freq = have.freq > 0 ? have.freq : 48000;
  s_have_samples = have.samples;
}

// ---- console ------------------------------------------------------------------

void arcade_preview_reset_console() {
  cyc_machine_power_on(0);
  memset(&g_cyc_cpu, 0, sizeof g_cyc_cpu);
  g_cyc_cpu.reset_active = 1;
  g_cyc_cpu.reset_request = 1;
  cyc_view_init();
  // The forced filter choice (1) is set at the start; the output stage
  // takes it, with its ratio, coefficients and mixer tables.
  cyc_apu_set_output(1, 48000);
  g_arcade_preview_silence = 0;
  g_arcade_preview_heard = 0;
}

// ---- step -------------------------------------------------------------------------

static void preview_start() {
  g_arcade_preview_tried = 1;
  if (!arcade_rom_load()) {
    g_arcade_preview_started = 0;
    return;
  }
  ArcadePreviewSaved& s = g_arcade_preview_saved;
  s.native_enabled = g_cyc_native_enabled;
  s.frame = g_cyc_frame;
  s.cycles_ram = g_cyc_stats.cycles_ram;
  s.cycles_cart_ram = g_cyc_stats.cycles_cart_ram;
  s.cycles_prg_rom = g_cyc_stats.cycles_prg_rom;
  s.cycles_other = g_cyc_stats.cycles_other;
  g_cyc_native_enabled = 0;
  g_cyc_audio_filter_setting = 1;
  if (g_cyc_audio_out.enabled) g_cyc_audio_out.filter_mode = 1;
  g_cyc_region_setting = 0;
  arcade_preview_reset_console();
  const double seconds = g_cyc_region.pal ? 0.019997208826311463 : 0.016639267339780495;
  const uint64_t period = (uint64_t)((double)g_arcade_preview_clock.frequency() * seconds);
  g_arcade_preview_period = period < 1 ? 1 : period;
  g_arcade_preview_next = g_arcade_preview_clock.counter();
  g_arcade_preview_started = 1;
}

const void* arcade_preview_step(int32_t enabled, int32_t volume, int32_t) {
  if (!g_arcade_rom_path[0]) return nullptr;
  if (!g_arcade_preview_tried) preview_start();
  if (!g_arcade_preview_started) return nullptr;
  g_arcade_preview_volume = volume < 100 ? volume : 100;

  if (!enabled || volume < 1) {
    device_close();
    g_arcade_preview_audio_failed = 0;
  } else if (!g_arcade_preview_device && !g_arcade_preview_audio_failed) {
    device_open();
  }

  const uint64_t period = g_arcade_preview_period;
  const uint64_t now = g_arcade_preview_clock.counter();
  // No burst of catch-up frames after a stall.
  if (now > g_arcade_preview_next && now - g_arcade_preview_next > 4 * period) g_arcade_preview_next = now;
  for (int i = 0; i < 4 && now >= g_arcade_preview_next; i++) {
    g_arcade_preview_next += period;
    // The title screen's attract timer: shortened so the demo comes soon.
    if (g_cyc_hw.ram[0x44] == 1 && arcade_title_screen()) cyc_bus_poke(0x44, 0x1F);
    g_cyc_apu.buttons[0] = g_cyc_apu.buttons[1] = 0;
    cyc_run_frame();
    if (arcade_title_screen()) {
      arcade_preview_stream_audio();
    } else {
      int16_t drop[k_batch];
      cyc_audio_take(drop, k_batch);
    }
  }
  return nullptr;
}

// ---- audio ------------------------------------------------------------------------

void arcade_preview_stream_audio() {
  int16_t batch[k_batch];
  const uint32_t n = cyc_audio_take(batch, k_batch);
  int32_t last = -1;
  for (uint32_t i = n; i > 0; i--) {
    if (batch[i - 1] != 0) {
      last = (int32_t)i - 1;
      break;
    }
  }
  if (last >= 0) {
    g_arcade_preview_heard = 1;
    g_arcade_preview_silence = n - 1 - (uint32_t)last;
  } else if (g_arcade_preview_heard) {
    g_arcade_preview_silence += n;
    if (g_arcade_preview_silence > k_silence_restart) {
      // The attract sequence starts over after a third of a second of silence.
      arcade_preview_reset_console();
      return;
    }
  }
  const uint32_t dev = g_arcade_preview_device;
  if (!dev || n == 0 || g_arcade_preview_clock.queued_bytes(dev) >= k_queue_cap) return;
  const int32_t v = g_arcade_preview_volume;
  if (v < 100)
    for (uint32_t i = 0; i < n; i++) batch[i] = (int16_t)(batch[i] * v / 100);
  if (SDL_QueueAudio(dev, batch, n * sizeof(int16_t)) != 0) {
    device_close();
    g_arcade_preview_audio_failed = 1;
    return;
  }
  if (SDL_GetAudioDeviceStatus(dev) == SDL_AUDIO_PAUSED && g_arcade_preview_clock.queued_bytes(dev) >= k_play_from)
    SDL_PauseAudioDevice(dev, 0);
}

bool arcade_preview_fade_out() {
  const uint32_t dev = g_arcade_preview_device;
  if (!dev) return false;
  if (SDL_GetAudioDeviceStatus(dev) == SDL_AUDIO_PAUSED) {
    SDL_ClearQueuedAudio(dev);
    return true;
  }
  int16_t batch[k_batch];
  const int64_t v = g_arcade_preview_volume;
  for (int k = 0; k < k_fade_samples;) {
    cyc_run_frame();
    const uint32_t n = cyc_audio_take(batch, k_batch);
    if (n == 0) break;
    const int m = (int)n < k_fade_samples - k ? (int)n : k_fade_samples - k;
    // A linear ramp from the preview's volume down to 0.
    for (int i = 0; i < m; i++) batch[i] = (int16_t)(batch[i] * v * (959 - (k + i)) / 96000);
    if (SDL_QueueAudio(dev, batch, (uint32_t)m * sizeof(int16_t)) != 0) return false;
    k += m;
  }
  const uint64_t start = SDL_GetTicks64();
  while (g_arcade_preview_clock.queued_bytes(dev) > 0) {
    if (SDL_GetTicks64() - start >= 150) return false;
    SDL_Delay(1);
  }
  // What the device took last is still playing.
  SDL_Delay((uint32_t)((int64_t)s_have_samples * 1000 / s_have_freq));
  SDL_PauseAudioDevice(dev, 1);
  return true;
}

// ---- stop -------------------------------------------------------------------------

void arcade_preview_stop() {
  if (!g_arcade_preview_started || g_arcade_start_mode == -1 || !arcade_preview_fade_out()) device_close();
  if (g_arcade_preview_started) {
    const ArcadePreviewSaved& s = g_arcade_preview_saved;
    g_cyc_native_enabled = s.native_enabled;
    g_cyc_frame = s.frame;
    g_cyc_stats.cycles_ram = s.cycles_ram;
    g_cyc_stats.cycles_cart_ram = s.cycles_cart_ram;
    g_cyc_stats.cycles_prg_rom = s.cycles_prg_rom;
    g_cyc_stats.cycles_other = s.cycles_other;
    cyc_apu_set_output(0, 0);
    g_arcade_preview_started = 0;
  }
}

void arcade_preview_stop_reset() {
  arcade_preview_stop();
  g_arcade_preview_audio_failed = 0;
  g_arcade_preview_tried = 0;
}

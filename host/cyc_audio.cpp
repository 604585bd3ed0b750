// Audio device and queueing.
#include "host/cyc_audio.h"

#include <SDL.h>

#include <cstring>

#include "core/cyc_apu.h"
#include "game/shared/arcade_shared.h"
#include "host/cyc_diag.h"
#include "host/cyc_game.h"
#include "platform/cyc_os.h"

CycAudio g_cyc_audio;

// Samples are 2 bytes each: at 48,000 Hz the limit is 9,600 bytes, or 4,800 while a start is
// pending. A limit of 0 makes the pump queue nothing.
u32 cyc_audio_threshold(int rate, bool start_pending) {
  if (rate <= 0) return 0;
  return (u32)(start_pending ? rate / 20 : rate / 10) * 2u;
}

bool cyc_audio_block_wanted(bool device, const CycAudioGate* g) {
  return device && !g->fast_load && !g->menu && !g->paused && g->enabled;
}

// The gain is (240 - *fade) / 240: silence at 240, half at 120. The count carries over between
// blocks. Volume 100 or more leaves the samples alone.
void cyc_audio_shape(i16* s, u32 n, int* fade, int volume) {
  for (u32 i = 0; i < n && *fade > 0; i++) {
    s[i] = (i16)((int)s[i] * (240 - *fade) / 240);
    (*fade)--;
  }
  if (volume < 100) {
    int v = volume < 0 ? 0 : volume;
    for (u32 i = 0; i < n; i++) s[i] = (i16)((int)s[i] * v / 100);
  }
}

u32 cyc_audio_take(i16* out, u32 max) {
  const u32 r = g_cyc_audio_ring_read & (CYC_AUDIO_RING_SIZE - 1);
  const u32 w = g_cyc_audio_ring_write & (CYC_AUDIO_RING_SIZE - 1);
  // Equal positions mean an empty ring. The masks need a power-of-two size; reading 6 before the
  // end with the write position at 10 gives 16 waiting, copied as 6 and 10.
  const u32 waiting = (w - r) & (CYC_AUDIO_RING_SIZE - 1);
  const u32 n = waiting < max ? waiting : max;
  // The samples lie in at most two spans: up to the ring's end, then from its start.
  const u32 first = n < CYC_AUDIO_RING_SIZE - r ? n : CYC_AUDIO_RING_SIZE - r;
  memcpy(out, g_cyc_audio_ring + r, first * sizeof(i16));
  memcpy(out + first, g_cyc_audio_ring, (n - first) * sizeof(i16));
  g_cyc_audio_ring_read = (r + n) & (CYC_AUDIO_RING_SIZE - 1);
  return n;
}

u32 cyc_audio_discard_all() {
  i16 tmp[1024];
  u32 total = 0, n;
  while ((n = cyc_audio_take(tmp, 1024)) > 0) total += n;
  return total;
}

bool cyc_audio_open(int wanted_rate) {
  memset(&g_cyc_audio, 0, sizeof g_cyc_audio);
  SDL_AudioSpec want, have;
  memset(&want, 0, sizeof want);
  memset(&have, 0, sizeof have);
  want.freq = wanted_rate > 0 ? wanted_rate : 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  SDL_AudioDeviceID dev = 0;
  // Clearing the shared id hands ownership over, so cyc_audio_close closes the device from here
  // on.
  if (!g_arcade_preview_started && g_arcade_preview_device) {
    dev = g_arcade_preview_device;
    g_arcade_preview_device = 0;
    // The preview opened it with the same wanted format.
    have = want;
  } else {
    dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  }
  if (!dev) {
    cyc_diag_print("SDL audio: %s (continuing without sound)\n", SDL_GetError());
    return false;
  }
  g_cyc_audio.device = dev;
  g_cyc_audio.rate = have.freq;
  g_cyc_audio.buffer = have.samples;
  // With a start mode chosen the device stays paused until the pump has queued enough.
  if (g_arcade_start_mode == -1) {
    SDL_PauseAudioDevice(dev, 0);
    g_cyc_audio.started = true;
  }
  return true;
}

void cyc_audio_close() {
  if (g_cyc_audio.device) SDL_CloseAudioDevice(g_cyc_audio.device);
  g_cyc_audio.device = 0;
  g_cyc_audio.started = false;
}

// Takes and mixes blocks even without a device or while gated, so the ring still drains and the
// game's mixer sees each block.
void cyc_audio_pump(const CycAudioGate* g, int volume, bool start_pending) {
  static i16 block[CYC_AUDIO_BLOCK];
  const CycGameDesc* game = cyc_game_desc();
  CycAudio& a = g_cyc_audio;
  for (;;) {
    u32 n = cyc_audio_take(block, CYC_AUDIO_BLOCK);
    if (n == 0) break;
    if (game && game->mix_audio) game->mix_audio(game->user_data, block, n);
    a.produced += n;
    if (!cyc_audio_block_wanted(a.device != 0, g)) continue;
    u32 t = cyc_audio_threshold(a.rate, start_pending);
    // While a start is pending, gives a full queue up to 75 sleeps of 1 ms to drain before the
    // block is dropped.
    if (start_pending && a.started && SDL_GetQueuedAudioSize(a.device) >= t) {
      for (int ms = 0; ms < 75 && SDL_GetQueuedAudioSize(a.device) >= t; ms++) cyc_os_sleep(0.001);
    }
    if (SDL_GetQueuedAudioSize(a.device) >= t) continue;
    // Shaping comes after the drop checks, so dropped blocks do not use up the fade-in.
    cyc_audio_shape(block, n, &a.fade, volume);
    if (SDL_QueueAudio(a.device, block, n * 2) != 0) continue;
    // The queue is measured in bytes: a buffer of 1,024 samples starts playback at 4,096 bytes,
    // which is two buffers.
    if (!a.started && SDL_GetQueuedAudioSize(a.device) >= 4u * (u32)a.buffer) {
      SDL_PauseAudioDevice(a.device, 0);
      a.started = true;
    }
    a.queued += n;
  }
}

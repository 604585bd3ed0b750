// Audio output of the window: the SDL device (48,000 Hz mono 16-bit) and the
// per-iteration move of the core's samples into its queue, with the fade-in,
// the volume and the queue limit.
#pragma once

#include "core/cyc_types.h"

enum { CYC_AUDIO_BLOCK = 4096 };

struct CycAudio {
  u32 device;          // SDL audio device id, 0 none
  int rate;            // obtained rate R
  int buffer;          // obtained buffer size S in samples
  bool started;        // the device was unpaused
  int fade;            // fade-in samples left (armed to 240)
  u64 produced;        // samples taken from the ring
  u64 queued;          // samples queued
};

extern CycAudio g_cyc_audio;

// Why a block is thrown away before the queue is looked at.
struct CycAudioGate {
  bool fast_load;      // the iteration is unpaced by disk fast load
  bool menu;           // the in-game menu is open
  bool paused;         // the window is focus-paused
  bool enabled;        // [Audio] Enabled
};

// Queue limit in bytes: 50 ms while an arcade start is pending, else 100 ms.
u32 cyc_audio_threshold(int rate, bool start_pending);

// The block may go to the queue at all (device present, not gated).
bool cyc_audio_block_wanted(bool device, const CycAudioGate* g);

// Fade-in then volume, in place; *fade counts down per sample.
void cyc_audio_shape(i16* s, u32 n, int* fade, int volume);

// Takes up to `max` samples from the core's ring (the window's queue and the
// headless WAV both drain it here); returns the count.
u32 cyc_audio_take(i16* out, u32 max);

// Opens the device (or takes over the menu preview's); false without one
// (after the message). Unpaused at once unless a start mode is pending.
bool cyc_audio_open(int wanted_rate);
void cyc_audio_close();

// One iteration's audio: drains the ring block by block, mixes the game's
// music in, throws blocks away or queues them (Audio queueing).
void cyc_audio_pump(const CycAudioGate* g, int volume, bool start_pending);

// Throws away everything the ring holds, 1,024 samples at a time (the
// running hand-off); returns the count.
u32 cyc_audio_discard_all();

// The arcade menu's live background: the game's attract mode runs on the
// interpreter behind the menu and is heard through an audio device of its
// own, which is left open and paused for the window loop once a start mode
// is chosen.
#pragma once

#include <cstdint>

extern uint8_t g_arcade_preview_tried;
extern uint8_t g_arcade_preview_audio_failed;
extern int32_t g_arcade_preview_volume;
extern uint64_t g_arcade_preview_period;
extern uint64_t g_arcade_preview_next;
extern uint8_t g_arcade_preview_heard;
extern uint64_t g_arcade_preview_silence;

// What the preview takes from the machine and gives back when it stops.
struct ArcadePreviewSaved {
  uint8_t native_enabled;
  uint32_t frame;
  uint64_t cycles_ram, cycles_cart_ram, cycles_prg_rom, cycles_other;
};
extern ArcadePreviewSaved g_arcade_preview_saved;

// Time and the device's queue, replaceable by tests; SDL's by default.
struct ArcadePreviewClock {
  uint64_t (*counter)();
  uint64_t (*frequency)();
  uint32_t (*queued_bytes)(uint32_t device);
};
extern ArcadePreviewClock g_arcade_preview_clock;

// The launcher's live-frame callback: starts the preview for the chosen ROM
// on its first call, keeps the device in line with the audio switch and
// volume, runs the frames that are due (at most four). Always null: the
// preview draws nothing.
const void* arcade_preview_step(int32_t audio_enabled, int32_t volume, int32_t unused);
// Stops the preview: fades out and keeps the device paused when a start mode
// was chosen, else closes it; gives the machine's switches and counters back.
void arcade_preview_stop();
// arcade_preview_stop, then re-arms the start and the audio.
void arcade_preview_stop_reset();
// Powers the console on for the preview and sets up its audio output.
void arcade_preview_reset_console();
// Moves up to 2,048 of the APU's samples to the device (silence watch,
// queue cap, volume).
void arcade_preview_stream_audio();
// Fades 960 samples out, waits for the queue to drain and pauses the device;
// false when there is no device or the queue does not drain in 150 ms.
bool arcade_preview_fade_out();

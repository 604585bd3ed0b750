// The game hooks the runtime host calls through the game descriptor: game
// start, before and after each frame, music settings and the audio mix, the
// rules for when the replacement music plays, and the best-score record.
#pragma once

#include <cstdint>

#include "host/cyc_game.h"

// The descriptor handed to the runtime host.
extern const CycGameDesc g_arcade_game_desc;

// Music state: switch and volume as the host gave them, the last track id
// and the play position.
extern int32_t g_arcade_music_enabled;
extern int32_t g_arcade_music_volume;
extern int32_t g_arcade_music_track;
extern uint64_t g_arcade_music_pos;

// The game start found the game's own dump in the console: the frame slots
// run the hooks. Any other program runs without them.
extern uint8_t g_arcade_hooks_on;

// Best-score record: best known, known to be in the file, frames before
// the next write attempt.
extern uint32_t g_arcade_record_best;
extern uint32_t g_arcade_record_saved;
extern int32_t g_arcade_record_retry;

// Game facts read from the console.
// Sprite 0 is the title screen's cursor.
bool arcade_title_screen();
// Sprite 0 is the player.
bool arcade_player_on_screen();
// Six BCD digits from three bytes, most significant first; 0 when any byte
// is not BCD.
uint32_t arcade_bcd_score(const uint8_t digits[3]);
// The track id in RAM ($54 * 256 + $53; 0 without $53).
int32_t arcade_track_id();

// The start hook: resets the presentation, reads the record, loads the
// music. Returns the music load's result.
int arcade_game_init(void* user);
// The music rule; with latch it also decides and stores whether the
// replacement music plays now.
bool arcade_music_active(bool latch);
// Before each frame: the music rule with latch.
bool arcade_music_poll(void* user);
// After each frame: presentation, record, the music rule without latch.
bool arcade_game_frame(void* user);
void arcade_music_settings(void* user, int enabled, int volume);
// Adds the replacement music to one block of the runtime's audio.
void arcade_audio_mix(void* user, int16_t* samples, uint32_t count);

// The stored best score, 0 when there is none or the file is not exact.
uint32_t arcade_record_read();
// Every frame while scoring: the best score, the file, the shown top score.
void arcade_record_update();

// Replacement music: the decoded track and its mixing into the audio.
#pragma once

#include <cstdint>
#include <vector>

// The decoded track: mono, 48,000 Hz; empty = no music.
extern std::vector<int16_t> g_arcade_music;

// Finds and decodes the track; 1 when one was loaded, 0 when none.
int arcade_music_load();
// Adds the track from the play position to a block, at the volume 0..100.
void arcade_music_mix(int16_t* samples, uint32_t count, int32_t volume);

// Replacement music: finding and decoding the track, and its mixing into the
// audio.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The decoded track: mono, 48,000 Hz; empty = no music.
extern std::vector<int16_t> g_arcade_music;

// Source frames and output samples a track may have (about 699 s).
constexpr uint64_t k_arcade_music_limit = 33554432;

// Where the program's own path comes from (the program folder's candidates);
// cyc_os_exe_path unless a test replaces it.
extern size_t (*g_arcade_music_exe_path)(char* out, size_t size);

// Finds and decodes the track: "Music/stage1.m4a" in the working folder,
// then "assets/music/stage1.m4a" and "assets/music/overworld-theme.wav"
// beside the program. 1 when one was loaded, 0 when none.
int arcade_music_load();
// Empties the track, decodes `path` into it and logs the outcome; 1 on
// success, 0 on failure (the track stays empty).
int arcade_music_load_file(const char* path);
// Decodes `path` to mono 48,000 Hz into `out` (written only on success).
// 0, or a failure status: the decoder's, or 0x80070057 for an unsupported
// format or size, 0x80004005 for a bad or empty stream. May throw.
int32_t arcade_music_decode(const char* path, std::vector<int16_t>& out);
// Adds the track from the play position to a block, at the volume 0..100;
// the position advances by the block's length and loops.
void arcade_music_mix(int16_t* samples, uint32_t count, int32_t volume);

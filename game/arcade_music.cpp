// Replacement music.
//
//   candidates      arcade_music_load: data folder, then beside the program
//   one file        arcade_music_load_file: decode, swap in, one log line
//   decode          arcade_music_decode: checks, channel average, resampling
//   mix             arcade_music_mix
#include "game/arcade_music.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "game/arcade_hooks.h"
#include "platform/cyc_media.h"
#include "platform/cyc_os.h"

// Finds a replacement track on disk, decodes it whole into memory as mono 48,000 Hz samples and
// adds it to blocks of game audio. Loading tries its candidates in order and passes each to the
// one-file loader, which decodes into a local vector and swaps that in only on success. The mixer
// shares the track and its play position with the loader, and leaves the audio untouched while the
// track is empty.
std::vector<int16_t> g_arcade_music;
size_t (*g_arcade_music_exe_path)(char* out, size_t size) = cyc_os_exe_path;

// Reads that did not end the stream before the decode gives up.
constexpr uint32_t k_max_reads = 200000;
constexpr uint64_t k_out_rate = 48000;

static void music_clear() {
  g_arcade_music.clear();
  g_arcade_music.shrink_to_fit();
  g_arcade_music_pos = 0;
}

static bool is_file(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

int arcade_music_load() {
  try {
    char exe[4096];
    const size_t len = g_arcade_music_exe_path(exe, sizeof exe);
    // Without a usable program path nothing is loaded, not even the candidate in the working
    // folder.
    if (len == 0 || len >= sizeof exe) {
      music_clear();
      return 0;
    }
    char full[4096];
    if (cyc_os_full_path("Music/stage1.m4a", full, sizeof full) && full[0] && is_file(full) &&
        arcade_music_load_file(full))
      return 1;
    const char* slash = strrchr(exe, '/');
    if (!slash) return 0;
    // The + 1 keeps the slash: "/opt/game/run" gives "/opt/game/assets/music/".
    const std::string folder = std::string(exe, (size_t)(slash - exe) + 1) + "assets/music/";
    const std::string m4a = folder + "stage1.m4a";
    if (is_file(m4a.c_str()) && arcade_music_load_file(m4a.c_str())) return 1;
    // The last candidate skips the is_file test, so a missing file still reaches the loader and
    // its failure is logged.
    return arcade_music_load_file((folder + "overworld-theme.wav").c_str());
  } catch (...) {
    music_clear();
    return 0;
  }
}

int arcade_music_load_file(const char* path) {
  music_clear();
  std::vector<int16_t> decoded;
  int32_t status;
  try {
    status = arcade_music_decode(path, decoded);
  } catch (const std::bad_alloc&) {
    status = k_cyc_media_out_of_memory;
  } catch (...) {
    status = k_cyc_media_fail;
  }
  if (status < 0) {
    fprintf(stderr, "[arcade music] pista no disponible (0x%08X); audio NES conservado\n", (uint32_t)status);
    return 0;
  }
  g_arcade_music.swap(decoded);
  fprintf(stderr, "[arcade music] pista cargada: %.2f s, mono PCM16, 48000 Hz\n",
          (double)g_arcade_music.size() / 48000.0);
  return 1;
}

// Room for `need` samples, doubling from 4,096 and never past the limit.
static void grow(std::vector<int16_t>& v, size_t need) {
  if (need <= v.capacity()) return;
  size_t cap = v.capacity() < 4096 ? 4096 : v.capacity();
  while (cap < need) cap *= 2;
  // The caller has already refused a need above the limit, so this cap never falls below need.
  if (cap > k_arcade_music_limit) cap = k_arcade_music_limit;
  v.reserve(cap);
}

int32_t arcade_music_decode(const char* path, std::vector<int16_t>& out) {
  CycMediaReader reader;
  CycMediaFormat fmt;
  int32_t st = reader.open(path, &fmt);
  if (st < 0) return st;
  if (fmt.channels < 1 || fmt.channels > 8 || fmt.rate < 8000 || fmt.rate > 192000) return k_cyc_media_invalid_arg;
  const size_t block = 2 * (size_t)fmt.channels;

  std::vector<int16_t> mono;
  for (uint32_t reads = 0;; reads++) {
    // Ends the loop for a stream that keeps succeeding without ever reporting its end.
    if (reads >= k_max_reads) return k_cyc_media_fail;
    const int16_t* data;
    size_t bytes;
    bool end;
    st = reader.read(&data, &bytes, &end);
    if (st < 0) return st;
    // The end can arrive together with data, so samples are taken before end is tested.
    if (bytes > 0) {
      if (bytes % block != 0) return k_cyc_media_invalid_arg;
      const size_t frames = bytes / block;
      if (mono.size() + frames > k_arcade_music_limit) return k_cyc_media_invalid_arg;
      grow(mono, mono.size() + frames);
      for (size_t f = 0; f < frames; f++) {
        int32_t sum = 0;
        for (int32_t c = 0; c < fmt.channels; c++) sum += data[f * (size_t)fmt.channels + (size_t)c];
        // Stereo 100 and -103 sum to -3 and give -1. Eight channels at full scale still fit the
        // 32-bit sum.
        mono.push_back((int16_t)(sum / fmt.channels));  // truncates toward zero
      }
    }
    if (end) break;
  }
  if (mono.empty()) return k_cyc_media_fail;

  // k * r and n * 48,000 overflow 32 bits for long tracks.
  const uint64_t n = mono.size(), r = (uint64_t)fmt.rate;
  const uint64_t length = n * k_out_rate / r;
  // Checked again because resampling can lengthen the track: 8,000 Hz input grows sixfold.
  if (length < 1 || length > k_arcade_music_limit) return k_cyc_media_invalid_arg;
  std::vector<int16_t> res((size_t)length);
  for (uint64_t k = 0; k < length; k++) {
    const uint64_t kr = k * r;
    const uint64_t i = kr / k_out_rate;
    const double f = (double)(kr % k_out_rate) / (double)k_out_rate;
    // At 24,000 Hz, k = 3 gives i = 1 and f = 0.5, halfway between samples 1 and 2. The last
    // sample has no successor, so it is blended with itself.
    const uint64_t j = i + 1 < n - 1 ? i + 1 : n - 1;
    res[(size_t)k] = (int16_t)std::round(mono[(size_t)i] * (1.0 - f) + mono[(size_t)j] * f);
  }
  out.swap(res);
  return 0;
}

void arcade_music_mix(int16_t* samples, uint32_t count, int32_t volume) {
  if (!samples || g_arcade_music.empty()) return;
  const int32_t v = volume < 0 ? 0 : volume > 100 ? 100 : volume;
  const uint64_t size = g_arcade_music.size();
  // A position left beyond the end of a shorter track restarts at 0 before it is used as an index.
  if (g_arcade_music_pos >= size) g_arcade_music_pos = 0;
  for (uint32_t i = 0; i < count; i++) {
    int32_t s = samples[i] + v * g_arcade_music[(size_t)g_arcade_music_pos] / 100;
    // The sum is clamped, since 30000 + 5000 would otherwise wrap to a negative sample.
    samples[i] = (int16_t)(s < -32768 ? -32768 : s > 32767 ? 32767 : s);
    // The position moves on even at volume 0, so a muted track keeps its place in time.
    if (++g_arcade_music_pos == size) g_arcade_music_pos = 0;
  }
}

// Audio file decoding over FFmpeg: a file becomes interleaved signed 16-bit
// frames with their channel count and rate. The only module that sees
// FFmpeg's headers; callers get plain statuses.
#pragma once

#include <cstddef>
#include <cstdint>

// Statuses this layer and its callers share. Other failures are FFmpeg's own
// negative codes (a missing file is AVERROR(ENOENT), 0xFFFFFFFE).
constexpr int32_t k_cyc_media_invalid_arg = (int32_t)0x80070057;
constexpr int32_t k_cyc_media_fail = (int32_t)0x80004005;
constexpr int32_t k_cyc_media_out_of_memory = (int32_t)0x8007000E;

struct CycMediaFormat {
  int32_t channels;  // as the file declares them
  int32_t rate;      // frames per second
};

// One open file. Everything it holds is freed by the destructor, whatever
// path led there.
class CycMediaReader {
 public:
  CycMediaReader() = default;
  CycMediaReader(const CycMediaReader&) = delete;
  CycMediaReader& operator=(const CycMediaReader&) = delete;
  ~CycMediaReader();

  // Opens `path` (UTF-8) at its first audio stream and reports the stream's
  // format. 0 or a failure status; call once.
  int32_t open(const char* path, CycMediaFormat* format);

  // The next decoded run: *data points at *bytes bytes of interleaved s16
  // frames (valid until the next call; *bytes may be 0), *end is set once
  // the decoder is drained. 0 or a failure status; a run whose rate, channel
  // count or sample format differs from the first is k_cyc_media_fail.
  int32_t read(const int16_t** data, size_t* bytes, bool* end);

  struct Impl;  // FFmpeg's records, kept out of this header

 private:
  Impl* impl_ = nullptr;
};

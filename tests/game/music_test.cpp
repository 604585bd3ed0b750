// Replacement music on files made here: by the ffmpeg program (WAV, ALAC and
// AAC in MP4) and by hand (WAVs of every sample format and odd shapes). The
// decode is checked against a reference computed from the WAV's own
// samples; then the candidates, their log lines and the mix.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/arcade_hooks.h"
#include "game/arcade_music.h"
#include "platform/cyc_media.h"
#include "platform/cyc_os.h"
#include "tests/support/process.h"

namespace {

// The status this file expects for input that decodes but is refused by shape: too many channels,
// too low a rate, no output sample, or too long a result. The cast keeps the 32-bit pattern, which
// is above the int32_t range as a positive number.
constexpr int32_t k_invalid = (int32_t)0x80070057;

std::string ffmpeg_program() {
  const char* path = getenv("PATH");
  std::string all = path ? path : "/usr/bin:/bin";
  size_t at = 0;
  // The bound is <= so that the last entry, which has no colon after it, goes through the same
  // steps. For "/usr/bin:/bin" the entries start at 0 and 9; after the second, at becomes 14, past
  // the size of 13, and the loop ends.
  while (at <= all.size()) {
    size_t end = all.find(':', at);
    if (end == std::string::npos) end = all.size();
    const std::string p = all.substr(at, end - at) + "/ffmpeg";
    if (access(p.c_str(), X_OK) == 0) return p;
    at = end + 1;
  }
  return "";
}

// Runs ffmpeg with `args`; the test fails without the program.
void ffmpeg(const std::vector<std::string>& args) {
  const std::string prog = ffmpeg_program();
  // An ASSERT here returns from this helper alone. The calling test goes on, already marked
  // failed, and then meets the file that was not made.
  ASSERT_FALSE(prog.empty()) << "the ffmpeg program makes this test's files; install it";
  std::vector<std::string> all = {"-v", "error", "-y"};
  all.insert(all.end(), args.begin(), args.end());
  cyctest::RunResult r = cyctest::run_process(prog, all);
  ASSERT_EQ(r.rc, 0) << r.err;
}

// Low byte first, the order RIFF uses, whatever the host's own order is. Bits above 16 are
// dropped.
void put16(std::string& s, uint32_t v) {
  s += (char)(v & 0xFF);
  s += (char)(v >> 8 & 0xFF);
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// A WAV of `data` bytes; format 1 PCM or 3 float.
std::string wav(int channels, int rate, int bits, int format, const std::string& data) {
  std::string s = "RIFF";
  // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the fmt chunk and 8 for
  // the data chunk's header make 36, plus the samples. The samples thus start at byte 44.
  put32(s, (uint32_t)(36 + data.size()));
  s += "WAVEfmt ";
  put32(s, 16);
  put16(s, (uint32_t)format);
  put16(s, (uint32_t)channels);
  put32(s, (uint32_t)rate);
  put32(s, (uint32_t)(rate * channels * bits / 8));
  put16(s, (uint32_t)(channels * bits / 8));
  put16(s, (uint32_t)bits);
  s += "data";
  put32(s, (uint32_t)data.size());
  return s + data;
}

std::string s16(const std::vector<int16_t>& v) {
  std::string s;
  // The cast keeps the two's complement pattern, so -1 is written as FF FF.
  for (int16_t x : v) put16(s, (uint16_t)x);
  return s;
}

// Interleaved 16-bit samples of a plain WAV (the ffmpeg program's).
std::vector<int16_t> wav_samples(const std::string& bytes) {
  // Chunks start after "RIFF", the size and "WAVE". They are walked, not assumed to lie at byte
  // 44, because ffmpeg may write a metadata chunk before the samples.
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    uint32_t len;
    memcpy(&len, bytes.data() + at + 4, 4);
    if (bytes.compare(at, 4, "data") == 0) {
      std::vector<int16_t> v(len / 2);
      memcpy(v.data(), bytes.data() + at + 8, v.size() * 2);
      return v;
    }
    // RIFF pads a chunk of odd length with one byte that its length field does not count.
    at += 8 + len + (len & 1);
  }
  return {};
}

// Channel average and linear interpolation to 48,000 Hz, as the game does.
std::vector<int16_t> reference(const std::vector<int16_t>& inter, int channels, uint64_t rate) {
  std::vector<int16_t> mono;
  for (size_t f = 0; f + (size_t)channels <= inter.size(); f += (size_t)channels) {
    int sum = 0;
    for (int c = 0; c < channels; c++) sum += inter[f + (size_t)c];
    // Integer division truncates toward zero: -1, -1, 1 sum to -1 and average to 0. The decoder
    // must round the same way for the exact comparisons to hold.
    mono.push_back((int16_t)(sum / channels));
  }
  const uint64_t n = mono.size(), len = n * 48000 / rate;
  std::vector<int16_t> out;
  for (uint64_t k = 0; k < len; k++) {
    // The position comes from k afresh in integers, so no rounding error builds up. At 44,100 Hz,
    // k = 1 gives i = 0 and a fraction of 0.91875. Past the last source sample j stays on it,
    // which holds its value. With no samples len is 0, so n - 1 is not reached.
    const uint64_t i = k * rate / 48000, j = std::min(i + 1, n - 1);
    const double f = (double)(k * rate % 48000) / 48000.0;
    out.push_back((int16_t)std::lround(mono[i] * (1 - f) + mono[j] * f));
  }
  return out;
}

double rms(const std::vector<int16_t>& v) {
  double s = 0;
  for (int16_t x : v) s += (double)x * x;
  return std::sqrt(s / (double)v.size());
}

// Shared by the whole suite and set before its first test; the files written here stay for later
// tests unless a test removes them.
std::string g_dir;
std::string g_wav;  // 1 s, 44.1 kHz, 16-bit stereo, 440 Hz left and 660 Hz right

// The fixture makes the stereo tones once for the suite, then after each test resets the track,
// its position and the program-path hook. Those are globals of the game code, so a track or a fake
// path left by one test would otherwise reach the next.
class Music : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_dir = cyctest::make_temp_dir("arcade_music");
    g_wav = g_dir + "/tones.wav";
    // The bar separates the channels. Different tones and levels on each side make a decoder that
    // takes one channel, instead of averaging both, miss the reference.
    ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*440*t)|0.3*sin(2*PI*660*t):s=44100:d=1", "-c:a",
            "pcm_s16le", g_wav});
  }
  void TearDown() override {
    g_arcade_music.clear();
    g_arcade_music_pos = 0;
    g_arcade_music_exe_path = cyc_os_exe_path;
  }
  static std::string file(const std::string& name, const std::string& bytes) {
    const std::string p = g_dir + "/" + name;
    // EXPECT, since an ASSERT cannot be used in a function that returns a value. A name used again
    // overwrites the earlier file.
    EXPECT_TRUE(cyctest::write_file(p, bytes));
    return p;
  }
};

TEST_F(Music, WavAndAlacDecodeExactly) {
  const std::vector<int16_t> inter = wav_samples(cyctest::read_text(g_wav));
  ASSERT_EQ(inter.size(), 2u * 44100);
  const std::vector<int16_t> want = reference(inter, 2, 44100);
  ASSERT_EQ(want.size(), 48000u);
  // Guards against comparing silence with silence. The averaged tones have amplitudes of 0.25 and
  // 0.15 of full scale, an RMS of about 6,750.
  EXPECT_GT(rms(want), 3000.0);

  std::vector<int16_t> got;
  ASSERT_EQ(arcade_music_decode(g_wav.c_str(), got), 0);
  EXPECT_EQ(got, want);

  const std::string alac = g_dir + "/tones_alac.m4a";
  ffmpeg({"-i", g_wav, "-c:a", "alac", alac});
  got.clear();
  ASSERT_EQ(arcade_music_decode(alac.c_str(), got), 0);
  EXPECT_EQ(got, want) << "the MP4 path gives the same samples";

  const std::string aac = g_dir + "/tones_aac.m4a";
  ffmpeg({"-i", g_wav, "-c:a", "aac", "-b:a", "192k", aac});
  got.clear();
  ASSERT_EQ(arcade_music_decode(aac.c_str(), got), 0);
  // AAC works in frames of 1,024 samples, about 1,115 at the output rate, so the length may differ
  // by one frame. The codec is lossy, so loudness is compared, within 1 dB, and not the samples.
  const double frame = 1024.0 * 48000 / 44100;
  EXPECT_NEAR((double)got.size(), 48000.0, frame);
  EXPECT_NEAR(20 * std::log10(rms(got) / rms(want)), 0.0, 1.0);
}

TEST_F(Music, SampleFormatsAndRefusals) {
  // Mono at 48,000 Hz passes through unchanged, so each format's value shows.
  struct Case {
    const char* what;
    std::string bytes;
    int32_t status;
    std::vector<int16_t> want;
  };
  // 8-bit WAV samples are unsigned around 0x80: 0xC0 is 64 above it, and 64 * 256 = 16384.
  std::string u8data = {(char)0xC0, (char)0x40, (char)0x80};
  // Two little-endian samples, 0x123456 and 0x800000; the expected results are their upper 16
  // bits.
  std::string s24 = {0x56, 0x34, 0x12, 0x00, 0x00, (char)0x80};
  std::string f32;
  for (float f : {0.5f, -0.25f}) f32.append(reinterpret_cast<const char*>(&f), 4);
  // The refused cases hold samples, apart from the last, so the shape is what is refused: 400
  // samples at 4 kHz would make 4,800. One frame at 192 kHz makes 48000 / 192000, which is 0
  // output samples. A file with no samples has a status of its own.
  const Case cases[] = {
      {"8-bit", wav(1, 48000, 8, 1, u8data), 0, {16384, -16384, 0}},
      {"24-bit", wav(1, 48000, 24, 1, s24), 0, {0x1234, -32768}},
      {"float", wav(1, 48000, 32, 3, f32), 0, {16384, -8192}},
      {"three channels average toward zero", wav(3, 48000, 16, 1, s16({-1, -1, 1, 7, 7, 8})), 0, {0, 7}},
      {"192 kHz single frame", wav(1, 192000, 16, 1, s16({1000})), k_invalid, {}},
      {"9 channels", wav(9, 48000, 16, 1, s16(std::vector<int16_t>(18, 5))), k_invalid, {}},
      {"4 kHz", wav(1, 4000, 16, 1, s16(std::vector<int16_t>(400, 5))), k_invalid, {}},
      {"no samples", wav(1, 48000, 16, 1, ""), (int32_t)0x80004005, {}},
  };
  for (const Case& c : cases) {
    const std::string p = file("case.wav", c.bytes);
    // The marker shows both rules: success replaces the old contents and does not append, and
    // failure leaves them alone.
    std::vector<int16_t> got = {42};
    EXPECT_EQ(arcade_music_decode(p.c_str(), got), c.status) << c.what;
    if (c.status == 0) EXPECT_EQ(got, c.want) << c.what;
    else EXPECT_EQ(got, std::vector<int16_t>{42}) << "untouched on failure: " << c.what;
  }
  // The log lines carry the status as its 32-bit pattern.
  const std::string p9 = file("nine.wav", cases[5].bytes);
  testing::internal::CaptureStderr();
  EXPECT_EQ(arcade_music_load_file(p9.c_str()), 0);
  EXPECT_EQ(arcade_music_load_file((g_dir + "/missing.wav").c_str()), 0);
  const std::string p8 = file("eight.wav", cases[0].bytes);
  EXPECT_EQ(arcade_music_load_file(p8.c_str()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[arcade music] pista no disponible (0x80070057); audio NES conservado\n"
            "[arcade music] pista no disponible (0xFFFFFFFE); audio NES conservado\n"
            "[arcade music] pista cargada: 0.00 s, mono PCM16, 48000 Hz\n");
  EXPECT_EQ(g_arcade_music.size(), 3u);

  // A file cut inside its header or inside a sample frame is the decoder's
  // own failure (FFmpeg's "invalid data").
  const std::string whole = wav(2, 48000, 16, 1, s16({100, 300, 5, 7, 9, 11}));
  // Byte 30 lies inside the fmt chunk's body. The second cut keeps 51 of 56 bytes: one whole
  // 4-byte frame and 3 bytes of the next.
  for (size_t keep : {(size_t)30, whole.size() - 5}) {
    std::vector<int16_t> got;
    const std::string p = file("cut.wav", whole.substr(0, keep));
    EXPECT_EQ((uint32_t)arcade_music_decode(p.c_str(), got), 0xBEBBB1B7u) << keep;
    EXPECT_TRUE(got.empty());
  }
}

TEST_F(Music, OutputLimitKeepsMemoryBounded) {
  // 700 s at 8 kHz is 33,600,000 output samples, past the limit.
  const std::string p = file("long.wav", wav(1, 8000, 16, 1, std::string((size_t)700 * 8000 * 2, '\1')));
  // ru_maxrss is a peak that does not fall, in kilobytes on Linux. The file is written before the
  // first reading, so the buffers that built it are not counted as the decoder's growth.
  struct rusage before, after;
  getrusage(RUSAGE_SELF, &before);
  std::vector<int16_t> got;
  EXPECT_EQ(arcade_music_decode(p.c_str(), got), k_invalid);
  getrusage(RUSAGE_SELF, &after);
  // The source is 11.2 MB; the refused output would be 67 MB more. The
  // address sanitizer keeps each freed buffer of the growing source aside.
#if defined(__SANITIZE_ADDRESS__)
  const long bound_kb = 100 * 1024L;
#else
  // Room for the source and its growth, yet below the 67 MB that building the output before
  // refusing it would add.
  const long bound_kb = 40 * 1024L;
#endif
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, bound_kb);
  EXPECT_TRUE(got.empty());
  unlink(p.c_str());
}

std::string g_exe;  // the program path the seam reports
size_t fake_exe(char* out, size_t size) {
  // Follows the hook's contract: the length without the terminator, or 0 for no path. A path as
  // long as the buffer is refused, since the terminator needs a byte too.
  if (g_exe.empty() || g_exe.size() >= size) return 0;
  memcpy(out, g_exe.c_str(), g_exe.size() + 1);
  return g_exe.size();
}

TEST_F(Music, CandidateOrder) {
  const std::string root = cyctest::make_temp_dir("arcade_music_cand");
  const std::string work = root + "/work", prog = root + "/prog";
  ASSERT_EQ(system(("mkdir -p " + work + "/Music " + prog + "/assets/music").c_str()), 0);
  g_exe = prog + "/arcade-vorn";
  g_arcade_music_exe_path = fake_exe;
  char old_cwd[4096];
  ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
  // The data folder's Music/stage1.m4a is looked up from the working directory. That is
  // process-wide, so the test sets it back at the end.
  ASSERT_EQ(chdir(work.c_str()), 0);

  // Lengths tell the files apart: 2, 4 and 6 samples at 48 kHz.
  const std::string wav_path = prog + "/assets/music/overworld-theme.wav";
  auto run = [](int want_result) {
    testing::internal::CaptureStderr();
    // A position other than 0 makes the reset visible, on failed loads as well.
    g_arcade_music_pos = 5;
    EXPECT_EQ(arcade_music_load(), want_result);
    EXPECT_EQ(g_arcade_music_pos, 0u);
    return testing::internal::GetCapturedStderr();
  };
  const char* missing = "[arcade music] pista no disponible (0xFFFFFFFE); audio NES conservado\n";
  // One line, though three files are absent: the missing stage1.m4a candidates are passed over
  // silently.
  EXPECT_EQ(run(0), missing) << "no tracks: the WAV is tried anyway";

  ASSERT_TRUE(cyctest::write_file(wav_path, wav(1, 48000, 16, 1, s16({1, 2}))));
  ASSERT_TRUE(cyctest::write_file(prog + "/assets/music/stage1.m4a", "this is no music\n"));
  std::string err = run(1);
  EXPECT_EQ(err.substr(0, err.find('\n') + 1),
            "[arcade music] pista no disponible (0xBEBBB1B7); audio NES conservado\n")
      << "a broken stage1.m4a logs FFmpeg's code";
  EXPECT_NE(err.find("pista cargada"), std::string::npos) << err;
  EXPECT_EQ(g_arcade_music.size(), 2u) << "then the WAV";

  // WAV bytes under an .m4a name: the content decides the format, not the extension.
  ASSERT_TRUE(cyctest::write_file(prog + "/assets/music/stage1.m4a", wav(1, 48000, 16, 1, s16({1, 2, 3, 4}))));
  run(1);
  EXPECT_EQ(g_arcade_music.size(), 4u) << "the program folder's stage1.m4a";

  ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.1:s=48000:d=0.5", "-c:a", "alac", work + "/Music/stage1.m4a"});
  err = run(1);
  // Comparing the whole log shows that no later candidate was tried after the first success.
  EXPECT_EQ(err, "[arcade music] pista cargada: 0.50 s, mono PCM16, 48000 Hz\n");
  EXPECT_EQ(g_arcade_music.size(), 24000u) << "the data folder's track wins";

  // A folder by the data-folder name is no track.
  unlink((work + "/Music/stage1.m4a").c_str());
  ASSERT_EQ(mkdir((work + "/Music/stage1.m4a").c_str(), 0755), 0);
  run(1);
  EXPECT_EQ(g_arcade_music.size(), 4u);

  g_exe.clear();
  EXPECT_EQ(run(0), "") << "without the program's path nothing is tried";
  // The 4 samples of the previous load are gone, so a failed load also drops the old track.
  EXPECT_TRUE(g_arcade_music.empty());
  ASSERT_EQ(chdir(old_cwd), 0);
}

TEST_F(Music, Mix) {
  g_arcade_music = {1000, -1000, 30000};
  struct Case {
    int32_t volume;
    std::vector<int16_t> in, out;
    // The position expected after the block, wrapped by the track's 3 samples: a block of 4 ends
    // at 1, a block of 5 at 2.
    uint64_t pos;
  };
  const Case cases[] = {
      {150, {0, 0, 0}, {1000, -1000, 30000}, 0},       // above 100 mixes at 100
      {50, {1, 1}, {501, -499}, 2},                     // truncates toward zero
      {-5, {7, 7, 7, 7}, {7, 7, 7, 7}, 1},              // factor 0, the position still moves
      {100, {0, 0, 0, 0, 0}, {1000, -1000, 30000, 1000, -1000}, 2},  // loops
      {100, {32000, -32000, 5000}, {32767, -32768, 32767}, 0},       // clamps both ends
  };
  for (const Case& c : cases) {
    g_arcade_music_pos = 0;
    std::vector<int16_t> block = c.in;
    arcade_music_mix(block.data(), (uint32_t)block.size(), c.volume);
    EXPECT_EQ(block, c.out) << c.volume;
    EXPECT_EQ(g_arcade_music_pos, c.pos) << c.volume;
  }
  // A null block with a track loaded must simply return.
  arcade_music_mix(nullptr, 3, 100);
  g_arcade_music.clear();
  std::vector<int16_t> block = {5};
  arcade_music_mix(block.data(), 1, 100);
  EXPECT_EQ(block[0], 5) << "no track, no change";
}

}  // namespace

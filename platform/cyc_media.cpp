// Audio file decoding over FFmpeg (libavformat, libavcodec, libswresample).
// libswresample changes the sample format only (8/24/32-bit and float PCM,
// planar decoder output); rate and channels stay as the file has them.
#include "platform/cyc_media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <new>
#include <vector>

struct CycMediaReader::Impl {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* swr = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  CycMediaFormat declared = {0, 0};
  int first_format = -1;  // sample format of the first frame
  bool draining = false;  // the null packet went in
  bool ended = false;
  std::vector<int16_t> out;

  ~Impl() {
    swr_free(&swr);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
};

CycMediaReader::~CycMediaReader() { delete impl_; }

int32_t CycMediaReader::open(const char* path, CycMediaFormat* fmt) {
  if (impl_ || !path || !fmt) return k_cyc_media_invalid_arg;
  // The caller logs one line of its own per file; FFmpeg's notes stay out.
  av_log_set_level(AV_LOG_QUIET);
  impl_ = new Impl;
  Impl& m = *impl_;
  int ret = avformat_open_input(&m.format, path, nullptr, nullptr);
  if (ret < 0) return ret;
  ret = avformat_find_stream_info(m.format, nullptr);
  if (ret < 0) return ret;
  for (unsigned i = 0; i < m.format->nb_streams; i++) {
    if (m.format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      m.stream = (int)i;
      break;
    }
  }
  if (m.stream < 0) return AVERROR_STREAM_NOT_FOUND;
  const AVCodecParameters* par = m.format->streams[m.stream]->codecpar;
  const AVCodec* dec = avcodec_find_decoder(par->codec_id);
  if (!dec) return AVERROR_DECODER_NOT_FOUND;
  m.codec = avcodec_alloc_context3(dec);
  if (!m.codec) return AVERROR(ENOMEM);
  ret = avcodec_parameters_to_context(m.codec, par);
  if (ret < 0) return ret;
  ret = avcodec_open2(m.codec, dec, nullptr);
  if (ret < 0) return ret;
  m.packet = av_packet_alloc();
  m.frame = av_frame_alloc();
  if (!m.packet || !m.frame) return AVERROR(ENOMEM);
  m.declared.channels = m.codec->ch_layout.nb_channels;
  m.declared.rate = m.codec->sample_rate;
  *fmt = m.declared;
  return 0;
}

// Converts the decoded frame to interleaved s16 into m.out.
static int32_t convert(CycMediaReader::Impl& m, const int16_t** data, size_t* bytes) {
  AVFrame* f = m.frame;
  if (f->sample_rate != m.declared.rate || f->ch_layout.nb_channels != m.declared.channels ||
      (m.first_format >= 0 && f->format != m.first_format))
    return k_cyc_media_fail;
  if (!m.swr) {
    m.first_format = f->format;
    AVChannelLayout layout;
    int ret = av_channel_layout_copy(&layout, &f->ch_layout);
    if (ret < 0) return ret;
    ret = swr_alloc_set_opts2(&m.swr, &layout, AV_SAMPLE_FMT_S16, f->sample_rate, &layout,
                              (AVSampleFormat)f->format, f->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    if (ret < 0) return ret;
    ret = swr_init(m.swr);
    if (ret < 0) return ret;
  }
  // Same rate on both sides: every input frame comes out at once.
  const int frames = f->nb_samples;
  m.out.resize((size_t)frames * (size_t)m.declared.channels);
  uint8_t* dst = reinterpret_cast<uint8_t*>(m.out.data());
  const int got = swr_convert(m.swr, &dst, frames, (const uint8_t**)f->extended_data, frames);
  if (got < 0) return got;
  *data = m.out.data();
  *bytes = (size_t)got * (size_t)m.declared.channels * sizeof(int16_t);
  return 0;
}

int32_t CycMediaReader::read(const int16_t** data, size_t* bytes, bool* end) {
  *data = nullptr;
  *bytes = 0;
  *end = false;
  if (!impl_ || !impl_->codec) return k_cyc_media_fail;
  Impl& m = *impl_;
  if (m.ended) {
    *end = true;
    return 0;
  }
  for (;;) {
    int ret = avcodec_receive_frame(m.codec, m.frame);
    if (ret == 0) {
      const int32_t st = convert(m, data, bytes);
      av_frame_unref(m.frame);
      return st;
    }
    if (ret == AVERROR_EOF) {
      m.ended = true;
      *end = true;
      return 0;
    }
    if (ret != AVERROR(EAGAIN)) return ret;
    if (m.draining) return k_cyc_media_fail;  // a drained decoder must end
    ret = av_read_frame(m.format, m.packet);
    if (ret == AVERROR_EOF) {
      // The null packet drains the decoder, else its last frames are lost.
      m.draining = true;
      ret = avcodec_send_packet(m.codec, nullptr);
      if (ret < 0 && ret != AVERROR_EOF) return ret;
      continue;
    }
    if (ret < 0) return ret;
    if (m.packet->stream_index != m.stream) {
      av_packet_unref(m.packet);
      continue;
    }
    ret = avcodec_send_packet(m.codec, m.packet);
    av_packet_unref(m.packet);
    if (ret < 0) return ret;
  }
}

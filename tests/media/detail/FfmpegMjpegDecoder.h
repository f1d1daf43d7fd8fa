// FFmpeg's own MJPEG decoding to BGRA (libavcodec on one thread, then libswscale), kept as the
// reference the camera's decoder is checked against and measured beside.
//
//   cw::test::FfmpegMjpegDecoder ffmpeg;
//   auto out = PixelBuffer::make(1920, 1080);
//   if (ffmpeg.decode(jpeg.data(), jpeg.size(), *out)) ...
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/media/PixelBuffer.h"

namespace cw::test {

class FfmpegMjpegDecoder {
 public:
  FfmpegMjpegDecoder() {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    decoder_ = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (decoder_) {
      decoder_->thread_count = 1;
      if (avcodec_open2(decoder_, codec, nullptr) != 0) avcodec_free_context(&decoder_);
    }
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
  }
  ~FfmpegMjpegDecoder() {
    sws_freeContext(sws_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&decoder_);
  }
  FfmpegMjpegDecoder(const FfmpegMjpegDecoder&) = delete;
  FfmpegMjpegDecoder& operator=(const FfmpegMjpegDecoder&) = delete;

  // False when the data does not decode to a picture of `out`'s size.
  bool decode(const std::uint8_t* data, std::size_t size, PixelBuffer& out) {
    if (!decoder_ || !packet_ || !frame_) return false;
    padded_.assign(data, data + size);
    padded_.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    packet_->data = padded_.data();
    packet_->size = static_cast<int>(size);
    if (avcodec_send_packet(decoder_, packet_) != 0 || avcodec_receive_frame(decoder_, frame_) != 0) return false;
    bool ok = frame_->width == out.width() && frame_->height == out.height();
    if (ok) ok = toBgra(out);
    av_frame_unref(frame_);
    return ok;
  }

 private:
  bool toBgra(PixelBuffer& out) {
    // JPEG's full-range layouts are named as plain ones with the range said separately.
    AVPixelFormat from = static_cast<AVPixelFormat>(frame_->format);
    bool fullRange = true;
    switch (from) {
      case AV_PIX_FMT_YUVJ420P: from = AV_PIX_FMT_YUV420P; break;
      case AV_PIX_FMT_YUVJ422P: from = AV_PIX_FMT_YUV422P; break;
      case AV_PIX_FMT_YUVJ444P: from = AV_PIX_FMT_YUV444P; break;
      case AV_PIX_FMT_YUVJ440P: from = AV_PIX_FMT_YUV440P; break;
      default: fullRange = false; break;
    }
    if (!sws_ || from != source_) {
      sws_freeContext(sws_);
      sws_ = sws_getContext(out.width(), out.height(), from, out.width(), out.height(), AV_PIX_FMT_BGRA, SWS_POINT,
                            nullptr, nullptr, nullptr);
      source_ = from;
      if (!sws_) return false;
      if (fullRange) {
        const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
        sws_setColorspaceDetails(sws_, coefficients, 1, coefficients, 1, 0, 1 << 16, 1 << 16);
      }
    }
    std::uint8_t* dst[4] = {out.mutableRow(0), nullptr, nullptr, nullptr};
    const int dstStride[4] = {static_cast<int>(out.stride()), 0, 0, 0};
    return sws_scale(sws_, frame_->data, frame_->linesize, 0, out.height(), dst, dstStride) == out.height();
  }

  AVCodecContext* decoder_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwsContext* sws_ = nullptr;
  AVPixelFormat source_ = AV_PIX_FMT_NONE;
  std::vector<std::uint8_t> padded_;
};

}  // namespace cw::test

// Camera frames as a driver would deliver them, made from a BGRA picture with FFmpeg: packed
// YUYV, NV12 and MJPEG (limited-range BT.601 for the first two, full range for MJPEG, as
// webcams send them). For the converter's tests and the capture benchmark.
//
//   auto picture = PixelBuffer::make(1920, 1080);
//   drawSyntheticFrame(*picture, 7);
//   std::vector<std::uint8_t> jpeg = encodeCameraFrame(*picture, CameraPixelFormat::mjpeg);
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "platform/media/CameraFormat.h"
#include "platform/media/PixelBuffer.h"

namespace cw::test {

// Mean absolute difference of the B, G and R bytes of two pictures of one size.
inline double meanDifference(const PixelBuffer& a, const PixelBuffer& b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width() * 4; ++x)
      if (x % 4 != 3) sum += std::abs(int(a.row(y)[x]) - int(b.row(y)[x]));
  return sum / (double(a.width()) * a.height() * 3);
}

// The largest difference of one B, G or R byte of two pictures of one size.
inline int maxDifference(const PixelBuffer& a, const PixelBuffer& b) {
  int most = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width() * 4; ++x)
      if (x % 4 != 3) most = std::max(most, std::abs(int(a.row(y)[x]) - int(b.row(y)[x])));
  return most;
}

// Sensor-like noise of +-`amplitude` on every colour byte, the same for every call.
inline void addNoise(PixelBuffer& picture, int amplitude) {
  if (amplitude <= 0) return;
  std::uint32_t seed = 12345;
  for (int y = 0; y < picture.height(); ++y) {
    std::uint8_t* row = picture.mutableRow(y);
    for (int x = 0; x < picture.width() * 4; ++x) {
      if (x % 4 == 3) continue;
      seed = seed * 1664525u + 1013904223u;
      const int n = static_cast<int>(seed >> 8) % (2 * amplitude + 1) - amplitude;
      row[x] = static_cast<std::uint8_t>(std::clamp(row[x] + n, 0, 255));
    }
  }
}

inline std::vector<std::uint8_t> convertWithSwscale(const PixelBuffer& picture, AVPixelFormat to, int planes[4]) {
  const int w = picture.width(), h = picture.height();
  SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, to, SWS_POINT, nullptr, nullptr, nullptr);
  if (!sws) throw std::runtime_error("no scaler");
  AVFrame* f = av_frame_alloc();
  f->format = to;
  f->width = w;
  f->height = h;
  av_frame_get_buffer(f, 1);
  const std::uint8_t* src[4] = {picture.row(0), nullptr, nullptr, nullptr};
  const int srcStride[4] = {static_cast<int>(picture.stride()), 0, 0, 0};
  sws_scale(sws, src, srcStride, 0, h, f->data, f->linesize);
  std::vector<std::uint8_t> out;
  for (int p = 0; p < 4 && f->data[p]; ++p) {
    const int rows = p == 0 ? h : (to == AV_PIX_FMT_NV12 ? (h + 1) / 2 : h);
    const int bytes = planes[p];
    for (int y = 0; y < rows; ++y) out.insert(out.end(), f->data[p] + y * f->linesize[p], f->data[p] + y * f->linesize[p] + bytes);
  }
  av_frame_free(&f);
  sws_freeContext(sws);
  return out;
}

// `layout`: the JPEG's chroma subsampling (webcams send 4:2:2 mostly, some 4:2:0).
inline std::vector<std::uint8_t> encodeMjpeg(const PixelBuffer& picture, int quality,
                                             AVPixelFormat layout = AV_PIX_FMT_YUVJ422P) {
  const int w = picture.width(), h = picture.height();
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  if (!codec) throw std::runtime_error("no MJPEG encoder");
  AVCodecContext* c = avcodec_alloc_context3(codec);
  c->width = w;
  c->height = h;
  c->pix_fmt = layout;
  c->time_base = {1, 30};
  c->flags |= AV_CODEC_FLAG_QSCALE;
  c->global_quality = FF_QP2LAMBDA * quality;
  if (avcodec_open2(c, codec, nullptr) != 0) throw std::runtime_error("cannot open the MJPEG encoder");
  AVFrame* f = av_frame_alloc();
  f->format = c->pix_fmt;
  f->width = w;
  f->height = h;
  f->quality = c->global_quality;
  av_frame_get_buffer(f, 0);
  SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, layout, SWS_POINT, nullptr, nullptr, nullptr);
  const std::uint8_t* src[4] = {picture.row(0), nullptr, nullptr, nullptr};
  const int srcStride[4] = {static_cast<int>(picture.stride()), 0, 0, 0};
  sws_scale(sws, src, srcStride, 0, h, f->data, f->linesize);
  AVPacket* pkt = av_packet_alloc();
  std::vector<std::uint8_t> out;
  if (avcodec_send_frame(c, f) == 0 && avcodec_receive_packet(c, pkt) == 0) out.assign(pkt->data, pkt->data + pkt->size);
  av_packet_free(&pkt);
  sws_freeContext(sws);
  av_frame_free(&f);
  avcodec_free_context(&c);
  if (out.empty()) throw std::runtime_error("MJPEG encoding failed");
  return out;
}

// One frame of `picture` in `format`, rows packed.
inline std::vector<std::uint8_t> encodeCameraFrame(const PixelBuffer& picture, CameraPixelFormat format,
                                                   int mjpegQuality = 4) {
  const int w = picture.width();
  switch (format) {
    case CameraPixelFormat::yuyv: {
      int planes[4] = {w * 2, 0, 0, 0};
      return convertWithSwscale(picture, AV_PIX_FMT_YUYV422, planes);
    }
    case CameraPixelFormat::nv12: {
      int planes[4] = {w, w, 0, 0};
      return convertWithSwscale(picture, AV_PIX_FMT_NV12, planes);
    }
    case CameraPixelFormat::mjpeg: return encodeMjpeg(picture, mjpegQuality);
    case CameraPixelFormat::bgra: {
      std::vector<std::uint8_t> out;
      for (int y = 0; y < picture.height(); ++y) out.insert(out.end(), picture.row(y), picture.row(y) + w * 4);
      return out;
    }
  }
  return {};
}

}  // namespace cw::test

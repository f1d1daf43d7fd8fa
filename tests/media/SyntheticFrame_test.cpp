// The synthetic camera's picture: deterministic, and its frame index readable again, also from
// a frame that went through H.264 at the recording's bit rate.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstring>

#include "platform/media/SyntheticFrame.h"

namespace cw::test {
namespace {

// The index reads back as 16 bits, so 0x10005 reads as 5 while 0x8001 and 0xFFFF read as
// themselves, at sizes down to 64x48.
TEST(SyntheticFrame, TheIndexReadsBackAtEverySize) {
  for (auto [w, h] : std::vector<std::pair<int, int>>{{1920, 1080}, {1280, 720}, {640, 480}, {64, 48}}) {
    auto frame = PixelBuffer::make(w, h);
    for (std::uint64_t index : {0ull, 1ull, 41ull, 0x8001ull, 0xFFFFull, 0x10005ull}) {
      drawSyntheticFrame(*frame, index);
      EXPECT_EQ(readSyntheticFrameIndex(*frame), static_cast<std::uint16_t>(index)) << w << "x" << h << " " << index;
    }
  }
}

// Drawing onto a background drawn beforehand must give the same rows as drawing from scratch, and
// the next index must change at least one row.
TEST(SyntheticFrame, DeterministicAndTheQuickWayIsTheSame) {
  auto a = PixelBuffer::make(320, 180), b = PixelBuffer::make(320, 180), background = PixelBuffer::make(320, 180);
  drawSyntheticBackground(*background);
  drawSyntheticFrame(*a, 77);
  drawSyntheticFrame(*b, 77, *background);
  for (int y = 0; y < 180; ++y) ASSERT_EQ(std::memcmp(a->row(y), b->row(y), 320 * 4), 0) << "row " << y;
  drawSyntheticFrame(*b, 78, *background);
  bool differs = false;
  for (int y = 0; y < 180 && !differs; ++y) differs = std::memcmp(a->row(y), b->row(y), 320 * 4) != 0;
  EXPECT_TRUE(differs) << "the square moves";
  // The ramp starts black and ends white; the first patch is red.
  EXPECT_EQ(a->row(0)[0], 0);
  EXPECT_EQ(a->row(0)[319 * 4], 255);
  // Row 180 / 2 - 180 / 8 = 68, pixel 10. In BGRA order, pure red is {0, 0, 255}.
  const std::uint8_t* red = a->row(180 / 2 - 180 / 8) + 10 * 4;
  EXPECT_EQ((std::array<int, 3>{red[0], red[1], red[2]}), (std::array<int, 3>{0, 0, 255}));
}

// A uniform grey frame, a null luma plane and an 8x4 frame all give no index rather than a guess.
TEST(SyntheticFrame, UnclearBlocksReadAsNothing) {
  auto frame = PixelBuffer::make(320, 180);
  std::memset(frame->mutableBytes().data(), 128, frame->byteCount());
  EXPECT_EQ(readSyntheticFrameIndex(*frame), std::nullopt);
  EXPECT_EQ(readSyntheticFrameIndexFromLuma(nullptr, 320, 180, 320), std::nullopt);
  auto tiny = PixelBuffer::make(8, 4);
  EXPECT_EQ(readSyntheticFrameIndex(*tiny), std::nullopt);
}

// Encodes frames 0..n-1 with libx264 at width x height x 6 bits per second and reads every
// decoded frame's index back from its luma plane.
std::vector<std::optional<std::uint16_t>> throughH264(int w, int h, int n) {
  // Left empty when libx264 or the H.264 decoder is missing or will not open; the caller skips the
  // test then.
  std::vector<std::optional<std::uint16_t>> out;
  const AVCodec* encoderCodec = avcodec_find_encoder_by_name("libx264");
  const AVCodec* decoderCodec = avcodec_find_decoder(AV_CODEC_ID_H264);
  if (!encoderCodec || !decoderCodec) return out;
  AVCodecContext* enc = avcodec_alloc_context3(encoderCodec);
  enc->width = w;
  enc->height = h;
  enc->pix_fmt = AV_PIX_FMT_YUV420P;
  enc->time_base = {1, 30};
  enc->framerate = {30, 1};
  // 640x360 gives 1'382'400 bits per second.
  enc->bit_rate = int64_t(w) * h * 6;
  // A key frame every 30 frames, so a 40-frame run decodes frames that depend on earlier ones.
  enc->gop_size = 30;
  av_opt_set(enc->priv_data, "preset", "veryfast", 0);
  // The zerolatency tune stops x264 holding frames back, so packets come out as frames go in.
  av_opt_set(enc->priv_data, "tune", "zerolatency", 0);
  AVCodecContext* dec = avcodec_alloc_context3(decoderCodec);
  if (avcodec_open2(enc, encoderCodec, nullptr) != 0 || avcodec_open2(dec, decoderCodec, nullptr) != 0) return out;
  // Point sampling converts BGRA to 4:2:0 with no filtering; the same context serves every frame.
  SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
  AVFrame* yuv = av_frame_alloc();
  yuv->format = AV_PIX_FMT_YUV420P;
  yuv->width = w;
  yuv->height = h;
  av_frame_get_buffer(yuv, 0);
  AVFrame* decoded = av_frame_alloc();
  AVPacket* pkt = av_packet_alloc();
  auto picture = PixelBuffer::make(w, h);
  // Moves every packet the encoder has ready into the decoder and records the index of each frame
  // that comes out, so `out` grows in decoder output order.
  auto drain = [&](AVCodecContext* e) {
    while (avcodec_receive_packet(e, pkt) == 0) {
      avcodec_send_packet(dec, pkt);
      av_packet_unref(pkt);
      while (avcodec_receive_frame(dec, decoded) == 0) {
        out.push_back(readSyntheticFrameIndexFromLuma(decoded->data[0], decoded->width, decoded->height,
                                                      static_cast<std::size_t>(decoded->linesize[0])));
        av_frame_unref(decoded);
      }
    }
  };
  for (int i = 0; i < n; ++i) {
    drawSyntheticFrame(*picture, static_cast<std::uint64_t>(i));
    // The encoder may still hold the previous frame's buffer, so the frame is made writable before
    // it is overwritten.
    av_frame_make_writable(yuv);
    const std::uint8_t* src[4] = {picture->row(0), nullptr, nullptr, nullptr};
    const int srcStride[4] = {static_cast<int>(picture->stride()), 0, 0, 0};
    sws_scale(sws, src, srcStride, 0, h, yuv->data, yuv->linesize);
    yuv->pts = i;
    avcodec_send_frame(enc, yuv);
    drain(enc);
  }
  // A null frame flushes the encoder. Its last packets must reach the decoder before the null
  // packet flushes the decoder, or those frames would be lost.
  avcodec_send_frame(enc, nullptr);
  drain(enc);
  avcodec_send_packet(dec, nullptr);
  while (avcodec_receive_frame(dec, decoded) == 0) {
    out.push_back(readSyntheticFrameIndexFromLuma(decoded->data[0], decoded->width, decoded->height,
                                                  static_cast<std::size_t>(decoded->linesize[0])));
    av_frame_unref(decoded);
  }
  av_packet_free(&pkt);
  av_frame_free(&decoded);
  av_frame_free(&yuv);
  sws_freeContext(sws);
  avcodec_free_context(&dec);
  avcodec_free_context(&enc);
  return out;
}

// 40 frames at 640x360 must come back one for one, each with its own index in place.
TEST(SyntheticFrame, TheIndexSurvivesH264) {
  const int n = 40;
  auto indices = throughH264(640, 360, n);
  if (indices.empty()) GTEST_SKIP() << "no libx264 encoder in this libavcodec";
  ASSERT_EQ(indices.size(), static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) EXPECT_EQ(indices[static_cast<std::size_t>(i)], i) << "decoded frame " << i;
}

}  // namespace
}  // namespace cw::test

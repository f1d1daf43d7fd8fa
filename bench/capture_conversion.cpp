// The capture side's work per camera frame, on one core: a 1920 x 1080 frame as a webcam
// delivers it (YUYV, NV12, MJPEG) converted to BGRA, and the synthetic camera's frame drawn.
// MJPEG is decoded twice side by side: by the camera's converter (libjpeg-turbo's samples and
// our colour step) and by FFmpeg's decoder with libswscale, the path the converter took first;
// and reduced, as the camera decodes it while only a small preview needs the picture
// (TurboJPEG's 1/2, 1/4 and 1/8).
// The whole frame path must fit 30 fps on a two-core machine with encoding: each conversion
// should stay under 3 ms.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "platform/media/FrameConverter.h"
#include "platform/media/SyntheticFrame.h"
#include "tests/media/detail/CameraTestFrames.h"
#include "tests/media/detail/FfmpegMjpegDecoder.h"

namespace cw {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The synthetic picture with sensor-like noise of +-`noise` on every byte, so that MJPEG frames
// have a webcam's size (a hundred kilobytes and more) rather than the few tens a flat picture
// gives.
std::shared_ptr<PixelBuffer> cameraLikePicture(int noise) {
  auto picture = PixelBuffer::make(kWidth, kHeight);
  drawSyntheticFrame(*picture, 1234);
  std::uint32_t seed = 12345;
  for (int y = 0; y < kHeight; ++y) {
    std::uint8_t* row = picture->mutableRow(y);
    for (int x = 0; x < kWidth * 4; ++x) {
      if (x % 4 == 3) continue;
      seed = seed * 1664525u + 1013904223u;
      const int n = noise ? static_cast<int>(seed >> 8) % (2 * noise + 1) - noise : 0;
      row[x] = static_cast<std::uint8_t>(std::clamp(row[x] + n, 0, 255));
    }
  }
  return picture;
}

void convertFrame(benchmark::State& state, CameraPixelFormat format) {
  auto picture = cameraLikePicture(static_cast<int>(state.range(0)));
  // Quantiser 2: the fine quality webcams send.
  const std::vector<std::uint8_t> data = test::encodeCameraFrame(*picture, format, 2);
  FrameConverter convert(format, kWidth, kHeight);
  PixelBufferPool pool(kWidth, kHeight);
  for (auto _ : state) {
    auto out = pool.take();
    if (!convert.convert(data.data(), data.size(), 0, *out)) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(out->row(0));
  }
  state.counters["frame_bytes"] = static_cast<double>(data.size());
}

// The argument is the reduction's denominator (1: full size); noise 4, a well-lit room.
void BM_Mjpeg1080pReducedDecodeToBgra(benchmark::State& state) {
  const int reduction = static_cast<int>(state.range(0));
  auto picture = cameraLikePicture(4);
  const std::vector<std::uint8_t> data = test::encodeCameraFrame(*picture, CameraPixelFormat::mjpeg, 2);
  FrameConverter convert(CameraPixelFormat::mjpeg, kWidth, kHeight);
  const FrameSize size = convert.outputSize({kWidth / reduction, kHeight / reduction});
  PixelBufferPool pool(size.width, size.height);
  for (auto _ : state) {
    auto out = pool.take();
    if (!convert.convert(data.data(), data.size(), 0, *out)) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(out->row(0));
  }
  state.counters["width"] = size.width;
}

void BM_Yuyv1080pToBgra(benchmark::State& state) { convertFrame(state, CameraPixelFormat::yuyv); }
void BM_Nv12_1080pToBgra(benchmark::State& state) { convertFrame(state, CameraPixelFormat::nv12); }
void BM_Mjpeg1080pDecodeToBgra(benchmark::State& state) { convertFrame(state, CameraPixelFormat::mjpeg); }

void BM_Mjpeg1080pFfmpegDecodeToBgra(benchmark::State& state) {
  auto picture = cameraLikePicture(static_cast<int>(state.range(0)));
  const std::vector<std::uint8_t> data = test::encodeCameraFrame(*picture, CameraPixelFormat::mjpeg, 2);
  test::FfmpegMjpegDecoder ffmpeg;
  PixelBufferPool pool(kWidth, kHeight);
  for (auto _ : state) {
    auto out = pool.take();
    if (!ffmpeg.decode(data.data(), data.size(), *out)) state.SkipWithError("decoding failed");
    benchmark::DoNotOptimize(out->row(0));
  }
  state.counters["frame_bytes"] = static_cast<double>(data.size());
}

void BM_SyntheticFrame1080p(benchmark::State& state) {
  auto background = PixelBuffer::make(kWidth, kHeight);
  drawSyntheticBackground(*background);
  PixelBufferPool pool(kWidth, kHeight);
  std::uint64_t index = 0;
  for (auto _ : state) {
    auto out = pool.take();
    drawSyntheticFrame(*out, index++, *background);
    benchmark::DoNotOptimize(out->row(0));
  }
}

// The argument is the noise amplitude: 0 flat, 4 a well-lit room, 12 a dim and grainy one.
BENCHMARK(BM_Yuyv1080pToBgra)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nv12_1080pToBgra)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mjpeg1080pDecodeToBgra)->Arg(0)->Arg(4)->Arg(12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mjpeg1080pReducedDecodeToBgra)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mjpeg1080pFfmpegDecodeToBgra)->Arg(0)->Arg(4)->Arg(12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyntheticFrame1080p)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cw

BENCHMARK_MAIN();

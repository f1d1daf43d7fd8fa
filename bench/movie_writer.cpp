// The movie writer alone: BGRA to yuv420p conversion per frame, and the whole writer
// (conversion and x264 on two encoder threads, the process held to two cores) fed a camera's worth of frames as fast as it
// takes them. Target: it keeps up with 1920x1080 at 30 fps and 1280x720 at 60 fps, that is
// "ms_per_frame" below the frame period with no frame dropped; on a busy machine
// "cpu_ms_per_frame" (all threads) below two frame periods says the same for two idle cores.
//
//   build/bench/movie_writer --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/frame.h>
}

#include "bench/detail/CameraLikeFrames.h"
#include "bench/detail/TwoCores.h"
#include "bench/detail/WriterFeed.h"
#include "platform/media/FfmpegMovieWriter.h"
#include "platform/media/detail/BgraToYuv420.h"

namespace {

using namespace cw;

// The writer's conversion (our own pass where the CPU has AVX2) and libswscale's, which it
// replaces there.
void BM_ConvertBgraToYuv420(benchmark::State& state) {
  const int width = int(state.range(0));
  const int height = int(state.range(1));
  const bool libswscale = state.range(2) != 0;
  const auto frames = bench::cameraLikeFrames(width, height, 4);
  AVFrame* yuv = av_frame_alloc();
  yuv->format = 0;  // AV_PIX_FMT_YUV420P
  yuv->width = width;
  yuv->height = height;
  av_frame_get_buffer(yuv, 0);
  detail::BgraToYuv420 convert(libswscale ? detail::BgraToYuv420::Method::libswscale
                                          : detail::BgraToYuv420::Method::automatic);
  state.SetLabel(convert.usesOwnPass() ? "own AVX2 pass" : "libswscale");
  std::size_t i = 0;
  for (auto _ : state) {
    convert(*frames[i++ % frames.size()], yuv->data, yuv->linesize, width, height);
    benchmark::DoNotOptimize(yuv->data[0][0]);
  }
  av_frame_free(&yuv);
}
BENCHMARK(BM_ConvertBgraToYuv420)
    ->Args({1920, 1080, 0})
    ->Args({1280, 720, 0})
    ->Args({1920, 1080, 1})
    ->Args({1280, 720, 1})
    ->ArgNames({"w", "h", "libswscale"})
    ->Unit(benchmark::kMillisecond);

// Ten seconds of frames at the camera's rate, appended as soon as the writer takes them;
// wall time per frame is what the writer can sustain.
void BM_WriterKeepsUp(benchmark::State& state) {
  const int width = int(state.range(0));
  const int height = int(state.range(1));
  const int fps = int(state.range(2));
  const int count = fps * 10;
  const auto frames = bench::cameraLikeFrames(width, height, 16);
  double seconds = 0;
  double cpuSeconds = 0;
  std::uint64_t dropped = 0;
  for (auto _ : state) {
    FfmpegMovieWriter::Options options;
    options.encoderThreads = 2;
    const bench::WriterFeed run = bench::feedWriter(frames, {width, height, fps, count}, options);
    if (!run.error.empty()) {
      state.SkipWithError(run.error.c_str());
      break;
    }
    seconds += run.seconds;
    cpuSeconds += run.cpuSeconds;
    dropped += run.dropped;
  }
  const double frames_written = double(state.iterations()) * count;
  state.counters["ms_per_frame"] = seconds * 1000.0 / frames_written;
  state.counters["budget_ms"] = 1000.0 / fps;
  // All threads together: below two budgets, two idle cores keep up whatever else runs now.
  state.counters["cpu_ms_per_frame"] = cpuSeconds * 1000.0 / frames_written;
  state.counters["sustained_fps"] = frames_written / seconds;
  state.counters["dropped"] = double(dropped);
}
BENCHMARK(BM_WriterKeepsUp)
    ->Args({1920, 1080, 30})
    ->Args({1280, 720, 60})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench::pinToTwoCores();  // before any thread starts, so every thread inherits it
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

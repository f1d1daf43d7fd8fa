// The movie writer alone: BGRA to yuv420p conversion per frame, and the whole writer
// (conversion and x264 on two encoder threads, the process held to two cores) fed a camera's worth of frames as fast as it
// takes them. Target: it keeps up with 1920x1080 at 30 fps and 1280x720 at 60 fps, that is
// "ms_per_frame" below the frame period with no frame dropped; on a busy machine
// "cpu_ms_per_frame" (all threads) below two frame periods says the same for two idle cores.
//
//   build/bench/movie_writer --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <random>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "platform/media/FfmpegMovieWriter.h"
#include "platform/media/detail/BgraToYuv420.h"

namespace {

using namespace cw;

// Frames like a camera's: a gradient that drifts, sensor noise, a few hard edges.
std::vector<std::shared_ptr<PixelBuffer>> cameraFrames(int width, int height, int count) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> noise(-6, 6);
  std::vector<std::shared_ptr<PixelBuffer>> frames;
  for (int f = 0; f < count; ++f) {
    auto frame = PixelBuffer::make(width, height);
    for (int y = 0; y < height; ++y) {
      std::uint8_t* p = frame->mutableRow(y);
      for (int x = 0; x < width; ++x, p += 4) {
        const int base = (x + y + f * 4) * 255 / (width + height);
        const bool block = ((x / 96 + y / 96 + f / 8) % 5) == 0;
        const int v = std::clamp((block ? 230 : base) + noise(random), 0, 255);
        p[0] = std::uint8_t(v);
        p[1] = std::uint8_t(std::clamp(v + 20, 0, 255));
        p[2] = std::uint8_t(255 - v);
        p[3] = 255;
      }
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

void BM_ConvertBgraToYuv420(benchmark::State& state) {
  const int width = int(state.range(0));
  const int height = int(state.range(1));
  const auto frames = cameraFrames(width, height, 4);
  AVFrame* yuv = av_frame_alloc();
  yuv->format = 0;  // AV_PIX_FMT_YUV420P
  yuv->width = width;
  yuv->height = height;
  av_frame_get_buffer(yuv, 0);
  detail::BgraToYuv420 convert;
  std::size_t i = 0;
  for (auto _ : state) {
    convert(*frames[i++ % frames.size()], yuv->data, yuv->linesize, width, height);
    benchmark::DoNotOptimize(yuv->data[0][0]);
  }
  av_frame_free(&yuv);
}
BENCHMARK(BM_ConvertBgraToYuv420)->Args({1920, 1080})->Args({1280, 720})->Unit(benchmark::kMillisecond);

// Two cores for the whole run: the last two this process may use (the first ones are the
// ones other measurements tend to claim).
void pinToTwoCores() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) <= 2) return;
  cpu_set_t two;
  CPU_ZERO(&two);
  int taken = 0;
  for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && taken < 2; --cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &two);
      ++taken;
    }
  }
  sched_setaffinity(0, sizeof two, &two);
}

// CPU seconds of every thread of the process so far.
double processCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Ten seconds of frames at the camera's rate, appended as soon as the writer takes them;
// wall time per frame is what the writer can sustain.
void BM_WriterKeepsUp(benchmark::State& state) {
  const int width = int(state.range(0));
  const int height = int(state.range(1));
  const int fps = int(state.range(2));
  const int count = fps * 10;
  const auto frames = cameraFrames(width, height, 16);
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  double seconds = 0;
  double cpuSeconds = 0;
  std::uint64_t dropped = 0;
  int run = 0;
  for (auto _ : state) {
    const auto file = folder / ("cw-bench-writer-" + std::to_string(::getpid()) + "-" + std::to_string(run++) + ".mov");
    std::string error;
    FfmpegMovieWriter::Options options;
    options.encoderThreads = 2;
    auto writer = FfmpegMovieWriter::create(file, error, options);
    if (!writer) {
      state.SkipWithError(error.c_str());
      break;
    }
    writer->addVideoInput({width, height, std::int64_t(width) * height * 6, fps});
    if (!writer->startWriting()) {
      state.SkipWithError(writer->errorDescription().c_str());
      break;
    }
    const HostTime t0 = hostTimeNow();
    writer->startSession(t0);
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processCpuSeconds();
    for (int i = 0; i < count; ++i) {
      while (!writer->isReadyForMoreMediaData(MovieTrack::video)) std::this_thread::sleep_for(std::chrono::microseconds(200));
      writer->appendVideo(frames[std::size_t(i) % frames.size()], t0 + HostTime(i) * 1'000'000'000 / fps);
    }
    std::promise<void> done;
    writer->finishWriting([&] { done.set_value(); });
    done.get_future().wait();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpuSeconds += processCpuSeconds() - cpuStart;
    dropped += writer->videoFramesDropped();
    std::filesystem::remove(file);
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
  pinToTwoCores();  // before any thread starts, so every thread inherits it
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

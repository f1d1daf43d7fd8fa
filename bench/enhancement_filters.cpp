// The enhancement filter chain per camera frame: the studio preset (smoothing 0.4, brightness
// 0.15, contrast 1.1, saturation 1.15, temperature 0.1, sharpening 0.25) on 1920x1080 and
// 1280x720 BGRA frames at 1, 2 and 4 threads, and, in the same run on the same frames,
// libavfilter doing the equivalent chain (gblur blended into the picture, eq, colortemperature,
// unsharp; vignette in the "+vignette" rows) with as many slice threads.
// Targets: 1080p studio at most 2.9 ms median on one thread (quiet machine); at least 50 times
// faster than the libavfilter chain on the same threads.
//
// Reported counters: median_ms and min_ms (wall time per frame; the minimum is the steadier
// figure on a busy machine). The closing table gives each pair's
// medians and their ratio. `--benchmark_filter=Ours` runs our side alone; `--target=AVX2` (or
// another instruction set this CPU has) runs our kernels on it rather than on the best.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "app/capture/enhancement/CameraPreset.h"
#include "app/capture/enhancement/VideoProcessor.h"
#include "platform/media/filters/FilterKernels.h"

namespace {

using namespace cw;

using Key = std::tuple<int, int, int, bool>;  // width, height, threads, vignette
std::map<Key, double> gOurs;
std::map<Key, double> gTheirs;

constexpr float kVignette = 0.5f;

VideoProcessor::Snapshot studio(bool vignette) {
  VideoProcessor::Snapshot s(*presetValues(CameraPreset::studio));
  s.vignette = vignette ? kVignette : 0.0f;
  return s;
}

// A camera-like picture: soft gradients with sensor noise.
PixelBufferRef cameraFrame(int w, int h) {
  auto frame = PixelBuffer::make(w, h);
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> noise(-6, 6);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = frame->mutableRow(y);
    for (int x = 0; x < w; ++x) {
      const int base = 60 + 120 * x / w + 40 * y / h;
      row[4 * x + 0] = static_cast<std::uint8_t>(std::clamp(base - 20 + noise(rng), 0, 255));
      row[4 * x + 1] = static_cast<std::uint8_t>(std::clamp(base + noise(rng), 0, 255));
      row[4 * x + 2] = static_cast<std::uint8_t>(std::clamp(base + 25 + noise(rng), 0, 255));
      row[4 * x + 3] = 255;
    }
  }
  return frame;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_Ours(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  const int threads = static_cast<int>(state.range(2));
  const bool vignette = state.range(3) != 0;
  const PixelBufferRef frame = cameraFrame(w, h);
  const VideoProcessor::Snapshot s = studio(vignette);
  VideoProcessor processor(threads);
  benchmark::DoNotOptimize(processor.process(frame, s));  // starts the threads, fills the pool
  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    PixelBufferRef out = processor.process(frame, s);
    benchmark::DoNotOptimize(out);
    ms.push_back(millisecondsSince(start));
  }
  state.counters["median_ms"] = median(ms);
  state.counters["min_ms"] = *std::min_element(ms.begin(), ms.end());
  gOurs[{w, h, threads, vignette}] = median(ms);
  state.SetLabel(filters::activeFilterTargetName());
}

// The equivalent chain in libavfilter, BGRA in and out.
class AvChain {
 public:
  AvChain(int w, int h, int threads, bool vignette) {
    graph_ = avfilter_graph_alloc();
    graph_->nb_threads = threads;
    graph_->thread_type = AVFILTER_THREAD_SLICE;
    const VideoProcessor::Snapshot s = studio(vignette);
    char args[256];
    std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=bgra:time_base=1/30:pixel_aspect=1/1", w, h);
    ok_ = avfilter_graph_create_filter(&src_, avfilter_get_by_name("buffer"), "in", args, nullptr, graph_) >= 0 &&
          avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                       graph_) >= 0;
    if (!ok_) return;
    const enum AVPixelFormat formats[] = {AV_PIX_FMT_BGRA, AV_PIX_FMT_NONE};
    av_opt_set_int_list(sink_, "pix_fmts", formats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN);
    // The unsharp mask of the same reach as our sigma 2h blur (radius 2: 5 x 5).
    char chain[512];
    std::snprintf(chain, sizeof chain,
                  "split[a][b];[b]gblur=sigma=%g[blurred];[blurred][a]blend=all_mode=normal:all_opacity=%g,"
                  "eq=brightness=%g:contrast=%g:saturation=%g,colortemperature=temperature=%g,"
                  "unsharp=5:5:%g:5:5:%g%s",
                  2 * s.skinSmoothing, s.skinSmoothing, s.brightness, s.contrast, s.saturation,
                  6500 - 3000 * s.temperature, s.sharpening, s.sharpening, vignette ? ",vignette=angle=PI/4" : "");
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    outputs->name = av_strdup("in");
    outputs->filter_ctx = src_;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink_;
    ok_ = avfilter_graph_parse_ptr(graph_, chain, &inputs, &outputs, nullptr) >= 0 &&
          avfilter_graph_config(graph_, nullptr) >= 0;
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    out_ = av_frame_alloc();
  }
  ~AvChain() {
    av_frame_free(&out_);
    avfilter_graph_free(&graph_);
  }
  [[nodiscard]] bool ok() const { return ok_; }

  // One frame through the graph; false when it gave none back.
  bool run(AVFrame* in) {
    in->pts = pts_++;
    if (av_buffersrc_add_frame_flags(src_, in, AV_BUFFERSRC_FLAG_KEEP_REF) < 0) return false;
    const bool got = av_buffersink_get_frame(sink_, out_) >= 0;
    av_frame_unref(out_);
    return got;
  }

 private:
  AVFilterGraph* graph_ = nullptr;
  AVFilterContext* src_ = nullptr;
  AVFilterContext* sink_ = nullptr;
  AVFrame* out_ = nullptr;
  std::int64_t pts_ = 0;
  bool ok_ = false;
};

void BM_Libavfilter(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  const int threads = static_cast<int>(state.range(2));
  const bool vignette = state.range(3) != 0;
  const PixelBufferRef frame = cameraFrame(w, h);
  AVFrame* in = av_frame_alloc();
  in->format = AV_PIX_FMT_BGRA;
  in->width = w;
  in->height = h;
  av_frame_get_buffer(in, 64);
  for (int y = 0; y < h; ++y) std::memcpy(in->data[0] + y * in->linesize[0], frame->row(y), 4 * std::size_t(w));
  AvChain chain(w, h, threads, vignette);
  if (!chain.ok() || !chain.run(in)) {
    state.SkipWithError("libavfilter graph failed");
    av_frame_free(&in);
    return;
  }
  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!chain.run(in)) {
      state.SkipWithError("libavfilter gave no frame");
      break;
    }
    ms.push_back(millisecondsSince(start));
  }
  state.counters["median_ms"] = median(ms);
  if (!ms.empty()) state.counters["min_ms"] = *std::min_element(ms.begin(), ms.end());
  gTheirs[{w, h, threads, vignette}] = median(ms);
  av_frame_free(&in);
}

void sizes(benchmark::internal::Benchmark* b) {
  for (bool vignette : {false, true})
    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{1280, 720}, std::pair{640, 360}})
      for (int threads : {1, 2, 4}) b->Args({w, h, threads, vignette ? 1 : 0});
  b->ArgNames({"w", "h", "threads", "vignette"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Ours)->Apply(sizes)->MinTime(1.0);
BENCHMARK(BM_Libavfilter)->Apply(sizes)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  av_log_set_level(AV_LOG_ERROR);
  benchmark::Initialize(&argc, argv);
  // --target=NAME: our kernels on that instruction set (one the machine has) instead of the best.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--target=", 0) != 0) continue;
    bool found = false;
    for (const std::int64_t t : cw::filters::filterTargets())
      if (cw::filters::filterTargetName(t) == arg.substr(9)) {
        cw::filters::forceFilterTarget(t);
        found = true;
      }
    if (!found) {
      std::fprintf(stderr, "no instruction set %s here\n", arg.substr(9).c_str());
      return 1;
    }
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    --i;
  }
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("our kernels: %s\n", cw::filters::activeFilterTargetName().c_str());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\n%-22s %8s %12s %16s %8s\n", "frame", "threads", "ours_ms", "libavfilter_ms", "ratio");
  for (const auto& [key, ours] : gOurs) {
    const auto [w, h, threads, vignette] = key;
    const auto theirs = gTheirs.find(key);
    char name[32];
    std::snprintf(name, sizeof name, "%dx%d%s", w, h, vignette ? " +vignette" : "");
    if (theirs == gTheirs.end()) {
      std::printf("%-22s %8d %12.3f %16s %8s\n", name, threads, ours, "-", "-");
    } else {
      std::printf("%-22s %8d %12.3f %16.3f %8.1f\n", name, threads, ours, theirs->second, theirs->second / ours);
    }
  }
  return 0;
}

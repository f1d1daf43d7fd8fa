// Painting cost of the floating teleprompter panel: 1000 x 200 logical pixels at device-pixel
// ratio 2, a 10,000-word script scrolling. Targets: a steady-state frame at most 2 ms median on
// one core (run under `taskset -c 0`); the first layout of the script at most 50 ms; no growth
// of allocations across frames. BM_EyelineFrame: the same with the eyeline on, a 1920x1080
// camera frame behind the text and a new one every 1/30 s of the benchmark's clock; the
// frames that bring a new camera picture repaint the whole view, as its publication asks.
// Target: at most 2 ms median.
//
// Reported counters: median_ms (per frame: the painting thread's CPU time, the CPU time of
// every thread, as Qt hands parts of large image draws to its thread pool, and wall time),
// allocs_per_frame (operator new calls per frame), live_bytes_growth (bytes held through
// operator new after the frames less before), rss_growth_kib. BM_EyelineFrame's time is
// every thread's CPU time.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <new>
#include <numeric>
#include <random>
#include <tuple>
#include <vector>

#include "app/capture/qt/PreviewFrameSource.h"
#include "app/model/TeleprompterModel.h"
#include "app/teleprompter/qt/TeleprompterPanelView.h"
#include "platform/foundation/VirtualScheduler.h"
#include "platform/media/SyntheticFrame.h"
#include "platform/ui/ResolvedFont.h"
#include "platform/ui/TextLayoutCache.h"
#include "tests/fakes/FakeFontLookup.h"
#include "tests/fakes/FakeScreenProvider.h"

// ---- Counting every operator new of the process (Qt's included) ----
namespace {
std::atomic<std::uint64_t> gAllocations{0};
std::atomic<std::int64_t> gLiveBytes{0};

void* counted(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  gLiveBytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  return p;
}
void released(void* p) noexcept {
  if (!p) return;
  gLiveBytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}
}  // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return counted(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return counted(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { released(p); }
void operator delete[](void* p) noexcept { released(p); }
void operator delete(void* p, std::size_t) noexcept { released(p); }
void operator delete[](void* p, std::size_t) noexcept { released(p); }

namespace {

using namespace cw;

Duration secs(double s) { return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s)); }

std::string words(std::size_t count) {
  static const char* kWords[] = {"camera", "lens", "script", "presenter", "reads", "the", "line", "while",
                                 "looking", "into", "a", "teleprompter", "under", "notch", "speech", "scrolls"};
  std::mt19937 rng(7);
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    out += kWords[rng() % 16];
    out += (i % 60 == 59) ? '\n' : ' ';
  }
  return out;
}

double threadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Every thread's: Qt's raster engine hands parts of large image draws to its thread pool.
double processSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

long rssKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The camera pictures behind the text: the synthetic camera's, handed out in turn as a camera
// delivers them.
class CameraFrames final : public PreviewFrameSource {
 public:
  CameraFrames(int width, int height, int count) {
    auto background = PixelBuffer::make(width, height);
    drawSyntheticBackground(*background);
    for (int i = 0; i < count; ++i) {
      auto frame = PixelBuffer::make(width, height);
      drawSyntheticFrame(*frame, std::uint64_t(i), *background);
      frames_.push_back(std::move(frame));
    }
  }
  [[nodiscard]] CameraImageRef currentFrame() const override { return current_; }
  [[nodiscard]] Publisher<Unit> changes() const override { return changed_.publisher(); }
  void next() {
    changed_.send(Unit{});
    current_ = frames_[next_++ % frames_.size()];
  }

 private:
  std::vector<CameraImageRef> frames_;
  std::size_t next_ = 0;
  CameraImageRef current_;
  Subject<Unit> changed_;
};

struct Panel {
  std::unique_ptr<Preferences> prefs = Preferences::inMemory();
  test::FakeScreenProvider screens;
  test::FakeFontLookup fonts;
  VirtualScheduler main;
  std::unique_ptr<TeleprompterModel> model;
  std::unique_ptr<TeleprompterPanelView> view;
  QImage target{2000, 400, QImage::Format_ARGB32_Premultiplied};

  explicit Panel(const std::string& script, const PreviewFrameSource* preview = nullptr) {
    screens.screenList = {test::FakeScreenProvider::plain(1920, 1080)};
    model = std::make_unique<TeleprompterModel>(*prefs, screens, fonts, main);
    model->setNotchPanelWidth(1000);
    model->setNotchPanelHeight(228);
    model->setScript(script);
    model->setSpeed(60);  // three times the default: a tile of new text every 256 frames
    target.setDevicePixelRatio(2);
    view = std::make_unique<TeleprompterPanelView>(TeleprompterViewServices{*model, preview, main, main, fonts});
    view->resize(1000, 200);
    view->sync();
  }
  void play() {
    model->togglePlayPause();
    main.advance(secs(model->startDelaySeconds()()));
    main.runUntilIdle();
  }
  // What a frame of the scroll schedule repaints (the strip keeps its pixels), or everything.
  void frame(bool whole) {
    if (whole)
      view->render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
    else
      view->render(&target, QPoint(), QRegion(0, 0, 1000, 164), QWidget::DrawChildren);
  }
};

const std::string& script() {
  static const std::string s = words(10000);
  return s;
}

void steadyFrames(benchmark::State& state, bool whole) {
  Panel panel(script());
  panel.play();
  for (int i = 0; i < 120; ++i) {  // warm: glyph caches, first tiles, the layer
    panel.main.advance(secs(1.0 / 60));
    panel.frame(whole);
  }
  std::vector<double> cpu, process, wall;
  cpu.reserve(100000);
  process.reserve(100000);
  wall.reserve(100000);
  const std::uint64_t allocationsBefore = gAllocations.load();
  const std::int64_t liveBefore = gLiveBytes.load();
  const long rssBefore = rssKiB();
  for (auto _ : state) {
    panel.main.advance(secs(1.0 / 60));
    const double c0 = threadSeconds();
    const double p0 = processSeconds();
    const auto w0 = std::chrono::steady_clock::now();
    panel.frame(whole);
    const auto w1 = std::chrono::steady_clock::now();
    const double c1 = threadSeconds();
    process.push_back(processSeconds() - p0);
    cpu.push_back(c1 - c0);
    wall.push_back(std::chrono::duration<double>(w1 - w0).count());
    state.SetIterationTime(c1 - c0);
  }
  const auto frames = static_cast<double>(cpu.size());
  const double allocations = static_cast<double>(gAllocations.load() - allocationsBefore);
  const double liveGrowth = static_cast<double>(gLiveBytes.load() - liveBefore);
  const long rssGrowth = rssKiB() - rssBefore;
  auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  auto maximum = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
  state.counters["median_cpu_ms"] = median(cpu) * 1e3;
  state.counters["median_process_cpu_ms"] = median(process) * 1e3;
  state.counters["median_wall_ms"] = median(wall) * 1e3;
  state.counters["max_cpu_ms"] = maximum(cpu) * 1e3;
  state.counters["allocs_per_frame"] = allocations / frames;
  state.counters["live_bytes_growth"] = liveGrowth;
  state.counters["rss_growth_kib"] = static_cast<double>(rssGrowth);
  state.counters["offset_pt"] = panel.view->currentOffset(panel.main.now());
}

void BM_ScrollFrame(benchmark::State& state) { steadyFrames(state, false); }
void BM_WholeFrame(benchmark::State& state) { steadyFrames(state, true); }

void BM_EyelineFrame(benchmark::State& state) {
  constexpr double kPaintInterval = 1.0 / 60;   // seconds, the scroll schedule's
  constexpr double kCameraInterval = 1.0 / 30;  // seconds, the camera's
  CameraFrames camera(1920, 1080, 4);
  Panel panel(script(), &camera);
  panel.model->setEyelineEnabled(true);
  panel.view->sync();
  panel.play();
  double nextCamera = 0;
  double clock = 0;
  // One painted frame: a new camera picture when one is due (then all of the view).
  auto frame = [&] {
    panel.main.advance(secs(kPaintInterval));
    clock += kPaintInterval;
    const bool newPicture = clock >= nextCamera;
    if (newPicture) {
      camera.next();
      nextCamera += kCameraInterval;
    }
    const double c0 = threadSeconds();
    const double p0 = processSeconds();
    const auto w0 = std::chrono::steady_clock::now();
    panel.frame(newPicture);
    return std::tuple{newPicture, threadSeconds() - c0, processSeconds() - p0,
                      std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count()};
  };
  for (int i = 0; i < 120; ++i) frame();  // warm
  std::vector<double> cpu, process, wall, newPictureProcess, samePictureProcess;
  for (auto* v : {&cpu, &process, &wall, &newPictureProcess, &samePictureProcess}) v->reserve(100000);
  for (auto _ : state) {
    const auto [newPicture, c, p, w] = frame();
    cpu.push_back(c);
    process.push_back(p);
    wall.push_back(w);
    (newPicture ? newPictureProcess : samePictureProcess).push_back(p);
    state.SetIterationTime(p);
  }
  auto median = [](std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  state.counters["median_cpu_ms"] = median(cpu) * 1e3;  // the painting thread alone
  state.counters["median_process_cpu_ms"] = median(process) * 1e3;
  state.counters["median_wall_ms"] = median(wall) * 1e3;
  state.counters["new_picture_median_process_cpu_ms"] = median(newPictureProcess) * 1e3;
  state.counters["same_picture_median_process_cpu_ms"] = median(samePictureProcess) * 1e3;
  state.counters["mean_process_cpu_ms"] =
      std::accumulate(process.begin(), process.end(), 0.0) / static_cast<double>(std::max<std::size_t>(process.size(), 1)) * 1e3;
  state.counters["max_process_cpu_ms"] = *std::max_element(process.begin(), process.end()) * 1e3;
}

// The layout of the whole script from nothing, as after a new script or font.
void BM_FirstLayout(benchmark::State& state) {
  QFont font = namedFontAt("Helvetica Neue", 15, QFont::DemiBold, test::FakeFontLookup()).font;
  double height = 0;
  std::size_t lines = 0;
  for (auto _ : state) {
    TextLayoutCache text;
    text.update(script(), font, 10, 45, 1000, 6);
    height = text.height();
    lines = text.lineCount();
  }
  state.counters["text_height_pt"] = height;
  state.counters["lines"] = static_cast<double>(lines);
}

// A new script's first frame in a view: its layout, the first tiles and the layer.
void BM_FirstFrame(benchmark::State& state) {
  Panel panel("");
  panel.frame(true);
  int round = 0;
  for (auto _ : state) {
    // A script of its own each round, so nothing of an earlier layout is reused.
    const std::string next = script() + " round" + std::to_string(round++);
    const double c0 = threadSeconds();
    panel.model->setScript(next);
    panel.view->sync();
    panel.frame(true);
    state.SetIterationTime(threadSeconds() - c0);
  }
}

}  // namespace

// Two lengths of run: what is held after the frames must not grow with their number.
BENCHMARK(BM_ScrollFrame)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollFrame)->UseManualTime()->Iterations(12000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeFrame)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EyelineFrame)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

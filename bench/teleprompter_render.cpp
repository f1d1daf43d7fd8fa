// Painting cost of the floating teleprompter panel: 1000 x 200 logical pixels at device-pixel
// ratio 2, a 10,000-word script scrolling. Targets: a steady-state frame at most 2 ms median on
// one core (run under `taskset -c 0`); the first layout of the script at most 50 ms; no growth
// of allocations across frames.
//
// Reported counters: median_ms (per frame, thread CPU time and wall time), allocs_per_frame
// (operator new calls per frame), live_bytes_growth (bytes held through operator new after the
// frames less before), rss_growth_kib.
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
#include <random>
#include <vector>

#include "app/model/TeleprompterModel.h"
#include "app/teleprompter/qt/TeleprompterPanelView.h"
#include "platform/foundation/VirtualScheduler.h"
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

long rssKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Panel {
  std::unique_ptr<Preferences> prefs = Preferences::inMemory();
  test::FakeScreenProvider screens;
  test::FakeFontLookup fonts;
  VirtualScheduler main;
  std::unique_ptr<TeleprompterModel> model;
  std::unique_ptr<TeleprompterPanelView> view;
  QImage target{2000, 400, QImage::Format_ARGB32_Premultiplied};

  explicit Panel(const std::string& script) {
    screens.screenList = {test::FakeScreenProvider::plain(1920, 1080)};
    model = std::make_unique<TeleprompterModel>(*prefs, screens, fonts, main);
    model->setNotchPanelWidth(1000);
    model->setNotchPanelHeight(228);
    model->setScript(script);
    model->setSpeed(60);  // three times the default: a tile of new text every 256 frames
    target.setDevicePixelRatio(2);
    view = std::make_unique<TeleprompterPanelView>(TeleprompterViewServices{*model, nullptr, main, main, fonts});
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
  std::vector<double> cpu, wall;
  cpu.reserve(100000);
  wall.reserve(100000);
  const std::uint64_t allocationsBefore = gAllocations.load();
  const std::int64_t liveBefore = gLiveBytes.load();
  const long rssBefore = rssKiB();
  for (auto _ : state) {
    panel.main.advance(secs(1.0 / 60));
    const double c0 = threadSeconds();
    const auto w0 = std::chrono::steady_clock::now();
    panel.frame(whole);
    const auto w1 = std::chrono::steady_clock::now();
    const double c1 = threadSeconds();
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
  state.counters["median_wall_ms"] = median(wall) * 1e3;
  state.counters["max_cpu_ms"] = maximum(cpu) * 1e3;
  state.counters["allocs_per_frame"] = allocations / frames;
  state.counters["live_bytes_growth"] = liveGrowth;
  state.counters["rss_growth_kib"] = static_cast<double>(rssGrowth);
  state.counters["offset_pt"] = panel.view->currentOffset(panel.main.now());
}

void BM_ScrollFrame(benchmark::State& state) { steadyFrames(state, false); }
void BM_WholeFrame(benchmark::State& state) { steadyFrames(state, true); }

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

// Main-thread cost of one model assignment while five 20,000-word script slots are stored
// in the file-backed preferences. Target: at most 20 microseconds per assignment; the file
// write runs on the preferences' own thread.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "app/model/TeleprompterModel.h"
#include "platform/foundation/VirtualScheduler.h"
#include "tests/fakes/FakeFontLookup.h"
#include "tests/fakes/FakeScreenProvider.h"

namespace {

namespace fs = std::filesystem;

std::string words(std::size_t count, unsigned seed) {
  static const char* kWords[] = {"camera", "lens", "script", "presenter", "reads", "the", "line", "while",
                                 "looking", "into", "a", "teleprompter", "under", "notch", "speech", "scrolls"};
  std::mt19937 rng(seed);
  std::string out;
  out.reserve(count * 8);
  for (std::size_t i = 0; i < count; ++i) {
    out += kWords[rng() % 16];
    out += (i % 12 == 11) ? '\n' : ' ';
  }
  return out;
}

struct Setup {
  fs::path dir = fs::temp_directory_path() / ("cw-bench-" + std::to_string(::getpid()));
  std::unique_ptr<cw::Preferences> prefs;
  cw::test::FakeScreenProvider screens;
  cw::test::FakeFontLookup fonts;
  cw::VirtualScheduler main;
  std::unique_ptr<cw::TeleprompterModel> model;

  Setup() {
    fs::create_directories(dir);
    prefs = cw::Preferences::openFile(dir / "preferences.json");
    screens.screenList = {cw::test::FakeScreenProvider::withHousing(1512, 982, 200, 32)};
    model = std::make_unique<cw::TeleprompterModel>(*prefs, screens, fonts, main);
    for (int i = 0; i < cw::kScriptSlotCount; ++i) {
      model->setSlotText(words(20000, static_cast<unsigned>(i)), i);
      model->saveSlot(i);
    }
    prefs->flush();
  }
  ~Setup() {
    model.reset();
    prefs.reset();
    fs::remove_all(dir);
  }
};

void BM_AssignSpeed(benchmark::State& state) {
  Setup s;
  double v = 20;
  for (auto _ : state) {
    s.model->setSpeed(v);
    v = v == 20 ? 21 : 20;
  }
  state.counters["file_writes"] = static_cast<double>(s.prefs->writeCount());
}
BENCHMARK(BM_AssignSpeed)->Unit(benchmark::kMicrosecond);

// A clamped setting: two deliveries and two writes.
void BM_AssignClampedPadding(benchmark::State& state) {
  Setup s;
  for (auto _ : state) s.model->setSidePadding(200);
}
BENCHMARK(BM_AssignClampedPadding)->Unit(benchmark::kMicrosecond);

// Font choice: the recent-font list is read, sanitised and written.
void BM_AssignFontName(benchmark::State& state) {
  Setup s;
  const char* names[] = {"Menlo", "Georgia"};
  int i = 0;
  for (auto _ : state) s.model->setFontName(names[i++ & 1]);
}
BENCHMARK(BM_AssignFontName)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

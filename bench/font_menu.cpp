// The Font tab on a machine with many fonts: 2,000 real fonts beside the system's, listed by
// fontconfig from a private configuration (FONTCONFIG_FILE), drawn by Qt's offscreen
// platform through the same fontconfig. The fonts are renamed copies of DejaVu Sans cut down
// to ASCII, written once by bench/detail/make_many_fonts.py (Debian's python3-fonttools) into
// the folder beside this program (or --fonts-dir=DIR), and their cache is built by fc-cache
// before anything is timed, as a desktop's is. Everything else is the application's own: the
// settings window's tab makers (with the real fontconfig font list and lookup), the
// teleprompter model over the real lookup, the tab and its menu.
//
// Targets with 2,000 fonts: the tab opens in under 50 ms, a choice takes under 20 ms.
//   BM_OpenTabFirst  the first open in a run: fonts listed, tab built, shown and painted
//   BM_OpenTabAgain  a later open, the listed fonts kept
//   BM_ChooseFont    a font of "All Fonts" chosen: the model's write and the menu rebuilt
//   BM_OpenMenu      the menu's list shown and painted, then closed (first_ms: the first time
//                    in the run, when Qt loads the faces it draws)
// Times are the main thread's CPU time (manual time); wall_ms beside them.
//
//   taskset -c 0,1 build/bench/font_menu [--fonts-dir=DIR] [--font-count=N]
#include <benchmark/benchmark.h>
#include <time.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/model/TeleprompterModel.h"
#include "app/settings/FontCatalog.h"
#include "app/settings/qt/SettingsTabFactory.h"
#include "app/settings/qt/TextTab.h"
#include "platform/foundation/FontLookup.h"
#include "platform/foundation/FontSource.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/VirtualScheduler.h"
#include "tests/fakes/FakeScreenProvider.h"
#include "tests/fakes/qt/SettingsRig.h"

namespace fs = std::filesystem;

namespace cw {
namespace {

double threadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The application's side of the tab: its model with the real lookup, as the application
// makes it, and the settings window's other shared objects (fakes no tab here uses).
struct App {
  std::unique_ptr<Preferences> prefs = Preferences::inMemory();
  test::FakeScreenProvider screens;
  std::unique_ptr<FontLookup> modelFonts = makeFontconfigLookup();
  VirtualScheduler main;
  std::unique_ptr<TeleprompterModel> model;
  test::SettingsRig rig;
  std::unique_ptr<SettingsServices> services;
  App() {
    screens.screenList = {test::FakeScreenProvider::plain(1440, 900)};
    model = std::make_unique<TeleprompterModel>(*prefs, screens, *modelFonts, main);
    // As the teleprompter's first paint does before anyone opens the settings.
    (void)modelFonts->canCreateFont(model->fontName()());
    services = std::make_unique<SettingsServices>(SettingsServices{*model, *rig.recordingModel, *rig.extensionManager,
                                                                   *rig.remoteServer, *rig.updateChecker,
                                                                   *rig.midiManager, rig.notifications, rig.picker});
  }
};

App& app() {
  static App* a = new App;
  return *a;
}

// The settings window's tab makers, made once per window: the font list and lookup with them.
struct Window {
  SettingsTabFactory tabs = defaultSettingsTabs();
  Subject<Unit> hidden;
  std::unique_ptr<TextTab> open() {
    return std::unique_ptr<TextTab>(
        static_cast<TextTab*>(tabs.make(NavItem::text, SettingsTabContext{*app().services, hidden.publisher()})));
  }
};

void showAndPaint(QWidget& w) {
  w.show();
  QApplication::processEvents();
  w.repaint();
}

void report(benchmark::State& state, const std::vector<double>& wall) {
  double sum = 0;
  for (double w : wall) sum += w;
  state.counters["wall_ms"] = wall.empty() ? 0 : sum / static_cast<double>(wall.size()) * 1e3;
  state.counters["fonts"] = static_cast<double>(FontCatalog(makeFontconfigSource()).availableFonts().size());
}

void BM_OpenTabFirst(benchmark::State& state) {
  std::vector<double> wall;
  for (auto _ : state) {
    const double c0 = threadSeconds(), w0 = wallSeconds();
    Window window;
    auto tab = window.open();
    tab->resize(600, 500);
    showAndPaint(*tab);
    state.SetIterationTime(threadSeconds() - c0);
    wall.push_back(wallSeconds() - w0);
  }
  report(state, wall);
}

void BM_OpenTabAgain(benchmark::State& state) {
  Window window;
  window.open()->show();  // the fonts are listed the first time
  std::vector<double> wall;
  for (auto _ : state) {
    const double c0 = threadSeconds(), w0 = wallSeconds();
    auto tab = window.open();
    tab->resize(600, 500);
    showAndPaint(*tab);
    state.SetIterationTime(threadSeconds() - c0);
    wall.push_back(wallSeconds() - w0);
  }
  report(state, wall);
}

void BM_ChooseFont(benchmark::State& state) {
  Window window;
  auto tab = window.open();
  tab->resize(600, 500);
  showAndPaint(*tab);
  QComboBox& menu = tab->fontRow().menu();
  std::vector<double> wall;
  int round = 0;
  for (auto _ : state) {
    // A different font of "All Fonts" each time, spread over the list.
    const int index = menu.count() - 1 - (round++ * 97) % (menu.count() / 2);
    const double c0 = threadSeconds(), w0 = wallSeconds();
    menu.activated(index);
    QApplication::processEvents();
    tab->repaint();
    state.SetIterationTime(threadSeconds() - c0);
    wall.push_back(wallSeconds() - w0);
  }
  report(state, wall);
}

void BM_OpenMenu(benchmark::State& state) {
  Window window;
  auto tab = window.open();
  tab->resize(600, 500);
  showAndPaint(*tab);
  QComboBox& menu = tab->fontRow().menu();
  std::vector<double> wall;
  double first = -1;
  for (auto _ : state) {
    const double c0 = threadSeconds(), w0 = wallSeconds();
    menu.showPopup();
    QApplication::processEvents();
    menu.view()->viewport()->repaint();
    menu.hidePopup();
    QApplication::processEvents();
    const double cpu = threadSeconds() - c0;
    if (first < 0) first = cpu;
    state.SetIterationTime(cpu);
    wall.push_back(wallSeconds() - w0);
  }
  report(state, wall);
  state.counters["first_ms"] = first * 1e3;
}

// The private font configuration: the system's settings and fonts, and the generated ones.
bool prepareFonts(const fs::path& folder, int count) {
  const fs::path faces = folder / "faces";
  const fs::path done = folder / ("made-" + std::to_string(count));
  if (!fs::exists(done)) {
    std::error_code ec;
    fs::remove_all(faces, ec);
    const std::string make = std::string("/usr/bin/python3 '") + CW_MAKE_FONTS_SCRIPT + "' '" + faces.string() + "' " +
                             std::to_string(count) + " 2>/dev/null";
    std::fprintf(stderr, "font_menu: writing %d fonts into %s\n", count, faces.c_str());
    if (std::system(make.c_str()) != 0) return false;
    std::ofstream(done) << count << "\n";
  }
  const fs::path conf = folder / "fonts.conf";
  std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                      << "<fontconfig>\n  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
                      << "  <dir>/usr/share/fonts</dir>\n  <dir>" << faces.string() << "</dir>\n"
                      << "  <cachedir>" << (folder / "cache").string() << "</cachedir>\n</fontconfig>\n";
  setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  return std::system("fc-cache >/dev/null 2>&1") == 0;
}

}  // namespace
}  // namespace cw

BENCHMARK(cw::BM_OpenTabFirst)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(cw::BM_OpenTabAgain)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(cw::BM_ChooseFont)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(cw::BM_OpenMenu)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  fs::path folder = fs::path(argv[0]).parent_path() / "many-fonts";
  int count = 2000;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--fonts-dir=", 0) == 0) {
      folder = a.substr(12);
    } else if (a.rfind("--font-count=", 0) == 0) {
      count = std::atoi(a.c_str() + 13);
    } else {
      rest.push_back(argv[i]);
    }
  }
  int restCount = static_cast<int>(rest.size());
  fs::create_directories(folder);
  if (count < 0 || !cw::prepareFonts(fs::absolute(folder), count)) {
    std::fprintf(stderr, "font_menu: could not make the fonts (python3-fonttools, fc-cache)\n");
    return 1;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt(restCount, rest.data());
  (void)QFontDatabase::families();  // Qt's font database, filled as the running application's is
  (void)cw::app();
  benchmark::Initialize(&restCount, rest.data());
  if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

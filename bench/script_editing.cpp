// Main-thread cost of one keystroke in the script tab's editor while each of the five slots
// holds a 1 MB script (about 170,000 words in paragraphs of 12 words), and, to show how the
// cost grows, 8 MB scripts. Target: at most 16 ms per keystroke in the 1 MB script, measured from the key press until the event loop is idle again (the editor's
// own layout and painting, the write into the model and everything it publishes). The tab is
// the real one over the real model; the application's other listeners on the slots (the
// status bar and the remote) are not attached here.
//
//   build/bench/script_editing
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <QTextCursor>
#include <chrono>
#include <random>
#include <string>

#include "app/model/TeleprompterModel.h"
#include "app/settings/qt/ScriptTab.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/VirtualScheduler.h"
#include "tests/fakes/FakeFontLookup.h"
#include "tests/fakes/FakeScreenProvider.h"
#include "tests/fakes/FakeScriptFilePicker.h"

namespace {

std::string script(std::size_t bytes, unsigned seed) {
  static const char* kWords[] = {"camera", "lens", "script", "presenter", "reads", "the", "line", "while",
                                 "looking", "into", "a", "teleprompter", "under", "notch", "speech", "scrolls"};
  std::mt19937 rng(seed);
  std::string out;
  for (std::size_t i = 0; out.size() < bytes; ++i) {
    out += kWords[rng() % 16];
    out += (i % 12 == 11) ? '\n' : ' ';
  }
  return out;
}

struct Setup {
  std::unique_ptr<cw::Preferences> prefs = cw::Preferences::inMemory();
  cw::test::FakeScreenProvider screens;
  cw::test::FakeFontLookup fonts;
  cw::VirtualScheduler main;
  cw::test::FakeScriptFilePicker picker;
  std::unique_ptr<cw::TeleprompterModel> model;
  std::unique_ptr<cw::ScriptTab> tab;

  explicit Setup(std::size_t bytes) {
    screens.screenList = {cw::test::FakeScreenProvider::plain(1440, 900)};
    model = std::make_unique<cw::TeleprompterModel>(*prefs, screens, fonts, main);
    std::vector<std::string> slots;
    for (int i = 0; i < cw::kScriptSlotCount; ++i) slots.push_back(script(bytes, static_cast<unsigned>(i)));
    model->setScriptSlots(std::move(slots));
    tab = std::make_unique<cw::ScriptTab>(*model, picker);
    tab->resize(800, 480);
    tab->show();
    tab->editor().setFocus();
    // The caret in the middle of the script, as while correcting it.
    QTextCursor c = tab->editor().textCursor();
    c.setPosition(tab->editor().document()->characterCount() / 2);
    tab->editor().setTextCursor(c);
    settle();
  }
  void settle() {
    QApplication::processEvents();
    main.runUntilIdle();
    QApplication::processEvents();
  }
};

void BM_Keystroke(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  Setup s(bytes);
  int n = 0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    // Letters, then a backspace now and then, so the script does not only grow.
    if (++n % 4 == 0) QTest::keyClick(&s.tab->editor(), Qt::Key_Backspace);
    else QTest::keyClick(&s.tab->editor(), static_cast<char>('a' + n % 26));
    s.settle();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
  }
  const std::string text = s.model->slotText(0);
  if (text.size() < bytes) state.SkipWithError("the typing did not reach the model");
}

}  // namespace

BENCHMARK(BM_Keystroke)
    ->ArgName("scriptBytes")
    ->Arg(1'000'000)
    ->Arg(8'000'000)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Cost of matching one partial recognition result against a 20,000-word script, on the main
// thread. Target: at most 0.5 ms per result. Also the worst case (an off-script streak that
// has grown the window to the rest of the script) and loading the script, for reference.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "app/handsfree/SpeechMatcher.h"

namespace {

constexpr std::size_t kScriptWords = 20000;
constexpr std::size_t kSessionWords = 150;  // about 55 s of speech in one session transcript

std::vector<std::string> vocabulary(unsigned seed) {
  static const char* kSyllables[] = {"ka", "lo", "mi", "ner", "sta", "pre", "on", "ti", "ver", "an", "de", "ro",
                                     "su", "bel", "qua", "tor", "en", "li", "ma", "ght"};
  std::mt19937 rng(seed);
  std::vector<std::string> words;
  for (int i = 0; i < 3000; ++i) {
    std::string w;
    for (unsigned n = 1 + rng() % 3; n > 0; --n) w += kSyllables[rng() % 20];
    words.push_back(w);
  }
  return words;
}

struct Script {
  std::string text;
  std::vector<std::string> words;
};

Script makeScript(unsigned seed) {
  const auto vocab = vocabulary(seed);
  std::mt19937 rng(seed + 1);
  Script s;
  for (std::size_t i = 0; i < kScriptWords; ++i) {
    s.words.push_back(vocab[rng() % vocab.size()]);
    s.text += s.words.back();
    s.text += (i % 11 == 10) ? ".\n" : " ";
  }
  return s;
}

// Reading in order, three words more per result, the transcript holding the session so far.
void BM_MatchPartialResult(benchmark::State& state) {
  const Script script = makeScript(7);
  std::vector<std::string> transcripts;
  for (std::size_t end = 3; end <= 3000; end += 3) {
    std::string t;
    for (std::size_t i = end > kSessionWords ? end - kSessionWords : 0; i < end; ++i) t += script.words[i] + " ";
    transcripts.push_back(t);
  }
  cw::SpeechMatcher matcher;
  matcher.load(script.text);
  const cw::MonoTime now{};
  std::size_t next = 0;
  for (auto _ : state) {
    if (next == transcripts.size()) {
      state.PauseTiming();
      matcher.reset();
      next = 0;
      state.ResumeTiming();
    }
    auto outcome = matcher.process(transcripts[next++], now);
    benchmark::DoNotOptimize(outcome);
  }
  state.counters["confirmed"] = double(matcher.confirmedWordIndex());
}
BENCHMARK(BM_MatchPartialResult)->Unit(benchmark::kMicrosecond);

// Off script for long enough that the window spans the whole rest of the script.
void BM_MatchOffScriptWholeWindow(benchmark::State& state) {
  const Script script = makeScript(7);
  cw::SpeechMatcher matcher;
  matcher.load(script.text);
  const std::string offScript = "completely different words spoken here zzzz";
  cw::MonoTime t{};
  for (int i = 0; i < 20; ++i) matcher.process(offScript, t += std::chrono::milliseconds(400));
  state.counters["window"] = double(matcher.searchWindowBase());
  for (auto _ : state) {
    auto outcome = matcher.process(offScript, t);
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_MatchOffScriptWholeWindow)->Unit(benchmark::kMicrosecond);

void BM_LoadScript(benchmark::State& state) {
  const Script script = makeScript(7);
  for (auto _ : state) {
    cw::SpeechMatcher matcher;
    matcher.load(script.text);
    benchmark::DoNotOptimize(matcher.words().data());
  }
}
BENCHMARK(BM_LoadScript)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Audio-thread cost of voice-activity detection per 1024-frame buffer. Target: at most 10
// microseconds. The core alone (level and decision), and the detector's whole buffer path
// (guarded state, posts to the main queue, the buffer callback).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "app/handsfree/VoiceActivityCore.h"
#include "app/handsfree/VoiceActivityDetector.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/VirtualScheduler.h"
#include "tests/fakes/FakeAudioInput.h"

namespace {

std::vector<float> noiseBuffer(unsigned channels, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-0.05f, 0.05f);
  std::vector<float> samples(cw::AudioInput::kFramesPerBuffer * channels);
  for (auto& s : samples) s = d(rng);
  return samples;
}

void BM_DetectorCore(benchmark::State& state) {
  const unsigned channels = unsigned(state.range(0));
  const std::vector<float> samples = noiseBuffer(channels, 3);
  cw::AudioBuffer buffer{samples, cw::AudioInput::kFramesPerBuffer, channels, 48000, 0};
  cw::VoiceActivityCore core;
  double now = 0;
  for (auto _ : state) {
    auto step = core.process(cw::rmsLevel(buffer), now += 1024.0 / 48000, 2.5f, 0.5);
    benchmark::DoNotOptimize(step);
  }
}
BENCHMARK(BM_DetectorCore)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_DetectorBuffer(benchmark::State& state) {
  cw::ScopedLogCapture quiet;
  cw::VirtualScheduler main;
  cw::test::FakeAudioInput input;
  cw::VoiceActivityDetector vad(input, main);
  std::size_t forwarded = 0;
  vad.setOnAudioBuffer([&](const cw::AudioBuffer&, double) { ++forwarded; });
  vad.startListening();
  const std::vector<float> quietNoise = noiseBuffer(1, 4);
  std::vector<float> loud = noiseBuffer(1, 5);
  for (auto& s : loud) s *= 10;
  double t = 0;
  std::size_t n = 0;
  for (auto _ : state) {
    input.deliver((n / 50) % 2 ? loud : quietNoise, 1, t += 1024.0 / 48000);
    if (++n % 256 == 0) {
      state.PauseTiming();
      main.runUntilIdle();  // the main thread's share is not the audio thread's cost
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(forwarded);
}
BENCHMARK(BM_DetectorBuffer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

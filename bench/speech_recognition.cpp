// Recognition speed of PocketSphinx on one core. Target: at least 3 times faster than real
// time. About 12 s of espeak-ng speech (48 kHz float, made when the benchmark starts) is fed
// in 1024-frame buffers, each decoded before the next comes, as live audio is; the
// realtime_factor counter is audio seconds per second of wall time (cpu_factor: per second
// of the process's CPU time).
#include <benchmark/benchmark.h>

#include <time.h>

#include <memory>

#include "platform/foundation/Log.h"
#include "platform/media/AudioInput.h"
#include "platform/media/PocketSphinxRecognizer.h"
#include "platform/media/WavFile.h"
#include "tests/fakes/AudioFixtures.h"

namespace {

constexpr const char* kText =
    "Good morning everyone and welcome to the show. Today we will talk about the weather and the news. "
    "After that we will hear from our guests about their new book. Then we will close with some music.";

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_RecognitionSpeed(benchmark::State& state) {
  cw::ScopedLogCapture quiet;
  cw::test::AudioFixtures audio;
  const std::string spoken = audio.speak("bench", kText, "en-us+f2", 150);
  const std::string wav = audio.path("bench-48k.wav");
  audio.sox({spoken, "-r", "48000", "-e", "floating-point", "-b", "32", wav});
  const cw::WavFile file = *cw::readWavFile(wav).file;
  cw::PocketSphinxRecognizer recognizer;
  if (!recognizer.isAvailable()) {
    state.SkipWithError("no speech model");
    return;
  }
  double audioSeconds = 0, cpuSeconds = 0;
  for (auto _ : state) {
    const double cpuBefore = processCpuSeconds();
    auto request = recognizer.makeRequest({});
    auto task = recognizer.recognitionTask(request, [](auto, auto) {});
    for (std::size_t first = 0; first < file.frameCount(); first += cw::AudioInput::kFramesPerBuffer) {
      const std::size_t count = std::min(cw::AudioInput::kFramesPerBuffer, file.frameCount() - first);
      cw::AudioBuffer b{std::span<const float>(file.samples).subspan(first, count), count, 1, file.sampleRate, 0};
      request->append(b);
      recognizer.waitUntilIdle();
    }
    request->endAudio();
    recognizer.waitUntilIdle();
    cpuSeconds += processCpuSeconds() - cpuBefore;
    audioSeconds += file.duration();
  }
  state.counters["audio_s"] = file.duration();
  state.counters["realtime_factor"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
  state.counters["cpu_factor"] = cpuSeconds > 0 ? audioSeconds / cpuSeconds : 0;
}
BENCHMARK(BM_RecognitionSpeed)->UseRealTime()->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

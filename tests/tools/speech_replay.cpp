// speech_replay: runs a WAV file through the real hands-free path on virtual time, as fast
// as the recognizer goes: WavFileAudioInput -> VoiceActivityDetector -> PocketSphinx ->
// SpeechTracker -> TeleprompterModel, joined by HandsFreeWiring in the speech-tracked mode.
// The audio thread waits after every buffer until the recognizer has decoded it and the main
// queue has run at that buffer's audio time, so each change is pinned to the audio that
// caused it. Prints one JSON line per change of status, isSpeaking, confirmedWordIndex or
// scrollProportion, with the audio time in seconds; with --transcripts also one line per
// recognizer result. --script-model-weight W mixes a language model of the script's words
// into the recognizer's with weight W (the app keeps the generic model alone), to measure it.
//
//   speech_replay --script script.txt --audio reading.wav
//   {"time":0.0,"status":"Listening…","isSpeaking":false,"confirmedWordIndex":0,"scrollProportion":0.0}
//   {"time":1.49,"status":"Listening…","isSpeaking":true,"confirmedWordIndex":0,"scrollProportion":0.0}
//
// Exit status: 0 after the whole file, 2 for bad arguments or unreadable files, 1 when the
// path could not start.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "app/handsfree/HandsFreeWiring.h"
#include "app/handsfree/SpeechTracker.h"
#include "app/handsfree/VoiceActivityDetector.h"
#include "app/model/TeleprompterModel.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/VirtualScheduler.h"
#include "platform/media/LinuxPermissionProvider.h"
#include "platform/media/PocketSphinxRecognizer.h"
#include "platform/media/WavFile.h"
#include "platform/media/WavFileAudioInput.h"
#include "tests/fakes/FakeFontLookup.h"
#include "tests/fakes/FakeScreenProvider.h"

namespace {

using namespace cw;

// Holds the audio thread after each buffer until the replay has caught up with it.
class LockstepAudioInput final : public AudioInput {
 public:
  explicit LockstepAudioInput(AudioInput& inner) : inner_(inner) {}

  AudioInputStart start(const std::string& id, BufferHandler handler) override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = false;
    }
    return inner_.start(id, [this, handler = std::move(handler)](const AudioBuffer& buffer) {
      handler(buffer);
      std::unique_lock lock(mutex_);
      if (stopping_) return;
      ready_ = buffer.audioTime + double(buffer.frameCount) / buffer.sampleRate;
      changed_.notify_all();
      changed_.wait(lock, [this] { return !ready_ || stopping_; });
    });
  }
  void stop() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      changed_.notify_all();
    }
    inner_.stop();
  }
  [[nodiscard]] std::vector<AudioDevice> devices() const override { return inner_.devices(); }

  // The end time of the buffer that waits; none when no buffer comes within `timeout`.
  std::optional<double> next(std::chrono::seconds timeout) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [this] { return ready_.has_value(); });
    return ready_;
  }
  void release() {
    std::lock_guard lock(mutex_);
    ready_.reset();
    changed_.notify_all();
  }

 private:
  AudioInput& inner_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<double> ready_;
  bool stopping_ = false;
};

// Passes every result of the recognizer on, and prints it first when asked to.
class TranscriptTap final : public SpeechRecognizer {
 public:
  TranscriptTap(std::shared_ptr<PocketSphinxRecognizer> inner, const std::atomic<double>& now, bool print)
      : inner_(std::move(inner)), now_(now), print_(print) {}
  [[nodiscard]] bool isAvailable() const override { return inner_->isAvailable(); }
  [[nodiscard]] std::shared_ptr<RecognitionRequest> makeRequest(const RecognitionRequestOptions& o) override {
    return inner_->makeRequest(o);
  }
  [[nodiscard]] std::shared_ptr<RecognitionTask> recognitionTask(std::shared_ptr<RecognitionRequest> request,
                                                                 RecognitionHandler handler) override {
    if (!print_) return inner_->recognitionTask(std::move(request), std::move(handler));
    return inner_->recognitionTask(std::move(request), [this, handler = std::move(handler)](auto result, auto error) {
      nlohmann::ordered_json line{{"time", now_.load()}};
      if (result) line["transcript"] = result->transcript, line["isFinal"] = result->isFinal;
      if (error) line["error"] = error->description;
      std::cout << line.dump() << "\n";
      handler(std::move(result), std::move(error));
    });
  }

 private:
  std::shared_ptr<PocketSphinxRecognizer> inner_;
  const std::atomic<double>& now_;  // audio time of the buffer being decoded
  bool print_;
};

struct Snapshot {
  std::string status;
  bool isSpeaking = false;
  long confirmedWordIndex = 0;
  double scrollProportion = 0;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

int usage() {
  std::cerr << "usage: speech_replay --script FILE --audio WAV [--transcripts] [--script-model-weight W]\n";
  return 2;
}

std::optional<std::string> readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::string scriptPath, audioPath;
  bool transcripts = false;
  double scriptModelWeight = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--script" && i + 1 < argc) scriptPath = argv[++i];
    else if (arg == "--audio" && i + 1 < argc) audioPath = argv[++i];
    else if (arg == "--transcripts") transcripts = true;
    else if (arg == "--script-model-weight" && i + 1 < argc) scriptModelWeight = std::atof(argv[++i]);
    else return usage();
  }
  if (scriptPath.empty() || audioPath.empty()) return usage();
  const std::optional<std::string> script = readText(scriptPath);
  if (!script) {
    std::cerr << "speech_replay: cannot read " << scriptPath << "\n";
    return 2;
  }
  if (!std::ifstream(audioPath)) {
    std::cerr << "speech_replay: cannot read " << audioPath << "\n";
    return 2;
  }

  // Debug lines stay out of the output; errors go to stderr.
  auto logs = std::make_shared<CapturingLogSink>();
  Log::setSink(logs);

  VirtualScheduler main;
  const MonoTime origin = main.now();
  std::atomic<double> audioNow = 0;
  auto prefs = Preferences::inMemory();
  test::FakeScreenProvider screens;
  screens.screenList = {test::FakeScreenProvider::plain(1512, 982)};
  test::FakeFontLookup fonts;
  TeleprompterModel model(*prefs, screens, fonts, main);
  model.setScript(*script);
  model.setScrollMode(ScrollMode::speechTracked);
  Published<std::string> selectedMicID{std::string()};

  WavFileAudioInput wav(audioPath, {.pacing = WavFileAudioInput::Pacing::asFastAsPossible});
  LockstepAudioInput input(wav);
  VoiceActivityDetector vad(input, main);
  auto sphinx = std::make_shared<PocketSphinxRecognizer>(
      PocketSphinxRecognizer::Options{.modelDirectory = {}, .scriptModelWeight = scriptModelWeight});
  sphinx->setScriptText(*script);
  if (!sphinx->isAvailable()) {
    std::cerr << "speech_replay: " << sphinx->loadError() << "\n";
    return 1;
  }
  LinuxPermissionProvider permissions;
  SpeechTracker tracker(std::make_shared<TranscriptTap>(sphinx, audioNow, transcripts), permissions, main);
  HandsFreeWiring wiring({model, selectedMicID, vad, tracker, permissions, main});
  wiring.setupVoiceActivity();
  wiring.setupSpeechTracking();
  main.runUntilIdle();

  model.onToggleVADListening();
  main.runUntilIdle();
  if (!vad.isListening().get() || !tracker.isTracking().get()) {
    std::cerr << "speech_replay: listening did not start\n";
    for (const auto& r : logs->records())
      if (r.level == LogLevel::error) std::cerr << "  " << r.category << ": " << r.message << "\n";
    return 1;
  }

  std::optional<Snapshot> last;
  auto report = [&] {
    Snapshot now{model.speechTrackingStatus().get(), vad.isSpeaking().get(), tracker.confirmedWordIndex().get(),
                 model.speechScrollProportion().get()};
    if (last && *last == now) return;
    last = now;
    nlohmann::ordered_json line{{"time", audioNow.load()},
                        {"status", now.status},
                        {"isSpeaking", now.isSpeaking},
                        {"confirmedWordIndex", now.confirmedWordIndex},
                        {"scrollProportion", now.scrollProportion}};
    std::cout << line.dump() << "\n";
  };
  report();

  const WavReadResult file = readWavFile(audioPath);
  const std::size_t total = file.file ? (file.file->frameCount() + AudioInput::kFramesPerBuffer - 1) /
                                            AudioInput::kFramesPerBuffer
                                      : 0;
  for (std::size_t i = 0; i < total; ++i) {
    const std::optional<double> end = input.next(std::chrono::seconds(60));
    if (!end) {
      std::cerr << "speech_replay: no audio after buffer " << i << "\n";
      return 1;
    }
    audioNow = *end;
    sphinx->waitUntilIdle();
    main.advanceTo(origin + durationFromSeconds(*end));
    report();
    input.release();
  }
  wav.waitUntilFinished();
  sphinx->waitUntilIdle();
  main.runUntilIdle();
  report();
  model.onToggleVADListening();
  main.runUntilIdle();
  std::cout.flush();
  return 0;
}

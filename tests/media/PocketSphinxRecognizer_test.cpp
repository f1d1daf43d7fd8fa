// The recognizer on the installed model and on speech made at test time by espeak-ng.
// waitUntilIdle() pins each step: everything appended has been decoded and delivered.
#include "platform/media/PocketSphinxRecognizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/media/AudioInput.h"
#include "platform/media/WavFile.h"
#include "tests/fakes/AudioFixtures.h"

namespace cw::test {
namespace {

// Voice and speaking rate handed to espeak-ng through audio_.speak for every spoken clip.
constexpr const char* kVoice = "en-us+f2";
constexpr int kWordsPerMinute = 150;

// One handler call, tagged with the label of the session it came from; either optional may be
// empty.
struct Delivery {
  std::string session;
  std::optional<RecognitionResult> result;
  std::optional<RecognitionError> error;
};

// Callbacks arrive on the delivery thread.
class Deliveries {
 public:
  // The closure holds a raw `this`, so the Deliveries object must outlive every task given this
  // handler; the mutex is needed because calls arrive on the delivery thread while the test reads.
  RecognitionHandler handler(std::string session) {
    return [this, session](std::optional<RecognitionResult> r, std::optional<RecognitionError> e) {
      std::lock_guard lock(mutex_);
      all_.push_back({session, std::move(r), std::move(e)});
    };
  }
  // Returns a copy taken under the lock, so a test can index the snapshot while deliveries keep
  // arriving.
  std::vector<Delivery> all() const {
    std::lock_guard lock(mutex_);
    return all_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Delivery> all_;
};

// Splits on whitespace; an empty transcript gives zero words.
std::vector<std::string> wordsOf(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Appends the file in buffers of kFramesPerBuffer frames, as an input would; with `paced`,
// each buffer is decoded before the next comes, as when audio arrives in real time.
void appendFile(RecognitionRequest& request, const WavFile& file, std::size_t maxBuffers = SIZE_MAX,
                PocketSphinxRecognizer* paced = nullptr) {
  const std::size_t frames = file.frameCount();
  std::size_t n = 0;
  // The last buffer may be shorter than kFramesPerBuffer; maxBuffers stops early, so 10 appends
  // only the first ten buffers.
  for (std::size_t first = 0; first < frames && n < maxBuffers; first += AudioInput::kFramesPerBuffer, ++n) {
    const std::size_t count = std::min(AudioInput::kFramesPerBuffer, frames - first);
    AudioBuffer b;
    // Samples are interleaved, so the offset and length are frames times channels: for stereo,
    // frame `first` starts at sample first * 2.
    b.samples = std::span<const float>(file.samples).subspan(first * file.channelCount, count * file.channelCount);
    b.frameCount = count;
    b.channelCount = file.channelCount;
    b.sampleRate = file.sampleRate;
    // The buffer's time is its first frame over the rate: frame 48000 at 48 kHz stamps 1.0 s.
    b.audioTime = double(first) / file.sampleRate;
    request.append(b);
    // Waiting after each append means each buffer is decoded and its partial delivered before the
    // next buffer is appended.
    if (paced) paced->waitUntilIdle();
  }
}

class PocketSphinxRecognizerTest : public ::testing::Test {
 protected:
  // One recognizer serves the whole suite; tests that need other options build their own.
  static void SetUpTestSuite() { recognizer_ = new PocketSphinxRecognizer(); }
  static void TearDownTestSuite() {
    delete recognizer_;
    recognizer_ = nullptr;
  }
  // Speech as 48 kHz stereo float, so the mix to mono and the resampling both run.
  WavFile speech(const std::string& name, const std::string& text) {
    const std::string spoken = audio_.speak(name, text, kVoice, kWordsPerMinute);
    const std::string out = audio_.path(name + "-48k.wav");
    // Converts the spoken clip to 48 kHz, two channels, 32-bit float, padded with 0.3 s of silence
    // before and 0.5 s after.
    audio_.sox({spoken, "-r", "48000", "-c", "2", "-e", "floating-point", "-b", "32", out, "pad", "0.3", "0.5"});
    return *readWavFile(out).file;
  }
  WavFile silence(double seconds, double rate = 16000) {
    WavFile f;
    f.sampleRate = rate;
    f.channelCount = 1;
    // Zeroed mono samples, seconds times rate of them: 2.0 s at 44100 Hz gives 88200.
    f.samples.assign(std::size_t(seconds * rate), 0.0f);
    return f;
  }
  PocketSphinxRecognizer& recognizer() { return *recognizer_; }

  static PocketSphinxRecognizer* recognizer_;  // the model loads once for the suite
  ScopedLogCapture logs_;
  AudioFixtures audio_;
};
PocketSphinxRecognizer* PocketSphinxRecognizerTest::recognizer_ = nullptr;

TEST_F(PocketSphinxRecognizerTest, TheInstalledModelLoads) {
  EXPECT_TRUE(recognizer().isAvailable()) << recognizer().loadError();
  // A loaded model leaves loadError empty.
  EXPECT_EQ(recognizer().loadError(), "");
}

TEST_F(PocketSphinxRecognizerTest, AMissingModelIsUnavailableAndItsTasksFail) {
  PocketSphinxRecognizer missing({.modelDirectory = "/nonexistent/model"});
  EXPECT_FALSE(missing.isAvailable());
  EXPECT_NE(missing.loadError().find("/nonexistent/model"), std::string::npos) << missing.loadError();
  EXPECT_TRUE(logs_.sink().contains(missing.loadError()));
  Deliveries got;
  // Even without a model a task can be made; it delivers exactly one call, an error whose
  // description is the load error.
  auto request = missing.makeRequest({});
  auto task = missing.recognitionTask(request, got.handler("a"));
  missing.waitUntilIdle();
  ASSERT_EQ(got.all().size(), 1u);
  EXPECT_FALSE(got.all()[0].result);
  ASSERT_TRUE(got.all()[0].error);
  EXPECT_EQ(got.all()[0].error->description, missing.loadError());
}

TEST_F(PocketSphinxRecognizerTest, SpeechGivesGrowingPartialsAndAFinalOnlyAfterTheAudioEnds) {
  const WavFile file = speech("welcome", "Good morning everyone and welcome to the show.");
  Deliveries got;
  auto request = recognizer().makeRequest({});
  auto task = recognizer().recognitionTask(request, got.handler("a"));
  // Paced appends, so a partial can arrive for each buffer before the audio ends.
  appendFile(*request, file, SIZE_MAX, &recognizer());

  const std::vector<Delivery> partials = got.all();
  ASSERT_GE(partials.size(), 3u);
  std::size_t longest = 0;
  for (const Delivery& d : partials) {
    ASSERT_TRUE(d.result);
    EXPECT_FALSE(d.error);
    EXPECT_FALSE(d.result->isFinal) << "no final before the audio ends";
    longest = std::max(longest, wordsOf(d.result->transcript).size());
  }
  // The transcript is the whole session so far: it grows from a word or two to the phrase.
  EXPECT_LE(wordsOf(partials.front().result->transcript).size(), 2u);
  EXPECT_GE(wordsOf(partials.back().result->transcript).size(), 6u);
  // The last partial is the longest, so the transcript never shrinks from one partial to the next.
  EXPECT_EQ(wordsOf(partials.back().result->transcript).size(), longest);

  request->endAudio();
  recognizer().waitUntilIdle();
  const std::vector<Delivery> all = got.all();
  // Ending the audio adds exactly one delivery, the final.
  ASSERT_EQ(all.size(), partials.size() + 1);
  ASSERT_TRUE(all.back().result);
  EXPECT_TRUE(all.back().result->isFinal);
  const std::string final = all.back().result->transcript;
  int known = 0;
  // Each found word adds one as a bool; two of the three must appear.
  for (const char* w : {"everyone", "welcome", "show"}) known += final.find(w) != std::string::npos;
  EXPECT_GE(known, 2) << final;

  // Audio after the end is ignored; nothing more comes.
  appendFile(*request, file, 10);
  recognizer().waitUntilIdle();
  EXPECT_EQ(got.all().size(), all.size());
}

TEST_F(PocketSphinxRecognizerTest, ACancelledSessionStopsAndTheNextOneRuns) {
  const WavFile file = speech("news", "Today we will talk about the weather and the news.");
  Deliveries got;
  auto first = recognizer().makeRequest({});
  auto firstTask = recognizer().recognitionTask(first, got.handler("first"));
  // Sixty paced buffers give the first session some partials before it is cancelled.
  appendFile(*first, file, 60, &recognizer());
  const std::size_t before = got.all().size();
  ASSERT_GT(before, 0u);
  firstTask->cancel();
  // The whole file and endAudio on the cancelled request must bring no further delivery for
  // "first".
  appendFile(*first, file);
  first->endAudio();

  auto second = recognizer().makeRequest({});
  auto secondTask = recognizer().recognitionTask(second, got.handler("second"));
  appendFile(*second, file);
  second->endAudio();
  recognizer().waitUntilIdle();
  const std::vector<Delivery> all = got.all();
  // Every delivery after the cancel belongs to the second session.
  for (std::size_t i = before; i < all.size(); ++i) EXPECT_EQ(all[i].session, "second") << i;
  ASSERT_GT(all.size(), before);
  EXPECT_TRUE(all.back().result && all.back().result->isFinal);
  // Decoding differs a little from session to session (the model adapts to the audio).
  EXPECT_GE(wordsOf(all.back().result->transcript).size(), 5u) << all.back().result->transcript;
}

TEST_F(PocketSphinxRecognizerTest, ADroppedTaskIsCancelled) {
  const WavFile file = speech("dropped", "We hope you love it.");
  Deliveries got;
  {
    auto request = recognizer().makeRequest({});
    auto task = recognizer().recognitionTask(request, got.handler("dropped"));
    // The task and request are dropped at the end of the block without endAudio; the next session
    // must still run to a final.
    appendFile(*request, file, 20);
  }
  auto request = recognizer().makeRequest({});
  auto task = recognizer().recognitionTask(request, got.handler("next"));
  appendFile(*request, file);
  request->endAudio();
  recognizer().waitUntilIdle();
  const std::vector<Delivery> all = got.all();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back().session, "next");
  EXPECT_TRUE(all.back().result && all.back().result->isFinal);
}

TEST_F(PocketSphinxRecognizerTest, SessionsRunOneAfterAnother) {
  const WavFile file = speech("guests", "After that we will hear from our guests.");
  Deliveries got;
  auto first = recognizer().makeRequest({});
  auto firstTask = recognizer().recognitionTask(first, got.handler("first"));
  auto second = recognizer().makeRequest({});
  auto secondTask = recognizer().recognitionTask(second, got.handler("second"));
  // The second session gets all its audio and its end first, yet nothing of it is delivered while
  // the first stays open.
  appendFile(*second, file);
  second->endAudio();
  appendFile(*first, file);
  recognizer().waitUntilIdle();
  for (const Delivery& d : got.all()) EXPECT_EQ(d.session, "first") << "the second waits for the first to end";

  first->endAudio();
  recognizer().waitUntilIdle();
  const std::vector<Delivery> all = got.all();
  std::vector<std::string> finals;
  for (const Delivery& d : all)
    if (d.result && d.result->isFinal) finals.push_back(d.session);
  // Finals come in the order the tasks were made, not the order their audio ended.
  EXPECT_EQ(finals, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(all.back().session, "second");
}

TEST_F(PocketSphinxRecognizerTest, SilenceGivesNoWords) {
  Deliveries got;
  auto request = recognizer().makeRequest({});
  auto task = recognizer().recognitionTask(request, got.handler("a"));
  // Silence at 44.1 kHz, so the resampling from that rate runs too.
  appendFile(*request, silence(2.0, 44100));
  request->endAudio();
  recognizer().waitUntilIdle();
  const std::vector<Delivery> all = got.all();
  ASSERT_FALSE(all.empty());
  for (const Delivery& d : all) {
    ASSERT_TRUE(d.result);
    EXPECT_EQ(d.result->transcript, "");
  }
  EXPECT_TRUE(all.back().result->isFinal);
}

TEST_F(PocketSphinxRecognizerTest, ASessionThatFallsBehindEndsWithAnError) {
  // maxPendingSeconds of 2.0 against 3 s of queued silence: the second session's pending audio
  // exceeds the limit while the first session blocks it.
  PocketSphinxRecognizer small({.modelDirectory = {}, .scriptModelWeight = 0, .maxPendingSeconds = 2.0});
  Deliveries got;
  // The second session's audio waits while the first stays open.
  auto first = small.makeRequest({});
  auto firstTask = small.recognitionTask(first, got.handler("first"));
  auto second = small.makeRequest({});
  auto secondTask = small.recognitionTask(second, got.handler("second"));
  appendFile(*second, silence(3.0));
  // Cancelling the first lets the second run, and it ends with the fell-behind error instead of a
  // transcript.
  firstTask->cancel();
  small.waitUntilIdle();
  const std::vector<Delivery> all = got.all();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back().session, "second");
  ASSERT_TRUE(all.back().error);
  EXPECT_EQ(all.back().error->description, "Recognition fell behind the audio");
}

TEST_F(PocketSphinxRecognizerTest, BuffersWithoutSamplesOrTasksAreHarmless) {
  auto orphan = recognizer().makeRequest({});
  // A request with no task takes audio, an empty buffer and a zero sample rate; the test passes if
  // none of these crashes or blocks waitUntilIdle.
  appendFile(*orphan, silence(0.5));
  AudioBuffer empty;
  orphan->append(empty);
  AudioBuffer badRate;
  const std::vector<float> samples(1024, 0.1f);
  badRate.samples = samples;
  badRate.frameCount = 1024;
  badRate.channelCount = 1;
  badRate.sampleRate = 0;
  orphan->append(badRate);
  orphan->endAudio();
  recognizer().waitUntilIdle();
  SUCCEED();
}

TEST_F(PocketSphinxRecognizerTest, TheScriptModelLoadsAndRecognitionGoesOn) {
  // A script model weighted 0.5; the script text includes a made-up word, and the log must show no
  // failure to load that model.
  PocketSphinxRecognizer mixed({.modelDirectory = {}, .scriptModelWeight = 0.5});
  ASSERT_TRUE(mixed.isAvailable());
  mixed.setScriptText("Good morning, everyone! Welcome to the show. Zzxqv isn't a word.");
  const WavFile file = speech("mixed", "Good morning everyone and welcome to the show.");
  Deliveries got;
  auto request = mixed.makeRequest({});
  auto task = mixed.recognitionTask(request, got.handler("a"));
  appendFile(*request, file);
  request->endAudio();
  mixed.waitUntilIdle();
  const std::vector<Delivery> all = got.all();
  ASSERT_FALSE(all.empty());
  ASSERT_TRUE(all.back().result && all.back().result->isFinal);
  EXPECT_NE(all.back().result->transcript.find("welcome"), std::string::npos) << all.back().result->transcript;
  EXPECT_FALSE(logs_.sink().contains("Script language model not loaded"));
}

TEST_F(PocketSphinxRecognizerTest, NoHandlerRunsAfterTheRecognizerIsGone) {
  const WavFile file = speech("gone", "Thank you all for watching.");
  Deliveries got;
  std::shared_ptr<RecognitionRequest> request;
  std::shared_ptr<RecognitionTask> task;
  {
    PocketSphinxRecognizer own;
    request = own.makeRequest({});
    task = own.recognitionTask(request, got.handler("a"));
    appendFile(*request, file, 20);
  }
  // Counted after the recognizer is destroyed; later appends, endAudio and cancel on the surviving
  // request and task must add nothing.
  const std::size_t count = got.all().size();
  appendFile(*request, file);
  request->endAudio();
  task->cancel();
  EXPECT_EQ(got.all().size(), count);
}

}  // namespace
}  // namespace cw::test

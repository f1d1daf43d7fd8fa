// The camera frame path per frame, the process held to two cores (as on a two-core machine).
//
// Stages, each alone, at 1920x1080 (30 fps) and 1280x720 (60 fps) on the synthetic camera's
// pictures: the enhancement chain with the studio preset (as many filter threads as cores),
// the preview publication (the frame path's pass with everything else off: the one-slot
// mailbox post to the main queue), the stretch to 1280x720 for the virtual camera, and the
// movie writer (BGRA to yuv420p and x264 on the writer's own thread, fed as fast as it takes
// frames) on the synthetic pictures and on noisy camera-like ones, which cost x264 more.
// Counters: median_ms (wall time per frame of the stage on its thread) and cpu_ms (CPU time
// per frame of every thread). The closing table sums them: the processing queue's share
// (enhancement, publication, stretch) must stay below one frame period, and all stages'
// CPU below two.
//
// Real time: the synthetic camera's frames for 10 s at 30 fps (1080p) and at 60 fps (720p),
// and the same with noisy camera-like pictures from a camera of the bench's own
// ("camera_like:1"), through the real recording model, capture session controller, frame path, movie-file
// recorder and FFmpeg writer, studio enhancement on, the virtual camera on (a counting sink in
// place of the connector), a recording running with a tone as the microphone. Counters:
// camera_frames (made by the camera), camera_missed (frames its clock owed but never made),
// discarded (late frames the data output threw away), passes (frames through the frame
// path while recording), published (preview publications), vcam_frames, written (encoded by
// x264), movie_frames (video packets in the saved movie), writer_lost (passes not written,
// the one left out by design at the writer's set-up not counted), dropped (all losses),
// pass_ms (median, p99 and max wall time of a pass on the processing queue), setup_pass_ms
// (the pass that set the writer up), cpu_ms_per_frame (every thread) and budget_ms.
// Target: no dropped frame at 1080p30 and at 720p60.
//
//   build/bench/frame_path --benchmark_counters_tabular=true
//   build/bench/frame_path --benchmark_filter=Stage      # the stages alone (no real-time run)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/capture/CaptureSessionController.h"
#include "app/capture/FramePath.h"
#include "app/capture/RecordingModel.h"
#include "app/capture/devices/SystemCaptureDevices.h"
#include "app/capture/enhancement/CameraEnhancementModel.h"
#include "app/capture/enhancement/VideoProcessor.h"
#include "app/capture/recording/FileSystemSaveFolder.h"
#include "app/capture/recording/MovieFileRecorder.h"
#include "app/capture/recording/PrivateRecordingFolder.h"
#include "bench/detail/CameraLikeCamera.h"
#include "bench/detail/CameraLikeFrames.h"
#include "bench/detail/TwoCores.h"
#include "bench/detail/WriterFeed.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/media/CaptureAccessBroker.h"
#include "platform/media/FfmpegMovieWriter.h"
#include "platform/media/MediaCaptureSession.h"
#include "platform/media/SyntheticCameraBackend.h"
#include "platform/media/SyntheticFrame.h"
#include "platform/media/WavFileMicrophones.h"
#include "platform/media/filters/StretchScaler.h"
#include "tests/fakes/FakeFileBrowser.h"
#include "tests/fakes/FakeFolderPicker.h"
#include "tests/fakes/IdleMovieRecorder.h"

namespace {

using namespace cw;
using Clock = std::chrono::steady_clock;

constexpr double kRealTimeSeconds = 10;  // the recording
constexpr double kWarmUpSeconds = 2;     // camera, enhancement and virtual camera running first
constexpr int kWriterSeconds = 5;        // of frames fed to the writer alone

// Per size: the stages' figures for the closing table.
struct StageFigures {
  double enhancementMs = 0, enhancementCpuMs = 0;
  double publicationMs = 0, publicationCpuMs = 0;
  double stretchMs = 0, stretchCpuMs = 0;
  double writerMs = 0, writerCpuMs = 0;             // synthetic pictures
  double writerNoisyMs = 0, writerNoisyCpuMs = 0;   // camera-like pictures
  int fps = 0;
};
std::map<std::pair<int, int>, StageFigures> gStages;

StageFigures& figuresFor(const benchmark::State& state) {
  StageFigures& f = gStages[{int(state.range(0)), int(state.range(1))}];
  f.fps = int(state.range(2));
  return f;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
  return v[v.size() / 2];
}

double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))];
}

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The synthetic camera's pictures, as it draws them.
std::vector<std::shared_ptr<PixelBuffer>> syntheticFrames(int width, int height, int count) {
  auto background = PixelBuffer::make(width, height);
  drawSyntheticBackground(*background);
  std::vector<std::shared_ptr<PixelBuffer>> frames;
  for (int i = 0; i < count; ++i) {
    auto frame = PixelBuffer::make(width, height);
    drawSyntheticFrame(*frame, std::uint64_t(i), *background);
    frames.push_back(std::move(frame));
  }
  return frames;
}

VideoProcessor::Snapshot studio() { return VideoProcessor::Snapshot(*presetValues(CameraPreset::studio)); }

// Times every iteration's work (wall, on this thread) and the CPU of every thread meanwhile.
struct StageClock {
  std::vector<double> ms;
  double cpuStart = bench::processCpuSeconds();
  void report(benchmark::State& state, double& medianOut, double& cpuOut) {
    const double cpuMs = (bench::processCpuSeconds() - cpuStart) * 1e3 / double(std::max<std::size_t>(ms.size(), 1));
    medianOut = median(ms);
    cpuOut = cpuMs;
    state.counters["median_ms"] = medianOut;
    state.counters["cpu_ms"] = cpuOut;
  }
};

void BM_StageEnhancement(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const auto frames = syntheticFrames(w, h, 8);
  // As many filter threads as a two-core machine's default gives.
  VideoProcessor processor(std::clamp(bench::allowedCores(), 1, VideoProcessor::kMaxDefaultThreads));
  const VideoProcessor::Snapshot s = studio();
  benchmark::DoNotOptimize(processor.process(frames[0], s));  // threads started, pool filled
  StageClock clock;
  std::size_t i = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    PixelBufferRef out = processor.process(frames[i++ % frames.size()], s);
    benchmark::DoNotOptimize(out);
    clock.ms.push_back(msSince(start));
  }
  StageFigures& f = figuresFor(state);
  clock.report(state, f.enhancementMs, f.enhancementCpuMs);
  state.counters["threads"] = processor.threadCount();
}

void BM_StagePreviewPublication(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const auto frames = syntheticFrames(w, h, 2);
  SerialQueue main("com.cuewright.bench.main");
  test::IdleMovieRecorder recorder;
  std::atomic<std::uint64_t> published{0};
  FramePath path(FramePath::Services{main, recorder, nullptr, [&](CameraImageRef frame, double) {
                                       if (frame) ++published;
                                     }});
  std::vector<double> ms;
  double cpuSeconds = 0;  // of the posting thread: the wait below is not the stage's
  std::size_t i = 0;
  for (auto _ : state) {
    const std::uint64_t before = published.load();
    const double cpu0 = bench::threadCpuSeconds();
    const auto start = Clock::now();
    path.didOutputVideoFrame(frames[i++ % frames.size()]);
    ms.push_back(msSince(start));
    cpuSeconds += bench::threadCpuSeconds() - cpu0;
    // As at the camera's rate: the main queue has taken this one before the next comes, so
    // every frame is posted rather than folded into a waiting one.
    while (published.load() == before) std::this_thread::yield();
  }
  main.sync();
  StageFigures& f = figuresFor(state);
  f.publicationMs = median(ms);
  f.publicationCpuMs = cpuSeconds * 1e3 / double(std::max<std::size_t>(ms.size(), 1));
  state.counters["median_ms"] = f.publicationMs;
  state.counters["cpu_ms"] = f.publicationCpuMs;
  state.counters["published"] = double(published.load());
}

void BM_StageVirtualCameraStretch(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const auto frames = syntheticFrames(w, h, 4);
  auto out = PixelBuffer::make(FramePath::kVirtualCameraWidth, FramePath::kVirtualCameraHeight, 0,
                               PixelBuffer::Backing::memfd);
  filters::StretchScaler scaler;
  scaler.scale(*frames[0], *out);  // the tables of this pair of sizes
  StageClock clock;
  std::size_t i = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    scaler.scale(*frames[i++ % frames.size()], *out);
    benchmark::DoNotOptimize(out->row(0)[0]);
    clock.ms.push_back(msSince(start));
  }
  StageFigures& f = figuresFor(state);
  clock.report(state, f.stretchMs, f.stretchCpuMs);
}

// The writer as the application makes it (its default options), on its own thread.
void writerStage(benchmark::State& state, bool noisy) {
  const int w = int(state.range(0)), h = int(state.range(1)), fps = int(state.range(2));
  const auto frames = noisy ? bench::cameraLikeFrames(w, h, 16) : syntheticFrames(w, h, 16);
  const int count = fps * kWriterSeconds;
  bench::WriterFeed total;
  for (auto _ : state) {
    const bench::WriterFeed run = bench::feedWriter(frames, {w, h, fps, count}, FfmpegMovieWriter::Options{});
    if (!run.error.empty()) {
      state.SkipWithError(run.error.c_str());
      return;
    }
    total.seconds += run.seconds;
    total.cpuSeconds += run.cpuSeconds;
    total.dropped += run.dropped;
    total.encoded += run.encoded;
  }
  const double n = double(state.iterations()) * count;
  StageFigures& f = figuresFor(state);
  (noisy ? f.writerNoisyMs : f.writerMs) = total.seconds * 1e3 / n;
  (noisy ? f.writerNoisyCpuMs : f.writerCpuMs) = total.cpuSeconds * 1e3 / n;
  state.counters["median_ms"] = total.seconds * 1e3 / n;  // sustained: one frame's share of the run
  state.counters["cpu_ms"] = total.cpuSeconds * 1e3 / n;
  state.counters["dropped"] = double(total.dropped);
  state.counters["encoded"] = double(total.encoded);
  state.SetLabel(FfmpegMovieWriter::presetFor(w, h, fps));
}
void BM_StageWriter(benchmark::State& state) { writerStage(state, false); }
void BM_StageWriterCameraLike(benchmark::State& state) { writerStage(state, true); }

void stageSizes(benchmark::internal::Benchmark* b) {
  b->Args({1920, 1080, 30})->Args({1280, 720, 60})->ArgNames({"w", "h", "fps"})->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_StageEnhancement)->Apply(stageSizes)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_StagePreviewPublication)->Apply(stageSizes)->MinTime(0.5)->UseRealTime();
BENCHMARK(BM_StageVirtualCameraStretch)->Apply(stageSizes)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_StageWriter)->Apply(stageSizes)->Iterations(1)->UseRealTime();
BENCHMARK(BM_StageWriterCameraLike)->Apply(stageSizes)->Iterations(1)->UseRealTime();

// ---------------------------------------------------------------- the real-time run

// Stands in for the connector: counts the 1280 x 720 frames it is handed.
class CountingVirtualCamera final : public VirtualCameraFrameSink {
 public:
  void send(CameraImageRef frame) override {
    if (frame && frame->width() == FramePath::kVirtualCameraWidth && frame->height() == FramePath::kVirtualCameraHeight)
      ++frames;
  }
  std::atomic<std::uint64_t> frames{0};
};

// What the writer of the recording did, read before its completion lets it go.
struct WriterCounts {
  std::atomic<std::uint64_t> notReady{0};  // video appends refused before they were made
  std::atomic<std::uint64_t> encoded{0};
  std::atomic<std::uint64_t> dropped{0};
};

// The FFmpeg writer itself, with its refusals and counts noted.
class CountedWriter final : public MovieWriter {
 public:
  CountedWriter(std::unique_ptr<FfmpegMovieWriter> inner, WriterCounts& counts)
      : inner_(std::move(inner)), counts_(counts) {}
  [[nodiscard]] MovieWriterStatus status() const override { return inner_->status(); }
  [[nodiscard]] std::string errorDescription() const override { return inner_->errorDescription(); }
  bool addVideoInput(const MovieVideoSettings& s) override { return inner_->addVideoInput(s); }
  bool addAudioInput(const MovieAudioSettings& s) override { return inner_->addAudioInput(s); }
  bool startWriting() override { return inner_->startWriting(); }
  void startSession(HostTime t) override { inner_->startSession(t); }
  [[nodiscard]] bool isReadyForMoreMediaData(MovieTrack track) const override {
    const bool ready = inner_->isReadyForMoreMediaData(track);
    if (!ready && track == MovieTrack::video) ++counts_.notReady;
    return ready;
  }
  [[nodiscard]] PixelBufferPool* pixelBufferPool() override { return inner_->pixelBufferPool(); }
  bool appendVideo(PixelBufferRef frame, HostTime time) override { return inner_->appendVideo(std::move(frame), time); }
  bool appendAudio(AudioSamples samples) override { return inner_->appendAudio(std::move(samples)); }
  void markAsFinished(MovieTrack track) override { inner_->markAsFinished(track); }
  void finishWriting(std::function<void()> completion) override {
    FfmpegMovieWriter* writer = inner_.get();
    WriterCounts* counts = &counts_;
    inner_->finishWriting([writer, counts, completion = std::move(completion)] {
      counts->encoded = writer->videoFramesEncoded();
      counts->dropped = writer->videoFramesDropped();
      if (completion) completion();
    });
  }
  [[nodiscard]] bool hasPlayableFile() const override { return inner_->hasPlayableFile(); }

 private:
  std::unique_ptr<FfmpegMovieWriter> inner_;
  WriterCounts& counts_;
};

class CountedWriterMaker final : public MovieWriterMaker {
 public:
  explicit CountedWriterMaker(WriterCounts& counts) : counts_(counts) {}
  [[nodiscard]] std::unique_ptr<MovieWriter> make(const std::filesystem::path& path, std::string& error) override {
    auto writer = FfmpegMovieWriter::create(path, error);
    if (!writer) return nullptr;
    return std::make_unique<CountedWriter>(std::move(writer), counts_);
  }

 private:
  WriterCounts& counts_;
};

// Between the session and the frame path: times every video pass made while recording.
// Processing queue only; read once that queue is idle.
class TimedSampleSink final : public CaptureSampleSink {
 public:
  TimedSampleSink(std::shared_ptr<CaptureSampleSink> path, const MovieRecorder& recorder)
      : path_(std::move(path)), recorder_(recorder) {}
  void didOutputVideoFrame(PixelBufferRef frame) override {
    const bool recording = recorder_.isWritingFrames();
    const auto start = Clock::now();
    path_->didOutputVideoFrame(std::move(frame));
    if (recording) passMs.push_back(msSince(start));
  }
  void didOutputAudioBuffer(AudioSampleBufferRef buffer) override { path_->didOutputAudioBuffer(std::move(buffer)); }
  std::vector<double> passMs;

 private:
  std::shared_ptr<CaptureSampleSink> path_;
  const MovieRecorder& recorder_;
};

// A quiet tone, 16-bit mono at 44100 Hz, long enough for the whole run.
bool writeTone(const std::filesystem::path& file, double seconds) {
  constexpr int kRate = 44100;
  const auto frames = std::uint32_t(seconds * kRate);
  std::string bytes;
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(char((v >> (8 * i)) & 0xff));
  };
  auto u16 = [&](std::uint16_t v) {
    bytes.push_back(char(v & 0xff));
    bytes.push_back(char(v >> 8));
  };
  bytes += "RIFF";
  u32(36 + frames * 2);
  bytes += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  bytes += "data";
  u32(frames * 2);
  for (std::uint32_t i = 0; i < frames; ++i) u16(std::uint16_t(std::int16_t(3000 * std::sin(2 * M_PI * 440 * i / kRate))));
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool ok = writeAll(fd, bytes);
  ::close(fd);
  return ok;
}

// Video packets in the movie; -1 when it cannot be read.
long movieVideoFrames(const std::filesystem::path& file) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return -1;
  long count = -1;
  if (avformat_find_stream_info(format, nullptr) >= 0) {
    const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0) {
      count = 0;
      AVPacket* packet = av_packet_alloc();
      while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == video) ++count;
        av_packet_unref(packet);
      }
      av_packet_free(&packet);
    }
  }
  avformat_close_input(&format);
  return count;
}

struct Snapshot {
  Clock::time_point at;
  std::uint64_t cameraFrames = 0, discarded = 0, published = 0, vcamFrames = 0;
  double cpuSeconds = 0;
  bench::CoreTimes cores;
};

void BM_RealTime(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1)), fps = int(state.range(2));
  const bool cameraLike = state.range(3) != 0;
  const std::string quality = height == 1080 ? "1080p" : "720p";

  char pattern[] = "/tmp/cw-bench-frame-path-XXXXXX";
  if (!::mkdtemp(pattern)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path folder = pattern;
  const std::filesystem::path privateFolder = folder / "private";
  const std::filesystem::path saveFolderPath = folder / "saved";
  const std::filesystem::path tone = folder / "tone.wav";
  std::filesystem::create_directories(saveFolderPath);
  if (!preparePrivateRecordingFolder(privateFolder).empty() ||
      !writeTone(tone, kWarmUpSeconds + kRealTimeSeconds + 10)) {
    std::filesystem::remove_all(folder);
    state.SkipWithError("the recording folders or the tone could not be made");
    return;
  }

  SyntheticCameraSetup camera;
  camera.sizes = {{1920, 1080}, {1280, 720}};
  camera.ranges = {{1, 60}};
  SyntheticCameraBackend synthetic({camera}, SyntheticCamera::Pacing::realTime);
  bench::CameraLikeBackend noisy(camera);
  CameraBackend& cameras = cameraLike ? static_cast<CameraBackend&>(noisy) : synthetic;
  auto cameraFramesMade = [&] {
    return cameraLike ? noisy.cameraLike()->framesDelivered() : synthetic.syntheticCamera(0)->framesDelivered();
  };
  WavFileMicrophones microphones(tone.string());
  auto prefs = Preferences::inMemory();
  SerialQueue main("com.cuewright.bench.main");
  SerialQueue videoProcessing("com.cuewright.videoProcessing");
  SerialQueue sessionQueue("com.cuewright.captureSession");
  SystemWallClock wallClock;
  SystemCaptureDevices devices(cameras, microphones);
  CaptureAccessBroker access([&] { return cameras.probeAccess(); }, [&] { return microphones.probeAccess(); });
  MediaCaptureSession mediaSession;
  CaptureSessionController session({sessionQueue, videoProcessing, mediaSession, cameras, microphones});
  test::FakeFolderPicker picker;  // never asked: the save folder is writable
  test::FakeFileBrowser browser;
  FileSystemSaveFolder saveFolder({*prefs, picker, browser, folder, saveFolderPath});
  WriterCounts writerCounts;
  CountedWriterMaker writers(writerCounts);
  SerialQueue writerSetup("com.cuewright.movieWriterSetup");
  MovieFileRecorder recorder(videoProcessing, writerSetup, writers);
  CountingVirtualCamera virtualCamera;
  std::unique_ptr<CameraEnhancementModel> enhancement;
  std::unique_ptr<RecordingModel> model;
  std::shared_ptr<TimedSampleSink> timed;
  std::atomic<std::uint64_t> published{0};
  Cancellable publications;

  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  std::string failure;
  Snapshot begin, end;
  auto snapshot = [&] {
    Snapshot s;
    s.at = Clock::now();
    s.cameraFrames = cameraFramesMade();
    s.discarded = session.videoDataOutput()->discardedFrames();
    s.published = published.load();
    s.vcamFrames = virtualCamera.frames.load();
    s.cpuSeconds = bench::processCpuSeconds();
    s.cores = bench::allowedCoreTimes();
    return s;
  };
  auto finish = [&](std::string why) {
    std::lock_guard lock(mutex);
    failure = std::move(why);
    done = true;
    changed.notify_all();
  };

  for (auto _ : state) {
    main.post([&] {
      enhancement = std::make_unique<CameraEnhancementModel>(*prefs);
      enhancement->setIsEnabled(true);
      enhancement->setPreset(CameraPreset::studio);
      model = std::make_unique<RecordingModel>(RecordingModel::Services{
          *prefs, main, videoProcessing, wallClock, devices, access, session, recorder, saveFolder, privateFolder,
          std::make_unique<VideoProcessor>(std::clamp(bench::allowedCores(), 1, VideoProcessor::kMaxDefaultThreads))});
      model->enhancementModel = enhancement.get();
      std::dynamic_pointer_cast<FramePath>(model->sampleSink())->setVirtualCameraSink(&virtualCamera);
      timed = std::make_shared<TimedSampleSink>(model->sampleSink(), recorder);
      session.setSampleSink(timed);
      publications = model->currentFrame().publisher().dropFirst().sink([&](const CameraImageRef& frame) {
        if (frame) ++published;
      });
      model->requestCaptureAccess([&](bool granted) {
        if (!granted) return finish("camera access refused");
        model->setSelectedQualityID(quality);
        model->setTargetFPS(fps);
        model->setVirtualCameraEnabled(true);
        main.postAfter(durationFromSeconds(kWarmUpSeconds), [&] {
          begin = snapshot();
          model->startRecording();
          if (!model->isRecording()()) return finish(model->lastRecordingError()().value_or("the recording did not start"));
          main.postAfter(durationFromSeconds(kRealTimeSeconds), [&] {
            model->stopRecording();
            end = snapshot();
            model->whenRecordingSettled([&] { finish(model->lastRecordingError()().value_or("")); });
          });
        });
      });
    });
    std::unique_lock lock(mutex);
    if (!changed.wait_for(lock, std::chrono::duration<double>(kWarmUpSeconds + kRealTimeSeconds + 60),
                          [&] { return done; }))
      failure = "the run did not end in time";
  }

  main.post([&] { session.stop(); });
  main.sync();
  sessionQueue.sync();
  videoProcessing.sync();
  std::optional<std::filesystem::path> saved;
  main.post([&] {
    saved = model ? model->lastSavedURL()() : std::nullopt;
    publications.cancel();
    model.reset();
    enhancement.reset();
  });
  main.sync();
  const long movieFrames = saved ? movieVideoFrames(*saved) : -1;
  std::filesystem::remove_all(folder);
  if (!failure.empty()) {
    state.SkipWithError(failure.c_str());
    return;
  }

  const double seconds = std::chrono::duration<double>(end.at - begin.at).count();
  const auto cameraFrames = double(end.cameraFrames - begin.cameraFrames);
  const double owed = std::floor(seconds * fps);
  const double cameraMissed = std::max(0.0, owed - cameraFrames - 1);  // a frame of slack at the edges
  const double discarded = double(end.discarded - begin.discarded);
  const auto passes = double(timed->passMs.size());
  const double written = double(writerCounts.encoded.load());
  // The pass that set the writer up is not written, by design.
  const double writerLost = std::max(0.0, passes - 1 - written);
  state.counters["camera_frames"] = cameraFrames;
  state.counters["camera_missed"] = cameraMissed;
  state.counters["discarded"] = discarded;
  state.counters["passes"] = passes;
  state.counters["published"] = double(end.published - begin.published);
  state.counters["vcam_frames"] = double(end.vcamFrames - begin.vcamFrames);
  state.counters["written"] = written;
  state.counters["movie_frames"] = double(movieFrames);
  state.counters["writer_not_ready"] = double(writerCounts.notReady.load());
  state.counters["writer_dropped"] = double(writerCounts.dropped.load());
  state.counters["writer_lost"] = writerLost;
  state.counters["dropped"] = cameraMissed + discarded + writerLost;
  std::vector<double> steady(timed->passMs.begin() + (timed->passMs.empty() ? 0 : 1), timed->passMs.end());
  state.counters["setup_pass_ms"] = timed->passMs.empty() ? 0 : timed->passMs.front();
  state.counters["pass_ms"] = median(steady);
  state.counters["pass_p99_ms"] = quantile(steady, 0.99);
  state.counters["pass_max_ms"] = steady.empty() ? 0 : *std::max_element(steady.begin(), steady.end());
  state.counters["cpu_ms_per_frame"] = cameraFrames > 0 ? (end.cpuSeconds - begin.cpuSeconds) * 1e3 / cameraFrames : 0;
  state.counters["budget_ms"] = 1000.0 / fps;
  state.counters["slow_passes"] =
      double(std::count_if(steady.begin(), steady.end(), [&](double ms) { return ms > 1000.0 / fps; }));
  // Of the two cores' time, the share other processes took: above a few per cent the drops
  // may be theirs rather than the path's.
  const double coreSeconds = end.cores.total - begin.cores.total;
  const double othersBusy = (end.cores.busy - begin.cores.busy) - (end.cpuSeconds - begin.cpuSeconds);
  state.counters["others_percent"] = coreSeconds > 0 ? std::max(0.0, 100.0 * othersBusy / coreSeconds) : 0;
  state.counters["own_percent"] = coreSeconds > 0 ? 100.0 * (end.cpuSeconds - begin.cpuSeconds) / coreSeconds : 0;
  state.SetLabel(FfmpegMovieWriter::presetFor(width, height, fps));
}
BENCHMARK(BM_RealTime)
    ->Args({1920, 1080, 30, 0})
    ->Args({1280, 720, 60, 0})
    ->Args({1920, 1080, 30, 1})
    ->Args({1280, 720, 60, 1})
    ->Args({1280, 720, 30, 1})  // the most the slower preset is chosen for
    ->ArgNames({"w", "h", "fps", "camera_like"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

std::string wallAndCpu(double wall, double cpu) {
  char text[40];
  std::snprintf(text, sizeof text, "%.3f/%.3f", wall, cpu);
  return text;
}

void printStageTable() {
  if (gStages.empty()) return;
  std::printf("\nper frame, ms: wall on the stage's thread / CPU of every thread\n");
  std::printf("%-13s %15s %15s %15s %15s %15s %12s %12s\n", "frame", "enhancement", "publication", "stretch",
              "writer", "writer(noisy)", "queue_total", "cpu_total");
  for (const auto& [size, f] : gStages) {
    char name[24];
    std::snprintf(name, sizeof name, "%dx%d@%d", size.first, size.second, f.fps);
    // The processing queue runs the first three in turn; the writer runs beside it.
    const double queue = f.enhancementMs + f.publicationMs + f.stretchMs;
    const double cpu = f.enhancementCpuMs + f.publicationCpuMs + f.stretchCpuMs + f.writerNoisyCpuMs;
    std::printf("%-13s %15s %15s %15s %15s %15s %12.3f %12.3f\n", name,
                wallAndCpu(f.enhancementMs, f.enhancementCpuMs).c_str(),
                wallAndCpu(f.publicationMs, f.publicationCpuMs).c_str(), wallAndCpu(f.stretchMs, f.stretchCpuMs).c_str(),
                wallAndCpu(f.writerMs, f.writerCpuMs).c_str(), wallAndCpu(f.writerNoisyMs, f.writerNoisyCpuMs).c_str(),
                queue, cpu);
    if (f.fps > 0)
      std::printf("%-13s budget: queue_total below %.3f (one frame period), cpu_total below %.3f (two cores)\n", "",
                  1000.0 / f.fps, 2000.0 / f.fps);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bench::pinToTwoCores();  // before any thread starts, so every thread inherits it
  av_log_set_level(AV_LOG_ERROR);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printStageTable();
  return 0;
}

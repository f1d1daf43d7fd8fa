// The camera frame path per frame, the process held to two cores (as on a two-core machine).
//
// Stages, each alone, at 1920x1080 (30 fps) and 1280x720 (60 fps): the MJPEG decoding of a
// camera's frames (noisy camera-like pictures encoded once, decoded to BGRA by the camera
// conversion), the enhancement chain with the studio preset (as many filter threads as cores),
// the preview publication (the frame path's pass with everything else off: the one-slot
// mailbox post to the main queue), the stretch to 1280x720 for the virtual camera, and the
// movie writer (BGRA to yuv420p and x264 on the writer's own thread, fed as fast as it takes
// frames) on the synthetic pictures and on noisy camera-like ones, which cost x264 more.
// Counters: median_ms (wall time per frame of the stage on its thread) and cpu_ms (CPU time
// per frame of every thread). The closing table sums them: the processing queue's share
// (enhancement, publication, stretch) must stay below one frame period, and all stages'
// CPU below two.
//
// Real time, what users run, 30 s at 1080p30, 720p60 and 720p30: a camera serving MJPEG
// (noisy camera-like pictures encoded once and replayed at the camera's rate, each decoded on
// the camera's thread by the conversion V4L2 MJPEG frames take), the real recording model,
// capture session controller and frame path with studio enhancement, the preview mailbox,
// the stretch into the real sink-stream connector, the real camera extension (a process of
// its own in a runtime folder of its own) and cuewright-camera-reader reading it (another
// process), and a recording through the movie-file recorder and the FFmpeg writer (x264
// ultrafast, fragmented QuickTime) with a tone as the microphone. The extension and the
// reader inherit the two cores. Faked, and said so in the closing table: the camera (its
// frames are ready-made MJPEG: no sensor, no USB, so its row is the decoding and the hand-off
// alone), the main queue (a plain queue takes the preview publications; no view draws them:
// bench/app_eyeline measures the application drawing the eyeline) and the microphone (a WAV
// file rather than PulseAudio).
// Counters: camera_frames (made by the camera), camera_missed (frames its clock owed but never
// made), discarded (late frames the data output threw away), passes (frames through the frame
// path while recording), published (preview publications), vcam_sent and vcam_dropped (what
// the connector handed to the extension and dropped), written (encoded by x264), movie_frames
// (video packets in the saved movie), movie_rate (its video's bit rate over the recorder's
// w x h x 6 bits a second), writer_lost (passes not written, the one left out by
// design at the writer's set-up not counted), dropped (camera, data output and writer losses),
// reader_fps (frames a second the reader received), pass_ms (median, p99 and max wall time of
// a pass on the processing queue), setup_pass_ms (the pass that set the writer up), and CPU
// per camera frame: cpu_ms_per_frame (this process), ext_cpu_ms (the extension),
// app_ext_cpu_ms (the two together), reader_cpu_ms, and by stage in the closing table, from
// each thread's run time (/proc/self/task/*/schedstat) and, within the processing queue's
// thread, its CPU clock at the calls a pass makes outward (the post to the main queue, the
// connector's send).
// Target: no dropped frame at 1080p30 and at 720p60.
//
//   build/bench/frame_path --benchmark_counters_tabular=true
//   build/bench/frame_path --benchmark_filter=Stage      # the stages alone (no real-time run)
//   build/bench/frame_path --benchmark_filter=RealTime   # the whole path alone
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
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
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/capture/CaptureSessionController.h"
#include "app/capture/FramePath.h"
#include "app/capture/RecordingModel.h"
#include "app/capture/devices/SystemCaptureDevices.h"
#include "app/capture/enhancement/CameraEnhancementModel.h"
#include "app/capture/enhancement/VideoProcessor.h"
#include "app/capture/recording/FileSystemSaveFolder.h"
#include "app/capture/recording/MovieFileRecorder.h"
#include "app/capture/recording/PrivateRecordingFolder.h"
#include "app/capture/virtualcamera/CrossProcessVirtualCameraChannel.h"
#include "app/capture/virtualcamera/SinkStreamConnector.h"
#include "bench/detail/CameraLikeCamera.h"
#include "bench/detail/CameraLikeFrames.h"
#include "bench/detail/TwoCores.h"
#include "bench/detail/WriterFeed.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/media/CaptureAccessBroker.h"
#include "platform/media/FfmpegMovieWriter.h"
#include "platform/media/MjpegReplay.h"
#include "platform/media/MediaCaptureSession.h"
#include "platform/media/SyntheticCameraBackend.h"
#include "platform/media/SyntheticFrame.h"
#include "platform/media/WavFileMicrophones.h"
#include "platform/media/filters/StretchScaler.h"
#include "platform/vcam/PacketSocket.h"
#include "platform/vcam/RuntimeFolder.h"
#include "platform/vcam/SocketSystemObject.h"
#include "tests/fakes/FakeFileBrowser.h"
#include "tests/fakes/FakeFolderPicker.h"
#include "tests/fakes/IdleMovieRecorder.h"

extern char** environ;

namespace {

using namespace cw;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kRealTimeSeconds = 30;  // the recording
constexpr double kWarmUpSeconds = 2;     // camera, enhancement and virtual camera running first
constexpr int kWriterSeconds = 5;        // of frames fed to the writer alone

// Per size: the stages' figures for the closing table.
struct StageFigures {
  double decodeMs = 0, decodeCpuMs = 0;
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

// A camera's MJPEG frame to BGRA, as the capture thread converts it.
void BM_StageMjpegDecode(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  MjpegReplay replay(bench::cameraLikeFrames(w, h, 4));
  auto out = PixelBuffer::make(w, h);
  if (replay.empty() || !replay.decode(0, *out)) {
    state.SkipWithError("the pictures cannot be encoded or decoded");
    return;
  }
  StageClock clock;
  std::uint64_t i = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(replay.decode(i++, *out));
    clock.ms.push_back(msSince(start));
  }
  StageFigures& f = figuresFor(state);
  clock.report(state, f.decodeMs, f.decodeCpuMs);
  state.counters["jpeg_kb"] = double(replay.encodedBytes()) / double(replay.count()) / 1024;
}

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
BENCHMARK(BM_StageMjpegDecode)->Apply(stageSizes)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_StageEnhancement)->Apply(stageSizes)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_StagePreviewPublication)->Apply(stageSizes)->MinTime(0.5)->UseRealTime();
BENCHMARK(BM_StageVirtualCameraStretch)->Apply(stageSizes)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_StageWriter)->Apply(stageSizes)->Iterations(1)->UseRealTime();
BENCHMARK(BM_StageWriterCameraLike)->Apply(stageSizes)->Iterations(1)->UseRealTime();

// ---------------------------------------------------------------- the real-time run

std::int64_t threadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Where a pass on the processing queue reached the calls it makes outward: the processing
// thread's CPU clock at the post to the main queue (the mailbox's publication) and at the
// connector's send. Set only on that thread, during a pass.
struct PassMarks {
  std::int64_t postStart = -1, postEnd = -1, sendStart = -1, sendEnd = -1;
};
thread_local PassMarks* tPass = nullptr;

// The processing queue's CPU by stage while recording, ns. Processing queue only; read once
// that queue is idle.
struct QueueStages {
  std::int64_t enhancement = 0;  // the chain's strips on this thread (its workers are counted apart)
  std::int64_t publication = 0;  // the mailbox's post to the main queue
  std::int64_t stretch = 0;
  std::int64_t connector = 0;    // the connector's send (the enqueueing runs on its own queue)
  std::int64_t recorder = 0;     // the movie recorder's work on this thread, the writer's append
  std::int64_t audio = 0;        // microphone buffers to the recorder
  std::uint64_t unsplit = 0;     // passes without a post (the mailbox was full): enhancement holds the publication

  void add(const PassMarks& m, std::int64_t start, std::int64_t end) {
    std::int64_t at = start;
    const bool posted = m.postStart >= 0 && (m.sendStart < 0 || m.postStart <= m.sendStart);
    if (posted) {
      enhancement += m.postStart - at;
      publication += m.postEnd - m.postStart;
      at = m.postEnd;
    } else {
      ++unsplit;
    }
    if (m.sendStart >= 0) {
      (posted ? stretch : enhancement) += m.sendStart - at;
      connector += m.sendEnd - m.sendStart;
      at = m.sendEnd;
    }
    recorder += end - at;
  }
};

// The main queue as the recording model sees it, noting the processing thread's posts.
class MarkingScheduler final : public Scheduler {
 public:
  explicit MarkingScheduler(Scheduler& inner) : inner_(inner) {}
  void post(std::function<void()> work) override {
    PassMarks* m = tPass;
    const bool first = m && m->postStart < 0 && m->sendStart < 0;
    if (first) m->postStart = threadCpuNs();
    inner_.post(std::move(work));
    if (first) m->postEnd = threadCpuNs();
  }
  void schedule(std::shared_ptr<WorkItem> item, Duration delay) override { inner_.schedule(std::move(item), delay); }
  [[nodiscard]] MonoTime now() const override { return inner_.now(); }

 private:
  Scheduler& inner_;
};

// Between the frame path and the real connector: counts the frames and notes the send.
class MarkingSink final : public VirtualCameraFrameSink {
 public:
  explicit MarkingSink(VirtualCameraFrameSink& next) : next_(next) {}
  void send(CameraImageRef frame) override {
    PassMarks* m = tPass;
    if (m) m->sendStart = threadCpuNs();
    if (frame && frame->width() == FramePath::kVirtualCameraWidth && frame->height() == FramePath::kVirtualCameraHeight)
      ++frames;
    next_.send(std::move(frame));
    if (m) m->sendEnd = threadCpuNs();
  }
  std::atomic<std::uint64_t> frames{0};

 private:
  VirtualCameraFrameSink& next_;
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

// Between the session and the frame path: times every pass made while recording, wall and by
// stage. Processing queue only; read once that queue is idle.
class TimedSampleSink final : public CaptureSampleSink {
 public:
  TimedSampleSink(std::shared_ptr<CaptureSampleSink> path, const MovieRecorder& recorder)
      : path_(std::move(path)), recorder_(recorder) {}
  void didOutputVideoFrame(PixelBufferRef frame) override {
    if (tid == 0) tid = ::gettid();
    const bool recording = recorder_.isWritingFrames();
    PassMarks marks;
    tPass = &marks;
    const auto start = Clock::now();
    const std::int64_t cpu0 = threadCpuNs();
    path_->didOutputVideoFrame(std::move(frame));
    const std::int64_t cpu1 = threadCpuNs();
    tPass = nullptr;
    if (recording) {
      passMs.push_back(msSince(start));
      stages.add(marks, cpu0, cpu1);
    }
  }
  void didOutputAudioBuffer(AudioSampleBufferRef buffer) override {
    const bool recording = recorder_.isWritingFrames();
    const std::int64_t cpu0 = threadCpuNs();
    path_->didOutputAudioBuffer(std::move(buffer));
    if (recording) stages.audio += threadCpuNs() - cpu0;
  }
  std::vector<double> passMs;
  QueueStages stages;
  std::atomic<pid_t> tid{0};  // the processing queue's thread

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
// The saved movie's video packets: how many, and their bytes.
struct MovieVideo {
  long frames = -1;
  std::int64_t bytes = 0;
};
MovieVideo movieVideo(const std::filesystem::path& file) {
  AVFormatContext* format = nullptr;
  MovieVideo out;
  if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return out;
  if (avformat_find_stream_info(format, nullptr) >= 0) {
    const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0) {
      out.frames = 0;
      AVPacket* packet = av_packet_alloc();
      while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == video) {
          ++out.frames;
          out.bytes += packet->size;
        }
        av_packet_unref(packet);
      }
      av_packet_free(&packet);
    }
  }
  avformat_close_input(&format);
  return out;
}

// Each thread of a process: its name and run time so far (ns, /proc/PID/task/TID/schedstat).
struct ThreadTime {
  std::string name;
  std::int64_t ns = 0;
};
std::map<pid_t, ThreadTime> threadTimes(pid_t pid) {
  std::map<pid_t, ThreadTime> out;
  std::error_code ec;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& t : std::filesystem::directory_iterator(tasks, ec)) {
    ThreadTime time;
    std::ifstream comm(t.path() / "comm");
    std::getline(comm, time.name);
    std::ifstream stat(t.path() / "schedstat");
    if (!(stat >> time.ns)) continue;
    out[pid_t(std::stol(t.path().filename().string()))] = std::move(time);
  }
  return out;
}
// Run time per thread between two readings; a thread that began between them counts whole.
std::map<pid_t, ThreadTime> threadTimesBetween(const std::map<pid_t, ThreadTime>& a, const std::map<pid_t, ThreadTime>& b) {
  std::map<pid_t, ThreadTime> out;
  for (const auto& [tid, t] : b) {
    auto before = a.find(tid);
    out[tid] = {t.name, t.ns - (before == a.end() ? 0 : before->second.ns)};
  }
  return out;
}

// A runtime folder of its own for this process and the extension it starts (made before any
// thread, so every part of the run finds it).
struct RuntimeDir {
  RuntimeDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cw-frame-path-run-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path = pattern;
    ::setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
  }
  ~RuntimeDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

// A program of ours run beside the bench, ended (SIGTERM, then SIGKILL) when it goes unless it
// has ended; its CPU time comes from wait4.
struct Child {
  Child(std::vector<std::string> args, const std::filesystem::path& out, const std::filesystem::path& err) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() { end(); }
  // Waits up to `seconds` for it to end by itself; true when it has.
  bool wait(double seconds) {
    for (int i = 0; pid > 0 && !ended && i < int(seconds * 100); ++i) {
      rusage usage{};
      int status = 0;
      if (::wait4(pid, &status, WNOHANG, &usage) == pid) {
        ended = true;
        cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ended;
  }
  void end() {
    if (pid <= 0 || ended) return;
    ::kill(pid, SIGTERM);
    if (!wait(3)) {
      ::kill(pid, SIGKILL);
      wait(3);
    }
  }
  pid_t pid = -1;
  bool ended = false;
  double cpuSeconds = 0;
};

std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One real-time run's CPU by stage, ms per camera frame, for the closing table.
struct RunFigures {
  std::string name;
  std::vector<std::pair<std::string, double>> rows;
  double budget = 0;
};
std::vector<RunFigures> gRuns;

struct Snapshot {
  Clock::time_point at;
  std::uint64_t cameraFrames = 0, discarded = 0, published = 0, vcamFrames = 0;
  std::int64_t decodeNs = 0;
  double cpuSeconds = 0;
  bench::CoreTimes cores;
  std::map<pid_t, ThreadTime> threads, extension;
  SinkStreamConnector::Counters connector;
};

constexpr const char* kExtensionIdentifier = "com.orbelfin.cuewright.CameraExtension";

void BM_RealTime(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1)), fps = int(state.range(2));
  const std::string quality = height == 1080 ? "1080p" : "720p";
  ScopedLogCapture quiet;  // the connector's log lines
  RuntimeDir runtime;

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
  std::string why;
  auto root = vcam::RuntimeFolder::open(&why);
  auto providers = root ? vcam::RuntimeFolder::ensureBelow(*root, "vcam/providers", &why) : std::nullopt;
  if (!providers || !preparePrivateRecordingFolder(privateFolder).empty() ||
      !writeTone(tone, kWarmUpSeconds + kRealTimeSeconds + 10)) {
    std::filesystem::remove_all(folder);
    state.SkipWithError(("the runtime or recording folders or the tone could not be made " + why).c_str());
    return;
  }

  // The extension, as the application starts it when no socket unit answers.
  Child extension({CW_EXTENSION_PATH}, folder / "extension.out", folder / "extension.log");
  const auto socket = *providers / (std::string(kExtensionIdentifier) + ".sock");
  for (int i = 0; i < 500 && !vcam::isLivePacketSocket(socket); ++i) std::this_thread::sleep_for(10ms);
  if (!vcam::isLivePacketSocket(socket)) {
    std::filesystem::remove_all(folder);
    state.SkipWithError("the extension does not answer");
    return;
  }

  SyntheticCameraSetup mjpegCamera;
  mjpegCamera.sizes = {{1920, 1080}, {1280, 720}};
  mjpegCamera.ranges = {{1, 60}};
  mjpegCamera.mjpeg = true;
  bench::CameraLikeBackend cameras(mjpegCamera);
  const auto& cameraLike = cameras.cameraLike();
  WavFileMicrophones microphones(tone.string());
  auto prefs = Preferences::inMemory();
  SerialQueue main("com.cuewright.bench.main");
  MarkingScheduler markedMain(main);
  SerialQueue videoProcessing("com.cuewright.videoProcessing");
  SerialQueue sessionQueue("com.cuewright.captureSession");
  SerialQueue sinkConnection("com.cuewright.sinkConnection");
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
  CrossProcessVirtualCameraChannel channel(main);
  vcam::SocketSystemObject system(*providers, "frame_path bench");
  std::unique_ptr<SinkStreamConnector> connector;
  std::unique_ptr<MarkingSink> marking;
  std::unique_ptr<Child> reader;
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
  // On the main queue.
  auto snapshot = [&] {
    Snapshot s;
    s.at = Clock::now();
    s.cameraFrames = cameraLike->framesDelivered();
    s.decodeNs = cameraLike->decodeCpuNs();
    s.discarded = session.videoDataOutput()->discardedFrames();
    s.published = published.load();
    s.vcamFrames = marking->frames.load();
    s.cpuSeconds = bench::processCpuSeconds();
    s.cores = bench::allowedCoreTimes();
    s.threads = threadTimes(::getpid());
    s.extension = threadTimes(extension.pid);
    return s;
  };
  auto finish = [&](std::string reason) {
    std::lock_guard lock(mutex);
    failure = std::move(reason);
    done = true;
    changed.notify_all();
  };

  for (auto _ : state) {
    main.post([&] {
      connector = std::make_unique<SinkStreamConnector>(main, sinkConnection, channel, system);
      marking = std::make_unique<MarkingSink>(*connector);
      enhancement = std::make_unique<CameraEnhancementModel>(*prefs);
      enhancement->setIsEnabled(true);
      enhancement->setPreset(CameraPreset::studio);
      model = std::make_unique<RecordingModel>(RecordingModel::Services{
          *prefs, markedMain, videoProcessing, wallClock, devices, access, session, recorder, saveFolder,
          privateFolder,
          std::make_unique<VideoProcessor>(std::clamp(bench::allowedCores(), 1, VideoProcessor::kMaxDefaultThreads))});
      model->enhancementModel = enhancement.get();
      model->setSinkStreamConnector(connector.get());
      std::dynamic_pointer_cast<FramePath>(model->sampleSink())->setVirtualCameraSink(marking.get());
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
        // Another application reads the camera from the start to past the end.
        reader = std::make_unique<Child>(
            std::vector<std::string>{CW_CAMERA_READER_PATH, "--seconds",
                                     std::to_string(int(kWarmUpSeconds + kRealTimeSeconds + 2))},
            folder / "reader.json", folder / "reader.log");
        main.postAfter(durationFromSeconds(kWarmUpSeconds), [&] {
          sinkConnection.sync();
          begin = snapshot();
          begin.connector = connector->counters();
          model->startRecording();
          if (!model->isRecording()()) return finish(model->lastRecordingError()().value_or("the recording did not start"));
          main.postAfter(durationFromSeconds(kRealTimeSeconds), [&] {
            model->stopRecording();
            end = snapshot();
            sinkConnection.post([&] {
              end.connector = connector->counters();
              main.post([&] { model->whenRecordingSettled([&] { finish(model->lastRecordingError()().value_or("")); }); });
            });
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
    if (model) model->setSinkStreamConnector(nullptr);
  });
  main.sync();
  sinkConnection.sync();
  const bool readerEnded = reader && reader->wait(10);
  const std::string readerOut = reader ? readText(folder / "reader.json") : "";
  const double readerCpu = reader ? reader->cpuSeconds : 0;
  reader.reset();
  main.post([&] {
    model.reset();
    enhancement.reset();
    connector.reset();
  });
  main.sync();
  sinkConnection.sync();
  const MovieVideo movie = saved ? movieVideo(*saved) : MovieVideo{};
  extension.end();
  std::filesystem::remove_all(folder);
  if (!failure.empty()) {
    state.SkipWithError(failure.c_str());
    return;
  }
  const nlohmann::json readerLine = nlohmann::json::parse(readerOut, nullptr, false);
  if (!readerEnded || !readerLine.is_object()) {
    state.SkipWithError(("the reader did not read the camera: " + readerOut).c_str());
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
  const double vcamSent = double(end.connector.framesSent - begin.connector.framesSent);
  const double vcamDropped = double(end.connector.droppedWhileBusy - begin.connector.droppedWhileBusy) +
                             std::max(0, end.connector.droppedFrames - begin.connector.droppedFrames);
  const double readerMeanMs = readerLine.value("mean_interval_ms", 0.0);
  state.counters["camera_frames"] = cameraFrames;
  state.counters["camera_missed"] = cameraMissed;
  state.counters["discarded"] = discarded;
  state.counters["passes"] = passes;
  state.counters["published"] = double(end.published - begin.published);
  state.counters["vcam_frames"] = double(end.vcamFrames - begin.vcamFrames);
  state.counters["vcam_sent"] = vcamSent;
  state.counters["vcam_dropped"] = vcamDropped;
  state.counters["reader_frames"] = readerLine.value("frames", 0.0);
  state.counters["reader_fps"] = readerMeanMs > 0 ? 1000.0 / readerMeanMs : 0;
  state.counters["written"] = written;
  state.counters["movie_frames"] = double(movie.frames);
  // The video's bit rate against the recorder's w x h x 6 bits a second.
  state.counters["movie_rate"] =
      movie.frames > 0 ? double(movie.bytes) * 8 * fps / double(movie.frames) / (double(width) * height * 6) : 0;
  state.counters["writer_not_ready"] = double(writerCounts.notReady.load());
  state.counters["writer_dropped"] = double(writerCounts.dropped.load());
  state.counters["writer_lost"] = writerLost;
  state.counters["dropped"] = cameraMissed + discarded + writerLost;
  std::vector<double> steady(timed->passMs.begin() + (timed->passMs.empty() ? 0 : 1), timed->passMs.end());
  state.counters["setup_pass_ms"] = timed->passMs.empty() ? 0 : timed->passMs.front();
  state.counters["pass_ms"] = median(steady);
  state.counters["pass_p99_ms"] = quantile(steady, 0.99);
  state.counters["pass_max_ms"] = steady.empty() ? 0 : *std::max_element(steady.begin(), steady.end());
  state.counters["slow_passes"] =
      double(std::count_if(steady.begin(), steady.end(), [&](double ms) { return ms > 1000.0 / fps; }));

  // CPU by stage, ms per camera frame.
  const double perFrame = cameraFrames > 0 ? 1e-6 / cameraFrames : 0;  // ns -> ms per frame
  const auto threads = threadTimesBetween(begin.threads, end.threads);
  const auto extensionThreads = threadTimesBetween(begin.extension, end.extension);
  const pid_t queueTid = timed->tid.load();
  std::int64_t camera = 0, queue = 0, filters = 0, writer = 0, encoder = 0, connection = 0, mainQueue = 0, other = 0;
  std::map<std::string, std::int64_t> others;
  for (const auto& [tid, t] : threads) {
    if (tid == queueTid) queue += t.ns;
    else if (t.name == "cw-camera") camera += t.ns;
    else if (t.name == "cw-filter") filters += t.ns;
    else if (t.name == "cw-movie-writer") writer += t.ns;
    else if (t.name == FfmpegMovieWriter::kEncoderThreadName) encoder += t.ns;
    else if (t.name.find("sinkConnection") != std::string::npos) connection += t.ns;
    else if (t.name.find("bench.main") != std::string::npos) mainQueue += t.ns;
    else {
      other += t.ns;
      others[t.name] += t.ns;
    }
  }
  std::int64_t extensionNs = 0;
  for (const auto& [tid, t] : extensionThreads) extensionNs += t.ns;
  const std::int64_t decode = end.decodeNs - begin.decodeNs;
  const QueueStages& q = timed->stages;
  const std::int64_t queueRest = queue - q.enhancement - q.publication - q.stretch - q.connector - q.recorder - q.audio;
  const double ownMs = (end.cpuSeconds - begin.cpuSeconds) * 1e3 / std::max(cameraFrames, 1.0);
  RunFigures figures;
  char name[40];
  std::snprintf(name, sizeof name, "%dx%d@%d", width, height, fps);
  figures.name = name;
  figures.budget = 1000.0 / fps;
  figures.rows = {
      {"camera: MJPEG decode (cw-camera)", double(decode) * perFrame},
      {"camera: hand-off (frames ready-made: faked)", double(camera - decode) * perFrame},
      {"enhancement: processing queue's strips", double(q.enhancement) * perFrame},
      {"enhancement: filter workers (cw-filter)", double(filters) * perFrame},
      {"preview mailbox post", double(q.publication) * perFrame},
      {"stretch to 1280x720", double(q.stretch) * perFrame},
      {"connector send", double(q.connector) * perFrame},
      {"connector queue (sinkConnection)", double(connection) * perFrame},
      {"recorder on the processing queue", double(q.recorder) * perFrame},
      {"microphone to the recorder (a WAV file)", double(q.audio) * perFrame},
      {"processing queue, between passes", double(queueRest) * perFrame},
      {"writer thread (cw-movie-writer)", double(writer) * perFrame},
      {"x264's threads", double(encoder) * perFrame},
      {"main queue (previews not drawn: faked)", double(mainQueue) * perFrame},
      {"other threads of the process", double(other) * perFrame},
      {"= this process (getrusage)", ownMs},
      {"extension process (all threads)", double(extensionNs) * perFrame},
      {"= application and extension", ownMs + double(extensionNs) * perFrame},
      {"reader process (whole run, per measured frame)", readerCpu * 1e3 / std::max(cameraFrames, 1.0)},
  };
  gRuns.push_back(figures);
  state.counters["cpu_ms_per_frame"] = ownMs;
  state.counters["ext_cpu_ms"] = double(extensionNs) * perFrame;
  state.counters["app_ext_cpu_ms"] = ownMs + double(extensionNs) * perFrame;
  state.counters["reader_cpu_ms"] = readerCpu * 1e3 / std::max(cameraFrames, 1.0);
  state.counters["decode_ms"] = double(decode) * perFrame;
  state.counters["unsplit_passes"] = double(q.unsplit);
  state.counters["budget_ms"] = 1000.0 / fps;
  // Of the two cores' time, the share other processes took (the extension and the reader
  // apart): above a few per cent the drops may be theirs rather than the path's.
  const double coreSeconds = end.cores.total - begin.cores.total;
  const double ours = (end.cpuSeconds - begin.cpuSeconds) + double(extensionNs) / 1e9;
  const double othersBusy = (end.cores.busy - begin.cores.busy) - ours;
  state.counters["others_percent"] = coreSeconds > 0 ? std::max(0.0, 100.0 * othersBusy / coreSeconds) : 0;
  state.counters["own_percent"] = coreSeconds > 0 ? 100.0 * ours / coreSeconds : 0;
  std::string label = FfmpegMovieWriter::presetFor(width, height, fps);
  for (const auto& [n, ns] : others)
    if (double(ns) * perFrame >= 0.05) label += " " + n + "=" + std::to_string(double(ns) * perFrame).substr(0, 5);
  state.SetLabel(label);
}
BENCHMARK(BM_RealTime)
    ->Args({1920, 1080, 30})
    ->Args({1280, 720, 60})
    ->Args({1280, 720, 30})  // the most the slower preset is chosen for
    ->ArgNames({"w", "h", "fps"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

void printRunTable() {
  if (gRuns.empty()) return;
  std::printf("\nreal time, CPU ms per camera frame by stage (thread run time; the camera is MJPEG made beforehand)\n");
  std::printf("%-48s", "stage");
  for (const auto& r : gRuns) std::printf(" %13s", r.name.c_str());
  std::printf("\n");
  for (std::size_t i = 0; i < gRuns.front().rows.size(); ++i) {
    std::printf("%-48s", gRuns.front().rows[i].first.c_str());
    for (const auto& r : gRuns) std::printf(" %13.3f", r.rows[i].second);
    std::printf("\n");
  }
  std::printf("%-48s", "frame period");
  for (const auto& r : gRuns) std::printf(" %13.3f", r.budget);
  std::printf("\n");
}

std::string wallAndCpu(double wall, double cpu) {
  char text[40];
  std::snprintf(text, sizeof text, "%.3f/%.3f", wall, cpu);
  return text;
}

void printStageTable() {
  if (gStages.empty()) return;
  std::printf("\nper frame, ms: wall on the stage's thread / CPU of every thread\n");
  std::printf("%-13s %15s %15s %15s %15s %15s %15s %12s %12s\n", "frame", "mjpeg_decode", "enhancement",
              "publication", "stretch", "writer", "writer(noisy)", "queue_total", "cpu_total");
  for (const auto& [size, f] : gStages) {
    char name[24];
    std::snprintf(name, sizeof name, "%dx%d@%d", size.first, size.second, f.fps);
    // The processing queue runs enhancement, publication and stretch in turn; the camera's
    // thread decodes and the writer encodes beside it.
    const double queue = f.enhancementMs + f.publicationMs + f.stretchMs;
    const double cpu = f.decodeCpuMs + f.enhancementCpuMs + f.publicationCpuMs + f.stretchCpuMs + f.writerNoisyCpuMs;
    std::printf("%-13s %15s %15s %15s %15s %15s %15s %12.3f %12.3f\n", name,
                wallAndCpu(f.decodeMs, f.decodeCpuMs).c_str(), wallAndCpu(f.enhancementMs, f.enhancementCpuMs).c_str(),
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
  printRunTable();
  return 0;
}

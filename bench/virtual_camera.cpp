// The virtual camera's frame path as processes see it: the real extension in a runtime folder
// of its own, the application's end as the application runs it (1920 x 1080 camera frames
// at 30 a second into FramePath, which stretches each to 1280 x 720 in a memory file and hands
// it to the sink-stream connector over the provider sockets), and 1 or 4 readers on the output
// stream, each a process of its own (forked before any thread starts) that notes its receipts
// in memory shared with this one. Enhancement is off and no recording runs.
//
// Latency: each camera frame carries its number in a row of large blocks that survive the
// stretch; the reader notes when it first sees it. The wait for the extension's next tick (the
// first tick stamped at or after the hand-off began) is not counted: latency = receipt - that
// tick's stamp, so a frame that misses its tick counts a whole tick. Counters p50_ms and p99_ms
// over all readers. Target: p99 <= 2 ms.
// CPU: the extension's threads' run time (/proc/PID/task/*/schedstat) over the measured
// seconds, as a share of one core (cpu_percent). Target: under 2 %.
// Hand-off: the application's side, FramePath's call for one camera frame (stretch, send),
// handoff_p50_ms and handoff_p99_ms. Target: under 2 ms. memory_files: the distinct memory
// files the frames went out in.
//
//
// Recording: BM_RecordingBesideTheVirtualCamera runs record_clip (the recording model, the
// frame path and the FFmpeg writer, as the application records) for 6 s at 720p60 from a
// synthetic camera, with the virtual camera off (0) or on (1) beside the same extension and
// one reader, and reads the movie back with ffprobe: movie_frames; the frames the gaps between
// pictures' times leave out (beyond one camera interval), missing_at_start between the first
// picture and the second (where the writer starts) and missing_later after them; reader_frames
// and vcam_frames_sent (what the connector handed on). Target with the virtual camera on: no
// frame missing later.
//
//   virtual_camera [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <set>

#include "app/capture/FramePath.h"
#include "app/capture/virtualcamera/SinkStreamConnector.h"
#include "app/capture/virtualcamera/VirtualCameraChannel.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/media/PixelBuffer.h"
#include "platform/vcam/PacketSocket.h"
#include "platform/vcam/ProviderConnection.h"
#include "platform/vcam/RuntimeFolder.h"
#include "platform/vcam/SocketSystemObject.h"
#include "tests/fakes/IdleMovieRecorder.h"
#include "tests/fakes/ToolOutput.h"

#include <nlohmann/json.hpp>
#include <sstream>

extern char** environ;

namespace {

using namespace cw;
using namespace std::chrono_literals;

constexpr const char* kIdentifier = "com.orbelfin.cuewright.CameraExtension";
constexpr auto kWarmUp = 1s;
constexpr auto kMeasured = 5s;

class NoNotifications final : public VirtualCameraChannel {
 public:
  Cancellable observeNotification(const std::string&, std::function<void()>) override { return {}; }
};

// Notes the memory file of each frame on its way to the connector.
class NotingSink final : public VirtualCameraFrameSink {
 public:
  explicit NotingSink(VirtualCameraFrameSink& next) : next_(next) {}
  void send(CameraImageRef frame) override {
    struct stat st {};
    if (frame && ::fstat(frame->memfd(), &st) == 0) files.insert(st.st_ino);
    next_.send(std::move(frame));
  }
  std::set<ino_t> files;

 private:
  VirtualCameraFrameSink& next_;
};

// A frame's number as blocks along the top of the camera frame: a marker byte, then 16 bits.
constexpr int kSourceWidth = 1920;
constexpr int kSourceHeight = 1080;
constexpr int kBits = 24;
constexpr std::uint32_t kMarker = 0xA5;
constexpr int kBlock = kSourceWidth / kBits;  // 80 pixels

void paintNumber(PixelBuffer& frame, std::uint32_t n) {
  const std::uint32_t code = (kMarker << 16) | (n & 0xFFFF);
  for (int y = 0; y < kBlock; ++y) {
    std::uint8_t* row = frame.mutableRow(y);
    for (int b = 0; b < kBits; ++b) {
      const bool on = (code >> (kBits - 1 - b)) & 1;
      std::memset(row + 4 * b * kBlock, on ? 0xFF : 0x00, 4 * kBlock);
    }
  }
}

// The number read from a 1280 x 720 frame, or -1 when it carries none.
long readNumber(const PixelBuffer& frame) {
  const double block = double(frame.width()) / kBits;
  const int y = static_cast<int>(block / 2);
  std::uint32_t code = 0;
  for (int b = 0; b < kBits; ++b) {
    const int x = static_cast<int>((b + 0.5) * block);
    code = (code << 1) | (frame.row(y)[4 * x] >= 128 ? 1u : 0u);
  }
  if ((code >> 16) != kMarker) return -1;
  return static_cast<long>(code & 0xFFFF);
}

// A runtime folder of its own for this process and the extension it starts.
struct RuntimeDir {
  RuntimeDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cw-vcam-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path = pattern;
    ::setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
  }
  ~RuntimeDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

struct Extension {
  explicit Extension(const std::filesystem::path& log) {
    char* argv[] = {const_cast<char*>(CW_EXTENSION_PATH), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (::posix_spawn(&pid, CW_EXTENSION_PATH, &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Extension() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 300 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(10ms);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, WNOHANG);
  }
  // Run time of all its threads so far.
  [[nodiscard]] std::int64_t cpuNs() const {
    std::int64_t total = 0;
    std::error_code ec;
    for (const auto& t : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
      std::ifstream in(t.path() / "schedstat");
      std::int64_t ns = 0;
      if (in >> ns) total += ns;
    }
    return total;
  }
  pid_t pid = -1;
};

constexpr std::size_t kMaxFrames = 256;  // fed frames noted (6 s at 30 a second)
constexpr std::size_t kMaxTicks = 512;

// What one reader process notes, in memory shared with this process. Its connection's thread
// is the only writer; this process reads once the reader has ended.
struct ReaderNotes {
  std::atomic<int> ready{0};
  std::atomic<int> stop{0};
  std::size_t tickCount = 0;
  HostTime ticks[kMaxTicks];        // every frame's stamp
  HostTime firstSeen[kMaxFrames];  // fed frame number -> receipt, 0 when never seen
};

// The reader's process: reads the camera until told to stop, then ends without unwinding.
[[noreturn]] void runReader(const std::filesystem::path& socket, ReaderNotes& notes) {
  auto connection = vcam::ProviderConnection::open(socket, "virtual_camera bench");
  std::vector<vcam::DeviceDescription> devices;
  if (!connection || connection->listDevices(devices) != vcam::Status::ok || devices.empty()) ::_exit(1);
  std::string output;
  for (const auto& s : devices.front().streams)
    if (s.direction == vcam::StreamDirection::source) output = s.id;
  const vcam::Status started =
      connection->startStream(output, [&notes](const vcam::FrameDescription& d, const PixelBufferRef& f) {
        const HostTime now = hostTimeNow();
        const long n = readNumber(*f);
        if (notes.tickCount < kMaxTicks) notes.ticks[notes.tickCount++] = d.hostTime;
        if (n >= 0 && static_cast<std::size_t>(n) < kMaxFrames && notes.firstSeen[n] == 0) notes.firstSeen[n] = now;
      });
  if (started != vcam::Status::ok) ::_exit(1);
  notes.ready.store(1);
  while (!notes.stop.load()) std::this_thread::sleep_for(10ms);
  connection->close();
  connection.reset();
  ::_exit(0);
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

void BM_VirtualCamera(benchmark::State& state) {
  ScopedLogCapture quiet;
  const int readerCount = static_cast<int>(state.range(0));
  RuntimeDir dir;
  std::string why;
  auto root = vcam::RuntimeFolder::open(&why);
  auto providers = root ? vcam::RuntimeFolder::ensureBelow(*root, "vcam/providers", &why) : std::nullopt;
  if (!providers) {
    state.SkipWithError(("runtime folder: " + why).c_str());
    return;
  }
  for (auto _ : state) {
    Extension extension(dir.path / "extension.log");
    const auto socket = *providers / (std::string(kIdentifier) + ".sock");
    for (int i = 0; i < 500 && !vcam::isLivePacketSocket(socket); ++i) std::this_thread::sleep_for(10ms);

    // Forked while this process has no thread of its own yet.
    const std::size_t bytes = sizeof(ReaderNotes) * static_cast<std::size_t>(readerCount);
    void* shared = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
      state.SkipWithError("no shared memory");
      return;
    }
    auto* notes = static_cast<ReaderNotes*>(shared);
    std::vector<pid_t> readers;
    for (int r = 0; r < readerCount; ++r) {
      new (&notes[r]) ReaderNotes();
      const pid_t pid = ::fork();
      if (pid == 0) runReader(socket, notes[r]);
      if (pid > 0) readers.push_back(pid);
    }
    bool allReady = readers.size() == static_cast<std::size_t>(readerCount);
    for (int r = 0; allReady && r < readerCount; ++r) {
      for (int i = 0; i < 500 && !notes[r].ready.load(); ++i) std::this_thread::sleep_for(10ms);
      allReady = notes[r].ready.load() == 1;
    }
    auto endReaders = [&] {
      for (int r = 0; r < readerCount; ++r) notes[r].stop.store(1);
      for (pid_t pid : readers) {
        int status = 0;
        for (int i = 0; i < 300 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(10ms);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, WNOHANG);
      }
    };
    if (!allReady) {
      endReaders();
      ::munmap(shared, bytes);
      state.SkipWithError("a reader cannot read the camera");
      return;
    }

    SerialQueue main("com.cuewright.bench.main");
    SerialQueue connection("com.cuewright.sinkConnection");
    NoNotifications channel;
    vcam::SocketSystemObject system(*providers, "virtual_camera bench");
    test::IdleMovieRecorder recorder;
    std::vector<HostTime> sentAt;
    std::vector<double> handoffs;
    std::size_t memoryFiles = 0;
    std::int64_t cpuStart = 0;
    std::int64_t cpuEnd = 0;
    HostTime windowStart = 0;
    HostTime windowEnd = 0;
    {
      SinkStreamConnector sink(main, connection, channel, system);
      NotingSink noting(sink);
      FramePath path(FramePath::Services{main, recorder, nullptr, [](CameraImageRef, double) {}});
      path.setVirtualCameraSink(&noting);
      path.setVirtualCameraEnabled(true);
      sink.connect();
      PixelBufferPool camera(kSourceWidth, kSourceHeight);
      const auto period = std::chrono::nanoseconds(1'000'000'000 / 30);
      const auto start = std::chrono::steady_clock::now();
      for (std::uint64_t n = 0;; ++n) {
        const auto due = start + n * period;
        if (due - start >= kWarmUp + kMeasured) break;
        if (windowStart == 0 && due - start >= kWarmUp) {
          cpuStart = extension.cpuNs();
          windowStart = hostTimeNow();
        }
        std::this_thread::sleep_until(due);
        auto frame = camera.take();
        if (!frame) continue;
        std::memset(frame->mutableRow(0), 0x40, frame->byteCount());
        paintNumber(*frame, static_cast<std::uint32_t>(n));
        const HostTime began = hostTimeNow();
        frame->setHostTime(began);
        sentAt.push_back(began);
        path.didOutputVideoFrame(std::move(frame));
        if (began >= windowStart && windowStart != 0)
          handoffs.push_back(static_cast<double>(hostTimeNow() - began) / 1e6);
      }
      cpuEnd = extension.cpuNs();
      windowEnd = hostTimeNow();
      path.setVirtualCameraSink(nullptr);
      connection.sync();
      memoryFiles = noting.files.size();
    }
    endReaders();

    std::vector<double> latencies;
    std::size_t missed = 0;
    std::vector<HostTime> ticks(notes[0].ticks, notes[0].ticks + notes[0].tickCount);
    std::sort(ticks.begin(), ticks.end());
    for (int r = 0; r < readerCount; ++r) {
      for (std::uint64_t n = 0; n < sentAt.size() && n < kMaxFrames; ++n) {
        if (sentAt[n] < windowStart) continue;
        const HostTime seen = notes[r].firstSeen[n];
        if (seen == 0) {
          ++missed;  // dropped in flight or replaced by a newer frame before a tick
          continue;
        }
        const auto tick = std::lower_bound(ticks.begin(), ticks.end(), sentAt[n]);
        if (tick == ticks.end()) continue;
        latencies.push_back(static_cast<double>(seen - *tick) / 1e6);
      }
    }
    ::munmap(shared, bytes);
    const double seconds = static_cast<double>(windowEnd - windowStart) / 1e9;
    state.counters["p50_ms"] = percentile(latencies, 0.50);
    state.counters["p99_ms"] = percentile(latencies, 0.99);
    state.counters["max_ms"] = latencies.empty() ? 0 : *std::max_element(latencies.begin(), latencies.end());
    state.counters["frames_measured"] = static_cast<double>(latencies.size());
    state.counters["frames_missed"] = static_cast<double>(missed);
    state.counters["handoff_p50_ms"] = percentile(handoffs, 0.50);
    state.counters["handoff_p99_ms"] = percentile(handoffs, 0.99);
    state.counters["memory_files"] = static_cast<double>(memoryFiles);
    state.counters["cpu_percent"] = seconds > 0 ? 100.0 * static_cast<double>(cpuEnd - cpuStart) / 1e9 / seconds : 0;
    if (latencies.empty()) state.SkipWithError("no fed frame reached a reader");
  }
}
BENCHMARK(BM_VirtualCamera)->Arg(1)->Arg(4)->ArgName("readers")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Gaps between the pictures' times, counted in camera intervals: a gap of k intervals leaves
// k - 1 frames out.
struct MovieFrames {
  std::size_t frames = 0;
  std::size_t missingAtStart = 0;  // between the first picture and the second (the writer starting)
  std::size_t missingLater = 0;
};
std::optional<MovieFrames> readMovieFrames(const std::string& file, double fps) {
  const test::ToolResult r = test::runTool(
      {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time", "-of", "csv=p=0", file},
      60);
  if (r.status != 0) return std::nullopt;
  std::vector<double> times;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) times.push_back(std::strtod(line.c_str(), nullptr));
  std::sort(times.begin(), times.end());
  MovieFrames m;
  m.frames = times.size();
  for (std::size_t i = 1; i < times.size(); ++i) {
    const long intervals = std::lround((times[i] - times[i - 1]) * fps);
    if (intervals > 1) (i == 1 ? m.missingAtStart : m.missingLater) += static_cast<std::size_t>(intervals - 1);
  }
  return m;
}

void BM_RecordingBesideTheVirtualCamera(benchmark::State& state) {
  ScopedLogCapture quiet;
  const bool virtualCamera = state.range(0) != 0;
  constexpr double kFps = 60;
  RuntimeDir dir;
  std::string why;
  auto root = vcam::RuntimeFolder::open(&why);
  auto providers = root ? vcam::RuntimeFolder::ensureBelow(*root, "vcam/providers", &why) : std::nullopt;
  if (!providers) {
    state.SkipWithError(("runtime folder: " + why).c_str());
    return;
  }
  const std::string microphone = (dir.path / "microphone.wav").string();
  if (test::runTool({"sox", "-n", "-r", "48000", "-c", "1", "-e", "floating-point", "-b", "32", microphone, "synth",
                     "20", "sine", "440", "vol", "0.1"})
          .status != 0) {
    state.SkipWithError("sox cannot make the microphone's sound");
    return;
  }
  for (auto _ : state) {
    Extension extension(dir.path / "extension.log");
    const auto socket = *providers / (std::string(kIdentifier) + ".sock");
    for (int i = 0; i < 500 && !vcam::isLivePacketSocket(socket); ++i) std::this_thread::sleep_for(10ms);
    // Forked while this process has no thread of its own.
    void* shared = ::mmap(nullptr, sizeof(ReaderNotes), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
      state.SkipWithError("no shared memory");
      return;
    }
    auto* notes = new (shared) ReaderNotes();
    const pid_t reader = ::fork();
    if (reader == 0) runReader(socket, *notes);
    for (int i = 0; reader > 0 && i < 500 && !notes->ready.load(); ++i) std::this_thread::sleep_for(10ms);
    const bool readerReady = notes->ready.load() == 1;
    const std::size_t ticksBefore = notes->tickCount;

    std::vector<std::string> command{"env",
                                     "CUEWRIGHT_CAMERA=synthetic:Bench Cam=1280x720@60",
                                     "HOME=" + dir.path.string(),
                                     "XDG_CACHE_HOME=" + (dir.path / "cache").string(),
                                     CW_RECORD_CLIP_PATH,
                                     "--seconds",
                                     "6",
                                     "--fps",
                                     "60",
                                     "--quality",
                                     "720p",
                                     "--audio",
                                     microphone,
                                     "--out",
                                     (dir.path / "movies").string()};
    if (virtualCamera) command.push_back("--virtual-camera");
    const test::ToolResult run = readerReady ? test::runTool(command, 90) : test::ToolResult{};
    const std::size_t readerFrames = notes->tickCount - ticksBefore;

    notes->stop.store(1);
    int status = 0;
    for (int i = 0; reader > 0 && i < 300 && ::waitpid(reader, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(10ms);
    if (reader > 0) {
      ::kill(reader, SIGKILL);
      ::waitpid(reader, &status, WNOHANG);
    }
    ::munmap(shared, sizeof(ReaderNotes));
    if (!readerReady) {
      state.SkipWithError("the reader cannot read the camera");
      return;
    }
    const nlohmann::json line = nlohmann::json::parse(run.out, nullptr, false);
    if (run.status != 0 || !line.is_object() || !line["saved"].is_string()) {
      state.SkipWithError(("record_clip saved nothing: " + run.out + run.err).c_str());
      return;
    }
    const std::string movie = line["saved"].get<std::string>();
    const auto frames = readMovieFrames(movie, kFps);
    std::error_code ec;
    std::filesystem::remove(movie, ec);
    if (!frames) {
      state.SkipWithError("ffprobe cannot read the movie");
      return;
    }
    state.counters["movie_frames"] = static_cast<double>(frames->frames);
    state.counters["missing_at_start"] = static_cast<double>(frames->missingAtStart);
    state.counters["missing_later"] = static_cast<double>(frames->missingLater);
    state.counters["reader_frames"] = static_cast<double>(readerFrames);
    state.counters["vcam_frames_sent"] = line.value("virtualCameraFramesSent", 0.0);
  }
}
BENCHMARK(BM_RecordingBesideTheVirtualCamera)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("virtual_camera")
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

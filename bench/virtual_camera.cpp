// The virtual camera's frame path as processes see it: the real extension in a runtime folder
// of its own, the application's end (the sink-stream connector over the provider sockets)
// feeding 1280 x 720 memory-file frames at 30 a second, and 1 or 4 readers on the output
// stream in this process.
//
// Latency: each fed frame carries its number in its first bytes; the reader notes when it
// first sees it. The wait for the extension's next tick (the first tick stamped at or after
// the send) is not counted: latency = receipt - that tick's stamp, so a frame that misses its
// tick counts a whole tick. Counters p50_ms and p99_ms over all readers. Target: p99 <= 2 ms.
// CPU: the extension's threads' run time (/proc/PID/task/*/schedstat) over the measured
// seconds, as a share of one core (cpu_percent). Target: under 2 %.
//
//   virtual_camera [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/capture/SinkStreamConnector.h"
#include "app/capture/VirtualCameraChannel.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/media/PixelBuffer.h"
#include "platform/vcam/PacketSocket.h"
#include "platform/vcam/ProviderConnection.h"
#include "platform/vcam/RuntimeFolder.h"
#include "platform/vcam/SocketSystemObject.h"

extern char** environ;

namespace {

using namespace cw;
using namespace std::chrono_literals;

constexpr const char* kIdentifier = "com.orbelfin.cuewright.CameraExtension";
constexpr std::uint64_t kMagic = 0x6375657772696768;  // marks a fed frame
constexpr auto kWarmUp = 1s;
constexpr auto kMeasured = 5s;

class NoNotifications final : public VirtualCameraChannel {
 public:
  Cancellable observeNotification(const std::string&, std::function<void()>) override { return {}; }
};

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

struct Reader {
  std::shared_ptr<vcam::ProviderConnection> connection;
  std::mutex mutex;
  std::vector<HostTime> ticks;                   // every frame's stamp
  std::map<std::uint64_t, HostTime> firstSeen;  // fed frame number -> receipt
};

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

    std::vector<std::unique_ptr<Reader>> readers;
    for (int r = 0; r < readerCount; ++r) {
      auto reader = std::make_unique<Reader>();
      reader->connection = vcam::ProviderConnection::open(socket, "virtual_camera bench");
      std::vector<vcam::DeviceDescription> devices;
      if (!reader->connection || reader->connection->listDevices(devices) != vcam::Status::ok || devices.empty()) {
        state.SkipWithError("the extension does not answer");
        return;
      }
      std::string output;
      for (const auto& s : devices.front().streams)
        if (s.direction == vcam::StreamDirection::source) output = s.id;
      Reader* rp = reader.get();
      reader->connection->startStream(output, [rp](const vcam::FrameDescription& d, const PixelBufferRef& f) {
        const HostTime now = hostTimeNow();
        std::uint64_t head[2];
        std::memcpy(head, f->row(0), sizeof(head));
        std::lock_guard lock(rp->mutex);
        rp->ticks.push_back(d.hostTime);
        if (head[1] == kMagic) rp->firstSeen.emplace(head[0], now);
      });
      readers.push_back(std::move(reader));
    }

    SerialQueue main("com.cuewright.bench.main");
    SerialQueue connection("com.cuewright.sinkConnection");
    NoNotifications channel;
    vcam::SocketSystemObject system(*providers, "virtual_camera bench");
    std::vector<HostTime> sentAt;
    std::int64_t cpuStart = 0;
    std::int64_t cpuEnd = 0;
    HostTime windowStart = 0;
    HostTime windowEnd = 0;
    {
      SinkStreamConnector sink(main, connection, channel, system);
      sink.connect();
      PixelBufferPool pool(1280, 720, PixelBuffer::Backing::memfd);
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
        auto frame = pool.take();
        if (!frame) continue;
        std::memset(frame->mutableRow(0), 0x40, frame->byteCount());
        const std::uint64_t head[2] = {n, kMagic};
        std::memcpy(frame->mutableRow(0), head, sizeof(head));
        sentAt.push_back(hostTimeNow());
        sink.send(std::move(frame));
      }
      cpuEnd = extension.cpuNs();
      windowEnd = hostTimeNow();
      connection.sync();
    }
    for (auto& r : readers) r->connection->close();

    std::vector<double> latencies;
    std::size_t missed = 0;
    const std::vector<HostTime> ticks = [&] {
      std::lock_guard lock(readers.front()->mutex);
      auto t = readers.front()->ticks;
      std::sort(t.begin(), t.end());
      return t;
    }();
    for (auto& r : readers) {
      std::lock_guard lock(r->mutex);
      for (std::uint64_t n = 0; n < sentAt.size(); ++n) {
        if (sentAt[n] < windowStart) continue;
        const auto seen = r->firstSeen.find(n);
        if (seen == r->firstSeen.end()) {
          ++missed;  // dropped in flight or replaced by a newer frame before a tick
          continue;
        }
        const auto tick = std::lower_bound(ticks.begin(), ticks.end(), sentAt[n]);
        if (tick == ticks.end()) continue;
        latencies.push_back(static_cast<double>(seen->second - *tick) / 1e6);
      }
    }
    const double seconds = static_cast<double>(windowEnd - windowStart) / 1e9;
    state.counters["p50_ms"] = percentile(latencies, 0.50);
    state.counters["p99_ms"] = percentile(latencies, 0.99);
    state.counters["max_ms"] = latencies.empty() ? 0 : *std::max_element(latencies.begin(), latencies.end());
    state.counters["frames_measured"] = static_cast<double>(latencies.size());
    state.counters["frames_missed"] = static_cast<double>(missed);
    state.counters["cpu_percent"] = seconds > 0 ? 100.0 * static_cast<double>(cpuEnd - cpuStart) / 1e9 / seconds : 0;
    if (latencies.empty()) state.SkipWithError("no fed frame reached a reader");
  }
}
BENCHMARK(BM_VirtualCamera)->Arg(1)->Arg(4)->ArgName("readers")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

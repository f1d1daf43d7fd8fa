// The application's side of the virtual camera against an extension that misbehaves as a
// real one can: stopped (SIGSTOP) with its backlog full, removed while it runs; and the feeder
// that feeds it through the frame path and the connector as the application does. Every wait
// is bounded; a stopped extension is resumed before anything waits on what it blocked.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>

#include "app/capture/virtualcamera/DirectExtensionRequests.h"
#include "app/capture/virtualcamera/VirtualCameraDeviceSource.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/vcam/InstanceLock.h"
#include "platform/vcam/PacketSocket.h"
#include "platform/vcam/ProviderConnection.h"
#include "platform/vcam/RuntimeFolder.h"
#include "platform/vcam/SocketSystemObject.h"
#include "tests/foundation/detail/TempDir.h"
#include "tests/vcam/detail/ChildProcess.h"

namespace cw::test::hostfaults {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The identifier of the extension under test; it names both its socket in the providers folder and
// its lock file under vcam.
constexpr const char* kIdentifier = "com.orbelfin.cuewright.CameraExtension";

class VirtualCameraHostFaults : public ::testing::Test {
 protected:
  // XDG_RUNTIME_DIR is set before RuntimeFolder::open, so the root, the providers folder and every
  // child process started later resolve to this test's own TempDir.
  VirtualCameraHostFaults() {
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    root = *vcam::RuntimeFolder::open();
    providers = *vcam::RuntimeFolder::ensureBelow(root, "vcam/providers");
  }

  std::filesystem::path socket() const { return providers / (std::string(kIdentifier) + ".sock"); }
  std::filesystem::path lockFile() const { return root / "vcam" / (std::string(kIdentifier) + ".lock"); }
  std::filesystem::path out(const std::string& name) const { return dir.path() / name; }

  // Waits up to 500 polls of 10 ms, about 5 s, for the extension's socket to accept, and records a
  // failure with the child's error output if it never does.
  std::unique_ptr<ChildProcess> startExtension(const std::string& program = CW_EXTENSION_PATH) {
    auto p = std::make_unique<ChildProcess>(program, std::vector<std::string>{}, out("extension"));
    for (int i = 0; i < 500 && !vcam::isLivePacketSocket(socket()); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(vcam::isLivePacketSocket(socket())) << p->errors();
    return p;
  }

  TempDir dir;
  std::filesystem::path root, providers;
};

// Stops the extension for the scope, and resumes it first thing when the scope ends.
// SIGSTOP takes effect when each thread is next scheduled: on a busy machine the
// extension could still answer a moment after the kill, so this waits until every thread
// reads as stopped.
bool allThreadsStopped(pid_t pid) {
  // Each thread of the process has its own folder under /proc/<pid>/task, so every thread is
  // checked, not just the main one.
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream in(task.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name in stat sits in parentheses and may itself contain ')', so the last ')' is
    // taken; the state letter is two characters after it, as in "123 (ext) T 1 ...", where 'T'
    // means stopped.
    const auto close = stat.rfind(')');
    // A stat that is missing, cut short or in any other state counts as not yet stopped.
    if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'T') return false;
  }
  // If the task folder cannot be read, for example because the process has gone, the error is set
  // and the answer is false.
  return !error;
}

// Holds the extension stopped for the scope; see the comment above allThreadsStopped.
struct Stopped {
  explicit Stopped(pid_t p) : pid(p) {
    ::kill(pid, SIGSTOP);
    // The wait for every thread to stop is bounded at 2 s; after that the constructor returns
    // whatever state was reached.
    const auto giveUp = Clock::now() + 2s;
    while (!allThreadsStopped(pid) && Clock::now() < giveUp) std::this_thread::sleep_for(1ms);
  }
  ~Stopped() { ::kill(pid, SIGCONT); }
  pid_t pid;
};

// The connections a stopped listener's kernel takes before it refuses more (plain
// non-blocking connects, so the filling never depends on the code under test).
std::vector<UniqueFd> fillBacklog(const std::filesystem::path& socket) {
  std::vector<UniqueFd> held;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // addr is zero-initialised and at most size-1 bytes are copied, so sun_path always ends in a
  // zero byte; a longer path would be cut.
  std::strncpy(addr.sun_path, socket.c_str(), sizeof(addr.sun_path) - 1);
  // The 256 cap ends the loop if the connections never start failing. A non-blocking connect to a
  // full backlog fails instead of waiting, which ends the loop.
  for (int i = 0; i < 256; ++i) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) break;
    // The sockets are kept open in the returned vector, so the backlog stays full until the vector
    // is destroyed.
    held.push_back(std::move(fd));
  }
  return held;
}

// Elapsed time as a double count of milliseconds.
double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

TEST_F(VirtualCameraHostFaults, AStoppedExtensionCostsEachCallerItsBoundAndTheListingKeepsTheLastAnswer) {
  auto ext = startExtension();
  VirtualCameraDeviceSource cameras(providers);
  const std::vector<std::string> camera{"cuewright Camera"};
  const auto giveUp = Clock::now() + 5s;
  std::vector<std::string> names;
  while ((names = cameras.deviceNames()) != camera && Clock::now() < giveUp) std::this_thread::sleep_for(20ms);
  ASSERT_EQ(names, camera) << ext->errors();
  // Answered twice in a row while it runs, so the listing has something to keep.
  const auto steady = Clock::now() + 5s;
  bool twice = false;
  while (!twice && Clock::now() < steady) {
    std::this_thread::sleep_for(50ms);
    twice = cameras.deviceNames() == camera && cameras.deviceNames() == camera;
  }
  ASSERT_TRUE(twice);

  // Futures go after the stop, so the extension is resumed before they are waited for.
  std::future<std::pair<int, double>> opened;
  std::future<std::pair<bool, double>> listed;
  // Declared after the two futures, so it is destroyed before them: the extension gets SIGCONT
  // before a std::async future's destructor blocks on a task that may still be waiting on it.
  Stopped stopped(ext->pid());
  const auto held = fillBacklog(socket());
  ASSERT_GT(held.size(), 0u);
  // Fewer than 256 held shows that the kernel began refusing, so the backlog really is full and
  // the cap did not end the loop.
  ASSERT_LT(held.size(), 256u) << "the stopped listener's backlog fills";

  opened = std::async(std::launch::async, [&] {
    const auto start = Clock::now();
    vcam::Status status = vcam::Status::ok;
    auto conn = vcam::ProviderConnection::open(socket(), "test", &status, 300ms);
    // The pair holds -1 if a connection opened, or else the status code, together with the elapsed
    // milliseconds.
    return std::pair<int, double>{conn ? -1 : vcam::statusCode(status), msSince(start)};
  });
  listed = std::async(std::launch::async, [&] {
    vcam::SocketSystemObject system(providers, "test");
    const auto start = Clock::now();
    // bytes starts at 1, so the check passes only if devicesSize succeeds and actually writes 0,
    // which is the empty device list reported while the extension cannot answer.
    std::uint32_t bytes = 1;
    const bool ok = system.devicesSize(bytes) == vcam::Status::ok && bytes == 0;
    return std::pair<bool, double>{ok, msSince(start)};
  });
  // The listing the recording model and the settings read: at once, the last answer.
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    EXPECT_EQ(cameras.deviceNames(), camera);
    EXPECT_LT(msSince(start), 200) << "the caller never waits on the stopped extension";
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(opened.wait_for(3s), std::future_status::ready) << "opening a connection never returned";
  const auto [openStatus, openMs] = opened.get();
  EXPECT_EQ(openStatus, vcam::statusCode(vcam::Status::timedOut));
  // The 1000 ms limit leaves room over the 300 ms bound for scheduling on a loaded machine.
  EXPECT_LT(openMs, 1000) << "connect and hello share the 300 ms bound";
  ASSERT_EQ(listed.wait_for(5s), std::future_status::ready) << "the connector's device list never returned";
  const auto [listedNone, listedMs] = listed.get();
  EXPECT_TRUE(listedNone);
  // The 3000 ms limit leaves room over the 2 s bound named in the message.
  EXPECT_LT(listedMs, 3000) << "within the 2 s bound";
}

// /proc/PID/status's VmRSS in MiB, and the process's open descriptors.
std::pair<double, int> footprint(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  double rss = -1;
  // A line such as "VmRSS:   12288 kB" yields 12288 / 1024 = 12 MiB, because stod skips the spaces
  // after the six-character prefix. rss stays -1 if there is no such line.
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) rss = std::stod(line.substr(6)) / 1024;
  int fds = 0;
  std::error_code ec;
  // Counts the entries of /proc/<pid>/fd and stops at the first error, so a process that has gone
  // reports 0.
  for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    ++fds;
  return {rss, fds};
}

TEST_F(VirtualCameraHostFaults, TheFeederBehindAStoppedExtensionDropsFramesInsteadOfGrowing) {
  auto ext = startExtension();
  ChildProcess feeder(CW_VCAM_FEED_PATH, {"--seconds", "8"}, out("feed"));
  // Gives the feeder 1.5 s to connect and settle before the baseline footprint is taken.
  std::this_thread::sleep_for(1500ms);
  const auto before = footprint(feeder.pid());
  double mostRss = 0;
  int mostFds = 0;
  {
    Stopped stopped(ext->pid());
    // Declared after stopped, so the held sockets close before the extension is resumed, and both
    // happen when the block ends.
    const auto held = fillBacklog(socket());
    // 40 samples 100 ms apart keep the extension stopped for about 4 s of the feeder's 8 s run,
    // and the highest footprint seen is kept.
    for (int i = 0; i < 40; ++i) {
      std::this_thread::sleep_for(100ms);
      const auto [rss, fds] = footprint(feeder.pid());
      mostRss = std::max(mostRss, rss);
      mostFds = std::max(mostFds, fds);
    }
  }
  // After the resume the feeder must still finish its run and exit 0.
  ASSERT_EQ(feeder.wait(30s), 0) << feeder.errors();
  // Growth is allowed up to 64 MiB and 16 descriptors over the footprint taken before the stop.
  EXPECT_LT(mostRss, before.first + 64) << "MiB; it was " << before.first << " before the stop";
  EXPECT_LT(mostFds, before.second + 16) << "descriptors; " << before.second << " before the stop";
}

TEST_F(VirtualCameraHostFaults, ThroughTheFramePathAHandfulOfMemoryFilesCarriesEveryFrame) {
  auto ext = startExtension();
  ChildProcess reader(CW_CAMERA_READER_PATH, {"--seconds", "7"}, out("reader"));
  ChildProcess feeder(CW_VCAM_FEED_PATH, {"--seconds", "5"}, out("feed"));
  ASSERT_EQ(feeder.wait(30s), 0) << feeder.errors();
  // Parsing with exceptions off yields a discarded value on bad output, which is_object then
  // rejects and reports.
  const json f = json::parse(feeder.output(), nullptr, false);
  ASSERT_TRUE(f.is_object()) << feeder.output();
  EXPECT_TRUE(f["connected"].get<bool>()) << feeder.errors();
  // 150 frames is 30 a second over the feeder's 5 s run.
  EXPECT_GE(f["frames"].get<int>(), 150);
  EXPECT_GE(f["sent"].get<int>(), 100) << "the extension took most of them";
  // buffer_ids lists the distinct memory files the feeder used; there may be at most the
  // connection's retained buffers plus 3.
  EXPECT_LE(f["buffer_ids"].size(), vcam::ProviderConnection::kRetainedBuffers + 3) << f.dump();
  // The reader's result is only required to be non-negative.
  EXPECT_GE(reader.wait(30s), 0);
}

// A delegate that always answers "replace", ignores approval requests, and records each finish
// result and each failure description for the test to check.
class QuietDelegate final : public ExtensionRequestDelegate {
 public:
  ExtensionReplacementAction actionForReplacingExtension(const std::string&, const std::string&) override {
    return ExtensionReplacementAction::replace;
  }
  void requestNeedsUserApproval() override {}
  void requestDidFinish(long result) override { finished.push_back(result); }
  void requestDidFail(const ExtensionRequestError& error) override { failures.push_back(error.description); }
  std::vector<long> finished;
  std::vector<std::string> failures;
};

TEST_F(VirtualCameraHostFaults, UninstallingTheRunningExtensionStopsItAndRemovesIt) {
  // The registry lives in the test's own folder, so installing and removing touch only the
  // TempDir.
  const vcam::ExtensionRegistry registry(dir.path() / "extensions");
  std::string why;
  ASSERT_TRUE(registry.installExecutable(CW_EXTENSION_PATH, kIdentifier, &why)) << why;
  // The registration points at the installed copy, and the extension is started from that same
  // copy, so the later removal has a running file to delete.
  ASSERT_TRUE(registry.write({kIdentifier, "1.0.0", registry.executablePlace(kIdentifier), "direct"}, &why)) << why;
  auto ext = startExtension(registry.executablePlace(kIdentifier).string());
  // The pid that holds the lock file is the running extension that the deactivation must end.
  const pid_t running = vcam::InstanceLock::holder(lockFile());
  ASSERT_GT(running, 0);

  DirectExtensionRequests requests({registry, std::filesystem::path(CW_EXTENSION_PATH), "1.0.0", lockFile()});
  auto delegate = std::make_shared<QuietDelegate>();
  SerialQueue queue("com.cuewright.test.requests");
  requests.submitDeactivation(kIdentifier, queue, delegate);
  // The delegate's records are read only after queue.sync(), which is called after the
  // deactivation was submitted on that queue.
  queue.sync();
  EXPECT_TRUE(delegate->failures.empty()) << delegate->failures.front();
  EXPECT_EQ(delegate->finished, std::vector<long>{kExtensionRequestCompleted});
  EXPECT_EQ(ext->wait(5s), 0) << "it ended when asked";
  // A holder of 0 or less means no process holds the lock file.
  EXPECT_LE(vcam::InstanceLock::holder(lockFile()), 0) << "nothing holds the camera";
  EXPECT_FALSE(registry.find(kIdentifier)) << "its registration is gone";
  EXPECT_FALSE(std::filesystem::exists(registry.executablePlace(kIdentifier)));
}

}  // namespace
}  // namespace cw::test::hostfaults

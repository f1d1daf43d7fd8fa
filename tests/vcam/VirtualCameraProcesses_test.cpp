/*
 * Runs the extension, the camera reader and the feeder as child processes in this test's own
 * runtime folder. The tests check the device listing, the default grey frames, fed pixels, the
 * start and stop notifications after kills, restarts, refusal of a second feeder, and the launch
 * of a registered extension. The fixture prepares the providers and notify folders and observes
 * the two stream notifications into Heard. Tests block on Heard::waitFor with bounded waits, and
 * the reader's JSON output is parsed for each assertion.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "app/capture/virtualcamera/DirectExtensionRequests.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/vcam/CrossProcessNotifications.h"
#include "platform/vcam/InstanceLock.h"
#include "platform/vcam/PacketSocket.h"
#include "platform/vcam/RuntimeFolder.h"
#include "platform/vcam/SocketSystemObject.h"
#include "tests/foundation/detail/TempDir.h"
#include "tests/vcam/detail/ChildProcess.h"

namespace cw::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The identifier of the extension under test, used for its socket name and its lock file name.
constexpr const char* kIdentifier = "com.orbelfin.cuewright.CameraExtension";

// Notifications as this test process receives them.
struct Heard {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<std::string> names;
  bool waitFor(const std::string& name, std::size_t count = 1, std::chrono::seconds limit = 10s) {
    std::unique_lock lock(mutex);
    // The predicate is checked under the mutex, so a name appended just before the wait is still
    // counted. The call returns false if fewer than count copies of the name arrive within the
    // limit.
    return cv.wait_for(lock, limit, [&] { return std::count(names.begin(), names.end(), name) >= static_cast<long>(count); });
  }
};

// A runtime folder of its own (XDG_RUNTIME_DIR for this process and its children), the
// programs under test, and an ear on the notifications.
class VirtualCameraProcesses : public ::testing::Test {
 protected:
  VirtualCameraProcesses() {
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    root = *vcam::RuntimeFolder::open();
    providers = *vcam::RuntimeFolder::ensureBelow(root, "vcam/providers");
    notify = *vcam::RuntimeFolder::ensureBelow(root, "notify");
    // Each observer callback takes the mutex, appends its name and wakes every waiter; the name is
    // copied into the lambda so it outlives the loop's literal pointer.
    listener = vcam::NotificationListener::open(notify, queue);
    for (const char* name : {"com.cuewright.streamStarted", "com.cuewright.streamStopped"}) {
      tokens.push_back(listener->observe(name, [this, n = std::string(name)] {
        std::lock_guard lock(heard.mutex);
        heard.names.push_back(n);
        heard.cv.notify_all();
      }));
    }
  }
  // heard is the last member and so is destroyed first; cancelling the tokens and dropping the
  // listener here first keeps a late callback from touching it.
  ~VirtualCameraProcesses() override {
    tokens.clear();
    listener.reset();
  }

  std::filesystem::path socket() const { return providers / (std::string(kIdentifier) + ".sock"); }
  std::filesystem::path lockFile() const { return root / "vcam" / (std::string(kIdentifier) + ".lock"); }
  std::filesystem::path out(const std::string& name) const { return dir.path() / name; }

  // With supervised set the extension is started with --supervise; either way this polls up to 5 s
  // for its socket to accept.
  std::unique_ptr<ChildProcess> startExtension(bool supervised = false, const std::string& log = "extension") {
    auto p = std::make_unique<ChildProcess>(CW_EXTENSION_PATH, supervised ? std::vector<std::string>{"--supervise"}
                                                                          : std::vector<std::string>{},
                                            out(log));
    for (int i = 0; i < 500 && !vcam::isLivePacketSocket(socket()); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(vcam::isLivePacketSocket(socket())) << p->errors();
    return p;
  }
  json runReader(const std::vector<std::string>& args, const std::string& name) {
    ChildProcess reader(CW_CAMERA_READER_PATH, args, out(name));
    // Allows the reader up to 60 s and expects exit status 0.
    EXPECT_EQ(reader.wait(60s), 0) << reader.errors();
    // Bad output parses to a discarded value rather than throwing, so the callers' checks report
    // it.
    return json::parse(reader.output(), nullptr, false);
  }
  // The pid that holds the lock file; under a supervisor this is the extension itself, which the
  // supervisor test checks against the supervisor's own pid.
  pid_t extensionPid() const { return vcam::InstanceLock::holder(lockFile()); }

  TempDir dir;
  std::filesystem::path root, providers, notify;
  SerialQueue queue{"com.cuewright.test.heard"};
  std::unique_ptr<vcam::NotificationListener> listener;
  std::vector<Cancellable> tokens;
  Heard heard;
};

TEST_F(VirtualCameraProcesses, TheReaderListsExactlyOneCuewrightCameraWithItsProperties) {
  auto ext = startExtension();
  const json list = runReader({"--list"}, "list");
  ASSERT_TRUE(list.contains("devices")) << list.dump();
  ASSERT_EQ(list["devices"].size(), 1u) << list.dump();
  const json& d = list["devices"][0];
  EXPECT_EQ(d["name"], "cuewright Camera");
  EXPECT_EQ(d["model"], "cuewright Virtual Camera");
  EXPECT_EQ(d["manufacturer"], "cuewright");
  EXPECT_EQ(d["transport"], "virt");
  ASSERT_EQ(d["streams"].size(), 2u);
  EXPECT_EQ(d["streams"][0]["name"], "cuewright Camera Stream");
  EXPECT_EQ(d["streams"][0]["direction"], "source");
  EXPECT_EQ(d["streams"][1]["name"], "cuewright Camera Input");
  for (const auto& s : d["streams"]) {
    ASSERT_EQ(s["formats"].size(), 1u);
    EXPECT_EQ(s["formats"][0]["codec"], "BGRA");
    EXPECT_EQ(s["formats"][0]["width"], 1280);
    EXPECT_EQ(s["formats"][0]["height"], 720);
    EXPECT_EQ(s["formats"][0]["min_frame_duration"], json::array({1, 30}));
    EXPECT_EQ(s["formats"][0]["max_frame_duration"], json::array({1, 30}));
  }
  // A second extension started while the first runs must exit 0 and leave the first one's socket
  // live.
  ChildProcess second(CW_EXTENSION_PATH, {}, out("second"));
  EXPECT_EQ(second.wait(10s), 0) << "a second instance exits";
  EXPECT_TRUE(vcam::isLivePacketSocket(socket())) << "the first one still serves";
}

TEST_F(VirtualCameraProcesses, BeforeAnyFeedAReaderGetsDarkGreyFramesThirtyASecond) {
  auto ext = startExtension();
  const json r = runReader({"--seconds", "3", "--png", out("grey.png").string()}, "grey");
  // 3 s at 30 frames a second is about 90, so the bounds are 80 to 100, and the mean interval is
  // 1000 / 30, about 33.3 ms, within 5 ms.
  EXPECT_GE(r["frames"].get<int>(), 80) << r.dump();
  EXPECT_LE(r["frames"].get<int>(), 100) << r.dump();
  EXPECT_EQ(r["first_pixel"], "1e1e1eff");
  EXPECT_EQ(r["width"], 1280);
  EXPECT_EQ(r["height"], 720);
  EXPECT_NEAR(r["mean_interval_ms"].get<double>(), 33.3, 5.0);
  EXPECT_TRUE(std::filesystem::file_size(out("grey.png")) > 0);
  // One run of the reader must post streamStarted and then streamStopped.
  EXPECT_TRUE(heard.waitFor("com.cuewright.streamStarted"));
  EXPECT_TRUE(heard.waitFor("com.cuewright.streamStopped")) << "the reader stopped";
}

TEST_F(VirtualCameraProcesses, TheFeedersPixelsArriveInTheFeedersOwnMemoryFiles) {
  auto ext = startExtension();
  ChildProcess feeder(CW_VCAM_FEED_PATH, {"--seconds", "5"}, out("feed"));
  // Gives the feeder 1.5 s to connect before the reader starts.
  std::this_thread::sleep_for(1500ms);
  const json r = runReader({"--frames", "30"}, "fed");
  ASSERT_EQ(feeder.wait(30s), 0) << feeder.errors();
  const json f = json::parse(feeder.output(), nullptr, false);
  ASSERT_TRUE(f.is_object()) << feeder.output();
  EXPECT_TRUE(f["connected"].get<bool>()) << feeder.errors();
  EXPECT_EQ(r["frames"], 30);
  EXPECT_EQ(r["first_pixel"], "2080c0ff") << r.dump();
  EXPECT_EQ(r["first_pixel"], f["first_pixel"]);
  // Every buffer id the reader saw must be one the feeder reported, so frames reach the reader in
  // the feeder's memory files.
  const auto fed = f["buffer_ids"].get<std::set<unsigned long long>>();
  for (auto id : r["buffer_ids"].get<std::set<unsigned long long>>())
    EXPECT_TRUE(fed.count(id)) << "buffer " << id << " is not one of the feeder's";
}

TEST_F(VirtualCameraProcesses, AReaderKilledWithSigkillPostsStopped) {
  auto ext = startExtension();
  ChildProcess reader(CW_CAMERA_READER_PATH, {"--seconds", "30"}, out("reader"));
  ASSERT_TRUE(heard.waitFor("com.cuewright.streamStarted")) << reader.errors();
  // SIGKILL gives the reader no chance to stop its stream, yet streamStopped must still be posted.
  reader.kill(SIGKILL);
  EXPECT_TRUE(heard.waitFor("com.cuewright.streamStopped"));
}

TEST_F(VirtualCameraProcesses, TheExtensionKilledWithSigkillWhileReadPostsStoppedThroughItsSupervisor) {
  auto supervisor = startExtension(true);
  ChildProcess reader(CW_CAMERA_READER_PATH, {"--seconds", "30"}, out("reader"));
  ASSERT_TRUE(heard.waitFor("com.cuewright.streamStarted")) << reader.errors();
  const pid_t ext = extensionPid();
  ASSERT_GT(ext, 0);
  // The extension must be a separate process from the supervisor, so killing it leaves the
  // supervisor to post the stop.
  ASSERT_NE(ext, supervisor->pid());
  ::kill(ext, SIGKILL);
  EXPECT_TRUE(heard.waitFor("com.cuewright.streamStopped"));
  // It ends with the camera: 0 once it reads, 1 when the camera went before its start was answered.
  EXPECT_GE(reader.wait(15s), 0) << "the reader ends with the camera";
  EXPECT_GE(supervisor->wait(10s), 0) << "the supervisor ends after its extension";
}

TEST_F(VirtualCameraProcesses, ARestartedExtensionHasNewIdentifiersAndTheConnectorFindsItAgain) {
  auto ext = startExtension();
  ChildProcess feeder(CW_VCAM_FEED_PATH, {"--seconds", "10"}, out("feed"));
  // The feeder's pixels, once a reader sees them (bounded).
  auto fedPixelSeen = [&](const std::string& tag) {
    const auto giveUp = std::chrono::steady_clock::now() + 8s;
    for (int attempt = 0; std::chrono::steady_clock::now() < giveUp; ++attempt) {
      // Each attempt reads 5 frames, and its log name carries the attempt number so every reader
      // writes to a file of its own. The loop ends on the feeder's pixel or after 8 s.
      const json r = runReader({"--frames", "5"}, tag + std::to_string(attempt));
      // value() gives "" when the output has no first_pixel, so an empty or failed read simply
      // tries again.
      if (r.value("first_pixel", "") == "2080c0ff") return true;
    }
    return false;
  };
  ASSERT_TRUE(fedPixelSeen("before")) << "the feeder feeds the first extension";
  const json before = runReader({"--list"}, "before");
  ext->kill(SIGTERM);
  ASSERT_GE(ext->wait(10s), 0);
  // A new log name keeps the restarted extension's output apart from the first one's.
  ext = startExtension(false, "extension2");
  const json after = runReader({"--list"}, "after");
  ASSERT_EQ(before["devices"].size(), 1u);
  ASSERT_EQ(after["devices"].size(), 1u);
  // The restarted extension gives its device a new id but the same name.
  EXPECT_NE(before["devices"][0]["id"], after["devices"][0]["id"]);
  EXPECT_EQ(before["devices"][0]["name"], after["devices"][0]["name"]);
  // The feeder's connector reconnects by itself: after at most 61 dropped frames and a pass.
  EXPECT_TRUE(fedPixelSeen("again"));
  EXPECT_EQ(feeder.wait(30s), 0);
  // The feeder's error output must show that it reconnected by itself.
  EXPECT_NE(feeder.errors().find("forcing reconnection"), std::string::npos) << feeder.errors();
}

TEST_F(VirtualCameraProcesses, ASecondFeederIsRefusedWhileOneRuns) {
  auto ext = startExtension();
  ChildProcess first(CW_VCAM_FEED_PATH, {"--seconds", "4"}, out("first"));
  // The first feeder gets 1 s to take the sink stream before the second one starts.
  std::this_thread::sleep_for(1000ms);
  ChildProcess second(CW_VCAM_FEED_PATH, {"--seconds", "1"}, out("second"));
  ASSERT_EQ(second.wait(30s), 0);
  ASSERT_EQ(first.wait(30s), 0);
  const json a = json::parse(first.output(), nullptr, false);
  const json b = json::parse(second.output(), nullptr, false);
  EXPECT_TRUE(a["connected"].get<bool>()) << first.errors();
  EXPECT_FALSE(b["connected"].get<bool>()) << second.errors();
  // The second feeder's start of the sink stream fails with status 4 and it reports connected as
  // false, yet it still exits 0.
  EXPECT_NE(second.errors().find("Failed to start sink stream: 4"), std::string::npos) << second.errors();
}

TEST_F(VirtualCameraProcesses, TheApplicationStartsTheRegisteredExtensionWhenNoProviderAnswers) {
  const vcam::ExtensionRegistry registry(dir.path() / "extensions");
  DirectExtensionRequests requests({registry, std::filesystem::path(CW_EXTENSION_PATH), "1.0.0", lockFile()});
  std::string why;
  ASSERT_TRUE(registry.installExecutable(CW_EXTENSION_PATH, kIdentifier, &why)) << why;
  ASSERT_TRUE(registry.write({kIdentifier, "1.0.0", registry.executablePlace(kIdentifier), "direct"}, &why)) << why;
  int launches = 0;
  // Each time the connector finds no provider answering, it calls this hook, which counts the
  // launches requestLaunchIfRegistered reports.
  vcam::SocketSystemObject system(providers, "test", [&] { launches += requests.launchIfRegistered(kIdentifier); });
  std::uint32_t bytes = 0;
  ASSERT_EQ(system.devicesSize(bytes), vcam::Status::ok);
  // The first call succeeds with an empty list while the launched extension is still coming up,
  // and it has launched exactly once.
  EXPECT_EQ(bytes, 0u);
  EXPECT_EQ(launches, 1);
  // Polls up to 500 times, 10 ms apart, until the started extension answers with a non-empty list.
  for (int i = 0; i < 500 && bytes == 0; ++i) {
    std::this_thread::sleep_for(10ms);
    system.devicesSize(bytes);
  }
  EXPECT_EQ(bytes, 4u) << "the started extension answers";
  // The later calls found a provider answering, so they did not launch again.
  EXPECT_EQ(launches, 1) << "started once";
  // Deactivation-like stop of what was started.
  EXPECT_TRUE(vcam::InstanceLock::stopHolder(lockFile(), kIdentifier, 3s));
}

}  // namespace
}  // namespace cw::test

// The real extension, feeder and readers against readers that misbehave: stuck ones, idle
// ones, ones that try to write into the frames, and an extension out of descriptors. The
// kernel counts descriptors in flight against RLIMIT_NOFILE only for users without root's
// resource capability, so every process here runs as an ordinary user (nobody, when the test
// runs as root) with the descriptor limit of a desktop session (1024).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/vcam/PacketSocket.h"
#include "tests/foundation/detail/TempDir.h"
#include "tests/vcam/detail/ChildProcess.h"

namespace cw::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr uid_t kNobody = 65534;
constexpr const char* kSetpriv = "/usr/bin/setpriv";
constexpr const char* kPrlimit = "/usr/bin/prlimit";

// CPU time (user and system) the process has used, in seconds.
double cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = all.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(all.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  // Fields after the name: state (3) ... utime (14), stime (15).
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

class HostileReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* was = std::getenv("XDG_RUNTIME_DIR")) runtimeDirWas = was;
    asRoot = ::geteuid() == 0;
    if (asRoot && (::access(kSetpriv, X_OK) != 0 || ::access(kPrlimit, X_OK) != 0))
      GTEST_SKIP() << "needs setpriv and prlimit to run the processes as an ordinary user";
    if (asRoot) {
      // The whole path to the programs must be open to that user.
      for (auto p = std::filesystem::path(CW_EXTENSION_PATH).parent_path(); p != p.root_path(); p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0)
          GTEST_SKIP() << p << " is closed to other users: cannot run the extension as an ordinary user";
      }
      ASSERT_EQ(::chown(dir.path().c_str(), kNobody, kNobody), 0);
    }
    ::chmod(dir.path().c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  }
  void TearDown() override {
    if (runtimeDirWas) ::setenv("XDG_RUNTIME_DIR", runtimeDirWas->c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
  }

  // `program` as the ordinary user with `files` descriptors at most.
  std::unique_ptr<ChildProcess> run(const std::string& program, std::vector<std::string> args,
                                    const std::string& name, int files = 1024) {
    std::vector<std::string> all;
    if (asRoot)
      all = {"--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody), "--clear-groups", "--",
             kPrlimit};
    all.push_back("--nofile=" + std::to_string(files) + ":" + std::to_string(files));
    all.push_back("--");
    all.push_back(program);
    all.insert(all.end(), args.begin(), args.end());
    return std::make_unique<ChildProcess>(asRoot ? kSetpriv : kPrlimit, all, dir.path() / name);
  }
  std::filesystem::path socket() const {
    return dir.path() / "cuewright/vcam/providers/com.orbelfin.cuewright.CameraExtension.sock";
  }
  std::unique_ptr<ChildProcess> startExtension(int files = 1024) {
    auto p = run(CW_EXTENSION_PATH, {}, "extension", files);
    for (int i = 0; i < 500 && !vcam::isLivePacketSocket(socket()); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(vcam::isLivePacketSocket(socket())) << p->errors();
    return p;
  }
  static json finished(ChildProcess& p, std::chrono::seconds limit = 60s) {
    EXPECT_EQ(p.wait(limit), 0) << p.errors();
    json out = json::parse(p.output(), nullptr, false);
    return out.is_object() ? out : json::object();
  }
  // A reader as another program would be one: --frames or --seconds.
  json read(const std::vector<std::string>& args, const std::string& name) {
    auto reader = run(CW_CAMERA_READER_PATH, args, name);
    return finished(*reader);
  }

  TempDir dir;
  bool asRoot = false;
  std::optional<std::string> runtimeDirWas;
};

TEST_F(HostileReaders, StuckReadersAreCutWhileAHealthyOneKeepsThirtyFramesASecondAndTheFeederItsConnection) {
  auto ext = startExtension();
  auto feeder = run(CW_VCAM_FEED_PATH, {"--seconds", "9"}, "feed");
  ASSERT_EQ(read({"--frames", "10"}, "warm")["frames"], 10);
  auto stuck = run(CW_VCAM_HOSTILE_READER_PATH, {"--stuck", "8", "--seconds", "7"}, "stuck");
  std::this_thread::sleep_for(1s);  // their queues fill
  const json healthy = read({"--seconds", "3"}, "healthy");
  EXPECT_GE(healthy["frames"].get<int>(), 80) << healthy.dump();
  EXPECT_EQ(healthy["first_pixel"], "2080c0ff") << "the feeder's picture";

  const json s = finished(*stuck);
  ASSERT_EQ(s["opened"], 8) << stuck->errors();
  EXPECT_LE(s["most_queued_frames"].get<int>(), 2) << "at most two frames in flight each";
  ASSERT_EQ(s["cut_ms"].size(), 8u) << "every stuck reader was let go: " << s.dump();
  for (const auto& ms : s["cut_ms"]) {
    EXPECT_GE(ms.get<int>(), 2000) << "not before they had a few seconds";
    EXPECT_LE(ms.get<int>(), 6000);
  }
  const json f = finished(*feeder);
  EXPECT_TRUE(f.value("connected", false)) << feeder->errors();
  EXPECT_EQ(feeder->errors().find("forcing reconnection"), std::string::npos) << feeder->errors();
  EXPECT_EQ(ext->wait(0ms), -1) << "the extension still runs";
}

TEST_F(HostileReaders, AReaderCannotMapTheFramesItGetsWritable) {
  auto ext = startExtension();
  auto tryWrite = [&](const std::string& name) {
    auto p = run(CW_VCAM_HOSTILE_READER_PATH, {"--try-write"}, name);
    return finished(*p);
  };
  const json placeholder = tryWrite("placeholder");
  ASSERT_TRUE(placeholder.value("frame", false)) << placeholder.dump();
  EXPECT_EQ(placeholder["first_pixel"], "1e1e1eff");
  EXPECT_FALSE(placeholder["writable_mapping"].get<bool>()) << "the extension's placeholder";

  auto feeder = run(CW_VCAM_FEED_PATH, {"--seconds", "6"}, "feed");
  json fed = json::object();
  for (int attempt = 0; attempt < 20 && fed.value("first_pixel", "") != "2080c0ff"; ++attempt)
    fed = tryWrite("fed" + std::to_string(attempt));
  ASSERT_EQ(fed.value("first_pixel", ""), "2080c0ff") << "a frame of the application's: " << fed.dump();
  EXPECT_FALSE(fed["writable_mapping"].get<bool>()) << "the application's buffer";
  EXPECT_EQ(fed["error"], "Permission denied");
  EXPECT_EQ(finished(*feeder).value("connected", false), true) << feeder->errors();
}

TEST_F(HostileReaders, IdleConnectionsThatSaidHelloLeavePlacesForAReaderAndTheApplication) {
  auto ext = startExtension();
  auto idle = run(CW_VCAM_HOSTILE_READER_PATH, {"--idle", "70", "--seconds", "8"}, "idle");
  std::this_thread::sleep_for(1500ms);  // all of them connected and said hello
  const json r = read({"--frames", "5"}, "reader");
  EXPECT_EQ(r.value("frames", 0), 5) << "a reader gets in";
  auto feeder = run(CW_VCAM_FEED_PATH, {"--seconds", "2"}, "feed");
  EXPECT_TRUE(finished(*feeder).value("connected", false)) << "and so does the application: " << feeder->errors();
  const json i = finished(*idle);
  EXPECT_EQ(i["opened"], 70) << "each hello was answered";
  EXPECT_EQ(i["cut_ms"].size(), 70u) << "idle connections are closed within a few seconds: " << i.dump();
}

TEST_F(HostileReaders, OutOfDescriptorsTheExtensionWaitsInsteadOfSpinning) {
#if defined(__SANITIZE_ADDRESS__)
  // UBSan checks that a vtable is readable by writing it into a pipe: with the descriptor table
  // full it takes every virtual call for one on a bad object and ends the extension.
  GTEST_SKIP() << "the sanitizers' own checks need free descriptors";
#endif
  // Room for a few connections beyond what the extension holds open by itself.
  auto ext = startExtension(24);
  auto silent = run(CW_VCAM_HOSTILE_READER_PATH, {"--connect", "40", "--seconds", "4"}, "silent");
  std::this_thread::sleep_for(1000ms);
  ASSERT_EQ(ext->wait(0ms), -1) << ext->errors();
  const double before = cpuSeconds(ext->pid());
  std::this_thread::sleep_for(1000ms);
  const double used = cpuSeconds(ext->pid()) - before;
  EXPECT_LT(used, 0.1) << "CPU seconds in one second with connections it cannot accept";
  const json s = finished(*silent);
  EXPECT_GT(s.value("opened", 0), 10) << "more connections than the extension has descriptors: " << s.dump();
  // Once they go, the camera serves again.
  EXPECT_EQ(read({"--frames", "5"}, "after").value("frames", 0), 5);
}

}  // namespace
}  // namespace cw::test

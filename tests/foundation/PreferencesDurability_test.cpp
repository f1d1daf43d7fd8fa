// A writer process killed at random moments must leave a whole preferences file that holds
// at least what it last reported as flushed; two writers at once never leave a torn one.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/foundation/detail/TempDir.h"

#ifndef CW_PREFS_WRITER_PATH
#error "CW_PREFS_WRITER_PATH must name the prefs_writer test tool"
#endif

namespace cw::test {
namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 30;
constexpr int kMaxConfirmationsBeforeKill = 3;
constexpr int kMaxExtraDelayMicroseconds = 3000;
constexpr int kReadTimeoutMilliseconds = 10000;
constexpr int kConcurrentFlushesPerWriter = 40;

// The text prefs_writer stores with each counter.
std::string payloadFor(std::int64_t counter) {
  return std::string(128 * 1024, static_cast<char>('a' + counter % 26)) + ":" + std::to_string(counter);
}

// The writer process, its stdout on a pipe.
class Writer {
 public:
  explicit Writer(const fs::path& prefsPath) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    const std::string program = CW_PREFS_WRITER_PATH;
    const std::string arg = prefsPath.string();
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      ::execl(program.c_str(), program.c_str(), arg.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    fd_ = fds[0];
  }
  ~Writer() {
    if (pid_ > 0) killAndReap();
    if (fd_ >= 0) ::close(fd_);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // The next reported counter; none at end of output or after the time-out.
  std::optional<std::int64_t> nextConfirmation(int timeoutMs) {
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::int64_t value = std::stoll(buffer_.substr(0, nl));
        buffer_.erase(0, nl + 1);
        return value;
      }
      pollfd p{fd_, POLLIN, 0};
      int ready = ::poll(&p, 1, timeoutMs);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return std::nullopt;
      char chunk[256];
      ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // Kills with SIGKILL and waits; returns the wait status.
  int killAndReap() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string buffer_;
};

TEST(PreferencesDurability, AKilledWriterNeverLeavesATornOrOlderFile) {
  TempDir dir;
  const fs::path path = dir.path() / "preferences.json";
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> confirmationsBeforeKill(0, kMaxConfirmationsBeforeKill);
  std::uniform_int_distribution<int> extraDelay(0, kMaxExtraDelayMicroseconds);

  std::int64_t confirmed = 0;  // highest counter a writer reported flushed
  std::int64_t inFile = 0;     // counter found in the file after the previous kill
  int killsWithFile = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Writer writer(path);

    std::vector<std::int64_t> reported;
    const int wanted = confirmationsBeforeKill(rng);
    for (int i = 0; i < wanted; ++i) {
      auto c = writer.nextConfirmation(kReadTimeoutMilliseconds);
      ASSERT_TRUE(c) << "the writer stopped reporting";
      reported.push_back(*c);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(extraDelay(rng)));
    const int status = writer.killAndReap();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer ended on its own, status " << status;
    // Lines written before the kill are still in the pipe.
    while (auto c = writer.nextConfirmation(0)) reported.push_back(*c);

    // Each writer continues from the file it found and counts up one per flush.
    for (std::size_t i = 0; i < reported.size(); ++i)
      ASSERT_EQ(reported[i], inFile + 1 + static_cast<std::int64_t>(i));
    if (!reported.empty()) confirmed = reported.back();

    // A kill between creating and renaming a temporary file leaves that file behind.
    for (const auto& name : dir.names())
      ASSERT_TRUE(name == "preferences.json" || name.rfind("preferences.json.tmp", 0) == 0) << "unexpected file " << name;
    if (!fs::exists(path)) {
      ASSERT_EQ(confirmed, 0) << "a flushed file has vanished";
      continue;
    }
    ++killsWithFile;
    const nlohmann::json doc = nlohmann::json::parse(readFile(path), nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << "torn file";
    ASSERT_TRUE(doc.is_object());
    ASSERT_TRUE(doc.contains("counter") && doc["counter"].is_number_integer());
    const std::int64_t counter = doc["counter"].get<std::int64_t>();
    EXPECT_GE(counter, confirmed) << "older than a confirmed flush";
    EXPECT_GE(counter, inFile) << "the file went back";
    EXPECT_LE(counter, std::max(confirmed, inFile) + 1) << "more than the one unconfirmed write";
    // The payload is set just before the counter, so a coalesced write may hold the next
    // payload with this counter; never anything else.
    ASSERT_TRUE(doc.contains("payload") && doc["payload"].is_string());
    const std::string payload = doc["payload"].get<std::string>();
    EXPECT_TRUE(payload == payloadFor(counter) || payload == payloadFor(counter + 1)) << "payload of another write";
    inFile = counter;
  }
  EXPECT_GT(killsWithFile, 0);
}

// Two processes writing the same file: every file a reader finds is one writer's whole write.
TEST(PreferencesDurability, TwoWritersAtOnceNeverLeaveATornFile) {
  TempDir dir;
  const fs::path path = dir.path() / "preferences.json";
  Writer first(path);
  Writer second(path);
  Writer* writers[] = {&first, &second};
  int reads = 0;
  for (int round = 0; round < kConcurrentFlushesPerWriter; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (Writer* writer : writers) {
      ASSERT_TRUE(writer->nextConfirmation(kReadTimeoutMilliseconds)) << "a writer stopped reporting";
      const nlohmann::json doc = nlohmann::json::parse(readFile(path), nullptr, false);
      ASSERT_FALSE(doc.is_discarded()) << "torn file";
      ASSERT_TRUE(doc.is_object());
      ASSERT_TRUE(doc.contains("counter") && doc["counter"].is_number_integer());
      const std::int64_t counter = doc["counter"].get<std::int64_t>();
      ASSERT_TRUE(doc.contains("payload") && doc["payload"].is_string());
      const std::string payload = doc["payload"].get<std::string>();
      EXPECT_TRUE(payload == payloadFor(counter) || payload == payloadFor(counter + 1)) << "payload of another write";
      ++reads;
    }
  }
  EXPECT_EQ(reads, 2 * kConcurrentFlushesPerWriter);
}

}  // namespace
}  // namespace cw::test

// The remote_harness program end to end: it starts, reports where it listens, and carries out
// what phones send, a phone of our own and one built on the `ws` library.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/fakes/WebSocketTestClient.h"

namespace cw::test {
namespace {

using nlohmann::json;

// A child process whose standard output is read line by line.
class Child {
 public:
  // Starts `argv` with its standard output on a pipe. execvp searches PATH, and a failed exec ends
  // the child with status 127. If pipe() fails, the object keeps pid -1 and fd -1.
  explicit Child(std::vector<std::string> argv) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
    ::close(out[1]);
    // The parent closes the write end, so read() sees end of output once the child exits.
    fd_ = out[0];
  }
  // A child never reaped through finish() is killed and waited for, so no process outlives the
  // test.
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) ::close(fd_);
  }

  // The next line, or "" when none comes in time or the output ended.
  std::string readLine(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    // Bytes after the first newline stay in `buffer_` for the next call. An empty output line also
    // comes back as "", so readAllLines stops at the first blank line.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      // poll() returns 0 on timeout and a negative value on error; either way, as well as a
      // deadline already passed, gives "".
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      char chunk[4096];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n <= 0) return {};
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  // Every line until the output ends.
  std::vector<std::string> readAllLines() {
    std::vector<std::string> lines;
    for (std::string line = readLine(); !line.empty(); line = readLine()) lines.push_back(line);
    return lines;
  }

  // Sends `signal` (if any) and returns the exit status, -1 when it did not exit normally.
  int finish(int signal = 0) {
    if (signal) ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  bool reaped_ = false;
  std::string buffer_;
};

// The harness's first output line must be the ready event, which carries the port, key and
// address.
json readyLine(Child& harness) {
  const std::string line = harness.readLine();
  json ready = json::parse(line, nullptr, false);
  EXPECT_EQ(ready.value("event", ""), "ready") << line;
  return ready;
}

TEST(RemoteHarness, ReportsWhereItListensAndEachCommandItCarriesOut) {
  // Port 0 lets the system choose a free port; the ready line reports which one.
  Child harness({CW_REMOTE_HARNESS_PATH, "--port", "0"});
  const json ready = readyLine(harness);
  const auto port = ready.value("port", 0);
  const std::string key = ready.value("key", "");
  ASSERT_GT(port, 0);
  EXPECT_EQ(key.size(), 22u);
  EXPECT_EQ(ready.value("url", ""), "http://127.0.0.1:" + std::to_string(port) + "/remote?key=" + key);

  WebSocketTestClient phone;
  ASSERT_TRUE(phone.connect(static_cast<std::uint16_t>(port)));
  ASSERT_TRUE(phone.upgrade("/ws?key=" + key));
  // The first message after the upgrade is the state pushed on connect.
  ASSERT_TRUE(phone.receive());  // the state on connect
  phone.sendText(R"({"type":"setSpeed","value":75})");
  phone.sendText(R"({"type":"nonsense"})");
  phone.sendText(R"({"type":"loadSlot","value":0})");

  // The harness prints one line per command it carries out. The nonsense message prints none, so
  // the next line is the loadSlot.
  const json first = json::parse(harness.readLine(), nullptr, false);
  EXPECT_EQ(first.value("event", ""), "command");
  EXPECT_EQ(first.value("type", ""), "setSpeed");
  EXPECT_EQ(first.value("value", 0.0), 75);
  EXPECT_EQ(first["state"]["speed"], 75);
  const json second = json::parse(harness.readLine(), nullptr, false);
  EXPECT_EQ(second.value("type", ""), "loadSlot") << "the unknown message is no command";
  EXPECT_EQ(second.value("value", -1), 0);

  // Other pushes (the phone count, say) may come first: the speed arrives in one of them.
  bool sawSpeed = false;
  // Reads at most ten pushes, which bounds the wait.
  for (int i = 0; i < 10 && !sawSpeed; ++i) {
    const auto state = phone.receive();
    ASSERT_TRUE(state) << "no state push carried the new speed";
    sawSpeed = state->payload.find("\"speed\":75") != std::string::npos;
  }
  EXPECT_TRUE(sawSpeed);
  EXPECT_EQ(harness.finish(SIGTERM), 0);
}

// Skipped when node or the ws package is missing. The script receives the socket address, an HTTP
// address on the same port, and the three commands to send.
TEST(RemoteHarness, APhoneOnTheWsLibraryDrivesIt) {
  const std::filesystem::path source = CW_SOURCE_DIR;
  if (!std::filesystem::exists(source / "node_modules/ws") || ::access("/usr/bin/node", X_OK) != 0) {
    GTEST_SKIP() << "node or node_modules/ws missing (run npm ci)";
  }
  Child harness({CW_REMOTE_HARNESS_PATH, "--port", "0"});
  const json ready = readyLine(harness);
  const std::string port = std::to_string(ready.value("port", 0));
  const std::string key = ready.value("key", "");

  Child phone({"/usr/bin/node", (source / "tests/remote/detail/remote_ws_client.mjs").string(),
               "ws://127.0.0.1:" + port + "/ws?key=" + key, "http://127.0.0.1:" + port,
               R"({"type":"setFontSize","value":52})", R"({"type":"togglePlay"})", R"({"type":"toggleRecord"})"});
  // Collects the script's output until it ends, or until it is quiet for five seconds.
  const std::vector<std::string> received = phone.readAllLines();
  EXPECT_EQ(phone.finish(), 0);

  std::vector<std::string> performed;
  for (int i = 0; i < 3; ++i) performed.push_back(json::parse(harness.readLine(), nullptr, false).value("type", ""));
  EXPECT_EQ(performed, (std::vector<std::string>{"setFontSize", "togglePlay", "toggleRecord"}));

  // The last line the phone received must reflect all three commands.
  ASSERT_GE(received.size(), 4u) << "the greeting and one answer per command";
  const json last = json::parse(received.back(), nullptr, false);
  EXPECT_EQ(last["fontSize"], 52);
  EXPECT_EQ(last["isCountingDown"], true);
  EXPECT_EQ(last["isRecording"], true);
  EXPECT_EQ(harness.finish(SIGINT), 0);
}

// 70000 does not fit a 16-bit port, and the harness exits with status 2.
TEST(RemoteHarness, RefusesABadPort) {
  Child harness({CW_REMOTE_HARNESS_PATH, "--port", "70000"});
  EXPECT_EQ(harness.finish(), 2);
}

}  // namespace
}  // namespace cw::test

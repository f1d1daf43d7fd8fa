// Helpers for the socket tests: a listener on 127.0.0.1 driven by a real poller and queue, a
// recorder of what arrives on the queue, and plain blocking client sockets.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/SerialQueue.h"
#include "platform/net/SocketPoller.h"
#include "platform/net/TcpListener.h"

namespace cw::test {

inline constexpr auto kWait = std::chrono::seconds(3);

// Signals between the queue thread and the test thread.
class Signals {
 public:
  void note(const std::string& what) {
    {
      std::lock_guard lock(mutex_);
      seen_.push_back(what);
    }
    changed_.notify_all();
  }
  // Waits until `pred` holds over what was noted so far.
  bool waitFor(const std::function<bool(const std::vector<std::string>&)>& pred) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kWait, [&] { return pred(seen_); });
  }
  bool waitFor(const std::string& what) {
    return waitFor([&](const std::vector<std::string>& seen) {
      for (const auto& s : seen)
        if (s == what) return true;
      return false;
    });
  }
  std::size_t count(const std::string& what) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& s : seen_) n += s == what;
    return n;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> seen_;
};

inline int connectTo(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

inline void sendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

inline bool canConnectNow(std::uint16_t port) {
  const int fd = connectTo(port);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Reads until the peer closes (or an error, or the wait ends); `reset` tells an error apart.
inline std::string readToEnd(int fd, bool* reset = nullptr, std::size_t chunk = 64 * 1024) {
  std::string out;
  std::vector<char> buffer(chunk);
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n > 0) {
      out.append(buffer.data(), static_cast<std::size_t>(n));
      continue;
    }
    if (reset) *reset = n < 0;
    break;
  }
  return out;
}

// A listener on 127.0.0.1, any port, whose accepted connections a test gets.
class LoopbackListenerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    poller = SocketPoller::create(queue);
    ASSERT_TRUE(poller);
  }
  void TearDown() override {
    queue.sync();
    poller->stop();
  }

  // Starts listening; every accepted connection goes to `onAccept` on the queue.
  std::uint16_t listen(std::function<void(std::shared_ptr<TcpConnection>)> onAccept) {
    std::uint16_t port = 0;
    queue.post([&] {
      listener = TcpListener::create(poller);
      listener->start("127.0.0.1", 0,
                      {.ready = [&](std::uint16_t p) { port = p; },
                       .failed = [&](const std::string& d) { ADD_FAILURE() << d; },
                       .accepted = [this, onAccept](std::shared_ptr<TcpConnection> c) {
                         accepted.push_back(c);
                         onAccept(std::move(c));
                       }});
    });
    queue.sync();
    return port;
  }

  SerialQueue queue{"com.cuewright.remote"};
  std::shared_ptr<SocketPoller> poller;
  std::shared_ptr<TcpListener> listener;
  std::vector<std::shared_ptr<TcpConnection>> accepted;  // queue thread
  Signals signals;
};

}  // namespace cw::test

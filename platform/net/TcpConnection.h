// TcpConnection: one non-blocking TCP socket driven on a SocketPoller's queue. It only moves
// bytes: what arrives goes to `received`, what is written waits in an output buffer until the
// socket takes it (a short write keeps the rest), and close() is graceful: the output is
// flushed, the write side shut down, and the socket closed once the peer has finished too,
// so the last response is not lost to a reset.
//
//   auto connection = TcpConnection::adopt(poller, acceptedFd);
//   connection->start({.received = [](std::span<const std::uint8_t> bytes) { ... },
//                      .closed = [] { ... }});
//   connection->write(response);
//   connection->close();
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Scheduler.h"
#include "platform/net/SocketPoller.h"

namespace cw {

class TcpConnection final : public PollTarget, public std::enable_shared_from_this<TcpConnection> {
 public:
  // Every event runs on the poller's queue.
  struct Events {
    std::function<void()> connected{};                                  // an outgoing connect finished
    std::function<void(std::span<const std::uint8_t>)> received{};      // bytes arrived
    std::function<void()> peerClosed{};                                 // the peer sent its last byte
    std::function<void(const std::string& description)> failed{};      // a system error; closed next
    std::function<void()> closed{};                                     // once, after the socket closed
  };

  // Bytes taken from the socket per read.
  static constexpr std::size_t kReadChunkBytes = 64 * 1024;
  // A graceful close that has not finished by then (a peer that neither reads nor closes)
  // closes the socket at once.
  static constexpr Duration kCloseTimeout = std::chrono::seconds(5);

  // Any thread; never blocks. Takes ownership of a connected socket (made non-blocking here).
  static std::shared_ptr<TcpConnection> adopt(std::shared_ptr<SocketPoller> poller, int fd);
  // Any thread; never blocks. Begins connecting to an IPv4 address; the outcome arrives as
  // `connected` or `failed` after start().
  static std::shared_ptr<TcpConnection> connect(std::shared_ptr<SocketPoller> poller,
                                                const std::string& ipv4Address, std::uint16_t port);

  // Closes the socket if still open, without events. Any thread.
  ~TcpConnection() override;
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  // Queue thread; never blocks. Installs the events and begins reading. Once only.
  void start(Events events);
  // Queue thread; never blocks. Queues the bytes and sends what the socket takes now; ignored
  // once the connection is closing or closed.
  void write(std::string_view bytes);
  // The same, and `done` runs once on the queue, never from inside write(): true once the
  // system has taken the last of these bytes, false when the connection closes before that
  // (or was closing already). It does not run if the connection is destroyed first.
  void write(std::string_view bytes, std::function<void(bool written)> done);
  // Queue thread; never blocks. Flushes, shuts down the write side, closes once the peer has
  // finished (or after kCloseTimeout). Arriving bytes are discarded from now on. The owner
  // keeps the connection until `closed`; destroying it earlier closes the socket at once.
  void close();
  // Queue thread; never blocks. Closes the socket now; unsent output is dropped.
  void cancel();

  // Any thread: the peer's IPv4 address in dotted form ("192.168.1.20"); empty when unknown.
  [[nodiscard]] const std::string& peerAddress() const { return peerAddress_; }

  // Queue thread.
  [[nodiscard]] std::size_t unsentBytes() const { return out_.size() - outOffset_; }
  [[nodiscard]] bool isOpen() const { return !closed_; }
  [[nodiscard]] bool isClosing() const { return closing_; }

 private:
  TcpConnection(std::shared_ptr<SocketPoller> poller, int fd, bool connecting, int connectError,
                std::string peerAddress);

  void handlePollEvents(std::uint32_t events) override;
  void finishConnect();
  void readOnce();
  void flush();
  void afterIo();
  void reportWritten();
  void fail(int code);
  void closeNow();

  std::shared_ptr<SocketPoller> poller_;
  int fd_;
  const std::string peerAddress_;
  std::uint64_t token_ = 0;
  Events events_;
  bool started_ = false;
  bool connecting_;
  int connectError_;  // a connect that failed at once, reported after start()
  bool peerEnded_ = false;
  bool closing_ = false;
  bool shutdownSent_ = false;
  bool closed_ = false;
  std::uint8_t armedInterest_ = 0;  // 1 read, 2 write, as last armed; 0 once an event came
  std::string out_;
  std::size_t outOffset_ = 0;
  // Every byte ever queued and ever taken by the system, for the completions of writes.
  std::uint64_t queuedTotal_ = 0;
  std::uint64_t sentTotal_ = 0;
  struct PendingWrite {
    std::uint64_t end;  // queuedTotal_ once its last byte was queued
    std::function<void(bool)> done;
  };
  std::deque<PendingWrite> pendingWrites_;
  std::vector<std::uint8_t> readBuffer_;
  std::shared_ptr<WorkItem> closeTimer_;
};

}  // namespace cw

// TcpListener: a listening TCP socket on a SocketPoller's queue. Every accepted connection is
// handed over as a TcpConnection (no-delay on), not yet started.
//
//   auto listener = TcpListener::create(poller, &error);       // null: no socket could be made
//   listener->start("0.0.0.0", 9847, {
//       .ready = [](std::uint16_t port) { ... },
//       .failed = [](const std::string& description) { ... },  // "Address already in use"
//       .accepted = [](std::shared_ptr<TcpConnection> c) { c->start({...}); }});
//   listener->cancel();
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/net/SocketPoller.h"
#include "platform/net/TcpConnection.h"

namespace cw {

class TcpListener final : public PollTarget, public std::enable_shared_from_this<TcpListener> {
 public:
  // Every event runs on the poller's queue.
  struct Events {
    std::function<void(std::uint16_t port)> ready{};                 // listening on this port
    std::function<void(const std::string& description)> failed{};   // closed; no more events
    std::function<void(std::shared_ptr<TcpConnection>)> accepted{};
  };

  static constexpr int kBacklog = 64;
  // Connections taken per wake-up, so a flood cannot hold the queue.
  static constexpr int kAcceptsPerWake = 32;
  // Pause after running out of descriptors before accepting again.
  static constexpr Duration kRetryAfterExhaustion = std::chrono::milliseconds(100);

  // Any thread; never blocks. Makes the socket; null (and `error` set) when it cannot.
  static std::shared_ptr<TcpListener> create(std::shared_ptr<SocketPoller> poller, std::string* error = nullptr);
  // Closes the socket if still open, without events. Any thread.
  ~TcpListener() override;
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  // Queue thread; never blocks. Binds to an IPv4 address ("0.0.0.0" for all, "127.0.0.1") and
  // a port (0: any free one) and listens; `ready` or `failed` runs before it returns. Once only.
  void start(const std::string& ipv4Address, std::uint16_t port, Events events);
  // Queue thread; never blocks. Stops listening; no events afterwards.
  void cancel();

  // Queue thread: the bound port, 0 until ready.
  [[nodiscard]] std::uint16_t port() const { return port_; }

 private:
  TcpListener(std::shared_ptr<SocketPoller> poller, int fd);
  void handlePollEvents(std::uint32_t events) override;
  void fail(int code);
  void closeSocket();

  std::shared_ptr<SocketPoller> poller_;
  int fd_;
  std::uint64_t token_ = 0;
  std::uint16_t port_ = 0;
  Events events_;
  std::shared_ptr<WorkItem> retry_;
};

}  // namespace cw

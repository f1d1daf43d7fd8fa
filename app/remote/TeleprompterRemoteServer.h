// TeleprompterRemoteServer: lets a phone on the local network drive the teleprompter. It
// listens on one TCP port, serves the remote page, upgrades "/ws" to a WebSocket, checks
// itself over loopback, keeps the registry of connected phones and sends them the state.
//
//   TeleprompterRemoteServer server(mainQueue, 9847);
//   server.onCommand = [](const RemoteCommand& c) { ... };
//   server.start();                        // stopped -> starting -> verifying -> ready
//   server.serverURL()()                   // "http://192.168.1.20:9847/remote?key=KEY"
//   server.broadcast(state);
//   server.stop();
//
// Every start makes a new access key; the page and the upgrade need it as `key`, and a Host
// or Origin of another site is refused. Limits (RemoteServerOptions): a request head of 16 KiB
// within 10 s, frames of 64 KiB, 256 KiB unsent per phone; exceeding one closes that
// connection only. 32 connections, of which one host without the key holds at most 8 and
// connections without the key never the last 4; a newcomer pushes out the oldest of those.
//
// Threads: start, stop, broadcast, the published fields, the registry and both callbacks
// belong to the main queue; sockets, parsing and framing run on the server's own queue
// "com.cuewright.remote".
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/remote/ConnectionSlots.h"
#include "app/remote/RemoteAccessKey.h"
#include "app/remote/RemoteServerLink.h"
#include "app/remote/ServerStatus.h"
#include "app/remote/WSClientConnection.h"
#include "app/remote/codec/HttpRequestReader.h"
#include "app/remote/codec/RemoteCommand.h"
#include "app/remote/codec/RemoteRequest.h"
#include "app/remote/codec/RemoteState.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Observable.h"
#include "platform/foundation/Scheduler.h"
#include "platform/net/NetworkInterfaceProvider.h"

namespace cw {

class RemoteSelfTest;
class SerialQueue;
class SocketPoller;
class TcpConnection;
class TcpListener;

struct RemoteServerOptions {
  // Where to listen: every IPv4 interface, so phones can reach it; tests use "127.0.0.1".
  std::string bindAddress = "0.0.0.0";
  // The interface list for the URL's address; null: the system's.
  const NetworkInterfaceProvider* interfaces = nullptr;
  // The time for each phone's command budget; null: the steady clock.
  const Clock* clock = nullptr;
  // The address the URL names instead of the local network's; none: that one. Tests that
  // drive the server from a browser on this machine give "127.0.0.1".
  std::optional<std::string> urlAddress;
  // A connection must deliver its whole request head within this time.
  Duration requestHeadTimeout = std::chrono::seconds(10);
  // No pong within this time after the self-test began: the time-out error.
  Duration selfTestTimeout = std::chrono::seconds(5);
  // Makes each start's access key; none when the system has no random bytes to give.
  std::function<std::optional<std::string>()> makeAccessKey = makeRemoteAccessKey;
  // Where the self-test connects; none: the listening port. Tests point it elsewhere.
  std::optional<std::uint16_t> selfTestPort;
  std::size_t maxRequestHeadBytes = HttpRequestReader::kDefaultMaxHeadBytes;
  std::size_t maxPayloadBytes = WSClientConnection::kDefaultMaxPayloadBytes;
  std::size_t maxUnsentBytes = WSClientConnection::kDefaultMaxUnsentBytes;
  // How many connections, and whose, are kept (see ConnectionSlots).
  ConnectionLimits connectionLimits{};
};

class TeleprompterRemoteServer final : public ObservableObject, public RemoteServerLink {
 public:
  static constexpr std::uint16_t kDefaultPort = 9847;
  static constexpr const char* kQueueLabel = "com.cuewright.remote";

  // Main thread. Listens only after start().
  TeleprompterRemoteServer(Scheduler& mainQueue, std::uint16_t port, RemoteServerOptions options = {});
  // Main thread; blocks until the server's queue has finished the work it is running. Closes
  // every socket at once.
  ~TeleprompterRemoteServer() override;
  TeleprompterRemoteServer(const TeleprompterRemoteServer&) = delete;
  TeleprompterRemoteServer& operator=(const TeleprompterRemoteServer&) = delete;

  // Published on the main queue only, always in a block posted there.
  [[nodiscard]] const Published<ServerStatus>& status() const { return status_; }
  [[nodiscard]] const Published<int>& connectedCount() const { return connectedCount_; }
  [[nodiscard]] const Published<std::optional<std::string>>& serverURL() const { return serverURL_; }

  // Main queue: a valid command from a phone, and a phone that finished its handshake.
  std::function<void(const RemoteCommand&)> onCommand;
  std::function<void()> onClientConnected;

  // Main thread; never blocks. Does nothing while starting, verifying or ready.
  void start();
  // Main thread; never blocks. Closes the self-test, the listener and every connection.
  void stop();

  // Main thread; never blocks. Sends the state to every registered phone.
  void broadcast(const RemoteState& state) override;
  // Main thread. The text of one text message: a command goes to onCommand; anything else is
  // logged and ignored.
  void handleText(std::string_view text);

  [[nodiscard]] bool isReady() const override { return status_() == ServerStatus::ready(); }
  void setOnCommand(std::function<void(const RemoteCommand&)> callback) override { onCommand = std::move(callback); }
  void setOnClientConnected(std::function<void()> callback) override { onClientConnected = std::move(callback); }

  // The port given to the constructor (0: any free port, for tests).
  [[nodiscard]] std::uint16_t port() const { return port_; }
  // Main thread: the port listened on, once verifying; 0 otherwise.
  [[nodiscard]] std::uint16_t listeningPort() const { return listeningPort_; }
  // Main thread: this start's access key (also inside serverURL); empty when stopped.
  [[nodiscard]] const std::string& accessKey() const { return accessKey_; }

 private:
  // Main queue.
  void postStatus(ServerStatus status);
  void closeClients();
  void selfTestTimedOut(std::uint64_t generation);
  void addClient(std::uint64_t generation, const std::shared_ptr<WSClientConnection>& client);
  void removeClient(std::uint64_t generation, std::uint64_t id);
  void clientText(std::uint64_t generation, std::uint64_t id, const std::string& text);
  // Runs `work` on the main queue unless the server is gone by then.
  void onMain(std::function<void()> work);

  // Server queue.
  void startListening(std::uint64_t generation, std::shared_ptr<TcpListener> listener, RemoteRequestPolicy policy);
  void closeEverything();
  void handleListenerReady(std::uint64_t generation, std::uint16_t port);
  void handleListenerFailed(std::uint64_t generation, const std::string& description);
  void runSelfTest(std::uint64_t generation, std::uint16_t port);
  void accept(std::uint64_t generation, std::shared_ptr<TcpConnection> connection);
  void readRequest(std::uint64_t id, std::span<const std::uint8_t> bytes);
  void handleHTTPRequest(std::uint64_t id, std::string_view request, std::span<const std::uint8_t> rest);
  void handshakeWritten(std::uint64_t id, bool written);
  void attachClient(std::uint64_t id, std::span<const std::uint8_t> rest);
  void connectionEnded(std::uint64_t id);
  void connectionClosed(std::uint64_t id);
  void pushOut(std::uint64_t id);
  [[nodiscard]] std::optional<std::string> localIPAddress() const;

  Scheduler& main_;
  const std::uint16_t port_;
  const RemoteServerOptions options_;
  SteadyClock steadyClock_;
  const Clock& clock_;
  std::unique_ptr<NetworkInterfaceProvider> ownInterfaces_;
  const NetworkInterfaceProvider* interfaces_;
  Logger log_;

  Published<ServerStatus> status_;
  Published<int> connectedCount_;
  Published<std::optional<std::string>> serverURL_;

  // Main queue. Every start and stop begins a new generation; events of an older one are
  // dropped, so a late event never overwrites a newer status.
  std::uint64_t generation_ = 0;
  ServerStatus latestStatus_;  // the status last posted, which start() and the checks read
  std::string accessKey_;
  std::uint16_t listeningPort_ = 0;
  std::map<std::uint64_t, std::shared_ptr<WSClientConnection>> clients_;
  std::shared_ptr<WorkItem> selfTestTimeout_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // released first in the destructor
  const std::weak_ptr<int> aliveWeak_ = alive_;             // copied from both threads, never written

  // Server queue.
  struct PendingRequest {
    HttpRequestReader reader;
    std::shared_ptr<WorkItem> deadline;
  };
  std::uint64_t queueGeneration_ = 0;
  RemoteRequestPolicy policy_;
  std::shared_ptr<TcpListener> listener_;
  std::shared_ptr<RemoteSelfTest> selfTest_;
  std::uint64_t nextConnectionID_ = 1;
  std::map<std::uint64_t, std::shared_ptr<TcpConnection>> open_;  // until each one's `closed`
  ConnectionSlots slots_;                                          // the same, while they count
  std::map<std::uint64_t, PendingRequest> pending_;                // reading the request head
  std::map<std::uint64_t, std::vector<std::uint8_t>> upgrading_;   // 101 not yet written; bytes behind it
  std::map<std::uint64_t, std::shared_ptr<WSClientConnection>> upgraded_;

  std::shared_ptr<SocketPoller> poller_;
  // Ended first in the destructor, before anything its work touches, so work on it may use
  // `this`.
  std::unique_ptr<SerialQueue> queue_;
};

}  // namespace cw

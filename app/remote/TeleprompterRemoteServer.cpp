/*
 * Runs the phone remote's server across two queues: the main queue owns the published status, URL,
 * phone count, registered clients and generation_, while a private serial queue owns the listener,
 * the self-test and each connection in its stage maps. A start makes the key and listener on the
 * main queue; once listening, the loopback self-test and a main-queue time-out begin, and only a
 * timely pong makes the status ready. Each connection passes ConnectionSlots, reads a head under a
 * deadline, and is answered or upgraded. Work crossing queues carries its generation and is
 * dropped when stale.
 */
#include "app/remote/TeleprompterRemoteServer.h"

#include "app/remote/CommandRateLimiter.h"
#include "app/remote/LocalAddress.h"
#include "app/remote/RemoteAccessKey.h"
#include "app/remote/RemotePage.h"
#include "app/remote/RemoteSelfTest.h"
#include "app/remote/codec/RemoteHttpResponse.h"
#include "app/remote/codec/WebSocketFrame.h"
#include "platform/foundation/LogFormat.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/net/HostName.h"
#include "platform/net/SocketPoller.h"
#include "platform/net/SystemNetworkInterfaceProvider.h"
#include "platform/net/TcpConnection.h"
#include "platform/net/TcpListener.h"

namespace cw {
namespace {
constexpr const char* kSelfTestFailed = "Self-test failed \u2014 check firewall";
constexpr const char* kSelfTestTimedOut = "Self-test timed out \u2014 check firewall";
constexpr const char* kKeyFailed = "Failed to generate the access key";
// Two bytes, an 8-byte length and a 4-byte mask.
constexpr std::size_t kLargestFrameHeaderBytes = 14;

std::string bindFailure(std::uint16_t port) { return "Failed to bind port " + std::to_string(port); }
}  // namespace

// An injected clock and interface provider replace the steady clock and the system provider;
// ownInterfaces_ holds a provider only when none is given, and interfaces_ points at whichever is
// used.
TeleprompterRemoteServer::TeleprompterRemoteServer(Scheduler& mainQueue, std::uint16_t port,
                                                   RemoteServerOptions options)
    : main_(mainQueue),
      port_(port),
      options_(std::move(options)),
      clock_(options_.clock ? *options_.clock : steadyClock_),
      ownInterfaces_(options_.interfaces ? nullptr : std::make_unique<SystemNetworkInterfaceProvider>()),
      interfaces_(options_.interfaces ? options_.interfaces : ownInterfaces_.get()),
      log_(kAppLogSubsystem, "RemoteServer"),
      status_(*this, ServerStatus::stopped()),
      connectedCount_(*this, 0),
      serverURL_(*this, std::nullopt),
      slots_(options_.connectionLimits) {
  // The poller runs on the serial queue; when it cannot be created only a log line is written
  // here, and a later start that gets its key then reports a bind failure because no listener can
  // be made.
  queue_ = std::make_unique<SerialQueue>(kQueueLabel);
  std::string error;
  poller_ = SocketPoller::create(*queue_, &error);
  if (!poller_) log_.error("Listener failed: " + error);
}

TeleprompterRemoteServer::~TeleprompterRemoteServer() {
  // alive_ is released first, so main-queue tasks guarded by aliveWeak_ skip their work; then the
  // poller stops and the queue is destroyed.
  alive_.reset();
  if (poller_) poller_->stop();
  queue_.reset();
}

// Main queue -------------------------------------------------------------------------------

void TeleprompterRemoteServer::onMain(std::function<void()> work) {
  main_.post([alive = aliveWeak_, work = std::move(work)] {
    if (alive.lock()) work();
  });
}

void TeleprompterRemoteServer::postStatus(ServerStatus status) {
  // latestStatus_ changes at once on the calling queue, so start's guard sees a start made moments
  // ago, while observers of status_ get the value on a later main-queue turn.
  latestStatus_ = status;
  onMain([this, status = std::move(status)] { status_.assign(status); });
}

void TeleprompterRemoteServer::start() {
  if (latestStatus_.isRunning()) return;
  // Starting, verifying and ready ignore a second start; the new generation makes every callback
  // of an earlier start stale.
  const std::uint64_t generation = ++generation_;
  if (selfTestTimeout_) selfTestTimeout_->cancel();
  closeClients();  // phones of an earlier start that ended in an error
  listeningPort_ = 0;
  accessKey_.clear();
  postStatus(ServerStatus::starting());

  // Without a makeAccessKey option, or when it returns none, the start ends in an error before any
  // listener exists.
  const std::optional<std::string> key = options_.makeAccessKey ? options_.makeAccessKey() : std::nullopt;
  if (!key) {
    log_.error("No random source for the access key");
    postStatus(ServerStatus::error(kKeyFailed));
    return;
  }
  std::string error;
  std::shared_ptr<TcpListener> listener = poller_ ? TcpListener::create(poller_, &error) : nullptr;
  if (!listener) {
    postStatus(ServerStatus::error(bindFailure(port_)));
    return;
  }
  accessKey_ = *key;
  RemoteRequestPolicy policy{.accessKey = *key, .hostName = localHostName()};
  // The listener is made here but started on the server queue, which owns all connection state.
  queue_->post([this, generation, listener, policy = std::move(policy)]() mutable {
    startListening(generation, std::move(listener), std::move(policy));
  });
}

void TeleprompterRemoteServer::stop() {
  // Unlike start, stop always acts; the generation bump cuts off a self-test answer, the time-out
  // and any client registrations still on their way.
  const std::uint64_t generation = ++generation_;
  if (selfTestTimeout_) selfTestTimeout_->cancel();
  selfTestTimeout_.reset();
  // The server queue records the new generation and tears down the listener, self-test and
  // connections there.
  queue_->post([this, generation] {
    queueGeneration_ = generation;
    closeEverything();
  });
  closeClients();
  accessKey_.clear();
  listeningPort_ = 0;
  latestStatus_ = ServerStatus::stopped();
  onMain([this] {
    status_.assign(ServerStatus::stopped());
    serverURL_.assign(std::nullopt);
    connectedCount_.assign(0);
  });
}

void TeleprompterRemoteServer::closeClients() {
  // Connections live on the server queue, so each close is posted there; the main-side map is
  // emptied at once.
  for (auto& [id, client] : clients_) {
    queue_->post([client = client] { client->close(); });
  }
  const bool hadClients = !clients_.empty();
  clients_.clear();
  // The count is read when the posted task runs, and it is posted only when something was removed.
  if (hadClients) onMain([this] { connectedCount_.assign(static_cast<int>(clients_.size())); });
}

void TeleprompterRemoteServer::selfTestTimedOut(std::uint64_t generation) {
  // Acts only for the current start while it is still verifying; a self-test answer that already
  // set ready or error wins.
  if (generation != generation_ || latestStatus_ != ServerStatus::verifying()) return;
  log_.error("Self-test timed out");
  queue_->post([this, generation] {
    // The queue side checks its own generation, so a self-test of a newer start is left alone.
    if (generation != queueGeneration_ || !selfTest_) return;
    selfTest_->cancel();
    selfTest_.reset();
  });
  latestStatus_ = ServerStatus::error(kSelfTestTimedOut);
  status_.assign(latestStatus_);
}

void TeleprompterRemoteServer::addClient(std::uint64_t generation, const std::shared_ptr<WSClientConnection>& client) {
  // Runs on the main queue, where generation_ may have moved past the queue generation the client
  // was made in.
  if (generation != generation_) {
    // Upgraded just before a stop or a new start: never registered.
    queue_->post([client] { client->close(); });
    return;
  }
  clients_[client->id()] = client;
  connectedCount_.assign(static_cast<int>(clients_.size()));
  if (onClientConnected) onClientConnected();
}

void TeleprompterRemoteServer::removeClient(std::uint64_t generation, std::uint64_t id) {
  // A stale generation or an id already removed by closeClients changes nothing; otherwise the new
  // count is posted.
  if (generation != generation_ || clients_.erase(id) == 0) return;
  onMain([this, count = static_cast<int>(clients_.size())] { connectedCount_.assign(count); });
}

void TeleprompterRemoteServer::clientText(std::uint64_t generation, std::uint64_t id, const std::string& text) {
  if (generation != generation_ || !clients_.contains(id)) return;
  handleText(text);
}

void TeleprompterRemoteServer::handleText(std::string_view text) {
  const std::optional<RemoteCommand> command = RemoteCommand::parse(text);
  if (!command) {
    // The text itself stays out of the log: it is whatever a peer chose to send.
    log_.info(logFormat("Ignored a message that is not a command (%zu bytes)", text.size()));
    return;
  }
  if (onCommand) onCommand(*command);
}

void TeleprompterRemoteServer::broadcast(const RemoteState& state) {
  if (clients_.empty()) return;
  const std::optional<std::string> json = state.json();
  if (!json) return;
  // Every client lives on the one server queue, so one hand-over serves them all.
  std::vector<std::shared_ptr<WSClientConnection>> recipients;
  recipients.reserve(clients_.size());
  for (const auto& [id, client] : clients_) recipients.push_back(client);
  // The frame is built once on the main queue and the client list copied, so the posted task never
  // reads clients_.
  queue_->post([recipients = std::move(recipients), frame = makeTextFrame(*json)] {
    for (const auto& client : recipients) client->send(frame);
  });
}

// Server queue -----------------------------------------------------------------------------

void TeleprompterRemoteServer::startListening(std::uint64_t generation, std::shared_ptr<TcpListener> listener,
                                              RemoteRequestPolicy policy) {
  // Tears down anything left from an earlier start before taking the new generation, policy and
  // listener; the listener's callbacks carry this generation.
  closeEverything();
  queueGeneration_ = generation;
  policy_ = std::move(policy);
  listener_ = std::move(listener);
  listener_->start(options_.bindAddress, port_,
                   {.ready = [this, generation](std::uint16_t port) { handleListenerReady(generation, port); },
                    .failed = [this, generation](const std::string& d) { handleListenerFailed(generation, d); },
                    .accepted = [this, generation](std::shared_ptr<TcpConnection> c) { accept(generation, std::move(c)); }});
}

// open_ and slots_ are not cleared here; their entries are removed only in connectionClosed.
void TeleprompterRemoteServer::closeEverything() {
  if (listener_) listener_->cancel();
  listener_.reset();
  if (selfTest_) selfTest_->cancel();
  selfTest_.reset();
  for (auto& [id, request] : pending_) {
    if (request.deadline) request.deadline->cancel();
    if (auto it = open_.find(id); it != open_.end()) it->second->cancel();
  }
  pending_.clear();
  for (auto& [id, early] : upgrading_) {
    if (auto it = open_.find(id); it != open_.end()) it->second->cancel();
  }
  upgrading_.clear();
  for (auto& [id, client] : upgraded_) client->close();
  upgraded_.clear();
}

std::optional<std::string> TeleprompterRemoteServer::localIPAddress() const {
  return localIPv4Address(interfaces_->ipv4Addresses());
}

void TeleprompterRemoteServer::handleListenerReady(std::uint64_t generation, std::uint16_t port) {
  std::optional<std::string> url;
  if (const std::optional<std::string> address = options_.urlAddress ? options_.urlAddress : localIPAddress()) {
    url = "http://" + *address + ":" + std::to_string(port) + "/remote?key=" + policy_.accessKey;
  }
  onMain([this, generation, port, url = std::move(url)] {
    // Only a start that is still starting moves to verifying; a stop or newer start in between
    // leaves the status alone.
    if (generation != generation_ || latestStatus_ != ServerStatus::starting()) return;
    listeningPort_ = port;
    serverURL_.assign(url);
    latestStatus_ = ServerStatus::verifying();
    status_.assign(latestStatus_);
    selfTestTimeout_ = main_.postAfter(options_.selfTestTimeout, [alive = aliveWeak_, this, generation] {
      if (alive.lock()) selfTestTimedOut(generation);
    });
  });
  // The self-test begins on the server queue at once, without waiting for the main-queue status
  // change above.
  runSelfTest(generation, port);
}

void TeleprompterRemoteServer::handleListenerFailed(std::uint64_t generation, const std::string& description) {
  log_.error("Listener failed: " + description);
  onMain([this, generation, description] {
    if (generation != generation_) return;
    latestStatus_ = ServerStatus::error("Listener failed: " + description);
    status_.assign(latestStatus_);
    serverURL_.assign(std::nullopt);
  });
}

void TeleprompterRemoteServer::runSelfTest(std::uint64_t generation, std::uint16_t port) {
  // selfTestPort, when given, replaces the bound port as the test's target; the completion runs on
  // the server queue and hands only pass or fail to the main queue.
  selfTest_ = RemoteSelfTest::create(
      poller_, options_.selfTestPort.value_or(port), policy_.accessKey,
      [this, generation](std::optional<std::string> failure) {
        if (failure) log_.error("Self-test failed: " + *failure);
        else log_.info("Self-test passed");
        // Applied only while this start is still verifying: a late answer after a stop or the
        // time-out changes nothing.
        onMain([this, generation, passed = !failure] {
          if (generation != generation_ || latestStatus_ != ServerStatus::verifying()) return;
          if (selfTestTimeout_) selfTestTimeout_->cancel();
          latestStatus_ = passed ? ServerStatus::ready() : ServerStatus::error(kSelfTestFailed);
          status_.assign(latestStatus_);
        });
      });
  selfTest_->start();
}

void TeleprompterRemoteServer::accept(std::uint64_t generation, std::shared_ptr<TcpConnection> connection) {
  // Connections from a listener of an earlier start are cancelled without taking a slot.
  if (generation != queueGeneration_) {
    connection->cancel();
    return;
  }
  const std::uint64_t id = nextConnectionID_++;
  const ConnectionSlots::Admission admission = slots_.admit(id, connection->peerAddress());
  // Evicted connections are cancelled before the newcomer is judged; admit has already removed
  // them from slots_.
  for (const std::uint64_t old : admission.pushedOut) pushOut(old);
  if (!admission.admitted) {
    // Refused only when every slot is held by a connection that showed the key; it never enters
    // open_.
    connection->cancel();
    return;
  }
  open_.emplace(id, connection);
  PendingRequest& request = pending_.emplace(id, PendingRequest{HttpRequestReader(options_.maxRequestHeadBytes), nullptr})
                                .first->second;
  // If the head is still incomplete at the deadline, the pending entry goes and the connection is
  // cancelled; a missing entry means the head arrived or the connection ended.
  request.deadline = queue_->postAfter(options_.requestHeadTimeout, [this, id] {
    if (!pending_.erase(id)) return;
    if (auto it = open_.find(id); it != open_.end()) it->second->cancel();
  });
  connection->start({.received = [this, id](std::span<const std::uint8_t> bytes) { readRequest(id, bytes); },
                     .peerClosed = [this, id] { connectionEnded(id); },
                     .closed = [this, id] { connectionClosed(id); }});
}

void TeleprompterRemoteServer::readRequest(std::uint64_t id, std::span<const std::uint8_t> bytes) {
  // Bytes are routed by stage: upgraded clients decode frames, connections awaiting their 101
  // buffer them, and those still reading a head feed the reader.
  if (auto client = upgraded_.find(id); client != upgraded_.end()) {
    client->second->receive(bytes);
    return;
  }
  if (auto early = upgrading_.find(id); early != upgrading_.end()) {
    // At most one largest frame may wait for the handshake to be written.
    if (early->second.size() + bytes.size() > options_.maxPayloadBytes + kLargestFrameHeaderBytes) {
      upgrading_.erase(early);
      open_.at(id)->cancel();
      return;
    }
    early->second.insert(early->second.end(), bytes.begin(), bytes.end());
    return;
  }
  const auto it = pending_.find(id);
  // In no stage: already answered and closing, so its bytes are ignored.
  if (it == pending_.end()) return;
  HttpRequestReader& reader = it->second.reader;
  const std::size_t used = reader.feed(bytes);
  if (reader.error()) {
    if (it->second.deadline) it->second.deadline->cancel();
    pending_.erase(it);
    open_.at(id)->cancel();
    return;
  }
  if (!reader.isComplete()) return;
  if (it->second.deadline) it->second.deadline->cancel();
  // Copied before the erase, which destroys the reader that holds the head.
  const std::string request(reader.head());
  pending_.erase(it);
  // Bytes after the head travel on, for an upgrade whose first frames came in the same read.
  handleHTTPRequest(id, request, bytes.subspan(used));
}

void TeleprompterRemoteServer::handleHTTPRequest(std::uint64_t id, std::string_view request,
                                                 std::span<const std::uint8_t> rest) {
  TcpConnection& connection = *open_.at(id);
  const RemoteRequest answer = classifyRemoteRequest(request, policy_);
  if (answer.action == RemoteRequestAction::servePage || answer.action == RemoteRequestAction::upgrade) {
    slots_.showedKey(id);  // both need the right key
  }
  switch (answer.action) {
    // Each answered request closes its connection after the write; only drop cancels without a
    // response.
    case RemoteRequestAction::servePage:
      connection.write(remotePageResponse(remotePage));
      connection.close();
      return;
    case RemoteRequestAction::notFound:
      connection.write(notFoundResponse());
      connection.close();
      return;
    case RemoteRequestAction::forbidden:
      connection.write(forbiddenResponse());
      connection.close();
      return;
    case RemoteRequestAction::drop: connection.cancel(); return;
    case RemoteRequestAction::upgrade: {
      const std::optional<std::string> response = webSocketHandshakeResponse(answer.webSocketKey);
      if (!response) {
        connection.cancel();
        return;
      }
      // The phone is attached once the system has taken the whole 101 response; what it
      // sends meanwhile waits for its client.
      upgrading_.emplace(id, std::vector<std::uint8_t>(rest.begin(), rest.end()));
      connection.write(*response, [this, id](bool written) { handshakeWritten(id, written); });
      return;
    }
  }
}

void TeleprompterRemoteServer::handshakeWritten(std::uint64_t id, bool written) {
  const auto it = upgrading_.find(id);
  if (it == upgrading_.end()) return;  // closed meanwhile, or by a stop
  const std::vector<std::uint8_t> early = std::move(it->second);
  upgrading_.erase(it);
  const auto open = open_.find(id);
  if (open == open_.end()) return;
  if (!written || !open->second->isOpen()) {
    open->second->cancel();  // no client for a phone that never got its 101
    return;
  }
  attachClient(id, early);
}

void TeleprompterRemoteServer::attachClient(std::uint64_t id, std::span<const std::uint8_t> rest) {
  // The client is tied to the queue generation in force now; addClient, removeClient and
  // clientText compare it with the main queue's.
  const std::uint64_t generation = queueGeneration_;
  auto client = std::make_shared<WSClientConnection>(id, open_.at(id), options_.maxPayloadBytes, options_.maxUnsentBytes);
  // Each phone's commands are limited here, before any of them reaches the main queue.
  client->onText = [this, generation, id, limiter = CommandRateLimiter()](std::string text) mutable {
    const CommandRateLimiter::Verdict verdict = limiter.admit(clock_.now());
    if (verdict.dropsToReport > 0) {
      log_.info(logFormat("Dropped %zu commands from phone %llu: more than %d a second", verdict.dropsToReport,
                          static_cast<unsigned long long>(id), static_cast<int>(CommandRateLimiter::kCommandsPerSecond)));
    }
    if (!verdict.admitted) return;
    onMain([this, generation, id, text = std::move(text)] { clientText(generation, id, text); });
  };
  client->onClose = [this, generation, id] { onMain([this, generation, id] { removeClient(generation, id); }); };
  upgraded_.emplace(id, client);
  // Registered before its first message is handled, so its close always follows its
  // registration on the main queue.
  onMain([this, generation, client] { addClient(generation, client); });
  if (!rest.empty()) client->receive(rest);  // frames sent right behind the request
}

void TeleprompterRemoteServer::connectionEnded(std::uint64_t id) {
  // The peer ended its side: an upgraded client is told, a connection awaiting its 101 or still
  // inside its head is cancelled, and an answered connection is left to finish closing.
  if (auto client = upgraded_.find(id); client != upgraded_.end()) {
    client->second->connectionEnded();
    return;
  }
  if (upgrading_.erase(id) != 0) {
    open_.at(id)->cancel();  // gone before its handshake was written
    return;
  }
  if (auto it = pending_.find(id); it != pending_.end()) {
    // The stream ended inside the request head.
    if (it->second.deadline) it->second.deadline->cancel();
    pending_.erase(it);
    open_.at(id)->cancel();
  }
}

void TeleprompterRemoteServer::connectionClosed(std::uint64_t id) {
  // Final cleanup for a connection in any stage: every map loses it and its slot is released, the
  // only place slots are given back.
  if (auto it = pending_.find(id); it != pending_.end()) {
    if (it->second.deadline) it->second.deadline->cancel();
    pending_.erase(it);
  }
  if (auto client = upgraded_.find(id); client != upgraded_.end()) {
    client->second->connectionEnded();  // a failed connection ends the client too
    upgraded_.erase(client);
  }
  upgrading_.erase(id);
  open_.erase(id);
  slots_.release(id);
}

void TeleprompterRemoteServer::pushOut(std::uint64_t id) {
  // A connection that never showed the key: reading its head, or answered and closing.
  if (auto it = pending_.find(id); it != pending_.end()) {
    if (it->second.deadline) it->second.deadline->cancel();
    pending_.erase(it);
  }
  // Only cancelled here; admit has already dropped its slot, and open_ keeps it until
  // connectionClosed.
  if (auto it = open_.find(id); it != open_.end()) it->second->cancel();
}

}  // namespace cw

#include "platform/vcam/ProviderService.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/vcam/FrameFile.h"
#include "platform/vcam/PacketSocket.h"
#include "platform/vcam/WireCodec.h"

namespace cw::vcam {

namespace {

constexpr int kReplyWaitMs = 200;
constexpr std::size_t kMaxClients = 64;
// A reader that has read nothing for this long is taken for frozen and let go: what it has
// not read pins the frames' memory, and the descriptors in flight count against the limit
// every process of the user shares.
constexpr auto kStalledReaderLimit = std::chrono::seconds(3);
// A connection that starts no stream within this is closed, so that idle ones never keep
// readers and the application out (listing the devices takes milliseconds).
constexpr auto kIdleConnectionLimit = std::chrono::seconds(5);
// Out of descriptors, the pending connections stay pending this long before the next try
// (the listener stays readable, so trying at once would spin).
constexpr auto kAcceptPause = std::chrono::milliseconds(200);
constexpr auto kSweepInterval = std::chrono::milliseconds(500);

using SteadyTime = std::chrono::steady_clock::time_point;

// Bytes this end has sent that the peer has not read yet (kernel memory of its packets).
int unreadBytes(int sock) {
  int queued = 0;
  return ::ioctl(sock, SIOCOUTQ, &queued) == 0 ? queued : 0;
}

class Connection final : public Client {
 public:
  Connection(std::uint64_t id, UniqueFd fd, pid_t pid, std::function<void()> wake)
      : Client(id, pid), fd_(std::move(fd)), wake_(std::move(wake)) {}

  // At most two frames in flight: while more than one is unread the reader misses the tick's
  // frame (the newest goes out once it has read), and one that reads nothing for
  // kStalledReaderLimit is disconnected.
  void deliverFrame(const FrameDescription& description, const PixelBufferRef& frame) override {
    if (closed_.load() || !frame || frame->memfd() < 0) return;
    std::lock_guard lock(flight_);
    const SteadyTime now = std::chrono::steady_clock::now();
    const int before = unreadBytes(fd_.get());
    if (before == 0 || before < unreadAfterLastLook_) lastRead_ = now;
    unreadAfterLastLook_ = before;
    if (before > 0 && (frameBytes_ == 0 || before > frameBytes_)) {
      if (now - lastRead_ > kStalledReaderLimit) close();
      return;
    }
    // Readers only ever get a read-only descriptor: the application's frames arrive as one
    // (see consumeAnswer); the extension's own placeholders are reopened here.
    UniqueFd readOnly;
    int file = frame->memfd();
    if ((::fcntl(file, F_GETFL) & O_ACCMODE) != O_RDONLY) {
      readOnly = reopenReadOnly(file);
      if (!readOnly) return;
      file = readOnly.get();
    }
    Message m = messageOf(MessageType::frame);
    m.frame = description;
    const SendResult r = sendPacket(fd_.get(), encodeMessage(m), file);
    if (r == SendResult::closed) close();
    if (r != SendResult::ok) return;
    const int after = unreadBytes(fd_.get());
    // One packet's worth, measured on an empty queue (an answer sent meanwhile only adds).
    if (before == 0 && after > 0 && (frameBytes_ == 0 || after < frameBytes_)) frameBytes_ = after;
    unreadAfterLastLook_ = after;
  }

  void requestBuffer(const std::string& streamID, std::uint64_t request) override {
    Message m = messageOf(MessageType::consume);
    m.request = request;
    m.object = streamID;
    send(m);
  }

  void send(const Message& m) {
    if (closed_.load()) return;
    const SendResult r = sendPacketWaiting(fd_.get(), encodeMessage(m), -1, kReplyWaitMs);
    if (r != SendResult::ok) close();
  }

  // Ends the connection; the descriptor stays valid (other threads may hold it) until the
  // connection itself goes.
  void close() {
    if (closed_.exchange(true)) return;
    ::shutdown(fd_.get(), SHUT_RDWR);
    if (wake_) wake_();
  }
  [[nodiscard]] bool isClosed() const { return closed_.load(); }
  [[nodiscard]] int fd() const { return fd_.get(); }

  // Since when it has had no stream started (I/O thread only).
  SteadyTime idleSince = std::chrono::steady_clock::now();

 private:
  UniqueFd fd_;
  std::function<void()> wake_;
  std::atomic<bool> closed_{false};
  std::mutex flight_;
  int frameBytes_ = 0;  // 0 until measured
  int unreadAfterLastLook_ = 0;
  SteadyTime lastRead_ = std::chrono::steady_clock::now();
};

}  // namespace

struct ProviderService::State : std::enable_shared_from_this<State> {
  std::shared_ptr<Provider> provider;
  UniqueFd listener;
  UniqueFd wake;
  Scheduler& clientQueue;
  std::string identifier;
  std::thread thread;
  std::atomic<bool> stopping{false};
  mutable std::mutex mutex;
  std::map<std::uint64_t, std::shared_ptr<Connection>> connections;
  std::uint64_t nextID = 1;
  SteadyTime listenerPausedUntil{};  // I/O thread only
  SteadyTime lastSweep{};

  State(Scheduler& q) : clientQueue(q) {}

  void poke() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake.get(), &one, sizeof(one));
  }

  // Runs `work` on the client queue while the service lives.
  void onClientQueue(std::function<void(State&)> work) {
    std::weak_ptr<State> weak = shared_from_this();
    clientQueue.post([weak, work = std::move(work)] {
      if (auto self = weak.lock()) work(*self);
    });
  }

  // The connection idle the longest, to make room for a new one when all places are taken.
  std::shared_ptr<Connection> oldestIdle() {
    std::shared_ptr<Connection> oldest;
    std::lock_guard lock(mutex);
    for (auto& [id, conn] : connections)
      if (!provider->hasStartedStream(id) && (!oldest || conn->idleSince < oldest->idleSince)) oldest = conn;
    return oldest;
  }

  void accept() {
    for (;;) {
      UniqueFd fd = acceptPacketSocket(listener.get());
      if (!fd) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
          listenerPausedUntil = std::chrono::steady_clock::now() + kAcceptPause;
        return;
      }
      if (!peerIsSameUser(fd.get())) continue;  // closed here
      if (clientCountNow() >= kMaxClients) {
        auto idle = oldestIdle();
        if (!idle) continue;  // every place streams: refused
        drop(idle);
      }
      std::lock_guard lock(mutex);
      const pid_t pid = peerProcess(fd.get());
      const std::uint64_t id = nextID++;
      std::weak_ptr<State> weak = shared_from_this();
      auto conn = std::make_shared<Connection>(id, std::move(fd), pid, [weak] {
        if (auto self = weak.lock()) self->poke();
      });
      connections[id] = conn;
      onClientQueue([conn](State& self) {
        if (!self.provider->connect(conn)) conn->close();
      });
    }
  }

  void answer(const std::shared_ptr<Connection>& conn, const Message& m) {
    Message reply = messageOf(MessageType::result);
    reply.request = m.request;
    switch (m.type) {
      case MessageType::hello:
        reply.type = MessageType::hello;
        reply.protocol = kProtocolVersion;
        reply.name = identifier;
        break;
      case MessageType::listDevices:
        reply.type = MessageType::devices;
        reply.devices = provider->describeDevices();
        break;
      case MessageType::properties: {
        PropertyMap values;
        const Status s = provider->properties(m.object, m.propertyNames, values);
        if (s == Status::ok) {
          reply.type = MessageType::propertyValues;
          reply.object = m.object;
          reply.values = std::move(values);
        } else {
          reply.status = statusCode(s);
        }
        break;
      }
      case MessageType::setProperties: reply.status = statusCode(provider->setProperties(m.object, m.values)); break;
      case MessageType::start:
      case MessageType::stop: {
        auto stream = provider->findStream(m.object);
        if (!stream) reply.status = statusCode(Status::badObject);
        else reply.status = statusCode(m.type == MessageType::start ? stream->start(conn) : stream->stop(conn));
        break;
      }
      default: reply.status = statusCode(Status::badRequest); break;
    }
    conn->send(reply);
  }

  // A frame or a refusal answering a consume request; on the I/O thread.
  void consumeAnswer(const std::shared_ptr<Connection>& conn, const Message& m, UniqueFd fd) {
    const std::string& streamID = m.type == MessageType::frame ? m.frame.stream : m.object;
    auto stream = provider->findStream(streamID);
    if (!stream || stream->direction() != StreamDirection::sink) return;
    if (m.type == MessageType::consumeFailed) {
      const Status s = m.status == 0 ? Status::badRequest : static_cast<Status>(m.status);
      stream->completeConsume(conn->id(), m.request, nullptr, s);
      return;
    }
    FrameExpectation expect;
    if (auto formats = stream->source().formats(); !formats.empty()) expect = {formats[0].width, formats[0].height};
    // The application's descriptor can write into its buffer; only a read-only one is kept
    // and passed on to readers.
    MappedFrame mapped = mapFrame(m.frame, fd ? reopenReadOnly(fd.get()) : UniqueFd(), expect);
    stream->completeConsume(conn->id(), m.request, mapped.buffer,
                            mapped.buffer ? Status::ok : Status::invalidFrame);
  }

  void read(const std::shared_ptr<Connection>& conn) {
    for (int i = 0; i < 64; ++i) {
      Packet packet;
      const ReceiveResult r = receivePacket(conn->fd(), packet, WireLimits{}.maxPacketBytes);
      if (r == ReceiveResult::wouldBlock) return;
      if (r != ReceiveResult::packet) {
        conn->close();
        return;
      }
      if (packet.malformed) continue;
      DecodeResult d = decodeMessage(packet.bytes);
      if (!d.message) continue;
      Message m = std::move(*d.message);
      if (m.type == MessageType::frame || m.type == MessageType::consumeFailed) {
        consumeAnswer(conn, m, std::move(packet.fd));
        continue;
      }
      onClientQueue([conn, m = std::move(m)](State& self) { self.answer(conn, m); });
    }
  }

  void drop(const std::shared_ptr<Connection>& conn) {
    {
      std::lock_guard lock(mutex);
      connections.erase(conn->id());
    }
    conn->close();
    onClientQueue([conn](State& self) { self.provider->disconnect(conn); });
  }

  std::size_t clientCountNow() const {
    std::lock_guard lock(mutex);
    return connections.size();
  }

  // Closes the connections that have started no stream for kIdleConnectionLimit.
  void closeIdle(SteadyTime now) {
    std::lock_guard lock(mutex);
    for (auto& [id, conn] : connections) {
      if (provider->hasStartedStream(id)) conn->idleSince = now;
      else if (now - conn->idleSince > kIdleConnectionLimit) conn->close();
    }
  }

  void run() {
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<Connection>> order;
    while (!stopping.load()) {
      const SteadyTime now = std::chrono::steady_clock::now();
      if (now - lastSweep >= kSweepInterval) {
        closeIdle(now);
        lastSweep = now;
      }
      const bool listening = now >= listenerPausedUntil;
      fds.clear();
      order.clear();
      fds.push_back({wake.get(), POLLIN, 0});
      fds.push_back({listening ? listener.get() : -1, POLLIN, 0});  // poll skips a negative one
      {
        std::lock_guard lock(mutex);
        for (auto& [id, conn] : connections) {
          order.push_back(conn);
          fds.push_back({conn->fd(), POLLIN, 0});
        }
      }
      auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kSweepInterval);
      if (!listening) wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(listenerPausedUntil - now));
      if (::poll(fds.data(), fds.size(), static_cast<int>(wait.count())) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[0].revents) {
        std::uint64_t n;
        [[maybe_unused]] const ssize_t got = ::read(wake.get(), &n, sizeof(n));
      }
      if (fds[1].revents & POLLIN) accept();
      for (std::size_t i = 0; i < order.size(); ++i) {
        const auto& conn = order[i];
        const short ev = fds[i + 2].revents;
        if (ev & POLLIN) read(conn);
        if (conn->isClosed() || (ev & (POLLHUP | POLLERR | POLLNVAL))) drop(conn);
      }
    }
  }
};

std::unique_ptr<ProviderService> ProviderService::start(std::shared_ptr<Provider> provider, UniqueFd listener,
                                                        Scheduler& clientQueue, std::string identifier,
                                                        std::string* why) {
  if (!provider || !listener) {
    if (why) *why = "no provider or no listening socket";
    return nullptr;
  }
  auto state = std::make_shared<State>(clientQueue);
  state->provider = std::move(provider);
  state->listener = std::move(listener);
  state->identifier = std::move(identifier);
  state->wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!state->wake) {
    if (why) *why = std::string("eventfd: ") + std::strerror(errno);
    return nullptr;
  }
  state->thread = std::thread([state] { state->run(); });
  return std::unique_ptr<ProviderService>(new ProviderService(std::move(state)));
}

ProviderService::~ProviderService() {
  state_->stopping.store(true);
  state_->poke();
  if (state_->thread.joinable()) state_->thread.join();
  std::map<std::uint64_t, std::shared_ptr<Connection>> left;
  {
    std::lock_guard lock(state_->mutex);
    left.swap(state_->connections);
  }
  for (auto& entry : left) {
    std::shared_ptr<Connection> conn = entry.second;
    conn->close();
    auto provider = state_->provider;
    state_->clientQueue.post([provider, conn] { provider->disconnect(conn); });
  }
}

std::size_t ProviderService::clientCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->connections.size();
}

}  // namespace cw::vcam

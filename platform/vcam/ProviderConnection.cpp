/*
 * Client side of the provider socket. SocketConnection owns the socket and a reader thread. Each
 * request takes a number, sends a packet and waits until the reader files the reply under that
 * number. The reader passes frame messages to per-stream handlers and consume messages to
 * per-stream SocketBufferQueues; a queue sends a frame, with its memory file attached, once it
 * holds both a buffer and a request. ProviderConnection::open connects, checks the peer's user,
 * starts the thread and completes the hello within one deadline. When close is called or the
 * socket ends, the thread stops, waiting requests fail and the closed callback runs.
 */
#include "platform/vcam/ProviderConnection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/vcam/FrameFile.h"
#include "platform/vcam/PacketSocket.h"
#include "platform/vcam/UniqueFd.h"
#include "platform/vcam/WireCodec.h"

namespace cw::vcam {

namespace {

class SocketConnection;

// Holds at most one buffer waiting to be sent and at most one request from the provider. The
// connection holds its queues strongly and each queue holds the connection weakly, so neither
// keeps the other alive.
class SocketBufferQueue final : public BufferQueue {
 public:
  SocketBufferQueue(std::weak_ptr<SocketConnection> conn, std::string streamID)
      : conn_(std::move(conn)), streamID_(std::move(streamID)) {}

  Status enqueue(const PixelBufferRef& buffer, std::int64_t hostTime) override;
  [[nodiscard]] std::size_t count() const override {
    std::lock_guard lock(mutex_);
    return waiting_ ? 1 : 0;
  }
  void setAltered(Altered altered) override {
    std::lock_guard lock(mutex_);
    altered_ = std::move(altered);
  }
  // The provider asks for the next buffer (connection thread).
  void consumeRequested(std::uint64_t request);

 private:
  // Sends the waiting buffer for the waiting request, if both are there; then `altered`.
  void sendIfBoth();

  std::weak_ptr<SocketConnection> conn_;
  const std::string streamID_;
  mutable std::mutex mutex_;
  PixelBufferRef waiting_;
  std::int64_t waitingTime_ = 0;
  // The latest consume request; a newer one replaces one not yet answered.
  std::optional<std::uint64_t> request_;
  // The last kRetainedBuffers sent buffers stay referenced here after their frames have gone out.
  std::deque<PixelBufferRef> retained_;
  Altered altered_;
  // Numbers each frame this queue sends, starting from 0.
  std::uint64_t sequence_ = 0;
};

class SocketConnection final : public ProviderConnection, public std::enable_shared_from_this<SocketConnection> {
 public:
  SocketConnection(UniqueFd fd, std::chrono::milliseconds timeout) : fd_(std::move(fd)), timeout_(timeout) {
    // The eventfd lets close wake the reader thread's poll.
    wake_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  }
  ~SocketConnection() override {
    close();
    if (thread_.joinable()) {
      // When the last owner lets go on the reader thread itself, that thread cannot join itself,
      // so it is detached and finishes on its own.
      if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
      else thread_.join();
    }
  }

  void startThread() {
    // Must be called once the connection is held by a shared_ptr. The thread captures the raw
    // descriptors and only a weak pointer, so it does not keep the connection alive.
    std::weak_ptr<SocketConnection> weak = shared_from_this();
    thread_ = std::thread([weak, fd = fd_.get(), wake = wake_.get()] { run(weak, fd, wake); });
  }

  const std::string& providerIdentifier() const override { return identifier_; }
  bool isAlive() const override { return alive_.load(); }

  Status hello(const std::string& clientName, std::chrono::milliseconds limit) {
    Message m = messageOf(MessageType::hello);
    m.protocol = kProtocolVersion;
    m.name = clientName;
    Message reply;
    if (Status s = request(m, reply, limit); s != Status::ok) return s;
    // A reply of another type or protocol version is refused. Otherwise the provider's name
    // becomes the identifier.
    if (reply.type != MessageType::hello || reply.protocol != kProtocolVersion) return Status::badRequest;
    identifier_ = reply.name;
    return Status::ok;
  }

  Status listDevices(std::vector<DeviceDescription>& out) override {
    Message reply;
    if (Status s = request(messageOf(MessageType::listDevices), reply); s != Status::ok) return s;
    if (reply.type != MessageType::devices) return statusOf(reply);
    out = std::move(reply.devices);
    return Status::ok;
  }

  Status properties(const std::string& object, const std::vector<std::string>& names, PropertyMap& out) override {
    Message m = messageOf(MessageType::properties);
    m.object = object;
    m.propertyNames = names;
    Message reply;
    if (Status s = request(m, reply); s != Status::ok) return s;
    if (reply.type != MessageType::propertyValues) return statusOf(reply);
    out = std::move(reply.values);
    return Status::ok;
  }

  Status setProperties(const std::string& object, const PropertyMap& values) override {
    Message m = messageOf(MessageType::setProperties);
    m.object = object;
    m.values = values;
    Message reply;
    if (Status s = request(m, reply); s != Status::ok) return s;
    return statusOf(reply);
  }

  Status startStream(const std::string& streamID, FrameHandler onFrame) override {
    // The handler is registered before the request goes out, so frames that arrive as soon as the
    // provider starts are not dropped. It is removed again if the start fails.
    if (onFrame) {
      std::lock_guard lock(mutex_);
      frameHandlers_[streamID] = std::move(onFrame);
    }
    Message m = messageOf(MessageType::start);
    m.object = streamID;
    Message reply;
    Status s = request(m, reply);
    if (s == Status::ok) s = statusOf(reply);
    if (s != Status::ok) {
      std::lock_guard lock(mutex_);
      frameHandlers_.erase(streamID);
    }
    return s;
  }

  Status stopStream(const std::string& streamID) override {
    {
      std::lock_guard lock(mutex_);
      // The handler is removed before asking, so no frame for this stream is delivered once
      // stopStream has begun.
      frameHandlers_.erase(streamID);
    }
    Message m = messageOf(MessageType::stop);
    m.object = streamID;
    Message reply;
    if (Status s = request(m, reply); s != Status::ok) return s;
    return statusOf(reply);
  }

  std::shared_ptr<BufferQueue> bufferQueue(const std::string& streamID, BufferQueue::Altered altered) override {
    std::lock_guard lock(mutex_);
    auto& queue = queues_[streamID];
    // There is one queue per stream id, also created by a consume request that arrives first. A
    // later call only replaces the altered callback.
    if (!queue) queue = std::make_shared<SocketBufferQueue>(weak_from_this(), streamID);
    queue->setAltered(std::move(altered));
    return queue;
  }

  void setOnClosed(std::function<void()> onClosed) override {
    std::lock_guard lock(mutex_);
    onClosed_ = std::move(onClosed);
  }

  void close() override {
    // Only the first call acts. The shutdown ends the socket and the eventfd write wakes the poll.
    // alive_ turns false only when the reader thread runs ended().
    if (closing_.exchange(true)) return;
    ::shutdown(fd_.get(), SHUT_RDWR);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_.get(), &one, sizeof(one));
  }

  // Sends an unsolicited packet (a frame answering a consume request).
  bool sendRaw(const Message& m, int fd) {
    if (!alive_.load()) return false;
    return sendPacketWaiting(fd_.get(), encodeMessage(m), fd, static_cast<int>(timeout_.count())) == SendResult::ok;
  }

 private:
  static Status statusOf(const Message& reply) {
    if (reply.type != MessageType::result) return Status::badRequest;
    // A result message carries the status as a number; any other reply type counts as badRequest.
    return static_cast<Status>(reply.status);
  }

  Status request(Message m, Message& reply) { return request(std::move(m), reply, timeout_); }
  Status request(Message m, Message& reply, std::chrono::milliseconds limit) {
    if (!alive_.load()) return Status::disconnected;
    std::unique_lock lock(mutex_);
    // The slot is reserved with an empty answer before sending, because handle drops replies whose
    // number has no slot. The lock is released during the send so the reader thread can keep
    // filing answers.
    m.request = nextRequest_++;
    const std::uint64_t id = m.request;
    answers_[id] = std::nullopt;
    lock.unlock();
    const SendResult sent = sendPacketWaiting(fd_.get(), encodeMessage(m), -1, static_cast<int>(limit.count()));
    lock.lock();
    if (sent != SendResult::ok) {
      answers_.erase(id);
      // A socket that stays full for the whole limit counts as timed out; any other send failure
      // counts as disconnected.
      return sent == SendResult::wouldBlock ? Status::timedOut : Status::disconnected;
    }
    const bool answered =
        answered_.wait_for(lock, limit, [&] { return answers_[id].has_value() || !alive_.load(); });
    std::optional<Message> got = std::move(answers_[id]);
    answers_.erase(id);
    if (!got) return answered ? Status::disconnected : Status::timedOut;
    reply = std::move(*got);
    return Status::ok;
  }

  // A frame for its stream's handler, called once the connection is no longer held.
  struct Delivery {
    FrameHandler handler;
    FrameDescription description;
    PixelBufferRef buffer;
  };

  void handle(Message m, UniqueFd fd, std::vector<Delivery>& deliveries) {
    switch (m.type) {
      case MessageType::frame: {
        FrameHandler handler;
        {
          std::lock_guard lock(mutex_);
          auto it = frameHandlers_.find(m.frame.stream);
          // The handler is copied under the lock and the frame is mapped outside it. A frame for a
          // stream with no handler is dropped together with its file.
          if (it != frameHandlers_.end()) handler = it->second;
        }
        if (!handler) return;
        MappedFrame mapped = mapFrame(m.frame, std::move(fd), {});
        // A frame whose file could not be mapped is dropped.
        if (mapped.buffer) deliveries.push_back({std::move(handler), m.frame, std::move(mapped.buffer)});
        return;
      }
      case MessageType::consume: {
        std::shared_ptr<SocketBufferQueue> queue;
        {
          std::lock_guard lock(mutex_);
          // A consume for a stream with no queue yet creates one, so the request waits there until
          // bufferQueue is called for that stream.
          auto& q = queues_[m.object];
          if (!q) q = std::make_shared<SocketBufferQueue>(weak_from_this(), m.object);
          queue = q;
        }
        queue->consumeRequested(m.request);
        return;
      }
      default: {
        std::lock_guard lock(mutex_);
        auto it = answers_.find(m.request);
        // Replies numbered 0, or for a request no longer waiting, are dropped.
        if (m.request == 0 || it == answers_.end()) return;
        it->second = std::move(m);
        answered_.notify_all();
      }
    }
  }

  static void run(std::weak_ptr<SocketConnection> weak, int fd, int wake) {
    for (;;) {
      pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      // Any readiness on the eventfd means close was called.
      if (fds[1].revents) break;
      bool ended = false;
      std::vector<Delivery> deliveries;
      {
        auto self = weak.lock();
        if (!self) return;
        // At most 64 packets are read per wake-up, so collected frames are delivered between
        // batches.
        for (int i = 0; i < 64; ++i) {
          Packet packet;
          const ReceiveResult r = receivePacket(fd, packet, WireLimits{}.maxPacketBytes);
          if (r == ReceiveResult::wouldBlock) break;
          if (r != ReceiveResult::packet) {
            ended = true;
            break;
          }
          // Malformed packets and messages that fail to decode are skipped without ending the
          // connection.
          if (packet.malformed) continue;
          DecodeResult d = decodeMessage(packet.bytes);
          if (d.message) self->handle(std::move(*d.message), std::move(packet.fd), deliveries);
        }
      }
      // Handlers run without holding the connection: an owner that lets it go then waits in
      // its destructor for a handler already running, and none starts once it has gone, so a
      // handler never runs on after what it refers to.
      for (const Delivery& d : deliveries) {
        if (weak.expired()) return;
        d.handler(d.description, d.buffer);
      }
      // A hang-up or error ends the loop only after the readable packets have been drained.
      if (ended || (fds[0].revents & (POLLHUP | POLLERR))) break;
    }
    std::function<void()> onClosed;
    // ended runs while the connection is held, but the callback runs only after that hold is
    // dropped, and not at all if the connection has gone by then.
    if (auto self = weak.lock()) onClosed = self->ended();
    if (onClosed && !weak.expired()) onClosed();
  }

  // Marks the connection ended and returns the closed callback, for the caller to run once it
  // no longer holds the connection.
  [[nodiscard]] std::function<void()> ended() {
    std::lock_guard lock(mutex_);
    alive_.store(false);
    answered_.notify_all();
    frameHandlers_.clear();
    // Moving the callback out leaves onClosed_ empty, so it runs at most once.
    return std::move(onClosed_);
  }

  UniqueFd fd_;
  UniqueFd wake_;
  const std::chrono::milliseconds timeout_;
  std::thread thread_;
  std::string identifier_;
  std::atomic<bool> alive_{true};
  std::atomic<bool> closing_{false};
  std::mutex mutex_;
  std::condition_variable answered_;
  std::uint64_t nextRequest_ = 1;
  std::map<std::uint64_t, std::optional<Message>> answers_;
  std::map<std::string, FrameHandler> frameHandlers_;
  std::map<std::string, std::shared_ptr<SocketBufferQueue>> queues_;
  std::function<void()> onClosed_;
};

Status SocketBufferQueue::enqueue(const PixelBufferRef& buffer, std::int64_t hostTime) {
  if (!buffer || buffer->memfd() < 0) return Status::invalidFrame;
  {
    std::lock_guard lock(mutex_);
    if (waiting_) return Status::queueFull;
    waiting_ = buffer;
    waitingTime_ = hostTime;
  }
  sendIfBoth();
  return Status::ok;
}

void SocketBufferQueue::consumeRequested(std::uint64_t request) {
  {
    std::lock_guard lock(mutex_);
    request_ = request;
  }
  sendIfBoth();
}

void SocketBufferQueue::sendIfBoth() {
  PixelBufferRef buffer;
  Message m = messageOf(MessageType::frame);
  Altered altered;
  {
    std::lock_guard lock(mutex_);
    if (!waiting_ || !request_) return;
    buffer = std::move(waiting_);
    waiting_.reset();
    m.request = *request_;
    request_.reset();
    m.frame = describeFrame(*buffer, streamID_, sequence_++, waitingTime_);
    retained_.push_back(buffer);
    while (retained_.size() > ProviderConnection::kRetainedBuffers) retained_.pop_front();
    altered = altered_;
  }
  auto conn = conn_.lock();
  if (!conn || !conn->sendRaw(m, buffer->memfd())) return;
  if (altered) altered();
}

}  // namespace

std::shared_ptr<ProviderConnection> ProviderConnection::open(const std::filesystem::path& socket,
                                                             const std::string& clientName, Status* status,
                                                             std::chrono::milliseconds timeout) {
  // Sets *status when a pointer is given, and yields nullptr.
  auto fail = [status](Status s) {
    if (status) *status = s;
    return nullptr;
  };
  // Connecting and the hello share one deadline: a provider that takes no connection, or
  // takes it and never answers, costs the caller `timeout` at most.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  UniqueFd fd = connectPacketSocket(socket, timeout);
  // A connect failure at or after the deadline counts as timedOut; an earlier one counts as
  // notRunning.
  if (!fd) return fail(std::chrono::steady_clock::now() >= deadline ? Status::timedOut : Status::notRunning);
  // A peer running as another user is refused with badObject.
  if (!peerIsSameUser(fd.get())) return fail(Status::badObject);
  auto conn = std::make_shared<SocketConnection>(std::move(fd), timeout);
  conn->startThread();
  // The hello gets what is left of the deadline, at least 1 ms. Example: a 2000 ms timeout with
  // 1500 ms spent connecting leaves 500 ms. Later requests use the full timeout.
  const auto left = std::max(std::chrono::milliseconds(1), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                deadline - std::chrono::steady_clock::now()));
  if (Status s = conn->hello(clientName, left); s != Status::ok) {
    // A failed hello closes the connection, which wakes its reader thread to end before the
    // connection is released.
    conn->close();
    return fail(s);
  }
  if (status) *status = Status::ok;
  return conn;
}

}  // namespace cw::vcam

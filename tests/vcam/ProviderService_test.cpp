/*
 * Tests for the provider service: the extension's provider source served on a socket in a
 * temporary runtime folder, driven through `ProviderConnection` clients and a hand-rolled protocol
 * client. Ticks come only from `timers.fire()`, and the source's main queue runs on virtual time
 * that the test advances. The tests cover device and property queries, reader frames with start
 * and stop notifications, zero-copy handoff of the application's memfd, waiting for a running
 * handler when a reader goes away, refusing a second feeder, retrying after malformed frames, and
 * refusing peers of another user.
 */
#include "platform/vcam/ProviderService.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "extension/ExtensionContract.h"
#include "extension/ProviderSource.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/foundation/VirtualScheduler.h"
#include "platform/vcam/PacketSocket.h"
#include "platform/vcam/ProviderConnection.h"
#include "platform/vcam/RuntimeFolder.h"
#include "platform/vcam/WireCodec.h"
#include "tests/foundation/detail/TempDir.h"
#include "tests/vcam/detail/VcamFakes.h"

namespace cw::test {
namespace {

using namespace vcam;

// Polls `done` every 5 ms for up to 5 s.
template <class F>
bool eventually(F done) {
  // Up to 1000 polls of 5 ms each, with one last check after the loop.
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// Records the stream notifications the source posts, under a lock. `names` returns a copy, so a
// caller never reads the list while a post is appending to it.
class NotifierLog final : public extension::StreamNotifier {
 public:
  void post(const std::string& name) override {
    std::lock_guard lock(mutex);
    posted.push_back(name);
  }
  std::vector<std::string> names() {
    std::lock_guard lock(mutex);
    return posted;
  }
  std::mutex mutex;
  std::vector<std::string> posted;
};

// The extension's sources served on a socket in a temporary runtime folder, its timer fired
// by hand and its main queue on virtual time.
class ServedExtension : public ::testing::Test {
 protected:
  // The folder is restricted to its owner first, and the service then listens on the socket and
  // does its client work on `clients`.
  ServedExtension() {
    ::chmod(dir.path().c_str(), 0700);
    std::string why;
    providers = *RuntimeFolder::ensureBelow(dir.path(), "vcam/providers", &why);
    socket = providers / "com.orbelfin.cuewright.CameraExtension.sock";
    service = ProviderService::start(source.provider(), listenPacketSocket(socket, &why), clients,
                                     extension::kExtensionIdentifier, &why);
  }
  // The service goes first so it queues no new client work. The sync then drains work already
  // queued before the other members are destroyed.
  ~ServedExtension() override {
    service.reset();
    clients.sync();
  }
  std::shared_ptr<ProviderConnection> connect() { return ProviderConnection::open(socket, "test"); }
  // Returns the first listed device, or an empty description if there are none.
  DeviceDescription device(ProviderConnection& c) {
    std::vector<DeviceDescription> d;
    EXPECT_EQ(c.listDevices(d), Status::ok);
    return d.empty() ? DeviceDescription{} : d[0];
  }

  TempDir dir;
  std::filesystem::path providers;
  std::filesystem::path socket;
  VirtualScheduler main;
  FakeFrameTimers timers;
  NotifierLog notifier;
  SerialQueue clients{"com.cuewright.test.clients"};
  // The same virtual scheduler serves both of the source's queue slots.
  extension::ProviderSource source{{main, main, timers, notifier}};
  std::unique_ptr<ProviderService> service;
};

TEST_F(ServedExtension, AClientSeesTheProviderItsDeviceAndProperties) {
  auto c = connect();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->providerIdentifier(), "com.orbelfin.cuewright.CameraExtension");
  const DeviceDescription d = device(*c);
  EXPECT_EQ(d.name, "cuewright Camera");
  PropertyMap props;
  ASSERT_EQ(c->properties(d.id, {kPropertyModel}, props), Status::ok);
  EXPECT_EQ(props, (PropertyMap{{"model", std::string("cuewright Virtual Camera")}}));
  // An identifier that names no device or stream gives `badObject`.
  EXPECT_EQ(c->properties("nothing", {kPropertyModel}, props), Status::badObject);
  EXPECT_EQ(c->startStream("nothing"), Status::badObject);
  EXPECT_EQ(service->clientCount(), 1u);
}

TEST_F(ServedExtension, AReaderGetsTheTicksFramesAndItsDepartureStopsTheStream) {
  // Declared before the connection, whose thread may still deliver until it goes.
  std::mutex m;
  std::vector<PixelBufferRef> frames;
  auto c = connect();
  const DeviceDescription d = device(*c);
  ASSERT_EQ(c->startStream(d.streams[0].id,
                           [&](const FrameDescription&, const PixelBufferRef& f) {
                             std::lock_guard lock(m);
                             frames.push_back(f);
                           }),
            Status::ok);
  // The start notification is already recorded when `startStream` returns.
  EXPECT_EQ(notifier.names(), (std::vector<std::string>{"com.cuewright.streamStarted"}));
  // Runs one tick by hand. It returns false if no timer is running.
  ASSERT_TRUE(timers.fire());
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(m);
    return frames.size() == 1;
  }));
  // The expected four bytes in the last of 720 rows, since no application is feeding the input.
  EXPECT_EQ(std::memcmp(frames[0]->row(719), "\x1E\x1E\x1E\xFF", 4), 0);
  c->close();
  // Closing the only reader ends the stream, and a stop notification follows.
  ASSERT_TRUE(eventually([&] { return notifier.names().size() == 2; }));
  EXPECT_EQ(notifier.names()[1], "com.cuewright.streamStopped");
}

TEST_F(ServedExtension, TheApplicationsBufferReachesTheReaderAsTheSameMemoryFile) {
  std::mutex m;
  std::vector<PixelBufferRef> got;
  std::atomic<int> altered{0};
  auto app = connect();
  auto reader = connect();
  const DeviceDescription d = device(*app);
  // `streams[1]` is the input the application feeds, and `streams[0]` is what readers get. The
  // callback counts buffers the extension has taken.
  auto queue = app->bufferQueue(d.streams[1].id, [&] { ++altered; });
  ASSERT_EQ(app->startStream(d.streams[1].id), Status::ok);
  auto frame = PixelBuffer::make(1280, 720, 0, PixelBuffer::Backing::memfd);
  std::memset(frame->mutableBytes().data(), 0x33, frame->byteCount());
  ASSERT_EQ(queue->enqueue(frame, 5), Status::ok);
  ASSERT_TRUE(eventually([&] { return altered.load() == 1; })) << "the extension took it";
  // A null buffer is refused, and nothing is sent.
  EXPECT_EQ(queue->enqueue(nullptr, 5), Status::invalidFrame);

  reader->startStream(d.streams[0].id, [&](const FrameDescription&, const PixelBufferRef& f) {
    std::lock_guard lock(m);
    got.push_back(f);
  });
  // The buffer waits in the source until a tick takes it.
  ASSERT_TRUE(eventually([&] {
    timers.fire();
    std::lock_guard lock(m);
    return !got.empty() && got.back()->row(0)[0] == 0x33;
  }));
  struct stat a {}, b {};
  ::fstat(frame->memfd(), &a);
  ::fstat(got.back()->memfd(), &b);
  // The same inode shows that the reader maps the application's own memfd.
  EXPECT_EQ(a.st_ino, b.st_ino) << "no pixel copy on the way";
}

TEST_F(ServedExtension, AReaderLetGoWhileItsHandlerRunsGetsNoFrameAfterward) {
  // Ticks go out the whole time; the handler holds each frame a while.
  std::atomic<bool> ticking{true};
  auto reader = connect();
  const DeviceDescription d = device(*reader);
  struct Seen {
    std::atomic<int> frames{0};
    std::atomic<bool> inHandler{false};
  };
  // The handler's state lives in a shared pointer captured by value, so a late call would still
  // find it alive.
  auto seen = std::make_shared<Seen>();
  ASSERT_EQ(reader->startStream(d.streams[0].id,
                                [seen](const FrameDescription&, const PixelBufferRef&) {
                                  seen->inHandler = true;
                                  std::this_thread::sleep_for(std::chrono::milliseconds(30));
                                  ++seen->frames;
                                  seen->inHandler = false;
                                }),
            Status::ok);
  std::thread ticks([&] {
    while (ticking) {
      timers.fire();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  ASSERT_TRUE(eventually([&] { return seen->inHandler.load(); }));
  // Resetting the reader while its handler sleeps: the next check expects the reset to have waited
  // for that handler to finish.
  reader.reset();  // the owner lets go in the middle of a delivery
  EXPECT_FALSE(seen->inHandler) << "the handler running then has finished";
  const int atRelease = seen->frames;
  // Frames would keep going out every 2 ms for 200 ms if delivery had not stopped.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ticking = false;
  ticks.join();
  EXPECT_EQ(seen->frames, atRelease) << "no frame once the reader has gone";
}

TEST_F(ServedExtension, ASecondApplicationIsRefusedWhileOneFeedsTheInput) {
  auto first = connect();
  auto second = connect();
  const DeviceDescription d = device(*first);
  EXPECT_EQ(first->startStream(d.streams[1].id), Status::ok);
  // Only one application may feed the input, and it frees its place when its connection closes.
  EXPECT_EQ(second->startStream(d.streams[1].id), Status::busy);
  first->close();
  EXPECT_TRUE(eventually([&] { return second->startStream(d.streams[1].id) == Status::ok; }));
}

// A client that speaks the protocol by hand, to send what the library never would.
struct RawClient {
  // Counter of request ids. `send` uses it only when the message carries none.
  UniqueFd fd;
  std::uint64_t next = 1;
  void send(Message m, int file = -1) {
    m.request = m.request ? m.request : next++;
    ASSERT_EQ(sendPacketWaiting(fd.get(), encodeMessage(m), file, 1000), SendResult::ok);
  }
  // The next packet of `type`, skipping others, within 5 s.
  std::optional<Message> await(MessageType type) {
    // 100 polls of 50 ms each, about 5 s in all. A failed receive ends the wait at once.
    for (int i = 0; i < 100; ++i) {
      pollfd p{fd.get(), POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      Packet packet;
      if (receivePacket(fd.get(), packet, 65536) != ReceiveResult::packet) return std::nullopt;
      auto d = decodeMessage(packet.bytes);
      if (d.message && d.message->type == type) return d.message;
    }
    return std::nullopt;
  }
};

TEST_F(ServedExtension, MalformedFramesAreDroppedAndTheConsumeAskedAgain) {
  auto lib = connect();
  const std::string input = device(*lib).streams[1].id;
  // Starts the input stream directly, without the library, so that it can answer with frames the
  // library would never send.
  RawClient raw{connectPacketSocket(socket)};
  ASSERT_TRUE(raw.fd);
  Message start = messageOf(MessageType::start);
  start.object = input;
  raw.send(start);
  auto consume = raw.await(MessageType::consume);
  ASSERT_TRUE(consume);

  struct Bad {
    const char* name;
    std::function<int()> file;  // -1: none
    std::function<void(FrameDescription&)> change;
  };
  auto unsealed = [] {
    // Full-sized for 1280x720 but never sealed.
    const int fd = ::memfd_create("bad", MFD_CLOEXEC);
    EXPECT_EQ(::ftruncate(fd, 5120 * 720), 0);
    return fd;
  };
  auto sealedSmall = [] {
    // Sealed, but far smaller than the 5120 x 720 bytes a full frame needs.
    auto b = PixelBuffer::make(16, 16, 0, PixelBuffer::Backing::memfd);
    return ::dup(b->memfd());
  };
  const Bad cases[] = {
      {"unsealed", unsealed, [](FrameDescription&) {}},
      {"truncated", sealedSmall, [](FrameDescription&) {}},
      {"no file", [] { return -1; }, [](FrameDescription&) {}},
      {"wrong size", sealedSmall, [](FrameDescription& d) { d.width = 16, d.height = 16, d.stride = 64, d.size = 1024; }},
      {"bad stride", unsealed, [](FrameDescription& d) { d.stride = 4; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each rejected frame schedules a retry on the virtual main queue, which shows up as one more
    // pending task.
    const std::size_t before = main.pendingCount();
    Message frame = messageOf(MessageType::frame);
    frame.request = consume->request;
    frame.frame = {input, 0, 1, 1280, 720, 5120, "BGRA", 5120ull * 720, false};
    c.change(frame.frame);
    const int file = c.file();
    raw.send(frame, file);
    // Our copy of the descriptor is closed once the packet has carried it across.
    if (file >= 0) ::close(file);
    ASSERT_TRUE(eventually([&] { return main.pendingCount() > before; })) << "the retry is scheduled";
    // Advancing 33 ms of virtual time runs the retry, which sends a new consume.
    main.advance(std::chrono::milliseconds(33));
    consume = raw.await(MessageType::consume);
    ASSERT_TRUE(consume) << "asked again after 0.033 s";
  }
}

TEST_F(ServedExtension, APeerOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  // Let the other user reach the socket, so that only the peer check stands in its way.
  ::chmod(dir.path().c_str(), 0711);
  ::chmod((dir.path() / "vcam").c_str(), 0711);
  ::chmod(providers.c_str(), 0711);
  ::chmod(socket.c_str(), 0666);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit codes 3 and 4 mark setup failures. 1 means the peer got anything other than a close.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    UniqueFd fd = connectPacketSocket(socket);
    if (!fd) ::_exit(4);
    Message hello = messageOf(MessageType::hello);
    hello.request = 1;
    hello.protocol = 1;
    (void)sendPacketWaiting(fd.get(), encodeMessage(hello), -1, 1000);
    // Waits up to 5 s for an answer or a close.
    pollfd p{fd.get(), POLLIN, 0};
    ::poll(&p, 1, 5000);
    Packet packet;
    const ReceiveResult r = receivePacket(fd.get(), packet, 65536);
    ::_exit(r == ReceiveResult::closed ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the connection was closed without an answer";
}

}  // namespace
}  // namespace cw::test

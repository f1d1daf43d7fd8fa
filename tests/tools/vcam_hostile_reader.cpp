// vcam_hostile_reader: readers of the virtual camera that misbehave, speaking the contract by
// hand over the provider socket of this user's runtime folder.
//
//   vcam_hostile_reader --stuck N --seconds S
//       N connections that start "cuewright Camera Stream" and then never read
//   vcam_hostile_reader --idle N --seconds S
//       N connections that say hello and never start a stream
//   vcam_hostile_reader --connect N --seconds S
//       N connections that say nothing (those the listener has no room for are not made)
//   vcam_hostile_reader --try-write
//       starts the stream, takes one frame and tries to map its memory file writable and shared
//
// Prints one JSON object: --stuck, --idle and --connect give "opened" and "cut_ms" (for each connection
// the provider closed, when, in ms after all were open) and "most_queued_frames" (the most
// frames one of them had left unread at the end); --try-write gives "frame" (one
// came), "writable_mapping", "error" and "first_pixel" (read through a read-only mapping). Exit 0; 1 when the camera does not answer; 2 for
// bad arguments.
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/vcam/PacketSocket.h"
#include "platform/vcam/RuntimeFolder.h"
#include "platform/vcam/WireCodec.h"

namespace {

using namespace cw;
using namespace cw::vcam;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

std::filesystem::path socketPath() {
  auto root = RuntimeFolder::open();
  if (!root) return {};
  return RuntimeFolder::providersFolder(*root) / "com.orbelfin.cuewright.CameraExtension.sock";
}

// The next packet of `type` within 3 s, skipping others; its memory file in `file`.
std::optional<Message> await(int fd, MessageType type, UniqueFd* file = nullptr) {
  const auto end = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    Packet packet;
    if (receivePacket(fd, packet, WireLimits{}.maxPacketBytes) != ReceiveResult::packet) return std::nullopt;
    auto d = decodeMessage(packet.bytes);
    if (d.message && d.message->type == type) {
      if (file) *file = std::move(packet.fd);
      return d.message;
    }
  }
  return std::nullopt;
}

bool request(int fd, Message m, std::uint64_t id, MessageType answer, Message* out = nullptr) {
  m.request = id;
  if (sendPacketWaiting(fd, encodeMessage(m), -1, 1000) != SendResult::ok) return false;
  auto a = await(fd, answer);
  if (!a) return false;
  if (out) *out = std::move(*a);
  return answer != MessageType::result || a->status == 0;
}

enum class Kind { stuck, idle, silent };

// A connection made without waiting: none when the listener's queue is full.
UniqueFd connectNow(const std::filesystem::path& path) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string s = path.string();
  if (!fd || s.size() >= sizeof(addr.sun_path)) return {};
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) return {};
  return fd;
}

// A connection that said hello and, for a stuck one, started the output stream.
UniqueFd openOne(const std::filesystem::path& path, Kind kind) {
  if (kind == Kind::silent) return connectNow(path);
  const bool start = kind == Kind::stuck;
  UniqueFd fd = connectPacketSocket(path);
  if (!fd) return {};
  Message hello = messageOf(MessageType::hello);
  hello.protocol = kProtocolVersion;
  hello.name = "vcam_hostile_reader";
  if (!request(fd.get(), hello, 1, MessageType::hello)) return {};
  if (!start) return fd;
  Message devices;
  if (!request(fd.get(), messageOf(MessageType::listDevices), 2, MessageType::devices, &devices)) return {};
  for (const auto& d : devices.devices) {
    for (const auto& s : d.streams) {
      if (s.direction != StreamDirection::source) continue;
      Message m = messageOf(MessageType::start);
      m.object = s.id;
      if (request(fd.get(), m, 3, MessageType::result)) return fd;
    }
  }
  return {};
}

// Holds `count` connections for `seconds` without reading, noting when the provider ends each.
int hold(long count, double seconds, Kind kind) {
  const auto path = socketPath();
  std::vector<UniqueFd> fds;
  for (long i = 0; i < count; ++i) {
    UniqueFd fd = openOne(path, kind);
    if (fd) fds.push_back(std::move(fd));
  }
  const auto opened = Clock::now();
  std::vector<long> cutMs(fds.size(), -1);
  const auto end = opened + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    std::vector<pollfd> p;
    for (const auto& fd : fds) p.push_back({fd.get(), POLLRDHUP, 0});
    ::poll(p.data(), p.size(), 50);
    const long now = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - opened).count();
    for (std::size_t i = 0; i < p.size(); ++i)
      if (cutMs[i] < 0 && (p[i].revents & (POLLRDHUP | POLLHUP | POLLERR))) cutMs[i] = now;
  }
  json cut = json::array();
  for (long ms : cutMs)
    if (ms >= 0) cut.push_back(ms);
  // What each one left unread: the frames (and their memory files) it pinned.
  long mostQueued = 0;
  for (const auto& fd : fds) {
    long frames = 0;
    Packet packet;
    while (receivePacket(fd.get(), packet, WireLimits{}.maxPacketBytes) == ReceiveResult::packet) {
      auto d = decodeMessage(packet.bytes);
      if (d.message && d.message->type == MessageType::frame) ++frames;
    }
    mostQueued = std::max(mostQueued, frames);
  }
  std::printf("%s\n", json{{"opened", fds.size()}, {"cut_ms", cut}, {"most_queued_frames", mostQueued}}.dump().c_str());
  return fds.empty() && count > 0 ? 1 : 0;
}

int tryWrite() {
  UniqueFd fd = openOne(socketPath(), Kind::stuck);
  if (!fd) return 1;
  UniqueFd file;
  auto frame = await(fd.get(), MessageType::frame, &file);
  json out{{"frame", frame && file}};
  if (frame && file) {
    void* p = ::mmap(nullptr, frame->frame.size, PROT_READ | PROT_WRITE, MAP_SHARED, file.get(), 0);
    out["writable_mapping"] = p != MAP_FAILED;
    out["error"] = p == MAP_FAILED ? std::strerror(errno) : "";
    if (p != MAP_FAILED) ::munmap(p, frame->frame.size);
    const void* r = ::mmap(nullptr, frame->frame.size, PROT_READ, MAP_SHARED, file.get(), 0);
    if (r != MAP_FAILED) {
      const auto* px = static_cast<const unsigned char*>(r);
      char pixel[9];
      std::snprintf(pixel, sizeof(pixel), "%02x%02x%02x%02x", px[0], px[1], px[2], px[3]);
      out["first_pixel"] = pixel;
      ::munmap(const_cast<void*>(r), frame->frame.size);
    }
  }
  std::printf("%s\n", out.dump().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string usage =
      "usage: vcam_hostile_reader --stuck N --seconds S | --idle N --seconds S | --connect N --seconds S | --try-write\n";
  std::string mode;
  long count = 0;
  double seconds = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if ((a == "--stuck" || a == "--idle" || a == "--connect") && hasValue) {
      mode = a;
      count = std::strtol(argv[++i], nullptr, 10);
    } else if (a == "--seconds" && hasValue) {
      seconds = std::strtod(argv[++i], nullptr);
    } else if (a == "--try-write") {
      mode = a;
    } else {
      std::fputs(usage.c_str(), stderr);
      return 2;
    }
  }
  if (mode == "--try-write") return tryWrite();
  if (mode.empty() || count < 0 || count > 1000 || !(seconds >= 0 && seconds < 600)) {
    std::fputs(usage.c_str(), stderr);
    return 2;
  }
  return hold(count, seconds, mode == "--stuck" ? Kind::stuck : mode == "--idle" ? Kind::idle : Kind::silent);
}

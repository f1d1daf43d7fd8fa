// PacketSocket: Unix SOCK_SEQPACKET sockets of the virtual-camera contract: listen, connect,
// accept, the peer's user, and one packet (with at most one memory file) at a time. Packets
// keep their boundaries; a packet whose data or file part was cut short, or that brought more
// than one file, is reported as malformed and its files are closed.
//
//   UniqueFd sock = connectPacketSocket(path, std::chrono::seconds(2), &why);
//   if (!sock || !peerIsSameUser(sock.get())) refuse();
//   sendPacket(sock.get(), encodeMessage(hello));
//
// Any thread. Sends never block (a full socket reports wouldBlock) unless said otherwise.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/vcam/UniqueFd.h"

namespace cw::vcam {

// A listening socket at `path`, replacing a stale socket file there (never another kind of
// file), mode 0600, non-blocking, close-on-exec.
[[nodiscard]] UniqueFd listenPacketSocket(const std::filesystem::path& path, std::string* why = nullptr);
// Connects to the socket at `path` within `timeout` (a listener whose backlog is full is tried
// again until then); the socket is non-blocking.
[[nodiscard]] UniqueFd connectPacketSocket(const std::filesystem::path& path, std::chrono::milliseconds timeout,
                                           std::string* why = nullptr);
// The same within 2 s.
[[nodiscard]] UniqueFd connectPacketSocket(const std::filesystem::path& path, std::string* why = nullptr);
// The next pending connection, non-blocking and close-on-exec; empty when none.
[[nodiscard]] UniqueFd acceptPacketSocket(int listener);
// Whether the socket at `path` has a listener (a connection is taken or its backlog is full).
// Never waits.
[[nodiscard]] bool isLivePacketSocket(const std::filesystem::path& path);

// The peer's effective user is ours (SO_PEERCRED).
[[nodiscard]] bool peerIsSameUser(int sock);
// The peer's process id, or -1.
[[nodiscard]] pid_t peerProcess(int sock);

enum class SendResult { ok, wouldBlock, closed, failed };
// One packet, with `fd` passed alongside when it is not -1.
[[nodiscard]] SendResult sendPacket(int sock, std::string_view bytes, int fd = -1);
// The same, waiting up to `timeoutMs` for room.
[[nodiscard]] SendResult sendPacketWaiting(int sock, std::string_view bytes, int fd, int timeoutMs);

struct Packet {
  std::string bytes;
  UniqueFd fd;             // the one memory file that came with it, if any
  bool malformed = false;  // cut short, or more than one file
};

enum class ReceiveResult { packet, wouldBlock, closed, failed };
// Reads one packet of at most `maxBytes`; a longer one is malformed.
[[nodiscard]] ReceiveResult receivePacket(int sock, Packet& out, std::size_t maxBytes);

}  // namespace cw::vcam

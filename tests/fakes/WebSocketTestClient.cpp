/*
 * A loopback WebSocket client for tests. connect() opens the socket, and upgrade() sends the
 * handshake and splits the response head from any bytes that follow it. readAvailable() is the
 * only method that reads the connection: it appends to buffer_ and latches peerClosed_ once the
 * stream ends, and poll(), receive() and peerClosed() are built on it. parseFrame() cuts complete
 * frames off the front of buffer_, and frame() builds outgoing frames without using the server's
 * codec. httpExchange() and canConnect() use short-lived sockets of their own.
 */
#include "tests/fakes/WebSocketTestClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/foundation/Clock.h"

namespace cw::test {
namespace {

// Returns -1 if either socket() or connect() fails, closing the socket in the second case.
// TCP_NODELAY turns off Nagle's algorithm so that small frames go out at once.
int connectLoopback(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// send() may write only part of the buffer, so this loops until all of it is sent. MSG_NOSIGNAL
// makes a closed peer return an error instead of raising SIGPIPE. On an error or a zero return it
// stops and drops the rest without reporting it.
void sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Truncates to whole milliseconds (1.9 ms gives 1) and clamps negatives to 0, because a negative
// poll() timeout would mean wait forever.
int toMilliseconds(Duration d) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  return ms < 0 ? 0 : static_cast<int>(ms);
}


// The accept key of RFC 6455 for the fixed key this client sends.
constexpr const char* kClientKey = "dGhlIHNhbXBsZSBub25jZQ==";
constexpr const char* kExpectedAccept = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";

}  // namespace

WebSocketTestClient::~WebSocketTestClient() { close(); }

// Closing first clears buffer_ and peerClosed_, so leftover bytes from an earlier connection are
// never parsed as frames of this one. port_ feeds upgrade()'s default Host header.
bool WebSocketTestClient::connect(std::uint16_t port) {
  close();
  port_ = port;
  fd_ = connectLoopback(port);
  return fd_ >= 0;
}

void WebSocketTestClient::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buffer_.clear();
  peerClosed_ = false;
}

// Linger on with a zero timeout makes the close() below send a TCP reset and discard unsent data,
// instead of ending gracefully with a FIN.
void WebSocketTestClient::reset() {
  if (fd_ >= 0) {
    const linger abort{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  }
  close();
}

bool WebSocketTestClient::upgrade(const std::string& target, const std::string& extraHeaders, std::string host,
                                  Duration timeout) {
  if (host.empty()) host = "127.0.0.1:" + std::to_string(port_);
  sendRaw("GET " + target + " HTTP/1.1\r\nHost: " + host +
          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + kClientKey +
          "\r\nSec-WebSocket-Version: 13\r\n" + extraHeaders + "\r\n");
  const MonoTime deadline = SteadyClock().now() + timeout;
  std::size_t end = std::string::npos;
  // buffer_ may already hold the whole head. readAvailable() returns false once the peer has
  // closed, which ends the wait early.
  while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
    const Duration left = deadline - SteadyClock().now();
    if (left <= Duration::zero() || !readAvailable(left)) break;
  }
  // On a timeout or a close, responseHead_ keeps whatever arrived, such as a plain HTTP refusal,
  // and buffer_ is left as it is.
  if (end == std::string::npos) {
    responseHead_ = buffer_;
    return false;
  }
  // end + 4 includes the blank line. Bytes after the head stay in buffer_, because a frame can
  // arrive in the same read as the 101 response.
  responseHead_ = buffer_.substr(0, end + 4);
  buffer_.erase(0, end + 4);
  // The match covers the whole header line, CR LF included, so a value that merely starts with the
  // expected key does not pass.
  return responseHead_.starts_with("HTTP/1.1 101 ") &&
         responseHead_.find(std::string("\r\nSec-WebSocket-Accept: ") + kExpectedAccept + "\r\n") != std::string::npos;
}

void WebSocketTestClient::sendFrame(std::uint8_t opcode, std::string_view payload, bool masked) {
  sendRaw(frame(opcode, payload, masked));
}

void WebSocketTestClient::sendRaw(std::string_view bytes) {
  if (fd_ >= 0) sendAll(fd_, bytes);
}

// For example, a masked 300-byte payload gives 0x80|opcode, then 0xFE (mask bit plus 126), then
// 0x01 0x2C, then the four key bytes. Payloads over 65535 bytes use 127 followed by an 8-byte
// big-endian length.
std::string WebSocketTestClient::frame(std::uint8_t opcode, std::string_view payload, bool masked, std::uint32_t mask) {
  std::string out;
  out.push_back(static_cast<char>(0x80 | opcode));
  const std::uint8_t maskBit = masked ? 0x80 : 0;
  const std::uint64_t n = payload.size();
  if (n < 126) {
    out.push_back(static_cast<char>(maskBit | n));
  } else if (n <= 0xFFFF) {
    out.push_back(static_cast<char>(maskBit | 126));
    out.push_back(static_cast<char>(n >> 8));
    out.push_back(static_cast<char>(n & 0xFF));
  } else {
    out.push_back(static_cast<char>(maskBit | 127));
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<char>((n >> shift) & 0xFF));
  }
  if (!masked) {
    out.append(payload);
    return out;
  }
  // The key bytes are the mask in big-endian order. Payload byte i is XORed with key[i % 4].
  const char key[4] = {static_cast<char>(mask >> 24), static_cast<char>(mask >> 16), static_cast<char>(mask >> 8),
                       static_cast<char>(mask)};
  out.append(key, 4);
  for (std::size_t i = 0; i < payload.size(); ++i) out.push_back(static_cast<char>(payload[i] ^ key[i % 4]));
  return out;
}

// The header grows from 2 to 4 or 10 bytes, plus 4 if masked. For example, 0x81 0x05 "hello"
// returns 7 with opcode 1. The FIN and reserved bits are not read, so each fragment comes back as
// its own Message.
std::size_t WebSocketTestClient::parseFrame(std::string_view bytes, Message& out) {
  if (bytes.size() < 2) return 0;
  const auto b0 = static_cast<std::uint8_t>(bytes[0]);
  const auto b1 = static_cast<std::uint8_t>(bytes[1]);
  std::size_t header = 2;
  std::uint64_t length = b1 & 0x7F;
  if (length == 126) {
    if (bytes.size() < 4) return 0;
    length = (std::uint64_t{static_cast<std::uint8_t>(bytes[2])} << 8) | static_cast<std::uint8_t>(bytes[3]);
    header = 4;
  } else if (length == 127) {
    if (bytes.size() < 10) return 0;
    length = 0;
    for (std::size_t i = 2; i < 10; ++i) length = (length << 8) | static_cast<std::uint8_t>(bytes[i]);
    header = 10;
  }
  const bool masked = (b1 & 0x80) != 0;
  if (masked) header += 4;
  // Subtracting instead of adding keeps a huge 64-bit length from overflowing header + length.
  if (bytes.size() < header || bytes.size() - header < length) return 0;
  out.opcode = b0 & 0x0F;
  out.payload.assign(bytes.substr(header, static_cast<std::size_t>(length)));
  if (masked) {
    // The mask key is the four bytes just before the payload.
    for (std::size_t i = 0; i < out.payload.size(); ++i) out.payload[i] ^= bytes[header - 4 + i % 4];
  }
  return header + static_cast<std::size_t>(length);
}

// A poll() with nothing ready returns true, so callers keep waiting until their own deadline. Each
// call does at most one recv of up to 64 KiB.
bool WebSocketTestClient::readAvailable(Duration wait) {
  if (fd_ < 0 || peerClosed_) return false;
  pollfd p{fd_, POLLIN, 0};
  const int ready = ::poll(&p, 1, toMilliseconds(wait));
  if (ready <= 0) return true;
  char chunk[64 * 1024];
  const ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
  if (n > 0) {
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
  peerClosed_ = true;  // end of stream, or reset
  return false;
}

// A frame already in buffer_ comes back without a system call. Any further frames stay buffered
// for later calls.
std::optional<WebSocketTestClient::Message> WebSocketTestClient::poll() {
  Message message;
  if (std::size_t used = parseFrame(buffer_, message)) {
    buffer_.erase(0, used);
    return message;
  }
  readAvailable(Duration::zero());
  if (std::size_t used = parseFrame(buffer_, message)) {
    buffer_.erase(0, used);
    return message;
  }
  return std::nullopt;
}

std::optional<WebSocketTestClient::Message> WebSocketTestClient::receive(Duration timeout) {
  const MonoTime deadline = SteadyClock().now() + timeout;
  while (true) {
    if (auto message = poll()) return message;
    const Duration left = deadline - SteadyClock().now();
    // The last poll() delivers a frame that arrived with the final read, or just before the stream
    // ended.
    if (left <= Duration::zero() || !readAvailable(left)) return poll();
  }
}

// The end of the stream shows only after the data before it has been read, so this drains while
// data is ready. Drained bytes stay in buffer_ for poll().
bool WebSocketTestClient::peerClosed() {
  while (readAvailable(Duration::zero())) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) break;
  }
  return peerClosed_ || fd_ < 0;
}

// Returns an empty string if the connection fails, and a partial response if the deadline passes
// first.
std::string httpExchange(std::uint16_t port, std::string_view request, Duration timeout) {
  const int fd = connectLoopback(port);
  if (fd < 0) return {};
  sendAll(fd, request);
  std::string response;
  const MonoTime deadline = SteadyClock().now() + timeout;
  while (true) {
    const Duration left = deadline - SteadyClock().now();
    if (left <= Duration::zero()) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, toMilliseconds(left)) <= 0) break;
    char chunk[16 * 1024];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n > 0) {
      response.append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  ::close(fd);
  return response;
}

// This only shows that the kernel completed the TCP handshake, not that the server has taken the
// connection.
bool canConnect(std::uint16_t port) {
  const int fd = connectLoopback(port);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace cw::test

/*
 * Builds the exact response bytes the remote server writes: a 200 page with its length, body-less
 * 403 and 404 answers that close the connection, and the 101 upgrade whose accept value comes from
 * webSocketAcceptKey. Each function returns a complete head, so the caller writes the string as it
 * is.
 */
#include "app/remote/codec/RemoteHttpResponse.h"

#include <openssl/evp.h>

#include <array>
#include <cstdint>

#include "platform/foundation/Base64.h"

namespace cw {
namespace {
constexpr std::string_view kWebSocketGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// The status line gets its CRLF here, so callers pass it without one; "Content-Length: 0" tells
// the client that no body follows before the close.
std::string emptyResponse(std::string_view statusLine) {
  std::string out(statusLine);
  out += "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  return out;
}
}  // namespace

std::string remotePageResponse(std::string_view page) {
  std::string out =
      "HTTP/1.1 200 OK\r\n"
      "Content-Type: text/html; charset=utf-8\r\n"
      "Content-Length: " +
      std::to_string(page.size()) +
      "\r\n"
      "Cache-Control: no-cache\r\n"
      "Connection: close\r\n"
      "\r\n";
  out += page;
  return out;
}

std::string notFoundResponse() { return emptyResponse("HTTP/1.1 404 Not Found"); }

std::string forbiddenResponse() { return emptyResponse("HTTP/1.1 403 Forbidden"); }

std::optional<std::string> webSocketHandshakeResponse(std::string_view clientKey) {
  std::optional<std::string> accept = webSocketAcceptKey(clientKey);
  if (!accept) return std::nullopt;
  return "HTTP/1.1 101 Switching Protocols\r\n"
         "Upgrade: websocket\r\n"
         "Connection: Upgrade\r\n"
         "Sec-WebSocket-Accept: " +
         *accept + "\r\n\r\n";
}

// EVP_Digest reports the real digest length in `length` (20 bytes for SHA-1), so only those bytes
// of the EVP_MAX_MD_SIZE buffer are encoded; the zero padding after them is never sent.
std::optional<std::string> webSocketAcceptKey(std::string_view clientKey) {
  std::string input(clientKey);
  input += kWebSocketGuid;
  std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(input.data(), input.size(), digest.data(), &length, EVP_sha1(), nullptr) != 1) {
    return std::nullopt;
  }
  return base64Encode(std::span(digest.data(), length));
}

}  // namespace cw

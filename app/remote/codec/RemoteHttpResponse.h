// RemoteHttpResponse: the bytes the remote server writes in answer to an HTTP request, and
// the WebSocket accept key (RFC 6455 section 4.2.2).
//
//   write(remotePageResponse(page));                          // then close gracefully
//   if (auto r = webSocketHandshakeResponse(request.webSocketKey)) write(*r);  // then frames
//
// Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cw {

// "HTTP/1.1 200 OK" with the page's UTF-8 bytes, "Connection: close".
[[nodiscard]] std::string remotePageResponse(std::string_view page);
// "HTTP/1.1 404 Not Found", empty body, "Connection: close".
[[nodiscard]] std::string notFoundResponse();
// "HTTP/1.1 403 Forbidden", empty body, "Connection: close".
[[nodiscard]] std::string forbiddenResponse();
// "HTTP/1.1 101 Switching Protocols" with the accept key for `clientKey`; none when SHA-1 is
// unavailable, and then the connection is dropped.
[[nodiscard]] std::optional<std::string> webSocketHandshakeResponse(std::string_view clientKey);

// Base64 of the SHA-1 of the client's key followed by the protocol's GUID; none when the
// crypto library offers no SHA-1.
[[nodiscard]] std::optional<std::string> webSocketAcceptKey(std::string_view clientKey);

}  // namespace cw

// RemoteRequest: what the remote server does with one HTTP request head: serve the page,
// upgrade to a WebSocket, answer 404, refuse with 403, or drop the connection without a
// response (an upgrade without a client key).
//
//   RemoteRequestPolicy policy{.accessKey = key, .hostName = "studio-pc"};
//   RemoteRequest r = classifyRemoteRequest(reader.head(), policy);
//   switch (r.action) { case RemoteRequestAction::upgrade: ... r.webSocketKey ... }
//
// Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cw {

enum class RemoteRequestAction {
  servePage,
  upgrade,
  notFound,   // "404 Not Found", then close
  forbidden,  // "403 Forbidden", then close
  drop,       // close without a response
};

enum class RemoteRefusal {
  none,
  wrongKey,   // the `key` query parameter is missing or wrong
  badHost,    // Host missing, or not an IP literal, "localhost" or this machine's name
  badOrigin,  // an upgrade whose Origin is not "http://" + its Host
};

struct RemoteRequest {
  RemoteRequestAction action = RemoteRequestAction::notFound;
  RemoteRefusal refusal = RemoteRefusal::none;
  std::string webSocketKey;  // the client's Sec-WebSocket-Key, for `upgrade`

  friend bool operator==(const RemoteRequest&, const RemoteRequest&) = default;
};

struct RemoteRequestPolicy {
  std::string accessKey;  // this start's key; an empty key admits nobody
  std::string hostName;   // this machine's name, accepted as Host in any letter case
};

// Classifies the request head text (invalid UTF-8 counts as empty, and so as not found).
[[nodiscard]] RemoteRequest classifyRemoteRequest(std::string_view requestText,
                                                  const RemoteRequestPolicy& policy);

// The Sec-WebSocket-Key of the raw request text: the first line whose lower-cased form begins
// "sec-websocket-key:", the rest trimmed of spaces and tabs.
[[nodiscard]] std::optional<std::string> webSocketKey(std::string_view requestText);

// The value of the query parameter `name` in the request line's target, taken raw.
[[nodiscard]] std::optional<std::string> queryParameter(std::string_view requestLine,
                                                        std::string_view name);

// True for a Host value (port allowed) naming an IPv4 or bracketed IPv6 literal, "localhost"
// or `hostName`, letters in any case.
[[nodiscard]] bool isAllowedHost(std::string_view host, std::string_view hostName);

// Compares in time that depends only on the length of `expected`.
[[nodiscard]] bool constantTimeEquals(std::string_view given, std::string_view expected);

}  // namespace cw

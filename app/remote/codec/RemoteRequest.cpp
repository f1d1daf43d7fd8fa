/*
 * Reads an HTTP request head only as far as needed to decide what the remote server does with it,
 * and holds the checks that decision rests on. classifyRemoteRequest splits the text at CRLF,
 * lower-cases header names and values into a map, and decides page or upgrade from the request
 * line and headers. It then refuses in a fixed order: Host, then Origin for an upgrade, then the
 * key query parameter. Only after that does it serve the page or read the Sec-WebSocket-Key. All
 * letter folding here is ASCII: only A to Z change.
 */
#include "app/remote/codec/RemoteRequest.h"

#include <map>
#include <vector>

#include "platform/foundation/Unicode.h"

namespace cw {
namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

// Splits only at CRLF, so a bare LF stays inside a line. Text without CRLF, even empty text, gives
// one piece, so the result is never empty, and classifyRemoteRequest reads front() on that basis.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 2;
  }
}

std::string_view trimSpacesAndTabs(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (lowerAscii(c) >= 'a' && lowerAscii(c) <= 'f'); }

bool isIPv4Literal(std::string_view s) {
  int parts = 0;
  std::size_t i = 0;
  while (true) {
    std::size_t j = i;
    int value = 0;
    while (j < s.size() && isDigit(s[j]) && j - i < 3) value = value * 10 + (s[j++] - '0');
    if (j == i || value > 255) return false;
    ++parts;
    if (j == s.size()) return parts == 4;
    if (s[j] != '.' || parts == 4) return false;
    i = j + 1;
  }
}

// Counts groups of one to four hex digits. A dotted IPv4 tail counts as two groups and must end
// the string. Without "::" exactly eight groups are needed; with one "::" at most seven. Example
// "fe80::1": "fe80" is one group, "::" sets compressed, "1" is a second group, and 2 ≤ 7 passes.
bool isIPv6Literal(std::string_view s) {
  if (s.empty()) return false;
  int groups = 0;
  bool compressed = false;
  std::size_t i = 0;
  if (s.starts_with("::")) {
    compressed = true;
    i = 2;
  } else if (s.front() == ':') {
    return false;
  }
  while (i < s.size()) {
    std::size_t j = i;
    while (j < s.size() && isHexDigit(s[j]) && j - i < 5) ++j;
    if (j < s.size() && s[j] == '.') {  // dotted IPv4 tail
      if (!isIPv4Literal(s.substr(i))) return false;
      groups += 2;
      break;
    }
    if (j == i || j - i > 4) return false;
    ++groups;
    i = j;
    if (i == s.size()) break;
    if (s[i] != ':') return false;
    ++i;
    if (i < s.size() && s[i] == ':') {
      if (compressed) return false;
      compressed = true;
      ++i;
    } else if (i == s.size()) {
      return false;
    }
  }
  return compressed ? groups <= 7 : groups == 8;
}

// Checks only for one to five digits, not the numeric range, so "99999" passes.
bool isPort(std::string_view s) {
  if (s.empty() || s.size() > 5) return false;
  for (char c : s) {
    if (!isDigit(c)) return false;
  }
  return true;
}

}  // namespace

// diff starts nonzero when the lengths differ, and the loop always runs over all of `expected`,
// padding a shorter `given` with zeros. Any mismatch therefore leaves diff nonzero. Bytes of a
// longer `given` past that length are never read.
bool constantTimeEquals(std::string_view given, std::string_view expected) {
  unsigned diff = given.size() == expected.size() ? 0u : 1u;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
    diff |= g ^ static_cast<unsigned char>(expected[i]);
  }
  return diff == 0;
}

bool isAllowedHost(std::string_view host, std::string_view hostName) {
  if (host.empty()) return false;
  if (host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view rest = host.substr(close + 1);
    if (!rest.empty() && !(rest.front() == ':' && isPort(rest.substr(1)))) return false;
    return isIPv6Literal(host.substr(1, close - 1));
  }
  std::string_view name = host;
  const std::size_t colon = host.find(':');
  if (colon != std::string_view::npos) {
    if (!isPort(host.substr(colon + 1))) return false;
    name = host.substr(0, colon);
  }
  if (name.empty()) return false;
  return isIPv4Literal(name) || equalsIgnoringCase(name, "localhost") ||
         (!hostName.empty() && equalsIgnoringCase(name, hostName));
}

// Scans every line, the request line included, and keeps the value's letter case. The header map
// in classifyRemoteRequest lowers values, and the accept key must be hashed from the exact key.
std::optional<std::string> webSocketKey(std::string_view requestText) {
  constexpr std::string_view kPrefix = "sec-websocket-key:";
  for (std::string_view piece : splitLines(requestText)) {
    if (piece.size() >= kPrefix.size() && equalsIgnoringCase(piece.substr(0, kPrefix.size()), kPrefix)) {
      return std::string(trimSpacesAndTabs(piece.substr(kPrefix.size())));
    }
  }
  return std::nullopt;
}

// The target is the text between the first and second spaces; the query runs from the first '?' to
// any '#'. Names match exactly and values are not percent-decoded. For "GET /ws?key=abc&x
// HTTP/1.1": "key" gives "abc", "x" gives an empty string, and "k" gives none.
std::optional<std::string> queryParameter(std::string_view requestLine, std::string_view name) {
  const std::size_t targetStart = requestLine.find(' ');
  if (targetStart == std::string_view::npos) return std::nullopt;
  std::string_view target = requestLine.substr(targetStart + 1);
  target = target.substr(0, target.find(' '));
  const std::size_t question = target.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  std::string_view query = target.substr(question + 1);
  query = query.substr(0, query.find('#'));
  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view part = query.substr(0, amp);
    if (part.size() > name.size() && part.starts_with(name) && part[name.size()] == '=') {
      return std::string(part.substr(name.size() + 1));
    }
    if (part == name) return std::string();
    if (amp == std::string_view::npos) return std::nullopt;
    query.remove_prefix(amp + 1);
  }
}

// Invalid UTF-8 becomes empty text, whose single empty line matches neither a page nor an upgrade,
// so the result is notFound.
RemoteRequest classifyRemoteRequest(std::string_view requestText, const RemoteRequestPolicy& policy) {
  if (!isValidUtf8(requestText)) requestText = {};
  const std::vector<std::string_view> pieces = splitLines(requestText);
  const std::string_view requestLine = pieces.front();

  std::map<std::string, std::string> headers;
  // Headers end at the first empty line. A line without a colon is skipped, and a repeated header
  // keeps its last value. Because values are lowered, Host and Origin are compared below in lower
  // case.
  for (std::size_t i = 1; i < pieces.size() && !pieces[i].empty(); ++i) {
    const std::size_t colon = pieces[i].find(':');
    if (colon == std::string_view::npos) continue;
    headers[lowered(trimWhitespaceAndNewlines(pieces[i].substr(0, colon)))] =
        lowered(trimWhitespaceAndNewlines(pieces[i].substr(colon + 1)));
  }
  auto header = [&](const char* name) -> const std::string* {
    const auto it = headers.find(name);
    return it == headers.end() ? nullptr : &it->second;
  };
  auto headerOrEmpty = [&](const char* name) -> std::string_view {
    const std::string* value = header(name);
    return value ? std::string_view(*value) : std::string_view();
  };

  // Only the upgrade test lowers the request line, so "GET /WS" can upgrade while "get /remote" is
  // no page. Connection may be a list such as "keep-alive, upgrade", which find accepts.
  const bool upgrade = headerOrEmpty("upgrade").find("websocket") != std::string_view::npos &&
                       headerOrEmpty("connection").find("upgrade") != std::string_view::npos &&
                       lowered(requestLine).starts_with("get /ws");
  // "GET /?" is the root path too: the root can only carry the key in a query.
  const bool page = requestLine.starts_with("GET /remote") || requestLine.starts_with("GET / ") ||
                    requestLine.starts_with("GET /?") || requestLine.starts_with("GET /index");
  // Any other path gets 404 before Host or the key is looked at.
  if (!upgrade && !page) return {RemoteRequestAction::notFound, RemoteRefusal::none, {}};

  // A page or socket reached under a foreign name is how another site's script gets in
  // (DNS rebinding), and a foreign Origin is another site's page.
  const std::string* host = header("host");
  if (!host || !isAllowedHost(*host, policy.hostName)) {
    return {RemoteRequestAction::forbidden, RemoteRefusal::badHost, {}};
  }
  if (upgrade) {
    const std::string* origin = header("origin");
    if (origin && *origin != "http://" + *host) {
      return {RemoteRequestAction::forbidden, RemoteRefusal::badOrigin, {}};
    }
  }
  // The request line here is not lowered, so the key keeps its case. An empty access key refuses
  // every request, even one sending "key=".
  const std::optional<std::string> key = queryParameter(requestLine, "key");
  if (!key || policy.accessKey.empty() || !constantTimeEquals(*key, policy.accessKey)) {
    return {RemoteRequestAction::forbidden, RemoteRefusal::wrongKey, {}};
  }
  if (!upgrade) return {RemoteRequestAction::servePage, RemoteRefusal::none, {}};

  std::optional<std::string> clientKey = webSocketKey(requestText);
  // An upgrade that passed every check but carries no Sec-WebSocket-Key is closed without any
  // response.
  if (!clientKey) return {RemoteRequestAction::drop, RemoteRefusal::none, {}};
  return {RemoteRequestAction::upgrade, RemoteRefusal::none, std::move(*clientKey)};
}

}  // namespace cw

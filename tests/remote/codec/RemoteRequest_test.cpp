/*
 * Tests how a request head is sorted into serving the page, upgrading to a WebSocket, refusing
 * with 403 or 404, or dropping the connection. Each table case is first fed through
 * HttpRequestReader, once whole and once byte by byte, and the completed head then goes to
 * classifyRemoteRequest with a fixed access key and machine name. The helpers behind that decision
 * are tested one by one afterwards: client-key extraction, query-parameter lookup, Host validation
 * and the key comparison.
 */
#include "app/remote/codec/RemoteRequest.h"

#include <gtest/gtest.h>

#include "app/remote/codec/HttpRequestReader.h"
#include "tests/remote/codec/detail/RemoteCodecFeeding.h"

namespace cw::test {
namespace {

// This is the access key the policy expects in ?key=. Rows build wrong keys from it by changing
// one character, cutting it short, appending to it or flipping its letter case.
constexpr const char* kKey = "Zk9vYmFyQmF6cXV4MTIzNA";
// The second field is the machine name that the Host check also accepts. It is matched regardless
// of letter case, as the Studio-PC row shows.
const RemoteRequestPolicy kPolicy{kKey, "studio-pc"};

// Builds a head from the request line, the given header lines (each already ending in CRLF) and
// the closing blank line. The default Host lets rows that test paths or keys pass the Host check.
std::string request(std::string line, std::string headers = "Host: 127.0.0.1:9847\r\n") {
  return line + "\r\n" + headers + "\r\n";
}

// Gives the Host plus the four header lines an upgrade needs. The extra text lands just before the
// blank line, which lets rows add an Origin.
std::string upgradeHeaders(std::string extra = "") {
  return "Host: 127.0.0.1:9847\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
         extra;
}

const std::string kWithKey = std::string("?key=") + kKey;

// One table row: a label for SCOPED_TRACE, the raw head bytes and the complete classification
// expected.
struct RequestCase {
  std::string name;
  std::string text;
  RemoteRequest expected;
};

// Only forbidden results carry a refusal reason, and only the upgrade result carries a client key,
// taken verbatim from Sec-WebSocket-Key.
const RemoteRequest kPage{RemoteRequestAction::servePage, RemoteRefusal::none, {}};
const RemoteRequest kNotFound{RemoteRequestAction::notFound, RemoteRefusal::none, {}};
const RemoteRequest kWrongKey{RemoteRequestAction::forbidden, RemoteRefusal::wrongKey, {}};
const RemoteRequest kBadHost{RemoteRequestAction::forbidden, RemoteRefusal::badHost, {}};
const RemoteRequest kBadOrigin{RemoteRequestAction::forbidden, RemoteRefusal::badOrigin, {}};
const RemoteRequest kUpgrade{RemoteRequestAction::upgrade, RemoteRefusal::none, "dGhlIHNhbXBsZSBub25jZQ=="};
// drop is the result for an upgrade that passes every other check but has no Sec-WebSocket-Key
// line.
const RemoteRequest kDrop{RemoteRequestAction::drop, RemoteRefusal::none, {}};

// The rows pin down the order of checks. A non-GET method (page paths compare it case-sensitively,
// /ws does not) or an unknown path gives notFound even without a key. /ws without both Upgrade and
// a Connection value containing Upgrade is notFound. A foreign Host outranks a foreign Origin.
// Origin is judged only on upgrades, and it must be http with the exact same host and port.
std::vector<RequestCase> requestCases() {
  return {
      // Page paths: prefixes, case-sensitive, GET only.
      {"remote with key", request("GET /remote" + kWithKey + " HTTP/1.1"), kPage},
      {"index.html with key", request("GET /index.html" + kWithKey + " HTTP/1.1"), kPage},
      {"key among other parameters", request("GET /remote?a=1&key=" + std::string(kKey) + "&b=2 HTTP/1.1"), kPage},
      {"root without key", request("GET / HTTP/1.1"), kWrongKey},
      {"remote without key", request("GET /remote HTTP/1.1"), kWrongKey},
      {"index without key", request("GET /index.html HTTP/1.1"), kWrongKey},
      {"root with a query but no key", request("GET /?x=1 HTTP/1.1"), kWrongKey},
      {"root with the key", request("GET /" + kWithKey + " HTTP/1.1"), kPage},
      {"root-like path is no page", request("GET /x?" + kWithKey.substr(1) + " HTTP/1.1"), kNotFound},
      {"lower-case method", request("get /remote" + kWithKey + " HTTP/1.1"), kNotFound},
      {"POST", request("POST /remote" + kWithKey + " HTTP/1.1"), kNotFound},
      {"other path", request("GET /favicon.ico HTTP/1.1"), kNotFound},
      {"empty request", "\r\n\r\n", kNotFound},
      {"invalid UTF-8 counts as empty", request("GET /remote" + kWithKey + " HTTP/1.1", "Host: 127.0.0.1\r\nX: \xff\xfe\r\n"), kNotFound},
      // Key checks.
      {"wrong key", request("GET /remote?key=Zk9vYmFyQmF6cXV4MTIzNB HTTP/1.1"), kWrongKey},
      {"key prefix", request("GET /remote?key=Zk9vYmFy HTTP/1.1"), kWrongKey},
      {"key with more", request("GET /remote" + kWithKey + "x HTTP/1.1"), kWrongKey},
      {"empty key", request("GET /remote?key= HTTP/1.1"), kWrongKey},
      {"key in other letter case", request("GET /remote?key=zK9VYMFYqMF6CXV4mtiZnA HTTP/1.1"), kWrongKey},
      {"key as parameter name only", request("GET /remote?key HTTP/1.1"), kWrongKey},
      {"key-like parameter name", request("GET /remote?keys=" + std::string(kKey) + " HTTP/1.1"), kWrongKey},
      // Host checks.
      {"no Host", request("GET /remote" + kWithKey + " HTTP/1.1", ""), kBadHost},
      {"foreign Host", request("GET /remote" + kWithKey + " HTTP/1.1", "Host: evil.example\r\n"), kBadHost},
      {"foreign Host with port", request("GET /remote" + kWithKey + " HTTP/1.1", "Host: evil.example:9847\r\n"), kBadHost},
      {"machine name", request("GET /remote" + kWithKey + " HTTP/1.1", "Host: Studio-PC:9847\r\n"), kPage},
      {"localhost", request("GET /remote" + kWithKey + " HTTP/1.1", "Host: localhost:9847\r\n"), kPage},
      {"LAN address without port", request("GET /remote" + kWithKey + " HTTP/1.1", "Host: 192.168.1.20\r\n"), kPage},
      {"IPv6 literal", request("GET /remote" + kWithKey + " HTTP/1.1", "Host: [::1]:9847\r\n"), kPage},
      {"later Host replaces earlier", request("GET /remote" + kWithKey + " HTTP/1.1", "Host: 127.0.0.1\r\nHost: evil.example\r\n"), kBadHost},
      {"page ignores Origin", request("GET /remote" + kWithKey + " HTTP/1.1", "Host: 127.0.0.1\r\nOrigin: http://evil.example\r\n"), kPage},
      // Upgrades.
      {"upgrade", request("GET /ws" + kWithKey + " HTTP/1.1", upgradeHeaders()), kUpgrade},
      {"upgrade path is a prefix", request("GET /wsx" + kWithKey + " HTTP/1.1", upgradeHeaders()), kUpgrade},
      {"upgrade method in any case", request("gEt /WS" + kWithKey + " HTTP/1.1", upgradeHeaders()), kUpgrade},
      {"upgrade without space after colons",
       request("GET /ws" + kWithKey + " HTTP/1.1",
               "Host:127.0.0.1:9847\r\nUpgrade:WebSocket\r\nConnection:keep-alive, Upgrade\r\n"
               "sec-websocket-key:dGhlIHNhbXBsZSBub25jZQ==\r\n"),
       kUpgrade},
      {"key line name in capitals, value trimmed",
       request("GET /ws" + kWithKey + " HTTP/1.1",
               "Host: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: upgrade\r\nSEC-WEBSOCKET-KEY: \t dGhlIHNhbXBsZSBub25jZQ== \t\r\n"),
       kUpgrade},
      {"header line without colon is skipped",
       request("GET /ws" + kWithKey + " HTTP/1.1", "Host: 127.0.0.1\r\nnonsense\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"),
       kUpgrade},
      {"ws without upgrade headers", request("GET /ws" + kWithKey + " HTTP/1.1"), kNotFound},
      {"connection keep-alive only",
       request("GET /ws" + kWithKey + " HTTP/1.1", "Host: 127.0.0.1\r\nUpgrade: WEBSOCKET\r\nConnection: keep-alive\r\nSec-WebSocket-Key: x\r\n"),
       kNotFound},
      {"upgrade headers on another path", request("GET /remote" + kWithKey + " HTTP/1.1", upgradeHeaders()), kPage},
      {"upgrade without key parameter", request("GET /ws HTTP/1.1", upgradeHeaders()), kWrongKey},
      {"upgrade with wrong key", request("GET /ws?key=nope HTTP/1.1", upgradeHeaders()), kWrongKey},
      {"upgrade without client key",
       request("GET /ws" + kWithKey + " HTTP/1.1", "Host: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"), kDrop},
      {"upgrade from a same-origin page", request("GET /ws" + kWithKey + " HTTP/1.1", upgradeHeaders("Origin: http://127.0.0.1:9847\r\n")), kUpgrade},
      {"upgrade from a foreign page", request("GET /ws" + kWithKey + " HTTP/1.1", upgradeHeaders("Origin: http://evil.example\r\n")), kBadOrigin},
      {"upgrade from another port", request("GET /ws" + kWithKey + " HTTP/1.1", upgradeHeaders("Origin: http://127.0.0.1:8080\r\n")), kBadOrigin},
      {"upgrade from https origin", request("GET /ws" + kWithKey + " HTTP/1.1", upgradeHeaders("Origin: https://127.0.0.1:9847\r\n")), kBadOrigin},
      {"upgrade from an opaque origin", request("GET /ws" + kWithKey + " HTTP/1.1", upgradeHeaders("Origin: null\r\n")), kBadOrigin},
      {"upgrade with foreign Host",
       request("GET /ws" + kWithKey + " HTTP/1.1",
               "Host: evil.example\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nOrigin: http://evil.example\r\nSec-WebSocket-Key: a\r\n"),
       kBadHost},
  };
}

// Each case runs twice, fed whole and one byte per call, and both runs must yield the same
// classification.
TEST(RemoteRequest, ClassifiesRequestHeadsReadFromBytes) {
  for (const RequestCase& c : requestCases()) {
    for (Feeding feeding : kFeedings) {
      SCOPED_TRACE(c.name + ", " + feedingName(feeding));
      HttpRequestReader reader;
      feedReader(reader, c.text, feeding);
      // ASSERT ends this pass when the head is incomplete, since classifying a partial head would
      // test nothing.
      ASSERT_TRUE(reader.isComplete());
      EXPECT_EQ(classifyRemoteRequest(reader.head(), kPolicy), c.expected);
    }
  }
}

// An empty configured key must not be matched by an empty or missing ?key=, so no request reaches
// the page.
TEST(RemoteRequest, AnEmptyAccessKeyAdmitsNobody) {
  const RemoteRequestPolicy none{"", "studio-pc"};
  EXPECT_EQ(classifyRemoteRequest(request("GET /remote?key= HTTP/1.1"), none), kWrongKey);
  EXPECT_EQ(classifyRemoteRequest(request("GET /remote HTTP/1.1"), none), kWrongKey);
}

TEST(RemoteRequest, HeadersAfterTheBlankLineAreNotParsedButTheClientKeyIsFound) {
  // Classification reads only the head's own lines for headers; the client key is searched
  // in the whole text it is given.
  const std::string late = "GET /ws" + kWithKey +
                           " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n";
  // Upgrade and Connection sent after the blank line are not headers, so this /ws request lacks
  // them and is notFound.
  EXPECT_EQ(classifyRemoteRequest(late, kPolicy), kNotFound);
  const std::string keyLate = "GET /ws" + kWithKey +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n"
                              "Sec-WebSocket-Key: abc\r\n";
  // Only the client key follows the blank line here. It is still found and returned as abc,
  // because the key search covers all of the text.
  EXPECT_EQ(classifyRemoteRequest(keyLate, kPolicy), (RemoteRequest{RemoteRequestAction::upgrade, RemoteRefusal::none, "abc"}));
}

// The name match ignores letter case, and the value is trimmed of spaces and tabs at both ends but
// keeps inner spaces. An empty value gives an empty key, not nullopt, and when two key lines
// appear the first one wins.
TEST(RemoteRequest, WebSocketKey) {
  const struct {
    const char* text;
    std::optional<std::string> key;
  } cases[] = {
      {"GET /ws HTTP/1.1\r\nSec-WebSocket-Key: abc==\r\n\r\n", "abc=="},
      {"GET /ws HTTP/1.1\r\nsec-websocket-key:abc\r\n", "abc"},
      {"GET /ws HTTP/1.1\r\nSec-WebSocket-Key:\t a b \t\r\n", "a b"},
      {"GET /ws HTTP/1.1\r\nSec-WebSocket-Key:\r\n", ""},
      {"GET /ws HTTP/1.1\r\nSec-WebSocket-Key: first\r\nSec-WebSocket-Key: second\r\n", "first"},
      {"GET /ws HTTP/1.1\r\n X-Sec-WebSocket-Key: no\r\n", std::nullopt},
      {"GET /ws HTTP/1.1\r\nSec-WebSocket-Version: 13\r\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(webSocketKey(c.text), c.key);
  }
}

// Only the request target is searched, up to the space before the version. The first parameter
// with that exact name wins, and its value ends at & or # and is not percent-decoded. A bare name
// yields an empty value, and a name that merely ends in key does not match.
TEST(RemoteRequest, QueryParameter) {
  const struct {
    const char* line;
    std::optional<std::string> value;
  } cases[] = {
      {"GET /remote?key=abc HTTP/1.1", "abc"},
      {"GET /remote?x=1&key=abc&key=def HTTP/1.1", "abc"},
      {"GET /remote?key=a%2Fb HTTP/1.1", "a%2Fb"},  // taken raw
      {"GET /remote?key=abc#frag HTTP/1.1", "abc"},
      {"GET /remote?key= HTTP/1.1", ""},
      {"GET /remote?key HTTP/1.1", ""},
      {"GET /remote?mykey=abc HTTP/1.1", std::nullopt},
      {"GET /remote HTTP/1.1", std::nullopt},
      {"GET /remote?key=abc", "abc"},
      {"GET", std::nullopt},
      {"GET /remote HTTP/1.1?key=abc", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(queryParameter(c.line, "key"), c.value);
  }
}

// Accepted hosts are dotted IPv4 with exactly four parts of 0 to 255 and at most three digits,
// localhost in any letter case, and the machine name exactly (no suffix, no trailing dot).
// Bracketed IPv6 is accepted with eight groups of up to four hex digits, or fewer with a single ::
// and an optional IPv4 tail. A port, if present, must be non-empty digits; a six-digit port and
// text after the bracket are refused.
TEST(RemoteRequest, AllowedHosts) {
  const struct {
    const char* host;
    bool allowed;
  } cases[] = {
      {"127.0.0.1", true},
      {"127.0.0.1:9847", true},
      {"192.168.0.5:9847", true},
      {"255.255.255.255", true},
      {"256.1.1.1", false},
      {"1.2.3", false},
      {"1.2.3.4.5", false},
      {"1.2.3.", false},
      {"1..2.3", false},
      {"1234.1.1.1", false},
      {"localhost", true},
      {"LOCALHOST:80", true},
      {"studio-pc", true},
      {"studio-pc.local", false},
      {"localhost.", false},
      {"evil.example", false},
      {"127.0.0.1.nip.io", false},
      {"[::1]", true},
      {"[::1]:9847", true},
      {"[fe80::1:2]:9847", true},
      {"[2001:db8:0:0:0:0:0:1]", true},
      {"[::ffff:192.168.0.1]", true},
      {"[1:2:3:4:5:6:7:8:9]", false},
      {"[1:2:3:4:5:6:7]", false},
      {"[1::2::3]", false},
      {"[12345::1]", false},
      {"[::1", false},
      {"[::1]x", false},
      {"[evil.example]", false},
      {"::1", false},
      {"127.0.0.1:", false},
      {"127.0.0.1:98a7", false},
      {"127.0.0.1:123456", false},
      {":9847", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(isAllowedHost(c.host, "studio-pc"), c.allowed);
  }
  // An empty machine name must not let an empty host, or a host that is only a port, match it.
  EXPECT_FALSE(isAllowedHost("", ""));
  EXPECT_FALSE(isAllowedHost(":80", ""));
}

// A length mismatch is false in either order. Lengths come from the string_view, so an embedded
// NUL counts, and ab\0 differs from ab.
TEST(RemoteRequest, ConstantTimeEquals) {
  EXPECT_TRUE(constantTimeEquals("abc", "abc"));
  EXPECT_TRUE(constantTimeEquals("", ""));
  EXPECT_FALSE(constantTimeEquals("abd", "abc"));
  EXPECT_FALSE(constantTimeEquals("ab", "abc"));
  EXPECT_FALSE(constantTimeEquals("abcd", "abc"));
  EXPECT_FALSE(constantTimeEquals("", "abc"));
  EXPECT_FALSE(constantTimeEquals("abc", ""));
  EXPECT_FALSE(constantTimeEquals(std::string_view("ab\0", 3), "ab"));
}

}  // namespace
}  // namespace cw::test

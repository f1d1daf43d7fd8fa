// The remote server's answers to plain HTTP requests and upgrades, on real loopback sockets.
#include <gtest/gtest.h>

#include "app/remote/RemotePage.h"
#include "app/remote/TeleprompterRemoteServer.h"
#include "tests/remote/detail/RemoteServerFixture.h"

namespace cw::test {
namespace {

using TeleprompterRemoteServerHttpTest = RemoteServerFixture;

// The text up to the first CRLF, or the whole response if there is none.
std::string statusLine(const std::string& response) { return response.substr(0, response.find("\r\n")); }

// Each page path carrying the key gets the complete page. Content-Length matches its size and the
// connection is closed after it.
TEST_F(TeleprompterRemoteServerHttpTest, ThePageIsServedWholeOnEachPagePathWithTheKey) {
  makeServer();
  startAndWaitUntilReady();
  const std::string key = server->accessKey();
  for (const std::string& target : {"/remote?key=" + key, "/?key=" + key, "/index.html?key=" + key}) {
    SCOPED_TRACE(target);
    const std::string response = httpExchange(port(), pageRequest(target));
    ASSERT_EQ(statusLine(response), "HTTP/1.1 200 OK");
    EXPECT_NE(response.find("\r\nContent-Length: " + std::to_string(remotePage.size()) + "\r\n"), std::string::npos);
    EXPECT_NE(response.find("\r\nConnection: close\r\n"), std::string::npos);
    // The body starts after the blank line that ends the headers.
    const std::size_t body = response.find("\r\n\r\n") + 4;
    EXPECT_TRUE(response.substr(body) == remotePage) << "the whole page arrives before the close";
  }
}

// A wrong or missing key, a foreign Host or a foreign Origin each get 403. An upgrade lacking
// Sec-WebSocket-Key is closed with no response. Unknown paths, a lower-case method, and /ws
// without upgrade headers each get 404.
TEST_F(TeleprompterRemoteServerHttpTest, RefusalsAndUnknownPaths) {
  makeServer();
  startAndWaitUntilReady();
  const std::string key = server->accessKey();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port()) + "\r\n";
  const std::string upgrade = "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
  const struct {
    const char* name;
    std::string request;
    std::string status;  // "" : closed without a response
  } cases[] = {
      {"page with a wrong key", "GET /remote?key=wrong HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 403 Forbidden"},
      {"page without key", "GET /remote HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 403 Forbidden"},
      {"page under a foreign name", "GET /remote?key=" + key + " HTTP/1.1\r\nHost: evil.example\r\n\r\n",
       "HTTP/1.1 403 Forbidden"},
      {"cross-origin upgrade", "GET /ws?key=" + key + " HTTP/1.1\r\n" + host + upgrade + "Origin: http://evil.example\r\n\r\n",
       "HTTP/1.1 403 Forbidden"},
      {"upgrade with a wrong key", "GET /ws?key=nope HTTP/1.1\r\n" + host + upgrade + "\r\n", "HTTP/1.1 403 Forbidden"},
      {"upgrade without a client key", "GET /ws?key=" + key + " HTTP/1.1\r\n" + host + "Upgrade: websocket\r\nConnection: Upgrade\r\n\r\n", ""},
      {"other path", "GET /favicon.ico HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 404 Not Found"},
      {"lower-case method", "get /remote?key=" + key + " HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 404 Not Found"},
      {"ws without upgrade headers", "GET /ws?key=" + key + " HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 404 Not Found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string response = httpExchange(port(), c.request);
    if (c.status.empty()) {
      EXPECT_EQ(response, "");
    } else {
      EXPECT_EQ(statusLine(response), c.status);
      // Every refusal ends with an empty body and a close.
      EXPECT_TRUE(response.ends_with("Content-Length: 0\r\nConnection: close\r\n\r\n"));
    }
  }
}

// An Origin naming the server's own loopback address and port is accepted, and the response is
// 101.
TEST_F(TeleprompterRemoteServerHttpTest, AnUpgradeFromTheServedPagesOriginIsAccepted) {
  makeServer();
  startAndWaitUntilReady();
  WebSocketTestClient phone;
  ASSERT_TRUE(phone.connect(port()));
  EXPECT_TRUE(phone.upgrade(wsTarget(), "Origin: http://127.0.0.1:" + std::to_string(port()) + "\r\n"))
      << phone.responseHead();
  EXPECT_TRUE(phone.responseHead().starts_with(
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"));
}

// The request is written one byte at a time, and the server answers only once the head is
// complete. The response is followed by a close, so waiting for the close means the whole page has
// arrived.
TEST_F(TeleprompterRemoteServerHttpTest, ARequestArrivingOneByteAtATimeIsAnsweredOnceComplete) {
  makeServer();
  startAndWaitUntilReady();
  WebSocketTestClient raw;
  ASSERT_TRUE(raw.connect(port()));
  const std::string request = pageRequest("/remote?key=" + server->accessKey());
  for (char c : request) {
    raw.sendRaw(std::string(1, c));
  }
  ASSERT_TRUE(main.runUntil([&] { return raw.peerClosed(); }));
  EXPECT_EQ(statusLine(raw.buffered()), "HTTP/1.1 200 OK");
  EXPECT_TRUE(raw.buffered().ends_with(remotePage));
}

}  // namespace
}  // namespace cw::test

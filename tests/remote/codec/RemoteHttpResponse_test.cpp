/*
 * Checks the exact bytes of each HTTP response the remote server writes. These are the WebSocket
 * accept value derived from a client key, the 101 upgrade reply that carries it, the empty 403 and
 * 404 refusals that close the connection, and the 200 page reply whose Content-Length counts bytes
 * rather than characters.
 */
#include "app/remote/codec/RemoteHttpResponse.h"

#include <gtest/gtest.h>

namespace cw::test {
namespace {

// The accept value depends on the client key alone. The first row is the standard's worked
// example, so a mismatch there means the derivation itself has changed, not the table.
TEST(RemoteHttpResponse, AcceptKey) {
  const struct {
    const char* key;
    const char* accept;
  } cases[] = {
      {"dGhlIHNhbXBsZSBub25jZQ==", "s3pPLMBiTxaQ9kYGzzhZRbK+xOo="},  // RFC 6455, section 1.3
      {"x3JJHMbDL1EzLkh9GBhXDw==", "HSmrc0sMlYUkAGmm5OPpG2HaGWk="},
      {"", "Kfh9QIsMVZcl6xEPYxPHzW8SZ8w="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // SCOPED_TRACE above labels any failure with the client key, so the failing row can be told
    // apart.
    EXPECT_EQ(webSocketAcceptKey(c.key), c.accept);
  }
}

TEST(RemoteHttpResponse, HandshakeBytes) {
  // The reply ends with an empty line and no body, so the connection can switch to WebSocket
  // frames straight after it.
  EXPECT_EQ(webSocketHandshakeResponse("dGhlIHNhbXBsZSBub25jZQ=="),
            "HTTP/1.1 101 Switching Protocols\r\n"
            "Upgrade: websocket\r\n"
            "Connection: Upgrade\r\n"
            "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"
            "\r\n");
}

TEST(RemoteHttpResponse, RefusalBytes) {
  // Both refusals declare a zero-length body and Connection: close, so the client expects nothing
  // more and the socket can be shut.
  EXPECT_EQ(notFoundResponse(), "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(forbiddenResponse(), "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

TEST(RemoteHttpResponse, PageBytesCountUtf8Bytes) {
  const std::string page = "<p>\u21BA</p>";  // the restart arrow is three bytes
  // Content-Length is 10: three bytes for <p>, three for the arrow's UTF-8 encoding and four for
  // </p>. Counting characters would give 8 and cut the body short.
  EXPECT_EQ(remotePageResponse(page),
            "HTTP/1.1 200 OK\r\n"
            "Content-Type: text/html; charset=utf-8\r\n"
            "Content-Length: 10\r\n"
            "Cache-Control: no-cache\r\n"
            "Connection: close\r\n"
            "\r\n"
            "<p>\u21BA</p>");
  // An empty page still gets every header, with length 0 and nothing after the blank line.
  EXPECT_EQ(remotePageResponse(""),
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 0\r\n"
            "Cache-Control: no-cache\r\nConnection: close\r\n\r\n");
}

}  // namespace
}  // namespace cw::test

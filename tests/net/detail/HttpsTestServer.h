// A small HTTPS/1.1 server on 127.0.0.1 for tests, on the test's own thread and event loop
// (QSslServer). Each path answers as its route says; every request head is recorded.
//
//   TestCertificateAuthority ca("test CA");
//   HttpsTestServer server(ca.issue("127.0.0.1", {"IP:127.0.0.1"}));
//   server.route("/v.json", {.status = 200, .body = R"({"version":"1.0"})"});
//   client.get({server.url("/v.json")}, ...);   // then spin the event loop
#pragma once

#include <QPointer>
#include <QSslServer>
#include <QSslSocket>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/net/detail/TestCertificates.h"

namespace cw::test {

struct HttpsTestRoute {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers{};  // sent after the status line
  bool contentLength = true;  // false: the body ends when the connection closes
  bool stall = false;         // read the request and answer nothing until releaseStalled()
};

struct HttpsTestRequest {
  std::string method;
  std::string path;
  std::string head;  // the whole request head, lines ending "\r\n"
};

class HttpsTestServer {
 public:
  // Listens on 127.0.0.1 on a free port with `identity` as the server's certificate.
  explicit HttpsTestServer(const TlsIdentity& identity);
  ~HttpsTestServer();
  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;

  [[nodiscard]] quint16 port() const { return server_.serverPort(); }
  // "https://127.0.0.1:PORT" + path.
  [[nodiscard]] std::string url(const std::string& path) const;
  // A path without a route answers 404 "no route".
  void route(const std::string& path, HttpsTestRoute r) { routes_[path] = std::move(r); }
  [[nodiscard]] const std::vector<HttpsTestRequest>& requests() const { return requests_; }
  [[nodiscard]] std::size_t stalledCount() const;
  // Answers every stalled request as its route says (without stalling).
  void releaseStalled();

 private:
  struct Connection {
    QPointer<QSslSocket> socket;
    std::string buffer;
    bool answered = false;
  };
  void accept();
  void read(Connection& c);
  void answer(QSslSocket* socket, const HttpsTestRoute& r);

  QSslServer server_;
  std::map<std::string, HttpsTestRoute> routes_;
  std::vector<HttpsTestRequest> requests_;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::vector<std::pair<QPointer<QSslSocket>, HttpsTestRoute>> stalled_;
};

}  // namespace cw::test

/*
 * Implements the test HTTPS server. The constructor loads the PEM identity into a QSslServer and
 * listens on loopback. accept wraps each pending socket in a Connection, and read buffers bytes
 * until the blank line ending the head, parses the request line, records the request and looks up
 * the route. The route is then either answered at once or parked in stalled_ until releaseStalled.
 * answer writes a whole response with "Connection: close" and then disconnects.
 */
#include "tests/net/detail/HttpsTestServer.h"

#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

#include <stdexcept>

namespace cw::test {

namespace {

// Cap on bytes buffered without finding the end of the head; beyond it the connection is aborted.
constexpr std::size_t kMaxHeadBytes = 16 * 1024;

// Reason phrase for the status line; any code not listed gets the generic word "Status".
const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

HttpsTestServer::HttpsTestServer(const TlsIdentity& identity) {
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  QList<QSslCertificate> chain = QSslCertificate::fromData(QByteArray::fromStdString(identity.certificatePem));
  // The key is parsed as an EC PEM key, which matches the P-256 keys TestCertificates makes; any
  // key that does not parse comes out null and throws below.
  QSslKey key(QByteArray::fromStdString(identity.keyPem), QSsl::Ec);
  if (chain.isEmpty() || key.isNull()) throw std::runtime_error("HttpsTestServer: unreadable identity");
  tls.setLocalCertificateChain(chain);
  tls.setPrivateKey(key);
  // Clients are not asked for a certificate.
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);
  server_.setSslConfiguration(tls);
  // Connected before listen, so no early connection goes unhandled.
  QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, [this] { accept(); });
  // Port 0 takes a free port, which port() reads back from the server.
  if (!server_.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("HttpsTestServer: cannot listen");
}

HttpsTestServer::~HttpsTestServer() {
  // Dropping every connection means no later signal runs a lambda that captured this destroyed
  // server.
  QObject::disconnect(&server_, nullptr, nullptr, nullptr);
  for (auto& c : connections_)
    if (c->socket) QObject::disconnect(c->socket, nullptr, nullptr, nullptr);
}

std::string HttpsTestServer::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port()) + path;
}

std::size_t HttpsTestServer::stalledCount() const {
  std::size_t n = 0;
  // stalled_ holds QPointers, which go null once a socket is deleted after its disconnect, so only
  // live sockets are counted.
  for (const auto& [socket, r] : stalled_)
    if (socket) ++n;
  return n;
}

void HttpsTestServer::releaseStalled() {
  // The vector is moved out and then cleared, since a moved-from vector's contents are
  // unspecified.
  auto stalled = std::move(stalled_);
  stalled_.clear();
  for (auto& [socket, r] : stalled) {
    if (!socket) continue;
    HttpsTestRoute now = r;
    now.stall = false;
    answer(socket, now);
  }
}

void HttpsTestServer::accept() {
  while (server_.hasPendingConnections()) {
    // Anything that is not a QSslSocket is skipped.
    auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection());
    if (!socket) continue;
    // Each Connection sits behind a unique_ptr so its address stays fixed as the vector grows; the
    // readyRead lambda keeps the raw pointer c.
    connections_.push_back(std::make_unique<Connection>());
    Connection* c = connections_.back().get();
    c->socket = socket;
    // The socket is the context object, so this connection goes away when the socket is deleted.
    QObject::connect(socket, &QSslSocket::readyRead, socket, [this, c] { read(*c); });
    QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    // Reads once right away in case bytes arrived before readyRead was connected.
    read(*c);
  }
}

void HttpsTestServer::read(Connection& c) {
  // Only one request per connection is handled; once answered is set, later bytes such as a body
  // are ignored.
  if (!c.socket || c.answered) return;
  QByteArray data = c.socket->readAll();
  c.buffer.append(data.constData(), static_cast<std::size_t>(data.size()));
  auto end = c.buffer.find("\r\n\r\n");
  if (end == std::string::npos) {
    if (c.buffer.size() > kMaxHeadBytes) c.socket->abort();
    return;
  }
  c.answered = true;
  HttpsTestRequest request;
  // end + 2 keeps the last header's CRLF but drops the blank line: "GET /a HTTP/1.1\r\nHost:
  // x\r\n\r\n" gives the head "GET /a HTTP/1.1\r\nHost: x\r\n".
  request.head = c.buffer.substr(0, end + 2);
  std::string line = request.head.substr(0, request.head.find("\r\n"));
  auto sp1 = line.find(' ');
  // For "GET /v.json HTTP/1.1", sp1 is 3 and sp2 is 11, so the path is the 7 characters "/v.json".
  auto sp2 = line.find(' ', sp1 == std::string::npos ? 0 : sp1 + 1);
  // A request line without two spaces leaves method and path empty, and the route lookup then uses
  // "".
  if (sp1 != std::string::npos && sp2 != std::string::npos) {
    request.method = line.substr(0, sp1);
    request.path = line.substr(sp1 + 1, sp2 - sp1 - 1);
  }
  requests_.push_back(request);
  auto it = routes_.find(request.path);
  // An unrouted path gets status 404 with the body "no route" and a Content-Length.
  HttpsTestRoute r = it != routes_.end() ? it->second : HttpsTestRoute{404, "no route"};
  if (r.stall) {
    // The socket stays open and unanswered until releaseStalled.
    stalled_.emplace_back(c.socket, r);
    return;
  }
  answer(c.socket, r);
}

void HttpsTestServer::answer(QSslSocket* socket, const HttpsTestRoute& r) {
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) + "\r\n";
  for (const auto& [name, value] : r.headers) out += name + ": " + value + "\r\n";
  // Without Content-Length, the client can only find the body's end when the connection closes.
  if (r.contentLength) out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  out += r.body;
  socket->write(out.data(), static_cast<qint64>(out.size()));
  socket->disconnectFromHost();  // after the bytes are out
}

}  // namespace cw::test
